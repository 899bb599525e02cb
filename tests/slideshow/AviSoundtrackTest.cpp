// The AVI output with background music: the silent video merged with the
// prepared sound, through the FFmpeg conversion or the fall-backs, and the
// silent video as the result whenever the sound cannot be added.
#include "slideshow/AviSoundtrack.h"
#include "tests/media/VideoMusicTestSupport.h"

#include "media/FFmpegRunner.h"
#include "media/LrcLyrics.h"
#include "platform/MessageBox.h"
#include "album/Settings.h"

#include <QDir>
#include <QFile>

namespace {

class AviSoundtrackTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!HaveFFmpegTools())
            GTEST_SKIP() << "the ffmpeg and ffprobe programs are needed";
        dir = MakeTestDir("soundtrack");
        savedPath = FFmpegPath;
        FFmpegPath.clear();
        WriteRegInt(ApplicationTitle(), "CantAddAviMusic", 0);
        track.Settings.ComboBox1 = "PCM";
        track.OnMessage = [this](const QString& text) { messages << text; };
        track.OnAdvice = [this](const QString& text) { advice << text; };
        track.Enb = [this](bool enabled) { enabling.push_back(enabled); };
        track.ShowGeneratedFile = [this](const QString& file) { shown << file; };
        track.OnStatus = [this](const QString& text) { statuses << text; };
    }
    void TearDown() override { FFmpegPath = savedPath; }

    // The frames: a silent MJPEG video of the given length at 25 frames a second.
    void RenderSeconds(double seconds)
    {
        frames = static_cast<int>(seconds * 25);
        track.VideoLengthMs = static_cast<int>(seconds * 1000);
        track.MakeAviVideo = [this](TqzAviClass& writer, const QString& file, const QString& lyrics) {
            renderedLyrics = lyrics;
            if (!lyrics.isEmpty() && QFileInfo::exists(lyrics))
                ReadLrcFile(lyrics, lyricsSeen);
            if (!writer.CreateAvi(file, 64, 48, 1, PixelFormat::pf24bit, 25))
                return false;
            writer.CompressOptions.Codec = TAviCodec::Mjpeg;
            if (!writer.SetCompressor())
                return false;
            Bitmap frame(64, 48, PixelFormat::pf24bit);
            for (int i = 0; i < frames; ++i)
                if (!writer.AddFrame(frame))
                    return false;
            return writer.CloseAvi();
        };
    }

    // ffmpeg that always fails, so the conversions fall back.
    void BreakFFmpeg()
    {
        const QString script = dir + "/failing-ffmpeg";
        ASSERT_TRUE(WriteTestFile(script, "#!/bin/sh\nexit 1\n"));
        ASSERT_TRUE(QFile::setPermissions(script, QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                      | QFileDevice::ExeOwner));
        FFmpegPath = script;
    }

    int VideoFrames(const QString& file)
    {
        return ProbeValue(file, "stream=nb_frames", "v:0").toInt();
    }

    QString dir;
    QString savedPath;
    TAviSoundtrack track;
    int frames = 0;
    QString renderedLyrics;
    TLRCList lyricsSeen;
    QStringList messages, advice, shown, statuses;
    std::vector<bool> enabling;
};

} // namespace

// The music cut to the video: the AVI's sound lasts as long as its picture.
TEST_F(AviSoundtrackTest, MergesMusicCutToTheVideo)
{
    ASSERT_TRUE(MakeTone(dir + "/five.wav", 5.0));
    track.Settings.Edit13 = dir + "/five.wav";
    RenderSeconds(2.0);
    const QString target = dir + "/show.avi";
    ASSERT_TRUE(track.MakeAvi(target));
    EXPECT_TRUE(messages.isEmpty()) << messages.join("|").toStdString();
    EXPECT_EQ(VideoFrames(target), 50);
    EXPECT_EQ(ProbeValue(target, "stream=sample_rate").toInt(), 44100);
    EXPECT_EQ(ProbeValue(target, "stream=channels").toInt(), 2);
    EXPECT_EQ(ProbeValue(target, "stream=codec_name"), "pcm_s16le");
    EXPECT_NEAR(DecodedAudioMs(target), 2000, 40);  // within one frame
    EXPECT_EQ(shown, QStringList{target});
    ASSERT_FALSE(enabling.empty());
    EXPECT_FALSE(enabling.front());
    EXPECT_TRUE(enabling.back());
    EXPECT_FALSE(QFileInfo::exists(track.AviTempFile));
    EXPECT_FALSE(track.AviWriter);
}

// The coding chosen is the coding of the AVI's sound; music shorter than the
// video is not cut, and not repeated when that is not asked.
TEST_F(AviSoundtrackTest, CodingOfTheSound)
{
    ASSERT_TRUE(MakeTone(dir + "/short.wav", 1.5));
    track.Settings.Edit13 = dir + "/short.wav";
    track.Settings.CheckBox6 = false;
    struct Case {
        const char* coding;
        const char* codec;
    };
    for (const Case& c : {Case{"PCM", "pcm_s16le"}, {"MP2", "mp2"}, {"MP3", "mp3"}}) {
        SCOPED_TRACE(c.coding);
        track.Settings.ComboBox1 = c.coding;
        track.Settings.ComboBox3 = "22050 Hz";
        track.Settings.ComboBox4 = 0;
        RenderSeconds(2.0);
        const QString target = dir + "/" + c.coding + ".avi";
        ASSERT_TRUE(track.MakeAvi(target));
        EXPECT_EQ(ProbeValue(target, "stream=codec_name"), c.codec);
        EXPECT_EQ(ProbeValue(target, "stream=sample_rate").toInt(), 22050);
        EXPECT_EQ(ProbeValue(target, "stream=channels").toInt(), 1);
        EXPECT_NEAR(DecodedAudioMs(target), 1500, 80);
    }
}

// Compressed sound is cut by ffmpeg, to whole MP3 frames.
TEST_F(AviSoundtrackTest, CompressedSoundCut)
{
    ASSERT_TRUE(MakeTone(dir + "/five.wav", 5.0));
    track.Settings.Edit13 = dir + "/five.wav";
    track.Settings.ComboBox1 = "MP2";
    RenderSeconds(2.0);
    ASSERT_TRUE(track.MakeAvi(dir + "/mp2.avi"));
    EXPECT_FALSE(ProbeValue(dir + "/mp2.avi", "stream=codec_name").isEmpty());
    EXPECT_NEAR(DecodedAudioMs(dir + "/mp2.avi"), 2000, 80);
}

// Music well short of the video is repeated to cover it, and its lyrics with
// it; the frames get the repeated lyrics. Within 2 s of the video it is not.
TEST_F(AviSoundtrackTest, ExtendsShortMusicAndItsLyrics)
{
    ASSERT_TRUE(MakeTone(dir + "/one.wav", 1.0));
    ASSERT_TRUE(WriteTestFile(dir + "/one.lrc", "[ar:A]\r\n[ti:T]\r\n[00:00.500]la\r\n"));
    track.Settings.Edit13 = dir + "/one.wav";
    track.Settings.Edit14 = dir + "/one.lrc";
    RenderSeconds(4.0);
    const QString target = dir + "/long.avi";
    ASSERT_TRUE(track.MakeAvi(target));
    EXPECT_NE(renderedLyrics, dir + "/one.lrc");
    EXPECT_FALSE(QFileInfo::exists(renderedLyrics));  // the copy is gone after the frames
    EXPECT_EQ(lyricsSeen.Count, 2 * 5);               // 4 s of 1 s music: 5 copies
    EXPECT_NEAR(DecodedAudioMs(target), 4000, 40);
    EXPECT_EQ(track.Settings.Edit14, dir + "/one.lrc");

    RenderSeconds(2.9);
    ASSERT_TRUE(track.MakeAvi(dir + "/near.avi"));
    EXPECT_EQ(renderedLyrics, dir + "/one.lrc");
    EXPECT_NEAR(DecodedAudioMs(dir + "/near.avi"), 1000, 60);
}

// When ffmpeg cannot convert, an MP3 is decoded to WAV here (and re-formatted
// when asked), and a WAV is merged as it is.
TEST_F(AviSoundtrackTest, FallBacksWithoutFFmpeg)
{
    ASSERT_TRUE(MakeTone(dir + "/music.mp3", 1.5));
    ASSERT_TRUE(MakeTone(dir + "/music.wav", 1.2, 32000, 1));
    BreakFFmpeg();
    RenderSeconds(2.0);

    track.Settings.Edit13 = dir + "/music.mp3";
    ASSERT_TRUE(track.MakeAvi(dir + "/mp3.avi")) << messages.join("|").toStdString();
    EXPECT_EQ(ProbeValue(dir + "/mp3.avi", "stream=codec_name"), "pcm_s16le");
    EXPECT_EQ(ProbeValue(dir + "/mp3.avi", "stream=sample_rate").toInt(), 44100);
    EXPECT_NEAR(DecodedAudioMs(dir + "/mp3.avi"), 1500, 5);
    EXPECT_EQ(VideoFrames(dir + "/mp3.avi"), 50);

    track.Settings.CK16 = true;
    track.Settings.Cb5 = 0;
    track.Settings.SpinEdit2 = 22050;
    track.Settings.Cb6 = 0;
    ASSERT_TRUE(track.MakeAvi(dir + "/mp3-8bit.avi")) << messages.join("|").toStdString();
    EXPECT_EQ(ProbeValue(dir + "/mp3-8bit.avi", "stream=codec_name"), "pcm_u8");
    EXPECT_EQ(ProbeValue(dir + "/mp3-8bit.avi", "stream=sample_rate").toInt(), 22050);
    EXPECT_EQ(ProbeValue(dir + "/mp3-8bit.avi", "stream=channels").toInt(), 1);
    EXPECT_NEAR(DecodedAudioMs(dir + "/mp3-8bit.avi"), 1500, 5);

    track.Settings.CK16 = false;
    track.Settings.Edit13 = dir + "/music.wav";
    ASSERT_TRUE(track.MakeAvi(dir + "/wav.avi"));
    EXPECT_EQ(ProbeValue(dir + "/wav.avi", "stream=sample_rate").toInt(), 32000);
    EXPECT_NEAR(DecodedAudioMs(dir + "/wav.avi"), 1200, 5);
    EXPECT_TRUE(messages.isEmpty()) << messages.join("|").toStdString();
    EXPECT_TRUE(QFileInfo::exists(dir + "/music.wav"));  // the user's music is never removed
}

// Music nothing here can convert: the chosen file gets the silent video, the
// user is told, and the wizard's buttons come back.
TEST_F(AviSoundtrackTest, SilentVideoWhenTheMusicCannotBeConverted)
{
    ASSERT_TRUE(MakeWithFFmpeg({"-f", "lavfi", "-i", "sine=duration=1"}, dir + "/music.flac"));
    BreakFFmpeg();
    RenderSeconds(1.0);
    track.Settings.Edit13 = dir + "/music.flac";
    const QString target = dir + "/silent.avi";
    {
        const ScopedUmask mask(022);
        EXPECT_FALSE(track.MakeAvi(target));
    }
    EXPECT_EQ(VideoFrames(target), 25);
    // Made as a private temporary file, kept as any file the user writes.
    EXPECT_EQ(FilePermissions(target), 0644u);
    EXPECT_TRUE(ProbeValue(target, "stream=codec_name").isEmpty());  // no sound stream
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith("Failed to add background music: "));
    EXPECT_TRUE(enabling.back());

    // A merge that cannot open the sound: the box twice, then the advice.
    ASSERT_TRUE(WriteTestFile(dir + "/broken.wav", "RIFF\x10\0\0\0WAVEjunkjunk"));
    track.Settings.Edit13 = dir + "/broken.wav";
    messages.clear();
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(track.MakeAvi(dir + QString("/broken%1.avi").arg(i)));
        EXPECT_EQ(VideoFrames(dir + QString("/broken%1.avi").arg(i)), 25) << i;
    }
    EXPECT_EQ(messages.size(), 2);
    ASSERT_EQ(advice.size(), 1);
    EXPECT_TRUE(advice[0].startsWith("Failed to add background music: "));
    EXPECT_EQ(ReadRegInt(ApplicationTitle(), "CantAddAviMusic", 0), 3);
    EXPECT_TRUE(enabling.back());
}

// Where the AVI cannot be written, the user hears that and why, and not that
// the music failed: a folder that takes no file is named before any frame is
// drawn; a merged file that meets a full disk keeps nothing of the video and
// leaves an older file of the name as it was; a silent video that cannot take
// the target's place stays beside it, where the message says. Nothing else is
// left behind, in the folder or in the temporary one.
TEST_F(AviSoundtrackTest, AFileThatCannotBeWrittenIsNamedWithItsReasonAndNoMusicAdvice)
{
    ASSERT_TRUE(MakeTone(dir + "/five.wav", 5.0));
    track.Settings.Edit13 = dir + "/five.wav";
    RenderSeconds(2.0);
    int renders = 0;
    const auto render = track.MakeAviVideo;
    track.MakeAviVideo = [&](TqzAviClass& writer, const QString& file, const QString& lyrics) {
        ++renders;
        return render(writer, file, lyrics);
    };
    QString temp;
    ASSERT_TRUE(GetTempFolder(temp));
    const QStringList tempBefore = QDir(temp).entryList(QDir::Files | QDir::Hidden);
    std::unique_ptr<FileSizeLimit> full;
    struct Case {
        const char* What;
        std::function<QString(const QString& folder)> Target;  // makes the place, gives the target
        bool Renders;          // the frames are drawn
        QString Reason;
        bool SilentInPlace;    // the target holds the silent video
        bool LimitWrites;      // the merged file meets a full disk
    };
    const Case cases[] = {
        {"a folder that takes no file", [](const QString& f) { return UnwritableTarget(f, "show.avi"); }, false,
         UnwritableReason, false, false},
        {"a merged file that meets a full disk",
         [](const QString& f) {
             EXPECT_TRUE(WriteTestFile(f + "/show.avi", "the user's older video"));
             return f + "/show.avi";
         },
         true, "File too large", false, true},
        {"a target that is a folder", [](const QString& f) {
             QDir().mkpath(f + "/show.avi/inside");
             return f + "/show.avi";
         },
         true, "Is a directory", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        const QString folder = MakeTestDir("soundtrack-target");
        const QString target = c.Target(folder);
        const QStringList before = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        messages.clear();
        advice.clear();
        renders = 0;
        // Files end at few bytes once the merged file is written, as on a
        // full disk.
        track.OnStatus = [&](const QString& text) {
            if (c.LimitWrites && text.startsWith("Compositing") && !full)
                full = std::make_unique<FileSizeLimit>(4096);
        };
        EXPECT_FALSE(track.MakeAvi(target));
        full.reset();
        EXPECT_EQ(renders, c.Renders ? 1 : 0);
        EXPECT_TRUE(advice.isEmpty()) << advice.join("|").toStdString();
        EXPECT_EQ(ReadRegInt(ApplicationTitle(), "CantAddAviMusic", 0), 0) << "no merge of the music failed";
        ASSERT_EQ(messages.size(), 1) << messages.join("|").toStdString();
        EXPECT_TRUE(messages[0].contains(target) && messages[0].contains(c.Reason)) << messages[0].toStdString();
        EXPECT_FALSE(messages[0].contains(temp)) << "a message never sends the user to the temporary folder";
        QStringList after = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        if (c.SilentInPlace) {
            EXPECT_TRUE(messages[0].startsWith("Failed to add background music:")) << messages[0].toStdString();
            EXPECT_EQ(VideoFrames(target), 50);
            EXPECT_TRUE(ProbeValue(target, "stream=codec_name").isEmpty()) << "no sound stream";
            after.removeOne("show.avi");
        } else if (c.LimitWrites) {
            EXPECT_TRUE(messages[0].startsWith("Failed to add background music:")) << messages[0].toStdString();
            EXPECT_EQ(ReadTestFile(target), QByteArray("the user's older video"));
        } else if (c.Renders) {
            // The silent video stays beside the target, named in the message.
            const QStringList kept = QDir(folder).entryList({"show*.avi"}, QDir::Files);
            ASSERT_EQ(kept.size(), 1);
            EXPECT_TRUE(messages[0].startsWith("Copy the video file failed!")) << messages[0].toStdString();
            EXPECT_TRUE(messages[0].contains(folder + "/" + kept[0])) << messages[0].toStdString();
            EXPECT_EQ(VideoFrames(folder + "/" + kept[0]), 50);
            after.removeOne(kept[0]);
        } else {
            EXPECT_EQ(messages[0].split('\n').value(0).trimmed(), ("Creating a video file: " + target + " Failed!"));
        }
        EXPECT_EQ(after, before) << "nothing else is left in the folder";
        EXPECT_EQ(QDir(temp).entryList(QDir::Files | QDir::Hidden), tempBefore) << "nor in the temporary folder";
        EXPECT_TRUE(enabling.empty() || enabling.back());
    }
}

// Frames that cannot be rendered end the output before any sound work.
TEST_F(AviSoundtrackTest, RenderingFails)
{
    ASSERT_TRUE(MakeTone(dir + "/music.wav", 1.0));
    track.Settings.Edit13 = dir + "/music.wav";
    track.VideoLengthMs = 1000;
    track.MakeAviVideo = [](TqzAviClass&, const QString&, const QString&) { return false; };
    EXPECT_FALSE(track.MakeAvi(dir + "/none.avi"));
    EXPECT_FALSE(QFileInfo::exists(dir + "/none.avi"));
    EXPECT_EQ(enabling, (std::vector<bool>{false, true}));
    EXPECT_TRUE(messages.isEmpty());

    // A missing silent video or sound at the merge is reported.
    EXPECT_FALSE(track.MakeAvifileWithWav(dir + "/gone.avi", dir + "/music.wav", dir + "/x.avi"));
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0], "Composite video and audio fail! Reason: Not found video files!");
}

TEST(AviSoundtrack, LeadingNumbers)
{
    EXPECT_EQ(TAviSoundtrack::LeadingNumber("128 kbps"), 128);
    EXPECT_EQ(TAviSoundtrack::LeadingNumber("44100 Hz"), 44100);
    EXPECT_EQ(TAviSoundtrack::LeadingNumber("kbps"), 0);
}
