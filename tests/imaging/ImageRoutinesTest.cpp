/*
 * Checks the blend tables, block downsampling, shape masks, colour conversions and text drawing
 * against values worked out by hand or by a second route. Mask tests compare bytes with an ellipse
 * made by MakeEllipseMask, so they rely on that routine for the curve itself. Text tests can't
 * know exact glyph pixels, so they draw on a white bitmap and judge where the ink lies through
 * InkBounds, MaxInkDistance and HasColor. Several routines change their bitmap in place, which is
 * why expected values are computed from coordinates or kept in a separate copy.
 */
#include "imaging/BlendTables.h"
#include "imaging/DrawingHelpers.h"
#include "imaging/ImageRoutines.h"

#include <gtest/gtest.h>

#include <QFontDatabase>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <vector>

namespace {

// Reads the raw byte without going through the palette. It fits 8-bit bitmaps, where x counts both
// pixels and bytes.
int Grey(const Bitmap& bmp, int x, int y)
{
    return bmp.ScanLine(y)[x];
}

// Needs at least three bytes a pixel, stored blue, green, red, hence the reversed indices. A
// fourth byte is ignored.
TColor ColorAt(const Bitmap& bmp, int x, int y)
{
    const std::uint8_t* p = bmp.ScanLine(y) + x * bmp.BytesPerPixel();
    return RgbColor(p[2], p[1], p[0]);
}

// The bounding box of pixels that differ from white.
QRect InkBounds(const Bitmap& bmp)
{
    // Starts as a null rectangle, which a union ignores, so a blank bitmap gives an empty result
    // the tests can ask for.
    QRect bounds;
    for (int y = 0; y < bmp.Height(); ++y)
        for (int x = 0; x < bmp.Width(); ++x)
            if (ColorAt(bmp, x, y) != RgbColor(255, 255, 255))
                bounds |= QRect(x, y, 1, 1);
    return bounds;
}

bool HasColor(const Bitmap& bmp, TColor color)
{
    for (int y = 0; y < bmp.Height(); ++y)
        for (int x = 0; x < bmp.Width(); ++x)
            if (ColorAt(bmp, x, y) == color)
                return true;
    return false;
}

// Its three channels differ, so a mask value copied into them equally can't be mistaken for it.
const TColor Marker = RgbColor(1, 2, 3);

// The greatest distance of an inked pixel's centre from (cx, cy).
double MaxInkDistance(const Bitmap& bmp, int cx, int cy)
{
    // The centre is a pixel corner, so half a pixel is added to each coordinate: pixel (100, 100)
    // lies about 0.71 from (100, 100). A blank bitmap gives 0 and would pass an upper limit, so
    // callers also check that there is ink.
    double result = 0;
    for (int y = 0; y < bmp.Height(); ++y)
        for (int x = 0; x < bmp.Width(); ++x)
            if (ColorAt(bmp, x, y) != RgbColor(255, 255, 255))
                result = std::max(result, std::hypot(x + 0.5 - cx, y + 0.5 - cy));
    return result;
}

// Reports failure with EXPECT because ASSERT can't be used in a function that returns a value.
Bitmap EllipseMask(int w, int h)
{
    Bitmap mask(w, h, PixelFormat::pf8bit);
    EXPECT_TRUE(MakeEllipseMask(mask));
    return mask;
}

} // namespace

// Runs first in its own process: nothing has called BuildBlendTables yet.
TEST(BlendTables, FilledWhenTheProgramStarts)
{
    // The three expected entries are nonzero, so a table still filled with zeros would fail.
    EXPECT_EQ(MulHalfUpTable[255 * 256 + 255], 255);
    EXPECT_EQ(AddClampTable[100 * 256 + 100], 200);
    EXPECT_EQ(OverlayTable[100 * 256 + 200], 157);
}

// The first operand picks the row of 256 and the second the column. The order matters for Overlay:
// [100][200] is 157 but [200][100] is 188.
TEST(BlendTables, CornersMiddleAndKnownEntries)
{
    BuildBlendTables();
    struct Case {
        const char* table;
        const std::uint8_t* values;
        int a, b, expected;
    };
    // The entries sit at limits and rounding edges. MulHalfUp of 1 and 127 is 0.498 and gives 0,
    // of 1 and 128 is 0.502 and gives 1. Screen of 100 and 200 is 300 - 78.4, rounded to 222.
    // SumMinus128 is clamped at both ends: 64 + 32 - 128 gives 0 and 255 + 255 - 128 gives 255.
    const Case cases[] = {
        {"MulHalfUp", MulHalfUpTable, 0, 0, 0},
        {"MulHalfUp", MulHalfUpTable, 0, 255, 0},
        {"MulHalfUp", MulHalfUpTable, 255, 0, 0},
        {"MulHalfUp", MulHalfUpTable, 255, 255, 255},
        {"MulHalfUp", MulHalfUpTable, 128, 128, 64},
        {"MulHalfUp", MulHalfUpTable, 255, 128, 128},
        {"MulHalfUp", MulHalfUpTable, 1, 127, 0},
        {"MulHalfUp", MulHalfUpTable, 1, 128, 1},
        {"AddClamp", AddClampTable, 0, 0, 0},
        {"AddClamp", AddClampTable, 255, 255, 255},
        {"AddClamp", AddClampTable, 128, 128, 255},
        {"AddClamp", AddClampTable, 100, 100, 200},
        {"AddClamp", AddClampTable, 200, 55, 255},
        {"Difference", DifferenceTable, 0, 255, 255},
        {"Difference", DifferenceTable, 255, 0, 255},
        {"Difference", DifferenceTable, 128, 128, 0},
        {"Difference", DifferenceTable, 100, 200, 100},
        {"Multiply", MultiplyTable, 0, 255, 0},
        {"Multiply", MultiplyTable, 255, 255, 255},
        {"Multiply", MultiplyTable, 128, 128, 64},
        {"Multiply", MultiplyTable, 100, 200, 78},
        {"Screen", ScreenTable, 0, 0, 0},
        {"Screen", ScreenTable, 0, 255, 255},
        {"Screen", ScreenTable, 255, 255, 255},
        {"Screen", ScreenTable, 128, 128, 192},
        {"Screen", ScreenTable, 100, 200, 222},
        {"SumMinus128", SumMinus128Table, 0, 0, 0},
        {"SumMinus128", SumMinus128Table, 255, 255, 255},
        {"SumMinus128", SumMinus128Table, 128, 128, 128},
        {"SumMinus128", SumMinus128Table, 100, 100, 72},
        {"SumMinus128", SumMinus128Table, 64, 32, 0},
        {"Overlay", OverlayTable, 0, 0, 0},
        {"Overlay", OverlayTable, 0, 255, 0},
        {"Overlay", OverlayTable, 255, 0, 255},
        {"Overlay", OverlayTable, 255, 255, 255},
        {"Overlay", OverlayTable, 128, 128, 129},
        {"Overlay", OverlayTable, 128, 255, 255},
        {"Overlay", OverlayTable, 129, 0, 2},
        {"Overlay", OverlayTable, 100, 200, 157},
        {"Overlay", OverlayTable, 200, 100, 188},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.values[c.a * 256 + c.b], c.expected) << c.table << "[" << c.a << "][" << c.b << "]";
}

TEST(BlendTables, RoundingHalfUpAndHalfEvenAgreeAndRebuildingKeepsValues)
{
    // No a·b/255 falls halfway, so the two weighting tables are one.
    EXPECT_EQ(std::memcmp(MulHalfUpTable, MultiplyTable, BlendTableSize), 0);
    // A copy is needed because rebuilding writes to the same array.
    std::vector<std::uint8_t> before(OverlayTable, OverlayTable + BlendTableSize);
    BuildBlendTables();
    EXPECT_EQ(std::memcmp(before.data(), OverlayTable, BlendTableSize), 0);
}

// One downsampling routine with what it is expected to do. The routine replaces the bitmap it is
// given.
struct DownsampleCase {
    const char* name;
    std::function<bool(Bitmap&)> routine;
    PixelFormat format;
    int factor;
    // Turns the sum of one block's bytes into the expected byte, dropping the fraction.
    std::function<int(int)> average;
};

TEST(Downsample, AveragesEachByteOfEveryWholeBlock)
{
    const DownsampleCase cases[] = {
        {"2x2", Downsample2x2, PixelFormat::pf8bit, 2, [](int s) { return s >> 2; }},
        {"3x3", Downsample3x3, PixelFormat::pf8bit, 3, [](int s) { return s / 9; }},
        {"4x4", Downsample4x4, PixelFormat::pf8bit, 4, [](int s) { return s >> 4; }},
        {"2x2Bgra", Downsample2x2Bgra, PixelFormat::pf32bit, 2, [](int s) { return s >> 2; }},
        {"3x3Bgra", Downsample3x3Bgra, PixelFormat::pf32bit, 3, [](int s) { return s / 9; }},
        {"4x4Bgra", Downsample4x4Bgra, PixelFormat::pf32bit, 4, [](int s) { return s >> 4; }},
    };
    for (const DownsampleCase& c : cases) {
        // Thirteen leaves one column over for each of the factors 2, 3 and 4, and nine leaves one
        // row over for 2 and 4, so the dropping of partial blocks is tested too.
        const int w = 13, h = 9;
        Bitmap bmp(w, h, c.format);
        QVector<QRgb> palette = CreateGrayPalette();
        // One entry is no longer grey, so a routine that put back a plain grey palette would be
        // noticed.
        palette[7] = qRgb(1, 2, 3);
        if (c.format == PixelFormat::pf8bit)
            bmp.SetPalette(palette);
        const int bpp = bmp.BytesPerPixel();
        // A formula instead of a stored copy: the source pixels are gone once the routine has run,
        // and the sums below need them again. The channel term makes mixed-up channels show.
        auto value = [](int x, int y, int channel) { return (x * 37 + y * 91 + channel * 53 + 11) % 256; };
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                for (int ch = 0; ch < bpp; ++ch)
                    bmp.ScanLine(y)[x * bpp + ch] = static_cast<std::uint8_t>(value(x, y, ch));

        ASSERT_TRUE(c.routine(bmp)) << c.name;
        // Format and size are asserted first because the loops below index the result by them.
        ASSERT_EQ(bmp.Format(), c.format) << c.name;
        ASSERT_EQ(bmp.Width(), w / c.factor) << c.name;
        ASSERT_EQ(bmp.Height(), h / c.factor) << c.name;
        if (c.format == PixelFormat::pf8bit) {
            EXPECT_EQ(bmp.Palette(), palette) << c.name;
        }
        for (int y = 0; y < bmp.Height(); ++y)
            for (int x = 0; x < bmp.Width(); ++x)
                for (int ch = 0; ch < bpp; ++ch) {
                    // Sums the source block whose upper left pixel is (factor * x, factor * y),
                    // one channel at a time.
                    int sum = 0;
                    for (int dy = 0; dy < c.factor; ++dy)
                        for (int dx = 0; dx < c.factor; ++dx)
                            sum += value(c.factor * x + dx, c.factor * y + dy, ch);
                    ASSERT_EQ(bmp.ScanLine(y)[x * bpp + ch], c.average(sum))
                        << c.name << " at " << x << "," << y << " byte " << ch;
                }
    }
}

TEST(Downsample, TruncatesNarrowPicturesAndRefusesOtherFormats)
{
    // Block sums that show the truncation: 3 >> 2 = 0, 80 / 9 = 8.
    Bitmap two(2, 2, PixelFormat::pf8bit);
    two.ScanLine(0)[0] = 1, two.ScanLine(0)[1] = 1, two.ScanLine(1)[0] = 1, two.ScanLine(1)[1] = 0;
    ASSERT_TRUE(Downsample2x2(two));
    EXPECT_EQ(Grey(two, 0, 0), 0);
    Bitmap three(3, 3, PixelFormat::pf8bit);
    for (int y = 0; y < 3; ++y)
        std::memset(three.ScanLine(y), 9, 3);
    three.ScanLine(2)[2] = 8;
    ASSERT_TRUE(Downsample3x3(three));
    EXPECT_EQ(Grey(three, 0, 0), 8);

    // Two columns hold no whole block of three, so the result has width 2 / 3 = 0 and the call
    // still succeeds.
    Bitmap narrow(2, 9, PixelFormat::pf8bit);
    ASSERT_TRUE(Downsample3x3(narrow));
    EXPECT_EQ(narrow.Width(), 0);

    // A 24-bit bitmap fits neither the 8-bit nor the 32-bit routines. The width check shows that a
    // refusal leaves the size alone.
    Bitmap rgb(8, 8, PixelFormat::pf24bit);
    EXPECT_FALSE(Downsample2x2(rgb));
    EXPECT_FALSE(Downsample4x4Bgra(rgb));
    EXPECT_EQ(rgb.Width(), 8);
}

TEST(DrawEllipseMask, CopiesTheMaskIntoTheBoxEitherCornerFirst)
{
    const Bitmap mask = EllipseMask(40, 30);
    for (PixelFormat format : {PixelFormat::pf8bit, PixelFormat::pf24bit}) {
        Bitmap dest(50, 40, format);
        dest.Fill(Marker);
        // The lower right corner is given first. The box covers columns 5 to 44 and rows 5 to 34,
        // which is 40 × 30 like the mask; the right and lower limits are exclusive.
        ASSERT_TRUE(DrawEllipseMask(dest, 45, 35, 5, 5));
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 40; ++x) {
                const int expected = Grey(mask, x, y);
                if (format == PixelFormat::pf8bit)
                    ASSERT_EQ(Grey(dest, x + 5, y + 5), expected) << x << "," << y;
                else
                    ASSERT_EQ(ColorAt(dest, x + 5, y + 5), RgbColor(expected, expected, expected)) << x << "," << y;
            }
        // Marker is a colour, readable only from the 24-bit target. The points lie just outside
        // the box: diagonally before its corner, in column 45 and in row 35.
        if (format == PixelFormat::pf24bit) {
            EXPECT_EQ(ColorAt(dest, 4, 4), Marker);
            EXPECT_EQ(ColorAt(dest, 45, 20), Marker);
            EXPECT_EQ(ColorAt(dest, 20, 35), Marker);
        }
    }
    Bitmap dest(10, 10, PixelFormat::pf24bit);
    dest.Fill(Marker);
    // A box of no width counts as success and draws nothing, so no black from a mask appears.
    EXPECT_TRUE(DrawEllipseMask(dest, 3, 3, 3, 9));
    EXPECT_FALSE(HasColor(dest, RgbColor(0, 0, 0)));
}

TEST(RoundRectMask, CornersAsLargeAsTheTargetGiveAnEllipse)
{
    const Bitmap ellipse = EllipseMask(40, 30);
    // Larger corners are limited to the target. Odd ones have their halves rounded up: 39 × 29
    // gives 20 and 15, the same quarters as 40 × 30.
    for (QSize corners : {QSize(40, 30), QSize(100, 60), QSize(39, 29)}) {
        Bitmap bmp(40, 30, PixelFormat::pf8bit);
        ASSERT_TRUE(RoundRectMask(corners.width(), corners.height(), bmp));
        for (int y = 0; y < 30; ++y)
            ASSERT_EQ(std::memcmp(bmp.ScanLine(y), ellipse.ScanLine(y), 40), 0)
                << corners.width() << "x" << corners.height() << " row " << y;
    }
}

TEST(RoundRectMask, SmallCornersAreEllipseQuartersOnePixelOutside)
{
    const int w = 40, h = 30;
    Bitmap bmp(w, h, PixelFormat::pf8bit);
    // Blackened first, so the white found later in the middle must have been written by the
    // routine.
    bmp.Fill(RgbColor(0, 0, 0));
    // Corner 9 × 10: halves rounded up, b = 5, p = 5, quarters of a 10 × 10 ellipse.
    ASSERT_TRUE(RoundRectMask(9, 10, bmp));
    const Bitmap quarters = EllipseMask(10, 10);
    // The upper left corner shows columns and rows 1 to 4 of the small ellipse and the lower right
    // one 5 to 8. Its outermost lines, 0 and 9, fall outside the target.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            EXPECT_EQ(Grey(bmp, x, y), Grey(quarters, x + 1, y + 1)) << x << "," << y;
            EXPECT_EQ(Grey(bmp, w - 4 + x, h - 4 + y), Grey(quarters, 5 + x, 5 + y)) << x << "," << y;
        }
    // Symmetry both ways carries the result for the two compared corners over to the other two.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            ASSERT_EQ(Grey(bmp, x, y), Grey(bmp, w - 1 - x, y)) << x << "," << y;
            ASSERT_EQ(Grey(bmp, x, y), Grey(bmp, x, h - 1 - y)) << x << "," << y;
        }
    EXPECT_EQ(Grey(bmp, 0, 0), 0);
    // Pixel 4 is the first one past the corner along either edge, and already fully white.
    EXPECT_EQ(Grey(bmp, 4, 0), 255);
    EXPECT_EQ(Grey(bmp, 0, 4), 255);
    EXPECT_EQ(Grey(bmp, 20, 15), 255);
}

TEST(RoundRectMask, CornersTooLargeOneWayAreSqueezedToHalf)
{
    // Too tall: the quarters take half the height each, row H div 2 - 1 stays white.
    {
        Bitmap bmp(40, 10, PixelFormat::pf8bit);
        ASSERT_TRUE(RoundRectMask(10, 30, bmp));
        for (int x = 0; x < 40; ++x)
            EXPECT_EQ(Grey(bmp, x, 4), 255) << x;
        // Opposite corners must stay dark, which shows the squeezed quarters are still rounded.
        EXPECT_LT(Grey(bmp, 0, 0), 128);
        EXPECT_LT(Grey(bmp, 39, 9), 128);
        EXPECT_EQ(Grey(bmp, 20, 0), 255);
        // Compared left to right only: the squeeze acts on the height, and row 5, opposite the
        // white row 4, is not asked about.
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 40; ++x)
                ASSERT_EQ(Grey(bmp, x, y), Grey(bmp, 39 - x, y)) << x << "," << y;
    }
    // Too wide: column W div 2 - 1 stays white.
    {
        Bitmap bmp(10, 40, PixelFormat::pf8bit);
        ASSERT_TRUE(RoundRectMask(30, 10, bmp));
        for (int y = 0; y < 40; ++y)
            EXPECT_EQ(Grey(bmp, 4, y), 255) << y;
        EXPECT_LT(Grey(bmp, 0, 0), 128);
        EXPECT_LT(Grey(bmp, 9, 39), 128);
        EXPECT_EQ(Grey(bmp, 0, 20), 255);
        // The same check turned by a quarter: the squeeze acts on the width, so only top and
        // bottom are compared.
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 10; ++x)
                ASSERT_EQ(Grey(bmp, x, y), Grey(bmp, x, 39 - y)) << x << "," << y;
    }
}

TEST(RoundRectMask, NoCornersGiveAPlainRectangle)
{
    // A negative corner is taken like zero. The black fill makes sure the white comes from the
    // routine.
    for (int corner : {0, -6}) {
        Bitmap bmp(12, 8, PixelFormat::pf8bit);
        bmp.Fill(RgbColor(0, 0, 0));
        ASSERT_TRUE(RoundRectMask(corner, corner, bmp));
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 12; ++x)
                ASSERT_EQ(Grey(bmp, x, y), 255) << corner;
    }
}

TEST(DrawRoundRectMask, CopiesTheMaskIntoTheBox)
{
    Bitmap mask(30, 20, PixelFormat::pf8bit);
    ASSERT_TRUE(RoundRectMask(8, 8, mask));
    Bitmap dest(40, 30, PixelFormat::pf8bit);
    dest.Fill(RgbColor(7, 7, 7));
    // Here only the vertical limits are swapped. The box is columns 2 to 31 and rows 4 to 23, 30 ×
    // 20 like the mask made above with the same corners.
    ASSERT_TRUE(DrawRoundRectMask(dest, 2, 24, 32, 4, 8, 8));
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 30; ++x)
            ASSERT_EQ(Grey(dest, x + 2, y + 4), Grey(mask, x, y)) << x << "," << y;
    // One pixel beyond the left, right and lower edges the fill must be untouched.
    EXPECT_EQ(Grey(dest, 1, 10), 7);
    EXPECT_EQ(Grey(dest, 32, 10), 7);
    EXPECT_EQ(Grey(dest, 10, 24), 7);
}

TEST(PolarPoint, ZeroIsTheTopAndAnglesGrowClockwise)
{
    struct Case {
        double angle;
        int x, y;
    };
    // x is 100 + 30 sin(angle) and y is 100 - 20 cos(angle), each rounded. At 45 degrees that is
    // 121.2 and 85.9, giving (121, 86); at 30 degrees y is 82.7, giving 83. Negative angles and
    // 360 wrap round.
    for (const Case& c : {Case{0, 100, 80}, {90, 130, 100}, {180, 100, 120}, {270, 70, 100}, {360, 100, 80},
                          {-90, 70, 100}, {45, 121, 86}, {30, 115, 83}}) {
        int x = -1, y = -1;
        ASSERT_TRUE(PolarPoint(100, 100, 30, 20, c.angle, x, y)) << c.angle;
        EXPECT_EQ(x, c.x) << c.angle;
        EXPECT_EQ(y, c.y) << c.angle;
    }
    // Refused calls must leave both outputs alone. The last one would land at twice the largest
    // int.
    int x = 5, y = 6;
    EXPECT_FALSE(PolarPoint(0, 0, 10, 10, std::numeric_limits<double>::quiet_NaN(), x, y));
    EXPECT_FALSE(PolarPoint(0, 0, 10, 10, std::numeric_limits<double>::infinity(), x, y));
    EXPECT_FALSE(PolarPoint(std::numeric_limits<int>::max(), 0, std::numeric_limits<int>::max(), 10, 90, x, y));
    EXPECT_EQ(x, 5);
    EXPECT_EQ(y, 6);
}

TEST(CharCount, CountsCharactersNotBytes)
{
    struct Case {
        QString text;
        int count;
    };
    // QString counts UTF-16 units, so U+20000 takes two of them. The last text is three units long
    // but two characters.
    const Case cases[] = {{"", 0}, {"ab", 2}, {QStringLiteral("中文"), 2}, {QStringLiteral("a中b~"), 4},
                          {QStringLiteral("\U00020000x"), 2}};
    for (const Case& c : cases)
        EXPECT_EQ(CharCount(c.text), c.count) << c.text.toStdString();
}

TEST(AntCell4, CheckerOfFourPixelCells)
{
    struct Case {
        int x, y;
        bool on;
    };
    // From zero up, a pixel is on when x / 4 and y / 4 differ in being odd: (8, 4) gives 2 and 1,
    // on; (12, 4) gives 3 and 1, off. The pattern does not simply continue below zero: (-1, -1) is
    // off like (0, 0), but (-4, -4) is on, as are (-4, 0) and (-4, 4).
    for (const Case& c : {Case{0, 0, false}, {4, 0, true}, {4, 4, false}, {3, 3, false}, {0, 4, true}, {7, 3, true},
                          {8, 0, false}, {12, 4, false}, {8, 4, true}, {-1, -1, false}, {-4, 0, true}, {-4, -4, true},
                          {-4, 4, true}})
        EXPECT_EQ(AntCell4(c.x, c.y), c.on) << c.x << "," << c.y;
}

TEST(HSLToRGB, KnownPointsOfTheScale)
{
    struct Case {
        double h, s, l;
        int r, g, b;
    };
    // Within a sixth of the circle one channel moves in a straight line: at hue 2 green is 2 / 60
    // of 255, which is 8.5. The last five rows are off the scale and give black; 360 is among them
    // and is not taken as 0.
    const Case cases[] = {
        {0, 100, 50, 255, 0, 0},
        {60, 100, 50, 255, 255, 0},
        {120, 100, 50, 0, 255, 0},
        {180, 100, 50, 0, 255, 255},
        {240, 100, 50, 0, 0, 255},
        {300, 100, 50, 255, 0, 255},
        {2, 100, 50, 255, 8, 0},     // 8.5 rounds to the even 8
        {330, 100, 50, 255, 0, 128}, // 127.5 rounds to 128
        {0, 0, 50, 128, 128, 128},
        {200, 0, 50, 128, 128, 128},
        {0, 50, 50, 192, 64, 64},
        {0, 100, 75, 255, 128, 128},
        {0, 100, 25, 128, 0, 0},
        {77, 40, 100, 255, 255, 255},
        {77, 40, 0, 0, 0, 0},
        {360, 100, 50, 0, 0, 0},
        {-1, 100, 50, 0, 0, 0},
        {0, 101, 50, 0, 0, 0},
        {0, 100, -0.5, 0, 0, 0},
        {std::nan(""), 100, 50, 0, 0, 0},
    };
    for (const Case& c : cases) {
        // Started at -1 so that an output left unwritten can't pass for black.
        int r = -1, g = -1, b = -1;
        HSLToRGB(r, g, b, c.h, c.s, c.l);
        EXPECT_EQ(r, c.r) << c.h << " " << c.s << " " << c.l;
        EXPECT_EQ(g, c.g) << c.h << " " << c.s << " " << c.l;
        EXPECT_EQ(b, c.b) << c.h << " " << c.s << " " << c.l;
    }
}

TEST(RGBHueSaturationLightness, KnownPointsAndWayBack)
{
    struct Case {
        int r, g, b;
        double h, s, l;
    };
    // Lightness is (max + min) * 100 / 510: 128 twice gives 12800 / 255. Saturation divides max -
    // min by max + min in the dark half, so 64 and 32 give 32 / 96, and by 510 - max - min in the
    // light half, so 255 and 128 give 127 / 127. Greys, black and white have hue and saturation 0.
    const Case cases[] = {
        {255, 255, 255, 0, 0, 100},
        {0, 0, 0, 0, 0, 0},
        {128, 128, 128, 0, 0, 12800.0 / 255},
        {255, 0, 0, 0, 100, 50},
        {0, 255, 0, 120, 100, 50},
        {0, 0, 255, 240, 100, 50},
        {255, 0, 255, 300, 100, 50},
        {255, 255, 0, 60, 100, 50},
        {255, 128, 128, 0, 100, 38300.0 / 510},
        {64, 32, 32, 0, 100.0 / 3, 9600.0 / 510},
    };
    for (const Case& c : cases) {
        const auto r = static_cast<std::uint8_t>(c.r), g = static_cast<std::uint8_t>(c.g),
                   b = static_cast<std::uint8_t>(c.b);
        const double h = RGBHue(r, g, b), s = RGBSaturation(r, g, b), l = RGBLightness(r, g, b);
        EXPECT_NEAR(h, c.h, 1e-9) << c.r << "," << c.g << "," << c.b;
        EXPECT_NEAR(s, c.s, 1e-9) << c.r << "," << c.g << "," << c.b;
        EXPECT_NEAR(l, c.l, 1e-9) << c.r << "," << c.g << "," << c.b;
    }
    // Fully saturated colours come back unchanged.
    for (TColor color : {RgbColor(255, 0, 0), RgbColor(0, 255, 255), RgbColor(255, 0, 255)}) {
        const auto cr = static_cast<std::uint8_t>(ColorRed(color)), cg = static_cast<std::uint8_t>(ColorGreen(color)),
                   cb = static_cast<std::uint8_t>(ColorBlue(color));
        int r, g, b;
        // The doubles go straight from one conversion into the other, so rounding happens once, at
        // the end.
        HSLToRGB(r, g, b, RGBHue(cr, cg, cb), RGBSaturation(cr, cg, cb), RGBLightness(cr, cg, cb));
        EXPECT_EQ(RgbColor(r, g, b), color);
    }
}

namespace {

// A fresh canvas for each drawing, since the ink measures take in the whole bitmap. Nothing fills
// it here: the tests count on a new bitmap being white.
struct TextFixture {
    Bitmap bmp{200, 200, PixelFormat::pf24bit};
    // Declared after the bitmap because it is constructed from it, and members are built in order
    // of declaration.
    Canvas canvas{bmp};
    TextFixture()
    {
        canvas.Font = QFont(QStringLiteral("WenQuanYi Micro Hei"));
        canvas.Font.setPixelSize(18);
        canvas.FontColor = RgbColor(0, 0, 0);
        // A solid red brush makes a painted text background show up as red pixels.
        canvas.Brush.Style = BrushStyle::Solid;
        canvas.Brush.Color = RgbColor(255, 0, 0);
    }
};

} // namespace

TEST(DrawRotatedText, TurnsCounterClockwiseAboutTheCellCorner)
{
    struct Case {
        double angle;
        std::function<bool(const QRect&)> placed;
    };
    // Screen y grows downward, so at 90 degrees the text rises from (100, 100) and its ink is
    // taller than wide. QRect's right and bottom are the last pixels inside, not the limits beyond
    // them.
    const Case cases[] = {
        {0, [](const QRect& r) { return r.left() >= 100 && r.top() >= 100 && r.width() > r.height(); }},
        {90, [](const QRect& r) { return r.left() >= 100 && r.bottom() <= 100 && r.height() > r.width(); }},
        {180, [](const QRect& r) { return r.right() <= 100 && r.bottom() <= 100 && r.width() > r.height(); }},
        {-90, [](const QRect& r) { return r.right() <= 100 && r.top() >= 100 && r.height() > r.width(); }},
    };
    for (const Case& c : cases) {
        TextFixture f;
        // An arbitrary value, to see that the routine puts the caller's escapement back. The brush
        // style is not put back: it stays Clear.
        f.canvas.FontEscapement = 123;
        DrawRotatedText(f.canvas, c.angle, 100, 100, QStringLiteral("Hello"));
        const QRect ink = InkBounds(f.bmp);
        ASSERT_FALSE(ink.isEmpty()) << c.angle;
        EXPECT_TRUE(c.placed(ink)) << c.angle << ": " << ink.x() << "," << ink.y() << " " << ink.width() << "x"
                                   << ink.height();
        EXPECT_FALSE(HasColor(f.bmp, RgbColor(255, 0, 0))) << c.angle;
        EXPECT_EQ(f.canvas.FontEscapement, 123);
        EXPECT_EQ(f.canvas.Brush.Style, BrushStyle::Clear);
    }
    // An angle that is not a number draws nothing.
    TextFixture f;
    DrawRotatedText(f.canvas, std::nan(""), 100, 100, QStringLiteral("Hello"));
    EXPECT_TRUE(InkBounds(f.bmp).isEmpty());
}

TEST(DrawArcText, AutomaticLayoutsCentreTheText)
{
    // Each character hangs from its corner on the circle toward the centre,
    // so the ink stays inside the circle.
    const QString text = QStringLiteral("ABCDEFG");
    QRect top, bottom, reversed;
    {
        TextFixture f;
        // A start of -1 centres the text at the top and -3 at the bottom. The limit of 61 allows
        // one pixel beyond the radius of 60.
        ASSERT_TRUE(DrawArcText(f.canvas, text, 100, 100, 60, 2, -1, false));
        top = InkBounds(f.bmp);
        EXPECT_LE(MaxInkDistance(f.bmp, 100, 100), 61);
    }
    {
        TextFixture f;
        ASSERT_TRUE(DrawArcText(f.canvas, text, 100, 100, 60, 2, -3, false));
        bottom = InkBounds(f.bmp);
        EXPECT_LE(MaxInkDistance(f.bmp, 100, 100), 61);
    }
    {
        TextFixture f;
        ASSERT_TRUE(DrawArcText(f.canvas, text, 100, 100, 60, 2, -3, true));
        reversed = InkBounds(f.bmp);
        EXPECT_LE(MaxInkDistance(f.bmp, 100, 100), 61);
    }
    // Checked before the positions, because coordinates of an empty rectangle would mean nothing.
    ASSERT_FALSE(top.isEmpty());
    ASSERT_FALSE(bottom.isEmpty());
    ASSERT_FALSE(reversed.isEmpty());
    // The circle spans 40 to 160 down the bitmap. The ink must keep to its own half and come
    // within 10 pixels of the circle's top or bottom.
    EXPECT_LT(top.bottom(), 100);
    EXPECT_LE(top.top(), 50);
    EXPECT_NEAR(top.center().x(), 100, 4);
    EXPECT_GT(bottom.top(), 100);
    EXPECT_GE(bottom.bottom(), 150);
    EXPECT_NEAR(bottom.center().x(), 100, 4);
    // Reversed: upright at the bottom on a smaller circle, hanging outward
    // from it, so the letters reach down toward the first circle.
    EXPECT_GT(reversed.top(), 100);
    EXPECT_GE(reversed.bottom(), 150);
    EXPECT_NEAR(reversed.center().x(), 100, 10);
}

TEST(DrawArcText, StartAngleAndBadLayouts)
{
    {
        // Starting at 90 degrees: the right-hand side, running down.
        TextFixture f;
        // The start point is (160, 100). The characters hang toward the centre, so the ink lies
        // left of 161.
        ASSERT_TRUE(DrawArcText(f.canvas, QStringLiteral("AB"), 100, 100, 60, 0, 90, false));
        const QRect ink = InkBounds(f.bmp);
        ASSERT_FALSE(ink.isEmpty());
        EXPECT_GE(ink.left(), 130);
        EXPECT_LE(ink.right(), 161);
        EXPECT_GE(ink.top(), 90);
    }
    {
        // Text without characters succeeds even in the layout that takes its radius from the
        // text's width.
        TextFixture f;
        EXPECT_TRUE(DrawArcText(f.canvas, QString(), 100, 100, 60, 0, -2, false));
        EXPECT_TRUE(InkBounds(f.bmp).isEmpty());
    }
    {
        // Once round the circle: the radius is chosen from the text, not the
        // 5 pixels asked for.
        TextFixture f;
        const QString alphabet = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ");
        ASSERT_TRUE(DrawArcText(f.canvas, alphabet, 100, 100, 5, 0, -2, false));
        const QRect ink = InkBounds(f.bmp);
        // The circumference equals the text width, as the gap is 0, so the radius is that width
        // over 2π.
        const int radius = static_cast<int>(std::lround(f.canvas.TextWidth(alphabet) / 2.0 / M_PI));
        // The ink starts a little below the top of each character's cell.
        EXPECT_NEAR(ink.width(), 2 * radius - 6, 6);
        // Both sides may lie between 2 * radius - 12 and 2 * radius.
        EXPECT_NEAR(ink.height(), 2 * radius - 6, 6);
        EXPECT_NEAR(ink.center().x(), 100, 4);
        EXPECT_LE(MaxInkDistance(f.bmp, 100, 100), radius + 1);
    }
    {
        // A radius of 0 is refused when the layout uses the one given, and so is a start that is
        // not a number. Neither call may leave ink behind.
        TextFixture f;
        EXPECT_FALSE(DrawArcText(f.canvas, QStringLiteral("AB"), 100, 100, 0, 0, -1, false));
        EXPECT_FALSE(DrawArcText(f.canvas, QStringLiteral("AB"), 100, 100, 60, 0, std::nan(""), false));
        EXPECT_TRUE(InkBounds(f.bmp).isEmpty());
    }
    {
        // Double-byte text, reversed: the circle shrinks by 1.2 times its
        // first wide character instead of 2.1 times "A".
        TextFixture f;
        f.canvas.Font = QFont(QStringLiteral("WenQuanYi Micro Hei"));
        f.canvas.Font.setPixelSize(18);
        ASSERT_TRUE(DrawArcText(f.canvas, QStringLiteral("中文ab"), 100, 100, 60, 0, -3, true));
        const QRect ink = InkBounds(f.bmp);
        ASSERT_FALSE(ink.isEmpty());
        EXPECT_GT(ink.top(), 100);
        // If the wide character measures 18 pixels, 1.2 times that rounds to 22 and the circle
        // shrinks to 38. The ink's top must then lie from 134 to 139, near the lowest point of the
        // smaller circle.
        const int shrunk = 60 - static_cast<int>(std::lround(1.2 * f.canvas.TextWidth(QStringLiteral("中"))));
        EXPECT_LE(ink.top(), 100 + shrunk + 1);
        EXPECT_GE(ink.top(), 100 + shrunk - 4);
    }
}

TEST(GetUsableFontName, InstalledNamesStayOthersFallBack)
{
    const QStringList families = QFontDatabase::families();
    // Without any installed family, first() below would have nothing to return.
    ASSERT_FALSE(families.isEmpty());
    EXPECT_EQ(GetUsableFontName(families.first()), families.first());
    // Compared without regard to case, returned as asked.
    EXPECT_EQ(GetUsableFontName(families.first().toUpper()), families.first().toUpper());
    // Which family comes back depends on the machine, so the test asks just that it is installed.
    const QString fallback = GetUsableFontName(QStringLiteral("No Such Font Family 12345"));
    EXPECT_TRUE(families.contains(fallback, Qt::CaseInsensitive)) << fallback.toStdString();
    // Where this family is installed it must be the one chosen; elsewhere the check is skipped.
    if (families.contains(QStringLiteral("宋体"), Qt::CaseInsensitive)) {
        EXPECT_EQ(fallback, QStringLiteral("宋体"));
    }
}
