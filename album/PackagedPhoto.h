#pragma once
// The JPEG a package stores for an album photo: what every player of the
// program's packages draws as it finds it. One rule for every package writer
// (slideshow programs and screensavers, books, games, enhanced albums) and for
// the previews that draw a photo from a file as it is stored.
#include <QByteArray>
#include <QSize>
#include <QString>

// True when a package stores the photo's own bytes: no EXIF orientation turns
// or mirrors them, and they are a whole JPEG as every player takes it
// (IsWholeJpeg: it decodes whole and its header walks as the players walk it).
bool PhotoPackedAsIs(const QByteArray& photo);

// The longest side any player of the program's packages draws a photo at: the
// largest photo texture of the enhanced player; the others draw within the
// screen.
inline constexpr int PackagedPhotoMaxSide = 4096;

// The bytes a package stores for the photo: its own bytes when
// PhotoPackedAsIs, else the photo decoded upright (as much of it as decodes)
// at most PackagedPhotoMaxSide a side, and encoded at JpegQuality. size (when given) is the stored picture's size.
// Empty, with why (when given), when nothing of the photo decodes.
QByteArray PackagedPhoto(const QByteArray& photo, QSize* size = nullptr, QString* why = nullptr);
