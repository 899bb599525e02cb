// Stage styles in perspective: the stereo factors, the card stack's and the
// parade's phases and camera, the triptych's cycles and the cover flow's
// steps as functions of the scene state, and rendered cover-flow frames.
#include "gl/StageStyles.h"

#include "gl/EglOffscreenTarget.h"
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
