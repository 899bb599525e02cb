// Building the effect bitmaps of the layer styles. The shape effects (drop
// shadow, outer glow, stroke, inner shadow, inner glow, bevel) start from the
// layer's alpha, placed 2m pixels in from every side of an 8-bit bitmap (m is
// the effect's margin), and shape it with the feathering blur; the gradient
// fills paint their colours once. The drawing loops only read the results.
//
// Every build and refresh makes the new bitmap first and changes the layer
// only when that worked, so a failure leaves the block, the bitmap and the
// style flag as they were.
#include "imaging/SelEclosionVcl.h"
#include "imaging/kdImageVcl.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

namespace {

// Limits of an effect bitmap: anything larger is a broken parameter, not a
// picture.
constexpr std::int64_t MaxEffectSide = 32768;
constexpr std::int64_t MaxEffectPixels = std::int64_t(1) << 28;

// How the strength is shaped from the alpha.
enum class Shaping {
    Outer,  // drop shadow, outer glow: (spread, size)
    Stroke, // (size, soften)
    Inner,  // inner shadow, inner glow, bevel: (choke, size), inverted
};

std::int64_t MarginOf(Shaping shaping, std::int64_t first, std::int64_t second)
{
    return shaping == Shaping::Stroke ? first + second : std::max(first, second);
}

// blur(n): sigma 0.6 for one pixel, n / 2 above.
bool BlurBy(Bitmap& bmp, std::int64_t n)
{
    return FeatherBlur8(bmp, n == 1 ? 0.6 : static_cast<double>(n) / 2.0);
}

void MapPixels(Bitmap& bmp, const std::uint8_t (&map)[256])
{
    const int w = bmp.Width();
    for (int y = 0; y < bmp.Height(); ++y) {
        std::uint8_t* row = bmp.ScanLine(y);
        for (int x = 0; x < w; ++x)
            row[x] = map[row[x]];
    }
}

// Stroke threshold of a size: at and below it the blurred edge is scaled up
// to full strength, above it the pixel is full.
int StrokeThreshold(std::int64_t size)
{
    if (size == 1)
        return 15;
    if (size <= 5)
        return 8;
    if (size <= 7)
        return 6;
    return 0;
}

bool Shape(Bitmap& bmp, Shaping shaping, std::int64_t first, std::int64_t second)
{
    std::uint8_t map[256];
    switch (shaping) {
    case Shaping::Outer: {
        const std::int64_t spread = first, size = second;
        if (spread > 0) {
            if (!BlurBy(bmp, spread))
                return false;
            for (int v = 0; v < 256; ++v)
                map[v] = v == 0 ? 0 : 255;
            MapPixels(bmp, map);
            return size - spread <= 0 || BlurBy(bmp, size - spread);
        }
        return size == 0 || BlurBy(bmp, size);
    }
    case Shaping::Stroke: {
        const std::int64_t size = first, soften = second;
        if (size > 0) {
            if (!BlurBy(bmp, size))
                return false;
            const int t = StrokeThreshold(size);
            for (int v = 0; v < 256; ++v) {
                if (v > t)
                    map[v] = 255;
                else if (t > 3)
                    map[v] = static_cast<std::uint8_t>(DelphiRound(static_cast<long double>(v) / t * 255.0L));
                else
                    map[v] = static_cast<std::uint8_t>(v);
            }
            MapPixels(bmp, map);
        }
        return soften == 0 || BlurBy(bmp, soften);
    }
    case Shaping::Inner: {
        const std::int64_t choke = first, size = second;
        if (choke > 0) {
            if (!BlurBy(bmp, choke))
                return false;
            for (int v = 0; v < 256; ++v)
                map[v] = v <= 252 ? 0 : static_cast<std::uint8_t>(v);
            MapPixels(bmp, map);
            if (size - choke > 0 && !BlurBy(bmp, size - choke))
                return false;
        } else if (size != 0 && !BlurBy(bmp, size)) {
            return false;
        }
        for (int v = 0; v < 256; ++v)
            map[v] = static_cast<std::uint8_t>(255 - v);
        MapPixels(bmp, map);
        return true;
    }
    }
    return false;
}

// A rectangle of an effect bitmap, end exclusive.
struct Part {
    std::int64_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool Empty() const { return x0 >= x1 || y0 >= y1; }
    std::int64_t Width() const { return x1 - x0; }
    std::int64_t Height() const { return y1 - y0; }
    Part Grown(std::int64_t by) const { return {x0 - by, y0 - by, x1 + by, y1 + by}; }
    Part Within(const Part& o) const
    {
        return {std::max(x0, o.x0), std::max(y0, o.y0), std::min(x1, o.x1), std::min(y1, o.y1)};
    }
    Part With(const Part& o) const
    {
        if (Empty())
            return o;
        if (o.Empty())
            return *this;
        return {std::min(x0, o.x0), std::min(y0, o.y0), std::max(x1, o.x1), std::max(y1, o.y1)};
    }
};

// How far shaping carries a pixel's influence each way: at most two blurs,
// each of a radius below FeatherMaxOffset.
constexpr std::int64_t ShapeReach = 2 * FeatherMaxOffset;

// The bounds of the non-zero bytes of the first w × h of an alpha.
Part InkOf(const Bitmap& alpha, int w, int h)
{
    Part ink{w, h, 0, 0};
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* row = alpha.ScanLine(y);
        int x = 0;
        while (x < w && row[x] == 0)
            ++x;
        if (x == w)
            continue;
        int last = w - 1;
        while (row[last] == 0)
            --last;
        ink.x0 = std::min<std::int64_t>(ink.x0, x);
        ink.x1 = std::max<std::int64_t>(ink.x1, last + 1);
        ink.y0 = std::min<std::int64_t>(ink.y0, y);
        ink.y1 = y + 1;
    }
    return ink.Empty() ? Part{} : ink;
}


// The shaped value of a pixel no blur from the alpha reaches.
std::uint8_t EmptyValue(Shaping shaping) { return shaping == Shaping::Inner ? 255 : 0; }

// The full effect bitmap of a layer is its alpha at (2m, 2m) in w × h, shaped.
// Only the part keep of it is made (all of it for the editing commands):
// shaping works on the alpha's ink and as far around it as a blur carries,
// cut to what can reach keep, and everything else holds the value shaping
// gives an empty bitmap. The bytes of keep are those of the full bitmap:
// where the part shaped is cut, the pixels a blur repeats at its edge are
// blank or too far from keep to reach it. Null for a lack of memory.
std::unique_ptr<Bitmap> BuildEffectBitmap(const TkdLayer& layer, Shaping shaping, std::int64_t first,
                                          std::int64_t second, std::int64_t m, const Part& full, const Part& ink,
                                          const Part& keep, std::int64_t& shapedPixels)
{
    // Each bitmap is filled once, with the value it starts from.
    auto bmp = std::make_unique<Bitmap>(Bitmap::Filled(static_cast<int>(keep.Width()),
                                                       static_cast<int>(keep.Height()), PixelFormat::pf8bit,
                                                       EmptyValue(shaping)));
    if (bmp->Width() != keep.Width() || bmp->Height() != keep.Height())
        return nullptr;
    bmp->SetPalette(CreateGrayPalette());
    const Part inked{ink.x0 + 2 * m, ink.y0 + 2 * m, ink.x1 + 2 * m, ink.y1 + 2 * m};
    const Part work = inked.Grown(ShapeReach).Within(keep.Grown(ShapeReach)).Within(full);
    if (ink.Empty() || work.Empty())
        return bmp;
    Bitmap shaped = Bitmap::Filled(static_cast<int>(work.Width()), static_cast<int>(work.Height()),
                                   PixelFormat::pf8bit, 0);
    if (shaped.Width() != work.Width() || shaped.Height() != work.Height())
        return nullptr;
    shaped.SetPalette(CreateGrayPalette());
    // The alpha where the part shaped covers it.
    const Bitmap& alpha = *layer.Alpha;
    const Part drawn = inked.Within(work);
    for (std::int64_t y = drawn.y0; y < drawn.y1; ++y)
        std::memcpy(shaped.ScanLine(static_cast<int>(y - work.y0)) + (drawn.x0 - work.x0),
                    alpha.ScanLine(static_cast<int>(y - 2 * m)) + (drawn.x0 - 2 * m),
                    static_cast<std::size_t>(drawn.Width()));
    shapedPixels += work.Width() * work.Height();
    if (!Shape(shaped, shaping, first, second))
        return nullptr;
    const Part kept = work.Within(keep);
    for (std::int64_t y = kept.y0; y < kept.y1; ++y)
        std::memcpy(bmp->ScanLine(static_cast<int>(y - keep.y0)) + (kept.x0 - keep.x0),
                    shaped.ScanLine(static_cast<int>(y - work.y0)) + (kept.x0 - work.x0),
                    static_cast<std::size_t>(kept.Width()));
    return bmp;
}

// value, or nothing when it does not fit 32 bits.
bool Fits32(std::int64_t value, std::int32_t& out)
{
    if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max())
        return false;
    out = static_cast<std::int32_t>(value);
    return true;
}

struct ContourArgs {
    std::uint8_t Use;
    int Count;
    std::span<const TContourPoint> Points;
    std::span<const std::uint8_t> Table;
};

template <typename Block>
void StoreContour(Block& block, const ContourArgs& c)
{
    block.UseContour = c.Use;
    const auto held = std::min<std::int64_t>(ContourPointMax, static_cast<std::int64_t>(c.Points.size()));
    const int n = static_cast<int>(std::clamp<std::int64_t>(c.Count, 0, held));
    block.ContourPointCount = n;
    std::copy_n(c.Points.begin(), n, block.ContourPoints);
    for (std::size_t i = 0; i < 256; ++i)
        block.Contour[i] = i < c.Table.size() ? c.Table[i] : static_cast<std::uint8_t>(i);
}

// A block with the parameters every shape effect has, and the rest as it was.
template <typename Block>
Block WithParameters(const Block& old, std::uint8_t blendMode, std::uint8_t opacity, TColor color,
                     const ContourArgs& contour)
{
    Block b = old;
    b.BlendMode = blendMode;
    b.Opacity = opacity;
    b.Color = color;
    StoreContour(b, contour);
    return b;
}

// Where the drawing loops place an effect bitmap, relative to the layer: the
// bevel's two passes each at their own offsets.
using Placement = std::pair<std::int64_t, std::int64_t>;
std::vector<Placement> Placements(const TShadowStyleRcd& b) { return {{b.OffsetX, b.OffsetY}}; }
std::vector<Placement> Placements(const TGlowStyleRcd& b) { return {{b.OffsetX, b.OffsetY}}; }
std::vector<Placement> Placements(const TStrokeStyleRcd& b) { return {{b.OffsetX, b.OffsetY}}; }
std::vector<Placement> Placements(const TBevelStyleRcd& b)
{
    return {{b.HighlightOffsetX, b.HighlightOffsetY}, {b.ShadowOffsetX, b.ShadowOffsetY}};
}

// Every placement moved by (dx, dy); false when one leaves 32 bits.
template <typename Block>
bool MovePlacements(Block& b, std::int64_t dx, std::int64_t dy)
{
    return Fits32(b.OffsetX + dx, b.OffsetX) && Fits32(b.OffsetY + dy, b.OffsetY);
}
bool MovePlacements(TBevelStyleRcd& b, std::int64_t dx, std::int64_t dy)
{
    return Fits32(b.HighlightOffsetX + dx, b.HighlightOffsetX) && Fits32(b.HighlightOffsetY + dy, b.HighlightOffsetY) &&
           Fits32(b.ShadowOffsetX + dx, b.ShadowOffsetX) && Fits32(b.ShadowOffsetY + dy, b.ShadowOffsetY);
}

// What the drawing loops read of an effect on a canvas of Width × Height.
struct ShownRule {
    std::int64_t Width = 0, Height = 0;
    bool OnLayer = false;  // only over the layer's own pixels, else around it too
    bool BlankIdle = true; // a pixel holding the empty value draws nothing
};

// The part of the full effect bitmap the loops read: the canvas (or the
// layer's pixels on it) seen through each placement; when the empty value
// draws nothing, only as far as shaping carries the ink. One pixel of the
// bitmap's corner when nothing is read.
template <typename Block>
Part ShownPart(const TkdLayer& layer, const Block& block, const Part& full, const Part& ink, std::int64_t m,
               const ShownRule& rule)
{
    Part area{0, 0, rule.Width, rule.Height};
    if (rule.OnLayer) {
        const std::int64_t lw = std::min(layer.Bitmap->Width(), layer.Alpha->Width());
        const std::int64_t lh = std::min(layer.Bitmap->Height(), layer.Alpha->Height());
        area = area.Within({layer.Left, layer.Top, layer.Left + lw, layer.Top + lh});
    }
    Part seen;
    if (!area.Empty())
        for (const auto& [ox, oy] : Placements(block)) {
            const std::int64_t px = layer.Left + ox, py = layer.Top + oy;
            const Part through = Part{area.x0 - px, area.y0 - py, area.x1 - px, area.y1 - py}.Within(full);
            if (!through.Empty())
                seen = seen.With(through);
        }
    if (rule.BlankIdle)
        seen = ink.Empty() ? Part{}
                           : seen.Within(Part{ink.x0 + 2 * m, ink.y0 + 2 * m, ink.x1 + 2 * m, ink.y1 + 2 * m}
                                             .Grown(ShapeReach));
    return seen.Empty() ? Part{0, 0, 1, 1} : seen;
}

// One build or refresh: the bitmap is made from the layer, place() fills the
// offsets of the block from the margin, and only then do block, bitmap and
// flag change together. With a rule, only the part the loops read is made
// and the offsets move to it.
template <typename Block, typename Place>
bool Install(TkdImageVcl& img, TkdLayer& layer, Block& slotBlock, Block block, int flag,
             std::unique_ptr<TqzBitmapEx>& slotBitmap, Shaping shaping, std::int64_t first, std::int64_t second,
             Place place, const ShownRule* shown = nullptr)
{
    img.CanReDraw = false;
    bool ok = false;
    try {
        const std::int64_t m = MarginOf(shaping, first, second);
        const Part full{0, 0, layer.Bitmap->Width() + 4 * m, layer.Bitmap->Height() + 4 * m};
        // A negative value or a bitmap beyond the limits is a broken
        // parameter, not a picture.
        const bool sound = first >= 0 && second >= 0 && full.x1 <= MaxEffectSide && full.y1 <= MaxEffectSide &&
                           full.x1 * full.y1 <= MaxEffectPixels;
        if (sound && place(block, m)) {
            const Bitmap& alpha = *layer.Alpha;
            const Part ink = InkOf(alpha, std::min(alpha.Width(), layer.Bitmap->Width()),
                                   std::min(alpha.Height(), layer.Bitmap->Height()));
            const Part keep = shown ? ShownPart(layer, block, full, ink, m, *shown) : full;
            std::unique_ptr<Bitmap> bmp =
                BuildEffectBitmap(layer, shaping, first, second, m, full, ink, keep, img.ShapedEffectPixels);
            if (bmp && MovePlacements(block, keep.x0, keep.y0)) {
                slotBlock = block;
                slotBitmap = std::move(bmp);
                layer.StyleOn[static_cast<std::size_t>(flag)] = true;
                if (flag == StyleStroke)
                    layer.StrokeOfLayer = keep.x0 == full.x0 && keep.y0 == full.y0 && keep.x1 == full.x1 &&
                                          keep.y1 == full.y1;
                ok = true;
            }
        }
    } catch (...) {
        ok = false;
    }
    img.CanReDraw = true;
    return ok;
}

auto KeepOffsets()
{
    return [](auto&, std::int64_t) { return true; };
}

// OffsetX = x - 2m, OffsetY = y - 2m.
auto OffsetsFrom(std::int64_t x, std::int64_t y)
{
    return [x, y](auto& block, std::int64_t m) {
        return Fits32(x - 2 * m, block.OffsetX) && Fits32(y - 2 * m, block.OffsetY);
    };
}

auto BevelOffsetsFrom(std::int64_t x, std::int64_t y)
{
    return [x, y](TBevelStyleRcd& b, std::int64_t m) {
        return Fits32(x - 2 * m, b.HighlightOffsetX) && Fits32(y - 2 * m, b.HighlightOffsetY) &&
               Fits32(-x - 2 * m, b.ShadowOffsetX) && Fits32(-y - 2 * m, b.ShadowOffsetY);
    };
}

// ---- Gradient fills ------------------------------------------------------

template <typename Block>
void StoreStops(Block& block, const TColorlistSrcd& stops)
{
    const auto held = std::min<std::int64_t>(GradientStopMax, static_cast<std::int64_t>(stops.Stops.size()));
    const int n = static_cast<int>(std::clamp<std::int64_t>(stops.Count, 0, held));
    block.StopCount = n;
    std::copy_n(stops.Stops.begin(), n, block.Stops);
}

// Paints the gradient of the block over a whole of the given size; the
// bitmap holds the part of it that begins at origin.
void PaintGradient(Bitmap& bmp, const TGradientStyleRcd& g, const QPoint& origin, const QSize& whole)
{
    const int n = std::clamp(g.StopCount, 0, GradientStopMax);
    std::vector<TGradientStop> stops(g.Stops, g.Stops + n);
    if (g.Reverse)
        std::reverse(stops.begin(), stops.end());
    const int w = whole.width(), h = whole.height();
    Canvas canvas(bmp);
    canvas.Origin = origin;
    switch (g.GradientKind) {
    case 0: DrawGradientH(stops, n, canvas, 0, 0, w, h); break;
    case 1: DrawGradientV(stops, n, canvas, 0, 0, w, h); break;
    case 2:
    case 3:
        if (n > 0)
            bmp.Fill(stops.back().Color);
        if (g.GradientKind == 2)
            DrawGradientRects(stops, n, canvas, 0, 0, w, h);
        else
            DrawGradientEllipses(stops, n, canvas, 0, 0, w, h);
        break;
    case 4: {
        const double a = g.Angle;
        const bool mirrored = a <= 90 || (a > 180 && a <= 270);
        const double fraction = a <= 90    ? a / 90.0
                                : a <= 180 ? 1.0 - (a - 90.0) / 90.0
                                : a <= 270 ? (a - 180.0) / 90.0
                                           : 1.0 - (a - 270.0) / 90.0;
        DrawGradientAngle(stops, n, canvas, fraction, w, h, mirrored, QRect(origin, QSize(bmp.Width(), bmp.Height())));
        break;
    }
    default: break; // the bitmap keeps its pixels
    }
}

// A 24-bit gradient bitmap of the part: the old one's pixels where it had
// any, painted over. Null when it cannot be had.
std::unique_ptr<Bitmap> GradientBitmap(const std::unique_ptr<TqzBitmapEx>& old, const TLayerPart& at,
                                       const TGradientStyleRcd& block)
{
    const int w = at.Part.width(), h = at.Part.height();
    if (w < 1 || h < 1)
        return nullptr;
    auto bmp = std::make_unique<Bitmap>();
    if (old && old->Format() == PixelFormat::pf24bit) {
        *bmp = *old;
        if (!bmp->SetSize(w, h))
            return nullptr;
    } else {
        *bmp = Bitmap(w, h, PixelFormat::pf24bit);
    }
    if (bmp->Width() != w || bmp->Height() != h)
        return nullptr;
    PaintGradient(*bmp, block, at.Part.topLeft(), at.Whole);
    return bmp;
}

// Where the stroke bitmap lies in the stroke of the whole layer: a stroke
// made from a layer that holds a part of its whole is that part of the
// whole's stroke (both placed 2m in from their sides).
TLayerPart StrokePartOf(const TkdLayer& l)
{
    const QSize size(l.StrokeBmp->Width(), l.StrokeBmp->Height());
    if (!l.StrokeOfLayer)
        return {QRect(QPoint(), size), size};
    const TLayerPart layer = LayerPartOf(l);
    return {QRect(layer.Part.topLeft(), size), size + (layer.Whole - layer.Part.size())};
}

bool InstallGradient(TkdImageVcl& img, TkdLayer& layer, TGradientStyleRcd& slotBlock, const TGradientStyleRcd& block,
                     int flag, std::unique_ptr<TqzBitmapEx>& slotBitmap, const TLayerPart& at)
{
    img.CanReDraw = false;
    bool ok = false;
    try {
        std::unique_ptr<Bitmap> bmp = GradientBitmap(slotBitmap, at, block);
        if (bmp) {
            slotBlock = block;
            slotBitmap = std::move(bmp);
            layer.StyleOn[static_cast<std::size_t>(flag)] = true;
            ok = true;
        }
    } catch (...) {
        ok = false;
    }
    img.CanReDraw = true;
    return ok;
}

} // namespace

// ---- Shape effects -----------------------------------------------------------

bool TkdImageVcl::MakeDropShadow(int index, std::uint8_t blendMode, std::uint8_t opacity, int x, int y, int spread,
                                 int size, TColor color, std::uint8_t useContour, int contourPointCount,
                                 std::span<const TContourPoint> contourPoints, std::span<const std::uint8_t> contour)
{
    if (!LayerUsable(index))
        return false;
    TkdLayer& l = Layers[static_cast<std::size_t>(index)];
    TShadowStyleRcd b = WithParameters(l.DropShadow, blendMode, opacity, color,
                                       {useContour, contourPointCount, contourPoints, contour});
    b.Spread = spread;
    b.Size = size;
    return Install(*this, l, l.DropShadow, b, StyleDropShadow, l.DropShadowBmp, Shaping::Outer, spread, size,
                   OffsetsFrom(x, y));
}

bool TkdImageVcl::MakeInnerShadow(int index, std::uint8_t blendMode, std::uint8_t opacity, int x, int y, int choke,
                                  int size, TColor color, std::uint8_t useContour, int contourPointCount,
                                  std::span<const TContourPoint> contourPoints, std::span<const std::uint8_t> contour)
{
    if (!LayerUsable(index))
        return false;
    TkdLayer& l = Layers[static_cast<std::size_t>(index)];
    TShadowStyleRcd b = WithParameters(l.InnerShadow, blendMode, opacity, color,
                                       {useContour, contourPointCount, contourPoints, contour});
    b.Choke = choke;
    b.Size = size;
    return Install(*this, l, l.InnerShadow, b, StyleInnerShadow, l.InnerShadowBmp, Shaping::Inner, choke, size,
                   OffsetsFrom(x, y));
}

bool TkdImageVcl::MakeOuterGlow(int index, std::uint8_t blendMode, std::uint8_t opacity, int spread, int size,
                                TColor color, std::uint8_t useContour, int contourPointCount,
                                std::span<const TContourPoint> contourPoints, std::span<const std::uint8_t> contour)
{
    if (!LayerUsable(index))
        return false;
    TkdLayer& l = Layers[static_cast<std::size_t>(index)];
    TGlowStyleRcd b = WithParameters(l.OuterGlow, blendMode, opacity, color,
                                       {useContour, contourPointCount, contourPoints, contour});
    b.Spread = spread;
    b.Size = size;
    return Install(*this, l, l.OuterGlow, b, StyleOuterGlow, l.OuterGlowBmp, Shaping::Outer, spread, size,
                   OffsetsFrom(0, 0));
}

bool TkdImageVcl::MakeInnerGlow(int index, std::uint8_t blendMode, std::uint8_t opacity, int choke, int size,
                                TColor color, std::uint8_t useContour, int contourPointCount,
                                std::span<const TContourPoint> contourPoints, std::span<const std::uint8_t> contour)
{
    if (!LayerUsable(index))
        return false;
    TkdLayer& l = Layers[static_cast<std::size_t>(index)];
    TGlowStyleRcd b = WithParameters(l.InnerGlow, blendMode, opacity, color,
                                       {useContour, contourPointCount, contourPoints, contour});
    b.Choke = choke;
    b.Size = size;
    return Install(*this, l, l.InnerGlow, b, StyleInnerGlow, l.InnerGlowBmp, Shaping::Inner, choke, size,
                   OffsetsFrom(0, 0));
}

bool TkdImageVcl::MakeStroke(int index, std::uint8_t blendMode, std::uint8_t opacity, int soften, int size,
                             TColor color, std::uint8_t useContour, int contourPointCount,
                             std::span<const TContourPoint> contourPoints, std::span<const std::uint8_t> contour)
{
    if (!LayerUsable(index))
        return false;
    TkdLayer& l = Layers[static_cast<std::size_t>(index)];
    TStrokeStyleRcd b = WithParameters(l.Stroke, blendMode, opacity, color,
                                       {useContour, contourPointCount, contourPoints, contour});
    b.Soften = soften;
    b.Size = size;
    return Install(*this, l, l.Stroke, b, StyleStroke, l.StrokeBmp, Shaping::Stroke, size, soften, OffsetsFrom(0, 0));
}

bool TkdImageVcl::MakeBevel(int index, std::uint8_t highlightMode, std::uint8_t shadowMode,
                            std::uint8_t highlightOpacity, std::uint8_t shadowOpacity, int x, int y, int choke,
                            int size, TColor highlightColor, TColor shadowColor, std::uint8_t useContour,
                            int contourPointCount, std::span<const TContourPoint> contourPoints,
                            std::span<const std::uint8_t> contour)
{
    if (!LayerUsable(index))
        return false;
    TkdLayer& l = Layers[static_cast<std::size_t>(index)];
    TBevelStyleRcd b = l.Bevel;
    b.HighlightMode = highlightMode;
    b.ShadowMode = shadowMode;
    b.HighlightOpacity = highlightOpacity;
    b.ShadowOpacity = shadowOpacity;
    b.Choke = choke;
    b.Size = size;
    b.HighlightColor = highlightColor;
    b.ShadowColor = shadowColor;
    StoreContour(b, {useContour, contourPointCount, contourPoints, contour});
    return Install(*this, l, l.Bevel, b, StyleBevel, l.BevelBmp, Shaping::Inner, choke, size, BevelOffsetsFrom(x, y));
}

namespace {

// The layer of a refresh: usable, with its style on and its bitmap there.
TkdLayer* RefreshTarget(std::vector<TkdLayer>& layers, bool usable, int index, int flag,
                        const std::unique_ptr<TqzBitmapEx> TkdLayer::*bitmap)
{
    if (!usable)
        return nullptr;
    TkdLayer& l = layers[static_cast<std::size_t>(index)];
    if (!l.StyleOn[static_cast<std::size_t>(flag)] || !(l.*bitmap))
        return nullptr;
    return &l;
}

} // namespace

namespace {

// The empty value of an effect drawn around the layer draws nothing unless
// its contour maps it onto something.
template <typename Block>
bool ContourKeepsBlank(const Block& b, int blank, int idle)
{
    return !b.UseContour || b.Contour[blank] == idle;
}

// The rule of a refresh on the document's canvas; none for the whole bitmap.
std::optional<ShownRule> RuleIf(bool shownOnly, const TkdImageVcl& img, bool onLayer, bool blankIdle)
{
    if (!shownOnly)
        return std::nullopt;
    return ShownRule{img.ImageWidth, img.ImageHeight, onLayer, blankIdle};
}

const ShownRule* Ptr(const std::optional<ShownRule>& rule) { return rule ? &*rule : nullptr; }

} // namespace

bool TkdImageVcl::RefreshDropShadow(int index, bool shownOnly)
{
    TkdLayer* l = RefreshTarget(Layers, LayerUsable(index), index, StyleDropShadow, &TkdLayer::DropShadowBmp);
    if (!l)
        return false;
    const auto rule = RuleIf(shownOnly, *this, false, ContourKeepsBlank(l->DropShadow, 0, 0));
    return Install(*this, *l, l->DropShadow, l->DropShadow, StyleDropShadow, l->DropShadowBmp, Shaping::Outer,
                   l->DropShadow.Spread, l->DropShadow.Size, KeepOffsets(), Ptr(rule));
}

bool TkdImageVcl::RefreshInnerShadow(int index, bool shownOnly)
{
    TkdLayer* l = RefreshTarget(Layers, LayerUsable(index), index, StyleInnerShadow, &TkdLayer::InnerShadowBmp);
    if (!l)
        return false;
    const auto rule = RuleIf(shownOnly, *this, true, false);
    return Install(*this, *l, l->InnerShadow, l->InnerShadow, StyleInnerShadow, l->InnerShadowBmp, Shaping::Inner,
                   l->InnerShadow.Choke, l->InnerShadow.Size, KeepOffsets(), Ptr(rule));
}

bool TkdImageVcl::RefreshOuterGlow(int index, bool shownOnly)
{
    TkdLayer* l = RefreshTarget(Layers, LayerUsable(index), index, StyleOuterGlow, &TkdLayer::OuterGlowBmp);
    if (!l)
        return false;
    const auto rule = RuleIf(shownOnly, *this, false, ContourKeepsBlank(l->OuterGlow, 0, 0));
    return Install(*this, *l, l->OuterGlow, l->OuterGlow, StyleOuterGlow, l->OuterGlowBmp, Shaping::Outer,
                   l->OuterGlow.Spread, l->OuterGlow.Size, KeepOffsets(), Ptr(rule));
}

bool TkdImageVcl::RefreshInnerGlow(int index, bool shownOnly)
{
    TkdLayer* l = RefreshTarget(Layers, LayerUsable(index), index, StyleInnerGlow, &TkdLayer::InnerGlowBmp);
    if (!l)
        return false;
    const auto rule = RuleIf(shownOnly, *this, true, false);
    return Install(*this, *l, l->InnerGlow, l->InnerGlow, StyleInnerGlow, l->InnerGlowBmp, Shaping::Inner,
                   l->InnerGlow.Choke, l->InnerGlow.Size, KeepOffsets(), Ptr(rule));
}

bool TkdImageVcl::RefreshBevel(int index, bool shownOnly)
{
    TkdLayer* l = RefreshTarget(Layers, LayerUsable(index), index, StyleBevel, &TkdLayer::BevelBmp);
    if (!l)
        return false;
    // In front (kind 0) it is read on the layer, where its empty value draws;
    // behind (kind 1) around it, where 255 draws nothing; other kinds are not
    // drawn.
    const int kind = l->Bevel.BevelKind;
    const auto rule = RuleIf(shownOnly, *this, kind != 1, kind == 1 ? ContourKeepsBlank(l->Bevel, 255, 255) : kind != 0);
    return Install(*this, *l, l->Bevel, l->Bevel, StyleBevel, l->BevelBmp, Shaping::Inner, l->Bevel.Choke,
                   l->Bevel.Size, KeepOffsets(), Ptr(rule));
}

bool TkdImageVcl::RefreshStroke(int index, bool shownOnly)
{
    TkdLayer* l = RefreshTarget(Layers, LayerUsable(index), index, StyleStroke, &TkdLayer::StrokeBmp);
    if (!l)
        return false;
    // The gradient of a stroke is painted over the whole stroke bitmap, so
    // that one is made whole. Position 1 is read on the layer only.
    const int position = l->Stroke.Position;
    const auto rule = RuleIf(shownOnly && !l->StyleOn[StyleStrokeGradient], *this, position == 1,
                             position == 1 || ContourKeepsBlank(l->Stroke, 0, 0));
    return Install(*this, *l, l->Stroke, l->Stroke, StyleStroke, l->StrokeBmp, Shaping::Stroke, l->Stroke.Size,
                   l->Stroke.Soften, OffsetsFrom(0, 0), Ptr(rule));
}

std::optional<QRect> TextShownOnCanvas(const TkdLayer& l, int width, int height, bool remade,
                                       const TEffectNarrowings& narrowed)
{
    // Each way, the margin of an effect of the two sizes (summed for the
    // stroke).
    const auto marginOf = [](std::int64_t first, std::int64_t second, bool summed) {
        first = std::max<std::int64_t>(first, 0);
        second = std::max<std::int64_t>(second, 0);
        return summed ? first + second : std::max(first, second);
    };
    Part shown{0, 0, width, height};
    if (remade) {
        // An effect made again places the alpha's pixel (x, y) at (x, y) + d,
        // and its bitmap reaches twice its margin beyond the layer.
        const auto reach = [&](std::int64_t dx, std::int64_t dy, std::int64_t margin) {
            const std::int64_t by = 2 * FeatherMaxOffset + 2 * margin;
            shown = shown.With({-dx - by, -dy - by, width - dx + by, height - dy + by});
        };
        // d is its offset, moved by what holding its sizes narrowed the
        // margin, plus twice the margin.
        const auto offsets = [&](std::int64_t offsetX, std::int64_t offsetY, std::int64_t margin, int flag) {
            const std::int64_t by = 2 * narrowed[static_cast<std::size_t>(flag)] + 2 * margin;
            reach(offsetX + by, offsetY + by, margin);
        };
        if (l.StyleOn[StyleDropShadow])
            offsets(l.DropShadow.OffsetX, l.DropShadow.OffsetY, marginOf(l.DropShadow.Spread, l.DropShadow.Size, false),
                    StyleDropShadow);
        if (l.StyleOn[StyleInnerShadow])
            offsets(l.InnerShadow.OffsetX, l.InnerShadow.OffsetY,
                    marginOf(l.InnerShadow.Choke, l.InnerShadow.Size, false), StyleInnerShadow);
        if (l.StyleOn[StyleOuterGlow])
            offsets(l.OuterGlow.OffsetX, l.OuterGlow.OffsetY, marginOf(l.OuterGlow.Spread, l.OuterGlow.Size, false),
                    StyleOuterGlow);
        if (l.StyleOn[StyleInnerGlow])
            offsets(l.InnerGlow.OffsetX, l.InnerGlow.OffsetY, marginOf(l.InnerGlow.Choke, l.InnerGlow.Size, false),
                    StyleInnerGlow);
        if (l.StyleOn[StyleBevel]) {
            const std::int64_t m = marginOf(l.Bevel.Choke, l.Bevel.Size, false);
            offsets(l.Bevel.HighlightOffsetX, l.Bevel.HighlightOffsetY, m, StyleBevel);
            offsets(l.Bevel.ShadowOffsetX, l.Bevel.ShadowOffsetY, m, StyleBevel);
        }
        // The stroke made again stands centred on the layer: d is nought.
        if (l.StyleOn[StyleStroke])
            reach(0, 0, marginOf(l.Stroke.Size, l.Stroke.Soften, true));
    }
    constexpr std::int64_t Far = std::int64_t(1) << 29;
    if (shown.x0 < -Far || shown.y0 < -Far || shown.x1 > Far || shown.y1 > Far)
        return std::nullopt;
    return QRect(static_cast<int>(shown.x0), static_cast<int>(shown.y0), static_cast<int>(shown.x1 - shown.x0),
                 static_cast<int>(shown.y1 - shown.y0));
}

// ---- Gradient fills ----------------------------------------------------------

bool TkdImageVcl::MakeGradientOverlay(int index, std::uint8_t blendMode, std::uint8_t opacity, std::uint8_t kind,
                                      const TColorlistSrcd& stops, bool reverse, int angle)
{
    if (!LayerUsable(index))
        return false;
    TkdLayer& l = Layers[static_cast<std::size_t>(index)];
    TGradientStyleRcd b = l.GradientOverlay;
    b.BlendMode = blendMode;
    b.Opacity = opacity;
    b.GradientKind = kind;
    b.Reverse = reverse ? 1 : 0;
    b.Angle = angle;
    StoreStops(b, stops);
    return InstallGradient(*this, l, l.GradientOverlay, b, StyleGradientOverlay, l.GradientOverlayBmp,
                           LayerPartOf(l));
}

bool TkdImageVcl::RefreshGradientOverlay(int index)
{
    TkdLayer* l =
        RefreshTarget(Layers, LayerUsable(index), index, StyleGradientOverlay, &TkdLayer::GradientOverlayBmp);
    return l && InstallGradient(*this, *l, l->GradientOverlay, l->GradientOverlay, StyleGradientOverlay,
                                l->GradientOverlayBmp, LayerPartOf(*l));
}

bool TkdImageVcl::MakeStrokeGradient(int index, std::uint8_t kind, const TColorlistSrcd& stops, bool reverse,
                                     int angle)
{
    TkdLayer* l = RefreshTarget(Layers, LayerUsable(index), index, StyleStroke, &TkdLayer::StrokeBmp);
    if (!l)
        return false;
    TGradientStyleRcd b = l->StrokeGradient;
    b.GradientKind = kind;
    b.Reverse = reverse ? 1 : 0;
    b.Angle = angle;
    StoreStops(b, stops);
    return InstallGradient(*this, *l, l->StrokeGradient, b, StyleStrokeGradient, l->StrokeGradientBmp,
                           StrokePartOf(*l));
}

bool TkdImageVcl::RefreshStrokeGradient(int index)
{
    TkdLayer* l = RefreshTarget(Layers, LayerUsable(index), index, StyleStroke, &TkdLayer::StrokeBmp);
    if (!l || !l->StyleOn[StyleStrokeGradient] || !l->StrokeGradientBmp)
        return false;
    return InstallGradient(*this, *l, l->StrokeGradient, l->StrokeGradient, StyleStrokeGradient,
                           l->StrokeGradientBmp, StrokePartOf(*l));
}

void TkdImageVcl::RefreshLayerEffects(int index)
{
    if (!LayerUsable(index))
        return;
    const std::array<bool, 16> on = Layers[static_cast<std::size_t>(index)].StyleOn;
    if (on[StyleDropShadow])
        RefreshDropShadow(index);
    if (on[StyleInnerShadow])
        RefreshInnerShadow(index);
    if (on[StyleInnerGlow])
        RefreshInnerGlow(index);
    if (on[StyleOuterGlow])
        RefreshOuterGlow(index);
    if (on[StyleBevel])
        RefreshBevel(index);
    if (on[StyleStroke])
        RefreshStroke(index);
    if (on[StyleGradientOverlay])
        RefreshGradientOverlay(index);
    if (on[StyleStrokeGradient])
        RefreshStrokeGradient(index);
}
