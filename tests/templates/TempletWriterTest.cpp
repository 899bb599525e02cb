// Saving the wizard's state as an album template: the golden file of a small
// document with every family, layer renumbering, the aspect question, copies
// of generated pictures, a read-only target and lists cut to their room.
#include "templates/TempletWriter.h"

#include "album/Settings.h"
#include "templates/TempletFile.h"
#include "templates/TempletKeys.h"
#include "enhanced/WizardSettings.h"
#include "platform/IniFile.h"
#include "tests/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace {

// Reads one key through a newly opened IniFile, so each check sees what is on disk at that moment.
// The default "<missing>" separates a key that was never written from one written with an empty
// value. With LastWins a repeated key yields its last line, so this helper cannot reveal
// duplicates; KeysOfFile can.
QString Ini(const QString& file, const QString& key)
{
    IniFile ini(file, IniDuplicates::LastWins, IniWriteMode::Buffered);
    return ini.ReadString(TempletSection, key, QStringLiteral("<missing>"));
}

// Lists the text before the first '=' of each line, in file order and with repeats kept. A line
// without '=' is kept whole, which is how the section header "[RadedoVIV]" comes to be the first
// entry. Splitting is on CR LF only, so the writer has to end its lines that way.
QStringList KeysOfFile(const QString& file)
{
    QStringList keys;
    const QString text = QString::fromLatin1(ReadTestFile(file));
    for (const QString& line : text.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts))
        keys.append(line.section(QLatin1Char('='), 0, 0));
    return keys;
}

// Builds a layer that the writer is expected to save; it has no keyframes unless the caller adds
// some.
TSprinkleEntry UserLayer(const QString& caption, int layerId)
{
    TSprinkleEntry e;
    e.Rcd = PlainSprinkleRcd(layerId);
    e.Caption = caption;
    e.ShowTimeText = QStringLiteral("At the beginning");
    e.HideTimeText = QStringLiteral("At the end");
    return e;
}

TSprinkleEntry SceneLayer(const QString& caption)
{
    TSprinkleEntry e = UserLayer(caption, 5);
    // This flag is all that sets the layer apart from a user layer, and it makes the writer leave
    // it out. The layer id 5 therefore never reaches a file.
    e.Rcd.FromScene = 1;
    return e;
}

// A small document that reaches every family the writer emits.
struct GoldenWizard {
    TEnhancedDocument Document;
    TWizardSettings Settings;
    std::vector<TSceneItem> Scenes;

    // Fills the state from fixed values plus paths below dir. As the template is saved in dir too,
    // the writer stores those paths relative to it ("bk/sky.jpg"), which keeps the output
    // identical whatever folder the test runs in. The music paths lie outside dir and are written
    // in full, so they have to be constants.
    explicit GoldenWizard(const QString& dir)
    {
        Settings.SetText(&TWizardSettings::Edit1, QStringLiteral("Golden album"));
        Settings.SetText(&TWizardSettings::Edit2, QStringLiteral("Loading animation/08.gif"));
        Settings.SetChecked(&TWizardSettings::CheckBox31, true);
        Settings.Label106Tag = RgbColor(0, 255, 0);
        Settings.ListBox1Hint = QStringLiteral("scene3d/a.3ds");
        Settings.ListBox1ItemIndex = 2;

        Document.SetPhotos({QStringLiteral("a.jpg"), QStringLiteral("b.jpg")});
        // Photo rows count from 0: this duration comes out as Photo1Time, and the mask on the next
        // line as Photo0Mask.
        Document.LV1[1].Duration = QStringLiteral("7 s");
        Document.LV3[0].Mask = QStringLiteral("heart");
        Document.Lv2.push_back(MusicRowForFile(QStringLiteral("/media/music/song.mp3"), QStringLiteral("/media/music/song.lrc")));

        TSceneItem scene{};
        scene.SceneIndex = 4;
        scene.Option.PicCnt = 3;
        scene.Option.UseBkPic = 1;
        scene.Option.BkPic.Set(dir + QStringLiteral("/bk/sky.jpg"));
        scene.Option.BackColor = RgbColor(10, 20, 30);
        Scenes.push_back(scene);
        // The second scene is the first with another index. Two scenes are the least that make the
        // writer emit AskForBiLi, which the key order check looks for.
        scene.SceneIndex = 7;
        Scenes.push_back(scene);

        TParticleItem particle;
        particle.Memo = QStringLiteral("Snow");
        particle.Option.filename = dir + QStringLiteral("/p/flake.png");
        particle.Option.StartZoomX = 0.1f;
        Document.ParticleList.push_back(particle);

        // The scene layer goes in first on purpose: it is skipped, so the star layer behind it has
        // to become Sprinkle0 and "Photo #2" Sprinkle1.
        Document.AddLayer(SceneLayer(QStringLiteral("scene.png")));
        TSprinkleEntry layer = UserLayer(dir + QStringLiteral("/media/star.png"), 3);
        layer.Memo = QStringLiteral("a star");
        layer.Rcd.Ext.Set(QStringLiteral(".png"));
        // One keyframe here and none in the next layer, so State keys must appear for Sprinkle0
        // and be absent for Sprinkle1.
        layer.Rcd.StateCount = 1;
        layer.Rcd.State[0]._Time = 1000;
        layer.Rcd.State[0]._ScaleX = 0.5f;
        layer.Rcd.Text[0].Set(QStringLiteral("Hi"));
        layer.Rcd.FontStyle[0] = FontBold;
        layer.Rcd.EdgeMargin = 6;
        Document.AddLayer(layer);
        Document.AddLayer(UserLayer(QStringLiteral("Photo #2"), 1));

        Document.PTAddScene.Text[0].Set(QStringLiteral("Start"));
        Document.PTAddScene._3DSetCnt = 1;
    }

    // Not const, because saving may change the document: a layer caption that names a temporary
    // picture is replaced by the path of its copy.
    bool Save(const QString& file, QString& error, const TTempletWriteHooks& hooks = {})
    {
        return SaveTempletFile(file, Document, Settings, Scenes, hooks, error);
    }
};

QString GoldenPath()
{
    return QDir::cleanPath(TestDataDir() + QStringLiteral("/../enhanced/data/golden.albumtemplet"));
}

TEST(TempletWriterTest, SmallDocumentMatchesTheGoldenTemplate)
{
    const QString dir = MakeTestDir(QStringLiteral("templet-golden"));
    GoldenWizard wizard(dir);
    const QString file = dir + QStringLiteral("/golden.albumtemplet");
    QString error;
    ASSERT_TRUE(wizard.Save(file, error)) << error.toStdString();
    const QByteArray written = ReadTestFile(file);
    // With the variable set to any value, even an empty one, the golden file is overwritten by
    // this run's output before it is read. The comparison then passes whatever was written, so the
    // changed golden file has to be looked over by hand.
    if (std::getenv("QZ_UPDATE_GOLDEN"))
        WriteTestFile(GoldenPath(), written);
    const QByteArray golden = ReadTestFile(GoldenPath());
    ASSERT_FALSE(golden.isEmpty()) << GoldenPath().toStdString();
    EXPECT_EQ(written, golden);
    // The families in the writer's order.
    const QStringList keys = KeysOfFile(file);
    // A sample from the families, not the full key list; the byte comparison above covers the
    // rest. When a family moves in the writer, this list shows which one, where the golden
    // comparison only shows a difference.
    const char* order[] = {"[RadedoVIV]", "Rb6", "CheckBox43", "MusicCount", "Music0File", "PhotoCount",
                           "Photo1ZoomValue", "Photo0Mask", "SceneCount", "Scene1FrParticleVisible",
                           "ParticleCount", "ParticleList0AlphaChange", "AskForBiLi", "Sprinkle0Size",
                           "Sprinkle1ScenePosY", "SprinkleCount", "PhotoTitFrameColor", "PhotoMemoFontStrikeout",
                           "ComboBox11", "SpinEdit17", "PTAddSceneFontName", "PWAddScene3DPhotoSetCnt",
                           "PTAddSceneFile", "PWAddSceneSel", "LyricFontName", "LyricFontStyle"};
    // Starts at -1 so that the header at index 0 passes. A key that is absent also gives -1, which
    // is never greater than last, so the same check catches missing keys.
    int last = -1;
    for (const char* key : order) {
        const int at = static_cast<int>(keys.indexOf(QString::fromLatin1(key)));
        EXPECT_GT(at, last) << key;
        last = at;
    }
    EXPECT_EQ(keys.last(), QStringLiteral("LyricFontStyle"));
    // Keys only hand-made templates hold are never written.
    std::vector<TTempletSingleKey> readOnly(std::begin(ReadOnlySingleKeys), std::end(ReadOnlySingleKeys));
    // Three sources are merged into one list, so each read-only key gets both checks: it is
    // flagged ReadOnly, and it does not occur in the file in any letter case.
    readOnly.insert(readOnly.end(), std::begin(LoopKeys), std::end(LoopKeys));
    readOnly.push_back(PhotoInfoLoopKey);
    for (const TTempletSingleKey& key : readOnly) {
        EXPECT_TRUE(key.ReadOnly) << key.Name;
        EXPECT_FALSE(keys.contains(QString::fromLatin1(key.Name), Qt::CaseInsensitive)) << key.Name;
    }
    // The loop above compares whole names and would miss a name that carries a number. This
    // pattern catches anything that starts with SprinkleLoop, or with Loop and a digit.
    EXPECT_TRUE(keys.filter(QRegularExpression(QStringLiteral("^(SprinkleLoop|Loop\\d)"))).isEmpty());
}

TEST(TempletWriterTest, ValuesReadBackFromTheWrittenFile)
{
    const QString dir = MakeTestDir(QStringLiteral("templet-values"));
    GoldenWizard wizard(dir);
    // A line break inside a value would start a new line in the file and pass for a key of its
    // own. CR and LF each become a space, hence the two spaces in the expected Edit1, and
    // SprinkleCount stays 2.
    wizard.Settings.SetText(&TWizardSettings::Edit1, QStringLiteral("Two\r\nSprinkleCount=50"));
    wizard.Settings.SetText(&TWizardSettings::Edit2, dir + QStringLiteral("/anim/load.gif"));
    const QString file = dir + QStringLiteral("/v.albumtemplet");
    QString error;
    ASSERT_TRUE(wizard.Save(file, error)) << error.toStdString();
    struct Case {
        const char* Key;
        const char* Value;
    };
    // Some values are derived. Colours hold red in the lowest byte: 10 + 20*256 + 30*65536 =
    // 1971210, and pure green is 255*256 = 65280. The zoom 0.1f is printed with 15 significant
    // digits, which exposes the float's rounding. Bold comes out as 16777216, which is 2 to the
    // power of 24.
    const Case cases[] = {
        {"Edit1", "Two  SprinkleCount=50"},
        {"SprinkleCount", "2"},
        {"Edit2", "anim/load.gif"},
        {"Music0File", "song.mp3"},
        {"Music0Path", "/media/music/"},
        {"Music0LRC", "/media/music/song.lrc"},
        {"Scene0BkPic", "bk/sky.jpg"},
        {"Scene0ID", "4"},
        {"Scene1ID", "7"},
        {"Scene0BackColor", "1971210"},
        {"ParticleList0filename", "p/flake.png"},
        {"ParticleList0StartZoomX", "0.100000001490116"},
        {"Sprinkle0Filename", "media/star.png"},
        {"Sprinkle0Memo", "a star"},
        {"Sprinkle0FontStyle0", "16777216"},
        {"Sprinkle0State0_ScaleX", "0.5"},
        {"Sprinkle1Filename", "Photo #2"},
        {"Photo1Time", "7 s"},
        {"Photo0Mask", "heart"},
        {"PhotoPszFrameColor", "65280"},
        {"CheckBox31", "1"},
        {"PTAddSceneFile", "scene3d/a.3ds"},
        {"PTAddSceneSel", "2"},
        {"AskForBiLi", "1"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Ini(file, QString::fromLatin1(c.Key)), QString::fromUtf8(c.Value)) << c.Key;
    // Sprinkle1 has no keyframes and Sprinkle2 would be a third layer, though the document holds
    // three: the scene layer takes no number.
    EXPECT_EQ(Ini(file, QStringLiteral("Sprinkle1State0_Time")), QStringLiteral("<missing>"));
    EXPECT_EQ(Ini(file, QStringLiteral("Sprinkle2Size")), QStringLiteral("<missing>"));
}

TEST(TempletWriterTest, LayersOfReadyMadeScenesAreLeftOutAndTheRestRenumbered)
{
    // Scene layers stand before, between and in a run ahead of the user layers. The layers at
    // places 1 and 4, counted from 0, must close up to Sprinkle0 and Sprinkle1.
    const QString dir = MakeTestDir(QStringLiteral("templet-renumber"));
    TEnhancedDocument document;
    TWizardSettings settings;
    document.AddLayer(SceneLayer(QStringLiteral("s1.png")));
    document.AddLayer(UserLayer(QStringLiteral("u1.png"), 1));
    document.AddLayer(SceneLayer(QStringLiteral("s2.png")));
    document.AddLayer(SceneLayer(QStringLiteral("s3.png")));
    document.AddLayer(UserLayer(QStringLiteral("u2.png"), 2));
    const QString file = dir + QStringLiteral("/r.albumtemplet");
    std::vector<std::pair<int, int>> progress;
    TTempletWriteHooks hooks;
    // The lambda holds progress by reference, so the vector has to outlive the save.
    hooks.Progress = [&progress](int position, int maximum) { progress.emplace_back(position, maximum); };
    QString error;
    ASSERT_TRUE(SaveTempletFile(file, document, settings, {}, hooks, error));
    EXPECT_EQ(Ini(file, QStringLiteral("SprinkleCount")), QStringLiteral("2"));
    EXPECT_EQ(Ini(file, QStringLiteral("Sprinkle0Filename")), QStringLiteral("u1.png"));
    EXPECT_EQ(Ini(file, QStringLiteral("Sprinkle1Filename")), QStringLiteral("u2.png"));
    EXPECT_EQ(Ini(file, QStringLiteral("Sprinkle1LayerID")), QStringLiteral("2"));
    EXPECT_EQ(Ini(file, QStringLiteral("Sprinkle2Filename")), QStringLiteral("<missing>"));
    // No keyframes, no State keys; no scenes or particles, no aspect question.
    const QStringList keys = KeysOfFile(file);
    EXPECT_FALSE(keys.filter(QRegularExpression(QStringLiteral("^Sprinkle\\d+State\\d"))).size());
    EXPECT_FALSE(keys.contains(QStringLiteral("AskForBiLi")));
    ASSERT_FALSE(progress.empty());
    // The last report puts the position back to 0. The maximum stays 5, the number of all layers,
    // including the three that are not written.
    EXPECT_EQ(progress.back().first, 0);
    EXPECT_EQ(progress.back().second, 5);
}

TEST(TempletWriterTest, TheAspectQuestionNeedsMoreThanOneSceneOrParticleEffect)
{
    struct Case {
        int Scenes;
        int Particles;
        bool Asked;
    };
    // The two counts are judged separately, not added: one scene with one particle effect makes
    // two items but asks nothing, while two of either kind is enough.
    const Case cases[] = {{0, 0, false}, {1, 1, false}, {2, 0, true}, {0, 2, true}, {1, 0, false}, {2, 2, true}};
    const QString dir = MakeTestDir(QStringLiteral("templet-aspect"));
    for (const Case& c : cases) {
        TEnhancedDocument document;
        TWizardSettings settings;
        std::vector<TSceneItem> scenes(static_cast<std::size_t>(c.Scenes), TSceneItem{});
        document.ParticleList.resize(static_cast<std::size_t>(c.Particles));
        // Each case gets its own file, such as a20 for two scenes and no particles, so a key left
        // by an earlier case cannot be read by mistake.
        const QString file = dir + QStringLiteral("/a%1%2.albumtemplet").arg(c.Scenes).arg(c.Particles);
        QString error;
        ASSERT_TRUE(SaveTempletFile(file, document, settings, scenes, {}, error));
        EXPECT_EQ(Ini(file, QStringLiteral("AskForBiLi")), c.Asked ? QStringLiteral("1") : QStringLiteral("<missing>"))
            << c.Scenes << " " << c.Particles;
        // Counts the lines as well, since the reader keeps only the last of several equal keys and
        // would hide a key written twice, for instance once for scenes and once for particles.
        EXPECT_EQ(KeysOfFile(file).count(QStringLiteral("AskForBiLi")), c.Asked ? 1 : 0);
    }
}

TEST(TempletWriterTest, AReadOnlyTargetIsRefusedAndLeftAlone)
{
    const QString dir = MakeTestDir(QStringLiteral("templet-readonly"));
    const QString file = dir + QStringLiteral("/ro.albumtemplet");
    ASSERT_TRUE(WriteTestFile(file, "old"));
    QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::ReadGroup);
    TEnhancedDocument document;
    TWizardSettings settings;
    QString error;
    // The checks from here on are EXPECT, not ASSERT, so a failure still reaches the line that
    // restores the permissions.
    EXPECT_FALSE(SaveTempletFile(file, document, settings, {}, {}, error));
    // The message is compared exactly, including the space after the full stop.
    EXPECT_EQ(error, QStringLiteral("The file \"") + file +
                         QStringLiteral("\" exists, and set the read-only attribute, and cannot be replaced. "));
    EXPECT_EQ(ReadTestFile(file), QByteArray("old"));
    // Gives write permission back so that a later run can replace or remove the file.
    QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

TEST(TempletWriterTest, ListsBeyondTheirRoomAreCutWithAWarning)
{
    const QString dir = MakeTestDir(QStringLiteral("templet-cut"));
    TEnhancedDocument document;
    TWizardSettings settings;
    // The lists overrun by different amounts, 4 and 1, yet each must cause a single warning.
    document.ParticleList.resize(ParticleListMax + 4);
    std::vector<TSceneItem> scenes(SceneListMax + 1, TSceneItem{});
    QStringList warnings;
    TTempletWriteHooks hooks;
    hooks.Warning = [&warnings](const QString& text) { warnings.append(text); };
    const QString file = dir + QStringLiteral("/c.albumtemplet");
    QString error;
    ASSERT_TRUE(SaveTempletFile(file, document, settings, scenes, hooks, error));
    EXPECT_EQ(Ini(file, QStringLiteral("ParticleCount")), QString::number(ParticleListMax));
    EXPECT_EQ(Ini(file, QStringLiteral("SceneCount")), QString::number(SceneListMax));
    // Entries count from 0, so the index equal to the limit is the first one that must be cut.
    EXPECT_EQ(Ini(file, QStringLiteral("ParticleList%1Type").arg(ParticleListMax)), QStringLiteral("<missing>"));
    EXPECT_EQ(Ini(file, QStringLiteral("Scene%1ID").arg(SceneListMax)), QStringLiteral("<missing>"));
    // One warning for each shortened list, scenes before particle effects, and the limit is part
    // of the text.
    EXPECT_EQ(warnings, (QStringList{TempletListCutText(QStringLiteral("scenes"), SceneListMax),
                                     TempletListCutText(QStringLiteral("particle effects"), ParticleListMax)}));
}

// Sets up a registered temporary picture in one folder and a template path in another, so that a
// copy made beside the template cannot be confused with its source.
class TextBmpTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = MakeTestDir(QStringLiteral("templet-textbmp"));
        temp = dir + QStringLiteral("/tmp/~qzalbum7.png");
        QDir().mkpath(dir + QStringLiteral("/tmp"));
        ASSERT_TRUE(WriteTestFile(temp, "picture"));
        // Registration is what marks the file as a temporary picture; its name is not enough, as
        // the copy bears the same name and is not copied again.
        RegisterTempFile(temp);
        templ = dir + QStringLiteral("/out/My.albumtemplet");
        QDir().mkpath(dir + QStringLiteral("/out"));
    }
    // The register is not tied to the fixture, so the entry has to be taken out here or it would
    // still be listed in later tests.
    void TearDown() override { UnregisterTempFile(temp); }

    QString dir, temp, templ;
};

TEST_F(TextBmpTest, ATemporaryPictureIsCopiedBesideTheTemplateOnce)
{
    TEnhancedDocument document;
    TWizardSettings settings;
    document.AddLayer(UserLayer(temp, 1));
    QString error;
    ASSERT_TRUE(SaveTempletFile(templ, document, settings, {}, {}, error));
    // The folder takes the template's name with ".files" in place of the extension:
    // My.albumtemplet gives My.files.
    const QString copy = dir + QStringLiteral("/out/My.files/~qzalbum7.png");
    EXPECT_EQ(ReadTestFile(copy), QByteArray("picture"));
    // Saving rewrites the caption in the document itself, not just in the file. Without that, the
    // next save would meet the temporary path again and make another copy.
    EXPECT_EQ(document.Layer(1).Caption, copy);
    EXPECT_EQ(Ini(templ, QStringLiteral("Sprinkle0Filename")), QStringLiteral("My.files/~qzalbum7.png"));

    // Saved again: the caption names the copy, which is no temporary file.
    ASSERT_TRUE(SaveTempletFile(templ, document, settings, {}, {}, error));
    // A second copy would find the name taken and get a number in brackets, so it would show up
    // here as an extra file.
    EXPECT_EQ(QDir(dir + QStringLiteral("/out/My.files")).entryList(QDir::Files),
              QStringList{QStringLiteral("~qzalbum7.png")});
    EXPECT_EQ(document.Layer(1).Caption, copy);
}

TEST_F(TextBmpTest, ANameThatIsTakenGetsTheTickCount)
{
    const QString folder = dir + QStringLiteral("/out/My.files");
    QDir().mkpath(folder);
    ASSERT_TRUE(WriteTestFile(folder + QStringLiteral("/~qzalbum7.png"), "other"));
    QString copy;
    // Called directly, without a save: the template path only serves to derive the folder, and the
    // template itself does not exist.
    ASSERT_TRUE(CheckIsTextBmp(temp, copy, templ));
    // The number differs from run to run, so only its form is checked, for example
    // ~qzalbum7(123456).png.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^~qzalbum7\\(\\d+\\)\\.png$"))
                    .match(QFileInfo(copy).fileName())
                    .hasMatch())
        << copy.toStdString();
    EXPECT_EQ(QFileInfo(copy).absolutePath(), folder);
    EXPECT_EQ(ReadTestFile(copy), QByteArray("picture"));
    // The file that held the name first must keep its content.
    EXPECT_EQ(ReadTestFile(folder + QStringLiteral("/~qzalbum7.png")), QByteArray("other"));
}

TEST_F(TextBmpTest, OtherFilesAreNotCopied)
{
    struct Case {
        QString File;
    };
    // A path that is not registered, a caption that is no path, and an empty caption.
    const Case cases[] = {{dir + QStringLiteral("/tmp/other.png")}, {QStringLiteral("Photo #1")}, {QString()}};
    for (const Case& c : cases) {
        // Starts with a value that matches no case, which proves that the function sets its output
        // to the input even when it returns false.
        QString copy = QStringLiteral("x");
        EXPECT_FALSE(CheckIsTextBmp(c.File, copy, templ)) << c.File.toStdString();
        EXPECT_EQ(copy, c.File);
    }
    // The folder must not be created when there is nothing to copy.
    EXPECT_FALSE(QFileInfo::exists(dir + QStringLiteral("/out/My.files")));
    // A listed file that is gone cannot be copied: the caption stays.
    const QString gone = dir + QStringLiteral("/tmp/gone.png");
    RegisterTempFile(gone);
    QString copy;
    EXPECT_FALSE(CheckIsTextBmp(gone, copy, templ));
    EXPECT_EQ(copy, gone);
    // TearDown only removes temp, so this second entry has to be removed here.
    UnregisterTempFile(gone);
}

}  // namespace
