/*
 * Checks how TkdImageVcl builds, combines and outlines selections, using small documents made in
 * memory. A test fills in SelRgn (kind, points, corner sizes), calls BuildSelectionMask,
 * AddToSelection or SubtractFromSelection, and then reads the 8-bit mask together with its Left
 * and Top. The shape has to be set before the build. Active is set by hand before a combination,
 * because without it adding and subtracting just build the new shape. BuildAntPoints turns the
 * finished mask into points, which DrawMarchingAnts paints. The last tests cover zoom rounding,
 * edge smoothing and bitmap copies on their own.
 */
#include "imaging/CurvePoints.h"
#include "imaging/kdImageVcl.h"

#include "platform/Bitmap.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// Returns a white 24-bit document whose layer 0 covers the whole area, so layer, mask and document
// coordinates agree in tests that use no other layer. The caller owns the object.
std::unique_ptr<TkdImageVcl> Document(int w, int h)
{
    auto img = std::make_unique<TkdImageVcl>();
    img->NewImage(true, 0xFFFFFF, 24, w, h);
    return img;
}

Bitmap Grey8(int w, int h, std::uint8_t v)
{
    // The fill goes row by row through ScanLine, so it assumes nothing about how rows follow each
    // other in memory. At 8 bits a row holds w bytes of pixels.
    Bitmap b(w, h, PixelFormat::pf8bit);
    for (int y = 0; y < h; ++y)
        std::memset(b.ScanLine(y), v, static_cast<std::size_t>(w));
    return b;
}

void SetRgb(Bitmap& b, int x, int y, int r, int g, int bl)
{
    // Pixels are stored blue, green, red. BytesPerPixel gives the step, so the same code would fit
    // 24 and 32 bits, and a fourth byte would keep its value. Neither x nor y is checked against
    // the bitmap.
    std::uint8_t* p = b.ScanLine(y) + x * b.BytesPerPixel();
    p[0] = static_cast<std::uint8_t>(bl), p[1] = static_cast<std::uint8_t>(g), p[2] = static_cast<std::uint8_t>(r);
}

// Takes coordinates of the mask, not of the document. The two agree only while SelRgn.Left and
// SelRgn.Top are 0. The mask must exist, so call this after a successful build.
int MaskAt(const TkdImageVcl& img, int x, int y) { return img.SelRgn.Mask->ScanLine(y)[x]; }

// Number of mask bytes of at least the value.
int CountAtLeast(const Bitmap& m, int v)
{
    // Tests use this with 255 for fully selected pixels and with 1 for pixels selected at all. The
    // difference of the two counts is the number of soft edge pixels.
    int n = 0;
    for (int y = 0; y < m.Height(); ++y)
        for (int x = 0; x < m.Width(); ++x)
            n += m.ScanLine(y)[x] >= v ? 1 : 0;
    return n;
}

void Shape(TkdImageVcl& img, int kind, QPoint a, QPoint b)
{
    // The points are relative to the layer later passed to the build, and for kinds 0 to 2 they
    // are opposite corners of a box. The second corner is exclusive: (0, 0) to (10, 10) selects
    // 100 pixels as a rectangle. PointCount is left alone, so polygons and curves set it
    // themselves.
    img.SelRgn.Kind = static_cast<std::uint8_t>(kind);
    img.SelRgn.Points[0] = a;
    img.SelRgn.Points[1] = b;
}

// A document of 100 × 80 with a second layer of 40 × 30 at (20, 10).
std::unique_ptr<TkdImageVcl> WithSmallLayer()
{
    auto img = Document(100, 80);
    Bitmap small(40, 30, PixelFormat::pf24bit);
    // The new layer gets index 1, on top of the document's layer 0. Its pixels do not matter,
    // since the shape tests look just at the mask's size, place and bytes.
    img->AddLayer(small);
    img->Layers[1].Left = 20;
    img->Layers[1].Top = 10;
    return img;
}

// ---------------------------------------------------------------------------
// Shapes.

TEST(SelectionMask, RectangleIsCutAtTheLayerWhileOtherShapesGrowToTheDocument)
{
    // The points a and b are in layer coordinates. The expected width and height are those of the
    // mask, and left and top are its place in the document.
    struct Case {
        int kind;
        QPoint a, b;
        int width, height, left, top;
    } cases[] = {
        // A rectangle reaching outside the layer is cut at its edges.
        {0, {-5, -5}, {10, 50}, 40, 30, 20, 10},
        // The same box as an ellipse grows to the document at (0, 0).
        {2, {-5, -5}, {10, 50}, 100, 80, 0, 0},
        // A corner exactly at the layer's width and height does not grow.
        {2, {0, 0}, {40, 30}, 40, 30, 20, 10},
        {1, {0, 0}, {41, 30}, 100, 80, 0, 0},
    };
    for (const Case& c : cases) {
        // Each case needs a fresh document, because a build that grows the mask also rewrites
        // SelRgn.Points, which would spoil the next case.
        auto img = WithSmallLayer();
        Shape(*img, c.kind, c.a, c.b);
        // The arguments are the layer, the wand's seed x and y, its tolerance, and whether edges
        // are smoothed. Seed and tolerance stay 0 for drawn shapes.
        ASSERT_TRUE(img->BuildSelectionMask(1, 0, 0, 0, false)) << c.kind;
        const Bitmap& m = *img->SelRgn.Mask;
        EXPECT_EQ(m.Width(), c.width) << c.kind << " " << c.b.x();
        EXPECT_EQ(m.Height(), c.height) << c.kind;
        EXPECT_EQ(img->SelRgn.Left, c.left) << c.kind;
        EXPECT_EQ(img->SelRgn.Top, c.top) << c.kind;
    }
    // A plain rounded rectangle fills its box but the corners.
    auto rounded = Document(30, 20);
    Shape(*rounded, 1, {0, 0}, {20, 10});
    rounded->SelRgn.CornerWidth = rounded->SelRgn.CornerHeight = 8;
    ASSERT_TRUE(rounded->BuildSelectionMask(0, 0, 0, 0, false));
    // The box is 20 × 10, so its last pixel is (19, 9). That one is black because of the rounding,
    // while (20, 5) and (10, 10) are black because they are the first column and row outside the
    // box.
    for (const auto& [p, v] : {std::pair{QPoint(0, 0), 0}, {QPoint(19, 9), 0}, {QPoint(10, 0), 255},
                               {QPoint(0, 5), 255}, {QPoint(19, 5), 255}, {QPoint(20, 5), 0}, {QPoint(10, 10), 0}})
        EXPECT_EQ(MaskAt(*rounded, p.x(), p.y()), v) << p.x() << "," << p.y();

    // The cut rectangle: columns 0..9 of every row of the layer.
    auto img = WithSmallLayer();
    Shape(*img, 0, {-5, -5}, {10, 50});
    img->BuildSelectionMask(1, 0, 0, 0, false);
    // The box spans x from -5 to 10 and y from -5 to 50. Cut to the 40 × 30 layer, this leaves
    // columns 0 to 9 and rows 0 to 29, which is 300 pixels.
    EXPECT_EQ(CountAtLeast(*img->SelRgn.Mask, 255), 10 * 30);
    EXPECT_EQ(MaskAt(*img, 9, 29), 255);
    EXPECT_EQ(MaskAt(*img, 10, 0), 0);
    // After growth the ellipse's points are in document coordinates.
    auto grown = WithSmallLayer();
    Shape(*grown, 2, {-5, -5}, {10, 50});
    grown->BuildSelectionMask(1, 0, 0, 0, false);
    // The layer's position (20, 10) was added to both points: (-5, -5) became (15, 5) and (10, 50)
    // became (30, 60). The middle of that box is about (22, 32), the pixel tested below.
    EXPECT_EQ(grown->SelRgn.Points[0], QPoint(15, 5));
    EXPECT_EQ(grown->SelRgn.Points[1], QPoint(30, 60));
    EXPECT_EQ(MaskAt(*grown, 22, 32), 255); // the centre
    EXPECT_EQ(MaskAt(*grown, 15, 5), 0);    // a corner of the box
}

TEST(SelectionMask, SmoothShapesHaveSoftEdgesAndPlainOnesHardEdges)
{
    for (const int kind : {1, 2, 3}) {
        for (const bool smooth : {false, true}) {
            auto img = Document(60, 60);
            img->SelRgn.Kind = static_cast<std::uint8_t>(kind);
            img->SelRgn.CornerWidth = img->SelRgn.CornerHeight = 20;
            if (kind == 3) {
                // Kind 3 takes its corners from the first PointCount entries of Points, so both
                // the array and the count have to be set. The box shapes in the other branch need
                // just two points.
                const QPoint tri[] = {{5, 5}, {55, 10}, {20, 55}};
                std::copy(std::begin(tri), std::end(tri), img->SelRgn.Points.begin());
                img->SelRgn.PointCount = 3;
            } else {
                img->SelRgn.Points[0] = {5, 5};
                img->SelRgn.Points[1] = {55, 55};
            }
            ASSERT_TRUE(img->BuildSelectionMask(0, 0, 0, 0, smooth));
            const Bitmap& m = *img->SelRgn.Mask;
            // Bytes from 1 to 254 count as partial, which is what a softened edge produces.
            const int full = CountAtLeast(m, 255), partial = CountAtLeast(m, 1) - full;
            // The bound is loose on purpose of covering three shapes: the triangle, the smallest
            // of them, has an area of about 1212 pixels.
            EXPECT_GT(full, 500) << kind;
            if (smooth) {
                EXPECT_GT(partial, 20) << kind;
            } else if (kind != 3) {
                EXPECT_EQ(partial, 0) << kind;
            }
            EXPECT_EQ(img->SelRgn.Smooth, smooth);
            // The point (30, 30) lies inside all three shapes, and (1, 1) lies outside the area
            // from 5 to 55 that they share.
            EXPECT_EQ(m.ScanLine(30)[30], 255) << kind;
            EXPECT_EQ(m.ScanLine(1)[1], 0) << kind;
        }
    }
}

TEST(SelectionMask, PlainPolygonHasItsOutlineInBlackLikeTheCanvasDraws)
{
    // The layer covers the document and the square lies inside it, so the mask bytes can be read
    // at the polygon's own coordinates. The left side runs through x = 10, which is why (10, 20)
    // is expected to be unselected although a corner column is named there.
    auto img = Document(40, 40);
    const QPoint square[] = {{10, 10}, {30, 10}, {30, 30}, {10, 30}};
    std::copy(std::begin(square), std::end(square), img->SelRgn.Points.begin());
    img->SelRgn.PointCount = 4;
    img->SelRgn.Kind = 3;
    ASSERT_TRUE(img->BuildSelectionMask(0, 0, 0, 0, false));
    EXPECT_EQ(MaskAt(*img, 20, 20), 255);
    EXPECT_EQ(MaskAt(*img, 10, 20), 0); // the outline
    EXPECT_EQ(MaskAt(*img, 5, 5), 0);
}

TEST(SelectionMask, CurveGoesThroughItsPointsInsideAClosedOutline)
{
    auto img = Document(120, 120);
    const QPoint pts[] = {{20, 20}, {100, 20}, {100, 100}, {20, 100}};
    std::copy(std::begin(pts), std::end(pts), img->SelRgn.Points.begin());
    img->SelRgn.PointCount = 4;
    img->SelRgn.Kind = 5;
    // Both passes use the same document, so the second build also has to replace the mask left by
    // the first.
    for (const bool smooth : {false, true}) {
        ASSERT_TRUE(img->BuildSelectionMask(0, 0, 0, 0, smooth));
        const Bitmap& m = *img->SelRgn.Mask;
        EXPECT_EQ(m.Width(), 120);
        EXPECT_EQ(MaskAt(*img, 60, 60), 255);
        EXPECT_EQ(MaskAt(*img, 2, 2), 0);
        // The spline bulges beyond the square between its corners.
        EXPECT_GT(MaskAt(*img, 60, 17), 0) << smooth;
    }
    EXPECT_NE(img->CurveLib, nullptr);

    // The routine itself: closed, within the room, through the points.
    std::vector<QPoint> out(100000);
    // Starting at -1 makes the check below fail if the routine never writes the count.
    int n = -1;
    GetCurvePoints(pts, 4, out.data(), 100000, &n);
    ASSERT_GT(n, 4);
    EXPECT_EQ(out[0], pts[0]);
    // The fourth argument is the room in the output, counted in points. With room for 3, the
    // reported count must stay between 1 and 3, since a caller uses it to walk the buffer.
    GetCurvePoints(pts, 4, out.data(), 3, &n);
    EXPECT_TRUE(n > 0 && n <= 3) << n;
    GetCurvePoints(pts, 0, out.data(), 100, &n);
    EXPECT_EQ(n, 0);
}

TEST(SelectionMask, BadInputGivesFalseAndAnEmptyMaskWithoutCrashing)
{
    auto img = WithSmallLayer();
    img->SelRgn.Kind = 3;
    // One more than the Points array is meant to hold. A build that trusted this count would read
    // past the end, so it has to refuse and leave no mask behind.
    img->SelRgn.PointCount = TSelRgn::MaxPoints + 1;
    EXPECT_FALSE(img->BuildSelectionMask(1, 0, 0, 0, false));
    EXPECT_FALSE(img->SelRgn.Mask);
    img->SelRgn.PointCount = -1;
    EXPECT_FALSE(img->BuildSelectionMask(1, 0, 0, 0, false));
    img->SelRgn.Kind = 0;
    // The document has just layers 0 and 1, so neither 7 nor -1 names a layer.
    EXPECT_FALSE(img->BuildSelectionMask(7, 0, 0, 0, false));
    EXPECT_FALSE(img->BuildSelectionMask(-1, 0, 0, 0, false));
    // A wand seed outside the layer.
    img->SelRgn.Kind = 4;
    // The layer is 40 pixels wide, so column 39 is the last valid seed and 40 is the first one
    // outside.
    EXPECT_FALSE(img->BuildSelectionMask(1, 40, 0, 0, false));
    // Points at the ends of the integer range draw without overflow.
    img->SelRgn.Kind = 3;
    img->SelRgn.PointCount = 3;
    // Shapes are moved by the layer's position when the mask grows. Adding 20 to the largest int
    // would overflow, which is undefined behaviour in C++, so such points must be handled without
    // plain int arithmetic.
    img->SelRgn.Points[0] = {std::numeric_limits<int>::min(), 0};
    img->SelRgn.Points[1] = {std::numeric_limits<int>::max(), std::numeric_limits<int>::max()};
    img->SelRgn.Points[2] = {0, std::numeric_limits<int>::max()};
    EXPECT_TRUE(img->BuildSelectionMask(1, 0, 0, 0, true));
    // An unknown kind leaves an empty mask.
    img->SelRgn.Kind = 9;
    // An unknown kind differs from bad input: the call succeeds and a mask exists, but all its
    // bytes are 0.
    EXPECT_TRUE(img->BuildSelectionMask(1, 0, 0, 0, false));
    EXPECT_EQ(CountAtLeast(*img->SelRgn.Mask, 1), 0);
}

// ---------------------------------------------------------------------------
// Magic wand.

TEST(MagicWand, SelectsTheConnectedAreaMatchingColourAndAlpha)
{
    auto img = Document(10, 10);
    Bitmap& colour = *img->Layers[0].Bitmap;
    Bitmap& alpha = *img->Layers[0].Alpha;
    // Left half red, right half blue; a red island at (8, 8) not connected.
    colour.Fill(RgbColor(255, 0, 0));
    for (int y = 0; y < 10; ++y)
        for (int x = 5; x < 10; ++x)
            SetRgb(colour, x, y, 0, 0, 255);
    // The island is ringed by blue, which differs from red by 255 in two channels. Even the
    // largest tolerance used here, 155, cannot bridge that, so the area never reaches it.
    SetRgb(colour, 8, 8, 255, 0, 0);
    // A slightly different red at (0, 0), and alpha 100 in row 9 of the left.
    SetRgb(colour, 0, 0, 250, 0, 0);
    // The seed's alpha is 255, so these five pixels differ from it by 155 in alpha while their
    // colour matches exactly.
    for (int x = 0; x < 5; ++x)
        alpha.ScanLine(9)[x] = 100;
    img->SelRgn.Kind = 4;

    // The counts follow from the left half of 5 × 10 pixels. Tolerance 0 loses row 9 and the
    // corner (50 - 5 - 1 = 44), tolerance 5 regains the corner (45), and tolerance 155 regains row
    // 9 as well (50).
    struct Case {
        int tolerance;
        int selected;
        bool corner;
    } cases[] = {
        {0, 5 * 9 - 1, false}, // exact red, alpha 255: not (0, 0), not row 9, not the island
        {5, 5 * 9, true},      // within 5 the corner joins
        {155, 5 * 10, true},   // alpha 100 within 155 joins too
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(img->BuildSelectionMask(0, 2, 2, static_cast<std::uint8_t>(c.tolerance), false));
        const Bitmap& m = *img->SelRgn.Mask;
        EXPECT_EQ(CountAtLeast(m, 255), c.selected) << c.tolerance;
        EXPECT_EQ(CountAtLeast(m, 1), c.selected) << c.tolerance; // only 0 and 255
        EXPECT_EQ(m.ScanLine(0)[0] == 255, c.corner) << c.tolerance;
        EXPECT_EQ(m.ScanLine(8)[8], 0) << c.tolerance;
    }
}

TEST(MagicWand, EightBitLayersCompareTheirPaletteColours)
{
    auto img = std::make_unique<TkdImageVcl>();
    ASSERT_TRUE(img->NewImage(true, 0, 8, 6, 4));
    Bitmap& colour = *img->Layers[0].Bitmap;
    ASSERT_EQ(colour.Format(), PixelFormat::pf8bit);
    QVector<QRgb> pal = CreateGrayPalette();
    // The two entries differ by exactly 3 in red. With the seed in the upper two rows, tolerance 0
    // selects 2 × 6 = 12 pixels, and tolerance 3 takes in the lower two rows for 24.
    pal[10] = qRgb(200, 0, 0);
    pal[11] = qRgb(203, 0, 0);
    colour.SetPalette(pal);
    for (int y = 0; y < 4; ++y)
        std::memset(colour.ScanLine(y), y < 2 ? 10 : 11, 6);
    img->SelRgn.Kind = 4;
    for (const auto& [tolerance, selected] : {std::pair{0, 12}, {3, 24}}) {
        ASSERT_TRUE(img->BuildSelectionMask(0, 1, 1, static_cast<std::uint8_t>(tolerance), false));
        EXPECT_EQ(CountAtLeast(*img->SelRgn.Mask, 255), selected) << tolerance;
    }
}

TEST(MagicWand, OnATransparentPixelSelectsTheConnectedTransparentArea)
{
    auto img = Document(10, 10);
    Bitmap& alpha = *img->Layers[0].Alpha;
    // Alpha 0 in the top three rows and at (9, 9).
    for (int y = 0; y < 3; ++y)
        std::memset(alpha.ScanLine(y), 0, 10);
    alpha.ScanLine(9)[9] = 0;
    img->SelRgn.Kind = 4;
    // The seed (4, 1) has alpha 0, so the area is followed through transparent pixels: three rows
    // of ten. The pixel (9, 9) is transparent too but not connected. Smoothing is asked for here
    // to show that it has no effect.
    ASSERT_TRUE(img->BuildSelectionMask(0, 4, 1, 0, true));
    const Bitmap& m = *img->SelRgn.Mask;
    EXPECT_EQ(CountAtLeast(m, 255), 30);
    EXPECT_EQ(CountAtLeast(m, 1), 30); // no smoothing on this path
    EXPECT_EQ(m.ScanLine(9)[9], 0);
}

TEST(MagicWand, SmoothSoftensTheCornersOfTheArea)
{
    auto img = Document(20, 20);
    Bitmap& colour = *img->Layers[0].Bitmap;
    for (int y = 5; y < 15; ++y)
        for (int x = 5; x < 15; ++x)
            SetRgb(colour, x, y, 0, 0, 0);
    img->SelRgn.Kind = 4;
    ASSERT_TRUE(img->BuildSelectionMask(0, 10, 10, 0, true));
    // The selected square covers 5 to 14, so (4, 4) touches it just by its corner. It gets 127,
    // half of 255 rounded down, while pixels beside a straight edge stay 0.
    EXPECT_EQ(MaskAt(*img, 4, 4), 127);
    EXPECT_EQ(MaskAt(*img, 4, 10), 0); // straight edge unchanged
    EXPECT_EQ(MaskAt(*img, 5, 5), 255);
}

// ---------------------------------------------------------------------------
// Combining.

TEST(SelectionCombine, AddKeepsEveryPixelOfBothMasks)
{
    // A small-layer rectangle added to a selection of the whole document
    // keeps the old pixels outside the small layer.
    auto img = WithSmallLayer();
    Shape(*img, 0, {0, 0}, {100, 80});
    ASSERT_TRUE(img->BuildSelectionMask(0, 0, 0, 0, false));
    // Active tells the combining calls that there is a selection to combine with. Without it the
    // next call would replace the mask by the 10 × 10 rectangle.
    img->SelRgn.Active = true;
    Shape(*img, 0, {0, 0}, {10, 10});
    ASSERT_TRUE(img->AddToSelection(1, 0, 0, 0, false));
    // A combined selection takes kind 4, because its area is now described by the mask and no
    // longer by two points.
    EXPECT_EQ(img->SelRgn.Kind, 4);
    ASSERT_EQ(img->SelRgn.Mask->Width(), 100);
    EXPECT_EQ(img->SelRgn.Left, 0);
    EXPECT_EQ(CountAtLeast(*img->SelRgn.Mask, 255), 100 * 80);

    // An old mask lying partly outside the new shape's mask, with a new
    // mask wider than it: nothing of the old one is dropped.
    auto two = WithSmallLayer();
    two->Layers[1].Left = -30; // the layer reaches out of the document
    Shape(*two, 0, {0, 0}, {40, 30});
    ASSERT_TRUE(two->BuildSelectionMask(1, 0, 0, 0, false)); // 40 × 30 at (-30, 10)
    two->SelRgn.Active = true;
    Shape(*two, 0, {0, 0}, {5, 5});
    ASSERT_TRUE(two->AddToSelection(0, 0, 0, 0, false)); // 100 × 80 at (0, 0)
    // The old area spans document rows 10 to 39 and the new square rows 0 to 4. They do not
    // overlap, so the counts add up to 1200 + 25.
    EXPECT_EQ(CountAtLeast(*two->SelRgn.Mask, 255), 40 * 30 + 25);
    EXPECT_EQ(two->SelRgn.Left, -30);
    // The joined mask runs from the old left edge at -30 to the document's right edge at 100,
    // hence 130 columns.
    EXPECT_EQ(two->SelRgn.Mask->Width(), 130);
}

TEST(SelectionCombine, AJoinTooLargeToHoldKeepsTheOldSelection)
{
    auto img = WithSmallLayer();
    img->Layers[1].Left = 2000000000;
    Shape(*img, 0, {0, 0}, {40, 30});
    ASSERT_TRUE(img->BuildSelectionMask(1, 0, 0, 0, false));
    img->SelRgn.Active = true;
    Shape(*img, 0, {0, 0}, {5, 5});
    // A mask holding both areas would be about two thousand million columns wide. The call has to
    // fail before it touches the old mask, its place or its size, which the next checks compare.
    EXPECT_FALSE(img->AddToSelection(0, 0, 0, 0, false));
    EXPECT_EQ(img->SelRgn.Left, 2000000000);
    EXPECT_EQ(img->SelRgn.Mask->Width(), 40);
    EXPECT_EQ(CountAtLeast(*img->SelRgn.Mask, 255), 40 * 30);
    // Subtracting a shape that lies far away changes nothing.
    EXPECT_TRUE(img->SubtractFromSelection(0, 0, 0, 0, false));
    EXPECT_EQ(CountAtLeast(*img->SelRgn.Mask, 255), 40 * 30);
}

TEST(SelectionCombine, AddAndSubtractWithoutASelectionBuildTheShape)
{
    for (const bool subtract : {false, true}) {
        auto img = WithSmallLayer();
        Shape(*img, 0, {0, 0}, {10, 10});
        img->SelRgn.Active = false;
        ASSERT_TRUE(subtract ? img->SubtractFromSelection(1, 0, 0, 0, false)
                             : img->AddToSelection(1, 0, 0, 0, false));
        EXPECT_EQ(CountAtLeast(*img->SelRgn.Mask, 255), 100);
        // The kind stays that of the shape. It turns into 4 only when two masks were really
        // combined.
        EXPECT_EQ(img->SelRgn.Kind, 0);
    }
}

TEST(SelectionCombine, SubtractTakesTheShapeAwayWhereItLies)
{
    auto img = WithSmallLayer();
    Shape(*img, 0, {0, 0}, {100, 80});
    ASSERT_TRUE(img->BuildSelectionMask(0, 0, 0, 0, false));
    img->SelRgn.Active = true;
    // The small layer's rectangle (0,0)-(10,10) lies at (20, 10) of the document.
    Shape(*img, 0, {0, 0}, {10, 10});
    ASSERT_TRUE(img->SubtractFromSelection(1, 0, 0, 0, false));
    EXPECT_EQ(img->SelRgn.Kind, 4);
    // The result keeps the place and size of the old mask, although the shape was built on the
    // smaller layer.
    EXPECT_EQ(img->SelRgn.Left, 0);
    EXPECT_EQ(img->SelRgn.Mask->Width(), 100);
    EXPECT_EQ(MaskAt(*img, 20, 10), 0);
    // The removed area covers columns 20 to 29 and rows 10 to 19, so (29, 19) is its last pixel
    // and (30, 19) the first one kept beside it.
    EXPECT_EQ(MaskAt(*img, 29, 19), 0);
    EXPECT_EQ(MaskAt(*img, 30, 19), 255);
    EXPECT_EQ(MaskAt(*img, 19, 10), 255);
    EXPECT_EQ(CountAtLeast(*img->SelRgn.Mask, 255), 100 * 80 - 100);
}

// ---------------------------------------------------------------------------
// Outline and ants.

TEST(MarchingAnts, OutlineOfASquareAndAnEmptyMask)
{
    auto img = Document(20, 20);
    Shape(*img, 0, {5, 5}, {10, 10});
    img->BuildSelectionMask(0, 0, 0, 0, false);
    img->SelRgn.Active = true;
    ASSERT_TRUE(img->BuildAntPoints());
    EXPECT_EQ(img->SelRgn.AntCount, static_cast<int>(img->SelRgn.AntPoints.size()));
    // Every point lies on the square's border pixels.
    for (const QPoint& p : img->SelRgn.AntPoints) {
        EXPECT_TRUE(p.x() >= 5 && p.x() <= 9 && p.y() >= 5 && p.y() <= 9) << p.x() << "," << p.y();
        EXPECT_TRUE(p.x() == 5 || p.x() == 9 || p.y() == 5 || p.y() == 9) << p.x() << "," << p.y();
    }
    // The square covers 5 × 5 pixels, of which 3 × 3 are inside, so 16 lie on the border. The
    // check allows more, as an outline may visit a pixel twice.
    EXPECT_GE(img->SelRgn.AntCount, 16);

    // At zoom 2 the points are view pixels.
    img->ZoomValue = 2.0;
    ASSERT_TRUE(img->BuildAntPoints());
    int maxX = 0;
    for (const QPoint& p : img->SelRgn.AntPoints)
        maxX = std::max(maxX, p.x());
    // The last selected column is 9, which at zoom 2 covers view columns 18 and 19. The outline
    // must reach the outer one.
    EXPECT_EQ(maxX, 19);

    // A zoom whose outline bitmap would be too large is refused.
    img->ZoomValue = 1e6;
    EXPECT_FALSE(img->BuildAntPoints());

    // An all-black mask clears Active.
    img->ZoomValue = 1.0;
    Shape(*img, 0, {0, 0}, {0, 0});
    img->BuildSelectionMask(0, 0, 0, 0, false);
    img->SelRgn.Active = true;
    // Finding nothing to outline counts as success and switches Active off. The second call then
    // fails, because there is no active selection any more.
    EXPECT_TRUE(img->BuildAntPoints());
    EXPECT_FALSE(img->SelRgn.Active);
    EXPECT_FALSE(img->BuildAntPoints());
}

TEST(MarchingAnts, PhaseRunsRoundAndDotsAreBlackOrWhite)
{
    auto img = Document(20, 20);
    Shape(*img, 0, {2, 2}, {18, 18});
    img->BuildSelectionMask(0, 0, 0, 0, false);
    img->SelRgn.Active = true;
    img->BuildAntPoints();
    QImage screen(20, 20, QImage::Format_RGB32);
    std::vector<int> phases;
    // Seventeen rounds are needed to see the phase return to 0 after running from 0 to 15. It is
    // read before drawing, since DrawMarchingAnts moves it on.
    for (int i = 0; i < 17; ++i) {
        phases.push_back(img->SelRgn.AntPhase);
        // Red is neither of the two dot colours, so a pixel that was not painted cannot be
        // mistaken for a dot.
        screen.fill(qRgb(255, 0, 0));
        QPainter painter(&screen);
        ASSERT_TRUE(img->DrawMarchingAnts(painter));
    }
    EXPECT_EQ(phases[15], 15);
    EXPECT_EQ(phases[16], 0);
    int white = 0, black = 0;
    for (const QPoint& p : img->SelRgn.AntPoints) {
        // The mask drops the top byte, which Qt reports as 0xFF for this format.
        const QRgb c = screen.pixel(p.x(), p.y()) & 0xFFFFFF;
        white += c == 0xFFFFFF, black += c == 0;
    }
    EXPECT_EQ(white + black, img->SelRgn.AntCount);
    EXPECT_GT(white, 0);
    EXPECT_GT(black, 0);
    EXPECT_EQ(screen.pixel(10, 10) & 0xFFFFFF, 0xFF0000u); // inside untouched
}

TEST(MarchingAnts, ImageToViewRoundsHalfUp)
{
    auto img = Document(4, 4);
    img->ZoomValue = 0.5;
    // 5 × 0.5 is 2.5 and must give 3. Rounding halves to the even number would give 2.
    EXPECT_EQ(img->ImageToViewX(5), 3);
    EXPECT_EQ(img->ImageToViewY(4), 2);
    img->ZoomValue = 1.0;
    EXPECT_EQ(img->ImageToViewX(5), 5);
}

// ---------------------------------------------------------------------------
// Edge smoothing, layer exchange and the layer bitmap copy.

TEST(SmoothMaskEdges, CornersSoftenAndStraightEdgesStay)
{
    Bitmap m = Grey8(12, 10, 0);
    // The white block covers columns 3 to 8 and rows 3 to 6, so its first and last corner pixels
    // are (3, 3) and (8, 6).
    for (int y = 3; y < 7; ++y)
        std::memset(m.ScanLine(y) + 3, 255, 6);
    TkdImageVcl::SmoothMaskEdges(m, 255);
    // The three outside neighbours of each corner pixel.
    for (const QPoint p : {QPoint(2, 2), QPoint(3, 2), QPoint(2, 3), QPoint(9, 6), QPoint(8, 7), QPoint(9, 7)})
        EXPECT_EQ(m.ScanLine(p.y())[p.x()], 127) << p.x() << "," << p.y();
    EXPECT_EQ(m.ScanLine(2)[5], 0);
    EXPECT_EQ(m.ScanLine(5)[2], 0);
    EXPECT_EQ(m.ScanLine(4)[4], 255);
    // Too small to have an interior: unchanged.
    Bitmap tiny = Grey8(5, 2, 255);
    tiny.ScanLine(0)[0] = 0;
    TkdImageVcl::SmoothMaskEdges(tiny, 255);
    EXPECT_EQ(tiny.ScanLine(0)[0], 0);
}

TEST(AssignBitmapEx, CopiesAreIndependentAndEightBitCopiesGrey)
{
    Bitmap src = Grey8(3, 2, 7);
    QVector<QRgb> pal = CreateGrayPalette();
    // The copy must turn index 7 into the grey of its palette colour. For (30, 60, 90) the
    // expected value is 60, their mean, and the copy's palette is then the plain grey one.
    pal[7] = qRgb(30, 60, 90);
    src.SetPalette(pal);
    TqzBitmapEx dst;
    TkdImageVcl::AssignBitmapEx(dst, src);
    EXPECT_TRUE(IsGrayPalette(dst.Palette()));
    EXPECT_EQ(dst.ScanLine(0)[0], 60);
    // Changing the source afterwards shows that the copy has its own pixel memory.
    src.ScanLine(0)[0] = 1;
    EXPECT_EQ(dst.ScanLine(0)[0], 60);
    Bitmap colour(2, 2, PixelFormat::pf24bit);
    TkdImageVcl::AssignBitmapEx(dst, colour);
    EXPECT_EQ(dst.Format(), PixelFormat::pf24bit);
    colour.ScanLine(0)[0] = 5;
    EXPECT_EQ(dst.ScanLine(0)[0], 255);
}

} // namespace
