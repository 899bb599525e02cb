// A tool closed around the moment its work ends, in seeded sequences of
// steps: while it works, just after its output took its name (the click
// reaching the window before the end or after it), or after its own end
// message. The window closes when, and only when, it is closed; an output is
// then either the older one with its older files beside it, or the new one
// with every file beside it new, and one message says that the work had ended
// and which files it kept. No end message of the tool's own takes the click.
#include "media/KaraokeLyrics.h"
#include "media/LrcLyrics.h"
#include "media/SoundTools.h"
#include "media/TForm15.h"
#include "media/TForm16.h"
#include "media/TForm42.h"
#include "media/TForm48.h"
#include "media/TForm55.h"
#include "media/TqzWaveMix.h"
#include "media/VideoConversionDialogs.h"
#include "media/WaveMix.h"
#include "platform/Folders.h"
#include "platform/MessageBox.h"
#include "platform/OutputStop.h"
#include "tests/media/VideoMusicTestSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <functional>
#include <memory>
#include <random>

#include <sys/syscall.h>
#include <unistd.h>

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
    QString EndText;  // the tool's own message at its end
    // Makes the tool's window and gives the button that closes it (none:
    // the title bar).
    std::function<QPushButton*(std::unique_ptr<QDialog>& dialog)> Make;
    // Starts its work into target: on a worker, or on the window's own
    // thread, returning once it is over.
    std::function<void(QDialog& dialog, const QString& target)> Go;
    // Why target is no whole output of the tool; "" when it is one.
    std::function<QString(const QString& target)> Problem = WrittenSoundProblem;
};

// When the Close comes.
enum class TMoment {
    Working,          // while the work runs, at a percent of its bar
    NamedClickFirst,  // just after the output took its name; the click reaches the window before the end
    NamedEndFirst,    // just after it too; the end reaches the window before the click
    AfterEnd,         // after the tool's own end message
};
const char* const MomentNames[] = {"while working", "named, click first", "named, end first", "after the end"};

// Runs an action on the window's thread as it handles its events, queued
// with a priority among them as input and a worker's end are.
class TQueued : public QObject {
public:
    static void Post(std::function<void()> act, int priority)
    {
        static TQueued* queue = new TQueued;
        QCoreApplication::postEvent(queue, new TAct(std::move(act)), priority);
    }

private:
    struct TAct : QEvent {
        explicit TAct(std::function<void()> a) : QEvent(QEvent::User), Act(std::move(a)) {}
        std::function<void()> Act;
    };
    bool event(QEvent* e) override
    {
        if (e->type() != QEvent::User)
            return QObject::event(e);
        static_cast<TAct*>(e)->Act();
        return true;
    }
};

// Waits, without handling a single event of the window's, for done.
bool WaitWithoutEvents(const std::function<bool()>& done)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > 10 * WaitLimitMs)
            return false;
        QThread::msleep(1);
    }
    return true;
}

// The moment an output takes its name, seen from the thread that renames
// it. A worker waits there until the window's thread has stopped handling
// events, so that the test places the click before or after the worker's end
// among them; the window's own thread queues the click at once, and sees it
// first when it next handles its events.
class TNamedWatch {
public:
    TNamedWatch(const QString& dir, std::function<void()> click) : Dir(dir), Click(std::move(click))
    {
        OutputNamedWatch = [this](const QString& output) {
            // A part written beside the output is not the output.
            if (QFileInfo(output).absolutePath() != Dir || QFileInfo(output).fileName().startsWith(u'.') || Named)
                return;
            if (QThread::currentThread() == QCoreApplication::instance()->thread()) {
                Named = true;
                TQueued::Post(Click, Qt::NormalEventPriority);
                return;
            }
            ++InWatch;
            Worker = long(syscall(SYS_gettid));
            Named = true;
            WaitWithoutEvents([this] { return Parked.load(); });
            --InWatch;
        };
    }
    // A worker still waiting (the test gave up) goes on before this goes.
    ~TNamedWatch()
    {
        Parked = true;
        WaitWithoutEvents([this] { return InWatch == 0; });
        OutputNamedWatch = nullptr;
    }

    // Once the output took its name (handling events until then): the click
    // queued before the worker's end (clickFirst) or after it.
    bool Press(bool clickFirst)
    {
        if (!WaitUntil([this] { return Named.load(); }, 10 * WaitLimitMs))
            return false;
        if (!Worker)
            return true;
        Parked = true;
        // The worker's end is queued once its thread is gone.
        const QString task = QStringLiteral("/proc/self/task/%1").arg(Worker.load());
        if (!WaitWithoutEvents([&] { return !QFileInfo::exists(task); }))
            return false;
        TQueued::Post(Click, clickFirst ? Qt::HighEventPriority : Qt::LowEventPriority);
        return true;
    }

private:
    QString Dir;
    std::function<void()> Click;
    std::atomic<bool> Named{false}, Parked{false};
    std::atomic<long> Worker{0};
    std::atomic<int> InWatch{0};
};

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

TEST(LateClose, ACloseAroundTheEndClosesTheWindowAndOneMessageTellsHowItEnded)
{
    REQUIRE_FFMPEG();
    const QString material = MakeTestDir(QStringLiteral("latematerial"));
    const QString mp3 = material + QStringLiteral("/song.mp3");
    ASSERT_TRUE(MakeTone(mp3, 30.0, 44100, 2, {QStringLiteral("-c:a"), QStringLiteral("libmp3lame")}));
    ASSERT_TRUE(WriteTestFile(material + QStringLiteral("/song.lrc"), "[ti:Song]\r\n[00:01.00]first line\r\n"));
    const QString wave = material + QStringLiteral("/tone.wav");
    ASSERT_TRUE(MakeTone(wave, 10.0));
    ASSERT_TRUE(WriteTestFile(material + QStringLiteral("/tone.lrc"), "[00:02.00]a tone\r\n"));
    const QString clip = material + QStringLiteral("/clip.avi");
    ASSERT_TRUE(MakeWithFFmpeg({"-f", "lavfi", "-i", "testsrc=s=64x48:r=10:d=3", "-c:v", "mpeg4"}, clip));
    const bool videoReaders = QFileInfo::exists(ProgramFolder() + QStringLiteral("libqzVR.so"));
    QString compressed;
    const TChooseFileProc savedChooser = VideoDialogChooseFile();
    VideoDialogChooseFile() = [&compressed](bool, const QString&, const QString&) { return compressed; };

    // The mixer's rows: a sound with LRC lyrics. The mix's LRC file is new,
    // and a karaoke file of its name is taken away, lest it be read for the
    // mix's lyrics. It has no close button: the title bar closes it.
    const auto mixer = [&](std::unique_ptr<QDialog>& dialog) {
        auto* form = new TqzWaveMix;
        dialog.reset(form);
        const QString working = material + QStringLiteral("/working.wav");
        QFile::remove(working);
        EXPECT_TRUE(QFile::copy(wave, working));
        TWaveMixPlacement placement;
        placement.StartText = QStringLiteral("0");
        QString error;
        EXPECT_TRUE(form->Session.AddSound(wave, working, {}, placement, error)) << error.toStdString();
        return static_cast<QPushButton*>(nullptr);
    };
    const std::vector<TBeside> mixLyrics{{QStringLiteral(".lrc"), OlderLyrics},
                                         {QStringLiteral(".qzklok"), OlderKaraoke, true}};
    const std::vector<TBeside> mergeLyrics{{QStringLiteral(".lrc"), OlderLyrics},
                                           {QStringLiteral(".qzklok"), OlderKaraoke}};
    std::vector<TLateCase> cases = {
        {"MP3 join", QStringLiteral("joined.mp3"), {{QStringLiteral(".lrc"), OlderLyrics}},
         QStringLiteral("文件已合并完成。"),
         [&](std::unique_ptr<QDialog>& dialog) {
             auto* form = new TForm16;
             dialog.reset(form);
             form->AddFiles({mp3, mp3});
             return form->Button7;
         },
         [](QDialog& dialog, const QString& target) { EXPECT_TRUE(static_cast<TForm16&>(dialog).MergeTo(target)); }},
        {"merge into MP3", QStringLiteral("merged.mp3"), mergeLyrics, QStringLiteral("Files have been merged."),
         [&](std::unique_ptr<QDialog>& dialog) {
             auto* form = new TForm42;
             dialog.reset(form);
             form->AddFiles({mp3, wave});
             return form->Button7;
         },
         [](QDialog& dialog, const QString& target) {
             EXPECT_TRUE(static_cast<TForm42&>(dialog).MergeTo(target, true));
         }},
        {"merge into WAV", QStringLiteral("merged.wav"), mergeLyrics, QStringLiteral("Files have been merged."),
         [&](std::unique_ptr<QDialog>& dialog) {
             auto* form = new TForm42;
             dialog.reset(form);
             form->AddFiles({wave, mp3});
             return form->Button7;
         },
         [](QDialog& dialog, const QString& target) {
             EXPECT_TRUE(static_cast<TForm42&>(dialog).MergeTo(target, false));
         }},
        {"mixer's WAV save", QStringLiteral("mix.wav"), mixLyrics, QStringLiteral("Sound files have been saved."), mixer,
         [](QDialog& dialog, const QString& target) {
             EXPECT_TRUE(static_cast<TqzWaveMix&>(dialog).SaveTo(target, false));
         }},
        // Mixed into a temporary WAV on a worker, then made an MP3 on the
        // window's thread.
        {"mixer's MP3 save", QStringLiteral("mix.mp3"), mixLyrics, QStringLiteral("Sound files have been saved."), mixer,
         [](QDialog& dialog, const QString& target) {
             EXPECT_TRUE(static_cast<TqzWaveMix&>(dialog).SaveTo(target, true));
         }},
        {"WAV join", QStringLiteral("joined.wav"), {}, QStringLiteral("文件合并完成。"),
         [&](std::unique_ptr<QDialog>& dialog) {
             auto* form = new TForm15;
             dialog.reset(form);
             form->AddFiles({wave, wave});
             return form->Button3;
         },
         [](QDialog& dialog, const QString& target) { EXPECT_TRUE(static_cast<TForm15&>(dialog).MergeTo(target)); }},
        // The converter and the cutter run on the window's thread; neither
        // has a close button.
        {"format conversion", QStringLiteral("converted.mp3"), {}, QStringLiteral("Music file format conversion is complete."),
         [&](std::unique_ptr<QDialog>& dialog) {
             auto* form = new TForm48;
             dialog.reset(form);
             form->Edit1->setText(wave);
             return static_cast<QPushButton*>(nullptr);
         },
         [](QDialog& dialog, const QString& target) { static_cast<TForm48&>(dialog).ConvertTo(1, target); }},
        {"music cut", QStringLiteral("cut.mp3"), {}, QStringLiteral("Complete."),
         [&](std::unique_ptr<QDialog>& dialog) {
             auto* form = new TForm55;
             dialog.reset(form);
             EXPECT_TRUE(form->OpenSource(mp3));
             form->SpinEdit1->setValue(2);
             form->SpinEdit2->setValue(25);
             return static_cast<QPushButton*>(nullptr);
         },
         [](QDialog& dialog, const QString& target) { static_cast<TForm55&>(dialog).CutTo(target); }},
    };
    // The encoder runs on the window's thread.
    if (videoReaders)
        cases.push_back(
            {"compressor", QStringLiteral("compressed.avi"), {}, QStringLiteral("Completed."),
             [&](std::unique_ptr<QDialog>& dialog) {
                 auto* form = new TForm96;
                 dialog.reset(form);
                 form->Edit1->setText(clip);
                 return form->BitBtn2;
             },
             [&](QDialog& dialog, const QString& target) {
                 compressed = target;
                 static_cast<TForm96&>(dialog).BitBtn1->click();
             },
             [](const QString& target) {
                 return ProbeValue(target, QStringLiteral("stream=codec_name"), QStringLiteral("v:0"))
                                == QLatin1String("h264")
                            ? QString()
                            : QStringLiteral("no H.264 video");
             }});
    else
        std::printf("The video reader libraries are not beside the test program: the compressor is not tried.\n");

    for (std::size_t tool = 0; tool < cases.size(); ++tool) {
        const TLateCase& c = cases[tool];
        // Every moment, and one more drawn, in an order drawn: the same
        // sequence on every run.
        std::mt19937 random(96 + unsigned(tool));
        std::vector<TMoment> moments{TMoment::Working, TMoment::NamedClickFirst, TMoment::NamedEndFirst,
                                     TMoment::AfterEnd};
        moments.push_back(TMoment(std::uniform_int_distribution<int>(0, 3)(random)));
        std::shuffle(moments.begin(), moments.end(), random);
        for (std::size_t step = 0; step < moments.size(); ++step) {
            const TMoment moment = moments[step];
            const int percent = std::uniform_int_distribution<int>(1, 99)(random);
            SCOPED_TRACE(QStringLiteral("%1, step %2: %3%4")
                             .arg(c.Tool)
                             .arg(step)
                             .arg(MomentNames[int(moment)])
                             .arg(moment == TMoment::Working ? QStringLiteral(" at %1 %").arg(percent) : QString())
                             .toStdString());
            const QString dir = MakeTestDir(QStringLiteral("lateclose"));
            const QString target = dir + QLatin1Char('/') + c.Name;
            const QString title = QFileInfo(target).completeBaseName();
            ASSERT_TRUE(WriteTestFile(target, OlderSound));
            for (const TBeside& b : c.Besides)
                ASSERT_TRUE(WriteTestFile(ChangeFileExt(target, b.Ext), b.Older));
            ScriptedMessages messages;
            // What the tool told, past the questions about the names it
            // replaces.
            const auto told = [&messages] {
                QStringList texts;
                for (const ShownMessage& m : messages.Shown)
                    if (m.Buttons == MsgButtons::Ok)
                        texts << m.Text;
                return texts;
            };
            std::unique_ptr<QDialog> dialog;
            const QPointer<QPushButton> close = c.Make(dialog);
            dialog->show();
            const QPointer<QDialog> window = dialog.get();
            // Clicked at most once; a click queued for a window gone since
            // does nothing.
            const auto closed = std::make_shared<bool>(false);
            const auto click = [closed, close, window, title = !close] {
                if (*closed || !window || window->isHidden())
                    return;
                *closed = true;
                if (title)
                    window->close();
                else if (close)
                    QTest::mouseClick(close, Qt::LeftButton);
            };
            if (moment == TMoment::Working) {
                auto* bar = window->findChild<QProgressBar*>();
                ASSERT_NE(bar, nullptr);
                QObject::connect(bar, &QProgressBar::valueChanged, window, [click, percent, bar](int value) {
                    if (value >= bar->minimum() + qint64(bar->maximum() - bar->minimum()) * percent / 100)
                        TQueued::Post(click, Qt::NormalEventPriority);
                });
            }
            {
                std::unique_ptr<TNamedWatch> watch;
                if (moment == TMoment::NamedClickFirst || moment == TMoment::NamedEndFirst)
                    watch = std::make_unique<TNamedWatch>(QFileInfo(target).absolutePath(), click);
                c.Go(*window, target);
                if (watch) {
                    ASSERT_TRUE(watch->Press(moment == TMoment::NamedClickFirst))
                        << "the output did not take its name";
                }
                ASSERT_TRUE(WaitUntil([&] { return window->isHidden() || !told().isEmpty(); }, 10 * WaitLimitMs))
                    << "the work neither ended nor stopped";
            }
            if (!*closed) {
                // The work ended with nobody closing the window: its own end
                // message, and the window stays until it is closed.
                EXPECT_NE(moment, TMoment::NamedClickFirst);
                EXPECT_NE(moment, TMoment::NamedEndFirst);
                ASSERT_EQ(told().join(" | ").toStdString(), c.EndText.toStdString());
                EXPECT_FALSE(window->isHidden());
                click();
            }
            EXPECT_TRUE(window->isHidden());
            EXPECT_EQ(window->result(), QDialog::Rejected);
            const bool ended = ReadTestFile(target) != OlderSound;
            if (moment == TMoment::NamedClickFirst || moment == TMoment::NamedEndFirst) {
                EXPECT_TRUE(ended);
            }
            if (ended) {
                // The new output, whole, with every file beside it new.
                EXPECT_EQ(c.Problem(target), QString());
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
            } else {
                // Stopped before its output took its name: every older file
                // stands.
                for (const TBeside& b : c.Besides)
                    EXPECT_EQ(ReadTestFile(ChangeFileExt(target, b.Ext)), b.Older) << b.Ext.toStdString();
            }
            EXPECT_EQ(LeftOvers(dir), QStringList());

            // One message: the tool's own at its end, or, for a Close after
            // the output took its name, that the work had ended and which
            // files it kept, once the closing is over; none for a stop.
            const bool endTold = moment == TMoment::AfterEnd || !*closed;
            if (ended && !endTold) {
                ASSERT_TRUE(WaitUntil([&] { return !told().isEmpty(); }))
                    << "nothing was said of the work that had ended";
            }
            QTest::qWait(50);
            if (endTold) {
                EXPECT_EQ(told().join(" | ").toStdString(), c.EndText.toStdString());
            } else if (!ended) {
                EXPECT_EQ(told().join(" | ").toStdString(), "");
            } else {
                ASSERT_EQ(told().size(), 1) << told().join(" | ").toStdString();
                const QString text = told().front();
                EXPECT_TRUE(text.startsWith(QStringLiteral(
                    "The work had already ended when it was closed, and its files are kept:\n")))
                    << text.toStdString();
                EXPECT_TRUE(text.contains(QDir::toNativeSeparators(target))) << text.toStdString();
                for (const TBeside& b : c.Besides)
                    EXPECT_EQ(text.contains(QDir::toNativeSeparators(ChangeFileExt(target, b.Ext))), !b.Removed)
                        << text.toStdString();
            }
            dialog.reset();
        }
    }
    VideoDialogChooseFile() = savedChooser;
}
