#include "platform/DialogWork.h"

#include "platform/MessageBox.h"

#include <QCoreApplication>
#include <QDialog>
#include <QDir>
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

TOutputStop WindowStop(std::function<bool()> stopped)
{
    return TOutputStop([stopped = std::move(stopped)] {
        if (!stopped() && QCoreApplication::instance()) {
            // Asked from within the handling of a queued event (a worker's
            // end), events queued before it are not handled by the loop's
            // next turn everywhere: they are sent first.
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents(QEventLoop::AllEvents);
        }
        return stopped();
    });
}

TOutputStop TDialogWork::OutputStop() const
{
    return WindowStop([state = State] { return state->Closed; });
}

bool TDialogWork::ClosedAtEnd(const QStringList& kept) const
{
    if (!OutputStop().Stopped())
        return false;
    if (!kept.isEmpty())
        TellWorkEnded(kept);
    return true;
}

void TellWorkEnded(const QStringList& written)
{
    QStringList files;
    for (const QString& file : written)
        files << QDir::toNativeSeparators(file);
    const QString text =
        QStringLiteral("The work had already ended when it was closed, and its files are kept:\n") + files.join(u'\n');
    // Shown once the closing is over: not over the closing window, nor from
    // within its closing (or its freeing).
    if (QCoreApplication* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, [text] { ShowMessage(nullptr, text, MsgIcon::Information); }, Qt::QueuedConnection);
}
