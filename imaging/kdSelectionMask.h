#pragma once
// Byte work on 8-bit selection masks that the selection and document
// operations of the layered image component share. Every routine clips to
// the bitmaps it is given; none allocates more than MaxMaskPixels.
#include "platform/Bitmap.h"

#include <QRect>

#include <cstdint>
#include <functional>

// The most pixels a mask (or a supersampled or zoomed copy of one) may have.
constexpr std::int64_t MaxMaskPixels = std::int64_t(1) << 30;

// mask := an 8-bit grey bitmap of width × height, every byte 0. False, with
// mask untouched, for a side below 1, more than MaxMaskPixels, or when the
// memory cannot be had.
bool NewMask8(Bitmap& mask, int width, int height);
// Sets the bytes of the rectangle (clipped to the mask).
void FillRectBytes(Bitmap& mask, const QRect& rect, std::uint8_t value);
// Sets the bytes of the rounded rectangle in the box (either corner order,
// right and bottom edges excluded) whose corners are quarters of an ellipse
// of cornerWidth × cornerHeight, clipped to the mask: every pixel whose
// centre lies inside. Corners as large as the box give the ellipse of it.
void FillRoundRectBytes(Bitmap& mask, int x1, int y1, int x2, int y2, int cornerWidth, int cornerHeight,
                        std::uint8_t value);
// The 4-connected area of bytes equal to from round the seed becomes to.
void FloodFill4(Bitmap& mask, int seedX, int seedY, std::uint8_t from, std::uint8_t to);
// Every byte equal to from becomes to.
void ReplaceBytes(Bitmap& mask, std::uint8_t from, std::uint8_t to);
// Every byte of mask whose byte in keep (same place) is not 255 becomes 0.
void KeepWhereWhite(Bitmap& mask, const Bitmap& keep);
// src's bytes copied into dest with src's top-left at (x, y) of dest.
void CopyBytes(const Bitmap& src, Bitmap& dest, int x, int y);
// dest := min(dest + src, 255) where src, placed at (x, y) of dest, lies.
void AddBytesSaturated(Bitmap& dest, const Bitmap& src, int x, int y);
// dest := max(dest - src, 0) where src, placed at (x, y) of dest, lies.
void SubtractBytes(Bitmap& dest, const Bitmap& src, int x, int y);
// dest := an 8-bit grey copy of src stretched to width × height, each pixel
// the source pixel under its centre. False for a bad size.
bool StretchBytes(const Bitmap& src, Bitmap& dest, int width, int height);
// The outline of a mask, scanned in 2 × 2 blocks a = (x, y), b = (x + 1, y),
// c = (x, y + 1), d = (x + 1, y + 1): a block is uniform when a = b = c or
// all four are 128 or more. Uniform blocks give their edge pixels on the
// mask's border, others the first of a, c, b that counts; a pixel counts
// when its value is least or more. Each pixel found goes to found, in scan
// order (rows, then columns). The result: some a or d of the scan was not 0.
bool ScanOutline(const Bitmap& mask, int least, const std::function<void(int x, int y)>& found);
