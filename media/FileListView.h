#pragma once
// The file lists of the sound tools: a report-style list whose row caption is
// a file's full path and whose further columns belong to it, with the moves
// every tool offers.
#include <QStringList>
#include <QTreeWidget>

class TFileListView : public QTreeWidget {
public:
    TFileListView(QWidget* parent, const QStringList& columns, bool multiSelect = false);

    int Count() const { return topLevelItemCount(); }
    // Column column of row row ("" outside the list).
    QString Cell(int row, int column = 0) const;
    void SetCell(int row, int column, const QString& text);
    // Appends a row; returns its index.
    int AddRow(const QStringList& cells);
    // The selected row, -1 for none.
    int Selected() const;
    void Select(int row);
    // Swaps the selected row with the one delta rows away (when there is one);
    // the moved row stays selected.
    void MoveSelected(int delta);
    // Removes the selected rows; the row now at the first one's index is selected.
    void RemoveSelected();
    // Column column of every row.
    QStringList Column(int column = 0) const;
};
