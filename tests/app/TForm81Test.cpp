/*
 * Tests the video cutter dialog by running FFmpeg on small generated clips and looking at the
 * messages shown, the files written and the dialog's state. The fixture replaces the file chooser
 * with a function that records the proposed name and returns a preset path; a test then opens a
 * clip, sets start and end in seconds and triggers a format action. Shell scripts put in
 * FFmpegPath play a program that fails or does not end. Further tests open the video tools from
 * the main window and run mixed sequences of user steps, with the same conditions checked after
 * each step.
 */
#include "app/TForm81.h"
#include "app/TForm1.h"

#include "album/AlbumModel.h"
#include "media/FFmpegRunner.h"
#include "media/VideoConversionDialogs.h"
#include "platform/Folders.h"
#include "platform/MessageBox.h"
#include "tests/TestSupport.h"
#include "tests/media/CutSequenceSupport.h"
#include "tests/media/VideoMusicTestSupport.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QColor>
#include <QImage>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace {

TEST(ClipCutterText, PositionText)
{
    struct Case {
        int ms;
        QString text;
    };
    // The text is minutes, seconds and milliseconds: 65450 is 1 minute, 5 seconds and 450. A
    // remainder of zero is written as one digit, any other as three, so 5 gives .005. Minutes run
    // on past 59 without turning into hours, and negative positions count as zero.
    for (const Case& c : std::vector<Case>{{0, "00:00.0"},
                                           {65450, "01:05.450"},
                                           {5, "00:00.005"},
                                           {45, "00:00.045"},
                                           {12500, "00:12.500"},
                                           {83400, "01:23.400"},
                                           {6000000, "100:00.0"},
                                           {-1, "00:00.0"}})
        EXPECT_EQ(TForm81::GetPostionString(c.ms), c.text) << c.ms;
}

class ClipCutterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        REQUIRE_FFMPEG();
        if (!QFileInfo::exists(ProgramFolder() + "libqzVR.so"))
            GTEST_SKIP() << "the video reader libraries are not beside the test program";
        dir_ = MakeTestDir("clipcutter");
        saved_ = VideoDialogChooseFile();
        // The replacement refers to this fixture, so it has to be taken out again before the
        // fixture dies. It reads chosen_ when called, which lets a test set the answer after
        // opening its source.
        VideoDialogChooseFile() = [this](bool, const QString& proposed, const QString&) {
            proposed_ << proposed;
            return chosen_;
        };
        // Six seconds at ten frames a second: the length against which the marks in the tests
        // below are measured.
        ASSERT_TRUE(MakeWithFFmpeg({"-f", "lavfi", "-i", "testsrc=s=64x48:r=10:d=6", "-c:v", "mpeg4"}, Path("clip.avi")));
    }
    void TearDown() override
    {
        // TearDown runs even when SetUp was left early by a skip. Then saved_ is still empty, and
        // putting it back would wipe out the real chooser.
        if (saved_)
            VideoDialogChooseFile() = saved_;
    }
    QString Path(const QString& name) const { return dir_ + "/" + name; }
    static QStringList Texts(const ScriptedMessages& messages) { return ShownTexts(messages); }
    // Starts the command by the action's name, without opening the menu. The cut has ended when
    // this returns, with events handled meanwhile, so callers can check the result on their next
    // line.
    static void Trigger(TForm81& form, const char* action)
    {
        form.PopupMenu1->findChild<QAction*>(action)->trigger();
    }

    QString dir_;
    QString chosen_;
    QStringList proposed_;
    TChooseFileProc saved_;
};

TEST_F(ClipCutterTest, CutsTheAskedSpanIntoMp4AndAvi)
{
    struct Case {
        const char* action;
        QString chosen, file, codec;
    };
    // The first name has no ending and must be given .mp4 by the dialog; the second already has
    // its own and must stay as it is.
    const std::vector<Case> cases{
        {"MP4Video1", Path("part"), Path("part.mp4"), "mpeg4"},
        {"AVIVideo1", Path("part.avi"), Path("part.avi"), "mpeg4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        ScriptedMessages messages;
        TForm81 form;
        form.OpenSource(Path("clip.avi"));
        ASSERT_TRUE(form.Reader.Opened);
        // The slider counts milliseconds. The length read from the file may differ a little from
        // six seconds, hence the tolerance.
        EXPECT_NEAR(form.TB->maximum(), 6000, 200);
        form.SpinEdit1->setValue(1);
        form.SpinEdit2->setValue(3);
        chosen_ = c.chosen;
        Trigger(form, c.action);
        EXPECT_EQ(Texts(messages), QStringList{"Complete."});
        EXPECT_EQ(form.OutputFile, c.file);
        EXPECT_TRUE(form.Button6->isEnabled());
        EXPECT_EQ(ProbeValue(c.file, "stream=codec_name", "v:0"), c.codec);
        // From second 1 to second 3 makes two seconds; a cut can fall on a frame beside the mark,
        // so a quarter of a second is allowed.
        EXPECT_NEAR(ProbeValue(c.file, "format=duration", "").toDouble(), 2.0, 0.25);
    }
    // The proposal is the source's name with both marks and the format's ending. One entry per
    // case also shows that the name was asked for once in each.
    EXPECT_EQ(proposed_, (QStringList{Path("clip_1_3.mp4"), Path("clip_1_3.avi")}));
    // A file under a working name must not stay behind after a cut that succeeded.
    EXPECT_EQ(QDir(dir_).entryList({"*.part*"}, QDir::Files), QStringList());
}

// The cut is readable as any file the user writes: what the umask leaves,
// in both formats (it was written private to its owner).
TEST_F(ClipCutterTest, TheCutHasThePermissionsOfAPlainWrite)
{
    struct Case {
        const char* action;
        QString chosen;
        unsigned mask, mode;
    };
    // A plain write asks for 0666 and the mask takes bits away: 022 leaves 0644, and 027 leaves
    // 0640.
    const std::vector<Case> cases{
        {"MP4Video1", Path("shared.mp4"), 022, 0644},
        {"AVIVideo1", Path("shared.avi"), 022, 0644},
        {"MP4Video1", Path("group.mp4"), 027, 0640},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chosen.toStdString());
        ScriptedMessages messages;
        TForm81 form;
        form.OpenSource(Path("clip.avi"));
        form.SpinEdit1->setValue(1);
        form.SpinEdit2->setValue(2);
        chosen_ = c.chosen;
        {
            // The mask belongs to the whole process, so it is changed just for the cut and put
            // back at the end of this block.
            const ScopedUmask mask(c.mask);
            Trigger(form, c.action);
        }
        EXPECT_EQ(Texts(messages), QStringList{"Complete."});
        EXPECT_EQ(FilePermissions(c.chosen), c.mode);
    }
}

// Before any cut the bar is at rest, not the busy stripes; the preview shows
// a 16:9 video at its own proportions, black above and below.
TEST_F(ClipCutterTest, TheBarRestsAndThePreviewKeepsTheVideosShape)
{
    ASSERT_TRUE(MakeWithFFmpeg({"-f", "lavfi", "-i", "color=c=red:s=64x36:r=10:d=1", "-c:v", "mpeg4"}, Path("wide.avi")));
    ScriptedMessages messages;
    TForm81 form;
    // Qt draws a progress bar whose minimum and maximum are both 0 as busy, so a real range is
    // what keeps it at rest. Opening a video must not change that, hence the second check below.
    EXPECT_GT(form.PB1->maximum(), form.PB1->minimum());
    EXPECT_EQ(form.PB1->value(), form.PB1->minimum());
    form.OpenSource(Path("wide.avi"));
    ASSERT_TRUE(form.Reader.Opened);
    EXPECT_GT(form.PB1->maximum(), form.PB1->minimum());
    // At this size the 64 x 36 video is scaled by 5 to 320 x 180, which leaves 60 rows to share,
    // 30 above and 30 below.
    form.Pb->resize(320, 240);
    const QImage shown = form.Pb->grab().toImage();
    ASSERT_EQ(shown.size(), QSize(320, 240));
    // 320 x 180 in the middle: bars of 30 rows.
    for (const QPoint p : {QPoint(160, 10), QPoint(160, 229), QPoint(5, 15)})
        EXPECT_EQ(QColor(shown.pixel(p)), QColor(Qt::black)) << p.x() << "," << p.y();
    for (const QPoint p : {QPoint(160, 120), QPoint(5, 40), QPoint(315, 200)}) {
        // Encoding and colour conversion shift pure red slightly, so the colour is tested within
        // limits. The points near the left and right edges show that the picture fills the whole
        // width.
        const QColor c(shown.pixel(p));
        EXPECT_TRUE(c.red() > 200 && c.green() < 60 && c.blue() < 60) << p.x() << "," << p.y();
    }
    EXPECT_TRUE(messages.Shown.isEmpty());
}

TEST_F(ClipCutterTest, RefusalsWriteNothing)
{
    // A link to the source under another name: comparing the two paths as text would not notice
    // that writing there destroys the source.
    ASSERT_TRUE(QFile::link(Path("clip.avi"), Path("alias.avi")));
    ASSERT_TRUE(WriteTestFile(Path("junk.avi"), QByteArray(2000, 'j')));
    struct Case {
        QString source;
        int start, end;
        QString chosen;
        QStringList messages;
    };
    // The source lasts six seconds. Equal marks are refused like reversed ones, since the span
    // would be empty. 1 to 9 has just its end outside, while 6 to 7 also starts where the video is
    // over. The last row is a user who gives no file name, which is no error and so brings no
    // message.
    const std::vector<Case> cases{
        {"", 1, 2, Path("x.avi"), {"Please first select the video file."}},
        {Path("clip.avi"), 5, 5, Path("x.avi"), {"End point can not be less than the start point!"}},
        {Path("clip.avi"), 4, 2, Path("x.avi"), {"End point can not be less than the start point!"}},
        {Path("clip.avi"), 1, 9, Path("x.avi"),
         {"Start and end points can not be greater than the length of the original video (00:06.0)!"}},
        {Path("clip.avi"), 6, 7, Path("x.avi"),
         {"Start and end points can not be greater than the length of the original video (00:06.0)!"}},
        {Path("clip.avi"), 1, 2, Path("alias.avi"), {"Target file can not be the same as the source file."}},
        {Path("clip.avi"), 1, 2, Path("clip.avi"), {"Target file can not be the same as the source file."}},
        {Path("clip.avi"), 1, 2, "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chosen.toStdString());
        ScriptedMessages messages;
        TForm81 form;
        if (!c.source.isEmpty())
            form.OpenSource(c.source);
        form.SpinEdit1->setValue(c.start);
        form.SpinEdit2->setValue(c.end);
        chosen_ = c.chosen;
        Trigger(form, "AVIVideo1");
        // Queued events run before the check, so a message that comes late is counted too.
        QApplication::processEvents();
        form.PopupMenu1->close();
        EXPECT_EQ(Texts(messages), c.messages);
        EXPECT_TRUE(form.Button6->isEnabled());
    }
    // All the cases with bad marks or no source aimed at this one name, so a single look at the
    // end covers them.
    EXPECT_FALSE(QFileInfo::exists(Path("x.avi")));
    // A write through a temporary file and a rename would have replaced the link with an ordinary
    // file.
    EXPECT_TRUE(QFileInfo(Path("alias.avi")).isSymLink());

    ScriptedMessages messages;
    TForm81 form;
    form.OpenSource(Path("junk.avi"));
    EXPECT_EQ(Texts(messages),
              QStringList{"Unsupported video file!\n" + Path("junk.avi") + ": it holds no video the program reads"});
    EXPECT_FALSE(form.Reader.Opened);
}

TEST_F(ClipCutterTest, CloseWhenDoneAcceptsAfterACutAndStaysOpenAfterAFailure)
{
    for (const bool fails : {true, false}) {
        SCOPED_TRACE(fails);
        ScriptedMessages messages;
        TForm81 form;
        form.CloseWhenDone = true;
        // Neither Accepted nor Rejected, so closing the dialog either way would change it.
        form.setResult(-1);
        form.OpenSource(Path("clip.avi"));
        form.SpinEdit1->setValue(2);
        form.SpinEdit2->setValue(4);
        const QString savedPath = FFmpegPath;
        if (fails) {
            ASSERT_TRUE(WriteTestFile(Path("fail.sh"), "#!/bin/sh\nexit 1\n"));
            // The script can be started as a program only with the owner's execute bit set.
            QFile::setPermissions(Path("fail.sh"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            FFmpegPath = Path("fail.sh");
        }
        chosen_ = Path("done.mp4");
        Trigger(form, "MP4Video1");
        // The path is global and the cut has ended by now, so it is put back before a failing
        // check can leave the test.
        FFmpegPath = savedPath;
        if (fails)
            QTest::qWait(1200);  // the closing timer's time and more: the form must stay open
        else
            EXPECT_TRUE(WaitUntil([&form] { return form.result() == QDialog::Accepted; }));
        EXPECT_EQ(form.result(), fails ? -1 : int(QDialog::Accepted));
        // The name stays recorded after a failure too, so a caller cannot take it as proof that
        // the file exists.
        EXPECT_EQ(form.OutputFile, Path("done.mp4"));
        EXPECT_EQ(QFileInfo::exists(Path("done.mp4")), !fails);
        const QStringList shown = Texts(messages);
        ASSERT_EQ(shown.size(), 1);
        if (fails) {
            // The runner's text, and the file the program did not make.
            EXPECT_TRUE(shown[0].startsWith("Error: " + FFmpegFailedText + "\n")) << shown[0].toStdString();
            EXPECT_TRUE(shown[0].contains(Path("done.mp4"))) << shown[0].toStdString();
        } else {
            EXPECT_EQ(shown[0], QString("Complete."));
        }
    }
}

// Closing the cutter while its program runs stops the program, writes
// nothing and says nothing more.
TEST_F(ClipCutterTest, ClosingTheCutterStopsTheCut)
{
    ScriptedMessages messages;
    TForm81 form;
    form.OpenSource(Path("clip.avi"));
    form.SpinEdit1->setValue(1);
    form.SpinEdit2->setValue(3);
    form.show();
    // A program that would run for minutes.
    ASSERT_TRUE(WriteTestFile(Path("slow.sh"), "#!/bin/sh\nexec sleep 600\n"));
    // The script replaces itself with sleep, so stopping the started process ends the sleep itself
    // and leaves no child running.
    QFile::setPermissions(Path("slow.sh"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString savedPath = FFmpegPath;
    FFmpegPath = Path("slow.sh");
    QElapsedTimer closedAt;
    QTimer closer;
    closer.setInterval(20);
    // Triggering the action blocks until the cut is over, so the closing has to come from a timer
    // that fires while the cut is handling events. It polls until the program really runs; closing
    // earlier would test nothing.
    QObject::connect(&closer, &QTimer::timeout, &form, [&] {
        if (!FFmpegRunning())
            return;
        closer.stop();
        closedAt.start();
        form.close();
    });
    closer.start();
    chosen_ = Path("stopped.mp4");
    Trigger(form, "MP4Video1");
    FFmpegPath = savedPath;
    // The clock starts just when the timer found the program running. If it is not valid, the cut
    // ended without the dialog having been closed under it.
    ASSERT_TRUE(closedAt.isValid()) << "the cut must still run when the dialog closes";
    // The time from closing to the command's return: far below the 600 seconds the program would
    // have taken.
    EXPECT_LT(closedAt.elapsed(), 5000);
    EXPECT_FALSE(FFmpegRunning());
    EXPECT_TRUE(messages.Shown.isEmpty()) << messages.Shown.value(0).Text.toStdString();
    EXPECT_FALSE(QFileInfo::exists(Path("stopped.mp4")));
    // Names beginning with a dot are hidden files, so they are listed only when asked for.
    EXPECT_EQ(QDir(dir_).entryList({"*.part*", ".~*"}, QDir::Files | QDir::Hidden), QStringList());
}

TEST(VideoToolCommands, MainWindowOpensTheVideoTools)
{
    NewAlbumModel();
    auto window = std::make_unique<TForm1>(QStringList{QStringLiteral("qzalbum")});
    QCoreApplication::processEvents();
    EXPECT_TRUE(window->N121->isVisible());
    // This entry is not visible, yet triggering it below must still open its form.
    EXPECT_FALSE(window->GIF1->isVisible());
    struct Case {
        std::function<void()> run;
        QString form;
    };
    const std::vector<Case> cases{
        {[&] { window->N121->trigger(); }, "Form81"},
        {[&] { window->GIF1->trigger(); }, "Form87"},
        // The hidden button still answers its signal.
        {[&] { emit window->ToolButton34->clicked(); }, "Form96"},
    };
    for (const Case& c : cases) {
        QString opened;
        // Queued before the command because the command blocks in the dialog's own event loop. The
        // timer fires inside that loop, notes the form's name and closes it, which lets run()
        // return. If no dialog opens, the name stays empty and the comparison fails.
        QTimer::singleShot(0, [&] {
            if (QWidget* modal = QApplication::activeModalWidget()) {
                opened = modal->objectName();
                modal->close();
            }
        });
        c.run();
        EXPECT_EQ(opened, c.form);
    }
    window.reset();
    NewAlbumModel();
}

// The cutter through a user's sequences: a video chosen, marks set, a second
// shorter video, a file that is no video, cuts into either format. After
// every step the field names the video chosen last, marks never stand past
// its end just after it was chosen, every cut lasts what was marked or is
// refused with a message before its name is asked, and the sources stay as
// they were.
struct ClipCutRun {
    struct Material {
        QString Dir = MakeTestDir(QStringLiteral("clipcutseq"));
        std::map<QString, int> LengthMs;  // by file name; the text has none
        Material()
        {
            // The seconds serve twice: they set the length of the made clip and, times 1000, the
            // length that the marks are compared with.
            for (const auto& [name, seconds] : {std::pair{"long.avi", 6}, std::pair{"short.avi", 2}}) {
                EXPECT_TRUE(MakeWithFFmpeg({"-f", "lavfi", "-i", QStringLiteral("testsrc=s=64x48:r=10:d=%1").arg(seconds),
                                            "-c:v", "mpeg4"},
                                           Dir + "/" + name));
                LengthMs[name] = seconds * 1000;
            }
            EXPECT_TRUE(WriteTestFile(Dir + "/text.avi", QByteArray("no video, only words\n").repeated(100)));
        }
    };
    static const Material& Files()
    {
        // Built at first use and kept, so the clips are encoded once for all sequences, and not at
        // all when the test is skipped.
        static const Material material;
        return material;
    }

    TUserSequence& seq;
    ScriptedMessages messages;
    // Initialised before the constructor's body replaces the chooser, so this holds the earlier
    // one for the destructor to put back.
    TChooseFileProc saved = VideoDialogChooseFile();
    QString openAnswer, saveAnswer;
    // Counts the questions for a file to write, which shows whether a refusal came before or after
    // the name was asked.
    int savesAsked = 0;
    TForm81 form;
    QString out = MakeTestDir(QStringLiteral("clipcutseqout"));
    // A copy of all source files taken at the start; every later check compares with it.
    QByteArray sources = SourceBytes();
    QString chosen;
    // True from choosing a good video until the marks are next set or a cut is made. Just in that
    // time must the end mark lie within the video, since a user may afterwards set it anywhere.
    bool justChosen = false;
    int cuts = 0;
    QStringList written;

    explicit ClipCutRun(TUserSequence& sequence) : seq(sequence)
    {
        // The function refers to this object, so the object must stay where it is until its
        // destructor has put the earlier chooser back.
        VideoDialogChooseFile() = [this](bool save, const QString&, const QString&) {
            if (!save)
                return openAnswer;
            ++savesAsked;
            return saveAnswer;
        };
    }
    ~ClipCutRun() { VideoDialogChooseFile() = saved; }

    static QByteArray SourceBytes()
    {
        QByteArray all;
        for (const char* name : {"long.avi", "short.avi", "text.avi"})
            all += ReadTestFile(Files().Dir + "/" + name);
        return all;
    }
    // Needs a chosen video: the lookup throws for an empty name or one without a length, so
    // callers test chosen first.
    int ChosenLength() const { return Files().LengthMs.at(QFileInfo(chosen).fileName()); }

    // The moves a sequence is made of. Each one acts on the form as a user would, judges what is
    // particular to it, and returns a short text telling what it did.
    std::vector<TUserStep> Steps()
    {
        static const std::vector<int> marks{0, 1, 2, 3, 5, 6, 7, 12};
        return {
            {"Browse", 2, {},
             [this] {
                 const QString name = seq.PickOf(std::vector<QString>{"long.avi", "short.avi", "text.avi"});
                 const qsizetype before = messages.Shown.size();
                 openAnswer = Files().Dir + "/" + name;
                 form.Button1->click();
                 // After the text file chosen keeps its old value, so the check that follows
                 // demands that the form still shows the last good video.
                 justChosen = name != "text.avi";
                 if (justChosen)
                     chosen = openAnswer;
                 else if (messages.Shown.size() != before + 1
                          || !messages.Shown.back().Text.startsWith("Unsupported video file!\n" + openAnswer + ": "))
                     seq.Broken("the file that is no video was not refused by name");
                 return name;
             }},
            SetMarkStep("set the start", seq, form.SpinEdit1, marks, justChosen),
            SetMarkStep("set the end", seq, form.SpinEdit2, marks, justChosen),
            {"mark a span", 3, {},
             [this] {
                 justChosen = false;
                 const int start = seq.PickOf(std::vector<int>{0, 1, 2, 3, 5});
                 form.SpinEdit1->setValue(start);
                 // The marks can reach 5 + 7 = 12, well past both clips, so refused spans come up
                 // as well as good ones. The returned text reads the boxes back and so tells what
                 // they really hold.
                 form.SpinEdit2->setValue(start + seq.PickOf(std::vector<int>{1, 2, 4, 7}));
                 return QStringLiteral("%1-%2").arg(form.SpinEdit1->value()).arg(form.SpinEdit2->value());
             }},
            {"Cut the clips", 3, {},
             [this] {
                 justChosen = false;
                 const bool mp4 = seq.Pick(2) == 0;
                 const int start = form.SpinEdit1->value(), end = form.SpinEdit2->value();
                 // Worked out before the command runs, so the expectation does not depend on what
                 // the form does.
                 const bool fits = !chosen.isEmpty() && MarksFit(start, end, ChosenLength());
                 const QString name = QStringLiteral("cut%1").arg(++cuts) + (mp4 ? ".mp4" : ".avi");
                 const QString file = out + "/" + name;
                 // Where a refusal is expected the answer is empty, so a form that asks all the
                 // same writes no file and is caught by the count.
                 saveAnswer = fits ? file : QString();
                 const int asked = savesAsked;
                 const qsizetype before = messages.Shown.size();
                 form.PopupMenu1->findChild<QAction*>(mp4 ? "MP4Video1" : "AVIVideo1")->trigger();
                 const QString said = messages.Shown.size() > before ? messages.Shown.back().Text : QString();
                 if (fits) {
                     if (said != "Complete.")
                         seq.Broken("a cut of marks inside the video said: " + said);
                     const double seconds = ProbeValue(file, "format=duration", "").toDouble();
                     // An end past the video counts as the video's end. For marks 1 to 3 in the
                     // long clip this is (min(3000, 6000) - 1000) / 1000 = 2 seconds.
                     const double want = (std::min(end * 1000, ChosenLength()) - start * 1000) / 1000.0;
                     if (std::abs(seconds - want) > 0.25)
                         seq.Broken(QStringLiteral("%1 lasts %2 s, not %3").arg(name).arg(seconds).arg(want));
                     // Added after a cut that said it was complete; the folder check after each
                     // step uses this list of files.
                     written << name;
                 } else if (savesAsked != asked || said.isEmpty()) {
                     seq.Broken("marks outside the video were not refused before the name was asked: " + said);
                 } else if (!chosen.isEmpty() && start < end
                            && said != QStringLiteral("Start and end points can not be greater than the length of "
                                                      "the original video (%1)!")
                                           .arg(TForm81::GetPostionString(ChosenLength()))) {
                     // The exact wording is asked for only with a video chosen and the marks in
                     // order. With no video, or with reversed or equal marks, another message is
                     // right and any text will do.
                     seq.Broken("marks past the end were refused with: " + said);
                 }
                 return QStringLiteral("%1-%2 into %3").arg(start).arg(end).arg(name);
             }},
        };
    }

    // Runs after every step. An empty result means that all is well; otherwise the text names the
    // first condition that no longer holds.
    QString Check()
    {
        if (form.Edit1->text() != chosen)
            return "the field names " + form.Edit1->text() + ", not the chosen video " + chosen;
        if (!chosen.isEmpty() && form.Reader.VideoFileName != chosen)
            return "the preview shows " + form.Reader.VideoFileName + ", not the chosen video";
        // The length is rounded to the nearest whole second, as the mark is one: 2000 ms gives
        // (2000 + 500) / 1000 = 2.
        if (justChosen && form.SpinEdit2->value() > (ChosenLength() + 500) / 1000)
            return QStringLiteral("the end mark %1 stands past the video's end").arg(form.SpinEdit2->value());
        if (SourceBytes() != sources)
            return "a source changed";
        return OutputFolderProblem(out, written);
    }
};

TEST(ClipCutSequence, MarksStayInsideTheVideoAndAGoodVideoStaysChosen)
{
    // Both requirements are tested before the first run is built, because building one already
    // encodes the clips.
    REQUIRE_FFMPEG();
    if (!QFileInfo::exists(ProgramFolder() + "libqzVR.so"))
        GTEST_SKIP() << "the video reader libraries are not beside the test program";
    RunSequences<ClipCutRun>(8, 16);
}

} // namespace
