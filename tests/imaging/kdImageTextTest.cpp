// Text layers: layouts and their sizes, supersampling and the small-text
// gain, the outline bracket, names, cropping, the 3D hook and its flat
// fallback, and the text branches of resizing and rotating.
#include "imaging/ImageRoutines.h"
#include "imaging/kdImageText.h"
#include "imaging/kdImageVcl.h"

#include "platform/Bitmap.h"
#include "platform/Canvas.h"
#include "platform/TextCodec.h"
#include "tests/TestSupport.h"
#include "tests/imaging/PixelProbes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

namespace {

const QString Latin = QStringLiteral("DejaVu Sans");
const QString Chinese = QStringLiteral("WenQuanYi Micro Hei");

TTextLayerRcd TextRecord(const QString& text, int size, int layout, int smooth = 0, std::int32_t spacing = 0,
                         const QString& font = Latin)
{
    TTextLayerRcd info{};
    SetRecordText(info, text);
    info.FontName.Set(font);
    info.Color = RgbColor(200, 30, 60);
    info.Size = size;
    info.Layout = static_cast<std::uint16_t>(layout);
    info.Smooth = static_cast<std::uint8_t>(smooth);
    info.Spacing = spacing;
    return info;
}

std::int32_t Pack16(int low, int high)
{
    return static_cast<std::int32_t>((static_cast<std::uint32_t>(static_cast<std::uint16_t>(high)) << 16)
                                     | static_cast<std::uint16_t>(low));
}

// A 400 × 300 document with crop switched as asked (restored afterwards).
class TextLayers : public ::testing::Test {
protected:
    void SetUp() override
    {
        savedCrop_ = CropTextLayers;
        CropTextLayers = false;
        ASSERT_TRUE(doc.NewImage(true, RgbColor(255, 255, 255), 24, 400, 300));
    }
    void TearDown() override
    {
        CropTextLayers = savedCrop_;
        SetRender3DTextHook({});
    }

    // Adds a text layer and returns it.
    TkdLayer& Add(const TTextLayerRcd& info, const TTextOutlineRcd& outline = {})
    {
        if (!outline.Marker) {
            EXPECT_TRUE(doc.AddTextLayer(5, 7, info));
            return doc.Layers[static_cast<std::size_t>(doc.LayersCount - 1)];
        }
        // As the forms do: add, set the outline, draw again (added as a
        // layout that draws nothing, so the layer is drawn once).
        TTextLayerRcd nothing = info;
        nothing.Layout = 8;
        EXPECT_TRUE(doc.AddTextLayer(5, 7, nothing));
        TkdLayer& layer = doc.Layers[static_cast<std::size_t>(doc.LayersCount - 1)];
        layer.TextInfo = info;
        layer.TextOutline = outline;
        EXPECT_TRUE(doc.RenderTextLayer(doc.LayersCount - 1));
        return layer;
    }

    TkdImageVcl doc;

private:
    bool savedCrop_ = false;
};

int Byte(const Bitmap& b, int x, int y) { return b.ScanLine(y)[x]; }

int InkCount(const Bitmap& alpha)
{
    int n = 0;
    for (int y = 0; y < alpha.Height(); ++y)
        for (int x = 0; x < alpha.Width(); ++x)
            n += alpha.ScanLine(y)[x] != 0;
    return n;
}

// The first inked column of a row of an alpha bitmap, or -1.
int FirstInk(const Bitmap& alpha, int y)
{
    for (int x = 0; x < alpha.Width(); ++x)
        if (At(alpha, x, y)[0] != 0)
            return x;
    return -1;
}

// The width and height of a text in the record's font, as the renderer measures it.
QSize Measure(const TTextLayerRcd& info, const QString& text)
{
    Bitmap scratch(1, 1, PixelFormat::pf8bit);
    Canvas canvas(scratch);
    QFont font(info.FontName.Get());
    if (info.Size < 0)
        font.setPixelSize(-info.Size);
    else
        font.setPointSizeF(info.Size);
    canvas.Font = font;
    return QSize(canvas.TextWidth(text), canvas.TextHeight(text));
}

} // namespace

TEST(RotatedTextBox, BoxAndOriginByQuarter)
{
    struct Case {
        int angle, width, height, x, y;
    };
    for (const Case c : {Case{0, 100, 40, 0, 0}, {30, 107, 85, 20, 0}, {90, 40, 100, 40, 0}, {120, 85, 107, 85, 20},
                         {180, 100, 40, 100, 40}, {-30, 107, 85, 0, 50}, {-90, 40, 100, 0, 100},
                         {-120, 85, 107, 50, 107}, {-180, 100, 40, 100, 40}, {390, 107, 85, 20, 0},
                         {270, 40, 100, 0, 100}}) {
        const TRotatedTextBox box = RotatedTextBox(100, 40, c.angle);
        EXPECT_EQ(box.Width, c.width) << c.angle;
        EXPECT_EQ(box.Height, c.height) << c.angle;
        EXPECT_EQ(box.X, c.x) << c.angle;
        EXPECT_EQ(box.Y, c.y) << c.angle;
    }
}

TEST(TextByteRules, TranspositionAndPiecesCountCodePageBytes)
{
    struct Case {
        QString in, out;
    };
    for (const Case& c : {Case{QStringLiteral("ab\r\ncd"), QStringLiteral("ac\r\nbd")},
                          // Short lines are padded with blanks.
                          {QStringLiteral("abc\r\nd"), QStringLiteral("ad\r\nb \r\nc ")},
                          // After a double-byte character every single byte takes a blank beside it.
                          {QStringLiteral("中a\r\n文b"), QStringLiteral("中文\r\na b ")},
                          {QString(), QString()}})
        EXPECT_EQ(TransposeText(c.in), c.out) << c.in.toStdString();

    EXPECT_EQ(SplitByLeadBytes(QStringLiteral("a~bc中"), 126),
              QStringList({QStringLiteral("a"), QStringLiteral("~b"), QStringLiteral("c"), QStringLiteral("中")}));
    EXPECT_EQ(SplitByLeadBytes(QStringLiteral("a~b中"), 128),
              QStringList({QStringLiteral("a"), QStringLiteral("~"), QStringLiteral("b"), QStringLiteral("中")}));
    // A four-byte character stays whole.
    EXPECT_EQ(SplitByLeadBytes(QStringLiteral("😀x"), 128), QStringList({QStringLiteral("😀"), QStringLiteral("x")}));
}

TEST_F(TextLayers, NamesAreShortTextsOrNumbered)
{
    struct Case {
        QString text, name;
    };
    // Sixteen bytes of the code page name the layer after its text; the
    // numbered names count up past earlier numbered text layers.
    for (const Case& c : {Case{QStringLiteral("  ab "), QStringLiteral("ab")},
                          {QStringLiteral("一二三四五六七八"), QStringLiteral("一二三四五六七八")},
                          {QStringLiteral("一二三四五六七八九"), QStringLiteral("文本层 1")},
                          {QStringLiteral("seventeen bytes!!"), QStringLiteral("文本层 2")},
                          {QStringLiteral("sixteen bytes!!!"), QStringLiteral("sixteen bytes!!!")}}) {
        TkdLayer& layer = Add(TextRecord(c.text, 12, 0));
        EXPECT_EQ(layer.Name, c.name) << c.text.toStdString();
        EXPECT_EQ(layer.Kind, 1);
        EXPECT_EQ(doc.CurrLayerID, doc.LayersCount - 1);
    }
    EXPECT_TRUE(doc.CanReDraw);
}

TEST_F(TextLayers, LayoutZeroDrawsAnAmpersandAsItself)
{
    const TkdLayer& layer = Add(TextRecord(QStringLiteral("&"), 30, 0));
    EXPECT_GT(InkCount(*layer.Alpha), 20);
    // "a&b" is as wide as its three characters, all of them inked.
    const TTextLayerRcd info = TextRecord(QStringLiteral("a&b"), 30, 0);
    const TkdLayer& three = Add(info);
    EXPECT_EQ(three.Alpha->Width(), Measure(info, QStringLiteral("a&b")).width());
    const int ampersandLeft = Measure(info, QStringLiteral("a")).width();
    const int ampersandRight = Measure(info, QStringLiteral("a&")).width();
    int ink = 0;
    for (int y = 0; y < three.Alpha->Height(); ++y)
        for (int x = ampersandLeft + 1; x < ampersandRight - 1; ++x)
            ink += Byte(*three.Alpha, x, y) > 128;
    EXPECT_GT(ink, 20);
}

TEST_F(TextLayers, ColourIsAFlatFillAndCroppingKeepsOnlyTheInk)
{
    CropTextLayers = true;
    const TkdLayer& layer = Add(TextRecord(QStringLiteral("Hi 中"), 20, 0, 0, 0, Chinese));
    const Bitmap& a = *layer.Alpha;
    ASSERT_EQ(layer.Bitmap->Width(), a.Width());
    ASSERT_EQ(layer.Bitmap->Height(), a.Height());
    const auto rowInk = [&](int y) {
        for (int x = 0; x < a.Width(); ++x)
            if (Byte(a, x, y))
                return true;
        return false;
    };
    const auto columnInk = [&](int x) {
        for (int y = 0; y < a.Height(); ++y)
            if (Byte(a, x, y))
                return true;
        return false;
    };
    EXPECT_TRUE(rowInk(0));
    EXPECT_TRUE(rowInk(a.Height() - 1));
    EXPECT_TRUE(columnInk(0));
    EXPECT_TRUE(columnInk(a.Width() - 1));
    const std::uint8_t* p = layer.Bitmap->ScanLine(a.Height() / 2) + 3 * (a.Width() / 2);
    EXPECT_EQ((std::array<int, 3>{p[0], p[1], p[2]}), (std::array<int, 3>{60, 30, 200}));
    // Uncropped, the layer is the size of the text's cell.
    CropTextLayers = false;
    const TTextLayerRcd info = TextRecord(QStringLiteral("Hi 中"), 20, 0, 0, 0, Chinese);
    const TkdLayer& whole = Add(info);
    EXPECT_EQ(whole.Alpha->Width(), Measure(info, QStringLiteral("Hi 中")).width());
    EXPECT_EQ(whole.Alpha->Height(), Measure(info, QStringLiteral("Hi 中")).height());
}

// Cropping keeps exactly the rectangle of ink, whichever way the text runs:
// turned text and text on an arc have ink far from the edges of most rows.
TEST_F(TextLayers, CroppingKeepsTheWholeInkOfTurnedAndArcText)
{
    struct Case {
        QString text;
        int layout;
        std::int32_t spacing;
        int smooth;
    };
    const Case cases[] = {
        {QStringLiteral("Hi 中"), 0, 0, 0},
        {QStringLiteral("Turned 中文"), 1, 30, 0},
        {QStringLiteral("Turned 中文"), 1, -45, 0},
        {QStringLiteral("Turned 中文"), 1, 135, 0},
        {QStringLiteral("Turned 中文"), 1, -150, 1},
        {QStringLiteral("Down"), 1, 90, 0},
        {QStringLiteral("On an arc 圆"), 4, Pack16(200, 60), 0},
        {QStringLiteral("Round and round"), 3, 0, 0},
        {QStringLiteral("."), 1, 60, 0},
        {QStringLiteral("   "), 1, 30, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.text.toStdString() << " layout " << c.layout << " spacing " << c.spacing);
        const TTextLayerRcd info = TextRecord(c.text, 24, c.layout, c.smooth, c.spacing, Chinese);
        CropTextLayers = false;
        const Bitmap whole = *Add(info).Alpha;
        CropTextLayers = true;
        const TkdLayer& cropped = Add(info);
        // The ink's rectangle, counted byte by byte.
        QRect ink;
        for (int y = 0; y < whole.Height(); ++y)
            for (int x = 0; x < whole.Width(); ++x)
                if (Byte(whole, x, y))
                    ink |= QRect(x, y, 1, 1);
        if (ink.isEmpty()) {
            EXPECT_EQ(cropped.Alpha->Width(), 1);
            EXPECT_EQ(cropped.Alpha->Height(), 1);
            EXPECT_EQ(Byte(*cropped.Alpha, 0, 0), 0);
            continue;
        }
        ASSERT_EQ(cropped.Alpha->Width(), ink.width());
        ASSERT_EQ(cropped.Alpha->Height(), ink.height());
        ASSERT_EQ(cropped.Bitmap->Width(), ink.width());
        bool same = true;
        for (int y = 0; y < ink.height() && same; ++y)
            same = std::memcmp(cropped.Alpha->ScanLine(y), whole.ScanLine(ink.top() + y) + ink.left(),
                               static_cast<std::size_t>(ink.width())) == 0;
        EXPECT_TRUE(same);
    }
}

TEST_F(TextLayers, LayoutSizesFollowTheText)
{
    // Layout 3: a circle of Round(L / pi) + 1 with L = 314.
    TTextLayerRcd single = TextRecord(QStringLiteral("M"), 20, 3);
    TTextOutlineRcd spacing{};
    spacing.ArcSpacing = 314 - Measure(single, QStringLiteral("M")).width();
    TkdLayer& circle = Add(single);
    circle.TextOutline = spacing;
    ASSERT_TRUE(doc.RenderTextLayer(doc.LayersCount - 1));
    EXPECT_EQ(circle.Alpha->Width(), 101);
    EXPECT_EQ(circle.Alpha->Height(), 101);
    const TkdLayer& ring = Add(TextRecord(QStringLiteral("Round and round we go"), 20, 3));
    EXPECT_GT(InkCount(*ring.Alpha), 0);

    // Layout 4 with radius 0 and a text 200 pixels wide: radius 64, held to 100.
    TTextLayerRcd pair = TextRecord(QStringLiteral("MM"), 20, 4);
    TTextOutlineRcd pairSpacing{};
    pairSpacing.ArcSpacing = 200 - Measure(pair, QStringLiteral("MM")).width();
    TkdLayer& arc = Add(pair);
    arc.TextOutline = pairSpacing;
    ASSERT_TRUE(doc.RenderTextLayer(doc.LayersCount - 1));
    EXPECT_EQ(arc.Alpha->Width(), 200);
    EXPECT_EQ(arc.Alpha->Height(), 200);
    EXPECT_EQ(arc.TextInfo.Spacing, 0); // the record keeps its values

    // A given radius sets the size; supersampling draws it k times larger
    // and reduces it back.
    struct Case {
        int radius, smooth, side;
    };
    for (const Case c : {Case{50, 0, 100}, {50, 2, 100}, {60, 1, 120}, {32767, 0, 2 * MaxTextRadius}}) {
        const TkdLayer& layer = Add(TextRecord(QStringLiteral("arc"), 12, 4, c.smooth, Pack16(10, c.radius)));
        EXPECT_EQ(layer.Alpha->Width(), c.side) << c.radius << " " << c.smooth;
        EXPECT_EQ(layer.Alpha->Height(), c.side) << c.radius << " " << c.smooth;
    }

    // Layout 1 at 90 degrees gives an H × W box; at 0 a W × H one.
    const TTextLayerRcd upright = TextRecord(QStringLiteral("Turn"), 20, 1, 0, 0);
    const QSize size = Measure(upright, QStringLiteral("Turn"));
    EXPECT_EQ(Add(upright).Alpha->Width(), size.width());
    const TkdLayer& turned = Add(TextRecord(QStringLiteral("Turn"), 20, 1, 0, 90));
    EXPECT_EQ(turned.Alpha->Width(), size.height());
    EXPECT_EQ(turned.Alpha->Height(), size.width());
    EXPECT_GT(InkCount(*turned.Alpha), 0);

    // Layout 8 draws nothing: the new layer's 10 × 10 bitmaps stay.
    const TkdLayer& none = Add(TextRecord(QStringLiteral("none"), 20, 8, 3));
    EXPECT_EQ(none.Alpha->Width(), 10);
    EXPECT_EQ(none.Bitmap->Height(), 10);
}

TEST_F(TextLayers, VerticalTextIsThePlainLayoutOfTheTransposedLines)
{
    const TkdLayer& vertical = Add(TextRecord(QStringLiteral("ab\r\ncd"), 20, 6));
    const TkdLayer& plain = Add(TextRecord(QStringLiteral("ac\r\nbd"), 20, 0));
    EXPECT_TRUE(SamePixels(*vertical.Alpha, *plain.Alpha));
    EXPECT_GT(InkCount(*vertical.Alpha), 0);
}

TEST_F(TextLayers, MultiLineLayoutStartsItalicTextOneFifthOfTheSizeIn)
{
    // Layout 0 draws every line at the left edge; layout 10 draws the same
    // lines, an italic text moved right by Round(Size / 5).
    struct Case {
        int size;
        bool italic;
        int shift;
    };
    const Case cases[] = {{25, true, 5}, {53, true, 11}, {62, true, 12}, {53, false, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "size " << c.size << (c.italic ? " italic" : " upright"));
        TTextLayerRcd info = TextRecord(QStringLiteral("Il\r\nlI"), c.size, 10);
        info.Italic = c.italic ? 1 : 0;
        const Bitmap moved = *Add(info).Alpha;
        info.Layout = 0;
        const Bitmap flush = *Add(info).Alpha;
        int rows = 0;
        for (int y = 0; y < std::min(moved.Height(), flush.Height()); ++y) {
            const int x0 = FirstInk(flush, y);
            if (x0 < 0)
                continue;
            ++rows;
            ASSERT_EQ(FirstInk(moved, y), x0 + c.shift) << "row " << y;
            EXPECT_EQ(At(moved, x0 + c.shift, y), At(flush, x0, y)) << "row " << y;
        }
        // Both lines were drawn.
        EXPECT_GT(rows, Measure(info, QStringLiteral("I")).height());
    }
}

TEST_F(TextLayers, LineAndCharacterSpacingSizeTheTarget)
{
    const TTextLayerRcd info = TextRecord(QStringLiteral("ab\r\ncd"), 20, 0);
    const TkdLayer& tight = Add(info);
    const int lineHeight = Measure(info, QStringLiteral("ab")).height();
    EXPECT_EQ(tight.Alpha->Height(), 2 * lineHeight);
    // Line spacing 7 adds 7 a line; a negative one takes it off once less.
    EXPECT_EQ(Add(TextRecord(QStringLiteral("ab\r\ncd"), 20, 0, 0, Pack16(0, 7))).Alpha->Height(),
              2 * lineHeight + 14);
    EXPECT_EQ(Add(TextRecord(QStringLiteral("ab\r\ncd"), 20, 0, 0, Pack16(0, -5))).Alpha->Height(),
              2 * lineHeight - 10 + 5);
    // Character spacing widens the line: the letter spacing itself plus the
    // allowance for every further first-character width.
    const TkdLayer& spaced = Add(TextRecord(QStringLiteral("ab\r\ncd"), 20, 0, 0, Pack16(6, 0)));
    EXPECT_GT(spaced.Alpha->Width(), tight.Alpha->Width() + 2 * 6);
}

TEST_F(TextLayers, SmallTextGainsAfterTheFourfoldReduction)
{
    // The renderer's alpha equals the 4x drawing reduced, times the gain.
    struct Case {
        int size;
        float gain; // 0: none
    };
    for (const Case c : {Case{9, 1.3f}, {11, 1.1f}, {-12, 1.3f}, {12, 0.0f}, {20, 0.0f}}) {
        TTextLayerRcd info = TextRecord(QStringLiteral("Small text 字"), c.size, 0, 3, 0, Chinese);
        const TkdLayer& layer = Add(info);
        TTextLayerRcd big = info;
        big.Size = c.size * 4;
        big.Color = RgbColor(255, 255, 255);
        Bitmap expected(1, 1, PixelFormat::pf8bit);
        ASSERT_TRUE(TkdImageVcl::DrawTextLayer(TextOfRecord(info), big, expected, {}));
        ASSERT_TRUE(Downsample4x4(expected));
        ASSERT_EQ(layer.Alpha->Width(), expected.Width()) << c.size;
        ASSERT_EQ(layer.Alpha->Height(), expected.Height()) << c.size;
        int mismatches = 0, raised = 0;
        for (int y = 0; y < expected.Height(); ++y)
            for (int x = 0; x < expected.Width(); ++x) {
                const int v = Byte(expected, x, y);
                const int want = c.gain == 0.0f ? v
                                                : std::min<int>(255, static_cast<int>(DelphiRound(
                                                                         static_cast<long double>(v) * c.gain)));
                mismatches += Byte(*layer.Alpha, x, y) != want;
                raised += want != v;
            }
        EXPECT_EQ(mismatches, 0) << c.size;
        if (c.gain != 0.0f) {
            EXPECT_GT(raised, 0) << c.size;
        }
    }
}

TEST_F(TextLayers, OutlineBracketStrokesAndFillsTheGlyphPath)
{
    const QString block = QStringLiteral("█");
    TTextOutlineRcd stroke{};
    stroke.Marker = TextOutlineMarker;
    stroke.BrushStyle = 1; // clear: stroke only
    stroke.PenWidth = 6;
    const TkdLayer& hollow = Add(TextRecord(block, -60, 0), stroke);
    TTextOutlineRcd filled = stroke;
    filled.BrushStyle = 0;
    filled.BrushColor = RgbColor(128, 128, 128);
    const TkdLayer& grey = Add(TextRecord(block, -60, 0), filled);
    const TkdLayer& plain = Add(TextRecord(block, -60, 0));
    for (const TkdLayer* l : {&hollow, &grey, &plain}) {
        ASSERT_EQ(l->Alpha->Width(), plain.Alpha->Width());
        ASSERT_EQ(l->Alpha->Height(), plain.Alpha->Height());
    }
    const int cx = plain.Alpha->Width() / 2, cy = plain.Alpha->Height() / 2;
    EXPECT_EQ(Byte(*plain.Alpha, cx, cy), 255);
    EXPECT_EQ(Byte(*hollow.Alpha, cx, cy), 0);
    EXPECT_EQ(Byte(*grey.Alpha, cx, cy), 128);
    // The stroke itself is white coverage.
    int edge = 0;
    for (int x = 0; x < hollow.Alpha->Width(); ++x)
        edge = std::max(edge, Byte(*hollow.Alpha, x, cy));
    EXPECT_EQ(edge, 255);
    // Without a pen and brush of their own the glyphs are filled as drawn.
    EXPECT_GT(InkCount(*plain.Alpha), InkCount(*hollow.Alpha));
}

TEST_F(TextLayers, PatternedThinPensAndHatchesSwitchSupersamplingOff)
{
    TTextOutlineRcd dotted{};
    dotted.Marker = TextOutlineMarker;
    dotted.PenStyle = 2;
    dotted.PenWidth = 1;
    dotted.BrushStyle = 1;
    TTextOutlineRcd hatched{};
    hatched.Marker = TextOutlineMarker;
    hatched.BrushStyle = 4;
    hatched.PenWidth = 1;
    hatched.BrushColor = RgbColor(255, 255, 255);
    for (const TTextOutlineRcd& outline : {dotted, hatched}) {
        const TkdLayer& smooth = Add(TextRecord(QStringLiteral("Dots"), 30, 0, 3), outline);
        const TkdLayer& sharp = Add(TextRecord(QStringLiteral("Dots"), 30, 0, 0), outline);
        EXPECT_TRUE(SamePixels(*smooth.Alpha, *sharp.Alpha)) << int(outline.BrushStyle);
        EXPECT_GT(InkCount(*smooth.Alpha), 0);
    }
}

TEST_F(TextLayers, RenderingLeavesTheRecordsAsTheyWere)
{
    TTextOutlineRcd outline{};
    outline.Marker = TextOutlineMarker;
    outline.PenWidth = 100; // four times that does not fit a byte
    outline.ArcSpacing = Pack16(-20000, 77);
    outline.BrushStyle = 1;
    const TTextLayerRcd info = TextRecord(QStringLiteral("Keep"), 10, 4, 3, Pack16(30, 200));
    const TkdLayer& layer = Add(info, outline);
    EXPECT_EQ(std::memcmp(&layer.TextOutline, &outline, sizeof outline), 0);
    EXPECT_EQ(std::memcmp(&layer.TextInfo, &info, sizeof info), 0);
}

TEST_F(TextLayers, SizesAndRadiiFromRecordsAreHeldToTheLimit)
{
    struct Case {
        std::int32_t size, held;
    };
    for (const Case c : {Case{std::numeric_limits<std::int32_t>::max(), MaxTextSize},
                         {std::numeric_limits<std::int32_t>::min(), -MaxTextSize}}) {
        const TkdLayer& huge = Add(TextRecord(QStringLiteral("I"), c.size, 0));
        const TkdLayer& held = Add(TextRecord(QStringLiteral("I"), c.held, 0));
        EXPECT_TRUE(SamePixels(*huge.Alpha, *held.Alpha)) << c.size;
        EXPECT_LE(huge.Alpha->Height(), MaxTextLayerSide);
        EXPECT_GT(InkCount(*huge.Alpha), 0);
    }
    // A drawing beyond the limits fails with the layer as it was.
    TkdLayer& layer = Add(TextRecord(QStringLiteral("ok"), 10, 0));
    const Bitmap before = *layer.Alpha;
    SetRecordText(layer.TextInfo, QString(200, QChar(u'W')));
    layer.TextInfo.Size = MaxTextSize;
    layer.TextInfo.Smooth = 3;
    EXPECT_FALSE(doc.RenderTextLayer(doc.LayersCount - 1));
    EXPECT_TRUE(SamePixels(*layer.Alpha, before));
    EXPECT_TRUE(doc.CanReDraw);
    EXPECT_FALSE(doc.RenderTextLayer(doc.LayersCount));
}

TEST_F(TextLayers, PlacedCharactersStandWhereTheirRecordsSay)
{
    CropTextLayers = true; // placed characters are never cropped
    for (const int smooth : {0, 1}) {
        TTextLayerRcd info = TextRecord(QStringLiteral("中A"), -20, 5, smooth, 0, Chinese);
        const auto put = [&](int i, std::int32_t x, std::int32_t y, std::int32_t angle) {
            const std::int32_t v[3] = {x, y, angle};
            for (int k = 0; k < 3; ++k)
                for (int b = 0; b < 4; ++b)
                    info.Text[600 + 12 * i + 4 * k + b] =
                        static_cast<char>((static_cast<std::uint32_t>(v[k]) >> (24 - 8 * b)) & 0xFF);
        };
        put(0, 20, 30, 0);
        put(1, 300, 200, 0);
        const TkdLayer& layer = Add(info);
        ASSERT_EQ(layer.Alpha->Width(), 400) << smooth;
        ASSERT_EQ(layer.Alpha->Height(), 300) << smooth;
        const auto inkIn = [&](int x0, int y0, int x1, int y1) {
            int n = 0;
            for (int y = y0; y < y1; ++y)
                for (int x = x0; x < x1; ++x)
                    n += Byte(*layer.Alpha, x, y) != 0;
            return n;
        };
        const int total = InkCount(*layer.Alpha);
        const int first = inkIn(20, 30, 45, 60);
        const int second = inkIn(300, 200, 325, 230);
        EXPECT_GT(first, 0) << smooth;
        EXPECT_GT(second, 0) << smooth;
        EXPECT_EQ(first + second, total) << smooth;
    }
}

TEST_F(TextLayers, ThreeDTextIsDrawnFlatUntilARendererIsInstalled)
{
    ASSERT_FALSE(HasRender3DTextHook());
    TTextLayerRcd info = TextRecord(QStringLiteral("3D"), 30, 7);
    const TkdLayer& flat = Add(info);
    EXPECT_EQ(flat.Kind, 1);
    EXPECT_GT(InkCount(*flat.Alpha), 0);
    // The plain layout's ink, cropped (3D text always is), in the text colour.
    TTextLayerRcd plainInfo = info;
    plainInfo.Layout = 0;
    CropTextLayers = true;
    const TkdLayer& plain = Add(plainInfo);
    EXPECT_TRUE(SamePixels(*flat.Alpha, *plain.Alpha));
    EXPECT_TRUE(SamePixels(*flat.Bitmap, *plain.Bitmap));

    // An installed renderer gets the size in points, the depth relative to
    // it, the polygon mode from the outline and the sphere-map coordinates.
    struct Call {
        int size = 0;
        float depth = 0, rotY = 0;
        int mode = -1, texGen = -1;
        bool lighting = false;
    } call;
    SetRender3DTextHook([&](const QString& text, const QString&, TColor color, int size, bool, bool, float depth,
                            float, float rotY, float, bool, bool lighting, std::uint8_t texGen, std::uint8_t mode,
                            const Bitmap*, Bitmap& dest) {
        call = {size, depth, rotY, mode, texGen, lighting};
        // A picture with a 6 × 4 opaque block in the text colour.
        dest = Bitmap(20, 20, PixelFormat::pf32bit);
        for (int y = 0; y < 20; ++y)
            std::memset(dest.ScanLine(y), 0, static_cast<std::size_t>(dest.BytesPerLine()));
        for (int y = 8; y < 12; ++y)
            for (int x = 5; x < 11; ++x) {
                std::uint8_t* p = dest.ScanLine(y) + 4 * x;
                p[0] = static_cast<std::uint8_t>(ColorBlue(color));
                p[1] = static_cast<std::uint8_t>(ColorGreen(color));
                p[2] = static_cast<std::uint8_t>(ColorRed(color));
                p[3] = 255;
            }
        return !text.isEmpty();
    });
    TTextOutlineRcd outline{};
    outline.Marker = TextOutlineMarker;
    outline.PenStyle = 2; // points
    outline.Depth = 12;
    outline.RotateY = 35;
    outline.Lighting = 1;
    CropTextLayers = false;
    info.Size = -40; // 30 points
    const TkdLayer& solid = Add(info, outline);
    EXPECT_EQ(call.size, 30);
    EXPECT_FLOAT_EQ(call.depth, 12.0f / 30.0f);
    EXPECT_EQ(call.rotY, 35.0f);
    EXPECT_EQ(call.mode, 0);
    EXPECT_EQ(call.texGen, 1);
    EXPECT_TRUE(call.lighting);
    EXPECT_EQ(solid.Kind, 1);
    ASSERT_EQ(solid.Alpha->Width(), 6);
    ASSERT_EQ(solid.Alpha->Height(), 4);
    EXPECT_EQ(Byte(*solid.Alpha, 0, 0), 255);
    const std::uint8_t* p = solid.Bitmap->ScanLine(0);
    EXPECT_EQ((std::array<int, 3>{p[0], p[1], p[2]}), (std::array<int, 3>{60, 30, 200}));
    // Supersampled: size and depth k times larger, the picture reduced.
    info.Smooth = 1;
    outline.BrushStyle = 1;
    outline.PenStyle = 0; // lines
    Add(info, outline);
    EXPECT_EQ(call.size, 60);
    EXPECT_FLOAT_EQ(call.depth, 24.0f / 60.0f);
    EXPECT_EQ(call.mode, 1);
}

TEST_F(TextLayers, ResizingScalesTheFontAndRotatingTurnsRotatedText)
{
    TkdLayer& layer = Add(TextRecord(QStringLiteral("Grow"), 20, 0));
    const int index = doc.LayersCount - 1;
    layer.HasMask = true;
    layer.Mask = std::make_unique<Bitmap>(layer.Alpha->Width(), layer.Alpha->Height(), PixelFormat::pf24bit);
    ASSERT_TRUE(doc.ResizeLayer(index, 2 * layer.Alpha->Width(), 1, 9));
    EXPECT_EQ(layer.TextInfo.Size, 40);
    const TTextLayerRcd at40 = TextRecord(QStringLiteral("Grow"), 40, 0);
    EXPECT_EQ(layer.Alpha->Width(), Measure(at40, QStringLiteral("Grow")).width());
    EXPECT_EQ(layer.Mask->Width(), layer.Alpha->Width());
    EXPECT_EQ(layer.Mask->Height(), layer.Alpha->Height());

    // An arc's radius scales with it, its start angle stays.
    TkdLayer& arc = Add(TextRecord(QStringLiteral("arc"), 12, 4, 0, Pack16(15, 50)));
    ASSERT_TRUE(doc.ResizeLayer(doc.LayersCount - 1, 150, 0, 0));
    EXPECT_EQ(arc.TextInfo.Spacing, Pack16(15, 75));
    EXPECT_EQ(arc.Alpha->Width(), 150);

    // Rotated text: 350 + 20 gives 10, drawn again at that angle.
    TkdLayer& rotated = Add(TextRecord(QStringLiteral("Turn"), 20, 1, 0, 350));
    ASSERT_TRUE(doc.RotateLayer(doc.LayersCount - 1, 20));
    EXPECT_EQ(rotated.TextInfo.Spacing, 10);
    EXPECT_EQ(rotated.Kind, 1);
    const TkdLayer& direct = Add(TextRecord(QStringLiteral("Turn"), 20, 1, 0, 10));
    EXPECT_TRUE(SamePixels(*rotated.Alpha, *direct.Alpha));
    // Other text turns as pixels and becomes an image layer.
    ASSERT_TRUE(doc.RotateLayer(index, 10));
    EXPECT_EQ(layer.Kind, 0);
}

TEST_F(TextLayers, DrawingAgainInKeptMemoryGivesWhatAFreshDocumentDraws)
{
    // Text drawn again reuses the document's drawing memory and the layer's
    // own bitmaps: a longer text before, a shorter one of the same cell size
    // after, or another layer in between must leave no trace of the others.
    struct Case {
        int Layout, Smooth;
        bool Crop;
    };
    const QString first = QStringLiteral("WWW 中文");
    const QString second = QStringLiteral("iii 中文");
    for (const Case c : {Case{0, 0, true}, Case{0, 0, false}, Case{0, 3, true}, Case{1, 0, false}, Case{1, 3, true},
                         Case{4, 0, true}, Case{4, 3, false}}) {
        CropTextLayers = c.Crop;
        const std::int32_t spacing = c.Layout == 1 ? 30 : 0;
        const TTextLayerRcd a = TextRecord(first, 24, c.Layout, c.Smooth, spacing, Chinese);
        const TTextLayerRcd b = TextRecord(second, 24, c.Layout, c.Smooth, spacing, Chinese);
        // The reference: each text alone in a document of its own.
        const auto fresh = [&](const TTextLayerRcd& info) {
            TkdImageVcl alone;
            EXPECT_TRUE(alone.NewImage(true, RgbColor(255, 255, 255), 24, 400, 300));
            EXPECT_TRUE(alone.AddTextLayer(5, 7, info));
            const TkdLayer& l = alone.Layers[static_cast<std::size_t>(alone.LayersCount - 1)];
            return std::pair<Bitmap, Bitmap>(*l.Bitmap, *l.Alpha);
        };
        const auto [colourA, alphaA] = fresh(a);
        const auto [colourB, alphaB] = fresh(b);

        TkdImageVcl shared;
        ASSERT_TRUE(shared.NewImage(true, RgbColor(255, 255, 255), 24, 400, 300));
        ASSERT_TRUE(shared.AddTextLayer(5, 7, a));
        ASSERT_TRUE(shared.AddTextLayer(5, 7, b));
        TkdLayer& one = shared.Layers[static_cast<std::size_t>(shared.LayersCount - 2)];
        const Bitmap keptAlpha = *one.Alpha; // a copy taken before the next drawing
        // The first layer drawn again, now with the second text, then back.
        one.TextInfo = b;
        ASSERT_TRUE(shared.RenderTextLayer(shared.LayersCount - 2));
        EXPECT_TRUE(SamePixels(*one.Alpha, alphaB)) << c.Layout << "/" << c.Smooth << "/" << c.Crop;
        EXPECT_TRUE(SamePixels(*one.Bitmap, colourB)) << c.Layout << "/" << c.Smooth << "/" << c.Crop;
        one.TextInfo = a;
        ASSERT_TRUE(shared.RenderTextLayer(shared.LayersCount - 2));
        EXPECT_TRUE(SamePixels(*one.Alpha, alphaA)) << c.Layout << "/" << c.Smooth << "/" << c.Crop;
        EXPECT_TRUE(SamePixels(*one.Bitmap, colourA)) << c.Layout << "/" << c.Smooth << "/" << c.Crop;
        // Copies taken earlier and the other layer are untouched.
        EXPECT_TRUE(SamePixels(keptAlpha, alphaA)) << c.Layout << "/" << c.Smooth << "/" << c.Crop;
        const TkdLayer& two = shared.Layers[static_cast<std::size_t>(shared.LayersCount - 1)];
        EXPECT_TRUE(SamePixels(*two.Alpha, alphaB)) << c.Layout << "/" << c.Smooth << "/" << c.Crop;
    }
}
