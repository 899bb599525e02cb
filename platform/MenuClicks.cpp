// A click outside an open popup menu reaches what lies under it.
#include "platform/MenuClicks.h"

#include <QApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>

namespace {

// Hands a mouse event on to target, at the same place on the screen.
void SendTo(QWidget* target, const QMouseEvent& event)
{
    const QPointF global = event.globalPosition();
    QMouseEvent copy(event.type(), target->mapFromGlobal(global), global, event.button(), event.buttons(),
                     event.modifiers());
    QApplication::sendEvent(target, &copy);
}

// The release of a press handed on: it reaches the window under the pointer,
// not the widget the press was handed to, so it is taken on the way and handed
// on in turn. Gone after that one release.
class ReleaseAfterPress : public QObject {
public:
    explicit ReleaseAfterPress(QWidget* target) : QObject(qApp), target_(target) { qApp->installEventFilter(this); }

    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() != QEvent::MouseButtonRelease)
            return false;
        qApp->removeEventFilter(this);
        deleteLater();
        if (target_)
            SendTo(target_, *static_cast<QMouseEvent*>(event));
        return true;
    }

private:
    QPointer<QWidget> target_;
};

class PassOutside : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::MouseButtonPress)
            return false;
        auto* menu = static_cast<QMenu*>(watched);
        const auto* press = static_cast<QMouseEvent*>(event);
        const QPoint global = press->globalPosition().toPoint();
        if (menu->rect().contains(menu->mapFromGlobal(global)))
            return false;
        menu->close();
        QWidget* target = QApplication::widgetAt(global);
        if (!target || target->window() == menu)
            return false;
        SendTo(target, *press);
        new ReleaseAfterPress(target);
        return true;
    }
};

} // namespace

void PassClicksOutside(QMenu* menu)
{
    menu->installEventFilter(new PassOutside(menu));
}
