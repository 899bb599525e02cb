#include "imaging/GaussianBlur24.h"

#include "platform/Bitmap.h"

#include <gtest/gtest.h>

#include <numeric>

namespace {

TEST(GaussianBlur24, KernelTapsFollowTheRadius)
{
    struct Case { double radius; size_t taps; };
    for (auto c : {Case{2, 11}, {1, 5}, {0.2, 3}, {5, 29}}) {
        const std::vector<float> k = GaussianKernel24(c.radius);
        EXPECT_EQ(k.size(), c.taps) << c.radius;
        EXPECT_NEAR(std::accumulate(k.begin(), k.end(), 0.0), 1.0, 1e-5) << c.radius;
        EXPECT_EQ(k.front(), k.back()) << c.radius;
    }
}

TEST(GaussianBlur24, UniformAreasKeepTheirColourUpToTruncation)
{
    // The kept weights sum to a hair below one and each pass truncates: a
    // level loses at most one a pass (white: 254 after the rows, 253 after
    // the columns); black stays black.
    struct Case { std::uint32_t color; int r, g, b; };
    for (auto c : {Case{0x00FFFFFF, 254, 254, 254}, {0x00000000, 0, 0, 0}, {0x00102030, 0x30, 0x20, 0x10}}) {
        Bitmap bitmap(20, 12);
        bitmap.Fill(c.color);
        ASSERT_TRUE(GaussianBlur24(bitmap, 2));
        for (int y : {0, 6, 11})
            for (int x : {0, 10, 19}) {
                const std::uint8_t* p = bitmap.ScanLine(y) + x * 3;
                const int channels[3] = {c.b, c.g, c.r};
                for (int ch = 0; ch < 3; ++ch) {
                    EXPECT_LE(p[ch], channels[ch]) << x << "," << y;
                    EXPECT_GE(p[ch], channels[ch] - 2) << x << "," << y;
                }
                if (c.color == 0x00FFFFFF) {
                    EXPECT_EQ(p[0], 253) << x << "," << y;
                }
            }
    }
}

TEST(GaussianBlur24, AnEdgeSpreadsSymmetricallyOverTheKernel)
{
    // Left half black, right half white: the edge softens over five pixels
    // each side and stays flat beyond.
    Bitmap bitmap(40, 3);
    bitmap.Fill(0);
    for (int y = 0; y < 3; ++y)
        for (int x = 20; x < 40; ++x)
            std::fill_n(bitmap.ScanLine(y) + x * 3, 3, std::uint8_t(255));
    ASSERT_TRUE(GaussianBlur24(bitmap, 2));
    const std::uint8_t* row = bitmap.ScanLine(1);
    EXPECT_EQ(row[14 * 3], 0);
    EXPECT_GT(row[15 * 3], 0);
    EXPECT_LT(row[24 * 3], 254);
    EXPECT_GE(row[25 * 3], 253);
    for (int x = 15; x < 25; ++x)
        EXPECT_LE(row[x * 3], row[(x + 1) * 3]) << x;
    EXPECT_NEAR(row[19 * 3] + row[20 * 3], 255, 4);
}

TEST(GaussianBlur24, RefusesWhatItCannotBlur)
{
    Bitmap gray(4, 4, PixelFormat::pf8bit);
    EXPECT_FALSE(GaussianBlur24(gray, 2));
    Bitmap color(4, 4);
    EXPECT_FALSE(GaussianBlur24(color, 0));
    EXPECT_FALSE(GaussianBlur24(color, std::nan("")));
}

} // namespace
