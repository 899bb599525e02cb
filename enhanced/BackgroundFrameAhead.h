#pragma once
// The frames of a QZV background decoded one preview step ahead, on a thread
// kept for as long as the video is open: each step takes the frame asked for
// by the step before (waiting only if its decoding is not done yet) and asks
// for the frame due now, which is decoded while the step draws. Starting a
// thread for every step would cost more than the decoding itself on a busy
// machine.
//
// The worker has its own reader of the file and makes no GL call.
#include "media/VideoReader.h"
#include "platform/Bitmap.h"

#include <QString>

#include <array>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

class TBackgroundFrameAhead {
public:
    TBackgroundFrameAhead() = default;
    ~TBackgroundFrameAhead();
    TBackgroundFrameAhead(const TBackgroundFrameAhead&) = delete;
    TBackgroundFrameAhead& operator=(const TBackgroundFrameAhead&) = delete;

    // Opens the video with the clock time its first frame is due at and
    // starts the worker; false (and closed) when the file does not open or
    // no thread can be started.
    bool Open(const QString& fileName, std::uint32_t startTime);
    // Stops the worker (after the frame it is decoding) and closes the video.
    void Close();
    bool IsOpen() const { return worker_.joinable(); }

    // The frame asked for by the last Ask, once decoded; nullptr when nothing
    // was asked, the frame due then was already shown, or decoding failed.
    // The frame stays valid until the second Ask after this call.
    const Bitmap* Take();
    // Starts decoding the frame due at the clock time nowMs. A frame asked
    // for and not taken is dropped (it is waited for first).
    void Ask(std::uint32_t nowMs);

private:
    void Run();
    void WaitIdle(std::unique_lock<std::mutex>& lock);

    TqzVideoReader reader_;        // the worker's alone while a frame is asked for
    std::array<Bitmap, 2> frames_; // decoded into in turn
    int slot_ = 0;                 // the frame being decoded or last decoded

    std::thread worker_;
    std::mutex mutex_;
    std::condition_variable asked_;
    std::condition_variable done_;
    // Under mutex_:
    bool pending_ = false;         // a frame was asked for and not yet taken
    bool busy_ = false;            // the worker is decoding it
    bool decoded_ = false;         // the worker gave a new frame
    bool stop_ = false;
    std::uint32_t askedTime_ = 0;
};
