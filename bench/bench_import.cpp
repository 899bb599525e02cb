// Times the photo import and the opening of the album it makes, in one run:
//   import  200 noisy 4000 x 3000 JPEG files through AddPicture with automatic
//           scaling on (limit 1920 x 1080), against a plain full-size decode of
//           the same files with libjpeg-turbo (JpegImage::Decode);
//   open    the saved album (LoadAlbumFromFile and a thumbnail of every photo
//           through GetZoomBmp), against reading the file's bytes.
// Targets: an import no slower than the plain decode; opening within 3 times
// the plain read. Files are made by the benchmark in a temporary folder and
// read once before timing, so every side works from the page cache.
//
// Usage: bench_import [photos] [repetitions]
#include "app/AlbumFile.h"
#include "app/AlbumModel.h"
#include "app/AppState.h"
#include "platform/Bitmap.h"
#include "platform/JpegImage.h"
#include "app/PhotoImport.h"

#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>
#include <thread>
#include <vector>

namespace {

constexpr int PhotoWidth = 4000;
constexpr int PhotoHeight = 3000;
constexpr int ThumbnailSide = 128;

// A photo-like picture: gradients, a few hard edges and noise, different for each seed.
Bitmap MakePhoto(int seed)
{
    Bitmap b(PhotoWidth, PhotoHeight, PixelFormat::pf24bit);
    std::mt19937 random(static_cast<unsigned>(seed) * 7919u + 1u);
    for (int y = 0; y < PhotoHeight; ++y) {
        std::uint8_t* row = b.ScanLine(y);
        for (int x = 0; x < PhotoWidth; ++x) {
            const int noise = static_cast<int>(random() % 25) - 12;
            const bool stripe = ((x / (89 + seed % 13)) + (y / 61)) % 5 == 0;
            const int base[3] = {(x + seed * 31) * 255 / (PhotoWidth + seed * 31), y * 255 / PhotoHeight,
                                 ((x + y) * 255) / (PhotoWidth + PhotoHeight)};
            for (int c = 0; c < 3; ++c) {
                const int v = stripe ? (c == 1 ? 240 : 15) : base[c] + noise;
                row[x * 3 + c] = static_cast<std::uint8_t>(std::clamp(v, 0, 255));
            }
        }
    }
    return b;
}

double Ms(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b)
{
    return std::chrono::duration<double, std::milli>(b - a).count();
}

// The median of repeated runs of a timed step (each run returns its own time, or < 0 on failure).
double Median(int repetitions, const std::function<double()>& run)
{
    std::vector<double> ms;
    for (int i = 0; i < repetitions; ++i) {
        const double t = run();
        if (t < 0) {
            std::fprintf(stderr, "run failed\n");
            std::exit(1);
        }
        ms.push_back(t);
    }
    std::sort(ms.begin(), ms.end());
    return ms[ms.size() / 2];
}

bool WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

QByteArray ReadFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

int main(int argc, char** argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const int count = argc > 1 ? std::max(1, std::atoi(argv[1])) : 200;
    const int repetitions = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;

    AutoScalePhoto = true;
    ScaleFor2160P = false;
    JpegQuality = 96;
    const QSize limit = PhotoSizeLimit();
    std::printf("hardware threads: %u, photos: %d of %dx%d, limit %dx%d, repetitions: %d\n",
                std::thread::hardware_concurrency(), count, PhotoWidth, PhotoHeight, limit.width(), limit.height(),
                repetitions);

    QTemporaryDir dir;
    if (!dir.isValid()) {
        std::fprintf(stderr, "no temporary folder\n");
        return 1;
    }
    QStringList files;
    for (int i = 0; i < count; ++i)
        files << dir.filePath(QStringLiteral("photo%1.jpg").arg(i, 3, 10, QLatin1Char('0')));

    // Make the photos on every core.
    {
        const auto start = std::chrono::steady_clock::now();
        std::atomic<int> next{0};
        std::atomic<bool> failed{false};
        std::vector<std::thread> workers;
        const unsigned threads = std::max(1u, std::thread::hardware_concurrency());
        for (unsigned t = 0; t < threads; ++t)
            workers.emplace_back([&] {
                for (int i = next++; i < count; i = next++) {
                    JpegImage jpeg;
                    if (!jpeg.Encode(MakePhoto(i), 90) || !WriteFile(files[i], jpeg.Bytes()))
                        failed = true;
                }
            });
        for (std::thread& w : workers)
            w.join();
        if (failed) {
            std::fprintf(stderr, "could not make the photos\n");
            return 1;
        }
        qint64 bytes = 0;
        for (const QString& f : files)
            bytes += ReadFile(f).size();  // also brings them into the page cache
        std::printf("made %d photos, %.1f MB, in %.1f s\n", count, bytes / 1048576.0,
                    Ms(start, std::chrono::steady_clock::now()) / 1000);
    }

    // Plain full-size decode of every file.
    const double decodeMs = Median(repetitions, [&] {
        const auto start = std::chrono::steady_clock::now();
        for (const QString& f : files) {
            JpegImage jpeg;
            Bitmap picture;
            if (!jpeg.LoadFromFile(f) || !jpeg.Decode(picture) || picture.Width() != PhotoWidth)
                return -1.0;
        }
        return Ms(start, std::chrono::steady_clock::now());
    });

    // The import itself.
    const double importMs = Median(repetitions, [&] {
        NewAlbumModel();
        const auto start = std::chrono::steady_clock::now();
        for (const QString& f : files)
            if (!AddPicture(f, true).Ok)
                return -1.0;
        return Ms(start, std::chrono::steady_clock::now());
    });
    const QSize stored(Photos[0].Width, Photos[0].Height);

    const QString album = dir.filePath(QStringLiteral("bench.qzalbum"));
    QString errorText;
    if (!SaveAlbumToFile(album, {}, errorText)) {
        std::fprintf(stderr, "save failed: %s\n", qPrintable(errorText));
        return 1;
    }
    const qint64 albumBytes = QFile(album).size();

    // Reading the album file's bytes.
    const double readMs = Median(std::max(repetitions, 5), [&] {
        const auto start = std::chrono::steady_clock::now();
        const QByteArray bytes = ReadFile(album);
        const double t = Ms(start, std::chrono::steady_clock::now());
        return bytes.size() == albumBytes ? t : -1.0;
    });

    // Opening it: the album, then a thumbnail of every photo.
    double loadMs = 0;
    const double openMs = Median(repetitions, [&] {
        NewAlbumModel();
        const auto start = std::chrono::steady_clock::now();
        AlbumLoadError error;
        QString text;
        if (!LoadAlbumFromFile(album, {}, error, text) || PhotoCount != count)
            return -1.0;
        loadMs = Ms(start, std::chrono::steady_clock::now());
        for (int i = 0; i < PhotoCount; ++i) {
            QImage thumbnail;
            if (!GetZoomBmp(i, ThumbnailSide, true, thumbnail))
                return -1.0;
        }
        return Ms(start, std::chrono::steady_clock::now());
    });
    NewAlbumModel();

    const double importRatio = importMs / decodeMs;
    const double openRatio = openMs / readMs;
    std::printf("import   %8.1f ms  (%6.2f ms a photo, stored %dx%d)   plain decode %8.1f ms (%6.2f ms a photo)   "
                "ratio %5.2f  target <= 1.00  %s\n",
                importMs, importMs / count, stored.width(), stored.height(), decodeMs, decodeMs / count, importRatio,
                importRatio <= 1.0 ? "met" : "MISSED");
    std::printf("open     %8.1f ms  (album %.1f MB read in %.1f ms, then %d thumbnails of %d)   plain read %8.1f ms   "
                "ratio %5.2f  target <= 3.00  %s\n",
                openMs, albumBytes / 1048576.0, loadMs, count, ThumbnailSide, readMs, openRatio,
                openRatio <= 3.0 ? "met" : "MISSED");
    return 0;
}
