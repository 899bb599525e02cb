/*
 * Renders the album as an AVI in which each photo glides across the frame while it fades in over
 * the previous picture. MakeAviVideo opens the writer, settles the compressor, then writes the
 * optional title page and the photos in turn. AddPhoto computes the blends, and each frame reaches
 * the writer through WriteFrame, which moves the lyrics on, counts the frame and reports progress.
 * The frame picture is handed from photo to photo because the next fade starts from it. Scaled and
 * Spare are work pictures kept between photos and released at the end of a run.
 */
#include "slideshow/PanZoomVideo.h"

#include "album/PictureRoutines.h"
#include "imaging/ImageRoutines.h"
#include "imaging/OpacityBlendRow.h"
#include "imaging/Resample.h"
#include "imaging/RowBands.h"
#include "platform/Canvas.h"
#include "platform/JpegImage.h"
#include "platform/WriteFailure.h"

#include <QFile>
#include <QFontMetrics>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>

namespace {

// The font's size in points (a pixel size counted at 96 dots an inch).
double PointSize(const QFont& font)
{
    // A font set in pixels has a point size of -1. Its 16 pixels count as 12 points, which is also
    // the result when neither size is set.
    if (font.pointSizeF() > 0)
        return font.pointSizeF();
    return font.pixelSize() > 0 ? font.pixelSize() * 72.0 / 96.0 : 12.0;
}

// Row `row` of over blended with src placed at (x, y) at the opacity part /
// whole, into out (over's width, 24-bit); pixels that src does not cover are
// over's. Each row depends only on its own inputs.
void BlendOverRow(const Bitmap& over, const Bitmap& src, int x, int y, int part, int whole, int row,
                  std::uint8_t* out)
{
    const int width = over.Width();
    // The covered span in over's columns, clamped so that a photo hanging over an edge writes
    // nothing outside. A photo 800 wide at x = -100 over a width of 640 gives 0 to 640.
    const int left = std::clamp(x, 0, width);
    const int right = std::clamp(x + src.Width(), left, width);
    const std::uint8_t* o = over.ScanLine(row);
    const int srcRow = row - y;
    // Settled before src.ScanLine is reached, so that is never asked for a row src does not have.
    if (srcRow < 0 || srcRow >= src.Height() || left >= right) {
        std::memcpy(out, o, static_cast<size_t>(width) * 3);
        return;
    }
    std::memcpy(out, o, static_cast<size_t>(left) * 3);
    // When x is negative the photo is entered part way along: x = -100 starts at its column 100,
    // which is byte 300.
    const std::uint8_t* s = src.ScanLine(srcRow) + (left - x) * 3;
    if (part >= whole) {
        // The last frame of a fade is the photo itself.
        std::memcpy(out + left * 3, s, static_cast<size_t>(right - left) * 3);
    } else {
        BlendRowFraction(s, o + left * 3, out + left * 3, (right - left) * 3, part, whole);
    }
    std::memcpy(out + right * 3, o + right * 3, static_cast<size_t>(width - right) * 3);
}

// dst := over blended with src as BlendOverRow does, all rows, in bands on
// several threads. dst and over of one size.
void BlendOver(const Bitmap& over, const Bitmap& src, Bitmap& dst, int x, int y, int part, int whole)
{
    const BandRows rows(dst, 0);
    // Each row writes only its own line of dst and reads from over and src, so the bands need no
    // locking. dst must therefore not be one of the two sources.
    ForEachRow(0, dst.Height(), std::int64_t(dst.Width()) * dst.Height(), true,
               [&](int row) { BlendOverRow(over, src, x, y, part, whole, row, rows(row)); });
}

} // namespace

QSize SmoothTextSize(const QString& text, const QFont& font)
{
    // The canvas needs a picture to measure on; nothing is drawn, so one pixel is enough.
    Bitmap probe(1, 1);
    Canvas canvas(probe);
    canvas.Font = font;
    return QSize(canvas.TextWidth(text), canvas.TextHeight(text));
}

void TextOutSmooth(Bitmap& target, int x, int y, const QString& text, const QFont& font, TColor color)
{
    if (text.isEmpty() || target.IsEmpty())
        return;
    // Text above 10 points is drawn white on black at four times the size, reduced 4 x 4 to one,
    // and used as a coverage mask for the colour. Smaller text goes straight onto the target.
    const double size = PointSize(font);
    if (size <= 10) {
        Canvas canvas(target);
        canvas.Font = font;
        canvas.FontColor = color;
        canvas.Brush.Style = BrushStyle::Clear;
        canvas.TextOut(x, y, text);
        return;
    }
    QFont big(font);
    big.setPointSizeF(size * 4);
    const QSize bigSize = SmoothTextSize(text, big);
    // Less than 4 pixels either way would leave nothing after the reduction.
    if (bigSize.width() < 4 || bigSize.height() < 4)
        return;
    Bitmap mask = Bitmap::Filled(bigSize.width(), bigSize.height(), PixelFormat::pf8bit, 0);
    if (mask.IsEmpty())
        return;
    {
        Canvas canvas(mask);
        canvas.Font = big;
        canvas.FontColor = RgbColor(255, 255, 255);
        canvas.Brush.Style = BrushStyle::Clear;
        canvas.TextOut(0, 0, text);
    }
    if (!Downsample4x4(mask) || mask.IsEmpty())
        return;
    if (size < 16) {
        // The gain falls from nearly 1.5 just above 10 points to about 0.9 just below 16. At 12
        // points it is 1.3, so a coverage of 200 becomes 260 and is capped at 255.
        const float gain = static_cast<float>(2.5 - size / 10);
        for (int row = 0; row < mask.Height(); ++row) {
            std::uint8_t* m = mask.ScanLine(row);
            for (int col = 0; col < mask.Width(); ++col)
                m[col] = static_cast<std::uint8_t>(std::min<std::int64_t>(DelphiRound(m[col] * gain), 255));
        }
    }
    // In the byte order of a 24-bit pixel; the target must have that format, as the steps of three
    // bytes below assume.
    const int channel[3] = {ColorBlue(color), ColorGreen(color), ColorRed(color)};
    for (int row = 0; row < mask.Height(); ++row) {
        const int ty = y + row;
        // Text may lie partly outside, for example when a centred line is wider than the frame and
        // x is negative, so rows and columns are clipped one by one.
        if (ty < 0 || ty >= target.Height())
            continue;
        const std::uint8_t* m = mask.ScanLine(row);
        std::uint8_t* d = target.ScanLine(ty);
        for (int col = 0; col < mask.Width(); ++col) {
            const int tx = x + col;
            if (tx < 0 || tx >= target.Width() || m[col] == 0)
                continue;
            // A coverage of 51 gives a = 0.2, so a channel of 100 under a text value of 200
            // becomes 120.
            const double a = m[col] / 255.0;
            for (int c = 0; c < 3; ++c) {
                std::uint8_t& v = d[tx * 3 + c];
                v = static_cast<std::uint8_t>(DelphiRound((1 - a) * v + a * channel[c]));
            }
        }
    }
}

QSize PanZoomCoverSize(int w, int h, int frameW, int frameH)
{
    if (w <= 0 || h <= 0 || frameW <= 0 || frameH <= 0)
        return QSize(frameW, frameH);
    // The smaller ratio sets the scale, so one side fits exactly and the other overhangs. A 3000 x
    // 1500 photo for a 640 x 480 frame has ratios 4.6875 and 3.125 and becomes 960 x 480.
    const double rw = static_cast<double>(w) / frameW;
    const double rh = static_cast<double>(h) / frameH;
    if (rw >= rh)
        return QSize(static_cast<int>(DelphiRound(w / rh)), frameH);
    return QSize(frameW, static_cast<int>(DelphiRound(h / rw)));
}

TPanZoomPath PanZoomCameraPath(int corner, int frameW, int frameH, int photoW, int photoH)
{
    // Zero or negative for a photo that covers the frame, so every offset between 0 and dx or dy
    // keeps the frame filled. A 960 x 480 photo in a 640 x 480 frame gives -320 and 0 and moves
    // sideways only.
    const int dx = frameW - photoW;
    const int dy = frameH - photoH;
    switch (corner & 3) {
    case 0: return {dx, dy, 0, 0};
    case 1: return {0, dy, dx, 0};
    case 2: return {0, 0, dx, dy};
    default: return {dx, 0, 0, dy};
    }
}

int PreferredCompressorIndex(const std::vector<QString>& names)
{
    // The order of the words outranks the order of the list: a name matching the second word at
    // index 0 loses to one matching the first word at index 3.
    for (const char* word : {"xvid", "divx", "mpeg"})
        for (size_t i = 0; i < names.size(); ++i)
            if (names[i].contains(QLatin1String(word), Qt::CaseInsensitive))
                return static_cast<int>(i);
    return -1;
}

int TPanZoomVideo::FramesPerPhoto() const
{
    // Negative settings count as 0, a result MakeAviVideo refuses. 5 seconds at 25 frames a second
    // give 125.
    return std::max(0, Settings.SecondsPerPhoto) * std::max(0, Settings.FramesPerSecond);
}

std::int64_t TPanZoomVideo::AcAviFrameCount() const
{
    const std::int64_t perPhoto = FramesPerPhoto();
    // The total that progress is measured against. With 125 frames a photo, 10 photos, 2 extra
    // ones and a title page make 1,625.
    return (std::int64_t(PhotoCount) + ExtraPhotos) * perPhoto + (Settings.TitlePage ? perPhoto : 0);
}

int TPanZoomVideo::LengtheningPhotos(int photoCount, int secondsPerPhoto, std::int64_t musicMs)
{
    if (photoCount <= 0 || secondsPerPhoto <= 0)
        return 0;
    const std::int64_t video = std::int64_t(secondsPerPhoto) * photoCount * 1000;
    if (video >= musicMs)
        return 0;
    // Only whole photos are added. 10 photos of 5 seconds last 50,000 ms, so music of 63,000 ms
    // leaves 13,000 and gives 2 more. The upper bound keeps the result within an int.
    return static_cast<int>(std::min<std::int64_t>((musicMs - video) / (std::int64_t(secondsPerPhoto) * 1000),
                                                   std::numeric_limits<int>::max() / 2));
}

void TPanZoomVideo::GetLRCPos(int q)
{
    if (Lyrics.Count <= 0 || Lyrics.Cursor >= Lyrics.Count || Settings.FramesPerSecond <= 0)
        return;
    // The frame number as milliseconds: frame 50 at 25 frames a second is 2,000, where a line
    // timed 1,900 with an offset of 100 begins. The cursor moves by at most one line a call.
    const std::int64_t t = DelphiRound(static_cast<double>(q) / Settings.FramesPerSecond * 1000);
    const TLRCRcd& line = Lyrics.Items[static_cast<size_t>(Lyrics.Cursor)];
    if (t >= std::int64_t(line.Time) + Lyrics.Offset)
        ++Lyrics.Cursor;
}

void TPanZoomVideo::DrawLRC(Bitmap& frame) const
{
    if (Lyrics.Count <= 0)
        return;
    // The cursor counts the lines already begun, so the line on show is the one before it, and 0
    // means the heading is shown.
    const QString text = Lyrics.Cursor == 0
                             ? LrcHeading(Lyrics, QStringLiteral("-"))
                             : Lyrics.Items[static_cast<size_t>(std::min(Lyrics.Cursor, Lyrics.Count) - 1)].Text;
    const QSize size = SmoothTextSize(text, Settings.LyricFont);
    TextOutSmooth(frame, (frame.Width() - size.width()) / 2, frame.Height() - size.height() - 10, text,
                  Settings.LyricFont, Settings.LyricColor);
}

void TPanZoomVideo::DrawTitlePage(Bitmap& frame) const
{
    frame.Fill(Settings.Background);
    const QSize title = SmoothTextSize(Settings.Title, Settings.TitleFont);
    const QSize date = Settings.ShowDate ? SmoothTextSize(Settings.Date, Settings.DateFont) : QSize(0, 0);
    // Centres a block twice as high as the two texts together. With a frame height of 480, a title
    // of 40 and a date of 20, the title starts at 180 and the date at 280, leaving 180 free above
    // and below.
    const int top = (frame.Height() - 2 * (title.height() + date.height())) / 2;
    TextOutSmooth(frame, (frame.Width() - title.width()) / 2, top, Settings.Title, Settings.TitleFont,
                  Settings.TitleColor);
    if (Settings.ShowDate)
        TextOutSmooth(frame, (frame.Width() - date.width()) / 2, top + 2 * title.height() + date.height(),
                      Settings.Date, Settings.DateFont, Settings.DateColor);
}

bool TPanZoomVideo::AddFrame(TqzAviClass& writer, const Bitmap& frame, int& q)
{
    return WriteFrame(q, [&] {
        if (Lyrics.Count <= 0)
            return writer.AddFrame(frame);
        // The lyrics go onto a copy, because the frame itself is what the next photo fades over
        // and must stay free of text.
        Bitmap out(frame);
        DrawLRC(out);
        return writer.AddFrame(out);
    });
}

bool TPanZoomVideo::WriteFrame(int& q, const std::function<bool()>& add)
{
    // Taken before q is incremented, so the first frame stands for time 0, and before add runs, so
    // the line drawn belongs to this frame.
    GetLRCPos(q);
    ++q;
    if (!add()) {
        ErrorText = QStringLiteral("生成视频出错！");
        return false;
    }
    if (OnProgress)
        OnProgress(q, static_cast<int>(std::min<std::int64_t>(Total, std::numeric_limits<int>::max())));
    // Read after OnProgress, so a stop set during that call ends the run at this frame. It leaves
    // ErrorText empty, unlike a failed add.
    return !Stop;
}

bool TPanZoomVideo::AddPhoto(TqzAviClass& writer, int index, Bitmap& frame, int& q)
{
    const int frameW = Settings.Width;
    const int frameH = Settings.Height;
    const int n = FramesPerPhoto();
    Bitmap photo;
    const QByteArray bytes = PhotoJpeg ? PhotoJpeg(index) : QByteArray();
    // The last photo's pixels are reused when this one has the same size.
    Bitmap& scaled = Scaled;
    // The camera runs over the photo scaled to cover the frame: only that
    // much of it is decoded.
    const DrawnSizeOf cover = [&](QSize size) { return PanZoomCoverSize(size.width(), size.height(), frameW, frameH); };
    QSize stored;
    if (!DecodeJpegForDrawing(bytes, cover, photo, JpegImage::Turn::Upright, &stored) || photo.IsEmpty()) {
        // A photo that cannot be read leaves the frame as it stands.
        scaled = Bitmap();
    } else {
        // The target size comes from the stored size and not from the decoded picture, which may
        // already be reduced.
        const QSize covered = cover(stored);
        if (!ResampleBicubic24(photo, scaled, covered.width(), covered.height()))
            scaled = Bitmap();
    }
    photo = Bitmap();
    // Drawn and recorded even for a photo that could not be read, so a fixed seed gives the later
    // photos the same corners either way.
    const int corner = static_cast<int>(Random() % 4);
    Corners.push_back(corner);
    // The photo still takes up its n frames, which keeps the video's length equal to the total.
    if (scaled.IsEmpty()) {
        for (int i = 1; i <= n; ++i)
            if (!AddFrame(writer, frame, q))
                return false;
        return true;
    }
    const TPanZoomPath path = PanZoomCameraPath(corner, frameW, frameH, scaled.Width(), scaled.Height());
    // Kept as fractions: 320 pixels over 125 frames are 2.56 a frame, and whole steps would miss
    // the end. n is above 0 because MakeAviVideo checks it.
    const double sx = static_cast<double>(path.X1 - path.X0) / n;
    const double sy = static_cast<double>(path.Y1 - path.Y0) / n;
    double px = path.X0;
    double py = path.Y0;
    // Every frame of the fade blends against this fixed copy. Blending against the latest frame
    // would compound the opacities.
    const Bitmap previous(frame);
    for (int i = 1; i <= n; ++i) {
        // The previous picture with the photo blended over it.
        const int x = static_cast<int>(DelphiTrunc(px));
        const int y = static_cast<int>(DelphiTrunc(py));
        px += sx;
        py += sy;
        bool ok;
        if (i < n && Lyrics.Count <= 0) {
            // Blended rows go straight to the writer: only the last frame of
            // the photo is kept, as the picture the next photo fades over.
            ok = WriteFrame(q, [&] {
                return writer.AddFrameRows(
                    [&](int row, std::uint8_t* out) { BlendOverRow(previous, scaled, x, y, i, n, row, out); });
            });
        } else {
            // Blended into the spare picture, which then becomes the frame:
            // the frame's pixels are still the previous picture's.
            if (Spare.Width() != frameW || Spare.Height() != frameH || Spare.Format() != PixelFormat::pf24bit)
                Spare = Bitmap(frameW, frameH, PixelFormat::pf24bit);
            if (Spare.IsEmpty()) {
                ErrorText = QStringLiteral("生成视频出错！");
                return false;
            }
            BlendOver(previous, scaled, Spare, x, y, i, n);
            // Spare now holds an older picture, which is harmless because BlendOver writes every
            // pixel of it next time.
            std::swap(frame, Spare);
            ok = AddFrame(writer, frame, q);
        }
        if (!ok)
            return false;
    }
    return true;
}

QString PanZoomCreateFailedText(const QString& fileName, const QString& reason)
{
    return WriteFailureText(QStringLiteral("创建视频文件：") + fileName + QStringLiteral(" 失败！"), fileName, reason);
}

bool TPanZoomVideo::MakeAviVideo(TqzAviClass& writer, const QString& fileName,
                                 const std::function<bool(TqzAviClass&)>& chooseCompressor)
{
    ErrorText.clear();
    CreateFailed = false;
    WriteFailed = false;
    WriteReason.clear();
    Corners.clear();
    Stop = false;
    Random.seed(RandomSeed ? *RandomSeed
                           : static_cast<std::uint32_t>(
                                 std::chrono::steady_clock::now().time_since_epoch().count()));
    const int frameW = Settings.Width;
    const int frameH = Settings.Height;
    const TAviFrameRate rate = AviFrameRate(Settings.FramesPerSecond);
    // The settings are tested first, so unusable values never reach CreateAvi.
    if (frameW <= 0 || frameH <= 0 || Settings.FramesPerSecond <= 0 || FramesPerPhoto() <= 0
        || !writer.CreateAvi(fileName, frameW, frameH, rate.Scale, PixelFormat::pf24bit, rate.Rate)) {
        ErrorText = PanZoomCreateFailedText(fileName, writer.ErrorText);
        CreateFailed = true;
        return false;
    }
    // A refusal here returns false without setting ErrorText. The file is closed before it is
    // removed.
    if (chooseCompressor && !chooseCompressor(writer)) {
        writer.CloseAvi();
        QFile::remove(fileName);
        return false;
    }
    // The next frame is blended while the worker encodes this one; a failure
    // of the encoder or the file stops the run at a later frame or at the end.
    writer.EncodeOnWorker = true;
    if (!writer.SetCompressor()) {
        writer.CloseAvi();
        QFile::remove(fileName);
        ErrorText = QStringLiteral("调用压缩程序失败！请重新选择其它压缩程序。");
        return false;
    }
    Total = AcAviFrameCount();
    Lyrics.Cursor = 0;
    Bitmap frame(frameW, frameH, PixelFormat::pf24bit);
    if (frame.IsEmpty()) {
        writer.CloseAvi();
        ErrorText = QStringLiteral("生成视频出错！");
        return false;
    }
    frame.Fill(Settings.Background);
    int q = 0;
    bool ok = true;
    if (Settings.TitlePage) {
        DrawTitlePage(frame);
        for (int i = 0; ok && i < FramesPerPhoto(); ++i)
            ok = AddFrame(writer, frame, q);
    }
    const std::int64_t shown = std::int64_t(PhotoCount) + ExtraPhotos;
    // Extra photos start again from the front: with 10 photos and 2 extra, indexes 0 and 1 are
    // shown twice.
    for (std::int64_t j = 0; ok && PhotoCount > 0 && j < shown; ++j)
        ok = AddPhoto(writer, static_cast<int>(j % PhotoCount), frame, q);
    // Closed after a failure too, and before OutputFailed is read, since a late error of the
    // worker may show only now.
    const bool closed = writer.CloseAvi();
    Scaled = Bitmap();
    Spare = Bitmap();
    if ((!ok || !closed) && writer.OutputFailed) {
        ErrorText = QStringLiteral("生成视频出错！");
        WriteFailed = true;
        WriteReason = writer.ErrorText;
        return false;
    }
    // ErrorText already holds the failed step's message, or is empty when Stop ended the run.
    if (!ok)
        return false;
    if (!closed) {
        ErrorText = QStringLiteral("生成视频出错！");
        return false;
    }
    return true;
}
