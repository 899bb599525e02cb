// Automatic texts of templates and settings files: each entry of the files
// given (one "autotext:" entry a line) made into its picture as the enhanced
// wizard makes it when it loads a template (client area 800 x 600, the
// program's text effects, text layers cropped to their ink), in a process of its own, its time and peak memory
// against the limits an entry of a few bytes may cost (5 s, 512 MiB) and
// against the same entry at text size 24, measured in the same run.
//
//   bench_autotext FILE...
//
// Run by hand on a Release build.
#include "enhanced/GeneratedSprinkles.h"
#include "imaging/kdImageText.h"
#include "platform/Folders.h"

#include "platform/HeapReuse.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>

#include <sys/resource.h>

#include <cstdio>

namespace {

constexpr double LimitSeconds = 5.0;
constexpr double LimitMiB = 512.0;

// The child: one entry made into its picture; prints "seconds peak-MiB
// width height".
int MeasureOne(const QString& entry)
{
    // The allocator as the program sets it when it starts.
    KeepFreedMemoryForReuse();
    CropTextLayers = true;
    QElapsedTimer t;
    t.start();
    const QString file = CreateAutoText(entry, OpenAlbumPictureContext(ProgramFolder(), 800, 600));
    const double seconds = t.nsecsElapsed() / 1e9;
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const QImage picture(file);
    std::printf("%.3f %.1f %d %d\n", seconds, usage.ru_maxrss / 1024.0, picture.width(), picture.height());
    if (file != MustDeleteName)
        QFile::remove(file);
    return 0;
}

struct Figures {
    double Seconds = -1, MiB = -1;
    QString Size;
};

Figures RunChild(const QString& entry)
{
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--one"), entry});
    Figures f;
    if (!child.waitForFinished(-1) || child.exitCode() != 0)
        return f;
    const QStringList parts = QString::fromLocal8Bit(child.readAllStandardOutput()).trimmed().split(QLatin1Char(' '));
    if (parts.size() == 4) {
        f.Seconds = parts[0].toDouble();
        f.MiB = parts[1].toDouble();
        f.Size = parts[2] + QStringLiteral(" x ") + parts[3];
    }
    return f;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 3 && args[1] == QLatin1String("--one"))
        return MeasureOne(args[2]);
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: bench_autotext FILE...\n");
        return 1;
    }
    bool within = true;
    std::printf("%-44s %9s %9s  %-13s %s\n", "entry", "seconds", "peak MiB", "picture", "at size 24 (s, MiB)");
    for (const QString& name : args.mid(1)) {
        QFile file(name);
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
            std::fprintf(stderr, "cannot read %s\n", qPrintable(name));
            return 1;
        }
        while (!file.atEnd()) {
            const QString entry = QString::fromUtf8(file.readLine()).trimmed();
            if (!entry.startsWith(QLatin1String("autotext:"), Qt::CaseInsensitive))
                continue;
            QString small = entry;
            static const QRegularExpression size(QStringLiteral("size:[^#]*#"), QRegularExpression::CaseInsensitiveOption);
            small.replace(size, QStringLiteral("size:24#"));
            const Figures f = RunChild(entry);
            const Figures ref = RunChild(small);
            const bool ok = f.Seconds >= 0 && f.Seconds <= LimitSeconds && f.MiB <= LimitMiB;
            within = within && ok;
            std::printf("%-44s %9.2f %9.0f  %-13s %.2f, %.0f%s\n", qPrintable(entry.left(44)), f.Seconds, f.MiB,
                        qPrintable(f.Size.isEmpty() ? QStringLiteral("failed") : f.Size), ref.Seconds, ref.MiB,
                        ok ? "" : "   OVER THE LIMIT");
        }
    }
    std::printf("limits: %.0f s and %.0f MiB an entry\n", LimitSeconds, LimitMiB);
    return within ? 0 : 2;
}
