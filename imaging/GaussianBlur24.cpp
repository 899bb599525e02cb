/*
 * Blurs a 24-bit bitmap in place with a Gaussian split into two one-dimensional passes.
 * GaussianKernel24 builds the weights once, then BlurLine24 runs over the rows and after them over
 * the columns, which therefore read pixels already blurred sideways. One work buffer serves both
 * passes.
 */
#include "imaging/GaussianBlur24.h"

#include "platform/Bitmap.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

constexpr int MaxHalfWidth = 100;

// Filters count pixels of 3 bytes spaced stride bytes apart, from the
// unchanged input into work, then copies work back.
void BlurLine24(std::uint8_t* line, int count, int stride, const std::vector<float>& kernel,
                std::vector<std::uint8_t>& work)
{
    const int s = static_cast<int>(kernel.size()) / 2;
    const int last = count - 1;
    for (int i = 0; i < count; ++i) {
        double sum[3] = {0, 0, 0};
        for (int j = -s; j <= s; ++j) {
            // Indices beyond the line repeat its end pixel: i = 0 with j = 2 reads pixel 0.
            const int at = std::clamp(i - j, 0, last);
            const std::uint8_t* p = line + std::ptrdiff_t(at) * stride;
            const double w = kernel[static_cast<size_t>(j + s)];
            sum[0] += w * p[0];
            sum[1] += w * p[1];
            sum[2] += w * p[2];
        }
        for (int c = 0; c < 3; ++c) {
            const double v = std::trunc(sum[c]);
            work[static_cast<size_t>(i) * 3 + static_cast<size_t>(c)] =
                static_cast<std::uint8_t>(v >= 255 ? 255 : (v < 0 ? 0 : v));
        }
    }
    // Written back only once the whole line is filtered; earlier, blurred pixels would feed into
    // their neighbours' sums.
    for (int i = 0; i < count; ++i) {
        std::uint8_t* p = line + std::ptrdiff_t(i) * stride;
        p[0] = work[static_cast<size_t>(i) * 3];
        p[1] = work[static_cast<size_t>(i) * 3 + 1];
        p[2] = work[static_cast<size_t>(i) * 3 + 2];
    }
}

} // namespace

// Needs a nonzero radius, which GaussianBlur24 checks beforehand: zero would make the middle
// weight 0/0.
std::vector<float> GaussianKernel24(double radius)
{
    float w[2 * MaxHalfWidth + 1];
    double sum = 0;
    for (int j = -MaxHalfWidth; j <= MaxHalfWidth; ++j) {
        const double x = j / radius;
        w[j + MaxHalfWidth] = static_cast<float>(std::exp(-x * x / 2));
        sum += w[j + MaxHalfWidth];
    }
    for (float& v : w)
        v = static_cast<float>(v / sum);
    // Cut the tails while what they hold stays below half a level of 255.
    int s = MaxHalfWidth;
    double tail = 0;
    // Drops the outermost pair of weights per turn, including the pair that crosses the limit.
    // Radius 1 ends with s = 2, five weights; s never falls below 1.
    while (tail < 1.0 / 510 && s > 1) {
        tail += 2.0 * w[s + MaxHalfWidth];
        --s;
    }
    // Rescaling the kept weights to a sum of 1 makes up for the lost tails, which would otherwise
    // darken the picture.
    double kept = 0;
    for (int j = -s; j <= s; ++j)
        kept += w[j + MaxHalfWidth];
    std::vector<float> kernel;
    for (int j = -s; j <= s; ++j)
        kernel.push_back(static_cast<float>(w[j + MaxHalfWidth] / kept));
    return kernel;
}

bool GaussianBlur24(Bitmap& bitmap, double radius)
{
    if (bitmap.Width() <= 0 || bitmap.Height() <= 0 || bitmap.Format() != PixelFormat::pf24bit ||
        !std::isfinite(radius) || radius <= 0)
        return false;
    const std::vector<float> kernel = GaussianKernel24(radius);
    const int width = bitmap.Width();
    const int height = bitmap.Height();
    std::vector<std::uint8_t> work(static_cast<size_t>(std::max(width, height)) * 3);
    for (int y = 0; y < height; ++y)
        BlurLine24(bitmap.ScanLine(y), width, 3, kernel, work);
    // Taken from the row addresses and signed, so it also suits rows stored bottom-up. With a
    // single row the clamped index stays 0 and the stride has no effect.
    const std::ptrdiff_t stride = height > 1 ? bitmap.ScanLine(1) - bitmap.ScanLine(0) : 0;
    for (int x = 0; x < width; ++x)
        BlurLine24(bitmap.ScanLine(0) + std::ptrdiff_t(x) * 3, height, static_cast<int>(stride), kernel, work);
    return true;
}
