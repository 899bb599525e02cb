#pragma once
// Feathering blur: softens an 8-bit grey bitmap in place with a separable
// Gaussian filter that runs on integer table look-ups. The layer styles use it
// on the effect masks they derive from a layer's alpha. Nothing in the filter
// rounds: table entries and the final shift truncate, so a uniform area loses
// a level on each pass.
#include <cstdint>
#include <memory>

class Bitmap;

// Largest tap offset the records can hold.
constexpr int FeatherMaxOffset = 100;
// Entries of a look-up row: the sum of two pixels, 0..510, and two spare.
constexpr int FeatherLookupSize = 513;

// Normalised Gaussian weights; Weights[i + FeatherMaxOffset] is the weight of
// offset i (-100..100); only offsets -Radius..Radius are kept.
struct FeatherKernel {
    std::uint8_t Radius = 0;
    float Weights[2 * FeatherMaxOffset + 1] = {};

    float Weight(int offset) const { return Weights[offset + FeatherMaxOffset]; }
};

// Look-up rows of the kernel: Row(k)[m] is m * 256 * weight of offset k,
// truncated (kept in 16 bits). Only rows -Radius..Radius are filled.
struct FeatherTable {
    std::uint8_t Radius = 0;
    std::uint16_t Lookup[2 * FeatherMaxOffset + 1][FeatherLookupSize] = {};

    const std::uint16_t* Row(int offset) const { return Lookup[offset + FeatherMaxOffset]; }
    std::uint16_t* Row(int offset) { return Lookup[offset + FeatherMaxOffset]; }
};

// The index of the last pixel of the lines FeatherLine filters: width - 1
// while rows are filtered, height - 1 while columns are. One per thread, so
// blurs on different threads do not disturb each other.
extern thread_local int FeatherLastIndex;

// Fills the kernel and its table for sigma. The tails are cut while the mass
// taken away stays below tolerance / (2 * maxLevel); the radius ends between 1
// and 99. A sigma of 0 or one that is not finite gives a kernel that keeps
// every pixel as it is.
void BuildFeatherKernel(FeatherKernel& kernel, FeatherTable& table, double sigma, double maxLevel, double tolerance);

// Filters the FeatherLastIndex + 1 bytes at line, edge pixels repeated beyond
// both ends; the results are built in scratch (at least as long) and then
// copied over the line.
void FeatherLine(std::uint8_t* line, const FeatherTable& table, std::uint8_t* scratch);

// Blurs an 8-bit bitmap in place, rows first, then columns. False, with the
// bitmap unchanged, for an empty bitmap, one that is not 8 bits per pixel, a
// sigma that is not above 0 or not finite, or when memory runs out.
bool FeatherBlur8(Bitmap& bitmap, double sigma);
