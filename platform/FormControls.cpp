#include "FormControls.h"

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

bool ForwardMouseEvent(QEvent* event, const std::function<void(QEvent::Type, int, int)>& handler)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseMove:
    case QEvent::MouseButtonRelease: {
        const QPoint p = static_cast<QMouseEvent*>(event)->position().toPoint();
        handler(event->type(), p.x(), p.y());
        return true;
    }
    default:
        return false;
    }
}
