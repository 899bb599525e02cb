// The sound synthesis tool: its time line without widgets (rows, lists and
// mixer inputs in step, suggestions, names, lyrics cut and merged), and the
// dialog end to end: sounds cut by the cut dialog, placed by the "Add sound"
// dialog, saved as WAV and MP3 files that ffprobe and astats measure.
#include "media/FFmpegRunner.h"
#include "media/KaraokeLyrics.h"
#include "media/LrcLyrics.h"
#include "media/TForm55.h"
#include "media/TForm82.h"
#include "media/TempFiles.h"
#include "media/TqzWaveMix.h"
#include "media/WaveMix.h"
#include "platform/AudioOutput.h"
#include "platform/BesideFile.h"
#include "platform/Folders.h"
#include "platform/MessageBox.h"
#include "platform/ModalDialog.h"
#include "platform/WriteFailure.h"
#include "tests/ListRemovalSupport.h"
#include "tests/media/AStatsProbe.h"
#include "tests/media/VideoMusicTestSupport.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QRegularExpression>
#include <QLabel>
#include <QMenu>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QTreeWidget>

#include <cerrno>
#include <cmath>
#include <vector>

namespace {

// A 16-bit WAV file of the given length holding a quiet ramp.
QString MakeWave(const QString& path, int ms, int rate = 44100, int channels = 2)
{
    WaveFileWriter writer;
    EXPECT_TRUE(writer.Open(path, rate, channels, 16));
    std::vector<std::int16_t> samples(std::size_t(qint64(rate) * ms / 1000) * channels);
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = std::int16_t(i % 200);
    EXPECT_TRUE(writer.Write(samples.data(), qint64(samples.size()) * 2));
    EXPECT_TRUE(writer.Close(NoStop));
    return path;
}

// The rows' lyrics beside target, put in place at once.
bool MixLyrics(TWaveMixSession& session, const QString& target)
{
    TOutputGroup group;
    QString error;
    if (!session.MixLrcFile(group, target, error))
        return false;
    return group.Commit(NoStop);
}

TWaveMixPlacement Place(const QString& start, int volume = 100, int bkVolume = 50, int fadeIn = 5, int fadeOut = 5)
{
    TWaveMixPlacement p;
    p.StartText = start;
    p.Volume = volume;
    p.BkVolume = bkVolume;
    p.FadeInSeconds = fadeIn;
    p.FadeOutSeconds = fadeOut;
    return p;
}

// The cues of a lyrics file as ffmpeg's lrc demuxer reads them (converted to
// SubRip): start in ms and text.
std::vector<std::pair<qint64, QString>> CuesThroughFFmpeg(const QString& lrc, const QString& dir)
{
    const QString srt = dir + "/cues.srt";
    EXPECT_EQ(RunProgram("ffmpeg", {"-v", "error", "-y", "-i", lrc, srt}), 0);
    std::vector<std::pair<qint64, QString>> cues;
    const QStringList lines = QString::fromUtf8(ReadTestFile(srt)).split(QRegularExpression("\r?\n"));
    for (int i = 0; i + 1 < lines.size(); ++i) {
        if (!lines[i].contains("-->"))
            continue;
        const QString t = lines[i].section(" --> ", 0, 0);
        const qint64 ms = t.mid(0, 2).toLongLong() * 3600000 + t.mid(3, 2).toLongLong() * 60000
                          + t.mid(6, 2).toLongLong() * 1000 + t.mid(9, 3).toLongLong();
        cues.emplace_back(ms, lines[i + 1]);
    }
    return cues;
}

// Answers the cut dialog: "All use", or the span [start, end] seconds.
std::function<void(QDialog&)> CutAnswer(int start = -1, int end = -1)
{
    return [start, end](QDialog& dialog) {
        auto& cut = static_cast<TForm55&>(dialog);
        if (start < 0) {
            cut.Button7Click();
            return;
        }
        cut.SpinEdit1->setValue(start);
        cut.SpinEdit2->setValue(end);
        cut.Button6Click();
    };
}

// Answers the "Add sound" dialog with a start text and the four numbers.
std::function<void(QDialog&)> AddAnswer(const QString& start, int fadeIn, int fadeOut, int volume, int bkVolume,
                                        QStringList* items = nullptr, QString* selected = nullptr)
{
    return [=](QDialog& dialog) {
        auto& add = static_cast<TForm82&>(dialog);
        if (items)
            for (int i = 0; i < add.ComboBox1->count(); ++i)
                *items << add.ComboBox1->itemText(i);
        if (selected)
            *selected = add.ComboBox1->currentText();
        if (!start.isNull())
            add.ComboBox1->setEditText(start);
        add.SpinEdit1->setValue(fadeIn);
        add.SpinEdit2->setValue(fadeOut);
        add.SpinEdit3->setValue(volume);
        add.SpinEdit4->setValue(bkVolume);
        add.BitBtn1->click();
    };
}

// A small MPEG-4 video of the given length, with a 440 Hz sound or none.
bool MakeVideo(const QString& path, int seconds, bool withSound)
{
    QStringList args{"-f", "lavfi", "-i", QStringLiteral("color=c=blue:s=64x48:r=5:d=%1").arg(seconds)};
    if (withSound)
        args << "-f" << "lavfi" << "-i" << QStringLiteral("sine=frequency=440:sample_rate=44100:duration=%1").arg(seconds)
             << "-c:a" << "aac" << "-shortest";
    args << "-c:v" << "mpeg4";
    return MakeWithFFmpeg(args, path);
}

double RmsDb(const QString& file, double from, double to)
{
    return Measure(file, from, to).Overall.at("RMS level dB");
}

} // namespace

TEST(WaveMixSession, RowsListsAndMixerInputsStayInStep)
{
    const QString dir = MakeTestDir("mixrows");
    TWaveMixSession session;
    QString error;
    const char* names[] = {"a.wav", "b.wav", "c.wav"};
    const int lengths[] = {4000, 1000, 2000};
    const char* starts[] = {"0 s", "8.5 s(After a.wav)", "junk"};
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(session.AddSound(dir + "/" + names[i], MakeWave(dir + "/w" + QString::number(i) + ".wav", lengths[i]),
                                     {}, Place(starts[i], 80 + i, 40 + i, 2, 3), error))
            << error.toStdString();
    EXPECT_EQ(session.Row(1), (QStringList{"b.wav", "", "8.5 s", "2 s", "3 s", "81%", "41%", "1 s"}));
    EXPECT_EQ(session.Row(2)[TWaveMixSession::ColStart], "0 s");
    EXPECT_EQ(session.TotalLengthText(), "9.5 s(00:09.500)");

    // Each row keeps its own file, start and volumes wherever it moves.
    auto expectInStep = [&session](const char* when) {
        for (int i = 0; i < session.Count(); ++i) {
            const TqzMixEntry& entry = session.Mixer.Inputs[std::size_t(i)];
            EXPECT_EQ(entry.Input->FileName(), session.SoundFiles[i]) << when << " row " << i;
            EXPECT_EQ(QString::number(entry.Volume) + "%", session.Row(i)[TWaveMixSession::ColVolume]) << when << i;
            EXPECT_EQ(TWaveMixSession::NumberText(entry.StartMs / 1000.0) + " s",
                      session.Row(i)[TWaveMixSession::ColStart])
                << when << i;
        }
        EXPECT_EQ(session.LyricFiles.size(), session.Count()) << when;
    };
    ASSERT_TRUE(session.ExchangeRows(1, 0));
    EXPECT_FALSE(session.ExchangeRows(2, 3));
    EXPECT_EQ(session.Row(0)[0], "b.wav");
    expectInStep("after exchanging");
    session.SetStart(0, 1.25);
    session.SetVolume(0, 62.5);   // rounds half to even
    session.SetBkVolume(0, 10.4);
    session.SetFadeIn(0, 0.5);
    EXPECT_EQ(session.Row(0)[TWaveMixSession::ColVolume], "62%");
    EXPECT_EQ(session.Mixer.Inputs[0].BkVolume, 10);
    EXPECT_EQ(session.Mixer.Inputs[0].FadeInMs, 500);
    expectInStep("after editing");
    const QString removedFile = session.SoundFiles[1];
    session.RemoveSound(1);
    EXPECT_FALSE(QFileInfo::exists(removedFile)) << "a removed row's working copy goes with its row";
    EXPECT_EQ(session.Count(), 2);
    EXPECT_EQ(session.Row(1)[0], "c.wav");
    expectInStep("after removing");
    EXPECT_EQ(session.TotalLengthText(), "2.25 s(00:02.250)");
    EXPECT_TRUE(session.HasSound("/elsewhere/C.WAV"));
    EXPECT_FALSE(session.HasSound("a.wav"));

    // Start suggestions: a row ending at 2,250 ms gives only its end; one
    // ending at 12,500 ms also gives 5 s before it, which is selected.
    int selected = -1;
    EXPECT_EQ(session.StartSuggestions(selected),
              (QStringList{"0 s", "2.25 s(After b.wav)", "2 s(After c.wav)"}));
    EXPECT_EQ(selected, 2);
    session.SetStart(1, 10.5);
    EXPECT_EQ(session.StartSuggestions(selected),
              (QStringList{"0 s", "2.25 s(After b.wav)", "12.5 s(After c.wav)", "7.5 s(After c.wav,5s mixing time)"}));
    EXPECT_EQ(selected, 3);

    // Proposed names: one row gives its name, more rows the date and time.
    const QDateTime when(QDate(2024, 3, 5), QTime(14, 7));
    EXPECT_EQ(session.DefaultSaveName(false, when), "2024_3_5_14_7_Synthetic_music");
    session.RemoveSound(0);
    EXPECT_EQ(session.DefaultSaveName(false, when), "c_processed");
    EXPECT_EQ(session.DefaultSaveName(true, when), "c_Processed");
    session.RemoveSound(0);
    EXPECT_EQ(session.Count(), 0);
    EXPECT_EQ(session.TotalLengthText(), "0 s(00:00.0)");
}

TEST(WaveMixSession, ParseNumberAndNumberText)
{
    struct Case {
        const char* text;
        double value;
    };
    for (const Case& c : {Case{"12.5 s", 12.5}, {"12.5 s(After a.wav)", 12.5}, {" 12", 0}, {"", 0}, {"   ", 0},
                          {"-3 s", -3}, {"1-2", 0}, {"abc", 0}, {"7%", 7}, {"5.", 5}, {"1e5", 1}}) {
        double value = 99;
        TWaveMixSession::ParseNumber(QString::fromUtf8(c.text), value);
        EXPECT_DOUBLE_EQ(value, c.value) << c.text;
    }
    EXPECT_EQ(TWaveMixSession::NumberText(5), "5");
    EXPECT_EQ(TWaveMixSession::NumberText(2.5), "2.5");
    EXPECT_EQ(TWaveMixSession::NumberText(12500 / 1000.0), "12.5");
}

TEST(WaveMixSession, UnusableWorkingFilesAreRefused)
{
    const QString dir = MakeTestDir("mixbad");
    TWaveMixSession session;
    QString error;
    ASSERT_TRUE(session.AddSound(dir + "/a.wav", MakeWave(dir + "/a.wav", 500), {}, Place("0"), error));
    ASSERT_TRUE(WriteTestFile(dir + "/text.wav", QByteArray(4000, 'x')));
    ASSERT_TRUE(WriteTestFile(dir + "/empty.wav", QByteArray()));
    struct Case {
        const char* name;
        QString file;
        const char* error;
    };
    for (const Case& c : {Case{"missing", dir + "/missing.wav", "Please re-select a valid sound file."},
                          {"empty", dir + "/empty.wav", "Please re-select a valid sound file."},
                          {"not a wave", dir + "/text.wav", "Please re-select a valid sound file."},
                          {"another rate", MakeWave(dir + "/mono.wav", 500, 22050, 1),
                           "The sound's format differs from the other sounds: "}}) {
        error.clear();
        EXPECT_FALSE(session.AddSound(dir + "/x.wav", c.file, {}, Place("0"), error)) << c.name;
        EXPECT_TRUE(error.startsWith(QString::fromUtf8(c.error))) << c.name << ": " << error.toStdString();
        // The sound is named as the user chose it, not by its working copy.
        EXPECT_TRUE(error.endsWith(QDir::toNativeSeparators(dir + "/x.wav"))) << c.name << ": " << error.toStdString();
        EXPECT_EQ(session.Count(), 1) << c.name;
        EXPECT_EQ(session.SoundFiles.size(), 1) << c.name;
        EXPECT_EQ(session.Mixer.Count(), 1) << c.name;
        EXPECT_FALSE(session.ReplaceSound(0, c.file, {}, error)) << c.name;
    }
    EXPECT_EQ(session.SoundFiles[0], dir + "/a.wav");
    EXPECT_EQ(session.Mixer.Inputs[0].Input->FileName(), dir + "/a.wav");
}

TEST(WaveMixSession, LyricsAreCutToTheClipAndMergedShiftedByTheirStart)
{
    REQUIRE_FFMPEG();
    const QString dir = MakeTestDir("mixlyrics");
    const QString out = MakeTestDir("mixlyricsout");
    ASSERT_TRUE(WriteTestFile(dir + "/one.lrc", "[ti:One]\r\n[00:01.000]one a\r\n[00:03.000]one b\r\n"));
    ASSERT_TRUE(WriteTestFile(dir + "/two.lrc",
                              "[ti:Two]\r\n[00:00.500]before\r\n[00:02.000]kept\r\n[00:05.500]too late\r\n"));
    TWaveMixSession session;
    QString error;
    // "one" is used whole and starts at 10 s; "two" is cut to 1-6 s and
    // starts at 3 s, so its kept line is heard at 2 - 1 + 3 = 4 s.
    ASSERT_TRUE(session.AddSound(dir + "/one.mp3", MakeWave(dir + "/w1.wav", 500), {}, Place("10"), error));
    ASSERT_TRUE(session.AddSound(dir + "/two.wma", MakeWave(dir + "/w2.wav", 500), {false, 1000, 6000}, Place("3"),
                                 error));
    EXPECT_EQ(session.LyricFiles[0], dir + "/one.lrc");
    ASSERT_NE(session.LyricFiles[1], dir + "/two.lrc");
    // The row names the user's lyrics, not the cut copy the mix reads.
    EXPECT_EQ(session.Row(0)[TWaveMixSession::ColLyrics], "one.lrc");
    EXPECT_EQ(session.Row(1)[TWaveMixSession::ColLyrics], "two.lrc");
    TLRCList clipped;
    ASSERT_TRUE(ReadLrcFile(session.LyricFiles[1], clipped));
    ASSERT_EQ(clipped.Count, 1);
    EXPECT_EQ(clipped.Items[0].Text, "kept");
    EXPECT_EQ(qint64(clipped.Items[0].Time) + clipped.Offset, 1000);

    // The merged LRC as ffmpeg reads it; a stale karaoke file of the name goes.
    ASSERT_TRUE(WriteTestFile(out + "/mix.qzklok", "stale"));
    ASSERT_TRUE(MixLyrics(session, out + "/mix.wav"));
    EXPECT_FALSE(QFileInfo::exists(out + "/mix.qzklok"));
    const auto cues = CuesThroughFFmpeg(out + "/mix.lrc", out);
    const std::vector<std::pair<qint64, QString>> expected{{4000, "kept"}, {11000, "one a"}, {13000, "one b"}};
    EXPECT_EQ(cues, expected);
    TLRCList merged;
    ASSERT_TRUE(ReadLrcFile(out + "/mix.lrc", merged));
    EXPECT_EQ(merged.ti, "mix");

    // Moving a row keeps its own lyrics and start.
    ASSERT_TRUE(session.ExchangeRows(0, 1));
    ASSERT_TRUE(MixLyrics(session, out + "/moved.wav"));
    EXPECT_EQ(CuesThroughFFmpeg(out + "/moved.lrc", out), expected);

    // Karaoke lyrics beside LRC lyrics make one karaoke file.
    TqzKLOKRcd karaoke;
    TqzKLOKLineRcd line;
    line.BeginTime = 500;
    line.EndTime = 1500;
    ASSERT_EQ(SplitKLOKWords("la la", line), 5);
    karaoke.Lines.push_back(line);
    karaoke.LineCount = 1;
    ASSERT_TRUE(SaveKLOKFile(karaoke, dir + "/song.qzklok"));
    session.SetLyricFile(0, dir + "/song.qzklok");   // the row starting at 3 s
    ASSERT_TRUE(MixLyrics(session, out + "/kara.mp3"));
    TqzKLOKRcd joined;
    ASSERT_TRUE(LoadKLOKFile(joined, out + "/kara.qzklok"));
    EXPECT_EQ(joined.Title, "kara");
    std::vector<std::pair<qint64, QString>> lines;
    for (int i = 0; i < joined.LineCount; ++i)
        lines.emplace_back(joined.Lines[std::size_t(i)].BeginTime + joined.Offset, joined.Lines[std::size_t(i)].Text);
    std::sort(lines.begin(), lines.end());
    const std::vector<std::pair<qint64, QString>> karaokeLines{{3500, "la la"}, {11000, "one a"}, {13000, "one b"}};
    EXPECT_EQ(lines, karaokeLines);
    EXPECT_FALSE(QFileInfo::exists(out + "/kara.lrc"));

    // Karaoke lyrics are cut to the window too, into a karaoke file.
    TqzKLOKRcd whole;
    for (int begin : {500, 2000, 9000}) {
        TqzKLOKLineRcd timed;
        timed.BeginTime = begin;
        timed.EndTime = begin + 1000;
        ASSERT_EQ(SplitKLOKWords(QString::number(begin), timed), QString::number(begin).size());
        whole.Lines.push_back(timed);
    }
    whole.LineCount = 3;
    ASSERT_TRUE(SaveKLOKFile(whole, dir + "/sung.qzklok"));
    ASSERT_TRUE(session.AddSound(dir + "/sung.mp3", MakeWave(dir + "/w3.wav", 500), {false, 1000, 6000}, Place("0"),
                                 error));
    ASSERT_TRUE(session.LyricFiles[2].endsWith(".qzklok"));
    ASSERT_NE(session.LyricFiles[2], dir + "/sung.qzklok");
    TqzKLOKRcd cut;
    ASSERT_TRUE(LoadKLOKFile(cut, session.LyricFiles[2]));
    ASSERT_EQ(cut.LineCount, 1);
    EXPECT_EQ(cut.Lines[0].Text, "2000");
    EXPECT_EQ(cut.Lines[0].BeginTime + cut.Offset, 1000);
    session.RemoveSound(2);

    // Without any lyrics nothing is written.
    session.SetLyricFile(0, QString());
    session.SetLyricFile(1, dir + "/missing.lrc");
    ASSERT_TRUE(MixLyrics(session, out + "/none.wav"));
    EXPECT_FALSE(QFileInfo::exists(out + "/none.lrc"));
    EXPECT_FALSE(QFileInfo::exists(out + "/none.qzklok"));
}

TEST(WaveMixTool, SixHundredSoundsAtMostOnEveryWayIn)
{
    const QString dir = MakeTestDir("mix600");
    ScriptedMessages messages;
    ScriptedDialogs dialogs;
    TqzWaveMix form;
    const QString wave = MakeWave(dir + "/w.wav", 20);
    QString error;
    for (int i = 0; i < 599; ++i)
        ASSERT_TRUE(form.Session.AddSound(dir + "/s.wav", wave, {}, Place("0"), error)) << i;
    form.Button1Click();
    EXPECT_TRUE(messages.Shown.isEmpty()) << "599 sounds still open the add menu";
    form.AddMenu->hide();
    ASSERT_TRUE(form.Session.AddSound(dir + "/s.wav", wave, {}, Place("0"), error));
    EXPECT_FALSE(form.Session.AddSound(dir + "/s.wav", wave, {}, Place("0"), error));
    EXPECT_EQ(error, "Sound count cannot be more than 600");

    ASSERT_TRUE(MakeWave(dir + "/more.wav", 100).size() > 0);
    form.Button1Click();
    form.AddFile(dir + "/more.wav", 99999999);   // the wizard's questions come this way
    ASSERT_EQ(messages.Shown.size(), 2);
    for (const ShownMessage& m : messages.Shown) {
        EXPECT_EQ(m.Text, "Sound count cannot be more than 600");
        EXPECT_EQ(m.Icon, MsgIcon::Error);
    }
    EXPECT_TRUE(dialogs.Shown.isEmpty());
    EXPECT_EQ(form.Session.Count(), 600);
    EXPECT_EQ(form.Session.Mixer.Count(), 600);
    form.Session.SoundFiles.clear();   // one file stands for all rows
}

// The mixer's Remove button takes exactly the sound selected, the last one as
// any other, and the mix forgets it with its row.
TEST(WaveMixTool, RemoveTakesExactlyTheSelectedSound)
{
    const QString dir = MakeTestDir("mixremove");
    QStringList waves;
    for (const char* name : {"alpha", "bravo", "charlie", "delta"})
        waves << MakeWave(dir + "/" + name + ".wav", 300);
    ScriptedMessages messages;
    ScriptedDialogs dialogs;
    CheckRemoveButton("mix sounds", [&] {
        auto form = std::make_unique<TqzWaveMix>();
        TqzWaveMix* mixer = form.get();
        for (const QString& wave : waves) {
            dialogs.Queue(CutAnswer());
            dialogs.Queue(AddAnswer(QString(), 0, 0, 100, 100));
            EXPECT_TRUE(mixer->AddAudioFile(wave));
        }
        return Removable(std::move(form), mixer->ListView1, mixer->Button5, [mixer] {
            QStringList kept;
            for (int row = 0; row < mixer->Session.Count(); ++row)
                kept << mixer->Session.Row(row).value(0);
            return kept;
        });
    }, false);
    EXPECT_EQ(ShownTexts(messages), QStringList{});
}

// Two sounds through the cut and "Add sound" dialogs: a WAV used whole from
// 0 s and the 1-6 s span of a mono 22,050 Hz MP3 placed at 3 s at half volume,
// lowering the first to nothing while it plays. Saved as WAV and as MP3.
TEST(WaveMixTool, SoundsCutPlacedAndSavedAsWaveAndMp3)
{
    REQUIRE_FFMPEG();
    const QString dir = MakeTestDir("mixtool");
    const QString out = MakeTestDir("mixtoolout");
    ASSERT_TRUE(MakeTone(dir + "/first.wav", 4.0));
    ASSERT_TRUE(MakeWithFFmpeg({"-f", "lavfi", "-i", "sine=frequency=1000:sample_rate=22050:duration=8", "-ac", "1"},
                               dir + "/second.mp3"));
    ASSERT_TRUE(WriteTestFile(dir + "/second.lrc", "[00:02.000]kept\r\n[00:05.500]too late\r\n"));
    ScriptedMessages messages;
    ScriptedDialogs dialogs;
    TqzWaveMix form;

    dialogs.Queue(CutAnswer());
    QStringList items;
    QString selected;
    dialogs.Queue(AddAnswer(QString(), 0, 0, 100, 100, &items, &selected));
    ASSERT_TRUE(form.AddAudioFile(dir + "/first.wav"));
    EXPECT_EQ(items, QStringList{"0 s"});
    EXPECT_EQ(dialogs.Shown, (QStringList{"Cut music clips-[first.wav]", "Add sound-[first.wav]"}));

    items.clear();
    dialogs.Queue(CutAnswer(1, 6));
    dialogs.Queue(AddAnswer("3 s", 0, 0, 50, 0, &items, &selected));
    ASSERT_TRUE(form.AddAudioFile(dir + "/second.mp3"));
    EXPECT_EQ(items, (QStringList{"0 s", "4 s(After first.wav)"}));
    EXPECT_EQ(selected, "4 s(After first.wav)");
    ASSERT_EQ(form.ListView1->topLevelItemCount(), 2);
    EXPECT_EQ(form.ListView1->topLevelItem(1)->text(TWaveMixSession::ColLength), "5 s");
    EXPECT_EQ(form.ListView1->topLevelItem(1)->text(TWaveMixSession::ColStart), "3 s");
    EXPECT_EQ(form.Label2->text(), "8 s(00:08.0)");
    EXPECT_TRUE(messages.Shown.isEmpty()) << messages.Shown.value(0).Text.toStdString();
    for (const QString& working : form.Session.SoundFiles) {
        EXPECT_EQ(ProbeValue(working, "stream=sample_rate"), "44100");
        EXPECT_EQ(ProbeValue(working, "stream=channels"), "2");
    }

    // Levels against the working files themselves: the first as it is, the
    // second (its 0.2 s is the mix's 3.2 s) at half its level.
    const double first = RmsDb(form.Session.SoundFiles[0], 0.5, 2.5);
    const double second = RmsDb(form.Session.SoundFiles[1], 0.2, 0.9) + 20 * std::log10(0.5);
    struct Probe {
        double from, to, db;
    };
    const Probe probes[] = {{0.5, 2.5, first},    // the first alone
                            {3.2, 3.9, second},   // the second only: the first is lowered to nothing
                            {4.2, 7.8, second}};  // the second alone
    for (const bool mp3 : {false, true}) {
        const QString file = out + (mp3 ? "/mix.mp3" : "/mix.wav");
        messages.Shown.clear();
        ASSERT_TRUE(form.SaveTo(file, mp3));
        EXPECT_FALSE(form.BitBtn1->isEnabled()) << "the dialog waits for the writer";
        EXPECT_FALSE(form.ListView1->isEnabled()) << "no row changes while the writer reads the mix";
        ASSERT_TRUE(form.Worker->Wait());
        // The WAV's lyrics stand under the name the MP3's take: asked first.
        const QStringList shown =
            mp3 ? QStringList{QDir::toNativeSeparators(out + "/mix.lrc") + " already exists.\nDo you want to replace it?",
                              "Sound files have been saved."}
                : QStringList{"Sound files have been saved."};
        EXPECT_EQ(ShownTexts(messages), shown) << mp3;
        EXPECT_EQ(form.ResultFile, file);
        EXPECT_TRUE(form.BitBtn1->isEnabled());
        EXPECT_EQ(ProbeValue(file, "stream=codec_name"), mp3 ? "mp3" : "pcm_s16le");
        EXPECT_EQ(ProbeValue(file, "stream=sample_rate"), "44100");
        EXPECT_EQ(ProbeValue(file, "stream=channels"), "2");
        if (mp3) {
            EXPECT_EQ(ProbeValue(file, "stream=bit_rate"), "192000");
        }
        EXPECT_NEAR(DecodedAudioMs(file), 8000, 30) << mp3;
        for (const Probe& p : probes)
            EXPECT_NEAR(RmsDb(file, p.from, p.to), p.db, mp3 ? 0.4 : 0.05) << mp3 << " at " << p.from;
        EXPECT_EQ(CuesThroughFFmpeg(ChangeFileExt(file, ".lrc"), out),
                  (std::vector<std::pair<qint64, QString>>{{4000, "kept"}}));
    }
    EXPECT_TRUE(QDir(out).entryList({".~*"}, QDir::Files | QDir::Hidden).isEmpty());

    // A limit of 6 s with the end fading over 2 s.
    form.MaxLength = 6000;
    form.LimitLength = true;
    form.show();
    EXPECT_FALSE(form.CheckBox1->isHidden());
    EXPECT_EQ(form.CheckBox1->text(), "limit of 00:06.0 ");
    EXPECT_TRUE(form.CheckBox2->isChecked());
    form.SpinEdit1->setValue(2);
    ASSERT_TRUE(form.SaveTo(out + "/limited.wav", false));
    ASSERT_TRUE(form.Worker->Wait());
    EXPECT_NEAR(DecodedAudioMs(out + "/limited.wav"), 6000, 30);
    EXPECT_NEAR(RmsDb(out + "/limited.wav", 3.2, 3.9), second, 0.05);
    EXPECT_LT(RmsDb(out + "/limited.wav", 5.95, 6.0), second - 20);
    form.hide();
}

TEST(WaveMixTool, RowCommandsActOnTheSelectedSound)
{
    const QString dir = MakeTestDir("mixcmds");
    ScriptedMessages messages;
    TqzWaveMix form;
    QString error;
    for (const char* name : {"a.wav", "b.wav"}) {
        ASSERT_TRUE(form.Session.AddSound(dir + "/" + name, MakeWave(dir + "/w" + name, 1000), {}, Place("0"), error));
    }
    // Rows made outside the add command are shown as the form shows its own.
    for (int i = 0; i < 2; ++i)
        form.ListView1->addTopLevelItem(new QTreeWidgetItem(form.Session.Row(i)));

    struct NoSelection {
        std::function<void()> command;
        const char* message;
    };
    for (const NoSelection& c :
         {NoSelection{[&] { form.Button5Click(); }, "Please first select the sound file you want to remove."},
          {[&] { form.Button6Click(); }, "Please select the music file you want to cut."},
          {[&] { form.PlaySelected(); }, "First select a sound to play."},
          {[&] { form.SetSelectedLyrics(dir + "/x.lrc"); }, "Please first select a sound file to set the lyrics."},
          {[&] { form.RemoveSelectedLyrics(); }, "Please first select a sound file to set the lyrics."}}) {
        messages.Shown.clear();
        c.command();
        ASSERT_EQ(messages.Shown.size(), 1) << c.message;
        EXPECT_EQ(messages.Shown[0].Text, QString::fromUtf8(c.message));
    }
    EXPECT_EQ(form.Session.Count(), 2);

    // Up moves the row with its lyrics and start; the editors follow the selection.
    form.SelectRow(1);
    ASSERT_TRUE(form.SetSelectedLyrics(dir + "/b.lrc"));
    form.CellEdited(TWaveMixSession::ColStart, "2.5 s");
    form.Button3Click();
    EXPECT_EQ(form.SelectedRow(), 0);
    EXPECT_EQ(form.ListView1->topLevelItem(0)->text(0), "b.wav");
    EXPECT_EQ(form.ListView1->topLevelItem(0)->text(TWaveMixSession::ColLyrics), "b.lrc");
    EXPECT_EQ(form.Session.LyricFiles[0], dir + "/b.lrc");
    EXPECT_EQ(form.Session.StartMs(0), 2500);
    EXPECT_EQ(form.ComboBox1->currentText(), "2.5 s");
    EXPECT_EQ(form.Label2->text(), "3.5 s(00:03.500)");
    form.CellEdited(TWaveMixSession::ColVolume, "70%");
    EXPECT_EQ(form.Session.Mixer.Inputs[0].Volume, 70);
    EXPECT_EQ(form.ListView1->topLevelItem(0)->text(TWaveMixSession::ColVolume), "70%");
    form.Button3Click();   // the first row stays
    EXPECT_EQ(form.ListView1->topLevelItem(0)->text(0), "b.wav");

    // Playing needs a sound device: without one the reason is shown and the
    // dialog stays idle.
    if (!AudioOutput::HasOutputDevice()) {
        messages.Shown.clear();
        EXPECT_FALSE(form.PlaySelected());
        ASSERT_EQ(messages.Shown.size(), 1);
        EXPECT_EQ(messages.Shown[0].Text, "The music cannot be played: No audio output device.");
        EXPECT_EQ(form.Button7->text(), "&Play");
        EXPECT_FALSE(form.Timer1->isActive());
        EXPECT_FALSE(form.Player.Opened());
    }

    // Removing selects the row now in its place.
    messages.Shown.clear();
    form.Button5Click();
    EXPECT_EQ(form.Session.Count(), 1);
    EXPECT_EQ(form.ListView1->topLevelItemCount(), 1);
    EXPECT_EQ(form.SelectedRow(), 0);
    EXPECT_EQ(form.ListView1->topLevelItem(0)->text(0), "a.wav");
    EXPECT_EQ(form.Label2->text(), "1 s(00:01.0)");
    EXPECT_TRUE(messages.Shown.isEmpty());
}

// Cutting a listed sound again replaces its working file and cuts its
// lyrics to the new span; closing the tool removes the working files.
TEST(WaveMixTool, CutAgainReplacesTheSoundAndItsLyrics)
{
    REQUIRE_FFMPEG();
    const QString dir = MakeTestDir("mixrecut");
    ASSERT_TRUE(MakeTone(dir + "/song.wav", 6.0));
    ASSERT_TRUE(MakeTone(dir + "/work.wav", 6.0));
    ASSERT_TRUE(WriteTestFile(dir + "/song.lrc", "[00:01.000]early\r\n[00:02.500]inside\r\n[00:04.000]late\r\n"));
    ScriptedMessages messages;
    ScriptedDialogs dialogs;
    QString working;
    {
        TqzWaveMix form;
        QString error;
        ASSERT_TRUE(form.Session.AddSound(dir + "/song.wav", dir + "/work.wav", {}, Place("1"), error));
        form.ListView1->addTopLevelItem(new QTreeWidgetItem(form.Session.Row(0)));
        form.SelectRow(0);
        dialogs.Queue(CutAnswer(2, 6));
        form.Button6Click();
        EXPECT_EQ(dialogs.Shown, QStringList{"Cut music clips"});
        EXPECT_TRUE(messages.Shown.isEmpty()) << messages.Shown.value(0).Text.toStdString();
        working = form.Session.SoundFiles[0];
        EXPECT_NE(working, dir + "/work.wav");
        EXPECT_FALSE(QFileInfo::exists(dir + "/work.wav")) << "the old working file goes";
        EXPECT_EQ(form.Session.Mixer.Inputs[0].Input->FileName(), working);
        EXPECT_EQ(form.ListView1->topLevelItem(0)->text(TWaveMixSession::ColLength), "4 s");
        EXPECT_EQ(form.ListView1->topLevelItem(0)->text(TWaveMixSession::ColLyrics), "song.lrc");
        EXPECT_EQ(form.Label2->text(), "5 s(00:05.0)");
        TLRCList lyrics;
        ASSERT_TRUE(ReadLrcFile(form.Session.LyricFiles[0], lyrics));
        ASSERT_EQ(lyrics.Count, 1);
        EXPECT_EQ(lyrics.Items[0].Text, "inside");
        EXPECT_EQ(qint64(lyrics.Items[0].Time) + lyrics.Offset, 500);
        // The lyrics chooser opens at the user's lyrics, not at the cut copy.
        QString opensAt;
        OnNextModalWidget(
            [&opensAt](QWidget* modal) {
                auto* chooser = qobject_cast<QFileDialog*>(modal);
                if (!chooser)
                    return false;
                opensAt = chooser->directory().absolutePath();
                chooser->reject();
                return true;
            },
            ModalTries);
        form.LyricsMenu->actions().value(0)->trigger();
        EXPECT_EQ(opensAt, dir);
        EXPECT_EQ(form.ListView1->topLevelItem(0)->text(TWaveMixSession::ColLyrics), "song.lrc");

        // A cancelled cut changes nothing.
        dialogs.Queue([](QDialog& dialog) { dialog.reject(); });
        form.Button6Click();
        EXPECT_EQ(form.Session.SoundFiles[0], working);
        EXPECT_TRUE(QFileInfo::exists(working));
    }
    EXPECT_FALSE(QFileInfo::exists(working)) << "closing removes the working files";
    EXPECT_TRUE(QFileInfo::exists(dir + "/song.wav"));
}

// The preview of the mix is encoded without a sound device; only playing it
// needs one.
TEST(WaveMixTool, PreviewIsEncodedAndPlayedOrRefusedClearly)
{
    REQUIRE_FFMPEG();
    const QString dir = MakeTestDir("mixpreview");
    ScriptedMessages messages;
    TqzWaveMix form;
    QString error;
    ASSERT_TRUE(MakeTone(dir + "/t.wav", 2.0));
    ASSERT_TRUE(form.Session.AddSound(dir + "/t.wav", dir + "/t.wav", {}, Place("0", 100, 50, 0, 0), error));
    ASSERT_TRUE(form.PlaySynthesized());
    ASSERT_TRUE(form.Worker->Wait());
    const QString preview = form.PreviewFile;
    EXPECT_EQ(ProbeValue(preview, "stream=codec_name"), "mp3");
    EXPECT_EQ(ProbeValue(preview, "stream=bit_rate"), "192000");
    EXPECT_NEAR(DecodedAudioMs(preview), 2000, 60);
    EXPECT_TRUE(form.Timer2->isActive());
    if (AudioOutput::HasOutputDevice())
        return;
    form.Timer2Timer();
    ASSERT_EQ(messages.Shown.size(), 1);
    EXPECT_EQ(messages.Shown[0].Text, "The music cannot be played: No audio output device.");
    EXPECT_FALSE(QFileInfo::exists(preview)) << "an unplayable preview is not kept";
    EXPECT_TRUE(form.BitBtn1->isEnabled());
}

// With no sound in the list, both kinds of Save and "Play synthesized sound"
// say that there is nothing to mix, before any file is named; nothing is
// written and the tool stays ready.
TEST(WaveMixTool, AnEmptyListSaysThereIsNothingToMix)
{
    ScriptedMessages messages;
    TqzWaveMix form;
    const QList<QAction*> saves = form.SaveMenu->actions();
    const QList<QAction*> plays = form.PlayMenu->actions();
    ASSERT_EQ(saves.size(), 2);
    ASSERT_EQ(plays.size(), 2);
    for (QAction* action : {saves[0], saves[1], plays[1]}) {
        SCOPED_TRACE(action->text().toStdString());
        messages.Shown.clear();
        bool named = false;
        // A file dialog here would be the fault: it is noted and closed.
        OnNextModalWidget(
            [&named](QWidget* widget) {
                auto* dialog = qobject_cast<QDialog*>(widget);
                if (!dialog)
                    return false;
                named = true;
                dialog->reject();
                return true;
            },
            20);
        action->trigger();
        EXPECT_FALSE(named);
        EXPECT_EQ(ShownTexts(messages), QStringList{QString::fromUtf8(EmptyMixText)});
        EXPECT_FALSE(form.Worker->Running());
        EXPECT_TRUE(form.BitBtn1->isEnabled());
        EXPECT_TRUE(form.ResultFile.isEmpty());
    }
}

// A failed save shows the failure only: no success, no result file, and an
// earlier file of the name stays whole.
TEST(WaveMixTool, FailedSavesShowNoSuccess)
{
    REQUIRE_FFMPEG();
    const QString dir = MakeTestDir("mixfail");
    ScriptedMessages messages;
    TqzWaveMix form;
    QString error;
    ASSERT_TRUE(MakeTone(dir + "/t.wav", 1.0));
    ASSERT_TRUE(form.Session.AddSound(dir + "/t.wav", dir + "/t.wav", {}, Place("0"), error));
    ASSERT_TRUE(WriteTestFile(dir + "/old.mp3", "earlier"));

    // The converter fails.
    const QString fake = MakeTestDir("fakeffmpeg");
    ASSERT_TRUE(WriteTestFile(fake + "/ffmpeg", "#!/bin/sh\nexit 1\n"));
    QFile(fake + "/ffmpeg").setPermissions(QFileDevice::ExeOwner | QFileDevice::ReadOwner);
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", (fake + ":").toUtf8() + path);
    ASSERT_TRUE(form.SaveTo(dir + "/old.mp3", true));
    ASSERT_TRUE(form.Worker->Wait());
    qputenv("PATH", path);
    FFmpegPath.clear();
    ASSERT_EQ(messages.Shown.size(), 1);
    EXPECT_TRUE(messages.Shown[0].Text.startsWith("Error: ")) << messages.Shown[0].Text.toStdString();
    EXPECT_TRUE(form.ResultFile.isEmpty());
    EXPECT_EQ(ReadTestFile(dir + "/old.mp3"), QByteArray("earlier"));
    EXPECT_TRUE(form.BitBtn1->isEnabled());

    // The target's folder does not exist (WAV and MP3).
    for (const bool mp3 : {false, true}) {
        messages.Shown.clear();
        ASSERT_TRUE(form.SaveTo(dir + "/missing/out" + (mp3 ? ".mp3" : ".wav"), mp3));
        ASSERT_TRUE(form.Worker->Wait());
        ASSERT_EQ(messages.Shown.size(), 1) << mp3;
        EXPECT_TRUE(messages.Shown[0].Text.startsWith("Error: ")) << messages.Shown[0].Text.toStdString();
        EXPECT_TRUE(form.ResultFile.isEmpty());
    }
    EXPECT_TRUE(QDir(dir).entryList({".~*"}, QDir::Files | QDir::Hidden).isEmpty());
}

// Embedded in the tool, the cut dialog extracts a video's sound first; a
// sound more than a second longer than the limit can only be cut to it.
TEST(WaveMixTool, VideoSoundIsExtractedAndHeldToTheLimit)
{
    REQUIRE_FFMPEG();
    const QString dir = MakeTestDir("mixvideo");
    ASSERT_TRUE(MakeVideo(dir + "/clip.mp4", 40, true));
    ScriptedMessages messages;
    struct LimitCase {
        int maxLength;
        bool locked;
    };
    for (const LimitCase& c : {LimitCase{30000, true}, {39500, false}}) {
        TForm55 cut;
        cut.Embedded = true;
        cut.FromVideo = true;
        cut.VideoFile = dir + "/clip.mp4";
        cut.MaxLength = c.maxLength;
        ASSERT_TRUE(NewTempFileName(".wav", cut.TargetFile));
        cut.Button7->show();
        cut.show();   // the extraction runs as the dialog appears
        EXPECT_FALSE(cut.FromVideo) << c.maxLength;
        EXPECT_NEAR(cut.PB->maximum(), 40000, 200);
        EXPECT_EQ(cut.Edit1->text(), cut.VideoSoundFile);
        EXPECT_TRUE(cut.Button6->isEnabled());
        for (QWidget* w : std::initializer_list<QWidget*>{cut.Button7, cut.Button4, cut.Button5, cut.SpinEdit1, cut.SpinEdit2})
            EXPECT_EQ(w->isEnabled(), !c.locked) << c.maxLength << " " << w->objectName().toStdString();
        if (c.locked) {
            EXPECT_EQ(cut.SpinEdit1->value(), 0);
            EXPECT_EQ(cut.SpinEdit2->value(), 30);
            cut.Button6Click();
            EXPECT_EQ(cut.result(), QDialog::Accepted);
            EXPECT_EQ(ProbeValue(cut.TargetFile, "stream=codec_name"), "pcm_s16le");
            EXPECT_EQ(ProbeValue(cut.TargetFile, "stream=sample_rate"), "44100");
            EXPECT_EQ(ProbeValue(cut.TargetFile, "stream=channels"), "2");
            EXPECT_NEAR(DecodedAudioMs(cut.TargetFile), 30000, 60);
            EXPECT_FALSE(cut.UseWhole);
        }
        QFile::remove(cut.TargetFile);
        cut.hide();
    }
    EXPECT_TRUE(messages.Shown.isEmpty()) << messages.Shown.value(0).Text.toStdString();

    // A video without sound: the error, then the dialog closes with Cancel and
    // the tool adds nothing.
    ASSERT_TRUE(MakeVideo(dir + "/mute.mp4", 2, false));
    ScriptedDialogs dialogs;
    bool closedOnTick = false;
    dialogs.Queue([&closedOnTick](QDialog& dialog) {
        auto& cut = static_cast<TForm55&>(dialog);
        EXPECT_TRUE(cut.Timer1->isActive());
        cut.Timer1Timer();
        closedOnTick = cut.result() == QDialog::Rejected && cut.isHidden();
    });
    TqzWaveMix form;
    EXPECT_FALSE(form.AddVideoFile(dir + "/mute.mp4"));
    EXPECT_TRUE(closedOnTick);
    EXPECT_EQ(dialogs.Shown, QStringList{"Cut music clips-[mute.mp4]"});
    ASSERT_EQ(messages.Shown.size(), 1);
    EXPECT_TRUE(messages.Shown[0].Text.startsWith("Error: "));
    EXPECT_EQ(form.Session.Count(), 0);

    // Files too small, or of another kind, open no dialog; each refusal names
    // the file.
    ASSERT_TRUE(WriteTestFile(dir + "/tiny.mp3", QByteArray(49, 'x')));
    ASSERT_TRUE(WriteTestFile(dir + "/notes.txt", QByteArray(4000, 'x')));
    ASSERT_TRUE(WriteTestFile(dir + "/notes.wav", QByteArray("not a sound at all\n").repeated(20)));
    messages.Shown.clear();
    EXPECT_FALSE(form.AddAudioFile(dir + "/tiny.mp3"));
    EXPECT_FALSE(form.AddVideoFile(dir + "/tiny.mp3"));
    EXPECT_FALSE(form.AddAudioFile(dir + "/missing.wav"));
    EXPECT_FALSE(form.AddAudioFile(dir + "/notes.wav"));
    EXPECT_FALSE(form.AddFile(dir + "/notes.txt", 99999999));
    const auto native = [](const QString& file) { return QDir::toNativeSeparators(file); };
    EXPECT_EQ(ShownTexts(messages),
              (QStringList{"Please re-select a valid sound file.\n" + native(dir + "/tiny.mp3") + ": it is not a sound file",
                           "Please select a valid video file.\n" + native(dir + "/tiny.mp3"),
                           "Please re-select a valid sound file.\n" + native(dir + "/missing.wav") + ": "
                               + SystemReason(ENOENT),
                           "This file is not a sound file and was not added:\n" + native(dir + "/notes.wav")}));
    EXPECT_EQ(dialogs.Shown.size(), 1);
}

// The wizard's sounds are offered once each, and its video embellishments
// are cut to their display length.
TEST(WaveMixTool, TheWizardsSoundsAreOfferedOnce)
{
    REQUIRE_FFMPEG();
    const QString dir = MakeTestDir("mixwizard");
    ASSERT_TRUE(MakeVideo(dir + "/emb.mp4", 4, true));
    ASSERT_TRUE(MakeVideo(dir + "/mute.mp4", 2, false));
    ASSERT_TRUE(MakeTone(dir + "/music.mp3", 3.0));
    ReadWizardSounds = [&dir](TWaveMixWizardSounds& w) {
        w.ShowStartAnimation = true;
        w.StartAnimationFile = dir + "/mute.mp4";   // no sound: not offered
        w.BackgroundMusicFile = dir + "/music.mp3";
        w.ShowEndAnimation = true;
        w.EndAnimationFile = dir + "/emb.mp4";      // already listed by then
        w.Embellishments = {{true, dir + "/emb.mp4", 2000}, {false, dir + "/music.mp3", 5000},
                            {true, dir + "/emb.mp4", 400}};
        return true;
    };
    ScriptedMessages messages;
    ScriptedDialogs dialogs;
    TqzWaveMix form;
    form.MaxLength = 60000;
    // The background music: whole, at 0 s.
    dialogs.Queue(CutAnswer());
    dialogs.Queue(AddAnswer(QString(), 0, 0, 100, 100));
    form.FormActivate();
    ASSERT_EQ(messages.Shown.size(), 1);
    EXPECT_EQ(messages.Shown[0].Text, "Do you want to add " + dir + "/music.mp3 to the sounds list?");
    EXPECT_EQ(form.Session.Count(), 1);

    // Saving asks for the embellishment; its cut is held to its 2 s.
    int lockedEnd = -1;
    dialogs.Queue([&lockedEnd](QDialog& dialog) {
        auto& cut = static_cast<TForm55&>(dialog);
        lockedEnd = cut.SpinEdit2->isEnabled() ? -1 : cut.SpinEdit2->value();
        cut.Button6Click();
    });
    dialogs.Queue(AddAnswer(QString(), 0, 0, 100, 100));
    messages.Shown.clear();
    form.AskForOtherVideoSound();
    EXPECT_EQ(lockedEnd, 2);
    ASSERT_EQ(messages.Shown.size(), 1);
    EXPECT_EQ(messages.Shown[0].Text, "[Video Embellishment:emb.mp4] sound add to the list?");
    ASSERT_EQ(form.Session.Count(), 2);
    EXPECT_EQ(form.Session.Row(1)[TWaveMixSession::ColLength], "2 s");
    messages.Shown.clear();
    form.AskForOtherVideoSound();
    EXPECT_TRUE(messages.Shown.isEmpty()) << "asked once per dialog";
    ReadWizardSounds = nullptr;
}
