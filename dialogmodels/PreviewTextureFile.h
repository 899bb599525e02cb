#pragma once
// The preview's raw texture file without waiting for the disk: the bytes the
// file holds are made once in memory for the engine, while the file itself is
// written beside on a worker thread from the same picture.
#include "platform/Bitmap.h"

#include <QString>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <optional>
#include <mutex>
#include <thread>
#include <vector>

// Fills bytes with the raw texture file of picture laid at the top left of a
// texWidth x texHeight texture (the rest zero): rows from the bottom row up,
// 3 or 4 bytes a pixel by the picture's format. The vector's memory is reused.
// False, and bytes empty, when the picture is larger than the texture or not
// 24- or 32-bit.
bool FillTexDataBytes(const Bitmap& picture, int texWidth, int texHeight, std::vector<std::uint8_t>& bytes);

// Writes the texture file of a picture on its own thread, once no newer
// picture has come for a short while: rebuilds in quick succession (typing,
// dragging) write nothing until the last one. Each Start drops the write
// before it (the file is written again whole); Finish writes at once and
// waits.
class TTexFileWriter {
public:
    TTexFileWriter() = default;
    ~TTexFileWriter();
    TTexFileWriter(const TTexFileWriter&) = delete;
    TTexFileWriter& operator=(const TTexFileWriter&) = delete;

    // The picture is shared, not copied: the caller must not change it. Never
    // waits for the writer.
    void Start(const Bitmap& picture, int texWidth, int texHeight, const QString& fileName,
               std::chrono::milliseconds delay = std::chrono::milliseconds(300));
    // True when the last file was written whole.
    bool Finish();
    // Stops the write in progress or waiting: the file is left as it is
    // (the destructor does the same).
    void Drop();

private:
    struct Job {
        Bitmap Picture;
        int TexWidth = 0, TexHeight = 0;
        QString FileName;
        std::chrono::steady_clock::time_point Due;
    };
    void Run();
    static bool Write(const Job& job, const std::function<bool()>& stopped);
    std::thread worker_;
    std::mutex mutex_;
    std::condition_variable wake_;     // a job, a hurry or the end
    std::condition_variable done_;     // the writer went idle
    std::optional<Job> pending_;
    bool writing_ = false;
    bool now_ = false;                 // write without waiting for the due time
    bool quit_ = false;
    std::atomic<unsigned> generation_{0};   // a newer job or a drop stops a write
    bool ok_ = true;
};
