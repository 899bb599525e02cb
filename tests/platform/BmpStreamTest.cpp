#include "platform/BmpStream.h"
#include "tests/TestSupport.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QRandomGenerator>

#include <cstring>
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
        {"8 bits, short palette", Stream(2, 1, 8, 0, Palette({Red}), Bytes({0, 7, 0, 0})), 2, 1, PixelFormat::pf8bit,
         {Red, qRgb(0, 0, 0)}},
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
        {"RLE8", Stream(4, 3, 8, 1, pal4, Bytes({2, 1, 0, 0, 0, 3, 2, 3, 0, 0, 0, 2, 0, 1, 1, 3, 0, 1})), 4, 3,
         PixelFormat::pf8bit, {Red, Red, Red, White, Blue, White, Red, Red, Green, Green, Red, Red}},
        // RLE4: a run alternating two indexes, a literal run of 3 nibbles (2 bytes, padded to 2).
        {"RLE4", Stream(4, 2, 4, 2, pal4, Bytes({4, 0x12, 0, 0, 0, 3, 0x31, 0x20, 0, 1})), 4, 2, PixelFormat::pf8bit,
         {White, Green, Blue, Red, Green, Blue, Green, Blue}},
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
