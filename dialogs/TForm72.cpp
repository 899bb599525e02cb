/*
 * Asks for a delay in seconds and carries a tween flag along with it: RunStateTimeDialog loads the
 * caller's two values into a modal TForm72 and writes them back only when the dialog was accepted.
 */
#include "dialogs/TForm72.h"

#include "platform/FormControls.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TForm72::TForm72(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("Form72"));
    setWindowTitle(QStringLiteral("Add status"));
    Edit1 = MakeNamed<QLineEdit>(this, QStringLiteral("Edit1"));
    // Starting text for a dialog opened on its own; RunStateTimeDialog replaces it before showing.
    Edit1->setText(QStringLiteral("1"));
    CheckBox1 = MakeCheck(this, QStringLiteral("CheckBox1"), QStringLiteral("创建补间动画"), true);
    // The box stays hidden but still holds the tween flag, so after OK the caller gets back the
    // value it passed in.
    CheckBox1->hide();
    auto* ok = MakeButton(this, QStringLiteral("BitBtn1"), QStringLiteral("&OK"));
    auto* cancel = MakeButton(this, QStringLiteral("BitBtn2"), QStringLiteral("&Cancel"));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* column = new QVBoxLayout(this);
    column->addLayout(MakeRow({new QLabel(QStringLiteral("After"), this), Edit1,
                               new QLabel(QStringLiteral("seconds into the present state of"), this)}));
    column->addWidget(CheckBox1);
    column->addLayout(OkCancelRow(ok, cancel));
}

bool RunStateTimeDialog(QWidget* owner, QString& seconds, bool& tween)
{
    TForm72 dialog(owner);
    dialog.Edit1->setText(seconds);
    dialog.CheckBox1->setChecked(tween);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    seconds = dialog.Edit1->text();
    tween = dialog.CheckBox1->isChecked();
    return true;
}
