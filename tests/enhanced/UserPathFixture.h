#pragma once
// The enhanced wizard as a user drives it: an album of photos of known
// colours, the wizard in a mode over it, its save dialogs answered with files
// of the test's folder, and the programs that read what it writes: the
// player's package check and frame renderer, and ffprobe/ffmpeg for videos.
//
// A test sets a choice where the user sets it (a page's control, the settings
// model the controls are bound to, a dialog's OK), presses the command the
// user presses (GenerateProgram, ExportVideo) and reads the choice back from
// the output.
#include "album/AlbumModel.h"
#include "enhanced/AlbumVideoExport.h"
#include "enhanced/EnhancedDocument.h"
#include "wizard/TForm21.h"
#include "wizard/WizardPageVideo.h"
#include "enhanced/WizardSettings.h"
#include "media/VideoFileOptions.h"
#include "platform/Bitmap.h"
#include "platform/BmpStream.h"
#include "platform/Folders.h"
#include "platform/MessageBox.h"
#include "tests/TestSupport.h"
#include "tests/enhanced/AlbumPhotoFixtures.h"
#include "tests/enhanced/VideoFrameProbe.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

class UserPathTest : public ::testing::Test {
protected:
    // Photo i of the album is one colour: red, green, blue, then grey.
    static QColor PhotoColour(int i)
    {
        static const QColor colours[] = {QColor(200, 30, 30), QColor(30, 180, 40), QColor(40, 60, 210),
                                         QColor(128, 128, 128)};
        return colours[i % 4];
    }

    void SetUp() override
    {
        dir = MakeTestDir(QStringLiteral("user-path"));
        savedCount = PhotoCount;
        savedPhotos = Photos;
    }
    void TearDown() override
    {
        form.reset();
        PhotoCount = savedCount;
        Photos = savedPhotos;
    }

    // The wizard in mode over an album of photoCount photos of width x height,
    // each shown for photoSeconds with half-second effects. The caption is
    // "Trip"; no background video is set.
    void OpenWizard(TWizardMode mode, int photoCount = 3, int width = 320, int height = 240, double photoSeconds = 1)
    {
        form.reset();
        doc = TEnhancedDocument();
        settings = TWizardSettings();
        Photos.resize(std::max<std::size_t>(Photos.size(), std::size_t(photoCount)));
        QStringList names;
        for (int i = 0; i < photoCount; ++i) {
            names << QStringLiteral("Photo %1").arg(i + 1);
            Photos[std::size_t(i)] = SolidAlbumPhoto(width, height, PhotoColour(i), names.back());
        }
        PhotoCount = photoCount;
        doc.SetPhotos(names);
        for (TPlaybackRow& row : doc.LV1) {
            row.Duration = QStringLiteral("%1 s").arg(photoSeconds);
            row.ShowTM = QStringLiteral("0.5 s");
            row.HideTM = QStringLiteral("0.5 s");
        }
        settings.ResetForMode(mode, ProgramFolder());
        settings.Edit1 = QStringLiteral("Trip");
        settings.Ck12 = false;
        form = std::make_unique<TForm21>();
        form->SetModel(&doc, &settings);
        form->ChooseSaveFile = [this](const QString&, const QString& ext, const QString&) {
            savedTo = dir + QStringLiteral("/out") + ext;
            return savedTo;
        };
        form->ShowGeneratedFile = [this](const QString& file) { shownFile = file; };
        form->OpenGeneratedFolder = [this](const QString& file) { shownFile = file; };
    }

    // Presses "Generate" on the generate page (EXE or screensaver mode) and
    // gives the package written, empty when none was. Messages are answered
    // from `answers`, then with No.
    QString GenerateProgram(const QList<MsgResult>& answers = {})
    {
        Press([this] { form->BitBtn55Click(); }, answers);
        return !savedTo.isEmpty() && QFileInfo::exists(savedTo) ? savedTo : QString();
    }

    // Chooses a format from the video page's menu (e.g. page->MP41, page->DVD1)
    // and presses the export button; the option dialogs of the container formats
    // are answered with `options` when given, else with what they propose.
    // The renderer draws the frames, as in the program.
    QString ExportVideo(const std::function<QAction*(TWizardPageVideo&)>& format,
                        const std::function<void(TVideoFileOptions&)>& options = {},
                        const QList<MsgResult>& answers = {})
    {
        TWizardPageVideo& page = *form->VideoPage;
        // The page keeps these after the call: they hold their own copies.
        page.ChooseVideoFormat = [format, &page](QMenu*, const QPoint&) { return format(page); };
        if (options)
            page.ChooseVideoOptions = [options](TVideoOptionsKind, TVideoFileOptions& o, bool) {
                options(o);
                return true;
            };
        Press([&page] { page.BitBtn67Click(); }, answers);
        if (!savedTo.isEmpty() && QFileInfo::exists(savedTo))
            return savedTo;
        const QStringList made = QDir(dir).entryList({QStringLiteral("out.*")}, QDir::Files);
        return made.isEmpty() ? QString() : dir + '/' + made.front();
    }

    // The video page's renderer replaced by plain frames of the size the page
    // asks for, where the picture does not matter.
    void UsePlainFrames()
    {
        class PlainFrames : public TAlbumFrameSource {
        public:
            PlainFrames(int width, int height) : width_(width), height_(height) {}
            bool Load(const QString&) override { return true; }
            bool RenderFrame(int, Bitmap& frame) override
            {
                frame = Bitmap(width_, height_, PixelFormat::pf24bit);
                frame.Fill(RgbColor(40, 120, 200));
                return true;
            }

        private:
            int width_, height_;
        };
        form->VideoPage->MakeFrameSource = [this](const TFrameSourceRequest& request) {
            const int w = request.FixedOutputSize ? request.FixedOutputWidth : settings.SpinEdit9;
            const int h = request.FixedOutputSize ? request.FixedOutputHeight : settings.SpinEdit10;
            return std::unique_ptr<TAlbumFrameSource>(std::make_unique<PlainFrames>(w, h));
        };
    }

    // What `exe5.exe --check` prints of a package; its exit code in *code.
    static QString CheckPackage(const QString& package, int* code = nullptr)
    {
        QByteArray out;
        const int rc = RunProgram(ProgramFolder() + QStringLiteral("exe5.exe"), {QStringLiteral("--check"), package}, &out);
        if (code)
            *code = rc;
        return QString::fromUtf8(out);
    }


    // Frame `frame` of a package as `exe5.exe --render-frames` draws it, 24 bits;
    // empty when the player could not draw it.
    Bitmap RenderPackageFrame(const QString& package, int frame)
    {
        const QString out = MakeTestDir(QStringLiteral("user-path-frames"));
        QByteArray said;
        if (RunProgram(ProgramFolder() + QStringLiteral("exe5.exe"),
                       {QStringLiteral("--render-frames"), QString::number(frame), QStringLiteral("--out"), out, package},
                       &said, ProgramWaitLimitMs)
            != 0) {
            ADD_FAILURE() << said.toStdString();
            return Bitmap();
        }
        Bitmap picture;
        if (!LoadBmpFile(out + QStringLiteral("/frame_%1.bmp").arg(frame, 5, 10, QLatin1Char('0')), picture))
            return Bitmap();
        picture.SetPixelFormat(PixelFormat::pf24bit);
        return picture;
    }

    QString dir;
    TEnhancedDocument doc;
    TWizardSettings settings;
    std::unique_ptr<TForm21> form;
    QString shownFile;
    QString savedTo;       // the file the last save dialog was answered with
    QStringList messages;  // the texts the last command showed

private:
    // Runs a command with its messages answered from `answers`, then with No;
    // the texts shown go to `messages`.
    void Press(const std::function<void()>& command, const QList<MsgResult>& answers)
    {
        ScriptedMessages scripted;
        for (MsgResult a : answers)
            scripted.Queue(a);
        scripted.Queue(MsgResult::No);
        shownFile.clear();
        savedTo.clear();
        command();
        messages = ShownTexts(scripted);
    }

    int savedCount = 0;
    std::vector<TPhotoHeader1> savedPhotos;
};
