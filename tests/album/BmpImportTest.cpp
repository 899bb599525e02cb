// BMP files added through the Add command's own call: the stored photo is the
// file's picture (undefined pixels and transparent parts white, bit-field
// colours scaled), the same on every read and on both of the command's paths;
// a damaged file is refused with its reason.
#include "album/AlbumModel.h"
#include "album/AppState.h"
#include "album/PhotoImport.h"
#include "album/PhotoPreview.h"
#include "album/PictureRoutines.h"
#include "platform/BmpStream.h"
#include "platform/JpegImage.h"
#include "tests/BmpFixture.h"
#include "tests/TestSupport.h"

#include <gtest/gtest.h>

#include <malloc.h>

#include <array>
#include <cstdlib>
#include <vector>

namespace {

namespace bf = bmpfixture;

// A picture of cols x rows blocks of one colour each, blockW x blockH pixels.
struct BlockPicture {
    const char* name;
    const char* fileName; // the content, not the name, says it is a BMP
    QByteArray file;
    int blockW, blockH, cols, rows;
    std::vector<QRgb> blocks; // expected, top row first
};

const QRgb R = qRgb(255, 0, 0), G = qRgb(0, 255, 0), B = qRgb(0, 0, 255), W = bf::White;

// 256 entries, none white: entry i is (i, 255 - i, i / 2).
std::vector<QRgb> FullPalette()
{
    std::vector<QRgb> p;
    for (int i = 0; i < 256; ++i)
        p.push_back(qRgb(i, 255 - i, i / 2));
    return p;
}

// Plain rows whose value is that of the pixel's block.
QByteArray BlockRows(int bw, int bh, int cols, int rows, int bits, const std::vector<std::uint32_t>& values)
{
    return bf::Rows(bw * cols, bh * rows, bits,
                    [&](int x, int y) { return values[std::size_t((y / bh) * cols + x / bw)]; });
}

// 4 x 2 blocks of bit-field pixels; each block's colour is its value's
// channels scaled to 8 bits, over white where the masks name alpha.
BlockPicture FieldPicture(const char* name, const char* fileName, int bits, int headerSize,
                          std::array<std::uint32_t, 4> masks, const std::vector<std::uint32_t>& values, int bw = 16,
                          int bh = 16)
{
    std::vector<QRgb> expected;
    for (std::uint32_t v : values)
        expected.push_back(bf::OverWhite(qRgba(bf::Scaled(v, masks[0]), bf::Scaled(v, masks[1]), bf::Scaled(v, masks[2]),
                                               masks[3] ? bf::Scaled(v, masks[3]) : 255)));
    return {name,
            fileName,
            bf::Write(bf::FieldLayout(bw * 4, bh * 2, bits, bf::BitFields, headerSize, masks,
                                      BlockRows(bw, bh, 4, 2, bits, values))),
            bw,
            bh,
            4,
            2,
            expected};
}

std::vector<BlockPicture> Pictures()
{
    std::vector<BlockPicture> pictures;
    const std::vector<QRgb> full = FullPalette();
    {
        // 128 x 96 RLE8: the bottom third jumps over its second block and
        // ends its lines early, the middle third jumps over its first half,
        // then the picture ends: the top third is never written.
        QByteArray codes;
        for (int row = 0; row < 32; ++row)
            codes += bf::Bytes({32, 40, 0, 2, 32, 0, 32, 200, 0, 0});
        for (int row = 0; row < 32; ++row)
            codes += bf::Bytes({0, 2, 64, 0, 64, 120, 0, 0});
        codes += bf::Bytes({0, 1});
        pictures.push_back({"RLE8 with jumps, early line ends and an early end",
                            "rle8.bmp",
                            bf::Write(bf::RleLayout(128, 96, 8, full, codes)),
                            32,
                            32,
                            4,
                            3,
                            {W, W, W, W, W, W, full[120], full[120], full[40], W, full[200], W}});
    }
    {
        // 128 x 64 RLE4 with a 3-colour palette; index 5 lies past it.
        QByteArray codes;
        for (int row = 0; row < 32; ++row)
            codes += bf::Bytes({32, 0x00, 32, 0x11, 32, 0x55, 32, 0x22, 0, 0});
        for (int row = 0; row < 32; ++row)
            codes += bf::Bytes({0, 2, 32, 0, 96, 0x00, 0, 0});
        codes += bf::Bytes({0, 1});
        codes += QByteArray(64, '\0'); // padding after the end: read no further
        pictures.push_back({"RLE4, short palette",
                            "rle4.png",
                            bf::Write(bf::RleLayout(128, 64, 4, {R, G, B}, codes)),
                            32,
                            32,
                            4,
                            2,
                            {W, R, R, R, R, G, W, B}});
    }
    {
        bf::Layout l =
            bf::FieldLayout(64, 32, 8, bf::Rgb, 40, {}, BlockRows(16, 16, 4, 2, 8, {0, 1, 5, 200, 1, 0, 2, 255}));
        l.Palette = {R, G, B};
        pictures.push_back({"8 bits, indices past the palette",
                            "short-palette.dat",
                            bf::Write(l),
                            16,
                            16,
                            4,
                            2,
                            {R, G, W, W, G, R, B, W}});
    }
    const auto packed1010 = [](std::uint32_t r, std::uint32_t g, std::uint32_t b) { return (r << 20) | (g << 10) | b; };
    // Alpha 0, 64, 128 and 255 under strong colours.
    const std::vector<std::uint32_t> argb = {qRgba(255, 0, 0, 0),     qRgba(0, 0, 0, 64),    qRgba(0, 0, 255, 128),
                                             qRgba(20, 200, 90, 255), qRgba(0, 0, 0, 0),     qRgba(255, 0, 0, 200),
                                             qRgba(0, 128, 0, 30),    qRgba(10, 10, 10, 255)};
    const std::array<std::uint32_t, 4> masks8888 = {0xFF0000, 0xFF00, 0xFF, 0xFF000000};
    pictures.push_back(FieldPicture("16 bits 5-6-5", "rgb565.bmp", 16, 40, {0xF800, 0x07E0, 0x001F, 0},
                                    {0xF800, 0x07E0, 0x001F, 0x8410, 0x0821, 0xF7BD, 0x0000, 0xFFFF}));
    pictures.push_back(FieldPicture("32 bits 10-10-10", "rgb101010.tif", 32, 40, {0x3FF00000, 0x000FFC00, 0x000003FF, 0},
                                    {packed1010(1023, 0, 0), packed1010(0, 1023, 0), packed1010(0, 0, 1023),
                                     packed1010(512, 256, 128), packed1010(3, 1020, 500), packed1010(700, 10, 900),
                                     packed1010(0, 0, 0), packed1010(1023, 1023, 1023)}));
    pictures.push_back(FieldPicture("32 bits with alpha, version 5 header", "alpha.bmp", 32, 124, masks8888, argb));
    // The same, wide enough to be fitted into the size limit.
    pictures.push_back(
        FieldPicture("32 bits with alpha, larger than the limit", "wide-alpha.bmp", 32, 124, masks8888, argb, 1024, 32));
    pictures.push_back(FieldPicture("16 bits 4-4-4-4 with alpha, version 4 header", "argb4444.bmp", 16, 108,
                                    {0x0F00, 0x00F0, 0x000F, 0xF000},
                                    {0x0F00, 0x80F0, 0xF00F, 0x4888, 0x0000, 0xFFFF, 0xC0C0, 0x1234}));
    return pictures;
}

class BmpImportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        NewAlbumModel();
        AutoScalePhoto = true;
        ScaleFor2160P = false;
        dir = MakeTestDir(QStringLiteral("bmpimport"));
    }
    void TearDown() override
    {
        mallopt(M_PERTURB, 0);
        NewAlbumModel();
        AutoScalePhoto = true;
    }
    // Adds the file as the Add command does; the result of its one file.
    PhotoImportResult Add(const QString& file)
    {
        PhotoImportResult result;
        int calls = 0;
        AddPictures({file}, true, [&](int, const PhotoImportResult& r) {
            result = r;
            ++calls;
        });
        EXPECT_EQ(calls, 1);
        return result;
    }
    QString dir;
};

} // namespace

// Each layout stored as its picture, through the smooth path (scaling on) and
// the other one (scaling off), each twice with memory filled differently
// before: the same photo every time.
TEST_F(BmpImportTest, TheAddCommandStoresTheFilesPictureTheSameOnEveryRead)
{
    for (const BlockPicture& p : Pictures()) {
        SCOPED_TRACE(p.name);
        ASSERT_GE(p.file.size(), 500);
        const QString file = dir + QStringLiteral("/") + QString::fromLatin1(p.fileName);
        ASSERT_TRUE(WriteTestFile(file, p.file));
        const int w = p.blockW * p.cols, h = p.blockH * p.rows;
        const QSize limit = PhotoSizeLimit();
        const QSize stored = w > limit.width() || h > limit.height() ? FitToLimit(w, h, limit) : QSize(w, h);
        QByteArray first;
        for (bool smooth : {true, false}) {
            for (int fill : {0x55, 0xAA}) {
                AutoScalePhoto = smooth;
                mallopt(M_PERTURB, fill);
                const PhotoImportResult r = Add(file);
                mallopt(M_PERTURB, 0);
                ASSERT_TRUE(r.Ok) << r.ErrorText.toStdString();
                const QByteArray& bytes = Photos[r.Index].Photo;
                if (fill == 0x55) {
                    first = bytes;
                } else {
                    EXPECT_EQ(bytes, first) << "smooth " << smooth << ": another photo on another read";
                }
                JpegImage jpeg;
                Bitmap photo;
                ASSERT_TRUE(jpeg.LoadFromBytes(bytes));
                ASSERT_TRUE(jpeg.Decode(photo));
                // With scaling off the photo keeps the picture's own size.
                ASSERT_EQ(QSize(photo.Width(), photo.Height()), smooth ? stored : QSize(w, h));
                // Every pixel of each block but a margin of 3 at its edges,
                // where the photo's JPEG blends neighbouring blocks.
                for (int i = 0; i < p.cols * p.rows; ++i) {
                    const QRgb want = p.blocks[std::size_t(i)];
                    const int x0 = (i % p.cols) * p.blockW * photo.Width() / w + 3;
                    const int x1 = ((i % p.cols) + 1) * p.blockW * photo.Width() / w - 3;
                    const int y0 = (i / p.cols) * p.blockH * photo.Height() / h + 3;
                    const int y1 = ((i / p.cols) + 1) * p.blockH * photo.Height() / h - 3;
                    int wrong = 0;
                    QString first;
                    for (int y = y0; y < y1; ++y)
                        for (int x = x0; x < x1; ++x) {
                            const std::uint8_t* px = photo.ScanLine(y) + 3 * x;
                            if (std::abs(px[2] - qRed(want)) > 6 || std::abs(px[1] - qGreen(want)) > 6 ||
                                std::abs(px[0] - qBlue(want)) > 6) {
                                if (wrong++ == 0)
                                    first = QStringLiteral("(%1, %2) is %3 %4 %5").arg(x).arg(y).arg(px[2]).arg(px[1]).arg(px[0]);
                            }
                        }
                    EXPECT_EQ(wrong, 0) << "block " << i << (smooth ? " smooth" : " plain") << ": want "
                                        << qRed(want) << " " << qGreen(want) << " " << qBlue(want) << "; "
                                        << first.toStdString();
                }
            }
        }
    }
}

// A BMP whose header shows damage is refused on either path with the reason,
// which the Add command's message carries.
TEST_F(BmpImportTest, ADamagedBmpIsRefusedWithItsReason)
{
    bf::Layout good = bf::FieldLayout(64, 32, 24, bf::Rgb, 40, {}, bf::Rows(64, 32, 24, [](int x, int y) {
                                return std::uint32_t(x * 3 + y * 5);
                            }));
    struct Damaged {
        const char* name;
        QByteArray file;
        const char* reason;
    };
    bf::Layout planes = good;
    planes.Planes = 2;
    bf::Layout colours = good;
    colours.Bits = 8;
    colours.ColoursUsed = 257;
    bf::Layout size = good;
    size.FileSizeField = 999999;
    const Damaged damaged[] = {
        {"two planes", bf::Write(planes), "names 2 colour planes"},
        {"257 colours", bf::Write(colours), "257 palette colours"},
        {"file-size field past the end", bf::Write(size), "says the file has 999999 bytes"},
    };
    for (const Damaged& d : damaged) {
        SCOPED_TRACE(d.name);
        const QString file = dir + QStringLiteral("/damaged.bmp");
        ASSERT_TRUE(WriteTestFile(file, d.file));
        for (bool smooth : {true, false}) {
            AutoScalePhoto = smooth;
            const PhotoImportResult r = Add(file);
            EXPECT_FALSE(r.Ok);
            EXPECT_TRUE(r.ErrorText.contains(QString::fromUtf8(d.reason))) << r.ErrorText.toStdString();
            const QString message = PhotoImportFailureText(file, r.ErrorText);
            EXPECT_TRUE(message.contains(file) && message.contains(QString::fromUtf8(d.reason)))
                << message.toStdString();
        }
        EXPECT_EQ(PhotoCount, 0);
    }
}

// Every reader of pictures gives a BMP's picture as the import's reader does,
// pixel for pixel: the picture routines the wizards use, the drawn-size read,
// the file dialog's preview and Qt's own image loads.
TEST_F(BmpImportTest, EveryReaderOfPicturesGivesTheSamePicture)
{
    for (const BlockPicture& p : Pictures()) {
        SCOPED_TRACE(p.name);
        const QString file = dir + QStringLiteral("/") + QString::fromLatin1(p.fileName);
        ASSERT_TRUE(WriteTestFile(file, p.file));
        Bitmap own;
        QString why;
        ASSERT_TRUE(LoadBmpRepaired(file, own, &why)) << why.toStdString();
        const QSize size(own.Width(), own.Height());
        ASSERT_EQ(size, QSize(p.blockW * p.cols, p.blockH * p.rows));
        for (int i = 0; i < p.cols * p.rows; ++i) {
            const int x = (i % p.cols) * p.blockW + p.blockW / 2, y = (i / p.cols) * p.blockH + p.blockH / 2;
            EXPECT_EQ(own.Image().pixel(x, y), p.blocks[std::size_t(i)]) << "block " << i;
        }
        const QImage ownImage = own.Image().convertToFormat(QImage::Format_RGB32);

        Bitmap routines;
        ASSERT_TRUE(LoadImageGdiPlus(file, routines, false));
        QImage drawn;
        ASSERT_TRUE(ReadPictureDrawn(file, DrawnWithin(0), drawn, &why)) << why.toStdString();
        Bitmap preview;
        ASSERT_TRUE(MakeFilePreview(file, size, preview));
        const struct {
            const char* reader;
            QImage picture;
        } reads[] = {
            {"picture routines", routines.Image()},
            {"drawn-size read", PictureOnWhite(drawn).Image()},
            {"preview", preview.Image()},
            {"Qt's image load", PictureOnWhite(QImage(file)).Image()},
        };
        for (const auto& r : reads) {
            ASSERT_EQ(r.picture.size(), size) << r.reader;
            EXPECT_TRUE(r.picture.convertToFormat(QImage::Format_RGB32) == ownImage) << r.reader;
        }
    }
}
