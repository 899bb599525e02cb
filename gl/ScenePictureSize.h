#pragma once
// Scene files carry their pictures as bytes, and a few hundred bytes of a
// picture can announce gigabytes of pixels. A picture costs what it shows, not
// what it stores: the scene readers decode it no larger than the engine draws
// it, a JPEG through the decoder's own reduction, and ask the header of a BMP
// or GIF (which has none) for its size before decoding it.
#include <QSize>
#include <QString>

class Bitmap;
class QByteArray;

// The size the picture's header announces (JPEG, BMP or GIF), read without
// decoding its pixels; an invalid size when no header can be read.
QSize AnnouncedPictureSize(const QByteArray& bytes);

// The largest side of a picture the current GL context draws as one texture
// (GL_MAX_TEXTURE_SIZE; the engine's default limit when no context answers).
int DrawablePictureSide();

// The longest side a scene picture is drawn at: the largest texture the engine
// gives a photo in a frame up to 4096 pixels wide (PhotoTextureLargeSide), and
// no more than the current context draws. A larger texture would show nothing
// more in any frame the engine makes, only cost its memory.
int ScenePictureSideLimit();

// The size a picture of the given size is drawn at: its own when no side
// passes maxSide, else scaled by one factor so that the longer side is
// maxSide (each side at least 1).
QSize DrawnPictureSize(QSize size, int maxSide);

// Decodes a JPEG at no more than its drawn size (DrawnPictureSize with
// maxSide): at the smallest of the decoder's reductions (1/8 to 8/8) that
// still covers that size, then resampled to it. A picture that fits decodes
// as it is. False, out unchanged, when the bytes are no readable JPEG.
bool DecodeSceneJpeg(const QByteArray& bytes, int maxSide, Bitmap& out);

// A decoded picture brought down to its drawn size (unchanged when it fits);
// false when it cannot be resampled.
bool FitDrawnSize(Bitmap& picture, int maxSide);

// Why a picture without a reduced decode (BMP, GIF) of the announced size is
// not decoded: a side above maxSide, or more pixels than a picture may have
// (JpegImage::MaxPixels). Empty when it can be decoded (an unreadable header
// is left to the decoder).
QString PictureSizeFault(QSize size, int maxSide);
