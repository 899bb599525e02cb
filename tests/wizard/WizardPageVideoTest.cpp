// The wizard's video page: its small rules (the length line, the exclusive
// pairs, the stereo group) and its format commands, which write the video
// through the export with the page's options.
#include "wizard/WizardPageVideo.h"

#include "album/AlbumModel.h"
#include "enhanced/EnhancedDocument.h"
#include "wizard/TForm21.h"
#include "enhanced/VideoRenderQuality.h"
#include "enhanced/WizardSettings.h"
#include "platform/Folders.h"
#include "platform/MessageBox.h"
#include "platform/ModalDialog.h"
#include "platform/ShowInFolder.h"
#include "platform/WriteFailure.h"
#include "tests/enhanced/AlbumPhotoFixtures.h"
#include "tests/wizard/VideoPageAlbum.h"
#include "tests/enhanced/VideoFrameProbe.h"
#include "tests/media/VideoMusicTestSupport.h"
#include "tests/slideshow/FakeFolderOpener.h"
#include "media/KaraokeLyrics.h"
#include "media/TForm47.h"
#include "media/TForm98.h"
#include "media/LrcLyrics.h"
#include "media/LyricsPreview.h"
#include "wizard/WizardPagePlayback.h"
#include "wizard/WizardPages.h"
#include "platform/WizardControls.h"

#include <QTreeWidget>

#include <optional>

#include <QGuiApplication>
#include <QScreen>
#include <QSpinBox>
#include <QTest>
#include <QUrl>
#include <QToolButton>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QApplication>
#include <QColorDialog>
#include <QFontDialog>
#include <QMenu>
#include <QTimer>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

TEST(WizardPageVideo, FormatPlayTime)
{
    struct Case { int ms; const char* text; };
    for (const Case c : {Case{0, "00:00.0"}, {61000, "01:01.0"}, {61005, "01:01.005"}, {61050, "01:01.050"},
                         {6000000, "100:00.0"}})
        EXPECT_EQ(TWizardPageVideo::FormatPlayTime(c.ms), c.text) << c.ms;
}

// The texture quality list, "Anti-aliasing" and "Use memory-saving mode" as
// the renderer of the export receives them.
TEST(WizardPageVideo, RenderQualityOfTheExport)
{
    struct Case {
        int quality;   // ComboBox29: best, smooth, 'Clear'
        bool antiAlias, memorySaving;
        bool nearest;
    };
    for (const Case c : {Case{0, false, false, false}, {1, true, false, false}, {2, false, true, true},
                         {2, true, true, true}}) {
        TWizardSettings s;
        s.ComboBox29.ItemIndex = c.quality;
        s.CheckBox45 = c.antiAlias;
        s.CheckBox46 = c.memorySaving;
        const TVideoRenderQuality q = VideoRenderQualityFrom(s);
        EXPECT_EQ(q.NearestFilter, c.nearest) << c.quality;
        EXPECT_EQ(q.AntiAlias, c.antiAlias) << c.quality;
        EXPECT_EQ(q.MemorySaving, c.memorySaving) << c.quality;
    }
}

class WizardPageVideoTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = MakeTestDir(QStringLiteral("video-page"));
        album.emplace(doc, settings, QStringLiteral("1 s"));
        OpenForm();
    }
    // The wizard over the album and settings (again after it was closed).
    void OpenForm()
    {
        form = std::make_unique<TForm21>();
        form->SetModel(&doc, &settings);
        page = form->VideoPage;
        form->ChooseSaveFile = [this](const QString&, const QString& ext, const QString&) {
            return dir + QStringLiteral("/video") + ext;
        };
    }
    void TearDown() override
    {
        form.reset();
        album.reset();
    }

    QString dir;
    TEnhancedDocument doc;
    TWizardSettings settings;
    std::optional<VideoPageAlbum> album;
    std::unique_ptr<TForm21> form;
    TWizardPageVideo* page = nullptr;
};

TEST_F(WizardPageVideoTest, ExclusivePairsAndTheStereoGroup)
{
    ASSERT_NE(page, nullptr);
    page->CheckBox26->setChecked(true);
    page->CheckBox22->setChecked(true);
    EXPECT_FALSE(page->CheckBox26->isChecked());
    EXPECT_TRUE(settings.CheckBox22);
    EXPECT_FALSE(settings.CheckBox26);
    page->CheckBox44->setChecked(true);
    EXPECT_FALSE(page->CheckBox27->isChecked());
    page->ChkLR3D->setChecked(true);
    for (QCheckBox* other : {page->ChkPT3D, page->ChkBlue3D, page->ChkGreen3D, page->ChkYellow3D, page->ChkTB3D})
        EXPECT_FALSE(other->isChecked()) << other->objectName().toStdString();
    page->ChkLR3D->setChecked(false);
    EXPECT_FALSE(page->ChkPT3D->isChecked()) << "unticking changes nothing else";
}

// The group that is not shown: the frame rate buttons and keys, the frame
// size list, and supersampling switched by the size against the screen.
TEST_F(WizardPageVideoTest, FrameRateAndSizeControlsFollowTheirRules)
{
    ASSERT_NE(page, nullptr);
    auto* up = page->SpinButton1->findChild<QToolButton*>("SpinButton1Up");
    auto* down = page->SpinButton1->findChild<QToolButton*>("SpinButton1Down");
    ASSERT_TRUE(up && down);
    struct RateCase { const char* text; QToolButton* button; const char* after; };
    for (const RateCase c : {RateCase{"29.97", up, "30"}, {"29.97", down, "29"}, {"1", down, "1"},
                             {"1000", up, "1000"}, {"24", up, "25"}}) {
        settings.SetText(&TWizardSettings::Edit9, c.text);
        c.button->click();
        EXPECT_EQ(settings.Edit9, c.after) << c.text;
        EXPECT_EQ(page->Edit9->text(), c.after) << c.text;
    }
    page->Edit9->clear();
    QTest::keyClicks(page->Edit9, "2x.5");
    EXPECT_EQ(settings.Edit9, "25") << "only digits reach the edit";
    QTest::keyClick(page->Edit9, Qt::Key_Backspace);
    EXPECT_EQ(settings.Edit9, "2");

    // The user once ticked supersampling: the size decides from now on.
    page->CheckBox23->setChecked(true);
    ASSERT_EQ(settings.CheckBox23Tag, 0);
    const QSize screen = QGuiApplication::primaryScreen()->size();
    struct SizeCase { int index; int width, height; };
    for (const SizeCase c : {SizeCase{5, 400, 300}, {9, 640, 480}, {0, 200, 150}}) {
        page->ComboBox5->setCurrentIndex(c.index);
        emit page->ComboBox5->activated(c.index);
        EXPECT_EQ(settings.SpinEdit9, c.width);
        EXPECT_EQ(settings.SpinEdit10, c.height);
        const bool expected = screen.width() >= 2 * c.width && screen.height() >= 2 * c.height && c.width < 640;
        EXPECT_EQ(settings.CheckBox23, expected) << c.width;
        EXPECT_EQ(page->CheckBox23->isChecked(), expected) << c.width;
    }
    // Switched off by the user, it stays off whatever the size.
    page->CheckBox23->setChecked(false);
    page->SpinEdit9->setValue(300);
    EXPECT_FALSE(settings.CheckBox23);
    page->ComboBox5->setCurrentIndex(16);
    emit page->ComboBox5->activated(16);
    EXPECT_EQ(settings.SpinEdit9, 300) << "the custom entry leaves the size";
    EXPECT_TRUE(page->SpinEdit9->isEnabled());
}

TEST_F(WizardPageVideoTest, LengthLineShowsTheAlbumAndTheMusic)
{
    REQUIRE_FFMPEG();
    const QString music = dir + "/tune.mp3";
    ASSERT_TRUE(MakeTone(music, 2.0));
    page->RefVideoInfo(false);
    const TVideoLength length = page->VideoLength();
    EXPECT_EQ(page->StaticText1->text(), "Video length: " + TWizardPageVideo::FormatPlayTime(length.AlbumLengthMs));
    page->Edit13->setText(music);
    page->CheckBox20->setChecked(true);
    page->RefVideoInfo(false);
    EXPECT_TRUE(page->StaticText1->text().contains("  Audio length: 00:02.")) << page->StaticText1->text().toStdString();
}

TEST_F(WizardPageVideoTest, MissingMusicIsRefusedBeforeAnythingIsMade)
{
    ScriptedMessages messages;
    page->CheckBox20->setChecked(true);
    page->Edit13->setText(dir + "/gone.mp3");
    bool menuShown = false;
    page->ChooseVideoFormat = [&](QMenu*, const QPoint&) {
        menuShown = true;
        return nullptr;
    };
    page->BitBtn67Click();
    EXPECT_FALSE(menuShown);
    ASSERT_EQ(messages.Shown.size(), 1);
    EXPECT_EQ(messages.Shown[0].Text,
              "Please set the right background music file location.\n" + dir + "/gone.mp3: No such file or directory");
}

// Frames of one colour at the size asked.
class SolidSource : public TAlbumFrameSource {
public:
    int Width, Height;
    SolidSource(int w, int h) : Width(w), Height(h) {}
    bool Load(const QString&) override { return true; }
    bool RenderFrame(int, Bitmap& frame) override
    {
        frame = Bitmap(Width, Height, PixelFormat::pf24bit);
        frame.Fill(RgbColor(30, 160, 60));
        return true;
    }
};

// The page renders plain frames of 160 x 120 and exports them at fps, with
// the options dialog answered.
void UseSolidVideo(TWizardPageVideo& page, int fps)
{
    page.MakeFrameSource = [](const TFrameSourceRequest&) {
        return std::unique_ptr<TAlbumFrameSource>(std::make_unique<SolidSource>(160, 120));
    };
    page.ChooseVideoOptions = [fps](TVideoOptionsKind, TVideoFileOptions& options, bool) {
        options.Width = 160;
        options.Height = 120;
        options.Fps = fps;
        options.VideoKbps = 500;
        options.AudioKbps = 96;
        options.SampleRate = 44100;
        return true;
    };
}

TEST_F(WizardPageVideoTest, FormatCommandsWriteTheVideoWithThePagesOptions)
{
    REQUIRE_FFMPEG();
    ScriptedMessages messages;
    UseSolidVideo(*page, 30);
    page->ChooseVideoFormat = [this](QMenu*, const QPoint&) { return page->MP41; };
    // A desktop whose file manager opens nothing.
    const FakeFolderOpener opener(MakeTestDir(QStringLiteral("opener")), 1);
    page->BitBtn67Click();
    const QString out = dir + "/video.mp4";
    EXPECT_EQ(opener.Asked(), QUrl::fromLocalFile(dir).toString());
    EXPECT_EQ(ProbeValue(out, "stream=codec_name", "v:0"), "h264");
    EXPECT_EQ(ProbeValue(out, "stream=r_frame_rate", "v:0"), "30/1");
    const int frames = page->VideoLength().FrameCount;
    EXPECT_GT(frames, 0);
    EXPECT_EQ(page->Export.State.FramesWritten, frames);
    EXPECT_EQ(settings.Edit9, "30");
    // One message says the video was made and names it, and nothing more is
    // said when its folder does not open.
    EXPECT_EQ(ShownTexts(messages).filter("generated"),
              QStringList{GeneratedDoneText(QStringLiteral("Video file is generated."), out)});

    // VCD: the disc's own frame size, drawn at the 4:3 render size.
    page->ChooseVideoFormat = [this](QMenu*, const QPoint&) { return page->VCD1; };
    page->ComboBox25->setCurrentIndex(0);
    page->MakeFrameSource = [](const TFrameSourceRequest&) {
        return std::unique_ptr<TAlbumFrameSource>(std::make_unique<SolidSource>(400, 300));
    };
    page->BitBtn67Click();
    const QString vcd = dir + "/video.mpg";
    EXPECT_EQ(ProbeValue(vcd, "stream=width", "v:0").toInt(), 352);
    // MPEG-1 marks the aspect from its fixed table of pixel shapes: the nearest to 4:3.
    const QStringList dar = ProbeValue(vcd, "stream=display_aspect_ratio", "v:0").split(':');
    ASSERT_EQ(dar.size(), 2);
    EXPECT_NEAR(dar[0].toDouble() / dar[1].toDouble(), 4.0 / 3.0, 0.01);
    EXPECT_EQ(settings.SpinEdit9, 400);
    EXPECT_EQ(settings.SpinEdit10, 300);
}

// The "MP4 Video" options chosen for a video that could not be written open
// again as chosen, not at the dialog's first values: the user tries again
// with what was set.
TEST_F(WizardPageVideoTest, TheOptionsOfAFailedVideoOpenAgainAsChosen)
{
    REQUIRE_FFMPEG();
    // The page's own option dialog, its frames drawn plain.
    page->MakeFrameSource = [](const TFrameSourceRequest&) {
        return std::unique_ptr<TAlbumFrameSource>(std::make_unique<SolidSource>(160, 120));
    };
    const QString unwritable = MakeTestDir(QStringLiteral("no-folder"));
    form->ChooseSaveFile = [&unwritable](const QString&, const QString&, const QString&) {
        return UnwritableTarget(unwritable, QStringLiteral("video.mp4"));
    };
    page->ChooseVideoFormat = [this](QMenu*, const QPoint&) { return page->MP41; };
    struct Shown {
        QString Size, Fps, VideoKbps, SampleRate, AudioKbps;
    };
    const auto shown = [](const TForm47& dialog) {
        return Shown{dialog.Cb1->currentText(), dialog.Cb2->currentText(), dialog.Cb3->currentText(),
                     dialog.Cb4->currentText(), dialog.Cb5->currentText()};
    };
    Shown first, chosen, again;
    {
        ScriptedMessages messages;
        ScriptedDialogs dialogs;
        dialogs.Queue([&](QDialog& dialog) {
            auto& options = dynamic_cast<TForm47&>(dialog);
            first = shown(options);
            options.ApplyPreset(TVideoPreset::Sd4x3);
            options.Cb3->setCurrentText(QStringLiteral("1500"));
            chosen = shown(options);
            options.BitBtn1->click();
        });
        page->BitBtn67Click();
        ASSERT_EQ(messages.Shown.size(), 1) << ShownTexts(messages).join(" | ").toStdString();
        EXPECT_EQ(messages.Shown[0].Writer, static_cast<int>(TWriter::EnhancedMp4));
    }
    EXPECT_NE(first.Size, chosen.Size) << "the preset changed the size";
    {
        ScriptedMessages messages;
        ScriptedDialogs dialogs;
        dialogs.Queue([&](QDialog& dialog) {
            again = shown(dynamic_cast<TForm47&>(dialog));
            dialog.reject();
        });
        page->BitBtn67Click();
        EXPECT_TRUE(messages.Shown.isEmpty()) << ShownTexts(messages).join(" | ").toStdString();
    }
    EXPECT_EQ(again.Size, chosen.Size);
    EXPECT_EQ(again.Fps, chosen.Fps);
    EXPECT_EQ(again.VideoKbps, QStringLiteral("1500"));
    EXPECT_EQ(again.SampleRate, chosen.SampleRate);
    EXPECT_EQ(again.AudioKbps, chosen.AudioKbps);
}

// Supersampled, the album data file leaves the caption out (it would be
// reduced with the frame): the frame sink draws the caption page's picture
// onto each frame, centred with its top at row 8, and "Show caption" stays
// ticked for the next export.
TEST_F(WizardPageVideoTest, SupersampledVideoGetsTheCaptionPagesCaptionAtItsTop)
{
    REQUIRE_FFMPEG();
    ScriptedMessages messages;
    settings.Ck1 = true;
    settings.CorBox1 = RgbColor(255, 0, 0);
    // Ticked by the user: a small frame keeps it ticked.
    settings.SetChecked(&TWizardSettings::CheckBox23, true, true);
    std::vector<TFrameSourceRequest> requests;
    page->MakeFrameSource = [&](const TFrameSourceRequest& request) {
        requests.push_back(request);
        // The renderer draws at the size asked of it, else at the doubled window.
        const int w = request.FixedOutputSize ? request.FixedOutputWidth : 320;
        const int h = request.FixedOutputSize ? request.FixedOutputHeight : 240;
        return std::unique_ptr<TAlbumFrameSource>(std::make_unique<SolidSource>(w, h));
    };
    page->ChooseVideoOptions = [](TVideoOptionsKind, TVideoFileOptions& options, bool) {
        options.Width = 160;
        options.Height = 120;
        options.Fps = 25;
        options.VideoKbps = 3000;
        options.AudioKbps = 96;
        options.SampleRate = 44100;
        return true;
    };
    for (const bool gpuScaling : {true, false}) {
        SCOPED_TRACE(gpuScaling);
        settings.CheckBox39 = gpuScaling;
        page->ChooseVideoFormat = [this](QMenu*, const QPoint&) { return page->MP41; };
        const QString out = dir + "/video.mp4";
        QFile::remove(out);
        page->BitBtn67Click();
        const Bitmap frame = DecodeVideoFrame(out, 160, 120, dir);
        ASSERT_FALSE(frame.IsEmpty());
        const QRect caption = BoxOfPixels(frame, [](int b, int g, int r) { return r > 100 && g < 140 && b < 100; });
        ASSERT_FALSE(caption.isEmpty()) << "no caption drawn";
        // The picture's top row is row 8: above the glyphs' soft edge.
        EXPECT_GE(caption.top(), 8);
        EXPECT_LE(caption.top(), 10);
        EXPECT_NEAR(caption.left() + caption.right(), 160, 3) << "centred";
        EXPECT_GT(caption.height(), 6);
        // Only the text: the caption page's background stays behind.
        for (const int x : {2, 157}) {
            const std::uint8_t* p = frame.ScanLine(caption.center().y()) + 3 * x;
            EXPECT_TRUE(p[2] < 80 && p[1] > 120) << "green beside the caption at " << x;
        }
        EXPECT_TRUE(settings.Ck1);
    }
}

// Browsing for the music takes its lyrics along; a music far longer than the
// album suggests the sound synthesis tool, whose music then becomes the video's.
TEST_F(WizardPageVideoTest, BrowsedMusicTakesItsLyricsAndALongOneSuggestsTheSynthesisTool)
{
    REQUIRE_FFMPEG();
    const QString music = dir + "/long.mp3";
    ASSERT_TRUE(MakeTone(music, 25.0, 22050, 1));
    ASSERT_TRUE(SaveKLOKFile(TqzKLOKRcd(), dir + "/long.qzklok"));
    const QString mixed = dir + "/mixed.mp3";
    ASSERT_TRUE(MakeTone(mixed, 4.0, 22050, 1));
    ASSERT_TRUE(WriteTestFile(dir + "/mixed.lrc", "[00:01.00]la\n"));
    page->ChooseMusicFile = [&](const QString& filter, const QString&) {
        EXPECT_EQ(filter, "MP3和Wav文件|*.mp3;*.wav");
        return music;
    };
    QStringList toolMarks;
    int toolLimit = -1;
    page->RunSoundSynthesisTool = [&](const QStringList& marks, int limitMs, QString& out) {
        toolMarks = marks;
        toolLimit = limitMs;
        out = mixed;
        return true;
    };
    ScriptedMessages messages;
    messages.Queue(MsgResult::No);
    page->BitBtn65Click();
    EXPECT_EQ(page->Edit14->text(), dir + "/long.qzklok") << "the music's own karaoke lyrics";
    EXPECT_TRUE(page->Ck30->isChecked());
    ASSERT_EQ(messages.Shown.size(), 1);
    EXPECT_TRUE(messages.Shown[0].Text.startsWith("Do you want to use the \"Sound synthesis tool\""));
    EXPECT_EQ(toolLimit, -1) << "declined";

    messages.Queue(MsgResult::Yes);
    page->BitBtn65Click();
    EXPECT_TRUE(toolMarks.contains("0 s(1th photo appear)")) << toolMarks.join(" | ").toStdString();
    EXPECT_EQ(toolLimit, page->VideoLength().VideoLengthMs);
    EXPECT_EQ(page->Edit13->text(), mixed);
    EXPECT_EQ(page->Edit14->text(), dir + "/mixed.lrc");
    EXPECT_TRUE(page->CheckBox20->isChecked());
    EXPECT_TRUE(page->Ck30->isChecked());
    EXPECT_TRUE(page->StaticText1->text().contains("  Audio length: 00:04.")) << page->StaticText1->text().toStdString();

    // A music close to the album's length asks nothing.
    page->ChooseMusicFile = [&](const QString&, const QString&) { return mixed; };
    messages.Shown.clear();
    page->BitBtn65Click();
    EXPECT_TRUE(messages.Shown.empty());
}

// Before a video with music and lyrics the user may preview the lyrics sync;
// the corrected offset is written into the user's lyrics, where it stays
// after the wizard closes, with the old file kept beside it: everything else
// the file held stays byte for byte (word times, a tag the program does not
// know). A KSC file stays as it is and gets a ".qzklok" of the same name,
// which the video then reads.
TEST_F(WizardPageVideoTest, TheLyricsSyncPreviewCorrectsTheUsersLyrics)
{
    REQUIRE_FFMPEG();
    struct Case {
        const char* lyrics;
        QByteArray text;
        const char* corrected;   // the file that takes the offset
    };
    const Case cases[] = {
        {"tune.lrc", "[ti:Tune]\n[xx:custom]\n[00:01.00]<00:01.00> la <00:01.50> la\n", "tune.lrc"},
        {"song.ksc", "karaoke.add('00:01.000', '00:02.000', 'la', '1000');\r\n", "song.qzklok"},
    };
    const QString music = dir + "/tune.mp3";
    ASSERT_TRUE(MakeTone(music, 2.0));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lyrics);
        if (!form)
            OpenForm();
        const QString lyrics = dir + "/" + c.lyrics;
        const QString corrected = dir + "/" + c.corrected;
        ASSERT_TRUE(WriteTestFile(lyrics, c.text));
        page->Edit13->setText(music);
        page->CheckBox20->setChecked(true);
        page->Edit14->setText(lyrics);
        page->Ck30->setChecked(true);
        page->MakeFrameSource = [](const TFrameSourceRequest&) {
            return std::unique_ptr<TAlbumFrameSource>(std::make_unique<SolidSource>(160, 120));
        };
        page->ChooseVideoOptions = [](TVideoOptionsKind, TVideoFileOptions& options, bool) {
            options.Width = 160;
            options.Height = 120;
            options.Fps = 10;
            return true;
        };
        page->ChooseVideoFormat = [this](QMenu*, const QPoint&) { return page->MP41; };
        RegisterLyricsPreview([](QWidget*, const QString&, const QString&, TLyricsPreviewAnswer& answer) {
            answer.StartOffsetMs = 0;
            answer.OffsetMs = 500;
            return true;
        });
        ScriptedMessages messages;
        messages.Queue(MsgResult::Yes);
        messages.Queue(MsgResult::No);
        page->BitBtn67Click();
        RegisterLyricsPreview({});
        ASSERT_FALSE(messages.Shown.empty());
        EXPECT_EQ(messages.Shown[0].Text, "Do you want to lyrics sync preview and correction in advance?");
        EXPECT_TRUE(QFileInfo::exists(dir + "/video.mp4"));
        EXPECT_EQ(page->Edit14->text(), corrected) << "the video reads the corrected lyrics";
        form->reject();
        form.reset();

        if (corrected.endsWith(".lrc")) {
            TLRCList list;
            ASSERT_TRUE(ReadLrcFile(corrected, list));
            EXPECT_EQ(list.Offset, 500);
            ASSERT_EQ(list.Count, 1);
            EXPECT_EQ(list.Items[0].Time, 1000u);
            EXPECT_EQ(list.Items[0].Text, "la la");
            EXPECT_EQ(ReadTestFile(corrected), "[ti:Tune]\n[offset:500]\n[xx:custom]\n[00:01.00]<00:01.00> la <00:01.50> la\n");
            EXPECT_EQ(ReadTestFile(corrected + ".bak"), c.text) << "the old file beside it";
        } else {
            TqzKLOKRcd rcd;
            ASSERT_TRUE(LoadKLOKFile(rcd, corrected));
            EXPECT_EQ(rcd.Offset, 500);
            EXPECT_EQ(rcd.LineCount, 1);
            EXPECT_EQ(ReadTestFile(lyrics), c.text) << "the KSC file stays as it is";
        }
    }
}

// The playback page repeats the length line in video mode, and both photo
// lists show each photo's thumbnail.
TEST_F(WizardPageVideoTest, PlaybackPageShowsTheLengthLineAndThumbnails)
{
    form->ApplyMode(TWizardMode::Video);
    TWizardPagePlayback* playback = form->PlaybackPage;
    ASSERT_NE(playback, nullptr);
    EXPECT_FALSE(playback->StaticText2->isHidden());
    page->RefVideoInfo(false);
    EXPECT_EQ(playback->StaticText2->text(), page->StaticText1->text());
    EXPECT_TRUE(playback->StaticText2->text().startsWith("Video length: "));
    playback->RefreshRows();
    for (QTreeWidget* list : {playback->LV1, playback->LV3}) {
        ASSERT_EQ(list->topLevelItemCount(), 2);
        const QImage icon = list->topLevelItem(1)->icon(0).pixmap(32, 32).toImage();
        ASSERT_FALSE(icon.isNull());
        const QColor centre = icon.pixelColor(16, 16);
        EXPECT_NEAR(centre.red(), 200, 12);
        EXPECT_NEAR(centre.green(), 90, 12);
        EXPECT_NEAR(centre.blue(), 40, 12);
    }
    form->ApplyMode(TWizardMode::Exe);
    EXPECT_TRUE(playback->StaticText2->isHidden());
}

} // namespace

// "Set lyrics font..." drops its menu down; "Set Font..." and "Set Color..."
// change the video's lyrics font only when their dialog is confirmed, and
// each dialog starts from the font as it is.
TEST_F(WizardPageVideoTest, LyricsFontMenuChangesTheFontOnlyWhenConfirmed)
{
    ASSERT_NE(page, nullptr);
    // Made with the wizard: the music page's face, 16 points, white.
    EXPECT_EQ(doc.LyricFont.Name, settings.Cb10.Text);
    EXPECT_EQ(doc.LyricFont.Size, 16);
    EXPECT_EQ(doc.LyricFont.Color, RgbColor(255, 255, 255));

    QMenu* shown = nullptr;
    QAction* pick = nullptr;
    page->ChooseLyricFontItem = [&](QMenu* menu, const QPoint&) {
        shown = menu;
        return pick;
    };
    TFontSettings offered;
    bool fontOk = false;
    form->Pages->ChooseFont = [&](TFontSettings& f) {
        offered = f;
        f.Name = QStringLiteral("DejaVu Serif");
        f.Size = 30;
        f.Bold = true;
        return fontOk;
    };
    TColor colourOffered = 0;
    bool colourOk = false;
    form->Pages->ChooseColor = [&](TColor& c) {
        colourOffered = c;
        c = RgbColor(10, 20, 30);
        return colourOk;
    };

    // Dismissed menu.
    page->Button14->click();
    ASSERT_EQ(shown, page->PopupMenu8);
    ASSERT_EQ(page->PopupMenu8->actions().size(), 2);
    EXPECT_EQ(page->N33->text(), "Set Font...");
    EXPECT_EQ(page->N35->text(), "Set Color...");
    EXPECT_EQ(doc.LyricFont.Size, 16);

    // Font dialog cancelled, then confirmed.
    pick = page->N33;
    page->Button14->click();
    EXPECT_EQ(offered.Size, 16);
    EXPECT_EQ(doc.LyricFont.Size, 16) << "cancelled";
    fontOk = true;
    page->Button14->click();
    EXPECT_EQ(doc.LyricFont.Name, "DejaVu Serif");
    EXPECT_EQ(doc.LyricFont.Size, 30);
    EXPECT_TRUE(doc.LyricFont.Bold);

    // Colour dialog cancelled, then confirmed; the font stays as chosen.
    pick = page->N35;
    page->Button14->click();
    EXPECT_EQ(colourOffered, RgbColor(255, 255, 255));
    EXPECT_EQ(doc.LyricFont.Color, RgbColor(255, 255, 255)) << "cancelled";
    colourOk = true;
    page->Button14->click();
    EXPECT_EQ(doc.LyricFont.Color, RgbColor(10, 20, 30));
    EXPECT_EQ(doc.LyricFont.Size, 30);
}

// One pick in the real "Set lyrics font..." menu opens one dialog: the menu
// is answered with Enter on the item, and every dialog that comes is counted
// and answered with the value the user chooses in it.
TEST_F(WizardPageVideoTest, OnePickOfTheLyricsFontMenuOpensOneDialog)
{
    ASSERT_NE(page, nullptr);
    struct Pick {
        const char* Name;
        QAction* TWizardPageVideo::*Item;
        std::function<void(QDialog&)> Choose;   // what the user sets in the dialog
        std::function<void(const TDocumentFont&)> Check;
    };
    const Pick picks[] = {
        {"Set Font...", &TWizardPageVideo::N33,
         [](QDialog& d) {
             auto* fonts = d.findChild<QFontDialog*>();
             ASSERT_NE(fonts, nullptr) << "a font dialog";
             QFont f = fonts->currentFont();
             f.setPointSize(31);
             fonts->setCurrentFont(f);
         },
         [](const TDocumentFont& f) { EXPECT_EQ(f.Size, 31); }},
        {"Set Color...", &TWizardPageVideo::N35,
         [](QDialog& d) {
             auto* colours = qobject_cast<QColorDialog*>(&d);
             ASSERT_NE(colours, nullptr) << "a colour dialog";
             colours->setCurrentColor(QColor(10, 20, 30));
         },
         [](const TDocumentFont& f) { EXPECT_EQ(f.Color, RgbColor(10, 20, 30)); }},
    };
    for (const Pick& p : picks) {
        QAction* item = (*page).*p.Item;
        int menus = 0;
        int dialogs = 0;
        QTimer answer;
        answer.setInterval(20);
        QObject::connect(&answer, &QTimer::timeout, [&] {
            // A dialog first: one opened from the menu's own loop comes while
            // the menu is still the active popup.
            if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
                dialog && dialog->isVisible()) {
                ++dialogs;
                p.Choose(*dialog);
                dialog->accept();
            } else if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
                if (menu->activeAction() == item)
                    return;
                ++menus;
                menu->setActiveAction(item);
                // Pressed outside this tick, so that what the pick opens
                // meets the next ticks.
                QTimer::singleShot(0, menu, [menu] { QTest::keyClick(menu, Qt::Key_Return); });
            }
        });
        answer.start();
        page->Button14->click();
        answer.stop();
        EXPECT_EQ(menus, 1) << p.Name;
        EXPECT_EQ(dialogs, 1) << p.Name;
        p.Check(doc.LyricFont);
    }
}

