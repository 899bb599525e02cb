#pragma once
// Thumbnails of photos drawn on the thumbnail workers, in an order the owner may
// change while they are being drawn (the photos on screen first).
//
// A thumbnail belongs to the very bytes it was drawn from: the queue keeps a
// reference to them, so while it is queued or waits to be taken their buffer
// cannot be reused, and a photo whose bytes were replaced or changed since (a
// change detaches from the shared buffer) no longer matches it. The owner uses
// the queue from one thread; the drawing runs on the workers.
#include <QByteArray>
#include <QImage>

#include <functional>
#include <memory>
#include <vector>

class ThumbnailQueue {
public:
    ThumbnailQueue();
    // Work still running finishes on its own and is dropped.
    ~ThumbnailQueue();
    ThumbnailQueue(const ThumbnailQueue&) = delete;
    ThumbnailQueue& operator=(const ThumbnailQueue&) = delete;

    // Forgets every thumbnail, queued, running or finished, and draws from now
    // on at this side and with or without smoothing.
    void Reset(int size, bool optimize);
    int Size() const;
    bool Optimize() const;

    // Queues the thumbnail of bytes, at the front or the back; a thumbnail the
    // queue already knows only moves to the front when asked (if not begun).
    void Add(const QByteArray& bytes, bool front = false);
    // At most this many workers draw at once (at least one); 0 gives the
    // drawing every worker of the pool again. Workers beyond a lowered limit
    // stop after the thumbnail they are drawing; a raised one starts more for
    // what is queued.
    void SetMostWorkers(int most);
    // Forgets the thumbnails whose bytes keep() refuses.
    void Keep(const std::function<bool(const QByteArray&)>& keep);
    // True while the thumbnail of bytes is queued, being drawn or not taken.
    bool Contains(const QByteArray& bytes) const;
    // Thumbnails known and not taken yet.
    int Count() const;
    // Workers started on the queue and not yet ended: never more than the
    // limit (SetMostWorkers) once it was set.
    int Workers() const;

    // The thumbnail of bytes, taken from the queue: waits while a worker draws
    // it, and draws it here when no worker has begun on it (or it was never
    // queued). False when the bytes do not decode (thumbnail left unchanged).
    bool Take(const QByteArray& bytes, QImage& thumbnail);

    struct Finished {
        QByteArray Bytes;
        QImage Thumbnail;  // null when the bytes do not decode
    };
    // The thumbnails finished since the last call, taken from the queue.
    std::vector<Finished> TakeFinished();

    // Called on a worker thread when a thumbnail is finished while none was
    // waiting to be taken by TakeFinished (so once for a batch). It must only
    // post work to the owner's thread.
    void SetNotify(std::function<void()> notify);

    // What the queue shares with its workers (they keep it while they run).
    struct State;

private:
    std::shared_ptr<State> state;
};
