// Writing a movie of fitted photos: our SWF writer (bmpex in, compressed SWF
// out) against zlib at the same level over the same pictures' pixel bytes, in
// the same run.
//
//   bench_swfwriter [photos=20] [width=800] [height=533]
//
// The photos are smooth colour fields with a little noise, as a camera's are;
// each arrives as the one-frame bmpex stream the Flash build hands over.
#include "flash/SwfFlashWriter.h"
#include "flash/SwfFormat.h"
#include "platform/Bitmap.h"
#include "platform/BmpStream.h"
#include "tests/TestSupport.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTemporaryDir>

#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

// Measured on the steady clock, which never steps backwards, so setting the system time during a
// run cannot distort a figure.
double Seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// The processor time of all the process's threads.
double CpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    // Only the difference of two calls is used. With several threads busy it can exceed the wall
    // time of the same span.
    return double(t.tv_sec) + t.tv_nsec / 1e9;
}

// The pixels depend on nothing but size and index, so every run of the benchmark compresses the
// same pictures.
Bitmap MakePhoto(int w, int h, int index)
{
    Bitmap b(w, h, PixelFormat::pf24bit);
    std::uint32_t seed = 777u + std::uint32_t(index);
    for (int y = 0; y < h; ++y) {
        std::uint8_t* row = b.ScanLine(y);
        for (int x = 0; x < w; ++x) {
            seed = seed * 1664525u + 1013904223u;
            // The top three bits give 0 to 7, less 4 makes -4 to 3. The high bits are taken
            // because the low bits of such a generator repeat after short periods.
            const int noise = int(seed >> 29) - 4;
            const double u = double(x) / w, v = double(y) / h;
            // With these constants the sums of the three channels stay between 16 and 231, so the
            // clamp starts to matter only when an offset or amplitude is raised; without it the
            // cast would then wrap round to a wrong colour.
            row[3 * x] = std::uint8_t(std::clamp(int(120 + 100 * std::sin(3 * u + index)) + noise, 0, 255));
            row[3 * x + 1] = std::uint8_t(std::clamp(int(110 + 90 * std::cos(2 * v + u * index)) + noise, 0, 255));
            row[3 * x + 2] = std::uint8_t(std::clamp(int(128 + 100 * std::sin(u * v * 6 + index)) + noise, 0, 255));
        }
    }
    return b;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int photos = argc > 1 ? std::atoi(argv[1]) : 20;
    const int w = argc > 2 ? std::atoi(argv[2]) : 800;
    const int h = argc > 3 ? std::atoi(argv[3]) : 533;
    QTemporaryDir dir;

    // Both lists hold the same photos in the same order and are filled before any clock starts, so
    // neither side is charged for making its input.
    std::vector<QByteArray> streams;
    std::vector<QByteArray> pixels;
    for (int i = 0; i < photos; ++i) {
        const Bitmap photo = MakePhoto(w, h, i);
        QByteArray stream;
        // Copied as raw memory: 12 bytes in the machine's own byte order, ahead of the two flag
        // bytes and the bitmap.
        const std::int32_t head[3] = {w, h, 1};
        stream.append(reinterpret_cast<const char*>(head), sizeof head);
        // The length is given because the second byte is zero; as a plain C string the append
        // would stop after the first byte.
        stream.append("\x01\x00", 2);
        stream += WriteBmpStream(photo);
        streams.push_back(stream);
        QByteArray raw;
        // Rows go in one at a time at exactly w * 3 bytes, so no row padding reaches zlib: 800 x
        // 533 gives 1,279,200 bytes a photo.
        for (int y = 0; y < h; ++y)
            raw.append(reinterpret_cast<const char*>(photo.ScanLine(y)), qsizetype(w) * 3);
        pixels.push_back(raw);
    }
    const double before = PeakMemoryMiB();

    // Five rounds, each side in turn, so that a busy machine slows both alike;
    // the median round's ratio is the figure.
    constexpr int Rounds = 5;
    std::vector<double> ratios, cpuRatios;
    for (int round = 0; round < Rounds; ++round) {
        auto start = std::chrono::steady_clock::now();
        double cpu = CpuSeconds();
        qint64 zlibBytes = 0;
        for (const QByteArray& raw : pixels) {
            // The worst-case size for this input, so compress2 has room even when the data will
            // not shrink. It passes size in as the room available and gets it back as the
            // compressed length, which is what zlibBytes adds up.
            uLongf size = compressBound(uLong(raw.size()));
            std::vector<Bytef> out(size);
            compress2(out.data(), &size, reinterpret_cast<const Bytef*>(raw.constData()), uLong(raw.size()),
                      swf::CompressionLevel);
            zlibBytes += qint64(size);
        }
        const double zlibSeconds = Seconds(start);
        const double zlibCpu = CpuSeconds() - cpu;

        start = std::chrono::steady_clock::now();
        cpu = CpuSeconds();
        // A new writer each round, made after the clock starts, so setting up the movie counts
        // towards our time.
        TSwfFlashWriter writer;
        const QString movie = dir.filePath(QStringLiteral("bench.swf"));
        // From here on ok short-circuits: after the first failure no further photo or file call is
        // made, and the round ends in the error exit below.
        bool ok = writer.CreateFlash(800, 600, 800, 600, false, nullptr);
        for (const QByteArray& s : streams)
            ok = ok && writer.AddPhoto(reinterpret_cast<const std::uint8_t*>(s.constData()), std::uint32_t(s.size()),
                                       5000, 1, 1500, 1, 1500, false, false, {}, {}, 12, 0, false, false, false, false,
                                       false, 1, 0);
        // Taken from the same start, so the photo figure includes CreateFlash; the file figure
        // printed later is the rest, FlashToFile and FreeFlashObj together.
        const double addSeconds = Seconds(start);
        ok = ok && writer.FlashToFile(movie);
        // Called on failure too, and inside the timed span. ErrorText and FrameCount are read
        // after it, so both have to outlive the freeing.
        writer.FreeFlashObj();
        const double oursSeconds = Seconds(start);
        const double oursCpu = CpuSeconds() - cpu;
        if (!ok) {
            std::fprintf(stderr, "the movie failed: %s\n", qPrintable(writer.ErrorText));
            return 1;
        }
        if (round == 0)
            std::printf("%d photos of %d x %d, %d rounds\n", photos, w, h, Rounds);
        std::printf("round %d: zlib (level %d) over the pixel bytes %.3f s (%.3f s processor), %.1f MiB; "
                    "TSwfFlashWriter %.3f s (%.3f s processor; photo calls %.3f s, file %.3f s), %.1f MiB movie, "
                    "%d frames; ratio %.2f x\n",
                    round + 1, swf::CompressionLevel, zlibSeconds, zlibCpu, zlibBytes / 1048576.0, oursSeconds,
                    oursCpu, addSeconds, oursSeconds - addSeconds, QFileInfo(movie).size() / 1048576.0,
                    writer.FrameCount(), oursSeconds / zlibSeconds);
        ratios.push_back(oursSeconds / zlibSeconds);
        cpuRatios.push_back(oursCpu / zlibCpu);
    }
    // Each list is sorted on its own, so the two medians may come from different rounds. Rounds is
    // odd, which makes index Rounds / 2 the true middle: 2 of 0 to 4.
    std::sort(ratios.begin(), ratios.end());
    std::sort(cpuRatios.begin(), cpuRatios.end());
    std::printf("ratio (median of %d): %.2f x; processor seconds, median ratio %.2f x\n", Rounds,
                ratios[Rounds / 2], cpuRatios[Rounds / 2]);
    std::printf("peak memory: %.1f MiB before the runs (the photos' streams), %.1f MiB after\n", before,
                PeakMemoryMiB());
    return 0;
}
