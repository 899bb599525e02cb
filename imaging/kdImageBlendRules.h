#pragma once
// The channel rule of each blend mode, written once for the one-alpha kernel
// (BlendPixel) and the per-channel kernels (BlendPixelEx, BlendPixelMasked).
// d is the base channel, s the source channel, a the alpha of the channel
// (0..1); mix(m) = Round(m × a + d × (1 − a)), halves to even.
#include "imaging/BlendTables.h"
#include "imaging/ImageRoutines.h"
#include "platform/DelphiMath.h"

#include <algorithm>
#include <cfenv>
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

// The colour of a pixel's blue, green and red bytes as blue | green << 8 |
// red << 16.
inline std::uint32_t BgrColour(const std::uint8_t* bgr)
{
    return static_cast<std::uint32_t>(bgr[0]) | (static_cast<std::uint32_t>(bgr[1]) << 8) |
           (static_cast<std::uint32_t>(bgr[2]) << 16);
}

// Written d + (m − d) × a: for an alpha that came from a single both forms
// are exact wherever the rounding could tell them apart.
[[gnu::always_inline]] inline std::uint8_t Mix(double m, int d, double a)
{
    return static_cast<std::uint8_t>(RoundEven(d + (m - d) * a));
}

// Modes 18-21: the target colour of a whole pixel, each channel held to
// 0..255, from a source and a base colour (blue | green << 8 | red << 16).
// Each mode takes hue, saturation and lightness partly from the source and
// partly from the base: only the values it takes are worked out, and each
// side keeps them while its colour stays the same from one pixel to the next
// (neighbours often share a colour, and a base is often one flat colour).
class HslTargets {
public:
    explicit HslTargets(int mode)
        : fromSource_{mode == 18 || mode == 21, mode == 19 || mode == 21, mode == 20},
          fromBase_{!fromSource_[0], !fromSource_[1], !fromSource_[2]},
          nearest_(std::fegetround() == FE_TONEAREST)
    {
    }
    // t: blue, green, red.
    void Target(std::uint32_t source, std::uint32_t base, int (&t)[3])
    {
        source_.Take(source, fromSource_);
        base_.Take(base, fromBase_);
        double hsl[3];
        for (int i = 0; i < 3; ++i)
            hsl[i] = fromSource_[i] ? source_.Hsl[i] : base_.Hsl[i];
        int r, g, b;
        HSLToRGB(r, g, b, hsl[0], hsl[1], hsl[2], nearest_);
        t[0] = Clamp255(b);
        t[1] = Clamp255(g);
        t[2] = Clamp255(r);
    }

private:
    struct Side {
        std::uint32_t Colour = 0xFFFFFFFFu; // none yet
        double Hsl[3] = {};

        void Take(std::uint32_t colour, const bool (&wanted)[3])
        {
            if (colour == Colour)
                return;
            Colour = colour;
            const auto r = static_cast<std::uint8_t>(colour >> 16), g = static_cast<std::uint8_t>(colour >> 8),
                       b = static_cast<std::uint8_t>(colour);
            if (wanted[0])
                Hsl[0] = RGBHue(r, g, b);
            if (wanted[1])
                Hsl[1] = RGBSaturation(r, g, b);
            if (wanted[2])
                Hsl[2] = RGBLightness(r, g, b);
        }
    };
    bool fromSource_[3]; // hue, saturation, lightness
    bool fromBase_[3];
    bool nearest_; // the FPU rounds to nearest
    Side source_, base_;
};

// The value m that modes 7, 8, 17 and 22-25 mix towards, for every source s
// and base d at [s × 256 + d]; where a mode leaves the channel alone m is d,
// and where it darkens to Round(d × (1 − a)) m is 0. Built by
// BuildModeTargetTables (once, before the first component blends).
inline constexpr int TargetModes[] = {7, 8, 17, 22, 23, 24, 25};
extern std::uint8_t ModeTargetTables[7][65536];
void BuildModeTargetTables();
inline const std::uint8_t* TargetTable(int mode)
{
    switch (mode) {
    case 7: return ModeTargetTables[0];
    case 8: return ModeTargetTables[1];
    case 17: return ModeTargetTables[2];
    case 22: return ModeTargetTables[3];
    case 23: return ModeTargetTables[4];
    case 24: return ModeTargetTables[5];
    default: return ModeTargetTables[6];
    }
}

// The light of a source for mode 13, as a single.
inline float SourceLight(int sr, int sg, int sb) { return static_cast<float>(sr + sg + sb) / 3.0f; }

// m of modes 7, 8, 17 and 22-25 (see ModeTargetTables).
inline int TargetValue(int mode, int s, int d)
{
    switch (mode) {
    case 7: return std::min(d, s);
    case 8: return std::max(d, s);
    case 17: return OverlayTable[d * 256 + s];
    // The divisions of modes 22-25 round as extended precision does.
    case 22: return s > 0 ? static_cast<int>(std::max<std::int64_t>(0, DelphiRound(d - (255.0L - d) / s * (255 - s)))) : 0;
    case 23: return s < 255 ? static_cast<int>(std::min<std::int64_t>(255, DelphiRound(d / ((255.0L - s) / 255.0L)))) : 255;
    case 24: return s > 0 ? static_cast<int>(std::min<std::int64_t>(255, DelphiRound(d + (255.0L - d) / s * (255 - s)))) : d;
    default:
        if (s > 128)
            return static_cast<int>(std::min<std::int64_t>(255, DelphiRound(d + (s - 128) * 0.465L)));
        if (s < 128)
            return static_cast<int>(std::max<std::int64_t>(0, DelphiRound(d - (127 - s) * 0.485L)));
        return d;
    }
}

// One channel of modes 0-12, 15-17 and 22-32 (mode 13 is mode 0's mix after
// the caller scaled a; modes 14 and 18-21 work on the whole pixel). table is
// the custom table of modes 26-32 (may be null for other modes). Mixing a
// value m = d gives d back exactly, since m × a + d × (1 − a) is exact for
// an alpha that came from a single.
[[gnu::always_inline]] inline std::uint8_t Channel(int mode, int s, int d, double a, const std::uint8_t* table)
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
    case 7:
    case 8:
    case 17:
    case 22:
    case 23:
    case 24:
    case 25: return Mix(TargetTable(mode)[s * 256 + d], d, a);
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
    default:
        if (mode >= 26 && mode <= 32 && table)
            return Mix(table[s * 256 + d], d, a);
        return static_cast<std::uint8_t>(d);
    }
}

} // namespace kdblend
