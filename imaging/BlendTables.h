#pragma once
// Look-up tables of the layer compositor: one entry a pair of 8-bit values,
// laid out [a][b] at a * 256 + b, where a is the channel of the picture below
// (the base) and b the channel of the layer being blended or an 8-bit opacity.
// They replace a multiplication and a division per channel by one look-up.
// Filled when the program starts; BuildBlendTables may be run again at any
// time while no blending runs and stores the same values.
#include <cstddef>
#include <cstdint>

inline constexpr std::size_t BlendTableSize = 65536;

// a·b/255 rounded half up: weighting a channel by an opacity.
extern std::uint8_t MulHalfUpTable[BlendTableSize];
// min(a + b, 255): saturating sum of two weighted parts.
extern std::uint8_t AddClampTable[BlendTableSize];
// |a - b|.
extern std::uint8_t DifferenceTable[BlendTableSize];
// a·b/255 rounded.
extern std::uint8_t MultiplyTable[BlendTableSize];
// a + b - a·b/255 rounded.
extern std::uint8_t ScreenTable[BlendTableSize];
// a + b - 128 held to 0..255.
extern std::uint8_t SumMinus128Table[BlendTableSize];
// Overlay with a as the base.
extern std::uint8_t OverlayTable[BlendTableSize];

void BuildBlendTables();
