// Turning layers and documents: exact quarter turns and a bilinear rotation
// for every other whole angle.
#include "imaging/Resample.h"
#include "imaging/kdImageVcl.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <numbers>
#include <utility>
#include <vector>

namespace {

constexpr std::int64_t LongRotationPixels = 1920000;

double Radians(int angle) { return angle * std::numbers::pi / 180.0; }

// Brings an angle into 0 to 359. The remainder keeps the sign in C++, so -90 stays -90 and needs
// the 360 added to give 270; 450 gives 90.
int ReducedAngle(int angle)
{
    int a = angle % 360;
    return a < 0 ? a + 360 : a;
}

// Round to nearest, halves to the even neighbour.
inline double RoundHalfEven(double v)
{
    // floor keeps d between 0 and 1 for negative values too, so the test on r works on both sides
    // of zero: 2.5 gives 2, 3.5 gives 4, -2.5 gives -2.
    const double r = std::floor(v);
    const double d = v - r;
    if (d > 0.5 || (d == 0.5 && std::fmod(r, 2.0) != 0))
        return r + 1;
    return r;
}

int RoundToInt(double v) { return static_cast<int>(RoundHalfEven(v)); }

// Pixel (x, y) of a w × h bitmap goes to place(x, y) of the turned one.
template <int Bpp, typename Place>
bool QuarterTurn(Bitmap& bitmap, PixelFormat format, bool swapsSides, Place place)
{
    if (bitmap.IsEmpty() || bitmap.Format() != format)
        return false;
    try {
        const int w = bitmap.Width(), h = bitmap.Height();
        // The turn is written to a second bitmap that replaces the first only at the end, so a
        // false return, also after an exception, leaves the caller's bitmap as it was.
        Bitmap out(swapsSides ? h : w, swapsSides ? w : h, format);
        if (out.IsEmpty())
            return false;
        std::vector<std::uint8_t*> outRows(static_cast<std::size_t>(out.Height()));
        for (int y = 0; y < out.Height(); ++y)
            outRows[static_cast<std::size_t>(y)] = out.ScanLine(y);
        // In tiles, so that the column-wise side stays in the cache.
        constexpr int Tile = 64;
        for (int ty = 0; ty < h; ty += Tile)
            for (int tx = 0; tx < w; tx += Tile)
                for (int y = ty; y < std::min(ty + Tile, h); ++y) {
                    const std::uint8_t* s = std::as_const(bitmap).ScanLine(y);
                    for (int x = tx; x < std::min(tx + Tile, w); ++x) {
                        const auto [nx, ny] = place(x, y, w, h);
                        std::memcpy(outRows[static_cast<std::size_t>(ny)] + nx * Bpp, s + x * Bpp, Bpp);
                    }
                }
        if (Bpp == 1)
            out.SetPalette(CreateGrayPalette());
        bitmap = std::move(out);
        return true;
    } catch (...) {
        return false;
    }
}

// Clockwise quarter turns, with y going down. In a picture of 3 x 2, the top left pixel (0, 0)
// goes to (1, 0) by Turn90, the top right of the 2 x 3 result, to (2, 1) by Turn180 and to (0, 2)
// by Turn270.
std::pair<int, int> Turn90(int x, int y, int /*w*/, int h) { return {h - 1 - y, x}; }
std::pair<int, int> Turn180(int x, int y, int w, int h) { return {w - 1 - x, h - 1 - y}; }
std::pair<int, int> Turn270(int x, int y, int w, int /*h*/) { return {y, w - 1 - x}; }

// The uncovered area of a rotated picture in its own format.
void BackgroundBytes(TColor color, int bpp, std::uint8_t (&out)[3])
{
    // An 8-bit picture takes the mean of the three parts, so pure red gives 85, and only out[0] is
    // set, which is all that is copied for one byte a pixel.
    if (bpp == 1) {
        out[0] = static_cast<std::uint8_t>(
            RoundToInt((ColorRed(color) + ColorGreen(color) + ColorBlue(color)) / 3.0));
        return;
    }
    out[0] = static_cast<std::uint8_t>(ColorBlue(color));
    out[1] = static_cast<std::uint8_t>(ColorGreen(color));
    out[2] = static_cast<std::uint8_t>(ColorRed(color));
}

} // namespace

bool TkdImageVcl::Rotate90Bitmap24(Bitmap& bitmap) { return QuarterTurn<3>(bitmap, PixelFormat::pf24bit, true, Turn90); }
bool TkdImageVcl::Rotate180Bitmap24(Bitmap& bitmap) { return QuarterTurn<3>(bitmap, PixelFormat::pf24bit, false, Turn180); }
bool TkdImageVcl::Rotate270Bitmap24(Bitmap& bitmap) { return QuarterTurn<3>(bitmap, PixelFormat::pf24bit, true, Turn270); }
bool TkdImageVcl::Rotate90Bitmap8(Bitmap& bitmap) { return QuarterTurn<1>(bitmap, PixelFormat::pf8bit, true, Turn90); }
bool TkdImageVcl::Rotate180Bitmap8(Bitmap& bitmap) { return QuarterTurn<1>(bitmap, PixelFormat::pf8bit, false, Turn180); }
bool TkdImageVcl::Rotate270Bitmap8(Bitmap& bitmap) { return QuarterTurn<1>(bitmap, PixelFormat::pf8bit, true, Turn270); }

// Turns the four corners about (cx, cy) and takes the extremes. With y down a positive angle turns
// clockwise: 100 x 50 at 90 degrees about (0, 0) gives x from -50 to 0 and y from 0 to 100. The
// minima tell how far the turned picture must be shifted to start at 0, which RotateDocument uses.
void TkdImageVcl::RotatedBounds(int w, int h, int angle, int cx, int cy, int& minX, int& minY, int& maxX, int& maxY)
{
    const double s = std::sin(Radians(angle)), c = std::cos(Radians(angle));
    const int corners[4][2] = {{0, 0}, {w, 0}, {0, h}, {w, h}};
    for (int k = 0; k < 4; ++k) {
        const double dx = corners[k][0] - cx, dy = corners[k][1] - cy;
        const int x = RoundToInt(cx + dx * c - dy * s);
        const int y = RoundToInt(cy + dx * s + dy * c);
        minX = k == 0 ? x : std::min(minX, x);
        maxX = k == 0 ? x : std::max(maxX, x);
        minY = k == 0 ? y : std::min(minY, y);
        maxY = k == 0 ? y : std::max(maxY, y);
    }
}

void TkdImageVcl::RotatedSize(int w, int h, int angle, int& newWidth, int& newHeight)
{
    const int a = ReducedAngle(angle);
    if (a == 0 || a == 180) {
        newWidth = w;
        newHeight = h;
        return;
    }
    if (a == 90 || a == 270) {
        newWidth = h;
        newHeight = w;
        return;
    }
    const double s = std::sin(Radians(angle)), c = std::cos(Radians(angle));
    // Both branches amount to |c| * w + |s| * h and |s| * w + |c| * h; the sign test chooses
    // between adding and subtracting so the terms do not cancel. 100 x 50 at 30 degrees gives 86.6
    // + 25 = 111.6, so 112, by 50 + 43.3 = 93.3, so 93; 150 degrees gives the same.
    if (s * c >= 0) {
        newWidth = static_cast<int>(std::fabs(c * w + s * h) + 0.5);
        newHeight = static_cast<int>(std::fabs(s * w + c * h) + 0.5);
    } else {
        newWidth = static_cast<int>(std::fabs(c * w - s * h) + 0.5);
        newHeight = static_cast<int>(std::fabs(s * w - c * h) + 0.5);
    }
}

namespace {

// The interpolated rotation of a picture of Bpp bytes a pixel into a dst of
// the rotated size; rowsDone follows every finished row.
template <int Bpp>
bool RotateBilinear(const Bitmap& src, Bitmap& out, int angle, const std::uint8_t (&back)[3],
                    const std::function<void(int)>& rowsDone)
{
    // Works backwards: for each output pixel it computes the place in the source it came from, so
    // the output gets no holes. base is the quarter turn at or below the angle, 180 for 200
    // degrees, and picks the formulas; s and c are used without sign, which the formulas account
    // for.
    const int a = ReducedAngle(angle);
    const int base = a / 90 * 90;
    const int w = src.Width(), h = src.Height();
    const double sFull = std::sin(Radians(a)), cFull = std::cos(Radians(a));
    const double s = std::fabs(sFull), c = std::fabs(cFull);
    const bool flat = base == 0 || base == 180;
    // g is the column where a corner of the turned picture touches the top edge, f the row where
    // one touches the left edge. For 100 x 50 at 30 degrees g is 25 and f is 43.3, rounded to 43.
    const double g = RoundHalfEven(flat ? s * h : c * w);
    const double f = RoundHalfEven(flat ? c * h : s * w);
    const int outW = out.Width(), outH = out.Height();
    std::vector<const std::uint8_t*> srcRows(static_cast<std::size_t>(h));
    for (int y = 0; y < h; ++y)
        srcRows[static_cast<std::size_t>(y)] = src.ScanLine(y);
    std::vector<std::uint8_t*> outRows(static_cast<std::size_t>(outH));
    for (int y = 0; y < outH; ++y)
        outRows[static_cast<std::size_t>(y)] = out.ScanLine(y);
    auto band = [&](int y0, int y1, const std::function<void()>& rowDone) {
        for (int y = y0; y < y1; ++y) {
            std::uint8_t* d = outRows[static_cast<std::size_t>(y)];
            const double Y = y + 1;
            for (int x = 0; x < outW; ++x, d += Bpp) {
                const double X = x + 1;
                double sx, sy;
                switch (base) {
                case 0:
                    // X and Y count from 1, and the final - 1 returns to an index from 0. At 30
                    // degrees for 100 x 50, output (25, 0) gives sx = 0.866 * 26 - 0.5 * 42 - 1,
                    // about 0.52, and sy = 0.866 - 0.5 - 1, about -0.63, which is at the source's
                    // top left pixel.
                    sx = c * X - s * (f - y - 1) - 1;
                    sy = c * Y - s * (X - g) - 1;
                    break;
                case 90:
                    sx = s * Y - c * (X - g) - 1;
                    sy = h - (s * X - c * (f - y - 1));
                    break;
                case 180:
                    sx = w - (c * X - s * (f - y - 1));
                    sy = h - (c * Y - s * (X - g));
                    break;
                default:
                    sx = w - (s * Y - c * (X - g));
                    sy = s * X - c * (f - y - 1) - 1;
                    break;
                }
                // Truncation takes (-1, 0) to 0, which counts as inside;
                // positions farther out would not fit an int.
                if (!(sx > -1 && sy > -1 && sx < w && sy < h)) {
                    std::memcpy(d, back, Bpp);
                    continue;
                }
                const int m = static_cast<int>(sx), u = static_cast<int>(sy);
                const double fx = sx - m, fy = sy - u;
                // In the last column or row the neighbour is the pixel itself, so nothing beyond
                // the picture is read.
                const int m2 = std::min(m + 1, w - 1), u2 = std::min(u + 1, h - 1);
                const std::uint8_t* upper = srcRows[static_cast<std::size_t>(u)];
                const std::uint8_t* lower = srcRows[static_cast<std::size_t>(u2)];
                for (int k = 0; k < Bpp; ++k) {
                    const double v = (1 - fx) * (1 - fy) * upper[m * Bpp + k] + (1 - fx) * fy * lower[m * Bpp + k] +
                                     fx * (1 - fy) * upper[m2 * Bpp + k] + fx * fy * lower[m2 * Bpp + k];
                    // The weights add up to 1, but a position between -1 and 0 makes fx or fy
                    // negative and the result can overshoot: fy = -0.5 with 255 above and 0 below
                    // gives 382.5. The clamp keeps it in a byte.
                    d[k] = static_cast<std::uint8_t>(std::clamp(RoundHalfEven(v), 0.0, 255.0));
                }
            }
            rowDone();
        }
    };
    return RunRowBands(outH, static_cast<double>(outW) * Bpp * 6, band, rowsDone);
}

} // namespace

namespace {

using Runner = std::function<bool(bool longRun, int height, const std::function<bool(const std::function<void(int)>&)>&)>;
using QuarterFn = bool (*)(Bitmap&);

// Both rotations: the quarter turns exact, other angles interpolated into a
// bitmap of the rotated size, which run reports on when it is long.
template <int Bpp>
bool RotateInto(const Bitmap& src, Bitmap& dst, TColor backColor, int angle, const QuarterFn (&quarters)[3],
                const Runner& run)
{
    const PixelFormat format = Bpp == 1 ? PixelFormat::pf8bit : PixelFormat::pf24bit;
    if (src.IsEmpty() || src.Format() != format)
        return false;
    try {
        // All work goes into out and dst is assigned last, so dst may be the same bitmap as src
        // and stays unchanged on failure. Angle 0 ends up as a plain copy, in 8 bits with the grey
        // palette.
        Bitmap out = src;
        if (Bpp == 1)
            out.SetPalette(CreateGrayPalette());
        const int a = ReducedAngle(angle);
        if (a % 90 == 0) {
            if (a != 0 && !quarters[a / 90 - 1](out))
                return false;
            dst = std::move(out);
            return true;
        }
        int w = 0, h = 0;
        TkdImageVcl::RotatedSize(src.Width(), src.Height(), angle, w, h);
        out = Bitmap(std::max(w, 1), std::max(h, 1), format);
        if (out.IsEmpty())
            return false;
        if (Bpp == 1)
            out.SetPalette(CreateGrayPalette());
        std::uint8_t back[3];
        BackgroundBytes(backColor, Bpp, back);
        const bool longRun = static_cast<std::int64_t>(out.Width()) * out.Height() > LongRotationPixels;
        if (!run(longRun, out.Height(),
                 [&](const std::function<void(int)>& rows) { return RotateBilinear<Bpp>(src, out, angle, back, rows); }))
            return false;
        dst = std::move(out);
        return true;
    } catch (...) {
        return false;
    }
}

} // namespace

bool TkdImageVcl::RotateBitmap24(const Bitmap& src, Bitmap& dst, TColor backColor, int angle)
{
    // The order must be 90, 180, 270, since RotateInto picks the entry by angle / 90 - 1.
    static constexpr QuarterFn quarters[3] = {Rotate90Bitmap24, Rotate180Bitmap24, Rotate270Bitmap24};
    return RotateInto<3>(src, dst, backColor, angle, quarters, [this](bool longRun, int height, const auto& work) {
        return RunWithProgress(longRun, height, 0, work);
    });
}

bool TkdImageVcl::RotateBitmap8(const Bitmap& src, Bitmap& dst, TColor backColor, int angle)
{
    static constexpr QuarterFn quarters[3] = {Rotate90Bitmap8, Rotate180Bitmap8, Rotate270Bitmap8};
    return RotateInto<1>(src, dst, backColor, angle, quarters, [this](bool longRun, int height, const auto& work) {
        return RunWithProgress(longRun, height, 0, work);
    });
}

// Turns one layer's pixels, or redraws it when it is rotated text. Left and Top are not changed
// here; RotateDocument works them out after the call.
bool TkdImageVcl::RotateLayer(int index, int angle, int /*unused1*/, int /*unused2*/)
{
    if (!LayerUsable(index))
        return false;
    TkdLayer& layer = Layers[static_cast<std::size_t>(index)];
    if (layer.Kind == 1 && layer.TextInfo.Layout == 1) {
        // Rotated text turns by its angle and is drawn again, not resampled.
        std::int64_t turned = static_cast<std::int64_t>(layer.TextInfo.Spacing) + angle;
        // For a text layer of layout 1 Spacing is the angle in degrees. 300 + 90 = 390 becomes 30,
        // while 360 itself stays. One step is enough for a sum up to 720; beyond it the remainder
        // is taken: 300 + 1000 = 1300, then 940, then 220.
        if (turned > 360)
            turned -= 360;
        else if (turned < -360)
            turned += 360;
        if (turned > 360 || turned < -360)
            turned %= 360;
        layer.TextInfo.Spacing = static_cast<std::int32_t>(turned);
        // The text is drawn before the mask is turned, because the mask is then fitted to the new
        // bitmap's size.
        const bool ok = RenderTextLayer(index);
        CanReDraw = false;
        if (layer.HasMask && layer.Mask && !layer.Mask->IsEmpty()) {
            Bitmap mask;
            if (RotateBitmap24(*layer.Mask, mask, 0, angle)) {
                if (mask.Width() != layer.Bitmap->Width() || mask.Height() != layer.Bitmap->Height())
                    mask.SetSize(layer.Bitmap->Width(), layer.Bitmap->Height());
                *layer.Mask = std::move(mask);
            }
        }
        CanReDraw = true;
        return ok;
    }
    CanReDraw = false;
    Bitmap colour, alpha, mask;
    const bool withMask = layer.HasMask && layer.Mask && !layer.Mask->IsEmpty();
    // Grey colour turns as it is; 32-bit colour (its alpha lives in the
    // layer's alpha) turns as 24 bits and takes its own format back.
    const auto turnColour = [&](const Bitmap& source, Bitmap& turned) {
        if (source.Format() == PixelFormat::pf8bit)
            return RotateBitmap8(source, turned, 0xFFFFFF, angle);
        if (source.Format() == PixelFormat::pf24bit)
            return RotateBitmap24(source, turned, 0xFFFFFF, angle);
        Bitmap wide = source;
        wide.SetPixelFormat(PixelFormat::pf24bit);
        if (!RotateBitmap24(wide, turned, 0xFFFFFF, angle))
            return false;
        turned.SetPixelFormat(source.Format());
        return turned.Format() == source.Format();
    };
    // Corners that the turn uncovers are white in the colour but 0 in alpha, so they are
    // transparent, and black in the mask. Everything is in locals until ok is known; a failure
    // leaves the layer's pixels and Kind alone.
    bool ok = turnColour(*layer.Bitmap, colour) && RotateBitmap8(*layer.Alpha, alpha, 0, angle) &&
              (!withMask || RotateBitmap24(*layer.Mask, mask, 0, angle));
    // Both come from the same size, so they match; a mask of another size
    // than the layer is brought to it.
    if (ok && (alpha.Width() != colour.Width() || alpha.Height() != colour.Height()))
        ok = alpha.SetSize(colour.Width(), colour.Height());
    if (ok && withMask && (mask.Width() != colour.Width() || mask.Height() != colour.Height()))
        ok = mask.SetSize(colour.Width(), colour.Height());
    if (ok) {
        // A text layer that is turned as pixels stays an image layer.
        layer.Kind = 0;
        *layer.Bitmap = std::move(colour);
        *layer.Alpha = std::move(alpha);
        if (withMask)
            *layer.Mask = std::move(mask);
    }
    CanReDraw = true;
    return ok;
}

bool TkdImageVcl::RotateDocument(int angle, int /*unused1*/, int /*unused2*/)
{
    if (LayersCount < 1 || !ShowBmp || !BackBmp)
        return false;
    const double s = std::sin(Radians(angle)), c = std::cos(Radians(angle));
    int dx = 0, dy = 0, maxX = 0, maxY = 0;
    RotatedBounds(ImageWidth, ImageHeight, angle, 0, 0, dx, dy, maxX, maxY);
    // What a turn changes in each layer, kept so that a failure part way
    // leaves the whole document as it was.
    struct Kept {
        Bitmap Colour, Alpha, Mask;
        std::int32_t Left = 0, Top = 0;
        std::uint8_t Kind = 0;
        TTextLayerRcd TextInfo{};
    };
    std::vector<Kept> kept(static_cast<std::size_t>(LayersCount));
    for (int i = 0; i < LayersCount; ++i) {
        // Each layer is checked and copied before the first one is changed, so this return needs
        // no restore, and restore can rely on colour and alpha being there.
        if (!LayerUsable(i))
            return false;
        const TkdLayer& layer = Layers[static_cast<std::size_t>(i)];
        Kept& k = kept[static_cast<std::size_t>(i)];
        k.Colour = *layer.Bitmap;
        k.Alpha = *layer.Alpha;
        if (layer.Mask)
            k.Mask = *layer.Mask;
        k.Left = layer.Left;
        k.Top = layer.Top;
        k.Kind = layer.Kind;
        k.TextInfo = layer.TextInfo;
    }
    // Moves the copies back, so it can run just once; it returns false so that a failing step can
    // end with return restore().
    const auto restore = [&] {
        for (int i = 0; i < LayersCount; ++i) {
            TkdLayer& layer = Layers[static_cast<std::size_t>(i)];
            Kept& k = kept[static_cast<std::size_t>(i)];
            *layer.Bitmap = std::move(k.Colour);
            *layer.Alpha = std::move(k.Alpha);
            if (layer.Mask)
                *layer.Mask = std::move(k.Mask);
            layer.Left = k.Left;
            layer.Top = k.Top;
            layer.Kind = k.Kind;
            layer.TextInfo = k.TextInfo;
        }
        CanReDraw = true;
        return false;
    };
    for (int i = 0; i < LayersCount; ++i) {
        TkdLayer& layer = Layers[static_cast<std::size_t>(i)];
        if (OnShowMessage)
            OnShowMessage(*this, QStringLiteral("正在旋转图层 ") + layer.Name + QStringLiteral(" ..."));
        const int left = layer.Left, top = layer.Top;
        int lx = 0, ly = 0, lMaxX = 0, lMaxY = 0;
        // The bounds are taken from the old size, so this has to come before RotateLayer replaces
        // the bitmap.
        RotatedBounds(layer.Bitmap->Width(), layer.Bitmap->Height(), angle, 0, 0, lx, ly, lMaxX, lMaxY);
        if (!RotateLayer(i, angle))
            return restore();
        // The old corner is turned about the document's origin, lx and ly lead from it to the top
        // left of the turned layer, and dx and dy shift the document back to 0. A 20 x 10 layer at
        // (30, 5) in a 100 x 50 document turned by 90 degrees gives Left = -5 - 10 + 50 = 35 and
        // Top = 30.
        layer.Left = RoundToInt(left * c - top * s) + lx - dx;
        layer.Top = RoundToInt(left * s + top * c) + ly - dy;
    }
    int w = 0, h = 0;
    RotatedSize(ShowBmp->Width(), ShowBmp->Height(), angle, w, h);
    w = std::max(w, 1);
    h = std::max(h, 1);
    // ImageWidth and ImageHeight still hold the old size here, which is why a failure can put both
    // bitmaps back from them.
    if (!ShowBmp->SetSize(w, h) || !BackBmp->SetSize(w, h)) {
        ShowBmp->SetSize(ImageWidth, ImageHeight);
        BackBmp->SetSize(ImageWidth, ImageHeight);
        return restore();
    }
    ImageWidth = w;
    ImageHeight = h;
    if (BackMode == 0)
        FillCheckerboard(*BackBmp);
    if (AutoSize) {
        ZoomValue = 1.0;
        ApplyZoom();
    }
    return true;
}
