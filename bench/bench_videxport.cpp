// Measures the enhanced video export to MP4 (album renderer offscreen, frame
// sink with caption and lyrics, MPEG writer) against the ffmpeg program
// encoding the same raw frames with the same settings, in one run; and the
// peak memory of albums of 5 and 20 photos.
//
//   bench_videxport [frames=250] [photos=20] [rounds=3]
//
// Other work on the machine moves single timings a lot, so the export and
// the reference take turns for a few rounds; the ratio is that of the best
// times (the least disturbed), beside the median of the rounds' ratios and
// the processor seconds each side used.
//
// The album: photos of 1280 x 720, 20 picture layers, a caption, LRC lyrics.
#include "album/AlbumModel.h"
#include "bench/BenchPicture.h"
#include "enhanced/AlbumDataWriter.h"
#include "enhanced/EnhancedDocument.h"
#include "enhanced/EnhancedTables.h"
#include "enhanced/VideoExportDriver.h"
#include "enhanced/WizardSettings.h"
#include "platform/Folders.h"
#include "platform/JpegImage.h"
#include "player/AlbumFrameSource.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include <sys/resource.h>

namespace {

double Now()
{
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// Processor seconds (user and system, all threads) of this process or of its
// finished children: unlike the clock, hardly moved by other work on the
// machine.
double CpuSeconds(int who)
{
    rusage usage{};
    getrusage(who, &usage);
    return usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec + usage.ru_stime.tv_usec / 1e6;
}

double PeakMiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;
}

struct Album {
    TEnhancedDocument Doc;
    TWizardSettings Settings;
    QString Folder;
};

void MakeAlbum(Album& album, int photos, const QString& folder)
{
    album.Folder = folder;
    QDir().mkpath(folder + "/program/Mask");
    QDir().mkpath(folder + "/program/Embellishment");
    Photos.assign(static_cast<std::size_t>(photos), TPhotoHeader1{});
    QStringList names;
    const Bitmap picture = MakeBenchPicture(1280, 720);
    JpegImage jpeg;
    jpeg.Encode(picture, 90);
    for (int i = 0; i < photos; ++i) {
        TPhotoHeader1& p = Photos[static_cast<std::size_t>(i)];
        p.Name.Set(QStringLiteral("Photo %1").arg(i + 1));
        p.Photo = jpeg.Bytes();
        p.Width = 1280;
        p.Height = 720;
        names << p.Name.Get();
    }
    PhotoCount = photos;
    album.Doc.SetPhotos(names);
    for (TPlaybackRow& row : album.Doc.LV1)
        row.Duration = QStringLiteral("2 s");
    album.Settings.ResetForMode(TWizardMode::Video, folder + "/program/");
    album.Settings.SpinEdit1 = 1280;
    album.Settings.SpinEdit2 = 720;
    album.Settings.SpinEdit3 = 100;
    album.Settings.SpinEdit9 = 1280;
    album.Settings.SpinEdit10 = 720;
    album.Settings.Edit1 = QStringLiteral("A summer album");
    album.Settings.Ck1 = true;
    album.Settings.Ck12 = false;
    for (int i = 0; i < 20; ++i) {
        const QString file = folder + QStringLiteral("/layer%1.bmp").arg(i);
        QImage image(80, 60, QImage::Format_RGB888);
        image.fill(QColor(20 * (i % 12), 200 - 8 * i, 90));
        image.save(file, "BMP");
        TSprinkleEntry layer;
        layer.Rcd = PlainSprinkleRcd(0);
        layer.Rcd.Ext.Set(SprinkleExt(file));
        layer.Rcd.Size = static_cast<std::int32_t>(QFileInfo(file).size());
        layer.Rcd.PosX = i % 9;
        layer.Rcd.ShowTime = TimingAtStart;
        layer.Rcd.HideTime = TimingCustom;
        layer.Rcd.HideTimeValue = 1000000;
        layer.Caption = file;
        album.Doc.AddLayer(layer);
    }
}

// The export of frames frames to out.mp4; the frames are also kept raw in
// raw (when given) for the reference. Seconds, or -1.
double Export(Album& album, int frames, const QString& out, const QString& lyrics, const QString& raw)
{
    TEnhancedVideoExport exporter;
    exporter.Settings.Edit9 = "25";
    exporter.Settings.SpinEdit9 = 1280;
    exporter.Settings.SpinEdit10 = 720;
    exporter.Settings.Ck30 = true;
    exporter.Settings.Edit14 = lyrics;
    exporter.SaveAlbumInfo = [&](const QString& dat, QString& error) {
        TAlbumDataWriter writer(album.Doc, album.Settings);
        writer.ProgramFolder = album.Folder + "/program/";
        const bool ok = writer.SaveAlbumInfo(dat, 1);
        error = writer.ErrorText;
        return ok;
    };
    exporter.MakeFrameSource = [](const TFrameSourceRequest&) {
        return std::unique_ptr<TAlbumFrameSource>(std::make_unique<TAlbumRendererFrameSource>(TAlbumRenderSettings{}));
    };
    exporter.FrameCount = [frames] {
        TVideoLength length;
        length.FrameCount = frames;
        length.VideoLengthMs = length.AlbumLengthMs = frames * 40;
        return length;
    };
    QFile rawFile(raw);
    if (!raw.isEmpty()) {
        rawFile.open(QIODevice::WriteOnly | QIODevice::Truncate);
        exporter.OnFrameWritten = [&](int) {
            const Bitmap& f = exporter.State.OutputFrame;
            for (int y = 0; y < f.Height(); ++y)
                rawFile.write(reinterpret_cast<const char*>(f.ScanLine(y)), f.Width() * 3);
        };
    }
    exporter.OnMessage = [](const QString& text, TExportMessage kind) {
        if (kind == TExportMessage::Error)
            std::fprintf(stderr, "%s\n", text.toUtf8().constData());
    };
    const double start = Now();
    if (!exporter.MakeMPEG(out, QString(), false, VideoKindMp4, 1280, 720, 25, 4000000, 128000, 44100))
        return -1;
    return Now() - start;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const int frames = argc > 1 ? std::max(10, atoi(argv[1])) : 250;
    const int photos = argc > 2 ? std::max(2, atoi(argv[2])) : 20;
    const int rounds = argc > 3 ? std::max(1, atoi(argv[3])) : 3;
    QTemporaryDir dir;
    const QString lyrics = dir.path() + "/song.lrc";
    {
        QFile f(lyrics);
        f.open(QIODevice::WriteOnly);
        f.write("[ar:Bench]\n[ti:Song]\n");
        for (int s = 0; s < frames / 25 + 2; ++s)
            f.write(QStringLiteral("[00:%1.00]Line number %2 of the song\n").arg(s, 2, 10, QLatin1Char('0')).arg(s).toUtf8());
    }

    // Memory: a small album, then the full one, each exported once.
    Album small;
    MakeAlbum(small, 5, dir.path() + "/small");
    Export(small, 50, dir.path() + "/small.mp4", lyrics, QString());
    const double smallPeak = PeakMiB();
    Album album;
    MakeAlbum(album, photos, dir.path() + "/album");
    const QString raw = dir.path() + "/frames.raw";
    const double ours = Export(album, frames, dir.path() + "/ours.mp4", lyrics, raw);
    const double bigPeak = PeakMiB();
    if (ours < 0) {
        std::fprintf(stderr, "export failed\n");
        return 1;
    }
    std::printf("frames %d, photos %d, 1280x720, 20 layers, caption, lyrics\n", frames, photos);
    // Without writing the raw frames: the export alone, then the reference.
    double bestOurs = 0, bestReference = 0, oursCpu = 0, referenceCpu = 0;
    std::vector<double> ratios;
    for (int round = 1; round <= rounds; ++round) {
        const double cpuBefore = CpuSeconds(RUSAGE_SELF);
        const double oursPlain = Export(album, frames, dir.path() + "/ours2.mp4", lyrics, QString());
        oursCpu += CpuSeconds(RUSAGE_SELF) - cpuBefore;
        if (oursPlain < 0) {
            std::fprintf(stderr, "export failed\n");
            return 1;
        }
        const double childCpuBefore = CpuSeconds(RUSAGE_CHILDREN);
        const double start = Now();
        QProcess ffmpeg;
        ffmpeg.start("ffmpeg", {"-v", "error", "-y", "-f", "rawvideo", "-pix_fmt", "bgr24", "-s", "1280x720", "-r",
                                "25", "-i", raw, "-c:v", "libx264", "-b:v", "4000k", "-g", "12", "-pix_fmt", "yuv420p",
                                dir.path() + "/ref.mp4"});
        ffmpeg.waitForFinished(-1);
        const double reference = Now() - start;
        referenceCpu += CpuSeconds(RUSAGE_CHILDREN) - childCpuBefore;
        std::printf("round %d: export %.2f s, ffmpeg %.2f s, ratio %.2f\n", round, oursPlain, reference,
                    oursPlain / reference);
        bestOurs = round == 1 ? oursPlain : std::min(bestOurs, oursPlain);
        bestReference = round == 1 ? reference : std::min(bestReference, reference);
        ratios.push_back(oursPlain / reference);
    }
    std::sort(ratios.begin(), ratios.end());
    const std::size_t mid = ratios.size() / 2;
    const double median = ratios.size() % 2 ? ratios[mid] : (ratios[mid - 1] + ratios[mid]) / 2;
    std::printf("export (render + sink + encode): best %.2f s (%.1f fps)\n", bestOurs, frames / bestOurs);
    std::printf("ffmpeg encoding the same raw frames: best %.2f s\n", bestReference);
    std::printf("ratio: %.2f (best against best; median of the rounds %.2f)\n", bestOurs / bestReference, median);
    std::printf("processor time: export %.2f s, ffmpeg %.2f s (ratio %.2f)\n", oursCpu, referenceCpu,
                oursCpu / referenceCpu);
    std::printf("peak memory: %.0f MiB after 5 photos, %.0f MiB after %d photos\n", smallPeak, bigPeak, photos);
    return 0;
}
