// Stage styles in perspective: the stereo factors, the card stack's and the
// parade's phases and camera, the triptych's cycles and the cover flow's
// steps as functions of the scene state, and rendered cover-flow frames.
#include "gl/StageStyles.h"

#include "gl/EglOffscreenTarget.h"
#include "gl/StageRandom.h"
#include "gl/qzSlideClass.h"
#include "tests/TestSupport.h"
#include "tests/gl/EngineTestSupport.h"
#include "tests/gl/GlTestSupport.h"
#include "tests/gl/SceneTestFiles.h"

#include <gtest/gtest.h>

#include <set>

namespace {

TqzSceneState& Stage(TqzSceneState& s, int n)
{
    s.StageImageCount = n;
    s.StageCount = -1;
    s.StageState = 0;
    s.StageStateMs = 0;
    s.StageLastKey = -1;
    s.StageFading = false;
    s.StageStartMs = 0;
    s.StageSlots.fill(TStageSlot{});
    return s;
}

}  // namespace

TEST(StageStyleTiming, StereoFactorsByTypeAndMode)
{
    struct Row {
        int type;
        float red, blue;
    };
    for (const Row r : {Row{4, 1, -1}, Row{5, -1, 1}, Row{6, 2, -2}, Row{7, -200, 200}, Row{8, -200, 200},
                        Row{12, -200, 200}, Row{9, 1.5f, -1.5f}, Row{10, 1.5f, -1.5f}, Row{11, 250, -250}}) {
        EXPECT_EQ(StageStereoFactor(r.type, TAnaglyphMode::RedCyan, false), r.red) << r.type;
        EXPECT_EQ(StageStereoFactor(r.type, TAnaglyphMode::MagentaGreen, false), r.red) << r.type;
        EXPECT_EQ(StageStereoFactor(r.type, TAnaglyphMode::YellowBlue, false), r.blue) << r.type;
        EXPECT_EQ(StageStereoFactor(r.type, TAnaglyphMode::None, true), r.blue) << r.type;
        EXPECT_EQ(StageStereoFactor(r.type, TAnaglyphMode::None, false), 0) << r.type;
    }
    EXPECT_EQ(StageFadeMs(4), 1000);
    EXPECT_EQ(StageFadeMs(6), 500);
}

TEST(StageStyleTiming, CardStackPhasesAndCamera)
{
    TqzSceneState s;
    Stage(s, 3);
    EXPECT_TRUE(TakeCardEvent(s, 0, 1, true));
    EXPECT_FALSE(TakeCardEvent(s, 50, 1, true));   // the same key again
    EXPECT_FALSE(TakeCardEvent(s, 50, 2, false));  // not a showing event
    EXPECT_TRUE(TakeCardEvent(s, 100, 2, true));
    EXPECT_EQ(s.StageState, 0);
    EXPECT_TRUE(TakeCardEvent(s, 200, 3, true));
    EXPECT_EQ(s.StageState, 1);                    // all pictures in play
    EXPECT_FALSE(TakeCardEvent(s, 300, 4, true));
    EXPECT_EQ(s.StageCount, 2);

    // Slot 0 (even: from the left) flies in, swings, recedes and rests.
    TCardPose p = StepCardStackSlot(s, 0, 1000, 0.8f);
    EXPECT_FLOAT_EQ(p.Z, -5);
    EXPECT_FLOAT_EQ(p.X, -4);
    EXPECT_FLOAT_EQ(p.AngleY, -82.5f);
    p = StepCardStackSlot(s, 1, 1100, 0.8f);  // odd: mirrored
    EXPECT_FLOAT_EQ(p.X, 4);
    p = StepCardStackSlot(s, 0, 2000, 0.8f);
    EXPECT_EQ(s.StageSlots[0].Phase, 2);
    EXPECT_FLOAT_EQ(p.Z, 0);
    p = StepCardStackSlot(s, 0, 3000, 0.8f);
    EXPECT_FLOAT_EQ(p.AngleY, -1.5f);
    StepCardStackSlot(s, 0, 4000, 0.8f);
    EXPECT_EQ(s.StageSlots[0].Phase, 3);
    p = StepCardStackSlot(s, 0, 5000, 0.8f);
    EXPECT_FLOAT_EQ(p.Z, -5);
    EXPECT_FLOAT_EQ(p.AngleY, 19.5f * -5 + 15);
    StepCardStackSlot(s, 0, 6000, 0.8f);
    EXPECT_EQ(s.StageSlots[0].Phase, 4);
    p = StepCardStackSlot(s, 0, 7000, 0.8f);
    EXPECT_FLOAT_EQ(p.Z, -10 - 1.7f * 2);
    EXPECT_FLOAT_EQ(p.AngleY, -180);

    // The camera waits for the last picture's third phase.
    EXPECT_FALSE(StepStageCamera(s, 7000).Active);
    for (std::uint32_t t : {2200u, 4200u})
        StepCardStackSlot(s, 2, t, 0.8f);
    ASSERT_EQ(s.StageSlots[2].Phase, 3);
    EXPECT_EQ(s.StageStateMs, 4200);
    const float depth = 1.7f * 3 + 10;
    TCameraPose c = StepStageCamera(s, 4200 + 585);  // q = 0.5
    EXPECT_TRUE(c.Active);
    EXPECT_FLOAT_EQ(c.AngleY, 67.5f);
    EXPECT_FLOAT_EQ(c.Z, depth / 2);
    c = StepStageCamera(s, 4200 + 1170);
    EXPECT_EQ(s.StageState, 2);
    EXPECT_FLOAT_EQ(c.Z, depth);
    c = StepStageCamera(s, 5370 + 5900);   // e = 1300 N + 2000: z would be 0
    EXPECT_EQ(s.StageState, 3);
    EXPECT_FLOAT_EQ(c.Z, 10);
    c = StepStageCamera(s, 11270 + 500);
    EXPECT_FLOAT_EQ(c.AngleY, 135 + 50 * 0.45f);
    EXPECT_FLOAT_EQ(c.Z, 10 - 0.45f);
    EXPECT_EQ(s.StageSlots[1].Phase, 0);   // slot N - 2 is cleared
    EXPECT_FALSE(StepCardStackSlot(s, 1, 11800, 0.8f).Visible);
}

TEST(StageStyleTiming, ParadeEndsInTheFade)
{
    TqzSceneState s;
    Stage(s, 2);
    TakeCardEvent(s, 0, 7, true);
    TakeCardEvent(s, 1000, 8, true);
    TCardPose p = StepCardParadeSlot(s, 0, 150);
    EXPECT_FLOAT_EQ(p.X, -0.3f);
    EXPECT_FLOAT_EQ(p.Z, -5);
    StepCardParadeSlot(s, 0, 300);
    p = StepCardParadeSlot(s, 0, 300 + 1750);
    EXPECT_FLOAT_EQ(p.X, 0);   // crossing the centre
    StepCardParadeSlot(s, 0, 300 + 3500);
    EXPECT_EQ(s.StageSlots[0].Phase, 3);
    EXPECT_FALSE(s.StageFading);  // not the last card
    // The last card starts leaving: the stage fades out.
    StepCardParadeSlot(s, 1, 1300);
    StepCardParadeSlot(s, 1, 1300 + 3500);
    EXPECT_TRUE(s.StageFading);
    EXPECT_EQ(s.StageFadeStartMs, 4800);
    EXPECT_FALSE(SceneOpacity(s, 5299, 500).Over);
    EXPECT_TRUE(SceneOpacity(s, 5300, 500).Over);
    p = StepCardParadeSlot(s, 1, 4800 + 250);
    EXPECT_FLOAT_EQ(p.X, -(0.6f + 2.5f));
    StepCardParadeSlot(s, 1, 4800 + 500);
    EXPECT_FALSE(StepCardParadeSlot(s, 1, 5400).Visible);
}

TEST(StageStyleTiming, TriptychCycles)
{
    struct Case {
        int n;
        std::vector<std::array<int, 3>> cycles;
    };
    const Case cases[] = {{2, {{0, 1, 0}}}, {7, {{0, 1, 2}, {3, 4, 5}, {6, 0, 1}}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        TqzSceneState s;
        Stage(s, c.n);
        std::vector<std::array<int, 3>> seen;
        std::uint32_t t = 0;
        while (!s.StageFading && t < 60000) {
            const TTriptychFrame f = StepTriptych(s, t);
            if (f.Visible && (seen.empty() || seen.back() != f.Pictures))
                seen.push_back(f.Pictures);
            t += 50;
        }
        EXPECT_EQ(seen, c.cycles);
        EXPECT_EQ(s.StageState, 5);
    }
    // Placement in each state.
    TqzSceneState s;
    Stage(s, 3);
    StepTriptych(s, 0);
    TTriptychFrame f = StepTriptych(s, 250);
    EXPECT_FLOAT_EQ(f.H, -7.5f);
    EXPECT_FLOAT_EQ(f.X, -13);
    EXPECT_FLOAT_EQ(f.Z, 2.5f);
}

TEST(StageStyleTiming, CoverFlowStepsOncePerKey)
{
    TqzSceneState s;
    Stage(s, 4);
    EXPECT_TRUE(TakeCoverFlowEvent(s, 1000, 1, true));
    EXPECT_FALSE(TakeCoverFlowEvent(s, 1100, 1, true));
    EXPECT_EQ(s.StageState, 1);
    EXPECT_EQ(s.StageSliding, 1);
    EXPECT_FLOAT_EQ(StepCoverFlow(s, 1250), 0.5f);
    EXPECT_EQ(s.StageSliding, 1);
    StepCoverFlow(s, 1500);
    EXPECT_EQ(s.StageSliding, 0);
}

class StageStyles : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        engine.PhotoAreaWidth = EngineFrameW;
        engine.PhotoAreaHeight = EngineFrameH;
        const QByteArray bytes = StageFile({StagePicture(64, 64, SolidColorJpeg(64, 64, Red)),
                                            StagePicture(64, 64, SolidColorJpeg(64, 64, Green))});
        const QString path = MakeTestDir(QStringLiteral("stage")) + QStringLiteral("/stage.bin");
        ASSERT_TRUE(WriteTestFile(path, bytes));
        ASSERT_TRUE(LoadStageBackground(engine, path, 0)) << engine.ErrorText.toStdString();
        ResetStageTimer(engine);
        SceneStateOf(engine).StageLastKey = -1;
    }
};

TEST_F(StageStyles, CoverFlowRowMovesLeftWithEachEvent)
{
    SceneStateOf(engine).StageStartMs = 0;
    engine.SceneType = 9;
    // Before any event the right row alone: the first card right of centre.
    Bitmap frame = RenderAt(2000);
    EXPECT_TRUE(PixelNear(frame, 112, 60, Red, 20));
    EXPECT_TRUE(PixelNear(frame, 40, 60, Black, 8));
    DrawScene(engine, 9, 2000, 1, true, false);
    DrawScene(engine, 9, 2000, 1, true, false);   // the same key: one step only
    EXPECT_EQ(SceneStateOf(engine).StageState, 1);
    // A second later the first picture stands in front (2 units nearer,
    // hiding the second behind it), covering the centre and the left.
    frame = RenderAt(3000);
    EXPECT_TRUE(PixelNear(frame, 80, 60, Red, 20));
    EXPECT_TRUE(PixelNear(frame, 40, 60, Red, 20));
    // Ended by the album: freed 500 ms after the fade starts.
    SceneStateOf(engine).StageFading = true;
    SceneStateOf(engine).StageFadeStartMs = 4000;
    RenderAt(4250);
    EXPECT_EQ(engine.SceneType, 9);
    RenderAt(4500);
    EXPECT_EQ(engine.SceneType, 0);
}

TEST_F(StageStyles, AnaglyphShiftsTheSecondPassByTheStyleFactor)
{
    SceneStateOf(engine).StageStartMs = 0;
    engine.SceneType = 9;
    engine.AnaglyphRedCyan = true;
    engine.EyeOffsetStage = 0.5f;
    const Bitmap frame = RenderAt(2000);
    // The card's left edge: the first pass (green and blue channels) from x
    // 80, the red pass 0.75 units further right. Red pictures show only in
    // the red pass.
    auto firstRed = [&]() {
        for (int x = 60; x < 160; ++x)
            if (PixelAt(frame, x, 60).R > 128)
                return x;
        return -1;
    };
    const int edge = firstRed();
    // 0.75 units at depth 5.3 on a 160-pixel view: about 20 pixels.
    EXPECT_GE(edge, 96);
    EXPECT_LE(edge, 104);
}

// Stages of solid pictures started at play time 0 on a black backdrop.
class StageFrames : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        engine.PhotoAreaWidth = EngineFrameW;
        engine.PhotoAreaHeight = EngineFrameH;
    }
    void Start(int type, const std::vector<Bgr>& colours)
    {
        FreeSceneBackground(engine);
        const QString path = MakeTestDir(QStringLiteral("stageframes")) + QStringLiteral("/stage.bin");
        ASSERT_TRUE(WriteTestFile(path, SolidStageFile(colours)));
        ASSERT_TRUE(LoadStageBackground(engine, path, 0)) << engine.ErrorText.toStdString();
        ResetStageTimer(engine);
        TqzSceneState& s = SceneStateOf(engine);
        s.StageStartMs = 0;
        s.StageStateMs = 0;
        s.StageLastKey = -1;
        engine.SceneType = type;
    }
};

// One unit across at depth d covers 60 / tan(22.5 degrees) / d pixels of the
// 160 x 120 view.
constexpr float PixelsPerUnitAtDepthOne = 144.85f;

TEST_F(StageFrames, CardStackFliesInSwingsAndRestsInARow)
{
    Start(4, {Red, Green});
    DrawScene(engine, 4, 0, 1, true, false);
    // Flying in, 2 units behind and turned: the even card comes from the left.
    Bitmap frame = RenderAt(1600);
    EXPECT_TRUE(PixelNear(frame, 34, 60, Red, 30));
    EXPECT_TRUE(PixelNear(frame, 126, 60, Black, 8));
    RenderAt(2000);   // arrives: the swing starts
    // Midway through the swing it faces the viewer 2.8 units ahead: 2 units
    // wide, about 28 .. 132.
    frame = RenderAt(3100);
    for (int x : {34, 80, 126})
        EXPECT_TRUE(PixelNear(frame, x, 60, Red, 20)) << x;
    EXPECT_TRUE(PixelNear(frame, 150, 60, Black, 8));
    RenderAt(4000);   // swung to 13.5 degrees: it recedes
    RenderAt(6000);   // and rests with its back to the viewer
    // At rest 11.7 units behind (one card after it): 20 pixels wide.
    frame = RenderAt(6500);
    EXPECT_EQ(SceneStateOf(engine).StageSlots[0].Phase, 4);
    EXPECT_TRUE(PixelNear(frame, 80, 60, Red, 30));
    EXPECT_TRUE(PixelNear(frame, 60, 60, Black, 8));
    EXPECT_TRUE(PixelNear(frame, 100, 60, Black, 8));
    // The odd card flies in from the right.
    DrawScene(engine, 4, 8000, 2, true, false);
    frame = RenderAt(9600);
    EXPECT_TRUE(PixelNear(frame, 126, 60, Green, 30));
    EXPECT_TRUE(PixelNear(frame, 80, 60, Red, 30));
    EXPECT_TRUE(PixelNear(frame, 34, 60, Black, 8));
}

TEST_F(StageFrames, CardParadeCrossesTheCentreAndTheLastCardEndsTheStage)
{
    Start(5, {Red, Green});
    DrawScene(engine, 5, 0, 1, true, false);
    RenderAt(300);   // arrived: 0.6 units left of the centre
    // Halfway through its crossing the card stands in the centre, 2 units
    // wide at 3.3 units: about 36 .. 124.
    Bitmap frame = RenderAt(2050);
    EXPECT_TRUE(PixelNear(frame, 80, 60, Red, 20));
    EXPECT_TRUE(PixelNear(frame, 42, 60, Red, 20));
    EXPECT_TRUE(PixelNear(frame, 20, 60, Black, 8));
    DrawScene(engine, 5, 2050, 2, true, false);
    DrawScene(engine, 5, 2060, 3, true, false);   // every picture is in play: not taken
    EXPECT_EQ(SceneStateOf(engine).StageCount, 1);
    RenderAt(2350);
    // The first card has crossed and left to the right (3.1 units off the
    // centre); the odd card, crossing the other way, is in the centre.
    RenderAt(3800);
    frame = RenderAt(4050);
    EXPECT_TRUE(PixelNear(frame, 80, 60, Green, 20));
    EXPECT_TRUE(PixelNear(frame, 20, 60, Black, 8));
    EXPECT_TRUE(PixelNear(frame, 140, 60, Black, 8));
    // The last card starts to leave at 5850: the stage fades out over 500 ms.
    RenderAt(5850);
    EXPECT_TRUE(SceneStateOf(engine).StageFading);
    RenderAt(6300);
    EXPECT_EQ(engine.SceneType, 5);
    RenderAt(6350);
    EXPECT_EQ(engine.SceneType, 0);
}

TEST_F(StageFrames, TriptychShowsThreeCardsACycleThenFades)
{
    Start(6, {Red, Green, Blue});
    // The first frame starts the cycle and draws nothing.
    Bitmap frame = RenderAt(1000);
    EXPECT_TRUE(PixelNear(frame, 80, 60, Black, 8));
    // 500 ms later the cards have arrived: the first turned to the right,
    // the second to the left, the third in the middle 6.5 units ahead.
    frame = RenderAt(1500);
    EXPECT_EQ(SceneStateOf(engine).StageState, 2);
    EXPECT_TRUE(PixelNear(frame, 80, 60, Blue, 20));
    EXPECT_TRUE(PixelNear(frame, 126, 60, Red, 30));
    EXPECT_TRUE(PixelNear(frame, 34, 60, Green, 30));
    RenderAt(4400);   // the cards part
    RenderAt(4900);   // the cycle is over
    // Three pictures make one cycle: the next frame starts the fade-out.
    RenderAt(4950);
    EXPECT_EQ(SceneStateOf(engine).StageState, 5);
    EXPECT_TRUE(SceneStateOf(engine).StageFading);
    frame = RenderAt(5000);
    EXPECT_TRUE(PixelNear(frame, 80, 60, Black, 8));
    RenderAt(5450);
    EXPECT_EQ(engine.SceneType, 0);
}

TEST_F(StageFrames, TiltedCoverFlowTurnsTheRowAway)
{
    // The right row of type 9 starts at the centre; type 10 turns it by 15
    // degrees, so that its first card moves right and the next shows past it.
    struct TiltCase {
        int Type;
        Bgr At87;
        Bgr At145;
    };
    for (const TiltCase& c : {TiltCase{9, Red, Black}, TiltCase{10, Black, Red}}) {
        Start(c.Type, {Red, Green});
        const Bitmap frame = RenderAt(2000);
        EXPECT_TRUE(PixelNear(frame, 87, 60, c.At87, 30)) << c.Type;
        EXPECT_TRUE(PixelNear(frame, 145, 60, c.At145, 30)) << c.Type;
    }
}

namespace {

// The first and last x of row y whose channel (0 blue, 1 green, 2 red) is
// above level; -1 when none is.
struct TRowSpan {
    int First = -1;
    int Last = -1;
};
TRowSpan ChannelSpan(const Bitmap& frame, int y, int channel, int level)
{
    TRowSpan span;
    const std::uint8_t* row = frame.ScanLine(y);
    for (int x = 0; row && x < frame.Width(); ++x) {
        if (row[x * frame.BytesPerPixel() + channel] > level) {
            if (span.First < 0)
                span.First = x;
            span.Last = x;
        }
    }
    return span;
}

// How far the second pass's channel lies right of the first pass's on row y,
// measured at an edge that neither pass has pushed out of the view.
int MeasuredShift(const Bitmap& frame, int y, int secondChannel, int firstChannel, int level)
{
    const TRowSpan second = ChannelSpan(frame, y, secondChannel, level);
    const TRowSpan first = ChannelSpan(frame, y, firstChannel, level);
    const int right = frame.Width() - 1;
    if (second.First > 0 && first.First > 0)
        return second.First - first.First;
    if (second.Last >= 0 && second.Last < right && first.Last >= 0 && first.Last < right)
        return second.Last - first.Last;
    if (second.Last >= 0 && second.Last < right)
        return second.Last - first.Last;
    return second.First - first.First;
}

}  // namespace

TEST_F(StageFrames, AnaglyphSecondPassIsShiftedByEachTypesFactor)
{
    // Each type with white pictures (black where a card must stay unseen),
    // brought to a pose whose edge is known; the red/cyan shift per unit of
    // eye offset in pixels: a card style's factor in scene units at the
    // card's depth, a flat style's factor in pixels, the cube's front face
    // 3.5 units ahead. Inside the cube (type 3) there is one pass only.
    struct StereoCase {
        int Type;
        std::vector<Bgr> Pictures;
        bool ShowingAt0;
        std::vector<std::int32_t> FramesBefore;
        std::int32_t ProbeMs;
        float EyeOffset;
        float PixelsPerOffset;
    };
    const float cube = PixelsPerUnitAtDepthOne / 3.5f;
    const StereoCase cases[] = {
        {1, {White}, false, {}, 2000, 0.2f, cube},
        {3, {White}, false, {}, 2000, 0.2f, 0},
        {4, {White, Black}, true, {2000}, 3100, 0.2f, 1 * PixelsPerUnitAtDepthOne / 2.8f},
        {5, {White, Black}, true, {300}, 2050, 0.2f, -1 * PixelsPerUnitAtDepthOne / 3.3f},
        {6, {Black, Black, White}, false, {1000}, 1500, 0.2f, 2 * PixelsPerUnitAtDepthOne / 6.5f},
        {7, {White}, true, {}, 5000, 0.1f, -200},
        {8, {White}, true, {}, 3000, 0.1f, -200},
        {9, {White, Black}, false, {}, 2000, 0.2f, 1.5f * PixelsPerUnitAtDepthOne / 5.3f},
        // The tilted row's first card: its left edge 5.53 units ahead.
        {10, {White, Black}, false, {}, 2000, 0.2f, 1.5f * PixelsPerUnitAtDepthOne / 5.53f},
        {11, {White, White}, false, {}, 3000, 0.1f, 250},
        {12, {White}, true, {}, 5000, 0.1f, -200},
    };
    struct ModeCase {
        bool TqzSlideClass::*Switch;
        int Second;
        int First;
        float Sign;
    };
    const ModeCase modes[] = {{&TqzSlideClass::AnaglyphRedCyan, 2, 1, 1},
                              {&TqzSlideClass::AnaglyphMagentaGreen, 1, 2, 1},
                              {&TqzSlideClass::AnaglyphYellowBlue, 0, 2, -1}};
    StageRandom().HoldSeed = true;
    for (const StereoCase& c : cases) {
        for (const ModeCase& m : modes) {
            StageRandom().Seed(7);
            if (c.Type <= 3) {
                FreeSceneBackground(engine);
                const QString path = MakeTestDir(QStringLiteral("stereocube")) + QStringLiteral("/cube.bin");
                ASSERT_TRUE(WriteTestFile(path, SolidCubeSceneFile(c.Pictures, 0)));
                ASSERT_TRUE(LoadSceneBackground(engine, path, 0));
                SceneStateOf(engine).StageStartMs = 0;
                engine.SceneType = c.Type;
            } else {
                Start(c.Type, c.Pictures);
            }
            engine.AnaglyphRedCyan = engine.AnaglyphMagentaGreen = engine.AnaglyphYellowBlue = false;
            engine.*m.Switch = true;
            engine.EyeOffsetStage = c.EyeOffset;
            if (c.ShowingAt0)
                DrawScene(engine, c.Type, 0, 1, true, false);
            for (std::int32_t ms : c.FramesBefore)
                RenderAt(ms);
            const Bitmap frame = RenderAt(c.ProbeMs);
            const float expected = m.Sign * c.PixelsPerOffset * c.EyeOffset;
            ASSERT_GE(ChannelSpan(frame, 60, m.First, 110).First, 0) << "type " << c.Type << ": nothing drawn";
            const int shift = MeasuredShift(frame, 60, m.Second, m.First, 110);
            EXPECT_NEAR(shift, expected, 2.0f) << "type " << c.Type << ", second channel " << m.Second;
        }
    }
    StageRandom().HoldSeed = false;
    engine.AnaglyphRedCyan = engine.AnaglyphMagentaGreen = engine.AnaglyphYellowBlue = false;
}
