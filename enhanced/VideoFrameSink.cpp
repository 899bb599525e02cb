// The frame sink of an enhanced video export and its lyric overlay.
#include "enhanced/VideoFrameSink.h"

#include "album/AppState.h"
#include "enhanced/WizardHelpers.h"
#include "imaging/ImageRoutines.h"
#include "imaging/Resample.h"
#include "imaging/StrokedText.h"
#include "platform/DelphiMath.h"

#include <QFileInfo>

#include <algorithm>
#include <cstring>

namespace {

int ScaledInt(int value, float scale)
{
    return static_cast<int>(DelphiRound(static_cast<long double>(value) * scale));
}

// The frame cut or padded (black) to width x height, the top-left kept.
void SetFrameSize(Bitmap& frame, int width, int height)
{
    // A target size below 1 leaves the frame as it is, so an unset output size does not empty the
    // picture.
    if (width < 1 || height < 1 || (frame.Width() == width && frame.Height() == height))
        return;
    Bitmap sized(width, height, PixelFormat::pf24bit);
    sized.Fill(0);
    const int rows = std::min(height, frame.Height());
    // Three bytes per pixel holds only for a 24-bit frame, so the caller must convert first.
    // Copying the smaller width and height crops a larger frame and leaves black at the right and
    // bottom of a smaller one.
    const std::size_t bytes = std::size_t(std::min(width, frame.Width())) * 3;
    for (int y = 0; y < rows; ++y)
        std::memcpy(sized.ScanLine(y), frame.ScanLine(y), bytes);
    frame = std::move(sized);
}

} // namespace

// Decides by the extension alone, in any letter case; an empty name counts as not karaoke and
// takes the LRC path.
bool IsVideoKaraokeFile(const QString& fileName)
{
    const QString ext = QFileInfo(fileName).suffix().toLower();
    return ext == QLatin1String("ksc") || ext == QLatin1String("qzklok");
}

// Moves the lyric state on to the time of frameNo. It works from the state the previous frame
// left, so frames must come in ascending order.
void UpdateLyricLines(TVideoExportState& s, int frameNo)
{
    if (s.FpsValue <= 0)
        return;
    // With FpsHundredths the rate is held times 100, so the scale grows by 100 to keep
    // milliseconds: frame 50 at 25 gives 2000, frame 30 at 2997 gives 1001.
    const long double scale = s.FpsHundredths ? 100000.0L : 1000.0L;
    const std::int64_t t = DelphiRound(static_cast<long double>(frameNo) / s.FpsValue * scale);
    s.LyricTimeMs = static_cast<int>(t);
    if (!IsVideoKaraokeFile(s.LyricFile)) {
        const int count = std::clamp(s.VideoLrc.Count, 0, static_cast<int>(s.VideoLrc.Items.size()));
        // The cursor is the number of lines already begun, so it stops at count. It moves at most
        // one line per frame; lines with equal times appear on successive frames.
        if (count > 0 && s.VideoLrc.Cursor >= 0 && s.VideoLrc.Cursor < count
            && t >= std::int64_t(s.VideoLrc.Items[static_cast<std::size_t>(s.VideoLrc.Cursor)].Time) + s.VideoLrc.Offset)
            ++s.VideoLrc.Cursor;
        return;
    }
    // The old rows are copied first because the same two fields receive the new ones.
    const int previous1 = s.KaraokeLine1, previous2 = s.KaraokeLine2;
    s.LyricTimeMs = static_cast<int>(t - s.VideoKaraoke.Offset);
    PlaceKaraokeRows(s.VideoKaraoke, t, s.LyricRows, previous1, previous2, s.KaraokeLine1, s.KaraokeLine2);
}

namespace {

bool DrawKaraokeLine(TVideoExportState& s, int line, Bitmap& picture)
{
    if (line < 0)
        return false;
    // A copy, so one singer's colours do not carry over to the other row or the next frame.
    TKLOKDrawStyle style = s.VideoKaraokeStyle;
    if (s.VideoKaraoke.Mode == 2 && line < static_cast<int>(s.VideoKaraoke.Lines.size())) {
        const int singer = s.VideoKaraoke.Lines[static_cast<std::size_t>(line)].Singer;
        const TColor* colours = singer == 1 ? s.GirlsColors : singer == 2 ? s.ChorusColors : nullptr;
        if (colours) {
            style.SungColor = colours[0];
            style.SungBorder.Color = colours[1];
        }
    }
    return DrawKLOKLineEx(s.VideoKaraoke, line, s.LyricTimeMs, style, picture);
}

void DrawKaraoke(TVideoExportState& s, Bitmap& bitmap, float sx, float sy)
{
    const int W = bitmap.Width(), H = bitmap.Height();
    const bool scaled = sx != 1.0f || sy != 1.0f;
    Bitmap line1, line2;
    const bool has1 = DrawKaraokeLine(s, s.KaraokeLine1, line1);
    const bool twoRows = s.LyricRows >= 2;
    const bool has2 = twoRows && DrawKaraokeLine(s, s.KaraokeLine2, line2);
    // With LyricSupersample the line is resized before it is aligned, so x comes from its final
    // width. Otherwise x and y are worked out for the unscaled line and then scaled along with it.
    auto place = [&](Bitmap& line, int align, int indent, int y, bool centreIndent) {
        if (s.LyricSupersample && scaled)
            ResizeBitmap(line, std::max(1, ScaledInt(line.Width(), sx)), std::max(1, ScaledInt(line.Height(), sy)));
        int x = 0;
        switch (align) {
        case 0: x = indent; break;
        case 2: x = W - line.Width() - indent; break;
        default: x = (W - line.Width()) / 2 + (centreIndent ? indent : 0); break;
        }
        if (!s.LyricSupersample && scaled) {
            ResizeBitmap(line, std::max(1, ScaledInt(line.Width(), sx)), std::max(1, ScaledInt(line.Height(), sy)));
            x = ScaledInt(x, sx);
            y = ScaledInt(y, sy);
        }
        BlendBitmap(line, bitmap, x, y);
    };
    if (twoRows) {
        const int h1 = has1 ? line1.Height() : 0;
        const int h2 = has2 ? line2.Height() : 0;
        if (has1) {
            const int y = has2 ? H - s.LyricBottom - h2 - s.LyricSpacing - h1
                               : H - s.LyricBottom - s.LyricSpacing - 2 * h1;
            place(line1, s.Line1Align, s.Line1Indent, y, true);
        }
        if (has2)
            place(line2, s.Line2Align, s.Line2Indent, H - s.LyricBottom - h2, true);
    } else if (has1) {
        // A single centred row ignores its indent; with two rows the indent shifts the centred
        // line.
        place(line1, s.Line1Align, s.Line1Indent, H - s.LyricBottom - line1.Height(), false);
    }
}

} // namespace

void DrawLyricOverlay(TVideoExportState& s, Bitmap& bitmap, float sx, float sy)
{
    if (bitmap.IsEmpty())
        return;
    if (IsVideoKaraokeFile(s.LyricFile)) {
        DrawKaraoke(s, bitmap, sx, sy);
        return;
    }
    const int count = std::clamp(s.VideoLrc.Count, 0, static_cast<int>(s.VideoLrc.Items.size()));
    if (count <= 0)
        return;
    QString text;
    // Cursor 0 means no line has begun, so the heading is shown; cursor n shows item n - 1.
    if (s.VideoLrc.Cursor == 0) {
        text = LrcHeading(s.VideoLrc, QStringLiteral("-"));
    } else if (s.VideoLrc.Cursor >= 1 && s.VideoLrc.Cursor <= count) {
        text = s.VideoLrc.Items[static_cast<std::size_t>(s.VideoLrc.Cursor - 1)].Text;
        if (text.contains(QLatin1String("<br>"), Qt::CaseInsensitive))
            text.replace(QLatin1String("<br>"), QLatin1String("\r\n"), Qt::CaseInsensitive);
    } else {
        return;
    }
    QSize box = StrokedTextSize(text, s.LyricFont);
    int w = box.width(), h = box.height();
    if (s.LyricSupersample) {
        w = ScaledInt(w, sx);
        h = ScaledInt(h, sy);
    }
    int x = (bitmap.Width() - w) / 2;
    int y = bitmap.Height() - h - s.LyricsMargin;
    TStrokedTextStyle style;
    style.Font = s.LyricFont;
    style.Color = s.LyricColor;
    style.Stroke = s.LrcStroke;
    style.StrokeWidth = s.LrcStrokeWidth;
    style.StrokeColor = s.LrcStrokeColor;
    style.SmoothFromPoints = 10;
    // Size and position are scaled together or not at all: a font under 10 points is drawn
    // unscaled at the unscaled x and y.
    if ((sx != 1.0f || sy != 1.0f) && s.LyricFont.pointSize() >= style.SmoothFromPoints) {
        style.ScaleX = sx;
        style.ScaleY = sy;
        x = ScaledInt(x, sx);
        y = ScaledInt(y, sy);
    }
    DrawStrokedText(x, y, text, bitmap, style);
}

// Turns one rendered frame into a finished one and hands it to the writer. False means the frame
// was not accepted and errorText says why; FramesWritten then stays unchanged.
bool TVideoFrameSink::OnVideoFrame(const Bitmap& frame, int frameNo, QString& errorText)
{
    TVideoExportState& s = State;
    s.OutputFrame = frame;
    if (s.OutputFrame.Format() != PixelFormat::pf24bit)
        s.OutputFrame.SetPixelFormat(PixelFormat::pf24bit);
    if (s.Supersample) {
        // With GpuScaling the frame is not resized here.
        if (!s.GpuScaling) {
            if (s.ResampleFrames)
                ResizeBitmap(s.OutputFrame, s.OutputWidth, s.OutputHeight);
            else
                HalveBitmap(s.OutputFrame);
        }
        if (s.CaptionOverlay && !s.CaptionImage.IsEmpty())
            BlendBitmap(s.CaptionImage, s.OutputFrame, (s.OutputWidth - s.CaptionImage.Width()) / 2, 8);
        // Halving takes no target size, so this step makes the frame exactly the output size.
        SetFrameSize(s.OutputFrame, s.OutputWidth, s.OutputHeight);
    } else {
        // The frame is drawn at the top left of a frame of the video's size.
        SetFrameSize(s.OutputFrame, s.OutputWidth, s.OutputHeight);
    }
    // The lyrics go on after the final sizing, so they are placed against the output frame and are
    // not cut with it.
    if (s.LyricOverlay && (s.VideoLrc.Count > 0 || s.VideoKaraoke.LineCount > 0)) {
        UpdateLyricLines(s, frameNo);
        DrawLyricOverlay(s, s.OutputFrame, s.PixelAspectX, s.PixelAspectY);
    }
    if (s.MpegMode) {
        if (!s.MpegWriter || !s.MpegWriter->AddBitmap(s.OutputFrame)) {
            errorText = s.MpegWriter ? s.MpegWriter->ErrorText : QStringLiteral("No video writer.");
            return false;
        }
        if (MessagePumpInterval > 0 && frameNo % MessagePumpInterval == 0 && Pump)
            Pump();
        ++s.FramesWritten;
        const int d = s.FramesWritten - s.LastFlushFrame;
        // Sound is fed in steps of 300 frames to keep pace with the picture: at 25 fps, d = 300
        // gives 12000 ms. Moving LastFlushFrame starts the next count.
        if (d > 0 && d % 300 == 0 && s.MpegWriter->HasAudio) {
            const long double scale = s.FpsHundredths ? 100000.0L : 1000.0L;
            s.MpegWriter->CopyAudioUntil(static_cast<int>(DelphiRound(d * scale / std::max(1, s.FpsValue))));
            s.MpegWriter->FlushEncoder();
            s.LastFlushFrame = s.FramesWritten;
        }
    } else {
        if (!s.AviWriter || !s.AviWriter->AddFrame(s.OutputFrame)) {
            errorText = s.AviWriter ? s.AviWriter->ErrorText : QStringLiteral("No video writer.");
            return false;
        }
        ++s.FramesWritten;
    }
    if (OnProgress)
        OnProgress(frameNo);
    if (frameNo % 5 == 0 && Pump)
        Pump();
    return true;
}
