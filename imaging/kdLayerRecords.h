#pragma once
// The byte layouts a layer carries into layered documents and layer-style
// files: the text definition, the text outline and the parameter blocks of the
// layer styles. Documents store each of them byte for byte, so their sizes and
// offsets are fixed; every byte that is not named here is kept as read and
// never interpreted. Integers are little-endian, colours are TColor values
// (red in the low byte), opacities are percentages 0..100 and blend modes the
// numbers 0..32 of the layer compositor.
#include "imaging/DrawingHelpers.h"
#include "platform/DelphiMath.h"
#include "platform/ShortStr.h"

#include <cstddef>
#include <cstdint>
#include <type_traits>

// Up to 51 points (X, Y) of a contour curve; kept for the files, the drawing
// uses the 256-entry transfer table beside them.
inline constexpr int ContourPointMax = 51;
struct TContourPoint {
    std::int32_t X;
    std::int32_t Y;
};
static_assert(sizeof(TContourPoint) == 8);

// Definition of a text layer, as forms fill it and documents store it.
struct TTextLayerRcd {
    char Text[2001];            // 0, album code page, zero-terminated; lines end with CR LF
    ShortStr<100> FontName;     // 2001
    std::uint8_t Pad2102[2];    // 2102, unused
    TColor Color;               // 2104
    std::int32_t Size;          // 2108, points; negative: character height in pixels
    std::uint8_t Bold;          // 2112
    std::uint8_t Italic;        // 2113
    std::uint8_t Underline;     // 2114
    std::uint8_t StrikeOut;     // 2115
    std::int32_t Spacing;       // 2116, meaning depends on Layout
    std::uint16_t Layout;       // 2120, 0..10
    std::uint8_t Smooth;        // 2122, 0 none, 1..3 drawn at 2x..4x and reduced
    std::uint8_t ArcReverse;    // 2123
};
static_assert(sizeof(TTextLayerRcd) == 2124);
static_assert(offsetof(TTextLayerRcd, Text) == 0);
static_assert(offsetof(TTextLayerRcd, FontName) == 2001);
static_assert(offsetof(TTextLayerRcd, Color) == 2104);
static_assert(offsetof(TTextLayerRcd, Size) == 2108);
static_assert(offsetof(TTextLayerRcd, Bold) == 2112);
static_assert(offsetof(TTextLayerRcd, Italic) == 2113);
static_assert(offsetof(TTextLayerRcd, Underline) == 2114);
static_assert(offsetof(TTextLayerRcd, StrikeOut) == 2115);
static_assert(offsetof(TTextLayerRcd, Spacing) == 2116);
static_assert(offsetof(TTextLayerRcd, Layout) == 2120);
static_assert(offsetof(TTextLayerRcd, Smooth) == 2122);
static_assert(offsetof(TTextLayerRcd, ArcReverse) == 2123);
static_assert(std::is_trivially_copyable_v<TTextLayerRcd>);

// How the glyph outlines of a text layer are stroked and filled. Packed: the
// integers after PenStyle sit on odd offsets. Only valid while Marker is 888.
#pragma pack(push, 1)
struct TTextOutlineRcd {
    std::uint8_t BrushStyle;    // 0: 0 solid, 1 clear, others hatched
    std::uint8_t Pad1[3];
    TColor BrushColor;          // 4
    std::uint8_t Pad8[8];
    std::uint8_t PenWidth;      // 16
    std::uint8_t Pad17[3];
    std::int32_t FillPath;      // 20
    std::uint8_t Pad24[4];
    std::uint8_t PenStyle;      // 28: 0 solid .. 5 none, 6 inside frame
    std::int32_t ArcSpacing;    // 29
    std::uint8_t Pad33[4];
    std::int32_t Depth;         // 37
    std::int32_t RotateX;       // 41
    std::int32_t RotateY;       // 45
    std::int32_t RotateZ;       // 49
    std::int32_t SphereMap;     // 53
    std::int32_t Lighting;      // 57
    std::uint8_t Pad61[59];
    std::int32_t Marker;        // 120
};
#pragma pack(pop)
inline constexpr std::int32_t TextOutlineMarker = 888;
static_assert(sizeof(TTextOutlineRcd) == 124);
static_assert(offsetof(TTextOutlineRcd, BrushStyle) == 0);
static_assert(offsetof(TTextOutlineRcd, BrushColor) == 4);
static_assert(offsetof(TTextOutlineRcd, PenWidth) == 16);
static_assert(offsetof(TTextOutlineRcd, FillPath) == 20);
static_assert(offsetof(TTextOutlineRcd, PenStyle) == 28);
static_assert(offsetof(TTextOutlineRcd, ArcSpacing) == 29);
static_assert(offsetof(TTextOutlineRcd, Depth) == 37);
static_assert(offsetof(TTextOutlineRcd, RotateX) == 41);
static_assert(offsetof(TTextOutlineRcd, RotateY) == 45);
static_assert(offsetof(TTextOutlineRcd, RotateZ) == 49);
static_assert(offsetof(TTextOutlineRcd, SphereMap) == 53);
static_assert(offsetof(TTextOutlineRcd, Lighting) == 57);
static_assert(offsetof(TTextOutlineRcd, Marker) == 120);
static_assert(std::is_trivially_copyable_v<TTextOutlineRcd>);

// Drop shadow and inner shadow. Spread belongs to the drop shadow, Choke to
// the inner shadow: the same four bytes.
struct TShadowStyleRcd {
    std::uint8_t BlendMode;       // 0
    std::uint8_t Pad1[3];
    TColor Color;                 // 4
    std::uint8_t Opacity;         // 8
    std::uint8_t Pad9[3];
    std::int32_t Reserved12;      // 12
    std::int32_t Reserved16;      // 16
    union {
        std::int32_t Spread;      // 20, pixels
        std::int32_t Choke;
    };
    std::int32_t Size;            // 24, pixels
    std::uint8_t Reserved28;      // 28
    std::uint8_t Pad29[3];
    std::int32_t OffsetX;         // 32, effect bitmap relative to the layer's Left
    std::int32_t OffsetY;         // 36, relative to Top
    std::int32_t StreamSize;      // 40, bytes of its bitmap stream in documents
    std::uint8_t UseContour;      // 44
    std::uint8_t Pad45[3];
    std::int32_t ContourPointCount;                // 48
    TContourPoint ContourPoints[ContourPointMax];  // 52
    std::uint8_t Contour[256];    // 460
    std::uint8_t Pad716[4];
    std::int32_t Reserved720;     // 720
    std::int32_t Reserved724;     // 724
};
static_assert(sizeof(TShadowStyleRcd) == 728);
static_assert(offsetof(TShadowStyleRcd, BlendMode) == 0);
static_assert(offsetof(TShadowStyleRcd, Color) == 4);
static_assert(offsetof(TShadowStyleRcd, Opacity) == 8);
static_assert(offsetof(TShadowStyleRcd, Reserved12) == 12);
static_assert(offsetof(TShadowStyleRcd, Reserved16) == 16);
static_assert(offsetof(TShadowStyleRcd, Spread) == 20);
static_assert(offsetof(TShadowStyleRcd, Choke) == 20);
static_assert(offsetof(TShadowStyleRcd, Size) == 24);
static_assert(offsetof(TShadowStyleRcd, Reserved28) == 28);
static_assert(offsetof(TShadowStyleRcd, OffsetX) == 32);
static_assert(offsetof(TShadowStyleRcd, OffsetY) == 36);
static_assert(offsetof(TShadowStyleRcd, StreamSize) == 40);
static_assert(offsetof(TShadowStyleRcd, UseContour) == 44);
static_assert(offsetof(TShadowStyleRcd, ContourPointCount) == 48);
static_assert(offsetof(TShadowStyleRcd, ContourPoints) == 52);
static_assert(offsetof(TShadowStyleRcd, Contour) == 460);
static_assert(offsetof(TShadowStyleRcd, Reserved720) == 720);
static_assert(offsetof(TShadowStyleRcd, Reserved724) == 724);
static_assert(std::is_trivially_copyable_v<TShadowStyleRcd>);

// Outer glow and inner glow. Spread belongs to the outer glow, Choke to the
// inner glow.
struct TGlowStyleRcd {
    std::uint8_t BlendMode;       // 0
    std::uint8_t Pad1[3];
    TColor Color;                 // 4
    std::uint8_t Opacity;         // 8
    std::uint8_t Reserved9;       // 9
    std::uint8_t Reserved10;      // 10
    std::uint8_t Pad11;
    union {
        std::int32_t Spread;      // 12, pixels
        std::int32_t Choke;
    };
    std::int32_t Size;            // 16, pixels
    std::uint8_t Reserved20;      // 20
    std::uint8_t Reserved21;      // 21
    std::uint8_t Pad22[2];
    std::int32_t OffsetX;         // 24, always -2m
    std::int32_t OffsetY;         // 28, always -2m
    std::int32_t StreamSize;      // 32
    std::uint8_t UseContour;      // 36
    std::uint8_t Pad37[3];
    std::int32_t ContourPointCount;                // 40
    TContourPoint ContourPoints[ContourPointMax];  // 44
    std::uint8_t Contour[256];    // 452
    std::uint8_t Pad708[4];
    std::int32_t Reserved712;     // 712
    std::int32_t Reserved716;     // 716
};
static_assert(sizeof(TGlowStyleRcd) == 720);
static_assert(offsetof(TGlowStyleRcd, BlendMode) == 0);
static_assert(offsetof(TGlowStyleRcd, Color) == 4);
static_assert(offsetof(TGlowStyleRcd, Opacity) == 8);
static_assert(offsetof(TGlowStyleRcd, Reserved9) == 9);
static_assert(offsetof(TGlowStyleRcd, Reserved10) == 10);
static_assert(offsetof(TGlowStyleRcd, Spread) == 12);
static_assert(offsetof(TGlowStyleRcd, Choke) == 12);
static_assert(offsetof(TGlowStyleRcd, Size) == 16);
static_assert(offsetof(TGlowStyleRcd, Reserved20) == 20);
static_assert(offsetof(TGlowStyleRcd, Reserved21) == 21);
static_assert(offsetof(TGlowStyleRcd, OffsetX) == 24);
static_assert(offsetof(TGlowStyleRcd, OffsetY) == 28);
static_assert(offsetof(TGlowStyleRcd, StreamSize) == 32);
static_assert(offsetof(TGlowStyleRcd, UseContour) == 36);
static_assert(offsetof(TGlowStyleRcd, ContourPointCount) == 40);
static_assert(offsetof(TGlowStyleRcd, ContourPoints) == 44);
static_assert(offsetof(TGlowStyleRcd, Contour) == 452);
static_assert(offsetof(TGlowStyleRcd, Reserved712) == 712);
static_assert(offsetof(TGlowStyleRcd, Reserved716) == 716);
static_assert(std::is_trivially_copyable_v<TGlowStyleRcd>);

// Bevel: BevelKind 0 is drawn in front of the layer, 1 behind it; two passes,
// one in the highlight colour and one in the shadow colour, each with its own
// offsets.
struct TBevelStyleRcd {
    std::uint8_t BevelKind;        // 0
    std::uint8_t Reserved1[3];     // 1..3
    std::int32_t Size;             // 4, pixels
    std::int32_t Reserved8;        // 8
    std::int32_t Reserved12;       // 12
    std::int32_t Reserved16;       // 16
    std::uint8_t Reserved20;       // 20
    std::uint8_t HighlightMode;    // 21
    std::uint8_t HighlightOpacity; // 22
    std::uint8_t Pad23;
    TColor HighlightColor;         // 24
    std::uint8_t ShadowMode;       // 28
    std::uint8_t ShadowOpacity;    // 29
    std::uint8_t Pad30[2];
    TColor ShadowColor;            // 32
    std::int32_t Choke;            // 36, pixels
    std::int32_t HighlightOffsetX; // 40
    std::int32_t HighlightOffsetY; // 44
    std::int32_t ShadowOffsetX;    // 48
    std::int32_t ShadowOffsetY;    // 52
    std::uint8_t UseContour;       // 56
    std::uint8_t Pad57[3];
    std::int32_t ContourPointCount;                // 60
    TContourPoint ContourPoints[ContourPointMax];  // 64
    std::uint8_t Contour[256];     // 472
    std::uint8_t Pad728[4];
    std::int32_t StreamSize;       // 732
    std::int32_t Reserved736;      // 736
};
static_assert(sizeof(TBevelStyleRcd) == 740);
static_assert(offsetof(TBevelStyleRcd, BevelKind) == 0);
static_assert(offsetof(TBevelStyleRcd, Reserved1) == 1);
static_assert(offsetof(TBevelStyleRcd, Size) == 4);
static_assert(offsetof(TBevelStyleRcd, Reserved8) == 8);
static_assert(offsetof(TBevelStyleRcd, Reserved12) == 12);
static_assert(offsetof(TBevelStyleRcd, Reserved16) == 16);
static_assert(offsetof(TBevelStyleRcd, Reserved20) == 20);
static_assert(offsetof(TBevelStyleRcd, HighlightMode) == 21);
static_assert(offsetof(TBevelStyleRcd, HighlightOpacity) == 22);
static_assert(offsetof(TBevelStyleRcd, HighlightColor) == 24);
static_assert(offsetof(TBevelStyleRcd, ShadowMode) == 28);
static_assert(offsetof(TBevelStyleRcd, ShadowOpacity) == 29);
static_assert(offsetof(TBevelStyleRcd, ShadowColor) == 32);
static_assert(offsetof(TBevelStyleRcd, Choke) == 36);
static_assert(offsetof(TBevelStyleRcd, HighlightOffsetX) == 40);
static_assert(offsetof(TBevelStyleRcd, HighlightOffsetY) == 44);
static_assert(offsetof(TBevelStyleRcd, ShadowOffsetX) == 48);
static_assert(offsetof(TBevelStyleRcd, ShadowOffsetY) == 52);
static_assert(offsetof(TBevelStyleRcd, UseContour) == 56);
static_assert(offsetof(TBevelStyleRcd, ContourPointCount) == 60);
static_assert(offsetof(TBevelStyleRcd, ContourPoints) == 64);
static_assert(offsetof(TBevelStyleRcd, Contour) == 472);
static_assert(offsetof(TBevelStyleRcd, StreamSize) == 732);
static_assert(offsetof(TBevelStyleRcd, Reserved736) == 736);
static_assert(std::is_trivially_copyable_v<TBevelStyleRcd>);

// Stroke round the layer's edge. Position: 0 outside (behind the layer),
// 1 inside (in front), 2 centre (both).
struct TStrokeStyleRcd {
    std::uint8_t BlendMode;       // 0
    std::uint8_t Pad1[3];
    std::int32_t Size;            // 4, stroke width in pixels
    std::int32_t Soften;          // 8, extra softening in pixels
    std::uint8_t Opacity;         // 12
    std::uint8_t Position;        // 13
    std::uint8_t Pad14[2];
    TColor Color;                 // 16
    std::int32_t OffsetX;         // 20, always -2m
    std::int32_t OffsetY;         // 24, always -2m
    std::uint8_t UseContour;      // 28
    std::uint8_t Pad29[3];
    std::int32_t ContourPointCount;                // 32
    TContourPoint ContourPoints[ContourPointMax];  // 36
    std::uint8_t Contour[256];    // 444
    std::uint8_t Pad700[4];
    std::int32_t StreamSize;      // 704
    std::int32_t Reserved708;     // 708
};
static_assert(sizeof(TStrokeStyleRcd) == 712);
static_assert(offsetof(TStrokeStyleRcd, BlendMode) == 0);
static_assert(offsetof(TStrokeStyleRcd, Size) == 4);
static_assert(offsetof(TStrokeStyleRcd, Soften) == 8);
static_assert(offsetof(TStrokeStyleRcd, Opacity) == 12);
static_assert(offsetof(TStrokeStyleRcd, Position) == 13);
static_assert(offsetof(TStrokeStyleRcd, Color) == 16);
static_assert(offsetof(TStrokeStyleRcd, OffsetX) == 20);
static_assert(offsetof(TStrokeStyleRcd, OffsetY) == 24);
static_assert(offsetof(TStrokeStyleRcd, UseContour) == 28);
static_assert(offsetof(TStrokeStyleRcd, ContourPointCount) == 32);
static_assert(offsetof(TStrokeStyleRcd, ContourPoints) == 36);
static_assert(offsetof(TStrokeStyleRcd, Contour) == 444);
static_assert(offsetof(TStrokeStyleRcd, StreamSize) == 704);
static_assert(offsetof(TStrokeStyleRcd, Reserved708) == 708);
static_assert(std::is_trivially_copyable_v<TStrokeStyleRcd>);

// Colour overlay.
struct TColorOverlayRcd {
    std::uint8_t BlendMode;       // 0
    std::uint8_t Pad1[3];
    TColor Color;                 // 4
    std::uint8_t Opacity;         // 8
    std::uint8_t Reserved9[7];    // 9..15
};
static_assert(sizeof(TColorOverlayRcd) == 16);
static_assert(offsetof(TColorOverlayRcd, BlendMode) == 0);
static_assert(offsetof(TColorOverlayRcd, Color) == 4);
static_assert(offsetof(TColorOverlayRcd, Opacity) == 8);
static_assert(std::is_trivially_copyable_v<TColorOverlayRcd>);

// One colour stop of a gradient block: the stop of the drawing helpers under
// the name the style blocks use (Share is the stop's fraction of the length).
using TColorStopRcd = TGradientStop;
inline constexpr int GradientStopMax = 51;

// Gradient overlay, and the gradient fill of the stroke (which ignores
// BlendMode and Opacity).
struct TGradientStyleRcd {
    std::uint8_t BlendMode;       // 0
    std::uint8_t GradientKind;    // 1, 0..4
    std::uint8_t Opacity;         // 2
    std::uint8_t Pad3[5];
    std::int32_t StopCount;       // 8, at most 51
    std::uint8_t Reverse;         // 12
    std::uint8_t Pad13[3];
    std::int32_t Angle;           // 16, degrees, used by kind 4
    std::uint8_t Pad20[4];
    TColorStopRcd Stops[GradientStopMax]; // 24
};
static_assert(sizeof(TGradientStyleRcd) == 840);
static_assert(offsetof(TGradientStyleRcd, BlendMode) == 0);
static_assert(offsetof(TGradientStyleRcd, GradientKind) == 1);
static_assert(offsetof(TGradientStyleRcd, Opacity) == 2);
static_assert(offsetof(TGradientStyleRcd, StopCount) == 8);
static_assert(offsetof(TGradientStyleRcd, Reverse) == 12);
static_assert(offsetof(TGradientStyleRcd, Angle) == 16);
static_assert(offsetof(TGradientStyleRcd, Stops) == 24);
static_assert(std::is_trivially_copyable_v<TGradientStyleRcd>);

// Pattern overlay: blend mode and opacity, then the size of the pattern's
// bitmap stream in documents.
struct TPatternStyleRcd {
    std::uint8_t BlendMode;       // 0
    std::uint8_t Opacity;         // 1
    std::uint8_t Pad2[2];
    std::int32_t StreamSize;      // 4
};
static_assert(sizeof(TPatternStyleRcd) == 8);
static_assert(offsetof(TPatternStyleRcd, BlendMode) == 0);
static_assert(offsetof(TPatternStyleRcd, Opacity) == 1);
static_assert(offsetof(TPatternStyleRcd, StreamSize) == 4);
static_assert(std::is_trivially_copyable_v<TPatternStyleRcd>);
