#pragma once
// Removing rows from a list the way the user does: clicking rows (Ctrl held
// for the second and later ones) and then the list's Remove button, for the
// first, a middle and the last row and for several rows at once. The list
// then shows every other row in its order, and the row that took the first
// removed row's place is selected (none after the last).
#include "tests/TestSupport.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QItemSelectionModel>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>

// The first column of every row of list.
inline QStringList ListCaptions(const QAbstractItemView* list)
{
    QStringList captions;
    for (int row = 0; row < list->model()->rowCount(); ++row)
        captions << list->model()->index(row, 0).data().toString();
    return captions;
}

inline QList<int> SelectedListRows(const QAbstractItemView* list)
{
    QList<int> rows;
    for (int row = 0; row < list->model()->rowCount(); ++row)
        if (list->selectionModel()->isSelected(list->model()->index(row, 0)))
            rows << row;
    return rows;
}

inline void ClickListRows(QAbstractItemView* list, const QList<int>& rows)
{
    for (int i = 0; i < rows.size(); ++i) {
        const QModelIndex index = list->model()->index(rows[i], 0);
        list->scrollTo(index);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, i == 0 ? Qt::NoModifier : Qt::ControlModifier,
                          list->visualRect(index).center());
    }
}

// A form holding a list of four rows, with its list and Remove button. Kept,
// when given, gives what the form keeps for its rows (their captions in
// order), checked against what the list shows; Reveal, when given, brings
// the list's page forward once the form is shown.
struct TRemovalForm {
    std::unique_ptr<QWidget> Form;
    QAbstractItemView* List = nullptr;
    QAbstractButton* Remove = nullptr;
    std::function<QStringList()> Kept;
    std::function<void()> Reveal;
};

// The form with its list and Remove button, as the removal table takes it.
template <typename Form>
TRemovalForm Removable(std::unique_ptr<Form> form, QAbstractItemView* list, QAbstractButton* remove,
                       std::function<QStringList()> kept = {}, std::function<void()> reveal = {})
{
    TRemovalForm removable{nullptr, list, remove, std::move(kept), std::move(reveal)};
    removable.Form = std::move(form);
    return removable;
}

// Runs the table of removals on fresh forms from make; multi says whether the
// list lets several rows be selected.
inline void CheckRemoveButton(const char* what, const std::function<TRemovalForm()>& make, bool multi)
{
    struct Case {
        const char* name;
        QList<int> clicked;
        QList<int> left;   // the rows of the four that stay
        int selected;      // the row selected afterwards, -1 for none
        bool several;
    };
    const Case cases[] = {
        {"first row", {0}, {1, 2, 3}, 0, false},
        {"middle row", {1}, {0, 2, 3}, 1, false},
        {"last row", {3}, {0, 1, 2}, -1, false},
        {"the last two rows", {2, 3}, {0, 1}, -1, true},
        {"first and third rows", {2, 0}, {1, 3}, 0, true},
        {"every row", {0, 1, 2, 3}, {}, -1, true},
    };
    for (const Case& c : cases) {
        if (c.several && !multi)
            continue;
        TRemovalForm form = make();
        ASSERT_TRUE(form.Form && form.List && form.Remove) << what << ": " << c.name;
        form.Form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.Form.get(), WaitLimitMs)) << what;
        if (form.Reveal)
            form.Reveal();
        ASSERT_TRUE(form.List->isVisible() && form.Remove->isVisible()) << what;
        const QStringList before = ListCaptions(form.List);
        ASSERT_EQ(before.size(), 4) << what << ": " << c.name;
        ClickListRows(form.List, c.clicked);
        QList<int> clicked = c.clicked;
        std::sort(clicked.begin(), clicked.end());
        ASSERT_EQ(SelectedListRows(form.List), clicked) << what << ": " << c.name;
        QTest::mouseClick(form.Remove, Qt::LeftButton);
        QStringList expected;
        for (int row : c.left)
            expected << before[row];
        EXPECT_EQ(ListCaptions(form.List), expected) << what << ": " << c.name;
        EXPECT_EQ(SelectedListRows(form.List), c.selected < 0 ? QList<int>{} : QList<int>{c.selected})
            << what << ": " << c.name;
        if (form.Kept) {
            EXPECT_EQ(form.Kept(), expected) << what << ": " << c.name << " (what the form keeps)";
        }
        form.Form->close();
    }
}
