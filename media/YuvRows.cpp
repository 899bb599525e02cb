#include "media/YuvRows.h"

#include "platform/CpuFeatures.h"

#include <algorithm>
#include <cstddef>
#include <vector>

#include <immintrin.h>

namespace {

std::uint8_t Clip8(int v) { return static_cast<std::uint8_t>(std::clamp(v, 0, 255)); }

// The loops below are written so that the compiler vectorises them: plain
// strides, no aliasing, no clamped indices inside.

__attribute__((target_clones("avx2", "default"))) void LumaRow(const std::uint8_t* __restrict bgr, int width,
                                                               int yb, int yg, int yr, int offset,
                                                               std::uint8_t* __restrict y)
{
    // Luma weights add up to at most 65536: no clipping is needed.
    for (int x = 0; x < width; ++x)
        y[x] = static_cast<std::uint8_t>((yb * bgr[3 * x] + yg * bgr[3 * x + 1] + yr * bgr[3 * x + 2] + offset) >> 16);
}

// The same luma, 16 pixels a step, for weights a 16-bit multiply-add can
// take: blue and red weights below 2^15, green below 2^16. Each 32-bit lane
// gets a pixel's blue and green as 16-bit halves (b + g·2^16), multiplied and
// added with the weights (blue, green − 2^16) in one instruction; the lane
// itself with blue masked off adds g·2^16 back, and red comes from a second
// multiply-add against (red, 0). All sums stay below 2^31. Returns the pixels
// done; the rest are left to the plain loop. Loads reach 4 bytes past the
// 16th pixel, so the last steps leave two pixels to spare.
__attribute__((target("avx2"))) int LumaRowWide(const std::uint8_t* __restrict bgr, int width, int yb, int yg,
                                                int yr, int offset, std::uint8_t* __restrict y)
{
    if (yb < 0 || yb > 32767 || yr < 0 || yr > 32767 || yg < 0 || yg > 65535)
        return 0;
    const int greenHigh = yg > 32767 ? 65536 : 0;
    const __m256i blueGreen = _mm256_setr_epi8(0, -1, 1, -1, 3, -1, 4, -1, 6, -1, 7, -1, 9, -1, 10, -1, //
                                               0, -1, 1, -1, 3, -1, 4, -1, 6, -1, 7, -1, 9, -1, 10, -1);
    const __m256i redOnly = _mm256_setr_epi8(2, -1, -1, -1, 5, -1, -1, -1, 8, -1, -1, -1, 11, -1, -1, -1, //
                                             2, -1, -1, -1, 5, -1, -1, -1, 8, -1, -1, -1, 11, -1, -1, -1);
    const __m256i blueGreenWeights =
        _mm256_set1_epi32(static_cast<int>((static_cast<unsigned>(yg - greenHigh) << 16) | static_cast<unsigned>(yb)));
    const __m256i redWeights = _mm256_set1_epi32(yr);
    const __m256i greenKept = _mm256_set1_epi32(greenHigh != 0 ? static_cast<int>(0xFFFF0000u) : 0);
    const __m256i add = _mm256_set1_epi32(offset);
    auto eight = [&](const std::uint8_t* p) __attribute__((target("avx2"), always_inline)) {
        const __m256i pixels = _mm256_inserti128_si256(
            _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))),
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 12)), 1);
        const __m256i bg = _mm256_shuffle_epi8(pixels, blueGreen);
        const __m256i r = _mm256_shuffle_epi8(pixels, redOnly);
        __m256i sum = _mm256_add_epi32(_mm256_madd_epi16(bg, blueGreenWeights), _mm256_madd_epi16(r, redWeights));
        sum = _mm256_add_epi32(_mm256_add_epi32(sum, _mm256_and_si256(bg, greenKept)), add);
        return _mm256_srli_epi32(sum, 16);
    };
    int x = 0;
    for (; x + 18 <= width; x += 16) {
        const __m256i words =
            _mm256_permute4x64_epi64(_mm256_packus_epi32(eight(bgr + 3 * x), eight(bgr + 3 * x + 24)),
                                     _MM_SHUFFLE(3, 1, 2, 0));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(y + x),
                         _mm_packus_epi16(_mm256_castsi256_si128(words), _mm256_extracti128_si256(words, 1)));
    }
    return x;
}

// Luma of a row, through the wide loop where it serves.
void Luma(const std::uint8_t* bgr, int width, int yb, int yg, int yr, int offset, std::uint8_t* y)
{
    const int done = HasAvx2() ? LumaRowWide(bgr, width, yb, yg, yr, offset, y) : 0;
    if (done < width)
        LumaRow(bgr + 3 * done, width - done, yb, yg, yr, offset, y + done);
}

// Each channel of the two rows added, column by column.
__attribute__((target_clones("avx2", "default"))) void ColumnSums(const std::uint8_t* __restrict a,
                                                                  const std::uint8_t* __restrict b, int width,
                                                                  std::uint16_t* __restrict sb,
                                                                  std::uint16_t* __restrict sg,
                                                                  std::uint16_t* __restrict sr)
{
    for (int x = 0; x < width; ++x) {
        sb[x] = static_cast<std::uint16_t>(a[3 * x] + b[3 * x]);
        sg[x] = static_cast<std::uint16_t>(a[3 * x + 1] + b[3 * x + 1]);
        sr[x] = static_cast<std::uint16_t>(a[3 * x + 2] + b[3 * x + 2]);
    }
}

// Sums of four pixels: the weights are shifted two places further.
inline std::uint8_t Chroma(int wb, int wg, int wr, int b, int g, int r)
{
    return Clip8((wb * b + wg * g + wr * r + (128 << 18) + (1 << 17)) >> 18);
}

__attribute__((target_clones("avx2", "default"))) void ChromaRow(const std::uint16_t* __restrict sb,
                                                                 const std::uint16_t* __restrict sg,
                                                                 const std::uint16_t* __restrict sr, int pairs,
                                                                 const YuvWeights& w, std::uint8_t* __restrict u,
                                                                 std::uint8_t* __restrict v)
{
    const int ub = w.UB, ug = w.UG, ur = w.UR, vb = w.VB, vg = w.VG, vr = w.VR;
    for (int cx = 0; cx < pairs; ++cx) {
        const int b = sb[2 * cx] + sb[2 * cx + 1];
        const int g = sg[2 * cx] + sg[2 * cx + 1];
        const int r = sr[2 * cx] + sr[2 * cx + 1];
        u[cx] = Chroma(ub, ug, ur, b, g, r);
        v[cx] = Chroma(vb, vg, vr, b, g, r);
    }
}

} // namespace

void BgrRowsToYuv420(const std::uint8_t* row0, const std::uint8_t* row1, int width, const YuvWeights& w,
                     std::uint8_t* y0, std::uint8_t* y1, std::uint8_t* u, std::uint8_t* v)
{
    if (width <= 0)
        return;
    const int offset = w.YOffset + 32768;
    Luma(row0, width, w.YB, w.YG, w.YR, offset, y0);
    // An odd last row gives the same luma twice, into the same row.
    if (y1 != y0 || row1 != row0)
        Luma(row1, width, w.YB, w.YG, w.YR, offset, y1);
    // Room for one more column: an odd last column is its own pair.
    static thread_local std::vector<std::uint16_t> sums;
    const std::size_t padded = static_cast<std::size_t>(width) + 1;
    if (sums.size() < 3 * padded)
        sums.resize(3 * padded);
    std::uint16_t* sb = sums.data();
    std::uint16_t* sg = sb + padded;
    std::uint16_t* sr = sg + padded;
    ColumnSums(row0, row1, width, sb, sg, sr);
    if (width % 2 != 0) {
        sb[width] = sb[width - 1];
        sg[width] = sg[width - 1];
        sr[width] = sr[width - 1];
    }
    ChromaRow(sb, sg, sr, (width + 1) / 2, w, u, v);
}
