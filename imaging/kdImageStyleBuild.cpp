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

// The effect bitmap of a layer: its alpha at (2m, 2m), shaped. Null for a
// negative value, a bitmap beyond the limits or a lack of memory.
std::unique_ptr<Bitmap> BuildEffectBitmap(const TkdLayer& layer, Shaping shaping, std::int64_t first,
                                          std::int64_t second, std::int64_t& margin)
{
    if (first < 0 || second < 0)
        return nullptr;
    const std::int64_t m = MarginOf(shaping, first, second);
    const std::int64_t w = layer.Bitmap->Width() + 4 * m;
    const std::int64_t h = layer.Bitmap->Height() + 4 * m;
    if (w > MaxEffectSide || h > MaxEffectSide || w * h > MaxEffectPixels)
        return nullptr;
    auto bmp = std::make_unique<Bitmap>(static_cast<int>(w), static_cast<int>(h), PixelFormat::pf8bit);
    if (bmp->Width() != w || bmp->Height() != h)
        return nullptr;
    bmp->SetPalette(CreateGrayPalette());
    for (int y = 0; y < h; ++y)
        std::memset(bmp->ScanLine(y), 0, static_cast<std::size_t>(w));
    const Bitmap& alpha = *layer.Alpha;
    const int aw = std::min(alpha.Width(), layer.Bitmap->Width());
    const int ah = std::min(alpha.Height(), layer.Bitmap->Height());
    for (int y = 0; y < ah; ++y)
        std::memcpy(bmp->ScanLine(static_cast<int>(y + 2 * m)) + 2 * m, alpha.ScanLine(y), static_cast<std::size_t>(aw));
    if (!Shape(*bmp, shaping, first, second))
        return nullptr;
    margin = m;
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

// One build or refresh: the bitmap is made from the layer, place() fills the
// offsets of the block from the margin, and only then do block, bitmap and
// flag change together.
template <typename Block, typename Place>
bool Install(TkdImageVcl& img, TkdLayer& layer, Block& slotBlock, Block block, int flag,
             std::unique_ptr<TqzBitmapEx>& slotBitmap, Shaping shaping, std::int64_t first, std::int64_t second,
             Place place)
{
    img.CanReDraw = false;
    bool ok = false;
    try {
        std::int64_t m = 0;
        std::unique_ptr<Bitmap> bmp = BuildEffectBitmap(layer, shaping, first, second, m);
        if (bmp && place(block, m)) {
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

// Paints the gradient of the block over the whole bitmap.
void PaintGradient(Bitmap& bmp, const TGradientStyleRcd& g)
{
    const int n = std::clamp(g.StopCount, 0, GradientStopMax);
    std::vector<TGradientStop> stops(g.Stops, g.Stops + n);
    if (g.Reverse)
        std::reverse(stops.begin(), stops.end());
    const int w = bmp.Width(), h = bmp.Height();
    Canvas canvas(bmp);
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
        if (a <= 90)
            DrawGradientAngleMirrored(stops, n, canvas, a / 90.0, w, h);
        else if (a <= 180)
            DrawGradientAngle(stops, n, canvas, 1.0 - (a - 90.0) / 90.0, w, h);
        else if (a <= 270)
            DrawGradientAngleMirrored(stops, n, canvas, (a - 180.0) / 90.0, w, h);
        else
            DrawGradientAngle(stops, n, canvas, 1.0 - (a - 270.0) / 90.0, w, h);
        break;
    }
    default: break; // the bitmap keeps its pixels
    }
}

// A 24-bit gradient bitmap of w × h: the old one's pixels where it had any,
// painted over. Null when it cannot be had.
std::unique_ptr<Bitmap> GradientBitmap(const std::unique_ptr<TqzBitmapEx>& old, int w, int h,
                                       const TGradientStyleRcd& block)
{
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
    PaintGradient(*bmp, block);
    return bmp;
}

bool InstallGradient(TkdImageVcl& img, TkdLayer& layer, TGradientStyleRcd& slotBlock, const TGradientStyleRcd& block,
                     int flag, std::unique_ptr<TqzBitmapEx>& slotBitmap, int w, int h)
{
    img.CanReDraw = false;
    bool ok = false;
    try {
        std::unique_ptr<Bitmap> bmp = GradientBitmap(slotBitmap, w, h, block);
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

bool TkdImageVcl::RefreshDropShadow(int index)
{
    TkdLayer* l = RefreshTarget(Layers, LayerUsable(index), index, StyleDropShadow, &TkdLayer::DropShadowBmp);
    return l && Install(*this, *l, l->DropShadow, l->DropShadow, StyleDropShadow, l->DropShadowBmp, Shaping::Outer,
                        l->DropShadow.Spread, l->DropShadow.Size, KeepOffsets());
}

bool TkdImageVcl::RefreshInnerShadow(int index)
{
    TkdLayer* l = RefreshTarget(Layers, LayerUsable(index), index, StyleInnerShadow, &TkdLayer::InnerShadowBmp);
    return l && Install(*this, *l, l->InnerShadow, l->InnerShadow, StyleInnerShadow, l->InnerShadowBmp,
                        Shaping::Inner, l->InnerShadow.Choke, l->InnerShadow.Size, KeepOffsets());
}

bool TkdImageVcl::RefreshOuterGlow(int index)
{
    TkdLayer* l = RefreshTarget(Layers, LayerUsable(index), index, StyleOuterGlow, &TkdLayer::OuterGlowBmp);
    return l && Install(*this, *l, l->OuterGlow, l->OuterGlow, StyleOuterGlow, l->OuterGlowBmp, Shaping::Outer,
                        l->OuterGlow.Spread, l->OuterGlow.Size, KeepOffsets());
}

bool TkdImageVcl::RefreshInnerGlow(int index)
{
    TkdLayer* l = RefreshTarget(Layers, LayerUsable(index), index, StyleInnerGlow, &TkdLayer::InnerGlowBmp);
    return l && Install(*this, *l, l->InnerGlow, l->InnerGlow, StyleInnerGlow, l->InnerGlowBmp, Shaping::Inner,
                        l->InnerGlow.Choke, l->InnerGlow.Size, KeepOffsets());
}

bool TkdImageVcl::RefreshBevel(int index)
{
    TkdLayer* l = RefreshTarget(Layers, LayerUsable(index), index, StyleBevel, &TkdLayer::BevelBmp);
    return l && Install(*this, *l, l->Bevel, l->Bevel, StyleBevel, l->BevelBmp, Shaping::Inner, l->Bevel.Choke,
                        l->Bevel.Size, KeepOffsets());
}

bool TkdImageVcl::RefreshStroke(int index)
{
    TkdLayer* l = RefreshTarget(Layers, LayerUsable(index), index, StyleStroke, &TkdLayer::StrokeBmp);
    return l && Install(*this, *l, l->Stroke, l->Stroke, StyleStroke, l->StrokeBmp, Shaping::Stroke, l->Stroke.Size,
                        l->Stroke.Soften, OffsetsFrom(0, 0));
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
                           l.Alpha->Width(), l.Alpha->Height());
}

bool TkdImageVcl::RefreshGradientOverlay(int index)
{
    TkdLayer* l =
        RefreshTarget(Layers, LayerUsable(index), index, StyleGradientOverlay, &TkdLayer::GradientOverlayBmp);
    return l && InstallGradient(*this, *l, l->GradientOverlay, l->GradientOverlay, StyleGradientOverlay,
                                l->GradientOverlayBmp, l->Alpha->Width(), l->Alpha->Height());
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
                           l->StrokeBmp->Width(), l->StrokeBmp->Height());
}

bool TkdImageVcl::RefreshStrokeGradient(int index)
{
    TkdLayer* l = RefreshTarget(Layers, LayerUsable(index), index, StyleStroke, &TkdLayer::StrokeBmp);
    if (!l || !l->StyleOn[StyleStrokeGradient] || !l->StrokeGradientBmp)
        return false;
    return InstallGradient(*this, *l, l->StrokeGradient, l->StrokeGradient, StyleStrokeGradient,
                           l->StrokeGradientBmp, l->StrokeBmp->Width(), l->StrokeBmp->Height());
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
