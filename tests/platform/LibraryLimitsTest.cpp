// The picture libraries read with their own limits set (libpng passing over
// the chunks a picture does not need, libtiff and libjpeg held to their
// memory limits): a picture reads as its library's whole decode reads it,
// ancillary chunks of ordinary sizes and one past the limit included, while a
// chunk announcing gigabytes costs nothing, through the program's reader and
// Qt's.
#include "platform/PictureFile.h"
#include "tests/TestSupport.h"
#include "tests/platform/AnnouncingPictures.h"

#include <QImageReader>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace picturefixture;

namespace {

// Text of n bytes, words a compressor can squeeze.
QByteArray Words(int n)
{
    QByteArray text;
    for (int i = 0; text.size() < n; ++i)
        text += QByteArray::number(i * 7919 % 1000) + ' ';
    return text.left(n);
}

QImage ThroughQt(const QString& path)
{
    QImageReader reader(path);
    return reader.read().convertToFormat(QImage::Format_ARGB32);
}

} // namespace

TEST(LibraryLimits, APngWithAncillaryChunksReadsAsLibpngsWholeDecodeReadsIt)
{
    const QString dir = MakeTestDir(QStringLiteral("librarylimits"));
    const QByteArray compressed = qCompress(Words(50000)).mid(4);   // a zlib stream, without Qt's length
    const QByteArray chunks = exifchunk::PngChunk("tEXt", QByteArray("Comment\0", 8) + Words(2000)) +
                              exifchunk::PngChunk("zTXt", QByteArray("Description\0\0", 13) + compressed) +
                              exifchunk::PngChunk("iTXt", QByteArray("Title\0\0\0en\0\0", 13) + Words(1000)) +
                              exifchunk::PngChunk("tIME", QByteArray("\x07\xE8\x05\x06\x07\x08\x09", 7)) +
                              exifchunk::PngChunk("eXIf", exifchunk::OrientationBlock(6)) +
                              exifchunk::PngChunk("prVt", Words(100000));
    // Past the most a kept chunk may take (8 MB): passed over all the same.
    const QByteArray large = exifchunk::PngChunk("tEXt", QByteArray("Comment\0", 8) + Words(9 << 20));
    struct Layout {
        const char* What;
        QImage Picture;
        PngLayout Png;
    };
    const QImage opaque = Pattern(83, 61), alpha = Pattern(83, 61, true);
    const Layout layouts[] = {
        {"RGB", opaque, {}},
        {"RGBA interlaced", alpha, {PNG_COLOR_TYPE_RGB_ALPHA, 8, true}},
        {"grey 4-bit", opaque, {PNG_COLOR_TYPE_GRAY, 4}},
        {"palette", opaque, {PNG_COLOR_TYPE_PALETTE, 8}},
        {"RGB with a colour key", opaque, {PNG_COLOR_TYPE_RGB, 8, false, true, opaque.pixel(3, 3)}},
    };
    for (const Layout& layout : layouts) {
        SCOPED_TRACE(layout.What);
        const QByteArray plain = PngBytes(layout.Picture, layout.Png);
        const QString plainFile = dir + QStringLiteral("/plain.png");
        ASSERT_TRUE(WriteTestFile(plainFile, plain));
        const QImage whole = LibpngPicture(plainFile);
        ASSERT_FALSE(whole.isNull());
        for (const bool withLarge : {false, true}) {
            SCOPED_TRACE(withLarge ? "and a text chunk of 9 MB" : "chunks of ordinary sizes");
            const QString file = dir + QStringLiteral("/chunks.png");
            ASSERT_TRUE(WriteTestFile(file, exifchunk::WithPngChunks(plain, withLarge ? chunks + large : chunks, {})));
            if (!withLarge) {
                EXPECT_EQ(MaxDifference(LibpngPicture(file), whole), 0) << "the chunks change no pixel";
            }
            const bool measured = ResetPeakMemory();
            const double before = PeakMemoryMiB();
            QImage read;
            QString why;
            ASSERT_TRUE(ReadPictureFileReduced(file, [](QSize) { return 1; }, read, why)) << why.toStdString();
            EXPECT_EQ(MaxDifference(read, whole), 0);
            QImage reduced;
            ASSERT_TRUE(ReadPictureFileReduced(file, [](QSize) { return 3; }, reduced, why)) << why.toStdString();
            EXPECT_EQ(MaxDifference(reduced, BoxAverage(whole, 3)), 0);
            if (measured) {
                EXPECT_LT(PeakMemoryMiB() - before, 8.0) << "no chunk is held";
            }
            EXPECT_EQ(MaxDifference(ThroughQt(file), whole), 0);
        }
    }
}

// A PNG of 41 bytes whose text chunk announces 2 GB (and its zTXt and iTXt
// siblings, and the same padded past the Add command's floor with zeros its
// chunk would take) is refused as the file ending early, holding next to
// nothing, by the program's reader and by Qt's.
TEST(LibraryLimits, APngChunkAnnouncingGigabytesCostsNothing)
{
    const QString dir = MakeTestDir(QStringLiteral("librarylimits"));
    for (const char* type : {"tEXt", "zTXt", "iTXt"})
        for (const quint32 length : {0x7FFFFFFFu, 1912602692u})
            for (const int padded : {0, 600}) {
                SCOPED_TRACE(std::string(type) + ", " + std::to_string(length) + " bytes, file of " + std::to_string(padded));
                QByteArray bytes = PngWithTextChunkAnnouncing(length);
                bytes.replace(bytes.size() - 4, 4, type);
                if (padded == 0) {
                    ASSERT_EQ(bytes.size(), 41);
                }
                bytes += QByteArray(std::max(0, padded - int(bytes.size())), '\0');
                const QString file = dir + QStringLiteral("/chunk.png");
                ASSERT_TRUE(WriteTestFile(file, bytes));
                const bool measured = ResetPeakMemory();
                const double before = PeakMemoryMiB();
                QImage read;
                QString why;
                EXPECT_FALSE(ReadPictureFileReduced(file, [](QSize) { return 1; }, read, why));
                EXPECT_EQ(why, QStringLiteral("The file ends before its picture does."));
                EXPECT_TRUE(ThroughQt(file).isNull());
                if (measured) {
                    EXPECT_LT(PeakMemoryMiB() - before, 8.0);
                }
            }
}
