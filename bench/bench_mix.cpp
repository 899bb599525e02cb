// Mixing many sounds into one 16-bit stereo 44.1 kHz WAV file: our mixer
// against the ffmpeg program's amix filter on the same inputs, in the same run.
//
//   bench_mix [inputs=600] [seconds=10]
//
// The inputs are sine tones of different frequencies written as WAV files into
// a temporary folder that is removed at the end.
#include "media/WaveFile.h"
#include "media/WaveFileMix.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr int Rate = 44100;
constexpr int Channels = 2;

double Seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

bool WriteTone(const QString& path, double frequency, int seconds, int amplitude)
{
    WaveFileWriter writer;
    if (!writer.Open(path, Rate, Channels, 16))
        return false;
    std::vector<std::int16_t> block(static_cast<std::size_t>(Rate) * Channels);
    for (int second = 0; second < seconds; ++second) {
        for (int i = 0; i < Rate; ++i) {
            const double t = static_cast<double>(second * Rate + i) / Rate;
            const auto v = static_cast<std::int16_t>(std::lround(amplitude * std::sin(2 * M_PI * frequency * t)));
            block[2 * static_cast<std::size_t>(i)] = v;
            block[2 * static_cast<std::size_t>(i) + 1] = v;
        }
        if (!writer.Write(block.data(), static_cast<std::int64_t>(block.size()) * 2))
            return false;
    }
    return writer.Close(NoStop);
}

// The mean absolute sample and the length in frames of a 16-bit WAV file.
bool Measure(const QString& path, double& meanAbs, std::int64_t& frames)
{
    TWaveIn in;
    in.SetFileName(path);
    PcmAudio pcm;
    QString error;
    if (!ReadInputToPcm(in, pcm, error))
        return false;
    double sum = 0;
    for (std::int16_t s : pcm.Samples)
        sum += std::abs(static_cast<int>(s));
    meanAbs = pcm.Samples.empty() ? 0 : sum / static_cast<double>(pcm.Samples.size());
    frames = pcm.FrameCount();
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int inputs = argc > 1 ? std::max(1, std::min(TqzWaveFileMix::MaxInputs, std::atoi(argv[1]))) : 600;
    const int seconds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 10;

    QTemporaryDir dir(QDir::tempPath() + "/bench_mix_XXXXXX");
    if (!dir.isValid()) {
        std::fprintf(stderr, "cannot create a temporary folder\n");
        return 1;
    }
    std::printf("%d inputs of %d s, 16-bit stereo %d Hz, in %s\n", inputs, seconds, Rate, qPrintable(dir.path()));

    auto start = std::chrono::steady_clock::now();
    QStringList files;
    // Quiet enough that 600 of them add up without clipping.
    const int amplitude = std::max(1, 30000 / inputs);
    for (int i = 0; i < inputs; ++i) {
        const QString path = dir.filePath(QStringLiteral("tone%1.wav").arg(i));
        if (!WriteTone(path, 110.0 + 3.7 * i, seconds, amplitude)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            return 1;
        }
        files << path;
    }
    std::printf("inputs written in %.2f s\n", Seconds(start));

    // Ours: every sound at 0 with the mixer's defaults (volume 100 %, background
    // 100 %, fades of 5 s), written to a WAV file.
    const QString ourFile = dir.filePath("ours.wav");
    double ourTime = 0;
    for (int run = 0; run < 2; ++run) {
        start = std::chrono::steady_clock::now();
        std::vector<std::unique_ptr<TqzWaveIn>> waveIns;
        auto mixer = std::make_unique<TqzWaveFileMix>();
        for (const QString& f : files) {
            waveIns.push_back(std::make_unique<TqzWaveIn>());
            waveIns.back()->SetFileName(f);
            mixer->AddInput(waveIns.back().get());
        }
        mixer->UpdateTimeLen();
        TWaveOut out;
        out.Input = mixer.get();
        out.FileName = ourFile;
        if (!out.Run()) {
            std::fprintf(stderr, "our mix failed: %s\n", qPrintable(out.ErrorText));
            return 1;
        }
        const double t = Seconds(start);
        std::printf("ours, run %d: %.3f s\n", run + 1, t);
        ourTime = run == 0 ? t : std::min(ourTime, t);
    }

    // The ffmpeg program's amix of the same inputs, without its normalisation so
    // that the levels compare; the filter graph goes through a script file.
    const QString ffmpeg = QStandardPaths::findExecutable("ffmpeg");
    double ffTime = 0;
    const QString ffFile = dir.filePath("ffmpeg.wav");
    if (ffmpeg.isEmpty()) {
        std::printf("ffmpeg not found: no reference\n");
    } else {
        QString graph;
        for (int i = 0; i < inputs; ++i)
            graph += QStringLiteral("[%1:a]").arg(i);
        graph += QStringLiteral("amix=inputs=%1:duration=longest:normalize=0[out]\n").arg(inputs);
        const QString script = dir.filePath("graph.txt");
        QFile scriptFile(script);
        if (!scriptFile.open(QIODevice::WriteOnly) || scriptFile.write(graph.toUtf8()) < 0) {
            std::fprintf(stderr, "cannot write the filter script\n");
            return 1;
        }
        scriptFile.close();
        QStringList args{"-v", "error", "-y"};
        for (const QString& f : files)
            args << "-i" << f;
        args << "-filter_complex_script" << script << "-map" << "[out]" << "-c:a" << "pcm_s16le" << ffFile;
        start = std::chrono::steady_clock::now();
        QProcess p;
        p.setProcessChannelMode(QProcess::ForwardedChannels);
        p.start(ffmpeg, args);
        if (!p.waitForFinished(-1) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
            std::fprintf(stderr, "ffmpeg failed\n");
            return 1;
        }
        ffTime = Seconds(start);
        std::printf("ffmpeg amix: %.3f s\n", ffTime);
    }

    double ourLevel = 0;
    double ffLevel = 0;
    std::int64_t ourFrames = 0;
    std::int64_t ffFrames = 0;
    if (Measure(ourFile, ourLevel, ourFrames))
        std::printf("ours:   %lld frames, mean |sample| %.1f\n", static_cast<long long>(ourFrames), ourLevel);
    if (!ffmpeg.isEmpty() && Measure(ffFile, ffLevel, ffFrames))
        std::printf("ffmpeg: %lld frames, mean |sample| %.1f\n", static_cast<long long>(ffFrames), ffLevel);
    if (ffTime > 0)
        std::printf("speed-up: %.1fx (best of ours %.3f s, ffmpeg %.3f s)\n", ffTime / ourTime, ourTime, ffTime);
    return 0;
}
