#include "imaging/Resample.h"

#include "imaging/CubicKernel.h"
#include "platform/CpuFeatures.h"
#include "imaging/RowBands.h"
#include "platform/UsableCores.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cfenv>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <mutex>
#include <thread>
#include <type_traits>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// How the work is arranged (the arithmetic itself is fixed, see Resample.h):
//
// Neighbours beyond the right and bottom edge repeat the last column and row and
// the neighbour left of column 0 (above row 0) is column 0 (row 0), so reading
// from a padded copy of the source is the same as clamping every index to the
// source; the tables below hold clamped indices or the row readers pad once per
// source row.
//
// The cubic samples are separable in the order they are computed: first along x
// over four source rows, then along y over those four row values. The x pass of
// one source row for one target column does not depend on the target row, so it
// is computed once per source row into a small ring of rows and shared by every
// target row (and every grid step) that needs it. The y pass then runs over
// whole target rows at once, one grid step after the other in the order the sums
// are accumulated, so every sum sees its terms in the same order as a
// pixel-by-pixel loop would.
//
// The bilinear samples are not separable in their order of evaluation; they
// are computed per target pixel from source rows converted once, with the grid
// rows outermost so that only two source rows are needed at a time.
//
// The point-sampled enlarger shares its x pass the same way as the cubic box
// members.
//
// A grid step whose edge weight is 0 (an integral scale factor) adds +0 to every
// sum and is skipped.
//
// Bands of target rows are computed on worker threads. They share only the
// read-only tables and the source; each writes its own destination rows.

namespace {

// ----------------------------------------------------------------------------
// Lanes: one target pixel's channels in one value (GCC vector extensions, which
// compile to SSE on x86-64 and to the native vectors elsewhere).

typedef float F4V __attribute__((vector_size(16)));
// Held to 16-byte alignment, all that plain x86-64 code gives these values (on
// the heap and the stack), so that bands built for 256-bit vectors do not
// assume 32.
typedef double D4V __attribute__((vector_size(32), aligned(16)));
typedef int I4V __attribute__((vector_size(16)));

struct F4 {
    F4V v;
};
struct D4 {
    D4V v;
};

inline F4 operator+(F4 a, F4 b) { return {a.v + b.v}; }
inline F4 operator*(F4 a, float s) { return {a.v * s}; }
inline D4 operator+(const D4& a, const D4& b) { return {a.v + b.v}; }
inline D4 operator*(const D4& a, double s) { return {a.v * s}; }

template <typename Lane>
struct LaneTraits;
template <>
struct LaneTraits<float> {
    using Real = float;
};
template <>
struct LaneTraits<double> {
    using Real = double;
};
template <>
struct LaneTraits<F4> {
    using Real = float;
};
template <>
struct LaneTraits<D4> {
    using Real = double;
};

// A cubic sample is limited to 0..255 before it is weighted.
template <typename Real>
inline Real ClampSample(Real v)
{
    if (v < 0)
        v = 0;
    if (v > 255)
        v = 255;
    return v;
}

inline F4 ClampSample(F4 a)
{
#if defined(__SSE2__)
    // max and min differ from the comparisons only for NaN (never seen here)
    // and the sign of a zero (which the sums cannot see).
    return {(F4V)_mm_min_ps(_mm_max_ps((__m128)a.v, _mm_setzero_ps()), _mm_set1_ps(255.0f))};
#else
    const F4V zero = {0, 0, 0, 0};
    const F4V top = {255, 255, 255, 255};
    F4V v = a.v < zero ? zero : a.v;
    v = v > top ? top : v;
    return {v};
#endif
}

inline D4 ClampSample(const D4& a)
{
    const D4V zero = {0, 0, 0, 0};
    const D4V top = {255, 255, 255, 255};
    D4V v = a.v < zero ? zero : a.v;
    v = v > top ? top : v;
    return {v};
}

// One source pixel of Bpp bytes as a lane.
template <int Bpp, typename Lane>
inline Lane LoadPixel(const std::uint8_t* p)
{
    using Real = typename LaneTraits<Lane>::Real;
    if constexpr (Bpp == 1)
        return static_cast<Lane>(p[0]);
    else if constexpr (Bpp == 3)
        return Lane{{static_cast<Real>(p[0]), static_cast<Real>(p[1]), static_cast<Real>(p[2]), 0}};
    else
        return Lane{{static_cast<Real>(p[0]), static_cast<Real>(p[1]), static_cast<Real>(p[2]),
                     static_cast<Real>(p[3])}};
}

// One source row of count pixels as lanes.
template <int Bpp, typename Lane>
inline void LoadRow(const std::uint8_t* s, Lane* out, int count)
{
    int c = 0;
#if defined(__SSE2__)
    if constexpr (std::is_same_v<Lane, F4> && Bpp >= 3) {
        // Four bytes at a time; at 24 bits the last pixel of the row is read
        // byte by byte so that nothing past the row is touched.
        const __m128i zero = _mm_setzero_si128();
        const __m128 mask = _mm_castsi128_ps(_mm_set_epi32(Bpp == 4 ? -1 : 0, -1, -1, -1));
        const int wide = Bpp == 4 ? count : count - 1;
        for (; c < wide; ++c) {
            std::uint32_t bytes;
            std::memcpy(&bytes, s + c * Bpp, 4);
            __m128i v = _mm_cvtsi32_si128(static_cast<int>(bytes));
            v = _mm_unpacklo_epi16(_mm_unpacklo_epi8(v, zero), zero);
            out[c].v = (F4V)_mm_and_ps(_mm_cvtepi32_ps(v), mask);
        }
    }
#endif
    for (; c < count; ++c)
        out[c] = LoadPixel<Bpp, Lane>(s + c * Bpp);
}

// Round to nearest with halves to even, limited to a byte. The quotient of a
// sum and the scale product is taken in double precision, which is exact enough
// for the half-way decision.
//
// Adding and taking away 1.5 * 2^52 rounds a double below 2^51 in magnitude to
// an integer, halves to even, under round-to-nearest (which the members set for
// their own work), provided doubles are evaluated as doubles.
#if FLT_EVAL_METHOD == 0
constexpr double RoundingMagic = 6755399441055744.0;

inline std::uint8_t RoundToByte(double q)
{
    const double r = (q + RoundingMagic) - RoundingMagic;
    return static_cast<std::uint8_t>(std::clamp(r, 0.0, 255.0));
}

template <typename V>
inline void StoreRounded(const V& value, std::uint8_t* d, int count)
{
    const V magic = {RoundingMagic, RoundingMagic, RoundingMagic, RoundingMagic};
    const V q = (value + magic) - magic;
    I4V n = __builtin_convertvector(q, I4V);
    const I4V zero = {0, 0, 0, 0};
    const I4V top = {255, 255, 255, 255};
    n = n < zero ? zero : n;
    n = n > top ? top : n;
    for (int c = 0; c < count; ++c)
        d[c] = static_cast<std::uint8_t>(n[c]);
}
#else
inline std::uint8_t RoundToByte(double q)
{
    if (!(q > 0))
        return 0;
    if (q >= 255)
        return 255;
    int n = static_cast<int>(q);
    const double f = q - n; // exact
    if (f > 0.5 || (f == 0.5 && (n & 1)))
        ++n;
    return static_cast<std::uint8_t>(n);
}

template <typename V>
inline void StoreRounded(const V& value, std::uint8_t* d, int count)
{
    for (int c = 0; c < count; ++c)
        d[c] = RoundToByte(value[c]);
}
#endif

// Writes one target pixel: each channel of the sum divided by the scale
// product, rounded as RoundToByte does.
template <int Bpp, typename Lane>
inline void StorePixel(const Lane& sum, double divisor, std::uint8_t* d)
{
    if constexpr (std::is_arithmetic_v<Lane>)
        d[0] = RoundToByte(static_cast<double>(sum) / divisor);
    else if constexpr (std::is_same_v<Lane, F4>)
        StoreRounded(__builtin_convertvector(sum.v, D4V) / divisor, d, Bpp);
    else
        StoreRounded(sum.v / divisor, d, Bpp);
}

// ----------------------------------------------------------------------------
// Threads

// The picture arithmetic assumes round-to-nearest; a caller that changed the
// mode gets it back afterwards.
class NearestRounding {
public:
    NearestRounding() : saved_(std::fegetround())
    {
        if (saved_ != FE_TONEAREST)
            std::fesetround(FE_TONEAREST);
    }
    ~NearestRounding()
    {
        if (saved_ != FE_TONEAREST)
            std::fesetround(saved_);
    }
    NearestRounding(const NearestRounding&) = delete;
    NearestRounding& operator=(const NearestRounding&) = delete;

private:
    int saved_;
};

// Work units (lane samples) below which a band is not worth a thread.
constexpr double MinWorkPerBand = 65536;
constexpr int MinRowsPerBand = 4;

// The finished rows of each band of a run that reports progress, and the
// wake-up of the calling thread, which reports them in row order.
struct BandProgress {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<int> done;  // finished rows of each band
    std::vector<char> over; // the band has returned (finished or failed)
};

// Handed to a band: called after each of its rows is written. Does nothing
// when nobody reports progress.
class RowTicker {
public:
    RowTicker() = default;
    RowTicker(BandProgress* progress, int band) : progress_(progress), band_(static_cast<size_t>(band)) {}
    void operator()() const
    {
        if (!progress_)
            return;
        {
            std::lock_guard<std::mutex> lock(progress_->mutex);
            ++progress_->done[band_];
        }
        progress_->changed.notify_one();
    }

private:
    BandProgress* progress_ = nullptr;
    size_t band_ = 0;
};

using BandBody = std::function<void(int, int, const RowTicker&)>;

// Runs body(y0, y1, tick) over consecutive bands covering rows 0..rows-1.
// Without progress the bands run on the calling thread and the program's
// long-lived band workers (RowBands). With progress every band runs on a worker while the
// calling thread calls progress(n) each time the first n rows are all
// finished, so the caller sees 1, 2, .. rows in order on its own thread.
// False when any band failed (it caught an exception, e.g. out of memory) or
// the progress callback threw. A thread that cannot be started has its band
// run on the calling thread.
bool RunInBands(int rows, double workPerRow, const BandBody& body, const ResampleProgress& progress = {})
{
    const int cores = UsableCores();
    const double byWork = rows * workPerRow / MinWorkPerBand;
    const double byRows = static_cast<double>(rows) / MinRowsPerBand;
    const int bands = static_cast<int>(std::max(1.0, std::min({static_cast<double>(cores), byWork, byRows})));
    auto bandStart = [&](int band) {
        return static_cast<int>(static_cast<std::int64_t>(rows) * band / bands);
    };

    BandProgress state;
    state.done.assign(static_cast<size_t>(bands), 0);
    state.over.assign(static_cast<size_t>(bands), 0);
    BandProgress* tracked = progress ? &state : nullptr;

    std::atomic<bool> ok{true};
    auto runBand = [&](int band) noexcept {
        try {
            NearestRounding rounding;
            body(bandStart(band), bandStart(band + 1), tracked ? RowTicker(tracked, band) : RowTicker());
        } catch (...) {
            ok = false;
        }
        if (tracked) {
            {
                std::lock_guard<std::mutex> lock(state.mutex);
                state.over[static_cast<size_t>(band)] = 1;
            }
            state.changed.notify_one();
        }
    };

    if (!tracked) {
        // The long-lived workers take the bands: a pass starts no thread.
        RunRowBands(rows, bands, std::function<void(int, int, int)>([&](int band, int, int) { runBand(band); }));
        return ok;
    }
    std::vector<std::thread> workers;
    workers.reserve(static_cast<size_t>(bands));
    for (int band = tracked ? 0 : 1; band < bands; ++band) {
        try {
            workers.emplace_back(runBand, band);
        } catch (...) {
            runBand(band);
        }
    }
    if (!tracked)
        runBand(0);

    if (tracked) {
        int reported = 0;
        bool reporting = true;
        std::unique_lock<std::mutex> lock(state.mutex);
        for (;;) {
            int finished = 0;
            bool allOver = true;
            for (int band = 0; band < bands; ++band) {
                allOver = allOver && state.over[static_cast<size_t>(band)];
                if (finished == bandStart(band))
                    finished += state.done[static_cast<size_t>(band)];
            }
            if (reporting && finished > reported) {
                lock.unlock();
                try {
                    while (reported < finished)
                        progress(++reported);
                } catch (...) {
                    reporting = false;
                    ok = false;
                }
                lock.lock();
                continue;
            }
            if (allOver)
                break;
            state.changed.wait(lock);
        }
    }
    for (std::thread& worker : workers)
        worker.join();
    return ok;
}

// ----------------------------------------------------------------------------
// Common checks and set-up

bool ValidRequest(const Bitmap& src, PixelFormat format, int width, int height)
{
    return width >= 1 && height >= 1 && src.Format() == format && !src.IsEmpty();
}

// Sets the destination to the size and format; its palette stays as it was.
bool PrepareDestination(Bitmap& dst, int width, int height, PixelFormat format)
{
    if (dst.Format() != format) {
        dst.SetSize(0, 0);
        dst.SetPixelFormat(format);
    }
    if (dst.Width() != width || dst.Height() != height) {
        // Start from an empty bitmap so the old pixels are not carried over.
        dst.SetSize(0, 0);
        if (!dst.SetSize(width, height))
            return false;
    }
    return dst.Width() == width && dst.Height() == height && dst.Format() == format && !dst.IsEmpty();
}

std::vector<const std::uint8_t*> SourceRows(const Bitmap& bitmap)
{
    std::vector<const std::uint8_t*> rows(static_cast<size_t>(bitmap.Height()));
    for (int y = 0; y < bitmap.Height(); ++y)
        rows[static_cast<size_t>(y)] = bitmap.ScanLine(y);
    return rows;
}

// Taken on the calling thread: the first write access detaches a shared image.
std::vector<std::uint8_t*> DestinationRows(Bitmap& bitmap)
{
    std::vector<std::uint8_t*> rows(static_cast<size_t>(bitmap.Height()));
    for (int y = 0; y < bitmap.Height(); ++y)
        rows[static_cast<size_t>(y)] = bitmap.ScanLine(y);
    return rows;
}

// ----------------------------------------------------------------------------
// Box-averaged sampling

// One axis of a box-averaged member: scale factor s = source / target, its whole
// part k and edge weight e = s - k; Steps is the number of grid steps that carry
// weight (k + 1, or k when e is 0).
template <typename Real>
struct BoxScale {
    Real S;
    int K;
    Real E;
    int Steps;
};

template <typename Real>
BoxScale<Real> MakeBoxScale(int source, int target)
{
    BoxScale<Real> scale;
    scale.S = static_cast<Real>(source) / static_cast<Real>(target);
    scale.K = static_cast<int>(scale.S);
    scale.E = scale.S - static_cast<Real>(scale.K);
    scale.Steps = scale.E == 0 ? scale.K : scale.K + 1;
    return scale;
}

// For target index t: position t * s, its whole part and fraction.
template <typename Real>
void BoxPositions(const BoxScale<Real>& scale, int target, std::vector<int>& index, std::vector<Real>& fraction)
{
    index.resize(static_cast<size_t>(target));
    fraction.resize(static_cast<size_t>(target));
    for (int t = 0; t < target; ++t) {
        const Real p = static_cast<Real>(t) * scale.S;
        const int i = static_cast<int>(p);
        index[static_cast<size_t>(t)] = i;
        fraction[static_cast<size_t>(t)] = p - static_cast<Real>(i);
    }
}

template <typename Real>
std::vector<Real> CubicWeightTable(const std::vector<Real>& fraction)
{
    std::vector<Real> weights(fraction.size() * 4);
    for (size_t t = 0; t < fraction.size(); ++t) {
        Real w[4];
        CubicKernelWeights(fraction[t], w);
        std::copy(w, w + 4, weights.begin() + static_cast<std::ptrdiff_t>(t * 4));
    }
    return weights;
}

// Box-averaged cubic for pixels of Bpp bytes, Lane holding one pixel's channels
// at the member's precision.
// Only the window of the target (all of it when empty) is made, into a
// destination of the window's size, with the bytes the whole would have there.
template <typename Lane, int Bpp>
bool BoxCubic(const Bitmap& src, Bitmap& dst, int width, int height, PixelFormat format,
              const ResampleProgress& progress = {}, QRect window = {})
{
    using Real = typename LaneTraits<Lane>::Real;
    if (!ValidRequest(src, format, width, height))
        return false;
    if (window.isEmpty())
        window = QRect(0, 0, width, height);
    if (!QRect(0, 0, width, height).contains(window))
        return false;
    try {
        NearestRounding rounding;
        // A shallow copy: keeps the source intact should dst be the same bitmap.
        const Bitmap source = src;
        const int srcW = source.Width(), srcH = source.Height();
        const int wx0 = window.left(), wy0 = window.top(), ww = window.width();
        if (!PrepareDestination(dst, ww, window.height(), format))
            return false;

        const BoxScale<Real> xs = MakeBoxScale<Real>(srcW, width);
        const BoxScale<Real> ys = MakeBoxScale<Real>(srcH, height);
        const Real sxy = xs.S * ys.S;
        std::vector<int> ix, iy;
        std::vector<Real> tx, ty;
        BoxPositions(xs, width, ix, tx);
        BoxPositions(ys, height, iy, ty);
        const std::vector<Real> wx = CubicWeightTable(tx);
        const std::vector<Real> wy = CubicWeightTable(ty);

        // The padded row holds column c - 1 at index c, from -1 up to the
        // rightmost neighbour any target column reaches.
        const int ixMax = *std::max_element(ix.begin(), ix.end());
        const size_t padLen = static_cast<size_t>(std::max(srcW + 1, ixMax + xs.Steps + 3));
        const size_t slab = static_cast<size_t>(ww);                  // one lane per target column
        const size_t rowValuesLen = slab * static_cast<size_t>(xs.Steps); // one slab per grid step

        const std::vector<const std::uint8_t*> srcRows = SourceRows(source);
        const std::vector<std::uint8_t*> dstRows = DestinationRows(dst);

        // The band and its helpers are inlined wherever they are called, so
        // that the wide-vector band below gets all of their loops.
        auto band = [&](int y0, int y1, const RowTicker& tick) __attribute__((always_inline)) {
            std::vector<Lane> pad(padLen);
            std::vector<Lane> ring(rowValuesLen * 4);
            int tags[4] = {-1, -1, -1, -1};
            std::vector<Lane> sum(slab);

            // The x pass of one source row: for each target column and grid
            // step, the kernel over the four columns around it.
            auto rowValues = [&](int row) __attribute__((always_inline)) -> const Lane* {
                row = std::clamp(row, 0, srcH - 1);
                const int slot = row & 3;
                Lane* out = ring.data() + rowValuesLen * static_cast<size_t>(slot);
                if (tags[slot] == row)
                    return out;
                const std::uint8_t* s = srcRows[static_cast<size_t>(row)];
                pad[0] = LoadPixel<Bpp, Lane>(s);
                LoadRow<Bpp>(s, pad.data() + 1, srcW);
                const Lane last = pad[static_cast<size_t>(srcW)];
                for (size_t c = static_cast<size_t>(srcW) + 1; c < padLen; ++c)
                    pad[c] = last;
                for (int x = 0; x < ww; ++x) {
                    const Real* w = &wx[static_cast<size_t>(wx0 + x) * 4];
                    const Real w0 = w[0], w1 = w[1], w2 = w[2], w3 = w[3];
                    const Lane* p = pad.data() + ix[static_cast<size_t>(wx0 + x)];
                    Lane* o = out + x;
                    for (int j = 0; j < xs.Steps; ++j) {
                        *o = ((p[j] * w0 + p[j + 1] * w1) + p[j + 2] * w2) + p[j + 3] * w3;
                        o += slab;
                    }
                }
                tags[slot] = row;
                return out;
            };

            for (int y = y0; y < y1; ++y) {
                std::fill(sum.begin(), sum.end(), Lane{});
                const Real* w = &wy[static_cast<size_t>(wy0 + y) * 4];
                const Real w0 = w[0], w1 = w[1], w2 = w[2], w3 = w[3];
                for (int i = 0; i < ys.Steps; ++i) {
                    const int top = iy[static_cast<size_t>(wy0 + y)] + i - 1;
                    const Lane* r0 = rowValues(top);
                    const Lane* r1 = rowValues(top + 1);
                    const Lane* r2 = rowValues(top + 2);
                    const Lane* r3 = rowValues(top + 3);
                    const bool lastRow = i == ys.K;
                    for (int j = 0; j < xs.Steps; ++j) {
                        const size_t offset = slab * static_cast<size_t>(j);
                        const Lane* h0 = r0 + offset;
                        const Lane* h1 = r1 + offset;
                        const Lane* h2 = r2 + offset;
                        const Lane* h3 = r3 + offset;
                        const bool lastColumn = j == xs.K;
                        auto accumulate = [&](auto weightRow, auto weightColumn) __attribute__((always_inline)) {
                            for (int x = 0; x < ww; ++x) {
                                Lane v = ((h0[x] * w0 + h1[x] * w1) + h2[x] * w2) + h3[x] * w3;
                                v = ClampSample(v);
                                if constexpr (decltype(weightRow)::value)
                                    v = v * ys.E;
                                if constexpr (decltype(weightColumn)::value)
                                    v = v * xs.E;
                                sum[static_cast<size_t>(x)] = sum[static_cast<size_t>(x)] + v;
                            }
                        };
                        if (lastRow && lastColumn)
                            accumulate(std::true_type{}, std::true_type{});
                        else if (lastRow)
                            accumulate(std::true_type{}, std::false_type{});
                        else if (lastColumn)
                            accumulate(std::false_type{}, std::true_type{});
                        else
                            accumulate(std::false_type{}, std::false_type{});
                    }
                }
                std::uint8_t* d = dstRows[static_cast<size_t>(y)];
                const double divisor = static_cast<double>(sxy);
                for (int x = 0; x < ww; ++x)
                    StorePixel<Bpp>(sum[static_cast<size_t>(x)], divisor, d + x * Bpp);
                tick();
            }
        };

        const double rowsPerTarget = std::max(1.0, static_cast<double>(ys.S));
        const double workPerRow = static_cast<double>(ww) * xs.Steps * (ys.Steps + 4 * rowsPerTarget);
        if constexpr (std::is_same_v<Lane, D4>) {
            // Four doubles fill one 256-bit register: the same arithmetic, in
            // half the instructions. No fused multiply-adds: the bytes stay
            // those of the plain band.
            if (HasAvx2())
                return RunInBands(
                    window.height(), workPerRow,
                    [&](int y0, int y1, const RowTicker& tick) __attribute__((target("avx2"))) { band(y0, y1, tick); },
                    progress);
        }
        return RunInBands(window.height(), workPerRow, band, progress);
    } catch (...) {
        return false;
    }
}

// Box-averaged bilinear in double precision for pixels of Bpp bytes, Lane
// holding one pixel's channels.
template <typename Lane, int Bpp>
bool BoxBilinear(const Bitmap& src, Bitmap& dst, int width, int height, PixelFormat format)
{
    if (!ValidRequest(src, format, width, height))
        return false;
    try {
        NearestRounding rounding;
        const Bitmap source = src;
        const int srcW = source.Width(), srcH = source.Height();
        if (!PrepareDestination(dst, width, height, format))
            return false;

        const BoxScale<double> xs = MakeBoxScale<double>(srcW, width);
        const BoxScale<double> ys = MakeBoxScale<double>(srcH, height);
        const double sxy = xs.S * ys.S;
        std::vector<int> ix, iy;
        std::vector<double> tx, ty;
        BoxPositions(xs, width, ix, tx);
        BoxPositions(ys, height, iy, ty);

        // Source rows as lanes, column c at index c, followed by copies of the
        // last pixel up to the rightmost neighbour any target column reaches.
        const int ixMax = *std::max_element(ix.begin(), ix.end());
        const size_t padLen = static_cast<size_t>(std::max(srcW, ixMax + xs.Steps + 1));
        const size_t slab = static_cast<size_t>(width);

        const std::vector<const std::uint8_t*> srcRows = SourceRows(source);
        const std::vector<std::uint8_t*> dstRows = DestinationRows(dst);

        auto band = [&](int y0, int y1, const RowTicker& tick) {
            std::vector<Lane> ring(padLen * 2);
            int tags[2] = {-1, -1};
            std::vector<Lane> sum(slab);
            std::vector<double> weights(slab * 4);

            auto rowPixels = [&](int row) -> const Lane* {
                row = std::min(row, srcH - 1);
                const int slot = row & 1;
                Lane* out = ring.data() + padLen * static_cast<size_t>(slot);
                if (tags[slot] == row)
                    return out;
                LoadRow<Bpp>(srcRows[static_cast<size_t>(row)], out, srcW);
                std::fill(out + srcW, out + padLen, out[srcW - 1]);
                tags[slot] = row;
                return out;
            };

            for (int y = y0; y < y1; ++y) {
                const double fy = ty[static_cast<size_t>(y)];
                for (int x = 0; x < width; ++x) {
                    const double fx = tx[static_cast<size_t>(x)];
                    double* w = &weights[static_cast<size_t>(x) * 4];
                    w[0] = (1 - fx) * (1 - fy);
                    w[1] = (1 - fx) * fy;
                    w[2] = (1 - fy) * fx;
                    w[3] = fx * fy;
                }
                std::fill(sum.begin(), sum.end(), Lane{});
                // Grid rows outermost, so only two source rows are needed at a
                // time; each sum still sees its terms row by row, column by
                // column.
                for (int i = 0; i < ys.Steps; ++i) {
                    const Lane* upper = rowPixels(iy[static_cast<size_t>(y)] + i);
                    const Lane* lower = rowPixels(iy[static_cast<size_t>(y)] + i + 1);
                    const bool lastRow = i == ys.K;
                    for (int x = 0; x < width; ++x) {
                        const double* w = &weights[static_cast<size_t>(x) * 4];
                        const double wa = w[0], wb = w[1], wc = w[2], wd = w[3];
                        const Lane* a = upper + ix[static_cast<size_t>(x)];
                        const Lane* b = lower + ix[static_cast<size_t>(x)];
                        Lane total = sum[static_cast<size_t>(x)];
                        for (int j = 0; j < xs.Steps; ++j) {
                            Lane sample = ((a[j] * wa + b[j] * wb) + a[j + 1] * wc) + b[j + 1] * wd;
                            if (lastRow)
                                sample = sample * ys.E;
                            if (j == xs.K)
                                sample = sample * xs.E;
                            total = total + sample;
                        }
                        sum[static_cast<size_t>(x)] = total;
                    }
                }
                std::uint8_t* d = dstRows[static_cast<size_t>(y)];
                for (int x = 0; x < width; ++x)
                    StorePixel<Bpp>(sum[static_cast<size_t>(x)], sxy, d + x * Bpp);
                tick();
            }
        };

        const double workPerRow = static_cast<double>(width) * Bpp * xs.Steps * ys.Steps;
        return RunInBands(height, workPerRow, band);
    } catch (...) {
        return false;
    }
}

// ----------------------------------------------------------------------------
// Point-sampled cubic

// For target index t: the four source indices around t / factor (clamped to the
// source) and their weights.
void EnlargeAxis(int source, int target, float factor, std::vector<int>& index, std::vector<float>& weights)
{
    index.resize(static_cast<size_t>(target) * 4);
    weights.resize(static_cast<size_t>(target) * 4);
    for (int t = 0; t < target; ++t) {
        const float s = static_cast<float>(t) / factor;
        const int i = static_cast<int>(s);
        const float f = s - std::trunc(s);
        float c[4];
        EnlargeKernelWeights(f, c);
        for (int k = 0; k < 4; ++k) {
            index[static_cast<size_t>(t) * 4 + static_cast<size_t>(k)] = std::clamp(i - 1 + k, 0, source - 1);
            weights[static_cast<size_t>(t) * 4 + static_cast<size_t>(k)] = c[k];
        }
    }
}

// A destination one pixel wide or high takes the nearest source pixels (the
// centre of each target pixel mapped onto the source).
// The destination holds the window of a width x height target.
template <int Bpp>
void NearestStretch(const Bitmap& source, Bitmap& dst, std::int64_t width, std::int64_t height, const QRect& window)
{
    const std::int64_t srcW = source.Width(), srcH = source.Height();
    for (std::int64_t r = 0; r < window.height(); ++r) {
        const std::int64_t y = window.top() + r;
        const std::uint8_t* s = source.ScanLine(static_cast<int>((2 * y + 1) * srcH / (2 * height)));
        std::uint8_t* d = dst.ScanLine(static_cast<int>(r));
        for (std::int64_t i = 0; i < window.width(); ++i) {
            const std::int64_t x = window.left() + i;
            std::memcpy(d + i * Bpp, s + (2 * x + 1) * srcW / (2 * width) * Bpp, Bpp);
        }
    }
}

// Trunc(v + 0.5) limited to a byte, taken exactly: v + 0.5 in single precision
// could round up to the next integer (0.49999997 + 0.5 gives 1). For v >= 0 it
// is Trunc(v) plus one when the fraction is at least a half; a negative v gives
// at most 0, which the limit makes 0 anyway.
inline void StoreHalfUp(float v, std::uint8_t* d)
{
    int n = static_cast<int>(v);
    if (v - static_cast<float>(n) >= 0.5f)
        ++n;
    d[0] = static_cast<std::uint8_t>(std::clamp(n, 0, 255));
}

inline void StoreHalfUp(const F4& v, std::uint8_t* d)
{
    const I4V zero = {0, 0, 0, 0};
    const I4V top = {255, 255, 255, 255};
    const F4V half = {0.5f, 0.5f, 0.5f, 0.5f};
    I4V n = __builtin_convertvector(v.v, I4V); // truncates toward zero
    const F4V fraction = v.v - __builtin_convertvector(n, F4V);
    n -= fraction >= half; // true is -1
    n = n < zero ? zero : n;
    n = n > top ? top : n;
    d[0] = static_cast<std::uint8_t>(n[0]);
    d[1] = static_cast<std::uint8_t>(n[1]);
    d[2] = static_cast<std::uint8_t>(n[2]);
}

// Point-sampled cubic for pixels of Bpp bytes (1 or 3), Lane holding one
// pixel's channels in single precision.
// Only the window of the target (all of it when empty) is made, as in
// BoxCubic.
template <typename Lane, int Bpp>
bool PointCubic(const Bitmap& src, Bitmap& dst, int width, int height, PixelFormat format,
                const ResampleProgress& progress, QRect window = {})
{
    if (!ValidRequest(src, format, width, height))
        return false;
    if (window.isEmpty())
        window = QRect(0, 0, width, height);
    if (!QRect(0, 0, width, height).contains(window))
        return false;
    try {
        NearestRounding rounding;
        const Bitmap source = src;
        const int srcW = source.Width(), srcH = source.Height();
        const int wx0 = window.left(), wy0 = window.top(), ww = window.width();
        if (width <= 1 || height <= 1) {
            if (!PrepareDestination(dst, ww, window.height(), format))
                return false;
            NearestStretch<Bpp>(source, dst, width, height, window);
            return true;
        }
        if (width == srcW && height == srcH) {
            const QVector<QRgb> palette = dst.Palette();
            if (window == QRect(0, 0, width, height)) {
                dst.Assign(source);
            } else {
                if (!PrepareDestination(dst, ww, window.height(), format))
                    return false;
                for (int r = 0; r < window.height(); ++r)
                    std::memcpy(dst.ScanLine(r), source.ScanLine(wy0 + r) + wx0 * Bpp, static_cast<size_t>(ww) * Bpp);
            }
            if (Bpp == 1)
                dst.SetPalette(palette);
            return true;
        }
        if (!PrepareDestination(dst, ww, window.height(), format))
            return false;

        const float fx = static_cast<float>(width) / static_cast<float>(srcW);
        const float fy = static_cast<float>(height) / static_cast<float>(srcH);
        std::vector<int> cols, rows;
        std::vector<float> cw, rw;
        EnlargeAxis(srcW, width, fx, cols, cw);
        EnlargeAxis(srcH, height, fy, rows, rw);

        const std::vector<const std::uint8_t*> srcRows = SourceRows(source);
        const std::vector<std::uint8_t*> dstRows = DestinationRows(dst);
        const size_t slab = static_cast<size_t>(ww);

        auto band = [&](int y0, int y1, const RowTicker& tick) {
            std::vector<Lane> pixels(static_cast<size_t>(srcW));
            std::vector<Lane> ring(slab * 4);
            int tags[4] = {-1, -1, -1, -1};

            // The column-weighted sums of one source row for every target column.
            auto rowValues = [&](int row) -> const Lane* {
                const int slot = row & 3;
                Lane* out = ring.data() + slab * static_cast<size_t>(slot);
                if (tags[slot] == row)
                    return out;
                LoadRow<Bpp>(srcRows[static_cast<size_t>(row)], pixels.data(), srcW);
                for (int x = 0; x < ww; ++x) {
                    const size_t t = static_cast<size_t>(wx0 + x) * 4;
                    out[x] = ((pixels[static_cast<size_t>(cols[t])] * cw[t] +
                               pixels[static_cast<size_t>(cols[t + 1])] * cw[t + 1]) +
                              pixels[static_cast<size_t>(cols[t + 2])] * cw[t + 2]) +
                             pixels[static_cast<size_t>(cols[t + 3])] * cw[t + 3];
                }
                tags[slot] = row;
                return out;
            };

            for (int y = y0; y < y1; ++y) {
                const size_t t = static_cast<size_t>(wy0 + y) * 4;
                const Lane* r0 = rowValues(rows[t]);
                const Lane* r1 = rowValues(rows[t + 1]);
                const Lane* r2 = rowValues(rows[t + 2]);
                const Lane* r3 = rowValues(rows[t + 3]);
                const float w0 = rw[t], w1 = rw[t + 1], w2 = rw[t + 2], w3 = rw[t + 3];
                std::uint8_t* d = dstRows[static_cast<size_t>(y)];
                for (int x = 0; x < ww; ++x)
                    StoreHalfUp(((r0[x] * w0 + r1[x] * w1) + r2[x] * w2) + r3[x] * w3, d + x * Bpp);
                tick();
            }
        };

        const double workPerRow = static_cast<double>(ww) * 8;
        return RunInBands(window.height(), workPerRow, band, progress);
    } catch (...) {
        return false;
    }
}

} // namespace

bool ResampleBicubic24(const Bitmap& src, Bitmap& dst, int width, int height)
{
    return BoxCubic<D4, 3>(src, dst, width, height, PixelFormat::pf24bit);
}

bool Resample24BitBitmap(const Bitmap& src, Bitmap& dst, int width, int height)
{
    return BoxBilinear<D4, 3>(src, dst, width, height, PixelFormat::pf24bit);
}

bool Resample8BitBitmap(const Bitmap& src, Bitmap& dst, int width, int height)
{
    return BoxBilinear<double, 1>(src, dst, width, height, PixelFormat::pf8bit);
}

bool ResampleBicubic8(const Bitmap& src, Bitmap& dst, int width, int height)
{
    return ResampleBicubic8(src, dst, width, height, ResampleProgress());
}

bool ResampleBicubic8(const Bitmap& src, Bitmap& dst, int width, int height, const ResampleProgress& progress)
{
    return BoxCubic<float, 1>(src, dst, width, height, PixelFormat::pf8bit, progress);
}

bool ShrinkBicubic24(const Bitmap& src, Bitmap& dst, int width, int height)
{
    return ShrinkBicubic24(src, dst, width, height, ResampleProgress());
}

bool ShrinkBicubic24(const Bitmap& src, Bitmap& dst, int width, int height, const ResampleProgress& progress)
{
    return BoxCubic<F4, 3>(src, dst, width, height, PixelFormat::pf24bit, progress);
}

bool ResampleBicubic32(const Bitmap& src, Bitmap& dst, int width, int height)
{
    return BoxCubic<F4, 4>(src, dst, width, height, PixelFormat::pf32bit);
}

bool EnlargeBicubic24(const Bitmap& src, Bitmap& dst, int width, int height)
{
    return EnlargeBicubic24(src, dst, width, height, ResampleProgress());
}

bool EnlargeBicubic24(const Bitmap& src, Bitmap& dst, int width, int height, const ResampleProgress& progress)
{
    return PointCubic<F4, 3>(src, dst, width, height, PixelFormat::pf24bit, progress);
}

bool EnlargeBicubic8(const Bitmap& src, Bitmap& dst, int width, int height)
{
    return EnlargeBicubic8(src, dst, width, height, ResampleProgress());
}

bool EnlargeBicubic8(const Bitmap& src, Bitmap& dst, int width, int height, const ResampleProgress& progress)
{
    return PointCubic<float, 1>(src, dst, width, height, PixelFormat::pf8bit, progress);
}

bool RunRowBands(int rows, double workPerRow, const RowBandBody& body, const ResampleProgress& progress)
{
    if (rows < 1)
        return true;
    return RunInBands(
        rows, workPerRow, [&](int y0, int y1, const RowTicker& tick) { body(y0, y1, [&tick] { tick(); }); }, progress);
}

bool ResizeBitmap(Bitmap& bitmap, int width, int height)
{
    if (width < 1 || height < 1)
        return false;
    // Our bitmaps are always 8, 24 or 32 bits, so there is no other format to
    // bring to 24 bits first.
    if (bitmap.Width() == width && bitmap.Height() == height)
        return true;
    const Bitmap source = bitmap;
    return ResizeBitmapPart(source, bitmap, width, height, QRect(0, 0, width, height));
}

bool ResizeBitmapPart(const Bitmap& source, Bitmap& part, int width, int height, const QRect& window)
{
    if (width < 1 || height < 1 || window.isEmpty() || !QRect(0, 0, width, height).contains(window))
        return false;
    try {
        const bool shrinks = width < source.Width() || height < source.Height();
        switch (source.Format()) {
        case PixelFormat::pf8bit:
            if (!BoxCubic<float, 1>(source, part, width, height, PixelFormat::pf8bit, {}, window))
                return false;
            // The levels keep their meaning.
            part.SetPalette(source.Palette());
            return true;
        case PixelFormat::pf24bit:
            return shrinks ? BoxCubic<F4, 3>(source, part, width, height, PixelFormat::pf24bit, {}, window)
                           : PointCubic<F4, 3>(source, part, width, height, PixelFormat::pf24bit, {}, window);
        case PixelFormat::pf32bit:
            return BoxCubic<F4, 4>(source, part, width, height, PixelFormat::pf32bit, {}, window);
        }
    } catch (...) {
    }
    return false;
}
