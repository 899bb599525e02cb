#pragma once
// The one frame source of the program: a QZV video, an animated GIF or a video
// file of the common containers, read by frame number or by time into a bitmap
// the caller names, with the reader's mask or opacity applied to every frame.
//
// Video files go through the video reader libraries (libqzVR.so, libqzVR1.so),
// loaded at run time from the program's folder and bound by name. Many readers
// may be open at once; each open video file takes its own slot in the library.
#include "platform/Bitmap.h"
#include "media/GifFrames.h"
#include "media/QzvVideo.h"

#include <QSize>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

class TqzVideoLibrary;
struct QzVRBitmap;

class TqzVideoReader {
public:
    TqzVideoReader();
    // Closes the source.
    virtual ~TqzVideoReader();
    TqzVideoReader(const TqzVideoReader&) = delete;
    TqzVideoReader& operator=(const TqzVideoReader&) = delete;

    // Opens a ".qzv", GIF (by its bytes, whatever its name says) or video
    // file (by its extension, in any case);
    // an open source is closed first. False on any failure, leaving the
    // reader closed.
    bool Open(const QString& fileName);
    void Close();
    // Writes frame index into bmp (which is resized and may become 32-bit).
    bool GetFrame(int index, Bitmap& bmp);
    // Writes the frame due at timeMs - StartTime into bmp; true only when that
    // frame is not LastFrame.
    bool GetFrameByTime(std::uint32_t timeMs, Bitmap& bmp);
    // Hold: an index past the end gives the last frame; otherwise it wraps.
    // For QZV and library sources.
    void SetLoop(bool hold);

    // Owned by the reader; callers usually read frames into it.
    Bitmap FrameBitmap;
    // A grey picture whose level (tiled over the frame) scales every frame's
    // alpha while MaskEnabled is set.
    Bitmap Mask;
    bool MaskEnabled = false;
    // 255 leaves frames as they are; less scales their alpha.
    std::uint8_t Opacity = 255;
    // Subtracted from every time given to GetFrameByTime (ms).
    std::uint32_t StartTime = 0;
    // Frames with a side above this (when positive) come out at the size they
    // are drawn (DrawnPictureSize): a QZV frame decoded reduced, any other
    // brought down as it is read.
    int MaxFrameSide = 0;
    // Frames with a side above this (when positive) come out as their
    // top-left part of at most this many pixels a side (a QZV frame decoded
    // only there): all that a canvas of that side keeps of a frame drawn at
    // its own size. Cut before MaxFrameSide applies.
    int CutFrameSide = 0;
    // With CutFrameSide: the size a frame's part is stretched over (when not
    // empty); a QZV frame's part is decoded reduced to the smallest size that
    // still covers it.
    QSize CutFrameCover;
    // The size the frame read last is stored at, before it was cut or
    // brought down.
    QSize StoredFrameSize;
    // Memory a caller keeps with the reader; freed with it.
    std::vector<std::uint8_t> UserBuffer;

    QString VideoFileName;
    bool Opened = false;
    // The file is read by the second library build, libqzVR1.so.
    bool NewDecoderUsed = false;
    int TimeLength = 0;        // ms
    int AudioTimeLength = 0;   // ms, 0 for QZV and GIF
    int TotalFrames = 0;
    int LastFrame = -1;

    // The folder holding the video reader libraries; empty means the program's
    // folder. Tests point it at a folder of their own.
    static QString LibraryFolder;

private:
    bool OpenQzv(const QString& fileName);
    bool OpenLibrary(const QString& fileName, const QString& ext);
    bool OpenGif(const QString& fileName);
    void ReleaseSource();
    // Copies the library's frame out at once; the library keeps its picture.
    bool CopyLibraryFrame(const QzVRBitmap* frame, Bitmap& bmp);
    void ApplyAlpha(Bitmap& bmp);
    // A frame the library or the GIF gave, cut to CutFrameSide and brought
    // down to MaxFrameSide.
    bool FitFrame(Bitmap& bmp);
    void ApplyMask(Bitmap& bmp);
    void ApplyOpacity(Bitmap& bmp);

    bool isQzv_ = false;
    bool isLibrary_ = false;
    bool isGif_ = false;
    std::unique_ptr<TqzZipVideo> zipVideo_;
    std::unique_ptr<TqzVideoLibrary> library_;
    std::int32_t libraryIndex_ = -1;
    TqzGifFrames gifFrames_;
    std::vector<int> gifDelays_;
    qint64 gifTotalTime_ = 0;
};
