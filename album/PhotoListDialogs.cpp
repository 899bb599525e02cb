/*
 * Builds two dialogs wholly in code. Each constructor makes its controls as children of the
 * dialog, puts them into nested layouts, ties the two buttons to accept and reject, and only then
 * fits the window to what it holds. No entered value is read or checked here.
 */
#include "album/PhotoListDialogs.h"

#include "platform/FormControls.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>


// Label1 gets no text here, so the caption is blank until the caller sets one.
TForm65::TForm65(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("Form65"));
    setWindowTitle(QStringLiteral("Batch settings"));
    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    // An explicitly hidden widget stays hidden when the dialog is shown, and its place in the
    // layout takes no room.
    Memo1->hide();
    Rb1 = new QRadioButton(QStringLiteral("All photos"), this);
    Rb1->setObjectName(QStringLiteral("Rb1"));
    // Radio buttons with the same parent exclude each other, so checking Rb2 clears this one
    // without any code.
    Rb1->setChecked(true);
    Rb2 = new QRadioButton(QStringLiteral("Specified range:"), this);
    Rb2->setObjectName(QStringLiteral("Rb2"));
    SpinEdit1 = MakeNamed<QSpinBox>(this, QStringLiteral("SpinEdit1"));
    SpinEdit2 = MakeNamed<QSpinBox>(this, QStringLiteral("SpinEdit2"));
    BitBtn1 = MakeButton(this, QStringLiteral("BitBtn1"), QStringLiteral("OK"));
    BitBtn2 = MakeButton(this, QStringLiteral("BitBtn2"), QStringLiteral("Cancel"));
    BitBtn1->setDefault(true);

    // Made without a parent; addLayout below hands it to the dialog's main layout, which then owns
    // it.
    auto* range = new QHBoxLayout;
    range->addWidget(Rb2);
    range->addWidget(SpinEdit1);
    range->addWidget(new QLabel(QStringLiteral("to"), this));
    range->addWidget(SpinEdit2);
    range->addWidget(new QLabel(QStringLiteral("幅"), this));
    range->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addWidget(Edit1);
    layout->addWidget(Memo1);
    layout->addWidget(Rb1);
    layout->addLayout(range);
    layout->addLayout(OkCancelRow(BitBtn1, BitBtn2));
    // Both slots only end the dialog with a result. The controls keep their values, so they can be
    // read for as long as the dialog object lives.
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    FitDialogToContent(this);
}

TForm66::TForm66(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("Form66"));
    setWindowTitle(QStringLiteral("Specify numeric"));
    Label1 = new QLabel(QStringLiteral("Number:"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    // A caller that expects large numbers should set the maximum before the value: under
    // QSpinBox's own default range of 0 to 99, setting 250 would leave 99.
    SpinEdit1 = MakeNamed<QSpinBox>(this, QStringLiteral("SpinEdit1"));
    BitBtn1 = MakeButton(this, QStringLiteral("BitBtn1"), QStringLiteral("OK"));
    BitBtn2 = MakeButton(this, QStringLiteral("BitBtn2"), QStringLiteral("Cancel"));
    BitBtn1->setDefault(true);
    auto* row = new QHBoxLayout;
    row->addWidget(Label1);
    row->addWidget(SpinEdit1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addLayout(OkCancelRow(BitBtn1, BitBtn2));
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    FitDialogToContent(this);
}
