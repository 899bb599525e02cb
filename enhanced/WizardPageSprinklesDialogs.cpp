#include "enhanced/WizardPageSprinklesDialogs.h"

#include "enhanced/EnhancedTables.h"
#include "platform/Folders.h"
#include "platform/FormControls.h"

#include <QComboBox>
#include <QDir>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

// Time boxes take digits, "." and a leading "-" only.
void SecondsBox(QLineEdit* box, const QString& text)
{
    box->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("-?[0-9]*\\.?[0-9]*")), box));
    box->setText(text);
}

QComboBox* ListBox(QWidget* parent, const QString& name, const QStringList& items, int index)
{
    auto* box = MakeNamed<QComboBox>(parent, name);
    box->addItems(items);
    box->setCurrentIndex(std::clamp(index, 0, std::max(0, static_cast<int>(items.size()) - 1)));
    return box;
}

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

TForm99::TForm99(int photoCount, const TScrollDialogResult& values, QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("Form99"));
    setWindowTitle(QStringLiteral("Scrolling display"));
    const QStringList timing = TimingList(photoCount);
    Cb1 = ListBox(this, QStringLiteral("Cb1"), timing, values.Cb1);
    Cb2 = ListBox(this, QStringLiteral("Cb2"), timing, values.Cb2);
    Edit2 = MakeNamed<QLineEdit>(this, QStringLiteral("Edit2"));
    Edit3 = MakeNamed<QLineEdit>(this, QStringLiteral("Edit3"));
    Edit1 = MakeNamed<QLineEdit>(this, QStringLiteral("Edit1"));
    SecondsBox(Edit2, values.Edit2);
    SecondsBox(Edit3, values.Edit3);
    SecondsBox(Edit1, values.Edit1);
    Cb3 = ListBox(this, QStringLiteral("Cb3"),
                  {"From left to right", "From right to left", "From top to bottom", "From the bottom up"}, values.Cb3);
    Cb4 = ListBox(this, QStringLiteral("Cb4"),
                  {"Top of the screen", "Bottom of the screen", "Left of the screen", "Right of the screen",
                   "Middle of the screen"},
                  values.Cb4);
    SpinEdit1 = MakeNamed<QSpinBox>(this, QStringLiteral("SpinEdit1"));
    SpinEdit1->setRange(-10000, 10000);
    SpinEdit1->setValue(values.SpinEdit1);
    SpinEdit2 = MakeNamed<QSpinBox>(this, QStringLiteral("SpinEdit2"));
    SpinEdit2->setRange(0, 9);
    SpinEdit2->setValue(values.SpinEdit2);
    // The seconds boxes only matter for a custom time.
    auto customOnly = [](QComboBox* list, QLineEdit* box) {
        box->setVisible(list->currentIndex() == TimingCustom);
        connect(list, &QComboBox::currentIndexChanged, box, [list, box] { box->setVisible(list->currentIndex() == TimingCustom); });
    };
    customOnly(Cb1, Edit2);
    customOnly(Cb2, Edit3);
    connect(Cb3, &QComboBox::currentIndexChanged, this, &TForm99::Cb3Change);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Appear:"), Cb1);
    form->addRow(QString(), Edit2);
    form->addRow(QStringLiteral("Disappear:"), Cb2);
    form->addRow(QString(), Edit3);
    form->addRow(QStringLiteral("Scroll mode:"), Cb3);
    form->addRow(QStringLiteral("Seconds per pass:"), Edit1);
    form->addRow(QStringLiteral("Position:"), Cb4);
    form->addRow(QStringLiteral("Spacing from the edge (pixels):"), SpinEdit1);
    form->addRow(QStringLiteral("Layer ID:"), SpinEdit2);
    FinishDialog(this, form);
}

void TForm99::Cb3Change()
{
    const bool vertical = Cb3->currentIndex() >= ScrollTopToBottom;
    const int at = Cb4->currentIndex();
    if (vertical && (at == ScrollAtTop || at == ScrollAtBottom))
        Cb4->setCurrentIndex(ScrollAtRight);
    else if (!vertical && (at == ScrollAtLeft || at == ScrollAtRight))
        Cb4->setCurrentIndex(ScrollAtBottom);
}

TScrollDialogResult TForm99::Result() const
{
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

TForm51::TForm51(int width, int height, QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("Form51"));
    setWindowTitle(QStringLiteral("Input dimension value"));
    SpinEdit1 = MakeNamed<QSpinBox>(this, QStringLiteral("SpinEdit1"));
    SpinEdit2 = MakeNamed<QSpinBox>(this, QStringLiteral("SpinEdit2"));
    for (QSpinBox* box : {SpinEdit1, SpinEdit2})
        box->setRange(1, 10000);
    SpinEdit1->setValue(width);
    SpinEdit2->setValue(height);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Width:"), SpinEdit1);
    form->addRow(QStringLiteral("Height:"), SpinEdit2);
    FinishDialog(this, form);
}
