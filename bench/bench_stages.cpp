// Scenes and stages of the presentation engine at 1280 x 720 on the offscreen
// target, each frame read back as video export does, against the plain photo
// frame (one photo at rest) in the same run:
//   types 1 to 3    cube scenes of 20 pictures
//   types 4 to 12   stages of 20 pictures
//   floating        the photo frame with 60 floating objects (15 of each
//                   kind) drifting behind it, from an atlas of 20 pictures
// The play clock steps 40 ms a frame (export at 25 fps) and a photo event
// comes every 2 s (a brisk show). Before a case is timed its stage is played
// until all 20 pictures are in play (the card parade and the triptych, which
// end by themselves after showing them all, are timed from their start).
// Cases and photo frames take turns in rounds; each case's ratio is its
// median frame against the median photo frame of its own rounds, in wall
// time and, steadier on a shared machine, in the process's processor time.
// Targets: the median ratio of the cases within 1.5x, none beyond 3x.
// Also reported: loading a stage (and a cube scene) of 20 pictures of
// 1600 x 1200, and building the floating objects' atlas of those pictures.
//
// Usage: bench_stages [frames [case]]   (default 200 per case, in 5 rounds;
//        case: a type number or "floating" to run that case alone)
#include "bench/BenchFrames.h"
#include "gl/EglOffscreenTarget.h"
#include "gl/FloatingObjects.h"
#include "gl/SceneBackground.h"
#include "gl/StageStyles.h"
#include "gl/qzSlideClass.h"
#include "platform/JpegImage.h"

#include <QFile>
#include <QTemporaryDir>

#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr int OutW = 1280;
constexpr int OutH = 720;
constexpr int Rounds = 5;
constexpr int PictureCount = 20;
constexpr std::int32_t FrameStepMs = 40;
constexpr std::int32_t EventEveryMs = 2000;
constexpr std::int32_t WarmUpStepMs = 400;

double MsSince(const std::chrono::steady_clock::time_point& start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

bool WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A stage file (pictures with their headers) or a cube scene file (pictures
// as byte count and JPEG) of the given pictures on a gradient backdrop.
QByteArray SceneFileOf(const std::vector<QByteArray>& jpegs, int width, int height, bool stage)
{
    TSceneBackRecord r{};
    r.ColorTop = RgbColor(20, 40, 90);
    r.ColorBottom = RgbColor(0, 0, 0);
    r.FloorAlpha = 0.8f;
    r.FloorFront = RgbColor(200, 200, 200);
    r.SpinSpeed = 60;
    r.ImageCount = static_cast<std::uint32_t>(jpegs.size());
    QByteArray bytes(reinterpret_cast<const char*>(&r), sizeof r);
    for (const QByteArray& jpeg : jpegs) {
        if (stage) {
            TStageImageHeader header{};
            header.JpegSize = static_cast<std::uint32_t>(jpeg.size());
            header.Width = width;
            header.Height = height;
            bytes += QByteArray(reinterpret_cast<const char*>(&header), sizeof header);
        } else {
            const std::uint32_t size = static_cast<std::uint32_t>(jpeg.size());
            bytes += QByteArray(reinterpret_cast<const char*>(&size), 4);
        }
        bytes += jpeg;
    }
    return bytes;
}

// The animation state of a scene started at now, its textures kept.
void RestartScene(TqzSlideClass& engine, int type, std::int32_t now)
{
    TqzSceneState& s = SceneStateOf(engine);
    s.StageCount = -1;
    s.StageState = 0;
    s.StageStateMs = now;
    s.StageSliding = 0;
    s.StageLastKey = -1;
    s.StageFading = false;
    s.StageFadeStartMs = -1;
    s.SceneCycleIndex = 0;
    s.StageSlots.fill(TStageSlot{});
    s.StageStartMs = now;
    engine.SceneType = type;
}

struct TCaseResult {
    std::string Name;
    double PhotoMs = 0;
    double MedianMs = 0;
    double MaxMs = 0;
    double CpuRatio = 0;   // median processor time of a case frame over a photo frame's
};

// Processor time of the process (every thread) in ms: on a shared machine it
// tells the work of a frame apart from the time spent waiting for a core.
double CpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1000 + double(t.tv_nsec) / 1e6;
}

// Prints the median and the worst ratio of the cases; 0.
int Summary(const std::vector<TCaseResult>& results)
{
    std::vector<double> ratios, cpuRatios;
    double worst = 0, worstCpu = 0;
    for (const TCaseResult& r : results) {
        ratios.push_back(r.MedianMs / r.PhotoMs);
        cpuRatios.push_back(r.CpuRatio);
        worst = std::max(worst, r.MedianMs / r.PhotoMs);
        worstCpu = std::max(worstCpu, r.CpuRatio);
    }
    std::printf("median ratio of the cases: %.2fx (target <= 1.5x), worst %.2fx (target <= 3x)\n", Median(ratios),
                worst);
    std::printf("in processor time:         %.2fx, worst %.2fx\n", Median(cpuRatios), worstCpu);
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    const int frames = argc > 1 ? std::max(Rounds, std::atoi(argv[1])) : 200;
    const int perRound = frames / Rounds;
    const std::string only = argc > 2 ? argv[2] : "";
    auto wanted = [&](const std::string& name) { return only.empty() || name == only; };

    EglOffscreenTarget target(OutW, OutH);
    TqzPlayClock clock;
    clock.Freeze(0);
    TqzSlideClass engine(&clock);
    if (!StartBenchEngine(target, engine))
        return 1;
    std::printf("renderer: %s, %d x %d, %d frames per case\n", qPrintable(engine.RendererName), OutW, OutH,
                perRound * Rounds);
    Tqz3DRect* plane = PutBenchPhotoOnPlane(engine, target, MakeBenchPhoto());
    if (!plane) {
        std::fprintf(stderr, "photo upload failed\n");
        return 1;
    }

    std::vector<QByteArray> jpegs;
    for (int i = 0; i < PictureCount; ++i) {
        JpegImage jpeg;
        if (!jpeg.Encode(MakeBenchPhoto(1600, 1200, i), 85)) {
            std::fprintf(stderr, "encoding picture %d failed\n", i);
            return 1;
        }
        jpegs.push_back(jpeg.Bytes());
    }
    QTemporaryDir dir;
    const QString stageFile = dir.filePath(QStringLiteral("stage.bin"));
    const QString cubeFile = dir.filePath(QStringLiteral("cube.bin"));
    if (!dir.isValid() || !WriteFile(stageFile, SceneFileOf(jpegs, 1600, 1200, true))
        || !WriteFile(cubeFile, SceneFileOf(jpegs, 1600, 1200, false))) {
        std::fprintf(stderr, "writing the scene files failed\n");
        return 1;
    }

    Bitmap frame;
    auto render = [&]() {
        bool read = false;
        engine.RenderFrame([&] { read = target.ReadFrameBGR(frame); });
        return read;
    };
    std::int32_t now = 0;
    std::vector<TCaseResult> results;
    // Rounds of photo frames and of frames of the case; advance steps the
    // case's own timeline by one frame.
    // show turns the case on (true) or off for the photo frames.
    auto measure = [&](const std::string& name, int sceneType, const std::function<void(bool)>& show,
                       const std::function<void()>& advance) {
        std::vector<double> photoFrames, caseFrames, photoCpu, caseCpu;
        // One frame's wall and processor time (all threads) in ms.
        auto timed = [&](std::vector<double>& wall, std::vector<double>& cpu) {
            const double cpuStart = CpuMs();
            const auto start = std::chrono::steady_clock::now();
            if (!render()) {
                std::fprintf(stderr, "%s: frame failed\n", name.c_str());
                std::exit(1);
            }
            wall.push_back(MsSince(start));
            cpu.push_back(CpuMs() - cpuStart);
        };
        for (int round = 0; round < Rounds; ++round) {
            show(false);
            for (int i = 0; i < perRound; ++i)
                timed(photoFrames, photoCpu);
            show(true);
            for (int i = 0; i < perRound; ++i) {
                advance();
                timed(caseFrames, caseCpu);
            }
        }
        TCaseResult r;
        r.Name = name;
        r.PhotoMs = Median(photoFrames);
        r.MedianMs = Median(caseFrames);
        r.MaxMs = *std::max_element(caseFrames.begin(), caseFrames.end());
        r.CpuRatio = Median(caseCpu) / std::max(Median(photoCpu), 1e-6);
        const std::uint8_t* centre = frame.ScanLine(OutH / 2) + (OutW / 2) * 3;
        std::printf("%-10s photo %6.2f ms  case %6.2f ms (max %6.1f)  %5.2fx  processor time %5.2fx  centre BGR %3d "
                    "%3d %3d%s\n",
                    name.c_str(), r.PhotoMs, r.MedianMs, r.MaxMs, r.MedianMs / r.PhotoMs, r.CpuRatio, centre[0],
                    centre[1], centre[2], sceneType > 0 && engine.SceneType == 0 ? "  (the scene ended itself)" : "");
        std::fflush(stdout);
        results.push_back(r);
    };
    // A scene's frame: the clock steps, and every tenth frame a photo event.
    auto sceneCase = [&](int type) {
        if (!wanted(std::to_string(type)))
            return;
        RestartScene(engine, type, now);
        int key = 0;
        std::int32_t nextEvent = now + EventEveryMs;
        const bool hiding = type <= 3 || type == 11;
        // The clock moves on by ms; the photo events that fell due are reported.
        const auto step = [&, type, hiding](std::int32_t ms) {
            now += ms;
            clock.Freeze(now);
            for (; nextEvent <= now; nextEvent += EventEveryMs)
                DrawScene(engine, type, static_cast<std::uint32_t>(now), ++key, !hiding, hiding);
        };
        // Every picture in play first (untimed), except for the two styles
        // that end by themselves once they have shown them all.
        if (type != 5 && type != 6) {
            while (key < PictureCount) {
                step(WarmUpStepMs);
                render();
            }
        }
        const auto show = [&engine, type](bool on) { engine.SceneType = on ? type : 0; };
        measure("type " + std::to_string(type), type, show, [&]() { step(FrameStepMs); });
    };

    auto anyWanted = [&](int first, int last) {
        for (int type = first; type <= last; ++type)
            if (wanted(std::to_string(type)))
                return true;
        return false;
    };
    // The stage first: its load is timed as an album's first scene is, on
    // memory the process has not used yet.
    auto start = std::chrono::steady_clock::now();
    double cpuStart = CpuMs();
    if (anyWanted(4, 12)) {
        if (!LoadStageBackground(engine, stageFile, 0)) {
            std::fprintf(stderr, "loading the stage failed: %s\n", qPrintable(engine.ErrorText));
            return 1;
        }
        std::printf("stage of %d pictures 1600 x 1200 loaded in %.0f ms (processor %.0f ms)\n", PictureCount,
                    MsSince(start), CpuMs() - cpuStart);
        for (int type = 4; type <= 12; ++type) {
            sceneCase(type);
            // A stage that ended itself freed its pictures: load them again.
            if (engine.SceneType == 0 && !LoadStageBackground(engine, stageFile, 0)) {
                std::fprintf(stderr, "reloading the stage failed\n");
                return 1;
            }
        }
        FreeSceneBackground(engine);
    }

    if (anyWanted(1, 3)) {
        start = std::chrono::steady_clock::now();
        cpuStart = CpuMs();
        if (!LoadSceneBackground(engine, cubeFile, 0)) {
            std::fprintf(stderr, "loading the cube scene failed: %s\n", qPrintable(engine.ErrorText));
            return 1;
        }
        std::printf("cube scene of %d pictures 1600 x 1200 loaded in %.0f ms (processor %.0f ms)\n", PictureCount,
                    MsSince(start), CpuMs() - cpuStart);
        for (int type = 1; type <= 3; ++type)
            sceneCase(type);
        FreeSceneBackground(engine);
    }
    if (!wanted("floating"))
        return Summary(results);
    start = std::chrono::steady_clock::now();
    if (!MakeFloatingTextures(engine, jpegs, true, RgbColor(255, 255, 255))) {
        std::fprintf(stderr, "the atlas failed: %s\n", qPrintable(engine.ErrorText));
        return 1;
    }
    std::printf("floating atlas of %d pictures 1600 x 1200 built in %.0f ms\n", PictureCount, MsSince(start));
    SetFloatingBoxes(engine, 15, true, false, false, true, true, 0);
    SetFloatingSpheres(engine, 15, false, false, true, true, 0);
    SetFloatingCylinders(engine, 15, false, false, true, true, 0);
    SetFloatingRects(engine, 15, true, false, false, true, true, 0);
    // Every object has drifted in after 10 s.
    now += 10000;
    clock.Freeze(now);
    render();
    const auto showLayer = [&engine](bool on) { engine.BackgroundLayer->Visible = on; };
    measure("floating", 0, showLayer, [&]() {
        now += FrameStepMs;
        clock.Freeze(now);
    });

    engine.FreeRender();
    return Summary(results);
}
