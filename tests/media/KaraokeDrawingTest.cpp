#include "media/KaraokeDrawing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

// Probes find the ink from the pictures themselves and measure text through
// DrawKLOKText without an outline (whose picture is exactly as wide as the
// text), so they hold whatever font the machine falls back to.
namespace {

struct Px {
    int b, g, r, a;
};

Px PixelOf(const Bitmap& bmp, int x, int y)
{
    const std::uint8_t* p = bmp.ScanLine(y) + 4 * x;
    return Px{p[0], p[1], p[2], p[3]};
}

bool IsColor(const Px& p, TColor c)
{
    return p.r == ColorRed(c) && p.g == ColorGreen(c) && p.b == ColorBlue(c);
}

constexpr TColor Red = RgbColor(255, 0, 0);
constexpr TColor Blue = RgbColor(0, 0, 255);
constexpr TColor Green = RgbColor(0, 255, 0);
constexpr TColor White = RgbColor(255, 255, 255);

// Unsung: red letters shading into a blue outline, so green is always 0.
// Sung: green letters shading into a white outline, so green is always 255.
// Every pixel, at any alpha, tells which side of the boundary it is on.
TKLOKDrawStyle TwoSideStyle(int unsungBorder = 1, int sungBorder = 1)
{
    TKLOKDrawStyle style{};
    style.FontName.Set("Tahoma");
    style.FontHeight = -32;
    style.TextColor = Red;
    style.SungColor = Green;
    style.TextBorder = TKLOKBorder{unsungBorder > 0, static_cast<std::uint8_t>(unsungBorder), {}, Blue};
    style.SungBorder = TKLOKBorder{sungBorder > 0, static_cast<std::uint8_t>(sungBorder), {}, White};
    return style;
}

bool IsSungSide(const Px& p)
{
    return p.g == 255;
}

bool IsUnsungSide(const Px& p)
{
    return p.g == 0;
}

// The width of a text as drawn in the style's font.
int TextWidth(const QString& text, const TKLOKDrawStyle& style)
{
    Bitmap bmp;
    EXPECT_TRUE(DrawKLOKText(text, TKLOKFont{style.FontName.Get(), style.FontHeight, Red, style.FontStyle}, bmp,
                             false, 0, 0));
    return bmp.Width();
}

// Nearest integer, halves to the even neighbour.
int RoundHalfEven(int numerator, int denominator)
{
    const int whole = numerator / denominator;
    const int twice = 2 * (numerator % denominator);
    if (twice > denominator || (twice == denominator && whole % 2 == 1))
        return whole + 1;
    return whole;
}

TqzKLOKLineRcd MakeLine(int begin, int end, std::initializer_list<std::pair<const char*, int>> words, int singer = 0)
{
    TqzKLOKLineRcd line;
    line.Singer = static_cast<std::uint8_t>(singer);
    line.BeginTime = begin;
    line.EndTime = end;
    for (const auto& w : words) {
        line.Words.push_back(TqzKLOKWordRcd{QString::fromUtf8(w.first), static_cast<std::uint16_t>(w.second)});
        line.Text += QString::fromUtf8(w.first);
    }
    line.WordCount = static_cast<int>(line.Words.size());
    return line;
}

// Two words of 500 ms from 10,000, Latin and Chinese.
TqzKLOKLineRcd TwoWordLine()
{
    return MakeLine(10000, 11000, {{"Hello ", 500}, {"世界你好", 500}});
}

TqzKLOKRcd Document(std::vector<TqzKLOKLineRcd> lines, int mode = 0)
{
    TqzKLOKRcd rcd;
    rcd.Mode = static_cast<std::uint8_t>(mode);
    rcd.Lines = std::move(lines);
    rcd.LineCount = static_cast<int>(rcd.Lines.size());
    return rcd;
}

bool IsTransparentDot(const Bitmap& bmp)
{
    return bmp.Format() == PixelFormat::pf32bit && bmp.Width() == 1 && bmp.Height() == 1
           && PixelOf(bmp, 0, 0).a == 0;
}

// Counts of inked pixels (alpha 255) on each side of the boundary.
struct InkCount {
    int sung = 0;
    int unsung = 0;
};

InkCount CountInk(const Bitmap& bmp)
{
    InkCount count;
    for (int y = 0; y < bmp.Height(); ++y)
        for (int x = 0; x < bmp.Width(); ++x) {
            const Px p = PixelOf(bmp, x, y);
            if (p.a == 255 && IsSungSide(p))
                ++count.sung;
            if (p.a == 255 && IsUnsungSide(p))
                ++count.unsung;
        }
    return count;
}

// The last column on the sung side, checked to be the same on every row,
// with every column after it on the unsung side; nullopt when the picture is
// not split that way. -1 when nothing is sung.
std::optional<int> BoundaryColumn(const Bitmap& bmp)
{
    std::optional<int> boundary;
    for (int y = 0; y < bmp.Height(); ++y) {
        int last = -1;
        while (last + 1 < bmp.Width() && IsSungSide(PixelOf(bmp, last + 1, y)))
            ++last;
        for (int x = last + 1; x < bmp.Width(); ++x)
            if (!IsUnsungSide(PixelOf(bmp, x, y)))
                return std::nullopt;
        if (boundary && *boundary != last)
            return std::nullopt;
        boundary = last;
    }
    return boundary;
}

} // namespace

TEST(DrawKLOKText, PlainTextIsTheFontColourWithCoverageAsAlpha)
{
    const TKLOKFont font{"Tahoma", -32, Red, 0};
    Bitmap bmp;
    ASSERT_TRUE(DrawKLOKText("Karaoke 卡拉", font, bmp, false, 0, Blue));
    ASSERT_EQ(bmp.Format(), PixelFormat::pf32bit);
    ASSERT_GT(bmp.Width(), 40);
    ASSERT_GT(bmp.Height(), 20);
    int opaque = 0, clear = 0;
    for (int y = 0; y < bmp.Height(); ++y)
        for (int x = 0; x < bmp.Width(); ++x) {
            const Px p = PixelOf(bmp, x, y);
            ASSERT_TRUE(IsColor(p, Red)) << x << "," << y;
            opaque += p.a == 255;
            clear += p.a == 0;
        }
    EXPECT_GT(opaque, 20);
    EXPECT_GT(clear, opaque);
    EXPECT_EQ(PixelOf(bmp, 0, 0).a, 0);
}

TEST(DrawKLOKText, OutlineGrowsThePictureAndSurroundsTheLetters)
{
    const TKLOKFont font{"Tahoma", -32, Red, KLOKFontBold};
    Bitmap plain;
    ASSERT_TRUE(DrawKLOKText("Wo 我们", font, plain, false, 0, Blue));
    for (int width : {1, 2, 4}) {
        SCOPED_TRACE(width);
        Bitmap bmp;
        ASSERT_TRUE(DrawKLOKText("Wo 我们", font, bmp, true, static_cast<std::uint8_t>(width), Blue));
        // Room for the outline: 2 pixels a unit of width on every side.
        EXPECT_EQ(bmp.Width(), plain.Width() + 4 * width);
        EXPECT_EQ(bmp.Height(), plain.Height() + 4 * width);
        int letters = 0, outline = 0, edges = 0;
        for (int y = 0; y < bmp.Height(); ++y)
            for (int x = 0; x < bmp.Width(); ++x) {
                const Px p = PixelOf(bmp, x, y);
                ASSERT_EQ(p.g, 0);
                ASSERT_EQ(p.r + p.b, 255) << "colours lie between border and font colour";
                letters += p.a == 255 && IsColor(p, Red);
                outline += p.a == 255 && IsColor(p, Blue);
                edges += p.a > 0 && !IsColor(p, Red) && !IsColor(p, Blue);
            }
        EXPECT_GT(letters, 20);
        EXPECT_GT(outline, letters / 4);
        EXPECT_GT(edges, 0);
        // The corner stays clear.
        EXPECT_EQ(PixelOf(bmp, 0, 0).a, 0);
        EXPECT_EQ(PixelOf(bmp, bmp.Width() - 1, bmp.Height() - 1).a, 0);

        // The outline lies around the letters: every opaque pixel of the
        // plain text is opaque here too, shifted by the outline room.
        const int shift = 2 * width;
        for (int y = 0; y < plain.Height(); ++y)
            for (int x = 0; x < plain.Width(); ++x) {
                if (PixelOf(plain, x, y).a == 255) {
                    ASSERT_EQ(PixelOf(bmp, x + shift, y + shift).a, 255);
                }
            }
    }
}

TEST(DrawKLOKText, OutlineAlphaFollowsTheThresholdOfItsWidth)
{
    // Red letters over a blue outline: a pixel's red byte is its coverage v.
    // Its alpha is v plus the outline's share, which is 255 above the
    // threshold T of the width and round(m / T x 255) for blurred values m
    // up to T: other values cannot occur.
    struct ThresholdCase {
        int width, threshold;
    };
    const TKLOKFont font{"Tahoma", -30, Red, 0};
    for (const ThresholdCase c : {ThresholdCase{1, 15}, {2, 8}, {5, 8}, {6, 6}, {7, 6}, {8, 5}}) {
        SCOPED_TRACE(c.width);
        std::vector<bool> share(256, false);
        for (int m = 0; m <= c.threshold; ++m)
            share[static_cast<size_t>(std::nearbyint(m * 255.0 / c.threshold))] = true;  // halves to even
        share[255] = true;
        Bitmap bmp;
        ASSERT_TRUE(DrawKLOKText(QString::fromUtf8("Outline 描边"), font, bmp, true,
                                 static_cast<std::uint8_t>(c.width), Blue));
        std::vector<bool> seen(256, false);
        for (int y = 0; y < bmp.Height(); ++y)
            for (int x = 0; x < bmp.Width(); ++x) {
                const Px p = PixelOf(bmp, x, y);
                if (p.a == 255)
                    continue;
                ASSERT_GE(p.a, p.r) << x << "," << y;
                ASSERT_TRUE(share[static_cast<size_t>(p.a - p.r)]) << x << "," << y << ": " << p.a << " " << p.r;
                seen[static_cast<size_t>(p.a - p.r)] = true;
            }
        // Soft outline edges were there to check.
        EXPECT_GE(std::count(seen.begin() + 1, seen.end() - 1, true), 2);
    }
}

TEST(DrawKLOKText, APictureDoesNotDependOnWhatWasDrawnBefore)
{
    // Pictures of one text with different outlines share its drawing; each
    // must still be exactly the picture the text gives when drawn alone.
    const TKLOKFont font{"Tahoma", -27, Red, KLOKFontItalic};
    const QString text = QString::fromUtf8("fjord 测试 Wy");
    auto drawAlone = [&](bool border, int width) {
        for (int i = 0; i < 40; ++i) {
            Bitmap other;
            DrawKLOKText(QString("other %1").arg(i), font, other, true, 1, Blue);
        }
        Bitmap bmp;
        EXPECT_TRUE(DrawKLOKText(text, font, bmp, border, static_cast<std::uint8_t>(width), Blue));
        return bmp.Image();
    };
    const QImage alonePlain = drawAlone(false, 0);
    const QImage alone1 = drawAlone(true, 1);
    const QImage alone4 = drawAlone(true, 4);

    struct Step {
        bool border;
        int width;
        const QImage* expected;
    };
    for (const Step step : {Step{true, 1, &alone1}, {true, 4, &alone4}, {true, 1, &alone1}, {false, 0, &alonePlain},
                            {true, 4, &alone4}}) {
        SCOPED_TRACE(step.width);
        Bitmap bmp;
        ASSERT_TRUE(DrawKLOKText(text, font, bmp, step.border, static_cast<std::uint8_t>(step.width), Blue));
        EXPECT_EQ(bmp.Image(), *step.expected);
    }
}

TEST(DrawKLOKText, BlankTextAndBadFontsGiveATransparentDot)
{
    const TKLOKFont good{"Tahoma", -21, Red, 0};
    Bitmap bmp(50, 50, PixelFormat::pf24bit);
    EXPECT_TRUE(DrawKLOKText("  \t ", good, bmp, true, 1, Blue));
    EXPECT_TRUE(IsTransparentDot(bmp));
    EXPECT_TRUE(DrawKLOKText("", good, bmp, false, 0, Blue));
    EXPECT_TRUE(IsTransparentDot(bmp));

    for (int height : {0, KLOKMaxFontHeight + 1, -KLOKMaxFontHeight - 1, INT_MIN, INT_MAX}) {
        SCOPED_TRACE(height);
        bmp = Bitmap(50, 50, PixelFormat::pf24bit);
        EXPECT_FALSE(DrawKLOKText("text", TKLOKFont{"Tahoma", height, Red, 0}, bmp, true, 1, Blue));
        EXPECT_TRUE(IsTransparentDot(bmp));
    }
}

TEST(DrawKLOKText, PositiveHeightIsTheCellHeight)
{
    Bitmap cell, character;
    ASSERT_TRUE(DrawKLOKText("Ag", TKLOKFont{"Tahoma", 40, Red, 0}, cell, false, 0, 0));
    ASSERT_TRUE(DrawKLOKText("Ag", TKLOKFont{"Tahoma", -40, Red, 0}, character, false, 0, 0));
    // The picture is one cell high; a character height of 40 gives a taller cell.
    EXPECT_NEAR(cell.Height(), 40, 1);
    EXPECT_GT(character.Height(), cell.Height());
}

TEST(Downsample4x4, AveragesWholeBlocksOfTheMask)
{
    // Blocks: all 255; 0..15; upper half 255; all 16.
    Bitmap mask(8, 8, PixelFormat::pf8bit);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            int v = 16;
            if (x < 4 && y < 4)
                v = 255;
            else if (y < 4)
                v = (y * 4) + (x - 4);
            else if (x < 4)
                v = y < 6 ? 255 : 0;
            mask.ScanLine(y)[x] = static_cast<std::uint8_t>(v);
        }
    ASSERT_TRUE(Downsample4x4(mask));
    ASSERT_EQ(mask.Width(), 2);
    ASSERT_EQ(mask.Height(), 2);
    EXPECT_EQ(mask.ScanLine(0)[0], 255);
    EXPECT_EQ(mask.ScanLine(0)[1], 120 >> 4);
    EXPECT_EQ(mask.ScanLine(1)[0], (8 * 255) >> 4);
    EXPECT_EQ(mask.ScanLine(1)[1], 16);
    EXPECT_TRUE(IsGrayPalette(mask.Palette()));

    // Partial blocks are dropped: 10 x 7 gives 2 x 1.
    Bitmap odd(10, 7, PixelFormat::pf8bit);
    ASSERT_TRUE(Downsample4x4(odd));
    EXPECT_EQ(odd.Width(), 2);
    EXPECT_EQ(odd.Height(), 1);
}

TEST(MatchBitmapSizes, CentresTheSmallerPictureOnTransparency)
{
    struct SizeCase {
        int aw, ah, bw, bh;
    };
    for (const SizeCase c : {SizeCase{2, 2, 5, 4}, SizeCase{4, 2, 2, 6}, SizeCase{7, 3, 7, 1}}) {
        SCOPED_TRACE(testing::Message() << c.aw << "x" << c.ah << " " << c.bw << "x" << c.bh);
        Bitmap a(c.aw, c.ah, PixelFormat::pf32bit);
        Bitmap b(c.bw, c.bh, PixelFormat::pf32bit);
        a.Fill(Red);
        b.Fill(Blue);
        ASSERT_TRUE(MatchBitmapSizes(a, b));
        const int w = std::max(c.aw, c.bw), h = std::max(c.ah, c.bh);
        for (const auto& [bmp, ow, oh, color] :
             {std::tuple<const Bitmap&, int, int, TColor>{a, c.aw, c.ah, Red}, {b, c.bw, c.bh, Blue}}) {
            ASSERT_EQ(bmp.Width(), w);
            ASSERT_EQ(bmp.Height(), h);
            ASSERT_EQ(bmp.Format(), PixelFormat::pf32bit);
            const int dx = (w - ow) / 2, dy = (h - oh) / 2;
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    const Px p = PixelOf(bmp, x, y);
                    const bool inside = x >= dx && x < dx + ow && y >= dy && y < dy + oh;
                    if (inside)
                        ASSERT_TRUE(IsColor(p, color) && p.a == 255) << x << "," << y;
                    else
                        ASSERT_TRUE(p.r == 0 && p.g == 0 && p.b == 0 && p.a == 0) << x << "," << y;
                }
        }
    }

    // Equal sizes: nothing changes, whatever the format.
    Bitmap a(3, 3, PixelFormat::pf24bit), b(3, 3, PixelFormat::pf32bit);
    ASSERT_TRUE(MatchBitmapSizes(a, b));
    EXPECT_EQ(a.Format(), PixelFormat::pf24bit);
}

class KLOKLineTest : public testing::Test {
protected:
    void SetUp() override
    {
        PassedWordsMs = 0;
        CurrentWordIndex = 0;
    }

    TKLOKDrawStyle style = TwoSideStyle();
    TqzKLOKLineRcd line = TwoWordLine();
};

TEST_F(KLOKLineTest, StartMiddleAndEndOfTheLine)
{
    Bitmap before, atBegin, middle, atEnd;
    ASSERT_TRUE(DrawKLOKLine(line, 9999, style, before));
    ASSERT_TRUE(DrawKLOKLine(line, 10000, style, atBegin));
    ASSERT_TRUE(DrawKLOKLine(line, 10750, style, middle));
    ASSERT_TRUE(DrawKLOKLine(line, 11000, style, atEnd));
    for (const Bitmap* bmp : {&before, &atBegin, &middle, &atEnd}) {
        ASSERT_EQ(bmp->Format(), PixelFormat::pf32bit);
        ASSERT_EQ(bmp->Width(), before.Width());
        ASSERT_EQ(bmp->Height(), before.Height());
        // Away from the text the picture is transparent.
        EXPECT_EQ(PixelOf(*bmp, 0, 0).a, 0);
        EXPECT_EQ(PixelOf(*bmp, bmp->Width() - 1, bmp->Height() - 1).a, 0);
    }

    // Before the begin all unsung, at the end all sung.
    EXPECT_EQ(BoundaryColumn(before), -1);
    EXPECT_EQ(CountInk(before).sung, 0);
    EXPECT_GT(CountInk(before).unsung, 50);
    EXPECT_EQ(BoundaryColumn(atEnd), atEnd.Width() - 1);
    EXPECT_GT(CountInk(atEnd).sung, 50);

    // The boundary sits at the left edge of the text at the begin and half
    // way through the second word at 10,750.
    const int textWidth = TextWidth(line.Text, style);
    const int margin = (middle.Width() - textWidth) / 2;
    EXPECT_EQ(margin, 2);
    EXPECT_EQ(BoundaryColumn(atBegin), margin);
    const int half = RoundHalfEven(TextWidth(line.Words[1].Text, style), 2);
    const int boundary = margin + TextWidth(line.Words[0].Text, style) + half;
    ASSERT_EQ(BoundaryColumn(middle), boundary);
    EXPECT_TRUE(IsSungSide(PixelOf(middle, boundary, middle.Height() / 2)));
    EXPECT_TRUE(IsUnsungSide(PixelOf(middle, boundary + 1, middle.Height() / 2)));
    // Through the second word the boundary moves in proportion to the time
    // spent in it, rounded halves to even.
    for (int twentieth = 0; twentieth < 20; ++twentieth) {
        SCOPED_TRACE(twentieth);
        Bitmap step;
        ASSERT_TRUE(DrawKLOKLine(line, 10500 + 25 * twentieth, style, step));
        EXPECT_EQ(BoundaryColumn(step), margin + TextWidth(line.Words[0].Text, style)
                                            + RoundHalfEven(twentieth * TextWidth(line.Words[1].Text, style), 20));
    }
    const InkCount ink = CountInk(middle);
    EXPECT_GT(ink.sung, 50);
    EXPECT_GT(ink.unsung, 20);

    // Sung and unsung parts are the two whole pictures, cut at the boundary.
    Bitmap sung;
    ASSERT_TRUE(DrawKLOKLine(line, 20000, style, sung));
    for (int y = 0; y < middle.Height(); ++y)
        for (int x = 0; x < middle.Width(); ++x) {
            const Bitmap& from = x <= boundary ? sung : before;
            ASSERT_EQ(std::memcmp(middle.ScanLine(y) + 4 * x, from.ScanLine(y) + 4 * x, 4), 0) << x << "," << y;
        }
}

TEST_F(KLOKLineTest, HalfWayThroughAWordOfOddWidthRoundsToEven)
{
    // A second word 4m + 1 pixels wide: half of it is 2m + 0.5, which goes to
    // 2m, not up. The word is found by trying a few, as widths vary by font.
    std::optional<QString> oddWord;
    for (int n = 0; n < 24 && !oddWord; ++n) {
        const QString word = QString::fromUtf8("世界") + QString(n, 'i');
        if (TextWidth(word, style) % 4 == 1)
            oddWord = word;
    }
    if (!oddWord)
        GTEST_SKIP() << "no word of width 4m + 1 in this font";
    TqzKLOKLineRcd odd = MakeLine(10000, 11000, {{"Hello ", 500}});
    odd.Words.push_back(TqzKLOKWordRcd{*oddWord, 500});
    odd.Text += *oddWord;
    odd.WordCount = 2;
    Bitmap bmp;
    ASSERT_TRUE(DrawKLOKLine(odd, 10750, style, bmp));
    const int margin = (bmp.Width() - TextWidth(odd.Text, style)) / 2;
    EXPECT_EQ(BoundaryColumn(bmp), margin + TextWidth("Hello ", style) + TextWidth(*oddWord, style) / 2);
}

TEST_F(KLOKLineTest, TheEndTimeWinsOverLongerWordsAndPassedWordsAreWhole)
{
    line.EndTime = 10800;
    Bitmap bmp;
    ASSERT_TRUE(DrawKLOKLine(line, 10800, style, bmp));
    EXPECT_EQ(BoundaryColumn(bmp), bmp.Width() - 1);

    // One word passed and the second just begun: the boundary is at the end
    // of the first word.
    ASSERT_TRUE(DrawKLOKLine(line, 10500, style, bmp));
    const int margin = (bmp.Width() - TextWidth(line.Text, style)) / 2;
    EXPECT_EQ(BoundaryColumn(bmp), margin + TextWidth(line.Words[0].Text, style));

    // A word of no duration is passed at once, never divided by.
    TqzKLOKLineRcd zero = MakeLine(10000, 11000, {{"ab", 0}, {"cd", 500}});
    ASSERT_TRUE(DrawKLOKLine(zero, 10000, style, bmp));
    EXPECT_EQ(BoundaryColumn(bmp),
              (bmp.Width() - TextWidth(zero.Text, style)) / 2 + TextWidth(zero.Words[0].Text, style));
    EXPECT_EQ(CurrentWordIndex, 1);
}

TEST_F(KLOKLineTest, TheWalkLeavesPassedTimeAndCurrentWord)
{
    struct WalkCase {
        int time;
        int passed, current;  // expected, from a start of 77 / 77
    };
    const TqzKLOKLineRcd three = MakeLine(10000, 12000, {{"a", 300}, {"b", 400}, {"c", 500}});
    for (const WalkCase c : {WalkCase{9000, 77, 77}, {10100, 77, 0}, {10300, 300, 1}, {10800, 700, 2},
                             {11199, 700, 2}, {11500, 1200, 77}, {12000, 77, 77}}) {
        SCOPED_TRACE(c.time);
        PassedWordsMs = 77;
        CurrentWordIndex = 77;
        Bitmap bmp;
        ASSERT_TRUE(DrawKLOKLine(three, c.time, style, bmp));
        EXPECT_EQ(PassedWordsMs, c.passed);
        EXPECT_EQ(CurrentWordIndex, c.current);
    }
}

TEST_F(KLOKLineTest, LinesWithoutWordsOrTextAndBadInput)
{
    // Words all passed before the end, or no words at all: fully sung.
    TqzKLOKLineRcd noWords = line;
    noWords.Words.clear();
    noWords.WordCount = 0;
    Bitmap bmp;
    ASSERT_TRUE(DrawKLOKLine(noWords, 10500, style, bmp));
    EXPECT_EQ(BoundaryColumn(bmp), 2 + TextWidth(line.Text, style));

    // A word count beyond the words held is not trusted.
    TqzKLOKLineRcd overCount = line;
    overCount.WordCount = 200;
    ASSERT_TRUE(DrawKLOKLine(overCount, 10750, style, bmp));
    EXPECT_TRUE(BoundaryColumn(bmp).has_value());

    // A blank line is a transparent dot at any time.
    const TqzKLOKLineRcd blank = MakeLine(10000, 11000, {{" ", 500}, {" ", 500}});
    for (int time : {0, 10000, 10750, 11000}) {
        SCOPED_TRACE(time);
        ASSERT_TRUE(DrawKLOKLine(blank, time, style, bmp));
        EXPECT_TRUE(IsTransparentDot(bmp));
    }

    // A font of no size fails cleanly at any time.
    TKLOKDrawStyle noSize = style;
    noSize.FontHeight = 0;
    for (int time : {0, 10750, 11000}) {
        SCOPED_TRACE(time);
        bmp = Bitmap(10, 10);
        EXPECT_FALSE(DrawKLOKLine(line, time, noSize, bmp));
        EXPECT_TRUE(IsTransparentDot(bmp));
    }
}

TEST_F(KLOKLineTest, OutlinesOfDifferentWidthsAreCentredOnEachOther)
{
    const TKLOKDrawStyle mixed = TwoSideStyle(1, 4);
    Bitmap before, middle;
    ASSERT_TRUE(DrawKLOKLine(line, 0, mixed, before));
    ASSERT_TRUE(DrawKLOKLine(line, 10750, mixed, middle));
    // The sung picture, 6 pixels larger each side, sets the size.
    EXPECT_EQ(middle.Width(), before.Width() + 12);
    EXPECT_EQ(middle.Height(), before.Height() + 12);
    const int margin = (middle.Width() - TextWidth(line.Text, mixed)) / 2;
    EXPECT_EQ(margin, 8);
    const int boundary =
        margin + TextWidth(line.Words[0].Text, mixed) + RoundHalfEven(TextWidth(line.Words[1].Text, mixed), 2);
    // Right of the boundary lies the unsung picture, moved to the middle.
    EXPECT_TRUE(IsSungSide(PixelOf(middle, boundary, 0)));
    for (int y = 0; y < middle.Height(); ++y)
        for (int x = boundary + 1; x < middle.Width(); ++x) {
            const bool inside = x >= 6 && x < 6 + before.Width() && y >= 6 && y < 6 + before.Height();
            const Px p = PixelOf(middle, x, y);
            if (inside)
                ASSERT_EQ(std::memcmp(middle.ScanLine(y) + 4 * x, before.ScanLine(y - 6) + 4 * (x - 6), 4), 0);
            else
                ASSERT_TRUE(p.r == 0 && p.g == 0 && p.b == 0 && p.a == 0) << x << "," << y;
        }
}

class KLOKDocumentTest : public testing::Test {
protected:
    TKLOKDrawStyle style = TwoSideStyle();
    // Singers: male, male, female.
    TqzKLOKRcd rcd = Document({MakeLine(10000, 11000, {{"Hello ", 500}, {"世界", 500}}, 0),
                               MakeLine(12000, 13000, {{"one ", 500}, {"two", 500}}, 0),
                               MakeLine(14000, 15000, {{"我们", 500}, {"走", 500}}, 1)},
                              2);
};

TEST_F(KLOKDocumentTest, WithoutLabelsItDrawsAsTheLine)
{
    rcd.Mode = 0;
    for (int time : {0, 10000, 10750, 11000}) {
        SCOPED_TRACE(time);
        Bitmap ex, plain;
        ASSERT_TRUE(DrawKLOKLineEx(rcd, 0, time, style, ex));
        ASSERT_TRUE(DrawKLOKLine(rcd.Lines[0], time, style, plain));
        ASSERT_EQ(ex.Width(), plain.Width());
        ASSERT_EQ(ex.Height(), plain.Height());
        for (int y = 0; y < ex.Height(); ++y)
            ASSERT_EQ(std::memcmp(ex.ScanLine(y), plain.ScanLine(y), static_cast<size_t>(4 * ex.Width())), 0);
    }
}

TEST_F(KLOKDocumentTest, LabelsAreSungFromTheStart)
{
    struct LabelCase {
        int index;
        const char* label;  // nullptr: no label
    };
    for (const LabelCase c : {LabelCase{0, "Male:"}, {1, nullptr}, {2, "Female:"}}) {
        SCOPED_TRACE(c.index);
        const TqzKLOKLineRcd& line = rcd.Lines[static_cast<size_t>(c.index)];
        Bitmap before, middle, after;
        ASSERT_TRUE(DrawKLOKLineEx(rcd, c.index, 0, style, before));
        ASSERT_TRUE(DrawKLOKLineEx(rcd, c.index, line.BeginTime + 750, style, middle));
        ASSERT_TRUE(DrawKLOKLineEx(rcd, c.index, 99999, style, after));
        const QString label = c.label ? QString(c.label) : QString();
        const int labelWidth = c.label ? TextWidth(label, style) : 0;
        const int textWidth = TextWidth(line.Text, style);
        // The picture holds the label and the text in each state.
        EXPECT_EQ(before.Width(), TextWidth(label + line.Text, style) + 4);
        EXPECT_EQ(middle.Width(), before.Width());
        EXPECT_EQ(after.Width(), before.Width());

        const int labelMargin = (before.Width() - TextWidth(label + line.Text, style)) / 2;
        EXPECT_EQ(BoundaryColumn(before), c.label ? labelMargin + labelWidth : -1);
        EXPECT_EQ(BoundaryColumn(after), after.Width() - 1);
        const int margin = (middle.Width() - (textWidth + labelWidth)) / 2;
        const int boundary = margin + labelWidth + TextWidth(line.Words[0].Text, style)
                             + RoundHalfEven(TextWidth(line.Words[1].Text, style), 2);
        EXPECT_EQ(BoundaryColumn(middle), boundary);
    }
}

TEST_F(KLOKDocumentTest, ComposeGivesTheSamePictureFromTwoDrawings)
{
    for (const auto& [unsungWidth, sungWidth] : {std::pair{1, 1}, {1, 4}, {3, 0}}) {
        SCOPED_TRACE(testing::Message() << unsungWidth << "/" << sungWidth);
        const TKLOKDrawStyle mixed = TwoSideStyle(unsungWidth, sungWidth);
        for (int index : {0, 1, 2}) {
            const TqzKLOKLineRcd& line = rcd.Lines[static_cast<size_t>(index)];
            Bitmap unsung, sung;
            ASSERT_TRUE(DrawKLOKLineEx(rcd, index, -10000, mixed, unsung));
            ASSERT_TRUE(DrawKLOKLineEx(rcd, index, 99999999, mixed, sung));
            for (int time : {line.BeginTime, line.BeginTime + 250, line.BeginTime + 750, line.EndTime - 1}) {
                SCOPED_TRACE(time);
                Bitmap direct, composed;
                ASSERT_TRUE(DrawKLOKLineEx(rcd, index, time, mixed, direct));
                ASSERT_TRUE(ComposeKLOKLine(rcd, index, time, mixed, unsung, sung, composed));
                ASSERT_EQ(composed.Width(), direct.Width());
                ASSERT_EQ(composed.Height(), direct.Height());
                for (int y = 0; y < direct.Height(); ++y)
                    ASSERT_EQ(std::memcmp(composed.ScanLine(y), direct.ScanLine(y),
                                          static_cast<size_t>(4 * direct.Width())),
                              0)
                        << y;
            }
            // Outside the line the pictures are copied, and nothing was composed.
            Bitmap copy;
            EXPECT_FALSE(ComposeKLOKLine(rcd, index, line.BeginTime - 1, mixed, unsung, sung, copy));
            EXPECT_EQ(copy.Image(), unsung.Image());
            EXPECT_FALSE(ComposeKLOKLine(rcd, index, line.EndTime, mixed, unsung, sung, copy));
            EXPECT_EQ(copy.Image(), sung.Image());
        }
    }

    // The result may be written over one of the two pictures.
    Bitmap unsung, sung, direct;
    ASSERT_TRUE(DrawKLOKLineEx(rcd, 0, 0, style, unsung));
    ASSERT_TRUE(DrawKLOKLineEx(rcd, 0, 20000, style, sung));
    ASSERT_TRUE(DrawKLOKLineEx(rcd, 0, 10750, style, direct));
    ASSERT_TRUE(ComposeKLOKLine(rcd, 0, 10750, style, unsung, sung, unsung));
    EXPECT_EQ(unsung.Image(), direct.Image());
}

TEST_F(KLOKDocumentTest, BadIndexesAndPicturesFailCleanly)
{
    Bitmap good;
    ASSERT_TRUE(DrawKLOKLineEx(rcd, 0, 0, style, good));
    TqzKLOKRcd shortList = rcd;
    shortList.LineCount = 10;  // more than the lines held
    struct IndexCase {
        const TqzKLOKRcd* doc;
        int index;
    };
    for (const IndexCase c : {IndexCase{&rcd, -1}, {&rcd, 3}, {&rcd, INT_MAX}, {&shortList, 5}}) {
        SCOPED_TRACE(c.index);
        Bitmap bmp(20, 20);
        EXPECT_FALSE(DrawKLOKLineEx(*c.doc, c.index, 10500, style, bmp));
        EXPECT_TRUE(IsTransparentDot(bmp));
        bmp = Bitmap(20, 20);
        EXPECT_FALSE(ComposeKLOKLine(*c.doc, c.index, 10500, style, good, good, bmp));
        EXPECT_TRUE(IsTransparentDot(bmp));
    }
    // A line held but not in use.
    TqzKLOKRcd fewer = rcd;
    fewer.LineCount = 1;
    Bitmap bmp;
    EXPECT_FALSE(DrawKLOKLineEx(fewer, 1, 12500, style, bmp));
    EXPECT_TRUE(DrawKLOKLineEx(shortList, 2, 14500, style, bmp));

    // Pictures that are not 32-bit, or empty, cannot be composed.
    const Bitmap grey(good.Width(), good.Height(), PixelFormat::pf8bit);
    for (const Bitmap* other : {&grey, static_cast<const Bitmap*>(nullptr)}) {
        const Bitmap empty;
        const Bitmap& second = other ? *other : empty;
        EXPECT_FALSE(ComposeKLOKLine(rcd, 0, 10500, style, good, second, bmp));
        EXPECT_TRUE(IsTransparentDot(bmp));
        EXPECT_FALSE(ComposeKLOKLine(rcd, 0, 10500, style, second, good, bmp));
        EXPECT_TRUE(IsTransparentDot(bmp));
    }

    // Times far beyond the moments used for the two whole pictures draw normally.
    TqzKLOKRcd farOff = Document({MakeLine(-500000, 2000000000, {{"far ", 1000}, {"away", 1000}})});
    ASSERT_TRUE(DrawKLOKLineEx(farOff, 0, -200000, style, bmp));
    EXPECT_GT(bmp.Width(), 20);
    ASSERT_TRUE(DrawKLOKLineEx(farOff, 0, 1000000000, style, bmp));
    EXPECT_EQ(BoundaryColumn(bmp), 2 + TextWidth(farOff.Lines[0].Text, style));
}
