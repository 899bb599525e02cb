/*
 * Shows one balloon tip at a time beside a control and, independently of it, blinks a frame round
 * a control. A new tip first retires the old window, then places itself through BalloonGeometry,
 * which works on screen rectangles alone and reports which way the stem points; the window mask
 * and the painting both follow from that answer. A blink advances by timer ticks through FlashTick
 * and ends in EndFlash, whether it ran out or was replaced. The file-level pointers to widgets
 * turn null when their object is destroyed, so they are tested before use.
 */
#include "album/BalloonTip.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QRegion>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <memory>
#include <vector>
#include <utility>

namespace {

constexpr int kDestroyDelayMs = 2500;
constexpr int kFlashIntervalMs = 500;
// Even, so a frame that starts hidden ends hidden; with the first toggle one interval after the
// start, the sixth comes at about 3,000 ms.
constexpr int kFlashToggles = 6;
constexpr int kMargin = 10;
// Height of the stem and also the horizontal unit: the balloon's edge normally lies two stems, 28
// pixels, from the anchor.
constexpr int kStem = 14;

// The tip window: a rounded box with a stem pointing at the control, an
// information icon and a bold title above the text. A click hides it. The
// window is shaped to the balloon, so nothing round it covers the screen.
class BalloonWindow : public QWidget {
public:
    BalloonWindow(const QString& title, const QString& text)
        : QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
          Title(title), Text(text)
    {
        setAttribute(Qt::WA_ShowWithoutActivating);
        setObjectName(QStringLiteral("BalloonTip"));
        QFont bold = font();
        bold.setBold(true);
        const QFontMetrics fmTitle(bold);
        const QFontMetrics fmText(font());
        const QRect textRect = fmText.boundingRect(QRect(0, 0, 320, 2000), Qt::TextWordWrap, Text);
        const int iconSize = 16;
        // paintEvent uses the same icon size, gaps and margins, so change both together. A title
        // 100 wide over text 200 wide gives max(122, 200) + 20 = 220; a title 15 high over text 30
        // high gives 14 + 10 + 16 + 4 + 30 + 10 = 84.
        const int width = qMax(fmTitle.horizontalAdvance(Title) + iconSize + 6, textRect.width()) + 2 * kMargin;
        const int height = kStem + kMargin + qMax(iconSize, fmTitle.height()) + 4 + textRect.height() + kMargin;
        // At least 56 wide, so that the stem's range in Place, 14 to width - 28, is never
        // reversed, which std::clamp requires.
        resize(qMax(width, kStem * 4), height);
    }

    // Points the balloon at control, its stem at the control's centre plus
    // offset, and keeps it there while the control's window moves or lays
    // itself out anew (a page shown a moment ago may still change its size).
    void Follow(QWidget* control, const QPoint& offset)
    {
        Control = control;
        Offset = offset;
        control->installEventFilter(this);
        // A child gets no move event when its top-level window moves, so that window is watched
        // too.
        if (control->window() != control)
            control->window()->installEventFilter(this);
        Place();
        // Placed once more when the event loop runs again, by when a pending layout may have moved
        // the control.
        QTimer::singleShot(0, this, [this] { Place(); });
    }

    void Place()
    {
        if (!Control)
            return;
        const QRect target(Control->mapToGlobal(QPoint(0, 0)), Control->size());
        const QPoint anchor = Control->mapToGlobal(Control->rect().center()) + Offset;
        const QScreen* screen = Control->screen() ? Control->screen() : QGuiApplication::primaryScreen();
        // The window's other push buttons stay free where the screen allows.
        QList<QRect> buttons;
        // Collected in screen coordinates, as BalloonGeometry compares them with the balloon's
        // place. A button that contains the control is left out, like the control itself.
        for (const QPushButton* button : Control->window()->findChildren<QPushButton*>())
            if (button != Control && button->isVisible() && !button->isAncestorOf(Control))
                buttons.append(QRect(button->mapToGlobal(QPoint(0, 0)), button->size()));
        const QRect placed = BalloonGeometry(target, anchor, size(), screen ? screen->availableGeometry() : QRect(),
                                             buttons, StemUp);
        // The anchor in window coordinates, held where the whole stem fits: at width 220 it stays
        // within 14 to 192, even when the screen's edge pushed the balloon aside.
        StemX = std::clamp(anchor.x() - placed.x(), kStem, placed.width() - kStem * 2);
        setGeometry(placed);
        // Outline reads the window's size, StemX and StemUp, so the mask can only be made after
        // all three are set.
        setMask(QRegion(Outline().toFillPolygon().toPolygon()));
        // The stem may have moved or flipped while the size stayed the same, which alone would not
        // bring a repaint.
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QPainterPath path = Outline();
        p.setPen(QColor(0x76, 0x76, 0x76));
        p.setBrush(QColor(0xFF, 0xFF, 0xE1));
        p.drawPath(path);

        const int iconSize = 16;
        const int body = StemUp ? kStem : 0;
        const QIcon icon = style()->standardIcon(QStyle::SP_MessageBoxInformation);
        p.drawPixmap(kMargin, body + kMargin, icon.pixmap(iconSize, iconSize));
        QFont bold = font();
        bold.setBold(true);
        p.setFont(bold);
        p.setPen(Qt::black);
        const QFontMetrics fmTitle(bold);
        p.drawText(kMargin + iconSize + 6, body + kMargin + fmTitle.ascent(), Title);
        p.setFont(font());
        const int top = body + kMargin + qMax(iconSize, fmTitle.height()) + 4;
        // The last term leaves room for a stem at the bottom. At height 84 with a 16-pixel title
        // row, both directions give the text 30: 84 - 44 - 10 - 0 with the stem up, 84 - 30 - 10 -
        // 14 with it down.
        p.drawText(QRect(kMargin, top, width() - 2 * kMargin, height() - top - kMargin - (kStem - body)),
                   Qt::TextWordWrap, Text);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // A hidden tip keeps its filters until it is destroyed, so the visibility test spares it
        // from being placed. The event is only observed and goes on to its receiver.
        if (isVisible() && (event->type() == QEvent::Move || event->type() == QEvent::Resize))
            Place();
        return QWidget::eventFilter(watched, event);
    }

    void mousePressEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton) {
            HideBalloonTip();
            return;
        }
        QWidget::mousePressEvent(event);
    }

public:
    const QString& TextShown() const { return Text; }

private:
    // The balloon's body with its stem, in window coordinates.
    QPainterPath Outline() const
    {
        const int top = StemUp ? kStem : 0;
        QPainterPath path;
        // The half-pixel inset puts the one-pixel outline on whole pixels instead of smearing it
        // over two.
        path.addRoundedRect(QRectF(0.5, top + 0.5, width() - 1, height() - kStem - 1), 8, 8);
        QPainterPath stem;
        const double tipY = StemUp ? 0 : height();
        // The stem's base reaches slightly into the body, so that united merges the two without a
        // line between them.
        const double baseY = StemUp ? kStem + 1 : height() - kStem - 1;
        stem.moveTo(StemX, tipY);
        stem.lineTo(StemX - kStem / 2.0, baseY);
        stem.lineTo(StemX + kStem, baseY);
        stem.closeSubpath();
        return path.united(stem);
    }

    QString Title;
    QString Text;
    QPointer<QWidget> Control;
    QPoint Offset;
    int StemX = kStem * 2;
    bool StemUp = true;
};

// A hollow frame window laid round a control; shown and hidden in turn.
class FlashFrame : public QWidget {
public:
    FlashFrame() : QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_ShowWithoutActivating);
    }

protected:
    // Only the outline belongs to the window: a see-through window needs a
    // compositor, and without one its inside would hide the control in black.
    void resizeEvent(QResizeEvent*) override
    {
        // Leaves a ring one pixel wide; it is cut anew at each resize because a mask does not grow
        // with its window.
        setMask(QRegion(rect()).subtracted(QRegion(rect().adjusted(1, 1, -1, -1))));
    }

    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), Qt::black);
    }
};

QPointer<BalloonWindow> g_current;
// Outlives the tip, so a tip clicked away does not return for the same control. If the control is
// destroyed this turns null, and a new control at the same address is not mistaken for it.
QPointer<QWidget> g_lastControl;
int g_pending = 0;

// The frame is made once and reused by later blinks, while each blink gets a timer of its own.
QPointer<FlashFrame> g_flashFrame;
QPointer<QTimer> g_flashTimer;

// The blink in progress.
struct FlashRun {
    QPointer<QWidget> Target;
    int Toggles = 0;
    std::function<void()> Done;
};
std::shared_ptr<FlashRun> g_flash;

// Stops the blink in progress and hands it back.
std::shared_ptr<FlashRun> EndFlash()
{
    if (g_flashTimer) {
        g_flashTimer->stop();
        // Deleted later because this may run inside the timer's own timeout handler.
        g_flashTimer->deleteLater();
    }
    g_flashTimer = nullptr;
    if (g_flashFrame)
        g_flashFrame->hide();
    // The caller now holds the run and decides about its callback: FlashTick calls it,
    // FlashControl drops it.
    return std::exchange(g_flash, nullptr);
}

void FlashTick()
{
    if (!g_flash)
        return;
    FlashRun& run = *g_flash;
    if (run.Target && g_flashFrame) {
        const QRect r(run.Target->mapToGlobal(QPoint(0, 0)), run.Target->size());
        // Measured at each toggle, so the frame follows a control that moves. Two pixels wider on
        // every side, it surrounds the control: 100 by 20 becomes 104 by 24.
        g_flashFrame->setGeometry(r.adjusted(-2, -2, 2, 2));
        g_flashFrame->setVisible(!g_flashFrame->isVisible());
        // Toggles one to five stop here; the sixth, or a target that has gone, falls through to
        // the end of the blink.
        if (++run.Toggles < kFlashToggles)
            return;
    }
    // The owner may start the next blink from done.
    const std::shared_ptr<FlashRun> ended = EndFlash();
    if (ended && ended->Done)
        ended->Done();
}

} // namespace

QRect BalloonGeometry(const QRect& target, const QPoint& anchor, const QSize& size, const QRect& screen,
                      const QList<QRect>& keepFree, bool& stemUp)
{
    // An anchor inside the control is pushed out to its edge. For a control at rows 100 to 119 and
    // an anchor at 110, below is 120 and above is 99; an offset that reaches past the edge is
    // kept.
    const int below = std::max(anchor.y(), target.bottom() + 1);
    const int above = std::min(anchor.y(), target.top() - 1);
    // Below or above; the body reaching right of the stem or left of it.
    struct Candidate {
        bool Up;
        QRect Rect;
    };
    std::vector<Candidate> candidates;
    for (const bool up : {true, false}) {
        // A null screen sets no limits. Otherwise a side without the height for the balloon is
        // dropped: 84 high above row 99 would start at 16, which fits a screen whose top is 0.
        if (!screen.isNull() && (up ? below + size.height() > screen.bottom() + 1 : above - size.height() < screen.top()))
            continue;
        const int top = up ? below : above - size.height() + 1;
        // For an anchor at 300 and a width of 220 the left edges are 272 and 108, so the stem sits
        // 28 from one end or the other.
        for (const int left : {anchor.x() - kStem * 2, anchor.x() + kStem * 2 - size.width()}) {
            QRect r(QPoint(left, top), size);
            // The inner max keeps the range valid for a balloon wider than the screen, which then
            // starts at the screen's left edge.
            if (!screen.isNull())
                r.moveLeft(std::clamp(r.left(), screen.left(), std::max(screen.left(), screen.right() + 1 - size.width())));
            if (!r.intersects(target))
                candidates.push_back({up, r});
        }
    }
    const auto clear = std::find_if(candidates.begin(), candidates.end(), [&keepFree](const Candidate& c) {
        return std::none_of(keepFree.begin(), keepFree.end(), [&c](const QRect& b) { return b.intersects(c.Rect); });
    });
    // If every candidate covers some button, the first one is taken, so the preferred order still
    // decides.
    if (clear != candidates.end() || !candidates.empty()) {
        const Candidate& chosen = clear != candidates.end() ? *clear : candidates.front();
        stemUp = chosen.Up;
        return chosen.Rect;
    }
    // No room either way: below, moved onto the screen.
    stemUp = true;
    // Here staying on the screen comes first, so the balloon may cover the control.
    QRect placed(QPoint(anchor.x() - kStem * 2, below), size);
    if (!screen.isNull()) {
        placed.moveLeft(std::clamp(placed.left(), screen.left(), std::max(screen.left(), screen.right() + 1 - size.width())));
        placed.moveTop(std::clamp(placed.top(), screen.top(), std::max(screen.top(), screen.bottom() + 1 - size.height())));
    }
    return placed;
}

void ShowBalloonTip(QWidget* control, const QString& title, const QString& text, int offsetX, int offsetY)
{
    if (!control || control == g_lastControl)
        return;
    g_lastControl = control;
    HideBalloonTip();

    auto* tip = new BalloonWindow(title, text);
    // Before show, so the window appears already placed and shaped.
    tip->Follow(control, QPoint(offsetX, offsetY));
    tip->show();
    tip->raise();
    g_current = tip;
}

void HideBalloonTip()
{
    if (!g_current)
        return;
    BalloonWindow* tip = g_current;
    g_current = nullptr;
    tip->hide();
    // Each hidden tip has its own timer, so a second hide within the delay
    // never leaves the first window behind.
    ++g_pending;
    QTimer::singleShot(kDestroyDelayMs, tip, [tip] {
        --g_pending;
        tip->deleteLater();
    });
}

void ForgetLastBalloonControl()
{
    // A tip on the screen stays there; only the memory of its control goes.
    g_lastControl = nullptr;
}

void FlashControl(QWidget* control, bool bringTipToFront, std::function<void()> done)
{
    if (!control)
        return;
    // The replaced run is discarded here together with its callback, which therefore never runs.
    EndFlash();
    if (!g_flashFrame)
        g_flashFrame = new FlashFrame;
    g_flash = std::make_shared<FlashRun>(FlashRun{control, 0, std::move(done)});
    auto* timer = new QTimer;
    g_flashTimer = timer;
    QObject::connect(timer, &QTimer::timeout, timer, [timer] {
        // A replaced timer lives until its deferred deletion; a late timeout from it must not
        // advance the new blink.
        if (timer == g_flashTimer)
            FlashTick();
    });
    timer->start(kFlashIntervalMs);
    if (bringTipToFront && g_current) {
        g_current->raise();
        // Paints at once instead of waiting for the event loop.
        g_current->repaint();
    }
}

QWidget* CurrentBalloonTip()
{
    return g_current;
}

QString CurrentBalloonTipText()
{
    return g_current ? g_current->TextShown() : QString();
}

int PendingBalloonTipCount()
{
    return g_pending;
}

QWidget* FlashingControl()
{
    // Null also when the target was destroyed but the next tick has not yet ended the run.
    return g_flash ? g_flash->Target.data() : nullptr;
}

bool FlashFrameShown()
{
    return g_flash && g_flashFrame && g_flashFrame->isVisible();
}

void StepFlashControl()
{
    // The timer keeps running, so its own ticks count towards the same six toggles.
    FlashTick();
}
