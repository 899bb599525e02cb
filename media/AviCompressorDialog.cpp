/*
 * Lets the user pick the encoder, quality and key-frame interval for an AVI file and hands them
 * back as one options value. The constructor fills the combo box from the compressor list in list
 * order, so a combo index is also an index into that list. SetOptions moves options into the
 * controls and Options reads them out again, while the change slots keep the number label and the
 * greyed controls in step. ChooseCompressor runs the dialog on the writer's own options and stores
 * the result only on acceptance.
 */
#include "media/AviCompressorDialog.h"

#include "platform/ModalDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>

namespace {
// Shown in the spin box when the options carry no interval, so ticking the check box starts from a
// usable number.
constexpr int DefaultKeyFrameEvery = 12;
}

TAviCompressorDialog::TAviCompressorDialog(QWidget* owner)
    : QDialog(owner), Compressors(AviCompressorList())
{
    setObjectName(QStringLiteral("TAviCompressorDialog"));
    setWindowTitle(QStringLiteral("Video Compression"));

    Label1 = new QLabel(QStringLiteral("&Compressor:"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    ComboBox1 = new QComboBox(this);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    // Items go in without sorting or gaps: SetOptions, Options and ComboBox1Change all use the
    // combo index on Compressors.
    for (const TAviCompressorInfo& info : Compressors)
        ComboBox1->addItem(info.Name);
    Label1->setBuddy(ComboBox1);

    Label2 = new QLabel(QStringLiteral("Compression &Quality:"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    TrackBar1 = new QSlider(Qt::Horizontal, this);
    TrackBar1->setObjectName(QStringLiteral("TrackBar1"));
    TrackBar1->setRange(0, 100);
    Label2->setBuddy(TrackBar1);
    Label3 = new QLabel(this);
    Label3->setObjectName(QStringLiteral("Label3"));
    // Room for the widest value, so the layout does not shift as the slider moves.
    Label3->setMinimumWidth(Label3->fontMetrics().horizontalAdvance(QStringLiteral("100")));

    CheckBox1 = new QCheckBox(QStringLiteral("&Key Frame Every"), this);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    SpinEdit1 = new QSpinBox(this);
    SpinEdit1->setObjectName(QStringLiteral("SpinEdit1"));
    // Starts at 1 because 0 in KeyFrameEvery means no interval and is expressed by the unticked
    // check box.
    SpinEdit1->setRange(1, 1000);
    SpinEdit1->setValue(DefaultKeyFrameEvery);
    Label4 = new QLabel(QStringLiteral("frames"), this);
    Label4->setObjectName(QStringLiteral("Label4"));

    OKBtn = new QPushButton(QStringLiteral("OK"), this);
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    OKBtn->setDefault(true);
    CancelBtn = new QPushButton(QStringLiteral("Cancel"), this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    // With no encoder available the dialog can only be cancelled.
    OKBtn->setEnabled(!Compressors.empty());

    auto* grid = new QGridLayout;
    grid->addWidget(Label1, 0, 0);
    grid->addWidget(ComboBox1, 0, 1, 1, 3);
    grid->addWidget(Label2, 1, 0);
    grid->addWidget(TrackBar1, 1, 1, 1, 2);
    grid->addWidget(Label3, 1, 3);
    grid->addWidget(CheckBox1, 2, 0);
    grid->addWidget(SpinEdit1, 2, 1);
    grid->addWidget(Label4, 2, 2, 1, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);

    connect(ComboBox1, &QComboBox::currentIndexChanged, this, &TAviCompressorDialog::ComboBox1Change);
    connect(TrackBar1, &QSlider::valueChanged, this, &TAviCompressorDialog::TrackBar1Change);
    connect(CheckBox1, &QCheckBox::toggled, this, &TAviCompressorDialog::CheckBox1Click);
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);

    // Comes last because it calls the slots, which touch all the controls made above.
    SetOptions(TAviCompressorOptions{});
}

void TAviCompressorDialog::SetOptions(const TAviCompressorOptions& options)
{
    // An unknown codec keeps index 0, the first compressor.
    int index = 0;
    for (std::size_t i = 0; i < Compressors.size(); ++i)
        if (Compressors[i].Codec == options.Codec)
            index = static_cast<int>(i);
    ComboBox1->setCurrentIndex(Compressors.empty() ? -1 : index);
    TrackBar1->setValue(std::clamp(options.Quality, 0, 100));
    CheckBox1->setChecked(options.KeyFrameEvery > 0);
    // The spin box limits what it is given to its range, so an interval of 5000 shows as 1000.
    SpinEdit1->setValue(options.KeyFrameEvery > 0 ? options.KeyFrameEvery : DefaultKeyFrameEvery);
    // Called directly because Qt signals a change only when the value differs: a slider already at
    // 0 that is set to 0 would leave the label unwritten.
    ComboBox1Change();
    TrackBar1Change();
}

TAviCompressorOptions TAviCompressorDialog::Options() const
{
    TAviCompressorOptions options;
    const int index = ComboBox1->currentIndex();
    // With nothing selected the index is -1, and Codec keeps the default of TAviCompressorOptions.
    if (index >= 0 && index < static_cast<int>(Compressors.size()))
        options.Codec = Compressors[static_cast<std::size_t>(index)].Codec;
    options.Quality = TrackBar1->value();
    // Read even while the check box is greyed, so the interval survives a switch to a compressor
    // without key frames; SetCompressor uses it for MPEG-4 only.
    options.KeyFrameEvery = CheckBox1->isChecked() ? SpinEdit1->value() : 0;
    return options;
}

void TAviCompressorDialog::ComboBox1Change()
{
    const int index = ComboBox1->currentIndex();
    const bool valid = index >= 0 && index < static_cast<int>(Compressors.size());
    const bool quality = valid && Compressors[static_cast<std::size_t>(index)].UsesQuality;
    const bool keyFrames = valid && Compressors[static_cast<std::size_t>(index)].UsesKeyFrames;
    Label2->setEnabled(quality);
    TrackBar1->setEnabled(quality);
    Label3->setEnabled(quality);
    CheckBox1->setEnabled(keyFrames);
    // Enabling or disabling the check box does not emit toggled, so the spin box and its label are
    // refreshed by hand.
    CheckBox1Click();
}

void TAviCompressorDialog::TrackBar1Change()
{
    Label3->setText(QString::number(TrackBar1->value()));
}

void TAviCompressorDialog::CheckBox1Click()
{
    const bool on = CheckBox1->isEnabled() && CheckBox1->isChecked();
    SpinEdit1->setEnabled(on);
    Label4->setEnabled(on);
}

bool TqzAviClass::ChooseCompressor(QWidget* parentWindow)
{
    // The dialog opens on the writer's options, so a caller's preselection is
    // what the user sees first.
    TAviCompressorDialog dialog(parentWindow);
    dialog.SetOptions(CompressOptions);
    // Cancelling returns before the assignment, leaving CompressOptions as they were.
    if (ExecModal(dialog) != QDialog::Accepted)
        return false;
    CompressOptions = dialog.Options();
    return true;
}
