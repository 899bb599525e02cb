/*
 * Fills seven lookup tables in one double loop, so a single index serves the same pair of values
 * in each of them. The initialiser of a file-level constant runs the fill during start-up; until
 * then the arrays hold zeros, so static initialisers in other source files must not read them.
 */
#include "imaging/BlendTables.h"

#include "platform/DelphiMath.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

std::uint8_t MulHalfUpTable[BlendTableSize];
std::uint8_t AddClampTable[BlendTableSize];
std::uint8_t DifferenceTable[BlendTableSize];
std::uint8_t MultiplyTable[BlendTableSize];
std::uint8_t ScreenTable[BlendTableSize];
std::uint8_t SumMinus128Table[BlendTableSize];
std::uint8_t OverlayTable[BlendTableSize];

namespace {

// Clamps before narrowing, so 300 becomes 255 rather than wrapping to 44.
std::uint8_t ToByte(std::int64_t v)
{
    return static_cast<std::uint8_t>(std::clamp<std::int64_t>(v, 0, 255));
}

// The tables are there before anything blends.
const bool BlendTablesBuilt = (BuildBlendTables(), true);

} // namespace

void BuildBlendTables()
{
    // Extended precision, rounding halves to even where a value is rounded.
    for (int a = 0; a < 256; ++a) {
        const long double fa = a;
        for (int b = 0; b < 256; ++b) {
            const long double fb = b;
            const std::size_t i = static_cast<std::size_t>(a) * 256 + static_cast<std::size_t>(b);
            MulHalfUpTable[i] = ToByte(DelphiTrunc(fa * (fb / 255.0L) + 0.5L));
            AddClampTable[i] = ToByte(a + b);
            DifferenceTable[i] = ToByte(std::abs(a - b));
            MultiplyTable[i] = ToByte(DelphiRound(fa * fb / 255.0L));
            ScreenTable[i] = ToByte(DelphiRound(fa + fb - fa * fb / 255.0L));
            SumMinus128Table[i] = ToByte(a + b - 128);
            // Base 128 still takes the multiply branch: with b = 255 it gives 257, which ToByte
            // holds to 255.
            if (a <= 128)
                OverlayTable[i] = ToByte(DelphiRound(512.0L * (fa / 255.0L) * (fb / 255.0L)));
            else
                OverlayTable[i] = ToByte(255 - DelphiRound(512.0L * (1.0L - fa / 255.0L) * (1.0L - fb / 255.0L)));
        }
    }
}
