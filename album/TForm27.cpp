/*
 * Edits the picture held by kdImg: crop, red-eye removal, levels, brightness and contrast, and
 * tilt. eventFilter takes the view's mouse events; ToolBar1Tag (0 none, 1 crop, 2 red eye) and the
 * flags dragging, moving and resizing pick the gesture, which runs from a Start method through
 * Move to End. Mouse points, handles and the rubber band are in view pixels, the selection in
 * kdImg->SelRgn in image pixels, so the End methods convert before they touch the document. A
 * finished crop box waits for BitBtn3 or BitBtn4, while the other tools change the document
 * without that step. BitBtn1 and BitBtn2 just close the dialog with its result.
 */
#include "album/TForm27.h"

#include "album/Settings.h"
#include "album/TForm28.h"
#include "album/TForm29.h"
#include "album/kdImageView.h"
#include "album/kdStatusBar.h"

#include <QApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QSlider>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

QToolButton* AddToolButton(QToolBar* bar, const char* name, const QString& caption, bool checkable)
{
    auto* button = new QToolButton(bar);
    button->setObjectName(QString::fromLatin1(name));
    button->setText(caption);
    button->setCheckable(checkable);
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    bar->addWidget(button);
    return button;
}

// The panel must already have its layout, because the button is added to it.
QPushButton* AddButton(QWidget* panel, const char* name, const QString& caption)
{
    auto* button = new QPushButton(caption, panel);
    button->setObjectName(QString::fromLatin1(name));
    panel->layout()->addWidget(button);
    return button;
}

// The modifiers a release takes when a double click ends a pending drag.
Qt::KeyboardModifiers DblClickModifiers()
{
    // Alt goes before Ctrl. With neither held the result is Shift, not an empty set, so a new crop
    // box ended this way is not added to or subtracted from the old selection.
    const Qt::KeyboardModifiers held = QGuiApplication::queryKeyboardModifiers();
    if (held & Qt::AltModifier)
        return Qt::AltModifier;
    if (held & Qt::ControlModifier)
        return Qt::ControlModifier;
    return Qt::ShiftModifier;
}

// Draws a rubber band twice, white solid and then black dotted, unfilled.
void DrawBand(QPainter& painter, int shape, const QRect& r, int corner)
{
    // Black dots over a white line stay visible on dark and on light pictures.
    for (const Qt::PenStyle style : {Qt::SolidLine, Qt::DotLine}) {
        painter.setPen(QPen(style == Qt::SolidLine ? Qt::white : Qt::black, 1, style));
        painter.setBrush(Qt::NoBrush);
        // Shape 2 is an ellipse and 3 a rounded rectangle, which becomes a plain one when the
        // corner is 0; other values give a plain rectangle.
        if (shape == 2)
            painter.drawEllipse(r);
        else if (shape == 3 && corner > 0)
            painter.drawRoundedRect(r, corner / 2.0, corner / 2.0);
        else
            painter.drawRect(r);
    }
}

} // namespace

TForm27::TForm27(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("Form27"));
    setWindowTitle(QStringLiteral("Adjustment"));
    setWindowState(Qt::WindowMaximized);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    ToolBar1 = new QToolBar(this);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    layout->addWidget(ToolBar1);
    ToolButton1 = AddToolButton(ToolBar1, "ToolButton1", QStringLiteral("Cut"), true);
    ToolButton2 = AddToolButton(ToolBar1, "ToolButton2", QStringLiteral("Tilt correction"), false);
    ToolButton3 = AddToolButton(ToolBar1, "ToolButton3", QStringLiteral("Remove red-eye"), true);
    ToolButton4 = AddToolButton(ToolBar1, "ToolButton4", QStringLiteral("Brightness and contrast"), false);
    ToolButton5 = AddToolButton(ToolBar1, "ToolButton5", QStringLiteral("Brightness"), false);
    // A widget in a tool bar is shown and hidden through its action, not by itself. The last
    // action is that of ToolButton5, added just before.
    ToolBar1->actions().last()->setVisible(false);

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    N1 = PopupMenu1->addAction(QStringLiteral("Automatic adjustment"));
    N1->setObjectName(QStringLiteral("N1"));
    PopupMenu1->addSeparator();
    N3 = PopupMenu1->addAction(QStringLiteral("Manual adjustments..."));
    N3->setObjectName(QStringLiteral("N3"));
    ToolButton4->setMenu(PopupMenu1);
    // The arrow opens the menu by itself; a click on the rest of the button arrives in
    // ToolButton4Click, which opens the same menu.
    ToolButton4->setPopupMode(QToolButton::MenuButtonPopup);
    PopupMenu2 = new QMenu(this);
    PopupMenu2->setObjectName(QStringLiteral("PopupMenu2"));
    N4 = PopupMenu2->addAction(QStringLiteral("Automatic adjustment"));
    N4->setObjectName(QStringLiteral("N4"));
    N5 = PopupMenu2->addSeparator();
    N5->setObjectName(QStringLiteral("N5"));
    N6 = PopupMenu2->addAction(QStringLiteral("Manual adjustments..."));
    N6->setObjectName(QStringLiteral("N6"));
    ToolButton5->setMenu(PopupMenu2);

    ScrollBox1 = new QScrollArea(this);
    ScrollBox1->setObjectName(QStringLiteral("ScrollBox1"));
    ScrollBox1->setAlignment(Qt::AlignCenter);
    // The view takes its size from the zoom; the scroll area must not stretch it.
    ScrollBox1->setWidgetResizable(false);
    kdImg = new TkdImageView(nullptr, QStringLiteral("kdImg"));
    kdImg->AutoSize = true;
    // Moves without a pressed button are needed too, so that UpdateCursor can react to the
    // handles.
    kdImg->setMouseTracking(true);
    kdImg->installEventFilter(this);
    kdImg->OnPaint = [this](QPainter& painter) { kdImgPaint(painter); };
    // The scroll area becomes the owner of kdImg, which was made without a parent.
    ScrollBox1->setWidget(kdImg);
    layout->addWidget(ScrollBox1, 1);

    auto* bottom = new QHBoxLayout;
    Panel3 = new QWidget(this);
    Panel3->setObjectName(QStringLiteral("Panel3"));
    Panel3->setLayout(new QHBoxLayout);
    BitBtn3 = AddButton(Panel3, "BitBtn3", QStringLiteral("&Confirm"));
    BitBtn4 = AddButton(Panel3, "BitBtn4", QStringLiteral("&Cancel"));
    Panel3->hide();
    Panel2 = new QWidget(this);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    Panel2->setLayout(new QHBoxLayout);
    BitBtn1 = AddButton(Panel2, "BitBtn1", QStringLiteral("&Confirm"));
    BitBtn2 = AddButton(Panel2, "BitBtn2", QStringLiteral("&Cancel"));
    bottom->addWidget(Panel3);
    bottom->addStretch(1);
    bottom->addWidget(Panel2);
    layout->addLayout(bottom);

    kdStatusBar1 = new TkdStatusBar(this);
    kdStatusBar1->setObjectName(QStringLiteral("kdStatusBar1"));
    kdStatusBar1->AddPanel(260);
    kdStatusBar1->AddPanel(300);
    kdStatusBar1->SetPanelText(0, QStringLiteral("Ready"));
    layout->addWidget(kdStatusBar1);

    SelTimer = new QTimer(this);
    SelTimer->setObjectName(QStringLiteral("SelTimer"));
    // Not started here: RectSelEnd starts it, and it stops itself once the selection is gone.
    SelTimer->setInterval(200);

    connect(ToolButton1, &QToolButton::clicked, this, &TForm27::ToolButton1Click);
    connect(ToolButton2, &QToolButton::clicked, this, &TForm27::ToolButton2Click);
    connect(ToolButton3, &QToolButton::clicked, this, &TForm27::ToolButton3Click);
    connect(ToolButton4, &QToolButton::clicked, this, &TForm27::ToolButton4Click);
    connect(N1, &QAction::triggered, this, &TForm27::N1Click);
    connect(N3, &QAction::triggered, this, &TForm27::N3Click);
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    connect(BitBtn3, &QPushButton::clicked, this, &TForm27::BitBtn3Click);
    connect(BitBtn4, &QPushButton::clicked, this, &TForm27::BitBtn4Click);
    connect(SelTimer, &QTimer::timeout, this, &TForm27::SelTimerTimer);
    ScrollBox1->installEventFilter(this);
    ToolBar1->installEventFilter(this);
}

void TForm27::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Fitted once the shown form has its layout.
    QueueFit();
}

// Joins requests: however many resize events arrive before the event loop runs again, FormShow is
// called once.
void TForm27::QueueFit()
{
    if (fitQueued)
        return;
    fitQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before the fit, because FormShow processes events and a resize among them
            // must be able to queue another fit.
            fitQueued = false;
            FormShow();
        },
        Qt::QueuedConnection);
}

void TForm27::keyPressEvent(QKeyEvent* event)
{
    // While a crop box waits, Escape and Return answer it. Passed on to QDialog, they would close
    // the dialog or press one of its buttons.
    if (Panel3->isVisibleTo(this) && event->modifiers() == Qt::NoModifier) {
        if (event->key() == Qt::Key_Escape) {
            BitBtn4->click();
            return;
        }
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            BitBtn3->click();
            return;
        }
    }
    QDialog::keyPressEvent(event);
}

void TForm27::FormShow()
{
    kdImg->move(0, 0);
    // The first zoom can make scroll bars come or go, which changes the viewport. processEvents
    // lets that settle, and the second pass fits to the size then left.
    for (int pass = 0; pass < 2; ++pass) {
        const QSize client = ScrollBox1->viewport()->size();
        kdImg->ZoomValue = FitZoom(client.width(), client.height(), kdImg->ImageWidth, kdImg->ImageHeight);
        kdImg->ApplyZoom();
        QCoreApplication::processEvents();
    }
    // Rounds to one decimal: a zoom of 0.33333 gives 333 and so 33.3%.
    const double percent = DelphiRound(kdImg->ZoomValue * 1000.0) / 10.0;
    setWindowTitle(QStringLiteral("Adjustment - [View scaling: ") + QString::number(percent) + QStringLiteral("%]"));
    kdImg->update();
}

TCropHandles TForm27::DrawnHandles() const
{
    const TSelRgn& sel = kdImg->SelRgn;
    // The corner points are relative to the selection's origin, so the origin is added to each
    // after conversion to view pixels.
    if (sel.Kind != 4)
        return CropHandlePoints({kdImg->ImageToViewX(sel.Left) + kdImg->ImageToViewX(sel.Points[0].x()),
                                 kdImg->ImageToViewY(sel.Top) + kdImg->ImageToViewY(sel.Points[0].y()),
                                 kdImg->ImageToViewX(sel.Left) + kdImg->ImageToViewX(sel.Points[1].x()),
                                 kdImg->ImageToViewY(sel.Top) + kdImg->ImageToViewY(sel.Points[1].y())});
    // Kind 4 takes its box from the stored handles 0 and 4, its top-left and bottom-right corners,
    // and shifts them by the origin. A moved selection thus carries its handles along without a
    // new search for its bounds.
    const int ox = kdImg->ImageToViewX(sel.Left), oy = kdImg->ImageToViewY(sel.Top);
    return CropHandlePoints({handles[0].x() + ox, handles[0].y() + oy, handles[4].x() + ox, handles[4].y() + oy});
}

void TForm27::kdImgPaint(QPainter& painter)
{
    if (kdImg->SelRgn.Active) {
        if (kdImg->SelRgn.AntCount > 0)
            kdImg->DrawMarchingAnts(painter);
        if (handlesShown) {
            const TCropHandles drawn = DrawnHandles();
            // For kind 4 the stored handles must stay without the origin: DrawnHandles adds it,
            // and storing the result would shift them further with each repaint.
            if (kdImg->SelRgn.Kind != 4)
                handles = drawn;
            painter.setPen(QPen(Qt::black, 1));
            painter.setBrush(Qt::white);
            for (const QPoint& p : drawn)
                painter.drawRect(QRect(QPoint(p.x() - 2, p.y() - 2), QPoint(p.x() + 2, p.y() + 2)));
        }
    }
    // Outside the test above, because a new drag clears Active before its band appears.
    if (bandShape != 0)
        DrawBand(painter, bandShape, band, kdImg->ImageToViewX(kdImg->SelRgn.CornerWidth));
}

// Rebuilds the stored handles from the bounds of the selection itself. Needed when its corner
// points no longer describe it, as after boxes were combined or a mask was stretched.
void TForm27::RefSelPoint()
{
    QPoint maxPoint, minPoint;
    kdImg->SelectionBounds(kdImg->CurrLayerID, maxPoint, minPoint);
    handles = CropHandlePoints({kdImg->ImageToViewX(minPoint.x()), kdImg->ImageToViewY(minPoint.y()),
                                kdImg->ImageToViewX(maxPoint.x()), kdImg->ImageToViewY(maxPoint.y())});
    handleCount = CropHandleCount;
    kdImg->update();
}

int TForm27::HandleUnder(int x, int y) const
{
    if (!kdImg->SelRgn.Active || !handlesShown)
        return -1;
    // Tests the handles as they are drawn, not the stored ones, so that a hit agrees with what the
    // user sees.
    return CropHandleAt(DrawnHandles(), QPoint(x, y));
}

bool TForm27::InsideSelection(int x, int y) const
{
    const TSelRgn& sel = kdImg->SelRgn;
    if (!sel.Active || !sel.Mask)
        return false;
    // Image x 150 with the selection's Left at 100 is mask column 50.
    const int mx = kdImg->ViewToImageX(x) - sel.Left, my = kdImg->ViewToImageY(y) - sel.Top;
    // The point may lie outside the mask, so this has to come before ScanLine is read.
    if (mx < 0 || my < 0 || mx >= sel.Mask->Width() || my >= sel.Mask->Height())
        return false;
    // A partly selected pixel counts as inside too.
    return sel.Mask->ScanLine(my)[mx] != 0;
}

// Leaves ToolBar1Tag alone, so the crop tool stays active and a new box can follow. SelTimer stops
// at its next tick, when it finds Active false.
void TForm27::DropSelection()
{
    kdImg->SelRgn.Active = false;
    handlesShown = false;
    bandShape = 0;
    Panel3->hide();
    kdImg->update();
}

void TForm27::ToolButton1Click()
{
    if (ToolButton1->isChecked()) {
        // setChecked does not emit clicked, so the other button's handler does not run;
        // ToolBar1Tag is set here for that reason.
        ToolButton3->setChecked(false);
        ToolBar1Tag = 1;
    } else {
        ToolBar1Tag = 0;
        DropSelection();
    }
}

void TForm27::ToolButton3Click()
{
    if (ToolButton3->isChecked()) {
        if (ToolButton1->isChecked()) {
            // The crop button's handler does not run for this change either, so its selection is
            // dropped here.
            ToolButton1->setChecked(false);
            DropSelection();
        }
        ToolBar1Tag = 2;
    } else {
        ToolBar1Tag = 0;
        DropSelection();
    }
}

void TForm27::ToolButton4Click()
{
    PopupMenu1->popup(ToolButton4->mapToGlobal(QPoint(0, ToolButton4->height())));
}

bool TForm27::eventFilter(QObject* watched, QEvent* event)
{
    // The tool bar and the view's box both refit the picture when resized.
    if ((watched == ScrollBox1 || watched == ToolBar1) && event->type() == QEvent::Resize && isVisible())
        QueueFit();
    if (watched == kdImg) {
        switch (event->type()) {
        case QEvent::MouseButtonPress: {
            auto* e = static_cast<QMouseEvent*>(event);
            kdImgMouseDown(e->button(), e->modifiers(), int(e->position().x()), int(e->position().y()));
            // Handled mouse events end here and do not reach the view's own handlers.
            return true;
        }
        case QEvent::MouseMove: {
            auto* e = static_cast<QMouseEvent*>(event);
            kdImgMouseMove(e->modifiers(), int(e->position().x()), int(e->position().y()));
            return true;
        }
        case QEvent::MouseButtonRelease: {
            auto* e = static_cast<QMouseEvent*>(event);
            kdImgMouseUp(e->button(), e->modifiers(), int(e->position().x()), int(e->position().y()));
            return true;
        }
        // Qt sends this in place of the second press, so a double click starts no new gesture.
        case QEvent::MouseButtonDblClick:
            kdImgDblClick();
            return true;
        default:
            break;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TForm27::kdImgMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y)
{
    if (button != Qt::LeftButton && button != Qt::RightButton)
        return;
    pressedButton = button;
    // Handles come first: they sit on the box's edge, where a press could also count as inside the
    // selection.
    const int handle = HandleUnder(x, y);
    if (handle >= 0) {
        ReSizeSelStart(handle, x, y);
        return;
    }
    // With Alt or Ctrl a press inside starts a new box, to be subtracted or added, instead of
    // moving the old one.
    if (InsideSelection(x, y) && !(shift & (Qt::AltModifier | Qt::ControlModifier))) {
        MoveSelStart(x, y);
        return;
    }
    // Only the flag is cleared. The mask stays, and RectSelEnd can still combine the new box with
    // it.
    kdImg->SelRgn.Active = false;
    if (ToolBar1Tag == 1)
        RectSelStart(x, y);
    else if (ToolBar1Tag == 2)
        RedEyeStart(x, y);
    kdImg->update();
}

void TForm27::UpdateCursor(Qt::KeyboardModifiers shift, int x, int y)
{
    Qt::CursorShape cursor = Qt::CrossCursor;
    switch (HandleUnder(x, y)) {
    // Handles n and n + 4 lie opposite each other and share a cursor; 0 and 4 are the corners at
    // top left and bottom right.
    case 0: case 4: cursor = Qt::SizeFDiagCursor; break;
    case 1: case 5: cursor = Qt::SizeVerCursor; break;
    case 2: case 6: cursor = Qt::SizeBDiagCursor; break;
    case 3: case 7: cursor = Qt::SizeHorCursor; break;
    default:
        if (InsideSelection(x, y) && !(shift & (Qt::AltModifier | Qt::ControlModifier)))
            cursor = Qt::SizeAllCursor;
    }
    kdImg->setCursor(cursor);
}

void TForm27::kdImgMouseMove(Qt::KeyboardModifiers shift, int x, int y)
{
    // With no tool chosen there is neither a selection nor a gesture to follow.
    if (ToolBar1Tag == 0) {
        kdImg->unsetCursor();
        return;
    }
    UpdateCursor(shift, x, y);
    // Resizing and moving set dragging as well, so they have to be tested before it; otherwise
    // they would be taken for a new box.
    if (resizing)
        ReSizeSelMove(shift, x, y);
    else if (moving)
        MoveSelMove(x, y);
    else if (dragging && ToolBar1Tag == 1)
        RectSelMove(shift, x, y);
    else if (dragging && ToolBar1Tag == 2)
        RedEyeMove(x, y);
}

void TForm27::kdImgMouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y)
{
    if (button == Qt::RightButton) {
        // A right press may have begun a gesture like a left one; it is ended before the menu
        // opens.
        kdImgDblClick();
        PopupMenu2->popup(QCursor::pos());
        return;
    }
    if (resizing)
        ReSizeSelEnd(shift, x, y);
    else if (moving)
        MoveSelEnd();
    else if (dragging && ToolBar1Tag == 1)
        RectSelEnd(shift, x, y);
    else if (dragging && ToolBar1Tag == 2)
        RedEyeEnd(x, y);
    pressedButton = Qt::NoButton;
}

void TForm27::kdImgDblClick()
{
    // Ends the gesture as if released at its starting point: a resize gets a distance of zero, and
    // a moved box stays where it is. The left button is passed because the right one would lead
    // straight back here.
    if (dragging || moving || resizing)
        kdImgMouseUp(Qt::LeftButton, DblClickModifiers(), dragStart.x(), dragStart.y());
}

void TForm27::SelTimerTimer()
{
    // Each tick only repaints the view, so nothing else depends on the timer running.
    if (!kdImg->SelRgn.Active) {
        SelTimer->stop();
        return;
    }
    kdImg->update();
}

// ---- Crop: drawing a new box ------------------------------------------------

void TForm27::RectSelStart(int x, int y)
{
    // The old handles must not show or be hit until the new selection exists.
    handlesShown = false;
    dragStart = QPoint(x, y);
    dragging = true;
}

void TForm27::RectSelMove(Qt::KeyboardModifiers shift, int x, int y)
{
    QPoint end(x, y);
    if (shift & Qt::ShiftModifier)
        end = SquareDragEnd(dragStart, end);
    bandShape = 1;
    // Normalized because the drag may run up or to the left.
    band = QRect(dragStart, end).normalized();
    kdImg->update();
}

void TForm27::RectSelEnd(Qt::KeyboardModifiers shift, int x, int y)
{
    dragging = false;
    bandShape = 0;
    QPoint end(x, y);
    if (shift & Qt::ShiftModifier)
        end = SquareDragEnd(dragStart, end);
    TkdImageVcl& doc = *kdImg;
    // Brings the number into the range of layers: with 3 layers, -1 gives 0 and 5 gives 2.
    // std::clamp requires an upper bound not below the lower, hence the inner max.
    const int layer = std::clamp(doc.CurrLayerID, 0, std::max(0, doc.LayersCount - 1));
    const TkdLayer& l = doc.Layers[std::size_t(layer)];
    TSelRgn& sel = doc.SelRgn;
    sel.Points[0] = QPoint(doc.ViewToImageX(dragStart.x()) - l.Left, doc.ViewToImageY(dragStart.y()) - l.Top);
    // The points are relative to the layer. With l.Left 10, a drag from image x 40 to 99 gives 30
    // and 90, the 1 added putting the corner one past the pixel under the pointer.
    sel.Points[1] = QPoint(doc.ViewToImageX(end.x()) + 1 - l.Left, doc.ViewToImageY(end.y()) + 1 - l.Top);
    sel.PointCount = 2;
    sel.CornerWidth = 0;
    sel.CornerHeight = 0;
    sel.Kind = 1;
    sel.Active = true;
    // Alt subtracts the box from the old selection, Ctrl adds it, and neither replaces it; with
    // both held Alt wins.
    if (shift & Qt::AltModifier)
        doc.SubtractFromSelection(layer, 0, 0, 0, false);
    else if (shift & Qt::ControlModifier)
        doc.AddToSelection(layer, 0, 0, 0, false);
    else
        doc.BuildSelectionMask(layer, 0, 0, 0, false);
    // Whatever the calls above left in the flag, the selection counts as active from here on, so
    // Panel3 appears below.
    sel.Active = true;
    doc.BuildAntPoints();
    SelTimer->start();
    handlesShown = true;
    handleCount = CropHandleCount;
    // Kind was set to 1 above, so 4 can only come from the mask calls. The two corner points then
    // no longer give the box, and the handles are taken from the selection's bounds.
    if (sel.Kind == 4)
        RefSelPoint();
    kdImg->update();
    Panel3->setVisible(sel.Active);
}

// ---- Crop: moving the box ---------------------------------------------------

void TForm27::MoveSelStart(int x, int y)
{
    moving = true;
    dragStart = QPoint(x, y);
    // Moves are measured from this origin and not from the last position, so rounding between view
    // and image pixels does not add up.
    savedOrigin = QPoint(kdImg->SelRgn.Left, kdImg->SelRgn.Top);
    dragging = true;
}

void TForm27::MoveSelMove(int x, int y)
{
    // Both ends are converted before subtracting. A drag from image x 200 to 240 moves Left from
    // 100 to 140. The mask itself is untouched, and the box is not held inside the picture.
    kdImg->SelRgn.Left = savedOrigin.x() + kdImg->ViewToImageX(x) - kdImg->ViewToImageX(dragStart.x());
    kdImg->SelRgn.Top = savedOrigin.y() + kdImg->ViewToImageY(y) - kdImg->ViewToImageY(dragStart.y());
    kdImg->update();
}

void TForm27::MoveSelEnd()
{
    // Nothing is left to compute, since each move already wrote the new origin.
    dragging = false;
    moving = false;
}

// ---- Crop: resizing by a handle ---------------------------------------------

void TForm27::ReSizeSelStart(int handle, int x, int y)
{
    // Other kinds need current view positions here; kind 4 keeps its stored handles, to which
    // ResizedBox adds the origin.
    if (kdImg->SelRgn.Kind != 4)
        handles = DrawnHandles();
    resizing = true;
    dragHandle = handle;
    dragStart = QPoint(x, y);
    dragging = true;
}

TCropBox TForm27::ResizedBox(Qt::KeyboardModifiers shift, int x, int y) const
{
    // Measured from the press point against the stored handles. The selection does not change
    // until release, so each move starts from the same box.
    TCropBox box = ResizeCropBox(handles, dragHandle, x - dragStart.x(), y - dragStart.y(),
                                 (shift & Qt::ShiftModifier) != 0);
    if (kdImg->SelRgn.Kind == 4) {
        const int ox = kdImg->ImageToViewX(kdImg->SelRgn.Left), oy = kdImg->ImageToViewY(kdImg->SelRgn.Top);
        box = {box.Left + ox, box.Top + oy, box.Right + ox, box.Bottom + oy};
    }
    return box;
}

void TForm27::ReSizeSelMove(Qt::KeyboardModifiers shift, int x, int y)
{
    const TCropBox box = ResizedBox(shift, x, y);
    const int kind = kdImg->SelRgn.Kind;
    // The band imitates the selection's form: an ellipse for kind 2, a rectangle with its corner
    // rounding for kind 1, a plain rectangle for the rest.
    bandShape = kind == 2 ? 2 : kind == 1 ? 3 : 1;
    band = QRect(QPoint(box.Left, box.Top), QPoint(box.Right, box.Bottom)).normalized();
    kdImg->update();
}

void TForm27::ReSizeSelEnd(Qt::KeyboardModifiers shift, int x, int y)
{
    dragging = false;
    resizing = false;
    bandShape = 0;
    TCropBox box = ResizedBox(shift, x, y);
    // A handle dragged past the opposite side turns the box over: Left 80 and Right 50 become 50
    // and 80.
    if (box.Right < box.Left)
        std::swap(box.Left, box.Right);
    if (box.Bottom < box.Top)
        std::swap(box.Top, box.Bottom);
    TkdImageVcl& doc = *kdImg;
    TSelRgn& sel = doc.SelRgn;
    const int layer = std::clamp(doc.CurrLayerID, 0, std::max(0, doc.LayersCount - 1));
    // These kinds are fully given by two corners, so the mask is built afresh and stays sharp.
    // Other kinds have nothing but their mask, which must be stretched.
    if (sel.Kind == 1 || sel.Kind == 2) {
        sel.Points[0] = QPoint(doc.ViewToImageX(box.Left), doc.ViewToImageY(box.Top));
        sel.Points[1] = QPoint(doc.ViewToImageX(box.Right), doc.ViewToImageY(box.Bottom));
        doc.BuildSelectionMask(layer, 0, 0, 0, false);
    } else if (sel.Mask) {
        // The mask's content inside the old box, stretched into the new one
        // on a mask of the document's size.
        const int x0 = doc.ViewToImageX(handles[0].x()), y0 = doc.ViewToImageY(handles[0].y());
        // Both ends count: handles over image x 10 and 59 give a width of 50.
        const int oldW = doc.ViewToImageX(handles[4].x()) - x0 + 1, oldH = doc.ViewToImageY(handles[4].y()) - y0 + 1;
        const int newX = doc.ViewToImageX(box.Left), newY = doc.ViewToImageY(box.Top);
        const int newW = doc.ViewToImageX(box.Right) - newX + 1, newH = doc.ViewToImageY(box.Bottom) - newY + 1;
        // Checked before anything is allocated. If a size fails, the old mask stays as it was.
        if (oldW >= 1 && oldH >= 1 && newW >= 1 && newH >= 1 && newW <= TkdImageVcl::MaxSide &&
            newH <= TkdImageVcl::MaxSide) {
            // Parts of the old box outside the mask come back from QImage::copy as 0, thus
            // unselected.
            const QImage part = sel.Mask->Image().copy(x0, y0, oldW, oldH);
            Bitmap cut = Bitmap::FromQImage(part, PixelFormat::pf8bit);
            ApplyGrayPalette(cut);
            Bitmap resized;
            Bitmap mask(doc.ImageWidth, doc.ImageHeight, PixelFormat::pf8bit);
            if (doc.BilinearResize8(cut, resized, newW, newH) && !mask.IsEmpty()) {
                ApplyGrayPalette(mask);
                // Whatever lies outside the new box must be unselected.
                for (int y = 0; y < mask.Height(); ++y)
                    std::fill_n(mask.ScanLine(y), mask.Width(), std::uint8_t(0));
                for (int y = 0; y < newH; ++y) {
                    const int ty = newY + y;
                    // The box may reach beyond the document; such rows, and the columns below, are
                    // left out. With newX -5 the first five columns are dropped and the sixth
                    // lands in column 0.
                    if (ty < 0 || ty >= mask.Height())
                        continue;
                    const std::uint8_t* src = resized.ScanLine(y);
                    std::uint8_t* dst = mask.ScanLine(ty);
                    for (int x2 = 0; x2 < newW; ++x2)
                        if (newX + x2 >= 0 && newX + x2 < mask.Width())
                            dst[newX + x2] = src[x2];
                }
                *sel.Mask = std::move(mask);
                // The new mask covers the whole document, so its origin is the document's corner.
                sel.Left = 0;
                sel.Top = 0;
            }
        }
        // Runs even when the stretch was not carried out, so the handles again match the mask in
        // use.
        RefSelPoint();
    }
    // Comes after the mask is final, because the moving outline is built from the selection.
    doc.BuildAntPoints();
    Panel3->setVisible(sel.Active);
    kdImg->update();
}

void TForm27::BitBtn3Click()
{
    // The order matters: the crop reads the selection, so it is dropped afterwards, and the fit
    // comes last because the picture has a new size.
    kdImg->CropToSelection();
    kdImg->ReDraw();
    DropSelection();
    FormShow();
}

void TForm27::BitBtn4Click()
{
    // The picture has not been changed yet, so dropping the selection is all there is to undo.
    DropSelection();
}

// ---- Red eye ----------------------------------------------------------------

void TForm27::RedEyeStart(int x, int y)
{
    dragging = true;
    dragStart = QPoint(x, y);
}

void TForm27::RedEyeMove(int x, int y)
{
    kdImg->setCursor(Qt::CrossCursor);
    // Converted to image pixels and back, so the ellipse ends on the pixel grid of the picture.
    const QPoint end(kdImg->ImageToViewX(kdImg->ViewToImageX(x)), kdImg->ImageToViewY(kdImg->ViewToImageY(y)));
    bandShape = 2;
    band = QRect(dragStart, end).normalized();
    kdImg->update();
}

void TForm27::RedEyeEnd(int x, int y)
{
    dragging = false;
    bandShape = 0;
    // Override cursors are stacked, so each one set needs its own restoreOverrideCursor.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    TkdImageVcl& doc = *kdImg;
    const int layer = std::clamp(doc.CurrLayerID, 0, std::max(0, doc.LayersCount - 1));
    const TkdLayer& l = doc.Layers[std::size_t(layer)];
    // Relative to the layer and not sorted: after a drag up or to the left, end lies before start.
    const QPoint start(doc.ViewToImageX(dragStart.x()) - l.Left, doc.ViewToImageY(dragStart.y()) - l.Top);
    const QPoint end(doc.ViewToImageX(x) - l.Left, doc.ViewToImageY(y) - l.Top);
    RemoveRedEye(doc, layer, start, end);
    // ReDraw has to come before the repaint, since the change was made in the layer.
    doc.ReDraw();
    kdImg->update();
    QApplication::restoreOverrideCursor();
}

// ---- Levels, brightness and contrast, tilt ---------------------------------

void TForm27::N1Click()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Lets the wait cursor appear but holds back clicks and keys, so the command cannot be started
    // again meanwhile.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    // Both settings are in thousandths; the default 10 gives 0.01.
    const double low = ReadRegInt(QStringLiteral("Option"), QStringLiteral("AutoLevelsLow"), 10) / 1000.0;
    const double high = ReadRegInt(QStringLiteral("Option"), QStringLiteral("AutoLevelsHigh"), 10) / 1000.0;
    AutoLevels(*kdImg, low, high);
    kdImg->ReDraw();
    kdImg->update();
    QApplication::restoreOverrideCursor();
}

void TForm27::N3Click()
{
    if (kdImg->LayersCount < 1 || !kdImg->Layers[0].Bitmap)
        return;
    // Kept for the whole dialog, because the form also gets the view itself and may change the
    // layer while it is open.
    const Bitmap saved = *kdImg->Layers[0].Bitmap;
    TForm29 form(this);
    form.Source = saved;
    form.Image = kdImg;
    // When accepted, nothing is copied back: the layer keeps what the form left in it.
    if (form.exec() != QDialog::Accepted) {
        // Whatever the previews did, the layer takes back its own bytes.
        TkdImageVcl::AssignBitmapEx(*kdImg->Layers[0].Bitmap, saved);
        kdImg->ReDraw();
    }
    kdImg->update();
}

void TForm27::ToolButton2Click()
{
    if (kdImg->LayersCount < 1 || !kdImg->Layers[0].Bitmap)
        return;
    TForm28 form(this);
    const Bitmap& layer = *kdImg->Layers[0].Bitmap;
    // The form works on a reduced copy that fits its preview.
    const QSize size = FitPreviewSize(layer.Width(), layer.Height(), form.Image1->width(), form.Image1->height());
    // An empty size would give nothing to resample to, so Source then stays as the form made it.
    if (!size.isEmpty())
        kdImg->Resample24BitBitmap(layer, form.Source, size.width(), size.height());
    form.Image = kdImg;
    form.ShowPreview(form.Source);
    if (form.exec() == QDialog::Accepted) {
        // Only now is the full document turned, by the value left in the slider.
        kdImg->RotateDocument(form.TB->value(), 0, 0);
        kdImg->ReDraw();
        kdImg->update();
        // Turning can change the picture's size, so the zoom is fitted again.
        FormShow();
    }
}
