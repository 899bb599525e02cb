/*
 * Moves a fixed set of frames in a circle between the caller and one worker thread: Acquire takes
 * one from Free, Submit puts it in Queued, and Run encodes it and returns it to Free. Once the
 * worker runs, one mutex guards both lists, FirstError, Encoding and Finishing. A frame from
 * Acquire must go back through Submit or GiveBack, or the pool shrinks.
 */
#include "media/EncodeQueue.h"

extern "C" {
#include <libavutil/error.h>
#include <libavutil/frame.h>
}

#include <cerrno>
#include <system_error>

EncodeQueue::EncodeQueue(const AVFrame& prototype, int depth, EncodeFunction encode)
    : Encode(std::move(encode))
{
    // The queued frames and the one being filled.
    for (int i = 0; i < depth + 1; ++i) {
        AVFrame* frame = av_frame_alloc();
        if (!frame)
            return;
        // Frames owns it from here, so the destructor frees it even if its buffer cannot be had.
        Frames.push_back(frame);
        frame->format = prototype.format;
        frame->width = prototype.width;
        frame->height = prototype.height;
        frame->color_range = prototype.color_range;
        if (av_frame_get_buffer(frame, 0) < 0)
            return;
        Free.push_back(frame);
    }
    try {
        Worker = std::thread([this] { Run(); });
    } catch (const std::system_error&) {
        return;
    }
    Ready = true;
}

EncodeQueue::~EncodeQueue()
{
    // The worker must end before the frames it may be encoding are freed.
    Finish();
    for (AVFrame*& frame : Frames)
        av_frame_free(&frame);
}

AVFrame* EncodeQueue::Acquire()
{
    AVFrame* frame = nullptr;
    {
        std::unique_lock<std::mutex> lock(Lock);
        Changed.wait(lock, [this] { return !Free.empty() || Finishing || !Ready; });
        if (Finishing || !Ready)
            return nullptr;
        frame = Free.front();
        Free.pop_front();
    }
    // The encoder may still hold the pixels of a frame it was given: then the
    // frame gets pixels of its own.
    if (av_frame_make_writable(frame) < 0) {
        GiveBack(frame);
        return nullptr;
    }
    return frame;
}

void EncodeQueue::Submit(AVFrame* frame)
{
    {
        std::lock_guard<std::mutex> lock(Lock);
        // Once Finishing is set the worker may be gone, and a queued frame would never be encoded.
        if (Finishing)
            Free.push_back(frame);
        else
            Queued.push_back(frame);
    }
    Changed.notify_all();
}

void EncodeQueue::GiveBack(AVFrame* frame)
{
    {
        std::lock_guard<std::mutex> lock(Lock);
        Free.push_back(frame);
    }
    Changed.notify_all();
}

int EncodeQueue::Error()
{
    std::lock_guard<std::mutex> lock(Lock);
    return FirstError;
}

void EncodeQueue::Drain()
{
    std::unique_lock<std::mutex> lock(Lock);
    Changed.wait(lock, [this] { return Queued.empty() && !Encoding; });
}

int EncodeQueue::Finish()
{
    {
        std::lock_guard<std::mutex> lock(Lock);
        Finishing = true;
    }
    Changed.notify_all();
    // A second call, as from the destructor, finds nothing to join and returns the same error.
    if (Worker.joinable())
        Worker.join();
    std::lock_guard<std::mutex> lock(Lock);
    return FirstError;
}

void EncodeQueue::Run()
{
    for (;;) {
        AVFrame* frame = nullptr;
        bool failed = false;
        {
            std::unique_lock<std::mutex> lock(Lock);
            Changed.wait(lock, [this] { return !Queued.empty() || Finishing; });
            if (Queued.empty())
                return;
            frame = Queued.front();
            Queued.pop_front();
            failed = FirstError != 0;
            // Set under the lock that popped the frame, so Drain cannot see an empty queue and
            // miss this one.
            Encoding = true;
        }
        int rc = 0;
        if (!failed) {
            try {
                rc = Encode(frame);
            } catch (...) {
                // An exception leaving the thread would terminate the program, so it becomes an
                // error code.
                rc = AVERROR(ENOMEM);
            }
        }
        {
            std::lock_guard<std::mutex> lock(Lock);
            if (rc < 0 && FirstError == 0)
                FirstError = rc;
            Encoding = false;
            Free.push_back(frame);
        }
        Changed.notify_all();
    }
}
