#pragma once
// What every list's Remove button takes away: exactly the rows that were
// selected when it was pressed. The rows are read once, before the first goes,
// because a list that loses its selected row selects another one at once, and
// a walk over "the selected rows" would take that one too, and the next, until
// the list were empty.
#include <QList>

#include <functional>

class QAbstractItemView;
class QListWidget;
class QTreeWidget;

// The selected rows of list, ascending.
QList<int> SelectedRows(const QAbstractItemView* list);

// Removes the rows selected now, the last first, through remove(row), which
// takes the row out of the list (and out of whatever the list shows) and says
// whether it did. Then the row now at the first removed row's index is the
// selected and current one; when none is (the removed rows were the last),
// nothing is selected. Returns the rows removed, ascending.
QList<int> RemoveSelectedRowsThrough(QAbstractItemView* list, const std::function<bool(int row)>& remove);

// RemoveSelectedRowsThrough for the items of a tree or list widget, deleted;
// forget(row), when given, then lets the owner drop what it keeps for the row.
QList<int> RemoveSelectedRows(QTreeWidget* list, const std::function<void(int row)>& forget = {});
QList<int> RemoveSelectedRows(QListWidget* list, const std::function<void(int row)>& forget = {});

// Selects row of list as the selected and current one; nothing for a row
// outside the list. What RemoveSelectedRowsThrough leaves, for lists whose
// owner fills them anew after removing.
void SelectListRowAfterRemoval(QAbstractItemView* list, int row);
