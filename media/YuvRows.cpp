#include "media/YuvRows.h"

#include <algorithm>
#include <cstddef>
#include <vector>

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
    LumaRow(row0, width, w.YB, w.YG, w.YR, offset, y0);
    // An odd last row gives the same luma twice, into the same row.
    if (y1 != y0 || row1 != row0)
        LumaRow(row1, width, w.YB, w.YG, w.YR, offset, y1);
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
