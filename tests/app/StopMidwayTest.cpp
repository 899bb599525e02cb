// Every writer that can be stopped while it writes, stopped midway the way a
// user stops it: its Close, Exit or Cancel, Esc, or the title bar, at a point
// a seeded generator picks from its bar. The work ends promptly, the older
// file under the output's name stays whole byte for byte with the older
// files beside it (the lyrics of a join, merge or mix), nothing else is left
// beside it, nothing is said, and the tool opened again writes the whole
// output and its files. A stop that comes once a worker has put them in
// place keeps them, byte for byte the whole run's, and says so. One list
// says, of every writer of the program, whether it has such a stop, and
// where a test of its own folder presses it instead.
#include "album/AlbumModel.h"
#include "app/TForm81.h"
#include "album/Settings.h"
#include "media/FFmpegRunner.h"
#include "media/TForm11.h"
#include "media/TForm16.h"
#include "media/TForm42.h"
#include "media/TForm48.h"
#include "media/TForm55.h"
#include "media/TqzWaveMix.h"
#include "media/VideoConversionDialogs.h"
#include "media/WaveMix.h"
#include "platform/Folders.h"
#include "platform/MessageBox.h"
#include "platform/WriteFailure.h"
#include "slideshow/TForm8.h"
#include "tests/TestSupport.h"
#include "tests/enhanced/AlbumPhotoFixtures.h"
#include "tests/media/UserSequence.h"
#include "tests/media/VideoMusicTestSupport.h"
#include "tests/slideshow/SmallVideoOptions.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

namespace {

// How long a stopped writer may take to end: far more than a block of its
// work on a busy machine, far less than the rest of its work.
constexpr int StopLimitMs = 10000;

// One dialog of a writer, made for a run, with what the harness needs of it.
struct TStopRun {
    QString Material;  // the sounds and clips the run brings
    QString Target;    // the file the user names
    std::unique_ptr<QDialog> Dialog;
    QPushButton* StopButton = nullptr;  // its own Close, Exit or Cancel; none when only Esc and the title bar stop it
    QProgressBar* Bar = nullptr;
    // The user's command: returns once the command has returned (a tool that
    // works on a thread of its own returns at once).
    std::function<void()> Start;
    // Work of the command goes on after it returned (on the tool's thread).
    std::function<bool()> WorkingAfter;
    // What must live as long as the dialog.
    std::vector<std::shared_ptr<void>> Keep;
    // The files the writer puts beside its output (the extensions that take
    // the place of the output's), and those the new output takes away.
    QStringList Beside;
    QStringList BesideGone;
};

struct TStopRow {
    TWriter Writer;
    // The stop the user has while the writer writes ("Close", "Exit",
    // "Cancel", "Esc"); "" when it has none, with the reason in Why.
    const char* Stop;
    const char* Why;
    // With a stop: the file the user names, and the dialog made for it.
    const char* Name = "";
    std::function<void(TStopRun&)> Prepare = {};
    // A stop pressed midway by a test of its own folder instead, named here.
    const char* Elsewhere = "";
};

// ---- material -------------------------------------------------------------------------

// The material is made once for all the runs of a writer.
QString LongWave(const QString& dir, const QString& name, int minutes)
{
    const QString file = dir + QLatin1Char('/') + name;
    if (!QFileInfo::exists(file)) {
        EXPECT_TRUE(WriteTestFile(file, MakeTestWavBytes(minutes * 60 * 1000)));
    }
    return file;
}

QString LongClip(const QString& dir, const QString& name, int seconds)
{
    const QString file = dir + QLatin1Char('/') + name;
    if (!QFileInfo::exists(file)) {
        EXPECT_TRUE(MakeWithFFmpeg(
            {"-f", "lavfi", "-i", QStringLiteral("testsrc=s=160x120:r=25:d=%1").arg(seconds), "-c:v", "mpeg4"}, file));
    }
    return file;
}

template <typename Form>
Form& MakeDialog(TStopRun& run)
{
    auto* form = new Form;
    run.Dialog.reset(form);
    return *form;
}

// The video tools' file dialogs answer with the run's target.
void AnswerVideoDialogs(TStopRun& run)
{
    auto saved = std::make_shared<TChooseFileProc>(VideoDialogChooseFile());
    run.Keep.push_back(std::shared_ptr<void>(nullptr, [saved](void*) { VideoDialogChooseFile() = *saved; }));
    VideoDialogChooseFile() = [target = run.Target](bool save, const QString&, const QString&) {
        return save ? target : QString();
    };
}

// Lyrics beside a sound of the material, which a writer that merges lyrics
// writes beside its output.
void GiveLyrics(const QString& sound)
{
    EXPECT_TRUE(WriteTestFile(ChangeFileExt(sound, QStringLiteral(".lrc")), "[ti:Piece]\r\n[00:01.00]a line\r\n"));
}

std::function<void(TStopRun&)> MusicMerge(bool mp3)
{
    return [mp3](TStopRun& run) {
        auto& form = MakeDialog<TForm42>(run);
        const QString a = LongMp3(run.Material, QStringLiteral("a.mp3"), mp3 ? 2 : 6);
        GiveLyrics(a);
        form.AddFiles({a, LongMp3(run.Material, QStringLiteral("b.mp3"), mp3 ? 2 : 6)});
        run.Beside = {QStringLiteral(".lrc"), QStringLiteral(".qzklok")};
        run.StopButton = form.Button7;
        run.Bar = form.PB1;
        run.Start = [&form, &run, mp3] { form.MergeTo(run.Target, mp3); };
        run.WorkingAfter = [&form] { return form.Worker->Running(); };
    };
}

std::function<void(TStopRun&)> SoundMix(bool mp3)
{
    return [mp3](TStopRun& run) {
        auto& form = MakeDialog<TqzWaveMix>(run);
        // CD sound: the mix is made at the rate of its first sound.
        const QString wave = run.Material + QStringLiteral("/a.wav");
        if (!QFileInfo::exists(wave)) {
            EXPECT_TRUE(MakeTone(wave, mp3 ? 240 : 600));
        }
        // LRC lyrics: the mix's LRC file, and a karaoke file of its name
        // taken away.
        GiveLyrics(wave);
        run.Beside = {QStringLiteral(".lrc")};
        run.BesideGone = {QStringLiteral(".qzklok")};
        // The mixer owns its working copy and deletes it when it goes.
        const QString working = run.Material + QStringLiteral("/working.wav");
        QFile::remove(working);
        EXPECT_TRUE(QFile::copy(wave, working));
        TWaveMixPlacement placement;
        placement.StartText = QStringLiteral("0");
        QString error;
        EXPECT_TRUE(form.Session.AddSound(wave, working, {}, placement, error)) << error.toStdString();
        run.Bar = form.PB;
        run.Start = [&form, &run, mp3] { form.SaveTo(run.Target, mp3); };
        run.WorkingAfter = [&form] { return form.Worker->Running() || FFmpegRunning(); };
    };
}

std::function<void(TStopRun&)> ClipCut(const char* action)
{
    return [action](TStopRun& run) {
        AnswerVideoDialogs(run);
        auto& form = MakeDialog<TForm81>(run);
        form.OpenSource(LongClip(run.Material, QStringLiteral("clip.avi"), 120));
        form.SpinEdit1->setValue(0);
        form.SpinEdit2->setValue(120);
        run.Bar = form.PB1;
        run.Start = [&form, action] { form.PopupMenu1->findChild<QAction*>(QString::fromLatin1(action))->trigger(); };
    };
}

// The slideshow wizard over an album of three photos, 40 s each: a video of
// 160 x 120 at 25 frames a second in the format the menu offers as action.
std::function<void(TStopRun&)> SlideshowVideo(QAction* TForm8::*action)
{
    return [action](TStopRun& run) {
        NewAlbumModel();
        SetStartupHeaderDefaults(AlbumHeader);
        for (int i = 1; i <= 3; ++i)
            EXPECT_GE(AppendPhoto(SolidAlbumPhoto(160, 120, QColor(60 * i, 90, 200 - 50 * i), QStringLiteral("Photo %1").arg(i))), 0);
        AlbumHeader.PhotoCount = PhotoCount;
        AlbumHeader.TransitionMode = 21;
        auto& form = MakeDialog<TForm8>(run);
        form.Tag = 2;
        form.ReadAlbumSettings(false);
        form.ShowGeneratedFile = [](const QString&) {};
        form.ChooseSaveFile = [target = run.Target](const QString&, const QString&) { return target; };
        form.ApplyVideoDefaults();
        form.SpinEdit1->setValue(40);
        form.Cb7->setCurrentIndex(form.Cb7->count() - 1);
        form.Cb7Click();
        form.SpinEdit3->setValue(160);
        form.SpinEdit4->setValue(120);
        form.SpinEdit5->setValue(25);
        form.Ck15->setChecked(false);
        form.ChooseAviCompressor = [](TqzAviClass& writer) {
            writer.CompressOptions.Codec = TAviCodec::Mjpeg;
            return true;
        };
        form.ChooseVideoOptions = SmallVideoOptions;
        form.ChooseVideoFormat = [&form, action](QMenu*, const QPoint&) { return form.*action; };
        // Its Cancel is disabled while the video is made, and its Stop ends
        // the video early, whole and shorter: Esc and the title bar abandon it.
        run.Bar = form.Pb;
        run.Start = [&form] { form.BitBtn9Click(); };
    };
}

// ---- the list -------------------------------------------------------------------------

const std::vector<TStopRow>& StopRows()
{
    static const char* const Quick = "written at once, with nothing to stop";
    // The video page's Stop ends the video early, whole and shorter; the
    // test named presses it.
    static const char* const StoppedEnhancedVideo = "VideoPageEndings.AStoppedSilentAviAsksWhereItIsAsAWholeOneDoes";
    static const std::vector<TStopRow> rows = {
        {TWriter::Album, "", Quick},
        {TWriter::PhotoFile, "", Quick},
        {TWriter::PhotoFolder, "", Quick},
        {TWriter::TransitionSet, "", Quick},
        {TWriter::EnhancedTemplate, "", Quick},
        {TWriter::SceneCombination, "", Quick},
        {TWriter::EmbellishmentStates, "", Quick},
        {TWriter::FlashTemplate, "", Quick},
        {TWriter::LyricFile, "", Quick},
        {TWriter::KaraokeFile, "", Quick},
        {TWriter::KaraokeToLrc, "", Quick},
        {TWriter::EasyKaraoke, "", Quick},
        {TWriter::SoundRecording, "", "its Stop ends the recording, which is then written whole"},
        {TWriter::PanZoomAvi, "Cancel", "", "", {}, "TForm26.ClosingTheWizardAbandonsTheVideo"},
        {TWriter::EnhancedExe, "", "the wizard takes no input while the package is written"},
        {TWriter::EnhancedScreensaver, "", "the wizard takes no input while the package is written"},
        {TWriter::EnhancedVcd, "Stop", "", "", {}, StoppedEnhancedVideo},
        {TWriter::EnhancedSvcd, "Stop", "", "", {}, StoppedEnhancedVideo},
        {TWriter::EnhancedDvd, "Stop", "", "", {}, StoppedEnhancedVideo},
        {TWriter::Enhanced3gp, "Stop", "", "", {}, StoppedEnhancedVideo},
        {TWriter::EnhancedMp4, "Stop", "", "", {}, StoppedEnhancedVideo},
        {TWriter::EnhancedWmv, "Stop", "", "", {}, StoppedEnhancedVideo},
        {TWriter::EnhancedMpg, "Stop", "", "", {}, StoppedEnhancedVideo},
        {TWriter::EnhancedMov, "Stop", "", "", {}, StoppedEnhancedVideo},
        {TWriter::EnhancedAvi, "Stop", "", "", {}, StoppedEnhancedVideo},
        {TWriter::FlashMovie, "Close", "", "", {}, "FlashWizardMovie.ClosingTheWizardStopsTheBuildAndWritesNothing"},
        {TWriter::WebAlbum, "Close", "", "", {}, "WebAlbumFormTest.ClosingTheWizardStopsTheAlbumAndRemovesItsFolder"},
        {TWriter::Book, "", Quick},
        {TWriter::Jigsaw, "", Quick},
        {TWriter::SpotGame, "", "the wizard takes no input while the game is written"},
        {TWriter::SlideshowExe, "", Quick},
        {TWriter::SlideshowScreensaver, "", Quick},
        {TWriter::SlideshowAvi, "Esc", "", "show.avi", SlideshowVideo(&TForm8::AVI1)},
        {TWriter::SlideshowVcd, "Esc", "", "show-vcd.mpg", SlideshowVideo(&TForm8::VCD1)},
        {TWriter::SlideshowSvcd, "Esc", "", "show-svcd.mpg", SlideshowVideo(&TForm8::SVCDVCD1)},
        {TWriter::SlideshowDvd, "Esc", "", "show-dvd.mpg", SlideshowVideo(&TForm8::DVD1)},
        {TWriter::SlideshowMpg, "Esc", "", "show.mpg", SlideshowVideo(&TForm8::MPG1)},
        {TWriter::SlideshowMp4, "Esc", "", "show.mp4", SlideshowVideo(&TForm8::MP41)},
        {TWriter::SlideshowWmv, "Esc", "", "show.wmv", SlideshowVideo(&TForm8::WMV1)},
        {TWriter::SlideshowFlv, "Esc", "", "show.flv", SlideshowVideo(&TForm8::FLV1)},
        {TWriter::Slideshow3gp, "Esc", "", "show.3gp", SlideshowVideo(&TForm8::N3GP1)},
        {TWriter::MusicMergeWav, "Close", "", "merged.wav", MusicMerge(false)},
        {TWriter::MusicMergeMp3, "Close", "", "merged.mp3", MusicMerge(true)},
        {TWriter::Mp3Join, "Esc", "", "joined.mp3",
         [](TStopRun& run) {
             auto& form = MakeDialog<TForm16>(run);
             const QString a = LongMp3(run.Material, QStringLiteral("a.mp3"), 10);
             GiveLyrics(a);
             form.AddFiles(QStringList(8, a));
             run.Beside = {QStringLiteral(".lrc")};
             run.Bar = form.Pb1;
             run.Start = [&form, &run] { form.MergeTo(run.Target); };
             run.WorkingAfter = [&form] { return form.Worker->Running(); };
         }},
        {TWriter::WavJoin, "Esc", "", "", {}, "CloseDuringWork.ToolsOnAThreadStopWithTheirDialog"},
        {TWriter::SoundMixWav, "Esc", "", "mix.wav", SoundMix(false)},
        {TWriter::SoundMixMp3, "Esc", "", "mix.mp3", SoundMix(true)},
        {TWriter::MusicFormat, "Esc", "", "out.mp3",
         [](TStopRun& run) {
             auto& form = MakeDialog<TForm48>(run);
             form.Edit1->setText(LongWave(run.Material, QStringLiteral("a.wav"), 20));
             run.Bar = form.PB1;
             run.Start = [&form, &run] { form.ConvertTo(1, run.Target); };
         }},
        {TWriter::Mp3ToWav, "Close", "", "out.wav",
         [](TStopRun& run) {
             auto& form = MakeDialog<TForm11>(run);
             form.SetSource(LongMp3(run.Material, QStringLiteral("a.mp3"), 10));
             form.Edit2->setText(run.Target);
             run.StopButton = form.BitBtn2;
             run.Bar = form.PB;
             run.Start = [&form] { form.BitBtn1Click(); };
             auto* worker = form.findChild<TToolWorker*>();
             run.WorkingAfter = [worker] { return worker->Running(); };
         }},
        {TWriter::MusicCut, "Esc", "", "clip.mp3",
         [](TStopRun& run) {
             auto& form = MakeDialog<TForm55>(run);
             EXPECT_TRUE(form.OpenSource(LongMp3(run.Material, QStringLiteral("a.mp3"), 60)));
             form.SpinEdit1->setValue(0);
             form.SpinEdit2->setValue(3600);
             run.Bar = form.PB;
             run.Start = [&form, &run] { form.CutTo(run.Target); };
         }},
        {TWriter::ClipCutMp4, "Esc", "", "part.mp4", ClipCut("MP4Video1")},
        {TWriter::ClipCutAvi, "Esc", "", "part.avi", ClipCut("AVIVideo1")},
        {TWriter::VideoCompress, "Exit", "", "small.mp4",
         [](TStopRun& run) {
             AnswerVideoDialogs(run);
             auto& form = MakeDialog<TForm96>(run);
             form.Edit1->setText(LongClip(run.Material, QStringLiteral("clip.avi"), 40));
             run.StopButton = form.BitBtn2;
             run.Bar = form.PB;
             run.Start = [&form] { form.BitBtn1Click(); };
         }},
        {TWriter::GifToQzv, "Close", "", "anim.qzv",
         [](TStopRun& run) {
             AnswerVideoDialogs(run);
             const QString gif = run.Material + QStringLiteral("/anim.gif");
             if (!QFileInfo::exists(gif)) {
                 EXPECT_TRUE(MakeWithFFmpeg({"-f", "lavfi", "-i", "testsrc=s=320x240:r=10:d=60"}, gif));
             }
             auto& form = MakeDialog<TForm87>(run);
             form.Edit1->setText(gif);
             run.StopButton = form.BitBtn3;
             run.Bar = form.PB;
             run.Start = [&form] { form.BitBtn1Click(); };
         }},
        {TWriter::VideoToQzv, "Cancel", "", "clip.qzv",
         [](TStopRun& run) {
             auto& form = MakeDialog<TForm63>(run);
             form.Label3->setText(LongClip(run.Material, QStringLiteral("clip.avi"), 60));
             form.Edit1->setText(run.Target);
             run.StopButton = form.BitBtn2;
             run.Bar = form.PB;
             run.Start = [&form] { form.BitBtn1Click(); };
         }},
    };
    return rows;
}

// ---- what a run must leave ------------------------------------------------------------

// Every file below the temporary folder of ours, with its size.
QStringList OurTempFiles()
{
    QStringList files;
    QString temp;
    if (!GetTempFolder(temp))
        return files;
    QDirIterator it(temp, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        files << file + QLatin1Char(' ') + QString::number(QFileInfo(file).size());
    }
    files.sort();
    return files;
}

int BarPercent(const QProgressBar& bar)
{
    const int range = bar.maximum() - bar.minimum();
    return range > 0 ? static_cast<int>((qint64(bar.value()) - bar.minimum()) * 100 / range) : 0;
}

enum class TStopWay { Button, Escape, TitleBar };

const char* Name(TStopWay way)
{
    switch (way) {
    case TStopWay::Button: return "its button";
    case TStopWay::Escape: return "Esc";
    case TStopWay::TitleBar: return "the title bar";
    }
    return "";
}

// Busy threads on every core, as other programs keep a shared machine busy,
// for as long as this lives.
class TBusyMachine {
public:
    TBusyMachine()
    {
        const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
        for (unsigned i = 0; i < cores; ++i)
            Threads.emplace_back([this] {
                volatile unsigned long spin = 0;
                while (!Done.load(std::memory_order_relaxed))
                    spin = spin + 1;
            });
    }
    ~TBusyMachine()
    {
        Done = true;
        for (std::thread& t : Threads)
            t.join();
    }

private:
    std::atomic<bool> Done{false};
    std::vector<std::thread> Threads;
};

const QByteArray OlderBytes("the user's older file, kept whole\n");
const QByteArray OlderBesideBytes("[00:00.00]the older file's lyrics, kept with it\r\n");

// What a run left under the output's name and beside it: each file's bytes,
// "" for none.
using TWritten = std::map<QString, QByteArray>;

QStringList BesideFiles(const TStopRun& run)
{
    QStringList files;
    for (const QString& ext : run.Beside + run.BesideGone)
        files << ChangeFileExt(run.Target, ext);
    return files;
}

TWritten WrittenBy(const TStopRun& run)
{
    TWritten written;
    for (const QString& file : QStringList{run.Target} + BesideFiles(run))
        written[file] = QFileInfo::exists(file) ? ReadTestFile(file) : QByteArray();
    return written;
}

// The older output and the older files beside it, as the user had them.
void WriteOlderFiles(const TStopRun& run)
{
    ASSERT_TRUE(WriteTestFile(run.Target, OlderBytes));
    for (const QString& file : BesideFiles(run))
        ASSERT_TRUE(WriteTestFile(file, OlderBesideBytes));
}

// The run's writer started on its dialog and stopped by way once its bar has
// passed percent. Either nothing is written: the older output stays with the
// older files beside it, and nothing is said. Or the writer had put its
// output in place before the stop came: then the new output stands with the
// new files beside it (given back, to be held to the whole run's), and one
// message says that the work had ended and what it kept.
std::optional<TWritten> StopMidway(TStopRun& run, TStopWay way, int percent)
{
    SCOPED_TRACE(std::string("stopped by ") + Name(way) + " at " + std::to_string(percent) + " %");
    WriteOlderFiles(run);
    if (testing::Test::HasFatalFailure())
        return std::nullopt;
    const QString dir = QFileInfo(run.Target).path();
    const QStringList besideBefore = QDir(dir).entryList(QDir::Files | QDir::Hidden);
    const QStringList tempBefore = OurTempFiles();
    ScriptedMessages messages;
    // The questions about the older files beside the output come before the
    // work, and are answered Yes.
    int asked = 0;
    QElapsedTimer pressedAt;
    messages.OnShown = [&](const ShownMessage& m) {
        if (m.Buttons == MsgButtons::YesNo && !pressedAt.isValid())
            ++asked;
    };
    const auto said = [&] { return messages.Shown.mid(asked); };
    run.Dialog->show();
    bool inCommand = false, ended = false;
    const auto working = [&] { return inCommand || (run.WorkingAfter && run.WorkingAfter()); };
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, run.Dialog.get(), [&] {
        if (pressedAt.isValid() || !working() || BarPercent(*run.Bar) < percent)
            return;
        pressedAt.start();
        switch (way) {
        case TStopWay::Button: run.StopButton->click(); break;
        case TStopWay::Escape: QTest::keyClick(run.Dialog.get(), Qt::Key_Escape); break;
        case TStopWay::TitleBar: run.Dialog->close(); break;
        }
    });
    watch.start(10);
    inCommand = true;
    run.Start();
    inCommand = false;
    EXPECT_TRUE(WaitUntil([&] { return pressedAt.isValid() || !working(); }));
    ended = WaitUntil([&] { return !working(); });
    watch.stop();
    if (!ended) {
        ADD_FAILURE() << "the work did not end";
        return std::nullopt;
    }
    if (!pressedAt.isValid()) {
        ADD_FAILURE() << "the work ended before its bar came to the stop (bar at " << BarPercent(*run.Bar)
                      << " %), saying: " << ShownTexts(messages).join(QStringLiteral(" | ")).toStdString();
        return std::nullopt;
    }
    EXPECT_LT(pressedAt.elapsed(), StopLimitMs) << "the work went on after the stop";
    EXPECT_TRUE(run.Dialog->isHidden());
    EXPECT_EQ(run.Dialog->result(), QDialog::Rejected);
    const TWritten written = WrittenBy(run);
    // A tool on a thread of its own may have put its output in place before
    // its bar showed the stop's point, or while the stop came (on a busy
    // machine the bar lags): then the output and every file beside it are the
    // new ones, and the user is told so.
    const bool kept = written.at(run.Target) != OlderBytes;
    std::optional<TWritten> result;
    QStringList besideAfter = besideBefore;
    if (kept) {
        EXPECT_TRUE(run.WorkingAfter) << "a tool that works on the window's thread wrote after its stop";
        for (const QString& ext : run.Beside) {
            const QString file = ChangeFileExt(run.Target, ext);
            EXPECT_NE(written.at(file), OlderBesideBytes) << file.toStdString() << " stayed beside the new output";
        }
        for (const QString& ext : run.BesideGone) {
            const QString file = ChangeFileExt(run.Target, ext);
            EXPECT_FALSE(QFileInfo::exists(file)) << file.toStdString() << " stayed beside the new output";
            besideAfter.removeOne(QFileInfo(file).fileName());
        }
        EXPECT_TRUE(WaitUntil([&] { return !said().isEmpty(); })) << "the kept output was not told";
        QTest::qWait(50);
        EXPECT_EQ(said().size(), 1) << ShownTexts(messages).join(QStringLiteral(" | ")).toStdString();
        const QString told = said().value(0).Text;
        EXPECT_TRUE(told.contains(QStringLiteral("had already ended")) && told.contains(QDir::toNativeSeparators(run.Target)))
            << told.toStdString();
        result = written;
    } else {
        for (const QString& file : BesideFiles(run))
            EXPECT_EQ(written.at(file), OlderBesideBytes) << file.toStdString() << " is not the older file's";
        // Nothing comes later either.
        QTest::qWait(50);
        EXPECT_TRUE(said().isEmpty()) << ShownTexts(messages).join(QStringLiteral(" | ")).toStdString();
    }
    EXPECT_EQ(QDir(dir).entryList(QDir::Files | QDir::Hidden), besideAfter);
    EXPECT_EQ(LeftOvers(dir), QStringList());
    EXPECT_EQ(OurTempFiles(), tempBefore) << OurTempFiles().join(QStringLiteral(", ")).toStdString();
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    return result;
}

// The run's writer started on its dialog and left to end: the output and the
// files beside it are written whole in the older files' place. What it wrote
// is given back.
TWritten RunWhole(TStopRun& run)
{
    SCOPED_TRACE("opened again and left to end");
    WriteOlderFiles(run);
    const QString dir = QFileInfo(run.Target).path();
    ScriptedMessages messages;
    run.Dialog->show();
    run.Start();
    EXPECT_TRUE(WaitUntil([&] { return !run.WorkingAfter || !run.WorkingAfter(); }, 10 * WaitLimitMs));
    for (const ShownMessage& m : messages.Shown)
        EXPECT_NE(m.Icon, MsgIcon::Error) << m.Text.toStdString();
    const TWritten written = WrittenBy(run);
    EXPECT_NE(written.at(run.Target), OlderBytes) << "the second start wrote nothing";
    EXPECT_GT(written.at(run.Target).size(), OlderBytes.size());
    for (const QString& ext : run.Beside) {
        const QString file = ChangeFileExt(run.Target, ext);
        EXPECT_FALSE(written.at(file).isEmpty()) << file.toStdString() << " was not written";
        EXPECT_NE(written.at(file), OlderBesideBytes) << file.toStdString() << " was not written";
    }
    for (const QString& ext : run.BesideGone)
        EXPECT_FALSE(QFileInfo::exists(ChangeFileExt(run.Target, ext)));
    EXPECT_EQ(LeftOvers(dir), QStringList());
    return written;
}

// The writers stopped here fall into four tests, each of a length a busy
// machine runs in its time.
enum class TStopGroup { None, MergesAndJoins, SoundConverters, VideoTools, SlideshowVideos };

TStopGroup GroupOf(TWriter writer)
{
    const auto within = [writer](TWriter first, TWriter last) {
        return static_cast<int>(writer) >= static_cast<int>(first) && static_cast<int>(writer) <= static_cast<int>(last);
    };
    if (within(TWriter::MusicMergeWav, TWriter::Mp3Join))
        return TStopGroup::MergesAndJoins;
    if (within(TWriter::SoundMixWav, TWriter::Mp3ToWav))
        return TStopGroup::SoundConverters;
    if (within(TWriter::ClipCutMp4, TWriter::VideoToQzv))
        return TStopGroup::VideoTools;
    if (within(TWriter::SlideshowAvi, TWriter::Slideshow3gp))
        return TStopGroup::SlideshowVideos;
    return TStopGroup::None;
}

// Each writer with a stop: opened and stopped midway at a seeded point, by a
// seeded way of those its dialog offers, twice, the second time on a busy
// machine for one writer in three; then opened again and left to end.
void StopEach(TStopGroup group)
{
    for (const TStopRow& row : StopRows()) {
        if (!row.Prepare || GroupOf(row.Writer) != group)
            continue;
        const unsigned seed = 8900u + static_cast<unsigned>(row.Writer);
        SCOPED_TRACE("writer " + std::to_string(static_cast<int>(row.Writer)) + " (" + row.Stop + "), seed " +
                     std::to_string(seed));
        TUserSequence sequence(seed);
        const QString material = MakeTestDir(QStringLiteral("stopmaterial"));
        const QString target = MakeTestDir(QStringLiteral("stopped")) + QLatin1Char('/') + QString::fromLatin1(row.Name);
        // The tool opened as the user opens it: a dialog made anew each time.
        const auto open = [&](TStopRun& run) {
            run.Material = material;
            run.Target = target;
            ScriptedMessages preparing;
            row.Prepare(run);
            ASSERT_TRUE(preparing.Shown.isEmpty()) << ShownTexts(preparing).join(QStringLiteral(" | ")).toStdString();
            ASSERT_TRUE(run.Dialog && run.Bar && run.Start);
        };
        // What a stop that came after the output was in place kept.
        std::vector<TWritten> kept;
        for (int round = 0; round < 2; ++round) {
            TStopRun run;
            open(run);
            if (testing::Test::HasFatalFailure())
                return;
            std::vector<TStopWay> ways{TStopWay::Escape, TStopWay::TitleBar};
            if (run.StopButton)
                ways.insert(ways.begin(), 2, TStopWay::Button);  // the button the dialog names its stop, most often
            const TStopWay way = sequence.PickOf(ways);
            const int percent = 5 + sequence.Pick(46);
            std::unique_ptr<TBusyMachine> busy;
            if (round == 1 && seed % 3 == 0)
                busy = std::make_unique<TBusyMachine>();
            SCOPED_TRACE(busy ? "on a busy machine" : "");
            if (const std::optional<TWritten> written = StopMidway(run, way, percent))
                kept.push_back(*written);
            if (testing::Test::HasFatalFailure())
                return;
        }
        TStopRun run;
        open(run);
        if (testing::Test::HasFatalFailure())
            return;
        const TWritten whole = RunWhole(run);
        // Kept, they are the whole output and its files, byte for byte.
        for (const TWritten& written : kept)
            EXPECT_TRUE(written == whole) << "a stop kept an output that is not the whole one";
    }
}

} // namespace

// Every writer of the program is in the list, once, as having a stop or none.
TEST(StopMidway, EveryWriterSaysWhetherItHasAStop)
{
    std::vector<int> seen(static_cast<std::size_t>(TWriter::Count), 0);
    for (const TStopRow& row : StopRows()) {
        ++seen[static_cast<std::size_t>(row.Writer)];
        if (*row.Stop) {
            EXPECT_TRUE(row.Prepare || *row.Elsewhere)
                << "writer " << static_cast<int>(row.Writer) << " has a stop to be pressed";
        } else {
            EXPECT_TRUE(*row.Why && !row.Prepare) << "writer " << static_cast<int>(row.Writer) << " says why it has none";
        }
        if (row.Prepare) {
            EXPECT_NE(GroupOf(row.Writer), TStopGroup::None)
                << "writer " << static_cast<int>(row.Writer) << " is stopped by one of the tests below";
        }
    }
    for (std::size_t i = 0; i < seen.size(); ++i)
        EXPECT_EQ(seen[i], 1) << "writer " << i << " must be listed once, with its stop or none";
}

TEST(StopMidway, TheMergesAndJoinsStopAndKeepTheOlderFile)
{
    REQUIRE_FFMPEG();
    StopEach(TStopGroup::MergesAndJoins);
}

TEST(StopMidway, TheSoundConvertersStopAndKeepTheOlderFile)
{
    REQUIRE_FFMPEG();
    StopEach(TStopGroup::SoundConverters);
}

TEST(StopMidway, TheVideoToolsStopAndKeepTheOlderFile)
{
    REQUIRE_FFMPEG();
    StopEach(TStopGroup::VideoTools);
}

TEST(StopMidway, TheSlideshowVideosStopAndKeepTheOlderFile)
{
    REQUIRE_FFMPEG();
    StopEach(TStopGroup::SlideshowVideos);
}
