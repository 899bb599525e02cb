// Times the layered image component with layer styles: a 1920 × 1080
// document of ten layers, each with a drop shadow, a stroke, a bevel and a
// colour overlay, composed (ComposeLayers) and flattened (FlattenToBitmap),
// against the same document composed without styles.
//
// Then a drop shadow as a layer-style file stores it, on a small text-sized
// layer: stored at size 8192, as a fuzzed file had it, against the same style
// at size 250, the largest the readers build. The stored size must not cost
// more than the built one: goal at most 1.5 x.
//
//   bench_layerstyles [rounds]
//
// Each round times the plain compose, the styled compose and the flattening
// one after the other, so that a machine load that changes during the run
// weighs on all three alike; the figures are medians over the rounds.
#include "imaging/QzlRecords.h"
#include "imaging/kdImageVcl.h"
#include "platform/Bitmap.h"
#include "tests/imaging/QzlFixture.h"
#include "platform/UsableCores.h"

#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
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

double Seconds(const std::function<void()>& work)
{
    const auto t0 = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// A style file with one hard drop shadow of the size, 3 pixels right of its
// layer as the file places it.
bool WriteShadowStyle(const QString& path, std::int32_t size)
{
    auto style = std::make_unique<TLayerStyleFile259>();
    style->Opacity = 1.0;
    style->DropShadowOn = 1;
    style->DropShadow.Opacity = 75;
    style->DropShadow.Size = size;
    style->DropShadow.OffsetX = 3 - 2 * size;
    style->DropShadow.OffsetY = -2 * size;
    QFile file(path);
    const QByteArray bytes = qzlfixture::StyleFile(259, *style);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Loads the style onto layer 1 of a fresh document: a 120 x 40 layer, as a
// short title is.
double StyleSeconds(const QString& path)
{
    TkdImageVcl img;
    img.AutoSize = false;
    if (!img.NewImage(false, RgbColor(255, 255, 255), 32, 400, 200))
        return -1;
    Bitmap title(120, 40, PixelFormat::pf32bit);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 120; ++x)
            title.ScanLine(y)[4 * x + 3] = (x / 10) % 2 == 0 && y > 5 && y < 35 ? 255 : 0;
    if (!img.AddLayer(title))
        return -1;
    bool ok = false;
    const double t = Seconds([&] { ok = img.LoadLayerStyle(1, path) && img.Layers[1].DropShadowBmp; });
    return ok ? t : -1;
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    TkdImageVcl img;
    if (!img.NewImage(true, RgbColor(230, 230, 230), 24, Width, Height))
        return 1;
    for (int k = 0; k < LayerCount; ++k)
        if (!img.AddLayer(MakeLayer(k)))
            return 1;
    Bitmap view(Width, Height, PixelFormat::pf24bit);
    Bitmap flat;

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

    // The plain compose: the same document with every style switched off.
    std::vector<std::array<bool, 16>> styles;
    for (int i = 0; i <= LayerCount; ++i)
        styles.push_back(img.Layers[static_cast<std::size_t>(i)].StyleOn);
    const auto plainCompose = [&] {
        for (int i = 0; i <= LayerCount; ++i)
            img.Layers[static_cast<std::size_t>(i)].StyleOn = {};
        img.ComposeLayers(view);
        for (int i = 0; i <= LayerCount; ++i)
            img.Layers[static_cast<std::size_t>(i)].StyleOn = styles[static_cast<std::size_t>(i)];
    };
    std::vector<double> plain, styled, flatten, styledRatio, flattenRatio;
    for (int r = 0; r < rounds; ++r) {
        plain.push_back(Seconds(plainCompose));
        styled.push_back(Seconds([&] { img.ComposeLayers(view); }));
        flatten.push_back(Seconds([&] { img.FlattenToBitmap(flat, false); }));
        styledRatio.push_back(styled.back() / plain.back());
        flattenRatio.push_back(flatten.back() / styled.back());
    }

    // Each effect on its own, over all layers.
    using Loop = bool (TkdImageVcl::*)(Bitmap&, int);
    const struct { const char* name; Loop loop; } parts[] = {
        {"DrawDropShadow", &TkdImageVcl::DrawDropShadow},
        {"DrawStroke", &TkdImageVcl::DrawStroke},
        {"DrawColorOverlay", &TkdImageVcl::DrawColorOverlay},
        {"DrawBevel", &TkdImageVcl::DrawBevel},
    };
    for (const auto& part : parts) {
        std::vector<double> t;
        for (int r = 0; r < rounds; ++r)
            t.push_back(Seconds([&] {
                for (int i = 1; i <= LayerCount; ++i)
                    (img.*part.loop)(view, i);
            }));
        std::printf("  %-18s %8.1f ms for %d layers\n", part.name, Median(t) * 1000, LayerCount);
    }
    std::printf("document %d x %d, %d layers, usable cores %d, medians of %d rounds\n", Width, Height, LayerCount,
                UsableCores(), rounds);
    std::printf("building the styles (shadow, stroke, bevel on %d layers): %.1f ms\n", LayerCount, build * 1000);
    std::printf("ComposeLayers without styles: %8.1f ms\n", Median(plain) * 1000);
    std::printf("ComposeLayers with styles:    %8.1f ms  (%.2f x plain; goal 3)\n", Median(styled) * 1000,
                Median(styledRatio));
    std::printf("FlattenToBitmap with styles:  %8.1f ms  (%.2f x ComposeLayers; goal 1.5)\n", Median(flatten) * 1000,
                Median(flattenRatio));

    // A stored shadow of size 8192 against one of 250, alternating.
    QTemporaryDir dir;
    const QString held = dir.path() + QStringLiteral("/size250.style");
    const QString stored = dir.path() + QStringLiteral("/size8192.style");
    if (!dir.isValid() || !WriteShadowStyle(held, EffectSizeMax) || !WriteShadowStyle(stored, 8192))
        return 1;
    std::vector<double> atHeld, atStored, storedRatio;
    for (int r = 0; r < rounds; ++r) {
        atHeld.push_back(StyleSeconds(held));
        atStored.push_back(StyleSeconds(stored));
        if (atHeld.back() < 0 || atStored.back() < 0)
            return 1;
        storedRatio.push_back(atStored.back() / atHeld.back());
    }
    const double ratio = Median(storedRatio);
    std::printf("style with a size-%d shadow on a 120 x 40 layer:  %8.1f ms\n", EffectSizeMax, Median(atHeld) * 1000);
    std::printf("style with a size-8192 shadow on the same layer:  %8.1f ms  (%.2f x; goal at most 1.5: %s)\n",
                Median(atStored) * 1000, ratio, ratio <= 1.5 ? "met" : "MISSED");
    return 0;
}
