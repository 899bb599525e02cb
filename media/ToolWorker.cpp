#include "media/ToolWorker.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMetaObject>
#include <QThread>

#include <algorithm>

TToolWorker::TToolWorker(QObject* parent) : QObject(parent) {}

TToolWorker::~TToolWorker()
{
    StopFlag = true;
    Join();
}

void TToolWorker::Join()
{
    if (Thread.joinable())
        Thread.join();
}

bool TToolWorker::Start(TJob job)
{
    if (IsRunning)
        return false;
    Join();
    StopFlag = false;
    IsRunning = true;
    Thread = std::thread([this, job = std::move(job)] {
        int lastPercent = -1;
        const TToolProgress progress = [this, &lastPercent](qint64 done, qint64 total) {
            const int percent = total > 0 ? static_cast<int>(std::clamp<qint64>(done * 100 / total, 0, 100)) : 0;
            if (percent == lastPercent)
                return;
            lastPercent = percent;
            QMetaObject::invokeMethod(this, [this, percent] { emit Progress(percent); }, Qt::QueuedConnection);
        };
        QString errorText;
        bool ok = false;
        try {
            ok = job(progress, &StopFlag, errorText);
        } catch (...) {
            ok = false;
            if (errorText.isEmpty())
                errorText = QStringLiteral("Unexpected failure.");
        }
        QMetaObject::invokeMethod(
            this,
            [this, ok, errorText] {
                Join();
                IsRunning = false;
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
    while (IsRunning && timer.elapsed() < timeoutMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        if (IsRunning)
            QThread::msleep(2);
    }
    return !IsRunning;
}
