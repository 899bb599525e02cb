// The 3D scene player at 1280 x 720 on the offscreen target, each frame read
// back as video export does: a scene embellishment of 50 lit, textured
// objects of 1,000 triangles each under fog, with a 20-character 3D text.
// Its time per frame is compared with the plain photo frame of bench_glframe,
// measured in the same run (target: within 2x); the scene over that photo is
// reported too. Also reported: the first glyph build of 20 Chinese characters
// (target under 100 ms) and Render3DText of a 10-character line.
//
// Usage: bench_scene3d [frames]   (default 100 per loop, in 10 rounds)
#include "bench/BenchFrames.h"
#include "gl/EglOffscreenTarget.h"
#include "gl/GlyphOutlines.h"
#include "gl/SceneGL.h"
#include "gl/qz3DText.h"
#include "gl/qzSlideClass.h"
#include "platform/Bitmap.h"
#include "platform/TextCodec.h"
#include "tools/SceneFileWriter.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

constexpr int Rounds = 10;

double Seconds(const std::chrono::steady_clock::time_point& start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// A lit, textured, fogged mesh of 1,000 triangles (a 25 x 20 grid of quads).
TSceneObjectSpec GridObject(int index)
{
    TSceneObjectSpec obj = NewObjectSpec("grid");
    obj.Record.Lit = 1;
    obj.Record.Textured = 1;
    obj.Record.UseFog = 1;
    obj.Record.UseDisplayList = 1;
    obj.Record.CullFace = 0;
    obj.Record.SourceInScene = 1;
    obj.SourceKind = SourceBmp;
    obj.ImageBytes = BmpBytes(256, 256, qRgb(40 + index * 4, 120, 200 - index * 3));
    for (int gy = 0; gy < 20; ++gy)
        for (int gx = 0; gx < 25; ++gx)
            AddSquare(obj, gx * 0.4f, gy * 0.4f, gx * 0.4f + 0.4f, gy * 0.4f + 0.4f);
    obj.Record.BaseTransform.Translate[0] = float(index % 10) * 12 - 60;
    obj.Record.BaseTransform.Translate[1] = float(index / 10) * 10 - 10;
    obj.Record.BaseTransform.Rotate[1] = float(index * 7);
    return obj;
}

}  // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    const int frames = argc > 1 ? std::max(1, std::atoi(argv[1])) : 100;
    const QString chinese = QString::fromUtf8("春夏秋冬山水花鸟风月日星云雨雪霜江河湖海");

    EglOffscreenTarget target(1280, 720);
    if (!target.IsValid()) {
        std::fprintf(stderr, "no offscreen target: %s\n", qPrintable(target.ErrorText));
        return 1;
    }

    // The first glyph build of 20 Chinese characters (fonts found and read
    // for the first time in this process).
    {
        GlCurrentGuard guard(target);
        GLuint base = 0;
        int count = 0;
        float w = 0, h = 0;
        auto start = std::chrono::steady_clock::now();
        BuildGlyphLists({QStringLiteral("Sans"), false, false}, chinese, 0.2f, 256, base, count, w, h);
        std::printf("glyph lists, 20 Chinese characters, first build: %.1f ms\n", Seconds(start) * 1000);
        glDeleteLists(base, count);
        start = std::chrono::steady_clock::now();
        BuildGlyphLists({QStringLiteral("Sans"), false, false}, chinese, 0.2f, 256, base, count, w, h);
        std::printf("glyph lists, 20 Chinese characters, again:       %.1f ms\n", Seconds(start) * 1000);
        glDeleteLists(base, count);
    }
    for (const char* when : {"first call", "second call"}) {
        Bitmap dest;
        const auto start = std::chrono::steady_clock::now();
        const bool ok = Render3DText(QStringLiteral("Album 2026"), QStringLiteral("DejaVu Sans"), 0x2040E0, 36, true,
                                     false, 0.3f, 15, 25, 0, false, true, 1, 2, nullptr, dest);
        std::printf("Render3DText, 10 characters at 36 pt, %s: %.1f ms (%s, %d x %d)\n", when,
                    Seconds(start) * 1000, ok ? "ok" : "failed", dest.Width(), dest.Height());
    }

    TSceneFileSpec spec = NewSceneSpec(100000);
    spec.FogBase.FogEnd = 300;
    for (int i = 0; i < 50; ++i)
        spec.Objects.push_back(GridObject(i));
    TSceneObjectSpec text = NewObjectSpec("text");
    text.Record.IsText = 1;
    text.Record.Lit = 1;
    text.Record.BaseTransform.Translate[1] = 40;
    text.Record.BaseTransform.Scale[0] = text.Record.BaseTransform.Scale[1] = 6;
    SetField(text.Record.Text, sizeof text.Record.Text, EncodeLocal(chinese));
    text.Record.TextLength = 20;
    text.Record.Extrusion = 0.2f;
    spec.Objects.push_back(text);
    const QString file = QDir::temp().filePath(QStringLiteral("bench_scene3d.qz3ds"));
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly) || out.write(WriteSceneFile(spec)) < 0) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
        return 1;
    }
    out.close();

    TqzPlayClock clock;
    clock.Freeze(0);
    TqzSlideClass engine(&clock);
    if (!StartBenchEngine(target, engine))
        return 1;
    engine.CreateSceneSprinkle(file, 1, 255);
    TqzGL3DObjectList* scene = engine.FindSceneSprinkle(1);
    if (!scene) {
        std::fprintf(stderr, "the scene did not load\n");
        return 1;
    }
    scene->Playing = true;
    Bitmap frame;
    const auto render = [&] {
        bool read = false;
        engine.RenderFrame([&] { read = target.ReadFrameBGR(frame); });
        return read;
    };
    auto start = std::chrono::steady_clock::now();
    render();
    std::printf("first scene frame (textures, display and glyph lists built): %.1f ms\n", Seconds(start) * 1000);

    // The plain photo frame of the frame benchmark, measured in the same run:
    // the loops take turns in rounds so that a change of load on the machine
    // touches all alike.
    Tqz3DRect* plane = PlaceBenchPhoto(engine, target);
    if (!plane)
        return 1;
    std::int32_t now = 0;
    const auto sceneFrame = [&] {
        now += 40;
        clock.Freeze(now);
        return render();
    };
    const auto show = [&](bool photo, bool scenePlaying) {
        ShowBenchPhoto(plane, photo);
        scene->Playing = scenePlaying;
    };
    for (int i = 0; i < 5; ++i) {
        show(true, false);
        render();
        show(false, true);
        sceneFrame();
    }
    const int perRound = std::max(1, frames / Rounds);
    std::vector<double> photos, scenes, both;
    for (int round = 0; round < Rounds; ++round) {
        show(true, false);
        photos.push_back(TimeFrames(perRound, render));
        show(false, true);
        scenes.push_back(TimeFrames(perRound, sceneFrame));
        show(true, true);
        both.push_back(TimeFrames(perRound, sceneFrame));
    }
    const double photo = Median(photos), alone = Median(scenes), over = Median(both);
    std::printf("1280 x 720 with read-back, median of %d rounds of %d frames:\n", Rounds, perRound);
    std::printf("%-22s %8.2f ms\n", "photo frame", photo * 1000);
    std::printf("%-22s %8.2f ms  %.2fx the photo frame (target <= 2x)\n", "scene frame", alone * 1000, alone / photo);
    std::printf("%-22s %8.2f ms  %.2fx the photo frame\n", "scene over the photo", over * 1000, over / photo);
    engine.FreeRender();
    QFile::remove(file);
    return 0;
}
