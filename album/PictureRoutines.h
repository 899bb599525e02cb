#pragma once
// Picture services other parts of the program call to learn a picture's size,
// to read any picture file at the size it is drawn and to tell CMYK JPEG
// photos apart. JPEG pictures are decoded reduced by JpegImage, BMP pictures
// read by the program's own BMP reader, every other format by its own library
// (platform/PictureFile), reduced on the way: a few bytes announcing a huge
// picture cost what is drawn of it.
#include "platform/Bitmap.h"
#include "platform/JpegImage.h"

#include <QByteArray>
#include <QSize>
#include <QString>

#include <functional>

// The size a picture of the stored size is drawn at.
using DrawnSizeOf = std::function<QSize(QSize stored)>;
// Drawn at its own size, or smaller by one factor so that no side passes
// maxSide (DrawnPictureSize); its own size for maxSide 0.
DrawnSizeOf DrawnWithin(int maxSide);
// Drawn into size whatever its own (stretched).
DrawnSizeOf DrawnAt(QSize size);
// drawnSize for a picture the decoder can reduce on its way there (drawn at
// half its size or less, either way); any other comes out whole, for the
// caller to scale as it scales any whole picture: how DecodeJpegForDrawing
// decodes a JPEG, for a reader of every kind (ReadChosenPicture).
DrawnSizeOf ReducedOrWhole(const DrawnSizeOf& drawnSize);

// Reads a picture file of any format the program reads at the size it is
// drawn (drawnSize asked with the size the file announces). AsStored gives the
// picture as its file stores it; Upright turns it by its orientation
// (PictureOrientation: a JPEG's, PNG's or WebP's EXIF orientation, a TIFF's
// own), as a photo and every picture
// chosen from outside (ReadChosenPicture) is shown, and measures it so,
// drawnSize asked with the size as shown. The picture comes out at exactly
// that size, with its alpha (Format_RGB32 when opaque). stored, when given,
// gets the size the file holds (as shown, for Upright). False, picture
// unchanged, with why (a sentence: not a picture, or the decoder's own
// reason, as PictureReadRefusal gives it) when it cannot be read.
bool ReadPictureDrawn(const QString& fileName, const DrawnSizeOf& drawnSize, QImage& picture,
                      QString* why = nullptr, QSize* stored = nullptr,
                      JpegImage::Turn turn = JpegImage::Turn::AsStored);

// The reason a picture file that its reader refused is refused for, given
// the reader's reason: "It is not a picture the program can read." for a
// file that carries only the signature of a kind (PictureHeaderPresent: a
// text file beginning "BM", "GIF89a" and nothing more), whatever that kind's
// reader says about the header it did not find; the reader's own reason for
// a picture whose header is there (cut short, of a layout not read, larger
// than a picture may be) or for a file that could not be opened.
QString PictureReadRefusal(const QString& fileName, const QString& readerReason);

// A JPEG (an album photo's bytes, a preview a file carries) decoded for
// drawing at the size drawnSize gives for its size (upright, as the photo is
// shown, or as stored). A picture the decoder cannot reduce on its way there
// (drawn at more than half its size, or larger) comes out whole, for the
// caller to scale as it scales any whole picture, so an ordinary photo is
// drawn as it always was; a larger one is decoded reduced, as ReadPictureDrawn
// decodes it, and comes out at exactly the drawn size. 24-bit. stored, when
// given, gets the size drawnSize was asked with. False, picture unchanged,
// with why (a sentence), when the bytes do not decode.
bool DecodeJpegForDrawing(JpegImage& jpeg, const DrawnSizeOf& drawnSize, Bitmap& picture,
                          JpegImage::Turn turn = JpegImage::Turn::Upright, QSize* stored = nullptr,
                          QString* why = nullptr);
bool DecodeJpegForDrawing(const QByteArray& bytes, const DrawnSizeOf& drawnSize, Bitmap& picture,
                          JpegImage::Turn turn = JpegImage::Turn::Upright, QSize* stored = nullptr,
                          QString* why = nullptr);

// The size of a picture from outside as it stands once read (turned by its
// EXIF orientation, as ReadChosenPicture reads it), from its header. When
// the header gives no size, the size of the fully loaded picture is returned
// and the result is true; when the header cannot be read, the size of the
// fully loaded picture is returned (0 x 0 when that fails too) and the result
// is false.
bool GetImageSizeGdiPlus(const QString& fileName, int& width, int& height);

// Makes bitmap 24-bit; unless keepSize it takes the picture's size (within
// maxSide, DrawnWithin); then draws the picture, read at the bitmap's size
// and upright as every picture from outside (ReadChosenPicture),
// over the whole bitmap (DrawPictureOver: transparent parts show what the
// bitmap held, white in a fresh one). False, and bitmap unchanged, when the
// picture cannot be loaded.
bool LoadImageGdiPlus(const QString& fileName, Bitmap& bitmap, bool keepSize, int maxSide = 0);

// True for a JPEG picture stored as CMYK (or YCCK).
bool IsCmykImage(const QString& fileName);
