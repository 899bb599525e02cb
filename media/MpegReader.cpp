/*
 * Opens a media file through libavformat, picks one video and one audio stream, and hands out the
 * file's packets undecoded. Open starts with Close and also ends with it on failure, so the object
 * either describes an opened file or is back at its defaults, apart from FileName and ErrorText.
 * ReadPacket works on the FormatContext that Open leaves behind. The decoder context supplies the
 * picture size; no packet is sent to it here.
 */
#include "media/MpegReader.h"

#include "platform/AvText.h"
#include "platform/DelphiMath.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <climits>
#include <new>

namespace {

// A stream's length in seconds, 0 when it gives none.
double Seconds(const AVStream* stream)
{
    if (!stream || stream->duration == AV_NOPTS_VALUE || stream->duration <= 0 || stream->time_base.num <= 0
        || stream->time_base.den <= 0)
        return 0;
    // The duration counts time base units: 900000 units of 1/90000 second give 10 seconds.
    return static_cast<double>(stream->duration) * stream->time_base.num / stream->time_base.den;
}

} // namespace

TqzMpegRead::~TqzMpegRead()
{
    Close();
}

bool TqzMpegRead::Open(const QString& fileName)
{
    Close();
    FileName = fileName;
    ErrorText.clear();
    // Close leaves ErrorText alone, so the reason set here survives the clean-up.
    auto fail = [this](const char* text) {
        ErrorText = QString::fromUtf8(text);
        Close();
        return false;
    };
    try {
        AVDictionary* options = nullptr;
        // Limits libavformat to local files, so a playlist-like input cannot make it open network
        // addresses.
        av_dict_set(&options, "protocol_whitelist", "file", 0);
        const int opened = avformat_open_input(&FormatContext, AvFileUrl(fileName).constData(), nullptr, &options);
        av_dict_free(&options);
        if (opened < 0) {
            FormatContext = nullptr;
            return fail("打开文件出错！");
        }
        if (avformat_find_stream_info(FormatContext, nullptr) < 0)
            return fail("寻找数据流信息出错！");

        // Ends early once both streams are found. Attached pictures are passed over because cover
        // art is stored as a video stream.
        for (unsigned i = 0; i < FormatContext->nb_streams && (VideoStream < 0 || AudioStream < 0); ++i) {
            const AVStream* stream = FormatContext->streams[i];
            const AVMediaType type = stream->codecpar->codec_type;
            if (type == AVMEDIA_TYPE_VIDEO && VideoStream < 0 && !(stream->disposition & AV_DISPOSITION_ATTACHED_PIC))
                VideoStream = static_cast<int>(i);
            else if (type == AVMEDIA_TYPE_AUDIO && AudioStream < 0)
                AudioStream = static_cast<int>(i);
        }
        if (VideoStream < 0)
            return fail("未找到视频数据！");

        const AVStream* video = FormatContext->streams[VideoStream];
        // H.264 is refused as the older build of the reader library refuses it.
        if (video->codecpar->codec_id != AV_CODEC_ID_H264)
            Codec = avcodec_find_decoder(video->codecpar->codec_id);
        // Codec is still null from Close when the H.264 test skipped the lookup, so that case
        // fails here too.
        if (!Codec)
            return fail("未找到合适的解码器！");
        CodecContext = avcodec_alloc_context3(Codec);
        if (!CodecContext || avcodec_parameters_to_context(CodecContext, video->codecpar) < 0
            || avcodec_open2(CodecContext, Codec, nullptr) < 0)
            return fail("解码失败！");
        Width = CodecContext->width;
        Height = CodecContext->height;

        const AVStream* audio = AudioStream >= 0 ? FormatContext->streams[AudioStream] : nullptr;
        Duration = Seconds(video);
        if (Duration <= 0)
            Duration = Seconds(audio);
        HasAudio = audio != nullptr;
        AudioDuration = HasAudio ? (Seconds(audio) > 0 ? Seconds(audio) : Duration) : 0;

        AVRational rate = video->r_frame_rate;
        if (rate.num <= 0 || rate.den <= 0)
            rate = AVRational{0, 1};
        RateNum = rate.num;
        RateDen = rate.den;
        // Ten seconds at 30000/1001 give 299.7, rounded to 300 frames. An unknown rate or length,
        // or a result beyond int, gives 0.
        const long double frames = RateNum > 0 ? static_cast<long double>(Duration) * RateNum / RateDen : 0;
        FrameCount = frames > 0 && frames < INT_MAX ? static_cast<int>(DelphiRound(frames)) : 0;
        Position = 0;
        return true;
    } catch (const std::bad_alloc&) {
        return fail("打开文件出错！");
    }
}

void TqzMpegRead::Close()
{
    // Both calls accept a null pointer and reset theirs to null, so Close may run repeatedly or
    // after a partial Open.
    avcodec_free_context(&CodecContext);
    avformat_close_input(&FormatContext);
    Codec = nullptr;
    VideoStream = -1;
    AudioStream = -1;
    Width = Height = 0;
    Duration = AudioDuration = 0;
    HasAudio = false;
    FrameCount = 0;
    RateNum = 0;
    RateDen = 1;
    Position = 0;
}

bool TqzMpegRead::ReadPacket(AVPacket* packet)
{
    if (!packet)
        return false;
    // Comes before the FormatContext test so that the packet is blank even with no file open;
    // av_read_frame does not release old contents itself.
    av_packet_unref(packet);
    return FormatContext && av_read_frame(FormatContext, packet) >= 0;
}
