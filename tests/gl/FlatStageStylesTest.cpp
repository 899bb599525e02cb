// Flat stage styles: contain and cover fits, every motion of the slide-in and
// the zoom pile at its ends and midway, the corner alphas, the slide-in's
// fading, the slot table's bound, and a rendered corner-fade frame.
#include "gl/FlatStageStyles.h"

#include "gl/EglOffscreenTarget.h"
#include "gl/StageStyles.h"
#include "gl/qzSlideClass.h"
#include "tests/TestSupport.h"
#include "tests/gl/EngineTestSupport.h"
#include "tests/gl/GlTestSupport.h"
#include "tests/gl/SceneTestFiles.h"

#include <gtest/gtest.h>

TEST(FlatStageGeometry, ContainAndCoverFits)
{
    EXPECT_EQ(ContainFit(200, 100, 400, 300), QSize(400, 200));
    EXPECT_EQ(ContainFit(300, 400, 160, 120), QSize(90, 120));
    EXPECT_EQ(CoverFit(200, 100, 400, 300), QSize(600, 300));
    EXPECT_EQ(CoverFit(300, 400, 160, 120), QSize(160, 213));
    EXPECT_EQ(ContainFit(0, 100, 400, 300), QSize());
}

TEST(FlatStageGeometry, SlideInMotionsEnterFromTheirSidesAndEndInTheContainFit)
{
    // 200 x 100 on 400 x 300: contain fit 400 x 200 at (0, 50).
    // R adds a half and truncates toward zero: -200 becomes -199.
    const TFlatPlacement entry[10] = {{100, 100, 200, 100}, {0, 50, 200, 100},     {0, -199, 200, 100},
                                      {-399, -199, 200, 100}, {-399, 50, 200, 100}, {-399, 300, 200, 100},
                                      {0, 300, 200, 100},    {400, 300, 200, 100},  {400, 50, 200, 100},
                                      {400, -199, 200, 100}};
    const TFlatPlacement middle[10] = {{50, 75, 300, 150},    {0, 50, 300, 150},    {0, -74, 300, 150},
                                       {-199, -74, 300, 150}, {-199, 50, 300, 150}, {-199, 175, 300, 150},
                                       {0, 175, 300, 150},    {200, 175, 300, 150}, {200, 50, 300, 150},
                                       {200, -74, 300, 150}};
    for (int m = 0; m < 10; ++m) {
        SCOPED_TRACE(m);
        EXPECT_EQ(SlideInPlacement(m, 200, 100, 400, 300, 0), entry[m]);
        EXPECT_EQ(SlideInPlacement(m, 200, 100, 400, 300, 0.5), middle[m]);
        EXPECT_EQ(SlideInPlacement(m, 200, 100, 400, 300, 1), (TFlatPlacement{0, 50, 400, 200}));
    }
}

TEST(FlatStageGeometry, ZoomPileMotionsGrowToTheCoverFit)
{
    // 200 x 100 on 400 x 300: cover fit 600 x 300, D = -100, E = 0.
    for (int m = 0; m < 20; ++m) {
        SCOPED_TRACE(m);
        const TFlatPlacement end = ZoomPilePlacement(m, 200, 100, 400, 300, 1);
        EXPECT_EQ(end.W, 600);
        EXPECT_EQ(end.H, 300);
        // Anchored at the right: -200; x through R of a negative: -99.
        const bool roundedX = (m >= 3 && m <= 5) || (m >= 13 && m <= 15) || m >= 17;
        EXPECT_EQ(end.X, (m >= 7 && m <= 9) ? -200 : roundedX ? -99 : -100);
        EXPECT_EQ(end.Y, 0);
    }
    // Motion 1 stays anchored; only the size changes.
    EXPECT_EQ(ZoomPilePlacement(1, 200, 100, 400, 300, 0), (TFlatPlacement{-100, 0, 200, 100}));
    EXPECT_EQ(ZoomPilePlacement(1, 200, 100, 400, 300, 0.5), (TFlatPlacement{-100, 0, 400, 200}));
    // Motion 10 grows from the contain fit around the centre.
    EXPECT_EQ(ZoomPilePlacement(10, 200, 100, 400, 300, 0), (TFlatPlacement{0, 50, 400, 200}));
    EXPECT_EQ(ZoomPilePlacement(10, 200, 100, 400, 300, 0.5), (TFlatPlacement{-50, 25, 500, 250}));
    // Motions 2 and 17 midway.
    EXPECT_EQ(ZoomPilePlacement(2, 200, 100, 400, 300, 0.5), (TFlatPlacement{-100, 0, 400, 200}));
    EXPECT_EQ(ZoomPilePlacement(17, 200, 100, 400, 300, 0.5), (TFlatPlacement{-149, 0, 400, 200}));
    EXPECT_EQ(ZoomPilePlacement(13, 200, 100, 400, 300, 0.5), (TFlatPlacement{-49, 0, 400, 200}));
}

TEST(FlatStageGeometry, CornerFadeAlphasAndSlideInFading)
{
    const std::array<float, 4> quarter = CornerFadeAlphas(4, 0.25, 0.8f);
    EXPECT_FLOAT_EQ(quarter[0], 0.2f);   // top-left
    EXPECT_FLOAT_EQ(quarter[1], 0.2f);
    EXPECT_FLOAT_EQ(quarter[2], 0.4f);   // bottom-right
    EXPECT_FLOAT_EQ(quarter[3], 0.4f);
    const std::array<float, 4> half = CornerFadeAlphas(4, 0.5, 1);
    EXPECT_FLOAT_EQ(half[2], 1);
    EXPECT_FLOAT_EQ(half[0], 0.5f);
    EXPECT_FLOAT_EQ(CornerFadeAlphas(0, 0.25, 1)[3], 0.5f);
    EXPECT_FLOAT_EQ(CornerFadeAlphas(5, 0.25, 1)[1], 0.5f);
    EXPECT_EQ(CornerFadePlacement(200, 100, 400, 300), (TFlatPlacement{-100, 0, 600, 300}));

    // The last picture: opaque until 6 s, gone at 11 s; a replaced one until 9 s, gone at 14 s.
    EXPECT_FLOAT_EQ(SlideInAlpha(1, 2500, 5000, true), 0.5f);
    EXPECT_FLOAT_EQ(SlideInAlpha(2, 6000, 5000, true), 1);
    EXPECT_FLOAT_EQ(SlideInAlpha(2, 8500, 5000, true), 0.5f);
    EXPECT_FLOAT_EQ(SlideInAlpha(2, 11000, 5000, true), 0);
    EXPECT_FLOAT_EQ(SlideInAlpha(2, 9000, 5000, false), 1);
    EXPECT_FLOAT_EQ(SlideInAlpha(2, 11000, 5000, false), 0.6f);
    EXPECT_FLOAT_EQ(SlideInAlpha(2, 14000, 5000, false), 0);
}

TEST(FlatStageGeometry, APictureHidesOneBelowOnlyWhenOpaqueAndOverAllOfItInView)
{
    struct HideCase {
        TFlatPlacement Over;
        std::array<float, 4> Alphas;
        bool Opaque;
        TFlatPlacement Below;
        float Shift;
        bool Hides;
    };
    const std::array<float, 4> solid{1, 1, 1, 1};
    const TFlatPlacement view{0, 0, 160, 120};
    const HideCase cases[] = {
        {{0, 0, 160, 120}, solid, true, view, 0, true},
        {{-20, -30, 200, 180}, {1, 1.5f, 1, 1}, true, {-10, -10, 180, 140}, 0, true},
        {{0, 0, 160, 120}, {1, 1, 0.99f, 1}, true, view, 0, false},   // one corner lets it show
        {{0, 0, 160, 120}, solid, false, view, 0, false},             // a masked picture's border is clear
        {{1, 0, 160, 120}, solid, true, view, 0, false},
        {{0, 0, 160, 119}, solid, true, view, 0, false},
        {{0, 0, 160, 120}, solid, true, {0, 0, 200, 120}, -20, false},  // the shift brings the wider one in
        {{0, 0, 180, 120}, solid, true, {0, 0, 200, 120}, -20, true},
        {{-20, 0, 180, 120}, solid, true, view, 20, true},
        // The same contain fit over an earlier one, and over a smaller one
        // still sliding in; not over one that reaches past it.
        {{20, 0, 120, 120}, solid, true, {20, 0, 120, 120}, 0, true},
        {{20, 0, 120, 120}, solid, true, {40, 30, 60, 60}, 0, true},
        {{20, 0, 120, 120}, solid, true, {10, 30, 60, 60}, 0, false},
        // A picture below that is out of view draws nothing anyway.
        {{20, 0, 120, 120}, solid, true, {160, 0, 50, 50}, 0, true},
    };
    for (const HideCase& c : cases)
        EXPECT_EQ(FlatQuadHides(c.Over, c.Alphas, c.Opaque, c.Below, 160, 120, c.Shift), c.Hides)
            << c.Over.X << ", " << c.Over.W << " over " << c.Below.X << ", " << c.Below.W << ", shift " << c.Shift;
}

TEST(FlatStageGeometry, EventsTakeSlotsUpToTheTableOnly)
{
    TqzSceneState s;
    s.StageImageCount = 3;
    TStageRandom random(7);
    random.HoldSeed = true;
    EXPECT_TRUE(TakeFlatEvent(s, 7, 1000, 1, true, random));
    EXPECT_FALSE(TakeFlatEvent(s, 7, 1100, 1, true, random));
    EXPECT_TRUE(TakeFlatEvent(s, 7, 3000, 2, true, random));
    EXPECT_EQ(s.StageSlots[0].Phase, 2);   // the previous picture leaves
    EXPECT_EQ(s.StageSlots[1].Phase, 1);
    EXPECT_EQ(s.StageSlots[1].StartMs, 3000);
    for (int key = 3; key < 400; ++key)
        TakeFlatEvent(s, 8, 4000, key, true, random);
    EXPECT_EQ(s.StageCount, MaxStagePictures - 1);
    EXPECT_EQ(s.StageLastKey, 399);
    for (const TStageSlot& slot : s.StageSlots) {
        EXPECT_GE(slot.Motion, 0);
        EXPECT_LT(slot.Motion, 20);
    }
}

class FlatStage : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        engine.PhotoAreaWidth = EngineFrameW;
        engine.PhotoAreaHeight = EngineFrameH;
        // The quad shows the whole texture: a picture of power-of-two sides
        // fills its canvas exactly.
        const QByteArray bytes = StageFile({StagePicture(64, 32, SolidColorJpeg(64, 32, Red))});
        const QString path = MakeTestDir(QStringLiteral("flat")) + QStringLiteral("/stage.bin");
        ASSERT_TRUE(WriteTestFile(path, bytes));
        ASSERT_TRUE(LoadStageBackground(engine, path, 0)) << engine.ErrorText.toStdString();
        ResetStageTimer(engine);
        SceneStateOf(engine).StageLastKey = -1;
        SceneStateOf(engine).StageStartMs = 0;
    }
    // A zoom pile of a red and a green picture started at 0, the red one
    // shown at 0 and the green one at 5 s.
    void StartPile()
    {
        FreeSceneBackground(engine);
        const QString path = MakeTestDir(QStringLiteral("pile")) + QStringLiteral("/pile.bin");
        ASSERT_TRUE(WriteTestFile(path, SolidStageFile({Red, Green})));
        ASSERT_TRUE(LoadStageBackground(engine, path, 0));
        TqzSceneState& s = SceneStateOf(engine);
        s.StageStartMs = 0;
        s.StageLastKey = -1;
        engine.SceneType = 8;
        StageRandom().HoldSeed = true;
        StageRandom().Seed(3);
        DrawScene(engine, 8, 0, 1, true, false);
        DrawScene(engine, 8, 5000, 2, true, false);
        StageRandom().HoldSeed = false;
    }
    // A book of solid 64 x 64 pictures started at 0, no page turned yet.
    void StartBook(const std::vector<Bgr>& colours)
    {
        FreeSceneBackground(engine);
        const QString path = MakeTestDir(QStringLiteral("book")) + QStringLiteral("/book.bin");
        ASSERT_TRUE(WriteTestFile(path, SolidStageFile(colours)));
        ASSERT_TRUE(LoadStageBackground(engine, path, 0));
        TqzSceneState& s = SceneStateOf(engine);
        s.StageStartMs = 0;
        s.StageStateMs = -100000;
        s.StageLastKey = -1;
        engine.SceneType = 11;
    }
};

TEST_F(FlatStage, CornerFadeCoversTheAreaOnceFadedIn)
{
    engine.SceneType = 12;
    EXPECT_TRUE(PixelNear(RenderAt(500), 80, 60, Black, 4));   // no picture in play yet
    DrawScene(engine, 12, 1000, 1, true, false);
    // Five seconds later the 2:1 picture covers the 4:3 area: red everywhere.
    const Bitmap frame = RenderAt(7000);
    EXPECT_TRUE(PixelNear(frame, 80, 60, Red, 20));
    EXPECT_TRUE(PixelNear(frame, 2, 2, Red, 20));
    EXPECT_TRUE(PixelNear(frame, 157, 117, Red, 20));
}

TEST_F(FlatStage, SlideInFadesAwayAfterItsTime)
{
    engine.SceneType = 7;
    DrawScene(engine, 7, 0, 1, true, false);
    // At 5 s the picture fills the width (contain fit 160 x 80 at y 20).
    Bitmap frame = RenderAt(5500);
    EXPECT_TRUE(PixelNear(frame, 80, 60, Red, 20));
    EXPECT_TRUE(PixelNear(frame, 80, 10, Black, 4));
    EXPECT_TRUE(PixelNear(RenderAt(11500), 80, 60, Black, 4));
}

TEST(BookStage, PagesTurnEverySecondCountedHideUpToTheLastSpread)
{
    TqzSceneState s;
    s.StageImageCount = 6;
    s.StageStartMs = 0;
    s.StageCount = -1;
    s.StageState = 0;
    s.StageStateMs = -100000;
    s.StageLastKey = -1;
    // Hidden photos in the first 2000 ms are not counted.
    EXPECT_FALSE(TakeBookEvent(s, 1500, 1, true));
    EXPECT_EQ(s.StageCount, -1);
    EXPECT_FALSE(TakeBookEvent(s, 2500, 2, false));   // showing events are not taken
    EXPECT_TRUE(TakeBookEvent(s, 2500, 2, true));
    EXPECT_EQ(s.StageCount, 0);
    EXPECT_FALSE(BookTurning(s, 2600));
    EXPECT_FALSE(TakeBookEvent(s, 3000, 2, true));    // the same key again
    EXPECT_TRUE(TakeBookEvent(s, 4000, 3, true));     // the second counted: a turn starts
    EXPECT_EQ(s.StageCount, 1);
    EXPECT_TRUE(BookTurning(s, 4500));
    EXPECT_FLOAT_EQ(BookTurnAngle(s, 4500), -45);
    EXPECT_FLOAT_EQ(BookTurnAngle(s, 5500), -135);
    EXPECT_FALSE(BookTurning(s, 6000));
    for (int key = 4; key < 20; ++key)
        TakeBookEvent(s, 10000 + key, key, true);
    EXPECT_EQ(s.StageCount, 4);   // at most N - 2

    TqzSceneState three;
    three.StageImageCount = 3;
    three.StageCount = -1;
    for (int key = 1; key < 6; ++key)
        TakeBookEvent(three, 3000 + 100 * key, key, true);
    EXPECT_EQ(three.StageCount, 1);
    three.StageState = 2;
    three.StageStateMs = 3400;
    EXPECT_FALSE(BookTurning(three, 3500));   // c = N - 1: no turn
}

TEST(BookStage, LayoutAndPictureInsets)
{
    const TBookLayout book = BookLayout(400, 300);
    EXPECT_FLOAT_EQ(book.HalfWidth, 160);
    EXPECT_FLOAT_EQ(book.HalfHeight, 120);
    EXPECT_EQ(book.Shadow, 16);
    // Box 80 x 120: a 4:3 picture is 80 x 60, at the box's bottom.
    TBookInset in = BookPictureInset(400, 300, 400, 300);
    EXPECT_EQ(in.X, 0);
    EXPECT_EQ(in.Y, 60);
    // A tall picture 1:2 is 60 x 120, centred across.
    in = BookPictureInset(100, 200, 400, 300);
    EXPECT_EQ(in.X, 10);
    EXPECT_EQ(in.Y, 0);
}

TEST_F(FlatStage, BookShowsTheOpenSpreadAndTurnsItsPage)
{
    StartBook({Red, Green, Blue, Red});
    TqzSceneState& s = SceneStateOf(engine);
    // Area 160 x 120: the page boxes are 32 x 48 pixels, the pictures 32 x 32 at their bottom.
    Bitmap frame = RenderAt(3000);
    EXPECT_TRUE(PixelNear(frame, 80 - 16, 60 + 30, Red, 30));    // left page: picture 1
    EXPECT_TRUE(PixelNear(frame, 80 + 16, 60 + 30, Green, 30));  // right page: picture 2
    EXPECT_TRUE(PixelNear(frame, 80 - 16, 60 - 40, White, 30));  // the page above the picture
    DrawScene(engine, 11, 3000, 1, false, true);
    DrawScene(engine, 11, 3100, 2, false, true);
    ASSERT_TRUE(BookTurning(s, 3600));
    // A quarter into the turn the page shows picture 2 on its front, over
    // the right page, which already shows picture 4.
    frame = RenderAt(3400);
    EXPECT_TRUE(PixelNear(frame, 80 + 10, 60 + 30, Green, 40));
    // Past 90 degrees the back (picture 3) lies over the left page.
    frame = RenderAt(4800);
    EXPECT_TRUE(PixelNear(frame, 80 - 10, 60 + 30, Blue, 40));
    EXPECT_TRUE(PixelNear(frame, 80 + 16, 60 + 30, Red, 40));
    // After the turn the spread catches up: pictures 3 and 4.
    frame = RenderAt(6000);
    EXPECT_EQ(s.StageState, 2);
    EXPECT_TRUE(PixelNear(frame, 80 - 16, 60 + 30, Blue, 30));
    EXPECT_TRUE(PixelNear(frame, 80 + 16, 60 + 30, Red, 30));
}

TEST_F(FlatStage, BookPageIsEdgeOnAtNinetyDegrees)
{
    constexpr Bgr Yellow{0, 255, 255};
    StartBook({Red, Green, Blue, Yellow});
    DrawScene(engine, 11, 3000, 1, false, true);
    DrawScene(engine, 11, 3100, 2, false, true);   // the turn runs from 3100 to 5100
    // Just before 90 degrees the front (picture 2) is a narrow strip right
    // of the spine; just after, the back (picture 3) one left of it.
    EXPECT_TRUE(PixelNear(RenderAt(3989), 86, 70, Green, 40));
    EXPECT_TRUE(PixelNear(RenderAt(4211), 74, 70, Blue, 40));
    // At 90 degrees neither side of the turning page shows: the spread's
    // left page (picture 1) and the right page under the turn (picture 4).
    const Bitmap frame = RenderAt(4100);
    EXPECT_TRUE(PixelNear(frame, 48, 70, Red, 30));
    EXPECT_TRUE(PixelNear(frame, 112, 70, Yellow, 30));
    int turningPixels = 0;
    for (int y = 30; y < 90; ++y) {
        for (int x = 16; x < 144; ++x) {
            const Bgr p = PixelAt(frame, x, y);
            if ((p.G > 150 || p.B > 150) && p.R < 100)
                ++turningPixels;
        }
    }
    EXPECT_EQ(turningPixels, 0);
}

TEST_F(FlatStage, ZoomPileShowsThePileThroughATranslucentPictureOnly)
{
    StartPile();
    // The first picture covers the area; the second, at 0.6 of its zoom, is
    // 0.6 opaque over it.
    EXPECT_TRUE(PixelNear(RenderAt(8000), 80, 60, Bgr{0, 153, 102}, 20));
    // Grown and opaque it hides the first.
    EXPECT_TRUE(PixelNear(RenderAt(10000), 80, 60, Green, 12));
    EXPECT_TRUE(PixelNear(RenderAt(10000), 2, 2, Green, 12));
}

// A picture of the pile is filtered once when it comes to rest, also while
// the one over it hides it: the fade-out draws them from their copies and
// shows the pile as blending each picture at the stage opacity shows it. Over
// the copies' budget the picture drawn first keeps none and is not filtered
// into one again at every frame. The copies go with the scene.
TEST_F(FlatStage, ZoomPileFadesOutFromCopiesMadeAtRestAndGivesThemBack)
{
    struct Case {
        const char* Name;
        std::size_t Budget;
        bool FirstKeepsItsCopy;
    };
    const std::size_t view = std::size_t(EngineFrameW) * EngineFrameH * 4;
    for (const Case& c : {Case{"room for both", 2 * view, true}, Case{"room for one", 2 * view - 1, false}}) {
        SCOPED_TRACE(c.Name);
        StartPile();
        TqzSceneState& s = SceneStateOf(engine);
        s.RestPictureBudget = c.Budget;
        const auto copyOf = [&](size_t slot) {
            return slot < s.StageRestPictures.size() ? s.StageRestPictures[slot].Texture : 0u;
        };

        RenderAt(8000);
        EXPECT_NE(copyOf(0), 0u) << "the first picture is at rest";
        EXPECT_EQ(copyOf(1), 0u) << "the second still grows";
        EXPECT_TRUE(PixelNear(RenderAt(10000), 80, 60, Green, 12));
        const GLuint first = copyOf(0);
        const GLuint second = copyOf(1);
        EXPECT_NE(second, 0u) << "at rest, over the first";
        EXPECT_EQ(first != 0, c.FirstKeepsItsCopy);

        // Half way through the 500 ms fade-out: green at 0.5 over red at 0.5.
        s.StageFading = true;
        s.StageFadeStartMs = 10000;
        const GLuint lastMade = target.LastTextureId;
        for (int ms : {10200, 10250}) {
            const Bitmap fading = RenderAt(ms);
            EXPECT_EQ(target.LastTextureId, lastMade) << "no copy made again, not even to go again";
            EXPECT_EQ(copyOf(0), first);
            EXPECT_EQ(copyOf(1), second);
            if (ms != 10250)
                continue;
            for (const auto& [x, y] : {std::pair{80, 60}, std::pair{2, 2}, std::pair{157, 117}})
                EXPECT_TRUE(PixelNear(fading, x, y, Bgr{0, 128, 64}, 12));
        }

        FreeSceneBackground(engine);
        EXPECT_TRUE(s.StageRestPictures.empty());
        EXPECT_EQ(glIsTexture(first), GL_FALSE);
        EXPECT_EQ(glIsTexture(second), GL_FALSE);
    }
}

TEST_F(FlatStage, SlideInShowsAnOlderPictureBesideANarrowerNewOne)
{
    FreeSceneBackground(engine);
    const QString path = MakeTestDir(QStringLiteral("slide")) + QStringLiteral("/slide.bin");
    ASSERT_TRUE(WriteTestFile(path, StageFile({StagePicture(64, 32, SolidColorJpeg(64, 32, Red)),
                                               StagePicture(32, 64, SolidColorJpeg(32, 64, Green))})));
    ASSERT_TRUE(LoadStageBackground(engine, path, 0));
    TqzSceneState& s = SceneStateOf(engine);
    s.StageStartMs = 0;
    s.StageLastKey = -1;
    engine.SceneType = 7;
    DrawScene(engine, 7, 0, 1, true, false);
    DrawScene(engine, 7, 5000, 2, true, false);
    // The tall picture (60 x 120 in the middle) stands opaque over the wide
    // one (160 x 80), which fades and still shows on both sides.
    const Bitmap frame = RenderAt(10500);
    EXPECT_TRUE(PixelNear(frame, 80, 60, Green, 12));
    EXPECT_TRUE(PixelNear(frame, 20, 60, Bgr{0, 0, 178}, 16));
    EXPECT_TRUE(PixelNear(frame, 140, 60, Bgr{0, 0, 178}, 16));
    EXPECT_TRUE(PixelNear(frame, 20, 10, Black, 4));
}
