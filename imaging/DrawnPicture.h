#pragma once
// A picture from outside costs what it shows, not what it stores: a few
// hundred bytes of a JPEG can announce gigabytes of pixels. Every picture
// that is drawn smaller than it is stored (scene pictures and media, the
// frames of a video, the player's picture and photo layers) is held at the
// size it is drawn: decoded reduced by the JPEG decoder (JpegImage::
// DecodeCovering) and brought down to that size.
#include "platform/JpegImage.h"

#include <QSize>

class Bitmap;
class QByteArray;

// The size a picture of the given size is drawn at: its own when no side
// passes maxSide, else scaled by one factor so that the longer side is
// maxSide (each side at least 1).
QSize DrawnPictureSize(QSize size, int maxSide);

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
