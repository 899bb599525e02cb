#pragma once
// A photo-like test picture for the benchmarks that need no GL: smooth
// gradients, a few hard edges and some noise, the same for every run.
#include "platform/Bitmap.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <random>

inline Bitmap MakeBenchPicture(int width, int height)
{
    Bitmap b(width, height, PixelFormat::pf24bit);
    std::mt19937 random(42);
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = b.ScanLine(y);
        for (int x = 0; x < width; ++x) {
            const int noise = static_cast<int>(random() % 17) - 8;
            const bool stripe = ((x / 97) + (y / 61)) % 5 == 0;
            const int base[3] = {x * 255 / width, y * 255 / height, ((x + y) * 255) / (width + height)};
            for (int c = 0; c < 3; ++c) {
                const int v = stripe ? (c == 1 ? 250 : 5) : base[c] + noise;
                row[x * 3 + c] = static_cast<std::uint8_t>(std::clamp(v, 0, 255));
            }
        }
    }
    return b;
}

// Noise over a diagonal ramp, different for each seed: pictures that compress
// like busy photos.
inline Bitmap MakeBenchNoise(int width, int height, int seed)
{
    Bitmap bitmap(width, height);
    std::mt19937 random(static_cast<unsigned>(seed));
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = bitmap.ScanLine(y);
        for (int x = 0; x < width * 3; ++x)
            row[x] = static_cast<std::uint8_t>((x / 3 + y + (random() & 63)) & 0xFF);
    }
    return bitmap;
}

inline double SecondsSince(const std::chrono::steady_clock::time_point& start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}
