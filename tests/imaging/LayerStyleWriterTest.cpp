// The layer styles shipped beside the program, written by our build-time
// writer and read back by the layered image component's own reader.
#include "imaging/CutBitmap.h"
#include "imaging/kdImageText.h"
#include "imaging/kdImageVcl.h"
#include "tests/TestSupport.h"
#include "tools/LayerStyleWriter.h"

#include <QtEndian>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace {

// A transparent document with a bold red text layer ("HI", 48 px) at 30, 30.
std::unique_ptr<TkdImageVcl> TextDocument()
{
    auto image = std::make_unique<TkdImageVcl>();
    EXPECT_TRUE(image->NewImage(false, 0, 32, 200, 140));
    // Value-initialised, so the record starts out zeroed and the fields not set below stay that
    // way.
    TTextLayerRcd info{};
    SetRecordText(info, QStringLiteral("HI"));
    info.FontName.Set(QStringLiteral("DejaVu Sans"));
    info.Size = -48;
    info.Color = RgbColor(255, 0, 0);
    info.Bold = 1;
    // The text lands at index 1, above the background at index 0. The tests load their styles into
    // layer 1 and Flat hides layer 0, so this order matters.
    EXPECT_TRUE(image->AddTextLayer(30, 30, info));
    return image;
}

QString WriteStyle(const QString& name, const TLayerStyleFile259& style)
{
    // Being static, the directory is made on the first call and shared by the later ones. Writing
    // a style under a name already used replaces that file.
    static const QString dir = MakeTestDir(QStringLiteral("shippedstyles")) + QLatin1Char('/');
    const QString file = dir + name + QStringLiteral(".style");
    // An EXPECT rather than an ASSERT, because a fatal gtest assertion can only stand in a
    // function returning void.
    EXPECT_TRUE(WriteLayerStyleFile(file, style));
    return file;
}

// The document flattened without its background.
Bitmap Flat(TkdImageVcl& image)
{
    // With the background hidden, the alpha of each pixel comes from the text layer and its
    // effects alone. The caller's image is changed, and its background stays hidden afterwards.
    image.Layers[0].Visible = false;
    Bitmap flat;
    EXPECT_TRUE(image.FlattenToBitmap(flat, false));
    return flat;
}

// Steps four bytes per pixel, so the bitmap must hold 32-bit pixels.
int Count(const Bitmap& b, bool (*test)(const std::uint8_t* bgra))
{
    int n = 0;
    for (int y = 0; y < b.Height(); ++y)
        for (int x = 0; x < b.Width(); ++x)
            n += test(b.ScanLine(y) + 4 * x) ? 1 : 0;
    return n;
}

// The bytes run blue, green, red, alpha. The alpha floor leaves out soft glyph edges: pure red at
// alpha 128 is not counted.
bool PlainRed(const std::uint8_t* p) { return p[3] > 200 && p[2] > 220 && p[1] < 40 && p[0] < 40; }
bool Golden(const std::uint8_t* p) { return p[3] > 200 && p[2] > 200 && p[1] > 130 && p[0] < 160; }
// Red must lie between 51 and 129, which shuts out black and keeps the test apart from Golden,
// where red is above 200. No pixel counts as both.
bool DarkBrown(const std::uint8_t* p) { return p[3] > 200 && p[2] < 130 && p[2] > 50 && p[1] < 80 && p[0] < 30; }
// The low alpha floor admits translucent pixels: black at alpha 100 counts here, while the red
// text fails on its red byte.
bool Shadowy(const std::uint8_t* p) { return p[3] > 40 && p[2] < 60 && p[1] < 60 && p[0] < 60; }
bool WhiteGlow(const std::uint8_t* p) { return p[3] > 40 && p[2] > 200 && p[1] > 200 && p[0] > 200; }

}  // namespace

TEST(LayerStyleWriter, TheFileHasTheHeadAndTheVersion259Body)
{
    TLayerStyleFile259 style = ShippedTextEffects().front().Style;
    style.PatternOn = 1;  // no pattern picture is ever written
    // Both pattern fields are set to nonzero values so that the zeros expected below must come
    // from the writer, not from the style.
    style.Pattern.StreamSize = 99;
    const QByteArray bytes = LayerStyleBytes(style);
    ASSERT_EQ(bytes.size(), 6135);
    // A length byte of 10 and its ten characters, a zero byte, then the version in bytes 12 and
    // 13, low byte first: 03 01 is 0x0103, or 259.
    EXPECT_EQ(bytes.left(14).toHex(), QByteArray("0a4c617965725374796c65000301"));
    double opacity = 0;
    // The opacity follows the 14-byte head directly. That offset is not aligned for a double, so
    // the bytes are copied out.
    std::memcpy(&opacity, bytes.constData() + 14, 8);
    EXPECT_EQ(opacity, 1.0);
    EXPECT_EQ(bytes.at(6126), 0) << "pattern off";
    // The stream length fills the last four bytes, 6131 to 6134, so a zero here agrees with a file
    // that ends at 6135.
    EXPECT_EQ(qFromLittleEndian<qint32>(bytes.constData() + 6131), 0);
    // The switches stand where the reader looks for them.
    const TLayerStyleFile259 gold = ShippedTextEffects().front().Style;
    const QByteArray g = LayerStyleBytes(gold);
    EXPECT_EQ(g.at(3665), 1) << "stroke on";
    EXPECT_EQ(g.at(4444), 1) << "gradient overlay on";
    EXPECT_EQ(g.at(24), 0) << "drop shadow off";
    // The gradient block starts right after its switch at 4444, and the stop count lies 8 bytes
    // into it, at 4453.
    EXPECT_EQ(qFromLittleEndian<qint32>(g.constData() + 4445 + 8), 2) << "two stops";
}

TEST(LayerStyleWriter, ShippedStylesReadBackIntoTheirBlocks)
{
    struct Case {
        QString name;
        TLayerStyleFile259 style;
    };
    std::vector<Case> cases{{QStringLiteral("null"), EmptyLayerStyle()}};
    for (const TShippedTextEffect& e : ShippedTextEffects())
        cases.push_back({e.Name, e.Style});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        // A fresh document for each case, so a bitmap found below was built by this style and not
        // left over from the one before.
        auto image = TextDocument();
        ASSERT_TRUE(image->LoadLayerStyle(1, WriteStyle(c.name, c.style)));
        const TkdLayer& l = image->Layers[1];
        const TLayerStyleFile259& s = c.style;
        // Exact equality is right for the double, since its bytes are stored and read back without
        // conversion.
        EXPECT_EQ(l.Opacity, s.Opacity);
        EXPECT_EQ(l.BlendMode, s.BlendMode);
        EXPECT_EQ(l.StyleOn[StyleDropShadow], s.DropShadowOn != 0);
        EXPECT_EQ(l.StyleOn[StyleInnerShadow], s.InnerShadowOn != 0);
        EXPECT_EQ(l.StyleOn[StyleInnerGlow], s.InnerGlowOn != 0);
        EXPECT_EQ(l.StyleOn[StyleOuterGlow], s.OuterGlowOn != 0);
        EXPECT_EQ(l.StyleOn[StyleBevel], s.BevelOn != 0);
        EXPECT_EQ(l.StyleOn[StyleStroke], s.StrokeOn != 0);
        EXPECT_EQ(l.StyleOn[StyleColorOverlay], s.ColorOverlayOn != 0);
        EXPECT_EQ(l.StyleOn[StyleGradientOverlay], s.GradientOverlayOn != 0);
        EXPECT_EQ(l.StyleOn[StyleStrokeGradient], s.StrokeGradientOn != 0);
        // Expected off whatever the style says, because the writer always switches the pattern
        // off.
        EXPECT_FALSE(l.StyleOn[StylePattern]);
        EXPECT_EQ(bool(l.DropShadowBmp), s.DropShadowOn != 0);
        EXPECT_EQ(bool(l.OuterGlowBmp), s.OuterGlowOn != 0);
        EXPECT_EQ(bool(l.StrokeBmp), s.StrokeOn != 0);
        EXPECT_EQ(bool(l.GradientOverlayBmp), s.GradientOverlayOn != 0);
        // What the effects are built from comes back as written.
        EXPECT_EQ(l.DropShadow.Size, s.DropShadow.Size);
        EXPECT_EQ(l.DropShadow.OffsetX, s.DropShadow.OffsetX);
        EXPECT_EQ(l.DropShadow.Opacity, s.DropShadow.Opacity);
        EXPECT_EQ(l.DropShadow.Color, s.DropShadow.Color);
        EXPECT_EQ(l.OuterGlow.Size, s.OuterGlow.Size);
        EXPECT_EQ(l.OuterGlow.Spread, s.OuterGlow.Spread);
        EXPECT_EQ(l.OuterGlow.Color, s.OuterGlow.Color);
        EXPECT_EQ(l.Stroke.Size, s.Stroke.Size);
        EXPECT_EQ(l.Stroke.Color, s.Stroke.Color);
        EXPECT_EQ(l.GradientOverlay.StopCount, s.GradientOverlay.StopCount);
        for (int k = 0; k < s.GradientOverlay.StopCount; ++k) {
            EXPECT_EQ(l.GradientOverlay.Stops[k].Color, s.GradientOverlay.Stops[k].Color) << k;
            EXPECT_EQ(l.GradientOverlay.Stops[k].Share, s.GradientOverlay.Stops[k].Share) << k;
        }
    }
}

TEST(LayerStyleWriter, EachShippedEffectShowsAndTheNullStyleTakesEveryEffectAway)
{
    auto plainDoc = TextDocument();
    const Bitmap plain = Flat(*plainDoc);
    // Makes sure the text was really drawn before anything is measured against it.
    ASSERT_GT(Count(plain, &PlainRed), 300);
    struct Case {
        const char* name;
        bool (*look)(const std::uint8_t*);  // pixels the effect adds
        int atLeast;
    };
    // Gold appears twice because it must show two looks: at least 300 golden pixels and at least
    // 100 dark brown ones.
    const Case cases[] = {
        {"Gold", &Golden, 300},
        {"Gold", &DarkBrown, 100},
        {"Shadow", &Shadowy, 100},
        {"Glow", &WhiteGlow, 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto effects = ShippedTextEffects();
        const auto it = std::find_if(effects.begin(), effects.end(),
                                     [&](const TShippedTextEffect& e) { return e.Name == QLatin1String(c.name); });
        // Stops before the iterator is dereferenced if no shipped effect has this name.
        ASSERT_NE(it, effects.end());
        auto image = TextDocument();
        ASSERT_TRUE(image->LoadLayerStyle(1, WriteStyle(it->Name, it->Style)));
        const Bitmap styled = Flat(*image);
        EXPECT_GE(Count(styled, c.look), c.atLeast);
        // Together with the check above, this ties the look to the effect: Shadow must give 100 or
        // more dark pixels where the plain text gives fewer than 10.
        EXPECT_LT(Count(plain, c.look), 10);
        // "null.style" over it: back to the plain text, pixel for pixel.
        ASSERT_TRUE(image->LoadLayerStyle(1, WriteStyle(QStringLiteral("null"), EmptyLayerStyle())));
        // Goes through the flags by number, so all sixteen are covered and not just those with a
        // named effect.
        for (int flag = 0; flag < 16; ++flag)
            EXPECT_FALSE(image->Layers[1].StyleOn[static_cast<std::size_t>(flag)]) << flag;
        EXPECT_FALSE(image->Layers[1].DropShadowBmp);
        EXPECT_FALSE(image->Layers[1].StrokeBmp);
        const Bitmap cleared = Flat(*image);
        // The loop reads the same row of both bitmaps, so the heights must agree first.
        ASSERT_EQ(cleared.Height(), plain.Height());
        // The loop ends at the first differing row, giving one failure instead of one per row.
        bool same = true;
        for (int y = 0; y < plain.Height() && same; ++y)
            same = std::memcmp(cleared.ScanLine(y), plain.ScanLine(y), static_cast<std::size_t>(plain.Width()) * 4) == 0;
        EXPECT_TRUE(same);
    }
}
