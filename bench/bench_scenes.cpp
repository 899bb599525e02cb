// The ready-made scenes on the album renderer, and the stage data file writer.
//
// Scenes: each scene of the table is built over 12 photos of 1280 x 720 (even
// places) and 720 x 960 (odd places) through BuildScene, written by the
// wizard's data file writer and played by the album renderer on a 1280 x 720
// offscreen target. 20 frames at frozen times spread over the album are timed
// one by one (render + read back); each scene's median is set against the
// plain album (scene 0), played beside it in the same run, time by time. Each
// album is played to each time at 25 frames a second, untimed, as the player
// plays it (a photo only shows once a frame finds its turn come); the median
// of the next frames at that time counts.
// Every album takes the wizard's defaults resolved against the material root,
// as the program makes them: the plain album shows the default background
// picture, which the scenes with a backdrop of their own hide. With
// --no-background every album is made without a background picture, which
// leaves the plain album its photos alone.
//   Targets: every scene's median <= 1.5x the median of the plain album
//   beside it; no frame of any scene above 4x that.
// Scenes whose material is missing under the material root are reported and
// skipped.
//
// Stage file: WriteStageFile of 15 photos of 4000 x 3000 against a plain
// libjpeg-turbo decode of each photo plus a quality-96 encode of a picture of
// its texture size (2048 x 2048), once with the AutoScalePhoto setting on
// (smooth drawing) and once off (the cubic shrink).
//   Target: <= 1.3x.
//
// Usage: bench_scenes [--no-background] [material root [scene ...]]
//                                                   (default: the program
//                                                    folder, every row; named
//                                                    scenes are measured
//                                                    without the stage file)
//        bench_scenes --stage                        (the stage file alone)
#include "album/AlbumModel.h"
#include "album/AppState.h"
#include "enhanced/AlbumDataWriter.h"
#include "enhanced/AlbumVideoExport.h"
#include "enhanced/EnhancedDocument.h"
#include "enhanced/WizardSettings.h"
#include "gl/EglOffscreenTarget.h"
#include "platform/Bitmap.h"
#include "platform/Folders.h"
#include "platform/JpegImage.h"
#include "player/AlbumRenderer.h"
#include "scenes/SceneBuilders.h"
#include "scenes/SceneDataFiles.h"

#include <QGuiApplication>
#include <QStringList>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <vector>

namespace {

constexpr int OutW = 1280;
constexpr int OutH = 720;
constexpr int PhotosInAlbum = 12;
constexpr int TimedFrames = 20;
constexpr int Repeats = 3;   // timed frames at each time, after one untimed
constexpr int PlayRate = 25; // frames a second on the way to each time

// The scenes measured against the plain album (scene 0): every other one of the 38.
constexpr int SceneRows[] = {1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17, 18, 19,
                             20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37};

double Now()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

double Median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// A photo with gradients and squares; hue tells the photos apart.
QByteArray BenchJpeg(int w, int h, int hue, int quality = 90)
{
    Bitmap picture(w, h, PixelFormat::pf24bit);
    for (int y = 0; y < h; ++y) {
        std::uint8_t* row = picture.ScanLine(y);
        for (int x = 0; x < w; ++x) {
            row[x * 3] = static_cast<std::uint8_t>(x * 255 / (w - 1) + hue * 37);
            row[x * 3 + 1] = static_cast<std::uint8_t>(y * 255 / (h - 1) + hue * 71);
            row[x * 3 + 2] = static_cast<std::uint8_t>(((x / 40 + y / 40) & 1) ? 220 - hue * 5 : 60 + hue * 3);
        }
    }
    JpegImage jpeg;
    return jpeg.Encode(picture, quality) ? jpeg.Bytes() : QByteArray();
}

void SetAlbumPhotos(int count, int w, int h, bool alternate)
{
    PhotoCount = count;
    Photos.assign(static_cast<std::size_t>(std::max(count, 1)), TPhotoHeader1{});
    for (int i = 0; i < count; ++i) {
        TPhotoHeader1& p = Photos[static_cast<std::size_t>(i)];
        const bool portrait = alternate && i % 2 == 1;
        p.Width = portrait ? 720 : w;
        p.Height = portrait ? 960 : h;
        p.Photo = BenchJpeg(p.Width, p.Height, i);
        p.Name.Set(QStringLiteral("Photo %1").arg(i + 1));
    }
}

// One album made and played: a scene over the bench photos, written by the
// wizard's data file writer and loaded by the album renderer on its own target.
class SceneRun {
public:
    bool Build(int scene, const QString& materialRoot, const QString& dir, bool backgroundPicture)
    {
        QStringList names;
        for (int i = 0; i < PhotosInAlbum; ++i)
            names << QStringLiteral("Photo %1").arg(i + 1);
        document_.SetPhotos(names);
        settings_.ResetForMode(TWizardMode::Exe, materialRoot);
        settings_.Ck12 = backgroundPicture;
        settings_.SpinEdit1 = OutW;
        settings_.SpinEdit2 = OutH;
        settings_.Ck1 = false;

        TMediaLayerContext media;
        media.SceneWindowWidth = OutW;
        media.SceneWindowHeight = OutH;
        media.ProgramFolder = materialRoot;
        media.SettingsFolder = materialRoot;
        media.PhotoSize = [](int i) {
            return i >= 0 && i < PhotoCount ? QSize(Photos[static_cast<std::size_t>(i)].Width,
                                                    Photos[static_cast<std::size_t>(i)].Height)
                                            : QSize();
        };
        TSceneRandom random(12345);
        TSceneContext context(document_, media, random);
        context.Settings = &settings_;
        TSceneOption option{};
        InitSceneOptions(scene, option, materialRoot);
        option.PicCnt = PhotosInAlbum;
        int photoIndex = 0;
        if (!BuildScene(context, photoIndex, scene, option)) {
            Why = context.ErrorText;
            return false;
        }
        TAlbumDataWriter writer(document_, settings_);
        writer.ProgramFolder = materialRoot;
        const QString file = dir + QStringLiteral("/scene%1.dat").arg(scene);
        if (!writer.SaveAlbumInfo(file, 1) || !AppendAlbumDataTrailer(file)) {
            Why = QStringLiteral("the album data file: ") + writer.ErrorText;
            return false;
        }
        target_ = std::make_unique<EglOffscreenTarget>(OutW, OutH);
        if (!renderer_.Load(file) || !renderer_.SetUp(*target_)) {
            Why = QStringLiteral("the renderer: ") + renderer_.ErrorText + renderer_.Reason;
            return false;
        }
        length_ = renderer_.AlbumLengthMs();
        return true;
    }

    // Seconds a frame at the i-th of the frozen times. The album is played
    // there frame by frame, untimed, as the player plays it: a photo starts
    // to show at the first frame that finds its turn come, so a frame after
    // a jump would find each photo at the first instant of its show, not yet
    // in view. The median of the frames then drawn at that time counts.
    bool TimeAt(int i, double& seconds)
    {
        const auto at = static_cast<std::int32_t>((i + 0.5) * length_ / TimedFrames);
        for (const int frames = TAlbumRenderer::FrameCountFor(at, PlayRate); next_ < frames; ++next_) {
            if (!renderer_.RenderFrameAt(TAlbumRenderer::FrameTimeMs(next_, PlayRate))) {
                Why = QStringLiteral("frame %1: ").arg(next_) + renderer_.ErrorText;
                return false;
            }
        }
        std::vector<double> repeats;
        for (int r = 0; r <= Repeats; ++r) {
            const double t0 = Now();
            if (!renderer_.RenderFrameAt(at) || !renderer_.ReadFrame(frame_)) {
                Why = QStringLiteral("frame at %1 ms: ").arg(at) + renderer_.ErrorText;
                return false;
            }
            if (r > 0)
                repeats.push_back(Now() - t0);
        }
        seconds = Median(repeats);
        return true;
    }

    QString Why;

private:
    TEnhancedDocument document_;
    TWizardSettings settings_;
    std::unique_ptr<EglOffscreenTarget> target_;
    TAlbumRenderer renderer_;
    int length_ = 0;
    int next_ = 0;   // the next frame played on the way
    Bitmap frame_;
};

// The stage writer against decode + encode at texture size, in turns.
void BenchStageFile(const QString& dir)
{
    constexpr int Count = 15;
    constexpr int Rounds = 3;
    SetAlbumPhotos(Count, 4000, 3000, false);
    TSceneOption option{};
    InitSceneOptions(24, option, QString());
    option.PicCnt = Count;
    option.UseBkPic = 0;
    const Bitmap texture = [] {
        Bitmap b(2048, 2048, PixelFormat::pf24bit);
        for (int y = 0; y < b.Height(); ++y)
            for (int x = 0; x < b.Width() * 3; ++x)
                b.ScanLine(y)[x] = static_cast<std::uint8_t>((x / 3 + y) & 0xFF);
        return b;
    }();
    for (bool smooth : {true, false}) {
        AutoScalePhoto = smooth;
        std::vector<double> writes, references;
        for (int round = 0; round < Rounds; ++round) {
            double t0 = Now();
            int index = 0;
            if (!WriteStageFile(dir + QStringLiteral("/stage.tmp"), option, true, true, index, TSceneFileHooks{})) {
                std::fprintf(stderr, "WriteStageFile failed\n");
                return;
            }
            writes.push_back(Now() - t0);
            t0 = Now();
            for (int i = 0; i < Count; ++i) {
                JpegImage in;
                Bitmap decoded;
                JpegImage out;
                if (!in.LoadFromBytes(Photos[static_cast<std::size_t>(i)].Photo) || !in.Decode(decoded)
                    || !out.Encode(texture, 96)) {
                    std::fprintf(stderr, "reference decode/encode failed\n");
                    return;
                }
            }
            references.push_back(Now() - t0);
        }
        const double w = Median(writes);
        const double r = Median(references);
        std::printf("\nWriteStageFile (%s), 15 photos of 4000 x 3000: %.0f ms; decode + q96 encode at 2048 x 2048: "
                    "%.0f ms\n",
                    smooth ? "AutoScalePhoto on: smooth drawing" : "AutoScalePhoto off: cubic shrink", w * 1000, r * 1000);
        std::printf("stage file / reference: %.2fx (target <= 1.3x)\n", w / r);
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    const bool backgroundPicture = !args.removeAll(QStringLiteral("--no-background"));
    const QString root = !args.isEmpty() ? args[0] + QLatin1Char('/') : ProgramFolder();
    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;
    if (!args.isEmpty() && args[0] == QLatin1String("--stage")) {
        BenchStageFile(dir.path());
        return 0;
    }

    SetAlbumPhotos(PhotosInAlbum, OutW, OutH, true);
    std::printf("scenes over %d photos at %d x %d, %d frozen times each, material from %s, %s\n", PhotosInAlbum,
                OutW, OutH, TimedFrames, qPrintable(root),
                backgroundPicture ? "the default background picture" : "no background picture");
    double worstMedian = 0;
    double worstFrame = 0;
    // Scenes named after the root are measured alone.
    std::vector<int> rows(std::begin(SceneRows), std::end(SceneRows));
    if (args.size() > 1) {
        rows.clear();
        for (qsizetype i = 1; i < args.size(); ++i)
            if (const int scene = args[i].toInt(); scene > 0)
                rows.push_back(scene);
    }
    // The plain album plays beside every scene, a frozen time of one and then
    // the same time of the other, so that a change in the machine's load over
    // the run weighs on both sides of each ratio alike. Both play from the
    // start, so each scene gets a plain album of its own.
    std::vector<double> plainAll;
    for (int scene : rows) {
        SceneRun plain;
        if (!plain.Build(0, root, dir.path(), backgroundPicture)) {
            std::printf("scene  0  skipped: %s\n", qPrintable(plain.Why.left(100)));
            return 1;
        }
        SceneRun run;
        std::vector<double> frames, plainFrames;
        bool built = run.Build(scene, root, dir.path(), backgroundPicture);
        for (int i = 0; built && i < TimedFrames; ++i) {
            double p = 0, f = 0;
            if (!plain.TimeAt(i, p)) {
                std::printf("scene  0  failed: %s\n", qPrintable(plain.Why.left(100)));
                return 1;
            }
            built = run.TimeAt(i, f);
            plainFrames.push_back(p);
            frames.push_back(f);
        }
        if (!built) {
            std::printf("scene %2d  skipped: %s\n", scene, qPrintable(run.Why.left(100)));
            continue;
        }
        plainAll.insert(plainAll.end(), plainFrames.begin(), plainFrames.end());
        const double base = Median(plainFrames);
        const double median = Median(frames);
        const double slowest = *std::max_element(frames.begin(), frames.end());
        const double ratio = median / base;
        const double frameRatio = slowest / base;
        worstMedian = std::max(worstMedian, ratio);
        worstFrame = std::max(worstFrame, frameRatio);
        std::printf("scene %2d  median %7.2f ms  slowest %7.2f ms  plain album beside it %5.2f ms  median %.2fx  "
                    "slowest %.2fx%s\n",
                    scene, median * 1000, slowest * 1000, base * 1000, ratio, frameRatio,
                    ratio > 1.5 || frameRatio > 4 ? "  OVER TARGET" : "");
    }
    if (!plainAll.empty())
        std::printf("scene  0  median %7.2f ms  slowest %7.2f ms  over the whole run\n", Median(plainAll) * 1000,
                    *std::max_element(plainAll.begin(), plainAll.end()) * 1000);
    std::printf("worst median %.2fx (target <= 1.5x), worst frame %.2fx (target <= 4x)\n", worstMedian, worstFrame);

    if (args.size() <= 1)
        BenchStageFile(dir.path());
    return 0;
}
