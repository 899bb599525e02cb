#include "slideshow/SlideshowMusic.h"

#include "imaging/Blur8.h"
#include "platform/Canvas.h"
#include "media/FFmpegRunner.h"
#include "platform/Folders.h"
#include "imaging/ImageRoutines.h"
#include "media/Mp3ToWav.h"
#include "media/SoundTools.h"
#include "imaging/Resample.h"
#include "imaging/TextOutline.h"
#include "app/Settings.h"
#include "platform/TextCodec.h"
#include "media/TextFiles.h"
#include "app/qzPlayer.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

// The most pixels of the four-times mask of one smooth text; larger texts are
// drawn plainly.
constexpr qint64 MaxSmoothMaskPixels = qint64(1) << 26;

std::int32_t ClampToInt32(std::int64_t value)
{
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, std::numeric_limits<std::int32_t>::min(),
                                                               std::numeric_limits<std::int32_t>::max()));
}

} // namespace

// ---- Extending the show to the music ---------------------------------------

int qzresetpiccnt(int clipFrames, const TMusicExtendSettings& settings)
{
    const double perPhoto = settings.SpinEdit1 + settings.Cb8;
    const int photos = AlbumHeader.PhotoCount;
    const int slotCount = static_cast<int>(std::min<std::size_t>(Photos.size(), MaxPhotos));
    if (photos <= 0 || photos > slotCount || settings.SpinEdit5 <= 0 || !(perPhoto > 0))
        return 0;
    const std::int64_t videoMs = DelphiRound(static_cast<long double>(perPhoto) * photos * 1000);
    const std::int64_t withClips =
        DelphiRound(static_cast<long double>(clipFrames) / settings.SpinEdit5 * 1000 + videoMs);
    const int musicMs = GetAudioLength(settings.Edit13);
    if (musicMs <= 0 || withClips >= musicMs)
        return 0;
    std::int64_t extra = DelphiTrunc((musicMs - withClips) / (perPhoto * 1000));
    extra = std::clamp<std::int64_t>(extra, 0, slotCount - photos);
    for (int i = photos; i < photos + extra; ++i)
        Photos[static_cast<std::size_t>(i)] = Photos[static_cast<std::size_t>(i - photos)];
    AlbumHeader.PhotoCount = photos + static_cast<int>(extra);
    return static_cast<int>(extra);
}

void RestorePhotoCount(int savedCount)
{
    const int slotCount = static_cast<int>(Photos.size());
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
    qfont.setPointSize(std::max(1, pointSize));
    qfont.setBold(font.Bold);
    qfont.setItalic(font.Italic);
    qfont.setUnderline(font.Underline);
    qfont.setStrikeOut(font.StrikeOut);
    return qfont;
}

// Blends colour into the frame through an 8-bit mask placed at (x, y):
// frame = frame x (1 - a) + colour x a, a = mask / 255.
static void BlendMask(Bitmap& frame, const Bitmap& mask, int x, int y, TColor colour)
{
    const int bytes = frame.BytesPerPixel();
    const int channel[3] = {ColorBlue(colour), ColorGreen(colour), ColorRed(colour)};
    const int left = std::max(0, x), right = std::min(frame.Width(), x + mask.Width());
    const int top = std::max(0, y), bottom = std::min(frame.Height(), y + mask.Height());
    for (int row = top; row < bottom; ++row) {
        const std::uint8_t* m = mask.ScanLine(row - y) + (left - x);
        std::uint8_t* d = frame.ScanLine(row) + std::size_t(left) * bytes;
        for (int col = left; col < right; ++col, ++m, d += bytes) {
            const int a = *m;
            if (a == 0)
                continue;
            for (int c = 0; c < 3; ++c)
                d[c] = static_cast<std::uint8_t>((d[c] * (255 - a) + channel[c] * a + 127) / 255);
        }
    }
}

// The masks of one smooth text: the letters, and the stroke around them.
struct TSmoothTextMasks {
    QString Text;
    TLyricHeaderFont Font;
    float Scale = 1.0f;
    bool Valid = false;
    Bitmap Mask;
    Bitmap Glow;      // empty without a stroke
    int Stroke = 0;   // the stroke width s: the glow lies 2s further out

    bool Matches(const QString& text, const TLyricHeaderFont& font, float scale) const
    {
        return Text == text && Font.Name == font.Name && Font.Size == font.Size && Font.Bold == font.Bold
               && Font.Italic == font.Italic && Font.Underline == font.Underline
               && Font.StrikeOut == font.StrikeOut && Font.Outline == font.Outline
               && Font.OutlineWidth == font.OutlineWidth && Scale == scale;
    }
};

// Draws the masks; false when the text is too large for them.
static bool MakeSmoothTextMasks(const QString& text, const TLyricHeaderFont& font, float lyricScale,
                                TSmoothTextMasks& masks)
{
    masks.Text = text;
    masks.Font = font;
    masks.Scale = lyricScale;
    masks.Valid = false;
    masks.Glow = Bitmap();
    masks.Stroke = 0;

    // The text four times as large in white on black, reduced to a quarter.
    Bitmap& mask = masks.Mask;
    mask = Bitmap(1, 1, PixelFormat::pf8bit);
    Canvas maskCanvas(mask);
    maskCanvas.Font = LyricQFont(font, font.Size * 4);
    const int bigWidth = (maskCanvas.TextWidth(text) + 3) / 4 * 4;
    const int bigHeight = (maskCanvas.TextHeight(text) + 3) / 4 * 4;
    if (bigWidth <= 0 || bigHeight <= 0 || qint64(bigWidth) * bigHeight > MaxSmoothMaskPixels
        || !mask.SetSize(bigWidth, bigHeight))
        return false;
    ApplyGrayPalette(mask);
    mask.Fill(RgbColor(0, 0, 0));
    maskCanvas.Brush.Style = BrushStyle::Clear;
    maskCanvas.FontColor = RgbColor(255, 255, 255);
    maskCanvas.TextOut(0, 0, text);
    if (!Downsample4x4(mask))
        return false;
    if (lyricScale != 1.0f) {
        const int scaled = static_cast<int>(DelphiRound(static_cast<long double>(mask.Width()) * lyricScale));
        if (scaled < 1 || !ResizeBitmap(mask, scaled, mask.Height()))
            return false;
        ApplyGrayPalette(mask);
    }
    const int w = mask.Width(), h = mask.Height();

    if (font.Outline) {
        // The stroke: the letters blurred and every value above a small
        // threshold made solid, so the stroke is s pixels wide and smooth.
        const int s = std::clamp(font.OutlineWidth, 0, 1000);
        Bitmap glow(w + 4 * s, h + 4 * s, PixelFormat::pf8bit);
        if (!glow.IsEmpty()) {
            ApplyGrayPalette(glow);
            glow.Fill(RgbColor(0, 0, 0));
            for (int row = 0; row < h; ++row)
                std::memcpy(glow.ScanLine(row + 2 * s) + 2 * s, mask.ScanLine(row), static_cast<std::size_t>(w));
            if (s > 0)
                GaussianBlur8(glow, OutlineBlurRadius(s));
            const int threshold = OutlineThreshold(s);
            for (int row = 0; row < glow.Height(); ++row) {
                std::uint8_t* p = glow.ScanLine(row);
                for (int col = 0; col < glow.Width(); ++col)
                    p[col] = p[col] > threshold
                                 ? 255
                                 : static_cast<std::uint8_t>(DelphiRound(p[col] * 255.0L / threshold));
            }
            masks.Glow = std::move(glow);
            masks.Stroke = s;
        }
    }
    masks.Valid = true;
    return true;
}

void DrawSmoothText(int x, int y, const QString& text, Bitmap& frame, const TLyricHeaderFont& font, float lyricScale)
{
    if (text.isEmpty() || frame.IsEmpty() || frame.Format() == PixelFormat::pf8bit)
        return;
    auto drawPlain = [&] {
        Canvas canvas(frame);
        canvas.Brush.Style = BrushStyle::Clear;
        canvas.FontColor = font.Color;
        canvas.Font = LyricQFont(font, font.Size);
        canvas.TextOut(x, y, text);
    };
    if (font.Size <= 11) {
        drawPlain();
        return;
    }
    // A lyric line stays on many frames in a row: its masks are made once.
    thread_local TSmoothTextMasks masks;
    if (!masks.Matches(text, font, lyricScale))
        MakeSmoothTextMasks(text, font, lyricScale, masks);
    if (!masks.Valid) {
        drawPlain();  // too large to smooth
        return;
    }
    if (font.Outline && !masks.Glow.IsEmpty())
        BlendMask(frame, masks.Glow, x - 2 * masks.Stroke, y - 2 * masks.Stroke, font.OutlineColor);
    BlendMask(frame, masks.Mask, x, y, font.Color);
    if (font.Outline)
        BlendMask(frame, masks.Mask, x, y, font.Color);
}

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
    if (lyricFile.isEmpty() || !QFileInfo(lyricFile).isFile())
        return true;
    const QString ext = LowerFileExt(lyricFile);
    bool ok = true;
    if (ext == QLatin1String(".ksc"))
        ok = LoadKscFile(KlokLyrics, lyricFile);
    else if (ext == QLatin1String(".qzklok"))
        ok = LoadKLOKFile(KlokLyrics, lyricFile);
    else if (ext == QLatin1String(".lrc"))
        ok = ReadLrcFile(lyricFile, LrcLyrics);
    LrcLyrics.Cursor = 0;
    return ok;
}

void TSlideshowLyrics::GetLRCPos(int frameIndex)
{
    if (Settings.SpinEdit5 <= 0)
        return;
    const std::int64_t t = DelphiRound(static_cast<long double>(frameIndex) / Settings.SpinEdit5 * 1000);

    const int entries = std::clamp(LrcLyrics.Count, 0, static_cast<int>(LrcLyrics.Items.size()));
    if (entries > 0 && LrcLyrics.Cursor >= 0 && LrcLyrics.Cursor < entries
        && t >= std::int64_t(LrcLyrics.Items[static_cast<std::size_t>(LrcLyrics.Cursor)].Time) + LrcLyrics.Offset)
        ++LrcLyrics.Cursor;

    PlaceKaraokeRows(t);
}

void TSlideshowLyrics::PlaceKaraokeRows(std::int64_t t)
{
    const std::int64_t o = KlokLyrics.Offset;
    LyricTimeMs = ClampToInt32(t - o);
    const int previous1 = KlokRow1, previous2 = KlokRow2;
    KlokRow1 = -1;
    KlokRow2 = -1;
    const int lines = std::clamp(KlokLyrics.LineCount, 0, static_cast<int>(KlokLyrics.Lines.size()));
    auto begin = [&](int i) { return std::int64_t(KlokLyrics.Lines[static_cast<std::size_t>(i)].BeginTime) + o; };
    auto end = [&](int i) { return std::int64_t(KlokLyrics.Lines[static_cast<std::size_t>(i)].EndTime) + o; };

    bool found = false;
    for (int i = 0; i < lines; ++i) {
        if (begin(i) <= t && t <= end(i)) {
            (i % 2 == 0 ? KlokRow1 : KlokRow2) = i;
            found = true;
            break;
        }
    }
    if (!found) {
        // Shortly before a line begins or after it ends it stays shown, but a
        // row never goes back to an earlier line.
        for (int i = 0; i < lines; ++i) {
            if (begin(i) - 2000 <= t && t <= end(i) + 2000 && i >= (i % 2 == 0 ? previous1 : previous2)) {
                (i % 2 == 0 ? KlokRow1 : KlokRow2) = i;
                found = true;
                break;
            }
        }
    }
    if (Settings.SpinEdit12 >= 2) {
        if (!found)
            return;
        // The other row shows the neighbour line: the next one when it is about
        // to begin (or has begun), else the previous one when it ended lately.
        if (KlokRow1 < 0 && KlokRow2 >= 0) {
            const int j = KlokRow2;
            if (j - 1 >= 0 && t - end(j - 1) <= 2000)
                KlokRow1 = j - 1;
            if (j + 1 < lines && begin(j + 1) - t <= 2000)
                KlokRow1 = j + 1;
        } else if (KlokRow1 >= 0) {
            const int i = KlokRow1;
            if (i - 1 >= 0 && t - end(i - 1) <= 3000)
                KlokRow2 = i - 1;
            if (i + 1 < lines && begin(i + 1) - t <= 3000)
                KlokRow2 = i + 1;
        }
    } else if (KlokRow1 < 0 && KlokRow2 >= 0) {
        KlokRow1 = KlokRow2;
    }
}

void TSlideshowLyrics::DrawKaraokeRow(int line, Bitmap& picture)
{
    picture = Bitmap();
    const int lines = std::clamp(KlokLyrics.LineCount, 0, static_cast<int>(KlokLyrics.Lines.size()));
    if (line < 0 || line >= lines)
        return;
    Bitmap drawn;
    if (!DrawKLOKLine(KlokLyrics.Lines[static_cast<std::size_t>(line)], LyricTimeMs, KlokStyle, drawn)
        || drawn.IsEmpty())
        return;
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
            text = LrcLyrics.ar + QStringLiteral("-") + LrcLyrics.ti;
        else if (LrcLyrics.Cursor >= 1 && LrcLyrics.Cursor <= entries)
            text = LrcLyrics.Items[static_cast<std::size_t>(LrcLyrics.Cursor - 1)].Text;
        else
            return;
        const TLyricHeaderFont& font = Settings.HeaderFont;
        Canvas canvas(frame);
        canvas.Font = LyricQFont(font, font.Size);
        int w = canvas.TextWidth(text);
        const int h = canvas.TextHeight(text);
        if (LyricScale != 1.0f)
            w = static_cast<int>(DelphiRound(static_cast<long double>(w) * LyricScale));
        DrawSmoothText((W - w) / 2, H - h - font.BottomDistance, text, frame, font, LyricScale);
        return;
    }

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
