/*
 * Draws on bitmaps of 8, 24 and 32 bits per pixel and checks what the drawing leaves behind:
 * colours, raw bytes, the pen position, font measurements and recorded paths. A test puts a Canvas
 * over a Bitmap, sets its pen, brush and font fields, draws, then reads the same Bitmap back.
 * Pixel and InkBounds read it as shown colours, while ScanLine gives the stored bytes, needed for
 * palette indexes and alpha. Several tests rely on a new bitmap being white. The path tests need
 * BeginPath, TextOut and EndPath in that order before a stroke or fill call.
 */
#include "platform/Canvas.h"

#include <gtest/gtest.h>

#include <QFontDatabase>

#include <cstring>

namespace {

TColor Pixel(const Bitmap& bmp, int x, int y)
{
    // The whole bitmap is converted for one pixel, which suits single checks; InkBounds converts
    // once for its loop. QColor made from a QRgb drops alpha, so the comparisons see colour only.
    return QColorToColor(QColor(bmp.ToQImage().pixel(x, y)));
}

const TColor White = RgbColor(255, 255, 255);
const TColor Black = RgbColor(0, 0, 0);
const TColor Red = RgbColor(255, 0, 0);
const TColor Blue = RgbColor(0, 0, 255);

// The bounding box of pixels that differ from white; empty when none do.
QRect InkBounds(const Bitmap& bmp)
{
    // The mask 0xFFFFFF in the loop below cuts off alpha, so a white pixel counts as blank however
    // transparent it is.
    const QImage shown = bmp.ToQImage();
    // Starts as a null rectangle. Uniting that with the first inked pixel gives just that pixel,
    // and without ink it stays empty, which callers test with isEmpty().
    QRect bounds;
    for (int y = 0; y < bmp.Height(); ++y)
        for (int x = 0; x < bmp.Width(); ++x)
            if ((shown.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF)
                bounds |= QRect(x, y, 1, 1);
    return bounds;
}

// The size is set in pixels, not points, so the expected measurements don't depend on a screen
// resolution. Qt silently substitutes another font when this family isn't installed, and then the
// text checks run on different glyphs.
QFont ChineseFont(int pixelSize)
{
    QFont font(QStringLiteral("WenQuanYi Micro Hei"));
    font.setPixelSize(pixelSize);
    return font;
}

} // namespace

TEST(Canvas, RectangleExcludesRightAndBottomEdge)
{
    for (PixelFormat format : {PixelFormat::pf24bit, PixelFormat::pf32bit}) {
        Bitmap bmp(20, 20, format);
        Canvas canvas(bmp);
        canvas.Pen.Color = Black;
        canvas.Brush.Color = Red;
        // Right and bottom are exclusive: columns 2 to 9 and rows 3 to 7, so 8 by 5 pixels. The
        // pen takes the outermost ring, leaving the brush columns 3 to 8 and rows 4 to 6.
        canvas.Rectangle(2, 3, 10, 8);
        EXPECT_EQ(Pixel(bmp, 2, 3), Black);
        EXPECT_EQ(Pixel(bmp, 9, 3), Black);
        EXPECT_EQ(Pixel(bmp, 9, 7), Black);
        EXPECT_EQ(Pixel(bmp, 2, 7), Black);
        EXPECT_EQ(Pixel(bmp, 5, 5), Red);
        EXPECT_EQ(Pixel(bmp, 3, 4), Red);
        EXPECT_EQ(Pixel(bmp, 8, 6), Red);
        EXPECT_EQ(Pixel(bmp, 10, 5), White);
        EXPECT_EQ(Pixel(bmp, 5, 8), White);
        EXPECT_EQ(Pixel(bmp, 1, 3), White);
        EXPECT_EQ(Pixel(bmp, 2, 2), White);
        EXPECT_EQ(InkBounds(bmp), QRect(2, 3, 8, 5));
        if (format == PixelFormat::pf32bit) {
            // Byte 3 of the four-byte pixel at (5, 5) is its alpha; filling must leave the pixel
            // opaque.
            EXPECT_EQ(bmp.ScanLine(5)[5 * 4 + 3], 255);
        }
    }
}

TEST(Canvas, ShapesWithoutPenAndFillRect)
{
    Bitmap bmp(20, 20);
    Canvas canvas(bmp);
    canvas.Pen.Style = PenStyle::Clear;
    canvas.Brush.Color = Blue;
    canvas.Rectangle(2, 2, 10, 10);  // one pixel less in each direction without a pen
    // Columns and rows 2 to 8 are filled: 10 - 2 - 1 = 7.
    EXPECT_EQ(InkBounds(bmp), QRect(2, 2, 7, 7));

    bmp.Fill(White);
    // FillRect doesn't lose that extra pixel: 9 - 4 = 5 wide and 7 - 5 = 2 high, also with the pen
    // clear.
    canvas.FillRect(RectLTRB(4, 5, 9, 7));
    EXPECT_EQ(InkBounds(bmp), QRect(4, 5, 5, 2));
    EXPECT_EQ(Pixel(bmp, 4, 5), Blue);

    bmp.Fill(White);
    // The colour is still Blue here; the Clear style alone has to stop the fill.
    canvas.Brush.Style = BrushStyle::Clear;
    canvas.FillRect(QRect(0, 0, 20, 20));
    EXPECT_TRUE(InkBounds(bmp).isEmpty());
}

TEST(Canvas, LineLeavesOutItsLastPoint)
{
    Bitmap bmp(20, 5);
    Canvas canvas(bmp);
    canvas.MoveTo(2, 2);
    canvas.LineTo(12, 2);
    // The pen position moves to the end point although that pixel isn't painted. Columns 2 to 11
    // are inked, ten in all.
    EXPECT_EQ(canvas.PenPos(), QPoint(12, 2));
    EXPECT_EQ(InkBounds(bmp), QRect(2, 2, 10, 1));
    // The second line starts on the pixel the first left out, so joined lines paint their shared
    // corner once. It covers rows 2 and 3 and in turn leaves out row 4.
    canvas.LineTo(12, 4);
    EXPECT_EQ(Pixel(bmp, 12, 2), Black);
    EXPECT_EQ(Pixel(bmp, 12, 3), Black);
    EXPECT_EQ(Pixel(bmp, 12, 4), White);
}

TEST(Canvas, EllipseAndPolygonFillTheirInside)
{
    Bitmap bmp(30, 30);
    Canvas canvas(bmp);
    canvas.Brush.Color = Red;
    // The ellipse touches all four sides of its box, columns and rows 0 to 29, while the corners
    // lie outside the curve and stay white.
    canvas.Ellipse(0, 0, 30, 30);
    EXPECT_EQ(Pixel(bmp, 15, 15), Red);
    EXPECT_EQ(Pixel(bmp, 1, 1), White);
    EXPECT_EQ(Pixel(bmp, 28, 28), White);
    EXPECT_EQ(InkBounds(bmp), QRect(0, 0, 30, 30));

    bmp.Fill(White);
    // The polygon closes itself; the first point isn't repeated. Its slanted side is x + y = 30,
    // so (8, 8) with sum 16 is inside and (22, 22) with sum 44 is outside.
    canvas.Polygon({QPoint(5, 5), QPoint(25, 5), QPoint(5, 25)});
    EXPECT_EQ(Pixel(bmp, 8, 8), Red);
    EXPECT_EQ(Pixel(bmp, 22, 22), White);
}

TEST(Canvas, EightBitGreyBitmapTakesTheGreyLevelAsByte)
{
    Bitmap mask(16, 16, PixelFormat::pf8bit);
    // With this palette a byte equals its grey level, so the checks below can read ScanLine
    // directly. It's set before Fill, so that black is looked up in the grey palette.
    ApplyGrayPalette(mask);
    mask.Fill(Black);
    ASSERT_EQ(mask.ScanLine(0)[0], 0);
    Canvas canvas(mask);
    canvas.Brush.Color = RgbColor(128, 128, 128);
    // QRect takes a width and height, so this covers 2 to 5 and leaves 6 alone. Rectangle below
    // takes edges instead: 8 to 11, with 12 outside.
    canvas.FillRect(QRect(2, 2, 4, 4));
    EXPECT_EQ(mask.ScanLine(2)[2], 128);
    EXPECT_EQ(mask.ScanLine(5)[5], 128);
    EXPECT_EQ(mask.ScanLine(6)[6], 0);
    canvas.Pen.Color = RgbColor(255, 255, 255);
    canvas.Brush.Color = RgbColor(200, 200, 200);
    canvas.Rectangle(8, 8, 12, 12);
    EXPECT_EQ(mask.ScanLine(8)[8], 255);
    EXPECT_EQ(mask.ScanLine(9)[9], 200);
    EXPECT_EQ(mask.ScanLine(12)[12], 0);
    // Levels next to both ends and one in between must arrive as the exact byte, with no rounding
    // to a neighbour. Row 15 is clear of the earlier shapes.
    for (int v : {1, 77, 254}) {
        canvas.Brush.Color = RgbColor(v, v, v);
        canvas.FillRect(QRect(0, 15, 16, 1));
        EXPECT_EQ(mask.ScanLine(15)[3], v);
    }
}

TEST(Canvas, EightBitPalettePicturesTakeTheNearestEntryOnlyWhereDrawn)
{
    // Entries 0 and 5 are both black: untouched pixels must keep their own index.
    QVector<QRgb> palette(256, qRgb(0, 0, 0));
    // Only entries 1 and 2 differ from black, so a pixel's colour can't tell index 5 from index 0;
    // the test must look at the indexes.
    palette[1] = qRgb(255, 0, 0);
    palette[2] = qRgb(255, 255, 255);
    Bitmap bmp(8, 1, PixelFormat::pf8bit);
    bmp.SetPalette(palette);
    for (int x = 0; x < 8; ++x)
        bmp.ScanLine(0)[x] = x < 4 ? 5 : 2;
    Canvas canvas(bmp);
    // This colour isn't in the palette. Its squared distance to red is 15² + 10² + 10² = 425, to
    // black 57800 and to white 120275, so entry 1 is nearest.
    canvas.Brush.Color = RgbColor(240, 10, 10);
    canvas.FillRect(QRect(6, 0, 2, 1));
    const std::uint8_t* row = bmp.ScanLine(0);
    // Converting the whole row to colours and back could turn this 5 into another black entry such
    // as 0. Only pixels 6 and 7 may change.
    EXPECT_EQ(row[0], 5);
    EXPECT_EQ(row[5], 2);
    EXPECT_EQ(row[6], 1);
    EXPECT_EQ(row[7], 1);
}

TEST(Canvas, TextDrawsInkInsideItsCellAndFillsTheCellWhenOpaque)
{
    Bitmap bmp(200, 80);
    Canvas canvas(bmp);
    canvas.Font = ChineseFont(24);
    canvas.Brush.Style = BrushStyle::Clear;
    const QString text = QStringLiteral("电子相册 Ab");
    const int w = canvas.TextWidth(text);
    const int h = canvas.TextHeight(text);
    // Loose limits, since exact widths depend on the font; four ideographs at 24 pixels are well
    // over 60 together.
    EXPECT_GT(w, 60);
    EXPECT_GE(h, 24);
    canvas.TextOut(10, 20, text);
    // TextOut moves the pen right by the measured width and keeps y, so a following text could
    // continue there.
    EXPECT_EQ(canvas.PenPos(), QPoint(10 + w, 20));
    const QRect ink = InkBounds(bmp);
    ASSERT_FALSE(ink.isEmpty());
    // (10, 20) is the top left corner of the text cell, not a point on the baseline, so all ink
    // must lie below and to the right of it.
    EXPECT_TRUE(QRect(10, 20, w, h).contains(ink)) << ink.x() << "," << ink.y() << " " << ink.width() << "x"
                                                   << ink.height();
    EXPECT_GT(ink.width(), w / 2);

    bmp.Fill(White);
    canvas.Brush.Style = BrushStyle::Solid;
    canvas.Brush.Color = Blue;
    canvas.TextOut(10, 20, text);
    // The brush fills exactly the measured cell, so TextWidth and TextHeight must agree with what
    // TextOut paints.
    EXPECT_EQ(InkBounds(bmp), QRect(10, 20, w, h));
    EXPECT_EQ(Pixel(bmp, 10, 20), Blue);
}

TEST(Canvas, RotatedTextRunsCounterClockwise)
{
    Bitmap bmp(100, 200);
    Canvas canvas(bmp);
    canvas.Font = ChineseFont(20);
    canvas.Brush.Style = BrushStyle::Clear;
    canvas.FontEscapement = 900;  // 90 degrees: the text runs upwards from (x, y)
    const QString text = QStringLiteral("相册相册");
    const int w = canvas.TextWidth(text);
    const int h = canvas.TextHeight(text);
    canvas.TextOut(30, 150, text);
    const QRect ink = InkBounds(bmp);
    ASSERT_FALSE(ink.isEmpty());
    // Turned by 90 degrees about (30, 150), the cell reaches w pixels up and h pixels to the
    // right. One spare pixel each way allows for rounding.
    EXPECT_TRUE(QRect(30, 150 - w, h + 1, w + 1).contains(ink));
    EXPECT_GT(ink.height(), ink.width());

    // TextPath takes the same position and must apply the same turn; an unturned outline would run
    // right from (30, 150), while the ink lies above it.
    const QPainterPath path = canvas.TextPath(30, 150, text);
    EXPECT_FALSE(path.isEmpty());
    EXPECT_GT(path.boundingRect().intersected(QRectF(ink)).width(), 0);
}

TEST(Canvas, LetterSpacingAddsToEveryCharacter)
{
    Bitmap bmp(10, 10);
    Canvas canvas(bmp);
    canvas.Font = ChineseFont(16);
    const QString text = QStringLiteral("相册ab");
    const int plain = canvas.TextWidth(text);
    canvas.LetterSpacing = 5;
    // The last character gets its spacing too: four characters at 5 give 20 more pixels. size()
    // counts UTF-16 units, which here equal characters.
    EXPECT_EQ(canvas.TextWidth(text), plain + 5 * text.size());
}

TEST(Canvas, PointSizesAreTakenAt96Dpi)
{
    Bitmap bmp(10, 10);
    Canvas canvas(bmp);
    canvas.Font = QFont(QStringLiteral("WenQuanYi Micro Hei"));
    canvas.Font.setPointSize(9);
    // A point is 1/72 inch, so 9 * 96 / 72 = 12 pixels.
    EXPECT_EQ(canvas.ResolvedFont().pixelSize(), 12);
}

TEST(Canvas, TextOnGreyMaskAndOutlinePath)
{
    Bitmap mask(120, 40, PixelFormat::pf8bit);
    ApplyGrayPalette(mask);
    mask.Fill(Black);
    Canvas canvas(mask);
    canvas.Font = ChineseFont(28);
    canvas.Brush.Style = BrushStyle::Clear;
    canvas.FontColor = White;
    canvas.TextOut(2, 2, QStringLiteral("相册"));
    // Counts only fully white pixels, so partly covered glyph edges don't help to reach the limit.
    int inked = 0;
    for (int y = 0; y < mask.Height(); ++y)
        for (int x = 0; x < mask.Width(); ++x)
            inked += mask.ScanLine(y)[x] == 255;
    EXPECT_GT(inked, 30);

    // The outline drawn as a path covers the same place as the text.
    Bitmap shape(120, 40, PixelFormat::pf8bit);
    ApplyGrayPalette(shape);
    shape.Fill(Black);
    Canvas shapeCanvas(shape);
    shapeCanvas.Font = canvas.Font;
    // Without a pen, StrokeAndFillPath only fills; a stroke would widen the glyphs beyond the text
    // they're compared with.
    shapeCanvas.Pen.Style = PenStyle::Clear;
    shapeCanvas.Brush.Color = White;
    shapeCanvas.BeginPath();
    shapeCanvas.TextOut(2, 2, QStringLiteral("相册"));
    shapeCanvas.EndPath();
    shapeCanvas.StrokeAndFillPath();
    // Text levels from 64 to 128 under the path count in neither sum, which tolerates differing
    // edges. With both = 200, pathOnly must stay below 200 / 10 + 3 = 23.
    int both = 0, pathOnly = 0;
    for (int y = 0; y < shape.Height(); ++y)
        for (int x = 0; x < shape.Width(); ++x) {
            const bool inPath = shape.ScanLine(y)[x] == 255;
            both += inPath && mask.ScanLine(y)[x] > 128;
            pathOnly += inPath && mask.ScanLine(y)[x] < 64;
        }
    EXPECT_GT(both, 30);
    EXPECT_LT(pathOnly, both / 10 + 3);
}

TEST(Canvas, StretchDrawAndDrawCopyPixels)
{
    Bitmap source(2, 2, PixelFormat::pf32bit);
    const TColor colours[4] = {Red, Blue, RgbColor(0, 255, 0), Black};
    for (int i = 0; i < 4; ++i) {
        // Index i goes to row i / 2 and column i % 2, giving red and blue above green and black.
        // The bytes are blue, green, red, alpha.
        std::uint8_t* p = source.ScanLine(i / 2) + (i % 2) * 4;
        p[0] = static_cast<std::uint8_t>(ColorBlue(colours[i]));
        p[1] = static_cast<std::uint8_t>(ColorGreen(colours[i]));
        p[2] = static_cast<std::uint8_t>(ColorRed(colours[i]));
        p[3] = 0;  // transparent: copies keep the colours all the same
    }

    Bitmap dest(8, 8);
    Canvas canvas(dest);
    // Doubling without blending turns each source pixel into a 2 by 2 block; black, i = 3, fills
    // (2, 2) to (3, 3).
    canvas.StretchDraw(QRect(0, 0, 4, 4), source, StretchMode::Nearest);
    for (int i = 0; i < 4; ++i) {
        const int x0 = (i % 2) * 2, y0 = (i / 2) * 2;
        for (int dy = 0; dy < 2; ++dy)
            for (int dx = 0; dx < 2; ++dx)
                EXPECT_EQ(Pixel(dest, x0 + dx, y0 + dy), colours[i]) << i;
    }
    EXPECT_EQ(Pixel(dest, 4, 4), White);

    canvas.StretchDraw(QRect(0, 0, 8, 8), source, StretchMode::Smooth);
    const TColor corner = Pixel(dest, 0, 0);
    EXPECT_GT(ColorRed(corner), 200);
    // (3, 3) lies just beside the point where the four enlarged colours meet, so a smooth stretch
    // must mix red and blue into it.
    const TColor middle = Pixel(dest, 3, 3);
    EXPECT_NE(middle, Red);  // blended with its neighbours
    EXPECT_GT(ColorRed(middle), 0);
    EXPECT_GT(ColorBlue(middle), 0);

    dest.Fill(White);
    canvas.Draw(5, 6, source);
    EXPECT_EQ(Pixel(dest, 5, 6), Red);
    EXPECT_EQ(Pixel(dest, 6, 7), Black);
    EXPECT_EQ(InkBounds(dest), QRect(5, 6, 2, 2));

    Bitmap dest32(4, 4, PixelFormat::pf32bit);
    Canvas canvas32(dest32);
    canvas32.Draw(0, 0, source);
    EXPECT_EQ(dest32.ScanLine(0)[2], 255);
    EXPECT_EQ(dest32.ScanLine(0)[3], 0);   // 32 to 32 bits: alpha copied
    // Pixel (0, 3) lies outside the 2 by 2 copy and keeps the opaque alpha of a new bitmap.
    EXPECT_EQ(dest32.ScanLine(3)[3], 255);

    Bitmap mask(4, 4, PixelFormat::pf8bit);
    ApplyGrayPalette(mask);
    Bitmap grey(1, 1, PixelFormat::pf8bit);
    ApplyGrayPalette(grey);
    grey.ScanLine(0)[0] = 90;
    Canvas maskCanvas(mask);
    // A single source pixel has no neighbours to blend with, so its byte 90 must arrive unchanged
    // in columns and rows 1 and 2, while (3, 3) stays white.
    maskCanvas.StretchDraw(QRect(1, 1, 2, 2), grey, StretchMode::Smooth);
    EXPECT_EQ(mask.ScanLine(1)[1], 90);
    EXPECT_EQ(mask.ScanLine(2)[2], 90);
    EXPECT_EQ(mask.ScanLine(3)[3], 255);
}


// Smooth stretching of a 32-bit picture onto a 24-bit one takes the colours
// as stored, whatever the alpha: exactly what its 24-bit copy gives.
TEST(Canvas, SmoothStretchOfThirtyTwoBitsIgnoresAlpha)
{
    struct Case {
        const char* name;
        QSize from, to;
        int alpha;  // -1: a different alpha in every pixel
    };
    const Case cases[] = {
        {"shrink, clear", {37, 29}, {16, 11}, 0},
        {"shrink, mixed", {40, 30}, {13, 21}, -1},
        {"enlarge, half", {9, 7}, {31, 20}, 128},
        {"wider, taller, opaque", {20, 12}, {15, 30}, 255},
    };
    for (const Case& c : cases) {
        Bitmap source(c.from.width(), c.from.height(), PixelFormat::pf32bit);
        for (int y = 0; y < c.from.height(); ++y)
            for (int x = 0; x < c.from.width(); ++x) {
                std::uint8_t* p = source.ScanLine(y) + x * 4;
                // The cast keeps the low byte, so values wrap: x = 39, y = 29 gives 536, stored as
                // 24. The three formulas differ so that swapped channels or shifted rows would
                // show.
                p[0] = static_cast<std::uint8_t>(x * 13 + y);
                p[1] = static_cast<std::uint8_t>(y * 17);
                p[2] = static_cast<std::uint8_t>((x ^ y) * 9);
                p[3] = static_cast<std::uint8_t>(c.alpha >= 0 ? c.alpha : (x * 31 + y * 7) & 0xFF);
            }
        // Changing the format of the copy leaves source at 32 bits, giving two pictures with equal
        // colours, one of them without alpha.
        Bitmap copy = source;
        copy.SetPixelFormat(PixelFormat::pf24bit);
        const QRect rect(0, 0, c.to.width(), c.to.height());
        Bitmap fromFour(c.to.width(), c.to.height(), PixelFormat::pf24bit);
        Bitmap fromThree(c.to.width(), c.to.height(), PixelFormat::pf24bit);
        Canvas(fromFour).StretchDraw(rect, source, StretchMode::Smooth);
        Canvas(fromThree).StretchDraw(rect, copy, StretchMode::Smooth);
        // Counts differing rows, so a failure gives one number per case. Comparing width * 3 bytes
        // leaves out any padding at the row's end.
        int differing = 0;
        for (int y = 0; y < c.to.height(); ++y)
            differing += std::memcmp(fromFour.ScanLine(y), fromThree.ScanLine(y), static_cast<size_t>(c.to.width() * 3)) != 0;
        EXPECT_EQ(differing, 0) << c.name;
        // Drawn at all: the dark top-left corner covers the white of a new bitmap.
        EXPECT_NE(Pixel(fromFour, 0, 0), White) << c.name;
    }
}
TEST(Canvas, DrawingOnACopyLeavesTheOriginal)
{
    Bitmap original(4, 4);
    Bitmap copy = original;
    // Drawing must reach only the bitmap under the canvas, even if copying a Bitmap lets both
    // share their pixels at first.
    Canvas canvas(copy);
    canvas.Brush.Color = Black;
    canvas.FillRect(QRect(0, 0, 4, 4));
    EXPECT_EQ(Pixel(copy, 1, 1), Black);
    EXPECT_EQ(Pixel(original, 1, 1), White);

    Bitmap empty;
    // A canvas over an empty bitmap must accept drawing calls and do nothing; they mustn't give
    // the bitmap a size either.
    Canvas nothing(empty);
    nothing.FillRect(QRect(0, 0, 4, 4));
    nothing.TextOut(0, 0, QStringLiteral("x"));
    EXPECT_TRUE(empty.IsEmpty());
}

TEST(Canvas, PathBracketCollectsTextThenStrokesOrFillsIt)
{
    Bitmap grey(140, 60, PixelFormat::pf8bit);
    ApplyGrayPalette(grey);
    grey.Fill(Black);
    Canvas canvas(grey);
    canvas.Font = ChineseFont(48);
    canvas.Brush.Style = BrushStyle::Clear;
    canvas.FontColor = White;
    canvas.BeginPath();
    canvas.TextOut(2, 2, QStringLiteral("■"));
    // The second text adds to the path instead of replacing the first. At 48 pixels the first
    // square ends near 50, so a right edge beyond 80 proves that the second is there.
    canvas.TextOut(60, 2, QStringLiteral("■"));
    canvas.EndPath();
    EXPECT_FALSE(canvas.InPath());
    // Inside the bracket nothing was drawn; the path holds both squares.
    int drawn = 0;
    for (int y = 0; y < grey.Height(); ++y)
        for (int x = 0; x < grey.Width(); ++x)
            drawn += grey.ScanLine(y)[x] != 0;
    EXPECT_EQ(drawn, 0);
    const QRectF bounds = canvas.RecordedPath().boundingRect();
    EXPECT_LT(bounds.left(), 20);
    EXPECT_GT(bounds.right(), 80);

    struct Case {
        BrushStyle brush;
        int centre; // the grey level at a square's middle
    };
    for (const Case c : {Case{BrushStyle::Clear, 0}, {BrushStyle::Solid, 128}}) {
        Bitmap target(140, 60, PixelFormat::pf8bit);
        ApplyGrayPalette(target);
        target.Fill(Black);
        Canvas draw(target);
        draw.Font = canvas.Font;
        draw.BeginPath();
        draw.TextOut(2, 2, QStringLiteral("■"));
        draw.EndPath();
        draw.Pen.Color = White;
        draw.Pen.Width = 3;
        draw.Brush.Style = c.brush;
        draw.Brush.Color = RgbColor(128, 128, 128);
        // Must be read before drawing, because StrokePath and StrokeAndFillPath empty the recorded
        // path.
        const QRect square = draw.RecordedPath().boundingRect().toAlignedRect();
        if (c.brush == BrushStyle::Clear)
            draw.StrokePath();
        else
            draw.StrokeAndFillPath();
        // The middle is far from the 3 pixel stroke, so it shows the brush alone: 0 when only
        // stroked, 128 when filled as well.
        EXPECT_EQ(target.ScanLine(square.center().y())[square.center().x()], c.centre);
        EXPECT_EQ(target.ScanLine(square.center().y())[square.left() + 1], 255); // the stroke
        EXPECT_TRUE(draw.RecordedPath().isEmpty()); // forgotten after drawing
    }
}

TEST(Canvas, HatchedBrushesLeaveGapsBetweenTheirLines)
{
    for (const BrushStyle style : {BrushStyle::Horizontal, BrushStyle::Vertical, BrushStyle::FDiagonal,
                                   BrushStyle::BDiagonal, BrushStyle::Cross, BrushStyle::DiagCross}) {
        Bitmap bmp(40, 40);
        bmp.Fill(White);
        Canvas canvas(bmp);
        // The outline has to go, since its black pixels would be counted as hatching.
        canvas.Pen.Style = PenStyle::Clear;
        canvas.Brush.Style = style;
        canvas.Brush.Color = Black;
        canvas.Polygon({QPoint(0, 0), QPoint(40, 0), QPoint(40, 40), QPoint(0, 40)});
        int black = 0;
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 40; ++x)
                black += Pixel(bmp, x, y) == Black;
        // More than 40 black pixels is more than one straight line across the bitmap. The upper
        // limit, 1066 of 1600, fails a solid fill.
        EXPECT_GT(black, 40) << int(style);
        EXPECT_LT(black, 40 * 40 * 2 / 3) << int(style);
    }
}

// A bitmap holding only a part of a drawing, drawn on with the drawing's own
// coordinates through Origin, takes exactly the bytes of that part of the
// whole drawing where text is filled, or its outline is stroked with a solid
// pen wider than a pixel: large text, turned text, and text outlines, filled
// plainly or hatched, on grey and on colour bitmaps.
TEST(Canvas, APartDrawnThroughItsOriginIsThatPartOfTheWhole)
{
    using Draw = void (*)(Canvas&);
    // Each case changes the prepared canvas as it needs and draws in the coordinates of the whole
    // drawing, unaware of which bitmap it gets.
    struct Case {
        const char* name;
        Draw draw;
    };
    const Case cases[] = {
        {"large text", [](Canvas& c) { c.TextOut(10, 5, QStringLiteral("Wg")); }},
        {"turned text",
         [](Canvas& c) {
             // The unit is a tenth of a degree, so this is 30 degrees counter-clockwise.
             c.FontEscapement = 300;
             c.TextOut(0, 60, QStringLiteral("WW"));
         }},
        {"text outline of a wide pen, filled",
         [](Canvas& c) {
             c.Pen.Width = 3;
             c.Brush.Color = RgbColor(200, 200, 200);
             c.BeginPath();
             c.TextOut(4, 0, QStringLiteral("QZ"));
             c.EndPath();
             c.StrokeAndFillPath();
         }},
        {"text outline of a wide pen, hatched",
         [](Canvas& c) {
             c.Pen.Width = 2;
             c.Brush.Color = RgbColor(230, 230, 230);
             // Hatch lines must be laid out from the drawing's zero point, not the bitmap's, or
             // the part's lines won't match those of the whole.
             c.Brush.Style = BrushStyle::BDiagonal;
             c.BeginPath();
             c.TextOut(-3, 10, QStringLiteral("W相"));
             c.EndPath();
             c.StrokeAndFillPath();
         }},
    };
    // Columns 37 to 97 and rows 21 to 65 of the whole.
    const QRect part(37, 21, 61, 45);
    for (const PixelFormat format : {PixelFormat::pf8bit, PixelFormat::pf24bit}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            // Both bitmaps go through the same setup, so only size and origin differ. The case
            // runs last because it may override the pen, brush and escapement set here.
            const auto drawn = [&](Bitmap& target, const QPoint& origin) {
                if (format == PixelFormat::pf8bit)
                    ApplyGrayPalette(target);
                target.Fill(Black);
                Canvas canvas(target);
                canvas.Font = ChineseFont(70);
                canvas.FontColor = White;
                canvas.Brush.Style = BrushStyle::Clear;
                canvas.Pen.Color = RgbColor(120, 120, 120);
                canvas.Antialiased = true;
                // Origin is the drawing's point that falls on the bitmap's top left pixel: with
                // (37, 21), drawing point (40, 25) lands on (3, 4).
                canvas.Origin = origin;
                c.draw(canvas);
            };
            Bitmap whole(180, 100, format), piece(part.width(), part.height(), format);
            drawn(whole, QPoint());
            drawn(piece, part.topLeft());
            const int bpp = whole.BytesPerPixel();
            int differing = 0, inked = 0;
            for (int y = 0; y < part.height(); ++y) {
                const std::uint8_t* a = piece.ScanLine(y);
                // Row y of the piece is compared with row 21 + y of the whole from column 37 on:
                // at 3 bytes per pixel, 183 bytes starting at byte 111.
                differing += std::memcmp(a, whole.ScanLine(part.top() + y) + bpp * part.left(), bpp * part.width()) != 0;
                for (int x = 0; x < bpp * part.width(); ++x)
                    inked += a[x] != 0;
            }
            EXPECT_EQ(differing, 0) << "rows that differ";
            // Two black areas would match as well, so this makes sure the part holds ink. The
            // background is 0, and every other byte counts, up to three per pixel in 24 bits.
            EXPECT_GT(inked, 20) << "something was drawn in the part";
        }
    }
}
