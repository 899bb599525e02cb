#pragma once
// The frames of a QZV background decoded one preview step ahead, on a thread
// kept for as long as the video is open: each step takes the frame asked for
// by the step before and asks for the frame due now, which is decoded while
// the step draws. Starting a thread for every step would cost more than the
// decoding itself on a busy machine; and when the worker has not had its turn
// by the next step, the step decodes the frame itself rather than wait.
//
// A background loops for as long as its page shows: when all of a video's
// frames fit in KeptFramesBytes (64 MiB), each frame is kept once decoded and the
// later rounds decode nothing.
//
// Frames come out in 32 bits (opaque where the video has no alpha), the
// layout a 32-bit texture takes as it is: the widening is done once, off the
// drawing thread where it can be, not by GL on every upload.
//
// The worker makes no GL call.
#include "media/QzvVideo.h"
#include "platform/Bitmap.h"

#include <QString>

#include <array>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

class TBackgroundFrameAhead {
public:
    // The memory the decoded frames of one video may keep (read by Open).
    std::int64_t KeptFramesBytes = std::int64_t(64) << 20;

    TBackgroundFrameAhead() = default;
    ~TBackgroundFrameAhead();
    TBackgroundFrameAhead(const TBackgroundFrameAhead&) = delete;
    TBackgroundFrameAhead& operator=(const TBackgroundFrameAhead&) = delete;

    // Opens the QZV video with the clock time its first frame is due at (that
    // frame counts as shown) and starts the worker; false (and closed) when
    // the file holds no frame or no thread can be started.
    bool Open(const QString& fileName, std::uint32_t startTime);
    // Stops the worker (after the frame it is decoding), closes the video and
    // frees the kept frames.
    void Close();
    bool IsOpen() const { return worker_.joinable(); }
    // True when the video's frames are kept once decoded.
    bool KeepsFrames() const { return !kept_.empty(); }

    // The frame asked for by the last Ask; nullptr when nothing was asked,
    // the frame due then was the one shown last, or decoding failed. The
    // frame stays valid until the second Ask after this call.
    const Bitmap* Take();
    // Starts on the frame due at the clock time nowMs. A frame asked for and
    // not taken is dropped.
    void Ask(std::uint32_t nowMs);

private:
    enum class TJob { None, Asked, Decoding, Done };
    void Run();
    // Decodes the frame asked for; by the worker, or by the step itself when
    // the worker has not started on it.
    void Decode();
    void WaitDecoded(std::unique_lock<std::mutex>& lock);

    TqzZipVideo video_;                      // used by whoever decodes
    std::uint32_t startTime_ = 0;
    int shownIndex_ = 0;                     // the frame number shown last, counted on over the rounds
    std::vector<std::optional<Bitmap>> kept_; // by frame, when the whole video fits
    std::array<Bitmap, 2> frames_;           // decoded into in turn when frames are not kept
    int slot_ = 0;

    std::thread worker_;
    std::mutex mutex_;
    std::condition_variable asked_;
    std::condition_variable done_;
    // Under mutex_; the others change only while no one decodes:
    TJob job_ = TJob::None;
    bool stop_ = false;
    int askedFrame_ = 0;                     // the frame to decode, within the video
    const Bitmap* result_ = nullptr;         // what the next Take gives
};
