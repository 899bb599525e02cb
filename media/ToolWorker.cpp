/*
 * Runs one job at a time on its own thread and reports back through signals. Whatever the job
 * reports is queued to the thread this object lives in, so signals and state changes happen there.
 * A run ends either in the queued end step, which emits Finished, or in Abandon, which emits
 * nothing; the run number tells a late end step that its run is over.
 */
#include "media/ToolWorker.h"

#include "platform/DialogWork.h"

#include <QCoreApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QMetaObject>
#include <QPointer>
#include <QProgressBar>
#include <QThread>

#include <algorithm>

TToolWorker::TToolWorker(QObject* parent) : QObject(parent) {}

TToolWorker::~TToolWorker()
{
    Abandon();
    StopFlag = true;
    Join();
}

void TToolWorker::Join()
{
    if (Thread.joinable())
        Thread.join();
}

// Blocks until the job returns, so a job has to watch the stop flag to end early. JobOk is read
// only after the join, when the thread can no longer write it.
void TToolWorker::Abandon()
{
    if (!IsRunning)
        return;
    StopFlag = true;
    Join();
    IsRunning = false;
    // Makes the end step still queued for this run stale: it carries the old number and returns at
    // once.
    ++RunNumber;
    Work.reset();
    // The job had put its files in place before it saw the stop.
    if (JobOk && !Written.isEmpty())
        TellWorkEnded(Written);
}

bool TToolWorker::Start(TJob job, QStringList written)
{
    if (IsRunning)
        return false;
    // Assigning to a thread object that is still joinable would terminate the program.
    Join();
    StopFlag = false;
    IsRunning = true;
    Written = std::move(written);
    JobOk = false;
    const unsigned run = ++RunNumber;
    Work = std::make_unique<TDialogWork>(qobject_cast<QDialog*>(parent()), [this] { Abandon(); }, true);
    Thread = std::thread([this, run, job = std::move(job)] {
        int lastPercent = -1;
        const TToolProgress progress = [this, &lastPercent](qint64 done, qint64 total) {
            const int percent = total > 0 ? static_cast<int>(std::clamp<qint64>(done * 100 / total, 0, 100)) : 0;
            // Queues an event only when the whole percentage changes: 1 of 300 and 2 of 300 both
            // give 0. Starting from -1 lets the first report through.
            if (percent == lastPercent)
                return;
            lastPercent = percent;
            QMetaObject::invokeMethod(this, [this, percent] { emit Progress(percent); }, Qt::QueuedConnection);
        };
        QString errorText;
        bool ok = false;
        try {
            // An exception leaving the thread's function would terminate the program, so it
            // becomes a failed run.
            ok = job(progress, &StopFlag, errorText);
        } catch (...) {
            ok = false;
            if (errorText.isEmpty())
                errorText = QStringLiteral("Unexpected failure.");
        }
        JobOk = ok;
        QMetaObject::invokeMethod(
            this,
            [this, run, ok, errorText] {
                if (run != RunNumber || !IsRunning)
                    return;
                // A Close clicked as the job ended may wait among the
                // window's events behind this end: it is handled first, so
                // that the dialog closes as asked (Abandon then says that the
                // job had ended and names its files) and no end step of the
                // dialog's takes the click.
                const QPointer<TToolWorker> self(this);
                // Handling that click can run Abandon or destroy this object, so self is tested
                // before any member is read again.
                if (Work->OutputStop().Stopped() || !self || run != RunNumber || !IsRunning)
                    return;
                Join();
                IsRunning = false;
                // The state is cleared before the signal, so a slot of Finished can call Start
                // again.
                Work.reset();
                emit Finished(ok, errorText);
            },
            Qt::QueuedConnection);
    });
    return true;
}

void TToolWorker::ReportStep(int step)
{
    QMetaObject::invokeMethod(this, [this, step] { emit Step(step); }, Qt::QueuedConnection);
}

bool TToolWorker::Wait(int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    // The end step arrives as an event, so events must be processed here or IsRunning would stay
    // true. A timeout returns false and leaves the job running.
    while (IsRunning && timer.elapsed() < timeoutMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        if (IsRunning)
            QThread::msleep(2);
    }
    return !IsRunning;
}

void FollowWorkerProgress(TToolWorker* worker, QProgressBar* bar)
{
    QObject::connect(worker, &TToolWorker::Progress, bar, &QProgressBar::setValue);
    QObject::connect(worker, &TToolWorker::Finished, bar, [bar](bool ok) {
        if (!ok)
            bar->setValue(0);
    });
}
