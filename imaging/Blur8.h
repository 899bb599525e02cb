#pragma once
// Gaussian blur of 8-bit bitmaps (masks, alpha planes, text outlines): a
// separable kernel cut to the taps that still matter at 8-bit precision,
// rows first, then columns, edge pixels repeated beyond the border, results
// rounded halves-to-even and limited to 0..255.
#include <cstdint>

class Bitmap;

// The kernel of one blur. Weights[j + BlurKernelMid] is the weight of offset
// j (-16..16); only offsets -Size..Size take part.
constexpr int BlurKernelMid = 16;

struct TBlurKernel {
    std::uint8_t Size = 1;  // half-width in use, 1..15
    float Weights[2 * BlurKernelMid + 1] = {};

    float Weight(int offset) const { return Weights[offset + BlurKernelMid]; }
};

// Fills the kernel for the radius (the Gaussian's sigma). The tails are cut
// until the removed mass reaches granularity / (2 * maxData); the kept taps
// are normalised to sum 1. A radius of 0 or one that is not finite gives a
// kernel that keeps every pixel as it is.
void BuildBlurKernel(TBlurKernel& kernel, double radius, double maxData, double dataGranularity);

// Blurs an 8-bit bitmap in place (the palette is not touched). False, with
// the bitmap unchanged, for an empty bitmap, one that is not 8 bits per
// pixel, a radius of 0 or not finite, or when memory runs out. A negative
// radius blurs as its absolute value.
bool GaussianBlur8(Bitmap& bitmap, double radius);
