// The enhanced album player (exe5.exe): the package generator copies it in
// front of the album. Run, it plays its own file (or the file named) in a
// window, full screen or as a screensaver, as the album says.
//
//   exe5.exe [FILE]                     play
//   exe5.exe --check [FILE]             walk the package and print what it holds
//   exe5.exe --render-frames LIST --out DIR [--rate N] [FILE]
//                                       render the listed frames (0-based, comma
//                                       separated) offscreen on the export clock
//                                       into DIR/frame_NNNNN.bmp, lyrics drawn
//                                       as the player draws them: each song's
//                                       while that song plays
//
// A damaged package ends with status 1 and the reason on stderr, before the
// album's window; started from a desktop, a message box says it too.
#include "player/AlbumRenderer.h"
#include "playerwindow/PlayerPackageCheck.h"
#include "playerwindow/Tqz3DAlbumForm1.h"

#include "gl/EglOffscreenTarget.h"
#include "platform/AudioDecoder.h"
#include "platform/BmpStream.h"
#include "platform/EndRequests.h"
#include "platform/Folders.h"
#include "platform/MessageBox.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>

#include <cstdio>
#include <memory>
#include <set>

namespace {

struct Options {
    bool Check = false;
    bool Render = false;
    QString FrameList;
    QString OutDir;
    int Rate = 25;
    QString File;
    bool Bad = false;
};

Options ParseArguments(int argc, char** argv)
{
    Options o;
    for (int i = 1; i < argc; ++i) {
        const QString a = QString::fromLocal8Bit(argv[i]);
        if (a == QLatin1String("--check")) {
            o.Check = true;
        } else if (a == QLatin1String("--render-frames") && i + 1 < argc) {
            o.Render = true;
            o.FrameList = QString::fromLocal8Bit(argv[++i]);
        } else if (a == QLatin1String("--out") && i + 1 < argc) {
            o.OutDir = QString::fromLocal8Bit(argv[++i]);
        } else if (a == QLatin1String("--rate") && i + 1 < argc) {
            o.Rate = QString::fromLocal8Bit(argv[++i]).toInt();
        } else if (a.startsWith('/') && a.size() == 2) {
            // Screensaver switches ("/s", "/c", "/p"): the album decides the mode.
            if (a.at(1).toLower() == 'p' && i + 1 < argc)
                ++i;
        } else if (o.File.isEmpty() && QFileInfo(a).isFile()) {
            o.File = a;
        } else {
            o.Bad = true;
        }
    }
    if (o.Render && (o.OutDir.isEmpty() || o.Rate <= 0))
        o.Bad = true;
    return o;
}

// Walks a package; 0 good, 1 damaged, 2 unreadable. Prints with print; the
// reason of a failure goes to stderr and into why.
int CheckPackage(const QString& file, bool print, QString& why)
{
    stub::Package package(QFile::encodeName(file).toStdString());
    if (!package.Open()) {
        why = QStringLiteral("Cannot read %1").arg(file);
        std::fprintf(stderr, "%s\n", why.toLocal8Bit().constData());
        return 2;
    }
    try {
        return playercheck::Inspect(package, print);
    } catch (const stub::Damage& damage) {
        why = QStringLiteral("Damaged package: ") + QString::fromStdString(damage.Why);
    } catch (const std::exception& e) {
        why = QStringLiteral("Damaged package: ") + QString::fromLocal8Bit(e.what());
    }
    std::fprintf(stderr, "%s\n", why.toLocal8Bit().constData());
    return 1;
}

// Run from a desktop: a display is there and neither --check nor
// --render-frames asked for output on the terminal.
bool StartedFromDesktop(const Options& o)
{
    if (o.Check || o.Render)
        return false;
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (platform.startsWith("offscreen") || platform.startsWith("minimal"))
        return false;
    return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

// A file that cannot be played: the reason is already on stderr; from a
// desktop it also shows in a window, since nobody reads the terminal there.
// Gives code back as the exit status.
int Unplayable(int& argc, char** argv, const Options& o, const QString& why, int code)
{
    if (!StartedFromDesktop(o))
        return code;
    std::unique_ptr<QApplication> app;
    if (!QApplication::instance())
        app = std::make_unique<QApplication>(argc, argv);
    ShowMessage(nullptr, QString::fromLatin1(AlbumLoadErrorText) + QStringLiteral("\n\n") + why, MsgIcon::Error);
    return code;
}

int RenderFrames(const Options& o, albumdata::WriteMode mode)
{
    std::set<int> wanted;
    int last = -1;
    for (const QString& part : o.FrameList.split(',', Qt::SkipEmptyParts)) {
        bool ok = false;
        const int n = part.trimmed().toInt(&ok);
        if (!ok || n < 0) {
            std::fprintf(stderr, "Not a frame number: %s\n", part.toLocal8Bit().constData());
            return 1;
        }
        wanted.insert(n);
        last = std::max(last, n);
    }
    if (!QDir().mkpath(o.OutDir)) {
        std::fprintf(stderr, "Cannot make %s\n", o.OutDir.toLocal8Bit().constData());
        return 1;
    }
    EglOffscreenTarget target;
    TAlbumRenderer renderer;
    // The frames as the player shows them, with the lyrics of its music.
    renderer.Settings.LyricsInEveryMode = true;
    renderer.OnSceneLeftOut = ReportSceneLeftOut;
    if (!renderer.Load(o.File, mode)) {
        std::fprintf(stderr, "%s %s\n", renderer.ErrorText.toLocal8Bit().constData(),
                     renderer.Reason.toLocal8Bit().constData());
        return 1;
    }
    if (!target.Create(renderer.WindowWidth(), renderer.WindowHeight()) || !renderer.SetUp(target)) {
        std::fprintf(stderr, "%s%s\n", target.ErrorText.toLocal8Bit().constData(),
                     renderer.ErrorText.toLocal8Bit().constData());
        return 1;
    }
    // The songs the player would play up to the last frame, each from where
    // the one before it ends, so that each frame shows the lyrics of its song.
    const TAlbumInfoRcd& h = renderer.Header();
    TMusicOrder order(static_cast<int>(renderer.Music().size()), h.RandomMusic != 0);
    const std::int64_t lastMs = TAlbumRenderer::FrameTimeMs(last, o.Rate);
    while (renderer.MusicSchedule.EndMs() <= lastMs) {
        const TAlbumSong song = NextAlbumSong(order, o.File, renderer.Music(), h.ExitAfterMusic != 0);
        if (!song.Pcm)
            break;
        renderer.MusicSchedule.Append(song.Pick.Index, song.Pcm->LengthMs());
    }
    for (int i = 0; i <= last; ++i) {
        if (!renderer.RenderFrameAt(TAlbumRenderer::FrameTimeMs(i, o.Rate))) {
            std::fprintf(stderr, "Frame %d: %s\n", i, renderer.ErrorText.toLocal8Bit().constData());
            return 1;
        }
        if (!wanted.count(i))
            continue;
        Bitmap frame;
        const QString name = QDir(o.OutDir).filePath(QStringLiteral("frame_%1.bmp").arg(i, 5, 10, QLatin1Char('0')));
        if (!renderer.ReadFrame(frame) || !SaveBmpFile(frame, name)) {
            std::fprintf(stderr, "Cannot write %s\n", name.toLocal8Bit().constData());
            return 1;
        }
        std::printf("%s\n", name.toLocal8Bit().constData());
    }
    renderer.Close();
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    // However the player ends, the private temporary folder it made goes
    // last, once the album has taken the files it unpacked with it.
    const MadeTempFoldersRemoval removeMadeTempFolders;
    Options o = ParseArguments(argc, argv);
    if (o.Bad) {
        std::fprintf(stderr, "Usage: exe5.exe [--check] [--render-frames LIST --out DIR [--rate N]] [FILE]\n");
        return 2;
    }
    if (o.File.isEmpty())
        o.File = QFile::decodeName(QByteArray("/proc/self/exe"));
    const QString file = QFileInfo(o.File).canonicalFilePath().isEmpty() ? o.File
                                                                         : QFileInfo(o.File).canonicalFilePath();
    const bool package = playercheck::IsPackageFile(QFile::encodeName(file).toStdString());
    o.File = file;
    if (package) {
        QString why;
        const int checked = CheckPackage(file, o.Check, why);
        if (o.Check)
            return checked;
        if (checked != 0)
            return Unplayable(argc, argv, o, why, checked);
    }
    const albumdata::WriteMode mode = package ? albumdata::WriteMode::Package : albumdata::WriteMode::Video;
    if (o.Check || o.Render) {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        QGuiApplication app(argc, argv);
        if (o.Render)
            return RenderFrames(o, mode);
        TAlbumRenderer renderer;
        if (!renderer.Load(file, mode)) {
            std::fprintf(stderr, "Damaged album: %s\n", renderer.Reason.toLocal8Bit().constData());
            return 1;
        }
        std::printf("Album: %s\n", renderer.Caption().toUtf8().constData());
        stub::Package data(QFile::encodeName(file).toStdString());
        try {
            if (!data.Open())
                throw stub::Damage{"cannot read the file"};
            playercheck::InspectAlbumData(data);
        } catch (const stub::Damage& damage) {
            std::fprintf(stderr, "Damaged album: %s\n", damage.Why.c_str());
            return 1;
        }
        std::printf("Album data: good\n");
        return 0;
    }

    QApplication app(argc, argv);
    // Asked to end from outside, the album closes as from its window and
    // takes the files it unpacked with it.
    EndEventLoopsOnEndRequests();
    TAlbumRenderer probe;
    if (!probe.Load(file, mode)) {
        const QString why = QStringLiteral("Damaged album: ") + probe.Reason;
        std::fprintf(stderr, "%s\n", why.toLocal8Bit().constData());
        return Unplayable(argc, argv, o, why, 1);
    }
    SetApplicationTitle(probe.Caption().isEmpty() ? ApplicationTitle() : probe.Caption());
    const bool ask = probe.HasPassword() && !probe.IsScreenSaver();
    const TAlbumInfoRcd header = probe.Header();
    if (ask && !Tqz3DAlbumForm1::AskAlbumPassword(nullptr, probe))
        return 0;
    probe.Close();
    Tqz3DAlbumForm1 form;
    form.PlayMode = true;
    form.DataMode = mode;
    form.DataFileName = file;
    form.PrepareWindow(header);
    form.exec();
    return 0;
}
