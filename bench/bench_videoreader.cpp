// Reading every frame of a 1280x720 video through the video reader library,
// against the ffmpeg program decoding the same file. Builds its own test video
// with ffmpeg; run by hand:  build/bin/bench_videoreader [frames]
#include "videoreader/qzVRApi.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <functional>
#include <string>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

// Takes the directory from the running executable's own path, so LoadLib finds the libraries
// beside the program whatever the current directory is. A path such as /a/bin/bench gives /a/bin;
// if the link can't be read, the result is the current directory.
std::string ProgramDir()
{
    char buf[4096];
    // readlink writes no terminating zero, so the string below is built from the returned length.
    const ssize_t n = readlink("/proc/self/exe", buf, sizeof(buf) - 1);
    if (n <= 0)
        return ".";
    const std::string path(buf, static_cast<size_t>(n));
    return path.substr(0, path.rfind('/'));
}

// Puts the quiet, non-interactive options before args and waits for the program to end. True means
// it started, ended normally and returned 0; its error text goes straight to this program's
// stderr.
bool RunFfmpeg(const QStringList& args)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.setStandardOutputFile(QProcess::nullDevice());
    p.start("ffmpeg", QStringList{"-hide_banner", "-v", "error", "-nostdin", "-y"} + args);
    // Both limits are in milliseconds: ten seconds to start, ten minutes to finish. A long encode
    // or decode past the second limit counts as a failure.
    if (!p.waitForStarted(10000) || !p.waitForFinished(600000))
        return false;
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// Seconds the ffmpeg program takes to decode the file (the whole process).
double TimeFfmpeg(const QString& file)
{
    const auto start = Clock::now();
    if (!RunFfmpeg({"-i", file, "-f", "null", "-"}))
        return -1;
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The library's entry points as resolved by LoadLib. TimeLibrary calls them without checking, so
// pass it an instance for which LoadLib returned true.
struct TLib {
    TAddVideoFileFunc AddVideoFile = nullptr;
    TGetFrameIDFunc GetFrameID = nullptr;
    TRemoveVideoFileFunc RemoveVideoFile = nullptr;
    TGetFrameCountFunc GetFrameCount = nullptr;
};

bool LoadLib(const char* name, TLib& lib)
{
    const std::string path = ProgramDir() + "/" + name;
    // RTLD_LOCAL keeps this library's exports out of the global scope, which matters because the
    // cases load different libraries with the same function names. RTLD_NOW makes unresolved
    // symbols fail here instead of in the middle of a timing. The handle is not closed, so the
    // pointers in lib stay valid until the process ends.
    void* h = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!h) {
        std::fprintf(stderr, "cannot load %s: %s\n", path.c_str(), dlerror());
        return false;
    }
    lib.AddVideoFile = reinterpret_cast<TAddVideoFileFunc>(dlsym(h, "AddVideoFile"));
    lib.GetFrameID = reinterpret_cast<TGetFrameIDFunc>(dlsym(h, "GetFrameID"));
    lib.RemoveVideoFile = reinterpret_cast<TRemoveVideoFileFunc>(dlsym(h, "RemoveVideoFile"));
    lib.GetFrameCount = reinterpret_cast<TGetFrameCountFunc>(dlsym(h, "GetFrameCount"));
    return lib.AddVideoFile && lib.GetFrameID && lib.RemoveVideoFile && lib.GetFrameCount;
}

// Seconds to open the file and fetch every frame by number, in order; frames
// gets how many were fetched. -1 on failure.
double TimeLibrary(const TLib& lib, const QString& file, int& frames)
{
    const QByteArray name = QFile::encodeName(file);
    const auto start = Clock::now();
    // The library fills this in; the later calls name the open file by it.
    std::int32_t index = -1;
    if (!lib.AddVideoFile(name.constData(), &index))
        return -1;
    const int count = lib.GetFrameCount(index);
    unsigned checksum = 0;
    frames = 0;
    for (int i = 0; i < count; ++i) {
        QzVRBitmap* bmp = nullptr;
        // Stopping at the first failed frame leaves frames below count, which the final return
        // turns into -1.
        if (!lib.GetFrameID(index, i, &bmp))
            break;
        // Reads one byte of the middle pixel, three bytes a pixel: at 1280x720 that is row 360,
        // byte 1920. This makes the loop use the delivered picture.
        checksum += bmp->Bits[(bmp->Height / 2) * bmp->Stride + bmp->Width / 2 * 3];
        ++frames;
    }
    lib.RemoveVideoFile(index);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    // Gives the checksum a visible use, so the pixel reads above can't be optimised away. The
    // clock has already been read, so the print isn't timed.
    if (checksum == 0xFFFFFFFFu)
        std::printf(" ");
    return frames == count ? seconds : -1;
}

// The best time of each of two measurements, taken in turns so that both see
// the same load on the machine.
bool BestOfTurns(int runs, const std::function<double()>& a, const std::function<double()>& b, double& bestA,
                 double& bestB)
{
    // -1 stands for no time yet, so the first round is taken as it is. Rounds of 2.1, 1.9 and 2.0
    // s leave 1.9.
    bestA = bestB = -1;
    for (int i = 0; i < runs; ++i) {
        const double ta = a();
        const double tb = b();
        // One failed run ends the whole comparison, and the caller must then ignore the best
        // times.
        if (ta < 0 || tb < 0)
            return false;
        bestA = bestA < 0 ? ta : std::min(bestA, ta);
        bestB = bestB < 0 ? tb : std::min(bestB, tb);
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Text that isn't a number gives 0 from atoi and so the minimum of 10 frames.
    const int frames = argc > 1 ? std::max(10, std::atoi(argv[1])) : 300;
    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;

    struct TCase {
        const char* Title;
        const char* File;
        QStringList Codec;
        const char* Library;
    };
    const TCase cases[] = {
        {"H.264 1280x720 MP4, qzVR1 (libswscale)", "h264.mp4", {"-c:v", "libx264", "-pix_fmt", "yuv420p"},
         QZVR1_LIBRARY_NAME},
        {"MPEG-4 1280x720 MP4, qzVR1 (libswscale)", "mpeg4.mp4", {"-c:v", "mpeg4", "-q:v", "4", "-pix_fmt", "yuv420p"},
         QZVR1_LIBRARY_NAME},
        {"MPEG-4 1280x720 MP4, qzVR (own conversion)", "mpeg4.mp4", {"-c:v", "mpeg4", "-q:v", "4", "-pix_fmt", "yuv420p"},
         QZVR_LIBRARY_NAME},
    };
    int rc = 0;
    for (const TCase& c : cases) {
        const QString file = dir.filePath(c.File);
        // The two MPEG-4 cases name the same file, so the second reuses the video made for the
        // first and both libraries read identical bytes.
        if (!QFile::exists(file)
            && !RunFfmpeg(QStringList{"-f", "lavfi", "-i", "testsrc=size=1280x720:rate=25", "-frames:v",
                                      QString::number(frames)}
                          + c.Codec + QStringList{file})) {
            std::fprintf(stderr, "ffmpeg could not make %s\n", c.File);
            return 1;
        }
        TLib lib;
        if (!LoadLib(c.Library, lib))
            return 1;
        int got = 0;
        TimeLibrary(lib, file, got);   // warm the file cache and the library
        double ours = -1;
        double ffmpeg = -1;
        // Five turns each. got is overwritten by every library run and holds the last run's frame
        // count when the results are printed.
        if (!BestOfTurns(5, [&] { return TimeLibrary(lib, file, got); }, [&] { return TimeFfmpeg(file); }, ours,
                         ffmpeg)) {
            std::fprintf(stderr, "%s: a run failed\n", c.Title);
            // A failed timing spoils the exit code but lets the remaining cases run, unlike a
            // missing video or library, which ends the program.
            rc = 1;
            continue;
        }
        // A ratio above 1 means the library was slower: 1.5 s against 1.0 s prints 1.50, and 300
        // frames in 1.5 s print as 200.0 frames/s.
        std::printf("%s\n  library: %d frames in %.3f s (%.1f frames/s)\n  ffmpeg -f null: %d frames in %.3f s"
                    " (%.1f frames/s)\n  ratio library/ffmpeg: %.2f\n",
                    c.Title, got, ours, got / ours, frames, ffmpeg, frames / ffmpeg, ours / ffmpeg);
    }
    return rc;
}
