// The opacity blend of one row against the rule it must keep byte for byte:
// Round(src × alpha + (1 − alpha) × under) in double precision, halves to
// even, whichever road (vector or table) the processor takes.
#include "imaging/OpacityBlendRow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

namespace {

std::uint8_t Expected(int s, int d, double alpha)
{
    return static_cast<std::uint8_t>(std::clamp(std::nearbyint(s * alpha + (1.0 - alpha) * d), 0.0, 255.0));
}

// Every pair of bytes once: src the high byte of the index, under the low.
struct AllPairs {
    std::vector<std::uint8_t> Src, Under;
    AllPairs() : Src(65536), Under(65536)
    {
        for (int i = 0; i < 65536; ++i) {
            Src[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i >> 8);
            Under[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i & 255);
        }
    }
};

// Opacities of fades: frame i of n, among them the exact halves an even n
// makes (where double rounding decides the byte), and the ends.
const double Alphas[] = {0.0, 1.0, 0.5, 1.0 / 3, 1.0 / 75, 37.0 / 75, 74.0 / 75, 1.0 / 50, 25.0 / 50,
                         13.0 / 50, 45.0 / 90, 7.0 / 90, 99.0 / 100, 0.123456789};

} // namespace

TEST(OpacityBlendRow, EveryPairOfBytesAtFadeOpacities)
{
    const AllPairs pairs;
    std::vector<std::uint8_t> out(65536);
    for (const double alpha : Alphas) {
        BlendRowOpacity(pairs.Src.data(), pairs.Under.data(), out.data(), 65536, alpha);
        int wrong = 0;
        for (int i = 0; i < 65536; ++i)
            if (out[static_cast<std::size_t>(i)] != Expected(i >> 8, i & 255, alpha) && ++wrong <= 3)
                ADD_FAILURE() << "alpha " << alpha << " src " << (i >> 8) << " under " << (i & 255) << ": "
                              << int(out[static_cast<std::size_t>(i)]) << ", expected "
                              << int(Expected(i >> 8, i & 255, alpha));
        EXPECT_EQ(wrong, 0) << alpha;
    }
}

TEST(OpacityBlendRow, RowLengthsAndTailsWriteExactlyTheirBytes)
{
    // Lengths around the vector width; bytes past the row stay untouched.
    for (const int length : {1, 3, 15, 16, 17, 31, 33, 3 * 1279}) {
        std::vector<std::uint8_t> src(static_cast<std::size_t>(length)), under(src.size());
        for (int i = 0; i < length; ++i) {
            src[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i * 97 + 11);
            under[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(255 - i * 31);
        }
        std::vector<std::uint8_t> out(src.size() + 8, 0xA5);
        BlendRowOpacity(src.data(), under.data(), out.data(), length, 0.3);
        for (int i = 0; i < length; ++i)
            ASSERT_EQ(out[static_cast<std::size_t>(i)], Expected(src[static_cast<std::size_t>(i)],
                                                                 under[static_cast<std::size_t>(i)], 0.3))
                << "length " << length << " byte " << i;
        for (std::size_t i = src.size(); i < out.size(); ++i)
            ASSERT_EQ(out[i], 0xA5) << "length " << length << " wrote past the row at " << i;
    }
}

TEST(OpacityBlendRow, InPlaceAndOutOfRangeOpacities)
{
    const AllPairs pairs;
    // Blending into the row below itself.
    std::vector<std::uint8_t> row = pairs.Under;
    BlendRowOpacity(pairs.Src.data(), row.data(), row.data(), 65536, 0.4);
    for (int i = 0; i < 65536; i += 257)
        ASSERT_EQ(row[static_cast<std::size_t>(i)], Expected(i >> 8, i & 255, 0.4)) << i;
    // Opacities beyond 0..1 are held to the byte range.
    std::vector<std::uint8_t> out(65536);
    for (const double alpha : {1.5, -0.5, 1e9}) {
        BlendRowOpacity(pairs.Src.data(), pairs.Under.data(), out.data(), 65536, alpha);
        for (int i = 0; i < 65536; i += 131)
            ASSERT_EQ(out[static_cast<std::size_t>(i)], Expected(i >> 8, i & 255, alpha)) << alpha << " " << i;
    }
}

// Fades of `whole` frames: every frame of the short ones, the frames near the
// ends and the middle of the long ones (the longest taking the integer road and
// the first beyond it). Even wholes make exact halves, which the fraction must
// round as the double arithmetic does.
TEST(OpacityBlendRow, FractionsGiveTheBytesOfTheirOpacity)
{
    const AllPairs pairs;
    std::vector<std::uint8_t> out(65536);
    for (const int whole : {1, 2, 3, 4, 6, 50, 75, 90, 100, 2047, 2048, 2049, 5000}) {
        std::vector<int> parts;
        if (whole <= 100) {
            for (int part = 0; part <= whole; ++part)
                parts.push_back(part);
        } else {
            parts = {0, 1, 2, whole / 3, whole / 2, whole / 2 + 1, whole - 1, whole};
        }
        for (const int part : parts) {
            const double alpha = static_cast<double>(part) / whole;
            BlendRowFraction(pairs.Src.data(), pairs.Under.data(), out.data(), 65536, part, whole);
            int wrong = 0;
            for (int i = 0; i < 65536; ++i)
                if (out[static_cast<std::size_t>(i)] != Expected(i >> 8, i & 255, alpha) && ++wrong <= 3)
                    ADD_FAILURE() << part << "/" << whole << " src " << (i >> 8) << " under " << (i & 255) << ": "
                                  << int(out[static_cast<std::size_t>(i)]) << ", expected "
                                  << int(Expected(i >> 8, i & 255, alpha));
            ASSERT_EQ(wrong, 0) << part << "/" << whole;
        }
    }
}

TEST(OpacityBlendRow, FractionRowLengthsTailsAndInPlace)
{
    // Halves in some groups of a row and not in others, rows around the
    // group width, and blending into the row below itself.
    for (const int length : {1, 15, 16, 17, 33, 3 * 1279}) {
        for (const auto& [part, whole] : {std::pair{45, 90}, std::pair{1, 90}, std::pair{37, 75}}) {
            const double alpha = static_cast<double>(part) / whole;
            std::vector<std::uint8_t> src(static_cast<std::size_t>(length)), under(src.size());
            for (int i = 0; i < length; ++i) {
                src[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i * 97 + 11);
                under[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(255 - i * 31);
            }
            std::vector<std::uint8_t> out(src.size() + 8, 0xA5);
            BlendRowFraction(src.data(), under.data(), out.data(), length, part, whole);
            std::vector<std::uint8_t> inPlace = under;
            BlendRowFraction(src.data(), inPlace.data(), inPlace.data(), length, part, whole);
            for (int i = 0; i < length; ++i) {
                const std::uint8_t expected =
                    Expected(src[static_cast<std::size_t>(i)], under[static_cast<std::size_t>(i)], alpha);
                ASSERT_EQ(out[static_cast<std::size_t>(i)], expected) << part << "/" << whole << " byte " << i;
                ASSERT_EQ(inPlace[static_cast<std::size_t>(i)], expected) << part << "/" << whole << " byte " << i;
            }
            for (std::size_t i = src.size(); i < out.size(); ++i)
                ASSERT_EQ(out[i], 0xA5) << "length " << length << " wrote past the row at " << i;
        }
    }
}
