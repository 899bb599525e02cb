#pragma once
// The full-size photo viewer: shows the photo selected in the main window's
// photo list at its own size or fitted to the window, steps to the previous or
// next photo (moving the list's selection with it) and pans a large photo when
// it is dragged.
#include <QDialog>
#include <QSize>

class Bitmap;
class QLabel;
class QListWidget;
class QScrollArea;
class QToolButton;

// The size a w x h photo takes when fitted into a cw x ch client area with its
// aspect ratio kept: the full client width when the photo is relatively wider,
// else the full client height; never below 1 x 1.
QSize FitPhotoSize(int w, int h, int cw, int ch);
// The fitted width as a whole percentage of the photo's width, cut toward zero.
int FitPercent(int targetWidth, int photoWidth);

class TForm6 : public QDialog {
    Q_OBJECT
public:
    explicit TForm6(QWidget* owner = nullptr);

    // The main window's photo list: the photo shown is always its first
    // selected row. Set by the caller before the viewer is shown.
    QListWidget* LV2 = nullptr;

    QWidget* Panel1;
    QToolButton* SpeedButton1;  // previous
    QToolButton* SpeedButton2;  // next
    QToolButton* SpeedButton3;  // actual size
    QToolButton* SpeedButton4;  // fit to window
    QToolButton* SpeedButton7;  // close; property "Tag" 1 while fitted
    QScrollArea* Sb;
    QLabel* Image1;
    QWidget* Shape1;

    bool Dragging = false;

    // Decodes photo index's JPEG into Image1 at full size. False, and Image1
    // unchanged, when the photo does not exist or cannot be decoded.
    bool ShowPhoto(int index);
    // The first selected row of LV2; -1 when none.
    int SelectedIndex() const;
    // 1 while the view is fitted to the window, 0 at actual size.
    int FitTag() const;

    void SpeedButton1Click();
    void SpeedButton2Click();
    void SpeedButton3Click();
    void SpeedButton4Click();
    void SpeedButton7Click();

    // Panning; coordinates are Image1's.
    void Image1MouseDown(int x, int y);
    void Image1MouseMove(int x, int y);
    void Image1MouseUp(int x, int y);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Step(int delta);
    bool DecodePhoto(int index, Bitmap& bitmap) const;
    void ShowBitmap(const Bitmap& bitmap);
    void SetFitTag(int tag);

    int lastX = 0;
    int lastY = 0;
};
