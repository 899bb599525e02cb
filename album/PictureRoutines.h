#pragma once
// Picture services other parts of the program call to learn a picture's size,
// to load any picture into a 24-bit bitmap and to tell CMYK JPEG photos apart.
// JPEG pictures are read with JpegImage, other formats through QImageReader
// (which takes BMP data through our stream reader: platform/BmpImageFormat.cpp).
#include "platform/Bitmap.h"

#include <QString>

// The picture's size from its header. When the header gives no size, the size
// of the fully loaded picture is returned and the result is true; when the
// header cannot be read, the size of the fully loaded picture is returned (0 x 0
// when that fails too) and the result is false.
bool GetImageSizeGdiPlus(const QString& fileName, int& width, int& height);

// Makes bitmap 24-bit; unless keepSize it takes the picture's size; then draws
// the picture over the whole bitmap with smooth scaling (DrawPictureOver:
// transparent parts show what the bitmap held, white in a fresh one). False,
// and bitmap unchanged, when the picture cannot be loaded.
bool LoadImageGdiPlus(const QString& fileName, Bitmap& bitmap, bool keepSize);

// The whole picture, decoded as it is (alpha kept); false when it cannot be read.
bool LoadPictureImage(const QString& fileName, QImage& image);

// True for a JPEG picture stored as CMYK (or YCCK).
bool IsCmykImage(const QString& fileName);
