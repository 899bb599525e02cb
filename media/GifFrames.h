#pragma once
// GIF pictures through giflib: an animated GIF decoded once into one finished
// picture a frame (the frame strip that the frame reader copies from), and the
// 8-bit grey GIF pictures that hold the alpha planes of QZV videos.
#include "platform/Bitmap.h"

#include <QByteArray>
#include <QIODevice>
#include <QString>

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
class TqzGifFrames {
public:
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

    // Frames x logical screen pixels allowed in memory.
    static constexpr qint64 MaxPixels = qint64(1) << 28;

private:
    bool Load(QIODevice& device);

    std::vector<Bitmap> frames_;
};

// A grey plane (8-bit bitmap, one grey level a byte) as a GIF picture with the
// 256-grey palette, so that each pixel's palette index is its level.
bool EncodeGrayGif(const Bitmap& plane, QByteArray& bytes, QString* errorText = nullptr);
// The first picture of a GIF as a grey plane of the GIF's logical screen size:
// each pixel is the grey level of its palette colour (the index itself with
// the grey palette); pixels outside the picture are 255.
bool DecodeGrayGif(const QByteArray& bytes, Bitmap& plane, QString* errorText = nullptr);
