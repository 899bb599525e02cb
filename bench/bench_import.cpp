// Times the photo import and the opening of the albums it makes, in one run:
//   import  noisy 4000 x 3000 JPEG files (200 by default) through AddPictures
//           (what the Add command runs) with automatic scaling on (limit 1920 x 1080, so 1440 x 1080 photos
//           are stored), against a plain full-size decode of the same files
//           with libjpeg-turbo (JpegImage::Decode), and against vipsthumbnail
//           making the same fitted JPEGs of the same files;
//   open    albums of 200 and 2,000 of those photos in the main window (shown,
//           1024 x 768): the time until the window is usable (the album and the
//           thumbnails of the rows on screen are there) and until every
//           thumbnail is there, against reading the album file's bytes; beside
//           it the album read with every thumbnail drawn first, as a reference.
// Targets: an import no slower than the plain decode nor than vipsthumbnail; a
// usable window within 1.5 times the plain read; every thumbnail there no
// later than the reference draws them. Files are made by the
// benchmark in a temporary folder and read once before timing, so every side
// works from the page cache. With "busy" threads given, as many threads spin
// during the open timings to show the figures on a loaded machine.
//
// With --png, --webp or --tiff, instead: noisy 4000 x 3000 photos of that
// format (200 by default; PNG: a quarter turned by an EXIF orientation in an
// eXIf chunk; WebP: lossy, a quarter turned by an EXIF chunk; TIFF: RGB, LZW
// with the horizontal predictor) through AddPictures, against vipsthumbnail
// making the same fitted JPEGs of the same files, and against the format's
// library decoding each whole; target: the import no slower than
// vipsthumbnail.
//
// Every set runs as the program runs: freed memory kept for reuse (unless
// --no-heap-reuse comes first, for the JPEG set) and Qt's limit on a picture's
// memory set as the application starts. vipsthumbnail and the import use the
// processors the benchmark may use (taskset limits both).
//
// Usage: bench_import [--no-heap-reuse] [photos] [repetitions] [busy threads]
//        bench_import --png|--webp|--tiff [photos] [repetitions]
#include "album/AlbumFile.h"
#include "album/AlbumModel.h"
#include "album/AppState.h"
#include "platform/Bitmap.h"
#include "platform/HeapReuse.h"
#include "platform/JpegImage.h"
#include "album/PhotoImport.h"
#include "app/TForm1.h"
#include "platform/UsableCores.h"
#include "tests/ExifChunkFixture.h"
#include "tests/platform/PictureFixtures.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <thread>
#include <vector>

#include <tiffio.h>
#include <webp/decode.h>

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

// Runs work(i) for i = 0 .. count - 1 on every core; false when one fails.
bool OnEveryCore(int count, const std::function<bool(int)>& work)
{
    std::atomic<int> next{0};
    std::atomic<bool> failed{false};
    std::vector<std::thread> workers;
    for (int t = 0; t < UsableCores(); ++t)
        workers.emplace_back([&] {
            for (int i = next++; i < count; i = next++)
                if (!work(i))
                    failed = true;
        });
    for (std::thread& w : workers)
        w.join();
    return !failed;
}

// vipsthumbnail making fitted JPEGs of the files, as the import stores them,
// timed as one run of the program over all of them.
double VipsThumbnailMs(const QStringList& files, QSize limit, const QString& outFolder, int repetitions)
{
    QStringList arguments = files;
    arguments << QStringLiteral("-s") << QStringLiteral("%1x%2").arg(limit.width()).arg(limit.height())
              << QStringLiteral("-o") << QDir(outFolder).filePath(QStringLiteral("%s.jpg[Q=96]"));
    return Median(repetitions, [&] {
        const auto t = std::chrono::steady_clock::now();
        return QProcess::execute(QStringLiteral("vipsthumbnail"), arguments) == 0 ? Ms(t, std::chrono::steady_clock::now())
                                                                                  : -1.0;
    });
}

// The line every set prints: the import against vipsthumbnail on the same files.
void PrintVipsLine(double importMs, double vipsMs, int count)
{
    const double ratio = importMs / vipsMs;
    std::printf("vipsthumbnail %8.1f ms (%6.1f ms a photo)   import ratio %5.2f  target <= 1.00  %s\n", vipsMs,
                vipsMs / count, ratio, ratio <= 1.0 ? "met" : "MISSED");
}

// A set of photo files of one format beside JPEG: how the benchmark writes
// photo i, and the format's library decoding a file whole (true when it gave
// the whole picture).
struct ImportSet {
    const char* Option;
    const char* Name;
    const char* Suffix;
    const char* Library;
    std::function<bool(const QString& path, int i)> Write;
    std::function<bool(const QString& path)> WholeDecode;
};

// A photo as a camera's TIFF: RGB, 8 bits a sample, LZW with the horizontal
// predictor, 16 rows a strip.
bool WriteTiffPhoto(const QString& path, const Bitmap& photo)
{
    TIFF* tiff = TIFFOpen(QFile::encodeName(path).constData(), "w");
    if (!tiff)
        return false;
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, photo.Width());
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, photo.Height());
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
    TIFFSetField(tiff, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, 16);
    std::vector<std::uint8_t> row(static_cast<std::size_t>(photo.Width()) * 3);
    bool ok = true;
    for (int y = 0; ok && y < photo.Height(); ++y) {
        const std::uint8_t* bgr = photo.ScanLine(y);
        for (int x = 0; x < photo.Width(); ++x) {
            row[std::size_t(x) * 3] = bgr[x * 3 + 2];
            row[std::size_t(x) * 3 + 1] = bgr[x * 3 + 1];
            row[std::size_t(x) * 3 + 2] = bgr[x * 3];
        }
        ok = TIFFWriteScanline(tiff, row.data(), std::uint32_t(y), 0) == 1;
    }
    TIFFClose(tiff);
    return ok;
}

// libtiff's own decode of every strip of the first page.
bool LibtiffStrips(const QString& path)
{
    TIFF* tiff = TIFFOpen(QFile::encodeName(path).constData(), "r");
    if (!tiff)
        return false;
    std::uint32_t w = 0;
    TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &w);
    std::vector<std::uint8_t> strip(std::size_t(TIFFStripSize(tiff)));
    bool ok = w == std::uint32_t(PhotoWidth);
    for (tstrip_t s = 0; ok && s < TIFFNumberOfStrips(tiff); ++s)
        ok = TIFFReadEncodedStrip(tiff, s, strip.data(), tmsize_t(strip.size())) > 0;
    TIFFClose(tiff);
    return ok;
}

// libwebp's own whole decode.
bool LibwebpWhole(const QString& path)
{
    const QByteArray bytes = ReadFile(path);
    int w = 0, h = 0;
    std::uint8_t* pixels =
        WebPDecodeBGRA(reinterpret_cast<const std::uint8_t*>(bytes.constData()), std::size_t(bytes.size()), &w, &h);
    WebPFree(pixels);
    return pixels && w == PhotoWidth;
}

// The set the option names; null when none does.
const ImportSet* SetOf(const char* option)
{
    // A quarter of the PNG and WebP photos are turned by an EXIF orientation.
    static const ImportSet sets[] = {
        {"--png", "PNG", "png", "libpng", [](const QString& path, int i) {
             QByteArray png = exifchunk::Png(MakePhoto(i).ToQImage());
             if (i % 4 == 0)
                 png = exifchunk::WithPngChunks(png, exifchunk::PngChunk("eXIf", exifchunk::OrientationBlock(6)), {});
             return WriteFile(path, png);
         },
         [](const QString& path) { return picturefixture::LibpngPicture(path).width() == PhotoWidth; }},
        {"--webp", "WebP", "webp", "libwebp", [](const QString& path, int i) {
             // Lossy, as cameras and sites store photos, at quality 95.
             const QImage picture = MakePhoto(i).ToQImage();
             QByteArray webp = picturefixture::WebpBytes(picture, false);
             if (i % 4 == 0)
                 webp = exifchunk::ExtendedWebp(webp, picture.size(), 0x08,
                                                exifchunk::RiffChunk("EXIF", exifchunk::OrientationBlock(6)));
             return WriteFile(path, webp);
         },
         LibwebpWhole},
        {"--tiff", "TIFF", "tif", "libtiff", [](const QString& path, int i) { return WriteTiffPhoto(path, MakePhoto(i)); },
         LibtiffStrips},
    };
    for (const ImportSet& set : sets)
        if (std::strcmp(set.Option, option) == 0)
            return &set;
    return nullptr;
}

// Photos of one format through AddPictures against vipsthumbnail on the same
// files and against the format's library decoding each whole.
int FormatImport(const ImportSet& set, int count, int repetitions)
{
    AutoScalePhoto = true;
    ScaleFor2160P = false;
    JpegQuality = 96;
    const QSize limit = PhotoSizeLimit();
    QTemporaryDir dir, out;
    QStringList files;
    for (int i = 0; i < count; ++i)
        files << dir.filePath(QStringLiteral("photo%1.%2").arg(i, 3, 10, QLatin1Char('0')).arg(QLatin1String(set.Suffix)));
    const auto start = std::chrono::steady_clock::now();
    if (!OnEveryCore(count, [&](int i) { return set.Write(files[i], i); })) {
        std::fprintf(stderr, "could not make the photos\n");
        return 1;
    }
    qint64 bytes = 0;
    for (const QString& f : files)
        bytes += ReadFile(f).size();  // also brings them into the page cache
    std::printf("made %d %s photos of %dx%d, %.1f MB, in %.1f s; limit %dx%d, usable cores %d\n", count, set.Name,
                PhotoWidth, PhotoHeight, bytes / 1048576.0, Ms(start, std::chrono::steady_clock::now()) / 1000,
                limit.width(), limit.height(), UsableCores());

    const double decodeMs = Median(repetitions, [&] {
        const auto t = std::chrono::steady_clock::now();
        for (const QString& f : files)
            if (!set.WholeDecode(f))
                return -1.0;
        return Ms(t, std::chrono::steady_clock::now());
    });
    const double vipsMs = VipsThumbnailMs(files, limit, out.path(), repetitions);
    const double importMs = Median(repetitions, [&] {
        NewAlbumModel();
        const auto t = std::chrono::steady_clock::now();
        bool ok = true;
        AddPictures(files, true, [&](int, const PhotoImportResult& r) { ok = ok && r.Ok; });
        return ok && PhotoCount == count ? Ms(t, std::chrono::steady_clock::now()) : -1.0;
    });
    std::printf("%s import %9.1f ms (%6.1f ms a photo, stored %dx%d and %dx%d)\n", set.Name, importMs,
                importMs / count, Photos[1 % count].Width, Photos[1 % count].Height, Photos[0].Width, Photos[0].Height);
    PrintVipsLine(importMs, vipsMs, count);
    std::printf("%s whole decode %9.1f ms (%6.1f ms a photo)   import ratio %5.2f, the import costs the decode + "
                "%.1f ms a photo\n",
                set.Library, decodeMs, decodeMs / count, importMs / decodeMs, (importMs - decodeMs) / count);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    // The allocator set as the program sets it; with --no-heap-reuse first, as
    // it was before, to show what the setting changes.
    const bool heapReuse = !(argc > 1 && std::strcmp(argv[1], "--no-heap-reuse") == 0);
    if (heapReuse)
        KeepFreedMemoryForReuse();
    const int first = heapReuse ? 1 : 2;
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The main window reads and writes its settings: keep them in a folder of our own.
    QTemporaryDir home;
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
        qputenv(name, home.path().toLocal8Bit());
    QApplication app(argc, argv);
    if (const ImportSet* set = argc > 1 ? SetOf(argv[1]) : nullptr)
        return FormatImport(*set, argc > 2 ? std::max(1, std::atoi(argv[2])) : 200,
                            argc > 3 ? std::max(1, std::atoi(argv[3])) : 1);
    const int count = argc > first ? std::max(1, std::atoi(argv[first])) : 200;
    const int repetitions = argc > first + 1 ? std::max(1, std::atoi(argv[first + 1])) : 3;
    const int busyThreads = argc > first + 2 ? std::max(0, std::atoi(argv[first + 2])) : 0;

    AutoScalePhoto = true;
    ScaleFor2160P = false;
    JpegQuality = 96;
    const QSize limit = PhotoSizeLimit();
    std::printf("usable cores: %d, photos: %d of %dx%d, limit %dx%d, repetitions: %d, freed memory %s\n",
                UsableCores(), count, PhotoWidth, PhotoHeight, limit.width(), limit.height(),
                repetitions, heapReuse ? "kept for reuse" : "handed back as the allocator chooses");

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
        const int threads = UsableCores();
        for (int t = 0; t < threads; ++t)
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

    // vipsthumbnail fitting the same files.
    QTemporaryDir vipsOut;
    const double vipsMs = VipsThumbnailMs(files, limit, vipsOut.path(), repetitions);

    // The import itself.
    const double importMs = Median(repetitions, [&] {
        NewAlbumModel();
        const auto start = std::chrono::steady_clock::now();
        bool ok = true;
        AddPictures(files, true, [&](int, const PhotoImportResult& r) { ok = ok && r.Ok; });
        return ok && PhotoCount == count ? Ms(start, std::chrono::steady_clock::now()) : -1.0;
    });
    const QSize stored(Photos[0].Width, Photos[0].Height);

    std::vector<QByteArray> imported;
    for (int i = 0; i < PhotoCount; ++i)
        imported.push_back(Photos[i].Photo);

    // Spinning threads, for figures on a loaded machine.
    std::atomic<bool> spinning{true};
    std::vector<std::thread> busy;
    auto startBusy = [&] {
        spinning = true;
        for (int t = 0; t < busyThreads; ++t)
            busy.emplace_back([&] {
                volatile std::uint64_t x = 0;
                while (spinning)
                    x = x + 1;
            });
    };
    auto stopBusy = [&] {
        spinning = false;
        for (std::thread& t : busy)
            t.join();
        busy.clear();
    };

    TForm1 window(QStringList{QStringLiteral("bench_import")});
    window.resize(1024, 768);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window)) {
        std::fprintf(stderr, "the window did not show\n");
        return 1;
    }

    struct OpenFigures {
        int Photos;
        double MegaBytes, ReadMs, UsableMs, AllMs, EveryFirstMs;
        int OnScreen;
    };
    std::vector<OpenFigures> figures;
    for (const int albumPhotos : {200, 2000}) {
        // An album of the imported photos, each stored as its own copy.
        NewAlbumModel();
        for (int i = 0; i < albumPhotos; ++i) {
            TPhotoHeader1 photo;
            const QByteArray& bytes = imported[static_cast<size_t>(i) % imported.size()];
            photo.Photo = QByteArray(bytes.constData(), bytes.size());
            photo.Width = stored.width();
            photo.Height = stored.height();
            photo.Name.Set(QStringLiteral("photo %1").arg(i));
            AppendPhoto(std::move(photo));
        }
        const QString album = dir.filePath(QStringLiteral("bench%1.qzalbum").arg(albumPhotos));
        QString errorText;
        if (!SaveAlbumToFile(album, {}, errorText)) {
            std::fprintf(stderr, "save failed: %s\n", qPrintable(errorText));
            return 1;
        }
        window.NewAlbum();
        const qint64 albumBytes = QFile(album).size();
        startBusy();

        // Reading the album file's bytes: timed before and after the opens, and
        // the lower median kept (the first may still meet the write-back of the save).
        auto plainRead = [&] {
            return Median(std::max(repetitions, 5), [&] {
                const auto start = std::chrono::steady_clock::now();
                const QByteArray bytes = ReadFile(album);
                const double t = Ms(start, std::chrono::steady_clock::now());
                return bytes.size() == albumBytes ? t : -1.0;
            });
        };
        double readMs = plainRead();

        // Opening it in the window: usable, then every thumbnail there.
        double allMs = 0;
        int onScreen = 0;
        const double usableMs = Median(repetitions, [&] {
            window.NewAlbum();
            QCoreApplication::processEvents();
            const auto start = std::chrono::steady_clock::now();
            if (!window.LoadAlbumFromfile(album) || PhotoCount != albumPhotos)
                return -1.0;
            const double usable = Ms(start, std::chrono::steady_clock::now());
            onScreen = albumPhotos - window.PendingThumbnails();
            // Waited for as the program's own event loop waits: idle between
            // looks. Spinning on the count here took a processor from the
            // workers, which a user's idle window never does.
            QTest::qWaitFor([&] { return window.PendingThumbnails() == 0; }, 600000);
            allMs = Ms(start, std::chrono::steady_clock::now());
            return usable;
        });
        window.NewAlbum();

        // For reference: the album read, then every thumbnail drawn before the window is given back.
        const double everyFirstMs = Median(repetitions, [&] {
            NewAlbumModel();
            const auto start = std::chrono::steady_clock::now();
            AlbumLoadError error;
            QString text;
            if (!LoadAlbumFromFile(album, {}, error, text) || PhotoCount != albumPhotos)
                return -1.0;
            for (int i = 0; i < PhotoCount; ++i) {
                QImage thumbnail;
                if (!GetZoomBmp(i, ThumbnailSide, true, thumbnail))
                    return -1.0;
            }
            return Ms(start, std::chrono::steady_clock::now());
        });
        readMs = std::min(readMs, plainRead());
        stopBusy();
        NewAlbumModel();
        figures.push_back({albumPhotos, albumBytes / 1048576.0, readMs, usableMs, allMs, everyFirstMs, onScreen});
    }

    const double importRatio = importMs / decodeMs;
    std::printf("import   %8.1f ms  (%6.2f ms a photo, stored %dx%d)   plain decode %8.1f ms (%6.2f ms a photo)   "
                "ratio %5.2f  target <= 1.00  %s\n",
                importMs, importMs / count, stored.width(), stored.height(), decodeMs, decodeMs / count, importRatio,
                importRatio <= 1.0 ? "met" : "MISSED");
    PrintVipsLine(importMs, vipsMs, count);
    if (busyThreads > 0)
        std::printf("open timings with %d busy threads\n", busyThreads);
    for (const OpenFigures& f : figures) {
        const double ratio = f.UsableMs / f.ReadMs;
        std::printf("open %5d photos (%.0f MB): plain read %7.1f ms | window usable %7.1f ms, ratio %5.2f, target <= 1.50 "
                    "%s, %d thumbnails there | all thumbnails %7.1f ms (%.2f x read) | reference, every thumbnail "
                    "first %7.1f ms (%.2f x read) | all / reference %5.2f, target <= 1.00 %s\n",
                    f.Photos, f.MegaBytes, f.ReadMs, f.UsableMs, ratio, ratio <= 1.5 ? "met" : "MISSED", f.OnScreen,
                    f.AllMs, f.AllMs / f.ReadMs, f.EveryFirstMs, f.EveryFirstMs / f.ReadMs, f.AllMs / f.EveryFirstMs,
                    f.AllMs <= f.EveryFirstMs ? "met" : "MISSED");
    }
    return 0;
}
