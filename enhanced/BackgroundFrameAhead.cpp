/*
 * Decodes the due frame of a video on a worker thread while the caller draws. Ask chooses the
 * frame and sets job_ to Asked; the worker, or Take if it comes first, moves it to Decoding and
 * runs Decode, and Take hands out result_. The mutex is released during decoding, and the Decoding
 * state then keeps the other side away from the video and its buffers. Open comes first, then Take
 * and Ask in turn.
 */
#include "enhanced/BackgroundFrameAhead.h"

#include <algorithm>
#include <system_error>

TBackgroundFrameAhead::~TBackgroundFrameAhead()
{
    Close();
}

bool TBackgroundFrameAhead::Open(const QString& fileName, std::uint32_t startTime)
{
    Close();
    if (!video_.OpenVideo(fileName))
        return false;
    video_.BuildIndex();
    // Ask divides by FrameCount, so a video without frames must not get past this point.
    if (video_.FrameCount <= 0 || video_.Width <= 0 || video_.Height <= 0) {
        video_.CloseVideo();
        return false;
    }
    startTime_ = startTime;
    shownIndex_ = 0;
    // A 1280 x 720 frame takes 3,686,400 bytes, so 64 MiB keeps videos of up to 18 frames. kept_
    // is not resized again while the video is open, which keeps pointers to its frames valid.
    const std::int64_t frameBytes = std::int64_t(video_.Width) * video_.Height * 4;
    if (frameBytes * video_.FrameCount <= KeptFramesBytes)
        kept_.resize(static_cast<std::size_t>(video_.FrameCount));
    stop_ = false;
    job_ = TJob::None;
    result_ = nullptr;
    try {
        worker_ = std::thread([this] { Run(); });
    } catch (const std::system_error&) {
        kept_.clear();
        video_.CloseVideo();
        return false;
    }
    return true;
}

void TBackgroundFrameAhead::Close()
{
    if (worker_.joinable()) {
        {
            // Set under the mutex, so that the worker cannot miss it between testing its condition
            // and going to sleep. After the join no lock is needed.
            std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
        }
        asked_.notify_one();
        worker_.join();
    }
    job_ = TJob::None;
    result_ = nullptr;
    kept_ = {};
    frames_ = {};
    video_.CloseVideo();
}

void TBackgroundFrameAhead::WaitDecoded(std::unique_lock<std::mutex>& lock)
{
    done_.wait(lock, [this] { return job_ != TJob::Decoding; });
}

void TBackgroundFrameAhead::Decode()
{
    const auto frame = static_cast<std::size_t>(askedFrame_);
    Bitmap* into = kept_.empty() ? &frames_[static_cast<std::size_t>(slot_)] : &kept_[frame].emplace();
    bool ok = false;
    try {
        ok = video_.GetFrame(askedFrame_, *into) && !into->IsEmpty();
        if (ok)
            into->SetPixelFormat(PixelFormat::pf32bit);
    } catch (...) {
        ok = false;
    }
    // An emptied entry makes the next round try this frame again instead of showing a blank one.
    if (!ok && !kept_.empty())
        kept_[frame].reset();
    result_ = ok ? into : nullptr;
}

const Bitmap* TBackgroundFrameAhead::Take()
{
    if (!worker_.joinable())
        return nullptr;
    std::unique_lock<std::mutex> lock(mutex_);
    if (job_ == TJob::None)
        return nullptr;
    if (job_ == TJob::Asked) {
        // The worker has not had its turn yet (a busy machine): decoding here
        // costs less than waiting for it.
        job_ = TJob::Decoding;
        // The state is already Decoding, so a worker waking now goes back to sleep and the frame
        // is not decoded twice.
        lock.unlock();
        Decode();
        lock.lock();
    } else {
        WaitDecoded(lock);
    }
    job_ = TJob::None;
    return result_;
}

void TBackgroundFrameAhead::Ask(std::uint32_t nowMs)
{
    if (!worker_.joinable())
        return;
    {
        std::unique_lock<std::mutex> lock(mutex_);
        // askedFrame_ and slot_ must not change under a running decode.
        WaitDecoded(lock);
        // Times before the start show the first frame.
        const int index = TqzZipVideo::FrameIndexAt(nowMs > startTime_ ? nowMs - startTime_ : 0, video_.Fps);
        result_ = nullptr;
        // Done with no result makes the next Take return nullptr at once.
        job_ = TJob::Done;
        if (index == shownIndex_)
            return; // nothing new to show
        shownIndex_ = index;
        // With 10 frames, index 23 gives frame 3 when looping and frame 9 when Hold is set.
        askedFrame_ = video_.Hold ? std::min(index, video_.FrameCount - 1) : index % video_.FrameCount;
        if (!kept_.empty() && kept_[static_cast<std::size_t>(askedFrame_)]) {
            result_ = &*kept_[static_cast<std::size_t>(askedFrame_)];
            return;
        }
        // The other buffer is used, leaving the picture from the last Take intact while it is
        // drawn.
        slot_ ^= 1;
        job_ = TJob::Asked;
    }
    asked_.notify_one();
}

void TBackgroundFrameAhead::Run()
{
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        asked_.wait(lock, [this] { return stop_ || job_ == TJob::Asked; });
        // Tested before the job, so closing drops a frame that was asked for but not started.
        if (stop_)
            break;
        job_ = TJob::Decoding;
        lock.unlock();
        Decode();
        lock.lock();
        job_ = TJob::Done;
        done_.notify_one();
    }
}
