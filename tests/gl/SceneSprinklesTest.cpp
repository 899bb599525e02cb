// 3D scene files in the engine: photos fitted into scene slots, scene
// embellishments in their slots and sub-layers, and the opening scene.
#include "gl/SceneGL.h"
#include "gl/ScenePhotoFit.h"
#include "tests/TestSupport.h"
#include "tests/gl/EngineTestSupport.h"
#include "tools/SceneFileWriter.h"

#include <gtest/gtest.h>

namespace {

// A scene of one unlit square of side 40 where the engine's scene view looks.
QString SquareScene(const QString& name, std::array<float, 4> color, const QString& slotName = {})
{
    TSceneFileSpec spec = NewSceneSpec();
    // The byte array from toLatin1 lives until the end of this statement, so the pointer is good
    // for this call only.
    TSceneObjectSpec obj = NewObjectSpec(slotName.isEmpty() ? "square" : slotName.toLatin1().constData());
    obj.Record.CullFace = 0;
    std::copy(color.begin(), color.end(), obj.Record.Material.Diffuse);
    // Both spans, -20 to 20 and 10 to 50, are 40 long, which puts the centre at 0 and 30.
    AddSquare(obj, -20, 10, 20, 50);
    if (!slotName.isEmpty()) {
        obj.Record.Textured = 1;
        obj.SourceKind = 1000;
    }
    spec.Objects = {obj};
    // The key is a copy of the base light, so both start with the same alpha and a test can check
    // that the two are scaled alike.
    TMaterialRecord lightKey = spec.LightBase;
    lightKey.Duration = 100;
    spec.LightKeys = {lightKey};
    const QString path = MakeTestDir("scenes") + "/" + name;
    // EXPECT, because ASSERT returns without a value and cannot be used in a function that returns
    // one. After a failed write the path is still handed back.
    EXPECT_TRUE(WriteTestFile(path, WriteSceneFile(spec)));
    // Scenes used together in one test need different names, or the later file would replace the
    // earlier one.
    return path;
}

// A 1600 x 1200 grey photo with a red row at y = 126 and a blue column at x = 0.
Bitmap MarkedPhoto()
{
    Bitmap b(1600, 1200);
    b.Fill(RgbColor(128, 128, 128));
    for (int x = 0; x < 1600; ++x) {
        // Offsets of three bytes a pixel rely on the bitmap's default 24-bit format, whose bytes
        // run blue, green, red.
        b.ScanLine(126)[x * 3 + 2] = 255;
        b.ScanLine(126)[x * 3 + 1] = 0;
        b.ScanLine(126)[x * 3 + 0] = 0;
    }
    // Runs after the red row, so the pixel where they cross, x = 0 and y = 126, ends up blue.
    for (int y = 0; y < 1200; ++y) {
        b.ScanLine(y)[0] = 255;
        b.ScanLine(y)[1] = 0;
        b.ScanLine(y)[2] = 0;
    }
    return b;
}

}  // namespace

TEST(ScenePhotoFit, SlotsFitPhotosToTheirAspect)
{
    TqzSlideClass engine;
    Bitmap photo(3, 3);
    // The index is passed by reference so that a handler may change it, which is why a variable is
    // needed here and a literal would not do.
    int none = 0;
    engine.ScenePhotoSlot(nullptr, none, photo, 4.0f / 3, false, false, false);
    EXPECT_EQ(photo.Width(), 128);  // no handler: a 128 x 128 picture
    EXPECT_EQ(photo.Height(), 128);

    int asked = -1;
    engine.OnMVGetPhoto = [&](TqzSlideClass* sender, int& index, Bitmap& dest, float, bool, bool, bool) {
        EXPECT_EQ(sender, &engine);
        asked = index;
        dest = MarkedPhoto();
    };
    struct Case {
        float aspect;
        bool fit;
        int w, h;
    };
    // 1.4 is close enough to the photo's 1.333 to leave it whole. At 16:9 the crop keeps 948 rows,
    // not the exact 900, and loses (1200 - 948) / 2 = 126 at either end. Fitting instead widens
    // the picture to 1200 * 16 / 9 = 2133. An aspect of 0 asks for no change.
    for (const Case c : {Case{4.0f / 3, false, 1600, 1200}, Case{1.4f, false, 1600, 1200},
                         Case{16.0f / 9, false, 1600, 948}, Case{16.0f / 9, true, 2133, 1200},
                         Case{0, false, 1600, 1200}}) {
        int index = 7;
        engine.ScenePhotoSlot(nullptr, index, photo, c.aspect, c.fit, false, false);
        EXPECT_EQ(asked, 7);
        EXPECT_EQ(photo.Width(), c.w) << c.aspect << " " << c.fit;
        EXPECT_EQ(photo.Height(), c.h) << c.aspect << " " << c.fit;
    }
    // The cropped photo lost 126 rows at the top (and as many at the bottom).
    int index = 0;
    engine.ScenePhotoSlot(nullptr, index, photo, 16.0f / 9, false, false, false);
    // The marked row 126 has become row 0; a crop off by a single row would show grey here.
    EXPECT_TRUE(PixelNear(photo, 800, 0, Red, 0));
    // Padded: the photo centred between margins.
    engine.ScenePhotoSlot(nullptr, index, photo, 16.0f / 9, true, false, false);
    // The left margin is 533 / 2 = 266 pixels, so the photo's blue first column must stand exactly
    // there.
    EXPECT_TRUE(PixelNear(photo, (2133 - 1600) / 2, 600, Blue, 0));
    EXPECT_TRUE(PixelNear(photo, (2133 - 1600) / 2 + 5, 600, {128, 128, 128}, 0));

    // "{}" a white border of 2 %, "()" a clear 3-pixel edge.
    engine.OnMVGetPhoto = [](TqzSlideClass*, int&, Bitmap& dest, float, bool, bool, bool) {
        dest = Bitmap(1000, 600);
        dest.Fill(RgbColor(0, 0, 0));
    };
    // Aspect 0 keeps the crop out of the way, leaving the border and the clear edge as the only
    // changes.
    engine.ScenePhotoSlot(nullptr, index, photo, 0, false, true, true);
    ASSERT_EQ(photo.Format(), PixelFormat::pf32bit);
    // 2 % of the width of 1000 is 20 pixels, columns 0 to 19. The bottom border is 20 rows as
    // well, 580 to 599, and not 2 % of the height, which would be 12.
    EXPECT_TRUE(PixelNear(photo, 19, 300, White, 0));
    EXPECT_TRUE(PixelNear(photo, 20, 300, Black, 0));
    EXPECT_TRUE(PixelNear(photo, 500, 580, White, 0));
    EXPECT_TRUE(PixelNear(photo, 500, 579, Black, 0));
    // Byte 3 of a 32-bit pixel is its alpha. Columns 0 to 2 are clear and column 3 is opaque; row
    // 597 is the first of the three clear rows at the bottom.
    EXPECT_EQ(photo.ScanLine(300)[2 * 4 + 3], 0);
    EXPECT_EQ(photo.ScanLine(300)[3 * 4 + 3], 255);
    EXPECT_EQ(photo.ScanLine(597)[500 * 4 + 3], 0);
}

TEST_F(EngineTest, SceneSprinklesFillFreeSlotsAndScaleTheirLight)
{
    const QString red = SquareScene("red.qz3ds", {1, 0, 0, 1});
    // Two empty slots to start with: the first scene must take slot 0 instead of being added
    // behind them.
    engine.SceneSprinkles.resize(2);
    engine.CreateSceneSprinkle(red, 11, 51);
    ASSERT_EQ(engine.SceneSprinkles.size(), 2u);
    ASSERT_TRUE(engine.SceneSprinkles[0]);
    EXPECT_FALSE(engine.SceneSprinkles[1]);
    TqzGL3DObjectList* scene = engine.FindSceneSprinkle(11);
    ASSERT_EQ(scene, engine.SceneSprinkles[0].get());
    EXPECT_FALSE(scene->Playing);
    // The 51 given at creation is an alpha out of 255, and 51 / 255 = 0.2 scales the base light
    // and the light keys alike.
    EXPECT_FLOAT_EQ(scene->LightBase.Diffuse[3], 0.2f);
    EXPECT_FLOAT_EQ(scene->LightTrack->Items[0].Diffuse[3], 0.2f);

    engine.CreateSceneSprinkle(TestRoot() + "/missing.qz3ds", 12, 255);
    // A file that cannot be loaded uses up neither the key nor a slot, so the next scene still
    // finds slot 1 free.
    EXPECT_EQ(engine.FindSceneSprinkle(12), nullptr);
    EXPECT_FALSE(engine.SceneSprinkles[1]);
    engine.CreateSceneSprinkle(red, 13, 255);
    engine.CreateSceneSprinkle(red, 14, 255);
    // Key 13 filled slot 1, so key 14 found none free and made the array grow from 2 to 3.
    EXPECT_EQ(engine.SceneSprinkles.size(), 3u);
    EXPECT_EQ(engine.FindSceneSprinkle(14), engine.SceneSprinkles[2].get());
}

TEST_F(EngineTest, ChosenPhotosReachTheSlots)
{
    const QString slot = SquareScene("slot.qz3ds", {1, 1, 1, 1}, "photo@4x3");
    // The choice has to be set before the scene is made, because the photo is fetched during
    // creation.
    engine.ChosenPhotoFlags[0] = true;
    engine.ChosenPhotoIndex[0] = 6;
    int asked = -1;
    engine.OnMVGetPhoto = [&](TqzSlideClass*, int& index, Bitmap& dest, float, bool, bool, bool) {
        asked = index;
        dest = Bitmap(40, 30);
        dest.Fill(RgbColor(0, 0, 255));
    };
    engine.CreateSceneSprinkle(slot, 1, 255);
    // Checked before any frame is rendered, which shows that loading the scene asks for the photo,
    // not drawing it.
    EXPECT_EQ(asked, 6);
    TqzGL3DObjectList* scene = engine.FindSceneSprinkle(1);
    ASSERT_TRUE(scene);
    // The scene notes the photo's index plus one: 6 becomes 7.
    EXPECT_EQ(scene->ChosenPhotos[0], 7);
    scene->SceneLayer = 2;
    scene->Playing = true;
    const Bitmap frame = Render();
    // The square itself is white, so blue at the centre can only come from the photo.
    EXPECT_TRUE(PixelNear(frame, EngineFrameW / 2, EngineFrameH / 2, Blue, 6));
}

TEST_F(EngineTest, PlayingScenesDrawInArrayOrderOnTheirSubLayer)
{
    engine.CreateSceneSprinkle(SquareScene("red.qz3ds", {1, 0, 0, 1}), 1, 255);
    engine.CreateSceneSprinkle(SquareScene("green.qz3ds", {0, 1, 0, 1}), 2, 255);
    const int cx = EngineFrameW / 2, cy = EngineFrameH / 2;
    EXPECT_TRUE(PixelNear(Render(), cx, cy, Black, 6));  // not playing yet
    // Both scenes get the same sub-layer and cover the same spot, so only their place in the array
    // decides which one is seen.
    for (auto& scene : engine.SceneSprinkles) {
        scene->SceneLayer = 3;
        scene->Playing = true;
    }
    EXPECT_TRUE(PixelNear(Render(), cx, cy, Green, 6));  // the second over the first
    engine.SceneSprinkles[1]->SceneLayer = 4;
    EXPECT_TRUE(PixelNear(Render(), cx, cy, Green, 6));
    // Stopping the upper scene uncovers the red one, which proves that it was being drawn
    // underneath.
    engine.SceneSprinkles[1]->Playing = false;
    EXPECT_TRUE(PixelNear(Render(), cx, cy, Red, 6));
    // The square reaches only 20 units from its middle, so a shift of 200 takes it clear of the
    // centre pixel.
    engine.SceneSprinkles[0]->ScenePosition = {200, 0, 0};
    EXPECT_TRUE(PixelNear(Render(), cx, cy, Black, 6));
}

TEST_F(EngineTest, OpeningSceneLoadsPlaysAndGoes)
{
    engine.LoadOpeningScene(TestRoot() + "/missing.qz3ds");
    // A failed load leaves the pointer empty, so callers must test it before they restart the
    // scene.
    EXPECT_FALSE(engine.OpeningScene);
    engine.LoadOpeningScene(SquareScene("open.qz3ds", {0, 0, 1, 1}));
    ASSERT_TRUE(engine.OpeningScene);
    engine.RestartOpeningScene();
    EXPECT_TRUE(engine.OpeningScene->Playing);
    // The fade-in ends at the moment it starts: the opening scene appears at full strength at
    // once.
    EXPECT_EQ(engine.OpeningScene->FadeInEndMs, static_cast<std::uint32_t>(engine.OpeningScene->StartMs));
    const int cx = EngineFrameW / 2, cy = EngineFrameH / 2;
    EXPECT_TRUE(PixelNear(Render(), cx, cy, Black, 6));  // the owner has not let it play
    // Two switches must both be on: the scene's own Playing, set by the restart, and this one on
    // the engine.
    engine.OpeningScenePlaying = true;
    EXPECT_TRUE(PixelNear(Render(), cx, cy, Blue, 6));
    engine.FreeOpeningScene();
    EXPECT_FALSE(engine.OpeningScene);
    EXPECT_TRUE(PixelNear(Render(), cx, cy, Black, 6));
    // The first scene is already gone, so another is loaded to give FreeRender something to
    // release.
    engine.LoadOpeningScene(SquareScene("open2.qz3ds", {0, 0, 1, 1}));
    EXPECT_TRUE(engine.FreeRender());  // releases the scene with the binding
    EXPECT_FALSE(engine.OpeningScene);
}

// A scene file given to the embellishment calls: made by its key, placed and
// started by the show, faded by the hide, kept by a removal while playing.
TEST_F(EngineTest, SceneEmbellishmentsFollowTheirKey)
{
    const std::vector<std::uint16_t> noDelays;
    // The kind does not matter for a scene file, nor the case of its extension.
    const QString red = SquareScene("red.QZ3DS", {1, 0, 0, 1});
    ASSERT_TRUE(engine.CreateSprinkle(red, 5, 1, 0, 0, 0, 0, 0, 0, 0, 4, 7, 0, 0, false, 0, 0, 0, 3, noDelays,
                                      nullptr, false, {}, 255));
    TqzGL3DObjectList* scene = engine.FindSceneSprinkle(5);
    ASSERT_TRUE(scene);
    EXPECT_FALSE(scene->Playing);
    // A free answer here does not mean that no scene uses the key; FindSceneSprinkle has to be
    // asked for that.
    EXPECT_TRUE(engine.IsSprinkleKeyFree(5));   // scene embellishments are not looked at

    // With the clock frozen, show and hide happen at the same instant and no fade can run out
    // between the checks.
    engine.Clock().Freeze(1000);
    // Positions arrive in thousandths of a scene unit, so 1500 becomes 1.5 and -250 becomes -0.25.
    // The angles 10, 20 and 30 are taken over unscaled, 400 is the length of the fade-in in ms,
    // and the last argument is the sub-layer.
    engine.StartSprinkleShow(5, 0, 0, 1500, -250, 1, 400, false, false, false, false, false, 10, 20, 30, 0, 0, 0, 3);
    EXPECT_TRUE(scene->Playing);
    EXPECT_FLOAT_EQ(scene->ScenePosition[0], 1.5f);
    EXPECT_FLOAT_EQ(scene->ScenePosition[1], -0.25f);
    EXPECT_EQ(scene->SceneRotation, (TScenePoint{10, 20, 30}));
    EXPECT_EQ(scene->SceneLayer, 3);
    EXPECT_EQ(scene->FadeInEndMs, static_cast<std::uint32_t>(scene->StartMs) + 400u);

    engine.StartSprinkleHide(5, 0, 0, 0, 0, 1, 300, false, false, false, false, false, 0, 0, 0);
    // The hide only sets the times of the fade-out, here 300 ms long; the scene object stays in
    // its slot.
    EXPECT_EQ(scene->EndMs, scene->FadeOutStartMs + 300u);

    engine.RemoveSprinkle(5, false);
    EXPECT_EQ(engine.FindSceneSprinkle(5), scene);   // still playing
    // With true the scene is freed even while it plays, so the pointer held above is dangling from
    // here on and only the lookup by key may be used.
    engine.RemoveSprinkle(5, true);
    EXPECT_EQ(engine.FindSceneSprinkle(5), nullptr);
}
