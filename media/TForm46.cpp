/*
 * Collects the picture size, frame rate, quality and sound settings for 3GP video. The size and
 * frame rate are copied into members as soon as they are picked, while the quality and sound
 * choices stay in their boxes. The audio codec in Cb4 decides which rates Cb5 offers. Cancel does
 * not put the former values back, so a caller has to go by the dialog's result.
 */
#include "media/TForm46.h"

#include "media/VideoOptions.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QPushButton>

TForm46::TForm46(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("Form46"));
    setWindowTitle(QStringLiteral("3GP Video"));
    auto* form = new QFormLayout(this);
    const auto combo = [this](const char* name, const QStringList& items) {
        auto* box = new QComboBox(this);
        box->setObjectName(QLatin1String(name));
        box->addItems(items);
        return box;
    };
    Cb1 = combo("Cb1", PhoneSizeTexts());
    Cb1->setCurrentIndex(1);
    Cb2 = combo("Cb2", {QStringLiteral("5"), QStringLiteral("10"), QStringLiteral("15"), QStringLiteral("25")});
    // Indexes count from 0, so this preselects "15".
    Cb2->setCurrentIndex(2);
    Cb3 = combo("Cb3", PhoneVideoKbpsTexts());
    // The sixteenth entry of PhoneVideoKbpsTexts; a change to that list can shift this default.
    Cb3->setCurrentIndex(15);
    Cb4 = combo("Cb4", {QStringLiteral("amr_nb"), QStringLiteral("amr_wb")});
    // Starts empty because its entries depend on the codec; Cb4Change fills it.
    Cb5 = combo("Cb5", {});
    form->addRow(QStringLiteral("Video size:"), Cb1);
    form->addRow(QStringLiteral("Fps:"), Cb2);
    form->addRow(QStringLiteral("Quality:"), Cb3);
    form->addRow(QStringLiteral("Audio Coding:"), Cb4);
    form->addRow(QStringLiteral("Audio Quality:"), Cb5);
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

    connect(Cb1, &QComboBox::activated, this, &TForm46::Cb1Change);
    connect(Cb2, &QComboBox::activated, this, &TForm46::Cb2Change);
    connect(Cb4, &QComboBox::activated, this, &TForm46::Cb4Change);
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    // activated is sent for a choice by the user, not for setCurrentIndex, so the handlers are
    // called by hand to bring the members and Cb5 in line with the defaults. Code that later sets
    // an index has to do the same.
    Cb1Change();
    Cb2Change();
    Cb4Change();
}

void TForm46::Cb1Change()
{
    // The index is the link between the two: PhoneSize must keep the order of PhoneSizeTexts.
    const QSize size = PhoneSize(Cb1->currentIndex());
    ChosenWidth = size.width();
    ChosenHeight = size.height();
}

void TForm46::Cb2Change()
{
    Cb2Tag = LeadingInteger(Cb2->currentText());
}

void TForm46::Cb4Change()
{
    // Anything but the second entry counts as codec 0, including the index -1 of a box with no
    // selection.
    const int codec = Cb4->currentIndex() == 1 ? 1 : 0;
    // Clearing first keeps the former codec's rates from staying in the list. An earlier choice in
    // Cb5 is lost, even when the same codec is picked again, and the codec's default takes its
    // place.
    Cb5->clear();
    Cb5->addItems(AmrRateTexts(codec));
    Cb5->setCurrentIndex(AmrDefaultItem(codec));
}
