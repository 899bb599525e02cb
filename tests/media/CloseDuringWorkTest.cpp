// Closing a sound tool while it works: the work stops at once, nothing of it
// is written (an earlier file of the output's name stays as it was, no side
// or temporary file is left), nothing more is said, and the wait cursor goes.
#include "album/Settings.h"
#include "media/FFmpegRunner.h"
#include "media/Mp3Encoder.h"
#include "media/TForm11.h"
#include "media/TForm15.h"
#include "media/TForm16.h"
#include "media/TForm42.h"
#include "media/TForm48.h"
#include "media/TForm55.h"
#include "media/TForm64.h"
#include "media/TqzWaveMix.h"
#include "media/WaveMix.h"
#include "platform/MessageBox.h"
#include "platform/ModalDialog.h"
#include "tests/media/LyricTestSupport.h"
#include "tests/media/VideoMusicTestSupport.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <cmath>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace {

QStringList TempFilesOfOurs()
{
    QString folder;
    GetTempFolder(folder);
    return QDir(folder).entryList({QStringLiteral("~tmp*")}, QDir::Files | QDir::Hidden);
}

// The ways a user closes a dialog, and its owner freeing it.
enum class CloseBy { Button, Escape, TitleBar, OwnerFrees };

const char* Name(CloseBy how)
{
    switch (how) {
    case CloseBy::Button: return "its close button";
    case CloseBy::Escape: return "Esc";
    case CloseBy::TitleBar: return "the title bar";
    case CloseBy::OwnerFrees: return "its owner freeing it";
    }
    return "";
}

// Closes the dialog the way given; the dialog is gone afterwards when its
// owner freed it.
void Close(std::unique_ptr<QDialog>& dialog, CloseBy how, QPushButton* button)
{
    switch (how) {
    case CloseBy::Button:
        button->click();
        break;
    case CloseBy::Escape:
        QTest::keyClick(dialog.get(), Qt::Key_Escape);
        break;
    case CloseBy::TitleBar:
        dialog->close();
        break;
    case CloseBy::OwnerFrees:
        dialog.reset();
        break;
    }
}

// Closes dialog (by the title bar) from the event loop as soon as ready()
// holds: for work that runs on the window's thread, handling events as it
// goes. The time of the close is noted in closedAt.
void CloseWhen(QDialog& dialog, std::function<bool()> ready, QElapsedTimer& closedAt)
{
    auto* timer = new QTimer(&dialog);
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, &dialog, [&dialog, timer, ready = std::move(ready), &closedAt] {
        if (!ready())
            return;
        timer->stop();
        closedAt.start();
        dialog.close();
    });
    timer->start();
}

// The ffmpeg program runs and has reported progress.
bool ConverterWorking()
{
    return FFmpegRunning() && FFmpegMaxTime > 1;
}

} // namespace

// The tools that work on a thread of their own: MP3 to WAV (every way of
// closing), the MP3 join, the WAV merge and the merge of music files.
TEST(CloseDuringWork, ToolsOnAThreadStopWithTheirDialog)
{
    REQUIRE_FFMPEG();
    const QString dir = MakeTestDir(QStringLiteral("closetools"));
    const QString mp3 = LongMp3(dir, QStringLiteral("long10.mp3"), 10);
    ASSERT_FALSE(mp3.isEmpty());
    const QString longWave = dir + QStringLiteral("/long.wav");
    ASSERT_TRUE(WriteTestFile(longWave, MakeTestWavBytes(60 * 60 * 1000)));
    const QString shortWave = dir + QStringLiteral("/short.wav");
    ASSERT_TRUE(MakeTone(shortWave, 1.0));
    const QString out = dir + QStringLiteral("/out");

    struct Case {
        const char* tool;
        CloseBy how;
        // Makes the dialog, starts its work and gives the button that closes it.
        std::function<QPushButton*(std::unique_ptr<QDialog>&)> start;
        // The work has visibly begun.
        std::function<bool(QDialog&)> working;
    };
    const auto mp3ToWav = [&](std::unique_ptr<QDialog>& dialog) {
        auto* form = new TForm11;
        dialog.reset(form);
        form->SetSource(mp3);
        form->Edit2->setText(out);
        form->show();
        form->BitBtn1->click();
        return form->BitBtn2;
    };
    const auto mp3ToWavWorking = [](QDialog& d) { return static_cast<TForm11&>(d).PB->value() > 0; };
    const auto join = [&](std::unique_ptr<QDialog>& dialog) {
        auto* form = new TForm16;
        dialog.reset(form);
        form->AddFiles(QStringList(12, mp3));
        form->show();
        form->MergeTo(out);
        return form->Button7;
    };
    const auto merge = [&](std::unique_ptr<QDialog>& dialog) {
        auto* form = new TForm15;
        dialog.reset(form);
        form->AddFiles({shortWave, longWave});
        form->show();
        form->MergeTo(out);
        return form->Button3;
    };
    // Merge music files keeps its Close usable while it merges: the merge of
    // an hour into MP3 stops with it.
    const auto mergeMusic = [&](std::unique_ptr<QDialog>& dialog) {
        auto* form = new TForm42;
        dialog.reset(form);
        form->AddFiles({shortWave, longWave});
        form->show();
        form->MergeTo(out, true);
        return form->Button7;
    };
    const auto mergeMusicWorking = [](QDialog& d) { return static_cast<TForm42&>(d).PB1->value() > 0; };
    const std::vector<Case> cases = {
        {"MP3 to WAV", CloseBy::Button, mp3ToWav, mp3ToWavWorking},
        {"MP3 to WAV", CloseBy::Escape, mp3ToWav, mp3ToWavWorking},
        {"MP3 to WAV", CloseBy::TitleBar, mp3ToWav, mp3ToWavWorking},
        {"MP3 to WAV", CloseBy::OwnerFrees, mp3ToWav, mp3ToWavWorking},
        {"MP3 join", CloseBy::Button, join, [](QDialog& d) { return static_cast<TForm16&>(d).Pb1->value() > 0; }},
        {"MP3 join", CloseBy::Escape, join, [](QDialog& d) { return static_cast<TForm16&>(d).Pb1->value() > 0; }},
        {"MP3 join", CloseBy::OwnerFrees, join,
         [](QDialog& d) { return static_cast<TForm16&>(d).Pb1->value() > 0; }},
        {"WAV merge", CloseBy::Button, merge, [](QDialog& d) { return static_cast<TForm15&>(d).PB->value() > 0; }},
        {"WAV merge", CloseBy::TitleBar, merge, [](QDialog& d) { return static_cast<TForm15&>(d).PB->value() > 0; }},
        {"Merge music files", CloseBy::Button, mergeMusic, mergeMusicWorking},
        {"Merge music files", CloseBy::Escape, mergeMusic, mergeMusicWorking},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.tool) + " closed by " + Name(c.how));
        ASSERT_TRUE(WriteTestFile(out, "earlier output"));
        ScriptedMessages messages;
        std::unique_ptr<QDialog> dialog;
        QPushButton* button = c.start(dialog);
        ASSERT_TRUE(WaitUntil([&] { return c.working(*dialog); }));
        const TToolWorker* worker = dialog->findChild<TToolWorker*>();
        ASSERT_TRUE(worker && worker->Running()) << "the work must still be running when the dialog closes";
        EXPECT_NE(QApplication::overrideCursor(), nullptr) << "the wait cursor shows while the tool works";
        QElapsedTimer closing;
        closing.start();
        Close(dialog, c.how, button);
        // The whole conversion took a minute or more before; stopping takes a block.
        EXPECT_LT(closing.elapsed(), 5000);
        if (dialog) {
            EXPECT_TRUE(dialog->isHidden());
            EXPECT_FALSE(worker->Running());
        }
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        // Nothing arrives later either.
        QTest::qWait(50);
        EXPECT_TRUE(messages.Shown.isEmpty()) << messages.Shown.value(0).Text.toStdString();
        EXPECT_EQ(ReadTestFile(out), QByteArray("earlier output"));
        EXPECT_EQ(LeftOvers(dir), QStringList());
        dialog.reset();
    }
}

// The merge of music files into MP3, closed midway on a busy machine, ends
// promptly: the sound decoded and waiting for the encoder is dropped, not
// encoded for nobody. A close takes less than encoding the sound that may
// wait (four blocks of it) takes on this machine as it is now.
TEST(CloseDuringWork, TheMergeStopsPromptlyOnABusyMachine)
{
    REQUIRE_FFMPEG();
    const QString dir = MakeTestDir(QStringLiteral("closebusy"));
    const QString mp3 = LongMp3(dir, QStringLiteral("long6.mp3"), 6);
    ASSERT_FALSE(mp3.isEmpty());
    const QString out = dir + QStringLiteral("/out.mp3");
    // Busy threads on every core, twice over, as other programs keep a
    // shared machine busy.
    std::atomic<bool> done{false};
    std::vector<std::thread> busy;
    for (unsigned i = 0; i < 2 * std::max(1u, std::thread::hardware_concurrency()); ++i)
        busy.emplace_back([&done] {
            volatile unsigned long spin = 0;
            while (!done.load(std::memory_order_relaxed))
                spin = spin + 1;
        });
    // Six seconds of CD sound a block, four blocks: what the merge's encoder
    // holds waiting at most.
    QElapsedTimer encoding;
    {
        std::vector<std::int16_t> block(std::size_t(44100) * 2 * 6);
        for (std::size_t i = 0; i < block.size(); ++i)
            block[i] = std::int16_t(8000 * std::sin(double(i / 2) * 440.0 * 6.283185307 / 44100.0));
        TMp3FileWriter writer;
        encoding.start();
        ASSERT_TRUE(writer.Open(dir + QStringLiteral("/reference.mp3"), 44100, 2, 192));
        for (int i = 0; i < 4; ++i)
            ASSERT_TRUE(writer.Write(reinterpret_cast<const char*>(block.data()), int(block.size() * 2)));
        ASSERT_TRUE(writer.Close());
    }
    const qint64 encodingMs = encoding.elapsed();
    for (const int percent : {10, 40, 70}) {
        SCOPED_TRACE("closed at " + std::to_string(percent) + " %");
        ASSERT_TRUE(WriteTestFile(out, "earlier output"));
        ScriptedMessages messages;
        TForm42 form;
        form.AddFiles({mp3, mp3});
        form.show();
        ASSERT_TRUE(form.MergeTo(out, true));
        ASSERT_TRUE(WaitUntil([&] { return form.PB1->value() >= percent || !form.Worker->Running(); }, 10 * WaitLimitMs));
        ASSERT_TRUE(form.Worker->Running()) << "the merge ended before the close";
        QElapsedTimer closing;
        closing.start();
        form.Button7->click();
        const qint64 closeMs = closing.elapsed();
        EXPECT_LT(closeMs, encodingMs) << "encoding four blocks of sound took " << encodingMs << " ms";
        EXPECT_FALSE(form.Worker->Running());
        EXPECT_TRUE(form.isHidden());
        QTest::qWait(50);
        EXPECT_TRUE(messages.Shown.isEmpty()) << messages.Shown.value(0).Text.toStdString();
        EXPECT_EQ(ReadTestFile(out), QByteArray("earlier output"));
        EXPECT_EQ(LeftOvers(dir), QStringList());
    }
    done = true;
    for (std::thread& t : busy)
        t.join();
}

// The tools that run the ffmpeg program, handling events meanwhile: format
// conversion, the mixer's MP3 save and the cut dialog inside the mixer. The
// program is stopped, and what it wrote goes.
TEST(CloseDuringWork, ToolsRunningTheConverterStopItWithTheirDialog)
{
    REQUIRE_FFMPEG();
    const QString dir = MakeTestDir(QStringLiteral("closeffmpeg"));
    const QString wave = dir + QStringLiteral("/long.wav");
    ASSERT_TRUE(WriteTestFile(wave, MakeTestWavBytes(60 * 60 * 1000)));
    // Ten minutes: the mixer's player reads the whole sound before its cut
    // dialog opens.
    const QString mp3 = LongMp3(dir, QStringLiteral("long10.mp3"), 10);
    ASSERT_FALSE(mp3.isEmpty());
    const QString out = dir + QStringLiteral("/out.mp3");
    const QStringList tempsBefore = TempFilesOfOurs();

    {
        SCOPED_TRACE("format conversion");
        ASSERT_TRUE(WriteTestFile(out, "earlier output"));
        ScriptedMessages messages;
        TForm48 form;
        form.Edit1->setText(wave);
        form.show();
        QElapsedTimer closedAt;
        CloseWhen(form, ConverterWorking, closedAt);
        EXPECT_FALSE(form.ConvertTo(1, out));
        ASSERT_TRUE(closedAt.isValid()) << "the conversion must still be running when the dialog closes";
        EXPECT_LT(closedAt.elapsed(), 5000);
        EXPECT_FALSE(FFmpegRunning());
        EXPECT_TRUE(form.isHidden());
        EXPECT_TRUE(messages.Shown.isEmpty()) << messages.Shown.value(0).Text.toStdString();
        EXPECT_EQ(ReadTestFile(out), QByteArray("earlier output"));
        EXPECT_EQ(LeftOvers(dir), QStringList());
    }
    {
        SCOPED_TRACE("the mixer's MP3 save");
        ASSERT_TRUE(WriteTestFile(out, "earlier output"));
        ScriptedMessages messages;
        TqzWaveMix form;
        // The mixer owns its working copies and deletes them when it goes.
        const QString working = dir + QStringLiteral("/working.wav");
        ASSERT_TRUE(QFile::copy(wave, working));
        TWaveMixPlacement placement;
        placement.StartText = QStringLiteral("0");
        QString error;
        ASSERT_TRUE(form.Session.AddSound(wave, working, {}, placement, error)) << error.toStdString();
        form.show();
        QElapsedTimer closedAt;
        CloseWhen(form, ConverterWorking, closedAt);
        ASSERT_TRUE(form.SaveTo(out, true));
        ASSERT_TRUE(WaitUntil([&] { return closedAt.isValid() && !FFmpegRunning(); }));
        EXPECT_LT(closedAt.elapsed(), 5000);
        EXPECT_TRUE(messages.Shown.isEmpty()) << messages.Shown.value(0).Text.toStdString();
        EXPECT_TRUE(form.ResultFile.isEmpty());
        EXPECT_EQ(ReadTestFile(out), QByteArray("earlier output"));
        EXPECT_EQ(LeftOvers(dir), QStringList());
        EXPECT_EQ(TempFilesOfOurs(), tempsBefore) << "the mix's temporary WAV goes";
    }
    {
        SCOPED_TRACE("the cut dialog, converting the whole sound for the mixer");
        ScriptedMessages messages;
        ScriptedDialogs dialogs;
        QElapsedTimer closedAt;
        dialogs.Queue([&](QDialog& dialog) {
            auto& cut = static_cast<TForm55&>(dialog);
            CloseWhen(cut, ConverterWorking, closedAt);
            cut.Button7->click();
        });
        TqzWaveMix form;
        EXPECT_FALSE(form.AddAudioFile(mp3));
        ASSERT_TRUE(closedAt.isValid()) << "the conversion must still be running when the dialog closes";
        EXPECT_LT(closedAt.elapsed(), 5000);
        EXPECT_FALSE(FFmpegRunning());
        EXPECT_EQ(dialogs.Shown.size(), 1);
        EXPECT_TRUE(messages.Shown.isEmpty()) << messages.Shown.value(0).Text.toStdString();
        EXPECT_EQ(form.Session.Count(), 0);
        EXPECT_EQ(TempFilesOfOurs(), tempsBefore) << "the half-converted sound goes";
    }
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// The easy karaoke wizard draws the lines of the lyrics with events handled
// between them: closing it stops the drawing at once and gives the cursor back.
TEST(CloseDuringWork, KaraokeWizardStopsDrawingTheLyricsWithTheDialog)
{
    REQUIRE_FFMPEG();
    const QString dir = MakeTestDir(QStringLiteral("closekaraoke"));
    ScriptedMessages messages;
    TForm64 form;
    auto music = std::make_unique<FakeMusic>();
    music->Len = 3600000;
    form.SetMusic(std::move(music));
    ASSERT_TRUE(MakeTone(dir + QStringLiteral("/song.wav"), 1.0));
    form.Edit1->setText(dir + QStringLiteral("/song.wav"));
    QStringList lines;
    for (int i = 0; i < 300; ++i)
        lines << QStringLiteral("line %1 of the song").arg(i);
    form.Memo1->setPlainText(lines.join(QLatin1Char('\n')));
    form.show();
    // Handled at the first pause of the drawing, after its first line.
    QTimer::singleShot(0, &form, [&form] {
        EXPECT_NE(QApplication::overrideCursor(), nullptr) << "the wait cursor shows while the lines are drawn";
        form.close();
    });
    form.NextClick();
    EXPECT_TRUE(form.isHidden());
    EXPECT_FALSE(form.Building);
    ASSERT_EQ(form.LineRects.size(), 300u);
    EXPECT_TRUE(form.LineRects.back().isNull()) << "the drawing stopped with the dialog";
    EXPECT_TRUE(messages.Shown.isEmpty()) << messages.Shown.value(0).Text.toStdString();
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}
