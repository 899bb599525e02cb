#include "media/MusicMerge.h"

#include "media/FFmpegRunner.h"
#include "media/Mp3Encoder.h"
#include "media/TempFiles.h"
#include "platform/BesideFile.h"
#include "media/WaveFile.h"
#include "platform/Folders.h"
#include "platform/WriteFailure.h"

#include <QFile>
#include <QFileInfo>

namespace {

const TMergeQuality Qualities[] = {
    {256000, 48000, 1536000, 48000}, {192000, 44100, 1411000, 44100}, {128000, 44100, 1024000, 32000},
    {96000, 44100, 768000, 24000},   {64000, 32000, 705000, 22050},   {32000, 22050, 512000, 16000},
};


} // namespace

const TMergeQuality& MergeQuality(int tag)
{
    return Qualities[tag >= 0 && tag < 6 ? tag : 1];
}

bool TMusicMerge::JoinSound()
{
    Pieces.clear();
    ErrorText.clear();
    if (Files.size() < 2) {
        ErrorText = QStringLiteral("Please first add two or more music in the list.");
        return false;
    }
    if (Files.size() > MaxPieces) {
        ErrorText = QStringLiteral("At most %1 music files can be merged at a time.").arg(MaxPieces);
        return false;
    }
    if (IsOneOfFiles(Output, Files)) {
        ErrorText = QStringLiteral("The merged file cannot be one of the music files: ") + Output;
        return false;
    }
    for (const QString& file : Files)
        if (!QFileInfo(file).isFile()) {
            ErrorText = QStringLiteral("Merge music file: ") + file + QStringLiteral(" Failed! ");
            return false;
        }
    // The merge and its lyrics take their names together, once all of them
    // are written.
    TOutputGroup group;
    const QString side = group.Add(Output);
    if (side.isEmpty()) {
        ErrorText = group.ErrorText;
        return false;
    }
    // The side file is written for the output: the user's own name stands for
    // it in what went wrong.
    const auto failed = [this, &side](const QString& text) {
        ErrorText = text;
        NamedAsOutput(ErrorText, side, Output);
        return false;
    };
    // Every piece is decoded to PCM at the output's rate and the pieces are
    // joined in one pass; an MP3 output is encoded once from the join, so that
    // no piece adds an encoder's delay or padding of its own. The encoder takes
    // the sound as it is decoded, on a thread of its own.
    const int rate = OutputMp3 ? Quality.Mp3SampleRate : Quality.WavSampleRate;
    std::vector<qint64> lengths;
    if (OutputMp3) {
        TMp3FileWriter mp3;
        if (!mp3.Open(side, rate, 2, Quality.Mp3BitRate / 1000))
            return failed(QStringLiteral("Music merger failed!\n") + mp3.ErrorText);
        const TPcmSink sink = [&mp3](const char* data, int bytes, QString& why) {
            if (mp3.Write(data, bytes))
                return true;
            why = mp3.ErrorText;
            return false;
        };
        if (!JoinSoundFiles(Files, sink, rate, 2, lengths, Stop, ErrorText, OnProgress)) {
            mp3.Abandon();
            return failed(ErrorText);
        }
        if (!mp3.Close())
            return failed(QStringLiteral("Music merger failed!\n") + mp3.ErrorText);
    } else if (!JoinSoundFiles(Files, side, rate, 2, lengths, Stop, ErrorText, OnProgress)) {
        return failed(ErrorText);
    }
    qint64 start = 0;
    for (int i = 0; i < Files.size(); ++i) {
        Pieces.push_back({start, Files[i], i < LyricFiles.size() ? LyricFiles[i] : QString()});
        start += lengths[std::size_t(i)];
    }
    if (!WriteLyrics(group))
        return false;
    // A stop that came while the end was written keeps the older files.
    if (!group.Commit(Stop)) {
        ErrorText = group.ErrorText;
        return false;
    }
    return true;
}

QStringList TMusicMerge::LyricFilesOf(const QString& output)
{
    return {JoinedLrcFile(output), ChangeFileExt(output, QStringLiteral(".qzklok"))};
}

bool TMusicMerge::WriteLyrics(TOutputGroup& group)
{
    const QString title = QFileInfo(Output).completeBaseName();
    const QStringList files = LyricFilesOf(Output);
    const QString lrc = group.Add(files[0]);
    const QString klok = lrc.isEmpty() ? QString() : group.Add(files[1]);
    if (klok.isEmpty()) {
        ErrorText = group.ErrorText;
        return false;
    }
    if (WriteJoinedLrc(Pieces, lrc, title, QStringLiteral("Quorvel Zeviz Udova Vavud"), ErrorText)
        && WriteJoinedKlok(Pieces, klok, title, ErrorText))
        return true;
    // The parts stand for the user's files in what went wrong.
    NamedAsOutput(NamedAsOutput(ErrorText, lrc, files[0]), klok, files[1]);
    return false;
}
