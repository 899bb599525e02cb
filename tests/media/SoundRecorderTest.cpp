// The sound recorder: its headers byte for byte, and recordings from a
// PulseAudio sine source read back by ffprobe (or, without an input device,
// a clear error and no file).
#include "media/SoundRecording.h"
#include "media/TForm12.h"
#include "platform/MessageBox.h"
#include "tests/media/VideoMusicTestSupport.h"

#include "album/Settings.h"
#include "platform/Folders.h"

#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPushButton>

#include <cmath>
#include <csignal>

#include <sys/resource.h>

namespace {

QByteArray Hex(const char* text)
{
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

QStringList RecorderFiles()
{
    QString folder;
    GetTempFolder(folder);
    return QDir(folder).entryList({QStringLiteral("~tmprwav*")}, QDir::Files);
}

// The frequency of a decoded tone by its zero crossings.
double ToneFrequency(const QString& file, const QString& dir)
{
    const QString raw = dir + QStringLiteral("/tone.raw");
    if (RunProgram(QStringLiteral("ffmpeg"), {"-v", "error", "-y", "-i", file, "-ac", "1", "-ar", "48000", "-f",
                                              "s16le", raw}) != 0)
        return -1;
    const QByteArray pcm = ReadTestFile(raw);
    const auto* s = reinterpret_cast<const std::int16_t*>(pcm.constData());
    const qsizetype n = pcm.size() / 2;
    // Skip the first and last 0.1 s, where devices and encoders settle.
    const qsizetype from = 4800, to = n - 4800;
    if (to - from < 4800)
        return -1;
    int crossings = 0;
    for (qsizetype i = from + 1; i < to; ++i)
        if ((s[i - 1] < 0) != (s[i] < 0))
            ++crossings;
    return crossings / 2.0 / (double(to - from) / 48000.0);
}

// Waits until the recording's file holds at least ms of sound; what is on
// disk is never more than what was recorded. A busy machine delivers the
// input late, so the test waits for the sound rather than for a time.
bool RecordedAtLeast(const TForm12& form, int quality, int ms)
{
    const TRecorderFormat& f = RecorderFormat(quality);
    const qint64 bytes = f.HeaderSize + qint64(f.BytesPerSec) * ms / 1000;
    return WaitUntil([&] { return QFileInfo(form.RecordedFile).size() >= bytes; });
}

} // namespace

TEST(SoundRecorder, HeadersBeforeRecording)
{
    EXPECT_EQ(MakeRecorderHeader(RecordCd),
              Hex("52494646 32000000 57415645 666d7420 12000000 0100 0200 44ac0000 10b10200 0400 1000 0000"
                  "66616374 04000000 00000000 64617461 00000000"));
    EXPECT_EQ(MakeRecorderHeader(RecordPhone),
              Hex("52494646 32000000 57415645 666d7420 12000000 0100 0100 112b0000 112b0000 0100 0800 0000"
                  "66616374 04000000 00000000 64617461 00000000"));
    EXPECT_EQ(MakeRecorderHeader(RecordRadio).mid(20, 16), Hex("0100 0100 22560000 22560000 0100 0800"));
    EXPECT_EQ(MakeRecorderHeader(RecordMp3),
              Hex("52494646 3e000000 57415645 666d7420 1e000000 5500 0200 c05d0000 581b0000 0100 0000"
                  "0c00 0100 02000000 a800 0100 7105 66616374 04000000 00000000 64617461 00000000"));

    // The file starts with the header before anything is recorded, and a
    // recording without samples is still a valid, empty file.
    const QString dir = MakeTestDir(QStringLiteral("headers"));
    for (int quality : {RecordCd, RecordMp3}) {
        TSoundRecording recording;
        ASSERT_TRUE(recording.Create(dir, quality));
        EXPECT_EQ(ExtractFileName(recording.FileName()), quality == RecordCd ? "~tmprwav0.wav" : "~tmprwav1.wav");
        EXPECT_EQ(ReadTestFile(recording.FileName()), MakeRecorderHeader(quality));
        ASSERT_TRUE(recording.Finish());
    }
    // A name somebody else holds is passed over, never reused.
    EXPECT_TRUE(QFile::exists(dir + "/~tmprwav0.wav"));
    TSoundRecording next;
    ASSERT_TRUE(next.Create(dir, RecordPhone));
    EXPECT_EQ(ExtractFileName(next.FileName()), "~tmprwav2.wav");
}

// With the fixture's sine source every quality records 1 s of 440 Hz in its
// own format; without any input device the recorder says so and makes no file.
TEST(SoundRecorderLive, RecordsEachQualityOrFailsClearly)
{
    const bool expectInput = qEnvironmentVariableIsSet("QZ_EXPECT_SOUND_INPUT");
    if (!expectInput)
        qputenv("PULSE_SERVER", (qgetenv("QZ_TEST_ROOT") + "/no-sound-server").constData());
    ScriptedMessages messages;
    if (!expectInput || !AudioRecorder::HasInputDevice()) {
        if (expectInput && QStandardPaths::findExecutable(QStringLiteral("pulseaudio")).isEmpty())
            GTEST_SKIP() << "the pulseaudio program is needed";
        ASSERT_FALSE(expectInput) << "the PulseAudio sine source is not seen as an input";
        TForm12 form;
        form.Button1Click();
        ASSERT_EQ(messages.Shown.size(), 1);
        EXPECT_EQ(messages.Shown[0].Text, QStringLiteral("No sound input device was found, so nothing can be recorded."));
        EXPECT_EQ(form.Button1Tag, 0);
        EXPECT_TRUE(form.RecordedFile.isEmpty());
        EXPECT_TRUE(RecorderFiles().isEmpty());
        return;
    }
    REQUIRE_FFMPEG();
    const QString dir = MakeTestDir(QStringLiteral("recorded"));
    struct QualityCase {
        int quality;
        const char* codec;
        const char* rate;
        const char* channels;
    };
    for (const QualityCase& c : {QualityCase{RecordCd, "pcm_s16le", "44100", "2"}, {RecordPhone, "pcm_u8", "11025", "1"},
                                 {RecordRadio, "pcm_u8", "22050", "1"}, {RecordMp3, "mp3", "24000", "2"}}) {
        TForm12 form;
        form.Cb->setCurrentIndex(c.quality);
        QElapsedTimer timer;
        timer.start();
        form.Button1Click();
        ASSERT_EQ(form.Button1Tag, 1) << c.codec;
        EXPECT_EQ(form.Button1->text(), QStringLiteral("停止录音(&S)"));
        EXPECT_TRUE(RecordedAtLeast(form, c.quality, 1000)) << c.codec;
        form.Button1Click();
        const double seconds = timer.elapsed() / 1000.0;
        EXPECT_EQ(form.result(), QDialog::Accepted);
        const QString file = form.RecordedFile;
        ASSERT_TRUE(QFileInfo(file).isFile()) << c.codec;
        EXPECT_EQ(ProbeValue(file, "stream=codec_name"), c.codec);
        EXPECT_EQ(ProbeValue(file, "stream=sample_rate"), c.rate);
        EXPECT_EQ(ProbeValue(file, "stream=channels"), c.channels);
        // At least the second waited for, and never more than the time
        // between start and stop.
        const double recorded = DecodedAudioMs(file) / 1000.0;
        EXPECT_GE(recorded, 0.95) << c.codec;
        EXPECT_LE(recorded, seconds + 0.2) << c.codec;
        EXPECT_NEAR(ToneFrequency(file, dir), 440, 5) << c.codec;
    }
    EXPECT_TRUE(messages.Shown.isEmpty());

    // Closing while recording keeps the recording but answers Cancel.
    TForm12 form;
    form.Cb->setCurrentIndex(RecordCd);
    form.Button1Click();
    EXPECT_TRUE(RecordedAtLeast(form, RecordCd, 300));
    form.Button2Click();
    EXPECT_EQ(form.result(), QDialog::Rejected);
    EXPECT_GT(DecodedAudioMs(form.RecordedFile), 100);

    // A recording that cannot be written whole (here the file may not grow
    // past its header) says why and closes with Cancel, so the main window
    // never takes it as the photo's sound.
    messages.Shown.clear();
    TForm12 full;
    full.Cb->setCurrentIndex(RecordCd);
    full.Button1Click();
    ASSERT_EQ(full.Button1Tag, 1);
    const auto oldXfsz = std::signal(SIGXFSZ, SIG_IGN);
    rlimit oldLimit{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &oldLimit), 0);
    rlimit small = oldLimit;
    small.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    // The next sound that arrives cannot be written.
    EXPECT_TRUE(WaitUntil([&] { return full.RecordingFailed(); }));
    full.Button1Click();
    setrlimit(RLIMIT_FSIZE, &oldLimit);
    std::signal(SIGXFSZ, oldXfsz);
    EXPECT_EQ(full.result(), QDialog::Rejected);
    ASSERT_EQ(messages.Shown.size(), 1);
    EXPECT_TRUE(messages.Shown[0].Text.startsWith(QStringLiteral("Cannot write the file "))) << messages.Shown[0].Text.toStdString();
}
