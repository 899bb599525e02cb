// The pan-and-zoom wizard: its controls, its refusals and the videos it
// writes, with and without music, read back by ffprobe and ffmpeg.
#include "slideshow/TForm26.h"

#include "album/Settings.h"
#include "dialogs/TForm18.h"
#include "media/AviCompressorDialog.h"
#include "platform/MessageBox.h"
#include "slideshow/AviSoundtrack.h"
#include "tests/TestSupport.h"
#include "tests/media/LyricTestSupport.h"
#include "tests/media/UserSequence.h"
#include "tests/media/WriterProbe.h"
#include "tests/slideshow/FakeFolderOpener.h"
#include "tests/slideshow/SlideshowTestAlbum.h"
#include "platform/ShowInFolder.h"

#include <QCheckBox>
#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QFocusEvent>
#include <QApplication>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFontDialog>
#include <QListView>
#include <QTest>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QUrl>

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>

namespace {

// A small quick video: 200 x 150, 10 frames a second, a second a photo. A
// finished video is noted in shown (when given) instead of being shown.
void SmallVideo(TForm26& form, QStringList* shown = nullptr)
{
    form.ShowGeneratedFile = [shown](const QString& file) {
        if (shown)
            *shown << file;
    };
    form.Cb7->setCurrentText("200 X 150");
    form.Cb7Click();
    form.SpinEdit5->setValue(10);
    form.SpinEdit1->setValue(1);
    form.CheckBox1->setChecked(false);
    form.RandomSeed = 3;
}

// Answers the next compressor dialog with the uncompressed format (or
// cancels it), noting the compressor it offered first.
void AnswerCompressor(QString* offered, bool accept = true)
{
    OnNextDialog<TAviCompressorDialog>(
        [offered](TAviCompressorDialog& d) {
            if (offered)
                *offered = d.ComboBox1->currentText();
            d.ComboBox1->setCurrentIndex(d.ComboBox1->findText("Full Frames (Uncompressed)"));
        },
        accept);
}

bool HasMessage(const ScriptedMessages& messages, const char* text)
{
    for (const ShownMessage& m : messages.Shown)
        if (m.Text == QString::fromUtf8(text))
            return true;
    return false;
}

} // namespace

TEST(TForm26, DefaultsSizesAndColourNames)
{
    TForm26 form;
    EXPECT_EQ(form.windowTitle(), QString::fromUtf8("生成 移动及缩放式视频"));
    EXPECT_EQ(form.Edit1->text(), QString::fromUtf8("Quorvel电子相册"));
    const QDate today = QDate::currentDate();
    EXPECT_EQ(form.Edit2->text(), QString("%1年%2月").arg(today.year()).arg(today.month()));
    EXPECT_EQ(form.Cb7->currentText(), "640 X 480");
    EXPECT_EQ(form.SpinEdit5->value(), 25);
    EXPECT_EQ(form.SpinEdit2->value(), 22050);
    EXPECT_EQ(form.TitleFont.Size, 18);
    EXPECT_EQ(form.DateFont.Size, 12);
    EXPECT_EQ(form.CorBox->Selected(), RgbColor(0, 0, 0));
    EXPECT_GE(form.CorBox->findText(QString::fromUtf8("黑色")), 0);
    EXPECT_LT(form.CorBox->findText("Black"), 0);

    struct SizeCase { const char* item; int w, h; bool enabled; };
    form.SpinEdit3->setValue(100);
    for (const auto c : {SizeCase{"352 X 288", 352, 288, false}, {"480 X 576", 480, 576, false},
                         {"自定义", 480, 576, true}, {"800 X 600", 800, 600, false}}) {
        form.Cb7->setCurrentText(QString::fromUtf8(c.item));
        form.Cb7Click();
        EXPECT_EQ(form.SpinEdit3->value(), c.w) << c.item;
        EXPECT_EQ(form.SpinEdit4->value(), c.h) << c.item;
        EXPECT_EQ(form.SpinEdit3->isEnabled(), c.enabled) << c.item;
    }
}

TEST(TForm26, MusicAndLyricsAreCheckedBeforeAnythingIsWritten)
{
    MakeTestAlbum("Pan", {"a", "b"});
    const QString dir = MakeTestDir("form26-refuse");
    WriteTestFile(dir + "/song.ogg", "OggS");
    // A typed name is taken by its content, with the words Browse uses.
    WriteTestFile(dir + "/notes.wav", QByteArray("these are notes, not sound\n").repeated(20));
    // A music that is none is named with the reason, however it came there.
    const QByteArray noMusic = "请设置正确的背景音乐文件位置。\n";
    const QByteArray notSound = noMusic + QDir::toNativeSeparators(dir + "/notes.wav").toUtf8() + ": it is not a sound file";
    struct RefuseCase { QString music; QString lyrics; QByteArray message; };
    const std::vector<RefuseCase> cases = {
        {dir + "/missing.mp3", "", noMusic + QDir::toNativeSeparators(dir + "/missing.mp3").toUtf8()
                                       + ": No such file or directory"},
        {dir + "/song.ogg", "", "背景音乐只能是MP3或Wav文件。"},
        {dir + "/notes.wav", "", notSound},
        {"", dir + "/missing.lrc", "请设置正确的同步歌词文件位置。"},
    };
    for (const RefuseCase& c : cases) {
        TForm26 form;
        ScriptedMessages messages;
        bool asked = false;
        form.ChooseSaveFile = [&](const QString&, const QString&) {
            asked = true;
            return dir + "/out.avi";
        };
        form.Ck15->setChecked(!c.music.isEmpty());
        form.Edit13->setText(c.music);
        form.Ck30->setChecked(!c.lyrics.isEmpty());
        form.Edit14->setText(c.lyrics);
        form.BitBtn1Click();
        ASSERT_EQ(messages.Shown.size(), 1) << c.message.constData();
        EXPECT_EQ(messages.Shown[0].Text, QString::fromUtf8(c.message));
        EXPECT_FALSE(asked);
        EXPECT_FALSE(QFileInfo::exists(dir + "/out.avi"));
    }
}

TEST(TForm26, SilentVideoReplacesTheTargetOnlyWhenComplete)
{
    MakeTestAlbum("Pan", {"a", "b", "c"});
    const QString dir = MakeTestDir("form26-silent");
    const QString target = dir + "/video.avi";
    ASSERT_TRUE(WriteTestFile(target, "old video"));

    {
        // A cancelled compressor choice keeps the old file, enables the button.
        TForm26 form;
        SmallVideo(form);
        ScriptedMessages messages;
        AnswerCompressor(nullptr, false);
        EXPECT_FALSE(form.MakeAvi(target));
        EXPECT_EQ(ReadTestFile(target), QByteArray("old video"));
        EXPECT_TRUE(form.BitBtn1->isEnabled());
        EXPECT_EQ(form.result(), 0);
        EXPECT_TRUE(messages.Shown.isEmpty());
        EXPECT_EQ(AlbumHeader.PhotoCount, 3);
        EXPECT_EQ(QDir(dir).entryList(QDir::Files | QDir::Hidden).size(), 1);
    }
    TForm26 form;
    QStringList shown;
    SmallVideo(form, &shown);
    ScriptedMessages messages;
    QString offered;
    AnswerCompressor(&offered);
    ASSERT_TRUE(form.MakeAvi(target));
    EXPECT_TRUE(offered.contains("XVID")) << offered.toStdString();
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(shown, QStringList{target});
    const QJsonObject video = FirstStream(ProbeStreams(target), "video");
    EXPECT_EQ(IntField(video, "nb_read_frames"), 30);
    EXPECT_EQ(IntField(video, "width"), 200);
    EXPECT_EQ(video.value("r_frame_rate").toString(), "10/1");
    EXPECT_EQ(QDir(dir).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

// Build ends with a sign that the video is there, as the other slideshow
// videos do: the file manager opens its folder, or where none does, a
// message names the file; with music or without.
TEST(TForm26, AFinishedVideoIsShownOrNamed)
{
    MakeTestAlbum("Pan", {"a", "b"});
    const QString dir = MakeTestDir("form26-shown");
    const QString music = dir + "/song.wav";
    ASSERT_TRUE(MakeToneFile(music, 1.0, {"-c:a", "pcm_s16le"}));
    for (const bool withMusic : {false, true})
        for (const int openerCode : {0, 3}) {
            SCOPED_TRACE(QStringLiteral("music %1, opener %2").arg(withMusic).arg(openerCode).toStdString());
            const FakeFolderOpener opener(dir, openerCode);
            TForm26 form;
            const auto programShow = form.ShowGeneratedFile;
            SmallVideo(form);
            form.ShowGeneratedFile = programShow;
            form.Ck15->setChecked(withMusic);
            form.Edit13->setText(music);
            const QString target = dir + QStringLiteral("/video%1%2.avi").arg(withMusic).arg(openerCode);
            form.ChooseSaveFile = [&](const QString&, const QString&) { return target; };
            ScriptedMessages messages;
            AnswerCompressor(nullptr);
            form.BitBtn1->click();
            EXPECT_EQ(form.result(), QDialog::Accepted);
            ASSERT_TRUE(QFileInfo(target).isFile());
            EXPECT_EQ(opener.Asked().toStdString(), QUrl::fromLocalFile(dir).toString().toStdString());
            EXPECT_EQ(ShownTexts(messages).join(" | ").toStdString(),
                      openerCode == 0 ? std::string() : GeneratedFileText(target).toStdString());
        }
}

// Closing the wizard while it makes the video (Cancel, or the title bar)
// abandons it: the chosen file stays as it was, no temporary video is left,
// nothing more is said.
TEST(TForm26, ClosingTheWizardAbandonsTheVideo)
{
    MakeTestAlbum("Pan", {"a", "b"});
    const QString dir = MakeTestDir("form26-close");
    const QString music = dir + "/song.wav";
    ASSERT_TRUE(MakeToneFile(music, 4.0, {"-c:a", "pcm_s16le"}));
    const QString target = dir + "/video.avi";
    // Another running copy's files under the names a video of ours once took.
    QString temp;
    ASSERT_TRUE(GetTempFolder(temp));
    const QStringList theirs{temp + "~temp.avi", temp + "~temp.wav", temp + "~temp0.avi"};
    for (const QString& file : theirs)
        ASSERT_TRUE(WriteTestFile(file, "another copy's"));
    for (const bool withMusic : {false, true}) {
        SCOPED_TRACE(withMusic ? "with music, by the title bar" : "silent, by Cancel");
        ASSERT_TRUE(WriteTestFile(target, "old video"));
        // What the folder holds before (an earlier test of this process may have left its own).
        const QStringList videosBefore = QDir(temp).entryList({"~temp*.avi"}, QDir::Files);
        TForm26 form;
        SmallVideo(form);
        // Forty seconds of video: still at work when the wizard closes.
        form.SpinEdit1->setValue(20);
        form.Ck15->setChecked(withMusic);
        form.Edit13->setText(music);
        form.show();
        ScriptedMessages messages;
        bool closed = false;
        QObject::connect(form.PB, &QProgressBar::valueChanged, &form, [&](int value) {
            if (!closed && value >= 10 && form.PB->maximum() == 400) {
                closed = true;
                withMusic ? (void)form.close() : form.BitBtn2->click();
            }
        });
        AnswerCompressor(nullptr);
        EXPECT_FALSE(form.MakeAvi(target));
        ASSERT_TRUE(closed) << "the video must still be made when the wizard closes";
        EXPECT_TRUE(form.isHidden());
        EXPECT_NE(form.result(), QDialog::Accepted);
        EXPECT_TRUE(messages.Shown.isEmpty()) << messages.Shown.value(0).Text.toStdString();
        EXPECT_EQ(ReadTestFile(target), QByteArray("old video"));
        EXPECT_EQ(QDir(dir).entryList(QDir::Files | QDir::Hidden), (QStringList{"song.wav", "video.avi"}));
        EXPECT_EQ(QDir(temp).entryList({"~temp*.avi"}, QDir::Files), videosBefore)
            << "our temporary video goes, another copy's stay";
        for (const QString& file : theirs)
            EXPECT_EQ(ReadTestFile(file), QByteArray("another copy's")) << file.toStdString();
        EXPECT_EQ(AlbumHeader.PhotoCount, 2);
        EXPECT_TRUE(form.Edit13->isEnabled()) << "the settings are given back";
    }
}

TEST(TForm26, MusicIsMergedAndLengthensTheVideo)
{
    MakeTestAlbum("Pan", {"a", "b"});
    const QString dir = MakeTestDir("form26-music");
    struct MusicCase { const char* name; QStringList codec; bool reformat; };
    const std::vector<MusicCase> cases = {
        {"song.wav", {"-c:a", "pcm_s16le"}, false},
        {"song.wav", {"-c:a", "pcm_s16le"}, true},
        {"song.mp3", {"-c:a", "libmp3lame", "-b:a", "64k"}, false},
    };
    for (const MusicCase& c : cases) {
        const QString music = dir + "/" + c.name;
        ASSERT_TRUE(MakeToneFile(music, 4.05, c.codec));
        TForm26 form;
        SmallVideo(form);
        ScriptedMessages messages;
        form.Ck15->setChecked(true);
        form.Edit13->setText(music);
        form.CK16->setChecked(c.reformat);
        form.Cb6->setCurrentIndex(1);
        form.CK17->setChecked(true);
        const QString target = dir + "/merged.avi";
        QFile::remove(target);
        AnswerCompressor(nullptr);
        ASSERT_TRUE(form.MakeAvi(target)) << c.name << " " << (messages.Shown.isEmpty() ? "" : messages.Shown[0].Text.toStdString());
        // 4 s of music over 2 photos of 1 s: 2 photos more, the album unchanged.
        EXPECT_EQ(PhotoCount, 2);
        EXPECT_EQ(AlbumHeader.PhotoCount, 2);
        const QJsonArray streams = ProbeStreams(target);
        EXPECT_EQ(IntField(FirstStream(streams, "video"), "nb_read_frames"), 40) << c.name;
        const double audio = DecodedAudioSeconds(target, dir);
        EXPECT_NEAR(audio, 4.0, 0.1) << c.name;  // within one frame
        EXPECT_TRUE(messages.Shown.isEmpty());
    }
}

// A failed merge keeps the silent video; the first two failures say so in a
// message, from the third on the advice dialog comes instead, with its own
// texts.
TEST(TForm26, FailedMergeKeepsTheSilentVideo)
{
    MakeTestAlbum("Pan", {"a", "b"});
    const QString dir = MakeTestDir("form26-failed");
    const QString music = dir + "/broken.wav";
    ASSERT_TRUE(WriteTestFile(music, QByteArray("RIFF....WAVEjunk").repeated(4)));
    const QString target = dir + "/video.avi";
    const ScopedUmask mask(022);
    for (const int failedBefore : {0, 2}) {
        const bool advice = failedBefore >= 2;
        // A new file first, then one the video replaces.
        if (advice) {
            ASSERT_TRUE(WriteTestFile(target, "old video"));
        }
        WriteRegInt(ApplicationTitle(), QStringLiteral("CantAddAviMusic"), failedBefore);
        TForm26 form;
        SmallVideo(form);
        ScriptedMessages messages;
        form.Ck15->setChecked(true);
        form.Edit13->setText(music);
        AnswerCompressor(nullptr);
        // The box or the advice that ends the work stands over a bar at rest.
        std::vector<int> barUnderBox;
        messages.OnShown = [&](const ShownMessage&) { barUnderBox.push_back(form.PB->value()); };
        bool advised = false;
        QString problem;
        if (advice)
            OnNextDialog<TForm18>(
                [&](TForm18& d) {
                    problem = d.Label1->text();
                    barUnderBox.push_back(form.PB->value());
                },
                true, &advised, 2000);
        EXPECT_FALSE(form.MakeAvi(target));
        EXPECT_EQ(barUnderBox, std::vector<int>{form.PB->minimum()});
        EXPECT_EQ(HasMessage(messages, "添加背景音乐失败！\r\n\r\n您可以换几种其它视频压缩方法试一下。"), !advice);
        EXPECT_EQ(advised, advice);
        if (advice) {
            EXPECT_EQ(problem, QStringLiteral("添加背景音乐失败！"));
        }
        EXPECT_EQ(ReadRegInt(ApplicationTitle(), QStringLiteral("CantAddAviMusic"), 0), failedBefore + 1);
        EXPECT_TRUE(form.BitBtn1->isEnabled());
        EXPECT_EQ(form.result(), 0);
        const QJsonObject video = FirstStream(ProbeStreams(target), "video");
        EXPECT_EQ(IntField(video, "nb_read_frames"), 20);
        EXPECT_TRUE(FirstStream(ProbeStreams(target), "audio").isEmpty());
        // The silent video was a private temporary file; the output is not.
        EXPECT_EQ(FilePermissions(target), 0644u);
    }
    WriteRegInt(ApplicationTitle(), QStringLiteral("CantAddAviMusic"), 0);
}

TEST(TForm26, ChosenMusicBringsItsLyrics)
{
    const QString dir = MakeTestDir("form26-browse");
    ASSERT_TRUE(WriteTestFile(dir + "/song.lrc", "[00:01.00]la"));
    struct BrowseCase { const char* file; bool mp3; bool lyrics; };
    for (const auto c : {BrowseCase{"song.MP3", true, true}, {"song.wav", false, true}, {"other.wav", false, false}}) {
        TForm26 form;
        const QString file = dir + "/" + c.file;
        ASSERT_TRUE(WriteTestFile(file, c.mp3 ? MakeTestMp3Bytes() : MakeTestWavBytes()));
        form.ChooseOpenFile = [file](const QString&) { return file; };
        form.BitBtn10Click();
        EXPECT_EQ(form.Edit13->text(), file);
        EXPECT_TRUE(form.Ck15->isChecked());
        EXPECT_EQ(form.CK16->isChecked(), c.mp3) << c.file;
        EXPECT_EQ(form.Ck30->isChecked(), c.lyrics) << c.file;
        EXPECT_EQ(form.Edit14->text(), c.lyrics ? dir + "/song.lrc" : QString()) << c.file;
    }
}

// The title font button's dialog is one dialog to the user: Escape in its
// font lists, where the keys are, or its Cancel closes all of it at once,
// and the font stays as it was, whatever was picked before.
TEST(TForm26, TheFontDialogClosesAtOnceOnEscapeOrCancel)
{
    struct StepBack {
        const char* Name;
        std::function<void(QDialog& dialog, QFontDialog& lists)> Press;
    };
    const StepBack ways[] = {
        {"Escape in the font lists",
         [](QDialog&, QFontDialog& lists) {
             auto* list = lists.findChildren<QListView*>().value(0);
             ASSERT_NE(list, nullptr);
             list->setFocus();
             QTest::keyClick(list, Qt::Key_Escape);
         }},
        {"Cancel",
         [](QDialog& dialog, QFontDialog&) {
             auto* buttons = dialog.findChild<QDialogButtonBox*>();
             ASSERT_NE(buttons, nullptr);
             QTest::mouseClick(buttons->button(QDialogButtonBox::Cancel), Qt::LeftButton);
         }},
    };
    for (const StepBack& way : ways) {
        SCOPED_TRACE(way.Name);
        TForm26 form;
        form.show();
        const TFontSettings before = form.TitleFont;
        bool opened = false, closedAtOnce = false;
        OnNextModalWidget(
            [&](QWidget* modal) {
                auto* dialog = qobject_cast<QDialog*>(modal);
                auto* lists = modal->findChild<QFontDialog*>();
                if (!dialog || !lists)
                    return false;
                opened = true;
                // The user picks another size first.
                QFont picked = lists->currentFont();
                picked.setPointSize(before.Size + 11);
                picked.setBold(!before.Bold);
                lists->setCurrentFont(picked);
                way.Press(*dialog, *lists);
                closedAtOnce = !dialog->isVisible();
                if (!closedAtOnce)
                    dialog->reject();  // what a second Cancel would do; the test goes on
                return true;
            },
            ModalTries);
        QTest::mouseClick(form.Button1, Qt::LeftButton);
        ASSERT_TRUE(opened);
        EXPECT_TRUE(closedAtOnce) << "part of the dialog stayed open";
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        EXPECT_EQ(form.TitleFont.Name, before.Name);
        EXPECT_EQ(form.TitleFont.Size, before.Size);
        EXPECT_EQ(form.TitleFont.Bold, before.Bold);
        EXPECT_EQ(form.TitleFont.Color, before.Color);
    }
}

// The window keeps its size while the video is made: the status line's texts
// (the MP3 converted, the sound prepared, the video made and merged) and the
// progress bar leave it as it was shown.
TEST(TForm26, TheWindowKeepsItsSizeWhileTheVideoIsMade)
{
    MakeTestAlbum("Pan", {"a", "b"});
    const QString dir = MakeTestDir("form26-size");
    const QString music = dir + "/song.mp3";
    ASSERT_TRUE(MakeToneFile(music, 2.0, {"-c:a", "libmp3lame", "-b:a", "64k"}));
    TForm26 form;
    SmallVideo(form);
    form.Ck15->setChecked(true);
    form.Edit13->setText(music);
    form.CK16->setChecked(true);
    form.show();
    QCoreApplication::processEvents();
    const QSize shown = form.size();
    QStringList changes;
    QStringList statuses;
    const auto look = [&] {
        QCoreApplication::processEvents();
        if (!form.Label4->text().isEmpty() && !statuses.contains(form.Label4->text()))
            statuses << form.Label4->text();
        const QString change = QStringLiteral("%1x%2 at \"%3\"").arg(form.width()).arg(form.height()).arg(form.Label4->text());
        if (form.size() != shown && !changes.contains(change))
            changes << change;
    };
    QObject::connect(form.PB, &QProgressBar::valueChanged, &form, look);
    ScriptedMessages messages;
    OnNextDialog<TAviCompressorDialog>(
        [&](TAviCompressorDialog& d) {
            look();
            d.ComboBox1->setCurrentIndex(d.ComboBox1->findText("Full Frames (Uncompressed)"));
        },
        true);
    ASSERT_TRUE(form.MakeAvi(dir + "/video.avi")) << ShownTexts(messages).join(" | ").toStdString();
    EXPECT_EQ(statuses.size(), 4) << statuses.join(" | ").toStdString();
    EXPECT_TRUE(changes.isEmpty()) << "shown " << shown.width() << "x" << shown.height() << ", then "
                                   << changes.join(", ").toStdString();
}

// ---- A user's steps on the music and lyrics, then the video ------------------------

namespace {

// The user's files: three songs (A with its LRC, B without lyrics, D with a
// picture under its lyrics name) and an LRC file of lyrics alone. A's line is
// sung from 0.3 s, the other file's from 1.2 s: at 0.6 s a video with A's
// lyrics shows the same line as at 1.5 s, one with the other file's only the
// dash that stands for its empty names.
struct PanZoomMaterial {
    QString Dir;
    PanZoomMaterial() : Dir(MakeTestDir("panzoomseq"))
    {
        for (const char* song : {"songA.wav", "songB.wav", "songD.wav"})
            EXPECT_TRUE(MakeToneFile(Dir + "/" + song, 2.0, {"-c:a", "pcm_s16le"}));
        EXPECT_TRUE(WriteTestFile(Dir + "/songA.lrc", "[00:00.30]WWWW\r\n"));
        EXPECT_TRUE(WriteTestFile(Dir + "/extra.lrc", "[00:01.20]WWWW\r\n"));
        EXPECT_TRUE(WriteTestFile(Dir + "/songD.lrc", PngBytes()));
    }
};

// Which lyrics a pan-and-zoom video draws: "none", "songA.lrc" or "extra.lrc",
// told by the lyric colour's pixels at 0.6 s and at 1.5 s.
QString DrawnLyrics(const QString& video, int width, int height, const QString& workDir)
{
    const QByteArray frames = DecodeFramesBgr(video, 16, workDir);
    const qsizetype frameBytes = qsizetype(width) * height * 3;
    if (frames.size() < 16 * frameBytes)
        return QStringLiteral("(%1 bytes of frames)").arg(frames.size());
    const auto magenta = [&](int frame) {
        int n = 0;
        const auto* p = reinterpret_cast<const std::uint8_t*>(frames.constData()) + frame * frameBytes;
        for (qsizetype i = 0; i < frameBytes; i += 3)
            n += p[i] > 150 && p[i + 1] < 100 && p[i + 2] > 150 ? 1 : 0;
        return n;
    };
    const int early = magenta(6), late = magenta(15);
    if (late == 0)
        return early == 0 ? QStringLiteral("none") : QStringLiteral("(%1 lyric pixels at 0.6 s, none at 1.5 s)").arg(early);
    return 2 * early >= late ? QStringLiteral("songA.lrc") : QStringLiteral("extra.lrc");
}

struct PanZoomRun {
    TUserSequence& seq;
    ScriptedMessages messages;
    LyricRefusalMessages refusals;
    const PanZoomMaterial& material;
    std::map<QString, QByteArray> usersFiles;
    QString out;
    std::unique_ptr<TForm26> form;
    QString chosen;  // what the next file dialog answers
    QSize shown;
    // The model: the music chosen, the lyrics field, whether the last music
    // put it there, and the lyrics box.
    QString music;
    QString lyrics;
    bool lyricsFromMusic = false;
    bool showLyrics = false;

    static const PanZoomMaterial& Material()
    {
        static const PanZoomMaterial material;
        return material;
    }

    explicit PanZoomRun(TUserSequence& sequence) : seq(sequence), material(Material()), out(MakeTestDir("panzoomseqout"))
    {
        for (const QString& name : QDir(material.Dir).entryList(QDir::Files))
            usersFiles[name] = ReadTestFile(material.Dir + "/" + name);
        MakeTestAlbum("Pan", {"a", "b"});
        form = std::make_unique<TForm26>();
        SmallVideo(*form);
        form->LyricFont.Color = RgbColor(255, 0, 255);
        form->ChooseOpenFile = [this](const QString&) { return chosen; };
        form->show();
        QCoreApplication::processEvents();
        shown = form->size();
    }

    QString File(const char* name) const { return material.Dir + "/" + QLatin1String(name); }

    // What the step said: one refusal of a picture under a lyrics name, or nothing.
    void Said(qsizetype from, const QString& picture)
    {
        const QString shownText = ShownTexts(messages).mid(from).join(" | ");
        if (picture.isEmpty()) {
            if (!shownText.isEmpty())
                seq.Broken("unexpected message: " + shownText);
        } else if (shownText.count(picture + " is not used") != 1 || !shownText.contains("not text")) {
            seq.Broken("the picture under a lyrics name was not named once: " + shownText);
        }
    }

    QString BrowseMusic(const char* song)
    {
        const qsizetype from = messages.Shown.size();
        chosen = File(song);
        QTest::mouseClick(form->BitBtn10, Qt::LeftButton);
        MusicTaken(song, from);
        return song;
    }

    // The user leaves the box: the focus goes on to the next control.
    static void Leave(QLineEdit* edit)
    {
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QCoreApplication::sendEvent(edit, &out);
    }

    // Types text into the music box key by key over what it holds.
    void TypeOver(const QString& text)
    {
        form->Edit13->selectAll();
        QTest::keyClick(form->Edit13, Qt::Key_Delete);
        QTest::keyClicks(form->Edit13, text);
    }

    // Types the music's path into its box, leaving the box on the way at the
    // folder (which is no music: it is refused there, named with the reason,
    // and the box keeps its music and lyrics) and again once the name is
    // typed whole.
    QString TypeMusic(const char* song)
    {
        const qsizetype from = messages.Shown.size();
        TypeOver(material.Dir);
        Leave(form->Edit13);
        const QStringList said = ShownTexts(messages).mid(from);
        if (said.size() != 1 || !said[0].contains(QDir::toNativeSeparators(material.Dir) + ": it is a folder, not a file"))
            seq.Broken("the folder typed on the way was not refused once, by name: " + said.join(" | "));
        if (form->Edit13->text() != music || form->Edit14->text() != lyrics || form->Ck30->isChecked() != showLyrics)
            seq.Broken("the folder typed on the way changed the music or the lyrics to " + form->Edit14->text());
        TypeOver(File(song));
        const qsizetype whole = messages.Shown.size();
        Leave(form->Edit13);
        MusicTaken(song, whole);
        return song;
    }

    // The model after a music taken, by Browse or typed.
    void MusicTaken(const char* song, qsizetype from)
    {
        music = File(song);
        const QString base = QFileInfo(music).completeBaseName();
        if (base == "songA") {
            lyrics = File("songA.lrc");
            lyricsFromMusic = true;
            showLyrics = true;
        } else if (lyricsFromMusic) {
            // The last music's lyrics are not this one's.
            lyrics.clear();
            lyricsFromMusic = false;
            showLyrics = false;
        } else if (lyrics.isEmpty()) {
            showLyrics = false;
        }
        Said(from, base == "songD" ? File("songD.lrc") : QString());
    }

    QString BrowseLyrics(const char* name)
    {
        const qsizetype from = messages.Shown.size();
        chosen = File(name);
        QTest::mouseClick(form->BitBtn11, Qt::LeftButton);
        const bool picture = QLatin1String(name) == QLatin1String("songD.lrc");
        if (!picture) {
            lyrics = chosen;
            lyricsFromMusic = false;
        }
        Said(from, picture ? chosen : QString());
        return name;
    }

    QString TypeLyrics()
    {
        form->Edit14->selectAll();
        QTest::keyClick(form->Edit14, Qt::Key_Delete);
        QTest::keyClicks(form->Edit14, File("extra.lrc"));
        Leave(form->Edit14);
        lyrics = File("extra.lrc");
        lyricsFromMusic = false;
        return lyrics;
    }

    QString Generate()
    {
        const qsizetype from = messages.Shown.size();
        const QString target = out + QStringLiteral("/video%1.avi").arg(seq.Log.size());
        form->ChooseSaveFile = [target](const QString&, const QString&) { return target; };
        const bool refused = showLyrics && lyrics.isEmpty();
        if (!refused)
            AnswerCompressor(nullptr);
        QTest::mouseClick(form->BitBtn1, Qt::LeftButton);
        const QString said = ShownTexts(messages).mid(from).join(" | ");
        if (refused) {
            if (said != QString::fromUtf8("请设置正确的同步歌词文件位置。") || QFileInfo::exists(target))
                seq.Broken("lyrics ticked without a file, and: " + said);
            return "refused: no lyrics file";
        }
        seq.Ended = true;
        if (!said.isEmpty() || form->result() != QDialog::Accepted) {
            seq.Broken("the video was not made: " + said);
            return target;
        }
        const QString expected = showLyrics ? QFileInfo(lyrics).fileName() : QStringLiteral("none");
        const QString drawn = DrawnLyrics(target, 200, 150, out);
        if (drawn != expected)
            seq.Broken(QStringLiteral("the video draws %1, not %2").arg(drawn, expected));
        const bool sound = !FirstStream(ProbeStreams(target), "audio").isEmpty();
        if (sound != !music.isEmpty())
            seq.Broken(sound ? "a sound without music" : "no sound from the music");
        return target + ": " + drawn;
    }

    QString Check()
    {
        for (const QString& name : QDir(material.Dir).entryList(QDir::Files))
            if (!usersFiles.count(name) || ReadTestFile(material.Dir + "/" + name) != usersFiles.at(name))
                return name + " is not as the user left it";
        if (seq.Ended)
            return QString();
        if (form->size() != shown)
            return QStringLiteral("the window is %1x%2, shown %3x%4")
                .arg(form->width()).arg(form->height()).arg(shown.width()).arg(shown.height());
        if (form->Edit13->text() != music)
            return "the music field holds " + form->Edit13->text();
        if (form->Ck15->isChecked() != !music.isEmpty())
            return "the music box is wrong";
        if (form->Edit14->text() != lyrics)
            return QStringLiteral("the lyrics field holds \"%1\", not \"%2\"").arg(form->Edit14->text(), lyrics);
        if (form->Ck30->isChecked() != showLyrics)
            return QStringLiteral("the lyrics box is %1").arg(form->Ck30->isChecked() ? "ticked" : "unticked");
        return QString();
    }

    std::vector<TUserStep> Steps()
    {
        return {
            {"browse the music", 4, {}, [this] {
                 return BrowseMusic(seq.PickOf(std::vector<const char*>{"songA.wav", "songB.wav", "songD.wav"}));
             }},
            {"type the music's path", 3, {}, [this] {
                 return TypeMusic(seq.PickOf(std::vector<const char*>{"songA.wav", "songB.wav", "songD.wav"}));
             }},
            {"browse the lyrics", 2, {}, [this] {
                 return BrowseLyrics(seq.PickOf(std::vector<const char*>{"extra.lrc", "songA.lrc", "songD.lrc"}));
             }},
            {"type the lyrics file's name", 1, {}, [this] { return TypeLyrics(); }},
            {"tick or untick the lyrics", 1, {}, [this] {
                 QTest::mouseClick(form->Ck30, Qt::LeftButton);
                 showLyrics = !showLyrics;
                 return QString::fromLatin1(showLyrics ? "ticked" : "unticked");
             }},
            {"generate the video", 3, [this] { return seq.Log.size() >= 5; }, [this] { return Generate(); }},
        };
    }
};

} // namespace

// The pan-and-zoom wizard's music and lyrics, step by step in any order: a
// music, browsed or typed, brings its own lyrics, or none (the field emptied
// and the lyrics unticked) in place of what an earlier music brought; a
// folder typed on the way takes nothing and says nothing; lyrics the user chose
// or typed stay through a music without lyrics; a picture under a lyrics name
// is named each time it is met; the window keeps its size; the video draws
// the lyrics the wizard showed, or none, over the music chosen.
TEST(PanZoomSequences, KeepTheirPromisesAfterEveryStep)
{
    RunSequences<PanZoomRun>(16, 14);
}

