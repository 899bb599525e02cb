#pragma once
// What JPEG bytes say about themselves: whether they hold a whole picture, as
// a player that decodes them needs it, and the quality they were encoded at.
#include <QByteArray>
#include <QString>

// True when the bytes are a whole JPEG picture: it decodes without the
// decoder filling in anything, and the end-of-image marker is the last thing
// in it. False with why (the decoder's message, or what is missing) otherwise.
bool IsWholeJpeg(const QByteArray& bytes, QString* why = nullptr);

// The quality (1..100) an encoder with the common table scaling was given,
// found from the luminance quantisation table; 0 when it matches none.
int JpegQualityOf(const QByteArray& bytes);
