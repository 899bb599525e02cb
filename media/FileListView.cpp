#include "media/FileListView.h"

#include <QBoxLayout>
#include <QHeaderView>

TFileListView::TFileListView(QWidget* parent, const QStringList& columns, bool multiSelect) : QTreeWidget(parent)
{
    setColumnCount(int(columns.size()));
    setHeaderLabels(columns);
    setRootIsDecorated(false);
    setAllColumnsShowFocus(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(multiSelect ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    header()->setStretchLastSection(true);
}

QString TFileListView::Cell(int row, int column) const
{
    const QTreeWidgetItem* item = topLevelItem(row);
    return item ? item->text(column) : QString();
}

void TFileListView::SetCell(int row, int column, const QString& text)
{
    if (QTreeWidgetItem* item = topLevelItem(row))
        item->setText(column, text);
}

int TFileListView::AddRow(const QStringList& cells)
{
    auto* item = new QTreeWidgetItem(this);
    for (int c = 0; c < cells.size() && c < columnCount(); ++c)
        item->setText(c, cells[c]);
    return Count() - 1;
}

int TFileListView::Selected() const
{
    for (int row = 0; row < Count(); ++row)
        if (topLevelItem(row)->isSelected())
            return row;
    return -1;
}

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
    const int row = Selected();
    const int other = row + delta;
    if (row < 0 || other < 0 || other >= Count())
        return;
    QTreeWidgetItem* a = topLevelItem(row);
    QTreeWidgetItem* b = topLevelItem(other);
    for (int c = 0; c < columnCount(); ++c) {
        const QString text = a->text(c);
        a->setText(c, b->text(c));
        b->setText(c, text);
    }
    Select(other);
}

void TFileListView::RemoveSelected()
{
    const int first = Selected();
    if (first < 0)
        return;
    for (int row = Count() - 1; row >= 0; --row)
        if (topLevelItem(row)->isSelected())
            delete takeTopLevelItem(row);
    if (first < Count())
        Select(first);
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
    auto* all = new QVBoxLayout(&form);
    for (QWidget* w : above)
        all->addWidget(w);
    all->addLayout(row, 1);
    for (QWidget* w : below)
        all->addWidget(w);
}
