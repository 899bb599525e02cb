/*
 * Turns text coverage into coloured pictures with alpha, and sets how far an outline is blurred
 * and where it becomes solid. ColourTextMask blurs a copy of the mask, works out colour and alpha
 * for all 256 levels in tables, then fills each pixel by look-up. The stroke masks of
 * StrokedText.cpp use the same two width rules, so changing them alters both kinds of text.
 */
#include "imaging/TextOutline.h"

#include "imaging/Blur8.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

namespace {

// The channel blended from one value towards another by coverage v / 255.
std::array<std::uint8_t, 256> ShadeTable(int from, int to)
{
    // Level 0 gives from and 255 gives to; from 0 to 200, level 51 gives 40.
    std::array<std::uint8_t, 256> table{};
    for (int v = 0; v < 256; ++v) {
        const long double k = v / 255.0L;
        table[static_cast<std::size_t>(v)] = static_cast<std::uint8_t>(DelphiRound((1 - k) * from + k * to));
    }
    return table;
}

} // namespace

// Never returns 0, which matters because callers divide by it.
int OutlineThreshold(int outlineWidth)
{
    if (outlineWidth > 7)
        return 5;
    if (outlineWidth > 5)
        return 6;
    if (outlineWidth > 1)
        return 8;
    return 15;
}

double OutlineBlurRadius(int outlineWidth)
{
    // Dividing by 2.0 keeps the half: width 3 gives 1.5.
    return outlineWidth == 1 ? 0.6 : outlineWidth / 2.0;
}

bool ColourTextMask(const Bitmap& mask, TColor textColor, bool outline, TColor outlineColor, int outlineWidth,
                    Bitmap& picture)
{
    if (mask.Format() != PixelFormat::pf8bit)
        return false;
    const int w = mask.Width();
    const int h = mask.Height();
    Bitmap grown;
    std::array<std::uint8_t, 256> outlineAlpha{};
    if (outline) {
        // The blur works on a copy, as the sharp mask is still needed for the colours.
        grown = mask;
        if (outlineWidth > 0 && !GaussianBlur8(grown, OutlineBlurRadius(outlineWidth)))
            return false;
        const int threshold = OutlineThreshold(outlineWidth);
        // For width 3 the threshold is 8, so level 2 maps to 64 and level 8 already reaches 255.
        for (int b = 0; b < 256; ++b)
            outlineAlpha[static_cast<std::size_t>(b)] =
                b > threshold ? 255
                              : static_cast<std::uint8_t>(DelphiRound(static_cast<long double>(b) / threshold * 255));
    }
    const TColor fill = outline ? outlineColor : textColor;
    const auto blue = ShadeTable(ColorBlue(fill), ColorBlue(textColor));
    const auto green = ShadeTable(ColorGreen(fill), ColorGreen(textColor));
    const auto red = ShadeTable(ColorRed(fill), ColorRed(textColor));

    Bitmap result(w, h, PixelFormat::pf32bit);
    if (result.IsEmpty())
        return false;
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* cover = mask.ScanLine(y);
        const std::uint8_t* soft = outline ? grown.ScanLine(y) : nullptr;
        std::uint8_t* dest = result.ScanLine(y);
        for (int x = 0; x < w; ++x, dest += 4) {
            const std::uint8_t m = cover[x];
            if (!outline) {
                dest[0] = static_cast<std::uint8_t>(ColorBlue(fill));
                dest[1] = static_cast<std::uint8_t>(ColorGreen(fill));
                dest[2] = static_cast<std::uint8_t>(ColorRed(fill));
                dest[3] = m;
                continue;
            }
            dest[0] = blue[m];
            dest[1] = green[m];
            dest[2] = red[m];
            // The sum is made as an int and capped before narrowing: 200 + 100 gives 255 instead
            // of wrapping to 44.
            dest[3] = static_cast<std::uint8_t>(std::min(255, m + outlineAlpha[soft[x]]));
        }
    }
    // Handed over only once complete, so the early returns leave the caller's picture alone.
    picture = std::move(result);
    return true;
}
