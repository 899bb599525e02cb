// Composing the layer stack: the view (ComposeLayers) and the flattened
// picture with alpha (FlattenToBitmap).
// Every layer's own pixels go through the blend kernels; its style effects
// are drawn before and after them in a fixed order.
#include "imaging/BlendTables.h"
#include "imaging/RowBands.h"
#include "imaging/kdImageBlendRules.h"
#include "imaging/kdImageVcl.h"

#include <algorithm>
#include <array>
#include <utility>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <vector>

using namespace kdblend;

namespace {

// Reads the colour of a layer's pixel as blue | green << 8 | red << 16,
// whatever the bitmap's format.
struct PixelReader {
    const Bitmap& bitmap;
    int bpp;
    std::uint32_t palette[256];

    explicit PixelReader(const Bitmap& b) : bitmap(b), bpp(b.BytesPerPixel())
    {
        if (b.Format() == PixelFormat::pf8bit) {
            const QVector<QRgb> p = b.Palette();
            for (int i = 0; i < 256; ++i)
                palette[i] = i < p.size() ? (p[i] & 0xFFFFFFu) : 0u;
        }
    }
    std::uint32_t At(const std::uint8_t* row, int x) const
    {
        if (bpp == 1)
            return palette[row[x]];
        return BgrColour(row + x * bpp);
    }
};

// The part of a layer that is drawn: inside its colour, alpha and (when
// used) mask bitmaps, and inside the area [0, width) × [0, height).
struct Span {
    int x0, x1, y0, y1; // area coordinates, end exclusive
    bool Empty() const { return x0 >= x1 || y0 >= y1; }
};

Span LayerSpan(const TkdLayer& layer, bool withMask, int width, int height)
{
    int lw = std::min(layer.Bitmap->Width(), layer.Alpha->Width());
    int lh = std::min(layer.Bitmap->Height(), layer.Alpha->Height());
    if (withMask) {
        lw = std::min(lw, layer.Mask->Width());
        lh = std::min(lh, layer.Mask->Height());
    }
    const std::int64_t l = layer.Left, t = layer.Top;
    Span s;
    s.x0 = static_cast<int>(std::clamp<std::int64_t>(l, 0, width));
    s.x1 = static_cast<int>(std::clamp<std::int64_t>(l + lw, 0, width));
    s.y0 = static_cast<int>(std::clamp<std::int64_t>(t, 0, height));
    s.y1 = static_cast<int>(std::clamp<std::int64_t>(t + lh, 0, height));
    return s;
}

bool MaskUsable(const TkdLayer& layer) { return layer.HasMask && layer.Mask && !layer.Mask->IsEmpty(); }

// alpha / 255 × opacity as a single, for every alpha byte.
void AlphaTimesOpacity(double opacity, float (&a)[256])
{
    for (int v = 0; v < 256; ++v)
        a[v] = static_cast<float>(v / 255.0 * opacity);
}

// Mode 0 of one row: min(255, s·A/255 + d·(255 − A)/255), each product
// rounded half up as the tables hold it ((x + 127) / 255 for these
// integers), with the byte alpha A of each pixel looked up once (or equal to
// the layer's alpha at full opacity). Plain integer arithmetic, so that the
// compiler can vectorise it.
template <int Bpp, bool Identity>
void OverRow(std::uint8_t* __restrict d, const std::uint8_t* __restrict src, const std::uint8_t* __restrict alpha, int n,
             const std::uint8_t* __restrict A)
{
    // x / 255 = (x + 1 + (x >> 8)) >> 8 for every x up to 65,152, so all of
    // it stays in 16 bits.
    const auto div255 = [](std::uint16_t x) { return static_cast<std::uint16_t>((x + 1u + (x >> 8)) >> 8); };
    for (int x = 0; x < n; ++x) {
        const std::uint16_t a = Identity ? alpha[x] : A[alpha[x]];
        for (int c = 0; c < 3; ++c) {
            const std::uint16_t v =
                static_cast<std::uint16_t>(div255(static_cast<std::uint16_t>(src[Bpp * x + c] * a + 127u)) +
                                           div255(static_cast<std::uint16_t>(d[3 * x + c] * (255u - a) + 127u)));
            d[3 * x + c] = static_cast<std::uint8_t>(v > 255u ? 255u : v);
        }
    }
}

// Mode 0 of one row of a 24-bit layer: the same sums as OverRow, over the
// row's bytes with each pixel's alpha repeated for its three channels, so
// that the loop runs over plain byte arrays and vectorises.
void OverRow24(std::uint8_t* __restrict d, const std::uint8_t* __restrict src, const std::uint8_t* __restrict alpha,
               int n, const std::uint8_t* __restrict A, std::uint8_t* __restrict a3)
{
    for (int x = 0; x < n; ++x)
        a3[3 * x] = a3[3 * x + 1] = a3[3 * x + 2] = A[alpha[x]];
    const int bytes = 3 * n;
    for (int i = 0; i < bytes; ++i) {
        const std::uint16_t a = a3[i];
        const std::uint16_t p = static_cast<std::uint16_t>(src[i] * a + 127u);
        const std::uint16_t q = static_cast<std::uint16_t>(d[i] * (255u - a) + 127u);
        const std::uint16_t v = static_cast<std::uint16_t>(((p + 1u + (p >> 8)) >> 8) + ((q + 1u + (q >> 8)) >> 8));
        d[i] = static_cast<std::uint8_t>(v > 255u ? 255u : v);
    }
}

// Whether any of the m alpha bytes is above 0, and whether all are 255;
// eight at a time.
struct ChunkAlpha {
    bool Any, All;
};
ChunkAlpha AlphaOfChunk(const std::uint8_t* alpha, int m)
{
    std::uint64_t any = 0, all = ~std::uint64_t(0);
    int i = 0;
    for (; i + 8 <= m; i += 8) {
        std::uint64_t word;
        std::memcpy(&word, alpha + i, 8);
        any |= word;
        all &= word;
    }
    for (; i < m; ++i) {
        any |= alpha[i];
        all &= alpha[i] | ~std::uint64_t(0xFF);
    }
    return {any != 0, all == ~std::uint64_t(0)};
}

// n pixels of 3 or 4 bytes (blue, green, red first; bpp 3 or 4) into
// 4-byte ones of the given alpha.
void CopyColours(std::uint8_t* __restrict d, const std::uint8_t* __restrict s, int n, int bpp, std::uint8_t alpha)
{
    if (bpp == 3) {
        for (int i = 0; i < n; ++i) {
            d[4 * i] = s[3 * i];
            d[4 * i + 1] = s[3 * i + 1];
            d[4 * i + 2] = s[3 * i + 2];
            d[4 * i + 3] = alpha;
        }
        return;
    }
    for (int i = 0; i < n; ++i) {
        d[4 * i] = s[4 * i];
        d[4 * i + 1] = s[4 * i + 1];
        d[4 * i + 2] = s[4 * i + 2];
        d[4 * i + 3] = alpha;
    }
}

// Mode 0 of one row in chunks: a chunk whose pixels are all transparent is
// left alone and one that is all opaque at full opacity takes the layer's
// colours as they are (the sums give exactly these bytes there); the rest
// go through the sums. Soft-edged layers are mostly one or the other.
void OverRowRuns(std::uint8_t* d, const std::uint8_t* src, const std::uint8_t* alpha, int n,
                 const std::uint8_t* A, bool identity, int bpp)
{
    constexpr int Chunk = 32;
    std::uint8_t a3[3 * Chunk];
    for (int x0 = 0; x0 < n; x0 += Chunk) {
        const int m = std::min(Chunk, n - x0);
        const std::uint8_t* al = alpha + x0;
        const ChunkAlpha chunk = AlphaOfChunk(al, m);
        std::uint8_t* dd = d + 3 * x0;
        const std::uint8_t* ss = src + bpp * x0;
        if (!chunk.Any)
            continue; // A[0] is 0 at every opacity
        if (chunk.All && A[255] == 255) {
            if (bpp == 3) {
                std::memcpy(dd, ss, static_cast<std::size_t>(3 * m));
            } else {
                for (int i = 0; i < m; ++i) {
                    dd[3 * i] = ss[4 * i];
                    dd[3 * i + 1] = ss[4 * i + 1];
                    dd[3 * i + 2] = ss[4 * i + 2];
                }
            }
            continue;
        }
        if (bpp == 3)
            OverRow24(dd, ss, al, m, A, a3);
        else if (identity)
            OverRow<4, true>(dd, ss, al, m, A);
        else
            OverRow<4, false>(dd, ss, al, m, A);
    }
}

// One row of a layer in a mode that works channel by channel, the mode fixed
// at compile time: the same rule as the one-alpha kernel, without its
// per-pixel dispatch.
using ModeRowFn = void (*)(std::uint8_t*, const std::uint8_t*, int, const PixelReader&, const std::uint8_t*, int,
                           const float*, const std::uint8_t*);

template <int Mode>
void ModeRow(std::uint8_t* d, const std::uint8_t* srow, int sx0, const PixelReader& colour, const std::uint8_t* arow,
             int n, const float* a, const std::uint8_t* table)
{
    for (int x = 0; x < n; ++x, d += 3) {
        const float ax = a[arow[x]];
        if (ax == 0.0f)
            continue;
        const std::uint32_t src = colour.At(srow, sx0 + x);
        const double ad = ax;
        d[0] = Channel(Mode, static_cast<int>(src & 0xFF), d[0], ad, table);
        d[1] = Channel(Mode, static_cast<int>((src >> 8) & 0xFF), d[1], ad, table);
        d[2] = Channel(Mode, static_cast<int>((src >> 16) & 0xFF), d[2], ad, table);
    }
}

// The normal mode into a 32-bit picture: a pixel's weight and its new alpha
// depend only on the layer's alpha and the picture's, so both are worked out
// once for every pair, as the pixel would work them out.
struct NormalTables {
    static constexpr std::uint16_t Unchanged = 0xFFFF;
    std::vector<std::uint16_t> Weight = std::vector<std::uint16_t>(256 * 256, Unchanged);
    std::vector<std::uint8_t> Raised = std::vector<std::uint8_t>(256 * 256, 0);
    // A pixel the layer covers wholly at full opacity takes the layer's
    // colour and full alpha (what the sums give there).
    bool OpaqueWhole = false;
};

// The tables of the alpha table a (alpha / 255 x opacity); layers of the
// same opacity share them, so that layers laid together read one table.
std::shared_ptr<const NormalTables> NormalTablesOf(const std::array<float, 256>& a)
{
    static std::mutex lock;
    static std::vector<std::pair<std::array<float, 256>, std::shared_ptr<const NormalTables>>> made;
    {
        std::lock_guard<std::mutex> hold(lock);
        for (const auto& [key, tables] : made)
            if (key == a)
                return tables;
    }
    auto tables = std::make_shared<NormalTables>();
    std::vector<std::uint16_t>& weight = tables->Weight;
    std::vector<std::uint8_t>& raised = tables->Raised;
    for (int av = 1; av < 256; ++av) {
        const double ax = a[static_cast<std::size_t>(av)];
        for (int B = 0; B < 256; ++B) {
            const double t = (1.0 - B / 255.0) * av / (av + B);
            const float a2 = static_cast<float>(ax + (1.0 - ax) * t);
            const std::size_t k = static_cast<std::size_t>(av) * 256 + static_cast<std::size_t>(B);
            raised[k] = static_cast<std::uint8_t>(std::min(255, RoundEven((1.0 - ax) * B + 255.0 * ax)));
            if (a2 > 0.0f)
                weight[k] = static_cast<std::uint16_t>(RoundEven(static_cast<double>(std::min(a2, 1.0f)) * 255.0));
        }
    }
    tables->OpaqueWhole =
        weight[255 * 256] == 255 && raised[255 * 256] == 255 &&
        std::all_of(weight.begin() + 255 * 256, weight.end(), [](std::uint16_t w) { return w == 255; }) &&
        std::all_of(raised.begin() + 255 * 256, raised.end(), [](std::uint8_t r) { return r == 255; });
    std::lock_guard<std::mutex> hold(lock);
    // A few opacities are kept; a document rarely has more.
    if (made.size() >= 8)
        made.erase(made.begin());
    made.emplace_back(a, tables);
    return tables;
}

// Runs rows(y, first target byte of the span in row y) over the span's rows:
// in bands for a large layer, in order on this thread for the dissolve mode,
// whose random draws follow the pixels.
template <typename Rows>
void ForSpanRows(Bitmap& target, const Span& span, std::uint8_t mode, const Rows& rows)
{
    const BandRows targetRows(target, span.y0);
    const std::ptrdiff_t x0 = static_cast<std::ptrdiff_t>(span.x0) * target.BytesPerPixel();
    const std::int64_t pixels = static_cast<std::int64_t>(span.x1 - span.x0) * (span.y1 - span.y0);
    ForEachRow(span.y0, span.y1, pixels, mode != 14, [&](int y) { rows(y, targetRows(y) + x0); });
}

// One row of a layer in modes 18-21, which mix each channel towards the
// pixel's target colour: the same rule as the one-alpha kernel, with the
// target's values kept from pixel to pixel where the colours stay the same.
template <int Mode>
void HslRow(std::uint8_t* d, const std::uint8_t* srow, int sx0, const PixelReader& colour, const std::uint8_t* arow,
            int n, const float* a, const std::uint8_t*)
{
    HslTargets targets(Mode);
    for (int x = 0; x < n; ++x, d += 3) {
        const float ax = a[arow[x]];
        if (ax == 0.0f)
            continue;
        int t[3];
        targets.Target(colour.At(srow, sx0 + x), BgrColour(d), t);
        const double ad = ax;
        for (int c = 0; c < 3; ++c)
            d[c] = Mix(t[c], d[c], ad);
    }
}

template <std::size_t... M>
constexpr std::array<ModeRowFn, sizeof...(M)> ModeRows(std::index_sequence<M...>)
{
    // Modes 13 and 14 go through the kernel.
    return {((M == 13 || M == 14)   ? nullptr
             : (M >= 18 && M <= 21) ? &HslRow<static_cast<int>(M)>
                                    : &ModeRow<static_cast<int>(M)>)...};
}
constexpr auto ModeRowTable = ModeRows(std::make_index_sequence<33>());

} // namespace

bool TkdImageVcl::DrawEffectsBehind(Bitmap& target, int index, bool bits32)
{
    TkdLayer& l = Layers[static_cast<std::size_t>(index)];
    bool ok = true;
    if (l.StyleOn[StyleDropShadow])
        ok &= bits32 ? DrawDropShadow32(target, index) : DrawDropShadow(target, index);
    if (l.StyleOn[StyleOuterGlow])
        ok &= bits32 ? DrawOuterGlow32(target, index) : DrawOuterGlow(target, index);
    if (l.StyleOn[StyleStroke] && (l.Stroke.Position == 0 || l.Stroke.Position == 2)) {
        if (l.StyleOn[StyleStrokeGradient])
            ok &= bits32 ? DrawStrokeGradientOutside32(target, index) : DrawStrokeGradientOutside(target, index);
        else
            ok &= bits32 ? DrawStroke32(target, index) : DrawStroke(target, index);
    }
    if (l.StyleOn[StyleBevel] && l.Bevel.BevelKind == 1)
        ok &= bits32 ? DrawBevelBehind32(target, index) : DrawBevelBehind(target, index);
    return ok;
}

bool TkdImageVcl::DrawEffectsInFront(Bitmap& target, int index, bool bits32)
{
    TkdLayer& l = Layers[static_cast<std::size_t>(index)];
    bool ok = true;
    if (l.StyleOn[StyleColorOverlay])
        ok &= bits32 ? DrawColorOverlay32(target, index) : DrawColorOverlay(target, index);
    if (l.StyleOn[StyleGradientOverlay])
        ok &= bits32 ? DrawGradientOverlay32(target, index) : DrawGradientOverlay(target, index);
    if (l.StyleOn[StylePattern])
        ok &= bits32 ? DrawPatternOverlay32(target, index) : DrawPatternOverlay(target, index);
    if (l.StyleOn[StyleInnerShadow])
        ok &= bits32 ? DrawInnerShadow32(target, index) : DrawInnerShadow(target, index);
    if (l.StyleOn[StyleInnerGlow])
        ok &= bits32 ? DrawInnerGlow32(target, index) : DrawInnerGlow(target, index);
    if (l.StyleOn[StyleStroke] && (l.Stroke.Position == 1 || l.Stroke.Position == 2)) {
        if (l.StyleOn[StyleStrokeGradient])
            ok &= bits32 ? DrawStrokeGradientInside32(target, index) : DrawStrokeGradientInside(target, index);
        else
            ok &= bits32 ? DrawStrokeInside32(target, index) : DrawStrokeInside(target, index);
    }
    if (l.StyleOn[StyleBevel] && l.Bevel.BevelKind == 0)
        ok &= bits32 ? DrawBevel32(target, index) : DrawBevel(target, index);
    return ok;
}

void TkdImageVcl::PlaceLayer24(Bitmap& target, const TkdLayer& layer)
{
    if (!(layer.Opacity > 0.0) || layer.BlendMode > 32)
        return;
    const double opacity = std::min(layer.Opacity, 1.0);
    const bool masked = MaskUsable(layer);
    const Span span = LayerSpan(layer, masked, std::min(ImageWidth, target.Width()),
                                std::min(ImageHeight, target.Height()));
    if (span.Empty())
        return;
    // Read through const references: reading never copies pixels that the
    // layer shares with a caller's bitmap.
    const Bitmap& bits = *layer.Bitmap;
    const Bitmap& alphaBits = *layer.Alpha;
    const PixelReader colour(bits);
    const int n = span.x1 - span.x0;
    const int sx0 = span.x0 - layer.Left;
    if (masked) {
        const Bitmap& maskBits = *layer.Mask;
        const PixelReader mask(maskBits);
        const int O = static_cast<int>(DelphiTrunc(opacity * 255.0 + 0.5));
        ForSpanRows(target, span, layer.BlendMode, [&](int y, std::uint8_t* d) {
            const int sy = y - layer.Top;
            const std::uint8_t* srow = bits.ScanLine(sy);
            const std::uint8_t* arow = alphaBits.ScanLine(sy) + sx0;
            const std::uint8_t* mrow = maskBits.ScanLine(sy);
            for (int x = 0; x < n; ++x, d += 3) {
                const std::uint8_t A = MulHalfUpTable[arow[x] * 256 + O];
                if (A != 0)
                    BlendPixelMasked(d, A, colour.At(srow, sx0 + x), layer.BlendMode, mask.At(mrow, sx0 + x), -1);
            }
        });
        return;
    }
    float a[256];
    AlphaTimesOpacity(opacity, a);
    if (layer.BlendMode == 0 && colour.bpp != 1) {
        std::uint8_t A[256];
        bool identity = true;
        for (int v = 0; v < 256; ++v) {
            A[v] = static_cast<std::uint8_t>(RoundEven(static_cast<double>(a[v]) * 255.0));
            identity = identity && A[v] == v;
        }
        const int bpp = colour.bpp;
        ForSpanRows(target, span, layer.BlendMode, [&](int y, std::uint8_t* d) {
            const int sy = y - layer.Top;
            OverRowRuns(d, bits.ScanLine(sy) + sx0 * bpp, alphaBits.ScanLine(sy) + sx0, n, A, identity, bpp);
        });
        return;
    }
    const ModeRowFn row = ModeRowTable[layer.BlendMode];
    const std::uint8_t* table = layer.BlendMode >= 26 ? BlendTables[layer.BlendMode - 26u].data() : nullptr;
    ForSpanRows(target, span, layer.BlendMode, [&](int y, std::uint8_t* d) {
        const int sy = y - layer.Top;
        const std::uint8_t* srow = bits.ScanLine(sy);
        const std::uint8_t* arow = alphaBits.ScanLine(sy) + sx0;
        if (row) {
            row(d, srow, sx0, colour, arow, n, a, table);
            return;
        }
        if (layer.BlendMode == 14) {
            // Dissolve: one draw per pixel that shows, in row order.
            for (int x = 0; x < n; ++x, d += 3) {
                const float ax = a[arow[x]];
                if (ax != 0.0f && ax * 100.0f > static_cast<float>(NextRandom100())) {
                    const std::uint32_t src = colour.At(srow, sx0 + x);
                    d[0] = static_cast<std::uint8_t>(src);
                    d[1] = static_cast<std::uint8_t>(src >> 8);
                    d[2] = static_cast<std::uint8_t>(src >> 16);
                }
            }
            return;
        }
        for (int x = 0; x < n; ++x, d += 3) {
            const float ax = a[arow[x]];
            if (ax != 0.0f)
                BlendPixel(d, layer.BlendMode, colour.At(srow, sx0 + x), ax);
        }
    });
}

bool TkdImageVcl::LayerRows32(const Bitmap& target, const TkdLayer& layer, TLayerRows& rows)
{
    if (std::isnan(layer.Opacity) || layer.BlendMode > 32 || !(layer.Opacity > 0.0))
        return false;
    const double opacity = std::clamp(layer.Opacity, 0.0, 1.0);
    const bool masked = MaskUsable(layer);
    const Span span = LayerSpan(layer, masked, target.Width(), target.Height());
    if (span.Empty())
        return false;
    rows.X0 = span.x0;
    rows.Y0 = span.y0;
    rows.Y1 = span.y1;
    rows.Pixels = static_cast<std::int64_t>(span.x1 - span.x0) * (span.y1 - span.y0);
    rows.InOrder = layer.BlendMode == 14;
    // The rows keep what they read: the layer's bitmaps stay as they are
    // while its rows are placed.
    const Bitmap& bits = *layer.Bitmap;
    const Bitmap& alphaBits = *layer.Alpha;
    const Bitmap& maskBits = masked ? *layer.Mask : bits;
    const auto colourOf = std::make_shared<const PixelReader>(bits);
    const auto maskOf = std::make_shared<const PixelReader>(maskBits);
    const int n = span.x1 - span.x0;
    const int sx0 = span.x0 - layer.Left;
    const int top = layer.Top;
    const std::uint8_t mode = layer.BlendMode;
    std::array<float, 256> a;
    {
        float table[256];
        AlphaTimesOpacity(opacity, table);
        std::copy(std::begin(table), std::end(table), a.begin());
    }
    if (!masked && layer.BlendMode == 0) {
        // The normal mode, through its tables; runs of pixels the layer
        // covers wholly at full opacity, and runs it leaves clear, are taken
        // at once, and so is each such pixel among others.
        const std::shared_ptr<const NormalTables> tables = NormalTablesOf(a);
        const bool opaqueWhole = tables->OpaqueWhole;
        rows.Row = [&bits, &alphaBits, colourOf, tables, top, sx0, n, opaqueWhole](int y, std::uint8_t* d) {
            const PixelReader& colour = *colourOf;
            const std::vector<std::uint16_t>& weight = tables->Weight;
            const std::vector<std::uint8_t>& raised = tables->Raised;
            const int sy = y - top;
            const std::uint8_t* srow = bits.ScanLine(sy);
            const std::uint8_t* arow = alphaBits.ScanLine(sy) + sx0;
            const auto pixel = [&](int x, std::uint8_t* p) {
                const int av = arow[x];
                if (av == 0)
                    return;
                if (av == 255 && opaqueWhole) {
                    const std::uint32_t src = colour.At(srow, sx0 + x);
                    p[0] = static_cast<std::uint8_t>(src);
                    p[1] = static_cast<std::uint8_t>(src >> 8);
                    p[2] = static_cast<std::uint8_t>(src >> 16);
                    p[3] = 255;
                    return;
                }
                const std::size_t k = static_cast<std::size_t>(av) * 256 + p[3];
                p[3] = raised[k];
                const int A = weight[k];
                if (A == NormalTables::Unchanged)
                    return;
                const std::uint32_t src = colour.At(srow, sx0 + x);
                for (int c = 0; c < 3; ++c)
                    p[c] = AddClampTable[MulHalfUpTable[p[c] * 256 + (255 - A)] * 256 +
                                         MulHalfUpTable[static_cast<int>((src >> (8 * c)) & 0xFF) * 256 + A]];
            };
            constexpr int Chunk = 32;
            for (int x0 = 0; x0 < n; x0 += Chunk) {
                const int m = std::min(Chunk, n - x0);
                const ChunkAlpha chunk = AlphaOfChunk(arow + x0, m);
                std::uint8_t* dd = d + 4 * x0;
                if (!chunk.Any)
                    continue;
                if (chunk.All && opaqueWhole) {
                    if (colour.bpp != 3 && colour.bpp != 4) {
                        for (int i = 0; i < m; ++i) {
                            const std::uint32_t src = colour.At(srow, sx0 + x0 + i);
                            dd[4 * i] = static_cast<std::uint8_t>(src);
                            dd[4 * i + 1] = static_cast<std::uint8_t>(src >> 8);
                            dd[4 * i + 2] = static_cast<std::uint8_t>(src >> 16);
                            dd[4 * i + 3] = 255;
                        }
                    } else {
                        CopyColours(dd, srow + (sx0 + x0) * colour.bpp, m, colour.bpp, 255);
                    }
                    continue;
                }
                for (int i = 0; i < m; ++i)
                    pixel(x0 + i, dd + 4 * i);
            }
        };
        return true;
    }
    rows.Row = [this, &bits, &alphaBits, &maskBits, colourOf, maskOf, a, top, sx0, n, masked, mode](int y,
                                                                                                  std::uint8_t* d) {
        const PixelReader& colour = *colourOf;
        const PixelReader& mask = *maskOf;
        const int sy = y - top;
        const std::uint8_t* srow = bits.ScanLine(sy);
        const std::uint8_t* arow = alphaBits.ScanLine(sy) + sx0;
        const std::uint8_t* mrow = masked ? maskBits.ScanLine(sy) : nullptr;
        for (int x = 0; x < n; ++x, d += 4) {
            const int av = arow[x];
            if (av == 0)
                continue;
            const double ax = a[av];
            const int B = d[3];
            const std::uint32_t src = colour.At(srow, sx0 + x);
            if (!masked) {
                // A target that is itself partly transparent takes more of
                // the source colour; its alpha grows by the layer's share.
                const double t = (1.0 - B / 255.0) * av / (av + B);
                const float a2 = static_cast<float>(ax + (1.0 - ax) * t);
                d[3] = static_cast<std::uint8_t>(std::min(255, RoundEven((1.0 - ax) * B + 255.0 * ax)));
                BlendPixel(d, mode, src, a2);
                continue;
            }
            const std::uint32_t mc = mask.At(mrow, sx0 + x);
            BlendPixelEx(d, mode, src, static_cast<float>(ax), mc, B);
            const double share = static_cast<double>((mc & 0xFF) + ((mc >> 8) & 0xFF) + ((mc >> 16) & 0xFF)) / 765.0;
            const double w = ax * share;
            const int alpha = RoundEven((1.0 - w) * B + 255.0 * w);
            d[3] = static_cast<std::uint8_t>(std::min(255, alpha));
        }
    };
    return true;
}

void TkdImageVcl::PlaceLayer32(Bitmap& target, const TkdLayer& layer)
{
    TLayerRows rows;
    if (!LayerRows32(target, layer, rows))
        return;
    const BandRows targetRows(target, rows.Y0);
    const std::ptrdiff_t x0 = static_cast<std::ptrdiff_t>(rows.X0) * target.BytesPerPixel();
    ForEachRow(rows.Y0, rows.Y1, rows.Pixels, !rows.InOrder, [&](int y) { rows.Row(y, targetRows(y) + x0); });
}

bool TkdImageVcl::ComposeBackground(Bitmap& target)
{
    if (target.Format() != PixelFormat::pf24bit || ImageWidth < 1 || ImageHeight < 1 ||
        target.Width() < ImageWidth || target.Height() < ImageHeight)
        return false;
    if (BackMode != 0) {
        const std::uint8_t bgr[3] = {static_cast<std::uint8_t>(ColorBlue(BackColor)),
                                     static_cast<std::uint8_t>(ColorGreen(BackColor)),
                                     static_cast<std::uint8_t>(ColorRed(BackColor))};
        // One row filled, then copied down.
        std::uint8_t* first = target.ScanLine(0);
        for (int x = 0; x < target.Width(); ++x)
            std::memcpy(first + 3 * x, bgr, 3);
        for (int y = 1; y < target.Height(); ++y)
            std::memcpy(target.ScanLine(y), first, static_cast<std::size_t>(target.Width()) * 3);
        return true;
    }
    if (!BackBmp || BackBmp->Format() != PixelFormat::pf8bit || BackBmp->Width() < ImageWidth ||
        BackBmp->Height() < ImageHeight)
        return false;
    const Bitmap& back = *BackBmp;
    for (int y = 0; y < ImageHeight; ++y) {
        const std::uint8_t* s = back.ScanLine(y);
        std::uint8_t* d = target.ScanLine(y);
        for (int x = 0; x < ImageWidth; ++x, d += 3)
            d[0] = d[1] = d[2] = s[x];
    }
    return true;
}

Bitmap TkdImageVcl::FlatBackground(bool opaque) const
{
    // Every pixel is written below.
    Bitmap out = Bitmap::Unfilled(ImageWidth, ImageHeight, PixelFormat::pf32bit);
    if (out.Width() != ImageWidth || out.Height() != ImageHeight)
        return Bitmap();
    const std::uint8_t bgra[4] = {static_cast<std::uint8_t>(ColorBlue(BackColor)),
                                  static_cast<std::uint8_t>(ColorGreen(BackColor)),
                                  static_cast<std::uint8_t>(ColorRed(BackColor)),
                                  static_cast<std::uint8_t>(opaque ? 255 : 0)};
    for (int y = 0; y < ImageHeight; ++y) {
        std::uint8_t* d = out.ScanLine(y);
        for (int x = 0; x < ImageWidth; ++x, d += 4)
            std::memcpy(d, bgra, 4);
    }
    return out;
}

void TkdImageVcl::ComposeLayer(Bitmap& target, int index, bool bits32)
{
    const TkdLayer& l = Layers[static_cast<std::size_t>(index)];
    const bool seen = l.Opacity > 0.0; // an opacity that is not a number shows nothing
    if (!l.Visible || (!seen && !l.KeepStyleOpacity))
        return;
    DrawEffectsBehind(target, index, bits32);
    if (seen && LayerUsable(index))
        bits32 ? PlaceLayer32(target, l) : PlaceLayer24(target, l);
    DrawEffectsInFront(target, index, bits32);
}

bool TkdImageVcl::ComposeLayers(Bitmap& target)
{
    // The layers of a document flattened as it was read hold no pixels: its
    // view stands as it was drawn.
    if (FlattenedLayers > 0)
        return false;
    try {
        if (!ComposeBackground(target))
            return false;
        const int count = std::min(LayersCount, LayerSlots);
        for (int i = 0; i < count; ++i)
            ComposeLayer(target, i, false);
        return true;
    } catch (...) {
        return false;
    }
}

bool TkdImageVcl::FlattenToBitmap(Bitmap& bitmap, bool opaque)
{
    if (FlattenedLayers > 0) {
        if (opaque || !FlattenedBmp)
            return false;
        bitmap = *FlattenedBmp;
        return true;
    }
    try {
        if (ImageWidth < 1 || ImageHeight < 1)
            return false;
        Bitmap out = FlatBackground(opaque);
        if (out.IsEmpty())
            return false;
        const int count = std::min(LayersCount, LayerSlots);
        for (int i = 0; i < count; ++i)
            ComposeLayer(out, i, true);
        bitmap = std::move(out);
        return true;
    } catch (...) {
        return false;
    }
}

bool TkdImageVcl::PlacesOnlyItsRows(int index) const
{
    const TkdLayer& l = Layers[static_cast<std::size_t>(index)];
    for (int flag : {StyleDropShadow, StyleOuterGlow, StyleStroke, StyleBevel, StyleColorOverlay,
                     StyleGradientOverlay, StylePattern, StyleInnerShadow, StyleInnerGlow})
        if (l.StyleOn[static_cast<std::size_t>(flag)])
            return false;
    return l.BlendMode != 14;
}

void TkdImageVcl::PlaceLayersTogether32(Bitmap& target, int from, int to)
{
    std::vector<TLayerRows> layers;
    for (int i = from; i < to; ++i) {
        const TkdLayer& l = Layers[static_cast<std::size_t>(i)];
        TLayerRows rows;
        // What ComposeLayer does of a layer without effects.
        if (l.Visible && l.Opacity > 0.0 && LayerUsable(i) && LayerRows32(target, l, rows))
            layers.push_back(std::move(rows));
    }
    if (layers.empty())
        return;
    int y0 = target.Height(), y1 = 0;
    std::int64_t pixels = 0;
    for (const TLayerRows& rows : layers) {
        y0 = std::min(y0, rows.Y0);
        y1 = std::max(y1, rows.Y1);
        pixels += rows.Pixels;
    }
    const BandRows targetRows(target, y0);
    const int bpp = target.BytesPerPixel();
    // About 256 KB of the picture at a time.
    const int step = static_cast<int>(
        std::clamp<std::int64_t>((std::int64_t(256) << 10) / (std::int64_t(target.Width()) * bpp + 1), 1, 64));
    const int bands = BandCount(y1 - y0, pixels, BandedPixels, 8);
    RunRowBands(y1 - y0, bands, [&](int, int begin, int end) {
        for (int first = y0 + begin; first < y0 + end; first += step) {
            const int last = std::min(first + step, y0 + end);
            for (const TLayerRows& rows : layers)
                for (int y = std::max(first, rows.Y0); y < std::min(last, rows.Y1); ++y)
                    rows.Row(y, targetRows(y) + static_cast<std::ptrdiff_t>(rows.X0) * bpp);
        }
    });
}

bool TkdImageVcl::FlattenLayersUpTo(int upTo)
{
    try {
        upTo = std::min({upTo, LayersCount, LayerSlots});
        if (upTo <= FlattenedLayers)
            return true;
        if (FlattenedLayers == 0) {
            if (ImageWidth < 1 || ImageHeight < 1)
                return false;
            auto flat = std::make_unique<TqzBitmapEx>(FlatBackground(false));
            if (flat->IsEmpty() || (ShowBmp && !ComposeBackground(*ShowBmp)))
                return false;
            FlattenedBmp = std::move(flat);
        }
        for (int i = FlattenedLayers; i < upTo;) {
            // Layers that place their own pixels and nothing else, one row at
            // a time, are laid on the picture together, a few rows at a
            // time, so that those rows of the picture are read once for all
            // of them; each pixel takes them in their order, as it would one
            // layer after the other.
            int end = i;
            while (end < upTo && PlacesOnlyItsRows(end))
                ++end;
            if (end - i < 2)
                end = i + 1;
            if (ShowBmp)
                for (int k = i; k < end; ++k)
                    ComposeLayer(*ShowBmp, k, false);
            if (end - i == 1)
                ComposeLayer(*FlattenedBmp, i, true);
            else
                PlaceLayersTogether32(*FlattenedBmp, i, end);
            for (int k = i; k < end; ++k)
                ReleaseLayerSlot(Layers[static_cast<std::size_t>(k)]);
            FlattenedLayers = end;
            i = end;
        }
        return true;
    } catch (...) {
        return false;
    }
}
