#include "platform/FormControls.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPushButton>

QPushButton* MakeButton(QWidget* parent, const QString& name, const QString& caption)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(name);
    return button;
}

QHBoxLayout* OkCancelRow(QPushButton* ok, QPushButton* cancel)
{
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(ok);
    row->addWidget(cancel);
    return row;
}

bool ForwardMouseEvent(QEvent* event, const MouseHandler& down, const MouseHandler& move, const MouseHandler& up)
{
    const MouseHandler* handler = nullptr;
    switch (event->type()) {
    case QEvent::MouseButtonPress: handler = &down; break;
    case QEvent::MouseMove: handler = &move; break;
    case QEvent::MouseButtonRelease: handler = &up; break;
    default: return false;
    }
    const QPoint p = static_cast<QMouseEvent*>(event)->position().toPoint();
    (*handler)(p.x(), p.y());
    return true;
}
