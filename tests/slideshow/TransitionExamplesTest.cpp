// Single transitions on pictures whose pixels name their origin, checked
// against the states their formulas give.
#include "tests/slideshow/TransitionTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <numbers>

namespace {

// Every pixel of the state must come from where expect says.
template <typename Expect>
void CheckEveryPixel(const Bitmap& state, Expect expect, const char* what)
{
    int wrong = 0;
    for (int y = 0; y < state.Height(); ++y)
        for (int x = 0; x < state.Width(); ++x) {
            const Origin got = OriginAt(state, x, y);
            const Origin want = expect(x, y);
            if (got == want)
                continue;
            if (++wrong <= 5)
                ADD_FAILURE() << what << ": pixel (" << x << ", " << y << ") shows "
                              << Describe(got).toStdString() << ", expected " << Describe(want).toStdString();
        }
    EXPECT_EQ(wrong, 0) << what;
}

Origin FromAt(int x, int y)
{
    return {FromTag, x, y};
}
Origin ToAt(int x, int y)
{
    return {ToTag, x, y};
}

struct Pictures {
    Bitmap From, To;
    Pictures(int w, int h) : From(CodedPicture(w, h, FromTag)), To(CodedPicture(w, h, ToTag)) {}
};

} // namespace

TEST(TransitionExamples, StretchFromTheCentre)
{
    // Code 5 at p = 50 on 640 x 480 stretches To into (160, 120, 480, 360),
    // each To pixel doubled from its nearest source.
    const Pictures pics(640, 480);
    const Bitmap state = Draw(5, 50, pics.From, pics.To);
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) {
            const Origin o = OriginAt(state, x, y);
            const bool inside = x >= 160 && x < 480 && y >= 120 && y < 360;
            if (!inside) {
                ASSERT_EQ(o, FromAt(x, y)) << x << "," << y;
                continue;
            }
            ASSERT_EQ(o.Tag, ToTag) << x << "," << y;
            ASSERT_LE(std::abs(o.X - 2 * (x - 160)), 1) << x;
            ASSERT_LE(std::abs(o.Y - 2 * (y - 120)), 1) << y;
        }
    EXPECT_LE(OriginAt(state, 160, 120).X, 1);
    EXPECT_GE(OriginAt(state, 479, 359).X, 638);
    EXPECT_GE(OriginAt(state, 479, 359).Y, 478);
}

TEST(TransitionExamples, CombStripesAndFill)
{
    // Code 83 on a 500-pixel-wide frame: at p = 3 the stripes at x = 0, 10
    // and 20, 5 pixels wide; at p = 75 all 50 stripes and the right half.
    const Pictures pics(500, 40);
    CheckEveryPixel(Draw(83, 3, pics.From, pics.To),
                    [](int x, int y) { return (x < 25 && x % 10 < 5) ? ToAt(x, y) : FromAt(x, y); }, "p = 3");
    CheckEveryPixel(Draw(83, 75, pics.From, pics.To),
                    [](int x, int y) { return (x % 10 < 5 || x >= 250) ? ToAt(x, y) : FromAt(x, y); }, "p = 75");
}

TEST(TransitionExamples, TenSlidingBands)
{
    // Code 103 at p = 50 on 1000 pixels: bands of 50 at x = 0, 100, ... 900,
    // band k showing To's columns from 50 k.
    const Pictures pics(1000, 20);
    CheckEveryPixel(Draw(103, 50, pics.From, pics.To),
                    [](int x, int y) {
                        const int k = x / 100, offset = x % 100;
                        return offset < 50 ? ToAt(50 * k + offset, y) : FromAt(x, y);
                    },
                    "code 103");
}

TEST(TransitionExamples, CrossPushAtHalfway)
{
    // Code 59 at p = 50 on 640: To's right half on the left, From's left
    // half on the right.
    const Pictures pics(640, 30);
    CheckEveryPixel(Draw(59, 50, pics.From, pics.To),
                    [](int x, int y) { return x < 320 ? ToAt(x + 320, y) : FromAt(x - 320, y); }, "code 59");
}

TEST(TransitionExamples, RollWithItsMirroredStrip)
{
    // Code 63 at p = 50 on 640: To's columns 0 to 319 in place, then To's
    // columns 320 to 383 mirrored at x = 320.
    const Pictures pics(640, 30);
    CheckEveryPixel(Draw(63, 50, pics.From, pics.To),
                    [](int x, int y) {
                        if (x < 320)
                            return ToAt(x, y);
                        if (x < 384)
                            return ToAt(383 - (x - 320), y);
                        return FromAt(x, y);
                    },
                    "code 63");
}

TEST(TransitionExamples, SqueezeSlide)
{
    const Pictures pics(640, 30);
    // Code 221 at p = 100 shows To pixel for pixel.
    CheckEveryPixel(Draw(221, 100, pics.From, pics.To), ToAt, "p = 100");
    // Halfway To's right half comes in unscaled while From is squeezed.
    const Bitmap state = Draw(221, 50, pics.From, pics.To);
    for (int x = 0; x < 640; ++x) {
        const Origin o = OriginAt(state, x, 10);
        if (x < 320) {
            EXPECT_EQ(o, ToAt(x + 320, 10));
        } else {
            EXPECT_EQ(o.Tag, FromTag);
            EXPECT_LE(std::abs(o.X - 2 * (x - 320)), 1);
        }
    }
}

TEST(TransitionExamples, CrossFadeArithmetic)
{
    const Bitmap from = SolidPicture(16, 8, RgbColor(200, 100, 255)), to = SolidPicture(16, 8, RgbColor(50, 255, 255));
    TransitionRandom rng(1);

    // Code 19 skips the steps that are no multiple of 4.
    Bitmap target = FreshTarget(16, 8);
    EXPECT_FALSE(RenderTransition(from, to, 5, target, 19, rng));
    EXPECT_TRUE(SamePixels(target, FreshTarget(16, 8)));

    // At 8: 92 percent of From plus 8 percent of To, each share truncated.
    ASSERT_TRUE(RenderTransition(from, to, 8, target, 19, rng));
    const std::uint8_t* px = target.ScanLine(3) + 5 * 3;
    EXPECT_EQ(px[2], 92 * 200 / 100 + 8 * 50 / 100);
    EXPECT_EQ(px[1], 92 * 100 / 100 + 8 * 255 / 100);
    EXPECT_EQ(px[0], 92 * 255 / 100 + 8 * 255 / 100);

    // Code 20 draws at every step; 255 and 255 at 50 give 127 + 127.
    target = FreshTarget(16, 8);
    ASSERT_TRUE(RenderTransition(from, to, 5, target, 20, rng));
    EXPECT_EQ(target.ScanLine(0)[2], 95 * 200 / 100 + 5 * 50 / 100);
    ASSERT_TRUE(RenderTransition(from, to, 50, target, 20, rng));
    EXPECT_EQ(target.ScanLine(7)[15 * 3], 254);
}

TEST(TransitionExamples, IrisOpensFromNothingToBeyondTheCorners)
{
    const Pictures pics(64, 48);
    CheckEveryPixel(Draw(131, 0, pics.From, pics.To), FromAt, "p = 0");
    CheckEveryPixel(Draw(131, 100, pics.From, pics.To), ToAt, "p = 100");
    // At 50 the ellipse is 48 x 36 in (8, 6, 56, 42): its ends on the middle
    // row and column are in, its bounding box's corners and outside are not.
    const Bitmap state = Draw(131, 50, pics.From, pics.To);
    for (auto [x, y] : {std::pair{8, 23}, {55, 23}, {31, 6}, {31, 41}, {32, 24}})
        EXPECT_EQ(OriginAt(state, x, y), ToAt(x, y)) << x << "," << y;
    for (auto [x, y] : {std::pair{7, 23}, {56, 23}, {31, 5}, {31, 42}, {8, 6}, {55, 41}})
        EXPECT_EQ(OriginAt(state, x, y), FromAt(x, y)) << x << "," << y;
}

TEST(TransitionExamples, BallStartsAsAFullEllipse)
{
    // Code 133 at p = 0: From inside an ellipse of W x H, To in the corners;
    // the middle row is From unsqueezed.
    const Pictures pics(64, 48);
    const Bitmap state = Draw(133, 0, pics.From, pics.To);
    for (auto [x, y] : {std::pair{0, 0}, {63, 0}, {0, 47}, {63, 47}})
        EXPECT_EQ(OriginAt(state, x, y), ToAt(x, y)) << x << "," << y;
    for (int x = 0; x < 64; ++x)
        EXPECT_EQ(OriginAt(state, x, 24), FromAt(x, 24)) << x;
    // Rows above are From squeezed: narrower, centred, keeping their own row.
    for (int x = 0; x < 64; ++x) {
        const Origin o = OriginAt(state, x, 5);
        EXPECT_TRUE(o == ToAt(x, 5) || (o.Tag == FromTag && o.Y == 5)) << x;
    }
    CheckEveryPixel(Draw(133, 100, pics.From, pics.To), ToAt, "p = 100");
}

TEST(TransitionExamples, SwingTurnsAboutTheTopLeftCorner)
{
    // Code 168 at p = 50 turns To by 45 degrees about (0, 0); each pixel
    // takes its nearest rotated source.
    const Pictures pics(64, 48);
    const long double angle = std::numbers::pi_v<long double> / 4;
    const long double c = std::cos(static_cast<long double>(static_cast<double>(angle)));
    const long double s = std::sin(static_cast<long double>(static_cast<double>(angle)));
    CheckEveryPixel(Draw(168, 50, pics.From, pics.To),
                    [&](int x, int y) {
                        const int u = static_cast<int>(std::nearbyint(x * c - y * s));
                        const int v = static_cast<int>(std::nearbyint(x * s + y * c));
                        if (u >= 0 && u < 64 && v >= 0 && v < 48)
                            return ToAt(u, v);
                        return FromAt(x, y);
                    },
                    "p = 50");
    CheckEveryPixel(Draw(168, 100, pics.From, pics.To), ToAt, "p = 100");
}

TEST(TransitionExamples, RoundedRectangleReveal)
{
    // Code 184 at p = 100 on 640 x 480 is the rectangle (-50, -50, 690, 530).
    const Pictures pics(640, 480);
    CheckEveryPixel(Draw(184, 100, pics.From, pics.To), ToAt, "p = 100");
    // At 50 it is (135, 95, 505, 385) with corners of 50 x 50.
    const Bitmap state = Draw(184, 50, pics.From, pics.To);
    for (int x = 0; x < 640; ++x)
        EXPECT_EQ(OriginAt(state, x, 240).Tag, x >= 135 && x < 505 ? ToTag : FromTag) << x;
    for (int y = 0; y < 480; ++y)
        EXPECT_EQ(OriginAt(state, 320, y).Tag, y >= 95 && y < 385 ? ToTag : FromTag) << y;
    EXPECT_EQ(OriginAt(state, 135, 95).Tag, FromTag); // cut off by the rounded corner
    EXPECT_EQ(OriginAt(state, 160, 120).Tag, ToTag);
}

TEST(TransitionExamples, RaggedBarsFromTheLeftEdge)
{
    // Code 187 at p = 40 on 300 x 100: 13 bars 8 pixels tall (the last one
    // cut), each 120 plus or minus up to 29 pixels long, To in place.
    const Pictures pics(300, 100);
    const Bitmap state = Draw(187, 40, pics.From, pics.To);
    for (int bar = 0; bar < 13; ++bar) {
        int length = -1;
        for (int y = 8 * bar; y < std::min(8 * bar + 8, 100); ++y) {
            int run = 0;
            while (run < 300 && OriginAt(state, run, y) == ToAt(run, y))
                ++run;
            for (int x = run; x < 300; ++x)
                ASSERT_EQ(OriginAt(state, x, y), FromAt(x, y)) << x << "," << y;
            if (length < 0)
                length = run;
            EXPECT_EQ(run, length) << "row " << y;
        }
        EXPECT_GE(length, 120 - 29) << bar;
        EXPECT_LE(length, 120 + 29) << bar;
    }
}

TEST(TransitionExamples, WedgeFromTheBottomFillsTheFrame)
{
    // Code 209 at p = 100: the polygon (0, H), (0, 0), (W, 0), (W, H).
    for (auto [w, h] : {std::pair{64, 48}, {63, 47}}) {
        const Pictures pics(w, h);
        CheckEveryPixel(Draw(209, 100, pics.From, pics.To), ToAt, "p = 100");
    }
    // Halfway the wedge is a trapezoid over the bottom half, widest below.
    const Pictures pics(64, 48);
    const Bitmap state = Draw(209, 50, pics.From, pics.To);
    EXPECT_EQ(OriginAt(state, 1, 47).Tag, ToTag);
    EXPECT_EQ(OriginAt(state, 62, 47).Tag, ToTag);
    EXPECT_EQ(OriginAt(state, 32, 25).Tag, ToTag);
    EXPECT_EQ(OriginAt(state, 32, 23).Tag, FromTag);
    EXPECT_EQ(OriginAt(state, 1, 26).Tag, FromTag);
}

TEST(TransitionExamples, DiamondGridShowsToWholeAtTheEnd)
{
    // Code 216 at p = 100 shows To whole; code 217 then shows nothing of From.
    const Pictures pics(63, 47);
    CheckEveryPixel(Draw(216, 100, pics.From, pics.To), ToAt, "216");
    CheckEveryPixel(Draw(217, 100, pics.From, pics.To), ToAt, "217");
}

TEST(TransitionExamples, RotationMatchesThePerPixelFormula)
{
    // Every swing variant at several angles against the formula evaluated
    // pixel by pixel in extended precision.
    const int W = 161, H = 120;
    const Bitmap source = CodedPicture(W, H, ToTag);
    const Bitmap base = CodedPicture(W, H, FromTag);
    for (int pivotCase = 0; pivotCase < 4; ++pivotCase)
        for (int sign : {1, -1})
            for (int n : {1, 17, 33, 50, 67, 99}) {
                const int px = pivotCase & 1 ? W : 0, py = pivotCase & 2 ? H : 0;
                const double angle = static_cast<double>(sign * n * std::numbers::pi_v<long double> / 200);
                Bitmap target = base;
                RotateBitmapInto(Pixels::Of(target), ConstPixels::Of(source), px, py, angle);
                const long double s = std::sin(static_cast<long double>(angle));
                const long double c = std::cos(static_cast<long double>(angle));
                CheckEveryPixel(target,
                                [&](int x, int y) {
                                    const long double dx = x - px, dy = y - py;
                                    const int u = px + static_cast<int>(DelphiRound(dx * c - dy * s));
                                    const int v = py + static_cast<int>(DelphiRound(dx * s + dy * c));
                                    if (u >= 0 && u < W && v >= 0 && v < H)
                                        return ToAt(u, v);
                                    return FromAt(x, y);
                                },
                                "rotation");
            }
}

TEST(TransitionExamples, MidwayStatesOfTheCopyFamilies)
{
    // 100 x 80 frames; at p = 30: w = 30, h = 24; at p = 60: w = 60, h = 48.
    struct Case {
        int Code, P;
        std::function<Origin(int, int)> Expect;
    };
    const Case cases[] = {
        // Slide in from the left and from the bottom-right.
        {39, 30, [](int x, int y) { return x < 30 ? ToAt(x + 70, y) : FromAt(x, y); }},
        {46, 30, [](int x, int y) { return x >= 70 && y >= 56 ? ToAt(x - 70, y - 56) : FromAt(x, y); }},
        // Slide out to the bottom: From, 56 rows, moved down by 24.
        {50, 30, [](int x, int y) { return y >= 24 ? FromAt(x, y - 24) : ToAt(x, y); }},
        // Push from the left.
        {55, 30, [](int x, int y) { return x < 30 ? ToAt(x + 70, y) : FromAt(x - 30, y); }},
        // Cross push from the bottom in its second phase: To's top part below.
        {62, 70, [](int x, int y) { return y >= 24 ? ToAt(x, y - 24) : FromAt(x, y + 24); }},
        // Wipe out, variant 2: From's part from column 30 on stays.
        {31, 30, [](int x, int y) { return x >= 30 ? FromAt(x, y) : ToAt(x, y); }},
        // Corners uncovered, 15 x 12 each.
        {114, 30,
         [](int x, int y) { return (x < 15 || x >= 85) && (y < 12 || y >= 68) ? ToAt(x, y) : FromAt(x, y); }},
        // Pinwheel sliding: a = 30, b = 24, cx = 20, cy = 16.
        {115, 60,
         [](int x, int y) {
             if (x < 30 && y < 40)
                 return ToAt(x + 20, y);
             if (x >= 50 && y < 24)
                 return ToAt(x, y + 16);
             if (x < 50 && y >= 56)
                 return ToAt(x, y - 16);
             if (x >= 70 && y >= 40)
                 return ToAt(x - 20, y);
             return FromAt(x, y);
         }},
        // Ten bands of From narrowing, 5 pixels wide, band k from column 5 k.
        {109, 50, [](int x, int y) { return x % 10 < 5 ? FromAt(x / 10 * 5 + x % 10, y) : ToAt(x, y); }},
        // Centre open, variant 5: the halves of To come in from the edges.
        {75, 60,
         [](int x, int y) {
             if (x < 30)
                 return ToAt(x + 20, y);
             if (x >= 70)
                 return ToAt(x - 20, y);
             return FromAt(x, y);
         }},
    };
    const Pictures pics(100, 80);
    for (const Case& c : cases)
        CheckEveryPixel(Draw(c.Code, c.P, pics.From, pics.To), c.Expect, std::to_string(c.Code).c_str());
}

TEST(TransitionExamples, EllipticalEdgeLeavesColumnByColumn)
{
    // Code 152 at p = 50 on 100 x 80: sw = 75, column x keeps From's rows
    // (80 - hx) div 2 onward, hx = rnd(0.8 sqrt(75^2 - x^2)).
    const Pictures pics(100, 80);
    CheckEveryPixel(Draw(152, 50, pics.From, pics.To),
                    [](int x, int y) {
                        if (x > 75)
                            return ToAt(x, y);
                        const long double hx = DelphiRound(80.0L / 100 * std::sqrt(75.0L * 75 - x * x));
                        const int top = static_cast<int>((80 - hx) / 2);
                        return y >= top && y < top + hx ? FromAt(x, y) : ToAt(x, y);
                    },
                    "code 152");
}
