// What a scene file from outside costs to load: the engine's loader (a stage
// of types 4 to 12, or a cube scene of types 1 to 3) on each file named on the
// command line, its wall time and its peak memory, against a reference
// measured in the same run: the same scene written honestly, each picture a
// JPEG of the size the loader held it at (with a mask of that size where the
// file gave one). Every load runs in a child process of its own, so that its
// peak memory is its own.
// Targets: each file loads within 5 s and 1 GB, its textures within the
// scene's 512 MB budget, and within 3x the time of its reference. The load
// average of the machine is printed with each file.
//
// Usage: bench_scenecost stage|cube FILE [stage|cube FILE ...]
#include "bench/BenchFrames.h"
#include "gl/EglOffscreenTarget.h"
#include "gl/SceneBackground.h"
#include "gl/qzSlideClass.h"
#include "media/GifFrames.h"
#include "platform/JpegImage.h"

#include <QFile>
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

double CpuMsOf(const rusage& usage)
{
    auto ms = [](const timeval& t) { return double(t.tv_sec) * 1000 + double(t.tv_usec) / 1000; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

constexpr double TargetMs = 5000;
constexpr double TargetMb = 1024;
constexpr double TargetRatio = 3;

struct THeld {
    int Width = 0;
    int Height = 0;
    bool Mask = false;
};

struct TLoad {
    bool Ok = false;
    double Ms = 0;
    double PeakMb = 0;
    double CpuMs = 0;   // processor time of the load (user and system)
    double TextureMb = 0;   // the textures the scene holds, its medium included
    std::string Error;
    std::vector<THeld> Held;
};

// Loads the file in a child process: its result, time and peak memory.
TLoad LoadInChild(bool stage, const QString& file)
{
    TLoad load;
    int fds[2];
    if (pipe(fds) != 0)
        return load;
    const pid_t child = fork();
    if (child == 0) {
        close(fds[0]);
        std::string out;
        {
            EglOffscreenTarget target(1280, 720);
            TqzSlideClass engine;
            if (StartBenchEngine(target, engine)) {
                rusage before{};
                getrusage(RUSAGE_SELF, &before);
                const auto start = std::chrono::steady_clock::now();
                const bool ok = stage ? LoadStageBackground(engine, file, 0) : LoadSceneBackground(engine, file, 0);
                const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
                rusage usage{};
                getrusage(RUSAGE_SELF, &usage);
                double textureMb = 0;
                if (ok) {
                    const TqzSceneState& s = SceneStateOf(engine);
                    std::size_t bytes = s.SceneMediaTexture != 0
                        ? SceneTextureBytes(s.SceneMediaInfo.PictureWidth, s.SceneMediaInfo.PictureHeight)
                        : 0;
                    for (const TSceneMediaInfo& info : s.StageTextureInfo)
                        bytes += SceneTextureBytes(info.PictureWidth, info.PictureHeight);
                    textureMb = double(bytes) / (1 << 20);
                }
                out = std::to_string(ok ? 1 : 0) + " " + std::to_string(ms) + " " + std::to_string(usage.ru_maxrss / 1024.0)
                      + " " + std::to_string(CpuMsOf(usage) - CpuMsOf(before)) + " " + std::to_string(textureMb) + "\n"
                      + engine.ErrorText.simplified().toStdString() + "\n";
                if (ok) {
                    const TqzSceneState& s = SceneStateOf(engine);
                    for (int i = 0; i < s.StageImageCount; ++i) {
                        const bool mask = stage && s.StageImages[i].HasMask == 1;
                        out += std::to_string(s.StageTextureInfo[i].PictureWidth) + " "
                               + std::to_string(s.StageTextureInfo[i].PictureHeight) + " " + (mask ? "1" : "0") + "\n";
                    }
                }
                FreeSceneBackground(engine);
                engine.FreeRender();
            }
        }
        const ssize_t written = write(fds[1], out.data(), out.size());
        _exit(written == static_cast<ssize_t>(out.size()) ? 0 : 1);
    }
    close(fds[1]);
    std::string in;
    char buffer[4096];
    for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;)
        in.append(buffer, static_cast<size_t>(n));
    close(fds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    // The first line: result, time and peak; the second: the engine's
    // error text; then one line a picture held.
    const size_t first = in.find('\n');
    const size_t second = first == std::string::npos ? std::string::npos : in.find('\n', first + 1);
    if (second == std::string::npos)
        return load;
    int ok = 0;
    if (std::sscanf(in.c_str(), "%d %lf %lf %lf %lf", &ok, &load.Ms, &load.PeakMb, &load.CpuMs, &load.TextureMb) != 5)
        return load;
    load.Ok = ok == 1;
    load.Error = in.substr(first + 1, second - first - 1);
    const char* p = in.c_str() + second + 1;
    THeld held;
    int mask = 0;
    for (int n = 0; std::sscanf(p, "%d %d %d%n", &held.Width, &held.Height, &mask, &n) == 3; p += n) {
        held.Mask = mask == 1;
        load.Held.push_back(held);
    }
    return load;
}

// The same scene written honestly: pictures of the sizes held, on a gradient.
QByteArray ReferenceScene(bool stage, const std::vector<THeld>& held)
{
    TSceneBackRecord r{};
    r.ImageCount = static_cast<std::uint32_t>(held.size());
    QByteArray bytes(reinterpret_cast<const char*>(&r), sizeof r);
    for (size_t i = 0; i < held.size(); ++i) {
        const THeld& h = held[i];
        JpegImage jpeg;
        jpeg.Encode(MakeBenchPhoto(h.Width, h.Height, static_cast<int>(i)), 90);
        const QByteArray picture = jpeg.Bytes();
        if (!stage) {
            const std::uint32_t size = static_cast<std::uint32_t>(picture.size());
            bytes += QByteArray(reinterpret_cast<const char*>(&size), 4) + picture;
            continue;
        }
        QByteArray mask;
        if (h.Mask)
            EncodeGrayGif(Bitmap::Filled(h.Width, h.Height, PixelFormat::pf8bit, 255), mask);
        TStageImageHeader header{};
        header.JpegSize = static_cast<std::uint32_t>(picture.size());
        header.Width = h.Width;
        header.Height = h.Height;
        header.HasMask = mask.isEmpty() ? 0 : 1;
        header.MaskSize = static_cast<std::uint32_t>(mask.size());
        bytes += QByteArray(reinterpret_cast<const char*>(&header), sizeof header) + picture + mask;
    }
    return bytes;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3 || argc % 2 != 1) {
        std::fprintf(stderr, "usage: %s stage|cube FILE [stage|cube FILE ...]\n", argv[0]);
        return 2;
    }
    QTemporaryDir dir;
    bool allMet = true;
    for (int a = 1; a + 1 < argc; a += 2) {
        const bool stage = std::strcmp(argv[a], "stage") == 0;
        const QString file = QString::fromLocal8Bit(argv[a + 1]);
        const TLoad load = LoadInChild(stage, file);
        double average[3] = {0, 0, 0};
        getloadavg(average, 3);
        std::printf("%s %s: %s in %.0f ms (processor %.0f ms), peak %.0f MB, textures %.0f MB; load %.1f", argv[a],
                    argv[a + 1], load.Ok ? "loaded" : "refused", load.Ms, load.CpuMs, load.PeakMb, load.TextureMb,
                    average[0]);
        if (!load.Ok)
            std::printf(" (%s)", load.Error.c_str());
        std::printf("\n");
        const bool within = load.Ok && load.Ms <= TargetMs && load.PeakMb <= TargetMb
                            && load.TextureMb <= double(SceneTextureBudget) / (1 << 20);
        bool near = true;   // within the ratio of its reference
        if (load.Ok && !load.Held.empty()) {
            const THeld& first = load.Held.front();
            const QString reference = dir.filePath(QStringLiteral("reference-%1.dat").arg(a));
            QFile out(reference);
            if (out.open(QIODevice::WriteOnly))
                out.write(ReferenceScene(stage, load.Held));
            out.close();
            const TLoad honest = LoadInChild(stage, reference);
            const double ratio = honest.Ms > 0 ? load.Ms / honest.Ms : 0;
            std::printf("  reference (%zu pictures written at the size held, the first %d x %d): %.0f ms (processor "
                        "%.0f ms), peak %.0f MB; ratio %.2f (target %.1fx)\n",
                        load.Held.size(), first.Width, first.Height, honest.Ms, honest.CpuMs, honest.PeakMb, ratio,
                        TargetRatio);
            near = honest.Ok && ratio <= TargetRatio;
        }
        // The two verdicts apart: a load of a few milliseconds may pass 3x
        // its reference of one or two while well within its time.
        std::printf("  targets %.0f ms, %.0f MB and textures within %zu MB: %s; %.1fx the reference: %s\n", TargetMs,
                    TargetMb, SceneTextureBudget >> 20, within ? "met" : "MISSED", TargetRatio,
                    near ? "met" : "MISSED");
        const bool met = within && near;
        allMet = allMet && met;
    }
    return allMet ? 0 : 1;
}
