#pragma once
// Photos made ready for their texture: the power-of-two texture size a photo
// gets, and the photo scaled (keeping its aspect) into the top-left corner of a
// texture bitmap of that size when it does not fit.
//
// Scaling uses a windowed cubic area filter: every destination pixel is the
// area-weighted mean of cubic (a = -1) samples taken one source pixel apart
// over the source rectangle the pixel covers, the last sample of each axis
// weighted by the fractional part of the scale, each sample clamped to
// 0..255 before it is weighted, and the mean rounded halves to even. A side
// that grows is plain cubic interpolation; a side of the same size keeps its
// pixels.
//
// No GL call is made here: the routines may run on a worker thread as long as
// no other thread uses the same bitmaps.
#include "platform/Bitmap.h"

#include <QSize>

// Scales a 24-bit src to width x height into dst (made 24-bit). When neither
// side shrinks the point-sampled cubic enlarger does the work (the source's own
// size then gives an exact copy); otherwise the windowed filter. False for a
// source that is empty or not 24-bit, a size below 1, or when memory runs out.
// src is never changed; the caller owns both bitmaps.
bool ResamplePhoto24(const Bitmap& src, Bitmap& dst, int width, int height);
// The same for a 32-bit src (alpha filtered like the colours, not
// premultiplied), always through the windowed filter; dst is made 32-bit.
bool ResamplePhoto32(const Bitmap& src, Bitmap& dst, int width, int height);

// Texture sides the photo texture is chosen from before maxTextureSize.
constexpr int PhotoTextureMinSide = 64;
constexpr int PhotoTextureLargeSide = 4096;

// The texture side for a photo side: the smallest of 64, 128, ..., 4096 that
// holds it, or maxTextureSize for a side above 4096; then capped by the photo
// area's side: an area side up to 256 allows at most 256, up to 512 at most
// 512, and so on up to 4096; a wider area sets no cap. A maxTextureSize below
// 64 counts as 64.
int PhotoTextureSide(int photoSide, int areaSide, int maxTextureSize);
// That cap: the smallest of 256, 512, ..., 4096 that holds an area side, and
// none (the largest int) for a wider area.
int AreaTextureCap(int areaSide);

// Where a photo landed in its texture bitmap.
struct TPhotoTextureFit {
    int TexWidth = 0;     // the texture bitmap's size
    int TexHeight = 0;
    int PhotoWidth = 0;   // the photo's size inside it, at the top-left corner
    int PhotoHeight = 0;
    // The photo's part of the texture in texture coordinates, v counted from
    // the bottom row: left 1/TW, top (PH - 1)/PH, right (PW - 1)/TW, bottom
    // 1 - (PH - 1)/TH, so that no sample reaches into the unused canvas.
    float Left = 0;
    float Top = 0;
    float Right = 0;
    float Bottom = 0;
};

// Where a photo of storedWidth x storedHeight lands in its texture: the
// texture's sides are PhotoTextureSide for each side (with memorySaving, the
// photo's own size whenever a chosen side would be larger than the photo's);
// a photo that fits keeps its size, a larger one is scaled by one factor so
// that the side that exceeds most becomes the texture's side and the other
// side is rounded (at least 1). All zero for an empty size. The photo can be
// decoded at that size, no larger, before its pixels are placed.
TPhotoTextureFit PhotoTextureFitFor(int storedWidth, int storedHeight, int areaWidth, int areaHeight,
                                    int maxTextureSize, bool memorySaving);
// Builds the texture bitmap of a photo, laid out by PhotoTextureFitFor for
// the size it is stored at (stored; the photo's own size when empty, and a
// photo decoded smaller than stored gives its size here): 32-bit when the
// photo is 32-bit, otherwise 24-bit; bytes outside the photo are 0. A photo
// of the size it takes is copied unchanged, another one scaled to it.
// False, with texture emptied, for an empty photo or when memory runs out.
bool FitPhotoToTexture(const Bitmap& photo, int areaWidth, int areaHeight, int maxTextureSize, bool memorySaving,
                       Bitmap& texture, TPhotoTextureFit& fit, QSize stored = QSize());
