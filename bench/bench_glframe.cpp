// Frames per second of the presentation engine rendering 1280 x 720 frames on
// the offscreen target and reading each one back (as video export does):
//   clear + read back      the target alone: glClear and the read-back, no engine
//   empty frame            the engine's frame with nothing to draw, read back
//   photo frame            the same with one textured photo plane over a
//                          plain background colour
//   photo + sprinkles      the photo frame with 20 picture embellishments and
//                          one video embellishment whose frame changes every
//                          frame (the clock steps 40 ms a frame, as export at
//                          25 fps does)
//   album renderer        one frame of the album renderer playing an album of
//                          three 1280 x 720 photos with 20 picture layers, a
//                          caption and lyrics, on the export clock (40 ms a
//                          frame), read back
// Targets: the photo frame within 2x the empty frame; the sprinkle frame
// within 1.5x the photo frame; the album renderer's frame within 1.5x the
// photo frame.
//
// The three loops take turns in rounds and each reports the median of its
// rounds, so that a change of load on the machine during the run touches all
// three alike.
//
// Usage: bench_glframe [frames]   (default 200 per loop, in 10 rounds)
#include "bench/BenchFrames.h"
#include "album/AlbumModel.h"
#include "enhanced/AlbumDataWriter.h"
#include "enhanced/EnhancedDocument.h"
#include "enhanced/WizardSettings.h"
#include "platform/BmpStream.h"
#include "platform/JpegImage.h"
#include "player/AlbumRenderer.h"
#include "platform/Bitmap.h"
#include "gl/EglOffscreenTarget.h"
#include "media/QzvVideo.h"

#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

namespace {

constexpr int OutW = 1280;
constexpr int OutH = 720;
constexpr int WarmUp = 10;
constexpr int Rounds = 10;

// A raw picture of w x h, 4 bytes a pixel, a soft disc of one hue on clear.
QString WriteSprinklePicture(const QString& path, int w, int h, int hue)
{
    QByteArray bytes(static_cast<qsizetype>(w) * h * 4, '\0');
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            char* p = bytes.data() + (static_cast<qsizetype>(y) * w + x) * 4;
            const int dx = x - w / 2, dy = y - h / 2;
            const int d2 = dx * dx + dy * dy, r2 = (w / 2) * (h / 2);
            p[0] = static_cast<char>((hue * 37 + x) & 0xFF);
            p[1] = static_cast<char>((hue * 71 + y) & 0xFF);
            p[2] = static_cast<char>(hue * 13 & 0xFF);
            p[3] = static_cast<char>(d2 < r2 ? 255 - 255 * d2 / r2 : 0);
        }
    }
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return QString();
    return path;
}

// A QZV video of 320 x 240, 25 frames a second, 50 frames of moving bars.
bool WriteSprinkleVideo(const QString& path)
{
    TqzZipVideo writer;
    if (!writer.CreateVideo(path, 320, 240, 25, false))
        return false;
    for (int i = 0; i < 50; ++i) {
        Bitmap frame(320, 240, PixelFormat::pf24bit);
        for (int y = 0; y < 240; ++y) {
            std::uint8_t* row = frame.ScanLine(y);
            for (int x = 0; x < 320; ++x) {
                row[x * 3] = static_cast<std::uint8_t>(((x + i * 8) / 20 & 1) ? 230 : 30);
                row[x * 3 + 1] = static_cast<std::uint8_t>(y);
                row[x * 3 + 2] = static_cast<std::uint8_t>(i * 5);
            }
        }
        if (!writer.AddFrame(frame, 85))
            return false;
    }
    return writer.FinishVideo(NoStop);
}

// The album data file of the renderer's loop, written by the wizard's writer:
// three photos of 5 s, 20 picture layers shown from the start, a caption.
QString WriteBenchAlbum(const QString& dir)
{
    PhotoCount = 3;
    Photos.resize(3);
    QStringList names;
    for (int i = 0; i < 3; ++i) {
        const Bitmap picture = MakeBenchPhoto(1280, 720, i * 90);
        JpegImage jpeg;
        if (!jpeg.Encode(picture, 90))
            return QString();
        Photos[static_cast<std::size_t>(i)].Photo = jpeg.Bytes();
        Photos[static_cast<std::size_t>(i)].Width = 1280;
        Photos[static_cast<std::size_t>(i)].Height = 720;
        names << QStringLiteral("Photo %1").arg(i + 1);
        Photos[static_cast<std::size_t>(i)].Name.Set(names.back());
    }
    TEnhancedDocument document;
    document.SetPhotos(names);
    for (int k = 0; k < 20; ++k) {
        QImage image(128, 128, QImage::Format_ARGB32);
        image.fill(QColor::fromHsv(k * 18, 200, 230, 200));
        const QString file = dir + QStringLiteral("/layer%1.png").arg(k);
        if (!image.save(file))
            return QString();
        TSprinkleEntry layer;
        layer.Rcd = PlainSprinkleRcd(0);
        layer.Rcd.Ext.Set(QStringLiteral(".png"));
        layer.Rcd.Size = static_cast<std::int32_t>(QFile(file).size());
        layer.Rcd.PosX = k % 9;
        layer.Rcd.ShowTime = 0;
        layer.Rcd.HideTime = 1;
        layer.Rcd.HideTimeValue = 1000000;
        layer.Rcd.LayerID = k % MiddleSubLayerCount;
        layer.Caption = file;
        document.AddLayer(layer);
    }
    TWizardSettings settings;
    settings.SpinEdit1 = 1280;
    settings.SpinEdit2 = 720;
    settings.SpinEdit3 = 100;
    settings.Rb6 = false;
    settings.Ck1 = true;
    settings.Edit1 = QStringLiteral("Benchmark album");
    settings.Ck12 = false;
    TAlbumDataWriter writer(document, settings);
    writer.ProgramFolder = dir + QLatin1Char('/');
    const QString file = dir + QStringLiteral("/album.dat");
    if (!writer.SaveAlbumInfo(file, 1) || !AppendAlbumDataTrailer(file)) {
        std::fprintf(stderr, "writing the album failed: %s\n", qPrintable(writer.ErrorText));
        return QString();
    }
    return file;
}

} // namespace

int main(int argc, char** argv)
{
    const int frames = argc > 1 ? std::max(1, std::atoi(argv[1])) : 200;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);

    EglOffscreenTarget target(OutW, OutH);
    TqzPlayClock clock;
    clock.Freeze(0);
    TqzSlideClass engine(&clock);
    if (!StartBenchEngine(target, engine))
        return 1;
    std::printf("renderer: %s, %d x %d, %d frames per loop\n", qPrintable(engine.RendererName), OutW, OutH, frames);

    Tqz3DRect* plane = PlaceBenchPhoto(engine, target);
    if (!plane)
        return 1;

    // Twenty pictures of 256 x 256 shown at 160 x 160 over the photo, and one
    // video of 320 x 240 on a 512 x 256 picture; all hidden outside their loop.
    QTemporaryDir dir;
    const QString video = dir.filePath(QStringLiteral("clip.qzv"));
    if (!dir.isValid() || !WriteSprinkleVideo(video)) {
        std::fprintf(stderr, "writing the embellishments' files failed\n");
        return 1;
    }
    constexpr int SprinkleCount = 20;
    const std::vector<std::uint16_t> delays{0};
    for (int key = 0; key <= SprinkleCount; ++key) {
        const bool isVideo = key == SprinkleCount;
        const int w = isVideo ? 512 : 256, h = 256;
        const QString file = WriteSprinklePicture(dir.filePath(QStringLiteral("~qztmp%1.texdat").arg(key)), w, h, key);
        const int frameW = isVideo ? 320 : 256, frameH = isVideo ? 240 : 256;
        if (file.isEmpty()
            || !engine.CreateSprinkle(file, key, 1, w, h, frameW, frameH, frameW, frameH, 1, 4, 0, GL_SRC_ALPHA,
                                      GL_ONE_MINUS_SRC_ALPHA, false, 0, 0, 0, key % MiddleSubLayerCount, delays,
                                      nullptr, isVideo, video, 255)) {
            std::fprintf(stderr, "embellishment %d failed: %s\n", key, qPrintable(engine.ErrorText));
            return 1;
        }
        if (!isVideo)
            engine.SetSprinkleSize(key, 160, 160);
        engine.StartSprinkleShow(key, 0, 0, 40 + (key % 7) * 170, 40 + (key / 7) * 200, 0, 0, false, false, false,
                                 false, false, 0, 0, 0, 0, 0, 0, key % MiddleSubLayerCount);
        engine.SetSprinklePhase(key, 2);
    }
    auto showSprinkles = [&](bool show) {
        for (int key = 0; key <= SprinkleCount; ++key) {
            for (Tqz3DRect* p : engine.SprinklePlanes) {
                if (p && p->Key == key)
                    p->Visible = show;
            }
        }
    };
    showSprinkles(false);
    std::int32_t now = 0;

    Bitmap frame;
    bool read = false;
    auto engineFrame = [&]() {
        read = false;
        engine.RenderFrame([&] { read = target.ReadFrameBGR(frame); });
        return read;
    };
    auto clearOnly = [&]() {
        {
            GlCurrentGuard guard(target);
            target.BindFramebuffer();
            glClearColor(0.1f, 0.2f, 0.3f, 1);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        }
        return target.ReadFrameBGR(frame);
    };

    auto sprinkleFrame = [&]() {
        now += 40;
        clock.Freeze(now);
        return engineFrame();
    };

    // The album renderer on its own target, with its lyrics.
    const QString albumFile = WriteBenchAlbum(dir.path());
    const QString lyrics = dir.filePath(QStringLiteral("song.lrc"));
    {
        QFile lrc(lyrics);
        if (!lrc.open(QIODevice::WriteOnly) ||
            lrc.write("[00:00.00]The first line of the song\n[00:05.00]The second line\n[00:10.00]The third\n") < 0)
            return 1;
    }
    EglOffscreenTarget albumTarget(OutW, OutH);
    TAlbumRenderer renderer;
    renderer.Settings.LyricFileName = lyrics;
    renderer.Settings.LyricsInEveryMode = true;
    if (albumFile.isEmpty() || !renderer.Load(albumFile) || !renderer.SetUp(albumTarget)) {
        std::fprintf(stderr, "the album renderer failed: %s %s\n", qPrintable(renderer.ErrorText),
                     qPrintable(renderer.Reason));
        return 1;
    }
    std::int32_t albumNow = 0;
    Bitmap albumFrame;
    auto albumRendererFrame = [&]() {
        albumNow += 40;
        return renderer.RenderFrameAt(albumNow) && renderer.ReadFrame(albumFrame);
    };

    const int perRound = std::max(1, frames / Rounds);
    std::vector<double> raws, empties, photos, sprinkles, albums;
    for (int i = 0; i < WarmUp; ++i) {
        clearOnly();
        engineFrame();
    }
    for (int round = 0; round < Rounds; ++round) {
        raws.push_back(TimeFrames(perRound, clearOnly));
        ShowBenchPhoto(plane, false);
        empties.push_back(TimeFrames(perRound, engineFrame));
        ShowBenchPhoto(plane, true);
        photos.push_back(TimeFrames(perRound, engineFrame));
        showSprinkles(true);
        sprinkles.push_back(TimeFrames(perRound, sprinkleFrame));
        showSprinkles(false);
        albums.push_back(TimeFrames(perRound, albumRendererFrame));
    }
    const double album = Median(albums);
    const double raw = Median(raws);
    const double empty = Median(empties);
    const double photo = Median(photos);
    const double sprinkle = Median(sprinkles);

    // The photo must really be there.
    const std::uint8_t* centre = frame.ScanLine(OutH / 2) + (OutW / 2) * 3;
    std::printf("centre pixel of the last frame: B %d G %d R %d\n", centre[0], centre[1], centre[2]);

    std::printf("%-22s %8.2f ms  %7.1f fps\n", "clear + read back", raw * 1000, 1 / raw);
    std::printf("%-22s %8.2f ms  %7.1f fps\n", "empty frame", empty * 1000, 1 / empty);
    std::printf("%-22s %8.2f ms  %7.1f fps\n", "photo frame", photo * 1000, 1 / photo);
    std::printf("%-22s %8.2f ms  %7.1f fps\n", "photo + sprinkles", sprinkle * 1000, 1 / sprinkle);
    std::printf("photo / empty: %.2fx (target <= 2x)\n", photo / empty);
    std::printf("sprinkles / photo: %.2fx (target <= 1.5x)\n", sprinkle / photo);
    std::printf("%-22s %8.2f ms  %7.1f fps\n", "album renderer", album * 1000, 1 / album);
    std::printf("album renderer / photo: %.2fx (target <= 1.5x)\n", album / photo);
    renderer.Close();

    engine.FreeRender();
    return 0;
}
