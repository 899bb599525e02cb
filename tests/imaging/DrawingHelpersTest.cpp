/*
 * Draws lines, gradients and masks into small bitmaps and compares single pixels or whole pictures
 * with expected values. Those values are worked out by hand or drawn into a second bitmap with the
 * plain canvas pen. Gradients take a list of stops, where a stop's share is the part of the length
 * that runs from its colour to the next one. Targets are usually filled with a marker colour or a
 * mid grey first, so that pixels a call must not touch can be told from those it paints. Several
 * tests also pin what a call leaves behind on the canvas or the bitmap, such as pen position,
 * brush style or pixel format.
 */
#include "imaging/DrawingHelpers.h"
#include "tests/imaging/PixelProbes.h"

#include <gtest/gtest.h>

#include <QByteArray>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace {

// Valid for 8-bit bitmaps, where a pixel is one byte and x is the byte offset.
int Grey(const Bitmap& bmp, int x, int y)
{
    return bmp.ScanLine(y)[x];
}

// The colour of a pixel of a 24- or 32-bit bitmap.
TColor ColorAt(const Bitmap& bmp, int x, int y)
{
    // Bytes lie blue, green, red in memory, so red is read from p[2]. The alpha byte of a 32-bit
    // pixel is ignored.
    const std::uint8_t* p = bmp.ScanLine(y) + x * bmp.BytesPerPixel();
    return RgbColor(p[2], p[1], p[0]);
}

Bitmap GreyBitmap(int w, int h, int fill)
{
    Bitmap bmp(w, h, PixelFormat::pf8bit);
    bmp.Fill(RgbColor(fill, fill, fill));
    return bmp;
}

TGradientStop Stop(TColor color, double share)
{
    TGradientStop stop{};
    stop.Color = color;
    stop.Share = share;
    return stop;
}

const TColor Red = RgbColor(255, 0, 0);
const TColor Blue = RgbColor(0, 0, 255);
const TColor Green = RgbColor(0, 255, 0);
const TColor Black = RgbColor(0, 0, 0);
const TColor White = RgbColor(255, 255, 255);
// Three different channel values, used by none of the stop lists, so both an untouched pixel and
// swapped channels can be recognised.
const TColor Marker = RgbColor(1, 2, 3);

} // namespace

TEST(GradientStop, StoredLayoutAndRoundTrip)
{
    TGradientStop stop{};
    stop.Color = RgbColor(0x11, 0x22, 0x33);
    stop.Share = 0.5;
    QByteArray bytes(reinterpret_cast<const char*>(&stop), sizeof stop);
    // Colour fills the first four bytes with red lowest, four zero bytes follow, and the share
    // starts at offset 8. The double 0.5 is 0x3FE0000000000000, stored lowest byte first, hence
    // the closing e0 3f. Reordering or resizing the fields would break this stored form.
    EXPECT_EQ(bytes.toHex(' '), QByteArray("11 22 33 00 00 00 00 00 00 00 00 00 00 00 e0 3f"));

    TGradientStop back{};
    std::memcpy(&back, bytes.constData(), sizeof back);
    EXPECT_EQ(back.Color, stop.Color);
    EXPECT_EQ(back.Share, 0.5);
    EXPECT_EQ(ColorRed(back.Color), 0x11);
    EXPECT_EQ(ColorBlue(back.Color), 0x33);
}

// The per-pixel write the anti-aliased line relies on.
TEST(CanvasSetPixel, WritesEachFormatWithinTheBitmap)
{
    Bitmap grey = GreyBitmap(4, 4, 0);
    Canvas greyCanvas(grey);
    greyCanvas.SetPixel(1, 2, RgbColor(77, 77, 77));
    // These three points lie one step beyond the left, right and bottom edges. They must be
    // dropped, and the loop below confirms that none of them spilled into another pixel.
    greyCanvas.SetPixel(-1, 0, White);
    greyCanvas.SetPixel(4, 0, White);
    greyCanvas.SetPixel(0, 4, White);
    EXPECT_EQ(Grey(grey, 1, 2), 77);
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) {
            if (x != 1 || y != 2) {
                EXPECT_EQ(Grey(grey, x, y), 0) << x << "," << y;
            }
        }
    }

    for (PixelFormat format : {PixelFormat::pf24bit, PixelFormat::pf32bit}) {
        Bitmap bmp(3, 3, format);
        Canvas canvas(bmp);
        canvas.SetPixel(1, 1, Marker);
        EXPECT_EQ(ColorAt(bmp, 1, 1), Marker);
        // The neighbour was never painted: a bitmap made without a fill is expected to start
        // white.
        EXPECT_EQ(ColorAt(bmp, 2, 1), White);
        if (format == PixelFormat::pf32bit) {
            // Offset 1 * 4 + 3 is the alpha byte of pixel (1, 1), which must end up opaque after
            // the write.
            EXPECT_EQ(bmp.ScanLine(1)[1 * 4 + 3], 0xFF);
        }
    }
}

struct WuProbe {
    int x, y, grey;
};

// One line to draw and the grey levels expected at chosen pixels afterwards. A probe of 100 means
// that the line must leave the background alone there.
struct WuCase {
    const char* name;
    double x1, y1, x2, y2;
    std::vector<WuProbe> probes;
};

TEST(WuLine, PlotsCoverageAsGreyLevels)
{
    // A level is 255 times the coverage. An end is weighted by 1 - Frac(x + 0.5): x = 2.25 gives
    // 0.25, so 64, and x = 9.75 gives 0.75, so 191. Whole-number ends give 0.5, and 127.5 rounds
    // to 128. On the 1/4 slope, column 1 has y = 0.25, so row 0 gets 0.75 (191) and row 1 gets
    // 0.25 (64).
    const std::vector<WuCase> cases = {
        // Whole-number y: white on the row, black below it, ends weighted by their gaps.
        {"horizontal", 2.0, 5.0, 10.0, 5.0,
         {{1, 5, 100}, {2, 5, 128}, {2, 6, 0}, {3, 5, 255}, {9, 5, 255}, {6, 6, 0}, {10, 5, 128}, {10, 6, 0},
          {11, 5, 100}, {5, 4, 100}}},
        {"horizontal fractional ends", 2.25, 5.0, 9.75, 5.0, {{2, 5, 64}, {3, 5, 255}, {10, 5, 191}}},
        {"same line drawn backwards", 10.0, 5.0, 2.0, 5.0, {{2, 5, 128}, {3, 5, 255}, {10, 5, 128}}},
        {"vertical", 4.0, 1.0, 4.0, 8.0, {{4, 1, 128}, {4, 4, 255}, {5, 4, 0}, {4, 8, 128}, {3, 4, 100}}},
        // Shallow slope: coverage split between two rows, 0.5 rounding to even.
        {"slope 1/4", 0.0, 0.0, 10.0, 2.5,
         {{0, 0, 128}, {1, 0, 191}, {1, 1, 64}, {2, 0, 128}, {2, 1, 128}, {3, 0, 64}, {3, 1, 191}, {4, 1, 255},
          {4, 2, 0}}},
        // Equal extents count as y-major.
        {"diagonal", 0.0, 0.0, 4.0, 4.0, {{0, 0, 128}, {1, 1, 255}, {2, 2, 255}, {3, 2, 0}, {3, 3, 255}, {4, 4, 128}}},
    };
    for (const WuCase& c : cases) {
        // The background is 100 because the line replaces pixels instead of blending: a partner
        // pixel with zero coverage turns black, and on a black background that write could not be
        // seen.
        Bitmap bmp = GreyBitmap(16, 12, 100);
        Canvas canvas(bmp);
        WuLine(canvas, c.x1, c.y1, c.x2, c.y2);
        // The probe (3, 2) of the diagonal shows which axis leads. Stepping along y, row 2 writes
        // columns 2 and 3, so it becomes 0; stepping along x would pair (3, 3) with (3, 4) and
        // leave it at 100.
        for (const WuProbe& p : c.probes)
            EXPECT_EQ(Grey(bmp, p.x, p.y), p.grey) << c.name << " at " << p.x << "," << p.y;
    }
}

TEST(WuLine, CoordinatesLeftOfTheOriginKeepGreyLevelsInRange)
{
    // Int(-0.4) is 0 and 1 - Frac(-0.4) is 1.4: the coverage is held to full.
    Bitmap bmp(12, 4, PixelFormat::pf24bit);
    bmp.Fill(Marker);
    Canvas canvas(bmp);
    WuLine(canvas, -5.3, -0.4, 6.0, -0.4);
    EXPECT_EQ(ColorAt(bmp, 2, 0), White);
    // The second row gets Frac(-0.4) = -0.4 as its coverage, which is held to 0 and therefore
    // painted black. Unclamped, either value would fall outside a byte.
    EXPECT_EQ(ColorAt(bmp, 2, 1), Black);
    // Column 9 lies past the line's right end at 6.0.
    EXPECT_EQ(ColorAt(bmp, 9, 0), Marker);
}

TEST(WuLine, UnusableCoordinatesDrawNothing)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Covers not-a-number, both infinities and finite values that are too large. The last line
    // runs along row 1, inside the bitmap, and 2e7 would fit an int, so it has to be refused for
    // its size: clipping it instead would still paint the row.
    const std::vector<std::vector<double>> lines = {
        {nan, 1, 5, 1}, {0, 0, inf, 3}, {0, -inf, 2, 2}, {0, 0, 1e300, 1}, {0, 1, 2e7, 1}};
    for (const std::vector<double>& coords : lines) {
        Bitmap bmp = GreyBitmap(8, 8, 100);
        Canvas canvas(bmp);
        WuLine(canvas, coords[0], coords[1], coords[2], coords[3]);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                ASSERT_EQ(Grey(bmp, x, y), 100);
    }
}

TEST(InterpolateColor, RoundsEachChannelHalvesToEven)
{
    EXPECT_EQ(InterpolateColor(Black, White, 0), Black);
    EXPECT_EQ(InterpolateColor(Black, White, 1), White);
    // 0.5 × 5 = 2.5 -> 2; 0.5 × 7 = 3.5 -> 4; 0.5 × 255 = 127.5 -> 128.
    EXPECT_EQ(InterpolateColor(RgbColor(0, 0, 0), RgbColor(5, 7, 255), 0.5L), RgbColor(2, 4, 128));
    // Falling channels work like rising ones: 10 goes to 5 and 200 to 100.
    EXPECT_EQ(InterpolateColor(RgbColor(10, 200, 0), RgbColor(0, 0, 0), 0.5L), RgbColor(5, 100, 0));
    // Outside 0..1 the channels stay within a byte.
    EXPECT_EQ(InterpolateColor(Black, White, -0.1L), Black);
    // 255 × 1.1 = 280.5 is held to 255, just as the -25.5 of the check before is held to 0.
    EXPECT_EQ(InterpolateColor(Black, White, 1.1L), White);
}

TEST(DrawGradientV, TwoStopsRunFromFirstRowToLast)
{
    Bitmap bmp(12, 110, PixelFormat::pf24bit);
    bmp.Fill(Marker);
    Canvas canvas(bmp);
    const TGradientStop stops[] = {Stop(Red, 1.0), Stop(Blue, 0.0)};
    // The arguments are left, top, width and height, so the box covers columns 1..10 and rows
    // 5..104. Its 100 rows make 99 steps, which puts the exact stop colours on the first and last
    // row. At t = 1/3 red is 255 × 2/3 = 170 and blue 85.
    DrawGradientV(stops, 2, canvas, 1, 5, 10, 100);
    EXPECT_EQ(ColorAt(bmp, 1, 5), Red);
    EXPECT_EQ(ColorAt(bmp, 10, 5), Red);
    EXPECT_EQ(ColorAt(bmp, 5, 104), Blue);
    // Row 5 + 33: t = 1/3.
    EXPECT_EQ(ColorAt(bmp, 4, 38), RgbColor(170, 0, 85));
    // The box's right column, the rows around it and the column left of it stay.
    EXPECT_EQ(ColorAt(bmp, 11, 50), Marker);
    EXPECT_EQ(ColorAt(bmp, 0, 50), Marker);
    EXPECT_EQ(ColorAt(bmp, 5, 4), Marker);
    EXPECT_EQ(ColorAt(bmp, 5, 105), Marker);
    // The call changes the canvas: its brush is left clear, which later drawing on the same canvas
    // will meet.
    EXPECT_EQ(canvas.Brush.Style, BrushStyle::Clear);
}

TEST(DrawGradientV, RunsShareTheirBoundaryRow)
{
    Bitmap bmp(4, 12, PixelFormat::pf24bit);
    bmp.Fill(Marker);
    Canvas canvas(bmp);
    // Run 0: Round(10 × 0.5) = 5 -> rows 0..5; run 1 (last): 10 - 5 - 1 = 4 -> rows 5..9.
    const TGradientStop stops[] = {Stop(Black, 0.5), Stop(RgbColor(200, 0, 0), 0.5), Stop(RgbColor(200, 100, 0), 0)};
    // In run 0, t is row / 5, so row 2 gives 200 × 0.4 = 80. In run 1, t is (row - 5) / 4, so row
    // 7 gives green 100 × 0.5 = 50. Row 5 ends one run and starts the next with the same colour.
    // The last run takes what remains of the height, which keeps the final stop on row 9 whatever
    // the earlier rounding did.
    DrawGradientV(stops, 3, canvas, 0, 0, 4, 10);
    EXPECT_EQ(ColorAt(bmp, 0, 0), Black);
    EXPECT_EQ(ColorAt(bmp, 0, 2), RgbColor(80, 0, 0));
    EXPECT_EQ(ColorAt(bmp, 0, 5), RgbColor(200, 0, 0));
    EXPECT_EQ(ColorAt(bmp, 0, 7), RgbColor(200, 50, 0));
    EXPECT_EQ(ColorAt(bmp, 0, 9), RgbColor(200, 100, 0));
    EXPECT_EQ(ColorAt(bmp, 0, 10), Marker);
}

TEST(DrawGradientH, ColumnsFromFirstToLast)
{
    Bitmap bmp(30, 6, PixelFormat::pf24bit);
    bmp.Fill(Marker);
    Canvas canvas(bmp);
    const TGradientStop stops[] = {Stop(Black, 1.0), Stop(RgbColor(0, 0, 250), 0.0)};
    // Columns 2..26, t = (c - 2) / 24.
    DrawGradientH(stops, 2, canvas, 2, 1, 25, 4);
    EXPECT_EQ(ColorAt(bmp, 2, 1), Black);
    // Column 14 is at 12 / 24 = 0.5, half of 250. The box covers rows 1..4, so rows 0 and 5 must
    // keep the marker.
    EXPECT_EQ(ColorAt(bmp, 14, 3), RgbColor(0, 0, 125));
    EXPECT_EQ(ColorAt(bmp, 26, 4), RgbColor(0, 0, 250));
    EXPECT_EQ(ColorAt(bmp, 27, 3), Marker);
    EXPECT_EQ(ColorAt(bmp, 10, 0), Marker);
    EXPECT_EQ(ColorAt(bmp, 10, 5), Marker);
}

// The gradients write their one-pixel lines and outlines without a painter;
// the pixels are those the canvas pen draws, and a line leaves out its end
// point whichever way it runs.
TEST(LinearGradients, SamePixelsAsCanvasLines)
{
    const TGradientStop stops[] = {Stop(RgbColor(10, 20, 30), 1.0), Stop(RgbColor(250, 100, 0), 0)};
    for (PixelFormat format : {PixelFormat::pf24bit, PixelFormat::pf8bit}) {
        // Both bitmaps start out equal, so the comparison covers the painted pixels and also those
        // that have to stay. The 8-bit round holds both ways of drawing to the same grey for a
        // colour.
        Bitmap drawn(20, 14, format), expected(20, 14, format);
        drawn.Fill(Marker);
        expected.Fill(Marker);
        Canvas canvas(drawn), reference(expected);
        // The reference takes its colours from InterpolateColor too, so this test is about which
        // pixels are hit and at which t; the rounding of colours has its own test.
        auto colour = [&](long double t) { return InterpolateColor(stops[0].Color, stops[1].Color, t); };

        // Rows 2..5 from x 4 to 13 (15 left out).
        DrawGradientV(stops, 2, canvas, 4, 2, 11, 4);
        for (int r = 2; r <= 5; ++r) {
            reference.Pen.Color = colour((r - 2) / 3.0L);
            reference.MoveTo(4, r);
            reference.LineTo(15, r);
        }
        // Leftward rows 7..9 from x 15 down to 6 (5 left out).
        DrawGradientV(stops, 2, canvas, 15, 7, -10, 3);
        // The reference draws left to right, so its ends differ from those of the gradient: 6 to
        // 16 without the end point covers 6..15, the same pixels as 15 to 5 without 5.
        for (int r = 7; r <= 9; ++r) {
            reference.Pen.Color = colour((r - 7) / 2.0L);
            reference.MoveTo(6, r);
            reference.LineTo(16, r);
        }
        // Upward columns 1..3 from y 13 up to 11 (10 left out).
        DrawGradientH(stops, 2, canvas, 1, 13, 3, -3);
        // Mirrors the leftward case: a height of -3 from y = 13 covers 13, 12 and 11, which the
        // reference reaches by drawing from 11 down to 14.
        for (int c = 1; c <= 3; ++c) {
            reference.Pen.Color = colour((c - 1) / 2.0L);
            reference.MoveTo(c, 11);
            reference.LineTo(c, 14);
        }
        // Downward columns 17..19 from y 0 to 11.
        DrawGradientH(stops, 2, canvas, 17, 0, 3, 12);
        for (int c = 17; c <= 19; ++c) {
            reference.Pen.Color = colour((c - 17) / 2.0L);
            reference.MoveTo(c, 0);
            reference.LineTo(c, 12);
        }
        EXPECT_TRUE(SamePixels(drawn, expected)) << static_cast<int>(format);
        // The pen must rest where a real line would have left it, at the excluded end point of the
        // last column: x = 19, y = 0 + 12.
        EXPECT_EQ(canvas.PenPos(), QPoint(19, 12));
    }
}

TEST(DrawGradientRects, SamePixelsAsCanvasRectangles)
{
    const TGradientStop stops[] = {Stop(RgbColor(0, 40, 200), 1.0), Stop(RgbColor(220, 0, 20), 0)};
    struct Case {
        int x, y, w, h;
    };
    // A wide, a tall and a square box. The square counts as wide because the comparison below is
    // >=.
    for (const Case& c : {Case{1, 1, 20, 10}, Case{2, 0, 6, 15}, Case{0, 0, 9, 9}}) {
        Bitmap drawn(24, 17, PixelFormat::pf24bit), expected(24, 17, PixelFormat::pf24bit);
        drawn.Fill(Marker);
        expected.Fill(Marker);
        Canvas canvas(drawn), reference(expected);
        DrawGradientRects(stops, 2, canvas, c.x, c.y, c.w, c.h);
        // Rings are drawn from the centre outwards, so a filling brush would paint over the
        // smaller ones already there.
        reference.Brush.Style = BrushStyle::Clear;
        const bool alongX = c.w >= c.h;
        const int halfW = c.w / 2, halfH = c.h / 2;
        // The longer side sets the number of rings, one pixel of growth for each k, and the
        // shorter side follows by the ratio. For the 6 × 15 box, len is 7 and the ratio 0.4: at k
        // = 7, g is 2.8, and the rectangle runs from x = Round(2.2) = 2 to Round(7.8) = 8 and from
        // y = 0 to 14.
        const int len = alongX ? halfW : halfH;
        const double ratio = alongX ? static_cast<double>(c.h) / c.w : static_cast<double>(c.w) / c.h;
        for (int k = 0; k <= len; ++k) {
            reference.Pen.Color = InterpolateColor(stops[0].Color, stops[1].Color, static_cast<long double>(k) / len);
            const double g = k * ratio;
            if (alongX)
                reference.Rectangle(c.x + halfW - k, static_cast<int>(DelphiRound(c.y + halfH - g)), c.x + halfW + k,
                                    static_cast<int>(DelphiRound(c.y + halfH + g)));
            else
                reference.Rectangle(static_cast<int>(DelphiRound(c.x + halfW - g)), c.y + halfH - k,
                                    static_cast<int>(DelphiRound(c.x + halfW + g)), c.y + halfH + k);
        }
        EXPECT_TRUE(SamePixels(drawn, expected)) << c.w << "x" << c.h;
    }
}

TEST(LinearGradients, UnusableStopListsDrawNothingOrStayBounded)
{
    const TGradientStop one[] = {Stop(Red, 1.0)};
    const TGradientStop two[] = {Stop(Red, 1.0), Stop(Blue, 0)};
    struct Case {
        const char* name;
        std::span<const TGradientStop> stops;
        int count;
    };
    // A run needs two stops, and the count may not exceed the list it comes with. The four calls
    // below share one canvas, so a single changed pixel fails the case.
    for (const Case& c : {Case{"one stop", one, 1}, Case{"count beyond list", two, 3}, Case{"no stops", {}, 0}}) {
        Bitmap bmp(10, 10, PixelFormat::pf24bit);
        bmp.Fill(Marker);
        Canvas canvas(bmp);
        DrawGradientV(c.stops, c.count, canvas, 0, 0, 10, 10);
        DrawGradientH(c.stops, c.count, canvas, 0, 0, 10, 10);
        DrawGradientRects(c.stops, c.count, canvas, 0, 0, 10, 10);
        DrawGradientEllipses(c.stops, c.count, canvas, 0, 0, 10, 10);
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 10; ++x)
                ASSERT_EQ(ColorAt(bmp, x, y), Marker) << c.name;
    }

    // Shares read from a damaged file: huge, negative, not a number. They
    // count as 1, 0 and 0, so the drawing ends and stays sane.
    const TGradientStop bad[] = {Stop(Red, 1e300), Stop(Green, -5), Stop(Blue, std::nan(""))};
    Bitmap bmp(10, 10, PixelFormat::pf24bit);
    bmp.Fill(Marker);
    Canvas canvas(bmp);
    DrawGradientV(bad, 3, canvas, 0, 0, 10, 10);
    EXPECT_EQ(ColorAt(bmp, 0, 0), Red);
    // With its share held to 1, the first run takes Round(10 × 1) = 10 steps, and row 9 sits at t
    // = 0.9. Red is 25.5, rounded to 26, and green 229.5, rounded to 230. Pure green would fall on
    // row 10, just below the bitmap.
    EXPECT_EQ(ColorAt(bmp, 0, 9), RgbColor(26, 230, 0));
}

TEST(DrawGradientRects, ConcentricOutlinesFromTheCentre)
{
    // Square: rings along x, k = 0..5, rectangle (5 - k, 5 - k, 5 + k, 5 + k).
    {
        Bitmap bmp(12, 12, PixelFormat::pf24bit);
        bmp.Fill(Marker);
        Canvas canvas(bmp);
        const TGradientStop stops[] = {Stop(Black, 1.0), Stop(RgbColor(250, 0, 0), 0)};
        // Half of 11 is 5, so ring k has red 250 × k / 5 = 50k. A rectangle leaves out its right
        // and bottom coordinates: the outer one, (0, 0, 10, 10), paints up to 9.
        DrawGradientRects(stops, 2, canvas, 0, 0, 11, 11);
        EXPECT_EQ(ColorAt(bmp, 0, 0), RgbColor(250, 0, 0));
        EXPECT_EQ(ColorAt(bmp, 9, 9), RgbColor(250, 0, 0));
        EXPECT_EQ(ColorAt(bmp, 0, 5), RgbColor(250, 0, 0));
        EXPECT_EQ(ColorAt(bmp, 3, 3), RgbColor(100, 0, 0));
        EXPECT_EQ(ColorAt(bmp, 4, 4), RgbColor(50, 0, 0));
        // Ring 1 is (4, 4, 6, 6) and covers pixels 4 and 5, so the centre pixel shows its colour
        // and not that of k = 0.
        EXPECT_EQ(ColorAt(bmp, 5, 5), RgbColor(50, 0, 0));
        // Row and column 10 keep the marker although the box is 11 wide, since the halves are
        // whole numbers and 5 + 5 is the excluded edge.
        EXPECT_EQ(ColorAt(bmp, 10, 10), Marker);
        EXPECT_EQ(ColorAt(bmp, 10, 3), Marker);
    }
    // Wide: ratio 0.5, top and bottom rounded halves to even:
    // k = 3 -> (7, Round(3.5) = 4, 13, Round(6.5) = 6), so (10, 5) lies on
    // its bottom edge; k = 5 -> (5, 2, 15, 8).
    {
        Bitmap bmp(22, 12, PixelFormat::pf24bit);
        bmp.Fill(Marker);
        Canvas canvas(bmp);
        const TGradientStop stops[] = {Stop(Black, 1.0), Stop(RgbColor(0, 200, 0), 0)};
        DrawGradientRects(stops, 2, canvas, 0, 0, 20, 10);
        EXPECT_EQ(ColorAt(bmp, 7, 4), RgbColor(0, 60, 0));
        EXPECT_EQ(ColorAt(bmp, 12, 5), RgbColor(0, 60, 0));
        // Here ring k has green 200 × k / 10 = 20k. Rings 1 to 3 all round to rows 4 and 5 and
        // overwrite one another there, so the last of them, with 60, remains at the centre.
        EXPECT_EQ(ColorAt(bmp, 10, 5), RgbColor(0, 60, 0));
        EXPECT_EQ(ColorAt(bmp, 5, 4), RgbColor(0, 100, 0));
        EXPECT_EQ(ColorAt(bmp, 14, 6), RgbColor(0, 100, 0));
        EXPECT_EQ(ColorAt(bmp, 0, 0), RgbColor(0, 200, 0));
        EXPECT_EQ(ColorAt(bmp, 19, 9), RgbColor(0, 200, 0));
        EXPECT_EQ(ColorAt(bmp, 20, 5), Marker);
        EXPECT_EQ(ColorAt(bmp, 5, 10), Marker);
    }
}

TEST(DrawGradientEllipses, RingsStayInsideTheBoxAndLeaveItsCorners)
{
    Bitmap bmp(40, 30, PixelFormat::pf24bit);
    bmp.Fill(Marker);
    Canvas canvas(bmp);
    const TGradientStop stops[] = {Stop(Black, 1.0), Stop(RgbColor(0, 0, 200), 0)};
    DrawGradientEllipses(stops, 2, canvas, 0, 0, 40, 30);
    // The outermost ellipse does not reach the corners of its box, so these must keep the marker.
    EXPECT_EQ(ColorAt(bmp, 0, 0), Marker);
    EXPECT_EQ(ColorAt(bmp, 39, 29), Marker);
    // Along the middle row the rings grow toward the last colour outwards.
    int previous = -1;
    // Walks from the centre to the left edge. The check is for blue that does not fall, because
    // neighbouring pixels may share a ring.
    for (int x = 20; x >= 0; --x) {
        const int blue = ColorBlue(ColorAt(bmp, x, 15));
        EXPECT_GE(blue, previous) << x;
        previous = blue;
    }
    // An upper limit, a fifth of the full 200, is enough here: the centre must be near the first
    // colour, without fixing which small ring covers it.
    EXPECT_LE(ColorBlue(ColorAt(bmp, 20, 15)), 40);
    // The outer ring meets the box's left and top edges at their middles.
    EXPECT_EQ(ColorAt(bmp, 0, 15), RgbColor(0, 0, 200));
    EXPECT_EQ(ColorAt(bmp, 20, 0), RgbColor(0, 0, 200));
    // The pen keeps the width used for the rings, so a caller has to set its own before drawing
    // on.
    EXPECT_EQ(canvas.Pen.Width, 2);
}

TEST(BuildAngleGradient, FractionsZeroAndOneRunAlongXAndY)
{
    const TGradientStop stops[] = {Stop(Black, 1.0), Stop(White, 0)};
    // Size and format are deliberately different from the result: the call has to turn the bitmap
    // into an 11 × 5 picture of 24 bits.
    Bitmap bmp(3, 3, PixelFormat::pf8bit);
    ASSERT_TRUE(BuildAngleGradient(stops, 2, bmp, 0.0, 11, 5));
    EXPECT_EQ(bmp.Format(), PixelFormat::pf24bit);
    EXPECT_EQ(bmp.Width(), 11);
    EXPECT_EQ(bmp.Height(), 5);
    for (int x = 0; x < 11; ++x) {
        for (int y = 1; y < 5; ++y)
            ASSERT_EQ(ColorAt(bmp, x, y), ColorAt(bmp, x, 0));
    }
    EXPECT_EQ(ColorAt(bmp, 0, 0), Black);
    // s = 10 / 11: 231.8 -> 232.
    EXPECT_EQ(ColorAt(bmp, 10, 2), RgbColor(232, 232, 232));

    ASSERT_TRUE(BuildAngleGradient(stops, 2, bmp, 1.0, 11, 5));
    for (int y = 0; y < 5; ++y) {
        for (int x = 1; x < 11; ++x)
            ASSERT_EQ(ColorAt(bmp, x, y), ColorAt(bmp, 0, y));
    }
    // y counts up from the bottom row: the bottom row is the far end.
    EXPECT_EQ(ColorAt(bmp, 3, 4), White);
    // Row y lies at (y + 1) / 5, so the top row is at 0.2 and gets 255 × 0.2 = 51, and the pure
    // start colour does not appear. Along x the position is x / 11, which starts at 0 and stops
    // short of the end colour instead.
    EXPECT_EQ(ColorAt(bmp, 3, 0), RgbColor(51, 51, 51));
}

TEST(BuildAngleGradient, StopsSplitTheLengthByTheirShares)
{
    const TGradientStop stops[] = {Stop(Black, 0.5), Stop(RgbColor(200, 0, 0), 0.5), Stop(RgbColor(200, 0, 100), 0)};
    Bitmap bmp;
    // Column x lies at x / 10, and the runs meet at 0.5. Column 2 is 0.2 / 0.5 = 0.4 into the
    // first run, giving 80; column 9 is 0.4 / 0.5 = 0.8 into the second, giving blue 80.
    ASSERT_TRUE(BuildAngleGradient(stops, 3, bmp, 0.0, 10, 2));
    EXPECT_EQ(ColorAt(bmp, 0, 0), Black);
    EXPECT_EQ(ColorAt(bmp, 2, 0), RgbColor(80, 0, 0));
    EXPECT_EQ(ColorAt(bmp, 5, 1), RgbColor(200, 0, 0));
    EXPECT_EQ(ColorAt(bmp, 9, 1), RgbColor(200, 0, 80));
}

TEST(BuildAngleGradient, OneStopFillsAndBadInputLeavesTheBitmap)
{
    const TGradientStop one[] = {Stop(Green, 0.3)};
    Bitmap bmp;
    // Unlike the line and ring gradients, this one accepts a single stop and paints everything in
    // its colour, whatever its share and the angle.
    ASSERT_TRUE(BuildAngleGradient(one, 1, bmp, 0.4, 6, 4));
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x)
            ASSERT_EQ(ColorAt(bmp, x, y), Green);

    // A successful call would make this bitmap 24-bit and 6 × 4, so the old format and width show
    // that a refused call changed nothing. The refusals are for a count of zero, a count beyond
    // the list and an angle that is not a number.
    Bitmap kept(2, 2, PixelFormat::pf32bit);
    EXPECT_FALSE(BuildAngleGradient(one, 0, kept, 0.0, 6, 4));
    EXPECT_FALSE(BuildAngleGradient(one, 2, kept, 0.0, 6, 4));
    EXPECT_FALSE(BuildAngleGradient(one, 1, kept, std::nan(""), 6, 4));
    EXPECT_EQ(kept.Format(), PixelFormat::pf32bit);
    EXPECT_EQ(kept.Width(), 2);
}

TEST(BuildAngleGradient, PixelsRoundedBeforeTheFirstCornerKeepTheStartColour)
{
    // At 10 degrees the bottom-left pixel projects to Round(-9 sin 10°) = -2,
    // below the corner minimum of -1.74: its position is slightly negative
    // and its colour stays black instead of wrapping round.
    const TGradientStop stops[] = {Stop(Black, 1.0), Stop(White, 0)};
    Bitmap bmp;
    // The angle is a fraction of a right angle: 1/9 of 90 is 10 degrees. The pixel's -1.56 rounds
    // to -2, which is 0.26 before the corner at -10 sin 10° = -1.74.
    ASSERT_TRUE(BuildAngleGradient(stops, 2, bmp, 1.0 / 9.0, 3, 10));
    EXPECT_EQ(ColorAt(bmp, 0, 0), Black);
}

TEST(DrawGradientAngle, DrawsAtTheOriginAndMirrorsRows)
{
    const TGradientStop stops[] = {Stop(Black, 1.0), Stop(RgbColor(0, 0, 240), 0)};
    Bitmap plain(14, 6, PixelFormat::pf24bit);
    plain.Fill(Marker);
    Canvas plainCanvas(plain);
    // The picture is 12 × 4 in a 14 × 6 bitmap, so column 12 and row 4 are the first that must
    // stay untouched.
    ASSERT_TRUE(DrawGradientAngle(stops, 2, plainCanvas, 0.0, 12, 4, false));
    Bitmap mirrored(14, 6, PixelFormat::pf24bit);
    mirrored.Fill(Marker);
    Canvas mirroredCanvas(mirrored);
    ASSERT_TRUE(DrawGradientAngle(stops, 2, mirroredCanvas, 0.0, 12, 4, true));

    EXPECT_EQ(ColorAt(plain, 0, 0), Black);
    EXPECT_EQ(ColorAt(plain, 12, 0), Marker);
    EXPECT_EQ(ColorAt(plain, 0, 4), Marker);
    for (int x = 0; x < 12; ++x)
        EXPECT_EQ(ColorAt(mirrored, x, 2), ColorAt(plain, 11 - x, 2)) << x;
    // Guards the loop above: with a picture of one colour, the mirrored comparison would hold
    // without any mirroring.
    EXPECT_NE(ColorAt(plain, 0, 0), ColorAt(plain, 11, 0));
}

TEST(Mirrors, RowsAndHalves)
{
    Bitmap rgb(3, 2, PixelFormat::pf24bit);
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 3; ++x) {
            std::uint8_t* p = rgb.ScanLine(y) + 3 * x;
            // Blue holds the column and green the row, so after the mirror a pixel tells where it
            // came from: (0, 1) must show blue 2 and still green 1.
            p[0] = static_cast<std::uint8_t>(x), p[1] = static_cast<std::uint8_t>(y), p[2] = 9;
        }
    }
    ASSERT_TRUE(MirrorBitmap24(rgb));
    EXPECT_EQ(ColorAt(rgb, 0, 1), RgbColor(9, 1, 2));
    EXPECT_EQ(ColorAt(rgb, 2, 0), RgbColor(9, 0, 0));
    Bitmap grey(3, 2, PixelFormat::pf8bit);
    EXPECT_FALSE(MirrorBitmap24(grey));

    struct RowCase {
        std::vector<int> in, out;
    };
    // The left half is copied over the right one, whose old values are lost. An odd width keeps
    // its middle column, and a width of 1 has nothing to copy.
    for (const RowCase& c : {RowCase{{1, 2, 3, 4, 5}, {1, 2, 3, 2, 1}}, RowCase{{1, 2, 3, 4}, {1, 2, 2, 1}},
                             RowCase{{7}, {7}}}) {
        const int w = static_cast<int>(c.in.size());
        Bitmap bmp(w, 2, PixelFormat::pf8bit);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < w; ++x)
                bmp.ScanLine(y)[x] = static_cast<std::uint8_t>(c.in[x]);
        ASSERT_TRUE(MirrorLeftHalf8(bmp));
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < w; ++x)
                EXPECT_EQ(Grey(bmp, x, y), c.out[x]) << "width " << w << " x " << x;
    }
    // The left-half mirror refuses a 24-bit bitmap, whereas the top-half mirror below converts it.
    EXPECT_FALSE(MirrorLeftHalf8(rgb));

    // A 24-bit picture becomes 8-bit grey; the bottom half mirrors the top.
    Bitmap tall(2, 5, PixelFormat::pf24bit);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 2; ++x)
            std::memset(tall.ScanLine(y) + 3 * x, 10 * y + x, 3);
    // All three channels of a pixel were set to 10 * y + x, so the change to grey has to give
    // exactly that number.
    ASSERT_TRUE(MirrorTopHalf8(tall));
    EXPECT_EQ(tall.Format(), PixelFormat::pf8bit);
    // With five rows, row 2 is the middle and stays, row 3 takes row 1 and row 4 takes row 0.
    const int expected[5] = {0, 10, 20, 10, 0};
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 2; ++x)
            EXPECT_EQ(Grey(tall, x, y), expected[y] + x) << y;
}

TEST(MakeEllipseMask, SymmetricSoftEllipseFillingTheBitmap)
{
    // Wide, tall, square and odd sizes, since the centre falls between pixels for even sides and
    // on a pixel for odd ones.
    for (QSize size : {QSize(40, 30), QSize(30, 40), QSize(25, 25), QSize(101, 37)}) {
        const int w = size.width(), h = size.height();
        Bitmap bmp(w, h, PixelFormat::pf24bit);
        ASSERT_TRUE(MakeEllipseMask(bmp));
        ASSERT_EQ(bmp.Format(), PixelFormat::pf8bit);
        EXPECT_EQ(bmp.Width(), w);
        EXPECT_EQ(bmp.Height(), h);
        double area = 0;
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                // Compares each pixel with its partner across both axes, so an ellipse shifted by
                // even a fraction of a pixel would fail.
                ASSERT_EQ(Grey(bmp, x, y), Grey(bmp, w - 1 - x, y)) << w << "x" << h;
                ASSERT_EQ(Grey(bmp, x, y), Grey(bmp, x, h - 1 - y)) << w << "x" << h;
                // Soft edge pixels count by their grey level, which makes the sum an area in
                // pixels.
                area += Grey(bmp, x, y) / 255.0;
            }
        }
        for (QPoint corner : {QPoint(0, 0), QPoint(w - 1, 0), QPoint(0, h - 1), QPoint(w - 1, h - 1)})
            EXPECT_EQ(Grey(bmp, corner.x(), corner.y()), 0) << w << "x" << h;
        EXPECT_EQ(Grey(bmp, w / 2, h / 2), 255);
        // Its area is that of the ellipse, within one pixel along the edge.
        const double a = w / 2.0, b = h / 2.0;
        // An approximation of the ellipse's circumference, used as the tolerance. For 40 × 30 the
        // area is about 942 and the allowed error about 110.
        const double perimeter = M_PI * (3 * (a + b) - std::sqrt((3 * a + b) * (a + 3 * b)));
        EXPECT_NEAR(area, M_PI * a * b, perimeter) << w << "x" << h;
        // Inside the ellipse white, well outside it black.
        EXPECT_EQ(Grey(bmp, w / 2, h / 4), 255);
        // A tenth in from both sides is 0.8 of each half-axis from the centre. As 0.64 + 0.64 =
        // 1.28 is more than 1, the point lies outside.
        EXPECT_EQ(Grey(bmp, w / 10, h / 10), 0);
    }
    Bitmap empty(0, 0, PixelFormat::pf8bit);
    // An empty bitmap counts as success, not as an error.
    EXPECT_TRUE(MakeEllipseMask(empty));
}
