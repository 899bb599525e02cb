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
