// The layer compositor against a plain integer alpha-over of the same layers
// and against `vips composite`; each blend mode against the alpha-over; the
// levels against a 256-entry look-up pass; and the allocations of a repeated
// ReDraw. Run by hand on a Release build.
#include "imaging/RowBands.h"
#include "imaging/kdImageVcl.h"

#include "platform/Bitmap.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

// Counting every malloc of the process while a flag is up, to show that a
// repeated ReDraw allocates nothing.
extern "C" {
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
}
namespace {
std::atomic<bool> Counting{false};
std::atomic<long> Allocations{0};
} // namespace
extern "C" void* malloc(std::size_t n)
{
    if (Counting.load(std::memory_order_relaxed))
        Allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_malloc(n);
}
extern "C" void* calloc(std::size_t n, std::size_t m)
{
    if (Counting.load(std::memory_order_relaxed))
        Allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_calloc(n, m);
}
extern "C" void* realloc(void* p, std::size_t n)
{
    if (Counting.load(std::memory_order_relaxed))
        Allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_realloc(p, n);
}

namespace {

constexpr int W = 1920, H = 1080, LayerCount = 10;

double Ms(const std::function<void()>& run)
{
    const auto a = std::chrono::steady_clock::now();
    run();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - a).count();
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double MedianMs(const std::function<void()>& run, int repeats = 7)
{
    std::vector<double> t;
    for (int i = 0; i < repeats; ++i)
        t.push_back(Ms(run));
    return Median(t);
}

// run against a reference: both timed one after the other in each round, so
// that a machine load that changes during the run weighs on both alike.
struct Versus {
    double Ms;        // median of run
    double Reference; // median of the reference
    double Ratio;     // median of the rounds' ratios
};

Versus MedianVersus(const std::function<void()>& run, const std::function<void()>& reference, int rounds = 7)
{
    std::vector<double> t, r, q;
    for (int i = 0; i < rounds; ++i) {
        r.push_back(Ms(reference));
        t.push_back(Ms(run));
        q.push_back(t.back() / r.back());
    }
    return {Median(t), Median(r), Median(q)};
}

// A layer the size of the document with colours that change over it and a
// soft elliptic edge.
Bitmap SoftLayer(int seed)
{
    Bitmap b(W, H, PixelFormat::pf32bit);
    for (int y = 0; y < H; ++y) {
        std::uint8_t* p = b.ScanLine(y);
        for (int x = 0; x < W; ++x) {
            const double dx = (x - W / 2.0) / (W / 2.0), dy = (y - H / 2.0) / (H / 2.0);
            const double r = std::sqrt(dx * dx + dy * dy);
            p[4 * x] = static_cast<std::uint8_t>(x * 7 + seed * 31);
            p[4 * x + 1] = static_cast<std::uint8_t>(y * 3 + seed * 17);
            p[4 * x + 2] = static_cast<std::uint8_t>((x + y) * 5 + seed);
            p[4 * x + 3] = static_cast<std::uint8_t>(std::clamp(255.0 * (1.05 - r) / (0.6 + 0.03 * seed), 0.0, 255.0));
        }
    }
    return b;
}

// The reference: an integer alpha-over of 32-bit layers onto a 24-bit target.
void AlphaOver(std::vector<std::uint8_t>& target, const std::vector<Bitmap>& layers)
{
    for (const Bitmap& l : layers)
        for (int y = 0; y < H; ++y) {
            const std::uint8_t* s = l.ScanLine(y);
            std::uint8_t* d = target.data() + static_cast<std::size_t>(y) * W * 3;
            for (int x = 0; x < W; ++x, s += 4, d += 3) {
                const int a = s[3];
                for (int c = 0; c < 3; ++c)
                    d[c] = static_cast<std::uint8_t>((s[c] * a + d[c] * (255 - a) + 127) / 255);
            }
        }
}

} // namespace

int main()
{
    std::vector<Bitmap> layers;
    for (int i = 0; i < LayerCount; ++i)
        layers.push_back(SoftLayer(i));
    auto img = std::make_unique<TkdImageVcl>();
    if (!img->NewImage(true, RgbColor(255, 255, 255), 24, W, H))
        return 1;
    for (const Bitmap& l : layers)
        img->AddLayer(l);
    img->ReDraw();

    std::vector<std::uint8_t> plain(static_cast<std::size_t>(W) * H * 3);
    const Versus compose = MedianVersus([&] { img->ReDraw(); }, [&] {
        std::fill(plain.begin(), plain.end(), 255);
        AlphaOver(plain, layers);
    });
    std::printf("10 layers %dx%d, mode 0, soft edges (medians of 7 rounds)\n", W, H);
    std::printf("  integer alpha-over   %8.2f ms\n", compose.Reference);
    std::printf("  ComposeLayers        %8.2f ms  (%.2fx)\n", compose.Ms, compose.Ratio);
    LimitBands(1);
    const Versus compose1 = MedianVersus([&] { img->ReDraw(); }, [&] {
        std::fill(plain.begin(), plain.end(), 255);
        AlphaOver(plain, layers);
    });
    LimitBands(0);
    std::printf("  ComposeLayers, 1 thread %5.2f ms  (%.2fx)\n", compose1.Ms, compose1.Ratio);

    Counting = true;
    for (int i = 0; i < 3; ++i)
        img->ReDraw();
    Counting = false;
    std::printf("  allocations in 3 ReDraws: %ld\n", Allocations.load());

    // vips composite of the same layers over a white background, files in
    // vips' own format so that reading costs little.
    QTemporaryDir dir;
    QStringList inputs;
    {
        Bitmap white(W, H, PixelFormat::pf32bit);
        QStringList files{dir.filePath("bg.png")};
        white.ToQImage().save(files[0]);
        for (int i = 0; i < LayerCount; ++i) {
            files << dir.filePath(QStringLiteral("l%1.png").arg(i));
            layers[static_cast<std::size_t>(i)].ToQImage().save(files.last());
        }
        for (const QString& f : files) {
            const QString v = QString(f).replace(".png", ".v");
            QProcess::execute("vips", {"copy", f, v});
            inputs << v;
        }
    }
    if (!QStandardPaths::findExecutable("vips").isEmpty()) {
        QStringList modes;
        for (int i = 0; i < LayerCount; ++i)
            modes << "2"; // over
        const double vips = MedianMs(
            [&] {
                QProcess::execute("vips", {"composite", inputs.join(' '), dir.filePath("out.v"), modes.join(' ')});
            },
            5);
        std::printf("  vips composite       %8.2f ms  (process, load and save included)\n", vips);
        QProcess::execute("vips", {"--vips-concurrency=1", "composite", inputs.join(' '), dir.filePath("out.v"), modes.join(' ')});
        const double vips1 = MedianMs(
            [&] {
                QProcess::execute("vips", {"--vips-concurrency=1", "composite", inputs.join(' '), dir.filePath("out.v"),
                                           modes.join(' ')});
            },
            5);
        std::printf("  vips composite, 1 thread %6.2f ms\n", vips1);
    } else {
        std::printf("  vips not installed\n");
    }

    // Each mode over one layer.
    auto one = std::make_unique<TkdImageVcl>();
    one->NewImage(true, RgbColor(90, 140, 200), 24, W, H);
    one->AddLayer(layers[3]);
    std::vector<Bitmap> single{layers[3]};
    const auto over1 = [&] {
        std::fill(plain.begin(), plain.end(), 128);
        AlphaOver(plain, single);
    };
    std::printf("\nOne layer, each mode against an integer alpha-over (medians of 7 rounds):\n");
    for (int mode = 0; mode <= 32; ++mode) {
        one->Layers[1].BlendMode = static_cast<std::uint8_t>(mode);
        const Versus v = MedianVersus([&] { one->ReDraw(); }, over1);
        std::printf("  mode %2d %8.2f ms  %5.2fx  (alpha-over %.2f ms)\n", mode, v.Ms, v.Ratio, v.Reference);
    }

    // Levels against one 256-entry look-up pass.
    Bitmap source(W, H, PixelFormat::pf24bit);
    for (int y = 0; y < H; ++y) {
        std::uint8_t* p = source.ScanLine(y);
        for (int x = 0; x < W * 3; ++x)
            p[x] = static_cast<std::uint8_t>(x * 13 + y);
    }
    one->ReplaceLayerPixels(0, source);
    std::uint8_t table[256];
    for (int v = 0; v < 256; ++v)
        table[v] = static_cast<std::uint8_t>(255 - v);
    Bitmap lut = source;
    const Versus levels = MedianVersus([&] { one->AdjustLevels(0, 10, 130, 250, 0, 255, true, true, true, source); },
                                       [&] {
                                           for (int y = 0; y < H; ++y) {
                                               const std::uint8_t* s = source.ScanLine(y);
                                               std::uint8_t* d = lut.ScanLine(y);
                                               for (int x = 0; x < W * 3; ++x)
                                                   d[x] = table[s[x]];
                                           }
                                       });
    std::printf("\nLevels %dx%d: look-up pass %.2f ms, AdjustLevels %.2f ms (%.2fx)\n", W, H, levels.Reference,
                levels.Ms, levels.Ratio);
    return 0;
}
