// Thumbnails of the Flash embellishment dialog's material folder and their
// cache in its "zoom" subfolder.
#include "flash/BmpEx.h"
#include "flashwizard/TForm44.h"
#include "platform/BmpStream.h"
#include "platform/Folders.h"
#include "platform/JpegImage.h"
#include "tests/TestSupport.h"
#include "tests/flash/FlashTestPictures.h"
#include "tests/platform/PictureFixtures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <cmath>

namespace {

bool Near(QRgb pixel, TColor c)
{
    return std::abs(qRed(pixel) - ColorRed(c)) < 24 && std::abs(qGreen(pixel) - ColorGreen(c)) < 24 &&
           std::abs(qBlue(pixel) - ColorBlue(c)) < 24;
}

QByteArray Head(const QString& file, int n)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.read(n) : QByteArray();
}

TEST(SprinkleThumbnail, StillsAreCachedInTheZoomFolderAnimationsAreNot)
{
    const QString dir = MakeTestDir(QStringLiteral("sprinklethumbs")) + QStringLiteral("/");
    const TColor red = RgbColor(220, 30, 30), blue = RgbColor(30, 40, 210), green = RgbColor(20, 200, 40);
    ASSERT_TRUE(SaveBmpFile(SolidBitmap(90, 60, red), dir + QStringLiteral("a.bmp")));
    ASSERT_TRUE(WriteJpegFile(dir + QStringLiteral("b.jpg"), SolidBitmap(64, 48, blue)));
    ASSERT_TRUE(WriteJpegFile(dir + QStringLiteral("c.jpeg"), SolidBitmap(64, 48, green)));
    ASSERT_TRUE(WriteTestGif(dir + QStringLiteral("d.gif"), 3, 40, 40));
    // A frame sheet of two frames side by side: the thumbnail shows both.
    Bitmap sheet = SolidBitmap(80, 40, red);
    for (int y = 0; y < 40; ++y)
        for (int x = 40; x < 80; ++x) {
            std::uint8_t* p = sheet.ScanLine(y) + x * 3;
            p[0] = static_cast<std::uint8_t>(ColorBlue(blue));
            p[1] = static_cast<std::uint8_t>(ColorGreen(blue));
            p[2] = static_cast<std::uint8_t>(ColorRed(blue));
        }
    const std::uint16_t delays[] = {100, 100};
    ASSERT_TRUE(WriteTestFile(dir + QStringLiteral("e.bmpex"), BmpExBytes(40, 40, delays, sheet)));
    ASSERT_TRUE(WriteTestFile(dir + QStringLiteral("f.bmp"), "not a picture"));

    struct Case {
        const char* name;
        bool made;
        TColor left, right;  // colours at (6, 16) and (26, 16)
        const char* cacheHead;  // start of the cached file; null: none cached
    };
    const Case cases[] = {
        {"a.bmp", true, red, red, "BM"},
        {"b.jpg", true, blue, blue, "\xFF\xD8"},
        {"c.jpeg", true, green, green, "\xFF\xD8"},
        {"d.gif", true, FrameColor(0), FrameColor(0), nullptr},
        {"e.bmpex", true, red, blue, nullptr},
        {"f.bmp", false, 0, 0, nullptr},
    };
    for (const Case& c : cases) {
        const QString name = QString::fromLatin1(c.name);
        const QImage thumb = SprinkleFolderThumbnail(dir, name);
        ASSERT_EQ(!thumb.isNull(), c.made) << c.name;
        const QString cached = dir + QStringLiteral("zoom/") + name;
        EXPECT_EQ(QFileInfo(cached).isFile(), c.cacheHead != nullptr) << c.name;
        if (!c.made)
            continue;
        EXPECT_EQ(thumb.size(), QSize(32, 32)) << c.name;
        EXPECT_TRUE(Near(thumb.pixel(6, 16), c.left)) << c.name;
        EXPECT_TRUE(Near(thumb.pixel(26, 16), c.right)) << c.name;
        if (c.cacheHead) {
            const QByteArray head(c.cacheHead);
            EXPECT_EQ(Head(cached, static_cast<int>(head.size())), head) << c.name;
            QImage small(cached);
            EXPECT_EQ(small.size(), QSize(32, 32)) << c.name;
        }
    }

    // A second opening draws from the small copies: changed ones show through.
    ASSERT_TRUE(SaveBmpFile(SolidBitmap(32, 32, green), dir + QStringLiteral("zoom/a.bmp")));
    ASSERT_TRUE(WriteJpegFile(dir + QStringLiteral("zoom/b.jpg"), SolidBitmap(32, 32, red)));
    EXPECT_TRUE(Near(SprinkleFolderThumbnail(dir, QStringLiteral("a.bmp")).pixel(16, 16), green));
    EXPECT_TRUE(Near(SprinkleFolderThumbnail(dir, QStringLiteral("b.jpg")).pixel(16, 16), red));
    // A damaged small copy is drawn again from the file and replaced.
    ASSERT_TRUE(WriteTestFile(dir + QStringLiteral("zoom/a.bmp"), "broken"));
    EXPECT_TRUE(Near(SprinkleFolderThumbnail(dir, QStringLiteral("a.bmp")).pixel(16, 16), red));
    EXPECT_EQ(Head(dir + QStringLiteral("zoom/a.bmp"), 2), QByteArray("BM"));
}

// A material folder that takes no files, as an installed program's does not:
// the small copies go to the user's cache, and the folder stays as it was.
TEST(SprinkleThumbnail, AFolderThatTakesNoFilesIsCachedInTheUsersCache)
{
    const QString dir = MakeTestDir(QStringLiteral("sprinklereadonly")) + QStringLiteral("/");
    const TColor blue = RgbColor(30, 40, 210), red = RgbColor(220, 30, 30);
    ASSERT_TRUE(WriteJpegFile(dir + QStringLiteral("b.jpg"), SolidBitmap(64, 48, blue)));
    // A file where the cache folder would go: no folder can be made there.
    ASSERT_TRUE(WriteTestFile(dir + QStringLiteral("zoom"), "taken"));
    const QStringList before = QDir(dir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    EXPECT_TRUE(Near(SprinkleFolderThumbnail(dir, QStringLiteral("b.jpg")).pixel(16, 16), blue));
    EXPECT_EQ(QDir(dir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), before);
    const QString cache = ThumbnailCacheFolder(dir);
    ASSERT_TRUE(cache.startsWith(UserCacheFolder())) << cache.toStdString();
    EXPECT_EQ(Head(cache + QStringLiteral("b.jpg"), 2), QByteArray("\xFF\xD8"));
    ASSERT_TRUE(WriteJpegFile(cache + QStringLiteral("b.jpg"), SolidBitmap(32, 32, red)));
    EXPECT_TRUE(Near(SprinkleFolderThumbnail(dir, QStringLiteral("b.jpg")).pixel(16, 16), red));
}

}  // namespace

// A thumbnail is read at its size: a few hundred bytes announcing 16384 x
// 16383 pixels cost what the 32 x 32 thumbnail holds; an ordinary picture
// gives the thumbnail its whole decode, scaled, gave.
TEST(SprinkleThumbnail, APictureIsReadAtTheThumbnailsSize)
{
    const QString dir = MakeTestDir(QStringLiteral("sprinklehuge")) + QStringLiteral("/");
    ASSERT_TRUE(WriteTestFile(dir + QStringLiteral("huge.jpg"), picturefixture::AnnouncingJpeg(16384, 16383)));
    const QImage pattern = picturefixture::Pattern(400, 300, false, 100);
    ASSERT_TRUE(pattern.save(dir + QStringLiteral("photo.png"), "PNG"));

    const bool measured = ResetPeakMemory();
    const double start = PeakMemoryMiB();
    const QImage huge = SprinkleFolderThumbnail(dir, QStringLiteral("huge.jpg"));
    if (measured) {
        EXPECT_LT(PeakMemoryMiB() - start, 200.0) << "the whole picture would take 768 MB";
    }
    EXPECT_EQ(huge.size(), QSize(32, 32));

    const QImage photo = SprinkleFolderThumbnail(dir, QStringLiteral("photo.png")).convertToFormat(QImage::Format_RGB32);
    const QImage before = pattern.scaled(32, 32, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    ASSERT_EQ(photo.size(), QSize(32, 32));
    double squares = 0;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            const QRgb a = photo.pixel(x, y), b = before.pixel(x, y);
            for (int d : {qRed(a) - qRed(b), qGreen(a) - qGreen(b), qBlue(a) - qBlue(b)})
                squares += double(d) * d;
        }
    const double mse = squares / (3.0 * 32 * 32);
    EXPECT_GE(mse == 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 / mse), 40.0);
}
