// Every output the program writes, in one list, each aimed through its own
// form (the command the user presses, with the name the user chose) at a place
// that cannot be written: the message comes from that output's writer and
// names the file and the system's reason, nothing is said to have been made,
// nothing is left in that place nor in the temporary folder, and the form
// stays open with the user's choices and its bar at rest.
#include "app/TForm1.h"
#include "album/AlbumModel.h"
#include "album/Settings.h"
#include "dialogs/TForm37.h"
#include "dialogs/TForm53.h"
#include "enhanced/EnhancedDocument.h"
#include "enhanced/EnhancedPackage.h"
#include "enhanced/WizardSettings.h"
#include "flashwizard/TForm43.h"
#include "media/AviCompressorDialog.h"
#include "media/KaraokeLyrics.h"
#include "media/SoundRecording.h"
#include "media/TForm11.h"
#include "media/TForm12.h"
#include "media/TForm14.h"
#include "media/TForm15.h"
#include "media/TForm16.h"
#include "media/TForm42.h"
#include "media/TForm48.h"
#include "media/TForm55.h"
#include "media/TForm57.h"
#include "media/TForm64.h"
#include "media/TForm73.h"
#include "media/TForm98.h"
#include "media/TqzWaveMix.h"
#include "media/VideoConversionDialogs.h"
#include "app/TForm81.h"
#include "platform/AudioRecorder.h"
#include "platform/Folders.h"
#include "platform/MessageBox.h"
#include "platform/OutputName.h"
#include "platform/ModalDialog.h"
#include "platform/WriteFailure.h"
#include "sceneforms/TForm74.h"
#include "slideshow/BookPackage.h"
#include "slideshow/TForm17.h"
#include "slideshow/TForm19.h"
#include "slideshow/TForm24.h"
#include "slideshow/TForm25.h"
#include "slideshow/TForm26.h"
#include "slideshow/TForm8.h"
#include "slideshow/WebAlbum.h"
#include "tests/TestSupport.h"
#include "tests/enhanced/AlbumPhotoFixtures.h"
#include "tests/media/LyricTestSupport.h"
#include "tests/media/VideoMusicTestSupport.h"
#include "tests/media/WriterProbe.h"
#include "tests/slideshow/SmallVideoOptions.h"
#include "wizard/TForm21.h"
#include "wizard/WizardPageVideo.h"

#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QStandardPaths>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <memory>
#include <vector>

// The writers' runs need the converter and the video reader libraries.
#define REQUIRE_WRITERS()                                                                                  \
    REQUIRE_FFMPEG();                                                                                      \
    if (!QFileInfo::exists(ProgramFolder() + "libqzVR.so"))                                                \
    GTEST_SKIP() << "the video reader libraries are not beside the test program"

namespace {

// One run of a writer: the forms and stand-ins it needs, the form whose
// choices must stay, and the command the user gives.
struct TRun {
    QString Target;    // the place the user names
    QString Material;  // a folder of the sounds, pictures and clips the run brings
    QWidget* Form = nullptr;
    std::function<void()> Command;

    template <typename T, typename... Args>
    T& Make(Args&&... args)
    {
        auto made = std::make_shared<T>(std::forward<Args>(args)...);
        keep_.push_back(made);
        return *made;
    }
    // What must live as long as the run, gone in the reverse order.
    void Keep(std::shared_ptr<void> thing) { keep_.push_back(std::move(thing)); }
    ~TRun()
    {
        while (!keep_.empty())
            keep_.pop_back();
    }

private:
    std::vector<std::shared_ptr<void>> keep_;
};

struct TWriterRow {
    TWriter Writer;
    const char* Name;     // the file the user names
    const char* OwnText;  // the writer's own words at the start of its message ({file}: the target)
    std::function<void(TRun&)> Prepare;
    // Controls the command itself sets on its way, as its steps ask; every
    // other choice of the user's stays as it was.
    QStringList Sets = {};
    // Answers to what is asked on the way (the book's "try again?").
    QList<MsgResult> Answers = {};
    // The sound recorder writes only with a sound input: it is driven on the
    // sine source of its own run.
    bool NeedsSoundInput = false;
    // What else the writer must have left as it was.
    std::function<void(TRun&)> After = {};
    // The older file of the user's that the output would replace, when it is
    // not the named file itself (a web album goes into a folder of its own
    // beside an older one).
    const char* Older = nullptr;
};

// ---- material -----------------------------------------------------------------------

QString Wave(const QString& folder, const QString& name, int ms)
{
    const QString file = folder + QLatin1Char('/') + name;
    EXPECT_TRUE(WriteTestFile(file, MakeTestWavBytes(ms)));
    return file;
}

QString Mp3(const QString& folder, const QString& name)
{
    const QString file = folder + QLatin1Char('/') + name;
    EXPECT_TRUE(WriteTestFile(file, MakeTestMp3Bytes(40)));
    return file;
}

QString Clip(const QString& folder)
{
    const QString file = folder + QStringLiteral("/clip.avi");
    EXPECT_TRUE(MakeWithFFmpeg({"-f", "lavfi", "-i", "testsrc=s=64x48:r=10:d=2", "-c:v", "mpeg4"}, file));
    return file;
}

TqzKLOKRcd OneKaraokeLine()
{
    TqzKLOKRcd rcd;
    TqzKLOKLineRcd line{};
    line.BeginTime = 1000;
    line.EndTime = 2000;
    line.Text = QStringLiteral("la");
    rcd.Lines.push_back(line);
    rcd.LineCount = 1;
    return rcd;
}

// An album of small photos of the sizes, named "Photo 1", "Photo 2", ...
void MakeAlbumOf(const std::vector<QSize>& sizes)
{
    NewAlbumModel();
    SetStartupHeaderDefaults(AlbumHeader);
    int i = 0;
    for (const QSize& size : sizes) {
        ++i;
        ASSERT_GE(AppendPhoto(SolidAlbumPhoto(size.width(), size.height(), QColor(30 * i, 90, 200 - 30 * i),
                                              QStringLiteral("Photo %1").arg(i))),
                  0);
    }
    AlbumHeader.PhotoCount = PhotoCount;
}

std::function<QString(const QString&, const QString&)> Answer2(const QString& target)
{
    return [target](const QString&, const QString&) { return target; };
}

std::function<QString(const QString&, const QString&, const QString&)> Answer3(const QString& target)
{
    return [target](const QString&, const QString&, const QString&) { return target; };
}

// Types the whole path into the next file dialog's name box and accepts it,
// as its Save button does. A folder dialog takes only a folder that is there:
// the path typed is taken as it stands, as a folder chosen a moment before
// it went away.
void TypeIntoNextFileDialog(const QString& path)
{
    OnNextModalWidget(
        [path](QWidget* widget) {
            auto* dialog = qobject_cast<QFileDialog*>(widget);
            if (!dialog)
                return false;
            dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(path);
            if (dialog->fileMode() == QFileDialog::Directory)
                static_cast<QDialog*>(dialog)->done(QDialog::Accepted);
            else
                static_cast<QDialog*>(dialog)->accept();
            // A name the dialog refuses leaves it open: the user cancels.
            if (dialog->isVisible())
                dialog->reject();
            return true;
        },
        ModalTries);
}

// ---- the writers' forms -------------------------------------------------------------

// The main window over two photos, the first one selected.
TForm1& MainWindow(TRun& run)
{
    auto& window = run.Make<TForm1>(QStringList{QStringLiteral("qzalbum")});
    QStringList files;
    for (int i = 0; i < 2; ++i) {
        files << run.Material + QStringLiteral("/photo%1.jpg").arg(i);
        EXPECT_TRUE(WriteTestFile(files.back(),
                                  SolidAlbumPhoto(120 + 10 * i, 90, QColor(200, 40 * i, 60), QString()).Photo));
    }
    window.AddFiles(files, true);
    window.LV2->setCurrentRow(0);
    window.LV2->item(0)->setSelected(true);
    run.Form = &window;
    return window;
}

// The slideshow wizard over a small album: a video of 160 x 120 at 25
// frames a second, with music, its formats' dialogs answered.
TForm8& Slideshow(TRun& run, int tag)
{
    MakeAlbumOf({QSize(160, 120), QSize(120, 160)});
    // One transition for every photo, not one drawn at random: every run
    // makes the same frames, so a video's size is known before it is made.
    AlbumHeader.TransitionMode = 21;
    auto& form = run.Make<TForm8>();
    form.Tag = tag;
    form.ReadAlbumSettings(false);
    form.ShowGeneratedFile = [](const QString& file) { ADD_FAILURE() << "shown as made: " << file.toStdString(); };
    form.ChooseSaveFile = Answer2(run.Target);
    run.Form = &form;
    if (tag != 2)
        return form;
    form.ApplyVideoDefaults();
    form.SpinEdit1->setValue(1);
    form.Cb7->setCurrentIndex(form.Cb7->count() - 1);
    form.Cb7Click();
    form.SpinEdit3->setValue(160);
    form.SpinEdit4->setValue(120);
    form.SpinEdit5->setValue(25);
    form.Ck15->setChecked(true);
    form.Edit13->setText(Wave(run.Material, QStringLiteral("music.wav"), 1500));
    form.ChooseAviCompressor = [](TqzAviClass& writer) {
        writer.CompressOptions.Codec = TAviCodec::Mjpeg;
        return true;
    };
    form.ChooseVideoOptions = SmallVideoOptions;
    return form;
}

// A slideshow video of the format the menu offers as action. Its frame size
// and rate are the format's or its options': the command sets them.
TWriterRow SlideshowVideoRow(TWriter writer, const char* name, QAction* TForm8::*action)
{
    return {writer, name, "Creating a video file: ",
            [action](TRun& run) {
                TForm8& form = Slideshow(run, 2);
                form.ChooseVideoFormat = [&form, action](QMenu*, const QPoint&) { return form.*action; };
                run.Command = [&form] { form.BitBtn9Click(); };
            },
            {QStringLiteral("Cb7"), QStringLiteral("SpinEdit3"), QStringLiteral("SpinEdit4"),
             QStringLiteral("SpinEdit5")}};
}

// The enhanced wizard of a mode over a small album, answering its save dialog
// with the run's target.
TForm21& Enhanced(TRun& run, TWizardMode mode)
{
    MakeAlbumOf({QSize(160, 120), QSize(160, 120)});
    auto& doc = run.Make<TEnhancedDocument>();
    doc.SetPhotos({QStringLiteral("Photo 1"), QStringLiteral("Photo 2")});
    for (TPlaybackRow& row : doc.LV1) {
        row.Duration = QStringLiteral("1 s");
        row.ShowTM = QStringLiteral("0.5 s");
        row.HideTM = QStringLiteral("0.5 s");
    }
    auto& settings = run.Make<TWizardSettings>();
    settings.ResetForMode(mode, ProgramFolder());
    settings.Edit1 = QStringLiteral("Autumn walk");
    settings.Ck12 = false;  // no background video to convert
    auto& form = run.Make<TForm21>();
    form.SetModel(&doc, &settings);
    form.ChooseSaveFile = Answer3(run.Target);
    form.ShowGeneratedFile = [](const QString& file) { ADD_FAILURE() << "shown as made: " << file.toStdString(); };
    form.OpenGeneratedFolder = [](const QString& file) { ADD_FAILURE() << "shown as made: " << file.toStdString(); };
    run.Form = &form;
    return form;
}

// Frames of one colour at the size asked.
class SolidSource : public TAlbumFrameSource {
public:
    bool Load(const QString&) override { return true; }
    bool RenderFrame(int, Bitmap& frame) override
    {
        frame = Bitmap(160, 120, PixelFormat::pf24bit);
        frame.Fill(RgbColor(30, 160, 60));
        return true;
    }
};

// An enhanced video of the format the video page's menu offers as action.
// Its frame size and rate are the format's or its options': the command sets
// them.
TWriterRow EnhancedVideoRow(TWriter writer, const char* name, QAction* TWizardPageVideo::*action)
{
    // The MPEG writer's words, or the AVI writer's.
    const char* ownText =
        action == &TWizardPageVideo::AVI1 ? "Creating a video file: " : "Failed to create a video file: ";
    const auto prepare = [action](TRun& run) {
        TForm21& form = Enhanced(run, TWizardMode::Video);
        TWizardPageVideo& page = *form.VideoPage;
        page.MakeFrameSource = [](const TFrameSourceRequest&) {
            return std::unique_ptr<TAlbumFrameSource>(std::make_unique<SolidSource>());
        };
        page.ChooseVideoOptions = [](TVideoOptionsKind kind, TVideoFileOptions& options, bool) {
            // A phone video takes only the sizes its codec knows.
            const bool phone = kind == TVideoOptionsKind::Phone3gp;
            options.Width = phone ? 176 : 160;
            options.Height = phone ? 144 : 120;
            options.Fps = 10;
            options.VideoKbps = 500;
            options.AudioKbps = 96;
            options.SampleRate = 44100;
            return true;
        };
        page.ChooseCompressor = [](TqzAviClass&, int& mergeMethod) {
            mergeMethod = 0;
            return true;
        };
        page.ChooseVideoFormat = [&page, action](QMenu*, const QPoint&) { return page.*action; };
        run.Command = [&page] {
            // The AVI's options are taken as the dialog offers them.
            ScriptedDialogs dialogs;
            dialogs.Queue([](QDialog& dialog) {
                if (auto* options = dynamic_cast<TForm98*>(&dialog))
                    options->BitBtn1->click();
            });
            page.BitBtn67Click();
        };
    };
    return {writer, name, ownText, prepare,
            {QStringLiteral("SpinEdit9"), QStringLiteral("SpinEdit10"), QStringLiteral("Edit9")}};
}

// A video-reading tool's file dialogs answered with chosen, for the run.
void AnswerVideoDialogs(TRun& run, const QString& chosen)
{
    auto saved = std::make_shared<TChooseFileProc>(VideoDialogChooseFile());
    run.Keep(std::shared_ptr<void>(nullptr, [saved](void*) { VideoDialogChooseFile() = *saved; }));
    VideoDialogChooseFile() = [chosen](bool, const QString&, const QString&) { return chosen; };
}

// The compressor dialog, when the run comes so far, accepted with the
// compressor it offers first.
void AcceptCompressorWhileRunning(TRun& run)
{
    auto running = std::make_shared<bool>(true);
    run.Keep(std::shared_ptr<void>(nullptr, [running](void*) { *running = false; }));
    OnNextModalWidget(
        [running](QWidget* widget) {
            // A run that ended leaves the dialogs of the next one alone.
            if (!*running)
                return true;
            auto* dialog = qobject_cast<TAviCompressorDialog*>(widget);
            if (dialog)
                dialog->OKBtn->click();
            return dialog != nullptr;
        },
        ModalTries);
}

template <typename Form>
Form& Tool(TRun& run)
{
    auto& form = run.Make<Form>();
    run.Form = &form;
    return form;
}

// A mix of one sound saved as WAV or MP3 through the tool's save command.
std::function<void(TRun&)> SoundMix(bool mp3)
{
    return [mp3](TRun& run) {
        auto& form = Tool<TqzWaveMix>(run);
        TWaveMixPlacement placement;
        placement.StartText = QStringLiteral("0");
        QString error;
        EXPECT_TRUE(form.Session.AddSound(Wave(run.Material, QStringLiteral("a.wav"), 500),
                                          Wave(run.Material, QStringLiteral("working.wav"), 500), {}, placement,
                                          error))
            << error.toStdString();
        run.Command = [&form, &run, mp3] {
            form.SaveTo(run.Target, mp3);
            EXPECT_TRUE(form.Worker->Wait());
        };
    };
}

// The generate page's status line no longer tells of a step of the build
// that failed.
void StatusAtRest(TRun& run)
{
    const auto* form = dynamic_cast<TForm21*>(run.Form);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->Label55->text(), QString());
}

// A WAV and an MP3 merged into one WAV or MP3.
std::function<void(TRun&)> MusicMerge(bool mp3)
{
    return [mp3](TRun& run) {
        auto& form = Tool<TForm42>(run);
        form.AddFiles({Wave(run.Material, QStringLiteral("a.wav"), 500), Mp3(run.Material, QStringLiteral("b.mp3"))});
        run.Command = [&form, &run, mp3] {
            form.MergeTo(run.Target, mp3);
            EXPECT_TRUE(form.Worker->Wait());
        };
    };
}

// ---- the list -------------------------------------------------------------------------

const std::vector<TWriterRow>& Writers()
{
    static const std::vector<TWriterRow> rows = {
        {TWriter::Album, "trip.qzalbum", "The album save file failed!",
         [](TRun& run) {
             TForm1& window = MainWindow(run);
             AlbumModified = true;
             run.Command = [&window, &run] {
                 TypeIntoNextFileDialog(run.Target);
                 window.SaveAsCommand();
             };
         },
         {},
         {},
         false,
         [](TRun&) { EXPECT_TRUE(AlbumModified) << "an album that was not saved stays unsaved"; }},
        {TWriter::PhotoFile, "one.jpg", "",
         [](TRun& run) {
             TForm1& window = MainWindow(run);
             run.Command = [&window, &run] {
                 TypeIntoNextFileDialog(run.Target);
                 window.S4Click();
             };
         }},
        {TWriter::PhotoFolder, "photos/photo0.jpg", "",
         [](TRun& run) {
             TForm1& window = MainWindow(run);
             run.Command = [&window, &run] {
                 TypeIntoNextFileDialog(QFileInfo(run.Target).path());
                 window.A8Click();
             };
         }},
        {TWriter::SlideshowExe, "show.exe", "Open file{file}Failed! Other software may file being in use",
         [](TRun& run) {
             TForm8& form = Slideshow(run, 0);
             run.Command = [&form] { form.BitBtn5Click(); };
         }},
        {TWriter::SlideshowScreensaver, "show.scr", "Open file{file}Failed! Other software may file being in use",
         [](TRun& run) {
             TForm8& form = Slideshow(run, 1);
             run.Command = [&form] { form.BitBtn5Click(); };
         }},
        SlideshowVideoRow(TWriter::SlideshowAvi, "show.avi", &TForm8::AVI1),
        SlideshowVideoRow(TWriter::SlideshowVcd, "show-vcd.mpg", &TForm8::VCD1),
        SlideshowVideoRow(TWriter::SlideshowSvcd, "show-svcd.mpg", &TForm8::SVCDVCD1),
        SlideshowVideoRow(TWriter::SlideshowDvd, "show-dvd.mpg", &TForm8::DVD1),
        SlideshowVideoRow(TWriter::SlideshowMpg, "show.mpg", &TForm8::MPG1),
        SlideshowVideoRow(TWriter::SlideshowMp4, "show.mp4", &TForm8::MP41),
        SlideshowVideoRow(TWriter::SlideshowWmv, "show.wmv", &TForm8::WMV1),
        SlideshowVideoRow(TWriter::SlideshowFlv, "show.flv", &TForm8::FLV1),
        SlideshowVideoRow(TWriter::Slideshow3gp, "show.3gp", &TForm8::N3GP1),
        {TWriter::TransitionSet, "effects.effset", "",
         [](TRun& run) {
             TForm8& form = Slideshow(run, 0);
             run.Command = [&form] { form.Button11Click(); };
         }},
        {TWriter::PanZoomAvi, "panzoom.avi", "创建视频文件：",
         [](TRun& run) {
             MakeAlbumOf({QSize(160, 120), QSize(120, 160)});
             auto& form = Tool<TForm26>(run);
             form.Cb7->setCurrentText(QStringLiteral("200 X 150"));
             form.Cb7Click();
             form.CheckBox1->setChecked(false);
             form.Ck15->setChecked(true);
             form.Edit13->setText(Wave(run.Material, QStringLiteral("music.wav"), 1500));
             form.ChooseSaveFile = Answer2(run.Target);
             form.ShowGeneratedFile = [](const QString& file) {
                 ADD_FAILURE() << "shown as made: " << file.toStdString();
             };
             run.Command = [&form, &run] {
                 AcceptCompressorWhileRunning(run);
                 form.BitBtn1Click();
             };
         }},
        {TWriter::EnhancedExe, "album.exe", "Open file{file}Failed! Other software may file being in use",
         [](TRun& run) {
             TForm21& form = Enhanced(run, TWizardMode::Exe);
             run.Command = [&form] { form.BitBtn55Click(); };
         },
         {},
         {},
         false,
         StatusAtRest},
        {TWriter::EnhancedScreensaver, "album.scr", "Open file{file}Failed! Other software may file being in use",
         [](TRun& run) {
             TForm21& form = Enhanced(run, TWizardMode::Screensaver);
             run.Command = [&form] { form.BitBtn55Click(); };
         },
         {},
         {},
         false,
         StatusAtRest},
        {TWriter::EnhancedTemplate, "trip.albumtemplet", "",
         [](TRun& run) {
             TForm21& form = Enhanced(run, TWizardMode::Exe);
             run.Command = [&form] { form.BitBtn53Click(); };
         }},
        EnhancedVideoRow(TWriter::EnhancedVcd, "album-vcd.mpg", &TWizardPageVideo::VCD1),
        EnhancedVideoRow(TWriter::EnhancedSvcd, "album-svcd.mpg", &TWizardPageVideo::SVCDVCD1),
        EnhancedVideoRow(TWriter::EnhancedDvd, "album-dvd.mpg", &TWizardPageVideo::DVD1),
        EnhancedVideoRow(TWriter::Enhanced3gp, "album.3gp", &TWizardPageVideo::N3GP1),
        EnhancedVideoRow(TWriter::EnhancedMp4, "album.mp4", &TWizardPageVideo::MP41),
        EnhancedVideoRow(TWriter::EnhancedWmv, "album.wmv", &TWizardPageVideo::WMV1),
        EnhancedVideoRow(TWriter::EnhancedMpg, "album.mpg", &TWizardPageVideo::FLV1),
        EnhancedVideoRow(TWriter::EnhancedMov, "album.mov", &TWizardPageVideo::MOV1),
        EnhancedVideoRow(TWriter::EnhancedAvi, "album.avi", &TWizardPageVideo::AVI1),
        {TWriter::SceneCombination, "scenes.qzalbumScenes", "Saving the scene settings failed: ",
         [](TRun& run) {
             auto& form = Tool<TForm74>(run);
             form.ChooseSaveFile = [&run] { return run.Target; };
             run.Command = [&form] { form.Label1Click(); };
         }},
        {TWriter::EmbellishmentStates, "states.dzzts", "",
         [](TRun& run) {
             TSprinkleDialogSetup setup;
             setup.ProgramFolder = run.Material + QLatin1Char('/');
             setup.PhotoCount = 2;
             setup.WindowWidth = 640;
             setup.WindowHeight = 480;
             auto& dialog = run.Make<TForm37>(setup);
             auto& wizard = run.Make<TForm53>(&dialog);
             dialog.Form53 = &wizard;
             wizard.Hooks.ChooseStateFile = [&run](QWidget*, bool, const QString&) { return run.Target; };
             run.Form = &wizard;
             run.Command = [&wizard] { wizard.Button4Click(); };
         }},
        {TWriter::FlashMovie, "album.swf", "写入Flash到文件失败！",
         [](TRun& run) {
             MakeAlbumOf({QSize(160, 120), QSize(120, 160)});
             auto& form = run.Make<TForm43>(nullptr, QStringList{QStringLiteral("a"), QStringLiteral("b")});
             form.Ck7->setChecked(false);
             form.CK8->setChecked(false);
             form.ChooseSaveFile = Answer3(run.Target);
             form.OpenPage = [](const QString& page) {
                 ADD_FAILURE() << "opened: " << page.toStdString();
                 return true;
             };
             run.Form = &form;
             run.Command = [&form] { form.BitBtn55Click(); };
         }},
        {TWriter::FlashTemplate, "flash.albumtemplet", "保存模板文件失败：",
         [](TRun& run) {
             MakeAlbumOf({QSize(160, 120), QSize(120, 160)});
             auto& form = run.Make<TForm43>(nullptr, QStringList{QStringLiteral("a"), QStringLiteral("b")});
             form.ChooseSaveFile = Answer3(run.Target);
             run.Form = &form;
             run.Command = [&form] { form.BitBtn53Click(); };
         }},
        {TWriter::WebAlbum, "albums", "生成相册发生意外错误！",
         [](TRun& run) {
             MakeAlbumOf({QSize(160, 120), QSize(120, 160)});
             auto& form = Tool<TForm19>(run);
             form.TemplateFolder = run.Material + QStringLiteral("/templates/");
             QDir().mkpath(form.TemplateFolder);
             TWebTemplateFile index;
             index.SubFolder = QStringLiteral("\\");
             index.FileName = QStringLiteral("index.htm");
             index.Contents = "<%title%>";
             TWebTemplateFile page = index;
             page.SubFolder = QStringLiteral("\\html\\");
             page.FileName = QStringLiteral("p.html");
             page.PerPhoto = true;
             EXPECT_TRUE(WriteTestFile(form.TemplateFolder + QStringLiteral("t.webtpt"),
                                       WriteWebTemplate({}, QByteArray(), {index, page})));
             form.uploadtempletlist();
             form.LVSelectItem();
             for (int i = 0; i < PhotoCount; ++i)
                 form.AddPhotoRow(Photos[static_cast<size_t>(i)].Name.Get(), QImage());
             form.ChooseFolder = [&run] { return run.Target; };
             form.OpenIndex = [](const QString& index) { ADD_FAILURE() << "opened: " << index.toStdString(); };
             run.Command = [&form] { form.BitBtn1Click(); };
         },
         {},
         {},
         false,
         {},
         // An older album stands in the folder the album would take; the new
         // one fails at its first photo, after its pages.
         "albums/网页相册/photos/0.jpg"},
        {TWriter::Book, "book.exe", "Open the destination file failed!",
         [](TRun& run) {
             MakeAlbumOf({QSize(160, 120), QSize(120, 160)});
             TBookWizardSettings first;
             first.SetDefaultFiles(ProgramFolder());
             first.WriteRegistry();
             auto& form = Tool<TForm17>(run);
             form.ChooseSaveFile = Answer2(run.Target);
             form.ShowGeneratedFile = [](const QString&) { ADD_FAILURE() << "a book that failed was shown"; };
             run.Command = [&form] { form.BitBtn5Click(); };
         },
         // A picture that is not there is not used, and its box shows so.
         {QStringLiteral("Cck1")},
         {MsgResult::Ok, MsgResult::No}},
        {TWriter::Jigsaw, "jigsaw.exe", "Generation game wrong!",
         [](TRun& run) {
             MakeAlbumOf({QSize(160, 120), QSize(120, 160)});
             auto& form = Tool<TForm25>(run);
             form.FillLevels({QStringLiteral("1"), QStringLiteral("2")}, {});
             form.ChooseSaveFile = Answer2(run.Target);
             run.Command = [&form] { form.BitBtn21Click(); };
         }},
        {TWriter::SpotGame, "spot.exe", "",
         [](TRun& run) {
             MakeAlbumOf({QSize(160, 120), QSize(120, 160)});  // large enough for a level
             auto& form = Tool<TForm24>(run);
             form.FillLevels({QStringLiteral("1"), QStringLiteral("2")}, {});
             form.ChooseSaveFile = Answer2(run.Target);
             run.Command = [&form] { form.BitBtn21Click(); };
         }},
        {TWriter::MusicMergeWav, "merged.wav", "", MusicMerge(false)},
        {TWriter::MusicMergeMp3, "merged.mp3", "", MusicMerge(true)},
        {TWriter::MusicCut, "clip.wav", "Error: ",
         [](TRun& run) {
             auto& form = Tool<TForm55>(run);
             EXPECT_TRUE(form.OpenSource(Wave(run.Material, QStringLiteral("a.wav"), 3000)));
             form.SpinEdit1->setValue(0);
             form.SpinEdit2->setValue(2);
             run.Command = [&form, &run] { form.CutTo(run.Target); };
         }},
        {TWriter::Mp3Join, "joined.mp3", "无法写入文件：",
         [](TRun& run) {
             auto& form = Tool<TForm16>(run);
             form.AddFiles({Mp3(run.Material, QStringLiteral("a.mp3")), Mp3(run.Material, QStringLiteral("b.mp3"))});
             run.Command = [&form, &run] {
                 form.MergeTo(run.Target);
                 EXPECT_TRUE(form.Worker->Wait());
             };
         }},
        {TWriter::WavJoin, "joined.wav", "",
         [](TRun& run) {
             auto& form = Tool<TForm15>(run);
             form.AddFiles({Wave(run.Material, QStringLiteral("a.wav"), 500),
                            Wave(run.Material, QStringLiteral("b.wav"), 500)});
             run.Command = [&form, &run] {
                 form.MergeTo(run.Target);
                 EXPECT_TRUE(form.findChild<TToolWorker*>()->Wait());
             };
         }},
        {TWriter::SoundMixWav, "mix.wav", "Error: ", SoundMix(false)},
        {TWriter::SoundMixMp3, "mix.mp3", "Error: ", SoundMix(true)},
        {TWriter::MusicFormat, "out.mp3", "Music file format conversion failed!",
         [](TRun& run) {
             auto& form = Tool<TForm48>(run);
             form.Edit1->setText(Wave(run.Material, QStringLiteral("a.wav"), 1000));
             run.Command = [&form, &run] { form.ConvertTo(1, run.Target); };
         }},
        {TWriter::SoundRecording, "", "Cannot write the file ",
         [](TRun& run) {
             auto& form = Tool<TForm12>(run);
             form.Cb->setCurrentIndex(RecordCd);
             // Files end at no byte, as on a full disk: the recording's
             // header cannot be written.
             run.Command = [&form] {
                 const FileSizeLimit full(0);
                 form.Button1Click();
             };
         },
         {},
         {},
         true},
        {TWriter::Mp3ToWav, "out.wav", "转换失败！",
         [](TRun& run) {
             auto& form = Tool<TForm11>(run);
             form.SetSource(Mp3(run.Material, QStringLiteral("a.mp3")));
             form.Edit2->setText(run.Target);
             run.Command = [&form] {
                 form.BitBtn1Click();
                 EXPECT_TRUE(form.findChild<TToolWorker*>()->Wait());
             };
         }},
        {TWriter::LyricFile, "song.lrc", "",
         [](TRun& run) {
             auto& form = Tool<TForm14>(run);
             form.Edit1->setText(QStringLiteral("Ann"));
             form.Edit2->setText(QStringLiteral("Song"));
             form.ChooseFile = [&run](QWidget*, const QString&, const QString&, bool, const QString&) {
                 return run.Target;
             };
             run.Command = [&form] { form.Button3Click(); };
         }},
        {TWriter::KaraokeFile, "song.qzklok", "",
         [](TRun& run) {
             auto& form = Tool<TForm57>(run);
             form.Doc = OneKaraokeLine();
             form.ChooseFile = [&run](QWidget*, const QString&, const QString&, bool, const QString&) {
                 return run.Target;
             };
             run.Command = [&form] { form.SaveClick(); };
         }},
        {TWriter::KaraokeToLrc, "song.lrc", "",
         [](TRun& run) {
             const QString karaoke = run.Material + QStringLiteral("/song.qzklok");
             EXPECT_TRUE(SaveKLOKFile(OneKaraokeLine(), karaoke));
             auto& form = Tool<TForm73>(run);
             form.Edit1->setText(karaoke);
             form.ChooseFile = [&run](QWidget*, const QString&, const QString&, bool, const QString&) {
                 return run.Target;
             };
             run.Command = [&form] { form.BitBtn2Click(); };
         }},
        {TWriter::EasyKaraoke, "song.qzklok", "",
         [](TRun& run) {
             auto& form = Tool<TForm64>(run);
             auto music = std::make_unique<FakeMusic>();
             FakeMusic* position = music.get();
             music->Len = 60000;
             form.SetMusic(std::move(music));
             auto tick = std::make_shared<std::uint32_t>(10000);
             run.Keep(tick);
             form.Ticks = [tick] { return *tick; };
             form.Edit1->setText(Wave(run.Material, QStringLiteral("song.wav"), 3000));
             form.Edit2->setText(QStringLiteral("Ann"));
             form.Memo1->setPlainText(QStringLiteral("la la\nlo lo"));
             form.NextClick();
             // Each line timed with ↓ while the music plays, then previewed.
             for (const auto& [key, ms] : {std::pair{TKaraokeKey::Space, 0}, std::pair{TKaraokeKey::Right, 1000},
                                           std::pair{TKaraokeKey::Down, 2000}, std::pair{TKaraokeKey::Down, 3000}}) {
                 position->Pos = ms;
                 *tick += 200;
                 form.TimingKey(key);
                 form.Timing.KeyUp();
             }
             form.Timer1Timer();
             form.NextClick();
             EXPECT_EQ(form.Step(), 2);
             form.ChooseFile = [&run](QWidget*, const QString&, const QString&, bool, const QString&) {
                 return run.Target;
             };
             run.Command = [&form] { form.SaveClick(); };
         }},
        {TWriter::ClipCutMp4, "part.mp4", "Error: ",
         [](TRun& run) {
             AnswerVideoDialogs(run, run.Target);
             auto& form = Tool<TForm81>(run);
             form.OpenSource(Clip(run.Material));
             form.SpinEdit2->setValue(1);
             run.Command = [&form] { form.PopupMenu1->findChild<QAction*>(QStringLiteral("MP4Video1"))->trigger(); };
         }},
        {TWriter::ClipCutAvi, "part.avi", "Error: ",
         [](TRun& run) {
             AnswerVideoDialogs(run, run.Target);
             auto& form = Tool<TForm81>(run);
             form.OpenSource(Clip(run.Material));
             form.SpinEdit2->setValue(1);
             run.Command = [&form] { form.PopupMenu1->findChild<QAction*>(QStringLiteral("AVIVideo1"))->trigger(); };
         }},
        {TWriter::VideoCompress, "small.mp4", "Error: ",
         [](TRun& run) {
             AnswerVideoDialogs(run, run.Target);
             auto& form = Tool<TForm96>(run);
             form.Edit1->setText(Clip(run.Material));
             run.Command = [&form] { form.BitBtn1Click(); };
         }},
        {TWriter::GifToQzv, "anim.qzv", "创建QZV视频文件失败！",
         [](TRun& run) {
             AnswerVideoDialogs(run, run.Target);
             const QString gif = run.Material + QStringLiteral("/anim.gif");
             EXPECT_TRUE(MakeWithFFmpeg({"-f", "lavfi", "-i", "testsrc=s=32x24:r=10:d=0.5"}, gif));
             auto& form = Tool<TForm87>(run);
             form.Edit1->setText(gif);
             run.Command = [&form] { form.BitBtn1Click(); };
         }},
        {TWriter::VideoToQzv, "clip.qzv", "Failed to create QZV video files!",
         [](TRun& run) {
             auto& form = Tool<TForm63>(run);
             form.Label3->setText(Clip(run.Material));
             form.Edit1->setText(run.Target);
             run.Command = [&form] { form.BitBtn1Click(); };
         }},
    };
    return rows;
}

// ---- what each run must leave ---------------------------------------------------------

// The choices a form shows: each control the user sets, each bar and each
// button.
QStringList Choices(const QWidget* form, const QStringList& sets)
{
    QStringList values;
    if (!form)
        return values;
    for (const QWidget* w : form->findChildren<QWidget*>()) {
        const QString name = w->objectName();
        if (!name.isEmpty() && sets.contains(name))
            continue;
        QString value;
        if (const auto* edit = qobject_cast<const QLineEdit*>(w)) {
            // The line of a spin box or a combo box is that control's.
            if (qobject_cast<const QAbstractSpinBox*>(w->parentWidget())
                || qobject_cast<const QComboBox*>(w->parentWidget()))
                continue;
            value = edit->text();
        } else if (const auto* spin = qobject_cast<const QAbstractSpinBox*>(w)) {
            value = spin->text();
        } else if (const auto* box = qobject_cast<const QCheckBox*>(w)) {
            value = box->isChecked() ? QStringLiteral("on") : QStringLiteral("off");
        } else if (const auto* radio = qobject_cast<const QRadioButton*>(w)) {
            value = radio->isChecked() ? QStringLiteral("on") : QStringLiteral("off");
        } else if (const auto* combo = qobject_cast<const QComboBox*>(w)) {
            value = combo->currentText();
        } else if (const auto* text = qobject_cast<const QPlainTextEdit*>(w)) {
            value = text->toPlainText();
        } else if (const auto* bar = qobject_cast<const QProgressBar*>(w)) {
            // A bar never moved and one set back to its start are both at rest.
            value = bar->value() <= bar->minimum() ? QStringLiteral("at rest") : QString::number(bar->value());
        } else if (const auto* button = qobject_cast<const QPushButton*>(w)) {
            // Buttons come back as they were: enabled, with their own caption.
            value = button->text() + (button->isEnabled() ? QString() : QStringLiteral(" (disabled)"));
        } else {
            continue;
        }
        values << QStringLiteral("%1 %2 = %3").arg(QLatin1String(w->metaObject()->className()), name, value);
    }
    return values;
}

// Every file below the temporary folders, with its size.
QStringList TempFiles()
{
    QStringList files;
    QString temp;
    GetTempFolder(temp);
    for (const QString& root : {QDir::tempPath(), temp}) {
        QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString file = it.next();
            const QString entry = file + QStringLiteral(" ") + QString::number(QFileInfo(file).size());
            if (!files.contains(entry))
                files << entry;
        }
    }
    files.sort();
    return files;
}

// A writer as a trace names it: its place in the list and the file its row
// names.
std::string Named(TWriter writer)
{
    std::string name = "writer " + std::to_string(static_cast<int>(writer));
    for (const TWriterRow& row : Writers())
        if (row.Writer == writer)
            return name + " (" + (*row.Name ? row.Name : "the recording") + ")";
    return name;
}

// What differs between two lists: what went and what came.
std::string Difference(const QStringList& before, const QStringList& after)
{
    QStringList lines;
    for (const QString& entry : before)
        if (!after.contains(entry))
            lines << QStringLiteral("- ") + entry;
    for (const QString& entry : after)
        if (!before.contains(entry))
            lines << QStringLiteral("+ ") + entry;
    return lines.join(QLatin1Char('\n')).toStdString();
}

// Where a run aims its writer: the folder the user names the file in, and the
// name.
struct TPlace {
    QString Dir;
    QString Target;
};

// The writer of row run once through its form at place; check reads what the
// place holds afterwards. Files written by the command end at limit bytes
// when it is not 0, as on a disk that fills.
void RunWriterAt(const TWriterRow& row, const TPlace& place, unsigned long long limit, bool ownText,
                 const std::function<void(const QString& message)>& check)
{
    TRun run;
    run.Material = MakeTestDir(QStringLiteral("material"));
    run.Target = place.Target;
    {
        ScriptedMessages preparing;
        row.Prepare(run);
        EXPECT_TRUE(preparing.Shown.isEmpty()) << ShownTexts(preparing).join(QStringLiteral(" | ")).toStdString();
    }
    ASSERT_TRUE(run.Command) << "the row gives the command";
    const QStringList choices = Choices(run.Form, row.Sets);
    bool closed = false;
    if (auto* dialog = qobject_cast<QDialog*>(run.Form))
        QObject::connect(dialog, &QDialog::finished, dialog, [&closed] { closed = true; });
    const QStringList tempBefore = TempFiles();

    ScriptedMessages messages;
    for (const MsgResult answer : row.Answers)
        messages.Queue(answer);
    if (limit > 0) {
        const FileSizeLimit full(limit);
        run.Command();
    } else {
        run.Command();
    }

    const QString all = ShownTexts(messages).join(QStringLiteral(" | "));
    QStringList fromWriter;
    for (const ShownMessage& m : messages.Shown) {
        EXPECT_TRUE(m.Writer == -1 || m.Writer == static_cast<int>(row.Writer))
            << "from another writer: " << Named(static_cast<TWriter>(m.Writer));
        EXPECT_NE(m.Icon, MsgIcon::Information) << "said to have been made: " << m.Text.toStdString();
        // Its question before replacing the older file under a name it made
        // is no failure.
        if (m.Writer == static_cast<int>(row.Writer) && m.Buttons != MsgButtons::YesNo) {
            EXPECT_EQ(m.Icon, MsgIcon::Error);
            fromWriter << m.Text;
        }
    }
    ASSERT_EQ(fromWriter.size(), 1) << all.toStdString();
    const QString& message = fromWriter[0];
    if (ownText)
        EXPECT_TRUE(message.startsWith(QString::fromUtf8(row.OwnText).replace(QStringLiteral("{file}"), run.Target)))
            << message.toStdString();
    check(message);
    // The program's temporary files of the run are gone with it.
    const QStringList tempAfter = TempFiles();
    EXPECT_TRUE(tempAfter == tempBefore) << Difference(tempBefore, tempAfter);
    EXPECT_FALSE(closed) << "the form closed after the failure";
    const QStringList choicesAfter = Choices(run.Form, row.Sets);
    EXPECT_TRUE(choicesAfter == choices) << "the user's choices and the bars after the failure:\n"
                                         << Difference(choices, choicesAfter);
    if (row.After)
        row.After(run);
}

// A place that takes no file at all.
void RunWriter(const TWriterRow& row)
{
    SCOPED_TRACE(Named(row.Writer));
    TPlace place;
    place.Dir = MakeTestDir(QStringLiteral("unwritable"));
    place.Target = *row.Name ? UnwritableTarget(place.Dir, QString::fromLatin1(row.Name)) : QString();
    RunWriterAt(row, place, 0, true, [&place](const QString& message) {
        if (!place.Target.isEmpty())
            ExpectWriteFailureNamed(message, place.Dir, place.Target);
        else  // the recorder names the file it could not write in the temporary folder
            EXPECT_TRUE(message.contains(SystemReason(EFBIG))) << message.toStdString();
    });
}

// ---- a disk that fills midway ---------------------------------------------------------

// Every file below folder, with its bytes' checksum, sorted.
QStringList FilesBelow(const QString& folder)
{
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        files << QDir(folder).relativeFilePath(file) + QStringLiteral(" ") +
                     QString::number(qHash(ReadTestFile(file)));
    }
    files.sort();
    return files;
}

// The older file of the user's under the output's name.
QString OlderName(const TWriterRow& row)
{
    return QString::fromUtf8(row.Older ? row.Older : row.Name);
}

// The writer of row run through its form onto a disk that fills while it
// writes: its files end at half the size its output has when it is
// written whole (learned by a first run into a folder with room), so it gets
// past its first bytes and fails before it is done. An older file of the
// user's stands under the output's name: it stays whole, nothing else is left
// beside it nor in the temporary folder, and the message names the file and
// the system's reason.
void RunWriterMidway(const TWriterRow& row)
{
    SCOPED_TRACE(Named(row.Writer));
    unsigned long long whole = 0;
    {
        const QString dir = MakeTestDir(QStringLiteral("room"));
        TRun run;
        run.Material = MakeTestDir(QStringLiteral("material"));
        run.Target = dir + QLatin1Char('/') + QString::fromUtf8(row.Name);
        QDir().mkpath(QFileInfo(run.Target).path());
        // The forms are set to tell of a success as a fault: here it is none.
        testing::TestPartResultArray ignored;
        {
            const testing::ScopedFakeTestPartResultReporter quiet(
                testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &ignored);
            ScriptedMessages messages;
            for (const MsgResult answer : row.Answers)
                messages.Queue(answer);
            row.Prepare(run);
            if (run.Command)
                run.Command();
        }
        whole = static_cast<unsigned long long>(QFileInfo(dir + QLatin1Char('/') + OlderName(row)).size());
        ASSERT_GE(whole, 2u) << "the output written whole into a folder with room: "
                             << FilesBelow(dir).join(QStringLiteral(", ")).toStdString();
    }
    // The save dialogs open where they did before that run.
    ForgetSaveFolders();
    TPlace place;
    place.Dir = MakeTestDir(QStringLiteral("filling"));
    place.Target = place.Dir + QLatin1Char('/') + QString::fromUtf8(row.Name);
    const QString older = place.Dir + QLatin1Char('/') + OlderName(row);
    QDir().mkpath(QFileInfo(older).path());
    ASSERT_TRUE(WriteTestFile(older, QByteArrayLiteral("the user's older file, kept whole\n")));
    const QStringList before = FilesBelow(place.Dir);
    // A writer's own words for a write that fails midway may differ from
    // those for a file it cannot make.
    RunWriterAt(row, place, whole / 2, false, [&place, &before](const QString& message) {
        EXPECT_TRUE(message.contains(QDir::toNativeSeparators(place.Target))) << message.toStdString();
        EXPECT_TRUE(message.contains(SystemReason(EFBIG))) << message.toStdString();
        const QStringList after = FilesBelow(place.Dir);
        EXPECT_TRUE(after == before) << "the older file and what is beside it:\n" << Difference(before, after);
    });
}

// ---- a source refused before the output's name -----------------------------------------

// Bytes of text under a name that promises sound, video, a GIF or karaoke.
const QByteArray NotWhatItsNameSays = QByteArray("This is a text file, not what its name says.\n").repeated(60);

// A source that is there but cannot be read as what its name says.
QString TextNamedAs(TRun& run, const QString& name)
{
    const QString file = run.Material + QLatin1Char('/') + name;
    EXPECT_TRUE(WriteTestFile(file, NotWhatItsNameSays));
    return file;
}

// A tool that reads a source, prepared with one it cannot read (run.Target
// names it), and the command that would ask for the output's name.
struct TSourceRow {
    TWriter Writer;
    std::function<void(TRun&)> Prepare;
    // The message gives the reason after the file.
    bool Reason = true;
};

// The video tools' file dialogs: an open dialog is no part of these runs, a
// save dialog is counted and cancelled.
void CountVideoSaveDialogs(TRun& run, const std::shared_ptr<int>& asked)
{
    auto saved = std::make_shared<TChooseFileProc>(VideoDialogChooseFile());
    run.Keep(std::shared_ptr<void>(nullptr, [saved](void*) { VideoDialogChooseFile() = *saved; }));
    VideoDialogChooseFile() = [asked](bool save, const QString&, const QString&) {
        if (save)
            ++*asked;
        else
            ADD_FAILURE() << "an open dialog came";
        return QString();
    };
}

// The toolkit's save dialog, when one comes during the run, counted and
// cancelled.
void CountFileDialogs(TRun& run, const std::shared_ptr<int>& asked)
{
    auto running = std::make_shared<bool>(true);
    run.Keep(std::shared_ptr<void>(nullptr, [running](void*) { *running = false; }));
    OnNextModalWidget(
        [running, asked](QWidget* widget) {
            // A run that ended leaves the dialogs of the next one alone.
            if (!*running)
                return true;
            auto* dialog = qobject_cast<QFileDialog*>(widget);
            if (dialog) {
                ++*asked;
                dialog->reject();
            }
            return dialog != nullptr;
        },
        ModalTries);
}

// A list tool whose second file, taken when it was sound, is text by now.
template <typename Form>
Form& ListToolWithChangedFile(TRun& run, const QStringList& files)
{
    auto& form = Tool<Form>(run);
    form.AddFiles(files);
    run.Target = files.back();
    EXPECT_TRUE(WriteTestFile(run.Target, NotWhatItsNameSays));
    return form;
}

// A tool whose source is typed into its Edit1, and its command.
template <typename Form>
std::function<void(TRun&)> SourceInEdit1(const char* name, void (Form::*command)())
{
    return [name, command](TRun& run) {
        auto& form = Tool<Form>(run);
        run.Target = TextNamedAs(run, QString::fromLatin1(name));
        form.Edit1->setText(run.Target);
        run.Command = [&form, command] { (form.*command)(); };
    };
}

// The clip cutter over a video that is no video by the time it is cut (one
// it refuses when it is browsed to never reaches its field), and the menu's
// cut into a format.
std::function<void(TRun&)> ClipCutOfChangedVideo(const char* action)
{
    return [action](TRun& run) {
        auto& form = Tool<TForm81>(run);
        run.Target = Clip(run.Material);
        form.OpenSource(run.Target);
        EXPECT_EQ(form.Edit1->text(), run.Target);
        form.SpinEdit2->setValue(1);
        EXPECT_TRUE(WriteTestFile(run.Target, NotWhatItsNameSays));
        run.Command = [&form, action] { form.PopupMenu1->findChild<QAction*>(QString::fromLatin1(action))->trigger(); };
    };
}

const std::vector<TSourceRow>& SourceReaders()
{
    static const std::vector<TSourceRow> rows = {
        {TWriter::MusicMergeWav,
         [](TRun& run) {
             auto& form = ListToolWithChangedFile<TForm42>(
                 run, {Wave(run.Material, QStringLiteral("a.wav"), 500), Mp3(run.Material, QStringLiteral("b.mp3"))});
             run.Command = [&form] { form.PopupMenu1->actions().at(1)->trigger(); };
         }},
        {TWriter::MusicMergeMp3,
         [](TRun& run) {
             auto& form = ListToolWithChangedFile<TForm42>(
                 run, {Wave(run.Material, QStringLiteral("a.wav"), 500), Mp3(run.Material, QStringLiteral("b.mp3"))});
             run.Command = [&form] { form.PopupMenu1->actions().at(0)->trigger(); };
         }},
        {TWriter::MusicCut,
         [](TRun& run) {
             auto& form = Tool<TForm55>(run);
             // The music chosen is no music by the time it is cut.
             run.Target = Wave(run.Material, QStringLiteral("music.wav"), 1500);
             EXPECT_TRUE(form.OpenSource(run.Target));
             form.SpinEdit2->setValue(1);
             EXPECT_TRUE(WriteTestFile(run.Target, NotWhatItsNameSays));
             run.Command = [&form] { form.Button6Click(); };
         }},
        {TWriter::Mp3Join,
         [](TRun& run) {
             auto& form = ListToolWithChangedFile<TForm16>(
                 run, {Mp3(run.Material, QStringLiteral("a.mp3")), Mp3(run.Material, QStringLiteral("b.mp3"))});
             run.Command = [&form] { form.Button6Click(); };
         },
         false},
        {TWriter::WavJoin,
         [](TRun& run) {
             auto& form = ListToolWithChangedFile<TForm15>(
                 run, {Wave(run.Material, QStringLiteral("a.wav"), 500), Wave(run.Material, QStringLiteral("b.wav"), 500)});
             run.Command = [&form] { form.Button2Click(); };
         },
         false},
        {TWriter::MusicFormat, SourceInEdit1("text.wav", &TForm48::Button1Click)},
        {TWriter::Mp3ToWav,
         [](TRun& run) {
             auto& form = Tool<TForm11>(run);
             run.Target = TextNamedAs(run, QStringLiteral("text.mp3"));
             form.SetSource(run.Target);
             run.Command = [&form] { form.Button2Click(); };
         }},
        {TWriter::KaraokeToLrc,
         [](TRun& run) {
             auto& form = Tool<TForm73>(run);
             run.Target = TextNamedAs(run, QStringLiteral("text.qzklok"));
             form.Edit1->setText(run.Target);
             auto asked = std::make_shared<int>(0);
             run.Keep(std::shared_ptr<void>(nullptr, [asked](void*) { EXPECT_EQ(*asked, 0) << "the LRC's name was asked"; }));
             form.ChooseFile = [asked](QWidget*, const QString&, const QString&, bool save, const QString&) {
                 if (save)
                     ++*asked;
                 return QString();
             };
             run.Command = [&form] { form.BitBtn2Click(); };
         },
         false},
        {TWriter::ClipCutMp4, ClipCutOfChangedVideo("MP4Video1")},
        {TWriter::ClipCutAvi, ClipCutOfChangedVideo("AVIVideo1")},
        {TWriter::VideoCompress, SourceInEdit1("text.mp4", &TForm96::BitBtn1Click)},
        {TWriter::GifToQzv, SourceInEdit1("text.gif", &TForm87::BitBtn1Click)},
        {TWriter::VideoToQzv,
         [](TRun& run) {
             auto& form = Tool<TForm63>(run);
             run.Target = TextNamedAs(run, QStringLiteral("text.avi"));
             form.Label3->setText(run.Target);
             run.Command = [&form] { form.Button1Click(); };
         }},
    };
    return rows;
}

// The writers whose tools read no file of the user's when they are asked to
// write: they write the album or what their forms hold, or they took their
// sounds in (and refused them) as they were added.
const std::vector<TWriter>& WritersReadingNoSource()
{
    static const std::vector<TWriter> writers = {
        TWriter::Album, TWriter::PhotoFile, TWriter::PhotoFolder, TWriter::SlideshowExe,
        TWriter::SlideshowScreensaver, TWriter::SlideshowAvi, TWriter::SlideshowVcd, TWriter::SlideshowSvcd,
        TWriter::SlideshowDvd, TWriter::SlideshowMpg, TWriter::SlideshowMp4, TWriter::SlideshowWmv,
        TWriter::SlideshowFlv, TWriter::Slideshow3gp, TWriter::TransitionSet, TWriter::PanZoomAvi,
        TWriter::EnhancedExe, TWriter::EnhancedScreensaver, TWriter::EnhancedTemplate, TWriter::EnhancedVcd,
        TWriter::EnhancedSvcd, TWriter::EnhancedDvd, TWriter::Enhanced3gp, TWriter::EnhancedMp4,
        TWriter::EnhancedWmv, TWriter::EnhancedMpg, TWriter::EnhancedMov, TWriter::EnhancedAvi,
        TWriter::SceneCombination, TWriter::EmbellishmentStates, TWriter::FlashMovie, TWriter::FlashTemplate,
        TWriter::WebAlbum, TWriter::Book, TWriter::Jigsaw, TWriter::SpotGame, TWriter::SoundMixWav,
        TWriter::SoundMixMp3, TWriter::SoundRecording, TWriter::LyricFile, TWriter::KaraokeFile,
        TWriter::EasyKaraoke,
    };
    return writers;
}

// Every writer of the program is in listed once.
void ExpectEveryWriterOnce(const std::vector<TWriter>& listed)
{
    std::vector<int> seen(static_cast<std::size_t>(TWriter::Count), 0);
    for (const TWriter writer : listed)
        ++seen.at(static_cast<std::size_t>(writer));
    for (int i = 0; i < static_cast<int>(TWriter::Count); ++i)
        EXPECT_EQ(seen[static_cast<std::size_t>(i)], 1) << Named(static_cast<TWriter>(i));
}

// The same for the writers named apart and those of a list's rows.
template <typename Rows>
void ExpectEveryWriterOnce(std::vector<TWriter> listed, const Rows& rows)
{
    for (const auto& row : rows)
        listed.push_back(row.Writer);
    ExpectEveryWriterOnce(listed);
}

void RunSourceReader(const TSourceRow& row)
{
    SCOPED_TRACE(Named(row.Writer));
    TRun run;
    run.Material = MakeTestDir(QStringLiteral("material"));
    auto asked = std::make_shared<int>(0);
    CountVideoSaveDialogs(run, asked);
    {
        ScriptedMessages preparing;
        row.Prepare(run);
    }
    ASSERT_TRUE(run.Command) << "the row gives the command";
    ASSERT_FALSE(run.Target.isEmpty()) << "the row names its source";
    const QStringList choices = Choices(run.Form, {});
    bool closed = false;
    if (auto* dialog = qobject_cast<QDialog*>(run.Form))
        QObject::connect(dialog, &QDialog::finished, dialog, [&closed] { closed = true; });
    CountFileDialogs(run, asked);

    ScriptedMessages messages;
    run.Command();
    // A dialog that came late would still be counted.
    QCoreApplication::processEvents();

    EXPECT_EQ(*asked, 0) << "the output's name was asked for";
    ASSERT_EQ(messages.Shown.size(), 1) << ShownTexts(messages).join(QStringLiteral(" | ")).toStdString();
    const ShownMessage& shown = messages.Shown.front();
    EXPECT_EQ(shown.Icon, MsgIcon::Error);
    const QString file = QDir::toNativeSeparators(run.Target);
    EXPECT_TRUE(shown.Text.contains(file)) << shown.Text.toStdString();
    if (row.Reason)
        EXPECT_FALSE(shown.Text.trimmed().endsWith(file)) << "no reason after the file: " << shown.Text.toStdString();
    EXPECT_FALSE(closed) << "the tool closed after the refusal";
    const QStringList choicesAfter = Choices(run.Form, {});
    EXPECT_TRUE(choicesAfter == choices) << "the user's choices after the refusal:\n"
                                         << Difference(choices, choicesAfter);
}

} // namespace

// The list holds every writer of the program once: a new output gets its
// writer in the program's list and its row here, or this fails.
TEST(WriteFailure, TheListHoldsEveryWriterOnce)
{
    std::vector<TWriter> listed;
    for (const TWriterRow& row : Writers())
        listed.push_back(row.Writer);
    ExpectEveryWriterOnce(listed);
}

TEST(WriteFailure, EveryWriterNamesTheFileAndTheReasonAndLeavesNothing)
{
    REQUIRE_WRITERS();
    for (const TWriterRow& row : Writers())
        if (!row.NeedsSoundInput)
            RunWriter(row);
    NewAlbumModel();
}

// The writers that need a sound input, on the sine source of their own run
// (see CMakeLists.txt); without an input device nothing is recorded and the
// recorder says so instead, which its own test checks.
TEST(WriteFailureLive, TheRecorderNamesTheFileAndTheReason)
{
    if (!qEnvironmentVariableIsSet("QZ_EXPECT_SOUND_INPUT"))
        GTEST_SKIP() << "runs on the PulseAudio sine source";
    if (QStandardPaths::findExecutable(QStringLiteral("pulseaudio")).isEmpty())
        GTEST_SKIP() << "the pulseaudio program is needed";
    ASSERT_TRUE(AudioRecorder::HasInputDevice()) << "the PulseAudio sine source is not seen as an input";
    for (const TWriterRow& row : Writers())
        if (row.NeedsSoundInput)
            RunWriter(row);
}

// Run only as the child of the test below, one writer a process: the limit on
// the files' size holds for the whole process and the programs it starts.
TEST(WriteFailureMidwayChild, OneWriter)
{
    if (qEnvironmentVariableIsEmpty("QZ_MIDWAY_WRITER"))
        GTEST_SKIP() << "run by WriteFailureMidway.*";
    const int writer = qEnvironmentVariableIntValue("QZ_MIDWAY_WRITER");
    for (const TWriterRow& row : Writers())
        if (static_cast<int>(row.Writer) == writer)
            RunWriterMidway(row);
    NewAlbumModel();
}

// The list runs in parts, each a test of its own, so that they run side by
// side: the slideshow's videos, the enhanced album's videos, the sound and
// video tools, and the files and packages.
enum class TMidwayPart { SlideshowVideos, EnhancedVideos, Tools, FilesAndPackages };

TMidwayPart MidwayPart(TWriter writer)
{
    const auto within = [writer](TWriter first, TWriter last) { return writer >= first && writer <= last; };
    if (within(TWriter::SlideshowAvi, TWriter::Slideshow3gp) || writer == TWriter::PanZoomAvi)
        return TMidwayPart::SlideshowVideos;
    if (within(TWriter::EnhancedVcd, TWriter::EnhancedAvi))
        return TMidwayPart::EnhancedVideos;
    if (within(TWriter::MusicMergeWav, TWriter::Mp3ToWav) || within(TWriter::ClipCutMp4, TWriter::VideoToQzv))
        return TMidwayPart::Tools;
    return TMidwayPart::FilesAndPackages;
}

class WriteFailureMidway : public testing::TestWithParam<TMidwayPart> {};

TEST_P(WriteFailureMidway, EveryWriterKeepsTheOlderFileWholeAndLeavesNothing)
{
    REQUIRE_WRITERS();
    for (const TWriterRow& row : Writers()) {
        if (row.NeedsSoundInput || MidwayPart(row.Writer) != GetParam())
            continue;
        SCOPED_TRACE(Named(row.Writer));
        qputenv("QZ_MIDWAY_WRITER", QByteArray::number(static_cast<int>(row.Writer)));
        QByteArray output;
        const int rc = RunProgram(QCoreApplication::applicationFilePath(),
                                  {QStringLiteral("--gtest_filter=WriteFailureMidwayChild.OneWriter")}, &output,
                                  ProgramWaitLimitMs);
        qunsetenv("QZ_MIDWAY_WRITER");
        EXPECT_EQ(rc, 0) << output.toStdString();
        EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
    }
}

const char* MidwayPartName(TMidwayPart part)
{
    static const char* const names[] = {"SlideshowVideos", "EnhancedVideos", "Tools", "FilesAndPackages"};
    return names[static_cast<int>(part)];
}

void PrintTo(TMidwayPart part, std::ostream* out)
{
    *out << MidwayPartName(part);
}

std::string MidwayTestName(const testing::TestParamInfo<TMidwayPart>& info)
{
    return MidwayPartName(info.param);
}

INSTANTIATE_TEST_SUITE_P(, WriteFailureMidway,
                         testing::Values(TMidwayPart::SlideshowVideos, TMidwayPart::EnhancedVideos, TMidwayPart::Tools,
                                         TMidwayPart::FilesAndPackages),
                         MidwayTestName);

// ---- names the program makes ------------------------------------------------------------

namespace {

// A writer that writes under a name the user did not choose in a save dialog
// (which asked already): a name filled in from the source's, a file beside the
// chosen one, or the chosen name given its format's extension. The run is the
// writer's own row of the list, in one folder, with the save dialog answering
// Chosen there, unless Prepare sets it up otherwise. Made: the names the run
// makes in that folder, the first one asked about first.
struct TMadeNameRow {
    TWriter Writer;
    const char* Chosen;
    QStringList Made;
    std::function<void(TRun&)> Prepare = {};
    // The names are the program's own files in its temporary folder, not the
    // user's: they are written over without a question.
    bool ProgramsOwn = false;
};

const TWriterRow& WriterRow(TWriter writer)
{
    for (const TWriterRow& row : Writers())
        if (row.Writer == writer)
            return row;
    ADD_FAILURE() << "no row of " << Named(writer);
    return Writers().front();
}

// A mix of one sound with lyrics beside it, saved through the tool's command.
std::function<void(TRun&)> SoundMixWithLyrics(bool mp3)
{
    return [mp3](TRun& run) {
        auto& form = Tool<TqzWaveMix>(run);
        const QString sound = Wave(run.Material, QStringLiteral("a.wav"), 500);
        EXPECT_TRUE(WriteTestFile(run.Material + QStringLiteral("/a.lrc"), "[ti:A]\n[00:00.10]la la\n"));
        TWaveMixPlacement placement;
        placement.StartText = QStringLiteral("0");
        QString error;
        EXPECT_TRUE(form.Session.AddSound(sound, Wave(run.Material, QStringLiteral("working.wav"), 500), {}, placement,
                                          error))
            << error.toStdString();
        run.Command = [&form, &run, mp3] {
            form.SaveTo(run.Target, mp3);
            form.Worker->Wait();
        };
    };
}

// The conversion of video into a QZV as the enhanced wizard offers it, the
// target proposed; started, and closed when it stays open.
void ConvertAsTheWizardOffers(const QString& video, const QString& target)
{
    OnNextModalWidget(
        [](QWidget* widget) {
            auto* form = qobject_cast<TForm63*>(widget);
            if (!form)
                return false;
            form->BitBtn1Click();
            if (form->isVisible())
                form->reject();
            return true;
        },
        ModalTries);
    AskVideoConversion(nullptr, QStringLiteral("Background video:"), video, target);
}

const std::vector<TMadeNameRow>& MadeNameRows()
{
    static const std::vector<TMadeNameRow> rows = {
        // The WAV's name is filled in from the MP3's by Browse.
        {TWriter::Mp3ToWav, "dupe.mp3", {"dupe.wav"},
         [](TRun& run) {
             auto& form = Tool<TForm11>(run);
             Mp3(run.Material, QStringLiteral("dupe.mp3"));
             TypeIntoNextFileDialog(run.Target);
             form.Button1Click();
             EXPECT_EQ(form.Edit1->text(), run.Target);
             run.Command = [&form] {
                 form.BitBtn1Click();
                 form.Worker->Wait();
             };
         }},
        // The QZV's name is filled in beside the video by the wizard, whose
        // package is to hold it.
        {TWriter::VideoToQzv, "clip.qzv", {"clip.qzv"},
         [](TRun& run) {
             const QString clip = Clip(run.Material);
             run.Command = [clip, &run] { ConvertAsTheWizardOffers(clip, run.Target); };
         }},
        // A name typed without an extension gets the format's.
        {TWriter::VideoToQzv, "picked", {"picked.qzv"},
         [](TRun& run) {
             AnswerVideoDialogs(run, run.Target);
             auto& form = Tool<TForm63>(run);
             form.Label3->setText(Clip(run.Material));
             run.Command = [&form] {
                 form.Button1Click();
                 form.BitBtn1Click();
             };
         }},
        // The program's own conversion of a video in its folder goes into its
        // temporary folder, where an earlier one of the same video is its own
        // file too: converted again without a word.
        {TWriter::VideoToQzv, "Video001.qzv", {"Video001.qzv"},
         [](TRun& run) {
             const QString shipped = ProgramFolder() + QStringLiteral("Background/Dynamic/Video001.avi");
             ASSERT_TRUE(QFileInfo(shipped).isFile()) << shipped.toStdString();
             run.Command = [shipped] {
                 ConvertAsTheWizardOffers(shipped, ProgramFolder() + QStringLiteral("Background/Dynamic/Video001.qzv"));
             };
         },
         true},
        {TWriter::GifToQzv, "anim", {"anim.qzv"}},
        {TWriter::VideoCompress, "small", {"small.avi"}},
        // A name with another format's extension keeps it, before the
        // format's own.
        {TWriter::ClipCutMp4, "part.avi", {"part.mp4"}},
        {TWriter::ClipCutAvi, "part.mp4", {"part.avi"}},
        {TWriter::EnhancedVcd, "album-vcd.avi", {"album-vcd.mpg"}},
        {TWriter::EnhancedSvcd, "album-svcd.avi", {"album-svcd.mpg"}},
        {TWriter::EnhancedDvd, "album-dvd.avi", {"album-dvd.mpg"}},
        {TWriter::Enhanced3gp, "album.mp4", {"album.3gp"}},
        {TWriter::EnhancedMp4, "album.mov", {"album.mp4"}},
        {TWriter::EnhancedWmv, "album.mp4", {"album.wmv"}},
        {TWriter::EnhancedMpg, "album.mp4", {"album.mpg"}},
        {TWriter::EnhancedMov, "album.mp4", {"album.mov"}},
        {TWriter::EnhancedAvi, "album.mp4", {"album.avi"}},
        // A dated name keeps what follows its last dot.
        {TWriter::EnhancedMp4, "party 17.12.2026", {"party 17.12.2026.mp4"}},
        // Lyrics go beside the output.
        {TWriter::Mp3Join, "joined.mp3", {"joined.lrc"}},
        {TWriter::MusicMergeWav, "merged.wav", {"merged.lrc", "merged.qzklok"}},
        {TWriter::MusicMergeMp3, "merged.mp3", {"merged.lrc", "merged.qzklok"}},
        // LRC lyrics replace the mix's karaoke file of the name, which goes.
        {TWriter::SoundMixWav, "mix.wav", {"mix.lrc", "mix.qzklok"}, SoundMixWithLyrics(false)},
        {TWriter::SoundMixMp3, "mix.mp3", {"mix.lrc", "mix.qzklok"}, SoundMixWithLyrics(true)},
        // The movie's page goes beside it; a movie named as a page keeps that
        // name, given the movie's extension, and its page is named after it.
        {TWriter::FlashMovie, "album.swf", {"album.html"}},
        {TWriter::FlashMovie, "album.html", {"album.swf"}},
    };
    return rows;
}

// The writers that write only the name the save dialog asked about, or names
// of their own that replace nothing (the web album's new folder, the
// recorder's temporary file), and the one that asks in its own words before
// each photo it would replace.
const std::vector<TWriter>& WritersOfChosenNamesOnly()
{
    static const std::vector<TWriter> writers = {
        TWriter::Album, TWriter::PhotoFile, TWriter::PhotoFolder, TWriter::SlideshowExe,
        TWriter::SlideshowScreensaver, TWriter::SlideshowAvi, TWriter::SlideshowVcd, TWriter::SlideshowSvcd,
        TWriter::SlideshowDvd, TWriter::SlideshowMpg, TWriter::SlideshowMp4, TWriter::SlideshowWmv,
        TWriter::SlideshowFlv, TWriter::Slideshow3gp, TWriter::TransitionSet, TWriter::PanZoomAvi,
        TWriter::EnhancedExe, TWriter::EnhancedScreensaver, TWriter::EnhancedTemplate, TWriter::SceneCombination,
        TWriter::EmbellishmentStates, TWriter::FlashTemplate, TWriter::WebAlbum, TWriter::Book, TWriter::Jigsaw,
        TWriter::SpotGame, TWriter::MusicCut, TWriter::WavJoin, TWriter::MusicFormat, TWriter::SoundRecording,
        TWriter::LyricFile, TWriter::KaraokeFile, TWriter::KaraokeToLrc, TWriter::EasyKaraoke,
    };
    return writers;
}

bool IsReplaceQuestion(const ShownMessage& m)
{
    return m.Buttons == MsgButtons::YesNo && m.Text.endsWith(QStringLiteral(" already exists.\nDo you want to replace it?"));
}

// The files the replace questions of a run named, in their order.
QStringList AskedAbout(const ScriptedMessages& messages, TWriter writer)
{
    QStringList asked;
    for (const ShownMessage& m : messages.Shown)
        if (IsReplaceQuestion(m)) {
            EXPECT_EQ(m.Writer, static_cast<int>(writer)) << m.Text.toStdString();
            asked << m.Text.left(m.Text.indexOf(QStringLiteral(" already exists.")));
        }
    return asked;
}

// Answers every replace question with replace and every other question No
// (no folder opened, nothing else asked for).
void AnswerReplaceWith(ScriptedMessages& messages, MsgResult replace)
{
    messages.OnShown = [&messages, replace](const ShownMessage& m) {
        if (IsReplaceQuestion(m))
            messages.Answers.prepend(replace);
        else if (m.Buttons == MsgButtons::YesNo || m.Buttons == MsgButtons::YesNoCancel)
            messages.Answers.prepend(MsgResult::No);
    };
}

QByteArray UsersOwn(const QString& name)
{
    return "the user's own " + name.toUtf8() + "\n";
}

void RunMadeNames(const TMadeNameRow& row)
{
    SCOPED_TRACE(Named(row.Writer) + " choosing " + row.Chosen);
    TRun run;
    run.Material = MakeTestDir(QStringLiteral("made-names"));
    run.Target = run.Material + QLatin1Char('/') + QString::fromUtf8(row.Chosen);
    {
        ScriptedMessages preparing;
        (row.Prepare ? row.Prepare : WriterRow(row.Writer).Prepare)(run);
        EXPECT_TRUE(preparing.Shown.isEmpty()) << ShownTexts(preparing).join(QStringLiteral(" | ")).toStdString();
    }
    ASSERT_TRUE(run.Command) << "the row gives the command";
    QString temp;
    ASSERT_TRUE(GetTempFolder(temp));
    QStringList made;
    for (const QString& name : row.Made) {
        made << (row.ProgramsOwn ? temp : run.Material + QLatin1Char('/')) + name;
        ASSERT_TRUE(WriteTestFile(made.back(), UsersOwn(name)));
    }
    if (row.ProgramsOwn) {
        // Written over without a question, whatever the answers would be.
        ScriptedMessages messages;
        AnswerReplaceWith(messages, MsgResult::No);
        run.Command();
        EXPECT_EQ(AskedAbout(messages, row.Writer), QStringList())
            << ShownTexts(messages).join(QStringLiteral(" | ")).toStdString();
        for (const QString& file : made) {
            EXPECT_NE(ReadTestFile(file), UsersOwn(QFileInfo(file).fileName())) << file.toStdString() << " was not written";
            QFile::remove(file);
        }
        NewAlbumModel();
        return;
    }
    const QStringList before = FilesBelow(run.Material);

    // "No": the user's files stay byte for byte, and nothing is written.
    {
        ScriptedMessages messages;
        AnswerReplaceWith(messages, MsgResult::No);
        run.Command();
        EXPECT_EQ(AskedAbout(messages, row.Writer), QStringList{QDir::toNativeSeparators(made[0])})
            << ShownTexts(messages).join(QStringLiteral(" | ")).toStdString();
        for (const ShownMessage& m : messages.Shown)
            EXPECT_NE(m.Icon, MsgIcon::Information) << "said to have been made: " << m.Text.toStdString();
        const QStringList after = FilesBelow(run.Material);
        EXPECT_TRUE(after == before) << Difference(before, after);
    }
    // "Yes": each file is asked about once, and replaced (or gone).
    {
        ScriptedMessages messages;
        AnswerReplaceWith(messages, MsgResult::Yes);
        {
            // The forms are set to tell of a success as a fault: here it is none.
            testing::TestPartResultArray ignored;
            const testing::ScopedFakeTestPartResultReporter quiet(
                testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &ignored);
            run.Command();
        }
        QStringList natives;
        for (const QString& file : made)
            natives << QDir::toNativeSeparators(file);
        EXPECT_EQ(AskedAbout(messages, row.Writer), natives)
            << ShownTexts(messages).join(QStringLiteral(" | ")).toStdString();
        for (int i = 0; i < made.size(); ++i)
            EXPECT_NE(ReadTestFile(made[i]), UsersOwn(row.Made[i])) << made[i].toStdString() << " was not written";
    }
    NewAlbumModel();
}

} // namespace

// Every writer either makes names of its own, each in the list below, or
// writes only what the user chose: a new writer is placed in one of them, or
// this fails.
TEST(MadeNames, EveryWriterIsClassified)
{
    std::vector<TWriter> listed = WritersOfChosenNamesOnly();
    std::vector<TWriter> making;
    for (const TMadeNameRow& row : MadeNameRows())
        if (std::find(making.begin(), making.end(), row.Writer) == making.end())
            making.push_back(row.Writer);
    listed.insert(listed.end(), making.begin(), making.end());
    ExpectEveryWriterOnce(listed);
}

// A file under a name the program made is replaced only after the question
// the save dialog asks: "No" keeps it and every other file byte for byte and
// writes nothing; "Yes" asks about each such file once and writes them.
TEST(MadeNames, AnExistingFileIsReplacedOnlyAfterTheQuestion)
{
    REQUIRE_WRITERS();
    for (const TMadeNameRow& row : MadeNameRows())
        RunMadeNames(row);
}

// ---- the names outputs are written under ------------------------------------------------

namespace {

// A writer whose output has an extension, and the program that reads the
// output back: ffprobe (the format it names, a video stream or not), a
// player stub, or none (the file itself is looked at).
struct TOutputNameRow {
    TWriter Writer;
    const char* Ext;
    const char* Format = nullptr;  // ffprobe's name for the format
    bool Video = false;
    const char* Stub = nullptr;    // the player stub that checks a package
    QStringList StubArgs = {};
};

const std::vector<TOutputNameRow>& OutputNameRows()
{
    static const std::vector<TOutputNameRow> rows = {
        {TWriter::Album, ".qzalbum"},
        {TWriter::PhotoFile, ".jpg"},
        {TWriter::SlideshowExe, ".exe", nullptr, false, "exe1.exe"},
        {TWriter::SlideshowScreensaver, ".scr", nullptr, false, "exe1.exe"},
        {TWriter::SlideshowAvi, ".avi", "avi", true},
        {TWriter::SlideshowVcd, ".mpg", "mpeg", true},
        {TWriter::SlideshowSvcd, ".mpg", "mpeg", true},
        {TWriter::SlideshowDvd, ".mpg", "mpeg", true},
        {TWriter::SlideshowMpg, ".mpg", "mpeg", true},
        {TWriter::SlideshowMp4, ".mp4", "mp4", true},
        {TWriter::SlideshowWmv, ".wmv", "asf", true},
        {TWriter::SlideshowFlv, ".flv", "flv", true},
        {TWriter::Slideshow3gp, ".3gp", "3gp", true},
        {TWriter::TransitionSet, ".effset"},
        {TWriter::PanZoomAvi, ".avi", "avi", true},
        {TWriter::EnhancedExe, ".exe", nullptr, false, "exe5.exe", {QStringLiteral("--check")}},
        {TWriter::EnhancedScreensaver, ".scr", nullptr, false, "exe5.exe", {QStringLiteral("--check")}},
        {TWriter::EnhancedTemplate, ".albumtemplet"},
        {TWriter::EnhancedVcd, ".mpg", "mpeg", true},
        {TWriter::EnhancedSvcd, ".mpg", "mpeg", true},
        {TWriter::EnhancedDvd, ".mpg", "mpeg", true},
        {TWriter::Enhanced3gp, ".3gp", "3gp", true},
        {TWriter::EnhancedMp4, ".mp4", "mp4", true},
        {TWriter::EnhancedWmv, ".wmv", "asf", true},
        {TWriter::EnhancedMpg, ".mpg", "mpeg", true},
        {TWriter::EnhancedMov, ".mov", "mov", true},
        {TWriter::EnhancedAvi, ".avi", "avi", true},
        {TWriter::SceneCombination, ".qzalbumScenes"},
        {TWriter::EmbellishmentStates, ".dzzts"},
        {TWriter::FlashMovie, ".swf"},
        {TWriter::FlashTemplate, ".albumtemplet"},
        {TWriter::Book, ".exe", nullptr, false, "exe2.exe"},
        {TWriter::Jigsaw, ".exe", nullptr, false, "exe4.exe"},
        {TWriter::SpotGame, ".exe", nullptr, false, "exe3.exe"},
        {TWriter::MusicMergeWav, ".wav", "wav"},
        {TWriter::MusicMergeMp3, ".mp3", "mp3"},
        {TWriter::MusicCut, ".wav", "wav"},  // the source's kind
        {TWriter::Mp3Join, ".mp3", "mp3"},
        {TWriter::WavJoin, ".wav", "wav"},
        {TWriter::SoundMixWav, ".wav", "wav"},
        {TWriter::SoundMixMp3, ".mp3", "mp3"},
        {TWriter::MusicFormat, ".mp3", "mp3"},
        {TWriter::Mp3ToWav, ".wav", "wav"},
        {TWriter::LyricFile, ".lrc"},
        {TWriter::KaraokeFile, ".qzklok"},
        {TWriter::KaraokeToLrc, ".lrc"},
        {TWriter::EasyKaraoke, ".qzklok"},
        {TWriter::ClipCutMp4, ".mp4", "mp4", true},
        {TWriter::ClipCutAvi, ".avi", "avi", true},
        {TWriter::VideoCompress, ".avi", "avi", true},  // the source's kind
        {TWriter::GifToQzv, ".qzv"},
        {TWriter::VideoToQzv, ".qzv"},
    };
    return rows;
}

// The writers whose output has no extension: a folder, or the recorder's
// file in the temporary folder.
const std::vector<TWriter>& WritersWithoutExtension()
{
    static const std::vector<TWriter> writers = {TWriter::PhotoFolder, TWriter::WebAlbum, TWriter::SoundRecording};
    return writers;
}

// A writer's run through its form, and the messages it showed; the forms
// live as long as it does.
struct TNamedRun {
    std::unique_ptr<TRun> Run = std::make_unique<TRun>();
    std::unique_ptr<ScriptedMessages> Messages;
};

// The writer of row run through its form with chosen, a name in dir, typed
// or chosen; replacing a file is refused.
TNamedRun RunWriterNamed(const TOutputNameRow& row, const QString& dir, const QString& chosen)
{
    TNamedRun named;
    TRun& run = *named.Run;
    run.Material = MakeTestDir(QStringLiteral("material"));
    run.Target = dir + QLatin1Char('/') + chosen;
    const TWriterRow& writer = WriterRow(row.Writer);
    {
        ScriptedMessages preparing;
        writer.Prepare(run);
    }
    named.Messages = std::make_unique<ScriptedMessages>();
    if (!run.Command) {
        ADD_FAILURE() << "the row gives no command";
        return named;
    }
    ScriptedMessages& messages = *named.Messages;
    for (const MsgResult answer : writer.Answers)
        messages.Queue(answer);
    AnswerReplaceWith(messages, MsgResult::No);
    {
        // The forms are set to tell of a success as a fault: here it is none.
        testing::TestPartResultArray ignored;
        const testing::ScopedFakeTestPartResultReporter quiet(
            testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &ignored);
        run.Command();
    }
    return named;
}

// The writer of row run through its form with the name typed or chosen; the
// file that must come of it is written, read back by its reader, and every
// file the run put beside it keeps the name chosen whole.
void RunOutputName(const TOutputNameRow& row, const QString& chosen, const QString& written)
{
    SCOPED_TRACE(Named(row.Writer) + " named " + chosen.toStdString());
    const QString dir = MakeTestDir(QStringLiteral("output-names"));
    const TNamedRun run = RunWriterNamed(row, dir, chosen);
    const ScriptedMessages& messages = *run.Messages;
    for (const ShownMessage& m : messages.Shown)
        EXPECT_NE(m.Icon, MsgIcon::Error) << m.Text.toStdString();
    const QString output = dir + QLatin1Char('/') + written;
    EXPECT_GT(QFileInfo(output).size(), 0) << "written: " << FilesBelow(dir).join(QStringLiteral(", ")).toStdString();
    EXPECT_EQ(LeftOvers(dir), QStringList());
    // What the run wrote beside it (lyrics, a page) is named after it whole.
    const QString base = QFileInfo(output).completeBaseName();
    for (const QString& file : QDir(dir).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden))
        EXPECT_TRUE(file == written || file.startsWith(base + QLatin1Char('.'))) << file.toStdString();
    if (row.Format) {
        const QJsonObject format = ProbeFormat(output);
        EXPECT_TRUE(format.value(QStringLiteral("format_name")).toString().split(QLatin1Char(',')).contains(
            QString::fromLatin1(row.Format)))
            << format.value(QStringLiteral("format_name")).toString().toStdString();
        EXPECT_EQ(CountStreams(ProbeStreams(output), QStringLiteral("video")) > 0, row.Video);
    }
    if (row.Stub) {
        QByteArray said;
        EXPECT_EQ(RunProgram(ProgramFolder() + QString::fromLatin1(row.Stub), QStringList(row.StubArgs) << output, &said),
                  0)
            << said.toStdString();
    }
    NewAlbumModel();
}

// Whether code asks for a name to save under (a save dialog, or a hook or
// box standing for one) and never takes the answer through the rule of
// output names. A chooser's own definition, which hands the answer on to
// its caller, does not count.
bool SavesWithoutTheRule(QString code)
{
    static const QRegularExpression definitions(QStringLiteral(
        "=\\s*\\[[^\\]]*\\]\\s*\\([^)]*\\)\\s*\\{(?:[^{};]*;)*?\\s*return[^;]*;\\s*\\}"
        "|\\bQString\\s+\\w*Choose\\w*\\s*\\([^)]*\\)\\s*\\{\\s*return[^;]*;\\s*\\}"));
    static const QRegularExpression choosers(QStringLiteral(
        "\\b(?:ChooseSaveFileDialog|ChooseSaveFile|ChooseVideoFile)\\s*\\("
        "|VideoDialogChooseFile\\(\\)\\s*\\(\\s*true\\b"
        "|\\bChoose(?:File|StateFile)\\s*\\([^;]*?,\\s*true\\s*[,)]"));
    static const QRegularExpression rule(QStringLiteral("\\b(?:TakeOutputName|OutputFileName)\\s*\\("));
    code.remove(definitions);
    return code.contains(choosers) && !code.contains(rule);
}

} // namespace

// Every program file that asks for a name to save under takes it through the
// one rule of output names; a file asking without it, planted here, is found.
TEST(OutputNames, EverySourceAskingForANameToSaveUnderTakesItThroughTheRule)
{
    EXPECT_EQ(ProgramFilesWhere(SavesWithoutTheRule), QStringList());
    const QString planted = QStringLiteral(
        "void TFormX::SaveClick()\n{\n    const QString file = ChooseSaveFile(QStringLiteral(\"X (*.x)\"), "
        "QStringLiteral(\".x\"));\n    Write(file);\n}\n");
    EXPECT_TRUE(SavesWithoutTheRule(planted));
    EXPECT_TRUE(SavesWithoutTheRule(QStringLiteral("const QString f = VideoDialogChooseFile()(true, p, x);")));
    EXPECT_TRUE(SavesWithoutTheRule(QStringLiteral("f = ChooseFile(this, filter, QString(), true, ext);")));
    EXPECT_FALSE(SavesWithoutTheRule(QString(planted).replace(
        QStringLiteral("const QString file = ChooseSaveFile("),
        QStringLiteral("const QString file = TakeOutputName(this, w, ChooseSaveFile("))));
    // A hook's definition hands the answer on to the code that asks.
    EXPECT_FALSE(SavesWithoutTheRule(QStringLiteral(
        "ChooseSaveFile = [this](const QString& filter, const QString& ext) {\n"
        "    return ChooseSaveFileDialog(this, filter, ext);\n};")));
}

// Every writer with an extension is in the list of output names, or named as
// one whose output has none: a new writer is placed in one of them, or this
// fails.
TEST(OutputNames, EveryWriterIsClassified)
{
    ExpectEveryWriterOnce(WritersWithoutExtension(), OutputNameRows());
}

// Each writer, through its form, writes the name typed or chosen with every
// character it holds: a dated name keeps what follows its last dot and gets
// the format's extension, the format's extension in capitals stays as typed,
// a bare name gets the extension, and a name ending in a dot gets it without
// a second dot. The output reads back as its format.
TEST(OutputNames, EveryWriterKeepsTheNameAndAddsItsExtensionOnlyWhenMissing)
{
    REQUIRE_WRITERS();
    for (const TOutputNameRow& row : OutputNameRows()) {
        const QString ext = QString::fromLatin1(row.Ext);
        const QString upper = QStringLiteral("party") + ext.toUpper();
        for (const auto& [chosen, written] :
             {std::pair{QStringLiteral("party 17.12.2026"), QStringLiteral("party 17.12.2026") + ext},
              std::pair{upper, upper}, std::pair{QStringLiteral("party"), QStringLiteral("party") + ext},
              std::pair{QStringLiteral("party."), QStringLiteral("party") + ext}})
            RunOutputName(row, chosen, written);
    }
}

// Each writer, through its form, given a name that names a folder ("gone/",
// "gone/."), refuses it with the one message that names it and why, and
// writes nothing: no hidden ".mp4", nothing beside it. (A folder that is
// there, typed into a save dialog, is opened by the dialog.)
TEST(OutputNames, EveryWriterRefusesANameThatNamesAFolder)
{
    REQUIRE_WRITERS();
    for (const TOutputNameRow& row : OutputNameRows())
        for (const QString& chosen : {QStringLiteral("gone/"), QStringLiteral("gone/.")}) {
            SCOPED_TRACE(Named(row.Writer) + " named " + chosen.toStdString());
            const QString dir = MakeTestDir(QStringLiteral("output-folder-names"));
            const TNamedRun run = RunWriterNamed(row, dir, chosen);
            const ScriptedMessages& messages = *run.Messages;
            const QString refusal = FolderNameRefusalText(dir + QLatin1Char('/') + chosen);
            EXPECT_EQ(std::count_if(messages.Shown.begin(), messages.Shown.end(),
                                    [&](const ShownMessage& m) { return m.Text.contains(refusal); }),
                      1)
                << ShownTexts(messages).join(QStringLiteral(" | ")).toStdString();
            EXPECT_EQ(FilesBelow(dir), QStringList());
            NewAlbumModel();
        }
}

// Every writer is either in the list of tools that read a source or named as
// reading none: a new writer is placed in one of them, or this fails.
TEST(SourceFirst, EveryWriterIsClassified)
{
    ExpectEveryWriterOnce(WritersReadingNoSource(), SourceReaders());
}

// Every tool that reads a source, given one it cannot read, says so, naming
// the file (and the reason where it has one), before it asks for the output's
// name, and stays open with the user's choices.
TEST(SourceFirst, EveryToolRefusesItsSourceBeforeAskingForTheOutput)
{
    REQUIRE_WRITERS();
    for (const TSourceRow& row : SourceReaders())
        RunSourceReader(row);
}
