/*
 * Maps album photos onto the slots of a scene and writes the picks back to its record. Each row of
 * ListView1 carries its photo index as item data, and OK reads that data, not the caption.
 * Selecting a row brings the floating button to it, the button toggles the picker, and a pick goes
 * through Choose into the selected row. The picker has to be filled before AddSlot runs, because
 * slots take their caption and icon from its items.
 */
#include "dialogs/TForm95.h"

#include "enhanced/EnhancedRecords.h"
#include "platform/FormControls.h"
#include "platform/ModalDialog.h"

#include <QEvent>
#include <QHeaderView>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {
constexpr int PhotoRole = Qt::UserRole;   // a slot's photo index, on column 1
constexpr int ImageRole = Qt::UserRole;   // a picker item's photo index
} // namespace

TForm95::TForm95(const QStringList& photoCaptions, const QList<QIcon>& photoIcons, QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("Form95"));
    setWindowTitle(QStringLiteral("Textures"));
    ListView1 = MakeNamed<QTreeWidget>(this, QStringLiteral("ListView1"));
    SetColumns(ListView1, {QStringLiteral("3D Object"), QStringLiteral("Mapping photos")}, {160, 360});
    ListView1->setRootIsDecorated(false);
    ListView1->setSelectionBehavior(QAbstractItemView::SelectRows);
    ListView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListView1->setUniformRowHeights(true);
    ListView2 = MakeNamed<QListWidget>(this, QStringLiteral("ListView2"));
    ListView2->setIconSize(QSize(32, 32));
    ListView2->resize(330, 200);
    // Filled before the signals are connected, so building the list sets off no choice. With 5
    // captions and 3 icons, items 3 and 4 get an empty icon.
    for (int i = 0; i < photoCaptions.size(); ++i) {
        auto* item = new QListWidgetItem(i < photoIcons.size() ? photoIcons[i] : QIcon(), photoCaptions[i], ListView2);
        item->setData(ImageRole, i);
    }
    ListView2->hide();
    Button1 = MakeButton(this, QStringLiteral("Button1"), QStringLiteral("Select photo"));
    Button1->hide();
    BitBtn1 = MakeButton(this, QStringLiteral("BitBtn1"), QStringLiteral("&OK"));
    BitBtn2 = MakeButton(this, QStringLiteral("BitBtn2"), QStringLiteral("&Cancel"));
    BitBtn1->setDefault(true);
    auto* column = new QVBoxLayout(this);
    column->addWidget(ListView1, 1);
    column->addLayout(OkCancelRow(BitBtn1, BitBtn2));
    // The floating button and the picker lie over the list.
    Button1->raise();
    ListView2->raise();

    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    connect(Button1, &QPushButton::clicked, this, &TForm95::Button1Click);
    connect(ListView1, &QTreeWidget::itemSelectionChanged, this, &TForm95::ListView1SelectItem);
    connect(ListView1->verticalScrollBar(), &QScrollBar::valueChanged, this, &TForm95::ListView1CustomDraw);
    connect(ListView2, &QListWidget::currentItemChanged, this, &TForm95::ListView2SelectItem);
    connect(ListView2, &QListWidget::itemClicked, this, &TForm95::ListView2Click);
    // A scroll area paints through its viewport, so the filter sits there and not on the tree.
    // Repaints also follow a resize or a changed column width, which move the button's place
    // without any scrolling.
    ListView1->viewport()->installEventFilter(this);
    resize(580, 348);
}

void TForm95::AddSlot(const QString& name, int photoIndex)
{
    auto* row = new QTreeWidgetItem(ListView1);
    row->setText(0, name);
    const int count = ListView2->count();
    if (count > 0) {
        // The remainder keeps the sign of photoIndex, so count is added and the remainder taken
        // again: with 5 photos, 7 becomes 2 and -1 becomes 4. Without photos this would divide by
        // zero; the index is then stored as given.
        photoIndex = ((photoIndex % count) + count) % count;
        const QListWidgetItem* photo = ListView2->item(photoIndex);
        row->setText(1, photo->text());
        row->setIcon(1, photo->icon());
    }
    row->setData(1, PhotoRole, photoIndex);
}

int TForm95::SlotPhoto(int row) const
{
    const QTreeWidgetItem* item = ListView1->topLevelItem(row);
    return item ? item->data(1, PhotoRole).toInt() : -1;
}

QTreeWidgetItem* TForm95::SelectedRow() const
{
    const QList<QTreeWidgetItem*> rows = ListView1->selectedItems();
    return rows.isEmpty() ? nullptr : rows.first();
}

void TForm95::PlaceButton(QTreeWidgetItem* row)
{
    // The row's rectangle is in viewport coordinates but the button is a child of the dialog, so
    // the viewport's offset and the list's position are added. With columns of 160 and 360 and a
    // button 80 wide, the button starts 440 to the right of the list's left edge.
    const QRect rect = ListView1->visualItemRect(row);
    const QPoint list = ListView1->pos();
    const int left = ListView1->columnWidth(0) + list.x() + ListView1->columnWidth(1) - Button1->width();
    const int top = rect.top() + ListView1->viewport()->y() + list.y() + 2;
    Button1->move(left, top);
}

void TForm95::ListView1SelectItem()
{
    // An open picker would now write to a different row, so a change of selection closes it.
    ListView2->hide();
    QTreeWidgetItem* row = SelectedRow();
    if (!row) {
        Button1->hide();
        return;
    }
    PlaceButton(row);
    Button1->show();
}

void TForm95::ListView1CustomDraw()
{
    QTreeWidgetItem* row = SelectedRow();
    if (!row)
        return;
    const QRect rect = ListView1->visualItemRect(row);
    // Out of view: above the first visible row (under the headers) or below
    // the list's client area.
    if (rect.isEmpty() || rect.top() < 0 || rect.top() > ListView1->viewport()->height()) {
        Button1->hide();
        ListView2->hide();
        return;
    }
    PlaceButton(row);
    Button1->show();
}

void TForm95::Button1Click()
{
    ListView2->setVisible(!ListView2->isVisible());
    ListView2->move(ListView1->pos().x() + ListView1->columnWidth(0), Button1->geometry().bottom());
    if (QTreeWidgetItem* row = SelectedRow()) {
        const int photo = row->data(1, PhotoRole).toInt();
        for (int i = 0; i < ListView2->count(); ++i)
            if (ListView2->item(i)->data(ImageRole).toInt() == photo) {
                // The picker may be visible by now; unblocked, setting its current row would reach
                // ListView2SelectItem and count as a choice.
                const QSignalBlocker quiet(ListView2);
                ListView2->setCurrentRow(i);
                ListView2->scrollToItem(ListView2->item(i));
                break;
            }
    }
    ListView1->setFocus();
}

void TForm95::Choose(QListWidgetItem* item)
{
    QTreeWidgetItem* row = SelectedRow();
    if (!item || !row)
        return;
    row->setText(1, item->text());
    row->setIcon(1, item->icon());
    row->setData(1, PhotoRole, item->data(ImageRole).toInt());
}

void TForm95::ListView2SelectItem()
{
    if (ListView2->isVisible())
        Choose(ListView2->currentItem());
}

void TForm95::ListView2Click(QListWidgetItem* item)
{
    // Clicking the photo that is already current raises no currentItemChanged, so the choice is
    // made here too; for another photo it only repeats the same assignment.
    Choose(item);
    ListView2->hide();
}

void TForm95::FormClick()
{
    ListView2->hide();
}

void TForm95::mousePressEvent(QMouseEvent* e)
{
    FormClick();
    QDialog::mousePressEvent(e);
}

bool TForm95::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == ListView1->viewport() && e->type() == QEvent::Paint)
        ListView1CustomDraw();
    return QDialog::eventFilter(watched, e);
}

bool RunAddScenePhotoDialog(QWidget* owner, TAddSceneRcd& record, const QStringList& photoCaptions,
                            const QList<QIcon>& photoIcons)
{
    TForm95 dialog(photoCaptions, photoIcons, owner);
    // Keeps both loops within slots 0 to 15: a count of 20 becomes 16, and -1 becomes 0, which
    // opens an empty list.
    const int count = std::clamp<int>(record._3DPhotoSetCnt, 0, 16);
    for (int i = 0; i < count; ++i)
        dialog.AddSlot(record.PhotoName[i].Get(), record.PhotoID[i]);
    if (count > 0)
        dialog.ListView1->topLevelItem(0)->setSelected(true);
    if (ExecModal(dialog) != QDialog::Accepted)
        return false;
    // Row k was added from slot k, so SlotPhoto finds a row for each k. An index that AddSlot
    // wrapped is stored wrapped, and entries from count on keep their values.
    for (int k = 0; k < count; ++k) {
        record._3DPhotoSet[k] = 1;
        record.PhotoID[k] = dialog.SlotPhoto(k);
    }
    return true;
}
