#pragma once
// Small previews of picture files for the photo-open dialog.
#include "platform/Bitmap.h"

#include <QSize>
#include <QString>

// The size of the header at the start of a layered document (".qzl").
constexpr int QzlFileHeaderSize = 1044; // sizeof(TQzlFileHeader)

// The preview picture stored in a layered document: kind 1 a BMP stream, 2 a
// JPEG, 5 an icon, each made a 24-bit bitmap of the picture's own size. False
// for a file that is not a layered document, has no preview (kind 0), keeps it
// as a metafile (kinds 3 and 4, which nothing here reads) or whose preview lies
// outside the file. With a pane, a JPEG preview is decoded no larger than it
// is drawn fitted into the pane (see DecodeJpegForDrawing).
bool ReadkdlZoom(const QString& fileName, Bitmap& bitmap, QSize pane = QSize());

// A file drawn into a pane of the given size: a ".qzl" through ReadkdlZoom,
// every other file through the picture readers (ReadPictureDrawn: the
// content decides the reader, a BMP's is the import's) and upright, as the
// Add command stores a photo a camera stored sideways, then fitted into the
// pane keeping its aspect ratio, so the pane's width or height is used fully.
// False when the file is missing or cannot be read.
bool MakeFilePreview(const QString& fileName, QSize pane, Bitmap& preview);
