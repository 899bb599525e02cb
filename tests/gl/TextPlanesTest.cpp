// Smooth text into bitmaps, the alpha blend, the padding to texture sizes,
// and the title, lyric, karaoke and hover-icon planes drawn on a 160 x 120
// offscreen target.
#include "tests/gl/EngineTestSupport.h"
#include "media/KaraokeDrawing.h"
#include "gl/TextPlanes.h"
#include "gl/qzSlideClass.h"

#include <QFontMetrics>

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <numbers>
#include <set>

namespace {

// A view over a bare layer with the engine's top-layer mappings: the layer
// layerUnits high and as wide as the output's proportions ask, its centre at
// (0, 0); both give 0 while the output size is not positive.
TTopLayerView MakeTopLayerView(Tkd3DScene& layer, int renderWidth, int renderHeight, int photoAreaHeight,
                               float layerUnits = TopLayerUnits)
{
    TTopLayerView view;
    // The view keeps a bare pointer, so the layer has to outlive it.
    view.Layer = &layer;
    view.RenderWidth = renderWidth;
    view.RenderHeight = renderHeight;
    view.PhotoAreaHeight = photoAreaHeight;
    // The layer is layerUnits high and renderWidth / renderHeight times as wide.
    auto size = [renderWidth, renderHeight, layerUnits](int x, int y, float& sx, float& sy) {
        // Without this test a zero height or width would divide by zero and put infinities or NaNs
        // into the plane's geometry.
        if (renderWidth <= 0 || renderHeight <= 0) {
            sx = 0;
            sy = 0;
            return;
        }
        const double w = renderWidth;
        const double h = renderHeight;
        // With an output of 160 x 120 and 6 units, 160 pixels give 160 / 160 * (160 / 120 * 6) = 8
        // units and 20 pixels give 1. A pixel is therefore equally long in both directions, 0.05
        // units.
        sx = static_cast<float>(x / w * (w / h * layerUnits));
        sy = static_cast<float>(y / h * layerUnits);
    };
    view.PixelSizeToTop = size;
    // Both lambdas capture by value, so the view stays usable after this function has returned.
    view.PixelToTop = [size, renderWidth, renderHeight](int x, int y, float& sx, float& sy) {
        if (renderWidth <= 0 || renderHeight <= 0) {
            sx = 0;
            sy = 0;
            return;
        }
        float sw = 0, sh = 0;
        size(renderWidth, renderHeight, sw, sh);
        // Positions are measured from the centre: at 160 pixels wide, x 0 gives -4, 80 gives 0 and
        // 160 gives 4. The y result still grows downwards, 0 giving -3 and 120 giving 3; the
        // planes count y upwards, so the sign is turned when they are placed.
        sx = static_cast<float>(sw * (static_cast<double>(x) / renderWidth) - sw / 2.0);
        sy = static_cast<float>(sh * (static_cast<double>(y) / renderHeight) - sh / 2.0);
    };
    return view;
}


constexpr TColor WhiteColor = RgbColor(255, 255, 255);
constexpr TColor RedColor = RgbColor(255, 0, 0);

TTextFont TestFont(int pixels = 20, TColor color = WhiteColor)
{
    TTextFont font;
    font.Font = QFont(QStringLiteral("DejaVu Sans"));
    // A size in pixels keeps the expected picture sizes independent of the screen's resolution.
    font.Font.setPixelSize(pixels);
    font.Color = color;
    return font;
}

// Width and height of a line of text at four times the font, as the mask is
// drawn, and the same shrunk by 4.
struct TextSize {
    int Width4 = 0;
    int Height4 = 0;
    int Width() const { return Width4 / 4; }
    int Height() const { return Height4 / 4; }
};

TextSize MeasureAt4(const QString& text, int pixels)
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(4 * pixels);
    // The expected widths are sums of plain advances; with kerning on, some letter pairs would
    // measure narrower.
    font.setKerning(false);
    const QFontMetrics metrics(font);
    return {metrics.horizontalAdvance(text), metrics.height()};
}

struct Box {
    // The start values lie beyond every pixel, so the first Add sets all four sides. MaxX stays at
    // -1 until then, which is what Empty tests; coordinates must not be negative.
    int MinX = INT_MAX, MinY = INT_MAX, MaxX = -1, MaxY = -1;
    bool Empty() const { return MaxX < 0; }
    void Add(int x, int y)
    {
        MinX = std::min(MinX, x);
        MinY = std::min(MinY, y);
        MaxX = std::max(MaxX, x);
        MaxY = std::max(MaxY, y);
    }
};

std::uint8_t Channel(const Bitmap& b, int x, int y, int c)
{
    // Byte c is 0 for blue, 1 for green, 2 for red and 3 for alpha. There is no range check: c = 3
    // on a 24-bit picture would read the next pixel's blue.
    return b.ScanLine(y)[x * b.BytesPerPixel() + c];
}

// Bounding box of the pixels whose byte c passes the test.
template <typename Test>
Box BoxOf(const Bitmap& b, int c, Test test)
{
    Box box;
    for (int y = 0; y < b.Height(); ++y)
        for (int x = 0; x < b.Width(); ++x)
            if (test(Channel(b, x, y, c)))
                box.Add(x, y);
    return box;
}

bool IsTransparentDot(const Bitmap& b)
{
    // This is the form in which RenderTextBitmap leaves its bitmap after a failure. The format is
    // tested before the alpha byte is read, since a 24-bit pixel has no byte 3.
    return b.Width() == 1 && b.Height() == 1 && b.Format() == PixelFormat::pf32bit && b.ScanLine(0)[3] == 0;
}

Bitmap Solid(int w, int h, TColor color, PixelFormat format = PixelFormat::pf24bit)
{
    Bitmap b(w, h, format);
    b.Fill(color);
    return b;
}

// ---------------------------------------------------------------------------
// Text into bitmaps

TEST(RenderTextBitmap, PlainTextHasTheFontColourAndSmoothAlpha)
{
    // Three different channel values, so that swapped channels would show up.
    const TColor gold = RgbColor(250, 200, 20);
    Bitmap bitmap;
    // The outline is off, so the red passed for it must leave no trace; the final 0 means no
    // wrapping.
    ASSERT_TRUE(RenderTextBitmap(QStringLiteral("Hello"), TestFont(20, gold), bitmap, RedColor, 1, false, 0));

    const TextSize size = MeasureAt4(QStringLiteral("Hello"), 20);
    EXPECT_EQ(bitmap.Format(), PixelFormat::pf32bit);
    EXPECT_EQ(bitmap.Width(), size.Width());
    EXPECT_EQ(bitmap.Height(), size.Height());
    // About the text's size at 20 pixels.
    EXPECT_NEAR(bitmap.Width(), QFontMetrics(TestFont(20).Font).horizontalAdvance(QStringLiteral("Hello")), 3);

    int solid = 0;
    std::set<int> edgeLevels;
    for (int y = 0; y < bitmap.Height(); ++y) {
        for (int x = 0; x < bitmap.Width(); ++x) {
            // The colour is the same in transparent pixels too; the letters are formed by alpha
            // alone. A filtered texture then has no foreign colour to mix in at the edges.
            EXPECT_EQ(Channel(bitmap, x, y, 0), 20);
            EXPECT_EQ(Channel(bitmap, x, y, 1), 200);
            EXPECT_EQ(Channel(bitmap, x, y, 2), 250);
            const int a = Channel(bitmap, x, y, 3);
            if (a == 255)
                ++solid;
            else if (a > 0)
                edgeLevels.insert(a);
        }
    }
    EXPECT_GT(solid, 20) << "the strokes are opaque";
    // A mask with hard edges would give no level between 0 and 255. Drawing at four times the size
    // and shrinking produces the steps in between.
    EXPECT_GE(edgeLevels.size(), 8u) << "the edges shade through many levels";
}

TEST(RenderTextBitmap, OutlineSurroundsTheLettersInItsColour)
{
    Bitmap plain, outlined;
    // Both calls get outline width 2; with the outline switched off the width must not enlarge the
    // picture.
    ASSERT_TRUE(RenderTextBitmap(QStringLiteral("Hello"), TestFont(20), plain, RedColor, 2, false, 0));
    ASSERT_TRUE(RenderTextBitmap(QStringLiteral("Hello"), TestFont(20), outlined, RedColor, 2, true, 0));

    // 16 x 2 pixels more at four times the size: 8 more in each direction.
    EXPECT_EQ(outlined.Width(), plain.Width() + 8);
    EXPECT_EQ(outlined.Height(), plain.Height() + 8);

    // With a white font over a red outline, blue carries the letters' coverage:
    // it is the plain picture's alpha, 4 pixels in from the top-left corner.
    for (int y = 0; y < plain.Height(); ++y)
        for (int x = 0; x < plain.Width(); ++x)
            ASSERT_EQ(Channel(outlined, x + 4, y + 4, 0), Channel(plain, x, y, 3)) << x << "," << y;

    // Blue above 0 marks the white letters, alpha above 0 marks letters and outline together. The
    // second box has to reach further on all four sides.
    const Box letters = BoxOf(outlined, 0, [](int v) { return v > 0; });
    const Box shown = BoxOf(outlined, 3, [](int v) { return v > 0; });
    ASSERT_FALSE(letters.Empty());
    EXPECT_LT(shown.MinX, letters.MinX);
    EXPECT_LT(shown.MinY, letters.MinY);
    EXPECT_GT(shown.MaxX, letters.MaxX);
    EXPECT_GT(shown.MaxY, letters.MaxY);

    int pureOutline = 0, pureLetter = 0;
    for (int y = 0; y < outlined.Height(); ++y) {
        for (int x = 0; x < outlined.Width(); ++x) {
            const int b = Channel(outlined, x, y, 0), g = Channel(outlined, x, y, 1), r = Channel(outlined, x, y, 2);
            const int a = Channel(outlined, x, y, 3);
            EXPECT_EQ(r, 255);  // red in both colours
            // White and red both have equal blue and green, and so has any mixture of the two.
            EXPECT_EQ(b, g);
            // Opaque with no blue is outline untouched by a letter; opaque with full blue is the
            // inside of a stroke. Mixed edge pixels are counted in neither.
            if (b == 0 && a == 255)
                ++pureOutline;
            if (b == 255 && a == 255)
                ++pureLetter;
        }
    }
    EXPECT_GT(pureOutline, 20);
    EXPECT_GT(pureLetter, 20);
    EXPECT_EQ(Channel(outlined, 0, 0, 3), 0) << "the outline fades before the corner";
}

TEST(RenderTextBitmap, WrappedTextIsLeftAlignedOnSeveralLines)
{
    Bitmap bitmap;
    ASSERT_TRUE(RenderTextBitmap(QStringLiteral("one two three four five"), TestFont(20), bitmap, RedColor, 1, false,
                                 70));
    // Just the height is used, which does not depend on the text, so one letter will do.
    const TextSize line = MeasureAt4(QStringLiteral("x"), 20);
    ASSERT_GT(bitmap.Height(), line.Height());
    // Five words can fill at most five lines. The product is divided as a whole, because the
    // picture is shrunk as a whole: two lines of 94 make 188 / 4 = 47, not 2 * 23 = 46.
    bool wholeLines = false;
    for (int n = 2; n <= 5; ++n)
        wholeLines = wholeLines || bitmap.Height() == n * line.Height4 / 4;
    EXPECT_TRUE(wholeLines) << "a whole number of lines";
    EXPECT_LE(bitmap.Width(), 70);
    const Box ink = BoxOf(bitmap, 3, [](int v) { return v > 0; });
    // Two pixels are allowed for the blank margin that belongs to the first glyph.
    EXPECT_LE(ink.MinX, 2);

    // The first line holds no more than fits 70 pixels.
    Bitmap oneLine;
    ASSERT_TRUE(RenderTextBitmap(QStringLiteral("one two three four five"), TestFont(20), oneLine, RedColor, 1,
                                 false, 0));
    EXPECT_EQ(oneLine.Height(), line.Height());
    // Unwrapped, the text is wider than 70 pixels, which proves that the first picture really had
    // to be wrapped.
    EXPECT_GT(oneLine.Width(), 70);
}

TEST(RenderTextBitmap, TextThatShowsNothingFails)
{
    struct Case {
        QString Text;
        int Pixels;
        bool Outline;
    };
    // The cases cover empty text, blanks, a bare line break, a character without ink, and a font
    // one pixel above the limit.
    for (const Case& c : {Case{QString(), 20, false}, Case{QStringLiteral("   "), 20, true},
                          Case{QStringLiteral("\r\n"), 20, false},
                          // Not blank, but without a visible pixel: tried twice, then given up.
                          Case{QStringLiteral("\u200B"), 20, true}, Case{QStringLiteral("\u200B"), 20, false},
                          Case{QStringLiteral("Hello"), MaxTextFontPixels + 1, false}}) {
        // The bitmap starts out red and 5 x 5, so the check below shows that a failure replaces
        // old content and does not leave it standing.
        Bitmap bitmap = Solid(5, 5, RedColor);
        EXPECT_FALSE(RenderTextBitmap(c.Text, TestFont(c.Pixels), bitmap, RedColor, 1, c.Outline, 0))
            << c.Text.toStdString();
        EXPECT_TRUE(IsTransparentDot(bitmap)) << c.Text.toStdString();
    }
    // Outline widths out of range are drawn within it.
    Bitmap wide, negative;
    EXPECT_TRUE(RenderTextBitmap(QStringLiteral("A"), TestFont(10), wide, RedColor, 100000, true, 0));
    // An outline of width n adds 4 * n pixels, as 2 added 8 above. So 100000 counts as
    // MaxTextOutlineWidth, and -5 below counts as 1 and adds 4.
    EXPECT_EQ(wide.Width(), MeasureAt4(QStringLiteral("A"), 10).Width() + 4 * MaxTextOutlineWidth);
    EXPECT_TRUE(RenderTextBitmap(QStringLiteral("A"), TestFont(10), negative, RedColor, -5, true, 0));
    EXPECT_EQ(negative.Width(), MeasureAt4(QStringLiteral("A"), 10).Width() + 4);
}

TEST(RenderLyricBitmap, OutlineAddsEightPixelsAndStartsTwoBelowTheTop)
{
    Bitmap plain, outlined;
    // Unlike RenderTextBitmap, this call takes no wrap width; lines break where the text itself
    // has a break.
    ASSERT_TRUE(RenderLyricBitmap(QStringLiteral("Lyric"), TestFont(20), RedColor, 2, false, plain));
    ASSERT_TRUE(RenderLyricBitmap(QStringLiteral("Lyric"), TestFont(20), RedColor, 2, true, outlined));
    const TextSize size = MeasureAt4(QStringLiteral("Lyric"), 20);
    EXPECT_EQ(plain.Width(), size.Width());
    EXPECT_EQ(plain.Height(), size.Height());
    // The height grows by 8 as well, but the text starts 2 pixels down, which leaves 6 below it.
    EXPECT_EQ(outlined.Width(), plain.Width() + 8);
    EXPECT_EQ(outlined.Height(), plain.Height() + 8);
    // Centred across: 4 pixels in; from the top: 2 pixels down.
    for (int y = 0; y < plain.Height(); ++y)
        for (int x = 0; x < plain.Width(); ++x)
            ASSERT_EQ(Channel(outlined, x + 4, y + 2, 0), Channel(plain, x, y, 3)) << x << "," << y;
}

TEST(RenderLyricBitmap, LineBreaksGiveCentredLines)
{
    // The tag is recognised in upper, lower and mixed case.
    for (const QString& text : {QStringLiteral("I<br>WWWWWW"), QStringLiteral("I<BR>WWWWWW"),
                                QStringLiteral("I<Br>WWWWWW")}) {
        const QString expanded = ExpandLyricLineBreaks(text);
        EXPECT_EQ(expanded, QStringLiteral("I\r\nWWWWWW"));
        Bitmap bitmap;
        // The text goes in already expanded; RenderLyricBitmap is given line breaks here, not
        // tags.
        ASSERT_TRUE(RenderLyricBitmap(expanded, TestFont(20), RedColor, 1, false, bitmap));
        const TextSize wide = MeasureAt4(QStringLiteral("WWWWWW"), 20);
        // The widest line sets the width of the picture, and the short one is centred within it.
        EXPECT_EQ(bitmap.Width(), wide.Width());
        EXPECT_EQ(bitmap.Height(), 2 * wide.Height4 / 4);
        // Each line's ink is centred in the picture.
        const int half = bitmap.Height() / 2;
        // Rows above the middle belong to the first line and the others to the second, so each
        // line gets a box of its own.
        Box top, bottom;
        for (int y = 0; y < bitmap.Height(); ++y)
            for (int x = 0; x < bitmap.Width(); ++x)
                if (Channel(bitmap, x, y, 3) > 0)
                    (y < half ? top : bottom).Add(x, y);
        ASSERT_FALSE(top.Empty());
        ASSERT_FALSE(bottom.Empty());
        // Three pixels of tolerance cover the unequal blank margins at the two sides of a glyph.
        EXPECT_NEAR((top.MinX + top.MaxX) / 2.0, bitmap.Width() / 2.0, 3);
        EXPECT_NEAR((bottom.MinX + bottom.MaxX) / 2.0, bitmap.Width() / 2.0, 3);
        EXPECT_LT(top.MaxX - top.MinX, 10);
    }
    EXPECT_EQ(ExpandLyricLineBreaks(QStringLiteral("no breaks")), QStringLiteral("no breaks"));
}

// ---------------------------------------------------------------------------
// Blending and padding

// Round(a x src + (1 - a) x dest), a = alpha / 255, halves to even.
int ExpectedBlend(int src, int dest, int alpha)
{
    // The wide type keeps the fraction precise until the single rounding at the end. Source 200
    // over 220 at alpha 128 gives 220 - 20 * 0.50196 = 209.96, so 210.
    const long double a = alpha / 255.0L;
    return static_cast<int>(DelphiRound(a * src + (1 - a) * dest));
}

Bitmap Bgra(int w, int h, int b, int g, int r, int a)
{
    // The arguments follow the byte order in memory, blue first, whereas RgbColor takes red first.
    Bitmap bitmap(w, h, PixelFormat::pf32bit);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint8_t* p = bitmap.ScanLine(y) + x * 4;
            p[0] = static_cast<std::uint8_t>(b);
            p[1] = static_cast<std::uint8_t>(g);
            p[2] = static_cast<std::uint8_t>(r);
            p[3] = static_cast<std::uint8_t>(a);
        }
    return bitmap;
}

TEST(BlendBitmap, KnownPixels)
{
    struct Case {
        int Alpha;
        int B, G, R;
    };
    // For the second case, alpha 128, the blend gives blue 210, green 100 - 90 * 0.50196 = 54.8,
    // so 55, and red 30 + 225 * 0.50196 = 142.9, so 143.
    for (const Case c : {Case{0, 200, 10, 255}, Case{128, 200, 10, 255}, Case{255, 200, 10, 255},
                         Case{128, 0, 255, 1}, Case{1, 255, 255, 255}, Case{254, 0, 0, 0}}) {
        Bitmap dest = Solid(4, 3, RgbColor(30, 100, 220));  // B 220, G 100, R 30
        // A 2 x 2 source at (1, 1) covers columns 1 to 2 and rows 1 to 2 of the 4 x 3 dest.
        BlendBitmap(Bgra(2, 2, c.B, c.G, c.R, c.Alpha), dest, 1, 1);
        // The three channels are probed at three different covered pixels, so a wrong row or
        // column step would be noticed too.
        EXPECT_EQ(PixelAt(dest, 1, 1).B, ExpectedBlend(c.B, 220, c.Alpha)) << c.Alpha;
        EXPECT_EQ(PixelAt(dest, 2, 2).G, ExpectedBlend(c.G, 100, c.Alpha)) << c.Alpha;
        EXPECT_EQ(PixelAt(dest, 2, 1).R, ExpectedBlend(c.R, 30, c.Alpha)) << c.Alpha;
        // The expected pixel is written blue, green, red, the reverse of the RgbColor call above.
        EXPECT_TRUE(PixelNear(dest, 0, 0, {220, 100, 30}, 0)) << "outside the source";
        EXPECT_TRUE(PixelNear(dest, 3, 2, {220, 100, 30}, 0)) << "outside the source";
    }
    // Alpha 0 leaves dest unchanged; 255 copies the source.
    Bitmap dest = Solid(2, 2, RgbColor(1, 2, 3));
    BlendBitmap(Bgra(2, 2, 9, 9, 9, 0), dest, 0, 0);
    EXPECT_TRUE(PixelNear(dest, 1, 1, {3, 2, 1}, 0));
    BlendBitmap(Bgra(2, 2, 7, 8, 9, 255), dest, 0, 0);
    EXPECT_TRUE(PixelNear(dest, 1, 1, {7, 8, 9}, 0));
}

TEST(BlendBitmap, EveryAlphaRoundsToNearest)
{
    // This makes 256 * 6 * 5 = 7680 blends of single pixels. The assertion stops at the first
    // wrong one, so a systematic error does not flood the log.
    for (int alpha = 0; alpha < 256; ++alpha)
        for (int src : {0, 1, 77, 128, 254, 255})
            for (int back : {0, 3, 128, 200, 255}) {
                Bitmap dest = Solid(1, 1, RgbColor(back, back, back));
                BlendBitmap(Bgra(1, 1, src, src, src, alpha), dest, 0, 0);
                ASSERT_EQ(PixelAt(dest, 0, 0).G, ExpectedBlend(src, back, alpha)) << alpha << " " << src << " " << back;
            }
}

TEST(BlendBitmap, ClipsToDest)
{
    // A 20 x 20 opaque source at (-10, -10) covers only the top-left 10 x 10.
    Bitmap dest = Solid(30, 30, RgbColor(0, 0, 0));
    // Source pixel (10, 10) lands on dest (0, 0), and the last one, (19, 19), on (9, 9).
    BlendBitmap(Bgra(20, 20, 255, 255, 255, 255), dest, -10, -10);
    EXPECT_TRUE(PixelNear(dest, 0, 0, White, 0));
    EXPECT_TRUE(PixelNear(dest, 9, 9, White, 0));
    EXPECT_TRUE(PixelNear(dest, 10, 9, Black, 0));
    EXPECT_TRUE(PixelNear(dest, 9, 10, Black, 0));

    // Past the right and bottom edges, and wholly outside: no write beyond dest.
    BlendBitmap(Bgra(20, 20, 0, 0, 255, 255), dest, 25, 25);
    // Columns and rows 25 to 29 are covered; the remaining 15 of the source fall outside.
    EXPECT_TRUE(PixelNear(dest, 29, 29, Red, 0));
    EXPECT_TRUE(PixelNear(dest, 24, 29, Black, 0));
    // 30 starts just past the last column or row, and -20 ends just before the first. At the
    // extremes of int, adding the width to x or negating x would overflow, so the clipping must
    // cope without either.
    for (auto [x, y] : {std::pair{30, 0}, {0, 30}, {-20, 0}, {INT_MAX, INT_MAX}, {INT_MIN, INT_MIN}}) {
        Bitmap before = dest;
        BlendBitmap(Bgra(20, 20, 0, 255, 0, 255), dest, x, y);
        // Whole pictures are compared, so a write anywhere in dest would be found.
        EXPECT_EQ(dest.Image(), before.Image()) << x << "," << y;
    }
}

TEST(BlendBitmap, OtherFormats)
{
    // A 32-bit dest keeps its own alpha.
    Bitmap dest32 = Bgra(2, 2, 0, 0, 0, 77);
    // The source is opaque white: its colour replaces the black, but its 255 must not replace the
    // 77.
    BlendBitmap(Bgra(2, 2, 255, 255, 255, 255), dest32, 0, 0);
    EXPECT_EQ(Channel(dest32, 1, 1, 0), 255);
    EXPECT_EQ(Channel(dest32, 1, 1, 3), 77);
    // A 24-bit source is drawn plainly.
    Bitmap dest = Solid(4, 4, RgbColor(0, 0, 0));
    // Without an alpha byte the source counts as opaque, so its pixels are copied.
    BlendBitmap(Solid(2, 2, RgbColor(0, 255, 0)), dest, 2, 2);
    EXPECT_TRUE(PixelNear(dest, 3, 3, Green, 0));
    EXPECT_TRUE(PixelNear(dest, 1, 1, Black, 0));
    // An 8-bit dest is left alone (it has no colour channels to blend).
    Bitmap grey(4, 4, PixelFormat::pf8bit);
    const QImage before = grey.Image();
    BlendBitmap(Bgra(4, 4, 0, 0, 0, 255), grey, 0, 0);
    EXPECT_EQ(grey.Image(), before);
    // Empty pictures do nothing.
    Bitmap empty;
    // Both roles are tried, an empty source here and an empty dest in the next call.
    BlendBitmap(empty, dest, 0, 0);
    BlendBitmap(Bgra(2, 2, 0, 0, 0, 255), empty, 0, 0);
    EXPECT_TRUE(empty.IsEmpty());
}

TEST(PadToTextureSize, SidesAndPicture)
{
    // Sides go up to the next power of two, but not below 64 or above 2048. So 1 becomes 64 and 65
    // becomes 128, while 3000 is cut down to 2048.
    for (auto [side, padded] : {std::pair{1, 64}, {64, 64}, {65, 128}, {300, 512}, {1024, 1024}, {1025, 2048},
                                {3000, 2048}})
        EXPECT_EQ(PaddedTextureSide(side), padded) << side;

    Bitmap wide = Solid(300, 40, RgbColor(0, 0, 255));
    // With false the bitmap is padded in place; the true further down leaves its size alone.
    PadToTextureSize(wide, false);
    EXPECT_EQ(wide.Width(), 512);
    EXPECT_EQ(wide.Height(), 64);
    EXPECT_EQ(wide.Format(), PixelFormat::pf24bit);
    // The picture stays at the top left: (299, 39) is its last pixel, and the black padding begins
    // one pixel to the right and one below.
    EXPECT_TRUE(PixelNear(wide, 299, 39, Blue, 0));
    EXPECT_TRUE(PixelNear(wide, 300, 39, Black, 0));
    EXPECT_TRUE(PixelNear(wide, 299, 40, Black, 0));

    Bitmap cut = Solid(3000, 10, RgbColor(0, 255, 0));
    PadToTextureSize(cut, false);
    EXPECT_EQ(cut.Width(), 2048);
    EXPECT_EQ(cut.Height(), 64);
    // A side that is too long loses its right part; it is cut, not scaled.
    EXPECT_TRUE(PixelNear(cut, 2047, 9, Green, 0));

    Bitmap alpha = Bgra(10, 10, 1, 2, 3, 90);
    PadToTextureSize(alpha, false);
    EXPECT_EQ(alpha.Format(), PixelFormat::pf32bit);
    // The picture's own alpha of 90 survives the padding.
    EXPECT_EQ(Channel(alpha, 9, 9, 3), 90);
    EXPECT_EQ(Channel(alpha, 10, 9, 3), 0) << "the padding is transparent";

    Bitmap grey(10, 10, PixelFormat::pf8bit);
    PadToTextureSize(grey, false);
    // An 8-bit picture is turned into 24-bit on the way, so callers must not rely on the format
    // staying the same.
    EXPECT_EQ(grey.Format(), PixelFormat::pf24bit);
    EXPECT_EQ(grey.Width(), 64);

    Bitmap kept = Solid(300, 40, RgbColor(0, 0, 255));
    PadToTextureSize(kept, true);
    EXPECT_EQ(kept.Width(), 300);
    Bitmap empty;
    PadToTextureSize(empty, false);
    // An empty bitmap is not blown up to the smallest texture size.
    EXPECT_TRUE(empty.IsEmpty());
}

TEST(PlaneTexRect, LeavesOutTheOuterPixels)
{
    // The arguments are the picture's size and then the texture's. The rectangle is one texel
    // inside the picture on each side, so that linear filtering at its border does not mix in
    // padding. Texture y runs upwards from the bottom: Top is 63/64 and Bottom is 1 - 39/64 =
    // 25/64.
    const TTexRect r = PlaneTexRect(300, 40, 512, 64);
    EXPECT_FLOAT_EQ(r.Left, 1.0f / 512);
    EXPECT_FLOAT_EQ(r.Top, 1.0f - 1.0f / 64);
    EXPECT_FLOAT_EQ(r.Right, 299.0f / 512);
    EXPECT_FLOAT_EQ(r.Bottom, 1.0f - 39.0f / 64);
    // A texture without padding is treated alike: right 99/100, bottom 1 - 19/20 = 0.05.
    const TTexRect own = PlaneTexRect(100, 20, 100, 20);
    EXPECT_FLOAT_EQ(own.Right, 0.99f);
    EXPECT_FLOAT_EQ(own.Bottom, 0.05f);
}

TEST(PlacePlane, OutputPixelsToTopLayerUnits)
{
    Tkd3DScene layer;
    // No GL target is needed here, since placing a plane is pure arithmetic on the view's
    // mappings.
    const TTopLayerView view = MakeTopLayerView(layer, 160, 120, 100);
    Tkd3DRect* plane = new Tkd3DRect(&layer);
    // The whole output: 8 x 6 units round the centre.
    PlacePlane(*plane, view, 0, 0, 160, 120);
    EXPECT_FLOAT_EQ(plane->GetWidth(), 8);
    EXPECT_FLOAT_EQ(plane->GetHeight(), 6);
    EXPECT_FLOAT_EQ(plane->X, 0);
    EXPECT_FLOAT_EQ(plane->Y, 0);
    EXPECT_FLOAT_EQ(plane->Z, 0);
    // 20 x 10 pixels at the top-left corner: centred 10 and 5 pixels in.
    PlacePlane(*plane, view, 0, 0, 20, 10);
    // 20 pixels are 1 unit, so the centre lies half a unit right of the left edge at -4. 10 pixels
    // are half a unit, so it lies 0.25 below the top edge at 3; y counts upwards.
    EXPECT_FLOAT_EQ(plane->X, -4 + 0.5f);
    EXPECT_FLOAT_EQ(plane->Y, 3 - 0.25f);
    // No output size: everything at 0.
    PlacePlane(*plane, MakeTopLayerView(layer, 0, 0, 0), 5, 5, 5, 5);
    EXPECT_FLOAT_EQ(plane->GetWidth(), 0);
    EXPECT_FLOAT_EQ(plane->X, 0);
}

// ---------------------------------------------------------------------------
// The planes on the offscreen target

constexpr int FrameW = EngineFrameW;
constexpr int FrameH = EngineFrameH;

// Bounding box of the pixels of a frame that are not near black.
Box InkBox(const Bitmap& frame)
{
    // One channel above 60 is enough to count. The faintest edge pixels of smooth text fall below
    // that, so the box may be slightly smaller than the drawn letters.
    Box box;
    for (int y = 0; y < frame.Height(); ++y)
        for (int x = 0; x < frame.Width(); ++x) {
            const Bgr p = PixelAt(frame, x, y);
            if (p.B > 60 || p.G > 60 || p.R > 60)
                box.Add(x, y);
        }
    return box;
}

// Draws a top layer and its planes without an engine. A test shows something through planes, using
// view for the mapping, then reads the result with Frame and probes pixels.
class TextPlanesGl : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure here keeps the test body from running, so the tests may take a working
        // context for granted.
        ASSERT_TRUE(target.IsValid()) << target.ErrorText.toStdString();
        ASSERT_TRUE(guard.IsCurrent());
        // At this depth the projection in Frame shows one layer unit as 20 pixels, so output
        // pixels map one to one onto the frame.
        layer.Z = -6;
        // Hidden at first, so that the tests can see the planes switch the layer on.
        layer.Visible = false;
        view = MakeTopLayerView(layer, FrameW, FrameH, 100);
    }

    // Draws the top layer alone: the view shows a layer at depth 6 as 6 units high.
    Bitmap Frame()
    {
        target.BindFramebuffer();
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        // The angle is about 53.13 degrees. At depth 6 the visible height is 2 * 6 * 0.5 = 6
        // units, and the 4:3 proportions make the width 8. A change to this angle or to the
        // layer's Z would shift all the pixel probes.
        gluPerspective(2 * std::atan(0.5) * 180 / std::numbers::pi, double(FrameW) / FrameH, 0.1, 500);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glClearColor(0, 0, 0, 1);
        // A test draws several frames into the same target, so colour and depth left from the one
        // before must go.
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        // Without blending, the alpha of the text pictures would have no effect and whole
        // rectangles would appear.
        glEnable(GL_BLEND);
        layer.Draw();
        Bitmap frame;
        EXPECT_TRUE(target.ReadFrameBGR(frame)) << target.ErrorText.toStdString();
        return frame;
    }

    // The order of the members matters: the target comes first, then the guard makes its context
    // current, then the layer is built on it. They are destroyed in reverse, so planes and layer
    // still find the context current.
    EglOffscreenTarget target{FrameW, FrameH};
    GlCurrentGuard guard{target};
    Tkd3DScene layer{&target};
    TTopLayerView view;
    TqzTextPlanes planes;
};

TEST_F(TextPlanesGl, TitleAtTheTop)
{
    Bitmap title = Solid(40, 20, RgbColor(255, 0, 0));
    // The title covers x 60 to 99 and y 8 to 27.
    ASSERT_TRUE(planes.ShowTitleBitmap(view, title, (FrameW - 40) / 2, 8));
    ASSERT_NE(planes.TitlePlane, nullptr);
    EXPECT_TRUE(layer.Visible);
    EXPECT_TRUE(planes.TitlePlane->Visible);
    // The call changes its argument in place, although the plane shows just the original 40 x 20
    // part of it.
    EXPECT_EQ(title.Width(), 64) << "the caller's bitmap is padded";
    EXPECT_EQ(title.Height(), 64);

    const Bitmap frame = Frame();
    // Probes keep at least two pixels away from the borders, where filtering may blend colours:
    // three lie inside, and the black ones above, below, left and right.
    EXPECT_TRUE(PixelNear(frame, 80, 18, Red, 8));
    EXPECT_TRUE(PixelNear(frame, 62, 10, Red, 8));
    EXPECT_TRUE(PixelNear(frame, 97, 25, Red, 8));
    EXPECT_TRUE(PixelNear(frame, 80, 5, Black, 8));
    EXPECT_TRUE(PixelNear(frame, 80, 31, Black, 8));
    EXPECT_TRUE(PixelNear(frame, 57, 18, Black, 8));
    EXPECT_TRUE(PixelNear(frame, 103, 18, Black, 8));

    // A new title replaces the old picture: its texture is released.
    Bitmap second = Solid(40, 20, RgbColor(0, 255, 0));
    ASSERT_TRUE(planes.ShowTitleBitmap(view, second, 0, 0));
    // The count would be 2 if the first title's texture were still held.
    EXPECT_EQ(layer.TexCount(), 1);
    const Bitmap moved = Frame();
    EXPECT_TRUE(PixelNear(moved, 20, 10, Green, 8));
    EXPECT_TRUE(PixelNear(moved, 80, 18, Black, 8));
}

TEST_F(TextPlanesGl, LyricCentredAtTheBottomDistance)
{
    // The planes have to exist before a line can be shown; they start hidden, while the layer
    // itself becomes visible.
    planes.CreateLyricPlanes(view);
    ASSERT_NE(planes.LyricPlane1, nullptr);
    ASSERT_NE(planes.LyricPlane2, nullptr);
    EXPECT_FALSE(planes.LyricPlane1->Visible);
    EXPECT_FALSE(planes.LyricPlane1->DepthTest);
    EXPECT_TRUE(layer.Visible);
    // 10 x 10 pixels at (0, PhotoAreaHeight).
    EXPECT_FLOAT_EQ(planes.LyricPlane1->GetWidth(), 0.5f);
    EXPECT_FLOAT_EQ(planes.LyricPlane1->X, -4 + 0.25f);
    // y 100 of 120 pixels lies 5 units below the top edge at 3, which is -2. The centre is half of
    // the plane's 0.5 units lower, at -2.25.
    EXPECT_FLOAT_EQ(planes.LyricPlane1->Y, -(2 + 0.25f));

    const TTextFont font = TestFont(20);
    ASSERT_TRUE(planes.ShowLyricText(view, QStringLiteral("Hello"), font, 16, RedColor, 1, false));
    Bitmap picture;
    // The same text is rendered separately to learn its size, from which the expected place on the
    // frame follows.
    ASSERT_TRUE(RenderLyricBitmap(QStringLiteral("Hello"), font, RedColor, 1, false, picture));
    const int w = picture.Width(), h = picture.Height();
    // The line is centred across, and its lower edge stands 16 pixels above the bottom: top is 120
    // - 16 - h.
    const int left = (FrameW - w) / 2, top = FrameH - 16 - h;

    const Box ink = InkBox(Frame());
    ASSERT_FALSE(ink.Empty());
    EXPECT_GE(ink.MinX, left - 1);
    EXPECT_LE(ink.MaxX, left + w);
    EXPECT_GE(ink.MinY, top - 1);
    EXPECT_LE(ink.MaxY, FrameH - 16);
    // The ink must reach into the lower half of the picture's area, or a line placed too high
    // would pass as well.
    EXPECT_GE(ink.MaxY, FrameH - 16 - h / 2) << "the text stands on the bottom distance";
    EXPECT_NEAR((ink.MinX + ink.MaxX) / 2.0, FrameW / 2.0, 3);
    EXPECT_EQ(planes.LastLyricText, QStringLiteral("Hello"));

    // The same text again is not drawn again; another one replaces the texture.
    const GLuint shown = planes.LyricPlane1->TextureId;
    ASSERT_TRUE(planes.ShowLyricText(view, QStringLiteral("Hello"), font, 16, RedColor, 1, false));
    // The unchanged texture name shows that the repeated text took a shortcut and was not rendered
    // again.
    EXPECT_EQ(planes.LyricPlane1->TextureId, shown);
    ASSERT_TRUE(planes.ShowLyricText(view, QStringLiteral("World"), font, 16, RedColor, 1, false));
    // GL may give out a freed name again, so a different name also depends on the new texture
    // being made while the old one exists. The count of 1 then shows that the old one has gone.
    EXPECT_NE(planes.LyricPlane1->TextureId, shown);
    EXPECT_EQ(layer.TexCount(), 1);

    // Blank text hides the line.
    ASSERT_TRUE(planes.ShowLyricText(view, QStringLiteral("   "), font, 16, RedColor, 1, false));
    // Blank text is no failure: the call returns true and just hides the plane.
    EXPECT_FALSE(planes.LyricPlane1->Visible);
    EXPECT_TRUE(InkBox(Frame()).Empty());
}

TEST_F(TextPlanesGl, TwoLyricLinesShareTheBottom)
{
    planes.CreateLyricPlanes(view);
    // The tag is passed unexpanded, since ShowLyricText replaces it itself; RenderLyricBitmap
    // below needs the finished line break.
    ASSERT_TRUE(planes.ShowLyricText(view, QStringLiteral("ab<BR>cd"), TestFont(12), 10, RedColor, 1, true));
    Bitmap picture;
    ASSERT_TRUE(RenderLyricBitmap(QStringLiteral("ab\r\ncd"), TestFont(12), RedColor, 1, true, picture));
    // The remembered text is the expanded one, not the string the caller passed.
    EXPECT_EQ(planes.LastLyricText, QStringLiteral("ab\r\ncd"));
    const Box ink = InkBox(Frame());
    ASSERT_FALSE(ink.Empty());
    EXPECT_GE(ink.MinY, FrameH - 10 - picture.Height() - 1);
    EXPECT_LE(ink.MaxY, FrameH - 10);
    // A single line would cover less than half of the picture's height.
    EXPECT_GT(ink.MaxY - ink.MinY, picture.Height() / 2) << "two lines";
}

TEST_F(TextPlanesGl, KaraokeLinesWhereTheCallerPutsThem)
{
    planes.CreateLyricPlanes(view);
    const Bitmap lower = Bgra(60, 12, 0, 255, 0, 255);
    const Bitmap upper = Bgra(80, 12, 255, 0, 0, 255);
    // The upper picture covers x 40 to 119 and y 70 to 81; the lower one below covers x 50 to 109
    // and y 92 to 103.
    ASSERT_TRUE(planes.ShowKLOKLine1(view, upper, 40, 70));
    ASSERT_TRUE(planes.ShowKLOKLine2(view, lower, 50, FrameH - 16 - 12));
    // A contrast to ShowTitleBitmap, which pads the bitmap it is given.
    EXPECT_EQ(lower.Width(), 60) << "the caller's picture is not changed";

    Bitmap frame = Frame();
    EXPECT_TRUE(PixelNear(frame, 80, 98, Green, 8));
    EXPECT_TRUE(PixelNear(frame, 52, 94, Green, 8));
    EXPECT_TRUE(PixelNear(frame, 107, 101, Green, 8));
    EXPECT_TRUE(PixelNear(frame, 80, 106, Black, 8));
    EXPECT_TRUE(PixelNear(frame, 47, 98, Black, 8));
    EXPECT_TRUE(PixelNear(frame, 80, 76, Blue, 8));
    EXPECT_TRUE(PixelNear(frame, 42, 72, Blue, 8));
    EXPECT_TRUE(PixelNear(frame, 80, 67, Black, 8));

    // Hiding the second line must leave the first one on the frame.
    planes.HideKLOKLine2(view);
    frame = Frame();
    EXPECT_TRUE(PixelNear(frame, 80, 98, Black, 8));
    EXPECT_TRUE(PixelNear(frame, 80, 76, Blue, 8));

    // A line drawn by the karaoke drawing replaces the first one.
    Bitmap sung;
    TKLOKFont font{QStringLiteral("DejaVu Sans"), -14, RgbColor(255, 255, 0), 0};
    ASSERT_TRUE(DrawKLOKText(QStringLiteral("La la"), font, sung, true, 1, RgbColor(0, 0, 0)));
    ASSERT_TRUE(planes.ShowKLOKLine1(view, sung, 10, 10));
    // The sung line has replaced the blue picture's texture, and the hidden second line still
    // holds its own, which makes two.
    EXPECT_EQ(layer.TexCount(), 2) << "each line keeps one texture";
    const Box ink = InkBox(Frame());
    ASSERT_FALSE(ink.Empty());
    // The bounds are the picture's placement at (10, 10), so ink outside would mean a wrong offset
    // or size.
    EXPECT_GE(ink.MinX, 10);
    EXPECT_GE(ink.MinY, 10);
    EXPECT_LE(ink.MaxX, 10 + sung.Width());
    EXPECT_LE(ink.MaxY, 10 + sung.Height());
}

TEST_F(TextPlanesGl, FailedLineReleasesItsTexture)
{
    planes.CreateLyricPlanes(view);
    ASSERT_TRUE(planes.ShowKLOKLine1(view, Bgra(20, 10, 0, 255, 0, 255), 0, 0));
    EXPECT_EQ(layer.TexCount(), 1);
    // An empty picture is refused. The line shown before must go as well: texture released, id set
    // to 0 and plane hidden.
    EXPECT_FALSE(planes.ShowKLOKLine1(view, Bitmap(), 0, 0));
    EXPECT_EQ(layer.TexCount(), 0);
    EXPECT_EQ(planes.LyricPlane1->TextureId, 0u);
    EXPECT_FALSE(planes.LyricPlane1->Visible);

    // A lyric whose text cannot be drawn leaves no stale line either.
    ASSERT_TRUE(planes.ShowLyricText(view, QStringLiteral("Hi"), TestFont(20), 16, RedColor, 1, false));
    EXPECT_EQ(layer.TexCount(), 1);
    // The text differs from the last one, so it cannot be taken as already shown, and the font one
    // pixel above the limit makes the rendering fail.
    EXPECT_FALSE(planes.ShowLyricText(view, QStringLiteral("Hi!"), TestFont(MaxTextFontPixels + 1), 16, RedColor,
                                      1, false));
    EXPECT_EQ(layer.TexCount(), 0);
    EXPECT_FALSE(planes.LyricPlane1->Visible);
    EXPECT_TRUE(planes.LastLyricText.isEmpty()) << "tried again next time";
}

TEST_F(TextPlanesGl, BusyPlanesChangeNothing)
{
    planes.CreateLyricPlanes(view);
    // Set from outside, the flag stands for a text operation still in progress.
    planes.TextBusy = true;
    EXPECT_FALSE(planes.ShowLyricText(view, QStringLiteral("Hello"), TestFont(20), 16, RedColor, 1, false));
    EXPECT_FALSE(planes.ShowKLOKLine1(view, Bgra(20, 10, 0, 255, 0, 255), 0, 0));
    EXPECT_FALSE(planes.ShowKLOKLine2(view, Bgra(20, 10, 0, 255, 0, 255), 0, 0));
    EXPECT_EQ(layer.TexCount(), 0);
    EXPECT_TRUE(planes.LastLyricText.isEmpty());
    // The refused calls must not clear a flag they did not set, or the operation that holds it
    // would lose its protection.
    EXPECT_TRUE(planes.TextBusy);
    planes.TextBusy = false;
    EXPECT_TRUE(planes.ShowLyricText(view, QStringLiteral("Hello"), TestFont(20), 16, RedColor, 1, false));
    // A call that does run leaves the flag cleared, so the next one is not blocked.
    EXPECT_FALSE(planes.TextBusy);
}

TEST_F(TextPlanesGl, HoverIconFollowsTheCorners)
{
    planes.MoveCornerIcon(view, 10, 10);  // no icon yet: nothing
    EXPECT_EQ(planes.CornerIconPlane, nullptr);

    Bitmap icon = Solid(32, 32, RgbColor(255, 255, 0));
    ASSERT_TRUE(planes.SetCornerIcon(view, icon));
    ASSERT_NE(planes.CornerIconPlane, nullptr);
    // Setting the icon just prepares the plane; making it visible is left to the caller, as below.
    EXPECT_FALSE(planes.CornerIconPlane->Visible);
    EXPECT_TRUE(InkBox(Frame()).Empty());

    planes.CornerIconPlane->Visible = true;
    // The 32 x 32 icon at (128, 88) ends exactly in the bottom right corner of the frame.
    planes.MoveCornerIcon(view, FrameW - 32, FrameH - 32);
    Bitmap frame = Frame();
    // Blue 0 with green and red 255 is yellow.
    EXPECT_TRUE(PixelNear(frame, FrameW - 4, FrameH - 4, {0, 255, 255}, 8));
    EXPECT_TRUE(PixelNear(frame, FrameW - 30, FrameH - 30, {0, 255, 255}, 8));
    EXPECT_TRUE(PixelNear(frame, FrameW - 36, FrameH - 16, Black, 8));
    EXPECT_TRUE(PixelNear(frame, 16, 16, Black, 8));

    planes.MoveCornerIcon(view, 0, 0);
    frame = Frame();
    EXPECT_TRUE(PixelNear(frame, 16, 16, {0, 255, 255}, 8));
    // The corner it left must be black again: the one plane is moved, not copied.
    EXPECT_TRUE(PixelNear(frame, FrameW - 16, FrameH - 16, Black, 8));
}

TEST_F(TextPlanesGl, PlanesGoneWithTheirLayerAreForgotten)
{
    planes.CreateLyricPlanes(view);
    Bitmap title = Solid(10, 10, RgbColor(255, 0, 0));
    ASSERT_TRUE(planes.ShowTitleBitmap(view, title, 0, 0));
    ASSERT_TRUE(planes.ShowLyricText(view, QStringLiteral("Hello"), TestFont(20), 16, RedColor, 1, false));
    // Clearing the layer takes its planes away behind the back of planes, whose pointers must not
    // be followed afterwards.
    layer.Clear();

    EXPECT_FALSE(planes.ShowKLOKLine1(view, Bgra(20, 10, 0, 255, 0, 255), 0, 0));
    // The failed call noticed the loss and dropped the pointers, including that of the title,
    // which the call had nothing to do with.
    EXPECT_EQ(planes.LyricPlane1, nullptr);
    EXPECT_EQ(planes.TitlePlane, nullptr);
    // If the text were kept, showing Hello again further down would be mistaken for a repetition
    // and nothing would be drawn.
    EXPECT_TRUE(planes.LastLyricText.isEmpty());
    // With no planes left, hiding and moving must do nothing and not crash.
    planes.HideKLOKLine2(view);
    planes.MoveCornerIcon(view, 0, 0);

    // Made again on demand.
    planes.CreateLyricPlanes(view);
    ASSERT_NE(planes.LyricPlane1, nullptr);
    EXPECT_TRUE(planes.ShowLyricText(view, QStringLiteral("Hello"), TestFont(20), 16, RedColor, 1, false));

    // A layer of its own: the old planes are not touched.
    Tkd3DScene other(&target);
    const TTopLayerView otherView = MakeTopLayerView(other, FrameW, FrameH, 100);
    // The planes were made on layer, so a view over another layer finds none of its own and the
    // call fails.
    EXPECT_FALSE(planes.ShowKLOKLine2(otherView, Bgra(20, 10, 0, 255, 0, 255), 0, 0));
    EXPECT_EQ(planes.LyricPlane1, nullptr);
    // The pointers are dropped while other still exists; it is destroyed at the end of this test,
    // before the fixture's planes.
    planes.Forget();
}

TEST_F(TextPlanesGl, NoTargetNoPlanes)
{
    // A scene without a target has no GL context to make textures in.
    Tkd3DScene bare;
    const TTopLayerView bareView = MakeTopLayerView(bare, FrameW, FrameH, 100);
    Bitmap title = Solid(10, 10, RgbColor(255, 0, 0));
    EXPECT_FALSE(planes.ShowTitleBitmap(bareView, title, 0, 0));
    // A default view has been given neither a layer nor mappings, so the calls have to turn back
    // before using either.
    EXPECT_FALSE(planes.ShowTitleBitmap(TTopLayerView{}, title, 0, 0));
    planes.CreateLyricPlanes(TTopLayerView{});
    EXPECT_FALSE(planes.ShowLyricText(TTopLayerView{}, QStringLiteral("x"), TestFont(), 16, RedColor, 1, false));
    planes.HideKLOKLine1(TTopLayerView{});
    planes.MoveCornerIcon(TTopLayerView{}, 0, 0);
}

// ---------------------------------------------------------------------------
// Through the engine

using EnginePlanes = EngineTest;

TEST_F(EnginePlanes, TitleAndKaraokeOnTheTopLayer)
{
    Bitmap title = Solid(40, 20, RgbColor(255, 0, 0));
    // The engine supplies the view over its own top layer, so the caller passes just the bitmap
    // and output pixels. The numbers match the title test above.
    ASSERT_TRUE(engine.ShowTitleBitmap(title, (FrameW - 40) / 2, 8));
    engine.CreateLyricPlanes();
    ASSERT_TRUE(engine.ShowKLOKLine1(Bgra(60, 12, 0, 255, 0, 255), 50, FrameH - 16 - 12));
    ASSERT_NE(engine.TextPlanes.TitlePlane, nullptr);
    // The planes must hang on the engine's top layer, or its RenderFrame would not draw them.
    EXPECT_EQ(engine.TextPlanes.TitlePlane->Scene, engine.TopLayer.get());
    EXPECT_EQ(engine.TextPlanes.LyricPlane1->Scene, engine.TopLayer.get());

    Bitmap frame = Render();
    // The title covers rows 8 to 27 and the green line rows 92 to 103; rows 4 and 106 lie just
    // outside them.
    EXPECT_TRUE(PixelNear(frame, 80, 18, Red, 8));
    EXPECT_TRUE(PixelNear(frame, 80, 4, Black, 8));
    EXPECT_TRUE(PixelNear(frame, 80, 98, Green, 8));
    EXPECT_TRUE(PixelNear(frame, 80, 106, Black, 8));

    engine.HideKLOKLine1();
    frame = Render();
    EXPECT_TRUE(PixelNear(frame, 80, 98, Black, 8));

    // Rebinding makes a new top layer: the planes are made anew.
    ASSERT_TRUE(engine.FreeRender());
    // Releasing the renderer takes the top layer away, so the pointers to its planes must be null
    // from here on.
    EXPECT_EQ(engine.TextPlanes.TitlePlane, nullptr);
    EXPECT_EQ(engine.TextPlanes.LyricPlane1, nullptr);
    // Without planes a line is refused; it does not create them.
    EXPECT_FALSE(engine.ShowKLOKLine1(Bgra(4, 4, 0, 0, 0, 255), 0, 0));
    ASSERT_TRUE(engine.InitRender(target)) << engine.ErrorText.toStdString();
    // Binding again does not bring the lyric planes back; they have to be asked for before the
    // next line.
    engine.CreateLyricPlanes();
    ASSERT_TRUE(engine.ShowLyricText(QStringLiteral("Hello"), TestFont(20), 16, RedColor, 1, true));
    const Box ink = InkBox(Render());
    ASSERT_FALSE(ink.Empty());
    EXPECT_LE(ink.MaxY, FrameH - 16);
    EXPECT_NEAR((ink.MinX + ink.MaxX) / 2.0, FrameW / 2.0, 3);
}

TEST_F(EnginePlanes, RunPicEffectGoesThroughTheTable)
{
    Tqz3DRect* plane = engine.PhotoSlots[0];
    ASSERT_NE(plane, nullptr);
    // A routine taken out of the table is reported as not built.
    engine.PicEffects.Register(TPicEffectRoutine::EffectStretchH, {});
    // Effect 170 leads to the entry emptied above. The arguments after the id are start, now and
    // end, then the plane and whether it is being hidden.
    EXPECT_EQ(engine.RunPicEffect(170, 0, 500, 1000, plane, false), TPicEffectResult::NotBuilt);

    engine.PicEffects.Register(TPicEffectRoutine::EffectFade, [](const TPicEffectArgs& args) {
        const TPicEffectStep step = PicEffectStep(args.Start, args.Now, args.End, args.Hide, true);
        args.Plane->SetAlpha(step.Alpha);
        args.Plane->Visible = args.Plane->GetAlpha() > 0;
    });
    EXPECT_EQ(engine.RunPicEffect(0, 0, 250, 1000, plane, false), TPicEffectResult::Done);
    // 250 of 1000 has passed since the start at 0, so the plane is a quarter opaque.
    EXPECT_FLOAT_EQ(plane->GetAlpha(), 0.25f);
    EXPECT_TRUE(plane->Visible);
    for (int id : {-1, 556, 1000})
        EXPECT_EQ(engine.RunPicEffect(id, 0, 1000, 1000, plane, true), TPicEffectResult::OutOfRange) << id;
    // The ids out of range were called with now at the end and hide set. An alpha still at 0.25
    // shows that no routine touched the plane.
    EXPECT_FLOAT_EQ(plane->GetAlpha(), 0.25f);
}

} // namespace
