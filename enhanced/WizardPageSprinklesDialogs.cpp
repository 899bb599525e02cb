#include "enhanced/WizardPageSprinklesDialogs.h"

#include "enhanced/EnhancedTables.h"
#include "platform/Folders.h"
#include "platform/FormControls.h"

#include <QComboBox>
#include <QDir>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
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

QStringList EffectItems(bool appear)
{
    QStringList items;
    for (const TLayerEffectRow& row : LayerEffects)
        items.append(QString::fromLatin1(appear ? row.Appear : row.Disappear));
    return items;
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

TForm37::TForm37(const TSprinkleDialogSetup& setup, QWidget* owner) : QDialog(owner), values_(setup.Values)
{
    setObjectName(QStringLiteral("Form37"));
    setWindowTitle(setup.Caption);
    auto* form = new QFormLayout;
    ListView1 = MakeNamed<QListWidget>(this, QStringLiteral("ListView1"));
    ListView1->setIconSize(QSize(LayerIconSize, LayerIconSize));
    // The media choices: the pictures of the embellishment folder, then the
    // album's photos; a change offers the layer's own media first.
    if (setup.Change && !setup.Values.MediaCaption.isEmpty()) {
        auto* own = new QListWidgetItem(QIcon(QPixmap::fromImage(setup.Values.MediaIcon)), setup.Values.MediaCaption);
        ListView1->addItem(own);
    }
    const QString folder = IncludeTrailingSlash(setup.ProgramFolder) + QStringLiteral("Embellishment/");
    const QStringList files = QDir(folder).entryList({"*.bmp", "*.png", "*.jpg", "*.jpeg", "*.gif", "*.bmpex", "*.qzv",
                                                      "*.avi", "*.mp4"},
                                                     QDir::Files, QDir::Name | QDir::IgnoreCase);
    for (const QString& file : files)
        if (file != setup.Values.MediaCaption)
            ListView1->addItem(new QListWidgetItem(QIcon(folder + file), file));
    for (int n = 1; n <= setup.PhotoCount; ++n)
        ListView1->addItem(QStringLiteral("Photo #") + QString::number(n));
    if (ListView1->count() > 0)
        ListView1->setCurrentRow(0);

    const QStringList timing = TimingList(setup.PhotoCount);
    Cb1 = ListBox(this, QStringLiteral("Cb1"), timing, values_.Cb1);
    Cb2 = ListBox(this, QStringLiteral("Cb2"), timing, values_.Cb2);
    SpinEdit1 = MakeNamed<QLineEdit>(this, QStringLiteral("SpinEdit1"));
    SpinEdit2 = MakeNamed<QLineEdit>(this, QStringLiteral("SpinEdit2"));
    SecondsBox(SpinEdit1, values_.SpinEdit1);
    SecondsBox(SpinEdit2, values_.SpinEdit2);
    CCB = ListBox(this, QStringLiteral("CCB"), PositionItems(), values_.CCB);
    Cb3 = ListBox(this, QStringLiteral("Cb3"), EffectItems(true), values_.Cb3);
    Cb4 = ListBox(this, QStringLiteral("Cb4"), EffectItems(false), values_.Cb4);
    Edit1 = MakeNamed<QLineEdit>(this, QStringLiteral("Edit1"));
    Edit2 = MakeNamed<QLineEdit>(this, QStringLiteral("Edit2"));
    SecondsBox(Edit1, values_.Edit1);
    SecondsBox(Edit2, values_.Edit2);
    SpinEdit4 = MakeNamed<QSpinBox>(this, QStringLiteral("SpinEdit4"));
    SpinEdit4->setRange(1, 100);
    SpinEdit4->setValue(std::clamp(values_.SpinEdit[4], 1, 100));
    SpinEdit18 = MakeNamed<QSpinBox>(this, QStringLiteral("SpinEdit18"));
    SpinEdit18->setRange(0, 9);
    SpinEdit18->setValue(std::clamp(values_.SpinEdit[18], 0, 9));
    Edit4 = MakeNamed<QLineEdit>(this, QStringLiteral("Edit4"));
    Edit4->setText(values_.Edit4);
    ComboBox5 = ListBox(this, QStringLiteral("ComboBox5"), setup.KeyframeTexts, 0);
    if (setup.Change)
        ComboBox5->setCurrentIndex(-1);

    form->addRow(QStringLiteral("Embellishment:"), ListView1);
    form->addRow(QStringLiteral("Appear:"), Cb1);
    form->addRow(QStringLiteral("Seconds:"), SpinEdit1);
    form->addRow(QStringLiteral("Disappear:"), Cb2);
    form->addRow(QStringLiteral("Seconds:"), SpinEdit2);
    form->addRow(QStringLiteral("Position:"), CCB);
    form->addRow(QStringLiteral("Appear effect:"), Cb3);
    form->addRow(QStringLiteral("Duration (s):"), Edit1);
    form->addRow(QStringLiteral("Disappear effect:"), Cb4);
    form->addRow(QStringLiteral("Duration (s):"), Edit2);
    form->addRow(QStringLiteral("Opacity %:"), SpinEdit4);
    form->addRow(QStringLiteral("Layer ID:"), SpinEdit18);
    form->addRow(QStringLiteral("Memo:"), Edit4);
    form->addRow(QStringLiteral("States:"), ComboBox5);
    FinishDialog(this, form);
}

TSprinkleDialogResult TForm37::Result() const
{
    TSprinkleDialogResult d = values_;
    if (QListWidgetItem* item = ListView1->currentItem()) {
        d.MediaCaption = item->text();
        d.MediaIcon = item->icon().pixmap(LayerIconSize, LayerIconSize).toImage();
    }
    d.Cb1 = Cb1->currentIndex();
    d.Cb2 = Cb2->currentIndex();
    d.SpinEdit1 = SpinEdit1->text();
    d.SpinEdit2 = SpinEdit2->text();
    d.CCB = CCB->currentIndex();
    d.Cb3 = Cb3->currentIndex();
    d.Cb4 = Cb4->currentIndex();
    d.Edit1 = Edit1->text();
    d.Edit2 = Edit2->text();
    d.SpinEdit[4] = SpinEdit4->value();
    d.SpinEdit[18] = SpinEdit18->value();
    d.Edit4 = Edit4->text();
    return d;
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
