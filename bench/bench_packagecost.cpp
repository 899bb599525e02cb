// What an enhanced package from outside costs the player: `exe5.exe
// --render-frames 0,3000` on each package named on the command line (and on a
// package made around each scene named with --scene, shown with the first
// photo), its wall time and its peak memory, each run in a process of its
// own, against a reference measured in the same run: the same package with
// every picture that announces more than 4,096 pixels a side announcing
// 32 x 24 instead (its JPEG frame header, and a QZV video's header, rewritten
// in place: the same bytes around a small picture).
// Targets: each package plays its frames within 1.5 times its reference's
// time and within 1 GB.
//
// Usage: bench_packagecost [--player EXE5] [--keep DIR] [--scene CUBE-SCENE.dat ...]
//                          [--picture KIND JPEG ...] [PACKAGE.exe ...]
// (--player: another build's player, exe5.exe beside this program by
// default; --keep: the packages made around scenes and pictures are kept in
// DIR.) --picture makes the reference package (one 32 x 24 photo) with the
// JPEG in the place KIND names, as the wizard's writer packs it:
//   background       the background picture, stretched over the window
//   loading-1x1      the loading picture, cut into 1 x 1 frames by its name
//   start-1x1        the start animation, cut into 1 x 1 frames by its name
//   qzv-layer        a layer playing a QZV video of one such frame
//   qzv-start        a QZV start animation of 30 such frames
//   qzv-background   a QZV background video of 30 such frames
//   photo            the album's photo (its frame header in the package
//                    announcing the JPEG's size); measured a second time
//                    against the same package around an ordinary photo of
//                    the window's size (the wizard's writer stores every
//                    photo at most at that size), which the player draws
//                    over the same area from a texture of the same size
#include "album/AlbumModel.h"
#include "enhanced/AlbumDataWriter.h"
#include "enhanced/AlbumVideoExport.h"
#include "enhanced/EnhancedDocument.h"
#include "enhanced/EnhancedPackage.h"
#include "enhanced/EnhancedTables.h"
#include "enhanced/WizardSettings.h"
#include "platform/Bitmap.h"
#include "platform/Folders.h"
#include "platform/JpegImage.h"

#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QTemporaryDir>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr double TargetRatio = 1.5;
constexpr double TargetMb = 1024;
constexpr int LargeSide = 4096;

struct TRun {
    bool Ok = false;
    double Ms = 0;
    double PeakMb = 0;
};

// exe5.exe --render-frames 0,3000 on the package in a process of its own:
// its exit, wall time and peak memory.
QString g_player;

TRun RenderInChild(const QString& package, const QString& outDir)
{
    TRun run;
    const QByteArray player = QFile::encodeName(g_player);
    const QByteArray file = QFile::encodeName(package);
    const QByteArray out = QFile::encodeName(outDir);
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0) {
        execl(player.constData(), player.constData(), "--render-frames", "0,3000", "--out", out.constData(),
              file.constData(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (child < 0 || wait4(child, &status, 0, &usage) != child)
        return run;
    run.Ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    run.PeakMb = usage.ru_maxrss / 1024.0;
    run.Ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return run;
}

// The bytes with every JPEG frame header (baseline or progressive) and QZV
// header announcing more than LargeSide pixels a side set to 32 x 24.
QByteArray AroundSmallPictures(QByteArray bytes, int& rewritten)
{
    auto u16be = [&](qsizetype at) { return (static_cast<unsigned char>(bytes[at]) << 8) | static_cast<unsigned char>(bytes[at + 1]); };
    auto i32le = [&](qsizetype at) {
        std::int32_t v = 0;
        std::memcpy(&v, bytes.constData() + at, 4);
        return v;
    };
    for (qsizetype at = 0; at + 9 <= bytes.size(); ++at) {
        const auto c = static_cast<unsigned char>(bytes[at]);
        if (c == 0xFF && (static_cast<unsigned char>(bytes[at + 1]) == 0xC0 || static_cast<unsigned char>(bytes[at + 1]) == 0xC2)
            && static_cast<unsigned char>(bytes[at + 4]) == 8 && (u16be(at + 5) > LargeSide || u16be(at + 7) > LargeSide)) {
            const char small[4] = {0, 24, 0, 32};
            std::memcpy(bytes.data() + at + 5, small, 4);
            ++rewritten;
        } else if (c == 'V' && bytes[at + 1] == 'Q' && at + 20 <= bytes.size()
                   && (i32le(at + 4) > LargeSide || i32le(at + 8) > LargeSide) && i32le(at + 4) > 0 && i32le(at + 8) > 0) {
            const std::int32_t size[2] = {32, 24};
            std::memcpy(bytes.data() + at + 4, size, 8);
            ++rewritten;
        }
    }
    return bytes;
}

// The wizard's settings of a package in a window of width x height, the photo
// area filling it, without caption or background picture.
TWizardSettings PackageSettings(int width, int height)
{
    TWizardSettings settings;
    settings.SpinEdit1 = width;
    settings.SpinEdit2 = height;
    settings.SpinEdit3 = 100;
    settings.Rb6 = false;
    settings.Ck1 = false;
    settings.Ck12 = false;
    return settings;
}

// The package the wizard's writer makes of the document, its data written in dir.
bool WritePackage(TEnhancedDocument& document, TWizardSettings& settings, const QString& package,
                  const QString& dir)
{
    TAlbumDataWriter writer(document, settings);
    writer.ProgramFolder = dir + QLatin1Char('/');
    const QString data = dir + QStringLiteral("/album.dat");
    if (!writer.SaveAlbumInfo(data, 0)) {
        std::fprintf(stderr, "cannot write the album: %s\n", qPrintable(writer.ErrorText));
        return false;
    }
    TEnhancedExePackage exe;
    if (!exe.MakeExe(package, QString(), data)) {
        std::fprintf(stderr, "cannot make the package: %s\n", qPrintable(exe.ErrorText));
        return false;
    }
    return true;
}

// An enhanced package of two photos whose first shows the cube scene.
bool PackageAroundScene(const QString& scene, const QString& package, const QString& dir)
{
    Photos.resize(2);
    QStringList names;
    for (int i = 0; i < 2; ++i) {
        QImage picture(320, 240, QImage::Format_RGB888);
        picture.fill(i == 0 ? Qt::darkRed : Qt::darkGreen);
        JpegImage jpeg;
        if (!jpeg.Encode(Bitmap::FromQImage(picture, PixelFormat::pf24bit), 90))
            return false;
        TPhotoHeader1& photo = Photos[static_cast<std::size_t>(i)];
        photo.Name.Set(QStringLiteral("Photo %1").arg(i + 1));
        photo.Photo = jpeg.Bytes();
        photo.Width = 320;
        photo.Height = 240;
        names << photo.Name.Get();
    }
    PhotoCount = 2;
    TEnhancedDocument document;
    document.SetPhotos(names);
    for (TPlaybackRow& row : document.LV1)
        row.Duration = QStringLiteral("5 s");
    if (!document.AddSceneFile(scene, 0, 1, 1))
        return false;
    TWizardSettings settings = PackageSettings(320, 240);
    return WritePackage(document, settings, package, dir);
}

// A QZV video of count frames, each the JPEG's bytes, at 25 frames a second.
bool WriteQzvOf(const QByteArray& jpeg, int count, const QString& file)
{
    JpegImage header;
    if (!header.LoadFromBytes(jpeg))
        return false;
    QByteArray bytes;
    const std::uint16_t head[2] = {0x5156, 0x0200};   // "VQ", a video without alpha
    const std::int32_t sizes[4] = {header.Width(), header.Height(), 25, count};
    bytes.append(reinterpret_cast<const char*>(head), sizeof head);
    bytes.append(reinterpret_cast<const char*>(sizes), sizeof sizes);
    for (int i = 0; i < count; ++i) {
        const auto size = static_cast<std::uint32_t>(jpeg.size());
        bytes.append(reinterpret_cast<const char*>(&size), sizeof size);
        bytes.append(jpeg);
    }
    QFile out(file);
    return out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size();
}

// The album of one photo, the picture as a JPEG.
bool OnePhotoAlbum(const QImage& picture, TEnhancedDocument& document)
{
    JpegImage jpeg;
    if (!jpeg.Encode(Bitmap::FromQImage(picture, PixelFormat::pf24bit), 90))
        return false;
    Photos.resize(1);
    TPhotoHeader1& photo = Photos[0];
    photo.Name.Set(QStringLiteral("Photo 1"));
    photo.Photo = jpeg.Bytes();
    photo.Width = picture.width();
    photo.Height = picture.height();
    PhotoCount = 1;
    document.SetPhotos({photo.Name.Get()});
    return true;
}

// The reference package (one 32 x 24 photo in an 800 x 600 window) with the
// JPEG in the place kind names (see the usage above).
bool PackageAroundPicture(const QString& kind, const QString& jpegFile, const QString& package, const QString& dir)
{
    QFile in(jpegFile);
    if (!in.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(jpegFile));
        return false;
    }
    const QByteArray jpeg = in.readAll();
    JpegImage stored;
    if (!stored.LoadFromBytes(jpeg)) {
        std::fprintf(stderr, "%s is no JPEG: %s\n", qPrintable(jpegFile), qPrintable(stored.ErrorText));
        return false;
    }
    QImage small(32, 24, QImage::Format_RGB888);
    small.fill(Qt::darkRed);
    TEnhancedDocument document;
    if (!OnePhotoAlbum(small, document))
        return false;
    TWizardSettings settings = PackageSettings(800, 600);
    settings.Ck7 = false;
    settings.CK8 = false;
    const auto copy = [&](const QString& name) {
        const QString file = dir + QLatin1Char('/') + name;
        QFile::remove(file);
        QFile out(file);
        return out.open(QIODevice::WriteOnly) && out.write(jpeg) == jpeg.size() ? file : QString();
    };
    const auto video = [&](const QString& name, int frames) {
        const QString file = dir + QLatin1Char('/') + name;
        return WriteQzvOf(jpeg, frames, file) ? file : QString();
    };
    QString media;
    if (kind == QLatin1String("background")) {
        settings.Ck12 = true;
        media = settings.Edit4 = copy(QStringLiteral("background.jpg"));
    } else if (kind == QLatin1String("loading-1x1")) {
        settings.Ck7 = true;
        media = settings.Edit2 = copy(QStringLiteral("loading_1x1.jpg"));
    } else if (kind == QLatin1String("start-1x1")) {
        settings.CK8 = true;
        media = settings.Edit3 = copy(QStringLiteral("start_1x1.jpg"));
    } else if (kind == QLatin1String("qzv-layer")) {
        media = video(QStringLiteral("layer.qzv"), 1);
        TSprinkleEntry layer;
        layer.Rcd = PlainSprinkleRcd(0);
        layer.Rcd.Ext.Set(SprinkleExt(media));
        layer.Rcd.Size = static_cast<std::int32_t>(QFileInfo(media).size());
        layer.Caption = media;
        if (!media.isEmpty() && !document.AddLayer(layer))
            return false;
    } else if (kind == QLatin1String("qzv-start")) {
        settings.CK8 = true;
        media = settings.Edit3 = video(QStringLiteral("start.qzv"), 30);
    } else if (kind == QLatin1String("qzv-background")) {
        settings.Ck12 = true;
        media = settings.Edit4 = video(QStringLiteral("background.qzv"), 30);
    } else if (kind == QLatin1String("photo")) {
        media = jpegFile;
    } else {
        std::fprintf(stderr, "unknown kind %s\n", qPrintable(kind));
        return false;
    }
    if (media.isEmpty() || !WritePackage(document, settings, package, dir))
        return false;
    if (kind != QLatin1String("photo"))
        return true;
    // The writer stores a photo at most at the window's size: the 32 x 24
    // photo's frame header is made to announce the JPEG's size in the
    // package, as a package from outside may hold it.
    QFile file(package);
    if (!file.open(QIODevice::ReadWrite))
        return false;
    QByteArray bytes = file.readAll();
    const qsizetype at = bytes.indexOf(QByteArray("\x08\x00\x18\x00\x20", 5));
    if (at < 4 || static_cast<unsigned char>(bytes[at - 4]) != 0xFF || static_cast<unsigned char>(bytes[at - 3]) != 0xC0)
        return false;
    const char size[4] = {static_cast<char>(stored.Height() >> 8), static_cast<char>(stored.Height() & 0xFF),
                          static_cast<char>(stored.Width() >> 8), static_cast<char>(stored.Width() & 0xFF)};
    return file.seek(at + 1) && file.write(size, 4) == 4;
}

// The package (its line named name) against the reference (named what), each
// played in a process of its own: their times and peaks, the ratio and
// whether the targets are met.
bool PlayAgainst(const QString& name, const QString& package, const QString& reference, const QString& what,
                 const QString& dir, const QString& tag)
{
    const TRun run = RenderInChild(package, dir + QStringLiteral("/frames-") + tag);
    const TRun other = RenderInChild(reference, dir + QStringLiteral("/reference-frames-") + tag);
    const double ratio = other.Ms > 0 ? run.Ms / other.Ms : 0;
    double load[3] = {0, 0, 0};
    getloadavg(load, 3);
    std::printf("%s: %s in %.0f ms, peak %.0f MB\n", qPrintable(name), run.Ok ? "played" : "FAILED", run.Ms,
                run.PeakMb);
    std::printf("  %s: %s in %.0f ms, peak %.0f MB; ratio %.2f (target %.1fx), load %.1f\n", qPrintable(what),
                other.Ok ? "played" : "FAILED", other.Ms, other.PeakMb, ratio, TargetRatio, load[0]);
    const bool met = run.Ok && other.Ok && ratio <= TargetRatio && run.PeakMb <= TargetMb;
    std::printf("  targets %.1fx and %.0f MB: %s\n", TargetRatio, TargetMb, met ? "met" : "MISSED");
    return met;
}

// The package of the photo kind around an ordinary JPEG of the window's size
// (a smooth gradient, every row of it data), as the wizard's writer stores a
// photo the user adds.
bool PackageAroundWindowPhoto(const QString& package, const QString& dir)
{
    const int w = 800, h = 600;
    QImage picture(w, h, QImage::Format_RGB888);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            picture.setPixel(x, y, qRgb(x * 255 / w, y * 255 / h, (x + y) * 255 / (w + h)));
    TEnhancedDocument document;
    if (!OnePhotoAlbum(picture, document))
        return false;
    TWizardSettings settings = PackageSettings(w, h);
    settings.Ck7 = false;
    settings.CK8 = false;
    return WritePackage(document, settings, package, dir);
}

bool Measure(const QString& package, const QString& name, const QString& dir, int index)
{
    QFile in(package);
    if (!in.open(QIODevice::ReadOnly)) {
        std::printf("%s: cannot be read\n", qPrintable(name));
        return false;
    }
    int rewritten = 0;
    const QByteArray reference = AroundSmallPictures(in.readAll(), rewritten);
    const QString referenceFile = dir + QStringLiteral("/reference-%1.exe").arg(index);
    QFile out(referenceFile);
    if (!out.open(QIODevice::WriteOnly) || out.write(reference) != reference.size())
        return false;
    out.close();
    QFile::setPermissions(referenceFile, QFile::permissions(package));

    return PlayAgainst(name, package, referenceFile,
                       QStringLiteral("reference (%1 pictures announcing 32 x 24)").arg(rewritten), dir,
                       QString::number(index));
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr,
                     "usage: %s [--player EXE5] [--keep DIR] [--scene CUBE-SCENE.dat ...] [--picture KIND JPEG ...] "
                     "[PACKAGE.exe ...]\n",
                     argv[0]);
        return 2;
    }
    QTemporaryDir dir;
    g_player = ProgramFolder() + QStringLiteral("exe5.exe");
    QString keep = dir.path();
    bool allMet = true;
    int index = 0;
    for (int a = 1; a < argc; ++a) {
        ++index;
        if (std::strcmp(argv[a], "--player") == 0 && a + 1 < argc) {
            g_player = QString::fromLocal8Bit(argv[++a]);
        } else if (std::strcmp(argv[a], "--keep") == 0 && a + 1 < argc) {
            keep = QString::fromLocal8Bit(argv[++a]);
        } else if (std::strcmp(argv[a], "--scene") == 0 && a + 1 < argc) {
            const QString scene = QString::fromLocal8Bit(argv[++a]);
            const QString package = keep + QStringLiteral("/scene-%1.exe").arg(index);
            if (!PackageAroundScene(scene, package, dir.path())) {
                allMet = false;
                continue;
            }
            allMet = Measure(package, QStringLiteral("package around %1").arg(scene), dir.path(), index) && allMet;
        } else if (std::strcmp(argv[a], "--picture") == 0 && a + 2 < argc) {
            const QString kind = QString::fromLocal8Bit(argv[++a]);
            const QString jpeg = QString::fromLocal8Bit(argv[++a]);
            const QString package = keep + QStringLiteral("/%1-%2.exe").arg(kind).arg(index);
            if (!PackageAroundPicture(kind, jpeg, package, dir.path())) {
                allMet = false;
                continue;
            }
            allMet = Measure(package, QStringLiteral("%1 around %2").arg(kind, jpeg), dir.path(), index) && allMet;
            if (kind == QLatin1String("photo")) {
                const QString ordinary = keep + QStringLiteral("/photo-window-%1.exe").arg(index);
                allMet = PackageAroundWindowPhoto(ordinary, dir.path())
                         && PlayAgainst(QStringLiteral("photo around %1, played again").arg(jpeg), package,
                                        ordinary, QStringLiteral("an ordinary 800 x 600 photo"), dir.path(),
                                        QStringLiteral("%1-ordinary").arg(index))
                         && allMet;
            }
        } else {
            const QString package = QString::fromLocal8Bit(argv[a]);
            allMet = Measure(package, package, dir.path(), index) && allMet;
        }
    }
    return allMet ? 0 : 1;
}
