#include "album/qzPlayer.h"

#include "tests/TestSupport.h"
#include "tests/platform/MidiFixture.h"
#include "tests/platform/WavFixture.h"

#include <QStandardPaths>

#include <gtest/gtest.h>

namespace {

// Music files made once for every test of the player: a 2.5-second tone as
// WAV (written here), MP3 and WMA (made by the ffmpeg program when present).
class QzPlayerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        Dir = MakeTestDir("player");
        Wav = Dir + "/tone.wav";
        ASSERT_TRUE(WriteTestFile(Wav, MakeToneWav(44100, 2, 110250)));
        HaveFfmpeg = !QStandardPaths::findExecutable("ffmpeg").isEmpty();
        if (!HaveFfmpeg)
            return;
        for (QString* file : {&Mp3, &Wma}) {
            *file = Dir + (file == &Mp3 ? "/tone.mp3" : "/tone.wma");
            QByteArray log;
            const int rc = RunProgram("ffmpeg",
                                      {"-v", "error", "-y", "-f", "lavfi", "-i",
                                       "sine=frequency=440:duration=2.5", "-ac", "2", *file},
                                      &log);
            ASSERT_EQ(rc, 0) << log.toStdString();
        }
    }

    void RequireFfmpeg()
    {
        if (!HaveFfmpeg)
            GTEST_SKIP() << "the ffmpeg program is not installed";
    }

    static void ExpectOpenStopped(const TqzPlayer& player, const QString& fileName)
    {
        EXPECT_TRUE(player.Opened());
        EXPECT_TRUE(player.Stopped());
        EXPECT_FALSE(player.Playing());
        EXPECT_EQ(player.FileName(), fileName);
    }

    static inline QString Dir, Wav, Mp3, Wma;
    static inline bool HaveFfmpeg = false;
};

TEST_F(QzPlayerTest, MeasuresTheLengthOfEveryFormat)
{
    RequireFfmpeg();
    struct Case {
        QString file;
        int toleranceMs;
    };
    // FFmpeg's own WMA encoder and decoder lose one 2,048-sample block at the
    // start (about 46 ms, less the tail padding): the decoded file is 2,461 ms.
    for (const Case& c : {Case{Wav, 30}, {Mp3, 30}, {Wma, 50}}) {
        TqzPlayer player;
        ASSERT_TRUE(player.Open(c.file)) << player.ErrorText.toStdString();
        ExpectOpenStopped(player, c.file);
        EXPECT_FALSE(player.BassMode());
        EXPECT_TRUE(player.SetTimeFormatMs());
        EXPECT_NEAR(player.GetLength(), 2500, c.toleranceMs) << c.file.toStdString();
        EXPECT_EQ(player.GetPosition(), 0);
    }
    // A generated wave file holds exactly 110,250 frames at 44,100 Hz.
    TqzPlayer player;
    ASSERT_TRUE(player.Open(Wav));
    EXPECT_EQ(player.GetLength(), 2500);
}

TEST_F(QzPlayerTest, MidiMusicOpensWithItsOwnLength)
{
    const QString mid = MidiFixture::SixSecondsOfMusic(Dir, "six");
    if (mid.isEmpty())
        GTEST_SKIP() << "abc2midi is not installed";
    const QString rmi = Dir + "/six.rmi";
    ASSERT_TRUE(WriteTestFile(rmi, MidiFixture::Rmid(ReadTestFile(mid))));
    for (const QString& file : {mid, rmi}) {
        TqzPlayer player;
        ASSERT_TRUE(player.Open(file)) << player.ErrorText.toStdString();
        ExpectOpenStopped(player, file);
        EXPECT_TRUE(player.SetTimeFormatMs());
        // Six seconds of notes and the few ticks the tool adds after them.
        EXPECT_GE(player.GetLength(), 6000) << file.toStdString();
        EXPECT_LE(player.GetLength(), 6100) << file.toStdString();
        EXPECT_TRUE(player.Seek(5000));
        EXPECT_EQ(player.GetPosition(), 5000);
    }
    // A damaged MIDI file does not open, and says why.
    const QString damaged = Dir + "/damaged.mid";
    ASSERT_TRUE(WriteTestFile(damaged, ReadTestFile(mid).left(40)));
    TqzPlayer player;
    EXPECT_FALSE(player.Open(damaged));
    EXPECT_FALSE(player.Opened());
    EXPECT_TRUE(player.ErrorText.contains("MIDI")) << player.ErrorText.toStdString();
}

TEST_F(QzPlayerTest, DeviceTypesChooseTheFilesTheyTake)
{
    RequireFfmpeg();
    TqzPlayer player;
    EXPECT_FALSE(player.OpenMci(Mp3, "WaveAudio"));
    EXPECT_FALSE(player.Opened());
    EXPECT_FALSE(player.ErrorText.isEmpty());
    EXPECT_EQ(player.GetLength(), 0);

    EXPECT_TRUE(player.OpenMci(Wav, "WaveAudio")) << player.ErrorText.toStdString();
    ExpectOpenStopped(player, Wav);
    EXPECT_FALSE(player.BassMode());

    EXPECT_TRUE(player.OpenMci(Mp3, "MPEGVideo")) << player.ErrorText.toStdString();
    ExpectOpenStopped(player, Mp3);
    EXPECT_NEAR(player.GetLength(), 2500, 30);

    // A refused type leaves the file that is open as it was.
    EXPECT_FALSE(player.OpenMci(Wav, "Sequencer"));
    EXPECT_FALSE(player.OpenMci(Mp3, "WaveAudio"));
    ExpectOpenStopped(player, Mp3);
    EXPECT_NEAR(player.GetLength(), 2500, 30);
}

TEST_F(QzPlayerTest, StreamModeMeasuresInMsButHasNoTimeFormat)
{
    RequireFfmpeg();
    TqzPlayer player;
    ASSERT_TRUE(player.OpenBass(Mp3)) << player.ErrorText.toStdString();
    ExpectOpenStopped(player, Mp3);
    EXPECT_TRUE(player.BassMode());
    EXPECT_FALSE(player.SetTimeFormatMs());
    EXPECT_NEAR(player.GetLength(), 2500, 30);
    EXPECT_TRUE(player.Seek(1200));
    EXPECT_EQ(player.GetPosition(), 1200);

    // The playback frequency is a stream's alone.
    EXPECT_TRUE(player.SetFrequency(22050));
    EXPECT_TRUE(player.SetFrequency(0)) << "back to the file's own rate";
    EXPECT_FALSE(player.SetFrequency(-1));
    EXPECT_EQ(player.GetPosition(), 1200);
    // A stream that is not playing cannot pause.
    EXPECT_FALSE(player.Pause());
    ExpectOpenStopped(player, Mp3);

    // The general open takes the file as a device again.
    ASSERT_TRUE(player.Open(Mp3));
    EXPECT_FALSE(player.BassMode());
    EXPECT_TRUE(player.SetTimeFormatMs());
    EXPECT_FALSE(player.SetFrequency(22050));
}

TEST_F(QzPlayerTest, PlayWithoutAnOutputDeviceFailsAndChangesNothing)
{
    TqzPlayer player;
    EXPECT_FALSE(player.Play()) << "nothing open";
    ASSERT_TRUE(player.Open(Wav));
    ASSERT_TRUE(player.Seek(700));
    if (AudioOutput::HasOutputDevice())
        GTEST_SKIP() << "this machine has an audio output device";

    EXPECT_FALSE(player.Play());
    EXPECT_EQ(player.ErrorText, "No audio output device");
    ExpectOpenStopped(player, Wav);
    EXPECT_EQ(player.GetPosition(), 700);

    // A device can pause while stopped; playing from there fails the same way.
    EXPECT_TRUE(player.Pause());
    EXPECT_FALSE(player.Playing());
    EXPECT_FALSE(player.Stopped());
    EXPECT_FALSE(player.Play());
    EXPECT_FALSE(player.Playing());
    EXPECT_TRUE(player.Stop());
    ExpectOpenStopped(player, Wav);
    EXPECT_EQ(player.GetPosition(), 700);

    TqzPlayer stream;
    ASSERT_TRUE(stream.OpenBass(Wav));
    EXPECT_FALSE(stream.Play());
    ExpectOpenStopped(stream, Wav);
}

TEST_F(QzPlayerTest, OpeningASecondFileClosesTheFirst)
{
    RequireFfmpeg();
    TqzPlayer player;
    ASSERT_TRUE(player.Open(Wav));
    ASSERT_TRUE(player.Seek(2000));
    // Where a device exists the first file really plays; here it may not.
    player.Play();

    ASSERT_TRUE(player.Open(Mp3)) << player.ErrorText.toStdString();
    ExpectOpenStopped(player, Mp3);
    EXPECT_EQ(player.GetPosition(), 0);
    EXPECT_NEAR(player.GetLength(), 2500, 30);

    // A file that cannot be opened still closes the one that was open.
    const QString broken = Dir + "/broken.mp3";
    ASSERT_TRUE(WriteTestFile(broken, "ID3 but nothing after"));
    EXPECT_FALSE(player.Open(broken));
    EXPECT_FALSE(player.Opened());
    EXPECT_FALSE(player.Playing());
    EXPECT_FALSE(player.Stopped());
    EXPECT_EQ(player.GetLength(), 0);
}

TEST_F(QzPlayerTest, BadFilesFailToOpenCleanly)
{
    const QByteArray wav = ReadTestFile(Wav);
    struct Case {
        const char* name;
        QByteArray bytes;
    };
    const Case cases[] = {
        {"empty.mp3", QByteArray()},
        {"text.wav", QByteArray("RIFF....WAVE but then only text follows")},
        {"cut.wav", wav.left(30)},
        {"nodata.wav", wav.left(44)},
        {"noise.wma", QByteArray(4096, '\x5A')},
    };
    for (const Case& c : cases) {
        const QString path = Dir + "/" + c.name;
        ASSERT_TRUE(WriteTestFile(path, c.bytes));
        TqzPlayer player;
        EXPECT_FALSE(player.Open(path)) << c.name;
        EXPECT_FALSE(player.OpenBass(path)) << c.name;
        EXPECT_FALSE(player.Opened()) << c.name;
        EXPECT_FALSE(player.ErrorText.isEmpty()) << c.name;
        EXPECT_EQ(player.GetLength(), 0) << c.name;
        EXPECT_EQ(player.GetPosition(), 0) << c.name;
    }
    TqzPlayer player;
    EXPECT_FALSE(player.Open(Dir + "/missing.mp3"));
    EXPECT_FALSE(player.Open(Dir));

    // A wave file cut inside its samples plays what is there.
    const QString half = Dir + "/half.wav";
    ASSERT_TRUE(WriteTestFile(half, wav.left(44 + 4 * 44100)));
    ASSERT_TRUE(player.Open(half)) << player.ErrorText.toStdString();
    EXPECT_EQ(player.GetLength(), 1000);
}

TEST_F(QzPlayerTest, SeekWhileNotPlaying)
{
    TqzPlayer player;
    EXPECT_FALSE(player.Seek(0)) << "nothing open";
    EXPECT_EQ(player.GetPosition(), 0);
    ASSERT_TRUE(player.Open(Wav));
    ASSERT_TRUE(player.SetTimeFormatMs());

    struct Case {
        int ms;
        bool ok;
        int position;
    };
    // A refused position leaves the last good one.
    for (const Case c : {Case{1000, true, 1000}, {1, true, 1}, {2500, true, 2500}, {2501, false, 2500},
                         {-1, false, 2500}, {0, true, 0}, {1234, true, 1234}}) {
        EXPECT_EQ(player.Seek(c.ms), c.ok) << c.ms;
        EXPECT_EQ(player.GetPosition(), c.position) << c.ms;
    }
    EXPECT_TRUE(player.SetPosition(321));
    EXPECT_EQ(player.GetPosition(), 321);
    EXPECT_TRUE(player.Stop());
    EXPECT_EQ(player.GetPosition(), 321) << "stop keeps the position";
    ExpectOpenStopped(player, Wav);
}

TEST_F(QzPlayerTest, CloseEndsEverything)
{
    TqzPlayer player;
    EXPECT_FALSE(player.Close()) << "nothing open";
    ASSERT_TRUE(player.Open(Wav));
    ASSERT_TRUE(player.Seek(900));
    EXPECT_TRUE(player.Close());
    EXPECT_FALSE(player.Opened());
    EXPECT_FALSE(player.Playing());
    EXPECT_FALSE(player.Stopped());
    EXPECT_EQ(player.GetLength(), 0);
    EXPECT_EQ(player.GetPosition(), 0);
    EXPECT_FALSE(player.Close());
    EXPECT_FALSE(player.Play());
    EXPECT_FALSE(player.Pause());
    EXPECT_FALSE(player.Stop());
    EXPECT_FALSE(player.SetTimeFormatMs());

    // Reopened, the file starts at the beginning again.
    ASSERT_TRUE(player.Open(Wav));
    EXPECT_EQ(player.GetPosition(), 0);
    // The destructor closes the open file.
}

} // namespace
