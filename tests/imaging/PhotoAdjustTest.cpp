#include "imaging/PhotoAdjust.h"

#include "imaging/kdImageVcl.h"
#include "platform/Bitmap.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>

namespace {

Bitmap Solid(int w, int h, int r, int g, int b)
{
    Bitmap bmp(w, h, PixelFormat::pf24bit);
    for (int y = 0; y < h; ++y) {
        std::uint8_t* p = bmp.ScanLine(y);
        for (int x = 0; x < w; ++x, p += 3)
            p[0] = std::uint8_t(b), p[1] = std::uint8_t(g), p[2] = std::uint8_t(r);
    }
    return bmp;
}

const std::uint8_t* Pixel(const Bitmap& b, int x, int y) { return b.ScanLine(y) + x * b.BytesPerPixel(); }

TEST(CropGeometry, HandlesSitOnCornersAndMiddles)
{
    const TCropHandles h = CropHandlePoints({10, 20, 31, 41});
    const TCropHandles expected = {QPoint(10, 20), QPoint(20, 20), QPoint(31, 20), QPoint(31, 30),
                                   QPoint(31, 41), QPoint(20, 41), QPoint(10, 41), QPoint(10, 30)};
    EXPECT_EQ(h, expected);
    EXPECT_EQ(CropHandleAt(h, {12, 22}), 0);
    EXPECT_EQ(CropHandleAt(h, {33, 39}), 4);
    EXPECT_EQ(CropHandleAt(h, {13, 20}), -1);  // three pixels off
    EXPECT_EQ(CropHandleAt(h, {20, 30}), -1);
}

struct ResizeCase {
    int handle;
    int dx, dy;
    bool shift;
    TCropBox expected;
};

TEST(CropGeometry, DraggingAHandleMovesItsEdges)
{
    // A 40 × 20 box: aspect 2:1.
    const TCropHandles h = CropHandlePoints({0, 0, 40, 20});
    for (const ResizeCase& c : {
             ResizeCase{0, 5, 3, false, {5, 3, 40, 20}},
             ResizeCase{1, 5, 3, false, {0, 3, 40, 20}},
             ResizeCase{2, 5, 3, false, {0, 3, 45, 20}},
             ResizeCase{3, 5, 3, false, {0, 0, 45, 20}},
             ResizeCase{4, 5, 3, false, {0, 0, 45, 23}},
             ResizeCase{5, 5, 3, false, {0, 0, 40, 23}},
             ResizeCase{6, 5, 3, false, {5, 0, 40, 23}},
             ResizeCase{7, 5, 3, false, {5, 0, 40, 20}},
             // Shift on a corner: the height follows the width at 2:1.
             ResizeCase{4, 20, 0, true, {0, 0, 60, 30}},
             ResizeCase{0, 10, 0, true, {10, 5, 40, 20}},
             ResizeCase{2, -10, 9, true, {0, 5, 30, 20}},
             ResizeCase{6, -20, 0, true, {-20, 0, 40, 30}},
             // Shift on a middle handle changes nothing more.
             ResizeCase{3, 20, 7, true, {0, 0, 60, 20}},
             ResizeCase{5, 20, 7, true, {0, 0, 40, 27}},
         })
        EXPECT_EQ(ResizeCropBox(h, c.handle, c.dx, c.dy, c.shift), c.expected) << "handle " << c.handle;
    // A box of no width keeps its edges instead of dividing by zero.
    const TCropHandles flat = CropHandlePoints({5, 5, 5, 15});
    EXPECT_EQ(ResizeCropBox(flat, 4, 0, 2, true), (TCropBox{5, 5, 5, 17}));
}

TEST(CropGeometry, ShiftSquaresByTheHorizontalDistance)
{
    EXPECT_EQ(SquareDragEnd({10, 10}, {40, 15}), QPoint(40, 40));
    EXPECT_EQ(SquareDragEnd({10, 10}, {0, 90}), QPoint(0, 0));
}

TEST(ViewFit, ZoomAndPreviewSize)
{
    EXPECT_DOUBLE_EQ(FitZoom(800, 600, 400, 300), 1.0);
    EXPECT_DOUBLE_EQ(FitZoom(800, 600, 1600, 600), 0.5);   // width is tighter
    EXPECT_DOUBLE_EQ(FitZoom(800, 600, 800, 1200), 0.5);   // height is tighter
    EXPECT_EQ(FitPreviewSize(400, 300, 185, 161), QSize(185, 139));
    EXPECT_EQ(FitPreviewSize(300, 400, 185, 161), QSize(121, 161));
}

TEST(RedEye, SoftnessSteps)
{
    struct Case { int side; int m; };
    for (const Case c : {Case{0, 3}, {50, 3}, {51, 4}, {160, 4}, {161, 5}, {201, 6}, {251, 7}, {361, 8},
                         {401, 9}, {501, 10}})
        EXPECT_EQ(RedEyeSoftness(c.side), c.m) << c.side;
}

TEST(RedEye, MaskOfA40By30BoxHasAMarginOf15)
{
    ASSERT_EQ(RedEyeSoftness(30), 3);
    Bitmap mask;
    ASSERT_TRUE(MakeRedEyeMask(40, 30, 3, mask));
    ASSERT_EQ(mask.Format(), PixelFormat::pf8bit);
    EXPECT_EQ(mask.Width(), 70);
    EXPECT_EQ(mask.Height(), 60);
    // Black at the centre of the box, white in the margin's corners, and a
    // soft rise across the ellipse's edge at the box's left side (x = 15).
    EXPECT_EQ(Pixel(mask, 35, 30)[0], 0);
    EXPECT_EQ(Pixel(mask, 0, 0)[0], 255);
    EXPECT_EQ(Pixel(mask, 69, 59)[0], 255);
    EXPECT_LT(Pixel(mask, 22, 30)[0], 30);
    EXPECT_GT(Pixel(mask, 8, 30)[0], 225);
    const int edge = Pixel(mask, 15, 30)[0];
    EXPECT_GT(edge, 60);
    EXPECT_LT(edge, 200);
    // Symmetric about the box's centre.
    EXPECT_NEAR(Pixel(mask, 15, 30)[0], Pixel(mask, 54, 30)[0], 2);
    EXPECT_FALSE(MakeRedEyeMask(200000, 10, 3, mask));
}

TEST(RedEye, RedDominantPixelsInsideTheEllipseLoseTheirRed)
{
    TkdImageVcl doc;
    // Columns: red-dominant, green equal to red (a tie counts as red), blue-dominant.
    Bitmap photo(120, 100, PixelFormat::pf24bit);
    for (int y = 0; y < 100; ++y) {
        std::uint8_t* p = photo.ScanLine(y);
        for (int x = 0; x < 120; ++x, p += 3) {
            const int kind = x % 3;
            p[0] = kind == 2 ? 220 : 40;       // blue
            p[1] = kind == 1 ? 200 : 60;       // green
            p[2] = 200;                        // red
        }
    }
    ASSERT_TRUE(doc.LoadFromBitmap(photo));
    ASSERT_TRUE(RemoveRedEye(doc, 0, {30, 30}, {70, 60}));
    const Bitmap& out = *doc.Layers[0].Bitmap;
    // At the centre the mask is 0: red becomes min + (max - min) div 2 of green and blue.
    const std::uint8_t* c0 = Pixel(out, 51, 45);  // kind 0: g 60, b 40 -> 50
    EXPECT_EQ(c0[2], 50);
    EXPECT_EQ(c0[1], 60);
    EXPECT_EQ(c0[0], 40);
    EXPECT_EQ(Pixel(out, 49, 45)[2], 40 + (200 - 40) / 2);  // kind 1, the tie
    EXPECT_EQ(Pixel(out, 50, 45)[2], 200);                  // kind 2, blue dominant
    // Far outside the ellipse and its margin nothing changes.
    EXPECT_EQ(Pixel(out, 3, 3)[2], 200);
    EXPECT_EQ(Pixel(out, 117, 96)[2], 200);
    // Within the margin's corner the mask is white: unchanged too.
    EXPECT_EQ(Pixel(out, 18, 18)[2], 200);
    EXPECT_FALSE(RemoveRedEye(doc, 3, {0, 0}, {5, 5}));
}

TEST(AutoLevelsTest, ClipPointsFromTheHistogram)
{
    std::array<std::int32_t, 257> counts{};
    // 1000 pixels: 10 at 0, 980 spread over 40..139, 10 at 255.
    counts[0] = 1000;
    counts[1 + 0] = 10;
    for (int v = 40; v < 138; ++v)
        counts[std::size_t(1 + v)] = 10;
    counts[1 + 138] = 0;
    counts[1 + 139] = 0;
    counts[1 + 255] = 10;
    int lo = -1, hi = -1;
    AutoLevelsRange(counts, 0.01, 0.01, lo, hi);  // 10 pixels clipped at each end
    EXPECT_EQ(lo, 0);
    EXPECT_EQ(hi, 255);
    AutoLevelsRange(counts, 0.02, 0.02, lo, hi);  // 20 pixels
    EXPECT_EQ(lo, 40);
    EXPECT_EQ(hi, 137);
    std::array<std::int32_t, 257> empty{};
    AutoLevelsRange(empty, 0.5, 0.5, lo, hi);
    EXPECT_EQ(lo, 0);
    EXPECT_EQ(hi, 255);
}

TEST(AutoLevelsTest, StretchesANarrowPhotoAndLeavesAFullOneAlone)
{
    // Left half grey 100, right half grey 150: stretched to 0 and 255.
    TkdImageVcl doc;
    Bitmap photo = Solid(40, 20, 100, 100, 100);
    for (int y = 0; y < 20; ++y)
        for (int x = 20; x < 40; ++x)
            std::fill_n(photo.ScanLine(y) + x * 3, 3, std::uint8_t(150));
    ASSERT_TRUE(doc.LoadFromBitmap(photo));
    ASSERT_TRUE(AutoLevels(doc, 0.01, 0.01));
    EXPECT_EQ(Pixel(*doc.Layers[0].Bitmap, 5, 5)[1], 0);
    EXPECT_EQ(Pixel(*doc.Layers[0].Bitmap, 35, 5)[1], 255);

    // A ramp over 0..255 stays as it was.
    TkdImageVcl full;
    Bitmap ramp(256, 4, PixelFormat::pf24bit);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 256; ++x)
            std::fill_n(ramp.ScanLine(y) + x * 3, 3, std::uint8_t(x));
    ASSERT_TRUE(full.LoadFromBitmap(ramp));
    ASSERT_TRUE(AutoLevels(full, 0.0, 0.0));
    for (int x : {0, 1, 64, 127, 128, 200, 255})
        EXPECT_NEAR(Pixel(*full.Layers[0].Bitmap, x, 1)[0], x, 1) << x;
}

} // namespace
