#pragma once
// A small album in memory for the slideshow tests: real JPEG photos made here.
#include "album/AlbumModel.h"
#include "platform/Bitmap.h"
#include "platform/JpegImage.h"

#include <QString>
#include <QSize>
#include <QStringList>

#include <vector>

#include <gtest/gtest.h>

// A width x height JPEG of one colour.
inline QByteArray MakeTestJpeg(int width, int height, TColor color)
{
    Bitmap bitmap(width, height);
    bitmap.Fill(color);
    JpegImage jpeg;
    EXPECT_TRUE(jpeg.Encode(bitmap, 90));
    return jpeg.Bytes();
}

// Replaces the album in memory with one titled title holding a photo per name.
inline void MakeTestAlbum(const QString& title, const QStringList& names)
{
    NewAlbumModel();
    SetStartupHeaderDefaults(AlbumHeader);
    AlbumHeader.Title.Set(title);
    int seed = 0;
    for (const QString& name : names) {
        TPhotoHeader1 photo;
        photo.Name.Set(name);
        photo.Photo = MakeTestJpeg(64 + seed, 48, RgbColor(40 * seed, 200 - 30 * seed, 90));
        photo.Width = 64 + seed;
        photo.Height = 48;
        photo.Effect = seed;
        ASSERT_GE(AppendPhoto(std::move(photo)), 0);
        ++seed;
    }
    AlbumHeader.PhotoCount = PhotoCount;
}

// An album of photos of the given sizes, named "Photo 1", "Photo 2", ...
inline void MakeSizedAlbum(const std::vector<QSize>& sizes)
{
    NewAlbumModel();
    SetStartupHeaderDefaults(AlbumHeader);
    int i = 0;
    for (const QSize& size : sizes) {
        TPhotoHeader1 photo;
        photo.Name.Set(QStringLiteral("Photo %1").arg(++i));
        photo.Photo = MakeTestJpeg(size.width(), size.height(), RgbColor(30 * i, 90, 200 - 30 * i));
        photo.Width = size.width();
        photo.Height = size.height();
        ASSERT_GE(AppendPhoto(std::move(photo)), 0);
    }
    AlbumHeader.PhotoCount = PhotoCount;
}
