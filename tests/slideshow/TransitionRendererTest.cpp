// The renderer object: frame preparation, the random pick, and the random
// transitions run whole with their frame procedure.
#include "tests/slideshow/TransitionTestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <map>
#include <vector>

namespace {

// Reads a 24-bit pixel straight from its row: three bytes each, blue first, so red is at p[2] and
// blue at p[0]. Neither the pixel format nor the range of x and y is checked, so callers must pass
// a 24-bit bitmap and a point inside it.
bool IsColour(const Bitmap& b, int x, int y, TColor c)
{
    const std::uint8_t* p = b.ScanLine(y) + x * 3;
    return p[2] == ColorRed(c) && p[1] == ColorGreen(c) && p[0] == ColorBlue(c);
}

// Decodes each pixel with OriginAt and compares just the tag, so the result says how much of a
// picture is visible, not whether its pixels lie in the right place. Tests that care about
// position compare whole origins as well.
int CountTag(const Bitmap& b, int tag)
{
    int n = 0;
    for (int y = 0; y < b.Height(); ++y)
        for (int x = 0; x < b.Width(); ++x)
            n += OriginAt(b, x, y).Tag == tag ? 1 : 0;
    return n;
}

// The three channels differ, so a mix-up of red and blue would show up in IsColour.
const TColor Backdrop = RgbColor(9, 99, 199);

} // namespace

TEST(PrepareTransitionFrames, PictureOfTheFrameSizeIsDrawnAsItIs)
{
    TkdPicMovieunit movie;
    movie.BackgroundColor = Backdrop;
    const Bitmap from = CodedPicture(40, 30, FromTag), to = CodedPicture(40, 30, ToTag);
    // The three low bits of flags drive the centre, fit and tile switches, so 0 to 7 covers all
    // their combinations; 5, for instance, means centre and tile without fit.
    for (int flags = 0; flags < 8; ++flags) {
        movie.PrepareTransitionFrames(from, to, 40, 30, flags & 1, flags & 2, flags & 4, false, 1);
        EXPECT_TRUE(SamePixels(movie.FromFrame, from)) << flags;
        EXPECT_TRUE(SamePixels(movie.ToFrame, to)) << flags;
    }
}

TEST(PrepareTransitionFrames, LayoutsOfSmallerAndLargerPictures)
{
    TkdPicMovieunit movie;
    movie.BackgroundColor = Backdrop;
    const Bitmap small = CodedPicture(10, 6, FromTag);

    // Unscaled at the top-left corner, or centred.
    movie.PrepareTransitionFrames(small, small, 40, 30, false, false, false, false, 1);
    EXPECT_EQ(OriginAt(movie.FromFrame, 0, 0), (Origin{FromTag, 0, 0}));
    EXPECT_EQ(OriginAt(movie.FromFrame, 9, 5), (Origin{FromTag, 9, 5}));
    EXPECT_TRUE(IsColour(movie.FromFrame, 10, 0, Backdrop));
    movie.PrepareTransitionFrames(small, small, 40, 30, true, false, false, false, 1);
    // The margins are (40 - 10) / 2 = 15 and (30 - 6) / 2 = 12, so the picture covers columns 15
    // to 24 and rows 12 to 17. Columns 14 and 25, checked below, are the first ones outside it.
    EXPECT_EQ(OriginAt(movie.ToFrame, 15, 12), (Origin{FromTag, 0, 0}));
    EXPECT_EQ(OriginAt(movie.ToFrame, 24, 17), (Origin{FromTag, 9, 5}));
    EXPECT_TRUE(IsColour(movie.ToFrame, 14, 12, Backdrop));
    EXPECT_TRUE(IsColour(movie.ToFrame, 25, 17, Backdrop));

    // Tiled: a 300 x 200 picture in 640 x 480 gives 3 x 3 copies, the last
    // ones cut off at the edge.
    const Bitmap tile = CodedPicture(300, 200, ToTag);
    // Centre and fit are switched on too, so this also pins down that tiling wins over both.
    movie.PrepareTransitionFrames(tile, tile, 640, 480, true, true, true, false, 1);
    // The third column of copies starts at x = 600 and the third row at y = 400, so (639, 479) has
    // to show pixel (39, 79) of the tile.
    for (auto [x, y] : {std::pair{0, 0}, {299, 199}, {300, 0}, {639, 479}, {600, 400}, {450, 250}})
        EXPECT_EQ(OriginAt(movie.FromFrame, x, y), (Origin{ToTag, x % 300, y % 200})) << x << "," << y;
}

TEST(PrepareTransitionFrames, FitKeepsTheProportionAndCentres)
{
    TkdPicMovieunit movie;
    movie.BackgroundColor = Backdrop;
    // A 100 x 50 picture fitted into 400 x 300 with Centre and quality 0 is
    // stretched into (0, 50, 400, 250).
    const Bitmap wide = CodedPicture(100, 50, FromTag);
    // The scale is the smaller of 400 / 100 = 4 and 300 / 50 = 6, which gives 400 x 200 and leaves
    // 100 rows to split into 50 above and 50 below.
    movie.PrepareTransitionFrames(wide, wide, 400, 300, true, true, false, false, 0);
    for (int y = 0; y < 300; ++y) {
        // The lower bound is exclusive: row 249 is the last one of the picture and row 250 is
        // background again.
        const bool picture = y >= 50 && y < 250;
        EXPECT_EQ(OriginAt(movie.FromFrame, 0, y).Tag == FromTag, picture) << y;
        EXPECT_EQ(OriginAt(movie.FromFrame, 399, y).Tag == FromTag, picture) << y;
    }
    EXPECT_EQ(OriginAt(movie.FromFrame, 0, 50), (Origin{FromTag, 0, 0}));
    EXPECT_EQ(OriginAt(movie.FromFrame, 399, 249), (Origin{FromTag, 99, 49}));
    // At scale 4 the source column is 201 / 4 = 50 and the row is (151 - 50) / 4 = 25, both
    // rounded down. Exact origins can be expected here because quality 0 repeats pixels instead of
    // mixing them.
    EXPECT_EQ(OriginAt(movie.FromFrame, 201, 151), (Origin{FromTag, 50, 25}));

    // Without Centre at the top-left; the same proportion fills the frame.
    movie.PrepareTransitionFrames(wide, CodedPicture(800, 600, ToTag), 400, 300, false, true, false, false, 0);
    EXPECT_EQ(OriginAt(movie.FromFrame, 0, 0).Tag, FromTag);
    // The picture is 200 rows high and starts at row 0 now, so row 200 is the first one below it.
    EXPECT_TRUE(IsColour(movie.FromFrame, 0, 200, Backdrop));
    // 800 x 600 has the 4:3 proportion of the frame, so no background may remain anywhere.
    EXPECT_EQ(CountTag(movie.ToFrame, ToTag), 400 * 300);

    // Qualities 1 and 2 resample; any other quality leaves the picture out.
    const Bitmap grey = SolidPicture(30, 20, RgbColor(128, 128, 128));
    // 30 x 20 becomes 90 x 60 at rows 15 to 74, so row 45 is inside and row 10 outside. A single
    // colour is used because resampling then cannot change the value in the middle.
    for (int quality : {1, 2}) {
        movie.PrepareTransitionFrames(grey, grey, 90, 90, true, true, false, false, quality);
        EXPECT_TRUE(IsColour(movie.FromFrame, 45, 45, RgbColor(128, 128, 128))) << quality;
        EXPECT_TRUE(IsColour(movie.FromFrame, 45, 10, Backdrop)) << quality;
    }
    movie.PrepareTransitionFrames(grey, grey, 90, 90, true, true, false, false, 3);
    EXPECT_TRUE(IsColour(movie.ToFrame, 45, 45, Backdrop));
}

TEST(PrepareTransitionFrames, BackgroundPatternColourOrWhite)
{
    TkdPicMovieunit movie;
    movie.BackgroundColor = Backdrop;
    const Bitmap dot = SolidPicture(2, 2, RgbColor(0, 0, 0));
    const Bitmap pattern = CodedPicture(7, 5, BackgroundTag);

    // No pattern assigned: white.
    movie.PrepareTransitionFrames(dot, dot, 20, 20, true, false, false, true, 1);
    // The 2 x 2 dot sits at (9, 9) to (10, 10), so the corner shows the background alone.
    EXPECT_TRUE(IsColour(movie.FromFrame, 0, 0, RgbColor(255, 255, 255)));

    // Just the address is assigned, so the pattern has to stay alive while later calls read it.
    movie.BackgroundBitmap = &pattern;
    movie.PrepareTransitionFrames(dot, dot, 20, 20, true, false, false, true, 1);
    EXPECT_EQ(OriginAt(movie.FromFrame, 0, 0), (Origin{BackgroundTag, 0, 0}));
    // The pattern repeats from the corner of the frame, not from the picture: (17, 13) falls on
    // pattern pixel (3, 3).
    EXPECT_EQ(OriginAt(movie.ToFrame, 17, 13), (Origin{BackgroundTag, 17 % 7, 13 % 5}));
    EXPECT_TRUE(IsColour(movie.ToFrame, 9, 9, RgbColor(0, 0, 0)));

    // The pattern is still assigned; with the flag off the plain colour must be used all the same.
    movie.PrepareTransitionFrames(dot, dot, 20, 20, true, false, false, false, 1);
    EXPECT_TRUE(IsColour(movie.FromFrame, 0, 0, Backdrop));
}

TEST(PrepareTransitionFrames, PostScaleKeepsTheCopyAtThePreparedSize)
{
    TkdPicMovieunit movie;
    movie.PostScale = true;
    movie.PostWidth = 32;
    movie.PostHeight = 24;
    // One colour again, so that scaling down to half the size leaves an exact value to compare.
    const Bitmap picture = SolidPicture(64, 48, RgbColor(10, 20, 30));
    movie.PrepareTransitionFrames(picture, picture, 64, 48, false, false, false, false, 1);
    EXPECT_EQ(movie.FromFrame.Width(), 32);
    EXPECT_EQ(movie.ToFrame.Height(), 24);
    EXPECT_EQ(movie.ToFrameCopy.Width(), 64);
    EXPECT_EQ(movie.ToFrameCopy.Height(), 48);
    // The last pixel of the reduced frame shows that scaling fills it right to its corner.
    EXPECT_TRUE(IsColour(movie.ToFrame, 31, 23, RgbColor(10, 20, 30)));
}

TEST(PrepareTransitionFrames, OwnFramesAndEmptyPicturesAreSafeInput)
{
    TkdPicMovieunit movie;
    movie.BackgroundColor = Backdrop;
    movie.PrepareTransitionFrames(CodedPicture(40, 30, FromTag), CodedPicture(40, 30, ToTag), 40, 30, true, true,
                                  false, false, 1);
    // The old to-frame (and its copy) become the next from-picture.
    movie.PrepareTransitionFrames(movie.ToFrame, movie.FromFrame, 40, 30, true, true, false, false, 1);
    // The call above reads the same two bitmaps it replaces. If the from-frame were overwritten
    // before the second picture had been read, both frames would end up with the same tag instead
    // of swapped ones.
    EXPECT_EQ(OriginAt(movie.FromFrame, 5, 5), (Origin{ToTag, 5, 5}));
    EXPECT_EQ(OriginAt(movie.ToFrame, 5, 5), (Origin{FromTag, 5, 5}));
    // Here one member serves as both pictures and is itself rewritten by the call; it still holds
    // the FromTag picture from the swap.
    movie.PrepareTransitionFrames(movie.ToFrameCopy, movie.ToFrameCopy, 40, 30, true, true, false, false, 1);
    EXPECT_EQ(OriginAt(movie.ToFrame, 5, 5), (Origin{FromTag, 5, 5}));

    // An empty picture leaves the background, whatever the layout asks.
    for (int flags = 0; flags < 8; ++flags) {
        movie.PrepareTransitionFrames(Bitmap(), Bitmap(), 40, 30, flags & 1, flags & 2, flags & 4, false, 0);
        EXPECT_TRUE(IsColour(movie.FromFrame, 20, 15, Backdrop)) << flags;
    }
    // No frame at all: nothing to draw.
    movie.PrepareTransitionFrames(CodedPicture(4, 4, FromTag), CodedPicture(4, 4, ToTag), 0, 30, true, true, false,
                                  false, 1);
    Bitmap target = FreshTarget(8, 8);
    // With a width of 0 the step must report false and leave the target alone, even though the two
    // pictures themselves are not empty.
    EXPECT_FALSE(movie.DrawTransition(50, target, 20));
    EXPECT_TRUE(SamePixels(target, FreshTarget(8, 8)));
}

TEST(PrepareTransitionFrames, DrawTransitionUsesThePreparedFrames)
{
    TkdPicMovieunit movie;
    movie.Random.Seed(5);
    const Bitmap from = CodedPicture(64, 48, FromTag), to = CodedPicture(64, 48, ToTag);
    movie.PrepareTransitionFrames(from, to, 64, 48, true, true, false, false, 1);
    Bitmap target = FreshTarget(64, 48);
    // The argument order differs between the two calls: DrawTransition takes the progress 40 first
    // and the code 39 last, while the Draw helper takes the code first.
    ASSERT_TRUE(movie.DrawTransition(40, target, 39));
    EXPECT_TRUE(SamePixels(target, Draw(39, 40, from, to)));
}

TEST(RandomTransitionPick, PicksOnlyEnabledTransitionsThatRunStepByStep)
{
    // The braces zero all entries, so the table starts with every transition disabled. It is
    // indexed directly by code.
    std::array<TTransitionEntry, TransitionCount> table{};
    TransitionRandom rng(9);

    // Everything switched off, or only the whole-run transitions on: the
    // cross-fade instead of a search that never ends.
    EXPECT_EQ(PickRandomTransition(table, rng), CrossFadeCode);
    for (int code : {218, 219, 220})
        table[code].Enabled = 1;
    EXPECT_EQ(PickRandomTransition(table, rng), CrossFadeCode);
    EXPECT_EQ(PickRandomTransition(std::span<const TTransitionEntry>(), rng), CrossFadeCode);

    // Codes 218 to 220 are still enabled from above, so twenty picks of 7 also show that they are
    // passed over.
    table[7].Enabled = 1;
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(PickRandomTransition(table, rng), 7);

    // All on: every step-by-step transition comes up, none of 218 to 220.
    for (auto& entry : table)
        entry.Enabled = 1;
    // 20,000 picks over 225 codes give about 89 for each, so a code that never appears points to
    // the pick and not to chance. The fixed seed keeps the outcome the same from run to run.
    std::map<int, int> seen;
    for (int i = 0; i < 20000; ++i)
        ++seen[PickRandomTransition(table, rng)];
    EXPECT_EQ(seen.size(), 225u);
    // Entry 0 was enabled along with the rest, yet it is not a transition, so the lowest pick has
    // to be 1.
    EXPECT_EQ(seen.begin()->first, 1);
    EXPECT_EQ(seen.rbegin()->first, 228);
    EXPECT_EQ(seen.count(218) + seen.count(219) + seen.count(220), 0u);
}

TEST(RandomTransitions, BlocksHandFramesAtEvenSteps)
{
    // 640 x 480 has blocks of 8 x 8, 80 x 60 = 4,800 of them; with 25 frames
    // the procedure sees the states after blocks 0, 192, 384, ...
    const Bitmap from = CodedPicture(640, 480, FromTag), to = CodedPicture(640, 480, ToTag);
    EXPECT_EQ(RandomBlockCount(640, 480), 4800);
    TransitionRandom rng(1);
    Bitmap target = FreshTarget(640, 480);
    std::vector<int> toPixels;
    std::vector<Bitmap> kept;
    RandomBlocksTransition(from, to, 1, 1, target, 25,
                           [&](const Bitmap& state) {
                               // Counted during the call, while the state is current, to have a
                               // value that the kept copies can be held against later.
                               toPixels.push_back(CountTag(state, ToTag));
                               kept.push_back(state); // a copy; the run goes on without touching it
                           },
                           rng);
    ASSERT_EQ(toPixels.size(), 25u);
    // State i shows 192 * i + 1 blocks of 64 pixels: 64 pixels at first and 4,609 blocks at i =
    // 24. The last state handed out is therefore not yet the full picture, which is why the
    // finished target is checked separately below.
    for (size_t i = 0; i < toPixels.size(); ++i)
        EXPECT_EQ(toPixels[i], (192 * static_cast<int>(i) + 1) * 64) << i;
    // A second count after the run: if a kept bitmap still shared its pixels with the one being
    // drawn, later blocks would have raised its number.
    for (size_t i = 0; i < kept.size(); ++i)
        EXPECT_EQ(CountTag(kept[i], ToTag), toPixels[i]) << i;
    // Every block of To landed in its own place.
    for (int y = 0; y < 480; y += 13)
        for (int x = 0; x < 640; x += 11)
            EXPECT_EQ(OriginAt(target, x, y), (Origin{ToTag, x, y}));
}

TEST(RandomTransitions, LinesInRandomOrderAndTheEndState)
{
    const Bitmap from = CodedPicture(40, 30, FromTag), to = CodedPicture(40, 30, ToTag);
    for (int variant : {1, 2, 3}) {
        TransitionRandom rng(4);
        Bitmap target = FreshTarget(40, 30);
        std::vector<int> counts;
        RandomLinesTransition(from, to, 1, variant, target, 10,
                              [&](const Bitmap& state) { counts.push_back(CountTag(state, ToTag)); }, rng);
        EXPECT_TRUE(SamePixels(target, to)) << variant;
        // Variant 1 uncovers rows of 40 pixels; its tenth state has 28 rows, or 1,120 pixels.
        if (variant == 1) {
            // 30 rows, every 3rd state: after rows 1, 4, 7, ...
            ASSERT_EQ(counts.size(), 10u);
            for (size_t i = 0; i < counts.size(); ++i)
                EXPECT_EQ(counts[i], static_cast<int>(3 * i + 1) * 40);
        } else if (variant == 2) {
            // Variant 2 uncovers columns of 30 pixels, and 40 columns over 10 frames make every
            // 4th state: after 1, 5, 9 and so on up to 37 columns.
            ASSERT_EQ(counts.size(), 10u);
            for (size_t i = 0; i < counts.size(); ++i)
                EXPECT_EQ(counts[i], static_cast<int>(4 * i + 1) * 30);
        } else {
            // Variant 3 calls the frame procedure not once, but the target must still end as To.
            EXPECT_TRUE(counts.empty());
        }
    }
}

TEST(RandomTransitions, StartOtherThanOneDrawsNothing)
{
    const Bitmap from = CodedPicture(40, 30, FromTag), to = CodedPicture(40, 30, ToTag);
    TransitionRandom rng(4);
    Bitmap target = FreshTarget(40, 30);
    int calls = 0;
    // The third argument is the step. The run belongs to step 1 alone, so 0 and 2 must neither
    // call the procedure nor touch the target.
    RandomLinesTransition(from, to, 0, 1, target, 10, [&](const Bitmap&) { ++calls; }, rng);
    RandomBlocksTransition(from, to, 2, 1, target, 10, [&](const Bitmap&) { ++calls; }, rng);
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(SamePixels(target, FreshTarget(40, 30)));
}

TEST(RandomTransitions, SmallFramesAndOddFrameCountsDoNotDivideByZero)
{
    struct Case {
        int W, H, FrameCount, Calls;
    };
    // Frames below one block get blocks of one pixel; a frame count below 1
    // hands out no frames; more frames than pieces hand out one per piece.
    for (const Case c : {Case{20, 10, 25, 25}, {79, 59, 0, 0}, {3, 2, 100, 6}, {1, 1, 1, 1}, {640, 480, -4, 0}}) {
        const Bitmap from = CodedPicture(c.W, c.H, FromTag), to = CodedPicture(c.W, c.H, ToTag);
        TransitionRandom rng(2);
        Bitmap target = FreshTarget(c.W, c.H);
        int calls = 0;
        RandomBlocksTransition(from, to, 1, 1, target, c.FrameCount, [&](const Bitmap&) { ++calls; }, rng);
        EXPECT_EQ(calls, c.Calls) << c.W << " x " << c.H << ", " << c.FrameCount;
        // The end state does not depend on the frame count: with 0 or -4 no frame is handed out,
        // but the target is complete.
        EXPECT_TRUE(SamePixels(target, to));
        for (int variant : {1, 2}) {
            calls = 0;
            Bitmap lines = FreshTarget(c.W, c.H);
            RandomLinesTransition(from, to, 1, variant, lines, c.FrameCount, [&](const Bitmap&) { ++calls; }, rng);
            EXPECT_TRUE(SamePixels(lines, to));
            // An upper bound is enough here because the number of rows or columns limits the calls
            // too. The max keeps the bound at 0 for a count of -4.
            EXPECT_LE(calls, std::max(0, c.FrameCount));
        }
    }
    // Empty pictures: nothing to run.
    TransitionRandom rng(2);
    Bitmap target = FreshTarget(4, 4);
    // The frame procedure is passed as an empty value, so the run has to end before it would need
    // one.
    RandomBlocksTransition(Bitmap(), Bitmap(), 1, 1, target, 5, {}, rng);
    EXPECT_TRUE(SamePixels(target, FreshTarget(4, 4)));
}
