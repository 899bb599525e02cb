// The FFmpeg runner: time texts, progress parsing, the argument lists of the
// builders (checked through a stand-in program that records its arguments),
// and real runs of the ffmpeg program with good and bad input.
#include "media/FFmpegRunner.h"
#include "tests/media/WriterProbe.h"
#include "tests/platform/MidiFixture.h"

#include "platform/Folders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <functional>
#include <unistd.h>
#include <vector>

// The millisecond part is printed only when it is not zero: 83450 ms is 1 min 23 s and 450 ms, so
// "00:01:23.450", while 60000 ms gives "00:01:00". Hours are not limited to two digits: 360000000
// / 3600000 = 100. The argument lists further down depend on exactly these spellings.
TEST(FFmpegRunnerText, TimeText)
{
    struct Case { qint64 ms; const char* text; };
    for (const Case& c : {Case{83450, "00:01:23.450"}, {83005, "00:01:23.005"}, {3600000, "01:00:00"},
                          {60000, "00:01:00"}, {61250, "00:01:01.250"}, {0, "00:00:00"},
                          {5500, "00:00:05.500"}, {360000000, "100:00:00"}})
        EXPECT_EQ(FFmpegTimeText(c.ms), QString(c.text)) << c.ms;
    // Pads to at least two digits and cuts nothing, so 123 keeps all three.
    EXPECT_EQ(TwoDigits(5), "05");
    EXPECT_EQ(TwoDigits(12), "12");
    EXPECT_EQ(TwoDigits(123), "123");
}

// Accepts plain seconds or a full hours:minutes:seconds, with blanks around it. Two parts alone
// ("00:10") are refused, not read as minutes and seconds.
TEST(FFmpegRunnerText, ParseTime)
{
    struct Case { const char* text; bool ok; double seconds; };
    for (const Case& c : {Case{"12.50", true, 12.5}, {"00:01:23.45", true, 83.45}, {"01:00:00.00", true, 3600},
                          {"00:00:05", true, 5}, {" 00:00:02.5 ", true, 2.5}, {"N/A", false, 0},
                          {"", false, 0}, {"00:10", false, 0}, {"aa:00:01.00", false, 0}}) {
        // Starts as the opposite of the expected result, so a parser that leaves the flag
        // untouched fails the check.
        bool ok = !c.ok;
        const double seconds = ParseFFmpegTime(c.text, &ok);
        EXPECT_EQ(ok, c.ok) << c.text;
        // The value is compared only for texts that parse; what a refused text returns is left
        // open. The tolerance allows for sums such as 60 + 23.45 in floating point.
        if (c.ok) {
            EXPECT_NEAR(seconds, c.seconds, 1e-9) << c.text;
        }
    }
}

// ProgressPumpDue keeps state: when it answers true it also stores the tick it was given in
// LastProcessMessagesTick. The cases therefore depend on their order and cannot be shuffled or run
// one by one.
TEST(FFmpegRunnerText, ProgressPumpsAtMostOnceEveryTwoSeconds)
{
    struct PumpCase {
        std::uint32_t Now;
        bool Due;
    };
    // From 10000, tick 12000 is exactly 2000 later and not yet due; 12001 is due and becomes the
    // new start. That is why 14001 (2000 after 12001) is refused again and 14002 is accepted.
    LastProcessMessagesTick = 10000;
    for (const PumpCase& c : {PumpCase{10500, false}, {12000, false}, {12001, true}, {13000, false},
                              {14001, false}, {14002, true}})
        EXPECT_EQ(ProgressPumpDue(c.Now), c.Due) << c.Now;
    // Across the wrap of the tick counter.
    LastProcessMessagesTick = 0xFFFFFC00u;
    // The elapsed time has to be an unsigned 32-bit difference: 0x100 - 0xFFFFFC00 wraps to 0x500,
    // or 1280 ticks, which is too soon. The next call gives 0x900 - 0xFFFFFC00 = 0xD00, or 3328
    // ticks, which is due. Comparing the ticks themselves would go wrong here, as the later one is
    // the smaller number.
    EXPECT_FALSE(ProgressPumpDue(0x00000100u));
    EXPECT_TRUE(ProgressPumpDue(0x00000900u));
    EXPECT_EQ(LastProcessMessagesTick, 0x00000900u);
}

TEST(FFmpegRunnerText, SameFileComparesFilesNotNames)
{
    const QString dir = MakeTestDir("samefile");
    ASSERT_TRUE(WriteTestFile(dir + "/a.wav", "a"));
    // The same content as a.wav on purpose: two files with equal bytes must still count as
    // different files.
    ASSERT_TRUE(WriteTestFile(dir + "/b.wav", "a"));
    ASSERT_TRUE(QFile::link(dir + "/a.wav", dir + "/link.wav"));
    // A hard link has a path of its own that resolves to nothing else, so comparing resolved paths
    // would miss it. Only the identity of the file on disk shows that both names lead to the same
    // data.
    ASSERT_EQ(::link(QFile::encodeName(dir + "/a.wav").constData(), QFile::encodeName(dir + "/hard.wav").constData()),
              0);
    // A name with no file behind it equals nothing, not even itself, as the missing.wav case
    // shows. The A.wav case expects a file system that tells upper from lower case.
    struct Case { QString a, b; bool same; };
    for (const Case& c : {Case{dir + "/a.wav", dir + "/a.wav", true},
                          {dir + "/a.wav", dir + "/./a.wav", true},
                          {dir + "/a.wav", dir + "/../" + QFileInfo(dir).fileName() + "/a.wav", true},
                          {dir + "/a.wav", dir + "/link.wav", true},
                          {dir + "/a.wav", dir + "/hard.wav", true},
                          {dir + "/a.wav", dir + "/b.wav", false},
                          {dir + "/a.wav", dir + "/A.wav", false},
                          {dir + "/missing.wav", dir + "/missing.wav", false},
                          {dir + "/a.wav", "", false}})
        EXPECT_EQ(IsSameFile(c.a, c.b), c.same) << c.a.toStdString() << " / " << c.b.toStdString();
}

// The runner keeps its callbacks, program path and state in globals. This fixture points the
// callbacks at its own fields, so a test calls a builder and then reads Errors, Dones and Progress
// to see how the run ended. Each test gets a fresh folder, where the fake programs and their
// records are kept.
class FFmpegRunnerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Dir = MakeTestDir("runner");
        FFmpegOnError = [this](const QString& text) { Errors << text; };
        FFmpegOnDone = [this] { ++Dones; };
        // The value is recorded before the test's own hook runs, so a hook that aborts or starts
        // another run still leaves its value in Progress.
        FFmpegOnProgress = [this](double seconds) {
            Progress.push_back(seconds);
            if (OnProgress)
                OnProgress(seconds);
        };
        // The tests read Errors and Dones straight after a builder returns, so the run has to be
        // over by then.
        FFmpegUseThread = false;
        // The real program, empty if none is installed. Tests that use a fake program replace this
        // path before their first run.
        FFmpegPath = QStandardPaths::findExecutable("ffmpeg");
    }
    // The callbacks hold a pointer to this fixture, which GoogleTest destroys after each test.
    // Left in the globals, they would write into a dead object when a later run reports.
    void TearDown() override
    {
        FFmpegOnError = nullptr;
        FFmpegOnDone = nullptr;
        FFmpegOnProgress = nullptr;
        FFmpegPath.clear();
    }

    // A stand-in for the program: records its own name and its arguments in
    // args-<name>.txt beside itself, then runs body; $out is the file named
    // by the last argument.
    QString WriteFakeProgram(const QString& name, const QString& body)
    {
        const QString path = Dir + "/" + name;
        // "$0" is recorded first, so the first line of the record is the program and the rest are
        // its arguments, one per line. The empty loop leaves the last argument in $last, and the
        // expansion takes off the prefix the builders put before a path: file:/d/out.mp3 becomes
        // /d/out.mp3, which the body can write to.
        const QString script = "#!/bin/sh\n"
                               "printf '%s\\n' \"$0\" \"$@\" > \"$(dirname \"$0\")/args-$(basename \"$0\").txt\"\n"
                               "for last; do :; done\n"
                               "out=\"${last#file:}\"\n"
                               + body + "\n";
        EXPECT_TRUE(WriteTestFile(path, script.toUtf8()));
        // Starting the script needs the execute bit, and the shell named in its first line needs
        // the read bit to load it.
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    }
    // One shell command that prints a status line in the form ffmpeg uses, ended by a carriage
    // return. The command ends in a real line break, so several can be joined with + to form a
    // body.
    static QString ProgressLine(const char* time)
    {
        // The doubled backslash leaves \r for the shell's printf to turn into a carriage return.
        // The %1 is replaced here, before the shell sees the text, as its printf would take a
        // percent sign as a format.
        return QString("printf 'size=       1kB time=%1 bitrate=   8.0kbits/s speed=1x\\r'\n").arg(time);
    }
    // Does the least that counts as success: one progress time, an output that is not empty, and
    // exit status 0. FailedRunsAreReportedAsFailed takes these away one at a time.
    QString WriteWorkingFake(const QString& name)
    {
        return WriteFakeProgram(name, ProgressLine("00:00:01.00") + "printf data > \"$out\"");
    }
    // The program that ran and its arguments, as the stand-in recorded them.
    QStringList RecordedRun(const QString& name) const
    {
        // Splitting an empty text gives one empty string, which is removed below just like the
        // piece after the final line break. A program that never ran therefore yields an empty
        // list, and tests use that to prove nothing was started.
        const QString text = QString::fromUtf8(ReadTestFile(Dir + "/args-" + name + ".txt"));
        QStringList lines = text.split('\n');
        if (!lines.isEmpty() && lines.last().isEmpty())
            lines.removeLast();
        return lines;
    }
    // The form in which a path must reach the program. With the "file:" prefix ffmpeg takes the
    // rest as a plain file name, even if it holds a colon or starts with a dash. P gives the bare
    // path that the builders are called with.
    QString F(const QString& name) const { return "file:" + Dir + "/" + name; }
    QString P(const QString& name) const { return Dir + "/" + name; }

    QString Dir;
    QStringList Errors;
    // Counts runs reported as successful; a failed run adds to Errors instead, and an aborted one
    // to neither.
    int Dones = 0;
    std::vector<double> Progress;
    // An optional hook called from inside a run, which lets a test act while the program is still
    // busy.
    std::function<void(double)> OnProgress;
};

TEST_F(FFmpegRunnerTest, BuildersPassTheirOptionsAsArguments)
{
    // Each is told its output's format, as the program reads it from the
    // output's name ("-f" before the output), unless it sets one itself.
    FFmpegPath = WriteWorkingFake("ffmpeg");
    // The calls are stored and made later in the loop, so each runs against freshly cleared
    // records.
    struct Case {
        const char* what;
        std::function<bool()> run;
        QStringList args;
    };
    // Matches the 128000, 44100, 2 passed by the cases that append it.
    const QStringList audio{"-ab", "128000", "-ar", "44100", "-ac", "2"};
    // The lists are compared in order, since ffmpeg applies options to the file that follows them.
    // The numbers also pin what the time arguments mean. CutAudioClip takes a start and a length:
    // 1500, 2000 gives -ss 1.5 s and -t 2 s. CutAudioToWav takes a start and an end: 90000, 95500
    // gives -t 5.5 s, their difference. The video cuts take a length: 500, 1000 gives -t 1 s, not
    // half a second.
    const std::vector<Case> cases = {
        {"ConvertAudioToMp2", [&] { return ConvertAudioToMp2(P("in.wav"), P("out.mp2"), 128000, 44100, 2); },
         QStringList{"-y", "-i", F("in.wav"), "-acodec", "mp2"} + audio + QStringList{"-f", "mp2", F("out.mp2")}},
        {"ConvertAudioToMp3", [&] { return ConvertAudioToMp3(P("in.wav"), P("out.mp3"), 128000, 44100, 2); },
         QStringList{"-y", "-i", F("in.wav"), "-acodec", "libmp3lame"} + audio
             + QStringList{"-f", "mp3", F("out.mp3")}},
        {"ConvertAudio", [&] { return ConvertAudio(P("in.mp3"), P("out.wav"), 128000, 44100, 2); },
         QStringList{"-y", "-i", F("in.mp3")} + audio + QStringList{"-f", "wav", F("out.wav")}},
        {"ConvertAudioToWma", [&] { return ConvertAudioToWma(P("in.wav"), P("out.wma"), 128000, 44100, 2); },
         QStringList{"-y", "-i", F("in.wav"), "-acodec", "wmav2"} + audio + QStringList{"-f", "asf", F("out.wma")}},
        {"TrimAudioToMp3", [&] { return TrimAudioToMp3(P("in.wav"), P("out.mp3"), 60000); },
         {"-y", "-i", F("in.wav"), "-acodec", "libmp3lame", "-t", "00:01:00", "-f", "mp3", F("out.mp3")}},
        {"TrimAudioLength", [&] { return TrimAudioLength(P("in.wav"), P("out.mp3"), 61250); },
         {"-y", "-i", F("in.wav"), "-acodec", "libmp3lame", "-t", "00:01:01.250", "-f", "mp3", F("out.mp3")}},
        {"TrimAudioToWma", [&] { return TrimAudioToWma(P("in.wav"), P("out.wma"), 5000, 64000, 22050, 1); },
         {"-y", "-i", F("in.wav"), "-acodec", "wmav2", "-ab", "64000", "-ar", "22050", "-ac", "1", "-t",
          "00:00:05", "-f", "asf", F("out.wma")}},
        {"MuxVideoAmrNb", [&] { return MuxVideoAmrNb(P("v.3gp"), P("a.wav"), P("o.3gp"), 12200); },
         {"-y", "-i", F("v.3gp"), "-i", F("a.wav"), "-vcodec", "copy", "-acodec", "libopencore_amrnb", "-ab",
          "12200", "-ar", "8000", "-ac", "1", "-f", "3gp", F("o.3gp")}},
        {"MuxVideoAmrWb", [&] { return MuxVideoAmrWb(P("v.3gp"), P("a.wav"), P("o.3gp"), 23850); },
         {"-y", "-i", F("v.3gp"), "-i", F("a.wav"), "-vcodec", "copy", "-acodec", "libvo_amrwbenc", "-ab",
          "23850", "-ar", "16000", "-ac", "1", "-f", "3gp", F("o.3gp")}},
        {"MuxVideoAac", [&] { return MuxVideoAac(P("v.mp4"), P("a.wav"), P("o.mp4"), 128000, 44100, 2); },
         QStringList{"-y", "-i", F("v.mp4"), "-i", F("a.wav"), "-vcodec", "copy", "-acodec", "aac"} + audio
             + QStringList{"-f", "mp4", F("o.mp4")}},
        {"MuxVideoCopyAudio",
         [&] { return MuxVideoCopyAudio(P("v.mp4"), P("a.mp3"), P("o.mp4"), 128000, 44100, 2); },
         {"-y", "-i", F("v.mp4"), "-i", F("a.mp3"), "-vcodec", "copy", "-acodec", "copy", "-f", "mp4", F("o.mp4")}},
        {"MuxVideoMp2", [&] { return MuxVideoMp2(P("v.mpg"), P("a.wav"), P("o.mpg"), 128000, 44100, 2); },
         QStringList{"-y", "-i", F("v.mpg"), "-i", F("a.wav"), "-vcodec", "copy", "-acodec", "mp2"} + audio
             + QStringList{"-f", "mpeg", F("o.mpg")}},
        {"MuxPalSvcd", [&] { return MuxPalSvcd(P("v.mpg"), P("a.wav"), P("o.mpg")); },
         {"-y", "-i", F("v.mpg"), "-i", F("a.wav"), "-target", "pal-svcd", F("o.mpg")}},
        {"CutAudioClip", [&] { return CutAudioClip(P("in.mp3"), P("out.mp3"), 1500, 2000); },
         {"-y", "-i", F("in.mp3"), "-acodec", "copy", "-ss", "00:00:01.500", "-t", "00:00:02", "-f", "mp3",
          F("out.mp3")}},
        {"CutAudioToWav", [&] { return CutAudioToWav(P("in.mp3"), P("out.wav"), 90000, 95500); },
         {"-y", "-i", F("in.mp3"), "-ss", "00:01:30", "-t", "00:00:05.500", "-ab", "1411000", "-ar", "44100",
          "-ac", "2", "-f", "wav", F("out.wav")}},
        {"ExtractAudioMp3", [&] { return ExtractAudioMp3(P("in.avi"), P("out.mp3"), 128000, 44100, 2); },
         QStringList{"-y", "-i", F("in.avi"), "-vn", "-acodec", "libmp3lame"} + audio
             + QStringList{"-f", "mp3", F("out.mp3")}},
        {"RemuxCopy", [&] { return RemuxCopy(P("v.avi"), P("a.mp3"), P("o.avi")); },
         {"-y", "-i", F("v.avi"), "-i", F("a.mp3"), "-vcodec", "copy", "-acodec", "copy", "-f", "avi", F("o.avi")}},
        // A cut is written in its own format under the name given.
        {"CutVideoToMp4", [&] { return CutVideoToMp4(P("in.mpg"), P("clip.avi"), 0, 1000); },
         {"-y", "-i", F("in.mpg"), "-q:v", "2", "-ss", "00:00:00", "-t", "00:00:01", "-vcodec", "mpeg4",
          "-f", "mp4", F("clip.avi")}},
        {"CutVideoToAvi", [&] { return CutVideoToAvi(P("in.mpg"), P("clip.v1.MP4"), 500, 1000); },
         {"-y", "-i", F("in.mpg"), "-q:v", "2", "-ss", "00:00:00.500", "-t", "00:00:01", "-vcodec", "libxvid",
          "-f", "avi", F("clip.v1.MP4")}},
        {"CompressToX264", [&] { return CompressToX264(P("in.avi"), P("out.mp4")); },
         {"-y", "-i", F("in.avi"), "-crf", "18", "-vcodec", "libx264", "-f", "mp4", F("out.mp4")}},
    };
    for (const Case& c : cases) {
        Errors.clear();
        Dones = 0;
        // Without this, a builder that started nothing would be checked against the record of the
        // case before it.
        QFile::remove(Dir + "/args-ffmpeg.txt");
        EXPECT_TRUE(c.run()) << c.what;
        EXPECT_EQ(Dones, 1) << c.what;
        EXPECT_TRUE(Errors.isEmpty()) << c.what;
        const QStringList run = RecordedRun("ffmpeg");
        ASSERT_FALSE(run.isEmpty()) << c.what;
        EXPECT_EQ(run.first(), FFmpegPath) << c.what;
        EXPECT_EQ(run.mid(1), c.args) << c.what << "\n got: " << run.mid(1).join(' ').toStdString();
        // FFmpegCommand holds the arguments alone, without the program's path.
        EXPECT_EQ(FFmpegCommand, c.args) << c.what;
    }
}

// When a program named ffo lies in the folder of FFmpegPath, the mux builders run it in place of
// ffmpeg and use its encoder names: libamr_nb for libopencore_amrnb, libfaac for aac. FFmpegPath
// is back at its old value afterwards, or later conversions would go to ffo too.
TEST_F(FFmpegRunnerTest, MuxBuildersRunFfoBesideTheProgramAndRestoreThePath)
{
    // Each fake names its record after itself, so the two programs' runs can be told apart.
    const QString ffmpeg = WriteWorkingFake("ffmpeg");
    const QString ffo = WriteWorkingFake("ffo");
    FFmpegPath = ffmpeg;

    EXPECT_TRUE(MuxVideoAmrNb(P("v.3gp"), P("a.wav"), P("o.3gp"), 12200));
    EXPECT_EQ(FFmpegPath, ffmpeg);
    QStringList run = RecordedRun("ffo");
    ASSERT_FALSE(run.isEmpty());
    EXPECT_EQ(run.first(), ffo);
    EXPECT_TRUE(run.contains("libamr_nb"));

    EXPECT_TRUE(MuxVideoAac(P("v.mp4"), P("a.wav"), P("o.mp4"), 128000, 44100, 2));
    EXPECT_TRUE(RecordedRun("ffo").contains("libfaac"));
    EXPECT_EQ(FFmpegPath, ffmpeg);

    // Builders other than the six mux builders keep to FFmpegPath.
    EXPECT_TRUE(ConvertAudioToMp2(P("in.wav"), P("out.mp2"), 128000, 44100, 2));
    // Both mux runs went to ffo, so this record can only come from the conversion just made.
    EXPECT_TRUE(RecordedRun("ffmpeg").contains("mp2"));
    EXPECT_EQ(Dones, 3);
}

TEST_F(FFmpegRunnerTest, ProgressKeepsTheLargestTimeAndReadsLinesSplitBetweenReads)
{
    // The pause splits "time=" between two writes, so the runner receives the halves in separate
    // reads and has to keep the unfinished line until the rest arrives.
    FFmpegPath = WriteFakeProgram("ffmpeg", ProgressLine("12.50") + ProgressLine("00:00:10.00")
                                                + ProgressLine("N/A")
                                                + "printf 'size= 1kB ti'\nsleep 0.3\n"
                                                  "printf 'me=00:00:13.25 bitrate= 5kbits/s\\r'\n"
                                                  "printf data > \"$out\"");
    EXPECT_TRUE(ConvertAudio(P("in.wav"), P("out.wav"), 128000, 44100, 2));
    EXPECT_EQ(Progress, (std::vector<double>{12.5, 12.5, 12.5, 13.25}));
    EXPECT_DOUBLE_EQ(FFmpegMaxTime, 13.25);
    EXPECT_TRUE(FFmpegGotProgress);
    EXPECT_EQ(Dones, 1);
}

TEST_F(FFmpegRunnerTest, FailedRunsAreReportedAsFailed)
{
    struct Case { const char* what; QString body; };
    // Each body breaks a single condition of a good run and meets the others, so every check in
    // the runner is needed to fail them all. An exit status of 0 is not enough, nor is a written
    // output.
    for (const Case& c : {Case{"no progress", "printf data > \"$out\""},
                          {"exit status 1 after progress", ProgressLine("00:00:01.00") + "printf data > \"$out\"\nexit 1"},
                          {"output missing", ProgressLine("00:00:01.00")},
                          {"output empty", ProgressLine("00:00:01.00") + ": > \"$out\""},
                          {"killed", ProgressLine("00:00:01.00") + "printf data > \"$out\"\nkill -9 $$"}}) {
        Errors.clear();
        Dones = 0;
        // An output left by an earlier case would make the "output missing" case look like a
        // success.
        QFile::remove(P("out.mp3"));
        FFmpegPath = WriteFakeProgram("ffmpeg", c.body);
        EXPECT_FALSE(ConvertAudioToMp3(P("in.wav"), P("out.mp3"), 128000, 44100, 2)) << c.what;
        // These programs print nothing but progress, so the runner's text stands alone with no
        // last message added to it.
        EXPECT_EQ(Errors, QStringList{FFmpegFailedText}) << c.what;
        EXPECT_EQ(Dones, 0) << c.what;
    }
}

// A run into a file made beside the user's output is told the output's
// format, as its name gives it, and its failure names the output, never the
// hidden file beside it.
TEST_F(FFmpegRunnerTest, AFileBesideAnOutputIsWrittenAsThatOutputAndNamedAsIt)
{
    struct Case {
        const char* Side;
        const char* Output;
        const char* Format;
    };
    // The output's name is the side file's without the leading ".~" and the ".partN" before the
    // extension; other dots stay, as in the date 17.12.2026. The format comes out in lower case
    // even for ".MP4".
    for (const Case& c : {Case{".~party 17.12.2026.part0.mp4", "party 17.12.2026.mp4", "mp4"},
                          {".~party.part3.MP4", "party.MP4", "mp4"},
                          {".~show.part1.mpeg", "show.mpeg", "mpeg"}}) {
        Errors.clear();
        // Prints its last argument as ffmpeg would in an error, with the "file:" prefix and the
        // side file's path. The reported text must have both replaced by the output's own path.
        FFmpegPath = WriteFakeProgram(
            "ffmpeg", ProgressLine("00:00:01.00") + "printf '%s: Invalid argument\\n' \"$last\"\nexit 1");
        EXPECT_FALSE(MuxVideoAac(P("v.mp4"), P("a.wav"), P(c.Side), 128000, 44100, 2)) << c.Side;
        const QStringList run = RecordedRun("ffmpeg");
        ASSERT_GE(run.size(), 3) << c.Side;
        // The format has to stand directly before the output, so the last three arguments are
        // enough to check it.
        EXPECT_EQ(run.mid(run.size() - 3), (QStringList{"-f", c.Format, F(c.Side)})) << c.Side;
        EXPECT_EQ(Errors,
                  QStringList{FFmpegFailedText + "\n" + QDir::toNativeSeparators(P(c.Output)) + ": Invalid argument"})
            << c.Side;
    }
}

// A program that cannot be started has its own text, distinct from that of a run that failed, and
// leaves no process id behind.
TEST_F(FFmpegRunnerTest, ProgramThatCannotStart)
{
    const QString notExecutable = P("ffmpeg");
    // The file has to exist: for a path with nothing behind it the runner looks for another
    // program, as RealConversionThenMissingInput shows. With no execute bit at all, not even root
    // can start it.
    ASSERT_TRUE(WriteTestFile(notExecutable, "#!/bin/sh\n"));
    QFile::setPermissions(notExecutable, QFile::ReadOwner | QFile::WriteOwner);
    FFmpegPath = notExecutable;
    EXPECT_FALSE(ConvertAudio(P("in.wav"), P("out.wav"), 128000, 44100, 2));
    EXPECT_EQ(Errors, QStringList{FFmpegNoProcessText});
    EXPECT_EQ(Dones, 0);
    EXPECT_EQ(FFmpegProcessId, 0);
}

// The builders pass -y, so ffmpeg would overwrite its own source without asking. The three calls
// reach the source through a symbolic link, through another spelling of its path, and as the
// second input of a mux, so every input has to be compared with the target.
TEST_F(FFmpegRunnerTest, TargetThatIsTheSourceIsRefusedBeforeRunning)
{
    FFmpegPath = WriteWorkingFake("ffmpeg");
    ASSERT_TRUE(WriteTestFile(P("song.mp3"), "original"));
    ASSERT_TRUE(QFile::link(P("song.mp3"), P("alias.mp3")));
    EXPECT_FALSE(ConvertAudioToMp3(P("song.mp3"), P("alias.mp3"), 128000, 44100, 2));
    EXPECT_FALSE(CutAudioClip(P("song.mp3"), Dir + "/./song.mp3", 0, 1000));
    EXPECT_FALSE(RemuxCopy(P("v.avi"), P("song.mp3"), P("alias.mp3")));
    EXPECT_EQ(Errors, (QStringList{FFmpegFailedText, FFmpegFailedText, FFmpegFailedText}));
    // No record means that the program was not started at all, not merely that it left the song
    // alone.
    EXPECT_TRUE(RecordedRun("ffmpeg").isEmpty());
    EXPECT_EQ(ReadTestFile(P("song.mp3")), QByteArray("original"));
}

TEST_F(FFmpegRunnerTest, AbortStopsTheRunWithoutReportingIt)
{
    // Left to run, the program would end well with its output written: only
    // the abort makes the run fail. Whoever stopped it (a dialog that closed)
    // has nobody to tell, so neither callback is called.
    FFmpegPath = WriteFakeProgram("ffmpeg", ProgressLine("00:00:01.00") + "printf data > \"$out\"\nexec sleep 30");
    // The abort comes from inside the progress callback, while the runner is still reading the
    // program's output. The exec in the script makes the sleep take over the shell's process, so
    // stopping that process leaves no child behind to hold the pipe open.
    OnProgress = [](double) { AbortFFmpeg(); };
    EXPECT_FALSE(ConvertAudio(P("in.wav"), P("out.wav"), 128000, 44100, 2));
    EXPECT_TRUE(Errors.isEmpty());
    EXPECT_EQ(Dones, 0);
    EXPECT_FALSE(FFmpegRunning());
}

// A run started from the progress callback of another is refused with the text for a program that
// could not start. The outer run goes on undisturbed and ends well, which gives one error and one
// success.
TEST_F(FFmpegRunnerTest, OneRunAtATime)
{
    FFmpegPath = WriteWorkingFake("ffmpeg");
    // Starts true so that the check below also fails if the callback is never called.
    bool nestedResult = true;
    OnProgress = [&](double) {
        OnProgress = nullptr;
        nestedResult = ConvertAudio(P("other.wav"), P("other-out.wav"), 128000, 44100, 2);
    };
    EXPECT_TRUE(ConvertAudio(P("in.wav"), P("out.wav"), 128000, 44100, 2));
    EXPECT_FALSE(nestedResult);
    EXPECT_EQ(Errors, QStringList{FFmpegNoProcessText});
    EXPECT_EQ(Dones, 1);
}

TEST_F(FFmpegRunnerTest, RealConversionThenMissingInput)
{
    ASSERT_TRUE(MakeToneFile(P("tone.wav"), 2.0));
    FFmpegPath = P("no-such-program");   // falls back to the program found on the PATH
    EXPECT_TRUE(ConvertAudioToMp3(P("tone.wav"), P("tone.mp3"), 128000, 44100, 2));
    // The fallback is stored: FFmpegPath now names the program that was found, so later runs use
    // it directly.
    EXPECT_EQ(FFmpegPath, FindFFmpegProgram());
    EXPECT_EQ(Dones, 1);
    EXPECT_TRUE(Errors.isEmpty());
    // Also guards the call to back() below, which needs at least one element.
    ASSERT_FALSE(Progress.empty());
    for (std::size_t i = 1; i < Progress.size(); ++i)
        EXPECT_GE(Progress[i], Progress[i - 1]);
    // MP3 sound comes in frames of 1152 samples, about 26 ms at 44100 Hz, so the length need not
    // be exactly 2 s.
    EXPECT_NEAR(Progress.back(), 2.0, 0.1);
    const QJsonObject audio = FirstStream(ProbeStreams(P("tone.mp3")), "audio");
    EXPECT_EQ(audio.value("codec_name").toString(), "mp3");
    EXPECT_NEAR(DoubleField(audio, "duration"), 2.0, 0.1);

    EXPECT_FALSE(ConvertAudioToMp3(P("missing.wav"), P("missing.mp3"), 128000, 44100, 2));
    // The runner's text, then the program's own last word: the file and why.
    ASSERT_EQ(Errors.size(), 1);
    EXPECT_TRUE(Errors[0].startsWith(FFmpegFailedText + "\n")) << Errors[0].toStdString();
    EXPECT_TRUE(Errors[0].contains(P("missing.wav") + ": No such file or directory")) << Errors[0].toStdString();
    // Still the one success from the first conversion; the failed run added none.
    EXPECT_EQ(Dones, 1);
}

// The program reads no MIDI: the runner hands it the music synthesised, and
// removes that file again.
TEST_F(FFmpegRunnerTest, MidiSourcesAreSynthesisedForTheProgram)
{
    const QString mid = MidiFixture::SixSecondsOfMusic(Dir, "six");
    if (mid.isEmpty())
        GTEST_SKIP() << "abc2midi is not installed";
    // The same music in its RIFF wrapping, so both sources must give the same sound.
    ASSERT_TRUE(WriteTestFile(P("six.rmi"), MidiFixture::Rmid(ReadTestFile(mid))));
    FFmpegPath = FindFFmpegProgram();
    for (const char* source : {"six.mid", "six.rmi"}) {
        SCOPED_TRACE(source);
        ASSERT_TRUE(ConvertAudioToMp2(P(source), P("six.mp2"), 192000, 44100, 2));
        const QJsonObject audio = FirstStream(ProbeStreams(P("six.mp2")), "audio");
        EXPECT_EQ(audio.value("codec_name").toString(), "mp2");
        EXPECT_NEAR(DoubleField(audio, "duration"), 6.05, 0.1);
        // The command must not name the MIDI file, which shows that the program was given a
        // synthesised file in its place.
        EXPECT_FALSE(FFmpegCommand.join(' ').contains(source));
    }
    EXPECT_EQ(Dones, 2);
    // Checked after both runs, so a file left by either would show up here.
    EXPECT_TRUE(QDir(PrivateTempFolder()).entryList({"midi-*"}, QDir::Files).isEmpty());

    // Damaged MIDI music fails before the program runs.
    ASSERT_TRUE(WriteTestFile(P("damaged.mid"), ReadTestFile(mid).left(40)));
    // This fake succeeds whatever its input is, so the failure below can only come from the step
    // before the program. No fake ran earlier in this test, so a record file would prove that one
    // was started now.
    FFmpegPath = WriteWorkingFake("ffmpeg");
    EXPECT_FALSE(ConvertAudioToMp2(P("damaged.mid"), P("damaged.mp2"), 192000, 44100, 2));
    EXPECT_EQ(Errors, QStringList{FFmpegFailedText});
    EXPECT_FALSE(QFileInfo::exists(P("args-ffmpeg.txt")));
}

// Runs the real program that SetUp found, as the messages checked here are its own. Both a video
// cut and a sound conversion must fail for each input, with an error that names the input.
TEST_F(FFmpegRunnerTest, BadInputFilesFail)
{
    ASSERT_TRUE(MakeTestVideoFile(P("good.mp4"), 25, {"-c:v", "mpeg4"}));
    const QByteArray good = ReadTestFile(P("good.mp4"));
    ASSERT_GT(good.size(), 1000);
    ASSERT_TRUE(WriteTestFile(P("empty.mp4"), {}));
    // Half an MP4 is unreadable only if its index was in the half that is lost; with the index at
    // the front, the file would still open.
    ASSERT_TRUE(WriteTestFile(P("truncated.mp4"), good.left(good.size() / 2)));
    ASSERT_TRUE(WriteTestFile(P("text.mp4"), "This is not a video at all.\n"));
    for (const char* input : {"missing.mp4", "empty.mp4", "truncated.mp4", "text.mp4"}) {
        Errors.clear();
        EXPECT_FALSE(CutVideoToMp4(P(input), P("cut.mp4"), 0, 500)) << input;
        EXPECT_FALSE(ConvertAudioToMp3(P(input), P("sound.mp3"), 128000, 44100, 2)) << input;
        // One error from each of the two calls; a run that reported twice or stayed silent would
        // change the count.
        ASSERT_EQ(Errors.size(), 2) << input;
        for (const QString& error : Errors) {
            EXPECT_TRUE(error.startsWith(FFmpegFailedText + "\n")) << error.toStdString();
            EXPECT_TRUE(error.contains(P(input))) << error.toStdString();
        }
    }
    EXPECT_EQ(Dones, 0);
}
