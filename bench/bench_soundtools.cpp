// The sound tools against the ffmpeg program on the same inputs, in one run:
//  - merging MP3 pieces into one MP3 (ours: TMusicMerge) against ffmpeg's
//    concat demuxer re-encoding them with the same settings;
//  - joining WAV files (ours: JoinWaveFiles) against ffmpeg's concat demuxer
//    copying the samples;
//  - re-formatting a 44.1 kHz stereo 16-bit WAV file to 22.05 kHz mono 8-bit
//    (ours: ConvertWaveFormat) against ffmpeg's aresample.
//
//   bench_soundtools [pieces=20] [seconds=30]
#include "media/FFmpegRunner.h"
#include "media/Mp3ToWav.h"
#include "media/MusicMerge.h"
#include "media/SoundTools.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>

namespace {

// Makes sine-tone inputs with the ffmpeg program, then times three jobs, each done first by the
// project's own code and then by ffmpeg, and prints the ratio of each pair. The jobs run in order
// because the re-format reads the WAV file the join wrote. All files live in a temporary directory
// that is removed when main returns. A failure on the project's side ends the run with 1, while a
// missed target is only visible in the printed line.
double Seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

bool Ffmpeg(const QStringList& args)
{
    // Waits without a time limit, so a caller's clock covers the whole run, including process
    // start-up. It gives false when the program cannot start or exits with an error.
    QProcess process;
    process.start(QStringLiteral("ffmpeg"), QStringList{"-v", "error", "-y"} + args);
    return process.waitForFinished(-1) && process.exitCode() == 0;
}

bool Tone(const QString& file, int seconds, int frequency)
{
    // The sine source is mono, so -ac 2 makes it stereo; the file's extension picks MP3 or WAV.
    return Ffmpeg({"-f", "lavfi", "-i", QStringLiteral("sine=frequency=%1:sample_rate=44100:duration=%2").arg(frequency).arg(seconds),
                   "-ac", "2", file});
}

QString ConcatList(const QString& dir, const QStringList& files)
{
    // Each call overwrites the same list file. That works because Ffmpeg returns only after the
    // previous reader has finished.
    const QString list = dir + QStringLiteral("/list.txt");
    QFile f(list);
    if (!f.open(QIODevice::WriteOnly))
        return {};
    for (const QString& file : files)
        f.write("file '" + file.toUtf8() + "'\n");
    // Returning destroys the QFile, which flushes and closes the list before ffmpeg opens it.
    return list;
}

void Report(const char* name, double ours, double theirs, double target)
{
    // A ratio below 1 means ours was faster: 2.6 s against 2.0 s prints 1.30. A zero reference
    // time prints 0 instead of dividing.
    std::printf("%-28s ours %7.2f s   ffmpeg %7.2f s   ratio %.2f (target <= %.1f)\n", name, ours, theirs,
                theirs > 0 ? ours / theirs : 0.0, target);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int pieces = argc > 1 ? std::atoi(argv[1]) : 20;
    const int seconds = argc > 2 ? std::atoi(argv[2]) : 30;
    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;
    FFmpegPath = FindFFmpegProgram();
    QStringList mp3s, waves;
    for (int i = 0; i < pieces; ++i) {
        mp3s << dir.filePath(QStringLiteral("piece%1.mp3").arg(i));
        waves << dir.filePath(QStringLiteral("piece%1.wav").arg(i));
        // Piece 0 sounds at 220 Hz and piece 19 at 600 Hz; the MP3 and WAV of a piece share the
        // tone.
        if (!Tone(mp3s.back(), seconds, 220 + 20 * i) || !Tone(waves.back(), seconds, 220 + 20 * i)) {
            std::fprintf(stderr, "cannot make the inputs\n");
            return 1;
        }
    }

    auto t = std::chrono::steady_clock::now();
    TMusicMerge merge;
    merge.Files = mp3s;
    // Holds one empty entry for each music file, so both lists have the same length.
    merge.LyricFiles = QStringList(pieces, QString());
    merge.Output = dir.filePath(QStringLiteral("ours.mp3"));
    merge.OutputMp3 = true;
    merge.Quality = MergeQuality(1);
    if (!merge.JoinSound()) {
        std::fprintf(stderr, "merge failed: %s\n", qPrintable(merge.ErrorText));
        return 1;
    }
    const double oursMerge = Seconds(t);
    t = std::chrono::steady_clock::now();
    // The concat demuxer refuses absolute paths like these unless -safe is 0. Writing the list
    // falls inside ffmpeg's time.
    Ffmpeg({"-f", "concat", "-safe", "0", "-i", ConcatList(dir.path(), mp3s), "-acodec", "libmp3lame", "-ab", "192000",
            "-ar", "44100", "-ac", "2", dir.filePath(QStringLiteral("theirs.mp3"))});
    Report("MP3 merge", oursMerge, Seconds(t), 1.3);

    t = std::chrono::steady_clock::now();
    QString error;
    if (!JoinWaveFiles(waves, dir.filePath(QStringLiteral("ours.wav")), {}, nullptr, error)) {
        std::fprintf(stderr, "join failed: %s\n", qPrintable(error));
        return 1;
    }
    const double oursJoin = Seconds(t);
    t = std::chrono::steady_clock::now();
    Ffmpeg({"-f", "concat", "-safe", "0", "-i", ConcatList(dir.path(), waves), "-c", "copy",
            dir.filePath(QStringLiteral("theirs.wav"))});
    Report("WAV join", oursJoin, Seconds(t), 1.5);

    const QString joined = dir.filePath(QStringLiteral("ours.wav"));
    t = std::chrono::steady_clock::now();
    // Going from 4 bytes a frame to 1 at half the rate leaves an eighth of the data: 176400 bytes
    // a second become 22050.
    if (!ConvertWaveFormat(joined, dir.filePath(QStringLiteral("small.wav")), 1, 22050, 8, {}, error)) {
        std::fprintf(stderr, "re-format failed: %s\n", qPrintable(error));
        return 1;
    }
    const double oursFormat = Seconds(t);
    t = std::chrono::steady_clock::now();
    // Reads the same joined file as our side; pcm_u8 is used because 8-bit WAV samples are
    // unsigned.
    Ffmpeg({"-i", joined, "-af", "aresample=22050", "-ac", "1", "-acodec", "pcm_u8",
            dir.filePath(QStringLiteral("theirs_small.wav"))});
    Report("WAV re-format", oursFormat, Seconds(t), 1.0);
    return 0;
}
