// Layer styles (".style"): a saved set of effects with the layer's opacity and
// blend mode. The file is read and checked whole (pattern picture included)
// before the layer is touched; then each effect is switched on, rebuilt or
// off as the file says.
#include "imaging/QzlReader.h"
#include "imaging/QzlRecords.h"
#include "imaging/kdImageVcl.h"

#include <QFile>

#include <algorithm>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <span>

namespace {

// Kept as UTF-8 bytes; LoadLayerStyle turns it into a QString only when it refuses a file's
// version.
const char* const StyleVersionTooHigh =
    "要读取的样式列表文件版本过高，请使用更高版本的《Quorvel图像处理系统》进行读取。";

// The static is built on the first call, so the hook can be set even while other globals are still
// being initialised. It is returned by reference: SetLayerStyleMessageHook assigns through it and
// LoadLayerStyle tests and calls it. It starts empty, which means nobody is told.
std::function<void(const QString&)>& StyleMessageHook()
{
    static std::function<void(const QString&)> hook;
    return hook;
}

// Every version's content widened to whole blocks.
struct StagedStyle {
    int Version = 0;
    double Opacity = 1.0;
    std::uint8_t BlendMode = 0;
    std::uint8_t FillOnly = 0;
    bool DropShadowOn = false, InnerShadowOn = false, InnerGlowOn = false, OuterGlowOn = false, BevelOn = false,
         StrokeOn = false, ColorOverlayOn = false;
    // These blocks are zeroed here, but ReadStyle at once replaces them with the layer's own
    // before the file's values go in. ColorOverlay has no such start, since every version's branch
    // fills it.
    TShadowStyleRcd DropShadow{}, InnerShadow{};
    TGlowStyleRcd InnerGlow{}, OuterGlow{};
    TBevelStyleRcd Bevel{};
    TStrokeStyleRcd Stroke{};
    TColorOverlayRcd ColorOverlay{};
    bool HasGradientPart = false; // versions 257 and later
    // Carried from the file to the layer's StyleReserved without being interpreted.
    std::uint8_t Reserved48[48]{};
    bool GradientOverlayOn = false;
    TGradientStyleRcd GradientOverlay{};
    bool HasStrokeGradient = false; // versions 258 and later
    bool StrokeGradientOn = false;
    TGradientStyleRcd StrokeGradient{};
    bool PatternOn = false;
    TPatternStyleRcd Pattern{};
    // Filled only when PatternOn is set, and moved out when the style is applied.
    Bitmap PatternBitmap;
};

// Serves versions 256, 257 and 258, which begin with the same short records. A switch byte counts
// as on for any non-zero value. The gradient and pattern members are not touched here.
void TakeShortStart(const TLayerStyleFile256& f, StagedStyle& s)
{
    s.Opacity = f.Opacity;
    s.BlendMode = f.BlendMode;
    s.FillOnly = f.FillOnly;
    s.DropShadowOn = f.DropShadowOn != 0;
    s.InnerShadowOn = f.InnerShadowOn != 0;
    s.InnerGlowOn = f.InnerGlowOn != 0;
    s.OuterGlowOn = f.OuterGlowOn != 0;
    s.BevelOn = f.BevelOn != 0;
    s.StrokeOn = f.StrokeOn != 0;
    s.ColorOverlayOn = f.ColorOverlayOn != 0;
    // Packed members are copied out before they are widened.
    const TShadowShortRcd dropShadow = f.DropShadow, innerShadow = f.InnerShadow;
    const TGlowShortRcd innerGlow = f.InnerGlow, outerGlow = f.OuterGlow;
    const TBevelShortRcd bevel = f.Bevel;
    const TStrokeShortRcd stroke = f.Stroke;
    ConvertShadowRcd(dropShadow, s.DropShadow);
    ConvertShadowRcd(innerShadow, s.InnerShadow);
    ConvertGlowRcd(innerGlow, s.InnerGlow);
    ConvertGlowRcd(outerGlow, s.OuterGlow);
    ConvertBevelRcd(bevel, s.Bevel);
    ConvertStrokeRcd(stroke, s.Stroke);
    // The colour overlay is assigned directly, without a converter, just as version 259 does it.
    s.ColorOverlay = f.ColorOverlay;
}

// Used for versions 257 and 258; the 259 branch sets the same members from its own layout. Setting
// HasGradientPart is what later lets LoadLayerStyle take the gradient overlay and the pattern from
// the file.
void TakeGradientPart(const TLayerStyleGradientPart& g, StagedStyle& s)
{
    s.HasGradientPart = true;
    std::memcpy(s.Reserved48, g.Reserved48, sizeof s.Reserved48);
    s.GradientOverlayOn = g.GradientOverlayOn != 0;
    s.GradientOverlay = g.GradientOverlay;
}

// Body must be a plain record whose first member is the head, and the file must stand just past
// that head. On success the file stands just past the body, where ReadStyle expects the pattern
// picture.
template <typename Body>
bool ReadBody(QFile& file, std::unique_ptr<Body>& body)
{
    body = std::make_unique<Body>();
    // The head was read already; the body struct starts with it.
    std::memset(static_cast<void*>(body.get()), 0, sizeof(Body));
    // Only the part behind the head is read, so the head inside body stays zero and the version
    // has to come from the caller. A file that ends early gives a short count and therefore false.
    const qint64 rest = static_cast<qint64>(sizeof(Body) - sizeof(TLayerStyleHead));
    return file.read(reinterpret_cast<char*>(body.get()) + sizeof(TLayerStyleHead), rest) == rest;
}

// The file after its head, into whole blocks that start as the layer's own.
bool ReadStyle(QFile& file, int version, const TkdLayer& layer, StagedStyle& s)
{
    s.Version = version;
    // Members the file's version does not supply keep these values. A version 256 file, for
    // example, leaves both gradient blocks and the pattern block as the layer has them.
    s.DropShadow = layer.DropShadow;
    s.InnerShadow = layer.InnerShadow;
    s.InnerGlow = layer.InnerGlow;
    s.OuterGlow = layer.OuterGlow;
    s.Bevel = layer.Bevel;
    s.Stroke = layer.Stroke;
    s.GradientOverlay = layer.GradientOverlay;
    s.StrokeGradient = layer.StrokeGradient;
    s.Pattern = layer.Pattern;
    // Version 259 stores the whole blocks, so they are copied without conversion. The earlier
    // versions go through the short records.
    if (version == 259) {
        std::unique_ptr<TLayerStyleFile259> f;
        if (!ReadBody(file, f))
            return false;
        s.Opacity = f->Opacity;
        s.BlendMode = f->BlendMode;
        s.FillOnly = f->FillOnly;
        s.DropShadowOn = f->DropShadowOn != 0;
        s.DropShadow = f->DropShadow;
        s.InnerShadowOn = f->InnerShadowOn != 0;
        s.InnerShadow = f->InnerShadow;
        s.InnerGlowOn = f->InnerGlowOn != 0;
        s.InnerGlow = f->InnerGlow;
        s.OuterGlowOn = f->OuterGlowOn != 0;
        s.OuterGlow = f->OuterGlow;
        s.BevelOn = f->BevelOn != 0;
        s.Bevel = f->Bevel;
        s.StrokeOn = f->StrokeOn != 0;
        s.Stroke = f->Stroke;
        s.ColorOverlayOn = f->ColorOverlayOn != 0;
        s.ColorOverlay = f->ColorOverlay;
        s.HasGradientPart = true;
        std::memcpy(s.Reserved48, f->Reserved48, sizeof s.Reserved48);
        s.GradientOverlayOn = f->GradientOverlayOn != 0;
        s.GradientOverlay = f->GradientOverlay;
        s.HasStrokeGradient = true;
        s.StrokeGradientOn = f->StrokeGradientOn != 0;
        s.StrokeGradient = f->StrokeGradient;
        s.PatternOn = f->PatternOn != 0;
        s.Pattern = f->Pattern;
    } else if (version == 258) {
        std::unique_ptr<TLayerStyleFile258> f;
        if (!ReadBody(file, f))
            return false;
        TakeShortStart(f->Start, s);
        TakeGradientPart(f->Gradient, s);
        s.HasStrokeGradient = true;
        s.StrokeGradientOn = f->StrokeGradientOn != 0;
        s.StrokeGradient = f->StrokeGradient;
        s.PatternOn = f->PatternOn != 0;
        s.Pattern = f->Pattern;
    } else if (version == 257) {
        std::unique_ptr<TLayerStyleFile257> f;
        if (!ReadBody(file, f))
            return false;
        TakeShortStart(f->Start, s);
        TakeGradientPart(f->Gradient, s);
        s.PatternOn = f->PatternOn != 0;
        s.Pattern = f->Pattern;
    } else {
        // Only 256 can arrive here, because LoadLayerStyle has already refused anything outside
        // 256..259. Both Has flags stay false, so gradients and pattern are switched off when the
        // style is applied.
        std::unique_ptr<TLayerStyleFile256> f;
        if (!ReadBody(file, f))
            return false;
        TakeShortStart(*f, s);
    }
    // An effect stored larger than the sizes are held to is built at the held
    // size where the file placed it: its offsets move by what its margin lost.
    MoveEffectOffsets(s.DropShadow, ClampStoredCounts(s.DropShadow));
    MoveEffectOffsets(s.InnerShadow, ClampStoredCounts(s.InnerShadow));
    MoveEffectOffsets(s.InnerGlow, ClampStoredCounts(s.InnerGlow));
    MoveEffectOffsets(s.OuterGlow, ClampStoredCounts(s.OuterGlow));
    MoveEffectOffsets(s.Bevel, ClampStoredCounts(s.Bevel));
    MoveEffectOffsets(s.Stroke, ClampStoredCounts(s.Stroke));
    // The result is not needed for gradients. The counts have to be settled here because StopsOf
    // later copies StopCount entries without a check of its own.
    ClampStoredCounts(s.GradientOverlay);
    ClampStoredCounts(s.StrokeGradient);
    // The picture directly follows the body and is read only when the pattern is on. If it cannot
    // be read the whole style is refused, with the layer still unchanged.
    return !s.PatternOn || ReadBmpFromFile(file, s.Pattern.StreamSize, s.PatternBitmap);
}

// StopCount must lie between 0 and the length of Stops; 0 gives an empty list.
TColorlistSrcd StopsOf(const TGradientStyleRcd& b)
{
    TColorlistSrcd list;
    list.Count = b.StopCount;
    list.Stops.assign(b.Stops, b.Stops + b.StopCount);
    return list;
}

// Views the whole point array, not just the used entries; the used count is passed to the builder
// separately. The span owns nothing, so the block must outlive the call that takes it.
template <typename Block>
std::span<const TContourPoint> PointsOf(const Block& b)
{
    return {b.ContourPoints, static_cast<std::size_t>(ContourPointMax)};
}

// The length comes from sizeof, which is right only while Contour is a byte array inside the block
// and not a pointer.
template <typename Block>
std::span<const std::uint8_t> ContourOf(const Block& b)
{
    return {b.Contour, sizeof b.Contour};
}

// The builder's X or Y for a stored offset: the offset plus twice the margin,
// so that the rebuilt block keeps the offset (held to 32 bits: a stored
// offset may be anything).
int Placed(std::int32_t offset, std::int64_t margin)
{
    // The 64-bit margin makes the sum 64-bit, so it cannot wrap before it is clamped. Offset -7
    // with margin 5 gives 3; offset 2147483647 with margin 5 gives 2147483657, held to 2147483647.
    return static_cast<int>(std::clamp<std::int64_t>(offset + 2 * margin, std::numeric_limits<std::int32_t>::min(),
                                                     std::numeric_limits<std::int32_t>::max()));
}

} // namespace

// Every return of false comes before the first write to the layer, so a refused file leaves it as
// it was. ErrorText is set here only for a refused version. Once applying starts the result is
// true, whatever the builders return.
bool TkdImageVcl::LoadLayerStyle(int index, const QString& fileName)
{
    ErrorText.clear();
    QFile file(fileName);
    TLayerStyleHead head{};
    // The length and the ten characters are compared separately, so the stored name needs no
    // terminating zero.
    if (!file.open(QIODevice::ReadOnly) || !ReadRecord(file, head) || head.NameLength != 10 ||
        std::memcmp(head.Name, "LayerStyle", 10) != 0)
        return false;
    if (head.Version < 256 || head.Version > 259) {
        ErrorText = QString::fromUtf8(StyleVersionTooHigh);
        // With no hook set, the caller learns of the refusal only from ErrorText and the false
        // result.
        if (StyleMessageHook())
            StyleMessageHook()(ErrorText);
        return false;
    }
    if (!LayerUsable(index))
        return false;
    // This reference is used across all the builder calls below, which get only the index. Layers
    // must not be reallocated by them, or l would dangle.
    TkdLayer& l = Layers[static_cast<std::size_t>(index)];
    auto s = std::make_unique<StagedStyle>();
    if (!ReadStyle(file, head.Version, l, *s))
        return false;
    // Everything needed, the pattern picture included, is now in s, so the file is released before
    // the slower building.
    file.close();

    // The file is whole: it is applied.
    l.Opacity = s->Opacity;
    l.BlendMode = s->BlendMode;
    l.KeepStyleOpacity = s->FillOnly != 0;
    // Bitmap and switch are dropped together, so no effect stays on without its picture. The
    // effect's block is left in the layer.
    auto turnOff = [&](int flag, std::unique_ptr<TqzBitmapEx>& bmp) {
        bmp.reset();
        l.StyleOn[static_cast<std::size_t>(flag)] = false;
    };
    // One bitmap effect: built when it comes on, rebuilt when its geometry
    // changed, freed when it goes off.
    auto apply = [&](bool on, int flag, std::unique_ptr<TqzBitmapEx>& bmp, std::int32_t oldA, std::int32_t oldB,
                     std::int32_t newA, std::int32_t newB, const std::function<bool()>& make,
                     const std::function<bool()>& refresh) {
        // The switch is read before anything changes it, which separates coming on from staying
        // on. If an effect stays on with its sizes going from 5 and 10 to 5 and 12, it is
        // refreshed; with 5 and 10 again, the bitmap is kept and only the new block is taken over.
        if (!on)
            turnOff(flag, bmp);
        else if (!l.StyleOn[static_cast<std::size_t>(flag)])
            make();
        else if (oldA != newA || oldB != newB)
            refresh();
    };
    {
        // The old block is copied before it is overwritten, as its sizes are still to be compared.
        // b is a copy too, so the builder's arguments and spans hold even if the layer's block
        // changes during the build. The layer gets the new block first because the refresh is
        // given only the index.
        const TShadowStyleRcd old = l.DropShadow;
        const TShadowStyleRcd b = (l.DropShadow = s->DropShadow);
        // The margin is the larger of the two sizes. With Spread 3, Size 8 and OffsetX 4, m is 8
        // and the builder gets 4 + 16 = 20.
        const int m = std::max(b.Spread, b.Size);
        apply(s->DropShadowOn, StyleDropShadow, l.DropShadowBmp, old.Spread, old.Size, b.Spread, b.Size,
              [&] { return MakeDropShadow(index, b.BlendMode, b.Opacity, Placed(b.OffsetX, m), Placed(b.OffsetY, m),
                                          b.Spread, b.Size, b.Color, b.UseContour, b.ContourPointCount,
                                          PointsOf(b), ContourOf(b)); },
              [&] { return RefreshDropShadow(index); });
    }
    {
        const TShadowStyleRcd old = l.InnerShadow;
        const TShadowStyleRcd b = (l.InnerShadow = s->InnerShadow);
        const int m = std::max(b.Choke, b.Size);
        apply(s->InnerShadowOn, StyleInnerShadow, l.InnerShadowBmp, old.Choke, old.Size, b.Choke, b.Size,
              [&] { return MakeInnerShadow(index, b.BlendMode, b.Opacity, Placed(b.OffsetX, m), Placed(b.OffsetY, m),
                                           b.Choke, b.Size, b.Color, b.UseContour, b.ContourPointCount,
                                           PointsOf(b), ContourOf(b)); },
              [&] { return RefreshInnerShadow(index); });
    }
    {
        const TGlowStyleRcd old = l.InnerGlow;
        const TGlowStyleRcd b = (l.InnerGlow = s->InnerGlow);
        // Glows are built without offsets, so no margin is worked out for them.
        apply(s->InnerGlowOn, StyleInnerGlow, l.InnerGlowBmp, old.Choke, old.Size, b.Choke, b.Size,
              [&] { return MakeInnerGlow(index, b.BlendMode, b.Opacity, b.Choke, b.Size, b.Color, b.UseContour,
                                         b.ContourPointCount, PointsOf(b), ContourOf(b)); },
              [&] { return RefreshInnerGlow(index); });
    }
    {
        const TGlowStyleRcd old = l.OuterGlow;
        const TGlowStyleRcd b = (l.OuterGlow = s->OuterGlow);
        apply(s->OuterGlowOn, StyleOuterGlow, l.OuterGlowBmp, old.Spread, old.Size, b.Spread, b.Size,
              [&] { return MakeOuterGlow(index, b.BlendMode, b.Opacity, b.Spread, b.Size, b.Color, b.UseContour,
                                         b.ContourPointCount, PointsOf(b), ContourOf(b)); },
              [&] { return RefreshOuterGlow(index); });
    }
    {
        const TBevelStyleRcd old = l.Bevel;
        const TBevelStyleRcd b = (l.Bevel = s->Bevel);
        const int m = std::max(b.Size, b.Choke);
        // The sizes are compared in the order Size, Choke, while MakeBevel takes Choke first. For
        // the comparison it matters only that old and new are given in the same order.
        apply(s->BevelOn, StyleBevel, l.BevelBmp, old.Size, old.Choke, b.Size, b.Choke,
              [&] { return MakeBevel(index, b.HighlightMode, b.ShadowMode, b.HighlightOpacity, b.ShadowOpacity,
                                     Placed(b.HighlightOffsetX, m), Placed(b.HighlightOffsetY, m), b.Choke, b.Size,
                                     b.HighlightColor, b.ShadowColor, b.UseContour, b.ContourPointCount,
                                     PointsOf(b), ContourOf(b)); },
              [&] { return RefreshBevel(index); });
    }
    {
        const TStrokeStyleRcd old = l.Stroke;
        const TStrokeStyleRcd b = (l.Stroke = s->Stroke);
        apply(s->StrokeOn, StyleStroke, l.StrokeBmp, old.Size, old.Soften, b.Size, b.Soften,
              [&] { return MakeStroke(index, b.BlendMode, b.Opacity, b.Soften, b.Size, b.Color, b.UseContour,
                                      b.ContourPointCount, PointsOf(b), ContourOf(b)); },
              [&] { return RefreshStroke(index); });
    }
    // The colour overlay has no bitmap to build or free here; its block and switch are enough.
    l.ColorOverlay = s->ColorOverlay;
    l.StyleOn[StyleColorOverlay] = s->ColorOverlayOn;

    // A gradient follows its switch: made, drawn again, or freed.
    auto gradient = [&](bool on, int flag, std::unique_ptr<TqzBitmapEx>& bmp, const std::function<bool()>& make,
                        const std::function<bool()>& refresh) {
        const bool was = l.StyleOn[static_cast<std::size_t>(flag)];
        // Unlike the effects above, a gradient that stays on is always drawn again, without
        // comparing old and new values. If that fails it is switched off and its bitmap freed.
        if (on && !was)
            make();
        else if (on && was && !refresh())
            turnOff(flag, bmp);
        else if (!on)
            turnOff(flag, bmp);
    };
    if (s->HasGradientPart) {
        std::memcpy(l.StyleReserved, s->Reserved48, sizeof l.StyleReserved);
        // The layer's block is replaced only when the file has this part. For version 256 the old
        // block stays and just the switch and bitmap go.
        const TGradientStyleRcd b = (l.GradientOverlay = s->GradientOverlay);
        gradient(s->GradientOverlayOn, StyleGradientOverlay, l.GradientOverlayBmp,
                 [&] { return MakeGradientOverlay(index, b.BlendMode, b.Opacity, b.GradientKind, StopsOf(b),
                                                  b.Reverse != 0, b.Angle); },
                 [&] { return RefreshGradientOverlay(index); });
    } else {
        turnOff(StyleGradientOverlay, l.GradientOverlayBmp);
    }
    if (s->HasStrokeGradient) {
        const TGradientStyleRcd b = (l.StrokeGradient = s->StrokeGradient);
        // The stroke gradient is built without a blend mode or opacity of its own, unlike the
        // gradient overlay.
        gradient(s->StrokeGradientOn, StyleStrokeGradient, l.StrokeGradientBmp,
                 [&] { return MakeStrokeGradient(index, b.GradientKind, StopsOf(b), b.Reverse != 0, b.Angle); },
                 [&] { return RefreshStrokeGradient(index); });
    } else {
        turnOff(StyleStrokeGradient, l.StrokeGradientBmp);
    }
    // The pattern came into the format together with the gradient part, so the same flag tells
    // whether the file holds one.
    if (s->HasGradientPart) {
        l.Pattern = s->Pattern;
        if (s->PatternOn) {
            // The picture is moved out of s rather than copied, and the assignment frees the
            // layer's former pattern bitmap.
            l.PatternBmp = std::make_unique<TqzBitmapEx>(std::move(s->PatternBitmap));
            l.StyleOn[StylePattern] = true;
        } else {
            turnOff(StylePattern, l.PatternBmp);
        }
    } else {
        turnOff(StylePattern, l.PatternBmp);
    }
    return true;
}

// Replaces the one hook shared by all components; an empty function turns the messages off. The
// hook runs inside LoadLayerStyle, before it returns false.
void SetLayerStyleMessageHook(std::function<void(const QString&)> hook)
{
    StyleMessageHook() = std::move(hook);
}
