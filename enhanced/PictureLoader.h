#pragma once
// Pictures the enhanced album reads in formats its own decoders do not cover.
//
// The wizard relies on no outside picture, sound or JPEG library: Qt's image
// readers decode the other formats (a PNG embellishment goes into the album
// data file as a BMP, which the player reads without them), and the album data
// writer encodes scaled photos and photo layers with our own JpegImage at the
// program's JPEG quality (JpegQuality).
// There is no sound library to bind either; nothing of the wizard waits for one.
#include "album/PictureRoutines.h"

#include <QString>

class Bitmap;

// Reads a picture file at the size it is drawn, upright as every picture
// from outside (ReadChosenPicture), into a 24-bit bitmap, or a 32-bit one
// when the picture has an alpha channel.
// False, and bitmap left as it was, when it cannot be read; why, when given,
// gets the reason, and stored the size the file holds.
bool LoadPicture(const QString& fileName, Bitmap& bitmap, const DrawnSizeOf& drawnSize, QString* why = nullptr,
                 QSize* stored = nullptr);

// The largest side a picture converted for a package is stored at: the player
// draws no picture larger (a larger one is decoded reduced to it).
inline constexpr int PackagePictureSide = 4096;

// Whether a picture the album shows can be read: a file taken for a picture
// kind the program reads (PictureKindTaken: its bytes, else its name) must
// decode; files of any other kind are not looked at.
bool Checkpicfile(const QString& fileName);

// Writes the picture of pngFile (a PNG, or another kind the player does not
// draw from its own bytes: TIFF, WebP), upright, as a BMP (with its alpha
// channel when it has one) into a new temporary file of ours, registered for
// deletion at exit, no larger than PackagePictureSide a side. stored, when
// given, gets the size of the file's own picture. False and "" when the
// picture cannot be read or written.
bool ConvertPngToBmp(const QString& pngFile, QString& bmpFile, QSize* stored = nullptr);
