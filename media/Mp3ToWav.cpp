/*
 * Turns MP3 files into 16-bit sound and changes the format of sound, both as sources that an
 * output pulls from block by block. A pass runs Init, then GetData until it returns 0, then Flush;
 * between passes the getters answer from a scan of the frame headers. The decoder and the
 * converter both keep made but undelivered sound in a Pending buffer, because a decoded frame or
 * converted block rarely matches the size asked for. A separate scan finds where frames lie in a
 * file without decoding them, and two functions at the end chain a source, a converter where
 * needed, and a WAV output.
 */
#include "media/Mp3ToWav.h"

#include <QFile>
#include <QFileInfo>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/samplefmt.h>
#include <libswresample/swresample.h>
}

#include <mad.h>

#include <algorithm>
#include <cstring>

namespace {

// Samples of delay that every MP3 decoder's synthesis adds in front of the
// sound; encoders write their own delay and padding beside it.
constexpr int DecoderDelay = 529;

std::uint32_t BigEndian32(const unsigned char* p)
{
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
}

// Bytes of an ID3v2 tag at the start of data (header, body and footer), 0 when
// there is none.
std::size_t Id3v2Length(const unsigned char* data, std::size_t size)
{
    if (size < 10 || std::memcmp(data, "ID3", 3) != 0)
        return 0;
    if ((data[6] | data[7] | data[8] | data[9]) & 0x80)
        return 0; // sizes are seven bits a byte
    // Seven bits a byte: 0, 0, 2, 1 gives 2 * 128 + 1 = 257 bytes of body, so a tag without footer
    // takes 267 bytes in all.
    const std::size_t body = (std::size_t(data[6]) << 21) | (std::size_t(data[7]) << 14)
                             | (std::size_t(data[8]) << 7) | data[9];
    const std::size_t footer = (data[5] & 0x10) ? 10 : 0;
    // A tag that claims more than the data holds is cut to size, so the start of the frames cannot
    // lie behind the end.
    return std::min(size, 10 + body + footer);
}

// What the Xing or Info frame says, when the first frame is one.
struct XingInfo {
    bool Present = false;
    std::ptrdiff_t FramesField = -1;  // from the frame's start
    std::ptrdiff_t BytesField = -1;
    int StartPadding = 0;  // encoder delay in samples
    int EndPadding = 0;
    bool HasPadding = false;
};

// Looks for the Xing/Info header inside one layer III frame.
XingInfo ReadXing(const unsigned char* frame, std::size_t length)
{
    XingInfo info;
    if (length < 4)
        return info;
    const int version = (frame[1] >> 3) & 3;  // 3 MPEG-1, 2 MPEG-2, 0 MPEG-2.5
    const int layer = (frame[1] >> 1) & 3;    // 1 layer III
    if (layer != 1)
        return info;
    // The protection bit is inverted: 0 means that a two-byte checksum follows the header.
    const bool crc = (frame[1] & 1) == 0;
    const bool mono = ((frame[3] >> 6) & 3) == 3;
    const std::size_t side = version == 3 ? (mono ? 17 : 32) : (mono ? 9 : 17);
    // The Xing header sits behind the frame header, the checksum and the side information. In an
    // MPEG-1 stereo frame without checksum that is 4 + 32 = 36 bytes in, in a mono one 4 + 17 =
    // 21.
    std::size_t p = 4 + (crc ? 2 : 0) + side;
    if (p + 8 > length)
        return info;
    if (std::memcmp(frame + p, "Xing", 4) != 0 && std::memcmp(frame + p, "Info", 4) != 0)
        return info;
    info.Present = true;
    const std::uint32_t flags = BigEndian32(frame + p + 4);
    // The fields that follow are optional, and each moves the later ones. With all four flags set
    // the encoder's tag begins 4 + 4 + 100 + 4 = 112 bytes further on.
    p += 8;
    if (flags & 1) {
        info.FramesField = static_cast<std::ptrdiff_t>(p);
        p += 4;
    }
    if (flags & 2) {
        info.BytesField = static_cast<std::ptrdiff_t>(p);
        p += 4;
    }
    if (flags & 4)
        p += 100; // seek table
    if (flags & 8)
        p += 4; // quality
    // The encoder's tag: nine bytes of version text, then levels and gains,
    // then twelve bits of delay and twelve of padding.
    if (p + 24 <= length
        && (std::memcmp(frame + p, "LAME", 4) == 0 || std::memcmp(frame + p, "Lavf", 4) == 0
            || std::memcmp(frame + p, "Lavc", 4) == 0)) {
        // Both numbers share three bytes, 21 bytes into the tag. The bytes 24 04 50 (hex) give a
        // delay of 0x240 = 576 and a padding of 0x450 = 1104 samples.
        const unsigned char* d = frame + p + 21;
        info.StartPadding = (d[0] << 4) | (d[1] >> 4);
        info.EndPadding = ((d[1] & 0x0F) << 8) | d[2];
        info.HasPadding = true;
    }
    return info;
}

std::int16_t ScaleSample(mad_fixed_t sample)
{
    // Half an output step is added so that the shift below rounds. This comes before the clipping:
    // a value just under full scale may round up to MAD_F_ONE, which would turn into -32768 if it
    // were not clipped afterwards. One half comes out as 16384, and the limits as 32767 and
    // -32768.
    sample += (1L << (MAD_F_FRACBITS - 16));
    if (sample >= MAD_F_ONE)
        sample = MAD_F_ONE - 1;
    else if (sample < -MAD_F_ONE)
        sample = -MAD_F_ONE;
    return static_cast<std::int16_t>(sample >> (MAD_F_FRACBITS + 1 - 16));
}

} // namespace

// ---------------------------------------------------------------------------

struct TMp3In::Decoder {
    // Stream keeps pointers into this buffer, so it must not be resized or replaced once the
    // stream has been set on it.
    std::vector<unsigned char> Bytes;  // the frames, followed by the guard bytes
    std::size_t AudioStart = 0;        // after an ID3v2 tag
    std::size_t AudioEnd = 0;          // before an ID3v1 tag
    bool SkipFirstFrame = false;       // the Xing/Info frame
    std::int64_t SkipSamples = 0;      // still to drop at the start
    // Starts at the count from the scan, which leaves out the encoder's padding; reaching 0 is
    // what trims the end of the sound.
    std::int64_t FramesLeft = 0;       // still to deliver
    // Set at the first decoded frame, the one place where a Xing/Info header is looked for.
    bool Started = false;
    mad_stream Stream;
    mad_frame Frame;
    mad_synth Synth;
    // Sound of the last decoded frame, interleaved in the output's channel count. GetData hands it
    // out over as many calls as it takes.
    std::vector<std::int16_t> Pending;
    std::size_t PendingPos = 0;        // in bytes

    Decoder()
    {
        mad_stream_init(&Stream);
        mad_frame_init(&Frame);
        mad_synth_init(&Synth);
    }
    ~Decoder()
    {
        mad_synth_finish(&Synth);
        mad_frame_finish(&Frame);
        mad_stream_finish(&Stream);
    }
    Decoder(const Decoder&) = delete;
    Decoder& operator=(const Decoder&) = delete;
};

TMp3In::TMp3In() = default;

TMp3In::~TMp3In()
{
    Flush();
}

// Reads the whole file into a fresh decoder state, with the tags located.
static bool LoadMp3Bytes(const QString& fileName, std::vector<unsigned char>& bytes, std::size_t& start,
                         std::size_t& end, QString& errorText)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        errorText = QStringLiteral("Cannot open the MP3 file: ") + file.errorString();
        return false;
    }
    const qint64 size = file.size();
    if (size <= 0 || size > TMp3In::MaxFileBytes) {
        errorText = size <= 0 ? QStringLiteral("The MP3 file is empty") : QStringLiteral("The MP3 file is too large");
        return false;
    }
    // The guard bytes are allocated with the file's bytes, since libmad needs data behind a frame
    // before it will decode it.
    bytes.assign(static_cast<std::size_t>(size) + MAD_BUFFER_GUARD, 0);
    qint64 done = 0;
    // A read may return less than was asked for, so it is repeated until the file is in or nothing
    // more comes.
    while (done < size) {
        const qint64 got = file.read(reinterpret_cast<char*>(bytes.data()) + done, size - done);
        if (got <= 0)
            break;
        done += got;
    }
    if (done != size) {
        errorText = QStringLiteral("Cannot read the MP3 file");
        return false;
    }
    const std::size_t length = static_cast<std::size_t>(size);
    start = Id3v2Length(bytes.data(), length);
    end = length;
    // Counting from start keeps the last 128 bytes of an ID3v2 tag from being taken for a tail
    // tag.
    if (end >= start + 128 && std::memcmp(bytes.data() + end - 128, "TAG", 3) == 0)
        end -= 128;
    // Zeros after the frames: the guard lets the last frame be read, and the
    // tail tag stays out.
    std::fill(bytes.begin() + static_cast<std::ptrdiff_t>(end), bytes.end(), 0);
    return true;
}

// Counts the sound of the frames between start and end (without decoding):
// the format of the first frame and the frames of sound after the trims.
static bool ScanMp3Bytes(std::vector<unsigned char>& bytes, std::size_t start, std::size_t end, int& channels,
                         int& sampleRate, std::int64_t& frames)
{
    mad_stream stream;
    mad_header header;
    mad_stream_init(&stream);
    mad_header_init(&header);
    mad_stream_buffer(&stream, bytes.data() + start, end - start + MAD_BUFFER_GUARD);
    std::int64_t samples = 0;
    bool first = true;
    XingInfo xing;
    channels = 0;
    sampleRate = 0;
    while (true) {
        if (mad_header_decode(&header, &stream) == -1) {
            // Damage or foreign bytes are passed over by trying again. Running out of data is not
            // a recoverable error, so it ends the loop.
            if (MAD_RECOVERABLE(stream.error))
                continue;
            break;
        }
        if (stream.this_frame >= bytes.data() + end)
            break; // a "frame" found in the guard bytes
        if (first) {
            first = false;
            channels = MAD_NCHANNELS(&header);
            sampleRate = static_cast<int>(header.samplerate);
            xing = ReadXing(stream.this_frame, static_cast<std::size_t>(stream.next_frame - stream.this_frame));
            // The Xing/Info frame gives the format but carries no sound, so it is not counted.
            if (xing.Present)
                continue;
        }
        // Each of the 32 subbands gives one sample a step: 36 steps make the 1152 samples of an
        // MPEG-1 layer III frame, 18 steps the 576 of an MPEG-2 one.
        samples += 32 * MAD_NSBSAMPLES(&header);
    }
    mad_header_finish(&header);
    mad_stream_finish(&stream);
    if (channels <= 0 || sampleRate <= 0 || samples <= 0)
        return false;
    if (xing.HasPadding) {
        // For 100 frames of 1152 samples with a delay of 576 and a padding of 1104, 115200 becomes
        // 113520. Trims that would leave nothing are ignored.
        const std::int64_t trimmed = samples - xing.StartPadding - xing.EndPadding;
        if (trimmed > 0)
            samples = trimmed;
    }
    frames = samples;
    return true;
}

bool TMp3In::Scan()
{
    // The result is kept, failure included, because the getters all come through here and each
    // call would otherwise load the whole file. Init starts afresh.
    if (Scanned)
        return ScanOk;
    Scanned = true;
    ScanOk = false;
    std::vector<unsigned char> bytes;
    std::size_t start = 0, end = 0;
    if (!LoadMp3Bytes(FileName, bytes, start, end, ErrorText))
        return false;
    if (!ScanMp3Bytes(bytes, start, end, Channels, SampleRate, OutputFrames)) {
        ErrorText = QStringLiteral("The file holds no MP3 frame");
        return false;
    }
    ScanOk = true;
    return true;
}

bool TMp3In::Valid()
{
    return Scan();
}

int TMp3In::GetChannels()
{
    return Scan() ? Channels : 0;
}

int TMp3In::GetSampleRate()
{
    return Scan() ? SampleRate : 0;
}

std::int64_t TMp3In::TotalSamples()
{
    return Scan() ? OutputFrames : 0;
}

std::int64_t TMp3In::Size()
{
    // During a pass this is the pass's own length, which GetData shortens when the data ends
    // early.
    if (IsBusy)
        return ByteSize;
    return TotalSamples() * Channels * 2;
}

bool TMp3In::Init()
{
    Flush();
    ErrorText.clear();
    Scanned = false;
    ScanOk = false;
    // The state is built apart and moved into State only after loading and scanning succeed, so a
    // failed Init leaves no half-made decoder behind.
    auto state = std::make_unique<Decoder>();
    if (!LoadMp3Bytes(FileName, state->Bytes, state->AudioStart, state->AudioEnd, ErrorText))
        return false;
    // The scan uses the bytes just loaded, so the getters need not read the file again after this.
    Scanned = true;
    if (!ScanMp3Bytes(state->Bytes, state->AudioStart, state->AudioEnd, Channels, SampleRate, OutputFrames)) {
        ErrorText = QStringLiteral("The file holds no MP3 frame");
        return false;
    }
    ScanOk = true;
    // The stream points into the buffer owned by state. Handing state over to State moves neither
    // the Decoder nor its buffer, so the pointers stay good.
    mad_stream_buffer(&state->Stream, state->Bytes.data() + state->AudioStart,
                      state->AudioEnd - state->AudioStart + MAD_BUFFER_GUARD);
    state->FramesLeft = OutputFrames;
    State = std::move(state);
    ByteSize = OutputFrames * Channels * 2;
    BytePosition = 0;
    IsBusy = true;
    return true;
}

int TMp3In::GetData(void* buffer, int bufferSize)
{
    if (!IsBusy || !State || !buffer || bufferSize <= 0)
        return 0;
    Decoder& d = *State;
    auto* dest = static_cast<std::uint8_t*>(buffer);
    // With stereo a frame takes 4 bytes, so a buffer of 1001 bytes gets at most 1000.
    const int frameBytes = Channels * 2;
    // Whole frames only, so that a block never splits one.
    const std::int64_t wanted =
        std::min<std::int64_t>(bufferSize / frameBytes * frameBytes, ByteSize - BytePosition);
    std::int64_t done = 0;
    while (done < wanted) {
        const std::size_t pendingBytes = d.Pending.size() * 2;
        // What is left of the last frame goes out before another is decoded; the loop then comes
        // back here for each newly filled Pending.
        if (d.PendingPos < pendingBytes) {
            const std::size_t take =
                std::min<std::size_t>(pendingBytes - d.PendingPos, static_cast<std::size_t>(wanted - done));
            std::memcpy(dest + done, reinterpret_cast<const std::uint8_t*>(d.Pending.data()) + d.PendingPos, take);
            d.PendingPos += take;
            done += static_cast<std::int64_t>(take);
            continue;
        }
        d.Pending.clear();
        d.PendingPos = 0;
        if (d.FramesLeft <= 0)
            break;
        if (mad_frame_decode(&d.Frame, &d.Stream) == -1) {
            if (MAD_RECOVERABLE(d.Stream.error))
                continue;
            break; // the end of the data, or damage that cannot be passed
        }
        // A frame that starts in the zeros behind the sound is no part of the file.
        if (d.Stream.this_frame >= d.Bytes.data() + d.AudioEnd)
            break;
        if (!d.Started) {
            d.Started = true;
            const XingInfo xing = ReadXing(d.Stream.this_frame,
                                           static_cast<std::size_t>(d.Stream.next_frame - d.Stream.this_frame));
            // The scan takes off only the encoder's delay, not the decoder's. With a delay of 576,
            // 1105 samples are dropped here, and the 529 extra ones are made up from the padding
            // at the end.
            if (xing.HasPadding)
                d.SkipSamples = xing.StartPadding + DecoderDelay;
            // This frame is left out before synthesis, so its silence does not reach the output.
            if (xing.Present)
                continue;
        }
        mad_synth_frame(&d.Synth, &d.Frame);
        const mad_pcm& pcm = d.Synth.pcm;
        const int length = pcm.length;
        const int inChannels = pcm.channels;
        int first = 0;
        if (d.SkipSamples > 0) {
            // The drop may span frames: 1105 samples leave 47 of a 1152-sample frame, but take a
            // 576-sample frame whole and 529 of the next.
            first = static_cast<int>(std::min<std::int64_t>(d.SkipSamples, length));
            d.SkipSamples -= first;
        }
        const int count = static_cast<int>(std::min<std::int64_t>(length - first, d.FramesLeft));
        // A frame that was dropped whole adds nothing; the next one is decoded.
        if (count <= 0)
            continue;
        d.Pending.resize(static_cast<std::size_t>(count) * static_cast<std::size_t>(Channels));
        std::int16_t* out = d.Pending.data();
        for (int i = first; i < first + count; ++i) {
            // The channel count was fixed by the first frame, but a later frame may differ. Two
            // sides are halved before they are added, so loud sound is not clipped by the sum; a
            // single side is written twice for stereo.
            if (Channels == 1) {
                if (inChannels == 1)
                    *out++ = ScaleSample(pcm.samples[0][i]);
                else
                    *out++ = ScaleSample(pcm.samples[0][i] / 2 + pcm.samples[1][i] / 2);
            } else {
                *out++ = ScaleSample(pcm.samples[0][i]);
                *out++ = ScaleSample(pcm.samples[inChannels > 1 ? 1 : 0][i]);
            }
        }
        d.FramesLeft -= count;
    }
    // Frames that the scan counted may fail to decode, so fewer bytes can come than Init promised.
    if (done < wanted)
        ByteSize = BytePosition + done; // the data ended early: the pass is shorter
    BytePosition += done;
    return static_cast<int>(done);
}

void TMp3In::Flush()
{
    // This frees the loaded file too. The scan's results stay, so format and length can still be
    // asked for.
    State.reset();
    IsBusy = false;
}

// ---------------------------------------------------------------------------

TWaveConverter::~TWaveConverter()
{
    swr_free(&Swr);
}

int TWaveConverter::GetBitsPerSample()
{
    return BitsPerSample == 8 ? 8 : 16;
}

int TWaveConverter::GetChannels()
{
    // Any other value, such as 0, means the source's own count.
    if (Channels == 1 || Channels == 2)
        return Channels;
    return Source ? Source->GetChannels() : 0;
}

int TWaveConverter::GetSampleRate()
{
    if (SampleRate > 0)
        return SampleRate;
    return Source ? Source->GetSampleRate() : 0;
}

std::int64_t TWaveConverter::Size()
{
    if (IsBusy)
        return ByteSize;
    if (!Source)
        return 0;
    const int inChannels = Source->GetChannels();
    const int inRate = Source->GetSampleRate();
    if (inChannels <= 0 || inRate <= 0)
        return 0;
    // The source's sound is taken as 16-bit, which Init insists on.
    const std::int64_t frames = Source->Size() / (inChannels * 2);
    // Rounded down, and an estimate only: 1000 frames from 44100 to 48000 Hz give 1088, which is
    // 4352 bytes in 16-bit stereo. The resampler may deliver slightly more or less.
    const std::int64_t outFrames = frames * GetSampleRate() / inRate;
    return outFrames * GetChannels() * (GetBitsPerSample() / 8);
}

bool TWaveConverter::Init()
{
    Flush();
    ErrorText.clear();
    if (!Source) {
        ErrorText = QStringLiteral("No sound to convert");
        return false;
    }
    if (Channels < 0 || Channels > 2 || (SampleRate != 0 && (SampleRate < 1000 || SampleRate > 384000))
        || (BitsPerSample != 8 && BitsPerSample != 16)) {
        ErrorText = QStringLiteral("Unsupported target format");
        return false;
    }
    if (!Source->Init()) {
        ErrorText = Source->ErrorText.isEmpty() ? QStringLiteral("The sound cannot be read") : Source->ErrorText;
        // IsBusy is still false here, so this class's own Flush would leave the source alone; each
        // failure from here on has to end the source's pass itself.
        Source->Flush();
        return false;
    }
    // The format is asked for after the source's Init, which may have read the file anew.
    InChannels = Source->GetChannels();
    InRate = Source->GetSampleRate();
    if (Source->GetBitsPerSample() != 16 || InChannels < 1 || InChannels > 8 || InRate <= 0) {
        ErrorText = QStringLiteral("Unsupported source format");
        Source->Flush();
        return false;
    }
    OutChannels = GetChannels();
    OutRate = GetSampleRate();
    OutBits = GetBitsPerSample();
    // Worked out while IsBusy is still false; once it is true, Size would only return the old
    // ByteSize.
    ByteSize = Size();

    AVChannelLayout inLayout, outLayout;
    av_channel_layout_default(&inLayout, InChannels);
    av_channel_layout_default(&outLayout, OutChannels);
    const int rc = swr_alloc_set_opts2(&Swr, &outLayout, OutBits == 8 ? AV_SAMPLE_FMT_U8 : AV_SAMPLE_FMT_S16,
                                       OutRate, &inLayout, AV_SAMPLE_FMT_S16, InRate, 0, nullptr);
    av_channel_layout_uninit(&inLayout);
    av_channel_layout_uninit(&outLayout);
    // Mono goes to both sides at full level; stereo becomes the mean of its sides.
    bool matrixOk = true;
    // The weights run output by output, one for each input. They have to be set before swr_init,
    // which otherwise picks its own mix. Sides of 1000 and 2000 come out as 1500 in mono.
    if (rc >= 0 && Swr && InChannels == 1 && OutChannels == 2) {
        const double matrix[2] = {1.0, 1.0};
        matrixOk = swr_set_matrix(Swr, matrix, 1) >= 0;
    } else if (rc >= 0 && Swr && InChannels == 2 && OutChannels == 1) {
        const double matrix[2] = {0.5, 0.5};
        matrixOk = swr_set_matrix(Swr, matrix, 2) >= 0;
    }
    if (rc < 0 || !Swr || !matrixOk || swr_init(Swr) < 0) {
        swr_free(&Swr);
        ErrorText = QStringLiteral("The sound converter cannot start");
        Source->Flush();
        return false;
    }
    SourceDone = false;
    BytePosition = 0;
    IsBusy = true;
    return true;
}

bool TWaveConverter::FillPending()
{
    // The converter was already drained or has failed, so there is nothing more to fetch.
    if (SourceDone)
        return false;
    constexpr int BlockBytes = 16384;
    InBlock.resize(BlockBytes);
    const int inFrameBytes = InChannels * 2;
    // Only whole frames are asked for: with six channels a frame is 12 bytes, so 1365 frames or
    // 16380 bytes are read at a time.
    int got = Source->GetData(InBlock.data(), BlockBytes / inFrameBytes * inFrameBytes);
    got -= got % inFrameBytes;
    const int inFrames = got / inFrameBytes;
    const int outFrameBytes = OutChannels * (OutBits / 8);
    // An upper bound that includes what the resampler still holds from earlier blocks, with some
    // room to spare.
    const int outMax = static_cast<int>(swr_get_out_samples(Swr, inFrames)) + 32;
    Pending.resize(static_cast<std::size_t>(std::max(outMax, 1)) * static_cast<std::size_t>(outFrameBytes));
    PendingPos = 0;
    std::uint8_t* out = Pending.data();
    int converted;
    if (inFrames > 0) {
        const std::uint8_t* in = InBlock.data();
        converted = swr_convert(Swr, &out, outMax, &in, inFrames);
    } else {
        // The source has ended: what the filter still holds.
        SourceDone = true;
        // Null input makes the resampler give up its held samples. Without this call the end of
        // the sound would be missing after a change of rate.
        converted = swr_convert(Swr, &out, outMax, nullptr, 0);
    }
    if (converted < 0) {
        SourceDone = true;
        Pending.clear();
        return false;
    }
    Pending.resize(static_cast<std::size_t>(converted) * static_cast<std::size_t>(outFrameBytes));
    // True even when nothing came out, as the resampler may keep a short block to itself; GetData
    // then simply asks again.
    return true;
}

int TWaveConverter::GetData(void* buffer, int bufferSize)
{
    if (!IsBusy || !buffer || bufferSize <= 0)
        return 0;
    auto* dest = static_cast<std::uint8_t*>(buffer);
    const int frameBytes = OutChannels * (OutBits / 8);
    // Not limited by ByteSize, which is an estimate: the pass runs until the source and the
    // resampler are both empty.
    const int wanted = bufferSize / frameBytes * frameBytes;
    int done = 0;
    while (done < wanted) {
        if (PendingPos >= Pending.size()) {
            if (!FillPending())
                break;
            continue;
        }
        const std::size_t take = std::min<std::size_t>(Pending.size() - PendingPos,
                                                        static_cast<std::size_t>(wanted - done));
        std::memcpy(dest + done, Pending.data() + PendingPos, take);
        PendingPos += take;
        done += static_cast<int>(take);
    }
    BytePosition += done;
    // A call that delivers nothing marks the end, and the length now becomes what was really
    // delivered.
    if (done == 0)
        ByteSize = BytePosition;
    return done;
}

void TWaveConverter::Flush()
{
    // The source is flushed only if this converter has a pass running on it.
    if (IsBusy && Source)
        Source->Flush();
    swr_free(&Swr);
    Pending.clear();
    PendingPos = 0;
    InBlock.clear();
    IsBusy = false;
}

// ---------------------------------------------------------------------------

bool ScanMp3Layout(const QByteArray& bytes, TMp3Layout& layout, bool firstFrameOnly, const std::atomic<bool>* stop)
{
    layout = TMp3Layout{};
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.constData());
    const std::size_t size = static_cast<std::size_t>(bytes.size());
    // The scan works on a copy of the part between the tags, so start has to be added to positions
    // found there to get positions in bytes.
    const std::size_t start = Id3v2Length(data, size);
    std::size_t end = size;
    if (end >= start + 128 && std::memcmp(data + end - 128, "TAG", 3) == 0) {
        end -= 128;
        layout.HasId3v1 = true;
    }
    // libmad reads a little past a frame: the frames get zeros behind them.
    std::vector<unsigned char> buffer;
    buffer.reserve(end - start + MAD_BUFFER_GUARD);
    buffer.assign(data + start, data + end);
    buffer.resize(buffer.size() + MAD_BUFFER_GUARD, 0);
    mad_stream stream;
    mad_header header;
    mad_stream_init(&stream);
    mad_header_init(&header);
    mad_stream_buffer(&stream, buffer.data(), buffer.size());
    const unsigned char* dataEnd = buffer.data() + (end - start);
    bool first = true;
    unsigned long firstBitRate = 0;
    std::int64_t decoded = 0;
    bool stopped = false;
    while (true) {
        // The flag is looked at on every 256th try, failed ones included, so a long stretch
        // without frames can be stopped as well.
        if (stop && (++decoded & 255) == 0 && *stop) {
            stopped = true;
            break;
        }
        if (mad_header_decode(&header, &stream) == -1) {
            if (MAD_RECOVERABLE(stream.error))
                continue;
            break;
        }
        // Only frames that are there in full count, so AudioEnd cannot fall behind the data or
        // inside the tail tag.
        if (stream.next_frame > dataEnd)
            break; // cut short, or found in the guard bytes
        const qint64 frameStart = static_cast<qint64>(start) + (stream.this_frame - buffer.data());
        const qint64 frameEnd = static_cast<qint64>(start) + (stream.next_frame - buffer.data());
        if (first) {
            first = false;
            layout.FirstFrame = frameStart;
            const XingInfo xing =
                ReadXing(stream.this_frame, static_cast<std::size_t>(stream.next_frame - stream.this_frame));
            if (xing.Present) {
                layout.HasXing = true;
                // ReadXing counts from the frame's start. A frame at 267 with the field 44 bytes
                // in gives 311, a position that a caller can seek to in the file.
                layout.XingFramesField = xing.FramesField >= 0 ? frameStart + xing.FramesField : -1;
                layout.XingBytesField = xing.BytesField >= 0 ? frameStart + xing.BytesField : -1;
                layout.AudioEnd = frameEnd;
                // The frame stays out of AudioStart and FrameCount, so copying from AudioStart to
                // AudioEnd leaves it behind.
                continue;
            }
        }
        // The first frame with sound sets the format, and later frames are compared with its bit
        // rate only.
        if (layout.AudioStart < 0) {
            layout.AudioStart = frameStart;
            layout.SampleRate = static_cast<int>(header.samplerate);
            layout.Channels = header.mode == MAD_MODE_SINGLE_CHANNEL ? 1 : 2;
            layout.Layer = static_cast<int>(header.layer);
            layout.SamplesPerFrame = 32 * static_cast<int>(MAD_NSBSAMPLES(&header));
            layout.AudioHeader = BigEndian32(stream.this_frame);
            firstBitRate = header.bitrate;
        } else if (header.bitrate != firstBitRate) {
            layout.OneBitRate = false;
        }
        // Moved on with each frame, so bytes that were skipped between two frames lie inside the
        // range, while junk after the last one does not.
        layout.AudioEnd = frameEnd;
        ++layout.FrameCount;
        if (firstFrameOnly)
            break;
    }
    mad_header_finish(&header);
    mad_stream_finish(&stream);
    // A file with nothing but a Xing/Info frame also gives true, so a caller that needs sound has
    // to check FrameCount, as AppendMp3Audio does.
    return !stopped && layout.FirstFrame >= 0;
}

bool ConvertMp3ToWav(const QString& mp3File, const QString& wavFile, const TConvertProgress& progress,
                     QString& errorText, const std::atomic<bool>* stop)
{
    errorText.clear();
    TMp3In input;
    input.FileName = mp3File;
    TWaveOut output;
    // The output drives the work: its Run pulls from input, which lives on this stack frame and so
    // has to outlast the call.
    output.Input = &input;
    output.FileName = wavFile;
    output.OnProgress = progress;
    output.Stop = stop;
    if (!output.Run()) {
        errorText = output.ErrorText;
        return false;
    }
    return true;
}

bool ConvertWaveFormat(const QString& src, const QString& dst, int channels, int sampleRate, int bits,
                       const TConvertProgress& progress, QString& errorText, const std::atomic<bool>* stop)
{
    errorText.clear();
    TWaveIn input;
    input.SetFileName(src);
    // Checked before the chain is built, so that a bad source is reported with its own error and
    // dst is not touched.
    if (!input.Valid()) {
        errorText = input.ErrorText.isEmpty() ? QStringLiteral("Not a WAV file") : input.ErrorText;
        return false;
    }
    TWaveConverter converter;
    converter.Source = &input;
    // Channels and rate may be 0 to keep those of the source, but bits has to be 8 or 16; the
    // converter's Init refuses anything else.
    converter.Channels = channels;
    converter.SampleRate = sampleRate;
    converter.BitsPerSample = bits;
    TWaveOut output;
    // The output pulls from the converter, which in turn pulls from input; each is declared before
    // the one that uses it, so it is destroyed later.
    output.Input = &converter;
    output.FileName = dst;
    output.OnProgress = progress;
    output.Stop = stop;
    if (!output.Run()) {
        errorText = output.ErrorText;
        return false;
    }
    return true;
}
