// The embellishment preview's rebuild of a 2048 x 1536 JPEG (decode, the
// picture's rows written by the engine into its power-of-two texture while the
// texture file waits for a pause, one frame) against the least any preview
// must do: decode the same JPEG and upload it as one plain texture, then one
// frame. QZ_BENCH_SPLIT=1 first times ten rebuilds step by step.
// Targets: the rebuild within 1.5x the reference and under 100 ms.
//
// The two loops take turns in rounds; each reports the median of its rounds.
//
// Usage: bench_dialogs [rebuilds]   (default 10 per loop in 5 rounds)
#include "bench/BenchFrames.h"
#include "bench/BenchPicture.h"
#include "dialogmodels/SprinklePreview.h"
#include "gl/GlApi.h"
#include "platform/JpegImage.h"

#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>

namespace {

constexpr int PictureW = 2048;
constexpr int PictureH = 1536;
constexpr int ViewW = 457;
constexpr int ViewH = 343;
constexpr int Rounds = 5;

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const int rebuilds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;

    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("picture.jpg"));
    {
        JpegImage jpeg;
        QFile out(file);
        if (!jpeg.Encode(MakeBenchPicture(PictureW, PictureH), 90) || !out.open(QIODevice::WriteOnly)
            || out.write(jpeg.Bytes()) != jpeg.Bytes().size()) {
            std::fprintf(stderr, "cannot write the test picture\n");
            return 1;
        }
    }

    // The reference: decode and one plain texture upload, one frame.
    EglOffscreenTarget plainTarget(ViewW, ViewH);
    TqzPlayClock plainClock;
    plainClock.Freeze(0);
    TqzSlideClass plain(&plainClock);
    if (!StartBenchEngine(plainTarget, plain))
        return 1;
    auto reference = [&]() {
        JpegImage jpeg;
        Bitmap picture;
        if (!jpeg.LoadFromFile(file) || !jpeg.Decode(picture))
            return false;
        {
            GlCurrentGuard guard(plainTarget);
            GLuint tex = 0;
            glGenTextures(1, &tex);
            glBindTexture(GL_TEXTURE_2D, tex);
            glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, picture.Width(), picture.Height(), 0, GL_BGR, GL_UNSIGNED_BYTE,
                         picture.ScanLine(0));
            glFinish();
            glDeleteTextures(1, &tex);
        }
        plain.RenderFrame();
        return true;
    };

    // The preview's rebuild.
    EglOffscreenTarget previewTarget(ViewW, ViewH);
    TqzPlayClock previewClock;
    previewClock.Freeze(0);
    TSprinklePreview preview(&previewClock);
    if (!preview.Init(previewTarget, QSize(1024, 768))) {
        std::fprintf(stderr, "preview: %s\n", qPrintable(preview.ErrorText));
        return 1;
    }
    TSprinkleDialogResult d;
    auto rebuild = [&]() {
        if (!preview.LoadSprinkle(file, d) || !preview.ShowSprinkle(file))
            return false;
        {
            GlCurrentGuard guard(previewTarget);
            glFinish();
        }
        preview.Timer1Timer();
        return true;
    };

    reference();
    rebuild();
    if (qEnvironmentVariableIsSet("QZ_BENCH_SPLIT")) {
        for (int i = 0; i < 10; ++i) {
            auto t0 = std::chrono::steady_clock::now();
            preview.LoadSprinkle(file, d);
            auto t1 = std::chrono::steady_clock::now();
            preview.ShowSprinkle(file);
            auto t2 = std::chrono::steady_clock::now();
            {
                GlCurrentGuard guard(previewTarget);
                glFinish();
            }
            preview.Timer1Timer();
            auto t3 = std::chrono::steady_clock::now();
            std::printf("load %.1f ms, show %.1f ms, frame %.1f ms\n",
                        std::chrono::duration<double, std::milli>(t1 - t0).count(),
                        std::chrono::duration<double, std::milli>(t2 - t1).count(),
                        std::chrono::duration<double, std::milli>(t3 - t2).count());
        }
    }
    std::vector<double> plainTimes, previewTimes;
    for (int r = 0; r < Rounds; ++r) {
        plainTimes.push_back(TimeFrames(rebuilds, reference));
        previewTimes.push_back(TimeFrames(rebuilds, rebuild));
    }
    const double plainMs = Median(plainTimes) * 1000;
    const double previewMs = Median(previewTimes) * 1000;
    std::printf("picture %d x %d, texture %d x %d at %d bytes a pixel\n", PictureW, PictureH, preview.TexWidth,
                preview.TexHeight, preview.TexBytesPerPixel);
    std::printf("decode + plain upload : %7.2f ms\n", plainMs);
    std::printf("preview rebuild       : %7.2f ms  (%.2fx)\n", previewMs, previewMs / plainMs);
    const bool ok = previewMs <= 1.5 * plainMs && previewMs < 100;
    std::printf("target <= 1.5x and < 100 ms: %s\n", ok ? "met" : "NOT met");
    return 0;
}
