/*
 * Scans the alpha bytes for the bounds of the visible pixels, widens that box and copies it row by
 * row into a new bitmap. A crop replaces the caller's bitmap only after the copy is complete.
 */
#include "imaging/CutBitmap.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

void CutBitmap(Bitmap& bitmap, int margin)
{
    if (bitmap.IsEmpty()) {
        bitmap = Bitmap::Filled(1, 1, PixelFormat::pf32bit, 0);
        return;
    }
    if (bitmap.Format() != PixelFormat::pf32bit)
        return;
    const int width = bitmap.Width(), height = bitmap.Height();
    // Inverted start values: the first visible pixel sets all four, and a maxX still at -1 means
    // none was found.
    int minX = width, minY = height, maxX = -1, maxY = -1;
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* row = bitmap.ScanLine(y);
        for (int x = 0; x < width; ++x) {
            if (row[std::size_t(x) * 4 + 3] == 0)
                continue;
            minX = std::min(minX, x);
            maxX = std::max(maxX, x);
            minY = std::min(minY, y);
            maxY = std::max(maxY, y);
        }
    }
    if (maxX < 0) {
        bitmap = Bitmap::Filled(1, 1, PixelFormat::pf32bit, 0);
        return;
    }
    // Added in 64 bits, so the largest int margin cannot overflow. Margin 0 gives pad 1: minX 10
    // makes left 9.
    const std::int64_t pad = std::int64_t(std::max(margin, -1)) + 1;
    const int left = static_cast<int>(std::max<std::int64_t>(minX - pad, 0));
    const int top = static_cast<int>(std::max<std::int64_t>(minY - pad, 0));
    const int right = static_cast<int>(std::min<std::int64_t>(maxX + pad, width - 1));
    const int bottom = static_cast<int>(std::min<std::int64_t>(maxY + pad, height - 1));
    Bitmap cut = Bitmap::Unfilled(right - left + 1, bottom - top + 1, PixelFormat::pf32bit);
    // If the new bitmap comes back empty, the original stays uncropped.
    if (cut.IsEmpty())
        return;
    for (int y = top; y <= bottom; ++y)
        std::memcpy(cut.ScanLine(y - top), bitmap.ScanLine(y) + std::size_t(left) * 4,
                    std::size_t(right - left + 1) * 4);
    bitmap = std::move(cut);
}
