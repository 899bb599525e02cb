#pragma once
// One balloon tip at a time beside a control, and a blinking frame round a
// control to draw the eye. The guided tips and the wizards' pages call these.
#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

#include <functional>

class QWidget;

// Shows a tip for control at its centre plus the offsets. Does nothing when the
// last tip was shown for the same control, even if that tip was hidden since.
void ShowBalloonTip(QWidget* control, const QString& title, const QString& text, int offsetX = 0,
                    int offsetY = 0);
// Where a tip of size goes for a control whose screen rectangle is target,
// its stem at anchor's x: below the control (stemUp true) or above it, the
// body reaching right or left of the stem, within the screen and never over
// the control; of those places the first that leaves every keepFree
// rectangle (the window's other buttons) uncovered, in the order below
// right, below left, above right, above left.
QRect BalloonGeometry(const QRect& target, const QPoint& anchor, const QSize& size, const QRect& screen,
                      const QList<QRect>& keepFree, bool& stemUp);
// Hides the current tip; the hidden window is destroyed 2,500 ms later.
void HideBalloonTip();
// Makes ShowBalloonTip forget the control it showed last, so the next tip shows
// even for the same control.
void ForgetLastBalloonControl();
// Blinks a frame round control three times (six toggles, 500 ms apart). done
// runs once the last toggle is over or the control has gone; a blink cut short
// by the next FlashControl never calls it.
void FlashControl(QWidget* control, bool bringTipToFront, std::function<void()> done = {});

// State for the owner and for tests.
QWidget* CurrentBalloonTip();
QString CurrentBalloonTipText();  // "" when no tip is shown
int PendingBalloonTipCount();  // hidden tips waiting for their destroy timer
QWidget* FlashingControl();  // the control blinking now, nullptr when none
bool FlashFrameShown();  // the blink's frame is on
// The blink's next toggle at once, as its timer would do it (tests drive the
// blink with it instead of waiting).
void StepFlashControl();
