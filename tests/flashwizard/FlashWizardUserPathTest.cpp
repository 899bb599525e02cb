// The Flash wizard as a user drives it on a fresh install: what its lists
// offer, what its browse buttons do, what its settings files hold, and what
// the movie its generate command writes holds, read back with our SWF reader.
#include "flashwizard/TForm43.h"
#include "flashwizard/TForm44.h"
#include "media/TForm38.h"

#include "album/AlbumModel.h"
#include "album/BalloonTip.h"
#include "flash/FlashBuild.h"
#include "flash/FlashSettingsFile.h"
#include "flash/SwfFlashWriter.h"
#include "flash/SwfFormat.h"
#include "platform/BmpStream.h"
#include "platform/Folders.h"
#include "platform/IniFile.h"
#include "platform/MessageBox.h"
#include "platform/ModalDialog.h"
#include "platform/WizardControls.h"
#include "tests/TestSupport.h"
#include "tests/flash/FlashFixtures.h"
#include "tests/flash/FlashTestPictures.h"
#include "tests/flash/SwfReader.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QApplication>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

void MakeAlbum(int photos, int w = 64, int h = 48)
{
    MakeSolidAlbum(std::vector<TColor>(static_cast<std::size_t>(photos), RgbColor(30, 60, 90)), w, h);
}

QStringList BaseNames(const QString& folder, const QString& pattern)
{
    QStringList names;
    for (const QFileInfo& f : QDir(folder, pattern).entryInfoList(QDir::Files))
        names << f.completeBaseName();
    return names;
}

QStringList ComboItems(const QComboBox* box)
{
    QStringList items;
    for (int i = 0; i < box->count(); ++i)
        items << box->itemText(i);
    return items;
}

// Every control key a settings file of the wizard holds, page by page.
const char* const AllControlKeys[] = {
    "SpinEdit1", "SpinEdit2", "SpinEdit3", "Ck7", "CorBox2", "Edit2", "Edit1", "Ck1", "Rb1", "Rb2", "Rb3", "Rb4",
    "Rb5", "Cb1", "Cb2", "CorBox1", "Cb3", "Ck2", "Ck3", "Ck4", "Ck5", "CK8", "CorBox3", "Edit3", "Ck9", "CorBox4",
    "Cb4", "CorBox5", "CorBox6", "CorBox7", "CorBox8", "Edit4", "Ck10", "Ck11", "Ck12", "ComboBox1", "CheckBox8",
    "CheckBox9", "CheckBox10", "CheckBox11", "CheckBox12", "SpinEdit6", "Cb10", "Cb11", "ColorBox2", "CheckBox2",
    "CheckBox3", "CheckBox4", "CheckBox5", "CheckBox6", "CheckBox7", "ColorBox3", "SpinEdit5", "CheckBox14",
    "RadioButton1", "RadioButton2", "Cb5", "Cb6", "SpinEdit4", "Edit5", "Edit6", "CheckBox13", "CheckBox16", "Edit8",
    "CheckBox17", "ColorBox4", "SpinEdit7", "CheckBox18", "ComboBox2", "CheckBox19", "Ck13", "Ck14", "Ck15", "Ck16",
    "Ck17", "RadioButton3", "RadioButton4", "RadioButton5", "RadioButton6", "RadioButton7", "RadioButton8",
    "RadioButton9", "RadioButton10", "RadioButton11", "RadioButton12", "RadioButton13", "Cb7", "Cb8", "CorBox9",
    "Ck18", "Ck19", "Ck20", "CK21", "Cb9", "CheckBox1", "ColorBox1", "CheckBox15", "Edit7", "ChkLoopPic",
    "CheckBox20", "Edit13", "Ck30", "Edit14", "CheckBox21", "CheckBox25", "ColorBox5", "SpinEdit12"};

void Select(QTreeWidget* list, int row)
{
    list->clearSelection();
    list->setCurrentItem(list->topLevelItem(row));
    list->topLevelItem(row)->setSelected(true);
}

// The generate command writes its movie to movie, without the loading and
// opening pages; opened tells whether the movie's page was opened.
void WriteMovieTo(TForm43& form, const QString& movie, bool& opened)
{
    form.Ck7->setChecked(false);
    form.CK8->setChecked(false);
    form.ChooseSaveFile = [movie](const QString&, const QString&, const QString&) { return movie; };
    form.OpenPage = [&opened](const QString&) { return opened = true; };
    form.setResult(-1);
}

QString SaveThroughWizard(TForm43& form, const QString& file)
{
    form.ChooseSaveFile = [&file](const QString&, const QString&, const QString&) { return file; };
    form.BitBtn53Click();
    return file;
}

}  // namespace

TEST(FlashFreshInstall, EveryChooserListsTheShippedMaterial)
{
    MakeAlbum(2);
    const QString program = ProgramFolder();
    // Other tests running beside this one add a mask of their own to the
    // program folder for a moment: the masks are listed before the form lists
    // them, and only those still there afterwards must be offered.
    const QStringList masks = BaseNames(program + "Mask", "*.bmp");
    TForm43 form(nullptr, {QStringLiteral("a"), QStringLiteral("b")});

    // Masks: "no mask" and every shipped mask.
    ASSERT_FALSE(masks.isEmpty()) << "the build ships masks";
    QStringList offered;
    for (int i = 0; i < form.LV4->topLevelItemCount(); ++i)
        offered << form.LV4->topLevelItem(i)->text(0);
    EXPECT_EQ(offered.value(0), FlashNoMaskName());
    const QStringList stillThere = BaseNames(program + "Mask", "*.bmp");
    for (const QString& mask : masks)
        if (stillThere.contains(mask)) {
            EXPECT_TRUE(offered.contains(mask)) << mask.toStdString();
        }
    EXPECT_FALSE(form.LV4->topLevelItem(1)->icon(0).isNull()) << "a mask is shown as its picture";

    // Title effects: every shipped effect between "none" and "other file".
    const QStringList effects = BaseNames(program + "Text effects", "*.style");
    ASSERT_FALSE(effects.isEmpty());
    const QStringList items = ComboItems(form.Cb3);
    for (const QString& effect : effects)
        EXPECT_TRUE(items.contains(effect)) << effect.toStdString();

    // The three default media name files that exist.
    for (const QLineEdit* edit : {form.Edit2, form.Edit3, form.Edit4})
        EXPECT_TRUE(QFileInfo(edit->text()).isFile()) << edit->objectName().toStdString() << " "
                                                      << edit->text().toStdString();

    // Embellishments: the dialog lists the shipped pictures.
    TForm44 dialog(&form, 2);
    QStringList pictures;
    for (int i = 0; i < dialog.ListView1->count(); ++i)
        pictures << dialog.ListView1->item(i)->text();
    const QStringList shipped = QDir(program + "Embellishment").entryList({"*.bmp", "*.jpg", "*.gif"}, QDir::Files);
    ASSERT_FALSE(shipped.isEmpty());
    EXPECT_TRUE(pictures.contains(shipped.first())) << pictures.join(',').toStdString();
    EXPECT_GT(pictures.size(), 2);
}

// A fresh wizard's settings file holds every control key; a file that sets
// every key to a value other than the default comes back from load and save
// unchanged, the title effect included.
TEST(FlashWizardSettings, EveryControlKeyIsWrittenAndAGoldenFileRoundTrips)
{
    MakeAlbum(2);
    const QString dir = MakeTestDir(QStringLiteral("flashgolden"));
    {
        TForm43 fresh(nullptr, {QStringLiteral("a"), QStringLiteral("b")});
        const IniFile ini(SaveThroughWizard(fresh, dir + "/fresh.albumtemplet"));
        for (const char* key : AllControlKeys)
            EXPECT_TRUE(ini.ValueExists(FlashSettingsSection, QString::fromLatin1(key))) << key;
        EXPECT_EQ(ini.ReadString(FlashSettingsSection, "Cb3", "?"), QStringLiteral("不添加任何文字特效"));
        EXPECT_EQ(ini.ReadString(FlashSettingsSection, "Edit8", "?"),
                  QStringLiteral("由<%拍摄者%>在<%拍摄时间%>拍摄的<%相片名称%>，<%相片描述%>"));
    }

    // Values a fresh wizard does not have, each valid for its control.
    const QString picture = dir + "/p.bmp";
    ASSERT_TRUE(SaveBmpFile(SolidBitmap(8, 8, RgbColor(1, 2, 3)), picture));
    QStringList fonts;
    for (const QString& f : QFontDatabase::families())
        if (f.size() > 1 && !f.startsWith('@'))
            fonts << f;
    ASSERT_GE(fonts.size(), 1);
    const QString font = fonts.last();
    TForm43 probe(nullptr, {QStringLiteral("a"), QStringLiteral("b")});
    ASSERT_GE(probe.Cb3->count(), 3) << "a shipped title effect to choose";
    const QString effect = probe.Cb3->itemText(1);
    const QMap<QString, QString> golden{
        {"SpinEdit1", "640"}, {"SpinEdit2", "480"}, {"SpinEdit3", "70"}, {"Ck7", "0"}, {"CorBox2", "65280"},
        {"Edit2", picture}, {"Edit1", QStringLiteral("海边")}, {"Ck1", "0"}, {"Rb1", "0"}, {"Rb2", "1"},
        {"Rb3", "0"}, {"Rb4", "1"}, {"Rb5", "0"}, {"Cb1", font}, {"Cb2", QStringLiteral("小一")},
        {"CorBox1", "16711680"}, {"Cb3", effect}, {"Ck2", "1"}, {"Ck3", "0"}, {"Ck4", "1"}, {"Ck5", "1"},
        {"CK8", "0"}, {"CorBox3", "8388608"}, {"Edit3", picture}, {"Ck9", "1"}, {"CorBox4", "128"},
        {"Cb4", QStringLiteral("横向渐变")}, {"CorBox5", "32768"}, {"CorBox6", "8421376"}, {"CorBox7", "32896"},
        {"CorBox8", "8388736"}, {"Edit4", picture}, {"Ck10", "1"}, {"Ck11", "1"}, {"Ck12", "0"},
        {"ComboBox1", QStringLiteral("居中")}, {"CheckBox8", "1"}, {"CheckBox9", "1"}, {"CheckBox10", "0"},
        {"CheckBox11", "1"}, {"CheckBox12", "1"}, {"SpinEdit6", "7"}, {"Cb10", font}, {"Cb11", QStringLiteral("二号")},
        {"ColorBox2", "16776960"}, {"CheckBox2", "1"}, {"CheckBox3", "1"}, {"CheckBox4", "1"}, {"CheckBox5", "1"},
        {"CheckBox6", "1"}, {"CheckBox7", "0"}, {"ColorBox3", "12632256"}, {"SpinEdit5", "3"}, {"CheckBox14", "0"},
        {"RadioButton1", "0"}, {"RadioButton2", "1"}, {"Cb5", "x5"}, {"Cb6", "x6"}, {"SpinEdit4", "9"},
        {"Edit5", "2.5"}, {"Edit6", "3.5"}, {"CheckBox13", "0"}, {"CheckBox16", "1"}, {"Edit8", "<%相片名称%>"},
        {"CheckBox17", "0"}, {"ColorBox4", "65535"}, {"SpinEdit7", "4"}, {"CheckBox18", "1"}, {"ComboBox2", "c2"},
        {"CheckBox19", "1"}, {"Ck13", "1"}, {"Ck14", "1"}, {"Ck15", "1"}, {"Ck16", "1"}, {"Ck17", "1"},
        {"RadioButton3", "0"}, {"RadioButton4", "1"}, {"RadioButton5", "1"}, {"RadioButton6", "1"},
        {"RadioButton7", "1"}, {"RadioButton8", "1"}, {"RadioButton9", "1"}, {"RadioButton10", "1"},
        {"RadioButton11", "1"}, {"RadioButton12", "1"}, {"RadioButton13", "1"}, {"Cb7", "f7"}, {"Cb8", "33"},
        {"CorBox9", "255"}, {"Ck18", "1"}, {"Ck19", "1"}, {"Ck20", "1"}, {"CK21", "1"}, {"Cb9", "e9"},
        {"CheckBox1", "1"}, {"ColorBox1", "0"}, {"CheckBox15", "1"}, {"Edit7", "icon.ico"}, {"ChkLoopPic", "0"},
        {"CheckBox20", "1"}, {"Edit13", "t13"}, {"Ck30", "1"}, {"Edit14", "t14"}, {"CheckBox21", "1"},
        {"CheckBox25", "1"}, {"ColorBox5", "8421504"}, {"SpinEdit12", "12"}};
    ASSERT_EQ(golden.size(), static_cast<qsizetype>(std::size(AllControlKeys)));
    QByteArray text = "[RadedoVIV]\r\n";
    for (auto it = golden.begin(); it != golden.end(); ++it)
        text += (it.key() + '=' + it.value() + "\r\n").toUtf8();
    const QString goldenFile = dir + "/golden.albumtemplet";
    ASSERT_TRUE(WriteTestFile(goldenFile, QByteArray("\xEF\xBB\xBF") + text));

    TForm43 form(nullptr, {QStringLiteral("a"), QStringLiteral("b")});
    form.ChooseOpenFiles = [&goldenFile](const QString&, const QString&, bool, const QString&) { return QStringList{goldenFile}; };
    ScriptedMessages messages;
    form.BitBtn5Click();
    EXPECT_EQ(form.Cb3->currentText(), effect) << "the title effect is applied";
    EXPECT_EQ(form.Cb11->currentText(), QStringLiteral("二号"));
    EXPECT_TRUE(form.Ck11->isChecked());
    const IniFile saved(SaveThroughWizard(form, dir + "/again.albumtemplet"));
    for (auto it = golden.begin(); it != golden.end(); ++it)
        EXPECT_EQ(saved.ReadString(FlashSettingsSection, it.key(), "<missing>"), it.value()) << it.key().toStdString();
}

// Choosing a title effect in the wizard is kept by a settings file, and an
// effect the list does not know loads as "none".
TEST(FlashWizardSettings, TheTitleEffectGoesIntoTheFileAndComesBack)
{
    MakeAlbum(1);
    const QString dir = MakeTestDir(QStringLiteral("flashcb3"));
    TForm43 form(nullptr, {QStringLiteral("a")});
    ASSERT_GE(form.Cb3->count(), 3);
    form.Cb3->setCurrentIndex(form.Cb3->count() - 2);
    const QString chosen = form.Cb3->currentText();
    const QString file = SaveThroughWizard(form, dir + "/t.albumtemplet");
    EXPECT_EQ(IniFile(file).ReadString(FlashSettingsSection, "Cb3", ""), chosen);

    struct Case {
        QString stored, shown;
    };
    for (const Case& c : {Case{chosen, chosen}, Case{chosen.toUpper(), chosen}, Case{"no such effect", form.Cb3->itemText(0)}}) {
        IniFile ini(file);
        ini.WriteString(FlashSettingsSection, "Cb3", c.stored);
        ASSERT_TRUE(ini.UpdateFile());
        TForm43 other(nullptr, {QStringLiteral("a")});
        other.Cb3->setCurrentIndex(1);
        other.ChooseOpenFiles = [&file](const QString&, const QString&, bool, const QString&) { return QStringList{file}; };
        other.BitBtn5Click();
        EXPECT_EQ(other.Cb3->currentText(), c.shown) << c.stored.toStdString();
    }
}

// A settings file's two background boxes are applied as the user clicks them,
// so that they exclude each other: with both set the picture wins, and the
// movie gets the plain colour behind the picture, not a gradient.
TEST(FlashWizardSettings, TheGradientAndPictureBackgroundsExcludeEachOtherAfterALoad)
{
    MakeAlbum(2);
    const QString dir = MakeTestDir(QStringLiteral("flashbackboxes"));
    const QString picture = dir + "/back.bmp";
    ASSERT_TRUE(SaveBmpFile(SolidBitmap(8, 8, RgbColor(1, 2, 3)), picture));
    struct Case {
        const char* ck11;
        const char* ck12;
        bool gradient, pictured;
    };
    const Case cases[] = {{"1", "1", false, true}, {"1", "0", true, false}, {"0", "1", false, true}, {"0", "0", false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("Ck11=") + c.ck11 + " Ck12=" + c.ck12);
        TForm43 saver(nullptr, {QStringLiteral("a"), QStringLiteral("b")});
        saver.Edit4->setText(picture);
        saver.CorBox5->SetSelected(RgbColor(255, 0, 0));
        saver.CorBox6->SetSelected(RgbColor(0, 0, 255));
        const QString file = SaveThroughWizard(saver, dir + "/both.albumtemplet");
        {
            IniFile ini(file);
            ini.WriteString(FlashSettingsSection, "Ck11", c.ck11);
            ini.WriteString(FlashSettingsSection, "Ck12", c.ck12);
            ASSERT_TRUE(ini.UpdateFile());
        }
        TForm43 form(nullptr, {QStringLiteral("a"), QStringLiteral("b")});
        form.ChooseOpenFiles = [&file](const QString&, const QString&, bool, const QString&) { return QStringList{file}; };
        form.BitBtn5Click();
        EXPECT_EQ(form.Ck11->isChecked(), c.gradient);
        EXPECT_EQ(form.Ck12->isChecked(), c.pictured);

        const QString movie = dir + "/back.swf";
        bool opened = false;
        WriteMovieTo(form, movie, opened);
        ScriptedMessages messages;
        form.BitBtn55Click();
        ASSERT_EQ(form.result(), QDialog::Accepted) << messages.Shown.value(0).Text.toStdString();
        SwfMovie swf;
        ASSERT_TRUE(ReadSwf(ReadTestFile(movie), swf)) << swf.Problems.join('\n').toStdString();
        int firstPhoto = -1;
        for (const SwfPlaced& p : swf.Placements)
            if (p.Depth == swf::DepthPhoto && p.CharId >= 0) {
                firstPhoto = p.Frame;
                break;
            }
        ASSERT_GE(firstPhoto, 0);
        const auto list = DisplayListAt(swf, firstPhoto);
        ASSERT_TRUE(list.count(swf::DepthBackColor));
        EXPECT_EQ(swf.GradientShapes.count(std::uint16_t(list.at(swf::DepthBackColor).CharId)) > 0, c.gradient);
        EXPECT_EQ(list.count(swf::DepthBackPicture) > 0, c.pictured);
    }
}

// The background browse button shows the picture it chose, whatever was on.
TEST(FlashWizardBrowse, AChosenBackgroundPictureIsUsed)
{
    MakeAlbum(1);
    const QString picture = MakeTestDir(QStringLiteral("flashbrowse")) + "/back.bmp";
    ASSERT_TRUE(SaveBmpFile(SolidBitmap(8, 8, RgbColor(1, 2, 3)), picture));
    struct Case {
        bool gradient, picture;
    };
    for (const Case& c : {Case{true, false}, Case{false, false}, Case{false, true}}) {
        TForm43 form(nullptr, {QStringLiteral("a")});
        form.Ck11->setChecked(c.gradient);
        form.Ck12->setChecked(c.picture);
        form.ChooseOpenFiles = [&picture](const QString&, const QString& folder, bool, const QString&) {
            EXPECT_EQ(folder, ProgramFolder() + QStringLiteral("背景图/"));
            return QStringList{picture};
        };
        form.ShowPage(5);
        form.BitBtn18->click();
        EXPECT_EQ(form.Edit4->text(), picture);
        EXPECT_TRUE(form.Ck12->isChecked()) << c.gradient << c.picture;
        EXPECT_FALSE(form.Ck11->isChecked()) << c.gradient << c.picture;
    }
}

// The loading page's browse button takes the page colour a shipped spinner
// is drawn for.
TEST(FlashWizardBrowse, AShippedLoadingAnimationBringsItsPageColour)
{
    MakeAlbum(1);
    const QString other = MakeTestDir(QStringLiteral("flashloading")) + "/08.gif";
    ASSERT_TRUE(QFile::copy(FlashDefaultLoadingFile(), other) || QFileInfo(other).isFile());
    struct Case {
        QString file;
        TColor before, after;
    };
    const Case cases[] = {{FlashDefaultLoadingFile(), RgbColor(255, 255, 255), RgbColor(0, 0, 0)},
                          {other, RgbColor(255, 255, 255), RgbColor(255, 255, 255)}};
    for (const Case& c : cases) {
        TForm43 form(nullptr, {QStringLiteral("a")});
        form.CorBox2->SetSelected(c.before);
        form.ChooseOpenFiles = [&c](const QString&, const QString& folder, bool, const QString&) {
            EXPECT_EQ(folder, ProgramFolder() + QStringLiteral("载入动画/"));
            return QStringList{c.file};
        };
        form.BitBtn6->click();
        EXPECT_EQ(form.Edit2->text(), c.file);
        EXPECT_EQ(form.CorBox2->Selected(), c.after) << c.file.toStdString();
    }
}

// Lyrics at the default size are drawn at that size: "四号" is 14 points,
// 19 pixels.
TEST(FlashWizardMovie, LyricsAreDrawnAtTheChosenSize)
{
    MakeAlbum(2);
    const QString dir = MakeTestDir(QStringLiteral("flashlyrics"));
    const QString mp3 = MakeTestMp3(dir, "song.mp3", 44100, 1, 2.0);
    ASSERT_FALSE(mp3.isEmpty());
    ASSERT_TRUE(WriteTestFile(dir + "/song.lrc", QStringLiteral("[00:00.20]海边的风\r\n[00:01.00]第二行歌词\r\n").toUtf8()));
    struct Case {
        QString size;
        int pixels;
    };
    for (const Case& c : {Case{QStringLiteral("四号"), 19}, Case{QStringLiteral("二号"), 29}, Case{"28", 37}}) {
        TForm43 form(nullptr, {QStringLiteral("a"), QStringLiteral("b")});
        form.Ck7->setChecked(false);
        form.CK8->setChecked(false);
        form.Ck12->setChecked(false);
        form.Ck1->setChecked(false);
        form.CheckBox7->setChecked(false);
        form.ChooseOpenFiles = [&mp3](const QString&, const QString&, bool, const QString&) { return QStringList{mp3}; };
        form.Button6Click();
        ASSERT_EQ(form.Model.Lv2.size(), 1u);
        ASSERT_EQ(form.Model.Lv2[0].SubItem(1), dir + "/song.lrc");
        if (c.size != QStringLiteral("四号"))
            form.Cb11->setCurrentText(c.size);
        EXPECT_EQ(form.Cb11->currentText(), c.size);
        const QString movie = dir + "/m.swf";
        form.ChooseSaveFile = [&movie](const QString&, const QString&, const QString&) { return movie; };
        form.OpenPage = [](const QString&) { return true; };
        ScriptedMessages messages;
        form.BitBtn55Click();
        ASSERT_EQ(form.result(), QDialog::Accepted);
        SwfMovie swf;
        ASSERT_TRUE(ReadSwf(ReadTestFile(movie), swf)) << swf.Problems.join("; ").toStdString();
        // Everything but the two photos is a lyric line.
        int lines = 0;
        for (const SwfBitmap& b : swf.Bitmaps) {
            if (b.Width == 64 && b.Height == 48)
                continue;
            ++lines;
            EXPECT_GE(b.Height, c.pixels * 8 / 10) << c.size.toStdString();
            EXPECT_LE(b.Height, c.pixels * 16 / 10) << c.size.toStdString();
            EXPECT_GT(b.Width, b.Height) << c.size.toStdString();
        }
        EXPECT_EQ(lines, 2) << c.size.toStdString();
    }
}

// A page that cannot be written stops the generate command with a message
// and leaves no movie behind: an older movie of the name stays as it was.
TEST(FlashWizardMovie, APageThatCannotBeWrittenStopsWithAMessage)
{
    MakeAlbum(1);
    for (const bool older : {false, true}) {
        SCOPED_TRACE(older ? "an older movie of the name" : "no movie of the name");
        const QString dir = MakeTestDir(QStringLiteral("flashpagefail"));
        const QString movie = dir + "/album.swf";
        ASSERT_TRUE(QDir().mkpath(dir + "/album.html")) << "a folder takes the page's name";
        if (older)
            ASSERT_TRUE(WriteTestFile(movie, "the older movie"));
        TForm43 form(nullptr, {QStringLiteral("a")});
        bool opened = false;
        WriteMovieTo(form, movie, opened);
        ScriptedMessages messages;
        form.BitBtn55Click();
        EXPECT_NE(form.result(), QDialog::Accepted);
        ASSERT_EQ(messages.Shown.size(), 1);
        EXPECT_TRUE(messages.Shown[0].Text.contains(dir + "/album.html")) << messages.Shown[0].Text.toStdString();
        if (older)
            EXPECT_EQ(ReadTestFile(movie), "the older movie");
        else
            EXPECT_FALSE(QFileInfo::exists(movie));
        EXPECT_EQ(QDir(dir).entryList(QDir::Files | QDir::Hidden), older ? QStringList{"album.swf"} : QStringList{});
        EXPECT_FALSE(opened);
    }
}

// The page takes the movie's name with ".html": a movie named as a page is
// given the movie's extension in place of the page's, and is written beside
// its page instead of being overwritten by it.
TEST(FlashWizardMovie, AMovieNamedLikeItsPageIsWrittenBesideIt)
{
    struct Case {
        const char* typed;
        const char* movie;
        const char* page;
    };
    const Case cases[] = {
        {"album.html", "album.swf", "album.html"},
        {"album.swf", "album.swf", "album.html"},
        {"album.SWF", "album.SWF", "album.html"},
        {"album.HTML", "album.swf", "album.html"},
    };
    MakeAlbum(2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        const QString dir = MakeTestDir(QStringLiteral("flashpagename"));
        TForm43 form(nullptr, {QStringLiteral("a"), QStringLiteral("b")});
        bool opened = false;
        WriteMovieTo(form, dir + "/" + c.typed, opened);
        ScriptedMessages messages;
        form.BitBtn55Click();
        EXPECT_EQ(form.result(), QDialog::Accepted);
        EXPECT_TRUE(messages.Shown.isEmpty()) << messages.Shown.value(0).Text.toStdString();
        QStringList files = QDir(dir).entryList(QDir::Files), want{QString::fromLatin1(c.movie), QString::fromLatin1(c.page)};
        files.sort();
        want.sort();
        EXPECT_EQ(files, want);
        SwfMovie movie;
        EXPECT_TRUE(ReadSwf(ReadTestFile(dir + "/" + c.movie), movie)) << movie.Problems.join('\n').toStdString();
        EXPECT_EQ(movie.FrameCount, movie.ShownFrames);
        const QByteArray page = ReadTestFile(dir + "/" + c.page);
        EXPECT_TRUE(page.contains(QByteArray("src=\"") + c.movie + "\"")) << page.toStdString();
        EXPECT_TRUE(opened);
    }
}

// A movie typed with its page's name goes to the ".swf" beside it; when a
// file of that name is there, the user is asked before it is replaced, and
// "No" leaves it as it was and writes nothing.
TEST(FlashWizardMovie, AMovieRenamedBesideItsPageAsksBeforeReplacingAFile)
{
    struct Case {
        const char* name;
        MsgResult answer;
        bool written;
    };
    const Case cases[] = {
        {"yes", MsgResult::Yes, true},
        {"no", MsgResult::No, false},
    };
    MakeAlbum(2);
    const QByteArray earlier("an earlier movie of the user's");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString dir = MakeTestDir(QStringLiteral("flashreplace"));
        ASSERT_TRUE(WriteTestFile(dir + "/album.swf", earlier));
        TForm43 form(nullptr, {QStringLiteral("a"), QStringLiteral("b")});
        bool opened = false;
        WriteMovieTo(form, dir + "/album.html", opened);
        ScriptedMessages messages;
        messages.Queue(c.answer);
        form.BitBtn55Click();
        ASSERT_EQ(messages.Shown.size(), 1);
        EXPECT_EQ(messages.Shown[0].Text, QDir::toNativeSeparators(dir + "/album.swf") +
                                              QStringLiteral(" already exists.\nDo you want to replace it?"));
        EXPECT_EQ(messages.Shown[0].Buttons, MsgButtons::YesNo);
        QStringList files = QDir(dir).entryList(QDir::Files);
        files.sort();
        if (c.written) {
            EXPECT_EQ(form.result(), QDialog::Accepted);
            EXPECT_EQ(files, (QStringList{"album.html", "album.swf"}));
            SwfMovie movie;
            EXPECT_TRUE(ReadSwf(ReadTestFile(dir + "/album.swf"), movie)) << movie.Problems.join('\n').toStdString();
            EXPECT_TRUE(opened);
        } else {
            EXPECT_NE(form.result(), QDialog::Accepted);
            EXPECT_EQ(files, QStringList{"album.swf"});
            EXPECT_EQ(ReadTestFile(dir + "/album.swf"), earlier);
            EXPECT_FALSE(opened);
        }
    }
}

// A movie that cannot be written is named with the reason, and the status
// line and the bar no longer show the build.
TEST(FlashWizardMovie, AMovieThatCannotBeWrittenIsNamedWithTheReason)
{
    MakeAlbum(2);
    const QString dir = MakeTestDir(QStringLiteral("flashmoviefail"));
    const QString movie = dir + "/album.swf";
    ASSERT_TRUE(QDir().mkpath(movie)) << "a folder takes the movie's name";
    TForm43 form(nullptr, {QStringLiteral("a"), QStringLiteral("b")});
    bool opened = false;
    WriteMovieTo(form, movie, opened);
    const QString idle = form.Label55->text();
    QStringList statuses;
    int highest = 0;
    QObject::connect(form.Pb1, &QProgressBar::valueChanged, &form, [&](int value) {
        highest = std::max(highest, value);
        statuses << form.Label55->text();
    });
    ScriptedMessages messages;
    form.BitBtn55Click();
    EXPECT_NE(form.result(), QDialog::Accepted);
    ASSERT_EQ(messages.Shown.size(), 1);
    const QString text = messages.Shown[0].Text;
    EXPECT_EQ(messages.Shown[0].Icon, MsgIcon::Error);
    EXPECT_TRUE(text.startsWith(QStringLiteral("写入Flash到文件失败！ ") + movie + QStringLiteral("："))) << text.toStdString();
    EXPECT_GT(text.size(), (QStringLiteral("写入Flash到文件失败！ ") + movie + QStringLiteral("：")).size() + 3)
        << "no reason: " << text.toStdString();
    EXPECT_GT(highest, 0) << "the bar moved while the movie was built";
    EXPECT_TRUE(statuses.contains(QStringLiteral("正在处理相片..."))) << statuses.join(' ').toStdString();
    EXPECT_EQ(form.Label55->text(), idle);
    EXPECT_EQ(form.Pb1->value(), 0);
    EXPECT_FALSE(QFileInfo::exists(dir + "/album.html"));
    EXPECT_FALSE(opened);
}

// Closing the wizard (the title bar) while it builds the movie stops the
// build at the next photo, then the wizard closes: no movie and no page are
// written (an earlier movie of the name stays as it was), nothing more is
// said and the wait cursor goes.
TEST(FlashWizardMovie, ClosingTheWizardStopsTheBuildAndWritesNothing)
{
    MakeAlbum(12);
    const QString dir = MakeTestDir(QStringLiteral("flashclose"));
    const QString movie = dir + "/album.swf";
    ASSERT_TRUE(WriteTestFile(movie, "earlier movie"));
    QStringList names;
    for (int i = 0; i < 12; ++i)
        names << QStringLiteral("p%1").arg(i);
    TForm43 form(nullptr, names);
    bool opened = false;
    WriteMovieTo(form, movie, opened);
    form.show();
    bool closed = false;
    QObject::connect(form.Pb1, &QProgressBar::valueChanged, &form, [&](int value) {
        if (!closed && form.Pb1->maximum() == 12 && value == 3) {
            closed = true;
            EXPECT_NE(QApplication::overrideCursor(), nullptr) << "the wait cursor shows while the movie is built";
            form.close();
        }
    });
    ScriptedMessages messages;
    form.BitBtn55Click();
    ASSERT_TRUE(closed) << "the movie must still be built when the wizard closes";
    EXPECT_TRUE(form.isHidden());
    EXPECT_NE(form.result(), QDialog::Accepted);
    EXPECT_TRUE(messages.Shown.isEmpty()) << messages.Shown.value(0).Text.toStdString();
    EXPECT_EQ(ReadTestFile(movie), QByteArray("earlier movie"));
    EXPECT_FALSE(QFileInfo::exists(dir + "/album.html"));
    EXPECT_FALSE(opened);
    EXPECT_EQ(QDir(dir).entryList(QDir::Files | QDir::Hidden), QStringList{"album.swf"});
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_FALSE(form.Building());
}

// Closed while the movie file itself is written (the close reaches the
// wizard once the movie is whole): the movie and its page do not take their
// names, the earlier movie stays, and nothing is said.
TEST(FlashWizardMovie, ClosingTheWizardAsTheMovieIsWrittenWritesNothing)
{
    MakeAlbum(2);
    const QString dir = MakeTestDir(QStringLiteral("flashcloselate"));
    const QString movie = dir + "/album.swf";
    ASSERT_TRUE(WriteTestFile(movie, "earlier movie"));
    TForm43 form(nullptr, {QStringLiteral("p0"), QStringLiteral("p1")});
    bool opened = false;
    WriteMovieTo(form, movie, opened);
    form.show();
    bool closed = false;
    QObject::connect(form.Pb1, &QProgressBar::valueChanged, &form, [&] {
        if (closed || form.Label55->text() != QStringLiteral("正在编译Flash..."))
            return;
        closed = true;
        QMetaObject::invokeMethod(&form, &QWidget::close, Qt::QueuedConnection);
    });
    ScriptedMessages messages;
    form.BitBtn55Click();
    ASSERT_TRUE(closed) << "the movie file was not written";
    EXPECT_TRUE(form.isHidden());
    EXPECT_NE(form.result(), QDialog::Accepted);
    EXPECT_TRUE(messages.Shown.isEmpty()) << messages.Shown.value(0).Text.toStdString();
    EXPECT_EQ(ReadTestFile(movie), QByteArray("earlier movie"));
    EXPECT_FALSE(opened);
    EXPECT_EQ(QDir(dir).entryList(QDir::Files | QDir::Hidden), QStringList{"album.swf"});
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// A mask name is a name in the mask folder: one from a settings file that
// leads out of it is no mask.
TEST(FlashMasks, MaskNamesStayInsideTheMaskFolder)
{
    const QString shipped = BaseNames(FlashMaskFolder(), "*.bmp").value(0);
    ASSERT_FALSE(shipped.isEmpty());
    // A picture beside the mask folder that a name could reach.
    const QString outside = ProgramFolder() + QStringLiteral("flash-test-outside-%1.bmp").arg(QCoreApplication::applicationPid());
    ASSERT_TRUE(SaveBmpFile(Bitmap::Filled(4, 4, PixelFormat::pf8bit, 0), outside));
    const QString escape = "../" + QFileInfo(outside).completeBaseName();
    struct Case {
        QString name;
        bool found;
    };
    for (const Case& c : {Case{shipped, true}, Case{FlashNoMaskName(), false}, Case{"", false},
                          Case{escape, false}, Case{"../Mask/" + shipped, false}, Case{"no such mask", false}})
        EXPECT_EQ(!FlashMaskFile(c.name).isEmpty(), c.found) << c.name.toStdString();

    // Through a settings file and the build: the photo keeps all its pixels.
    MakeAlbum(1, 80, 60);
    const QString dir = MakeTestDir(QStringLiteral("flashmaskescape"));
    const QString file = dir + "/m.albumtemplet";
    ASSERT_TRUE(WriteTestFile(file, ("[RadedoVIV]\r\nPhotoCount=1\r\nPhoto0Mask=" + escape + "\r\n").toUtf8()));
    TForm43 form(nullptr, {QStringLiteral("a")});
    form.ChooseOpenFiles = [&file](const QString&, const QString&, bool, const QString&) { return QStringList{file}; };
    ScriptedMessages messages;
    form.BitBtn5Click();
    ASSERT_EQ(form.Model.LV3[0].SubItem(0), escape);
    QByteArray stream;
    const bool made = GetPhotoBmpEx(form.Model, 0, stream);
    QFile::remove(outside);
    ASSERT_TRUE(made);
    Bitmap sheet;
    ASSERT_TRUE(ReadBmpStream(stream.mid(14), sheet));
    if (sheet.Format() == PixelFormat::pf32bit) {
        EXPECT_EQ(sheet.ScanLine(30)[40 * 4 + 3], 255) << "not cut by the picture outside";
    }
}

// Leaving the music page with pieces that lack lyrics asks whether to set
// them; "yes" asks for each such piece in turn, and a piece left without
// lyrics stays so.
TEST(FlashMusicPage, LeavingAsksForTheMissingLyricsOnePieceAtATime)
{
    MakeAlbum(1);
    const QString dir = MakeTestDir(QStringLiteral("flashsetlrc"));
    for (const char* name : {"alpha", "beta", "gamma"})
        ASSERT_FALSE(MakeTestMp3(dir, QString::fromLatin1(name) + ".mp3", 44100, 1, 0.5).isEmpty());
    ASSERT_TRUE(WriteTestFile(dir + "/alpha.lrc", "[00:00.10]x\r\n"));
    ASSERT_TRUE(WriteTestFile(dir + "/words.lrc", "[00:00.10]y\r\n"));
    const QString question = QStringLiteral(
        "背景音乐列表中的部分音乐还没有添加LRC同步歌词，这样这些音乐在相册播放时就无法显示歌词，您现在是否要为这些音乐添加LRC"
        "同步歌词文件？\r\n\r\n点击“是”为这些音乐添加LRC同步歌词。\r\n点击“否”不添加歌词，继续对相册进行其它设置。");

    TForm43 form(nullptr, {QStringLiteral("a")});
    QString title;
    form.ChooseOpenFiles = [&](const QString&, const QString&, bool many, const QString& t) {
        EXPECT_TRUE(many);
        title = t;
        return QStringList{dir + "/alpha.mp3", dir + "/beta.mp3", dir + "/gamma.mp3"};
    };
    form.Button6->click();
    EXPECT_EQ(title, QStringLiteral("添加背景音乐"));
    ASSERT_EQ(form.Model.Lv2.size(), 3u);

    {
        // "No": on to page 7, nothing asked for.
        ScriptedMessages messages;
        messages.Queue(MsgResult::No);
        ScriptedDialogs dialogs;
        form.ShowPage(6);
        form.BitBtn25->click();
        ASSERT_EQ(messages.Shown.size(), 1);
        EXPECT_EQ(messages.Shown[0].Text, question);
        EXPECT_EQ(messages.Shown[0].Icon, MsgIcon::Question);
        EXPECT_TRUE(dialogs.Shown.isEmpty());
        EXPECT_EQ(form.CurrentPage(), 7);
    }
    {
        // "Yes": one dialog for beta, then one for gamma, each naming its piece.
        ScriptedMessages messages;
        messages.Queue(MsgResult::Yes);
        ScriptedDialogs dialogs;
        QStringList named;
        dialogs.Queue([&](QDialog& d) {
            auto& f = dynamic_cast<TForm38&>(d);
            named << f.Label2->text();
            f.Edit1->setText(dir + "/words.lrc");
            f.accept();
        });
        dialogs.Queue([&](QDialog& d) {
            named << dynamic_cast<TForm38&>(d).Label2->text();
            d.reject();
        });
        form.ShowPage(6);
        form.BitBtn25->click();
        EXPECT_EQ(named, (QStringList{dir + "/beta.mp3", dir + "/gamma.mp3"}));
        EXPECT_EQ(form.Model.Lv2[0].SubItem(1), dir + "/alpha.lrc");
        EXPECT_EQ(form.Model.Lv2[1].SubItem(1), dir + "/words.lrc");
        EXPECT_EQ(form.Lv2->topLevelItem(1)->text(2), dir + "/words.lrc");
        EXPECT_EQ(form.Model.Lv2[2].SubItem(1), QString());
        EXPECT_EQ(form.CurrentPage(), 7);
    }
    {
        // With every lyrics file there, nothing is asked.
        form.Model.Lv2.pop_back();
        ScriptedMessages messages;
        form.ShowPage(6);
        form.BitBtn25->click();
        EXPECT_TRUE(messages.Shown.isEmpty());
    }
}

// The settings file dialogs start among the shipped templates; the load
// dialog has its own title.
TEST(FlashWizardSettings, TheTemplateDialogsStartAmongTheShippedTemplates)
{
    MakeAlbum(1);
    TForm43 form(nullptr, {QStringLiteral("a")});
    QString folder, title;
    form.ChooseOpenFiles = [&](const QString&, const QString& f, bool, const QString& t) {
        folder = f;
        title = t;
        return QStringList();
    };
    form.BitBtn5Click();
    EXPECT_EQ(title, QStringLiteral("浏览模板"));
    EXPECT_FALSE(QDir(folder).entryList({"*.albumtemplet"}, QDir::Files).isEmpty()) << folder.toStdString();
    QString saveFolder;
    form.ChooseSaveFile = [&](const QString&, const QString&, const QString& f) {
        saveFolder = f;
        return QString();
    };
    form.BitBtn53Click();
    EXPECT_EQ(saveFolder, folder);
}

namespace {

QColor IconCentre(const QTreeWidgetItem* item, int column)
{
    const QImage image = item->icon(column).pixmap(32, 32).toImage();
    return image.isNull() ? QColor() : image.pixelColor(image.width() / 2, image.height() / 2);
}

bool NearColour(const QColor& c, TColor want, int tolerance = 40)
{
    return c.isValid() && std::abs(c.red() - ColorRed(want)) <= tolerance &&
           std::abs(c.green() - ColorGreen(want)) <= tolerance && std::abs(c.blue() - ColorBlue(want)) <= tolerance;
}

}  // namespace

// The playback, mask and embellishment lists show thumbnails: a photo row
// its photo, the mask column its mask, an embellishment row its picture or
// the album photo it names. The main window's bar follows the mask reading.
TEST(FlashWizardLists, RowsShowTheirThumbnails)
{
    MakeSolidAlbum({RgbColor(220, 30, 30), RgbColor(30, 30, 220)}, 120, 90);
    QList<QPair<int, int>> progress;
    TForm43::MainProgress = [&progress](int done, int total) { progress.append({done, total}); };
    TForm43 form;
    TForm43::MainProgress = nullptr;
    const int masks = form.LV4->topLevelItemCount() - 1;
    ASSERT_GT(masks, 0);
    ASSERT_EQ(progress.size(), masks + 1);
    EXPECT_EQ(progress.first(), qMakePair(1, masks));
    EXPECT_EQ(progress[masks - 1], qMakePair(masks, masks));
    EXPECT_EQ(progress.last(), qMakePair(0, 0)) << "hidden at the end";

    EXPECT_TRUE(NearColour(IconCentre(form.LV1->topLevelItem(0), 0), RgbColor(220, 30, 30)));
    EXPECT_TRUE(NearColour(IconCentre(form.LV1->topLevelItem(1), 0), RgbColor(30, 30, 220)));
    EXPECT_TRUE(NearColour(IconCentre(form.LV3->topLevelItem(1), 0), RgbColor(30, 30, 220)));
    EXPECT_TRUE(NearColour(IconCentre(form.LV3->topLevelItem(1), 1), RgbColor(255, 255, 255))) << "no mask: blank";
    // The shipped "Hidden" mask is black all over.
    form.ShowPage(8);
    Select(form.LV3, 1);
    const auto hidden = form.LV4->findItems(QStringLiteral("Hidden"), Qt::MatchExactly);
    ASSERT_EQ(hidden.size(), 1);
    form.LV4->setCurrentItem(hidden.first());
    form.LV4Click();
    EXPECT_EQ(form.Model.LV3[1].SubItem(0), QStringLiteral("Hidden"));
    EXPECT_TRUE(NearColour(IconCentre(form.LV3->topLevelItem(1), 1), RgbColor(0, 0, 0)));

    const QString picture = MakeTestDir(QStringLiteral("flashthumbs")) + "/green.bmp";
    ASSERT_TRUE(SaveBmpFile(SolidBitmap(16, 16, RgbColor(30, 200, 60)), picture));
    QStringList captions{QStringLiteral("相册中的相片 2"), picture};
    const auto dialog = form.EditSprinkle;
    form.EditSprinkle = [&captions](int, TFlashSprinkleDialogValues& v) {
        v.ItemCaption = captions.takeFirst();
        return true;
    };
    form.BitBtn58Click();
    form.BitBtn58Click();
    ASSERT_EQ(form.ListView3->topLevelItemCount(), 2);
    EXPECT_TRUE(NearColour(IconCentre(form.ListView3->topLevelItem(0), 0), RgbColor(30, 30, 220)));
    EXPECT_TRUE(NearColour(IconCentre(form.ListView3->topLevelItem(1), 0), RgbColor(30, 200, 60)));
    ASSERT_EQ(form.ImageList3.size(), 2u);

    // The change dialog shows the row's item with the row's picture.
    form.EditSprinkle = dialog;
    for (const auto& [row, colour] : {std::pair{0, RgbColor(30, 30, 220)}, std::pair{1, RgbColor(30, 200, 60)}}) {
        Select(form.ListView3, row);
        QColor shown;
        QString caption;
        ScriptedDialogs dialogs;
        dialogs.Queue([&](QDialog& d) {
            const QListWidgetItem* item = static_cast<TForm44&>(d).ListView1->currentItem();
            ASSERT_NE(item, nullptr);
            caption = item->text();
            const QImage image = item->icon().pixmap(32, 32).toImage();
            if (!image.isNull())
                shown = image.pixelColor(image.width() / 2, image.height() / 2);
            d.reject();
        });
        form.BitBtn59Click();
        EXPECT_EQ(caption, form.ListView3->topLevelItem(row)->text(0)) << row;
        EXPECT_TRUE(NearColour(shown, colour)) << row << ": " << shown.name().toStdString();
    }
}

// The playback editors lie inside the selected row and leave the next row
// readable. Escape closes what is open over a row first (the mask chooser, then the
// row's editors), and only an Escape with nothing open closes the wizard. A
// press on the mask page closes the chooser too.
TEST(FlashRowEditors, EditorsStayInTheirRowAndEscapeClosesWhatIsOpenFirst)
{
    MakeAlbum(3);
    TForm43 form(nullptr, {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
    form.resize(800, 600);
    form.setResult(-1);
    form.show();
    form.ShowPage(7);
    Select(form.LV1, 0);
    QApplication::processEvents();
    const auto rowTop = [&](int row) {
        return form.LV1->y() + form.LV1->viewport()->y() + form.LV1->visualItemRect(form.LV1->topLevelItem(row)).top();
    };
    for (QWidget* w : std::initializer_list<QWidget*>{form.SpinEdit4, form.Cb5, form.Cb6, form.Edit5, form.Edit6}) {
        ASSERT_FALSE(w->isHidden()) << w->objectName().toStdString();
        EXPECT_GE(w->geometry().top(), rowTop(0)) << w->objectName().toStdString();
        EXPECT_LT(w->geometry().bottom(), rowTop(1)) << w->objectName().toStdString();
    }

    const auto escape = [](QWidget* to) {
        QKeyEvent key(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(to, &key);
    };
    form.SpinEdit4->setFocus();
    escape(form.SpinEdit4);
    EXPECT_TRUE(form.SpinEdit4->isHidden()) << "Escape closes the row's editors";
    EXPECT_TRUE(form.Cb5->isHidden());
    EXPECT_TRUE(form.isVisible()) << "the wizard stays open";
    EXPECT_EQ(form.result(), -1);

    form.ShowPage(8);
    Select(form.LV3, 0);
    QApplication::processEvents();
    // A press on the page closes the chooser.
    form.BitBtn35->click();
    ASSERT_TRUE(form.LV4->isVisible());
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), form.BkPanel8->mapToGlobal(QPointF(5, 5)), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(form.BkPanel8, &press);
    EXPECT_FALSE(form.LV4->isVisible()) << "a press on the page closes the chooser";
    // Escape closes the chooser, then the row's chooser button, then the wizard.
    form.BitBtn35->click();
    ASSERT_TRUE(form.LV4->isVisible());
    form.LV4->setFocus();
    escape(form.LV4);
    EXPECT_FALSE(form.LV4->isVisible());
    EXPECT_TRUE(form.isVisible()) << "the wizard stays open";
    EXPECT_EQ(form.result(), -1);
    EXPECT_EQ(form.CurrentPage(), 8);
    ASSERT_FALSE(form.BitBtn35->isHidden());
    escape(form.LV3);
    EXPECT_TRUE(form.BitBtn35->isHidden());
    EXPECT_TRUE(form.isVisible()) << "the wizard stays open";
    EXPECT_EQ(form.result(), -1);
    escape(form.LV3);
    EXPECT_FALSE(form.isVisible()) << "with nothing open, Escape closes the wizard";
    EXPECT_EQ(form.result(), QDialog::Rejected);
}

// Entering the generate page points at its button with a tip and a blink;
// a click on the page hides the tip.
TEST(FlashGeneratePage, TheGenerateButtonIsPointedAtUntilThePageIsClicked)
{
    MakeAlbum(1);
    TForm43 form(nullptr, {QStringLiteral("a")});
    form.resize(800, 600);
    form.show();
    ForgetLastBalloonControl();
    form.ShowPage(9);
    form.BitBtn63->click();
    EXPECT_EQ(form.CurrentPage(), 10);
    EXPECT_EQ(CurrentBalloonTipText(), QStringLiteral("点击“生成Flash”按钮可以生成Flash影片相册。"));
    EXPECT_EQ(FlashingControl(), form.BitBtn55);
    for (int i = 0; i < 6 && FlashingControl(); ++i)
        StepFlashControl();
    EXPECT_EQ(FlashingControl(), nullptr) << "three blinks, then still";
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), form.BkPanel13->mapToGlobal(QPointF(5, 5)),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(form.BkPanel13, &press);
    EXPECT_EQ(CurrentBalloonTipText(), QString());
}

// Applying a settings file moves the main window's bar through its
// embellishment rows and hides it at the end.
TEST(FlashWizardSettings, LoadingFollowsTheEmbellishmentRowsOnTheMainWindowsBar)
{
    MakeAlbum(1);
    const QString dir = MakeTestDir(QStringLiteral("flashloadbar"));
    const QString picture = dir + "/p.bmp";
    ASSERT_TRUE(SaveBmpFile(SolidBitmap(8, 8, RgbColor(1, 2, 3)), picture));
    const QString file = dir + "/s.albumtemplet";
    ASSERT_TRUE(WriteTestFile(file, ("[RadedoVIV]\r\nSprinkleCount=2\r\nSprinkle0Filename=" + picture +
                                     "\r\nSprinkle1Filename=" + picture + "\r\n").toUtf8()));
    TForm43 form(nullptr, {QStringLiteral("a")});
    QList<QPair<int, int>> progress;
    TForm43::MainProgress = [&progress](int done, int total) { progress.append({done, total}); };
    form.ChooseOpenFiles = [&file](const QString&, const QString&, bool, const QString&) { return QStringList{file}; };
    ScriptedMessages messages;
    form.BitBtn5Click();
    TForm43::MainProgress = nullptr;
    EXPECT_EQ(progress, (QList<QPair<int, int>>{{1, 2}, {2, 2}, {0, 0}}));
    EXPECT_EQ(form.ListView3->topLevelItemCount(), 2);
}

// A settings file whose lines end in a lone CR here and there (as some
// editors write them): every row is read, and a save and a reload through
// the wizard keep them all, the picture beside the first file included.
TEST(FlashWizardSettings, RowsOfAFileWithLoneCarriageReturnsSurviveASaveAndReload)
{
    MakeAlbum(1);
    const QString dir = MakeTestDir(QStringLiteral("flashlonecr"));
    const QString picture = dir + "/p.bmp";
    ASSERT_TRUE(SaveBmpFile(SolidBitmap(8, 8, RgbColor(1, 2, 3)), picture));
    const QString other = dir + "/q.bmp";
    ASSERT_TRUE(SaveBmpFile(SolidBitmap(8, 8, RgbColor(4, 5, 6)), other));
    const QString file = dir + "/s.albumtemplet";
    ASSERT_TRUE(WriteTestFile(file, ("[RadedoVIV]\r\nSprinkleCount=2\r\nSprinkle0Filename=p.bmp\r"
                                     "Sprinkle0PosX=12\rSprinkle1Filename=" + other +
                                     "\r\nSprinkle1PosX=34\r\n").toUtf8()));
    const QString savedDir = MakeTestDir(QStringLiteral("flashlonecr2"));
    const QString saved = savedDir + "/t.albumtemplet";
    ScriptedMessages messages;

    auto load = [](TForm43& form, const QString& name) {
        form.ChooseOpenFiles = [name](const QString&, const QString&, bool, const QString&) { return QStringList{name}; };
        form.BitBtn5Click();
    };
    auto rows = [](const TForm43& form) {
        QStringList texts;
        for (int i = 0; i < form.ListView3->topLevelItemCount(); ++i)
            texts << form.ListView3->topLevelItem(i)->text(0);
        return texts;
    };
    const QStringList expected{picture, other};
    {
        TForm43 form(nullptr, {QStringLiteral("a")});
        load(form, file);
        ASSERT_EQ(rows(form), expected);
        EXPECT_EQ(form.Model.FlashSprinkles[0].PosX, 12);
        EXPECT_EQ(form.Model.FlashSprinkles[1].PosX, 34);
        SaveThroughWizard(form, saved);
    }
    const QByteArray bytes = ReadTestFile(saved);
    EXPECT_FALSE(QByteArray(bytes).replace("\r\n", "").contains('\r'));
    TForm43 again(nullptr, {QStringLiteral("a")});
    load(again, saved);
    EXPECT_EQ(rows(again), expected);
    EXPECT_EQ(again.Model.FlashSprinkles[0].PosX, 12);
    EXPECT_EQ(again.Model.FlashSprinkles[1].PosX, 34);
    EXPECT_TRUE(messages.Shown.isEmpty());
}
