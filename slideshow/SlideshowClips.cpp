/*
 * Sorts clip files into stills, GIFs, videos and Flash movies, proposes display times for them,
 * and composes the frames of GIF and video clips for a video output. Both renderers fit the clip
 * into the output size, draw it over the background colour and pass the bitmap to a sink, which
 * ends the clip by returning false. A GIF is unpacked into one sheet of frames and a clock picks
 * the frame for the current video frame. A video is decoded frame by frame through TqzAVIReader,
 * and a repeat count adapts its rate to the output's.
 */
#include "slideshow/SlideshowClips.h"
#include "album/ChosenPicture.h"
#include "album/PictureRoutines.h"
#include "slideshow/TransitionRenderer.h"

#include "platform/Canvas.h"
#include "platform/Folders.h"
#include "imaging/Resample.h"
#include "media/TextFiles.h"
#include "media/VideoReader.h"

#include <QFile>
#include <QFileInfo>

extern "C" {
#include <libavformat/avformat.h>
}

#include <algorithm>
#include <climits>
#include <cstring>

namespace {

QString LowerExt(const QString& fileName)
{
    // The folder is cut off first, so a dot in a folder name is not taken for the start of an
    // extension. The result keeps its dot: "Trip.2.MP4" gives ".mp4", and a name without a dot
    // gives an empty string.
    const QString name = ExtractFileName(fileName);
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : name.mid(dot).toLower();
}

// Copies the rectangle of source at (sx, sy) into dest (which takes its size),
// both 24-bit.
void CopyRect24(const Bitmap& source, const QRect& rect, Bitmap& dest)
{
    dest = Bitmap(rect.width(), rect.height(), PixelFormat::pf24bit);
    if (dest.IsEmpty())
        return;
    for (int y = 0; y < rect.height(); ++y) {
        const std::uint8_t* s = source.ScanLine(rect.y() + y);
        if (!s)
            continue;
        // A row is copied as one block of 3 bytes a pixel, so a rectangle at x = 10 starts at byte
        // 30. The rectangle has to lie within the width of the source.
        std::memcpy(dest.ScanLine(y), s + std::size_t(rect.x()) * 3, std::size_t(rect.width()) * 3);
    }
}

// The frame rate of the file's video stream as the container states it;
// false when it states none.
bool ProbeFrameRate(const QString& fileName, AVRational& rate)
{
    // A "file:" URL, so that no name is taken for another protocol.
    const QByteArray url = "file:" + QFile::encodeName(QFileInfo(fileName).absoluteFilePath());
    AVFormatContext* context = nullptr;
    // On failure avformat_open_input frees the context itself, so this return has nothing to
    // close. After a success the paths below all run through avformat_close_input.
    if (avformat_open_input(&context, url.constData(), nullptr, nullptr) < 0)
        return false;
    bool ok = false;
    if (avformat_find_stream_info(context, nullptr) >= 0) {
        const int stream = av_find_best_stream(context, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
        if (stream >= 0) {
            // The average rate is preferred, and r_frame_rate steps in when it is unset. The rate
            // stays a fraction, such as 30000/1001, so nothing is rounded here.
            rate = context->streams[stream]->avg_frame_rate;
            if (rate.num <= 0 || rate.den <= 0)
                rate = context->streams[stream]->r_frame_rate;
            ok = rate.num > 0 && rate.den > 0;
        }
    }
    avformat_close_input(&context);
    return ok;
}

// The kind of a file as its extension names it: "MP4" for "a.mp4".
QString KindName(const QString& fileName)
{
    return LowerExt(fileName).mid(1).toUpper();
}

// Why the frame reader could not open a video file, said the way its
// container reads it.
QString VideoOpenProblem(const QString& fileName)
{
    const QFileInfo info(fileName);
    // The checks go from the outside in: the file exists, it can be read, its container opens, it
    // has a video stream. The first one that fails gives the reason.
    if (!info.isFile())
        return QStringLiteral("the file does not exist");
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("the file cannot be read (%1)").arg(file.errorString());
    file.close();
    const QString kind = KindName(fileName);
    const QByteArray url = "file:" + QFile::encodeName(info.absoluteFilePath());
    AVFormatContext* context = nullptr;
    if (avformat_open_input(&context, url.constData(), nullptr, nullptr) < 0)
        return QStringLiteral("its content is not %1 video").arg(kind);
    const bool pictures = avformat_find_stream_info(context, nullptr) >= 0
                          && av_find_best_stream(context, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0) >= 0;
    avformat_close_input(&context);
    // This is called after the frame reader has refused the file. If the container and its video
    // stream are in order, decoding is what remains as the cause.
    return pictures ? QStringLiteral("the pictures of this %1 video cannot be decoded").arg(kind)
                    : QStringLiteral("this %1 file holds no video pictures").arg(kind);
}

} // namespace

// ---- The clip picker's display times ----------------------------------------

const QStringList& VideoClipExtensions()
{
    static const QStringList kinds = {QStringLiteral(".avi"), QStringLiteral(".mp4"), QStringLiteral(".mpg"),
                                      QStringLiteral(".mpeg"), QStringLiteral(".wmv")};
    return kinds;
}

bool IsVideoClip(const QString& fileName)
{
    return VideoClipExtensions().contains(LowerExt(fileName));
}

QString VideoClipPatterns()
{
    QStringList patterns;
    for (const QString& ext : VideoClipExtensions())
        patterns << QStringLiteral("*") + ext;
    return patterns.join(QLatin1Char(';'));
}

QString ClipDisplayTimeText(int seconds)
{
    return seconds == 0 ? QStringLiteral("Auto") : QString::number(seconds) + QStringLiteral(" s");
}

int ClipDisplayTimeValue(const QString& text)
{
    return SafeStrToInt(text.trimmed());
}

TClipKind ClipKindOf(const QString& fileName)
{
    // The picture test comes before the names, so a photo saved as "a.avi" is a still and does not
    // go to the video reader.
    if (const PictureKind* kind = PictureKindTaken(fileName))
        return kind->Kind == PictureFileKind::Gif ? TClipKind::Gif : TClipKind::Still;
    if (IsVideoClip(fileName))
        return TClipKind::Video;
    return LowerExt(fileName) == QLatin1String(".swf") ? TClipKind::Flash : TClipKind::None;
}

bool ClipDefaultDisplayTime(const QString& fileName, QString& text)
{
    const TClipKind kind = ClipKindOf(fileName);
    if (kind == TClipKind::Still) {
        text = ClipDisplayTimeText(5);
        return true;
    }
    if (kind == TClipKind::Gif) {
        TqzGifFrames gif;
        // A GIF that cannot be loaded is treated like one with a single frame: it gets the time of
        // a still, and the result is true.
        if (!gif.LoadFromFile(fileName) || gif.FrameCount <= 1) {
            text = ClipDisplayTimeText(5);
            return true;
        }
        // The delays are summed in 64 bits and cut to whole seconds, not rounded: 2900 ms give "2
        // s".
        std::int64_t total = 0;
        for (int delay : gif.Delays)
            total += delay;
        // A GIF shorter than a second still shows for one: "0 s" would be
        // stored as 0, which means "Auto".
        text = ClipDisplayTimeText(static_cast<int>(std::clamp<std::int64_t>(total / 1000, 1, INT_MAX)));
        return true;
    }
    if (kind == TClipKind::Video || kind == TClipKind::Flash) {
        text = ClipDisplayTimeText(0);
        return true;
    }
    return false;
}

QString ClipFileProblem(const QString& fileName)
{
    if (!QFileInfo(fileName).isFile())
        return QStringLiteral("the file does not exist");
    const TClipKind kind = ClipKindOf(fileName);
    // A picture as every chosen picture is held: the one refusal, with its
    // reason; a GIF then as the animation it plays.
    if (kind == TClipKind::Still || kind == TClipKind::Gif) {
        const QString refused = PictureFileRefusal(fileName);
        // For a still this answer is final, and an empty text means it can be shown. A GIF that
        // passes must also load as an animation with at least one frame.
        if (!refused.isEmpty() || kind == TClipKind::Still)
            return refused;
        TqzGifFrames gif;
        return gif.LoadFromFile(fileName) && gif.FrameCount > 0 ? QString()
                                                                 : QStringLiteral("its content is not a GIF picture");
    }
    if (kind == TClipKind::Video) {
        // Opened as the video is drawn: its first frame read.
        TqzAVIReader reader;
        Bitmap frame;
        // GetFrame(0) runs after a successful Open, so LastError below holds the reason of
        // whichever step failed.
        if (reader.Open(fileName) && reader.GetFrame(0, frame))
            return QString();
        return reader.LastError;
    }
    if (kind == TClipKind::Flash) {
        QFile file(fileName);
        const QByteArray head = file.open(QIODevice::ReadOnly) ? file.read(3) : QByteArray();
        // These signatures mark an uncompressed, a zlib-compressed and an LZMA-compressed Flash
        // file. A file that cannot be opened leaves head empty and gets the same message as one
        // with other content.
        return head == "FWS" || head == "CWS" || head == "ZWS" ? QString()
                                                                : QStringLiteral("its content is not a Flash movie");
    }
    // Files of kind None end here with an empty text as well, so an empty result says something
    // only about kinds the picker takes.
    return QString();
}

// ---- Video clips ----------------------------------------------------------------

TqzAVIReader::TqzAVIReader() = default;

// Defined here because unique_ptr needs the complete TqzVideoReader to delete it, and the header
// only declares that class.
TqzAVIReader::~TqzAVIReader()
{
    Close();
}

bool TqzAVIReader::Open(const QString& fileName)
{
    // The old clip is dropped first, so a failed Open leaves FrameCount at 0 and GetFrame refuses.
    // The new reader stays local until it has opened.
    Close();
    LastError.clear();
    auto reader = std::make_unique<TqzVideoReader>();
    if (!reader->Open(fileName)) {
        LastError = VideoOpenProblem(fileName);
        return false;
    }
    VideoKind = KindName(fileName);
    reader->SetLoop(true);
    FrameCount = std::max(0, reader->TotalFrames);
    // The duration of one frame, rounded to 10 ms: from the stream's frame
    // rate, else from the length and frame count the reader found.
    AVRational rate{0, 1};
    // Stays 0 when neither source gives a rate. FrameDurationMs is then 0 too, and ClipRepeatCount
    // answers 1.
    long double durationMs = 0;
    if (ProbeFrameRate(fileName, rate))
        durationMs = 1000.0L * rate.den / rate.num;
    else if (FrameCount > 0)
        durationMs = static_cast<long double>(reader->TimeLength) / FrameCount;
    // At 30 frames a second, 33.33 ms become 3.33, then 3, then 30 ms. At 25 the 40 ms stay as
    // they are.
    FrameDurationMs = static_cast<int>(DelphiRound(durationMs / 10)) * 10;
    Reader = std::move(reader);
    return true;
}

bool TqzAVIReader::GetFrame(int frameNumber, Bitmap& bitmap)
{
    // The order matters: the null test guards the call to Reader->GetFrame, and the range test
    // keeps numbers outside the clip from reaching it.
    if (!Reader || frameNumber < 0 || frameNumber >= FrameCount || !Reader->GetFrame(frameNumber, bitmap)
        || bitmap.IsEmpty()) {
        LastError = QStringLiteral("frame %1 of this %2 video cannot be decoded").arg(frameNumber).arg(VideoKind);
        return false;
    }
    // Callers rely on 24 bits, whatever format the frame reader delivered.
    if (bitmap.Format() != PixelFormat::pf24bit)
        bitmap.SetPixelFormat(PixelFormat::pf24bit);
    return true;
}

void TqzAVIReader::Close()
{
    // LastError is left alone, so the reason for a failure can still be read after closing.
    Reader.reset();
    FrameCount = 0;
    FrameDurationMs = 0;
}

// ---- Clip frames of a video ---------------------------------------------------

bool LoadClipPicture(const QString& fileName, Bitmap& picture, QSize frame)
{
    // Read as every chosen picture is read: upright, as the album's photos.
    QImage image;
    if (frame.isEmpty()) {
        ReadChosenPicture(fileName, DrawnWithin(0), image);
    } else {
        // Read no larger than the frame draws it when that is at most half its
        // size; a picture drawn larger is read whole and fitted as always.
        const DrawnSizeOf drawn = [frame](QSize stored) {
            // A stored 4000 x 3000 that fits as 400 x 300 is read at 400 x 300, as twice that is
            // still within the stored size. A stored 600 x 450 with the same fit is read whole,
            // since 800 exceeds 600.
            const QSize fitted = FittedPictureSize(stored, frame.width(), frame.height());
            return fitted.width() * 2 <= stored.width() && fitted.height() * 2 <= stored.height() ? fitted : stored;
        };
        ReadChosenPicture(fileName, drawn, image);
    }
    if (!image.isNull()) {
        picture = Bitmap::FromQImage(image, PixelFormat::pf24bit);
        if (!picture.IsEmpty())
            return true;
    }
    // Reached when nothing was read and also when the conversion gave an empty bitmap. A caller
    // that ignores the result still has a picture to draw.
    picture = Bitmap(400, 300, PixelFormat::pf24bit);
    return false;
}

QRect GifClipRect(int gifWidth, int gifHeight, int frameWidth, int frameHeight)
{
    if (gifWidth <= 0 || gifHeight <= 0 || frameWidth <= 0 || frameHeight <= 0)
        return QRect(0, 0, std::max(frameWidth, 0), std::max(frameHeight, 0));
    // A GIF that fits is not enlarged: 100 x 50 in 400 x 300 is placed at (150, 125).
    if (gifWidth <= frameWidth && gifHeight <= frameHeight)
        return QRect((frameWidth - gifWidth) / 2, (frameHeight - gifHeight) / 2, gifWidth, gifHeight);
    // The side with the larger ratio to the frame sets the scale. For 800 x 300 in 400 x 300 the
    // ratios are 2 and 1, so the width fills the frame, the height becomes 150 and the top 75.
    if (double(gifWidth) / frameWidth >= double(gifHeight) / frameHeight) {
        // The lower bound keeps a very flat GIF visible: 5000 x 2 in a width of 400 would round to
        // a height of 0.
        const int h = std::max<int>(1, static_cast<int>(
                                           DelphiRound(static_cast<long double>(gifHeight) * frameWidth / gifWidth)));
        return QRect(0, (frameHeight - h) / 2, frameWidth, h);
    }
    // The height fills the frame here: 300 x 600 in 400 x 300 gets a width of 150 and starts at x
    // = 125.
    const int w =
        std::max<int>(1, static_cast<int>(DelphiRound(static_cast<long double>(gifWidth) * frameHeight / gifHeight)));
    return QRect((frameWidth - w) / 2, 0, w, frameHeight);
}

QSize FitClipSize(int clipWidth, int clipHeight, int frameWidth, int frameHeight)
{
    // Raised to 1 before the divisions below, which would otherwise divide by zero for an empty
    // frame.
    frameWidth = std::max(frameWidth, 1);
    frameHeight = std::max(frameHeight, 1);
    if (clipWidth <= 0 || clipHeight <= 0)
        return QSize(frameWidth, frameHeight);
    // Same choice of side as in GifClipRect, but small clips are enlarged: 200 x 100 in 400 x 300
    // becomes 400 x 200. The clamps keep the rounded side between 1 and the frame's own.
    if (double(clipWidth) / frameWidth >= double(clipHeight) / frameHeight) {
        const auto h = DelphiRound(static_cast<long double>(clipHeight) * frameWidth / clipWidth);
        return QSize(frameWidth, static_cast<int>(std::clamp<std::int64_t>(h, 1, frameHeight)));
    }
    const auto w = DelphiRound(static_cast<long double>(clipWidth) * frameHeight / clipHeight);
    return QSize(static_cast<int>(std::clamp<std::int64_t>(w, 1, frameWidth)), frameHeight);
}

int ClipRepeatCount(int frameDurationMs, int framesPerSecond)
{
    if (framesPerSecond <= 0 || frameDurationMs <= 0)
        return 1;
    // Adding one half before cutting rounds to the nearest count. At 25 frames a second a video
    // frame lasts 40 ms, so a clip frame of 100 ms gives 2.5 + 0.5 = 3 repeats and one of 40 ms
    // gives 1.
    const auto count = DelphiTrunc(static_cast<long double>(frameDurationMs) / (1000.0L / framesPerSecond) + 0.5L);
    return static_cast<int>(std::clamp<std::int64_t>(count, 1, 1000000));
}

int TGifClipClock::Advance(int videoFrame, int framesPerSecond)
{
    // The smaller of the two counts bounds the index, so a delay list shorter than the frame count
    // is not read past its end.
    const int count = std::min(Rcd.FrameCount, static_cast<int>(Rcd.Delays.size()));
    if (count <= 0 || framesPerSecond <= 0)
        return Index = 0;
    const long double now = static_cast<long double>(videoFrame) * 1000 / framesPerSecond;
    // The index never passes the last frame, which then stays on screen.
    Index = std::min(Index, count - 1);
    // At most one step is taken per call, so even a delay of 0 shows its frame once. With delays
    // of 100 ms at 25 frames a second, video frames 1 and 2 (40 and 80 ms) show the first GIF
    // frame. Frame 3 (120 ms) moves on, and the next delay counts from those 120 ms.
    if (Index + 1 < count && Rcd.Delays[static_cast<std::size_t>(Index)] < now - BaseMs) {
        ++Index;
        BaseMs = DelphiRound(now);
    }
    return Index;
}

std::int64_t GifClipFrameCount(int seconds, int framesPerSecond)
{
    // Multiplied in 64 bits, with negative values taken as 0: 5 seconds at 25 frames a second are
    // 125 frames.
    return std::int64_t(std::max(framesPerSecond, 0)) * std::max(seconds, 0);
}

std::int64_t AviClipFrameCount(const QString& fileName, int framesPerSecond)
{
    TqzAVIReader reader;
    if (framesPerSecond <= 0 || !reader.Open(fileName))
        return 0;
    // Uses the same repeat count as RenderAviClip. Frames that it skips because they cannot be
    // decoded are counted here all the same.
    return std::int64_t(reader.FrameCount) * ClipRepeatCount(reader.FrameDurationMs, framesPerSecond);
}

bool RenderGifClip(const QString& fileName, int seconds, const TClipVideoSettings& settings,
                   const TClipFrameSink& sink, const TClipProgress& progress)
{
    const int W = settings.SpinEdit3, H = settings.SpinEdit4, F = settings.SpinEdit5;
    if (W <= 0 || H <= 0 || F <= 0 || !sink)
        return false;
    const std::int64_t total = GifClipFrameCount(seconds, F);
    // Reported before the GIF is loaded, so the maximum is known even if loading then fails. The
    // 64-bit total is capped to what the callback's int can hold.
    if (progress)
        progress(0, static_cast<int>(std::min<std::int64_t>(total, INT32_MAX)));
    TqzGifFrames gif;
    if (!gif.LoadFromFile(fileName))
        return false;
    Bitmap sheet;
    TGifBmpRcd rcd;
    if (!MakeGifFrameSheet(gif, sheet, rcd, static_cast<int>(settings.CorBox)))
        return false;
    // The sheet now holds the pixels and rcd the rectangles and delays, so the decoded frames can
    // go before the long loop starts.
    gif.Clear();

    // The first frame's size places the clip, and later frames are stretched into the same
    // rectangle.
    const QRect dest = GifClipRect(rcd.Rects[0].width(), rcd.Rects[0].height(), W, H);
    Bitmap output(W, H, PixelFormat::pf24bit);
    if (output.IsEmpty())
        return false;
    TGifClipClock clock(rcd);
    Bitmap frame;
    // No frame has index -1, so the first pass copies one. After that the copy is repeated only
    // when the clock moves to another frame.
    int shownFrame = -1;
    // Counts from 1 because the clock takes the time at the end of a video frame, l * 1000 / F.
    for (std::int64_t l = 1; l <= total; ++l) {
        const int k = clock.Advance(static_cast<int>(l), F);
        if (k != shownFrame) {
            CopyRect24(sheet, rcd.Rects[static_cast<std::size_t>(k)], frame);
            shownFrame = k;
        }
        // Painted afresh for each video frame, because the sink gets the bitmap to draw on and its
        // overlay would otherwise remain under the next one.
        output.Fill(settings.CorBox);
        Canvas canvas(output);
        canvas.StretchDraw(dest, frame);
        if (!sink(output))
            return false;
        if (progress)
            progress(static_cast<int>(l), static_cast<int>(std::min<std::int64_t>(total, INT32_MAX)));
    }
    return true;
}

bool RenderAviClip(const QString& fileName, const TClipVideoSettings& settings, const TClipFrameSink& sink,
                   const TClipProgress& progress, QString& errorText)
{
    errorText.clear();
    const int W = settings.SpinEdit3, H = settings.SpinEdit4, F = settings.SpinEdit5;
    if (W <= 0 || H <= 0 || F <= 0 || !sink)
        return false;
    TqzAVIReader reader;
    Bitmap frame;
    // The first frame is read before anything is sized, since the fitted size comes from it. It
    // stays in frame for the first pass of the loop.
    if (!reader.Open(fileName) || !reader.GetFrame(0, frame)) {
        errorText = QStringLiteral("Loading animation titles ") + ExtractFileName(fileName)
                    + QStringLiteral(" Failed! ") + QStringLiteral("\r\n") + QStringLiteral("Error message:")
                    + reader.LastError;
        reader.Close();
        return false;
    }
    const QSize fitted = FitClipSize(frame.Width(), frame.Height(), W, H);
    const int repeat = ClipRepeatCount(reader.FrameDurationMs, F);
    Bitmap scaled(fitted.width(), fitted.height(), PixelFormat::pf24bit);
    Bitmap output(W, H, PixelFormat::pf24bit);
    if (scaled.IsEmpty() || output.IsEmpty())
        return false;
    const int left = (W - fitted.width()) / 2, top = (H - fitted.height()) / 2;
    if (progress)
        progress(0, reader.FrameCount);
    for (int j = 0; j < reader.FrameCount; ++j) {
        // Frame 0 is already decoded. A later frame that fails is passed over, but progress still
        // advances.
        if (j == 0 || reader.GetFrame(j, frame)) {
            bool ok = true;
            switch (settings.Cb9) {
            case 0: {
                Canvas canvas(scaled);
                canvas.StretchDraw(QRect(0, 0, scaled.Width(), scaled.Height()), frame);
                break;
            }
            case 1:
                ok = Resample24BitBitmap(frame, scaled, fitted.width(), fitted.height());
                break;
            // Any value other than 0 and 1 takes the bicubic path.
            default:
                ok = ResampleBicubic24(frame, scaled, fitted.width(), fitted.height());
                break;
            }
            // A frame that could not be resampled is left out, so that scaled does not show stale
            // content.
            if (ok) {
                for (int r = 0; r < repeat; ++r) {
                    // Scaling is done once per clip frame, but the output is composed again for
                    // each repeat, because the sink may have drawn on it.
                    output.Fill(settings.CorBox);
                    Canvas canvas(output);
                    canvas.Draw(left, top, scaled);
                    if (!sink(output))
                        return false;
                }
            }
        }
        if (progress)
            progress(j + 1, reader.FrameCount);
    }
    reader.Close();
    return true;
}
