#pragma once
// The primitives the layered image engine builds its masks and style fills
// from: an anti-aliased grey line, gradients with any number of colour stops
// (along one axis, as concentric rectangles or ellipses, at an angle), mirrors
// of bitmaps and an anti-aliased elliptic 8-bit mask.
//
// Grey levels are written as the colours (v, v, v), so that on an 8-bit bitmap
// with the grey palette the pixel byte is v. Nothing here keeps state.
#include "platform/Bitmap.h"
#include "platform/Canvas.h"
#include "platform/DelphiMath.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <type_traits>
#include <vector>

// One colour stop of a gradient, as the style and document files hold it.
struct TGradientStop {
    TColor Color;         // 0, red in the low byte
    std::uint8_t Pad4[4]; // 4, unused
    double Share;         // 8, 0..1: the part of the gradient's length from this stop to the next
};
static_assert(sizeof(TGradientStop) == 16);
static_assert(offsetof(TGradientStop, Color) == 0);
static_assert(offsetof(TGradientStop, Pad4) == 4);
static_assert(offsetof(TGradientStop, Share) == 8);
static_assert(std::is_trivially_copyable_v<TGradientStop>);

// A stop list as callers hand it in: the number of stops in use and the stops.
// It lives in memory only; files hold the stops themselves, 16 bytes each.
struct TColorlistSrcd {
    std::int32_t Count = 0;
    std::vector<TGradientStop> Stops;
};

// The colour at t (0..1) between c0 and c1, each channel rounded (halves to
// even) and kept within 0..255.
TColor InterpolateColor(TColor c0, TColor c1, long double t);

// Xiaolin Wu's anti-aliased line: every touched pixel is replaced by the grey
// level of its coverage. A line with a coordinate that is not a number or lies
// beyond ±16,777,216 draws nothing.
void WuLine(Canvas& canvas, double x1, double y1, double x2, double y2);

// Gradients. The first count stops of the list are used; a count larger than
// the list or fewer than two stops draw nothing. Shares come from files, so a
// share outside 0..1 counts as the nearest end and one that is not a number as
// 0. Each sets the canvas's brush to clear and its pen to a solid copy pen
// (1 pixel wide; 2 for the ellipses).
//
// Colour changing down the rows of the box.
void DrawGradientV(std::span<const TGradientStop> stops, int count, Canvas& canvas, int x, int y, int width,
                   int height);
// Colour changing along the columns of the box.
void DrawGradientH(std::span<const TGradientStop> stops, int count, Canvas& canvas, int x, int y, int width,
                   int height);
// Concentric rectangle outlines from the centre (stop 0) outwards; the area
// outside the largest ring is not touched. Empty boxes draw nothing.
void DrawGradientRects(std::span<const TGradientStop> stops, int count, Canvas& canvas, int x, int y, int width,
                       int height);
// The same with ellipse outlines inscribed in those rectangles.
void DrawGradientEllipses(std::span<const TGradientStop> stops, int count, Canvas& canvas, int x, int y, int width,
                          int height);

// A linear gradient whose direction is fraction × 90 degrees (0: along x,
// 1: along y), written into bitmap as a 24-bit picture of width × height, or
// only its part within part (of that part's size). Here one stop is enough:
// it fills the bitmap. False, with the bitmap unchanged, when count is below 1
// or beyond the list, or the fraction is not a usable number.
bool BuildAngleGradient(std::span<const TGradientStop> stops, int count, Bitmap& bitmap, double fraction, int width,
                        int height, const QRect* part = nullptr);
// BuildAngleGradient drawn on the canvas at (0, 0), mirrored (every row of
// the whole reversed) or not; only its part within part is made and drawn
// (all of it when part is empty).
bool DrawGradientAngle(std::span<const TGradientStop> stops, int count, Canvas& canvas, double fraction, int width,
                       int height, bool mirrored, QRect part = {});

// Reverses every row of a 24-bit bitmap. False for another format.
bool MirrorBitmap24(Bitmap& bitmap);
// In every row of an 8-bit bitmap the right half becomes the mirror image of
// the left half (a middle column stays). False for another format.
bool MirrorLeftHalf8(Bitmap& bitmap);
// Makes the bitmap 8-bit (grey palette) when it is not; the bottom half
// becomes the mirror image of the top half.
bool MirrorTopHalf8(Bitmap& bitmap);

// Makes the bitmap an 8-bit mask of its own size: a white ellipse filling it
// with an anti-aliased edge, black outside. A bitmap of another format is made
// 8-bit with the grey palette first.
bool MakeEllipseMask(Bitmap& bitmap);
