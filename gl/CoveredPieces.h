#pragma once
// Drawing only what a later opaque picture leaves in view.
//
// A picture drawn under opaque pictures that come after it in the same frame
// is painted over where they lie; a software rasteriser still shades those
// pixels first. Axis-aligned pictures in flat drawing can be cut to the parts
// left in view: the picture is drawn once per part with the scissor set to
// it, from the same vertices, so every pixel that stays in view gets the
// value it had when the picture was drawn whole.

#include "gl/GlApi.h"

class Bitmap;

#include <cstdint>
#include <functional>
#include <vector>

// Window pixels [X0, X1) x [Y0, Y1), rows counted from the bottom.
struct TPixelBox {
    int X0 = 0;
    int Y0 = 0;
    int X1 = 0;
    int Y1 = 0;
    bool Empty() const { return X0 >= X1 || Y0 >= Y1; }
    bool operator==(const TPixelBox&) const = default;
};

// A rectangle in window coordinates (floating, rows from the bottom).
struct TWindowRect {
    double X0 = 0;
    double Y0 = 0;
    double X1 = 0;
    double Y1 = 0;
};

// The pixels whose centres lie inside the rectangle with a margin to spare:
// what a quad over exactly that rectangle certainly paints.
TPixelBox PixelsSurelyInside(const TWindowRect& r);
// Every pixel the rectangle could touch, one pixel to spare on each side.
TPixelBox PixelsPossiblyInside(const TWindowRect& r);

// box less the union of covers, as disjoint boxes. More than limit parts
// gives the box whole (drawing more than needed is always right).
std::vector<TPixelBox> UncoveredParts(const TPixelBox& box, const std::vector<TPixelBox>& covers,
                                      std::size_t limit = 32);

// The window rectangle of the axis-aligned rectangle (x0, y0)-(x1, y1) at
// z = 0 under the current modelview, projection and viewport. False when the
// matrices turn, shear or put it in perspective.
bool WindowRectOf(double x0, double y0, double x1, double y1, TWindowRect& out);

// Calls draw once per part with the scissor set to it (kept inside a
// scissor already in force); the scissor state is restored afterwards, also
// when draw throws. With no part left, drawWhenNone still calls draw once
// with an empty scissor: played, with no pixel made.
void DrawInParts(const std::vector<TPixelBox>& parts, const std::function<void()>& draw, bool drawWhenNone = false);
// DrawInParts with the colour writes off: only depth is made. The colour
// write mask is restored afterwards, also when draw throws.
void DrawDepthInParts(const std::vector<TPixelBox>& parts, const std::function<void()>& draw);

// True when blending by this pair puts a source of alpha 1 in place of what
// is there: source-alpha over, or the source alone.
bool BlendPairReplaces(GLenum src, GLenum dst);

// True when a filled quad of alpha 1 drawn in the GL state as it stands
// replaces colour and alpha of every pixel it covers: blending off,
// source-alpha over or the source alone, every channel written, nothing
// culled, tested or combined. ownBlendPair leaves the blend pair to the
// caller (a drawing that sets its own).
bool DrawStateReplacesPixels(bool ownBlendPair = false);

// True when the texture exists and has no alpha channel, so every texel it
// gives has alpha 1. The binding is kept.
bool TextureWithoutAlpha(GLuint texture);

// What sampling a texture depends on: the size of its first level, whether
// it has alpha, whether its minifying filter reads mipmaps.
struct TTextureFacts {
    int Width = 0;
    int Height = 0;
    bool HasAlpha = true;
    bool Mipmapped = false;
};
// False when the texture does not exist. The binding is kept.
bool TextureFacts(GLuint texture, TTextureFacts& facts);

// Where the point p lands in the window under the matrices (column-major)
// and viewport, with its clip w; false behind the eye or outside the depth
// range, where clipping would cut what lies there.
bool PointToWindow(const GLdouble* modelview, const GLdouble* projection, const GLint* viewport, const double p[3],
                   double& x, double& y, double& w);

// True when the quad with these corners (in order around it), under the
// current modelview and projection, covers the centre of every pixel of the
// viewport by margin pixels or more, between the near and the far plane: a
// quad over exactly the view paints all of it.
bool QuadCoversViewport(const double corners[4][3], double margin = 0.25);

// How far in from each side a picture is opaque all over: the same inset on
// opposite sides (the larger of the two), in pixels. Known is false when the
// opaque pixels do not fill a rectangle.
struct TOpaqueInset {
    bool Known = false;
    int X = 0;
    int Y = 0;
};
TOpaqueInset OpaqueInset(const Bitmap& picture);

// The part of a texture whose texels are all opaque, in texture coordinates
// (v from the bottom row). Known is false when nothing is known of it.
struct TTexOpaqueBox {
    bool Known = false;
    float U0 = 0;
    float V0 = 0;
    float U1 = 0;
    float V1 = 0;
};
// Of a texture made from tightly packed pixels of 3 or 4 bytes (alpha last),
// rows from the bottom: the texture is the picture, or the picture scaled to
// fill it. Unknown when the opaque pixels do not fill a rectangle.
TTexOpaqueBox OpaqueBoxOfPixels(const std::uint8_t* pixels, int width, int height, int bytesPerPixel);
// Of a texture of texWidth x texHeight texels with the picture's rows at its
// top, the picture's first row last.
TTexOpaqueBox OpaqueBoxOfPictureRows(const Bitmap& picture, int texWidth, int texHeight);
