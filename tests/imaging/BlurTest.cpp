/*
 * Checks two 8-bit grey blurs, GaussianBlur8 and FeatherBlur8, by their kernels, worked examples,
 * symmetry, refused input and byte-for-byte comparison with plain reference sums. Small helpers
 * build pictures from row-major levels and read them back as flat vectors, so a whole picture is
 * compared at once. Both references filter the rows first and the columns of that result second,
 * and each pass ends in whole levels, so the order of the passes shows in the bytes. The Gaussian
 * reference multiplies by kernel weights and rounds; the feathering one adds table entries and
 * truncates. The single-line feathering helper also depends on a global last index that is set
 * before the call.
 */
#include "platform/Bitmap.h"
#include "imaging/Blur8.h"
#include "imaging/SelEclosionVcl.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <vector>

namespace {

using Pixels = std::vector<int>;

// An 8-bit grey bitmap of the given size from row-major levels.
Bitmap Grey(int width, int height, const Pixels& levels)
{
    // The caller supplies at least width x height levels, each from 0 to 255; the cast to a byte
    // would wrap anything larger.
    Bitmap bmp(width, height, PixelFormat::pf8bit);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            bmp.ScanLine(y)[x] = static_cast<std::uint8_t>(levels[static_cast<size_t>(y) * width + x]);
    return bmp;
}

Bitmap Uniform(int width, int height, int level)
{
    return Grey(width, height, Pixels(static_cast<size_t>(width) * height, level));
}

// Noise that depends on the seed alone, so a failing picture can be made again by passing the same
// size and seed.
Bitmap Random(int width, int height, unsigned seed)
{
    std::mt19937 gen(seed);
    std::uniform_int_distribution<int> level(0, 255);
    Pixels p(static_cast<size_t>(width) * height);
    for (int& v : p)
        v = level(gen);
    return Grey(width, height, p);
}

// A black bitmap with one white pixel.
Bitmap Dot(int width, int height, int x, int y)
{
    // x and y must lie inside the picture, since they index the level vector directly.
    Pixels p(static_cast<size_t>(width) * height, 0);
    p[static_cast<size_t>(y) * width + x] = 255;
    return Grey(width, height, p);
}

// Reads Width() bytes of each row, so bytes that pad a scan line stay out of the comparison. It
// suits one byte per pixel; colour pictures are compared as QImages instead.
Pixels Levels(const Bitmap& bmp)
{
    Pixels p;
    for (int y = 0; y < bmp.Height(); ++y)
        for (int x = 0; x < bmp.Width(); ++x)
            p.push_back(bmp.ScanLine(y)[x]);
    return p;
}

int Sum(const Bitmap& bmp)
{
    int s = 0;
    for (int v : Levels(bmp))
        s += v;
    return s;
}

// The levels are the same after flipping left-right and top-bottom. (Not
// after swapping the axes: the rows are rounded before the columns are blurred.)
void ExpectMirrorSymmetric(const Bitmap& bmp)
{
    // A failed ASSERT leaves this helper but not the test that called it. Picture and content must
    // both be centred: a dot mirrors onto itself at (20, 20) in 41 x 41.
    const int w = bmp.Width();
    const int h = bmp.Height();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int v = bmp.ScanLine(y)[x];
            ASSERT_EQ(v, bmp.ScanLine(y)[w - 1 - x]) << x << "," << y;
            ASSERT_EQ(v, bmp.ScanLine(h - 1 - y)[x]) << x << "," << y;
        }
}

// The blur of one line, plainly written: bytes 0..high of line, each result
// computed from the unchanged line into work and then copied back, the sums
// rounded halves-to-even and limited to 0..255. The program's blur must give
// the same bytes however it bands and vectorises the work.
void BlurLine8(std::uint8_t* line, int high, const TBlurKernel& kernel, std::uint8_t* work)
{
    const int size = kernel.Size;
    for (int j = 0; j <= high; ++j) {
        double acc = 0.0;
        for (int n = -size; n <= size; ++n)
            acc = line[std::clamp(j - n, 0, high)] * static_cast<double>(kernel.Weight(n)) + acc;
        work[j] = acc > 0.0 ? (acc >= 255.0 ? 255 : static_cast<std::uint8_t>(std::nearbyint(acc))) : 0;
    }
    // Copied back only when the whole line is done, because later pixels still need the unblurred
    // values of their left neighbours.
    std::memcpy(line, work, static_cast<size_t>(high) + 1);
}

// The blur as two passes of the line blur: every row, then every gathered column.
Pixels ReferenceBlur(const Bitmap& source, double radius)
{
    // Copies of a QImage share their pixels, so the copy is detached before its rows are
    // overwritten; the caller still needs the source.
    Bitmap bmp = source;
    bmp.Image().detach();
    TBlurKernel kernel;
    BuildBlurKernel(kernel, radius, 255, 1);
    const int w = bmp.Width();
    const int h = bmp.Height();
    // One work buffer serves rows and columns, hence the longer side.
    std::vector<std::uint8_t> work(static_cast<size_t>(std::max(w, h)));
    for (int y = 0; y < h; ++y)
        BlurLine8(bmp.ScanLine(y), w - 1, kernel, work.data());
    // BlurLine8 needs adjacent bytes, so each column is gathered, blurred and scattered back. It
    // reads rows that are already blurred and rounded.
    std::vector<std::uint8_t> column(static_cast<size_t>(h));
    for (int x = 0; x < w; ++x) {
        for (int y = 0; y < h; ++y)
            column[y] = bmp.ScanLine(y)[x];
        BlurLine8(column.data(), h - 1, kernel, work.data());
        for (int y = 0; y < h; ++y)
            bmp.ScanLine(y)[x] = column[y];
    }
    return Levels(bmp);
}

// Builds the lookup table for a sigma and hands its ownership to the caller. The kernel behind it
// is copied out only when a pointer is given.
std::unique_ptr<FeatherTable> FeatherTableFor(double sigma, FeatherKernel* kernelOut = nullptr)
{
    auto table = std::make_unique<FeatherTable>();
    FeatherKernel kernel;
    BuildFeatherKernel(kernel, *table, sigma, 255.0, 1.0);
    if (kernelOut)
        *kernelOut = kernel;
    return table;
}

Pixels FeatherOneLine(Pixels line, double sigma)
{
    // Filters a copy of one line in place. FeatherLine takes no length: FeatherLastIndex, a
    // global, must hold the index of the last byte before the call. The scratch buffer is as long
    // as the line.
    const auto table = FeatherTableFor(sigma);
    std::vector<std::uint8_t> bytes(line.begin(), line.end());
    std::vector<std::uint8_t> scratch(bytes.size());
    FeatherLastIndex = static_cast<int>(bytes.size()) - 1;
    FeatherLine(bytes.data(), *table, scratch.data());
    return Pixels(bytes.begin(), bytes.end());
}

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double Inf = std::numeric_limits<double>::infinity();

} // namespace

// ---- Gaussian blur -------------------------------------------------------

TEST(GaussianBlur8, KernelHalfWidthFollowsTheRadius)
{
    struct Case {
        double radius;
        int size;
    };
    // The half-width is at least 1, even for radius 0.1, and stops at 15: radii from 8 to 1000 all
    // give 15, so the widest kernel has 31 taps.
    for (const Case c : {Case{0.1, 1}, {0.5, 1}, {0.6, 1}, {1, 2}, {2, 5}, {3, 8}, {5, 14}, {8, 15}, {10, 15}, {20, 15},
                         {1000, 15}}) {
        TBlurKernel kernel;
        BuildBlurKernel(kernel, c.radius, 255, 1);
        EXPECT_EQ(kernel.Size, c.size) << c.radius;
        double sum = 0;
        for (int j = -kernel.Size; j <= kernel.Size; ++j) {
            sum += kernel.Weight(j);
            // Mirrored weights must be equal exactly, not nearly, or mirrored pictures could round
            // differently.
            EXPECT_EQ(kernel.Weight(j), kernel.Weight(-j)) << c.radius;
        }
        EXPECT_NEAR(sum, 1.0, 1e-6) << c.radius;
    }
}

TEST(GaussianBlur8, KernelWeights)
{
    // The expected weights carry four decimals, so the tolerance is half a unit of the last one.
    // They add up to 1: 0.1664 + 0.6672 + 0.1664.
    TBlurKernel k06;
    BuildBlurKernel(k06, 0.6, 255, 1);
    EXPECT_NEAR(k06.Weight(-1), 0.1664, 5e-5);
    EXPECT_NEAR(k06.Weight(0), 0.6672, 5e-5);
    EXPECT_NEAR(k06.Weight(1), 0.1664, 5e-5);

    TBlurKernel k1;
    BuildBlurKernel(k1, 1, 255, 1);
    const double expected[] = {0.0545, 0.2442, 0.4026, 0.2442, 0.0545};
    for (int j = -2; j <= 2; ++j)
        EXPECT_NEAR(k1.Weight(j), expected[j + 2], 5e-5) << j;

    // A negative radius is its absolute value; an unusable one copies pixels.
    TBlurKernel negative;
    BuildBlurKernel(negative, -1, 255, 1);
    // Compares the bytes of the whole structure, so anything stored beyond the used taps has to
    // agree as well.
    EXPECT_EQ(std::memcmp(&negative, &k1, sizeof k1), 0);
    // Weights 0, 1, 0 reproduce each pixel. GaussianBlur8 returns false for these same radii, so
    // this matters to code that uses the kernel directly.
    for (double radius : {0.0, NaN, Inf, -Inf}) {
        TBlurKernel k;
        BuildBlurKernel(k, radius, 255, 1);
        EXPECT_EQ(k.Size, 1) << radius;
        EXPECT_EQ(k.Weight(-1), 0.0f);
        EXPECT_EQ(k.Weight(0), 1.0f);
        EXPECT_EQ(k.Weight(1), 0.0f);
    }
}

TEST(GaussianBlur8, WorkedExamples)
{
    struct Case {
        const char* name;
        int width, height;
        double radius;
        Pixels in, out;
    };
    // The 3x3 dot shows both passes: the rows turn the middle line into 42, 170, 42, then the
    // columns give 170 x 0.6672 = 113 in the centre, 170 x 0.1664 = 28 and 42 x 0.6672 = 28 beside
    // it, and 42 x 0.1664 = 7 in the corners. In the step, the pixel just before the edge collects
    // 255 x (0.0545 + 0.2442) = 76.
    const Case cases[] = {
        {"3x1 spike", 3, 1, 0.6, {0, 255, 0}, {42, 170, 42}},
        {"3x3 dot", 3, 3, 0.6, {0, 0, 0, 0, 255, 0, 0, 0, 0}, {7, 28, 7, 28, 113, 28, 7, 28, 7}},
        {"5x5 dot", 5, 5, 1,
         {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 255, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
         {1, 3, 6, 3, 1, 3, 15, 25, 15, 3, 6, 25, 41, 25, 6, 3, 15, 25, 15, 3, 1, 3, 6, 3, 1}},
        {"step", 14, 1, 1,
         {0, 0, 0, 0, 0, 0, 0, 255, 255, 255, 255, 255, 255, 255},
         {0, 0, 0, 0, 0, 14, 76, 179, 241, 255, 255, 255, 255, 255}},
        // The edge pixel repeats beyond the border: the corner keeps the
        // outer tap's share as well (255 x 0.8336 and 255 x 0.1664).
        {"edge", 4, 1, 0.6, {255, 0, 0, 0}, {213, 42, 0, 0}},
        {"one pixel wide", 1, 4, 0.6, {255, 0, 0, 0}, {213, 42, 0, 0}},
        {"single pixel", 1, 1, 5, {77}, {77}},
    };
    for (const Case& c : cases) {
        Bitmap bmp = Grey(c.width, c.height, c.in);
        ASSERT_TRUE(GaussianBlur8(bmp, c.radius)) << c.name;
        EXPECT_EQ(Levels(bmp), c.out) << c.name;
        EXPECT_EQ(bmp.Format(), PixelFormat::pf8bit);
        EXPECT_EQ(bmp.Width(), c.width);
        EXPECT_EQ(bmp.Height(), c.height);
    }
}

// Clamping keeps the full weight at the borders, and rounding absorbs the tiny error in the weight
// sum. The 23 rows are fewer than the 31 taps of the widest kernel, so some columns are clamped at
// both ends.
TEST(GaussianBlur8, UniformStaysUniform)
{
    for (double radius : {0.6, 1.0, 2.5, 7.0, 20.0})
        for (int level : {0, 1, 128, 254, 255}) {
            Bitmap bmp = Uniform(37, 23, level);
            ASSERT_TRUE(GaussianBlur8(bmp, radius));
            EXPECT_EQ(Levels(bmp), Pixels(37 * 23, level)) << radius << " " << level;
        }
}

TEST(GaussianBlur8, DotSpreadsSymmetrically)
{
    for (double radius : {0.6, 1.0, 3.0, 8.0}) {
        // The dot is 20 pixels from each edge and the kernel reaches 15 at most, so no clamping
        // takes part.
        Bitmap bmp = Dot(41, 41, 20, 20);
        ASSERT_TRUE(GaussianBlur8(bmp, radius));
        ExpectMirrorSymmetric(bmp);
        EXPECT_LT(bmp.ScanLine(20)[20], 255) << radius;
        EXPECT_GT(bmp.ScanLine(20)[21], 0) << radius;
    }
    // The spread grows with the radius.
    Bitmap narrow = Dot(41, 41, 20, 20);
    Bitmap wide = Dot(41, 41, 20, 20);
    GaussianBlur8(narrow, 1);
    GaussianBlur8(wide, 3);
    EXPECT_GT(narrow.ScanLine(20)[20], wide.ScanLine(20)[20]);
    // Column 24 is four pixels from the dot: radius 1 reaches two pixels, radius 3 reaches eight.
    EXPECT_EQ(narrow.ScanLine(20)[24], 0);
    EXPECT_GT(wide.ScanLine(20)[24], 0);
}

TEST(GaussianBlur8, MatchesTheLineBlurOfRowsThenColumns)
{
    // Sizes around the kernel width, single rows and columns, and one large
    // enough to be cut into bands.
    struct Case {
        int width, height;
    };
    // The seed rises with each picture, so every pair of size and radius gets its own noise.
    unsigned seed = 1;
    for (const Case c : {Case{1, 1}, {1, 40}, {40, 1}, {2, 3}, {7, 5}, {31, 33}, {64, 17}, {701, 409}})
        for (double radius : {0.6, 1.0, 2.0, 3.3, 5.0, 10.0, -2.0}) {
            const Bitmap source = Random(c.width, c.height, seed++);
            // The blur works in place on this copy; the reference is computed from source
            // afterwards, so source must keep its levels.
            Bitmap bmp = source;
            ASSERT_TRUE(GaussianBlur8(bmp, radius));
            ASSERT_EQ(Levels(bmp), ReferenceBlur(source, radius)) << c.width << "x" << c.height << " r" << radius;
        }
}

TEST(GaussianBlur8, KeepsTheMassAwayFromTheEdges)
{
    // The weights sum to 1: a white square in the middle keeps its total,
    // up to the rounding of each pass.
    for (double radius : {0.6, 1.0, 3.0, 8.0}) {
        Pixels p(61 * 61, 0);
        for (int y = 26; y < 35; ++y)
            for (int x = 26; x < 35; ++x)
                p[y * 61 + x] = 255;
        Bitmap bmp = Grey(61, 61, p);
        ASSERT_TRUE(GaussianBlur8(bmp, radius));
        // The square has 9 x 9 = 81 white pixels, 20,655 in total, and the integer division allows
        // 206 either way. It spans 26 to 34, so a reach of 15 ends at 11 and 49, clear of the
        // borders.
        EXPECT_NEAR(Sum(bmp), 81 * 255, 81 * 255 / 100) << radius;
        ExpectMirrorSymmetric(bmp);
    }
}

TEST(GaussianBlur8, BadInputLeavesTheBitmapAlone)
{
    const Bitmap source = Random(9, 7, 99);
    for (double radius : {0.0, NaN, Inf, -Inf}) {
        Bitmap bmp = source;
        EXPECT_FALSE(GaussianBlur8(bmp, radius)) << radius;
        EXPECT_EQ(Levels(bmp), Levels(source));
    }
    for (auto [w, h] : {std::pair{0, 0}, {0, 5}, {5, 0}}) {
        Bitmap empty(w, h, PixelFormat::pf8bit);
        EXPECT_FALSE(GaussianBlur8(empty, 2));
        EXPECT_TRUE(empty.IsEmpty());
    }
    for (PixelFormat format : {PixelFormat::pf24bit, PixelFormat::pf32bit}) {
        Bitmap colour(6, 6, format);
        colour.Fill(RgbColor(10, 200, 30));
        // One differing byte makes the picture uneven. Blurring a flat colour would change
        // nothing, so a blur that wrongly ran could go unnoticed.
        colour.ScanLine(3)[9] = 0;
        // A deep copy, so the comparison is not made against shared pixels.
        const QImage before = colour.Image().copy();
        EXPECT_FALSE(GaussianBlur8(colour, 2));
        EXPECT_EQ(colour.Image(), before);
    }
}

TEST(GaussianBlur8, KeepsThePalette)
{
    Bitmap bmp = Dot(5, 5, 2, 2);
    QVector<QRgb> palette = CreateGrayPalette();
    // One entry that is not grey tells the bitmap's own palette from a rebuilt grey one. The blur
    // works on the index bytes, so the centre is 41 as in the 5x5 example.
    palette[7] = qRgb(1, 2, 3);
    bmp.SetPalette(palette);
    ASSERT_TRUE(GaussianBlur8(bmp, 1));
    EXPECT_EQ(bmp.Palette(), palette);
    EXPECT_EQ(bmp.ScanLine(2)[2], 41);
}

// ---- Feathering blur -----------------------------------------------------

TEST(FeatherBlur8, KernelRadiusFollowsSigma)
{
    struct Case {
        double sigma;
        int radius;
    };
    // Feathering reaches much further than the Gaussian blur: the radius stops at 99 instead of
    // 15.
    for (const Case c : {Case{0.1, 1}, {0.6, 1}, {1.0, 2}, {2.0, 5}, {5.0, 14}, {10, 30}, {25, 76}, {100, 99}, {1000, 99}}) {
        FeatherKernel kernel;
        const auto table = FeatherTableFor(c.sigma, &kernel);
        EXPECT_EQ(kernel.Radius, c.radius) << c.sigma;
        // The line filter receives only the table, so the table has to carry the same radius as
        // the kernel.
        EXPECT_EQ(table->Radius, c.radius) << c.sigma;
        double sum = 0;
        for (int k = -kernel.Radius; k <= kernel.Radius; ++k)
            sum += kernel.Weight(k);
        EXPECT_NEAR(sum, 1.0, 1e-5) << c.sigma;
        // The rows that are read stay below 65,281, and rows outside the
        // radius are never filled.
        for (int k = 1; k <= kernel.Radius; ++k)
            EXPECT_LE(table->Row(k)[510], 65280) << c.sigma << " " << k;
        // Row 0 is indexed by the centre pixel alone, up to 255; the other rows by the sum of the
        // two pixels at distance k, up to 510. The limit is the same for both: 255 x 256 x 1 and
        // 510 x 256 x 0.5 are each 65,280.
        EXPECT_LE(table->Row(0)[255], 65280) << c.sigma;
        // Keeps the lookup from asking for a row beyond FeatherMaxOffset when the radius is
        // already at its limit.
        if (kernel.Radius < FeatherMaxOffset) {
            EXPECT_EQ(table->Row(kernel.Radius + 1)[510], 0) << c.sigma;
        }
    }
}

TEST(FeatherBlur8, TableEntriesTruncate)
{
    FeatherKernel kernel;
    const auto table = FeatherTableFor(2.0, &kernel);
    // Entry i of a row is i x 256 x weight, cut to a whole number. The factor 256 is what the
    // shift by 8 removes after the entries are added.
    for (int k = -kernel.Radius; k <= kernel.Radius; ++k) {
        EXPECT_EQ(table->Row(k)[0], 0);
        EXPECT_EQ(table->Row(k)[1], static_cast<int>(std::floor(256.0 * kernel.Weight(k)))) << k;
        EXPECT_EQ(table->Row(k)[510], static_cast<int>(std::floor(510.0 * 256.0 * kernel.Weight(k)))) << k;
    }
}

TEST(FeatherBlur8, StepLine)
{
    Pixels line(10, 0);
    line.insert(line.end(), 10, 255);
    // The white end settles at 254, not 255. At radius 5 six entries are added, each losing less
    // than 1, so the sum falls just short of 65,280, and the shift by 8 turns anything from 65,024
    // to 65,279 into 254.
    EXPECT_EQ(FeatherOneLine(line, 2.0),
              (Pixels{0, 0, 0, 0, 0, 2, 9, 25, 56, 101, 153, 198, 229, 245, 252, 254, 254, 254, 254, 254}));
    // One pass over a uniform line of 1 truncates it to 0.
    EXPECT_EQ(FeatherOneLine(Pixels(12, 1), 1.0), Pixels(12, 0));
}

TEST(FeatherBlur8, LineMatchesTheClampedSumAtEveryLength)
{
    // Lines shorter than, around and longer than the kernel, where the runs
    // of clamped and unclamped pixels meet or overlap.
    std::mt19937 gen(7);
    std::uniform_int_distribution<int> level(0, 255);
    for (double sigma : {0.6, 2.0, 5.0}) {
        const auto table = FeatherTableFor(sigma);
        const int r = table->Radius;
        // The kernel spans 2r + 1 pixels, so the lengths run from one pixel to five more than the
        // span: up to 16 for sigma 2, where r is 5.
        for (int length = 1; length <= 2 * r + 6; ++length) {
            Pixels p(static_cast<size_t>(length));
            for (int& v : p)
                v = level(gen);
            Pixels expected;
            for (int i = 0; i < length; ++i) {
                auto at = [&](int x) { return p[std::clamp(x, 0, length - 1)]; };
                // The centre is looked up by its own level, then each pair by its sum, so one
                // lookup covers both sides. This works because mirrored weights are equal.
                std::uint32_t acc = table->Row(0)[p[i]];
                for (int k = 1; k <= r; ++k)
                    acc += table->Row(k)[at(i - k) + at(i + k)];
                expected.push_back(static_cast<int>(std::min<std::uint32_t>(255, acc >> 8)));
            }
            ASSERT_EQ(FeatherOneLine(p, sigma), expected) << sigma << " " << length;
        }
    }
}

TEST(FeatherBlur8, UniformAreasLoseALevelEachPass)
{
    struct Case {
        int in, out;
    };
    // Each pass drops one level: 255 becomes 254 after the rows and 253 after the columns. Even at
    // sigma 25, with radius 76, the 77 entries lose less than 77 together, well under the 256 that
    // make up a level. Zero has nothing to lose.
    for (double sigma : {0.6, 1.0, 2.0, 5.0, 25.0})
        for (const Case c : {Case{255, 253}, {254, 252}, {0, 0}}) {
            Bitmap bmp = Uniform(30, 20, c.in);
            ASSERT_TRUE(FeatherBlur8(bmp, sigma));
            EXPECT_EQ(Levels(bmp), Pixels(30 * 20, c.out)) << sigma << " " << c.in;
        }
    // One pixel wide: each row's pixel is filtered against copies of itself.
    Bitmap column = Uniform(1, 5, 255);
    ASSERT_TRUE(FeatherBlur8(column, 2.0));
    EXPECT_EQ(Levels(column), Pixels(5, 253));
}

TEST(FeatherBlur8, TinySigmaChangesNothing)
{
    const Bitmap source = Random(13, 11, 5);
    Bitmap bmp = source;
    // Sigma 0.1 is accepted, unlike 0, and still has radius 1. Every byte survives because the
    // side entries truncate to 0 and the centre weight is 1; a slightly smaller centre weight
    // would cost a level in each pass.
    ASSERT_TRUE(FeatherBlur8(bmp, 0.1));
    EXPECT_EQ(Levels(bmp), Levels(source));
}

TEST(FeatherBlur8, DotSpreadsSymmetrically)
{
    for (double sigma : {0.6, 2.0, 4.0}) {
        // The centre is 15 pixels from each edge, and even sigma 5 reaches only 14.
        Bitmap bmp = Dot(31, 31, 15, 15);
        ASSERT_TRUE(FeatherBlur8(bmp, sigma));
        ExpectMirrorSymmetric(bmp);
        EXPECT_GT(bmp.ScanLine(15)[16], 0) << sigma;
        // Truncation only ever loses mass.
        EXPECT_LE(Sum(bmp), 255) << sigma;
    }
}

TEST(FeatherBlur8, BadInputLeavesTheBitmapAlone)
{
    const Bitmap source = Random(9, 7, 3);
    // A negative sigma is refused here, whereas GaussianBlur8 accepts a negative radius and uses
    // its absolute value.
    for (double sigma : {0.0, -1.0, NaN, Inf}) {
        Bitmap bmp = source;
        EXPECT_FALSE(FeatherBlur8(bmp, sigma)) << sigma;
        EXPECT_EQ(Levels(bmp), Levels(source));
    }
    for (auto [w, h] : {std::pair{0, 0}, {0, 5}, {5, 0}}) {
        Bitmap empty(w, h, PixelFormat::pf8bit);
        EXPECT_FALSE(FeatherBlur8(empty, 2));
    }
    Bitmap colour(6, 6, PixelFormat::pf24bit);
    // A flat colour is enough for this check, since feathering lowers even uniform levels and a
    // pass that ran would show.
    colour.Fill(RgbColor(10, 200, 30));
    const QImage before = colour.Image().copy();
    EXPECT_FALSE(FeatherBlur8(colour, 2));
    EXPECT_EQ(colour.Image(), before);
}

// The blur gives every byte the clamped sum of its line, rows first, then
// columns, whatever the picture holds: noise, wide empty margins around a
// shape, flat areas with holes, runs that end at the edges, lines shorter
// than the kernel, pictures large enough to be cut into bands.
TEST(FeatherBlur8, EveryByteIsTheSumOfItsLineRowsThenColumns)
{
    // Each line's clamped sums, worked out here.
    const auto reference = [](const Bitmap& source, double sigma) {
        const auto table = FeatherTableFor(sigma);
        const int w = source.Width(), h = source.Height(), r = table->Radius;
        // Takes the line by value and writes to a separate vector, so each sum sees unfiltered
        // neighbours. Rows and columns go through the same code.
        const auto filter = [&](std::vector<int> line) {
            const int n = static_cast<int>(line.size());
            std::vector<int> out(line.size());
            for (int i = 0; i < n; ++i) {
                auto at = [&](int x) { return line[static_cast<std::size_t>(std::clamp(x, 0, n - 1))]; };
                std::uint32_t acc = table->Row(0)[at(i)];
                for (int k = 1; k <= r; ++k)
                    acc += table->Row(k)[at(i - k) + at(i + k)];
                out[static_cast<std::size_t>(i)] = static_cast<int>(std::min<std::uint32_t>(255, acc >> 8));
            }
            return out;
        };
        // All rows are filtered and cut to whole levels before the first column is gathered;
        // swapping the passes could give other bytes.
        std::vector<std::vector<int>> rows;
        for (int y = 0; y < h; ++y)
            rows.push_back(filter(std::vector<int>(source.ScanLine(y), source.ScanLine(y) + w)));
        Pixels px(static_cast<std::size_t>(w) * h);
        for (int x = 0; x < w; ++x) {
            std::vector<int> column;
            for (int y = 0; y < h; ++y)
                column.push_back(rows[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)]);
            column = filter(column);
            for (int y = 0; y < h; ++y)
                px[static_cast<std::size_t>(y) * w + x] = column[static_cast<std::size_t>(y)];
        }
        return px;
    };
    // A disc with a soft edge and a bar in a wide empty field; its mirror:
    // a full field with those holes in it.
    const auto shape = [](int w, int h, bool inverted) {
        Pixels p(static_cast<std::size_t>(w) * h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                // Distance from the rim of the disc, negative inside. The level is 128 on the rim
                // and changes by 60 per pixel: 68 one pixel outside, 248 two pixels inside, so the
                // soft edge is about four pixels wide.
                const double d = std::hypot(x - w * 0.4, y - h * 0.5) - h * 0.2;
                int v = static_cast<int>(std::clamp(128.0 - d * 60.0, 0.0, 255.0));
                // The bar starts at row 4 and runs to the bottom edge, so its columns are empty at
                // one end and full at the other. A picture one row high has no bar, just a small
                // bump where the disc would be.
                if (x > w * 0.7 && x < w * 0.75 && y > 3)
                    v = 255;
                p[static_cast<std::size_t>(y) * w + x] = inverted ? 255 - v : v;
            }
        return p;
    };
    struct Case {
        const char* name;
        Bitmap picture;
    };
    const Case cases[] = {
        {"noise", Random(97, 61, 11)},
        {"shape in a field", Grey(700, 420, shape(700, 420, false))},
        {"field with holes", Grey(520, 300, shape(520, 300, true))},
        {"one column", Random(1, 230, 4)},
        {"one row", Grey(260, 1, shape(260, 1, false))},
        {"dot at a corner", Dot(150, 120, 0, 119)},
    };
    // Sigma 0.6 has radius 1, while 125 lies beyond the point where the radius stops at 99. That
    // kernel spans 199 pixels, more than either side of the noise picture, so clamping acts at
    // both ends of its lines.
    for (const Case& c : cases)
        for (double sigma : {0.6, 3.0, 40.0, 125.0}) {
            // Blurs a copy, because the reference still needs the untouched picture.
            Bitmap bmp = c.picture;
            ASSERT_TRUE(FeatherBlur8(bmp, sigma));
            EXPECT_EQ(Levels(bmp), reference(c.picture, sigma)) << c.name << ", sigma " << sigma;
        }
}
