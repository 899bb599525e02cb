/*
 * Writes and reads videos stored as a fixed header followed by length-prefixed frame records. A
 * writing run goes CreateVideo, AddFrame for the pictures in order, then FinishVideo, which goes
 * back to fill in the frame count. A reading run goes OpenVideo, BuildIndex, then GetFrame or
 * GetFrameByTime: the index turns a frame number into file offsets, and the JPEG and GIF bytes
 * found there are decoded and joined. One object does one of the two at a time, as CreateVideo and
 * OpenVideo both drop the writer and the reader left from before; both sides share FrameCount,
 * HasAlpha and jpeg_.
 */
#include "media/QzvVideo.h"
#include "platform/WriteFailure.h"

#include "imaging/DrawnPicture.h"
#include "media/GifFrames.h"

#include <QFileInfo>

#include <algorithm>
#include <bit>
#include <climits>
#include <cstring>

static_assert(std::endian::native == std::endian::little, "QZV records are written as they lie in memory");

namespace {

// Also the offset of the first record, where BuildIndex starts.
constexpr qint64 HeaderSize = sizeof(TqzZipVideoHeader);

// Takes a little-endian u32 out of 4 bytes.
std::uint32_t U32At(const QByteArray& bytes)
{
    // Copied rather than cast, since the bytes need not be aligned for a u32. The caller must pass
    // at least 4 bytes; ReadAt guarantees that by failing on a short read.
    std::uint32_t value = 0;
    std::memcpy(&value, bytes.constData(), sizeof value);
    return value;
}

} // namespace

TqzZipVideo::~TqzZipVideo()
{
    // A QSaveFile that was never committed removes its partial file.
    writer_.reset();
    CloseVideo();
}

// Returns false so that a caller can store the reason and leave in one statement.
bool TqzZipVideo::Fail(const QString& text)
{
    ErrorText = text;
    return false;
}

int TqzZipVideo::FrameIndexAt(std::uint32_t timeMs, int fps)
{
    // Without a usable rate every time maps to the first frame.
    if (fps <= 0)
        return 0;
    // timeMs / 1000 x fps + 0.5, truncated, in whole numbers so that halves go up exactly.
    const std::uint64_t index = (std::uint64_t(timeMs) * std::uint64_t(fps) + 500) / 1000;
    // At 25 fps, 19 ms gives (475 + 500) / 1000 = 0 and 20 ms gives (500 + 500) / 1000 = 1. The
    // product of two 32-bit values fits in 64 bits, but the quotient may exceed an int, so it is
    // capped.
    return index > std::uint64_t(INT_MAX) ? INT_MAX : static_cast<int>(index);
}

// ---- Writing ----------------------------------------------------------------

bool TqzZipVideo::CreateVideo(const QString& fileName, int width, int height, int fps, bool hasAlpha)
{
    ErrorText.clear();
    // Dropping an unfinished writer first means a refused size or a failed open leaves no writer,
    // and AddFrame then fails instead of adding to the earlier file.
    writer_.reset();
    CloseVideo();
    havePrevFrame_ = false;
    prevFrame_ = Bitmap();
    FileName = fileName;
    FrameCount = 0;
    if (width <= 0 || height <= 0 || fps <= 0)
        return Fail(QStringLiteral("Invalid QZV video size or frame rate: %1 x %2 at %3 fps")
                        .arg(width).arg(height).arg(fps));

    auto file = std::make_unique<TOutputFile>(fileName);
    if (!file->open(QIODevice::WriteOnly))
        return Fail(QStringLiteral("Cannot create the QZV file %1: %2").arg(fileName, file->errorString()));

    Magic = QzvMagic;
    Version = hasAlpha ? QzvVersionAlpha : QzvVersionPlain;
    Width = width;
    Height = height;
    Fps = fps;
    HasAlpha = hasAlpha;
    TqzZipVideoHeader header{};
    header.Magic = Magic;
    header.Version = Version;
    header.Width = width;
    header.Height = height;
    header.Fps = fps;
    // A placeholder that keeps the 20 bytes occupied; FinishVideo overwrites it in place, so the
    // header size must not change between the two.
    header.FrameCount = 0;
    // The writer must be in place before the header goes out, because WriteBytes writes through
    // it.
    writer_ = std::move(file);
    if (!WriteBytes(&header, sizeof header)) {
        writer_.reset();
        return false;
    }
    alphaPlane_ = Bitmap();
    return true;
}

// A short write counts as a failure, so true means that all size bytes were accepted.
bool TqzZipVideo::WriteBytes(const void* data, qint64 size)
{
    if (!writer_)
        return Fail(QStringLiteral("The QZV file is not open for writing"));
    if (writer_->write(static_cast<const char*>(data), size) != size)
        return Fail(QStringLiteral("Cannot write the QZV file %1: %2").arg(FileName, writer_->errorString()));
    return true;
}

// Whether bmp repeats the frame written before it. Every byte of every pixel is
// compared, so a change anywhere, alpha included, gives a new frame.
bool TqzZipVideo::IsRepeat(Bitmap& bmp)
{
    // The caller's bitmap itself is converted, so the encoding steps after this test see 24-bit or
    // 32-bit pixels.
    if (bmp.Format() != PixelFormat::pf32bit)
        bmp.SetPixelFormat(PixelFormat::pf24bit);
    // Format and size are compared first: rows of different lengths cannot be compared byte by
    // byte, and the havePrevFrame_ test keeps a video's first frame from counting as a repeat.
    bool same = havePrevFrame_ && prevFrame_.Format() == bmp.Format() && prevFrame_.Width() == bmp.Width()
                && prevFrame_.Height() == bmp.Height();
    // Just the pixel bytes of a row are compared, for example 640 x 4 = 2560 in a 32-bit frame, so
    // padding at a row's end cannot make equal frames differ.
    const size_t rowBytes = static_cast<size_t>(bmp.Width()) * static_cast<size_t>(bmp.BytesPerPixel());
    for (int y = 0; same && y < bmp.Height(); ++y)
        same = std::memcmp(prevFrame_.ScanLine(y), std::as_const(bmp).ScanLine(y), rowBytes) == 0;
    if (!same) {
        prevFrame_ = bmp;
        havePrevFrame_ = true;
    }
    return same;
}

bool TqzZipVideo::EncodeAlphaPlane(const Bitmap& bmp, QByteArray& bytes)
{
    const int w = bmp.Width(), h = bmp.Height();
    // The plane is kept between frames and made again when the frame size changes.
    if (alphaPlane_.Width() != w || alphaPlane_.Height() != h || alphaPlane_.Format() != PixelFormat::pf8bit)
        alphaPlane_ = Bitmap(w, h, PixelFormat::pf8bit);
    if (alphaPlane_.IsEmpty())
        return false;
    for (int y = 0; y < h; ++y) {
        std::uint8_t* dst = alphaPlane_.ScanLine(y);
        // Alpha is the fourth byte of a 32-bit pixel: pixel 2 takes its value from byte 2 x 4 + 3
        // = 11.
        if (bmp.Format() == PixelFormat::pf32bit) {
            const std::uint8_t* src = bmp.ScanLine(y);
            for (int x = 0; x < w; ++x)
                dst[x] = src[x * 4 + 3];
        } else {
            std::memset(dst, 0xFF, static_cast<size_t>(w)); // a frame without alpha is opaque
        }
    }
    return EncodeGrayGif(alphaPlane_, bytes);
}

bool TqzZipVideo::AddFrame(Bitmap& bmp, int quality)
{
    ErrorText.clear();
    if (!writer_)
        return Fail(QStringLiteral("The QZV file is not open for writing"));
    if (bmp.IsEmpty())
        return Fail(QStringLiteral("The frame has no pixels"));
    // The header holds the count as a signed 32-bit number, so one more frame could not be
    // recorded.
    if (FrameCount == INT_MAX)
        return Fail(QStringLiteral("The QZV file holds as many frames as it can"));

    // Must come before any encoding: it may convert bmp, and a repeat needs no pictures, just 4
    // zero bytes, or 8 with alpha, where the second zero stands for the alpha size.
    if (IsRepeat(bmp)) {
        const std::uint32_t zeros[2] = {0, 0};
        if (!WriteBytes(zeros, HasAlpha ? 8 : 4))
            return false;
        ++FrameCount;
        return true;
    }

    // An alpha plane that cannot be encoded is stored empty; it reads back opaque.
    QByteArray alphaBytes;
    if (HasAlpha && !EncodeAlphaPlane(bmp, alphaBytes))
        alphaBytes.clear();

    // Both pictures are encoded before the first byte of the record is written, so a frame that
    // cannot be encoded leaves no partial record in the file.
    if (!jpeg_.Encode(bmp, quality))
        return Fail(jpeg_.ErrorText);
    const QByteArray& jpegBytes = jpeg_.Bytes();
    // The size goes before the bytes because records have no other separator; the reader finds the
    // next record by adding sizes up.
    const auto jpegSize = static_cast<std::uint32_t>(jpegBytes.size());
    if (!WriteBytes(&jpegSize, 4) || !WriteBytes(jpegBytes.constData(), jpegBytes.size()))
        return false;
    if (HasAlpha) {
        const auto alphaSize = static_cast<std::uint32_t>(alphaBytes.size());
        if (!WriteBytes(&alphaSize, 4) || !WriteBytes(alphaBytes.constData(), alphaBytes.size()))
            return false;
    }
    // Counted after the whole record is written, because FinishVideo puts this number into the
    // header.
    ++FrameCount;
    return true;
}

bool TqzZipVideo::FinishVideo(const TOutputStop& stop)
{
    ErrorText.clear();
    if (!writer_)
        return Fail(QStringLiteral("The QZV file is not open for writing"));
    TqzZipVideoHeader header{};
    header.Magic = Magic;
    header.Version = Version;
    header.Width = Width;
    header.Height = Height;
    header.Fps = Fps;
    header.FrameCount = FrameCount;
    // Goes back over the header CreateVideo wrote. The fields are filled again from the members,
    // so changing Width, Height or Fps between the two calls changes what the finished file says.
    bool ok = writer_->seek(0);
    if (!ok)
        Fail(QStringLiteral("Cannot write the QZV file %1: %2").arg(FileName, writer_->errorString()));
    ok = ok && WriteBytes(&header, sizeof header);
    // Asked after the last write and just before the commit, the step that replaces the target;
    // commit itself gets NoStop, so the question is settled here.
    if (ok && stop.Stopped()) {
        writer_->cancelWriting();
        ok = Fail(QStringLiteral("Stopped."));
    }
    if (ok && !writer_->commit(NoStop))
        ok = Fail(QStringLiteral("Cannot save the QZV file %1: %2").arg(FileName, writer_->errorString()));
    // Reached on success and failure alike: after a failure the uncommitted file goes with the
    // writer, and a new video needs CreateVideo again.
    writer_.reset();
    prevFrame_ = Bitmap();
    havePrevFrame_ = false;
    alphaPlane_ = Bitmap();
    return ok;
}

// ---- Reading ----------------------------------------------------------------

bool TqzZipVideo::OpenVideo(const QString& fileName)
{
    ErrorText.clear();
    // Reading and writing exclude each other on one object; a video still being written is
    // abandoned here.
    writer_.reset();
    CloseVideo();
    if (!QFileInfo(fileName).isFile())
        return Fail(QStringLiteral("The QZV file does not exist: ") + fileName);
    FileName = fileName;
    auto file = std::make_unique<QFile>(fileName);
    if (!file->open(QIODevice::ReadOnly))
        return Fail(QStringLiteral("Cannot open the QZV file %1: %2").arg(fileName, file->errorString()));

    TqzZipVideoHeader header{};
    // A file shorter than the header fails on the size test before its fields are looked at.
    if (file->read(reinterpret_cast<char*>(&header), HeaderSize) != HeaderSize || header.Magic != QzvMagic)
        return Fail(QStringLiteral("Not a QZV video file: ") + fileName);
    if (header.Version != QzvVersionOld && header.Version != QzvVersionPlain && header.Version != QzvVersionAlpha)
        return Fail(QStringLiteral("Unknown QZV version %1: %2").arg(header.Version, 4, 16, QLatin1Char('0')).arg(fileName));
    // Times become frame numbers through the frame rate.
    if (header.Fps <= 0)
        return Fail(QStringLiteral("Bad frame rate %1 in the QZV file: %2").arg(header.Fps).arg(fileName));

    Magic = header.Magic;
    Version = header.Version;
    Width = header.Width;
    Height = header.Height;
    Fps = header.Fps;
    // A negative count is taken as no frames. Until BuildIndex has run this is just what the
    // header claims, and GetFrame refuses to work while the index is empty.
    FrameCount = std::max(header.FrameCount, 0);
    HasAlpha = Version == QzvVersionAlpha;
    // Handed over after all checks, so a refused file leaves no reader, and GetFrame fails on
    // that.
    reader_ = std::move(file);
    return true;
}

bool TqzZipVideo::ReadAt(qint64 offset, qint64 size, QByteArray& bytes)
{
    // Subtracting from the file size avoids an overflow that offset + size could have; the test
    // before it keeps the difference from being negative. In a file of 100 bytes, offset 90 with
    // size 10 passes and size 11 fails. Checking first also keeps a huge stored size from asking
    // for a buffer.
    if (!reader_ || offset < 0 || size < 0 || offset > reader_->size() || size > reader_->size() - offset)
        return false;
    if (!reader_->seek(offset))
        return false;
    bytes = reader_->read(size);
    return bytes.size() == size;
}

// Walks the records from size to size without decoding, and stops at the first one that does not
// fit. FrameCount then becomes the number of entries, so a number below it can be used in index_
// directly.
void TqzZipVideo::BuildIndex()
{
    index_.clear();
    if (!reader_) {
        FrameCount = 0;
        return;
    }
    const int declared = FrameCount;
    const qint64 fileSize = reader_->size();
    const qint64 smallestRecord = HasAlpha ? 8 : 4;
    // The reservation is bounded by what the file could hold, not by the header alone: 100 bytes
    // without alpha leave room for (100 - 20) / 4 = 20 records, even if a million are declared.
    index_.reserve(static_cast<size_t>(std::clamp<qint64>((fileSize - HeaderSize) / smallestRecord, 0, declared)));

    qint64 pos = HeaderSize; // start of the next record
    QByteArray bytes;
    // Moves pos on only when the four bytes were read.
    auto readU32 = [&](std::uint32_t& value) {
        if (!ReadAt(pos, 4, bytes))
            return false;
        value = U32At(bytes);
        pos += 4;
        return true;
    };
    for (int i = 0; i < declared; ++i) {
        TqzZipVideoIndexEntry entry;
        std::uint32_t jpegSize = 0;
        if (!readU32(jpegSize))
            break;
        // With alpha, a first picture of 1000 bytes has its size at 20 and its data at 24; the
        // alpha size follows at 1024, a GIF of 300 bytes at 1028, and the next record starts at
        // 1328.
        if (jpegSize > 0) {
            // The picture must be there and begin like a JPEG picture.
            if (jpegSize < 2 || !ReadAt(pos, 2, bytes) || std::uint8_t(bytes[0]) != 0xFF
                || std::uint8_t(bytes[1]) != 0xD8 || qint64(jpegSize) > fileSize - pos)
                break;
            entry.JpegOffset = pos;
            entry.JpegSize = jpegSize;
            pos += jpegSize;
            if (HasAlpha) {
                std::uint32_t alphaSize = 0;
                if (!readU32(alphaSize) || qint64(alphaSize) > fileSize - pos)
                    break;
                entry.AlphaOffset = pos;
                entry.AlphaSize = alphaSize;
                pos += alphaSize;
            }
        } else {
            // A repeat of the frame before; the first frame has none to repeat.
            std::uint32_t unused = 0;
            if (i == 0 || (HasAlpha && !readU32(unused)))
                break;
            // Copying the previous entry makes a run of repeats all point at the last stored
            // pictures, so GetFrame needs no search backwards.
            entry = index_.back();
        }
        index_.push_back(entry);
    }
    FrameCount = static_cast<int>(index_.size());
    if (FrameCount < declared)
        ErrorText = QStringLiteral("The QZV file is damaged or incomplete: %1 of its %2 frames can be read: %3")
                        .arg(FrameCount).arg(declared).arg(FileName);
}

bool TqzZipVideo::GetFrame(int index, Bitmap& bmp)
{
    ErrorText.clear();
    if (!reader_ || FrameCount <= 0 || index_.empty())
        return Fail(QStringLiteral("The QZV video has no frames"));
    if (index < 0)
        return Fail(QStringLiteral("No frame %1 in the QZV video").arg(index));
    // With 10 frames, index 23 gives frame 3, or frame 9 with Hold.
    if (index >= FrameCount)
        index = Hold ? FrameCount - 1 : index % FrameCount;
    const TqzZipVideoIndexEntry& entry = index_[static_cast<size_t>(index)];

    QByteArray bytes, alphaBytes;
    if (!ReadAt(entry.JpegOffset, entry.JpegSize, bytes))
        return Fail(QStringLiteral("Cannot read frame %1 of the QZV file %2").arg(index).arg(FileName));
    if (HasAlpha && entry.AlphaSize > 0 && !ReadAt(entry.AlphaOffset, entry.AlphaSize, alphaBytes))
        return Fail(QStringLiteral("Cannot read the alpha of frame %1 of the QZV file %2").arg(index).arg(FileName));
    // The bytes are compared, not the index, so repeats hit too. The three size settings belong to
    // the test because the same bytes decode to another picture when they change.
    if (!lastFrame_.IsEmpty() && bytes == lastJpeg_ && alphaBytes == lastAlpha_ && MaxFrameSide == lastMaxSide_
        && CutFrameSide == lastCutSide_ && CutFrameCover == lastCutCover_) {
        bmp = lastFrame_;
        return true;
    }
    // An empty lastFrame_ switches the shortcut off, so a failure further down cannot leave an
    // outdated picture to be returned later.
    lastFrame_ = Bitmap();
    Bitmap picture;
    bool decoded = jpeg_.LoadFromBytes(bytes);
    // The part of the stored frame that is read: all of it, or its top-left
    // cut, reduced as far as it still covers what it is stretched over.
    QSize part(jpeg_.Width(), jpeg_.Height());
    if (decoded) {
        StoredFrameSize = part;
        JpegScale scale = JpegScale::FullSize;
        if (CutFrameSide > 0) {
            // Each side is limited on its own: 4000 x 3000 with a CutFrameSide of 3500 becomes
            // 3500 x 3000.
            part = part.boundedTo(QSize(CutFrameSide, CutFrameSide));
            if (!CutFrameCover.isEmpty())
                scale = JpegImage::ScaleToCover(part.width(), part.height(), CutFrameCover.width(),
                                                CutFrameCover.height());
        }
        // A cut or reduced frame goes through DecodeRegion and is then fitted to MaxFrameSide; an
        // untouched one leaves that limit to DecodeJpegDrawn.
        if (part != StoredFrameSize || scale != JpegScale::FullSize)
            decoded = jpeg_.DecodeRegion(picture, QRect(QPoint(0, 0), part), PixelFormat::pf24bit, scale)
                      && (MaxFrameSide <= 0 || FitDrawnSize(picture, MaxFrameSide));
        else
            decoded = DecodeJpegDrawn(jpeg_, MaxFrameSide, picture);
    }
    if (!decoded)
        return Fail(QStringLiteral("Frame %1 of the QZV file is damaged: %2").arg(index).arg(jpeg_.ErrorText));
    // jpeg_ must still hold this frame, since MergeAlpha compares part with its size.
    if (HasAlpha && !MergeAlpha(index, alphaBytes, part, picture))
        return false;
    // Remembered once the picture is complete, alpha included.
    lastJpeg_ = bytes;
    lastAlpha_ = alphaBytes;
    lastMaxSide_ = MaxFrameSide;
    lastCutSide_ = CutFrameSide;
    lastCutCover_ = CutFrameCover;
    lastFrame_ = picture;
    bmp = picture;
    return true;
}

// Builds a 32-bit picture from the decoded 24-bit one and a plane of the same width and height. A
// frame stored at 4000 x 3000 but decoded to 1000 x 750 takes the partial path, so that plane and
// picture match pixel for pixel.
bool TqzZipVideo::MergeAlpha(int index, const QByteArray& alphaBytes, QSize part, Bitmap& picture)
{
    const int w = picture.Width(), h = picture.Height();
    Bitmap plane;
    if (!alphaBytes.isEmpty()) {
        QString gifError;
        // The plane is made at the frame's size whatever screen the GIF
        // claims; what lies outside its picture is white: opaque. A frame
        // read smaller or cut takes the plane's rows and columns as it does
        // its own, one line of the plane in memory at a time.
        const bool whole = part == QSize(jpeg_.Width(), jpeg_.Height()) && part == QSize(w, h);
        if (!(whole ? DecodeGrayGif(alphaBytes, plane, &gifError, w, h)
                    : DecodeGrayGifPart(alphaBytes, plane, part, QSize(w, h), JpegImage::MaxPixels, &gifError, 0xFF)))
            return Fail(QStringLiteral("The alpha of frame %1 of the QZV file is damaged: %2").arg(index).arg(gifError));
    } else {
        plane = Bitmap(w, h, PixelFormat::pf8bit); // white: opaque
    }
    Bitmap result(w, h, PixelFormat::pf32bit);
    if (result.IsEmpty() || plane.IsEmpty())
        return Fail(QStringLiteral("Out of memory for frame %1 of the QZV file").arg(index));
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* src = picture.ScanLine(y);
        const std::uint8_t* alpha = std::as_const(plane).ScanLine(y);
        std::uint8_t* dst = result.ScanLine(y);
        // Colours move from 3 to 4 bytes a pixel: pixel 2 goes from bytes 6 to 8 into bytes 8 to
        // 10, and its alpha into byte 11.
        for (int x = 0; x < w; ++x) {
            dst[x * 4] = src[x * 3];
            dst[x * 4 + 1] = src[x * 3 + 1];
            dst[x * 4 + 2] = src[x * 3 + 2];
            dst[x * 4 + 3] = alpha[x];
        }
    }
    picture = result;
    return true;
}

// The caller keeps lastIndex between calls; starting it at -1 makes the first call decode, as a
// due index is not negative. False can mean that the frame is unchanged or that GetFrame failed.
bool TqzZipVideo::GetFrameByTime(std::uint32_t timeMs, int& lastIndex, Bitmap& bmp)
{
    // The frame a time past the end stands for: a video of one frame (or one
    // held at its end) is decoded once, not again at every frame time.
    int index = FrameIndexAt(timeMs, Fps);
    // Wrapped before the comparison, so lastIndex holds a real frame number and not a count that
    // keeps growing with time.
    if (FrameCount > 0 && index >= FrameCount)
        index = Hold ? FrameCount - 1 : index % FrameCount;
    if (index == lastIndex)
        return false;
    // Set before decoding, so a damaged frame is tried once and not again at every call while it
    // is due.
    lastIndex = index;
    return GetFrame(index, bmp);
}

// Drops the reader, the index and the cached pictures, but leaves the writer and the public fields
// such as FrameCount as they are. May be called with nothing open.
void TqzZipVideo::CloseVideo()
{
    reader_.reset();
    index_.clear();
    lastJpeg_.clear();
    lastAlpha_.clear();
    lastFrame_ = Bitmap();
    alphaPlane_ = Bitmap();
}
