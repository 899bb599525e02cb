#pragma once
// Frame material drawn by the tests: ".rex" files, photos as JPEG bytes.
#include "dialogmodels/FramePictures.h"
#include "platform/BmpStream.h"
#include "platform/JpegImage.h"

#include <QByteArray>
#include <QRect>

#include <cstring>

// A solid colour picture (B, G, R).
inline Bitmap SolidBitmap(int w, int h, std::uint8_t b, std::uint8_t g, std::uint8_t r)
{
    Bitmap bmp(w, h, PixelFormat::pf24bit);
    for (int y = 0; y < h; ++y) {
        std::uint8_t* row = bmp.ScanLine(y);
        for (int x = 0; x < w; ++x) {
            row[3 * x] = b;
            row[3 * x + 1] = g;
            row[3 * x + 2] = r;
        }
    }
    return bmp;
}

inline QByteArray SolidJpegBytes(int w, int h, std::uint8_t b, std::uint8_t g, std::uint8_t r)
{
    JpegImage jpeg;
    return jpeg.Encode(SolidBitmap(w, h, b, g, r), 95) ? jpeg.Bytes() : QByteArray();
}

// An 8-bit grey alpha plane: 255 outside the window, 0 inside.
inline Bitmap WindowAlpha(int w, int h, const QRect& window)
{
    Bitmap alpha = Bitmap::Filled(w, h, PixelFormat::pf8bit, 255);
    for (int y = window.top(); y <= window.bottom(); ++y)
        std::memset(alpha.ScanLine(y) + window.left(), 0, static_cast<std::size_t>(window.width()));
    return alpha;
}

struct RexParts {
    std::uint16_t Version = 512;
    QByteArray Image;            // the picture's bytes
    int ImageKind = 0;           // 0 BMP, 1 JPEG, 2 GIF
    QByteArray Alpha;            // empty: no alpha picture
    int AlphaKind = 0;
    QByteArray Thumbnail;        // empty: none
    int ThumbnailKind = 0;
    int Width = 0, Height = 0;
    QRect Window;                // version 512: (left, top, right + 1, bottom + 1) as stored
};

// The file's bytes: the header, the thumbnail (older versions, at 40), the
// image and the alpha picture.
inline QByteArray MakeRex(const RexParts& p)
{
    TRexHeader h{};
    h.Magic = RexMagic;
    h.Version = p.Version;
    h.Width = p.Width;
    h.Height = p.Height;
    const int headerSize = p.Version == 512 ? 60 : 40;
    QByteArray body;
    // Older versions carry the thumbnail right after their 40-byte header.
    if (!p.Thumbnail.isEmpty() && p.Version != 512) {
        h.HasThumbnail = 1;
        h.ThumbnailKind = static_cast<std::uint8_t>(p.ThumbnailKind);
        h.ThumbnailSize = static_cast<std::uint32_t>(p.Thumbnail.size());
        body += p.Thumbnail;
    }
    h.ImageKind = static_cast<std::uint8_t>(p.ImageKind);
    h.ImageOffset = static_cast<std::uint32_t>(headerSize + body.size());
    h.ImageSize = static_cast<std::uint32_t>(p.Image.size());
    body += p.Image;
    if (!p.Alpha.isEmpty()) {
        h.HasAlpha = 1;
        h.AlphaKind = static_cast<std::uint8_t>(p.AlphaKind);
        h.AlphaOffset = static_cast<std::uint32_t>(headerSize + body.size());
        h.AlphaSize = static_cast<std::uint32_t>(p.Alpha.size());
        body += p.Alpha;
    }
    if (p.Version == 512) {
        h.WindowLeft = p.Window.left();
        h.WindowTop = p.Window.top();
        h.WindowRight = p.Window.right() + 1;
        h.WindowBottom = p.Window.bottom() + 1;
    }
    QByteArray bytes(reinterpret_cast<const char*>(&h), headerSize);
    return bytes + body;
}

// The parts of a version 512 frame of w x h in one colour (B, G, R) with a
// transparent window.
inline RexParts WindowFrameParts(int w, int h, const QRect& window, std::uint8_t b, std::uint8_t g, std::uint8_t r)
{
    RexParts p;
    p.Width = w;
    p.Height = h;
    p.Window = window;
    p.Image = WriteBmpStream(SolidBitmap(w, h, b, g, r));
    p.Alpha = WriteBmpStream(WindowAlpha(w, h, window));
    return p;
}

inline QByteArray WindowFrameRex(int w, int h, const QRect& window, std::uint8_t b, std::uint8_t g, std::uint8_t r)
{
    return MakeRex(WindowFrameParts(w, h, window, b, g, r));
}
