#pragma once
// GIF pictures through giflib: an animated GIF decoded once into one finished
// picture a frame (the frame strip that the frame reader copies from), and the
// 8-bit grey GIF pictures that hold the alpha planes of QZV videos.
#include "platform/Bitmap.h"
#include "platform/PixelLimit.h"

#include <QByteArray>
#include <QIODevice>
#include <QImage>
#include <QPoint>
#include <QSize>
#include <QString>

#include <array>
#include <cstdint>
#include <vector>

// An animated GIF composed frame by frame on its logical screen, as a viewer
// shows it: each frame is drawn at its own offsets over what the previous
// frame's disposal method left (keep, restore to background, restore to the
// picture before it), skipping the frame's transparent pixels.
//
// When the first frame has a transparent colour the frames are 32-bit: pixels
// that no frame has covered (or that a disposal cleared) have alpha 0 and the
// first frame's transparent colour, drawn pixels alpha 255. Otherwise the
// frames are 24-bit and uncovered pixels are white.
//
// The frames are as large as the logical screen, unless that screen is far
// larger than what the pictures draw (beyond 2048 x 2048 pixels and more than
// 64 screen pixels a drawn pixel): then they are the rectangle the pictures
// cover, and a file whose pictures are spread too thinly even for that is
// refused. Only the parts each frame changes are kept, so memory follows what
// the file draws; CopyFrame builds a frame from them (reading the frames in
// order costs one frame's copy each). One object serves one thread.
class TqzGifFrames {
public:
    // A GIF file, held first to the picture rule (PictureFileRefusal): a
    // file the Add command refuses is refused with its reason.
    bool LoadFromFile(const QString& fileName);
    bool LoadFromBytes(const QByteArray& bytes);
    void Clear();

    // Writes frame index (0 <= index < FrameCount) into dest, which takes the
    // frame's size and format. False for an index outside the frames.
    bool CopyFrame(int index, Bitmap& dest) const;

    int FrameWidth = 0;   // the logical screen
    int FrameHeight = 0;
    int FrameCount = 0;
    bool HasAlpha = false;
    // Each frame's delay in ms: hundredths of a second x 10; 0 becomes 10 and
    // a frame without a readable delay gets 100.
    std::vector<int> Delays;
    QString ErrorText;

    // Frames x frame pixels allowed (what reading every frame costs): as
    // many as one picture may have (PixelLimit.h).
    static constexpr qint64 MaxPixels = MaxPicturePixels;

private:
    bool Load(QIODevice& device);

    // The pixels (32-bit, as composed) of one rectangle a frame changed.
    struct Patch {
        QPoint At;
        QImage Pixels;
    };
    std::vector<Patch> patches_;
    std::vector<size_t> firstPatch_;  // frame i's patches: [firstPatch_[i], firstPatch_[i + 1])
    std::array<std::uint8_t, 4> background_{0xFF, 0xFF, 0xFF, 0xFF};  // B, G, R, A of the empty screen
    mutable Bitmap cache_;            // the last frame built, 32-bit
    mutable int cacheIndex_ = -1;
};

// A grey plane (8-bit bitmap, one grey level a byte) as a GIF picture with the
// 256-grey palette, so that each pixel's palette index is its level.
bool EncodeGrayGif(const Bitmap& plane, QByteArray& bytes, QString* errorText = nullptr);
// The first picture of a GIF as a grey plane: each pixel is the grey level of
// its palette colour (the index itself with the grey palette); pixels outside
// the picture are 255. The plane is width x height when both are given (the
// picture drawn at its offsets, clipped), else the GIF's logical screen, cut
// to the picture as TqzGifFrames does when the screen is far larger.
bool DecodeGrayGif(const QByteArray& bytes, Bitmap& plane, QString* errorText = nullptr, int width = 0,
                   int height = 0);
// The top-left part.width() x part.height() of the plane DecodeGrayGif gives
// without a size (level `beyond`, black unless told, where the part reaches
// past that plane: on every row, those the picture covers or not), taken at
// size by keeping every n-th row and column (the nearest one): rows are decoded
// one at a time into one line and only up to the last one the part needs, so
// a plane far larger than the part costs the part's rows, not the whole
// plane. Refused (false, with the reason) when the rows that must be decoded
// to get there hold more than maxDecodedPixels pixels.
bool DecodeGrayGifPart(const QByteArray& bytes, Bitmap& plane, QSize part, QSize size, qint64 maxDecodedPixels,
                       QString* errorText = nullptr, std::uint8_t beyond = 0);

// One frame of a GIF as it is stored: its own rectangle at its own size, not
// composed with the frames before it.
struct TGifRawFrame {
    // 8-bit with the frame's palette, or 32-bit when the frame has a
    // transparent colour (alpha 0 where the pixel's palette index is that
    // colour, 255 elsewhere).
    Bitmap Picture;
    int Delay = 0;          // hundredths of a second, 0 without a control block
    bool Disposal = true;   // restores the background, or has no control block
};
// The number of frames of a GIF file; 0 when it cannot be read as one.
int GifRawFrameCount(const QString& fileName);
// Frame index of the file; false (an empty frame) for an unreadable file or
// an index outside the frames.
bool ReadGifRawFrame(const QString& fileName, int index, TGifRawFrame& frame);
