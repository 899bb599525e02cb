#include "imaging/RowBands.h"

#include "platform/UsableCores.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// One call of RunRowBands. It lives on the caller's stack: it leaves the
// queue with its last band, and the caller waits until every band that was
// taken has ended, so no worker can touch it afterwards.
struct Job {
    const std::function<void(int, int, int)>* Work = nullptr;
    int Count = 0;
    int Bands = 0;
    int Next = 0;       // the next band to take; guarded by the pool's lock, which
                        // keeps the job queued while bands are left
    int Running = 0;    // bands taken and not yet ended; guarded by Lock
    std::exception_ptr Error; // guarded by Lock
    Job* Queued = nullptr; // the next job in the pool's queue; guarded by the pool's lock
    std::mutex Lock;
    std::condition_variable Ended;

    void Run(int band)
    {
        const int begin = static_cast<int>(static_cast<std::int64_t>(Count) * band / Bands);
        const int end = static_cast<int>(static_cast<std::int64_t>(Count) * (band + 1) / Bands);
        std::exception_ptr error;
        try {
            (*Work)(band, begin, end);
        } catch (...) {
            error = std::current_exception();
        }
        std::lock_guard<std::mutex> hold(Lock);
        if (error && !Error)
            Error = error;
        if (--Running == 0)
            Ended.notify_all();
    }
};

class Pool {
public:
    Pool()
    {
        const int wanted = std::min(UsableCores() - 1, 15);
        try {
            for (int i = 0; i < wanted; ++i)
                workers_.emplace_back([this] { Serve(); });
        } catch (...) {
            // Fewer workers: the callers take the rest of the bands.
        }
    }
    ~Pool()
    {
        {
            std::lock_guard<std::mutex> hold(lock_);
            stop_ = true;
        }
        wake_.notify_all();
        for (std::thread& t : workers_)
            t.join();
    }

    void Run(Job& job)
    {
        {
            std::lock_guard<std::mutex> hold(lock_);
            Enqueue(job);
        }
        for (int i = 1; i < job.Bands; ++i)
            wake_.notify_one();
        while (true) {
            int band;
            {
                std::lock_guard<std::mutex> hold(lock_);
                band = Take(job);
            }
            if (band < 0)
                break;
            job.Run(band);
        }
        std::unique_lock<std::mutex> hold(job.Lock);
        job.Ended.wait(hold, [&] { return job.Running == 0; });
    }

private:
    // A band of the job, or -1 when all are taken; the job leaves the queue
    // with its last band. Called under lock_.
    int Take(Job& job)
    {
        if (job.Next >= job.Bands)
            return -1;
        {
            std::lock_guard<std::mutex> hold(job.Lock);
            ++job.Running;
        }
        const int band = job.Next++;
        if (job.Next == job.Bands)
            Dequeue(job);
        return band;
    }

    // The queue is a list threaded through the jobs themselves, so that a
    // pass allocates nothing. Both called under lock_.
    void Enqueue(Job& job)
    {
        job.Queued = nullptr;
        Job** end = &first_;
        while (*end)
            end = &(*end)->Queued;
        *end = &job;
    }
    void Dequeue(Job& job)
    {
        for (Job** at = &first_; *at; at = &(*at)->Queued)
            if (*at == &job) {
                *at = job.Queued;
                return;
            }
    }

    void Serve()
    {
        std::unique_lock<std::mutex> hold(lock_);
        while (true) {
            wake_.wait(hold, [&] { return stop_ || first_ != nullptr; });
            if (stop_)
                return;
            Job* job = first_;
            const int band = Take(*job);
            hold.unlock();
            job->Run(band);
            hold.lock();
        }
    }

    std::mutex lock_;
    std::condition_variable wake_;
    Job* first_ = nullptr;
    bool stop_ = false;
    std::vector<std::thread> workers_;
};

std::atomic<int> BandLimit{0};

Pool& ThePool()
{
    static Pool pool;
    return pool;
}

} // namespace

int BandCount(int count, std::int64_t pixels, std::int64_t minPixels, int maxBands)
{
    const int cores = UsableCores();
    if (pixels < minPixels || cores < 2 || count < 2)
        return 1;
    const int limit = BandLimit.load(std::memory_order_relaxed);
    return static_cast<int>(std::min<std::int64_t>({cores, maxBands, count, limit > 0 ? limit : maxBands}));
}

void LimitBands(int bands) { BandLimit.store(std::max(0, bands), std::memory_order_relaxed); }

void RunRowBands(int count, int bands, const std::function<void(int band, int begin, int end)>& work)
{
    if (count <= 0)
        return;
    bands = std::clamp(bands, 1, count);
    if (bands == 1) {
        work(0, 0, count);
        return;
    }
    Job job;
    job.Work = &work;
    job.Count = count;
    job.Bands = bands;
    ThePool().Run(job);
    if (job.Error)
        std::rethrow_exception(job.Error);
}
