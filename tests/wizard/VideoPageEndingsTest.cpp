// How an enhanced video made from the video page ends, over sequences of the
// user's tries on one file name: written whole, stopped by the user (the
// renderer's Stop, also before the first frame, "No" to the question about
// the disk), or on a disk that fills while the frames are written or while
// the music is put in. Each try goes through the page's "Generate video..."
// menu and the file is read back with ffprobe. In the second sequence the
// chosen name is a symbolic link to a file in another folder. After every
// try:
// - a video written whole or stopped has the chosen name, with the frames
//   made and its music, the message says which (a stopped one names the
//   length made), and then its folder opens;
// - a video the disk could not take, or stopped before its first frame,
//   leaves the older file of that name whole, its message names the file
//   (with the system's reason), and no folder opens;
// - a link at the chosen name stays a link to the same file, which holds
//   the new video;
// - nothing else is left in either folder, nor in the temporary folder (the
//   copies of the music and its lyrics go when the video ends);
// - the page's bar is at rest under every message that ends the video, and
//   after it.
#include "wizard/WizardPageVideo.h"

#include "album/AlbumModel.h"
#include "album/AppState.h"
#include "album/Settings.h"
#include "enhanced/EnhancedDocument.h"
#include "enhanced/WizardSettings.h"
#include "media/TForm98.h"
#include "media/VideoOutcome.h"
#include "platform/Folders.h"
#include "platform/MessageBox.h"
#include "platform/ModalDialog.h"
#include "platform/ShowInFolder.h"
#include "platform/WriteFailure.h"
#include "tests/enhanced/AlbumPhotoFixtures.h"
#include "tests/wizard/VideoPageAlbum.h"
#include "tests/media/VideoMusicTestSupport.h"
#include "tests/media/WriterProbe.h"
#include "wizard/TForm21.h"

#include <QCheckBox>
#include <QDir>
#include <QDirIterator>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>

#include <optional>

#include <gtest/gtest.h>

#include <cerrno>
#include <random>

namespace {

// Frames of one colour, or of noise that no encoder can make small: the
// noise of frame n is the same in every run.
class PlainOrNoisySource : public TAlbumFrameSource {
public:
    explicit PlainOrNoisySource(bool noisy) : noisy_(noisy) {}
    bool Load(const QString&) override { return true; }
    bool RenderFrame(int frozenMs, Bitmap& frame) override
    {
        frame = Bitmap(160, 120, PixelFormat::pf24bit);
        frame.Fill(RgbColor(30, 160, 60));
        if (noisy_) {
            std::mt19937 noise(static_cast<std::uint32_t>(frozenMs));
            for (int y = 0; y < frame.Height(); ++y) {
                std::uint8_t* row = frame.ScanLine(y);
                for (int x = 0; x < frame.Width() * 3; ++x)
                    row[x] = static_cast<std::uint8_t>(noise());
            }
        }
        return true;
    }

private:
    bool noisy_;
};

enum class TEnd { Whole, Stop, StopAtOnce, DiskNo, FullAtFrames, FullAtMusic };
const char* const EndNames[] = {"written whole", "stopped", "stopped before the first frame",
                                "\"No\" to the disk question", "a disk full at the frames",
                                "a disk full at the music"};

struct TKind {
    const char* Name;
    QAction* TWizardPageVideo::*Item;
    const char* Ext;
    TWriter Writer;
    const char* DoneText;
};
const TKind Kinds[] = {
    {"MP4", &TWizardPageVideo::MP41, ".mp4", TWriter::EnhancedMp4, "Video file is generated."},
    {"AVI", &TWizardPageVideo::AVI1, ".avi", TWriter::EnhancedAvi, "AVI video generated."},
};
constexpr int Fps = 10;

// Every file below folder with its size.
QStringList FilesIn(const QString& folder)
{
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        files << file + QStringLiteral(" ") + QString::number(QFileInfo(file).size());
    }
    files.sort();
    return files;
}

QStringList TempFiles()
{
    QString temp;
    GetTempFolder(temp);
    return FilesIn(temp);
}

class VideoPageEndings : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = MakeTestDir(QStringLiteral("video-endings"));
        savedMinFree = MinDiskFreeBytes;
        album.emplace(doc, settings, QStringLiteral("3 s"));
        // The AVI's options dialog opens on the page's size and rate.
        settings.SpinEdit9 = 160;
        settings.SpinEdit10 = 120;
        settings.Edit9 = QString::number(Fps);
        form = std::make_unique<TForm21>();
        form->SetModel(&doc, &settings);
        page = form->VideoPage;
        form->ShowGeneratedFile = [this](const QString& file) { shownFiles << file; };
        form->OpenGeneratedFolder = [this](const QString& file) { openedFolders << file; };
        page->MakeFrameSource = [this](const TFrameSourceRequest&) {
            return std::unique_ptr<TAlbumFrameSource>(std::make_unique<PlainOrNoisySource>(noisy));
        };
        page->ChooseVideoOptions = [](TVideoOptionsKind, TVideoFileOptions& options, bool) {
            options.Width = 160;
            options.Height = 120;
            options.Fps = Fps;
            options.VideoKbps = 500;
            options.AudioKbps = 96;
            options.SampleRate = 44100;
            return true;
        };
        page->ChooseCompressor = [](TqzAviClass& writer, int& mergeMethod) {
            writer.CompressOptions.Codec = TAviCodec::Mjpeg;
            mergeMethod = 0;
            return true;
        };
        // Room for everything, but little on the video's own drive when a
        // try asks for it: then the question about the disk comes.
        page->Export.FreeBytes = [this](const QString& path) -> std::int64_t {
            return shortDisk && path.startsWith(dir) ? 1 << 20 : std::int64_t(1) << 40;
        };
        page->Export.OnLoopStarted = [this](TAlbumVideoExport& loop) {
            running = &loop;
            if (stopAt == 0)
                loop.Stop();
        };
        page->Export.OnFrameWritten = [this](int written) {
            if (written == stopAt)
                running->Stop();
        };
        // Music much shorter than the video, with its lyrics beside it: with
        // "Extend music by video" the video repeats copies of both.
        music = dir + QStringLiteral("/music/song.mp3");
        QDir().mkpath(QFileInfo(music).path());
        ASSERT_TRUE(MakeTone(music, 2.0, 22050, 1, {"-b:a", "32k"}));
        ASSERT_TRUE(WriteTestFile(QFileInfo(music).path() + QStringLiteral("/song.lrc"),
                                  "[00:00.20]first line\n[00:01.20]second line\n"));
        page->CheckBox20->setChecked(true);
        page->Edit13->setText(music);
        page->Ck30->setChecked(true);
        page->Edit14->setText(QFileInfo(music).path() + QStringLiteral("/song.lrc"));
    }
    void TearDown() override
    {
        form.reset();
        album.reset();
        MinDiskFreeBytes = savedMinFree;
    }

    // The video of kind made into target through the page's menu, with the
    // music repeated to the video's length or not.
    void Make(const TKind& kind, const QString& target, bool extendMusic)
    {
        page->CheckBox27->setChecked(extendMusic);
        form->ChooseSaveFile = [target](const QString&, const QString&, const QString&) { return target; };
        page->ChooseVideoFormat = [this, &kind](QMenu*, const QPoint&) { return page->*kind.Item; };
        // The AVI's options are taken as the dialog offers them.
        ScriptedDialogs dialogs;
        dialogs.Queue([](QDialog& dialog) {
            if (auto* options = dynamic_cast<TForm98*>(&dialog))
                options->BitBtn1->click();
        });
        page->BitBtn67Click();
    }

    // The size of the video of kind made whole, in a folder of its own.
    qint64 WholeSize(const TKind& kind, bool withMusic)
    {
        const QString room = MakeTestDir(QStringLiteral("room"));
        const QString target = room + QStringLiteral("/whole") + QLatin1String(kind.Ext);
        page->CheckBox20->setChecked(withMusic);
        ScriptedMessages messages;
        Make(kind, target, false);
        page->CheckBox20->setChecked(true);
        return QFileInfo(target).size();
    }

    int FramesOf(const QString& file)
    {
        return FirstStream(ProbeStreams(file), QStringLiteral("video")).value("nb_read_frames").toString().toInt();
    }

    // One try of the sequence, and its promises.
    void Try(const TKind& kind, TEnd end, std::mt19937& steps, std::string& trace)
    {
        const QString target = dir + QStringLiteral("/trip") + QLatin1String(kind.Ext);
        // The file a link at the chosen name points at, or the chosen file.
        const QString linked = QFileInfo(target).symLinkTarget();
        const QString written = linked.isEmpty() ? target : linked;
        const QByteArray before = ReadTestFile(target);
        const QStringList tempBefore = TempFiles();
        const auto besides = [this, &target, &written] {
            QStringList files = FilesIn(dir);
            files.removeIf([&](const QString& line) {
                return line.startsWith(target + QLatin1Char(' ')) || line.startsWith(written + QLatin1Char(' '));
            });
            return files;
        };
        const QStringList besidesBefore = besides();
        const int frames = page->VideoLength().FrameCount;
        noisy = end == TEnd::FullAtFrames;
        stopAt = -1;
        shortDisk = false;
        MinDiskFreeBytes = savedMinFree;
        std::unique_ptr<FileSizeLimit> full;
        int made = frames;
        if (end == TEnd::Stop)
            made = stopAt = 1 + static_cast<int>(steps() % static_cast<unsigned>(frames - 1));
        if (end == TEnd::StopAtOnce)
            made = stopAt = 0;
        if (end == TEnd::DiskNo) {
            // The question comes after the first frame; "No" keeps that one.
            shortDisk = true;
            MinDiskFreeBytes = std::int64_t(100) << 20;
            made = 1;
        }
        if (end == TEnd::FullAtFrames)
            full = std::make_unique<FileSizeLimit>(noisyWhole.at(kind.Name) / 3);
        if (end == TEnd::FullAtMusic)
            full = std::make_unique<FileSizeLimit>((silent.at(kind.Name) + plainWhole.at(kind.Name)) / 2);
        trace += std::string(" | ") + kind.Name + ", " + EndNames[static_cast<int>(end)];
        SCOPED_TRACE(trace);

        ScriptedMessages messages;
        messages.Queue(MsgResult::No);
        // Under each message that only tells, what the bar shows.
        QStringList barNotAtRest;
        messages.OnShown = [&](const ShownMessage& m) {
            if (m.Buttons == MsgButtons::Ok && form->PB2->value() > form->PB2->minimum())
                barNotAtRest << QStringLiteral("%1 under \"%2\"").arg(form->PB2->value()).arg(m.Text);
        };
        openedFolders.clear();
        shownFiles.clear();
        Make(kind, target, end == TEnd::Whole || end == TEnd::Stop || end == TEnd::StopAtOnce);
        full.reset();
        EXPECT_TRUE(barNotAtRest.isEmpty()) << barNotAtRest.join(" | ").toStdString();
        if (!linked.isEmpty())
            EXPECT_EQ(QFileInfo(target).symLinkTarget(), linked) << "the link at the chosen name is gone";

        QStringList fromWriter, information;
        for (const ShownMessage& m : messages.Shown) {
            if (m.Writer == static_cast<int>(kind.Writer))
                fromWriter << m.Text;
            if (m.Icon == MsgIcon::Information)
                information << m.Text;
        }
        const std::string shown = ShownTexts(messages).join(QStringLiteral(" | ")).toStdString();
        if (end == TEnd::FullAtFrames || end == TEnd::FullAtMusic) {
            EXPECT_EQ(ReadTestFile(target), before) << "the older file is not whole";
            ASSERT_EQ(fromWriter.size(), 1) << shown;
            EXPECT_TRUE(fromWriter[0].contains(QDir::toNativeSeparators(target))) << shown;
            EXPECT_TRUE(fromWriter[0].contains(SystemReason(EFBIG))) << shown;
            EXPECT_TRUE(information.isEmpty()) << shown;
            EXPECT_TRUE(openedFolders.isEmpty()) << openedFolders.join(" ").toStdString();
        } else if (end == TEnd::StopAtOnce) {
            EXPECT_EQ(ReadTestFile(target), before) << "the older file is not whole";
            EXPECT_TRUE(fromWriter.isEmpty()) << shown;
            EXPECT_EQ(information, QStringList{StoppedVideoText(target, 0)}) << shown;
            EXPECT_TRUE(openedFolders.isEmpty()) << openedFolders.join(" ").toStdString();
        } else {
            // Shown as a whole video is, stopped or not.
            EXPECT_EQ(openedFolders, QStringList{target});
            EXPECT_TRUE(fromWriter.isEmpty()) << shown;
            const QString said = end == TEnd::Whole
                                     ? GeneratedDoneText(QString::fromLatin1(kind.DoneText), target)
                                     : StoppedVideoText(target, made * 1000 / Fps);
            EXPECT_EQ(information, QStringList{said}) << shown;
            EXPECT_EQ(FramesOf(target), made);
            const double audioMs = DecodedAudioMs(target);
            // The music ends with the frames written (or with itself, 2 s).
            EXPECT_NEAR(audioMs, std::min(made * 1000.0 / Fps, end == TEnd::Whole || end == TEnd::Stop ? 1e9 : 2000.0),
                        1000.0 / Fps + 130)
                << "sound " << audioMs << " ms";
        }
        // Nothing is left beside the video, nor in the temporary folder.
        EXPECT_EQ(besides(), besidesBefore);
        EXPECT_EQ(TempFiles(), tempBefore);
        EXPECT_LE(form->PB2->value(), form->PB2->minimum()) << "the bar is not at rest";
    }

    QString dir, music;
    std::int64_t savedMinFree = 0;
    TEnhancedDocument doc;
    TWizardSettings settings;
    std::optional<VideoPageAlbum> album;
    std::unique_ptr<TForm21> form;
    TWizardPageVideo* page = nullptr;
    TAlbumVideoExport* running = nullptr;
    // The files the page showed, and the folders it opened, in one try.
    QStringList shownFiles, openedFolders;
    bool noisy = false;
    bool shortDisk = false;
    int stopAt = -1;
    // Sizes of each kind made whole: silent and with music of plain frames,
    // and with music of noisy frames.
    std::map<std::string, qint64> silent, plainWhole, noisyWhole;
};

TEST_F(VideoPageEndings, EveryTryKeepsItsPromises)
{
    REQUIRE_FFMPEG();
    for (const TKind& kind : Kinds) {
        silent[kind.Name] = WholeSize(kind, false);
        plainWhole[kind.Name] = WholeSize(kind, true);
        noisy = true;
        noisyWhole[kind.Name] = WholeSize(kind, true);
        noisy = false;
        // The music is what the disk cannot take in the middle: the frames
        // alone fit where the whole video does not.
        ASSERT_LT(silent[kind.Name] + 8192, plainWhole[kind.Name]) << kind.Name;
    }
    for (const TKind& kind : Kinds)
        ASSERT_TRUE(WriteTestFile(dir + QStringLiteral("/trip") + QLatin1String(kind.Ext), "the user's older video"));
    for (const unsigned seed : {1u, 2u}) {
        std::mt19937 steps(seed);
        std::string trace = "seed " + std::to_string(seed);
        if (seed == 2) {
            // The chosen names become links to the user's videos elsewhere.
            trace += " (the chosen names are links)";
            QDir().mkpath(dir + QStringLiteral("/videos"));
            for (const TKind& kind : Kinds) {
                const QString name = QStringLiteral("trip") + QLatin1String(kind.Ext);
                ASSERT_TRUE(QFile::rename(dir + QLatin1Char('/') + name, dir + QStringLiteral("/videos/") + name));
                ASSERT_TRUE(QFile::link(QStringLiteral("videos/") + name, dir + QLatin1Char('/') + name));
            }
        }
        // Every end of every kind once, in the seed's order.
        std::vector<std::pair<const TKind*, TEnd>> tries;
        for (const TKind& kind : Kinds)
            for (const TEnd end : {TEnd::Whole, TEnd::Stop, TEnd::StopAtOnce, TEnd::DiskNo, TEnd::FullAtFrames,
                                   TEnd::FullAtMusic})
                tries.emplace_back(&kind, end);
        std::shuffle(tries.begin(), tries.end(), steps);
        for (const auto& [kind, end] : tries) {
            Try(*kind, end, steps, trace);
            if (HasFatalFailure())
                return;
        }
    }
}

// An AVI without music ends with a question rather than a message: a whole
// one asks whether to show where it is, and a stopped one, kept, says it was
// stopped and then asks the same. A stop before the first frame keeps the
// older file and asks nothing.
TEST_F(VideoPageEndings, AStoppedSilentAviAsksWhereItIsAsAWholeOneDoes)
{
    REQUIRE_FFMPEG();
    const TKind& avi = Kinds[1];
    const QString target = dir + QStringLiteral("/silent.avi");
    ASSERT_TRUE(WriteTestFile(target, "the user's older video"));
    page->CheckBox20->setChecked(false);
    const int frames = page->VideoLength().FrameCount;
    const QString question = QStringLiteral("AVI video has been generated,Do you want to find the file location?");
    struct Case {
        const char* Name;
        int StopAt;  // -1: not stopped
        int Made;    // frames kept, 0: the older file stays
        MsgResult Answer;
    };
    const Case cases[] = {
        {"stopped before the first frame", 0, 0, MsgResult::Yes},
        {"stopped, Yes to the question", 3, 3, MsgResult::Yes},
        {"stopped, No to the question", 4, 4, MsgResult::No},
        {"written whole", -1, frames, MsgResult::Yes},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        stopAt = c.StopAt;
        shownFiles.clear();
        openedFolders.clear();
        ScriptedMessages messages;
        QStringList questions;
        messages.OnShown = [&](const ShownMessage& m) {
            if (m.Buttons == MsgButtons::YesNo)
                questions << m.Text;
        };
        messages.Queue(c.StopAt > 0 ? MsgResult::Ok : c.Answer);
        messages.Queue(c.Answer);
        Make(avi, target, false);
        const QStringList said = ShownTexts(messages);
        if (c.Made == 0) {
            EXPECT_EQ(said, QStringList{StoppedVideoText(target, 0)});
            EXPECT_EQ(ReadTestFile(target), QByteArray("the user's older video"));
            EXPECT_TRUE(shownFiles.isEmpty());
            continue;
        }
        EXPECT_EQ(FramesOf(target), c.Made);
        QStringList expected{question};
        if (c.StopAt > 0)
            expected.prepend(StoppedVideoText(target, c.Made * 1000 / Fps));
        EXPECT_EQ(said, expected);
        EXPECT_EQ(questions, QStringList{question});
        EXPECT_EQ(shownFiles, c.Answer == MsgResult::Yes ? QStringList{target} : QStringList());
        EXPECT_TRUE(openedFolders.isEmpty());
    }
}

} // namespace
