// JPEG data read through Qt's image readers (QImageReader, QImage, QPixmap)
// against JpegImage's own decode of the whole picture, byte for byte, and
// against Qt's own JPEG plugin within a small tolerance, for every way a
// picture may be stored and damaged; the header read without decoding, the
// EXIF turn reported but not applied unless asked for, Qt's allocation limit
// kept, and writing left to Qt.
#include "platform/JpegImage.h"
#include "platform/PictureOrientation.h"

#include "tests/JpegReference.h"
#include "tests/TestSupport.h"
#include "tests/platform/PictureFixtures.h"

#include <QBuffer>
#include <QDir>
#include <QImageIOPlugin>
#include <QImageReader>
#include <QLibraryInfo>
#include <QPixmap>
#include <QPluginLoader>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <jpeglib.h>

namespace {

// Qt's own JPEG plugin, loaded from Qt's plugin folder (the program's readers
// never reach it).
QImageIOPlugin* QtsOwnJpegPlugin()
{
    static QImageIOPlugin* const plugin = [] {
        QPluginLoader loader(
            QDir(QLibraryInfo::path(QLibraryInfo::PluginsPath)).filePath(QStringLiteral("imageformats/libqjpeg.so")));
        return qobject_cast<QImageIOPlugin*>(loader.instance());
    }();
    return plugin;
}

QImage ReadWithQtsOwnPlugin(const QByteArray& bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    const std::unique_ptr<QImageIOHandler> handler(QtsOwnJpegPlugin()->create(&buffer, "jpeg"));
    QImage image;
    return handler && handler->read(&image) ? image : QImage();
}

QImage ReadThroughQt(const QByteArray& bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    return reader.read();
}

// JpegImage's decode of the whole picture, 32 bits; null when it refuses.
QImage DecodedByJpegImage(const QByteArray& bytes)
{
    JpegImage jpeg;
    Bitmap picture;
    if (!jpeg.LoadFromBytes(bytes) || !jpeg.DecodeScaled(picture, 8, PixelFormat::pf32bit))
        return QImage();
    return picture.ToQImage().convertToFormat(QImage::Format_RGB32);
}

// The largest difference of a colour component between two pictures of one
// size; -1 when their sizes differ.
int LargestDifference(const QImage& a, const QImage& b)
{
    if (a.size() != b.size())
        return -1;
    const QImage x = a.convertToFormat(QImage::Format_RGB32);
    const QImage y = b.convertToFormat(QImage::Format_RGB32);
    int most = 0;
    for (int row = 0; row < x.height(); ++row) {
        const auto* p = reinterpret_cast<const QRgb*>(x.constScanLine(row));
        const auto* q = reinterpret_cast<const QRgb*>(y.constScanLine(row));
        for (int col = 0; col < x.width(); ++col)
            most = std::max({most, std::abs(qRed(p[col]) - qRed(q[col])), std::abs(qGreen(p[col]) - qGreen(q[col])),
                             std::abs(qBlue(p[col]) - qBlue(q[col]))});
    }
    return most;
}

bool SamePixels(const QImage& a, const QImage& b)
{
    return a.isNull() == b.isNull() && LargestDifference(a, b) == 0;
}

// A CMYK picture as libjpeg writes it, with or without the Adobe marker
// (which says the inks are stored inverted).
QByteArray CmykJpeg(int width, int height, bool adobe)
{
    return WriteTestJpeg(width, height, 4, JCS_CMYK, JCS_CMYK, adobe, false, [width](int y, unsigned char* row) {
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < 4; ++c)
                row[x * 4 + c] = static_cast<unsigned char>((x * (c + 3) + y * (5 - c) + c * 50) & 0xFF);
    });
}

struct StoredPicture {
    std::string What;
    QByteArray Bytes;
    int QtTolerance;  // the largest difference allowed from Qt's own plugin
};

std::vector<StoredPicture> StoredPictures()
{
    using Layout = StoredJpegLayout;
    struct Sampling {
        const char* What;
        int Components, LumaH, LumaV;
    };
    const Sampling samplings[] = {{"grey", 1, 1, 1}, {"4:4:4", 3, 1, 1}, {"4:2:0", 3, 2, 2}, {"4:2:2", 3, 2, 1},
                                  {"4:4:0", 3, 1, 2}, {"3 x 1", 3, 3, 1}, {"4 x 2", 3, 4, 2}, {"2 x 4", 3, 2, 4},
                                  {"1 x 4", 3, 1, 4}};
    struct Coding {
        const char* What;
        Layout::Coding Kind;
        int RestartRows;
    };
    const Coding codings[] = {{"baseline", Layout::Baseline, 0},
                              {"progressive", Layout::Progressive, 0},
                              {"a scan each component, a restart every row of MCUs", Layout::ScanPerComponent, 1},
                              {"optimised tables, a restart every row of MCUs", Layout::OptimisedTables, 1}};
    std::vector<StoredPicture> pictures;
    for (const Sampling& s : samplings)
        for (const Coding& c : codings)
            pictures.push_back({std::string(s.What) + ", " + c.What,
                                WriteStoredJpeg({s.Components, s.LumaH, s.LumaV, c.Kind, c.RestartRows, 0}, 97, 57,
                                                JpegContent::Noisy),
                                0});
    // Qt's plugin multiplies the inks out truncating where JpegImage rounds,
    // and takes every CMYK picture as stored inverted, also one whose missing
    // Adobe marker says it is not.
    pictures.push_back({"CMYK with the Adobe marker", CmykJpeg(61, 43, true), 1});
    pictures.push_back({"CMYK without the Adobe marker", CmykJpeg(61, 43, false), 255});
    return pictures;
}

} // namespace

TEST(JpegImageFormat, QtsReadersGiveJpegImagesPictureWithinATouchOfQtsOwnPlugin)
{
    ASSERT_NE(QtsOwnJpegPlugin(), nullptr);
    const QString dir = MakeTestDir(QStringLiteral("jpegimageformat"));
    for (const StoredPicture& stored : StoredPictures()) {
        SCOPED_TRACE(stored.What);
        const QImage own = DecodedByJpegImage(stored.Bytes);
        ASSERT_FALSE(own.isNull());
        const QImage read = ReadThroughQt(stored.Bytes);
        EXPECT_TRUE(SamePixels(read, own)) << "QImageReader";
        EXPECT_FALSE(read.hasAlphaChannel());
        // Told from the content, whatever the name says.
        const QString file = dir + QStringLiteral("/picture.png");
        ASSERT_TRUE(WriteTestFile(file, stored.Bytes));
        EXPECT_TRUE(SamePixels(QImage(file), own)) << "QImage(file)";
        EXPECT_TRUE(SamePixels(QPixmap(file).toImage(), own)) << "QPixmap(file)";
        EXPECT_TRUE(SamePixels(QImage::fromData(stored.Bytes, "JPG"), own)) << "QImage::fromData";
        const int difference = LargestDifference(ReadWithQtsOwnPlugin(stored.Bytes), own);
        EXPECT_GE(difference, 0);
        EXPECT_LE(difference, stored.QtTolerance);
    }
}

TEST(JpegImageFormat, DamagedDataIsReadOrRefusedAsJpegImageDoesAndAsQtsOwnPluginDoes)
{
    std::vector<DamagedJpeg> inputs = KeptJpegs();
    int turn = 0;
    for (const StoredJpegLayout& layout :
         {StoredJpegLayout{3, 2, 2, StoredJpegLayout::Baseline, 1, 0},
          StoredJpegLayout{3, 2, 1, StoredJpegLayout::Progressive, 0, 0},
          StoredJpegLayout{1, 1, 1, StoredJpegLayout::OptimisedTables, 0, 3},
          StoredJpegLayout{3, 4, 2, StoredJpegLayout::ScanPerComponent, 0, 0}})
        for (DamagedJpeg& damaged : DamagedJpegs(WriteStoredJpeg(layout, 120, 88, JpegContent::HalfPlain), turn++))
            inputs.push_back(std::move(damaged));
    // A picture of 12-bit samples, which the 8-bit decoder refuses.
    QByteArray twelveBits = WriteStoredJpeg({3, 2, 2, StoredJpegLayout::Baseline, 0, 0}, 40, 30, JpegContent::Noisy);
    twelveBits[twelveBits.indexOf("\xFF\xC0") + 4] = 12;
    EXPECT_TRUE(ReadThroughQt(twelveBits).isNull());
    inputs.push_back({"12-bit samples", twelveBits});
    std::vector<std::string> differences;
    int qtsOwnDisagrees = 0;
    for (const DamagedJpeg& input : inputs) {
        const QImage own = DecodedByJpegImage(input.Bytes);
        const QImage read = ReadThroughQt(input.Bytes);
        if (!SamePixels(read, own))
            differences.push_back(input.What + ": " + (read.isNull() ? "refused" : "read") + " through Qt, JpegImage "
                                  + (own.isNull() ? "refuses" : "reads"));
        // Qt's own plugin: where both read, the same picture;
        // where one refuses, the other refuses or gives the picture libjpeg
        // fills in (grey where the data ran out), which JpegImage gives.
        const QImage qts = ReadWithQtsOwnPlugin(input.Bytes);
        if (!qts.isNull() && !own.isNull()) {
            const int difference = LargestDifference(qts, own);
            if (difference != 0)
                differences.push_back(input.What + ": Qt's own plugin differs by " + std::to_string(difference));
        } else if (qts.isNull() != own.isNull()) {
            ++qtsOwnDisagrees;
            const LibjpegDecode libjpeg = DecodeWithLibjpeg(input.Bytes, 8, true);
            if (!own.isNull()
                && !DifferenceFromLibjpeg(true, Bitmap::FromQImage(own, PixelFormat::pf32bit), libjpeg.Warned, libjpeg)
                        .empty())
                differences.push_back(input.What + ": read where Qt's own plugin refuses, not as libjpeg fills it in");
            if (own.isNull() && libjpeg.Ok)
                differences.push_back(input.What + ": refused where Qt's own plugin and libjpeg read");
        }
    }
    EXPECT_TRUE(differences.empty()) << ListedDifferences(differences, int(inputs.size()));
    std::printf("%d of %d damaged inputs: Qt's own plugin refuses where JpegImage reads, or reads where it refuses\n",
                qtsOwnDisagrees, int(inputs.size()));
}

TEST(JpegImageFormat, TheHeaderIsReadWithoutDecodingAndTheTurnOnlyReported)
{
    const QString dir = MakeTestDir(QStringLiteral("jpegimageformatheader"));
    const QByteArray stored =
        WithExifOrientation(WriteStoredJpeg({3, 2, 2, StoredJpegLayout::Baseline, 0, 0}, 90, 40, JpegContent::Noisy), 6);
    const QString file = dir + QStringLiteral("/turned.jpg");
    ASSERT_TRUE(WriteTestFile(file, stored));
    const QImage own = DecodedByJpegImage(stored);

    QImageReader reader(file);
    EXPECT_EQ(reader.format(), QByteArray("jpeg"));
    EXPECT_EQ(reader.size(), QSize(90, 40));
    EXPECT_EQ(reader.transformation(), QImageIOHandler::TransformationRotate90);
    EXPECT_FALSE(reader.autoTransform()) << "as Qt's own plugin: pictures stay as stored unless asked";
    EXPECT_TRUE(SamePixels(reader.read(), own));
    QImageReader turning(file);
    turning.setAutoTransform(true);
    const QImage turned = turning.read();
    EXPECT_EQ(turned.size(), QSize(40, 90));
    EXPECT_TRUE(SamePixels(turned, TurnedUpright(own, QImageIOHandler::TransformationRotate90)));

    // A progressive picture of a few hundred bytes announcing 65500 x 4096
    // pixels is measured from its header, and refused before anything of
    // its size is held.
    QBuffer huge;
    huge.setData(picturefixture::AnnouncingProgressiveJpeg(65500, 4096));
    huge.open(QIODevice::ReadOnly);
    QImageReader hugeReader(&huge);
    EXPECT_EQ(hugeReader.size(), QSize(65500, 4096));
    const bool measured = ResetPeakMemory();
    const double before = PeakMemoryMiB();
    EXPECT_TRUE(hugeReader.read().isNull());
    if (measured) {
        EXPECT_LT(PeakMemoryMiB() - before, 32.0);
    }
}

TEST(JpegImageFormat, QtsAllocationLimitHoldsAndWritingStaysWithQt)
{
    const QString dir = MakeTestDir(QStringLiteral("jpegimageformatlimit"));
    const QString file = dir + QStringLiteral("/written.jpg");
    QImage picture(640, 480, QImage::Format_RGB32);
    picture.fill(qRgb(30, 160, 90));
    ASSERT_TRUE(picture.save(file, "JPG"));
    ASSERT_TRUE(JpegImage::IsJpegFile(file));

    const int limit = QImageReader::allocationLimit();
    QImageReader::setAllocationLimit(1);  // MB: 640 x 480 x 4 bytes is more
    EXPECT_TRUE(QImage(file).isNull());
    QImageReader::setAllocationLimit(limit);
    const QImage read(file);
    ASSERT_EQ(read.size(), QSize(640, 480));
    EXPECT_LE(LargestDifference(read, picture), 3);
}
