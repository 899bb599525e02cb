// JPEG pictures: the players' check of a whole picture, header, and decoding
// as the program decodes: reduced to an eighth, and at the size it draws at
// most (4,096 pixels on the longer side, turned as the photo is shown,
// 32-bit), which is the whole picture when it is no larger. Parts are decoded
// as the players decode a background (the top-left part a 4,096 canvas
// holds, whole or reduced) and at a place the input chooses, and each must be
// exactly the whole decode's pixels there, with its success and word on
// damage; a difference aborts.
#include "fuzz/FuzzSupport.h"
#include "platform/JpegImage.h"
#include "platform/JpegLayout.h"

#include <QRect>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// The whole picture decoded at scale holds at most this many pixels for the
// parts to be compared with it.
constexpr qint64 ComparedPixels = qint64(1) << 22;

void CheckPart(JpegImage& jpeg, const QRect& asked, JpegScale scale, bool fourBytes)
{
    const PixelFormat format = fourBytes ? PixelFormat::pf32bit : PixelFormat::pf24bit;
    Bitmap whole;
    const bool wholeRead = jpeg.DecodeScaled(whole, 8 / static_cast<int>(scale), format);
    const bool wholeIncomplete = jpeg.Incomplete();
    Bitmap part;
    const bool partRead = jpeg.DecodeRegion(part, asked, format, scale);
    if (partRead != wholeRead || (partRead && jpeg.Incomplete() != wholeIncomplete)) {
        std::fprintf(stderr, "part %d,%d %dx%d at 1/%d: read %d incomplete %d, whole read %d incomplete %d\n",
                     asked.x(), asked.y(), asked.width(), asked.height(), static_cast<int>(scale), partRead,
                     jpeg.Incomplete(), wholeRead, wholeIncomplete);
        std::abort();
    }
    if (!partRead)
        return;
    const int d = static_cast<int>(scale);
    const QRect within = asked.intersected(QRect(0, 0, jpeg.Width(), jpeg.Height()));
    const QRect at = QRect(QPoint(within.left() / d, within.top() / d),
                           QPoint((within.right() + d) / d - 1, (within.bottom() + d) / d - 1))
                         .intersected(QRect(0, 0, whole.Width(), whole.Height()));
    if (part.Width() != at.width() || part.Height() != at.height()) {
        std::fprintf(stderr, "part %dx%d where the whole decode has %dx%d there\n", part.Width(), part.Height(),
                     at.width(), at.height());
        std::abort();
    }
    const int pixelBytes = fourBytes ? 4 : 3;
    for (int y = 0; y < at.height(); ++y)
        if (std::memcmp(part.ScanLine(y), whole.ScanLine(at.y() + y) + at.x() * pixelBytes,
                        std::size_t(at.width()) * pixelBytes) != 0) {
            std::fprintf(stderr, "part %d,%d %dx%d at 1/%d: row %d differs from the whole decode\n", asked.x(),
                         asked.y(), asked.width(), asked.height(), d, y);
            std::abort();
        }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    jpeglayout::Frame frame;
    jpeglayout::CheckWhole(data, size, frame);
    JpegImage jpeg;
    if (!jpeg.LoadFromBytes(FuzzBytes(data, size)))
        return 0;
    Bitmap picture;
    jpeg.Decode(picture, JpegScale::Eighth);
    const int w = jpeg.UprightWidth(), h = jpeg.UprightHeight();
    const double drawn = std::min(1.0, 4096.0 / std::max({w, h, 1}));
    jpeg.DecodeCovering(picture, std::max(1, static_cast<int>(w * drawn)), std::max(1, static_cast<int>(h * drawn)),
                        JpegImage::Turn::Upright, PixelFormat::pf32bit);

    // A reduction whose whole decode can be held to compare with, and a
    // part, both placed by the input's last bytes.
    const int sw = jpeg.Width(), sh = jpeg.Height();
    if (sw <= 0 || sh <= 0)
        return 0;
    unsigned seed = 0;
    for (std::size_t i = size > 8 ? size - 8 : 0; i < size; ++i)
        seed = seed * 131 + data[i];
    JpegScale held[4];
    int count = 0;
    for (const JpegScale scale : {JpegScale::FullSize, JpegScale::Half, JpegScale::Quarter, JpegScale::Eighth}) {
        const qint64 d = static_cast<int>(scale);
        if ((sw + d - 1) / d * ((sh + d - 1) / d) <= ComparedPixels)
            held[count++] = scale;
    }
    if (count == 0)
        return 0;
    const JpegScale scale = held[seed % unsigned(count)];
    // What a background's canvas holds, then the placed part.
    CheckPart(jpeg, QRect(0, 0, std::min(sw, 4096), std::min(sh, 4096)), scale, false);
    const int x = static_cast<int>((seed / 4) % unsigned(sw)), y = static_cast<int>((seed / 7) % unsigned(sh));
    CheckPart(jpeg, QRect(x, y, 1 + static_cast<int>((seed / 3) % unsigned(sw - x)),
                          1 + static_cast<int>((seed / 5) % unsigned(sh - y))),
              scale, seed % 2 == 1);
    return 0;
}
