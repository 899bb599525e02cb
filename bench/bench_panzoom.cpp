// Times the pan-and-zoom video against ffmpeg's zoompan filter over the same
// photos, frame size, frame count and codec, in the same run: 20 photos of
// 1600 x 1200, 1280 x 720, 25 frames a second, 3 seconds a photo (1,500
// frames), MPEG-4 part 2 with the XVID tag at the same fixed quantiser.
// Target: no slower than zoompan. Memory: the renderer holds one photo at a
// time, so its peak does not grow with the number of photos (a run of 4
// photos and one of 20 are compared).
//
// Usage: bench_panzoom [photos] [keep.avi]
// With keep.avi, the video of all photos is written there and kept, so that
// the output of two builds can be compared byte for byte.
#include "bench/BenchPicture.h"
#include "platform/JpegImage.h"
#include "slideshow/PanZoomVideo.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <sys/resource.h>

namespace {

double Seconds(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Processor seconds (user and system, all threads) of this process or of its
// ended children.
double CpuSeconds(int who)
{
    rusage usage{};
    getrusage(who, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Page faults of this process so far (every one a fresh page of memory).
long PageFaults()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt + usage.ru_majflt;
}

// The process's peak resident memory in MiB.
double PeakMiB()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::atof(line.c_str() + 6) / 1024.0;
    return -1;
}

// Renders photos of the album of jpegs; the seconds it took.
double RenderOurs(const std::vector<QByteArray>& jpegs, int photos, const QString& file)
{
    TPanZoomVideo video;
    video.Settings.Width = 1280;
    video.Settings.Height = 720;
    video.Settings.FramesPerSecond = 25;
    video.Settings.SecondsPerPhoto = 3;
    video.Settings.TitlePage = false;
    video.RandomSeed = 1;
    video.PhotoCount = photos;
    video.PhotoJpeg = [&jpegs](int i) { return jpegs[static_cast<size_t>(i) % jpegs.size()]; };
    TqzAviClass writer;
    const auto start = std::chrono::steady_clock::now();
    const bool ok = video.MakeAviVideo(writer, file, [](TqzAviClass& w) {
        w.CompressOptions.Codec = TAviCodec::Mpeg4Xvid;
        w.CompressOptions.Quality = 75;  // quantiser 9
        return true;
    });
    const double seconds = Seconds(start);
    if (!ok) {
        std::fprintf(stderr, "render failed: %s\n", video.ErrorText.toLocal8Bit().constData());
        std::exit(1);
    }
    return seconds;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int photos = argc > 1 ? std::max(2, std::atoi(argv[1])) : 20;
    QTemporaryDir dir;
    std::vector<QByteArray> jpegs;
    for (int i = 0; i < photos; ++i) {
        JpegImage jpeg;
        Bitmap picture = MakeBenchPicture(1600, 1200);
        // Each photo a little different, so that no frame repeats another.
        for (int y = 0; y < 1200; y += 7)
            picture.ScanLine(y)[(i * 37) % 4800] = 255;
        jpeg.Encode(picture, 90);
        jpegs.push_back(jpeg.Bytes());
        QFile file(dir.filePath(QString::asprintf("photo%02d.jpg", i)));
        if (!file.open(QIODevice::WriteOnly) || file.write(jpegs.back()) != jpegs.back().size())
            return 1;
    }

    // ffmpeg: each photo covers the frame (scaled to 1280 x 960) and glides
    // down its extra height over its 75 frames.
    QProcess ffmpeg;
    const QStringList args{"-v", "error", "-y", "-framerate", "25", "-i", dir.filePath("photo%02d.jpg"),
                           "-vf", "scale=1280:960,zoompan=z=1:x=0:y='240*on/75':d=75:s=1280x720:fps=25",
                           "-c:v", "mpeg4", "-vtag", "XVID", "-q:v", "9", dir.filePath("zoompan.avi")};
    auto start = std::chrono::steady_clock::now();
    ffmpeg.start("ffmpeg", args);
    if (!ffmpeg.waitForFinished(-1) || ffmpeg.exitCode() != 0) {
        std::fprintf(stderr, "ffmpeg failed: %s\n", ffmpeg.readAllStandardError().constData());
        return 1;
    }
    const double reference = Seconds(start);
    const double referenceCpu = CpuSeconds(RUSAGE_CHILDREN);

    const double before = PeakMiB();
    RenderOurs(jpegs, std::min(4, photos), dir.filePath("ours4.avi"));
    const double peakFew = PeakMiB();
    const double cpuBefore = CpuSeconds(RUSAGE_SELF);
    const long faultsBefore = PageFaults();
    const QString kept = argc > 2 ? QString::fromLocal8Bit(argv[2]) : dir.filePath("ours.avi");
    const double ours = RenderOurs(jpegs, photos, kept);
    const double oursCpu = CpuSeconds(RUSAGE_SELF) - cpuBefore;
    const long faults = PageFaults() - faultsBefore;
    const double peakAll = PeakMiB();

    const int frames = photos * 75;
    std::printf("pan-and-zoom, %d photos 1600x1200 -> 1280x720, 25 fps, 3 s each (%d frames), MPEG-4/XVID q 9\n",
                photos, frames);
    std::printf("  ffmpeg zoompan : %6.2f s (%5.1f frames/s), processor %6.2f s\n", reference, frames / reference,
                referenceCpu);
    std::printf("  TPanZoomVideo  : %6.2f s (%5.1f frames/s), processor %6.2f s  ratio %.2f (target <= 1.00)\n",
                ours, frames / ours, oursCpu, ours / reference);
    std::printf("  page faults    : %ld while rendering\n", faults);
    std::printf("  peak memory    : %.1f MiB before, %.1f MiB after 4 photos, %.1f MiB after %d photos\n", before,
                peakFew, peakAll, photos);
    return 0;
}
