#include "imaging/SelEclosionVcl.h"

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

void FeatherLine(std::uint8_t* line, const FeatherTable& table, std::uint8_t* scratch)
{
    const int last = FeatherLastIndex;
    if (!line || !scratch || last < 0)
        return;
    const int radius = std::clamp<int>(table.Radius, 0, FeatherMaxOffset);
    const std::uint16_t* centre = table.Row(0);

    auto clampedPixel = [&](int i) {
        std::uint32_t acc = centre[line[i]];
        for (int k = 1; k <= radius; ++k)
            acc += table.Row(k)[line[std::max(i - k, 0)] + line[std::min(i + k, last)]];
        scratch[i] = static_cast<std::uint8_t>(std::min<std::uint32_t>(255, acc >> 8));
    };

    // The ends, where the taps may fall outside the line.
    const int headEnd = std::min(radius, last);
    for (int i = 0; i <= headEnd; ++i)
        clampedPixel(i);
    // The middle, where they cannot.
    for (int i = radius + 1; i <= last - radius; ++i) {
        std::uint32_t acc = centre[line[i]];
        for (int k = 1; k <= radius; ++k)
            acc += table.Row(k)[line[i - k] + line[i + k]];
        scratch[i] = static_cast<std::uint8_t>(std::min<std::uint32_t>(255, acc >> 8));
    }
    for (int i = std::max(0, last - radius + 1); i <= last; ++i)
        clampedPixel(i);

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

    // Everything is allocated before the bitmap is touched, so a lack of
    // memory leaves it as it was.
    std::unique_ptr<FeatherKernel> kernel;
    std::unique_ptr<FeatherTable> table;
    std::vector<std::uint8_t*> rows;
    std::vector<std::uint8_t> column;
    std::vector<std::uint8_t> scratch;
    try {
        kernel = std::make_unique<FeatherKernel>();
        table = std::make_unique<FeatherTable>();
        rows.resize(height);
        column.resize(height);
        scratch.resize(std::max(width, height));
    } catch (const std::bad_alloc&) {
        return false;
    } catch (const std::length_error&) {
        return false;
    }
    for (int y = 0; y < height; ++y)
        if (!(rows[y] = bitmap.ScanLine(y)))
            return false;  // the pixels could not be made writable
    BuildFeatherKernel(*kernel, *table, sigma, 255.0, 1.0);

    FeatherLastIndex = width - 1;
    for (int y = 0; y < height; ++y)
        FeatherLine(rows[y], *table, scratch.data());

    FeatherLastIndex = height - 1;
    for (int x = 0; x < width; ++x) {
        for (int y = 0; y < height; ++y)
            column[y] = rows[y][x];
        FeatherLine(column.data(), *table, scratch.data());
        for (int y = 0; y < height; ++y)
            rows[y][x] = column[y];
    }
    return true;
}
