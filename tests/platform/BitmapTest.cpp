/*
 * Pins down the byte layout and colour rules of Bitmap in formats of 1, 3 and 4 bytes a pixel: row
 * padding, channel order, white background, conversions, palettes and copies. The tests write raw
 * bytes through ScanLine and read colours back through a QImage, or go the other way with
 * FromQImage, so stored bytes and shown colours are checked against each other. Small sizes let
 * the expected bytes be worked out by hand; large ones serve to measure peak memory and to compare
 * two ways of converting.
 */
#include "platform/Bitmap.h"
#include "tests/TestSupport.h"

#include <QFile>

#include <gtest/gtest.h>

#include <array>
#include <cstring>

namespace {

// The byte count stands beside the format so that expected sizes do not come from Bitmap itself.
struct FormatCase {
    PixelFormat format;
    int bytesPerPixel;
};
const FormatCase AllFormats[] = {{PixelFormat::pf8bit, 1}, {PixelFormat::pf24bit, 3}, {PixelFormat::pf32bit, 4}};

// Reads the colour as Qt shows it, so an 8-bit pixel gives its palette colour and not its index.
// Alpha is left out.
std::array<int, 3> PixelRgb(const Bitmap& bmp, int x, int y)
{
    const QRgb c = bmp.ToQImage().pixel(x, y);
    return {qRed(c), qGreen(c), qBlue(c)};
}

} // namespace

TEST(Bitmap, RowsArePaddedTopFirstAndContiguous)
{
    for (const FormatCase& c : AllFormats) {
        for (int width : {1, 2, 3, 5, 7}) {
            Bitmap bmp(width, 3, c.format);
            ASSERT_FALSE(bmp.IsEmpty());
            EXPECT_EQ(bmp.BytesPerPixel(), c.bytesPerPixel);
            // Rows are padded to a multiple of 4 bytes: 5 pixels at 24 bits take 15 bytes and get
            // 16, 7 pixels at 8 bits get 8.
            EXPECT_EQ(bmp.BytesPerLine(), (width * c.bytesPerPixel + 3) / 4 * 4) << width;
            EXPECT_EQ(bmp.ScanLine(1) - bmp.ScanLine(0), bmp.BytesPerLine());
            EXPECT_EQ(bmp.ScanLine(2) - bmp.ScanLine(1), bmp.BytesPerLine());
            // A row outside the bitmap gives null, on either side, and not a pointer beyond the
            // pixels.
            EXPECT_EQ(bmp.ScanLine(-1), nullptr);
            EXPECT_EQ(bmp.ScanLine(3), nullptr);
        }
    }
}

TEST(Bitmap, ScanLineBytesAreBlueGreenRedAlpha)
{
    // Bytes written through ScanLine are the colours Qt sees, and the other way round.
    for (PixelFormat format : {PixelFormat::pf24bit, PixelFormat::pf32bit}) {
        Bitmap bmp(3, 2, format);
        const int bpp = bmp.BytesPerPixel();
        std::uint8_t* top = bmp.ScanLine(0);
        top[bpp + 0] = 10;  // blue of pixel (1, 0)
        top[bpp + 1] = 20;  // green
        top[bpp + 2] = 30;  // red
        if (bpp == 4)
            top[bpp + 3] = 40;
        const QImage shown = bmp.ToQImage();
        EXPECT_EQ(qBlue(shown.pixel(1, 0)), 10);
        EXPECT_EQ(qGreen(shown.pixel(1, 0)), 20);
        EXPECT_EQ(qRed(shown.pixel(1, 0)), 30);
        // Alpha is stored plain: with 40 in it the colours still read 10, 20 and 30, so they are
        // not taken as multiplied by it.
        if (bpp == 4) {
            EXPECT_EQ(qAlpha(shown.pixel(1, 0)), 40);
        }
        // Row 0 is the top row: row 1 is untouched white.
        EXPECT_EQ(PixelRgb(bmp, 1, 1), (std::array<int, 3>{255, 255, 255}));

        QImage source(2, 2, QImage::Format_ARGB32);
        source.fill(qRgba(0, 0, 0, 255));
        // Half transparent on purpose: the 24-bit copy must still hold 50, 100, 200, so alpha is
        // dropped and not blended.
        source.setPixel(0, 1, qRgba(200, 100, 50, 128));
        const Bitmap from = Bitmap::FromQImage(source, format);
        const std::uint8_t* bottom = from.ScanLine(1);
        EXPECT_EQ(bottom[0], 50);
        EXPECT_EQ(bottom[1], 100);
        EXPECT_EQ(bottom[2], 200);
        if (bpp == 4) {
            EXPECT_EQ(bottom[3], 128);
        }
        // Red is 0 in the black top row; a picture turned upside down would have 200 here.
        EXPECT_EQ(from.ScanLine(0)[2], 0);
    }
}

TEST(Bitmap, GrayPaletteMakesEachByteItsGreyLevel)
{
    const QVector<QRgb> gray = CreateGrayPalette();
    ASSERT_EQ(gray.size(), 256);
    // The mask leaves alpha out of the comparison.
    for (int v : {0, 1, 127, 128, 254, 255})
        EXPECT_EQ(gray[v] & 0xFFFFFF, qRgb(v, v, v) & 0xFFFFFF);
    EXPECT_TRUE(IsGrayPalette(gray));

    Bitmap bmp(4, 1, PixelFormat::pf24bit);
    // Converts to 8 bits as well as setting the palette, which is why the format is checked next.
    ApplyGrayPalette(bmp);
    ASSERT_EQ(bmp.Format(), PixelFormat::pf8bit);
    EXPECT_EQ(bmp.ScanLine(0)[0], 255);  // white became grey level 255
    for (int x = 0; x < 4; ++x)
        bmp.ScanLine(0)[x] = static_cast<std::uint8_t>(x * 60);
    for (int x = 0; x < 4; ++x)
        EXPECT_EQ(PixelRgb(bmp, x, 0), (std::array<int, 3>{x * 60, x * 60, x * 60}));
}

// A new picture exists once: a large bitmap never has a second copy of its
// pixels, not even for a moment, when it is made or converted.
TEST(Bitmap, LargeBitmapsAreMadeWithoutACopy)
{
    if (!ResetPeakMemory() || PeakMemoryMiB() < 0)
        GTEST_SKIP() << "the peak memory of the process cannot be measured here";
    constexpr int kSide = 4096; // 64 MiB at 32 bits, 48 MiB at 24
    double base = PeakMemoryMiB();
    Bitmap bmp(kSide, kSide, PixelFormat::pf32bit);
    ASSERT_FALSE(bmp.IsEmpty());
    // One set of pixels is 64 MiB and a second would bring 128, well over the limit of 88; the 24
    // MiB are slack for whatever else the process takes.
    EXPECT_LT(PeakMemoryMiB() - base, 64 + 24) << "making a 64 MiB bitmap";

    ASSERT_TRUE(ResetPeakMemory());
    // The base now includes the 64 MiB bitmap, so only the 48 MiB of new pixels and the slack may
    // come on top.
    base = PeakMemoryMiB();
    bmp.SetPixelFormat(PixelFormat::pf24bit); // the old pixels stay until the new ones are done
    EXPECT_LT(PeakMemoryMiB() - base, 48 + 24) << "converting it to 24 bits";
    EXPECT_EQ(bmp.ScanLine(kSide - 1)[0], 255);
}

TEST(Bitmap, NewAndGrownAreasAreWhiteAndOldPixelsStay)
{
    for (const FormatCase& c : AllFormats) {
        Bitmap bmp(2, 2, c.format);
        for (int y = 0; y < 2; ++y)
            for (int i = 0; i < 2 * c.bytesPerPixel; ++i)
                bmp.ScanLine(y)[i] = 7;
        ASSERT_TRUE(bmp.SetSize(4, 3));
        EXPECT_EQ(bmp.Width(), 4);
        EXPECT_EQ(bmp.Height(), 3);
        EXPECT_EQ(bmp.ScanLine(1)[0], 7);
        EXPECT_EQ(bmp.ScanLine(1)[2 * c.bytesPerPixel - 1], 7);
        // The new columns start where the old pixels ended. At 24 bits that is byte 6, and bytes 6
        // and 7 were padding in the old 8-byte row, so they too must be made white.
        for (int i = 2 * c.bytesPerPixel; i < 4 * c.bytesPerPixel; ++i)
            EXPECT_EQ(bmp.ScanLine(0)[i], 255);
        for (int i = 0; i < 4 * c.bytesPerPixel; ++i)
            EXPECT_EQ(bmp.ScanLine(2)[i], 255);

        // A zero or negative size is no failure: it empties the bitmap, which keeps its format.
        EXPECT_TRUE(bmp.SetSize(0, 5));
        EXPECT_TRUE(bmp.IsEmpty());
        EXPECT_EQ(bmp.ScanLine(0), nullptr);
        EXPECT_EQ(bmp.Format(), c.format);
        EXPECT_TRUE(bmp.SetSize(-3, 2));
        EXPECT_TRUE(bmp.IsEmpty());
    }
}

TEST(Bitmap, PixelFormatConversions)
{
    struct Case {
        int r, g, b;
        int grey;  // nearest grey: rounded mean
    };
    // The means are 20, 0.33, 0.67, 254.67 and 85, so both directions of rounding occur.
    const Case cases[] = {{10, 20, 30, 20}, {0, 0, 1, 0}, {0, 1, 1, 1}, {255, 255, 254, 255}, {255, 0, 0, 85}};
    for (const Case& c : cases) {
        Bitmap bmp(1, 1, PixelFormat::pf24bit);
        bmp.Fill(RgbColor(c.r, c.g, c.b));
        bmp.SetPixelFormat(PixelFormat::pf32bit);
        const std::uint8_t* p = bmp.ScanLine(0);
        EXPECT_EQ(p[0], c.b);
        EXPECT_EQ(p[2], c.r);
        EXPECT_EQ(p[3], 255);
        // The row is asked for anew before each use, since a conversion replaces the pixels an
        // earlier pointer led to.
        bmp.ScanLine(0)[3] = 0;  // alpha is dropped, not blended
        bmp.SetPixelFormat(PixelFormat::pf24bit);
        EXPECT_EQ(PixelRgb(bmp, 0, 0), (std::array<int, 3>{c.r, c.g, c.b}));
        bmp.SetPixelFormat(PixelFormat::pf8bit);
        EXPECT_EQ(bmp.ScanLine(0)[0], c.grey) << c.r << "," << c.g << "," << c.b;
        bmp.SetPixelFormat(PixelFormat::pf24bit);
        EXPECT_EQ(PixelRgb(bmp, 0, 0), (std::array<int, 3>{c.grey, c.grey, c.grey}));
    }
}

TEST(Bitmap, OtherPalettesMapToNearestEntryAndKeepBytesWhenChanged)
{
    // Entry 0 and entries 4 to 255 are all black, so the nearly black pixel, expected as 0, also
    // shows that the first of equal entries is taken.
    QVector<QRgb> palette(256, qRgb(0, 0, 0));
    palette[1] = qRgb(255, 0, 0);
    palette[2] = qRgb(0, 0, 255);
    palette[3] = qRgb(255, 255, 255);
    Bitmap bmp(3, 1, PixelFormat::pf24bit);
    // On a 24-bit bitmap the palette changes no pixels yet; the conversion below maps to it.
    bmp.SetPalette(palette);
    std::uint8_t* p = bmp.ScanLine(0);
    // Bytes run blue, green, red, so 10, 0, 240 is a strong red.
    p[0] = 10, p[1] = 0, p[2] = 240;    // nearly red
    p[3] = 200, p[4] = 10, p[5] = 0;    // nearly blue
    p[6] = 30, p[7] = 30, p[8] = 30;    // nearly black
    bmp.SetPixelFormat(PixelFormat::pf8bit);
    EXPECT_EQ(bmp.ScanLine(0)[0], 1);
    EXPECT_EQ(bmp.ScanLine(0)[1], 2);
    EXPECT_EQ(bmp.ScanLine(0)[2], 0);
    EXPECT_EQ(PixelRgb(bmp, 0, 0), (std::array<int, 3>{255, 0, 0}));

    // Only the meaning of the bytes changes: index 1 was red and is now grey level 1.
    bmp.SetPalette(CreateGrayPalette());
    EXPECT_EQ(bmp.ScanLine(0)[0], 1);
    EXPECT_EQ(PixelRgb(bmp, 0, 0), (std::array<int, 3>{1, 1, 1}));
}

TEST(Bitmap, FromQImageKeepsIndexedPicturesAndFillsOpaque)
{
    QImage indexed(2, 1, QImage::Format_Indexed8);
    indexed.setColorTable({qRgb(1, 2, 3), qRgb(4, 5, 6)});
    // The indices run against the pixel order, so the bytes 1, 0 show that they are carried over
    // and not numbered afresh.
    indexed.setPixel(0, 0, 1);
    indexed.setPixel(1, 0, 0);
    const Bitmap bmp = Bitmap::FromQImage(indexed, PixelFormat::pf8bit);
    ASSERT_EQ(bmp.Format(), PixelFormat::pf8bit);
    EXPECT_EQ(bmp.ScanLine(0)[0], 1);
    EXPECT_EQ(bmp.ScanLine(0)[1], 0);
    // The table of two colours is filled up to 256 entries.
    EXPECT_EQ(bmp.Palette().size(), 256);
    EXPECT_EQ(bmp.Palette()[1] & 0xFFFFFF, qRgb(4, 5, 6) & 0xFFFFFF);

    QImage gray(1, 1, QImage::Format_Grayscale8);
    gray.fill(77);
    EXPECT_EQ(Bitmap::FromQImage(gray, PixelFormat::pf8bit).ScanLine(0)[0], 77);
    EXPECT_EQ(Bitmap::FromQImage(gray, PixelFormat::pf24bit).ScanLine(0)[1], 77);

    EXPECT_TRUE(Bitmap::FromQImage(QImage(), PixelFormat::pf32bit).IsEmpty());

    Bitmap filled(2, 2, PixelFormat::pf32bit);
    filled.Fill(RgbColor(1, 2, 3));
    // Byte 4 is the blue of the second pixel and byte 7 its alpha, which Fill sets to 255 although
    // the colour names none.
    EXPECT_EQ(filled.ScanLine(1)[4], 3);
    EXPECT_EQ(filled.ScanLine(1)[7], 255);
}

TEST(Bitmap, CopiesAreIndependent)
{
    Bitmap a(2, 2, PixelFormat::pf24bit);
    Bitmap b;
    // Assign and copy construction are both tried: a write to one copy and a format change of the
    // other must leave the first bitmap as it was.
    b.Assign(a);
    b.ScanLine(0)[0] = 1;
    EXPECT_EQ(a.ScanLine(0)[0], 255);
    Bitmap c = a;
    c.SetPixelFormat(PixelFormat::pf8bit);
    EXPECT_EQ(a.Format(), PixelFormat::pf24bit);
    EXPECT_EQ(c.Format(), PixelFormat::pf8bit);
}

TEST(Bitmap, FilledBitmapsHoldTheirByteEverywhere)
{
    for (const FormatCase& f : AllFormats) {
        for (const int value : {0, 255}) {
            const Bitmap filled = Bitmap::Filled(7, 5, f.format, static_cast<std::uint8_t>(value));
            ASSERT_EQ(filled.Width(), 7);
            ASSERT_EQ(filled.Height(), 5);
            ASSERT_EQ(filled.Format(), f.format);
            // Padding is left out: only the bytes that belong to pixels are compared.
            for (int y = 0; y < 5; ++y)
                for (int x = 0; x < 7 * f.bytesPerPixel; ++x)
                    ASSERT_EQ(filled.ScanLine(y)[x], value) << x << "," << y;
        }
        EXPECT_TRUE(Bitmap::Filled(0, 5, f.format, 0).IsEmpty());
    }
    // An 8-bit bitmap made this way has the grey palette, so its fill byte is also its grey level.
    EXPECT_TRUE(IsGrayPalette(Bitmap::Filled(2, 2, PixelFormat::pf8bit, 9).Palette()));
    // A colour fill after it reaches every row.
    Bitmap red = Bitmap::Filled(3, 4, PixelFormat::pf24bit, 0);
    red.Fill(RgbColor(200, 10, 20));
    EXPECT_EQ(PixelRgb(red, 2, 3), (std::array<int, 3>{200, 10, 20}));
}

// An opaque image (RGB32) is taken to 24 bits in one pass: the same bytes as
// the plain way, through the image with alpha forced to 255, at sizes whose
// rows end inside a word and one large enough for memory of its own.
TEST(Bitmap, AnOpaqueImageTakenTo24BitsIsThePlainWaysPicture)
{
    // Rows take 3, 21, 903 and 4803 bytes, none of them a multiple of 4.
    for (const QSize size : {QSize(1, 1), QSize(7, 5), QSize(301, 3), QSize(1601, 1203)}) {
        SCOPED_TRACE(size.width());
        QImage opaque(size, QImage::Format_RGB32);
        for (int y = 0; y < size.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(opaque.scanLine(y));
            // Each channel follows its own formula of x and y, so swapped channels or shifted
            // pixels would show.
            for (int x = 0; x < size.width(); ++x)
                line[x] = qRgb((x * 7 + y) & 0xFF, (x ^ (y * 3)) & 0xFF, (x * y + 11) & 0xFF);
        }
        const Bitmap fast = Bitmap::FromQImage(opaque, PixelFormat::pf24bit);
        const Bitmap plain = Bitmap::FromQImage(opaque.convertToFormat(QImage::Format_ARGB32), PixelFormat::pf24bit);
        ASSERT_EQ(fast.Format(), PixelFormat::pf24bit);
        ASSERT_EQ(fast.Width(), plain.Width());
        ASSERT_EQ(fast.Height(), plain.Height());
        // Compares width times 3 bytes, since padding may differ between the two ways.
        for (int y = 0; y < size.height(); ++y)
            ASSERT_EQ(std::memcmp(fast.ScanLine(y), plain.ScanLine(y), std::size_t(size.width()) * 3), 0) << "row " << y;
        // The resolution is not part of the pixels, so the one-pass way has to carry it over as
        // the plain way does.
        EXPECT_EQ(fast.Image().dotsPerMeterX(), plain.Image().dotsPerMeterX());
    }
}
