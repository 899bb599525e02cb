#include "album/PictureRoutines.h"

#include "platform/JpegImage.h"
#include "tests/TestSupport.h"

#include <gtest/gtest.h>

#include <QImage>

#include <cstdlib>
#include <vector>

#include <jpeglib.h>

namespace {

// A CMYK JPEG as usually found: Adobe marker, values inverted.
QByteArray CmykJpeg(int width, int height)
{
    // Inverted red: C=0 M=1 Y=1 K=0.
    return WriteTestJpeg(width, height, 4, JCS_CMYK, JCS_YCCK, true, false, [width](int, unsigned char* row) {
        for (int x = 0; x < width; ++x) {
            row[x * 4] = 255;
            row[x * 4 + 1] = 0;
            row[x * 4 + 2] = 0;
            row[x * 4 + 3] = 255;
        }
    });
}

// Left half red, right half blue.
QImage TwoColours(int width, int height, QImage::Format format = QImage::Format_RGB32)
{
    QImage image(width, height, format);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, x < width / 2 ? qRgb(255, 0, 0) : qRgb(0, 0, 255));
    return image;
}

QString SaveJpeg(const QString& dir, const QImage& image)
{
    JpegImage jpeg;
    EXPECT_TRUE(jpeg.Encode(Bitmap::FromQImage(image, PixelFormat::pf24bit), 95));
    const QString path = dir + "/photo.jpg";
    EXPECT_TRUE(WriteTestFile(path, jpeg.Bytes()));
    return path;
}

QRgb At(const Bitmap& bmp, int x, int y)
{
    return bmp.ToQImage().pixel(x, y);
}

} // namespace

TEST(PictureRoutines, SizeOfPngJpegAndCmykPictures)
{
    const QString dir = MakeTestDir("pictures");
    const QString png = dir + "/p.png";
    ASSERT_TRUE(TwoColours(30, 20).save(png, "PNG"));
    const QString jpg = SaveJpeg(dir, TwoColours(41, 17));
    const QString cmyk = dir + "/cmyk.jpg";
    ASSERT_TRUE(WriteTestFile(cmyk, CmykJpeg(24, 12)));
    // The picture format is found from the content, not the name.
    const QString misnamed = dir + "/really-a-png.jpg";
    ASSERT_TRUE(TwoColours(7, 5).save(misnamed, "PNG"));

    struct Case {
        QString file;
        int width, height;
    };
    for (const Case& c : {Case{png, 30, 20}, Case{jpg, 41, 17}, Case{cmyk, 24, 12}, Case{misnamed, 7, 5}}) {
        int w = -1, h = -1;
        EXPECT_TRUE(GetImageSizeGdiPlus(c.file, w, h)) << c.file.toStdString();
        EXPECT_EQ(w, c.width);
        EXPECT_EQ(h, c.height);
    }
}

TEST(PictureRoutines, SizeOfUnreadableFilesIsAFailure)
{
    const QString dir = MakeTestDir("pictures");
    const QString garbage = dir + "/garbage.png";
    ASSERT_TRUE(WriteTestFile(garbage, QByteArray("this is no picture at all")));
    const QString truncated = dir + "/cut.jpg";
    ASSERT_TRUE(WriteTestFile(truncated, QByteArray("\xFF\xD8\xFF\xE0\x00\x10JFIF", 10)));
    for (const QString& file : {garbage, truncated, dir + "/missing.png"}) {
        int w = -1, h = -1;
        EXPECT_FALSE(GetImageSizeGdiPlus(file, w, h)) << file.toStdString();
        EXPECT_EQ(w, 0);
        EXPECT_EQ(h, 0);
    }
}

TEST(PictureRoutines, LoadTakesThePictureSizeOrScalesToTheBitmap)
{
    const QString dir = MakeTestDir("pictures");
    const QString png = dir + "/p.png";
    ASSERT_TRUE(TwoColours(40, 20).save(png, "PNG"));
    const QString jpg = SaveJpeg(dir, TwoColours(40, 20));

    for (const QString& file : {png, jpg}) {
        Bitmap bmp(3, 3, PixelFormat::pf8bit);
        ASSERT_TRUE(LoadImageGdiPlus(file, bmp, false)) << file.toStdString();
        EXPECT_EQ(bmp.Format(), PixelFormat::pf24bit);
        EXPECT_EQ(bmp.Width(), 40);
        EXPECT_EQ(bmp.Height(), 20);
        EXPECT_GT(qRed(At(bmp, 5, 10)), 230);
        EXPECT_LT(qBlue(At(bmp, 5, 10)), 25);
        EXPECT_GT(qBlue(At(bmp, 35, 10)), 230);

        for (int width : {15, 81}) {
            Bitmap scaled(width, 10, PixelFormat::pf32bit);
            ASSERT_TRUE(LoadImageGdiPlus(file, scaled, true));
            EXPECT_EQ(scaled.Format(), PixelFormat::pf24bit);
            EXPECT_EQ(scaled.Width(), width);
            EXPECT_EQ(scaled.Height(), 10);
            EXPECT_GT(qRed(At(scaled, 1, 5)), 230);
            EXPECT_GT(qBlue(At(scaled, width - 2, 5)), 230);
            // Smooth scaling blends across the edge between the halves.
            const QRgb edge = At(scaled, width / 2, 5);
            EXPECT_GT(qRed(edge), 40) << width;
            EXPECT_GT(qBlue(edge), 40) << width;
        }
    }
}

TEST(PictureRoutines, TransparentPartsShowTheBitmapAndFailuresLeaveItAlone)
{
    const QString dir = MakeTestDir("pictures");
    QImage clear(8, 8, QImage::Format_ARGB32);
    clear.fill(qRgba(0, 0, 0, 0));
    clear.setPixel(0, 0, qRgba(255, 0, 0, 255));
    const QString png = dir + "/clear.png";
    ASSERT_TRUE(clear.save(png, "PNG"));
    Bitmap bmp(8, 8);
    bmp.Fill(RgbColor(0, 255, 0));
    ASSERT_TRUE(LoadImageGdiPlus(png, bmp, true));
    EXPECT_EQ(At(bmp, 5, 5) & 0xFFFFFF, qRgb(0, 255, 0) & 0xFFFFFF);
    EXPECT_EQ(At(bmp, 0, 0) & 0xFFFFFF, qRgb(255, 0, 0) & 0xFFFFFF);

    const QString garbage = dir + "/garbage.jpg";
    ASSERT_TRUE(WriteTestFile(garbage, QByteArray("\xFF\xD8\xFF garbage", 11)));
    Bitmap kept(5, 4, PixelFormat::pf8bit);
    EXPECT_FALSE(LoadImageGdiPlus(garbage, kept, false));
    EXPECT_FALSE(LoadImageGdiPlus(dir + "/missing.png", kept, false));
    EXPECT_EQ(kept.Width(), 5);
    EXPECT_EQ(kept.Format(), PixelFormat::pf8bit);
}

TEST(PictureRoutines, CmykLoadsInItsColoursAndIsRecognised)
{
    const QString dir = MakeTestDir("pictures");
    const QString cmyk = dir + "/cmyk.jpg";
    ASSERT_TRUE(WriteTestFile(cmyk, CmykJpeg(16, 16)));
    const QString rgb = SaveJpeg(dir, TwoColours(16, 16));
    const QString png = dir + "/p.png";
    ASSERT_TRUE(TwoColours(4, 4).save(png, "PNG"));

    EXPECT_TRUE(IsCmykImage(cmyk));
    EXPECT_FALSE(IsCmykImage(rgb));
    EXPECT_FALSE(IsCmykImage(png));
    EXPECT_FALSE(IsCmykImage(dir + "/missing.jpg"));

    Bitmap bmp;
    ASSERT_TRUE(LoadImageGdiPlus(cmyk, bmp, false));
    EXPECT_GT(qRed(At(bmp, 8, 8)), 240);
    EXPECT_LT(qGreen(At(bmp, 8, 8)), 15);
}
