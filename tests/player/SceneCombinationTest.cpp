/*
 * Pins down the saved scene combination format and the small helpers around it: photo range texts,
 * screen and window sizes, preview timing and scene icons. The format tests build items with Item,
 * turn them into bytes with SceneCombinationBytes, patch or damage those bytes, and read them back
 * with ParseSceneCombination. The file tests send the same records through SaveSceneCombination
 * and LoadSceneCombination in a test folder. The layout numbers that recur are a 12-byte header
 * and 1668 bytes per item, of which 8 come before the option.
 */
#include "wizard/TForm21_Templet.h"
#include "enhanced/WizardWindowSize.h"
#include "scenes/SceneCombination.h"
#include "scenes/SceneIcons.h"
#include "scenes/ScenePreviewSchedule.h"

#include "tests/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>

namespace {

// Starts from a zeroed item with the scene's defaults, then sets the photo count without a range
// check, so a test can store counts the scene does not allow.
TSceneItem Item(int scene, int picCnt)
{
    TSceneItem item{};
    item.SceneIndex = scene;
    InitSceneOptions(scene, item.Option, QString());
    item.Option.PicCnt = picCnt;
    return item;
}

void PutU32At(QByteArray& bytes, int at, std::uint32_t v)
{
    // Low byte first, as the file stores its numbers: 10001 is 0x2711 and becomes 11 27 00 00. The
    // four bytes must already exist in the array.
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

} // namespace

// Compares with literal bytes because a round trip alone would still pass if writer and reader
// changed their layout together.
TEST(SceneItemRecord, GoldenBytesOfAFileWithOneItem)
{
    TSceneItem item{};
    item.SceneIndex = 5;
    item.Option.PicCnt = 7;
    item.Option.MaxPicCnt = 999;
    item.Option.Set1Items = 0xDEADBEEF;   // a live reference: never written
    item.Option.BackColor = 0x00FFFF;
    const QByteArray bytes = SceneCombinationBytes({item}, 7);
    ASSERT_EQ(bytes.size(), 12 + 1668);
    // The header holds four magic bytes, the item count 1 and the photos set 7. The item follows
    // with scene 5, four zero bytes and the start of the option, its photo count 7.
    EXPECT_EQ(bytes.left(24).toHex(' '), QByteArray("00 01 43 53 01 00 00 00 07 00 00 00 05 00 00 00 00 00 00 00 07 00 "
                                                     "00 00"));
    // Offsets inside the option: 8 + the option's own offset.
    EXPECT_EQ(bytes.mid(12 + 8 + 776, 4).toHex(), QByteArray("00000000"));
    // 999 is 0x3E7, so its low byte e7 comes first.
    EXPECT_EQ(bytes.mid(12 + 8 + 1048, 4).toHex(), QByteArray("e7030000"));
    EXPECT_EQ(bytes.mid(12 + 8 + 1608, 4).toHex(), QByteArray("ffff0000"));
}

TEST(SceneItemRecord, RoundTripKeepsEveryItemInOrder)
{
    std::vector<TSceneItem> items = {Item(34, 11), Item(6, 5), Item(21, 4)};
    items[1].Option.Set2Checked = 1;
    // A path outside ASCII shows that the text field keeps such characters through the bytes.
    ASSERT_TRUE(SetScenePath(items[2].Option.BkPic, QStringLiteral("/backgrounds/天空.jpg")));
    std::vector<TSceneItem> back;
    int photosSet = -1;
    ASSERT_TRUE(ParseSceneCombination(SceneCombinationBytes(items, 20), back, photosSet));
    EXPECT_EQ(photosSet, 20);
    ASSERT_EQ(back.size(), items.size());
    // Compares whole records, so any field lost on the way shows up. This works only while the
    // items hold no live reference, because Set1Items comes back as 0.
    for (std::size_t i = 0; i < items.size(); ++i)
        EXPECT_EQ(std::memcmp(&back[i], &items[i], sizeof(TSceneItem)), 0) << i;
    EXPECT_EQ(back[2].Option.BkPic.Get(), QStringLiteral("/backgrounds/天空.jpg"));
}

TEST(SceneCombinationFile, BadBytesAreRefusedAndChangeNothing)
{
    // Two items make 12 + 2 x 1668 = 3348 bytes, the undamaged base for the cases below.
    const QByteArray good = SceneCombinationBytes({Item(3, 2), Item(12, 8)}, 10);
    struct Case {
        const char* What;
        std::function<void(QByteArray&)> Damage;
    };
    // The size must match the count exactly, in both directions. The count 10001 also disagrees
    // with the size here, so this case alone does not prove the limit; the ten thousand item test
    // does. Scene 38 sits in the second item, at byte 12 + 1668 = 1680, so the first item is good
    // and must still not reach the caller.
    const Case cases[] = {
        {"empty", [](QByteArray& b) { b.clear(); }},
        {"header only cut", [](QByteArray& b) { b.truncate(11); }},
        {"other magic", [](QByteArray& b) { b[3] = 0x54; }},
        {"one byte short", [](QByteArray& b) { b.chop(1); }},
        {"one byte more", [](QByteArray& b) { b.append('\0'); }},
        {"count above the items", [](QByteArray& b) { PutU32At(b, 4, 3); }},
        {"count below the items", [](QByteArray& b) { PutU32At(b, 4, 1); }},
        {"count past the limit", [](QByteArray& b) { PutU32At(b, 4, 10001); }},
        {"scene 38", [](QByteArray& b) { PutU32At(b, 12 + 1668, 38); }},
        {"scene -1", [](QByteArray& b) { PutU32At(b, 12, 0xFFFFFFFF); }},
    };
    for (const Case& c : cases) {
        QByteArray bytes = good;
        c.Damage(bytes);
        // Recognisable old values: a refused parse has to leave both outputs as they were.
        std::vector<TSceneItem> items = {Item(0, 1)};
        int photosSet = 99;
        EXPECT_FALSE(ParseSceneCombination(bytes, items, photosSet)) << c.What;
        ASSERT_EQ(items.size(), 1u) << c.What;
        EXPECT_EQ(items[0].SceneIndex, 0) << c.What;
        EXPECT_EQ(photosSet, 99) << c.What;
    }
}

TEST(SceneCombinationFile, PhotoCountsAreKeptToTheScenesRange)
{
    struct Case { int Scene; int Stored; int Read; };
    // The range depends on the scene: 5000 is cut to 999 in scene 6 but to 11 in scene 34, and 12
    // to 4 in scene 35. Zero and negative counts rise to 1, and the 3 of scene 36 is within range
    // and stays.
    const Case cases[] = {{6, 0, 1}, {6, -5, 1}, {6, 5000, 999}, {34, 5000, 11}, {35, 12, 4}, {36, 3, 3}};
    std::vector<TSceneItem> stored;
    for (const Case& c : cases)
        stored.push_back(Item(c.Scene, c.Stored));
    stored[0].Option.Set1Items = 0x12345678;
    QByteArray bytes = SceneCombinationBytes(stored, 0);
    // The writer stores zero here whatever the item holds, so the value has to be planted in the
    // bytes: header 12, item start 8, field 776. The reader must clear it, since a stored
    // reference means nothing after loading.
    PutU32At(bytes, 12 + 8 + 776, 0x12345678);   // a reference some writer left in
    std::vector<TSceneItem> read;
    int photosSet = 0;
    ASSERT_TRUE(ParseSceneCombination(bytes, read, photosSet));
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(read[i].Option.PicCnt, cases[i].Read) << cases[i].Scene << " " << cases[i].Stored;
    EXPECT_EQ(read[0].Option.Set1Items, 0u);
}

TEST(SceneCombinationFile, TenThousandItemsLoadOneMoreIsRefused)
{
    const QString dir = MakeTestDir(QStringLiteral("scenecombination"));
    const QString most = dir + QStringLiteral("/most.qzalbumScenes");
    const QString over = dir + QStringLiteral("/over.qzalbumScenes");
    // 10000 is the largest count that loads. The limit belongs to the reader only: saving 10001
    // items succeeds, which gives a well-formed file whose count is its sole defect.
    std::vector<TSceneItem> items(10000, Item(0, 1));
    QString error;
    ASSERT_TRUE(SaveSceneCombination(most, items, 10000, error)) << error.toStdString();
    items.push_back(Item(0, 1));
    ASSERT_TRUE(SaveSceneCombination(over, items, 10001, error)) << error.toStdString();
    EXPECT_EQ(QFileInfo(over).size(), 12 + 10001LL * 1668);

    std::vector<TSceneItem> read;
    int photosSet = 0;
    ASSERT_TRUE(LoadSceneCombination(most, read, photosSet, error));
    EXPECT_EQ(read.size(), 10000u);
    EXPECT_EQ(photosSet, 10000);
    // Cleared so that the text checked next must come from this load.
    error.clear();
    EXPECT_FALSE(LoadSceneCombination(over, read, photosSet, error));
    EXPECT_EQ(error, QStringLiteral("Loading scene failed!"));
    // The failed load keeps the 10000 items read before it.
    EXPECT_EQ(read.size(), 10000u);
    EXPECT_FALSE(LoadSceneCombination(dir + QStringLiteral("/missing.qzalbumScenes"), read, photosSet, error));
}

TEST(SceneCombinationFile, SaveReplacesTheOldFileWholeOrReportsTheFailure)
{
    const QString dir = MakeTestDir(QStringLiteral("scenecombination_save"));
    const QString file = dir + QStringLiteral("/set.qzalbumScenes");
    // The old file is far longer than the new one of 12 + 1668 = 1680 bytes, so a save that wrote
    // over it without cutting it would leave a tail and fail the comparison.
    ASSERT_TRUE(WriteTestFile(file, QByteArray(50000, 'x')));
    QString error;
    ASSERT_TRUE(SaveSceneCombination(file, {Item(7, 6)}, 6, error));
    EXPECT_EQ(ReadTestFile(file), SceneCombinationBytes({Item(7, 6)}, 6));
    // Nothing beside it is left behind.
    EXPECT_EQ(QDir(dir).entryList(QDir::Files).size(), 1);

    EXPECT_FALSE(SaveSceneCombination(dir + QStringLiteral("/no/such/folder/set.qzalbumScenes"), {Item(7, 6)}, 6,
                                      error));
    EXPECT_FALSE(error.isEmpty());
    // A folder of that name is not replaced.
    QDir().mkpath(dir + QStringLiteral("/taken.qzalbumScenes"));
    // Emptied again so that this failure has to set its own message.
    error.clear();
    EXPECT_FALSE(SaveSceneCombination(dir + QStringLiteral("/taken.qzalbumScenes"), {Item(7, 6)}, 6, error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_TRUE(QFileInfo(dir + QStringLiteral("/taken.qzalbumScenes")).isDir());
}

TEST(SceneCombinationTexts, RangesSummaryAndParticleLoad)
{
    // The second argument counts photos used by earlier scenes, and the text counts from 1: after
    // 11 used photos, 4 more are numbers 12 to 15.
    EXPECT_EQ(ScenePhotoRangeText(6, 0, 20), QStringLiteral("6 (1-6/20)"));
    EXPECT_EQ(ScenePhotoRangeText(4, 11, 20), QStringLiteral("4 (12-15/20)"));
    EXPECT_EQ(ScenePhotoSummaryText(20, 15),
              QStringLiteral("A total 20 photos,15 Has been set, The remaining 5 can be used to add scenes (of course "
                             "also can no longer add scenes)"));
    std::vector<TSceneItem> items = {Item(1, 10), Item(2, 20)};
    // The particles make 300 + 2670 = 2970, and the photo counts 10 and 20 bring the load to 3000.
    items[0].Option.FrParticleCnt = 300;
    items[1].Option.FrParticleCnt = 2670;
    EXPECT_EQ(SceneParticleLoad(items), 3000);
}

TEST(SceneCombinationScreen, WideScreensPreselectSixteenByNine)
{
    struct Case { QSize Screen; bool Wide; };
    // At a width of 2000 the exact 16:9 height is 1125. Heights 20 away, 1105 and 1145, still
    // count as wide; 1104 and 1146 do not. An empty size must give false.
    for (const Case& c : {Case{{1920, 1080}, true}, Case{{1280, 1024}, false}, Case{{1366, 768}, true},
                          Case{{2000, 1105}, true}, Case{{2000, 1104}, false}, Case{{2000, 1145}, true},
                          Case{{2000, 1146}, false}, Case{{0, 0}, false}})
        EXPECT_EQ(IsWideScreenRatio(c.Screen), c.Wide) << c.Screen.width() << "x" << c.Screen.height();
}

TEST(SceneCombinationScreen, TemplateWindowSizes)
{
    struct Case { bool Wide, Video, Scale2160; QSize Screen, Reference, Window; };
    // Without video the sizes follow the screen: 1024 wide gives 1024 x 9 / 16 = 576 high, and
    // 2560 x 1440 is capped at 1920 x 1080. The window can be smaller than the reference, as 1600
    // x 900 on a 1920 x 1080 screen. With video the screen plays no part, and both sizes are the
    // output size.
    const Case cases[] = {
        {true, false, false, {1920, 1080}, {1920, 1080}, {1600, 900}},
        {true, false, false, {2560, 1440}, {1920, 1080}, {1920, 1080}},
        {true, false, false, {1024, 768}, {1024, 576}, {1024, 576}},
        {true, true, false, {1024, 768}, {1920, 1080}, {1920, 1080}},
        {true, true, true, {1024, 768}, {3840, 2160}, {3840, 2160}},
        {false, false, false, {1280, 1024}, {1280, 960}, {960, 720}},
        {false, false, false, {960, 720}, {960, 720}, {800, 600}},
        {false, true, false, {960, 720}, {1440, 1080}, {1440, 1080}},
    };
    for (const Case& c : cases) {
        const TTempletWindowSize s = TempletWindowSize(c.Wide, c.Video, c.Scale2160, c.Screen);
        EXPECT_EQ(s.Reference, c.Reference) << c.Screen.width() << " wide " << c.Wide << " video " << c.Video;
        EXPECT_EQ(s.Window, c.Window) << c.Screen.width() << " wide " << c.Wide << " video " << c.Video;
    }
}

TEST(ScenePreviewSchedule, EventsOfEachSceneTypeComeOnTime)
{
    // (time since the start, hiding?, photo counter): the events the window
    // sends, each checked one millisecond early (nothing yet) and on time.
    struct Step { int AtMs; bool Hiding; int Photo; };
    struct Case { int Type; std::vector<Step> Steps; };
    // Hiding lasts 1000 ms in these cases, and the photo counter goes up when it ends: type 7
    // hides photo 1 at 50 and shows photo 2 at 1050. Types differ in the first wait and in how
    // long a photo stays.
    const Case cases[] = {
        {7, {{50, true, 1}, {1050, false, 2}, {6050, true, 2}, {7050, false, 3}}},
        {1, {{1000, true, 1}, {2000, false, 2}, {3000, true, 2}}},
        {4, {{50, true, 1}, {1050, false, 2}, {3050, true, 2}}},
        {6, {{3000, true, 1}, {4000, false, 2}, {7000, true, 2}}},
        {12, {{50, true, 1}, {1050, false, 2}, {6050, true, 2}}},
    };
    for (const Case& c : cases) {
        TScenePreviewSchedule schedule;
        // A start other than zero shows that times are counted from Start and not from the clock's
        // zero.
        const std::int32_t start = 100000;
        ASSERT_TRUE(schedule.Start(c.Type, start)) << c.Type;
        for (const Step& s : c.Steps) {
            TScenePreviewEvent e;
            // The early call must not use up the event, because the same schedule has to deliver
            // it one millisecond later.
            EXPECT_FALSE(schedule.Tick(start + s.AtMs - 1, e)) << c.Type << " at " << s.AtMs;
            ASSERT_TRUE(schedule.Tick(start + s.AtMs, e)) << c.Type << " at " << s.AtMs;
            EXPECT_EQ(e.Hiding, s.Hiding) << c.Type << " at " << s.AtMs;
            EXPECT_EQ(e.PhotoIndex, s.Photo) << c.Type << " at " << s.AtMs;
        }
    }
    // Types just outside 1 to 12 are refused, and a schedule that did not start stays silent
    // however late it is asked.
    for (int type : {0, 13, -1}) {
        TScenePreviewSchedule schedule;
        EXPECT_FALSE(schedule.Start(type, 0)) << type;
        TScenePreviewEvent e;
        EXPECT_FALSE(schedule.Tick(100000, e)) << type;
    }
}

TEST(SceneIcons, IconsAndPreviewsFromTheMaterialOrTheirStandIns)
{
    const QString root = MakeTestDir(QStringLiteral("scene_icons")) + QLatin1Char('/');
    QDir().mkpath(root + QStringLiteral("scene/icon"));
    QDir().mkpath(root + QStringLiteral("scene/preview"));
    // The ASSERT inside leaves only this lambda, not the test.
    auto solid = [](const QString& file, const QColor& colour) {
        QImage picture(40, 30, QImage::Format_RGB32);
        picture.fill(colour);
        ASSERT_TRUE(picture.save(file, "JPG", 95));
    };
    solid(root + QStringLiteral("scene/icon/3.jpg"), QColor(220, 20, 20));
    solid(root + QStringLiteral("scene/preview/0.jpg"), QColor(20, 200, 20));
    solid(root + QStringLiteral("scene/preview/5.jpg"), QColor(20, 200, 20));
    ASSERT_TRUE(WriteTestFile(root + QStringLiteral("scene/icon/4.jpg"), QByteArray("not a picture")));

    // JPEG does not keep colours exactly, so each channel may be off by up to 23.
    auto near = [](QRgb c, const QColor& want) {
        return std::abs(qRed(c) - want.red()) < 24 && std::abs(qGreen(c) - want.green()) < 24
            && std::abs(qBlue(c) - want.blue()) < 24;
    };
    const QImage found = DrawSceneIcon(3, root);
    ASSERT_EQ(found.size(), QSize(128, 128));
    // Opposite corners are red, so the 40 x 30 picture fills the square tile without margins.
    EXPECT_TRUE(near(found.pixel(0, 0), QColor(220, 20, 20)));
    EXPECT_TRUE(near(found.pixel(127, 127), QColor(220, 20, 20)));
    // A picture that does not decode leaves the white tile; a missing one
    // gives the blue "Scene n" on white.
    const QImage broken = DrawSceneIcon(4, root);
    EXPECT_TRUE(near(broken.pixel(64, 64), Qt::white));
    const QImage missing = DrawSceneIcon(9, root);
    EXPECT_TRUE(near(missing.pixel(0, 0), Qt::white));
    bool blue = false;
    // Looks for one clearly blue pixel, so the test does not depend on the font or the exact place
    // of the text.
    for (int y = 0; y < 128 && !blue; ++y)
        for (int x = 0; x < 128 && !blue; ++x)
            blue = qBlue(missing.pixel(x, y)) > 200 && qRed(missing.pixel(x, y)) < 100;
    EXPECT_TRUE(blue);

    const QSize size(249, 185);
    const QImage scene5 = LoadScenePreview(5, root, size);
    ASSERT_EQ(scene5.size(), size);
    EXPECT_TRUE(near(scene5.pixel(248, 184), QColor(20, 200, 20)));
    // Scene 0 never shows a picture, even with a file of its number.
    const QImage scene0 = LoadScenePreview(0, root, size);
    const QImage scene6 = LoadScenePreview(6, root, size);
    EXPECT_FALSE(near(scene0.pixel(10, 10), QColor(20, 200, 20)));
    EXPECT_EQ(scene0.pixel(10, 10), scene6.pixel(10, 10));
}
