/*
 * Checks how scenes 19 to 37 turn a run of photos into layers and photo rows, with real files in a
 * test folder and twelve photos in the document. The fixture owns the document, the photo sizes,
 * the media settings and a seeded random source, and hands them to one TSceneContext. A scene test
 * prepares sizes, options and material files first, then calls BuildScene, which moves the photo
 * index past the run, and then reads back the layers (numbered from 1) and the photo rows
 * (numbered from 0). Tests that build several cases reset the document between them, since the
 * context stays bound to it. PhotoBox and the room scene's arithmetic are tested as plain
 * functions, and stored particle effects through AddParticleItemLayers.
 */
#include "scenes/ParticleBuilder.h"
#include "scenes/SceneBuilders19to37.h"

#include "enhanced/EnhancedTables.h"
#include "enhanced/ParticleLayers.h"
#include "enhanced/WizardHelpers.h"
#include "tests/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QImage>

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Writes a small file for tests that need it to exist; a short write counts as a failure, as the
// number of bytes written must equal the number given.
bool WriteFile(const QString& path, const QByteArray& bytes = QByteArray("stand-in"))
{
    // QFile creates the file but not its folders, so a first file in "Mask" or "templet/files"
    // would fail to open without this.
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Writes a white picture of the given size. The format is named explicitly, so the file is a BMP
// whatever its extension.
bool WritePicture(const QString& path, int w, int h)
{
    QDir().mkpath(QFileInfo(path).path());
    QImage image(w, h, QImage::Format_RGB888);
    image.fill(Qt::white);
    return image.save(path, "BMP");
}

// 4:3, the proportions of the fixture's 800 x 600 window: at 0.7 of the window's width such a
// photo also takes 0.7 of its height.
const QSize Landscape(800, 600);
const QSize Portrait(600, 800);

// The context is declared after the document, media and random source it is built from, so it is
// destroyed before them. Its callbacks capture the fixture itself, so a test may change the sizes
// or clear the messages after SetUp and the context sees it.
class SceneBuilders19to37Test : public ::testing::Test {
protected:
    // A failed ASSERT here ends SetUp and GoogleTest skips the test's body, so no test runs with
    // half of its material.
    void SetUp() override
    {
        // The closing slash matters: paths are made by plain joining, as folder + "Mask/...".
        folder = MakeTestDir(QStringLiteral("scenes19to37")) + QStringLiteral("/");
        // The mask that scene 20 puts on its photos; its path and its size in bytes are compared
        // there.
        ASSERT_TRUE(WritePicture(folder + QStringLiteral("Mask/Antialiasing.bmp"), 40, 30));
        ASSERT_TRUE(WritePicture(folder + QStringLiteral("Embellishment/Small bright spot.bmp"), 16, 12));
        // The four pictures of particle type 0, the petals.
        for (const char* name : {"Petal01.bmp", "Petal03.bmp", "Petal04.bmp", "Petal06.bmp"})
            ASSERT_TRUE(WritePicture(folder + QStringLiteral("Embellishment/") + QLatin1String(name), 16, 12));
        // Twelve photos with placeholder names; their sizes come from the callback below and not
        // from picture files.
        document.SetPhotos(QStringList(12, QStringLiteral("p")));
        sizes.assign(12, Landscape);
        media.SceneWindowWidth = 800;
        media.SceneWindowHeight = 600;
        media.ProgramFolder = folder;
        media.SettingsFolder = folder;
        media.AutoScalePhoto = false;
        // Looks the size up at the time of the call, so a test that sets sizes[3] later is heard.
        // An index outside the list gives an invalid QSize instead of reading past the vector.
        media.PhotoSize = [this](int i) { return i >= 0 && i < static_cast<int>(sizes.size()) ? sizes[i] : QSize(); };
        context = std::make_unique<TSceneContext>(document, media, random);
        // Messages are collected, so a test can count them and compare their text.
        context->Message = [this](const QString& text) { messages << text; };
    }

    // The scene's own defaults with the wanted photo count, and with background, frame and frame
    // particles switched off, so that the layers counted are those of the photos. A test that
    // wants the extras turns them on again.
    TSceneOption Option(int scene, int count) const
    {
        // Value-initialised, so a field that InitSceneOptions might leave alone is zero and not
        // chance.
        TSceneOption o{};
        InitSceneOptions(scene, o, folder);
        o.PicCnt = count;
        o.UseBkPic = 0;
        o.UseFrame = 0;
        o.UseFrParticle = 0;
        return o;
    }

    // Takes material names with backslashes, as the scenes name them, and turns these into slashes
    // to make real subfolders. A failed ASSERT leaves this helper but not the test that called it.
    void FurnishAll(std::initializer_list<const char*> names)
    {
        for (const char* name : names)
            ASSERT_TRUE(WriteFile(folder + QString::fromLatin1(name).replace(QLatin1Char('\\'), QLatin1Char('/'))));
    }

    // The photo rows a scene writes: duration, appear and hide duration.
    void ExpectClaimed(int photo, const char* duration, const char* appear, const char* hide, const char* where)
    {
        // A claimed photo has the scene's three times, the mask "Hidden", a lock and a use count
        // of 1. The index counts from 0, so photo 3 here is the one that captions call "Photo 4".
        const TPlaybackRow& row = document.LV1[static_cast<std::size_t>(photo)];
        EXPECT_EQ(row.Duration, QLatin1String(duration)) << where << " photo " << photo;
        EXPECT_EQ(row.ShowTM, QLatin1String(appear)) << where << " photo " << photo;
        EXPECT_EQ(row.HideTM, QLatin1String(hide)) << where << " photo " << photo;
        EXPECT_EQ(document.LV3[static_cast<std::size_t>(photo)].Mask, QStringLiteral("Hidden")) << where;
        EXPECT_TRUE(document.PhotoLocked(photo)) << where << " photo " << photo;
        EXPECT_EQ(document.PhotoUsedByScene[static_cast<std::size_t>(photo)], 1) << where;
    }

    // A photo outside the run keeps the values of a new row: five seconds, no mask and no lock.
    // Called for the neighbours of a run, it catches a scene that takes one photo too many.
    void ExpectUntouched(int photo, const char* where)
    {
        EXPECT_EQ(document.LV1[static_cast<std::size_t>(photo)].Duration, QStringLiteral("5 s")) << where;
        EXPECT_EQ(document.LV3[static_cast<std::size_t>(photo)].Mask, QStringLiteral("No mask")) << where;
        EXPECT_FALSE(document.PhotoLocked(photo)) << where;
    }

    QString folder;
    TEnhancedDocument document;
    // One size for each photo, under the same index as the document's rows.
    std::vector<QSize> sizes;
    TMediaLayerContext media;
    // The fixed seed makes a test's random tilts and effects the same at every run.
    TSceneRandom random{7};
    std::unique_ptr<TSceneContext> context;
    QStringList messages;
};

// The order is relied on by index: landscape, portrait, full landscape, full portrait. The file of
// a photo is at (full ? 2 : 0) + (portrait ? 1 : 0).
constexpr const char* Scene32Files[] = {"templet\\files\\f.qz3ds", "templet\\files\\f34.qz3ds",
                                        "templet\\files\\ffull.qz3ds", "templet\\files\\f34full.qz3ds"};
// Same order as the files of scene 32, so that one index rule serves both scenes.
constexpr const char* Scene33Files[] = {"templet\\files\\fex.qz3ds", "templet\\files\\fex34.qz3ds",
                                        "templet\\files\\fexfull.qz3ds", "templet\\files\\fex34full.qz3ds"};

} // namespace

TEST(PhotoBox, WorkedExamplesInAnEightBySixWindow)
{
    // F is the wanted share of the window's width, T the height share above which the cap C
    // replaces the height. ScaleX and ScaleY are shares of the window, ZoomX and ZoomY factors on
    // the photo's own pixels; equal zooms keep the photo's proportions.
    struct Case {
        int W, H;
        double F, T, C;
        double ScaleX, ScaleY, ZoomX, ZoomY;
    };
    // The capped row in full: 500 x 800 at 0.7 would be 0.7 x 800 / 500 = 1.12 of the height,
    // above 0.96, so the height becomes 0.9. That is 540 pixels, a zoom of 540 / 800 = 0.675, and
    // a width of 337.5 pixels or 0.421875 of the window.
    const Case cases[] = {
        // thumbnail of a 3:4 photo: its height f x H/W, under the test value
        {600, 800, 0.2, 0.36, 0.36, 0.15, 0.266667, 0.2, 0.2},
        // large 3:4 photo: 0.9333 is not above 0.96 and stays
        {600, 800, 0.7, 0.96, 0.9, 0.525, 0.933333, 0.7, 0.7},
        // a narrower photo passes 0.96 (1.12) and takes the cap 0.9
        {500, 800, 0.7, 0.96, 0.9, 0.421875, 0.9, 0.675, 0.675},
        // between 0.9 and 0.96 the value stays: 0.7 x 1.3 = 0.91
        {1000, 1300, 0.7, 0.96, 0.9, 0.525, 0.91, 0.42, 0.42},
        // landscape: f of the window's width, the height follows the aspect
        {800, 600, 0.7, 0.9, 0.9, 0.7, 0.7, 0.7, 0.7},
        {1600, 600, 0.2, 0.36, 0.36, 0.2, 0.1, 0.1, 0.1},
    };
    for (const Case& c : cases) {
        TPhotoBox box;
        // PhotoBox reports through its result whether there is a box, so the values are read after
        // a success.
        ASSERT_TRUE(PhotoBox(c.W, c.H, 800, 600, c.F, c.T, c.C, box)) << c.W << "x" << c.H;
        EXPECT_NEAR(box.ScaleX, c.ScaleX, 1e-4) << c.W << "x" << c.H << " f " << c.F;
        EXPECT_NEAR(box.ScaleY, c.ScaleY, 1e-4) << c.W << "x" << c.H << " f " << c.F;
        EXPECT_NEAR(box.ZoomX, c.ZoomX, 1e-4) << c.W << "x" << c.H << " f " << c.F;
        EXPECT_NEAR(box.ZoomY, c.ZoomY, 1e-4) << c.W << "x" << c.H << " f " << c.F;
    }
    TPhotoBox box;
    // A photo without width or a window without height has no proportions to work with: the result
    // is false, and the box is not looked at.
    EXPECT_FALSE(PhotoBox(0, 600, 800, 600, 0.7, 0.9, 0.9, box));
    EXPECT_FALSE(PhotoBox(800, 600, 800, 0, 0.7, 0.9, 0.9, box));
}

TEST(RoomScene, DurationsAddUpToSixtySixSeconds)
{
    // N photos share 66 seconds. Each is the appear time of every photo but the last, Last that of
    // the last one.
    struct Case { int N, Each, Last; };
    // Every photo needs two seconds beyond its appear time, and whole-second division leaves a
    // remainder for the last. Four photos: 66 / 4 gives 16, less 2 is 14; three of them use 48
    // seconds, so the last gets 66 - 48 - 2 = 16.
    for (const Case c : {Case{5, 11, 12}, Case{11, 4, 4}, Case{1, 64, 64}, Case{4, 14, 16}, Case{16, 2, 4}}) {
        const TRoomDurations d = RoomSceneDurations(c.N);
        EXPECT_EQ(d.Each, c.Each) << c.N;
        EXPECT_EQ(d.Last, c.Last) << c.N;
        // The rule to keep when the division is changed: for five photos, 4 x 13 + 12 + 2 = 66.
        EXPECT_EQ((c.N - 1) * (d.Each + 2) + d.Last + 2, 66) << c.N;
    }
}

TEST(RoomScene, OrientationChoice)
{
    // Choice 1 forces the wide form and 2 the upright one, whatever the photos are; 0 decides by
    // the run. Landscape is the number of landscape photos among the Run photos.
    struct Case { int Choice, Landscape, Run; bool Wide; };
    // The automatic choice needs more than half: 3 of 4 is wide, 2 of 4 is a tie and stays
    // upright. An empty run is upright too.
    for (const Case c : {Case{1, 0, 4, true}, Case{2, 4, 4, false}, Case{0, 2, 4, false}, Case{0, 3, 4, true},
                         Case{0, 1, 4, false}, Case{0, 0, 0, false}})
        EXPECT_EQ(RoomSceneLandscape(c.Choice, c.Landscape, c.Run), c.Wide)
            << c.Choice << " " << c.Landscape << "/" << c.Run;
}

// With background and frame on, two photos make six layers: the two shared ones first, then a
// thumbnail and a large image for each photo.
TEST_F(SceneBuilders19to37Test, ThumbnailAndLargeImage)
{
    // Two portraits of different proportions: the first stays under the height limit, the second
    // passes it and is capped.
    sizes[3] = Portrait;
    sizes[4] = QSize(500, 800);
    ASSERT_TRUE(WritePicture(folder + QStringLiteral("bk.bmp"), 80, 60));
    ASSERT_TRUE(WritePicture(folder + QStringLiteral("frame.bmp"), 80, 60));
    // Set1Value picks the thumbnail's corner and, with it, the effect by which the large photo
    // appears.
    struct Case { int Set1Value; int ThumbPlace; int ShowEff; };
    for (const Case c : {Case{1, PosBottomRight, 6}, Case{0, PosBottomLeft, 4}}) {
        document.SetPhotos(QStringList(12, QStringLiteral("p")));
        document.ClearLayers();
        TSceneOption o = Option(19, 2);
        o.Set1Value = c.Set1Value;
        // Option() switched both off; here they are wanted, and they come before the photo layers.
        o.UseBkPic = o.UseFrame = 1;
        ASSERT_TRUE(SetScenePath(o.BkPic, folder + QStringLiteral("bk.bmp")));
        ASSERT_TRUE(SetScenePath(o.Frame, folder + QStringLiteral("frame.bmp")));
        // Starting inside the album shows whether layers use the photo's index or its place in the
        // run: index 3 is the first of the run and is captioned "Photo 4".
        int photo = 3;
        ASSERT_TRUE(BuildScene(*context, photo, 19, o)) << context->ErrorText.toStdString();
        EXPECT_EQ(photo, 5);
        ASSERT_EQ(document.SprinkleCount(), 6);

        // The background spans the whole run, from the appearance of photo 3 to the disappearance
        // of photo 4.
        const TSprinkleEntry& bk = document.Layer(1);
        EXPECT_EQ(bk.Memo, QStringLiteral("Background"));
        EXPECT_EQ(bk.Rcd.AutoZoomEx, 1);
        EXPECT_EQ(bk.Rcd.LayerID, 0);
        EXPECT_EQ(bk.Rcd.ShowTime, PhotoAppearTiming(3));
        EXPECT_EQ(bk.Rcd.HideTime, PhotoDisappearTiming(4));
        const TSprinkleEntry& frame = document.Layer(2);
        EXPECT_EQ(frame.Memo, QStringLiteral("Frame"));
        EXPECT_EQ(frame.Rcd.LayerID, 5);
        EXPECT_EQ(frame.Rcd.AutoZoomEx, 1);

        // The thumbnail goes with its own photo, not with the run: both times belong to photo 3.
        // Its height is 0.2 x 800 / 600 = 0.2667 of the window, its width 0.2 x 600 / 800 = 0.15.
        const TSprinkleEntry& thumb = document.Layer(3);
        EXPECT_EQ(thumb.Memo, QStringLiteral("Photo 4 Thumbnail"));
        EXPECT_EQ(thumb.Rcd.PhotoID, 3);
        EXPECT_EQ(thumb.Rcd.LayerID, 4);
        EXPECT_EQ(thumb.Rcd.PosX, c.ThumbPlace);
        EXPECT_EQ(thumb.Rcd.Alpha, 80);
        EXPECT_EQ(thumb.Rcd.ScaleByWindow, 1);
        EXPECT_NEAR(thumb.Rcd.ScaleY, 0.2667, 1e-4);
        EXPECT_NEAR(thumb.Rcd.ScaleX, 0.15, 1e-4);
        EXPECT_NEAR(thumb.Rcd.ZoomX, 0.2, 1e-4);
        EXPECT_NEAR(thumb.Rcd.ZoomY, 0.2, 1e-4);
        EXPECT_EQ(thumb.Rcd.ShowTime, PhotoAppearTiming(3));
        EXPECT_EQ(thumb.Rcd.HideTime, PhotoDisappearTiming(3));

        // The same photo at 0.7: 0.7 x 800 / 600 = 0.9333, which is not above 0.96, so no cap
        // applies.
        const TSprinkleRcd& large = document.Sprinkles(4);
        EXPECT_EQ(document.Layer(4).Memo, QStringLiteral("Photo 4"));
        EXPECT_EQ(large.LayerID, 3);
        EXPECT_NEAR(large.ScaleY, 0.9333, 1e-4);
        EXPECT_EQ(large.ShowEff, c.ShowEff);
        EXPECT_EQ(large.HideEff, 1);
        EXPECT_EQ(large.ShowWithZ1, 1);
        EXPECT_EQ(large.HideWithZ1, 1);
        EXPECT_EQ(large.ShowEffTM, 1500);
        EXPECT_EQ(large.HideEffTM, 1500);
        // Layer 6 is the large image of the 500 x 800 photo, whose height of 1.12 is capped to
        // 0.9.
        EXPECT_NEAR(document.Sprinkles(6).ScaleY, 0.9, 1e-6);
        EXPECT_NEAR(document.Sprinkles(6).ScaleX, 0.421875, 1e-6);
        EXPECT_EQ(document.Sprinkles(6).ShowTime, PhotoAppearTiming(4));

        ExpectClaimed(3, "3 s", "1.5 s", "1.5 s", "scene 19");
        ExpectClaimed(4, "3 s", "1.5 s", "1.5 s", "scene 19");
        // The photos on either side of the run, 2 and 5, must not have been written.
        ExpectUntouched(2, "scene 19");
        ExpectUntouched(5, "scene 19");
    }
}

// Eight photos are asked for from index 10 of twelve, so the run is cut to photos 10 and 11.
TEST_F(SceneBuilders19to37Test, ARunNearTheEndTakesThePhotosThatAreLeft)
{
    // Scene 34 wants its four room files even when the full variant is not chosen; scene 32 needs
    // its full files only when it is.
    FurnishAll({Scene32Files[0], Scene32Files[1], "templet\\files\\room34.qz3ds", "templet\\files\\room43.qz3ds",
                "templet\\files\\room34full.qz3ds", "templet\\files\\room43full.qz3ds"});
    // Rows holds duration, appear and hide time, in the order ExpectClaimed takes them.
    struct Case { int Scene; const char* Rows[3]; };
    const Case cases[] = {
        {19, {"3 s", "1.5 s", "1.5 s"}},
        {20, {"3 s", "1 s", "1 s"}},
        {32, {"1.5 s", "7 s", "0.5 s"}},
        {34, {"1 s", "31 s", "1 s"}},   // two photos: d = 31, the last 31 + 66 - 66
    };
    for (const Case& c : cases) {
        const std::string where = "scene " + std::to_string(c.Scene);
        document.SetPhotos(QStringList(12, QStringLiteral("p")));
        document.ClearLayers();
        // Set again for each case, as BuildScene moves it to 12.
        int photo = 10;
        ASSERT_TRUE(BuildScene(*context, photo, c.Scene, Option(c.Scene, 8))) << where;
        EXPECT_EQ(photo, 12) << where;
        ExpectClaimed(10, c.Rows[0], c.Rows[1], c.Rows[2], where.c_str());
        ExpectClaimed(11, c.Rows[0], c.Rows[1], c.Rows[2], where.c_str());
        ExpectUntouched(9, where.c_str());
        // Past the last photo nothing is added and the index stays.
        const int layers = document.SprinkleCount();
        // Success and not an error: a scene with no photos left simply adds nothing.
        ASSERT_TRUE(BuildScene(*context, photo, c.Scene, Option(c.Scene, 3))) << where;
        EXPECT_EQ(photo, 12) << where;
        EXPECT_EQ(document.SprinkleCount(), layers) << where;
    }
}

// Scene 20 draws its tilts and effects at random, so the test checks ranges and the relations
// between fields in place of exact values.
TEST_F(SceneBuilders19to37Test, RotatedPhotosTiltInTurnAndTurnBack)
{
    sizes[1] = Portrait;
    int photo = 0;
    ASSERT_TRUE(BuildScene(*context, photo, 20, Option(20, 4))) << context->ErrorText.toStdString();
    EXPECT_EQ(photo, 4);
    ASSERT_EQ(document.SprinkleCount(), 4);
    for (int c = 0; c < 4; ++c) {
        const TSprinkleRcd& r = document.Sprinkles(c + 1);
        EXPECT_EQ(r.PhotoID, c);
        EXPECT_EQ(r.LayerID, 3);
        // Odd photos tilt the other way. Turning their sign round lets one range, 3 to 15, check
        // both the size and the direction.
        const int tilt = c % 2 ? -r.ZRc : r.ZRc;
        EXPECT_GE(tilt, 3) << c;
        EXPECT_LE(tilt, 15) << c;
        EXPECT_GE(r.ShowEff, 1);
        EXPECT_LE(r.ShowEff, 9);
        EXPECT_GE(r.HideEff, 1);
        EXPECT_LE(r.HideEff, 9);
        EXPECT_EQ(r.ShowWithZ2, 1);
        EXPECT_EQ(r.ShowWithZRc, 1);
        EXPECT_EQ(r.HideWithZRc, 1);
        EXPECT_EQ(r.HideWithZ1, 1);
        ASSERT_EQ(r.StateCount, 1);
        EXPECT_EQ(r.State[0]._Time, 3000);
        // The turn stored in the state is minus twice the first tilt: 10 goes with -20, and -10
        // with 20.
        EXPECT_EQ(r.State[0]._ZRc, -2 * r.ZRc);
        // The state repeats the starting zoom and window shares, so the photo keeps its size while
        // it turns.
        EXPECT_FLOAT_EQ(r.State[0]._ScaleX, r.ZoomX);
        EXPECT_FLOAT_EQ(r.State[0]._ScaleXByWnd, r.ScaleX);
        EXPECT_FLOAT_EQ(r.State[0]._ScaleYByWnd, r.ScaleY);
        EXPECT_EQ(r.State[0]._Tween, 1);
        EXPECT_EQ(r.UseMask, 1);
        EXPECT_EQ(r.MaskFile.Get(), folder + QStringLiteral("Mask/Antialiasing.bmp"));
        // The record carries the mask file's length in bytes beside its path, and the two must
        // belong to the same file.
        EXPECT_EQ(r.MaskSize, QFileInfo(folder + QStringLiteral("Mask/Antialiasing.bmp")).size());
        ExpectClaimed(c, "3 s", "1 s", "1 s", "scene 20");
    }
    EXPECT_NEAR(document.Sprinkles(1).ScaleX, 0.7, 1e-6);
    EXPECT_NEAR(document.Sprinkles(2).ScaleY, 0.9, 1e-6);   // 0.7 x 4/3 passes 0.9
    // The capped height of 0.9 is 540 pixels; the width is 540 x 600 / 800 = 405 pixels, or
    // 0.50625 of 800.
    EXPECT_NEAR(document.Sprinkles(2).ScaleX, 0.50625, 1e-6);

    // A mask path longer than its field is refused and the scene does not land.
    const QString deep = MakeTestDir(QStringLiteral("scenes19to37-") + QString(200, QLatin1Char('m'))) + QStringLiteral("/");
    // The mask does exist at the long path, so the refusal comes from the length and not from a
    // missing file.
    ASSERT_TRUE(WritePicture(deep + QStringLiteral("Mask/Antialiasing.bmp"), 4, 4));
    context->Media.ProgramFolder = deep;
    messages.clear();
    // Photo 6 lies outside the run of 0 to 3 built above, so its row is still new and any write to
    // it would show.
    photo = 6;
    EXPECT_FALSE(BuildScene(*context, photo, 20, Option(20, 2)));
    EXPECT_EQ(photo, 6);
    // Still the four layers of the first build: the refused scene has added none.
    EXPECT_EQ(document.SprinkleCount(), 4);
    ExpectUntouched(6, "long mask path");
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages.front().startsWith(QStringLiteral("The path is too long: ")));
}

TEST_F(SceneBuilders19to37Test, FrameScenesPickTheFileOfEachPhoto)
{
    // The second photo of each run is portrait, so every case has to pick two different files.
    sizes[1] = Portrait;
    FurnishAll({Scene32Files[0], Scene32Files[1], Scene32Files[2], Scene32Files[3], Scene33Files[0], Scene33Files[1],
                Scene33Files[2], Scene33Files[3]});
    // Files points to a table in the landscape, portrait, full landscape, full portrait order.
    // Slots is the number of 3D photo slots that carry the layer's one photo.
    struct Case {
        int Scene;
        bool Full;
        const char* const* Files;
        int Slots, HideEffTM;
        const char* Rows[3];
    };
    const Case cases[] = {
        {32, false, Scene32Files, 1, 100, {"1.5 s", "7 s", "0.5 s"}},
        {32, true, Scene32Files, 1, 100, {"1.5 s", "7 s", "0.5 s"}},
        {33, false, Scene33Files, 3, 1000, {"1.5 s", "5 s", "1 s"}},
        {33, true, Scene33Files, 3, 1000, {"1.5 s", "5 s", "1 s"}},
    };
    for (const Case& c : cases) {
        const std::string where = "scene " + std::to_string(c.Scene) + (c.Full ? " full" : "");
        document.SetPhotos(QStringList(12, QStringLiteral("p")));
        document.ClearLayers();
        TSceneOption o = Option(c.Scene, 2);
        o.Set2Checked = c.Full ? 1 : 0;
        int photo = 0;
        ASSERT_TRUE(BuildScene(*context, photo, c.Scene, o)) << where << context->ErrorText.toStdString();
        EXPECT_EQ(photo, 2) << where;
        ASSERT_EQ(document.SprinkleCount(), 2) << where;
        for (int k = 0; k < 2; ++k) {
            const TSprinkleRcd& r = document.Sprinkles(k + 1);
            // For the full variant, k = 0 gives index 2 and k = 1 gives index 3; for scene 32
            // these are ffull and f34full.
            const char* expected = c.Files[(c.Full ? 2 : 0) + (k == 1 ? 1 : 0)];   // photo 1 is portrait
            // The slash in front makes the whole file name count: without it "f.qz3ds" would also
            // match any name that ends in f.
            EXPECT_TRUE(document.Layer(k + 1).Caption.endsWith(
                QLatin1Char('/') + QString::fromLatin1(expected).section(QLatin1Char('\\'), -1)))
                << where << " photo " << k << " " << document.Layer(k + 1).Caption.toStdString();
            EXPECT_EQ(document.Layer(k + 1).Memo, QStringLiteral("Photo %1").arg(k + 1)) << where;
            EXPECT_EQ(r.ShowTime, PhotoAppearTiming(k)) << where;
            EXPECT_EQ(r.ShowTimeValue, 1) << where;
            EXPECT_EQ(r.HideTime, PhotoDisappearTiming(k)) << where;
            EXPECT_EQ(r.HideTimeValue, 10) << where;
            EXPECT_EQ(r.LayerID, 3) << where;
            EXPECT_EQ(r.ShowEffTM, 100) << where;
            EXPECT_EQ(r.HideEffTM, c.HideEffTM) << where;
            // Goes through the whole slot array, so that a slot set beyond the expected ones is
            // found. The photo number is compared in set slots.
            for (int slot = 0; slot < 16; ++slot) {
                EXPECT_EQ(r._3DPhotoSet[slot], slot < c.Slots ? 1 : 0) << where << " slot " << slot;
                if (slot < c.Slots) {
                    EXPECT_EQ(r._3DPhotoID[slot], k) << where << " slot " << slot;
                }
            }
            for (std::uint8_t set : r.TextReSet)
                EXPECT_EQ(set, 0) << where;
            ExpectClaimed(k, c.Rows[0], c.Rows[1], c.Rows[2], where.c_str());
        }
    }
}

TEST_F(SceneBuilders19to37Test, MissingThreeDMaterialNamesOneFileAndChangesNothing)
{
    // Present lists the files put in place for the case, Missing the one file the message must
    // name.
    struct Case {
        int Scene;
        bool Full;
        std::vector<const char*> Present;
        const char* Missing;   // nullptr: the scene builds
    };
    // With several files absent, the message names one: scene 32 without any material reports
    // f.qz3ds first. Scene 33 reports a missing full portrait file although full is off and the
    // photos are landscape.
    const Case cases[] = {
        {32, false, {}, "templet\\files\\f.qz3ds"},
        {32, false, {Scene32Files[0]}, "templet\\files\\f34.qz3ds"},
        {32, false, {Scene32Files[0], Scene32Files[1]}, nullptr},
        // the full variant a photo would use must be there too
        {32, true, {Scene32Files[0], Scene32Files[1]}, "templet\\files\\ffull.qz3ds"},
        {33, false, {Scene33Files[0], Scene33Files[1], Scene33Files[2]}, "templet\\files\\fex34full.qz3ds"},
        {34, false, {"templet\\files\\room34.qz3ds", "templet\\files\\room43.qz3ds", "templet\\files\\room34full.qz3ds"},
         "templet\\files\\room43full.qz3ds"},
        {35, false, {"Embellishment\\wall34.qz3ds"}, "Embellishment\\wall.qz3ds"},
        {37, false, {}, "Embellishment\\Rotate.qz3ds"},
        // a missing full file only turns the full choice off
        {36, true, {"Embellishment\\wall834.qz3ds", "Embellishment\\wall8.qz3ds"}, nullptr},
    };
    for (const Case& c : cases) {
        const std::string where = "scene " + std::to_string(c.Scene) + (c.Missing ? c.Missing : " builds");
        // Each case starts without 3D material, or files of the case before would satisfy the
        // check.
        QDir(folder + QStringLiteral("templet")).removeRecursively();
        // Removed by name, as the same folder holds the fixture's petals and bright spot.
        for (const char* name : {"wall34.qz3ds", "wall.qz3ds", "wall834.qz3ds", "wall8.qz3ds", "Rotate.qz3ds",
                                 "Rotate34.qz3ds", "wall8full.qz3ds", "wall834full.qz3ds"})
            QFile::remove(folder + QStringLiteral("Embellishment/") + QLatin1String(name));
        for (const char* name : c.Present)
            FurnishAll({name});
        document.SetPhotos(QStringList(12, QStringLiteral("p")));
        document.ClearLayers();
        messages.clear();
        TSceneOption o = Option(c.Scene, 3);
        o.Set2Checked = c.Full ? 1 : 0;
        int photo = 2;
        // The run would cover photos 2 to 4, so the index ends at 5 on success and stays at 2 on
        // refusal.
        const bool built = BuildScene(*context, photo, c.Scene, o);
        if (!c.Missing) {
            EXPECT_TRUE(built) << where;
            EXPECT_TRUE(messages.isEmpty()) << where;
            EXPECT_EQ(photo, 5) << where;
            // The full choice was on, but without wall8full.qz3ds the layer falls back to the
            // plain file and no message appears.
            if (c.Scene == 36) {
                EXPECT_TRUE(document.Layer(1).Caption.endsWith(QStringLiteral("wall8.qz3ds"))) << where;
            }
            continue;
        }
        // Material is a condition for the whole scene: a refusal leaves the index, the layers, the
        // rows and the use counts as they were.
        EXPECT_FALSE(built) << where;
        EXPECT_EQ(photo, 2) << where;
        EXPECT_EQ(document.SprinkleCount(), 0) << where;
        ExpectUntouched(2, where.c_str());
        EXPECT_EQ(document.PhotoUsedByScene[2], 0) << where;
        ASSERT_EQ(messages.size(), 1) << where;
        // The name in the message keeps its backslashes, as in the case table, and is not the path
        // on disk.
        EXPECT_EQ(messages.front(), MissingMaterialText(QString::fromLatin1(c.Missing))) << where;
    }
}

// These scenes put the whole run into one 3D layer with a slot for each photo, and the last
// photo's row has its own appear time.
TEST_F(SceneBuilders19to37Test, RoomAndRotatingScenesShowTheWholeRunInOneLayer)
{
    // The joined string is a temporary that lives until the call ends, long enough for FurnishAll
    // to read its characters.
    for (const char* name : {"room34", "room43", "room34full", "room43full"})
        FurnishAll({(std::string("templet\\files\\") + name + ".qz3ds").c_str()});
    for (const char* name : {"wall", "wall34", "wallfull", "wall34full", "wall8", "wall834", "wall8full",
                             "wall834full", "Rotate", "Rotate34", "Rotatefull", "Rotate34full"})
        FurnishAll({(std::string("Embellishment\\") + name + ".qz3ds").c_str()});
    // Count is what the option asks for and Taken what the scene uses; they differ when the slots
    // run out.
    struct Case {
        int Scene, Count, Set1Value;
        bool Full;
        int Portraits;        // the first photos of the run that are portrait
        const char* File;
        const char* Each;     // appear duration of every photo but the last
        const char* Last;
        const char* Duration;
        int Taken;            // photos the scene takes
    };
    // In the two automatic room cases, four photos with two portraits are a tie and get room34,
    // while one portrait leaves three landscape photos and gets room43.
    const Case cases[] = {
        {34, 5, 1, false, 0, "room43.qz3ds", "11 s", "12 s", "1 s", 5},
        {34, 11, 1, true, 0, "room43full.qz3ds", "4 s", "4 s", "1 s", 11},
        {34, 4, 0, false, 2, "room34.qz3ds", "14 s", "16 s", "1 s", 4},   // "Auto" tie: 3:4
        {34, 4, 0, false, 1, "room43.qz3ds", "14 s", "16 s", "1 s", 4},
        {34, 4, 2, true, 0, "room34full.qz3ds", "14 s", "16 s", "1 s", 4},
        {35, 4, 0, false, 4, "wall34.qz3ds", "1 s", "20 s", "3 s", 4},
        {36, 8, 1, true, 0, "wall8full.qz3ds", "1 s", "40 s", "3 s", 8},
        {37, 8, 2, false, 0, "Rotate34.qz3ds", "1 s", "40 s", "3 s", 8},
        // the 3D record has 16 photo slots
        {37, 20, 1, false, 0, "Rotate.qz3ds", "1 s", "40 s", "3 s", 16},
    };
    for (const Case& c : cases) {
        const std::string where = "scene " + std::to_string(c.Scene) + " " + c.File + " n " + std::to_string(c.Count);
        // Room for the whole run with a photo before and one after it. For a count of 20 there are
        // 22 photos, so it is the 16 slots that end the run and not the album.
        const int photos = std::max(12, c.Count + 2);
        document.SetPhotos(QStringList(photos, QStringLiteral("p")));
        document.ClearLayers();
        sizes.assign(static_cast<std::size_t>(photos), Landscape);
        // The run starts at photo 1, so the portraits are counted from there.
        for (int i = 0; i < c.Portraits; ++i)
            sizes[static_cast<std::size_t>(1 + i)] = Portrait;
        TSceneOption o = Option(c.Scene, c.Count);
        o.Set1Value = c.Set1Value;
        o.Set2Checked = c.Full ? 1 : 0;
        // Not 0, so that slot number and photo number differ and a mix-up of the two shows.
        int photo = 1;
        ASSERT_TRUE(BuildScene(*context, photo, c.Scene, o)) << where << context->ErrorText.toStdString();
        EXPECT_EQ(photo, 1 + c.Taken) << where;
        ASSERT_EQ(document.SprinkleCount(), 1) << where;
        const TSprinkleEntry& e = document.Layer(1);
        EXPECT_TRUE(e.Caption.endsWith(QLatin1String(c.File))) << where << " " << e.Caption.toStdString();
        // Captions count from 1: five photos from index 1 are "Photo 2-6".
        EXPECT_EQ(e.Memo, QStringLiteral("Photo 2-%1").arg(1 + c.Taken)) << where;
        EXPECT_EQ(e.Rcd.ShowTime, PhotoAppearTiming(1)) << where;
        // From index 1, the last photo taken has the index Taken.
        EXPECT_EQ(e.Rcd.HideTime, PhotoDisappearTiming(c.Taken)) << where;
        EXPECT_EQ(e.Rcd.ShowTimeValue, 1000) << where;
        EXPECT_EQ(e.Rcd.LayerID, 3) << where;
        EXPECT_EQ(e.Rcd.ShowEffTM, 1000) << where;
        EXPECT_EQ(e.Rcd.HideEffTM, 1000) << where;
        // Slot 0 holds photo 1, slot 1 photo 2 and so on; slots past the run stay unset.
        for (int slot = 0; slot < 16; ++slot) {
            EXPECT_EQ(e.Rcd._3DPhotoSet[slot], slot < c.Taken ? 1 : 0) << where << " slot " << slot;
            if (slot < c.Taken) {
                EXPECT_EQ(e.Rcd._3DPhotoID[slot], 1 + slot) << where;
            }
        }
        for (int k = 1; k < c.Taken; ++k)
            ExpectClaimed(k, c.Duration, c.Each, "1 s", where.c_str());
        // The last photo carries the longer time, 12 seconds against 11 for a room with five
        // photos.
        ExpectClaimed(c.Taken, c.Duration, c.Last, "1 s", where.c_str());
        // With 20 asked for and 16 taken, photo 17 is the first left alone.
        ExpectUntouched(1 + c.Taken, where.c_str());
    }
}

TEST_F(SceneBuilders19to37Test, StoredParticleEffectsAreBuiltAgainWithTheirMotion)
{
    // The effect as the particle command stores it and builds it at once.
    auto item = [this](int type, int count) {
        TParticleItem it;
        it.Option.filename = folder + QStringLiteral("Embellishment/Small bright spot.bmp");
        it.Option.Cnt = count;
        it.Option.Set = 5;   // what the dialog left; the preset decides
        it.Option.StartZoomX = it.Option.EndZoomX = 0.05f;
        it.Option.StartZoomY = it.Option.EndZoomY = 0.05f;
        it.Option.LayerID = 7;
        // The band is centred in the thousand: a length of 600 runs from 200 up to but not
        // including 800, the limits the checks below use.
        it.Option.RndPosLen = 600;
        it.Option.StartPos = 1000;
        // Start positions spread by up to 100 beyond 1000, so 1000 to 1099, or the same with a
        // minus sign for effects that come from the other side.
        it.Option.StartPosRndLen = 100;
        it.Option.EndPos = 1000;
        it.Option.EndPosRndLen = 100;
        it.Type = type;
        it.showtimeID = 4;
        it.showtimeValue = 500;
        it.hidetimeID = 9;
        it.hidetimeValue = 700;
        // A type outside the preset list gets an empty memo, as at() must not be asked for it.
        it.Memo = type >= 0 && type < ParticlePresetNames().size() ? ParticlePresetNames().at(type) : QString();
        return it;
    };
    // Where the particles of a motion start and end (packed thousandths):
    // a column of the band for rising and falling, a row for sideways.
    struct Case {
        // Start and End are plain function pointers, which the lambdas in the table can become
        // because they capture nothing.
        int Type;
        int Layers;
        bool (*Start)(TPackedPos);
        bool (*End)(TPackedPos);
    };
    // Types 20 and -1 must give no layers. Their null checks are not called, since the loop over
    // the layers does not run.
    const Case cases[] = {
        {1, 5, [](TPackedPos p) { return p.Y >= 1000 && p.Y < 1100 && p.X >= 200 && p.X < 800; },
         [](TPackedPos p) { return p.Y == -1000; }},
        {2, 5, [](TPackedPos p) { return p.Y <= -1000 && p.Y > -1100; }, [](TPackedPos p) { return p.Y >= 1000; }},
        {4, 5, [](TPackedPos p) { return p.X <= -1000 && p.Y >= 200 && p.Y < 800; },
         [](TPackedPos p) { return p.X >= 1000 && p.X < 1100; }},
        {13, 5, [](TPackedPos p) { return p == TPackedPos{0, 0}; },
         [](TPackedPos p) { return p.X >= 200 && p.X < 800 && p.Y >= 400; }},
        {18, 5, [](TPackedPos p) { return p == TPackedPos{2000, 2000}; }, [](TPackedPos) { return true; }},
        {20, 0, nullptr, nullptr},
        {-1, 0, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        document.ClearLayers();
        // Nothing is returned, so the layers that were added are the result to check.
        AddParticleItemLayers(*context, item(c.Type, 5));
        ASSERT_EQ(document.SprinkleCount(), c.Layers) << "type " << c.Type;
        for (int i = 1; i <= c.Layers; ++i) {
            const TSprinkleEntry& e = document.Layer(i);
            EXPECT_EQ(e.Memo, ParticlePresetNames().at(c.Type)) << c.Type;
            EXPECT_EQ(e.Rcd.ShowTime, 4);
            EXPECT_EQ(e.Rcd.ShowTimeValue, 500);
            EXPECT_EQ(e.Rcd.HideTime, 9);
            EXPECT_EQ(e.Rcd.HideTimeValue, 700);
            EXPECT_EQ(e.Rcd.LayerID, 7);
            // PosY holds both coordinates packed into one value, so it must be unpacked before X
            // and Y can be compared. The end of the motion is packed the same way in the second
            // state.
            EXPECT_TRUE(c.Start(UnpackPos(e.Rcd.PosY))) << "type " << c.Type << " start " << UnpackPos(e.Rcd.PosY).X
                                                       << "," << UnpackPos(e.Rcd.PosY).Y;
            EXPECT_TRUE(c.End(UnpackPos(e.Rcd.State[1]._PosY))) << "type " << c.Type;
        }
    }

    // Petals: a quarter of the count each, the last picture the remainder,
    // each at its own size in the window.
    document.ClearLayers();
    // Ten petals over four pictures: 10 / 4 gives 2 for each of the first three, and the last
    // takes 10 - 6 = 4.
    AddParticleItemLayers(*context, item(0, 10));
    struct Petal { const char* Name; int Count; int W, H; };
    // Runs on across the four pictures, so it also checks that their layers come in this order.
    int layer = 1;
    for (const Petal p : {Petal{"Petal01.bmp", 2, 45, 46}, Petal{"Petal03.bmp", 2, 43, 41}, Petal{"Petal04.bmp", 2, 35, 48},
                          Petal{"Petal06.bmp", 4, 85, 44}})
        for (int i = 0; i < p.Count; ++i, ++layer) {
            // Stops the test before a layer that does not exist would be read.
            ASSERT_LE(layer, document.SprinkleCount());
            EXPECT_EQ(document.Layer(layer).Caption, QLatin1String(p.Name)) << layer;
            // The size is given as a share of the 800 x 600 window: 45 / 800 wide and 46 / 600
            // high for the first petal.
            EXPECT_FLOAT_EQ(document.Sprinkles(layer).State[1]._ScaleXByWnd, p.W / 800.0f) << p.Name;
            EXPECT_FLOAT_EQ(document.Sprinkles(layer).State[1]._ScaleYByWnd, p.H / 600.0f) << p.Name;
        }
    EXPECT_EQ(document.SprinkleCount(), 10);

    // Built again from the stored item, the effect has the layers the particle
    // command made when it was added (the same random draws).
    for (int type : {0, 3, 9, 19}) {
        // The effect is built twice in separate documents, once by adding it and once from the
        // item that adding stored. Both random sources start from 99, so the layers agree only if
        // both ways draw the same numbers in the same order.
        TEnhancedDocument added;
        added.SetPhotos(QStringList(12, QStringLiteral("p")));
        TSceneRandom first(99);
        QString error;
        ASSERT_TRUE(AddParticleEffect(
            added, item(type, 9), folder, 800, 600,
            [&](TEnhancedDocument& doc, const TParticleLayerCall& call) {
                // A context is made for each layer around the document passed in, with the one
                // random source given to all of them.
                TSceneContext c(doc, media, first);
                AddParticleLayer(c, call.Option, call.ShowAt, call.ShowDelayMs, call.HideAt, call.HideDelayMs,
                                 call.Caption);
            },
            error));
        TEnhancedDocument loaded;
        loaded.SetPhotos(QStringList(12, QStringLiteral("p")));
        TSceneRandom second(99);
        TSceneContext c(loaded, media, second);
        // The item is taken from the added document's list and not made afresh, so a value lost in
        // storing would show as a difference.
        AddParticleItemLayers(c, added.ParticleList.front());
        ASSERT_EQ(loaded.SprinkleCount(), added.SprinkleCount()) << type;
        // Without this, two effects that both produced nothing would pass as equal.
        ASSERT_GT(loaded.SprinkleCount(), 0) << type;
        // The records are compared byte by byte, so each field counts, including those that no
        // other check here reads.
        for (int i = 1; i <= loaded.SprinkleCount(); ++i)
            EXPECT_EQ(std::memcmp(&loaded.Sprinkles(i), &added.Sprinkles(i), sizeof(TSprinkleRcd)), 0)
                << "type " << type << " layer " << i;
    }
}

TEST_F(SceneBuilders19to37Test, HiddenMaskTakesItsChooserPicture)
{
    // The chooser lists the masks folder by name (Antialiasing.bmp is the
    // fixture's); a picture beside the program is no mask.
    ASSERT_TRUE(WritePicture(folder + QStringLiteral("Mask/A.bmp"), 8, 8));
    // With the fixture's own mask the folder now holds A, Antialiasing and Hidden, in name order.
    ASSERT_TRUE(WritePicture(folder + QStringLiteral("Mask/Hidden.bmp"), 8, 8));
    ASSERT_TRUE(WritePicture(folder + QStringLiteral("MaskB.bmp"), 8, 8));
    // Index is the place in the chooser. The 12 passed in is the place of "No mask", and the
    // pictures of the folder follow from 13.
    struct Case { const char* Name; int Index; };
    // Names are matched without regard to case: "antialiasing" finds Antialiasing.bmp at 12 + 2 =
    // 14. A name that is not in the masks folder gives 0.
    for (const Case c : {Case{"No mask", 12}, Case{"A", 13}, Case{"antialiasing", 14}, Case{"hidden", 15},
                         Case{"MaskB", 0}})
        EXPECT_EQ(GetMaskIndex(folder, 12, QLatin1String(c.Name)), c.Index) << c.Name;
}
