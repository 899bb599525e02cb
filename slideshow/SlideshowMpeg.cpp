// A slideshow video through the MPEG writer.
#include "slideshow/SlideshowMpeg.h"

#include "platform/DelphiMath.h"

#include <QFileInfo>
#include <QSize>

#include <algorithm>
#include <cmath>

QSize SlideshowMpegFrameSize(const TSlideshowMpegOptions& options)
{
    // The disc types have fixed sizes, so Width and Height count only for the other types.
    switch (options.VideoType) {
    case MpegTypeVcd: return {352, 288};
    case MpegTypeSvcd: return {480, 576};
    case MpegTypeDvd: return {720, 576};
    default: return {options.Width, options.Height};
    }
}

bool SlideshowMpegScales(const TSlideshowMpegOptions& options)
{
    // Aspect has to stay below AspectScanLines because MakeSlideshowMpeg uses it as an index into
    // its three ratios.
    return options.VideoType >= MpegTypeVcd && options.VideoType <= MpegTypeDvd && options.Aspect >= Aspect4x3
           && options.Aspect < AspectScanLines;
}

QSize SlideshowDiscRenderSize(int videoType, int aspect)
{
    // Rows: VCD, SVCD, DVD; columns: 4:3, 16:9, 16:10.
    static constexpr QSize Sizes[3][3] = {
        {{400, 300}, {480, 270}, {480, 300}},
        {{800, 600}, {800, 450}, {800, 500}},
        {{800, 600}, {960, 540}, {800, 500}},
    };
    // Both values index the table, so they are checked first. A type that is no disc gives an
    // empty size, and a disc without a usable aspect gives its own frame size. SVCD at 16:10 reads
    // row 1, column 2: 800 x 500.
    if (videoType < MpegTypeVcd || videoType > MpegTypeDvd)
        return {};
    if (aspect < Aspect4x3 || aspect >= AspectScanLines) {
        TSlideshowMpegOptions disc;
        disc.VideoType = videoType;
        return SlideshowMpegFrameSize(disc);
    }
    return Sizes[videoType][aspect];
}

bool TSlideshowMpegSink::WriteFrame(const Bitmap& frame)
{
    if (Writer.AddBitmap(frame))
        return true;
    ErrorText = Writer.ErrorText;
    return false;
}

void TSlideshowMpegSink::CopyAudioTo(std::int64_t framesWritten)
{
    if (!Writer.HasAudio || Fps <= 0)
        return;
    // Asked for up to the end of the frames as a whole, so that rounding
    // never adds up along the video.
    const std::int64_t targetMs = DelphiRound(static_cast<long double>(framesWritten) / Fps * 1000);
    // AudioMs is how far the sound has been copied. Asking again for the same frame count copies
    // nothing, so the closing call in MakeSlideshowMpeg adds just the rest.
    if (targetMs > AudioMs) {
        Writer.CopyAudioUntil(static_cast<int>(std::min<std::int64_t>(targetMs - AudioMs, INT32_MAX)));
        AudioMs = targetMs;
    }
}

bool TSlideshowMpegSink::PhotoDone(int photo, std::int64_t framesWritten)
{
    // With a count of 5, photos 5 and 10 bring the sound up to the pictures and then flush the
    // encoder. Photos between them do neither.
    if (photo % UpdateToFileCount == 0) {
        CopyAudioTo(framesWritten);
        Writer.FlushEncoder();
    }
    return true;
}

TSlideshowMpegResult MakeSlideshowMpeg(TSlideshowVideo& video, const TSlideshowMpegOptions& options,
                                       const QString& fileName, QString& errorText)
{
    errorText.clear();
    TqzMpegWrite writer;
    writer.Init();
    if (options.VideoType >= MpegTypeVcd && options.VideoType <= MpegTypeDvd) {
        // The table rows above fix the disc types as 0, 1 and 2, so they select presets 0, 2 and
        // 4.
        writer.SetPreset(static_cast<std::uint8_t>(options.VideoType * 2));
    } else {
        writer.SetPreset(6);
        writer.SetWidth(options.Width);
        writer.SetHeight(options.Height);
        writer.SetBitRate(static_cast<float>(options.BitRate / 1000.0));
        writer.SetFrameRate(options.Fps);
    }

    // A reference: the changes below stay in the caller's video.Settings. PostScale is reset
    // first, so a value left by an earlier output does not carry over.
    TSlideshowVideoSettings& s = video.Settings;
    s.PostScale = false;
    if (SlideshowMpegScales(options)) {
        static constexpr std::uint8_t Ratios[3][2] = {{4, 3}, {16, 9}, {16, 10}};
        writer.UseAspect = true;
        writer.AspectX = Ratios[options.Aspect][0];
        writer.AspectY = Ratios[options.Aspect][1];
        s.PostScale = true;
        // Read back from the writer, so the preset or the custom size has to be set before this
        // point.
        s.PostWidth = writer.Width;
        s.PostHeight = writer.Height;
    }
    // Frames reach the writer at its own size: scaled, or drawn at that size.
    if (!s.PostScale && (s.Width != writer.Width || s.Height != writer.Height)) {
        s.PostScale = true;
        s.PostWidth = writer.Width;
        s.PostHeight = writer.Height;
    }
    const double fps = options.VideoType <= MpegTypeDvd ? 25.0 : options.Fps;
    // The renderer gets a whole rate of at least 1, while the sink below times the sound by the
    // unrounded fps.
    s.Fps = static_cast<int>(std::max<std::int64_t>(1, DelphiRound(fps)));
    s.MpegTexts = true;

    writer.AudioFile = options.AudioFile;
    writer.HasAudio = options.HasAudio && !options.AudioFile.isEmpty();
    TBesideFile file(fileName);
    if (file.FileName().isEmpty()) {
        errorText = file.ErrorText;
        return TSlideshowMpegResult::OpenFailed;
    }
    if (!writer.Open(file.FileName())) {
        // The system's reason for a refused file is preferred to the writer's general text.
        errorText = writer.WriteReason.isEmpty() ? writer.ErrorText : writer.WriteReason;
        writer.Close();
        return TSlideshowMpegResult::OpenFailed;
    }

    TSlideshowMpegSink sink(writer, fps, options.UpdateToFileCount);
    // After a complete render one more audio copy covers the frames since the last flush. It has
    // to come before Close.
    const bool rendered = video.Render(sink);
    if (rendered)
        sink.CopyAudioTo(video.FramesWritten);
    // Taken before Close, so that the reason for the first refusal wins over one that closing may
    // set.
    const QString refused = writer.WriteReason;
    const bool closed = writer.Close();
    if (!rendered || !closed) {
        // A frame the file refused, or its end: the system's reason.
        const QString reason = refused.isEmpty() ? writer.WriteReason : refused;
        if (!reason.isEmpty()) {
            errorText = reason;
            return TSlideshowMpegResult::WriteFailed;
        }
        errorText = rendered ? writer.ErrorText : video.ErrorText;
        return TSlideshowMpegResult::RenderFailed;
    }
    // The file takes its target's name only after the writer has closed it without an error.
    if (!file.Commit(VideoFileStop(video.Hooks))) {
        errorText = file.ErrorText;
        return TSlideshowMpegResult::WriteFailed;
    }
    return TSlideshowMpegResult::Written;
}
