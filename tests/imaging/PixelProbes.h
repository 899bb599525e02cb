#pragma once
// Probes the imaging tests share: one pixel's bytes, and whether two bitmaps
// hold the same pixels.
#include "platform/Bitmap.h"

#include <array>
#include <cstddef>
#include <cstring>

// Blue, green, red and alpha of a pixel (an 8-bit pixel's byte three times,
// alpha 255 where the bitmap has none).
inline std::array<int, 4> At(const Bitmap& b, int x, int y)
{
    const int bpp = b.BytesPerPixel();
    const std::uint8_t* p = b.ScanLine(y) + x * bpp;
    if (bpp == 1)
        return {p[0], p[0], p[0], 255};
    return {p[0], p[1], p[2], bpp == 4 ? p[3] : 255};
}

// Same size, format and pixel bytes.
inline bool SamePixels(const Bitmap& a, const Bitmap& b)
{
    if (a.Width() != b.Width() || a.Height() != b.Height() || a.Format() != b.Format())
        return false;
    const std::size_t len = static_cast<std::size_t>(a.Width()) * static_cast<std::size_t>(a.BytesPerPixel());
    for (int y = 0; y < a.Height(); ++y)
        if (std::memcmp(a.ScanLine(y), b.ScanLine(y), len) != 0)
            return false;
    return true;
}
