#include "dialogmodels/PreviewTextureFile.h"

#include <QFile>

#include <algorithm>
#include <cstring>

namespace {

int BytesPerPixel(const Bitmap& picture)
{
    switch (picture.Format()) {
    case PixelFormat::pf32bit:
        return 4;
    case PixelFormat::pf24bit:
        return 3;
    default:
        return 0;
    }
}

bool Fits(const Bitmap& picture, int texWidth, int texHeight)
{
    return !picture.IsEmpty() && BytesPerPixel(picture) > 0 && picture.Width() <= texWidth
           && picture.Height() <= texHeight;
}

} // namespace

bool FillTexDataBytes(const Bitmap& picture, int texWidth, int texHeight, std::vector<std::uint8_t>& bytes)
{
    if (!Fits(picture, texWidth, texHeight)) {
        bytes.clear();
        return false;
    }
    const std::size_t bpp = static_cast<std::size_t>(BytesPerPixel(picture));
    const std::size_t row = static_cast<std::size_t>(texWidth) * bpp;
    const std::size_t used = static_cast<std::size_t>(picture.Width()) * bpp;
    const std::size_t blankRows = static_cast<std::size_t>(texHeight - picture.Height());
    // The buffer of the build before is kept and written over byte by byte:
    // the blank rows below the picture, then its rows from the bottom up,
    // each with its blank tail.
    bytes.resize(row * static_cast<std::size_t>(texHeight));
    std::uint8_t* out = bytes.data();
    std::memset(out, 0, row * blankRows);
    out += row * blankRows;
    for (int y = picture.Height() - 1; y >= 0; --y, out += row) {
        std::memcpy(out, picture.ScanLine(y), used);
        std::memset(out + used, 0, row - used);
    }
    return true;
}

TTexFileWriter::~TTexFileWriter()
{
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        quit_ = true;
        pending_.reset();
        ++generation_;
    }
    wake_.notify_all();
    if (worker_.joinable())
        worker_.join();
}

void TTexFileWriter::Start(const Bitmap& picture, int texWidth, int texHeight, const QString& fileName,
                           std::chrono::milliseconds delay)
{
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        // A write still waiting or running is for an older picture.
        pending_ = Job{picture, texWidth, texHeight, fileName, std::chrono::steady_clock::now() + delay};
        ++generation_;
        ok_ = false;
        if (!worker_.joinable())
            worker_ = std::thread([this] { Run(); });
    }
    wake_.notify_all();
}

bool TTexFileWriter::Finish()
{
    std::unique_lock<std::mutex> lock(mutex_);
    if (!worker_.joinable())
        return ok_;
    now_ = true;
    wake_.notify_all();
    done_.wait(lock, [this] { return !pending_ && !writing_; });
    now_ = false;
    return ok_;
}

void TTexFileWriter::Drop()
{
    std::unique_lock<std::mutex> lock(mutex_);
    pending_.reset();
    ++generation_;
    wake_.notify_all();
    done_.wait(lock, [this] { return !writing_; });
}

void TTexFileWriter::Run()
{
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return quit_ || pending_.has_value(); });
        if (quit_)
            return;
        // Newer jobs move the due time on; a hurry or the end cut it short.
        while (pending_ && !now_ && !quit_ && std::chrono::steady_clock::now() < pending_->Due)
            wake_.wait_until(lock, pending_->Due);
        if (quit_)
            return;
        if (!pending_) {
            done_.notify_all();
            continue;
        }
        const Job job = std::move(*pending_);
        pending_.reset();
        writing_ = true;
        const unsigned generation = generation_;
        lock.unlock();
        const bool ok = Write(job, [this, generation] { return generation_ != generation; });
        lock.lock();
        writing_ = false;
        if (generation_ == generation)
            ok_ = ok;
        done_.notify_all();
    }
}

bool TTexFileWriter::Write(const Job& job, const std::function<bool()>& stopped)
{
    const Bitmap& picture = job.Picture;
    if (!Fits(picture, job.TexWidth, job.TexHeight))
        return false;
    // Rewritten in place and cut to its length at the end: a file of the
    // same size (a preview rebuilt again and again) keeps its pages.
    QFile file(job.FileName);
    if (!file.open(QIODevice::ReadWrite | QIODevice::Unbuffered))
        return false;
    const qint64 bpp = BytesPerPixel(picture);
    const qint64 row = qint64(job.TexWidth) * bpp;
    const qint64 used = qint64(picture.Width()) * bpp;
    // Rows of the texture from the bottom up, written in blocks.
    constexpr qint64 BlockBytes = 1 << 20;
    const qint64 rowsPerBlock = std::max<qint64>(1, BlockBytes / row);
    std::vector<char> block(static_cast<std::size_t>(rowsPerBlock * row));
    for (int top = job.TexHeight - 1; top >= 0;) {
        if (stopped())
            return false;
        const int rows = static_cast<int>(std::min<qint64>(rowsPerBlock, top + 1));
        std::fill(block.begin(), block.begin() + static_cast<std::ptrdiff_t>(rows * row), char(0));
        for (int k = 0; k < rows; ++k) {
            const int y = top - k;
            if (y < picture.Height())
                std::memcpy(block.data() + k * row, picture.ScanLine(y), static_cast<std::size_t>(used));
        }
        if (file.write(block.data(), rows * row) != rows * row)
            return false;
        top -= rows;
    }
    return !stopped() && file.resize(row * job.TexHeight);
}
