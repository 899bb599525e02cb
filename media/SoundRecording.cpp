/*
 * Writes a WAV file while the sound arrives: Create reserves a name and writes a header with zero
 * counts, AddSamples converts whole frames and appends them through WriteData, and Finish goes
 * back to fill in the header. Frames counts the incoming frames and DataBytes the bytes written;
 * both reach the file only in Finish. A failed write of sound sets WriteFailed for good, so Finish
 * returns false even if its own writes succeed. Create must succeed first, and Finish ends the
 * recording by releasing File.
 */
#include "media/SoundRecording.h"

#include "platform/Folders.h"
#include "platform/WriteFailure.h"

#include <QtEndian>

#include <algorithm>
#include <cstring>

namespace {

// Indexed by TRecorderQuality, so the rows keep the enum's order. The last number must equal the
// size of the row's header struct, since the RIFF size is computed from it.
const TRecorderFormat Formats[] = {
    {1, 2, 44100, 176400, 4, 16, 58},
    {1, 1, 11025, 11025, 1, 8, 58},
    {1, 1, 22050, 22050, 1, 8, 58},
    {0x55, 2, 24000, 7000, 1, 0, 70},
};

template <std::size_t N>
void Tag(char (&field)[N], const char* text)
{
    std::memcpy(field, text, N);
}

// Works by field name because the two headers place "fact" and "data" at different offsets.
// FmtSize and the MP3 fields are left to MakeRecorderHeader.
template <typename Header>
void FillCommon(Header& h, const TRecorderFormat& f)
{
    Tag(h.Riff, "RIFF");
    h.RiffSize = f.HeaderSize - 8;
    Tag(h.Wave, "WAVE");
    Tag(h.Fmt, "fmt ");
    h.FormatTag = std::uint16_t(f.FormatTag);
    h.Channels = std::uint16_t(f.Channels);
    h.SamplesPerSec = std::uint32_t(f.SampleRate);
    h.AvgBytesPerSec = std::uint32_t(f.BytesPerSec);
    h.BlockAlign = std::uint16_t(f.BlockAlign);
    h.BitsPerSample = std::uint16_t(f.BitsPerSample);
    Tag(h.Fact, "fact");
    h.FactSize = 4;
    Tag(h.Data, "data");
}

// Offsets of the three numbers filled at the end.
struct TFillOffsets {
    // The RIFF size lies at offset 4 in both headers, so it needs no entry here.
    qint64 SampleCount;
    qint64 DataSize;
};

TFillOffsets FillOffsets(int quality)
{
    if (quality == RecordMp3)
        return {qint64(offsetof(TRecorderMp3Header, SampleCount)), qint64(offsetof(TRecorderMp3Header, DataSize))};
    return {qint64(offsetof(TRecorderPcmHeader, SampleCount)), qint64(offsetof(TRecorderPcmHeader, DataSize))};
}

QByteArray Le32(std::uint32_t value)
{
    QByteArray bytes(4, '\0');
    qToLittleEndian(value, bytes.data());
    return bytes;
}

} // namespace

const TRecorderFormat& RecorderFormat(int quality)
{
    return Formats[quality >= RecordCd && quality <= RecordMp3 ? quality : RecordMp3];
}

QByteArray MakeRecorderHeader(int quality)
{
    const TRecorderFormat& f = RecorderFormat(quality);
    // The file is little-endian, as is every machine we build for.
    if (f.FormatTag == 0x55) {
        TRecorderMp3Header h{};
        FillCommon(h, f);
        h.FmtSize = 30;
        h.ExtraSize = 12;
        h.Mp3Id = 1;
        h.Flags = 2;
        // One frame of 576 samples at 24000 Hz and 7000 bytes a second: 576 * 7000 / 24000 = 168.
        h.BlockSize = 168;
        h.FramesPerBlock = 1;
        h.CodecDelay = 1393;
        return QByteArray(reinterpret_cast<const char*>(&h), sizeof h);
    }
    TRecorderPcmHeader h{};
    FillCommon(h, f);
    h.FmtSize = 18;
    return QByteArray(reinterpret_cast<const char*>(&h), sizeof h);
}

TSoundRecording::~TSoundRecording() = default;

bool TSoundRecording::Create(const QString& folder, int quality)
{
    Quality = quality >= RecordCd && quality <= RecordMp3 ? quality : RecordMp3;
    const QString dir = IncludeTrailingSlash(folder);
    if (dir.isEmpty()) {
        ErrorText = QStringLiteral("There is no temporary folder for the recording.");
        return false;
    }
    for (int n = 0; n <= 10000 && Name.isEmpty(); ++n) {
        const QString name = dir + QStringLiteral("~tmprwav") + QString::number(n) + QStringLiteral(".wav");
        const ExclusiveCreate made = CreateFileExclusive(name, &ErrorText);
        // A name that is neither created nor failed moves the loop on to the next number.
        if (made == ExclusiveCreate::Created)
            Name = name;
        else if (made == ExclusiveCreate::Failed)
            return false;
    }
    if (Name.isEmpty()) {
        ErrorText = QStringLiteral("No free name for the recording in ") + dir;
        return false;
    }
    File = std::make_unique<QFile>(Name);
    const QByteArray header = MakeRecorderHeader(Quality);
    // Flushed at once, so that a file that cannot be written is reported before recording starts.
    if (!File->open(QIODevice::WriteOnly | QIODevice::Truncate) || File->write(header) != header.size()
        || !File->flush()) {
        ErrorText = CannotWriteText(Name, DeviceReason(*File));
        File.reset();
        return false;
    }
    if (Quality == RecordMp3) {
        const TRecorderFormat& f = RecorderFormat(Quality);
        Encoder = std::make_unique<TMp3Encoder>();
        // The encoder takes kbit/s: 7000 * 8 / 1000 = 56.
        if (!Encoder->Open(f.SampleRate, f.Channels, f.BytesPerSec * 8 / 1000)) {
            ErrorText = Encoder->ErrorText;
            return false;
        }
    }
    return true;
}

bool TSoundRecording::WriteData(const QByteArray& bytes)
{
    if (!File || File->write(bytes) != bytes.size()) {
        ErrorText = CannotWriteText(Name, File ? DeviceReason(*File) : QString());
        WriteFailed = true;
        return false;
    }
    DataBytes += bytes.size();
    return true;
}

bool TSoundRecording::AddSamples(const QByteArray& samples)
{
    if (!File)
        return false;
    const TRecorderFormat& f = RecorderFormat(Quality);
    const int frameBytes = 2 * f.Channels;
    Pending.append(samples);
    // Only whole frames go on. With stereo, 10 bytes give 8 now and leave 2 in Pending for the
    // next call.
    const qsizetype whole = Pending.size() / frameBytes * frameBytes;
    if (whole == 0)
        return true;
    const QByteArray block = Pending.left(whole);
    Pending.remove(0, whole);
    const int frames = int(whole / frameBytes);
    Frames += frames;
    const auto* s = reinterpret_cast<const std::int16_t*>(block.constData());
    if (Quality == RecordMp3) {
        QByteArray coded;
        return Encoder->Encode(s, frames, coded) && WriteData(coded);
    }
    if (f.BitsPerSample == 8) {
        QByteArray bytes(whole / 2, '\0');
        // WAV keeps 8-bit samples unsigned: -32768 becomes 0, silence 128 and 32767 becomes 255.
        for (qsizetype i = 0; i < bytes.size(); ++i)
            bytes[i] = char(std::uint8_t((s[i] >> 8) + 128));
        return WriteData(bytes);
    }
    return WriteData(block);
}

bool TSoundRecording::Finish()
{
    if (!File)
        return false;
    bool ok = true;
    // The encoder's tail adds to DataBytes, so it must be written before the sizes are computed.
    if (Encoder) {
        QByteArray tail;
        ok = Encoder->Finish(tail) && WriteData(tail);
    }
    const TFillOffsets at = FillOffsets(Quality);
    // The cap leaves room for the header, so riffSize cannot wrap past 32 bits. One second of CD
    // sound gives 176400 here and 176450 for riffSize.
    const std::uint32_t dataSize = std::uint32_t(std::min<std::int64_t>(DataBytes, 0xFFFFFFFFLL - 70));
    const std::uint32_t riffSize = std::uint32_t(RecorderFormat(Quality).HeaderSize - 8 + dataSize);
    ok = ok && File->seek(4) && File->write(Le32(riffSize)) == 4 && File->seek(at.SampleCount)
         && File->write(Le32(std::uint32_t(std::min<std::int64_t>(Frames, 0xFFFFFFFFLL)))) == 4
         && File->seek(at.DataSize) && File->write(Le32(dataSize)) == 4;
    // flush stands first so that it runs even after a failure; buffered bytes may fail only here.
    ok = File->flush() && ok && !WriteFailed;
    // Read before File is released; an ErrorText set earlier is kept over this reason.
    const QString reason = DeviceReason(*File);
    File.reset();
    if (!ok && ErrorText.isEmpty())
        ErrorText = CannotWriteText(Name, reason);
    return ok;
}
