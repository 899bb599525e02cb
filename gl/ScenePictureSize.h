#pragma once
// Scene files carry their pictures as bytes, and a few hundred bytes of a
// picture can announce gigabytes of pixels. A picture costs what it shows, not
// what it stores: the scene readers decode it no larger than the engine draws
// it, a JPEG through the decoder's own reduction (imaging/DrawnPicture.h), and
// ask the header of a BMP or GIF (which has none) for its size before decoding
// it.
#include "imaging/DrawnPicture.h"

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

// The longest side a picture from outside is drawn at: the largest texture the
// engine gives a photo in a frame up to 4096 pixels wide (PhotoTextureLargeSide),
// and no more than drawableSide (what the current context draws when 0). A
// larger texture would show nothing more in any frame the engine makes, only
// cost its memory.
int ScenePictureSideLimit(int drawableSide = 0);

// An album photo for a scene's photo slot, decoded upright no larger than a
// scene draws a picture (ScenePictureSideLimit): a photo within it whole, a
// larger one reduced on its way. False, photo unchanged, when it does not
// decode.
bool DecodeScenePhoto(const QByteArray& jpeg, Bitmap& photo);

// Why a picture without a reduced decode (BMP, GIF) of the announced size is
// not decoded: a side above maxSide, or more pixels than a picture may have
// (PictureWithinPixelLimit). Empty when it can be decoded (an unreadable header
// is left to the decoder).
QString PictureSizeFault(QSize size, int maxSide);
