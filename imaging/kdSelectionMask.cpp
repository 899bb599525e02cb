// Byte work on 8-bit selection masks.
#include "imaging/kdSelectionMask.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

namespace {

// Runs op(destRow, srcRow, count) over every row of src, placed at (x, y)
// of dest, that lies on dest.
template <typename Op>
void ForOverlap(Bitmap& dest, const Bitmap& src, std::int64_t x, std::int64_t y, Op op)
{
    // Without this an empty bitmap would still be asked for scan lines. op then sees only
    // non-empty runs, so its count is at least 1.
    if (src.IsEmpty() || dest.IsEmpty())
        return;
    // The sums are made in 64 bits because x + Width() may exceed an int. A src 10 wide at x = -3
    // on a dest 100 wide gives left 0 and right 7, and reading starts at src byte left - x = 3.
    const std::int64_t left = std::max<std::int64_t>(x, 0), right = std::min<std::int64_t>(x + src.Width(), dest.Width());
    const std::int64_t top = std::max<std::int64_t>(y, 0), bottom = std::min<std::int64_t>(y + src.Height(), dest.Height());
    if (left >= right || top >= bottom)
        return;
    // The column offsets are added to the scan lines as bytes, so both bitmaps must hold one byte
    // per pixel.
    for (std::int64_t row = top; row < bottom; ++row)
        op(dest.ScanLine(static_cast<int>(row)) + left, src.ScanLine(static_cast<int>(row - y)) + (left - x),
           static_cast<int>(right - left));
}

} // namespace

bool NewMask8(Bitmap& mask, int width, int height)
{
    // The product is taken in 64 bits: 50000 × 50000 is 2,500,000,000, past the range of an int,
    // and is refused here as more than MaxMaskPixels.
    if (width < 1 || height < 1 || static_cast<std::int64_t>(width) * height > MaxMaskPixels)
        return false;
    // Built aside and moved into mask only at the end, so a failure leaves the caller's bitmap as
    // it was. A size other than the one asked for counts as a failed allocation.
    Bitmap m(width, height, PixelFormat::pf8bit);
    if (m.Width() != width || m.Height() != height)
        return false;
    for (int y = 0; y < height; ++y)
        std::memset(m.ScanLine(y), 0, static_cast<std::size_t>(width));
    mask = std::move(m);
    return true;
}

void FillRectBytes(Bitmap& mask, const QRect& rect, std::uint8_t value)
{
    const QRect r = rect & QRect(0, 0, mask.Width(), mask.Height());
    if (r.isEmpty())
        return;
    // QRect::bottom() is the last row inside the rectangle, not the one after it, hence <=.
    for (int y = r.top(); y <= r.bottom(); ++y)
        std::memset(mask.ScanLine(y) + r.left(), value, static_cast<std::size_t>(r.width()));
}

void FillRoundRectBytes(Bitmap& mask, int x1, int y1, int x2, int y2, int cornerWidth, int cornerHeight,
                        std::uint8_t value)
{
    const double left = std::min(x1, x2), right = std::max(x1, x2);
    const double top = std::min(y1, y2), bottom = std::max(y1, y2);
    if (left >= right || top >= bottom || mask.IsEmpty())
        return;
    // Radii are at most half the box. A corner width of 100 on a box 20 wide gives rx 10, and a
    // corner size of 0 gives square corners.
    const double rx = std::min(std::abs(double(cornerWidth)), right - left) / 2.0;
    const double ry = std::min(std::abs(double(cornerHeight)), bottom - top) / 2.0;
    const int rowFrom = static_cast<int>(std::max(0.0, top));
    const int rowTo = static_cast<int>(std::min<double>(mask.Height(), bottom));
    for (int y = rowFrom; y < rowTo; ++y) {
        // How far the row's centre lies into a corner band, and so how much
        // of the corner ellipse's width is left on this row.
        const double py = y + 0.5;
        // With ry 0 no row centre lies in a band, so qy stays 0 and the division by ry below is
        // not reached.
        const double qy = py < top + ry ? top + ry - py : py > bottom - ry ? py - (bottom - ry) : 0.0;
        double reach = rx;
        if (qy > 0) {
            const double t = qy / ry;
            if (t > 1)
                continue;
            reach = rx * std::sqrt(1 - t * t);
        }
        // First and last pixel whose centre x + 0.5 lies inside the shape. For the box 0..10 with
        // 10 × 10 corners, row 0 has qy 4.5, t 0.9 and reach about 2.18, so from = ceil(2.32) = 3
        // and to = floor(6.68) = 6.
        const double from = std::ceil(left + rx - reach - 0.5), to = std::floor(right - rx + reach - 0.5);
        const int x0 = static_cast<int>(std::max(0.0, from));
        const int x1c = static_cast<int>(std::min<double>(mask.Width() - 1, to));
        if (x0 <= x1c)
            std::memset(mask.ScanLine(y) + x0, value, static_cast<std::size_t>(x1c - x0 + 1));
    }
}

void KeepWhereWhite(Bitmap& mask, const Bitmap& keep)
{
    // Places that keep does not cover count as not white: columns past its width and rows past its
    // height are cleared by the memset below.
    const int w = mask.Width(), kw = std::min(w, keep.Width());
    for (int y = 0; y < mask.Height(); ++y) {
        std::uint8_t* row = mask.ScanLine(y);
        const std::uint8_t* k = y < keep.Height() ? keep.ScanLine(y) : nullptr;
        const int inside = k ? kw : 0;
        for (int x = 0; x < inside; ++x)
            row[x] = k[x] == 255 ? row[x] : 0;
        std::memset(row + inside, 0, static_cast<std::size_t>(w - inside));
    }
}

void CopyBytes(const Bitmap& src, Bitmap& dest, int x, int y)
{
    ForOverlap(dest, src, x, y, [](std::uint8_t* d, const std::uint8_t* s, int n) {
        std::memcpy(d, s, static_cast<std::size_t>(n));
    });
}

void AddBytesSaturated(Bitmap& dest, const Bitmap& src, int x, int y)
{
    ForOverlap(dest, src, x, y, [](std::uint8_t* d, const std::uint8_t* s, int n) {
        // The sum is an int before it is capped, so 200 + 100 gives 300 and then 255 instead of
        // wrapping to 44.
        for (int i = 0; i < n; ++i)
            d[i] = static_cast<std::uint8_t>(std::min(255, d[i] + s[i]));
    });
}

void SubtractBytes(Bitmap& dest, const Bitmap& src, int x, int y)
{
    ForOverlap(dest, src, x, y, [](std::uint8_t* d, const std::uint8_t* s, int n) {
        // The difference is an int and may go negative: 50 - 80 gives -30, stored as 0.
        for (int i = 0; i < n; ++i)
            d[i] = static_cast<std::uint8_t>(std::max(0, d[i] - s[i]));
    });
}

bool StretchBytes(const Bitmap& src, Bitmap& dest, int width, int height)
{
    if (src.IsEmpty())
        return false;
    // The result is made in a bitmap of its own and moved to dest last, so src is still intact
    // while it is read, even if dest is the same bitmap.
    Bitmap out;
    if (!NewMask8(out, width, height))
        return false;
    // The source column of each target column is the floor of (x + 0.5) × source width / width,
    // worked out once for all rows in whole numbers. From 4 pixels to 2 it picks columns 1 and 3,
    // from 2 to 4 it picks 0, 0, 1, 1, and it stays below the source width.
    std::vector<int> columns(static_cast<std::size_t>(width));
    for (int x = 0; x < width; ++x)
        columns[static_cast<std::size_t>(x)] =
            static_cast<int>((2 * static_cast<std::int64_t>(x) + 1) * src.Width() / (2 * static_cast<std::int64_t>(width)));
    for (int y = 0; y < height; ++y) {
        const int sy =
            static_cast<int>((2 * static_cast<std::int64_t>(y) + 1) * src.Height() / (2 * static_cast<std::int64_t>(height)));
        const std::uint8_t* s = src.ScanLine(sy);
        std::uint8_t* d = out.ScanLine(y);
        for (int x = 0; x < width; ++x)
            d[x] = s[columns[static_cast<std::size_t>(x)]];
    }
    dest = std::move(out);
    return true;
}

// Blocks overlap, so found may get the same pixel more than once: a lone 255 away from the border
// is reported three times, as c, b and a of different blocks. A mask with a side below 2 has no
// block, which gives no calls and false.
bool ScanOutline(const Bitmap& mask, int least, const std::function<void(int x, int y)>& found)
{
    const int w = mask.Width(), h = mask.Height();
    bool ink = false;
    for (int y = 0; y + 1 < h; ++y) {
        const std::uint8_t* row = mask.ScanLine(y);
        const std::uint8_t* below = mask.ScanLine(y + 1);
        for (int x = 0; x + 1 < w; ++x) {
            const int a = row[x], b = row[x + 1], c = below[x], d = below[x + 1];
            ink = ink || a != 0 || d != 0;
            // d is not compared in the first test. A block of 0, 0, 0 with d = 255 is uniform, and
            // that pixel is c of the next block to the right.
            const bool uniform = (a == b && a == c) || (a >= 128 && b >= 128 && c >= 128 && d >= 128);
            if (uniform) {
                if (y == 0 && a >= least) {
                    found(x, 0);
                } else if (y == h - 2 && c >= least) {
                    found(x, y + 1);
                } else {
                    // A mask two pixels wide has both side columns in one block.
                    if (x == 0 && a >= least)
                        found(0, y);
                    if (x == w - 2 && b >= least)
                        found(x + 1, y);
                }
            } else if (a >= least) {
                found(x, y);
            } else if (c >= least) {
                found(x, y + 1);
            } else if (b >= least) {
                found(x + 1, y);
            }
        }
    }
    return ink;
}
