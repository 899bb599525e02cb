#include "media/SoundTools.h"

#include "album/qzPlayer.h"
#include "media/FFmpegRunner.h"
#include "media/KaraokeLyrics.h"
#include "media/LrcLyrics.h"
#include "media/Mp3ToWav.h"
#include "media/TempFiles.h"
#include "media/TextFiles.h"
#include "media/WaveFile.h"
#include "platform/AudioDecoder.h"
#include "platform/BesideFile.h"
#include "platform/Folders.h"
#include "platform/SoundFileCheck.h"
#include "platform/WriteFailure.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

namespace {

// The block copied at a time.
constexpr qint64 CopyBlockBytes = qint64(1) << 20;
// The sound decoded at a time between two looks at the stop: about a second
// and a half of CD sound, which a loaded machine decodes in well under a
// second.
constexpr int DecodedBlockBytes = 1 << 18;

QString LowerExt(const QString& fileName)
{
    return QLatin1Char('.') + QFileInfo(fileName).suffix().toLower();
}

bool Stopped(const std::atomic<bool>* stop)
{
    return stop && stop->load();
}

// The 28-bit syncsafe size of an ID3v2 header (bytes 6 to 9).
qint64 Id3v2Size(const QByteArray& header)
{
    const auto* h = reinterpret_cast<const unsigned char*>(header.constData());
    return (qint64(h[6] & 0x7F) << 21) | (qint64(h[7] & 0x7F) << 14) | (qint64(h[8] & 0x7F) << 7) | (h[9] & 0x7F);
}

// Reads the whole of an open file block by block, asking stop between blocks.
bool ReadWhole(QFile& file, QByteArray& bytes, const std::atomic<bool>* stop)
{
    const qint64 size = file.size();
    bytes.resize(size);
    qint64 done = 0;
    while (done < size) {
        if (Stopped(stop))
            return false;
        const qint64 got = file.read(bytes.data() + done, std::min(size - done, CopyBlockBytes));
        if (got <= 0)
            return false;
        done += got;
    }
    return true;
}

// What sets an MP3 file's frames apart from the first file's, as the join's
// refusal names it: "（this；第一个文件：first）" with only the layer, rate and
// channel count that differ; "" when they agree.
QString Mp3FormatDifference(const TMp3Layout& layout, const TMp3Layout& first)
{
    static const char* const LayerNames[] = {"?", "I", "II", "III"};
    const auto layer = [](int n) {
        return QStringLiteral("MPEG Layer ") + QLatin1String(LayerNames[n >= 1 && n <= 3 ? n : 0]);
    };
    QStringList mine, theirs;
    if (layout.Layer != first.Layer) {
        mine << layer(layout.Layer);
        theirs << layer(first.Layer);
    }
    if (layout.SampleRate != first.SampleRate) {
        mine << QStringLiteral("%1 Hz").arg(layout.SampleRate);
        theirs << QStringLiteral("%1 Hz").arg(first.SampleRate);
    }
    if (layout.Channels != first.Channels) {
        mine << QStringLiteral("%1声道").arg(layout.Channels);
        theirs << QStringLiteral("%1声道").arg(first.Channels);
    }
    if (mine.isEmpty())
        return {};
    return QStringLiteral("（") + mine.join(QStringLiteral("，")) + QStringLiteral("；第一个文件：")
           + theirs.join(QStringLiteral("，")) + QStringLiteral("）");
}

// A layer III frame of the format in header (the four header bytes of a frame
// of sound) that carries no sound, only a Xing header (an "Info" header for
// a stream of one bit rate) with the stream's frame count and its byte count
// (this frame's bytes included). Empty when the header is not layer III.
QByteArray Mp3InfoFrame(std::uint32_t header, int channels, qint64 frames, qint64 audioBytes, bool oneBitRate)
{
    const int version = (header >> 19) & 3;  // 3 MPEG-1, 2 MPEG-2, 0 MPEG-2.5
    const int layer = (header >> 17) & 3;    // 1 layer III
    const int rateIndex = (header >> 10) & 3;
    if (layer != 1 || version == 1 || rateIndex == 3)
        return {};
    static const int Rates[3][3] = {{11025, 12000, 8000}, {22050, 24000, 16000}, {44100, 48000, 32000}};
    const bool mpeg1 = version == 3;
    const int rate = Rates[version == 0 ? 0 : version - 1][rateIndex];
    static const int Mpeg1Kbps[15] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320};
    static const int Mpeg2Kbps[15] = {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160};
    const int* kbps = mpeg1 ? Mpeg1Kbps : Mpeg2Kbps;
    const int sideInfo = mpeg1 ? (channels == 1 ? 17 : 32) : (channels == 1 ? 9 : 17);
    const int needed = 4 + sideInfo + 16;
    const auto frameBytes = [&](int index) { return (mpeg1 ? 144 : 72) * kbps[index] * 1000 / rate; };
    // The first file's bit rate when its frame holds the header, else the
    // lowest that does.
    int index = int((header >> 12) & 15);
    if (index < 1 || index > 14 || frameBytes(index) < needed) {
        index = 1;
        while (index < 14 && frameBytes(index) < needed)
            ++index;
    }
    const int size = frameBytes(index);
    // No CRC and no padding byte; the rest of the header stays the first file's.
    const std::uint32_t head = (header & ~0xF200u) | (std::uint32_t(index) << 12) | 0x10000u;
    QByteArray frame(size, '\0');
    auto put32 = [&frame](int at, std::uint32_t value) {
        for (int i = 0; i < 4; ++i)
            frame[at + i] = static_cast<char>(value >> (24 - 8 * i));
    };
    put32(0, head);
    int at = 4 + sideInfo;
    std::memcpy(frame.data() + at, oneBitRate ? "Info" : "Xing", 4);
    put32(at + 4, 3);  // frame and byte counts follow
    put32(at + 8, static_cast<std::uint32_t>(std::clamp<qint64>(frames, 0, 0xFFFFFFFFLL)));
    put32(at + 12, static_cast<std::uint32_t>(std::clamp<qint64>(audioBytes + size, 0, 0xFFFFFFFFLL)));
    return frame;
}

// One MPEG audio frame header (version, layer, rate, size), read from four
// bytes; Valid is false for anything a decoder would not take as a frame.
struct TMpegFrameHeader {
    bool Valid = false;
    std::uint32_t Bits = 0;
    int Kbps = 0;
    int Bytes = 0;
    int Samples = 0;
    bool Mono = false;
};

TMpegFrameHeader ReadMpegFrameHeader(const unsigned char* p)
{
    TMpegFrameHeader h;
    h.Bits = (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
    const int version = (h.Bits >> 19) & 3;  // 3 MPEG-1, 2 MPEG-2, 0 MPEG-2.5
    const int layerBits = (h.Bits >> 17) & 3; // 3 layer I, 2 layer II, 1 layer III
    const int rateIndex = (h.Bits >> 12) & 15;
    const int sampleIndex = (h.Bits >> 10) & 3;
    if ((h.Bits & 0xFFE00000u) != 0xFFE00000u || version == 1 || layerBits == 0 || rateIndex == 0 || rateIndex == 15
        || sampleIndex == 3)
        return h;
    static const int Kbps[2][3][15] = {
        {{0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},
         {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},
         {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320}},
        {{0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},
         {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},
         {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160}}};
    static const int Rates[3][3] = {{44100, 48000, 32000}, {22050, 24000, 16000}, {11025, 12000, 8000}};
    const bool mpeg1 = version == 3;
    const int layer = 4 - layerBits;
    const int rate = Rates[mpeg1 ? 0 : version == 2 ? 1 : 2][sampleIndex];
    const int padding = (h.Bits >> 9) & 1;
    h.Kbps = Kbps[mpeg1 ? 0 : 1][layer - 1][rateIndex];
    if (layer == 1) {
        h.Bytes = (12 * h.Kbps * 1000 / rate + padding) * 4;
        h.Samples = 384;
    } else {
        const int perKbit = layer == 3 && !mpeg1 ? 72 : 144;
        h.Bytes = perKbit * h.Kbps * 1000 / rate + padding;
        h.Samples = layer == 3 && !mpeg1 ? 576 : 1152;
    }
    h.Mono = (h.Bits >> 6 & 3) == 3;
    h.Valid = true;
    return h;
}

// The frames of sound of one file as they go into a joined stream: runs of
// bytes that hold whole frames and nothing else.
struct TMp3FrameRuns {
    std::vector<std::pair<qint64, qint64>> Runs;  // offset, length
    qint64 Frames = 0;
    qint64 Bytes = 0;
    int FirstKbps = 0;
    int OtherKbps = 0;  // a bit rate other than the first one's, 0 when none
};

// Walks the frames of sound between layout.AudioStart and layout.AudioEnd.
// A frame counts when its header has the stream's version, layer, rate and
// channel count and another such header follows it at once (or it ends the
// sound): bytes of damage that happen to look like a header, and a frame cut
// short, whose stated length runs into the next one, are left out with the
// rest of the damage. The joined stream holds exactly the frames counted
// here, which is what its Xing/Info frame then announces.
TMp3FrameRuns ListMp3Frames(const QByteArray& bytes, const TMp3Layout& layout)
{
    TMp3FrameRuns out;
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.constData());
    const qint64 end = std::min<qint64>(layout.AudioEnd, bytes.size());
    if (layout.AudioStart < 0 || layout.AudioStart + 4 > end)
        return out;
    const TMpegFrameHeader first = ReadMpegFrameHeader(data + layout.AudioStart);
    if (!first.Valid)
        return out;
    constexpr std::uint32_t SameStream = 0xFFFE0C00u;  // sync, version, layer, sample rate
    const auto fits = [&](qint64 at) {
        if (at + 4 > end)
            return TMpegFrameHeader{};
        TMpegFrameHeader h = ReadMpegFrameHeader(data + at);
        if (!h.Valid || (h.Bits & SameStream) != (first.Bits & SameStream) || h.Mono != first.Mono
            || at + h.Bytes > end)
            h.Valid = false;
        return h;
    };
    out.FirstKbps = first.Kbps;
    qint64 at = layout.AudioStart;
    while (at + 4 <= end) {
        const TMpegFrameHeader h = fits(at);
        if (!h.Valid || (at + h.Bytes != end && !fits(at + h.Bytes).Valid)) {
            ++at;
            continue;
        }
        if (!out.Runs.empty() && out.Runs.back().first + out.Runs.back().second == at)
            out.Runs.back().second += h.Bytes;
        else
            out.Runs.emplace_back(at, h.Bytes);
        ++out.Frames;
        out.Bytes += h.Bytes;
        if (h.Kbps != first.Kbps && out.OtherKbps == 0)
            out.OtherKbps = h.Kbps;
        at += h.Bytes;
    }
    return out;
}

std::int32_t ClampToInt32(qint64 value)
{
    return static_cast<std::int32_t>(
        std::clamp<qint64>(value, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

// Pulls a whole pass of source through a converter to the sink's format;
// read gets the source bytes taken so far.
bool PumpConverted(TACSInput& source, const TPcmSink& sink, int channels, int sampleRate, int bits,
                   const std::atomic<bool>* stop, const std::function<void(qint64)>& read, QString& errorText)
{
    TWaveConverter converter;
    converter.Source = &source;
    converter.Channels = channels;
    converter.SampleRate = sampleRate;
    converter.BitsPerSample = bits;
    if (!converter.Init()) {
        errorText = source.ErrorText;
        return false;
    }
    std::vector<char> block(DecodedBlockBytes);
    for (;;) {
        if (Stopped(stop)) {
            converter.Flush();
            errorText = QStringLiteral("Stopped.");
            return false;
        }
        const int got = converter.GetData(block.data(), int(block.size()));
        if (got <= 0)
            break;
        if (!sink(block.data(), got, errorText)) {
            converter.Flush();
            return false;
        }
        if (read)
            read(source.Position());
    }
    converter.Flush();
    return true;
}

// Decoded sound held in memory, delivered as a source.
class TPcmIn : public TACSInput {
public:
    PcmAudio Pcm;

    int GetBitsPerSample() override { return 16; }
    int GetChannels() override { return Pcm.Channels; }
    int GetSampleRate() override { return Pcm.SampleRate; }
    bool Init() override
    {
        BytePosition = 0;
        ByteSize = static_cast<std::int64_t>(Pcm.Samples.size() * sizeof(std::int16_t));
        IsBusy = ByteSize > 0 && Pcm.Channels > 0 && Pcm.SampleRate > 0;
        if (!IsBusy)
            ErrorText = QStringLiteral("No sound");
        return IsBusy;
    }
    int GetData(void* buffer, int bufferSize) override
    {
        if (!IsBusy || bufferSize <= 0)
            return 0;
        const int n = static_cast<int>(std::min<std::int64_t>(bufferSize, ByteSize - BytePosition));
        if (n <= 0)
            return 0;
        std::memcpy(buffer, reinterpret_cast<const char*>(Pcm.Samples.data()) + BytePosition, std::size_t(n));
        BytePosition += n;
        return n;
    }
    void Flush() override { IsBusy = false; }
};

// A sink that appends to a WAV file.
TPcmSink WaveSink(WaveFileWriter& writer)
{
    return [&writer](const char* data, int bytes, QString& errorText) {
        if (writer.Write(data, bytes))
            return true;
        errorText = writer.ErrorText;
        return false;
    };
}

} // namespace

void FormatPlayTime(int ms, QString& text)
{
    if (ms < 0) {
        text = QStringLiteral("00:00.0");
        return;
    }
    const int minutes = ms / 60000;
    const int seconds = ms / 1000 % 60;
    const int millis = ms % 1000;
    text = QStringLiteral("%1:%2.%3")
               .arg(minutes, 2, 10, QLatin1Char('0'))
               .arg(seconds, 2, 10, QLatin1Char('0'))
               .arg(millis == 0 ? QStringLiteral("0") : QStringLiteral("%1").arg(millis, 3, 10, QLatin1Char('0')));
}

void ClearFFmpegCallbacks()
{
    FFmpegOnError = nullptr;
    FFmpegOnDone = nullptr;
    FFmpegOnProgress = nullptr;
}

int MeasureMusicLength(const QString& fileName, int defaultMs)
{
    if (fileName.isEmpty() || !QFileInfo(fileName).isFile())
        return defaultMs;
    TqzPlayer player;
    bool opened = false;
    if (LowerExt(fileName) == QLatin1String(".mp3"))
        opened = player.OpenBass(fileName);
    if (!opened)
        opened = player.Open(fileName);
    if (!opened)
        return defaultMs;
    player.SetTimeFormatMs();
    const int length = player.GetLength();
    player.Close();
    return std::max(0, length);
}

bool CopyWithoutId3v2(const QString& source, const QString& target)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    const QByteArray header = in.read(10);
    if (header.size() < 10 || header.left(3).toLower() != "id3")
        return false;
    qint64 skip = Id3v2Size(header) + 10;
    if (skip > 60000)
        skip = 2103;
    if (!in.seek(std::min(skip, in.size())))
        return false;
    TOutputFile out(target);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    while (!in.atEnd()) {
        const QByteArray block = in.read(CopyBlockBytes);
        if (block.isEmpty() || out.write(block) != block.size()) {
            out.cancelWriting();
            return false;
        }
    }
    // A copy in our temporary folder, for reading.
    return out.commit(NoStop);
}

bool WriteThroughSideFile(const QString& target, const std::function<bool(const QString& side)>& make,
                          const TOutputStop& stop, QString& errorText, const TFilesBeside& besides)
{
    TOutputGroup group;
    const QString side = group.Add(target);
    if (side.isEmpty()) {
        errorText = group.ErrorText;
        return false;
    }
    if (!make(side) || (besides && !besides(group, errorText)))
        return false;
    if (!group.Commit(stop)) {
        errorText = group.ErrorText;
        return false;
    }
    return true;
}

QString SoundSourceProblem(const QString& fileName)
{
    if (const QString why = SourceOpenProblem(fileName); !why.isEmpty())
        return why;
    if (!IsSoundFile(fileName))
        return QStringLiteral("it is not a sound file");
    AudioDecoder probe;
    if (!probe.Probe(fileName))
        return probe.ErrorText.isEmpty() ? QStringLiteral("it holds no sound that can be read") : probe.ErrorText;
    return QString();
}

TSourceRefusal MusicRefusal(const QString& text, const QString& file)
{
    if (file.trimmed().isEmpty())
        return {};
    const QString why = SoundSourceProblem(file);
    return why.isEmpty() ? TSourceRefusal{} : TSourceRefusal{text, file, why};
}

QString WrittenSoundProblem(const QString& fileName)
{
    AudioDecoder decoder;
    PcmAudio pcm;
    if (!decoder.Decode(fileName, pcm))
        return decoder.ErrorText.isEmpty() ? QStringLiteral("it holds no sound that can be read") : decoder.ErrorText;
    if (pcm.FrameCount() <= 0)
        return QStringLiteral("it holds no sound");
    return QString();
}

bool IsOneOfFiles(const QString& output, const QStringList& files)
{
    for (const QString& file : files)
        if (IsSameFile(output, file))
            return true;
    return false;
}

QString JoinedLrcFile(const QString& output)
{
    return ChangeFileExt(output, QStringLiteral(".lrc"));
}

bool WriteJoinedLrc(const std::vector<TLyricPiece>& pieces, const QString& lrcFile, const QString& title,
                    const QString& byText, QString& errorText)
{
    TqzStringList lines;
    lines << QStringLiteral("[ti:") + title + QStringLiteral("]") << QStringLiteral("[ar:]")
          << QStringLiteral("[al:]") << QStringLiteral("[by:") + byText + QStringLiteral("]");
    auto entry = [&lines](qint64 ms, const QString& text) {
        lines << QStringLiteral("[") + LrcTimeToStr(static_cast<std::uint32_t>(std::clamp<qint64>(ms, 0, 0xFFFFFFFFLL)))
                     + QStringLiteral("]") + text;
    };
    for (const TLyricPiece& piece : pieces) {
        TLRCList list;
        if (!piece.LyricFile.isEmpty() && QFileInfo(piece.LyricFile).isFile() && ReadLyricsAsLrc(piece.LyricFile, list)) {
            entry(piece.StartMs, LrcHeading(list, QStringLiteral(" - ")));
            const int count = std::clamp(list.Count, 0, static_cast<int>(list.Items.size()));
            for (int i = 0; i < count; ++i)
                entry(list.Items[std::size_t(i)].Time + piece.StartMs + list.Offset, list.Items[std::size_t(i)].Text);
        } else {
            entry(piece.StartMs, QFileInfo(piece.MusicFile).completeBaseName());
        }
    }
    if (!lines.SaveToFile(lrcFile)) {
        errorText = lines.ErrorText;
        return false;
    }
    return true;
}

bool WriteJoinedKlok(const std::vector<TLyricPiece>& pieces, const QString& klokFile, const QString& title,
                     QString& errorText)
{
    TqzKLOKRcd joined;
    joined.Title = title;
    for (const TLyricPiece& piece : pieces) {
        TqzKLOKRcd rcd;
        if (piece.LyricFile.isEmpty() || !QFileInfo(piece.LyricFile).isFile() || !ReadLyricsAsKlok(piece.LyricFile, rcd))
            continue;
        const int count = std::clamp(rcd.LineCount, 0, static_cast<int>(rcd.Lines.size()));
        for (int i = 0; i < count && int(joined.Lines.size()) < KLOKMaxLines; ++i) {
            TqzKLOKLineRcd line = rcd.Lines[std::size_t(i)];
            line.BeginTime = ClampToInt32(line.BeginTime + piece.StartMs + rcd.Offset);
            line.EndTime = ClampToInt32(line.EndTime + piece.StartMs + rcd.Offset);
            joined.Lines.push_back(std::move(line));
        }
    }
    joined.LineCount = static_cast<int>(joined.Lines.size());
    return SaveKLOKFile(joined, klokFile, &errorText);
}

namespace {

// What a join of MP3 files learns of them before it writes: each file's
// layout and frames, and what the joined stream holds.
struct TMp3JoinScan {
    std::vector<TMp3Layout> Layouts;
    std::vector<TMp3FrameRuns> Pieces;
    qint64 Total = 0;
    qint64 Frames = 0;
    bool OneBitRate = true;
};

// Reads every file and locates its frames; false with errorText (naming the
// file, which refused gets when given) at the first file that cannot be
// joined behind the first one. scanned hears the bytes read so far.
bool ScanMp3Join(const QStringList& files, TMp3JoinScan& scan, const std::function<void(qint64)>& scanned,
                 const std::atomic<bool>* stop, QString& errorText, QString* refused)
{
    const auto refuse = [&](const QString& name, const QString& text) {
        errorText = text;
        if (refused)
            *refused = name;
        return false;
    };
    qint64 read = 0;
    for (const QString& name : files) {
        if (Stopped(stop)) {
            errorText = QStringLiteral("Stopped.");
            return false;
        }
        QFile file(name);
        TMp3Layout layout;
        QByteArray bytes;
        if (!file.open(QIODevice::ReadOnly) || file.size() > TMp3In::MaxFileBytes
            || !ReadWhole(file, bytes, stop) || !ScanMp3Layout(bytes, layout, false, stop) || layout.FrameCount <= 0) {
            if (Stopped(stop)) {
                errorText = QStringLiteral("Stopped.");
                return false;
            }
            return refuse(name, QStringLiteral("无法读取MP3文件：") + name);
        }
        TMp3FrameRuns piece = ListMp3Frames(bytes, layout);
        bytes.clear();
        if (piece.Frames <= 0)
            return refuse(name, QStringLiteral("无法读取MP3文件：") + name);
        // Frames of another layer, rate or channel count laid behind the
        // first file's make a stream that players cut short or mistime.
        if (!scan.Layouts.empty()) {
            const QString differs = Mp3FormatDifference(layout, scan.Layouts.front());
            if (!differs.isEmpty())
                return refuse(name, QStringLiteral("MP3文件的格式与第一个文件不同，不能直接合并：") + name + differs);
        }
        const int firstKbps = scan.Pieces.empty() ? piece.FirstKbps : scan.Pieces.front().FirstKbps;
        const int otherKbps = piece.FirstKbps != firstKbps ? piece.FirstKbps : piece.OtherKbps;
        // Only a layer III stream carries the frame count that gives players
        // its length; one of layer I or II is timed from its first frame's bit
        // rate, so frames of other rates in it would be mistimed.
        if (files.size() > 1 && layout.Layer != 3 && otherKbps != 0)
            return refuse(name, QStringLiteral("MP3文件的比特率与第一个文件不同，不能直接合并：") + name
                                    + QStringLiteral("（%1 kbps；第一个文件：%2 kbps）").arg(otherKbps).arg(firstKbps));
        scan.OneBitRate = scan.OneBitRate && otherKbps == 0;
        scan.Total += files.size() == 1 ? file.size() : piece.Bytes;
        scan.Frames += piece.Frames;
        scan.Layouts.push_back(layout);
        scan.Pieces.push_back(std::move(piece));
        read += file.size();
        if (scanned)
            scanned(read);
    }
    return true;
}

} // namespace

TSourceRefusal Mp3JoinRefusal(const QStringList& files)
{
    TMp3JoinScan scan;
    TSourceRefusal refusal;
    if (!ScanMp3Join(files, scan, {}, nullptr, refusal.Text, &refusal.File))
        return refusal;
    return {};
}

bool JoinMp3Files(const QStringList& files, const QString& output, const TToolProgress& progress,
                  const std::atomic<bool>* stop, QString& errorText, std::vector<qint64>* startsMs,
                  const TFilesBeside& besides)
{
    if (startsMs)
        startsMs->clear();
    if (files.isEmpty()) {
        errorText = QStringLiteral("请首先在列表中添加Mp3文件。");
        return false;
    }
    if (IsOneOfFiles(output, files)) {
        errorText = QStringLiteral("合并后的文件不能是列表中的文件：") + output;
        return false;
    }
    // Every file is read and its frames located before the output is touched.
    // The progress counts the bytes read twice: once to find the frames and
    // once to copy them.
    qint64 readTotal = 0;
    for (const QString& name : files)
        readTotal += std::max<qint64>(0, QFileInfo(name).size());
    TMp3JoinScan scan;
    const auto scanned = [&](qint64 bytes) {
        if (progress)
            progress(std::min(bytes, readTotal), 2 * readTotal);
    };
    if (!ScanMp3Join(files, scan, scanned, stop, errorText, nullptr))
        return false;
    const std::vector<TMp3Layout>& layouts = scan.Layouts;
    const std::vector<TMp3FrameRuns>& pieces = scan.Pieces;
    const qint64 total = scan.Total;
    const qint64 frames = scan.Frames;
    const bool oneBitRate = scan.OneBitRate;
    // The output and the files beside it take their names together, once
    // all of them are written.
    TOutputGroup group;
    const QString part = group.Add(output);
    if (part.isEmpty()) {
        errorText = WriteFailureText(QStringLiteral("无法写入文件：") + output, output, group.ErrorText);
        return false;
    }
    TWholeWritesFile<QFile> out(part);
    const auto cannotWrite = [&] {
        return WriteFailureText(QStringLiteral("无法写入文件：") + output, output, DeviceReason(out));
    };
    if (!out.open(QIODevice::WriteOnly)) {
        errorText = cannotWrite();
        return false;
    }
    const auto fail = [&](const QString& text) {
        out.close();
        group.Discard();
        errorText = text;
        return false;
    };
    // One file is copied as it stands. Several become one stream: the frames
    // of sound of each, without its tags and its own Xing/Info frame (which
    // describes that file alone), behind one Xing/Info frame that describes
    // the whole, so that a player reads the length that decodes.
    const bool single = files.size() == 1;
    if (!single && layouts.front().Layer == 3) {
        const QByteArray head = Mp3InfoFrame(layouts.front().AudioHeader, layouts.front().Channels, frames, total,
                                             oneBitRate);
        if (head.isEmpty())
            return fail(QStringLiteral("无法读取MP3文件：") + files.front());
        if (out.write(head) != head.size())
            return fail(cannotWrite());
    }
    qint64 done = 0;
    qint64 samplesBefore = 0;
    for (std::size_t k = 0; k < layouts.size(); ++k) {
        const TMp3Layout& layout = layouts[k];
        QFile in(files[int(k)]);
        if (!in.open(QIODevice::ReadOnly))
            return fail(QStringLiteral("无法读取MP3文件：") + in.fileName());
        const std::vector<std::pair<qint64, qint64>> whole{{0, in.size()}};
        for (const auto& [from, length] : single ? whole : pieces[k].Runs) {
            if (!in.seek(from))
                return fail(QStringLiteral("无法读取MP3文件：") + in.fileName());
            qint64 left = length;
            while (left > 0) {
                if (Stopped(stop))
                    return fail(QStringLiteral("Stopped."));
                const QByteArray block = in.read(std::min(left, CopyBlockBytes));
                if (block.isEmpty())
                    return fail(QStringLiteral("无法读取MP3文件：") + in.fileName());
                if (out.write(block) != block.size())
                    return fail(cannotWrite());
                left -= block.size();
                done += block.size();
                if (progress)
                    progress(readTotal + std::min(done, readTotal), 2 * readTotal);
            }
        }
        // A decoder gives every frame of the joined stream whole, so each
        // file's sound begins after all the frames before it.
        if (startsMs)
            startsMs->push_back(samplesBefore * 1000 / layout.SampleRate);
        samplesBefore += pieces[k].Frames * layout.SamplesPerFrame;
    }
    out.close();
    QString besideError;
    if (besides && !besides(group, besideError))
        return fail(besideError);
    // A stop that came while the last bytes went out keeps the older file
    // and the older files beside it.
    if (!group.Commit(stop)) {
        errorText = Stopped(stop) ? QStringLiteral("Stopped.")
                                  : WriteFailureText(QStringLiteral("无法写入文件：") + output, output, group.ErrorText);
        return false;
    }
    if (progress)
        progress(1, 1);
    return true;
}

namespace {

// The format of every WAV file to join; false with errorText (naming the
// file, which refused gets when given) at the first that is no WAV file.
bool ReadWaveJoinInfos(const QStringList& files, std::vector<WaveFileInfo>& infos, QString& errorText,
                       QString* refused)
{
    for (const QString& name : files) {
        QFile file(name);
        WaveFileInfo info;
        QString why;
        if (!file.open(QIODevice::ReadOnly) || !ReadWaveFileInfo(file, info, why)) {
            errorText = QStringLiteral("不是有效的Wav文件：") + name;
            if (refused)
                *refused = name;
            return false;
        }
        infos.push_back(info);
    }
    return true;
}

} // namespace

TSourceRefusal WaveJoinRefusal(const QStringList& files)
{
    std::vector<WaveFileInfo> infos;
    TSourceRefusal refusal;
    if (!ReadWaveJoinInfos(files, infos, refusal.Text, &refusal.File))
        return refusal;
    return {};
}

bool JoinWaveFiles(const QStringList& files, const QString& output, const TToolProgress& progress,
                   const std::atomic<bool>* stop, QString& errorText)
{
    if (files.size() < 2) {
        errorText = QStringLiteral("Two or more WAV files are needed.");
        return false;
    }
    if (IsOneOfFiles(output, files)) {
        errorText = QStringLiteral("合并后的文件不能是列表中的文件：") + output;
        return false;
    }
    std::vector<WaveFileInfo> infos;
    if (!ReadWaveJoinInfos(files, infos, errorText, nullptr))
        return false;
    qint64 totalFrames = 0;
    for (const WaveFileInfo& info : infos)
        totalFrames += info.FrameCount();
    const WaveFileInfo& first = infos.front();
    const int bits = first.FormatTag == 1 && (first.BitsPerSample == 8 || first.BitsPerSample == 16)
                         ? first.BitsPerSample
                         : 16;
    const int channels = std::clamp(first.Channels, 1, 2);
    WaveFileWriter writer;
    if (!writer.Open(output, first.SampleRate, channels, bits)) {
        errorText = writer.ErrorText;
        return false;
    }
    auto fail = [&](const QString& text) {
        writer.Abandon();
        errorText = text;
        return false;
    };
    qint64 framesDone = 0;
    std::vector<char> block(CopyBlockBytes);
    for (std::size_t k = 0; k < infos.size(); ++k) {
        const WaveFileInfo& info = infos[k];
        const QString& name = files[int(k)];
        if (info.FormatTag == 1 && info.Channels == channels && info.SampleRate == first.SampleRate
            && info.BitsPerSample == bits) {
            // Same format: the data bytes as they stand.
            QFile file(name);
            if (!file.open(QIODevice::ReadOnly) || !file.seek(info.DataOffset))
                return fail(QStringLiteral("不是有效的Wav文件：") + name);
            qint64 left = info.DataSize;
            while (left > 0) {
                if (Stopped(stop))
                    return fail(QStringLiteral("Stopped."));
                const qint64 got = file.read(block.data(), std::min<qint64>(left, qint64(block.size())));
                if (got <= 0)
                    return fail(QStringLiteral("不是有效的Wav文件：") + name);
                if (!writer.Write(block.data(), got))
                    return fail(writer.ErrorText);
                left -= got;
                framesDone += got / std::max(1, info.BlockAlign);
                if (progress)
                    progress(framesDone, totalFrames);
            }
            continue;
        }
        TWaveIn in;
        in.SetFileName(name);
        const qint64 before = framesDone;
        QString why;
        if (!PumpConverted(in, WaveSink(writer), channels, first.SampleRate, bits, stop, [&](qint64 inBytes) {
                framesDone = before + std::min<qint64>(inBytes / std::max(1, 2 * info.Channels), info.FrameCount());
                if (progress)
                    progress(framesDone, totalFrames);
            }, why))
            return fail(why.isEmpty() ? QStringLiteral("不是有效的Wav文件：") + name : why);
        framesDone = before + info.FrameCount();
    }
    // A stop that came after the last piece keeps the older file.
    if (!writer.Close(stop)) {
        errorText = writer.ErrorText;
        return false;
    }
    return true;
}

bool JoinSoundFiles(const QStringList& files, const QString& output, int sampleRate, int channels,
                    std::vector<qint64>& lengthsMs, const std::atomic<bool>* stop, QString& errorText,
                    const TPieceProgress& progress)
{
    lengthsMs.clear();
    WaveFileWriter writer;
    if (!writer.Open(output, sampleRate, channels, 16)) {
        errorText = writer.ErrorText;
        return false;
    }
    if (!JoinSoundFiles(files, WaveSink(writer), sampleRate, channels, lengthsMs, stop, errorText, progress)) {
        writer.Abandon();
        return false;
    }
    if (!writer.Close(stop)) {
        errorText = writer.ErrorText;
        return false;
    }
    return true;
}

bool JoinSoundFiles(const QStringList& files, const TPcmSink& sink, int sampleRate, int channels,
                    std::vector<qint64>& lengthsMs, const std::atomic<bool>* stop, QString& errorText,
                    const TPieceProgress& progress)
{
    lengthsMs.clear();
    qint64 written = 0;
    // What the output could not take is the output's failure, not the piece's.
    QString sinkFailure;
    const TPcmSink counted = [&](const char* data, int bytes, QString& why) {
        if (!sink(data, bytes, why)) {
            sinkFailure = why;
            return false;
        }
        written += bytes;
        return true;
    };
    const qint64 frameBytes = qint64(channels) * 2;
    for (int piece = 0; piece < files.size(); ++piece) {
        const QString& name = files[piece];
        const qint64 before = written;
        const QString ext = LowerExt(name);
        QString why;
        bool ok = false;
        if (progress)
            progress(piece, 0, 1);
        auto pump = [&](TACSInput& in) {
            const std::function<void(qint64)> read = [&](qint64 done) {
                if (progress)
                    progress(piece, done, std::max<qint64>(in.Size(), done));
            };
            return PumpConverted(in, counted, channels, sampleRate, 16, stop, read, why);
        };
        if (ext == QLatin1String(".mp3")) {
            TMp3In in;
            in.FileName = name;
            ok = in.Valid() && pump(in);
        } else if (ext == QLatin1String(".wav")) {
            TWaveIn in;
            in.SetFileName(name);
            ok = in.Valid() && pump(in);
        } else {
            // Other kinds are decoded by the FFmpeg libraries, in this process.
            TPcmIn in;
            AudioDecoder decoder;
            ok = decoder.Decode(name, in.Pcm) && pump(in);
        }
        const qint64 frames = (written - before) / frameBytes;
        if (!ok || frames <= 0) {
            errorText = !sinkFailure.isEmpty()              ? sinkFailure
                        : why == QLatin1String("Stopped.") ? why
                                                           : QStringLiteral("Merge music file: ") + name + QStringLiteral(" Failed! ");
            return false;
        }
        lengthsMs.push_back(frames * 1000 / sampleRate);
    }
    return true;
}
