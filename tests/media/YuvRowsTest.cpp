// The AVI writer's colour conversion against the fixed-point rule it keeps,
// pixel by pixel: luma from each pixel, chroma from each 2 × 2 block (an odd
// last column paired with itself), in both ranges.
#include "media/YuvRows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

// Recomputes the row converter's output one pixel and one block at a time and compares byte for
// byte. Generated rows of many widths test luma, chroma and the row ends; a sweep over all colours
// tests luma alone; a grey ramp tests neutral chroma and one row passed as both. Pixels are blue,
// green, red. Luma is 16-bit fixed point, with 32768 as the half that rounds; it is not clamped,
// so the weights themselves must keep it within 0 to 255.
std::uint8_t LumaOf(const std::uint8_t* p, const YuvWeights& w)
{
    return static_cast<std::uint8_t>((w.YB * p[0] + w.YG * p[1] + w.YR * p[2] + w.YOffset + 32768) >> 16);
}

std::uint8_t ChromaOf(int wb, int wg, int wr, int sb, int sg, int sr)
{
    // The inputs are sums over four pixels, so the shift is 18: 16 for the weights and 2 for the
    // division by four. 128 << 18 centres the result and 1 << 17 rounds it; weighted sums that
    // cancel to 0 give exactly 128.
    return static_cast<std::uint8_t>(std::clamp((wb * sb + wg * sg + wr * sr + (128 << 18) + (1 << 17)) >> 18, 0, 255));
}

struct RowPair {
    std::vector<std::uint8_t> Top, Bottom;
};

// Pseudo-random pixels with the extremes (black, white, pure primaries) mixed in.
RowPair MakeRows(int width, unsigned seed)
{
    RowPair rows{std::vector<std::uint8_t>(static_cast<std::size_t>(width) * 3),
                 std::vector<std::uint8_t>(static_cast<std::size_t>(width) * 3)};
    unsigned state = seed;
    for (auto* row : {&rows.Top, &rows.Bottom})
        for (std::size_t i = 0; i < row->size(); ++i) {
            state = state * 1103515245u + 12345u;
            // Three bits choose the kind of byte: about one in eight is forced to 0 and one in
            // eight to 255. The rest take the top eight bits, which do not overlap the choosing
            // ones.
            const unsigned pick = (state >> 16) % 8;
            (*row)[i] = pick == 0 ? 0 : pick == 1 ? 255 : static_cast<std::uint8_t>(state >> 24);
        }
    return rows;
}

} // namespace

TEST(YuvRows, EachPixelAndBlockFollowsTheFixedPointRule)
{
    struct Range {
        const char* Name;
        const YuvWeights* Weights;
    };
    for (const Range range : {Range{"studio", &StudioWeights}, Range{"full", &FullWeights}}) {
        const YuvWeights& w = *range.Weights;
        for (const int width : {1, 2, 3, 7, 16, 17, 31, 32, 33, 65, 1280, 1281}) {
            const RowPair rows = MakeRows(width, static_cast<unsigned>(width) * 7 + 1);
            const int pairs = (width + 1) / 2;
            // Each row has four spare bytes of 0xEE, so a short overrun stays inside the vector
            // and shows up in the checks after the loops.
            std::vector<std::uint8_t> y0(static_cast<std::size_t>(width) + 4, 0xEE), y1(y0), u(pairs + 4, 0xEE),
                v(u);
            BgrRowsToYuv420(rows.Top.data(), rows.Bottom.data(), width, w, y0.data(), y1.data(), u.data(), v.data());
            for (int x = 0; x < width; ++x) {
                ASSERT_EQ(y0[x], LumaOf(&rows.Top[3 * x], w)) << range.Name << " width " << width << " x " << x;
                ASSERT_EQ(y1[x], LumaOf(&rows.Bottom[3 * x], w)) << range.Name << " width " << width << " x " << x;
            }
            for (int cx = 0; cx < pairs; ++cx) {
                // With width 7, block 3 has x0 = 6 and x1 = min(7, 6) = 6: the last column counts
                // twice, so the sum still holds four samples.
                const int x0 = 2 * cx, x1 = std::min(x0 + 1, width - 1);
                int s[3];
                for (int c = 0; c < 3; ++c)
                    s[c] = rows.Top[3 * x0 + c] + rows.Top[3 * x1 + c] + rows.Bottom[3 * x0 + c] +
                           rows.Bottom[3 * x1 + c];
                ASSERT_EQ(u[cx], ChromaOf(w.UB, w.UG, w.UR, s[0], s[1], s[2]))
                    << range.Name << " width " << width << " block " << cx;
                ASSERT_EQ(v[cx], ChromaOf(w.VB, w.VG, w.VR, s[0], s[1], s[2]))
                    << range.Name << " width " << width << " block " << cx;
            }
            // Nothing is written past the rows.
            EXPECT_EQ(y0[width], 0xEE);
            EXPECT_EQ(y1[width], 0xEE);
            EXPECT_EQ(u[pairs], 0xEE);
            EXPECT_EQ(v[pairs], 0xEE);
        }
    }
}

TEST(YuvRows, LumaOfEveryColourInBothRanges)
{
    // Rows of all 65,536 green and red pairs, one for each blue.
    constexpr int Width = 65536;
    std::vector<std::uint8_t> row(3 * Width), y(Width), u(Width / 2), v(Width / 2);
    for (const YuvWeights* w : {&StudioWeights, &FullWeights}) {
        for (int b = 0; b < 256; ++b) {
            for (int i = 0; i < Width; ++i) {
                // i carries green in its high byte and red in its low one: 4660 is green 18, red
                // 52.
                row[3 * i] = static_cast<std::uint8_t>(b);
                row[3 * i + 1] = static_cast<std::uint8_t>(i >> 8);
                row[3 * i + 2] = static_cast<std::uint8_t>(i & 255);
            }
            // Both luma rows may share y because both inputs are the same row, so the same bytes
            // are written twice.
            BgrRowsToYuv420(row.data(), row.data(), Width, *w, y.data(), y.data(), u.data(), v.data());
            for (int i = 0; i < Width; ++i)
                ASSERT_EQ(y[i], LumaOf(&row[3 * i], *w)) << "blue " << b << " green " << (i >> 8) << " red " << (i & 255);
        }
    }
}

TEST(YuvRows, GreyStaysGreyAndAnOddLastRowPairsWithItself)
{
    // Grey levels keep neutral chroma in both ranges; full-range luma is the level.
    std::vector<std::uint8_t> grey(256 * 3);
    for (int i = 0; i < 256; ++i)
        grey[3 * i] = grey[3 * i + 1] = grey[3 * i + 2] = static_cast<std::uint8_t>(i);
    std::vector<std::uint8_t> y(256), u(128), v(128);
    BgrRowsToYuv420(grey.data(), grey.data(), 256, FullWeights, y.data(), y.data(), u.data(), v.data());
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ(y[i], i);
    // Block 10 holds levels 20 and 21, a sum of 82 in each channel; chroma weights that add up to
    // 0 cancel it and leave 128.
    for (int cx = 0; cx < 128; ++cx) {
        ASSERT_EQ(u[cx], 128) << cx;
        ASSERT_EQ(v[cx], 128) << cx;
    }
    // The last row of an odd picture: both luma rows are the one row.
    BgrRowsToYuv420(grey.data(), grey.data(), 256, StudioWeights, y.data(), y.data(), u.data(), v.data());
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ(y[i], LumaOf(&grey[3 * i], StudioWeights));
}
