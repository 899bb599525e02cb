#pragma once
// Small pictures the Flash tests make for themselves.
#include "platform/Bitmap.h"

#include <QByteArray>
#include <QString>

#include <ostream>
#include <vector>

// Lets test messages name texts.
inline std::ostream& operator<<(std::ostream& os, const QString& text)
{
    return os << text.toStdString();
}

// A bitmap of one colour (alpha 255 at 32 bits).
Bitmap SolidBitmap(int width, int height, TColor color, PixelFormat format = PixelFormat::pf24bit);
// The picture as a JPEG file / JPEG bytes (quality 95).
bool WriteJpegFile(const QString& fileName, const Bitmap& picture);
QByteArray JpegBytes(const Bitmap& picture);
// A GIF of frames x (width x height); frame k is all palette colour
// FrameColor(k), shown delayCs hundredths of a second. With transparent set,
// the top-left pixel of every frame is the transparent index 0.
bool WriteTestGif(const QString& fileName, int frames, int width, int height, int delayCs = 10,
                  bool transparent = false);
TColor FrameColor(int k);
// A new album in the album model: one solid JPEG photo of width x height a
// colour, named "photo 1", "photo 2" ...
void MakeSolidAlbum(const std::vector<TColor>& colors, int width = 64, int height = 48);
