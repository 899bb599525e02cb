#include "media/VideoConversion.h"

#include "media/FFmpegRunner.h"
#include "media/QzvVideo.h"
#include "media/SoundTools.h"
#include "media/VideoReader.h"
#include "platform/ToolSource.h"
#include "platform/WriteFailure.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <utility>

namespace {

// The frame rate of a GIF converted to QZV, and the time of one of its frames.
constexpr int GifFps = 10;
constexpr int GifFrameMs = 1000 / GifFps;
// The JPEG quality of a converted GIF's frames.
constexpr int GifQuality = 10;

TVideoConvertResult Fail(QString& errorText, TVideoConvertResult result, const QString& text)
{
    errorText = text;
    return result;
}

// Why a source the reader refused cannot be read: the system's reason when
// the file does not open at all, else what the reader found.
QString SourceReason(const QString& source, const QString& found)
{
    QFile file(source);
    return file.open(QIODevice::ReadOnly) ? found : DeviceReason(file);
}

} // namespace

TVideoConvertResult TQzvConversion::ConvertVideo(const QString& source, const QString& target)
{
    FramesWritten = 0;
    SourceFramesUsed = 0;
    Stopped = false;
    ErrorText.clear();
    if (QFileInfo::exists(target) && IsSameFile(source, target))
        return Fail(ErrorText, TVideoConvertResult::SameFile, QStringLiteral("the target is the source"));

    TqzVideoReader reader;
    Bitmap frame;
    if (!reader.Open(source))
        return Fail(ErrorText, TVideoConvertResult::OpenFailed,
                    SourceReason(source, QStringLiteral("the source cannot be read")));
    const qint64 n = reader.TotalFrames;
    const qint64 lengthMs = reader.TimeLength;
    if (n <= 0 || lengthMs <= 0 || !reader.GetFrame(0, frame) || frame.Width() <= 0)
        return Fail(ErrorText, TVideoConvertResult::OpenFailed, QStringLiteral("the source has no frames"));

    const int fps = std::clamp(Fps, 1, 25);
    TqzZipVideo video;
    if (!video.CreateVideo(target, frame.Width(), frame.Height(), fps, false))
        return Fail(ErrorText, TVideoConvertResult::CreateFailed, video.ErrorText);

    // The target frame of source frame i lies at fps * (time of i), the time
    // of i being i * length / n.
    Bitmap previous;
    qint64 last = -1;
    for (qint64 i = 0; i < n; ++i) {
        if (!reader.GetFrame(int(i), frame))
            return Fail(ErrorText, TVideoConvertResult::OpenFailed, QStringLiteral("a frame cannot be read"));
        const qint64 b = fps * i * lengthMs / (n * 1000);
        if (b != last) {
            // Target frames between the last written and this one show the
            // frame before, as a repeat.
            for (qint64 k = last + 1; k < b && last >= 0; ++k) {
                if (!video.AddFrame(previous, Quality))
                    return Fail(ErrorText, TVideoConvertResult::WriteFailed, video.ErrorText);
                ++FramesWritten;
            }
            if (!video.AddFrame(frame, Quality))
                return Fail(ErrorText, TVideoConvertResult::WriteFailed, video.ErrorText);
            ++FramesWritten;
            ++SourceFramesUsed;
            last = b;
            previous = frame;
        }
        if (OnProgress)
            OnProgress(int(i + 1), int(n));
        if (Cancel)
            return Fail(ErrorText, TVideoConvertResult::Cancelled, QStringLiteral("cancelled"));
        if (Stop) {
            Stopped = true;
            break;
        }
    }
    // The last frame lasts to the end of the source.
    const qint64 total = (fps * lengthMs + 500) / 1000;
    while (!Stopped && FramesWritten < total) {
        if (!video.AddFrame(previous, Quality))
            return Fail(ErrorText, TVideoConvertResult::WriteFailed, video.ErrorText);
        ++FramesWritten;
    }
    if (!video.FinishVideo(TOutputStop([this] { return FinishStop.Stopped() || Cancel; }))) {
        if (Cancel)
            return Fail(ErrorText, TVideoConvertResult::Cancelled, QStringLiteral("cancelled"));
        return Fail(ErrorText, TVideoConvertResult::WriteFailed, video.ErrorText);
    }
    return TVideoConvertResult::Ok;
}

TVideoConvertResult TQzvConversion::ConvertGif(const QString& source, const QString& target)
{
    FramesWritten = 0;
    SourceFramesUsed = 0;
    Stopped = false;
    ErrorText.clear();
    if (QFileInfo::exists(target) && IsSameFile(source, target))
        return Fail(ErrorText, TVideoConvertResult::SameFile, QStringLiteral("the target is the source"));

    TqzVideoReader reader;
    Bitmap frame;
    if (!reader.Open(source) || !reader.GetFrame(0, frame) || frame.Width() <= 0)
        return Fail(ErrorText, TVideoConvertResult::OpenFailed,
                    SourceReason(source, QStringLiteral("the GIF cannot be read")));

    TqzZipVideo video;
    if (!video.CreateVideo(target, frame.Width(), frame.Height(), GifFps, frame.Format() == PixelFormat::pf32bit))
        return Fail(ErrorText, TVideoConvertResult::CreateFailed, video.ErrorText);

    const int n = std::max(1, reader.TimeLength / GifFrameMs);
    for (int c = 0; c < n; ++c) {
        // When no new frame is due the bitmap keeps the one before, which
        // the writer stores as a repeat.
        reader.GetFrameByTime(std::uint32_t(c) * GifFrameMs, frame);
        if (!video.AddFrame(frame, GifQuality))
            return Fail(ErrorText, TVideoConvertResult::WriteFailed, video.ErrorText);
        ++FramesWritten;
        if (OnProgress)
            OnProgress(c + 1, n);
        if (Cancel)
            return Fail(ErrorText, TVideoConvertResult::Cancelled, QStringLiteral("cancelled"));
        if (Stop) {
            Stopped = true;
            break;
        }
    }
    if (!video.FinishVideo(TOutputStop([this] { return FinishStop.Stopped() || Cancel; }))) {
        if (Cancel)
            return Fail(ErrorText, TVideoConvertResult::Cancelled, QStringLiteral("cancelled"));
        return Fail(ErrorText, TVideoConvertResult::WriteFailed, video.ErrorText);
    }
    return TVideoConvertResult::Ok;
}

QString VideoSourceProblem(const QString& fileName)
{
    if (const QString why = SourceOpenProblem(fileName); !why.isEmpty())
        return why;
    TqzVideoReader reader;
    if (!reader.Open(fileName))
        return QStringLiteral("it holds no video the program reads");
    if (reader.TimeLength <= 0)
        return QStringLiteral("it holds no frames");
    return QString();
}

bool RunFFmpegJobBeside(const QString& target, const std::function<bool(const QString& partName)>& job,
                        const std::function<void(double seconds)>& onProgress, const TOutputStop& stop,
                        QString& errorText, const TFilesBeside& besides)
{
    errorText.clear();
    QString failure;
    FFmpegOnError = [&failure](const QString& text) { failure = text; };
    FFmpegOnDone = [] {};
    FFmpegOnProgress = onProgress;
    QString part;
    const bool ok = WriteThroughSideFile(
        target,
        [&](const QString& partName) {
            part = partName;
            return job(partName) && QFileInfo(partName).size() > 0;
        },
        stop, errorText, besides);
    FFmpegOnError = nullptr;
    FFmpegOnDone = nullptr;
    FFmpegOnProgress = nullptr;
    if (ok)
        return true;
    // A target that could not be written beside or put in place is named
    // with the system's reason; a run of the program that failed has said
    // why, of the file it wrote beside the target, for which the user's own
    // name stands.
    if (!errorText.isEmpty()) {
        errorText = FFmpegFailedText + QLatin1Char('\n') + errorText;
        return false;
    }
    errorText = failure.isEmpty() ? FFmpegFailedText : failure;
    // The program names the file as the URL it was given.
    if (!part.isEmpty())
        errorText.replace(QStringLiteral("file:") + QFileInfo(part).absoluteFilePath(), QDir::toNativeSeparators(target))
            .replace(QFileInfo(part).absoluteFilePath(), QDir::toNativeSeparators(target));
    errorText = WriteFailureText(errorText, target, QString());
    return false;
}
