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
    constexpr int Unbounded = std::numeric_limits<int>::max();
    SpinEdit2 = MakeSpin(Panel1, QStringLiteral("SpinEdit2"), -Unbounded, Unbounded, 0);
    SpinEdit3 = MakeSpin(Panel1, QStringLiteral("SpinEdit3"), -Unbounded, Unbounded, 0);
    Button1 = MakeButton(Panel1, QStringLiteral("Button1"), QStringLiteral("Specified size..."));
    BitBtn1 = MakeButton(Panel1, QStringLiteral("BitBtn1"), QStringLiteral("&Ok"));
    BitBtn2 = MakeButton(Panel1, QStringLiteral("BitBtn2"), QStringLiteral("&Cancel"));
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
    Bitmap canvas = Bitmap::Filled(canvasWidth, canvasHeight, PixelFormat::pf32bit, 0);
    if (canvas.IsEmpty() || !kdImg1->LoadFromBitmap(canvas) || !kdImg1->AddLayer(picture))
        return false;
    if (place.width() != picture.Width() || place.height() != picture.Height())
        kdImg1->ResizeLayer(1, std::max(place.width(), 1), std::max(place.height(), 1), 3);
    kdImg1->Layers[1].Left = place.left();
    kdImg1->Layers[1].Top = place.top();
    kdImg1->Layers[0].Visible = false;
    kdImg1->CurrLayerID = 1;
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
    if (ExecModal(form) != QDialog::Accepted)
        return false;
    const TPickerRect r = form.LayerRect();
    layer = QRect(r.L, r.T, r.W, r.H);
    opacity = form.SpinEdit1->value();
    return true;
}

bool TForm22::PickPlacement(QWidget* owner, int canvasWidth, int canvasHeight, const Bitmap& picture, double& posX,
                            double& posY, double& scaleX, double& scaleY)
{
    if (picture.IsEmpty())
        return false;
    const TPickerRect r = PlacementFromFractions(canvasWidth, canvasHeight, picture.Width(), picture.Height(), posX,
                                                 posY, scaleX, scaleY);
    QRect layer(r.L, r.T, r.W, r.H);
    int opacity = 100;
    if (!PickLayer(owner, QSize(canvasWidth, canvasHeight), picture, layer, opacity))
        return false;
    FractionsFromPlacement({layer.left(), layer.top(), layer.width(), layer.height()}, canvasWidth, canvasHeight,
                           picture.Width(), picture.Height(), posX, posY, scaleX, scaleY);
    return true;
}

TPickerRect TForm22::LayerRect() const
{
    if (kdImg1->LayersCount < 2 || !kdImg1->Layers[1].Bitmap)
        return {};
    const TkdLayer& l = kdImg1->Layers[1];
    return {l.Left, l.Top, l.Bitmap->Width(), l.Bitmap->Height()};
}

void TForm22::SetLayerRect(const TPickerRect& r, bool resize)
{
    if (kdImg1->LayersCount < 2)
        return;
    if (resize)
        kdImg1->ResizeLayer(1, r.W, r.H, 3);
    kdImg1->Layers[1].Left = r.L;
    kdImg1->Layers[1].Top = r.T;
    Refresh();
}

void TForm22::Refresh()
{
    kdImg1->ReDraw();
    kdImg1->ApplyZoom();
    kdImg1->update();
    const TPickerRect r = LayerRect();
    syncing_ = true;
    SpinEdit2->setValue(r.L);
    SpinEdit3->setValue(r.T);
    syncing_ = false;
    setWindowTitle(QStringLiteral("Pos: X: %1 , Y: %2  Size: %3 X %4").arg(r.L).arg(r.T).arg(r.W).arg(r.H));
}

void TForm22::kdImg1Paint(QPainter& painter)
{
    const TPickerRect r = LayerRect();
    const double zoom = kdImg1->ZoomValue;
    painter.setPen(QPen(Qt::black, 2));
    painter.setBrush(Qt::white);
    for (const QRect& h : HandleRects(r))
        painter.drawRect(QRectF(h.left() * zoom, h.top() * zoom, h.width(), h.height()));
    if (dragging_ && grabbed_ >= 0 && !rubber_.isNull()) {
        painter.setBrush(Qt::NoBrush);
        painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        painter.setPen(QPen(Qt::white, 1));
        painter.drawRect(QRectF(rubber_.left() * zoom, rubber_.top() * zoom, rubber_.width() * zoom,
                                rubber_.height() * zoom));
    }
}

void TForm22::kdImg1MouseDown(int x, int y)
{
    if (SpinEdit2->hasFocus() || SpinEdit3->hasFocus())
        Button1->setFocus();
    dragging_ = true;
    last_ = QPoint(kdImg1->ViewToImageX(x), kdImg1->ViewToImageY(y));
    grabbed_ = GetPosID(LayerRect(), last_.x(), last_.y());
    kdImg1->setProperty("Tag", grabbed_);
    rubber_ = QRect();
}

void TForm22::kdImg1MouseMove(int x, int y, bool shift)
{
    const QPoint at(kdImg1->ViewToImageX(x), kdImg1->ViewToImageY(y));
    const TPickerRect r = LayerRect();
    if (!dragging_) {
        kdImg1->setCursor(HandleCursor(GetPosID(r, at.x(), at.y())));
        return;
    }
    if (grabbed_ < 0) {
        TPickerRect moved = r;
        moved.L += at.x() - last_.x();
        moved.T += at.y() - last_.y();
        last_ = at;
        SetLayerRect(moved, false);
        setWindowTitle(QStringLiteral("Pos: X: %1 , Y: %2").arg(moved.L).arg(moved.T));
        return;
    }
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
    if (grabbed_ >= 0) {
        const QPoint at(kdImg1->ViewToImageX(x), kdImg1->ViewToImageY(y));
        const TPickerRect r = LayerRect();
        const TPickerRect n = DragHandle(r, grabbed_, at.x(), at.y(), shift);
        SetLayerRect(n, n.W != r.W || n.H != r.H);
    }
    kdImg1->update();
}

void TForm22::Panel1Resize()
{
    // The buttons keep their places at the right through the panel's layout.
}

void TForm22::SpinEdit2Change()
{
    if (syncing_ || SpinEdit2->text().trimmed().isEmpty())
        return;
    TPickerRect r = LayerRect();
    r.L = SpinEdit2->value();
    SetLayerRect(r, false);
}

void TForm22::SpinEdit3Change()
{
    if (syncing_ || SpinEdit3->text().trimmed().isEmpty())
        return;
    TPickerRect r = LayerRect();
    r.T = SpinEdit3->value();
    SetLayerRect(r, false);
}

void TForm22::Button1Click()
{
    TPickerRect r = LayerRect();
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
