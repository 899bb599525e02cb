/*
 * Builds a form of drop-down lists, two size boxes and a frame rate field, each starting with a
 * preset choice. Picking a listed size copies its numbers into the two boxes, while the last item
 * leaves them as they are. The buttons only accept or reject; the choices stay in the public
 * widgets for the caller to read.
 */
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
        // On a list that is not editable this selects the item with exactly this text. Without a
        // match the first item stays selected, so a preset must be spelled just as in its list.
        box->setCurrentText(chosen);
        return box;
    };
    ComboBox6 = combo("ComboBox6", {QStringLiteral("PCM"), QStringLiteral("MP2"), QStringLiteral("MP3")},
                      QStringLiteral("MP3"));
    QStringList rates;
    for (int kbps : {32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320})
        rates << QStringLiteral("%1 kbps").arg(kbps);
    ComboBox7 = combo("ComboBox7", rates, QStringLiteral("128 kbps"));
    ComboBox8 = combo("ComboBox8",
                      {QStringLiteral("22050 Hz"), QStringLiteral("32000 Hz"), QStringLiteral("44100 Hz"),
                       QStringLiteral("48000 Hz")},
                      QStringLiteral("44100 Hz"));
    ComboBox9 = combo("ComboBox9", {QStringLiteral("Single channel"), QStringLiteral("Dual-channel")},
                      QStringLiteral("Dual-channel"));
    ComboBox27 = combo("ComboBox27", {QStringLiteral("Synthetic method 1"), QStringLiteral("Synthesis method 2")},
                      QStringLiteral("Synthetic method 1"));
    // The custom item has to stay last, because ComboBox5Change recognises it by its position and
    // not by its text.
    ComboBox5 = combo("ComboBox5", VideoSizeTexts() + QStringList{QStringLiteral("自定义")},
                      QStringLiteral("800 x 600"));
    const auto spin = [this](const char* name, int value) {
        auto* box = new QSpinBox(this);
        box->setObjectName(QLatin1String(name));
        box->setRange(20, 8192);
        box->setValue(value);
        return box;
    };
    // These starting numbers repeat the "800 x 600" preset above by hand, since the slot that
    // copies a size is not connected yet; change them together.
    SpinEdit9 = spin("SpinEdit9", 800);
    SpinEdit10 = spin("SpinEdit10", 600);
    Edit9 = new QLineEdit(QStringLiteral("25"), this);
    Edit9->setObjectName(QStringLiteral("Edit9"));
    form->addRow(QStringLiteral("Audio Codec:"), ComboBox6);
    form->addRow(QStringLiteral("Audio Quality:"), ComboBox7);
    form->addRow(QStringLiteral("Audio Sampling rate:"), ComboBox8);
    form->addRow(QStringLiteral("Audio channels:"), ComboBox9);
    form->addRow(QString(), ComboBox27);
    form->addRow(QStringLiteral("Video Size:"), ComboBox5);
    auto* size = new QHBoxLayout;
    size->addWidget(SpinEdit9);
    size->addWidget(SpinEdit10);
    form->addRow(QString(), size);
    form->addRow(QStringLiteral("Fps:"), Edit9);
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
    // The activated signal comes only from a choice by the user, so setting the list from code
    // leaves the two size boxes untouched.
    connect(ComboBox5, &QComboBox::activated, this, &TForm98::ComboBox5Change);
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
}

void TForm98::ComboBox5Change()
{
    // The last item leaves the numbers to the user.
    if (ComboBox5->currentIndex() != ComboBox5->count() - 1)
        if (const std::optional<QSize> size = ParseVideoSize(ComboBox5->currentText())) {
            // A size outside 20 to 8192 is held at the nearer limit by the box. When the text
            // gives no size, both boxes keep their numbers.
            SpinEdit9->setValue(size->width());
            SpinEdit10->setValue(size->height());
        }
    // Both boxes stay open to editing after a listed size too, so it can serve as a starting
    // point; editing them does not move the list to the custom item.
    SpinEdit9->setEnabled(true);
    SpinEdit10->setEnabled(true);
}
