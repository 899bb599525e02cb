#include "imaging/SelEclosionVcl.h"

#include "imaging/RowBands.h"
#include "platform/Bitmap.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <stdexcept>
#include <vector>

thread_local int FeatherLastIndex = 0;

void BuildFeatherKernel(FeatherKernel& kernel, FeatherTable& table, double sigma, double maxLevel, double tolerance)
{
    kernel = FeatherKernel{};
    std::memset(table.Lookup, 0, sizeof(table.Lookup));
    float* w = kernel.Weights + FeatherMaxOffset;
    int radius = 1;
    if (sigma == 0.0 || !std::isfinite(sigma)) {
        // No Gaussian to build: a kernel that copies each pixel.
        w[0] = 1.0f;
    } else {
        // Intermediate results in extended precision, stored at the precision
        // of their variables.
        for (int i = -FeatherMaxOffset; i <= FeatherMaxOffset; ++i) {
            const double d = static_cast<double>(static_cast<long double>(i) / sigma);
            const long double dd = static_cast<long double>(d) * d;
            w[i] = static_cast<float>(std::exp(-dd / 2));
        }
        double sum = 0.0;
        for (int i = -FeatherMaxOffset; i <= FeatherMaxOffset; ++i)
            sum = static_cast<double>(static_cast<long double>(sum) + w[i]);
        for (int i = -FeatherMaxOffset; i <= FeatherMaxOffset; ++i)
            w[i] = static_cast<float>(static_cast<long double>(w[i]) / sum);

        // Cut the tails: always the outermost pair, then pairs while the mass
        // taken away stays below half a level.
        const double threshold = static_cast<double>(static_cast<long double>(tolerance) / (2.0L * maxLevel));
        radius = FeatherMaxOffset;
        double tail = 0.0;
        while (tail < threshold && radius > 1) {
            tail = static_cast<double>(static_cast<long double>(tail) + 2.0L * w[radius]);
            --radius;
        }

        sum = 0.0;
        for (int i = -radius; i <= radius; ++i)
            sum = static_cast<double>(static_cast<long double>(sum) + w[i]);
        for (int i = -radius; i <= radius; ++i)
            w[i] = static_cast<float>(static_cast<long double>(w[i]) / sum);
    }
    kernel.Radius = static_cast<std::uint8_t>(radius);

    table.Radius = kernel.Radius;
    for (int k = -radius; k <= radius; ++k) {
        std::uint16_t* row = table.Row(k);
        const long double weight = w[k];
        for (int m = 0; m < FeatherLookupSize; ++m) {
            // Entries that are never read (row 0 above 255) may not fit in
            // 16 bits; they wrap, as the stored width demands.
            const auto value = static_cast<std::int64_t>(static_cast<long double>(m) * 256 * weight);
            row[m] = static_cast<std::uint16_t>(value);
        }
    }
}

namespace {

// The filter of one line: each output byte is the clamped sum FeatherLine
// makes. A window whose bytes all hold one value v gives the same byte
// wherever it stands (Flat[v]), so the pixels of a run at least a radius from
// its ends take it at once: the empty margins and flat insides of shapes cost
// nearly nothing, and every byte is the one the sum gives.
class LineFilter {
public:
    explicit LineFilter(const FeatherTable& table)
        : table_(&table), radius_(std::clamp<int>(table.Radius, 0, FeatherMaxOffset))
    {
        const std::uint16_t* centre = table.Row(0);
        for (int v = 0; v < 256; ++v) {
            std::uint32_t acc = centre[v];
            for (int k = 1; k <= radius_; ++k)
                acc += table.Row(k)[2 * v];
            flat_[v] = static_cast<std::uint8_t>(std::min<std::uint32_t>(255, acc >> 8));
        }
    }

    // out[0, n) from in[0, n), edge pixels repeated beyond both ends; runEnd
    // holds n ints of scratch. in and out must not overlap.
    void Run(const std::uint8_t* in, std::uint8_t* out, int n, int* runEnd) const
    {
        if (n <= 0)
            return;
        const int r = radius_, last = n - 1;
        // runEnd[i]: the first index past the run of equal bytes holding i.
        runEnd[last] = n;
        for (int i = last - 1; i >= 0; --i)
            runEnd[i] = in[i] == in[i + 1] ? runEnd[i + 1] : i + 1;
        const FeatherTable& t = *table_;
        const std::uint16_t* centre = t.Row(0);
        int i = 0;
        while (i < n) {
            const int lo = std::max(i - r, 0);
            const int end = runEnd[lo];
            if (end > std::min(i + r, last)) {
                // This window and every later one that stays inside the run.
                const int stop = end == n ? n : end - r;
                std::memset(out + i, flat_[in[lo]], static_cast<std::size_t>(stop - i));
                i = stop;
                continue;
            }
            std::uint32_t acc = centre[in[i]];
            if (i - r >= 0 && i + r <= last) {
                for (int k = 1; k <= r; ++k)
                    acc += t.Row(k)[in[i - k] + in[i + k]];
            } else {
                for (int k = 1; k <= r; ++k)
                    acc += t.Row(k)[in[std::max(i - k, 0)] + in[std::min(i + k, last)]];
            }
            out[i] = static_cast<std::uint8_t>(std::min<std::uint32_t>(255, acc >> 8));
            ++i;
        }
    }

private:
    const FeatherTable* table_;
    int radius_;
    std::uint8_t flat_[256];
};

// Columns are filtered this many at a time, gathered side by side.
constexpr int StripColumns = 16;

// What one band works in.
struct BandScratch {
    BandScratch(const LineFilter& filter, int width, int height)
        : Filter(filter), Out(static_cast<std::size_t>(width)),
          RunEnd(static_cast<std::size_t>(std::max(width, height))),
          Columns(static_cast<std::size_t>(StripColumns) * static_cast<std::size_t>(height)),
          Filtered(Columns.size())
    {
    }
    LineFilter Filter;
    std::vector<std::uint8_t> Out;
    std::vector<int> RunEnd;
    std::vector<std::uint8_t> Columns;
    std::vector<std::uint8_t> Filtered;
};

} // namespace

void FeatherLine(std::uint8_t* line, const FeatherTable& table, std::uint8_t* scratch)
{
    const int last = FeatherLastIndex;
    if (!line || !scratch || last < 0)
        return;
    std::vector<int> runEnd(static_cast<std::size_t>(last) + 1);
    LineFilter(table).Run(line, scratch, last + 1, runEnd.data());
    std::memcpy(line, scratch, static_cast<size_t>(last) + 1);
}

bool FeatherBlur8(Bitmap& bitmap, double sigma)
{
    if (bitmap.IsEmpty() || bitmap.Format() != PixelFormat::pf8bit)
        return false;
    if (!(sigma > 0.0) || !std::isfinite(sigma))
        return false;
    const int width = bitmap.Width();
    const int height = bitmap.Height();
    const std::int64_t pixels = static_cast<std::int64_t>(width) * height;
    // Rows in bands, then columns in strips of StripColumns, each band on a
    // worker: every output byte depends only on its own line of the input.
    const int stripCount = (width + StripColumns - 1) / StripColumns;
    const int rowBands = BandCount(height, pixels, BandedPixels, 8);
    const int stripBands = BandCount(stripCount, pixels, BandedPixels, 8);

    // Everything is allocated before the bitmap is touched, so a lack of
    // memory leaves it as it was.
    std::unique_ptr<FeatherKernel> kernel;
    std::unique_ptr<FeatherTable> table;
    std::vector<std::uint8_t*> rows;
    std::vector<BandScratch> scratch;
    try {
        kernel = std::make_unique<FeatherKernel>();
        table = std::make_unique<FeatherTable>();
        rows.resize(height);
        BuildFeatherKernel(*kernel, *table, sigma, 255.0, 1.0);
        const LineFilter shared(*table);
        scratch.reserve(static_cast<std::size_t>(std::max(rowBands, stripBands)));
        for (int b = 0; b < std::max(rowBands, stripBands); ++b)
            scratch.emplace_back(shared, width, height);
    } catch (const std::bad_alloc&) {
        return false;
    } catch (const std::length_error&) {
        return false;
    }
    for (int y = 0; y < height; ++y)
        if (!(rows[y] = bitmap.ScanLine(y)))
            return false;  // the pixels could not be made writable

    RunRowBands(height, rowBands, [&](int band, int begin, int end) {
        BandScratch& s = scratch[static_cast<std::size_t>(band)];
        for (int y = begin; y < end; ++y) {
            s.Filter.Run(rows[y], s.Out.data(), width, s.RunEnd.data());
            std::memcpy(rows[y], s.Out.data(), static_cast<std::size_t>(width));
        }
    });
    RunRowBands(stripCount, stripBands, [&](int band, int begin, int end) {
        BandScratch& s = scratch[static_cast<std::size_t>(band)];
        for (int strip = begin; strip < end; ++strip) {
            const int x0 = strip * StripColumns;
            const int n = std::min(StripColumns, width - x0);
            // The strip's columns side by side, each a line of its own.
            for (int y = 0; y < height; ++y) {
                const std::uint8_t* src = rows[y] + x0;
                for (int c = 0; c < n; ++c)
                    s.Columns[static_cast<std::size_t>(c) * height + y] = src[c];
            }
            for (int c = 0; c < n; ++c)
                s.Filter.Run(s.Columns.data() + static_cast<std::size_t>(c) * height,
                             s.Filtered.data() + static_cast<std::size_t>(c) * height, height, s.RunEnd.data());
            for (int y = 0; y < height; ++y) {
                std::uint8_t* dst = rows[y] + x0;
                for (int c = 0; c < n; ++c)
                    dst[c] = s.Filtered[static_cast<std::size_t>(c) * height + y];
            }
        }
    });
    return true;
}
