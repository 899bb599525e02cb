#pragma once
// Runs one long job of a sound tool on a thread of its own. Its progress and
// its end reach the owner's thread queued (signals of this object, which
// lives there), so a form can move its progress bar and enable itself again
// from its own thread.
#include "media/SoundTools.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <functional>
#include <thread>

class TToolWorker : public QObject {
    Q_OBJECT
public:
    using TJob = std::function<bool(const TToolProgress& progress, const std::atomic<bool>* stop, QString& errorText)>;

    explicit TToolWorker(QObject* parent = nullptr);
    // A job still running is stopped and waited for.
    ~TToolWorker() override;

    // Starts the job; false when one is still running.
    bool Start(TJob job);
    // True from Start until Finished has been delivered.
    bool Running() const { return IsRunning; }
    // Asks the job to end early (it then reports failure).
    void RequestStop() { StopFlag = true; }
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
    bool IsRunning = false;
};
