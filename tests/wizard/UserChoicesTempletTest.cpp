// Templates as a user makes and uses them: the choices are made on the
// wizard's pages, saved with "Save Template", loaded with "Load a template..."
// into a fresh wizard, and read back from what the wizard then writes (the
// package through the player, the video through ffprobe and ffmpeg, the
// template file through its keys).
#include "tests/enhanced/UserPathFixture.h"
#include "tests/media/VideoMusicTestSupport.h"

#include "enhanced/EnhancedDocument.h"
#include "media/AviCompressorDialog.h"
#include "media/TForm98.h"
#include "platform/ModalDialog.h"
#include "platform/TextCodec.h"
#include "platform/WizardControls.h"
#include "templates/TempletIni.h"
#include "templates/TempletPaths.h"
#include "wizard/WizardPages.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTreeWidget>

namespace {

using S = TWizardSettings;

constexpr int VideoWidth = 320;
constexpr int VideoHeight = 240;

bool IsYellow(int b, int g, int r) { return r > 180 && g > 180 && b < 100; }

// The MP4 options dialog answered with the test's frame.
void SmallMp4(TVideoFileOptions& o)
{
    o.Width = VideoWidth;
    o.Height = VideoHeight;
    o.Fps = 25;
    o.VideoKbps = 3000;
    o.AudioKbps = 128;
    o.SampleRate = 44100;
}

} // namespace

class TempletUserPath : public UserPathTest {
protected:
    // "Save Template" on the page given (the generate page's or the video
    // page's button); the file is kept under name in the test's folder.
    QString SaveTemplet(QPushButton* button, const QString& name)
    {
        ScriptedMessages saved;
        button->click();
        EXPECT_TRUE(ShownTexts(saved).contains(QStringLiteral("Template file has been saved.")))
            << ShownTexts(saved).join(" | ").toStdString();
        const QString file = dir + '/' + name;
        QFile::remove(file);
        EXPECT_TRUE(QFile::rename(dir + QStringLiteral("/out.albumtemplet"), file));
        return file;
    }

    // "Load a template..." on the first page, the dialog answered with file.
    void LoadTemplet(const QString& file)
    {
        form->ChooseTemplet = [file](const QString&, const QString&, const QString&) { return file; };
        form->BitBtn5->click();
    }
};

// The caption's text effect comes back with the template: the page shows it
// picked, and the package and the video carry it as when it is picked by hand.
TEST_F(TempletUserPath, CaptionEffectOfALoadedTemplateReachesTheOutputs)
{
    REQUIRE_FFMPEG();
    OpenWizard(TWizardMode::Exe, 3);
    settings.SetChecked(&S::Ck1, true, true);
    QComboBox* effects = form->Pages->Cb3;
    const int gold = effects->findText(QStringLiteral("Gold"));
    ASSERT_GT(gold, 0) << "the shipped effects are listed";
    effects->setCurrentIndex(gold);
    const QString templet = SaveTemplet(form->BitBtn53, QStringLiteral("gold.albumtemplet"));

    for (const TWizardMode mode : {TWizardMode::Exe, TWizardMode::Screensaver, TWizardMode::Video}) {
        SCOPED_TRACE(static_cast<int>(mode));
        OpenWizard(mode, 3);
        ASSERT_EQ(form->Pages->Cb3->currentIndex(), 0);
        LoadTemplet(templet);
        EXPECT_EQ(form->Pages->Cb3->currentText(), QStringLiteral("Gold"));
        EXPECT_EQ(settings.Cb3.ItemIndex, gold);
        Bitmap frame;
        if (mode != TWizardMode::Video) {
            const QString package = GenerateProgram();
            ASSERT_FALSE(package.isEmpty()) << messages.join('\n').toStdString();
            frame = RenderPackageFrame(package, 25);
        } else {
            // Drawn at twice the size: the export puts the caption picture on.
            settings.SetChecked(&S::CheckBox23, true, true);
            const QString video = ExportVideo([](TWizardPageVideo& p) { return p.MP41; }, SmallMp4);
            ASSERT_FALSE(video.isEmpty()) << messages.join('\n').toStdString();
            frame = DecodeVideoFrame(video, VideoWidth, VideoHeight, dir, 25);
        }
        ASSERT_FALSE(frame.IsEmpty());
        EXPECT_GT(GoldenPixels(frame), 150);
    }
}

// A template saved from the video wizard keeps the album's music list, even
// after a video was made, and the lyrics font "Set lyrics font..." chose; a
// video wizard that loads it draws the lyrics in that font.
TEST_F(TempletUserPath, VideoTemplateKeepsTheMusicListAndTheLyricsFont)
{
    REQUIRE_FFMPEG();
    OpenWizard(TWizardMode::Video, 3, VideoWidth, VideoHeight, 2);
    const QString music = dir + QStringLiteral("/song.wav");
    ASSERT_TRUE(MakeTone(music, 8));
    const QString lyrics = dir + QStringLiteral("/song.lrc");
    ASSERT_TRUE(WriteTestFile(lyrics, EncodeLocal(QStringLiteral("[ar:A]\r\n[ti:B]\r\n[00:00.50]████\r\n"))));
    doc.Lv2.push_back(MusicRowForFile(music, lyrics));
    TWizardPageVideo& page = *form->VideoPage;
    page.CheckBox20->setChecked(true);
    page.Edit13->setText(music);
    page.Ck30->setChecked(true);
    page.Edit14->setText(lyrics);
    // "Set lyrics font...": "Set Font..." 28 points italic, "Set Color..." yellow.
    form->Pages->ChooseFont = [](TFontSettings& f) {
        f.Size = 28;
        f.Italic = true;
        return true;
    };
    page.ChooseLyricFontItem = [&page](QMenu*, const QPoint&) { return page.N33; };
    page.Button14->click();
    form->Pages->ChooseColor = [](TColor& c) {
        c = RgbColor(255, 255, 0);
        return true;
    };
    page.ChooseLyricFontItem = [&page](QMenu*, const QPoint&) { return page.N35; };
    page.Button14->click();
    ASSERT_FALSE(ExportVideo([](TWizardPageVideo& p) { return p.MP41; }, SmallMp4).isEmpty())
        << messages.join('\n').toStdString();
    const QString templet = SaveTemplet(form->BitBtn75, QStringLiteral("video.albumtemplet"));

    const TTempletIni ini(templet);
    EXPECT_EQ(ini.Int(QStringLiteral("MusicCount"), 0), 1);
    EXPECT_EQ(ini.Text(QStringLiteral("Music0File"), QString()), QStringLiteral("song.wav"));
    EXPECT_EQ(ini.Text(QStringLiteral("Music0LRC"), QString()), lyrics);
    EXPECT_EQ(ini.Int(QStringLiteral("LyricFontSize"), 0), 28);
    EXPECT_EQ(ini.Int(QStringLiteral("LyricFontColor"), 0), static_cast<int>(RgbColor(255, 255, 0)));
    EXPECT_EQ(ini.Int(QStringLiteral("LyricFontStyle"), 0), 65536) << "italic";

    OpenWizard(TWizardMode::Video, 3, VideoWidth, VideoHeight, 2);
    LoadTemplet(templet);
    ASSERT_EQ(doc.Lv2.size(), 1u);
    EXPECT_EQ(doc.Lv2[0].MusicFile(), music);
    EXPECT_EQ(doc.LyricFont.Size, 28);
    EXPECT_TRUE(doc.LyricFont.Italic);
    EXPECT_TRUE(form->VideoPage->CheckBox20->isChecked());
    EXPECT_EQ(form->VideoPage->Edit13->text(), music);
    const QString video = ExportVideo([](TWizardPageVideo& p) { return p.MP41; }, SmallMp4);
    ASSERT_FALSE(video.isEmpty()) << messages.join('\n').toStdString();
    const Bitmap frame = DecodeVideoFrame(video, VideoWidth, VideoHeight, dir, 49);
    ASSERT_FALSE(frame.IsEmpty());
    const QRect text = BoxOfPixels(frame, IsYellow);
    ASSERT_FALSE(text.isEmpty()) << "no lyrics in the template's colour";
    // 28 points at 96 dpi: blocks about 37 pixels high (16 points would give about 21).
    EXPECT_GT(text.height(), 32);
}

// The video page names no music: the music a program wizard's template
// carries in its list becomes the video's music, with its lyrics.
TEST_F(TempletUserPath, MusicOfAProgramTemplateBecomesTheVideosMusic)
{
    REQUIRE_FFMPEG();
    OpenWizard(TWizardMode::Exe, 2);
    const QString music = dir + QStringLiteral("/walk.wav");
    ASSERT_TRUE(MakeTone(music, 4));
    const QString lyrics = dir + QStringLiteral("/walk.lrc");
    ASSERT_TRUE(WriteTestFile(lyrics, QByteArray("[00:00.50]la la\r\n")));
    doc.Lv2.push_back(MusicRowForFile(music, lyrics));
    const QString templet = SaveTemplet(form->BitBtn53, QStringLiteral("program.albumtemplet"));

    OpenWizard(TWizardMode::Video, 2, 160, 120, 1);
    ASSERT_TRUE(settings.Edit13.isEmpty());
    LoadTemplet(templet);
    TWizardPageVideo& page = *form->VideoPage;
    EXPECT_TRUE(page.CheckBox20->isChecked());
    EXPECT_EQ(page.Edit13->text(), music);
    EXPECT_TRUE(page.Ck30->isChecked());
    EXPECT_EQ(page.Edit14->text(), lyrics);
    UsePlainFrames();
    const QString video = ExportVideo([](TWizardPageVideo& p) { return p.MP41; }, [](TVideoFileOptions& o) {
        SmallMp4(o);
        o.Width = 160;
        o.Height = 120;
    });
    ASSERT_FALSE(video.isEmpty()) << messages.join('\n').toStdString();
    EXPECT_EQ(ProbeValue(video, QStringLiteral("stream=codec_name")), QStringLiteral("aac"));
}

// The video page's aspect and AVI values of a template show on the page and
// in "AVI video options"; an export with them keeps them, and the template
// saved afterwards holds them still.
TEST_F(TempletUserPath, AviValuesOfATemplateReachTheDialogTheFileAndTheNextTemplate)
{
    REQUIRE_FFMPEG();
    OpenWizard(TWizardMode::Video, 1, 160, 120, 1);
    const QString templet = dir + QStringLiteral("/avi.albumtemplet");
    ASSERT_TRUE(WriteTestFile(templet, EncodeLocal(QStringLiteral(
                                           "[RadedoVIV]\r\nComboBox25=16:10\r\nComboBox6=MP2\r\nComboBox7=64 kbps\r\n"
                                           "ComboBox8=22050 Hz\r\nComboBox9=单通道\r\nSpinEdit9=320\r\n"
                                           "SpinEdit10=240\r\nEdit9=10\r\n"))));
    LoadTemplet(templet);
    TWizardPageVideo& page = *form->VideoPage;
    EXPECT_EQ(page.ComboBox25->currentText(), QStringLiteral("16:10"));
    const QString music = dir + QStringLiteral("/song.mp3");
    ASSERT_TRUE(MakeTone(music, 2));
    page.Edit13->setText(music);
    page.CheckBox20->setChecked(true);
    UsePlainFrames();

    QStringList shown;
    ScriptedDialogs dialogs;
    dialogs.Queue([&shown](QDialog& dialog) {
        auto& options = dynamic_cast<TForm98&>(dialog);
        shown << options.ComboBox6->currentText() << options.ComboBox7->currentText()
              << options.ComboBox8->currentText() << QString::number(options.ComboBox9->currentIndex())
              << QString::number(options.SpinEdit9->value()) << QString::number(options.SpinEdit10->value())
              << options.Edit9->text();
        options.BitBtn1->click();
    });
    dialogs.Queue([](QDialog& dialog) { dynamic_cast<TAviCompressorDialog&>(dialog).OKBtn->click(); });
    const QString video = ExportVideo([](TWizardPageVideo& p) { return p.AVI1; });
    EXPECT_EQ(shown, (QStringList{"MP2", "64 kbps", "22050 Hz", "0", "320", "240", "10"}));
    ASSERT_FALSE(video.isEmpty()) << messages.join('\n').toStdString();
    EXPECT_EQ(ProbeValue(video, "stream=width", "v:0"), "320");
    EXPECT_EQ(ProbeValue(video, "stream=height", "v:0"), "240");
    EXPECT_EQ(ProbeValue(video, "stream=r_frame_rate", "v:0"), "10/1");
    EXPECT_EQ(ProbeValue(video, "stream=codec_name"), "mp2") << messages.join(" | ").toStdString();
    EXPECT_EQ(ProbeValue(video, "stream=sample_rate"), "22050");
    EXPECT_EQ(ProbeValue(video, "stream=channels"), "1");

    const TTempletIni saved(SaveTemplet(form->BitBtn75, QStringLiteral("after.albumtemplet")));
    EXPECT_EQ(saved.Text(QStringLiteral("ComboBox25"), QString()), QStringLiteral("16:10"));
    EXPECT_EQ(saved.Text(QStringLiteral("ComboBox6"), QString()), QStringLiteral("MP2"));
    EXPECT_EQ(saved.Text(QStringLiteral("ComboBox8"), QString()), QStringLiteral("22050 Hz"));
    EXPECT_EQ(saved.Int(QStringLiteral("SpinEdit9"), 0), 320);
    EXPECT_EQ(saved.Int(QStringLiteral("SpinEdit10"), 0), 240);
    EXPECT_EQ(saved.Text(QStringLiteral("Edit9"), QString()), QStringLiteral("10"));
}

namespace {

// The music page as the user looks at it: the file name and the lyrics'
// file name of each row, then the generate page again.
std::string MusicPageRows(TForm21& form)
{
    form.ShowPage(6);
    QStringList rows;
    for (int i = 0; i < form.Pages->Lv2->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* row = form.Pages->Lv2->topLevelItem(i);
        rows << row->text(0) + QLatin1Char(' ') + QFileInfo(row->text(2)).fileName();
    }
    form.ShowPage(13);
    return rows.join(QStringLiteral(", ")).toStdString();
}

} // namespace

// A song of a template that is not where the template names it is asked
// about when the template loads, and a song that goes after it was listed is
// asked about at "Generate", naming it. Located, it is listed and packed; not
// located, it leaves the music page with its lyrics and the package holds
// what the page lists.
TEST_F(TempletUserPath, MusicLeftOutLeavesThePageAndThePackageHoldsWhatThePageLists)
{
    REQUIRE_FFMPEG();
    OpenWizard(TWizardMode::Exe, 2);
    QStringList songs;
    for (int i = 1; i <= 3; ++i) {
        songs << dir + QStringLiteral("/song%1.wav").arg(i);
        ASSERT_TRUE(MakeTone(songs.back(), 1));
        const QString lyrics = dir + QStringLiteral("/song%1.lrc").arg(i);
        ASSERT_TRUE(WriteTestFile(lyrics, QStringLiteral("[00:00.50]S%1 line A\r\n").arg(i).toUtf8()));
        doc.Lv2.push_back(MusicRowForFile(songs.back(), lyrics));
    }
    const QString templet = SaveTemplet(form->BitBtn53, QStringLiteral("songs.albumtemplet"));
    QDir().mkpath(dir + QStringLiteral("/moved"));
    const QString moved = dir + QStringLiteral("/moved/song2.wav");
    const QString question = MissingTempletFileQuestion(QDir::toNativeSeparators(songs[1]));
    const std::string all = "song1.wav song1.lrc, song2.wav song2.lrc, song3.wav song3.lrc";
    const std::string without = "song1.wav song1.lrc, song3.wav song3.lrc";

    struct Case {
        const char* What;
        bool GoneAtLoad;         // song2 is away when the template loads, else only at "Generate"
        MsgResult Answer;        // to the question about song2
        QString Located;         // the file the open dialog gives
        std::string Page;        // the music page's rows once song2 was asked about
        int Songs;               // how many
    };
    const Case cases[] = {
        {"left out on loading", true, MsgResult::No, QString(), without, 2},
        {"located on loading", true, MsgResult::Yes, moved, all, 3},
        {"left out at Generate", false, MsgResult::No, QString(), without, 2},
        {"located at Generate", false, MsgResult::Yes, moved, all, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        LastLocatedFile.clear();
        if (QFileInfo::exists(moved)) {
            ASSERT_TRUE(QFile::rename(moved, songs[1]));
        }
        OpenWizard(TWizardMode::Exe, 2);
        form->LocateFile = [&c](const QString&, const QString&) { return c.Located; };
        if (c.GoneAtLoad) {
            ASSERT_TRUE(QFile::rename(songs[1], moved));
        }
        {
            ScriptedMessages loading;
            loading.Queue(c.Answer);
            LoadTemplet(templet);
            EXPECT_EQ(ShownTexts(loading).count(question), c.GoneAtLoad ? 1 : 0)
                << ShownTexts(loading).join(" | ").toStdString();
        }
        EXPECT_EQ(MusicPageRows(*form), c.GoneAtLoad ? c.Page : all);
        if (!c.GoneAtLoad) {
            ASSERT_TRUE(QFile::rename(songs[1], moved));
        }

        const QString package = GenerateProgram({c.Answer});
        EXPECT_EQ(messages.count(question), c.GoneAtLoad ? 0 : 1) << messages.join(" | ").toStdString();
        ASSERT_FALSE(package.isEmpty()) << messages.join('\n').toStdString();
        EXPECT_EQ(MusicPageRows(*form), c.Page);
        int code = -1;
        const QString checked = CheckPackage(package, &code);
        EXPECT_EQ(code, 0) << checked.toStdString();
        EXPECT_TRUE(checked.contains(QStringLiteral("Music: %1\n").arg(c.Songs))) << checked.toStdString();
        EXPECT_TRUE(checked.contains(QStringLiteral("Lyrics: %1\n").arg(c.Songs))) << checked.toStdString();
    }
    LastLocatedFile.clear();
}
