#pragma once
// Pictures for the media tests: bitmaps of known pixels and small GIF files
// written with giflib's encoder, so that every frame's offsets, disposal,
// transparency and delay are known.
#include "platform/Bitmap.h"

#include <QString>

#include <gif_lib.h>

#include <cstdint>
#include <cstdlib>
#include <utility>
#include <vector>

struct Bgr {
    int b, g, r;
};

// A bitmap of the format whose pixel (x, y) is pixel(x, y); at 32 bits the
// alpha is alpha(x, y).
template <typename PixelFn, typename AlphaFn>
Bitmap MakePicture(int width, int height, PixelFormat format, PixelFn pixel, AlphaFn alpha)
{
    Bitmap bmp(width, height, format);
    const int bpp = bmp.BytesPerPixel();
    for (int y = 0; y < height; ++y) {
        std::uint8_t* p = bmp.ScanLine(y);
        for (int x = 0; x < width; ++x, p += bpp) {
            const Bgr c = pixel(x, y);
            p[0] = static_cast<std::uint8_t>(c.b);
            p[1] = static_cast<std::uint8_t>(c.g);
            p[2] = static_cast<std::uint8_t>(c.r);
            if (bpp == 4)
                p[3] = static_cast<std::uint8_t>(alpha(x, y));
        }
    }
    return bmp;
}

inline Bitmap MakeSolid(int width, int height, PixelFormat format, Bgr color, int alpha = 255)
{
    return MakePicture(width, height, format, [&](int, int) { return color; }, [&](int, int) { return alpha; });
}

inline const std::uint8_t* PixelAt(const Bitmap& bmp, int x, int y)
{
    return bmp.ScanLine(y) + x * bmp.BytesPerPixel();
}

// Colours within tolerance (JPEG is lossy).
inline bool Near(const Bitmap& bmp, int x, int y, Bgr c, int tolerance)
{
    const std::uint8_t* p = PixelAt(bmp, x, y);
    return std::abs(p[0] - c.b) <= tolerance && std::abs(p[1] - c.g) <= tolerance && std::abs(p[2] - c.r) <= tolerance;
}

// ---- GIF files --------------------------------------------------------------

struct TestGifFrame {
    int left = 0, top = 0, width = 0, height = 0;
    std::vector<std::uint8_t> pixels; // palette indices, width x height, rows from the top
    bool hasControl = true;           // a graphics control extension (delay, disposal, transparency)
    int disposal = DISPOSE_DO_NOT;
    int transparent = NO_TRANSPARENT_COLOR;
    int delay = 10;                   // hundredths of a second
    bool interlaced = false;          // rows stored in the four interlace passes
};

inline TestGifFrame GifFrame(int left, int top, int width, int height, std::uint8_t index, int disposal = DISPOSE_DO_NOT,
                             int transparent = NO_TRANSPARENT_COLOR, int delay = 10)
{
    TestGifFrame f;
    f.left = left;
    f.top = top;
    f.width = width;
    f.height = height;
    f.pixels.assign(static_cast<size_t>(width * height), index);
    f.disposal = disposal;
    f.transparent = transparent;
    f.delay = delay;
    return f;
}

// Palette of the test GIFs: 0 red, 1 green, 2 blue, 3 magenta (the usual
// transparent index), 4 yellow, 5 black, 6 cyan, 7 grey.
inline std::vector<GifColorType> TestGifPalette()
{
    return {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 0, 255}, {255, 255, 0}, {0, 0, 0}, {0, 255, 255}, {128, 128, 128}};
}

inline bool WriteTestGif(const QString& path, int screenWidth, int screenHeight, const std::vector<TestGifFrame>& frames,
                         std::vector<GifColorType> palette = TestGifPalette())
{
    int error = 0;
    GifFileType* gif = EGifOpenFileName(path.toLocal8Bit().constData(), false, &error);
    if (!gif)
        return false;
    EGifSetGifVersion(gif, true);
    ColorMapObject* map = GifMakeMapObject(static_cast<int>(palette.size()), palette.data());
    bool ok = map && EGifPutScreenDesc(gif, screenWidth, screenHeight, 8, 0, map) == GIF_OK;
    for (const TestGifFrame& f : frames) {
        if (ok && f.hasControl) {
            GraphicsControlBlock gcb{};
            gcb.DisposalMode = f.disposal;
            gcb.DelayTime = f.delay;
            gcb.TransparentColor = f.transparent;
            GifByteType ext[4];
            const size_t len = EGifGCBToExtension(&gcb, ext);
            ok = EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(len), ext) == GIF_OK;
        }
        ok = ok && EGifPutImageDesc(gif, f.left, f.top, f.width, f.height, f.interlaced, nullptr) == GIF_OK;
        std::vector<int> rows;
        if (f.interlaced) {
            for (auto [start, step] : {std::pair{0, 8}, {4, 8}, {2, 4}, {1, 2}})
                for (int y = start; y < f.height; y += step)
                    rows.push_back(y);
        } else {
            for (int y = 0; y < f.height; ++y)
                rows.push_back(y);
        }
        std::vector<GifPixelType> row(static_cast<size_t>(f.width));
        for (int y : rows) {
            if (!ok)
                break;
            for (int x = 0; x < f.width; ++x)
                row[static_cast<size_t>(x)] = f.pixels[static_cast<size_t>(y * f.width + x)];
            ok = EGifPutLine(gif, row.data(), f.width) == GIF_OK;
        }
    }
    if (map)
        GifFreeMapObject(map);
    return EGifCloseFile(gif, &error) == GIF_OK && ok;
}
