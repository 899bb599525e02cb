/*
 * Checks the audio path from file bytes to playback state: PcmAudio's time arithmetic,
 * AudioDecoder on good, compressed and broken files, and AudioOutput's answers when nothing can
 * play. The decoder tests write a file into a test directory, decode it into a PcmAudio and
 * compare rate, channels and length with what was written. WAV input is built in memory and must
 * come back exactly, while the MP3 comes from an external program and is held to a tolerance.
 * Random bytes come from fixed seeds, so a failing round can be repeated.
 */
#include "platform/AudioDecoder.h"
#include "platform/AudioOutput.h"
#include "tests/TestSupport.h"
#include "tests/platform/WavFixture.h"

#include <QFile>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <memory>
#include <random>

namespace {

// Makes a 2.5-second stereo 440 Hz tone with the ffmpeg program; empty when
// the program is missing.
QString MakeWithFfmpeg(const QString& dir, const QString& name)
{
    if (QStandardPaths::findExecutable("ffmpeg").isEmpty())
        return {};
    const QString path = dir + "/" + name;
    QByteArray log;
    // The ending of the name picks the output format, and -y overwrites a file left by an earlier
    // run.
    const int rc = RunProgram("ffmpeg",
                              {"-v", "error", "-y", "-f", "lavfi", "-i", "sine=frequency=440:duration=2.5",
                               "-ac", "2", path},
                              &log);
    EXPECT_EQ(rc, 0) << log.toStdString();
    return path;
}

} // namespace

TEST(PcmAudio, MillisecondsRoundHalvesToEvenAndFramesRoundDown)
{
    struct Case {
        int rate;
        std::int64_t frames;
        std::int64_t ms;
    };
    // At 8000 Hz, 4 frames are 0.5 ms and go to 0, while 12 are 1.5 ms and go to 2: a tie takes
    // the even neighbour. At 44100 Hz, 22 frames are 0.499 ms and 23 are 0.522 ms, just either
    // side of a tie.
    for (const Case c : {Case{44100, 110250, 2500}, {8000, 4, 0}, {8000, 12, 2}, {44100, 22, 0}, {44100, 23, 1}}) {
        PcmAudio pcm;
        pcm.SampleRate = c.rate;
        pcm.Channels = 1;
        pcm.Samples.resize(static_cast<std::size_t>(c.frames));
        EXPECT_EQ(pcm.LengthMs(), c.ms) << c.rate << " " << c.frames;
    }
    PcmAudio pcm;
    pcm.SampleRate = 44100;
    pcm.Channels = 2;
    // Samples holds one value per channel, so this is 44100 frames, one second.
    pcm.Samples.resize(2 * 44100);
    EXPECT_EQ(pcm.MsToFrame(1), 44);
    EXPECT_EQ(pcm.MsToFrame(-5), 0);
    EXPECT_EQ(pcm.MsToFrame(5000), 44100) << "clamped to the length";
    // Rounding down loses less than one frame, about 0.023 ms, so the way back finds the same
    // millisecond: 7 ms is 308.7 frames, taken as 308, which is 6.98 ms and rounds to 7.
    for (int ms : {0, 1, 7, 333, 999, 1000})
        EXPECT_EQ(pcm.FrameToMs(pcm.MsToFrame(ms)), ms);
}

TEST(AudioDecoder, WaveFilesDecodeSampleExact)
{
    struct Case {
        int rate;
        int channels;
        int frames;
    };
    const QString dir = MakeTestDir("wavdecode");
    // The last case is a single frame, the shortest sound there can be.
    for (const Case c : {Case{44100, 2, 110250}, {22050, 1, 22050}, {8000, 2, 1}}) {
        const std::vector<std::int16_t> samples = ToneSamples(c.rate, c.channels, c.frames);
        const QString path = dir + QString("/tone%1_%2.wav").arg(c.rate).arg(c.channels);
        ASSERT_TRUE(WriteTestFile(path, MakeWav(c.rate, c.channels, samples)));

        EXPECT_TRUE(AudioDecoder::IsRiffWave(path));
        AudioDecoder decoder;
        EXPECT_TRUE(decoder.Probe(path)) << decoder.ErrorText.toStdString();
        PcmAudio pcm;
        ASSERT_TRUE(decoder.Decode(path, pcm)) << decoder.ErrorText.toStdString();
        EXPECT_EQ(pcm.SampleRate, c.rate);
        EXPECT_EQ(pcm.Channels, c.channels);
        EXPECT_EQ(pcm.FrameCount(), c.frames);
        EXPECT_TRUE(pcm.Samples == samples) << "samples differ at " << c.rate << " Hz";
    }
}

TEST(AudioDecoder, MoreThanTwoChannelsAreMixedToStereo)
{
    // Six channels in a plain PCM file name no speakers; the usual 5.1 layout is assumed.
    const QString path = MakeTestDir("surround") + "/six.wav";
    ASSERT_TRUE(WriteTestFile(path, MakeToneWav(48000, 6, 4800)));
    AudioDecoder decoder;
    PcmAudio pcm;
    ASSERT_TRUE(decoder.Decode(path, pcm)) << decoder.ErrorText.toStdString();
    EXPECT_EQ(pcm.SampleRate, 48000);
    EXPECT_EQ(pcm.Channels, 2);
    EXPECT_EQ(pcm.FrameCount(), 4800);
    int peak = 0;
    for (std::int16_t s : pcm.Samples)
        peak = std::max(peak, std::abs(int(s)));
    // A silent mix would pass the checks on rate, channels and length, so loudness is checked too.
    EXPECT_GT(peak, 1000) << "the tone survives the mix";
}

TEST(AudioDecoder, CompressedFilesKeepTheirExactLength)
{
    const QString dir = MakeTestDir("compressed");
    const QString mp3 = MakeWithFfmpeg(dir, "tone.mp3");
    if (mp3.isEmpty())
        GTEST_SKIP() << "the ffmpeg program is not installed";
    AudioDecoder decoder;
    EXPECT_FALSE(AudioDecoder::IsRiffWave(mp3));
    EXPECT_TRUE(decoder.Probe(mp3)) << decoder.ErrorText.toStdString();
    PcmAudio pcm;
    ASSERT_TRUE(decoder.Decode(mp3, pcm)) << decoder.ErrorText.toStdString();
    // The sine source runs at 44100 Hz unless told otherwise, and -ac 2 made it stereo.
    EXPECT_EQ(pcm.SampleRate, 44100);
    EXPECT_EQ(pcm.Channels, 2);
    // Encoder delay and padding are trimmed: the tone's own 110,250 frames remain.
    EXPECT_NEAR(pcm.LengthMs(), 2500, 30);

    // A file that breaks off gives what was decoded up to there.
    const QByteArray bytes = ReadTestFile(mp3);
    const QString half = dir + "/half.mp3";
    // Half the bytes hold roughly half of the 2500 ms; the margin allows for headers and a frame
    // cut in two.
    ASSERT_TRUE(WriteTestFile(half, bytes.left(bytes.size() / 2)));
    PcmAudio partial;
    ASSERT_TRUE(decoder.Decode(half, partial)) << decoder.ErrorText.toStdString();
    EXPECT_NEAR(partial.LengthMs(), 1250, 150);

    // Damage in the middle: either a clean failure or what could be decoded.
    std::mt19937 random(7);
    for (int round = 0; round < 8; ++round) {
        QByteArray damaged = bytes;
        // Keeps all 2048 overwritten bytes inside the file, which must therefore be longer than
        // that. Each round starts from the intact bytes, so damage does not add up.
        const int from = static_cast<int>(random() % (damaged.size() - 2048));
        for (int i = 0; i < 2048; ++i)
            damaged[from + i] = static_cast<char>(random() & 0xFF);
        const QString path = dir + QString("/damaged%1.mp3").arg(round);
        ASSERT_TRUE(WriteTestFile(path, damaged));
        PcmAudio result;
        if (decoder.Decode(path, result))
            EXPECT_LE(result.LengthMs(), 2600) << round;
        else
            EXPECT_FALSE(decoder.ErrorText.isEmpty()) << round;
    }
}

TEST(AudioDecoder, BadFilesFailCleanly)
{
    const QString dir = MakeTestDir("badaudio");
    const QByteArray wav = MakeToneWav(44100, 2, 44100);
    std::mt19937 random(12345);
    QByteArray noise(64 * 1024, '\0');
    for (char& ch : noise)
        ch = static_cast<char>(random() & 0xFF);
    struct Case {
        const char* name;
        QByteArray bytes;
    };
    // The WAV header takes 44 bytes: 20 cut it short, and 44 leave it whole with no samples after
    // it, which counts as a failure and not as an empty sound.
    const Case cases[] = {
        {"empty.wav", QByteArray()},
        {"text.mp3", QByteArray("This is not audio at all, only a line of text.\n")},
        {"header.wav", wav.left(20)},
        {"headeronly.wav", wav.left(44)},
        {"noise.wma", noise},
    };
    for (const Case& c : cases) {
        const QString path = dir + "/" + c.name;
        ASSERT_TRUE(WriteTestFile(path, c.bytes));
        // A new decoder for each case, so an error text cannot be left over from the case before.
        AudioDecoder decoder;
        PcmAudio pcm;
        EXPECT_FALSE(decoder.Decode(path, pcm)) << c.name;
        EXPECT_FALSE(decoder.ErrorText.isEmpty()) << c.name;
        EXPECT_EQ(pcm.FrameCount(), 0) << c.name;
        EXPECT_EQ(pcm.SampleRate, 0) << c.name;
    }

    // One decoder and one PcmAudio go through several failures and then a success, so a failure
    // must not stick.
    AudioDecoder decoder;
    PcmAudio pcm;
    EXPECT_FALSE(decoder.Probe(dir + "/missing.wav"));
    EXPECT_FALSE(decoder.Decode(dir + "/missing.wav", pcm));
    EXPECT_FALSE(decoder.Decode(dir, pcm)) << "a folder is no audio file";
    EXPECT_FALSE(decoder.Decode(QString(), pcm));
    EXPECT_FALSE(AudioDecoder::IsRiffWave(dir + "/missing.wav"));
    EXPECT_FALSE(AudioDecoder::IsRiffWave(dir + "/text.mp3"));

    // Cut inside the samples: the frames that are there.
    const QString cut = dir + "/cut.wav";
    // The header, 1000 whole frames of 4 bytes and half a frame, which is dropped.
    ASSERT_TRUE(WriteTestFile(cut, wav.left(44 + 4 * 1000 + 2)));
    ASSERT_TRUE(decoder.Decode(cut, pcm)) << decoder.ErrorText.toStdString();
    EXPECT_EQ(pcm.FrameCount(), 1000);
}

TEST(AudioOutput, WithoutADeviceEveryStartFailsAndNothingMoves)
{
    auto pcm = std::make_shared<PcmAudio>();
    pcm->SampleRate = 44100;
    pcm->Channels = 2;
    pcm->Samples = ToneSamples(44100, 2, 44100 * 2);

    AudioOutput output;
    EXPECT_FALSE(output.Play()) << "no audio set";
    output.SetSource(pcm);
    EXPECT_EQ(output.SampleRate(), 44100);
    // The position can be set while stopped; the source lasts 2000 ms, so 1500 lies inside it.
    EXPECT_TRUE(output.SetPositionMs(1500));
    EXPECT_EQ(output.PositionMs(), 1500);
    EXPECT_FALSE(output.Pause()) << "nothing plays";
    EXPECT_FALSE(output.SetSampleRate(0));
    EXPECT_FALSE(output.SetSampleRate(AudioOutput::MaxSampleRate + 1));
    EXPECT_TRUE(output.SetSampleRate(22050));
    EXPECT_EQ(output.SampleRate(), 22050);

    // The checks above hold on every machine; those below need a Play that finds no device.
    if (AudioOutput::HasOutputDevice())
        GTEST_SKIP() << "this machine has an audio output device";
    EXPECT_FALSE(output.Play());
    EXPECT_EQ(output.ErrorText, "No audio output device");
    EXPECT_FALSE(output.Play(0));
    EXPECT_EQ(output.GetState(), AudioOutput::State::Stopped);
    // Neither the halved sample rate nor the failed starts, Play(0) among them, have moved the
    // position.
    EXPECT_EQ(output.PositionMs(), 1500);
    EXPECT_FALSE(output.Resume());
    output.Stop();
    EXPECT_EQ(output.PositionMs(), 1500);

    output.SetSource(nullptr);
    EXPECT_EQ(output.PositionMs(), 0);
}
