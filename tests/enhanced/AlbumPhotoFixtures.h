#pragma once
// Album photos made from pictures, and what ffprobe reads of a picture, for
// the tests of the enhanced album's media, writer and generate page.
#include "app/AlbumModel.h"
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

// "codec,width,height" of the first video stream, as ffprobe reads it.
inline QString ProbedPicture(const QString& file)
{
    QByteArray out;
    RunProgram("ffprobe", {"-v", "error", "-select_streams", "v:0", "-show_entries", "stream=codec_name,width,height",
                           "-of", "csv=p=0", file},
               &out);
    return QString::fromUtf8(out).trimmed();
}
