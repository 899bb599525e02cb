// The sound and lyric tools aimed at a place that cannot be written, each
// through its own form: the message names the file the user chose and the
// system's reason, nothing is left behind, and the tool's bar is back at rest.
#include "media/TForm11.h"
#include "media/TForm14.h"
#include "media/TForm15.h"
#include "media/TForm16.h"
#include "media/TForm42.h"
#include "media/TForm48.h"
#include "media/TForm55.h"
#include "media/TForm57.h"
#include "media/TForm73.h"
#include "media/KaraokeLyrics.h"
#include "media/TqzWaveMix.h"
#include "platform/MessageBox.h"
#include "tests/TestSupport.h"
#include "tests/media/VideoMusicTestSupport.h"

#include <QFile>
#include <QLineEdit>
#include <QProgressBar>
#include <QSpinBox>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Aims sound and lyric tools at a target that cannot be written and judges what the user is told.
// Each table entry builds one form, prepares its input, starts it and sees it through to its
// answer; one shared loop then checks the messages and the progress bar. The loop holds the form,
// because the bar it reads afterwards is part of it, and the message recorder must exist before
// the tool runs. A second test makes a join fail on a missing source instead, with work already
// done.
struct ToolCase {
    const char* What;
    const char* Name;      // the file the user names
    const char* PartText;  // the tool's own text, kept at the start ("" when it has none)
    // Runs the tool into target, with sound files in folder, until it has
    // answered; gives the tool's progress bar (null when it has none).
    std::function<QProgressBar*(std::unique_ptr<QDialog>& form, const QString& folder, const QString& target)> Run;
};

template <typename Form>
Form& Make(std::unique_ptr<QDialog>& form)
{
    // Stored in the caller's pointer, so the form and its bar outlive the Run call. The cast is
    // sound because the object was just made as a Form.
    form = std::make_unique<Form>();
    return static_cast<Form&>(*form);
}

QString Wave(const QString& folder, const QString& name, int ms)
{
    const QString file = folder + QLatin1Char('/') + name;
    // EXPECT, not ASSERT: gtest's fatal assertions work only in functions returning void, and this
    // one returns the path.
    EXPECT_TRUE(WriteTestFile(file, MakeTestWavBytes(ms)));
    return file;
}

QString Mp3(const QString& folder, const QString& name)
{
    const QString file = folder + QLatin1Char('/') + name;
    EXPECT_TRUE(WriteTestFile(file, MakeTestMp3Bytes(40)));
    return file;
}

// Saves a mix of one sound into target, as WAV or MP3, until it has answered.
QProgressBar* MixInto(TqzWaveMix& form, const QString& folder, const QString& target, bool mp3)
{
    TWaveMixPlacement placement;
    placement.StartText = QStringLiteral("0");
    QString error;
    EXPECT_TRUE(form.Session.AddSound(Wave(folder, QStringLiteral("a.wav"), 500),
                                      Wave(folder, QStringLiteral("working.wav"), 500), {}, placement, error))
        << error.toStdString();
    form.SaveTo(target, mp3);
    EXPECT_TRUE(form.Worker->Wait());
    // Removed only after Wait, so the file is not taken away while the mix may still be running.
    QFile::remove(folder + QStringLiteral("/working.wav"));
    return form.PB;
}

TqzKLOKRcd OneKaraokeLine()
{
    TqzKLOKRcd rcd;
    TqzKLOKLineRcd line{};
    line.BeginTime = 1000;
    line.EndTime = 2000;
    line.Text = QStringLiteral("la");
    rcd.Lines.push_back(line);
    // LineCount is a field apart from Lines, so it has to be set to match the one line pushed.
    rcd.LineCount = 1;
    return rcd;
}

// Notes the highest value bar shows.
void NotePeak(QProgressBar* bar, int& peak)
{
    // peak is held by reference and must stay alive as long as the bar can signal. The bar is also
    // the context object, so the connection ends with it.
    QObject::connect(bar, &QProgressBar::valueChanged, bar, [&peak](int value) { peak = std::max(peak, value); });
}

} // namespace

TEST(WriteFailure, EverySoundAndLyricToolNamesTheFileAndTheReason)
{
    REQUIRE_FFMPEG();
    const ToolCase cases[] = {
        {"MP3 join", "joined.mp3", "无法写入文件：",
         [](std::unique_ptr<QDialog>& f, const QString& folder, const QString& target) {
             auto& form = Make<TForm16>(f);
             form.AddFiles({Mp3(folder, QStringLiteral("a.mp3")), Mp3(folder, QStringLiteral("b.mp3"))});
             form.MergeTo(target);
             // The join runs on a worker and the loop reads the messages right after this entry
             // returns, so its end has to be awaited here.
             EXPECT_TRUE(form.Worker->Wait());
             return form.Pb1;
         }},
        {"WAV join", "joined.wav", "",
         [](std::unique_ptr<QDialog>& f, const QString& folder, const QString& target) {
             auto& form = Make<TForm15>(f);
             form.AddFiles({Wave(folder, QStringLiteral("a.wav"), 500), Wave(folder, QStringLiteral("b.wav"), 500)});
             form.MergeTo(target);
             // The worker is looked up among the form's child objects. findChild gives null when
             // there is none, so this has to follow the call that starts the work.
             EXPECT_TRUE(form.findChild<TToolWorker*>()->Wait());
             return form.PB;
         }},
        {"MP3 to WAV", "out.wav", "转换失败！",
         [](std::unique_ptr<QDialog>& f, const QString& folder, const QString& target) {
             auto& form = Make<TForm11>(f);
             form.SetSource(Mp3(folder, QStringLiteral("a.mp3")));
             form.Edit2->setText(target);
             form.BitBtn1Click();
             EXPECT_TRUE(form.findChild<TToolWorker*>()->Wait());
             return form.PB;
         }},
        {"music format conversion", "out.mp3", "Music file format conversion failed!",
         [](std::unique_ptr<QDialog>& f, const QString& folder, const QString& target) {
             auto& form = Make<TForm48>(f);
             form.Edit1->setText(Wave(folder, QStringLiteral("a.wav"), 1000));
             // No Wait follows, here or in the clip cut: these entries rely on the call having
             // answered by the time it returns.
             form.ConvertTo(1, target);
             return form.PB1;
         }},
        {"music clip cut", "clip.wav", "Error: ",
         [](std::unique_ptr<QDialog>& f, const QString& folder, const QString& target) {
             auto& form = Make<TForm55>(f);
             EXPECT_TRUE(form.OpenSource(Wave(folder, QStringLiteral("a.wav"), 3000)));
             form.SpinEdit1->setValue(0);
             form.SpinEdit2->setValue(2);
             form.CutTo(target);
             return form.PB;
         }},
        {"music merge", "merged.wav", "",
         [](std::unique_ptr<QDialog>& f, const QString& folder, const QString& target) {
             auto& form = Make<TForm42>(f);
             form.AddFiles({Wave(folder, QStringLiteral("a.wav"), 500), Mp3(folder, QStringLiteral("b.mp3"))});
             form.MergeTo(target, false);
             EXPECT_TRUE(form.Worker->Wait());
             return form.PB1;
         }},
        {"sound mix as WAV", "mix.wav", "Error: ",
         [](std::unique_ptr<QDialog>& f, const QString& folder, const QString& target) {
             return MixInto(Make<TqzWaveMix>(f), folder, target, false);
         }},
        {"sound mix as MP3", "mix.mp3", "Error: ",
         [](std::unique_ptr<QDialog>& f, const QString& folder, const QString& target) {
             return MixInto(Make<TqzWaveMix>(f), folder, target, true);
         }},
        {"LRC lyrics editor", "song.lrc", "",
         [](std::unique_ptr<QDialog>& f, const QString&, const QString& target) {
             auto& form = Make<TForm14>(f);
             // Stands in for the file dialog and returns target whatever it is asked, so it must
             // be set before the click. target is copied, as the form keeps the function after
             // this entry returns. The null returned below makes the loop skip its bar check.
             form.ChooseFile = [target](QWidget*, const QString&, const QString&, bool, const QString&) { return target; };
             form.Button3Click();
             return nullptr;
         }},
        {"karaoke lyrics editor", "song.qzklok", "",
         [](std::unique_ptr<QDialog>& f, const QString&, const QString& target) {
             auto& form = Make<TForm57>(f);
             form.Doc = OneKaraokeLine();
             form.ChooseFile = [target](QWidget*, const QString&, const QString&, bool, const QString&) { return target; };
             form.SaveClick();
             return nullptr;
         }},
        {"karaoke to LRC", "song.lrc", "",
         [](std::unique_ptr<QDialog>& f, const QString& folder, const QString& target) {
             const QString karaoke = folder + QStringLiteral("/song.qzklok");
             // This tool reads its lyrics from disk, so a karaoke file is written among the
             // sources first and its path passed through Edit1.
             EXPECT_TRUE(SaveKLOKFile(OneKaraokeLine(), karaoke));
             auto& form = Make<TForm73>(f);
             form.Edit1->setText(karaoke);
             form.ChooseFile = [target](QWidget*, const QString&, const QString&, bool, const QString&) { return target; };
             form.BitBtn2Click();
             QFile::remove(karaoke);
             return nullptr;
         }},
    };
    for (const ToolCase& c : cases) {
        SCOPED_TRACE(c.What);
        const QString dir = MakeTestDir(QStringLiteral("unwritable"));
        // Sources get a folder of their own, so they do not land in the one handed to
        // ExpectWriteFailureNamed.
        const QString sounds = MakeTestDir(QStringLiteral("sounds"));
        const QString target = UnwritableTarget(dir, QString::fromLatin1(c.Name));
        // Declared before the form, so it is in place for every message and, as locals are
        // destroyed in reverse order, outlasts the form.
        ScriptedMessages messages;
        std::unique_ptr<QDialog> form;
        QProgressBar* bar = c.Run(form, sounds, target);
        const QStringList shown = ShownTexts(messages);
        // Guards the shown[0] reads below. Being fatal, it ends the whole test, so the tools after
        // a failing one are not run.
        ASSERT_EQ(shown.size(), 1) << shown.join(QStringLiteral(" | ")).toStdString();
        EXPECT_TRUE(shown[0].startsWith(QString::fromUtf8(c.PartText))) << shown[0].toStdString();
        ExpectWriteFailureNamed(shown[0], dir, target);
        if (bar) {
            EXPECT_EQ(bar->value(), 0) << "the bar is back at rest";
        }
    }
}

// An MP3 join whose listed file went before it was read says which, and its
// bar, which had moved, goes back to rest as the other tools' bars do.
TEST(WriteFailure, AFailedJoinPutsItsBarBackAtRest)
{
    const QString dir = MakeTestDir(QStringLiteral("failedjoin"));
    QStringList files;
    for (int i = 0; i < 4; ++i) {
        files << dir + QStringLiteral("/piece%1.mp3").arg(i);
        // Larger pieces than in the table's join (400 against 40), and three of the four stay
        // readable, which leaves progress to show before the failure.
        ASSERT_TRUE(WriteTestFile(files.back(), MakeTestMp3Bytes(400)));
    }
    const QString target = dir + QStringLiteral("/joined.mp3");
    ScriptedMessages messages;
    TForm16 form;
    int peak = 0;
    NotePeak(form.Pb1, peak);
    form.AddFiles(files);
    // After AddFiles, so the path is already listed, and before MergeTo, so the join finds the
    // file gone.
    QFile::remove(files.back());
    form.MergeTo(target);
    ASSERT_TRUE(form.Worker->Wait());
    const QStringList shown = ShownTexts(messages);
    ASSERT_EQ(shown.size(), 1) << shown.join(QStringLiteral(" | ")).toStdString();
    EXPECT_TRUE(shown[0].contains(files.back())) << shown[0].toStdString();
    // Without this, a bar that never moved would pass the next check too, having stood at 0
    // throughout.
    EXPECT_GT(peak, 0) << "the bar moved before the join failed";
    EXPECT_EQ(form.Pb1->value(), 0);
    EXPECT_FALSE(QFile::exists(target));
}
