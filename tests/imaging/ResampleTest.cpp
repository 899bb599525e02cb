/*
 * Checks the bitmap resampling members and the ResizeBitmap functions against slow reference
 * versions and against pixels worked out by hand. A test builds a Picture, ToBitmap turns it into
 * a bitmap, RunMember calls the member under test, and FromBitmap brings the result back so that
 * FirstDifference can compare it byte by byte. The Members table ties each resampling function to
 * its pixel size and its reference, and most tests simply loop over it, so a new row there is
 * picked up by those loops. Comparisons are exact, which makes the floating-point type, the order
 * of the operations and the rounding in the reference versions part of what is being checked.
 * Random pictures come from fixed seeds, so a failure repeats on the next run.
 */
#include "imaging/CubicKernel.h"
#include "imaging/Resample.h"

#include "platform/Bitmap.h"
#include "platform/DelphiMath.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

// ----------------------------------------------------------------------------
// Plain pictures and the conversions to and from bitmaps.

struct Picture {
    int W = 0;
    int H = 0;
    int Bpp = 3;
    // Rows follow each other from y = 0 without padding, W * Bpp bytes each, with the channels of
    // a pixel side by side.
    std::vector<std::uint8_t> Px;

    // Neither accessor checks its range, so callers clamp coordinates first. With W = 4 and Bpp =
    // 3, pixel (2, 1) channel 1 is byte (1 * 4 + 2) * 3 + 1 = 19. The cast makes the whole index
    // size_t arithmetic, so large pictures don't overflow int.
    int At(int x, int y, int c) const { return Px[(static_cast<size_t>(y) * W + x) * Bpp + c]; }
    std::uint8_t& Ref(int x, int y, int c) { return Px[(static_cast<size_t>(y) * W + x) * Bpp + c]; }
};

Picture MakePicture(int w, int h, int bpp)
{
    Picture p;
    p.W = w;
    p.H = h;
    p.Bpp = bpp;
    p.Px.assign(static_cast<size_t>(w) * h * bpp, 0);
    return p;
}

// The standard fixes the output of mt19937, so the same size and seed give the same bytes on every
// platform.
Picture RandomPicture(int w, int h, int bpp, unsigned seed)
{
    Picture p = MakePicture(w, h, bpp);
    std::mt19937 random(seed);
    // Mostly noise, with some flat runs of black and white so that the cubic
    // overshoot and the clamp get exercised.
    for (auto& v : p.Px) {
        const unsigned r = random();
        // About two bytes in seven end up at an extreme. The noise value is taken from the bits
        // above the lowest eight.
        v = (r % 7 == 0) ? 0 : (r % 7 == 1) ? 255 : static_cast<std::uint8_t>(r >> 8);
    }
    return p;
}

// Expects 1, 3 or 4 bytes per pixel; any value other than 1 and 3 is taken as 32 bit.
PixelFormat FormatOf(int bpp)
{
    return bpp == 1 ? PixelFormat::pf8bit : bpp == 3 ? PixelFormat::pf24bit : PixelFormat::pf32bit;
}

Bitmap ToBitmap(const Picture& p)
{
    Bitmap b(p.W, p.H, FormatOf(p.Bpp));
    // Each row is fetched through ScanLine, so nothing here depends on how the bitmap spaces its
    // rows in memory.
    for (int y = 0; y < p.H; ++y)
        std::copy_n(&p.Px[static_cast<size_t>(y) * p.W * p.Bpp], p.W * p.Bpp, b.ScanLine(y));
    return b;
}

// The inverse of ToBitmap for pixel data; the palette is not carried over, so tests that care
// about it ask the bitmap itself.
Picture FromBitmap(const Bitmap& b)
{
    Picture p = MakePicture(b.Width(), b.Height(), b.BytesPerPixel());
    for (int y = 0; y < p.H; ++y)
        std::copy_n(b.ScanLine(y), p.W * p.Bpp, &p.Px[static_cast<size_t>(y) * p.W * p.Bpp]);
    return p;
}

// ----------------------------------------------------------------------------
// Reference versions, written straight from the formulas: a padded work image,
// one target pixel and one channel at a time, the kernel evaluated for every
// sample. The optimised members must agree with them byte for byte.

// The padded work image: extra columns repeat the last pixel of their row, extra
// rows repeat the last padded row.
Picture PaddedWorkImage(const Picture& s, int extra)
{
    // Padding goes on the right and bottom only. Neighbours left of column 0 or above row 0 have
    // to be clamped by the caller.
    Picture work = MakePicture(s.W + extra, s.H + extra, s.Bpp);
    for (int y = 0; y < work.H; ++y)
        for (int x = 0; x < work.W; ++x)
            for (int c = 0; c < s.Bpp; ++c)
                work.Ref(x, y, c) = static_cast<std::uint8_t>(s.At(std::min(x, s.W - 1), std::min(y, s.H - 1), c));
    return work;
}

template <typename Real>
void ReferenceWeights(Real t, Real w[4])
{
    w[0] = (1 - t) * (-t) * (1 - t);
    w[1] = (1 - 2 * t * t) + t * t * t;
    w[2] = ((1 + t) - t * t) * t;
    w[3] = t * t * (t - 1);
}

std::uint8_t ReferenceRound(double q)
{
    // The clamp works on the 64-bit integer before the narrowing cast; otherwise 256 would wrap to
    // 0 and -1 to 255.
    return static_cast<std::uint8_t>(std::clamp<std::int64_t>(DelphiRound(q), 0, 255));
}

// Averages interpolated samples over the source area that one target pixel covers. Real is the
// type of the positions, weights and sums, and it has to match the member being compared, because
// float and double can land on different sides of a rounding boundary.
template <typename Real>
Picture ReferenceBoxCubic(const Picture& s, int w, int h)
{
    // Three extra columns and rows are enough: ix + kx reaches s.W at most, and the kernel reads
    // two further, to s.W + 2, the last padded column.
    const Picture work = PaddedWorkImage(s, 3);
    Picture d = MakePicture(w, h, s.Bpp);
    const Real sx = static_cast<Real>(s.W) / static_cast<Real>(w);
    const Real sy = static_cast<Real>(s.H) / static_cast<Real>(h);
    // The scale splits into whole source pixels and a remainder: 6 pixels to 4 gives sx = 1.5, kx
    // = 1, ex = 0.5. When enlarging, 2 to 4 gives sx = 0.5, kx = 0, ex = 0.5, so there is a single
    // sample per axis whose weight cancels in the final division, leaving plain interpolation.
    const int kx = static_cast<int>(sx), ky = static_cast<int>(sy);
    const Real ex = sx - kx, ey = sy - ky;
    const Real sxy = sx * sy;
    for (int y = 0; y < h; ++y) {
        const Real py = static_cast<Real>(y) * sy;
        const int iy = static_cast<int>(py);
        const Real ty = py - iy;
        for (int x = 0; x < w; ++x) {
            const Real px = static_cast<Real>(x) * sx;
            const int ix = static_cast<int>(px);
            const Real tx = px - ix;
            for (int c = 0; c < s.Bpp; ++c) {
                Real sum = 0;
                // The bound is inclusive so that the partial last row and column are visited. With
                // a whole factor their weight is 0, and they are still read, which the padding
                // allows for.
                for (int i = 0; i <= ky; ++i) {
                    for (int j = 0; j <= kx; ++j) {
                        Real wxs[4], wys[4];
                        // Samples of one target pixel lie whole source pixels apart, so they share
                        // the same fractions and therefore the same weights.
                        ReferenceWeights(tx, wxs);
                        ReferenceWeights(ty, wys);
                        Real rows[4];
                        for (int k = 0; k < 4; ++k) {
                            // Only the neighbour at offset -1 can fall outside the top or left
                            // edge; clamping it to 0 repeats the first row or column.
                            const int row = std::max(iy + i - 1 + k, 0);
                            const int left = std::max(ix + j - 1, 0);
                            rows[k] = wxs[0] * work.At(left, row, c) + wxs[1] * work.At(ix + j, row, c) +
                                      wxs[2] * work.At(ix + j + 1, row, c) + wxs[3] * work.At(ix + j + 2, row, c);
                        }
                        Real sample = wys[0] * rows[0] + wys[1] * rows[1] + wys[2] * rows[2] + wys[3] * rows[3];
                        // The limit applies to the full sample, before the partial weights. A
                        // sample of 318.75 becomes 255 and counts 127.5 at weight 0.5; weighting
                        // first would give 159.375, which slips under the limit.
                        if (sample < 0)
                            sample = 0;
                        if (sample > 255)
                            sample = 255;
                        // The corner sample takes both factors. For a scale of 1.5 on both axes
                        // the weights are 1, 0.5, 0.5 and 0.25, which sum to 2.25 = sx * sy, the
                        // divisor below.
                        if (i == ky)
                            sample = sample * ey;
                        if (j == kx)
                            sample = sample * ex;
                        sum = sum + sample;
                    }
                }
                // The division is done in double even when the sum was gathered in float.
                d.Ref(x, y, c) = ReferenceRound(static_cast<double>(sum) / static_cast<double>(sxy));
            }
        }
    }
    return d;
}

// Same box average as ReferenceBoxCubic, but each sample blends just the 2 x 2 neighbours, in
// double throughout.
Picture ReferenceBoxBilinear(const Picture& s, int w, int h)
{
    // Two extra columns and rows suffice here, since a sample reads only one pixel beyond ix + kx,
    // which is at most s.W.
    const Picture work = PaddedWorkImage(s, 2);
    Picture d = MakePicture(w, h, s.Bpp);
    const double sx = static_cast<double>(s.W) / w, sy = static_cast<double>(s.H) / h;
    const int kx = static_cast<int>(sx), ky = static_cast<int>(sy);
    const double ex = sx - kx, ey = sy - ky;
    for (int y = 0; y < h; ++y) {
        const double py = y * sy;
        const int iy = static_cast<int>(py);
        const double ty = py - iy;
        for (int x = 0; x < w; ++x) {
            const double px = x * sx;
            const int ix = static_cast<int>(px);
            const double tx = px - ix;
            for (int c = 0; c < s.Bpp; ++c) {
                double sum = 0;
                for (int i = 0; i <= ky; ++i) {
                    for (int j = 0; j <= kx; ++j) {
                        // a is the pixel at the sample, b the one below, cc the one to the right
                        // and dd the diagonal one; the weights that follow pair ty with b and tx
                        // with cc.
                        const int a = work.At(ix + j, iy + i, c);
                        const int b = work.At(ix + j, iy + i + 1, c);
                        const int cc = work.At(ix + j + 1, iy + i, c);
                        const int dd = work.At(ix + j + 1, iy + i + 1, c);
                        // The four weights are non-negative and sum to one, so the sample cannot
                        // leave 0..255 and needs no clamp of its own.
                        double sample =
                            (1 - tx) * (1 - ty) * a + (1 - tx) * ty * b + (1 - ty) * tx * cc + tx * ty * dd;
                        if (i == ky)
                            sample = sample * ey;
                        if (j == kx)
                            sample = sample * ex;
                        sum = sum + sample;
                    }
                }
                d.Ref(x, y, c) = ReferenceRound(sum / (sx * sy));
            }
        }
    }
    return d;
}

// Kernel piece for distances from 0 to 1: it gives 1 at 0, 0.625 at 0.5 and 0 at 1.
float ReferenceK1(float d)
{
    return 1 - 2 * d * d + d * d * d;
}

// Kernel piece for distances from 1 to 2: it gives 0 at both ends and -0.125 at 1.5.
float ReferenceK2(float d)
{
    return 4 - 8 * d + 5 * d * d - d * d * d;
}

// Point-samples the cubic surface once per target pixel, with no averaging over an area.
// Everything up to the weighted sum stays in float.
Picture ReferenceEnlarge(const Picture& s, int w, int h)
{
    if (w == s.W && h == s.H)
        return s;
    Picture d = MakePicture(w, h, s.Bpp);
    // This is target over source, the inverse of the box scale, and positions are divided by it.
    // Multiplying by source over target instead could differ in the last float bit and move a
    // pixel.
    const float fx = static_cast<float>(w) / static_cast<float>(s.W);
    const float fy = static_cast<float>(h) / static_cast<float>(s.H);
    for (int y = 0; y < h; ++y) {
        const float sy = static_cast<float>(y) / fy;
        const int j = static_cast<int>(sy);
        const float g = sy - std::trunc(sy);
        // The arguments are the distances to the rows j - 1, j, j + 1 and j + 2. For g = 0.25 they
        // are 1.25, 0.25, 0.75 and 1.75, so the outer two use the second kernel piece.
        const float rw[4] = {ReferenceK2(1 + g), ReferenceK1(g), ReferenceK1(1 - g), ReferenceK2(2 - g)};
        // No padded image here; clamping the indices repeats the edge pixels instead.
        const int rows[4] = {std::max(j - 1, 0), j, std::min(j + 1, s.H - 1), std::min(j + 2, s.H - 1)};
        for (int x = 0; x < w; ++x) {
            const float sx = static_cast<float>(x) / fx;
            const int i = static_cast<int>(sx);
            const float f = sx - std::trunc(sx);
            const float cw[4] = {ReferenceK2(1 + f), ReferenceK1(f), ReferenceK1(1 - f), ReferenceK2(2 - f)};
            const int cols[4] = {std::max(i - 1, 0), i, std::min(i + 1, s.W - 1), std::min(i + 2, s.W - 1)};
            for (int c = 0; c < s.Bpp; ++c) {
                float r[4];
                for (int k = 0; k < 4; ++k)
                    r[k] = cw[0] * s.At(cols[0], rows[k], c) + cw[1] * s.At(cols[1], rows[k], c) +
                           cw[2] * s.At(cols[2], rows[k], c) + cw[3] * s.At(cols[3], rows[k], c);
                // The row sums are left unclamped, so overshoot from the horizontal pass carries
                // into the vertical one and only the final value is limited.
                const float v = rw[0] * r[0] + rw[1] * r[1] + rw[2] * r[2] + rw[3] * r[3];
                // Halves go up, unlike in ReferenceRound: 150.5 becomes 151 here and 150 there.
                // Negative values truncate towards zero and the clamp then brings them to 0.
                const double n = std::trunc(static_cast<double>(v) + 0.5);
                d.Ref(x, y, c) = static_cast<std::uint8_t>(std::clamp(n, 0.0, 255.0));
            }
        }
    }
    return d;
}

// ----------------------------------------------------------------------------
// The members

using MemberFn = bool (*)(const Bitmap&, Bitmap&, int, int);
using ReferenceFn = Picture (*)(const Picture&, int, int);

struct Member {
    const char* Name;
    MemberFn Fn;
    // Bytes per pixel of the source the member accepts and of the destination it produces.
    int Bpp;
    ReferenceFn Reference;
    // True for members that average over the covered source area; false for the enlarger, which
    // takes one sample per target pixel and treats a target side of 1 as a special case.
    bool BoxAveraged;
};

// The template argument of ReferenceBoxCubic is chosen per member: ResampleBicubic24 is compared
// in double, the other cubic box members in float.
const Member Members[] = {
    {"ResampleBicubic24", ResampleBicubic24, 3, ReferenceBoxCubic<double>, true},
    {"Resample24BitBitmap", Resample24BitBitmap, 3, ReferenceBoxBilinear, true},
    {"Resample8BitBitmap", Resample8BitBitmap, 1, ReferenceBoxBilinear, true},
    {"ResampleBicubic8", ResampleBicubic8, 1, ReferenceBoxCubic<float>, true},
    {"ShrinkBicubic24", ShrinkBicubic24, 3, ReferenceBoxCubic<float>, true},
    {"ResampleBicubic32", ResampleBicubic32, 4, ReferenceBoxCubic<float>, true},
    {"EnlargeBicubic24", EnlargeBicubic24, 3, ReferenceEnlarge, false},
};

// The name must be in the table, because the search result is dereferenced without a check.
// Comparing with a std::string compares the text, not the pointers.
const Member& MemberNamed(const std::string& name)
{
    return *std::find_if(std::begin(Members), std::end(Members),
                         [&](const Member& candidate) { return candidate.Name == name; });
}

// Runs a member into an empty destination and checks what it reports about the result. It uses
// EXPECT rather than ASSERT because fatal assertions need a function that returns void.
Picture RunMember(const Member& m, const Picture& source, int w, int h)
{
    const Bitmap src = ToBitmap(source);
    Bitmap dst;
    EXPECT_TRUE(m.Fn(src, dst, w, h)) << m.Name << " " << w << "x" << h;
    EXPECT_EQ(dst.Format(), FormatOf(m.Bpp)) << m.Name;
    EXPECT_EQ(dst.Width(), w) << m.Name;
    EXPECT_EQ(dst.Height(), h) << m.Name;
    return FromBitmap(dst);
}

// Index of the first differing byte, or -1.
long FirstDifference(const Picture& a, const Picture& b)
{
    // A mismatch in shape counts as a difference at byte 0, so callers need only test against -1.
    // It also has to come first: the three-iterator std::mismatch assumes the second buffer is at
    // least as long as the first.
    if (a.W != b.W || a.H != b.H || a.Bpp != b.Bpp)
        return 0;
    const auto pair = std::mismatch(a.Px.begin(), a.Px.end(), b.Px.begin());
    return pair.first == a.Px.end() ? -1 : static_cast<long>(pair.first - a.Px.begin());
}

// ----------------------------------------------------------------------------
// Kernel weights

TEST(CubicKernel, WeightsAtZeroAndHalf)
{
    struct Case {
        double T;
        double W[4];
    };
    // These positions and weights are exact in binary, so the comparison can be exact even in
    // float. A weight of -0 still equals 0.
    for (const Case& c : {Case{0.0, {0, 1, 0, 0}}, Case{0.5, {-0.125, 0.625, 0.625, -0.125}}}) {
        float wf[4];
        double wd[4];
        float we[4];
        CubicKernelWeights(static_cast<float>(c.T), wf);
        CubicKernelWeights(c.T, wd);
        EnlargeKernelWeights(static_cast<float>(c.T), we);
        for (int k = 0; k < 4; ++k) {
            EXPECT_EQ(wf[k], static_cast<float>(c.W[k])) << "t=" << c.T << " k=" << k;
            EXPECT_EQ(wd[k], c.W[k]) << "t=" << c.T << " k=" << k;
            EXPECT_EQ(we[k], static_cast<float>(c.W[k])) << "t=" << c.T << " k=" << k;
        }
    }
}

// The enlarger's two kernel pieces are the same kernel as the box members' one,
// and the weights sum to one.
TEST(CubicKernel, PiecewiseFormAgreesWithBoxForm)
{
    for (int n = 0; n < 64; ++n) {
        // Steps of 1/64 are exact in float as well as in double, so both functions get the same t
        // and the tolerance covers only their own arithmetic.
        const double t = n / 64.0;
        double w[4];
        float c[4];
        CubicKernelWeights(t, w);
        EnlargeKernelWeights(static_cast<float>(t), c);
        EXPECT_NEAR(w[0] + w[1] + w[2] + w[3], 1.0, 1e-12) << t;
        for (int k = 0; k < 4; ++k)
            EXPECT_NEAR(c[k], w[k], 1e-6) << "t=" << t << " k=" << k;
        // -t(1 - t)^2, 1 - 2t^2 + t^3, t(1 + t - t^2), -t^2(1 - t)
        EXPECT_NEAR(w[0], -t * (1 - t) * (1 - t), 1e-12);
        EXPECT_NEAR(w[1], 1 - 2 * t * t + t * t * t, 1e-12);
        EXPECT_NEAR(w[2], t * (1 + t - t * t), 1e-12);
        EXPECT_NEAR(w[3], -t * t * (1 - t), 1e-12);
    }
}

// ----------------------------------------------------------------------------
// Agreement with the plain formulas

struct SizeCase {
    // Source size first, then target size.
    int SrcW, SrcH, W, H;
};

// Shrinks and enlargements by whole and fractional factors, mixed directions,
// the same size, single rows and columns, and pictures big enough to be split
// over threads.
const SizeCase AgreementSizes[] = {
    {13, 11, 5, 4},   {13, 11, 6, 5},    {13, 11, 26, 22},  {13, 11, 40, 17}, {13, 11, 7, 30},
    {13, 11, 13, 11}, {13, 11, 3, 11},   {13, 11, 2, 2},    {1, 1, 4, 3},     {2, 3, 9, 2},
    {9, 1, 4, 5},     {203, 157, 64, 48}, {97, 61, 301, 203}, {640, 48, 33, 7}, {100, 50, 120, 40},
};

TEST(Resample, EveryMemberMatchesThePlainFormula)
{
    unsigned seed = 1;
    for (const Member& m : Members) {
        for (const SizeCase& s : AgreementSizes) {
            if (!m.BoxAveraged && (s.W <= 1 || s.H <= 1))
                continue; // a stretch copy, checked on its own
            // A new seed for each pair keeps the pictures different while the sequence stays the
            // same from run to run.
            const Picture source = RandomPicture(s.SrcW, s.SrcH, m.Bpp, seed++);
            const Picture got = RunMember(m, source, s.W, s.H);
            const Picture want = m.Reference(source, s.W, s.H);
            EXPECT_EQ(FirstDifference(got, want), -1)
                << m.Name << " " << s.SrcW << "x" << s.SrcH << " -> " << s.W << "x" << s.H;
        }
    }
}

// Pictures are resampled side by side on several threads, each call cutting
// its rows into bands of its own: every call gives the bytes of the same call
// alone.
TEST(Resample, CallsSideBySideGiveTheBytesOfOneAlone)
{
    struct Case {
        int SrcW, SrcH, W, H;
    };
    // One case shrinks and one enlarges.
    const Case cases[] = {{400, 300, 205, 154}, {97, 61, 301, 203}};
    unsigned seed = 100;
    for (const Member& m : Members) {
        for (const Case& c : cases) {
            const Picture source = RandomPicture(c.SrcW, c.SrcH, m.Bpp, seed++);
            const Picture alone = RunMember(m, source, c.W, c.H);
            constexpr int Callers = 4;
            // Each thread adds only to its own slot and the slots are read after the joins, so no
            // lock is needed. The element type is int because neighbouring elements of a vector of
            // bool may share a byte.
            std::vector<int> differing(Callers, 0);
            std::vector<std::thread> callers;
            for (int t = 0; t < Callers; ++t)
                callers.emplace_back([&, t] {
                    for (int k = 0; k < 3; ++k)
                        differing[static_cast<size_t>(t)] += FirstDifference(RunMember(m, source, c.W, c.H), alone) != -1;
                });
            for (std::thread& t : callers)
                t.join();
            EXPECT_EQ(differing, std::vector<int>(Callers, 0))
                << m.Name << " " << c.SrcW << "x" << c.SrcH << " -> " << c.W << "x" << c.H;
        }
    }
}

// ----------------------------------------------------------------------------
// Properties of every member

TEST(Resample, ConstantPictureStaysConstant)
{
    const SizeCase sizes[] = {{37, 23, 10, 7}, {37, 23, 90, 50}, {37, 23, 12, 60}, {16, 16, 8, 8}};
    for (const Member& m : Members) {
        for (const int value : {0, 77, 255}) {
            for (const SizeCase& s : sizes) {
                Picture source = MakePicture(s.SrcW, s.SrcH, m.Bpp);
                // Pixels are packed, so k % Bpp is the channel. Value 255 gives 255, 39 and 79 in
                // a 24-bit picture, and with channels that differ a swap of two of them would
                // show.
                for (size_t k = 0; k < source.Px.size(); ++k)
                    source.Px[k] = static_cast<std::uint8_t>(m.Bpp == 1 ? value : (value + 40 * (k % m.Bpp)) % 256);
                const Picture got = RunMember(m, source, s.W, s.H);
                bool constant = true;
                for (int y = 0; y < got.H; ++y)
                    for (int x = 0; x < got.W; ++x)
                        for (int c = 0; c < got.Bpp; ++c)
                            constant = constant && got.At(x, y, c) == source.At(0, 0, c);
                EXPECT_TRUE(constant) << m.Name << " value " << value << " -> " << s.W << "x" << s.H;
            }
        }
    }
}

// At scale 1 the fractions are 0, so the weights are 0, 1, 0, 0 and the extra box sample counts
// for nothing. The loop covers the enlarger too, which must also return the source bytes.
TEST(Resample, BoxMembersReproduceTheSourceAtItsOwnSize)
{
    for (const Member& m : Members) {
        const Picture source = RandomPicture(31, 17, m.Bpp, 99);
        EXPECT_EQ(FirstDifference(RunMember(m, source, 31, 17), source), -1) << m.Name;
    }
}

// Halving gives each target pixel the mean of its 2 x 2 block, rounded half to
// even: 2,2,3,3 -> 2; 3,3,4,4 -> 4; 1,2,2,2 -> 2.
TEST(Resample, HalvingAveragesBlocksRoundingHalvesToEven)
{
    const int top[6] = {2, 2, 3, 3, 1, 2};
    const int bottom[6] = {3, 3, 4, 4, 2, 2};
    for (const Member& m : Members) {
        // The enlarger takes single samples, so a block mean is not what it yields.
        if (!m.BoxAveraged)
            continue;
        Picture source = MakePicture(6, 2, m.Bpp);
        for (int x = 0; x < 6; ++x)
            for (int c = 0; c < m.Bpp; ++c) {
                source.Ref(x, 0, c) = static_cast<std::uint8_t>(top[x]);
                source.Ref(x, 1, c) = static_cast<std::uint8_t>(bottom[x]);
            }
        const Picture got = RunMember(m, source, 3, 1);
        for (int c = 0; c < m.Bpp; ++c) {
            EXPECT_EQ(got.At(0, 0, c), 2) << m.Name;
            EXPECT_EQ(got.At(1, 0, c), 4) << m.Name;
            EXPECT_EQ(got.At(2, 0, c), 2) << m.Name;
        }
    }
}

// A 2 x 2 picture (101 200 / 40 0) enlarged to 4 x 4. Along each axis the target
// pixels sit at 0, 0.5, 1 and 1.5 source pixels; at 0.5 the kernel gives
// -0.125, 0.625, 0.625, -0.125 and the edge repeats, so the values before
// rounding are
//    101      150.5    200    212.375
//     70.5     85.25   100    103.6875
//     40       20        0     -5
//     32.375    3.6875 -25    -32.171875
// The cubic box members clamp and round halves to even; the enlarger adds 0.5
// and truncates; the bilinear members see only the two neighbours.
TEST(Resample, TwoByTwoEnlargedMatchesHandComputedPixels)
{
    // The tables are indexed [y][x]. Ties tell the rounding rules apart: 70.5 is 70 in the box
    // tables and 71 for the enlarger. In the bilinear one the last column and row repeat the edge
    // pixel instead of overshooting.
    const int cubicBox[4][4] = {{101, 150, 200, 212}, {70, 85, 100, 104}, {40, 20, 0, 0}, {32, 4, 0, 0}};
    const int enlarge[4][4] = {{101, 151, 200, 212}, {71, 85, 100, 104}, {40, 20, 0, 0}, {32, 4, 0, 0}};
    const int bilinear[4][4] = {{101, 150, 200, 200}, {70, 85, 100, 100}, {40, 20, 0, 0}, {40, 20, 0, 0}};
    struct Expectation {
        const char* Name;
        const int (*Pixels)[4];
    };
    const Expectation expectations[] = {
        {"ResampleBicubic24", cubicBox},  {"ShrinkBicubic24", cubicBox},      {"ResampleBicubic32", cubicBox},
        {"ResampleBicubic8", cubicBox},   {"EnlargeBicubic24", enlarge},      {"Resample24BitBitmap", bilinear},
        {"Resample8BitBitmap", bilinear},
    };
    for (const Expectation& e : expectations) {
        const Member& m = MemberNamed(e.Name);
        Picture source = MakePicture(2, 2, m.Bpp);
        const int values[2][2] = {{101, 200}, {40, 0}};
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 2; ++x)
                for (int c = 0; c < m.Bpp; ++c)
                    source.Ref(x, y, c) = static_cast<std::uint8_t>(values[y][x]);
        const Picture got = RunMember(m, source, 4, 4);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
                for (int c = 0; c < m.Bpp; ++c)
                    EXPECT_EQ(got.At(x, y, c), e.Pixels[y][x]) << e.Name << " at " << x << "," << y << " channel " << c;
    }
}

// A sharp black-to-white edge overshoots under the cubic kernel; each sample is
// limited to 0..255 before it is weighted and averaged. Shrinking 6 pixels to 4
// (scale 1.5) averages a sample at the pixel's own position with one a pixel
// further right, weighted 0.5:
//   0 255 255 0 0 255, target 1: 318.75 -> 255, plus 127.5 * 0.5, / 1.5 -> 212
//                                (without the clamp: 255)
//                      target 3: 127.5, plus 286.875 -> 255 * 0.5, / 1.5 -> 170
//                                (without the clamp: 181)
//   255 0 0 255 255 255, target 1: -63.75 -> 0, plus 127.5 * 0.5, / 1.5 -> 42
//                                (without the clamp: 0)
TEST(Resample, CubicOvershootIsClampedBeforeAveraging)
{
    struct Case {
        int Source[6];
        int Target;
        int Want;
    };
    // The first and last cases end in ties, 318.75 / 1.5 = 212.5 and 63.75 / 1.5 = 42.5, which
    // round to the even 212 and 42. Target 3 starts at source position 4.5 and so also depends on
    // the repeated right edge.
    const Case cases[] = {{{0, 255, 255, 0, 0, 255}, 1, 212},
                          {{0, 255, 255, 0, 0, 255}, 3, 170},
                          {{255, 0, 0, 255, 255, 255}, 1, 42}};
    for (const char* name : {"ResampleBicubic24", "ShrinkBicubic24", "ResampleBicubic32", "ResampleBicubic8"}) {
        const Member& m = MemberNamed(name);
        for (const Case& c : cases) {
            Picture source = MakePicture(6, 1, m.Bpp);
            for (int x = 0; x < 6; ++x)
                for (int ch = 0; ch < m.Bpp; ++ch)
                    source.Ref(x, 0, ch) = static_cast<std::uint8_t>(c.Source[x]);
            const Picture got = RunMember(m, source, 4, 1);
            for (int ch = 0; ch < m.Bpp; ++ch)
                EXPECT_EQ(got.At(c.Target, 0, ch), c.Want) << name << " target " << c.Target;
        }
    }
}

// The enlarger limits its result: 0 255 255 0 doubled gives 318.75 between the
// two whites and -31.875 past the last black.
TEST(EnlargeBicubic24, OvershootIsClamped)
{
    Picture source = MakePicture(4, 1, 3);
    const int values[4] = {0, 255, 255, 0};
    for (int x = 0; x < 4; ++x)
        for (int c = 0; c < 3; ++c)
            source.Ref(x, 0, c) = static_cast<std::uint8_t>(values[x]);
    // The target is two rows high because a side of 1 makes the enlarger copy nearest pixels
    // instead of using the kernel. Both rows come from the single source row, so they are equal.
    const Picture got = RunMember(MemberNamed("EnlargeBicubic24"), source, 8, 2);
    for (int y = 0; y < 2; ++y) {
        EXPECT_EQ(got.At(1, y, 0), 128); // 127.5 + 0.5
        EXPECT_EQ(got.At(3, y, 0), 255);
        EXPECT_EQ(got.At(7, y, 0), 0);
    }
}

// Target 2x maps to source x exactly, where the fraction is 0 and the kernel gives weight 1 to
// that pixel and 0 to its neighbours.
TEST(EnlargeBicubic24, DoublingKeepsEvenTargetsOnTheirSourcePixels)
{
    const Picture source = RandomPicture(21, 14, 3, 5);
    const Picture got = RunMember(MemberNamed("EnlargeBicubic24"), source, 42, 28);
    bool same = true;
    for (int y = 0; y < 14; ++y)
        for (int x = 0; x < 21; ++x)
            for (int c = 0; c < 3; ++c)
                same = same && got.At(2 * x, 2 * y, c) == source.At(x, y, c);
    EXPECT_TRUE(same);
}

// With a target side of 1 the enlarger copies pixels, and the side of 1 takes the middle of the
// source: index 2 of 5. The other axis maps by position, so in the 1 x 10 result row 7 comes from
// source row 3.
TEST(EnlargeBicubic24, SideOfOneTakesTheNearestPixels)
{
    const Picture source = RandomPicture(5, 5, 3, 6);
    const Picture centre = RunMember(MemberNamed("EnlargeBicubic24"), source, 1, 1);
    for (int c = 0; c < 3; ++c)
        EXPECT_EQ(centre.At(0, 0, c), source.At(2, 2, c));
    const Picture row = RunMember(MemberNamed("EnlargeBicubic24"), source, 5, 1);
    EXPECT_EQ(FirstDifference(row, [&] {
                  Picture middle = MakePicture(5, 1, 3);
                  for (int x = 0; x < 5; ++x)
                      for (int c = 0; c < 3; ++c)
                          middle.Ref(x, 0, c) = static_cast<std::uint8_t>(source.At(x, 2, c));
                  return middle;
              }()),
              -1);
    const Picture column = RunMember(MemberNamed("EnlargeBicubic24"), source, 1, 10);
    for (int y = 0; y < 10; ++y)
        EXPECT_EQ(column.At(0, y, 1), source.At(2, y / 2, 1)) << y;
}

// ----------------------------------------------------------------------------
// Destinations

TEST(Resample, DestinationTakesFormatSizeAndKeepsItsPalette)
{
    QVector<QRgb> sepia(256);
    for (int v = 0; v < 256; ++v)
        sepia[v] = qRgb(v, v * 3 / 4, v / 2);
    for (const Member& m : Members) {
        const Bitmap src = ToBitmap(RandomPicture(20, 10, m.Bpp, 7));
        // A destination of another format and size, with a palette of its own.
        Bitmap dst(3, 3, m.Bpp == 1 ? PixelFormat::pf24bit : PixelFormat::pf8bit);
        // The palette is set on colour destinations too, as it must survive the change of format
        // and size whatever the pixel format.
        dst.SetPalette(sepia);
        ASSERT_TRUE(m.Fn(src, dst, 15, 12)) << m.Name;
        EXPECT_EQ(dst.Format(), FormatOf(m.Bpp)) << m.Name;
        EXPECT_EQ(dst.Width(), 15) << m.Name;
        EXPECT_EQ(dst.Height(), 12) << m.Name;
        EXPECT_EQ(dst.Palette(), sepia) << m.Name;
        // Same result as into a fresh destination.
        Bitmap fresh;
        ASSERT_TRUE(m.Fn(src, fresh, 15, 12));
        EXPECT_EQ(FirstDifference(FromBitmap(dst), FromBitmap(fresh)), -1) << m.Name;
    }
}

// The target size differs from the source on both sides, one smaller and one larger, so the bitmap
// has to change shape while it is also the input. A run into a separate bitmap gives the expected
// bytes.
TEST(Resample, SourceAndDestinationMayBeTheSameBitmap)
{
    for (const Member& m : Members) {
        const Picture picture = RandomPicture(30, 20, m.Bpp, 8);
        Bitmap separate;
        ASSERT_TRUE(m.Fn(ToBitmap(picture), separate, 17, 23));
        Bitmap same = ToBitmap(picture);
        ASSERT_TRUE(m.Fn(same, same, 17, 23)) << m.Name;
        EXPECT_EQ(FirstDifference(FromBitmap(same), FromBitmap(separate)), -1) << m.Name;
    }
}

TEST(Resample, BadInputFailsAndLeavesTheDestinationAlone)
{
    for (const Member& m : Members) {
        const Bitmap good = ToBitmap(RandomPicture(8, 6, m.Bpp, 9));
        // 32 bit for the 24-bit members and 24 bit for the rest, so it never matches what the
        // member accepts.
        const Bitmap wrongFormat = ToBitmap(RandomPicture(8, 6, m.Bpp == 3 ? 4 : 3, 9));
        // The format is the accepted one, which leaves the zero size as the only reason to fail.
        const Bitmap empty(0, 0, FormatOf(m.Bpp));
        struct BadCase {
            const Bitmap* Src;
            int W, H;
        };
        for (const BadCase& c : {BadCase{&good, 0, 5}, BadCase{&good, 5, 0}, BadCase{&good, -3, 5},
                                 BadCase{&good, 5, -1}, BadCase{&wrongFormat, 5, 5}, BadCase{&empty, 5, 5}}) {
            // The destination starts with known content so that a failed call which had already
            // resized, reformatted or written to it would be noticed.
            Bitmap dst(4, 4, PixelFormat::pf24bit);
            dst.Fill(RgbColor(1, 2, 3));
            const Picture before = FromBitmap(dst);
            EXPECT_FALSE(m.Fn(*c.Src, dst, c.W, c.H)) << m.Name << " " << c.W << "x" << c.H;
            EXPECT_EQ(dst.Format(), PixelFormat::pf24bit) << m.Name;
            EXPECT_EQ(FirstDifference(FromBitmap(dst), before), -1) << m.Name;
        }
    }
}

// The target has 2^40 pixels, a tebibyte even at one byte each, and its pixel count wraps to 0 in
// 32-bit arithmetic. The member has to report this by returning false; an exception leaving it
// would fail the test as well.
TEST(Resample, SizeBeyondMemoryFails)
{
    for (const Member& m : Members) {
        const Bitmap src = ToBitmap(RandomPicture(8, 6, m.Bpp, 10));
        Bitmap dst;
        EXPECT_FALSE(m.Fn(src, dst, 1 << 20, 1 << 20)) << m.Name;
    }
}

// ----------------------------------------------------------------------------
// ResizeBitmap

TEST(ResizeBitmap, PicksTheMemberByFormatAndDirection)
{
    struct Case {
        int Bpp;
        int W, H;
        MemberFn Expected;
        MemberFn Other; // a member that would give another picture, or nullptr
    };
    // Sources are 100 x 50. For 24 bit, one shrinking side is enough to choose ShrinkBicubic24, as
    // in 120 x 40; a side that stays the same, as in 100 x 60, still counts as growing.
    const Case cases[] = {
        {3, 120, 40, ShrinkBicubic24, EnlargeBicubic24},  // one side shrinks
        {3, 80, 50, ShrinkBicubic24, EnlargeBicubic24},   // width shrinks
        {3, 100, 60, EnlargeBicubic24, ShrinkBicubic24},  // only grows
        {3, 230, 101, EnlargeBicubic24, ShrinkBicubic24}, // both grow
        {1, 120, 40, ResampleBicubic8, Resample8BitBitmap},
        {1, 100, 60, ResampleBicubic8, Resample8BitBitmap},
        {4, 120, 40, ResampleBicubic32, nullptr},
        {4, 100, 60, ResampleBicubic32, nullptr},
    };
    for (const Case& c : cases) {
        const Picture picture = RandomPicture(100, 50, c.Bpp, 11);
        Bitmap resized = ToBitmap(picture);
        ASSERT_TRUE(ResizeBitmap(resized, c.W, c.H)) << c.Bpp << " " << c.W << "x" << c.H;
        Bitmap expected;
        ASSERT_TRUE(c.Expected(ToBitmap(picture), expected, c.W, c.H));
        EXPECT_EQ(FirstDifference(FromBitmap(resized), FromBitmap(expected)), -1) << c.Bpp << " " << c.W << "x" << c.H;
        // Without this check a case would pass for either member if both happened to give the same
        // picture, and so prove nothing about the choice.
        if (c.Other) {
            Bitmap other;
            ASSERT_TRUE(c.Other(ToBitmap(picture), other, c.W, c.H));
            EXPECT_NE(FirstDifference(FromBitmap(resized), FromBitmap(other)), -1) << c.Bpp << " " << c.W << "x" << c.H;
        }
    }
}

// A refused size leaves the bitmap's pixels as they were, while asking for the current size
// succeeds without changing them. An empty bitmap cannot be resized at all.
TEST(ResizeBitmap, SizeBelowOneFailsAndCurrentSizeIsKept)
{
    const Picture picture = RandomPicture(100, 50, 3, 12);
    for (const auto& size : {std::pair{0, 50}, std::pair{100, 0}, std::pair{-1, -1}}) {
        Bitmap b = ToBitmap(picture);
        EXPECT_FALSE(ResizeBitmap(b, size.first, size.second));
        EXPECT_EQ(FirstDifference(FromBitmap(b), picture), -1);
    }
    Bitmap b = ToBitmap(picture);
    EXPECT_TRUE(ResizeBitmap(b, 100, 50));
    EXPECT_EQ(FirstDifference(FromBitmap(b), picture), -1);

    Bitmap empty;
    EXPECT_FALSE(ResizeBitmap(empty, 10, 10));
}

// A window of the resized picture is made alone with the bytes the whole has
// there, in every format, growing, shrinking, to a side of 1 and at the
// picture's own size; a window outside the size is refused.
TEST(ResizeBitmap, AWindowHasTheBytesOfTheWholeThere)
{
    struct Case {
        int Bpp;
        int W, H;
        QRect Window;
    };
    // Several windows touch the limits: the last row of 80 x 50, the last column of 400 x 90 and
    // the full 70 x 30 picture. Window coordinates refer to the resized picture, not the source.
    const Case cases[] = {
        {3, 230, 101, QRect(37, 11, 120, 60)}, {3, 80, 50, QRect(0, 49, 80, 1)},  {3, 100, 50, QRect(3, 4, 5, 6)},
        {3, 1, 70, QRect(0, 20, 1, 30)},       {1, 400, 90, QRect(399, 0, 1, 90)}, {1, 60, 20, QRect(10, 5, 40, 10)},
        {1, 100, 50, QRect(50, 25, 50, 25)},   {4, 300, 150, QRect(100, 0, 150, 149)}, {4, 70, 30, QRect(0, 0, 70, 30)},
    };
    for (const Case& c : cases) {
        const Picture picture = RandomPicture(100, 50, c.Bpp, 14);
        Bitmap whole = ToBitmap(picture);
        ASSERT_TRUE(ResizeBitmap(whole, c.W, c.H));
        Bitmap part;
        ASSERT_TRUE(ResizeBitmapPart(ToBitmap(picture), part, c.W, c.H, c.Window))
            << c.Bpp << " " << c.W << "x" << c.H;
        // Fatal, because comparing the bytes makes sense only once the sizes agree.
        ASSERT_EQ(QSize(part.Width(), part.Height()), c.Window.size());
        EXPECT_EQ(part.Format(), whole.Format());
        EXPECT_EQ(FirstDifference(FromBitmap(part), FromBitmap(whole.Copy(c.Window))), -1)
            << c.Bpp << " " << c.W << "x" << c.H;
    }
    Bitmap part;
    const Bitmap source = ToBitmap(RandomPicture(10, 10, 3, 15));
    // This window would span 15 to 24 on each axis while the picture ends at 19, so overlapping in
    // part is not enough. The default QRect below is empty and is refused too.
    EXPECT_FALSE(ResizeBitmapPart(source, part, 20, 20, QRect(15, 15, 10, 10)));
    EXPECT_FALSE(ResizeBitmapPart(source, part, 20, 20, QRect()));
}

TEST(ResizeBitmap, GreyPaletteSurvives)
{
    Bitmap b = ToBitmap(RandomPicture(40, 30, 1, 13));
    // ToBitmap sets no palette, so the grey one has to be applied before resizing for the last
    // check to mean anything.
    ApplyGrayPalette(b);
    ASSERT_TRUE(ResizeBitmap(b, 20, 45));
    EXPECT_EQ(b.Format(), PixelFormat::pf8bit);
    EXPECT_TRUE(IsGrayPalette(b.Palette()));
}

} // namespace
