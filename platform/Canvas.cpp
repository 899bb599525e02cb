/*
 * Draws lines, shapes, text and pictures on a bitmap with QPainter, one short-lived Session per
 * drawing call. The Session picks a device QPainter can draw on, and when it goes out of scope it
 * ends the painter and, if needed, turns the changed pixels back into palette indexes. Calls share
 * the current position, the pen, brush and font settings, Origin and a recorded text path. A path
 * goes through BeginPath, then TextOut, then one of the stroke calls, which uses it up. SetPixels
 * writes the bytes directly, without a Session.
 */
#include "platform/Canvas.h"

#include <QFontMetrics>
#include <QPainter>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>
#include <utility>

// One drawing call: a painter on the bitmap, or on a stand-in for an 8-bit
// bitmap, which QPainter cannot draw on directly. With the grey palette the
// stand-in is a grey image over the same bytes, so drawing lands in place.
// With another palette it is an RGB copy, and on the way out every pixel that
// changed takes the nearest palette entry.
class Canvas::Session {
public:
    Session(Bitmap& target, const QPoint& origin) : target_(target)
    {
        // The painter stays inactive for an empty bitmap, so Painter() gives nullptr and callers
        // draw nothing.
        if (target.IsEmpty())
            return;
        QImage& image = target.Image();
        if (target.Format() != PixelFormat::pf8bit) {
            painter_.begin(&image);
            // Callers draw in coordinates that include the origin; the shift makes the point at
            // origin land on pixel (0, 0).
            if (!origin.isNull())
                painter_.translate(-origin);
            return;
        }
        if (IsGrayPalette(target.Palette())) {
            std::uint8_t* bits = image.bits();
            // This image only borrows the target's bytes, so the target must keep its pixel
            // storage for as long as the session lives.
            device_ = QImage(bits, image.width(), image.height(), image.bytesPerLine(), QImage::Format_Grayscale8);
        } else {
            original_ = image.convertToFormat(QImage::Format_RGB32);
            // The drawn copy and the untouched original must stay separate, since the destructor
            // finds the changed pixels by comparing the two.
            device_ = original_.copy();
            writeBack_ = true;
        }
        device_.setDotsPerMeterX(image.dotsPerMeterX());
        device_.setDotsPerMeterY(image.dotsPerMeterY());
        painter_.begin(&device_);
        if (!origin.isNull())
            painter_.translate(-origin);
    }

    ~Session()
    {
        // The painter must finish before its pixels are read, and before device_ goes: device_ is
        // declared after painter_ and so is destroyed first.
        if (painter_.isActive())
            painter_.end();
        if (!writeBack_)
            return;
        // The palette is searched once per distinct new colour, not once per pixel.
        std::unordered_map<QRgb, std::uint8_t> cache;
        for (int y = 0; y < device_.height(); ++y) {
            const auto* drawn = reinterpret_cast<const QRgb*>(device_.constScanLine(y));
            const auto* before = reinterpret_cast<const QRgb*>(original_.constScanLine(y));
            std::uint8_t* dest = target_.ScanLine(y);
            for (int x = 0; x < device_.width(); ++x) {
                // An unchanged pixel keeps its index. If entries 3 and 7 hold the same colour, a 7
                // that was not drawn on stays 7 instead of turning into 3.
                if (drawn[x] == before[x])
                    continue;
                const QRgb key = drawn[x] | 0xFF000000u;
                auto it = cache.find(key);
                if (it == cache.end())
                    it = cache.emplace(key, static_cast<std::uint8_t>(target_.NearestPaletteIndex(key))).first;
                dest[x] = it->second;
            }
        }
    }

    // The painter points at this object's own device_, so a copied session could not work.
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // nullptr when there is nothing to draw on.
    QPainter* Painter() { return painter_.isActive() ? &painter_ : nullptr; }

private:
    Bitmap& target_;
    QPainter painter_;
    QImage device_;
    QImage original_;
    bool writeBack_ = false;
};

Canvas::Canvas(Bitmap& target) : target_(target) {}

void Canvas::ApplyPen(QPainter& painter) const
{
    if (Pen.Style == PenStyle::Clear) {
        painter.setPen(Qt::NoPen);
        return;
    }
    QPen pen(ColorToQColor(Pen.Color));
    switch (Pen.Style) {
    case PenStyle::Dash:
        pen.setStyle(Qt::DashLine);
        break;
    case PenStyle::Dot:
        pen.setStyle(Qt::DotLine);
        break;
    case PenStyle::DashDot:
        pen.setStyle(Qt::DashDotLine);
        break;
    case PenStyle::DashDotDot:
        pen.setStyle(Qt::DashDotDotLine);
        break;
    default:
        pen.setStyle(Qt::SolidLine);
        break;
    }
    // Width 0 is Qt's cosmetic pen, one pixel wide under any transform; widths of 0 or less end up
    // here too.
    if (Pen.Width <= 1) {
        // A one-pixel pen leaves out the last point of a line.
        pen.setWidth(0);
        // The flat cap is what drops the end point: a line from (0,0) to (5,0) colours x 0 to 4,
        // and the next one starts at 5.
        pen.setCapStyle(Qt::FlatCap);
        pen.setJoinStyle(Qt::MiterJoin);
    } else {
        pen.setWidth(Pen.Width);
        pen.setCapStyle(Qt::RoundCap);
        pen.setJoinStyle(Qt::RoundJoin);
    }
    painter.setPen(pen);
}

// The pattern styles paint only their lines and leave the pixels between them as they were; a
// style not listed fills solid.
void Canvas::ApplyBrush(QPainter& painter) const
{
    switch (Brush.Style) {
    case BrushStyle::Clear: painter.setBrush(Qt::NoBrush); break;
    case BrushStyle::Horizontal: painter.setBrush(QBrush(ColorToQColor(Brush.Color), Qt::HorPattern)); break;
    case BrushStyle::Vertical: painter.setBrush(QBrush(ColorToQColor(Brush.Color), Qt::VerPattern)); break;
    case BrushStyle::FDiagonal: painter.setBrush(QBrush(ColorToQColor(Brush.Color), Qt::FDiagPattern)); break;
    case BrushStyle::BDiagonal: painter.setBrush(QBrush(ColorToQColor(Brush.Color), Qt::BDiagPattern)); break;
    case BrushStyle::Cross: painter.setBrush(QBrush(ColorToQColor(Brush.Color), Qt::CrossPattern)); break;
    case BrushStyle::DiagCross: painter.setBrush(QBrush(ColorToQColor(Brush.Color), Qt::DiagCrossPattern)); break;
    default: painter.setBrush(ColorToQColor(Brush.Color)); break;
    }
}

void Canvas::MoveTo(int x, int y)
{
    penPos_ = QPoint(x, y);
}

// The position moves on even when nothing is drawn, so a chain of calls keeps its corners with a
// clear pen or an empty bitmap.
void Canvas::LineTo(int x, int y)
{
    const QPoint from = penPos_;
    penPos_ = QPoint(x, y);
    Session session(target_, Origin);
    QPainter* p = session.Painter();
    if (!p || Pen.Style == PenStyle::Clear)
        return;
    p->setRenderHint(QPainter::Antialiasing, Antialiased);
    ApplyPen(*p);
    p->drawLine(from, penPos_);
}

namespace {
// The corners of a shape, ordered; right and bottom exclusive.
QRect Normalized(int x1, int y1, int x2, int y2)
{
    // QRect counts both corner points as inside, hence the - 1. Corners (10,5) and (2,1) give x 2
    // to 9 and y 1 to 4, which is 8 x 4 pixels; equal x or y values give an empty rectangle.
    return QRect(QPoint(std::min(x1, x2), std::min(y1, y2)), QPoint(std::max(x1, x2) - 1, std::max(y1, y2) - 1));
}
// A shape with a pen covers the rectangle; the outline runs along its outer
// pixels. Without a pen the filled area is one pixel narrower and lower.
QRect OutlineRect(const QRect& area)
{
    // A one-pixel outline covers one column and one row more than the rectangle it follows. An
    // area 8 wide becomes 7, and the pen then colours all 8 columns.
    return QRect(area.left(), area.top(), area.width() - 1, area.height() - 1);
}
} // namespace

// The callback runs after pen and brush are set, so it may override them, and before the session's
// destructor brings the result into the bitmap. It is not called for an empty bitmap.
void Canvas::PaintShape(const std::function<void(QPainter&)>& draw)
{
    Session session(target_, Origin);
    QPainter* p = session.Painter();
    if (!p)
        return;
    p->setRenderHint(QPainter::Antialiasing, Antialiased);
    ApplyPen(*p);
    ApplyBrush(*p);
    draw(*p);
}

void Canvas::Rectangle(int x1, int y1, int x2, int y2)
{
    const QRect area = Normalized(x1, y1, x2, y2);
    if (area.isEmpty())
        return;
    Session session(target_, Origin);
    QPainter* p = session.Painter();
    if (!p)
        return;
    p->setRenderHint(QPainter::Antialiasing, Antialiased);
    // Rectangle(0, 0, 10, 10) without a pen fills columns 0 to 8; with a one-pixel pen the outline
    // reaches column 9.
    if (Pen.Style == PenStyle::Clear) {
        if (Brush.Style != BrushStyle::Clear)
            p->fillRect(OutlineRect(area), ColorToQColor(Brush.Color));
        return;
    }
    ApplyPen(*p);
    ApplyBrush(*p);
    p->drawRect(OutlineRect(area));
}

void Canvas::Ellipse(int x1, int y1, int x2, int y2)
{
    const QRect area = Normalized(x1, y1, x2, y2);
    if (area.isEmpty())
        return;
    PaintShape([&](QPainter& p) { p.drawEllipse(OutlineRect(area)); });
}

// The last point is joined to the first. Parts that the outline encloses an even number of times
// stay unfilled, such as the middle of a five-pointed star drawn in one stroke.
void Canvas::Polygon(const QVector<QPoint>& points)
{
    if (points.size() < 2)
        return;
    PaintShape([&](QPainter& p) {
        p.drawPolygon(points.constData(), static_cast<int>(points.size()), Qt::OddEvenFill);
    });
}

// Ignores the pen and fills the full width and height of rect, without the one-pixel cut that
// Rectangle makes.
void Canvas::FillRect(const QRect& rect)
{
    if (Brush.Style == BrushStyle::Clear || rect.isEmpty())
        return;
    Session session(target_, Origin);
    QPainter* p = session.Painter();
    if (!p)
        return;
    p->fillRect(rect.normalized(), ColorToQColor(Brush.Color));
}

// Drops any earlier path. While recording, TextOut adds outlines instead of drawing; the other
// drawing calls still paint at once. The winding rule keeps overlapping glyph parts filled where
// the odd-even default would leave holes.
void Canvas::BeginPath()
{
    recording_ = true;
    path_ = QPainterPath();
    path_.setFillRule(Qt::WindingFill);
}

void Canvas::EndPath()
{
    // The path itself is kept for the stroke call that follows.
    recording_ = false;
}

void Canvas::StrokePath()
{
    recording_ = false;
    // Taking the path out leaves an empty one, so a second stroke call draws nothing until text is
    // recorded again.
    const QPainterPath path = std::exchange(path_, QPainterPath());
    PaintShape([&](QPainter& p) {
        // Replaces the brush PaintShape has just set, so only the outline is drawn.
        p.setBrush(Qt::NoBrush);
        p.drawPath(path);
    });
}

void Canvas::StrokeAndFillPath()
{
    recording_ = false;
    const QPainterPath path = std::exchange(path_, QPainterPath());
    PaintShape([&](QPainter& p) { p.drawPath(path); });
}

QFont Canvas::ResolvedFont() const
{
    QFont font = Font;
    if (font.pixelSize() <= 0) {
        // Qt reports a point size of -1 for a font sized in pixels, and 9 points stand in for any
        // size not above 0. At 96 pixels per inch 9 points give 12 pixels and 10 points give 13,
        // whatever resolution the bitmap names.
        const double points = font.pointSizeF() > 0 ? font.pointSizeF() : 9.0;
        font.setPixelSize(std::max(1, static_cast<int>(std::lround(points * 96.0 / 72.0))));
    }
    // Characters advance by their own widths, as TextWidth measures them.
    font.setKerning(false);
    if (LetterSpacing != 0)
        font.setLetterSpacing(QFont::AbsoluteSpacing, LetterSpacing);
    return font;
}

int Canvas::TextWidth(const QString& text) const
{
    return QFontMetrics(ResolvedFont()).horizontalAdvance(text);
}

// The height of one line in this font, the same for every text.
int Canvas::TextHeight(const QString& text) const
{
    Q_UNUSED(text);
    return QFontMetrics(ResolvedFont()).height();
}

QPainterPath Canvas::TextPath(int x, int y, const QString& text) const
{
    const QFont font = ResolvedFont();
    QPainterPath path;
    // addText places the baseline, so moving down by the ascent puts the top of the text at y.
    path.addText(QPointF(0, QFontMetrics(font).ascent()), font, text);
    QTransform transform;
    // Qt applies the later call to the points first: the text turns about its own top left corner
    // and is then moved to (x, y). The escapement is in tenths of a degree, counterclockwise, so
    // 900 makes the text run upwards.
    transform.translate(x, y);
    transform.rotate(-FontEscapement / 10.0);
    return transform.map(path);
}

void Canvas::TextOut(int x, int y, const QString& text)
{
    const QFont font = ResolvedFont();
    const QFontMetrics metrics(font);
    const int width = metrics.horizontalAdvance(text);
    // Advances by the unrotated width, also while recording or when there is nothing to draw on.
    penPos_ = QPoint(x + width, y);
    // Origin is left out here, because the session that later strokes the path applies it.
    if (recording_) {
        path_.addPath(TextPath(x, y, text));
        return;
    }
    Session session(target_, Origin);
    QPainter* p = session.Painter();
    if (!p)
        return;
    // The same order as in TextPath, so drawn and recorded text fall on the same place.
    p->translate(x, y);
    p->rotate(-FontEscapement / 10.0);
    if (Brush.Style != BrushStyle::Clear)
        p->fillRect(QRect(0, 0, width, metrics.height()), ColorToQColor(Brush.Color));
    p->setFont(font);
    p->setPen(ColorToQColor(FontColor));
    p->drawText(QPointF(0, metrics.ascent()), text);
}

void Canvas::StretchDraw(const QRect& dest, const Bitmap& source, StretchMode mode)
{
    if (source.IsEmpty() || dest.width() <= 0 || dest.height() <= 0)
        return;
    const bool scaled = dest.width() != source.Width() || dest.height() != source.Height();
    QImage image;
    if (source.Format() == PixelFormat::pf32bit && target_.Format() == PixelFormat::pf32bit) {
        // Between two 32-bit bitmaps the fourth byte is carried over with the colours.
        image = source.Image();
    } else if (source.Format() == PixelFormat::pf32bit && scaled && mode == StretchMode::Smooth) {
        // The colours as stored, whatever the alpha says: smooth scaling of an
        // opaque picture reads the colours alone and gives an opaque picture,
        // so the pixels are read where they lie instead of being copied.
        const QImage& stored = source.Image();
        // The wrapper borrows the source's bytes; the smooth scaling below replaces it with an
        // image of its own before any painting starts.
        image = QImage(stored.constBits(), stored.width(), stored.height(), stored.bytesPerLine(),
                       QImage::Format_RGB32);
    } else if (source.Format() == PixelFormat::pf32bit) {
        // The colours as stored, whatever the alpha says.
        image = source.Image().copy();
        for (int y = 0; y < image.height(); ++y) {
            auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
            // Format_RGB32 expects 0xFF in the fourth byte: 0x00336699 becomes 0xFF336699. The
            // loop works on a copy, so the source keeps its alpha.
            for (int x = 0; x < image.width(); ++x)
                row[x] |= 0xFF000000u;
        }
        image.reinterpretAsFormat(QImage::Format_RGB32);
    } else {
        image = source.ToQImage();
    }
    if (scaled && mode == StretchMode::Smooth)
        image = image.scaled(dest.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);

    Session session(target_, Origin);
    QPainter* p = session.Painter();
    if (!p)
        return;
    // Source mode replaces the target's pixels, alpha included, instead of blending over them.
    p->setCompositionMode(QPainter::CompositionMode_Source);
    // A smooth picture already has its final size here, so any stretching left is for the nearest
    // mode, which must not mix pixels.
    p->setRenderHint(QPainter::SmoothPixmapTransform, false);
    p->drawImage(dest, image);
}

void Canvas::Draw(int x, int y, const Bitmap& source)
{
    StretchDraw(QRect(x, y, source.Width(), source.Height()), source, StretchMode::Nearest);
}

namespace {
// The level a pen stores for a colour on a grey image: it weighs the
// channels by their light, which qGray does not.
std::uint8_t PaintedGreyLevel(const QColor& color)
{
    // Lets QPainter do the conversion on a single pixel and reads the result, so SetPixels matches
    // what a drawn line would leave.
    QImage one(1, 1, QImage::Format_Grayscale8);
    one.fill(0);
    QPainter painter(&one);
    painter.setPen(QPen(color, 0));
    painter.drawLine(QPoint(0, 0), QPoint(1, 0));
    painter.end();
    return one.constScanLine(0)[0];
}
} // namespace

void Canvas::SetPixels(const QRect& rect, TColor color)
{
    // Shifts by Origin as a session does, then clips, which the direct writes below rely on. With
    // Origin (10, 0), x 8 to 12 becomes -2 to 2 and is cut to 0 to 2.
    const QRect area = rect.normalized().translated(-Origin) & QRect(0, 0, target_.Width(), target_.Height());
    if (area.isEmpty())
        return;
    const int r = ColorRed(color), g = ColorGreen(color), b = ColorBlue(color);
    const int bpp = target_.BytesPerPixel();
    // Bytes in stored order: 24-bit pixels take the first three, 32-bit ones also the opaque
    // fourth, 8-bit ones only the first, which is replaced below by an index.
    std::uint8_t pixel[4] = {static_cast<std::uint8_t>(b), static_cast<std::uint8_t>(g), static_cast<std::uint8_t>(r),
                             0xFF};
    if (target_.Format() == PixelFormat::pf8bit) {
        // The byte a painter would leave: the grey level with the grey
        // palette, else the nearest palette entry.
        const QVector<QRgb> palette = target_.Palette();
        // A grey whose own index holds that same grey needs no search: level 128 is stored as 128
        // when entry 128 is that grey. The masks leave the palette's alpha out of the comparison.
        if (r == g && g == b && (palette[r] & 0x00FFFFFF) == (qRgb(r, r, r) & 0x00FFFFFF))
            pixel[0] = static_cast<std::uint8_t>(r);
        else if (IsGrayPalette(palette))
            pixel[0] = PaintedGreyLevel(ColorToQColor(color));
        else
            pixel[0] = static_cast<std::uint8_t>(target_.NearestPaletteIndex(qRgb(r, g, b)));
    }
    for (int y = area.top(); y <= area.bottom(); ++y) {
        std::uint8_t* row = target_.ScanLine(y);
        for (int x = area.left(); x <= area.right(); ++x) {
            std::memcpy(row + x * bpp, pixel, static_cast<size_t>(bpp));
        }
    }
}
