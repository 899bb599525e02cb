/*
 * Checks the layer effects by working out the expected pixels a second time and comparing them
 * byte by byte. A Make call stores the settings in the layer, builds the effect's bitmap from the
 * layer's alpha and switches the style on. The Draw calls then blend that bitmap into a 24-bit
 * target, or into a 32-bit one in the forms ending in 32, while ReDraw and FlattenToBitmap run the
 * whole chain. Expected effect bitmaps come from PlacedAlpha, FeatherBlur8 and MapEach, expected
 * blends from BlendPixel on a separate object. A gradient stroke can be made only after the stroke
 * whose size it shares.
 */
#include "imaging/RowBands.h"
#include "imaging/SelEclosionVcl.h"
#include "imaging/kdImageVcl.h"

#include "platform/Bitmap.h"
#include "platform/DelphiMath.h"
#include "tests/imaging/PixelProbes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

namespace {

using Img = std::unique_ptr<TkdImageVcl>;

// A 32-bit picture of one colour whose alpha comes from alpha(x, y).
Bitmap Picture(int w, int h, int r, int g, int b, const std::function<int(int, int)>& alpha)
{
    Bitmap bmp(w, h, PixelFormat::pf32bit);
    for (int y = 0; y < h; ++y) {
        // Pixels are stored blue, green, red, alpha. The callback gets picture coordinates, row by
        // row from the left, and its result is cut to a byte, so it should stay within 0 to 255.
        std::uint8_t* p = bmp.ScanLine(y);
        for (int x = 0; x < w; ++x, p += 4) {
            p[0] = static_cast<std::uint8_t>(b);
            p[1] = static_cast<std::uint8_t>(g);
            p[2] = static_cast<std::uint8_t>(r);
            p[3] = static_cast<std::uint8_t>(alpha(x, y));
        }
    }
    return bmp;
}

int Opaque(int, int) { return 255; }

// A document of w × h on an opaque background with one layer at (left, top).
Img Document(int w, int h, TColor back, const Bitmap& layer, int left, int top)
{
    // The new layer has index 1 above the background at index 0. The checks use EXPECT because the
    // ASSERT macros of GoogleTest work only in functions returning void.
    auto img = std::make_unique<TkdImageVcl>();
    EXPECT_TRUE(img->NewImage(true, back, 24, w, h));
    EXPECT_TRUE(img->AddLayer(layer));
    img->Layers[1].Left = left;
    img->Layers[1].Top = top;
    return img;
}

// The layer's alpha placed 2m in from every side of an 8-bit bitmap.
Bitmap PlacedAlpha(const Bitmap& alpha, int m)
{
    // Reproduces the layout that the Make calls give their bitmaps, before any blur. With a 100 ×
    // 50 alpha and m = 10 the result is 140 × 90 and the alpha starts at (20, 20). The border of
    // 2m is cleared first, as the blur spreads into it.
    Bitmap out(alpha.Width() + 4 * m, alpha.Height() + 4 * m, PixelFormat::pf8bit);
    for (int y = 0; y < out.Height(); ++y)
        std::memset(out.ScanLine(y), 0, static_cast<std::size_t>(out.Width()));
    for (int y = 0; y < alpha.Height(); ++y)
        std::memcpy(out.ScanLine(y + 2 * m) + 2 * m, alpha.ScanLine(y), static_cast<std::size_t>(alpha.Width()));
    return out;
}

void MapEach(Bitmap& b, const std::function<int(int)>& f)
{
    // Bytes are changed in place, each from its own old value alone. The function should return 0
    // to 255, because the cast drops anything above a byte.
    for (int y = 0; y < b.Height(); ++y)
        for (int x = 0; x < b.Width(); ++x)
            b.ScanLine(y)[x] = static_cast<std::uint8_t>(f(b.ScanLine(y)[x]));
}

// Packs a colour with blue in the lowest byte, the same order as the bytes of a pixel. This is
// what the tests hand to BlendPixel. A TColor has to be taken apart into its channels first.
std::uint32_t Src(int r, int g, int b) { return static_cast<std::uint32_t>(b | (g << 8) | (r << 16)); }

// A soft disc of alpha: 255 inside radius r0, falling to 0 at r1.
std::function<int(int, int)> Disc(double cx, double cy, double r0, double r1)
{
    // The parameters are captured by value because the lambda outlives this call. Between the
    // radii the result falls in a straight line and is cut to an integer: with r0 = 8 and r1 = 13,
    // a distance of 10 gives 255 × 3 / 5 = 153. Equal radii never reach the division.
    return [=](int x, int y) {
        const double d = std::hypot(x - cx, y - cy);
        if (d <= r0)
            return 255;
        if (d >= r1)
            return 0;
        return static_cast<int>(255 * (r1 - d) / (r1 - r0));
    };
}

// ---------------------------------------------------------------------------
// Building the effect bitmaps.

TEST(LayerStyleBuild, DropShadowWorkedExampleAndBlurSteps)
{
    auto img = Document(200, 200, RgbColor(255, 255, 255), Picture(100, 50, 0, 0, 0, Opaque), 30, 40);
    // The arguments are layer, mode, opacity, shift x and y, spread, size and colour. Size 10
    // gives a margin of 10, so the bitmap grows by 4 × 10 to 140 × 90. The offset is the shift
    // less twice the margin: 5 - 20 = -15.
    ASSERT_TRUE(img->MakeDropShadow(1, 0, 75, 5, 5, 0, 10, RgbColor(0, 0, 0)));
    const TkdLayer& l = img->Layers[1];
    ASSERT_TRUE(l.StyleOn[StyleDropShadow]);
    ASSERT_TRUE(l.DropShadowBmp);
    EXPECT_EQ(l.DropShadowBmp->Width(), 140);
    EXPECT_EQ(l.DropShadowBmp->Height(), 90);
    EXPECT_EQ(l.DropShadowBmp->Format(), PixelFormat::pf8bit);
    EXPECT_EQ(l.DropShadow.OffsetX, -15);
    EXPECT_EQ(l.DropShadow.OffsetY, -15);
    EXPECT_EQ(l.DropShadow.Opacity, 75);
    EXPECT_TRUE(img->CanReDraw);
    // Without spread there is a single blur whose sigma is half the size, here 5.
    Bitmap expected = PlacedAlpha(*l.Alpha, 10);
    ASSERT_TRUE(FeatherBlur8(expected, 5.0));
    EXPECT_TRUE(SamePixels(*l.DropShadowBmp, expected));

    // Size 1 blurs with sigma 0.6; Spread = Size blurs once and hardens.
    struct Case { int spread, size; std::function<void(Bitmap&)> shape; };
    // Spread is used up first, with a blur of half its value after which anything above 0 becomes
    // 255. The rest of the size then blurs again: spread 2 and size 7 give sigma 1.0, the
    // hardening, and (7 - 2) / 2 = 2.5. With spread 4 and size 4 nothing is left for the second
    // blur.
    const Case cases[] = {
        {0, 1, [](Bitmap& b) { FeatherBlur8(b, 0.6); }},
        {4, 4, [](Bitmap& b) { FeatherBlur8(b, 2.0); MapEach(b, [](int v) { return v ? 255 : 0; }); }},
        {2, 7, [](Bitmap& b) { FeatherBlur8(b, 1.0); MapEach(b, [](int v) { return v ? 255 : 0; }); FeatherBlur8(b, 2.5); }},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(img->MakeOuterGlow(1, 0, 100, c.spread, c.size, RgbColor(255, 255, 0)));
        // The margin is the larger of the two values. A glow has no shift, so both its offsets are
        // simply -2m.
        const int m = std::max(c.spread, c.size);
        Bitmap want = PlacedAlpha(*l.Alpha, m);
        c.shape(want);
        EXPECT_TRUE(SamePixels(*l.OuterGlowBmp, want)) << c.spread << "/" << c.size;
        EXPECT_EQ(l.OuterGlow.OffsetX, -2 * m);
        EXPECT_EQ(l.OuterGlow.OffsetY, -2 * m);
    }
}

TEST(LayerStyleBuild, StrokeThresholdsAndInnerInversion)
{
    auto img = Document(120, 120, RgbColor(255, 255, 255), Picture(40, 30, 0, 0, 0, Disc(20, 15, 8, 13)), 40, 40);
    const TkdLayer& l = img->Layers[1];
    // Size 1: threshold 15, 2-5: 8, 6-7: 6, 8 and more: a hard dilation.
    struct Case { int size, soften, t; };
    for (const Case c : {Case{1, 0, 15}, Case{3, 0, 8}, Case{6, 2, 6}, Case{9, 0, 0}}) {
        // Softening comes before the size in the argument list, and both widen the margin. Size 6
        // with softening 2 gives a margin of 8 and an offset of -16.
        ASSERT_TRUE(img->MakeStroke(1, 0, 100, c.soften, c.size, RgbColor(255, 0, 0)));
        const int m = c.size + c.soften;
        Bitmap want = PlacedAlpha(*l.Alpha, m);
        FeatherBlur8(want, c.size == 1 ? 0.6 : c.size / 2.0);
        // Values above the threshold become 255 and those below are stretched towards it. With t =
        // 8, a blurred value of 4 gives 127.5, which DelphiRound takes to the even 128. With t = 0
        // the only value left over is 0, so the result has just two levels.
        MapEach(want, [&](int p) {
            if (p > c.t)
                return 255;
            return c.t > 3 ? static_cast<int>(DelphiRound(static_cast<long double>(p) / c.t * 255.0L)) : p;
        });
        // The softening blur follows the threshold. Done earlier, its soft edge would be hardened
        // away again.
        if (c.soften)
            FeatherBlur8(want, c.soften / 2.0);
        EXPECT_TRUE(SamePixels(*l.StrokeBmp, want)) << c.size;
        EXPECT_EQ(l.Stroke.OffsetX, -2 * m);
    }
    // Size 9: only 0 and 255 remain.
    for (int y = 0; y < l.StrokeBmp->Height(); ++y)
        for (int x = 0; x < l.StrokeBmp->Width(); ++x) {
            const int v = l.StrokeBmp->ScanLine(y)[x];
            ASSERT_TRUE(v == 0 || v == 255);
        }

    // Inner effects: choke blur, cut at 252, the rest of the size, inverted.
    ASSERT_TRUE(img->MakeInnerGlow(1, 0, 100, 2, 6, RgbColor(0, 0, 255)));
    Bitmap want = PlacedAlpha(*l.Alpha, 6);
    FeatherBlur8(want, 1.0);
    MapEach(want, [](int p) { return p <= 252 ? 0 : p; });
    FeatherBlur8(want, 2.0);
    MapEach(want, [](int p) { return 255 - p; });
    EXPECT_TRUE(SamePixels(*l.InnerGlowBmp, want));
    // Far outside the shape the strength is full.
    EXPECT_EQ(l.InnerGlowBmp->ScanLine(0)[0], 255);

    // The arguments after the layer are the highlight's and the shadow's mode, their opacities,
    // and the shift x and y. The size here is 4 and the last two are the colours in the same
    // order.
    ASSERT_TRUE(img->MakeBevel(1, 0, 9, 80, 60, 3, -2, 0, 4, RgbColor(255, 255, 255), RgbColor(0, 0, 0)));
    Bitmap bevel = PlacedAlpha(*l.Alpha, 4);
    FeatherBlur8(bevel, 2.0);
    MapEach(bevel, [](int p) { return 255 - p; });
    EXPECT_TRUE(SamePixels(*l.BevelBmp, bevel));
    // The margin of 4 takes 8 off each offset. The highlight uses the shift as given, 3 - 8 = -5,
    // and the shadow the opposite one, -3 - 8 = -11.
    EXPECT_EQ(l.Bevel.HighlightOffsetX, 3 - 8);
    EXPECT_EQ(l.Bevel.HighlightOffsetY, -2 - 8);
    EXPECT_EQ(l.Bevel.ShadowOffsetX, -3 - 8);
    EXPECT_EQ(l.Bevel.ShadowOffsetY, 2 - 8);
    EXPECT_EQ(l.Bevel.HighlightOpacity, 80);
    EXPECT_EQ(l.Bevel.ShadowMode, 9);
}

TEST(LayerStyleBuild, RefreshFollowsTheLayerAndKeepsOrResetsOffsets)
{
    auto img = Document(100, 100, RgbColor(255, 255, 255), Picture(20, 10, 0, 0, 0, Opaque), 10, 10);
    TkdLayer& l = img->Layers[1];
    EXPECT_FALSE(img->RefreshDropShadow(1)); // style off: nothing to refresh
    ASSERT_TRUE(img->MakeDropShadow(1, 0, 100, 4, 6, 0, 3, 0));
    ASSERT_TRUE(img->MakeStroke(1, 0, 100, 0, 3, 0));
    // Both offsets are overwritten by hand to tell apart the two ways a refresh treats them.
    l.DropShadow.OffsetX = 11;
    l.Stroke.OffsetX = 11;
    // The effect bitmaps are built from the layer's alpha, so the refreshes have to come after the
    // pixels are replaced.
    ASSERT_TRUE(img->ReplaceLayerPixels(1, Picture(30, 16, 0, 0, 0, Opaque)));
    ASSERT_TRUE(img->RefreshDropShadow(1));
    ASSERT_TRUE(img->RefreshStroke(1));
    // The new layer of 30 × 16 with a margin of 3 gives 30 + 12 and 16 + 12.
    EXPECT_EQ(l.DropShadowBmp->Width(), 42);
    EXPECT_EQ(l.DropShadowBmp->Height(), 28);
    // A shadow's offset includes the shift chosen by the user, so the refresh keeps it. A stroke
    // has no shift, so its offset is worked out again as -2 × 3.
    EXPECT_EQ(l.DropShadow.OffsetX, 11);
    EXPECT_EQ(l.DropShadow.OffsetY, 0);
    EXPECT_EQ(l.Stroke.OffsetX, -6);
    EXPECT_EQ(l.Stroke.OffsetY, -6);
    Bitmap want = PlacedAlpha(*l.Alpha, 3);
    FeatherBlur8(want, 1.5);
    EXPECT_TRUE(SamePixels(*l.DropShadowBmp, want));
}

TEST(LayerStyleBuild, FailuresLeaveFlagBitmapAndBlockAsTheyWere)
{
    auto img = Document(50, 50, RgbColor(255, 255, 255), Picture(10, 10, 0, 0, 0, Opaque), 5, 5);
    TkdLayer& l = img->Layers[1];
    constexpr int Big = std::numeric_limits<int>::max();
    // Absurd or negative sizes, margins that overflow 32 bits, unknown layers.
    EXPECT_FALSE(img->MakeDropShadow(1, 0, 100, 0, 0, 0, 1 << 30, 0));
    EXPECT_FALSE(img->MakeStroke(1, 0, 100, Big, Big, 0));
    // The size is harmless here and the shift is what fails: negated for the shadow and lowered by
    // 4, it falls below the smallest int.
    EXPECT_FALSE(img->MakeBevel(1, 0, 0, 100, 100, Big, Big, 0, 2, 0, 0));
    EXPECT_FALSE(img->MakeInnerGlow(1, 0, 100, 0, -3, 0));
    EXPECT_FALSE(img->MakeOuterGlow(1, 0, 100, -1, 2, 0));
    // Just layers 0 and 1 exist, so these are a negative index, the first index past the end and
    // one far beyond it.
    for (int bad : {-1, 0 + 2, 300})
        EXPECT_FALSE(img->MakeInnerShadow(bad, 0, 100, 1, 1, 0, 2, 0)) << bad;
    EXPECT_FALSE(l.StyleOn[StyleDropShadow] || l.StyleOn[StyleStroke] || l.StyleOn[StyleBevel] ||
                 l.StyleOn[StyleInnerGlow] || l.StyleOn[StyleOuterGlow]);
    EXPECT_FALSE(l.DropShadowBmp || l.StrokeBmp || l.BevelBmp || l.InnerGlowBmp || l.OuterGlowBmp);
    // The settings block is untouched as well, so a failed call leaves no half-written values
    // behind.
    EXPECT_EQ(l.DropShadow.Size, 0);
    EXPECT_TRUE(img->CanReDraw);

    // With the style on, a failed build or refresh keeps the old bitmap.
    ASSERT_TRUE(img->MakeDropShadow(1, 0, 100, 0, 0, 0, 2, 0));
    const Bitmap before = *l.DropShadowBmp;
    const TShadowStyleRcd block = l.DropShadow;
    // Opacity 50 differs from the stored 100, so the comparison of the blocks below would show a
    // call that wrote its settings before failing.
    EXPECT_FALSE(img->MakeDropShadow(1, 0, 50, 0, 0, 0, 1 << 30, 0));
    // A refresh takes its size from the block, so a bad size there makes it fail. The old size is
    // put back before the comparison, which covers this field too.
    l.DropShadow.Size = -5;
    EXPECT_FALSE(img->RefreshDropShadow(1));
    l.DropShadow.Size = block.Size;
    EXPECT_TRUE(l.StyleOn[StyleDropShadow]);
    ASSERT_TRUE(l.DropShadowBmp);
    EXPECT_TRUE(SamePixels(*l.DropShadowBmp, before));
    EXPECT_EQ(std::memcmp(&l.DropShadow, &block, sizeof block), 0);
    EXPECT_FALSE(img->RefreshDropShadow(5));
}

TEST(LayerStyleBuild, ContourPointsAndStopsAreHeldTo51)
{
    auto img = Document(40, 40, RgbColor(255, 255, 255), Picture(10, 10, 0, 0, 0, Opaque), 5, 5);
    TkdLayer& l = img->Layers[1];
    // Both lists are longer than their places in the block: 60 points for 51 and 300 table bytes
    // for 256.
    std::vector<TContourPoint> points(60, TContourPoint{7, 9});
    std::vector<std::uint8_t> table(300, 3);
    // A marker value, so that the check for 3 below proves that the table was written by this
    // call.
    l.DropShadow.Contour[0] = 99;
    ASSERT_TRUE(img->MakeDropShadow(1, 0, 100, 0, 0, 0, 2, 0, 1, 60, points, table));
    EXPECT_EQ(l.DropShadow.ContourPointCount, 51);
    EXPECT_EQ(l.DropShadow.ContourPoints[50].Y, 9);
    EXPECT_EQ(l.DropShadow.Contour[0], 3); // the points did not run into the table
    EXPECT_EQ(l.DropShadow.Contour[255], 3);
    // Fewer points than the count claims, a negative count, a short table.
    ASSERT_TRUE(img->MakeStroke(1, 0, 100, 0, 2, 0, 1, 40, std::span(points).first(5), std::span(table).first(10)));
    EXPECT_EQ(l.Stroke.ContourPointCount, 5);
    EXPECT_EQ(l.Stroke.Contour[9], 3);
    EXPECT_EQ(l.Stroke.Contour[10], 10);
    EXPECT_EQ(l.Stroke.Contour[255], 255);
    // A negative count becomes 0 even though points are supplied.
    ASSERT_TRUE(img->MakeInnerGlow(1, 0, 100, 0, 2, 0, 0, -4, points, {}));
    EXPECT_EQ(l.InnerGlow.ContourPointCount, 0);

    TColorlistSrcd stops;
    stops.Count = 60;
    for (int i = 0; i < 60; ++i)
        stops.Stops.push_back(TGradientStop{RgbColor(i, 0, 0), {}, 1.0 / 60});
    ASSERT_TRUE(img->MakeGradientOverlay(1, 0, 100, 0, stops, false, 0));
    EXPECT_EQ(l.GradientOverlay.StopCount, 51);
    // The reverse case: the count claims more stops than the list has, and the shorter of the two
    // wins.
    stops.Count = 5;
    stops.Stops.resize(2);
    ASSERT_TRUE(img->MakeGradientOverlay(1, 0, 100, 0, stops, false, 0));
    EXPECT_EQ(l.GradientOverlay.StopCount, 2);
    // A count in the block beyond its 51 stops is never read past them.
    l.GradientOverlay.StopCount = 100000;
    EXPECT_TRUE(img->RefreshGradientOverlay(1));
    // Like a count that is too large, a negative one in the block does not make the refresh fail.
    l.GradientOverlay.StopCount = -7;
    EXPECT_TRUE(img->RefreshGradientOverlay(1));
}

// ---------------------------------------------------------------------------
// Drawing.

TEST(LayerStyleDraw, EffectOpacityFollowsKeepStyleOpacity)
{
    // A black layer on black: only the red overlay shows, at q.
    struct Case { bool keep; int red; };
    // The overlay's opacity of 80 % is multiplied by the layer's 0.5 unless KeepStyleOpacity is
    // set: 0.8 × 0.5 × 255 = 102 and 0.8 × 255 = 204.
    for (const Case c : {Case{false, 102}, Case{true, 204}}) {
        auto img = Document(10, 10, RgbColor(0, 0, 0), Picture(4, 4, 0, 0, 0, Opaque), 2, 2);
        TkdLayer& l = img->Layers[1];
        l.Opacity = 0.5;
        l.KeepStyleOpacity = c.keep;
        // A colour overlay has no bitmap of its own, so setting the flag and the block is enough
        // here.
        l.StyleOn[StyleColorOverlay] = true;
        l.ColorOverlay.Color = RgbColor(255, 0, 0);
        l.ColorOverlay.Opacity = 80;
        ASSERT_TRUE(img->ReDraw());
        EXPECT_EQ(At(*img->ShowBmp, 3, 3)[2], c.red) << c.keep; // Round(q × 255)
        EXPECT_EQ(At(*img->ShowBmp, 1, 1)[2], 0);
    }
}

TEST(LayerStyleDraw, DropShadowKnocksOutOpaquePixelsAndFollowsItsFormula)
{
    // A 700 × 400 layer: large enough for the loops to share the rows out.
    const auto alpha = [](int x, int y) { return x < 350 ? 255 : (x < 500 ? 128 : ((x + y) % 7 ? 0 : 60)); };
    auto img = Document(800, 500, RgbColor(200, 220, 240), Picture(700, 400, 10, 20, 30, alpha), 40, 30);
    TkdLayer& l = img->Layers[1];
    ASSERT_TRUE(img->MakeDropShadow(1, 0, 70, 9, 12, 2, 6, RgbColor(50, 0, 100)));
    l.Opacity = 0.9;
    Bitmap target(800, 500, PixelFormat::pf24bit);
    target.Fill(RgbColor(200, 220, 240));
    const Bitmap start = target;
    ASSERT_TRUE(img->DrawDropShadow(target, 1));

    TkdImageVcl kernel;
    // The strength factor is the shadow's opacity times the layer's.
    const double q = 0.7 * 0.9;
    const Bitmap& e = *l.DropShadowBmp;
    int reached = 0;
    for (int y = 0; y < 500; ++y)
        for (int x = 0; x < 800; ++x) {
            std::array<int, 4> px = At(start, x, y);
            std::uint8_t p[3] = {static_cast<std::uint8_t>(px[0]), static_cast<std::uint8_t>(px[1]),
                                 static_cast<std::uint8_t>(px[2])};
            // Turns a document position into one in the effect bitmap by taking off the layer's
            // place and the offset. The shift of 9 and margin of 6 give an offset of 9 - 12 = -3.
            // The layer's first column lies at 12 in the bitmap, so its shadow falls on document
            // column 49, nine to the right of the layer.
            const int ex = x - 40 - l.DropShadow.OffsetX, ey = y - 30 - l.DropShadow.OffsetY;
            if (ex >= 0 && ey >= 0 && ex < e.Width() && ey < e.Height()) {
                const int lx = x - 40, ly = y - 30;
                const bool on = lx >= 0 && ly >= 0 && lx < 700 && ly < 400;
                // Outside the layer nothing covers the shadow, so it counts as alpha 0 and the
                // shadow has its full strength.
                const int a = on ? alpha(lx, ly) : 0;
                if (a != 255) {
                    const double w = q * (1 - a / 255.0);
                    // The strength is formed in double and narrowed once, at the end. Another
                    // order of rounding could move a channel by one, which the exact comparison
                    // would report.
                    kernel.BlendPixel(p, 0, Src(50, 0, 100), static_cast<float>(e.ScanLine(ey)[ex] * w / 255));
                }
            }
            const std::array<int, 4> got = At(target, x, y);
            ASSERT_EQ((std::array<int, 3>{p[0], p[1], p[2]}), (std::array<int, 3>{got[0], got[1], got[2]}))
                << x << "," << y;
            reached += got != px;
        }
    // Guards against a test that passes because nothing was drawn.
    EXPECT_GT(reached, 1000);
    // Under the opaque part nothing changed; the half-transparent part is reached.
    EXPECT_EQ(At(target, 200, 200), At(start, 200, 200));
    EXPECT_NE(At(target, 420, 200), At(start, 420, 200));

    // The 32-bit form raises the alpha and takes more of the shadow's colour
    // where the target is transparent; a pixel of no strength stays as it is.
    Bitmap t32 = Picture(800, 500, 200, 220, 240, [](int x, int y) { return (x * 3 + y) % 256; });
    const Bitmap s32 = t32;
    ASSERT_TRUE(img->DrawDropShadow32(t32, 1));
    for (int y = 0; y < 500; ++y)
        for (int x = 0; x < 800; ++x) {
            std::array<int, 4> px = At(s32, x, y);
            std::uint8_t p[3] = {static_cast<std::uint8_t>(px[0]), static_cast<std::uint8_t>(px[1]),
                                 static_cast<std::uint8_t>(px[2])};
            int A = px[3];
            const int ex = x - 40 - l.DropShadow.OffsetX, ey = y - 30 - l.DropShadow.OffsetY;
            if (ex >= 0 && ey >= 0 && ex < e.Width() && ey < e.Height()) {
                const int lx = x - 40, ly = y - 30;
                const bool on = lx >= 0 && ly >= 0 && lx < 700 && ly < 400;
                const int a = on ? alpha(lx, ly) : 0;
                const float E = static_cast<float>(e.ScanLine(ey)[ex] * (q * (1 - a / 255.0)) / 255);
                if (a != 255 && E > 0) {
                    // These factors need the target's alpha from before the next line raises it.
                    // On an opaque target t is 0 and the weight is plain E, as in the 24-bit form.
                    // On an empty target outside the layer t is 1 and v is 0, so the weight is 1
                    // and the pixel takes the shadow's colour entirely.
                    const double v = q * a / 255.0, t = 1 - A / 255.0;
                    A = std::min(255, static_cast<int>(std::nearbyint(A + E * 255.0)));
                    kernel.BlendPixel(p, 0, Src(50, 0, 100), static_cast<float>(E + (1 - E) * t - v * t));
                }
            }
            ASSERT_EQ((std::array<int, 4>{p[0], p[1], p[2], A}), At(t32, x, y)) << x << "," << y;
        }
}

TEST(LayerStyleDraw, EveryBlendModeMatchesTheKernel)
{
    // A colour overlay in each mode over a background of every channel value
    // and a layer of every alpha, against BlendPixel pixel by pixel.
    const auto alpha = [](int x, int y) { return (x * 5 + y * 3) % 256; };
    for (int mode = 0; mode <= 34; ++mode)
        for (const TColor colour : {RgbColor(0, 128, 255), RgbColor(77, 200, 13)}) {
            auto img = Document(256, 40, 0, Picture(256, 40, 0, 0, 0, alpha), 0, 0);
            TkdImageVcl kernel;
            // Some modes look their result up in tables. Both objects get the same made-up
            // contents, different for each table, so a loop that picks the wrong table gives
            // different bytes.
            for (int k = 0; k < 7; ++k)
                for (int i = 0; i < 65536; ++i)
                    img->BlendTables[static_cast<std::size_t>(k)][static_cast<std::size_t>(i)] =
                        kernel.BlendTables[static_cast<std::size_t>(k)][static_cast<std::size_t>(i)] =
                            static_cast<std::uint8_t>((i * (k + 3)) >> 8);
            // Modes that use random numbers match only if both objects start from the same seed
            // and visit the pixels in the same order, which is row by row from the left in the
            // loop below.
            img->SetRandomSeed(11);
            kernel.SetRandomSeed(11);
            TkdLayer& l = img->Layers[1];
            l.StyleOn[StyleColorOverlay] = true;
            l.ColorOverlay.BlendMode = static_cast<std::uint8_t>(mode);
            l.ColorOverlay.Color = colour;
            l.ColorOverlay.Opacity = 85;
            l.Opacity = 0.7;
            Bitmap target = Picture(256, 40, 0, 0, 0, Opaque);
            for (int y = 0; y < 40; ++y)
                for (int x = 0; x < 256; ++x) {
                    std::uint8_t* p = target.ScanLine(y) + 4 * x;
                    // Blue runs through 0 to 255 along the row, green runs the other way, and red
                    // changes with both x and y, so the modes meet many channel combinations.
                    p[0] = static_cast<std::uint8_t>(x);
                    p[1] = static_cast<std::uint8_t>(255 - x);
                    p[2] = static_cast<std::uint8_t>(x * 7 + y);
                }
            // The copy is taken before drawing, so both results start from the same pixels.
            Bitmap expected = target;
            ASSERT_TRUE(img->DrawColorOverlay32(target, 1));
            const double q = 0.85 * 0.7;
            for (int y = 0; y < 40; ++y)
                for (int x = 0; x < 256; ++x) {
                    // The layer lies at (0, 0), so target coordinates are layer coordinates too.
                    // The opaque target keeps alpha out of the weight.
                    const float E = static_cast<float>(alpha(x, y) * q / 255.0);
                    kernel.BlendPixel(expected.ScanLine(y) + 4 * x, static_cast<std::uint8_t>(mode),
                                      Src(ColorRed(colour), ColorGreen(colour), ColorBlue(colour)), E);
                    ASSERT_EQ(At(target, x, y), At(expected, x, y)) << mode << " " << x << "," << y;
                }
        }
}

TEST(LayerStyleDraw, InnerLoopsMapAlphaThroughTheContourAndSkipOutside)
{
    auto img = Document(60, 60, RgbColor(255, 255, 255), Picture(30, 30, 0, 0, 0, Disc(15, 15, 8, 12)), 15, 15);
    TkdLayer& l = img->Layers[1];
    std::vector<std::uint8_t> contour(256);
    // A falling contour makes its use visible: alpha 0 maps to 255 and alpha 255 maps to 255 - 127
    // = 128.
    for (int i = 0; i < 256; ++i)
        contour[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(255 - i / 2);
    ASSERT_TRUE(img->MakeInnerShadow(1, 9, 90, 3, 2, 0, 4, RgbColor(0, 80, 160), 1, 0, {}, contour));
    Bitmap target(60, 60, PixelFormat::pf24bit);
    target.Fill(RgbColor(255, 255, 255));
    const Bitmap start = target;
    ASSERT_TRUE(img->DrawInnerShadow(target, 1));
    TkdImageVcl kernel;
    const Bitmap& g = *l.InnerShadowBmp;
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 60; ++x) {
            std::array<int, 4> px = At(start, x, y);
            std::uint8_t p[3] = {static_cast<std::uint8_t>(px[0]), static_cast<std::uint8_t>(px[1]),
                                 static_cast<std::uint8_t>(px[2])};
            const int lx = x - 15, ly = y - 15;
            // Two positions are needed: lx and ly in the layer for its alpha, gx and gy in the
            // effect bitmap for the shadow's strength.
            const int gx = lx - l.InnerShadow.OffsetX, gy = ly - l.InnerShadow.OffsetY;
            // Unlike a shadow behind the layer, an inner effect stays within the layer's
            // rectangle, and a strength byte of 0 leaves the pixel alone.
            if (lx >= 0 && ly >= 0 && lx < 30 && ly < 30 && gx >= 0 && gy >= 0 && gx < g.Width() && gy < g.Height() &&
                g.ScanLine(gy)[gx] != 0) {
                // The contour is applied to the layer's alpha and not to the byte of the effect
                // bitmap.
                const int a = contour[static_cast<std::size_t>(l.Alpha->ScanLine(ly)[lx])];
                kernel.BlendPixel(p, 9, Src(0, 80, 160),
                                  static_cast<float>(a * (0.9 * g.ScanLine(gy)[gx] / 255.0) / 255.0));
            }
            const std::array<int, 4> got = At(target, x, y);
            ASSERT_EQ((std::array<int, 3>{p[0], p[1], p[2]}), (std::array<int, 3>{got[0], got[1], got[2]}))
                << x << "," << y;
        }
    // The contour gives the transparent corner of the layer a strength too.
    EXPECT_NE(At(target, 15, 15), At(start, 15, 15));
    EXPECT_EQ(At(target, 5, 5), At(start, 5, 5));
}

TEST(LayerStyleDraw, BevelPassesPairTheirFieldsWithTheirOffsets)
{
    // Front: highlight fields (21-24) with the offsets at 40/44. Behind: the
    // fields at 28-32 with those offsets. The other pass lies far away.
    for (const int kind : {0, 1}) {
        // The front case uses an opaque layer and the behind case a fully transparent one, because
        // an opaque layer would knock out what lies behind it.
        auto img = Document(20, 20, RgbColor(0, 0, 0), Picture(4, 4, 0, 0, 0, [&](int, int) { return kind ? 0 : 255; }),
                            8, 8);
        TkdLayer& l = img->Layers[1];
        l.StyleOn[StyleBevel] = true;
        l.Bevel.BevelKind = static_cast<std::uint8_t>(kind);
        l.BevelBmp = std::make_unique<TqzBitmapEx>(4, 4, PixelFormat::pf8bit);
        // In front, a byte of 255 is full strength. Behind, the strength is 1 - v / 255, so there
        // 0 is the full one.
        for (int y = 0; y < 4; ++y)
            std::memset(l.BevelBmp->ScanLine(y), kind ? 0 : 255, 4);
        l.Bevel.HighlightMode = 0;
        l.Bevel.HighlightOpacity = 100;
        l.Bevel.HighlightColor = RgbColor(255, 0, 0);
        l.Bevel.ShadowMode = 0;
        l.Bevel.ShadowOpacity = 100;
        l.Bevel.ShadowColor = RgbColor(0, 0, 255);
        // With offsets of 0 the highlight's place covers the layer, while 100 moves the other pass
        // out of the 20 × 20 document. Just one pass can therefore be seen.
        l.Bevel.HighlightOffsetX = l.Bevel.HighlightOffsetY = 0;
        l.Bevel.ShadowOffsetX = l.Bevel.ShadowOffsetY = 100;
        ASSERT_TRUE(img->ReDraw());
        // The bytes are blue, green, red, alpha. In front the highlight's red shows at the
        // highlight's offsets, and behind it is the shadow's blue that is drawn there.
        const std::array<int, 4> want = kind ? std::array<int, 4>{255, 0, 0, 255} : std::array<int, 4>{0, 0, 255, 255};
        EXPECT_EQ(At(*img->ShowBmp, 9, 9), want) << kind;
        // Flattening goes through the 32-bit loops, so both sets of loops are tested for the
        // pairing.
        Bitmap flat;
        ASSERT_TRUE(img->FlattenToBitmap(flat, true));
        EXPECT_EQ(At(flat, 9, 9), want) << kind;
    }
}

TEST(LayerStyleDraw, FillsOfTheSecondGroup)
{
    // Gradient overlay: w = 0.25 with FillOnly off, 0.5 with it on.
    for (const bool keep : {false, true}) {
        auto img = Document(10, 10, RgbColor(0, 0, 0), Picture(5, 5, 0, 0, 0, Opaque), 0, 0);
        TkdLayer& l = img->Layers[1];
        l.Opacity = 0.5;
        l.KeepStyleOpacity = keep;
        TColorlistSrcd stops;
        stops.Count = 1;
        stops.Stops = {TGradientStop{RgbColor(0, 255, 0), {}, 1.0}};
        ASSERT_TRUE(img->MakeGradientOverlay(1, 0, 50, 0, stops, false, 0));
        // One stop draws nothing over the white start of the bitmap.
        ASSERT_TRUE(img->ReDraw());
        // The opacities multiply to 0.5 × 0.5 = 0.25 and 255 × 0.25 = 63.75 gives 64. When the
        // layer's opacity is left out, 127.5 gives 128.
        EXPECT_EQ(At(*img->ShowBmp, 2, 2)[1], keep ? 128 : 64) << keep;
    }

    // A 10 × 10 pattern tile repeats from the layer's left edge.
    auto img = Document(40, 10, RgbColor(0, 0, 0), Picture(25, 3, 0, 0, 0, Opaque), 7, 2);
    TkdLayer& l = img->Layers[1];
    l.StyleOn[StylePattern] = true;
    l.Pattern.Opacity = 100;
    l.PatternBmp = std::make_unique<TqzBitmapEx>(10, 10, PixelFormat::pf24bit);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x) {
            std::uint8_t* p = l.PatternBmp->ScanLine(y) + 3 * x;
            // Blue tells the tile's column and green its row, so a pixel shows which part of the
            // tile it came from.
            p[0] = static_cast<std::uint8_t>(x * 20);
            p[1] = static_cast<std::uint8_t>(y);
            p[2] = 7;
        }
    ASSERT_TRUE(img->ReDraw());
    // Columns 20 to 24 belong to the third repeat and start again at tile column 0. Document row 3
    // is layer row 1, hence green is 1.
    for (int c = 20; c < 25; ++c)
        EXPECT_EQ(At(*img->ShowBmp, 7 + c, 3), (std::array<int, 4>{(c - 20) * 20, 1, 7, 255})) << c;
    // A 32-bit tile brings its alpha; an 8-bit one is read through its palette.
    l.PatternBmp = std::make_unique<TqzBitmapEx>(Picture(10, 10, 200, 100, 50, [](int, int) { return 0; }));
    ASSERT_TRUE(img->ReDraw());
    EXPECT_EQ(At(*img->ShowBmp, 9, 3), (std::array<int, 4>{0, 0, 0, 255}));
    l.PatternBmp = std::make_unique<TqzBitmapEx>(10, 10, PixelFormat::pf8bit);
    for (int y = 0; y < 10; ++y)
        std::memset(l.PatternBmp->ScanLine(y), 90, 10);
    ASSERT_TRUE(img->ReDraw());
    EXPECT_EQ(At(*img->ShowBmp, 9, 3), (std::array<int, 4>{90, 90, 90, 255}));

    // Kind 4 by angle; reverse swaps two stops; kinds 2 and 3 start from
    // the last stop after the reversal.
    TColorlistSrcd two;
    two.Count = 2;
    two.Stops = {TGradientStop{RgbColor(255, 0, 0), {}, 1.0}, TGradientStop{RgbColor(0, 0, 255), {}, 0.0}};
    struct AngleCase { int angle; bool mirrored; double t; };
    // The expected position is a share of a right angle: 30 degrees give 30 / 90, and 300 degrees
    // are 60 short of a full turn and give 60 / 90. The flag tells which way the gradient is
    // mirrored.
    for (const AngleCase c : {AngleCase{90, true, 1.0}, AngleCase{180, false, 0.0}, AngleCase{270, true, 1.0},
                              AngleCase{30, true, 1.0 / 3}, AngleCase{300, false, 2.0 / 3}}) {
        ASSERT_TRUE(img->MakeGradientOverlay(1, 0, 100, 4, two, false, c.angle));
        Bitmap want(25, 3, PixelFormat::pf24bit);
        Canvas canvas(want);
        DrawGradientAngle(two.Stops, 2, canvas, c.t, 25, 3, c.mirrored);
        EXPECT_TRUE(SamePixels(*l.GradientOverlayBmp, want)) << c.angle;
    }
    // Reversing turns red, blue into blue, red. Kind 0 then starts blue at the left and ends red
    // at column 24, whereas kind 3 below begins with the red one.
    ASSERT_TRUE(img->MakeGradientOverlay(1, 0, 100, 0, two, true, 0));
    EXPECT_EQ(At(*l.GradientOverlayBmp, 0, 0), (std::array<int, 4>{255, 0, 0, 255}));
    EXPECT_EQ(At(*l.GradientOverlayBmp, 24, 0), (std::array<int, 4>{0, 0, 255, 255}));
    ASSERT_TRUE(img->MakeGradientOverlay(1, 0, 100, 3, two, true, 0));
    EXPECT_EQ(At(*l.GradientOverlayBmp, 0, 0), (std::array<int, 4>{0, 0, 255, 255}));
    // An unknown kind keeps the bitmap's pixels.
    const Bitmap kept = *l.GradientOverlayBmp;
    ASSERT_TRUE(img->MakeGradientOverlay(1, 0, 100, 9, two, false, 0));
    EXPECT_TRUE(SamePixels(*l.GradientOverlayBmp, kept));
}

TEST(LayerStyleDraw, BehindAndInsideLoopsOfTheSecondGroupFollowTheirFormulas)
{
    // Bevel behind, gradient stroke behind and strokes inside, 32 bits over a
    // target of every alpha, each against its formula.
    const auto alpha = [](int x, int y) { return (x * 37 + y * 11) % 256; };
    auto img = Document(60, 50, 0, Picture(40, 30, 0, 0, 0, alpha), 12, 9);
    TkdLayer& l = img->Layers[1];
    l.Opacity = 0.8;
    ASSERT_TRUE(img->MakeStroke(1, 0, 90, 0, 3, RgbColor(10, 200, 30)));
    ASSERT_TRUE(img->MakeBevel(1, 0, 0, 70, 60, 2, 1, 0, 3, RgbColor(250, 250, 250), RgbColor(5, 5, 60)));
    TColorlistSrcd stops;
    stops.Count = 2;
    stops.Stops = {TGradientStop{RgbColor(255, 0, 0), {}, 1.0}, TGradientStop{RgbColor(0, 0, 255), {}, 0.0}};
    // Has to follow MakeStroke, because the gradient bitmap takes its size from the stroke's.
    ASSERT_TRUE(img->MakeStrokeGradient(1, 0, stops, false, 0));
    const Bitmap start = Picture(60, 50, 90, 120, 150, [](int x, int y) { return (x * 13 + y * 29) % 256; });
    TkdImageVcl kernel;
    // The stroke's opacity of 90 % times the layer's 0.8.
    const double w = 0.9 * 0.8;
    const auto pixelOf = [](Bitmap& b, int x, int y) { return b.ScanLine(y) + 4 * x; };
    // Returns -1 outside the layer, so that the loops below can tell a missing layer pixel from
    // one of alpha 0.
    const auto layerAlpha = [&](int x, int y) {
        const int lx = x - 12, ly = y - 9;
        return lx >= 0 && ly >= 0 && lx < 40 && ly < 30 ? alpha(lx, ly) : -1;
    };
    // The gradient bitmap has the stroke bitmap's size and is read at the same position. It has
    // three bytes a pixel, packed here in the same order as by Src.
    const auto gradientAt = [&](int sx, int sy) {
        const std::uint8_t* p = l.StrokeGradientBmp->ScanLine(sy) + 3 * sx;
        return static_cast<std::uint32_t>(p[0] | (p[1] << 8) | (p[2] << 16));
    };

    // Bevel behind: first pass with the fields at 28-32 and the offsets at
    // 40/44, then 21-24 with 48/52; e = (1 - v / 255) × w, knocked out by the layer.
    Bitmap got = start, want = start;
    ASSERT_TRUE(img->DrawBevelBehind32(got, 1));
    const TBevelStyleRcd& b = l.Bevel;
    const struct { int mode, opacity; TColor colour; int ox, oy; } passes[] = {
        {b.ShadowMode, b.ShadowOpacity, b.ShadowColor, b.HighlightOffsetX, b.HighlightOffsetY},
        {b.HighlightMode, b.HighlightOpacity, b.HighlightColor, b.ShadowOffsetX, b.ShadowOffsetY}};
    // The passes form the outer loop because the second one blends over the finished result of the
    // first. Going pixel by pixel through both gives the same order for each pixel only as long as
    // they share no state.
    for (const auto& p : passes)
        for (int y = 0; y < 50; ++y)
            for (int x = 0; x < 60; ++x) {
                const int ex = x - 12 - p.ox, ey = y - 9 - p.oy;
                if (ex < 0 || ey < 0 || ex >= l.BevelBmp->Width() || ey >= l.BevelBmp->Height())
                    continue;
                const int a = layerAlpha(x, y);
                if (a == 255)
                    continue;
                double e = (1 - l.BevelBmp->ScanLine(ey)[ex] / 255.0) * (p.opacity / 100.0 * 0.8);
                if (a >= 0)
                    e *= 1 - a / 255.0;
                const float E = static_cast<float>(e);
                if (E <= 0)
                    continue;
                std::uint8_t* d = pixelOf(want, x, y);
                // The alpha rises by the full 255 × E and is capped: from 100 with E = 0.5 it goes
                // to 227.5, which nearbyint takes to 228.
                d[3] = static_cast<std::uint8_t>(std::min(255.0, std::nearbyint(d[3] + 255.0 * E)));
                kernel.BlendPixel(d, static_cast<std::uint8_t>(p.mode),
                                  Src(ColorRed(p.colour), ColorGreen(p.colour), ColorBlue(p.colour)), E);
            }
    EXPECT_TRUE(SamePixels(got, want));

    // Gradient stroke behind: B := (1 - e) × B + 255 × e.
    got = start;
    want = start;
    ASSERT_TRUE(img->DrawStrokeGradientOutside32(got, 1));
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 60; ++x) {
            const int sx = x - 12 - l.Stroke.OffsetX, sy = y - 9 - l.Stroke.OffsetY;
            if (sx < 0 || sy < 0 || sx >= l.StrokeBmp->Width() || sy >= l.StrokeBmp->Height())
                continue;
            const int a = layerAlpha(x, y);
            if (a == 255)
                continue;
            double e = l.StrokeBmp->ScanLine(sy)[sx] / 255.0 * w;
            if (a >= 0)
                e *= 1 - a / 255.0;
            const float E = static_cast<float>(e);
            if (E <= 0)
                continue;
            std::uint8_t* d = pixelOf(want, x, y);
            // Here the alpha moves part of the way towards 255 instead of rising by a fixed
            // amount: from 100 with E = 0.5 it goes to 50 + 127.5 = 177.5, which rounds to 178.
            d[3] = static_cast<std::uint8_t>(std::min(255.0, std::nearbyint((1 - E) * d[3] + 255.0 * E)));
            kernel.BlendPixel(d, 0, gradientAt(sx, sy), E);
        }
    EXPECT_TRUE(SamePixels(got, want));

    // Strokes inside: e = alpha / 255 × S / 255 × w, no contour.
    for (const bool gradient : {false, true}) {
        got = start;
        want = start;
        ASSERT_TRUE(gradient ? img->DrawStrokeGradientInside32(got, 1) : img->DrawStrokeInside32(got, 1));
        // The loop covers just the layer's 40 × 30 pixels. The stroke's offset is -6, so sx runs
        // from 6 to 45 within a bitmap 52 wide, and no bounds check is needed.
        for (int y = 9; y < 39; ++y)
            for (int x = 12; x < 52; ++x) {
                const int sx = x - 12 - l.Stroke.OffsetX, sy = y - 9 - l.Stroke.OffsetY;
                const int S = l.StrokeBmp->ScanLine(sy)[sx];
                const float E = static_cast<float>(layerAlpha(x, y) / 255.0 * S / 255.0 * w);
                if (S == 0 || E <= 0)
                    continue;
                std::uint8_t* d = pixelOf(want, x, y);
                d[3] = static_cast<std::uint8_t>(std::min(255.0, std::nearbyint(d[3] + 255.0 * E)));
                kernel.BlendPixel(d, 0, gradient ? gradientAt(sx, sy) : Src(10, 200, 30), E);
            }
        EXPECT_TRUE(SamePixels(got, want)) << gradient;
    }
}

TEST(LayerStyleDraw, StrokesWithAndWithoutAGradient)
{
    auto img = Document(30, 30, RgbColor(0, 0, 0), Picture(10, 10, 0, 0, 0, Disc(5, 5, 3, 5)), 10, 10);
    TkdLayer& l = img->Layers[1];
    TColorlistSrcd stops;
    stops.Count = 1;
    stops.Stops = {TGradientStop{RgbColor(1, 2, 3), {}, 1.0}};
    // Without a stroke there is no size to take over, so the call fails and leaves its flag off.
    EXPECT_FALSE(img->MakeStrokeGradient(1, 0, stops, false, 0)); // no stroke yet
    EXPECT_FALSE(l.StyleOn[StyleStrokeGradient]);
    ASSERT_TRUE(img->MakeStroke(1, 0, 100, 0, 2, RgbColor(0, 255, 0)));
    l.Stroke.Position = 2;
    ASSERT_TRUE(img->ReDraw());
    // Outside the shape the stroke shows behind the layer; a stroke value of
    // 0 in front changes nothing (the 32-bit form leaves the alpha too).
    EXPECT_GT(At(*img->ShowBmp, 10, 15)[1], 0);
    Bitmap flat(30, 30, PixelFormat::pf32bit);
    // 30 pixels of 4 bytes make 120 bytes a row, so the target starts fully transparent.
    for (int y = 0; y < 30; ++y)
        std::memset(flat.ScanLine(y), 0, 120);
    // Wiping the stroke's bitmap by hand leaves the style on but gives it no strength anywhere.
    for (int y = 0; y < l.StrokeBmp->Height(); ++y)
        std::memset(l.StrokeBmp->ScanLine(y), 0, static_cast<std::size_t>(l.StrokeBmp->Width()));
    ASSERT_TRUE(img->DrawStrokeInside32(flat, 1));
    ASSERT_TRUE(img->DrawStroke32(flat, 1));
    EXPECT_EQ(At(flat, 15, 15), (std::array<int, 4>{0, 0, 0, 0}));

    // Builds the wiped bitmap again from the layer's alpha, which the steps below need.
    ASSERT_TRUE(img->RefreshStroke(1));
    ASSERT_TRUE(img->MakeStrokeGradient(1, 1, stops, false, 0));
    EXPECT_EQ(l.StrokeGradientBmp->Width(), l.StrokeBmp->Width());
    // One stop draws nothing: the bitmap stays white, and the stroke is white.
    ASSERT_TRUE(img->ReDraw());
    // Equal blue and green mean white. With the stroke's own green the blue channel would be 0.
    EXPECT_EQ(At(*img->ShowBmp, 10, 15)[0], At(*img->ShowBmp, 10, 15)[1]);
    EXPECT_GT(At(*img->ShowBmp, 10, 15)[0], 0);
    ASSERT_TRUE(img->RefreshStrokeGradient(1));
}

TEST(LayerStyles, EveryStyleComposesAndFlattens)
{
    // Switches on the ten effects of layer 1. MakeStroke comes before MakeStrokeGradient, and the
    // overlay and pattern are set by hand. The tile's alpha rises from 0 to 216 across its 7
    // columns, so the pattern is drawn at different strengths.
    const auto build = [](TkdImageVcl& img) {
        EXPECT_TRUE(img.MakeDropShadow(1, 0, 75, 6, 6, 0, 5, RgbColor(0, 0, 0)));
        EXPECT_TRUE(img.MakeOuterGlow(1, 16, 60, 1, 4, RgbColor(255, 255, 0)));
        EXPECT_TRUE(img.MakeStroke(1, 0, 100, 1, 3, RgbColor(255, 0, 0)));
        EXPECT_TRUE(img.MakeInnerShadow(1, 9, 70, 2, 2, 1, 3, RgbColor(0, 0, 80)));
        EXPECT_TRUE(img.MakeInnerGlow(1, 8, 50, 0, 3, RgbColor(255, 255, 200)));
        EXPECT_TRUE(img.MakeBevel(1, 16, 9, 75, 75, 2, 2, 0, 4, RgbColor(255, 255, 255), RgbColor(0, 0, 0)));
        TColorlistSrcd stops;
        stops.Count = 2;
        stops.Stops = {TGradientStop{RgbColor(255, 0, 0), {}, 1.0}, TGradientStop{RgbColor(0, 0, 255), {}, 0.0}};
        EXPECT_TRUE(img.MakeGradientOverlay(1, 17, 40, 3, stops, false, 0));
        EXPECT_TRUE(img.MakeStrokeGradient(1, 0, stops, false, 0));
        TkdLayer& l = img.Layers[1];
        l.StyleOn[StyleColorOverlay] = true;
        l.ColorOverlay = TColorOverlayRcd{0, {}, RgbColor(0, 128, 0), 30, {}};
        l.StyleOn[StylePattern] = true;
        l.Pattern.Opacity = 25;
        l.PatternBmp = std::make_unique<TqzBitmapEx>(Picture(7, 5, 90, 30, 200, [](int x, int) { return x * 36; }));
    };
    const auto shape = Disc(30, 20, 14, 18);
    for (const int position : {0, 1, 2})
        for (const int bevelKind : {0, 1})
            for (const bool gradientStroke : {false, true}) {
                // Each of the 12 combinations gets its own document, since the position, bevel
                // kind and gradient flag are changed after the styles are built.
                auto img = Document(90, 70, RgbColor(40, 90, 160), Picture(60, 40, 220, 180, 30, shape), 15, 12);
                build(*img);
                TkdLayer& l = img->Layers[1];
                l.Stroke.Position = static_cast<std::uint8_t>(position);
                l.Bevel.BevelKind = static_cast<std::uint8_t>(bevelKind);
                l.StyleOn[StyleStrokeGradient] = gradientStroke;
                ASSERT_TRUE(img->ReDraw());
                // On an opaque background the 32-bit loops give the 24-bit colours.
                Bitmap flat;
                ASSERT_TRUE(img->FlattenToBitmap(flat, true));
                for (int y = 0; y < 70; ++y)
                    for (int x = 0; x < 90; ++x) {
                        const auto a = At(*img->ShowBmp, x, y), b = At(flat, x, y);
                        // Just the colours are compared between the two bitmaps. The alpha of the
                        // flattened one is checked apart, as the opaque background must keep it at
                        // 255.
                        ASSERT_EQ((std::array<int, 3>{a[0], a[1], a[2]}), (std::array<int, 3>{b[0], b[1], b[2]}))
                            << x << "," << y << " " << position << bevelKind << gradientStroke;
                        ASSERT_EQ(b[3], 255);
                    }
                // The styles changed the picture around and on the layer.
                EXPECT_NE(At(*img->ShowBmp, 45, 32), (std::array<int, 4>{160, 90, 40, 255}));
                // The point lies about 22.7 pixels from the disc's centre, beyond its outer radius
                // of 18, so a change there comes from an effect and not from the layer's own
                // colour.
                EXPECT_NE(At(*img->ShowBmp, 45 + 17, 32 + 15), (std::array<int, 4>{160, 90, 40, 255}));
            }

    // Transparent flattening raises the alpha where the shadow falls.
    auto img = Document(90, 70, RgbColor(255, 255, 255), Picture(60, 40, 220, 180, 30, shape), 15, 12);
    build(*img);
    // Without the background, the alpha shows just what the layer and its effects put there.
    img->Layers[0].Visible = false;
    Bitmap flat;
    ASSERT_TRUE(img->FlattenToBitmap(flat, false));
    EXPECT_EQ(At(flat, 1, 1)[3], 0);
    // This point is about 22.5 pixels from the disc's centre, but the shadow is moved by (6, 6),
    // which leaves about 14.3 from the shadow's centre, well inside it.
    EXPECT_GT(At(flat, 45 + 19, 32 + 12)[3], 100); // the shadow beyond the disc
    EXPECT_EQ(At(flat, 45, 32)[3], 255);
}

TEST(LayerStyles, BadInputGivesFalseOrNoChange)
{
    auto img = Document(30, 30, RgbColor(10, 20, 30), Picture(10, 10, 0, 0, 0, Opaque), 5, 5);
    TkdLayer& l = img->Layers[1];
    ASSERT_TRUE(img->MakeDropShadow(1, 0, 100, 2, 2, 0, 2, 0));
    ASSERT_TRUE(img->MakeBevel(1, 0, 0, 100, 100, 1, 1, 0, 2, RgbColor(255, 255, 255), 0));
    Bitmap t24(30, 30, PixelFormat::pf24bit), t32(30, 30, PixelFormat::pf32bit), t8(30, 30, PixelFormat::pf8bit);
    const Bitmap s24 = t24, s32 = t32;
    using Loop = bool (TkdImageVcl::*)(Bitmap&, int);
    // Both tables list the effects in the same order, so an index names the same effect in 24 and
    // 32 bits and appears in the message of a failed check.
    const Loop loops24[] = {&TkdImageVcl::DrawDropShadow, &TkdImageVcl::DrawOuterGlow, &TkdImageVcl::DrawStroke,
                            &TkdImageVcl::DrawStrokeGradientOutside, &TkdImageVcl::DrawBevelBehind,
                            &TkdImageVcl::DrawColorOverlay, &TkdImageVcl::DrawGradientOverlay,
                            &TkdImageVcl::DrawPatternOverlay, &TkdImageVcl::DrawInnerShadow,
                            &TkdImageVcl::DrawInnerGlow, &TkdImageVcl::DrawStrokeInside,
                            &TkdImageVcl::DrawStrokeGradientInside, &TkdImageVcl::DrawBevel};
    const Loop loops32[] = {&TkdImageVcl::DrawDropShadow32, &TkdImageVcl::DrawOuterGlow32, &TkdImageVcl::DrawStroke32,
                            &TkdImageVcl::DrawStrokeGradientOutside32, &TkdImageVcl::DrawBevelBehind32,
                            &TkdImageVcl::DrawColorOverlay32, &TkdImageVcl::DrawGradientOverlay32,
                            &TkdImageVcl::DrawPatternOverlay32, &TkdImageVcl::DrawInnerShadow32,
                            &TkdImageVcl::DrawInnerGlow32, &TkdImageVcl::DrawStrokeInside32,
                            &TkdImageVcl::DrawStrokeGradientInside32, &TkdImageVcl::DrawBevel32};
    for (std::size_t i = 0; i < std::size(loops24); ++i) {
        // Unknown layers and targets of another format fail.
        for (int bad : {-1, 2, 257, std::numeric_limits<int>::max()}) {
            EXPECT_FALSE((img.get()->*loops24[i])(t24, bad)) << i;
            EXPECT_FALSE((img.get()->*loops32[i])(t32, bad)) << i;
        }
        // Most of these styles are off on layer 1, and still the call fails. The target's format
        // is therefore checked before the style's flag.
        EXPECT_FALSE((img.get()->*loops24[i])(t32, 1)) << i;
        EXPECT_FALSE((img.get()->*loops24[i])(t8, 1)) << i;
        EXPECT_FALSE((img.get()->*loops32[i])(t24, 1)) << i;
        // A style that is off draws nothing and succeeds (layer 0 has none).
        EXPECT_TRUE((img.get()->*loops24[i])(t24, 0)) << i;
        EXPECT_TRUE((img.get()->*loops32[i])(t32, 0)) << i;
    }
    EXPECT_TRUE(SamePixels(t24, s24));
    EXPECT_TRUE(SamePixels(t32, s32));

    // A flag on without its bitmap, or with one of the wrong format, fails
    // without drawing; a NaN opacity or an unknown mode draws nothing.
    for (const int f : {StyleOuterGlow, StyleStroke, StyleInnerGlow, StyleGradientOverlay, StylePattern})
        l.StyleOn[static_cast<std::size_t>(f)] = true;
    // Inner effects read one byte a pixel, so a 24-bit bitmap must be turned down although its
    // size would fit the layer.
    l.InnerGlowBmp = std::make_unique<TqzBitmapEx>(10, 10, PixelFormat::pf24bit);
    EXPECT_FALSE(img->DrawOuterGlow(t24, 1));
    EXPECT_FALSE(img->DrawInnerGlow(t24, 1));
    EXPECT_FALSE(img->DrawPatternOverlay32(t32, 1));
    EXPECT_FALSE(img->DrawStrokeGradientInside(t24, 1));
    EXPECT_FALSE(img->MakeStrokeGradient(1, 0, {}, false, 0)); // flag on, no bitmap
    EXPECT_TRUE(img->ReDraw()); // the compositor goes on past a failing effect
    // The flags go back off, so that the checks below deal with the drop shadow and the bevel
    // alone.
    for (const int f : {StyleOuterGlow, StyleStroke, StyleInnerGlow, StyleGradientOverlay, StylePattern})
        l.StyleOn[static_cast<std::size_t>(f)] = false;
    l.InnerGlowBmp.reset();
    // NaN compares false with any number, so a strength computed from it does not pass a test for
    // being above 0. A test for being at most 0 would let it through.
    l.Opacity = std::numeric_limits<double>::quiet_NaN();
    EXPECT_TRUE(img->DrawDropShadow(t24, 1));
    EXPECT_TRUE(img->DrawBevel32(t32, 1));
    l.Opacity = 1.0;
    // The modes tested above run from 0 to 34, so 40 is unknown. The call still succeeds.
    l.DropShadow.BlendMode = 40;
    EXPECT_TRUE(img->DrawDropShadow(t24, 1));
    EXPECT_TRUE(SamePixels(t24, s24));
    EXPECT_TRUE(SamePixels(t32, s32));
    // Builds and refreshes on a layer without pixels fail.
    EXPECT_FALSE(img->RefreshGradientOverlay(1));
    EXPECT_FALSE(img->RefreshStrokeGradient(1));
    // The bevel keeps its flag and bitmap, but building, refreshing and drawing all need the
    // layer's alpha and fail without it.
    l.Alpha.reset();
    EXPECT_FALSE(img->RefreshBevel(1));
    EXPECT_FALSE(img->MakeDropShadow(1, 0, 100, 0, 0, 0, 2, 0));
    EXPECT_FALSE(img->DrawBevel(t24, 1));
}

TEST(LayerStyles, BandsOnSeveralThreadsDrawTheBytesOfOneThread)
{
    // Large enough for the loops to cut the rows into bands: a styled layer
    // in a mode of the kernel, a masked layer, effects in table, mixing,
    // whole-pixel and dissolve modes, composed and flattened.
    const int W = 640, H = 400;
    Bitmap picture(W, H, PixelFormat::pf32bit), mask(W, H, PixelFormat::pf24bit);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            std::uint8_t* p = picture.ScanLine(y) + 4 * x;
            // The distance is scaled so that 1 lies on an ellipse with half axes of 220 and 150.
            // The alpha below is full up to 0.85 and reaches 0 at 1.1, which gives runs of opaque,
            // mixed and empty pixels in a row.
            const double d = std::hypot((x - 300) / 220.0, (y - 200) / 150.0);
            p[0] = static_cast<std::uint8_t>(x * 5);
            p[1] = static_cast<std::uint8_t>(y * 3 + x);
            p[2] = static_cast<std::uint8_t>(x ^ y);
            p[3] = static_cast<std::uint8_t>(std::clamp(255.0 * (1.1 - d) * 4.0, 0.0, 255.0));
            std::uint8_t* m = mask.ScanLine(y) + 3 * x;
            m[0] = static_cast<std::uint8_t>(y);
            m[1] = static_cast<std::uint8_t>(x);
            m[2] = 200;
        }
    // The layer hangs over the document's top and right edges, so the bands have to cut it
    // correctly too.
    Img img = Document(W, H, RgbColor(40, 120, 210), picture, 10, -20);
    ASSERT_TRUE(img->AddLayer(picture));
    // Two plain layers on top: one at full opacity (transparent runs left
    // alone, opaque ones copied) and one at 60 %.
    ASSERT_TRUE(img->AddLayer(picture));
    ASSERT_TRUE(img->AddLayer(picture));
    img->Layers[3].Left = 33;
    img->Layers[4].Top = 17;
    img->Layers[4].Opacity = 0.6;
    // Taken after the last AddLayer call, so no later insertion into Layers can leave the
    // reference dangling.
    TkdLayer& masked = img->Layers[2];
    masked.Left = -60;
    masked.BlendMode = 9;
    masked.Opacity = 0.8;
    masked.Mask = std::make_unique<TqzBitmapEx>(mask);
    // The mask takes effect through this flag together with the bitmap set above.
    masked.HasMask = true;
    TkdLayer& l = img->Layers[1];
    l.BlendMode = 19;
    ASSERT_TRUE(img->MakeDropShadow(1, 9, 75, 12, 9, 0, 8, RgbColor(10, 20, 30)));
    ASSERT_TRUE(img->MakeOuterGlow(1, 16, 60, 2, 6, RgbColor(250, 240, 100)));
    ASSERT_TRUE(img->MakeStroke(1, 0, 100, 0, 3, RgbColor(255, 255, 255)));
    ASSERT_TRUE(img->MakeInnerShadow(1, 21, 70, -5, 6, 0, 7, RgbColor(120, 0, 60)));
    ASSERT_TRUE(img->MakeInnerGlow(1, 14, 80, 0, 5, RgbColor(0, 255, 0)));
    ASSERT_TRUE(img->MakeBevel(1, 16, 9, 75, 75, 4, 4, 0, 6, RgbColor(255, 255, 255), RgbColor(0, 0, 0)));
    l.StyleOn[StyleColorOverlay] = true;
    l.ColorOverlay.BlendMode = 13;
    l.ColorOverlay.Color = RgbColor(200, 40, 40);
    l.ColorOverlay.Opacity = 30;
    for (const int position : {0, 1}) {
        l.Stroke.Position = static_cast<std::uint8_t>(position);
        Bitmap view[2] = {Bitmap(W, H, PixelFormat::pf24bit), Bitmap(W, H, PixelFormat::pf24bit)};
        Bitmap flat[2];
        // The loop value is also the index: entry 1 holds the result of a single band and entry 0
        // the one without a limit.
        for (const int bands : {1, 0}) {
            LimitBands(bands);
            // Dissolve modes use up random numbers, so the seed is set again before both the
            // composition and the flattening. Otherwise the two runs would differ for a reason
            // unrelated to the bands.
            img->SetRandomSeed(5);
            ASSERT_TRUE(img->ComposeLayers(view[bands]));
            img->SetRandomSeed(5);
            ASSERT_TRUE(img->FlattenToBitmap(flat[bands], false));
        }
        // The limit is not part of the document, so it would carry over to tests run later. The
        // value 0 lifts it.
        LimitBands(0);
        EXPECT_TRUE(SamePixels(view[0], view[1])) << position;
        EXPECT_TRUE(SamePixels(flat[0], flat[1])) << position;
    }
}

} // namespace
