#include "platform/PictureFile.h"
#include "platform/PictureOrientation.h"
#include "tests/ExifChunkFixture.h"
#include "tests/TestSupport.h"

#include <QBuffer>
#include <QImage>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

namespace ec = exifchunk;

// A picture of width x height with a little of everything, opaque.
QImage Picture(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb(x * 255 / width, y * 255 / height, (x + y) % 2 ? 200 : 40));
    return image;
}

// A picture's bytes that count the reads made of them.
class CountedReads : public QBuffer {
public:
    int Reads = 0;

protected:
    qint64 readData(char* data, qint64 length) override
    {
        ++Reads;
        return QBuffer::readData(data, length);
    }
};

struct Layout {
    std::string What;
    QByteArray File;
    int Orientation;  // the one that counts
};

} // namespace

// Each place a writer keeps an EXIF block in a PNG or a WebP file, read from
// the file and from its bytes alike, the orientation of any integer type;
// the picture itself still decodes.
// Chunks the formats do not count, or that run past the file's end, give 1.
TEST(PictureOrientation, EveryChunkLayoutGivesTheOrientationThatCounts)
{
    const QSize size(24, 16);
    const QByteArray png = ec::Png(Picture(size.width(), size.height()));
    const QByteArray lossy = ec::SimpleWebp(Picture(size.width(), size.height()), false);
    const QByteArray lossless = ec::SimpleWebp(Picture(size.width(), size.height()), true);
    ASSERT_TRUE(png.startsWith("\x89PNG") && lossy.startsWith("RIFF") && lossless.startsWith("RIFF"));
    const auto eXIf = [](const QByteArray& block) { return ec::PngChunk("eXIf", block); };
    const auto exifChunk = [](const QByteArray& block) { return ec::RiffChunk("EXIF", block); };
    const QByteArray six = ec::OrientationBlock(6);
    const QByteArray none = ec::OrientationBlock(9);  // out of range: no orientation
    const QByteArray profile = ec::RawProfileText(ec::OrientationBlock(3, true, true));
    // A chunk that claims more bytes than the file holds.
    const auto cut = [](QByteArray file, int bytes) { return file.left(file.size() - bytes); };

    std::vector<Layout> layouts{
        {"a PNG without EXIF", png, 1},
        {"a PNG, eXIf ahead of the picture data", ec::WithPngChunks(png, eXIf(six), {}), 6},
        {"a PNG, eXIf after the picture data", ec::WithPngChunks(png, {}, eXIf(ec::OrientationBlock(8, true))), 8},
        {"a PNG, eXIf with \"Exif\\0\\0\" ahead of its block",
         ec::WithPngChunks(png, eXIf(ec::OrientationBlock(5, false, true)), {}), 5},
        {"a PNG, raw profile in a zTXt chunk", ec::WithPngChunks(png, {}, ec::RawProfileChunk(profile, true)), 3},
        {"a PNG, raw profile in a tEXt chunk", ec::WithPngChunks(png, ec::RawProfileChunk(profile, false), {}), 3},
        {"a PNG, an eXIf chunk without orientation passes over a raw profile",
         ec::WithPngChunks(png, eXIf(none), ec::RawProfileChunk(profile, true)), 1},
        {"a PNG, a raw profile holding no hexadecimal",
         ec::WithPngChunks(png, ec::RawProfileChunk("\nexif\n      26\n49492a00zz\n", false), {}), 1},
        {"a PNG, a raw profile of another name",
         ec::WithPngChunks(png, ec::PngChunk("tEXt", "Raw profile type iptc" + QByteArray(1, '\0') + profile), {}),
         1},
        {"a PNG, eXIf of an SLONG orientation", ec::WithPngChunks(png, eXIf(ec::OrientationBlock(6, false, false, 9)), {}),
         6},
        {"a PNG, eXIf of a big-endian BYTE orientation",
         ec::WithPngChunks(png, {}, eXIf(ec::OrientationBlock(7, true, false, 1))), 7},
        {"a PNG, eXIf of a negative SSHORT orientation",
         ec::WithPngChunks(png, eXIf(ec::OrientationBlock(-6, false, false, 8)), {}), 1},
        {"a PNG, raw profile of a big-endian LONG orientation",
         ec::WithPngChunks(png, {}, ec::RawProfileChunk(ec::RawProfileText(ec::OrientationBlock(4, true, true, 4)), true)),
         4},
        {"a PNG, eXIf after the end chunk", png + eXIf(six), 1},
        {"a PNG, eXIf running past the file's end", cut(png.left(png.size() - 12) + eXIf(six), 1), 1},
        {"a WebP without EXIF", lossy, 1},
        {"a lossy WebP, EXIF chunk", ec::ExtendedWebp(lossy, size, 0x08, exifChunk(six)), 6},
        {"a lossless WebP, EXIF chunk of a big-endian block",
         ec::ExtendedWebp(lossless, size, 0x08, exifChunk(ec::OrientationBlock(7, true))), 7},
        {"a WebP, EXIF chunk with \"Exif\\0\\0\" ahead of its block",
         ec::ExtendedWebp(lossy, size, 0x08, exifChunk(ec::OrientationBlock(2, false, true))), 2},
        {"a lossy WebP, EXIF chunk of a big-endian SSHORT orientation",
         ec::ExtendedWebp(lossy, size, 0x08, exifChunk(ec::OrientationBlock(8, true, false, 8))), 8},
        {"a lossless WebP, EXIF chunk of an SBYTE orientation",
         ec::ExtendedWebp(lossless, size, 0x08, exifChunk(ec::OrientationBlock(5, false, false, 6))), 5},
        {"a WebP, EXIF chunk its header does not flag", ec::ExtendedWebp(lossy, size, 0x00, exifChunk(six)), 1},
        {"a WebP, EXIF chunk without orientation", ec::ExtendedWebp(lossy, size, 0x08, exifChunk(none)), 1},
        {"a simple WebP with an EXIF chunk behind its picture", lossy + exifChunk(six), 1},
        {"a WebP, EXIF chunk running past the file's end",
         cut(ec::ExtendedWebp(lossy, size, 0x08, exifChunk(six)), 4), 1},
    };
    const QString dir = MakeTestDir(QStringLiteral("orientation-layouts"));
    // ImageMagick keeps a JPEG's orientation in an eXIf chunk after the picture data.
    const QString tagged = dir + QStringLiteral("/tagged.jpg"), converted = dir + QStringLiteral("/converted.png");
    ASSERT_TRUE(WriteTestFile(tagged, MakeTurnedTestJpeg(24, 16, 6)));
    ASSERT_EQ(RunProgram(QStringLiteral("convert"), {tagged, converted}), 0);
    layouts.push_back({"a PNG ImageMagick made of a turned JPEG", ReadTestFile(converted), 6});

    for (const Layout& layout : layouts) {
        SCOPED_TRACE(layout.What);
        const QString file = dir + QStringLiteral("/picture");
        ASSERT_TRUE(WriteTestFile(file, layout.File));
        EXPECT_EQ(PictureFileOrientation(file), layout.Orientation);
        EXPECT_EQ(PictureOrientation(layout.File), layout.Orientation);
        if (layout.What.find("past the file's end") != std::string::npos)
            continue;
        QImage picture;
        QString why;
        EXPECT_TRUE(ReadPictureFileReduced(file, {}, picture, why)) << why.toStdString();
    }
}

// A TIFF is turned by libtiff as it is read and a BMP holds no EXIF block:
// they give 1, and so does a file that cannot be opened or bytes that only
// begin as a PNG or a WebP.
TEST(PictureOrientation, OtherFormatsGiveNone)
{
    const QString dir = MakeTestDir(QStringLiteral("orientation-others"));
    const QString tiff = dir + QStringLiteral("/turned.tif");
    ASSERT_TRUE(Picture(24, 16).save(tiff, "TIFF"));
    ASSERT_EQ(RunProgram(QStringLiteral("exiftool"),
                         {QStringLiteral("-q"), QStringLiteral("-overwrite_original"), QStringLiteral("-Orientation#=6"),
                          tiff}),
              0);
    const QString bmp = dir + QStringLiteral("/picture.bmp");
    ASSERT_TRUE(Picture(24, 16).save(bmp, "BMP"));
    for (const QString& file : {tiff, bmp, dir + QStringLiteral("/missing.png")}) {
        SCOPED_TRACE(file.toStdString());
        EXPECT_EQ(PictureFileOrientation(file), 1);
    }
    EXPECT_EQ(PictureOrientation(QByteArray("\x89PNG\r\n\x1A\n", 8)), 1);
    EXPECT_EQ(PictureOrientation(QByteArray("RIFF\x04\0\0\0WEBPVP8X", 16)), 1);
}

// A file may hold any number of small chunks ahead of the one that counts:
// walking them costs a read for a block of the file, not one for each chunk.
TEST(PictureOrientation, ManySmallChunksAreReadABlockAtATime)
{
    const QByteArray png = ec::Png(Picture(24, 16));
    QByteArray filler;
    for (int i = 0; i < 200000; ++i)
        filler += ec::PngChunk("quIt", {});
    CountedReads file;
    file.setData(ec::WithPngChunks(png, filler, ec::PngChunk("eXIf", ec::OrientationBlock(6))));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(PictureOrientation(file), 6);
    EXPECT_LE(file.Reads, 2 * (file.size() / 65536) + 8) << file.size() << " bytes";
}
