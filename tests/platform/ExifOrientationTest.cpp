#include "platform/ExifOrientation.h"
#include "platform/JpegImage.h"
#include "platform/PictureOrientation.h"
#include "tests/PhotoCompare.h"
#include "tests/TestSupport.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

// The orientation exiftool's listing of the file's entries gives the main
// picture: the first orientation of IFD0 stored as one integer of 1..8 (any
// of its integer kinds, int8u to int32s) in a segment ahead of the frame
// header, 1 when there is none. What exiftool reads from each entry (its
// type, byte order and sign) is its own; only the choice among them is ours.
int ExiftoolOrientation(const QString& file, QString& listing)
{
    QByteArray output;
    if (RunProgram(QStringLiteral("exiftool"), {QStringLiteral("-v2"), QStringLiteral("-n"), file}, &output) != 0)
        return -1;
    listing = QString::fromUtf8(output);
    const QStringList lines = listing.split(QLatin1Char('\n'));
    static const QRegularExpression entry(QStringLiteral(R"(^\s*\| \d+\)\s+Orientation = (\d+)\s*$)"));
    static const QRegularExpression directory(QStringLiteral(R"(\+ \[(\w+) directory)"));
    static const QRegularExpression integer(QStringLiteral(R"(\(\d bytes, int(8|16|32)[us]\[1\]\))"));
    bool framed = false;
    QString ifd;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString& line = lines[i];
        if (line.startsWith(QLatin1String("JPEG SOF")))
            framed = true;
        if (const QRegularExpressionMatch m = directory.match(line); m.hasMatch())
            ifd = m.captured(1);
        const QRegularExpressionMatch m = entry.match(line);
        if (!framed && ifd == QLatin1String("IFD0") && m.hasMatch() && i + 1 < lines.size()
            && integer.match(lines[i + 1]).hasMatch()) {
            const int value = m.captured(1).toInt();
            if (value >= 1 && value <= 8)
                return value;
        }
    }
    return 1;
}

} // namespace

// Each way a writer places the orientation reads alike in the program and in
// exiftool's account of the same bytes; the shown size follows.
TEST(ExifOrientation, EveryLayoutReadsAsExiftoolListsIt)
{
    const QString dir = MakeTestDir(QStringLiteral("exif-layouts"));
    const std::vector<OrientationLayout> layouts = MakeOrientationLayouts(64, 48);
    for (const OrientationLayout& layout : layouts) {
        SCOPED_TRACE(layout.What);
        ASSERT_FALSE(layout.Jpeg.isEmpty());
        const QString file = dir + QStringLiteral("/photo.jpg");
        ASSERT_TRUE(WriteTestFile(file, layout.Jpeg));
        QString listing;
        EXPECT_EQ(ExiftoolOrientation(file, listing), layout.Orientation) << listing.toStdString();

        JpegImage jpeg;
        ASSERT_TRUE(jpeg.LoadFromBytes(layout.Jpeg)) << jpeg.ErrorText.toStdString();
        EXPECT_EQ(exif::JpegOrientation(reinterpret_cast<const unsigned char*>(layout.Jpeg.constData()),
                                        std::size_t(layout.Jpeg.size())),
                  layout.Orientation);
        const bool quarter = layout.Orientation >= 5;
        EXPECT_EQ(jpeg.UprightWidth(), quarter ? 48 : 64);
        EXPECT_EQ(jpeg.UprightHeight(), quarter ? 64 : 48);
        // Decoded as shown: red, the stored left half, on top for 6 and at
        // the bottom for 8.
        Bitmap shown;
        ASSERT_TRUE(jpeg.DecodeUpright(shown));
        const QImage image = shown.ToQImage();
        ASSERT_EQ(image.size(), QSize(jpeg.UprightWidth(), jpeg.UprightHeight()));
        const char* expected = layout.Orientation == 6   ? "red, red, blue, blue"
                               : layout.Orientation == 8 ? "blue, blue, red, red"
                                                         : "red, blue, red, blue";
        EXPECT_EQ(QuadrantColours(image, image.rect()).toStdString(), expected);
    }
}

// Every orientation turns the picture as a viewer does: the quarters of a
// photo stored turned the other way come out where they belong.
TEST(ExifOrientation, ThePictureIsDecodedUprightForEveryTurn)
{
    for (int orientation = 1; orientation <= 8; ++orientation) {
        SCOPED_TRACE(orientation);
        const QByteArray bytes = MakeQuadrantTestJpeg(80, 60, orientation);
        ASSERT_FALSE(bytes.isEmpty());
        JpegImage jpeg;
        Bitmap shown;
        ASSERT_TRUE(jpeg.LoadFromBytes(bytes) && jpeg.DecodeUpright(shown, JpegScale::Half));
        const QImage image = shown.ToQImage();
        EXPECT_EQ(image.size(), QSize(40, 30));
        EXPECT_EQ(QuadrantColours(image, image.rect()).toStdString(), "red, blue, green, yellow");
    }
}

// Damaged headers read as no turn, never past their bytes.
TEST(ExifOrientation, ADamagedHeaderTurnsNothing)
{
    const QByteArray good = MakeOrientationLayouts(16, 16).front().Jpeg;
    ASSERT_FALSE(good.isEmpty());
    const auto read = [](const QByteArray& b) {
        return exif::JpegOrientation(reinterpret_cast<const unsigned char*>(b.constData()), std::size_t(b.size()));
    };
    ASSERT_EQ(read(good), 6);
    // Cut anywhere: the orientation is read whole or not at all.
    for (qsizetype n = 0; n < good.size(); ++n) {
        const int got = read(good.left(n));
        EXPECT_TRUE(got == 1 || got == 6) << n;
    }
    // A segment length past the end, and no start-of-image marker.
    QByteArray longer = good;
    longer[4] = char(0xFF);
    EXPECT_EQ(read(longer), 1);
    EXPECT_EQ(read(good.mid(2)), 1);
}

// A photo whose orientation 6 is stored as an SLONG, as some cameras write
// it, stands upright as ImageMagick shows it: the file, its bytes and the
// decoder all turn it.
TEST(ExifOrientation, AnSlongOrientationTurnsThePhotoAsImageMagickDoes)
{
    const QString file = TestDataDir() + QStringLiteral("/jpeg-exif-orientation-6-as-slong.jpg");
    const QByteArray bytes = ReadTestFile(file);
    ASSERT_EQ(bytes.size(), 715);
    EXPECT_EQ(PictureFileOrientation(file), 6);
    EXPECT_EQ(PictureOrientation(bytes), 6);
    JpegImage jpeg;
    Bitmap shown;
    ASSERT_TRUE(jpeg.LoadFromBytes(bytes) && jpeg.DecodeUpright(shown)) << jpeg.ErrorText.toStdString();
    EXPECT_EQ(QSize(shown.Width(), shown.Height()), QSize(32, 64));
    const QString upright = MakeTestDir(QStringLiteral("exif-slong")) + QStringLiteral("/upright.png");
    ASSERT_EQ(RunProgram(QStringLiteral("convert"), {file, QStringLiteral("-auto-orient"), upright}), 0);
    const QImage reference(upright);
    ASSERT_EQ(reference.size(), QSize(32, 64));
    EXPECT_GE(PsnrDb(reference, shown.ToQImage()), 30.0);
}
