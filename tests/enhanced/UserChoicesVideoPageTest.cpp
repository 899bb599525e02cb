// The video page and its option dialogs as a user drives them: the choices
// are made on the page's controls and in the dialogs, the format is picked
// from the "Generate video..." menu, and the video written is read back with
// ffprobe.
#include "tests/enhanced/UserPathFixture.h"

#include "album/Settings.h"
#include "enhanced/AlbumVideoExport.h"
#include "gl/PlayClock.h"
#include "media/AviCompressorDialog.h"
#include "media/TForm47.h"
#include "media/TForm98.h"
#include "platform/ModalDialog.h"
#include "tests/media/VideoMusicTestSupport.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>

using UserChoicesReachTheOutput = UserPathTest;

namespace {

// Answers the MP4 options dialog with a size from its list and a frame rate,
// on a desktop of the given size.
std::function<void(QDialog&)> Mp4Options(const QString& size, const QString& fps, QSize desktop = QSize(1920, 1080))
{
    // The choices are captured by copy because this function has returned by the time the queued
    // answer runs, so references to its string arguments would no longer be valid.
    return [=](QDialog& dialog) {
        // Casting to a reference throws when some other dialog has opened, so the answer can't be
        // applied to the wrong one.
        auto& form = dynamic_cast<TForm47&>(dialog);
        form.ScreenSize = desktop;
        form.Cb1->setCurrentText(size);
        // Setting the text from code sends no activated signal, which Qt keeps for a user's own
        // pick, so the change handler is called directly here and after the frame rate.
        form.Cb1Change();
        form.Cb2->setCurrentText(fps);
        form.Cb2Change();
        form.BitBtn1->click();
    };
}

// The temporary files the exports register go when the test ends, as
// they go when the program ends, so later tests find the names free.
struct TempFilesOfTheTest {
    // This list is taken when the object is made, so the object has to be declared before the
    // first export; a file registered earlier than that is left alone.
    QStringList Before = TempFileList();
    ~TempFilesOfTheTest()
    {
        // The loop runs over its own copy of the list, so unregistering a file inside it can't
        // disturb the iteration.
        const QStringList now = TempFileList();
        for (const QString& file : now)
            if (!Before.contains(file, Qt::CaseInsensitive)) {
                // The result is ignored on purpose of order only: the name leaves the register
                // even when the file is already gone.
                QFile::remove(file);
                UnregisterTempFile(file);
            }
    }
};

// Reads the duration of the container, not of one stream. Text that is no number becomes 0, which
// then fails the comparison in the caller.
double Seconds(const QString& file)
{
    return ProbeValue(file, QStringLiteral("format=duration"), QString()).toDouble();
}

} // namespace

TEST_F(UserChoicesReachTheOutput, VideoPageAndAvi)
{
    REQUIRE_FFMPEG();
    // Declared ahead of the other locals so that it is destroyed after them, also when a failed
    // assertion returns early.
    const TempFilesOfTheTest tempFiles;

    // The video a command wrote, the save dialogs it opened and the dialogs
    // and messages it showed.
    struct Outcome {
        // The full path in the test folder, or empty when the case expects no file. When it is
        // set, the loop has already confirmed that the file exists before Check reads it.
        QString File;
        // Counts the dialogs of the export alone; those opened while the choices were being made
        // are taken out by the reset in the loop.
        int SaveDialogs = 0;
        QStringList Dialogs;
        QStringList Messages;
    };
    struct Case {
        const char* Name;
        // The user's choices on the page and the answers of the dialogs.
        std::function<void(TWizardPageVideo& page, ScriptedDialogs& dialogs)> Choose;
        // A pointer to a member rather than an action, because each OpenWizard builds a new form
        // and the actions of the old page go with it. The loop applies it to the page that is open
        // at the time of the export.
        QAction* TWizardPageVideo::* Format;
        // Names used up while the choices are made belong here too: the template case lists its
        // template first and its video second.
        QStringList SaveAs;  // the names typed into the save dialogs, in order
        QString Written;     // the file the video is expected in
        std::function<void(const Outcome&)> Check;
    };

    // Refilled from the case before its choices run, then consumed from the front, one name for
    // each save dialog.
    QStringList saveAs;
    int saveDialogs = 0;
    // Hooks of the wizard now open: the save dialogs take the case's names,
    // the renderer gives plain frames of the size the page set.
    const auto wire = [&] {
        // This replaces the hook that OpenWizard sets on each new form, so wire has to run again
        // after every OpenWizard, including the one inside the template case.
        form->ChooseSaveFile = [&](const QString&, const QString&, const QString&) {
            ++saveDialogs;
            // Once the names run out the dialog gives an empty name but is still counted, so a
            // surplus dialog shows up in the comparison of counts after the export.
            return saveAs.isEmpty() ? QString() : dir + '/' + saveAs.takeFirst();
        };
        // A file a template names that is not here is not looked for.
        form->LocateFile = [](const QString&, const QString&) { return QString(); };
        UsePlainFrames();
    };
    const auto tone = [&](const QString& name, double seconds) {
        const QString file = dir + '/' + name;
        // An ASSERT can't be used here, since it returns without a value and this lambda returns
        // the file name.
        EXPECT_TRUE(MakeTone(file, seconds));
        return file;
    };
    const auto chooseMusic = [](TWizardPageVideo& page, const QString& file) {
        page.Edit13->setText(file);
        page.CheckBox20->setChecked(true);
    };

    // Kept outside the table because the compressor's answer fills it during the export and the
    // case's check reads it afterwards.
    TAviCompressorOptions preselected;
    // A quality the dialog is not expected to propose: if the compressor never opens, the
    // comparison with 85 fails instead of passing on a default.
    preselected.Quality = -1;
    bool xvidOffered = false;
    // The expected codec depends on what the list offers where the test runs: Xvid when it is
    // there, Motion JPEG otherwise.
    for (const TAviCompressorInfo& info : AviCompressorList())
        xvidOffered = xvidOffered || info.Codec == TAviCodec::Mpeg4Xvid;

    // The lambdas in this table run in the loop below, not while the table is built, so dir and
    // form mean the folder and wizard of the current case.
    const Case cases[] = {
        {"the AVI options dialog sets the size, rate and sound; the compressor opens on the preselection",
         [&](TWizardPageVideo& page, ScriptedDialogs& dialogs) {
             chooseMusic(page, tone("song.mp3", 2));
             // What a disc export would have left behind.
             settings.SetValue(&TWizardSettings::SpinEdit9, 512);
             settings.SetValue(&TWizardSettings::SpinEdit10, 288);
             // Answers are queued in the order the dialogs open: the video options first, the
             // compressor second.
             dialogs.Queue([](QDialog& dialog) {
                 auto& form = dynamic_cast<TForm98&>(dialog);
                 form.ComboBox5->setCurrentText(QStringLiteral("320 x 240"));
                 form.ComboBox5Change();
                 form.Edit9->setText(QStringLiteral("10"));
                 form.ComboBox6->setCurrentText(QStringLiteral("PCM"));
                 form.ComboBox8->setCurrentText(QStringLiteral("22050 Hz"));
                 form.ComboBox9->setCurrentIndex(0);
                 form.BitBtn1->click();
             });
             dialogs.Queue([&](QDialog& dialog) {
                 auto& compressor = dynamic_cast<TAviCompressorDialog&>(dialog);
                 // The options are read before OK and nothing is changed, so they are what the
                 // page itself preselected.
                 preselected = compressor.Options();
                 compressor.OKBtn->click();
             });
         },
         &TWizardPageVideo::AVI1, {"holiday.avi"}, "holiday.avi",
         [&](const Outcome& o) {
             EXPECT_EQ(preselected.Codec, xvidOffered ? TAviCodec::Mpeg4Xvid : TAviCodec::Mjpeg);
             EXPECT_EQ(preselected.Quality, 85);
             EXPECT_EQ(ProbeValue(o.File, "stream=codec_name", "v:0"), xvidOffered ? "mpeg4" : "mjpeg");
             EXPECT_EQ(ProbeValue(o.File, "stream=width", "v:0"), "320");
             EXPECT_EQ(ProbeValue(o.File, "stream=height", "v:0"), "240");
             EXPECT_EQ(ProbeValue(o.File, "stream=r_frame_rate", "v:0"), "10/1");
             // With no stream named, the probe reads the sound; the video checks name v:0
             // explicitly.
             EXPECT_EQ(ProbeValue(o.File, "stream=codec_name"), "pcm_s16le");
             EXPECT_EQ(ProbeValue(o.File, "stream=sample_rate"), "22050");
             EXPECT_EQ(ProbeValue(o.File, "stream=channels"), "1");
         }},
        {"cancelling the AVI options dialog writes nothing and asks for no compressor",
         [&](TWizardPageVideo&, ScriptedDialogs& dialogs) {
             dialogs.Queue([](QDialog& dialog) { dynamic_cast<TForm98&>(dialog).BitBtn2->click(); });
         },
         &TWizardPageVideo::AVI1, {"holiday.avi"}, QString(),
         [&](const Outcome& o) {
             EXPECT_FALSE(QFileInfo::exists(dir + "/holiday.avi"));
             // Comparing the whole list proves that the compressor did not open after the cancel.
             // The loop still expects one save dialog for this case, although no file results.
             EXPECT_EQ(o.Dialogs, QStringList{"AVI video options"});
         }},
        {"a 4K MP4 beyond the desktop is accepted: the offscreen renderer draws it",
         [&](TWizardPageVideo&, ScriptedDialogs& dialogs) { dialogs.Queue(Mp4Options("3840 x 2160", "5")); },
         &TWizardPageVideo::MP41, {"big.mp4"}, "big.mp4",
         [&](const Outcome& o) {
             // Mp4Options assumes a desktop of 1920 x 1080 by default, so 3840 x 2160 is twice as
             // large in both directions and would be the case for a range message.
             for (const QString& text : o.Messages)
                 EXPECT_FALSE(text.contains("exceeds the range")) << text.toStdString();
             EXPECT_EQ(ProbeValue(o.File, "stream=width", "v:0"), "3840");
             EXPECT_EQ(ProbeValue(o.File, "stream=height", "v:0"), "2160");
             EXPECT_EQ(ProbeValue(o.File, "stream=r_frame_rate", "v:0"), "5/1");
         }},
        {"a name typed as CLIP.MP4 is written as typed",
         [&](TWizardPageVideo&, ScriptedDialogs& dialogs) { dialogs.Queue(Mp4Options("160 x 120", "5")); },
         &TWizardPageVideo::MP41, {"CLIP.MP4"}, "CLIP.MP4",
         [&](const Outcome& o) {
             EXPECT_FALSE(QFileInfo::exists(dir + "/CLIP.mp4"));
             EXPECT_EQ(ProbeValue(o.File, "stream=codec_name", "v:0"), "h264");
         }},
        {"another format's extension is replaced",
         [&](TWizardPageVideo&, ScriptedDialogs& dialogs) { dialogs.Queue(Mp4Options("160 x 120", "5")); },
         &TWizardPageVideo::MP41, {"clip.avi"}, "clip.mp4",
         [&](const Outcome& o) {
             EXPECT_FALSE(QFileInfo::exists(dir + "/clip.avi"));
             EXPECT_EQ(ProbeValue(o.File, "stream=width", "v:0"), "160");
         }},
        {"a drive without room for the video asks for another place before the music goes in",
         [&](TWizardPageVideo& page, ScriptedDialogs& dialogs) {
             chooseMusic(page, tone("song.mp3", 2));
             QDir(dir).mkpath("short");
             QDir(dir).mkpath("roomy");
             const QString shortDir = dir + "/short/";
             // Paths in the short folder have 10 bytes free, while others, the temporary folder
             // included, have 2 to the power of 40, so only the first destination runs short. The
             // folder name is captured by copy because the page keeps this hook after the local is
             // gone.
             page.Export.FreeBytes = [shortDir](const QString& path) -> std::int64_t {
                 return path.startsWith(shortDir) ? 10 : std::int64_t(1) << 40;
             };
             dialogs.Queue(Mp4Options("160 x 120", "5"));
         },
         &TWizardPageVideo::MP41, {"short/trip.mp4", "roomy/trip.mp4"}, "roomy/trip.mp4",
         [&](const Outcome& o) {
             // Exactly one refusal: the first name is turned down, the second is accepted, and the
             // loop expects two save dialogs to match.
             EXPECT_EQ(o.Messages.filter(QRegularExpression("^Not enough free disk space")).size(), 1)
                 << o.Messages.join(" | ").toStdString();
             EXPECT_TRUE(QDir(dir + "/short").entryList(QDir::Files).isEmpty());
             EXPECT_EQ(ProbeValue(o.File, "stream=codec_name", "v:0"), "h264");
             // The sound stream shows that the music was still added after the change of
             // destination.
             EXPECT_EQ(ProbeValue(o.File, "stream=codec_name"), "aac");
         }},
        {"a 16:9 window makes the discs 16:9 when the end page is left",
         [&](TWizardPageVideo&, ScriptedDialogs&) {
             // 1024 x 576 divided by 64 is 16 x 9, the window shape the disc is expected to take
             // over.
             settings.SetValue(&TWizardSettings::SpinEdit1, 1024);
             settings.SetValue(&TWizardSettings::SpinEdit2, 576);
             form->ShowPage(12);
             // Leaving the page through its button is the step under test; setting the window size
             // alone would not exercise it. Page 14 is the one that follows 12 here.
             form->NextButton(12)->click();
             EXPECT_EQ(form->CurrentPage(), 14);
         },
         &TWizardPageVideo::DVD1, {"disc.mpg"}, "disc.mpg",
         [&](const Outcome& o) {
             // DVD video is 720 wide in both shapes, so the width alone can't tell 16:9 from 4:3;
             // the display aspect ratio decides.
             EXPECT_EQ(ProbeValue(o.File, "stream=width", "v:0"), "720");
             EXPECT_EQ(ProbeValue(o.File, "stream=display_aspect_ratio", "v:0"), "16:9");
         }},
        {"music and length options saved in a template on the video page reach the next album's video",
         [&](TWizardPageVideo& page, ScriptedDialogs& dialogs) {
             // Four seconds of music against an album of one photo shown for one second, so an
             // extended video is easy to tell from one that is not.
             const QString music = tone("long.mp3", 4);
             chooseMusic(page, music);
             page.CheckBox22->setChecked(true);  // "Extend video by music"
             form->BitBtn75->click();            // "&Save Template"
             // A failed assertion only leaves this lambda; the loop looks for it after Choose and
             // ends the test there.
             ASSERT_TRUE(QFileInfo::exists(dir + "/keep.albumtemplet"));
             // The old form is destroyed here and the settings are reset, so page must not be used
             // below this line, and the values checked later can only come from the template.
             OpenWizard(TWizardMode::Video, 1, 160, 120, 1);
             wire();
             form->ChooseTemplet = [&](const QString&, const QString&, const QString&) {
                 return dir + "/keep.albumtemplet";
             };
             form->BitBtn5Click();
             TWizardPageVideo& loaded = *form->VideoPage;
             EXPECT_TRUE(loaded.CheckBox20->isChecked());
             EXPECT_EQ(loaded.ComboBox24->currentText(), music);
             EXPECT_TRUE(loaded.CheckBox22->isChecked());
             dialogs.Queue(Mp4Options("160 x 120", "5"));
         },
         &TWizardPageVideo::MP41, {"keep.albumtemplet", "songs.mp4"}, "songs.mp4",
         [&](const Outcome& o) {
             EXPECT_EQ(ProbeValue(o.File, "stream=codec_name"), "aac");
             EXPECT_NEAR(Seconds(o.File), 4.0, 0.5) << "the video lasts as long as the music";
         }},
    };

    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        OpenWizard(TWizardMode::Video, 1, 160, 120, 1);
        dir = MakeTestDir(QStringLiteral("video-page-choices"));
        saveAs = c.SaveAs;
        wire();
        // This hides the fixture's member of the same name, which is filled by Press; the test
        // clicks the export button directly and so has to collect the texts itself.
        ScriptedMessages messages;
        ScriptedDialogs dialogs;
        c.Choose(*form->VideoPage, dialogs);
        if (HasFatalFailure())
            return;
        saveDialogs = 0;
        // Fetched only after Choose, because the template case has replaced the wizard by then.
        TWizardPageVideo& page = *form->VideoPage;
        // Like the menu, the chooser fires the item it returns.
        page.ChooseVideoFormat = [&](QMenu*, const QPoint&) {
            QAction* item = page.*c.Format;
            item->trigger();
            return item;
        };
        // Drops what was shown while choosing, so that the check sees only the messages of the
        // export.
        messages.Shown.clear();
        // Names still unused set the expected number of save dialogs: the template case starts
        // with two and has one left, the case with the short drive still has both.
        const int namesLeft = int(saveAs.size());
        page.BitBtn67Click();
        Outcome outcome;
        outcome.File = c.Written.isEmpty() ? QString() : dir + '/' + c.Written;
        outcome.SaveDialogs = saveDialogs;
        outcome.Dialogs = dialogs.Shown;
        outcome.Messages = ShownTexts(messages);
        EXPECT_EQ(outcome.SaveDialogs, namesLeft) << "one save dialog for each name typed, none opening by itself";
        // A missing file is reported together with the messages shown, and the loop goes on to the
        // next case instead of probing nothing.
        if (!c.Written.isEmpty() && !QFileInfo::exists(outcome.File)) {
            ADD_FAILURE() << "no " << c.Written.toStdString() << ": " << outcome.Messages.join(" | ").toStdString();
            continue;
        }
        c.Check(outcome);
    }
}

// Every frame rate the custom MPG options offer gives a video of that rate,
// as long as the album: the MPEG-1 codes, and MPEG-2 video in the same
// program stream for the rates MPEG-1 has no code for.
TEST_F(UserChoicesReachTheOutput, CustomMpgIsWrittenAtEveryRateItsOptionsOffer)
{
    REQUIRE_FFMPEG();
    const TempFilesOfTheTest tempFiles;
    QStringList offered;
    // The number of rates is known only once the dialog has opened, so the first pass runs with an
    // empty list and the dialog's answer fills it. The assertion on the list after the export
    // keeps the loop from running forever if that never happens.
    for (int i = 0; offered.isEmpty() || i < offered.size(); ++i) {
        OpenWizard(TWizardMode::Video, 2, 160, 120, 1);
        UsePlainFrames();
        ScriptedDialogs dialogs;
        QString title;
        dialogs.Queue([&](QDialog& dialog) {
            auto& options = dynamic_cast<TForm47&>(dialog);
            title = options.windowTitle();
            // The list is read anew in each pass; without the clearing it would grow every time
            // and the loop would not end.
            offered.clear();
            for (int k = 0; k < options.Cb2->count(); ++k)
                offered << options.Cb2->itemText(k);
            options.Cb1->setCurrentText(QStringLiteral("320 x 240"));
            options.Cb1Change();
            // The same index picks the rate here and its text from the list below, so the video is
            // compared with the rate actually chosen.
            options.Cb2->setCurrentIndex(i);
            options.Cb2Change();
            options.BitBtn1->click();
        });
        // No options callback is passed, so the real dialog opens and takes the queued answer. The
        // title check further down confirms that this menu item leads to the MPG options.
        const QString file = ExportVideo([](TWizardPageVideo& page) { return page.FLV1; });
        ASSERT_FALSE(offered.isEmpty()) << "the options dialog did not open";
        const QString rate = offered.value(i);
        SCOPED_TRACE(rate.toStdString());
        EXPECT_EQ(title, QStringLiteral("MPG Video"));
        ASSERT_FALSE(file.isEmpty()) << messages.join(" | ").toStdString();
        QByteArray out;
        // The frames are counted by reading the whole stream, because an MPEG program stream
        // stores no frame count to look up.
        ASSERT_EQ(RunProgram(QStringLiteral("ffprobe"),
                             {"-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
                              "stream=codec_name,width,r_frame_rate,nb_read_frames", "-of", "default=nw=1", file},
                             &out),
                  0);
        const QString probed = QString::fromUtf8(out);
        // The line break is part of the match, so a longer value that merely begins with the
        // expected one is not accepted.
        EXPECT_TRUE(probed.contains("r_frame_rate=" + rate + "/1\n")) << out.constData();
        EXPECT_TRUE(probed.contains("width=320\n")) << out.constData();
        // At 25 the codec must be MPEG-1. For the other rates the shorter text matches MPEG-1 and
        // MPEG-2 video alike.
        EXPECT_TRUE(probed.contains(rate == "25" ? "codec_name=mpeg1video" : "codec_name=mpeg")) << out.constData();
        const int frames = form->VideoPage->VideoLength().FrameCount;
        EXPECT_GT(frames, 0);
        EXPECT_TRUE(probed.contains(QStringLiteral("nb_read_frames=%1\n").arg(frames))) << out.constData();
    }
    // Ensures that the one rate with a strict codec check was among those tried.
    EXPECT_TRUE(offered.contains("25"));
}

// What the user sets in "AVI video options" is what the AVI holds: the sound
// in the chosen codec, the video at the typed rate, a rate with a fraction
// included, and video and sound of the same length: the rate the renderer
// steps its clock by, the writer's rate, the frame count and the cut of the
// music all read the one "Fps:" text.
TEST_F(UserChoicesReachTheOutput, AviOptionsReachTheFileWithVideoAndSoundOfOneLength)
{
    REQUIRE_FFMPEG();
    const TempFilesOfTheTest tempFiles;
    struct Case {
        const char* Codec;  // "Audio Codec:"
        const char* Fps;    // "Fps:"
        const char* StreamCodec;
        const char* FrameRate;
    };
    // The typed rate and the probed fraction differ in form: 12.5 is 25/2, 30.0 is a plain 30/1,
    // and 29.97 becomes the broadcast rate 30000/1001, about 29.97003.
    const Case cases[] = {
        {"PCM", "10", "pcm_s16le", "10/1"},
        {"MP2", "12.5", "mp2", "25/2"},
        {"MP3", "30.0", "mp3", "30/1"},
        {"MP2", "29.97", "mp2", "30000/1001"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Codec) + " at " + c.Fps);
        OpenWizard(TWizardMode::Video, 2, 160, 120, 1);
        UsePlainFrames();
        TWizardPageVideo& page = *form->VideoPage;
        // Music longer than the album: "Remove excess music by video" cuts it.
        const QString music = dir + QStringLiteral("/long.mp3");
        ASSERT_TRUE(MakeTone(music, 9));
        page.Edit13->setText(music);
        page.CheckBox20->setChecked(true);
        // The cut to the video's length depends on this setting, so the test stops if a new wizard
        // does not have it on.
        ASSERT_TRUE(settings.CheckBox26);
        // The values are copied out while the loop is running, for use after the export. If the
        // hook is never called they stay 0 and the frame comparison fails.
        int loopRate = 0, loopFrames = 0;
        bool loopHundredths = false;
        page.Export.OnLoopStarted = [&](TAlbumVideoExport& loop) {
            loopRate = loop.FrameRate;
            loopHundredths = loop.FrameRateInHundredths;
            loopFrames = loop.ExportFrameCount;
        };
        ScriptedDialogs dialogs;
        dialogs.Queue([&](QDialog& dialog) {
            auto& options = dynamic_cast<TForm98&>(dialog);
            options.ComboBox5->setCurrentText(QStringLiteral("320 x 240"));
            options.ComboBox5Change();
            options.ComboBox6->setCurrentText(QString::fromLatin1(c.Codec));
            options.ComboBox8->setCurrentText(QStringLiteral("22050 Hz"));
            options.Edit9->setText(QString::fromLatin1(c.Fps));
            options.BitBtn1->click();
        });
        // Accepts the compressor as proposed; it opens after the options dialog, so its answer is
        // queued second.
        dialogs.Queue([](QDialog& dialog) { dynamic_cast<TAviCompressorDialog&>(dialog).OKBtn->click(); });
        const QString file = ExportVideo([](TWizardPageVideo& p) { return p.AVI1; });
        ASSERT_FALSE(file.isEmpty()) << messages.join(" | ").toStdString();
        EXPECT_FALSE(messages.filter(QStringLiteral("AVI video generated.")).isEmpty()) << messages.join(" | ").toStdString();

        EXPECT_EQ(ProbeValue(file, "stream=codec_name").toStdString(), c.StreamCodec);
        EXPECT_EQ(ProbeValue(file, "stream=sample_rate").toStdString(), "22050");
        EXPECT_EQ(ProbeValue(file, "stream=r_frame_rate", "v:0").toStdString(), c.FrameRate);
        const QStringList rate = ProbeValue(file, "stream=r_frame_rate", "v:0").split('/');
        // 30000/1001 gives about 29.97. A missing denominator reads as 0 and is raised to 1, so
        // the division can't fail; a missing numerator gives 0, which the assertion below catches.
        const double fps = rate.value(0).toDouble() / std::max(1.0, rate.value(1).toDouble());
        const int frames = ProbeValue(file, "stream=nb_frames", "v:0").toInt();
        ASSERT_GT(fps, 0);
        ASSERT_GT(frames, 0);
        // At 12.5 frames a second each frame lasts 80 ms, so 25 frames would make 2000 ms.
        const double videoMs = frames * 1000.0 / fps;
        const double frameMs = 1000.0 / fps;
        const int albumMs = page.VideoLength().VideoLengthMs;
        // One frame of tolerance, since a video can only end on a whole frame: 80 ms at 12.5,
        // about 33 ms at 30.
        EXPECT_NEAR(videoMs, albumMs, frameMs) << "the video shows the whole album";
        // Compressed sound also ends on whole blocks: an MP2 block of 1152 samples at 22050 Hz
        // lasts about 52 ms, so the sound gets a wider margin than the picture, 140 ms in all at
        // 12.5.
        EXPECT_NEAR(DecodedAudioMs(file), videoMs, frameMs + 60) << "the music is cut to the video";
        // The renderer's clock steps through the album at the same rate.
        EXPECT_EQ(loopFrames, frames);
        // Turns the loop's own frame count and rate back into a length; the flag tells whether
        // that rate is counted in hundredths, which a fractional rate needs to fit into an
        // integer.
        EXPECT_NEAR(TqzPlayClock::ExportFrameMs(loopFrames, loopRate, loopHundredths), videoMs, 1.0);
    }
}
