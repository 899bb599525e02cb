#pragma once
// Frames encoded on a worker thread: the caller fills a free frame, queues it
// and goes on to draw the next picture while the worker encodes the queued
// one and writes its packets. At most `depth` frames wait or are being
// encoded, plus the one the caller fills, so memory stays flat however long
// the video is.
//
// The first failure of the worker is kept, and the frames queued after it are
// dropped unencoded: the caller learns of it from Error() at its next frame or
// from Finish() at the end, so no failure is lost.
//
// The AVI and the MPEG writers use it.
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

struct AVFrame;

class EncodeQueue {
public:
    // The first frames of a video are encoded by the caller itself, so that
    // the encoder makes its buffers on the caller's thread: freed with the
    // encoder, their memory returns to the heap the next video draws from
    // rather than to the worker's own.
    static constexpr int FramesEncodedByCaller = 2;

    // Sends one frame to the encoder and writes what it gives back: 0, or a
    // negative FFmpeg error code. Runs on the worker thread only.
    using EncodeFunction = std::function<int(AVFrame* frame)>;

    // Frames of the prototype's pixel format, size and colour range.
    EncodeQueue(const AVFrame& prototype, int depth, EncodeFunction encode);
    // Finishes the queued frames first.
    ~EncodeQueue();
    EncodeQueue(const EncodeQueue&) = delete;
    EncodeQueue& operator=(const EncodeQueue&) = delete;

    // False when the frames or the worker could not be made.
    bool IsReady() const { return Ready; }
    // A free frame for the caller to fill, its pixels its own; waits while all
    // others are queued. nullptr when no frame can be had.
    AVFrame* Acquire();
    // Queues a frame got from Acquire for encoding.
    void Submit(AVFrame* frame);
    // Returns a frame got from Acquire unencoded.
    void GiveBack(AVFrame* frame);
    // The worker's first error; 0 while there is none.
    int Error();
    // Waits until every queued frame is encoded, the worker staying ready for
    // more: the caller may then use the output itself (write other packets).
    void Drain();
    // Waits until every queued frame is encoded, ends the worker and returns
    // its first error (0 for none). Later frames are refused.
    int Finish();

private:
    void Run();

    EncodeFunction Encode;
    std::vector<AVFrame*> Frames;
    std::deque<AVFrame*> Free;
    std::deque<AVFrame*> Queued;
    std::mutex Lock;
    std::condition_variable Changed;
    std::thread Worker;
    int FirstError = 0;
    bool Encoding = false;
    bool Finishing = false;
    bool Ready = false;
};
