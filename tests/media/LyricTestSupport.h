#pragma once
// A music player stand-in for the lyric tools: a position the test moves by
// hand, and a log of what the tools asked of it.
#include "media/KaraokeTiming.h"
#include "media/LyricForms.h"
#include "media/LyricLookup.h"

#include "tests/TestSupport.h"

#include <QBuffer>
#include <QImage>
#include <QRegularExpression>
#include <QString>

#include <cstdint>
#include <utility>

#include <vector>

class FakeMusic : public TKaraokeTransport {
public:
    int Pos = 0;
    int Len = 100000;
    bool IsPlaying = false;
    bool Stream = false;
    std::vector<int> Seeks;
    std::vector<int> Frequencies;

    int Position() override { return Pos; }
    int Length() override { return Len; }
    bool Playing() override { return IsPlaying; }
    bool Play() override
    {
        IsPlaying = true;
        return true;
    }
    void Pause() override { IsPlaying = false; }
    void Seek(int ms) override
    {
        Pos = ms;
        Seeks.push_back(ms);
    }
    bool StreamMode() override { return Stream; }
    void SetFrequency(int hz) override { Frequencies.push_back(hz); }
};

// The program's messages for lyric files it does not read, for the life of
// the object (the program installs them at start).
class LyricRefusalMessages {
public:
    LyricRefusalMessages() { InstallLyricRefusalMessages(); }
    ~LyricRefusalMessages() { RegisterLyricRefusalReport({}); }
    LyricRefusalMessages(const LyricRefusalMessages&) = delete;
    LyricRefusalMessages& operator=(const LyricRefusalMessages&) = delete;
};

// A small PNG picture, the bytes a picture under a lyrics name holds.
inline QByteArray PngBytes()
{
    QImage picture(16, 16, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    return bytes;
}

// Start times in ms and texts of the cues of a SubRip text, read here without
// the system's reader.
inline std::vector<std::pair<std::int64_t, QString>> SrtCues(const QString& text)
{
    std::vector<std::pair<std::int64_t, QString>> cues;
    static const QRegularExpression cue(R"((\d+):(\d\d):(\d\d),(\d\d\d) --> [^\r\n]*\r?\n([^\r\n]*))");
    auto it = cue.globalMatch(text);
    while (it.hasNext()) {
        const auto m = it.next();
        const std::int64_t ms = m.captured(1).toLongLong() * 3600000 + m.captured(2).toLongLong() * 60000 +
                                m.captured(3).toLongLong() * 1000 + m.captured(4).toLongLong();
        cues.emplace_back(ms, m.captured(5));
    }
    return cues;
}


// The cues ffmpeg's LRC reader finds in an LRC file, converted to SubRip;
// empty (with the reason in error) when ffmpeg fails.
inline std::vector<std::pair<std::int64_t, QString>> FfmpegLrcCues(const QString& lrcFile, QString* error = nullptr)
{
    const QString srt = lrcFile + QStringLiteral(".srt");
    QByteArray output;
    if (RunProgram(QStringLiteral("ffmpeg"), {"-v", "error", "-y", "-f", "lrc", "-i", lrcFile, srt}, &output) != 0) {
        if (error)
            *error = QString::fromUtf8(output);
        return {};
    }
    return SrtCues(QString::fromUtf8(ReadTestFile(srt)));
}
