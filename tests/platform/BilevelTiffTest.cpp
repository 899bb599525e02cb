// A bilevel TIFF page (a fax) is handed from libtiff to the reducer as the
// bits it decodes, a byte eight pixels, not as libtiff's pixels: over every
// layout a bilevel page comes in, whole or damaged, it reads exactly as
// libtiff's whole decode (TIFFReadRGBAImageOriented), whole or averaged.
#include "platform/PictureFile.h"
#include "tests/TestSupport.h"
#include "tests/platform/PictureFixtures.h"

#include <QFile>
#include <QImage>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace picturefixture;

namespace {

struct BilevelLayout {
    int Compression = COMPRESSION_NONE;
    int Photometric = PHOTOMETRIC_MINISWHITE;
    int RowsPerStrip = 0;   // 0: one strip
    int TileSide = 0;       // tiles of that side instead of strips
    int Orientation = ORIENTATION_TOPLEFT;
    int FillOrder = FILLORDER_MSB2LSB;
};

// Black and white in no regular pattern, so that every block differs; and
// rows all white or all black among them, as a fax's margins and rules.
bool IsBlack(int x, int y)
{
    if (y % 6 == 2 || y % 11 == 5)
        return y % 4 == 1;
    const unsigned v = unsigned(x) * 2654435761u ^ unsigned(y) * 40503u;
    return (v >> 13) % 3 == 0 || x == y;
}

// A w x h bilevel page in that layout, by libtiff's own encoders; false when
// libtiff does not write the layout.
bool WriteBilevelTiff(const QString& path, int w, int h, const BilevelLayout& layout)
{
    TIFF* tiff = NewFaxTiff(path, w, h, layout.Compression);
    if (!tiff)
        return false;
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, layout.Photometric);
    TIFFSetField(tiff, TIFFTAG_ORIENTATION, layout.Orientation);
    TIFFSetField(tiff, TIFFTAG_FILLORDER, layout.FillOrder);
    const auto bit = [&](int x, int y) {
        const bool black = x < w && y < h && IsBlack(x, y);
        return layout.Photometric == PHOTOMETRIC_MINISWHITE ? black : !black;
    };
    const auto packed = [&](int x0, int y0, int across, int down) {
        const int stride = (across + 7) / 8;
        std::vector<unsigned char> bytes(std::size_t(stride) * std::size_t(down), 0);
        for (int y = 0; y < down; ++y)
            for (int x = 0; x < across; ++x)
                if (bit(x0 + x, y0 + y))
                    bytes[std::size_t(y * stride + x / 8)] |= static_cast<unsigned char>(0x80 >> (x % 8));
        return bytes;
    };
    bool ok = true;
    if (layout.TileSide > 0) {
        TIFFSetField(tiff, TIFFTAG_TILEWIDTH, layout.TileSide);
        TIFFSetField(tiff, TIFFTAG_TILELENGTH, layout.TileSide);
        for (int y = 0; y < h && ok; y += layout.TileSide)
            for (int x = 0; x < w && ok; x += layout.TileSide) {
                std::vector<unsigned char> tile = packed(x, y, layout.TileSide, layout.TileSide);
                ok = TIFFWriteEncodedTile(tiff, TIFFComputeTile(tiff, uint32_t(x), uint32_t(y), 0, 0), tile.data(),
                                          tmsize_t(tile.size())) >= 0;
            }
    } else {
        const int rows = layout.RowsPerStrip > 0 ? layout.RowsPerStrip : h;
        TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, rows);
        for (int y = 0; y < h && ok; y += rows) {
            std::vector<unsigned char> strip = packed(0, y, w, std::min(rows, h - y));
            ok = TIFFWriteEncodedStrip(tiff, TIFFComputeStrip(tiff, uint32_t(y), 0), strip.data(),
                                       tmsize_t(strip.size())) >= 0;
        }
    }
    TIFFClose(tiff);
    return ok;
}

} // namespace

TEST(BilevelTiff, APageIsLibtiffsWholeDecodeOnEveryLayoutWholeOrDamaged)
{
    const QString path = MakeTestDir(QStringLiteral("bileveltiff")) + QStringLiteral("/page.tif");
    struct Codec {
        const char* What;
        int Compression;
    };
    const Codec codecs[] = {{"plain", COMPRESSION_NONE},       {"PackBits", COMPRESSION_PACKBITS},
                            {"LZW", COMPRESSION_LZW},          {"Deflate", COMPRESSION_ADOBE_DEFLATE},
                            {"CCITT RLE", COMPRESSION_CCITTRLE}, {"group 3", COMPRESSION_CCITTFAX3},
                            {"group 4", COMPRESSION_CCITTFAX4}};
    struct Piece {
        const char* What;
        int RowsPerStrip;
        int TileSide;
    };
    const Piece pieces[] = {{"one strip", 0, 0}, {"strips of 7 rows", 7, 0}, {"tiles of 16", 0, 16}};
    struct Size {
        int W, H;
        std::vector<int> Reductions;
    };
    // Odd sizes: rows end inside a byte, blocks inside bytes and words.
    const Size sizes[] = {{83, 61, {1, 2, 3, 8}}, {300, 24, {7, 100}}};
    int compared = 0;
    for (const Codec& codec : codecs)
        for (int photometric : {PHOTOMETRIC_MINISWHITE, PHOTOMETRIC_MINISBLACK})
            for (const Piece& piece : pieces)
                for (int orientation : {ORIENTATION_TOPLEFT, ORIENTATION_TOPRIGHT, ORIENTATION_BOTLEFT, ORIENTATION_RIGHTBOT})
                    for (const Size& size : sizes) {
                        BilevelLayout layout;
                        layout.Compression = codec.Compression;
                        layout.Photometric = photometric;
                        layout.RowsPerStrip = piece.RowsPerStrip;
                        layout.TileSide = piece.TileSide;
                        layout.Orientation = orientation;
                        // Bits stored lowest first on some strips: libtiff turns them round
                        // before decoding (its writer does not for tiles).
                        layout.FillOrder = orientation == ORIENTATION_BOTLEFT && piece.TileSide == 0 ? FILLORDER_LSB2MSB
                                                                                                    : FILLORDER_MSB2LSB;
                        SCOPED_TRACE(std::string(codec.What) + (photometric == PHOTOMETRIC_MINISWHITE ? ", 0 white" : ", 0 black") +
                                     ", " + piece.What + ", orientation " + std::to_string(orientation) + ", " +
                                     std::to_string(size.W) + " wide");
                        if (!WriteBilevelTiff(path, size.W, size.H, layout)) {
                            // libtiff writes no fax data in tiles.
                            EXPECT_TRUE(piece.TileSide > 0 && codec.Compression >= COMPRESSION_CCITTRLE &&
                                        codec.Compression <= COMPRESSION_CCITTFAX4);
                            continue;
                        }
                        QFile written(path);
                        ASSERT_TRUE(written.open(QIODevice::ReadOnly));
                        const QByteArray bytes = written.readAll();
                        written.close();
                        for (StripDamage damage : {StripDamage::None, StripDamage::BytesChanged, StripDamage::CutShort,
                                                   StripDamage::PastTheEnd, StripDamage::Empty}) {
                            SCOPED_TRACE(NameOf(damage));
                            ASSERT_TRUE(WriteTestFile(path, Damaged(bytes, damage)));
                            const QImage whole = LibtiffPicture(path);
                            if (damage == StripDamage::None) {
                                ASSERT_FALSE(whole.isNull()) << "the layout is written as meant";
                            }
                            for (int k : size.Reductions) {
                                SCOPED_TRACE(k);
                                QImage read;
                                QString why;
                                const bool ok = ReadPictureFileReduced(path, [k](QSize) { return k; }, read, why);
                                EXPECT_EQ(ok, !whole.isNull()) << why.toStdString();
                                if (ok && !whole.isNull()) {
                                    EXPECT_EQ(MaxDifference(read, k == 1 ? whole : BoxAverage(whole, k)), 0);
                                    ++compared;
                                }
                            }
                        }
                    }
    EXPECT_GT(compared, 1000) << "the layouts were read";
}
