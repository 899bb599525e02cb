/*
 * Reads WAV files as a stream of 16-bit PCM, writes PCM to WAV files, and moves audio from any
 * TACSInput to a file or into memory. ReadWaveFileInfo checks the header, and TWaveIn uses the
 * result to locate its range and to decide whether samples need converting. An input is used in
 * the order Init, GetData until it returns 0, Flush. TWaveOut pumps such an input into a
 * WaveFileWriter, whose header gets its sizes in Close, so a file counts as written only after
 * Close has succeeded.
 */
#include "media/WaveFile.h"

#include "platform/WriteFailure.h"

#include <QFileInfo>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/samplefmt.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <cstring>

namespace {

// These limits hold for files read and files written alike, and they keep the block and byte-rate
// products below well inside 32 bits.
constexpr int MaxChannels = 16;
constexpr int MaxSampleRate = 1000000;
// Frames converted at a time for files that are not 16-bit.
constexpr std::int64_t ConvertFrames = 4096;

// Built from single bytes, so the result does not depend on the machine's byte order: 0x44 0xAC
// gives 0xAC44, which is 44100.
std::uint16_t Get16(const std::uint8_t* p)
{
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

// The bytes are widened to unsigned first; a high byte of 0x80 or more shifted by 24 would
// overflow an int.
std::uint32_t Get32(const std::uint8_t* p)
{
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8)
        | (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

void Put16(std::uint8_t* p, std::uint32_t v)
{
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}

void Put32(std::uint8_t* p, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// A short read counts as a failure, so after true the whole of dest is filled.
bool ReadAt(QFile& file, std::int64_t offset, void* dest, std::int64_t bytes)
{
    return file.seek(offset) && file.read(static_cast<char*>(dest), bytes) == bytes;
}

// The tail shared by the subtype GUIDs of WAVE_FORMAT_EXTENSIBLE (after the
// 32-bit format tag): xxxxxxxx-0000-0010-8000-00AA00389B71.
constexpr std::uint8_t ExtensibleGuidTail[12] = {0x00, 0x00, 0x10, 0x00, 0x80, 0x00,
                                                 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

// body must hold 40 bytes whatever size says, because the extensible form is read up to its last
// byte; the caller passes a zeroed buffer of that length. size is the length the chunk claims. On
// false, info may be partly filled.
bool ParseFormatChunk(const std::uint8_t* body, std::uint32_t size, WaveFileInfo& info, QString& errorText)
{
    int tag = Get16(body);
    info.Channels = Get16(body + 2);
    // A rate above the range of int would turn negative in the cast; capped, it is still refused
    // by the range check below.
    info.SampleRate = static_cast<int>(std::min<std::uint32_t>(Get32(body + 4), 0x7FFFFFFF));
    info.BlockAlign = Get16(body + 12);
    info.BitsPerSample = Get16(body + 14);
    // An extensible header keeps the real format tag in the first four bytes of its subtype. It
    // needs the full 40 bytes: 16 of the plain format, 2 for the extension's length and 22 for the
    // extension. From here on, tag is treated as if it had stood in a plain header.
    if (tag == 0xFFFE) {
        if (size < 40 || Get16(body + 16) < 22) {
            errorText = QStringLiteral("The format chunk of the WAV file is damaged");
            return false;
        }
        const std::uint32_t subtype = Get32(body + 24);
        if (std::memcmp(body + 28, ExtensibleGuidTail, sizeof ExtensibleGuidTail) != 0 || subtype > 0xFFFF) {
            errorText = QStringLiteral("The WAV file is not PCM: its coding is not supported");
            return false;
        }
        tag = static_cast<int>(subtype);
    }
    info.FormatTag = tag;
    if (tag != 1 && tag != 3) {
        errorText = QStringLiteral("The WAV file is not PCM: its coding is not supported");
        return false;
    }
    const int bits = info.BitsPerSample;
    // Tag 1 is integer PCM and tag 3 is floating point, so 32 bits alone does not tell how a
    // sample is coded.
    const bool bitsOk = tag == 1 ? (bits == 8 || bits == 16 || bits == 24 || bits == 32) : (bits == 32 || bits == 64);
    if (!bitsOk) {
        errorText = QStringLiteral("The WAV file has an unsupported sample size (%1 bits)").arg(bits);
        return false;
    }
    if (info.Channels < 1 || info.Channels > MaxChannels) {
        errorText = QStringLiteral("The WAV file has an unsupported number of channels (%1)").arg(info.Channels);
        return false;
    }
    if (info.SampleRate < 1 || info.SampleRate > MaxSampleRate) {
        errorText = QStringLiteral("The WAV file has an unsupported sample rate (%1)").arg(info.SampleRate);
        return false;
    }
    // Two channels of 16 bits need a block of 4. This check also guarantees that BlockAlign is
    // above zero, and later code divides by it.
    if (info.BlockAlign != info.Channels * bits / 8) {
        errorText = QStringLiteral("The format chunk of the WAV file is damaged");
        return false;
    }
    return true;
}

} // namespace

// file must be open for reading, and its position is moved. info is complete only when the result
// is true; the walk ends at the first data chunk, so chunks after it are not looked at.
bool ReadWaveFileInfo(QFile& file, WaveFileInfo& info, QString& errorText)
{
    info = WaveFileInfo{};
    const std::int64_t fileSize = file.size();
    std::uint8_t head[12];
    if (fileSize < 12 || !ReadAt(file, 0, head, 12)) {
        errorText = QStringLiteral("The file is too short to be a WAV file");
        return false;
    }
    if (std::memcmp(head, "RIFF", 4) != 0 || std::memcmp(head + 8, "WAVE", 4) != 0) {
        errorText = QStringLiteral("The file is not a RIFF WAVE file");
        return false;
    }
    bool haveFormat = false;
    std::int64_t pos = 12;
    // Every chunk moves on by at least its 8-byte header, so the walk ends.
    while (pos + 8 <= fileSize) {
        std::uint8_t chunk[8];
        if (!ReadAt(file, pos, chunk, 8))
            break;
        const std::uint32_t size = Get32(chunk + 4);
        const std::int64_t body = pos + 8;
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            std::uint8_t fmt[40] = {};
            // A format chunk needs 16 bytes and has to lie inside the file. Longer ones are
            // allowed, but at most 40 bytes are read; what a short one lacks stays zero.
            if (size < 16 || body + size > fileSize
                || !ReadAt(file, body, fmt, std::min<std::int64_t>(size, sizeof fmt))) {
                errorText = QStringLiteral("The format chunk of the WAV file is damaged");
                return false;
            }
            if (!ParseFormatChunk(fmt, size, info, errorText))
                return false;
            haveFormat = true;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            if (!haveFormat) {
                errorText = QStringLiteral("The WAV file has no format chunk before its data");
                return false;
            }
            // A data chunk that claims more than the file holds is cut to what is there, then to
            // whole frames: a claim of 1000 with 403 bytes present and a BlockAlign of 4 gives
            // 400.
            const std::int64_t present = std::min<std::int64_t>(size, fileSize - body);
            info.DataOffset = body;
            info.DataSize = present - present % info.BlockAlign;
            return true;
        }
        // Chunks start on even offsets. One at 12 with 5 bytes of content has its body at 20, and
        // the next chunk starts at 26, after the pad byte.
        pos = body + size + (size & 1);
    }
    errorText = haveFormat ? QStringLiteral("The WAV file holds no data chunk")
                           : QStringLiteral("The WAV file has no format chunk");
    return false;
}

// ---------------------------------------------------------------------------
// TWaveIn

TWaveIn::TWaveIn() = default;

// Swr is a plain pointer that needs swr_free, so the destructor has to go through Flush.
TWaveIn::~TWaveIn()
{
    Flush();
}

// Ends a running pass and sets the range back to the whole file, so a new range has to be set
// after the name.
void TWaveIn::SetFileName(const QString& fileName)
{
    Flush();
    WaveFileName = fileName;
    StartSample = 0;
    EndSample = -1;
}

// Outside a pass the file is opened and parsed anew on each call, so the getters follow a file
// that has changed on disk. The price is one file access per getter.
bool TWaveIn::ReadHeader()
{
    // During a pass the header of the open file stands.
    if (IsBusy)
        return true;
    Info = WaveFileInfo{};
    if (WaveFileName.isEmpty()) {
        ErrorText = QStringLiteral("No WAV file is set");
        return false;
    }
    QFile file(WaveFileName);
    if (!QFileInfo(WaveFileName).isFile() || !file.open(QIODevice::ReadOnly)) {
        ErrorText = QStringLiteral("Cannot open the WAV file %1").arg(WaveFileName);
        return false;
    }
    QString error;
    if (!ReadWaveFileInfo(file, Info, error)) {
        // The parser may have filled some fields before it failed; they are cleared so that Info
        // does not describe a refused file.
        Info = WaveFileInfo{};
        ErrorText = error + ": " + WaveFileName;
        return false;
    }
    return true;
}

bool TWaveIn::Valid()
{
    return ReadHeader();
}

int TWaveIn::GetBitsPerSample()
{
    // The samples handed out are 16-bit whatever the file holds, because Init sets up a converter
    // for the other kinds.
    return ReadHeader() ? 16 : 0;
}

int TWaveIn::GetChannels()
{
    return ReadHeader() ? Info.Channels : 0;
}

int TWaveIn::GetSampleRate()
{
    return ReadHeader() ? Info.SampleRate : 0;
}

std::int64_t TWaveIn::TotalSamples()
{
    return ReadHeader() ? Info.FrameCount() : 0;
}

// Needs Info to be read already. The end is clamped to no less than the start: in a file of 1000
// frames, StartSample 100 with EndSample 50 gives 100 to 100, an empty pass, and not a negative
// length. A negative EndSample means the end of the file.
void TWaveIn::PassRange(std::int64_t& first, std::int64_t& last) const
{
    const std::int64_t total = Info.FrameCount();
    first = std::clamp<std::int64_t>(StartSample, 0, total);
    last = EndSample < 0 ? total : std::clamp<std::int64_t>(EndSample, first, total);
}

std::int64_t TWaveIn::Size()
{
    WaveFileInfo info;
    std::int64_t bytes = 0;
    // During a pass this is the length Init worked out, or the shorter one GetData found when the
    // data ended early.
    if (IsBusy)
        return ByteSize;
    return ReadPassFormat(info, bytes) ? bytes : 0;
}

bool TWaveIn::ReadPassFormat(WaveFileInfo& info, std::int64_t& passBytes)
{
    if (!ReadHeader())
        return false;
    std::int64_t first = 0;
    std::int64_t last = 0;
    PassRange(first, last);
    info = Info;
    // info describes the file's own coding, but the bytes are counted as delivered, two per
    // sample: 100 stereo frames of 24 bits give 400, not the 600 they take in the file.
    passBytes = IsBusy ? ByteSize : (last - first) * Info.Channels * 2;
    return true;
}

// The pass state is set only after the last step that can fail, so a false result leaves no pass
// open. A pass already running is ended first.
bool TWaveIn::Init()
{
    Flush();
    ErrorText.clear();
    if (!ReadHeader())
        return false;
    auto file = std::make_unique<QFile>(WaveFileName);
    std::int64_t first = 0;
    std::int64_t last = 0;
    PassRange(first, last);
    // Frames are turned into a file offset by BlockAlign: with data at 44 and blocks of 4 bytes,
    // frame 100 starts at 444. The file is opened unbuffered, as the reads are made in blocks
    // already.
    if (!file->open(QIODevice::ReadOnly | QIODevice::Unbuffered)
        || !file->seek(Info.DataOffset + first * Info.BlockAlign)) {
        ErrorText = QStringLiteral("Cannot open the WAV file %1").arg(WaveFileName);
        return false;
    }
    // Plain 16-bit PCM gets no converter. GetData goes by this: a null Swr means that bytes can be
    // passed on as they stand.
    if (Info.FormatTag != 1 || Info.BitsPerSample != 16) {
        AVSampleFormat format = AV_SAMPLE_FMT_S32; // 24-bit samples are widened to 32 bits first
        if (Info.FormatTag == 3)
            format = Info.BitsPerSample == 32 ? AV_SAMPLE_FMT_FLT : AV_SAMPLE_FMT_DBL;
        else if (Info.BitsPerSample == 8)
            format = AV_SAMPLE_FMT_U8;
        // The same layout and rate are given for both sides, so nothing but the sample format
        // changes. The layout serves only to set up the converter and is released whether that
        // worked or not.
        AVChannelLayout layout{};
        av_channel_layout_default(&layout, Info.Channels);
        const int rc = swr_alloc_set_opts2(&Swr, &layout, AV_SAMPLE_FMT_S16, Info.SampleRate, &layout, format,
                                           Info.SampleRate, 0, nullptr);
        av_channel_layout_uninit(&layout);
        if (rc < 0 || !Swr || swr_init(Swr) < 0) {
            swr_free(&Swr);
            ErrorText = QStringLiteral("Cannot convert the samples of the WAV file %1").arg(WaveFileName);
            return false;
        }
    }
    File = std::move(file);
    FramesLeft = last - first;
    ByteSize = FramesLeft * Info.Channels * 2;
    BytePosition = 0;
    IsBusy = true;
    return true;
}

// Called when Pending is used up, with frames above zero and no more than FramesLeft. True may
// still come with an empty Pending if the converter gave nothing; GetData then asks again, and the
// loop ends because FramesLeft falls with each call.
bool TWaveIn::FillPending(std::int64_t frames)
{
    Pending.clear();
    PendingPos = 0;
    const int bytesPerSample = Info.BitsPerSample / 8;
    RawBlock.resize(static_cast<std::size_t>(frames * Info.BlockAlign));
    std::int64_t got = File->read(reinterpret_cast<char*>(RawBlock.data()), frames * Info.BlockAlign);
    if (got < frames * Info.BlockAlign)
        FramesLeft = 0; // the file shrank under us: deliver what is there
    else
        FramesLeft -= frames;
    // Counts the whole frames that really arrived: 20 bytes at a BlockAlign of 6 make 3 frames,
    // and the last 2 bytes are left out. A read error, which is negative, counts as none.
    frames = std::max<std::int64_t>(got, 0) / Info.BlockAlign;
    if (frames == 0)
        return false;

    const std::uint8_t* in = RawBlock.data();
    std::vector<std::int32_t> widened;
    if (Info.FormatTag == 1 && bytesPerSample == 3) {
        widened.resize(static_cast<std::size_t>(frames * Info.Channels));
        for (std::size_t i = 0; i < widened.size(); ++i) {
            const std::uint8_t* p = RawBlock.data() + 3 * i;
            // The three bytes go to the top of the 32-bit value, which keeps sign and loudness:
            // 0x800000, the lowest 24-bit sample, becomes 0x80000000, the lowest 32-bit one.
            widened[i] = static_cast<std::int32_t>((static_cast<std::uint32_t>(p[0]) << 8)
                                                   | (static_cast<std::uint32_t>(p[1]) << 16)
                                                   | (static_cast<std::uint32_t>(p[2]) << 24));
        }
        in = reinterpret_cast<const std::uint8_t*>(widened.data());
    }
    // Leaves room for samples the converter may still hold from an earlier call, besides those of
    // this block.
    const int outMax = static_cast<int>(frames) + std::max(swr_get_out_samples(Swr, 0), 0);
    Pending.resize(static_cast<std::size_t>(outMax) * Info.Channels * 2);
    std::uint8_t* out = Pending.data();
    const int converted = swr_convert(Swr, &out, outMax, &in, static_cast<int>(frames));
    // Cut to what was really converted; an error code is negative and leaves Pending empty.
    Pending.resize(static_cast<std::size_t>(std::max(converted, 0)) * Info.Channels * 2);
    return true;
}

// Counts in bytes, so a caller may ask for sizes that split a sample or a frame, and the next call
// goes on from there. Returns 0 at the end of the pass, and also when no pass is running.
int TWaveIn::GetData(void* buffer, int bufferSize)
{
    if (!IsBusy || !buffer || bufferSize <= 0)
        return 0;
    auto* dest = static_cast<std::uint8_t*>(buffer);
    // Keeps a 16-bit file from being read beyond EndSample, or into chunks that follow the data.
    const std::int64_t wanted = std::min<std::int64_t>(bufferSize, ByteSize - BytePosition);
    std::int64_t done = 0;
    if (!Swr) {
        // 16-bit files are read straight into the caller's buffer.
        while (done < wanted) {
            const std::int64_t got = File->read(reinterpret_cast<char*>(dest + done), wanted - done);
            if (got <= 0)
                break;
            done += got;
        }
    } else {
        while (done < wanted) {
            // A new block is converted only once the last one is used up. A pass of 10000 frames
            // is read as 4096, 4096 and 1808.
            if (PendingPos == Pending.size()
                && (FramesLeft <= 0 || !FillPending(std::min(FramesLeft, ConvertFrames))))
                break;
            const std::size_t take = std::min<std::size_t>(Pending.size() - PendingPos,
                                                           static_cast<std::size_t>(wanted - done));
            std::memcpy(dest + done, Pending.data() + PendingPos, take);
            PendingPos += take;
            done += static_cast<std::int64_t>(take);
        }
    }
    // With the length set to what was delivered, the next call wants 0 bytes and returns 0, and
    // Size agrees with it.
    if (done < wanted)
        ByteSize = BytePosition + done; // the data ended early: the pass is shorter
    BytePosition += done;
    return static_cast<int>(done);
}

// May be called at any time and more than once. ByteSize, ErrorText and the chosen range stay, but
// with IsBusy off the getters read the header from disk again.
void TWaveIn::Flush()
{
    File.reset();
    swr_free(&Swr);
    Pending.clear();
    PendingPos = 0;
    RawBlock.clear();
    FramesLeft = 0;
    IsBusy = false;
}

// ---------------------------------------------------------------------------
// WaveFileWriter

bool WaveFileWriter::Open(const QString& fileName, int sampleRate, int channels, int bitsPerSample)
{
    // A file still open from before is given up, not finished; Close has to come first if it is to
    // be kept.
    Abandon();
    ErrorText.clear();
    if (sampleRate < 1 || sampleRate > MaxSampleRate || channels < 1 || channels > MaxChannels
        || (bitsPerSample != 8 && bitsPerSample != 16 && bitsPerSample != 24 && bitsPerSample != 32)) {
        ErrorText = QStringLiteral("Unsupported WAV format");
        return false;
    }
    const int blockAlign = channels * bitsPerSample / 8;
    auto file = std::make_unique<TOutputFile>(fileName);
    if (fileName.isEmpty() || !file->open(QIODevice::WriteOnly)) {
        ErrorText = CannotWriteText(fileName, DeviceReason(*file));
        return false;
    }
    // The sizes are filled in by Close.
    std::uint8_t header[44] = {};
    std::memcpy(header, "RIFF", 4);
    std::memcpy(header + 8, "WAVEfmt ", 8);
    Put32(header + 16, 16);
    Put16(header + 20, 1);
    Put16(header + 22, static_cast<std::uint32_t>(channels));
    Put32(header + 24, static_cast<std::uint32_t>(sampleRate));
    // Bytes per second: 44100 Hz in 16-bit stereo has a block of 4 and gives 176400.
    Put32(header + 28, static_cast<std::uint32_t>(sampleRate) * static_cast<std::uint32_t>(blockAlign));
    Put16(header + 32, static_cast<std::uint32_t>(blockAlign));
    Put16(header + 34, static_cast<std::uint32_t>(bitsPerSample));
    std::memcpy(header + 36, "data", 4);
    if (file->write(reinterpret_cast<const char*>(header), sizeof header) != sizeof header) {
        ErrorText = CannotWriteText(fileName, DeviceReason(*file));
        return false;
    }
    File = std::move(file);
    Written = 0;
    return true;
}

bool WaveFileWriter::Write(const void* data, std::int64_t bytes)
{
    if (!File) {
        ErrorText = QStringLiteral("The WAV file is not open");
        return false;
    }
    // Nothing to write is a success, so data may be null when bytes is 0.
    if (bytes <= 0)
        return true;
    // Checked before writing, because the size fields in the header have 32 bits. Like a failed
    // write, this gives up the whole file, and later calls report that it is not open.
    if (Written + bytes > MaxDataBytes) {
        ErrorText = QStringLiteral("The WAV file would grow beyond 4 GB");
        Abandon();
        return false;
    }
    if (File->write(static_cast<const char*>(data), bytes) != bytes) {
        // The name and the reason are taken from File before Abandon destroys it.
        ErrorText = CannotWriteText(File->fileName(), DeviceReason(*File));
        Abandon();
        return false;
    }
    Written += bytes;
    return true;
}

bool WaveFileWriter::Close(const TOutputStop& stop)
{
    if (!File) {
        ErrorText = QStringLiteral("The WAV file is not open");
        return false;
    }
    // A data chunk ends on an even offset; the pad byte is not part of its size.
    const bool pad = (Written & 1) != 0;
    std::uint8_t size[4];
    bool ok = !pad || File->write("\0", 1) == 1;
    // The RIFF size leaves out the first 8 bytes of the file. With 5 data bytes and one pad byte
    // the file has 50 bytes: 42 is written at offset 4, and 5 at offset 40. A step that fails
    // makes the later ones be skipped.
    Put32(size, static_cast<std::uint32_t>(36 + Written + (pad ? 1 : 0)));
    ok = ok && File->seek(4) && File->write(reinterpret_cast<const char*>(size), 4) == 4;
    Put32(size, static_cast<std::uint32_t>(Written));
    ok = ok && File->seek(40) && File->write(reinterpret_cast<const char*>(size), 4) == 4;
    // Asked last, once the file is whole: a stop that came while the end
    // was written still keeps the older file.
    if (ok && stop.Stopped()) {
        Abandon();
        ErrorText = QStringLiteral("Stopped.");
        return false;
    }
    const QString name = File->fileName();
    // The caller's stop was asked just above, so the commit runs with NoStop and is not broken off
    // halfway.
    ok = ok && File->commit(NoStop);
    // Has to be read while File still exists; the reset on the next line destroys it.
    const QString reason = ok ? QString() : DeviceReason(*File);
    File.reset();
    if (!ok) {
        ErrorText = CannotWriteText(name, reason);
        return false;
    }
    return true;
}

// Leaves ErrorText alone, so callers may set it before or after. Without an open file only the
// count is reset.
void WaveFileWriter::Abandon()
{
    if (File)
        File->cancelWriting();
    File.reset();
    Written = 0;
}

// ---------------------------------------------------------------------------
// TWaveOut

bool PumpInput(TACSInput& input, const std::function<bool(const char*, int, QString&)>& write,
               const std::function<void(int)>& onProgress, const std::atomic<bool>* stop, QString& errorText)
{
    // The input must have been started already. Its size is taken once, before the first read, and
    // serves for the percentage alone; the loop ends when GetData gives nothing more.
    const std::int64_t total = input.Size();
    std::vector<char> block(TWaveOut::BlockBytes);
    std::int64_t done = 0;
    int lastPercent = -1;
    bool ok = true;
    while (true) {
        // Asked between blocks, so a block that was read is also written before a stop takes
        // effect.
        if (stop && *stop) {
            errorText = QStringLiteral("Stopped");
            ok = false;
            break;
        }
        const int got = input.GetData(block.data(), TWaveOut::BlockBytes);
        if (got <= 0)
            break;
        if (!write(block.data(), got, errorText)) {
            ok = false;
            break;
        }
        done += got;
        if (onProgress && total > 0) {
            // 400 of 1000 bytes give 40. The cap covers an input that delivers more than its size
            // promised, and lastPercent starts at -1 so that 0 is reported too.
            const int percent = static_cast<int>(std::min<std::int64_t>(100, done * 100 / total));
            if (percent != lastPercent) {
                lastPercent = percent;
                onProgress(percent);
            }
        }
    }
    // The input is flushed here on success, failure and stop alike, so callers need not do it
    // after this point.
    input.Flush();
    // Brings the progress to its end when the size was unknown or the data ended early.
    if (ok && onProgress && lastPercent != 100)
        onProgress(100);
    return ok;
}

// After true the caller owes the input a Flush; after false it has been done here, with the error
// text copied beforehand.
bool StartInput(TACSInput* input, QString& errorText)
{
    if (!input) {
        errorText = QStringLiteral("No input to write");
        return false;
    }
    if (!input->Init()) {
        errorText = input->ErrorText.isEmpty() ? QStringLiteral("The input cannot start") : input->ErrorText;
        input->Flush();
        return false;
    }
    return true;
}

bool TWaveOut::Run()
{
    ErrorText.clear();
    if (!StartInput(Input, ErrorText))
        return false;
    WaveFileWriter writer;
    // The format is asked for after Init, so that it belongs to the pass now running. If the
    // writer cannot open, the input is flushed here, because PumpInput is not reached.
    if (!writer.Open(FileName, Input->GetSampleRate(), Input->GetChannels(), Input->GetBitsPerSample())) {
        ErrorText = writer.ErrorText;
        Input->Flush();
        return false;
    }
    const bool ok = PumpInput(
        *Input,
        [&writer](const char* data, int bytes, QString& errorText) {
            if (writer.Write(data, bytes))
                return true;
            errorText = writer.ErrorText;
            return false;
        },
        OnProgress, Stop, ErrorText);
    // A failed Write has given up the file already, and doing it again is harmless; a stop has
    // not, and needs this call.
    if (!ok) {
        writer.Abandon();
        return false;
    }
    // Close asks Stop once more, so a stop during the last block still counts.
    if (!writer.Close(Stop)) {
        ErrorText = writer.ErrorText;
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------

bool ReadInputToPcm(TACSInput& input, PcmAudio& pcm, QString& errorText)
{
    pcm = PcmAudio{};
    if (!input.Init()) {
        errorText = input.ErrorText;
        input.Flush();
        return false;
    }
    // Besides refusing other formats, this keeps Channels above zero for the division at the end.
    if (input.GetBitsPerSample() != 16 || input.GetChannels() < 1 || input.GetSampleRate() < 1) {
        errorText = QStringLiteral("The input does not deliver 16-bit PCM");
        input.Flush();
        return false;
    }
    pcm.SampleRate = input.GetSampleRate();
    pcm.Channels = input.GetChannels();
    // Size is a hint for reserving memory, held between 0 and the allowed maximum so that a wild
    // value cannot ask for too much.
    const std::int64_t expected = std::min(input.Size(), AudioDecoder::MaxPcmBytes);
    pcm.Samples.reserve(static_cast<std::size_t>(std::max<std::int64_t>(expected, 0) / 2));
    std::vector<std::int16_t> block(TWaveOut::BlockBytes / 2);
    std::int64_t bytes = 0;
    // Odd byte counts are carried over so that samples stay whole.
    std::vector<std::uint8_t> carry;
    while (true) {
        const int got = input.GetData(block.data(), TWaveOut::BlockBytes);
        if (got <= 0)
            break;
        bytes += got;
        // The limit is checked against what really arrives, as the input may give more than its
        // size said. The samples gathered so far are dropped.
        if (bytes > AudioDecoder::MaxPcmBytes) {
            errorText = QStringLiteral("The audio is too long to hold in memory");
            input.Flush();
            pcm = PcmAudio{};
            return false;
        }
        const auto* p = reinterpret_cast<const std::uint8_t*>(block.data());
        // If blocks of 5 and 3 bytes arrive, the first gives 2 samples and leaves 1 byte; that
        // byte and the 3 new ones give 2 more.
        carry.insert(carry.end(), p, p + got);
        const std::size_t whole = carry.size() / 2;
        for (std::size_t i = 0; i < whole; ++i)
            pcm.Samples.push_back(static_cast<std::int16_t>(Get16(carry.data() + 2 * i)));
        carry.erase(carry.begin(), carry.begin() + static_cast<std::ptrdiff_t>(whole * 2));
    }
    input.Flush();
    // A partial frame at the end is dropped.
    pcm.Samples.resize(pcm.Samples.size() - pcm.Samples.size() % static_cast<std::size_t>(pcm.Channels));
    return true;
}

// The three steps stop at the first failure, and the writer's text tells which it was. With no
// samples the result is a file of just the 44-byte header, provided the rate and channels pass
// Open.
bool WritePcmToWave(const PcmAudio& pcm, const QString& fileName, QString& errorText)
{
    WaveFileWriter writer;
    if (!writer.Open(fileName, pcm.SampleRate, pcm.Channels, 16)
        || !writer.Write(pcm.Samples.data(), static_cast<std::int64_t>(pcm.Samples.size() * sizeof(std::int16_t)))
        || !writer.Close(NoStop)) {
        errorText = writer.ErrorText;
        return false;
    }
    return true;
}
