#pragma once
// What the frame benchmarks share: the 1920 x 1080 test photo, the plain photo
// frame they measure against (the photo fitted and shown at rest on the first
// display slot), timing loops and medians.
#include "gl/GlTarget.h"
#include "gl/PhotoResample.h"
#include "gl/qzSlideClass.h"
#include "platform/Bitmap.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

// A 1920 x 1080 photo with smooth gradients and a checker pattern.
inline Bitmap MakeBenchPhoto()
{
    Bitmap photo(1920, 1080, PixelFormat::pf24bit);
    for (int y = 0; y < photo.Height(); ++y) {
        std::uint8_t* row = photo.ScanLine(y);
        for (int x = 0; x < photo.Width(); ++x) {
            row[x * 3] = static_cast<std::uint8_t>(x * 255 / 1919);
            row[x * 3 + 1] = static_cast<std::uint8_t>(y * 255 / 1079);
            row[x * 3 + 2] = static_cast<std::uint8_t>(((x / 40 + y / 40) & 1) ? 220 : 60);
        }
    }
    return photo;
}

// Shows or hides the photo of PlaceBenchPhoto (below). The engine sets a photo's
// visibility from its times each frame, so hiding moves its show ahead of
// any time a benchmark reaches.
inline void ShowBenchPhoto(Tqz3DRect* plane, bool show)
{
    plane->ShowStart = plane->ShowEnd = show ? 0 : 500000;
}

// The photo fitted to its texture and its display size as the photo pipeline
// does, on the first display slot, its show over and its hide far ahead, so
// that it holds at rest. Nullptr (with the reason printed) on failure.
inline Tqz3DRect* PlaceBenchPhoto(TqzSlideClass& engine, GlTarget& target)
{
    TPhotoTextureFit fit;
    Bitmap texture;
    if (!FitPhotoToTexture(MakeBenchPhoto(), engine.PhotoAreaWidth, engine.PhotoAreaHeight, engine.MaxTexSize, false,
                           texture, fit)) {
        std::fprintf(stderr, "fitting the photo failed\n");
        return nullptr;
    }
    GLuint tex = 0;
    {
        GlCurrentGuard guard(target);
        if (!engine.PhotoLayer->LoadTextureBitmap(texture) || !engine.PhotoLayer->MakeTexture(tex, true)) {
            std::fprintf(stderr, "photo upload failed\n");
            return nullptr;
        }
    }
    engine.SnapRenderWidth = engine.RenderWidth;
    engine.SnapRenderHeight = engine.RenderHeight;
    const double fitScale = std::min(static_cast<double>(engine.PhotoAreaWidth) / fit.PhotoWidth,
                                     static_cast<double>(engine.PhotoAreaHeight) / fit.PhotoHeight);
    float w = 0, h = 0;
    engine.PhotoSizeToScene(static_cast<int>(fit.PhotoWidth * fitScale), static_cast<int>(fit.PhotoHeight * fitScale),
                            w, h);
    Tqz3DRect* plane = engine.PhotoSlots[0];
    plane->SetWidth(w);
    plane->SetHeight(h);
    plane->BaseWidth = w;
    plane->BaseHeight = h;
    plane->SetColor(1, 1, 1, 1);
    plane->Textured = true;
    plane->TextureId = tex;
    const TTexRect rect{fit.Left, fit.Top, fit.Right, fit.Bottom};
    plane->TexRect = rect;
    plane->FrameTextures[0] = tex;
    plane->FrameRects[0] = rect;
    plane->BaseTexRect = rect;
    ShowBenchPhoto(plane, true);
    plane->HideStart = 1000000;
    plane->HideEnd = 1001000;
    std::printf("photo 1920 x 1080 -> texture %d x %d (photo %d x %d), shown %.0f x %.0f px\n", fit.TexWidth,
                fit.TexHeight, fit.PhotoWidth, fit.PhotoHeight, fit.PhotoWidth * fitScale,
                fit.PhotoHeight * fitScale);
    return plane;
}

// Seconds per frame of frames calls to step; a failed step ends the program.
inline double TimeFrames(int frames, const std::function<bool()>& step)
{
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < frames; ++i) {
        if (!step()) {
            std::fprintf(stderr, "frame %d failed\n", i);
            std::exit(1);
        }
    }
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    return elapsed.count() / frames;
}

inline double Median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}
