// Measures slideshow videos made from an album against the ffmpeg program
// encoding the same frames with the same settings, in one run:
//   - an MP4 slideshow of 20 photos at 1280 x 720;
//   - a DVD program stream of 20 photos with music (MP2 packets copied).
// The slideshow side decodes the photos, draws the holds and cross-fades and
// encodes; the ffmpeg side only reads the finished frames from a raw file
// (-f rawvideo -pix_fmt bgr24) and encodes them, so the ratio shows what the
// drawing costs on top of the encoding.
//
// Each slideshow runs in a child process of its own, which reports its time
// and its peak resident memory; the album sizes 10 and 20 show whether the
// memory grows with the photo count.
//
//   bench_slideshow [photos=20]
#include "album/AlbumModel.h"
#include "platform/Bitmap.h"
#include "platform/JpegImage.h"
#include "slideshow/SlideshowMpeg.h"
#include "slideshow/SlideshowVideo.h"
#include "slideshow/TransitionRenderer.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <sys/resource.h>

namespace {

constexpr int Fps = 25;
constexpr int SecondsPerPhoto = 1;
constexpr double TransitionSeconds = 0.4;
constexpr int Mp4Width = 1280;
constexpr int Mp4Height = 720;
constexpr int Mp4BitRate = 4000000;  // bit/s
constexpr int DvdWidth = 720;
constexpr int DvdHeight = 576;

double Now()
{
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

long PeakKb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// An album of photos 1280 x 720: smooth colour fields and texture, each
// photo its own colours, so that decoding and encoding have real work.
bool MakeAlbum(int photos)
{
    NewAlbumModel();
    SetStartupHeaderDefaults(AlbumHeader);
    AlbumHeader.TransitionMode = 21;  // the cross-fade for all
    Bitmap bmp(Mp4Width, Mp4Height, PixelFormat::pf24bit);
    for (int k = 0; k < photos; ++k) {
        for (int y = 0; y < Mp4Height; ++y) {
            std::uint8_t* row = bmp.ScanLine(y);
            for (int x = 0; x < Mp4Width; ++x) {
                const double u = static_cast<double>(x) / Mp4Width, v = static_cast<double>(y) / Mp4Height;
                const int texture = ((x * 31 + y * 17 + k) * 2654435761u >> 28) & 7;
                row[3 * x + 0] = static_cast<std::uint8_t>(std::clamp(
                    static_cast<int>(128 + 100 * std::sin(6.0 * u + 2.0 * v + k)) + texture, 0, 255));
                row[3 * x + 1] = static_cast<std::uint8_t>(std::clamp(
                    static_cast<int>(128 + 90 * std::cos(4.0 * v - 3.0 * u + 0.7 * k)) + texture, 0, 255));
                row[3 * x + 2] = static_cast<std::uint8_t>(std::clamp(
                    static_cast<int>(110 + 80 * std::sin(5.0 * (u + v) + 1.3 * k)) + texture, 0, 255));
            }
        }
        JpegImage jpeg;
        if (!jpeg.Encode(bmp, 90))
            return false;
        TPhotoHeader1 photo;
        photo.Name.Set(QStringLiteral("Photo %1").arg(k + 1));
        photo.Photo = jpeg.Bytes();
        photo.Width = Mp4Width;
        photo.Height = Mp4Height;
        if (AppendPhoto(std::move(photo)) < 0)
            return false;
    }
    AlbumHeader.PhotoCount = PhotoCount;
    return true;
}

void SetUpVideo(TSlideshowVideo& video, bool dvd)
{
    TSlideshowVideoSettings& s = video.Settings;
    s.Width = dvd ? DvdWidth : Mp4Width;
    s.Height = dvd ? DvdHeight : Mp4Height;
    s.Fps = Fps;
    s.SecondsPerPhoto = SecondsPerPhoto;
    s.TransitionSeconds = TransitionSeconds;
    s.Quality = 2;
}

TSlideshowMpegOptions MpegOptions(bool dvd, const QString& music)
{
    TSlideshowMpegOptions options;
    if (dvd) {
        options.VideoType = MpegTypeDvd;
        options.Aspect = AspectScanLines;  // drawn at the disc's own size
        options.AudioFile = music;
        options.HasAudio = true;
    } else {
        options.VideoType = MpegTypeMp4;
        options.Width = Mp4Width;
        options.Height = Mp4Height;
        options.Fps = Fps;
        options.BitRate = Mp4BitRate;
    }
    return options;
}

// The child: one slideshow, timed; prints "seconds frames peakKbBefore peakKbAfter".
int RunChild(bool dvd, int photos, const QString& music, const QString& out)
{
    if (!MakeAlbum(photos))
        return 2;
    const long before = PeakKb();
    TkdPicMovieunit movie;
    TSlideshowVideo video(movie);
    SetUpVideo(video, dvd);
    QString error;
    const double start = Now();
    if (MakeSlideshowMpeg(video, MpegOptions(dvd, music), out, error) != TSlideshowMpegResult::Written) {
        std::fprintf(stderr, "slideshow failed: %s\n", error.toUtf8().constData());
        return 3;
    }
    const double seconds = Now() - start;
    std::printf("%.3f %lld %ld %ld\n", seconds, static_cast<long long>(video.FramesWritten), before, PeakKb());
    return 0;
}

struct ChildResult {
    double Seconds = -1;
    long long Frames = 0;
    long PeakBeforeKb = 0;
    long PeakKb = 0;
};

ChildResult Child(const QString& self, bool dvd, int photos, const QString& music, const QString& out)
{
    ChildResult r;
    QProcess p;
    p.setProcessChannelMode(QProcess::SeparateChannels);
    p.setStandardInputFile(QProcess::nullDevice());
    p.start(self, {"--child", dvd ? "dvd" : "mp4", QString::number(photos), music, out});
    if (!p.waitForStarted() || !p.waitForFinished(-1) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        std::fprintf(stderr, "child failed: %s\n", p.readAllStandardError().constData());
        return r;
    }
    const QStringList f = QString::fromUtf8(p.readAllStandardOutput()).trimmed().split(' ');
    if (f.size() == 4) {
        r.Seconds = f[0].toDouble();
        r.Frames = f[1].toLongLong();
        r.PeakBeforeKb = f[2].toLong();
        r.PeakKb = f[3].toLong();
    }
    return r;
}

// Writes the frames of the slideshow, as drawn, to a raw file.
class RawSink : public TSlideshowFrameSink {
public:
    explicit RawSink(QFile& file) : File(file) {}
    bool WriteFrame(const Bitmap& frame) override
    {
        for (int y = 0; y < frame.Height(); ++y) {
            const qint64 bytes = static_cast<qint64>(frame.Width()) * 3;
            if (File.write(reinterpret_cast<const char*>(frame.ScanLine(y)), bytes) != bytes)
                return false;
        }
        return true;
    }
    QFile& File;
};

long long DumpFrames(bool dvd, int photos, const QString& raw)
{
    if (!MakeAlbum(photos))
        return -1;
    QFile file(raw);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return -1;
    TkdPicMovieunit movie;
    TSlideshowVideo video(movie);
    SetUpVideo(video, dvd);
    RawSink sink(file);
    if (!video.Render(sink))
        return -1;
    return video.FramesWritten;
}

double RunFFmpeg(const QString& ffmpeg, const QStringList& args)
{
    const double start = Now();
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(ffmpeg, args);
    if (!process.waitForStarted() || !process.waitForFinished(-1) || process.exitStatus() != QProcess::NormalExit
        || process.exitCode() != 0)
        return -1;
    return Now() - start;
}

// The ffmpeg program with the writer's settings: the encoder the MP4
// container takes by default (H.264), the bit rate, 12-frame groups; the
// DVD preset's rates, buffer and packets, with the music's packets copied.
QStringList FFmpegArgs(bool dvd, const QString& raw, const QString& music, const QString& out)
{
    QStringList args{"-v", "error", "-y", "-f", "rawvideo", "-pix_fmt", "bgr24", "-s",
                     QString("%1x%2").arg(dvd ? DvdWidth : Mp4Width).arg(dvd ? DvdHeight : Mp4Height), "-r",
                     QString::number(Fps), "-i", raw};
    if (dvd)
        args << "-i" << music << "-map" << "0:v" << "-map" << "1:a" << "-c:a" << "copy" << "-shortest" << "-c:v"
             << "mpeg2video" << "-pix_fmt" << "yuv420p" << "-b:v" << "6000000" << "-maxrate" << "9000000"
             << "-minrate" << "0" << "-bufsize" << "1835008" << "-g" << "12" << "-bf" << "2" << "-f" << "dvd"
             << "-packetsize" << "2048" << "-muxrate" << "10080000" << out;
    else
        args << "-c:v" << "libx264" << "-pix_fmt" << "yuv420p" << "-b:v" << QString::number(Mp4BitRate) << "-g"
             << "12" << "-f" << "mp4" << out;
    return args;
}

QString Probe(const QString& file)
{
    QProcess process;
    process.start("ffprobe", {"-v", "error", "-count_frames", "-show_entries",
                              "stream=codec_name,width,height,r_frame_rate,nb_read_frames", "-of", "compact=p=0",
                              file});
    process.waitForFinished(-1);
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed().replace('\n', QStringLiteral("; "));
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc == 6 && std::strcmp(argv[1], "--child") == 0)
        return RunChild(std::strcmp(argv[2], "dvd") == 0, std::atoi(argv[3]), QString::fromLocal8Bit(argv[4]),
                        QString::fromLocal8Bit(argv[5]));

    const int photos = argc > 1 ? std::max(2, std::atoi(argv[1])) : 20;
    const QString ffmpeg = QStandardPaths::findExecutable("ffmpeg");
    if (ffmpeg.isEmpty()) {
        std::fprintf(stderr, "ffmpeg not found on the PATH\n");
        return 1;
    }
    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;
    const QString self = QCoreApplication::applicationFilePath();
    const QString music = dir.filePath("music.mp2");
    const double musicSeconds = photos * (SecondsPerPhoto + TransitionSeconds) + 5;
    if (RunFFmpeg(ffmpeg, {"-v", "error", "-y", "-f", "lavfi", "-i",
                           QString("sine=frequency=440:sample_rate=48000:duration=%1").arg(musicSeconds), "-ac",
                           "2", "-c:a", "mp2", "-b:a", "224k", music})
        < 0)
        return 1;

    for (const bool dvd : {false, true}) {
        const char* name = dvd ? "DVD MPEG with music" : "MP4 1280x720";
        const QString raw = dir.filePath("frames.bgr");
        const QString ours = dir.filePath(dvd ? "ours.mpg" : "ours.mp4");
        const QString theirs = dir.filePath(dvd ? "ffmpeg.mpg" : "ffmpeg.mp4");
        const long long frames = DumpFrames(dvd, photos, raw);
        if (frames <= 0)
            return 1;
        // Warm the file cache and the libraries once, then measure.
        RunFFmpeg(ffmpeg, FFmpegArgs(dvd, raw, music, theirs));
        const double b = RunFFmpeg(ffmpeg, FFmpegArgs(dvd, raw, music, theirs));
        const ChildResult a = Child(self, dvd, photos, music, ours);
        const ChildResult half = Child(self, dvd, photos / 2, music, dir.filePath(dvd ? "half.mpg" : "half.mp4"));
        QFile::remove(raw);
        if (a.Seconds < 0 || b < 0 || half.Seconds < 0)
            return 1;
        std::printf("\n%s, %d photos, %lld frames\n", name, photos, frames);
        std::printf("  slideshow: %.3f s (%.1f frames/s), %lld frames, %lld bytes\n", a.Seconds, a.Frames / a.Seconds,
                    a.Frames, static_cast<long long>(QFileInfo(ours).size()));
        std::printf("  ffmpeg:    %.3f s (%.1f frames/s) on the finished raw frames, %lld bytes\n", b, frames / b,
                    static_cast<long long>(QFileInfo(theirs).size()));
        std::printf("  ratio slideshow/ffmpeg: %.2f\n", a.Seconds / b);
        std::printf("  peak memory: %d photos %ld KB (album loaded %ld KB), %d photos %ld KB (album loaded %ld KB)\n",
                    photos / 2, half.PeakKb, half.PeakBeforeKb, photos, a.PeakKb, a.PeakBeforeKb);
        std::printf("  ours:   %s\n", Probe(ours).toUtf8().constData());
        std::printf("  ffmpeg: %s\n", Probe(theirs).toUtf8().constData());
    }
    return 0;
}
