#pragma once
// Lists whose rows are edited in place: small editors lie over the selected
// row of the list and follow it as the list scrolls, resizes or its columns
// change; they hide while the row is under the header or below the visible
// rows.
#include <QObject>

#include <functional>

class QTreeWidget;

// The selected row's top within the list (its header included) and height;
// Shown when that top lies between the header's bottom and the list's
// client height. Valid false without a selected row.
struct TRowPlace {
    bool Valid = false;
    int RowTop = 0;
    int RowHeight = 0;
    bool Shown = false;
};
TRowPlace SelectedRowPlace(const QTreeWidget* list);
// The height of an editor that would be wanted high within a row of
// rowHeight: no more than the row leaves free, so that the next row stays
// readable.
int RowEditorHeight(int wanted, int rowHeight);

// Calls place whenever the list's rows move under its selection: a selection
// change, a scroll, a column resize or a new list size.
class TRowFollower : public QObject {
public:
    TRowFollower(QTreeWidget* list, std::function<void()> place);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<void()> place_;
};
