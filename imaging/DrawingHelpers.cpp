#include "imaging/DrawingHelpers.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

// Real arithmetic runs in extended precision (long double); values that are
// variables of the routines are kept as double, as they are stored.

namespace {

constexpr long double MaxCoordinate = 2147483000.0L;
// Lines reaching further than any picture are not drawn, which also bounds
// the work a line can ask for.
constexpr double MaxLineCoordinate = 16777216.0;

long double IntPart(long double v)
{
    return std::truncl(v);
}

long double FracPart(long double v)
{
    return v - std::truncl(v);
}

// 1 - Frac(v).
long double RevFrac(long double v)
{
    return 1.0L - FracPart(v);
}

int ClampByte(std::int64_t v)
{
    return static_cast<int>(std::clamp<std::int64_t>(v, 0, 255));
}

int ClampToInt(std::int64_t v)
{
    return static_cast<int>(
        std::clamp<std::int64_t>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// Sets a pixel to the grey level of a coverage c (0..1). Coverages outside
// 0..1 (from coordinates left of or above the origin) are held to 0..1.
void Plot(Canvas& canvas, long double x, long double y, double c)
{
    if (!(std::fabs(x) < MaxCoordinate && std::fabs(y) < MaxCoordinate))
        return;
    const int grey = ClampByte(DelphiRound(static_cast<long double>(c) * 255.0L));
    canvas.SetPixel(static_cast<int>(x), static_cast<int>(y), RgbColor(grey, grey, grey));
}

// The stops a gradient reads, with their shares held to 0..1; empty when the
// count asks for more stops than there are or for fewer than minimum.
std::vector<TGradientStop> UsableStops(std::span<const TGradientStop> stops, int count, int minimum)
{
    std::vector<TGradientStop> result;
    if (count < minimum || static_cast<std::size_t>(count) > stops.size())
        return result;
    result.assign(stops.begin(), stops.begin() + count);
    for (TGradientStop& stop : result) {
        if (std::isnan(stop.Share))
            stop.Share = 0.0;
        stop.Share = std::clamp(stop.Share, 0.0, 1.0);
    }
    return result;
}

// The pixels of the rectangle between two corners, right and bottom
// exclusive, held to a range far beyond any picture whose sizes still fit.
QRect PixelRect(std::int64_t left, std::int64_t top, std::int64_t right, std::int64_t bottom)
{
    auto hold = [](std::int64_t v) { return static_cast<int>(std::clamp<std::int64_t>(v, -(1 << 30), 1 << 30)); };
    if (left > right)
        std::swap(left, right);
    if (top > bottom)
        std::swap(top, bottom);
    return RectLTRB(hold(left), hold(top), hold(right), hold(bottom));
}

// A line of the one-pixel pen along a row or a column, its end point left
// out, as LineTo draws it. The pixels are written straight away: a painter
// costs far more for long one-pixel lines.
void StraightLine(Canvas& canvas, std::int64_t x1, std::int64_t y1, std::int64_t x2, std::int64_t y2)
{
    canvas.MoveTo(ClampToInt(x2), ClampToInt(y2));
    if (y1 == y2) {
        const QRect run = x2 >= x1 ? PixelRect(x1, y1, x2, y1 + 1) : PixelRect(x2 + 1, y1, x1 + 1, y1 + 1);
        canvas.SetPixels(run, canvas.Pen.Color);
    } else if (x1 == x2) {
        const QRect run = y2 >= y1 ? PixelRect(x1, y1, x1 + 1, y2) : PixelRect(x1, y2 + 1, x1 + 1, y1 + 1);
        canvas.SetPixels(run, canvas.Pen.Color);
    }
}

// The outline of a rectangle with the one-pixel pen and no brush: its outer
// pixels, right and bottom edges exclusive; an empty rectangle draws nothing.
void RectOutline(Canvas& canvas, std::int64_t left, std::int64_t top, std::int64_t right, std::int64_t bottom)
{
    if (left > right)
        std::swap(left, right);
    if (top > bottom)
        std::swap(top, bottom);
    if (left == right || top == bottom)
        return;
    const TColor color = canvas.Pen.Color;
    canvas.SetPixels(PixelRect(left, top, right, top + 1), color);
    canvas.SetPixels(PixelRect(left, bottom - 1, right, bottom), color);
    canvas.SetPixels(PixelRect(left, top, left + 1, bottom), color);
    canvas.SetPixels(PixelRect(right - 1, top, right, bottom), color);
}

void PrepareCanvas(Canvas& canvas, int penWidth)
{
    canvas.Brush.Style = BrushStyle::Clear;
    canvas.Pen.Width = penWidth;
    canvas.Pen.Style = PenStyle::Solid;
    canvas.Antialiased = false;
}

// The linear gradients: down the rows (vertical) or along the columns.
void DrawGradientLinear(std::span<const TGradientStop> stopList, int count, Canvas& canvas, int x, int y, int width,
                        int height, bool vertical)
{
    const std::vector<TGradientStop> stops = UsableStops(stopList, count, 2);
    if (stops.empty())
        return;
    PrepareCanvas(canvas, 1);
    const std::int64_t origin = vertical ? y : x;
    const std::int64_t extent = vertical ? height : width;
    std::int64_t start = origin;
    for (int i = 0; i <= count - 2; ++i) {
        std::int64_t len;
        if (i == count - 2)
            len = origin + extent - start - 1;
        else
            len = DelphiRound(static_cast<long double>(extent) * stops[i].Share);
        for (std::int64_t r = start; r <= start + len; ++r) {
            if (len != 0)
                canvas.Pen.Color = InterpolateColor(stops[i].Color, stops[i + 1].Color,
                                                    static_cast<long double>(r - start) / len);
            if (vertical)
                StraightLine(canvas, x, r, std::int64_t{x} + width, r);
            else
                StraightLine(canvas, r, y, r, std::int64_t{y} + height);
        }
        start += len;
    }
}

// Concentric outlines from the centre outwards, rectangles or ellipses.
void DrawGradientRings(std::span<const TGradientStop> stopList, int count, Canvas& canvas, int x, int y, int width,
                       int height, bool ellipses)
{
    const std::vector<TGradientStop> stops = UsableStops(stopList, count, 2);
    if (stops.empty() || width <= 0 || height <= 0)
        return;
    PrepareCanvas(canvas, ellipses ? 2 : 1);
    const int halfW = width / 2;
    const int halfH = height / 2;
    const bool alongX = width >= height;
    const double ratio = alongX ? static_cast<long double>(height) / width : static_cast<long double>(width) / height;
    const std::int64_t origin = alongX ? x : y;
    const std::int64_t extent = alongX ? width : height;
    const std::int64_t half = alongX ? halfW : halfH;
    std::int64_t start = origin;
    for (int i = 0; i <= count - 2; ++i) {
        std::int64_t len;
        if (i == count - 2)
            len = origin + half - start;
        else
            len = DelphiRound(static_cast<long double>(extent) / 2.0L * stops[i].Share);
        for (std::int64_t s = start; s <= start + len; ++s) {
            if (len != 0)
                canvas.Pen.Color = InterpolateColor(stops[i].Color, stops[i + 1].Color,
                                                    static_cast<long double>(s - start) / len);
            const std::int64_t k = s - origin;
            const double g = static_cast<long double>(k) * ratio;
            std::int64_t left, top, right, bottom;
            if (alongX) {
                left = std::int64_t{x} + halfW - k;
                right = std::int64_t{x} + halfW + k;
                top = DelphiRound(static_cast<long double>(y) + halfH - g);
                bottom = DelphiRound(static_cast<long double>(y) + halfH + g);
            } else {
                left = DelphiRound(static_cast<long double>(x) + halfW - g);
                right = DelphiRound(static_cast<long double>(x) + halfW + g);
                top = std::int64_t{y} + halfH - k;
                bottom = std::int64_t{y} + halfH + k;
            }
            if (ellipses)
                canvas.Ellipse(ClampToInt(left), ClampToInt(top), ClampToInt(right), ClampToInt(bottom));
            else
                RectOutline(canvas, left, top, right, bottom);
        }
        start += len;
    }
}

// Bitmap made 8-bit with the grey palette, as the masks need it.
void MakeEightBit(Bitmap& bitmap)
{
    if (bitmap.Format() != PixelFormat::pf8bit)
        ApplyGrayPalette(bitmap);
}

} // namespace

TColor InterpolateColor(TColor c0, TColor c1, long double t)
{
    auto channel = [t](int a, int b) { return ClampByte(DelphiRound(t * (b - a) + a)); };
    return RgbColor(channel(ColorRed(c0), ColorRed(c1)), channel(ColorGreen(c0), ColorGreen(c1)),
                    channel(ColorBlue(c0), ColorBlue(c1)));
}

void WuLine(Canvas& canvas, double x1, double y1, double x2, double y2)
{
    for (double v : {x1, y1, x2, y2})
        if (!(std::fabs(v) <= MaxLineCoordinate))
            return;
    // A y-major line runs the same steps with the roles of x and y exchanged.
    const bool xMajor = std::fabs(x2 - x1) > std::fabs(y2 - y1);
    double a1 = xMajor ? x1 : y1, b1 = xMajor ? y1 : x1;
    double a2 = xMajor ? x2 : y2, b2 = xMajor ? y2 : x2;
    if (a2 < a1) {
        std::swap(a1, a2);
        std::swap(b1, b2);
    }
    auto plot = [&](long double a, long double b, double c) {
        if (xMajor)
            Plot(canvas, a, b, c);
        else
            Plot(canvas, b, a, c);
    };
    const double gradient = a2 == a1 ? 0.0 : static_cast<double>((static_cast<long double>(b2) - b1) / (a2 - a1));

    const std::int64_t ae = DelphiTrunc(static_cast<long double>(a1) + 0.5L);
    const double gap = RevFrac(static_cast<long double>(a1) + 0.5L);
    const double be = b1 + static_cast<long double>(gradient) * (ae - static_cast<long double>(a1));
    plot(ae, IntPart(be), RevFrac(be) * gap);
    plot(ae, IntPart(be) + 1, FracPart(be) * gap);
    double inter = static_cast<long double>(be) + gradient;

    const std::int64_t ae2 = DelphiTrunc(static_cast<long double>(a2) + 0.5L);
    const double gap2 = RevFrac(static_cast<long double>(a2) - 0.5L);
    const double be2 = b2 + static_cast<long double>(gradient) * (ae2 - static_cast<long double>(a2));
    plot(ae2, IntPart(be2), RevFrac(be2) * gap2);
    plot(ae2, IntPart(be2) + 1, FracPart(be2) * gap2);

    for (std::int64_t a = ae + 1; a <= ae2 - 1; ++a) {
        plot(a, IntPart(inter), RevFrac(inter));
        plot(a, IntPart(inter) + 1, FracPart(inter));
        inter = static_cast<long double>(inter) + gradient;
    }
}

void DrawGradientV(std::span<const TGradientStop> stops, int count, Canvas& canvas, int x, int y, int width,
                   int height)
{
    DrawGradientLinear(stops, count, canvas, x, y, width, height, true);
}

void DrawGradientH(std::span<const TGradientStop> stops, int count, Canvas& canvas, int x, int y, int width,
                   int height)
{
    DrawGradientLinear(stops, count, canvas, x, y, width, height, false);
}

void DrawGradientRects(std::span<const TGradientStop> stops, int count, Canvas& canvas, int x, int y, int width,
                       int height)
{
    DrawGradientRings(stops, count, canvas, x, y, width, height, false);
}

void DrawGradientEllipses(std::span<const TGradientStop> stops, int count, Canvas& canvas, int x, int y, int width,
                          int height)
{
    DrawGradientRings(stops, count, canvas, x, y, width, height, true);
}

bool BuildAngleGradient(std::span<const TGradientStop> stopList, int count, Bitmap& bitmap, double fraction,
                        int width, int height, const QRect* part)
{
    const std::vector<TGradientStop> stops = UsableStops(stopList, count, 1);
    if (stops.empty() || !(std::fabs(fraction) < 1e12))
        return false;
    const std::int64_t theta = DelphiRound(static_cast<long double>(fraction) * 90.0L);
    const QRect made = part ? *part & QRect(0, 0, std::max(width, 0), std::max(height, 0))
                            : QRect(0, 0, std::max(width, 0), std::max(height, 0));
    Bitmap built(made.width(), made.height(), PixelFormat::pf24bit);
    if (!made.isEmpty() && built.IsEmpty())
        return false;

    constexpr long double Pi = 3.14159265358979323846264338327950288L;
    const long double radians = static_cast<long double>(theta % 360) * (Pi / 180.0L);
    const long double cosT = std::cos(radians);
    const long double sinT = std::sin(radians);
    auto project = [&](long double px, long double py) { return px * cosT - py * sinT; };
    const long double corners[4] = {project(0, 0), project(0, height), project(width, height), project(width, 0)};
    const long double tMin = *std::min_element(corners, corners + 4);
    const long double tMax = *std::max_element(corners, corners + 4);

    // The colour depends only on the rounded projection t, so it is worked
    // out once for every t the pixels can reach.
    auto colorAt = [&](std::int64_t t) {
        const long double s = (t - tMin) / (tMax - tMin);
        long double sum = 0;
        for (int i = 0; i <= count - 2; ++i) {
            const long double share = stops[i].Share;
            sum += share;
            if (s < sum) {
                // A run without length can only be met by a point just
                // before the start, which takes the run's first colour.
                const long double local = share == 0 ? 0.0L : (s - (sum - share)) / share;
                return InterpolateColor(stops[i].Color, stops[i + 1].Color, local);
            }
        }
        return stops[count - 1].Color;
    };
    const std::int64_t tFirst = DelphiRound(tMin);
    const std::int64_t tLast = DelphiRound(tMax);
    std::vector<std::uint8_t> bgr(static_cast<std::size_t>(tLast - tFirst + 1) * 3);
    for (std::int64_t t = tFirst; t <= tLast; ++t) {
        const TColor color = colorAt(t);
        std::uint8_t* p = bgr.data() + (t - tFirst) * 3;
        p[0] = static_cast<std::uint8_t>(ColorBlue(color));
        p[1] = static_cast<std::uint8_t>(ColorGreen(color));
        p[2] = static_cast<std::uint8_t>(ColorRed(color));
    }

    // Rows count up from the bottom of the whole picture.
    for (int r = 0; r < made.height(); ++r) {
        std::uint8_t* row = built.ScanLine(r);
        const int y = height - 1 - (made.top() + r);
        for (int i = 0; i < made.width(); ++i) {
            const std::int64_t t = std::clamp(DelphiRound(project(made.left() + i, y)), tFirst, tLast);
            std::memcpy(row + 3 * i, bgr.data() + (t - tFirst) * 3, 3);
        }
    }
    bitmap = std::move(built);
    return true;
}

bool DrawGradientAngle(std::span<const TGradientStop> stops, int count, Canvas& canvas, double fraction, int width,
                       int height, bool mirrored, QRect part)
{
    if (part.isEmpty())
        part = QRect(0, 0, width, height);
    // A mirrored row is the plain one read from its other end: the part is
    // built where the mirror takes it from, then reversed.
    const QRect built = mirrored ? QRect(width - 1 - part.right(), part.top(), part.width(), part.height()) : part;
    Bitmap gradient;
    if (!BuildAngleGradient(stops, count, gradient, fraction, width, height, &built) ||
        (mirrored && !MirrorBitmap24(gradient)))
        return false;
    canvas.Draw(part.left(), part.top(), gradient);
    return true;
}

bool MirrorBitmap24(Bitmap& bitmap)
{
    if (bitmap.Format() != PixelFormat::pf24bit)
        return false;
    const int w = bitmap.Width();
    std::vector<std::uint8_t> copy(static_cast<std::size_t>(w) * 3);
    for (int y = 0; y < bitmap.Height(); ++y) {
        std::uint8_t* row = bitmap.ScanLine(y);
        std::memcpy(copy.data(), row, copy.size());
        for (int i = 0; i < w; ++i)
            std::memcpy(row + 3 * i, copy.data() + 3 * (w - 1 - i), 3);
    }
    return true;
}

bool MirrorLeftHalf8(Bitmap& bitmap)
{
    if (bitmap.Format() != PixelFormat::pf8bit)
        return false;
    const int w = bitmap.Width();
    for (int y = 0; y < bitmap.Height(); ++y) {
        std::uint8_t* row = bitmap.ScanLine(y);
        for (int i = 0; i < w / 2; ++i)
            row[w - 1 - i] = row[i];
    }
    return true;
}

bool MirrorTopHalf8(Bitmap& bitmap)
{
    MakeEightBit(bitmap);
    if (bitmap.Format() != PixelFormat::pf8bit)
        return false;
    const int h = bitmap.Height();
    const auto bytes = static_cast<std::size_t>(bitmap.Width());
    for (int r = 0; r < h / 2; ++r)
        std::memcpy(bitmap.ScanLine(h - 1 - r), bitmap.ScanLine(r), bytes);
    return true;
}

bool MakeEllipseMask(Bitmap& bitmap)
{
    MakeEightBit(bitmap);
    const int w = bitmap.Width();
    const int h = bitmap.Height();
    bitmap.Fill(RgbColor(0, 0, 0));
    Canvas canvas(bitmap);
    canvas.Pen.Color = RgbColor(255, 255, 255);
    PrepareCanvas(canvas, 1);

    // One span pass: for each line i the chord of the ellipse across it, an
    // anti-aliased start of 10 pixels where the edge begins and a white run
    // from there to the middle.
    auto pass = [&](bool rows, int from, int to) {
        const int passLength = rows ? h : w;
        const int across = rows ? w : h;
        const double half = passLength / 2.0;
        for (int i = from; i <= to; ++i) {
            const long double d = i - static_cast<long double>(half);
            const double chord =
                2.0L * std::sqrt(static_cast<long double>(half) * half - d * d) * across / passLength;
            const double edge = (across - static_cast<long double>(chord)) / 2.0L;
            const std::int64_t runStart = DelphiRound(static_cast<long double>(edge) + 5.0L);
            const std::int64_t runEnd = runStart + DelphiRound(static_cast<long double>(chord) / 2.0L);
            if (rows) {
                WuLine(canvas, edge, i, edge + 10.0, i);
                StraightLine(canvas, runStart, i, runEnd, i);
            } else {
                WuLine(canvas, i, edge, i, edge + 10.0);
                StraightLine(canvas, i, runStart, i, runEnd);
            }
        }
    };
    if (w <= h) {
        pass(true, 0, h - 1);
        pass(false, w / 6, w - 1);
    } else {
        pass(false, 0, w - 1);
        pass(true, h / 6, h - 1);
    }
    MirrorLeftHalf8(bitmap);
    return MirrorTopHalf8(bitmap);
}
