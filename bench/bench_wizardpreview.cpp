// One step of the wizard's live preview with a video background against the
// engine's plain photo frame, both at the preview's size on the offscreen
// target and read back after each frame:
//   photo frame       one textured photo plane over a plain background colour
//   QZV preview step  the preview's timer step: the video frame due at the
//                     clock (stepMs later each step: 30, the timer's interval,
//                     shows a new frame of the 25 fps video in 3 of 4 steps;
//                     40 in every step) copied into the background texture,
//                     the stretched background drawn
// Target: the preview step within 1.5x the photo frame.
//
// The two loops take turns in rounds; each reports the median of its rounds.
// The 50-frame video is short enough for the preview to keep its decoded
// frames, so after its first round nothing is decoded; a video of more frames
// than the preview keeps (e.g. 250) times decoding on every step.
//
// Usage: bench_wizardpreview [frames] [stepMs] [videoFrames]
//        (default 200 per loop in 10 rounds, 30 ms, 50 video frames)
#include "bench/BenchFrames.h"
#include "wizard/WizardPagePreview.h"
#include "media/QzvVideo.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QWidget>

namespace {

// The background page's preview panel and the loading page's.
constexpr int PreviewW = 641;
constexpr int PreviewH = 225;
constexpr int Rounds = 10;
constexpr int WarmUp = 10;

// A QZV of the preview's size, 25 frames a second, frames of moving bars.
bool WriteBackgroundVideo(const QString& path, int frameCount)
{
    TqzZipVideo writer;
    if (!writer.CreateVideo(path, PreviewW, PreviewH, 25, false))
        return false;
    for (int i = 0; i < frameCount; ++i) {
        Bitmap frame(PreviewW, PreviewH, PixelFormat::pf24bit);
        for (int y = 0; y < PreviewH; ++y) {
            std::uint8_t* row = frame.ScanLine(y);
            for (int x = 0; x < PreviewW; ++x) {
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

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int frames = argc > 1 ? std::max(1, std::atoi(argv[1])) : 200;
    const int stepMs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 30;
    const int videoFrames = argc > 3 ? std::max(2, std::atoi(argv[3])) : 50;

    // The reference: the plain photo frame.
    EglOffscreenTarget photoTarget(PreviewW, PreviewH);
    TqzPlayClock photoClock;
    photoClock.Freeze(0);
    TqzSlideClass engine(&photoClock);
    if (!StartBenchEngine(photoTarget, engine))
        return 1;
    Tqz3DRect* plane = PlaceBenchPhoto(engine, photoTarget);
    if (!plane)
        return 1;
    Bitmap frame;
    auto photoFrame = [&]() {
        bool read = false;
        engine.RenderFrame([&] { read = photoTarget.ReadFrameBGR(frame); });
        return read;
    };

    // The preview with the video stretched behind.
    QTemporaryDir dir;
    const QString video = dir.filePath(QStringLiteral("background.qzv"));
    if (!dir.isValid() || !WriteBackgroundVideo(video, videoFrames)) {
        std::fprintf(stderr, "writing the video failed\n");
        return 1;
    }
    QWidget panel;
    panel.resize(PreviewW, PreviewH);
    TWizardPreview preview(nullptr);
    GlTarget* previewTarget = nullptr;
    preview.MakeTarget = [&previewTarget](QWidget* p) -> std::unique_ptr<GlTarget> {
        auto target = std::make_unique<EglOffscreenTarget>(p->width(), p->height());
        previewTarget = target.get();
        return target;
    };
    std::int32_t now = 0;
    preview.Clock.Freeze(now);
    if (!preview.Start(&panel, true) || !preview.LoadBkimage(video, 0)) {
        std::fprintf(stderr, "the preview did not start\n");
        return 1;
    }
    preview.PreviewSlide->BackType = 4;
    preview.PreviewSlide->SetupBackground();
    std::printf("renderer: %s, %d x %d, %d frames per loop, %d ms a step, %d video frames\n",
                qPrintable(preview.PreviewSlide->RendererName), PreviewW, PreviewH, frames, stepMs, videoFrames);
    bool read = false;
    preview.OnFrame = [&] { read = previewTarget->ReadFrameBGR(frame); };
    // The bars move with every video frame: a changed probe pixel is a new
    // frame on screen.
    int lastProbe = -1, videoFramesSeen = 0;
    auto previewStep = [&]() {
        now += stepMs;
        preview.Clock.Freeze(now);
        read = false;
        preview.Timer1Timer();
        const std::uint8_t* probe = frame.ScanLine(PreviewH / 2) + (PreviewW / 2) * 3;
        const int value = probe[0] | probe[2] << 8;
        if (read && value != lastProbe) {
            lastProbe = value;
            ++videoFramesSeen;
        }
        return read;
    };

    const int perRound = std::max(1, frames / Rounds);
    std::vector<double> photos, steps;
    for (int i = 0; i < WarmUp; ++i) {
        photoFrame();
        previewStep();
    }
    videoFramesSeen = 0;
    for (int round = 0; round < Rounds; ++round) {
        photos.push_back(TimeFrames(perRound, photoFrame));
        steps.push_back(TimeFrames(perRound, previewStep));
    }
    const double photo = Median(photos);
    const double step = Median(steps);
    std::printf("new video frames shown: %d of %d steps\n", videoFramesSeen, perRound * Rounds);
    std::printf("%-18s %8.2f ms  %7.1f fps\n", "photo frame", photo * 1000, 1 / photo);
    std::printf("%-18s %8.2f ms  %7.1f fps\n", "QZV preview step", step * 1000, 1 / step);
    std::printf("preview step / photo frame: %.2fx (target <= 1.5x)\n", step / photo);

    preview.Stop();
    engine.FreeRender();
    return 0;
}
