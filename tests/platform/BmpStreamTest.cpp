#include "platform/BmpStream.h"
#include "platform/PictureFile.h"
#include "tests/BmpFixture.h"
#include "tests/TestSupport.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QRandomGenerator>

#include <malloc.h>

#include <array>
#include <functional>
#include <cstring>
#include <random>
#include <vector>

namespace {

// The colour (RGBA) of a decoded pixel, whatever the bitmap's format.
QRgb PixelOf(const Bitmap& b, int x, int y)
{
    const std::uint8_t* row = b.ScanLine(y);
    switch (b.Format()) {
    case PixelFormat::pf8bit: {
        const QRgb c = b.Palette()[row[x]];
        return qRgba(qRed(c), qGreen(c), qBlue(c), 255);
    }
    case PixelFormat::pf24bit:
        return qRgba(row[3 * x + 2], row[3 * x + 1], row[3 * x], 255);
    case PixelFormat::pf32bit:
        return qRgba(row[4 * x + 2], row[4 * x + 1], row[4 * x], row[4 * x + 3]);
    }
    return 0;
}

void Put32(QByteArray& b, int at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

// A stream from its parts: the 40-byte info header (or another size), masks or
// palette, then the pixel data.
QByteArray Stream(int width, int height, int bits, std::uint32_t coding, const QByteArray& table,
                  const QByteArray& data, int headerSize = 40)
{
    QByteArray b(14 + headerSize, '\0');
    b[0] = 'B';
    b[1] = 'M';
    Put32(b, 10, static_cast<std::uint32_t>(14 + headerSize + table.size()));
    Put32(b, 14, static_cast<std::uint32_t>(headerSize));
    Put32(b, 18, static_cast<std::uint32_t>(width));
    Put32(b, 22, static_cast<std::uint32_t>(height));
    b[26] = 1;
    b[28] = static_cast<char>(bits);
    Put32(b, 30, coding);
    if (bits <= 8 && bits > 0)
        Put32(b, 46, static_cast<std::uint32_t>(table.size() / 4)); // palette entries stored
    return b + table + data;
}

QByteArray Bytes(std::initializer_list<int> values)
{
    QByteArray b;
    for (int v : values)
        b += static_cast<char>(v);
    return b;
}

QByteArray Palette(std::initializer_list<QRgb> colours)
{
    QByteArray p;
    for (QRgb c : colours)
        p += Bytes({qBlue(c), qGreen(c), qRed(c), 0});
    return p;
}

const QRgb Red = qRgb(255, 0, 0), Green = qRgb(0, 255, 0), Blue = qRgb(0, 0, 255), White = qRgb(255, 255, 255);

struct DecodeCase {
    const char* name;
    QByteArray stream;
    int width;
    int height;
    PixelFormat format;
    std::vector<QRgb> pixels; // top row first, left to right
};

} // namespace

TEST(BmpStream, DecodesEveryDepthCodingAndRowOrder)
{
    const QByteArray pal4 = Palette({Red, Green, Blue, White});
    const DecodeCase cases[] = {
        // 1 bit: 3 x 2, bottom-up; rows padded to 4 bytes.
        {"1 bit", Stream(3, 2, 1, 0, Palette({Red, Blue}), Bytes({0xA0, 0, 0, 0, 0x40, 0, 0, 0})), 3, 2,
         PixelFormat::pf8bit, {Red, Blue, Red, Blue, Red, Blue}},
        {"4 bits top-down", Stream(3, -2, 4, 0, pal4, Bytes({0x01, 0x20, 0, 0, 0x33, 0x10, 0, 0})), 3, 2,
         PixelFormat::pf8bit, {Red, Green, Blue, White, White, Green}},
        {"8 bits, short palette: the index past it shows white",
         Stream(2, 1, 8, 0, Palette({Red}), Bytes({0, 7, 0, 0})), 2, 1, PixelFormat::pf8bit, {Red, White}},
        {"24 bits", Stream(1, 2, 24, 0, {}, Bytes({0, 0, 255, 0, 255, 0, 0, 0})), 1, 2, PixelFormat::pf24bit,
         {Blue, Red}},
        {"32 bits keep the fourth byte", Stream(2, 1, 32, 0, {}, Bytes({1, 2, 3, 0, 4, 5, 6, 77})), 2, 1,
         PixelFormat::pf32bit, {qRgba(3, 2, 1, 0), qRgba(6, 5, 4, 77)}},
        {"16 bits 5-6-5 fields",
         Stream(2, 1, 16, 3, Bytes({0, 0xF8, 0, 0, 0xE0, 0x07, 0, 0, 0x1F, 0, 0, 0}), Bytes({0x00, 0xF8, 0x1F, 0})),
         2, 1, PixelFormat::pf24bit, {Red, Blue}},
        {"16 bits plain 5-5-5", Stream(1, 1, 16, 0, {}, Bytes({0xE0, 0x03, 0, 0})), 1, 1, PixelFormat::pf24bit,
         {Green}},
        {"32 bits with an alpha mask",
         Stream(1, 1, 32, 6, Bytes({0, 0, 0, 0xFF, 0, 0, 0xFF, 0, 0, 0xFF, 0, 0, 0xFF, 0, 0, 0}),
                Bytes({40, 30, 20, 10})),
         1, 1, PixelFormat::pf32bit, {qRgba(10, 20, 30, 40)}},
        // RLE8: a run, a line end, a literal run of 3 (padded), a jump a row up, a run, end.
        // The pixels the codes pass over are white.
        {"RLE8", Stream(4, 3, 8, 1, pal4, Bytes({2, 1, 0, 0, 0, 3, 2, 3, 0, 0, 0, 2, 0, 1, 1, 3, 0, 1})), 4, 3,
         PixelFormat::pf8bit, {White, White, White, White, Blue, White, Red, White, Green, Green, White, White}},
        // RLE4: a run alternating two indexes, a literal run of 3 nibbles (2 bytes, padded to 2).
        {"RLE4", Stream(4, 2, 4, 2, pal4, Bytes({4, 0x12, 0, 0, 0, 3, 0x31, 0x20, 0, 1})), 4, 2, PixelFormat::pf8bit,
         {White, Green, Blue, White, Green, Blue, Green, Blue}},
        // The oldest header: 16-bit sizes and 3-byte palette entries.
        {"core header",
         [] {
             QByteArray b = Stream(0, 0, 0, 0, Bytes({0, 0, 255, 0, 255, 0}), Bytes({0x80, 0, 0, 0}), 12);
             b[18] = 2; // width
             b[20] = 1; // height
             b[22] = 1; // planes
             b[24] = 1; // bits
             return b;
         }(),
         2, 1, PixelFormat::pf8bit, {Green, Red}},
    };
    for (const DecodeCase& c : cases) {
        SCOPED_TRACE(c.name);
        Bitmap b;
        ASSERT_TRUE(ReadBmpStream(c.stream, b));
        ASSERT_EQ(b.Width(), c.width);
        ASSERT_EQ(b.Height(), c.height);
        EXPECT_EQ(b.Format(), c.format);
        for (int i = 0; i < c.width * c.height; ++i)
            EXPECT_EQ(PixelOf(b, i % c.width, i / c.width), c.pixels[static_cast<std::size_t>(i)]) << i;
    }
}

TEST(BmpStream, RoundTripKeepsPixelsPaletteAndFourthByte)
{
    for (PixelFormat f : {PixelFormat::pf8bit, PixelFormat::pf24bit, PixelFormat::pf32bit}) {
        Bitmap b(7, 5, f); // odd width: rows are padded
        if (f == PixelFormat::pf8bit) {
            QVector<QRgb> pal(256);
            for (int i = 0; i < 256; ++i)
                pal[i] = qRgb(i, 255 - i, (i * 7) & 255);
            b.SetPalette(pal);
        }
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 7 * b.BytesPerPixel(); ++x)
                b.ScanLine(y)[x] = static_cast<std::uint8_t>(x * 31 + y * 17);
        const QByteArray stream = WriteBmpStream(b);
        Bitmap back;
        ASSERT_TRUE(ReadBmpStream(stream, back));
        ASSERT_EQ(back.Format(), f);
        for (int y = 0; y < 5; ++y)
            EXPECT_EQ(std::memcmp(back.ScanLine(y), b.ScanLine(y), std::size_t(7 * b.BytesPerPixel())), 0) << y;
        if (f == PixelFormat::pf8bit) {
            EXPECT_EQ(back.Palette(), b.Palette());
        }
    }
}

TEST(BmpStream, RefusesWhatTheBytesDoNotHold)
{
    const QByteArray good = Stream(3, 2, 24, 0, {}, QByteArray(24, '\x40'));
    Bitmap probe;
    ASSERT_TRUE(ReadBmpStream(good, probe));
    auto with = [&](int at, std::uint32_t value) {
        QByteArray b = good;
        Put32(b, at, value);
        return b;
    };
    struct Bad {
        const char* name;
        QByteArray stream;
    };
    const Bad cases[] = {
        {"zero width", with(18, 0)},
        {"negative width", with(18, 0xFFFFFFFDu)},
        {"zero height", with(22, 0)},
        {"wider than the limit", with(18, BmpMaxSide + 1)},
        {"taller than the limit (top-down)", with(22, static_cast<std::uint32_t>(-(BmpMaxSide + 1)))},
        {"rows the stream lacks", with(22, 2161410)},
        {"depth no bitmap has", with(28, 26189)},
        {"unknown coding", with(30, 7)},
        {"RLE8 on 24 bits", with(30, 1)},
        {"unknown header size", with(14, 41)},
        {"pixel data beyond the end", with(10, 0x10000)},
        {"RLE stored top-down", Stream(4, -2, 8, 1, Palette({Red}), Bytes({4, 0, 0, 1}))},
        {"RLE claiming far more pixels than its bytes", Stream(30000, 30000, 8, 1, Palette({Red}), Bytes({0, 1}))},
        {"RLE that stops before the picture ends", Stream(4, 2, 8, 1, Palette({Red}), Bytes({4, 0, 0, 0}))},
        {"palette cut short", Stream(1, 1, 8, 0, {}, Bytes({0, 0, 0, 0})).left(14 + 40 + 3)},
        {"foreign magic", QByteArray("XM") + good.mid(2)},
    };
    for (const Bad& c : cases) {
        Bitmap out(2, 2);
        EXPECT_FALSE(ReadBmpStream(c.stream, out)) << c.name;
        EXPECT_EQ(out.Width(), 2) << c.name << ": the bitmap is left alone";
    }
    // Every prefix of a stream, and seeded byte flips, give a clean answer.
    const QByteArray rle = Stream(4, 3, 8, 1, Palette({Red, Blue}), Bytes({2, 1, 0, 0, 0, 3, 1, 0, 1, 0, 0, 1}));
    for (const QByteArray& whole : {good, rle}) {
        for (int n = 0; n < whole.size(); ++n)
            EXPECT_FALSE(ReadBmpStream(whole.left(n), probe)) << n;
        QRandomGenerator rng(16);
        for (int i = 0; i < 2000; ++i) {
            QByteArray b = whole;
            for (int k = 0; k < 3; ++k)
                b[rng.bounded(b.size())] = static_cast<char>(rng.bounded(256));
            Bitmap out;
            if (ReadBmpStream(b, out)) {
                EXPECT_GE(out.Width(), 1);
                EXPECT_LE(out.Width(), BmpMaxSide);
            }
        }
    }
}

namespace {

// The picture as ImageMagick decodes it: RGBA bytes, top row first.
QByteArray MagickRgba(const QString& bmp)
{
    const QString raw = bmp + QStringLiteral(".rgba");
    if (RunProgram(QStringLiteral("convert"), {bmp, QStringLiteral("-depth"), QStringLiteral("8"),
                                               QStringLiteral("RGBA:") + raw}) != 0)
        return {};
    return ReadTestFile(raw);
}

struct ClientCase {
    const char* name;
    QString program;
    QStringList args; // the output file is appended
    PixelFormat format;
};

} // namespace

// Streams written by ImageMagick and ffmpeg read pixel for pixel as
// ImageMagick itself decodes them.
TEST(BmpStream, ReadsWhatImageMagickAndFfmpegWriteAsImageMagickDoes)
{
    const QString dir = MakeTestDir(QStringLiteral("bmpclients"));
    const QString convert = QStringLiteral("convert"), ffmpeg = QStringLiteral("ffmpeg");
    const QStringList gradient = {QStringLiteral("-size"), QStringLiteral("13x7"),
                                  QStringLiteral("gradient:red-blue")};
    const QStringList lavfi = {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-f"),
                               QStringLiteral("lavfi"), QStringLiteral("-i"),
                               QStringLiteral("color=c=black:s=13x7,format=rgba,geq=r='X*19':g='Y*35':b='X*Y*3':"
                                              "a='X*18+Y'"),
                               QStringLiteral("-frames:v"), QStringLiteral("1"), QStringLiteral("-y"),
                               QStringLiteral("-pix_fmt")};
    const ClientCase cases[] = {
        {"ImageMagick 24 bits", convert, gradient + QStringList{QStringLiteral("-type"), QStringLiteral("TrueColor"),
                                                                QStringLiteral("BMP3:")},
         PixelFormat::pf24bit},
        {"ImageMagick 32 bits V5 with alpha", convert,
         gradient + QStringList{QStringLiteral("("), QStringLiteral("-size"), QStringLiteral("13x7"),
                                QStringLiteral("gradient:white-black"), QStringLiteral(")"),
                                QStringLiteral("-alpha"), QStringLiteral("off"), QStringLiteral("-compose"),
                                QStringLiteral("CopyOpacity"), QStringLiteral("-composite"), QStringLiteral("BMP:")},
         PixelFormat::pf32bit},
        {"ImageMagick 4-bit palette", convert,
         gradient + QStringList{QStringLiteral("-colors"), QStringLiteral("9"), QStringLiteral("-type"),
                                QStringLiteral("Palette"), QStringLiteral("BMP3:")},
         PixelFormat::pf8bit},
        {"ffmpeg bgra", ffmpeg, lavfi + QStringList{QStringLiteral("bgra")}, PixelFormat::pf32bit},
        {"ffmpeg bgr24", ffmpeg, lavfi + QStringList{QStringLiteral("bgr24")}, PixelFormat::pf24bit},
        {"ffmpeg pal8", ffmpeg, lavfi + QStringList{QStringLiteral("pal8")}, PixelFormat::pf8bit},
        {"ffmpeg gray", ffmpeg, lavfi + QStringList{QStringLiteral("gray")}, PixelFormat::pf8bit},
    };
    int n = 0;
    for (const ClientCase& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = dir + QStringLiteral("/c%1.bmp").arg(n++);
        QStringList args = c.args;
        if (args.last().endsWith(QLatin1Char(':')))
            args.last() += file;
        else
            args << file;
        QByteArray log;
        ASSERT_EQ(RunProgram(c.program, args, &log), 0) << log.constData();
        const QByteArray stream = ReadTestFile(file);
        if (QByteArray(c.name).contains("4-bit")) {
            ASSERT_EQ(stream[28], 4) << "ImageMagick wrote a 4-bit palette";
        }
        Bitmap b;
        ASSERT_TRUE(ReadBmpStream(stream, b));
        EXPECT_EQ(b.Format(), c.format);
        const QByteArray rgba = MagickRgba(file);
        ASSERT_EQ(rgba.size(), qsizetype(b.Width()) * b.Height() * 4);
        int wrong = 0;
        for (int y = 0; y < b.Height(); ++y)
            for (int x = 0; x < b.Width(); ++x) {
                const auto* m = reinterpret_cast<const std::uint8_t*>(rgba.constData()) + 4 * (y * b.Width() + x);
                wrong += PixelOf(b, x, y) != qRgba(m[0], m[1], m[2], m[3]);
            }
        EXPECT_EQ(wrong, 0);
        if (c.format == PixelFormat::pf32bit) {
            // The alpha is not the same everywhere: the fourth byte came through.
            EXPECT_NE(qAlpha(PixelOf(b, 0, 0)), qAlpha(PixelOf(b, b.Width() - 1, b.Height() - 1)));
        }
    }
}

namespace {

namespace bf = bmpfixture;

// The picture a reader gave, as RGB colours, top row first.
std::vector<QRgb> ColoursOf(const Bitmap& b)
{
    std::vector<QRgb> colours;
    for (int y = 0; y < b.Height(); ++y)
        for (int x = 0; x < b.Width(); ++x)
            colours.push_back(PixelOf(b, x, y) | 0xFF000000u);
    return colours;
}

std::vector<QRgb> ColoursOf(const QImage& image)
{
    std::vector<QRgb> colours;
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < argb.height(); ++y)
        for (int x = 0; x < argb.width(); ++x)
            colours.push_back(argb.pixel(x, y));
    return colours;
}

// The file's picture as the photo import reads it (ReadBmpPicture), checked
// to be what Qt's image readers give for the same bytes, on white.
std::vector<QRgb> Picture(const QByteArray& file)
{
    Bitmap picture;
    QString why;
    if (!ReadBmpPicture(file, picture, &why)) {
        ADD_FAILURE() << "refused: " << why.toStdString();
        return {};
    }
    EXPECT_TRUE(why.isEmpty());
    EXPECT_EQ(picture.Format(), PixelFormat::pf24bit);
    const QImage viaQt = QImage::fromData(file);
    EXPECT_EQ(ColoursOf(PictureOnWhite(viaQt)), ColoursOf(picture)) << "Qt's readers give another picture";
    return ColoursOf(picture);
}

// Random channel values with both ends of each channel's range among them.
std::uint32_t Value(std::mt19937& random, int x, std::uint32_t mask)
{
    if (mask == 0)
        return 0;
    int shift = 0;
    while (!((mask >> shift) & 1))
        ++shift;
    const std::uint32_t largest = mask >> shift;
    const std::uint32_t v = x == 0 ? 0
        : x == 1                   ? largest
                                   : std::uniform_int_distribution<std::uint32_t>(0, largest)(random);
    return v << shift;
}

struct FieldCase {
    const char* name;
    int bits;
    int headerSize;
    std::uint32_t coding;
    std::array<std::uint32_t, 4> masks; // as stored; for plain coding the masks the depth implies
    bool alpha;             // the file names alpha, so the picture stands on white
};

const FieldCase FieldCases[] = {
    {"16 bits plain 5-5-5", 16, 40, bf::Rgb, {0x7C00, 0x03E0, 0x001F, 0}, false},
    {"16 bits 5-6-5", 16, 40, bf::BitFields, {0xF800, 0x07E0, 0x001F, 0}, false},
    {"16 bits 4-4-4", 16, 40, bf::BitFields, {0x0F00, 0x00F0, 0x000F, 0}, false},
    {"16 bits 3-10-3", 16, 40, bf::BitFields, {0xE000, 0x1FF8, 0x0007, 0}, false},
    {"16 bits 1-bit channels", 16, 40, bf::BitFields, {0x0004, 0x0002, 0x0001, 0}, false},
    {"16 bits 8-8-0", 16, 40, bf::BitFields, {0xFF00, 0x00FF, 0, 0}, false},
    {"16 bits 6-5-5 in a 52-byte header", 16, 52, bf::BitFields, {0xFC00, 0x03E0, 0x001F, 0}, false},
    {"32 bits 10-10-10", 32, 40, bf::BitFields, {0x3FF00000, 0x000FFC00, 0x000003FF, 0}, false},
    {"32 bits 11-11-10", 32, 40, bf::BitFields, {0xFFE00000, 0x001FFC00, 0x000003FF, 0}, false},
    {"32 bits 16-8-8", 32, 108, bf::BitFields, {0xFFFF0000, 0x0000FF00, 0x000000FF, 0}, false},
    {"32 bits 7-18-7", 32, 124, bf::BitFields, {0xFE000000, 0x01FFFF80, 0x0000007F, 0}, false},
    {"32 bits blue high, red low", 32, 40, bf::BitFields, {0x000000FF, 0x0000FF00, 0x00FF0000, 0}, false},
    {"32 bits 8-8-8-8, version 5 header", 32, 124, bf::BitFields, {0xFF0000, 0xFF00, 0xFF, 0xFF000000}, true},
    {"32 bits 8-8-8-8, version 4 header", 32, 108, bf::BitFields, {0xFF0000, 0xFF00, 0xFF, 0xFF000000}, true},
    {"32 bits 8-8-8-8, 56-byte header", 32, 56, bf::BitFields, {0xFF0000, 0xFF00, 0xFF, 0xFF000000}, true},
    {"32 bits alpha bit fields after a 40-byte header", 32, 40, bf::AlphaBitFields,
     {0xFF0000, 0xFF00, 0xFF, 0xFF000000}, true},
    {"32 bits 10-10-10-2", 32, 124, bf::BitFields, {0x3FF00000, 0x000FFC00, 0x000003FF, 0xC0000000}, true},
    {"32 bits 8-12-8-4", 32, 124, bf::BitFields, {0x0FF00000, 0x000FFF00, 0x000000FF, 0xF0000000}, true},
    // Masks count only with bit-field coding: the fourth byte of plain rows
    // is no alpha, whatever mask a newer header names.
    {"32 bits plain coding, an alpha mask named by a version 5 header", 32, 124, bf::Rgb,
     {0xFF0000, 0xFF00, 0xFF, 0xFF000000}, false},
    {"16 bits 4-4-4-4", 16, 124, bf::BitFields, {0x0F00, 0x00F0, 0x000F, 0xF000}, true},
    {"16 bits 5-5-5-1", 16, 108, bf::BitFields, {0x7C00, 0x03E0, 0x001F, 0x8000}, true},
    {"16 bits plain 5-5-5, an alpha mask named by a version 4 header", 16, 108, bf::Rgb,
     {0x7C00, 0x03E0, 0x001F, 0x8000}, false},
};

} // namespace

// Bit-field masks of any width and place give each channel scaled to 8 bits
// as value x 255 / largest value, rounded; where the file names an alpha mask
// the picture stands on white, computed here from the masks alone.
TEST(BmpStream, BitFieldMasksOfAnyWidthGiveTheirColoursAndAlphaStandsOnWhite)
{
    for (const FieldCase& c : FieldCases) {
        SCOPED_TRACE(c.name);
        std::mt19937 random(7);
        const int w = 11, h = 3;
        std::vector<std::uint32_t> pixels;
        for (int i = 0; i < w * h; ++i) {
            std::uint32_t p = 0;
            for (std::uint32_t mask : c.masks)
                p |= Value(random, i % w, mask);
            if (!c.alpha && c.bits == 32 && ((c.masks[0] | c.masks[1] | c.masks[2]) >> 24) == 0)
                p |= (i * 37u & 0xFFu) << 24; // the unused byte is not alpha
            pixels.push_back(p);
        }
        const QByteArray file = bf::Write(bf::FieldLayout(
            w, h, c.bits, c.coding, c.headerSize, c.masks,
            bf::Rows(w, h, c.bits, [&](int x, int y) { return pixels[std::size_t(y * w + x)]; })));

        std::vector<QRgb> expected;
        for (std::uint32_t p : pixels) {
            const QRgb colour = qRgba(bf::Scaled(p, c.masks[0]), bf::Scaled(p, c.masks[1]), bf::Scaled(p, c.masks[2]),
                                      c.alpha ? bf::Scaled(p, c.masks[3]) : 255);
            expected.push_back(bf::OverWhite(colour) | 0xFF000000u);
        }
        EXPECT_EQ(Picture(file), expected);
        // The stream as it is: the alpha kept where the file names it.
        Bitmap stream;
        ASSERT_TRUE(ReadBmpStream(file, stream));
        EXPECT_EQ(stream.Format(), c.alpha || c.bits == 32 ? PixelFormat::pf32bit : PixelFormat::pf24bit);
        if (c.alpha) {
            EXPECT_EQ(qAlpha(PixelOf(stream, 0, 0)), 0);
            EXPECT_EQ(qAlpha(PixelOf(stream, 1, 0)), 255);
        }
    }
}

// Headers beyond the common ones read as ImageMagick reads them: OS/2 2.x
// headers of 16 to 64 bytes (the fields a short one leaves out count as 0,
// palette entries have four bytes, 1 and 2 are RLE8 and RLE4) and plain 16-
// and 32-bit rows under a newer header that names an alpha mask, which stand
// opaque, as masks count only with bit-field coding. ImageMagick reads the
// fields a header shorter than 36 bytes leaves out from the bytes after it
// and takes a 64-byte header's palette entries as three bytes: those files
// are held to the picture their bytes give alone.
TEST(BmpStream, OtherHeaderLayoutsReadAsImageMagickReadsThem)
{
    const int w = 7, h = 3;
    const std::vector<QRgb> palette{Red, Green, Blue, qRgb(200, 120, 40)};
    const auto colour = [](int x, int y) { return qRgb(x * 36, 60 + y * 90, 250 - x * 30); };
    const auto paletted = [&](int headerSize, int bits) {
        bf::Layout l;
        l.Width = w;
        l.Height = h;
        l.Bits = bits;
        l.HeaderSize = headerSize;
        l.Palette = bits == 1 ? std::vector<QRgb>(palette.begin(), palette.begin() + 2) : palette;
        const auto n = std::uint32_t(l.Palette.size());
        l.Data = bf::Rows(w, h, bits, [n](int x, int y) { return std::uint32_t(x + y) % n; });
        return l;
    };
    const auto byIndex = [&](std::size_t n) {
        return [&palette, n](int x, int y) { return palette[std::size_t(x + y) % n]; };
    };
    const auto rgb24 = [&](int headerSize) {
        bf::Layout l;
        l.Width = w;
        l.Height = h;
        l.HeaderSize = headerSize;
        l.Data = bf::Rows(w, h, 24, [&](int x, int y) { return colour(x, y) & 0xFFFFFFu; });
        return l;
    };
    // Each stored row: three pixels of one index, four of the next.
    const auto rle = [&](int headerSize, int bits) {
        QByteArray codes;
        for (int row = 0; row < h; ++row) {
            const int a = row % 4, b = (row + 1) % 4;
            codes += bf::Bytes({3, bits == 8 ? a : a * 17, 4, bits == 8 ? b : b * 17, 0, 0});
        }
        bf::Layout l = bf::RleLayout(w, h, bits, palette, codes + bf::Bytes({0, 1}));
        l.HeaderSize = headerSize;
        return l;
    };
    const auto byRun = [&](int x, int y) {
        const int row = h - 1 - y;
        return palette[std::size_t(x < 3 ? row % 4 : (row + 1) % 4)];
    };
    // Plain rows of the colours whose unused bits vary. (Five-bit channels
    // are widened alike by every reader only at their ends: 0 and 255.)
    const auto plain = [&](int bits, int headerSize, std::array<std::uint32_t, 4> masks,
                           const std::function<QRgb(int, int)>& colours) {
        return bf::FieldLayout(w, h, bits, bf::Rgb, headerSize, masks, bf::Rows(w, h, bits, [&](int x, int y) {
                                   const QRgb c = colours(x, y);
                                   const std::uint32_t unused = std::uint32_t(x * 37 + y * 11 + 1);
                                   if (bits == 32)
                                       return (c & 0xFFFFFFu) | (unused << 24);
                                   return std::uint32_t(qRed(c) >> 3 << 10 | qGreen(c) >> 3 << 5 | qBlue(c) >> 3) |
                                          (unused & 1) << 15;
                               }));
    };
    const auto ends = [](int x, int y) { return qRgb((x & 1) * 255, (y & 1) * 255, (x + y) % 3 ? 255 : 0); };
    struct Case {
        const char* name;
        bf::Layout layout;
        std::function<QRgb(int, int)> expected;
        bool magick;  // ImageMagick reads the layout as the format has it
    };
    const Case cases[] = {
        {"OS/2 2.x, 16-byte header, 8 bits", paletted(16, 8), byIndex(4), false},
        {"OS/2 2.x, 16-byte header, 1 bit", paletted(16, 1), byIndex(2), false},
        {"OS/2 2.x, 16-byte header, 24 bits", rgb24(16), colour, false},
        {"OS/2 2.x, 20-byte header, RLE8", rle(20, 8), byRun, false},
        {"OS/2 2.x, 24-byte header, 4 bits", paletted(24, 4), byIndex(4), false},
        {"OS/2 2.x, 36-byte header, RLE4", rle(36, 4), byRun, true},
        {"OS/2 2.x, 44-byte header, 8 bits", paletted(44, 8), byIndex(4), true},
        {"OS/2 2.x, 48-byte header, 4 bits", paletted(48, 4), byIndex(4), true},
        {"OS/2 2.x, 60-byte header, RLE8", rle(60, 8), byRun, true},
        {"OS/2 2.x, 64-byte header, 8 bits", paletted(64, 8), byIndex(4), false},
        {"OS/2 2.x, 64-byte header, RLE4", rle(64, 4), byRun, false},
        {"OS/2 2.x, 64-byte header, 24 bits", rgb24(64), colour, true},
        {"32 bits plain, a version 5 header naming an alpha mask",
         plain(32, 124, {0xFF0000, 0xFF00, 0xFF, 0xFF000000}, colour), colour, true},
        {"32 bits plain, a version 4 header naming an alpha mask",
         plain(32, 108, {0xFF0000, 0xFF00, 0xFF, 0xFF000000}, colour), colour, true},
        {"32 bits plain, a 56-byte header naming an alpha mask",
         plain(32, 56, {0xFF0000, 0xFF00, 0xFF, 0xFF000000}, colour), colour, true},
        {"16 bits plain, a version 5 header naming an alpha mask",
         plain(16, 124, {0x7C00, 0x03E0, 0x001F, 0x8000}, ends), ends, true},
    };
    const QString dir = MakeTestDir(QStringLiteral("bmpheaders"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray file = bf::Write(c.layout);
        std::vector<QRgb> expected;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                expected.push_back(c.expected(x, y) | 0xFF000000u);
        const std::vector<QRgb> read = Picture(file);
        EXPECT_EQ(read, expected);
        // The size the file's header announces is the size it reads at.
        const QString path = dir + QStringLiteral("/layout.bmp");
        ASSERT_TRUE(WriteTestFile(path, file));
        QSize announced;
        QString why;
        EXPECT_TRUE(ReadPictureFileSize(path, announced, why)) << why.toStdString();
        EXPECT_EQ(announced, QSize(w, h));
        if (!c.magick)
            continue;
        const QByteArray rgba = MagickRgba(path);
        ASSERT_EQ(rgba.size(), qsizetype(w) * h * 4);
        std::vector<QRgb> magick;
        for (qsizetype i = 0; i < rgba.size(); i += 4)
            magick.push_back(qRgba(std::uint8_t(rgba[i]), std::uint8_t(rgba[i + 1]), std::uint8_t(rgba[i + 2]),
                                   std::uint8_t(rgba[i + 3])));
        EXPECT_EQ(read, magick);
    }
}

// A file that names an alpha mask but leaves every pixel's alpha 0 would be
// an invisible picture: its colours are shown.
TEST(BmpStream, AnAlphaMaskLeftUnsetShowsTheColours)
{
    bf::Layout layout;
    layout.Width = 3;
    layout.Bits = 32;
    layout.HeaderSize = 124;
    layout.Compression = bf::BitFields;
    layout.Masks = {0xFF0000, 0xFF00, 0xFF, 0xFF000000};
    layout.Data = bf::Bytes({10, 20, 30, 0, 40, 50, 60, 0, 70, 80, 90, 0});
    EXPECT_EQ(Picture(bf::Write(layout)),
              (std::vector<QRgb>{qRgb(30, 20, 10), qRgb(60, 50, 40), qRgb(90, 80, 70)}));
}

namespace {

const QRgb Black = qRgb(0, 0, 0);

// A palette of 256 entries: entry i is (i, 255 - i, i / 2), and entry white,
// when given, white.
std::vector<QRgb> FullPalette(int white = -1)
{
    std::vector<QRgb> p;
    for (int i = 0; i < 256; ++i)
        p.push_back(i == white ? White : qRgb(i, 255 - i, i / 2));
    return p;
}

struct SparseCase {
    const char* name;
    bf::Layout layout;
    std::vector<QRgb> pixels; // top row first
    PixelFormat format;       // of the stream as it is
};

bf::Layout Indexed(int w, int bits, std::vector<QRgb> palette, std::vector<std::uint32_t> indices,
                   std::optional<std::uint32_t> used = std::nullopt)
{
    bf::Layout l;
    l.Width = w;
    l.Bits = bits;
    l.Palette = std::move(palette);
    l.ColoursUsed = used;
    l.Data = bf::Rows(w, 1, bits, [&](int x, int) { return indices[std::size_t(x)]; });
    return l;
}

std::vector<SparseCase> SparseCases()
{
    using bf::Bytes;
    const QRgb R = Red, G = Green, B = Blue, W = White;
    std::vector<SparseCase> cases = {
        // Bottom row: a run of 2 red, a jump one right and one up, one green,
        // a line end, then the top row 4 blue.
        {"RLE8 jump",
         bf::RleLayout(4, 3, 8, {R, G, B}, Bytes({2, 0, 0, 2, 1, 1, 1, 1, 0, 0, 4, 2, 0, 1})),
         {B, B, B, B, W, W, W, G, R, R, W, W},
         PixelFormat::pf8bit},
        {"RLE8 picture ended after one row",
         bf::RleLayout(3, 3, 8, {R}, Bytes({3, 0, 0, 1})),
         {W, W, W, W, W, W, R, R, R},
         PixelFormat::pf8bit},
        {"RLE8 lines ended early",
         bf::RleLayout(3, 2, 8, {R, G}, Bytes({1, 0, 0, 0, 2, 1, 0, 0})),
         {G, G, W, R, W, W},
         PixelFormat::pf8bit},
        {"RLE8 jump past the picture",
         bf::RleLayout(2, 2, 8, {R}, Bytes({1, 0, 0, 2, 0, 9})),
         {W, W, R, W},
         PixelFormat::pf8bit},
        {"RLE8 runs past the line's end are cut there",
         bf::RleLayout(3, 1, 8, {R, G}, Bytes({5, 1, 0, 3, 0, 0, 0, 0, 0, 1})),
         {G, G, G},
         PixelFormat::pf8bit},
        {"RLE8 index past the palette",
         bf::RleLayout(3, 1, 8, {R}, Bytes({1, 0, 2, 7, 0, 1})),
         {R, W, W},
         PixelFormat::pf8bit},
        {"RLE4 jump and early end",
         bf::RleLayout(4, 2, 4, {R, G}, Bytes({2, 0x01, 0, 2, 1, 1, 1, 0x10, 0, 1})),
         {W, W, W, G, R, G, W, W},
         PixelFormat::pf8bit},
        {"RLE4 literal run, then the end",
         bf::RleLayout(5, 1, 4, {R, G, B}, Bytes({0, 3, 0x21, 0x00, 0, 1})),
         {B, G, R, W, W},
         PixelFormat::pf8bit},
        // A full palette with a white entry lends it to the pixels passed over.
        {"RLE8 256 colours, one white",
         bf::RleLayout(2, 2, 8, FullPalette(200), Bytes({1, 9, 0, 1})),
         {W, W, FullPalette(200)[9], W},
         PixelFormat::pf8bit},
        // A full palette without white: the picture comes out in colour.
        {"RLE8 256 colours, none white",
         bf::RleLayout(2, 2, 8, FullPalette(), Bytes({1, 9, 0, 0, 0, 2, 1, 0, 1, 3, 0, 1})),
         {W, FullPalette()[3], FullPalette()[9], W},
         PixelFormat::pf24bit},
        {"8 bits index past the palette", Indexed(4, 8, {R, G}, {0, 1, 2, 255}), {R, G, W, W}, PixelFormat::pf8bit},
        {"4 bits, 3 colours used", Indexed(4, 4, {R, G, B}, {2, 3, 15, 0}, 3), {B, W, W, R}, PixelFormat::pf8bit},
        // No colour count, 16 implied, but only two entries before the pixels.
        {"4 bits palette ended by the pixel data", Indexed(3, 4, {R, G}, {1, 0, 2}, 0), {G, R, W}, PixelFormat::pf8bit},
        {"1 bit, one colour", Indexed(2, 1, {B}, {0, 1}, 1), {B, W}, PixelFormat::pf8bit},
        {"8 bits full palette",
         Indexed(2, 8, FullPalette(), {0, 255}, 0),
         {FullPalette()[0], FullPalette()[255]},
         PixelFormat::pf8bit},
    };
    return cases;
}

} // namespace

// What a file leaves undefined is white, as transparent parts are: pixels an
// RLE picture passes over (a jump, a line or the picture ended early) and
// indices past a palette shorter than them. Runs past a line's end draw
// nothing.
TEST(BmpStream, UndefinedPixelsAndIndicesPastThePaletteAreWhite)
{
    for (const SparseCase& c : SparseCases()) {
        SCOPED_TRACE(c.name);
        const QByteArray file = bf::Write(c.layout);
        EXPECT_EQ(Picture(file), c.pixels);
        Bitmap stream;
        ASSERT_TRUE(ReadBmpStream(file, stream));
        EXPECT_EQ(stream.Format(), c.format);
        EXPECT_EQ(ColoursOf(stream), c.pixels);
    }
}

// Every read of a file gives the same picture: nothing of the memory the
// reader was given reaches it. Each file is read after memory was filled
// with two different patterns.
TEST(BmpStream, EveryReadOfAFileGivesTheSamePicture)
{
    std::vector<QByteArray> files;
    for (const SparseCase& c : SparseCases())
        files.push_back(bf::Write(c.layout));
    for (const FieldCase& c : FieldCases)
        files.push_back(bf::Write(bf::FieldLayout(5, 2, c.bits, c.coding, c.headerSize, c.masks,
                                                  bf::Rows(5, 2, c.bits, [](int x, int y) {
                                                      return 0x9E3779B9u * std::uint32_t(x + 7 * y + 1);
                                                  }))));
    // A larger sparse picture, so that its rows come from fresh memory.
    QByteArray sparse;
    for (int row = 0; row < 300; ++row)
        sparse += bf::Bytes({3, row & 3, 0, 2, 40, 0, 5, 1, 0, 0});
    files.push_back(bf::Write(bf::RleLayout(300, 300, 8, {Red, Green, Blue, Black}, sparse)));
    for (const QByteArray& file : files) {
        QByteArray reads[2];
        for (int fill : {0x55, 0xAA}) {
            mallopt(M_PERTURB, fill);
            Bitmap picture;
            ASSERT_TRUE(ReadBmpPicture(file, picture));
            const QImage viaQt = QImage::fromData(file);
            mallopt(M_PERTURB, 0);
            ASSERT_FALSE(viaQt.isNull());
            QByteArray& bytes = reads[fill == 0xAA];
            for (int y = 0; y < picture.Height(); ++y)
                bytes += QByteArray(reinterpret_cast<const char*>(picture.ScanLine(y)), picture.Width() * 3);
            const QImage rgb = viaQt.convertToFormat(QImage::Format_ARGB32);
            bytes += QByteArray(reinterpret_cast<const char*>(rgb.constBits()), rgb.sizeInBytes());
        }
        EXPECT_EQ(reads[0], reads[1]) << file.toHex().left(120).toStdString();
    }
}

// A header that shows damage is refused, by the stream reader and by Qt's
// readers alike, and the refusal says why. Odd but whole files are read.
TEST(BmpStream, DamagedHeadersAreRefusedWithTheirReason)
{
    bf::Layout good;
    good.Width = 4;
    good.Height = 2;
    good.Bits = 8;
    good.Palette = {Red, Green};
    good.Data = bf::Rows(4, 2, 8, [](int x, int) { return std::uint32_t(x & 1); });
    auto with = [&](auto change) {
        bf::Layout l = good;
        change(l);
        return bf::Write(l);
    };
    // Pixels of that many bits stored with that coding under a header of that size.
    const auto coded = [&](int bits, std::uint32_t coding, int headerSize) {
        return with([=](bf::Layout& l) {
            l.Bits = bits;
            l.Compression = coding;
            l.HeaderSize = headerSize;
            if (bits > 8)
                l.Palette.clear();
        });
    };
    const QByteArray whole = bf::Write(good);
    struct Refused {
        const char* name;
        QByteArray file;
        const char* reason;
    };
    const Refused refused[] = {
        {"no plane", with([](bf::Layout& l) { l.Planes = 0; }), "names 0 colour planes"},
        {"three planes", with([](bf::Layout& l) { l.Planes = 3; }), "names 3 colour planes"},
        {"300 colours at 8 bits", with([](bf::Layout& l) { l.ColoursUsed = 300; }), "300 palette colours"},
        {"17 colours at 4 bits",
         with([](bf::Layout& l) {
             l.Bits = 4;
             l.ColoursUsed = 17;
             l.Data = QByteArray(8, '\0');
         }),
         "17 palette colours"},
        {"a file-size field past the end", with([&](bf::Layout& l) { l.FileSizeField = whole.size() + 1; }),
         "cut short"},
        {"the last row cut", whole.left(whole.size() - 2), "cut short"},
        {"a header of 65 bytes", with([](bf::Layout& l) { l.HeaderSize = 65; }), "65 bytes"},
        {"a header of 17 bytes", with([](bf::Layout& l) { l.HeaderSize = 17; }), "17 bytes"},
        {"3 bits per pixel", with([](bf::Layout& l) { l.Bits = 3; }), "3 bits per pixel"},
        {"bit fields of 8 bits", with([](bf::Layout& l) { l.Compression = bf::BitFields; }), "compression 3"},
        // A JPEG or PNG picture in place of the rows: its bit count is 0.
        {"JPEG coding", coded(0, 4, 40),
         "holds a JPEG picture in place of its pixel rows; bitmaps holding a JPEG or PNG picture are not read."},
        {"PNG coding in a version 5 header", coded(0, 5, 124), "holds a PNG picture"},
        {"OS/2 Huffman 1D coding", coded(1, 3, 64), "OS/2 Huffman 1D coding"},
        {"OS/2 RLE24 coding", coded(24, 4, 20), "OS/2 RLE24 coding"},
        {"RLE stored from the top", with([](bf::Layout& l) {
             l.Compression = bf::Rle8;
             l.Height = -2;
             l.Data = bf::Bytes({0, 1});
         }),
         "from the top"},
        {"RLE data cut", with([](bf::Layout& l) {
             l.Compression = bf::Rle8;
             l.Data = bf::Bytes({4, 1, 0, 0, 2});
         }),
         "ends before the picture"},
        {"no width", with([](bf::Layout& l) { l.Width = 0; }), "0 × 2"},
        {"wider than the limit", with([](bf::Layout& l) { l.Width = BmpMaxSide + 1; }), "more than 30000"},
        {"palette cut", with([](bf::Layout& l) {
             l.ColoursUsed = 200;
             l.DataOffset = 0; // the palette is not ended by the pixel data
             l.FileSizeField = 0;
         }).left(14 + 40 + 12),
         "inside its palette"},
        {"no BM", QByteArray("MB") + whole.mid(2), "\"BM\""},
    };
    for (const Refused& r : refused) {
        SCOPED_TRACE(r.name);
        Bitmap out(2, 2);
        QString why, fromPicture;
        EXPECT_FALSE(ReadBmpStream(r.file, out, BmpMaxSide, &why));
        EXPECT_TRUE(why.contains(QString::fromUtf8(r.reason))) << why.toStdString();
        EXPECT_EQ(out.Width(), 2) << "the bitmap is left alone";
        EXPECT_FALSE(ReadBmpPicture(r.file, out, &fromPicture));
        EXPECT_EQ(fromPicture, why);
        EXPECT_TRUE(QImage::fromData(r.file).isNull()) << "Qt's readers take it";
    }
    // Whole files with odd fields read as they are.
    const QByteArray odd[] = {
        with([](bf::Layout& l) { l.FileSizeField = 0; }),
        with([](bf::Layout& l) { l.FileSizeField = 20; }),
        whole + QByteArray(100, '\x11'), // bytes after the picture
        with([](bf::Layout& l) { l.ColoursUsed = 256; }), // the palette ends where the pixel data begins
    };
    for (const QByteArray& file : odd) {
        QString why;
        Bitmap out;
        EXPECT_TRUE(ReadBmpStream(file, out, BmpMaxSide, &why)) << why.toStdString();
        EXPECT_TRUE(why.isEmpty());
    }
}

// Qt's image readers take BMP data through the stream reader wherever the
// program hands them one: by content whatever the name, by the format asked
// for, for the size alone. Writing BMP files through Qt still works.
TEST(BmpStream, QtsImageReadersGiveTheStreamReadersPicture)
{
    const QString dir = MakeTestDir(QStringLiteral("bmpqt"));
    const FieldCase& c = FieldCases[16]; // 10-10-10-2 with alpha
    const QByteArray file = bf::Write(bf::FieldLayout(6, 4, c.bits, c.coding, c.headerSize, c.masks,
                                                      bf::Rows(6, 4, 32, [](int x, int y) {
                                                          return 0x9E3779B9u * std::uint32_t(x + 9 * y + 1);
                                                      })));
    QImage own;
    ASSERT_TRUE(ReadBmpImage(file, own));
    ASSERT_TRUE(own.hasAlphaChannel());
    const QString named = dir + QStringLiteral("/picture.png");
    ASSERT_TRUE(WriteTestFile(named, file));

    QImageReader byContent(named);
    byContent.setDecideFormatFromContent(true);
    EXPECT_EQ(byContent.size(), QSize(6, 4));
    const QImage fromReader = byContent.read();
    QImage byName(named);
    QBuffer buffer;
    buffer.setData(file);
    const QImage fromBuffer = QImageReader(&buffer, "bmp").read();
    for (const QImage& read : {fromReader, byName, QImage::fromData(file, "BMP"), fromBuffer}) {
        ASSERT_FALSE(read.isNull());
        EXPECT_EQ(ColoursOf(read), ColoursOf(own));
    }

    const QString saved = dir + QStringLiteral("/saved.bmp");
    QImage picture(5, 3, QImage::Format_RGB32);
    picture.fill(qRgb(10, 200, 30));
    ASSERT_TRUE(QImageWriter(saved, "bmp").write(picture));
    Bitmap back;
    ASSERT_TRUE(LoadBmpPicture(saved, back));
    EXPECT_EQ(PixelOf(back, 4, 2), qRgb(10, 200, 30));
}
