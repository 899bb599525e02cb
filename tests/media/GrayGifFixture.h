#pragma once
// Grey GIF planes (the masks of stage pictures and the alpha of QZV videos)
// that announce more than they hold, for the tests and the fuzz seeds.
#include "media/GifFrames.h"
#include "platform/Bitmap.h"

#include <QByteArray>

// A grey GIF (as EncodeGrayGif writes it) whose screen and picture announce
// height rows (interlaced when asked) while its data holds only the rows of
// top: a few bytes that a reader of the whole picture would fill out to
// top.Width() x height pixels. Empty when top cannot be encoded.
inline QByteArray GrayGifAnnouncing(const Bitmap& top, int height, bool interlaced = false)
{
    QByteArray bytes;
    if (!EncodeGrayGif(top, bytes))
        return {};
    // The header (6 bytes), the screen (7, its height at 8), the grey palette
    // (768), then the picture's descriptor: its height at 7 and its flags at 9.
    constexpr int screen = 6, picture = 6 + 7 + 768;
    if (bytes.size() < picture + 10 || bytes[picture] != ',')
        return {};
    for (int at : {screen + 2, picture + 7}) {
        bytes[at] = static_cast<char>(height & 0xFF);
        bytes[at + 1] = static_cast<char>((height >> 8) & 0xFF);
    }
    if (interlaced)
        bytes[picture + 9] = static_cast<char>(bytes[picture + 9] | 0x40);
    return bytes;
}

// A grey GIF whose picture (as EncodeGrayGif writes it) is placed at `at` on a
// logical screen of `screen` pixels; the screen around the picture holds no
// data. Empty when picture cannot be encoded.
inline QByteArray GrayGifOnScreen(const Bitmap& picture, QSize screen, QPoint at)
{
    QByteArray bytes;
    if (!EncodeGrayGif(picture, bytes))
        return {};
    // The screen's width and height at 6, the picture descriptor's left and
    // top right after its separator.
    constexpr int screenAt = 6, pictureAt = 6 + 7 + 768;
    if (bytes.size() < pictureAt + 10 || bytes[pictureAt] != ',')
        return {};
    auto put16 = [&](int offset, int value) {
        bytes[offset] = static_cast<char>(value & 0xFF);
        bytes[offset + 1] = static_cast<char>((value >> 8) & 0xFF);
    };
    put16(screenAt, screen.width());
    put16(screenAt + 2, screen.height());
    put16(pictureAt + 1, at.x());
    put16(pictureAt + 3, at.y());
    return bytes;
}
