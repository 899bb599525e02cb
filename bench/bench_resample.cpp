// Times the two resamplers that run on every video frame and photo import
// against libswscale's bicubic scaler on the same pictures and sizes:
//   ShrinkBicubic24   4000 x 3000 -> 1280 x 720
//   EnlargeBicubic24   640 x  480 -> 1920 x 1080
// Both sides read and write packed BGR24. Each case is run a few times after a
// warm-up; the best and the median time are reported.
//
// Usage: bench_resample [repetitions]
#include "bench/BenchPicture.h"
#include "platform/Bitmap.h"
#include "imaging/Resample.h"
#include "platform/UsableCores.h"

extern "C" {
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

namespace {

struct Timing {
    double Best;
    double Median;
};

Timing Measure(int repetitions, const std::function<bool()>& run)
{
    if (!run()) { // warm-up
        std::fprintf(stderr, "run failed\n");
        std::exit(1);
    }
    std::vector<double> ms;
    for (int i = 0; i < repetitions; ++i) {
        const auto start = std::chrono::steady_clock::now();
        run();
        const auto end = std::chrono::steady_clock::now();
        ms.push_back(std::chrono::duration<double, std::milli>(end - start).count());
    }
    std::sort(ms.begin(), ms.end());
    return {ms.front(), ms[ms.size() / 2]};
}

// libswscale's bicubic scaler from one BGR24 bitmap into another.
class SwsBicubic {
public:
    SwsBicubic(const Bitmap& src, Bitmap& dst)
        : src_(src), dst_(dst),
          context_(sws_getContext(src.Width(), src.Height(), AV_PIX_FMT_BGR24, dst.Width(), dst.Height(),
                                  AV_PIX_FMT_BGR24, SWS_BICUBIC, nullptr, nullptr, nullptr))
    {
    }
    ~SwsBicubic() { sws_freeContext(context_); }
    SwsBicubic(const SwsBicubic&) = delete;
    SwsBicubic& operator=(const SwsBicubic&) = delete;

    bool Run()
    {
        if (!context_)
            return false;
        const std::uint8_t* srcPlanes[4] = {src_.ScanLine(0), nullptr, nullptr, nullptr};
        const int srcStrides[4] = {src_.BytesPerLine(), 0, 0, 0};
        std::uint8_t* dstPlanes[4] = {dst_.ScanLine(0), nullptr, nullptr, nullptr};
        const int dstStrides[4] = {dst_.BytesPerLine(), 0, 0, 0};
        return sws_scale(context_, srcPlanes, srcStrides, 0, src_.Height(), dstPlanes, dstStrides) == dst_.Height();
    }

private:
    const Bitmap& src_;
    Bitmap& dst_;
    SwsContext* context_;
};

void Compare(const char* name, int srcW, int srcH, int dstW, int dstH, int repetitions,
             bool (*member)(const Bitmap&, Bitmap&, int, int))
{
    const Bitmap src = MakeBenchPicture(srcW, srcH);
    Bitmap ours(dstW, dstH, PixelFormat::pf24bit);
    Bitmap theirs(dstW, dstH, PixelFormat::pf24bit);
    SwsBicubic sws(src, theirs);

    const Timing a = Measure(repetitions, [&] { return member(src, ours, dstW, dstH); });
    const Timing b = Measure(repetitions, [&] { return sws.Run(); });

    // How far the two pictures are apart (they use different kernels and
    // sample positions, so they are not expected to agree exactly).
    double diff = 0;
    for (int y = 0; y < dstH; ++y)
        for (int x = 0; x < dstW * 3; ++x)
            diff += std::abs(ours.ScanLine(y)[x] - theirs.ScanLine(y)[x]);
    diff /= static_cast<double>(dstW) * dstH * 3;

    std::printf("%-17s %4dx%-4d -> %4dx%-4d  ours %8.2f ms (median %8.2f)  swscale %8.2f ms (median %8.2f)  "
                "ratio %5.2f  mean |diff| %.2f\n",
                name, srcW, srcH, dstW, dstH, a.Best, a.Median, b.Best, b.Median, a.Median / b.Median, diff);
}

} // namespace

int main(int argc, char** argv)
{
    const int repetitions = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
    std::printf("usable cores: %d, repetitions: %d, swscale %u.%u.%u\n", UsableCores(),
                repetitions, swscale_version() >> 16, (swscale_version() >> 8) & 0xFF, swscale_version() & 0xFF);
    Compare("ShrinkBicubic24", 4000, 3000, 1280, 720, repetitions, ShrinkBicubic24);
    Compare("EnlargeBicubic24", 640, 480, 1920, 1080, repetitions, EnlargeBicubic24);
    return 0;
}
