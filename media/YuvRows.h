#pragma once
// BT.601 BGR to YUV 4:2:0 in 16-bit fixed point, one pair of rows at a time:
// studio range (16..235, 16..240) or the full range of JPEG pictures. The
// weights of each row add up to 65536 (luma) or 0 (chroma), so grey stays
// grey exactly. Processors with 256-bit vectors run a vector form of the same
// integer arithmetic; the bytes are the same.
#include <cstdint>

struct YuvWeights {
    int YB, YG, YR, YOffset;
    int UB, UG, UR;
    int VB, VG, VR;
};
inline constexpr YuvWeights StudioWeights{6416, 33039, 16829, 16 << 16, 28784, -19071, -9713, -4681, -24103, 28784};
inline constexpr YuvWeights FullWeights{7471, 38470, 19595, 0, 32768, -21709, -11059, -5329, -27439, 32768};

// One pair of BGR rows (the second may be the first again) into two luma rows
// and one row of each chroma plane; chroma is the 2 × 2 average, rounded (an
// odd last column pairs with itself).
void BgrRowsToYuv420(const std::uint8_t* row0, const std::uint8_t* row1, int width, const YuvWeights& w,
                     std::uint8_t* y0, std::uint8_t* y1, std::uint8_t* u, std::uint8_t* v);
