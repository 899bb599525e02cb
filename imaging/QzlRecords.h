#pragma once
// The byte layouts of layered documents (".qzl", versions 256 to 261) and of
// layer-style files (".style", versions 256 to 259). Both are written by an
// outside image editor; we only read them. Older versions store the six bitmap
// effects in short forms, which are widened into the full blocks of a layer.
#include "imaging/kdLayerRecords.h"
#include "platform/ShortStr.h"

#include <cstddef>
#include <cstdint>
#include <type_traits>

inline constexpr std::uint16_t QzlVersionFirst = 256;
inline constexpr std::uint16_t QzlVersionLast = 261;
inline constexpr int QzlEntryMax = 101;
// "SELD" read as a little-endian 32-bit number: the tag of a stored selection.
inline constexpr std::uint32_t QzlSelectionTag = 0x53454C44;

// The header at the start of every document.
struct TQzlFileHeader {
    char Magic[3];                   // 0: "QZL" ("KDL" in the oldest files, preview only)
    std::uint8_t Pad3;
    std::uint16_t Version;           // 4: 256..261
    std::uint8_t Pad6[2];
    std::int32_t ImageWidth;         // 8
    std::int32_t ImageHeight;        // 12
    std::uint8_t OpaqueBackground;   // 16: 0 transparent
    std::uint8_t Pad17[3];
    TColor BackgroundColor;          // 20
    std::uint8_t LayersCount;        // 24
    std::uint8_t CurrLayerID;        // 25
    std::uint8_t PreviewKind;        // 26: 0 none, 1 BMP, 2 JPEG, 3 and 4 metafile, 5 icon
    std::uint8_t Pad27;
    std::uint32_t PreviewOffset;     // 28, absolute
    std::uint32_t PreviewSize;       // 32
    std::uint32_t LayerOffset;       // 36, the first layer record
    ShortStr<30> Info1;              // 40, version 257 and later
    ShortStr<20> Info2;              // 71
    ShortStr<30> Info3;              // 92
    ShortStr<100> Info4;             // 123
    std::int32_t DPI;                // 224, version 260 and later
    std::int32_t EntryCount;         // 228, at most 101
    std::int32_t Entries[QzlEntryMax][2]; // 232
    std::uint8_t Spare1;             // 1040
    std::uint8_t Spare2;             // 1041
    std::uint8_t Pad1042[2];
};
static_assert(sizeof(TQzlFileHeader) == 1044);
static_assert(offsetof(TQzlFileHeader, Magic) == 0);
static_assert(offsetof(TQzlFileHeader, Version) == 4);
static_assert(offsetof(TQzlFileHeader, ImageWidth) == 8);
static_assert(offsetof(TQzlFileHeader, ImageHeight) == 12);
static_assert(offsetof(TQzlFileHeader, OpaqueBackground) == 16);
static_assert(offsetof(TQzlFileHeader, BackgroundColor) == 20);
static_assert(offsetof(TQzlFileHeader, LayersCount) == 24);
static_assert(offsetof(TQzlFileHeader, CurrLayerID) == 25);
static_assert(offsetof(TQzlFileHeader, PreviewKind) == 26);
static_assert(offsetof(TQzlFileHeader, PreviewOffset) == 28);
static_assert(offsetof(TQzlFileHeader, PreviewSize) == 32);
static_assert(offsetof(TQzlFileHeader, LayerOffset) == 36);
static_assert(offsetof(TQzlFileHeader, Info1) == 40);
static_assert(offsetof(TQzlFileHeader, Info2) == 71);
static_assert(offsetof(TQzlFileHeader, Info3) == 92);
static_assert(offsetof(TQzlFileHeader, Info4) == 123);
static_assert(offsetof(TQzlFileHeader, DPI) == 224);
static_assert(offsetof(TQzlFileHeader, EntryCount) == 228);
static_assert(offsetof(TQzlFileHeader, Entries) == 232);
static_assert(offsetof(TQzlFileHeader, Spare1) == 1040);
static_assert(offsetof(TQzlFileHeader, Spare2) == 1041);
static_assert(std::is_trivially_copyable_v<TQzlFileHeader>);

// The part every layer record shares: name to the mask stream's size.
struct TQzlLayerHead {
    ShortStr<16> Name;               // 0
    std::uint8_t Kind;               // 17: 0 image, 1 text
    std::uint8_t Pad18[2];
    std::int32_t Left;               // 20, document pixels
    std::int32_t Top;                // 24
    std::uint8_t Pad28[4];
    double Opacity;                  // 32, 0..1
    std::uint8_t BlendMode;          // 40, 0..32
    std::uint8_t Pad41[3];
    TTextLayerRcd TextInfo;          // 44
    TTextOutlineRcd TextOutline;     // 2168
    std::uint8_t Visible;            // 2292
    std::uint8_t HasMask;            // 2293
    std::uint8_t Pad2294[2];
    std::uint32_t ColorStreamSize;   // 2296, image layers
    std::uint32_t MaskStreamSize;    // 2300, layers with a mask
};
static_assert(sizeof(TQzlLayerHead) == 2304);
static_assert(offsetof(TQzlLayerHead, Name) == 0);
static_assert(offsetof(TQzlLayerHead, Kind) == 17);
static_assert(offsetof(TQzlLayerHead, Left) == 20);
static_assert(offsetof(TQzlLayerHead, Top) == 24);
static_assert(offsetof(TQzlLayerHead, Opacity) == 32);
static_assert(offsetof(TQzlLayerHead, BlendMode) == 40);
static_assert(offsetof(TQzlLayerHead, TextInfo) == 44);
static_assert(offsetof(TQzlLayerHead, TextOutline) == 2168);
static_assert(offsetof(TQzlLayerHead, Visible) == 2292);
static_assert(offsetof(TQzlLayerHead, HasMask) == 2293);
static_assert(offsetof(TQzlLayerHead, ColorStreamSize) == 2296);
static_assert(offsetof(TQzlLayerHead, MaskStreamSize) == 2300);
static_assert(std::is_trivially_copyable_v<TQzlLayerHead>);

// Short stored forms of versions 257 and 258 (documents) and 256 to 258
// (styles). Each field sits where the full block has it; the two values at the
// end move to the block's last two 32-bit fields, and the contour switch of the
// full block is cleared.
struct TShadowShortRcd {
    std::uint8_t BlendMode;          // 0
    std::uint8_t Pad1[3];
    TColor Color;                    // 4
    std::uint8_t Opacity;            // 8
    std::uint8_t Pad9[3];
    std::int32_t Reserved12;         // 12
    std::int32_t Reserved16;         // 16
    std::int32_t Spread;             // 20 (choke of the inner shadow)
    std::int32_t Size;               // 24
    std::uint8_t Reserved28;         // 28
    std::uint8_t Pad29[3];
    std::int32_t OffsetX;            // 32
    std::int32_t OffsetY;            // 36
    std::int32_t StreamSize;         // 40
    std::int32_t Tail1;              // 44 -> block 720
    std::int32_t Tail2;              // 48 -> block 724
};
static_assert(sizeof(TShadowShortRcd) == 52);
static_assert(offsetof(TShadowShortRcd, Color) == 4);
static_assert(offsetof(TShadowShortRcd, Opacity) == 8);
static_assert(offsetof(TShadowShortRcd, Reserved12) == 12);
static_assert(offsetof(TShadowShortRcd, Spread) == 20);
static_assert(offsetof(TShadowShortRcd, Size) == 24);
static_assert(offsetof(TShadowShortRcd, Reserved28) == 28);
static_assert(offsetof(TShadowShortRcd, OffsetX) == 32);
static_assert(offsetof(TShadowShortRcd, StreamSize) == 40);
static_assert(offsetof(TShadowShortRcd, Tail1) == 44);
static_assert(offsetof(TShadowShortRcd, Tail2) == 48);

struct TGlowShortRcd {
    std::uint8_t BlendMode;          // 0
    std::uint8_t Pad1[3];
    TColor Color;                    // 4
    std::uint8_t Opacity;            // 8
    std::uint8_t Reserved9;          // 9
    std::uint8_t Reserved10;         // 10
    std::uint8_t Pad11;
    std::int32_t Spread;             // 12 (choke of the inner glow)
    std::int32_t Size;               // 16
    std::uint8_t Reserved20;         // 20
    std::uint8_t Reserved21;         // 21
    std::uint8_t Pad22[2];
    std::int32_t OffsetX;            // 24
    std::int32_t OffsetY;            // 28
    std::int32_t StreamSize;         // 32
    std::int32_t Tail1;              // 36 -> block 712
    std::int32_t Tail2;              // 40 -> block 716
};
static_assert(sizeof(TGlowShortRcd) == 44);
static_assert(offsetof(TGlowShortRcd, Reserved9) == 9);
static_assert(offsetof(TGlowShortRcd, Spread) == 12);
static_assert(offsetof(TGlowShortRcd, Size) == 16);
static_assert(offsetof(TGlowShortRcd, Reserved20) == 20);
static_assert(offsetof(TGlowShortRcd, OffsetX) == 24);
static_assert(offsetof(TGlowShortRcd, StreamSize) == 32);
static_assert(offsetof(TGlowShortRcd, Tail1) == 36);
static_assert(offsetof(TGlowShortRcd, Tail2) == 40);

struct TBevelShortRcd {
    std::uint8_t BevelKind;          // 0
    std::uint8_t Reserved1[3];       // 1..3
    std::int32_t Size;               // 4
    std::int32_t Reserved8;          // 8
    std::int32_t Reserved12;         // 12
    std::int32_t Reserved16;         // 16
    std::uint8_t Reserved20;         // 20
    std::uint8_t HighlightMode;      // 21
    std::uint8_t HighlightOpacity;   // 22
    std::uint8_t Pad23;
    TColor HighlightColor;           // 24
    std::uint8_t ShadowMode;         // 28
    std::uint8_t ShadowOpacity;      // 29
    std::uint8_t Pad30[2];
    TColor ShadowColor;              // 32
    std::int32_t Choke;              // 36
    std::int32_t HighlightOffsetX;   // 40
    std::int32_t HighlightOffsetY;   // 44
    std::int32_t ShadowOffsetX;      // 48
    std::int32_t ShadowOffsetY;      // 52
    std::int32_t StreamSize;         // 56 -> block 732
    std::int32_t Tail;               // 60 -> block 736
};
static_assert(sizeof(TBevelShortRcd) == 64);
static_assert(offsetof(TBevelShortRcd, Size) == 4);
static_assert(offsetof(TBevelShortRcd, Reserved20) == 20);
static_assert(offsetof(TBevelShortRcd, HighlightColor) == 24);
static_assert(offsetof(TBevelShortRcd, ShadowMode) == 28);
static_assert(offsetof(TBevelShortRcd, ShadowColor) == 32);
static_assert(offsetof(TBevelShortRcd, Choke) == 36);
static_assert(offsetof(TBevelShortRcd, ShadowOffsetY) == 52);
static_assert(offsetof(TBevelShortRcd, StreamSize) == 56);
static_assert(offsetof(TBevelShortRcd, Tail) == 60);

struct TStrokeShortRcd {
    std::uint8_t BlendMode;          // 0
    std::uint8_t Pad1[3];
    std::int32_t Size;               // 4
    std::int32_t Soften;             // 8
    std::uint8_t Opacity;            // 12
    std::uint8_t Position;           // 13
    std::uint8_t Pad14[2];
    TColor Color;                    // 16
    std::int32_t OffsetX;            // 20
    std::int32_t OffsetY;            // 24
    std::int32_t StreamSize;         // 28 -> block 704
    std::int32_t Tail;               // 32 -> block 708
};
static_assert(sizeof(TStrokeShortRcd) == 36);
static_assert(offsetof(TStrokeShortRcd, Size) == 4);
static_assert(offsetof(TStrokeShortRcd, Opacity) == 12);
static_assert(offsetof(TStrokeShortRcd, Position) == 13);
static_assert(offsetof(TStrokeShortRcd, Color) == 16);
static_assert(offsetof(TStrokeShortRcd, OffsetX) == 20);
static_assert(offsetof(TStrokeShortRcd, StreamSize) == 28);
static_assert(offsetof(TStrokeShortRcd, Tail) == 32);

// Widening a short form into a layer's block: the named fields are copied,
// the contour switch is cleared, every other byte of the block stays.
void ConvertShadowRcd(const TShadowShortRcd& stored, TShadowStyleRcd& block);
void ConvertGlowRcd(const TGlowShortRcd& stored, TGlowStyleRcd& block);
void ConvertBevelRcd(const TBevelShortRcd& stored, TBevelStyleRcd& block);
void ConvertStrokeRcd(const TStrokeShortRcd& stored, TStrokeStyleRcd& block);
// The counts a block carries from a file, held to what its arrays hold, and
// its sizes in pixels (size, spread or choke, softening) to 0..EffectSizeMax,
// the range the layer-style dialogs offer: a file must not make the effect
// builders run for minutes (the effect bitmap grows by four times the size
// each way and is blurred over it). Each returns by how much holding the sizes
// narrowed the effect's margin (the larger of its two sizes; their sum for a
// stroke), 0 when nothing was held.
constexpr std::int32_t EffectSizeMax = 250;
std::int64_t ClampStoredCounts(TShadowStyleRcd& block);
std::int64_t ClampStoredCounts(TGlowStyleRcd& block);
std::int64_t ClampStoredCounts(TBevelStyleRcd& block);
std::int64_t ClampStoredCounts(TStrokeStyleRcd& block);
void ClampStoredCounts(TGradientStyleRcd& block);
// A block's offsets are those of an effect bitmap built with the margin the
// sizes gave: the layer lies 2 x margin in from its corner. An effect rebuilt
// at held sizes, narrowed by `narrowed`, stands where the stored one stood when
// its offsets move by twice that (held to 32 bits: a stored offset may be
// anything).
// Every placement of the block's effect bitmap moved by (dx, dy), held to 32
// bits.
void MoveEffectOffsets(TShadowStyleRcd& block, std::int64_t dx, std::int64_t dy);
void MoveEffectOffsets(TGlowStyleRcd& block, std::int64_t dx, std::int64_t dy);
void MoveEffectOffsets(TBevelStyleRcd& block, std::int64_t dx, std::int64_t dy);
void MoveEffectOffsets(TStrokeStyleRcd& block, std::int64_t dx, std::int64_t dy);
template <typename Block>
void MoveEffectOffsets(Block& block, std::int64_t narrowed)
{
    MoveEffectOffsets(block, 2 * narrowed, 2 * narrowed);
}

// Layer record of versions 259, 260 and 261.
struct TQzlLayerRcd {
    TQzlLayerHead Head;              // 0
    std::uint8_t LayerTag;           // 2304, the marker byte
    std::uint8_t StyleFlags[16];     // 2305, flag k at 2305 + k
    std::uint8_t Pad2321[3];
    TShadowStyleRcd DropShadow;      // 2324
    TShadowStyleRcd InnerShadow;     // 3052
    TGlowStyleRcd OuterGlow;         // 3780
    TGlowStyleRcd InnerGlow;         // 4500
    TBevelStyleRcd Bevel;            // 5220
    std::uint8_t Unread5960[48];     // 5960
    TColorOverlayRcd ColorOverlay;   // 6008
    TGradientStyleRcd GradientOverlay; // 6024
    TPatternStyleRcd Pattern;        // 6864: value, then the stream's size at 6868
    TStrokeStyleRcd Stroke;          // 6872
    TGradientStyleRcd StrokeGradient; // 7584
    std::uint8_t Pad8424[4];
    std::uint8_t FillOnly;           // 8428
    std::uint8_t Pad8429[3];
    std::uint32_t LinkValue;         // 8432, versions 260 and 261: "XX" in the upper bytes marks it
    std::uint8_t Pad8436[4];
};
static_assert(sizeof(TQzlLayerRcd) == 8440);
static_assert(offsetof(TQzlLayerRcd, LayerTag) == 2304);
static_assert(offsetof(TQzlLayerRcd, StyleFlags) == 2305);
static_assert(offsetof(TQzlLayerRcd, DropShadow) == 2324);
static_assert(offsetof(TQzlLayerRcd, InnerShadow) == 3052);
static_assert(offsetof(TQzlLayerRcd, OuterGlow) == 3780);
static_assert(offsetof(TQzlLayerRcd, InnerGlow) == 4500);
static_assert(offsetof(TQzlLayerRcd, Bevel) == 5220);
static_assert(offsetof(TQzlLayerRcd, Unread5960) == 5960);
static_assert(offsetof(TQzlLayerRcd, ColorOverlay) == 6008);
static_assert(offsetof(TQzlLayerRcd, GradientOverlay) == 6024);
static_assert(offsetof(TQzlLayerRcd, Pattern) == 6864);
static_assert(offsetof(TQzlLayerRcd, Pattern) + offsetof(TPatternStyleRcd, StreamSize) == 6868);
static_assert(offsetof(TQzlLayerRcd, Stroke) == 6872);
static_assert(offsetof(TQzlLayerRcd, StrokeGradient) == 7584);
static_assert(offsetof(TQzlLayerRcd, FillOnly) == 8428);
static_assert(offsetof(TQzlLayerRcd, LinkValue) == 8432);
static_assert(std::is_trivially_copyable_v<TQzlLayerRcd>);

// Layer record of version 258: the short effect forms.
struct TQzlLayerRcd258 {
    TQzlLayerHead Head;              // 0
    std::uint8_t LayerTag;           // 2304
    std::uint8_t StyleFlags[16];     // 2305
    std::uint8_t Pad2321[3];
    TShadowShortRcd DropShadow;      // 2324
    TShadowShortRcd InnerShadow;     // 2376
    TGlowShortRcd OuterGlow;         // 2428
    TGlowShortRcd InnerGlow;         // 2472
    TBevelShortRcd Bevel;            // 2516
    std::uint8_t Unread2580[48];     // 2580
    TColorOverlayRcd ColorOverlay;   // 2628
    std::uint8_t Pad2644[4];
    TGradientStyleRcd GradientOverlay; // 2648
    TPatternStyleRcd Pattern;        // 3488: value, then the stream's size at 3492
    TStrokeShortRcd Stroke;          // 3496
    std::uint8_t Pad3532[4];
    TGradientStyleRcd StrokeGradient; // 3536
    std::uint8_t Pad4376[4];
    std::uint8_t FillOnly;           // 4380
    std::uint8_t Pad4381[11];
};
static_assert(sizeof(TQzlLayerRcd258) == 4392);
static_assert(offsetof(TQzlLayerRcd258, LayerTag) == 2304);
static_assert(offsetof(TQzlLayerRcd258, StyleFlags) == 2305);
static_assert(offsetof(TQzlLayerRcd258, DropShadow) == 2324);
static_assert(offsetof(TQzlLayerRcd258, InnerShadow) == 2376);
static_assert(offsetof(TQzlLayerRcd258, OuterGlow) == 2428);
static_assert(offsetof(TQzlLayerRcd258, InnerGlow) == 2472);
static_assert(offsetof(TQzlLayerRcd258, Bevel) == 2516);
static_assert(offsetof(TQzlLayerRcd258, ColorOverlay) == 2628);
static_assert(offsetof(TQzlLayerRcd258, GradientOverlay) == 2648);
static_assert(offsetof(TQzlLayerRcd258, Pattern) == 3488);
static_assert(offsetof(TQzlLayerRcd258, Pattern) + offsetof(TPatternStyleRcd, StreamSize) == 3492);
static_assert(offsetof(TQzlLayerRcd258, Stroke) == 3496);
static_assert(offsetof(TQzlLayerRcd258, StrokeGradient) == 3536);
static_assert(offsetof(TQzlLayerRcd258, FillOnly) == 4380);
static_assert(std::is_trivially_copyable_v<TQzlLayerRcd258>);

// Layer record of version 257: no marker byte, flags one byte earlier, no
// gradient overlay, pattern or stroke gradient.
struct TQzlLayerRcd257 {
    TQzlLayerHead Head;              // 0
    std::uint8_t StyleFlags[16];     // 2304, flag k at 2304 + k
    TShadowShortRcd DropShadow;      // 2320
    TShadowShortRcd InnerShadow;     // 2372
    TGlowShortRcd OuterGlow;         // 2424
    TGlowShortRcd InnerGlow;         // 2468
    TBevelShortRcd Bevel;            // 2512
    std::uint8_t Unread2576[112];    // 2576
    TColorOverlayRcd ColorOverlay;   // 2688
    std::uint8_t Unread2704[104];    // 2704
    TStrokeShortRcd Stroke;          // 2808
    std::uint8_t Pad2844[4];
    std::uint8_t FillOnly;           // 2848
    std::uint8_t Pad2849[7];
};
static_assert(sizeof(TQzlLayerRcd257) == 2856);
static_assert(offsetof(TQzlLayerRcd257, StyleFlags) == 2304);
static_assert(offsetof(TQzlLayerRcd257, DropShadow) == 2320);
static_assert(offsetof(TQzlLayerRcd257, InnerShadow) == 2372);
static_assert(offsetof(TQzlLayerRcd257, OuterGlow) == 2424);
static_assert(offsetof(TQzlLayerRcd257, InnerGlow) == 2468);
static_assert(offsetof(TQzlLayerRcd257, Bevel) == 2512);
static_assert(offsetof(TQzlLayerRcd257, ColorOverlay) == 2688);
static_assert(offsetof(TQzlLayerRcd257, Stroke) == 2808);
static_assert(offsetof(TQzlLayerRcd257, FillOnly) == 2848);
static_assert(std::is_trivially_copyable_v<TQzlLayerRcd257>);

// Layer record of version 256: no effects.
struct TQzlLayerRcd256 {
    TQzlLayerHead Head;              // 0
    std::uint8_t Unread2304[224];    // 2304
};
static_assert(sizeof(TQzlLayerRcd256) == 2528);
static_assert(std::is_trivially_copyable_v<TQzlLayerRcd256>);

// ---- Layer-style files ---------------------------------------------------
// Byte-packed: every block follows a one-byte switch.
#pragma pack(push, 1)
struct TLayerStyleHead {
    std::uint8_t NameLength;         // 0: 10
    char Name[10];                   // 1: "LayerStyle"
    std::uint8_t Pad11;
    std::uint16_t Version;           // 12: 256..259
};

// Version 259: whole blocks.
struct TLayerStyleFile259 {
    TLayerStyleHead Head;            // 0
    double Opacity;                  // 14
    std::uint8_t BlendMode;          // 22
    std::uint8_t FillOnly;           // 23
    std::uint8_t DropShadowOn;       // 24
    TShadowStyleRcd DropShadow;      // 25
    std::uint8_t InnerShadowOn;      // 753
    TShadowStyleRcd InnerShadow;     // 754
    std::uint8_t InnerGlowOn;        // 1482
    TGlowStyleRcd InnerGlow;         // 1483
    std::uint8_t OuterGlowOn;        // 2203
    TGlowStyleRcd OuterGlow;         // 2204
    std::uint8_t BevelOn;            // 2924
    TBevelStyleRcd Bevel;            // 2925
    std::uint8_t StrokeOn;           // 3665
    TStrokeStyleRcd Stroke;          // 3666
    std::uint8_t ColorOverlayOn;     // 4378
    TColorOverlayRcd ColorOverlay;   // 4379
    std::uint8_t Ignored4395;        // 4395
    std::uint8_t Reserved48[48];     // 4396
    std::uint8_t GradientOverlayOn;  // 4444
    TGradientStyleRcd GradientOverlay; // 4445
    std::uint8_t StrokeGradientOn;   // 5285
    TGradientStyleRcd StrokeGradient; // 5286
    std::uint8_t PatternOn;          // 6126
    TPatternStyleRcd Pattern;        // 6127: value, then the stream's size at 6131
};

// Versions 256 to 258 share their start: the short forms up to the colour overlay.
struct TLayerStyleFile256 {
    TLayerStyleHead Head;            // 0
    double Opacity;                  // 14
    std::uint8_t BlendMode;          // 22
    std::uint8_t FillOnly;           // 23
    std::uint8_t DropShadowOn;       // 24
    TShadowShortRcd DropShadow;      // 25
    std::uint8_t InnerShadowOn;      // 77
    TShadowShortRcd InnerShadow;     // 78
    std::uint8_t InnerGlowOn;        // 130
    TGlowShortRcd InnerGlow;         // 131
    std::uint8_t OuterGlowOn;        // 175
    TGlowShortRcd OuterGlow;         // 176
    std::uint8_t BevelOn;            // 220
    TBevelShortRcd Bevel;            // 221
    std::uint8_t StrokeOn;           // 285
    TStrokeShortRcd Stroke;          // 286
    std::uint8_t ColorOverlayOn;     // 322
    TColorOverlayRcd ColorOverlay;   // 323
};
// What versions 257 and 258 add after the colour overlay.
struct TLayerStyleGradientPart {
    std::uint8_t Ignored;            // 339
    std::uint8_t Reserved48[48];     // 340
    std::uint8_t GradientOverlayOn;  // 388
    TGradientStyleRcd GradientOverlay; // 389
};
struct TLayerStyleFile257 {
    TLayerStyleFile256 Start;        // 0
    TLayerStyleGradientPart Gradient; // 339
    std::uint8_t PatternOn;          // 1229
    TPatternStyleRcd Pattern;        // 1230: value, then the stream's size at 1234
};
struct TLayerStyleFile258 {
    TLayerStyleFile256 Start;        // 0
    TLayerStyleGradientPart Gradient; // 339
    std::uint8_t StrokeGradientOn;   // 1229
    TGradientStyleRcd StrokeGradient; // 1230
    std::uint8_t PatternOn;          // 2070
    TPatternStyleRcd Pattern;        // 2071: value, then the stream's size at 2075
};
#pragma pack(pop)
static_assert(sizeof(TLayerStyleHead) == 14);
static_assert(offsetof(TLayerStyleHead, Name) == 1);
static_assert(offsetof(TLayerStyleHead, Version) == 12);
static_assert(sizeof(TLayerStyleFile259) == 6135);
static_assert(offsetof(TLayerStyleFile259, Opacity) == 14);
static_assert(offsetof(TLayerStyleFile259, BlendMode) == 22);
static_assert(offsetof(TLayerStyleFile259, FillOnly) == 23);
static_assert(offsetof(TLayerStyleFile259, DropShadowOn) == 24);
static_assert(offsetof(TLayerStyleFile259, DropShadow) == 25);
static_assert(offsetof(TLayerStyleFile259, InnerShadowOn) == 753);
static_assert(offsetof(TLayerStyleFile259, InnerShadow) == 754);
static_assert(offsetof(TLayerStyleFile259, InnerGlowOn) == 1482);
static_assert(offsetof(TLayerStyleFile259, InnerGlow) == 1483);
static_assert(offsetof(TLayerStyleFile259, OuterGlowOn) == 2203);
static_assert(offsetof(TLayerStyleFile259, OuterGlow) == 2204);
static_assert(offsetof(TLayerStyleFile259, BevelOn) == 2924);
static_assert(offsetof(TLayerStyleFile259, Bevel) == 2925);
static_assert(offsetof(TLayerStyleFile259, StrokeOn) == 3665);
static_assert(offsetof(TLayerStyleFile259, Stroke) == 3666);
static_assert(offsetof(TLayerStyleFile259, ColorOverlayOn) == 4378);
static_assert(offsetof(TLayerStyleFile259, ColorOverlay) == 4379);
static_assert(offsetof(TLayerStyleFile259, Ignored4395) == 4395);
static_assert(offsetof(TLayerStyleFile259, Reserved48) == 4396);
static_assert(offsetof(TLayerStyleFile259, GradientOverlayOn) == 4444);
static_assert(offsetof(TLayerStyleFile259, GradientOverlay) == 4445);
static_assert(offsetof(TLayerStyleFile259, StrokeGradientOn) == 5285);
static_assert(offsetof(TLayerStyleFile259, StrokeGradient) == 5286);
static_assert(offsetof(TLayerStyleFile259, PatternOn) == 6126);
static_assert(offsetof(TLayerStyleFile259, Pattern) == 6127);
static_assert(offsetof(TLayerStyleFile259, Pattern) + offsetof(TPatternStyleRcd, StreamSize) == 6131);
static_assert(sizeof(TLayerStyleFile256) == 339);
static_assert(offsetof(TLayerStyleFile256, DropShadowOn) == 24);
static_assert(offsetof(TLayerStyleFile256, DropShadow) == 25);
static_assert(offsetof(TLayerStyleFile256, InnerShadowOn) == 77);
static_assert(offsetof(TLayerStyleFile256, InnerShadow) == 78);
static_assert(offsetof(TLayerStyleFile256, InnerGlowOn) == 130);
static_assert(offsetof(TLayerStyleFile256, InnerGlow) == 131);
static_assert(offsetof(TLayerStyleFile256, OuterGlowOn) == 175);
static_assert(offsetof(TLayerStyleFile256, OuterGlow) == 176);
static_assert(offsetof(TLayerStyleFile256, BevelOn) == 220);
static_assert(offsetof(TLayerStyleFile256, Bevel) == 221);
static_assert(offsetof(TLayerStyleFile256, StrokeOn) == 285);
static_assert(offsetof(TLayerStyleFile256, Stroke) == 286);
static_assert(offsetof(TLayerStyleFile256, ColorOverlayOn) == 322);
static_assert(offsetof(TLayerStyleFile256, ColorOverlay) == 323);
static_assert(offsetof(TLayerStyleFile257, Gradient) + offsetof(TLayerStyleGradientPart, Ignored) == 339);
static_assert(offsetof(TLayerStyleFile257, Gradient) + offsetof(TLayerStyleGradientPart, Reserved48) == 340);
static_assert(offsetof(TLayerStyleFile257, Gradient) + offsetof(TLayerStyleGradientPart, GradientOverlayOn) == 388);
static_assert(offsetof(TLayerStyleFile257, Gradient) + offsetof(TLayerStyleGradientPart, GradientOverlay) == 389);
static_assert(sizeof(TLayerStyleFile257) == 1238);
static_assert(offsetof(TLayerStyleFile257, PatternOn) == 1229);
static_assert(offsetof(TLayerStyleFile257, Pattern) == 1230);
static_assert(sizeof(TLayerStyleFile258) == 2079);
static_assert(offsetof(TLayerStyleFile258, StrokeGradientOn) == 1229);
static_assert(offsetof(TLayerStyleFile258, StrokeGradient) == 1230);
static_assert(offsetof(TLayerStyleFile258, PatternOn) == 2070);
static_assert(offsetof(TLayerStyleFile258, Pattern) == 2071);
static_assert(offsetof(TLayerStyleFile258, Pattern) + offsetof(TPatternStyleRcd, StreamSize) == 2075);
static_assert(std::is_trivially_copyable_v<TLayerStyleFile259>);
static_assert(std::is_trivially_copyable_v<TLayerStyleFile258>);

// ---- The stored selection ------------------------------------------------
// The 20-byte head of a selection block; the points follow it.
struct TSelBlockHead {
    ShortStr<3> Magic;               // 0: "SEL"
    std::uint32_t Kind;              // 4: 0 rectangle, 1 rounded rectangle, 2 ellipse, 3 polygon, 4 mask, 5 curve
    std::uint32_t PointCount;        // 8, kinds 3 and 5
    std::int32_t Left;               // 12, document x of the origin
    std::int32_t Top;                // 16
};
static_assert(sizeof(TSelBlockHead) == 20);
static_assert(offsetof(TSelBlockHead, Kind) == 4);
static_assert(offsetof(TSelBlockHead, PointCount) == 8);
static_assert(offsetof(TSelBlockHead, Left) == 12);
static_assert(offsetof(TSelBlockHead, Top) == 16);
static_assert(std::is_trivially_copyable_v<TSelBlockHead>);
inline constexpr int SelBlockBoxBytes = 24;     // kinds 0..2: two corners and the corner size
inline constexpr std::uint32_t SelBlockPointMax = 10000;
