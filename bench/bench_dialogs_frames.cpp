// Times framing album photos against what framing cannot avoid: decoding each
// photo's JPEG and encoding the result at quality 95. 20 photos of
// 4000 x 3000 get a ".rex" frame of 1600 x 1200 with a photo window (alpha
// picture), as the add-frame dialog does it; the ratio should stay at or
// below 1.3.
//
// Usage: bench_dialogs_frames [photos]
#include "bench/BenchPicture.h"
#include "dialogmodels/FramePictures.h"
#include "platform/BmpStream.h"
#include "platform/JpegImage.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

QByteArray MakeFrameRex(int w, int h)
{
    Bitmap image(w, h, PixelFormat::pf24bit);
    image.Fill(0x2080C0);
    Bitmap alpha = Bitmap::Filled(w, h, PixelFormat::pf8bit, 255);
    const int left = w / 8, top = h / 8;
    for (int y = top; y < h - top; ++y)
        std::memset(alpha.ScanLine(y) + left, 0, static_cast<std::size_t>(w - 2 * left));
    const QByteArray imageBytes = WriteBmpStream(image), alphaBytes = WriteBmpStream(alpha);
    TRexHeader header{};
    header.Magic = RexMagic;
    header.Version = RexVersion512;
    header.HasAlpha = 1;
    header.ImageOffset = sizeof(TRexHeader);
    header.ImageSize = static_cast<std::uint32_t>(imageBytes.size());
    header.AlphaOffset = header.ImageOffset + header.ImageSize;
    header.AlphaSize = static_cast<std::uint32_t>(alphaBytes.size());
    header.Width = w;
    header.Height = h;
    header.WindowLeft = left;
    header.WindowTop = top;
    header.WindowRight = w - left;
    header.WindowBottom = h - top;
    return QByteArray(reinterpret_cast<const char*>(&header), sizeof header) + imageBytes + alphaBytes;
}

double Seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int count = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
    JpegImage source;
    if (!source.Encode(MakeBenchPicture(4000, 3000), 90)) {
        std::fprintf(stderr, "cannot make the photo\n");
        return 1;
    }
    const QByteArray photo = source.Bytes();
    QTemporaryDir dir;
    const QString frameFile = dir.path() + QStringLiteral("/bench.rex");
    QFile file(frameFile);
    if (!file.open(QIODevice::WriteOnly) || file.write(MakeFrameRex(1600, 1200)) <= 0) {
        std::fprintf(stderr, "cannot write the frame\n");
        return 1;
    }
    file.close();

    // Reference: decode + encode at quality 95. The two take turns photo by
    // photo, so that a busy spell of the machine falls on both alike.
    const auto loadStart = std::chrono::steady_clock::now();
    TFramePicture frame;
    if (!frame.Load(frameFile))
        return 1;
    const double loading = Seconds(loadStart);
    std::vector<double> referenceTimes, framingTimes;
    for (int i = 0; i < count; ++i) {
        auto start = std::chrono::steady_clock::now();
        JpegImage jpeg;
        Bitmap bitmap;
        if (!jpeg.LoadFromBytes(photo) || !jpeg.Decode(bitmap) || !jpeg.Encode(bitmap, 95))
            return 1;
        referenceTimes.push_back(Seconds(start));
        start = std::chrono::steady_clock::now();
        QByteArray out;
        if (FramePhotoStream(photo, &frame, out) != FrameOutcome::Framed)
            return 1;
        framingTimes.push_back(Seconds(start));
    }
    double reference = 0, framing = loading;
    for (int i = 0; i < count; ++i) {
        reference += referenceTimes[static_cast<std::size_t>(i)];
        framing += framingTimes[static_cast<std::size_t>(i)];
    }
    std::printf("photos %d of 4000 x 3000\n", count);
    std::printf("decode + q95 encode: %.3f s (%.1f ms a photo)\n", reference, 1000 * reference / count);
    std::printf("framing:             %.3f s (%.1f ms a photo)\n", framing, 1000 * framing / count);
    std::printf("ratio: %.2f (target <= 1.30)\n", framing / reference);
    return 0;
}
