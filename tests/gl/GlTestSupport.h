#pragma once
// Pixel probes for the GL tests. llvmpipe's output may change a little between
// Mesa versions, so every probe carries a tolerance.
#include "platform/Bitmap.h"
#include "platform/JpegImage.h"

#include <QByteArray>

#include <gtest/gtest.h>

#include "tests/TestSupport.h"

#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>

struct Bgr {
    int B, G, R;
};

inline Bgr PixelAt(const Bitmap& bitmap, int x, int y)
{
    const std::uint8_t* row = bitmap.ScanLine(y);
    if (!row)
        return {-1, -1, -1};
    const int bytes = bitmap.BytesPerPixel();
    return {row[x * bytes], row[x * bytes + 1], row[x * bytes + 2]};
}

inline ::testing::AssertionResult PixelNear(const Bitmap& bitmap, int x, int y, Bgr expected, int tolerance = 3)
{
    const Bgr got = PixelAt(bitmap, x, y);
    if (std::abs(got.B - expected.B) <= tolerance && std::abs(got.G - expected.G) <= tolerance
        && std::abs(got.R - expected.R) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is BGR(" << got.B << ", " << got.G
                                         << ", " << got.R << "), expected BGR(" << expected.B << ", " << expected.G
                                         << ", " << expected.R << ") within " << tolerance;
}

// Pixels of the whole picture within tolerance of colour.
inline int CountNear(const Bitmap& bitmap, Bgr colour, int tolerance)
{
    int n = 0;
    for (int y = 0; y < bitmap.Height(); ++y)
        for (int x = 0; x < bitmap.Width(); ++x)
            n += PixelNear(bitmap, x, y, colour, tolerance) ? 1 : 0;
    return n;
}

constexpr Bgr Red{0, 0, 255};
constexpr Bgr Green{0, 255, 0};
constexpr Bgr Blue{255, 0, 0};
constexpr Bgr White{255, 255, 255};
constexpr Bgr Black{0, 0, 0};

// A 24-bit picture of four coloured quarters: red top left, green top right,
// blue bottom left, white bottom right, so that a picture turned, mirrored or
// cut wrongly shows.
inline Bitmap QuadrantsBitmap(int w, int h)
{
    Bitmap b(w, h, PixelFormat::pf24bit);
    for (int y = 0; y < h; ++y) {
        std::uint8_t* row = b.ScanLine(y);
        for (int x = 0; x < w; ++x) {
            const Bgr c = y < h / 2 ? (x < w / 2 ? Red : Green) : (x < w / 2 ? Blue : White);
            row[x * 3 + 0] = static_cast<std::uint8_t>(c.B);
            row[x * 3 + 1] = static_cast<std::uint8_t>(c.G);
            row[x * 3 + 2] = static_cast<std::uint8_t>(c.R);
        }
    }
    return b;
}

// A JPEG of one colour, for photos whose pixels the tests probe.
inline QByteArray SolidColorJpeg(int w, int h, Bgr c)
{
    Bitmap b(w, h, PixelFormat::pf24bit);
    for (int y = 0; y < h; ++y) {
        std::uint8_t* row = b.ScanLine(y);
        for (int x = 0; x < w; ++x) {
            row[x * 3 + 0] = static_cast<std::uint8_t>(c.B);
            row[x * 3 + 1] = static_cast<std::uint8_t>(c.G);
            row[x * 3 + 2] = static_cast<std::uint8_t>(c.R);
        }
    }
    JpegImage jpeg;
    EXPECT_TRUE(jpeg.Encode(b, 95));
    return jpeg.Bytes();
}

// A JPEG of 16 x 16 pixels whose frame header announces w x h: a few hundred
// bytes that a decoder would fill out to the whole announced picture.
inline QByteArray JpegAnnouncing(int w, int h)
{
    QByteArray bytes = SolidColorJpeg(16, 16, Bgr{0, 128, 0});
    const qsizetype frame = bytes.indexOf(QByteArray("\xFF\xC0", 2));
    EXPECT_GT(frame, 0);
    if (frame <= 0 || frame + 9 > bytes.size())
        return bytes;
    // Marker, length, precision, then height and width, big-endian.
    bytes[frame + 5] = static_cast<char>(h >> 8);
    bytes[frame + 6] = static_cast<char>(h & 0xFF);
    bytes[frame + 7] = static_cast<char>(w >> 8);
    bytes[frame + 8] = static_cast<char>(w & 0xFF);
    return bytes;
}

// A JPEG of w x h pixels, the left half `left` and the right half `right`,
// written row by row: a few megabytes for hundreds of millions of pixels,
// without ever holding the picture.
inline QByteArray TwoColourJpeg(int w, int h, Bgr left, Bgr right)
{
    return WriteTestJpeg(w, h, 3, JCS_RGB, JCS_YCbCr, false, false, [&](int, unsigned char* row) {
        for (int x = 0; x < w; ++x) {
            const Bgr c = x < w / 2 ? left : right;
            row[3 * x + 0] = static_cast<unsigned char>(c.R);
            row[3 * x + 1] = static_cast<unsigned char>(c.G);
            row[3 * x + 2] = static_cast<unsigned char>(c.B);
        }
    });
}
