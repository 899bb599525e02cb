/*
 * Builds a small form with two number boxes above an Ok and Cancel row; the constructor does all
 * the work, and the entered values stay in the public boxes after accept or reject.
 */
#include "media/TForm84.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSpinBox>

TForm84::TForm84(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("Form84"));
    setWindowTitle(QStringLiteral("Custom"));
    auto* form = new QFormLayout(this);
    const auto spin = [this](const char* name, int value) {
        auto* box = new QSpinBox(this);
        box->setObjectName(QLatin1String(name));
        // Set before the value, since a new spin box stops at 99 and would cut 800 down to it.
        // Later input is held to 2 through 8192 as well.
        box->setRange(2, 8192);
        box->setValue(value);
        return box;
    };
    SpinEdit1 = spin("SpinEdit1", 800);
    SpinEdit2 = spin("SpinEdit2", 600);
    form->addRow(QStringLiteral("Width:"), SpinEdit1);
    form->addRow(QStringLiteral("Height:"), SpinEdit2);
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
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
}
