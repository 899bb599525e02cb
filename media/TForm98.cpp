#include "media/TForm98.h"

#include "media/VideoOptions.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

TForm98::TForm98(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("Form98"));
    setWindowTitle(QStringLiteral("AVI video options"));
    auto* form = new QFormLayout(this);
    const auto combo = [this](const char* name, const QStringList& items, const QString& chosen) {
        auto* box = new QComboBox(this);
        box->setObjectName(QLatin1String(name));
        box->addItems(items);
        box->setCurrentText(chosen);
        return box;
    };
    ComboBox1 = combo("ComboBox1", {QStringLiteral("PCM"), QStringLiteral("MP2"), QStringLiteral("MP3")},
                      QStringLiteral("MP3"));
    QStringList rates;
    for (int kbps : {32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320})
        rates << QStringLiteral("%1 kbps").arg(kbps);
    ComboBox2 = combo("ComboBox2", rates, QStringLiteral("128 kbps"));
    ComboBox3 = combo("ComboBox3",
                      {QStringLiteral("22050 Hz"), QStringLiteral("32000 Hz"), QStringLiteral("44100 Hz"),
                       QStringLiteral("48000 Hz")},
                      QStringLiteral("44100 Hz"));
    ComboBox4 = combo("ComboBox4", {QStringLiteral("Single channel"), QStringLiteral("Dual-channel")},
                      QStringLiteral("Dual-channel"));
    ComboBox5 = combo("ComboBox5", {QStringLiteral("Synthetic method 1"), QStringLiteral("Synthesis method 2")},
                      QStringLiteral("Synthetic method 1"));
    ComboBox6 = combo("ComboBox6", VideoSizeTexts() + QStringList{QStringLiteral("自定义")},
                      QStringLiteral("800 x 600"));
    const auto spin = [this](const char* name, int value) {
        auto* box = new QSpinBox(this);
        box->setObjectName(QLatin1String(name));
        box->setRange(20, 8192);
        box->setValue(value);
        return box;
    };
    SpinEdit1 = spin("SpinEdit1", 800);
    SpinEdit2 = spin("SpinEdit2", 600);
    Edit1 = new QLineEdit(QStringLiteral("25"), this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    form->addRow(QStringLiteral("Audio Codec:"), ComboBox1);
    form->addRow(QStringLiteral("Audio Quality:"), ComboBox2);
    form->addRow(QStringLiteral("Audio Sampling rate:"), ComboBox3);
    form->addRow(QStringLiteral("Audio channels:"), ComboBox4);
    form->addRow(QString(), ComboBox5);
    form->addRow(QStringLiteral("Video Size:"), ComboBox6);
    auto* size = new QHBoxLayout;
    size->addWidget(SpinEdit1);
    size->addWidget(SpinEdit2);
    form->addRow(QString(), size);
    form->addRow(QStringLiteral("Fps:"), Edit1);
    BitBtn1 = new QPushButton(QStringLiteral("&Ok"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setDefault(true);
    BitBtn2 = new QPushButton(QStringLiteral("&Cancel"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);
    form->addRow(buttons);
    connect(ComboBox6, &QComboBox::activated, this, &TForm98::ComboBox6Change);
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
}

void TForm98::ComboBox6Change()
{
    // The last item leaves the numbers to the user.
    if (ComboBox6->currentIndex() != ComboBox6->count() - 1)
        if (const std::optional<QSize> size = ParseVideoSize(ComboBox6->currentText())) {
            SpinEdit1->setValue(size->width());
            SpinEdit2->setValue(size->height());
        }
    SpinEdit1->setEnabled(true);
    SpinEdit2->setEnabled(true);
}
