// The magic wand on a 4000 × 3000 layer against a plain flood fill of the
// same area: a scan-line fill that tests each pixel's colour against the
// seed's within the tolerance and marks a mask. Run by hand on a Release
// build.
#include "imaging/kdImageVcl.h"

#include "platform/Bitmap.h"

#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <utility>
#include <vector>

namespace {

// Times BuildSelectionMask against PlainFloodFill on one generated picture, and exits with 0 only
// when both select the same number of pixels. main loads the picture into the document, looks for
// a background seed, and runs each variant five times through BestMs, which keeps the fastest. The
// runs share one document, so their order matters: the hard-edged count is read before the smooth
// run, and the alpha is changed last.
constexpr int W = 4000, H = 3000;

// A photo-like picture: a noisy background with discs of other colours.
Bitmap Picture()
{
    Bitmap b(W, H, PixelFormat::pf24bit);
    // The fixed seed gives the same picture on each run of a build, so its timings can be
    // compared.
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> noise(-6, 6);
    for (int y = 0; y < H; ++y) {
        std::uint8_t* p = b.ScanLine(y);
        for (int x = 0; x < W; ++x, p += 3) {
            // Noise of at most 6 either way keeps two background pixels within 12 of each other
            // per channel, for example green 134 and 146. That is exactly the tolerance main uses,
            // so the noise alone never stops the fill.
            p[0] = static_cast<std::uint8_t>(160 + noise(rng));
            p[1] = static_cast<std::uint8_t>(140 + noise(rng));
            p[2] = static_cast<std::uint8_t>(120 + noise(rng));
        }
    }
    std::uniform_int_distribution<int> px(0, W - 1), py(0, H - 1), pr(20, 200);
    for (int i = 0; i < 60; ++i) {
        const int cx = px(rng), cy = py(rng), r = pr(rng);
        for (int y = std::max(0, cy - r); y < std::min(H, cy + r); ++y)
            for (int x = std::max(0, cx - r); x < std::min(W, cx + r); ++x)
                if ((x - cx) * (x - cx) + (y - cy) * (y - cy) < r * r) {
                    std::uint8_t* p = b.ScanLine(y) + 3 * x;
                    p[0] = 30, p[1] = 200, p[2] = 90;
                }
    }
    return b;
}

// The reference: a scan-line flood fill straight on the colours.
int PlainFloodFill(const Bitmap& colour, Bitmap& mask, int sx, int sy, int tol)
{
    const std::uint8_t* seed = colour.ScanLine(sy) + 3 * sx;
    const int b0 = seed[0], g0 = seed[1], r0 = seed[2];
    std::vector<const std::uint8_t*> rows(H);
    std::vector<std::uint8_t*> marks(H);
    for (int y = 0; y < H; ++y)
        rows[y] = colour.ScanLine(y), marks[y] = mask.ScanLine(y);
    // Testing the mark first keeps filled pixels from matching again, which is what lets the loop
    // end.
    const auto match = [&](int x, int y) {
        const std::uint8_t* p = rows[y] + 3 * x;
        return marks[y][x] == 0 && std::abs(p[0] - b0) <= tol && std::abs(p[1] - g0) <= tol &&
               std::abs(p[2] - r0) <= tol;
    };
    int filled = 0;
    std::vector<std::pair<int, int>> stack{{sx, sy}};
    while (!stack.empty()) {
        const auto [x, y] = stack.back();
        stack.pop_back();
        // A pushed start may since have been filled from another row, so it is tested again here.
        if (!match(x, y))
            continue;
        int l = x, r = x;
        while (l > 0 && match(l - 1, y))
            --l;
        while (r < W - 1 && match(r + 1, y))
            ++r;
        // Both ends are inclusive: l = 10 and r = 14 mark 5 pixels.
        std::memset(marks[y] + l, 255, static_cast<std::size_t>(r - l + 1));
        filled += r - l + 1;
        for (const int ny : {y - 1, y + 1}) {
            if (ny < 0 || ny >= H)
                continue;
            // Only the first pixel of each matching run is pushed. Matches at 3, 4 and 7 push 3
            // and 7, and popping 3 widens over 4. Looking no further than l to r keeps the fill
            // from crossing diagonally.
            bool inRun = false;
            for (int i = l; i <= r; ++i) {
                const bool m = match(i, ny);
                if (m && !inRun)
                    stack.emplace_back(i, ny);
                inRun = m;
            }
        }
    }
    return filled;
}

template <typename F>
double BestMs(int runs, F f)
{
    double best = 1e30;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        f();
        best = std::min(best, t.nsecsElapsed() / 1e6);
    }
    return best;
}

// Counts fully selected pixels only; partial values are left out.
int Count255(const Bitmap& m)
{
    int n = 0;
    for (int y = 0; y < m.Height(); ++y)
        n += static_cast<int>(std::count(m.ScanLine(y), m.ScanLine(y) + m.Width(), std::uint8_t(255)));
    return n;
}

} // namespace

int main()
{
    TkdImageVcl img;
    const Bitmap picture = Picture();
    if (!img.LoadFromBitmap(picture)) {
        std::printf("could not make the document\n");
        return 1;
    }
    // A seed on the background (the discs may cover any one place).
    int sx = 0, sy = 0;
    // Disc green is exactly 200 and background green stays within 134 to 146, so one channel tells
    // them apart.
    for (; sy < H; ++sy) {
        const std::uint8_t* p = picture.ScanLine(sy) + 3 * sx;
        if (p[1] != 200)
            break;
    }
    constexpr int Tol = 12;
    img.SelRgn.Kind = 4;

    int plainCount = 0;
    const double plain = BestMs(5, [&] {
        // Allocating and clearing the mask is inside the timed call, so it counts towards the
        // plain fill, and each run starts from zero marks.
        Bitmap mask(W, H, PixelFormat::pf8bit);
        for (int y = 0; y < H; ++y)
            std::memset(mask.ScanLine(y), 0, W);
        plainCount = PlainFloodFill(picture, mask, sx, sy, Tol);
    });
    const double wand = BestMs(5, [&] { img.BuildSelectionMask(0, sx, sy, Tol, false); });
    const int wandCount = Count255(*img.SelRgn.Mask);
    const double smooth = BestMs(5, [&] { img.BuildSelectionMask(0, sx, sy, Tol, true); });
    // An alpha that varies, so the wand also floods the alpha.
    Bitmap& alpha = *img.Layers[0].Alpha;
    // Gives alphas from 200 to 249 along diagonals: x + y = 49 gives 249, and 50 starts again at
    // 200.
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            alpha.ScanLine(y)[x] = static_cast<std::uint8_t>(200 + (x + y) % 50);
    const double withAlpha = BestMs(5, [&] { img.BuildSelectionMask(0, sx, sy, Tol, false); });

    std::printf("magic wand on %d x %d, tolerance %d, %d of %d pixels selected (plain fill %d)\n", W, H, Tol,
                wandCount, W * H, plainCount);
    std::printf("  plain scan-line flood fill   %8.1f ms\n", plain);
    std::printf("  wand                         %8.1f ms  (%.2fx)\n", wand, wand / plain);
    std::printf("  wand, smooth                 %8.1f ms  (%.2fx)\n", smooth, smooth / plain);
    std::printf("  wand, varying alpha          %8.1f ms  (%.2fx)\n", withAlpha, withAlpha / plain);
    return wandCount == plainCount ? 0 : 1;
}
