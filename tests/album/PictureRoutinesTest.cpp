#include "album/PictureRoutines.h"

#include "platform/JpegImage.h"
#include "platform/PictureFile.h"
#include "platform/PictureOrientation.h"
#include "tests/BmpFixture.h"
#include "tests/JpegReference.h"
#include "tests/PhotoCompare.h"
#include "tests/TestSupport.h"
#include "tests/platform/PictureFixtures.h"

#include <gtest/gtest.h>

#include <QImage>

#include <cstdlib>
#include <set>
#include <string>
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

// A photo a camera stored sideways (EXIF orientation 6: stored 80 x 120,
// shown 120 x 80), in every format that carries the orientation. Read as
// stored, as the players draw a picture from outside, it is measured and
// drawn as its file holds it; read upright, as a photo is shown, its drawn
// size is asked with the size as shown and comes out exactly, whether the
// reader reduces the picture on its way there or not.
TEST(PictureRoutines, APictureReadUprightIsAskedAndMeasuredAsShown)
{
    struct Case {
        const char* What;
        JpegImage::Turn Turn;
        QSize Drawn;  // empty: its own size
        QSize Asked, Out;
        const char* Quadrants;
    };
    const QSize stored(80, 120), shown(120, 80);
    const Case cases[] = {
        {"as stored", JpegImage::Turn::AsStored, {}, stored, stored, "blue, yellow, red, green"},
        {"upright", JpegImage::Turn::Upright, {}, shown, shown, "red, blue, green, yellow"},
        {"upright, stretched", JpegImage::Turn::Upright, {36, 50}, shown, {36, 50}, "red, blue, green, yellow"},
        {"upright, reduced on the way", JpegImage::Turn::Upright, {14, 9}, shown, {14, 9}, "red, blue, green, yellow"},
    };
    const std::vector<QByteArray> files = MakeQuadrantTestFiles(shown.width(), shown.height(), 6);
    ASSERT_EQ(files.size(), PhotoFileFormats().size());
    const QString dir = MakeTestDir("upright");
    for (std::size_t i = 0; i < files.size(); ++i) {
        const QString file = dir + QStringLiteral("/photo%1.").arg(i) + QLatin1String(PhotoFileFormats()[i].Suffix);
        ASSERT_TRUE(WriteTestFile(file, files[i]));
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(PhotoFileFormats()[i].What) + ", " + c.What);
            QSize asked, held;
            QImage picture;
            ASSERT_TRUE(ReadPictureDrawn(
                file, [&](QSize size) { return asked = size, c.Drawn.isEmpty() ? size : c.Drawn; }, picture, nullptr,
                &held, c.Turn));
            EXPECT_EQ(asked, c.Asked);
            EXPECT_EQ(held, c.Asked);
            EXPECT_EQ(picture.size(), c.Out);
            EXPECT_EQ(QuadrantColours(picture, picture.rect()).toStdString(), c.Quadrants);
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

// An album photo is decoded for drawing as its decoder library decodes it:
// whole, byte for byte, where the decoder cannot reduce it on its way to the
// size it is drawn; else reduced and brought to exactly that size, within
// 40 dB of the whole photo scaled there; turned as it is shown either way.
TEST(PictureRoutines, APhotoIsDecodedWholeOrReducedToTheSizeItIsDrawn)
{
    struct Case {
        const char* What;
        int Width, Height;  // as stored
        int Orientation;
        QSize Drawn;        // asked with the upright size
        bool Whole;
    };
    const Case cases[] = {
        {"drawn at its size", 600, 400, 1, {600, 400}, true},
        {"drawn a little smaller", 600, 400, 1, {400, 267}, true},
        {"drawn larger", 300, 200, 1, {900, 600}, true},
        {"drawn at a third", 1200, 900, 1, {400, 300}, false},
        {"stretched flat", 1600, 1200, 1, {400, 100}, false},
        {"turned a quarter, drawn at a quarter", 1200, 800, 6, {200, 300}, false},
        {"turned a quarter, drawn a little smaller", 1200, 800, 8, {500, 750}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        QByteArray bytes = SmoothPhotoJpeg(c.Width, c.Height);
        if (c.Orientation != 1)
            bytes = WithExifOrientation(bytes, c.Orientation);
        JpegImage reference;
        Bitmap whole;
        ASSERT_TRUE(reference.LoadFromBytes(bytes) && reference.DecodeUpright(whole));
        const QSize upright(whole.Width(), whole.Height());
        QSize asked;
        Bitmap picture;
        QSize stored;
        ASSERT_TRUE(DecodeJpegForDrawing(
            bytes, [&](QSize size) { return asked = size, c.Drawn; }, picture, JpegImage::Turn::Upright, &stored));
        EXPECT_EQ(asked, upright);
        EXPECT_EQ(stored, upright);
        EXPECT_EQ(picture.Format(), PixelFormat::pf24bit);
        if (c.Whole) {
            EXPECT_TRUE(picture.ToQImage() == whole.ToQImage());
        } else {
            ASSERT_EQ(QSize(picture.Width(), picture.Height()), c.Drawn);
            const QImage scaled = whole.ToQImage().scaled(c.Drawn, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            EXPECT_GE(PsnrDb(scaled, picture.ToQImage()), 40.0);
        }
    }

    // As stored, the turn is left alone and the stored size asked.
    const QByteArray turned = WithExifOrientation(SmoothPhotoJpeg(1200, 800), 6);
    Bitmap stored;
    QSize size;
    ASSERT_TRUE(DecodeJpegForDrawing(turned, DrawnWithin(300), stored, JpegImage::Turn::AsStored, &size));
    EXPECT_EQ(size, QSize(1200, 800));
    EXPECT_EQ(QSize(stored.Width(), stored.Height()), QSize(300, 200));

    // Bytes that are no JPEG leave the picture alone and say why.
    Bitmap kept(5, 4);
    QString why;
    EXPECT_FALSE(DecodeJpegForDrawing(QByteArray("\xFF\xD8\xFF junk", 9), DrawnWithin(100), kept,
                                      JpegImage::Turn::Upright, nullptr, &why));
    EXPECT_EQ(kept.Width(), 5);
    EXPECT_FALSE(why.isEmpty());
}

// A few hundred bytes announcing 16384 x 16383 pixels hold what is drawn of
// them, not the 768 MiB of their whole decode.
TEST(PictureRoutines, APhotoAnnouncingAHugeSizeHoldsWhatIsDrawn)
{
    const QByteArray bytes = picturefixture::AnnouncingJpeg(16384, 16383);
    ASSERT_LT(bytes.size(), 1000);
    const bool measured = ResetPeakMemory();
    const double before = PeakMemoryMiB();
    Bitmap picture;
    QSize stored;
    ASSERT_TRUE(DecodeJpegForDrawing(bytes, DrawnWithin(1000), picture, JpegImage::Turn::Upright, &stored));
    EXPECT_EQ(stored, QSize(16384, 16383));
    EXPECT_EQ(QSize(picture.Width(), picture.Height()), QSize(1000, 1000));
    if (measured) {
        EXPECT_LT(PeakMemoryMiB() - before, 200.0);
    }
}

// The size a picture file announces (to layer sizes and every reader that
// sizes a canvas first), turned as its orientation asks, is the size its
// upright read gives, for every reader the
// program has, odd files among them: a GIF whose screen is 0 wide or high
// stands on the frame's extent, a frame past its screen is cut to it, a TIFF
// stored turned (Orientation 6) stands turned, its width its stored height,
// as a JPEG turned by its EXIF orientation does (its header announces the
// stored size, which the turn swaps), a TIFF
// of 12-bit samples is read by its samples; a file the read refuses before
// reading (a TIFF of 122 bytes announcing 65536 x 65536) announces nothing.
TEST(PictureRoutines, TheSizeAPictureAnnouncesIsTheSizeItReads)
{
    using namespace picturefixture;
    const QString dir = MakeTestDir("announced");
    const QImage picture = Pattern(23, 17), alpha = Pattern(23, 17, true);
    bmpfixture::Layout topDown;
    topDown.Width = 5;
    topDown.Height = -3;
    topDown.Data = QByteArray(3 * 16, '\x40');
    TiffLayout turned;
    turned.Orientation = ORIENTATION_RIGHTTOP;
    TiffSampleLayout twelveBits{PHOTOMETRIC_MINISBLACK, 12};
    struct Case {
        const char* Name;
        std::function<bool(const QString&)> Write;
        QSize Size;   // invalid: refused by the announcement and by the read
    };
    const auto bytes = [](const QByteArray& b) { return [b](const QString& f) { return WriteTestFile(f, b); }; };
    const auto qt = [](const QImage& image, const char* format) {
        return [image, format](const QString& f) { return image.save(f, format); };
    };
    const Case cases[] = {
        {"plain.png", qt(picture, "PNG"), QSize(23, 17)},
        {"interlaced.png", bytes(PngBytes(alpha, {PNG_COLOR_TYPE_RGB_ALPHA, 8, true})), QSize(23, 17)},
        {"plain.gif", bytes(GifBytes(alpha, false)), QSize(23, 17)},
        {"screen-0-wide.gif", bytes(GifBytes(Pattern(3, 3), false, QSize(0, 4))), QSize(3, 3)},
        {"screen-0x0.gif", bytes(GifBytes(Pattern(3, 3), true, QSize(0, 0), QPoint(2, 1))), QSize(5, 4)},
        {"frame-past-screen.gif", bytes(GifBytes(Pattern(6, 6), false, QSize(10, 8), QPoint(7, 5))), QSize(10, 8)},
        {"strips.tif", [&](const QString& f) { return WriteTiff(f, picture, {}); }, QSize(23, 17)},
        {"turned.tif", [&](const QString& f) { return WriteTiff(f, picture, turned); }, QSize(17, 23)},
        {"12-bit.tif",
         [&](const QString& f) { return WriteTiffSamples(f, 23, 17, twelveBits, [](int x, int, int) { return x / 22.0; }); },
         QSize(23, 17)},
        {"announcing-65536.tif", bytes(TiffAnnouncing(65536, 65536, 600)), QSize()},
        {"lossy.webp", bytes(WebpBytes(picture, false)), QSize(23, 17)},
        {"bottom-up.bmp", qt(picture, "BMP"), QSize(23, 17)},
        {"top-down.bmp", bytes(bmpfixture::Write(topDown)), QSize(5, 3)},
        {"photo.jpg", qt(picture, "JPEG"), QSize(23, 17)},
        {"other.ppm", qt(picture, "PPM"), QSize(23, 17)},
    };
    std::set<PictureFileKind> kinds;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const QString file = dir + QLatin1Char('/') + QLatin1String(c.Name);
        ASSERT_TRUE(c.Write(file));
        kinds.insert(PictureFileKindOf(file));
        QSize announced;
        QString why;
        const bool told = ReadPictureFileSize(file, announced, why);
        int w = 0, h = 0;
        const bool sized = GetImageSizeGdiPlus(file, w, h);
        QImage read;
        QSize stored;
        const bool ok = ReadPictureDrawn(file, DrawnWithin(0), read, &why, &stored, JpegImage::Turn::Upright);
        EXPECT_EQ(ok, c.Size.isValid()) << why.toStdString();
        EXPECT_EQ(told, ok);
        EXPECT_EQ(sized, ok);
        if (!ok)
            continue;
        EXPECT_EQ(stored, c.Size);
        EXPECT_EQ(read.size(), c.Size);
        EXPECT_EQ(UprightSize(announced, PictureFileOrientation(file)), c.Size);
        EXPECT_EQ(QSize(w, h), c.Size);
    }
    // Every reader is in the list above.
    EXPECT_EQ(kinds, (std::set<PictureFileKind>{PictureFileKind::Jpeg, PictureFileKind::Bmp, PictureFileKind::Png,
                                                PictureFileKind::Gif, PictureFileKind::Tiff, PictureFileKind::Webp,
                                                PictureFileKind::Other}));
}

// A TIFF of a few bytes announcing gigapixels (uncompressed, a strip a row,
// its one strip past its end) is refused with the reason before a row is
// read, by the read every wizard's picture goes through and by the
// thumbnail, which leaves its bitmap as it was: past the limit on a
// picture's pixels for its size, within it for its strips; a sibling whose
// strip lies in the file is refused for holding too few bytes.
TEST(PictureRoutines, ATiffOfAFewBytesAnnouncingGigapixelsIsRefusedWithTheReason)
{
    const QString dir = MakeTestDir("announcing");
    struct Case {
        QSize Announced;
        bool StripInFile;
        const char* Reason;
    };
    const Case cases[] = {
        {QSize(65536, 65536), false,
         "It announces 65536 x 65536 pixels, more than the 268,435,456 (16384 x 16384) a picture may have."},
        {QSize(16384, 16384), false, "Strip 1 of its picture starts past the end of the file."},
        {QSize(65536, 4096), true, "Strip 1 of its picture holds 4 bytes, too few for its 65536 x 1 pixels."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Reason);
        const QString file = dir + QStringLiteral("/announcing.tif");
        ASSERT_TRUE(WriteTestFile(file, picturefixture::TiffAnnouncing(quint32(c.Announced.width()),
                                                                       quint32(c.Announced.height()), 0, c.StripInFile)));
        const bool measured = ResetPeakMemory();
        const double before = PeakMemoryMiB();
        QImage picture;
        QString why;
        EXPECT_FALSE(ReadPictureDrawn(file, DrawnWithin(4096), picture, &why));
        EXPECT_EQ(why, QString::fromUtf8(c.Reason));
        Bitmap thumbnail = Bitmap::Filled(96, 96, PixelFormat::pf24bit, 0x5A);
        EXPECT_FALSE(LoadImageGdiPlus(file, thumbnail, true));
        EXPECT_EQ(At(thumbnail, 50, 50), qRgb(0x5A, 0x5A, 0x5A)) << "left as it was";
        if (measured) {
            EXPECT_LT(PeakMemoryMiB() - before, 64.0);
        }
    }
}

// A picture stored at a whole multiple of the size it is drawn at is drawn by
// that reduction alone: each drawn pixel the exact average of the block of
// the file's pixels it covers, with no scale after it.
TEST(PictureRoutines, APictureStoredAtAWholeMultipleOfItsDrawnSizeIsItsBlocksAveraged)
{
    using namespace picturefixture;
    const QString path = MakeTestDir(QStringLiteral("wholemultiple")) + QStringLiteral("/picture.png");
    ASSERT_TRUE(WriteTestFile(path, PngBytes(Pattern(400, 300, true), {PNG_COLOR_TYPE_RGB_ALPHA, 8})));
    const QImage whole = LibpngPicture(path);
    ASSERT_FALSE(whole.isNull());
    for (int k : {2, 4, 25}) {
        SCOPED_TRACE(k);
        QImage drawn;
        ASSERT_TRUE(ReadPictureDrawn(path, DrawnAt(QSize(400 / k, 300 / k)), drawn));
        EXPECT_EQ(MaxDifference(drawn, BoxAverage(whole, k)), 0);
    }
}
