/*
 * Lengthens the album's photo list towards the length of its music, and draws a video's lyrics
 * onto its frames. The first part works on the global album: qzresetpiccnt appends copies of
 * photos and raises the header's count, and RestorePhotoCount undoes that with the count the
 * caller saved beforehand. The second part keeps the lyric state of one video: after LoadLyrics,
 * GetLRCPos must run before DrawLRC for each frame, because DrawLRC merely reads the cursor, rows
 * and time that GetLRCPos left behind.
 */
#include "slideshow/SlideshowMusic.h"

#include "platform/Canvas.h"
#include "media/FFmpegRunner.h"
#include "media/LyricFiles.h"
#include "platform/Folders.h"
#include "imaging/ImageRoutines.h"
#include "media/Mp3ToWav.h"
#include "media/SoundTools.h"
#include "imaging/Resample.h"
#include "imaging/StrokedText.h"
#include "album/Settings.h"
#include "platform/TextCodec.h"
#include "media/TextFiles.h"
#include "album/qzPlayer.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

std::int32_t ClampToInt32(std::int64_t value)
{
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, std::numeric_limits<std::int32_t>::min(),
                                                               std::numeric_limits<std::int32_t>::max()));
}

} // namespace

// ---- Extending the show to the music ---------------------------------------

int MusicExtensionCount(std::int64_t clipFrames, int photos, int slotCount, int musicMs,
                        const TMusicExtendSettings& settings)
{
    // With 5 s per photo and 1 s of transition, 10 photos last 60000 ms; 250 clip frames at 25 fps
    // add 10000 ms. Music of 100000 ms leaves 30000 ms, which is 5 more photos of 6000 ms.
    const double perPhoto = settings.SpinEdit1 + settings.Cb8;
    // Both divisors below are checked here; the negated comparison also turns away a NaN.
    if (photos <= 0 || photos > slotCount || settings.SpinEdit5 <= 0 || !(perPhoto > 0))
        return 0;
    const std::int64_t videoMs = DelphiRound(static_cast<long double>(perPhoto) * photos * 1000);
    const std::int64_t withClips =
        DelphiRound(static_cast<long double>(clipFrames) / settings.SpinEdit5 * 1000 + videoMs);
    if (musicMs <= 0 || withClips >= musicMs)
        return 0;
    // Truncating keeps the show from outlasting the music: 35000 ms left at 6000 ms a photo gives
    // 5, not 6. The clamp then holds the result to the free slots.
    const std::int64_t extra = DelphiTrunc((musicMs - withClips) / (perPhoto * 1000));
    return static_cast<int>(std::clamp<std::int64_t>(extra, 0, slotCount - photos));
}

int MusicSlotCount()
{
    return static_cast<int>(std::min<std::size_t>(Photos.size(), MaxPhotos));
}

int qzresetpiccnt(int clipFrames, const TMusicExtendSettings& settings)
{
    const int photos = AlbumHeader.PhotoCount;
    const int slotCount = MusicSlotCount();
    if (photos <= 0 || photos > slotCount)
        return 0;
    const int extra =
        MusicExtensionCount(clipFrames, photos, slotCount, GetAudioLength(settings.Edit13), settings);
    // Each new slot copies the one a full round earlier, so the order repeats even when more
    // photos are added than there were: 3 photos and 5 extra fill slots 3 to 7 with 0, 1, 2, 0, 1.
    // The loop must run upwards, since later slots copy earlier copies.
    for (int i = photos; i < photos + extra; ++i)
        Photos[static_cast<std::size_t>(i)] = Photos[static_cast<std::size_t>(i - photos)];
    AlbumHeader.PhotoCount = photos + static_cast<int>(extra);
    return static_cast<int>(extra);
}

void RestorePhotoCount(int savedCount)
{
    const int slotCount = static_cast<int>(Photos.size());
    // Slots still counted by savedCount or by the global PhotoCount keep their photos; clearing
    // starts after the larger of the two.
    const int first = std::max({savedCount, PhotoCount, 0});
    for (int i = first; i < std::min(AlbumHeader.PhotoCount, slotCount); ++i)
        Photos[static_cast<std::size_t>(i)] = TPhotoHeader1{};
    AlbumHeader.PhotoCount = savedCount;
}

// ---- Lyrics on video frames -------------------------------------------------

void TLyricHeaderFont::FromHeader(const TAlbumHeader& header)
{
    Name = header.LyricsFontName.Get();
    Size = header.LyricsFontSize;
    Color = header.LyricsColor;
    Bold = header.LyricsBold != 0;
    Italic = header.LyricsItalic != 0;
    Underline = header.LyricsUnderline != 0;
    StrikeOut = header.LyricsStrikeOut != 0;
    Outline = header.LyricsOutline != 0;
    OutlineColor = header.LyricsOutlineColor;
    OutlineWidth = header.LyricsOutlineWidth;
    BottomDistance = header.LyricsBottomDistance;
}

static QFont LyricQFont(const TLyricHeaderFont& font, int pointSize)
{
    QFont qfont(font.Name);
    // Qt accepts point sizes above zero only, so a header with size 0 or less falls back to 1.
    qfont.setPointSize(std::max(1, pointSize));
    qfont.setBold(font.Bold);
    qfont.setItalic(font.Italic);
    qfont.setUnderline(font.Underline);
    qfont.setStrikeOut(font.StrikeOut);
    return qfont;
}

void DrawSmoothText(int x, int y, const QString& text, Bitmap& frame, const TLyricHeaderFont& font, float lyricScale)
{
    TStrokedTextStyle style;
    style.Font = LyricQFont(font, font.Size);
    style.Color = font.Color;
    style.Stroke = font.Outline;
    style.StrokeWidth = font.OutlineWidth;
    style.StrokeColor = font.OutlineColor;
    style.ScaleX = lyricScale;
    style.SmoothFromPoints = 12;
    DrawStrokedText(x, y, text, frame, style);
}

// Settings, KlokStyle and LyricScale are left alone, so what the caller set up survives loading
// another file.
void TSlideshowLyrics::Clear()
{
    LrcLyrics = TLRCList{};
    KlokLyrics = TqzKLOKRcd{};
    KlokRow1 = -1;
    KlokRow2 = -1;
    LyricTimeMs = 0;
    Karaoke = false;
}

bool TSlideshowLyrics::LoadLyrics(const QString& lyricFile)
{
    Clear();
    Karaoke = IsKaraokeLyricFile(lyricFile);
    // No file is a valid state and not an error; Karaoke has already been set from the name by
    // then.
    if (lyricFile.isEmpty() || !QFileInfo(lyricFile).isFile())
        return true;
    TLyricsRead lyrics;
    // Whatever was read is taken over even when ok is false; the result merely tells the caller.
    const bool ok = ReadLyrics(lyricFile, lyrics);
    LrcLyrics = std::move(lyrics.Lrc);
    KlokLyrics = std::move(lyrics.Klok);
    // Karaoke lyrics are drawn as karaoke rows, never also as lines.
    if (Karaoke)
        LrcLyrics = TLRCList{};
    LrcLyrics.Cursor = 0;
    return ok;
}

void TSlideshowLyrics::GetLRCPos(int frameIndex)
{
    if (Settings.SpinEdit5 <= 0)
        return;
    // Frame 50 at 25 fps is at 2000 ms.
    const std::int64_t t = DelphiRound(static_cast<long double>(frameIndex) / Settings.SpinEdit5 * 1000);

    const int entries = std::clamp(LrcLyrics.Count, 0, static_cast<int>(LrcLyrics.Items.size()));
    // The cursor counts entries reached: 0 is the time before the first, n means Items[n - 1] is
    // showing. It moves by one entry at most per call and never back, so frames must come in
    // rising order, and entries due together are caught up over the following frames.
    if (entries > 0 && LrcLyrics.Cursor >= 0 && LrcLyrics.Cursor < entries
        && t >= std::int64_t(LrcLyrics.Items[static_cast<std::size_t>(LrcLyrics.Cursor)].Time) + LrcLyrics.Offset)
        ++LrcLyrics.Cursor;

    PlaceKaraokeRows(t);
}

void TSlideshowLyrics::PlaceKaraokeRows(std::int64_t t)
{
    LyricTimeMs = ClampToInt32(t - KlokLyrics.Offset);
    // The rows of the previous frame are copied first because the call below is also handed
    // KlokRow1 and KlokRow2 themselves.
    const int previous1 = KlokRow1, previous2 = KlokRow2;
    ::PlaceKaraokeRows(KlokLyrics, t, Settings.SpinEdit12, previous1, previous2, KlokRow1, KlokRow2);
}

void TSlideshowLyrics::DrawKaraokeRow(int line, Bitmap& picture)
{
    // Emptied first, so that each early return below means "nothing to draw" to DrawLRC.
    picture = Bitmap();
    const int lines = std::clamp(KlokLyrics.LineCount, 0, static_cast<int>(KlokLyrics.Lines.size()));
    if (line < 0 || line >= lines)
        return;
    Bitmap drawn;
    if (!DrawKLOKLine(KlokLyrics.Lines[static_cast<std::size_t>(line)], LyricTimeMs, KlokStyle, drawn)
        || drawn.IsEmpty())
        return;
    // Only the width is stretched; when resampling fails the unscaled row is used.
    if (LyricScale != 1.0f && LyricScale > 0) {
        const int width = static_cast<int>(DelphiRound(static_cast<long double>(drawn.Width()) * LyricScale));
        Bitmap scaled;
        if (width >= 1 && ResampleBicubic32(drawn, scaled, width, drawn.Height()))
            drawn = std::move(scaled);
    }
    picture = std::move(drawn);
}

void TSlideshowLyrics::DrawLRC(Bitmap& frame)
{
    if (frame.IsEmpty() || frame.Format() == PixelFormat::pf8bit)
        return;
    const int W = frame.Width(), H = frame.Height();
    if (!Karaoke) {
        const int entries = std::clamp(LrcLyrics.Count, 0, static_cast<int>(LrcLyrics.Items.size()));
        if (entries <= 0)
            return;
        QString text;
        if (LrcLyrics.Cursor == 0)
            text = LrcHeading(LrcLyrics, QStringLiteral("-"));
        else if (LrcLyrics.Cursor >= 1 && LrcLyrics.Cursor <= entries)
            text = LrcLyrics.Items[static_cast<std::size_t>(LrcLyrics.Cursor - 1)].Text;
        else
            return;
        const TLyricHeaderFont& font = Settings.HeaderFont;
        Canvas canvas(frame);
        canvas.Font = LyricQFont(font, font.Size);
        int w = canvas.TextWidth(text);
        const int h = canvas.TextHeight(text);
        // The canvas measures unstretched text, so the width is scaled as the drawing will be, or
        // the line would sit off centre: 200 pixels at 1.5 become 300, and x on a 720-pixel frame
        // is 210.
        if (LyricScale != 1.0f)
            w = static_cast<int>(DelphiRound(static_cast<long double>(w) * LyricScale));
        DrawSmoothText((W - w) / 2, H - h - font.BottomDistance, text, frame, font, LyricScale);
        return;
    }

    // A positive indent moves left and centred rows to the right, but a right-aligned row away
    // from the right edge. Centred, a 300-pixel row on a 720-pixel frame is at 174 with indent -36
    // and at 246 with 36.
    auto rowX = [W](int align, int indent, int w) {
        switch (align) {
        case LyricAlignLeft:
            return indent;
        case LyricAlignRight:
            return W - w - indent;
        default:
            return (W - w) / 2 + indent;
        }
    };
    const int margin = Settings.SpinEdit13;
    Bitmap row1, row2;
    DrawKaraokeRow(KlokRow1, row1);
    if (Settings.SpinEdit12 >= 2) {
        DrawKaraokeRow(KlokRow2, row2);
        const int h1 = row1.IsEmpty() ? 0 : row1.Height();
        const int h2 = row2.IsEmpty() ? 0 : row2.Height();
        if (!row1.IsEmpty()) {
            // While the second row is empty, the first row's own height stands in for it, so the
            // first row doesn't jump when the second appears: H 576, margin 16 and rows of 40 give
            // 472 either way.
            const int y = row2.IsEmpty() ? H - margin - 2 * h1 - 8 : H - margin - h2 - h1 - 8;
            BlendBitmap(row1, frame, rowX(Settings.ComboBox5, Settings.SpinEdit14, row1.Width()), y);
        }
        if (!row2.IsEmpty())
            BlendBitmap(row2, frame, rowX(Settings.ComboBox6, Settings.SpinEdit15, row2.Width()), H - margin - h2);
    } else if (!row1.IsEmpty()) {
        BlendBitmap(row1, frame, rowX(Settings.ComboBox5, Settings.SpinEdit14, row1.Width()),
                    H - margin - row1.Height());
    }
}
