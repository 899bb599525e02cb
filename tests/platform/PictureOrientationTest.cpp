#include "platform/PictureFile.h"
#include "platform/PictureOrientation.h"
#include "tests/ExifChunkFixture.h"
#include "tests/TestSupport.h"
#include "tests/platform/PictureFixtures.h"

#include <QBuffer>
#include <QImage>

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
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

namespace {

// A BigTIFF's header and first directory holding entries (tag, type, one
// value) in the byte order asked: the layout of a TIFF of more than 4 GB.
QByteArray BigTiff(bool bigEndian, const std::vector<std::array<unsigned, 3>>& entries)
{
    QByteArray t(bigEndian ? "MM" : "II");
    const auto number = [&](std::uint64_t v, int bytes) {
        for (int b = 0; b < bytes; ++b)
            t.append(char((v >> (8 * (bigEndian ? bytes - 1 - b : b))) & 0xFF));
    };
    number(43, 2);
    number(8, 2);   // the bytes of an offset
    number(0, 2);
    number(16, 8);  // the first directory, right behind the header
    number(entries.size(), 8);
    for (const auto& [tag, type, value] : entries) {
        number(tag, 2);
        number(type, 2);
        number(1, 8);
        const QByteArray bytes = ec::EntryValueBytes(type, value, bigEndian);
        t += bytes + QByteArray(8 - bytes.size(), '\0');
    }
    number(0, 8);   // no next directory
    return t;
}

} // namespace

// A TIFF's own orientation is the Orientation entry of its first directory,
// read by the rule an EXIF block's is read by (any integer type, 1 to 8), in
// a TIFF as libtiff and exiftool write it, of either byte order, and in a
// BigTIFF; the page itself is read as stored. A directory without one, or
// one past the file's end, gives 1.
TEST(PictureOrientation, ATiffsOwnOrientationIsReadByTheSameRule)
{
    const QString dir = MakeTestDir(QStringLiteral("orientation-tiffs"));
    const QString tagged = dir + QStringLiteral("/tagged.tif");
    ASSERT_TRUE(Picture(24, 16).save(tagged, "TIFF"));
    ASSERT_EQ(RunProgram(QStringLiteral("exiftool"),
                         {QStringLiteral("-q"), QStringLiteral("-overwrite_original"), QStringLiteral("-Orientation#=6"),
                          tagged}),
              0);
    const QByteArray six = ec::OrientationBlock(6);
    // Its directory's offset pointed past the file's end.
    QByteArray away = six;
    away[4] = char(0xF0);
    std::vector<Layout> layouts{
        {"a TIFF exiftool turned", ReadTestFile(tagged), 6},
        {"a little-endian TIFF's directory", six, 6},
        {"a big-endian TIFF's directory", ec::OrientationBlock(8, true), 8},
        {"a TIFF's LONG orientation", ec::OrientationBlock(5, true, false, 4), 5},
        {"a TIFF's orientation out of range", ec::OrientationBlock(9), 1},
        {"a TIFF's directory past its end", away, 1},
        {"a TIFF cut inside its directory", six.left(14), 1},
        {"a little-endian BigTIFF", BigTiff(false, {{256, 3, 24}, {274, 3, 7}}), 7},
        {"a big-endian BigTIFF", BigTiff(true, {{274, 3, 3}}), 3},
        {"a BigTIFF without orientation", BigTiff(false, {{256, 3, 24}}), 1},
    };
    for (int orientation = 1; orientation <= 8; ++orientation) {
        picturefixture::TiffLayout layout;
        layout.Orientation = orientation;
        const QString written = dir + QStringLiteral("/written.tif");
        ASSERT_TRUE(picturefixture::WriteTiff(written, Picture(24, 16), layout));
        layouts.push_back({"a TIFF libtiff wrote, orientation " + std::to_string(orientation), ReadTestFile(written),
                           orientation});
    }
    for (const Layout& layout : layouts) {
        SCOPED_TRACE(layout.What);
        const QString file = dir + QStringLiteral("/picture");
        ASSERT_TRUE(WriteTestFile(file, layout.File));
        EXPECT_EQ(PictureFileOrientation(file), layout.Orientation);
        EXPECT_EQ(PictureOrientation(layout.File), layout.Orientation);
    }
}

// A BMP holds no EXIF block: it gives 1, and so does a file that cannot be
// opened or bytes that only begin as a PNG or a WebP.
TEST(PictureOrientation, OtherFormatsGiveNone)
{
    const QString dir = MakeTestDir(QStringLiteral("orientation-others"));
    const QString bmp = dir + QStringLiteral("/picture.bmp");
    ASSERT_TRUE(Picture(24, 16).save(bmp, "BMP"));
    for (const QString& file : {bmp, dir + QStringLiteral("/missing.png")}) {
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
