#include "videoreader/qzMpeg.h"

extern "C" {
#include <libavutil/imgutils.h>
#include <libavutil/mathematics.h>
}

#include <climits>
#include <cmath>

namespace {

// Far jumps: a target more than this many frames ahead, or behind the current
// position and above it, is reached by seeking rather than decoding forward.
constexpr int FarJump = 300;
// A seek lands this many frames (then twice, three times as many) before the
// target, so that decoding starts from a key frame before it.
constexpr int SeekBackoff = 100;
// Decode errors tolerated in a row while decoding towards a seek target.
constexpr int MaxSeekErrors = 100;

// A stream's length in seconds, 0 when it gives none.
double StreamSeconds(const AVStream* st)
{
    if (!st || st->duration == AV_NOPTS_VALUE || st->duration <= 0 || st->time_base.num <= 0
        || st->time_base.den <= 0)
        return 0.0;
    return static_cast<double>(st->duration) * st->time_base.num / st->time_base.den;
}

bool ValidRate(AVRational r)
{
    return r.num > 0 && r.den > 0;
}

// A frame count: rounded half to even, clamped to 0 ... INT_MAX.
int RoundToCount(double v)
{
    const double r = std::nearbyint(v);
    if (!(r > 0))
        return 0;
    if (!(r < INT_MAX))
        return INT_MAX;
    return static_cast<int>(r);
}

} // namespace

TqzMpegRead::~TqzMpegRead()
{
    Close();
    av_frame_free(&Frame);
    av_packet_free(&Packet);
}

bool TqzMpegRead::Open(const std::string& fileName)
{
    try {
        Close();
        FileName = fileName;
        ErrorText.clear();

        // The name is always a local file: a name such as "http://..." or
        // "pipe:0" must not select another FFmpeg protocol, and a playlist
        // inside the file may reach local files only.
        const std::string url = "file:" + fileName;
        AVDictionary* options = nullptr;
        av_dict_set(&options, "protocol_whitelist", "file", 0);
        const int openResult = avformat_open_input(&FormatContext, url.c_str(), nullptr, &options);
        av_dict_free(&options);
        if (openResult < 0) {
            FormatContext = nullptr;
            ErrorText = "打开文件出错！";
            return false;
        }
        if (avformat_find_stream_info(FormatContext, nullptr) < 0) {
            ErrorText = "寻找数据流信息出错！";
            Close();
            return false;
        }

        // The first video stream (a cover picture is not video) and the first
        // audio stream.
        for (unsigned i = 0; i < FormatContext->nb_streams && (VideoStream < 0 || AudioStream < 0); ++i) {
            const AVStream* st = FormatContext->streams[i];
            if (!st || !st->codecpar)
                continue;
            if (st->codecpar->codec_type == AVMEDIA_TYPE_VIDEO && VideoStream < 0
                && !(st->disposition & AV_DISPOSITION_ATTACHED_PIC))
                VideoStream = static_cast<int>(i);
            else if (st->codecpar->codec_type == AVMEDIA_TYPE_AUDIO && AudioStream < 0)
                AudioStream = static_cast<int>(i);
        }
        if (VideoStream < 0) {
            ErrorText = "未找到视频数据！";
            Close();
            return false;
        }
        // Only the video stream's packets are ever read.
        for (unsigned i = 0; i < FormatContext->nb_streams; ++i)
            if (static_cast<int>(i) != VideoStream)
                FormatContext->streams[i]->discard = AVDISCARD_ALL;

        AVStream* video = FormatContext->streams[VideoStream];
        Codec = avcodec_find_decoder(video->codecpar->codec_id);
#if !(defined(QZVR_USE_SWSCALE) && QZVR_USE_SWSCALE)
        // This build leaves H.264 to the other library.
        if (video->codecpar->codec_id == AV_CODEC_ID_H264)
            Codec = nullptr;
#endif
        if (!Codec) {
            ErrorText = "未找到合适的解码器！";
            Close();
            return false;
        }
        CodecContext = avcodec_alloc_context3(Codec);
        if (!CodecContext || avcodec_parameters_to_context(CodecContext, video->codecpar) < 0) {
            ErrorText = "解码失败！";
            Close();
            return false;
        }
        CodecContext->pkt_timebase = video->time_base;
        CodecContext->thread_count = 0;   // as many threads as the machine has
        if (avcodec_open2(CodecContext, Codec, nullptr) < 0) {
            ErrorText = "解码失败！";
            Close();
            return false;
        }
        // Pictures this build cannot convert are refused up front.
        if (CodecContext->pix_fmt != AV_PIX_FMT_NONE && !TFrameConverter::Supports(CodecContext->pix_fmt)) {
            ErrorText = "未找到合适的解码器！";
            Close();
            return false;
        }

        Width = CodecContext->width;
        Height = CodecContext->height;
        if (Width <= 0 || Height <= 0
            || av_image_check_size(static_cast<unsigned>(Width), static_cast<unsigned>(Height), 0, nullptr) < 0) {
            ErrorText = "解码失败！";
            Close();
            return false;
        }

        const AVStream* audio = AudioStream >= 0 ? FormatContext->streams[AudioStream] : nullptr;
        Duration = StreamSeconds(video);
        if (Duration <= 0 && audio)
            Duration = StreamSeconds(audio);
        // Containers that time only the whole file (Matroska, FLV) give their
        // length there.
        if (Duration <= 0 && FormatContext->duration != AV_NOPTS_VALUE && FormatContext->duration > 0)
            Duration = static_cast<double>(FormatContext->duration) / AV_TIME_BASE;
        if (audio) {
            AudioDuration = StreamSeconds(audio);
            if (AudioDuration <= 0)
                AudioDuration = Duration;
            HasAudio = true;
        } else {
            AudioDuration = 0;
            HasAudio = false;
        }

        AVRational rate = video->r_frame_rate;
        if (!ValidRate(rate))
            rate = video->avg_frame_rate;
        if (!ValidRate(rate))
            rate = AVRational{0, 1};
        RateNum = rate.num;
        RateDen = rate.den;
        FrameCount = Duration > 0 && RateNum > 0 ? RoundToCount(Duration * RateNum / RateDen) : 0;

        if (!Frame)
            Frame = av_frame_alloc();
        if (!Packet)
            Packet = av_packet_alloc();
        if (!Frame || !Packet) {
            ErrorText = "分配Frame失败！";
            Close();
            return false;
        }

        Position = 0;
        LastStep = 0;
        PendingPicture = false;
        Draining = false;
        Opened = true;
        Busy = false;
        return true;
    } catch (...) {
        Close();
        return false;
    }
}

void TqzMpegRead::Close()
{
    Opened = false;
    avcodec_free_context(&CodecContext);
    avformat_close_input(&FormatContext);
    if (Frame)
        av_frame_unref(Frame);
    if (Packet)
        av_packet_unref(Packet);
    Codec = nullptr;
    VideoStream = -1;
    AudioStream = -1;
    Position = 0;
    LastStep = 0;
    PendingPicture = false;
    Draining = false;
    Busy = false;
}

bool TqzMpegRead::Reopen()
{
    // Opening measures the file afresh; what the library worked out when the
    // slot was added (frame count and lengths) stays.
    const int frameCount = FrameCount;
    const double duration = Duration;
    const double audioDuration = AudioDuration;
    const int rateNum = RateNum;
    const int rateDen = RateDen;
    const std::string fileName = FileName;
    const bool ok = Open(fileName);
    FrameCount = frameCount;
    Duration = duration;
    AudioDuration = audioDuration;
    RateNum = rateNum;
    RateDen = rateDen;
    return ok;
}

int TqzMpegRead::CountVideoPackets()
{
    try {
        if (!FormatContext || !Packet)
            return -1;
        int count = 0;
        while (av_read_frame(FormatContext, Packet) >= 0) {
            if (Packet->stream_index == VideoStream && count < INT_MAX)
                ++count;
            av_packet_unref(Packet);
        }
        if (!Reopen())
            return -1;
        Position = 0;
        return count;
    } catch (...) {
        return -1;
    }
}

TqzMpegRead::TReceive TqzMpegRead::ReceivePicture()
{
    if (PendingPicture) {
        PendingPicture = false;
        return TReceive::Picture;
    }
    if (!FormatContext || !CodecContext || !Frame || !Packet)
        return TReceive::Error;
    for (;;) {
        int rc = avcodec_receive_frame(CodecContext, Frame);
        if (rc == 0)
            return TReceive::Picture;
        if (rc == AVERROR_EOF)
            return TReceive::End;
        if (rc != AVERROR(EAGAIN) || Draining)
            return TReceive::Error;
        rc = av_read_frame(FormatContext, Packet);
        if (rc < 0) {
            // End of the file (or a read error): empty the decoder of the
            // pictures it still holds.
            Draining = true;
            avcodec_send_packet(CodecContext, nullptr);
            continue;
        }
        if (Packet->stream_index != VideoStream) {
            av_packet_unref(Packet);
            continue;
        }
        rc = avcodec_send_packet(CodecContext, Packet);
        av_packet_unref(Packet);
        if (rc < 0 && rc != AVERROR(EAGAIN))
            return TReceive::Error;
    }
}

bool TqzMpegRead::DecodeFrameToBitmap(QzVRBitmap& bmp)
{
    if (Busy)
        return false;
    Busy = true;
    struct TBusyGuard {
        bool& Flag;
        ~TBusyGuard() { Flag = false; }
    } guard{Busy};
    if (!FormatContext)
        return false;
    if (ReceivePicture() != TReceive::Picture) {
        LastStep = 0;
        return false;
    }
    ++Position;
    const bool converted = Converter.Convert(*Frame, bmp);
    av_frame_unref(Frame);
    LastStep = converted ? 1 : 0;
    return converted;
}

int TqzMpegRead::DecodeNextFrame()
{
    if (ReceivePicture() == TReceive::Picture) {
        ++Position;
        av_frame_unref(Frame);
    }
    return Position;
}

bool TqzMpegRead::DecodeForwardTo(int frameNo, int maxCalls)
{
    for (int i = 0; i < maxCalls && Position < frameNo; ++i) {
        const TReceive r = ReceivePicture();
        if (r == TReceive::Picture) {
            ++Position;
            av_frame_unref(Frame);
        } else if (r == TReceive::End) {
            break;
        }
    }
    return Position == frameNo;
}

bool TqzMpegRead::DecodeFromStart(int frameNo)
{
    return Reopen() && DecodeForwardTo(frameNo, frameNo);
}

TqzMpegRead::TFarSeek TqzMpegRead::FarSeek(int frameNo)
{
    const AVStream* st = FormatContext->streams[VideoStream];
    const AVRational timeBase = st->time_base;
    if (!ValidRate(timeBase) || RateNum <= 0 || RateDen <= 0)
        return TFarSeek::NotDone;
    // Frame n is shown at the stream's start time plus n frame durations.
    const std::int64_t start = st->start_time != AV_NOPTS_VALUE ? st->start_time : 0;
    const AVRational frameTime{RateDen, RateNum};
    bool seeked = false;
    for (int k = SeekBackoff;; k += SeekBackoff) {
        const std::int64_t target = start + av_rescale_q(frameNo - k, frameTime, timeBase);
        if (av_seek_frame(FormatContext, VideoStream, target, AVSEEK_FLAG_BACKWARD) < 0) {
            if (!seeked)
                return TFarSeek::NotDone;
            return DecodeFromStart(frameNo) ? TFarSeek::Landed : TFarSeek::Failed;
        }
        seeked = true;
        avcodec_flush_buffers(CodecContext);
        av_frame_unref(Frame);
        PendingPicture = false;
        Draining = false;
        LastStep = 0;

        // Decode up to the target, telling frames by their time stamps.
        bool first = true;
        bool retry = false;
        int errors = 0;
        while (!retry) {
            const TReceive r = ReceivePicture();
            if (r == TReceive::End) {
                // The target lies beyond the last picture.
                Reopen();
                return TFarSeek::Failed;
            }
            if (r == TReceive::Error) {
                if (++errors > MaxSeekErrors) {
                    Reopen();
                    return TFarSeek::Failed;
                }
                continue;
            }
            errors = 0;
            const std::int64_t ts = Frame->best_effort_timestamp;
            if (ts == AV_NOPTS_VALUE) {
                av_frame_unref(Frame);
                return DecodeFromStart(frameNo) ? TFarSeek::Landed : TFarSeek::Failed;
            }
            const std::int64_t index =
                av_rescale_q_rnd(ts - start, timeBase, frameTime,
                                 static_cast<AVRounding>(AV_ROUND_NEAR_INF | AV_ROUND_PASS_MINMAX));
            if (first && index > frameNo) {
                // Landed past the target: go further back, or decode from the start.
                av_frame_unref(Frame);
                if (k + SeekBackoff < frameNo) {
                    retry = true;
                    continue;
                }
                return DecodeFromStart(frameNo) ? TFarSeek::Landed : TFarSeek::Failed;
            }
            first = false;
            if (index >= frameNo) {
                // This picture is the target: keep it for the next decode.
                PendingPicture = true;
                Position = frameNo;
                return TFarSeek::Landed;
            }
            av_frame_unref(Frame);
        }
    }
}

bool TqzMpegRead::SeekFrame(int frameNo)
{
    try {
        if (!Opened || frameNo < 0)
            return false;
        const int p = Position;
        if (frameNo == p)
            return true;
        LastStep = 0;
        if (frameNo > FarJump && (frameNo - p > FarJump || frameNo < p)) {
            switch (FarSeek(frameNo)) {
            case TFarSeek::Landed: return true;
            case TFarSeek::Failed: return false;
            case TFarSeek::NotDone: break;
            }
        }
        if (p < frameNo)
            return DecodeForwardTo(frameNo, frameNo - p);
        return DecodeFromStart(frameNo);
    } catch (...) {
        return false;
    }
}
