#pragma once
// Work handed to worker threads a few at a time and taken back in the order
// it was given: the caller goes on with its own part (the next picture to
// decode) while the workers compress, and what is held at once stays within
// the limit however much work passes through.
#include <cstddef>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <utility>

// The workers every TOrderedJobs shares. They stay for the next job, so the
// memory one job frees is what the next one gets, rather than memory a new
// thread's own allocator holds on to. There are as many as the largest limit
// asked so far (OrderedJobLimit at first, at most UsableCores).
void StartOrderedJob(std::function<void()> job, std::size_t limit);
// Jobs one TOrderedJobs runs at once by default: the usable processors but
// one, at most 4; 0 on a single processor.
std::size_t OrderedJobLimit();

template <typename Result>
class TOrderedJobs {
public:
    // limit: jobs running at once; 0 runs every job at once on the caller's
    // thread.
    explicit TOrderedJobs(std::size_t limit = OrderedJobLimit()) : limit_(limit) {}
    // Waits for the jobs still running; their results are dropped.
    ~TOrderedJobs()
    {
        for (auto& job : jobs_)
            if (job.valid())
                job.wait();
    }
    TOrderedJobs(const TOrderedJobs&) = delete;
    TOrderedJobs& operator=(const TOrderedJobs&) = delete;

    // Jobs that run at once (0: none on workers).
    std::size_t Limit() const { return limit_; }
    // How many may be left running before one more is started.
    std::size_t Room() const { return limit_ > 0 ? limit_ - 1 : 0; }
    // Jobs given and not taken back.
    std::size_t Running() const { return jobs_.size(); }

    // Starts job on a worker, or on this thread when there are no workers.
    // The job must not throw.
    void Start(std::function<Result()> job)
    {
        auto done = std::make_shared<std::promise<Result>>();
        jobs_.push_back(done->get_future());
        if (limit_ == 0) {
            done->set_value(job());
            return;
        }
        StartOrderedJob([done, job = std::move(job)] { done->set_value(job()); }, limit_);
    }

    // The oldest job's result, waiting for it. Only while Running() > 0.
    Result TakeOldest()
    {
        Result result = jobs_.front().get();
        jobs_.pop_front();
        return result;
    }

private:
    std::size_t limit_;
    std::deque<std::future<Result>> jobs_;
};
