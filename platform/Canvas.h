#pragma once
// Drawing on a Bitmap with the rules the pictures were made with: rectangles
// and ellipses exclude their right and bottom edge, a line leaves out its last
// point, text is placed by the top-left corner of its cell and fills its cell
// with the brush unless the brush is clear, fonts rotate counter-clockwise by an
// escapement in tenths of a degree.
//
// Each call draws at once, so ScanLine sees the result right after the call.
// On an 8-bit bitmap with the grey palette the colour (v, v, v) is written as
// byte v (other colours as their luminance); with another palette each drawn
// pixel takes the nearest palette entry.
#include "platform/Bitmap.h"
#include "platform/DelphiMath.h"

#include <QFont>
#include <QPainterPath>
#include <QPoint>
#include <QRect>
#include <QRegion>
#include <QString>
#include <QVector>

#include <functional>
#include <optional>

class QPainter;

enum class PenStyle { Solid, Dash, Dot, DashDot, DashDotDot, Clear };
// Solid, clear, then the six hatch patterns in their Windows order: lines
// across, down, falling diagonal, rising diagonal, cross and diagonal cross.
enum class BrushStyle { Solid, Clear, Horizontal, Vertical, FDiagonal, BDiagonal, Cross, DiagCross };
enum class StretchMode { Nearest, Smooth };

struct CanvasPen {
    TColor Color = RgbColor(0, 0, 0);
    int Width = 1;
    PenStyle Style = PenStyle::Solid;
};

struct CanvasBrush {
    TColor Color = RgbColor(255, 255, 255);
    BrushStyle Style = BrushStyle::Solid;
};

// The rectangle with the given left, top and exclusive right and bottom edges.
inline QRect RectLTRB(int left, int top, int right, int bottom)
{
    return QRect(left, top, right - left, bottom - top);
}

class Canvas {
public:
    // The bitmap must outlive the canvas.
    explicit Canvas(Bitmap& target);

    CanvasPen Pen;
    CanvasBrush Brush;
    // The font; a point size is taken at 96 dots per inch.
    QFont Font;
    TColor FontColor = RgbColor(0, 0, 0);
    // Text angle in tenths of a degree, counter-clockwise.
    int FontEscapement = 0;
    // Extra pixels after every character of a text.
    int LetterSpacing = 0;
    // Smooth edges for lines and shapes (text is always smoothed unless the
    // font asks otherwise).
    bool Antialiased = false;
    // The point of the drawing that lands on the bitmap's top-left pixel: a
    // bitmap that holds only a part of a larger drawing is drawn on with the
    // drawing's own coordinates.
    QPoint Origin;

    void MoveTo(int x, int y);
    // Draws from the pen position to (x, y), leaving out (x, y) itself.
    void LineTo(int x, int y);
    QPoint PenPos() const { return penPos_; }

    // Outline with the pen, inside with the brush; right and bottom excluded.
    void Rectangle(int x1, int y1, int x2, int y2);
    void Ellipse(int x1, int y1, int x2, int y2);
    // Alternate (even-odd) filling.
    void Polygon(const QVector<QPoint>& points);
    // Fills the pixels of the rectangle with the brush.
    void FillRect(const QRect& rect);

    // A path bracket: between BeginPath and EndPath, TextOut draws nothing and
    // adds the outline of its text to the recorded path instead. StrokePath
    // outlines the recorded path with the pen; StrokeAndFillPath also fills it
    // with the brush (winding rule, so overlapping glyphs stay filled). Both
    // forget the path.
    void BeginPath();
    void EndPath();
    bool InPath() const { return recording_; }
    const QPainterPath& RecordedPath() const { return path_; }
    void StrokePath();
    void StrokeAndFillPath();

    // Text with the top-left corner of its cell at (x, y); moves the pen
    // position to the end of the text.
    void TextOut(int x, int y, const QString& text);
    int TextWidth(const QString& text) const;
    int TextHeight(const QString& text) const;
    // The outline of the text as TextOut would place it.
    QPainterPath TextPath(int x, int y, const QString& text) const;
    // The font as drawn: point sizes turned into pixels, letter spacing applied.
    QFont ResolvedFont() const;

    // Copies the source pixels into the rectangle, scaled. Alpha is copied
    // only from a 32-bit source to a 32-bit target; otherwise the target
    // gets the source's colours, opaque.
    void StretchDraw(const QRect& dest, const Bitmap& source, StretchMode mode = StretchMode::Nearest);
    void Draw(int x, int y, const Bitmap& source);

    // Sets the pixels of the rectangle to the colour, within the bitmap, as a painter would store them, but without one: per-pixel
    // drawing and long one-pixel lines cost a painter far more.
    void SetPixels(const QRect& rect, TColor color);
    void SetPixel(int x, int y, TColor color) { SetPixels(QRect(x, y, 1, 1), color); }

private:
    class Session;
    void ApplyPen(QPainter& painter) const;
    void ApplyBrush(QPainter& painter) const;
    // Draws a shape with the pen and the brush, antialiased as set.
    void PaintShape(const std::function<void(QPainter&)>& draw);

    Bitmap& target_;
    QPoint penPos_;
    bool recording_ = false;
    QPainterPath path_;
};
