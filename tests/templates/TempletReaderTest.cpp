// Loading album templates: the reading rules of the file, the repetitions a
// hand-made template asks for, the capacities, the missing files and the
// aspect question, all on the wizard's model without a window.
#include "templates/TempletReader.h"

#include "enhanced/EnhancedTables.h"
#include "templates/TempletIni.h"
#include "templates/TempletRepetition.h"
#include "templates/TempletWriter.h"
#include "platform/TextCodec.h"
#include "scenes/SceneCombination.h"
#include "tests/TestSupport.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImage>

#include <gtest/gtest.h>

#include <array>

namespace {

// A template file of these lines (CR LF, GB18030), after the section line.
QString WriteTemplet(const QString& path, const QStringList& lines, const QByteArray& encoding = "local")
{
    // The section line comes first because lines outside [RadedoVIV] are not read as the
    // template's. Callers pass bare "key=value" lines, and CR LF also ends the last one.
    const QString text = QStringLiteral("[RadedoVIV]\r\n") + lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
    QByteArray bytes;
    if (encoding == "utf8bom")
        bytes = QByteArray("\xEF\xBB\xBF") + text.toUtf8();
    else if (encoding == "utf16le") {
        // FF FE marks little-endian UTF-16. Each unit goes out low byte first, whatever the byte
        // order of the machine: U+76F8 becomes F8 76.
        bytes = QByteArray("\xFF\xFE");
        for (QChar c : text) {
            bytes.append(static_cast<char>(c.unicode() & 0xFF));
            bytes.append(static_cast<char>(c.unicode() >> 8));
        }
    } else
        bytes = EncodeLocal(text);
    // EXPECT and not ASSERT, since ASSERT returns without a value and does not compile in a
    // function that returns a string.
    EXPECT_TRUE(WriteTestFile(path, bytes));
    return path;
}

TEST(TempletIni, ReadingRules)
{
    const QString dir = MakeTestDir(QStringLiteral("templetini"));
    const QString file = WriteTemplet(dir + "/a.albumtemplet",
                                      {"; a comment", "Flag=2", "Bad=abc", "Hex=0x1F", "Half=0.5", "Comma=0,25",
                                       "Spaced =  a = b  ", "MiXed=first", "mixed=last", "Big=1e60", "Neg=-120"});
    const TTempletIni ini(file);
    EXPECT_TRUE(ini.Bool("Flag", false));
    // Text that is no number gives the caller's default: 7 as an integer, false as a Boolean and 3
    // as a float.
    EXPECT_EQ(ini.Int("Bad", 7), 7);
    EXPECT_FALSE(ini.Bool("Bad", false));
    EXPECT_EQ(ini.Int("Hex", 0), 31);
    EXPECT_EQ(ini.Int("Neg", 0), -120);
    EXPECT_FLOAT_EQ(ini.Float("Half", 0), 0.5f);
    // A comma is accepted as the decimal sign, so "0,25" reads as a quarter and not as 0 or the
    // default.
    EXPECT_FLOAT_EQ(ini.Float("Comma", 0), 0.25f);
    EXPECT_FLOAT_EQ(ini.Float("Bad", 3), 3.0f);
    // 1e60 exceeds the largest float, about 3.4e38. The default comes back instead of infinity.
    EXPECT_FLOAT_EQ(ini.Float("Big", 2), 2.0f);   // beyond a float
    // The line is cut at the first '=' and both parts are trimmed, so the key is "Spaced" and the
    // second '=' stays in the value.
    EXPECT_EQ(ini.Text("spaced", ""), QStringLiteral("a = b"));
    EXPECT_EQ(ini.Text("MIXED", ""), QStringLiteral("last"));
    // The third argument picks an occurrence, counted from 0 in file order; without it the last
    // one is taken. Index 2 lies beyond the two lines of "mixed" and gives the default.
    EXPECT_EQ(ini.Text("mixed", "", 0), QStringLiteral("first"));
    EXPECT_EQ(ini.Text("mixed", "none", 2), QStringLiteral("none"));
    EXPECT_EQ(ini.Occurrences("Mixed"), 2);
    EXPECT_EQ(ini.Text("; a comment", "x"), QStringLiteral("x"));
}

TEST(TempletIni, EncodingsAndEmptyFiles)
{
    const QString dir = MakeTestDir(QStringLiteral("templetenc"));
    // The same text is stored in three encodings and must read alike. The Chinese characters make
    // a wrongly detected encoding visible, which plain ASCII would not do for the first two.
    for (const QByteArray enc : {"local", "utf8bom", "utf16le"}) {
        const QString file = WriteTemplet(dir + "/" + enc + ".albumtemplet", {QStringLiteral("Edit1=相册 album")}, enc);
        EXPECT_EQ(TTempletIni(file).Text("Edit1", ""), QStringLiteral("相册 album")) << enc.constData();
    }
    // A file that does not exist and one without content both count as Empty, so a caller sees no
    // difference between them.
    EXPECT_TRUE(TTempletIni(dir + "/missing.albumtemplet").Empty());
    ASSERT_TRUE(WriteTestFile(dir + "/empty.albumtemplet", QByteArray()));
    EXPECT_TRUE(TTempletIni(dir + "/empty.albumtemplet").Empty());
    // Lines before the section and other sections are not the template's.
    ASSERT_TRUE(WriteTestFile(dir + "/other.albumtemplet", "Edit1=before\r\n[Other]\r\nEdit1=other\r\n"));
    EXPECT_FALSE(TTempletIni(dir + "/other.albumtemplet").Exists("Edit1"));
}

// Layer keys are sorted to their layer and key as the file is read; reading
// them must still follow the rules of every other key.
TEST(TempletIni, LayerKeysReadAsAnyOtherKey)
{
    const QString dir = MakeTestDir(QStringLiteral("templetlayerkeys"));
    ASSERT_TRUE(WriteTestFile(dir + "/a.albumtemplet",
                              "[RadedoVIV]\r\nSprinkleCount=12\r\n"
                              "Sprinkle0PosX=1\r\nsPRINKLE0posx=2\r\n"          // last line wins, any case
                              "Sprinkle00PosY=9\r\n"                               // no leading zeros
                              "Sprinkle13DPhotoID0=4\r\nSprinkle113DPhotoID0=5\r\n"  // a key starting with a digit
                              "Sprinkle1Unknown=u\r\nSprinkle5000PosX=7\r\n"      // no such key; beyond the layers
                              "[Other]\r\nSprinkle2PosX=8\r\n"
                              "[radedoviv]\r\nSprinkle2PosY=6\r\n"));             // the section again
    const TTempletIni ini(dir + "/a.albumtemplet");
    const struct {
        const char* key;
        const char* value;   // nullptr: missing
        int occurrences;
    } cases[] = {
        {"Sprinkle0PosX", "2", 2},   {"SPRINKLE0POSX", "2", 2}, {"Sprinkle0PosY", nullptr, 0},
        {"Sprinkle00PosY", "9", 1},  {"Sprinkle13DPhotoID0", "4", 1},
        {"Sprinkle113DPhotoID0", "5", 1}, {"Sprinkle1Unknown", "u", 1}, {"Sprinkle5000PosX", "7", 1},
        {"Sprinkle2PosX", nullptr, 0}, {"Sprinkle2PosY", "6", 1},
    };
    for (const auto& c : cases) {
        const QString key = QString::fromLatin1(c.key);
        EXPECT_EQ(ini.Text(key, QStringLiteral("none")), c.value ? QString::fromLatin1(c.value) : QStringLiteral("none"))
            << c.key;
        EXPECT_EQ(ini.Occurrences(key), c.occurrences) << c.key;
    }
    // Occurrence 0 is the first line in the file, although the two lines for this key differ in
    // case.
    EXPECT_EQ(ini.Text(QStringLiteral("Sprinkle0PosX"), QString(), 0), QStringLiteral("1"));

    // The table walk reads the same values as the lookups by name.
    const struct {
        int layer;
        int posX, posY, photo0;
    } layers[] = {{0, 2, 0, 0}, {1, 0, 0, 4}, {2, 0, 6, 0}, {11, 0, 0, 5}};
    // Layer 0 gets PosX 2 from the later line but no PosY, as "Sprinkle00PosY" is not its key.
    // "Sprinkle13DPhotoID0" splits into layer 1 and "3DPhotoID0", "Sprinkle113DPhotoID0" into
    // layer 11. Layer 2 takes PosY 6 from the reopened section and not the 8 from [Other].
    for (const auto& l : layers) {
        // A new entry for each layer, so that no value can remain from the layer read before.
        TSprinkleEntry entry;
        ReadLayerKeys(ini, QStringLiteral("Sprinkle%1").arg(l.layer), entry);
        EXPECT_EQ(entry.Rcd.PosX, l.posX) << l.layer;
        EXPECT_EQ(entry.Rcd.PosY, l.posY) << l.layer;
        EXPECT_EQ(entry.Rcd._3DPhotoID[0], l.photo0) << l.layer;
    }
}

// Holds the wizard's model: a document, settings and a scene list that LoadTemplet fills through
// the context, and callbacks that record the questions and messages meant for the user. The
// context points into the fixture's own members, so it must not outlive them.
class TempletLoadTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = MakeTestDir(QStringLiteral("templetload"));
        program = dir + QStringLiteral("/program/");
        QDir().mkpath(program + QStringLiteral("Embellishment"));
        // This name without a path is found in the program's Embellishment folder. The tests use
        // it as the caption of layers that have to survive the check for missing files.
        ASSERT_TRUE(WriteTestFile(program + QStringLiteral("Embellishment/star.png"), PngBytes()));
        settings.ResetForMode(TWizardMode::Exe);
        SetPhotos(5);
        context.Document = &document;
        context.Settings = &settings;
        context.Paths.ProgramFolder = program;
        // The question is recorded and answered with no, so a missing file stays missing and no
        // Locate callback is needed.
        context.Paths.AskLocate = [this](const QString& q) {
            questions.append(q);
            return false;
        };
        context.Screen = QSize(1920, 1080);
        // The scene list goes over as a bare pointer with its size of 901; the number of loaded
        // items comes back through SceneListCount.
        context.SceneList = scenes.data();
        context.SceneListSize = static_cast<int>(scenes.size());
        context.SceneListCount = &sceneCount;
        // Instead of building a scene this notes the index of its first photo and moves photo on
        // by the scene's photo count, so the next scene starts behind it.
        context.BuildScene = [this](int& photo, const TSceneItem& item, QSize) {
            built.append(photo);
            photo += item.Option.PicCnt;
            return true;
        };
        context.Warn = [this](const QString& text) { warnings.append(text); };
        context.Inform = [this](const QString& text) { informed.append(text); };
    }
    void TearDown() override
    {
        // Both variables are globals that outlast the fixture. A value left in them could change
        // where the next test finds its files.
        CurrentTemplateFile.clear();
        LastLocatedFile.clear();
    }
    static QByteArray PngBytes()
    {
        QImage image(4, 4, QImage::Format_RGB32);
        image.fill(Qt::red);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return bytes;
    }
    void SetPhotos(int count)
    {
        QStringList names;
        for (int i = 0; i < count; ++i)
            names.append(QStringLiteral("p%1.jpg").arg(i + 1));
        document.SetPhotos(names);
        // The number of photos is held in the context as well as in the document, and the two have
        // to change together.
        context.AlbumPhotoCount = count;
    }
    TTempletLoadResult Load(const QStringList& lines)
    {
        // The same file is written anew on each call, but document and settings are not reset
        // here, so a test that loads several times starts from what the last load left.
        return LoadTemplet(WriteTemplet(dir + QStringLiteral("/t.albumtemplet"), lines), context);
    }
    QStringList Captions() const
    {
        QStringList c;
        for (const TSprinkleEntry& e : document.Layers())
            c.append(e.Caption);
        return c;
    }

    QString dir, program;
    TEnhancedDocument document;
    TWizardSettings settings;
    TTempletLoadContext context;
    std::array<TSceneItem, 901> scenes{};
    int sceneCount = 0;
    QList<int> built;
    QStringList questions, warnings, informed;
};

TEST_F(TempletLoadTest, PhotoRowsAndTheirCycling)
{
    struct Case {
        int Photos;
        QStringList Lines;
        QStringList Durations;   // the rows' duration column afterwards
    };
    // In the first case Photo2Time lies beyond PhotoCount and is ignored, so rows 2 to 4, counted
    // from 0, keep "5 s". With PhotoInfoLoop row i takes entry i mod 3: row 6 has 6 mod 3 = 0 and
    // gets "1 s". A cycle of length 0 leaves the rows alone.
    const Case cases[] = {
        {5, {"PhotoCount=2", "Photo0Time=1 s", "Photo1Time=2 s", "Photo2Time=9 s"},
         {"1 s", "2 s", "5 s", "5 s", "5 s"}},
        {7, {"PhotoInfoLoop=1", "PhotoCount=3", "Photo0Time=1 s", "Photo1Time=2 s", "Photo2Time=3 s"},
         {"1 s", "2 s", "3 s", "1 s", "2 s", "3 s", "1 s"}},
        {3, {"PhotoInfoLoop=1", "PhotoCount=0"}, {"5 s", "5 s", "5 s"}},
    };
    for (const Case& c : cases) {
        SetPhotos(c.Photos);
        Load(c.Lines);
        QStringList durations;
        for (const TPlaybackRow& row : document.LV1)
            durations.append(row.Duration);
        EXPECT_EQ(durations, c.Durations) << c.Lines.join(' ').toStdString();
    }
}

TEST_F(TempletLoadTest, RepeatedLayersOnePerPhoto)
{
    SetPhotos(3);
    // One layer is made per photo, and [LoopID] in the file name is replaced by the photo's
    // number, from 1.
    Load({"Loop1=1", "SprinkleLoop1Filename=Border[LoopID].png", "SprinkleLoop1ShowTime=0", "SprinkleLoop1HideTime=1",
          "SprinkleLoop1PosX=4", "Loop2=0", "Loop3=1", "SprinkleLoop3Filename=never.png"});
    // Only repetition 1: Loop2 ends the run before Loop3. The captions name
    // files that do not exist: long names stay (no full path, 8 characters or more).
    ASSERT_EQ(Captions(), (QStringList{"Border1.png", "Border2.png", "Border3.png"}));
    // The times count photo events: 2n is the appearance of photo n and 2n + 1 its disappearance.
    // The template's 0 and 1 become 2 and 3 for the first photo and 4 and 5 for the second.
    // Layer() counts from 1, hence j + 1.
    for (int j = 0; j < 3; ++j) {
        const TSprinkleEntry& e = document.Layer(j + 1);
        EXPECT_EQ(e.Rcd.ShowTime, 2 * (j + 1));
        EXPECT_EQ(e.Rcd.HideTime, 2 * (j + 1) + 1);
        EXPECT_EQ(e.Rcd.PosX, 4);
    }
    EXPECT_EQ(document.Layer(1).ShowTimeText, QStringLiteral("When the 1th photo appear"));
    EXPECT_EQ(document.Layer(1).HideTimeText, QStringLiteral("When the 1th photo disappear"));
}

// The layer list is rebuilt under a progress bar: shown at 0 of every layer
// (the repeated ones included), advanced before each, ended once after them.
TEST_F(TempletLoadTest, TheLayerListIsRebuiltUnderAProgressBar)
{
    SetPhotos(3);
    QStringList steps;
    // Both callbacks write to one list, so their order relative to each other is checked too.
    context.Progress = [&](int done, int total) { steps.append(QStringLiteral("%1/%2").arg(done).arg(total)); };
    context.ProgressEnd = [&] { steps.append(QStringLiteral("end")); };
    // Two layers of the file and one repetition for each of the 3 photos make 5. Without layers
    // the bar is still shown, at 0 of 0, and ended, so the two callbacks stay paired.
    const struct {
        QStringList Lines;
        QStringList Steps;
    } cases[] = {
        {{"SprinkleCount=2", "Sprinkle0Filename=star.png", "Sprinkle1Filename=Photo #1", "Loop1=1",
          "SprinkleLoop1Filename=star.png"},
         {"0/5", "1/5", "2/5", "3/5", "4/5", "5/5", "end"}},
        {{"Edit1=No layers"}, {"0/0", "end"}},
    };
    for (const auto& c : cases) {
        steps.clear();
        Load(c.Lines);
        EXPECT_EQ(steps, c.Steps) << c.Lines.join(' ').toStdString();
    }
}

TEST_F(TempletLoadTest, PhotoAnchoredLayersContinueAlongTheAlbum)
{
    SetPhotos(6);
    // LoopStart and LoopEnd mark a block of two photos, which is repeated for photos 3 and 4 and
    // then for 5 and 6. Each round moves the times by 2 * 2 = 4, so the layer of photo 3 appears
    // at 2 + 4 = 6.
    Load({"SprinkleCount=2", "Sprinkle0Filename=Photo #1", "Sprinkle0ShowTime=2", "Sprinkle0HideTime=3",
          "Sprinkle1Filename=Photo #2", "Sprinkle1ShowTime=4", "Sprinkle1HideTime=5", "Loop=1", "LoopStart=1",
          "LoopEnd=2"});
    EXPECT_EQ(Captions(), (QStringList{"Photo #1", "Photo #2", "Photo #3", "Photo #4", "Photo #5", "Photo #6"}));
    for (int n = 1; n <= document.SprinkleCount(); ++n) {
        EXPECT_EQ(document.Sprinkles(n).ShowTime, 2 * n) << n;
        EXPECT_EQ(document.Sprinkles(n).HideTime, 2 * n + 1) << n;
        // The captions count photos from 1 and PhotoID from 0, so "Photo #3" has PhotoID 2. The
        // file's own two layers give neither PhotoID nor Ext, so these fields are checked on the
        // added layers.
        if (n > 2) {
            EXPECT_EQ(document.Sprinkles(n).PhotoID, n - 1) << n;
            EXPECT_EQ(document.Sprinkles(n).Ext.Get(), QStringLiteral(".PHO"));
        }
    }
    // Without anchored layers the continuation adds nothing.
    Load({"SprinkleCount=1", "Sprinkle0Filename=star.png", "Loop=1"});
    EXPECT_EQ(document.SprinkleCount(), 1);
}

TEST_F(TempletLoadTest, CountsBeyondTheRoomAreCutWithAMessage)
{
    SetPhotos(2);
    struct Case {
        QStringList Lines;
        int Layers, Particles, Scenes;
    };
    QStringList many = {"SprinkleCount=5000"};
    // Particles and scenes both stop at 901. For the scenes that is the size of the fixture's
    // array, and a further item would be written past its end. In the last case two photos would
    // add two layers to the 3900 asked for.
    const Case cases[] = {
        {{"SprinkleCount=5000"}, SprinkleMax, 0, 0},
        {{"ParticleCount=2000", "SceneCount=1000"}, 0, 901, 901},
        {{"SprinkleCount=3900", "Loop1=1"}, SprinkleMax, 0, 0},   // the repetition would overflow
    };
    for (const Case& c : cases) {
        warnings.clear();
        QStringList lines = c.Lines;
        // Layers whose file is missing are dropped, which would lower the count as well. With a
        // file that exists for each of them, the number left comes from the cut alone.
        for (int n = 0; n < 5000; ++n)   // every layer names a file the program has
            lines.append(QStringLiteral("Sprinkle%1Filename=star.png").arg(n));
        lines.append(QStringLiteral("SprinkleLoop1Filename=star.png"));
        Load(lines);
        EXPECT_EQ(document.SprinkleCount(), c.Layers) << c.Lines.join(' ').toStdString();
        EXPECT_EQ(document.ParticleListCount(), c.Particles);
        EXPECT_EQ(sceneCount, c.Scenes);
        EXPECT_FALSE(warnings.isEmpty()) << c.Lines.join(' ').toStdString();
    }
}

TEST_F(TempletLoadTest, EachLayerStartsFromAZeroedSlot)
{
    // The old layer occupies the slot the loaded one will take. The template gives neither PosY
    // nor StateCount, so a 77 or a 5 seen afterwards would be left over from it.
    TSprinkleEntry old;
    old.Rcd.PosY = 77;
    old.Rcd.StateCount = 5;
    old.Caption = QStringLiteral("star.png");
    document.AddLayer(old);
    Load({"SprinkleCount=1", "Sprinkle0Filename=star.png", "Sprinkle0PosX=3"});
    ASSERT_EQ(document.SprinkleCount(), 1);
    EXPECT_EQ(document.Sprinkles(1).PosX, 3);
    EXPECT_EQ(document.Sprinkles(1).PosY, 0);
    EXPECT_EQ(document.Sprinkles(1).StateCount, 0);
    // ZoomX and Alpha are not in the template either, yet they end at 1 and 100: the fixed
    // defaults of the layer table apply on top of the zeroed slot.
    EXPECT_FLOAT_EQ(document.Sprinkles(1).ZoomX, 1.0f);
    EXPECT_EQ(document.Sprinkles(1).Alpha, 100);
    EXPECT_GT(document.Sprinkles(1).Size, 0);   // measured from the file
}

TEST_F(TempletLoadTest, MissingFilesAskAndTheirLayersGo)
{
    // Of three layers one stays. The first has a full path, is asked for and goes because the
    // answer is no. "x.png" has 5 characters, fewer than the 8 from which a bare name is kept
    // without its file.
    Load({"SprinkleCount=3", "Sprinkle0Filename=D:\\gone\\a.png", "Sprinkle1Filename=star.png",
          "Sprinkle2Filename=x.png"});
    // The missing full path is asked for once, though both the reading and
    // the check look for it; the short name not in the embellishment folder
    // goes as well.
    EXPECT_EQ(Captions(), QStringList{"star.png"});
    EXPECT_EQ(questions.count(MissingTempletFileQuestion("D:\\gone\\a.png")), 1);
}

TEST_F(TempletLoadTest, GeneratedCaptions)
{
    SetPhotos(1);
    QStringList specs;
    // One text is answered with MustDeleteCaption, which makes the loader drop that layer; any
    // other gets a caption whose file exists.
    context.CreateAutoText = [&specs](const QString& spec) {
        specs.append(spec);
        return spec.contains("<title2>") ? MustDeleteCaption : QStringLiteral("star.png");
    };
    // The prefix has 9 characters, so this caption is 3009 long and has to be cut before the
    // callback receives it.
    const QString longText = QStringLiteral("autotext:") + QString(3000, QLatin1Char('a'));
    Load({"SprinkleCount=3", "Sprinkle0Filename=autotext:<title2>", "Sprinkle1Filename=" + longText,
          "Sprinkle2Filename=star.png"});
    EXPECT_EQ(Captions(), (QStringList{"star.png", "star.png"}));
    // The third caption lacks the "autotext:" prefix and does not reach the callback. ASSERT
    // protects the access to specs[1].
    ASSERT_EQ(specs.size(), 2);
    EXPECT_EQ(specs[1].size(), AutoTextMaxChars);
}

TEST_F(TempletLoadTest, AdditionalScenesRestoreEverySlot)
{
    QStringList lines;
    // The keys carry no slot number, so line k of a key, from 0, belongs to slot k. The two keys
    // alternate here, which shows that occurrences are counted for each key separately.
    for (int k = 0; k < 8; ++k)
        lines << QStringLiteral("PTAddSceneText=slot %1").arg(k) << QStringLiteral("PTAddSceneTextSet=1");
    for (int k = 0; k < 16; ++k)
        lines << QStringLiteral("PTAddScenePhotoID=%1").arg(k * 10);
    lines << "PTAddSceneFile=scene.qz3d" << "PTAddSceneSel=2";
    Load(lines);
    for (int k = 0; k < 8; ++k) {
        EXPECT_EQ(document.PTAddScene.Text[k].Get(), QStringLiteral("slot %1").arg(k));
        EXPECT_EQ(document.PTAddScene.TextSet[k], 0);   // cleared after loading
    }
    // The numbers 0, 10 and so on to 150 differ in each slot, so a value in the wrong slot is
    // noticed.
    for (int k = 0; k < 16; ++k)
        EXPECT_EQ(document.PTAddScene.PhotoID[k], k * 10);
    EXPECT_EQ(settings.ListBox1Hint, QStringLiteral("scene.qz3d"));
    EXPECT_EQ(settings.ListBox1ItemIndex, 2);
}

TEST_F(TempletLoadTest, ReferenceSizeAndTheAspectQuestion)
{
    struct Case {
        QStringList Lines;
        int Answer;   // of the aspect question; -1 not asked
        QSize Reference;
        bool Chosen;
    };
    // Window keys give the size directly. Answer 2 selects 1920 x 1080 and answer 1 selects 1280 x
    // 960, while 0 keeps the ratio from the file. The first 16:9 answer and the cancelled question
    // end at the same size, so Chosen is needed to tell them apart.
    const Case cases[] = {
        {{}, -1, {1280, 960}, false},                      // 1920 x 1080 is not 1200 high
        {{"VideoBiLi=16:9"}, -1, {1920, 1080}, false},
        {{"qzAlbum_Window_Width=700", "qzAlbum_Window_Height=500"}, -1, {700, 500}, false},
        {{"AskForBiLi=1"}, 2, {1920, 1080}, true},
        {{"AskForBiLi=1"}, 1, {1280, 960}, true},
        {{"AskForBiLi=1", "VideoBiLi=16:9"}, 0, {1920, 1080}, false},   // cancelled
    };
    for (const Case& c : cases) {
        int asked = 0;
        // The callback refers to asked and c of this round, so it is set again in each round and
        // must not be called after the loop.
        context.AskAspectRatio = [&] {
            ++asked;
            return c.Answer;
        };
        const TTempletLoadResult r = Load(c.Lines);
        EXPECT_EQ(QSize(r.SceneWindowWidth, r.SceneWindowHeight), c.Reference) << c.Lines.join(' ').toStdString();
        EXPECT_EQ(r.AspectRatioChosen, c.Chosen);
        EXPECT_EQ(asked, c.Answer < 0 ? 0 : 1);
    }
}

TEST_F(TempletLoadTest, ScenesBuildWhileThePhotosLast)
{
    SetPhotos(8);
    // The first scene takes photos 0 to 4, which leaves 3. The second wants 10 and is not built,
    // so BuildScene runs once, starting at photo 0.
    Load({"SceneCount=2", "Scene0ID=3", "Scene0PicCnt=5", "Scene1ID=4", "Scene1PicCnt=10"});
    EXPECT_EQ(sceneCount, 2);           // both items stay in the list
    EXPECT_EQ(built, QList<int>{0});    // the 10-photo scene does not fit 8 photos
    EXPECT_EQ(scenes[1].SceneIndex, 4);
    EXPECT_EQ(scenes[1].Option.PicCnt, 10);
}

TEST_F(TempletLoadTest, MissingOrEmptyTemplateReadsAsEmpty)
{
    // A missing file acts like a template without keys: the old layer goes and the photo font
    // returns to its default, but the page text Edit1 stays.
    TSprinkleEntry old;
    old.Caption = QStringLiteral("star.png");
    document.AddLayer(old);
    settings.SetText(&TWizardSettings::Edit1, QStringLiteral("My album"));
    // Pointers to members let one loop clear the six media fields. A path left in one of them
    // could raise a question about a missing file, which the checks at the end rule out.
    for (QString TWizardSettings::*media : {&TWizardSettings::Edit2, &TWizardSettings::Edit3, &TWizardSettings::Edit4,
                                            &TWizardSettings::Edit7, &TWizardSettings::Edit13, &TWizardSettings::Edit14})
        settings.*media = QString();   // no media to look for
    document.PhotoTitFont.Bold = true;
    const TTempletLoadResult r = LoadTemplet(dir + QStringLiteral("/none.albumtemplet"), context);
    EXPECT_EQ(document.SprinkleCount(), 0);
    EXPECT_EQ(settings.Edit1, QStringLiteral("My album"));
    EXPECT_FALSE(document.PhotoTitFont.Bold);
    EXPECT_EQ(QSize(r.SceneWindowWidth, r.SceneWindowHeight), QSize(1280, 960));
    EXPECT_TRUE(questions.isEmpty());
    EXPECT_TRUE(warnings.isEmpty());
}

TEST_F(TempletLoadTest, PageControlsAndMalformedNumbers)
{
    // The value on the page before loading serves as the default, so the unreadable "abc" leaves
    // 12 and not 0.
    settings.SetValue(&TWizardSettings::SpinEdit3, 12);
    Load({"Edit1=Holiday", "SpinEdit3=abc", "Ck6=2", "Cb4=Vertical gradient", "ComboBox1=No such item",
          "EXETip=Line one<BR>line two"});
    EXPECT_EQ(settings.Edit1, QStringLiteral("Holiday"));
    EXPECT_EQ(settings.SpinEdit3, 12);
    EXPECT_TRUE(settings.Ck6);
    // The item is found by its text and stored by its index from 0.
    EXPECT_EQ(settings.Cb4.ItemIndex, 1);
    // The tip reaches Inform once, with <BR> turned into a line break.
    EXPECT_EQ(informed, QStringList{"Line one\nline two"});
}

// The caption's effect is picked by its name in any case, the first effect
// when the list has no such name, and the page is told each time.
TEST_F(TempletLoadTest, CaptionEffectIsPickedFromTheList)
{
    context.TextEffects = {"Do not add any text effects", "Gold", "Shadow", "Loading effects from other ..."};
    int drawn = 0;
    context.TextEffectChosen = [&drawn] { ++drawn; };
    const struct {
        const char* Line;
        int Index;
    } cases[] = {{"Cb3=Shadow", 2}, {"Cb3=gold", 1}, {"Cb3=Gone effect", 0}, {"Edit1=no effect key", 0}};
    for (const auto& c : cases) {
        // Each case starts from the first effect, so that the choice of the case before cannot
        // make it pass.
        settings.Cb3 = TComboState{QStringLiteral("Do not add any text effects"), 0};
        drawn = 0;
        Load({QString::fromLatin1(c.Line)});
        EXPECT_EQ(settings.Cb3.ItemIndex, c.Index) << c.Line;
        EXPECT_EQ(settings.Cb3.Text, context.TextEffects[c.Index]) << c.Line;
        EXPECT_EQ(drawn, 1) << c.Line;
    }
}

// The video's lyrics font comes from its keys; a template without them, or
// with a size no font has, leaves what the wizard had.
TEST_F(TempletLoadTest, LyricsFontFromItsKeys)
{
    const TDocumentFont before{QStringLiteral("Tahoma"), 16, 0xFFFFFF, false, false, false, false};
    // Style 16842752 is 0x01010000, bold and italic, and colour 65535 is 0x00FFFF. Style 33554432
    // is 0x02000000, whose bold byte is 2 and sets nothing. Sizes 0 and 100000 are refused, and
    // the 16 from before stays.
    const struct {
        QStringList Lines;
        TDocumentFont Expected;
    } cases[] = {
        {{"LyricFontName=DejaVu Serif", "LyricFontSize=40", "LyricFontColor=65535", "LyricFontStyle=16842752"},
         {QStringLiteral("DejaVu Serif"), 40, 0x00FFFF, true, true, false, false}},
        {{"Edit1=no lyrics font"}, before},
        {{"LyricFontSize=0", "LyricFontStyle=33554432"}, before},
        {{"LyricFontSize=100000"}, before},
    };
    for (const auto& c : cases) {
        document.LyricFont = before;
        Load(c.Lines);
        const TDocumentFont& f = document.LyricFont;
        EXPECT_EQ(f.Name, c.Expected.Name) << c.Lines.join(' ').toStdString();
        EXPECT_EQ(f.Size, c.Expected.Size) << c.Lines.join(' ').toStdString();
        EXPECT_EQ(f.Color, c.Expected.Color) << c.Lines.join(' ').toStdString();
        EXPECT_EQ(f.Bold, c.Expected.Bold) << c.Lines.join(' ').toStdString();
        EXPECT_EQ(f.Italic, c.Expected.Italic) << c.Lines.join(' ').toStdString();
    }
}

TEST(TempletMask, LastMatchingRowWithoutCase)
{
    const QStringList rows{"No mask", "Hidden", "Heart", "hidden"};
    // The result is the base 10 plus the row: "hidden" matches rows 1 and 3, and the last gives 10
    // + 3 = 13. A name that is not listed gives 0, not the base.
    EXPECT_EQ(MaskImageIndex(rows, "hidden", 10), 13);
    EXPECT_EQ(MaskImageIndex(rows, "HEART", 10), 12);
    EXPECT_EQ(MaskImageIndex(rows, "Star", 10), 0);
}

}  // namespace

namespace {

// Writer, reader, writer: a template of a document that reaches every family
// comes back byte for byte once its media exist.
TEST(TempletRoundTrip, WriterReaderWriterGiveTheSameBytes)
{
    const QString dir = MakeTestDir(QStringLiteral("templet-roundtrip"));
    // Creates the file and returns its path, since the loader drops layers whose file it cannot
    // find.
    auto media = [&dir](const QString& name) {
        const QString path = dir + QStringLiteral("/media/") + name;
        QDir().mkpath(QFileInfo(path).path());
        EXPECT_TRUE(WriteTestFile(path, QByteArray(321, 'm')));
        return path;
    };
    TEnhancedDocument document;
    TWizardSettings settings;
    settings.SetText(&TWizardSettings::Edit1, QStringLiteral("Round trip"));
    settings.SetChecked(&TWizardSettings::CheckBox23, false);   // kept only with "VideoOptimize"
    settings.SetChecked(&TWizardSettings::CheckBox31, true);
    settings.Label106Tag = RgbColor(0, 255, 0);
    settings.ListBox1Hint = QStringLiteral("scene3d/a.3ds");
    settings.ListBox1ItemIndex = 2;
    document.SetPhotos({QStringLiteral("a.jpg"), QStringLiteral("b.jpg"), QStringLiteral("c.jpg")});
    document.LV1[1].Duration = QStringLiteral("7 s");
    document.LV3[0].Mask = QStringLiteral("heart");
    document.Lv2.push_back(MusicRowForFile(media(QStringLiteral("song.mp3")), media(QStringLiteral("song.lrc"))));
    document.PhotoMemoFont.Italic = true;

    std::vector<TSceneItem> scenes(2);
    for (int i = 0; i < 2; ++i) {
        scenes[i].SceneIndex = 4 + i;
        scenes[i].Option.PicCnt = 2;
        scenes[i].Option.UseBkPic = 1;
        scenes[i].Option.BkPic.Set(media(QStringLiteral("sky.jpg")));
        scenes[i].Option.BackColor = RgbColor(10, 20, 30);
    }
    TParticleItem particle;
    particle.Memo = QStringLiteral("Snow");
    particle.Option.filename = media(QStringLiteral("flake.png"));
    // 0.1f has no exact decimal form. The 15 digits written must read back as the same float, or
    // the second file would differ.
    particle.Option.StartZoomX = 0.1f;
    document.ParticleList.push_back(particle);

    TSprinkleEntry layer;
    layer.Rcd = PlainSprinkleRcd(3);
    layer.Caption = media(QStringLiteral("star.png"));
    // Equal to the 321 bytes that media writes, so a size measured from the file on loading does
    // not change the template.
    layer.Rcd.Size = 321;
    layer.Rcd.Ext.Set(QStringLiteral(".png"));
    // Text and number must agree, or loading could bring back another text than the one saved. 2
    // is the appearance of photo 1, and 5 = 2 * 2 + 1 is the disappearance of photo 2.
    layer.ShowTimeText = TimingText(2);
    layer.HideTimeText = TimingText(5);
    layer.Rcd.ShowTime = 2;
    layer.Rcd.HideTime = 5;
    layer.Memo = QStringLiteral("a star");
    layer.Rcd.ZoomX = 0.1f;
    layer.Rcd.StateCount = 2;
    layer.Rcd.State[1]._Time = 1000;
    layer.Rcd.State[1]._ScaleX = 0.3f;
    layer.Rcd.Text[0].Set(QStringLiteral("Hi"));
    layer.Rcd.FontStyle[0] = FontBold | FontStrikeOut;
    layer.Rcd.EdgeMargin = 6;
    layer.Rcd.ScenePosX = 0.25f;
    document.AddLayer(layer);
    TSprinkleEntry photo;
    photo.Rcd = PlainSprinkleRcd(1);
    photo.Caption = QStringLiteral("Photo #2");
    photo.Rcd.PhotoID = 1;
    photo.Rcd.Ext.Set(QStringLiteral(".PHO"));
    document.AddLayer(photo);
    for (int k = 0; k < 8; ++k)
        document.PTAddScene.Text[k].Set(QStringLiteral("Slot %1").arg(k));
    // These numbers go to the other additional scene than the texts above, so a mix-up of the two
    // scenes shows as well as one between slots.
    for (int k = 0; k < 16; ++k)
        document.PWAddScene.PhotoID[k] = 100 + k;

    QString error;
    const QString first = dir + QStringLiteral("/first.albumtemplet");
    ASSERT_TRUE(SaveTempletFile(first, document, settings, scenes, {}, error)) << error.toStdString();

    TEnhancedDocument loaded;
    TWizardSettings loadedSettings;
    // Durations and masks live in the rows of the photos, so the second document gets the same
    // three photos before it is loaded.
    loaded.SetPhotos({QStringLiteral("a.jpg"), QStringLiteral("b.jpg"), QStringLiteral("c.jpg")});
    std::array<TSceneItem, 901> list{};
    int count = 0;
    // No callbacks are set in this context. The media exist, so there is no file to ask for, and
    // the load has to get by without them.
    TTempletLoadContext context;
    context.Document = &loaded;
    context.Settings = &loadedSettings;
    context.Paths.ProgramFolder = dir + QStringLiteral("/program/");
    context.AlbumPhotoCount = 3;
    context.SceneList = list.data();
    context.SceneListSize = static_cast<int>(list.size());
    context.SceneListCount = &count;
    LoadTemplet(first, context);
    // The span below takes its length from count, so a wrong number ends the test here.
    ASSERT_EQ(count, 2);

    const QString second = dir + QStringLiteral("/second.albumtemplet");
    // The span covers the loaded scenes and not the whole array of 901. The second file goes to
    // the same folder, which keeps its relative paths equal to those of the first.
    ASSERT_TRUE(SaveTempletFile(second, loaded, loadedSettings, std::span(list.data(), count), {}, error));
    const QStringList a = QString::fromUtf8(ReadTestFile(first)).split(QStringLiteral("\r\n"));
    const QStringList b = QString::fromUtf8(ReadTestFile(second)).split(QStringLiteral("\r\n"));
    // Comparing line by line first makes a failure name the line. The loop ends with the shorter
    // file, so the comparison of all bytes after it is still needed to notice lines missing at the
    // end.
    for (qsizetype i = 0; i < std::min(a.size(), b.size()); ++i)
        ASSERT_EQ(a[i].toStdString(), b[i].toStdString()) << "line " << i;
    EXPECT_EQ(ReadTestFile(first), ReadTestFile(second));
}

}  // namespace
