/*
 * Shows the devices found and returns the SANE name of the one picked. The dialog keeps its own
 * copy of the device list, and the list rows follow its order, so a row number leads back to the
 * device. The selection controls the rest: each change updates the Select button, and both ways of
 * accepting check it again.
 */
#include "album/ScanSourceDialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

TScanSourceDialog::TScanSourceDialog(const QList<SaneDevice>& devices, QWidget* owner)
    : QDialog(owner), devices_(devices)
{
    setObjectName(QStringLiteral("TScanSourceDialog"));
    setWindowTitle(QStringLiteral("Select Source"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Sources:"), this));
    ListBox1 = new QListWidget(this);
    ListBox1->setObjectName(QStringLiteral("ListBox1"));
    ListBox1->setSelectionMode(QAbstractItemView::SingleSelection);
    for (const SaneDevice& device : devices_) {
        auto* item = new QListWidgetItem(device.DisplayName(), ListBox1);
        item->setToolTip(device.Name);
    }
    layout->addWidget(ListBox1);
    auto* buttons = new QDialogButtonBox(this);
    Button1 = buttons->addButton(QStringLiteral("Select"), QDialogButtonBox::AcceptRole);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button2 = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    Button2->setObjectName(QStringLiteral("Button2"));
    layout->addWidget(buttons);

    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        if (!SelectedDevice().isEmpty())
            accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(ListBox1, &QListWidget::itemSelectionChanged, this, &TScanSourceDialog::ListBox1Change);
    connect(ListBox1, &QListWidget::itemDoubleClicked, this, [this] {
        if (!SelectedDevice().isEmpty())
            accept();
    });
    // Preselecting the first row lets the user accept at once; an empty list leaves nothing
    // selected.
    if (ListBox1->count() > 0)
        ListBox1->setCurrentRow(0);
    // With no devices no selection signal comes, so without this call Select would stay enabled.
    ListBox1Change();
}

void TScanSourceDialog::ListBox1Change()
{
    Button1->setEnabled(!SelectedDevice().isEmpty());
}

QString TScanSourceDialog::SelectedDevice() const
{
    const QList<QListWidgetItem*> selected = ListBox1->selectedItems();
    if (selected.isEmpty())
        return QString();
    // Rows were added in the order of devices_, so the row is also the index there.
    const int row = ListBox1->row(selected.first());
    return row >= 0 && row < devices_.size() ? devices_.at(row).Name : QString();
}

QString SelectScanSource(QWidget* owner, const QList<SaneDevice>& devices)
{
    // A rejected dialog gives an empty name even though a row may still be selected.
    TScanSourceDialog dialog(devices, owner);
    return dialog.exec() == QDialog::Accepted ? dialog.SelectedDevice() : QString();
}
