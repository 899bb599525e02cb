// Measures TqzMpegWrite writing DVD-preset frames against the ffmpeg program
// encoding the same raw frames with the same settings, in one run.
//
//   bench_mpegwrite [frames=500] [rounds=5]
//
// Both sides read the frames from one raw file of blue-green-red rows
// (ffmpeg: -f rawvideo -pix_fmt bgr24), so both pay for reading them.
#include "platform/Bitmap.h"
#include "media/MpegWriter.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <vector>

#include <sys/resource.h>

namespace {

// The raw file, the bitmap and the size given to ffmpeg all follow these constants, so both sides
// stay in step when they change. One frame takes 720 x 576 x 3 = 1,244,160 bytes.
constexpr int FrameWidth = 720;
constexpr int FrameHeight = 576;
constexpr int FrameBytes = FrameWidth * FrameHeight * 3;

// The steady clock does not jump when the system time is set. Its starting point is arbitrary, so
// only the difference of two readings has a meaning.
double Now()
{
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// CPU seconds (user + system) used so far by this process or by its
// finished children.
double CpuSeconds(int who)
{
    rusage usage{};
    getrusage(who, &usage);
    // Dividing by 1e6 keeps the fraction: 2 s and 500,000 µs give 2.5.
    const auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// A photo-like frame: smooth colour fields, a slow pan, fine texture and a
// moving title block, so the encoder has the work of a real slide show.
void MakeFrame(int index, std::vector<unsigned char>& bgr)
{
    // The pan shifts the colour fields by 1.5 pixels a frame, so frame 10 samples them 15 pixels
    // further on.
    const double pan = index * 1.5;
    for (int y = 0; y < FrameHeight; ++y) {
        unsigned char* row = bgr.data() + static_cast<std::size_t>(y) * FrameWidth * 3;
        for (int x = 0; x < FrameWidth; ++x) {
            const double u = (x + pan) / FrameWidth;
            const double v = static_cast<double>(y) / FrameHeight;
            // The product is unsigned and wraps at 32 bits; its top four bits are cut to three,
            // giving 0 to 7. For x = 0, y = 0 and index = 1 the top bits are 9, so the texture is
            // 1. It depends on nothing but position and index, so every run gets the same frames.
            const int texture = ((x * 31 + y * 17 + index) * 2654435761u >> 28) & 7;
            int b = static_cast<int>(128 + 100 * std::sin(6.0 * u + 2.0 * v)) + texture;
            int g = static_cast<int>(128 + 90 * std::cos(4.0 * v - 3.0 * u)) + texture;
            int r = static_cast<int>(110 + 80 * std::sin(5.0 * (u + v))) + texture;
            // The left edge moves 4 pixels a frame and wraps at 520, which keeps the 200-pixel
            // block inside the row: frame 129 puts it at 516, frame 130 back at 0.
            const int bx = (index * 4) % (FrameWidth - 200);
            if (x >= bx && x < bx + 200 && y >= 400 && y < 460)
                b = g = r = 235;
            // The bytes go out as blue, green, red, the order ffmpeg is told to expect with bgr24.
            // With the present amplitudes the sums peak at 235, so the clamp matters only if those
            // are raised.
            row[3 * x + 0] = static_cast<unsigned char>(std::clamp(b, 0, 255));
            row[3 * x + 1] = static_cast<unsigned char>(std::clamp(g, 0, 255));
            row[3 * x + 2] = static_cast<unsigned char>(std::clamp(r, 0, 255));
        }
    }
}

// Frames follow each other without header or separator. Readers find a frame by its size alone, so
// a short write counts as failure: it would shift all later frames.
bool WriteRawFile(const QString& fileName, int frames)
{
    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    // One buffer serves all frames because MakeFrame overwrites every byte of it.
    std::vector<unsigned char> bgr(FrameBytes);
    for (int i = 0; i < frames; ++i) {
        MakeFrame(i, bgr);
        if (file.write(reinterpret_cast<const char*>(bgr.data()), FrameBytes) != FrameBytes)
            return false;
    }
    return true;
}

// Our writer: read each frame from the raw file into a bitmap and add it.
double RunOurs(const QString& raw, const QString& out, int frames)
{
    // The time covers opening, reading, encoding and closing, as ffmpeg's covers its whole
    // process. A failure returns -1, which no real duration can be.
    const double start = Now();
    QFile file(raw);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return -1;
    TqzMpegWrite writer;
    writer.SetPreset(4);
    if (!writer.Open(out)) {
        std::fprintf(stderr, "Open failed: %s\n", writer.ErrorText.toUtf8().constData());
        return -1;
    }
    Bitmap bmp(FrameWidth, FrameHeight, PixelFormat::pf24bit);
    // 720 x 3 bytes is a multiple of 4: the rows lie back to back, and a frame
    // is read with one call, as ffmpeg reads it.
    const bool contiguous = bmp.BytesPerLine() == FrameWidth * 3;
    for (int i = 0; i < frames; ++i) {
        if (contiguous) {
            if (file.read(reinterpret_cast<char*>(bmp.ScanLine(0)), FrameBytes) != FrameBytes)
                return -1;
        } else {
            // With padded rows, reading row by row leaves the padding alone and keeps the file
            // position on row boundaries.
            for (int y = 0; y < FrameHeight; ++y)
                if (file.read(reinterpret_cast<char*>(bmp.ScanLine(y)), FrameWidth * 3) != FrameWidth * 3)
                    return -1;
        }
        if (!writer.AddBitmap(bmp)) {
            std::fprintf(stderr, "AddBitmap failed: %s\n", writer.ErrorText.toUtf8().constData());
            return -1;
        }
    }
    // Close belongs to the timed work, and its failure voids the run.
    if (!writer.Close())
        return -1;
    return Now() - start;
}

// The ffmpeg program with the DVD preset's settings.
double RunFFmpeg(const QString& ffmpeg, const QString& raw, const QString& out)
{
    // ffmpeg applies options to the next file named, so those before -i describe the headerless
    // input and those after it the output. That is why -pix_fmt appears twice. -y lets each round
    // overwrite the last output.
    const QStringList args{"-v", "error", "-y", "-f", "rawvideo", "-pix_fmt", "bgr24", "-s",
                           QString("%1x%2").arg(FrameWidth).arg(FrameHeight), "-r", "25", "-i", raw,
                           "-c:v", "mpeg2video", "-pix_fmt", "yuv420p", "-b:v", "6000000", "-maxrate", "9000000",
                           "-minrate", "0", "-bufsize", "1835008", "-g", "12", "-bf", "2", "-f", "dvd",
                           "-packetsize", "2048", "-muxrate", "10080000", out};
    const double start = Now();
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(ffmpeg, args);
    // The wait has no time limit, since encoding time depends on the frame count. The exit status
    // is tested before the exit code, which means nothing after a crash.
    if (!process.waitForStarted() || !process.waitForFinished(-1) || process.exitStatus() != QProcess::NormalExit
        || process.exitCode() != 0)
        return -1;
    return Now() - start;
}

QString ProbeVideo(const QString& file)
{
    QProcess process;
    // -count_frames makes ffprobe decode the stream to count its frames, so this runs outside the
    // timed rounds.
    process.start("ffprobe", {"-v", "error", "-select_streams", "v", "-count_frames", "-show_entries",
                              "stream=codec_name,width,height,r_frame_rate,nb_read_frames,max_bit_rate", "-of",
                              "compact=p=0", file});
    process.waitForFinished(-1);
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

// Takes a copy, so sorting leaves the caller's list in round order. The list must not be empty; an
// even count gives the upper middle value, 3 for {1, 2, 3, 4}.
double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Text that is no number reads as 0 and is raised to 1, so there is at least one frame and one
    // round.
    const int frames = argc > 1 ? std::max(1, atoi(argv[1])) : 500;
    const int rounds = argc > 2 ? std::max(1, atoi(argv[2])) : 5;
    const QString ffmpeg = QStandardPaths::findExecutable("ffmpeg");
    if (ffmpeg.isEmpty()) {
        std::fprintf(stderr, "ffmpeg not found on the PATH\n");
        return 1;
    }
    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;
    const QString raw = dir.filePath("frames.bgr");
    const QString ours = dir.filePath("ours.mpg");
    const QString theirs = dir.filePath("ffmpeg.mpg");
    std::printf("Writing %d raw frames of %dx%d (%.0f MB)...\n", frames, FrameWidth, FrameHeight,
                static_cast<double>(frames) * FrameBytes / 1e6);
    if (!WriteRawFile(raw, frames))
        return 1;

    // One pass each to warm the file cache and the libraries, then alternate.
    RunOurs(raw, ours, std::min(frames, 50));
    RunFFmpeg(ffmpeg, raw, theirs);
    std::vector<double> oursTimes, theirTimes;
    double oursCpu = 0, theirCpu = 0;
    for (int r = 0; r < rounds; ++r) {
        const double cpu0 = CpuSeconds(RUSAGE_SELF);
        const double a = RunOurs(raw, ours, frames);
        const double cpu1 = CpuSeconds(RUSAGE_SELF);
        // Child time is counted only once a child has been waited for, which RunFFmpeg does before
        // returning. The counter adds up all children so far, including the warm-up, hence the
        // difference of two readings.
        const double child0 = CpuSeconds(RUSAGE_CHILDREN);
        const double b = RunFFmpeg(ffmpeg, raw, theirs);
        const double child1 = CpuSeconds(RUSAGE_CHILDREN);
        // Stopping here keeps a -1 out of the medians and minimums.
        if (a < 0 || b < 0) {
            std::fprintf(stderr, "a run failed\n");
            return 1;
        }
        oursTimes.push_back(a);
        theirTimes.push_back(b);
        oursCpu += cpu1 - cpu0;
        theirCpu += child1 - child0;
        std::printf("round %d: TqzMpegWrite %.3f s (cpu %.3f s), ffmpeg %.3f s (cpu %.3f s)\n", r + 1, a,
                    cpu1 - cpu0, b, child1 - child0);
    }
    const double a = Median(oursTimes), b = Median(theirTimes);
    const double aMin = *std::min_element(oursTimes.begin(), oursTimes.end());
    const double bMin = *std::min_element(theirTimes.begin(), theirTimes.end());
    std::printf("\nDVD preset, %d frames, %d rounds (best / median)\n", frames, rounds);
    std::printf("  TqzMpegWrite: %.3f / %.3f s  (%.1f frames/s best)  %lld bytes\n", aMin, a, frames / aMin,
                static_cast<long long>(QFileInfo(ours).size()));
    std::printf("  ffmpeg:       %.3f / %.3f s  (%.1f frames/s best)  %lld bytes\n", bMin, b, frames / bMin,
                static_cast<long long>(QFileInfo(theirs).size()));
    // Below 1 means our writer took less: 2 s against 4 s prints 0.50. The cpu ratio compares
    // totals over all rounds.
    std::printf("  ratio ours/ffmpeg: best %.2f, median %.2f; cpu time %.2f\n", aMin / bMin, a / b,
                oursCpu / theirCpu);
    std::printf("  ours:   %s\n", ProbeVideo(ours).toUtf8().constData());
    std::printf("  ffmpeg: %s\n", ProbeVideo(theirs).toUtf8().constData());
    return 0;
}
