#pragma once
// One row of a picture laid over another at a fixed opacity: every byte is
// Round(src × alpha + (1 − alpha) × under), halves to even, worked out in
// double precision. Processors with 256-bit vectors do that arithmetic
// directly, several bytes at once; others look each pair up in a table built
// for the opacity. Both give the same bytes.
#include <cstdint>

void BlendRowOpacity(const std::uint8_t* src, const std::uint8_t* under, std::uint8_t* dst, int bytes, double alpha);

// The same bytes as BlendRowOpacity at the opacity double(part) / whole, the
// fade's frame part of whole, for 0 <= part <= whole. Worked out in integers
// where that gives the same byte (everywhere but exact halves, which only an
// even whole has), so a fade costs less than the double arithmetic.
void BlendRowFraction(const std::uint8_t* src, const std::uint8_t* under, std::uint8_t* dst, int bytes, int part,
                      int whole);
