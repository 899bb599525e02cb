/*
 * Turns a sound file into 16-bit PCM held wholly in memory, and converts between frame numbers and
 * milliseconds in it. A file recognised as MIDI goes to the synthesiser; the others go through
 * FFmpeg, where packets from the demuxer pass to the decoder, its frames to a converter, and the
 * converted samples onto the end of the result. The first usable frame fixes the rate and channel
 * count, and later frames are converted to match. The end must be flushed in order, decoder first
 * and converter second, or the tail of the sound is lost. Damage keeps the samples gathered so
 * far, while excessive length or lack of memory empties the result.
 */
#include "platform/AudioDecoder.h"

#include "platform/AvText.h"
#include "platform/DelphiMath.h"
#include "platform/MidiSynth.h"

#include <QFile>
#include <QFileInfo>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/error.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <memory>
#include <new>

std::int64_t PcmAudio::LengthMs() const
{
    return FrameToMs(FrameCount());
}

// The product is formed in long double, so a large position cannot overflow an integer. At 44100
// Hz, 1 ms is 44.1 frames and gives frame 44; a position past the end gives FrameCount, one past
// the last frame.
std::int64_t PcmAudio::MsToFrame(std::int64_t ms) const
{
    if (SampleRate <= 0 || ms <= 0)
        return 0;
    const std::int64_t frame = DelphiTrunc(static_cast<long double>(ms) * SampleRate / 1000);
    return std::min(frame, FrameCount());
}

// At 8000 Hz, 4 frames are 0.5 ms and give 0, while 12 frames are 1.5 ms and give 2. Going from
// milliseconds to a frame and back need not be exact, since the other direction rounds down.
std::int64_t PcmAudio::FrameToMs(std::int64_t frame) const
{
    if (SampleRate <= 0 || frame <= 0)
        return 0;
    return DelphiRound(static_cast<long double>(frame) * 1000 / SampleRate);
}

namespace {

// The 1000th damaged result without a decoded frame in between ends decoding; 999 are passed over.
constexpr int MaxDamagedInARow = 1000;

struct FormatCloser {
    void operator()(AVFormatContext* c) const { avformat_close_input(&c); }
};
struct CodecFreer {
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct PacketFreer {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct FrameFreer {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
using FormatPtr = std::unique_ptr<AVFormatContext, FormatCloser>;
using CodecPtr = std::unique_ptr<AVCodecContext, CodecFreer>;
using PacketPtr = std::unique_ptr<AVPacket, PacketFreer>;
using FramePtr = std::unique_ptr<AVFrame, FrameFreer>;

// Opens a local file and finds its best audio stream and a decoder for it.
// The name is always taken as a file: the "file:" prefix and the protocol
// whitelist keep a name such as "http://..." or "concat:..." from reaching
// another protocol.
bool OpenAudioStream(const QString& fileName, FormatPtr& format, int& streamIndex,
                     const AVCodec*& codec, QString& error)
{
    const QFileInfo info(fileName);
    if (fileName.isEmpty() || !info.isFile()) {
        error = QStringLiteral("The audio file does not exist");
        return false;
    }
    const QByteArray url = AvFileUrl(info.absoluteFilePath());

    AVDictionary* options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    AVFormatContext* raw = nullptr;
    int rc = avformat_open_input(&raw, url.constData(), nullptr, &options);
    // FFmpeg leaves the options it did not use in the dictionary, so it is freed whether or not
    // the open succeeded.
    av_dict_free(&options);
    if (rc < 0) {
        error = QStringLiteral("Cannot open the audio file: %1").arg(AvErrorText(rc));
        return false;
    }
    // A failed open leaves no context behind, so ownership is taken only from here on; later
    // returns close the file through the smart pointer.
    format.reset(raw);

    rc = avformat_find_stream_info(format.get(), nullptr);
    if (rc < 0) {
        error = QStringLiteral("Cannot read the audio file: %1").arg(AvErrorText(rc));
        return false;
    }
    const AVCodec* found = nullptr;
    rc = av_find_best_stream(format.get(), AVMEDIA_TYPE_AUDIO, -1, -1, &found, 0);
    // Tested before the general failure, so that a file whose audio merely lacks a decoder is not
    // reported as having no audio.
    if (rc == AVERROR_DECODER_NOT_FOUND || (rc >= 0 && !found)) {
        error = QStringLiteral("No decoder for the audio format of the file");
        return false;
    }
    if (rc < 0) {
        error = QStringLiteral("The file holds no audio stream");
        return false;
    }
    streamIndex = rc;
    codec = found;
    return true;
}

// Converts decoded frames to interleaved 16-bit samples at the rate of the
// first frame, one channel for a mono source and two for anything else. A
// change of format inside the stream re-creates the converter.
class PcmConverter {
public:
    explicit PcmConverter(PcmAudio& pcm) : Pcm(pcm) {}
    ~PcmConverter()
    {
        swr_free(&Swr);
        av_channel_layout_uninit(&InLayout);
    }
    // A copy would free the same converter twice.
    PcmConverter(const PcmConverter&) = delete;
    PcmConverter& operator=(const PcmConverter&) = delete;

    // False only when decoding has to stop (too long); a frame that cannot be
    // converted is skipped.
    bool Convert(const AVFrame* frame, QString& error)
    {
        const int channels = frame->ch_layout.nb_channels;
        // Such a frame returns before it can fix the output rate and channel count below.
        if (frame->nb_samples <= 0 || frame->sample_rate <= 0 || channels <= 0 || channels > 64
            || frame->format < 0)
            return true;
        if (Pcm.SampleRate == 0) {
            Pcm.SampleRate = frame->sample_rate;
            Pcm.Channels = channels == 1 ? 1 : 2;
        }
        // The first frame arrives here with no converter. The layout comparison gives 0 only for
        // equal layouts, so a comparison error also rebuilds the converter.
        if (!Swr || frame->sample_rate != InRate || frame->format != InFormat
            || av_channel_layout_compare(&frame->ch_layout, &InLayout) != 0) {
            // The old converter may still hold resampled samples; they must be appended before
            // Setup frees it.
            if (!Flush(error))
                return false;
            // A failed Setup leaves Swr null, so the next frame tries again.
            if (!Setup(frame))
                return true;
        }
        // An upper bound that includes samples held back from earlier calls; Append cuts the
        // result to what really came out.
        const int maxOut = swr_get_out_samples(Swr, frame->nb_samples);
        if (maxOut < 0)
            return true;
        // extended_data lists every plane, also for planar sound with more than eight channels,
        // where data would be too short.
        return Append(const_cast<const std::uint8_t**>(frame->extended_data), frame->nb_samples, maxOut,
                      error);
    }

    // Drains what the converter still holds.
    bool Flush(QString& error)
    {
        if (!Swr)
            return true;
        // With no new input this bounds the samples still inside; the null input passed to Append
        // asks the converter to give them up.
        const int pending = swr_get_out_samples(Swr, 0);
        return pending <= 0 || Append(nullptr, 0, pending, error);
    }

private:
    bool Setup(const AVFrame* frame)
    {
        swr_free(&Swr);
        av_channel_layout_uninit(&InLayout);
        InRate = frame->sample_rate;
        InFormat = frame->format;
        // Remembers the layout as the frame states it, not the substitute chosen below; otherwise
        // Convert would see a change on each such frame and rebuild every time.
        av_channel_layout_copy(&InLayout, &frame->ch_layout);

        AVChannelLayout outLayout{};
        av_channel_layout_default(&outLayout, Pcm.Channels);
        // A layout that names no speakers (or one the mixer cannot handle) is
        // taken as the usual layout of its channel count.
        AVChannelLayout inLayout{};
        if (frame->ch_layout.order == AV_CHANNEL_ORDER_NATIVE)
            av_channel_layout_copy(&inLayout, &frame->ch_layout);
        else
            av_channel_layout_default(&inLayout, frame->ch_layout.nb_channels);
        bool ok = TryInit(outLayout, inLayout, frame);
        if (!ok && inLayout.order == AV_CHANNEL_ORDER_NATIVE) {
            av_channel_layout_uninit(&inLayout);
            av_channel_layout_default(&inLayout, frame->ch_layout.nb_channels);
            ok = TryInit(outLayout, inLayout, frame);
        }
        av_channel_layout_uninit(&inLayout);
        av_channel_layout_uninit(&outLayout);
        return ok;
    }

    bool TryInit(AVChannelLayout& outLayout, AVChannelLayout& inLayout, const AVFrame* frame)
    {
        // Frees the converter of an earlier attempt. After a failure Swr is null again, which
        // Convert and Flush read as having no converter.
        swr_free(&Swr);
        if (swr_alloc_set_opts2(&Swr, &outLayout, AV_SAMPLE_FMT_S16, Pcm.SampleRate, &inLayout,
                                static_cast<AVSampleFormat>(frame->format), frame->sample_rate, 0, nullptr)
                < 0
            || !Swr || swr_init(Swr) < 0) {
            swr_free(&Swr);
            return false;
        }
        return true;
    }

    // Grows the result by the largest possible output, converts straight into the new space and
    // trims the rest. With stereo, maxOut 1050 and 1024 samples delivered, the vector grows by
    // 2100 values and ends 2048 longer.
    bool Append(const std::uint8_t** in, int inCount, int maxOut, QString& error)
    {
        const std::size_t old = Pcm.Samples.size();
        const std::size_t added = static_cast<std::size_t>(maxOut) * Pcm.Channels;
        // Checked on the upper bound and before allocating. 2^31 bytes are 536870912 stereo
        // frames, about 3 hours 22 minutes at 44100 Hz.
        if (static_cast<std::int64_t>((old + added) * sizeof(std::int16_t)) > AudioDecoder::MaxPcmBytes) {
            error = QStringLiteral("The audio file is too long");
            return false;
        }
        Pcm.Samples.resize(old + added);
        // Taken after the resize, which may have moved the samples.
        auto* out = reinterpret_cast<std::uint8_t*>(Pcm.Samples.data() + old);
        const int got = swr_convert(Swr, &out, maxOut, in, inCount);
        // A failed conversion returns a negative number; counted as 0, it restores the old size
        // and decoding goes on.
        Pcm.Samples.resize(old + static_cast<std::size_t>(std::max(got, 0)) * Pcm.Channels);
        return true;
    }

    PcmAudio& Pcm;
    SwrContext* Swr = nullptr;
    // Format of the input the converter was last set up for; Convert compares each frame with it.
    int InRate = 0;
    int InFormat = -1;
    AVChannelLayout InLayout{};
};

} // namespace

// Reads 12 bytes and ignores the size in bytes 4 to 7; a shorter file fails the length test.
bool AudioDecoder::IsRiffWave(const QString& fileName)
{
    QFile file(fileName);
    if (!QFileInfo(fileName).isFile() || !file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = file.read(12);
    return head.size() == 12 && head.startsWith("RIFF") && head.mid(8, 4) == "WAVE";
}

bool AudioDecoder::Probe(const QString& fileName)
{
    ErrorText.clear();
    if (MidiSynth::IsMidiFile(fileName)) {
        MidiSynth synth;
        const bool ok = synth.Probe(fileName);
        ErrorText = synth.ErrorText;
        return ok;
    }
    FormatPtr format;
    int streamIndex = -1;
    const AVCodec* codec = nullptr;
    return OpenAudioStream(fileName, format, streamIndex, codec, ErrorText);
}

// The result is emptied first, so samples of an earlier call never mix with the new ones.
bool AudioDecoder::Decode(const QString& fileName, PcmAudio& pcm)
{
    ErrorText.clear();
    pcm = PcmAudio{};
    if (MidiSynth::IsMidiFile(fileName)) {
        MidiSynth synth;
        const bool ok = synth.Render(fileName, pcm);
        ErrorText = synth.ErrorText;
        return ok;
    }
    try {
        FormatPtr format;
        int streamIndex = -1;
        const AVCodec* codec = nullptr;
        if (!OpenAudioStream(fileName, format, streamIndex, codec, ErrorText))
            return false;
        AVStream* stream = format->streams[streamIndex];
        // Lets the demuxer skip the other streams, such as cover pictures; the index check in the
        // read loop still guards against their packets.
        for (unsigned i = 0; i < format->nb_streams; ++i)
            if (static_cast<int>(i) != streamIndex)
                format->streams[i]->discard = AVDISCARD_ALL;

        CodecPtr decoder(avcodec_alloc_context3(codec));
        if (!decoder || avcodec_parameters_to_context(decoder.get(), stream->codecpar) < 0) {
            ErrorText = QStringLiteral("Cannot start the audio decoder");
            return false;
        }
        // The codec parameters do not carry the time base, so it is set by hand before the decoder
        // opens.
        decoder->pkt_timebase = stream->time_base;
        if (avcodec_open2(decoder.get(), codec, nullptr) < 0) {
            ErrorText = QStringLiteral("Cannot start the audio decoder");
            return false;
        }
        PacketPtr packet(av_packet_alloc());
        FramePtr frame(av_frame_alloc());
        if (!packet || !frame)
            throw std::bad_alloc();

        PcmConverter converter(pcm);
        // Set only when the result grows too long. It tells that stop, which discards everything,
        // from a stop through damage, which keeps the samples.
        QString stopReason;
        // Takes every frame the decoder has ready. False when decoding must stop:
        // the decoder failed for good, or the result grew too long.
        // A damaged packet is skipped; a long run of nothing but damage ends it.
        int damaged = 0;
        // One packet can yield several frames or none, so this reads until the decoder asks for
        // more input or reports its end. The damage count is shared with the sending side, and a
        // decoded frame resets it.
        auto drain = [&]() {
            for (;;) {
                const int rc = avcodec_receive_frame(decoder.get(), frame.get());
                if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF)
                    return true;
                if (rc == AVERROR_INVALIDDATA && ++damaged < MaxDamagedInARow)
                    continue;
                if (rc < 0)
                    return false;
                damaged = 0;
                const bool ok = converter.Convert(frame.get(), stopReason);
                av_frame_unref(frame.get());
                if (!ok)
                    return false;
            }
        };

        bool decoding = true;
        // A read error other than the end of the file is a file that breaks off:
        // what was decoded so far is kept.
        while (decoding && av_read_frame(format.get(), packet.get()) >= 0) {
            if (packet->stream_index == streamIndex) {
                const int rc = avcodec_send_packet(decoder.get(), packet.get());
                if (rc == AVERROR_INVALIDDATA)
                    decoding = ++damaged < MaxDamagedInARow;
                else if (rc < 0 && rc != AVERROR(EAGAIN))
                    decoding = false;
                else
                    decoding = drain();
            }
            // Each packet read owns its data and is released here, including those of other
            // streams.
            av_packet_unref(packet.get());
        }
        if (stopReason.isEmpty()) {
            // The null packet marks the end of input and makes the decoder release the frames it
            // holds back. This also runs after a stop through damage.
            if (avcodec_send_packet(decoder.get(), nullptr) >= 0)
                drain();
            // Comes after the last frames have been converted. It can itself reach the length
            // limit, hence the check that follows.
            if (stopReason.isEmpty())
                converter.Flush(stopReason);
        }
        if (!stopReason.isEmpty()) {
            ErrorText = stopReason;
            pcm = PcmAudio{};
            return false;
        }
        try {
            pcm.Samples.shrink_to_fit();
        } catch (const std::bad_alloc&) {
            // Keeping the spare capacity is harmless.
        }
    } catch (const std::bad_alloc&) {
        ErrorText = QStringLiteral("Not enough memory to decode the audio file");
        pcm = PcmAudio{};
        return false;
    }
    // Also resets a rate and channel count set by a frame that yielded no samples.
    if (pcm.FrameCount() == 0) {
        ErrorText = QStringLiteral("No audio could be decoded from the file");
        pcm = PcmAudio{};
        return false;
    }
    return true;
}
