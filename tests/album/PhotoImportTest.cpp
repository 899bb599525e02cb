/*
 * Writes small pictures of known content to a test directory, passes them through AddPicture or
 * AddPictures, and compares what lands in the global Photos with the source. An import result
 * carries Ok, an error text and an index into Photos; the tests check Ok before they use the
 * index. The size limit, date parsing, bitmap reader, thumbnails and file preview are also called
 * directly. The album and the scaling switches are global, so the fixture resets them around its
 * tests. Stored photos are JPEGs, so colours are compared with a tolerance, or exactly against a
 * reference encoded the same way.
 */
#include "album/AlbumModel.h"
#include "album/AppState.h"
#include "platform/Bitmap.h"
#include "platform/BmpStream.h"
#include "platform/JpegImage.h"
#include "album/PhotoImport.h"
#include "album/PhotoPreview.h"
#include "album/PictureRoutines.h"
#include "tests/TestSupport.h"
#include "tests/platform/AnnouncingPictures.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

// Makes a JPEG of one flat colour. A TColor holds red in its lowest byte, so 0x2040C0 is red C0,
// green 40, blue 20. A failed encode gives an empty array, which the callers see only as a failed
// import.
QByteArray JpegOf(int w, int h, TColor colour, int quality = 90)
{
    Bitmap bmp(w, h, PixelFormat::pf24bit);
    bmp.Fill(colour);
    JpegImage jpeg;
    return jpeg.Encode(bmp, quality) ? jpeg.Bytes() : QByteArray();
}

// A picture file with noise so that it is more than a few hundred bytes.
QByteArray NoisyJpeg(int w, int h)
{
    Bitmap bmp(w, h, PixelFormat::pf24bit);
    for (int y = 0; y < h; ++y) {
        std::uint8_t* row = bmp.ScanLine(y);
        // A row has three bytes a pixel, so the loop runs over w * 3 bytes and leaves any padding
        // alone. Byte 10 of row 2 gets 70 + 26 + 20 % 11 = 105; the mask wraps larger sums into
        // one byte.
        for (int x = 0; x < w * 3; ++x)
            row[x] = static_cast<std::uint8_t>((x * 7 + y * 13 + (x * y) % 11) & 0xFF);
    }
    JpegImage jpeg;
    return jpeg.Encode(bmp, 90) ? jpeg.Bytes() : QByteArray();
}

// Fixture for tests that change the album. The switches are put back both before and after a test,
// because several tests leave AutoScalePhoto false and would otherwise change how a later import
// behaves.
class PhotoImportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        NewAlbumModel();
        AutoScalePhoto = true;
        ScaleFor2160P = false;
        dir = MakeTestDir(QStringLiteral("import"));
    }
    void TearDown() override
    {
        NewAlbumModel();
        AutoScalePhoto = true;
        ScaleFor2160P = false;
    }
    // Writes bytes under the test directory and returns the full path. A failed write is only an
    // EXPECT, since a gtest ASSERT cannot be used in a function that returns a value; the test
    // then goes on with the path.
    QString File(const QString& name, const QByteArray& bytes)
    {
        const QString path = dir + "/" + name;
        EXPECT_TRUE(WriteTestFile(path, bytes));
        return path;
    }
    QString dir;
};

TEST(PhotoLimit, FittingKeepsTheAspectRatio)
{
    // The side that needs the stronger reduction sets the scale. For 4000 x 3000 the height does:
    // 1080 / 3000 is 0.36, so the width becomes 1440. For 5000 x 2813 the height again wins by a
    // hair, and 5000 * 2160 / 2813 = 3839.3 gives 3839, not 3840.
    struct Case { int w, h; QSize limit; QSize fitted; };
    const Case cases[] = {
        {4000, 3000, {1920, 1080}, {1440, 1080}},
        {6000, 2000, {1920, 1080}, {1920, 640}},
        {5000, 2813, {3840, 2160}, {3839, 2160}},
        {2400, 1600, {1920, 1080}, {1620, 1080}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FitToLimit(c.w, c.h, c.limit), c.fitted) << c.w << "x" << c.h;
    // This test does not use the fixture, so it has to set the switch back itself before it ends.
    ScaleFor2160P = true;
    EXPECT_EQ(PhotoSizeLimit(), QSize(3840, 2160));
    ScaleFor2160P = false;
    const QSize limit = PhotoSizeLimit();
    // Without the 2160P switch only a lower bound is promised. Tests that need the limit therefore
    // ask PhotoSizeLimit() instead of assuming 1920 x 1080.
    EXPECT_GE(limit.width(), 1920);
    EXPECT_GE(limit.height(), 1080);
}

TEST(PhotoDates, LooseParsingAcceptsTheUsualSeparators)
{
    // The fallback is an arbitrary value that none of the valid texts yields, so a case that
    // returns it shows that parsing gave up.
    const TDateTime def = 12345.5;
    const TDateTime may6 = DateTimeFromQt(QDateTime(QDate(2021, 5, 6), QTime(7, 8, 9)));
    struct Case { const char* text; TDateTime expected; };
    // A missing time means midnight, single digits are accepted for month, day and hour, and both
    // unreadable and empty text give the fallback.
    const Case cases[] = {
        {"2021:05:06 07:08:09", may6},
        {"2021-5-6 7:08:09", may6},
        {"2021/05/06 07:08:09", may6},
        {"2021.05.06 07:08:09", may6},
        {"2021-05-06", DateTimeFromQt(QDateTime(QDate(2021, 5, 6), QTime(0, 0)))},
        {"not a date", def},
        {"", def},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(ParseDateTimeLoose(QString::fromUtf8(c.text), def), c.expected) << c.text;
    EXPECT_DOUBLE_EQ(ParseShootingTimeEdit(QStringLiteral("2021年5月6日 07:08:09"), def), may6);
    QString text = QStringLiteral("2021:05:06 07:08:09");
    // The text is changed in place, and only the separators of the date: the colons between hours,
    // minutes and seconds stay.
    NormalizeDateSeparators(QLatin1Char('/'), text);
    EXPECT_EQ(text, QStringLiteral("2021/05/06 07:08:09"));
}

TEST_F(PhotoImportTest, TinyFilesAreRefusedAndBrokenOnesFail)
{
    const QByteArray jpeg = NoisyJpeg(64, 48);
    // Makes sure that the cut to 499 bytes below really removes something, so the tiny file is the
    // start of a good JPEG and not a whole one.
    ASSERT_GT(jpeg.size(), 600);
    EXPECT_FALSE(AddPicture(File("tiny.jpg", jpeg.left(499)), true).Ok);
    EXPECT_FALSE(AddPicture(File("garbage.png", QByteArray(800, 'x')), true).Ok);
    // A damaged JPEG is reported by the import itself.
    const PhotoImportResult broken =
        AddPicture(File("broken.jpg", QByteArray("\xFF\xD8\xFF", 3) + QByteArray(800, 'x')), false);
    // FF D8 FF is how a JPEG starts, so these bytes pass for a JPEG until they are decoded. The
    // error text differs from the one for a file of no known kind, which is checked with text.jpg
    // further down.
    EXPECT_FALSE(broken.Ok);
    EXPECT_TRUE(broken.ErrorText.startsWith(QStringLiteral("Failed to load images:")));
    EXPECT_FALSE(AddPicture(dir + "/missing.jpg", true).Ok);
    // A failed import must leave no entry behind, not even an empty one.
    EXPECT_EQ(PhotoCount, 0);
}

TEST_F(PhotoImportTest, SmallJpegKeepsItsBytesOthersAreReencoded)
{
    const QByteArray jpeg = NoisyJpeg(320, 240);
    // The picture is far below the limit, so the scaling switch must make no difference: both
    // rounds have to store the very bytes of the file. The name kept is the file name without its
    // ending.
    for (bool autoScale : {true, false}) {
        AutoScalePhoto = autoScale;
        const PhotoImportResult r = AddPicture(File("same.jpg", jpeg), true);
        ASSERT_TRUE(r.Ok) << autoScale;
        EXPECT_EQ(Photos[r.Index].Photo, jpeg) << "a JPEG needing no scaling is stored as it is";
        EXPECT_EQ(Photos[r.Index].Width, 320);
        EXPECT_EQ(Photos[r.Index].Name.Get(), QStringLiteral("same"));
    }
    AutoScalePhoto = true;
    // ".jpeg" within the limit is redrawn.
    const PhotoImportResult redrawn = AddPicture(File("other.jpeg", jpeg), true);
    ASSERT_TRUE(redrawn.Ok);
    // Only the bytes have to differ here; the same content under .jpg was stored untouched above,
    // so the ending matters for this shortcut.
    EXPECT_NE(Photos[redrawn.Index].Photo, jpeg);
    EXPECT_EQ(Photos[redrawn.Index].Width, 320);
    // A PNG becomes a JPEG of the same size.
    QImage png(200, 100, QImage::Format_RGB32);
    png.fill(QColor(10, 200, 30));
    // Dots the plain green so that the PNG does not compress to almost nothing. The remainder
    // keeps the row inside the 100 rows: column 150 gets its dot in row 50.
    for (int x = 0; x < 200; x += 3)
        png.setPixelColor(x, x % 100, Qt::black);
    const QString pngPath = dir + "/pic.png";
    ASSERT_TRUE(png.save(pngPath));
    const PhotoImportResult fromPng = AddPicture(pngPath, true);
    ASSERT_TRUE(fromPng.Ok);
    // FF D8 is the start marker of a JPEG, which shows that the PNG bytes themselves were not
    // stored.
    EXPECT_TRUE(Photos[fromPng.Index].Photo.startsWith("\xFF\xD8"));
    EXPECT_EQ(Photos[fromPng.Index].Width, 200);
    EXPECT_EQ(Photos[fromPng.Index].Height, 100);
    // The count is held twice, in the album header and in the global, and the imports have to keep
    // both in step.
    EXPECT_EQ(AlbumHeader.PhotoCount, PhotoCount);
}

// The stored photo of an import, decoded: its colour left and right of the middle.
void ExpectLeftRightColours(const QByteArray& photo, QColor left, QColor right)
{
    // A failed ASSERT leaves only this helper, not the test that called it; the failure is still
    // recorded.
    JpegImage stored;
    ASSERT_TRUE(stored.LoadFromBytes(photo));
    Bitmap decoded;
    ASSERT_TRUE(stored.Decode(decoded));
    const int y = decoded.Height() / 2;
    // Samples the middle row at a quarter and at three quarters of the width, columns 75 and 225
    // of 300, well away from the edge between the colours where JPEG blurs them.
    for (const auto& [x, colour] : {std::pair{decoded.Width() / 4, left}, std::pair{decoded.Width() * 3 / 4, right}}) {
        // Pixels are three bytes in the order blue, green, red, hence red is read from px[2]. The
        // tolerance of 12 covers the noise of up to 4 in the source as well as the loss of JPEG
        // encoding.
        const std::uint8_t* px = decoded.ScanLine(y) + 3 * x;
        EXPECT_NEAR(px[2], colour.red(), 12) << x;
        EXPECT_NEAR(px[1], colour.green(), 12) << x;
        EXPECT_NEAR(px[0], colour.blue(), 12) << x;
    }
}

// Red on the left, blue on the right, with a little noise so that even a
// lossless file is not tiny.
QImage TwoColourPicture(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    // The fixed seed gives the same picture on every run, so a failure can be repeated.
    std::uint32_t seed = 12345;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // A linear congruential step in unsigned arithmetic, where overflow wraps by
            // definition. The higher bits are taken below because the low bits of such a generator
            // repeat quickly.
            seed = seed * 1103515245u + 12345u;
            // The noise lies between -4 and 4, so no channel leaves 0 to 255: the largest is 220 +
            // 4 = 224 and the smallest 20 - 4 = 16.
            const int n = static_cast<int>((seed >> 16) % 9) - 4;
            image.setPixelColor(x, y, x < w / 2 ? QColor(220 + n, 22 - n, 30 + n) : QColor(20 - n, 40 + n, 212 + n));
        }
    return image;
}

TEST_F(PhotoImportTest, TiffAndWebpPhotosAreImported)
{
    const QImage picture = TwoColourPicture(300, 200);
    struct Case {
        const char* name;
        const char* format;
    };
    // The first entry names its type so that the compiler can deduce the element type of the list;
    // the others may then be plain braces.
    for (const Case c : {Case{"photo.tif", "tiff"}, {"photo.tiff", "tiff"}, {"photo.webp", "webp"}}) {
        const QString path = dir + "/" + c.name;
        QImageWriter writer(path, c.format);
        writer.setQuality(100);
        // Qt writes TIFF and WebP through image format plugins. Where one is not installed the
        // test stops here with the writer's own message instead of a puzzling import failure.
        ASSERT_TRUE(writer.write(picture)) << c.name << ": " << writer.errorString().toStdString();
        for (bool autoScale : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (autoScale ? " scaled" : " as it is"));
            AutoScalePhoto = autoScale;
            const PhotoImportResult r = AddPicture(path, true);
            ASSERT_TRUE(r.Ok) << r.ErrorText.toStdString();
            EXPECT_EQ(QSize(Photos[r.Index].Width, Photos[r.Index].Height), QSize(300, 200));
            EXPECT_EQ(Photos[r.Index].Name.Get(), QStringLiteral("photo"));
            ExpectLeftRightColours(Photos[r.Index].Photo, QColor(220, 22, 30), QColor(20, 40, 212));
        }
    }
}

TEST_F(PhotoImportTest, TheContentDecidesTheReaderNotTheName)
{
    const QString pngAsJpg = dir + "/png.jpg";
    // The explicit format overrides the ending, so this is PNG data in a file named .jpg.
    ASSERT_TRUE(TwoColourPicture(240, 160).save(pngAsJpg, "PNG"));
    const QByteArray jpeg = NoisyJpeg(320, 240);
    const QString realJpg = File("real.jpg", jpeg);
    const QString jpegAsPng = File("jpeg.png", jpeg);
    const QString text = File("text.jpg", QByteArray(800, 't'));
    for (bool autoScale : {true, false}) {
        for (bool smooth : {true, false}) {
            SCOPED_TRACE(QString("auto scale %1, smooth %2").arg(autoScale).arg(smooth).toStdString());
            AutoScalePhoto = autoScale;
            PhotoImportResult r = AddPicture(pngAsJpg, smooth);
            ASSERT_TRUE(r.Ok) << r.ErrorText.toStdString();
            EXPECT_EQ(QSize(Photos[r.Index].Width, Photos[r.Index].Height), QSize(240, 160));
            ExpectLeftRightColours(Photos[r.Index].Photo, QColor(220, 22, 30), QColor(20, 40, 212));

            // A real JPEG keeps the JPEG path: its bytes are stored as they are.
            r = AddPicture(realJpg, smooth);
            ASSERT_TRUE(r.Ok);
            EXPECT_EQ(Photos[r.Index].Photo, jpeg);

            // For a JPEG under a .png name only success and width are fixed; whether its bytes are
            // kept or encoded again is left open.
            r = AddPicture(jpegAsPng, smooth);
            ASSERT_TRUE(r.Ok);
            EXPECT_EQ(Photos[r.Index].Width, 320);

            // Not a picture: the import says so.
            r = AddPicture(text, smooth);
            EXPECT_FALSE(r.Ok);
            // The bytes do not begin like a JPEG, so in spite of the .jpg name the import gives
            // this message and not the one for a damaged JPEG.
            EXPECT_EQ(r.ErrorText, QStringLiteral("It is not a picture the program can read."));
        }
    }
}

TEST_F(PhotoImportTest, LargePhotosAreScaledIntoTheLimitOnlyWhenAsked)
{
    const QByteArray big = JpegOf(2400, 1600, 0x2040C0);
    const QString path = File("big.jpg", big);
    // With scaling off the photo enters a new album as entry 0 at its full size. That entry is
    // needed again at the end of the test, so it has to be added first.
    AutoScalePhoto = false;
    PhotoImportResult r = AddPicture(path, true);
    ASSERT_TRUE(r.Ok);
    EXPECT_EQ(Photos[r.Index].Width, 2400);

    AutoScalePhoto = true;
    // With a limit of 1920 x 1080 this is 1620 x 1080, the height being the tighter side: 1080 /
    // 1600 = 0.675.
    const QSize expected = FitToLimit(2400, 1600, PhotoSizeLimit());
    for (bool smooth : {true, false}) {
        r = AddPicture(path, smooth);
        ASSERT_TRUE(r.Ok);
        EXPECT_EQ(QSize(Photos[r.Index].Width, Photos[r.Index].Height), expected) << smooth;
        JpegImage stored;
        ASSERT_TRUE(stored.LoadFromBytes(Photos[r.Index].Photo));
        EXPECT_EQ(QSize(stored.Width(), stored.Height()), expected);
        Bitmap decoded;
        // An eighth of the size is enough, because the picture is one flat colour and only its
        // middle pixel is looked at.
        ASSERT_TRUE(stored.Decode(decoded, JpegScale::Eighth));
        const std::uint8_t* px = decoded.ScanLine(decoded.Height() / 2) + 3 * (decoded.Width() / 2);
        EXPECT_NEAR(px[0], 0x20, 4);  // blue
        EXPECT_NEAR(px[1], 0x40, 4);
        EXPECT_NEAR(px[2], 0xC0, 4);
    }
    // The scaled copies already fit, so entry 0 is the one that is still too large. Once it is
    // shrunk no photo may exceed the limit.
    EXPECT_TRUE(AnyPhotoLargerThan(PhotoSizeLimit()));
    ASSERT_TRUE(ShrinkPhotoToLimit(0, PhotoSizeLimit()));
    EXPECT_EQ(QSize(Photos[0].Width, Photos[0].Height), expected);
    EXPECT_FALSE(AnyPhotoLargerThan(PhotoSizeLimit()));
}

TEST_F(PhotoImportTest, BitmapWithAZeroImageSizeFieldIsRepaired)
{
    QImage image(40, 30, QImage::Format_RGB888);
    image.fill(QColor(250, 0, 0));
    const QString path = dir + "/zero.bmp";
    ASSERT_TRUE(image.save(path, "BMP"));
    QByteArray bytes = ReadTestFile(path);
    const std::uint32_t zero = 0;
    // Offset 34 is the image size field of a BMP: 14 bytes of file header and 20 into the info
    // header. Zero is allowed there for uncompressed rows, so such a file has to import.
    std::memcpy(bytes.data() + 34, &zero, 4);
    ASSERT_TRUE(WriteTestFile(path, bytes));
    AutoScalePhoto = false;
    const PhotoImportResult r = AddPicture(path, true);
    ASSERT_TRUE(r.Ok);
    EXPECT_EQ(Photos[r.Index].Width, 40);
    // The repair may happen only in memory; a user's own file must come out of an import byte for
    // byte as it was.
    EXPECT_EQ(ReadTestFile(path), bytes) << "the file itself is not changed";
}

// Uncompressed rows that the file does not hold: a 169-byte file claiming
// 5 x 2,161,410 pixels took seconds to make into a picture. Such a bitmap is
// refused; a complete one still reads.
TEST_F(PhotoImportTest, BitmapWithoutItsRowsIsRefused)
{
    QImage image(5, 3, QImage::Format_RGB888);
    image.fill(QColor(0, 0, 250));
    const QString path = dir + "/rows.bmp";
    ASSERT_TRUE(image.save(path, "BMP"));
    const QByteArray bytes = ReadTestFile(path);
    Bitmap bitmap;
    // The untouched file has to load first; otherwise the refusals below could come from the base
    // file and not from the changed fields.
    ASSERT_TRUE(LoadBmpRepaired(path, bitmap));
    EXPECT_EQ(bitmap.Width(), 5);

    QByteArray tall = bytes;
    const std::int32_t height = 2161410;
    // Offset 22 is the height in the info header. The file still holds three rows, so the claimed
    // height is not backed by data.
    std::memcpy(tall.data() + 22, &height, 4);
    // Five pixels of three bytes are padded to 16 bytes a row. Taking away four leaves 12, which
    // cuts into the pixels and not just into the padding.
    QByteArray cut = bytes.left(bytes.size() - 4); // the last row is short
    // Headers no bitmap has, which the readers took seconds over: a depth of
    // 0 for plain rows, a depth of 26,189, an unknown coding, a negative width.
    auto withField = [&](int offset, std::uint32_t value, int length) {
        QByteArray b = bytes;
        std::memcpy(b.data() + offset, &value, static_cast<std::size_t>(length));
        return b;
    };
    const QByteArray noDepth = withField(28, 0, 2);
    const QByteArray oddDepth = withField(28, 26189, 2);
    const QByteArray oddCoding = withField(30, 0x50000025u, 4);
    // Read as a signed 32-bit number this width is -2147483594.
    const QByteArray negativeWidth = withField(18, 0x80000036u, 4);
    // Rows whose bytes overflow 64 bits when width, depth and height are multiplied.
    QByteArray vast = withField(18, 0x7fffffffu, 4);
    // The height becomes the lowest signed 32-bit value, whose size is 2^31. With a width of 2^31
    // - 1 and 24 bits a pixel the product is about 1.1 * 10^20, beyond even an unsigned 64-bit
    // number.
    std::memcpy(vast.data() + 22, "\x00\x00\x00\x80", 4);
    for (const QByteArray& bad : {tall, cut, noDepth, oddDepth, oddCoding, negativeWidth, vast}) {
        ASSERT_TRUE(WriteTestFile(path, bad));
        // The bitmap still holds the good picture from above, so the return value has to tell the
        // failure. The header reader is asked separately, because it must refuse the same bytes
        // before any rows are read.
        EXPECT_FALSE(LoadBmpRepaired(path, bitmap)) << bad.size();
        BmpInfo info;
        EXPECT_FALSE(ReadBmpHeader(bad, info));
    }
}

TEST_F(PhotoImportTest, ShootingTimeComesFromExifElseTheFile)
{
    const QString plain = File("plain.jpg", NoisyJpeg(64, 48));
    PhotoImportResult r = AddPicture(plain, true);
    ASSERT_TRUE(r.Ok);
    const QDateTime fileTime = QFileInfo(plain).lastModified();
    // Without an Exif date the file's modification time is used. Two seconds either way are
    // allowed for rounding between the two time types.
    EXPECT_LE(std::abs(DateTimeToQt(Photos[r.Index].ShootTime).secsTo(fileTime)), 2);

    // Skipping here and not at the start keeps the file time check running on machines without
    // exiftool.
    if (QStandardPaths::findExecutable(QStringLiteral("exiftool")).isEmpty())
        GTEST_SKIP() << "exiftool is not installed";
    const QString tagged = File("tagged.jpg", NoisyJpeg(64, 48));
    ASSERT_EQ(RunProgram(QStringLiteral("exiftool"), {QStringLiteral("-q"), QStringLiteral("-overwrite_original"),
                                                      QStringLiteral("-DateTimeOriginal=2019:12:24 18:30:00"), tagged}),
              0);
    // The date is the photo's whatever its name: a JPEG named as another kind
    // or with no ending keeps it too.
    const QByteArray bytes = ReadTestFile(tagged);
    // The bytes were read before the loop because its first name overwrites the tagged file. These
    // files are written just now, so a date in 2019 can only come from the Exif data.
    for (const char* name : {"tagged.jpg", "tagged.png", "tagged", "tagged.JPEG"}) {
        const QString path = File(name, bytes);
        r = AddPicture(path, true);
        ASSERT_TRUE(r.Ok) << name;
        EXPECT_EQ(DateTimeToQt(Photos[r.Index].ShootTime), QDateTime(QDate(2019, 12, 24), QTime(18, 30))) << name;
    }
}

TEST_F(PhotoImportTest, ThumbnailFramesAndCentresThePhoto)
{
    // 0x0000FF is red, since the lowest byte of a TColor is red; that is why the centre is
    // expected to be strongly red further down.
    const QString path = File("wide.jpg", JpegOf(400, 200, 0x0000FF, 95));
    const PhotoImportResult r = AddPicture(path, true);
    ASSERT_TRUE(r.Ok);
    QImage thumb;
    ASSERT_TRUE(GetZoomBmp(r.Index, 128, true, thumb));
    ASSERT_EQ(thumb.size(), QSize(128, 128));
    // The frame is drawn on the thumbnail itself and never passes through JPEG, so its two greys
    // can be compared exactly.
    EXPECT_EQ(thumb.pixelColor(0, 0), QColor(0x80, 0x80, 0x80));
    EXPECT_EQ(thumb.pixelColor(1, 1), QColor(0xC0, 0xC0, 0xC0));
    // A 2 : 1 photo in a square of 128 is at most 64 rows high. Centred, it starts no higher than
    // row 32, so row 10 has to be background.
    EXPECT_EQ(thumb.pixelColor(64, 10), QColor(Qt::white)) << "a wide photo leaves white bands";
    const QColor centre = thumb.pixelColor(64, 64);
    EXPECT_GT(centre.red(), 240);
    EXPECT_LT(centre.green(), 16);
    // A photo whose bytes do not decode has no thumbnail.
    TPhotoHeader1 bad;
    bad.Photo = QByteArray(100, 'z');
    const int badIndex = AppendPhoto(std::move(bad));
    EXPECT_FALSE(GetZoomBmp(badIndex, 128, true, thumb));
}

TEST_F(PhotoImportTest, PastedBitmapsAndReplacedPictures)
{
    Bitmap bmp(50, 40, PixelFormat::pf24bit);
    bmp.Fill(0x00FF00);
    const int index = AddBitmapPhoto(bmp, QStringLiteral("Unnamed"));
    ASSERT_GE(index, 0);
    EXPECT_EQ(Photos[index].Name.Get(), QStringLiteral("Unnamed"));
    EXPECT_EQ(Photos[index].Width, 50);
    // A TDateTime counts days, so 1 / 86400 is one second and the margin is five. A pasted bitmap
    // has no file or Exif date, hence the current time.
    EXPECT_NEAR(Photos[index].ShootTime, NowDateTime(), 1.0 / 86400 * 5);

    // Cleared so that the check below sees the flag set by the replacement and not one left over
    // from adding the photo.
    AlbumModified = false;
    Bitmap other(30, 20, PixelFormat::pf24bit);
    other.Fill(0xFF0000);
    ASSERT_TRUE(UpdatePictureData(index, other));
    EXPECT_EQ(Photos[index].Width, 30);
    EXPECT_TRUE(AlbumModified);
    // The album holds one photo, so the next index has no entry and the call has to refuse it.
    EXPECT_FALSE(UpdatePictureData(index + 1, other));
}

// A photo a camera stored sideways comes as a JPEG, a PNG or a WebP (lossy or
// lossless, with alpha or without), tagged by exiftool with any of the eight
// orientations, a SHORT, or of another integer type as cameras write it too
// (BYTE, SBYTE, SSHORT, LONG, SLONG). The Add command stores it upright and
// measured upright (fitted into the limit by its upright size when it is
// larger), whether photos are scaled automatically or not; its thumbnail and
// the open dialog's preview of the file stand upright too. The turns the
// fixtures were stored with are checked apart: ImageMagick shows the JPEGs
// upright.
TEST_F(PhotoImportTest, EveryFormatsPhotoStandsUprightWhateverItsOrientation)
{
    const QSize limit = PhotoSizeLimit();
    struct Case {
        std::string What;
        QString File;
        QSize Shown;  // as the album keeps it
    };
    // This list and files run in parallel: the case at a position describes the file at the same
    // position, and the results of AddPictures are matched to them by that number.
    std::vector<Case> cases;
    QStringList files;
    // Adds one file for each known format, in the order of PhotoFileFormats(). The size given is
    // the upright one; type 3 is SHORT, the usual type of the orientation tag. Shown becomes the
    // fitted size when the picture exceeds the limit.
    const auto make = [&](int orientation, QSize shown, unsigned type = 3) {
        const std::vector<QByteArray> made = MakeQuadrantTestFiles(shown.width(), shown.height(), orientation, type);
        ASSERT_EQ(made.size(), PhotoFileFormats().size()) << orientation << " of type " << type;
        const bool large = shown.width() > limit.width() || shown.height() > limit.height();
        for (std::size_t i = 0; i < made.size(); ++i) {
            const PhotoFileFormat& format = PhotoFileFormats()[i];
            files << File(QStringLiteral("f%1.%2").arg(files.size()).arg(QLatin1String(format.Suffix)), made[i]);
            cases.push_back({std::string(format.What) + ", orientation " + std::to_string(orientation) +
                                 (type != 3 ? " of EXIF type " + std::to_string(type) : "") + (large ? ", fitted" : ""),
                             files.back(), large ? FitToLimit(shown.width(), shown.height(), limit) : shown});
        }
    };
    // Too large on both sides and of another shape than the limit: for 1920 x 1080 it is 2000 x
    // 1200, which fits as 1800 x 1080.
    const QSize large(limit.width() + 80, limit.height() + 120);
    // An ASSERT inside the lambda leaves only the lambda. The wrapper turns that into an end of
    // the test, so that no incomplete list is used below.
    for (int orientation = 1; orientation <= 8; ++orientation)
        ASSERT_NO_FATAL_FAILURE(make(orientation, QSize(96, 60)));
    // Orientation 7 swaps width and height, so a 2000 x 1200 photo is stored as 1200 x 2000.
    // Fitting it by the stored size would give 648 x 1080 instead of 1800 x 1080, which the size
    // check would catch.
    ASSERT_NO_FATAL_FAILURE(make(7, large));
    // The other integer types: BYTE, SBYTE, SSHORT, LONG, SLONG.
    const std::pair<unsigned, int> typed[] = {{1, 5}, {6, 2}, {8, 8}, {4, 7}, {9, 6}};
    for (const auto& [type, orientation] : typed)
        ASSERT_NO_FATAL_FAILURE(make(orientation, QSize(96, 60), type));
    // Four different colours in a fixed order tell all eight orientations apart, since any turn or
    // mirroring moves at least two of them.
    const auto expectUpright = [](const QImage& image, const QRect& area) {
        EXPECT_EQ(QuadrantColours(image, area).toStdString(), "red, blue, green, yellow");
        EXPECT_EQ(QuadrantMarkerColour(image, area).toStdString(), "white");
    };
    for (const Case& c : cases) {
        if (!c.File.endsWith(QLatin1String(".jpg")))
            continue;
        SCOPED_TRACE(c.What + ", as ImageMagick shows it");
        const QString shown = c.File + QStringLiteral(".png");
        ASSERT_EQ(RunProgram(QStringLiteral("convert"), {c.File, QStringLiteral("-auto-orient"), shown}), 0);
        const QImage image(shown);
        expectUpright(image, image.rect());
    }
    for (bool autoScale : {true, false}) {
        AutoScalePhoto = autoScale;
        NewAlbumModel();
        std::vector<PhotoImportResult> added(std::size_t(files.size()));
        // The callback is given the position of the file in the list, so a result lands beside its
        // case even if it is not reported in order.
        AddPictures(files, true, [&](int i, const PhotoImportResult& r) { added[std::size_t(i)] = r; });
        for (std::size_t i = 0; i < cases.size(); ++i) {
            const Case& c = cases[i];
            SCOPED_TRACE(c.What + (autoScale ? ", scaled automatically" : ", as it is"));
            ASSERT_TRUE(added[i].Ok) << added[i].ErrorText.toStdString();
            const TPhotoHeader1& photo = Photos[added[i].Index];
            JpegImage stored;
            Bitmap decoded;
            ASSERT_TRUE(stored.LoadFromBytes(photo.Photo) && stored.DecodeUpright(decoded));
            // Shown holds the fitted size of a large photo. With scaling off that photo keeps its
            // full size instead; the small ones, 96 wide, are the same in both rounds.
            const QSize kept = autoScale || c.Shown.width() <= 96 ? c.Shown : large;
            EXPECT_EQ(QSize(stored.UprightWidth(), stored.UprightHeight()), kept);
            // For a JPEG file the album entry is compared with the plain size of the stored JPEG,
            // not the upright one; for the other formats it has to be the upright size.
            EXPECT_EQ(QSize(photo.Width, photo.Height),
                      c.File.endsWith(QLatin1String(".jpg")) ? QSize(stored.Width(), stored.Height()) : kept);
            const QImage image = decoded.ToQImage();
            expectUpright(image, image.rect());
            QImage thumbnail;
            ASSERT_TRUE(DrawThumbnail(photo.Photo, 64, true, thumbnail));
            // The thumbnail is square with a border around the photo, so the coloured part is
            // found first. Its shape alone already shows a photo left lying on its side.
            const QRect box = ColourfulBox(thumbnail);
            EXPECT_GT(box.width(), box.height());
            EXPECT_EQ(QuadrantColours(thumbnail, box).toStdString(), "red, blue, green, yellow");
        }
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What + ", previewed");
        Bitmap preview;
        // The preview is made from the file on disk and not from the album, so it has to heed the
        // orientation on its own.
        ASSERT_TRUE(MakeFilePreview(c.File, QSize(120, 120), preview));
        const QImage image = preview.ToQImage();
        EXPECT_GT(image.width(), image.height());
        expectUpright(image, image.rect());
    }
}

} // namespace

// A LogLuv or LogL TIFF (its samples signed 16-bit as its SGILog codec
// declares them) is added as libtiff's RGBA reader shows it, through the
// Add command's one message.
TEST_F(PhotoImportTest, LogLuvAndLogLTiffsAreAddedAsLibtiffShowsThem)
{
    using namespace picturefixture;
    for (const NamedSgiLogLayout& c : SgiLogLayouts())
        for (const QSize size : {QSize(1, 1), QSize(8, 4), QSize(37, 11)}) {
            SCOPED_TRACE(std::string(c.What) + ", " + std::to_string(size.width()) + " x " + std::to_string(size.height()));
            const QString written = dir + "/written.tif", path = dir + "/luminance.tif";
            ASSERT_TRUE(WriteSgiLogTiff(written, size.width(), size.height(), c.Layout));
            QFile file(written);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            // The bytes go through PastTheFloor into a second file, and both libtiff and the album
            // read that one, so the two pictures compared come from the same data.
            ASSERT_TRUE(WriteTestFile(path, PastTheFloor(file.readAll())));
            const QImage library = LibtiffPicture(path);
            ASSERT_EQ(library.size(), size);
            PhotoImportResult result;
            AddPictures({path}, true, [&](int, const PhotoImportResult& r) { result = r; });
            ASSERT_TRUE(result.Ok) << PhotoImportFailureText(path, result.ErrorText).toStdString();
            EXPECT_EQ(QSize(Photos[result.Index].Width, Photos[result.Index].Height), size);
            // The photo kept is libtiff's picture as the album encodes a photo.
            JpegImage stored, expected;
            Bitmap shown, expectedShown;
            ASSERT_TRUE(stored.LoadFromBytes(Photos[result.Index].Photo) && stored.Decode(shown));
            // The reference is encoded with the album's quality and decoded again. Both pictures
            // then carry the same JPEG loss, which allows an exact comparison instead of a
            // tolerance.
            ASSERT_TRUE(expected.Encode(Bitmap::FromQImage(library, PixelFormat::pf24bit), JpegQuality) &&
                        expected.Decode(expectedShown));
            EXPECT_EQ(shown.ToQImage(), expectedShown.ToQImage());
        }
}

// A grey TIFF with one extra sample is added as libtiff's own samples show
// it, in the layouts libtiff's RGBA reader misreads (tiles the page's width
// leaves partial, whose last column it slips from the second row on; 16-bit
// grey in one plane, whose alpha it drops; grey whose 0 is white in planes,
// which it does not invert) and beside them:
// the Add command's reader gives those samples premultiplied (a grey never
// above an associated alpha), and the photo kept is that picture on white,
// encoded as the album encodes a photo. The files the fault was found with
// are among them.
TEST_F(PhotoImportTest, GreyTiffsWithAnExtraSampleAreAddedAsTheirSamplesShowThem)
{
    using namespace picturefixture;
    // Neither side is a multiple of 16: three tiles cover the width and the last holds only 5
    // columns of the page, while the second row of tiles holds 7 rows.
    const int w = 37, h = 23;
    // Grey above its alpha in many pixels.
    const auto value = [](int x, int y, int channel) {
        // Channel 0 is the grey and the other the extra sample, both from 0 to 1. At x = 1, y = 0
        // the grey is 187 / 255 and the alpha 23 / 255, a grey far above its alpha.
        return (channel == 0 ? (x * 37 + y * 11 + 150) % 256 : (x * 23 + y * 41) % 256) / 255.0;
    };
    struct Extra {
        const char* What;
        int Alpha;
        bool Unspecified;
    };
    struct Arrangement {
        const char* What;
        bool Tiled;
        bool Planes;
    };
    std::vector<std::pair<std::string, QString>> files;
    // Two photometrics, three kinds of extra sample, three arrangements and two depths make 36
    // files, numbered by the length of the list so far. Three stored files follow them.
    for (const int photometric : {PHOTOMETRIC_MINISBLACK, PHOTOMETRIC_MINISWHITE})
        for (const Extra extra : {Extra{"unassociated alpha", EXTRASAMPLE_UNASSALPHA, false},
                                  Extra{"associated alpha", EXTRASAMPLE_ASSOCALPHA, false},
                                  Extra{"an extra sample of no kind", 0, true}})
            for (const Arrangement arrangement : {Arrangement{"16 x 16 tiles", true, false},
                                                  Arrangement{"planes", false, true},
                                                  Arrangement{"strips", false, false}})
                for (const int bits : {8, 16}) {
                    TiffSampleLayout layout{photometric, bits, false, extra.Alpha};
                    layout.Unspecified = extra.Unspecified;
                    layout.Tiled = arrangement.Tiled;
                    layout.SeparatePlanes = arrangement.Planes;
                    const QString path = dir + QStringLiteral("/grey%1.tif").arg(files.size());
                    ASSERT_TRUE(WriteTiffSamples(path, w, h, layout, value));
                    const std::string grey = photometric == PHOTOMETRIC_MINISWHITE ? "grey whose 0 is white" : "grey";
                    files.push_back(
                        {grey + " " + std::to_string(bits) + "-bit, " + extra.What + ", " + arrangement.What, path});
                }
    for (const char* found : {"tiff-grey-unassoc-alpha-tiled-37x23-last-tile-column.tif",
                              "tiff-grey-min-is-white-unassoc-alpha-planes-not-inverted.tif",
                              "tiff-grey-assoc-alpha-colour-above-alpha.tif"})
        files.push_back({found, TestDataDir() + QLatin1Char('/') + QLatin1String(found)});

    for (const auto& [what, path] : files) {
        SCOPED_TRACE(what);
        const QImage samples = LibtiffGreySamples(path);
        ASSERT_FALSE(samples.isNull());
        QImage read;
        QString why;
        // The reader is checked by itself before the album is involved. The bound of 4096 is far
        // above the 37 x 23 of the written files, so they are not scaled and the samples have to
        // match exactly.
        ASSERT_TRUE(ReadPictureDrawn(path, DrawnWithin(4096), read, &why, nullptr, JpegImage::Turn::Upright))
            << why.toStdString();
        EXPECT_EQ(MaxDifference(read, samples), 0);

        NewAlbumModel();
        PhotoImportResult result;
        AddPictures({path}, true, [&](int, const PhotoImportResult& r) { result = r; });
        ASSERT_TRUE(result.Ok) << PhotoImportFailureText(path, result.ErrorText).toStdString();
        JpegImage stored, expected;
        Bitmap shown, expectedShown;
        ASSERT_TRUE(stored.LoadFromBytes(Photos[result.Index].Photo) && stored.Decode(shown));
        // A JPEG has no alpha, so the samples are laid on white before the reference is encoded,
        // as the album has to do for the photo it keeps.
        ASSERT_TRUE(expected.Encode(PictureOnWhite(samples), JpegQuality) && expected.Decode(expectedShown));
        EXPECT_EQ(shown.ToQImage(), expectedShown.ToQImage());
    }
}
