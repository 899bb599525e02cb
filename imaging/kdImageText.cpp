// Text layers: a layer whose pixels are drawn from its text definition. The
// text is drawn white on black into the layer's alpha (so styles, blend modes
// and masks treat it as any other layer) and the colour bitmap is a flat fill
// of the text colour. 3D text comes from the presentation engine's renderer,
// reached through a hook so that this library does not depend on GL.
#include "imaging/kdImageText.h"

#include "imaging/ImageRoutines.h"
#include "imaging/kdImageVcl.h"
#include "platform/Canvas.h"
#include "platform/Folders.h"
#include "platform/TextCodec.h"

#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QRegularExpression>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>

bool CropTextLayers = false;

namespace {

const QString TextLayerNamePrefix = QStringLiteral("文本层 ");
constexpr int TextBytes = 2000;          // text area before the last zero byte
constexpr int PlacementOffset = 600;     // layout 5: per-character records
constexpr int PlacementMax = 100;
constexpr int DocSizeOffset = 1990;      // layout 5: document width, height
constexpr long double PiL = 3.14159265358979323846264338327950288L;

TRender3DTextFn& Render3DHook()
{
    static TRender3DTextFn hook;
    return hook;
}

int ClampInt(std::int64_t v)
{
    return static_cast<int>(std::clamp<std::int64_t>(v, std::numeric_limits<int>::min(),
                                                     std::numeric_limits<int>::max()));
}

std::int16_t Low16(std::int32_t v) { return static_cast<std::int16_t>(static_cast<std::uint32_t>(v) & 0xFFFF); }
std::int16_t High16(std::int32_t v) { return static_cast<std::int16_t>(static_cast<std::uint32_t>(v) >> 16); }
std::int32_t Join16(int low, int high)
{
    return static_cast<std::int32_t>((static_cast<std::uint32_t>(static_cast<std::uint16_t>(high)) << 16)
                                     | static_cast<std::uint16_t>(low));
}
std::int16_t ClampInt16(std::int64_t v)
{
    return static_cast<std::int16_t>(std::clamp<std::int64_t>(v, -32768, 32767));
}

std::int32_t ReadBigEndian32(const char* p)
{
    const auto* b = reinterpret_cast<const unsigned char*>(p);
    return static_cast<std::int32_t>((std::uint32_t(b[0]) << 24) | (std::uint32_t(b[1]) << 16)
                                     | (std::uint32_t(b[2]) << 8) | std::uint32_t(b[3]));
}
void WriteBigEndian32(char* p, std::int32_t value)
{
    const auto v = static_cast<std::uint32_t>(value);
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<char>((v >> (24 - 8 * i)) & 0xFF);
}

// Supersampling factor of a Smooth level: 1 for none.
int SmoothFactor(int level) { return level >= 1 && level <= 3 ? level + 1 : 1; }

// Lines split at line breaks; an empty text is one empty line.
QStringList SplitLines(const QString& text)
{
    static const QRegularExpression breaks(QStringLiteral("\r\n|\n"));
    return text.split(breaks);
}

// A drawing of w × h within the limits, all bytes zero (black, transparent),
// in the target's own format. False, the target untouched, beyond the limits.
bool ClearTarget(Bitmap& target, std::int64_t w, std::int64_t h)
{
    w = std::max<std::int64_t>(w, 1);
    h = std::max<std::int64_t>(h, 1);
    if (w > MaxTextLayerSide || h > MaxTextLayerSide || w * h > MaxTextLayerPixels)
        return false;
    // A target of that size whose memory is its own is cleared where it
    // stands: memory the process already has costs no page faults.
    QImage& image = target.Image();
    if (!target.IsEmpty() && target.Width() == w && target.Height() == h && image.isDetached()) {
        if (target.Format() == PixelFormat::pf8bit && !IsGrayPalette(target.Palette()))
            target.SetPalette(CreateGrayPalette());
        std::memset(image.bits(), 0, static_cast<std::size_t>(image.sizeInBytes()));
        return true;
    }
    Bitmap fresh = Bitmap::Filled(static_cast<int>(w), static_cast<int>(h), target.Format(), 0);
    if (fresh.IsEmpty())
        return false;
    target = std::move(fresh);
    return true;
}

// The bitmap a text is drawn into: the whole drawing, or only the part of it
// asked for, drawn with the drawing's own coordinates. The limits hold for
// the whole drawing either way, so a part never makes a drawing possible
// that the whole would not be.
class TextFrame {
public:
    TextFrame(Bitmap& target, TTextDrawingPart* part) : target_(target), part_(part) {}
    // The drawing is w × h: false beyond the limits.
    bool Open(std::int64_t w, std::int64_t h)
    {
        w = std::max<std::int64_t>(w, 1);
        h = std::max<std::int64_t>(h, 1);
        if (!part_)
            return ClearTarget(target_, w, h);
        if (w > MaxTextLayerSide || h > MaxTextLayerSide || w * h > MaxTextLayerPixels)
            return false;
        part_->Whole = QSize(static_cast<int>(w), static_cast<int>(h));
        part_->Made = part_->Wanted & QRect(QPoint(0, 0), part_->Whole);
        return part_->Made.isEmpty() || ClearTarget(target_, part_->Made.width(), part_->Made.height());
    }
    // Nothing of the drawing is asked for.
    bool Skip() const { return part_ && part_->Made.isEmpty(); }
    QPoint Origin() const { return part_ ? part_->Made.topLeft() : QPoint(); }

private:
    Bitmap& target_;
    TTextDrawingPart* part_;
};

PenStyle OutlinePenStyle(std::uint8_t style)
{
    switch (style) {
    case 1: return PenStyle::Dash;
    case 2: return PenStyle::Dot;
    case 3: return PenStyle::DashDot;
    case 4: return PenStyle::DashDotDot;
    case 5: return PenStyle::Clear;
    default: return PenStyle::Solid; // 0 solid, 6 inside frame
    }
}

BrushStyle OutlineBrushStyle(std::uint8_t style)
{
    return style <= 7 ? static_cast<BrushStyle>(style) : BrushStyle::Solid;
}

// The outline bracket: with the outline marker the glyphs become one path,
// stroked in the font colour with the outline's pen and filled with its
// brush; without it they are drawn directly.
class OutlineBracket {
public:
    OutlineBracket(Canvas& canvas, const TTextOutlineRcd& outline)
        : canvas_(canvas), outline_(outline), on_(outline.Marker == TextOutlineMarker)
    {
    }
    void Begin()
    {
        if (on_)
            canvas_.BeginPath();
    }
    void End()
    {
        if (!on_)
            return;
        canvas_.EndPath();
        canvas_.Pen.Color = canvas_.FontColor;
        canvas_.Pen.Width = outline_.PenWidth;
        canvas_.Pen.Style = OutlinePenStyle(outline_.PenStyle);
        canvas_.Brush.Color = outline_.BrushColor;
        canvas_.Brush.Style = OutlineBrushStyle(outline_.BrushStyle);
        if (canvas_.Brush.Style == BrushStyle::Clear)
            canvas_.StrokePath();
        else
            canvas_.StrokeAndFillPath();
        canvas_.Brush.Style = BrushStyle::Clear;
    }

private:
    Canvas& canvas_;
    const TTextOutlineRcd& outline_;
    bool on_;
};

// The first non-zero byte of row[from, to), or -1; eight bytes at a time
// over the empty stretches.
int FirstInk(const std::uint8_t* row, int from, int to)
{
    int x = from;
    for (; x + 8 <= to; x += 8) {
        std::uint64_t word;
        std::memcpy(&word, row + x, 8);
        if (word)
            break;
    }
    for (; x < to; ++x)
        if (row[x])
            return x;
    return -1;
}

// The last non-zero byte of row[from, to), or -1.
int LastInk(const std::uint8_t* row, int from, int to)
{
    int end = to;
    for (; end - 8 >= from; end -= 8) {
        std::uint64_t word;
        std::memcpy(&word, row + end - 8, 8);
        if (word)
            break;
    }
    for (int x = end - 1; x >= from; --x)
        if (row[x])
            return x;
    return -1;
}

// The bounds of the non-zero bytes of an 8-bit bitmap; empty when there are
// none. The first and last rows with ink are found from the top and the
// bottom; between them a row is looked at only left of the leftmost ink found
// so far (going down) and right of the rightmost (going up), so text that is
// turned or set on an arc is not read across its whole width.
QRect InkBounds(const Bitmap& alpha)
{
    const int w = alpha.Width(), h = alpha.Height();
    int top = 0;
    while (top < h && FirstInk(alpha.ScanLine(top), 0, w) < 0)
        ++top;
    if (top == h)
        return QRect();
    int bottom = h - 1;
    while (bottom > top && FirstInk(alpha.ScanLine(bottom), 0, w) < 0)
        --bottom;
    int left = w;
    for (int y = top; y <= bottom && left > 0; ++y) {
        const int first = FirstInk(alpha.ScanLine(y), 0, left);
        if (first >= 0)
            left = first;
    }
    int right = -1;
    for (int y = bottom; y >= top && right < w - 1; --y) {
        const int last = LastInk(alpha.ScanLine(y), right + 1, w);
        if (last >= 0)
            right = last;
    }
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

// The rectangle of ink, or a single transparent pixel when there is no ink.
QRect CropRect(const Bitmap& alpha)
{
    const QRect ink = InkBounds(alpha);
    return ink.isEmpty() ? QRect(0, 0, 1, 1) : ink;
}

// The layer holds the part of its whole layer (of size whole) that begins
// at moved in it: its corner moves there.
void TakePart(TkdLayer& layer, const QPoint& moved, const QSize& whole)
{
    layer.Left += moved.x();
    layer.Top += moved.y();
    layer.PartAt = moved;
    layer.WholeSize = whole;
}

// The part of a whole layer that shown (document coordinates) takes in,
// when the layer's pixels are whole (a rectangle of the drawing) with its
// corner at (left, top) of the document: in the drawing's coordinates, or
// one pixel of the layer's corner when shown takes in nothing of it.
QRect ShownPartOf(const QRect& whole, const QRect& shown, std::int32_t left, std::int32_t top)
{
    const std::int64_t dx = std::int64_t(whole.left()) - left, dy = std::int64_t(whole.top()) - top;
    const std::int64_t x0 = std::max<std::int64_t>(shown.left() + dx, whole.left());
    const std::int64_t y0 = std::max<std::int64_t>(shown.top() + dy, whole.top());
    const std::int64_t x1 =
        std::min<std::int64_t>(std::int64_t(shown.left()) + shown.width() + dx, std::int64_t(whole.left()) + whole.width());
    const std::int64_t y1 = std::min<std::int64_t>(std::int64_t(shown.top()) + shown.height() + dy,
                                                   std::int64_t(whole.top()) + whole.height());
    return x0 < x1 && y0 < y1 ? QRect(static_cast<int>(x0), static_cast<int>(y0), static_cast<int>(x1 - x0),
                                      static_cast<int>(y1 - y0))
                              : QRect(whole.topLeft(), QSize(1, 1));
}

void ZeroBitmap(Bitmap& b)
{
    for (int y = 0; y < b.Height(); ++y)
        std::memset(b.ScanLine(y), 0, static_cast<std::size_t>(b.BytesPerLine()));
}

// The box reduction of a drawing made k times larger: grey coverage or a
// 32-bit picture.
void Reduce(Bitmap& drawn, int k)
{
    const bool bgra = drawn.Format() == PixelFormat::pf32bit;
    if (k == 2)
        bgra ? Downsample2x2Bgra(drawn) : Downsample2x2(drawn);
    else if (k == 3)
        bgra ? Downsample3x3Bgra(drawn) : Downsample3x3(drawn);
    else if (k == 4)
        bgra ? Downsample4x4Bgra(drawn) : Downsample4x4(drawn);
}

// Small text loses weight in the 4 × 4 reduction; below 12 points the
// coverage is raised by 2.2 - size / 10.
void BrightenSmallText(Bitmap& alpha, int points)
{
    if (points >= 12)
        return;
    // Worked out exactly, then held in single precision.
    const float gain = static_cast<float>(2.2L - points / 10.0L);
    std::array<std::uint8_t, 256> table{};
    for (int v = 0; v < 256; ++v)
        table[static_cast<std::size_t>(v)] = static_cast<std::uint8_t>(
            std::clamp<std::int64_t>(DelphiRound(static_cast<long double>(v) * gain), 0, 255));
    for (int y = 0; y < alpha.Height(); ++y) {
        std::uint8_t* row = alpha.ScanLine(y);
        for (int x = 0; x < alpha.Width(); ++x)
            row[x] = table[row[x]];
    }
}

// Points of a record size: a negative size is a pixel height at 96 dots per
// inch (72 / 96 of it, halves away from zero, as MulDiv rounds).
int SizeInPoints(std::int32_t size)
{
    if (size >= 0)
        return size;
    return static_cast<int>((-static_cast<std::int64_t>(size) * 72 + 48) / 96);
}

void SetupFont(Canvas& canvas, const TTextLayerRcd& info)
{
    QFont font(SubstituteFontName(info.FontName.Get()));
    const int size = CapTextSize(info.Size);
    if (size < 0)
        font.setPixelSize(-size);
    else
        font.setPointSizeF(std::max(size, 1));
    font.setBold(info.Bold != 0);
    font.setItalic(info.Italic != 0);
    font.setUnderline(info.Underline != 0);
    font.setStrikeOut(info.StrikeOut != 0);
    canvas.Font = font;
    canvas.FontColor = info.Color;
    canvas.Brush.Style = BrushStyle::Clear;
}

// Tenths of a degree, counter-clockwise, for a clockwise angle in degrees.
int EscapementOf(std::int32_t clockwiseDegrees)
{
    return -10 * static_cast<int>(clockwiseDegrees % 360);
}

} // namespace

// ---- Shared rules ---------------------------------------------------------

std::int32_t CapTextSize(std::int64_t size)
{
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(size, -MaxTextSize, MaxTextSize));
}

std::int32_t CapArcRadius(std::int32_t spacing)
{
    const int radius = High16(spacing);
    return radius > MaxTextRadius ? Join16(Low16(spacing), MaxTextRadius) : spacing;
}

TRotatedTextBox RotatedTextBox(int w, int h, int angle)
{
    // Into -180..180: whole turns first, then one step.
    angle %= 360;
    if (angle > 180)
        angle -= 360;
    else if (angle < -180)
        angle += 360;
    const long double a = std::abs(angle) * PiL / 180.0L;
    const long double s = std::sin(a), c = std::cos(a);
    const long double ac = std::fabs(c);
    auto round = [](long double v) { return static_cast<int>(DelphiRound(v)); };
    TRotatedTextBox box;
    box.Width = round(w * ac + h * s);
    box.Height = round(w * s + h * ac);
    if (angle >= 0 && angle <= 90) {
        box.X = round(h * s);
        box.Y = 0;
    } else if (angle > 90) {
        box.X = box.Width;
        box.Y = round(h * ac);
    } else if (angle >= -90) {
        box.X = 0;
        box.Y = round(box.Height - h * c);
    } else {
        box.X = round(box.Width - h * s);
        box.Y = box.Height;
    }
    return box;
}

int TextByteLength(const TTextLayerRcd& info)
{
    const void* end = std::memchr(info.Text, 0, TextBytes);
    return end ? static_cast<int>(static_cast<const char*>(end) - info.Text) : TextBytes;
}

QString TextOfRecord(const TTextLayerRcd& info)
{
    return DecodeLocal(info.Text, TextByteLength(info));
}

QString CutLayerText(const QString& text)
{
    int chars = 0;
    qsizetype i = 0;
    while (i < text.size() && chars < MaxLayerTextChars) {
        i += text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        ++chars;
    }
    return text.left(i);
}

void SetRecordText(TTextLayerRcd& info, const QString& text)
{
    const QByteArray bytes = EncodeLocalCut(text, TextBytes);
    std::memcpy(info.Text, bytes.constData(), static_cast<std::size_t>(bytes.size()));
    info.Text[bytes.size()] = 0;
}

QStringList SplitByLeadBytes(const QString& text, int leadFrom)
{
    const QByteArray bytes = EncodeLocal(text);
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
    const int n = static_cast<int>(bytes.size());
    QStringList pieces;
    for (int i = 0; i < n;) {
        int len = 1;
        if (p[i] >= leadFrom)
            len = p[i] >= 0x81 ? std::max(2, LocalCharLength(p + i, n - i)) : 2;
        len = std::min(len, n - i);
        pieces << DecodeLocal(bytes.constData() + i, len);
        i += len;
    }
    return pieces;
}

QString TransposeText(const QString& text)
{
    QList<QByteArray> lines;
    int longest = 0;
    for (const QString& line : SplitLines(text)) {
        lines << EncodeLocal(line);
        longest = std::max(longest, static_cast<int>(lines.back().size()));
    }
    for (QByteArray& line : lines)
        line.append(QByteArray(longest - line.size(), ' '));
    QByteArray out;
    bool wideMet = false;
    std::vector<int> pos(static_cast<std::size_t>(lines.size()), 0);
    for (int round = 0; round < longest; ++round) {
        for (qsizetype i = 0; i < lines.size(); ++i) {
            const QByteArray& line = lines[i];
            int& at = pos[static_cast<std::size_t>(i)];
            if (at >= line.size())
                continue;
            const auto b = static_cast<unsigned char>(line[at]);
            if (b < 127) {
                out.append(line[at]);
                ++at;
                if (wideMet)
                    out.append(' ');
            } else {
                int len = b >= 0x81 ? std::max(2, LocalCharLength(reinterpret_cast<const unsigned char*>(
                                                                       line.constData() + at),
                                                                   static_cast<int>(line.size()) - at))
                                    : 2;
                len = std::min<int>(len, static_cast<int>(line.size()) - at);
                out.append(line.constData() + at, len);
                at += len;
                wideMet = true;
            }
        }
        if (!out.endsWith('\n'))
            out.append("\r\n");
    }
    if (out.endsWith("\r\n"))
        out.chop(2);
    return DecodeLocal(out);
}

QString SubstituteFontName(const QString& name)
{
    return GetUsableFontName(name);
}

void SetRender3DTextHook(TRender3DTextFn hook)
{
    Render3DHook() = std::move(hook);
}

bool HasRender3DTextHook()
{
    return static_cast<bool>(Render3DHook());
}

bool CallRender3DText(const QString& text, const QString& fontName, TColor color, int size, bool bold, bool italic,
                      float depth, float rotX, float rotY, float rotZ, bool useTexture, bool lighting,
                      std::uint8_t texGenMode, std::uint8_t polygonMode, const Bitmap* texture, Bitmap& dest)
{
    const TRender3DTextFn& hook = Render3DHook();
    if (!hook)
        return false;
    return hook(text, fontName, color, size, bold, italic, depth, rotX, rotY, rotZ, useTexture, lighting, texGenMode,
                polygonMode, texture, dest);
}

namespace {

// A text drawing k times the layer's size, reduced to the layer's: the
// reduction keeps whole k × k blocks only.
QSize ReducedSize(const QSize& whole, int k) { return QSize(whole.width() / k, whole.height() / k); }

// Part of a drawing, as a grey bitmap of the layer's scale: made k times
// larger and reduced. False when it cannot be drawn.
bool DrawReducedPart(const QString& text, const TTextLayerRcd& copy, const TTextOutlineRcd& outline, int k,
                     const QRect& reduced, Bitmap& drawing, Bitmap& alpha)
{
    TTextDrawingPart part;
    part.Wanted = QRect(reduced.x() * k, reduced.y() * k, reduced.width() * k, reduced.height() * k);
    if (drawing.Format() != PixelFormat::pf8bit)
        drawing = Bitmap::Filled(1, 1, PixelFormat::pf8bit, 0);
    if (!TkdImageVcl::DrawTextLayer(text, copy, drawing, outline, &part) || part.Made != part.Wanted)
        return false;
    if (k == 1) {
        alpha = drawing;
        return true;
    }
    return BoxReduce(drawing, alpha, k);
}

// The ink of the whole drawing at the layer's scale (a single pixel at the
// corner when there is none), found part by part so that a large text never
// stands in memory whole, and drawn only where the ink's edges are sought:
// bands of rows from the top and from the bottom until they meet ink, then
// the columns left and right of the ink those bands found, over the rows
// between. A part without ink costs little to draw.
bool InkOfDrawing(const QString& text, const TTextLayerRcd& copy, const TTextOutlineRcd& outline, int k,
                  const QSize& reduced, QRect& ink)
{
    constexpr std::int64_t BandBytes = std::int64_t(16) << 20;
    constexpr int SearchRows = 32;
    const int w = reduced.width(), h = reduced.height();
    Bitmap drawing, band;
    // The ink of a part, in the drawing's coordinates; empty when none.
    const auto inkOf = [&](const QRect& part, QRect& found) {
        if (!DrawReducedPart(text, copy, outline, k, part, drawing, band))
            return false;
        const QRect bounds = InkBounds(band);
        found = bounds.isEmpty() ? QRect() : bounds.translated(part.topLeft());
        return true;
    };
    // Rows of the given width that fit a band, at most `most`.
    const auto rowsOf = [&](int width, int most) {
        return static_cast<int>(std::clamp<std::int64_t>(BandBytes / (std::int64_t(width) * k * k), 1, most));
    };
    const int rows = rowsOf(w, std::min(SearchRows, h));
    ink = QRect();
    int top = 0;
    for (; top < h && ink.isEmpty(); top += rows)
        if (!inkOf(QRect(0, top, w, std::min(rows, h - top)), ink))
            return false;
    if (ink.isEmpty()) {
        ink = QRect(0, 0, 1, 1);
        return true;
    }
    // From the bottom up to the rows already read.
    for (int end = h; end > top; end -= rows) {
        QRect found;
        const int from = std::max(top, end - rows);
        if (!inkOf(QRect(0, from, w, end - from), found))
            return false;
        if (!found.isEmpty()) {
            ink |= found;
            break;
        }
    }
    // The columns beside the ink found, over every row it spans.
    const auto columns = [&](int x0, int x1) {
        if (x0 >= x1)
            return true;
        const int step = rowsOf(x1 - x0, ink.height());
        for (int y = ink.top(); y <= ink.bottom(); y += step) {
            QRect found;
            if (!inkOf(QRect(x0, y, x1 - x0, std::min(step, ink.bottom() + 1 - y)), found))
                return false;
            ink |= found;
        }
        return true;
    };
    const int left = ink.left(), right = ink.right();
    return columns(0, left) && columns(right + 1, w);
}

} // namespace

// ---- The component's text layers -------------------------------------------

int TkdImageVcl::NextLayerNumber(const QString& prefix, int count) const
{
    // One pass in index order: a name that matches the current number moves
    // the number on.
    int n = 1;
    for (int i = 0; i < count && i < LayerSlots; ++i) {
        if (Layers[static_cast<std::size_t>(i)].Name == prefix + QString::number(n))
            ++n;
    }
    return n;
}

bool TkdImageVcl::AddTextLayer(int x, int y, const TTextLayerRcd& info, const QRect* shown)
{
    if (LayersCount >= MaxLayers || LayersCount < 0)
        return false;
    CanReDraw = false;
    const int index = LayersCount;
    TkdLayer& layer = Layers[static_cast<std::size_t>(index)];
    ReleaseLayerSlot(layer);
    Bitmap colour(10, 10, PixelFormat::pf24bit);
    Bitmap alpha(10, 10, PixelFormat::pf8bit);
    ZeroBitmap(alpha);
    colour.Fill(info.Color);
    layer.Bitmap = std::make_unique<TqzBitmapEx>(std::move(colour));
    layer.Alpha = std::make_unique<TqzBitmapEx>(std::move(alpha));
    layer.Kind = 1;
    layer.Left = x;
    layer.Top = y;
    layer.Opacity = 1.0;
    layer.BlendMode = 0;
    layer.TextInfo = info;
    layer.HasMask = false;
    layer.Visible = true;
    layer.LayerTag = 0;
    layer.LinkValue = 0;
    LayersCount = index + 1;
    CurrLayerID = index;
    layer.Name = TextLayerNamePrefix + QString::number(index);
    RenderTextLayer(index, shown);
    layer.Name = TextLayerNamePrefix + QString::number(NextLayerNumber(TextLayerNamePrefix, index));
    if (TextByteLength(info) <= 16) {
        // Blanks and control characters off both ends.
        QString name = TextOfRecord(info);
        qsizetype from = 0, to = name.size();
        while (from < to && name.at(from).unicode() <= ' ')
            ++from;
        while (to > from && name.at(to - 1).unicode() <= ' ')
            --to;
        layer.Name = name.mid(from, to - from);
    }
    CanReDraw = true;
    return true;
}

bool TkdImageVcl::DrawTextLayer(const QString& text, const TTextLayerRcd& info, Bitmap& target,
                                const TTextOutlineRcd& outline, TTextDrawingPart* part)
{
    TTextLayerRcd copy = info;
    copy.Size = CapTextSize(copy.Size);
    const int layout = copy.Layout;
    if (layout == 6) {
        copy.Layout = 0;
        return DrawTextLayer(TransposeText(text), copy, target, outline, part);
    }
    if (layout == 7) {
        // The 3D renderer draws its picture whole.
        if (!Draw3DText(text, copy, target, outline))
            return false;
        if (part) {
            part->Whole = QSize(target.Width(), target.Height());
            part->Made = QRect(QPoint(0, 0), part->Whole);
        }
        return true;
    }
    if (layout == 8 || layout == 9 || layout > 10)
        return true;
    TextFrame frame(target, part);

    // Measuring happens on a scratch canvas; drawing on the sized target.
    Bitmap scratch(1, 1, PixelFormat::pf8bit);
    Canvas measure(scratch);
    SetupFont(measure, copy);
    const int w0 = measure.TextWidth(text);
    const int h0 = measure.TextHeight(text);
    const auto makeCanvas = [&](Canvas& c) {
        SetupFont(c, copy);
        c.Antialiased = true;
        c.Origin = frame.Origin();
    };

    switch (layout) {
    case 0: {
        const QStringList lines = SplitLines(text);
        const int cs = Low16(copy.Spacing);
        const int ls = High16(copy.Spacing);
        measure.LetterSpacing = cs;
        const int italicExtra = copy.Italic ? measure.TextWidth(QStringLiteral("A")) / 3 : 0;
        std::int64_t width = 0, height = 0;
        std::vector<int> heights;
        for (const QString& line : lines) {
            const QString measured = line.isEmpty() ? QStringLiteral(" ") : line;
            std::int64_t w = measure.TextWidth(measured) + italicExtra;
            const int h = measure.TextHeight(measured);
            if (copy.Spacing != 0 && !line.isEmpty()) {
                const int c = measure.TextWidth(SplitByLeadBytes(line, 121).front());
                if (c > 0)
                    w += static_cast<std::int64_t>(cs) * (w / c - 1);
            }
            width = std::max(width, w);
            height += h + ls;
            heights.push_back(h);
        }
        if (ls < 0)
            height += -ls;
        if (cs < 0)
            width += -cs;
        if (!frame.Open(width, height))
            return false;
        if (frame.Skip())
            return true;
        Canvas canvas(target);
        makeCanvas(canvas);
        canvas.LetterSpacing = cs;
        OutlineBracket bracket(canvas, outline);
        bracket.Begin();
        int y = 0;
        for (qsizetype i = 0; i < lines.size(); ++i) {
            // The text as it stands: an ampersand is drawn, not taken as a
            // mnemonic prefix.
            canvas.TextOut(0, y, lines[i]);
            y += heights[static_cast<std::size_t>(i)] + ls;
        }
        bracket.End();
        return true;
    }
    case 1: {
        const QStringList lines = SplitLines(text);
        int w = w0, h = h0;
        if (lines.size() > 1) {
            w = measure.TextWidth(lines.front());
            h = measure.TextHeight(lines.front());
        }
        const TRotatedTextBox box = RotatedTextBox(w, h, copy.Spacing);
        if (!frame.Open(box.Width, box.Height))
            return false;
        if (frame.Skip())
            return true;
        Canvas canvas(target);
        makeCanvas(canvas);
        canvas.FontEscapement = EscapementOf(copy.Spacing);
        OutlineBracket bracket(canvas, outline);
        bracket.Begin();
        canvas.TextOut(box.X, box.Y, lines.size() > 1 ? lines.front() : text);
        bracket.End();
        return true;
    }
    case 2: {
        const QStringList lines = SplitLines(text);
        std::int64_t width = w0, height = h0;
        if (lines.size() > 1) {
            width = 0;
            height = measure.TextHeight(QStringLiteral(" "));
            for (const QString& line : lines) {
                width = std::max<std::int64_t>(width, measure.TextWidth(line));
                height += measure.TextHeight(line);
            }
            width += measure.TextWidth(QStringLiteral(" "));
        }
        if (!frame.Open(width, height))
            return false;
        if (frame.Skip())
            return true;
        Canvas canvas(target);
        makeCanvas(canvas);
        canvas.FontEscapement = EscapementOf(copy.Spacing);
        const int start = copy.Spacing > 0 ? static_cast<int>(DelphiRound(copy.Size * 10.0L / 50.0L)) : 0;
        OutlineBracket bracket(canvas, outline);
        bracket.Begin();
        int y = start;
        for (const QString& line : lines) {
            int x = start;
            for (const QString& piece : SplitByLeadBytes(line, 126)) {
                canvas.TextOut(x, y, piece);
                x += canvas.TextWidth(piece);
            }
            y += canvas.TextHeight(line);
        }
        bracket.End();
        return true;
    }
    case 3:
    case 4: {
        const int arcSpacing = Low16(outline.ArcSpacing);
        const int chars = CharCount(text);
        int side = 0, radius = 0;
        double startAngle = -2.0;
        if (layout == 3) {
            const long double length = w0 + static_cast<long double>(chars) * arcSpacing;
            side = ClampInt(DelphiRound(length / PiL) + 1);
            radius = side / 2;
        } else {
            radius = High16(copy.Spacing);
            int start = Low16(copy.Spacing);
            if (radius < 10) {
                const long double length = w0 + static_cast<long double>(arcSpacing) * (chars - 1);
                radius = static_cast<int>(std::clamp<std::int64_t>(DelphiRound(length / PiL), 100, 1000));
                const long double perDegree = radius * PiL * 2.0L / 360.0L;
                start = ClampInt16(DelphiRound(360.0L - length / perDegree / 2.0L));
                copy.Spacing = Join16(start, radius);
            }
            radius = std::min(radius, MaxTextLayerSide / 2);
            side = 2 * radius;
            startAngle = start;
        }
        if (!frame.Open(side, side))
            return false;
        if (frame.Skip())
            return true;
        Canvas canvas(target);
        makeCanvas(canvas);
        OutlineBracket bracket(canvas, outline);
        bracket.Begin();
        DrawArcText(canvas, text, side / 2, side / 2, side / 2, arcSpacing, startAngle,
                    layout == 4 && copy.ArcReverse != 0);
        bracket.End();
        return true;
    }
    case 5: {
        const int k = SmoothFactor(copy.Smooth);
        const std::int64_t width = static_cast<std::int64_t>(ReadBigEndian32(copy.Text + DocSizeOffset)) * k;
        const std::int64_t height = static_cast<std::int64_t>(ReadBigEndian32(copy.Text + DocSizeOffset + 4)) * k;
        if (!frame.Open(width, height))
            return false;
        if (frame.Skip())
            return true;
        Canvas canvas(target);
        makeCanvas(canvas);
        OutlineBracket bracket(canvas, outline);
        // The placement records begin at byte 600: only the text before them
        // is drawn.
        const QByteArray bytes = EncodeLocal(text);
        const QString placed = DecodeLocal(bytes.left(LocalPrefixLength(bytes, PlacementOffset)));
        const QStringList chars = SplitByLeadBytes(placed, 128);
        for (qsizetype i = 0; i < chars.size() && i < PlacementMax; ++i) {
            const char* rec = copy.Text + PlacementOffset + 12 * i;
            const int x = ClampInt(static_cast<std::int64_t>(ReadBigEndian32(rec)) * k);
            const int y = ClampInt(static_cast<std::int64_t>(ReadBigEndian32(rec + 4)) * k);
            const int angle = ReadBigEndian32(rec + 8);
            bracket.Begin();
            DrawRotatedText(canvas, angle, x, y, chars[i]);
            bracket.End();
        }
        return true;
    }
    case 10: {
        const QStringList lines = SplitLines(text);
        std::int64_t width = 0, height = measure.TextHeight(QStringLiteral("A")) / 5;
        for (const QString& line : lines) {
            width = std::max<std::int64_t>(width, measure.TextWidth(line));
            height += measure.TextHeight(line);
        }
        width += measure.TextWidth(QStringLiteral("A")) / 2;
        if (!frame.Open(width, height))
            return false;
        if (frame.Skip())
            return true;
        Canvas canvas(target);
        makeCanvas(canvas);
        const int x = copy.Italic ? static_cast<int>(DelphiRound(copy.Size * 10.0L / 50.0L)) : 0;
        int y = 0;
        for (const QString& line : lines) {
            canvas.TextOut(x, y, line);
            y += canvas.TextHeight(line);
        }
        return true;
    }
    default: return true;
    }
}

bool TkdImageVcl::Draw3DText(const QString& text, const TTextLayerRcd& info, Bitmap& target,
                             const TTextOutlineRcd& outline)
{
    std::uint8_t mode = 2;
    bool sphereMap = false;
    if (outline.Marker == TextOutlineMarker) {
        if (outline.BrushStyle == 1)
            mode = 1;
        if (outline.PenStyle == 2)
            mode = 0;
    }
    Bitmap texture;
    if (outline.SphereMap != 0) {
        QImageReader reader(QDir(ProgramFolder()).filePath(QStringLiteral("SPHERE_MAP.bmp")));
        const QImage image = reader.read();
        if (!image.isNull()) {
            texture = Bitmap::FromQImage(image, PixelFormat::pf24bit);
            sphereMap = !texture.IsEmpty();
        }
    }
    const int points = SizeInPoints(CapTextSize(info.Size));
    const float depth = points != 0 ? static_cast<float>(outline.Depth) / static_cast<float>(points) : 0.0f;
    Bitmap drawn;
    if (CallRender3DText(text, info.FontName.Get(), info.Color, points, info.Bold != 0, info.Italic != 0, depth,
                         static_cast<float>(outline.RotateX), static_cast<float>(outline.RotateY),
                         static_cast<float>(outline.RotateZ), sphereMap, outline.Lighting != 0, 1, mode,
                         sphereMap ? &texture : nullptr, drawn)
        && drawn.Format() == PixelFormat::pf32bit && !drawn.IsEmpty()) {
        target = std::move(drawn);
        return true;
    }
    // Flat text instead: the plain layout's coverage as the alpha of a
    // picture in the text colour.
    TTextLayerRcd flat = info;
    flat.Layout = 0;
    flat.Color = RgbColor(255, 255, 255);
    Bitmap coverage(1, 1, PixelFormat::pf8bit);
    if (!DrawTextLayer(text, flat, coverage, outline))
        return false;
    Bitmap picture(coverage.Width(), coverage.Height(), PixelFormat::pf32bit);
    if (picture.IsEmpty())
        return false;
    picture.Fill(info.Color);
    for (int y = 0; y < picture.Height(); ++y) {
        std::uint8_t* row = picture.ScanLine(y);
        const std::uint8_t* cov = coverage.ScanLine(y);
        for (int x = 0; x < picture.Width(); ++x)
            row[4 * x + 3] = cov[x];
    }
    target = std::move(picture);
    return true;
}

bool TkdImageVcl::RenderTextLayer(int index, const QRect* shown)
{
    if (!LayerUsable(index))
        return false;
    TkdLayer& layer = Layers[static_cast<std::size_t>(index)];
    CanReDraw = false;
    try {
        TTextLayerRcd copy = layer.TextInfo;
        copy.Size = CapTextSize(copy.Size);
        copy.Color = RgbColor(255, 255, 255);
        if (copy.Smooth > 3)
            copy.Smooth = 0;
        // Smoothed text is drawn k times its size and reduced. The drawing may
        // not pass MaxTextSize, so large text takes a smaller factor (down to
        // none) and still comes out at the size its record asks for.
        while (copy.Smooth > 0 && std::abs(std::int64_t(copy.Size)) * SmoothFactor(copy.Smooth) > MaxTextSize)
            --copy.Smooth;
        const int layout = copy.Layout;
        if (layout == 8 || layout == 9 || layout > 10) {
            // Nothing is drawn: the layer keeps its bitmaps.
            CanReDraw = true;
            return true;
        }
        if (layout == 4) {
            copy.Spacing = CapArcRadius(copy.Spacing);
            const int radius = High16(copy.Spacing) * SmoothFactor(copy.Smooth);
            copy.Spacing = Join16(Low16(copy.Spacing), radius);
        }
        if (layout == 5) {
            WriteBigEndian32(copy.Text + DocSizeOffset, ImageWidth);
            WriteBigEndian32(copy.Text + DocSizeOffset + 4, ImageHeight);
        }
        TTextOutlineRcd outline = layer.TextOutline;
        if (outline.Marker == TextOutlineMarker) {
            // A one-pixel patterned pen and a hatched brush would be lost by
            // the reduction.
            if (outline.PenStyle != 0 && outline.PenStyle != 6 && outline.PenWidth == 1)
                copy.Smooth = 0;
            if (outline.BrushStyle != 0 && outline.BrushStyle != 1)
                copy.Smooth = 0;
        }
        const QString text = TextOfRecord(copy);

        if (layout == 7) {
            copy.Color = layer.TextInfo.Color;
            if (copy.Size >= 100 && TextByteLength(copy) > 8 && copy.Smooth > 1)
                copy.Smooth = 1;
            const int k = SmoothFactor(copy.Smooth);
            copy.Size = static_cast<std::int32_t>(copy.Size * k);
            outline.Depth = ClampInt(static_cast<std::int64_t>(outline.Depth) * k);
            Bitmap drawn(1, 1, PixelFormat::pf32bit);
            if (!DrawTextLayer(text, copy, drawn, outline))
                return CanReDraw = true, false;
            Reduce(drawn, k);
            if (drawn.IsEmpty() || !ReplaceLayerPixels(index, drawn))
                return CanReDraw = true, false;
            layer.Kind = 1;
            // The picture is cut to its ink, and that to what shows of it.
            const QRect ink = CropRect(*layer.Alpha);
            const QRect kept = shown ? ShownPartOf(ink, *shown, layer.Left, layer.Top) : ink;
            *layer.Alpha = layer.Alpha->Copy(kept);
            *layer.Bitmap = layer.Bitmap->Copy(kept);
            TakePart(layer, kept.topLeft() - ink.topLeft(), ink.size());
            CanReDraw = true;
            return true;
        }

        const int k = SmoothFactor(copy.Smooth);
        copy.Size = static_cast<std::int32_t>(copy.Size * k);
        if (k > 1) {
            if (outline.Marker == TextOutlineMarker)
                outline.PenWidth = static_cast<std::uint8_t>(std::min(255, outline.PenWidth * k));
            outline.ArcSpacing = ClampInt16(static_cast<std::int64_t>(Low16(outline.ArcSpacing)) * k);
        }
        // Layers drawn the same way have the same coverage: the record and
        // outline as drawn (with the smoothing), the part of the layer asked
        // for (shown, from the layer's corner), the cropping and the size of
        // the document (on which placed characters stand). Of a document of
        // many such layers it is drawn once and shared.
        const std::int64_t facts[] = {k,
                                      CropTextLayers,
                                      ImageWidth,
                                      ImageHeight,
                                      shown != nullptr,
                                      shown ? shown->left() - std::int64_t(layer.Left) : 0,
                                      shown ? shown->top() - std::int64_t(layer.Top) : 0,
                                      shown ? shown->width() : 0,
                                      shown ? shown->height() : 0};
        const QByteArray key = QByteArray(reinterpret_cast<const char*>(&copy), sizeof copy) +
                               QByteArray(reinterpret_cast<const char*>(&outline), sizeof outline) +
                               QByteArray(reinterpret_cast<const char*>(facts), sizeof facts);
        Bitmap alpha;
        QRect kept;
        // Where the layer's pixels begin in the whole layer, and its size.
        QPoint moved;
        QSize whole;
        const auto drawCoverage = [&]() -> bool {
            const bool cropped = CropTextLayers && layout != 5;
            // Only text filled as runs of glyphs, or outlined with a solid pen
            // wider than a pixel, is drawn in part: thin and dashed pens, and the
            // glyphs arc and placed text set one by one about the drawing, may
            // fall on other pixels where a part ends. Such text is drawn whole and
            // cut to what shows before it is kept.
            const PenStyle pen = OutlinePenStyle(outline.PenStyle);
            const bool partOutline =
                outline.Marker != TextOutlineMarker || pen == PenStyle::Clear || (pen == PenStyle::Solid && outline.PenWidth > 1);
            const bool inPart = shown && partOutline && layout != 3 && layout != 4 && layout != 5;
            // The drawing is made in the document's kept drawing bitmap, whose
            // memory serves again when text of the same size is drawn next.
            Bitmap& drawing = textDrawing_;
            if (inPart && !cropped) {
                // The layer lies at the drawing's corner: the part of the drawing
                // under shown is asked for at once (k times its size; the
                // reduction keeps whole blocks only, as it does of the whole).
                const auto within = [&](std::int64_t v, std::int32_t origin) {
                    return static_cast<int>(std::clamp<std::int64_t>(v - origin, 0, MaxTextLayerSide)) * k;
                };
                const int x0 = within(shown->left(), layer.Left), y0 = within(shown->top(), layer.Top);
                const int x1 = within(std::int64_t(shown->left()) + shown->width(), layer.Left);
                const int y1 = within(std::int64_t(shown->top()) + shown->height(), layer.Top);
                if (drawing.Format() != PixelFormat::pf8bit)
                    drawing = Bitmap::Filled(1, 1, PixelFormat::pf8bit, 0);
                TTextDrawingPart part;
                part.Wanted = QRect(x0, y0, x1 - x0, y1 - y0);
                if (!DrawTextLayer(text, copy, drawing, outline, &part))
                    return false;
                whole = ReducedSize(part.Whole, k);
                if (ReducedSize(part.Made.size(), k).isEmpty()) {
                    // Nothing of it shows: one pixel of its corner is kept.
                    if (!DrawReducedPart(text, copy, outline, k, QRect(0, 0, 1, 1), drawing, alpha))
                        return false;
                } else {
                    if (k > 1) {
                        if (!BoxReduce(drawing, alpha, k))
                            return false;
                    } else {
                        alpha = drawing;
                    }
                    moved = part.Made.topLeft() / k;
                }
            } else if (inPart) {
                // The layer is the drawing's ink, found first.
                TTextDrawingPart measured;
                Bitmap none;
                if (!DrawTextLayer(text, copy, none, outline, &measured))
                    return false;
                const QSize reduced = ReducedSize(measured.Whole, k);
                if (reduced.isEmpty())
                    return false;
                // Layers of one text drawn the same way have the same ink: a
                // document of many such layers seeks it once.
                const QByteArray inkKey = QByteArray(reinterpret_cast<const char*>(&copy), sizeof copy) +
                                          QByteArray(reinterpret_cast<const char*>(&outline), sizeof outline) +
                                          QByteArray::number(k);
                QRect ink = textInk_;
                if (inkKey != textInkKey_) {
                    if (!InkOfDrawing(text, copy, outline, k, reduced, ink))
                        return false;
                    textInkKey_ = inkKey;
                    textInk_ = ink;
                }
                // What shows of it, in the same coordinates.
                const QRect part = ShownPartOf(ink, *shown, layer.Left, layer.Top);
                if (!DrawReducedPart(text, copy, outline, k, part, drawing, alpha))
                    return false;
                moved = part.topLeft() - ink.topLeft();
                whole = ink.size();
            } else {
                if (drawing.Format() != PixelFormat::pf8bit)
                    drawing = Bitmap::Filled(1, 1, PixelFormat::pf8bit, 0);
                if (!DrawTextLayer(text, copy, drawing, outline))
                    return false;
                if (k > 1) {
                    if (!BoxReduce(drawing, alpha, k))
                        return false;
                } else {
                    alpha = drawing;
                }
            }
            if (!KeptDrawing(drawing))
                drawing = Bitmap();
            if (k == 4)
                BrightenSmallText(alpha, SizeInPoints(CapTextSize(layer.TextInfo.Size)));
            if (alpha.IsEmpty())
                return false;
            kept = alpha.Image().rect();
            if (!inPart) {
                // The whole layer is the drawing or its ink; only what shows of
                // it is kept.
                const QRect base = cropped ? CropRect(alpha) : kept;
                kept = shown ? ShownPartOf(base, *shown, layer.Left, layer.Top) : base;
                moved = kept.topLeft() - base.topLeft();
                whole = base.size();
            }
            return true;
        };
        if (key == textCoverage_.Key) {
            alpha = textCoverage_.Alpha;
            kept = textCoverage_.Kept;
            moved = textCoverage_.Moved;
            whole = textCoverage_.Whole;
        } else {
            textCoverage_ = TTextCoverage();
            if (!drawCoverage())
                return CanReDraw = true, false;
            if (KeptDrawing(alpha))
                textCoverage_ = TTextCoverage{key, alpha, kept, moved, whole};
        }
        // The layer's bitmaps of the same size are written where they stand:
        // drawing the same text again takes no fresh memory for them.
        // The colour is a flat fill: text layers of one colour and size share
        // one bitmap (a write to a layer's colour copies it first), so many
        // layers of large text take fresh memory for it once.
        Bitmap& current = *layer.Bitmap;
        const PixelFormat format = textForPicture_ ? PixelFormat::pf8bit : PixelFormat::pf24bit;
        const auto fits = [&](const Bitmap& b) {
            return b.Width() == kept.width() && b.Height() == kept.height() && b.Format() == format;
        };
        if (fits(textColour_) && textColourOf_ == layer.TextInfo.Color) {
            current = textColour_;
        } else if (textForPicture_) {
            Bitmap colour = Bitmap::Filled(kept.width(), kept.height(), PixelFormat::pf8bit, 0);
            if (colour.IsEmpty())
                return CanReDraw = true, false;
            const TColor c = layer.TextInfo.Color;
            colour.SetPalette({qRgb(ColorRed(c), ColorGreen(c), ColorBlue(c))});
            current = std::move(colour);
            textColour_ = KeptDrawing(current) ? current : Bitmap();
            textColourOf_ = c;
        } else {
            if (!fits(current) || !current.Image().isDetached()) {
                Bitmap colour = Bitmap::Unfilled(kept.width(), kept.height(), PixelFormat::pf24bit);
                if (colour.IsEmpty())
                    return CanReDraw = true, false;
                current = std::move(colour);
            }
            current.Fill(layer.TextInfo.Color);
            textColour_ = KeptDrawing(current) ? current : Bitmap();
            textColourOf_ = layer.TextInfo.Color;
        }
        Bitmap& cover = *layer.Alpha;
        if (kept == alpha.Image().rect()) {
            cover = std::move(alpha);
        } else if (cover.Width() == kept.width() && cover.Height() == kept.height()
                   && cover.Format() == PixelFormat::pf8bit && cover.Image().isDetached()) {
            cover.SetPalette(alpha.Palette());
            // Read through a const view: the drawing may share its memory.
            const Bitmap& drawn = alpha;
            for (int y = 0; y < kept.height(); ++y)
                std::memcpy(cover.ScanLine(y), drawn.ScanLine(kept.top() + y) + kept.left(),
                            static_cast<std::size_t>(kept.width()));
        } else {
            cover = alpha.Copy(kept);
        }
        TakePart(layer, moved, whole);
        CanReDraw = true;
        return true;
    } catch (...) {
        CanReDraw = true;
        return false;
    }
}

bool TkdImageVcl::KeptDrawing(const Bitmap& drawing) const
{
    return keepTextDrawings_ || drawing.Image().sizeInBytes() <= KeptTextDrawingBytes;
}

void TkdImageVcl::ReadingTextLayers(bool reading, bool picture)
{
    keepTextDrawings_ = reading;
    textForPicture_ = reading && picture;
    // A colour drawn for the picture is not one for the view.
    if (textColour_.Format() != PixelFormat::pf24bit)
        textColour_ = Bitmap();
    if (reading)
        return;
    for (Bitmap* b : {&textDrawing_, &textColour_})
        if (!KeptDrawing(*b))
            *b = Bitmap();
    if (!KeptDrawing(textCoverage_.Alpha))
        textCoverage_ = TTextCoverage();
}
