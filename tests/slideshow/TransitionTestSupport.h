#pragma once
// Pictures for the transition tests: solid colours, and pictures whose every
// pixel names its own position and picture, so that a drawn state shows
// where each of its pixels came from.
#include "platform/Bitmap.h"
#include "slideshow/TransitionRenderer.h"

#include <QString>

#include <cstdint>

enum PictureTag { FromTag = 1, ToTag = 2, BackgroundTag = 3 };

// Pixel (x, y) holds x and y (up to 2047) and the tag.
inline Bitmap CodedPicture(int width, int height, int tag)
{
    Bitmap b(width, height);
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = b.ScanLine(y);
        for (int x = 0; x < width; ++x) {
            row[x * 3] = static_cast<std::uint8_t>(x & 0xFF);
            row[x * 3 + 1] = static_cast<std::uint8_t>(y & 0xFF);
            row[x * 3 + 2] = static_cast<std::uint8_t>(((x >> 8) & 7) | (((y >> 8) & 7) << 3) | (tag << 6));
        }
    }
    return b;
}

struct Origin {
    int Tag, X, Y;
    bool operator==(const Origin&) const = default;
};

inline Origin OriginAt(const Bitmap& b, int x, int y)
{
    const std::uint8_t* p = b.ScanLine(y) + x * 3;
    return Origin{p[2] >> 6, p[0] | ((p[2] & 7) << 8), p[1] | (((p[2] >> 3) & 7) << 8)};
}

inline QString Describe(const Origin& o)
{
    return QString("tag %1 at (%2, %3)").arg(o.Tag).arg(o.X).arg(o.Y);
}

inline Bitmap SolidPicture(int width, int height, TColor color)
{
    Bitmap b(width, height);
    b.Fill(color);
    return b;
}

inline bool SamePixels(const Bitmap& a, const Bitmap& b)
{
    if (a.Width() != b.Width() || a.Height() != b.Height())
        return false;
    for (int y = 0; y < a.Height(); ++y)
        for (int x = 0; x < a.Width() * 3; ++x)
            if (a.ScanLine(y)[x] != b.ScanLine(y)[x])
                return false;
    return true;
}

// A target of the frame size filled with a colour no picture uses.
inline Bitmap FreshTarget(int width, int height)
{
    return SolidPicture(width, height, RgbColor(1, 2, 3));
}

// One state of a transition with a seeded generator.
inline Bitmap Draw(int code, int p, const Bitmap& from, const Bitmap& to, std::uint64_t seed = 7)
{
    TransitionRandom rng(seed);
    Bitmap target = FreshTarget(from.Width(), from.Height());
    RenderTransition(from, to, p, target, code, rng);
    return target;
}
