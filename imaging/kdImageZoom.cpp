#include "imaging/kdImageZoom.h"

#include "platform/Bitmap.h"
#include "platform/Canvas.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <stdexcept>
#include <vector>

namespace {

// Cubic convolution kernel with a = -1: K1 on 0..1, K2 on 1..2.
inline double K1(double d)
{
    return 1 - 2 * d * d + d * d * d;
}
inline double K2(double d)
{
    return 4 - 8 * d + 5 * d * d - d * d * d;
}

// The position of a target pixel in the source: whole part and fraction.
struct SourcePos {
    int Index;
    double Frac;
};
inline SourcePos Locate(int target, double factor, int sourceSize)
{
    const double s = target / factor;
    const double whole = std::trunc(s);
    // A source position never reaches the end of the source; the limit only
    // guards against rounding when a side grows enormously.
    const int index = std::min(static_cast<int>(whole), sourceSize - 1);
    return {index, s - whole};
}

// The steps every zoom shares before it resamples: the target made 24-bit at
// its size, a side of at most 1 pixel stretch-drawn, the source's own size
// copied. Returns true when the zoom is finished (result in ok).
bool ZoomPrologue(const Bitmap& src, Bitmap& dst, int width, int height, bool& ok)
{
    ok = false;
    if (src.IsEmpty() || src.Format() != PixelFormat::pf24bit)
        return true;
    dst.SetPixelFormat(PixelFormat::pf24bit);
    if (!dst.SetSize(width, height))
        return true;
    if (width <= 1 || height <= 1) {
        Canvas canvas(dst);
        canvas.StretchDraw(QRect(0, 0, std::max(width, 0), std::max(height, 0)), src);
        ok = true;
        return true;
    }
    if (width == src.Width() && height == src.Height()) {
        dst.Assign(src);
        ok = true;
        return true;
    }
    return false;
}

bool Bicubic(const Bitmap& src, Bitmap& dst, int width, int height)
{
    bool ok = false;
    if (ZoomPrologue(src, dst, width, height, ok))
        return ok;
    const int w = src.Width();
    const int h = src.Height();
    const double fx = static_cast<double>(width) / w;
    const double fy = static_cast<double>(height) / h;

    // The columns' taps depend on x alone; they are the same for every row.
    struct Taps {
        int Index[4];
        double Weight[4];
    };
    auto taps = [](int target, double factor, int size) {
        const SourcePos p = Locate(target, factor, size);
        const double f = p.Frac;
        Taps t{};
        t.Index[0] = std::max(p.Index - 1, 0);
        t.Index[1] = p.Index;
        t.Index[2] = std::min(p.Index + 1, size - 1);
        t.Index[3] = std::min(p.Index + 2, size - 1);
        t.Weight[0] = K2(1 + f);
        t.Weight[1] = K1(f);
        t.Weight[2] = K1(1 - f);
        t.Weight[3] = K2(2 - f);
        return t;
    };
    std::vector<Taps> columns(static_cast<size_t>(width));
    for (int x = 0; x < width; ++x)
        columns[x] = taps(x, fx, w);

    for (int y = 0; y < height; ++y) {
        const Taps rowTaps = taps(y, fy, h);
        const std::uint8_t* rows[4];
        for (int k = 0; k < 4; ++k)
            rows[k] = src.ScanLine(rowTaps.Index[k]);
        std::uint8_t* out = dst.ScanLine(y);
        for (int x = 0; x < width; ++x) {
            const Taps& c = columns[x];
            for (int channel = 0; channel < 3; ++channel) {
                double sums[4];
                for (int k = 0; k < 4; ++k) {
                    const std::uint8_t* r = rows[k] + channel;
                    sums[k] = c.Weight[0] * r[3 * c.Index[0]] + c.Weight[1] * r[3 * c.Index[1]] +
                              c.Weight[2] * r[3 * c.Index[2]] + c.Weight[3] * r[3 * c.Index[3]];
                }
                const double v = rowTaps.Weight[0] * sums[0] + rowTaps.Weight[1] * sums[1] +
                                 rowTaps.Weight[2] * sums[2] + rowTaps.Weight[3] * sums[3] + 0.5;
                const int level = static_cast<int>(std::trunc(v));
                out[3 * x + channel] = static_cast<std::uint8_t>(std::clamp(level, 0, 255));
            }
        }
    }
    return true;
}

bool Bilinear(const Bitmap& src, Bitmap& dst, int width, int height)
{
    bool ok = false;
    if (ZoomPrologue(src, dst, width, height, ok))
        return ok;
    const int w = src.Width();
    const int h = src.Height();
    const double fx = static_cast<double>(width) / w;
    const double fy = static_cast<double>(height) / h;

    std::vector<SourcePos> columns(static_cast<size_t>(width));
    for (int x = 0; x < width; ++x)
        columns[x] = Locate(x, fx, w);

    for (int y = 0; y < height; ++y) {
        const SourcePos rowPos = Locate(y, fy, h);
        const int j = rowPos.Index;
        const double g = rowPos.Frac;
        const std::uint8_t* row0 = src.ScanLine(j);
        const std::uint8_t* row1 = src.ScanLine(j == h - 1 ? j : j + 1);
        std::uint8_t* out = dst.ScanLine(y);
        for (int x = 0; x < width; ++x) {
            const int i = columns[x].Index;
            const double f = columns[x].Frac;
            const int i1 = i == w - 1 ? i : i + 1;
            for (int channel = 0; channel < 3; ++channel) {
                const double v = (1 - f) * (1 - g) * row0[3 * i + channel] + (1 - f) * g * row1[3 * i + channel] +
                                 (1 - g) * f * row0[3 * i1 + channel] + f * g * row1[3 * i1 + channel] + 0.5;
                // At most 255.5 before truncation; the limit only guards rounding.
                out[3 * x + channel] = static_cast<std::uint8_t>(std::min(static_cast<int>(v), 255));
            }
        }
    }
    return true;
}

// Runs a zoom, catching the lack of memory, from a copy when src and dst are
// one bitmap.
template <typename Zoom>
bool RunZoom(Zoom zoom, const Bitmap& src, Bitmap& dst, int width, int height)
{
    try {
        if (&src == &dst) {
            const Bitmap copy = src;
            return zoom(copy, dst, width, height);
        }
        return zoom(src, dst, width, height);
    } catch (const std::bad_alloc&) {
        return false;
    } catch (const std::length_error&) {
        return false;
    }
}

} // namespace

bool ZoomBicubic24(const Bitmap& src, Bitmap& dst, int width, int height)
{
    return RunZoom(Bicubic, src, dst, width, height);
}

bool ZoomBilinear24(const Bitmap& src, Bitmap& dst, int width, int height)
{
    return RunZoom(Bilinear, src, dst, width, height);
}
