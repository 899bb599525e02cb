#pragma once
// What the frame benchmarks share: a test photo, the plain photo frame (one
// textured photo plane at rest, as the photo pipeline leaves it), timing and
// medians.
#include "gl/EglOffscreenTarget.h"
#include "gl/PhotoResample.h"
#include "gl/qzSlideClass.h"
#include "platform/Bitmap.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

// Binds the engine to the offscreen target, with the clear colour of the
// photo frame; false (with the reason printed) when either fails.
inline bool StartBenchEngine(EglOffscreenTarget& target, TqzSlideClass& engine)
{
    if (!target.IsValid()) {
        std::fprintf(stderr, "no offscreen target: %s\n", qPrintable(target.ErrorText));
        return false;
    }
    if (!engine.InitRender(target)) {
        std::fprintf(stderr, "InitRender failed: %s\n", qPrintable(engine.ErrorText));
        return false;
    }
    engine.ClearColor = {0.1f, 0.2f, 0.3f};
    return true;
}

// A width x height photo with smooth gradients and some detail; hue varies
// the colours so that several photos differ.
inline Bitmap MakeBenchPhoto(int width = 1920, int height = 1080, int hue = 0)
{
    Bitmap photo(width, height, PixelFormat::pf24bit);
    for (int y = 0; y < photo.Height(); ++y) {
        std::uint8_t* row = photo.ScanLine(y);
        for (int x = 0; x < photo.Width(); ++x) {
            row[x * 3] = static_cast<std::uint8_t>(x * 255 / (width - 1) + hue * 37);
            row[x * 3 + 1] = static_cast<std::uint8_t>(y * 255 / (height - 1) + hue * 71);
            row[x * 3 + 2] = static_cast<std::uint8_t>(((x / 40 + y / 40) & 1) ? 220 - hue * 5 : 60 + hue * 3);
        }
    }
    return photo;
}

// Puts the photo on the engine's first display plane, fitted to its texture
// and its display size as the photo pipeline does, at rest (its show over,
// its hide far ahead). The engine's target must be bound. Null on failure.
inline Tqz3DRect* PutBenchPhotoOnPlane(TqzSlideClass& engine, GlTarget& target, const Bitmap& photo)
{
    TPhotoTextureFit fit;
    Bitmap texture;
    if (!FitPhotoToTexture(photo, engine.PhotoAreaWidth, engine.PhotoAreaHeight, engine.MaxTexSize, false, texture,
                           fit))
        return nullptr;
    GLuint tex = 0;
    {
        GlCurrentGuard guard(target);
        if (!engine.PhotoLayer->LoadTextureBitmap(texture) || !engine.PhotoLayer->MakeTexture(tex, true))
            return nullptr;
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
    plane->ShowStart = plane->ShowEnd = 0;
    plane->HideStart = 1000000;
    plane->HideEnd = 1001000;
    std::printf("photo %d x %d -> texture %d x %d (photo %d x %d), shown %.0f x %.0f px\n", photo.Width(),
                photo.Height(), fit.TexWidth, fit.TexHeight, fit.PhotoWidth, fit.PhotoHeight,
                fit.PhotoWidth * fitScale, fit.PhotoHeight * fitScale);
    return plane;
}

// Shows or hides a photo placed above. The engine sets a photo's visibility
// from its times each frame, so hiding moves its show ahead of any time a
// benchmark reaches.
inline void ShowBenchPhoto(Tqz3DRect* plane, bool show)
{
    plane->ShowStart = plane->ShowEnd = show ? 0 : 500000;
}

// The plain photo frame's photo (the 1920 x 1080 test photo) on the first
// display plane; null, with the reason printed, on failure.
inline Tqz3DRect* PlaceBenchPhoto(TqzSlideClass& engine, GlTarget& target)
{
    Tqz3DRect* plane = PutBenchPhotoOnPlane(engine, target, MakeBenchPhoto());
    if (!plane)
        std::fprintf(stderr, "fitting or uploading the photo failed\n");
    return plane;
}

// Seconds per frame of frames calls to step; exits when a frame fails.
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
