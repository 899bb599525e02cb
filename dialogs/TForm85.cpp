/*
 * Offers 4:3 or 16:9 with one of them already checked to suit the screen, so the caller finds a
 * choice in the radio buttons even if the user just presses OK.
 */
#include "dialogs/TForm85.h"

#include "dialogmodels/SmallDialogRules.h"
#include "platform/FormControls.h"
#include "platform/ScreenSize.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

TForm85::TForm85(QWidget* owner, QSize screen) : QDialog(owner)
{
    setObjectName(QStringLiteral("Form85"));
    setWindowTitle(QStringLiteral("Please select the aspect ratio"));
    auto* label = new QLabel(QStringLiteral("Aspect Ratio:"), this);
    label->setObjectName(QStringLiteral("Label1"));
    RadioButton1 = MakeNamed<QRadioButton>(this, QStringLiteral("RadioButton1"));
    RadioButton1->setText(QStringLiteral("4:3"));
    RadioButton2 = MakeNamed<QRadioButton>(this, QStringLiteral("RadioButton2"));
    RadioButton2->setText(QStringLiteral("16:9"));
    BitBtn1 = MakeButton(this, QStringLiteral("BitBtn1"), QStringLiteral("&OK"));
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(MakeRow({label, RadioButton1, RadioButton2}));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(BitBtn1);
    layout->addLayout(buttons);
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
    // isEmpty is true when either side is zero or less, so the default argument (-1 x -1) and a
    // size such as 0 x 600 both fall back to ScreenSize.
    if (screen.isEmpty())
        screen = ScreenSize();
    FormCreate(screen);
    FitDialogToContent(this);
}

void TForm85::FormCreate(QSize screen)
{
    // Checking one button is enough: the two share a parent, and Qt unchecks the other.
    if (ScreenSuggestsWide(screen))
        RadioButton2->setChecked(true);
    else
        RadioButton1->setChecked(true);
}
