#pragma once
// The channel rule of each blend mode, written once for the one-alpha kernel
// (BlendPixel) and the per-channel kernels (BlendPixelEx, BlendPixelMasked).
// d is the base channel, s the source channel, a the alpha of the channel
// (0..1); mix(m) = Round(m × a + d × (1 − a)), halves to even.
#include "imaging/BlendTables.h"
#include "imaging/ImageRoutines.h"
#include "platform/DelphiMath.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kdblend {

// Nearest integer, halves to even (the processor's default rounding).
inline int RoundEven(double v)
{
#if defined(__SSE2__)
    return _mm_cvtsd_si32(_mm_set_sd(v));
#else
    return static_cast<int>(std::nearbyint(v));
#endif
}

inline int Clamp255(int v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }

inline std::uint8_t Mix(double m, int d, double a) { return static_cast<std::uint8_t>(RoundEven(m * a + d * (1.0 - a))); }

// Modes 18-21: the target colour of the whole pixel (each channel already
// held to 0..255), from source (sr, sg, sb) and base (dr, dg, db).
inline void HslTarget(int mode, int sr, int sg, int sb, int dr, int dg, int db, int& r, int& g, int& b)
{
    double sh, ss, sl, dh, ds, dl;
    RGBToHSL(static_cast<std::uint8_t>(sr), static_cast<std::uint8_t>(sg), static_cast<std::uint8_t>(sb), sh, ss, sl);
    RGBToHSL(static_cast<std::uint8_t>(dr), static_cast<std::uint8_t>(dg), static_cast<std::uint8_t>(db), dh, ds, dl);
    switch (mode) {
    case 18: HSLToRGB(r, g, b, sh, ds, dl); break;
    case 19: HSLToRGB(r, g, b, dh, ss, dl); break;
    case 20: HSLToRGB(r, g, b, dh, ds, sl); break;
    default: HSLToRGB(r, g, b, sh, ss, dl); break;
    }
    r = Clamp255(r);
    g = Clamp255(g);
    b = Clamp255(b);
}

// The light of a source for mode 13, as a single.
inline float SourceLight(int sr, int sg, int sb) { return static_cast<float>(sr + sg + sb) / 3.0f; }

// One channel of modes 0-12, 15-17 and 22-32 (mode 13 is mode 0's mix after
// the caller scaled a; modes 14 and 18-21 work on the whole pixel). table is
// the custom table of modes 26-32 (may be null for other modes).
inline std::uint8_t Channel(int mode, int s, int d, double a, const std::uint8_t* table)
{
    switch (mode) {
    case 0:
    case 13: return Mix(s, d, a);
    case 1: return static_cast<std::uint8_t>(std::min(255, RoundEven(s * a + d)));
    case 2: return static_cast<std::uint8_t>(std::max(0, RoundEven(d - s * a)));
    case 3: return static_cast<std::uint8_t>(d ^ RoundEven(s * a));
    case 4: return static_cast<std::uint8_t>(d | RoundEven(s * a));
    case 5: return static_cast<std::uint8_t>(d & RoundEven(s * a));
    case 6: return static_cast<std::uint8_t>(std::abs(RoundEven(d - s * a)));
    case 7: return Mix(std::min(d, s), d, a);
    case 8: return Mix(std::max(d, s), d, a);
    case 9: return Mix(d * s / 255.0, d, a);
    case 10: return static_cast<std::uint8_t>(std::min(255, RoundEven((255 - d + s) * a + d * (1.0 - a))));
    case 11: return static_cast<std::uint8_t>(Clamp255(RoundEven((s + d - 128) * a + d * (1.0 - a))));
    case 12:
        if (s < 128) {
            const float w = static_cast<float>(s / 128.0 * a);
            return static_cast<std::uint8_t>(RoundEven(d * (1.0 - w) + s * static_cast<double>(w)));
        }
        return Mix(s, d, a);
    case 15: return static_cast<std::uint8_t>(Clamp255(RoundEven(d + (d - s) * a)));
    case 16: return static_cast<std::uint8_t>(std::min(255, RoundEven((s + d - s * d / 255.0) * a + d * (1.0 - a))));
    case 17: return Mix(OverlayTable[d * 256 + s], d, a);
    // The divisions of modes 22-25 round as extended precision does.
    case 22:
        if (s > 0)
            return Mix(static_cast<double>(std::max<std::int64_t>(0, DelphiRound(d - (255.0L - d) / s * (255 - s)))), d, a);
        return static_cast<std::uint8_t>(RoundEven(d * (1.0 - a)));
    case 23:
        if (s < 255)
            return Mix(static_cast<double>(std::min<std::int64_t>(255, DelphiRound(d / ((255.0L - s) / 255.0L)))), d, a);
        return Mix(255, d, a);
    case 24:
        if (s > 0)
            return Mix(static_cast<double>(std::min<std::int64_t>(255, DelphiRound(d + (255.0L - d) / s * (255 - s)))), d, a);
        return static_cast<std::uint8_t>(d);
    case 25:
        if (s > 128)
            return Mix(static_cast<double>(std::min<std::int64_t>(255, DelphiRound(d + (s - 128) * 0.465L))), d, a);
        if (s < 128)
            return Mix(static_cast<double>(std::max<std::int64_t>(0, DelphiRound(d - (127 - s) * 0.485L))), d, a);
        return static_cast<std::uint8_t>(d);
    default:
        if (mode >= 26 && mode <= 32 && table)
            return Mix(table[s * 256 + d], d, a);
        return static_cast<std::uint8_t>(d);
    }
}

} // namespace kdblend
