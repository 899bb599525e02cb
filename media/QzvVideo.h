#pragma once
// QZV, our own video file: a 20-byte header, then one record a frame. A record
// is the frame's JPEG picture (u32 size + bytes) and, in a video with alpha, the
// frame's alpha plane as an 8-bit grey GIF picture (u32 size + bytes). A frame
// that repeats the one before it is stored as a zero size (two with alpha).
// Slideshow material plays the same everywhere without a video decoder.
#include "platform/Bitmap.h"
#include "platform/JpegImage.h"
#include "platform/WriteFailure.h"

#include <QByteArray>
#include <QFile>
#include <QSize>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <type_traits>
#include <vector>

// The header at the start of the file, little-endian.
struct TqzZipVideoHeader {
    std::uint16_t Magic;      // 0, QzvMagic
    std::uint16_t Version;    // 2, QzvVersion*
    std::int32_t  Width;      // 4
    std::int32_t  Height;     // 8
    std::int32_t  Fps;        // 12, whole frames per second
    std::int32_t  FrameCount; // 16, 0 until the writer is finished
};
static_assert(sizeof(TqzZipVideoHeader) == 20);
static_assert(offsetof(TqzZipVideoHeader, Magic) == 0);
static_assert(offsetof(TqzZipVideoHeader, Version) == 2);
static_assert(offsetof(TqzZipVideoHeader, Width) == 4);
static_assert(offsetof(TqzZipVideoHeader, Height) == 8);
static_assert(offsetof(TqzZipVideoHeader, Fps) == 12);
static_assert(offsetof(TqzZipVideoHeader, FrameCount) == 16);
static_assert(std::is_trivially_copyable_v<TqzZipVideoHeader>);

constexpr std::uint16_t QzvMagic = 0x5156;          // bytes "VQ"
constexpr std::uint16_t QzvVersionOld = 0x0100;     // read as a video without alpha
constexpr std::uint16_t QzvVersionPlain = 0x0200;
constexpr std::uint16_t QzvVersionAlpha = 0x0201;

// Where one frame's pictures lie in the file (a repeated frame points at the
// pictures of the frame it repeats).
struct TqzZipVideoIndexEntry {
    qint64 JpegOffset = 0;
    qint64 JpegSize = 0;
    qint64 AlphaOffset = 0;
    qint64 AlphaSize = 0;
};

class TqzZipVideo {
public:
    TqzZipVideo() = default;
    // An unfinished writer's partial file is removed (the target is left as it
    // was); an open reader is closed.
    ~TqzZipVideo();
    TqzZipVideo(const TqzZipVideo&) = delete;
    TqzZipVideo& operator=(const TqzZipVideo&) = delete;

    // Writing. The video is written beside fileName and takes its place only
    // when FinishVideo succeeds, so an existing file survives a failed run.
    bool CreateVideo(const QString& fileName, int width, int height, int fps, bool hasAlpha);
    // Adds one frame at a JPEG quality of 1..100. An 8-bit frame is made 24-bit
    // first. In a video with alpha the alpha bytes of a 32-bit frame are kept;
    // a frame without alpha is stored fully opaque.
    bool AddFrame(Bitmap& bmp, int quality);
    // Writes the final frame count into the header, closes the file and puts
    // it in place of fileName, unless stop, asked last, says the work was
    // stopped: then the file is dropped and fileName stays as it was (false,
    // ErrorText "Stopped.").
    bool FinishVideo(const TOutputStop& stop);

    // Reading.
    bool OpenVideo(const QString& fileName);
    // Reads the frame index; called right after OpenVideo. Damaged or missing
    // frame data cuts the video before that frame (ErrorText says where).
    void BuildIndex();
    // Frame index into bmp: 24-bit, or 32-bit in a video with alpha. An index
    // past the end wraps, or gives the last frame with Hold set.
    bool GetFrame(int index, Bitmap& bmp);
    // The frame due at timeMs (past the end wrapped, or the last one with
    // Hold); false (nothing decoded) when it is lastIndex.
    bool GetFrameByTime(std::uint32_t timeMs, int& lastIndex, Bitmap& bmp);
    void CloseVideo();

    // The frame number due at timeMs at fps frames per second (halves go up).
    static int FrameIndexAt(std::uint32_t timeMs, int fps);

    QString FileName;
    std::uint16_t Magic = 0;
    std::uint16_t Version = 0;
    int Width = 0;
    int Height = 0;
    int Fps = 0;
    int FrameCount = 0;
    bool HasAlpha = false;
    // An index past the end gives the last frame instead of wrapping.
    bool Hold = false;
    // Frames with a side above this (when positive) are read at the size
    // they are drawn (DrawnPictureSize), decoded reduced: a frame of a few
    // bytes can announce gigabytes of pixels.
    int MaxFrameSide = 0;
    // Frames with a side above this (when positive) are read as their
    // top-left part of at most this many pixels a side, decoded only there
    // (JpegImage::DecodeRegion): all that a canvas of that side keeps of a
    // frame drawn at its own size. Cut before MaxFrameSide applies.
    int CutFrameSide = 0;
    // With CutFrameSide: the size a frame's part is stretched over (when not
    // empty); the part is decoded reduced to the smallest size that still
    // covers it.
    QSize CutFrameCover;
    // The size the frame read last is stored at, before it was cut or
    // brought down.
    QSize StoredFrameSize;
    QString ErrorText;

private:
    bool Fail(const QString& text);
    bool WriteBytes(const void* data, qint64 size);
    bool IsRepeat(Bitmap& bmp);
    bool EncodeAlphaPlane(const Bitmap& bmp, QByteArray& bytes);
    bool ReadAt(qint64 offset, qint64 size, QByteArray& bytes);
    // The frame's alpha plane (its GIF bytes; opaque when empty), read over
    // the part of the stored frame the picture holds, joined to the picture.
    bool MergeAlpha(int index, const QByteArray& alphaBytes, QSize part, Bitmap& picture);

    std::unique_ptr<TOutputFile> writer_; // written beside the target, renamed over it when finished
    std::unique_ptr<QFile> reader_;
    JpegImage jpeg_;
    Bitmap prevFrame_;           // the writer's last frame, for the repeat test
    bool havePrevFrame_ = false;
    Bitmap alphaPlane_;          // 8-bit, grey palette
    std::vector<TqzZipVideoIndexEntry> index_;
    // The frame read last and the bytes and sides it was made from: a frame
    // of the same bytes (a repeat, or a copy stored again) is that picture.
    QByteArray lastJpeg_;
    QByteArray lastAlpha_;
    int lastMaxSide_ = 0;
    int lastCutSide_ = 0;
    QSize lastCutCover_;
    Bitmap lastFrame_;
};
