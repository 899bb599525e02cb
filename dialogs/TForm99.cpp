/*
 * Shows the scroll settings in a modal form and hands back what the user chose. The constructor
 * turns the given values into controls, the click handlers keep dependent controls in step during
 * editing, and Result reads the controls into a new value. Signals are connected only after the
 * controls hold their first values, so the constructor has to call the two timing handlers itself.
 * The caller's values change only on OK.
 */
#include "dialogs/TForm99.h"

#include "platform/FormControls.h"
#include "platform/ModalDialog.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>
#include <climits>

namespace {

QComboBox* ListBox(QWidget* parent, const QString& name, const QStringList& items, int index)
{
    auto* box = MakeNamed<QComboBox>(parent, name);
    box->addItems(items);
    // An index past the end lands on the last entry: with 4 items, 7 becomes 3, and -2 becomes 0.
    // For an empty list the inner max keeps the upper bound at 0, since std::clamp needs it no
    // lower than the lower bound.
    box->setCurrentIndex(std::clamp(index, 0, std::max(0, static_cast<int>(items.size()) - 1)));
    return box;
}

} // namespace

TForm99::TForm99(int photoCount, const TScrollDialogResult& values, QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("Form99"));
    setWindowTitle(QStringLiteral("Scrolling display"));
    const QStringList timing = TimingList(photoCount);
    Cb1 = ListBox(this, QStringLiteral("Cb1"), timing, values.Cb1);
    Cb2 = ListBox(this, QStringLiteral("Cb2"), timing, values.Cb2);
    Edit2 = MakeDecimalEdit(this, QStringLiteral("Edit2"), values.Edit2);
    Edit3 = MakeDecimalEdit(this, QStringLiteral("Edit3"), values.Edit3);
    Edit1 = MakeDecimalEdit(this, QStringLiteral("Edit1"), values.Edit1);
    Label9 = MakeNamed<QLabel>(this, QStringLiteral("Label9"));
    Label10 = MakeNamed<QLabel>(this, QStringLiteral("Label10"));
    Label9->setText(QStringLiteral("s"));
    Label10->setText(QStringLiteral("s"));
    Cb3 = ListBox(this, QStringLiteral("Cb3"),
                  {"From left to right", "From right to left", "From top to bottom", "From the bottom up"}, values.Cb3);
    Cb4 = ListBox(this, QStringLiteral("Cb4"),
                  {"Top of the screen", "Bottom of the screen", "Left of the screen", "Right of the screen",
                   "Middle of the screen"},
                  values.Cb4);
    // The range reaches below zero, so a negative spacing can be entered.
    SpinEdit1 = MakeSpin(this, QStringLiteral("SpinEdit1"), INT_MIN / 2, INT_MAX / 2, values.SpinEdit1);
    SpinEdit2 = MakeSpin(this, QStringLiteral("SpinEdit2"), 0, 9, std::clamp(values.SpinEdit2, 0, 9));
    BitBtn1 = MakeButton(this, QStringLiteral("BitBtn1"), QStringLiteral("&Ok"));
    BitBtn2 = MakeButton(this, QStringLiteral("BitBtn2"), QStringLiteral("&Cancel"));
    BitBtn1->setDefault(true);
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    connect(Cb1, &QComboBox::currentIndexChanged, this, &TForm99::Cb1Click);
    connect(Cb2, &QComboBox::currentIndexChanged, this, &TForm99::Cb2Click);
    connect(Cb3, &QComboBox::currentIndexChanged, this, &TForm99::Cb3Click);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Appear time:"), Cb1);
    form->addRow(QString(), MakeRow({Edit2, Label9}));
    form->addRow(QStringLiteral("Disappear time:"), Cb2);
    form->addRow(QString(), MakeRow({Edit3, Label10}));
    form->addRow(QStringLiteral("Scroll mode:"), Cb3);
    form->addRow(QStringLiteral("Position:"), Cb4);
    form->addRow(QStringLiteral("With the screen edge spacing:"), SpinEdit1);
    form->addRow(QStringLiteral("Scroll speed:"), MakeRow({Edit1, new QLabel(QStringLiteral("s/a"), this)}));
    form->addRow(QStringLiteral("Layer ID:"), SpinEdit2);
    auto* column = new QVBoxLayout(this);
    column->addLayout(form);
    column->addLayout(OkCancelRow(BitBtn1, BitBtn2));
    // Sets the first visibility of the time boxes. Cb3Click is not called, so the given position
    // is shown as it is until the user changes the scroll mode.
    Cb1Click();
    Cb2Click();
}

void TForm99::Cb1Click()
{
    const bool custom = Cb1->currentIndex() == TimingCustom;
    // Hiding keeps the text, so a typed time is back when the user returns to the custom entry.
    Edit2->setVisible(custom);
    Label9->setVisible(custom);
}

void TForm99::Cb2Click()
{
    const bool custom = Cb2->currentIndex() == TimingCustom;
    Edit3->setVisible(custom);
    Label10->setVisible(custom);
}

void TForm99::Cb3Click()
{
    // The new position depends on the mode and on the current position. No handler is connected to
    // Cb4, so setting it here starts no further change.
    Cb4->setCurrentIndex(ScrollPositionForMode(Cb3->currentIndex(), Cb4->currentIndex()));
}

TScrollDialogResult TForm99::Result() const
{
    // Times and speed are returned as the text in their boxes, not as numbers. Edit2 and Edit3 are
    // copied even while hidden; Cb1 and Cb2 tell whether they apply.
    TScrollDialogResult r;
    r.Cb1 = Cb1->currentIndex();
    r.Edit2 = Edit2->text();
    r.Cb2 = Cb2->currentIndex();
    r.Edit3 = Edit3->text();
    r.Cb3 = Cb3->currentIndex();
    r.Edit1 = Edit1->text();
    r.Cb4 = Cb4->currentIndex();
    r.SpinEdit1 = SpinEdit1->value();
    r.SpinEdit2 = SpinEdit2->value();
    return r;
}

bool RunScrollDialogForm(QWidget* owner, int photoCount, TScrollDialogResult& values)
{
    TForm99 dialog(photoCount, values, owner);
    if (ExecModal(dialog) != QDialog::Accepted)
        return false;
    values = dialog.Result();
    return true;
}
