// Smooth, optionally stroked text on video frames.
#include "imaging/StrokedText.h"

#include "imaging/Blur8.h"
#include "imaging/ImageRoutines.h"
#include "imaging/Resample.h"
#include "imaging/TextOutline.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <cstring>

namespace {

// The most pixels of the four-times mask of one text; larger texts are drawn
// plainly.
constexpr qint64 MaxMaskPixels = qint64(1) << 26;

// Decides the layout for measuring and drawing alike, so StrokedTextSize and DrawText agree on
// whether a text is a centred block.
bool Multiline(const QString& text)
{
    return text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r'));
}

QString Lines(const QString& text)
{
    QString t = text;
    // Pairs go first: replacing a lone CR before them would turn one CRLF into two line breaks.
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return t;
}

// frame = frame x (1 - a) + colour x a, a = mask / 255, the mask at (x, y).
void BlendMask(Bitmap& frame, const Bitmap& mask, int x, int y, TColor colour)
{
    // A 32-bit frame steps four bytes per pixel, but only the three colour bytes are written; its
    // fourth byte stays as it was.
    const int bytes = frame.BytesPerPixel();
    const int channel[3] = {ColorBlue(colour), ColorGreen(colour), ColorRed(colour)};
    // Clips the mask to the frame, so x and y may be negative. With x = -5, left is 0 and each
    // mask row is read from its column 5.
    const int left = std::max(0, x), right = std::min(frame.Width(), x + mask.Width());
    const int top = std::max(0, y), bottom = std::min(frame.Height(), y + mask.Height());
    for (int row = top; row < bottom; ++row) {
        const std::uint8_t* m = mask.ScanLine(row - y) + (left - x);
        std::uint8_t* d = frame.ScanLine(row) + std::size_t(left) * bytes;
        for (int col = left; col < right; ++col, ++m, d += bytes) {
            const int a = *m;
            if (a == 0)
                continue;
            // Adding 127 rounds the division to the nearest level: 100 under colour 200 at a = 128
            // gives (12700 + 25600 + 127) / 255 = 150.
            for (int c = 0; c < 3; ++c)
                d[c] = static_cast<std::uint8_t>((d[c] * (255 - a) + channel[c] * a + 127) / 255);
        }
    }
}

QFont Sized(const QFont& font, int pointSize)
{
    QFont f(font);
    // QFont takes only point sizes above zero, hence the floor of 1.
    f.setPointSize(std::max(1, pointSize));
    return f;
}

// Both branches take (x, y) as the top-left corner. The single-line drawText expects a baseline,
// so the font's ascent is added there.
void DrawText(QPainter& painter, int x, int y, const QString& text, const QSize& box)
{
    if (Multiline(text))
        painter.drawText(QRect(x, y, box.width(), box.height()), Qt::AlignHCenter | Qt::AlignTop, Lines(text));
    else
        painter.drawText(x, y + painter.fontMetrics().ascent(), text);
}

// The masks of one text: the letters, and the stroke around them.
struct TTextMasks {
    // The fields down to ScaleY are the key Matches compares. Colours are left out because the
    // masks hold coverage only, so a recoloured text reuses them.
    QString Text;
    QFont Font;
    int Stroke = 0;
    bool Stroked = false;
    float ScaleX = 1, ScaleY = 1;
    bool Valid = false;
    Bitmap Mask;
    Bitmap Glow;

    bool Matches(const QString& text, const TStrokedTextStyle& s) const
    {
        // The stroke width counts only when a stroke is wanted.
        return Text == text && Font == s.Font && Stroked == s.Stroke && (!s.Stroke || Stroke == s.StrokeWidth)
               && ScaleX == s.ScaleX && ScaleY == s.ScaleY;
    }
};

// Fills the key first and sets Valid last. A text that fails therefore still matches on the next
// frame and is drawn plainly at once, without repeating the costly attempt.
bool MakeMasks(const QString& text, const TStrokedTextStyle& s, TTextMasks& masks)
{
    masks.Text = text;
    masks.Font = s.Font;
    masks.Stroked = s.Stroke;
    masks.Stroke = s.Stroke ? s.StrokeWidth : 0;
    masks.ScaleX = s.ScaleX;
    masks.ScaleY = s.ScaleY;
    masks.Valid = false;
    // Dropped here so that a stroke from the previous text cannot be drawn with this one.
    masks.Glow = Bitmap();

    const QFont big = Sized(s.Font, s.Font.pointSize() * 4);
    const QSize box = StrokedTextSize(text, big);
    // Rounded up to whole 4x4 blocks for the reduction: a box 101 wide becomes 104, which reduces
    // to 26.
    const int bigWidth = (box.width() + 3) / 4 * 4;
    const int bigHeight = (box.height() + 3) / 4 * 4;
    // The product is taken in 64 bits, so a huge text cannot overflow past the limit.
    if (bigWidth <= 0 || bigHeight <= 0 || qint64(bigWidth) * bigHeight > MaxMaskPixels)
        return false;
    Bitmap& mask = masks.Mask;
    mask = Bitmap(bigWidth, bigHeight, PixelFormat::pf8bit);
    if (mask.IsEmpty())
        return false;
    ApplyGrayPalette(mask);
    mask.Fill(0);
    {
        // Drawn through a grey picture: an 8-bit palette picture takes no
        // painter, and white on black maps straight onto the grey levels.
        QImage grey(bigWidth, bigHeight, QImage::Format_Grayscale8);
        grey.fill(0);
        QPainter painter(&grey);
        painter.setFont(big);
        painter.setPen(Qt::white);
        DrawText(painter, 0, 0, text, QSize(bigWidth, bigHeight));
        painter.end();
        // Copied row by row, since the two pictures may pad their rows differently.
        for (int row = 0; row < bigHeight; ++row)
            std::memcpy(mask.ScanLine(row), grey.constScanLine(row), static_cast<std::size_t>(bigWidth));
    }
    if (!Downsample4x4(mask))
        return false;
    if (s.ScaleX != 1.0f || s.ScaleY != 1.0f) {
        const int w = static_cast<int>(DelphiRound(static_cast<long double>(mask.Width()) * s.ScaleX));
        const int h = static_cast<int>(DelphiRound(static_cast<long double>(mask.Height()) * s.ScaleY));
        if (w < 1 || h < 1 || !ResizeBitmap(mask, w, h))
            return false;
        ApplyGrayPalette(mask);
    }
    const int w = mask.Width(), h = mask.Height();
    if (s.Stroke) {
        const int d = std::clamp(s.StrokeWidth, 0, 1000);
        // Leaves a margin of 2 x d on every side for the blur to spread into. With w = 26 and d =
        // 3 the glow is 38 wide and the letters start at column 6.
        Bitmap glow(w + 4 * d, h + 4 * d, PixelFormat::pf8bit);
        // If the glow cannot be allocated, the masks still become valid and the text appears
        // without its stroke.
        if (!glow.IsEmpty()) {
            ApplyGrayPalette(glow);
            glow.Fill(0);
            for (int row = 0; row < h; ++row)
                std::memcpy(glow.ScanLine(row + 2 * d) + 2 * d, mask.ScanLine(row), static_cast<std::size_t>(w));
            if (d > 0)
                GaussianBlur8(glow, OutlineBlurRadius(d));
            // The soft blur becomes a firm edge. For d = 3 the threshold is 8: a value of 9 turns
            // into 255, while 2 becomes 2 x 255 / 8, rounded to 64.
            const int threshold = OutlineThreshold(d);
            for (int row = 0; row < glow.Height(); ++row) {
                std::uint8_t* p = glow.ScanLine(row);
                for (int col = 0; col < glow.Width(); ++col)
                    p[col] = p[col] > threshold ? 255
                                                : static_cast<std::uint8_t>(DelphiRound(p[col] * 255.0L / threshold));
            }
            masks.Glow = std::move(glow);
            // Keeps the clamped width, because DrawStrokedText shifts the glow back by the margin
            // built from it.
            masks.Stroke = d;
        }
    }
    masks.Valid = true;
    return true;
}

} // namespace

QSize StrokedTextSize(const QString& text, const QFont& font)
{
    const QFontMetrics metrics(font);
    if (Multiline(text)) {
        // Without a word-wrap flag the empty rectangle does not narrow the text; lines end only at
        // their breaks.
        const QRect r = metrics.boundingRect(QRect(0, 0, 0, 0), Qt::AlignHCenter | Qt::AlignTop, Lines(text));
        return r.size();
    }
    return QSize(metrics.horizontalAdvance(text), metrics.height());
}

void DrawStrokedText(int x, int y, const QString& text, Bitmap& frame, const TStrokedTextStyle& style)
{
    if (text.isEmpty() || frame.IsEmpty() || frame.Format() == PixelFormat::pf8bit)
        return;
    auto drawPlain = [&] {
        QPainter painter(&frame.Image());
        painter.setFont(style.Font);
        painter.setPen(QColor(ColorRed(style.Color), ColorGreen(style.Color), ColorBlue(style.Color)));
        DrawText(painter, x, y, text, StrokedTextSize(text, style.Font));
    };
    if (style.Font.pointSize() < style.SmoothFromPoints) {
        drawPlain();
        return;
    }
    // A lyric line stays on many frames in a row: its masks are made once.
    thread_local TTextMasks masks;
    // Each thread holds one set of masks, so another text, font, scale or stroke replaces it,
    // while a new position or colour does not.
    if (!masks.Matches(text, style))
        MakeMasks(text, style, masks);
    if (!masks.Valid) {
        drawPlain();
        return;
    }
    // The stroke goes down before the letters, which must cover its middle.
    if (style.Stroke && !masks.Glow.IsEmpty())
        BlendMask(frame, masks.Glow, x - 2 * masks.Stroke, y - 2 * masks.Stroke, style.StrokeColor);
    BlendMask(frame, masks.Mask, x, y, style.Color);
    // The second pass firms up the edges: coverage 128 leaves about half of what lies beneath, and
    // after two passes about a quarter.
    if (style.Stroke)
        BlendMask(frame, masks.Mask, x, y, style.Color);
}
