// Times the layered image component with layer styles: a 1920 × 1080
// document of ten layers, each with a drop shadow, a stroke, a bevel and a
// colour overlay, composed (ComposeLayers) and flattened (FlattenToBitmap),
// against the same document composed without styles.
//
//   bench_layerstyles [repeats]
#include "imaging/kdImageVcl.h"
#include "platform/Bitmap.h"

#include <QGuiApplication>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <thread>
#include <vector>

namespace {

constexpr int Width = 1920;
constexpr int Height = 1080;
constexpr int LayerCount = 10;

// A layer as titles and photos give them: a picture with a soft-edged
// ellipse and a band of bars opaque, the rest transparent.
Bitmap MakeLayer(int k)
{
    Bitmap bmp(Width, Height, PixelFormat::pf32bit);
    const double cx = 300 + 140 * k, cy = 300 + 50 * k;
    for (int y = 0; y < Height; ++y) {
        std::uint8_t* p = bmp.ScanLine(y);
        for (int x = 0; x < Width; ++x, p += 4) {
            const double d = std::hypot((x - cx) / 420.0, (y - cy) / 260.0);
            int a = d < 0.95 ? 255 : (d < 1.0 ? static_cast<int>((1.0 - d) * 20 * 255) : 0);
            if ((x / 30) % 4 == 0 && y > 800 - 20 * k && y < 900 - 20 * k)
                a = 255;
            p[0] = static_cast<std::uint8_t>(x * 7 + k * 20);
            p[1] = static_cast<std::uint8_t>(y * 3 + k * 40);
            p[2] = static_cast<std::uint8_t>((x + y) / 9);
            p[3] = static_cast<std::uint8_t>(a);
        }
    }
    return bmp;
}

double Seconds(const std::function<void()>& work, int repeats)
{
    double best = 1e30;
    for (int i = 0; i < repeats; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        work();
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
    return best;
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    const int repeats = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    TkdImageVcl img;
    if (!img.NewImage(true, RgbColor(230, 230, 230), 24, Width, Height))
        return 1;
    for (int k = 0; k < LayerCount; ++k)
        if (!img.AddLayer(MakeLayer(k)))
            return 1;
    Bitmap view(Width, Height, PixelFormat::pf24bit);
    Bitmap flat;

    const double plain = Seconds([&] { img.ComposeLayers(view); }, repeats);

    const auto t0 = std::chrono::steady_clock::now();
    for (int i = 1; i <= LayerCount; ++i) {
        TkdLayer& l = img.Layers[static_cast<std::size_t>(i)];
        bool ok = img.MakeDropShadow(i, 0, 75, 8, 8, 0, 10, RgbColor(0, 0, 0));
        ok &= img.MakeStroke(i, 0, 100, 0, 3, RgbColor(255, 255, 255));
        ok &= img.MakeBevel(i, 16, 9, 75, 75, 4, 4, 0, 6, RgbColor(255, 255, 255), RgbColor(0, 0, 0));
        l.StyleOn[StyleColorOverlay] = true;
        l.ColorOverlay.BlendMode = 0;
        l.ColorOverlay.Color = RgbColor(200, 40, 40);
        l.ColorOverlay.Opacity = 30;
        if (!ok)
            return 1;
    }
    const double build = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();

    const double styled = Seconds([&] { img.ComposeLayers(view); }, repeats);
    const double flatten = Seconds([&] { img.FlattenToBitmap(flat, false); }, repeats);

    // Each effect on its own, over all layers.
    using Loop = bool (TkdImageVcl::*)(Bitmap&, int);
    const struct { const char* name; Loop loop; } parts[] = {
        {"DrawDropShadow", &TkdImageVcl::DrawDropShadow},
        {"DrawStroke", &TkdImageVcl::DrawStroke},
        {"DrawColorOverlay", &TkdImageVcl::DrawColorOverlay},
        {"DrawBevel", &TkdImageVcl::DrawBevel},
    };
    for (const auto& part : parts) {
        const double t = Seconds([&] {
            for (int i = 1; i <= LayerCount; ++i)
                (img.*part.loop)(view, i);
        }, repeats);
        std::printf("  %-18s %8.1f ms for %d layers\n", part.name, t * 1000, LayerCount);
    }
    std::printf("document %d x %d, %d layers, hardware threads %u, best of %d\n", Width, Height, LayerCount,
                std::thread::hardware_concurrency(), repeats);
    std::printf("building the styles (shadow, stroke, bevel on %d layers): %.1f ms\n", LayerCount, build * 1000);
    std::printf("ComposeLayers without styles: %8.1f ms\n", plain * 1000);
    std::printf("ComposeLayers with styles:    %8.1f ms  (%.2f x plain; goal 3)\n", styled * 1000, styled / plain);
    std::printf("FlattenToBitmap with styles:  %8.1f ms  (%.2f x ComposeLayers; goal 1.5)\n", flatten * 1000,
                flatten / styled);
    return 0;
}
