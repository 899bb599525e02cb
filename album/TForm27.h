#pragma once
// The photo adjustment dialog: crop, tilt correction, red-eye removal,
// automatic levels and manual brightness and contrast of one photo held as
// layer 0 of kdImg. The caller loads kdImg (LoadFromBitmap), shows the form
// and on OK takes the flattened document.
#include "imaging/PhotoAdjust.h"

#include <QDialog>
#include <QPoint>

class QMenu;
class QAction;
class QPushButton;
class QScrollArea;
class QTimer;
class QToolBar;
class QToolButton;
class QWidget;
class TkdImageView;
class TkdStatusBar;

class TForm27 : public QDialog {
    Q_OBJECT
public:
    explicit TForm27(QWidget* owner = nullptr);

    QToolBar* ToolBar1 = nullptr;
    int ToolBar1Tag = 0;  // the tool: 0 none, 1 crop, 2 red eye
    QToolButton* ToolButton1 = nullptr;  // "Cut"
    QToolButton* ToolButton2 = nullptr;  // "Tilt correction"
    QToolButton* ToolButton3 = nullptr;  // "Remove red-eye"
    QToolButton* ToolButton4 = nullptr;  // "Brightness and contrast"
    QToolButton* ToolButton5 = nullptr;  // "Brightness" (hidden)
    QMenu* PopupMenu1 = nullptr;
    QAction* N1 = nullptr;  // "Automatic adjustment"
    QAction* N3 = nullptr;  // "Manual adjustments..."
    QMenu* PopupMenu2 = nullptr;
    QAction* N4 = nullptr;
    QAction* N5 = nullptr;
    QAction* N6 = nullptr;
    QWidget* Panel2 = nullptr;
    QPushButton* BitBtn1 = nullptr;  // "&Confirm": OK
    QPushButton* BitBtn2 = nullptr;  // "&Cancel"
    QWidget* Panel3 = nullptr;       // the crop buttons, while a selection exists
    QPushButton* BitBtn3 = nullptr;  // apply the crop
    QPushButton* BitBtn4 = nullptr;  // drop the selection
    TkdStatusBar* kdStatusBar1 = nullptr;
    QScrollArea* ScrollBox1 = nullptr;
    TkdImageView* kdImg = nullptr;
    QTimer* SelTimer = nullptr;

    void FormShow();
    void kdImgPaint(QPainter& painter);
    // Control coordinates of kdImg.
    void kdImgMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);
    void kdImgMouseMove(Qt::KeyboardModifiers shift, int x, int y);
    void kdImgMouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);
    void kdImgDblClick();
    void SelTimerTimer();
    void ToolButton1Click();
    void ToolButton2Click();
    void ToolButton3Click();
    void ToolButton4Click();
    void BitBtn3Click();
    void BitBtn4Click();
    void N1Click();
    void N3Click();
    void RefSelPoint();

    // State the tests look at.
    bool HandlesShown() const { return handlesShown; }
    const TCropHandles& Handles() const { return handles; }

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    // While a crop box is shown, Enter confirms and Esc drops only the box.
    void keyPressEvent(QKeyEvent* event) override;

private:
    // The view is fitted again once the events of a resize have passed.
    void QueueFit();
    bool fitQueued = false;
    void RectSelStart(int x, int y);
    void RectSelMove(Qt::KeyboardModifiers shift, int x, int y);
    void RectSelEnd(Qt::KeyboardModifiers shift, int x, int y);
    void MoveSelStart(int x, int y);
    void MoveSelMove(int x, int y);
    void MoveSelEnd();
    void ReSizeSelStart(int handle, int x, int y);
    void ReSizeSelMove(Qt::KeyboardModifiers shift, int x, int y);
    void ReSizeSelEnd(Qt::KeyboardModifiers shift, int x, int y);
    void RedEyeStart(int x, int y);
    void RedEyeMove(int x, int y);
    void RedEyeEnd(int x, int y);
    // The new box while resizing, in control coordinates of the view.
    TCropBox ResizedBox(Qt::KeyboardModifiers shift, int x, int y) const;
    // The handle points as they are drawn (kind 4 moved by the origin).
    TCropHandles DrawnHandles() const;
    int HandleUnder(int x, int y) const;
    bool InsideSelection(int x, int y) const;
    void DropSelection();
    void UpdateCursor(Qt::KeyboardModifiers shift, int x, int y);

    bool dragging = false;
    QPoint dragStart;
    QPoint savedOrigin;
    bool moving = false;
    bool handlesShown = false;
    TCropHandles handles{};
    int handleCount = 0;
    int dragHandle = -1;
    bool resizing = false;
    // The rubber band drawn over the picture while dragging: 0 none,
    // 1 rectangle, 2 ellipse, 3 rounded rectangle.
    int bandShape = 0;
    QRect band;
    Qt::MouseButton pressedButton = Qt::NoButton;
    Qt::KeyboardModifiers lastModifiers;
};
