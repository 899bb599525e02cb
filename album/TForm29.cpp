/*
 * Adjusts brightness and contrast through two slider and spin box pairs and previews the result
 * directly on layer 0. The sliders hold the values that count: a spin box only passes its number
 * to its slider, whose change then runs DoChange. DoChange recomputes the layer from Source, so
 * Source and Image must be set first. Closing the dialog by either button leaves the layer as the
 * last preview made it.
 */
#include "album/TForm29.h"

#include "imaging/kdImageVcl.h"

#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QWidget>

namespace {

QSlider* MakeTrackBar(QWidget* owner, const char* name)
{
    auto* bar = new QSlider(Qt::Horizontal, owner);
    bar->setObjectName(QString::fromLatin1(name));
    bar->setRange(-128, 128);
    bar->setTickInterval(8);
    bar->setTickPosition(QSlider::TicksBelow);
    return bar;
}

QSpinBox* MakeSpinEdit(QWidget* owner, const char* name)
{
    auto* spin = new QSpinBox(owner);
    spin->setObjectName(QString::fromLatin1(name));
    // Must match the slider range: each control clamps what it is given, so with unequal ranges
    // the number shown could differ from the value used for the picture.
    spin->setRange(-128, 128);
    spin->setValue(0);
    return spin;
}

} // namespace

TForm29::TForm29(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("Form29"));
    setWindowTitle(QStringLiteral("Brightness and contrast"));
    auto* layout = new QGridLayout(this);
    Label1 = new QLabel(QStringLiteral("Brightness:"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label2 = new QLabel(QStringLiteral("Contrast:"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Tb1 = MakeTrackBar(this, "Tb1");
    Tb2 = MakeTrackBar(this, "Tb2");
    SpinEdit1 = MakeSpinEdit(this, "SpinEdit1");
    SpinEdit2 = MakeSpinEdit(this, "SpinEdit2");
    layout->addWidget(Label1, 0, 0);
    layout->addWidget(Tb1, 0, 1);
    layout->addWidget(SpinEdit1, 0, 2);
    layout->addWidget(Label2, 1, 0);
    layout->addWidget(Tb2, 1, 1);
    layout->addWidget(SpinEdit2, 1, 2);
    BitBtn1 = new QPushButton(QStringLiteral("&Ok"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn2 = new QPushButton(QStringLiteral("&Cancel"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    layout->addWidget(BitBtn1, 2, 1);
    layout->addWidget(BitBtn2, 2, 2);
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    connect(Tb1, &QSlider::valueChanged, this, &TForm29::Tb1Change);
    connect(Tb2, &QSlider::valueChanged, this, &TForm29::Tb2Change);
    connect(SpinEdit1, &QSpinBox::valueChanged, this, &TForm29::SpinEdit1Change);
    connect(SpinEdit2, &QSpinBox::valueChanged, this, &TForm29::SpinEdit2Change);
    // A large picture waits for the thumb's release.
    connect(Tb1, &QSlider::sliderReleased, this, &TForm29::DoChange);
    connect(Tb2, &QSlider::sliderReleased, this, &TForm29::DoChange);
}

void TForm29::Tb1Change()
{
    // Keeps SpinEdit1Change from running in answer to the slider. That call would find the slider
    // already at the value and end there, so the block saves a detour and not an endless loop.
    const QSignalBlocker block(SpinEdit1);
    SpinEdit1->setValue(Tb1->value());
    DoChange();
}

void TForm29::Tb2Change()
{
    const QSignalBlocker block(SpinEdit2);
    SpinEdit2->setValue(Tb2->value());
    DoChange();
}

void TForm29::SpinEdit1Change()
{
    // An emptied field leaves the slider where it is. Typing 12 into it gives 1 and then 12, each
    // passed on as its own change.
    if (!SpinEdit1->text().isEmpty())
        Tb1->setValue(SpinEdit1->value());
}

void TForm29::SpinEdit2Change()
{
    if (!SpinEdit2->text().isEmpty())
        Tb2->setValue(SpinEdit2->value());
}

void TForm29::DoChange()
{
    if (!Image || Image->LayersCount < 1 || Source.IsEmpty())
        return;
    // The product is taken in 64 bits because two int sides could overflow. The limit itself is
    // not large: 1000 x 600 still previews during a drag, 1001 x 600 waits.
    const bool large = std::int64_t(Source.Width()) * Source.Height() > LargePicture;
    // The focus test ties the held button to a slider, so stepping with the spin box arrows is not
    // held back.
    const bool dragging = (Tb1->hasFocus() || Tb2->hasFocus()) && (QApplication::mouseButtons() & Qt::LeftButton);
    if (large && dragging)
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Contrast comes before brightness here, the reverse of the order on the form.
    Image->AdjustBrightnessContrast(0, Source, Tb2->value(), Tb1->value());
    Image->ReDraw();
    // The document type is not known here to be a widget, so the cast asks at run time; if it is
    // none, no repaint is requested.
    if (auto* view = dynamic_cast<QWidget*>(Image))
        view->update();
    QApplication::restoreOverrideCursor();
}
