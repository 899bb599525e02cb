// Drawing the layer style effects. Each loop puts the pixels of one effect of
// one layer into the target through the blend kernel, with the effect's mode,
// colour and a strength per pixel; the compositor calls them in drawing order
// around the layer's own pixels. The 24-bit forms draw the view; the 32-bit
// forms (suffix 32) draw pictures with alpha and also raise the alpha.
//
// The strength q of an effect is its opacity percentage, times the layer's
// opacity unless the layer keeps its style opacity. Effects behind the layer
// leave out what its opaque pixels cover; effects in front only reach its
// pixels, in proportion to their alpha.
#include "imaging/BlendTables.h"
#include "imaging/RowBands.h"
#include "imaging/kdImageBlendRules.h"
#include "imaging/kdImageVcl.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

using namespace kdblend;

namespace {

std::uint32_t SourceOf(TColor c)
{
    return static_cast<std::uint32_t>(ColorBlue(c)) | (static_cast<std::uint32_t>(ColorGreen(c)) << 8) |
           (static_cast<std::uint32_t>(ColorRed(c)) << 16);
}

// q of an effect; 0 when nothing is to be drawn (also for an opacity that is
// not a number).
double Strength(const TkdLayer& layer, int percent)
{
    double q = percent / 100.0;
    if (!layer.KeepStyleOpacity)
        q *= layer.Opacity;
    if (!(q > 0.0))
        return 0.0;
    return std::min(q, 1.0);
}

std::uint8_t RaisedAlpha(int a, double by) { return static_cast<std::uint8_t>(std::min(255, RoundEven(a + by))); }

// BlendPixel with the effect's mode, done here without the call where the
// rule allows: mode 0 through the same tables, and for a source colour that
// is the same over the whole effect, every mode whose channel is
// Round(m × a + d × (1 − a)) held to 0..255, with m(d) worked out once per
// channel in the same arithmetic as the kernel, so the bytes are the same.
class Putter {
public:
    Putter(TkdImageVcl& img, std::uint8_t mode) : img_(img), mode_(mode) {}
    Putter(TkdImageVcl& img, std::uint8_t mode, std::uint32_t source) : img_(img), mode_(mode), source_(source)
    {
        mixed_ = mode != 0 && Tabulate(mode, source);
    }

    void Put(std::uint8_t* p, std::uint32_t src, float e) const
    {
        if (mode_ == 0) {
            if (!(e > 0.0f))
                return;
            const int A = RoundEven(static_cast<double>(std::min(e, 1.0f)) * 255.0);
            if (A == 0)
                return;
            const std::uint8_t* md = MulHalfUpTable + (255 - A);
            for (int c = 0; c < 3; ++c)
                p[c] = AddClampTable[md[p[c] * 256] * 256 + MulHalfUpTable[((src >> (8 * c)) & 0xFF) * 256 + A]];
            return;
        }
        if (mixed_ && src == source_) {
            if (!(e > 0.0f))
                return;
            const double a = std::min(e, 1.0f);
            for (int c = 0; c < 3; ++c)
                p[c] = static_cast<std::uint8_t>(Clamp255(RoundEven(m_[c][p[c]] * a + p[c] * (1.0 - a))));
            return;
        }
        img_.BlendPixel(p, mode_, src, e);
    }
    // The dissolve mode draws a random number per pixel, in pixel order, so
    // its rows stay on one thread.
    bool Parallel() const { return mode_ != 14; }

private:
    // m(d) of each channel for the modes of the mixing form; false for the
    // others.
    bool Tabulate(std::uint8_t mode, std::uint32_t source)
    {
        const std::uint8_t* table = mode >= 26 && mode <= 32 ? img_.BlendTables[mode - 26u].data() : nullptr;
        for (int c = 0; c < 3; ++c) {
            const int s = static_cast<int>((source >> (8 * c)) & 0xFF);
            for (int d = 0; d < 256; ++d) {
                double m;
                switch (mode) {
                case 7: m = std::min(d, s); break;
                case 8: m = std::max(d, s); break;
                case 9: m = d * s / 255.0; break;
                case 10: m = 255 - d + s; break;
                case 11: m = s + d - 128; break;
                case 16: m = s + d - s * d / 255.0; break;
                case 17: m = OverlayTable[d * 256 + s]; break;
                case 22:
                    m = s > 0 ? static_cast<double>(std::max<std::int64_t>(0, DelphiRound(d - (255.0L - d) / s * (255 - s))))
                              : 0.0;
                    break;
                case 23:
                    m = s < 255 ? static_cast<double>(std::min<std::int64_t>(255, DelphiRound(d / ((255.0L - s) / 255.0L))))
                                : 255.0;
                    break;
                default:
                    if (!table)
                        return false;
                    m = table[s * 256 + d];
                    break;
                }
                m_[c][d] = m;
            }
        }
        return true;
    }

    TkdImageVcl& img_;
    std::uint8_t mode_;
    std::uint32_t source_ = 0;
    bool mixed_ = false;
    double m_[3][256] = {};
};

// A rectangle of the target, end exclusive.
struct Area {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool Empty() const { return x0 >= x1 || y0 >= y1; }
    std::int64_t Pixels() const { return static_cast<std::int64_t>(x1 - x0) * (y1 - y0); }
};

Area Clip(std::int64_t left, std::int64_t top, std::int64_t width, std::int64_t height, const Bitmap& target)
{
    Area a;
    a.x0 = static_cast<int>(std::clamp<std::int64_t>(left, 0, target.Width()));
    a.x1 = static_cast<int>(std::clamp<std::int64_t>(left + width, 0, target.Width()));
    a.y0 = static_cast<int>(std::clamp<std::int64_t>(top, 0, target.Height()));
    a.y1 = static_cast<int>(std::clamp<std::int64_t>(top + height, 0, target.Height()));
    return a;
}

int LayerWidth(const TkdLayer& l) { return std::min(l.Bitmap->Width(), l.Alpha->Width()); }
int LayerHeight(const TkdLayer& l) { return std::min(l.Bitmap->Height(), l.Alpha->Height()); }

// The first i of i..end-1 whose byte is not idle (end when none; i itself
// when idle is -1), passing over runs of idle bytes eight at a time.
int NextActive(const std::uint8_t* bytes, int i, int end, int idle)
{
    if (idle < 0)
        return i;
    const std::uint64_t run = 0x0101010101010101ull * static_cast<std::uint64_t>(idle);
    for (std::uint64_t word; i + 8 <= end; i += 8) {
        std::memcpy(&word, bytes + i, 8);
        if (word != run)
            break;
    }
    while (i < end && bytes[i] == idle)
        ++i;
    return i;
}

// Visits every target pixel under an 8-bit effect bitmap placed at (px, py):
// fn(pixel, effect value, layer alpha there or -1 off the layer, effect x,
// effect y). Pixels whose effect value is idle (-1: none) draw nothing and
// are passed over.
template <typename Fn>
void WalkPlaced(Bitmap& target, const TkdLayer& l, const Bitmap& effect, std::int64_t px, std::int64_t py,
                bool parallel, int idle, const Fn& fn)
{
    const Area area = Clip(px, py, effect.Width(), effect.Height(), target);
    if (area.Empty())
        return;
    const BandRows rows(target, area.y0);
    const int bpp = target.BytesPerPixel();
    const Bitmap& alpha = *l.Alpha;
    const int lw = LayerWidth(l), lh = LayerHeight(l);
    const int n = area.x1 - area.x0;
    const int ex0 = static_cast<int>(area.x0 - px);
    ForEachRow(area.y0, area.y1, area.Pixels(), parallel, [&](int y) {
        std::uint8_t* d = rows(y) + static_cast<std::ptrdiff_t>(area.x0) * bpp;
        const int ey = static_cast<int>(y - py);
        const std::uint8_t* erow = effect.ScanLine(ey) + ex0;
        const std::int64_t ly = static_cast<std::int64_t>(y) - l.Top;
        const std::uint8_t* arow = ly >= 0 && ly < lh ? alpha.ScanLine(static_cast<int>(ly)) : nullptr;
        for (int i = NextActive(erow, 0, n, idle); i < n; i = NextActive(erow, i + 1, n, idle)) {
            const std::int64_t lx = static_cast<std::int64_t>(area.x0) + i - l.Left;
            const int a = arow && lx >= 0 && lx < lw ? arow[lx] : -1;
            fn(d + static_cast<std::ptrdiff_t>(i) * bpp, erow[i], a, ex0 + i, ey);
        }
    });
}

// Visits every target pixel of the layer's rectangle, a row at a time:
// makeRow(layer y) gives the row's visitor, called as (pixel, layer alpha,
// layer x); it may keep what it worked out from pixel to pixel. Pixels whose
// alpha is idle (-1: none) draw nothing and are passed over.
template <typename MakeRow>
void WalkLayerRows(Bitmap& target, const TkdLayer& l, bool parallel, int idle, const MakeRow& makeRow)
{
    const Area area = Clip(l.Left, l.Top, LayerWidth(l), LayerHeight(l), target);
    if (area.Empty())
        return;
    const BandRows rows(target, area.y0);
    const int bpp = target.BytesPerPixel();
    const Bitmap& alpha = *l.Alpha;
    const int n = area.x1 - area.x0;
    const int lx0 = static_cast<int>(static_cast<std::int64_t>(area.x0) - l.Left);
    ForEachRow(area.y0, area.y1, area.Pixels(), parallel, [&](int y) {
        std::uint8_t* d = rows(y) + static_cast<std::ptrdiff_t>(area.x0) * bpp;
        const int ly = static_cast<int>(static_cast<std::int64_t>(y) - l.Top);
        const std::uint8_t* arow = alpha.ScanLine(ly) + lx0;
        auto pixel = makeRow(ly);
        for (int i = NextActive(arow, 0, n, idle); i < n; i = NextActive(arow, i + 1, n, idle))
            pixel(d + static_cast<std::ptrdiff_t>(i) * bpp, arow[i], lx0 + i);
    });
}

// The same with fn(pixel, layer alpha, layer x, layer y), for the pixels of
// alpha above 0.
template <typename Fn>
void WalkLayer(Bitmap& target, const TkdLayer& l, bool parallel, const Fn& fn)
{
    WalkLayerRows(target, l, parallel, 0, [&](int ly) {
        return [&fn, ly](std::uint8_t* d, int a, int lx) { fn(d, a, lx, ly); };
    });
}

// A row of an 8-bit effect bitmap, read with a shift: value(x) is the
// bitmap's value at x - shift, 0 outside it.
struct EffectRow {
    const std::uint8_t* row = nullptr;
    std::int64_t shift = 0;
    int width = 0;

    EffectRow(const Bitmap& effect, std::int64_t y, std::int64_t shiftX) : shift(shiftX), width(effect.Width())
    {
        if (y >= 0 && y < effect.Height())
            row = effect.ScanLine(static_cast<int>(y));
    }
    int Value(int x) const
    {
        const std::int64_t ex = x - shift;
        return row && ex >= 0 && ex < width ? row[ex] : 0;
    }
};

bool Usable8(const std::unique_ptr<TqzBitmapEx>& bmp)
{
    return bmp && !bmp->IsEmpty() && bmp->Format() == PixelFormat::pf8bit;
}

bool Usable24(const std::unique_ptr<TqzBitmapEx>& bmp)
{
    return bmp && !bmp->IsEmpty() && bmp->Format() == PixelFormat::pf24bit;
}

// ---- The loops of the shadows, glows, stroke, bevel and colour overlay ----

// One effect put down by an outer or inner loop.
struct Pass {
    std::uint8_t Mode;
    std::uint32_t Source;
    double Q;
    std::int64_t OffsetX; // effect bitmap relative to the layer
    std::int64_t OffsetY;
};

// The effect value that draws nothing: the one the contour (if any) maps
// onto 0 at `none`, else -1.
int IdleValue(const std::uint8_t* contour, int none, bool inverted)
{
    const int mapped = contour ? contour[none] : none;
    return mapped == (inverted ? 255 : 0) ? none : -1;
}

// Around and behind the layer: the layer knocks its own opaque pixels out.
void OuterLoop(TkdImageVcl& img, Bitmap& target, const TkdLayer& l, const Bitmap& effect, const Pass& pass,
               const std::uint8_t* contour, bool bits32)
{
    const Putter put(img, pass.Mode, pass.Source);
    const double q = pass.Q;
    WalkPlaced(target, l, effect, l.Left + pass.OffsetX, l.Top + pass.OffsetY, put.Parallel(),
               IdleValue(contour, 0, false),
               [&](std::uint8_t* d, int e, int a, int, int) {
                   if (contour)
                       e = contour[e];
                   double w = q, v = 0.0;
                   if (a >= 0) {
                       if (a == 255)
                           return;
                       w = q * (1.0 - a / 255.0);
                       v = q * a / 255.0;
                   }
                   const float E = static_cast<float>(e * w / 255.0);
                   // A pixel of no strength stays as it is, colour included.
                   if (!(E > 0.0f))
                       return;
                   if (!bits32) {
                       put.Put(d, pass.Source, E);
                       return;
                   }
                   const int A = d[3];
                   const double t = 1.0 - A / 255.0;
                   d[3] = RaisedAlpha(A, static_cast<double>(E) * 255.0);
                   const double K = E + (1.0 - E) * t - v * t;
                   put.Put(d, pass.Source, static_cast<float>(K));
               });
}

// Inside the layer: the contour maps the layer's alpha, the effect bitmap
// gives the strength.
void InnerLoop(TkdImageVcl& img, Bitmap& target, const TkdLayer& l, const Bitmap& effect, const Pass& pass,
               const std::uint8_t* contour, bool bits32)
{
    const Putter put(img, pass.Mode, pass.Source);
    const double q = pass.Q;
    WalkLayerRows(target, l, put.Parallel(), IdleValue(contour, 0, false), [&](int ly) {
        const EffectRow row(effect, ly - pass.OffsetY, pass.OffsetX);
        // Neighbours mostly share their alpha and effect value (inside a
        // shape both are flat), so the last strength is kept.
        return [&, row, lastA = -1, lastG = -1, E = 0.0f](std::uint8_t* d, int a, int lx) mutable {
            if (contour)
                a = contour[a];
            if (a == 0)
                return;
            const int g = row.Value(lx);
            if (g == 0)
                return;
            if (a != lastA || g != lastG) {
                E = static_cast<float>(a * (q * g / 255.0) / 255.0);
                lastA = a;
                lastG = g;
            }
            if (!(E > 0.0f))
                return;
            if (bits32)
                d[3] = RaisedAlpha(d[3], static_cast<double>(E) * 255.0);
            put.Put(d, pass.Source, E);
        };
    });
}

// Why a loop cannot draw: a layer that is not there or a target of the wrong
// format fails, a style that is off draws nothing.
enum class Ready { Draw, Off, Fail };

Ready Check(bool usable, const std::vector<TkdLayer>& layers, int index, const Bitmap& target, bool bits32, int flag)
{
    if (!usable || target.Format() != (bits32 ? PixelFormat::pf32bit : PixelFormat::pf24bit))
        return Ready::Fail;
    return layers[static_cast<std::size_t>(index)].StyleOn[static_cast<std::size_t>(flag)] ? Ready::Draw : Ready::Off;
}

template <typename Block>
const std::uint8_t* ContourOf(const Block& b)
{
    return b.UseContour ? b.Contour : nullptr;
}

// ---- The fills of the second group ----------------------------------------

// A pattern tile's colour and alpha at (x, y), whatever its format.
struct Tile {
    const Bitmap& bmp;
    int bpp;
    std::uint32_t palette[256] = {};

    explicit Tile(const Bitmap& b) : bmp(b), bpp(b.BytesPerPixel())
    {
        if (bpp == 1) {
            const QVector<QRgb> p = b.Palette();
            for (int i = 0; i < 256 && i < p.size(); ++i)
                palette[i] = p[i] & 0xFFFFFFu;
        }
    }
    std::uint32_t Colour(const std::uint8_t* px) const { return bpp == 1 ? palette[*px] : BgrColour(px); }
};

} // namespace

// ---- Behind the layer ----------------------------------------------------------

namespace {

template <typename Block>
bool DrawOuter(TkdImageVcl& img, Bitmap& target, const TkdLayer& l, const Block& b,
               const std::unique_ptr<TqzBitmapEx>& bmp, bool bits32)
{
    if (!Usable8(bmp))
        return false;
    const double q = Strength(l, b.Opacity);
    if (q > 0.0)
        OuterLoop(img, target, l, *bmp, {b.BlendMode, SourceOf(b.Color), q, b.OffsetX, b.OffsetY}, ContourOf(b),
                  bits32);
    return true;
}

template <typename Block>
bool DrawInner(TkdImageVcl& img, Bitmap& target, const TkdLayer& l, const Block& b,
               const std::unique_ptr<TqzBitmapEx>& bmp, bool bits32)
{
    if (!Usable8(bmp))
        return false;
    const double q = Strength(l, b.Opacity);
    if (q > 0.0)
        InnerLoop(img, target, l, *bmp, {b.BlendMode, SourceOf(b.Color), q, b.OffsetX, b.OffsetY}, ContourOf(b),
                  bits32);
    return true;
}

// The bevel in front: highlight with its offsets first, then the shadow.
bool DrawBevelFrontPasses(TkdImageVcl& img, Bitmap& target, const TkdLayer& l, bool bits32)
{
    const TBevelStyleRcd& b = l.Bevel;
    if (!Usable8(l.BevelBmp))
        return false;
    const Pass passes[2] = {
        {b.HighlightMode, SourceOf(b.HighlightColor), Strength(l, b.HighlightOpacity), b.HighlightOffsetX,
         b.HighlightOffsetY},
        {b.ShadowMode, SourceOf(b.ShadowColor), Strength(l, b.ShadowOpacity), b.ShadowOffsetX, b.ShadowOffsetY},
    };
    for (const Pass& p : passes)
        if (p.Q > 0.0)
            InnerLoop(img, target, l, *l.BevelBmp, p, ContourOf(b), bits32);
    return true;
}

// The bevel behind: the fields at 28-32 go with the first offsets, those at
// 21-24 with the second; the bitmap's strength is 255 minus its value.
bool DrawBevelBehindPasses(TkdImageVcl& img, Bitmap& target, const TkdLayer& l, bool bits32)
{
    const TBevelStyleRcd& b = l.Bevel;
    if (!Usable8(l.BevelBmp))
        return false;
    const Pass passes[2] = {
        {b.ShadowMode, SourceOf(b.ShadowColor), Strength(l, b.ShadowOpacity), b.HighlightOffsetX,
         b.HighlightOffsetY},
        {b.HighlightMode, SourceOf(b.HighlightColor), Strength(l, b.HighlightOpacity), b.ShadowOffsetX,
         b.ShadowOffsetY},
    };
    const std::uint8_t* contour = ContourOf(b);
    for (const Pass& p : passes) {
        if (!(p.Q > 0.0))
            continue;
        const Putter put(img, p.Mode, p.Source);
        WalkPlaced(target, l, *l.BevelBmp, l.Left + p.OffsetX, l.Top + p.OffsetY, put.Parallel(),
                   IdleValue(contour, 255, true),
                   [&](std::uint8_t* d, int v, int a, int, int) {
                       if (contour)
                           v = contour[v];
                       double e = (1.0 - v / 255.0) * p.Q;
                       if (a >= 0) {
                           if (a == 255)
                               return;
                           e *= 1.0 - a / 255.0;
                       }
                       const float E = static_cast<float>(e);
                       if (!(E > 0.0f))
                           return;
                       if (bits32)
                           d[3] = RaisedAlpha(d[3], 255.0 * static_cast<double>(E));
                       put.Put(d, p.Source, E);
                   });
    }
    return true;
}

// The stroke behind the layer in the colours of its gradient bitmap.
bool DrawStrokeGradientBehind(TkdImageVcl& img, Bitmap& target, const TkdLayer& l, bool bits32)
{
    const TStrokeStyleRcd& s = l.Stroke;
    if (!Usable8(l.StrokeBmp) || !Usable24(l.StrokeGradientBmp))
        return false;
    const double w = Strength(l, s.Opacity);
    if (!(w > 0.0))
        return true;
    const Bitmap& colours = *l.StrokeGradientBmp;
    const std::uint8_t* contour = ContourOf(s);
    const Putter put(img, s.BlendMode);
    WalkPlaced(target, l, *l.StrokeBmp, l.Left + static_cast<std::int64_t>(s.OffsetX),
               l.Top + static_cast<std::int64_t>(s.OffsetY), put.Parallel(), IdleValue(contour, 0, false),
               [&](std::uint8_t* d, int S, int a, int sx, int sy) {
                   if (sx >= colours.Width() || sy >= colours.Height())
                       return;
                   if (contour)
                       S = contour[S];
                   double e = S / 255.0 * w;
                   if (a >= 0) {
                       if (a == 255)
                           return;
                       e *= 1.0 - a / 255.0;
                   }
                   const float E = static_cast<float>(e);
                   if (!(E > 0.0f))
                       return;
                   if (bits32)
                       d[3] = RaisedAlpha(0, (1.0 - static_cast<double>(E)) * d[3] + 255.0 * static_cast<double>(E));
                   put.Put(d, BgrColour(colours.ScanLine(sy) + 3 * sx), E);
               });
    return true;
}

// The stroke in front of the layer: on its pixels, in the stroke colour or in
// the colours of the stroke's gradient bitmap (no contour here).
bool DrawStrokeFront(TkdImageVcl& img, Bitmap& target, const TkdLayer& l, bool gradient, bool bits32)
{
    const TStrokeStyleRcd& s = l.Stroke;
    if (!Usable8(l.StrokeBmp) || (gradient && !Usable24(l.StrokeGradientBmp)))
        return false;
    const double w = Strength(l, s.Opacity);
    if (!(w > 0.0))
        return true;
    const Bitmap& stroke = *l.StrokeBmp;
    const Bitmap* colours = gradient ? l.StrokeGradientBmp.get() : nullptr;
    const std::uint32_t plain = SourceOf(s.Color);
    const Putter put(img, s.BlendMode, plain);
    WalkLayerRows(target, l, put.Parallel(), 0, [&](int ly) {
        const std::int64_t sy = static_cast<std::int64_t>(ly) - s.OffsetY;
        const EffectRow row(stroke, sy, s.OffsetX);
        const std::uint8_t* crow = colours && sy >= 0 && sy < colours->Height() ? colours->ScanLine(static_cast<int>(sy))
                                                                                : nullptr;
        return [&, row, crow, sy](std::uint8_t* d, int a, int lx) {
            if (a == 0)
                return;
            const int S = row.Value(lx);
            if (S == 0)
                return;
            std::uint32_t src = plain;
            if (colours) {
                const std::int64_t sx = static_cast<std::int64_t>(lx) - s.OffsetX;
                if (!crow || sx >= colours->Width())
                    return;
                src = BgrColour(crow + 3 * sx);
            }
            const float E = static_cast<float>(a / 255.0 * S / 255.0 * w);
            if (!(E > 0.0f))
                return;
            if (bits32)
                d[3] = RaisedAlpha(d[3], 255.0 * static_cast<double>(E));
            put.Put(d, src, E);
        };
    });
    return true;
}

bool DrawColorOverlayLoop(TkdImageVcl& img, Bitmap& target, const TkdLayer& l, bool bits32)
{
    const TColorOverlayRcd& o = l.ColorOverlay;
    const double q = Strength(l, o.Opacity);
    if (!(q > 0.0))
        return true;
    const std::uint32_t src = SourceOf(o.Color);
    const Putter put(img, o.BlendMode, src);
    WalkLayer(target, l, put.Parallel(), [&](std::uint8_t* d, int a, int, int) {
        if (a == 0)
            return;
        const float E = static_cast<float>(a * q / 255.0);
        if (!(E > 0.0f))
            return;
        if (bits32)
            d[3] = RaisedAlpha(d[3], static_cast<double>(E) * 255.0);
        put.Put(d, src, E);
    });
    return true;
}

// A fill on the layer's pixels with e = alpha / 255 × w; colourAt(lx, ly, e,
// src) gives the colour, may scale e, and leaves the pixel when it says no.
template <typename ColourAt>
void FillOnLayer(TkdImageVcl& img, Bitmap& target, const TkdLayer& l, std::uint8_t mode, double w, bool bits32,
                 const ColourAt& colourAt)
{
    const Putter put(img, mode);
    WalkLayer(target, l, put.Parallel(), [&](std::uint8_t* d, int a, int lx, int ly) {
        if (a == 0)
            return;
        double e = a / 255.0 * w;
        std::uint32_t src = 0;
        if (!colourAt(lx, ly, e, src))
            return;
        const float E = static_cast<float>(e);
        if (!(E > 0.0f))
            return;
        if (bits32)
            d[3] = RaisedAlpha(d[3], 255.0 * static_cast<double>(E));
        put.Put(d, src, E);
    });
}

bool DrawGradientOverlayLoop(TkdImageVcl& img, Bitmap& target, const TkdLayer& l, bool bits32)
{
    const TGradientStyleRcd& g = l.GradientOverlay;
    if (!Usable24(l.GradientOverlayBmp))
        return false;
    const double w = Strength(l, g.Opacity);
    if (!(w > 0.0))
        return true;
    const Bitmap& colours = *l.GradientOverlayBmp;
    FillOnLayer(img, target, l, g.BlendMode, w, bits32, [&](int lx, int ly, double&, std::uint32_t& src) {
        if (lx >= colours.Width() || ly >= colours.Height())
            return false;
        src = BgrColour(colours.ScanLine(ly) + 3 * lx);
        return true;
    });
    return true;
}

// The pattern tile repeats from the whole layer's top-left corner; a 32-bit
// tile brings its own alpha.
bool DrawPatternLoop(TkdImageVcl& img, Bitmap& target, const TkdLayer& l, bool bits32)
{
    const TPatternStyleRcd& p = l.Pattern;
    if (!l.PatternBmp || l.PatternBmp->IsEmpty())
        return false;
    const double w = Strength(l, p.Opacity);
    if (!(w > 0.0))
        return true;
    const Tile tile(*l.PatternBmp);
    const int tw = tile.bmp.Width(), th = tile.bmp.Height();
    const QPoint at = LayerPartOf(l).Part.topLeft();
    FillOnLayer(img, target, l, p.BlendMode, w, bits32, [&](int lx, int ly, double& e, std::uint32_t& src) {
        const std::uint8_t* px = tile.bmp.ScanLine((ly + at.y()) % th) + ((lx + at.x()) % tw) * tile.bpp;
        if (tile.bpp == 4)
            e *= px[3] / 255.0;
        src = tile.Colour(px);
        return true;
    });
    return true;
}

} // namespace

// Each public loop: the checks, then the work in a guard that turns a fault
// into False.
#define KD_STYLE_LOOP(Name, Flag, Bits32, Body)                                                          \
    bool TkdImageVcl::Name(Bitmap& target, int index)                                                     \
    {                                                                                                     \
        try {                                                                                             \
            switch (Check(LayerUsable(index), Layers, index, target, Bits32, Flag)) {                     \
            case Ready::Fail: return false;                                                               \
            case Ready::Off: return true;                                                                 \
            case Ready::Draw: break;                                                                      \
            }                                                                                             \
            const TkdLayer& l = Layers[static_cast<std::size_t>(index)];                                  \
            return Body;                                                                                  \
        } catch (...) {                                                                                   \
            return false;                                                                                 \
        }                                                                                                 \
    }

KD_STYLE_LOOP(DrawDropShadow, StyleDropShadow, false, DrawOuter(*this, target, l, l.DropShadow, l.DropShadowBmp, false))
KD_STYLE_LOOP(DrawDropShadow32, StyleDropShadow, true, DrawOuter(*this, target, l, l.DropShadow, l.DropShadowBmp, true))
KD_STYLE_LOOP(DrawOuterGlow, StyleOuterGlow, false, DrawOuter(*this, target, l, l.OuterGlow, l.OuterGlowBmp, false))
KD_STYLE_LOOP(DrawOuterGlow32, StyleOuterGlow, true, DrawOuter(*this, target, l, l.OuterGlow, l.OuterGlowBmp, true))
KD_STYLE_LOOP(DrawStroke, StyleStroke, false, DrawOuter(*this, target, l, l.Stroke, l.StrokeBmp, false))
KD_STYLE_LOOP(DrawStroke32, StyleStroke, true, DrawOuter(*this, target, l, l.Stroke, l.StrokeBmp, true))
KD_STYLE_LOOP(DrawStrokeGradientOutside, StyleStroke, false, DrawStrokeGradientBehind(*this, target, l, false))
KD_STYLE_LOOP(DrawStrokeGradientOutside32, StyleStroke, true, DrawStrokeGradientBehind(*this, target, l, true))
KD_STYLE_LOOP(DrawBevelBehind, StyleBevel, false, DrawBevelBehindPasses(*this, target, l, false))
KD_STYLE_LOOP(DrawBevelBehind32, StyleBevel, true, DrawBevelBehindPasses(*this, target, l, true))
KD_STYLE_LOOP(DrawColorOverlay, StyleColorOverlay, false, DrawColorOverlayLoop(*this, target, l, false))
KD_STYLE_LOOP(DrawColorOverlay32, StyleColorOverlay, true, DrawColorOverlayLoop(*this, target, l, true))
KD_STYLE_LOOP(DrawGradientOverlay, StyleGradientOverlay, false, DrawGradientOverlayLoop(*this, target, l, false))
KD_STYLE_LOOP(DrawGradientOverlay32, StyleGradientOverlay, true, DrawGradientOverlayLoop(*this, target, l, true))
KD_STYLE_LOOP(DrawPatternOverlay, StylePattern, false, DrawPatternLoop(*this, target, l, false))
KD_STYLE_LOOP(DrawPatternOverlay32, StylePattern, true, DrawPatternLoop(*this, target, l, true))
KD_STYLE_LOOP(DrawInnerShadow, StyleInnerShadow, false, DrawInner(*this, target, l, l.InnerShadow, l.InnerShadowBmp, false))
KD_STYLE_LOOP(DrawInnerShadow32, StyleInnerShadow, true, DrawInner(*this, target, l, l.InnerShadow, l.InnerShadowBmp, true))
KD_STYLE_LOOP(DrawInnerGlow, StyleInnerGlow, false, DrawInner(*this, target, l, l.InnerGlow, l.InnerGlowBmp, false))
KD_STYLE_LOOP(DrawInnerGlow32, StyleInnerGlow, true, DrawInner(*this, target, l, l.InnerGlow, l.InnerGlowBmp, true))
KD_STYLE_LOOP(DrawStrokeInside, StyleStroke, false, DrawStrokeFront(*this, target, l, false, false))
KD_STYLE_LOOP(DrawStrokeInside32, StyleStroke, true, DrawStrokeFront(*this, target, l, false, true))
KD_STYLE_LOOP(DrawStrokeGradientInside, StyleStroke, false, DrawStrokeFront(*this, target, l, true, false))
KD_STYLE_LOOP(DrawStrokeGradientInside32, StyleStroke, true, DrawStrokeFront(*this, target, l, true, true))
KD_STYLE_LOOP(DrawBevel, StyleBevel, false, DrawBevelFrontPasses(*this, target, l, false))
KD_STYLE_LOOP(DrawBevel32, StyleBevel, true, DrawBevelFrontPasses(*this, target, l, true))

#undef KD_STYLE_LOOP
