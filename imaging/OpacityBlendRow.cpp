#include "imaging/OpacityBlendRow.h"

#include "platform/CpuFeatures.h"

#include <algorithm>
#include <array>
#include <cmath>

#include <immintrin.h>

namespace {

// table[s * 256 + d] = the blended byte of s over d, for one opacity.
const std::array<std::uint8_t, 65536>& CachedBlendTable(double alpha)
{
    static thread_local std::array<std::uint8_t, 65536> table;
    static thread_local double tableAlpha = -1;
    if (tableAlpha != alpha) {
        for (int s = 0; s < 256; ++s)
            for (int d = 0; d < 256; ++d)
                table[static_cast<std::size_t>(s * 256 + d)] =
                    static_cast<std::uint8_t>(std::clamp(std::nearbyint(s * alpha + (1.0 - alpha) * d), 0.0, 255.0));
        tableAlpha = alpha;
    }
    return table;
}

void BlendRowTable(const std::uint8_t* src, const std::uint8_t* under, std::uint8_t* dst, int bytes, double alpha)
{
    const std::array<std::uint8_t, 65536>& table = CachedBlendTable(alpha);
    for (int i = 0; i < bytes; ++i)
        dst[i] = table[static_cast<std::size_t>(src[i] * 256 + under[i])];
}

// The same expression as the table's, four bytes to a 256-bit register:
// double products and sum, converted in the default rounding mode (to
// nearest, halves to even) as nearbyint does. No fused multiply-add: each
// product is rounded on its own, as in the table (this file is built with
// contraction off for the tail).
__attribute__((target("avx2"))) void BlendRowVector(const std::uint8_t* __restrict src,
                                                    const std::uint8_t* __restrict under,
                                                    std::uint8_t* __restrict dst, int bytes, double alpha)
{
    const double keep = 1.0 - alpha;
    const __m256d a = _mm256_set1_pd(alpha);
    const __m256d k = _mm256_set1_pd(keep);
    int i = 0;
    for (; i + 16 <= bytes; i += 16) {
        __m128i quads[4];
        for (int q = 0; q < 4; ++q) {
            const __m256d s = _mm256_cvtepi32_pd(_mm_cvtepu8_epi32(_mm_loadu_si32(src + i + 4 * q)));
            const __m256d d = _mm256_cvtepi32_pd(_mm_cvtepu8_epi32(_mm_loadu_si32(under + i + 4 * q)));
            // Between 0 and 255 for an opacity between 0 and 1.
            quads[q] = _mm256_cvtpd_epi32(_mm256_add_pd(_mm256_mul_pd(s, a), _mm256_mul_pd(k, d)));
        }
        const __m128i words = _mm_packus_epi16(_mm_packs_epi32(quads[0], quads[1]), _mm_packs_epi32(quads[2], quads[3]));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), words);
    }
    for (; i < bytes; ++i)
        dst[i] = static_cast<std::uint8_t>(std::clamp(std::nearbyint(src[i] * alpha + keep * under[i]), 0.0, 255.0));
}

// Fades of at most this many frames take the integer road: the single
// precision quotient below then stays far enough from every whole number.
constexpr int MaxFractionWhole = 2048;

// Round(s × p/w + d × (w − p)/w), halves up, is floor(M / D) with
// M = 2(s·p + d·(w − p)) + w and D = 2w; worked out as the quotient of
// M' = 2M + 1 = 4(s·p + d·(w − p)) + 2w + 1 and D' = 2D, which is (M + ½)/D.
// M' < 2^21 is exact in single precision, and (M + ½)/D lies at least 1/(4w)
// from a whole number, four times the rounding error of the quotient (at most
// 2^-15), so truncating it gives the floor exactly. Away from exact halves (D
// divides M, which needs an even w) that is the byte the double arithmetic
// rounds to: its error is below 10^-13, the distance to a half at least
// 1/(2w). Groups of 32 bytes holding a half are blended by the double
// arithmetic instead.
template <bool EvenWhole>
__attribute__((target("avx2"))) void BlendRowFractionVector(const std::uint8_t* __restrict src,
                                                            const std::uint8_t* __restrict under,
                                                            std::uint8_t* __restrict dst, int bytes, int part,
                                                            int whole)
{
    const double alpha = static_cast<double>(part) / whole;
    const __m256i weights = _mm256_set1_epi32(static_cast<int>((static_cast<unsigned>(4 * (whole - part)) << 16)
                                                               | static_cast<unsigned>(4 * part)));
    const __m256i offset = _mm256_set1_epi32(2 * whole + 1);
    const __m256i divisor = _mm256_set1_epi32(4 * whole);
    const __m256i one = _mm256_set1_epi32(1);
    const __m256 inverse = _mm256_set1_ps(1.0f / static_cast<float>(4 * whole));
    const __m256i zero = _mm256_setzero_si256();
    int i = 0;
    for (; i + 32 <= bytes; i += 32) {
        const __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i));
        const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(under + i));
        // Within each 128-bit half: bytes 0-7 and 8-15 widened to 16 bits,
        // then src and under paired for one multiply-add per 32-bit lane.
        const __m256i sLow = _mm256_unpacklo_epi8(s, zero), sHigh = _mm256_unpackhi_epi8(s, zero);
        const __m256i dLow = _mm256_unpacklo_epi8(d, zero), dHigh = _mm256_unpackhi_epi8(d, zero);
        const __m256i pairs[4] = {_mm256_unpacklo_epi16(sLow, dLow), _mm256_unpackhi_epi16(sLow, dLow),
                                  _mm256_unpacklo_epi16(sHigh, dHigh), _mm256_unpackhi_epi16(sHigh, dHigh)};
        __m256i q[4];
        __m256i halves = zero;
        for (int k = 0; k < 4; ++k) {
            const __m256i m = _mm256_add_epi32(_mm256_madd_epi16(pairs[k], weights), offset);
            q[k] = _mm256_cvttps_epi32(_mm256_mul_ps(_mm256_cvtepi32_ps(m), inverse));
            if constexpr (EvenWhole)
                halves = _mm256_or_si256(
                    halves, _mm256_cmpeq_epi32(_mm256_sub_epi32(m, _mm256_mullo_epi32(q[k], divisor)), one));
        }
        if constexpr (EvenWhole) {
            if (!_mm256_testz_si256(halves, halves)) {
                BlendRowVector(src + i, under + i, dst + i, 32, alpha);
                continue;
            }
        }
        // The packs undo the widening: the bytes come out in their order.
        const __m256i bytesOut = _mm256_packus_epi16(_mm256_packus_epi32(q[0], q[1]), _mm256_packus_epi32(q[2], q[3]));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i), bytesOut);
    }
    if (i < bytes)
        BlendRowVector(src + i, under + i, dst + i, bytes - i, alpha);
}

} // namespace

void BlendRowOpacity(const std::uint8_t* src, const std::uint8_t* under, std::uint8_t* dst, int bytes, double alpha)
{
    if (bytes <= 0)
        return;
    // In place (dst is under or src) the table serves: the vector code is
    // told that its rows do not overlap.
    if (HasAvx2() && alpha >= 0 && alpha <= 1 && dst != under && dst != src)
        BlendRowVector(src, under, dst, bytes, alpha);
    else
        BlendRowTable(src, under, dst, bytes, alpha);
}

void BlendRowFraction(const std::uint8_t* src, const std::uint8_t* under, std::uint8_t* dst, int bytes, int part,
                      int whole)
{
    if (bytes <= 0)
        return;
    const bool integers = HasAvx2() && whole > 0 && whole <= MaxFractionWhole && part >= 0 && part <= whole
                          && dst != under && dst != src;
    if (!integers)
        BlendRowOpacity(src, under, dst, bytes, static_cast<double>(part) / whole);
    else if (whole % 2 == 0)
        BlendRowFractionVector<true>(src, under, dst, bytes, part, whole);
    else
        BlendRowFractionVector<false>(src, under, dst, bytes, part, whole);
}
