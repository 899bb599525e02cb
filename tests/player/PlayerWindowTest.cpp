// The player program in a window under a virtual X server, driven by xdotool
// as a user would: Escape ends playback, a screensaver ends on any key, a
// full-screen album closes on a click in a corner, a damaged package says why.
#include "tests/player/PlayerTestSupport.h"
#include "tests/media/VideoMusicTestSupport.h"
#include "tests/gl/SceneTestFiles.h"

#include "platform/MessageBox.h"

#include <QDir>
#include <QFileInfo>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>

#include <csignal>
#include <sys/types.h>
#include <unistd.h>

#include <functional>

namespace {

class PlayerWindowTest : public PlayerAlbumTest {
protected:
    // The visible window of the player; "" when it has none (yet).
    static QString Window(QProcess& player)
    {
        QByteArray out;
        if (RunProgram("xdotool", {"search", "--onlyvisible", "--pid", QString::number(player.processId())}, &out) != 0)
            return QString();
        return QString::fromUtf8(out.trimmed().split('\n').last());
    }
    // Starts the package and waits until its window shows; "" when no window
    // came or the player ended first.
    QString Start(QProcess& player, const QString& exe)
    {
        player.setProcessChannelMode(QProcess::MergedChannels);
        player.start(exe, {});
        if (!player.waitForStarted(ProgramWaitLimitMs))
            return QString();
        QString window;
        WaitUntil([&] {
            window = Window(player);
            return !window.isEmpty() || player.state() != QProcess::Running;
        }, ProgramWaitLimitMs);
        return window;
    }
    // A key typed into the window (focused first: there is no window manager).
    static int Press(const QString& window, const char* key)
    {
        RunProgram("xdotool", {"windowfocus", "--sync", window});
        return RunProgram("xdotool", {"key", key});
    }
    // Gives the same input again until the player ends: input that comes
    // while the window is still being made (its GL view, its full-screen
    // size) may not reach the album yet. False when it never ended.
    static bool EndsOn(QProcess& player, const std::function<int()>& input)
    {
        QElapsedTimer wait;
        wait.start();
        while (wait.elapsed() < ProgramWaitLimitMs) {
            EXPECT_EQ(input(), 0);
            if (player.waitForFinished(1000) || player.state() == QProcess::NotRunning)
                return true;
        }
        return false;
    }
    // Lets the album play a little, then checks that it still runs.
    static bool StillPlaying(QProcess& player, int ms = 1500)
    {
        return !player.waitForFinished(ms) && player.state() == QProcess::Running;
    }
    // Plays the package until the lyric colour (pure green) on the screen is
    // as wanted, then ends it with Escape.
    void ExpectOnScreenWhilePlaying(const QString& exe, const std::function<bool(ColourSpread lyric)>& wanted)
    {
        QProcess player;
        const QString window = Start(player, exe);
        ASSERT_FALSE(window.isEmpty()) << player.readAll().toStdString();
        QScreen* screen = QGuiApplication::primaryScreen();
        ASSERT_NE(screen, nullptr);
        ColourSpread lyric;
        EXPECT_TRUE(WaitUntil([&] {
            const Bitmap shot = Bitmap::FromQImage(screen->grabWindow(0).toImage(), PixelFormat::pf24bit);
            lyric = SpreadOf(shot, QRect(0, 0, shot.Width(), shot.Height()), Bgr{0, 255, 0});
            return wanted(lyric);
        }, ProgramWaitLimitMs)) << "the lyric colour on the screen: " << lyric.Pixels << " pixels over " << lyric.Extent;
        EXPECT_TRUE(EndsOn(player, [&] { return Press(window, "Escape"); }));
        EXPECT_TRUE(EndsWithZero(player));
    }
    static ::testing::AssertionResult EndsWithZero(QProcess& player)
    {
        if (player.state() != QProcess::NotRunning && !player.waitForFinished(ProgramWaitLimitMs)) {
            player.kill();
            player.waitForFinished();
            return ::testing::AssertionFailure() << "still running";
        }
        if (player.exitStatus() != QProcess::NormalExit || player.exitCode() != 0)
            return ::testing::AssertionFailure() << "status " << player.exitCode() << ": "
                                                 << player.readAll().toStdString();
        return ::testing::AssertionSuccess();
    }
};

TEST_F(PlayerWindowTest, EscapeEndsPlaybackWithStatusZero)
{
    const QString exe = Package();
    QProcess player;
    const QString window = Start(player, exe);
    ASSERT_FALSE(window.isEmpty()) << player.readAll().toStdString();
    EXPECT_TRUE(StillPlaying(player)) << "plays on by itself";
    EXPECT_TRUE(EndsOn(player, [&] { return Press(window, "Escape"); }));
    EXPECT_TRUE(EndsWithZero(player));
}

TEST_F(PlayerWindowTest, ScreensaverEndsOnAnyKey)
{
    const QString exe = Package([](TAlbumInfoRcd& h) { h.IsScreenSaver = 1; }, QStringLiteral("album.scr"));

    QProcess player;
    const QString window = Start(player, exe);
    ASSERT_FALSE(window.isEmpty()) << player.exitCode() << " " << player.readAll().toStdString();
    EXPECT_TRUE(StillPlaying(player)) << player.exitCode() << " " << player.readAll().toStdString();
    EXPECT_TRUE(EndsOn(player, [&] { return Press(window, "space"); }));
    EXPECT_TRUE(EndsWithZero(player));
}

TEST_F(PlayerWindowTest, FullScreenAlbumClosesOnACornerClickOnly)
{
    const QString exe = Package([](TAlbumInfoRcd& h) { h.FullScreen = 1; });
    QProcess player;
    const QString window = Start(player, exe);
    ASSERT_FALSE(window.isEmpty()) << player.readAll().toStdString();
    // Clicks land on the album once its window covers the screen.
    QByteArray geometry;
    EXPECT_TRUE(WaitUntil([&] {
        RunProgram("xdotool", {"getwindowgeometry", window}, &geometry);
        return geometry.contains("Geometry: 640x480");
    }, ProgramWaitLimitMs)) << geometry.toStdString();
    EXPECT_EQ(RunProgram("xdotool", {"mousemove", "--sync", "100", "10", "click", "1"}), 0);
    EXPECT_TRUE(StillPlaying(player)) << "a click outside the corners keeps playing; "
                                      << player.exitCode() << " " << player.readAll().toStdString();
    EXPECT_TRUE(EndsOn(player, [] { return RunProgram("xdotool", {"mousemove", "--sync", "10", "10", "click", "1"}); }));
    EXPECT_TRUE(EndsWithZero(player));
}

TEST_F(PlayerWindowTest, AnAlbumThatClosesWithTheMusicEndsByItself)
{
    const QString music = dir + QStringLiteral("/short.mp3");
    // Long enough to be still playing on a busy machine once the window shows.
    ASSERT_TRUE(MakeTone(music, 8.0));
    doc.Lv2.push_back(MusicRowForFile(music));
    const QString exe = Package([](TAlbumInfoRcd& h) { h.ExitAfterMusic = 1; });
    QProcess player;
    const QString window = Start(player, exe);
    ASSERT_FALSE(window.isEmpty()) << player.readAll().toStdString();
    EXPECT_TRUE(StillPlaying(player, 300)) << "the music still plays";
    EXPECT_TRUE(EndsWithZero(player));
}

// A package whose music has lyrics shows them in the window while it plays:
// the line sung from 0.5 s stays until the music ends, in the lyric colour.
TEST_F(PlayerWindowTest, ThePackagesLyricsShowWhileItsMusicPlays)
{
    settings.SpinEdit1 = 320;
    settings.SpinEdit2 = 240;
    UseLyricLook(RgbColor(0, 255, 0), RgbColor(255, 0, 255));
    UseMusicWithLyrics(QStringLiteral("song.lrc"), "[00:00.50]HHHH\r\n", 60000);
    ExpectOnScreenWhilePlaying(Package(), [](ColourSpread lyric) { return lyric.Pixels > 100; });
}

// The second song of the list is heard after the first, and its own lyric
// line shows then: the long line of ten letters, where the first song sings two.
TEST_F(PlayerWindowTest, TheSecondSongsLyricsShowWhenItPlays)
{
    settings.SpinEdit1 = 320;
    settings.SpinEdit2 = 240;
    UseLyricLook(RgbColor(0, 255, 0), RgbColor(255, 0, 255));
    AddMusicOnThePage({{QStringLiteral("first"), 1500, "[00:00.10]HH\r\n"},
                       {QStringLiteral("second"), 60000, "[00:00.10]HHHHHHHHHH\r\n"}},
                      false, false);
    ExpectOnScreenWhilePlaying(Package(),
                               [](ColourSpread lyric) { return lyric.Pixels > 100 && lyric.Extent > 320 * 2 / 5; });
}

// "When finished playing music off exit" ends the album after the last song
// of the list, not after the first; with "Random play music" the album plays
// on after the list.
TEST_F(PlayerWindowTest, AnAlbumThatExitsAfterItsMusicEndsAfterTheLastSong)
{
    const struct {
        const char* Name;
        bool Random;
        bool Ends;
    } cases[] = {
        {"list order", false, true},
        {"random order", true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        AddMusicOnThePage({{QStringLiteral("first"), 3000, "[00:00.10]HH\r\n"},
                           {QStringLiteral("second"), 3000, "[00:00.10]HHHH\r\n"}},
                          c.Random, true);
        const QString exe = Package();
        QProcess player;
        const QString window = Start(player, exe);
        ASSERT_FALSE(window.isEmpty()) << player.readAll().toStdString();
        // The clock starts once the window shows: past the first song's end
        // the second one still plays.
        EXPECT_TRUE(StillPlaying(player, 4000)) << "the second song still plays; " << player.exitCode() << " "
                                                << player.readAll().toStdString();
        if (c.Ends) {
            EXPECT_TRUE(EndsWithZero(player));
        } else {
            EXPECT_TRUE(StillPlaying(player, 4000)) << "random play goes on after the list";
            EXPECT_TRUE(EndsOn(player, [&] { return Press(window, "Escape"); }));
            EXPECT_TRUE(EndsWithZero(player));
        }
    }
}

// A player asked to end from outside while it plays (SIGTERM, as a session's
// end or a kill sends, or SIGINT from a terminal) ends with status 0 and
// takes the music and lyrics it unpacked into its temporary folder with it.
TEST_F(PlayerWindowTest, APlayerAskedToEndRemovesTheFilesItUnpacked)
{
    UseMusicWithLyrics(QStringLiteral("song.lrc"), "[00:00.50]HHHH\r\n", 60000);
    const QString exe = Package();
    struct Case {
        const char* What;
        int Signal;
    };
    for (const Case& c : {Case{"SIGTERM", SIGTERM}, Case{"SIGINT", SIGINT}}) {
        SCOPED_TRACE(c.What);
        const QString temp = MakeTestDir(QStringLiteral("player-temp"));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TMPDIR"), temp);
        QProcess player;
        player.setProcessEnvironment(env);
        const QString window = Start(player, exe);
        ASSERT_FALSE(window.isEmpty()) << player.readAll().toStdString();
        const QString own = temp + QStringLiteral("/qzalbum-%1").arg(::geteuid());
        auto unpacked = [&] { return QDir(own).entryList(QDir::Files); };
        ASSERT_TRUE(WaitUntil([&] { return !unpacked().isEmpty(); }, ProgramWaitLimitMs)) << unpacked().join(' ').toStdString();
        ASSERT_EQ(::kill(static_cast<pid_t>(player.processId()), c.Signal), 0);
        EXPECT_TRUE(EndsWithZero(player));
        EXPECT_EQ(unpacked(), QStringList()) << unpacked().join(' ').toStdString();
    }
}

// A scene the player cannot load is left out of the window's album: it
// plays on, and the terminal it was started from is told which scene of
// which file and why.
TEST_F(PlayerWindowTest, AnAlbumPlaysOnWithoutASceneItCannotLoadAndSaysWhy)
{
    const QString scene = dir + QStringLiteral("/refused.dat");
    ASSERT_TRUE(WriteTestFile(scene, RefusedMaskStageFile()));
    ASSERT_TRUE(doc.AddSceneFile(scene, 0, 2, 7));
    const QString exe = Package();
    QProcess player;
    const QString window = Start(player, exe);
    ASSERT_FALSE(window.isEmpty()) << player.readAll().toStdString();
    QString said;
    EXPECT_TRUE(WaitUntil([&] {
        said += QString::fromLocal8Bit(player.readAll());
        return said.contains(QStringLiteral("is left out"));
    }, ProgramWaitLimitMs)) << said.toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral("Scene 1 of the album is left out."))) << said.toStdString();
    EXPECT_TRUE(said.contains(QFileInfo(exe).fileName())) << said.toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral("rows of 16384 pixels would have to be decoded"))) << said.toStdString();
    EXPECT_TRUE(StillPlaying(player)) << "plays on without the scene";
    EXPECT_TRUE(EndsOn(player, [&] { return Press(window, "Escape"); }));
    EXPECT_TRUE(EndsWithZero(player));
}

// A package cut short, opened from a desktop: a window says why it cannot be
// played (the reason also on stderr), and the program still ends with 1.
TEST_F(PlayerWindowTest, ADamagedPackageSaysWhyInAWindow)
{
    const QString damaged = DamagedPackage();
    QProcess player;
    const QString window = Start(player, damaged);
    ASSERT_FALSE(window.isEmpty()) << "no window: " << player.exitCode() << " " << player.readAll().toStdString();
    QByteArray name;
    RunProgram("xdotool", {"getwindowname", window}, &name);
    EXPECT_EQ(QString::fromUtf8(name.trimmed()), ApplicationTitle());
    ASSERT_TRUE(EndsOn(player, [&] { return Press(window, "Return"); })) << "the message stays open";
    EXPECT_EQ(player.exitCode(), 1);
    EXPECT_TRUE(player.readAll().contains("Damaged package: "));
}

} // namespace
