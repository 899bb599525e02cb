#pragma once
// Picture work cut into bands of rows and run on a pool of worker threads
// that lives as long as the program, so that a pass over a picture pays for
// a wake-up rather than for starting threads. Each band must depend only on
// its own inputs, so that the bands write the bytes one thread would.
#include "platform/Bitmap.h"

#include <cstddef>
#include <cstdint>
#include <functional>

// How many bands a pass over `count` rows of `pixels` pixels is cut into: 1
// below minPixels, else one per usable processor, at most maxBands and count.
int BandCount(int count, std::int64_t pixels, std::int64_t minPixels, int maxBands);

// Holds every later BandCount to at most `bands` (1: all work on the calling
// thread; 0: no limit). Process-wide; the results do not depend on it.
void LimitBands(int bands);

// Runs work(band, begin, end) for the bands of rows 0..count-1 and returns
// when all have ended. The calling thread takes bands too: a call from inside
// a band, from several threads at once, or without any worker (none could be
// started) still finishes. When a band throws, the first exception is thrown
// again here once every band has ended.
void RunRowBands(int count, int bands, const std::function<void(int band, int begin, int end)>& work);

// Areas below this many pixels stay on the calling thread.
inline constexpr std::int64_t BandedPixels = 128 * 1024;

// Runs row(y) for y0..y1-1: in bands when parallel and the area of `pixels`
// pixels is large, else in order on the calling thread.
template <typename Row>
void ForEachRow(int y0, int y1, std::int64_t pixels, bool parallel, const Row& row, int maxBands = 8)
{
    const int bands = parallel ? BandCount(y1 - y0, pixels, BandedPixels, maxBands) : 1;
    if (bands <= 1) {
        for (int y = y0; y < y1; ++y)
            row(y);
        return;
    }
    RunRowBands(y1 - y0, bands, [&](int, int begin, int end) {
        for (int y = y0 + begin; y < y0 + end; ++y)
            row(y);
    });
}

// A bitmap's rows from y0 down, for bands to write: the pixels are made the
// bitmap's own once, here on the calling thread (taking a row of pixels that
// another bitmap shares copies them), and every row is found from the first.
struct BandRows {
    std::uint8_t* First = nullptr;
    std::ptrdiff_t Stride = 0;
    int Y0 = 0;

    BandRows(Bitmap& bitmap, int y0) : First(bitmap.ScanLine(y0)), Stride(bitmap.BytesPerLine()), Y0(y0) {}
    std::uint8_t* operator()(int y) const { return First + (y - Y0) * Stride; }
};
