// The resamplers of layer bitmaps: the resampler family as methods that report
// progress, the kernels of ResizeLayer and the halftone resizer of grey bitmaps.
#include "imaging/Resample.h"
#include "imaging/kdImageVcl.h"
#include "platform/Canvas.h"

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

namespace {

// A run of the family's cubic methods counts as long above these sizes.
constexpr std::int64_t LongTargetPixels = 360000;
// The source counts as well as the target because a large picture reduced to a small one still has
// to be read: 3000 × 2000 to 300 × 200 has only 60,000 target pixels but 6,000,000 source pixels,
// so it reports.
constexpr std::int64_t LongSourcePixels = 600000;
// The kernels' own work reports above this size.
constexpr std::int64_t LongKernelPixels = 1920000;

// Widened before the multiplication, since 50,000 × 50,000 = 2,500,000,000 would overflow a 32-bit
// int.
std::int64_t Pixels(int width, int height) { return static_cast<std::int64_t>(width) * height; }

// The precondition of the kernels. The two cubic methods use it only to decide about reporting;
// the resize kernels refuse the call when it fails.
bool Usable(const Bitmap& src, PixelFormat format, int width, int height)
{
    return width >= 1 && height >= 1 && !src.IsEmpty() && src.Format() == format;
}

bool LongCubicRun(const Bitmap& src, int width, int height)
{
    return Pixels(width, height) > LongTargetPixels || Pixels(src.Width(), src.Height()) > LongSourcePixels;
}

// The comparison is strict: 1600 × 1200 is exactly 1,920,000 pixels and stays silent, one more row
// reports.
bool LongKernelRun(const Bitmap& src, int width, int height)
{
    return Pixels(width, height) > LongKernelPixels || Pixels(src.Width(), src.Height()) > LongKernelPixels;
}

// A side of 1 or the source's own size: the kernels stretch plainly or copy,
// which is exactly what the point-sampled enlargers do for such sizes.
bool StretchesOrCopies(const Bitmap& src, int width, int height)
{
    return width <= 1 || height <= 1 || (width == src.Width() && height == src.Height());
}

// Callers have passed Usable first, so a source that is not 8-bit is 24-bit here. No reporter is
// handed on, so these cases run without progress events.
bool StretchOrCopy(const Bitmap& src, Bitmap& dst, int width, int height)
{
    return src.Format() == PixelFormat::pf8bit ? EnlargeBicubic8(src, dst, width, height)
                                               : EnlargeBicubic24(src, dst, width, height);
}

// Bilinear enlargement: each target pixel from the four source pixels around
// its position y / (height / srcHeight), x alike; every channel plus 0.5,
// truncated. rowsDone follows every finished row.
template <int Bpp>
bool BilinearEnlarge(const Bitmap& src, Bitmap& dst, int width, int height, const ResampleProgress& rowsDone)
{
    const int srcW = src.Width(), srcH = src.Height();
    // One target column or row: the two source indexes it mixes and the weight of Second; First
    // gets 1 - Fraction.
    struct Tap {
        int First, Second;
        double Fraction;
    };
    auto taps = [](int source, int target) {
        std::vector<Tap> out(static_cast<std::size_t>(target));
        // Source 4 to target 8 gives ratio 2: t = 3 lies at 1.5 and mixes pixels 1 and 2 half and
        // half. t = 7 lies at 3.5, where no pixel 4 exists, so both indexes are 3 and the fraction
        // has no effect.
        const double ratio = static_cast<double>(target) / source;
        for (int t = 0; t < target; ++t) {
            const double position = t / ratio;
            // The cap keeps the index inside the source even if the division rounds up to the
            // source size.
            const int first = std::min(static_cast<int>(position), source - 1);
            out[static_cast<std::size_t>(t)] = {first, first < source - 1 ? first + 1 : first, position - first};
        }
        return out;
    };
    const std::vector<Tap> columns = taps(srcW, width);
    const std::vector<Tap> rows = taps(srcH, height);
    // The result is built in a bitmap of its own, so dst stays untouched on failure and src is
    // still readable if both are the same object.
    Bitmap out(width, height, src.Format());
    if (out.Width() != width || out.Height() != height)
        return false;
    // The row addresses are fetched before the bands start; a band then reaches the result only
    // through the pointers of its own rows.
    std::vector<std::uint8_t*> outRows(static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y)
        outRows[static_cast<std::size_t>(y)] = out.ScanLine(y);
    // Handles rows y0 to y1 - 1. It reads the shared tables and the source and writes just its own
    // rows, so no band depends on another having run.
    auto band = [&](int y0, int y1, const std::function<void()>& rowDone) {
        for (int y = y0; y < y1; ++y) {
            const Tap& r = rows[static_cast<std::size_t>(y)];
            const double fy = r.Fraction;
            const std::uint8_t* upper = src.ScanLine(r.First);
            const std::uint8_t* lower = src.ScanLine(r.Second);
            std::uint8_t* d = outRows[static_cast<std::size_t>(y)];
            for (int x = 0; x < width; ++x) {
                const Tap& c = columns[static_cast<std::size_t>(x)];
                const double fx = c.Fraction;
                const std::uint8_t* p = upper + c.First * Bpp;
                const std::uint8_t* pBelow = lower + c.First * Bpp;
                const std::uint8_t* pRight = upper + c.Second * Bpp;
                const std::uint8_t* pDiagonal = lower + c.Second * Bpp;
                for (int k = 0; k < Bpp; ++k) {
                    // The four weights add up to 1. With fy = 0, fx = 0.5 and neighbours 10 and 21
                    // the sum is 15.5 + 0.5 = 16. Four values of 255 give 255.5, which truncates
                    // to 255; the cap covers rounding above that.
                    const double v = (1 - fx) * (1 - fy) * p[k] + (1 - fx) * fy * pBelow[k] +
                                     fx * (1 - fy) * pRight[k] + fx * fy * pDiagonal[k] + 0.5;
                    d[x * Bpp + k] = static_cast<std::uint8_t>(std::min(static_cast<int>(v), 255));
                }
            }
            rowDone();
        }
    };
    if (!RunRowBands(height, static_cast<double>(width) * Bpp * 4, band, rowsDone))
        return false;
    if (Bpp == 1)
        out.SetPalette(CreateGrayPalette());
    dst = std::move(out);
    return true;
}

} // namespace

void TkdImageVcl::ReportProgressBox(int maxValue, int progressValue)
{
    // Calling an empty std::function throws, so an unassigned event is skipped.
    if (OnShowProgressBox)
        OnShowProgressBox(*this, maxValue, progressValue);
}

void TkdImageVcl::ReportProgress(int maxValue, int progressValue)
{
    if (OnProgress)
        OnProgress(*this, maxValue, progressValue);
}

bool TkdImageVcl::RunWithProgress(bool longRun, int height, int lag, const std::function<bool(const RowReporter&)>& work)
{
    // A short run gets an empty reporter, so none of the three events is raised.
    if (!longRun)
        return work(RowReporter());
    ReportProgressBox(height, 1);
    bool ok = false;
    try {
        // The lag shifts the reported count: for 1000 rows the last report is 1000 with lag 0 and
        // 999 with lag 1.
        ok = work([&](int rowsDone) { ReportProgress(height, rowsDone - lag); });
    } catch (...) {
        // Turned into a plain failure so that the closing box event below still follows the
        // opening one.
        ok = false;
    }
    ReportProgressBox(height, 0);
    return ok;
}

bool TkdImageVcl::Resample24BitBitmap(const Bitmap& src, Bitmap& dst, int width, int height)
{
    // The leading :: picks the free function; without it the method would call itself without end.
    return ::Resample24BitBitmap(src, dst, width, height);
}

bool TkdImageVcl::Resample8BitBitmap(const Bitmap& src, Bitmap& dst, int width, int height)
{
    return ::Resample8BitBitmap(src, dst, width, height);
}

bool TkdImageVcl::ResampleBicubic8(const Bitmap& src, Bitmap& dst, int width, int height)
{
    // Unusable input only suppresses the events here. The free function is still called and its
    // result decides.
    const bool longRun = Usable(src, PixelFormat::pf8bit, width, height) && LongCubicRun(src, width, height);
    return RunWithProgress(longRun, height, 0, [&](const RowReporter& rows) {
        return ::ResampleBicubic8(src, dst, width, height, rows);
    });
}

bool TkdImageVcl::ShrinkBicubic24(const Bitmap& src, Bitmap& dst, int width, int height)
{
    const bool longRun = Usable(src, PixelFormat::pf24bit, width, height) && LongCubicRun(src, width, height);
    return RunWithProgress(longRun, height, 0, [&](const RowReporter& rows) {
        return ::ShrinkBicubic24(src, dst, width, height, rows);
    });
}

bool TkdImageVcl::BilinearResize24(const Bitmap& src, Bitmap& dst, int width, int height)
{
    if (!Usable(src, PixelFormat::pf24bit, width, height))
        return false;
    // Must come before the shrink test, which an unchanged size would also pass.
    if (StretchesOrCopies(src, width, height))
        return StretchOrCopy(src, dst, width, height);
    // Reached when neither side grows. A mixed change such as 100 × 100 to 200 × 50 goes on to the
    // interpolation below.
    if (width <= src.Width() && height <= src.Height())
        return Resample24BitBitmap(src, dst, width, height);
    return RunWithProgress(LongKernelRun(src, width, height), height, 0, [&](const RowReporter& rows) {
        return BilinearEnlarge<3>(src, dst, width, height, rows);
    });
}

bool TkdImageVcl::BilinearResize8(const Bitmap& src, Bitmap& dst, int width, int height)
{
    if (!Usable(src, PixelFormat::pf8bit, width, height))
        return false;
    bool ok;
    if (StretchesOrCopies(src, width, height))
        ok = StretchOrCopy(src, dst, width, height);
    else if (width <= src.Width() && height <= src.Height())
        ok = Resample8BitBitmap(src, dst, width, height);
    else
        // This kernel reports the index of the finished row, from 0.
        ok = RunWithProgress(LongKernelRun(src, width, height), height, 1, [&](const RowReporter& rows) {
            return BilinearEnlarge<1>(src, dst, width, height, rows);
        });
    // Set after whichever path ran, so the result has the grey palette in each case, and only on
    // success, so a failed call leaves dst alone.
    if (ok)
        dst.SetPalette(CreateGrayPalette());
    return ok;
}

bool TkdImageVcl::BicubicResize24(const Bitmap& src, Bitmap& dst, int width, int height)
{
    if (!Usable(src, PixelFormat::pf24bit, width, height))
        return false;
    if (StretchesOrCopies(src, width, height))
        return StretchOrCopy(src, dst, width, height);
    // Unlike the bilinear kernels, a mixed change goes to the shrinker: 100 × 100 to 200 × 50
    // lands here, and so does growth in one direction only.
    if (!(width > src.Width() && height > src.Height()))
        return ShrinkBicubic24(src, dst, width, height);
    return RunWithProgress(LongKernelRun(src, width, height), height, 0, [&](const RowReporter& rows) {
        return EnlargeBicubic24(src, dst, width, height, rows);
    });
}

bool TkdImageVcl::BicubicResize8(const Bitmap& src, Bitmap& dst, int width, int height)
{
    if (!Usable(src, PixelFormat::pf8bit, width, height))
        return false;
    bool ok;
    if (StretchesOrCopies(src, width, height))
        ok = StretchOrCopy(src, dst, width, height);
    else if (!(width > src.Width() && height > src.Height()))
        ok = ResampleBicubic8(src, dst, width, height);
    else
        ok = RunWithProgress(LongKernelRun(src, width, height), height, 0, [&](const RowReporter& rows) {
            return EnlargeBicubic8(src, dst, width, height, rows);
        });
    if (ok)
        dst.SetPalette(CreateGrayPalette());
    return ok;
}

bool TkdImageVcl::StretchGray8(const Bitmap& src, Bitmap& dst, int width, int height)
{
    // No format test, because the copy below is converted to 24 bits.
    if (src.IsEmpty() || width < 1 || height < 1)
        return false;
    try {
        // The source is stretched in 24 bits from a copy, so the caller's
        // bitmap keeps its format.
        Bitmap from = src;
        if (from.Format() != PixelFormat::pf24bit)
            from.SetPixelFormat(PixelFormat::pf24bit);
        Bitmap stretched(width, height, PixelFormat::pf24bit);
        Bitmap out(width, height, PixelFormat::pf8bit);
        // Checks the conversion and both allocations before anything is drawn.
        if (from.IsEmpty() || stretched.Width() != width || stretched.Height() != height || out.Width() != width ||
            out.Height() != height)
            return false;
        {
            // The inner scope ends the canvas before the stretched pixels are read.
            Canvas canvas(stretched);
            canvas.StretchDraw(QRect(0, 0, width, height), from, StretchMode::Smooth);
        }
        // An 8-bit destination keeps its palette; another one becomes grey.
        out.SetPalette(dst.Format() == PixelFormat::pf8bit ? dst.Palette() : CreateGrayPalette());
        // The bytes are plain means, truncated: 10, 20 and 31 give 61 / 3 = 20. A palette kept
        // from dst is not consulted for them.
        for (int y = 0; y < height; ++y) {
            const std::uint8_t* s = stretched.ScanLine(y);
            std::uint8_t* d = out.ScanLine(y);
            for (int x = 0; x < width; ++x, s += 3)
                d[x] = static_cast<std::uint8_t>((s[0] + s[1] + s[2]) / 3);
        }
        // Last step, after dst's format and palette have been read; a failure or exception before
        // it leaves dst as it was.
        dst = std::move(out);
        return true;
    } catch (...) {
        return false;
    }
}
