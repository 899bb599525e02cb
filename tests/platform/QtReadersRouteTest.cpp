// Qt's image readers take PNG, GIF, TIFF and WebP data through the
// program's readers, as they take JPEG and BMP: a picture read through Qt, by
// its file or its data, whatever its name says, is the program's read of it;
// an animated WebP gives its first frame as Qt's own reader composes it; Qt
// still writes the formats whose reading it hands on, and reads back what it
// wrote.
#include "platform/PictureFile.h"
#include "tests/TestSupport.h"
#include "tests/platform/PictureFixtures.h"

#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>

#include <gtest/gtest.h>

#include <string>

using namespace picturefixture;

namespace {

QImage ProgramRead(const QString& file)
{
    QImage picture;
    QString why;
    EXPECT_TRUE(ReadPictureFileReduced(file, [](QSize) { return 1; }, picture, why)) << why.toStdString();
    return picture;
}

} // namespace

TEST(QtReadersRoute, APictureReadThroughQtIsTheProgramsReadOfIt)
{
    const QString dir = MakeTestDir(QStringLiteral("qtreadersroute"));
    const QImage opaque = Pattern(83, 61), alpha = Pattern(83, 61, true);
    const QString tiff = dir + QStringLiteral("/source.tif");
    ASSERT_TRUE(WriteTiff(tiff, alpha, {COMPRESSION_LZW, false, 7, true}));
    QFile tiffFile(tiff);
    ASSERT_TRUE(tiffFile.open(QIODevice::ReadOnly));
    struct Case {
        const char* What;
        QString Name;   // a name that says another format on some
        QByteArray Bytes;
    };
    const Case cases[] = {
        {"PNG", QStringLiteral("p.png"), PngBytes(alpha, {PNG_COLOR_TYPE_RGB_ALPHA, 8, true})},
        {"PNG named as a GIF", QStringLiteral("png.gif"), PngBytes(opaque, {})},
        {"GIF", QStringLiteral("g.gif"), GifBytes(alpha, true)},
        {"TIFF", QStringLiteral("t.tiff"), tiffFile.readAll()},
        {"WebP", QStringLiteral("w.webp"), WebpBytes(alpha, true)},
        {"WebP named as a PNG", QStringLiteral("webp.png"), WebpBytes(opaque, false)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        const QString file = dir + QLatin1Char('/') + c.Name;
        ASSERT_TRUE(WriteTestFile(file, c.Bytes));
        const QImage program = ProgramRead(file);
        QImageReader reader(file);
        EXPECT_EQ(reader.size(), program.size());
        const QImage byFile = reader.read();
        EXPECT_EQ(MaxDifference(byFile, program), 0) << reader.errorString().toStdString();
        EXPECT_EQ(MaxDifference(QImage::fromData(c.Bytes), program), 0);
        QBuffer buffer;
        buffer.setData(c.Bytes);
        ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
        EXPECT_EQ(MaxDifference(QImageReader(&buffer).read(), program), 0);
    }

    // An animation's first frame, by the program's reader and by Qt's route.
    const QString animation = dir + QStringLiteral("/animated.webp");
    ASSERT_TRUE(WriteTestFile(animation, AnimatedWebp(alpha, opaque)));
    const QImage first = ProgramRead(animation);
    EXPECT_EQ(MaxDifference(first, alpha), 0);
    EXPECT_EQ(MaxDifference(QImageReader(animation).read(), first), 0);
}

TEST(QtReadersRoute, QtStillWritesWhatItWroteAndReadsItBack)
{
    const QString dir = MakeTestDir(QStringLiteral("qtreadersroute"));
    const QImage picture = Pattern(40, 30);
    for (const char* format : {"png", "tiff", "webp", "bmp"}) {
        SCOPED_TRACE(format);
        const QString file = dir + QStringLiteral("/written.") + QLatin1String(format);
        QImageWriter writer(file, format);
        writer.setQuality(100);   // WebP lossless
        ASSERT_TRUE(writer.write(picture)) << writer.errorString().toStdString();
        const QImage read = QImageReader(file).read();
        ASSERT_FALSE(read.isNull());
        EXPECT_EQ(MaxDifference(read, picture), 0);
    }
}
