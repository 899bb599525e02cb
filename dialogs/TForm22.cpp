/*
 * Lets the user place and size a picture over a canvas by mouse, by typing its place or through a
 * size dialog. The static pickers build the form, call Prepare, run it modally and write the
 * result back only after OK. Layer 1 of the view is the single record of the current rectangle; it
 * is kept in held pixels, which ToHeld and ToCanvas convert from and to canvas pixels. Mouse
 * events arrive through the event filter, and changes go through SetHeldRect, whose Refresh
 * redraws the view and brings the spin boxes and the title into line. held_ must be set before any
 * conversion.
 */
#include "dialogs/TForm22.h"

#include "album/kdImageView.h"
#include "dialogs/TForm51.h"
#include "platform/FormControls.h"
#include "platform/ModalDialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

TForm22::TForm22(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("Form22"));
    setWindowTitle(QStringLiteral("自定义标题位置  点击并拖动鼠标来移动标题文字的位置"));
    ScrollBox1 = MakeNamed<QScrollArea>(this, QStringLiteral("ScrollBox1"));
    ScrollBox1->setToolTip(QStringLiteral("点击并拖动鼠标来移动标题文字的位置"));
    kdImg1 = new TkdImageView(nullptr, QStringLiteral("kdImg1"));
    kdImg1->setCursor(Qt::SizeAllCursor);
    kdImg1->setToolTip(QStringLiteral("点击并拖动鼠标来移动位置或调整大小"));
    kdImg1->setMouseTracking(true);
    kdImg1->installEventFilter(this);
    kdImg1->OnPaint = [this](QPainter& painter) { kdImg1Paint(painter); };
    ScrollBox1->setWidget(kdImg1);

    Panel1 = MakeNamed<QWidget>(this, QStringLiteral("Panel1"));
    Label1 = new QLabel(QStringLiteral("点击并拖动鼠标来移动位置或调整大小"), Panel1);
    Label2 = new QLabel(QStringLiteral("不透明度:"), Panel1);
    Label3 = new QLabel(QStringLiteral("%"), Panel1);
    Label4 = new QLabel(QStringLiteral("Pos: X:"), Panel1);
    Label5 = new QLabel(QStringLiteral("Y:"), Panel1);
    const std::pair<QLabel*, const char*> names[] = {
        {Label1, "Label1"}, {Label2, "Label2"}, {Label3, "Label3"}, {Label4, "Label4"}, {Label5, "Label5"}};
    for (const auto& [label, name] : names)
        label->setObjectName(QString::fromLatin1(name));
    SpinEdit1 = MakeSpin(Panel1, QStringLiteral("SpinEdit1"), 1, 100, 100);
    // Places below zero are allowed, because the picture may hang over the canvas's left or top
    // edge.
    constexpr int Unbounded = std::numeric_limits<int>::max();
    SpinEdit2 = MakeSpin(Panel1, QStringLiteral("SpinEdit2"), -Unbounded, Unbounded, 0);
    SpinEdit3 = MakeSpin(Panel1, QStringLiteral("SpinEdit3"), -Unbounded, Unbounded, 0);
    Button1 = MakeButton(Panel1, QStringLiteral("Button1"), QStringLiteral("Specified size..."));
    BitBtn1 = MakeButton(Panel1, QStringLiteral("BitBtn1"), QStringLiteral("&Ok"));
    BitBtn2 = MakeButton(Panel1, QStringLiteral("BitBtn2"), QStringLiteral("&Cancel"));
    // These stay out of the row below. SpinEdit1 still carries the opacity into and out of
    // PickLayer, limited by its range to 1..100.
    for (QWidget* hidden : {static_cast<QWidget*>(Label1), static_cast<QWidget*>(Label2),
                            static_cast<QWidget*>(Label3), static_cast<QWidget*>(SpinEdit1)})
        hidden->setVisible(false);
    auto* row = new QHBoxLayout(Panel1);
    for (QWidget* w : {static_cast<QWidget*>(Label4), static_cast<QWidget*>(SpinEdit2),
                       static_cast<QWidget*>(Label5), static_cast<QWidget*>(SpinEdit3),
                       static_cast<QWidget*>(Button1)})
        row->addWidget(w);
    row->addStretch(1);
    row->addWidget(BitBtn1);
    row->addSpacing(30);
    row->addWidget(BitBtn2);
    row->addSpacing(50);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(ScrollBox1, 1);
    layout->addWidget(Panel1);

    connect(SpinEdit2, &QSpinBox::valueChanged, this, &TForm22::SpinEdit2Change);
    connect(SpinEdit3, &QSpinBox::valueChanged, this, &TForm22::SpinEdit3Change);
    connect(Button1, &QPushButton::clicked, this, &TForm22::Button1Click);
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    RunSizeDialog = [this](int& width, int& height) { return TForm51::AskSize(this, width, height); };
    setWindowState(Qt::WindowMaximized);
}

bool TForm22::Prepare(int canvasWidth, int canvasHeight, const Bitmap& picture, const QRect& place)
{
    // The trailing 1 keeps the divisor above zero. With a layer 8192 wide and a canvas of 1000 x
    // 800, held_ becomes 0.5, the canvas is held at 500 x 400 and the view is zoomed by 2.
    const qint64 largest = std::max<qint64>({canvasWidth, canvasHeight, place.width(), place.height(), 1});
    held_ = largest > HeldSide ? double(HeldSide) / largest : 1.0;
    const TPickerRect at = ToHeld({place.left(), place.top(), std::max(place.width(), 1), std::max(place.height(), 1)});
    const TPickerRect canvasHeld = ToHeld({0, 0, canvasWidth, canvasHeight});
    Bitmap canvas = Bitmap::Filled(canvasHeld.W, canvasHeld.H, PixelFormat::pf32bit, 0);
    if (canvas.IsEmpty() || !kdImg1->LoadFromBitmap(canvas) || !kdImg1->AddLayer(picture))
        return false;
    // The picture comes in at its own size and is resampled only when the held place asks for
    // another one.
    if (at.W != picture.Width() || at.H != picture.Height())
        kdImg1->ResizeLayer(1, at.W, at.H, 3);
    kdImg1->Layers[1].Left = at.L;
    kdImg1->Layers[1].Top = at.T;
    kdImg1->Layers[0].Visible = false;
    kdImg1->CurrLayerID = 1;
    // A canvas held reduced is shown as large as it stands.
    if (held_ < 1.0)
        kdImg1->ZoomValue = 1.0 / held_;
    Refresh();
    return true;
}

bool TForm22::PickLayer(QWidget* owner, QSize canvas, const Bitmap& picture, QRect& layer, int& opacity)
{
    if (picture.IsEmpty() || canvas.width() <= 0 || canvas.height() <= 0)
        return false;
    TForm22 form(owner);
    if (!form.Prepare(canvas.width(), canvas.height(), picture, layer))
        return false;
    form.SpinEdit1->setValue(opacity);
    // Taken after Prepare, so it already contains the rounding to held pixels. Comparing it with
    // the rectangle after the dialog tells what the user really changed.
    const TPickerRect start = form.HeldRect();
    if (ExecModal(form) != QDialog::Accepted)
        return false;
    // What of a layer held reduced was left alone keeps its exact value.
    const TPickerRect now = form.HeldRect();
    TPickerRect r = form.LayerRect();
    // At held_ 0.5 a left of 101 is held as 51 and would come back as 102. While the place is
    // unchanged the caller's 101 is returned instead.
    if (form.held_ < 1.0 && now.L == start.L && now.T == start.T) {
        r.L = layer.left();
        r.T = layer.top();
    }
    // Size is compared apart from place, so moving a reduced picture does not alter its exact size
    // by rounding.
    if (form.held_ < 1.0 && now.W == start.W && now.H == start.H) {
        r.W = layer.width();
        r.H = layer.height();
    }
    layer = QRect(r.L, r.T, r.W, r.H);
    opacity = form.SpinEdit1->value();
    return true;
}

bool TForm22::PickPlacement(QWidget* owner, int canvasWidth, int canvasHeight, const Bitmap& picture, QSize own,
                            double& posX, double& posY, double& scaleX, double& scaleY)
{
    if (picture.IsEmpty())
        return false;
    // Without a size of its own, the picture counts as large as its bitmap.
    if (own.isEmpty())
        own = QSize(picture.Width(), picture.Height());
    // The rectangle is worked out from own rather than from the bitmap, so a picture held reduced
    // is laid at the size its original would have. The way back uses the same own size, which
    // keeps the scales comparable.
    const TPickerRect r =
        PlacementFromFractions(canvasWidth, canvasHeight, own.width(), own.height(), posX, posY, scaleX, scaleY);
    QRect layer(r.L, r.T, r.W, r.H);
    // Needed only to satisfy PickLayer; the opacity field is hidden and this caller has no use for
    // the value.
    int opacity = 100;
    if (!PickLayer(owner, QSize(canvasWidth, canvasHeight), picture, layer, opacity))
        return false;
    FractionsFromPlacement({layer.left(), layer.top(), layer.width(), layer.height()}, canvasWidth, canvasHeight,
                           own.width(), own.height(), posX, posY, scaleX, scaleY);
    return true;
}

TPickerRect TForm22::ToHeld(const TPickerRect& r) const
{
    if (held_ == 1.0)
        return r;
    // Sides keep at least one pixel, since a strong reduction could round a thin layer to nothing.
    // Left and top have no such limit and may be negative.
    const auto side = [this](int v) { return std::max(1, static_cast<int>(std::lround(v * held_))); };
    return {static_cast<int>(std::lround(r.L * held_)), static_cast<int>(std::lround(r.T * held_)), side(r.W),
            side(r.H)};
}

TPickerRect TForm22::ToCanvas(const TPickerRect& r) const
{
    if (held_ == 1.0)
        return r;
    // Dividing a rounded held value gives multiples of about 1 / held_, so a reduced picture can
    // be placed only in such steps: at 0.5 in steps of two canvas pixels.
    const auto at = [this](int v) { return static_cast<int>(std::lround(v / held_)); };
    return {at(r.L), at(r.T), at(r.W), at(r.H)};
}

TPickerRect TForm22::HeldRect() const
{
    // Before Prepare has added the picture there is no layer 1, and a default rectangle is
    // returned.
    if (kdImg1->LayersCount < 2 || !kdImg1->Layers[1].Bitmap)
        return {};
    // Width and height are read from the layer's bitmap, so they change only when the bitmap
    // itself is resized.
    const TkdLayer& l = kdImg1->Layers[1];
    return {l.Left, l.Top, l.Bitmap->Width(), l.Bitmap->Height()};
}

TPickerRect TForm22::LayerRect() const
{
    return ToCanvas(HeldRect());
}

// With resize false the W and H of r are ignored and only the place is taken over.
void TForm22::SetHeldRect(const TPickerRect& r, bool resize)
{
    if (kdImg1->LayersCount < 2)
        return;
    if (resize)
        kdImg1->ResizeLayer(1, r.W, r.H, 3);
    kdImg1->Layers[1].Left = r.L;
    kdImg1->Layers[1].Top = r.T;
    Refresh();
}

void TForm22::SetLayerRect(const TPickerRect& r, bool resize)
{
    SetHeldRect(ToHeld(r), resize);
}

void TForm22::Refresh()
{
    kdImg1->ReDraw();
    kdImg1->ApplyZoom();
    kdImg1->update();
    const TPickerRect r = LayerRect();
    // setValue emits valueChanged. Without this flag the spin box handlers would send the value
    // back through SetLayerRect and call Refresh again, before the second box has its new number.
    syncing_ = true;
    SpinEdit2->setValue(r.L);
    SpinEdit3->setValue(r.T);
    syncing_ = false;
    setWindowTitle(QStringLiteral("Pos: X: %1 , Y: %2  Size: %3 X %4").arg(r.L).arg(r.T).arg(r.W).arg(r.H));
}

void TForm22::kdImg1Paint(QPainter& painter)
{
    const TPickerRect r = HeldRect();
    const double zoom = kdImg1->ZoomValue;
    painter.setPen(QPen(Qt::black, 2));
    painter.setBrush(Qt::white);
    // The handles' places follow the zoom but their width and height do not, so they stay equally
    // easy to grab at any zoom.
    for (const QRect& h : HandleRects(r))
        painter.drawRect(QRectF(h.left() * zoom, h.top() * zoom, h.width(), h.height()));
    if (dragging_ && grabbed_ >= 0 && !rubber_.isNull()) {
        painter.setBrush(Qt::NoBrush);
        // Drawing white with XOR inverts the pixels beneath, so the frame stands out on both dark
        // and light parts of the picture.
        painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        painter.setPen(QPen(Qt::white, 1));
        painter.drawRect(QRectF(rubber_.left() * zoom, rubber_.top() * zoom, rubber_.width() * zoom,
                                rubber_.height() * zoom));
    }
}

void TForm22::kdImg1MouseDown(int x, int y)
{
    // A spin box that loses the focus takes over a number still being typed, so this comes before
    // the rectangle is read.
    if (SpinEdit2->hasFocus() || SpinEdit3->hasFocus())
        Button1->setFocus();
    dragging_ = true;
    last_ = QPoint(kdImg1->ViewToImageX(x), kdImg1->ViewToImageY(y));
    grabbed_ = GetPosID(HeldRect(), last_.x(), last_.y());
    kdImg1->setProperty("Tag", grabbed_);
    rubber_ = QRect();
}

void TForm22::kdImg1MouseMove(int x, int y, bool shift)
{
    const QPoint at(kdImg1->ViewToImageX(x), kdImg1->ViewToImageY(y));
    const TPickerRect r = HeldRect();
    // Without a pressed button the move only picks the cursor for the handle under the pointer.
    if (!dragging_) {
        kdImg1->setCursor(HandleCursor(GetPosID(r, at.x(), at.y())));
        return;
    }
    // No handle was grabbed, so the whole picture moves by the step since the last event. last_
    // advances with it: going from 100 to 104 adds 4 once, not again at the next event.
    if (grabbed_ < 0) {
        TPickerRect moved = r;
        moved.L += at.x() - last_.x();
        moved.T += at.y() - last_.y();
        last_ = at;
        SetHeldRect(moved, false);
        // SetHeldRect has just written place and size into the title; during a move it is replaced
        // by the place alone.
        const TPickerRect shown = LayerRect();
        setWindowTitle(QStringLiteral("Pos: X: %1 , Y: %2").arg(shown.L).arg(shown.T));
        return;
    }
    // The layer stays untouched until the button is released, so r is the starting rectangle at
    // every move and only the rubber frame changes.
    const TPickerRect n = DragHandle(r, grabbed_, at.x(), at.y(), shift);
    rubber_ = QRect(n.L, n.T, n.W, n.H);
    kdImg1->update();
}

void TForm22::kdImg1MouseUp(int x, int y, bool shift)
{
    if (!dragging_)
        return;
    dragging_ = false;
    rubber_ = QRect();
    // The layer is sized once, here, rather than at every move. The rectangle is computed afresh
    // from the release point, and the bitmap is resampled only when its size differs.
    if (grabbed_ >= 0) {
        const QPoint at(kdImg1->ViewToImageX(x), kdImg1->ViewToImageY(y));
        const TPickerRect r = HeldRect();
        const TPickerRect n = DragHandle(r, grabbed_, at.x(), at.y(), shift);
        SetHeldRect(n, n.W != r.W || n.H != r.H);
    }
    kdImg1->update();
}

void TForm22::Panel1Resize()
{
    // The buttons keep their places at the right through the panel's layout.
}

void TForm22::SpinEdit2Change()
{
    // Changes made by Refresh are skipped, and so is an emptied field, which holds no number to
    // apply yet.
    if (syncing_ || SpinEdit2->text().trimmed().isEmpty())
        return;
    TPickerRect r = LayerRect();
    r.L = SpinEdit2->value();
    SetLayerRect(r, false);
}

void TForm22::SpinEdit3Change()
{
    // The same conditions as for the left edge apply to the top.
    if (syncing_ || SpinEdit3->text().trimmed().isEmpty())
        return;
    TPickerRect r = LayerRect();
    r.T = SpinEdit3->value();
    SetLayerRect(r, false);
}

void TForm22::Button1Click()
{
    TPickerRect r = LayerRect();
    // The size dialog works on copies in canvas pixels; a cancelled or missing dialog leaves the
    // layer alone.
    int w = r.W, h = r.H;
    if (!RunSizeDialog || !RunSizeDialog(w, h))
        return;
    r.W = w;
    r.H = h;
    SetLayerRect(r, true);
}

bool TForm22::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == kdImg1) {
        // ForwardMouseEvent hands on coordinates only, so Shift is read here. The cast is valid
        // because both tested event types are mouse events. Returning true afterwards keeps the
        // view from handling the event as well.
        bool shift = false;
        if (event->type() == QEvent::MouseButtonRelease || event->type() == QEvent::MouseMove)
            shift = static_cast<QMouseEvent*>(event)->modifiers().testFlag(Qt::ShiftModifier);
        if (ForwardMouseEvent(
                event, [this](int x, int y) { kdImg1MouseDown(x, y); },
                [this, shift](int x, int y) { kdImg1MouseMove(x, y, shift); },
                [this, shift](int x, int y) { kdImg1MouseUp(x, y, shift); }))
            return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TForm22::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    Panel1Resize();
}
