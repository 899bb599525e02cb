#pragma once
// Album photos made from pictures, and what ffprobe reads of a picture, for
// the tests of the enhanced album's media, writer and generate page.
#include "album/AlbumModel.h"
#include "platform/Bitmap.h"
#include "platform/JpegImage.h"
#include "tests/TestSupport.h"

#include <QColor>
#include <QImage>
#include <QString>

#include <gtest/gtest.h>

// An album photo holding picture as a JPEG of quality 90.
inline TPhotoHeader1 JpegAlbumPhoto(const Bitmap& picture, const QString& name)
{
    JpegImage jpeg;
    EXPECT_TRUE(jpeg.Encode(picture, 90));
    TPhotoHeader1 photo;
    photo.Name.Set(name);
    photo.Photo = jpeg.Bytes();
    photo.Width = picture.Width();
    photo.Height = picture.Height();
    return photo;
}

// An album photo of one colour.
inline TPhotoHeader1 SolidAlbumPhoto(int width, int height, const QColor& colour, const QString& name)
{
    QImage picture(width, height, QImage::Format_RGB888);
    picture.fill(colour);
    return JpegAlbumPhoto(Bitmap::FromQImage(picture, PixelFormat::pf24bit), name);
}

// A GIF animation of w x h in one colour (an ffmpeg colour name), four
// frames of 0.5 s each; "" when ffmpeg could not make it.
inline QString OneColourGif(const QString& path, int w, int h, const char* colour)
{
    const QString source = QStringLiteral("color=c=%1:s=%2x%3:r=2:d=2").arg(QLatin1String(colour)).arg(w).arg(h);
    if (RunProgram("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", source, path}) != 0)
        return QString();
    return path;
}

// "codec,width,height" of the first video stream, as ffprobe reads it.
inline QString ProbedPicture(const QString& file)
{
    QByteArray out;
    RunProgram("ffprobe", {"-v", "error", "-select_streams", "v:0", "-show_entries", "stream=codec_name,width,height",
                           "-of", "csv=p=0", file},
               &out);
    return QString::fromUtf8(out).trimmed();
}
