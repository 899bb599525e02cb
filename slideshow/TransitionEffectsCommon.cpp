/*
 * Does the pixel work beneath the transition families: repeatable random draws, row views of
 * 24-bit bitmaps, clipped copies, nearest-pixel stretches, and regions kept as lists of column
 * spans per row. A family lays down a full base with CopyBase, then puts pieces over it with Blit
 * or Stretch, which clip, so rectangles may reach outside the pictures. The region shapes all
 * reduce to AddSpan, and Paint merges the spans before copying them through Blit. The views hold
 * bare pointers and own nothing, so a bitmap must outlive its view.
 */
#include "slideshow/TransitionEffectsCommon.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>

// ---- Random generator -------------------------------------------------------

std::uint64_t TransitionRandom::Next()
{
    // splitmix64: small, fast and good enough for picking blocks and bars.
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    // The state only steps by an odd constant, so it visits all 2^64 values before it repeats; the
    // scrambling works on a copy and never feeds back into it.
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

void TransitionRandom::SeedFromClock()
{
    const auto now = std::chrono::high_resolution_clock::now().time_since_epoch().count();
    Seed(static_cast<std::uint64_t>(now));
}

int TransitionRandom::Random(int n)
{
    // Returns before Next(), so a call with nothing to choose from consumes no draw and leaves the
    // sequence as it was.
    if (n <= 0)
        return 0;
    // The high half of a 64 x 32 bit product spreads the draw evenly over n.
    const unsigned __int128 wide = static_cast<unsigned __int128>(Next()) * static_cast<std::uint64_t>(n);
    // The product is below n * 2^64, so its high half is at most n - 1. With n = 10, a draw of
    // 2^63 gives 5.
    return static_cast<int>(wide >> 64);
}

// ---- Pixel views ------------------------------------------------------------

ConstPixels ConstPixels::Of(const Bitmap& bitmap)
{
    // The empty view has null Bits and zero size, which Blit and Stretch test for and CopyBase
    // treats as a picture without pixels.
    if (bitmap.Format() != PixelFormat::pf24bit || bitmap.IsEmpty())
        return {};
    const QImage& image = bitmap.Image();
    return ConstPixels{image.constBits(), image.bytesPerLine(), image.width(), image.height()};
}

Pixels Pixels::Of(Bitmap& bitmap)
{
    if (bitmap.Format() != PixelFormat::pf24bit || bitmap.IsEmpty())
        return {};
    QImage& image = bitmap.Image();
    // Taken before the stride is read, because bits() may replace shared pixels with a private
    // copy.
    std::uint8_t* bits = image.bits();
    return Pixels{bits, image.bytesPerLine(), image.width(), image.height()};
}

// ---- Copies -----------------------------------------------------------------

void CopyBase(Pixels work, ConstPixels base)
{
    const int w = std::min(work.Width, base.Width);
    for (int y = 0; y < work.Height; ++y) {
        std::uint8_t* row = work.Row(y);
        int done = 0;
        if (y < base.Height && w > 0) {
            std::memcpy(row, base.Row(y), static_cast<size_t>(w) * 3);
            done = w;
        }
        // Covers both a base that is too narrow and one that has no such row: done is then 0 and
        // the whole row turns black.
        if (done < work.Width)
            std::memset(row + static_cast<size_t>(done) * 3, 0, static_cast<size_t>(work.Width - done) * 3);
    }
}

void Blit(Pixels dst, int dx, int dy, ConstPixels src, int sx, int sy, int w, int h)
{
    if (w <= 0 || h <= 0 || !dst.Bits || !src.Bits)
        return;
    // Clip against the left and top of both pictures, then their right and
    // bottom, in 64 bits so that far-off rectangles cannot overflow.
    std::int64_t x0 = dx, y0 = dy, u0 = sx, v0 = sy, cw = w, ch = h;
    // A negative start on one side moves the start on the other side by the same amount and
    // shortens the run. Pasting 100 columns at dx = -30 becomes 70 columns from source column 30
    // to target column 0. Each step only raises the other start, so the second cannot undo the
    // first.
    if (u0 < 0) { x0 -= u0; cw += u0; u0 = 0; }
    if (x0 < 0) { u0 -= x0; cw += x0; x0 = 0; }
    if (v0 < 0) { y0 -= v0; ch += v0; v0 = 0; }
    if (y0 < 0) { v0 -= y0; ch += y0; y0 = 0; }
    // A rectangle wholly outside leaves a size of 0 or below here, which the next test catches
    // before the cast to size_t.
    cw = std::min({cw, static_cast<std::int64_t>(src.Width) - u0, static_cast<std::int64_t>(dst.Width) - x0});
    ch = std::min({ch, static_cast<std::int64_t>(src.Height) - v0, static_cast<std::int64_t>(dst.Height) - y0});
    if (cw <= 0 || ch <= 0)
        return;
    const size_t bytes = static_cast<size_t>(cw) * 3;
    for (std::int64_t j = 0; j < ch; ++j)
        std::memcpy(dst.Row(static_cast<int>(y0 + j)) + x0 * 3, src.Row(static_cast<int>(v0 + j)) + u0 * 3, bytes);
}

namespace {

// Source index of target index i when n target pixels show m source pixels:
// the source pixel under the centre of the target pixel.
inline std::int64_t NearestIndex(std::int64_t i, std::int64_t n, std::int64_t m)
{
    // For i from 0 to n - 1 the result stays within 0 to m - 1. Two pixels shown on four give 0,
    // 0, 1, 1; four shown on two give 1 and 3; equal sizes give i itself.
    return (2 * i + 1) * m / (2 * n);
}

} // namespace

void Stretch(Pixels dst, int left, int top, int right, int bottom, ConstPixels src, int sx, int sy, int sw, int sh)
{
    if (!dst.Bits || !src.Bits || left == right || top == bottom || sw <= 0 || sh <= 0)
        return;
    const bool mirrorX = right < left;
    const bool mirrorY = bottom < top;
    const std::int64_t x0 = std::min(left, right), y0 = std::min(top, bottom);
    const std::int64_t dw = std::abs(static_cast<std::int64_t>(right) - left);
    const std::int64_t dh = std::abs(static_cast<std::int64_t>(bottom) - top);
    // Only the loop bounds are clipped. The indices below still count from the unclipped edges, so
    // a partly hidden rectangle keeps its scale and position.
    const std::int64_t cx0 = std::max<std::int64_t>(x0, 0), cx1 = std::min<std::int64_t>(x0 + dw, dst.Width);
    const std::int64_t cy0 = std::max<std::int64_t>(y0, 0), cy1 = std::min<std::int64_t>(y0 + dh, dst.Height);
    if (cx0 >= cx1 || cy0 >= cy1)
        return;

    // Source column of every visible target column; -1 outside the source.
    std::vector<int> columns(static_cast<size_t>(cx1 - cx0));
    // Unscaled, unmirrored and wholly inside the source, the columns are consecutive, so a row can
    // be copied in one run from columns[0].
    bool identity = !mirrorX && dw == sw;
    for (std::int64_t x = cx0; x < cx1; ++x) {
        const std::int64_t i = mirrorX ? (x0 + dw - 1 - x) : (x - x0);
        const std::int64_t u = sx + NearestIndex(i, dw, sw);
        columns[static_cast<size_t>(x - cx0)] = (u >= 0 && u < src.Width) ? static_cast<int>(u) : -1;
        if (columns[static_cast<size_t>(x - cx0)] < 0)
            identity = false;
    }
    // A row with holes (sources outside the picture) is never reused: the
    // holes keep what lay under them.
    bool complete = true;
    for (int u : columns)
        if (u < 0) {
            complete = false;
            break;
        }
    // The last complete row made and the source row it came from. While they stay null, as they do
    // when there are holes, each row is sampled afresh.
    const std::uint8_t* lastSource = nullptr;
    std::uint8_t* lastTarget = nullptr;
    const size_t runBytes = static_cast<size_t>(cx1 - cx0) * 3;
    for (std::int64_t y = cy0; y < cy1; ++y) {
        const std::int64_t j = mirrorY ? (y0 + dh - 1 - y) : (y - y0);
        const std::int64_t v = sy + NearestIndex(j, dh, sh);
        if (v < 0 || v >= src.Height)
            continue;
        const std::uint8_t* in = src.Row(static_cast<int>(v));
        std::uint8_t* out = dst.Row(static_cast<int>(y)) + cx0 * 3;
        if (in == lastSource) {
            // Rows repeat when the picture is enlarged: copy the row just made.
            std::memcpy(out, lastTarget, runBytes);
            continue;
        }
        if (identity) {
            std::memcpy(out, in + static_cast<size_t>(columns[0]) * 3, runBytes);
        } else {
            for (size_t k = 0; k < columns.size(); ++k) {
                const int u = columns[k];
                if (u < 0)
                    continue;
                const std::uint8_t* p = in + static_cast<size_t>(u) * 3;
                out[k * 3] = p[0];
                out[k * 3 + 1] = p[1];
                out[k * 3 + 2] = p[2];
            }
        }
        if (complete) {
            lastSource = in;
            lastTarget = out;
        }
    }
}

// ---- Regions ----------------------------------------------------------------

SpanRegion::SpanRegion(int width, int height)
    : width_(std::max(width, 0)), height_(std::max(height, 0)), rows_(static_cast<size_t>(std::max(height, 0)))
{
}

void SpanRegion::AddSpan(int y, int x0, int x1)
{
    x0 = std::max(x0, 0);
    x1 = std::min(x1, width_);
    if (y < 0 || y >= height_ || x0 >= x1)
        return;
    rows_[static_cast<size_t>(y)].emplace_back(x0, x1);
    // Spans are appended in any order and may overlap; the flag makes the next Paint sort and
    // merge them.
    normalized_ = false;
}

void SpanRegion::AddCentreSpan(int y, double x0, double x1)
{
    // Column x is in when x0 <= x + 0.5 <= x1.
    const double first = std::ceil(x0 - 0.5);
    const double last = std::floor(x1 - 0.5);
    if (!(first <= last))
        return;
    // Clamped while still a double, since converting a value beyond the range of int is undefined.
    // The margin of one column on either side is cut off by AddSpan.
    const double lo = std::max(first, -1.0);
    const double hi = std::min(last, static_cast<double>(width_));
    if (lo > hi)
        return;
    AddSpan(y, static_cast<int>(lo), static_cast<int>(hi) + 1);
}

void SpanRegion::AddRect(int left, int top, int right, int bottom)
{
    if (left >= right || top >= bottom)
        return;
    const int y0 = std::max(top, 0), y1 = std::min(bottom, height_);
    for (int y = y0; y < y1; ++y)
        AddSpan(y, left, right);
}

void SpanRegion::AddEllipse(int left, int top, int right, int bottom)
{
    if (left > right)
        std::swap(left, right);
    if (top > bottom)
        std::swap(top, bottom);
    if (left == right || top == bottom)
        return;
    const double cx = (static_cast<double>(left) + right) / 2.0;
    const double cy = (static_cast<double>(top) + bottom) / 2.0;
    const double rx = (static_cast<double>(right) - left) / 2.0;
    const double ry = (static_cast<double>(bottom) - top) / 2.0;
    const int y0 = std::max(top, 0), y1 = std::min(bottom, height_);
    for (int y = y0; y < y1; ++y) {
        const double dy = (y + 0.5 - cy) / ry;
        const double rest = 1.0 - dy * dy;
        if (rest < 0)
            continue;
        // Half the chord at this row's centre line. For the rectangle (0, 0, 4, 4), row 0 has dy =
        // -0.75 and half about 1.32, so it holds columns 1 and 2; row 1 holds columns 0 to 3.
        const double half = rx * std::sqrt(rest);
        AddCentreSpan(y, cx - half, cx + half);
    }
}

void SpanRegion::AddRoundRect(int left, int top, int right, int bottom, int cornerWidth, int cornerHeight)
{
    if (left > right)
        std::swap(left, right);
    if (top > bottom)
        std::swap(top, bottom);
    if (left == right || top == bottom)
        return;
    // Capped at the rectangle's own size, so opposite corners can meet but not overlap.
    const double rx = std::min<double>(std::abs(cornerWidth), static_cast<double>(right) - left) / 2.0;
    const double ry = std::min<double>(std::abs(cornerHeight), static_cast<double>(bottom) - top) / 2.0;
    const int y0 = std::max(top, 0), y1 = std::min(bottom, height_);
    for (int y = y0; y < y1; ++y) {
        const double yc = y + 0.5;
        double dy = 0;
        if (ry > 0 && yc < top + ry)
            dy = (top + ry - yc) / ry;
        else if (ry > 0 && yc > bottom - ry)
            dy = (yc - (bottom - ry)) / ry;
        const double rest = 1.0 - dy * dy;
        if (rest < 0)
            continue;
        // Rows between the corners have dy = 0 and so no inset. In a 10 x 10 rectangle with 4 x 4
        // corners, row 0 is inset by about 0.68 and holds columns 1 to 8.
        const double inset = rx - rx * std::sqrt(rest);
        AddCentreSpan(y, left + inset, right - inset);
    }
}

void SpanRegion::AddPolygon(const std::vector<QPoint>& points, FillRule rule)
{
    const size_t n = points.size();
    if (n < 3)
        return;
    int minY = points[0].y(), maxY = points[0].y();
    for (const QPoint& p : points) {
        minY = std::min(minY, p.y());
        maxY = std::max(maxY, p.y());
    }
    const int y0 = std::max(minY, 0), y1 = std::min(maxY, height_);
    struct Crossing {
        double X;
        int Direction;
    };
    std::vector<Crossing> crossings;
    for (int y = y0; y < y1; ++y) {
        // The scan line through the pixel centres of row y never meets a
        // vertex, whose coordinates are whole numbers.
        const double yc = y + 0.5;
        crossings.clear();
        for (size_t i = 0; i < n; ++i) {
            const QPoint& a = points[i];
            const QPoint& b = points[(i + 1) % n];
            if (a.y() == b.y())
                continue;
            const double ya = a.y(), yb = b.y();
            if (yc < std::min(ya, yb) || yc >= std::max(ya, yb))
                continue;
            const double x = a.x() + (yc - ya) * (static_cast<double>(b.x()) - a.x()) / (yb - ya);
            crossings.push_back({x, yb > ya ? 1 : -1});
        }
        std::sort(crossings.begin(), crossings.end(),
                  [](const Crossing& l, const Crossing& r) { return l.X < r.X; });
        int winding = 0;
        for (size_t i = 0; i + 1 < crossings.size(); ++i) {
            // The count after crossing i decides the gap up to crossing i + 1. Where two loops of
            // the same direction overlap it is 2: inside for Winding, outside for Alternate.
            winding += rule == FillRule::Winding ? crossings[i].Direction : 1;
            const bool inside = rule == FillRule::Winding ? winding != 0 : (winding % 2) != 0;
            if (!inside)
                continue;
            // Columns whose centres lie in [x_i, x_i+1).
            const double first = std::ceil(crossings[i].X - 0.5);
            // Both ends use ceil and the end is exclusive, so neighbouring gaps neither share nor
            // lose a column. Crossings at 1.5 and 4.5 give columns 1 to 3.
            const double end = std::ceil(crossings[i + 1].X - 0.5);
            const double lo = std::max(first, -1.0);
            const double hi = std::min(end, static_cast<double>(width_) + 1.0);
            if (lo < hi)
                AddSpan(y, static_cast<int>(lo), static_cast<int>(hi));
        }
    }
}

void SpanRegion::Normalize() const
{
    if (normalized_)
        return;
    for (auto& row : rows_) {
        if (row.size() < 2)
            continue;
        std::sort(row.begin(), row.end());
        size_t out = 0;
        for (size_t i = 1; i < row.size(); ++i) {
            // Spans that merely touch are joined too: [2, 5), [5, 9) and [12, 14) become [2, 9)
            // and [12, 14).
            if (row[i].first <= row[out].second)
                row[out].second = std::max(row[out].second, row[i].second);
            else
                row[++out] = row[i];
        }
        row.resize(out + 1);
    }
    normalized_ = true;
}

bool SpanRegion::Contains(int x, int y) const
{
    if (x < 0 || y < 0 || x >= width_ || y >= height_)
        return false;
    if (all_)
        return true;
    // Needs no merging first, since overlapping spans do not change whether a pixel is in.
    for (const auto& span : rows_[static_cast<size_t>(y)])
        if (x >= span.first && x < span.second)
            return true;
    return false;
}

void SpanRegion::Paint(Pixels dst, ConstPixels src) const
{
    if (all_) {
        BlitInPlace(dst, src, 0, 0, width_, height_);
        return;
    }
    Normalize();
    for (int y = 0; y < height_; ++y)
        for (const auto& span : rows_[static_cast<size_t>(y)])
            BlitInPlace(dst, src, span.first, y, span.second - span.first, 1);
}
