/*
 * Writes AVI files through FFmpeg in two separate ways. For encoding, CreateAvi opens the file,
 * SetCompressor opens the encoder and writes the header, AddFrame or AddFrameRows convert and
 * encode pictures, directly or through a worker queue, and CloseAvi drains the encoder and writes
 * the trailer. For merging, OpenMergeSources opens one video and one audio file, and SaveAs copies
 * their packets into a new file without re-encoding. Both report through ErrorText, with
 * OutputFailed marking failures of the written file itself, and starting either releases what the
 * other held.
 */
#include "media/AviWriter.h"

#include "media/EncodeQueue.h"
#include "media/YuvRows.h"

#include "imaging/RowBands.h"
#include "platform/AvText.h"
#include "platform/BesideFile.h"
#include "platform/DelphiMath.h"
#include "platform/OutputFileMode.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/error.h>
#include <libavutil/mathematics.h>
#include <libavutil/pixdesc.h>
}

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr int MaxFrameSide = 16384;

const AVOutputFormat* AviFormat()
{
    // Null when the linked libavformat has no AVI muxer.
    return av_guess_format("avi", nullptr, nullptr);
}

// The encoder of a compressor: libavcodec's own, never a wrapper library.
const AVCodec* EncoderOf(TAviCodec codec)
{
    // The lookup gives null for an encoder the linked libavcodec lacks; AviCompressorList then
    // leaves the entry out and SetCompressor reports an error.
    switch (codec) {
    case TAviCodec::Mjpeg: return avcodec_find_encoder_by_name("mjpeg");
    case TAviCodec::Mpeg4Xvid: return avcodec_find_encoder_by_name("mpeg4");
    case TAviCodec::RawBgr24: return avcodec_find_encoder_by_name("rawvideo");
    }
    return nullptr;
}

// Opens a local media file and reads its stream information.
int OpenSource(const QString& fileName, AVFormatContext** context)
{
    *context = nullptr;
    if (fileName.isEmpty() || !QFileInfo(fileName).isFile())
        return AVERROR(ENOENT);
    AVDictionary* options = nullptr;
    // Restricts libavformat to its file protocol, so an input that refers to other resources
    // cannot make it open a network address.
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    const QByteArray url = AvFileUrl(fileName);
    // Only the container is opened here; OpenMergeSources calls avformat_find_stream_info for the
    // stream details.
    const int rc = avformat_open_input(context, url.constData(), nullptr, &options);
    // avformat_open_input leaves the options it did not use in the dictionary, which the caller
    // has to free.
    av_dict_free(&options);
    if (rc < 0)
        *context = nullptr;
    return rc;
}

// The first stream of the type, skipping pictures attached to music files.
int FirstStreamOf(const AVFormatContext* context, AVMediaType type)
{
    for (unsigned i = 0; i < context->nb_streams; ++i) {
        const AVStream* st = context->streams[i];
        // Cover art appears as a video stream of its own, so without the disposition test a music
        // file could pass for a video.
        if (st->codecpar->codec_type == type && !(st->disposition & AV_DISPOSITION_ATTACHED_PIC))
            return static_cast<int>(i);
    }
    return -1;
}

bool AviCanHold(AVCodecID id)
{
    const AVOutputFormat* avi = AviFormat();
    // The query answers 1 for yes, 0 for no and a negative value for unknown; unknown is treated
    // as no.
    return avi && id != AV_CODEC_ID_NONE && avformat_query_codec(avi, id, FF_COMPLIANCE_NORMAL) == 1;
}

// The next packet of one stream of a source: 0, AVERROR_EOF at the end, or
// another error. A packet cut short by the end of the file is an error.
int ReadStreamPacket(AVFormatContext* source, int streamIndex, AVPacket* packet)
{
    for (;;) {
        const int rc = av_read_frame(source, packet);
        if (rc < 0)
            return rc;
        // Packets of other streams are dropped on the way. On success the packet holds data the
        // caller must pass on or unref.
        if (packet->stream_index == streamIndex) {
            if (packet->flags & AV_PKT_FLAG_CORRUPT) {
                av_packet_unref(packet);
                return AVERROR_INVALIDDATA;
            }
            return 0;
        }
        av_packet_unref(packet);
    }
}

// One stream of a merge: its source and the output stream it is copied into.
struct MergeTrack {
    // Borrowed from the class; ReleaseSources closes it.
    AVFormatContext* Source = nullptr;
    int SourceIndex = -1;
    AVStream* Out = nullptr;
    // One packet read ahead, which lets SaveAs compare the two tracks before it writes either.
    AVPacket* Pending = nullptr;
    // Set at the end of the source stream; Pending then holds nothing to write.
    bool Done = false;
    // Subtracted from the packet times, so each track begins at zero whatever its source started
    // at.
    std::int64_t Start = 0;           // source time base
    // INT64_MIN means that no packet of this track has been written yet.
    std::int64_t LastDts = INT64_MIN; // output time base

    AVStream* In() const { return Source->streams[SourceIndex]; }
    // The time of the pending packet in the source's time base.
    std::int64_t PendingTime() const
    {
        // Decoding time comes first because packets are stored in that order. A packet with
        // neither time counts as time 0.
        const std::int64_t ts = Pending->dts != AV_NOPTS_VALUE ? Pending->dts : Pending->pts;
        return ts != AV_NOPTS_VALUE ? ts - Start : 0;
    }
};

// Copies the codec parameters of the source stream into a new AVI stream,
// keeping the source's tag only where AVI knows it for that codec.
AVStream* AddCopyStream(AVFormatContext* output, const AVStream* in, AVRational timeBase)
{
    // The stream belongs to output, so a failure here needs no cleanup beyond freeing that
    // context.
    AVStream* out = avformat_new_stream(output, nullptr);
    if (!out || avcodec_parameters_copy(out->codecpar, in->codecpar) < 0)
        return nullptr;
    const unsigned tag = in->codecpar->codec_tag;
    // A zero tag leaves the choice to the muxer; a tag from another container could name the wrong
    // codec in an AVI.
    if (tag == 0 || av_codec_get_id(output->oformat->codec_tag, tag) != in->codecpar->codec_id)
        out->codecpar->codec_tag = 0;
    // Only a wish: avformat_write_header may replace it, so packet times are rescaled to the value
    // found in the stream afterwards.
    out->time_base = timeBase;
    out->sample_aspect_ratio = in->sample_aspect_ratio;
    return out;
}

double StreamSeconds(const AVFormatContext* source, const AVStream* st)
{
    // The stream's own length is in its time base, the container's in AV_TIME_BASE units. 0 means
    // unknown, and SaveAs then reports no progress while copying.
    if (st->duration != AV_NOPTS_VALUE && st->duration > 0)
        return st->duration * av_q2d(st->time_base);
    if (source->duration != AV_NOPTS_VALUE && source->duration > 0)
        return static_cast<double>(source->duration) / AV_TIME_BASE;
    return 0;
}

} // namespace

std::vector<TAviCompressorInfo> AviCompressorList()
{
    std::vector<TAviCompressorInfo> list;
    const TAviCompressorInfo all[] = {
        {TAviCodec::Mjpeg, QStringLiteral("Motion JPEG (MJPG)"), true, false},
        {TAviCodec::Mpeg4Xvid, QStringLiteral("MPEG-4 Part 2 (XVID)"), true, true},
        {TAviCodec::RawBgr24, QStringLiteral("Full Frames (Uncompressed)"), false, false},
    };
    // Offers only what the linked libavcodec can encode; the order here is the order the dialog
    // shows.
    for (const TAviCompressorInfo& info : all)
        if (EncoderOf(info.Codec))
            list.push_back(info);
    return list;
}

TAviFrameRate AviFrameRate(double fps)
{
    // A NaN, infinite, non-positive or huge rate becomes 25 fps. The upper limit also keeps fps ×
    // 1000 at or below 1,000,000,000, which fits an int.
    if (!std::isfinite(fps) || fps <= 0 || fps > 1000000)
        return {25, 1};
    if (fps == std::floor(fps))
        return {static_cast<int>(fps), 1};
    for (int whole : {24, 30, 48, 60, 120}) {
        // Recovers the exact fraction from a rounded rate: 29.97 is within 0.005 of 30000 / 1001 =
        // 29.97003, so the result is {30000, 1001}.
        const double ntsc = whole * 1000.0 / 1001.0;
        if (std::fabs(fps - ntsc) < 0.005)
            return {whole * 1000, 1001};
    }
    // Other rates are kept to a thousandth: 12.5 becomes {12500, 1000}.
    return {static_cast<int>(DelphiRound(static_cast<long double>(fps) * 1000)), 1000};
}

TqzAviClass::TqzAviClass() = default;

TqzAviClass::~TqzAviClass()
{
    // Finishes a video still open. After an explicit CloseAvi the members are already cleared, and
    // this call finds nothing to do.
    CloseAvi();
    ReleaseSources();
}

// The frame rate is rate / scale, so 30000 and 1001 mean 29.97 fps. The PixelFormat argument has
// no effect; SetCompressor chooses the picture format from the codec.
bool TqzAviClass::CreateAvi(const QString& fileName, int width, int height, int scale, PixelFormat, int rate)
{
    // Drops an unfinished video without draining it or writing its trailer, so CloseAvi must come
    // first if that video is to be kept.
    ReleaseWriter();
    ReleaseSources();
    FileName = fileName;
    Width = width;
    Height = height;
    StreamCount = 1;
    FrameNumber = 0;
    ErrorText.clear();
    OutputFailed = false;
    WriteRefused = false;
    if (width <= 0 || height <= 0 || width > MaxFrameSide || height > MaxFrameSide || scale <= 0 || rate <= 0) {
        ErrorText = AvErrorText(AVERROR(EINVAL));
        return false;
    }
    const QFileInfo info(fileName);
    // exists() follows links and is false for a dangling one, hence the second test. Removing a
    // link removes the link, not the file it names.
    if (info.exists() || info.isSymLink()) {
        if (!QFile::remove(fileName)) {
            ErrorText = AvErrorText(AVERROR(EACCES));
            OutputFailed = true;
            return false;
        }
    }
    // Lowest terms, so 12500 over 1000 is stored as 25 over 2.
    av_reduce(&RateNum, &RateDen, rate, scale, INT_MAX);

    const QByteArray url = AvFileUrl(fileName);
    if (avformat_alloc_output_context2(&Output, AviFormat(), nullptr, url.constData()) < 0 || !Output) {
        Output = nullptr;
        ErrorText = AvErrorText(AVERROR(ENOMEM));
        return false;
    }
    VideoStream = avformat_new_stream(Output, nullptr);
    if (!VideoStream) {
        ErrorText = AvErrorText(AVERROR(ENOMEM));
        ReleaseWriter();
        return false;
    }
    // One tick lasts one frame, which lets WriteFrame use the frame number as the time stamp.
    VideoStream->time_base = AVRational{RateDen, RateNum};
    // Creates the file, still empty; SetCompressor writes the header once the codec is known.
    const int rc = avio_open(&Output->pb, url.constData(), AVIO_FLAG_WRITE);
    if (rc < 0) {
        Output->pb = nullptr;
        ErrorText = AvErrorText(rc);
        OutputFailed = true;
        ReleaseWriter();
        return false;
    }
    // Tells ReleaseWriter that pb is ours to close, and CloseAvi that an empty file may need
    // removing.
    FileOpened = true;
    return true;
}

bool TqzAviClass::SetCompressor()
{
    // Needs a successful CreateAvi and works once per file, because the stream's codec is fixed
    // when the header is written.
    if (!Output || !VideoStream || HeaderWritten) {
        ErrorText = AvErrorText(AVERROR(EINVAL));
        return false;
    }
    const TAviCompressorOptions& opt = CompressOptions;
    const AVCodec* codec = EncoderOf(opt.Codec);
    if (!codec) {
        ErrorText = AvErrorText(AVERROR_ENCODER_NOT_FOUND);
        return false;
    }
    Encoder = avcodec_alloc_context3(codec);
    if (!Encoder) {
        ErrorText = AvErrorText(AVERROR(ENOMEM));
        return false;
    }
    Encoder->width = Width;
    Encoder->height = Height;
    Encoder->time_base = AVRational{RateDen, RateNum};
    Encoder->framerate = AVRational{RateNum, RateDen};
    // 0 lets libavcodec choose the number of threads.
    Encoder->thread_count = 0;
    switch (opt.Codec) {
    case TAviCodec::Mjpeg:
        Encoder->pix_fmt = AV_PIX_FMT_YUV420P;
        // Full-range samples, as JPEG uses; ConvertFrame chooses its weights by this field.
        Encoder->color_range = AVCOL_RANGE_JPEG;
        break;
    case TAviCodec::Mpeg4Xvid:
        Encoder->pix_fmt = AV_PIX_FMT_YUV420P;
        // With 0 the encoder's own default interval stays.
        if (opt.KeyFrameEvery > 0)
            Encoder->gop_size = opt.KeyFrameEvery;
        break;
    case TAviCodec::RawBgr24:
        Encoder->pix_fmt = AV_PIX_FMT_BGR24;
        break;
    }
    if (opt.Codec != TAviCodec::RawBgr24) {
        // Quality 100 is the finest quantiser (1), quality 0 the coarsest (31).
        const int quality = std::clamp(opt.Quality, 0, 100);
        // Quality 80 gives 20 × 30 / 100 = 6 and so quantiser 7. FF_QP2LAMBDA turns it into the
        // lambda units libavcodec expects, and the QSCALE flag makes the encoder hold that
        // quantiser instead of aiming at a bit rate.
        const int q = 1 + static_cast<int>(DelphiRound((100 - quality) * 30 / 100.0L));
        Encoder->flags |= AV_CODEC_FLAG_QSCALE;
        Encoder->global_quality = q * FF_QP2LAMBDA;
    }
    int rc = avcodec_open2(Encoder, codec, nullptr);
    if (rc < 0) {
        ErrorText = AvErrorText(rc);
        return false;
    }
    // Comes after avcodec_open2, so that the stream describes the encoder as it was really opened.
    rc = avcodec_parameters_from_context(VideoStream->codecpar, Encoder);
    if (rc < 0) {
        ErrorText = AvErrorText(rc);
        return false;
    }
    // Set after the parameters are copied, which would overwrite it. The raw format gets 0, which
    // leaves its tag to the muxer.
    if (opt.Codec == TAviCodec::Mpeg4Xvid)
        VideoStream->codecpar->codec_tag = MKTAG('X', 'V', 'I', 'D');
    else if (opt.Codec == TAviCodec::RawBgr24)
        VideoStream->codecpar->codec_tag = 0;
    VideoStream->time_base = Encoder->time_base;

    Picture = av_frame_alloc();
    Packet = av_packet_alloc();
    if (Picture) {
        Picture->format = Encoder->pix_fmt;
        Picture->width = Width;
        Picture->height = Height;
        Picture->color_range = Encoder->color_range;
        // Freeing also sets Picture to null, so the test below catches a missing buffer as well.
        if (av_frame_get_buffer(Picture, 0) < 0)
            av_frame_free(&Picture);
    }
    if (!Picture || !Packet) {
        ErrorText = AvErrorText(AVERROR(ENOMEM));
        return false;
    }
    rc = avformat_write_header(Output, nullptr);
    if (rc < 0) {
        ErrorText = AvErrorText(rc);
        return false;
    }
    HeaderWritten = true;
    // The worker's callback runs EncodeFrame, which uses Encoder, Packet and Output. The queue
    // therefore has to end before any of them is touched elsewhere or freed.
    if (EncodeOnWorker) {
        // Two frames queued keep the worker busy while the caller draws.
        Queue = std::make_unique<EncodeQueue>(*Picture, 2, [this](AVFrame* frame) { return EncodeFrame(frame); });
        if (!Queue->IsReady()) {
            Queue.reset();
            ErrorText = AvErrorText(AVERROR(ENOMEM));
            return false;
        }
    }
    return true;
}

bool TqzAviClass::AddFrame(const Bitmap& bmp)
{
    if (!HeaderWritten || !Encoder) {
        ErrorText = AvErrorText(AVERROR(EINVAL));
        return false;
    }
    const Bitmap* source = &bmp;
    Bitmap fitted;
    // The caller's bitmap is const, so a picture of another size or format is adjusted in a copy.
    if (bmp.Width() != Width || bmp.Height() != Height || bmp.Format() != PixelFormat::pf24bit) {
        fitted = bmp;
        if (fitted.Format() != PixelFormat::pf24bit)
            fitted.SetPixelFormat(PixelFormat::pf24bit);
        if (fitted.Width() != Width || fitted.Height() != Height)
            fitted.SetSize(Width, Height);
        if (fitted.IsEmpty() || fitted.Format() != PixelFormat::pf24bit) {
            ErrorText = AvErrorText(AVERROR(ENOMEM));
            return false;
        }
        source = &fitted;
    }
    // Hands out the bitmap's own rows and ignores the offered buffer. source may point at the
    // local fitted, so the rows must not be used after WriteFrame returns.
    return WriteFrame([source](int y, std::uint8_t*) { return source->ScanLine(y); });
}

// Asks rows to fill each line into a buffer instead of taking a finished bitmap. ConvertFrame
// works in bands on several threads, so the callback must cope with simultaneous calls and with
// rows out of order.
bool TqzAviClass::AddFrameRows(const FrameRows& rows)
{
    if (!HeaderWritten || !Encoder || !rows) {
        ErrorText = AvErrorText(AVERROR(EINVAL));
        return false;
    }
    return WriteFrame([&rows](int y, std::uint8_t* room) {
        rows(y, room);
        return room;
    });
}

bool TqzAviClass::WriteFrame(const RowSource& rows)
{
    // The first FramesEncodedByCaller frames are encoded right here even when a queue exists, so
    // an encoder or file that fails at once is reported by the very call that added the frame.
    const bool queued = Queue && FrameNumber >= EncodeQueue::FramesEncodedByCaller;
    AVFrame* picture = Picture;
    if (queued) {
        // A failure of an earlier frame stops the video here.
        if (const int rc = Queue->Error(); rc < 0) {
            ErrorText = AvErrorText(rc);
            // WriteRefused separates a file that could not be written from an encoder that failed.
            OutputFailed = WriteRefused;
            return false;
        }
        // The direct path reuses one Picture, and the encoder may still hold a reference to its
        // buffer; av_frame_make_writable then gives it a fresh one.
        picture = Queue->Acquire();
    } else if (av_frame_make_writable(Picture) < 0) {
        picture = nullptr;
    }
    // A picture taken from the queue but not filled goes back to it, so the queue does not lose
    // one of its frames.
    if (!picture || !ConvertFrame(rows, picture)) {
        if (queued && picture)
            Queue->GiveBack(picture);
        ErrorText = AvErrorText(AVERROR(ENOMEM));
        return false;
    }
    // Counted in ticks of one frame: at 25 fps, frame 50 is shown at 2 seconds.
    picture->pts = FrameNumber;
    // Pictures are reused, so an earlier type is cleared and the encoder decides which frames
    // become key frames.
    picture->pict_type = AV_PICTURE_TYPE_NONE;
    // A fixed quantiser is taken from each picture.
    picture->quality = Encoder->global_quality;
    if (queued) {
        // Returns before the frame is encoded; a failure surfaces in a later call or in CloseAvi.
        Queue->Submit(picture);
    } else if (const int rc = EncodeFrame(picture); rc < 0) {
        ErrorText = AvErrorText(rc);
        OutputFailed = WriteRefused;
        return false;
    }
    // Advanced only on success, so a refused frame leaves no gap in the time stamps.
    ++FrameNumber;
    return true;
}

bool TqzAviClass::ConvertFrame(const RowSource& rows, AVFrame* picture) const
{
    const std::size_t rowBytes = static_cast<std::size_t>(Width) * 3;
    if (Encoder->pix_fmt == AV_PIX_FMT_BGR24) {
        // Rows made here land in the picture itself.
        ForEachRow(0, Height, std::int64_t(Width) * Height, true, [&](int y) {
            // linesize can exceed Width × 3 because FFmpeg pads rows, so each row is placed by it.
            // A source that returns its own memory is copied; one that filled out is already done.
            std::uint8_t* out = picture->data[0] + std::ptrdiff_t(y) * picture->linesize[0];
            const std::uint8_t* row = rows(y, out);
            if (row != out)
                std::memcpy(out, row, rowBytes);
        });
        return true;
    }
    if (Encoder->pix_fmt != AV_PIX_FMT_YUV420P)
        return false;
    // Must agree with the range set in SetCompressor, or players would show the wrong contrast.
    const YuvWeights& w = Encoder->color_range == AVCOL_RANGE_JPEG ? FullWeights : StudioWeights;
    // Pairs of rows convert on their own, in bands on several threads; rows
    // made here pass through a small buffer of the band's thread, so each is
    // read back while it is still in the cache.
    ForEachRow(0, (Height + 1) / 2, std::int64_t(Width) * Height, true, [&](int cy) {
        // Holds two rows, grows when a wider video comes along and is kept for later frames on the
        // same thread.
        static thread_local std::vector<std::uint8_t> room;
        if (room.size() < 2 * rowBytes)
            room.resize(2 * rowBytes);
        // A height of 5 makes three pairs: rows 0 and 1, rows 2 and 3, then row 4 paired with
        // itself.
        const int y0 = 2 * cy;
        const int y1 = std::min(y0 + 1, Height - 1);
        const std::uint8_t* top = rows(y0, room.data());
        const std::uint8_t* bottom = y1 == y0 ? top : rows(y1, room.data() + rowBytes);
        std::uint8_t* lumaTop = picture->data[0] + std::ptrdiff_t(y0) * picture->linesize[0];
        // An odd last row writes its luma twice, into the same row.
        std::uint8_t* lumaBottom = picture->data[0] + std::ptrdiff_t(y1) * picture->linesize[0];
        // Each pair fills two luma rows but a single row in each chroma plane, hence cy and not y0
        // there.
        BgrRowsToYuv420(top, bottom, Width, w, lumaTop, lumaBottom,
                        picture->data[1] + std::ptrdiff_t(cy) * picture->linesize[1],
                        picture->data[2] + std::ptrdiff_t(cy) * picture->linesize[2]);
    });
    return true;
}

// Sends one picture and writes every packet that comes out of it, which may be none. A null frame
// starts the final drain, after which the encoder takes no more pictures.
int TqzAviClass::EncodeFrame(AVFrame* frame)
{
    int rc = avcodec_send_frame(Encoder, frame);
    if (rc < 0)
        return rc;
    for (;;) {
        rc = avcodec_receive_packet(Encoder, Packet);
        // EAGAIN means the encoder wants another picture first, EOF that it is fully drained;
        // neither is a failure.
        if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF)
            return 0;
        if (rc < 0)
            return rc;
        // The muxer may have changed the stream's time base in avformat_write_header, so the two
        // bases need not be equal.
        av_packet_rescale_ts(Packet, Encoder->time_base, VideoStream->time_base);
        Packet->stream_index = VideoStream->index;
        // Takes over the packet's data and leaves Packet blank, on failure too, so no unref is
        // needed before the next round.
        rc = av_interleaved_write_frame(Output, Packet);
        if (rc < 0) {
            WriteRefused = true;
            return rc;
        }
    }
}

// Finishes in a fixed order: the queue, the frames held in the encoder, the trailer, the flush,
// then the release. Later steps still run after a failure, so everything is freed.
bool TqzAviClass::CloseAvi()
{
    bool ok = true;
    // The first failure is the one told.
    auto fail = [&](int rc) {
        if (ok) {
            ErrorText = AvErrorText(rc);
            OutputFailed = WriteRefused;
        }
        ok = false;
    };
    if (Queue) {
        // Finish comes before the drain below, because the worker and the drain use the same
        // encoder and packet.
        const int rc = Queue->Finish();
        Queue.reset();
        if (rc < 0)
            fail(rc);
    }
    if (HeaderWritten) {
        if (Encoder) {
            if (const int rc = EncodeFrame(nullptr); rc < 0)
                fail(rc);
        }
        if (const int rc = av_write_trailer(Output); rc < 0) {
            // Set before fail, which copies it into OutputFailed.
            WriteRefused = true;
            fail(rc);
        }
        if (Output->pb) {
            // Output is buffered, so a full disk may show only now; pb->error keeps the failure.
            avio_flush(Output->pb);
            if (Output->pb->error < 0) {
                WriteRefused = true;
                fail(Output->pb->error);
            }
        }
    }
    // Taken now because ReleaseWriter clears both flags. The file is removed only after it has
    // been closed, and only if it is still 0 bytes long.
    const bool madeEmptyFile = FileOpened && !HeaderWritten;
    ReleaseWriter();
    // A file that never got its header (the compressor dialog was cancelled)
    // is no AVI: take back the empty file made for it.
    if (madeEmptyFile && QFileInfo(FileName).size() == 0)
        QFile::remove(FileName);
    return ok;
}

void TqzAviClass::ReleaseWriter()
{
    // The worker ends before the encoder and the file it uses.
    Queue.reset();
    // These FFmpeg calls accept null and reset the pointer, so releasing twice does no harm.
    av_frame_free(&Picture);
    av_packet_free(&Packet);
    avcodec_free_context(&Encoder);
    if (Output) {
        // avformat_free_context does not close the file, so pb has to be closed first.
        if (FileOpened)
            avio_closep(&Output->pb);
        avformat_free_context(Output);
    }
    Output = nullptr;
    VideoStream = nullptr;
    FileOpened = false;
    HeaderWritten = false;
}

void TqzAviClass::ReleaseSources()
{
    if (AudioSource)
        avformat_close_input(&AudioSource);
    if (VideoSource)
        avformat_close_input(&VideoSource);
    AudioSource = nullptr;
    VideoSource = nullptr;
    AudioSourceStream = -1;
    VideoSourceStream = -1;
}

// Opens and checks both inputs before any output exists. Audio goes first, so its error is the one
// told when both files are bad. Each failure from the stream checks on closes what was opened.
bool TqzAviClass::OpenMergeSources(const QString& videoFile, const QString& audioFile)
{
    ReleaseWriter();
    ReleaseSources();
    ErrorText.clear();

    if (OpenSource(audioFile, &AudioSource) < 0) {
        ErrorText = QStringLiteral("打开音频文件失败！");
        return false;
    }
    if (avformat_find_stream_info(AudioSource, nullptr) < 0
        || (AudioSourceStream = FirstStreamOf(AudioSource, AVMEDIA_TYPE_AUDIO)) < 0) {
        ErrorText = QStringLiteral("获取音频数据流失败！");
        ReleaseSources();
        return false;
    }
    // Packets are copied without re-encoding, so the codec itself has to be one AVI can store.
    if (!AviCanHold(AudioSource->streams[AudioSourceStream]->codecpar->codec_id)) {
        ErrorText = QStringLiteral("创建音频编辑数据流失败！");
        ReleaseSources();
        return false;
    }

    if (OpenSource(videoFile, &VideoSource) < 0) {
        ErrorText = QStringLiteral("打开视频文件失败！");
        ReleaseSources();
        return false;
    }
    if (avformat_find_stream_info(VideoSource, nullptr) < 0
        || (VideoSourceStream = FirstStreamOf(VideoSource, AVMEDIA_TYPE_VIDEO)) < 0) {
        ErrorText = QStringLiteral("获取视频数据流失败！");
        ReleaseSources();
        return false;
    }
    const AVCodecParameters* video = VideoSource->streams[VideoSourceStream]->codecpar;
    if (!AviCanHold(video->codec_id) || video->width <= 0 || video->height <= 0) {
        ErrorText = QStringLiteral("创建视频编辑数据流失败！");
        ReleaseSources();
        return false;
    }
    StreamCount = 2;
    return true;
}

// Uses up the opened sources: each way out closes them, so another save needs OpenMergeSources
// again.
bool TqzAviClass::SaveAs(const QString& fileName, const TOutputStop& stop)
{
    if (!AudioSource || !VideoSource) {
        ErrorText = AvErrorText(AVERROR(EINVAL));
        ReleaseSources();
        return false;
    }
    ErrorText.clear();
    OutputFailed = false;

    // The new file is written beside the target and replaces it only when
    // complete, so a failed save leaves the old file (which may be a source)
    // as it was.
    // A link at the name stays, naming the new file.
    const QFileInfo target(WrittenTarget(fileName));
    QString tempName;
    {
        QTemporaryFile temp(target.absolutePath() + QStringLiteral("/.qzavi-XXXXXX.avi"));
        // The file must outlive this object, which only reserves a unique name; from here on
        // SaveAs removes it itself on failure.
        temp.setAutoRemove(false);
        if (!temp.open()) {
            ErrorText = temp.errorString();
            OutputFailed = true;
            ReleaseSources();
            return false;
        }
        tempName = temp.fileName();
    }

    AVFormatContext* output = nullptr;
    int lastPercent = -1;
    MergeTrack tracks[2];
    tracks[0].Source = VideoSource;
    tracks[0].SourceIndex = VideoSourceStream;
    tracks[1].Source = AudioSource;
    tracks[1].SourceIndex = AudioSourceStream;
    bool fileOpened = false;
    bool ok = false;
    int rc = 0;

    // Keeps the first message, so a later error cannot hide the cause.
    auto fail = [&](int err) {
        if (ErrorText.isEmpty())
            ErrorText = AvErrorText(err);
    };
    // A failure of the new file's own writing.
    auto failOutput = [&](int err) {
        fail(err);
        OutputFailed = true;
    };

    // Runs once; each break leads to the shared cleanup below with ok still false.
    do {
        const QByteArray url = AvFileUrl(tempName);
        if ((rc = avformat_alloc_output_context2(&output, AviFormat(), nullptr, url.constData())) < 0 || !output) {
            output = nullptr;
            fail(rc < 0 ? rc : AVERROR(ENOMEM));
            break;
        }
        const AVStream* videoIn = tracks[0].In();
        const AVRational frameRate = videoIn->r_frame_rate;
        // One tick per frame, such as 1/25 for 25 fps; without a known frame rate the source's
        // time base is used.
        const AVRational videoBase =
            frameRate.num > 0 && frameRate.den > 0 ? av_inv_q(frameRate) : videoIn->time_base;
        tracks[0].Out = AddCopyStream(output, videoIn, videoBase);
        tracks[1].Out = AddCopyStream(output, tracks[1].In(), tracks[1].In()->time_base);
        if (!tracks[0].Out || !tracks[1].Out) {
            fail(AVERROR(ENOMEM));
            break;
        }
        if ((rc = avio_open(&output->pb, url.constData(), AVIO_FLAG_WRITE)) < 0) {
            output->pb = nullptr;
            failOutput(rc);
            break;
        }
        fileOpened = true;
        if ((rc = avformat_write_header(output, nullptr)) < 0) {
            fail(rc);
            break;
        }

        double total = 0;
        for (MergeTrack& t : tracks) {
            t.Start = t.In()->start_time != AV_NOPTS_VALUE ? t.In()->start_time : 0;
            t.Pending = av_packet_alloc();
            // Progress is measured against the longer of the two streams.
            total = std::max(total, StreamSeconds(t.Source, t.In()));
        }
        if (!tracks[0].Pending || !tracks[1].Pending) {
            fail(AVERROR(ENOMEM));
            break;
        }
        bool readFailed = false;
        for (MergeTrack& t : tracks) {
            rc = ReadStreamPacket(t.Source, t.SourceIndex, t.Pending);
            // A stream without packets is finished from the start, and the other one is copied
            // alone.
            if (rc == AVERROR_EOF)
                t.Done = true;
            else if (rc < 0) {
                fail(rc);
                readFailed = true;
            }
        }
        if (readFailed)
            break;

        bool stopped = false;
        bool writeFailed = false;
        while (!tracks[0].Done || !tracks[1].Done) {
            // The stream whose next packet comes first in time.
            int pick = tracks[0].Done ? 1 : 0;
            // av_compare_ts compares across time bases: audio tick 4410 at 1/44100 is 0.1 s and
            // goes before video tick 3 at 1/25, which is 0.12 s. On a tie the video goes first.
            if (!tracks[0].Done && !tracks[1].Done
                && av_compare_ts(tracks[1].PendingTime(), tracks[1].In()->time_base, tracks[0].PendingTime(),
                                 tracks[0].In()->time_base)
                       < 0)
                pick = 1;
            MergeTrack& t = tracks[pick];
            const AVRational inBase = t.In()->time_base;
            // Read before the packet is changed: afterwards Start would be subtracted twice, and
            // writing empties the packet.
            const double seconds = t.PendingTime() * av_q2d(inBase);
            AVPacket* p = t.Pending;
            const std::int64_t pts = p->pts != AV_NOPTS_VALUE ? p->pts - t.Start : AV_NOPTS_VALUE;
            std::int64_t dts = p->dts != AV_NOPTS_VALUE ? p->dts - t.Start : pts;
            p->pts = pts;
            p->dts = dts;
            av_packet_rescale_ts(p, inBase, t.Out->time_base);
            // Decoding times must rise strictly within a stream. Two packets that both rescale to
            // 7 are written as 7 and 8, and a first packet without a time gets 0.
            if (p->dts == AV_NOPTS_VALUE || p->dts <= t.LastDts)
                p->dts = t.LastDts == INT64_MIN ? 0 : t.LastDts + 1;
            // A packet cannot be shown before it is decoded, so pts is raised to dts if it is
            // missing or lower.
            if (p->pts == AV_NOPTS_VALUE || p->pts < p->dts)
                p->pts = p->dts;
            t.LastDts = p->dts;
            p->stream_index = t.Out->index;
            // The byte position belongs to the source file; -1 marks it as unknown in the new one.
            p->pos = -1;
            if ((rc = av_interleaved_write_frame(output, p)) < 0) {
                failOutput(rc);
                writeFailed = true;
                break;
            }
            if (total > 0 && OnSaveProgress) {
                const int percent = std::clamp(static_cast<int>(seconds * 100 / total), 0, 100);
                // Calls back only when the whole percentage changes, not for each packet. The
                // callback cancels the save by setting cont to false.
                if (percent != lastPercent) {
                    lastPercent = percent;
                    bool cont = true;
                    OnSaveProgress(this, percent, cont);
                    if (!cont) {
                        stopped = true;
                        break;
                    }
                }
            }
            rc = ReadStreamPacket(t.Source, t.SourceIndex, t.Pending);
            if (rc == AVERROR_EOF) {
                t.Done = true;
            } else if (rc < 0) {
                fail(rc);
                readFailed = true;
                break;
            }
        }
        if (stopped) {
            fail(AVERROR(ECANCELED));
            break;
        }
        if (writeFailed || readFailed)
            break;
        if ((rc = av_write_trailer(output)) < 0) {
            failOutput(rc);
            break;
        }
        // Buffered bytes may fail only here, and a file with such an error must not replace the
        // target.
        avio_flush(output->pb);
        if (output->pb->error < 0) {
            failOutput(output->pb->error);
            break;
        }
        ok = true;
    } while (false);

    for (MergeTrack& t : tracks)
        av_packet_free(&t.Pending);
    if (output) {
        if (fileOpened)
            avio_closep(&output->pb);
        avformat_free_context(output);
    }
    // Done before the target is replaced, since the target may be one of the sources and some
    // systems refuse to replace an open file.
    ReleaseSources();

    if (ok) {
        QString reason;
        // The last chance to stop. PutInPlace is given NoStop, so the replacement itself is not
        // interrupted.
        if (stop.Stopped()) {
            ErrorText = QStringLiteral("Stopped.");
            ok = false;
        } else if (!PutInPlace(tempName, target.absoluteFilePath(), NoStop, &reason)) {
            ErrorText = reason;
            OutputFailed = true;
            ok = false;
        }
    }
    // Whatever went wrong, the temporary file goes and the target is not written to here.
    if (!ok) {
        QFile::remove(tempName);
        return false;
    }
    if (!QFileInfo::exists(target.absoluteFilePath())) {
        ErrorText = AvErrorText(AVERROR(ENOENT));
        return false;
    }
    // The packets' times end one packet short of the length: the complete
    // file is the whole of the work.
    if (OnSaveProgress && lastPercent != 100) {
        // Required by the callback but not looked at afterwards: the file is already in place, so
        // there is nothing left to cancel.
        bool cont = true;
        OnSaveProgress(this, 100, cont);
    }
    return true;
}

// Looks at the first 12 bytes only: "RIFF", four bytes of size that are not checked, then "AVI "
// with its trailing space. A shorter or unreadable file gives false.
bool TqzAviClass::IsRiffFile(const QString& fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = file.read(12);
    return head.size() == 12 && head.startsWith("RIFF") && head.mid(8, 4) == "AVI ";
}
