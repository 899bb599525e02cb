// "Generate video..." on a drive whose temporary folder is short of space:
// the question, the main window's temporary-folder command on Yes, and the
// video still written after either answer.
#include "tests/enhanced/UserPathFixture.h"

#include "album/MainServices.h"
#include "album/Settings.h"
#include "tests/media/VideoMusicTestSupport.h"

#include <QAction>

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
        EXPECT_EQ(messages.back(), QStringLiteral("Video file is generated."));
        EXPECT_EQ(ProbeValue(video, QStringLiteral("stream=codec_name"), QStringLiteral("v:0")), "h264");
        EXPECT_EQ(ProbeValue(video, QStringLiteral("stream=width"), QStringLiteral("v:0")), "160");
        QFile::remove(video);
    }
}
