// Layered documents (".qzl"). The whole file is read into staged layers first,
// each pixel stream held only while it is decoded; the component takes the
// staged document only when every record and stream was complete and sound.
#include "imaging/QzlReader.h"
#include "imaging/QzlRecords.h"
#include "imaging/Resample.h"
#include "imaging/SelEclosionVcl.h"
#include "imaging/kdImageText.h"
#include "imaging/kdImageVcl.h"
#include "platform/BmpStream.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <set>

namespace {

const char* const VersionTooHigh = "图像文件版本太高，请用更高版本的《Quorvel图像处理系统》打开该文件。";
const char* const Version256Only = "文件版本太高，请用更高版本的《Quorvel图像处理系统》打开该文件。";
// A stored selection beyond this many bytes is not read.
constexpr std::uint32_t SelectionBytesMax = 36000000;
// The pixels the remade effects of a document's text may shape: every shape
// effect at its largest around one letter at the largest text size (about
// 32 million).
constexpr std::int64_t RebuiltEffectPixels = std::int64_t(32) << 20;

// The compositor walks mask and layer together: a mask of another size is
// fitted to its layer (a layer without pixels keeps it as it is). A layer
// that holds a part of its whole takes that part of the mask fitted to the
// whole.
bool FitMask(TkdLayer& layer)
{
    if (!layer.Mask || !layer.Bitmap || layer.Bitmap->IsEmpty())
        return true;
    const TLayerPart at = LayerPartOf(layer);
    const QSize mask(layer.Mask->Width(), layer.Mask->Height());
    if (mask == at.Whole && at.Part.size() == at.Whole)
        return true;
    Bitmap fitted = mask == at.Whole ? layer.Mask->Copy(at.Part) : Bitmap();
    if (fitted.IsEmpty() && !ResizeBitmapPart(*layer.Mask, fitted, at.Whole.width(), at.Whole.height(), at.Part))
        return false;
    *layer.Mask = std::move(fitted);
    return true;
}

// What holding each effect's sizes took from its margin, by style flag. The
// stored effect bitmaps keep the offsets the file gives them; an effect
// rebuilt at its held sizes moves by that much to stand where the stored one
// stood.
using Narrowings = TEffectNarrowings;

// One effect rebuilt in place; when it cannot be, the stored bitmap stays
// where it was. A layer drawn only in part stands moved by `moved` from where
// the whole drawing would: the stored bitmaps were moved back by as much, and
// an effect made again from the part stands where the whole one would.
template <typename Block, typename Refresh>
void RebuildInPlace(Block& block, std::int64_t narrowed, const QPoint& moved, Refresh refresh)
{
    const Block stored = block;
    MoveEffectOffsets(block, narrowed);
    MoveEffectOffsets(block, moved.x(), moved.y());
    if (!refresh())
        block = stored;
}

// The effects of a text layer drawn again in their order; a gradient only
// where the version has it. A loaded document is only drawn as it stands, so
// each effect keeps only what the canvas shows of it: a large effect of text
// that runs off the canvas costs what shows, and the effects of many layers
// do not each hold a bitmap their text and margins wide.
void RefreshTextEffects(TkdImageVcl& img, int i, bool gradients, const Narrowings& narrowed, const QPoint& moved)
{
    TkdLayer& l = img.Layers[static_cast<std::size_t>(i)];
    if (l.StyleOn[StyleDropShadow])
        RebuildInPlace(l.DropShadow, narrowed[StyleDropShadow], moved, [&] { return img.RefreshDropShadow(i, true); });
    if (l.StyleOn[StyleInnerShadow])
        RebuildInPlace(l.InnerShadow, narrowed[StyleInnerShadow], moved,
                       [&] { return img.RefreshInnerShadow(i, true); });
    if (l.StyleOn[StyleInnerGlow])
        RebuildInPlace(l.InnerGlow, narrowed[StyleInnerGlow], moved, [&] { return img.RefreshInnerGlow(i, true); });
    if (l.StyleOn[StyleOuterGlow])
        RebuildInPlace(l.OuterGlow, narrowed[StyleOuterGlow], moved, [&] { return img.RefreshOuterGlow(i, true); });
    if (l.StyleOn[StyleBevel])
        RebuildInPlace(l.Bevel, narrowed[StyleBevel], moved, [&] { return img.RefreshBevel(i, true); });
    if (l.StyleOn[StyleStroke])
        RebuildInPlace(l.Stroke, narrowed[StyleStroke], moved, [&] { return img.RefreshStroke(i, true); });
    if (gradients && l.StyleOn[StyleGradientOverlay])
        img.RefreshGradientOverlay(i);
    if (gradients && l.StyleOn[StyleStrokeGradient])
        img.RefreshStrokeGradient(i);
}

// The effect streams, in the order documents store them.
struct EffectSlot {
    int Flag;
    std::unique_ptr<TqzBitmapEx> TkdLayer::*Bitmap;
    bool Grey; // the effect draws from an 8-bit coverage bitmap
};
constexpr EffectSlot StreamOrder[] = {
    {StyleDropShadow, &TkdLayer::DropShadowBmp, true},   {StyleInnerShadow, &TkdLayer::InnerShadowBmp, true},
    {StyleInnerGlow, &TkdLayer::InnerGlowBmp, true},     {StyleOuterGlow, &TkdLayer::OuterGlowBmp, true},
    {StyleBevel, &TkdLayer::BevelBmp, true},             {StyleStroke, &TkdLayer::StrokeBmp, true},
    {StylePattern, &TkdLayer::PatternBmp, false},
};

std::int64_t StreamSizeOf(const TkdLayer& l, int flag)
{
    switch (flag) {
    case StyleDropShadow: return l.DropShadow.StreamSize;
    case StyleInnerShadow: return l.InnerShadow.StreamSize;
    case StyleInnerGlow: return l.InnerGlow.StreamSize;
    case StyleOuterGlow: return l.OuterGlow.StreamSize;
    case StyleBevel: return l.Bevel.StreamSize;
    case StyleStroke: return l.Stroke.StreamSize;
    case StylePattern: return l.Pattern.StreamSize;
    default: return -1;
    }
}

void TakeFlags(const std::uint8_t* flags, std::initializer_list<int> read, TkdLayer& layer)
{
    for (int k : read)
        layer.StyleOn[static_cast<std::size_t>(k)] = flags[k] != 0;
}

void TakeHead(const TQzlLayerHead& h, TkdLayer& layer)
{
    layer.Name = h.Name.Get();
    layer.Kind = h.Kind;
    layer.Left = h.Left;
    layer.Top = h.Top;
    layer.Opacity = h.Opacity;
    layer.BlendMode = h.BlendMode;
    layer.TextInfo = h.TextInfo;
    layer.TextOutline = h.TextOutline;
    layer.Visible = h.Visible != 0;
    layer.HasMask = h.HasMask != 0;
}

void TakeFullBlocks(const TQzlLayerRcd& r, TkdLayer& layer)
{
    layer.DropShadow = r.DropShadow;
    layer.InnerShadow = r.InnerShadow;
    layer.OuterGlow = r.OuterGlow;
    layer.InnerGlow = r.InnerGlow;
    layer.Bevel = r.Bevel;
    layer.ColorOverlay = r.ColorOverlay;
    layer.GradientOverlay = r.GradientOverlay;
    layer.Pattern = r.Pattern;
    layer.Stroke = r.Stroke;
    layer.StrokeGradient = r.StrokeGradient;
}

template <typename Short>
void TakeShortBlocks(const Short& r, TkdLayer& layer)
{
    ConvertShadowRcd(r.DropShadow, layer.DropShadow);
    ConvertShadowRcd(r.InnerShadow, layer.InnerShadow);
    ConvertGlowRcd(r.OuterGlow, layer.OuterGlow);
    ConvertGlowRcd(r.InnerGlow, layer.InnerGlow);
    ConvertBevelRcd(r.Bevel, layer.Bevel);
    ConvertStrokeRcd(r.Stroke, layer.Stroke);
    layer.ColorOverlay = r.ColorOverlay;
}

// The record of one layer of the given version into a fresh layer; the
// sizes of its colour and mask streams are in the shared head.
bool ReadLayerRecord(QFile& file, int version, TkdLayer& layer, TQzlLayerHead& head, Narrowings& narrowed)
{
    if (version >= 259) {
        auto r = std::make_unique<TQzlLayerRcd>();
        if (!ReadRecord(file, *r))
            return false;
        head = r->Head;
        TakeHead(r->Head, layer);
        layer.LayerTag = r->LayerTag;
        TakeFlags(r->StyleFlags, {4, 5, 6, 7, 8, 11, 12, 13, 14, 15}, layer);
        TakeFullBlocks(*r, layer);
        layer.KeepStyleOpacity = r->FillOnly != 0;
        if (version >= 260 && (r->LinkValue >> 16) == 0x5858)
            layer.LinkValue = static_cast<std::int32_t>(r->LinkValue & 0xFFFF);
    } else if (version == 258) {
        auto r = std::make_unique<TQzlLayerRcd258>();
        if (!ReadRecord(file, *r))
            return false;
        head = r->Head;
        TakeHead(r->Head, layer);
        layer.LayerTag = r->LayerTag;
        TakeFlags(r->StyleFlags, {4, 5, 6, 7, 8, 11, 12, 13, 14, 15}, layer);
        TakeShortBlocks(*r, layer);
        layer.GradientOverlay = r->GradientOverlay;
        layer.Pattern = r->Pattern;
        layer.StrokeGradient = r->StrokeGradient;
        layer.KeepStyleOpacity = r->FillOnly != 0;
    } else if (version == 257) {
        auto r = std::make_unique<TQzlLayerRcd257>();
        if (!ReadRecord(file, *r))
            return false;
        head = r->Head;
        TakeHead(r->Head, layer);
        TakeFlags(r->StyleFlags, {4, 5, 6, 7, 8, 11, 14}, layer);
        TakeShortBlocks(*r, layer);
        layer.KeepStyleOpacity = r->FillOnly != 0;
    } else {
        auto r = std::make_unique<TQzlLayerRcd256>();
        if (!ReadRecord(file, *r))
            return false;
        head = r->Head;
        TakeHead(r->Head, layer);
    }
    narrowed = {};
    narrowed[StyleDropShadow] = ClampStoredCounts(layer.DropShadow);
    narrowed[StyleInnerShadow] = ClampStoredCounts(layer.InnerShadow);
    narrowed[StyleOuterGlow] = ClampStoredCounts(layer.OuterGlow);
    narrowed[StyleInnerGlow] = ClampStoredCounts(layer.InnerGlow);
    narrowed[StyleBevel] = ClampStoredCounts(layer.Bevel);
    narrowed[StyleStroke] = ClampStoredCounts(layer.Stroke);
    ClampStoredCounts(layer.GradientOverlay);
    ClampStoredCounts(layer.StrokeGradient);
    return true;
}

// A layer's record and the streams after it.
bool ReadLayer(QFile& file, int version, TkdLayer& layer, Narrowings& narrowed, QByteArray& buffer)
{
    TQzlLayerHead head{};
    if (!ReadLayerRecord(file, version, layer, head, narrowed))
        return false;
    if (layer.Kind == 0) {
        // The colour stream: the fourth byte of each pixel is its alpha.
        auto colour = std::make_unique<TqzBitmapEx>();
        auto alpha = std::make_unique<TqzBitmapEx>();
        if (!ReadExactly(file, head.ColorStreamSize, buffer) || !ReadBmpStreamSplit(buffer, *colour, *alpha))
            return false;
        layer.Bitmap = std::move(colour);
        layer.Alpha = std::move(alpha);
    } else if (layer.Kind == 1) {
        // Text layers are drawn from their text once in place; until then a
        // clear pixel.
        layer.Bitmap = std::make_unique<TqzBitmapEx>(1, 1, PixelFormat::pf24bit);
        layer.Alpha = std::make_unique<TqzBitmapEx>(1, 1, PixelFormat::pf8bit);
        ApplyGrayPalette(*layer.Alpha);
        layer.Alpha->ScanLine(0)[0] = 0;
    } else {
        // Other kinds hold no pixels.
        layer.Bitmap = std::make_unique<TqzBitmapEx>();
        layer.Alpha = std::make_unique<TqzBitmapEx>(0, 0, PixelFormat::pf8bit);
    }
    if (layer.HasMask) {
        auto mask = std::make_unique<TqzBitmapEx>();
        if (!ReadBmpFromFile(file, head.MaskStreamSize, *mask))
            return false;
        layer.Mask = std::move(mask);
        // A text layer's mask is fitted once its text is drawn.
        if (layer.Kind == 0 && !FitMask(layer))
            return false;
    }
    if (version >= 257) {
        for (const EffectSlot& e : StreamOrder) {
            if (!layer.StyleOn[static_cast<std::size_t>(e.Flag)])
                continue;
            auto bmp = std::make_unique<TqzBitmapEx>();
            if (!ReadBmpFromFile(file, StreamSizeOf(layer, e.Flag), *bmp))
                return false;
            if (e.Grey && (bmp->Format() != PixelFormat::pf8bit || !IsGrayPalette(bmp->Palette()))) {
                if (bmp->Format() == PixelFormat::pf8bit)
                    bmp->SetPixelFormat(PixelFormat::pf24bit);
                ApplyGrayPalette(*bmp);
            }
            layer.*e.Bitmap = std::move(bmp);
        }
    }
    // The gradient fills have no stream: they are drawn again once the layer
    // is in place.
    if (layer.StyleOn[StyleGradientOverlay])
        layer.GradientOverlayBmp = std::make_unique<TqzBitmapEx>(1, 1, PixelFormat::pf24bit);
    if (layer.StyleOn[StyleStrokeGradient])
        layer.StrokeGradientBmp = std::make_unique<TqzBitmapEx>(1, 1, PixelFormat::pf24bit);
    return true;
}

struct StagedDocument {
    TQzlFileHeader Header{};
    std::vector<TkdLayer> Layers;
    std::vector<Narrowings> Narrowed; // one a layer
    bool HasSelection = false;
    QByteArray Selection;
};

// Everything after the header, checked and decoded.
bool ReadDocument(QFile& file, int version, StagedDocument& doc)
{
    const TQzlFileHeader& h = doc.Header;
    if (h.LayerOffset > file.size() || !file.seek(h.LayerOffset))
        return false;
    doc.Layers.resize(h.LayersCount);
    doc.Narrowed.resize(h.LayersCount);
    QByteArray buffer; // one stream at a time, its memory kept for the next
    for (std::size_t i = 0; i < doc.Layers.size(); ++i)
        if (!ReadLayer(file, version, doc.Layers[i], doc.Narrowed[i], buffer))
            return false;
    if (version < 261)
        return true;
    // The stored selection is optional: anything short of a whole block is
    // no selection.
    std::uint32_t tag = 0, size = 0;
    if (file.read(reinterpret_cast<char*>(&tag), 4) != 4 || tag != QzlSelectionTag ||
        file.read(reinterpret_cast<char*>(&size), 4) != 4 || size >= SelectionBytesMax)
        return true;
    doc.HasSelection = ReadExactly(file, size, doc.Selection);
    return true;
}

} // namespace

bool ReadExactly(QFile& file, qint64 size, QByteArray& bytes)
{
    if (size < 0 || size > file.size() - file.pos())
        return false;
    bytes.resize(static_cast<qsizetype>(size));
    return file.read(bytes.data(), size) == size;
}

bool ReadBmpFromFile(QFile& file, std::int64_t size, Bitmap& bitmap)
{
    QByteArray bytes;
    return ReadExactly(file, size, bytes) && ReadBmpStream(bytes, bitmap);
}

void ConvertShadowRcd(const TShadowShortRcd& s, TShadowStyleRcd& b)
{
    b.BlendMode = s.BlendMode;
    b.Color = s.Color;
    b.Opacity = s.Opacity;
    b.Reserved12 = s.Reserved12;
    b.Reserved16 = s.Reserved16;
    b.Spread = s.Spread;
    b.Size = s.Size;
    b.Reserved28 = s.Reserved28;
    b.OffsetX = s.OffsetX;
    b.OffsetY = s.OffsetY;
    b.StreamSize = s.StreamSize;
    b.UseContour = 0;
    b.Reserved720 = s.Tail1;
    b.Reserved724 = s.Tail2;
}

void ConvertGlowRcd(const TGlowShortRcd& s, TGlowStyleRcd& b)
{
    b.BlendMode = s.BlendMode;
    b.Color = s.Color;
    b.Opacity = s.Opacity;
    b.Reserved9 = s.Reserved9;
    b.Reserved10 = s.Reserved10;
    b.Spread = s.Spread;
    b.Size = s.Size;
    b.Reserved20 = s.Reserved20;
    b.Reserved21 = s.Reserved21;
    b.OffsetX = s.OffsetX;
    b.OffsetY = s.OffsetY;
    b.StreamSize = s.StreamSize;
    b.UseContour = 0;
    b.Reserved712 = s.Tail1;
    b.Reserved716 = s.Tail2;
}

void ConvertBevelRcd(const TBevelShortRcd& s, TBevelStyleRcd& b)
{
    b.BevelKind = s.BevelKind;
    std::memcpy(b.Reserved1, s.Reserved1, sizeof b.Reserved1);
    b.Size = s.Size;
    b.Reserved8 = s.Reserved8;
    b.Reserved12 = s.Reserved12;
    b.Reserved16 = s.Reserved16;
    b.Reserved20 = s.Reserved20;
    b.HighlightMode = s.HighlightMode;
    b.HighlightOpacity = s.HighlightOpacity;
    b.HighlightColor = s.HighlightColor;
    b.ShadowMode = s.ShadowMode;
    b.ShadowOpacity = s.ShadowOpacity;
    b.ShadowColor = s.ShadowColor;
    b.Choke = s.Choke;
    b.HighlightOffsetX = s.HighlightOffsetX;
    b.HighlightOffsetY = s.HighlightOffsetY;
    b.ShadowOffsetX = s.ShadowOffsetX;
    b.ShadowOffsetY = s.ShadowOffsetY;
    b.UseContour = 0;
    b.StreamSize = s.StreamSize;
    b.Reserved736 = s.Tail;
}

void ConvertStrokeRcd(const TStrokeShortRcd& s, TStrokeStyleRcd& b)
{
    b.BlendMode = s.BlendMode;
    b.Size = s.Size;
    b.Soften = s.Soften;
    b.Opacity = s.Opacity;
    b.Position = s.Position;
    b.Color = s.Color;
    b.OffsetX = s.OffsetX;
    b.OffsetY = s.OffsetY;
    b.UseContour = 0;
    b.StreamSize = s.StreamSize;
    b.Reserved708 = s.Tail;
}

namespace {
std::int32_t Held(std::int32_t count, int most) { return std::clamp(count, 0, most); }

// A negative size means no size. The margin each way is what the builders
// give the effect bitmap around the layer.
std::int64_t MarginOf(std::int64_t first, std::int64_t second, bool summed)
{
    first = std::max<std::int64_t>(first, 0);
    second = std::max<std::int64_t>(second, 0);
    return summed ? first + second : std::max(first, second);
}

template <typename Block>
std::int64_t HoldCountAndSizes(Block& b, std::int32_t& first, std::int32_t& second, bool summed = false)
{
    b.ContourPointCount = Held(b.ContourPointCount, ContourPointMax);
    const std::int64_t stored = MarginOf(first, second, summed);
    first = Held(first, EffectSizeMax);
    second = Held(second, EffectSizeMax);
    return stored - MarginOf(first, second, summed);
}

void Move(std::int32_t& offset, std::int64_t by)
{
    offset = static_cast<std::int32_t>(std::clamp<std::int64_t>(offset + by,
                                                                std::numeric_limits<std::int32_t>::min(),
                                                                std::numeric_limits<std::int32_t>::max()));
}
} // namespace

std::int64_t ClampStoredCounts(TShadowStyleRcd& b) { return HoldCountAndSizes(b, b.Spread, b.Size); }
std::int64_t ClampStoredCounts(TGlowStyleRcd& b) { return HoldCountAndSizes(b, b.Spread, b.Size); }
std::int64_t ClampStoredCounts(TBevelStyleRcd& b) { return HoldCountAndSizes(b, b.Choke, b.Size); }
std::int64_t ClampStoredCounts(TStrokeStyleRcd& b) { return HoldCountAndSizes(b, b.Soften, b.Size, true); }

void MoveEffectOffsets(TShadowStyleRcd& b, std::int64_t dx, std::int64_t dy)
{
    Move(b.OffsetX, dx);
    Move(b.OffsetY, dy);
}

void MoveEffectOffsets(TGlowStyleRcd& b, std::int64_t dx, std::int64_t dy)
{
    Move(b.OffsetX, dx);
    Move(b.OffsetY, dy);
}

void MoveEffectOffsets(TBevelStyleRcd& b, std::int64_t dx, std::int64_t dy)
{
    Move(b.HighlightOffsetX, dx);
    Move(b.HighlightOffsetY, dy);
    Move(b.ShadowOffsetX, dx);
    Move(b.ShadowOffsetY, dy);
}

void MoveEffectOffsets(TStrokeStyleRcd& b, std::int64_t dx, std::int64_t dy)
{
    Move(b.OffsetX, dx);
    Move(b.OffsetY, dy);
}

void ClampStoredCounts(TGradientStyleRcd& b) { b.StopCount = Held(b.StopCount, GradientStopMax); }

namespace {

// The bytes the bitmaps of the layers from..to-1 hold, memory they share
// counted once.
std::int64_t HeldBytes(const TkdImageVcl& img, int from, int to)
{
    std::set<qint64> counted;
    std::int64_t bytes = 0;
    for (int i = from; i < to; ++i) {
        const TkdLayer& l = img.Layers[static_cast<std::size_t>(i)];
        for (const std::unique_ptr<TqzBitmapEx>* b :
             {&l.Bitmap, &l.Alpha, &l.Mask, &l.DropShadowBmp, &l.OuterGlowBmp, &l.StrokeBmp, &l.InnerGlowBmp,
              &l.InnerShadowBmp, &l.BevelBmp, &l.GradientOverlayBmp, &l.PatternBmp, &l.StrokeGradientBmp})
            if (*b && counted.insert((*b)->Image().cacheKey()).second)
                bytes += (*b)->Image().sizeInBytes();
    }
    return bytes;
}

// The effect bitmaps the file stores stay where they stood when the layer
// moves by (dx, dy).
void KeepStoredEffectsInPlace(TkdLayer& l, std::int64_t dx, std::int64_t dy)
{
    MoveEffectOffsets(l.DropShadow, -dx, -dy);
    MoveEffectOffsets(l.InnerShadow, -dx, -dy);
    MoveEffectOffsets(l.OuterGlow, -dx, -dy);
    MoveEffectOffsets(l.InnerGlow, -dx, -dy);
    MoveEffectOffsets(l.Bevel, -dx, -dy);
    MoveEffectOffsets(l.Stroke, -dx, -dy);
}

// Why a canvas of w x h is refused before anything is made; empty when it
// is not. Every layer's pixels are a BMP stream, so no side may pass what
// such a stream may have.
QString CanvasRefusal(std::int32_t w, std::int32_t h)
{
    const auto sideFits = [](std::int32_t side) { return side >= 1 && side <= BmpMaxSide; };
    if (!sideFits(w) || !sideFits(h))
        return QStringLiteral("each side of a layered document may be 1 to %1 pixels.")
            .arg(QLocale().toString(BmpMaxSide));
    if (std::int64_t(w) * h > QzlCanvasMaxPixels)
        return QStringLiteral("a layered document may have at most %1 pixels.")
            .arg(QLocale().toString(static_cast<qint64>(QzlCanvasMaxPixels)));
    return {};
}

bool ReadQzlHeader(QFile& file, TQzlFileHeader& header)
{
    return file.seek(0) && ReadRecord(file, header) && std::memcmp(header.Magic, "QZL", 3) == 0;
}

// The document of the file in place of the one held. Read for its picture
// only, it has no view or background, and its layers are flattened into the
// picture in batches as they are read: the same picture, holding at most a
// batch of layers beside it.
bool InstallQzl(TkdImageVcl& img, QFile& file, const TQzlFileHeader& header, bool pictureOnly)
{
    const int version = header.Version;
    const QDateTime lastWrite = QFileInfo(file).lastModified();
    const QString refused = CanvasRefusal(header.ImageWidth, header.ImageHeight);
    if (!refused.isEmpty()) {
        img.ErrorText = QStringLiteral("The layered document \"%1\" is %2 x %3 pixels; %4")
                            .arg(QDir::toNativeSeparators(file.fileName()))
                            .arg(header.ImageWidth)
                            .arg(header.ImageHeight)
                            .arg(refused);
        return false;
    }
    StagedDocument doc;
    doc.Header = header;
    try {
        if (!ReadDocument(file, version, doc))
            return false;
    } catch (const std::bad_alloc&) {
        return false;
    }
    file.close();

    // The document is whole: it replaces the one held.
    std::unique_ptr<TqzBitmapEx> back, show;
    if (!pictureOnly) {
        back = std::make_unique<TqzBitmapEx>(header.ImageWidth, header.ImageHeight, PixelFormat::pf8bit);
        // Composing fills every pixel of the view.
        show = std::make_unique<TqzBitmapEx>(
            Bitmap::Unfilled(header.ImageWidth, header.ImageHeight, PixelFormat::pf24bit));
        if (back->IsEmpty() || show->IsEmpty())
            return false;
        ApplyGrayPalette(*back);
    }
    img.Clear();
    img.ImageWidth = header.ImageWidth;
    img.ImageHeight = header.ImageHeight;
    img.BackMode = header.OpaqueBackground;
    img.BackColor = header.BackgroundColor;
    img.BitDepth = 24;
    if (version >= 257) {
        img.DocStrings = {header.Info1.Get(), header.Info2.Get(), header.Info3.Get(), header.Info4.Get()};
    }
    if (version >= 260) {
        img.DPI = header.DPI;
        img.DocItemCount = std::clamp(header.EntryCount, 0, QzlEntryMax);
        for (int i = 0; i < QzlEntryMax; ++i)
            img.DocItems[static_cast<std::size_t>(i)] = {header.Entries[i][0], header.Entries[i][1]};
        img.DocFlags = {header.Spare1, header.Spare2};
    }
    const int count = static_cast<int>(doc.Layers.size());
    for (int i = 0; i < count; ++i)
        img.Layers[static_cast<std::size_t>(i)] = std::move(doc.Layers[static_cast<std::size_t>(i)]);
    img.LayersCount = count;
    img.CurrLayerID = count == 0 ? 0 : std::min<int>(header.CurrLayerID, count - 1);
    if (img.AutoSize) {
        img.ZoomValue = 1.0;
        img.ApplyZoom();
    }
    // Text whose font this machine lacks was drawn in another font: its
    // effects are made again to fit (older files: always, their effects were
    // made by an older drawing).
    // Effects of text layers in version 258 and 259 files written before 31
    // October 2006 were made by an older drawing of text.
    const bool olderDrawing =
        (version == 258 || version == 259) && lastWrite < QDateTime(QDate(2006, 10, 31), QTime(0, 0));
    const auto remakesEffects = [&](const TkdLayer& l) {
        const QString font = l.TextInfo.FontName.Get();
        return version >= 257 && l.Kind == 1 && (olderDrawing || SubstituteFontName(font) != font);
    };
    if (back && img.BackMode == 0)
        FillCheckerboard(*back);
    img.BackBmp = std::move(back);
    img.ShowBmp = std::move(show);
    // The layers hold what the canvas leaves of the document's bytes, up to
    // LayerBytesLimit; past that, the layers ready so far are flattened into
    // the view and the picture, and every later one as soon as it is ready.
    // Read for its picture only, the canvas is held once, in four bytes a
    // pixel, and the layers held are flattened together whenever they
    // would hold more, and at the end.
    const std::int64_t canvasBytes =
        std::int64_t(header.ImageWidth) * header.ImageHeight * (pictureOnly ? 4 : QzlCanvasBytesPerPixel);
    const std::int64_t layerBytes = std::clamp<std::int64_t>(QzlDocumentBytes - canvasBytes, 0, img.LayerBytesLimit);
    // Remaking is bounded by the pixels it shapes: once a document's text
    // effects have taken RebuiltEffectPixels, the layers after keep the
    // effects the file stores, placed where the file put them, so that many
    // layers of large effects cost seconds, not minutes.
    img.ShapedEffectPixels = 0;
    img.ReadingTextLayers(true, pictureOnly);
    for (int i = 0; i < count; ++i) {
        TkdLayer& l = img.Layers[static_cast<std::size_t>(i)];
        // A loaded document is drawn as it stands: of a text layer, only
        // what the canvas shows is drawn (and what its remade effects take
        // in), so large text running far off the canvas costs what shows.
        QPoint moved;
        if (l.Kind == 1) {
            // Text is drawn from its record; its mask then takes the drawn size.
            const std::optional<QRect> shown = TextShownOnCanvas(l, img.ImageWidth, img.ImageHeight, remakesEffects(l),
                                                                 doc.Narrowed[static_cast<std::size_t>(i)]);
            const QPoint before(l.Left, l.Top);
            img.RenderTextLayer(i, shown ? &*shown : nullptr);
            moved = QPoint(l.Left, l.Top) - before;
            KeepStoredEffectsInPlace(l, moved.x(), moved.y());
            FitMask(l);
        }
        // A gradient that cannot be drawn for this layer is switched off.
        if (l.StyleOn[StyleGradientOverlay] && !img.RefreshGradientOverlay(i)) {
            l.StyleOn[StyleGradientOverlay] = false;
            l.GradientOverlayBmp.reset();
        }
        if (l.StyleOn[StyleStrokeGradient] && !img.RefreshStrokeGradient(i)) {
            l.StyleOn[StyleStrokeGradient] = false;
            l.StrokeGradientBmp.reset();
        }
        if (img.ShapedEffectPixels <= RebuiltEffectPixels && remakesEffects(l))
            RefreshTextEffects(img, i, version >= 258, doc.Narrowed[static_cast<std::size_t>(i)], moved);
        if (pictureOnly ? HeldBytes(img, img.FlattenedLayers, i + 1) > layerBytes
                        : img.FlattenedLayers > 0 || HeldBytes(img, 0, count) > layerBytes)
            img.FlattenLayersUpTo(i + 1);
    }
    if (pictureOnly)
        img.FlattenLayersUpTo(count);
    img.ReadingTextLayers(false);
    if (doc.HasSelection && img.ReadSelectionBlock(doc.Selection) && img.SelRgn.Active)
        img.BuildAntPoints();
    if (img.FlattenedLayers == 0 && !pictureOnly)
        img.ReDraw();
    img.CanReDraw = true;
    return true;
}

} // namespace

namespace {

// A document of any version the reader knows, or of the first version only.
bool LoadQzl(TkdImageVcl& img, const QString& fileName, bool firstVersionOnly, bool pictureOnly)
{
    img.ErrorText.clear();
    QFile file(fileName);
    TQzlFileHeader header;
    if (!file.open(QIODevice::ReadOnly) || !ReadQzlHeader(file, header))
        return false;
    if (firstVersionOnly && header.Version != QzlVersionFirst) {
        img.ErrorText = QString::fromUtf8(Version256Only);
        return false;
    }
    if (!firstVersionOnly && (header.Version < QzlVersionFirst || header.Version > QzlVersionLast)) {
        img.ErrorText = QString::fromUtf8(VersionTooHigh);
        return false;
    }
    return InstallQzl(img, file, header, pictureOnly);
}

} // namespace

bool TkdImageVcl::LoadFromFile(const QString& fileName)
{
    return LoadQzl(*this, fileName, false, false);
}

bool TkdImageVcl::LoadVersion256(const QString& fileName)
{
    return LoadQzl(*this, fileName, true, false);
}

bool TkdImageVcl::LoadPicture(const QString& fileName, Bitmap& picture)
{
    return LoadQzl(*this, fileName, false, true) && FlattenToBitmap(picture, false);
}
