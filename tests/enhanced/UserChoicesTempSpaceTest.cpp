// The temporary folder as the wizard uses it: "Generate video..." on a drive
// whose temporary folder is short of space (the question, the main window's
// temporary-folder command on Yes, and the video still written after either
// answer), and the clean-up after a package, which deletes only our files.
#include "tests/enhanced/UserPathFixture.h"

#include "album/MainServices.h"
#include "album/Settings.h"
#include "platform/ShowInFolder.h"
#include "tests/media/VideoMusicTestSupport.h"

#include <QAction>
#include <QImage>
#include <QRegularExpression>

using UserChoicesReachTheOutput = UserPathTest;

namespace {

const QString Question = QStringLiteral(
    "The temporary folder where the remaining disk space is not large!\r\n\r\nIn order to ensure normal production "
    "of larger albums, we recommend that you re-set a folder as \"Quorvel Zeviz Udova Vavud\" store temporary files "
    "folder.\r\n\r\nDo you want to reset the Temp folder location?");
const QString SmallerAlbum =
    QStringLiteral("\r\n\r\n\r\n\r\nOf course, you are not setting also can continue to produce smaller album.");

} // namespace

TEST_F(UserChoicesReachTheOutput, TemporarySpaceQuestion)
{
    REQUIRE_FFMPEG();
    struct Case {
        std::int64_t FreeBytes;  // on the temporary folder's drive
        MsgResult Answer;
        QString Asked;           // the question's text; empty when none
    };
    const Case cases[] = {
        {700000000, MsgResult::Yes, Question + SmallerAlbum},
        {700000000, MsgResult::No, Question + SmallerAlbum},
        {300000000, MsgResult::Yes, Question},
        {300000000, MsgResult::No, Question},
        {500000000, MsgResult::No, Question},  // the smaller album only above half a gigabyte
        {1000000000, MsgResult::Ok, QString()},
    };
    // What the main window installs: its "Set the temporary file folder..." command.
    int commandRuns = 0;
    struct Installed {
        std::function<void()> Saved = MainWindowTempFolderCommand();
        ~Installed() { MainWindowTempFolderCommand() = Saved; }
    } installed;
    MainWindowTempFolderCommand() = [&] { ++commandRuns; };
    QString temp;
    ASSERT_TRUE(GetTempFolder(temp));

    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 bytes free, answer %2").arg(c.FreeBytes).arg(int(c.Answer)).toStdString());
        OpenWizard(TWizardMode::Video, 1, 160, 120, 1);
        TWizardPageVideo& page = *form->VideoPage;
        UsePlainFrames();
        QStringList asked;
        page.Export.FreeBytes = [&](const QString& path) {
            asked << path;
            return c.FreeBytes;
        };
        commandRuns = 0;
        QList<MsgResult> answers;
        if (!c.Asked.isEmpty())
            answers << c.Answer;
        answers << MsgResult::Ok;  // "Video file is generated."
        const QString video = ExportVideo([](TWizardPageVideo& p) { return p.MP41; },
                                          [](TVideoFileOptions& o) {
                                              o.Width = 160;
                                              o.Height = 120;
                                              o.Fps = 5;
                                          },
                                          answers);

        EXPECT_TRUE(asked.contains(temp)) << asked.join(" | ").toStdString();
        if (c.Asked.isEmpty()) {
            EXPECT_TRUE(messages.filter(QStringLiteral("Temp folder")).isEmpty()) << messages.join(" | ").toStdString();
        } else {
            ASSERT_FALSE(messages.isEmpty());
            EXPECT_EQ(messages.front(), c.Asked) << "asked before anything else";
        }
        EXPECT_EQ(commandRuns, c.Answer == MsgResult::Yes ? 1 : 0);
        ASSERT_FALSE(video.isEmpty()) << messages.join(" | ").toStdString();
        EXPECT_EQ(messages.back(), GeneratedDoneText(QStringLiteral("Video file is generated."), video));
        EXPECT_EQ(ProbeValue(video, QStringLiteral("stream=codec_name"), QStringLiteral("v:0")), "h264");
        EXPECT_EQ(ProbeValue(video, QStringLiteral("stream=width"), QStringLiteral("v:0")), "160");
        QFile::remove(video);
    }
}

// Another program's files of the names the package step uses wait beside
// the files of a generation, and another running copy makes its album data
// file under the name ours had once ours is deleted. After the package, the
// wizard's close and the main window's clean-up at exit, theirs are there as
// they were and ours are gone.
TEST_F(UserChoicesReachTheOutput, TheCleanUpAfterAPackageDeletesOnlyOurFiles)
{
    QString temp;
    ASSERT_TRUE(GetTempFolder(temp));
    QStringList theirs = {QStringLiteral("~tmp7.jpg"), QStringLiteral("~tmp0.bmp"), QStringLiteral("~tmp3.wav"),
                          QStringLiteral("~qztmp0.texdat")};
    for (const QString& name : theirs) {
        // Earlier tests in this program may have made files of these names:
        // they go first, so that the names are another program's alone.
        ASSERT_TRUE(DeleteTempFile(temp + name));
        ASSERT_TRUE(WriteTestFile(temp + name, "another program's"));
    }
    const QStringList before = QDir(temp).entryList(QDir::Files);

    OpenWizard(TWizardMode::Exe, 3);
    // An embellishment of a PNG picture, which the package step turns into a
    // BMP of its own in the temporary folder.
    const QString png = dir + QStringLiteral("/flower.png");
    QImage flower(32, 32, QImage::Format_ARGB32);
    flower.fill(QColor(200, 40, 40, 160));
    ASSERT_TRUE(flower.save(png, "PNG"));
    TSprinkleEntry layer;
    layer.Rcd = PlainSprinkleRcd(0);
    layer.Rcd.Ext.Set(QStringLiteral(".png"));
    layer.Caption = png;
    ASSERT_TRUE(doc.AddLayer(layer));
    QString albumData;
    form->SaveAlbumInfo = [&albumData, write = form->SaveAlbumInfo](const QString& datFile, QString& why) {
        albumData = datFile;
        return write(datFile, why);
    };
    const QString package = GenerateProgram();
    ASSERT_FALSE(package.isEmpty()) << messages.join(" | ").toStdString();
    QStringList ours;
    for (const QString& name : QDir(temp).entryList(QDir::Files))
        if (!before.contains(name))
            ours << name;
    ASSERT_FALSE(ours.filter(QRegularExpression(QStringLiteral("^~tmp\\d+\\.bmp$"))).isEmpty())
        << "the picture went through a temporary file: " << ours.join(" ").toStdString();
    // The album data file went with the package; its name is free again.
    ASSERT_FALSE(albumData.isEmpty());
    ASSERT_FALSE(QFileInfo::exists(albumData));
    ASSERT_TRUE(WriteTestFile(albumData, "another program's"));
    theirs << QFileInfo(albumData).fileName();

    form->reject();
    DeleteRegisteredTempFiles();
    for (const QString& name : theirs)
        EXPECT_EQ(ReadTestFile(temp + name), "another program's") << name.toStdString();
    for (const QString& name : ours)
        EXPECT_FALSE(QFileInfo::exists(temp + name)) << name.toStdString();
}
