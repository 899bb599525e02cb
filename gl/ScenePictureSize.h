#pragma once
// Scene files carry their pictures as bytes, and a few hundred bytes of a
// picture can announce gigabytes of pixels. The scene readers ask the header
// for the size first and decode only a picture the engine can draw.
#include <QSize>
#include <QString>

class QByteArray;

// The size the picture's header announces (JPEG, BMP or GIF), read without
// decoding its pixels; an invalid size when no header can be read.
QSize AnnouncedPictureSize(const QByteArray& bytes);

// The largest side of a picture the current GL context draws as one texture
// (GL_MAX_TEXTURE_SIZE; the engine's default limit when no context answers).
int DrawablePictureSide();

// Why a picture of the announced size is not decoded: a side above maxSide.
// Empty when it can be decoded (an unreadable header is left to the decoder).
QString PictureSizeFault(QSize size, int maxSide);
