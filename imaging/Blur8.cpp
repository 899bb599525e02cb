#include "imaging/Blur8.h"

#include "imaging/RowBands.h"
#include "platform/Bitmap.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <stdexcept>
#include <vector>

namespace {

// Adding and taking away 1.5 * 2^52 leaves a double in 0..2^51 rounded to
// the nearest integer, halves to even (the default rounding of the FPU), in
// plain arithmetic that the compiler can vectorise.
constexpr double RoundMagic = 6755399441055744.0;

// Stores a line of sums as bytes: 0 at or below 0, 255 at or above 255, else
// the sum rounded halves-to-even (written so that the loop vectorises).
void StoreBytes(const double* acc, int count, std::uint8_t* out)
{
    for (int i = 0; i < count; ++i) {
        double v = acc[i];
        v = v > 0.0 ? v : 0.0;
        v = v < 255.0 ? v : 255.0;
        out[i] = static_cast<std::uint8_t>(static_cast<int>((v + RoundMagic) - RoundMagic));
    }
}

// Work below this many pixels stays on the calling thread.
constexpr long long ThreadedPixels = 256 * 1024;

// Scratch lines of one band.
struct BlurScratch {
    std::vector<double> Padded;  // a row with its edge pixels repeated on each side
    std::vector<double> Acc;     // the sums of one line
};

// Row pass: every row of src blurred into the same row of dst.
void BlurRows(const TBlurKernel& kernel, const std::vector<const std::uint8_t*>& src, const std::vector<std::uint8_t*>& dst,
              int width, BlurScratch& scratch, int begin, int end)
{
    const int size = kernel.Size;
    double* padded = scratch.Padded.data();
    double* acc = scratch.Acc.data();
    for (int y = begin; y < end; ++y) {
        const std::uint8_t* in = src[y];
        std::fill(padded, padded + size, static_cast<double>(in[0]));
        for (int x = 0; x < width; ++x)
            padded[size + x] = in[x];
        std::fill(padded + size + width, padded + width + 2 * size, static_cast<double>(in[width - 1]));
        std::fill(acc, acc + width, 0.0);
        // Each sum takes its taps in the order -size..size; the pixel of
        // offset n is the one at x - n.
        for (int n = -size; n <= size; ++n) {
            const double w = kernel.Weight(n);
            const double* p = padded + size - n;
            for (int x = 0; x < width; ++x)
                acc[x] = p[x] * w + acc[x];
        }
        StoreBytes(acc, width, dst[y]);
    }
}

// Column pass: every column of src blurred into dst, done row by row so that
// memory is read in order; each pixel's sum has the same terms in the same
// order as a blur of its gathered column.
void BlurColumns(const TBlurKernel& kernel, const std::vector<const std::uint8_t*>& src, const std::vector<std::uint8_t*>& dst,
                 int width, int height, BlurScratch& scratch, int begin, int end)
{
    const int size = kernel.Size;
    double* acc = scratch.Acc.data();
    for (int y = begin; y < end; ++y) {
        std::fill(acc, acc + width, 0.0);
        for (int n = -size; n <= size; ++n) {
            const double w = kernel.Weight(n);
            const std::uint8_t* p = src[std::clamp(y - n, 0, height - 1)];
            for (int x = 0; x < width; ++x)
                acc[x] = static_cast<double>(p[x]) * w + acc[x];
        }
        StoreBytes(acc, width, dst[y]);
    }
}

} // namespace

void BuildBlurKernel(TBlurKernel& kernel, double radius, double maxData, double dataGranularity)
{
    kernel = TBlurKernel{};
    if (radius == 0.0 || !std::isfinite(radius)) {
        // No Gaussian to build: a kernel that copies each pixel.
        kernel.Size = 1;
        kernel.Weights[BlurKernelMid] = 1.0f;
        return;
    }
    // Intermediate results in extended precision, stored at the precision of
    // their variables, so the weights come out the same on every machine.
    float* w = kernel.Weights + BlurKernelMid;
    for (int j = -BlurKernelMid; j <= BlurKernelMid; ++j) {
        const double t = static_cast<double>(static_cast<long double>(j) / radius);
        const long double tt = static_cast<long double>(t) * t;
        w[j] = static_cast<float>(std::exp(-tt / 2));
    }
    double sum = 0.0;
    for (int j = -BlurKernelMid; j <= BlurKernelMid; ++j)
        sum = static_cast<double>(static_cast<long double>(sum) + w[j]);
    for (int j = -BlurKernelMid; j <= BlurKernelMid; ++j)
        w[j] = static_cast<float>(static_cast<long double>(w[j]) / sum);

    // Cut the tails: always the outermost pair, then pairs until the mass
    // taken away reaches half a level of the data.
    const double delta = static_cast<double>(static_cast<long double>(dataGranularity) / (2.0L * maxData));
    int size = BlurKernelMid;
    double acc = 0.0;
    while (acc < delta && size > 1) {
        acc = static_cast<double>(static_cast<long double>(acc) + 2.0L * w[size]);
        --size;
    }
    kernel.Size = static_cast<std::uint8_t>(size);

    sum = 0.0;
    for (int j = -size; j <= size; ++j)
        sum = static_cast<double>(static_cast<long double>(sum) + w[j]);
    for (int j = -size; j <= size; ++j)
        w[j] = static_cast<float>(static_cast<long double>(w[j]) / sum);
}

bool GaussianBlur8(Bitmap& bitmap, double radius)
{
    if (bitmap.IsEmpty() || bitmap.Format() != PixelFormat::pf8bit)
        return false;
    if (radius == 0.0 || !std::isfinite(radius))
        return false;
    const int width = bitmap.Width();
    const int height = bitmap.Height();
    TBlurKernel kernel;
    BuildBlurKernel(kernel, radius, 255, 1);

    // Everything is allocated before the bitmap is touched, so a lack of
    // memory leaves it as it was. The rows' results go to a buffer of their
    // own, from which the columns are blurred into the bitmap.
    const long long pixels = static_cast<long long>(width) * height;
    const int bands = BandCount(height, pixels, ThreadedPixels, 16);
    std::vector<std::uint8_t> rowPass;
    std::vector<const std::uint8_t*> bitmapRows, bufferIn;
    std::vector<std::uint8_t*> bufferRows, outRows;
    std::vector<BlurScratch> scratch;
    try {
        rowPass.resize(static_cast<size_t>(pixels));
        bitmapRows.resize(height);
        bufferIn.resize(height);
        bufferRows.resize(height);
        outRows.resize(height);
        scratch.resize(static_cast<size_t>(bands));
        for (BlurScratch& s : scratch) {
            s.Padded.resize(static_cast<size_t>(width) + 2 * kernel.Size);
            s.Acc.resize(static_cast<size_t>(width));
        }
    } catch (const std::bad_alloc&) {
        return false;
    } catch (const std::length_error&) {
        return false;
    }
    for (int y = 0; y < height; ++y) {
        outRows[y] = bitmap.ScanLine(y);
        if (!outRows[y])
            return false;  // the pixels could not be made writable
        bitmapRows[y] = outRows[y];
        bufferRows[y] = rowPass.data() + static_cast<size_t>(y) * width;
        bufferIn[y] = bufferRows[y];
    }
    RunRowBands(height, bands, [&](int band, int begin, int end) {
        BlurRows(kernel, bitmapRows, bufferRows, width, scratch[band], begin, end);
    });
    RunRowBands(height, bands, [&](int band, int begin, int end) {
        BlurColumns(kernel, bufferIn, outRows, width, height, scratch[band], begin, end);
    });
    return true;
}
