#pragma once
// Point-sampled resamplers of 24-bit bitmaps in double precision, used to
// bring a photo to its printed size before it is sent to the printer. They
// serve enlarging and shrinking alike; shrinking does not average the source.
class Bitmap;

// Cubic convolution (a = -1) over the 4 x 4 nearest source pixels. dst becomes
// 24-bit, width x height. False, with dst unchanged, when src is not a
// non-empty 24-bit bitmap; false when memory runs out.
bool ZoomBicubic24(const Bitmap& src, Bitmap& dst, int width, int height);

// Bilinear interpolation between the 2 x 2 nearest source pixels; the last
// row and column repeat. Same rules as ZoomBicubic24.
bool ZoomBilinear24(const Bitmap& src, Bitmap& dst, int width, int height);
