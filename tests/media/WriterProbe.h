#pragma once
// Helpers of the writer and runner tests: reading files back with the ffprobe
// and ffmpeg programs, making sound files of known length, and test frames.
#include "platform/Bitmap.h"
#include "tests/TestSupport.h"

#include <QByteArray>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

// The streams ffprobe finds in the file, with decoded frame counts
// (nb_read_frames); an empty array when it cannot read the file.
inline QJsonArray ProbeStreams(const QString& file, bool withData = false)
{
    QStringList args{"-v", "error", "-show_streams", "-count_frames", "-of", "json"};
    if (withData)
        args << "-show_data";
    QByteArray out;
    if (RunProgram("ffprobe", args << file, &out) != 0)
        return {};
    const qsizetype brace = out.indexOf('{');
    if (brace < 0)
        return {};
    return QJsonDocument::fromJson(out.mid(brace)).object().value("streams").toArray();
}

// The format section of ffprobe's report.
inline QJsonObject ProbeFormat(const QString& file)
{
    QByteArray out;
    if (RunProgram("ffprobe", {"-v", "error", "-show_format", "-of", "json", file}, &out) != 0)
        return {};
    const qsizetype brace = out.indexOf('{');
    if (brace < 0)
        return {};
    return QJsonDocument::fromJson(out.mid(brace)).object().value("format").toObject();
}

// The first stream of the type ("video", "audio"); empty when there is none.
inline QJsonObject FirstStream(const QJsonArray& streams, const QString& type)
{
    for (const QJsonValue& v : streams)
        if (v.toObject().value("codec_type").toString() == type)
            return v.toObject();
    return {};
}

inline int CountStreams(const QJsonArray& streams, const QString& type)
{
    int n = 0;
    for (const QJsonValue& v : streams)
        if (v.toObject().value("codec_type").toString() == type)
            ++n;
    return n;
}

// A field that ffprobe writes as a number or as text, as an integer.
inline qint64 IntField(const QJsonObject& o, const QString& name)
{
    const QJsonValue v = o.value(name);
    return v.isString() ? v.toString().toLongLong() : static_cast<qint64>(v.toDouble(-1));
}

inline double DoubleField(const QJsonObject& o, const QString& name)
{
    const QJsonValue v = o.value(name);
    return v.isString() ? v.toString().toDouble() : v.toDouble(-1);
}

// A stereo 440 Hz tone of the given length at 44.1 kHz, coded with the
// options given (e.g. {"-c:a", "mp2"}) or chosen by the file's extension.
inline bool MakeToneFile(const QString& file, double seconds, const QStringList& codecArgs = {})
{
    QStringList args{"-v", "error", "-y", "-f", "lavfi", "-i",
                     QString("sine=frequency=440:sample_rate=44100:duration=%1").arg(seconds), "-ac", "2"};
    args << codecArgs << file;
    return RunProgram("ffmpeg", args) == 0;
}

// A short video without sound.
inline bool MakeTestVideoFile(const QString& file, int frames, const QStringList& codecArgs = {})
{
    QStringList args{"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=64x48:rate=25", "-frames:v",
                     QString::number(frames)};
    args << codecArgs << file;
    return RunProgram("ffmpeg", args) == 0;
}

// Decodes the first `frames` pictures of the file into rows of blue, green,
// red bytes (no padding), top row first.
inline QByteArray DecodeFramesBgr(const QString& file, int frames, const QString& workDir)
{
    const QString raw = workDir + "/decoded.bgr";
    QFile::remove(raw);
    if (RunProgram("ffmpeg", {"-v", "error", "-y", "-i", file, "-frames:v", QString::number(frames), "-f",
                              "rawvideo", "-pix_fmt", "bgr24", raw})
        != 0)
        return {};
    return ReadTestFile(raw);
}

// The length in seconds of the file's first audio stream, decoded in full
// (-1 when it cannot be decoded).
inline double DecodedAudioSeconds(const QString& file, const QString& workDir)
{
    const QString raw = workDir + "/decoded.pcm";
    QFile::remove(raw);
    if (RunProgram("ffmpeg", {"-v", "error", "-y", "-i", file, "-map", "0:a:0", "-f", "s16le", "-ac", "1", "-ar",
                              "44100", raw})
        != 0)
        return -1;
    return ReadTestFile(raw).size() / 2 / 44100.0;
}

// A test picture: smooth colour ramps, a block that moves with the index and
// a little texture, so that encoders have real work and frames differ.
inline Bitmap MakeTestFrame(int width, int height, int index)
{
    Bitmap bmp(width, height, PixelFormat::pf24bit);
    const int bx = (index * 7) % std::max(1, width - width / 4);
    const int by = (index * 3) % std::max(1, height - height / 4);
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = bmp.ScanLine(y);
        for (int x = 0; x < width; ++x) {
            const bool block = x >= bx && x < bx + width / 4 && y >= by && y < by + height / 4;
            const int texture = ((x * 13 + y * 7 + index) % 17) - 8;
            row[3 * x + 0] = static_cast<std::uint8_t>(std::clamp(x * 255 / std::max(1, width - 1) + texture, 0, 255));
            row[3 * x + 1] = static_cast<std::uint8_t>(std::clamp(y * 255 / std::max(1, height - 1) + texture, 0, 255));
            row[3 * x + 2] = block ? 230 : static_cast<std::uint8_t>(60 + (index * 5) % 100);
        }
    }
    return bmp;
}

// The frame's pixels as tightly packed rows (the layout ffmpeg writes).
inline QByteArray PackedBgr(const Bitmap& bmp)
{
    QByteArray bytes;
    bytes.reserve(bmp.Width() * bmp.Height() * 3);
    for (int y = 0; y < bmp.Height(); ++y)
        bytes.append(reinterpret_cast<const char*>(bmp.ScanLine(y)), bmp.Width() * 3);
    return bytes;
}

// Mean absolute difference of two equally long byte strings (255 when the
// lengths differ).
inline double MeanAbsDiff(const QByteArray& a, const QByteArray& b)
{
    if (a.size() != b.size() || a.isEmpty())
        return 255;
    double sum = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        sum += std::abs(static_cast<int>(static_cast<std::uint8_t>(a[i])) - static_cast<std::uint8_t>(b[i]));
    return sum / static_cast<double>(a.size());
}
