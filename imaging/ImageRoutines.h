#pragma once
// Free routines the layered image component shares: box downscales of
// supersampled drawings, soft elliptic and rounded-rectangle masks, text drawn
// rotated or along a circle, a fallback for missing fonts, the checker of the
// marching ants and the conversions between RGB and the component's HSL scale
// (hue 0..360 degrees, saturation and lightness 0..100 percent).
//
// Angles are degrees, growing clockwise on the screen. 8-bit bitmaps made here
// carry the grey palette, so that a pixel's byte is its grey level. Nothing
// here keeps state; bad input draws nothing or gives false, never a crash.
#include "platform/Bitmap.h"
#include "platform/Canvas.h"

#include <QString>

#include <cstdint>

// Box downscales in place by 2, 3 or 4 in each direction: every new pixel is
// the average of the block of the old picture at (factor·x, factor·y), each
// byte on its own (sums shifted right by 2 or 4, or divided by 9 and cut);
// partial blocks at the right and bottom are dropped. The plain forms take an
// 8-bit bitmap, the Bgra forms a 32-bit one; false for another format.
bool Downsample2x2(Bitmap& bitmap);
bool Downsample3x3(Bitmap& bitmap);
bool Downsample4x4(Bitmap& bitmap);
bool Downsample2x2Bgra(Bitmap& bitmap);
bool Downsample3x3Bgra(Bitmap& bitmap);
bool Downsample4x4Bgra(Bitmap& bitmap);
// The same box reduction by 2, 3 or 4 of an 8-bit or 32-bit bitmap into out,
// source left as it is (so that its memory can serve again). False for
// another factor or format.
bool BoxReduce(const Bitmap& source, Bitmap& out, int factor);

// Draws an anti-aliased elliptic mask filling the box (either corner order)
// into dest, as a plain copy of grey levels. False when the mask could not be
// made; an empty box draws nothing.
bool DrawEllipseMask(Bitmap& dest, int x1, int y1, int x2, int y2);
// Makes the bitmap an anti-aliased rounded-rectangle mask of its own size:
// white inside, corners quarter ellipses of cornerWidth × cornerHeight.
// Corners at least as large as the bitmap give an ellipse mask of it.
bool RoundRectMask(int cornerWidth, int cornerHeight, Bitmap& bitmap);
// Draws a rounded-rectangle mask filling the box into dest.
bool DrawRoundRectMask(Bitmap& dest, int x1, int y1, int x2, int y2, int cornerWidth, int cornerHeight);

// The point of the ellipse round (cx, cy) with radii rx, ry at the angle:
// 0 is the top, angles grow clockwise. False, leaving x and y alone, when the
// angle is not a number or the point lies beyond the integer range.
bool PolarPoint(int cx, int cy, int rx, int ry, double angle, int& x, int& y);

// Draws the text with the top-left corner of its cell at (x, y), turned by
// angle degrees counter-clockwise about that corner, in the canvas's font and
// font colour. Leaves the canvas's brush clear.
void DrawRotatedText(Canvas& canvas, double angle, int x, int y, const QString& text);

// The number of characters of the text (a surrogate pair is one character).
int CharCount(const QString& text);

// Draws the text clockwise along the circle of the given radius round
// (cx, cy), each character's corner on the circle and its top outwards,
// spacing extra pixels between characters. startAngle is where the text
// starts, in degrees from the top; the negative values select a layout:
// -1 centred on the top, -3 centred on the bottom, -2 once round the circle
// (the radius is then chosen to fit). With reverse the characters run in the
// opposite order, turned by a further 180 degrees, on a slightly smaller
// circle, so they read upright at the bottom. False when the layout cannot be
// computed (a radius of 0 with -1 or -3, or an angle that is not a number).
bool DrawArcText(Canvas& canvas, const QString& text, int cx, int cy, int radius, int spacing, double startAngle,
                 bool reverse);

// The name when that font family is installed (compared without regard to
// case), else "宋体", else "MS Sans Serif" when installed, else the first
// installed family; the name itself when no font is installed at all.
QString GetUsableFontName(const QString& name);

// The marching-ants checker: true where exactly one of x div 4 and y div 4 is
// odd (for non-negative coordinates).
bool AntCell4(int x, int y);

// HSL of the component's scale to RGB (each 0..255). All 0 unless
// 0 <= h < 360, 0 <= s <= 100 and 0 <= l <= 100.
void HSLToRGB(int& r, int& g, int& b, double h, double s, double l);
// The same for work that converts many colours and has found once whether
// the FPU rounds to nearest (std::fegetround() == FE_TONEAREST).
void HSLToRGB(int& r, int& g, int& b, double h, double s, double l, bool nearest);
// RGB to the component's HSL scale, one value at a time (the blend modes need
// only some of them): hue 0..360, saturation and lightness 0..100.
double RGBHue(std::uint8_t r, std::uint8_t g, std::uint8_t b);
double RGBSaturation(std::uint8_t r, std::uint8_t g, std::uint8_t b);
double RGBLightness(std::uint8_t r, std::uint8_t g, std::uint8_t b);

// Lays a 32-bit src with its straight alpha over dest with src's top-left
// corner at (x, y) of dest, clipped to dest: each colour channel becomes
// Round(a x src + (1 - a) x dest), a = alpha / 255; dest's own alpha (at
// 32 bits) is kept. A src of another format is drawn plainly. An 8-bit or
// empty dest is left alone.
void BlendBitmap(const Bitmap& src, Bitmap& dest, int x, int y);
