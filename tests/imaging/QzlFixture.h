/*
 * Builds the bytes of layered documents and layer-style files in memory, so that readers can be
 * fed exact inputs. A caller fills layers and a header, and the document writer turns each layer
 * into the record of the header's version followed by its streams. Newer versions store the whole
 * blocks as they stand; older ones store shortened blocks, copied field by field, or for the
 * oldest only the head. Stream sizes live inside the blocks, so they have to be filled in before a
 * block is shortened or written. Layer-style files take a similar path from one whole-block form,
 * and small helpers make the picture streams and selection payloads.
 */
#pragma once
// Layered documents and layer styles written from their record layouts, for
// the tests, the fuzz seeds and the benchmark. Nothing of the program writes
// these files; this writer exists only to make inputs.
#include "imaging/QzlRecords.h"
#include "imaging/kdImageText.h"
#include "platform/BmpStream.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

namespace qzlfixture {

// The plain fields win over Blocks: LayerBytes copies them in on each call, so the same values set
// directly in Blocks are lost. Settings with no plain field, such as the text or a shadow's
// offsets, are set in Blocks. The unique_ptr makes a Layer movable but not copyable.
struct Layer {
    QString Name = QStringLiteral("layer");
    std::uint8_t Kind = 0;
    std::int32_t Left = 0, Top = 0;
    double Opacity = 1.0;
    std::uint8_t BlendMode = 0;
    bool Visible = true;
    QByteArray Colour;                    // BMP stream, image layers
    QByteArray Mask;                      // BMP stream; empty: no mask
    // A key turns its style flag on even when its stream is empty; the recorded size is then 0.
    std::map<int, QByteArray> Effects;    // style flag -> BMP stream (4, 5, 6, 7, 8, 13, 14)
    std::vector<int> Flags;               // further style flags without streams (11, 12, 15)
    std::uint8_t Marker = 0;
    std::uint32_t LinkValue = 0;
    bool FillOnly = false;
    // The blocks as a layer holds them; stream sizes are filled in.
    std::unique_ptr<TQzlLayerRcd> Blocks = std::make_unique<TQzlLayerRcd>();
};

// The fields are copied by name because the long and short blocks are laid out differently.
// StreamSize is taken as it stands, so it must be right before the call.
inline void ShortenShadow(const TShadowStyleRcd& b, TShadowShortRcd& s)
{
    s.BlendMode = b.BlendMode;
    s.Color = b.Color;
    s.Opacity = b.Opacity;
    s.Reserved12 = b.Reserved12;
    s.Reserved16 = b.Reserved16;
    s.Spread = b.Spread;
    s.Size = b.Size;
    s.Reserved28 = b.Reserved28;
    s.OffsetX = b.OffsetX;
    s.OffsetY = b.OffsetY;
    s.StreamSize = b.StreamSize;
    s.Tail1 = b.Reserved720;
    s.Tail2 = b.Reserved724;
}

inline void ShortenGlow(const TGlowStyleRcd& b, TGlowShortRcd& s)
{
    s.BlendMode = b.BlendMode;
    s.Color = b.Color;
    s.Opacity = b.Opacity;
    s.Spread = b.Spread;
    s.Size = b.Size;
    s.OffsetX = b.OffsetX;
    s.OffsetY = b.OffsetY;
    s.StreamSize = b.StreamSize;
    s.Tail1 = b.Reserved712;
    s.Tail2 = b.Reserved716;
}

inline void ShortenBevel(const TBevelStyleRcd& b, TBevelShortRcd& s)
{
    s.BevelKind = b.BevelKind;
    s.Size = b.Size;
    s.HighlightMode = b.HighlightMode;
    s.HighlightOpacity = b.HighlightOpacity;
    s.HighlightColor = b.HighlightColor;
    s.ShadowMode = b.ShadowMode;
    s.ShadowOpacity = b.ShadowOpacity;
    s.ShadowColor = b.ShadowColor;
    s.Choke = b.Choke;
    s.HighlightOffsetX = b.HighlightOffsetX;
    s.HighlightOffsetY = b.HighlightOffsetY;
    s.ShadowOffsetX = b.ShadowOffsetX;
    s.ShadowOffsetY = b.ShadowOffsetY;
    s.StreamSize = b.StreamSize;
    s.Tail = b.Reserved736;
}

inline void ShortenStroke(const TStrokeStyleRcd& b, TStrokeShortRcd& s)
{
    s.BlendMode = b.BlendMode;
    s.Size = b.Size;
    s.Soften = b.Soften;
    s.Opacity = b.Opacity;
    s.Position = b.Position;
    s.Color = b.Color;
    s.OffsetX = b.OffsetX;
    s.OffsetY = b.OffsetY;
    s.StreamSize = b.StreamSize;
    s.Tail = b.Reserved708;
}

// Takes the object's memory as it is, in the byte order of the machine, so T has to be a plain
// record without pointers.
template <typename T>
QByteArray BytesOf(const T& value)
{
    return QByteArray(reinterpret_cast<const char*>(&value), sizeof value);
}

// Serves both the 257 and the 258 record, which name these blocks alike. The colour overlay has a
// single form and is assigned whole.
template <typename Short>
void ShortBlocks(const TQzlLayerRcd& r, Short& s)
{
    ShortenShadow(r.DropShadow, s.DropShadow);
    ShortenShadow(r.InnerShadow, s.InnerShadow);
    ShortenGlow(r.OuterGlow, s.OuterGlow);
    ShortenGlow(r.InnerGlow, s.InnerGlow);
    ShortenBevel(r.Bevel, s.Bevel);
    ShortenStroke(r.Stroke, s.Stroke);
    s.ColorOverlay = r.ColorOverlay;
}

// One layer's record of the given version followed by its streams.
inline QByteArray LayerBytes(int version, Layer& layer)
{
    // A reference, not a copy: writing a layer changes its Blocks, which is why the layers are
    // passed as non-const.
    TQzlLayerRcd& r = *layer.Blocks;
    r.Head.Name.Set(layer.Name);
    r.Head.Kind = layer.Kind;
    r.Head.Left = layer.Left;
    r.Head.Top = layer.Top;
    r.Head.Opacity = layer.Opacity;
    r.Head.BlendMode = layer.BlendMode;
    r.Head.Visible = layer.Visible ? 1 : 0;
    r.Head.HasMask = layer.Mask.isEmpty() ? 0 : 1;
    r.Head.ColorStreamSize = static_cast<std::uint32_t>(layer.Colour.size());
    r.Head.MaskStreamSize = static_cast<std::uint32_t>(layer.Mask.size());
    r.LayerTag = layer.Marker;
    r.FillOnly = layer.FillOnly ? 1 : 0;
    r.LinkValue = layer.LinkValue;
    // Cleared first, so that a layer written twice keeps no flag from an effect removed in
    // between.
    std::memset(r.StyleFlags, 0, sizeof r.StyleFlags);
    for (const auto& [flag, stream] : layer.Effects)
        r.StyleFlags[flag] = 1;
    for (int flag : layer.Flags)
        r.StyleFlags[flag] = 1;
    // An effect without a stream gets size 0, replacing whatever its block held.
    auto size = [&](int flag) {
        auto it = layer.Effects.find(flag);
        return it == layer.Effects.end() ? 0 : static_cast<std::int32_t>(it->second.size());
    };
    // Set before the record is chosen below, since the short forms copy StreamSize from these
    // blocks.
    r.DropShadow.StreamSize = size(4);
    r.InnerShadow.StreamSize = size(5);
    r.OuterGlow.StreamSize = size(6);
    r.InnerGlow.StreamSize = size(7);
    r.Bevel.StreamSize = size(8);
    r.Pattern.StreamSize = size(13);
    r.Stroke.StreamSize = size(14);

    QByteArray out;
    if (version >= 259) {
        out = BytesOf(r);
    } else if (version == 258) {
        auto s = std::make_unique<TQzlLayerRcd258>();
        s->Head = r.Head;
        s->LayerTag = r.LayerTag;
        std::memcpy(s->StyleFlags, r.StyleFlags, 16);
        ShortBlocks(r, *s);
        s->GradientOverlay = r.GradientOverlay;
        s->Pattern = r.Pattern;
        s->StrokeGradient = r.StrokeGradient;
        s->FillOnly = r.FillOnly;
        out = BytesOf(*s);
    } else if (version == 257) {
        // This form gets no layer tag, gradients or pattern; those settings of the layer are
        // dropped.
        auto s = std::make_unique<TQzlLayerRcd257>();
        s->Head = r.Head;
        std::memcpy(s->StyleFlags, r.StyleFlags, 16);
        ShortBlocks(r, *s);
        s->FillOnly = r.FillOnly;
        out = BytesOf(*s);
    } else {
        // Any version below 257 ends here with the head alone, so effects and flags leave no trace
        // in the bytes.
        auto s = std::make_unique<TQzlLayerRcd256>();
        s->Head = r.Head;
        out = BytesOf(*s);
    }
    // The head records the size of Colour for every kind, but the stream follows for kind 0 only.
    // Layers of other kinds should leave Colour empty, as LargeLetters does.
    if (layer.Kind == 0)
        out += layer.Colour;
    out += layer.Mask;
    // The order is that of the file, not of the flags: inner glow (7) precedes outer glow (6), and
    // stroke (14) precedes pattern (13). With effects 6, 7 and 13, version 258 writes 7, 6, 13,
    // while version 257 writes 7, 6, because its record has no pattern block to hold the size.
    if (version >= 257)
        for (int flag : {4, 5, 7, 6, 8, 14, 13})
            if (layer.Effects.count(flag) && (flag != 13 || version >= 258))
                out += layer.Effects[flag];
    return out;
}

// A header for a document of the given size.
inline TQzlFileHeader Header(int version, int width, int height, int layers)
{
    TQzlFileHeader h{};
    std::memcpy(h.Magic, "QZL", 3);
    h.Version = static_cast<std::uint16_t>(version);
    h.ImageWidth = width;
    h.ImageHeight = height;
    h.BackgroundColor = 0xFFFFFF;
    // One byte holds the count, so 255 is the most it can state; 256 would become 0.
    h.LayersCount = static_cast<std::uint8_t>(layers);
    // The first layer record follows the header directly, as Document writes it.
    h.LayerOffset = sizeof(TQzlFileHeader);
    return h;
}

// The whole document; selection is the payload of a stored selection
// (version 261), appended with its tag and size when not empty.
inline QByteArray Document(const TQzlFileHeader& header, std::vector<Layer>& layers,
                           const QByteArray& selection = {})
{
    // The header goes out as given. LayersCount is not derived from the vector, so the caller
    // keeps the two in step.
    QByteArray out = BytesOf(header);
    for (Layer& l : layers)
        out += LayerBytes(header.Version, l);
    if (!selection.isEmpty()) {
        out += BytesOf(QzlSelectionTag);
        // The cast fixes the size field at four bytes, whatever type size() returns.
        out += BytesOf(static_cast<std::uint32_t>(selection.size()));
        out += selection;
    }
    return out;
}

// A text layer of the words at text size 2,000 in a font no machine has, in
// red: letters far larger than most canvases.
inline Layer LargeLetters(const QString& words)
{
    Layer l;
    l.Name = QStringLiteral("text");
    l.Kind = 1;
    TTextLayerRcd& text = l.Blocks->Head.TextInfo;
    SetRecordText(text, words);
    text.FontName.Set(QStringLiteral("NoSuchFontAnywhere"));
    text.Size = 2000;
    text.Color = 0x0000FF;
    return l;
}

// Fifty layers of eight such letters, one over the other, on a canvas of
// width x height.
inline QByteArray FiftyLayersOfLargeLetters(int width, int height)
{
    // The count of 50 appears in both the loop and the header and has to be changed in both.
    std::vector<Layer> layers;
    for (int i = 0; i < 50; ++i)
        layers.push_back(LargeLetters(QStringLiteral("WWWWWWWW")));
    return Document(Header(261, width, height, 50), layers);
}

// A 32-bit stream whose pixels are (b, g, r, a) of the function.
template <typename F>
QByteArray Stream32(int w, int h, F pixel)
{
    Bitmap b(w, h, PixelFormat::pf32bit);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const std::array<std::uint8_t, 4> p = pixel(x, y);
            std::memcpy(b.ScanLine(y) + 4 * x, p.data(), 4);
        }
    return WriteBmpStream(b);
}

// An 8-bit grey stream.
template <typename F>
QByteArray Stream8(int w, int h, F level)
{
    Bitmap b(w, h, PixelFormat::pf8bit);
    // The palette makes each stored byte stand for the grey of the same level. Levels are cut to
    // eight bits, so 256 would become 0.
    b.SetPalette(CreateGrayPalette());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            b.ScanLine(y)[x] = static_cast<std::uint8_t>(level(x, y));
    return WriteBmpStream(b);
}

// A selection payload: head, then the body.
inline QByteArray Selection(std::uint32_t kind, std::uint32_t count, std::int32_t left, std::int32_t top,
                            const QByteArray& body)
{
    TSelBlockHead h{};
    h.Magic.SetBytes("SEL");
    h.Kind = kind;
    // Written as given and not checked against the length of the body.
    h.PointCount = count;
    h.Left = left;
    h.Top = top;
    return BytesOf(h) + body;
}

// A layer-style file of the given version from the whole-block form; the
// pattern stream follows when the pattern is on (versions 257 and later).
inline QByteArray StyleFile(int version, TLayerStyleFile259 full, const QByteArray& pattern = {})
{
    // Exactly the ten letters are copied, without a terminating zero; NameLength states where the
    // name ends.
    std::memcpy(full.Head.Name, "LayerStyle", 10);
    full.Head.NameLength = 10;
    full.Head.Version = static_cast<std::uint16_t>(version);
    // The pattern's size and switch follow from the argument, replacing what the caller set. The
    // other blocks keep their own StreamSize. The struct is passed by value, so the caller's copy
    // stays unchanged.
    full.Pattern.StreamSize = static_cast<std::int32_t>(pattern.size());
    full.PatternOn = pattern.isEmpty() ? 0 : 1;
    if (version >= 259)
        return BytesOf(full) + pattern;
    // The older forms nest: Start is the whole 256 file, and Start with Gradient opens both 257
    // and 258. Filling this one struct step by step therefore serves all three.
    TLayerStyleFile258 s{};
    TLayerStyleFile256& a = s.Start;
    a.Head = full.Head;
    a.Opacity = full.Opacity;
    a.BlendMode = full.BlendMode;
    a.FillOnly = full.FillOnly;
    TShadowShortRcd ds{}, is{};
    TGlowShortRcd ig{}, og{};
    TBevelShortRcd bv{};
    TStrokeShortRcd st{};
    // Packed members are copied out before they are shortened.
    const TShadowStyleRcd drop = full.DropShadow, inner = full.InnerShadow;
    const TGlowStyleRcd innerGlow = full.InnerGlow, outerGlow = full.OuterGlow;
    const TBevelStyleRcd bevel = full.Bevel;
    const TStrokeStyleRcd stroke = full.Stroke;
    ShortenShadow(drop, ds);
    ShortenShadow(inner, is);
    ShortenGlow(innerGlow, ig);
    ShortenGlow(outerGlow, og);
    ShortenBevel(bevel, bv);
    ShortenStroke(stroke, st);
    a.DropShadowOn = full.DropShadowOn;
    a.DropShadow = ds;
    a.InnerShadowOn = full.InnerShadowOn;
    a.InnerShadow = is;
    a.InnerGlowOn = full.InnerGlowOn;
    a.InnerGlow = ig;
    a.OuterGlowOn = full.OuterGlowOn;
    a.OuterGlow = og;
    a.BevelOn = full.BevelOn;
    a.Bevel = bv;
    a.StrokeOn = full.StrokeOn;
    a.Stroke = st;
    a.ColorOverlayOn = full.ColorOverlayOn;
    a.ColorOverlay = full.ColorOverlay;
    // This form has no place for a pattern, so one that was passed in is left out.
    if (version == 256)
        return BytesOf(a);
    s.Gradient.Ignored = full.Ignored4395;
    std::memcpy(s.Gradient.Reserved48, full.Reserved48, 48);
    s.Gradient.GradientOverlayOn = full.GradientOverlayOn;
    s.Gradient.GradientOverlay = full.GradientOverlay;
    // Style files carry a pattern from 257 on, whereas layer records do so only from 258. The
    // stroke gradient is not carried over here.
    if (version == 257) {
        TLayerStyleFile257 v{};
        v.Start = s.Start;
        v.Gradient = s.Gradient;
        v.PatternOn = full.PatternOn;
        v.Pattern = full.Pattern;
        return BytesOf(v) + pattern;
    }
    // Reached by 258, and by any other version below 259 that is neither 256 nor 257.
    s.StrokeGradientOn = full.StrokeGradientOn;
    s.StrokeGradient = full.StrokeGradient;
    s.PatternOn = full.PatternOn;
    s.Pattern = full.Pattern;
    return BytesOf(s) + pattern;
}

} // namespace qzlfixture
