// Layers the wizard makes itself: scrolling layers, particle effects, the frame
// and bubbles scene, and the timeline marks with the video layers' sound
// lengths.
#include "enhanced/EnhancedTables.h"
#include "enhanced/ParticleLayers.h"
#include "enhanced/PresetScenes.h"
#include "enhanced/ScrollingLayers.h"
#include "enhanced/TimelineMarks.h"
#include "platform/Folders.h"
#include "tests/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QImage>

#include <gtest/gtest.h>

#include <map>

namespace {

// Packed positions are compared as pairs, so that a failed check prints x and y instead of one
// large number.
std::pair<int, int> Pos(std::int32_t packed)
{
    const TPackedPos p = UnpackPos(packed);
    return {p.X, p.Y};
}

// Writes a plain picture in one colour. The result is false when the folder does not exist or Qt
// cannot write the format.
bool WritePicture(const QString& path, int w, int h, const char* format)
{
    QImage image(w, h, QImage::Format_RGB888);
    image.fill(Qt::cyan);
    return image.save(path, format);
}

} // namespace

TEST(ScrollingLayers, PositionTableOfTheExamples)
{
    struct Case {
        int Mode, Position, W, H, E;
        std::pair<int, int> PosY;
        std::pair<int, int> Key[4];
    };
    // Values are thousandths of an 800 x 600 window. In the first row the content runs along the
    // bottom at (600 - 60 - 32) / 600 = 847, from 1100 on the right to -510, which is its own
    // width of 500 plus 10 beyond the left edge. The last two keys lead it back below the window,
    // at 1010, where it is not seen.
    const Case cases[] = {
        {1, 1, 400, 60, 32, {1100, 1300}, {{1100, 847}, {-510, 847}, {-510, 1010}, {1010, 1010}}},
        {2, 4, 200, 100, 32, {-550, -467}, {{375, -467}, {375, 1000}, {-260, 1000}, {-260, -177}}},
        {0, 0, 400, 60, 32, {-800, -400}, {{-800, 53}, {1000, 53}, {1000, -110}, {-510, -110}}},
        {3, 3, 200, 100, 16, {-550, 1100}, {{730, 1100}, {730, -177}, {1010, -177}, {1010, 1010}}},
        {2, 1, 200, 100, 40, {-550, -467}, {{50, -467}, {50, 1000}, {-260, 1000}, {-260, -177}}},
    };
    for (const Case& c : cases) {
        // Modes 0 and 1 run across, to the right and to the left; modes 2 and 3 run down and up.
        // For position 4 in mode 2 the content is centred: (800 - 200) / 2 / 800 = 375.
        TScrollPositions out;
        ASSERT_TRUE(ScrollPositionTable(c.Mode, c.Position, c.W, c.H, c.E, 800, 600, out));
        EXPECT_EQ(Pos(out.PosY), c.PosY) << c.Mode << "/" << c.Position;
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(Pos(out.Key[static_cast<std::size_t>(k)]), c.Key[k]) << c.Mode << "/" << c.Position << " key " << k;
    }
    TScrollPositions out;
    // The modes go from 0 to 3; the next number is refused by the return value.
    EXPECT_FALSE(ScrollPositionTable(4, 0, 100, 100, 0, 800, 600, out));
    // A negative y packs and unpacks as the same pair.
    EXPECT_EQ(PackPosThousandths(375, -467), 375 * 65536 - 467);
}

TEST(ScrollingLayers, SpeedProposalAndSizeQuestion)
{
    // In these cases the proposal is a multiple of ten seconds and does not fall below 10, even
    // for a width of 0.
    for (auto [w, s] : {std::pair{2700, 20}, {1000, 10}, {1280, 10}, {3840, 30}, {0, 10}})
        EXPECT_EQ(MarqueeSpeedSeconds(w), s) << w;
    EXPECT_TRUE(ScrollContentLooksLarge(QStringLiteral("/p/a.png"), 600, 100, 800, 600));
    // A generated text picture is not questioned, though a picture of the same size is.
    EXPECT_FALSE(ScrollContentLooksLarge(QStringLiteral("/tmp/~Text3.bmp"), 600, 100, 800, 600));
    // 240 x 180 is exactly 30 percent of the window in both directions and still passes. One pixel
    // more in height, as in the next case, is enough for the question.
    EXPECT_FALSE(ScrollContentLooksLarge(QStringLiteral("/p/a.png"), 240, 180, 800, 600));
    EXPECT_TRUE(ScrollContentLooksLarge(QStringLiteral("/p/a.png"), 100, 181, 800, 600));
}

TEST(ScrollingLayers, ContentSizes)
{
    const QString dir = MakeTestDir(QStringLiteral("scrollsize"));
    QDir().mkpath(dir + QStringLiteral("/in_640x480"));
    // The numbers in the folder's name are a trap: a size may be read from the file name but not
    // from the path before it.
    ASSERT_TRUE(WritePicture(dir + QStringLiteral("/in_640x480/plain.png"), 31, 17, "PNG"));
    // Qt writes no GIF: ImageMagick makes one.
    ASSERT_EQ(RunProgram(QStringLiteral("convert"), {"-size", "30x20", "xc:red", dir + QStringLiteral("/anim.gif")}), 0);
    ASSERT_TRUE(WritePicture(dir + QStringLiteral("/photo.jpg"), 64, 48, "JPG"));
    ASSERT_TRUE(WriteTestFile(dir + QStringLiteral("/broken.png"), QByteArray("not a picture")));
    struct Case {
        QString File;
        int W, H;
    };
    // The ticker file does not exist, so its size can come only from its name. Unreadable, absent
    // and unknown files give 0 x 0.
    for (const Case& c : {Case{dir + "/ticker_800x60.png", 800, 60}, {dir + "/in_640x480/plain.png", 31, 17},
                          {dir + "/anim.gif", 30, 20}, {dir + "/photo.jpg", 64, 48}, {dir + "/broken.png", 0, 0},
                          {dir + "/missing.bmp", 0, 0}, {dir + "/notes.txt", 0, 0}, {dir + "/gone.mp4", 0, 0}}) {
        // Starting from -1 shows that the function itself writes the zeros and does not just leave
        // the variables alone.
        int w = -1, h = -1;
        GetFileWidthHeight(c.File, w, h);
        EXPECT_EQ(w, c.W) << c.File.toStdString();
        EXPECT_EQ(h, c.H) << c.File.toStdString();
    }
}

TEST(ScrollingLayers, TheLayerScrollsInALoopOfFourKeyframes)
{
    const QString dir = MakeTestDir(QStringLiteral("scrolllayer"));
    const QString file = dir + QStringLiteral("/ticker.png");
    ASSERT_TRUE(WritePicture(file, 400, 60, "PNG"));
    TEnhancedDocument document;
    document.SetPhotos({"a", "b"});
    TMediaLayerContext context;
    context.ProgramFolder = dir + QStringLiteral("/program/");
    TScrollRequest request;
    request.FileName = file;
    request.Width = 400;
    request.Height = 60;
    // The chosen speed becomes the time of the second keyframe, the run across the window. The
    // other three steps take 500 ms each.
    request.SpeedMs = 12500;
    request.LayerId = 6;
    QString error;
    ASSERT_EQ(AddScrollLayer(document, context, request, error), 1) << error.toStdString();
    const TSprinkleEntry& layer = document.Layer(1);
    EXPECT_EQ(layer.Caption, file);
    EXPECT_EQ(layer.Memo, QStringLiteral("Scrolling display"));
    EXPECT_EQ(layer.ShowTimeText, QStringLiteral("Specify a custom time"));
    const TSprinkleRcd& r = layer.Rcd;
    EXPECT_EQ(r.FromScene, 0);
    EXPECT_EQ(r.EdgeMargin, 32);
    EXPECT_EQ(r.PosX, PosCustom);
    // Mode, position and margin are not set in the request, and the outcome equals the first row
    // of the position table test: leftwards along the bottom with a margin of 32.
    EXPECT_EQ(Pos(r.PosY), (std::pair{1100, 1300}));
    EXPECT_EQ(r.ScaleByWindow, 1);
    EXPECT_EQ(r.LayerID, 6);
    // The scale is the content size over an 800 x 600 window: 400 / 800 and 60 / 600. The
    // keyframes repeat it in _ScaleXByWnd, while their plain scale stays at 1.
    EXPECT_FLOAT_EQ(r.ScaleX, 0.5f);
    EXPECT_FLOAT_EQ(r.ScaleY, 0.1f);
    EXPECT_EQ(r.DyBL, 1);
    EXPECT_EQ(r.StateCount, 4);
    EXPECT_EQ(r.LoopStateS, 1);
    EXPECT_EQ(r.ShowTimeValue, 10000);
    EXPECT_EQ(r.HideTimeValue, 100000);
    const int times[4] = {500, 12500, 500, 500};
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(r.State[k]._Time, times[k]);
        // Each keyframe repeats the layer's opacity; with another value the content would fade
        // while it scrolls.
        EXPECT_EQ(r.State[k]._Alpha, r.Alpha);
        EXPECT_EQ(r.State[k]._PosX, PosCustom);
        EXPECT_EQ(r.State[k]._Tween, 1);
        EXPECT_FLOAT_EQ(r.State[k]._ScaleX, 1.0f);
        EXPECT_FLOAT_EQ(r.State[k]._ScaleXByWnd, 0.5f);
    }
    EXPECT_EQ(Pos(r.State[1]._PosY), (std::pair{-510, 847}));

    // A width of 0 is what an unreadable file gives. The request is refused with a message, and no
    // layer is added.
    request.Width = 0;
    EXPECT_EQ(AddScrollLayer(document, context, request, error), 0);
    EXPECT_EQ(error, QStringLiteral("Unable to read the file contents! Please choose the correct format file."));
    EXPECT_EQ(document.SprinkleCount(), 1);
}

namespace {

class ParticleTest : public ::testing::Test {
protected:
    // The four petal pictures must exist, because the petal preset leaves out files it does not
    // find. A failing ASSERT here keeps the test body from running.
    void SetUp() override
    {
        programFolder = MakeTestDir(QStringLiteral("particles")) + QStringLiteral("/");
        QDir().mkpath(programFolder + QStringLiteral("Embellishment"));
        for (const char* name : {"Petal01.bmp", "Petal03.bmp", "Petal04.bmp", "Petal06.bmp"})
            ASSERT_TRUE(WritePicture(programFolder + QStringLiteral("Embellishment/") + QLatin1String(name), 8, 8, "BMP"));
    }

    // Builds the item through the dialog conversion, so it also carries the dialog's defaults.
    // EXPECT is used because ASSERT cannot stand in a function that returns a value.
    TParticleItem Item(int preset, int count)
    {
        TParticleDialogResult d;
        d.ComboBox1 = preset;
        d.SpinEdit[1] = count;
        d.Edit1 = QStringLiteral("/p/spark.bmp");
        TParticleItem item;
        QString error;
        EXPECT_TRUE(ParticleItemFromDialog(d, item, error));
        return item;
    }

    QString programFolder;
};

} // namespace

TEST_F(ParticleTest, PetalsShareTheCountAndTheLastTakesTheRest)
{
    const std::vector<TParticleLayerCall> calls = ParticleLayerCalls(Item(0, 18), programFolder, 800, 600);
    ASSERT_EQ(calls.size(), 4u);
    // 18 particles over four pictures give 18 / 4 = 4 each, and the last takes 18 - 3 * 4 = 6, so
    // the sum stays 18.
    const int counts[4] = {4, 4, 4, 6};
    const char* names[4] = {"Petal01.bmp", "Petal03.bmp", "Petal04.bmp", "Petal06.bmp"};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(calls[static_cast<std::size_t>(i)].Option.Cnt, counts[i]) << i;
        EXPECT_TRUE(calls[static_cast<std::size_t>(i)].Option.filename.endsWith(QLatin1String(names[i]))) << i;
        EXPECT_EQ(calls[static_cast<std::size_t>(i)].Option.Set, 1);
        EXPECT_EQ(calls[static_cast<std::size_t>(i)].Caption, QStringLiteral("Petals falling from the top"));
    }
    // Sizes in pixels are turned into fractions of the window, the width by 800 and the height by
    // 600.
    EXPECT_FLOAT_EQ(calls[3].Option.StartZoomX, 85.0f / 800);
    EXPECT_FLOAT_EQ(calls[3].Option.EndZoomY, 44.0f / 600);

    QFile::remove(programFolder + QStringLiteral("Embellishment/Petal03.bmp"));
    std::vector<int> left;
    for (const TParticleLayerCall& call : ParticleLayerCalls(Item(0, 18), programFolder, 800, 600))
        left.push_back(call.Option.Cnt);
    // The shares are not worked out again when a picture is gone: its 4 particles drop out and 14
    // remain.
    EXPECT_EQ(left, (std::vector<int>{4, 4, 6}));
}

TEST_F(ParticleTest, PresetsSetTheMotion)
{
    struct Case {
        int Preset;
        int Calls;
        int Set;
        int PartCnt;
    };
    // Presets 1, 5 and 17 give the motion one below their number. Presets 18 and 19 both use
    // motion 1 with a PartCnt of -1. A preset outside the list gives no layer call.
    for (const Case& c : {Case{1, 1, 0, 0}, {5, 1, 4, 0}, {17, 1, 16, 0}, {18, 1, 1, -1}, {19, 1, 1, -1},
                          {20, 0, 0, 0}, {-1, 0, 0, 0}}) {
        const std::vector<TParticleLayerCall> calls = ParticleLayerCalls(Item(c.Preset, 16), programFolder, 800, 600);
        // An ASSERT, because the first call is read below and must exist.
        ASSERT_EQ(static_cast<int>(calls.size()), c.Calls) << c.Preset;
        if (c.Calls) {
            EXPECT_EQ(calls[0].Option.Set, c.Set) << c.Preset;
            EXPECT_EQ(calls[0].Option.PartCnt, c.PartCnt) << c.Preset;
            EXPECT_EQ(calls[0].Option.filename, QStringLiteral("/p/spark.bmp"));
        }
    }
}

TEST_F(ParticleTest, TheStoredItemKeepsTheDialogsValues)
{
    TParticleDialogResult d;
    d.ComboBox1 = 5;
    d.SpinEdit[1] = 40;
    d.SpinEdit[10] = 98;
    d.SpinEdit[11] = -100;
    d.Edit2 = QStringLiteral("1.5");
    d.Edit3 = QStringLiteral("6.5");
    d.Edit4 = QStringLiteral("-2.5");
    d.Edit5 = QStringLiteral("0");
    d.ComboBox2 = 4;
    d.ComboBox3 = 1;
    d.CheckBox[2] = true;
    TParticleItem item;
    QString error;
    ASSERT_TRUE(ParticleItemFromDialog(d, item, error));
    // The stored item keeps the preset number as chosen, 5. The step down to motion 4 is made
    // later, when the layer call is built.
    EXPECT_EQ(item.Option.Set, 5);
    EXPECT_EQ(item.Option.Cnt, 40);
    // Times go from seconds to milliseconds, 1.5 to 1500, and positions are multiplied by ten, 98
    // to 980 and -100 to -1000.
    EXPECT_EQ(item.Option.TimeLen, 1500);
    EXPECT_EQ(item.Option.RndTimeLen, 6500);
    EXPECT_EQ(item.Option.RndPosLen, 980);
    EXPECT_EQ(item.Option.StartPos, -1000);
    EXPECT_EQ(item.Option.RndXRc, 1);
    EXPECT_EQ(item.showtimeID, 4);
    EXPECT_EQ(item.showtimeValue, -2500);
    EXPECT_EQ(item.hidetimeValue, 0);
    EXPECT_EQ(item.Memo, QStringLiteral("From the lower right corner of the particles move"));

    TEnhancedDocument document;
    std::vector<TParticleLayerCall> seen;
    // The adder is handed in by the caller, which lets this test collect the layer calls without
    // making layers.
    auto adder = [&](TEnhancedDocument&, const TParticleLayerCall& call) { seen.push_back(call); };
    ASSERT_TRUE(AddParticleEffect(document, item, programFolder, 800, 600, adder, error));
    ASSERT_EQ(document.ParticleListCount(), 1);
    EXPECT_EQ(document.ParticleList[0], item);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].Option.Set, 4);
    // The show time value of the item reaches the layer as its delay, sign included.
    EXPECT_EQ(seen[0].ShowDelayMs, -2500);

    d.Edit3 = QStringLiteral("x");
    EXPECT_FALSE(ParticleItemFromDialog(d, item, error));
    EXPECT_FALSE(error.isEmpty());
}

TEST_F(ParticleTest, AFullParticleListRefusesTheNextEffect)
{
    TEnhancedDocument document;
    // One place is left: the first effect fills it and the second must be refused.
    document.ParticleList.resize(ParticleListMax - 1);
    QString error;
    int calls = 0;
    auto adder = [&](TEnhancedDocument&, const TParticleLayerCall&) { ++calls; };
    EXPECT_TRUE(AddParticleEffect(document, Item(3, 5), programFolder, 800, 600, adder, error));
    EXPECT_EQ(document.ParticleListCount(), ParticleListMax);
    EXPECT_FALSE(AddParticleEffect(document, Item(3, 5), programFolder, 800, 600, adder, error));
    EXPECT_EQ(error, ParticleListFullText());
    EXPECT_EQ(document.ParticleListCount(), ParticleListMax);
    // The refused effect must not reach the adder, or its layers would exist without an entry in
    // the particle list.
    EXPECT_EQ(calls, 1);
}

namespace {

// Holds the frame and particle pictures of both scene variants and an album of 100 photos, so that
// a run of photos can hit the end of the album.
class FrameSceneTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        programFolder = MakeTestDir(QStringLiteral("framescene")) + QStringLiteral("/");
        QDir().mkpath(programFolder + QStringLiteral("Embellishment"));
        for (const char* name : {"Frame008.bmp", "Bubble.bmp", "Frame011.bmp", "Water droplets.bmp"})
            ASSERT_TRUE(WritePicture(programFolder + QStringLiteral("Embellishment/") + QLatin1String(name), 40, 30, "BMP"));
        document.SetPhotos(QStringList(100, QStringLiteral("p")));
    }

    QString programFolder;
    TEnhancedDocument document;
};

} // namespace

TEST_F(FrameSceneTest, ARunIsClippedToTheAlbumAndItsParticlesKeepTheirRanges)
{
    TSceneRandom random(7);
    int photo = 95;
    QString error;
    // The start photo counts from zero. Ten photos are asked for, but from 95 only five are left,
    // and photo moves on to 100, just past the last one used.
    ASSERT_TRUE(CreateScene1(document, programFolder, photo, 10, 0, random, error));
    EXPECT_EQ(photo, 100);
    // One frame for the whole run, then 3 to 6 bubbles for each of the five photos: 16 to 31
    // layers.
    ASSERT_GE(document.SprinkleCount(), 1 + 5 * 3);
    ASSERT_LE(document.SprinkleCount(), 1 + 5 * 6);
    const TSprinkleEntry& frame = document.Layer(1);
    EXPECT_EQ(frame.Caption, QStringLiteral("Frame008.bmp"));
    EXPECT_EQ(frame.ShowTimeText, QStringLiteral("When the 96th photo appear"));
    EXPECT_EQ(frame.HideTimeText, QStringLiteral("When the 100th photo disappear"));
    EXPECT_EQ(frame.Memo, QStringLiteral("Frame"));
    // Photo 96 appearing is 2 * 96 = 192, and photo 100 disappearing is 2 * 100 + 1 = 201. The
    // frame spans the whole run this way.
    EXPECT_EQ(frame.Rcd.ShowTime, 192);
    EXPECT_EQ(frame.Rcd.HideTime, 201);
    EXPECT_EQ(frame.Rcd.AutoZoomEx, 1);
    EXPECT_EQ(frame.Rcd.LayerID, 3);
    EXPECT_EQ(frame.Rcd.ImgW, 40);
    EXPECT_EQ(frame.Rcd.FromScene, 1);
    EXPECT_EQ(frame.Rcd.Size, static_cast<int>(QFile(programFolder + "Embellishment/Frame008.bmp").size()));

    std::map<int, int> perPhoto;
    for (int i = 2; i <= document.SprinkleCount(); ++i) {
        const TSprinkleEntry& layer = document.Layer(i);
        const TSprinkleRcd& r = layer.Rcd;
        EXPECT_EQ(layer.Caption, QStringLiteral("Bubble.bmp"));
        EXPECT_EQ(layer.Memo, QStringLiteral("Bubble"));
        EXPECT_EQ(layer.HideTimeText, QStringLiteral("Specify a custom time"));
        // The low half is read as a signed number here and through UnpackPos below; both ways must
        // agree for a negative y.
        EXPECT_EQ(static_cast<std::int16_t>(r.PosY & 0xFFFF), -190);
        const TPackedPos pos = UnpackPos(r.PosY);
        EXPECT_GE(pos.X, 0);
        EXPECT_LE(pos.X, 999);
        EXPECT_EQ(pos.Y, -190);
        EXPECT_GE(r.HideTimeValue, -3999);
        EXPECT_LE(r.HideTimeValue, -2000);
        // The show effect lasts as long as the hide value says with its sign turned: a bubble with
        // -2500 moves for 2500 ms.
        EXPECT_EQ(r.ShowEffTM, -r.HideTimeValue);
        EXPECT_EQ(r.HideDelay, r.HideTimeValue);
        EXPECT_EQ(r.ShowTimeValue, r.ShowDelay);
        EXPECT_GE(r.ShowTimeValue, -5999);
        EXPECT_LE(r.ShowTimeValue, 0);
        EXPECT_EQ(r.ShowEvent, r.ShowTime);
        EXPECT_EQ(r.ShowEff, 5);
        EXPECT_EQ(r.HideEff, 0);
        EXPECT_EQ(r.ShowWithAlpha, 1);
        EXPECT_EQ(r.HideWithAlpha, 0);
        EXPECT_GE(r.ZoomX, 0.5f);
        // The small tolerance is there because 1.199 has no exact float.
        EXPECT_LE(r.ZoomX, 1.199f + 1e-6f);
        EXPECT_EQ(r.ZoomX, r.ZoomY);
        // Turns the timing back into the photo counted from zero: 192 gives (192 - 2) / 2 = 95.
        ++perPhoto[(r.ShowTime - 2) / 2];
    }
    ASSERT_EQ(perPhoto.size(), 5u);
    for (auto [p, n] : perPhoto) {
        EXPECT_GE(p, 95);
        EXPECT_GE(n, 3);
        EXPECT_LE(n, 6);
    }

    // The same seed lays the same particles.
    TEnhancedDocument again;
    again.SetPhotos(QStringList(100, QStringLiteral("p")));
    // A fresh generator is needed, because the first one has moved on while laying its scene.
    TSceneRandom same(7);
    int photo2 = 95;
    ASSERT_TRUE(CreateScene1(again, programFolder, photo2, 10, 0, same, error));
    ASSERT_EQ(again.SprinkleCount(), document.SprinkleCount());
    // Whole records are compared, so a field left unset or filled from a source other than the
    // seed would show up here.
    for (int i = 1; i <= again.SprinkleCount(); ++i)
        EXPECT_EQ(std::memcmp(&again.Sprinkles(i), &document.Sprinkles(i), sizeof(TSprinkleRcd)), 0) << i;
}

TEST_F(FrameSceneTest, DropletsFallFromTheBottomRowAndMissingMaterialIsNamed)
{
    TSceneRandom random(3);
    int photo = 0;
    QString error;
    ASSERT_TRUE(CreateScene1(document, programFolder, photo, 2, 1, random, error));
    EXPECT_EQ(photo, 2);
    EXPECT_EQ(document.Layer(1).Caption, QStringLiteral("Frame011.bmp"));
    EXPECT_EQ(document.Layer(2).Caption, QStringLiteral("Water droplets.bmp"));
    // The droplets start at the bottom edge, 1000 thousandths down, where the bubbles of the other
    // variant start above the window at -190.
    EXPECT_EQ(UnpackPos(document.Sprinkles(2).PosY).Y, 1000);
    EXPECT_EQ(document.Sprinkles(2).ShowEff, 12);
    const int count = document.SprinkleCount();

    int end = 100;
    // With no photo left there is nothing to lay. The result is false, yet the message stays
    // empty, so callers can tell this from a real failure.
    EXPECT_FALSE(CreateScene1(document, programFolder, end, 5, 0, random, error));
    EXPECT_TRUE(error.isEmpty());
    EXPECT_EQ(end, 100);

    QFile::remove(programFolder + QStringLiteral("Embellishment/Water droplets.bmp"));
    photo = 10;
    // The absent picture must be noticed with nothing left behind: no frame without its droplets,
    // and the photo position stays where it was.
    EXPECT_FALSE(CreateScene1(document, programFolder, photo, 5, 1, random, error));
    EXPECT_EQ(error, QStringLiteral("Did not find the file:\"Embellishment\\Water droplets.bmp\""));
    EXPECT_EQ(photo, 10);
    EXPECT_EQ(document.SprinkleCount(), count);
}

TEST_F(FrameSceneTest, TheLayerTableIsNeverOverrun)
{
    TSprinkleEntry filler;
    // Two places are left, while twenty photos would need at least 1 + 20 * 3 layers. Adding has
    // to stop exactly at the limit.
    while (document.SprinkleCount() < SprinkleMax - 2)
        ASSERT_TRUE(document.AddLayer(filler));
    TSceneRandom random(1);
    int photo = 0;
    QString error;
    CreateScene1(document, programFolder, photo, 20, 0, random, error);
    EXPECT_EQ(document.SprinkleCount(), SprinkleMax);
}

TEST(ShippedMaterial, BothFrameScenesAndThePetalsFindTheirPictures)
{
    // This test reads the program's real folder and not a made one, so it fails when a picture is
    // left out of the installation.
    TEnhancedDocument document;
    document.SetPhotos(QStringList(4, QStringLiteral("p")));
    for (int variant : {0, 1}) {
        TSceneRandom random(static_cast<std::uint32_t>(variant));
        int photo = 0;
        QString error;
        EXPECT_TRUE(CreateScene1(document, ProgramFolder(), photo, 2, variant, random, error)) << error.toStdString();
        EXPECT_EQ(photo, 2);
        // The frame is stretched over the window: it must let the photo through.
        const QImage frame(ProgramFolder() + (variant ? "Embellishment/Frame011.bmp" : "Embellishment/Frame008.bmp"));
        ASSERT_FALSE(frame.isNull());
        // The centre must be fully transparent and the rim fully opaque. A bitmap that lost its
        // alpha channel would cover the photos.
        EXPECT_EQ(qAlpha(frame.pixel(frame.width() / 2, frame.height() / 2)), 0);
        EXPECT_EQ(qAlpha(frame.pixel(1, 1)), 255);
    }
    TParticleItem petals;
    petals.Option.Cnt = 18;
    // A petal picture that cannot be found is left out without an error, so the count of four is
    // the proof that all of them are there.
    EXPECT_EQ(ParticleLayerCalls(petals, ProgramFolder(), 800, 600).size(), 4u);
    // The masks must be 8 bit pictures with a colour table. A file that cannot be loaded has no
    // valid format and fails here too.
    for (const char* mask : {"Round", "Antialiasing"})
        EXPECT_EQ(QImage(ProgramFolder() + "Mask/" + mask + ".bmp").format(), QImage::Format_Indexed8) << mask;
}

TEST(TimelineMarks, PhotosAnimationsAndVideoLayers)
{
    TEnhancedDocument document;
    document.SetPhotos({"a", "b"});
    TTimelineOptions options;
    // By default a photo goes 6.5 s after it appears, and the next comes 1.5 s later: 0, 6.5, 8
    // and 8 + 6.5 = 14.5.
    EXPECT_EQ(AlbumTimelineMarks(document, options),
              (QStringList{"0 s(1th photo appear)", "6.5 s(1th photo disappear)", "8 s(2th photo appear)",
                           "14.5 s(2th photo disappear)"}));

    options.ShowStartAnimation = true;
    options.StartAnimation = QStringLiteral("/s/start.avi");
    options.StartAnimationMs = 3000;
    options.ShowEndAnimation = true;
    options.EndAnimation = QStringLiteral("/s/end.avi");
    // The 3000 ms of the start animation move every photo mark by 3 s. The end animation starts
    // together with the last photo's disappearance.
    EXPECT_EQ(AlbumTimelineMarks(document, options),
              (QStringList{"0 s(Start animation \"/s/start.avi\" start)", "3 s(1th photo appear)",
                           "9.5 s(1th photo disappear)", "11 s(2th photo appear)", "17.5 s(2th photo disappear)",
                           "17.5 s(End animation \"/s/end.avi\" start)"}));

    options = TTimelineOptions{};
    options.HideTogether = true;
    document.LV1[0].ShowTM = QStringLiteral("2 s");
    // The third mark is the second photo's appearance. With HideTogether and a show time of 2 s
    // for the first photo it falls at 7 s.
    EXPECT_EQ(AlbumTimelineMarks(document, options).at(2), QStringLiteral("7 s(2th photo appear)"));
    document.LV1[0].ShowTM = QStringLiteral("1.5 s");

    struct VideoCase {
        int ShowTime, ShowValue, HideTime, HideValue;
        QString Mark;
        int Length;
    };
    // The sound length is hide time plus hide effect minus show time. In the first case the layer
    // shows 500 ms before photo 2, at 8.5 s, and lasts 20000 + 1000 - 8500 = 12500 ms. In the
    // third, hide time 5 is photo 2 disappearing at 14.5 s. Hide time 0 sets no end.
    const VideoCase videos[] = {
        {4, -500, 1, 20000, "8.5 s(v.mp4 appear)", 20000 + 1000 - 8500},
        {3, 0, 0, 0, "6.5 s(v.mp4 appear)", SoundLengthUnbounded},
        {1, 2000, 5, 0, "2 s(v.mp4 appear)", 14500 + 1000 - 2000},
        {0, 0, 1, 4000, "0 s(v.mp4 appear)", 5000},
    };
    options = TTimelineOptions{};
    for (const VideoCase& v : videos) {
        TEnhancedDocument doc;
        doc.SetPhotos({"a", "b"});
        TSprinkleEntry e;
        e.Rcd.isVideo = 1;
        // The mark shows the bare file name, so the backslashes of a Windows path must be taken as
        // separators on this platform too.
        e.Rcd.VideoUrl.Set(QStringLiteral("C:\\clips\\v.mp4"));
        e.Rcd.ShowTime = v.ShowTime;
        e.Rcd.ShowTimeValue = v.ShowValue;
        e.Rcd.HideTime = v.HideTime;
        e.Rcd.HideTimeValue = v.HideValue;
        e.Rcd.HideEffTM = 1000;
        ASSERT_TRUE(doc.AddLayer(e));
        TSprinkleEntry still;
        // A video layer uses this field for its sound length. In a layer without video it holds
        // something else and must keep its value.
        still.Rcd._3DPhotoID[0] = 42;
        ASSERT_TRUE(doc.AddLayer(still));
        const QStringList marks = AlbumTimelineMarks(doc, options);
        // Four photo marks and one for the video; the still layer adds none.
        ASSERT_EQ(marks.size(), 5);
        EXPECT_EQ(marks.last(), v.Mark) << v.ShowTime;
        // AlbumTimelineMarks does more than return texts: it also writes the sound length into the
        // document's video layers.
        EXPECT_EQ(doc.Sprinkles(1)._3DPhotoID[0], v.Length) << v.ShowTime;
        EXPECT_EQ(doc.Sprinkles(2)._3DPhotoID[0], 42);
    }
}

TEST(EnhancedDocumentScenes, LocksAndSceneFlagsForEveryPhoto)
{
    TEnhancedDocument document;
    document.SetPhotos(QStringList(9000, QStringLiteral("p")));
    document.SetPhotoLock(8999, true);
    // Photos count from zero and the range runs past the album: 8990 + 20 = 9010 is cut at 9000.
    // The photo just before the range stays unmarked.
    document.MarkPhotosUsedByScene(8990, 20);
    EXPECT_TRUE(document.PhotoLocked(8999));
    EXPECT_FALSE(document.PhotoLocked(8998));
    // Asking about a photo outside the album is allowed and gives false.
    EXPECT_FALSE(document.PhotoLocked(9000));
    EXPECT_EQ(document.PhotoUsedByScene[8999], 1);
    EXPECT_EQ(document.PhotoUsedByScene[8989], 0);
    document.SetPhotoLock(9000, true);   // outside the album: ignored
    // The ignored call must not make the list grow, which has one entry for each photo.
    EXPECT_EQ(document.PhotoSceneLock.size(), 9000u);
}
