/*
 * Draws thumbnails on pool threads for one owner, who takes them back singly or in batches. A job
 * is filed in Jobs by the address of its bytes, waits in Queue, is drawn by a worker while the
 * lock is released, and is then listed in Done. Jobs decides what still belongs to the queue: once
 * an entry is gone from it, a worker or TakeFinished drops the job when it meets it. The fields of
 * State are used under its one mutex, and workers share ownership of it, so it can outlive the
 * queue.
 */
#include "album/ThumbnailQueue.h"

#include "album/PhotoImport.h"

#include <QThreadPool>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <unordered_map>

namespace {

enum class JobState { Queued, Running, Done };

// Bytes, Size and Optimize are fixed before the job is shared, so Draw may read them without the
// lock. A worker sets State and Thumbnail only with the lock held.
struct Job {
    QByteArray Bytes;
    int Size = 0;
    bool Optimize = false;
    JobState State = JobState::Queued;
    QImage Thumbnail;
};

} // namespace

// Shared with the workers, which keep it alive while they run.
struct ThumbnailQueue::State {
    mutable std::mutex Lock;
    std::condition_variable Finished;
    int Size = 128;
    bool Optimize = true;
    // Every thumbnail not taken, by the address of its bytes (the bytes are kept
    // by the job, so the address cannot be reused meanwhile).
    std::unordered_map<const char*, std::shared_ptr<Job>> Jobs;
    std::deque<std::shared_ptr<Job>> Queue;     // not begun, the next first
    std::vector<std::shared_ptr<Job>> Done;     // finished since TakeFinished
    int Workers = 0;
    int MostWorkers = 0;  // 0: the pool's every thread
    std::function<void()> Notify;
    bool Notified = false;

    std::shared_ptr<Job> Find(const QByteArray& bytes) const
    {
        // The address alone is not enough: two arrays can begin at the same place with different
        // lengths, so 80 bytes do not match a job of 100.
        const auto it = Jobs.find(bytes.constData());
        return it != Jobs.end() && it->second->Bytes.size() == bytes.size() ? it->second : nullptr;
    }
    // True when job is still the queue's (not forgotten or taken).
    bool Owns(const std::shared_ptr<Job>& job) const
    {
        // Compares the job itself, not just the key. After Reset the same bytes may be added again
        // under the same address, and the old job still being drawn must not pass for the new one.
        const auto it = Jobs.find(job->Bytes.constData());
        return it != Jobs.end() && it->second == job;
    }
    void Unqueue(const std::shared_ptr<Job>& job)
    {
        const auto it = std::find(Queue.begin(), Queue.end(), job);
        if (it != Queue.end())
            Queue.erase(it);
    }
    int WorkerLimit() const
    {
        // With a pool of 8 threads, MostWorkers 2 gives 2, 12 gives 8 and 0 gives 8.
        const int pool = ThumbnailPool().maxThreadCount();
        return MostWorkers > 0 ? std::min(MostWorkers, pool) : pool;
    }
};

namespace {

QImage Draw(const Job& job)
{
    // A null image stands for failure. Exceptions end here too, since they must not leave a pool
    // thread.
    QImage thumbnail;
    try {
        if (!DrawThumbnail(job.Bytes, job.Size, job.Optimize, thumbnail))
            thumbnail = QImage();
    } catch (...) {
        thumbnail = QImage();
    }
    return thumbnail;
}

// One worker: draws the front of the queue until it is empty.
void Work(const std::shared_ptr<ThumbnailQueue::State>& state)
{
    std::unique_lock lock(state->Lock);
    // A worker beyond the limit stops; the lock makes the others see it gone.
    while (!state->Queue.empty() && state->Workers <= state->WorkerLimit()) {
        const std::shared_ptr<Job> job = state->Queue.front();
        state->Queue.pop_front();
        job->State = JobState::Running;
        // Drawing is the slow part, so the owner can add, reorder or forget jobs meanwhile. The
        // local pointer keeps the bytes alive even if the job is forgotten.
        lock.unlock();
        QImage thumbnail = Draw(*job);
        lock.lock();
        job->Thumbnail = std::move(thumbnail);
        job->State = JobState::Done;
        // Comes before the ownership test because Take removes the job from Jobs and then waits
        // for it; a job no longer owned may still have someone waiting.
        state->Finished.notify_all();
        if (!state->Owns(job))
            continue;  // forgotten meanwhile
        state->Done.push_back(job);
        if (!state->Notified && state->Notify) {
            state->Notified = true;
            // Runs with the lock held, so a callback that called back into the queue would
            // deadlock.
            state->Notify();
        }
    }
    // The loop test and this count share one hold of the lock. An Add therefore comes either
    // before the test, and its job is seen, or after the count, and starts a new worker.
    --state->Workers;
}

// One more worker on the queue; called with the lock held.
void StartWorker(const std::shared_ptr<ThumbnailQueue::State>& state)
{
    // Counted here rather than in Work, since the pool may begin the worker later and further Adds
    // must already see it.
    ++state->Workers;
    ThumbnailPool().start([s = state] { Work(s); });
}

} // namespace

ThumbnailQueue::ThumbnailQueue() : state(std::make_shared<State>()) {}

ThumbnailQueue::~ThumbnailQueue()
{
    // Does not wait for workers. The empty queue ends them after their current job, and without
    // Notify they no longer call the owner.
    std::lock_guard lock(state->Lock);
    state->Notify = nullptr;
    state->Queue.clear();
    state->Jobs.clear();
    state->Done.clear();
}

void ThumbnailQueue::Reset(int size, bool optimize)
{
    std::lock_guard lock(state->Lock);
    state->Queue.clear();
    state->Jobs.clear();
    state->Done.clear();
    // With Done emptied the next finished thumbnail begins a new batch and has to notify again.
    state->Notified = false;
    state->Size = size;
    state->Optimize = optimize;
}

int ThumbnailQueue::Size() const
{
    std::lock_guard lock(state->Lock);
    return state->Size;
}

bool ThumbnailQueue::Optimize() const
{
    std::lock_guard lock(state->Lock);
    return state->Optimize;
}

void ThumbnailQueue::Add(const QByteArray& bytes, bool front)
{
    if (bytes.isEmpty())
        return;
    std::lock_guard lock(state->Lock);
    if (const std::shared_ptr<Job> known = state->Find(bytes)) {
        if (front && known->State == JobState::Queued) {
            state->Unqueue(known);
            state->Queue.push_front(known);
        }
        return;
    }
    auto job = std::make_shared<Job>();
    // The copy shares the caller's buffer, so its address equals the key below and Owns can find
    // the job from its own Bytes.
    job->Bytes = bytes;
    job->Size = state->Size;
    job->Optimize = state->Optimize;
    state->Jobs[bytes.constData()] = job;
    if (front)
        state->Queue.push_front(job);
    else
        state->Queue.push_back(job);
    if (state->Workers < state->WorkerLimit())
        StartWorker(state);
}

void ThumbnailQueue::SetMostWorkers(int most)
{
    std::lock_guard lock(state->Lock);
    state->MostWorkers = std::max(most, 0);
    // One more worker for each thumbnail not begun, up to the limit.
    for (std::size_t waiting = state->Queue.size(); waiting > 0 && state->Workers < state->WorkerLimit(); --waiting)
        StartWorker(state);
}

void ThumbnailQueue::Keep(const std::function<bool(const QByteArray&)>& keep)
{
    std::lock_guard lock(state->Lock);
    // Jobs is pruned first because the two lines below ask Owns. The keep function runs under the
    // lock and must not use the queue.
    std::erase_if(state->Jobs, [&](const auto& entry) { return !keep(entry.second->Bytes); });
    std::erase_if(state->Queue, [&](const std::shared_ptr<Job>& job) { return !state->Owns(job); });
    std::erase_if(state->Done, [&](const std::shared_ptr<Job>& job) { return !state->Owns(job); });
}

bool ThumbnailQueue::Contains(const QByteArray& bytes) const
{
    std::lock_guard lock(state->Lock);
    return state->Find(bytes) != nullptr;
}

int ThumbnailQueue::Count() const
{
    std::lock_guard lock(state->Lock);
    return static_cast<int>(state->Jobs.size());
}

int ThumbnailQueue::Workers() const
{
    std::lock_guard lock(state->Lock);
    return state->Workers;
}

bool ThumbnailQueue::Take(const QByteArray& bytes, QImage& thumbnail)
{
    std::unique_lock lock(state->Lock);
    std::shared_ptr<Job> job = state->Find(bytes);
    // Removed before drawing or waiting, so the worker that finishes it does not list it in Done.
    // If it is listed there already, TakeFinished skips it.
    if (job)
        state->Jobs.erase(bytes.constData());
    if (!job || job->State == JobState::Queued) {
        // Not begun: drawn here rather than waiting for a worker.
        if (job)
            state->Unqueue(job);
        else
            job = std::make_shared<Job>(Job{bytes, state->Size, state->Optimize, JobState::Running, QImage()});
        lock.unlock();
        // Needs no lock: the job is in neither Queue nor Jobs now, so no worker can reach it.
        job->Thumbnail = Draw(*job);
    } else {
        state->Finished.wait(lock, [&] { return job->State == JobState::Done; });
    }
    if (job->Thumbnail.isNull())
        return false;
    thumbnail = job->Thumbnail;
    return true;
}

std::vector<ThumbnailQueue::Finished> ThumbnailQueue::TakeFinished()
{
    std::lock_guard lock(state->Lock);
    std::vector<Finished> finished;
    for (const std::shared_ptr<Job>& job : state->Done) {
        if (!state->Owns(job))
            continue;  // taken by Take meanwhile
        state->Jobs.erase(job->Bytes.constData());
        finished.push_back({job->Bytes, job->Thumbnail});
    }
    state->Done.clear();
    state->Notified = false;
    return finished;
}

void ThumbnailQueue::SetNotify(std::function<void()> notify)
{
    std::lock_guard lock(state->Lock);
    state->Notify = std::move(notify);
}
