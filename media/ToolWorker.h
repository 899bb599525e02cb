#pragma once
// Runs one long job of a sound tool on a thread of its own. Its progress and
// its end reach the owner's thread queued (signals of this object, which
// lives there), so a form can move its progress bar and enable itself again
// from its own thread.
//
// The job belongs to the dialog that owns the worker: while it runs the wait
// cursor shows, and closing the dialog (Close, Esc, the title bar) or freeing
// it stops the job and waits for it, so nothing is written after the user
// left; a job stopped that way reports nothing. The job puts its output and
// the files beside it in place as its last step, after its last look at the
// stop; a close that comes after that step, before the dialog has handled
// the end (a click still waiting among its events when the end comes is
// handled first), keeps them and says so (TellWorkEnded), without the
// dialog's own end step.
#include "media/SoundTools.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

class TDialogWork;

class TToolWorker : public QObject {
    Q_OBJECT
public:
    // The job checks stop between blocks of its work and then ends early,
    // failing and leaving no output behind.
    using TJob = std::function<bool(const TToolProgress& progress, const std::atomic<bool>* stop, QString& errorText)>;

    // A QDialog parent is the dialog the jobs belong to.
    explicit TToolWorker(QObject* parent = nullptr);
    // A job still running is stopped and waited for.
    ~TToolWorker() override;

    // Starts the job; false when one is still running. written: the files
    // the job puts in place when it succeeds.
    bool Start(TJob job, QStringList written = {});
    // True from Start until Finished has been delivered (or the job was
    // abandoned).
    bool Running() const { return IsRunning; }
    // Stops a running job and waits for its end, which is not reported: what
    // happens when the dialog closes or goes.
    void Abandon();
    // From the job: it has moved on to step n (a piece of a list); Step(n)
    // follows on the owner's thread, before the progress reported after it.
    void ReportStep(int step);
    // Handles events until Finished has been delivered or timeoutMs passed;
    // true when the job is over.
    bool Wait(int timeoutMs = 600000);

signals:
    // Percent done, whenever it changes.
    void Progress(int percent);
    void Step(int step);
    void Finished(bool ok, const QString& errorText);

private:
    void Join();

    std::thread Thread;
    std::atomic<bool> StopFlag{false};
    // The running job's files, and whether it succeeded (set by its thread
    // before it ends).
    QStringList Written;
    bool JobOk = false;
    bool IsRunning = false;
    // Counts the jobs, so that the end of an abandoned one is not taken for
    // the end of the next.
    unsigned RunNumber = 0;
    // While a job runs: the wait cursor and the watch on the dialog.
    std::unique_ptr<TDialogWork> Work;
};

class QProgressBar;
// Moves bar with the worker's percent. A job that fails puts the bar back at
// rest, as every tool's bar goes after a failure: it never stands where a
// failed run stopped.
void FollowWorkerProgress(TToolWorker* worker, QProgressBar* bar);
