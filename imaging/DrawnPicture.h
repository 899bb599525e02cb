#pragma once
// A picture from outside costs what it shows, not what it stores: a few
// hundred bytes of a JPEG can announce gigabytes of pixels. Every picture
// that is drawn smaller than it is stored (scene pictures and media, the
// frames of a video, the player's picture and photo layers) is held at the
// size it is drawn: decoded reduced by the JPEG decoder (JpegImage::
// DecodeCovering) and brought down to that size.
#include "platform/JpegImage.h"

#include <QImage>
#include <QSize>
#include <QSizeF>

class Bitmap;
class QByteArray;

// The size a picture of the given size is drawn at: its own when no side
// passes maxSide, else scaled by one factor so that the longer side is
// maxSide (each side at least 1).
QSize DrawnPictureSize(QSize size, int maxSide);

// The whole factor a picture of the stored size is reduced by, k x k pixels
// averaged into one, on its way to the drawn size (any size, the aspect its
// own): the largest k whose ceil(stored / k) still holds twice the drawn
// pixels on both sides, so that the last step down, an average over the area
// each drawn pixel covers, errs by no more than a quarter of a drawn pixel at
// an edge; or where the stored size is a whole multiple of the drawn size
// on both sides, that multiple, which leaves no last step. 1 when the picture
// is drawn at half its size or larger (and not at a whole fraction of it),
// or either size is empty.
int CoveringReduction(QSize stored, QSize drawn);

// A picture read reduced brought to its drawn size. covered is how much of
// picture (in its pixels) the stored picture covers: a reduction by a whole
// factor leaves its last row and column of blocks partial. A picture that
// was not reduced (covered is its size) is scaled as Qt scales smoothly;
// a reduced one is averaged over the area of the stored picture each drawn
// pixel covers, as a smooth scale of the whole picture would be.
QImage ScaleToDrawn(const QImage& picture, QSizeF covered, QSize drawn);

// A decoded picture brought down to its drawn size (unchanged when it fits);
// false when it cannot be resampled.
bool FitDrawnSize(Bitmap& picture, int maxSide);

// Decodes a JPEG at its drawn size (DrawnPictureSize with maxSide): reduced by
// the decoder to the smallest size that still covers it, then resampled to it.
// A picture that fits decodes as it is. False, out unchanged, when the bytes
// are no readable JPEG.
bool DecodeJpegDrawn(const QByteArray& bytes, int maxSide, Bitmap& out,
                     JpegImage::Turn turn = JpegImage::Turn::AsStored, PixelFormat format = PixelFormat::pf24bit);
bool DecodeJpegDrawn(JpegImage& jpeg, int maxSide, Bitmap& out, JpegImage::Turn turn = JpegImage::Turn::AsStored,
                     PixelFormat format = PixelFormat::pf24bit);
