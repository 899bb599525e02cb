// Cube scenes: the picture exchange, the faces' pictures, the turn and the
// fades as functions of the scene state, and rendered frames of the three
// types on the offscreen target.
#include "gl/CubeScene.h"

#include "gl/EglOffscreenTarget.h"
#include "gl/qzSlideClass.h"
#include "tests/TestSupport.h"
#include "tests/gl/EngineTestSupport.h"
#include "tests/gl/GlTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>

namespace {

// A scene state of n pictures whose texture ids are 1..n, started at 0.
TqzSceneState& FakeScene(TqzSceneState& s, int n)
{
    s.StageImageCount = n;
    s.StageTextures.resize(static_cast<size_t>(n));
    std::iota(s.StageTextures.begin(), s.StageTextures.end(), 1u);
    s.StageTextureInfo.assign(static_cast<size_t>(n), TSceneMediaInfo{});
    for (int i = 0; i < n; ++i)
        s.StageTextureInfo[static_cast<size_t>(i)].PictureWidth = i + 1;
    s.StageStartMs = 0;
    s.StageLastKey = -1;
    s.SceneCycleIndex = 0;
    return s;
}

}  // namespace

TEST(CubeSceneTiming, EightPicturesExchangeInCyclesOnceAKeyAfterTheFirstSecond)
{
    TqzSceneState s;
    FakeScene(s, 8);
    // Within the first second, and showing events, exchange nothing.
    EXPECT_FALSE(ExchangeCubePictures(s, 1, 1000, 1, true));
    EXPECT_FALSE(ExchangeCubePictures(s, 1, 2000, 1, false));
    struct Step {
        int key;
        size_t a, b;  // 0-based entries exchanged
    };
    const Step steps[] = {{1, 0, 4}, {2, 1, 5}, {3, 2, 6}, {4, 3, 7}, {5, 0, 4}};
    for (const Step& st : steps) {
        SCOPED_TRACE(st.key);
        const std::vector<GLuint> before = s.StageTextures;
        ASSERT_TRUE(ExchangeCubePictures(s, 1, 1001 + 100 * st.key, st.key, true));
        EXPECT_EQ(s.StageTextures[st.a], before[st.b]);
        EXPECT_EQ(s.StageTextures[st.b], before[st.a]);
        EXPECT_EQ(s.StageTextureInfo[st.a].PictureWidth, static_cast<int>(before[st.b]));  // sizes move along
        // The same key again exchanges nothing.
        EXPECT_FALSE(ExchangeCubePictures(s, 1, 5000, st.key, true));
    }
}

TEST(CubeSceneTiming, TiltedCubeShowsSixFacesAndFacesRepeatThePictures)
{
    TqzSceneState s;
    FakeScene(s, 6);
    EXPECT_FALSE(ExchangeCubePictures(s, 2, 5000, 1, true));
    FakeScene(s, 7);
    // With 7 pictures entries 1 and 7 alternate on face 0.
    ASSERT_TRUE(ExchangeCubePictures(s, 2, 5000, 1, true));
    EXPECT_EQ(s.StageTextures[0], 7u);
    EXPECT_EQ(s.SceneCycleIndex, 0);
    ASSERT_TRUE(ExchangeCubePictures(s, 2, 5000, 2, true));
    EXPECT_EQ(s.StageTextures[0], 1u);

    for (int k = 0; k < 6; ++k)
        EXPECT_EQ(CubeFacePicture(k, 3), k % 3);
    EXPECT_EQ(CubeFacePicture(2, 0), -1);
    EXPECT_EQ(CubeVisibleFaces(1), 4);
    EXPECT_EQ(CubeVisibleFaces(3), 4);
}

TEST(CubeSceneTiming, TurnAndFades)
{
    EXPECT_DOUBLE_EQ(CubeAngle(7000, 1000, 60), 360.0);
    EXPECT_DOUBLE_EQ(CubeAngle(2500, 1000, 60), 90.0);
    // The product does not overflow 32 bits.
    EXPECT_DOUBLE_EQ(CubeAngle(4000000000u, 0, 1000), 4000000000.0);

    TqzSceneState s;
    s.StageStartMs = 1000;
    EXPECT_FLOAT_EQ(SceneOpacity(s, 1500, 1000).Alpha, 0.5f);
    EXPECT_FLOAT_EQ(SceneOpacity(s, 9000, 1000).Alpha, 1.0f);
    // Fading set during the fade-in: the fade-out rule decides.
    s.StageFading = true;
    s.StageFadeStartMs = 1200;
    EXPECT_FLOAT_EQ(SceneOpacity(s, 1700, 1000).Alpha, 0.5f);
    EXPECT_FALSE(SceneOpacity(s, 2199, 1000).Over);
    EXPECT_TRUE(SceneOpacity(s, 2200, 1000).Over);
    EXPECT_TRUE(SceneOpacity(s, 1700, 500).Over);
}

class CubeScene : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        engine.PhotoAreaWidth = EngineFrameW;
        engine.PhotoAreaHeight = EngineFrameH;
        WriteScene({Red, Green, Blue});
    }
    // A black cube scene of one picture of each colour.
    void WriteScene(const std::vector<Bgr>& colours)
    {
        const QString dir = MakeTestDir(QStringLiteral("cube"));
        TSceneBackRecord r{};
        r.ColorTop = r.ColorBottom = RgbColor(0, 0, 0);
        r.SpinSpeed = 60;
        r.ImageCount = static_cast<std::int32_t>(colours.size());
        QByteArray bytes(reinterpret_cast<const char*>(&r), sizeof r);
        for (Bgr c : colours) {
            const QByteArray jpeg = SolidColorJpeg(64, 64, c);
            const std::uint32_t size = static_cast<std::uint32_t>(jpeg.size());
            bytes += QByteArray(reinterpret_cast<const char*>(&size), 4) + jpeg;
        }
        path = dir + QStringLiteral("/cube.bin");
        ASSERT_TRUE(WriteTestFile(path, bytes));
    }
    void Start(int type, std::int32_t startMs)
    {
        ASSERT_TRUE(LoadSceneBackground(engine, path, 0)) << engine.ErrorText.toStdString();
        SceneStateOf(engine).StageStartMs = startMs;
        SceneStateOf(engine).StageLastKey = -1;
        engine.SceneType = type;
    }
    QString path;
};

TEST_F(CubeScene, FacesTurnOnceInSixSeconds)
{
    Start(1, 0);
    // At 0 degrees the front face (picture 1) faces the viewer; at 90 the
    // left face (picture 2); a full turn later the front again.
    EXPECT_TRUE(PixelNear(RenderAt(6000), 80, 60, Red, 20));
    EXPECT_TRUE(PixelNear(RenderAt(7500), 80, 60, Green, 20));
    EXPECT_TRUE(PixelNear(RenderAt(12000), 80, 60, Red, 20));
    // Fading in: half the opacity over the black backdrop at 500 ms.
    EXPECT_TRUE(PixelNear(RenderAt(500), 80, 60, Bgr{0, 0, 128}, 20));
}

TEST_F(CubeScene, InsideTheCubeTheBackFaceShows)
{
    Start(3, 0);
    EXPECT_TRUE(PixelNear(RenderAt(6000), 80, 60, Blue, 20));
    // A quarter turn later the right face (picture 1 again) is ahead.
    EXPECT_TRUE(PixelNear(RenderAt(7500), 80, 60, Red, 20));
}

TEST_F(CubeScene, FadeOutFreesTheSceneAfterOneSecond)
{
    Start(1, 0);
    TqzSceneState& s = SceneStateOf(engine);
    s.StageFading = true;
    s.StageFadeStartMs = 6000;
    EXPECT_TRUE(PixelNear(RenderAt(6500), 80, 60, Bgr{0, 0, 128}, 20));
    EXPECT_EQ(engine.SceneType, 1);
    RenderAt(7000);
    EXPECT_EQ(engine.SceneType, 0);
    EXPECT_EQ(s.SceneMediaTexture, 0u);
    for (GLuint id : s.StageTextures)
        EXPECT_EQ(id, 0u);
    EXPECT_FALSE(s.StageFading);
}

TEST_F(CubeScene, EventCallsExchangeWithoutDrawing)
{
    // Five pictures on four faces: the fifth waits for an exchange.
    WriteScene({Red, Green, Blue, White, Black});
    Start(1, 0);
    TqzSceneState& s = SceneStateOf(engine);
    const std::vector<GLuint> before = s.StageTextures;
    ASSERT_GE(before.size(), 5u);
    GlCurrentGuard guard{target};
    ASSERT_TRUE(guard);
    target.BindFramebuffer();
    glClearColor(1, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    const auto middle = [this] {
        Bitmap frame;
        EXPECT_TRUE(target.ReadFrameBGR(frame));
        return frame;
    };

    // A showing event exchanges nothing; a hiding one after the first second
    // exchanges once for its key. Neither draws.
    DrawSceneBackground(engine, 5000, 1, true, false, 1);
    EXPECT_EQ(s.StageLastKey, -1);
    EXPECT_EQ(s.StageTextures, before);
    DrawSceneBackground(engine, 5000, 1, false, true, 1);
    EXPECT_EQ(s.StageLastKey, 1);
    EXPECT_NE(s.StageTextures, before);
    std::vector<GLuint> sortedBefore = before, sortedAfter = s.StageTextures;
    std::sort(sortedBefore.begin(), sortedBefore.end());
    std::sort(sortedAfter.begin(), sortedAfter.end());
    EXPECT_EQ(sortedAfter, sortedBefore);
    const std::vector<GLuint> exchanged = s.StageTextures;
    DrawSceneBackground(engine, 5100, 1, false, true, 1);
    EXPECT_EQ(s.StageTextures, exchanged) << "the same key exchanged twice";
    EXPECT_TRUE(PixelNear(middle(), 80, 60, Bgr{255, 0, 255}, 3));

    // The drawing call itself draws the cube over the middle.
    DrawSceneBackground(engine, 6000, 1, false, false, 1);
    EXPECT_FALSE(PixelNear(middle(), 80, 60, Bgr{255, 0, 255}, 3));
}
