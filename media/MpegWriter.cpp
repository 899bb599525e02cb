#include "media/MpegWriter.h"

#include "platform/AvText.h"
#include "platform/DelphiMath.h"
#include "platform/UsableCores.h"
#include "media/EncodeQueue.h"
#include "media/FFmpegRunner.h"

#include <QFile>
#include <QFileInfo>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/error.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
#include <libavutil/rational.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <climits>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

namespace {

struct PresetRow {
    int Width;
    int Height;
    std::uint32_t RateNum;
    std::uint32_t RateDen;
    std::uint32_t OutBufferSize;
};

// Size, frame rate and largest frame of each preset. MPEG-1 and MPEG-2 video
// carry only the standard rates, so the NTSC presets use the exact NTSC
// fractions (29.97 is 30000/1001, 23.976 is 24000/1001).
PresetRow PresetTable(std::uint8_t preset)
{
    switch (preset) {
    case 0: return {352, 288, 25, 1, 327680};
    case 1: return {352, 240, 30000, 1001, 327680};
    case 2: return {480, 576, 25, 1, 1835008};
    case 3: return {480, 480, 24000, 1001, 1835008};
    case 4: return {720, 576, 25, 1, 1835008};
    case 5: return {720, 480, 30000, 1001, 1835008};
    default: return {352, 288, 25, 1, 16588800};
    }
}

bool IsCustom(std::uint8_t preset)
{
    return preset == 6 || preset == 7;
}

// The frame rates an MPEG-1 sequence header can name. MPEG-2 multiplies them
// by small fractions, which also gives the low rates (5, 10, 15, 20 fps) that
// MPEG-1 has no code for.
bool IsMpeg1FrameRate(std::uint32_t num, std::uint32_t den)
{
    static const AVRational rates[] = {{24000, 1001}, {24, 1}, {25, 1}, {30000, 1001}, {30, 1},
                                       {50, 1},       {60000, 1001}, {60, 1}};
    if (num == 0 || den == 0 || num > INT_MAX || den > INT_MAX)
        return false;
    const AVRational rate{static_cast<int>(num), static_cast<int>(den)};
    for (const AVRational& r : rates)
        if (av_cmp_q(rate, r) == 0)
            return true;
    return false;
}

const char* PresetFormatName(std::uint8_t preset)
{
    if (preset <= 1)
        return "vcd";
    if (preset <= 3)
        return "svcd";
    if (preset <= 5)
        return "dvd";
    return nullptr;
}

} // namespace

// Converts blue-green-red pictures to the encoder's format in horizontal
// bands, one band a thread, each band with a converter of its own: the
// conversion costs about as much as the encoding of a frame, and the encoder
// already spreads its own work over the cores.
class TBgrConverter {
public:
    TBgrConverter() = default;
    ~TBgrConverter()
    {
        {
            std::lock_guard<std::mutex> lock(Mutex);
            Stop = true;
        }
        Wake.notify_all();
        for (std::thread& t : Workers)
            t.join();
        for (SwsContext* c : Contexts)
            sws_freeContext(c);
    }
    TBgrConverter(const TBgrConverter&) = delete;
    TBgrConverter& operator=(const TBgrConverter&) = delete;

    bool Init(int width, int height, AVPixelFormat format)
    {
        const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(format);
        if (!desc || width <= 0 || height <= 0)
            return false;
        // Bands start on rows that every plane has.
        const int align = 1 << std::max(4, static_cast<int>(desc->log2_chroma_h));
        int bands = std::clamp(UsableCores(), 1, 4);
        bands = std::max(1, std::min(bands, height / (4 * align)));
        int y = 0;
        for (int b = 0; b < bands; ++b) {
            int end = b == bands - 1 ? height : (height * (b + 1) / bands) / align * align;
            end = std::max(end, y);
            if (end == y)
                continue;
            SwsContext* c = sws_getContext(width, end - y, AV_PIX_FMT_BGR24, width, end - y, format, SWS_BICUBIC,
                                           nullptr, nullptr, nullptr);
            if (!c)
                return false;
            Contexts.push_back(c);
            Starts.push_back(y);
            Heights.push_back(end - y);
            y = end;
        }
        ChromaShift = desc->log2_chroma_h;
        Planes = std::min(4, av_pix_fmt_count_planes(format));
        try {
            for (std::size_t b = 1; b < Contexts.size(); ++b)
                Workers.emplace_back([this, b] { WorkerLoop(b); });
        } catch (...) {
            return false;   // the destructor stops the workers already started
        }
        return !Contexts.empty();
    }

    void Convert(const std::uint8_t* bgr, int stride, AVFrame* frame)
    {
        Source = bgr;
        SourceStride = stride;
        Target = frame;
        if (!Workers.empty()) {
            std::lock_guard<std::mutex> lock(Mutex);
            Pending = static_cast<int>(Workers.size());
            ++Generation;
        }
        Wake.notify_all();
        ConvertBand(0);
        if (!Workers.empty()) {
            std::unique_lock<std::mutex> lock(Mutex);
            Done.wait(lock, [this] { return Pending == 0; });
        }
    }

private:
    void ConvertBand(std::size_t band)
    {
        const int y = Starts[band];
        const std::uint8_t* src[1] = {Source + static_cast<std::ptrdiff_t>(y) * SourceStride};
        const int srcStride[1] = {SourceStride};
        std::uint8_t* dst[4] = {};
        int dstStride[4] = {};
        for (int p = 0; p < Planes; ++p) {
            const int rows = p == 0 || p == 3 ? y : y >> ChromaShift;
            dst[p] = Target->data[p] + static_cast<std::ptrdiff_t>(rows) * Target->linesize[p];
            dstStride[p] = Target->linesize[p];
        }
        sws_scale(Contexts[band], src, srcStride, 0, Heights[band], dst, dstStride);
    }

    void WorkerLoop(std::size_t band)
    {
        unsigned seen = 0;
        for (;;) {
            {
                std::unique_lock<std::mutex> lock(Mutex);
                Wake.wait(lock, [&] { return Stop || Generation != seen; });
                if (Stop)
                    return;
                seen = Generation;
            }
            ConvertBand(band);
            std::lock_guard<std::mutex> lock(Mutex);
            if (--Pending == 0)
                Done.notify_one();
        }
    }

    std::vector<SwsContext*> Contexts;
    std::vector<int> Starts;
    std::vector<int> Heights;
    std::vector<std::thread> Workers;
    int ChromaShift = 0;
    int Planes = 1;
    std::mutex Mutex;
    std::condition_variable Wake;
    std::condition_variable Done;
    unsigned Generation = 0;
    int Pending = 0;
    bool Stop = false;
    const std::uint8_t* Source = nullptr;
    int SourceStride = 0;
    AVFrame* Target = nullptr;
};

TqzMpegWrite::TqzMpegWrite()
{
    Init();
}

TqzMpegWrite::~TqzMpegWrite()
{
    Close();
}

void TqzMpegWrite::Init()
{
    Preset = 0;
    Width = 352;
    Height = 288;
    RateNum = 25;
    RateDen = 1;
    BitRate = 1150000;
    FrameCounter = -1;
    OutBufferSize = 200000;
}

void TqzMpegWrite::ApplyPreset()
{
    const PresetRow row = PresetTable(Preset);
    Width = row.Width;
    Height = row.Height;
    RateNum = row.RateNum;
    RateDen = row.RateDen;
    OutBufferSize = row.OutBufferSize;
}

void TqzMpegWrite::SetPreset(std::uint8_t preset)
{
    if (preset == Preset)
        return;
    Preset = preset;
    ApplyPreset();
}

void TqzMpegWrite::SetWidth(int value)
{
    if (IsCustom(Preset))
        Width = value;
}

void TqzMpegWrite::SetHeight(int value)
{
    if (IsCustom(Preset))
        Height = value;
}

void TqzMpegWrite::SetFrameRate(double fps)
{
    if (!IsCustom(Preset) || !std::isfinite(fps) || fps <= 0 || fps > 1000000)
        return;
    if (fps == std::floor(fps)) {
        RateNum = static_cast<std::uint32_t>(fps);
        RateDen = 1;
    } else {
        RateNum = static_cast<std::uint32_t>(DelphiRound(static_cast<long double>(fps) * 1000));
        RateDen = 1000;
    }
}

void TqzMpegWrite::SetBitRate(float kbps)
{
    BitRate = kbps * 1000;
}

TSampleAspect TqzMpegWrite::FindPixelAspect(int x, int y, int w, int h)
{
    if (x <= 0 || y <= 0 || w <= 0 || h <= 0)
        return {0, 1};
    if (x == 4 && y == 3) {
        if (w == 352 && h == 288)
            return {12, 11};
        if (w == 480 && h == 576)
            return {8, 5};
        if (w == 720 && h == 576)
            return {16, 15};
    }
    // The smallest i for which y / x * w * i is a whole multiple of h: the
    // sample aspect is then i : (y / x * w * i / h).
    for (std::int64_t i = 1; i <= 255; ++i) {
        const std::int64_t n = static_cast<std::int64_t>(y) * w * i;
        if (n % x != 0)
            continue;
        const std::int64_t e = n / x;
        if (e % h == 0)
            return {static_cast<int>(i), static_cast<int>(e / h)};
    }
    // Sample aspect = display aspect / picture aspect = (x / y) * (h / w).
    const AVRational q = av_d2q(static_cast<double>(x) * h / (static_cast<double>(y) * w), 255);
    return {q.num, q.den};
}

bool TqzMpegWrite::AddVideoStream()
{
    AVCodecID codecId = OutputFormat->video_codec;
    if (codecId == AV_CODEC_ID_NONE) {
        if (Preset >= 2 && Preset <= 5)
            codecId = AV_CODEC_ID_MPEG2VIDEO;
        else if (Preset <= 1)
            codecId = AV_CODEC_ID_MPEG1VIDEO;
    }
    // A custom MPEG at a rate MPEG-1 cannot name is written as MPEG-2 video in
    // the same program stream, so the video keeps the rate the user chose.
    if (codecId == AV_CODEC_ID_MPEG1VIDEO && IsCustom(Preset) && !IsMpeg1FrameRate(RateNum, RateDen))
        codecId = AV_CODEC_ID_MPEG2VIDEO;
    // The encoder is looked up first: its context starts from the encoder's
    // own defaults.
    VideoEncoder = avcodec_find_encoder(codecId);
    if (!VideoEncoder) {
        ErrorText = QStringLiteral("未找到编码器：") + QString::number(static_cast<int>(codecId));
        return false;
    }
    VideoStream = avformat_new_stream(FormatContext, nullptr);
    VideoCodec = avcodec_alloc_context3(VideoEncoder);
    if (!VideoStream || !VideoCodec) {
        ErrorText = QStringLiteral("未分配Codec");
        return false;
    }
    AVCodecContext* c = VideoCodec;
    c->bit_rate = static_cast<std::int64_t>(BitRate);
    if (Preset <= 1) {
        c->bit_rate = 1150000;
        c->rc_max_rate = 1150000;
        c->rc_min_rate = 1150000;
        c->rc_buffer_size = 327680;
        FormatContext->packet_size = 2324;
        av_opt_set_int(FormatContext->priv_data, "muxrate", 1411200, 0);
    } else if (Preset <= 3) {
        c->bit_rate = 2040000;
        c->rc_max_rate = 2516000;
        c->rc_min_rate = 0;
        c->rc_buffer_size = 1835008;
        FormatContext->packet_size = 2324;
    } else if (Preset <= 5) {
        c->bit_rate = 6000000;
        c->rc_max_rate = 9000000;
        c->rc_min_rate = 0;
        c->rc_buffer_size = 1835008;
        FormatContext->packet_size = 2048;
        av_opt_set_int(FormatContext->priv_data, "muxrate", 10080000, 0);
    }
    c->width = Width;
    c->height = Height;
    c->time_base = AVRational{static_cast<int>(RateDen), static_cast<int>(RateNum)};
    c->framerate = AVRational{static_cast<int>(RateNum), static_cast<int>(RateDen)};
    VideoStream->time_base = c->time_base;
    c->gop_size = 12;
    c->pix_fmt = AV_PIX_FMT_YUV420P;
    if (codecId == AV_CODEC_ID_MPEG2VIDEO)
        c->max_b_frames = 2;
    if (codecId == AV_CODEC_ID_MPEG1VIDEO)
        c->mb_decision = FF_MB_DECISION_RD;
    const char* formatName = OutputFormat->name;
    if (std::strcmp(formatName, "mp4") == 0 || std::strcmp(formatName, "mov") == 0
        || std::strcmp(formatName, "3gp") == 0)
        c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (UseAspect) {
        const TSampleAspect sar = FindPixelAspect(AspectX, AspectY, Width, Height);
        if (sar.Num > 0 && sar.Den > 0) {
            c->sample_aspect_ratio = AVRational{sar.Num, sar.Den};
            VideoStream->sample_aspect_ratio = c->sample_aspect_ratio;
        }
    }
    // Slices on every core, as the ffmpeg program does by default.
    c->thread_count = 0;
    return true;
}

bool TqzMpegWrite::OpenVideoCodec()
{
    AVDictionary* options = nullptr;
    if (Preset == 2 || Preset == 3)
        av_dict_set(&options, "scan_offset", "1", 0);
    const int rc = avcodec_open2(VideoCodec, VideoEncoder, &options);
    av_dict_free(&options);
    if (rc < 0) {
        ErrorText = QStringLiteral("打开解码器失败！");
        return false;
    }
    if (avcodec_parameters_from_context(VideoStream->codecpar, VideoCodec) < 0) {
        ErrorText = QStringLiteral("设置参数失败！");
        return false;
    }
    // The rate-control buffer travels with the stream, so that the program
    // stream muxer schedules its packs for the decoder's buffer.
    for (int i = 0; i < VideoCodec->nb_coded_side_data; ++i) {
        const AVPacketSideData& sd = VideoCodec->coded_side_data[i];
        std::uint8_t* data = av_stream_new_side_data(VideoStream, sd.type, sd.size);
        if (data)
            std::memcpy(data, sd.data, sd.size);
    }
    YuvPicture = av_frame_alloc();
    if (YuvPicture) {
        YuvPicture->format = VideoCodec->pix_fmt;
        YuvPicture->width = Width;
        YuvPicture->height = Height;
        if (av_frame_get_buffer(YuvPicture, 0) < 0)
            av_frame_free(&YuvPicture);
    }
    if (!YuvPicture) {
        ErrorText = QStringLiteral("分配YUVFrame内存夫败！");
        return false;
    }
    Converter = std::make_unique<TBgrConverter>();
    if (!Converter->Init(Width, Height, VideoCodec->pix_fmt)) {
        ErrorText = QStringLiteral("分配RGBFrame内存失败！");
        return false;
    }
    OutPacket = av_packet_alloc();
    if (!OutPacket) {
        ErrorText = QStringLiteral("分配数据内存失败！");
        return false;
    }
    return true;
}

void TqzMpegWrite::OpenAudioInput()
{
    AudioInputStream = -1;
    const QFileInfo info(AudioFile);
    if (AudioFile.isEmpty() || !info.isFile()) {
        HasAudio = false;
        return;
    }
    AVDictionary* options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    const QByteArray url = AvFileUrl(AudioFile);
    const int rc = avformat_open_input(&AudioInput, url.constData(), nullptr, &options);
    av_dict_free(&options);
    if (rc < 0) {
        AudioInput = nullptr;
        HasAudio = false;
        return;
    }
    if (avformat_find_stream_info(AudioInput, nullptr) < 0) {
        CloseAudioInput();
        HasAudio = false;
        return;
    }
    for (unsigned i = 0; i < AudioInput->nb_streams; ++i) {
        if (AudioInput->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO) {
            AudioInputStream = static_cast<int>(i);
            break;
        }
    }
    // Without an audio stream, or without a place for one in the output,
    // there is nothing to copy.
    if (AudioInputStream < 0 || OutputFormat->audio_codec == AV_CODEC_ID_NONE) {
        CloseAudioInput();
        HasAudio = false;
        return;
    }
    AVStream* in = AudioInput->streams[AudioInputStream];
    AudioStreamOut = avformat_new_stream(FormatContext, nullptr);
    if (!AudioStreamOut || avcodec_parameters_copy(AudioStreamOut->codecpar, in->codecpar) < 0) {
        CloseAudioInput();
        HasAudio = false;
        return;
    }
    AudioStreamOut->codecpar->codec_tag = 0;
    AudioStreamOut->time_base = in->time_base;
    AudioStart = in->start_time != AV_NOPTS_VALUE ? in->start_time : 0;
    AudioPosition = 0;
    AudioTarget = 0;
}

void TqzMpegWrite::CloseAudioInput()
{
    if (AudioInput)
        avformat_close_input(&AudioInput);
    AudioInput = nullptr;
    AudioInputStream = -1;
}

bool TqzMpegWrite::Open(const QString& fileName)
{
    ReleaseAll();
    WriteReason.clear();
    EncoderDrained = false;

    const QByteArray url = AvFileUrl(fileName);
    const char* presetFormat = PresetFormatName(Preset);
    OutputFormat = presetFormat ? av_guess_format(presetFormat, nullptr, nullptr)
                                : av_guess_format(nullptr, url.constData(), nullptr);
    if (!OutputFormat)
        OutputFormat = av_guess_format("mpeg", nullptr, nullptr);
    if (!OutputFormat) {
        ErrorText = QStringLiteral("初始化输出格式失败！");
        return false;
    }
    if (avformat_alloc_output_context2(&FormatContext, OutputFormat, nullptr, url.constData()) < 0
        || !FormatContext) {
        FormatContext = nullptr;
        ErrorText = QStringLiteral("初始化文件格式上下文失败！");
        return false;
    }

    if (OutputFormat->video_codec != AV_CODEC_ID_NONE && !AddVideoStream())
        return false;

    // Writing over the music file would destroy it while it is read.
    if (HasAudio && IsSameFile(AudioFile, fileName)) {
        ErrorText = QStringLiteral("Url_fopen 失败！");
        return false;
    }
    if (HasAudio)
        OpenAudioInput();
    else
        AudioInputStream = -1;

    if (VideoCodec && !OpenVideoCodec())
        return false;

    if (!(OutputFormat->flags & AVFMT_NOFILE)) {
        if (const int rc = avio_open(&FormatContext->pb, url.constData(), AVIO_FLAG_WRITE); rc < 0) {
            FormatContext->pb = nullptr;
            ErrorText = QStringLiteral("Url_fopen 失败！");
            WriteReason = AvErrorText(rc);
            return false;
        }
        FileOpened = true;
    }
    const int rc = avformat_write_header(FormatContext, nullptr);
    if (rc < 0) {
        ErrorText = QStringLiteral("设置参数失败！");
        return false;
    }
    HeaderWritten = true;
    if (EncodeOnWorker) {
        // Two frames queued keep the worker busy while the caller draws.
        Queue = std::make_unique<EncodeQueue>(*YuvPicture, 2, [this](AVFrame* frame) {
            return EncodeFrame(frame, WorkerErrorText, WorkerWriteReason) ? 0 : AVERROR_EXTERNAL;
        });
        if (!Queue->IsReady()) {
            Queue.reset();
            ErrorText = QStringLiteral("分配YUVFrame内存夫败！");
            return false;
        }
    }
    return true;
}

bool TqzMpegWrite::AddBitmap(const Bitmap& bmp)
{
    if (bmp.Width() < Width || bmp.Height() < Height) {
        ErrorText = QStringLiteral("The picture is smaller than the frame size.");
        return false;
    }
    if (bmp.Format() == PixelFormat::pf24bit)
        return WriteRgbData(bmp.ScanLine(0), bmp.BytesPerLine());
    Bitmap copy = bmp;
    copy.SetPixelFormat(PixelFormat::pf24bit);
    if (copy.Format() != PixelFormat::pf24bit || copy.IsEmpty()) {
        ErrorText = QStringLiteral("The picture cannot be converted to 24 bits.");
        return false;
    }
    return WriteRgbData(copy.ScanLine(0), copy.BytesPerLine());
}

bool TqzMpegWrite::WriteRgbData(const std::uint8_t* bgr, int stride)
{
    if (!HeaderWritten || !VideoCodec || !YuvPicture || EncoderDrained || !bgr) {
        ErrorText = QStringLiteral("The video file is not open.");
        return false;
    }
    const int frameNumber = FrameCounter + 1;
    const bool queued = Queue && frameNumber >= EncodeQueue::FramesEncodedByCaller;
    AVFrame* picture = YuvPicture;
    if (queued) {
        // A failure of an earlier frame stops the video here.
        if (!WorkerFailure())
            return false;
        picture = Queue->Acquire();
        if (!picture) {
            ErrorText = QStringLiteral("分配YUVFrame内存夫败！");
            return false;
        }
    } else if (av_frame_make_writable(YuvPicture) < 0) {
        // The encoder may still hold the previous picture: give it a buffer of its own.
        ErrorText = QStringLiteral("分配YUVFrame内存夫败！");
        return false;
    }
    Converter->Convert(bgr, stride, picture);
    picture->pts = frameNumber;
    bool ok = true;
    if (queued)
        Queue->Submit(picture);
    else
        ok = EncodeFrame(picture, ErrorText, WriteReason);
    ++FrameCounter;
    return ok;
}

bool TqzMpegWrite::WorkerFailure()
{
    // The worker's text is written before its error is kept, under the
    // queue's lock that Error() takes too.
    if (!Queue || Queue->Error() == 0)
        return true;
    ErrorText = WorkerErrorText;
    WriteReason = WorkerWriteReason;
    return false;
}

void TqzMpegWrite::WaitForWorker()
{
    if (Queue)
        Queue->Drain();
}

// Sends a frame (nullptr: the end of the stream) and writes every packet the
// encoder gives back; a failure's text goes to error.
void TqzMpegWrite::WriteFailed(int rc)
{
    WriteReason = AvErrorText(rc);
    ErrorText = QStringLiteral("Writing failed: ") + WriteReason;
}

bool TqzMpegWrite::EncodeFrame(AVFrame* frame, QString& error, QString& reason)
{
    int rc = avcodec_send_frame(VideoCodec, frame);
    if (rc < 0) {
        error = QStringLiteral("Encoding failed: ") + AvErrorText(rc);
        return false;
    }
    for (;;) {
        rc = avcodec_receive_packet(VideoCodec, OutPacket);
        if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF)
            return true;
        if (rc < 0) {
            error = QStringLiteral("Encoding failed: ") + AvErrorText(rc);
            return false;
        }
        if (OutPacket->size == 0) {
            av_packet_unref(OutPacket);
            continue;
        }
        if (OutPacket->size < 0 || static_cast<std::uint32_t>(OutPacket->size) > OutBufferSize) {
            av_packet_unref(OutPacket);
            error = QStringLiteral("An encoded frame does not fit the output buffer.");
            return false;
        }
        // Each packet holds one frame; without a duration the MP4 and 3GP
        // muxers end the track one frame early.
        if (OutPacket->duration == 0)
            OutPacket->duration = 1;
        av_packet_rescale_ts(OutPacket, VideoCodec->time_base, VideoStream->time_base);
        OutPacket->stream_index = VideoStream->index;
        rc = av_interleaved_write_frame(FormatContext, OutPacket);
        if (rc < 0) {
            reason = AvErrorText(rc);
            error = QStringLiteral("Writing failed: ") + reason;
            return false;
        }
    }
}

bool TqzMpegWrite::CopyAudioUntil(int timeMs)
{
    if (!HasAudio || AudioInputStream == -1 || !AudioInput || !AudioStreamOut || !HeaderWritten)
        return false;
    // The worker writes the video packets into the same output.
    WaitForWorker();
    AVStream* in = AudioInput->streams[AudioInputStream];
    const AVRational tb = in->time_base;
    if (tb.num <= 0 || tb.den <= 0)
        return false;
    // The target moves on by timeMs from where the last call aimed, not from
    // where it stopped: the part of a packet copied beyond one target counts
    // for the next, so the music never drifts away from the frames.
    AudioTarget += DelphiRound(static_cast<long double>(timeMs) * tb.den / (1000.0L * tb.num));

    AVPacket* packet = av_packet_alloc();
    if (!packet)
        return false;
    bool result = true;
    while (AudioPosition < AudioTarget) {
        if (av_read_frame(AudioInput, packet) < 0) {
            // The end of the music (or a damaged rest): nothing more to copy.
            CloseAudioInput();
            break;
        }
        if (packet->stream_index != AudioInputStream) {
            av_packet_unref(packet);
            continue;
        }
        std::int64_t ts = packet->dts != AV_NOPTS_VALUE ? packet->dts : packet->pts;
        ts = ts != AV_NOPTS_VALUE ? ts - AudioStart : AudioPosition;
        std::int64_t duration = packet->duration;
        if (duration <= 0) {
            const int samples = av_get_audio_frame_duration2(in->codecpar, packet->size);
            if (samples > 0 && in->codecpar->sample_rate > 0)
                duration = av_rescale_q(samples, AVRational{1, in->codecpar->sample_rate}, tb);
        }
        AudioPosition = std::max(AudioPosition, ts + std::max<std::int64_t>(duration, 0));
        packet->pts = ts;
        packet->dts = ts;
        packet->duration = duration;
        packet->pos = -1;
        packet->stream_index = AudioStreamOut->index;
        av_packet_rescale_ts(packet, tb, AudioStreamOut->time_base);
        const int rc = WritePacket(packet);
        if (rc < 0) {
            WriteFailed(rc);
            result = false;
            break;
        }
    }
    av_packet_free(&packet);
    return result;
}

int TqzMpegWrite::WritePacket(AVPacket* packet)
{
    if (!HeaderWritten || !packet)
        return AVERROR(EINVAL);
    WaitForWorker();
    return av_interleaved_write_frame(FormatContext, packet);
}

void TqzMpegWrite::FlushEncoder()
{
    // The MPEG encoders cannot be reset in the middle of a stream without
    // losing the pictures they hold back for B-frames; those are written when
    // the file is closed.
}

bool TqzMpegWrite::Close()
{
    bool ok = true;
    if (Queue) {
        // The queued frames first; the first failure is the one told.
        const bool failed = Queue->Finish() < 0;
        Queue.reset();
        if (failed) {
            ErrorText = WorkerErrorText;
            WriteReason = WorkerWriteReason;
            ok = false;
        }
    }
    if (HeaderWritten && VideoCodec && !EncoderDrained) {
        QString error, reason;
        if (!EncodeFrame(nullptr, error, reason) && ok) {
            ErrorText = error;
            WriteReason = reason;
            ok = false;
        }
        EncoderDrained = true;
    }
    if (HeaderWritten) {
        const int rc = av_write_trailer(FormatContext);
        if (rc < 0) {
            if (ok)
                WriteFailed(rc);
            ok = false;
        }
    }
    if (FileOpened && FormatContext && FormatContext->pb) {
        avio_flush(FormatContext->pb);
        if (FormatContext->pb->error < 0) {
            if (ok)
                WriteFailed(FormatContext->pb->error);
            ok = false;
        }
    }
    ReleaseAll();
    return ok;
}

void TqzMpegWrite::ReleaseAll()
{
    // The worker ends before the encoder and the file it uses.
    Queue.reset();
    Converter.reset();
    av_frame_free(&YuvPicture);
    av_packet_free(&OutPacket);
    avcodec_free_context(&VideoCodec);
    CloseAudioInput();
    if (FormatContext) {
        if (FileOpened)
            avio_closep(&FormatContext->pb);
        avformat_free_context(FormatContext);
    }
    FormatContext = nullptr;
    OutputFormat = nullptr;
    VideoStream = nullptr;
    VideoEncoder = nullptr;
    AudioStreamOut = nullptr;
    FileOpened = false;
    HeaderWritten = false;
}
