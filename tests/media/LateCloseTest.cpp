// A sound tool closed in the moment its work ends: the worker has put the
// output in place, and the window has not yet heard of the end. The output
// and the files beside it (the lyrics) are then all the new ones, never the
// new sound beside the older lyrics, and one message says that the work had
// ended and which files it kept.
#include "media/KaraokeLyrics.h"
#include "media/LrcLyrics.h"
#include "media/SoundTools.h"
#include "media/TForm15.h"
#include "media/TForm16.h"
#include "media/TForm42.h"
#include "media/TqzWaveMix.h"
#include "media/WaveMix.h"
#include "platform/Folders.h"
#include "platform/MessageBox.h"
#include "tests/media/VideoMusicTestSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QTest>
#include <QThread>

#include <functional>
#include <memory>

namespace {

const QByteArray OlderSound("the older output's sound\n");
const QByteArray OlderLyrics("[00:00.00]the OLDER output's lyrics\r\n");
const QByteArray OlderKaraoke("the older output's karaoke lyrics\n");

// A file beside the output: its older bytes, and what the new output leaves
// there (a file of its own, or none).
struct TBeside {
    QString Ext;
    QByteArray Older;
    bool Removed = false;  // the new output takes it away
};

struct TLateCase {
    const char* Tool;
    QString Name;  // the output's file name
    std::vector<TBeside> Besides;
    // Makes the tool's window, starts its work into target and gives the
    // button that closes it (none: the title bar).
    std::function<QPushButton*(std::unique_ptr<QDialog>& dialog, const QString& target)> Start;
};

// Waits, without handling a single event of the window's, until the worker
// has put something other than the older bytes under target's name.
bool OutputReplaced(const QString& target)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 10 * WaitLimitMs) {
        if (ReadTestFile(target) != OlderSound)
            return true;
        QThread::msleep(2);
    }
    return false;
}

// The lyrics file a new output wrote: ours, titled with the output's name.
bool NewLyrics(const QString& file, const QString& title)
{
    if (ReadTestFile(file) == OlderLyrics)
        return false;
    TLRCList list;
    return ReadLrcFile(file, list) && list.ti == title;
}

bool NewKaraoke(const QString& file, const QString& title)
{
    if (ReadTestFile(file) == OlderKaraoke)
        return false;
    TqzKLOKRcd rcd;
    return LoadKLOKFile(rcd, file) && rcd.Title == title;
}

} // namespace

TEST(LateClose, TheOutputAndTheFilesBesideItAreTheNewOnesAndTheEndIsTold)
{
    REQUIRE_FFMPEG();
    const QString material = MakeTestDir(QStringLiteral("latematerial"));
    const QString mp3 = LongMp3(material, QStringLiteral("song.mp3"), 1);
    ASSERT_FALSE(mp3.isEmpty());
    ASSERT_TRUE(WriteTestFile(material + QStringLiteral("/song.lrc"), "[ti:Song]\r\n[00:01.00]first line\r\n"));
    const QString wave = material + QStringLiteral("/tone.wav");
    ASSERT_TRUE(MakeTone(wave, 20.0));
    ASSERT_TRUE(WriteTestFile(material + QStringLiteral("/tone.lrc"), "[00:02.00]a tone\r\n"));

    const std::vector<TLateCase> cases = {
        {"MP3 join", QStringLiteral("joined.mp3"), {{QStringLiteral(".lrc"), OlderLyrics}},
         [&](std::unique_ptr<QDialog>& dialog, const QString& target) {
             auto* form = new TForm16;
             dialog.reset(form);
             form->AddFiles({mp3, mp3});
             form->show();
             EXPECT_TRUE(form->MergeTo(target));
             return form->Button7;
         }},
        {"merge into MP3", QStringLiteral("merged.mp3"),
         {{QStringLiteral(".lrc"), OlderLyrics}, {QStringLiteral(".qzklok"), OlderKaraoke}},
         [&](std::unique_ptr<QDialog>& dialog, const QString& target) {
             auto* form = new TForm42;
             dialog.reset(form);
             form->AddFiles({mp3, wave});
             form->show();
             EXPECT_TRUE(form->MergeTo(target, true));
             return form->Button7;
         }},
        {"merge into WAV", QStringLiteral("merged.wav"),
         {{QStringLiteral(".lrc"), OlderLyrics}, {QStringLiteral(".qzklok"), OlderKaraoke}},
         [&](std::unique_ptr<QDialog>& dialog, const QString& target) {
             auto* form = new TForm42;
             dialog.reset(form);
             form->AddFiles({wave, mp3});
             form->show();
             EXPECT_TRUE(form->MergeTo(target, false));
             return form->Button7;
         }},
        // LRC lyrics of its rows: the mix's LRC file, and a karaoke file of
        // its name taken away, lest it be read for the mix's lyrics.
        {"mixer's WAV save", QStringLiteral("mix.wav"),
         {{QStringLiteral(".lrc"), OlderLyrics}, {QStringLiteral(".qzklok"), OlderKaraoke, true}},
         [&](std::unique_ptr<QDialog>& dialog, const QString& target) {
             auto* form = new TqzWaveMix;
             dialog.reset(form);
             const QString working = material + QStringLiteral("/working.wav");
             QFile::remove(working);
             EXPECT_TRUE(QFile::copy(wave, working));
             TWaveMixPlacement placement;
             placement.StartText = QStringLiteral("0");
             QString error;
             EXPECT_TRUE(form->Session.AddSound(wave, working, {}, placement, error)) << error.toStdString();
             form->show();
             EXPECT_TRUE(form->SaveTo(target, false));
             // It has no close button: the title bar closes it.
             return static_cast<QPushButton*>(nullptr);
         }},
        {"WAV join", QStringLiteral("joined.wav"), {},
         [&](std::unique_ptr<QDialog>& dialog, const QString& target) {
             auto* form = new TForm15;
             dialog.reset(form);
             form->AddFiles({wave, wave});
             form->show();
             EXPECT_TRUE(form->MergeTo(target));
             return form->Button3;
         }},
    };
    for (const TLateCase& c : cases) {
        SCOPED_TRACE(c.Tool);
        const QString dir = MakeTestDir(QStringLiteral("lateclose"));
        const QString target = dir + QLatin1Char('/') + c.Name;
        const QString title = QFileInfo(target).completeBaseName();
        ASSERT_TRUE(WriteTestFile(target, OlderSound));
        for (const TBeside& b : c.Besides)
            ASSERT_TRUE(WriteTestFile(ChangeFileExt(target, b.Ext), b.Older));
        ScriptedMessages messages;
        std::unique_ptr<QDialog> dialog;
        QPushButton* close = c.Start(dialog, target);
        // No event is handled from the start on: the end the worker posts
        // waits, as it waits on a busy machine whose window lags behind.
        ASSERT_TRUE(OutputReplaced(target)) << "the work did not put its output in place";
        const int askedBefore = int(messages.Shown.size());
        if (close)
            close->click();
        else
            dialog->close();
        EXPECT_TRUE(dialog->isHidden());
        EXPECT_EQ(dialog->result(), QDialog::Rejected);

        // The new output, whole, with every file beside it new.
        EXPECT_TRUE(WrittenSoundProblem(target).isEmpty()) << WrittenSoundProblem(target).toStdString();
        for (const TBeside& b : c.Besides) {
            const QString file = ChangeFileExt(target, b.Ext);
            SCOPED_TRACE(file.toStdString());
            if (b.Removed)
                EXPECT_FALSE(QFileInfo::exists(file));
            else if (b.Ext == QLatin1String(".lrc"))
                EXPECT_TRUE(NewLyrics(file, title)) << ReadTestFile(file).toStdString();
            else
                EXPECT_TRUE(NewKaraoke(file, title)) << ReadTestFile(file).toStdString();
        }
        EXPECT_EQ(LeftOvers(dir), QStringList());

        // One message, once the closing is over: the work had ended, and
        // these are the files it kept. The window's own end says nothing.
        ASSERT_TRUE(WaitUntil([&] { return int(messages.Shown.size()) > askedBefore; }))
            << "nothing was said of the work that had ended";
        QTest::qWait(50);
        ASSERT_EQ(int(messages.Shown.size()), askedBefore + 1) << ShownTexts(messages).join(" | ").toStdString();
        const QString told = messages.Shown.back().Text;
        EXPECT_TRUE(told.contains(QStringLiteral("had already ended"))) << told.toStdString();
        EXPECT_TRUE(told.contains(QDir::toNativeSeparators(target))) << told.toStdString();
        for (const TBeside& b : c.Besides)
            EXPECT_EQ(told.contains(QDir::toNativeSeparators(ChangeFileExt(target, b.Ext))), !b.Removed)
                << told.toStdString();
        dialog.reset();
    }
}
