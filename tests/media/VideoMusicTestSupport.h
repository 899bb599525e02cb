#pragma once
// Media fixtures made with the ffmpeg program, and probes of written files
// with ffprobe, for the tests of the slideshow's music, clips and soundtrack.
#include "media/KaraokeLyrics.h"
#include "platform/Bitmap.h"
#include "tests/TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>

inline bool HaveFFmpegTools()
{
    return !QStandardPaths::findExecutable(QStringLiteral("ffmpeg")).isEmpty()
           && !QStandardPaths::findExecutable(QStringLiteral("ffprobe")).isEmpty();
}

#define REQUIRE_FFMPEG()                                                                                   \
    do {                                                                                                   \
        if (!HaveFFmpegTools())                                                                            \
            GTEST_SKIP() << "the ffmpeg and ffprobe programs are needed";                                  \
    } while (0)

// Runs ffmpeg quietly with the arguments (after "-v error -y"); true when the
// output file exists afterwards.
inline bool MakeWithFFmpeg(const QStringList& args, const QString& output)
{
    QStringList all{QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y")};
    all << args << output;
    return RunProgram(QStringLiteral("ffmpeg"), all) == 0 && QFileInfo(output).size() > 0;
}

// A sine tone of the given length.
inline bool MakeTone(const QString& output, double seconds, int rate = 44100, int channels = 2,
                     const QStringList& extra = {})
{
    QStringList args{QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                     QStringLiteral("sine=frequency=440:sample_rate=%1:duration=%2").arg(rate).arg(seconds),
                     QStringLiteral("-ac"), QString::number(channels)};
    args << extra;
    return MakeWithFFmpeg(args, output);
}

// A long MP3 made cheaply: ffmpeg makes 30 s of bare frames (no tags, no
// Xing frame), which are repeated into the minutes asked of one valid stream,
// dir/name. "" when it cannot be made.
inline QString LongMp3(const QString& dir, const QString& name, int minutes)
{
    const QString piece = dir + QStringLiteral("/piece-30s.mp3");
    if (!QFileInfo::exists(piece)
        && !MakeTone(piece, 30.0, 44100, 2,
                     {QStringLiteral("-c:a"), QStringLiteral("libmp3lame"), QStringLiteral("-b:a"),
                      QStringLiteral("128k"), QStringLiteral("-write_xing"), QStringLiteral("0"),
                      QStringLiteral("-id3v2_version"), QStringLiteral("0"), QStringLiteral("-write_id3v1"),
                      QStringLiteral("0")}))
        return {};
    const QString file = dir + QLatin1Char('/') + name;
    if (!WriteTestFile(file, ReadTestFile(piece).repeated(minutes * 2)))
        return {};
    return file;
}

// The files beside the outputs in dir that work would leave: side files of
// ours (".~…", ".qz…") and temporary names.
inline QStringList LeftOvers(const QString& dir)
{
    return QDir(dir).entryList({QStringLiteral(".~*"), QStringLiteral(".qz*"), QStringLiteral("*.tmp"),
                                QStringLiteral("*.part*")},
                               QDir::Files | QDir::Hidden);
}

// One ffprobe value ("stream=codec_name" with the stream selector "a:0").
inline QString ProbeValue(const QString& file, const QString& entry, const QString& stream = QStringLiteral("a:0"))
{
    QByteArray out;
    QStringList args{QStringLiteral("-v"), QStringLiteral("error")};
    if (!stream.isEmpty())
        args << QStringLiteral("-select_streams") << stream;
    args << QStringLiteral("-show_entries") << entry << QStringLiteral("-of")
         << QStringLiteral("default=noprint_wrappers=1:nokey=1") << file;
    if (RunProgram(QStringLiteral("ffprobe"), args, &out) != 0)
        return QString();
    return QString::fromUtf8(out).trimmed().split(QLatin1Char('\n')).value(0).trimmed();
}

// The decoded length of the first audio stream in ms, from the samples that
// ffmpeg decodes (not from headers); -1 when it cannot be read.
inline double DecodedAudioMs(const QString& file)
{
    const double rate = ProbeValue(file, QStringLiteral("stream=sample_rate")).toDouble();
    QByteArray out;
    const int rc = RunProgram(QStringLiteral("ffprobe"),
                              {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-select_streams"),
                               QStringLiteral("a:0"), QStringLiteral("-show_entries"), QStringLiteral("frame=nb_samples"),
                               QStringLiteral("-of"), QStringLiteral("csv=p=0"), file},
                              &out);
    if (rc != 0 || rate <= 0)
        return -1;
    double samples = 0;
    for (const QByteArray& line : out.split('\n'))
        samples += line.trimmed().toDouble();
    return samples * 1000.0 / rate;
}

// Counts the pixels of a 24- or 32-bit bitmap inside rect that differ from
// colour by more than tolerance in some channel.
inline int CountDifferent(const Bitmap& bmp, int left, int top, int right, int bottom, int r, int g, int b,
                          int tolerance = 40)
{
    int count = 0;
    const int bytes = bmp.BytesPerPixel();
    for (int y = std::max(top, 0); y < std::min(bottom, bmp.Height()); ++y) {
        const std::uint8_t* p = bmp.ScanLine(y);
        for (int x = std::max(left, 0); x < std::min(right, bmp.Width()); ++x) {
            const std::uint8_t* q = p + std::size_t(x) * bytes;
            if (std::abs(q[0] - b) > tolerance || std::abs(q[1] - g) > tolerance || std::abs(q[2] - r) > tolerance)
                ++count;
        }
    }
    return count;
}

// A karaoke line of the given times whose words are the characters of text,
// sharing the time evenly.
inline TqzKLOKLineRcd KaraokeLine(int begin, int end, const QString& text)
{
    TqzKLOKLineRcd line;
    line.BeginTime = begin;
    line.EndTime = end;
    const int per = text.isEmpty() ? 0 : (end - begin) / static_cast<int>(text.size());
    for (const QChar c : text)
        line.Words.push_back(TqzKLOKWordRcd{QString(c), static_cast<std::uint16_t>(per)});
    line.WordCount = static_cast<int>(line.Words.size());
    line.Text = text;
    return line;
}
