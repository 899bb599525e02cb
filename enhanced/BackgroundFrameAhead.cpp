#include "enhanced/BackgroundFrameAhead.h"

#include <system_error>

TBackgroundFrameAhead::~TBackgroundFrameAhead()
{
    Close();
}

bool TBackgroundFrameAhead::Open(const QString& fileName, std::uint32_t startTime)
{
    Close();
    if (!reader_.Open(fileName))
        return false;
    reader_.StartTime = startTime;
    reader_.LastFrame = 0;
    stop_ = false;
    pending_ = busy_ = decoded_ = false;
    try {
        worker_ = std::thread([this] { Run(); });
    } catch (const std::system_error&) {
        reader_.Close();
        return false;
    }
    return true;
}

void TBackgroundFrameAhead::Close()
{
    if (worker_.joinable()) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
        }
        asked_.notify_one();
        worker_.join();
    }
    pending_ = busy_ = false;
    reader_.Close();
}

void TBackgroundFrameAhead::WaitIdle(std::unique_lock<std::mutex>& lock)
{
    done_.wait(lock, [this] { return !busy_; });
}

const Bitmap* TBackgroundFrameAhead::Take()
{
    if (!worker_.joinable())
        return nullptr;
    std::unique_lock<std::mutex> lock(mutex_);
    if (!pending_)
        return nullptr;
    WaitIdle(lock);
    pending_ = false;
    return decoded_ ? &frames_[static_cast<std::size_t>(slot_)] : nullptr;
}

void TBackgroundFrameAhead::Ask(std::uint32_t nowMs)
{
    if (!worker_.joinable())
        return;
    {
        std::unique_lock<std::mutex> lock(mutex_);
        WaitIdle(lock);
        slot_ ^= 1;
        askedTime_ = nowMs;
        pending_ = busy_ = true;
        decoded_ = false;
    }
    asked_.notify_one();
}

void TBackgroundFrameAhead::Run()
{
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        asked_.wait(lock, [this] { return stop_ || busy_; });
        if (stop_)
            break;
        const std::uint32_t time = askedTime_;
        Bitmap& into = frames_[static_cast<std::size_t>(slot_)];
        lock.unlock();
        bool ok = false;
        try {
            ok = reader_.GetFrameByTime(time, into);
        } catch (...) {
        }
        lock.lock();
        decoded_ = ok && !into.IsEmpty();
        busy_ = false;
        done_.notify_one();
    }
    // A step may wait for a frame that is no longer decoded.
    busy_ = false;
    done_.notify_all();
}
