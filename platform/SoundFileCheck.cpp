#include "platform/SoundFileCheck.h"

#include "platform/MessageBox.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string_view>

namespace {

constexpr qint64 HeadBytes = 64 * 1024;

std::uint8_t At(const QByteArray& b, qsizetype i)
{
    return static_cast<std::uint8_t>(b[i]);
}

// The length in bytes of the MPEG audio frame whose header starts at i, or 0
// when the four bytes there are no valid header (free bit rate included).
int MpegFrameLength(const QByteArray& b, qsizetype i)
{
    if (i + 4 > b.size() || At(b, i) != 0xFF || (At(b, i + 1) & 0xE0) != 0xE0)
        return 0;
    const int version = (At(b, i + 1) >> 3) & 3;  // 0 = 2.5, 2 = 2, 3 = 1
    const int layer = (At(b, i + 1) >> 1) & 3;    // 1 = III, 2 = II, 3 = I
    const int rateIndex = At(b, i + 2) >> 4;
    const int freqIndex = (At(b, i + 2) >> 2) & 3;
    if (version == 1 || layer == 0 || rateIndex == 0 || rateIndex == 15 || freqIndex == 3)
        return 0;
    static constexpr std::array<std::array<int, 15>, 5> Kbps{{
        {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448}, // MPEG 1 layer I
        {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},    // MPEG 1 layer II
        {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320},     // MPEG 1 layer III
        {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},    // MPEG 2, 2.5 layer I
        {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},         // MPEG 2, 2.5 layers II, III
    }};
    static constexpr int Hz[] = {44100, 48000, 32000};
    const bool mpeg1 = version == 3;
    const int table = mpeg1 ? 3 - layer : (layer == 3 ? 3 : 4);
    const int bitrate = Kbps[static_cast<size_t>(table)][static_cast<size_t>(rateIndex)] * 1000;
    const int rate = Hz[freqIndex] >> (mpeg1 ? 0 : version == 2 ? 1 : 2);
    const int padding = (At(b, i + 2) >> 1) & 1;
    if (layer == 3)
        return (12 * bitrate / rate + padding) * 4;
    return ((layer == 1 && !mpeg1) ? 72 : 144) * bitrate / rate + padding;
}

// The length of the ADTS frame at i, or 0.
int AdtsFrameLength(const QByteArray& b, qsizetype i)
{
    if (i + 7 > b.size() || At(b, i) != 0xFF || (At(b, i + 1) & 0xF6) != 0xF0 || ((At(b, i + 2) >> 2) & 0xF) > 12)
        return 0;
    const int length = ((At(b, i + 3) & 3) << 11) | (At(b, i + 4) << 3) | (At(b, i + 5) >> 5);
    return length >= 7 ? length : 0;
}

// A frame counts when the next one, or an ID3v1 tag, follows it at its
// length, or when it ends the file. `end` is where the file ends, counted in
// the bytes read; beyond the bytes read nothing can be checked.
bool FramesFollow(const QByteArray& b, qsizetype i, int (*length)(const QByteArray&, qsizetype), qint64 end)
{
    const int first = length(b, i);
    if (first == 0)
        return false;
    const qsizetype next = i + first;
    if (next + 4 <= b.size())
        return length(b, next) != 0 || std::memcmp(b.constData() + next, "TAG", 3) == 0;
    return next == end || (b.size() < end && next <= end);
}

// Skips an ID3v2 tag (or several) at the start.
qsizetype AfterId3(const QByteArray& b)
{
    qsizetype at = 0;
    while (at + 10 <= b.size() && std::memcmp(b.constData() + at, "ID3", 3) == 0) {
        std::uint32_t size = 0;
        for (int k = 6; k < 10; ++k) {
            if (At(b, at + k) & 0x80)
                return at;
            size = (size << 7) | At(b, at + k);
        }
        at += 10 + size + ((At(b, at + 5) & 0x10) ? 10 : 0);
    }
    return at;
}

} // namespace

SoundContent SoundContentOf(const QString& fileName)
{
    using namespace std::literals;
    QFile file(fileName);
    if (fileName.isEmpty() || !QFileInfo(fileName).isFile() || !file.open(QIODevice::ReadOnly))
        return SoundContent::None;
    const qint64 fileSize = file.size();
    QByteArray b = file.read(HeadBytes);
    // Tags as string views keep their zero bytes.
    auto is = [&b](qsizetype at, std::string_view tag) {
        const auto n = static_cast<qsizetype>(tag.size());
        return b.size() >= at + n && QByteArrayView(b).sliced(at, n) == QByteArrayView(tag.data(), n);
    };
    if ((is(0, "RIFF") || is(0, "RF64")) && is(8, "WAVE"))
        return SoundContent::Wave;
    if (is(0, "MThd") || (is(0, "RIFF") && is(8, "RMID")))
        return SoundContent::Midi;
    if (is(0, "\x30\x26\xB2\x75\x8E\x66\xCF\x11"sv))
        return SoundContent::Asf;
    if (is(0, "\x00\x00\x01\xBA"sv) || is(0, "\x00\x00\x01\xB3"sv))
        return SoundContent::MpegStream;
    if (is(0, "OggS"))
        return SoundContent::Ogg;
    if (is(0, "fLaC"))
        return SoundContent::Flac;
    if (is(4, "ftyp"))
        return SoundContent::Mp4;
    if (is(0, "FORM") && (is(8, "AIFF") || is(8, "AIFC")))
        return SoundContent::Aiff;

    // Frames of MPEG audio or ADTS, after any ID3v2 tag; a few junk bytes
    // before the first frame are allowed, as decoders skip them too.
    qsizetype start = AfterId3(b);
    qint64 end = fileSize;
    if (start > 0 && start >= b.size()) {
        // A tag longer than what was read (a cover picture): read on from its end.
        if (start >= fileSize || !file.seek(start))
            return SoundContent::None;
        b = file.read(HeadBytes);
        end = fileSize - start;
        start = 0;
    }
    const qsizetype stop = std::min<qsizetype>(b.size(), start + 4096);
    for (qsizetype i = start; i < stop; ++i) {
        if (At(b, i) != 0xFF)
            continue;
        if (FramesFollow(b, i, MpegFrameLength, end))
            return SoundContent::MpegAudio;
        if (FramesFollow(b, i, AdtsFrameLength, end))
            return SoundContent::Adts;
    }
    return SoundContent::None;
}

namespace {

// The files for which keep holds, in their order; the others are named in
// one warning over owner headed by one (a single file) or many.
QStringList KeepFiles(QWidget* owner, const QStringList& files, const std::function<bool(const QString&)>& keep,
                      const QString& one, const QString& many)
{
    QStringList kept;
    QStringList refused;
    for (const QString& file : files)
        (keep(file) ? kept : refused) << file;
    if (!refused.isEmpty()) {
        QStringList names;
        for (const QString& file : refused)
            names << QDir::toNativeSeparators(file);
        ShowMessage(owner, (refused.size() == 1 ? one : many) + QLatin1Char('\n') + names.join(QLatin1Char('\n')),
                    MsgIcon::Warning);
    }
    return kept;
}

} // namespace

QStringList KeepSoundFiles(QWidget* owner, const QStringList& files, bool chinese)
{
    return KeepFiles(owner, files, IsSoundFile,
                     chinese ? QString::fromUtf8("这个文件不是声音文件，没有添加：")
                             : QStringLiteral("This file is not a sound file and was not added:"),
                     chinese ? QString::fromUtf8("这些文件不是声音文件，没有添加：")
                             : QStringLiteral("These files are not sound files and were not added:"));
}

QStringList KeepWaveFiles(QWidget* owner, const QStringList& files)
{
    return KeepFiles(owner, files, [](const QString& file) { return SoundContentOf(file) == SoundContent::Wave; },
                     QString::fromUtf8("这个文件不是Wav声音文件，没有添加："),
                     QString::fromUtf8("这些文件不是Wav声音文件，没有添加："));
}
