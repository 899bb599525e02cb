#pragma once
// Pixel operations shared by the transition families: rounding, clipped
// copies, nearest-pixel stretches and regions rasterised by our own rules.
#include "slideshow/TransitionEffects.h"

#include "platform/DelphiMath.h"

#include <QPoint>

#include <cstdint>
#include <utility>
#include <vector>

// The integer nearest to x, halves to even, x in extended precision.
inline int Rnd(long double x)
{
    return static_cast<int>(DelphiRound(x));
}

// Makes work a copy of base (black where base has no pixels).
void CopyBase(Pixels work, ConstPixels base);

// Copies the w x h rectangle of src at (sx, sy) to (dx, dy) of dst, clipped to
// both pictures. Nothing for w or h of 0 or below. src and dst must not be the
// same picture.
void Blit(Pixels dst, int dx, int dy, ConstPixels src, int sx, int sy, int w, int h);
// A copy that keeps its place: (x, y) of src to (x, y) of dst.
inline void BlitInPlace(Pixels dst, ConstPixels src, int x, int y, int w, int h)
{
    Blit(dst, x, y, src, x, y, w, h);
}

// Scales the sw x sh rectangle of src at (sx, sy) into the rectangle
// (left, top, right, bottom) of dst by the nearest pixel. A right edge left of
// the left edge (or a bottom above the top) mirrors the picture; an empty
// rectangle draws nothing. Target pixels whose source falls outside src keep
// their value.
void Stretch(Pixels dst, int left, int top, int right, int bottom, ConstPixels src, int sx, int sy, int sw, int sh);
// The whole of src into the rectangle.
inline void StretchAll(Pixels dst, int left, int top, int right, int bottom, ConstPixels src)
{
    Stretch(dst, left, top, right, bottom, src, 0, 0, src.Width, src.Height);
}

enum class FillRule { Alternate, Winding };

// A set of pixels of a W x H picture, built as a union of shapes. A pixel
// belongs to a shape when its centre lies inside the shape, so a rectangle
// (left, top, right, bottom) holds the columns left to right - 1 and the rows
// top to bottom - 1, and every shape leaves out its right and bottom edges.
class SpanRegion {
public:
    SpanRegion(int width, int height);

    void AddRect(int left, int top, int right, int bottom);
    // The ellipse inscribed in the rectangle.
    void AddEllipse(int left, int top, int right, int bottom);
    // The rectangle with corners rounded by quarters of a cornerWidth x
    // cornerHeight ellipse.
    void AddRoundRect(int left, int top, int right, int bottom, int cornerWidth, int cornerHeight);
    void AddPolygon(const std::vector<QPoint>& points, FillRule rule);
    // Every pixel of the picture.
    void AddAll() { all_ = true; }

    bool Contains(int x, int y) const;
    // Copies the pixels of src inside the region into dst at the same places.
    void Paint(Pixels dst, ConstPixels src) const;

private:
    // Pixels whose centres lie between x0 and x1 (both included) on row y.
    void AddCentreSpan(int y, double x0, double x1);
    void AddSpan(int y, int x0, int x1);
    void Normalize() const;

    int width_;
    int height_;
    bool all_ = false;
    mutable bool normalized_ = true;
    mutable std::vector<std::vector<std::pair<int, int>>> rows_;
};
