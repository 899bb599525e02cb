// The blend kernels of the layered image component and the loader of the
// tables of modes 26-32.
#include "imaging/BlendTables.h"
#include "imaging/kdImageBlendRules.h"
#include "imaging/kdImageVcl.h"
#include "platform/Folders.h"

#include <QFile>

#include <cmath>
#include <mutex>

using namespace kdblend;

namespace {

// Channel 0 is the low byte, blue, so c matches the byte order of a pixel: for 0x112233, c = 0
// gives 0x33.
inline int Chan(std::uint32_t colour, int c) { return static_cast<int>((colour >> (8 * c)) & 0xFF); }

// Nothing checks the indices: both must lie in 0..255. Tab(t, 2, 3) reads entry 515, so the order
// of i and j matters for a table that is not symmetric.
inline std::uint8_t Tab(const std::uint8_t* table, int i, int j) { return table[i * 256 + j]; }

} // namespace

// The first index follows the order of TargetModes, which TargetTable repeats by hand in its
// switch; the two must change together.
std::uint8_t kdblend::ModeTargetTables[7][65536];

void kdblend::BuildModeTargetTables()
{
    // Callers that arrive during the first build wait for it. Before the build the tables hold
    // zeros, so the modes that read them would mix towards black.
    static std::once_flag once;
    std::call_once(once, [] {
        for (int k = 0; k < 7; ++k)
            for (int s = 0; s < 256; ++s)
                for (int d = 0; d < 256; ++d)
                    ModeTargetTables[k][s * 256 + d] = static_cast<std::uint8_t>(TargetValue(TargetModes[k], s, d));
    });
}

int TkdImageVcl::NextRandom100()
{
    // A linear congruential generator, one number 0..99 per draw.
    randSeed_ = randSeed_ * 134775813u + 1u;
    // Scales the 32-bit state to state × 100 / 2^32: 0x80000000 gives 50, and the largest state
    // still gives 99.
    return static_cast<int>((static_cast<std::uint64_t>(randSeed_) * 100u) >> 32);
}

bool TkdImageVcl::BlendPixel(std::uint8_t* pixel, std::uint8_t mode, std::uint32_t source, float opacity)
{
    // This has to come first: a NaN compares false with everything, so it would pass the range
    // test below and reach the rounding. It is the one case that returns false; calls with nothing
    // to draw return true.
    if (std::isnan(opacity))
        return false;
    if (opacity <= 0.0f || mode > 32 || !pixel)
        return true;
    const float op = std::min(opacity, 1.0f);
    const double a = op;
    switch (mode) {
    // Works in bytes through the tables, not through Channel: opacity 0.5 gives A = 128 (127.5,
    // halves to even) and leaves the base a weight of 127. OverRow computes the same sums for
    // whole rows, so a change here must be made there too.
    case 0: {
        const int A = RoundEven(a * 255.0);
        for (int c = 0; c < 3; ++c)
            pixel[c] = Tab(AddClampTable, Tab(MulHalfUpTable, pixel[c], 255 - A), Tab(MulHalfUpTable, Chan(source, c), A));
        return true;
    }
    // One draw decides all three channels, and it is used up even when the pixel stays. At opacity
    // 0.5 the draws 0..49 replace the pixel; at 1 every draw does.
    case 14:
        if (op * 100.0f > static_cast<float>(NextRandom100())) {
            for (int c = 0; c < 3; ++c)
                pixel[c] = static_cast<std::uint8_t>(Chan(source, c));
        }
        return true;
    case 13: {
        const float l = SourceLight(Chan(source, 2), Chan(source, 1), Chan(source, 0));
        // A dark source counts for less: light 64 at opacity 1 gives 0.5. The result is narrowed
        // to a single because the rounding in Mix relies on such an alpha.
        const double a13 = l < 128.0f ? static_cast<float>(l / 128.0 * a) : a;
        for (int c = 0; c < 3; ++c)
            pixel[c] = Mix(Chan(source, c), pixel[c], a13);
        return true;
    }
    case 18:
    case 19:
    case 20:
    case 21: {
        int t[3];
        // The target needs the whole base colour, so it is worked out before the loop overwrites
        // any channel.
        HslTargets(mode).Target(source, BgrColour(pixel), t);
        for (int c = 0; c < 3; ++c)
            pixel[c] = Mix(t[c], pixel[c], a);
        return true;
    }
    default: {
        const std::uint8_t* table = mode >= 26 ? BlendTables[mode - 26].data() : nullptr;
        for (int c = 0; c < 3; ++c)
            pixel[c] = Channel(mode, Chan(source, c), pixel[c], a, table);
        return true;
    }
    }
}

bool TkdImageVcl::BlendPixelEx(std::uint8_t* pixel, std::uint8_t mode, std::uint32_t source, float alpha,
                               std::uint32_t maskColor, int destAlpha)
{
    if (std::isnan(alpha))
        return false;
    if (alpha <= 0.0f || mode > 32 || !pixel)
        return true;
    const double al = std::min(alpha, 1.0f);
    double a[3];
    for (int c = 0; c < 3; ++c)
        a[c] = Chan(maskColor, c) * al / 255.0;
    // A negative destAlpha leaves the weights alone. Otherwise, with weight 0.4 and destAlpha 102,
    // x is 102, t is 0.6 × 0.5 = 0.3 and the weight becomes 0.58. An opaque target changes
    // nothing, and an empty one lifts any weight above 0 to 1.
    if (destAlpha >= 0) {
        // A partly transparent target shows less of its own colour, so the
        // source weighs more.
        const double B = std::min(destAlpha, 255);
        for (auto& ac : a) {
            const double x = ac * 255.0;
            // The test avoids 0 / 0 when the mask blocks the channel and the target is empty.
            const double t = x + B == 0.0 ? 0.0 : (1.0 - B / 255.0) * x / (x + B);
            ac += (1.0 - ac) * t;
        }
    }
    switch (mode) {
    case 14: {
        // The channels share one draw but compare it with their own weights, so a coloured mask
        // can replace some channels and keep others.
        const int r = NextRandom100();
        for (int c = 0; c < 3; ++c)
            if (a[c] * 100.0 > r)
                pixel[c] = static_cast<std::uint8_t>(Chan(source, c));
        return true;
    }
    case 13: {
        const float l = SourceLight(Chan(source, 2), Chan(source, 1), Chan(source, 0));
        for (int c = 0; c < 3; ++c) {
            const double ac = l < 128.0f ? a[c] * (l / 128.0) : a[c];
            pixel[c] = Mix(Chan(source, c), pixel[c], ac);
        }
        return true;
    }
    case 18:
    case 19:
    case 20:
    case 21: {
        int t[3];
        HslTargets(mode).Target(source, BgrColour(pixel), t);
        for (int c = 0; c < 3; ++c)
            pixel[c] = Mix(t[c], pixel[c], a[c]);
        return true;
    }
    default: {
        const std::uint8_t* table = mode >= 26 ? BlendTables[mode - 26].data() : nullptr;
        for (int c = 0; c < 3; ++c)
            pixel[c] = Channel(mode, Chan(source, c), pixel[c], a[c], table);
        return true;
    }
    }
}

void TkdImageVcl::BlendPixelMasked(std::uint8_t* pixel, std::uint8_t alpha, std::uint32_t source, std::uint8_t mode,
                                   std::uint32_t maskColor, int destAlpha)
{
    if (alpha == 0 || mode > 32 || !pixel)
        return;
    // Stays null for modes 0, 1 and 6, which have their own formulas in the loop and never read
    // it.
    const std::uint8_t* product = nullptr;
    switch (mode) {
    case 0:
    case 1:
    case 6: break;
    case 9: product = MultiplyTable; break;
    case 11: product = SumMinus128Table; break;
    case 16: product = ScreenTable; break;
    case 17: product = OverlayTable; break;
    // Only this path uses destAlpha; the table modes ignore it.
    default: BlendPixelEx(pixel, mode, source, static_cast<float>(alpha / 255.0), maskColor, destAlpha); return;
    }
    for (int c = 0; c < 3; ++c) {
        // The channel's mask scales the alpha: 128 and 128 give 64 (64.25 rounded).
        const int A = Tab(MulHalfUpTable, Chan(maskColor, c), alpha);
        const int d = pixel[c];
        const int s = Chan(source, c);
        // The base's share, used by mode 0 and the product modes; modes 1 and 6 start from the
        // full base.
        const int X = Tab(MulHalfUpTable, d, 255 - A);
        if (mode == 0)
            pixel[c] = Tab(AddClampTable, X, Tab(MulHalfUpTable, s, A));
        else if (mode == 1)
            pixel[c] = Tab(AddClampTable, d, Tab(MulHalfUpTable, s, A));
        else if (mode == 6)
            pixel[c] = Tab(DifferenceTable, d, Tab(MulHalfUpTable, s, A));
        else
            pixel[c] = Tab(AddClampTable, X, Tab(MulHalfUpTable, Tab(product, d, s), A));
    }
}

void TkdImageVcl::LoadBlendTables() { LoadBlendTables(ProgramFolder()); }

void TkdImageVcl::LoadBlendTables(const QString& folder)
{
    // No resources are linked in: the tables come from the mode files. A
    // short file replaces only the start of its table.
    for (int k = 0; k < BlendTableCount; ++k) {
        QFile file(IncludeTrailingSlash(folder) + QString::number(26 + k) + QStringLiteral(".mode"));
        // A missing or unreadable file leaves that table as it was.
        if (!file.exists() || !file.open(QIODevice::ReadOnly))
            continue;
        auto& table = BlendTables[static_cast<std::size_t>(k)];
        qint64 done = 0;
        // A read may return fewer bytes than asked for, so it repeats until the table is full;
        // bytes beyond the table's size are not read.
        while (done < static_cast<qint64>(table.size())) {
            const qint64 n = file.read(reinterpret_cast<char*>(table.data()) + done,
                                       static_cast<qint64>(table.size()) - done);
            if (n <= 0)
                break;
            done += n;
        }
    }
}
