/*
 * Asks for a width and a height and can keep them in proportion. AskSize seeds the form through
 * SetSize, runs it and writes both values back only on OK. While CK1 is checked, a change in one
 * box recomputes the other from the base size, and updating_ keeps the two handlers from answering
 * each other.
 */
#include "dialogs/TForm51.h"

#include "dialogmodels/PickerGeometry.h"
#include "platform/FormControls.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

TForm51::TForm51(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("Form51"));
    setWindowTitle(QStringLiteral("Input dimension value"));
    SpinEdit1 = MakeSpin(this, QStringLiteral("SpinEdit1"), 1, 10000, 100);
    SpinEdit2 = MakeSpin(this, QStringLiteral("SpinEdit2"), 1, 10000, 100);
    CK1 = MakeCheck(this, QStringLiteral("CK1"), QStringLiteral("Lock proportion"), true);
    BitBtn1 = MakeButton(this, QStringLiteral("BitBtn1"), QStringLiteral("&Ok"));
    BitBtn2 = MakeButton(this, QStringLiteral("BitBtn2"), QStringLiteral("&Cancel"));
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Width:"), SpinEdit1);
    form->addRow(QStringLiteral("Height:"), SpinEdit2);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(CK1);
    layout->addLayout(OkCancelRow(BitBtn1, BitBtn2));
    connect(SpinEdit1, &QSpinBox::valueChanged, this, &TForm51::SpinEdit1Change);
    connect(SpinEdit2, &QSpinBox::valueChanged, this, &TForm51::SpinEdit2Change);
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    FitDialogToContent(this);
}

bool TForm51::AskSize(QWidget* owner, int& width, int& height)
{
    TForm51 form(owner);
    form.SetSize(width, height);
    if (form.exec() != QDialog::Accepted)
        return false;
    width = form.SpinEdit1->value();
    height = form.SpinEdit2->value();
    return true;
}

void TForm51::SetSize(int width, int height)
{
    // Without the flag the lock would spoil the size being set: on the 100 x 100 base, 300 x 200
    // would end as 200 x 200.
    updating_ = true;
    SpinEdit1->setValue(width);
    SpinEdit2->setValue(height);
    updating_ = false;
    // The bases take the size as given, not as the boxes clamp it: 20000 x 10000 still locks at 2
    // to 1.
    BaseWidth = width;
    BaseHeight = height;
}

// Only the user's own change of one box moves the other (not the change this
// makes), and only while the box holds a number.
void TForm51::SpinEdit1Change()
{
    if (updating_ || !CK1->isChecked() || SpinEdit1->text().trimmed().isEmpty())
        return;
    updating_ = true;
    SpinEdit2->setValue(LockedSide(SpinEdit1->value(), BaseHeight, BaseWidth));
    updating_ = false;
}

void TForm51::SpinEdit2Change()
{
    if (updating_ || !CK1->isChecked() || SpinEdit2->text().trimmed().isEmpty())
        return;
    updating_ = true;
    // The bases swap places here: on a 400 x 300 base, a height of 150 gives a width of 200.
    SpinEdit1->setValue(LockedSide(SpinEdit2->value(), BaseWidth, BaseHeight));
    updating_ = false;
}
