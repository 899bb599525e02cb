/*
 * Removes a list's selected rows from a copy of their numbers taken up front, then selects the row
 * that moved into the first gap. Both RemoveSelectedRows overloads only supply the step that
 * deletes one item; RemoveSelectedRowsThrough holds the order and the selection afterwards.
 */
#include "platform/ListRows.h"

#include <QAbstractItemView>
#include <QItemSelectionModel>
#include <QListWidget>
#include <QTreeWidget>

#include <algorithm>

QList<int> SelectedRows(const QAbstractItemView* list)
{
    QList<int> rows;
    if (!list || !list->selectionModel())
        return rows;
    for (const QModelIndex& index : list->selectionModel()->selectedIndexes())
        if (!index.parent().isValid())
            rows.append(index.row());
    std::sort(rows.begin(), rows.end());
    // A selected row gives one index per selected column, so its number can come several times;
    // unique needs them sorted.
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

void SelectListRowAfterRemoval(QAbstractItemView* list, int row)
{
    if (!list || !list->model() || !list->selectionModel())
        return;
    list->clearSelection();
    const QModelIndex index = list->model()->index(row, 0);
    if (!index.isValid())
        return;
    list->selectionModel()->setCurrentIndex(
        index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

QList<int> RemoveSelectedRowsThrough(QAbstractItemView* list, const std::function<bool(int row)>& remove)
{
    const QList<int> selected = SelectedRows(list);
    QList<int> removed;
    // From the end, so that the numbers still to come stay right: of 1 and 3, row 3 goes first and
    // row 1 is still row 1.
    for (auto row = selected.crbegin(); row != selected.crend(); ++row)
        if (remove(*row))
            removed.prepend(*row);
    if (!removed.isEmpty())
        SelectListRowAfterRemoval(list, removed.first());
    return removed;
}

// The item goes before its owner forgets the row: what the list selects by
// itself while the item goes is told to an owner that still holds the row.
QList<int> RemoveSelectedRows(QTreeWidget* list, const std::function<void(int row)>& forget)
{
    return RemoveSelectedRowsThrough(list, [&](int row) {
        if (row >= list->topLevelItemCount())
            return false;
        // Taking the item out passes its ownership here, hence the delete.
        delete list->takeTopLevelItem(row);
        if (forget)
            forget(row);
        return true;
    });
}

QList<int> RemoveSelectedRows(QListWidget* list, const std::function<void(int row)>& forget)
{
    return RemoveSelectedRowsThrough(list, [&](int row) {
        if (row >= list->count())
            return false;
        delete list->takeItem(row);
        if (forget)
            forget(row);
        return true;
    });
}
