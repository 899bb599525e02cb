/*
 * Runs the particle and scene builders against a document held in memory and checks the layers,
 * photo index and messages they leave behind. Each test gets a fresh fixture with a folder of
 * small generated pictures, twelve photos and an 800 x 600 window, so the expected sizes and
 * positions can be worked out by hand. The tests pass the shared context to a builder and then
 * read the result straight from the document. Messages raised on the way are collected in a list,
 * which lets the failure tests check both their number and their text. Scene options are filled by
 * InitSceneOptions first and adjusted afterwards, so the adjustments win.
 */
#include "scenes/ParticleBuilder.h"
#include "scenes/SceneBuilders.h"

#include "enhanced/EnhancedTables.h"
#include "tests/TestSupport.h"

#include <QDir>
#include <QImage>

#include <gtest/gtest.h>

#include <map>
#include <stdexcept>

namespace {

// Creates the folder if needed and returns false when the picture cannot be saved, so callers wrap
// it in ASSERT_TRUE. The width and height matter: several expected positions below are derived
// from them.
bool WritePicture(const QString& path, int w, int h)
{
    QDir().mkpath(QFileInfo(path).path());
    QImage image(w, h, QImage::Format_RGB888);
    image.fill(Qt::white);
    // The format is given explicitly, so a name ending in .jpg also receives BMP data.
    return image.save(path, "BMP");
}

class SceneBuildersTest : public ::testing::Test {
protected:
    // A failed ASSERT here ends the setup, and GoogleTest then skips the test body, so no test
    // runs with a partly filled folder.
    void SetUp() override
    {
        folder = MakeTestDir(QStringLiteral("scenebuilders")) + QStringLiteral("/");
        for (const char* name : {"Frame008.bmp", "Bubble.bmp", "Petal01.bmp", "Petal03.bmp", "Petal04.bmp",
                                 "Petal06.bmp", "Small bright spot.bmp"})
            ASSERT_TRUE(WritePicture(folder + QStringLiteral("Embellishment/") + QLatin1String(name), 16, 12));
        // The name says 20x30 while the picture is 64 x 64. The difference lets a test tell a size
        // read from the name from one read from the pixels: 20 / 800 is 0.025, but 64 / 800 would
        // be 0.08.
        ASSERT_TRUE(WritePicture(folder + QStringLiteral("Embellishment/dot_20x30_100.bmp"), 64, 64));
        // Twelve photos have the indexes 0 to 11; the tests that start at photo 9 or 10 rely on
        // this to reach the end of the list.
        document.SetPhotos(QStringList(12, QStringLiteral("p")));
        // These two values are the divisors in the expected fractions and positions of the tests
        // below.
        media.SceneWindowWidth = 800;
        media.SceneWindowHeight = 600;
        media.ProgramFolder = folder;
        media.SettingsFolder = folder;
        media.AutoScalePhoto = false;
        // Built once the document and media are filled. Tests that need other settings later
        // change them through context->Media.
        context = std::make_unique<TSceneContext>(document, media, random);
        context->Message = [this](const QString& text) { messages << text; };
    }

    QString Spot() const { return folder + QStringLiteral("Embellishment/Small bright spot.bmp"); }

    // Start and end zoom are equal, so the size stays at 0.1 unless a test switches on a random
    // zoom or a zoom change.
    TParticleOption Option(int set, int count) const
    {
        TParticleOption o;
        o.filename = Spot();
        o.Cnt = count;
        o.Set = set;
        o.StartZoomX = o.EndZoomX = 0.1f;
        o.StartZoomY = o.EndZoomY = 0.1f;
        return o;
    }

    QString folder;
    TEnhancedDocument document;
    TMediaLayerContext media;
    TSceneRandom random{42};
    std::unique_ptr<TSceneContext> context;
    QStringList messages;
};

// Compares the whole caption with case, so the expected names must be spelled exactly as the
// builder stores them.
int CountCaption(const TEnhancedDocument& document, const QString& caption)
{
    int n = 0;
    for (const TSprinkleEntry& e : document.Layers())
        n += e.Caption == caption ? 1 : 0;
    return n;
}

} // namespace

TEST_F(SceneBuildersTest, ParticleCountsOfOptionsAndPresets)
{
    AddParticleLayer(*context, Option(0, 0), 2, 0, 3, 0, QStringLiteral("p"));
    EXPECT_EQ(document.SprinkleCount(), 0);
    AddParticleLayer(*context, Option(0, 50), 2, 0, 3, 0, QStringLiteral("p"));
    EXPECT_EQ(document.SprinkleCount(), 50);
    // Layer numbers start at 1, so with 50 layers number 50 is the last one.
    EXPECT_EQ(document.Layer(50).Memo, QStringLiteral("p"));
    TParticleOption missing = Option(0, 5);
    missing.filename = folder + QStringLiteral("none.bmp");
    // A picture that does not exist adds nothing and leaves the 50 earlier layers in place.
    AddParticleLayer(*context, missing, 2, 0, 3, 0, QString());
    EXPECT_EQ(document.SprinkleCount(), 50);

    document.ClearLayers();
    AddPresetParticles(*context, 6, 0, QString(), 10, false, false, false, 720, false, false, 2, 0, 3, 0, {});
    // Ten particles over four pictures: 10 / 4 gives 2 each, and the last picture takes the
    // remainder, 10 - 3 * 2 = 4.
    const int petals[] = {2, 2, 2, 4};
    const char* names[] = {"Petal01.bmp", "Petal03.bmp", "Petal04.bmp", "Petal06.bmp"};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(CountCaption(document, QLatin1String(names[i])), petals[i]) << names[i];

    // For these presets the count argument is not the number of layers: asking for 3 is expected
    // to give 75.
    for (int preset = 5; preset <= 8; ++preset) {
        document.ClearLayers();
        AddPresetParticles(*context, 6, preset, Spot(), 3, false, false, false, 720, false, false, 2, 0, 3, 0, {});
        EXPECT_EQ(document.SprinkleCount(), 75) << preset;
    }
    document.ClearLayers();
    // A preset number above 19 adds no layers.
    AddPresetParticles(*context, 6, 20, Spot(), 3, false, false, false, 720, false, false, 2, 0, 3, 0, {});
    EXPECT_EQ(document.SprinkleCount(), 0);
}

TEST_F(SceneBuildersTest, ASizeInTheNameSizesEveryPreset)
{
    // End size of the particles in window fractions: presets 1-8 the size,
    // 9-17 three times it, 18 twice it, 19 a tenth.
    const QString dot = folder + QStringLiteral("Embellishment/dot_20x30_100.bmp");
    for (int preset = 1; preset <= 19; ++preset) {
        document.ClearLayers();
        AddPresetParticles(*context, 6, preset, dot, 2, false, false, false, 720, false, false, 2, 0, 3, 0, {});
        // Only a minimum is checked because presets differ in how many layers they make. It has to
        // be an ASSERT, since the next lines read layer 1.
        ASSERT_GE(document.SprinkleCount(), 2) << preset;
        const float factor = preset <= 8 ? 1.0f : preset <= 17 ? 3.0f : preset == 18 ? 2.0f : 0.1f;
        const TSprinkleRcd& r = document.Sprinkles(1);
        // For preset 9 the numbers are 3 * 20 / 800 = 0.075 across and 3 * 30 / 600 = 0.15 down.
        EXPECT_FLOAT_EQ(r.State[1]._ScaleXByWnd, factor * 20.0f / 800) << preset;
        EXPECT_FLOAT_EQ(r.State[1]._ScaleYByWnd, factor * 30.0f / 600) << preset;
        EXPECT_EQ(r.LayerID, 6);
        EXPECT_EQ(r.ScaleByWindow, 1);
        EXPECT_EQ(r.LoopStateS, 1);
    }
}

// The sizes and columns are drawn at random, so 200 particles are checked against limits instead
// of exact values.
TEST_F(SceneBuildersTest, SizesAndPointsStayInsideTheirRanges)
{
    TParticleOption o = Option(0, 200);
    o.RndZoom = 1;
    o.ZoomChange = 1;
    o.RndPosLen = 600;
    o.StartPos = 1000;
    o.StartPosRndLen = 100;
    o.EndPos = 200;
    AddParticleLayer(*context, o, 2, 0, 3, 0, {});
    ASSERT_EQ(document.SprinkleCount(), 200);
    for (int i = 1; i <= 200; ++i) {
        const TSprinkleRcd& r = document.Sprinkles(i);
        // The start size may shrink to a fifth of the 0.1 zoom, the end size to a third of it. The
        // 1e-6 margin absorbs float rounding at the limits.
        EXPECT_GE(r.ScaleX, 0.1f / 5 - 1e-6f);
        EXPECT_LE(r.ScaleX, 0.1f + 1e-6f);
        EXPECT_GE(r.State[1]._ScaleXByWnd, 0.1f / 3 - 1e-6f);
        EXPECT_LE(r.State[1]._ScaleXByWnd, 0.1f + 1e-6f);
        // One packed field holds both coordinates, in thousandths of the window, so 1000 is a full
        // window width or height.
        const TPackedPos start = UnpackPos(r.PosY);
        const TPackedPos end = UnpackPos(r.State[1]._PosY);
        // A strip 600 wide centred in 1000 leaves (1000 - 600) / 2 = 200 on each side, which gives
        // columns 200 to 799.
        EXPECT_GE(start.X, 200);           // c = 200, s < 600
        EXPECT_LT(start.X, 800);
        EXPECT_EQ(end.X, start.X);         // rising: the same column
        EXPECT_GE(start.Y, 1000);
        EXPECT_LT(start.Y, 1100);
        // EndPos is given as a positive distance and stored negated, so 200 becomes -200.
        EXPECT_EQ(end.Y, -200);
        EXPECT_EQ(r.StateCount, 2);
    }
}

// Ten keyframes make nine steps. States 1 to 8 all hold the same values, one step away from the
// start, and do not climb gradually; only state 9 carries the end values.
TEST_F(SceneBuildersTest, IntermediateKeyframesTakeOneStepFromTheStart)
{
    TParticleOption o = Option(3, 3);
    o.PartCnt = 10;
    o.XRc1 = 0;
    o.XRc2 = 900;
    o.StartAlpha = 10;
    o.EndAlpha = 100;
    o.TimeLen = 9000;
    // Without a random part the life is exactly 9000, so the step time can be compared for
    // equality.
    o.RndTimeLen = 0;
    AddParticleLayer(*context, o, 2, 0, 3, 0, {});
    ASSERT_EQ(document.SprinkleCount(), 3);
    for (int i = 1; i <= 3; ++i) {
        const TSprinkleRcd& r = document.Sprinkles(i);
        ASSERT_EQ(r.StateCount, 10);
        const int life = 9000;
        for (int k = 1; k <= 8; ++k) {
            const TSprinkleStateRcd& m = r.State[k];
            // The time is the length of one step, 9000 / 9 = 1000, and not a running total: state
            // 9 has the same value.
            EXPECT_EQ(m._Time, life / 9);
            // One ninth of the way: 10 + (100 - 10) / 9 = 20 for alpha, and 0 + 900 / 9 = 100 for
            // the angle below.
            EXPECT_EQ(m._Alpha, 20);
            EXPECT_EQ(m._XRc, 100);
            EXPECT_FLOAT_EQ(m._ScaleX, 1.0f);
            EXPECT_FLOAT_EQ(m._ScaleY, 1.0f);
            EXPECT_EQ(m._PosY, r.State[1]._PosY);
            EXPECT_EQ(m._Tween, 1);
        }
        EXPECT_EQ(r.State[9]._Time, life / 9);
        EXPECT_EQ(r.State[9]._Alpha, 100);
        EXPECT_EQ(r.State[9]._XRc, 900);
    }
}

TEST_F(SceneBuildersTest, SceneZeroOnlyMovesOnAndSetsTheScaling)
{
    TSceneOption o{};
    InitSceneOptions(0, o, folder);
    o.PicCnt = 4;
    o.ShowStyle = 2;
    int photo = 10;
    ASSERT_TRUE(BuildScene(*context, photo, 0, o));
    // The index moves by the full PicCnt, 10 + 4 = 14, although only photos 10 and 11 exist. The
    // scaling is written for those two, and photo 9 before them keeps its 100%.
    EXPECT_EQ(photo, 14);
    EXPECT_EQ(document.SprinkleCount(), 0);
    EXPECT_EQ(document.LV1[9].Scaling, QStringLiteral("100%"));
    EXPECT_EQ(document.LV1[10].Scaling, QStringLiteral("50%"));
    EXPECT_EQ(document.LV1[11].Scaling, QStringLiteral("50%"));
    EXPECT_EQ(document.PhotoUsedByScene[10], 0);
}

TEST_F(SceneBuildersTest, FrameSceneBuildsWithItsParticleRow)
{
    TSceneOption o{};
    InitSceneOptions(1, o, folder);
    o.PicCnt = 3;
    o.UseFrParticle = 1;
    o.FrParticleType = 1;
    o.FrParticleCnt = 7;
    ASSERT_TRUE(SetScenePath(o.FrParticleFilename, Spot()));
    int photo = 2;
    ASSERT_TRUE(BuildScene(*context, photo, 1, o)) << context->ErrorText.toStdString();
    EXPECT_EQ(photo, 5);
    EXPECT_EQ(CountCaption(document, QStringLiteral("Small bright spot.bmp")), 7);
    EXPECT_EQ(CountCaption(document, QStringLiteral("Frame008.bmp")), 1);
    // The particles come before the frame in the layer order, so layer 1 is a particle.
    const TSprinkleEntry& particle = document.Layer(1);
    EXPECT_EQ(particle.Memo, QStringLiteral("粒子效果"));
    EXPECT_EQ(particle.Rcd.ShowTime, PhotoAppearTiming(2));
    // The scene covers photos 2 to 4, the last being 2 + 3 - 1, so the particles leave together
    // with photo 4.
    EXPECT_EQ(particle.Rcd.HideTime, PhotoDisappearTiming(4));
    EXPECT_EQ(particle.Rcd.ShowTimeValue, 1000);
    EXPECT_TRUE(messages.isEmpty());
}

// Each case makes the build fail in a different way over layers that were already there. The
// filler count must come back unchanged, which shows that layers added before the failure are
// taken out again.
TEST_F(SceneBuildersTest, AFailedSceneLeavesTheDocumentAndPhotoIndexAsTheyWere)
{
    TSceneOption o{};
    InitSceneOptions(1, o, folder);
    o.PicCnt = 3;
    TSprinkleEntry filler;
    filler.Caption = QStringLiteral("filler");

    struct Case {
        const char* Name;
        int Prefill;
        bool Throw;
        bool RemoveFrame;
        QString Message;
    };
    const Case cases[] = {
        {"layer table full", SprinkleMax - 2, false, false, TooManySprinklesText(SprinkleMax)},
        {"exception in a layer", 5, true, false, QString()},
        {"missing material", 5, false, true, QStringLiteral("Did not find the file:\"Embellishment\\Frame008.bmp\"")},
    };
    for (const Case& c : cases) {
        document.ClearLayers();
        for (int i = 0; i < c.Prefill; ++i)
            ASSERT_TRUE(document.AddLayer(filler));
        messages.clear();
        // Particles are switched on only for the throwing case, so the other two fail on the layer
        // limit or the missing frame alone.
        o.UseFrParticle = c.Throw ? 1 : 0;
        o.FrParticleType = 1;
        o.FrParticleCnt = 3;
        const QString dot = folder + QStringLiteral("Embellishment/dot_20x30_100.bmp");
        ASSERT_TRUE(SetScenePath(o.FrParticleFilename, dot));
        context->Media.ActImageInfo = [&](const QString&, int&, int&, int&, int&) {
            if (c.Throw)
                throw std::runtime_error("broken picture");
        };
        const QString frame = folder + QStringLiteral("Embellishment/Frame008.bmp");
        if (c.RemoveFrame)
            QFile::rename(frame, frame + QStringLiteral(".away"));
        const std::vector<TPlaybackRow> rows = document.LV1;
        int photo = 4;
        EXPECT_FALSE(BuildScene(*context, photo, 1, o)) << c.Name;
        // The frame is put back before the checks, because a failing ASSERT below would leave the
        // test with the file still renamed.
        if (c.RemoveFrame)
            QFile::rename(frame + QStringLiteral(".away"), frame);
        EXPECT_EQ(photo, 4) << c.Name;
        EXPECT_EQ(document.SprinkleCount(), c.Prefill) << c.Name;
        ASSERT_EQ(messages.size(), 1) << c.Name;
        // A case without an expected text skips this comparison, but it must still raise exactly
        // one message, equal to ErrorText.
        if (!c.Message.isEmpty()) {
            EXPECT_EQ(messages.front(), c.Message) << c.Name;
        }
        EXPECT_EQ(context->ErrorText, messages.front()) << c.Name;
    }
}

TEST_F(SceneBuildersTest, MissingMaterialIsNamedOnce)
{
    // The path differs from the file on disk in case and in its separator and must still be found.
    // It must also stay silent, as the single message counted below belongs to the second call.
    EXPECT_TRUE(CheckMaterial(*context, QStringLiteral("embellishment\\frame008.BMP")));
    EXPECT_FALSE(CheckMaterial(*context, QStringLiteral("Embellishment\\Frame012.bmp")));
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages.front(),
              QStringLiteral("Did not find the materials you need:\"Embellishment\\Frame012.bmp\",Your \"Quorvel Zeviz "
                             "Udova Vavud\"  may be incomplete, please re-download and install the complete "
                             "\"Quorvel Zeviz Udova Vavud\"."));
}

TEST_F(SceneBuildersTest, FrameAndFlashScene)
{
    for (const char* name : {"Frame012.bmp", "Illuminant1.bmp", "Illuminant2.bmp"})
        ASSERT_TRUE(WritePicture(folder + QStringLiteral("Embellishment/") + QLatin1String(name), 100, 50));
    TSceneOption o{};
    InitSceneOptions(3, o, folder);
    int photo = 9;   // 3 photos asked, 3 left
    EXPECT_FALSE(BuildScene(*context, photo, 3, o));
    EXPECT_EQ(photo, 9);
    EXPECT_EQ(document.SprinkleCount(), 0);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages.front().startsWith(QStringLiteral("Did not find the materials you need:\"Embellishment\\Star1.bmp\"")));

    // The upper-case name must satisfy the lookup for Star1.bmp, also on a file system that
    // distinguishes case.
    ASSERT_TRUE(WritePicture(folder + QStringLiteral("Embellishment/STAR1.BMP"), 10, 10));
    o.PicCnt = 5;
    ASSERT_TRUE(BuildScene(*context, photo, 3, o)) << context->ErrorText.toStdString();
    // Five photos are asked for but only 9, 10 and 11 are left, so the index stops at 12. Scene
    // zero, in contrast, moves past the end of the list.
    EXPECT_EQ(photo, 12);
    ASSERT_EQ(document.SprinkleCount(), 6);
    // The order of the layers is part of the expectation: one frame, two lights, then three stars
    // as layers 4 to 6.
    const QStringList memos{"Frame", "Illuminant", "Illuminant", "Star", "Star", "Star"};
    for (int i = 1; i <= 6; ++i) {
        const TSprinkleEntry& e = document.Layer(i);
        EXPECT_EQ(e.Memo, memos.at(i - 1)) << i;
        EXPECT_EQ(e.Rcd.LayerID, 3) << i;
        EXPECT_EQ(e.Rcd.ShowTime, PhotoAppearTiming(9)) << i;
        EXPECT_EQ(e.Rcd.HideTime, PhotoDisappearTiming(11)) << i;
    }
    EXPECT_EQ(document.Sprinkles(1).AutoZoomEx, 1);
    const TSprinkleRcd& light = document.Sprinkles(2);
    // 50 * 0.8 is 40 px, and 40 / 800 is 0.05, stored as 50 thousandths.
    EXPECT_EQ(UnpackPos(light.PosY), (TPackedPos{1000, -50}));   // 50 px x 0.8 / 800 px
    EXPECT_EQ(light.StateCount, 2);
    EXPECT_EQ(light.State[1]._Time, 9000);
    EXPECT_EQ(UnpackPos(light.State[1]._PosY), (TPackedPos{-1000, 1000}));
    // Each star is shifted from its base point by a random 0 to 99 in both directions, so the
    // first one lands between 60 and 159.
    const TPackedPos origins[] = {{60, 60}, {660, 180}, {450, 660}};
    for (int k = 0; k < 3; ++k) {
        const TSprinkleRcd& star = document.Sprinkles(4 + k);
        const TPackedPos at = UnpackPos(star.PosY);
        EXPECT_GE(at.X, origins[k].X);
        EXPECT_LT(at.X, origins[k].X + 100);
        EXPECT_GE(at.Y, origins[k].Y);
        EXPECT_LT(at.Y, origins[k].Y + 100);
        EXPECT_GT(star.ZRc, -60);
        EXPECT_LT(star.ZRc, 60);
        // The first keyframe has to repeat the random starting angle of the layer itself.
        EXPECT_EQ(star.State[0]._ZRc, star.ZRc);
    }
    EXPECT_EQ(document.PhotoUsedByScene[10], 0);
}

TEST_F(SceneBuildersTest, TurningFlowersScene)
{
    for (const char* n : {"001", "005", "007", "012", "014", "019", "022", "026", "029", "034", "035"})
        ASSERT_TRUE(WritePicture(folder + QStringLiteral("Embellishment/Flowers%1.bmp").arg(QLatin1String(n)), 80, 60));
    TSceneOption o{};
    InitSceneOptions(4, o, folder);
    int photo = 0;
    ASSERT_TRUE(BuildScene(*context, photo, 4, o)) << context->ErrorText.toStdString();
    EXPECT_EQ(photo, 3);
    ASSERT_EQ(document.SprinkleCount(), 11);
    // A sample of the eleven layers, picked by number; a change in the order in which the scene
    // adds its flowers shows up here as a wrong caption.
    struct Row { int Layer; const char* Caption; int Type, PosX, Speed, Alpha; };
    for (const Row& r : {Row{1, "Flowers005.bmp", 1, PosBottomLeft, 30, 100}, Row{5, "Flowers001.bmp", 1, PosLeft, 60, 35},
                         Row{8, "Flowers007.bmp", 1, PosTop, -60, 35}, Row{9, "Flowers034.bmp", 0, PosCustom, 0, 100},
                         Row{11, "Flowers035.bmp", 0, PosCustom, 0, 100}}) {
        const TSprinkleEntry& e = document.Layer(r.Layer);
        EXPECT_EQ(e.Caption, QLatin1String(r.Caption)) << r.Layer;
        EXPECT_EQ(e.Rcd.Type, r.Type) << r.Layer;
        EXPECT_EQ(e.Rcd.PosX, r.PosX) << r.Layer;
        EXPECT_EQ(e.Rcd.ZRcSpeed, r.Speed) << r.Layer;
        EXPECT_EQ(e.Rcd.Alpha, r.Alpha) << r.Layer;
        EXPECT_EQ(e.Memo, QStringLiteral("Flowers"));
    }
    const TSprinkleRcd& f29 = document.Sprinkles(10);
    // An offset of -100 is exactly one picture width, and in the next line one picture height, so
    // the flower sits just outside the window at that end.
    EXPECT_EQ(UnpackPos(f29.PosY), (TPackedPos{-100, 1000}));            // 80 / 800
    EXPECT_EQ(UnpackPos(f29.State[0]._PosY), (TPackedPos{1000, -100}));  // 60 / 600
    EXPECT_EQ(f29.State[1]._ZRc, 180);
    EXPECT_EQ(UnpackPos(document.Sprinkles(11).State[0]._PosY), (TPackedPos{125, -100}));
}

TEST_F(SceneBuildersTest, FlowerFrameSceneAndItsMaskPath)
{
    // Writes the four pictures the scene needs below the given root. It is used twice, so that the
    // second build cannot fail because of a missing file.
    auto furnish = [](const QString& root) {
        return WritePicture(root + QStringLiteral("Background/pic012.jpg"), 80, 60)
            && WritePicture(root + QStringLiteral("Embellishment/Flowers027.bmp"), 40, 40)
            && WritePicture(root + QStringLiteral("Embellishment/Cloud.bmp"), 160, 60)
            && WritePicture(root + QStringLiteral("templet/FlowerMask.bmp"), 80, 60);
    };
    ASSERT_TRUE(furnish(folder));
    TSceneOption o{};
    InitSceneOptions(5, o, folder);
    int photo = 3;
    ASSERT_TRUE(BuildScene(*context, photo, 5, o)) << context->ErrorText.toStdString();
    EXPECT_EQ(photo, 6);
    ASSERT_EQ(document.SprinkleCount(), 4);
    const TSprinkleRcd& frame = document.Sprinkles(1);
    EXPECT_EQ(frame.UseMask, 1);
    EXPECT_EQ(frame.MaskFile.Get(), folder + QStringLiteral("templet/FlowerMask.bmp"));
    // The mask size is the length of the file in bytes, not its dimensions in pixels.
    EXPECT_EQ(frame.MaskSize, QFileInfo(folder + QStringLiteral("templet/FlowerMask.bmp")).size());
    EXPECT_EQ(frame.Alpha, 50);
    EXPECT_EQ(document.Sprinkles(2).StateCount, 4);
    EXPECT_EQ(document.Sprinkles(3).ShowEff, 1);
    EXPECT_EQ(document.Sprinkles(4).ShowEff, 0);
    EXPECT_EQ(UnpackPos(document.Sprinkles(4).PosY), (TPackedPos{1000, 100}));
    // The 160 px wide cloud picture takes 160 / 800 = 200 thousandths, so -200 is one full picture
    // width beyond the edge.
    EXPECT_EQ(UnpackPos(document.Sprinkles(4).State[1]._PosY), (TPackedPos{-200, 100}));

    // A mask path longer than its field is refused: the scene does not land.
    const QString deep = MakeTestDir(QStringLiteral("scenebuilders-") + QString(200, QLatin1Char('m'))) + QStringLiteral("/");
    ASSERT_TRUE(furnish(deep));
    context->Media.ProgramFolder = deep;
    messages.clear();
    photo = 0;
    EXPECT_FALSE(BuildScene(*context, photo, 5, o));
    EXPECT_EQ(photo, 0);
    // The four layers of the first, successful build are still there, and the refused one has
    // added none.
    EXPECT_EQ(document.SprinkleCount(), 4);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages.front().startsWith(QStringLiteral("The path is too long: ")));
}
