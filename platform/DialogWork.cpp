#include "platform/DialogWork.h"

#include <QDialog>
#include <QGuiApplication>

TBusyCursor::TBusyCursor()
{
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        Set = true;
    }
}

TBusyCursor::~TBusyCursor()
{
    if (Set)
        QGuiApplication::restoreOverrideCursor();
}

TDialogWork::TDialogWork(QDialog* dialog, std::function<void()> stop, bool busyCursor)
    : State(std::make_shared<Shared>())
{
    State->Stop = std::move(stop);
    if (dialog) {
        // The state is shared with the connections, so a signal that comes
        // while this is being destroyed finds it still there.
        const auto close = [state = State] {
            if (state->Closed)
                return;
            state->Closed = true;
            if (state->Stop)
                state->Stop();
        };
        OnFinished = QObject::connect(dialog, &QDialog::finished, close);
        OnDestroyed = QObject::connect(dialog, &QObject::destroyed, close);
    }
    if (busyCursor)
        Cursor = std::make_unique<TBusyCursor>();
}

TDialogWork::~TDialogWork()
{
    QObject::disconnect(OnFinished);
    QObject::disconnect(OnDestroyed);
}
