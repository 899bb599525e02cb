/*
 * Lays out a form of batch settings and leaves the chosen values in its public controls for the
 * caller to read. The constructor sets ranges and defaults but adds no entries to the two effect
 * lists. OK runs through BitBtn1Click, which tidies the two typed durations before the dialog
 * closes.
 */
#include "dialogs/TForm40.h"

#include "dialogmodels/SmallDialogRules.h"
#include "platform/FormControls.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

TForm40::TForm40(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("Form40"));
    setWindowTitle(QStringLiteral("Batch settings"));
    SpinEdit1 = MakeSpin(this, QStringLiteral("SpinEdit1"), 1, 10000, 5);
    // Edit1KeyPress: digits, "." and backspace.
    Edit1 = MakeDecimalEdit(this, QStringLiteral("Edit1"), QStringLiteral("1.5"));
    Edit2 = MakeDecimalEdit(this, QStringLiteral("Edit2"), QStringLiteral("1.5"));
    Cb1 = MakeNamed<QComboBox>(this, QStringLiteral("Cb1"));
    Cb2 = MakeNamed<QComboBox>(this, QStringLiteral("Cb2"));
    // Zero has to stay inside the range, because the label offers it as the choice for random
    // scaling.
    SpinEdit2 = MakeSpin(this, QStringLiteral("SpinEdit2"), 0, 1000, 100);
    // The two ends are bounded separately, so a range such as 5 to 2 can be entered and is passed
    // on as it stands.
    SpinEdit3 = MakeSpin(this, QStringLiteral("SpinEdit3"), 1, 10000, 1);
    SpinEdit4 = MakeSpin(this, QStringLiteral("SpinEdit4"), 1, 10000, 1);
    BitBtn1 = MakeButton(this, QStringLiteral("BitBtn1"), QStringLiteral("&Ok"));
    BitBtn2 = MakeButton(this, QStringLiteral("BitBtn2"), QStringLiteral("&Cancel"));
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("duration:"), MakeRow({SpinEdit1, new QLabel(QStringLiteral("s"), this)}));
    form->addRow(QStringLiteral("Appear effect:"), Cb1);
    form->addRow(QStringLiteral("Appear duration:"), MakeRow({Edit1, new QLabel(QStringLiteral("s"), this)}));
    form->addRow(QStringLiteral("Hidden effect:"), Cb2);
    form->addRow(QStringLiteral("Hidden duration:"), MakeRow({Edit2, new QLabel(QStringLiteral("s"), this)}));
    form->addRow(QStringLiteral("Scaling:"),
                 MakeRow({SpinEdit2, new QLabel(QStringLiteral("%,0 random. Less than 100% from far and near."), this)}));
    form->addRow(QStringLiteral("From"), MakeRow({SpinEdit3, new QLabel(QStringLiteral("to"), this), SpinEdit4}));
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(OkCancelRow(BitBtn1, BitBtn2));
    connect(BitBtn1, &QPushButton::clicked, this, &TForm40::BitBtn1Click);
    // Cancel goes straight to reject, so the durations stay as typed.
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    FitDialogToContent(this);
}

void TForm40::BitBtn1Click()
{
    // Both texts are rewritten before accept, because accept ends exec and the caller may read the
    // fields at once.
    Edit1->setText(RepairDurationText(Edit1->text()));
    Edit2->setText(RepairDurationText(Edit2->text()));
    accept();
}
