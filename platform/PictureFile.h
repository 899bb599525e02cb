#pragma once
// Picture files from outside in the formats without a reader of our own
// (PNG, GIF, TIFF, WebP, and whatever else Qt's readers know), each read by
// its format's own library: libpng, giflib, libtiff, libwebp.
//
// A few bytes of a picture can announce gigabytes of pixels, so a picture is
// read reduced: the caller learns the size its header announces and answers
// with a whole factor k; the picture comes out ceil(width / k) x ceil(height
// / k), each pixel the mean of its k x k block of the file's pixels (a still
// WebP of more than a megapixel: libwebp's own scaled decode to that size).
// Only the reduced picture is held, besides a row of the file's (or a strip of
// a TIFF; of a WebP read whole, its whole picture).
//
// Every reader holds a picture to the one limit on its pixels (PixelLimit.h),
// refusing before any row is read a picture whose header announces more.
//
// A picture that cannot be read gives false and the reason its library gives.
#include <QIODevice>
#include <QImage>
#include <QSize>
#include <QSizeF>
#include <QString>

#include <functional>

// Whether a picture of the announced size lies within the one limit on a
// picture's pixels (MaxPicturePixels); false, with why (a sentence naming the
// size), when it passes it. Every reader of pictures asks this before it
// reads a row.
bool PictureWithinPixelLimit(QSize announced, QString& why);

enum class PictureFileKind { Unreadable, Jpeg, Bmp, Png, Gif, Tiff, Webp, Other };

// The kind the file's first bytes show; Unreadable when it cannot be opened,
// Other when no signature above matches (Qt's readers may still know it).
PictureFileKind PictureFileKindOf(const QString& fileName);
// The same of a picture's first bytes (16 of them say it).
PictureFileKind PictureDataKind(const QByteArray& head);

// Whether the file holds more than the signature of the kind its first bytes
// name (PictureFileKindOf): that kind's header, as far as the size it gives,
// of at least 1 x 1 pixels - a JPEG's frame header, a PNG's IHDR, a GIF's
// screen and first frame's descriptor, a TIFF's first directory, a WebP's
// first chunk, a BMP's information header. What follows plays no part: a
// picture cut short, of a layout no reader takes or of too many pixels still
// has its header. False for a file of no such kind, or that cannot be opened.
bool PictureHeaderPresent(const QString& fileName);

// Whether a picture of that size, four bytes a pixel, lies within the limit
// Qt keeps every picture it reads within (QImageReader::allocationLimit, in
// MB; none when 0): what the program's readers behind Qt's hold to as well.
bool WithinQtsAllocationLimit(QSize size);

// The size the file's header announces, without decoding its pixels. False
// and why when there is no header to read. A format whose header gives no
// size gives true and an invalid size.
bool ReadPictureFileSize(const QString& fileName, QSize& size, QString& why);
// The same of the picture ahead on a device, which is left where it stood.
// Of a device that does not seek, a GIF, TIFF or BMP announces no size.
bool ReadPictureSize(QIODevice& device, QSize& size, QString& why);

// The whole factor the picture is reduced by, asked with its announced size.
using PictureReduction = std::function<int(QSize stored)>;
// The size the picture is drawn at, asked with its announced size.
using PictureScaledSize = std::function<QSize(QSize stored)>;

// Decodes a PNG, GIF (its first frame on its screen), TIFF (its first page),
// WebP or other picture reduced by reductionFor's factor, as its file stores
// it, its first row on top: the turn an orientation asks for
// (PictureOrientation, a TIFF's Orientation among them) is the caller's. The picture comes
// out as QImage::Format_RGB32 when every pixel is opaque, else with its alpha
// (Format_ARGB32 as the file stores it, or premultiplied). stored, when given, gets the size the file
// announces; covered, how much of the picture the file's picture covers, in
// its pixels (stored / k: the last row and column of blocks may be partial;
// the whole picture where the library scaled it). False, picture unchanged,
// and why when it cannot be read.
// scaledFor, when given, names the size the caller draws the picture at: a
// picture whose library scales it on the way to any size (a still WebP
// libwebp scales, as above: each pixel the mean of the area it covers) comes
// out at that size when no whole factor reduces it (k = 1) and it is no larger
// than stored either way, rather than whole and scaled after.
bool ReadPictureFileReduced(const QString& fileName, const PictureReduction& reductionFor, QImage& picture,
                            QString& why, QSize* stored = nullptr, QSizeF* covered = nullptr,
                            const PictureScaledSize& scaledFor = {});
// The same of the picture ahead on a device, read from its position on: how
// Qt's image readers take PNG, GIF, TIFF and WebP data (PictureFileFormat).
bool ReadPictureReduced(QIODevice& device, const PictureReduction& reductionFor, QImage& picture, QString& why,
                        QSize* stored = nullptr, QSizeF* covered = nullptr, const PictureScaledSize& scaledFor = {});
