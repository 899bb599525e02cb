#pragma once
// The file lists of the sound tools: a report-style list whose row caption is
// a file's full path and whose further columns belong to it, with the moves
// every tool offers.
#include <QStringList>
#include <QTreeWidget>

#include <initializer_list>

class TFileListView : public QTreeWidget {
public:
    TFileListView(QWidget* parent, const QStringList& columns, bool multiSelect = false);

    int Count() const { return topLevelItemCount(); }
    // Column column of row row ("" outside the list).
    QString Cell(int row, int column = 0) const;
    // The cell's text, which is also its tip.
    void SetCell(int row, int column, const QString& text);
    // Appends a row; returns its index.
    int AddRow(const QStringList& cells);
    // The selected row, -1 for none.
    int Selected() const;
    void Select(int row);
    // Swaps the selected row with the one delta rows away (when there is one);
    // the moved row stays selected.
    void MoveSelected(int delta);
    // Removes the selected rows, those only; the row now at the first one's
    // index is selected (none when they were the last).
    void RemoveSelected();
    // Column column of every row.
    QStringList Column(int column = 0) const;
};

// The sound tools' form shape: `above` stacked over a row of the list (which
// takes the spare width) and a column of `side` widgets topped up with a
// stretch, and `below` under that row, which takes the spare height.
void LayOutFileListForm(QWidget& form, TFileListView& list, std::initializer_list<QWidget*> side,
                        std::initializer_list<QWidget*> above, std::initializer_list<QWidget*> below);
