// MP3 to WAV through libmad and the re-formatting of WAV files, checked
// against what the ffmpeg program makes of the same files.
#include "media/Mp3ToWav.h"
#include "tests/media/VideoMusicTestSupport.h"
#include "media/WaveFile.h"

#include <QFile>

#include <cmath>

namespace {

PcmAudio ReadWave(const QString& file)
{
    TWaveIn in;
    in.SetFileName(file);
    PcmAudio pcm;
    QString error;
    EXPECT_TRUE(ReadInputToPcm(in, pcm, error)) << error.toStdString();
    return pcm;
}

// Root of the mean square difference of two decodings, in parts of full scale.
double RmsDifference(const PcmAudio& a, const PcmAudio& b)
{
    const std::size_t n = std::min(a.Samples.size(), b.Samples.size());
    if (n == 0)
        return 1.0;
    double sum = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const double d = (a.Samples[i] - b.Samples[i]) / 32768.0;
        sum += d * d;
    }
    return std::sqrt(sum / n);
}

} // namespace

struct Mp3Case {
    const char* name;
    int rate;
    int channels;
    QStringList extra;
};

// The WAV holds the sound that was encoded: same format, same number of
// samples and the same waveform as ffmpeg's own decoding, for MPEG-1 and
// MPEG-2 files, with and without tags.
TEST(Mp3ToWav, DecodesLikeFFmpeg)
{
    REQUIRE_FFMPEG();
    const QString dir = MakeTestDir("mp3towav");
    const Mp3Case cases[] = {
        {"stereo44", 44100, 2, {}},
        {"mono22", 22050, 1, {}},
        {"tagged", 44100, 2,
         {"-metadata", "title=Song", "-metadata", "artist=Singer", "-write_id3v1", "1", "-id3v2_version", "3"}},
        {"cbr32k", 32000, 2, {"-b:a", "96k"}},
    };
    for (const Mp3Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString mp3 = dir + "/" + c.name + ".mp3";
        ASSERT_TRUE(MakeTone(mp3, 1.5, c.rate, c.channels, c.extra));
        const QString ours = dir + "/" + c.name + ".wav";
        const QString theirs = dir + "/" + c.name + "-ffmpeg.wav";
        ASSERT_TRUE(MakeWithFFmpeg({"-i", mp3}, theirs));

        int lastPercent = -1;
        QString error;
        ASSERT_TRUE(ConvertMp3ToWav(mp3, ours, [&](int p) { lastPercent = p; }, error)) << error.toStdString();
        EXPECT_EQ(lastPercent, 100);
        EXPECT_EQ(ProbeValue(ours, "stream=codec_name"), "pcm_s16le");
        EXPECT_EQ(ProbeValue(ours, "stream=sample_rate").toInt(), c.rate);
        EXPECT_EQ(ProbeValue(ours, "stream=channels").toInt(), c.channels);

        const PcmAudio a = ReadWave(ours), b = ReadWave(theirs);
        EXPECT_NEAR(double(a.FrameCount()), double(b.FrameCount()), 2);
        EXPECT_NEAR(a.LengthMs(), 1500, 2);
        EXPECT_LT(RmsDifference(a, b), 0.002);
    }
}

// Files that are no MP3, empty or cut short fail cleanly or give what they hold.
TEST(Mp3ToWav, BadFiles)
{
    REQUIRE_FFMPEG();
    const QString dir = MakeTestDir("mp3bad");
    QString error;
    ASSERT_TRUE(WriteTestFile(dir + "/text.mp3", QByteArray(5000, 'x')));
    EXPECT_FALSE(ConvertMp3ToWav(dir + "/text.mp3", dir + "/t.wav", {}, error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(QFile::exists(dir + "/t.wav"));
    ASSERT_TRUE(WriteTestFile(dir + "/empty.mp3", QByteArray()));
    EXPECT_FALSE(ConvertMp3ToWav(dir + "/empty.mp3", dir + "/e.wav", {}, error));
    EXPECT_FALSE(ConvertMp3ToWav(dir + "/missing.mp3", dir + "/m.wav", {}, error));

    const QString mp3 = dir + "/whole.mp3";
    ASSERT_TRUE(MakeTone(mp3, 2.0));
    QByteArray bytes = ReadTestFile(mp3);
    ASSERT_TRUE(WriteTestFile(dir + "/half.mp3", bytes.left(bytes.size() / 2)));
    ASSERT_TRUE(ConvertMp3ToWav(dir + "/half.mp3", dir + "/half.wav", {}, error)) << error.toStdString();
    const PcmAudio half = ReadWave(dir + "/half.wav");
    EXPECT_GT(half.LengthMs(), 700);
    EXPECT_LT(half.LengthMs(), 1300);
}

struct ReformatCase {
    int inChannels, inRate, channels, rate, bits;
    const char* codec;
};

// The re-format gives the asked format at the same length; mono goes to both
// sides at full level and stereo becomes the mean of its sides.
TEST(Mp3ToWav, ReformatsWave)
{
    REQUIRE_FFMPEG();
    const QString dir = MakeTestDir("reformat");
    const ReformatCase cases[] = {
        {2, 44100, 1, 22050, 8, "pcm_u8"},
        {1, 22050, 2, 48000, 16, "pcm_s16le"},
        {2, 44100, 2, 44100, 8, "pcm_u8"},
        {1, 8000, 1, 8000, 16, "pcm_s16le"},
    };
    int n = 0;
    for (const ReformatCase& c : cases) {
        SCOPED_TRACE(n);
        const QString src = dir + QString("/in%1.wav").arg(n);
        const QString dst = dir + QString("/out%1.wav").arg(n++);
        ASSERT_TRUE(MakeTone(src, 1.0, c.inRate, c.inChannels));
        QString error;
        ASSERT_TRUE(ConvertWaveFormat(src, dst, c.channels, c.rate, c.bits, {}, error)) << error.toStdString();
        EXPECT_EQ(ProbeValue(dst, "stream=codec_name"), c.codec);
        EXPECT_EQ(ProbeValue(dst, "stream=sample_rate").toInt(), c.rate);
        EXPECT_EQ(ProbeValue(dst, "stream=channels").toInt(), c.channels);
        const PcmAudio out = ReadWave(dst);
        EXPECT_NEAR(out.LengthMs(), 1000, 3);
        // The tone keeps its level (ffmpeg's sine has an amplitude of 1/8).
        const PcmAudio in = ReadWave(src);
        auto peak = [](const PcmAudio& p) {
            int m = 0;
            for (std::int16_t s : p.Samples)
                m = std::max(m, std::abs(int(s)));
            return m;
        };
        EXPECT_NEAR(peak(out), peak(in), peak(in) / 20 + 300);
        if (c.inChannels == 1 && c.channels == 2 && out.Samples.size() > 201) {
            EXPECT_EQ(out.Samples[200], out.Samples[201]);
        }
    }
    QString error;
    EXPECT_FALSE(ConvertWaveFormat(dir + "/missing.wav", dir + "/x.wav", 1, 22050, 8, {}, error));
    ASSERT_TRUE(WriteTestFile(dir + "/bad.wav", "RIFF....WAVEjunk"));
    EXPECT_FALSE(ConvertWaveFormat(dir + "/bad.wav", dir + "/y.wav", 1, 22050, 8, {}, error));
    EXPECT_FALSE(QFile::exists(dir + "/y.wav"));
}

// The layout scan finds the frames between the tags and the Xing frame.
TEST(Mp3ToWav, LayoutOfTaggedFile)
{
    REQUIRE_FFMPEG();
    const QString dir = MakeTestDir("layout");
    const QString mp3 = dir + "/t.mp3";
    ASSERT_TRUE(MakeTone(mp3, 1.0, 44100, 2, {"-metadata", "title=T", "-write_id3v1", "1"}));
    const QByteArray bytes = ReadTestFile(mp3);
    TMp3Layout layout;
    ASSERT_TRUE(ScanMp3Layout(bytes, layout));
    EXPECT_TRUE(layout.HasId3v1);
    EXPECT_TRUE(layout.HasXing);
    EXPECT_GT(layout.FirstFrame, 10);
    EXPECT_GT(layout.AudioStart, layout.FirstFrame);
    EXPECT_EQ(layout.AudioEnd, bytes.size() - 128);
    // 1 s at 44.1 kHz with the encoder delay and padding: 40 frames of 1,152.
    EXPECT_NEAR(layout.FrameCount, 40, 1);
    EXPECT_FALSE(ScanMp3Layout(QByteArray(3000, '\0'), layout));
}
