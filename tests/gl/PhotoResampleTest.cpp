// Photos scaled for their textures: the windowed cubic filter on known
// pictures, the choice of the texture size, and the photo placed at the
// texture's top-left corner.
#include "tests/gl/GlTestSupport.h"
#include "gl/PhotoResample.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {

// A 24-bit grey picture from a function of the pixel.
template <typename F>
Bitmap Grey24(int w, int h, F value)
{
    // Value results are cut to their low byte, so a function may exceed 255 only if wrapping is
    // harmless; the halving test takes % 256 itself.
    Bitmap b(w, h, PixelFormat::pf24bit);
    for (int y = 0; y < h; ++y) {
        std::uint8_t* row = b.ScanLine(y);
        for (int x = 0; x < w; ++x)
            row[x * 3] = row[x * 3 + 1] = row[x * 3 + 2] = static_cast<std::uint8_t>(value(x, y));
    }
    return b;
}

// Reads only the first byte of the pixel, which is enough because Grey24 writes the same value to
// all three. The step comes from BytesPerPixel, so row padding and pixel size don't matter.
int GreyAt(const Bitmap& b, int x, int y)
{
    return b.ScanLine(y)[x * b.BytesPerPixel()];
}

// Top-left red, top-right green, bottom-left blue, bottom-right white.
} // namespace

TEST(PhotoResample, HalvingAveragesEachBlock)
{
    // Every sample of a 2:1 shrink falls on a source pixel: the mean of the block.
    const Bitmap src = Grey24(8, 6, [](int x, int y) { return (x * 37 + y * 91) % 256; });
    Bitmap dst;
    ASSERT_TRUE(ResamplePhoto24(src, dst, 4, 3));
    ASSERT_EQ(dst.Format(), PixelFormat::pf24bit);
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 4; ++x) {
            const double mean = (GreyAt(src, 2 * x, 2 * y) + GreyAt(src, 2 * x + 1, 2 * y) + GreyAt(src, 2 * x, 2 * y + 1)
                                 + GreyAt(src, 2 * x + 1, 2 * y + 1)) / 4.0;
            // Means come in quarters, so rounding to the nearest byte is off by at most 0.5. The
            // 0.51 accepts a half rounded either way but rejects plain truncation, which can be
            // off by 0.75. The first block holds 0, 37, 91 and 128, with mean 64.
            EXPECT_NEAR(GreyAt(dst, x, y), mean, 0.51) << x << "," << y;
        }
    }
}

TEST(PhotoResample, ThreeToTwoWeighsTheSecondSampleByHalf)
{
    // Row 0, 90, 180 to two pixels (scale 1.5): pixel 0 = (0 + 0.5 x 90) / 1.5;
    // pixel 1 = (cubic at 1.5 + 0.5 x cubic at 2.5) / 1.5 = 161.25.
    const Bitmap src = Grey24(3, 1, [](int x, int) { return x * 90; });
    Bitmap dst;
    ASSERT_TRUE(ResamplePhoto24(src, dst, 2, 1));
    // (0 + 45) / 1.5 is exactly 30, so no tolerance is needed; the next pixel's 161.25 rounds down
    // to 161.
    EXPECT_EQ(GreyAt(dst, 0, 0), 30);
    EXPECT_EQ(GreyAt(dst, 1, 0), 161);
}

TEST(PhotoResample, OwnSizeCopiesExactly)
{
    const Bitmap src24 = Grey24(7, 5, [](int x, int y) { return x * 30 + y; });
    Bitmap dst24;
    ASSERT_TRUE(ResamplePhoto24(src24, dst24, 7, 5));
    // The fourth channel gets its own pattern, so a copy that drops or resets alpha shows up. The
    // largest sum, 186 + 28 + 150 = 364, wraps to 108, which is harmless for a byte comparison.
    Bitmap src32(7, 5, PixelFormat::pf32bit);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x)
            for (int c = 0; c < 4; ++c)
                src32.ScanLine(y)[x * 4 + c] = static_cast<std::uint8_t>(x * 31 + y * 7 + c * 50);
    Bitmap dst32;
    ASSERT_TRUE(ResamplePhoto32(src32, dst32, 7, 5));
    ASSERT_EQ(dst32.Format(), PixelFormat::pf32bit);
    for (int y = 0; y < 5; ++y) {
        // Only the 21 pixel bytes of the row are compared, so any padding after them can't affect
        // the result; the 32-bit rows below compare 28.
        EXPECT_EQ(std::memcmp(dst24.ScanLine(y), src24.ScanLine(y), 7 * 3), 0) << y;
        EXPECT_EQ(std::memcmp(dst32.ScanLine(y), src32.ScanLine(y), 7 * 4), 0) << y;
    }
}

TEST(PhotoResample, MixedDirectionsStayInTheAreaFilter)
{
    // Width halves, height doubles: columns are averaged in pairs, rows are
    // interpolated. A picture constant along y shows only the averaging.
    const Bitmap src = Grey24(8, 2, [](int x, int) { return x < 4 ? 40 : 200; });
    // The step from 40 to 200 lies between columns 3 and 4, on the border of two averaged pairs.
    // No pair mixes the two values, so the results must be exact.
    Bitmap dst;
    ASSERT_TRUE(ResamplePhoto24(src, dst, 4, 4));
    for (int y = 0; y < 4; ++y) {
        EXPECT_EQ(GreyAt(dst, 0, y), 40);
        EXPECT_EQ(GreyAt(dst, 1, y), 40);
        EXPECT_EQ(GreyAt(dst, 2, y), 200);
        EXPECT_EQ(GreyAt(dst, 3, y), 200);
    }
}

TEST(PhotoResample, SharpEdgesAreClampedNotWrapped)
{
    // The lobes of the kernel leave 0..255 at a hard edge when enlarging;
    // clamped, the ramp only rises.
    Bitmap src(4, 1, PixelFormat::pf32bit);
    const std::uint8_t values[4] = {0, 0, 255, 255};
    for (int x = 0; x < 4; ++x)
        for (int c = 0; c < 4; ++c)
            src.ScanLine(0)[x * 4 + c] = values[x];
    Bitmap dst;
    ASSERT_TRUE(ResamplePhoto32(src, dst, 16, 1));
    // A wrapped undershoot of -5 would read as 251 and a wrapped overshoot of 260 as 4. Either
    // would make a later sample smaller than the one before it, which the rising check catches.
    int previous = 0;
    for (int x = 0; x < 16; ++x) {
        const int v = dst.ScanLine(0)[x * 4];
        EXPECT_GE(v, previous) << x;
        previous = v;
    }
    EXPECT_EQ(dst.ScanLine(0)[0], 0);
    EXPECT_EQ(dst.ScanLine(0)[15 * 4], 255);
}

TEST(PhotoResample, RefusesBadRequests)
{
    const Bitmap src24 = Grey24(4, 4, [](int, int) { return 9; });
    const Bitmap src32(4, 4, PixelFormat::pf32bit);
    Bitmap dst;
    // The refusals cover a zero width, a source in the wrong format for each function, a negative
    // height and an empty source. A caller must therefore check the result before using dst.
    EXPECT_FALSE(ResamplePhoto24(src24, dst, 0, 3));
    EXPECT_FALSE(ResamplePhoto24(src32, dst, 2, 2));
    EXPECT_FALSE(ResamplePhoto32(src24, dst, 2, 2));
    EXPECT_FALSE(ResamplePhoto32(src32, dst, 2, -1));
    EXPECT_FALSE(ResamplePhoto24(Bitmap(), dst, 2, 2));
}

TEST(PhotoTexture, SideIsAPowerOfTwoCappedByTheArea)
{
    struct SideCase { int photo, area, maxTex, side; };
    // In these rows the side is the smallest power of two that reaches the smaller of photo and
    // area, at least 64 and at most maxTex. For example, 3000 in 700 gives 1024, while 5000 in
    // 100000 stops at 8192 when that is the limit. With a limit of 0 the minimum of 64 still
    // holds.
    for (auto c : {SideCase{300, 700, 16384, 512}, SideCase{200, 525, 16384, 256}, SideCase{3000, 700, 16384, 1024},
                   SideCase{2000, 525, 16384, 1024}, SideCase{1, 700, 16384, 64}, SideCase{64, 700, 16384, 64},
                   SideCase{65, 700, 16384, 128}, SideCase{4096, 5000, 16384, 4096},
                   SideCase{5000, 100000, 8192, 8192}, SideCase{5000, 100000, 16384, 16384},
                   SideCase{5000, 700, 8192, 1024}, SideCase{5000, 256, 8192, 256}, SideCase{900, 200, 8192, 256},
                   SideCase{5000, 100000, 0, 64}})
        EXPECT_EQ(PhotoTextureSide(c.photo, c.area, c.maxTex), c.side)
            << c.photo << " in " << c.area << " max " << c.maxTex;
}

TEST(PhotoTexture, SmallPhotoIsCopiedIntoTheCorner)
{
    const Bitmap photo = QuadrantsBitmap(300, 200);
    Bitmap texture;
    TPhotoTextureFit fit;
    ASSERT_TRUE(FitPhotoToTexture(photo, 700, 525, 8192, false, texture, fit));
    EXPECT_EQ(texture.Width(), 512);
    EXPECT_EQ(texture.Height(), 256);
    EXPECT_EQ(texture.Format(), PixelFormat::pf24bit);
    EXPECT_EQ(fit.TexWidth, 512);
    EXPECT_EQ(fit.TexHeight, 256);
    EXPECT_EQ(fit.PhotoWidth, 300);
    EXPECT_EQ(fit.PhotoHeight, 200);
    // The horizontal coordinates sit one texel inside the photo's edges, at 1 and 299 of 512, so
    // filtering at the border doesn't pick up the black filler.
    EXPECT_FLOAT_EQ(fit.Left, 1.0f / 512);
    EXPECT_FLOAT_EQ(fit.Top, 199.0f / 200);
    EXPECT_FLOAT_EQ(fit.Right, 299.0f / 512);
    // Vertical coordinates run upwards from the bottom of the texture, so row 199 of 256 becomes 1
    // - 199/256, about 0.223.
    EXPECT_FLOAT_EQ(fit.Bottom, 1.0f - 199.0f / 256);
    for (int y = 0; y < 200; ++y)
        ASSERT_EQ(std::memcmp(texture.ScanLine(y), photo.ScanLine(y), 300 * 3), 0) << y;
    // Column 400 is right of the 300-pixel photo and row 240 is below its 200 rows; both must be
    // filled with black, not left undefined.
    EXPECT_TRUE(PixelNear(texture, 400, 100, Black, 0));
    EXPECT_TRUE(PixelNear(texture, 10, 240, Black, 0));

    // Memory-saving mode keeps the photo's own size.
    ASSERT_TRUE(FitPhotoToTexture(photo, 700, 525, 8192, true, texture, fit));
    // The same texture and fit objects are passed again, so the call has to replace the earlier
    // 512 x 256 result completely.
    EXPECT_EQ(texture.Width(), 300);
    EXPECT_EQ(texture.Height(), 200);
    EXPECT_FLOAT_EQ(fit.Right, 299.0f / 300);
}

TEST(PhotoTexture, LargePhotoIsScaledToTheTextureSide)
{
    const Bitmap photo = QuadrantsBitmap(3000, 2000);
    Bitmap texture;
    TPhotoTextureFit fit;
    ASSERT_TRUE(FitPhotoToTexture(photo, 700, 525, 8192, false, texture, fit));
    EXPECT_EQ(fit.TexWidth, 1024);
    EXPECT_EQ(fit.TexHeight, 1024);
    EXPECT_EQ(fit.PhotoWidth, 1024);
    // The width shrinks from 3000 to 1024, and the height follows the same ratio: 2000 x 1024 /
    // 3000 = 682.67, rounded to 683. Rows from 683 down are filler, which the black probe at row
    // 700 checks.
    EXPECT_EQ(fit.PhotoHeight, 683);
    EXPECT_TRUE(PixelNear(texture, 100, 100, Red));
    EXPECT_TRUE(PixelNear(texture, 900, 100, Green));
    EXPECT_TRUE(PixelNear(texture, 100, 600, Blue));
    EXPECT_TRUE(PixelNear(texture, 900, 600, White));
    EXPECT_TRUE(PixelNear(texture, 500, 700, Black, 0));

    // Taller than wide: the height fills the texture.
    const Bitmap tall = QuadrantsBitmap(1000, 3000);
    ASSERT_TRUE(FitPhotoToTexture(tall, 4000, 4000, 8192, false, texture, fit));
    // The large area allows sides of 1024 and 4096, which hold the 1000 x 3000 photo whole, so it
    // keeps its own size.
    EXPECT_EQ(fit.TexWidth, 1024);
    EXPECT_EQ(fit.TexHeight, 4096);
    EXPECT_EQ(fit.PhotoHeight, 3000);
    EXPECT_EQ(fit.PhotoWidth, 1000);

    ASSERT_TRUE(FitPhotoToTexture(tall, 700, 525, 8192, false, texture, fit));
    EXPECT_EQ(fit.TexWidth, 1024);
    EXPECT_EQ(fit.TexHeight, 1024);
    EXPECT_EQ(fit.PhotoHeight, 1024);
    // Here the height is the tighter limit: 3000 shrinks to 1024, and 1000 x 1024 / 3000 = 341.33
    // gives 341.
    EXPECT_EQ(fit.PhotoWidth, 341);
}

TEST(PhotoTexture, ThinPhotoKeepsAtLeastOnePixel)
{
    const Bitmap thin = Grey24(5000, 1, [](int, int) { return 77; });
    Bitmap texture;
    TPhotoTextureFit fit;
    ASSERT_TRUE(FitPhotoToTexture(thin, 700, 525, 8192, false, texture, fit));
    EXPECT_EQ(fit.PhotoWidth, 1024);
    // The ratio alone gives 1024 / 5000, about 0.2 of a row, which would round to 0, a size the
    // resampler refuses. The height must be raised to 1 for the photo to survive.
    EXPECT_EQ(fit.PhotoHeight, 1);
    EXPECT_EQ(GreyAt(texture, 500, 0), 77);
}

TEST(PhotoTexture, AlphaPhotoKeepsItsAlpha)
{
    Bitmap photo(200, 100, PixelFormat::pf32bit);
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 200; ++x) {
            std::uint8_t* p = photo.ScanLine(y) + x * 4;
            p[0] = 10;
            p[1] = 20;
            p[2] = 30;
            // A transparent left half and an opaque right half reveal alpha that is lost or set to
            // one value. Colour bytes are the same in both halves.
            p[3] = x < 100 ? 0 : 255;
        }
    Bitmap texture;
    TPhotoTextureFit fit;
    ASSERT_TRUE(FitPhotoToTexture(photo, 100, 100, 8192, false, texture, fit));
    ASSERT_EQ(texture.Format(), PixelFormat::pf32bit);
    // The 200 x 100 photo gets a texture that holds it unscaled, although the area is only 100
    // wide. That is why the probes below can use the photo's own columns 20 and 180.
    EXPECT_EQ(fit.TexWidth, 256);
    EXPECT_EQ(fit.TexHeight, 128);
    EXPECT_EQ(texture.ScanLine(50)[20 * 4 + 3], 0);
    EXPECT_EQ(texture.ScanLine(50)[180 * 4 + 3], 255);
    EXPECT_EQ(texture.ScanLine(50)[180 * 4 + 2], 30);
    EXPECT_EQ(texture.ScanLine(120)[10 * 4 + 3], 0);  // outside the photo

    // A large alpha photo is scaled through the 32-bit filter.
    Bitmap big(1000, 500, PixelFormat::pf32bit);
    big.Fill(RgbColor(30, 20, 10));
    ASSERT_TRUE(FitPhotoToTexture(big, 300, 300, 8192, false, texture, fit));
    // 1000 x 500 shrinks by 512 / 1000 to 512 x 256. The alpha check relies on Fill having made
    // the pixels opaque; a uniform picture must keep its values through the filter.
    EXPECT_EQ(fit.PhotoWidth, 512);
    EXPECT_EQ(fit.PhotoHeight, 256);
    EXPECT_EQ(texture.ScanLine(100)[100 * 4 + 3], 255);
    EXPECT_EQ(texture.ScanLine(100)[100 * 4 + 2], 30);
}

TEST(PhotoTexture, EmptyPhotoFails)
{
    // The texture starts with a real 4 x 4 size to prove that a failed call empties it, so a
    // caller can't mistake an old picture for a new one.
    Bitmap texture(4, 4);
    TPhotoTextureFit fit;
    EXPECT_FALSE(FitPhotoToTexture(Bitmap(), 700, 525, 8192, false, texture, fit));
    EXPECT_TRUE(texture.IsEmpty());
    EXPECT_EQ(fit.TexWidth, 0);
}
