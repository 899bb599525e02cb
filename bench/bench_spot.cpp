// Times the making of spot-the-difference levels against a plain decode and
// encode of the same photo: 20 levels of a 1600 x 1200 photo with 6
// differences each. Our side decodes the photo, paints the differences
// (masks, blending, the visibility check) and encodes the altered copy at
// quality 90; the reference decodes the photo and encodes it again at
// quality 90. A level whose photo fits keeps the photo's own bytes as its
// picture, so both sides encode once. Target: within 2x of the reference.
//
// Usage: bench_spot [levels]
#include "bench/BenchPicture.h"
#include "platform/Bitmap.h"
#include "platform/JpegImage.h"
#include "slideshow/SpotGame.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

QByteArray MakePhoto(int width, int height)
{
    JpegImage jpeg;
    jpeg.Encode(MakeBenchPicture(width, height), 90);
    return jpeg.Bytes();
}

double Seconds(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

int main(int argc, char** argv)
{
    const int levels = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
    const QByteArray photo = MakePhoto(1600, 1200);
    const QSize box(1600, 1200);

    auto start = std::chrono::steady_clock::now();
    std::size_t referenceBytes = 0;
    for (int i = 0; i < levels; ++i) {
        JpegImage in;
        Bitmap decoded;
        if (!in.LoadFromBytes(photo) || !in.Decode(decoded))
            return 1;
        JpegImage out;
        if (!out.Encode(decoded, 90))
            return 1;
        referenceBytes += static_cast<std::size_t>(out.Bytes().size());
    }
    const double reference = Seconds(start);

    start = std::chrono::steady_clock::now();
    std::size_t ourBytes = 0;
    TSpotRandom random(1);
    for (int i = 0; i < levels; ++i) {
        TSpotLevelPictures pictures;
        TSpotLevelRcd level{};
        QString error;
        if (!CreateChabiePic(photo, box, 6, random, pictures, level, error)) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            return 1;
        }
        ourBytes += static_cast<std::size_t>(pictures.Altered.size());
    }
    const double ours = Seconds(start);

    std::printf("%d levels of 1600 x 1200, 6 differences each\n", levels);
    std::printf("  decode + encode (reference): %.3f s (%.1f ms a level, %zu bytes)\n", reference,
                1000 * reference / levels, referenceBytes);
    std::printf("  spot levels (ours):          %.3f s (%.1f ms a level, %zu bytes)\n", ours, 1000 * ours / levels,
                ourBytes);
    std::printf("  ratio: %.2f x (target: at most 2)\n", ours / reference);
    return 0;
}
