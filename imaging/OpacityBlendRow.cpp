#include "imaging/OpacityBlendRow.h"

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
// M = 2(s·p + d·(w − p)) + w and D = 2w. M < 2^20, so it and M + ½ are exact
// in single precision; the quotient (M + ½)/D lies at least 1/(4w) from a
// whole number, four times the rounding error of the quotient (at most
// 2^-15), so truncating it gives the floor exactly. Away from exact halves (D
// divides M) that is the byte the double arithmetic rounds to: its error is
// below 10^-13, the distance to a half at least 1/(2w). Groups of 16 bytes
// holding a half are blended by the double arithmetic instead.
__attribute__((target("avx2"))) void BlendRowFractionVector(const std::uint8_t* __restrict src,
                                                            const std::uint8_t* __restrict under,
                                                            std::uint8_t* __restrict dst, int bytes, int part,
                                                            int whole)
{
    const double alpha = static_cast<double>(part) / whole;
    const __m256i weights = _mm256_set1_epi32(static_cast<int>((static_cast<unsigned>(2 * (whole - part)) << 16)
                                                               | static_cast<unsigned>(2 * part)));
    const __m256i offset = _mm256_set1_epi32(whole);
    const __m256 oneHalf = _mm256_set1_ps(0.5f);
    const __m256 divisor = _mm256_set1_ps(static_cast<float>(2 * whole));
    const __m256 inverse = _mm256_set1_ps(1.0f / static_cast<float>(2 * whole));
    int i = 0;
    for (; i + 16 <= bytes; i += 16) {
        const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(under + i));
        __m256i q[2];
        __m256 halves = _mm256_setzero_ps();
        for (int h = 0; h < 2; ++h) {
            // src and under interleaved as 16-bit pairs: one multiply-add each.
            const __m128i pairs = h == 0 ? _mm_unpacklo_epi8(s, d) : _mm_unpackhi_epi8(s, d);
            const __m256i m = _mm256_add_epi32(_mm256_madd_epi16(_mm256_cvtepu8_epi16(pairs), weights), offset);
            const __m256 mf = _mm256_cvtepi32_ps(m);
            const __m256 rounded = _mm256_round_ps(_mm256_mul_ps(_mm256_add_ps(mf, oneHalf), inverse),
                                                 _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC);
            halves = _mm256_or_ps(halves, _mm256_cmp_ps(_mm256_mul_ps(rounded, divisor), mf, _CMP_EQ_OQ));
            q[h] = _mm256_cvttps_epi32(rounded);
        }
        if (_mm256_movemask_ps(halves) != 0) {
            BlendRowVector(src + i, under + i, dst + i, 16, alpha);
            continue;
        }
        const __m256i words = _mm256_permute4x64_epi64(_mm256_packus_epi32(q[0], q[1]), _MM_SHUFFLE(3, 1, 2, 0));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i),
                         _mm_packus_epi16(_mm256_castsi256_si128(words), _mm256_extracti128_si256(words, 1)));
    }
    if (i < bytes)
        BlendRowVector(src + i, under + i, dst + i, bytes - i, alpha);
}

bool HasVectorUnit()
{
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}

} // namespace

void BlendRowOpacity(const std::uint8_t* src, const std::uint8_t* under, std::uint8_t* dst, int bytes, double alpha)
{
    if (bytes <= 0)
        return;
    // In place (dst is under or src) the table serves: the vector code is
    // told that its rows do not overlap.
    if (HasVectorUnit() && alpha >= 0 && alpha <= 1 && dst != under && dst != src)
        BlendRowVector(src, under, dst, bytes, alpha);
    else
        BlendRowTable(src, under, dst, bytes, alpha);
}

void BlendRowFraction(const std::uint8_t* src, const std::uint8_t* under, std::uint8_t* dst, int bytes, int part,
                      int whole)
{
    if (bytes <= 0)
        return;
    if (HasVectorUnit() && whole > 0 && whole <= MaxFractionWhole && part >= 0 && part <= whole && dst != under
        && dst != src)
        BlendRowFractionVector(src, under, dst, bytes, part, whole);
    else
        BlendRowOpacity(src, under, dst, bytes, static_cast<double>(part) / whole);
}
