// Layered documents from outside: each .qzl file of a folder loaded and
// flattened as the photo import does, in a process of its own, its time
// (wall and processor) and peak memory against the limits a document of a
// few bytes may cost (5 s, 512 MiB) and against the same work on a plain
// document of the same canvas (one opaque image layer), measured in the same
// run. Each file is measured twice: with its text layers as the file gives
// them, and cropped to their ink as the running program crops them. Beside
// the folder's files, the benchmark writes and measures its own: fifty
// layers of eight letters at text size 2,000 on the largest canvases
// (8192 x 8192, and 30000 x 2236 at the side limit). The machine's load
// average is printed with each file.
//
//   bench_qzlfiles [FOLDER]      (or QZ_QZL_FILES=FOLDER bench_qzlfiles)
//
// Run by hand on a Release build; a file that is refused counts as loaded.
#include "bench/BenchChild.h"
#include "imaging/kdImageText.h"
#include "imaging/kdImageVcl.h"
#include "tests/imaging/QzlFixture.h"

#include "platform/HeapReuse.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <cstdio>
#include <utility>

namespace {

constexpr double LimitSeconds = 5.0;
constexpr double LimitMiB = 512.0;

double CpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// The peak resident memory of this process (its own, from the start of
// this program: the peak getrusage gives is carried over from the parent).
double PeakMiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (QByteArray line = status.readLine(); !line.isEmpty(); line = status.readLine())
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return -1;
}

// The child: one file loaded and flattened as the photo import does;
// prints "seconds cpu-seconds peak-MiB outcome".
int MeasureOne(const QString& path, bool cropped)
{
    // The allocator as the program sets it when it starts.
    KeepFreedMemoryForReuse();
    CropTextLayers = cropped;
    QElapsedTimer t;
    t.start();
    const double cpu = CpuSeconds();
    TkdImageVcl img;
    img.AutoSize = false;
    Bitmap flat;
    const char* outcome = "flattened";
    if (!img.LoadPicture(path, flat))
        outcome = !img.ErrorText.isEmpty() ? "refused with a message" : img.ImageWidth > 0 ? "not flattened" : "refused";
    const double seconds = t.nsecsElapsed() / 1e9;
    std::fprintf(stderr, "%s: %lld effect pixels shaped\n", qPrintable(path), static_cast<long long>(img.ShapedEffectPixels));
    std::printf("%.3f %.3f %.1f %s\n", seconds, CpuSeconds() - cpu, PeakMiB(), outcome);
    return 0;
}

using Figures = ChildFigures;

QString LoadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("?");
    return QString::fromLatin1(file.readLine()).section(QLatin1Char(' '), 0, 2);
}

Figures RunChild(const QString& path, bool cropped = false)
{
    return ::RunChild(QStringList{cropped ? QStringLiteral("--one-cropped") : QStringLiteral("--one"), path});
}

// The reference: a document of the file's canvas holding one opaque image
// layer of that size (a canvas beyond what is refused is left out).
Figures RunReference(const QString& path, const QString& scratch)
{
    QFile file(path);
    TQzlFileHeader h{};
    if (!file.open(QIODevice::ReadOnly) || file.read(reinterpret_cast<char*>(&h), sizeof h) != sizeof h)
        return {};
    const std::int64_t pixels = std::int64_t(h.ImageWidth) * h.ImageHeight;
    if (h.ImageWidth < 1 || h.ImageHeight < 1 || pixels > (std::int64_t(1) << 27))
        return {};
    std::vector<qzlfixture::Layer> layers(1);
    layers[0].Colour = qzlfixture::Stream32(h.ImageWidth, h.ImageHeight, [](int x, int y) {
        return std::array<std::uint8_t, 4>{std::uint8_t(x), std::uint8_t(y), std::uint8_t(x ^ y), 255};
    });
    const QByteArray bytes = qzlfixture::Document(qzlfixture::Header(261, h.ImageWidth, h.ImageHeight, 1), layers);
    QFile out(scratch);
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size())
        return {};
    out.close();
    return RunChild(scratch);
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 3 && (args[1] == QLatin1String("--one") || args[1] == QLatin1String("--one-cropped")))
        return MeasureOne(args[2], args[1] == QLatin1String("--one-cropped"));
    const QString folder = args.size() > 1 ? args[1] : qEnvironmentVariable("QZ_QZL_FILES");
    QTemporaryDir dir;
    QFileInfoList files;
    for (const auto& [name, size] : {std::pair{"fifty-layers-8192x8192.qzl", QSize(8192, 8192)},
                                     std::pair{"fifty-layers-30000x2236.qzl", QSize(30000, 2236)}}) {
        QFile out(dir.filePath(QString::fromLatin1(name)));
        const QByteArray bytes = qzlfixture::FiftyLayersOfLargeLetters(size.width(), size.height());
        if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size()) {
            std::fprintf(stderr, "cannot write %s\n", name);
            return 1;
        }
        files << QFileInfo(out.fileName());
    }
    if (!folder.isEmpty())
        files += QDir(folder).entryInfoList({QStringLiteral("*.qzl")}, QDir::Files, QDir::Name);
    bool within = true;
    std::printf("%-44s %8s %8s %9s %8s %8s %9s   %-22s %-16s %s\n", "file", "seconds", "cpu s", "peak MiB", "cropped",
                "cpu s", "peak MiB", "outcome", "load", "plain document of that canvas (s, MiB)");
    const auto within1 = [](const Figures& f) {
        return f.Seconds >= 0 && f.Seconds <= LimitSeconds && f.MiB <= LimitMiB;
    };
    for (const QFileInfo& info : files) {
        const Figures f = RunChild(info.absoluteFilePath());
        const Figures c = RunChild(info.absoluteFilePath(), true);
        const Figures ref = RunReference(info.absoluteFilePath(), dir.filePath(QStringLiteral("reference.qzl")));
        const bool ok = within1(f) && within1(c);
        within = within && ok;
        std::printf("%-44s %8.2f %8.2f %9.0f %8.2f %8.2f %9.0f   %-22s %-16s ", qPrintable(info.fileName()), f.Seconds,
                    f.Cpu, f.MiB, c.Seconds, c.Cpu, c.MiB,
                    qPrintable(f.Outcome.isEmpty() ? QStringLiteral("failed") : f.Outcome), qPrintable(LoadAverage()));
        if (ref.Seconds >= 0)
            std::printf("%.2f, %.0f", ref.Seconds, ref.MiB);
        else
            std::printf("-");
        std::printf("%s\n", ok ? "" : "   OVER THE LIMIT");
    }
    std::printf("limits: %.0f s and %.0f MiB a file\n", LimitSeconds, LimitMiB);
    return within ? 0 : 2;
}
