#pragma once
// What JPEG bytes say about themselves: whether they hold a whole picture, as
// a player that decodes them needs it, and the quality they were encoded at.
#include <QByteArray>
#include <QString>

// True when the bytes are a whole JPEG picture as every player takes it: it
// decodes without the decoder filling in anything, the end-of-image marker is
// the last thing in it, and its header walks as the players walk it
// (jpeglayout::CheckWhole). False with why (the decoder's message, or what is
// missing) otherwise.
bool IsWholeJpeg(const QByteArray& bytes, QString* why = nullptr);

// True when the players walk the bytes' header to a frame header and find the
// end-of-image marker last (jpeglayout::CheckWhole), without decoding them.
// False with why ("the picture has a segment past its end") otherwise.
bool PlayersTakeJpeg(const QByteArray& bytes, QString* why = nullptr);

// The quality (1..100) an encoder with the common table scaling was given,
// found from the luminance quantisation table; 0 when it matches none.
int JpegQualityOf(const QByteArray& bytes);
