#pragma once
// The bitmap resamplers. Each member fills a caller-owned destination bitmap of
// the requested size from a source of its own pixel format:
//
//   ResampleBicubic24    24-bit  box-averaged cubic     double precision
//   Resample24BitBitmap  24-bit  box-averaged bilinear  double precision
//   Resample8BitBitmap    8-bit  box-averaged bilinear  double precision
//   ResampleBicubic8      8-bit  box-averaged cubic     single precision
//   ShrinkBicubic24      24-bit  box-averaged cubic     single precision
//   ResampleBicubic32    32-bit  box-averaged cubic     single precision (alpha
//                                treated like the colours)
//   EnlargeBicubic24     24-bit  point-sampled cubic    single precision
//   EnlargeBicubic8       8-bit  point-sampled cubic    single precision
//
// A box-averaged member averages, for each target pixel, a grid of interpolated
// samples spaced one source pixel apart, starting at the pixel's own source
// position; the last column and row of the grid are weighted by the fractional
// parts of the scale factors, and the channel is the average rounded to the
// nearest integer, halves to even. Neighbours beyond the source repeat its edge
// pixels. The point-sampled enlarger interpolates once per target pixel and adds
// 0.5 before truncating.
//
// The destination is set to width x height and to the member's format, and every
// pixel of it is written; an 8-bit destination keeps its palette. The source is
// never changed. False, with the destination untouched, for a size below 1, an
// empty source or a source of another format; false also when memory runs out
// (the destination may then be partly written). The members keep no state and
// may run on several threads at once as long as no two calls share a bitmap.
// Large pictures are split into bands of rows computed on worker threads; the
// result does not depend on the number of threads.
#include "platform/Bitmap.h"

#include <QRect>

#include <functional>

// Row progress of a long resampling: called on the calling thread, in order,
// each time the first rowsDone target rows (1 .. height) are written, while
// worker threads may go on with later rows. A member that copies or stretches
// instead of resampling (the enlargers' sizes of 1 and the source's own size)
// reports nothing. A callback that throws makes the member return false.
using ResampleProgress = std::function<void(int rowsDone)>;

bool ResampleBicubic24(const Bitmap& src, Bitmap& dst, int width, int height);
bool Resample24BitBitmap(const Bitmap& src, Bitmap& dst, int width, int height);
bool Resample8BitBitmap(const Bitmap& src, Bitmap& dst, int width, int height);
bool ResampleBicubic8(const Bitmap& src, Bitmap& dst, int width, int height);
bool ShrinkBicubic24(const Bitmap& src, Bitmap& dst, int width, int height);
bool ResampleBicubic32(const Bitmap& src, Bitmap& dst, int width, int height);
// A target width or height of 1 takes the nearest source pixels; the source's
// own size gives an exact copy (the 8-bit destination keeps its palette).
bool EnlargeBicubic24(const Bitmap& src, Bitmap& dst, int width, int height);
bool EnlargeBicubic8(const Bitmap& src, Bitmap& dst, int width, int height);

// The same members reporting their rows.
bool ResampleBicubic8(const Bitmap& src, Bitmap& dst, int width, int height, const ResampleProgress& progress);
bool ShrinkBicubic24(const Bitmap& src, Bitmap& dst, int width, int height, const ResampleProgress& progress);
bool EnlargeBicubic24(const Bitmap& src, Bitmap& dst, int width, int height, const ResampleProgress& progress);
bool EnlargeBicubic8(const Bitmap& src, Bitmap& dst, int width, int height, const ResampleProgress& progress);

// The banding of the members, for other row-by-row picture work whose rows do
// not depend on each other (so that the result cannot depend on the number of
// threads): body(y0, y1, rowDone) computes rows y0..y1-1 and calls rowDone
// after each; bands run on worker threads when the work is large enough, and
// progress (when given) hears the finished rows in order on the calling thread.
// False when a band threw or progress threw.
using RowBandBody = std::function<void(int y0, int y1, const std::function<void()>& rowDone)>;
bool RunRowBands(int rows, double workPerRow, const RowBandBody& body, const ResampleProgress& progress = {});

// Resizes the bitmap in place. When either side shrinks: 8-bit ResampleBicubic8,
// 24-bit ShrinkBicubic24, 32-bit ResampleBicubic32; otherwise 8-bit
// ResampleBicubic8, 24-bit EnlargeBicubic24, 32-bit ResampleBicubic32. A size
// below 1 gives false and leaves the bitmap as it was; its current size gives
// true at once.
bool ResizeBitmap(Bitmap& bitmap, int width, int height);
// The window of source resized as ResizeBitmap resizes it to width x height,
// into part (the window's size): its bytes are those the whole has there.
// False for a size below 1 or a window that is empty or not inside the size.
bool ResizeBitmapPart(const Bitmap& source, Bitmap& part, int width, int height, const QRect& window);
