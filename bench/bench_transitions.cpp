// Times every transition code at p = 50 on 1280 x 720 frames against a
// plain per-byte cross-fade of the same two frames, in one run, and prints
// the distribution of the ratios.
//
//   bench_transitions [repeats]
#include "platform/Bitmap.h"
#include "slideshow/TransitionRenderer.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

namespace {

// The loops below use these constants rather than asking the bitmaps, so every bitmap here must
// have this size and three bytes a pixel.
constexpr int Width = 1280;
constexpr int Height = 720;
constexpr int Progress = 50;

// A picture with some structure: gradients, bands and a little noise.
Bitmap MakePicture(std::uint32_t seed)
{
    // The same seed gives the same picture, so results can be compared between runs.
    Bitmap b(Width, Height);
    std::uint32_t state = seed;
    for (int y = 0; y < Height; ++y) {
        std::uint8_t* row = b.ScanLine(y);
        for (int x = 0; x < Width; ++x) {
            state = state * 1664525u + 1013904223u;
            // The top four bits, 0 to 15.
            const int noise = static_cast<int>(state >> 28);
            // The gradient reaches 254 at the right edge, so with noise the sum can be 269, which
            // the mask wraps to 13.
            row[x * 3] = static_cast<std::uint8_t>((x * 255 / Width + noise) & 0xFF);
            row[x * 3 + 1] = static_cast<std::uint8_t>((y * 255 / Height + (seed & 0x3F)) & 0xFF);
            // Squares of 40 pixels alternate between 200 and 60; with noise the most is 215, so no
            // mask is needed.
            row[x * 3 + 2] = static_cast<std::uint8_t>(((x / 40 + y / 40) % 2 ? 200 : 60) + noise);
        }
    }
    return b;
}

// The reference: every byte p * to / 100 + (100 - p) * from / 100, the
// straightforward way.
void PlainCrossFade(const Bitmap& from, const Bitmap& to, Bitmap& out, int p)
{
    // Both divisions truncate separately: at p = 50 two bytes of 255 give 127 + 127 = 254.
    for (int y = 0; y < Height; ++y) {
        const std::uint8_t* a = from.ScanLine(y);
        const std::uint8_t* b = to.ScanLine(y);
        std::uint8_t* o = out.ScanLine(y);
        for (int i = 0; i < Width * 3; ++i)
            o[i] = static_cast<std::uint8_t>(p * b[i] / 100 + (100 - p) * a[i] / 100);
    }
}

// Runs work once more than repeats, which matters for work that carries state such as a random
// generator. repeats must be at least 1; for an even number the upper of the two middle times is
// returned.
double MedianMs(int repeats, const std::function<void()>& work)
{
    std::vector<double> times;
    work(); // warm up
    for (int i = 0; i < repeats; ++i) {
        const auto start = std::chrono::steady_clock::now();
        work();
        const auto end = std::chrono::steady_clock::now();
        times.push_back(std::chrono::duration<double, std::milli>(end - start).count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// Takes a copy, so the caller's order is kept. The list must not be empty, because size() - 1 is
// unsigned and would wrap.
double Percentile(std::vector<double> values, double fraction)
{
    std::sort(values.begin(), values.end());
    // Rounds to the nearest rank without interpolating: for 10 values and 0.9, 0.9 * 9 + 0.5 = 8.6
    // gives index 8, the ninth smallest.
    const size_t index = std::min(values.size() - 1, static_cast<size_t>(fraction * (values.size() - 1) + 0.5));
    return values[index];
}

} // namespace

int main(int argc, char** argv)
{
    const int repeats = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
    const Bitmap from = MakePicture(1), to = MakePicture(2);
    Bitmap target(Width, Height);
    std::uint64_t checksum = 0;

    const double reference = MedianMs(repeats, [&] { PlainCrossFade(from, to, target, Progress); });
    // Using a byte of the output keeps the optimiser from treating the blend as unused work. Width
    // is a byte offset here, falling in pixel 426 of the row.
    checksum += target.ScanLine(Height / 2)[Width];
    std::printf("plain cross-fade, %d x %d: %.3f ms (median of %d)\n\n", Width, Height, reference, repeats);

    // One generator serves all codes in turn, so what a code draws can depend on the codes and
    // repeats before it.
    TransitionRandom rng(1);
    std::vector<double> ratios;
    std::vector<std::pair<double, int>> byCode;
    std::printf("code  routine                    variant      ms   ratio\n");
    for (int code = 1; code <= TransitionCodeCount; ++code) {
        // Looked up only for the routine name and variant in the table; RenderTransition gets the
        // code itself.
        const TransitionDispatch d = LookupTransition(code);
        // The target is not cleared between calls, so each call starts on the previous output.
        const double ms = MedianMs(repeats, [&] { RenderTransition(from, to, Progress, target, code, rng); });
        checksum += target.ScanLine(Height / 3)[Width / 3];
        const double ratio = ms / reference;
        ratios.push_back(ratio);
        byCode.emplace_back(ratio, code);
        std::printf("%4d  %-26s %7d %7.3f %7.2f\n", code, d.Routine, d.Variant, ms, ratio);
    }

    // Sorting through reverse iterators puts the largest ratio first, so front() is the slowest
    // code; equal ratios list the higher code first.
    std::sort(byCode.rbegin(), byCode.rend());
    std::printf("\nratio to the plain cross-fade over %d codes:\n", TransitionCodeCount);
    std::printf("  median %.2f, 90th percentile %.2f, max %.2f (code %d)\n", Percentile(ratios, 0.5),
                Percentile(ratios, 0.9), byCode.front().first, byCode.front().second);
    std::printf("  slowest:");
    for (size_t i = 0; i < 8 && i < byCode.size(); ++i)
        std::printf(" %d (%.2f)", byCode[i].second, byCode[i].first);
    std::printf("\n  beyond 20x:");
    int beyond = 0;
    for (const auto& [ratio, code] : byCode)
        if (ratio > 20) {
            std::printf(" %d (%.2f)", code, ratio);
            ++beyond;
        }
    std::printf(beyond ? "\n" : " none\n");
    // The random transitions draw only at p = 1, where they run whole.
    std::printf("\nrandom transitions run whole at p = 1:");
    for (int code : {218, 219, 220}) {
        // Divided by the reference taken at p = 50, which still fits because the plain fade does
        // the same arithmetic per byte at any p.
        const double ms = MedianMs(repeats, [&] { RenderTransition(from, to, 1, target, code, rng); });
        checksum += target.ScanLine(Height / 3)[Width / 3];
        std::printf(" %d %.2f ms (%.2f)", code, ms, ms / reference);
    }
    // Printing the sum is what makes the sampled bytes count as used.
    std::printf("\n(checksum %llu)\n", static_cast<unsigned long long>(checksum));
    return 0;
}
