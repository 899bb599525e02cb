#pragma once
// Byte work on 8-bit selection masks that the selection and document
// operations of the layered image component share. Every routine clips to
// the bitmaps it is given; none allocates more than MaxMaskPixels.
#include "platform/Bitmap.h"

#include <QRect>

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

// The most pixels a mask (or a supersampled or zoomed copy of one) may have.
constexpr std::int64_t MaxMaskPixels = std::int64_t(1) << 30;

// mask := an 8-bit grey bitmap of width × height, every byte 0. False, with
// mask untouched, for a side below 1, more than MaxMaskPixels, or when the
// memory cannot be had.
bool NewMask8(Bitmap& mask, int width, int height);
// Sets the bytes of the rectangle (clipped to the mask).
void FillRectBytes(Bitmap& mask, const QRect& rect, std::uint8_t value);
// Sets the bytes of the rounded rectangle in the box (either corner order,
// right and bottom edges excluded) whose corners are quarters of an ellipse
// of cornerWidth × cornerHeight, clipped to the mask: every pixel whose
// centre lies inside. Corners as large as the box give the ellipse of it.
void FillRoundRectBytes(Bitmap& mask, int x1, int y1, int x2, int y2, int cornerWidth, int cornerHeight,
                        std::uint8_t value);
// Sets 255 over the 4-connected area round the seed of mask pixels that are
// still 0 and for which match(x, y) holds: a scan-line fill that calls
// match once for each pixel it looks at, and includes every pixel it
// accepts. Nothing when the seed lies outside or does not match.
template <typename Match>
void FillConnected(Bitmap& mask, int seedX, int seedY, Match match);
// Every byte of mask whose byte in keep (same place) is not 255 becomes 0.
void KeepWhereWhite(Bitmap& mask, const Bitmap& keep);
// src's bytes copied into dest with src's top-left at (x, y) of dest.
void CopyBytes(const Bitmap& src, Bitmap& dest, int x, int y);
// dest := min(dest + src, 255) where src, placed at (x, y) of dest, lies.
void AddBytesSaturated(Bitmap& dest, const Bitmap& src, int x, int y);
// dest := max(dest - src, 0) where src, placed at (x, y) of dest, lies.
void SubtractBytes(Bitmap& dest, const Bitmap& src, int x, int y);
// dest := an 8-bit grey copy of src stretched to width × height, each pixel
// the source pixel under its centre. False for a bad size.
bool StretchBytes(const Bitmap& src, Bitmap& dest, int width, int height);
// The outline of a mask, scanned in 2 × 2 blocks a = (x, y), b = (x + 1, y),
// c = (x, y + 1), d = (x + 1, y + 1): a block is uniform when a = b = c or
// all four are 128 or more. Uniform blocks give their edge pixels on the
// mask's border, others the first of a, c, b that counts; a pixel counts
// when its value is least or more. Each pixel found goes to found, in scan
// order (rows, then columns). The result: some a or d of the scan was not 0.
bool ScanOutline(const Bitmap& mask, int least, const std::function<void(int x, int y)>& found);

template <typename Match>
void FillConnected(Bitmap& mask, int seedX, int seedY, Match match)
{
    const int w = mask.Width(), h = mask.Height();
    if (seedX < 0 || seedY < 0 || seedX >= w || seedY >= h)
        return;
    std::vector<std::uint8_t*> rows(static_cast<std::size_t>(h));
    for (int y = 0; y < h; ++y)
        rows[static_cast<std::size_t>(y)] = mask.ScanLine(y);
    const auto open = [&](int x, int y) { return rows[static_cast<std::size_t>(y)][x] == 0 && match(x, y); };
    if (!open(seedX, seedY))
        return;
    rows[static_cast<std::size_t>(seedY)][seedX] = 255;
    // Each popped pixel is already marked: its run grows both ways, then
    // the first pixel of every open run touching it above and below is
    // marked and pushed.
    std::vector<std::pair<int, int>> stack{{seedX, seedY}};
    while (!stack.empty()) {
        const auto [x, y] = stack.back();
        stack.pop_back();
        std::uint8_t* row = rows[static_cast<std::size_t>(y)];
        int left = x, right = x;
        while (left > 0 && open(left - 1, y))
            row[--left] = 255;
        while (right < w - 1 && open(right + 1, y))
            row[++right] = 255;
        for (const int ny : {y - 1, y + 1}) {
            if (ny < 0 || ny >= h)
                continue;
            std::uint8_t* next = rows[static_cast<std::size_t>(ny)];
            bool inRun = false;
            for (int i = left; i <= right; ++i) {
                if (next[i] != 0) {
                    inRun = false;
                    continue;
                }
                const bool m = match(i, ny);
                // The rest of a run is reached from its first pixel.
                if (m && !inRun) {
                    next[i] = 255;
                    stack.emplace_back(i, ny);
                }
                inRun = m;
            }
        }
    }
}
