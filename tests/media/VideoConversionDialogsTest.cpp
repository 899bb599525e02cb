#include "media/VideoConversionDialogs.h"

#include "media/FFmpegRunner.h"
#include "media/QzvVideo.h"
#include "platform/Folders.h"
#include "platform/MessageBox.h"
#include "platform/TickCount.h"
#include "tests/TestSupport.h"
#include "tests/media/VideoMusicTestSupport.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

class VideoConversionDialogsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        REQUIRE_FFMPEG();
        if (!QFileInfo::exists(ProgramFolder() + "libqzVR.so"))
            GTEST_SKIP() << "the video reader libraries are not beside the test program";
        dir_ = MakeTestDir("videodialogs");
        saved_ = VideoDialogChooseFile();
        VideoDialogChooseFile() = [this](bool save, const QString& proposed, const QString&) {
            (save ? proposedSaves_ : proposedOpens_).push_back(proposed);
            return chosen_;
        };
    }
    void TearDown() override
    {
        if (saved_)
            VideoDialogChooseFile() = saved_;
    }

    QString Path(const QString& name) const { return dir_ + "/" + name; }
    bool MakeClip(const QString& path, double seconds = 2)
    {
        return MakeWithFFmpeg({"-f", "lavfi", "-i", QString("testsrc=s=64x48:r=10:d=%1").arg(seconds), "-c:v", "mpeg4"},
                              path);
    }
    // A stand-in for the encoder: a shell script that finds its output
    // (its last argument) in out and runs body.
    bool WriteEncoder(const QByteArray& body)
    {
        const QString script = Path("encoder.sh");
        return WriteTestFile(script, "#!/bin/sh\nfor last; do :; done\nout=\"${last#file:}\"\n" + body)
               && QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    // A compression stopped by Exit: the earlier file stays whole, no part
    // file is left, and no "Completed." comes for the user's Exit to fall on.
    void ExpectStoppedWithTheEarlierFile(const TForm96& form, const ScriptedMessages& messages)
    {
        EXPECT_TRUE(form.isHidden());
        EXPECT_EQ(form.result(), QDialog::Rejected);
        EXPECT_TRUE(messages.Shown.isEmpty()) << messages.Shown.value(0).Text.toStdString();
        EXPECT_FALSE(FFmpegRunning());
        EXPECT_EQ(ReadTestFile(Path("earlier.mp4")), "earlier");
        EXPECT_EQ(QDir(dir_).entryList(QDir::Files | QDir::Hidden),
                  (QStringList{"clip.avi", "earlier.mp4", "encoder.sh"}));
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    }
    static QStringList Texts(const ScriptedMessages& messages)
    {
        QStringList texts;
        for (const ShownMessage& m : messages.Shown)
            texts << m.Text;
        return texts;
    }

    QString dir_;
    QString chosen_;
    QStringList proposedSaves_, proposedOpens_;
    TChooseFileProc saved_;
};

TEST_F(VideoConversionDialogsTest, QzvConversionDialogAcceptsOnlyAWrittenVideo)
{
    ASSERT_TRUE(MakeClip(Path("clip.avi")));
    ASSERT_TRUE(WriteTestFile(Path("earlier.qzv"), "earlier"));
    // A video named as a QZV, typed as its own output.
    ASSERT_TRUE(QFile::copy(Path("clip.avi"), Path("avi-named.qzv")));
    struct Case {
        QString source, target;
        int result;
        QStringList messages;
    };
    const std::vector<Case> cases{
        // The source's name typed is given the QZV's extension in place of
        // its own: the source stays, the QZV goes beside it.
        {Path("clip.avi"), Path("clip.avi"), QDialog::Accepted, {}},
        // The QZV's name typed as it stands replaces the earlier one.
        {Path("clip.avi"), Path("clip.qzv"), QDialog::Accepted, {}},
        {Path("clip.avi"), "", -1, {"Please enter a location after the file is converted to QZV."}},
        {Path("missing.avi"), Path("earlier.qzv"), QDialog::Rejected,
         {"Open source video file failed!\n" + Path("missing.avi") + ": No such file or directory"}},
        {Path("avi-named.qzv"), Path("avi-named.qzv"), -1, {"Target file can not be the same as the source file."}},
        {Path("clip.avi"), Path("none/clip.qzv"), -1,
         {"Failed to create QZV video files!\nCannot create the QZV file " + Path("none/clip.qzv")
          + ": No such file or directory"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target.toStdString());
        ScriptedMessages messages;
        TForm63 form;
        form.setResult(-1);
        form.Label3->setText(c.source);
        form.Edit1->setText(c.target);
        form.BitBtn1->click();
        EXPECT_EQ(form.result(), c.result);
        EXPECT_EQ(Texts(messages), c.messages);
        EXPECT_EQ(form.BitBtn1->text(), "&Start Convert");
        EXPECT_TRUE(form.BitBtn1->isEnabled());
    }
    EXPECT_GT(QFileInfo(Path("clip.qzv")).size(), 100);
    EXPECT_EQ(ReadTestFile(Path("earlier.qzv")), "earlier");
    EXPECT_GT(QFileInfo(Path("clip.avi")).size(), 1000);
}

// The conversion the wizard offers hands back the QZV as written: a name
// typed into its box with another extension gets the QZV's after it, so
// the package receives a QZV by its name.
TEST_F(VideoConversionDialogsTest, TheWizardsConversionHandsBackTheQzvAsWritten)
{
    ASSERT_TRUE(MakeClip(Path("clip.avi")));
    for (const auto& [typed, written] :
         {std::pair{"Video001.qzvn", "Video001.qzvn.qzv"}, {"party 17.12.2026", "party 17.12.2026.qzv"},
          {"clip.QZV", "clip.QZV"}}) {
        SCOPED_TRACE(typed);
        ScriptedMessages messages;
        OnNextModalWidget(
            [this, typed = QString::fromUtf8(typed)](QWidget* widget) {
                auto* form = qobject_cast<TForm63*>(widget);
                if (!form)
                    return false;
                form->Edit1->selectAll();
                QTest::keyClicks(form->Edit1, Path(typed));
                form->BitBtn1Click();
                if (form->isVisible())
                    form->reject();
                return true;
            },
            ModalTries);
        EXPECT_EQ(AskVideoConversion(nullptr, QStringLiteral("Background video:"), Path("clip.avi"), Path("clip.qzv")),
                  Path(written));
        EXPECT_TRUE(messages.Shown.isEmpty()) << Texts(messages).join(" | ").toStdString();
        TqzZipVideo video;
        EXPECT_TRUE(video.OpenVideo(Path(written))) << written;
    }
}

TEST_F(VideoConversionDialogsTest, StopEndsTheQzvConversionWithAShorterFinishedVideo)
{
    ASSERT_TRUE(MakeClip(Path("clip.avi")));
    ScriptedMessages messages;
    TForm63 form;
    form.Label3->setText(Path("clip.avi"));
    form.Edit1->setText(Path("stopped.qzv"));
    form.SpinEdit2->setValue(10);
    QString captionWhileRunning;
    // The button is enabled again after the first frame's pumping of events;
    // the stop comes at the second.
    QTimer::singleShot(0, &form, [&] {
        QTimer::singleShot(0, &form, [&] {
            captionWhileRunning = form.BitBtn1->text();
            form.BitBtn1->click();
        });
    });
    form.BitBtn1->click();
    EXPECT_EQ(captionWhileRunning, "&Stop");
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_TRUE(messages.Shown.isEmpty());
    TqzZipVideo video;
    ASSERT_TRUE(video.OpenVideo(Path("stopped.qzv")));
    video.BuildIndex();
    EXPECT_EQ(video.FrameCount, 2);
}

TEST_F(VideoConversionDialogsTest, GifDialogReportsCompletionOnlyAfterSuccess)
{
    ASSERT_TRUE(MakeWithFFmpeg({"-f", "lavfi", "-i", "testsrc=s=32x24:r=10:d=0.5"}, Path("anim.gif")));
    ASSERT_TRUE(WriteTestFile(Path("text-as.gif"), QByteArray(600, 't')));
    const QString refused = QStringLiteral("打开源GIF文件失败！无法转换及使用源GIF文件。\n");
    struct Case {
        QString gif, target;
        QStringList messages;
        bool asksTarget;  // a source refused is refused before the output is asked for
    };
    const std::vector<Case> cases{
        {Path("anim.gif"), Path("anim.qzv"), {"转换已完成。"}, true},
        {"", Path("x.qzv"), {"请选择要转换的GIF动画文件。"}, false},
        {Path("missing.gif"), Path("x.qzv"), {refused + Path("missing.gif") + ": No such file or directory"}, false},
        {Path("text-as.gif"), Path("x.qzv"), {refused + Path("text-as.gif") + ": it is not a GIF animation"}, false},
        {Path("anim.gif"), Path("none/anim.qzv"),
         {"创建QZV视频文件失败！请检查存放QZV文件的磁盘是否可写，以及磁盘剩余空间是否充足。\nCannot create the QZV file "
          + Path("none/anim.qzv") + ": No such file or directory"},
         true},
        // Cancelling the save dialog does nothing.
        {Path("anim.gif"), "", {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target.toStdString());
        ScriptedMessages messages;
        TForm87 form;
        bool closed = false;
        QObject::connect(&form, &QDialog::finished, &form, [&closed] { closed = true; });
        form.Edit1->setText(c.gif);
        chosen_ = c.target;
        proposedSaves_.clear();
        form.BitBtn1->click();
        EXPECT_EQ(Texts(messages), c.messages);
        EXPECT_EQ(proposedSaves_.size(), c.asksTarget ? 1 : 0);
        // The tool stays open with the source the user chose.
        EXPECT_FALSE(closed);
        EXPECT_EQ(form.Edit1->text(), c.gif);
        EXPECT_TRUE(form.BitBtn1->isEnabled());
    }
    EXPECT_GT(QFileInfo(Path("anim.qzv")).size(), 100);
    EXPECT_FALSE(QFileInfo::exists(Path("x.qzv")));
}

TEST_F(VideoConversionDialogsTest, CompressWritesH264BesideAndRenames)
{
    ASSERT_TRUE(MakeClip(Path("clip.avi")));
    ASSERT_TRUE(WriteTestFile(Path("earlier.mp4"), "earlier"));
    ASSERT_TRUE(WriteTestFile(Path("junk.avi"), QByteArray(3000, 'j')));
    struct Case {
        QString source, target;
        QStringList messages;
    };
    const std::vector<Case> cases{
        {Path("clip.avi"), Path("small.mp4"), {"Completed."}},
        {Path("missing.avi"), Path("x.mp4"), {"Please select video photo album file."}},
        {Path("clip.avi"), Path("CLIP.avi").toLower(), {"Compressed files cannot be same as the original file!"}},
        {Path("junk.avi"), Path("earlier.mp4"),
         {"Failed to open the video file!\n" + Path("junk.avi") + ": it holds no video the program reads"}},
    };
    const ScopedUmask mask(022);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target.toStdString());
        ScriptedMessages messages;
        TForm96 form;
        form.Edit1->setText(c.source);
        chosen_ = c.target;
        form.BitBtn1->click();
        EXPECT_EQ(Texts(messages), c.messages);
        EXPECT_TRUE(form.BitBtn1->isEnabled());
    }
    // Readable as any file the user writes, not private to the owner.
    EXPECT_EQ(FilePermissions(Path("small.mp4")), 0644u);
    EXPECT_EQ(ProbeValue(Path("small.mp4"), "stream=codec_name", "v:0"), "h264");
    EXPECT_NEAR(ProbeValue(Path("small.mp4"), "format=duration", "").toDouble(), 2.0, 0.2);
    EXPECT_EQ(ReadTestFile(Path("earlier.mp4")), "earlier");
    // Nothing partial is left beside the outputs.
    EXPECT_EQ(QDir(dir_).entryList({"*.part*"}, QDir::Files), QStringList());
    EXPECT_EQ(proposedSaves_.value(0), Path("clip_Compressed.avi"));

    struct Name {
        QString source, proposed;
    };
    for (const Name& n : std::vector<Name>{{"/v/clip.wmv", "/v/clip_Compressed.avi"},
                                           {"/v/clip.MP4", "/v/clip_Compressed.mp4"},
                                           {"/v/a.b.mov", "/v/a.b_Compressed.mov"},
                                           {"/v/clip.flv", "/v/clip_Compressed.avi"}})
        EXPECT_EQ(TForm96::ProposedName(n.source), n.proposed);
}

TEST_F(VideoConversionDialogsTest, AFailedCompressionLeavesTheEarlierFileWhole)
{
    ASSERT_TRUE(MakeClip(Path("clip.avi")));
    ASSERT_TRUE(WriteTestFile(Path("earlier.mp4"), "earlier"));
    const QString savedPath = FFmpegPath;
    // A program that fails at once stands in for a conversion that breaks.
    ASSERT_TRUE(WriteTestFile(Path("fail.sh"), "#!/bin/sh\nexit 1\n"));
    QFile::setPermissions(Path("fail.sh"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    ScriptedMessages messages;
    TForm96 form;
    FFmpegPath = Path("fail.sh");
    form.Edit1->setText(Path("clip.avi"));
    chosen_ = Path("earlier.mp4");
    form.BitBtn1->click();
    FFmpegPath = savedPath;
    // The runner's text and the file that was not made.
    EXPECT_EQ(Texts(messages), QStringList{"Error: " + FFmpegFailedText + "\nCannot write the file " + Path("earlier.mp4")});
    EXPECT_EQ(ReadTestFile(Path("earlier.mp4")), "earlier");
    EXPECT_EQ(QDir(dir_).entryList({"*.part*"}, QDir::Files), QStringList());
}

// Closing a conversion dialog while it works stops the work: the QZV
// conversion (Esc after its first frame) writes nothing, the H.264
// compression (the title bar while the program runs) stops the program and
// removes its part file; an earlier file of the name stays, nothing is said.
TEST_F(VideoConversionDialogsTest, ClosingTheDialogStopsTheConversionAndWritesNothing)
{
    ASSERT_TRUE(MakeClip(Path("long.avi"), 600));
    {
        SCOPED_TRACE("QZV conversion");
        ASSERT_TRUE(WriteTestFile(Path("earlier.qzv"), "earlier"));
        ScriptedMessages messages;
        TForm63 form;
        form.Label3->setText(Path("long.avi"));
        form.Edit1->setText(Path("earlier.qzv"));
        form.show();
        bool closed = false;
        QTimer::singleShot(0, &form, [&] {
            closed = form.BitBtn1->text() == "&Stop";
            QTest::keyClick(&form, Qt::Key_Escape);
        });
        form.BitBtn1->click();
        ASSERT_TRUE(closed) << "the conversion must still be running when the dialog closes";
        EXPECT_TRUE(form.isHidden());
        EXPECT_EQ(form.result(), QDialog::Rejected);
        EXPECT_TRUE(messages.Shown.isEmpty()) << messages.Shown.value(0).Text.toStdString();
        EXPECT_EQ(ReadTestFile(Path("earlier.qzv")), "earlier");
    }
    {
        SCOPED_TRACE("H.264 compression");
        ASSERT_TRUE(WriteTestFile(Path("earlier.mp4"), "earlier"));
        ScriptedMessages messages;
        TForm96 form;
        form.Edit1->setText(Path("long.avi"));
        chosen_ = Path("earlier.mp4");
        form.show();
        QElapsedTimer closedAt;
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, &form, [&] {
            if (!closedAt.isValid() && FFmpegRunning() && FFmpegMaxTime > 1) {
                closedAt.start();
                form.close();
            }
        });
        watch.start(20);
        form.BitBtn1->click();
        ASSERT_TRUE(closedAt.isValid()) << "the program must still be running when the dialog closes";
        EXPECT_LT(closedAt.elapsed(), 5000);
        EXPECT_FALSE(FFmpegRunning());
        EXPECT_TRUE(form.isHidden());
        EXPECT_TRUE(messages.Shown.isEmpty()) << messages.Shown.value(0).Text.toStdString();
        EXPECT_EQ(ReadTestFile(Path("earlier.mp4")), "earlier");
    }
    EXPECT_EQ(QDir(dir_).entryList(QDir::Files | QDir::Hidden),
              (QStringList{"earlier.mp4", "earlier.qzv", "long.avi"}));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// Exit clicked while the encoder writes its last frames: the click waits in
// the queue between two of the run's message pumps (they come at most every
// two seconds), and the program ends before the next. The click still stops
// the compression: the earlier file stays whole, no part file is left, and no
// "Completed." comes for the user's Exit to fall on.
TEST_F(VideoConversionDialogsTest, ExitClickedAsTheEncoderEndsStopsTheCompression)
{
    ASSERT_TRUE(MakeClip(Path("clip.avi")));
    ASSERT_TRUE(WriteTestFile(Path("earlier.mp4"), "earlier"));
    // The encoder: many progress lines, its output, then the last line, at
    // 1.9 s, and its end.
    ASSERT_TRUE(WriteEncoder("i=10\n"
                             "while [ $i -le 160 ]; do\n"
                             "  printf 'size=       1kB time=00:00:01.%03d bitrate=   8.0kbits/s\\r' $((i * 5))\n"
                             "  sleep 0.01\n"
                             "  i=$((i + 1))\n"
                             "done\n"
                             "printf data > \"$out\"\n"
                             "printf 'size=       1kB time=00:00:01.900 bitrate=   8.0kbits/s\\r'\n"));
    const QString savedPath = FFmpegPath;
    ScriptedMessages messages;
    TForm96 form;
    FFmpegPath = Path("encoder.sh");
    form.Edit1->setText(Path("clip.avi"));
    chosen_ = Path("earlier.mp4");
    form.show();
    bool clicked = false;
    QObject::connect(form.PB, &QProgressBar::valueChanged, &form, [&](int value) {
        if (value != 1900 || clicked)
            return;
        clicked = true;
        QMetaObject::invokeMethod(form.BitBtn2, &QPushButton::click, Qt::QueuedConnection);
        // The progress report's own pump is not due now.
        LastProcessMessagesTick = GetTickCount();
    });
    form.BitBtn1->click();
    FFmpegPath = savedPath;
    ASSERT_TRUE(clicked) << "the encoder's last line was not shown";
    ExpectStoppedWithTheEarlierFile(form, messages);
}

// Exit clicked after the encoder has ended, before its video has taken the
// chosen name (the click reaches the window only then, as on a machine whose
// window lags behind): the compression stops there. The earlier file stays
// whole, nothing is left beside it, and no "Completed." follows.
TEST_F(VideoConversionDialogsTest, ExitClickedAfterTheEncoderEndedKeepsTheEarlierFile)
{
    ASSERT_TRUE(MakeClip(Path("clip.avi")));
    ASSERT_TRUE(WriteTestFile(Path("earlier.mp4"), "earlier"));
    // The encoder: its progress, its output, and its end.
    ASSERT_TRUE(WriteEncoder("printf 'size=       1kB time=00:00:01.000 bitrate=   8.0kbits/s\\r'\n"
                             "printf data > \"$out\"\n"
                             "printf 'size=       1kB time=00:00:01.900 bitrate=   8.0kbits/s\\r'\n"));
    const QString savedPath = FFmpegPath;
    ScriptedMessages messages;
    TForm96 form;
    FFmpegPath = Path("encoder.sh");
    form.Edit1->setText(Path("clip.avi"));
    chosen_ = Path("earlier.mp4");
    form.show();
    // Looks at every turn of the window's events: once the encoder has
    // ended and while the compression has not yet returned, Exit is clicked.
    bool compressing = false, clicked = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, &form, [&] {
        if (!compressing || clicked || FFmpegRunning() || FFmpegMaxTime < 1.9)
            return;
        clicked = true;
        form.BitBtn2->click();
    });
    watch.start(0);
    compressing = true;
    form.BitBtn1->click();
    compressing = false;
    watch.stop();
    FFmpegPath = savedPath;
    ASSERT_TRUE(clicked) << "the window heard nothing between the encoder's end and the video taking its name";
    ExpectStoppedWithTheEarlierFile(form, messages);
}

// Exit clicked at any moment of a long compression, on a busy machine, acts
// within the encoder's next few lines: not at the next progress report that
// lets the window breathe (they do so at most every two seconds).
TEST_F(VideoConversionDialogsTest, ExitActsPromptlyOnABusyMachine)
{
    ASSERT_TRUE(MakeClip(Path("clip.avi"), 30));
    ASSERT_TRUE(WriteTestFile(Path("earlier.mp4"), "earlier"));
    // The encoder: a progress line every 10 ms for half a minute, then its
    // output.
    ASSERT_TRUE(WriteEncoder("i=0\n"
                             "while [ $i -lt 3000 ]; do\n"
                             "  printf 'size=       1kB time=%d.%02d bitrate=   8.0kbits/s\\r' $((i / 100)) $((i % 100))\n"
                             "  sleep 0.01\n"
                             "  i=$((i + 1))\n"
                             "done\n"
                             "printf data > \"$out\"\n"));
    const QString savedPath = FFmpegPath;
    ScriptedMessages messages;
    TForm96 form;
    FFmpegPath = Path("encoder.sh");
    form.Edit1->setText(Path("clip.avi"));
    chosen_ = Path("earlier.mp4");
    form.show();
    // Busy threads on every core, as other programs keep a shared machine busy.
    std::atomic<bool> done{false};
    std::vector<std::thread> busy;
    for (unsigned i = 0; i < std::max(2u, std::thread::hardware_concurrency()); ++i)
        busy.emplace_back([&done] {
            volatile unsigned long spin = 0;
            while (!done.load(std::memory_order_relaxed))
                spin = spin + 1;
        });
    // Three seconds into the run (hundreds of the encoder's lines) the user
    // clicks Exit: the click waits in the queue until the window looks.
    bool pressed = false;
    QElapsedTimer pressedAt;
    QObject::connect(form.PB, &QProgressBar::valueChanged, &form, [&](int value) {
        if (value < 3000 || pressed)
            return;
        pressed = true;
        pressedAt.start();
        QMetaObject::invokeMethod(form.BitBtn2, &QPushButton::click, Qt::QueuedConnection);
        // The progress report's own look at the window is not due now.
        LastProcessMessagesTick = GetTickCount();
    });
    form.BitBtn1->click();
    const qint64 took = pressed ? pressedAt.elapsed() : -1;
    done = true;
    for (std::thread& t : busy)
        t.join();
    FFmpegPath = savedPath;
    ASSERT_TRUE(pressed) << "the encoder ended before Exit was clicked";
    // Well under the two seconds between progress reports' looks, and many
    // times the encoder's own wait for its next line.
    EXPECT_LT(took, ProgressPumpInterval - 500);
    ExpectStoppedWithTheEarlierFile(form, messages);
}

} // namespace
