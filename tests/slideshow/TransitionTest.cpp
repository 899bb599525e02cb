// The 228 transitions as a table: dispatch, end states, two-colour states,
// repeatability and tiny frames.
#include "tests/slideshow/TransitionTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace {

struct FrameSize {
    int W, H;
};
// The odd size cannot be halved evenly (63 / 2 leaves 1 over), so a gap or overlap where two
// halves meet would show there but not in 64 x 48.
constexpr FrameSize EvenAndOdd[] = {{64, 48}, {63, 47}};

// These three codes perform their whole run in a single step and ignore the others, so loops over
// progress values have to leave them out or restrict them to step 1.
bool IsRandomRun(int code)
{
    return code >= 218 && code <= 220;
}

// Codes whose pieces come from the random generator at every state.
bool UsesRandomPieces(int code)
{
    // The three whole-run codes are included because their order is random as well; a test that
    // compares states in mid-course must exclude them again with IsRandomRun.
    return (code >= 185 && code <= 190) || (code >= 196 && code <= 201) || IsRandomRun(code);
}

// The blending transitions: their states mix the two pictures' bytes.
bool Blends(int code)
{
    return code == 19 || code == 20;
}

// States at p = 0 that show pieces of To on purpose: the ball starts as an
// ellipse with To in the corners, the ragged bars and moving edges of the
// reveal start with their first jags.
bool StartsWithPiecesOfTo(int code)
{
    // The related codes 196 to 201 are absent on purpose: although their pieces are random too,
    // they have to show plain From at 0.
    return code == 133 || (code >= 185 && code <= 190);
}

} // namespace

TEST(TransitionTable, EveryCodeLeadsToItsFamilyVariantAndOrder)
{
    struct Range {
        int First, Last;
        const char* Routine;
        int FirstVariant;
        bool ToFirst;
    };
    // Both ends of a range are inclusive. Within a range the variant rises by one per code, so a
    // family with a jump in its numbering needs a second row: codes 83 to 106 are variants 1 to 24
    // of CombEffect, and 107 continues at 29.
    const Range ranges[] = {
        {1, 9, "StretchInEffect", 1, true},
        {10, 18, "StretchOutEffect", 1, true},
        {19, 19, "SteppedCrossFadeEffect", 1, true},
        {20, 20, "CrossFadeEffect", 1, true},
        {21, 29, "WipeInEffect", 1, true},
        {30, 38, "WipeOutEffect", 1, true},
        {39, 46, "SlideInEffect", 1, true},
        {47, 54, "SlideOutEffect", 1, true},
        {55, 58, "PushEffect", 1, true},
        {59, 62, "CrossPushEffect", 1, true},
        {63, 66, "RollInEffect", 1, true},
        {67, 70, "RollOutEffect", 1, true},
        {71, 76, "CentreOpenEffect", 1, true},
        {77, 82, "CentreCloseEffect", 1, true},
        {83, 106, "CombEffect", 1, true},
        {107, 108, "CombEffect", 29, true},
        {109, 112, "BandsOutEffect", 1, true},
        {113, 118, "QuartersInEffect", 1, true},
        {119, 124, "QuartersOutEffect", 1, true},
        {125, 127, "QuartersStretchInEffect", 1, true},
        {128, 130, "QuartersStretchOutEffect", 1, true},
        {131, 131, "IrisOpenEffect", 1, true},
        {132, 132, "IrisCloseEffect", 1, true},
        {133, 133, "BallShrinkEffect", 1, true},
        {134, 134, "DiamondCloseEffect", 1, true},
        {135, 135, "DiamondOpenEffect", 1, true},
        {136, 151, "EdgeShapeInEffect", 1, true},
        {152, 167, "EdgeShapeOutEffect", 1, true},
        {168, 175, "SwingInEffect", 1, true},
        {176, 183, "SwingOutEffect", 1, true},
        {184, 194, "RegionRevealEffect", 1, false},
        {195, 205, "RegionConcealEffect", 1, false},
        {206, 210, "WedgeInEffect", 1, false},
        {211, 215, "WedgeOutEffect", 1, false},
        {216, 216, "RegionRevealEffect", 12, false},
        {217, 217, "RegionConcealEffect", 12, false},
        {218, 218, "RandomBlocksEffect", 1, false},
        {219, 220, "RandomLinesEffect", 1, false},
        {221, 228, "SqueezeSlideEffect", 0, false},
    };
    std::set<int> seen;
    for (const Range& r : ranges)
        for (int code = r.First; code <= r.Last; ++code) {
            const TransitionDispatch d = LookupTransition(code);
            // A fatal check, since a code without a routine makes the comparisons after it
            // pointless.
            ASSERT_NE(d.Draw, nullptr) << code;
            EXPECT_STREQ(d.Routine, r.Routine) << code;
            // For code 216 this gives 12 + 216 - 216 = 12, which follows on from variant 11 at
            // code 194; code 221 starts its family at 0.
            EXPECT_EQ(d.Variant, r.FirstVariant + code - r.First) << code;
            EXPECT_EQ(d.ToFirst, r.ToFirst) << code;
            seen.insert(code);
        }
    // Guards the table above: 228 distinct codes with 1 as the lowest and 228 as the highest leave
    // no gap between the ranges.
    EXPECT_EQ(seen.size(), 228u);
    EXPECT_EQ(*seen.begin(), 1);
    EXPECT_EQ(*seen.rbegin(), 228);
    for (int code : {0, -5, 229, 1000})
        EXPECT_EQ(LookupTransition(code).Draw, nullptr) << code;
}

TEST(TransitionTable, CodesOutsideTheTableLeaveTheTargetUntouched)
{
    const Bitmap from = CodedPicture(64, 48, FromTag), to = CodedPicture(64, 48, ToTag);
    // One code just below the range, one just above it and a negative one, each at the start,
    // middle and end of the progress.
    for (int code : {0, 229, -5})
        for (int p : {0, 50, 100}) {
            TransitionRandom rng(1);
            Bitmap target = FreshTarget(64, 48);
            EXPECT_FALSE(RenderTransition(from, to, p, target, code, rng));
            EXPECT_TRUE(SamePixels(target, FreshTarget(64, 48))) << code;
        }
}

TEST(TransitionTable, FirstAndLastStatesAreTheTwoPictures)
{
    for (const FrameSize size : EvenAndOdd) {
        const Bitmap from = CodedPicture(size.W, size.H, FromTag), to = CodedPicture(size.W, size.H, ToTag);
        for (int code = 1; code <= TransitionCodeCount; ++code) {
            // These would return an untouched target at 0 and 100, so there is no picture to
            // compare.
            if (IsRandomRun(code))
                continue;
            // Just the comparison at 0 is waived for these codes; at 100 they must equal To like
            // the others.
            if (!StartsWithPiecesOfTo(code)) {
                EXPECT_TRUE(SamePixels(Draw(code, 0, from, to), from)) << "code " << code << " at 0, " << size.W;
            }
            EXPECT_TRUE(SamePixels(Draw(code, 100, from, to), to)) << "code " << code << " at 100, " << size.W;
        }
    }
}

TEST(TransitionTable, TwoSolidPicturesGiveOnlyTheirTwoColours)
{
    // Both colours have 10 in green and swap the values of red and blue, so a mixed, shifted or
    // unwritten pixel matches neither.
    const TColor red = RgbColor(200, 10, 10), blue = RgbColor(10, 10, 200);
    for (const FrameSize size : EvenAndOdd) {
        const Bitmap from = SolidPicture(size.W, size.H, red), to = SolidPicture(size.W, size.H, blue);
        for (int code = 1; code <= TransitionCodeCount; ++code) {
            if (Blends(code))
                continue;
            for (int p : {1, 8, 13, 37, 50, 51, 77, 92, 99}) {
                // At other steps the random runs leave the target as it was, and its filling would
                // be counted as stray pixels.
                if (IsRandomRun(code) && p != 1)
                    continue;
                const Bitmap state = Draw(code, p, from, to);
                // Counting first gives one message per state instead of one for each wrong pixel.
                int stray = 0;
                for (int y = 0; y < size.H; ++y)
                    for (int x = 0; x < size.W; ++x) {
                        const std::uint8_t* px = state.ScanLine(y) + x * 3;
                        const bool isRed = px[2] == 200 && px[1] == 10 && px[0] == 10;
                        const bool isBlue = px[2] == 10 && px[1] == 10 && px[0] == 200;
                        if (!isRed && !isBlue)
                            ++stray;
                    }
                EXPECT_EQ(stray, 0) << "code " << code << " at " << p << ", " << size.W << " x " << size.H;
            }
        }
    }
}

TEST(TransitionTable, TheSameStateDrawsTheSamePicture)
{
    for (const FrameSize size : EvenAndOdd) {
        const Bitmap from = CodedPicture(size.W, size.H, FromTag), to = CodedPicture(size.W, size.H, ToTag);
        for (int code = 1; code <= TransitionCodeCount; ++code)
            for (int p : {1, 25, 50, 99}) {
                // With the generator in the same state every transition repeats;
                // all but the random ones repeat whatever its state.
                EXPECT_TRUE(SamePixels(Draw(code, p, from, to, 11), Draw(code, p, from, to, 11))) << code << " at " << p;
                // The last argument sets the generator's state. Seeds 11 and 12 must make no
                // difference to a transition that does not draw its pieces from it.
                if (!UsesRandomPieces(code)) {
                    EXPECT_TRUE(SamePixels(Draw(code, p, from, to, 11), Draw(code, p, from, to, 12)))
                        << code << " at " << p;
                }
            }
    }
}

TEST(TransitionTable, RandomPiecesFollowTheGenerator)
{
    const Bitmap from = CodedPicture(64, 48, FromTag), to = CodedPicture(64, 48, ToTag);
    for (int code = 1; code <= TransitionCodeCount; ++code) {
        // The whole-run codes have to be left out: at 50 they draw nothing, so both seeds would
        // give the same untouched target and the check would fail.
        if (UsesRandomPieces(code) && !IsRandomRun(code)) {
            EXPECT_FALSE(SamePixels(Draw(code, 50, from, to, 11), Draw(code, 50, from, to, 12))) << code;
        }
    }
}

TEST(TransitionTable, RandomRunsDrawOnlyAtTheirFirstStep)
{
    for (const FrameSize size : EvenAndOdd) {
        const Bitmap from = CodedPicture(size.W, size.H, FromTag), to = CodedPicture(size.W, size.H, ToTag);
        for (int code : {218, 219, 220}) {
            // Step 2 lies right next to the one that draws, so a test for "1 or later" in place of
            // "exactly 1" would be noticed.
            for (int p : {0, 2, 50, 100}) {
                TransitionRandom rng(3);
                Bitmap target = FreshTarget(size.W, size.H);
                EXPECT_FALSE(RenderTransition(from, to, p, target, code, rng));
                EXPECT_TRUE(SamePixels(target, FreshTarget(size.W, size.H))) << code << " at " << p;
            }
            // Step 1 carries out the complete run, so the target already equals To although the
            // progress is nowhere near 100.
            EXPECT_TRUE(SamePixels(Draw(code, 1, from, to), to)) << code;
        }
    }
}

TEST(TransitionTable, TinyFramesAndOddProgressNeverFault)
{
    // With sides this short, halves and parts of a side round down to 0 (1 / 2 = 0), which would
    // bring out divisions by zero and empty pieces.
    const FrameSize tiny[] = {{1, 1}, {2, 3}, {3, 2}, {1, 7}, {9, 1}};
    for (const FrameSize size : tiny) {
        const Bitmap from = CodedPicture(size.W, size.H, FromTag), to = CodedPicture(size.W, size.H, ToTag);
        // 1 << 30 still fits an int, but multiplying it by a width of 2 would not, so the progress
        // has to be limited before any such arithmetic.
        for (int code = 1; code <= TransitionCodeCount; ++code)
            for (int p : {-20, 0, 1, 2, 33, 50, 99, 100, 150, 1 << 30}) {
                const Bitmap state = Draw(code, p, from, to);
                for (int y = 0; y < size.H; ++y)
                    for (int x = 0; x < size.W; ++x) {
                        // The tag alone is checked, not the position, because transitions may move
                        // or stretch the pictures. A red byte of 1 marks a pixel of the fresh
                        // target.
                        const int tag = OriginAt(state, x, y).Tag;
                        // Either picture, or the untouched target of a step
                        // that draws nothing.
                        EXPECT_TRUE(tag == FromTag || tag == ToTag || (state.ScanLine(y)[x * 3 + 2] == 1))
                            << code << " at " << p;
                    }
            }
    }
}

TEST(TransitionTable, ProgressOutsideTheRangeCountsAsItsNearestEnd)
{
    const Bitmap from = CodedPicture(64, 48, FromTag), to = CodedPicture(64, 48, ToTag);
    // One code from each of several families, since they do not share a drawing routine: 250 has
    // to look like 100, and -3 in the second loop like 0.
    for (int code : {1, 20, 83, 131, 168, 184, 221})
        EXPECT_TRUE(SamePixels(Draw(code, 250, from, to), Draw(code, 100, from, to))) << code;
    for (int code : {1, 20, 83, 131, 168, 221})
        EXPECT_TRUE(SamePixels(Draw(code, -3, from, to), Draw(code, 0, from, to))) << code;
}

TEST(TransitionTable, TargetsOfOtherSizesAndFormatsGetTheStateClipped)
{
    const Bitmap from = CodedPicture(64, 48, FromTag), to = CodedPicture(64, 48, ToTag);
    // The state in a target of exactly the frame size serves as reference for the other targets.
    // Code 55 is the first PushEffect.
    const Bitmap expected = Draw(55, 40, from, to);

    TransitionRandom rng(1);
    Bitmap small = FreshTarget(30, 20);
    // The state is cut off and not scaled down: pixel (x, y) of the small target must be pixel (x,
    // y) of the full state.
    ASSERT_TRUE(RenderTransition(from, to, 40, small, 55, rng));
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 30; ++x)
            EXPECT_EQ(OriginAt(small, x, y), OriginAt(expected, x, y));

    Bitmap large = FreshTarget(80, 60);
    ASSERT_TRUE(RenderTransition(from, to, 40, large, 55, rng));
    // (63, 47) is the last pixel of the 64 x 48 frame, so the state reaches its full extent at the
    // top-left of the larger target.
    EXPECT_EQ(OriginAt(large, 63, 47), OriginAt(expected, 63, 47));
    EXPECT_EQ(large.ScanLine(50)[70 * 3 + 2], 1); // outside the frame: untouched

    Bitmap argb(64, 48, PixelFormat::pf32bit);
    ASSERT_TRUE(RenderTransition(from, to, 40, argb, 55, rng));
    for (int y = 0; y < 48; y += 7)
        for (int x = 0; x < 64; x += 5) {
            const std::uint8_t* p = argb.ScanLine(y) + x * 4;
            const std::uint8_t* e = expected.ScanLine(y) + x * 3;
            // Four bytes per pixel here against three in the reference. The colour bytes keep
            // their order and the fourth has to be 255, whatever the target held before.
            EXPECT_TRUE(p[0] == e[0] && p[1] == e[1] && p[2] == e[2] && p[3] == 255) << x << "," << y;
        }
}

TEST(TransitionTable, TheTargetMayBeOneOfThePictures)
{
    const Bitmap from = CodedPicture(64, 48, FromTag), to = CodedPicture(64, 48, ToTag);
    for (int code : {20, 55, 83, 131, 221}) {
        const Bitmap expected = Draw(code, 40, from, to);
        TransitionRandom rng(7);
        // A copy that acts as source and target in the same call. If the routine wrote into it
        // while still reading from it, later parts would pick up pixels already replaced and the
        // result would differ from the reference.
        Bitmap picture = from;
        ASSERT_TRUE(RenderTransition(picture, to, 40, picture, code, rng));
        EXPECT_TRUE(SamePixels(picture, expected)) << code;
        // A target that shares its pixels with a picture leaves the picture as it was.
        Bitmap shared = to;
        ASSERT_TRUE(RenderTransition(from, to, 40, shared, code, rng));
        EXPECT_TRUE(SamePixels(shared, expected)) << code;
        // Compared with a newly made picture, because a change to the pixels that the copy may
        // share with To could not be noticed by looking at To alone.
        EXPECT_TRUE(SamePixels(to, CodedPicture(64, 48, ToTag))) << code;
    }
}

TEST(TransitionTable, PicturesOfOtherFormatsAreDrawnByTheirColours)
{
    Bitmap from = SolidPicture(32, 24, RgbColor(255, 0, 0)), to = SolidPicture(32, 24, RgbColor(0, 0, 255));
    Bitmap from32 = from, to8 = to;
    from32.SetPixelFormat(PixelFormat::pf32bit);
    to8.SetPixelFormat(PixelFormat::pf8bit); // the grey palette turns blue into a grey
    // Code 21 is a wipe, which moves pixels without mixing them, so at 50 the result holds nothing
    // but colours of the two converted pictures.
    const Bitmap expected = Draw(21, 50, from32, to8);
    // Going to 8 bits loses the blue for good, so the reference has to take the same detour and
    // come back to 24 bits; the original blue picture would not match. The 32-bit picture loses
    // nothing, so its 24-bit source can stand in for it.
    Bitmap to8as24 = to8;
    to8as24.SetPixelFormat(PixelFormat::pf24bit);
    EXPECT_TRUE(SamePixels(expected, Draw(21, 50, from, to8as24)));
}
