#include "videoreader/BgrConvert.h"

extern "C" {
#include <libavutil/pixdesc.h>
}

#include <cstddef>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Fixed-point factors (13 fractional bits, so that every factor fits the
// 16-bit lanes of the vector path) of one YUV to RGB matrix.
struct TYuvMatrix {
    int YOffset;   // 16 for limited range, 0 for full range
    int YScale;    // luma factor
    int RV;        // red from V
    int GU;        // green from U (subtracted)
    int GV;        // green from V (subtracted)
    int BU;        // blue from U
};

constexpr int FixShift = 13;
constexpr int FixHalf = 1 << (FixShift - 1);

int Fix(double v)
{
    return static_cast<int>(v * (1 << FixShift) + (v < 0 ? -0.5 : 0.5));
}

TYuvMatrix MakeMatrix(bool bt709, bool fullRange)
{
    const double kr = bt709 ? 0.2126 : 0.299;
    const double kb = bt709 ? 0.0722 : 0.114;
    const double kg = 1.0 - kr - kb;
    const double yScale = fullRange ? 1.0 : 255.0 / 219.0;
    const double cScale = fullRange ? 1.0 : 255.0 / 224.0;
    TYuvMatrix m{};
    m.YOffset = fullRange ? 0 : 16;
    m.YScale = Fix(yScale);
    m.RV = Fix(2.0 * (1.0 - kr) * cScale);
    m.BU = Fix(2.0 * (1.0 - kb) * cScale);
    m.GU = Fix(2.0 * kb * (1.0 - kb) / kg * cScale);
    m.GV = Fix(2.0 * kr * (1.0 - kr) / kg * cScale);
    return m;
}

inline std::uint8_t Clamp8(int v)
{
    return static_cast<std::uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
}

// Chroma terms shared by the pixels of one chroma sample.
struct TChroma {
    int B, G, R;
};

inline TChroma ChromaTerms(const TYuvMatrix& m, int u, int v)
{
    u -= 128;
    v -= 128;
    return {m.BU * u, -m.GU * u - m.GV * v, m.RV * v};
}

inline void PutPixel(std::uint8_t* d, const TYuvMatrix& m, int y, const TChroma& c)
{
    const int yv = (y - m.YOffset) * m.YScale + FixHalf;
    d[0] = Clamp8((yv + c.B) >> FixShift);
    d[1] = Clamp8((yv + c.G) >> FixShift);
    d[2] = Clamp8((yv + c.R) >> FixShift);
}

#if defined(__SSE2__)
// The matrix spread over vector lanes: pairs (luma factor, rounding) and
// (chroma factor, 0) or (U factor, V factor) for the multiply-adds.
struct TVectorMatrix {
    __m128i YOffset, C128, YScaleHalf, BU, RV, GUV;
};

TVectorMatrix MakeVectorMatrix(const TYuvMatrix& m)
{
    const auto pair = [](int a, int b) {
        return _mm_set1_epi32(static_cast<int>((static_cast<std::uint32_t>(b) << 16) | static_cast<std::uint16_t>(a)));
    };
    return {_mm_set1_epi16(static_cast<short>(m.YOffset)), _mm_set1_epi16(128), pair(m.YScale, FixHalf),
            pair(m.BU, 0), pair(m.RV, 0), pair(-m.GU, -m.GV)};
}

// One channel of 8 pixels from the luma terms and two sets of chroma terms.
inline __m128i Channel8(__m128i yLo, __m128i yHi, __m128i cLo, __m128i cHi)
{
    const __m128i lo = _mm_srai_epi32(_mm_add_epi32(yLo, cLo), FixShift);
    const __m128i hi = _mm_srai_epi32(_mm_add_epi32(yHi, cHi), FixShift);
    return _mm_packus_epi16(_mm_packs_epi32(lo, hi), _mm_setzero_si128());
}

// Converts 8 pixels: y, u and v hold 8 unsigned 16-bit samples each (u and v
// one for each pixel). Writes 25 bytes at d: the 24 of the pixels and one
// that the next pixel's bytes overwrite.
inline void Put8(std::uint8_t* d, __m128i y, __m128i u, __m128i v, const TVectorMatrix& m)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i one = _mm_set1_epi16(1);
    y = _mm_sub_epi16(y, m.YOffset);
    u = _mm_sub_epi16(u, m.C128);
    v = _mm_sub_epi16(v, m.C128);
    const __m128i yLo = _mm_madd_epi16(_mm_unpacklo_epi16(y, one), m.YScaleHalf);
    const __m128i yHi = _mm_madd_epi16(_mm_unpackhi_epi16(y, one), m.YScaleHalf);
    const __m128i b = Channel8(yLo, yHi, _mm_madd_epi16(_mm_unpacklo_epi16(u, zero), m.BU),
                               _mm_madd_epi16(_mm_unpackhi_epi16(u, zero), m.BU));
    const __m128i r = Channel8(yLo, yHi, _mm_madd_epi16(_mm_unpacklo_epi16(v, zero), m.RV),
                               _mm_madd_epi16(_mm_unpackhi_epi16(v, zero), m.RV));
    const __m128i g = Channel8(yLo, yHi, _mm_madd_epi16(_mm_unpacklo_epi16(u, v), m.GUV),
                               _mm_madd_epi16(_mm_unpackhi_epi16(u, v), m.GUV));
    // B G R 0 for each pixel, then 4-byte stores 3 bytes apart.
    const __m128i bg = _mm_unpacklo_epi8(b, g);
    const __m128i r0 = _mm_unpacklo_epi8(r, zero);
    __m128i px[2] = {_mm_unpacklo_epi16(bg, r0), _mm_unpackhi_epi16(bg, r0)};
    for (int half = 0; half < 2; ++half) {
        std::uint32_t four[4];
        std::memcpy(four, &px[half], sizeof(four));
        for (int i = 0; i < 4; ++i, d += 3)
            std::memcpy(d, &four[i], 4);
    }
}

inline __m128i Load8(const std::uint8_t* p)
{
    return _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)), _mm_setzero_si128());
}

// 4 samples, each doubled: the chroma of 8 pixels at half horizontal resolution.
inline __m128i Load4Doubled(const std::uint8_t* p)
{
    std::int32_t four;
    std::memcpy(&four, p, 4);
    const __m128i c = _mm_unpacklo_epi8(_mm_cvtsi32_si128(four), _mm_setzero_si128());
    return _mm_unpacklo_epi16(c, c);
}
#endif

inline const std::uint8_t* Row(const AVFrame& f, int plane, int y)
{
    return f.data[plane] + static_cast<std::ptrdiff_t>(y) * f.linesize[plane];
}

// Planar Y, U, V with chroma subsampled horizontally by 2^HShift and
// vertically by 2^vShift; each pixel takes the chroma sample that covers it.
template <int HShift>
void PlanarRows(const AVFrame& f, int vShift, const TYuvMatrix& m, std::uint8_t* dest, int destStride)
{
    const int w = f.width;
#if defined(__SSE2__)
    const TVectorMatrix vm = MakeVectorMatrix(m);
#endif
    for (int y = 0; y < f.height; ++y) {
        const std::uint8_t* ys = Row(f, 0, y);
        const std::uint8_t* us = Row(f, 1, y >> vShift);
        const std::uint8_t* vs = Row(f, 2, y >> vShift);
        std::uint8_t* d = dest + static_cast<std::ptrdiff_t>(y) * destStride;
        int x = 0;
#if defined(__SSE2__)
        // Groups of 8 while a pixel follows them, so that the spare byte
        // written lands inside the row.
        for (; x + 8 < w; x += 8, d += 24) {
            if constexpr (HShift == 0)
                Put8(d, Load8(ys + x), Load8(us + x), Load8(vs + x), vm);
            else
                Put8(d, Load8(ys + x), Load4Doubled(us + x / 2), Load4Doubled(vs + x / 2), vm);
        }
#endif
        if constexpr (HShift == 0) {
            for (; x < w; ++x, d += 3)
                PutPixel(d, m, ys[x], ChromaTerms(m, us[x], vs[x]));
        } else {
            constexpr int Group = 1 << HShift;
            for (; x + Group <= w; x += Group) {
                const TChroma c = ChromaTerms(m, us[x >> HShift], vs[x >> HShift]);
                for (int i = 0; i < Group; ++i, d += 3)
                    PutPixel(d, m, ys[x + i], c);
            }
            if (x < w) {
                const TChroma c = ChromaTerms(m, us[x >> HShift], vs[x >> HShift]);
                for (; x < w; ++x, d += 3)
                    PutPixel(d, m, ys[x], c);
            }
        }
    }
}

// Luma plane plus one plane of interleaved chroma pairs, 4:2:0.
void SemiPlanarRows(const AVFrame& f, bool vFirst, const TYuvMatrix& m, std::uint8_t* dest, int destStride)
{
    const int w = f.width;
    const int ui = vFirst ? 1 : 0;
    const int vi = vFirst ? 0 : 1;
#if defined(__SSE2__)
    const TVectorMatrix vm = MakeVectorMatrix(m);
    const __m128i lowBytes = _mm_set1_epi16(0x00FF);
#endif
    for (int y = 0; y < f.height; ++y) {
        const std::uint8_t* ys = Row(f, 0, y);
        const std::uint8_t* cs = Row(f, 1, y >> 1);
        std::uint8_t* d = dest + static_cast<std::ptrdiff_t>(y) * destStride;
        int x = 0;
#if defined(__SSE2__)
        for (; x + 8 < w; x += 8, d += 24) {
            // 4 chroma pairs as 16-bit lanes: the first sample of each pair in
            // the low byte, the second in the high byte.
            const __m128i pairs = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(cs + x));
            __m128i first = _mm_and_si128(pairs, lowBytes);
            __m128i second = _mm_srli_epi16(pairs, 8);
            first = _mm_unpacklo_epi16(first, first);
            second = _mm_unpacklo_epi16(second, second);
            Put8(d, Load8(ys + x), vFirst ? second : first, vFirst ? first : second, vm);
        }
#endif
        for (; x < w; ++x, d += 3) {
            const std::uint8_t* c = cs + (x >> 1) * 2;
            PutPixel(d, m, ys[x], ChromaTerms(m, c[ui], c[vi]));
        }
    }
}

// Packed 4:2:2: each 4 bytes hold two pixels; offsets of Y0, U, Y1, V.
void PackedYuvRows(const AVFrame& f, int y0, int u, int y1, int v, const TYuvMatrix& m,
                   std::uint8_t* dest, int destStride)
{
    const int w = f.width;
    for (int y = 0; y < f.height; ++y) {
        const std::uint8_t* s = Row(f, 0, y);
        std::uint8_t* d = dest + static_cast<std::ptrdiff_t>(y) * destStride;
        for (int x = 0; x < w; x += 2, s += 4) {
            const TChroma c = ChromaTerms(m, s[u], s[v]);
            PutPixel(d, m, s[y0], c);
            d += 3;
            if (x + 1 < w) {
                PutPixel(d, m, s[y1], c);
                d += 3;
            }
        }
    }
}

void GrayRows(const AVFrame& f, bool fullRange, std::uint8_t* dest, int destStride)
{
    std::uint8_t level[256];
    for (int i = 0; i < 256; ++i)
        level[i] = fullRange ? static_cast<std::uint8_t>(i)
                             : Clamp8(((i - 16) * Fix(255.0 / 219.0) + FixHalf) >> FixShift);
    for (int y = 0; y < f.height; ++y) {
        const std::uint8_t* s = Row(f, 0, y);
        std::uint8_t* d = dest + static_cast<std::ptrdiff_t>(y) * destStride;
        for (int x = 0; x < f.width; ++x, d += 3)
            d[0] = d[1] = d[2] = level[s[x]];
    }
}

// Packed 8-bit RGB in any byte order: bytes per pixel and the offsets of
// blue, green and red within a pixel.
void PackedRgbRows(const AVFrame& f, int bytes, int bi, int gi, int ri, std::uint8_t* dest, int destStride)
{
    for (int y = 0; y < f.height; ++y) {
        const std::uint8_t* s = Row(f, 0, y);
        std::uint8_t* d = dest + static_cast<std::ptrdiff_t>(y) * destStride;
        for (int x = 0; x < f.width; ++x, s += bytes, d += 3) {
            d[0] = s[bi];
            d[1] = s[gi];
            d[2] = s[ri];
        }
    }
}

// 8-bit palette: the second plane holds 256 native 32-bit 0xAARRGGBB entries.
void PaletteRows(const AVFrame& f, std::uint8_t* dest, int destStride)
{
    const auto* pal = reinterpret_cast<const std::uint32_t*>(f.data[1]);
    for (int y = 0; y < f.height; ++y) {
        const std::uint8_t* s = Row(f, 0, y);
        std::uint8_t* d = dest + static_cast<std::ptrdiff_t>(y) * destStride;
        for (int x = 0; x < f.width; ++x, d += 3) {
            const std::uint32_t c = pal[s[x]];
            d[0] = static_cast<std::uint8_t>(c);
            d[1] = static_cast<std::uint8_t>(c >> 8);
            d[2] = static_cast<std::uint8_t>(c >> 16);
        }
    }
}

bool IsJpegFormat(AVPixelFormat format)
{
    switch (format) {
    case AV_PIX_FMT_YUVJ420P:
    case AV_PIX_FMT_YUVJ422P:
    case AV_PIX_FMT_YUVJ444P:
    case AV_PIX_FMT_GRAY8:
        return true;
    default:
        return false;
    }
}

} // namespace

bool BgrConvertSupports(AVPixelFormat format)
{
    switch (format) {
    case AV_PIX_FMT_YUV420P:
    case AV_PIX_FMT_YUVJ420P:
    case AV_PIX_FMT_YUVA420P:
    case AV_PIX_FMT_YUV422P:
    case AV_PIX_FMT_YUVJ422P:
    case AV_PIX_FMT_YUV444P:
    case AV_PIX_FMT_YUVJ444P:
    case AV_PIX_FMT_NV12:
    case AV_PIX_FMT_NV21:
    case AV_PIX_FMT_YUYV422:
    case AV_PIX_FMT_UYVY422:
    case AV_PIX_FMT_GRAY8:
    case AV_PIX_FMT_PAL8:
    case AV_PIX_FMT_RGB24:
    case AV_PIX_FMT_BGR24:
    case AV_PIX_FMT_RGBA:
    case AV_PIX_FMT_BGRA:
    case AV_PIX_FMT_ARGB:
    case AV_PIX_FMT_ABGR:
    case AV_PIX_FMT_RGB0:
    case AV_PIX_FMT_BGR0:
    case AV_PIX_FMT_0RGB:
    case AV_PIX_FMT_0BGR:
        return true;
    default:
        return false;
    }
}

bool FrameIsFullRange(const AVFrame& frame)
{
    if (frame.color_range == AVCOL_RANGE_JPEG)
        return true;
    if (frame.color_range == AVCOL_RANGE_MPEG)
        return false;
    return IsJpegFormat(static_cast<AVPixelFormat>(frame.format));
}

bool BgrConvertFrame(const AVFrame& frame, std::uint8_t* dest, int destStride)
{
    const auto format = static_cast<AVPixelFormat>(frame.format);
    if (!dest || frame.width <= 0 || frame.height <= 0 || !BgrConvertSupports(format) || !frame.data[0])
        return false;
    const bool full = FrameIsFullRange(frame);
    const TYuvMatrix m = MakeMatrix(frame.colorspace == AVCOL_SPC_BT709, full);
    const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(format);
    if (!desc)
        return false;
    switch (format) {
    case AV_PIX_FMT_NV12:
    case AV_PIX_FMT_NV21:
        if (!frame.data[1])
            return false;
        SemiPlanarRows(frame, format == AV_PIX_FMT_NV21, m, dest, destStride);
        return true;
    case AV_PIX_FMT_YUYV422:
        PackedYuvRows(frame, 0, 1, 2, 3, m, dest, destStride);
        return true;
    case AV_PIX_FMT_UYVY422:
        PackedYuvRows(frame, 1, 0, 3, 2, m, dest, destStride);
        return true;
    case AV_PIX_FMT_GRAY8:
        GrayRows(frame, full, dest, destStride);
        return true;
    case AV_PIX_FMT_PAL8:
        if (!frame.data[1])
            return false;
        PaletteRows(frame, dest, destStride);
        return true;
    case AV_PIX_FMT_RGB24: PackedRgbRows(frame, 3, 2, 1, 0, dest, destStride); return true;
    case AV_PIX_FMT_BGR24: PackedRgbRows(frame, 3, 0, 1, 2, dest, destStride); return true;
    case AV_PIX_FMT_RGBA:
    case AV_PIX_FMT_RGB0: PackedRgbRows(frame, 4, 2, 1, 0, dest, destStride); return true;
    case AV_PIX_FMT_BGRA:
    case AV_PIX_FMT_BGR0: PackedRgbRows(frame, 4, 0, 1, 2, dest, destStride); return true;
    case AV_PIX_FMT_ARGB:
    case AV_PIX_FMT_0RGB: PackedRgbRows(frame, 4, 3, 2, 1, dest, destStride); return true;
    case AV_PIX_FMT_ABGR:
    case AV_PIX_FMT_0BGR: PackedRgbRows(frame, 4, 1, 2, 3, dest, destStride); return true;
    default:
        break;
    }
    // The planar YUV layouts.
    if (!frame.data[1] || !frame.data[2])
        return false;
    const int vShift = desc->log2_chroma_h;
    switch (desc->log2_chroma_w) {
    case 0: PlanarRows<0>(frame, vShift, m, dest, destStride); return true;
    case 1: PlanarRows<1>(frame, vShift, m, dest, destStride); return true;
    default: return false;
    }
}
