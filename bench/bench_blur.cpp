// Times GaussianBlur8 on a full-HD mask against a plain separable float
// Gaussian of the same half-width, in one run.
//
//   bench_blur [repeats]
#include "platform/Bitmap.h"
#include "imaging/Blur8.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

namespace {

constexpr int Width = 1920;
constexpr int Height = 1080;

// A mask as the program makes them: white ellipses and bars on black.
std::vector<std::uint8_t> MakeMask()
{
    std::vector<std::uint8_t> mask(static_cast<size_t>(Width) * Height, 0);
    for (int y = 0; y < Height; ++y)
        for (int x = 0; x < Width; ++x) {
            const double dx = (x - 960.0) / 700.0;
            const double dy = (y - 540.0) / 400.0;
            const bool ellipse = dx * dx + dy * dy < 1.0;
            // Bars 40 pixels wide, one every 120 pixels, on rows 101 to 299.
            const bool bar = (x / 40) % 3 == 0 && y > 100 && y < 300;
            // Exclusive or: a bar shows white outside the ellipse and black inside it. At y = 200,
            // x = 0 is white while x = 960, in both shapes, stays black. This gives the blur hard
            // edges in both directions.
            if (ellipse != bar)
                mask[static_cast<size_t>(y) * Width + x] = 255;
        }
    return mask;
}

// The straightforward float separable Gaussian: rows into a float buffer,
// then columns back to bytes, edges repeated.
void PlainSeparableBlur(std::vector<std::uint8_t>& pixels, int width, int height, double sigma, int half)
{
    // Weight k is stored at k + half, so half = 2 gives five weights, indices 0 to 4.
    std::vector<float> weights(static_cast<size_t>(2 * half + 1));
    float sum = 0;
    for (int k = -half; k <= half; ++k) {
        weights[k + half] = std::exp(-static_cast<float>(k * k) / (2.0f * static_cast<float>(sigma * sigma)));
        sum += weights[k + half];
    }
    // Scaled to a sum of 1, so that an area of one value keeps that value after both passes.
    for (float& w : weights)
        w /= sum;

    // The row pass keeps its results as floats, so rounding to bytes happens once, at the end.
    std::vector<float> rows(pixels.size());
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* in = &pixels[static_cast<size_t>(y) * width];
        float* out = &rows[static_cast<size_t>(y) * width];
        for (int x = 0; x < width; ++x) {
            float acc = 0;
            for (int k = -half; k <= half; ++k)
                acc += in[std::clamp(x + k, 0, width - 1)] * weights[k + half];
            out[x] = acc;
        }
    }
    // The column pass can write straight into pixels because it reads only from rows; reading from
    // pixels would mix in values already blurred.
    for (int y = 0; y < height; ++y) {
        std::uint8_t* out = &pixels[static_cast<size_t>(y) * width];
        for (int x = 0; x < width; ++x) {
            float acc = 0;
            for (int k = -half; k <= half; ++k)
                acc += rows[static_cast<size_t>(std::clamp(y + k, 0, height - 1)) * width + x] * weights[k + half];
            // Adding 0.5 before the cast rounds to the nearest byte, since the cast alone cuts off
            // the fraction.
            out[x] = static_cast<std::uint8_t>(std::clamp(acc + 0.5f, 0.0f, 255.0f));
        }
    }
}

// Median time in milliseconds of repeats runs of prepare + (timed) work.
double MedianMs(int repeats, const std::function<void()>& prepare, const std::function<void()>& work)
{
    // The work overwrites its input, so prepare restores it before every run, outside the timed
    // span. repeats must be at least 1, or the lookup at the end reads an empty vector.
    std::vector<double> times;
    for (int i = 0; i < repeats; ++i) {
        prepare();
        const auto start = std::chrono::steady_clock::now();
        work();
        const auto end = std::chrono::steady_clock::now();
        times.push_back(std::chrono::duration<double, std::milli>(end - start).count());
    }
    std::sort(times.begin(), times.end());
    // With an even count this is the upper of the two middle values: index 2 of 4.
    return times[times.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    const int repeats = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;
    const std::vector<std::uint8_t> mask = MakeMask();

    Bitmap bitmap(Width, Height, PixelFormat::pf8bit);
    // The bitmap is filled row by row through ScanLine, so nothing here depends on how its rows
    // are laid out in memory.
    auto loadBitmap = [&] {
        for (int y = 0; y < Height; ++y)
            std::copy_n(&mask[static_cast<size_t>(y) * Width], Width, bitmap.ScanLine(y));
    };
    std::vector<std::uint8_t> plain;

    std::printf("%dx%d mask, median of %d runs\n", Width, Height, repeats);
    std::printf("%8s %5s %16s %16s %8s %10s\n", "radius", "taps", "GaussianBlur8 ms", "plain float ms", "ratio", "max diff");
    for (double radius : {0.6, 1.0, 2.0, 3.0, 5.0, 10.0}) {
        // The kernel is built only for its half-width, which gives the float version the same
        // number of taps at each radius.
        TBlurKernel kernel;
        BuildBlurKernel(kernel, radius, 255, 1);
        const int half = kernel.Size;

        const double ours = MedianMs(repeats, loadBitmap, [&] { GaussianBlur8(bitmap, radius); });
        const double reference =
            MedianMs(repeats, [&] { plain = mask; }, [&] { PlainSeparableBlur(plain, Width, Height, radius, half); });

        // Both buffers still hold the result of their last timed run, so the comparison has to
        // follow the two timings. It gives the largest difference at any pixel, in grey levels.
        int maxDiff = 0;
        for (int y = 0; y < Height; ++y)
            for (int x = 0; x < Width; ++x)
                maxDiff = std::max(maxDiff, std::abs(bitmap.ScanLine(y)[x] - plain[static_cast<size_t>(y) * Width + x]));
        // A ratio below 1 means GaussianBlur8 was the faster: 5 ms against 20 ms prints 0.25.
        std::printf("%8.1f %5d %16.2f %16.2f %8.2f %10d\n", radius, 2 * half + 1, ours, reference, ours / reference, maxDiff);
    }
    return 0;
}
