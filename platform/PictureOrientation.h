#pragma once
// The EXIF orientation a picture carries, whatever its format, and the one
// turn that stands it upright. Every reader of a photo asks here: a JPEG's
// header, a PNG's or a WebP's chunks all give their EXIF block to the same
// reading of it (exif::TiffOrientation), a TIFF its own first directory
// (the same layout, the same entry, the same meaning), and the picture is
// turned by the same function.
//
// Which block counts, by format (the first bytes decide, not the name):
// - JPEG: the EXIF APP1 blocks ahead of the frame header (exif::JpegOrientation);
// - PNG: the eXIf chunk, wherever it stands among the chunks (writers put it
//   after the picture data too); a file without one may keep its EXIF block
//   as hexadecimal text in a tEXt or zTXt chunk named "Raw profile type exif";
// - WebP: the EXIF chunk of an extended file whose header says it has one;
// - TIFF (and BigTIFF): the Orientation entry of its first directory, whose
//   page the reader shows; the reader lays the page as stored, as every
//   format's reader does, and leaves the turn to this rule;
// - every other format gives 1: GIF and BMP hold no EXIF block.
// A chunk counts only when the file holds all of it; the walk stops at the
// first chunk that runs past the file's end. Only the first MiB of a block is
// read: its first directory stands at its start.
#include <QByteArray>
#include <QImage>
#include <QImageIOHandler>
#include <QSize>
#include <QString>

class QIODevice;

// The orientation of the picture the device holds from its start, 1 (as
// stored) to 8; 1 when it carries none. The device must be open and allow seeking.
int PictureOrientation(QIODevice& device);
// The same for a picture's bytes.
int PictureOrientation(const QByteArray& bytes);
// The same for a file; 1 when it cannot be opened.
int PictureFileOrientation(const QString& fileName);

// The turn a viewer applies for an orientation (mirrored first, then a
// quarter turn clockwise); none for 1 or a value out of range.
QImageIOHandler::Transformations OrientationTurn(int orientation);
// The picture turned so that it stands as shown; its format stays.
QImage TurnedUpright(const QImage& picture, QImageIOHandler::Transformations turn);
// The size of a picture stored at stored as it is shown: width and height
// swap under a quarter turn. The same swap takes a shown size back.
QSize UprightSize(QSize stored, int orientation);
