// The Flash wizard's movie build: MakeFlash of an album of large photos into
// an 800 x 600 movie, against zlib at the movie's level over the same fitted
// pictures' pixel bytes, in the same run; and the peak memory as the album
// grows, which must stay flat (one photo at a time).
//
//   bench_flash [photos=20] [width=3000] [height=2000]
#include "album/AlbumModel.h"
#include "bench/BenchPicture.h"
#include "flash/FlashBuild.h"
#include "flash/SwfFlashWriter.h"
#include "flash/SwfFormat.h"
#include "imaging/Resample.h"
#include "media/BmpExReader.h"
#include "platform/JpegImage.h"
#include "platform/MessageBox.h"
#include "tests/TestSupport.h"

#include <QApplication>
#include <QFileInfo>
#include <QTemporaryDir>

#include <zlib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include <sys/resource.h>

namespace {

double Seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// Both the zlib reference and the timed builds take their settings from here, so the two sides of
// the ratio work on pictures fitted in the same way. The rows carry only the text "p"; their
// number is the photo count asked for.
TFlashWizardModel PlainModel(int photos)
{
    TFlashWizardModel m;
    m.Ck7 = m.Ck1 = m.CK8 = m.Ck12 = false;
    InitFlashPhotoRows(m, QStringList(photos, QStringLiteral("p")));
    return m;
}

// Processor time of every thread of the process so far.
double CpuSeconds()
{
    // User and system time are added up, each with its microseconds scaled to seconds: 2 s +
    // 500000 us of user time and 0 s + 250000 us of system time give 2.75. With several threads at
    // work the sum can grow faster than the wall clock.
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The figures of one build. Ok starts false and Seconds is wall time, while CpuSeconds may exceed
// it when threads run side by side.
struct Run {
    double Seconds = 0;
    double CpuSeconds = 0;
    double WriterSeconds = 0;  // inside the writer's calls
    double PeakMiB = 0;
    qint64 Bytes = 0;
    bool Ok = false;
};

// Our writer, timing the time the build spends inside its calls: the build
// calls it from one thread, so that time lies within the build's own and the
// rest (decoding and fitting the photos, waiting for them) is what is left.
class TimedWriter : public TSwfFlashWriter {
public:
    // Adds up over all timed calls and is never reset, so each build needs a writer of its own.
    double Seconds = 0;

    bool CreateFlash(int width, int height, int areaW, int areaH, bool jpeg, TFlashProgressProc progress) override
    {
        // The base class is named in the call: an unqualified call would come back to this
        // override and recurse without end.
        return Timed([&] { return TSwfFlashWriter::CreateFlash(width, height, areaW, areaH, jpeg, progress); });
    }
    bool CreateBackGround(TColor c1, TColor c2, int kind, const std::uint8_t* data, std::uint32_t size,
                          int mode) override
    {
        return Timed([&] { return TSwfFlashWriter::CreateBackGround(c1, c2, kind, data, size, mode); });
    }
    bool AddPhoto(const std::uint8_t* data, std::uint32_t size, int displayMs, int showEffect, int showEffectMs,
                  int hideEffect, int hideEffectMs, bool enlargeSmall, bool showText, const QString& text,
                  const QString& fontName, int fontSize, std::uint32_t fontColorRgb, bool bold, bool italic,
                  bool underline, bool strikeOut, bool outline, int outlineSize, TColor outlineColor) override
    {
        return Timed([&] {
            return TSwfFlashWriter::AddPhoto(data, size, displayMs, showEffect, showEffectMs, hideEffect, hideEffectMs,
                                             enlargeSmall, showText, text, fontName, fontSize, fontColorRgb, bold,
                                             italic, underline, strikeOut, outline, outlineSize, outlineColor);
        });
    }
    bool FlashToFile(const QString& fileName) override
    {
        return Timed([&] { return TSwfFlashWriter::FlashToFile(fileName); });
    }

private:
    // Runs the call and passes its result through unchanged, so the build reacts to a failure as
    // it would with the plain writer. The time of a failed call counts too.
    template <class F>
    bool Timed(F call)
    {
        const auto start = std::chrono::steady_clock::now();
        const bool ok = call();
        // Spelled out because the member Seconds hides the free function of that name inside this
        // class.
        Seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        return ok;
    }
};

// Builds one movie with a fresh model and writer and gathers its figures. The album itself is left
// alone; only the number of rows in the model sets a small run apart from a full one.
Run Build(int photos, const QString& movie)
{
    TFlashWizardModel m = PlainModel(photos);
    TimedWriter writer;
    TFlashBuild build(m, writer);
    // Stands in for opening a page and reports success, so a run opens nothing on the desktop.
    build.OpenPage = [](const QString&) { return true; };
    // A failure is printed, not shown in a box nobody answers.
    ScriptedMessages messages;
    // Must come before the build: otherwise the peak of the reference loop or of an earlier build
    // would be reported as this one's.
    ResetPeakMemory();
    const auto start = std::chrono::steady_clock::now();
    const double cpu = CpuSeconds();
    Run r;
    r.Ok = build.MakeFlash(movie);
    // Taken straight after MakeFlash, so that printing messages and looking up the file size stay
    // out of the time.
    r.Seconds = Seconds(start);
    r.CpuSeconds = CpuSeconds() - cpu;
    for (const QString& text : ShownTexts(messages))
        std::fprintf(stderr, "%s\n", qPrintable(text));
    if (!r.Ok)
        std::fprintf(stderr, "%s\n", qPrintable(writer.ErrorText));
    r.WriterSeconds = writer.Seconds;
    r.PeakMiB = PeakMemoryMiB();
    // A movie that was not written gives 0 here.
    r.Bytes = QFileInfo(movie).size();
    return r;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const int photos = argc > 1 ? std::atoi(argv[1]) : 20;
    const int w = argc > 2 ? std::atoi(argv[2]) : 3000;
    const int h = argc > 3 ? std::atoi(argv[3]) : 2000;
    QTemporaryDir dir;

    JpegImage encoder;
    if (!encoder.Encode(MakeBenchPicture(w, h), 90)) {
        std::fprintf(stderr, "the test photo could not be encoded\n");
        return 1;
    }
    const QByteArray jpeg = encoder.Bytes();
    NewAlbumModel();
    // Every photo gets the same JPEG bytes, so the work per photo is alike and the small and full
    // builds differ in count alone.
    for (int i = 0; i < photos; ++i) {
        TPhotoHeader1 p;
        p.Photo = jpeg;
        p.Width = w;
        p.Height = h;
        AppendPhoto(std::move(p));
    }

    // The reference: the fitted pictures' pixel bytes through zlib alone. Beside
    // it, for reading the figures: the same pixels in the movie's own lossless
    // form (32 bits a pixel) through zlib.
    const TFlashWizardModel m = PlainModel(photos);
    double zlibSeconds = 0, fitSeconds = 0, zlib32Seconds = 0;
    qint64 zlibBytes = 0;
    for (int i = 0; i < photos; ++i) {
        QByteArray stream;
        const auto fitStart = std::chrono::steady_clock::now();
        // Fitting has its own clock, which keeps it out of the zlib reference.
        if (!GetPhotoBmpEx(m, i, stream))
            return 1;
        fitSeconds += Seconds(fitStart);
        const auto start = std::chrono::steady_clock::now();
        // compress2 uses size both ways: the buffer's capacity going in, the compressed length
        // coming out. compressBound gives the worst case, so data that does not shrink still fits.
        uLongf size = compressBound(uLong(stream.size()));
        std::vector<Bytef> out(size);
        compress2(out.data(), &size, reinterpret_cast<const Bytef*>(stream.constData()), uLong(stream.size()),
                  swf::CompressionLevel);
        zlibSeconds += Seconds(start);
        zlibBytes += qint64(size);

        TBmpExPicture picture;
        QString error;
        if (!ReadBmpEx({reinterpret_cast<const std::uint8_t*>(stream.constData()), std::size_t(stream.size())},
                       picture, error))
            return 1;
        // Four bytes a pixel without row padding: a sheet of 800 x 533 takes 1705600 bytes. They
        // may start uninitialized because the loop below writes each one.
        QByteArray rows(qsizetype(picture.Sheet.Width()) * picture.Sheet.Height() * 4, Qt::Uninitialized);
        auto* px = reinterpret_cast<std::uint8_t*>(rows.data());
        for (int y = 0; y < picture.Sheet.Height(); ++y) {
            // The source is fetched anew for each row, so padding at a row's end never gets into
            // the copy. Its B, G, R bytes are turned round behind a 255: 10, 20, 30 becomes 255,
            // 30, 20, 10.
            const std::uint8_t* src = picture.Sheet.ScanLine(y);
            for (int x = 0; x < picture.Sheet.Width(); ++x, src += 3) {
                *px++ = 255;
                *px++ = src[2];
                *px++ = src[1];
                *px++ = src[0];
            }
        }
        const auto start32 = std::chrono::steady_clock::now();
        // size still holds the compressed length from the first pass and has to be set to the new
        // capacity before it is used again.
        size = compressBound(uLong(rows.size()));
        out.resize(size);
        compress2(out.data(), &size, reinterpret_cast<const Bytef*>(rows.constData()), uLong(rows.size()),
                  swf::CompressionLevel);
        zlib32Seconds += Seconds(start32);
    }

    // A quarter of the photos, but at least one: 20 gives 5, and 3 gives 1.
    const Run small = Build(std::max(1, photos / 4), dir.filePath(QStringLiteral("small.swf")));
    const Run full = Build(photos, dir.filePath(QStringLiteral("full.swf")));
    if (!small.Ok || !full.Ok) {
        std::fprintf(stderr, "the movie failed\n");
        return 1;
    }
    std::printf("%d photos of %d x %d (JPEG %.1f MiB each) into an 800 x 600 movie\n", photos, w, h,
                jpeg.size() / 1048576.0);
    std::printf("zlib (level %d) over the fitted pictures: %.3f s, %.1f MiB\n", swf::CompressionLevel, zlibSeconds,
                zlibBytes / 1048576.0);
    std::printf("MakeFlash:                               %.3f s, %.1f MiB movie (processor time %.3f s)\n",
                full.Seconds, full.Bytes / 1048576.0, full.CpuSeconds);
    std::printf("zlib over the same pixels as the movie's 32-bit rows: %.3f s (%.2f x)\n", zlib32Seconds,
                zlib32Seconds / zlibSeconds);
    // The build's time includes decoding and fitting, the reference only compression: 3.0 s
    // against 2.0 s prints 1.50.
    std::printf("ratio: %.2f x\n", full.Seconds / zlibSeconds);
    std::printf("  of which in the writer's calls %.3f s (%.2f x zlib), the rest (photos decoded and fitted "
                "beside it, waiting for them) %.3f s\n",
                full.WriterSeconds, full.WriterSeconds / zlibSeconds, full.Seconds - full.WriterSeconds);
    std::printf("decoding and fitting the photos one after another: %.3f s\n", fitSeconds);
    std::printf("peak memory: %.1f MiB with %d photos, %.1f MiB with %d\n", small.PeakMiB, std::max(1, photos / 4),
                full.PeakMiB, photos);
    // The figures are only printed; the exit code does not depend on the ratio or the memory.
    return 0;
}
