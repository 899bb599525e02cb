/*
 * Sets a position on three axes with sliders and reports movements to a preview callback. SetUp
 * loads ranges and positions silently, TrackBar1Change then calls Ref3DSPos as the user drags, and
 * Result turns the final slider values into a TCustomPosition.
 */
#include "dialogs/TForm93.h"

#include "platform/FormControls.h"
#include "platform/ModalDialog.h"

#include <QFormLayout>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

TForm93::TForm93(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("Form93"));
    setWindowTitle(QStringLiteral("Custom position"));
    auto* form = new QFormLayout;
    // Pointers to the members let one loop create all three sliders and still fill the separately
    // named fields.
    QSlider** bars[3] = {&TrackBar1, &TrackBar2, &TrackBar3};
    static const char* const axes[3] = {"X:", "Y:", "Z:"};
    for (int i = 0; i < 3; ++i) {
        QSlider* bar = MakeNamed<QSlider>(this, QStringLiteral("TrackBar%1").arg(i + 1));
        bar->setOrientation(Qt::Horizontal);
        bar->setRange(-PositionTrackLimit, PositionTrackLimit);
        bar->setTickInterval(PositionTrackTick);
        bar->setTickPosition(QSlider::TicksBelow);
        bar->setPageStep(PositionTrackTick);
        bar->setValue(0);
        form->addRow(QString::fromLatin1(axes[i]), bar);
        // One handler serves all three sliders, because it sends the whole position each time.
        connect(bar, &QSlider::valueChanged, this, &TForm93::TrackBar1Change);
        *bars[i] = bar;
    }
    BitBtn1 = MakeButton(this, QStringLiteral("BitBtn1"), QStringLiteral("&OK"));
    BitBtn2 = MakeButton(this, QStringLiteral("BitBtn2"), QStringLiteral("&Cancel"));
    BitBtn1->setDefault(true);
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    auto* column = new QVBoxLayout(this);
    column->addLayout(form);
    column->addLayout(OkCancelRow(BitBtn1, BitBtn2));
    resize(550, 204);
}

void TForm93::SetUp(const TCustomPosition& position, const TSceneExtent& extent)
{
    const auto [lowX, highX] = PositionTrackRange(extent.MinX, extent.MaxX);
    const auto [lowY, highY] = PositionTrackRange(extent.MinY, extent.MaxY);
    // Changing a range can move a slider, so signals are held back until the function returns; an
    // installed preview would otherwise receive half-loaded positions.
    const QSignalBlocker b1(TrackBar1), b2(TrackBar2), b3(TrackBar3);
    // Ranges come before values, because a slider clamps a value to the range it has at that
    // moment. Z keeps the range from the constructor.
    TrackBar1->setRange(lowX, highX);
    TrackBar2->setRange(lowY, highY);
    TrackBar1->setValue(PositionTrackValue(position.Pos3DX));
    TrackBar2->setValue(PositionTrackValue(position.Pos3DY));
    TrackBar3->setValue(PositionTrackValue(position.Pos3DZ));
}

TCustomPosition TForm93::Result() const
{
    return PositionFromTracks(TrackBar1->value(), TrackBar2->value(), TrackBar3->value());
}

void TForm93::TrackBar1Change()
{
    // Sliders at 250, -500 and 0 send (0.25, -0.5, 0).
    if (Tag == 0 && Ref3DSPos)
        Ref3DSPos(static_cast<float>(TrackBar1->value() / 1000.0), static_cast<float>(TrackBar2->value() / 1000.0),
                  static_cast<float>(TrackBar3->value() / 1000.0));
}

bool RunCustomPositionDialog(QWidget* owner, const TSceneExtent& extent, TCustomPosition& position,
                             const std::function<void(float, float, float)>& preview)
{
    TForm93 dialog(owner);
    dialog.SetUp(position, extent);
    dialog.Ref3DSPos = preview;
    // On cancel position keeps its old value, although the preview has already been sent the
    // dragged ones.
    if (ExecModal(dialog) != QDialog::Accepted)
        return false;
    position = dialog.Result();
    return true;
}
