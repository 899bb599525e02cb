/*
 * Checks how CutBitmap trims a bitmap in place. Most cases start from a fully transparent 32-bit
 * bitmap, paint an opaque block into it, cut it, and compare the new size and the place where the
 * block lands. The rest cover bitmaps with nothing to keep and a format that the cut leaves alone.
 */
#include "imaging/CutBitmap.h"

#include <gtest/gtest.h>

namespace {

Bitmap Transparent(int w, int h)
{
    return Bitmap::Filled(w, h, PixelFormat::pf32bit, 0);
}

// Bytes 1 and 2 stay as they were; alpha in byte 3 is what makes the pixel visible.
void SetOpaque(Bitmap& b, int x, int y, std::uint8_t blue = 200)
{
    std::uint8_t* p = b.ScanLine(y) + x * 4;
    p[0] = blue;
    p[3] = 255;
}

}  // namespace

TEST(CutBitmap, CropsToTheVisibleBoxWidenedByOnePixel)
{
    struct Case {
        int w, h;
        int x0, y0, x1, y1;  // the opaque block
        int outW, outH;
        int atX, atY;  // where the block's top-left lands
    };
    for (const Case& c : {Case{100, 80, 10, 5, 19, 9, 12, 7, 1, 1},  // columns 9..20, rows 4..10
                          {100, 80, 0, 0, 0, 0, 2, 2, 0, 0},         // a corner: the box stops at the edge
                          {100, 80, 99, 79, 99, 79, 2, 2, 1, 1},
                          {3, 3, 0, 0, 2, 2, 3, 3, 0, 0}}) {
        Bitmap b = Transparent(c.w, c.h);
        // Blue carries x + y, so a block shifted by the cut shows up as a wrong value. The largest
        // sum, 99 + 79 = 178, still fits a byte.
        for (int y = c.y0; y <= c.y1; ++y)
            for (int x = c.x0; x <= c.x1; ++x)
                SetOpaque(b, x, y, static_cast<std::uint8_t>(x + y));
        CutBitmap(b);
        ASSERT_EQ(b.Format(), PixelFormat::pf32bit);
        EXPECT_EQ(b.Width(), c.outW) << c.x0 << "," << c.y0;
        EXPECT_EQ(b.Height(), c.outH) << c.x0 << "," << c.y0;
        const std::uint8_t* p = b.ScanLine(c.atY) + c.atX * 4;
        EXPECT_EQ(p[3], 255) << c.x0 << "," << c.y0;
        EXPECT_EQ(p[0], c.x0 + c.y0) << "pixels keep their place in the box";
    }
}

TEST(CutBitmap, NothingVisibleOrNothingAtAllGivesOnePixel)
{
    Bitmap none = Transparent(40, 30);
    CutBitmap(none);
    EXPECT_EQ(none.Width(), 1);
    EXPECT_EQ(none.Height(), 1);
    EXPECT_EQ(none.ScanLine(0)[3], 0);

    // Iterates by value because CutBitmap changes its argument and list elements are const.
    for (Bitmap empty : {Bitmap(), Bitmap::Filled(0, 0, PixelFormat::pf32bit, 0)}) {
        CutBitmap(empty);
        EXPECT_EQ(empty.Width(), 1);
        EXPECT_EQ(empty.Height(), 1);
        EXPECT_EQ(empty.Format(), PixelFormat::pf32bit);
    }
}

TEST(CutBitmap, OtherFormatsStayAsTheyAre)
{
    Bitmap b(7, 5, PixelFormat::pf24bit);
    b.Fill(RgbColor(1, 2, 3));
    CutBitmap(b);
    EXPECT_EQ(b.Width(), 7);
    EXPECT_EQ(b.Height(), 5);
    EXPECT_EQ(b.Format(), PixelFormat::pf24bit);
}
