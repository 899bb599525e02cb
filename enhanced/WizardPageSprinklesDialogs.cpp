/*
 * Fills the size dialog with two number boxes and hands the form to FinishDialog, which sets it
 * above the buttons. No result is copied out: after an accepted dialog the caller reads SpinEdit1
 * and SpinEdit2.
 */
#include "enhanced/WizardPageSprinklesDialogs.h"

#include "platform/FormControls.h"

#include <QFormLayout>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

// The dialog's OK and Cancel buttons under its form.
void FinishDialog(QDialog* dialog, QFormLayout* form)
{
    auto* ok = MakeButton(dialog, QStringLiteral("BitBtn1"), QStringLiteral("&OK"));
    auto* cancel = MakeButton(dialog, QStringLiteral("BitBtn2"), QStringLiteral("&Cancel"));
    QObject::connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    auto* column = new QVBoxLayout(dialog);
    column->addLayout(form);
    column->addLayout(OkCancelRow(ok, cancel));
}

} // namespace

TForm51::TForm51(int width, int height, QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("Form51"));
    setWindowTitle(QStringLiteral("Input dimension value"));
    SpinEdit1 = MakeNamed<QSpinBox>(this, QStringLiteral("SpinEdit1"));
    SpinEdit2 = MakeNamed<QSpinBox>(this, QStringLiteral("SpinEdit2"));
    // The range has to come before the values: a new QSpinBox ends at 99, so a width of 640 set
    // first would be cut to 99. A value out of range is clamped, 0 to 1.
    for (QSpinBox* box : {SpinEdit1, SpinEdit2})
        box->setRange(1, 10000);
    SpinEdit1->setValue(width);
    SpinEdit2->setValue(height);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Width:"), SpinEdit1);
    form->addRow(QStringLiteral("Height:"), SpinEdit2);
    FinishDialog(this, form);
}
