// A slideshow video as an AVI file.
#include "slideshow/SlideshowAvi.h"

#include "platform/WriteFailure.h"

// The writer's reason moves into the sink's own ErrorText, so the sink can be asked for it without
// access to the writer.
bool TSlideshowAviSink::WriteFrame(const Bitmap& frame)
{
    if (Writer.AddFrame(frame))
        return true;
    ErrorText = Writer.ErrorText;
    return false;
}

QString AviCreateFailedText(const QString& fileName, const QString& reason)
{
    return WriteFailureText(QStringLiteral("Creating a video file: ") + fileName + QStringLiteral(" Failed! "), fileName,
                            reason);
}

TSlideshowAviResult MakeSlideshowAvi(TSlideshowVideo& video, TqzAviClass& writer, const QString& fileName,
                                     const std::function<bool(TqzAviClass&)>& chooseCompressor, QString& errorText)
{
    errorText.clear();
    const TSlideshowVideoSettings& s = video.Settings;
    TBesideFile file(fileName);
    // From here on the writer works on the name beside the target. The returns before Commit
    // therefore leave the target itself untouched.
    if (file.FileName().isEmpty()) {
        errorText = file.ErrorText;
        return TSlideshowAviResult::CreateFailed;
    }
    // A rate of 0 or less is raised to 1 before it is turned into the Scale and Rate pair.
    const TAviFrameRate rate = AviFrameRate(std::max(1, s.Fps));
    if (!writer.CreateAvi(file.FileName(), s.Width, s.Height, rate.Scale, PixelFormat::pf24bit, rate.Rate)) {
        errorText = writer.ErrorText;
        writer.CloseAvi();
        return TSlideshowAviResult::CreateFailed;
    }
    if (chooseCompressor && !chooseCompressor(writer)) {
        writer.CloseAvi();
        return TSlideshowAviResult::Cancelled;
    }
    // The compressor is set after the callback, so that it takes up the options chosen there.
    if (!writer.SetCompressor()) {
        errorText = writer.ErrorText;
        writer.CloseAvi();
        return TSlideshowAviResult::CompressorFailed;
    }
    TSlideshowAviSink sink(writer);
    const bool rendered = video.Render(sink);
    // Closing comes before both results are judged, because it can fail too and has to happen even
    // after a failed render.
    const bool closed = writer.CloseAvi();
    if (!rendered || !closed) {
        // OutputFailed is asked first: a refused write also makes Render return false, and would
        // otherwise be reported as RenderFailed.
        if (writer.OutputFailed) {
            errorText = writer.ErrorText;
            return TSlideshowAviResult::WriteFailed;
        }
        errorText = rendered ? writer.ErrorText : video.ErrorText;
        return TSlideshowAviResult::RenderFailed;
    }
    if (!file.Commit(VideoFileStop(video.Hooks))) {
        errorText = file.ErrorText;
        return TSlideshowAviResult::WriteFailed;
    }
    return TSlideshowAviResult::Written;
}
