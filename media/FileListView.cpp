/*
 * Keeps a table of text cells in a tree widget used as a flat list, where a row's index is its
 * only identity. Adding and moving rows both write through SetCell, so a cell's tip stays equal to
 * its text. Moving finds its row with Selected and marks the new place with Select. A free
 * function arranges such a list and its surrounding widgets on a form.
 */
#include "media/FileListView.h"

#include "platform/FormControls.h"
#include "platform/ListRows.h"

#include <QBoxLayout>
#include <QHeaderView>

TFileListView::TFileListView(QWidget* parent, const QStringList& columns, bool multiSelect) : QTreeWidget(parent)
{
    // Comes before the header calls, since the loop below takes its bound from columnCount().
    setColumnCount(int(columns.size()));
    setRootIsDecorated(false);
    setAllColumnsShowFocus(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(multiSelect ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The rows are paths that mostly share their folders: the file's own
    // column takes the spare width and drops the middle of a path that does
    // not fit, so the file names at the ends tell the rows apart; the whole
    // path is the cell's tip.
    setTextElideMode(Qt::ElideMiddle);
    // Otherwise the last column would also grow and compete with column 0 for the spare width.
    header()->setStretchLastSection(false);
    header()->setSectionResizeMode(0, QHeaderView::Stretch);
    // The file's column stretches; the others start at 180 pixels.
    QList<int> widths{0};
    for (int c = 1; c < columnCount(); ++c) {
        header()->setSectionResizeMode(c, QHeaderView::Interactive);
        widths << 180;
    }
    SetColumns(this, columns, widths);
}

QString TFileListView::Cell(int row, int column) const
{
    const QTreeWidgetItem* item = topLevelItem(row);
    return item ? item->text(column) : QString();
}

void TFileListView::SetCell(int row, int column, const QString& text)
{
    if (QTreeWidgetItem* item = topLevelItem(row)) {
        item->setText(column, text);
        item->setToolTip(column, text);
    }
}

// Cells beyond the column count are dropped; columns without a cell stay blank.
int TFileListView::AddRow(const QStringList& cells)
{
    // The tree given as parent appends the item and owns it, so the new row is the last one.
    new QTreeWidgetItem(this);
    const int row = Count() - 1;
    for (int c = 0; c < cells.size() && c < columnCount(); ++c)
        SetCell(row, c, cells[c]);
    return row;
}

// With several rows selected, the topmost one counts.
int TFileListView::Selected() const
{
    for (int row = 0; row < Count(); ++row)
        if (topLevelItem(row)->isSelected())
            return row;
    return -1;
}

// An index outside the list just clears the selection.
void TFileListView::Select(int row)
{
    clearSelection();
    if (QTreeWidgetItem* item = topLevelItem(row)) {
        item->setSelected(true);
        setCurrentItem(item);
    }
}

void TFileListView::MoveSelected(int delta)
{
    // With nothing selected, row is -1 and a delta of 1 gives other = 0, a valid index, so row
    // needs its own test.
    const int row = Selected();
    const int other = row + delta;
    if (row < 0 || other < 0 || other >= Count())
        return;
    // Only texts and tips change places; the items themselves stay where they are.
    for (int c = 0; c < columnCount(); ++c) {
        const QString text = Cell(row, c);
        SetCell(row, c, Cell(other, c));
        SetCell(other, c, text);
    }
    Select(other);
}

void TFileListView::RemoveSelected()
{
    RemoveSelectedRows(this);
}

QStringList TFileListView::Column(int column) const
{
    QStringList cells;
    for (int row = 0; row < Count(); ++row)
        cells << Cell(row, column);
    return cells;
}

void LayOutFileListForm(QWidget& form, TFileListView& list, std::initializer_list<QWidget*> side,
                        std::initializer_list<QWidget*> above, std::initializer_list<QWidget*> below)
{
    auto* column = new QVBoxLayout;
    for (QWidget* w : side)
        column->addWidget(w);
    column->addStretch();
    auto* row = new QHBoxLayout;
    row->addWidget(&list, 1);
    row->addLayout(column);
    // Becomes the form's own layout, so the form must not have one yet; the nested layouts and
    // their widgets pass to the form through it.
    auto* all = new QVBoxLayout(&form);
    for (QWidget* w : above)
        all->addWidget(w);
    all->addLayout(row, 1);
    for (QWidget* w : below)
        all->addWidget(w);
}
