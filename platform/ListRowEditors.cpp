/*
 * Works out where the list's current row lies, in the list's own coordinates, and calls a placing
 * function again at each event that may have moved it. TRowFollower keeps no position itself, so
 * the function it calls has to ask SelectedRowPlace afresh.
 */
#include "platform/ListRowEditors.h"

#include <QEvent>
#include <QHeaderView>
#include <QScrollBar>
#include <QTreeWidget>

#include <algorithm>

TRowPlace SelectedRowPlace(const QTreeWidget* list)
{
    TRowPlace place;
    QTreeWidgetItem* item = list->currentItem();
    if (!item || !item->isSelected())
        return place;
    const QRect rect = list->visualItemRect(item);
    const QWidget* viewport = list->viewport();
    place.Valid = true;
    // visualItemRect counts from the viewport, not the list: with a viewport at 24, a row at 40
    // gives 64.
    place.RowTop = viewport->y() + rect.top();
    place.RowHeight = rect.height();
    place.Shown = !rect.isEmpty() && place.RowTop >= viewport->y() && place.RowTop <= list->height();
    return place;
}

int RowEditorHeight(int wanted, int rowHeight)
{
    // A row of 18 cuts a wanted 21 to 16; a row of 2 or less still gives 1.
    return std::max(1, std::min(wanted, rowHeight - 2));
}

TRowFollower::TRowFollower(QTreeWidget* list, std::function<void()> place) : QObject(list), place_(std::move(place))
{
    connect(list, &QTreeWidget::itemSelectionChanged, this, [this] { place_(); });
    connect(list->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { place_(); });
    connect(list->horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] { place_(); });
    connect(list->header(), &QHeaderView::sectionResized, this, [this] { place_(); });
    list->installEventFilter(this);
}

bool TRowFollower::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Resize || event->type() == QEvent::Move || event->type() == QEvent::Show)
        place_();
    return QObject::eventFilter(watched, event);
}
