// The spot-the-difference wizard: its defaults, its page checks and the games
// it writes, read back by the game stub.
#include "slideshow/TForm24.h"

#include "album/AlbumModel.h"
#include "album/LayerStyleMessages.h"
#include "imaging/kdImageVcl.h"
#include "platform/BmpStream.h"
#include "platform/Folders.h"
#include "platform/MessageBox.h"
#include "tests/PhotoCompare.h"
#include "tests/TestSupport.h"
#include "tests/platform/PictureFixtures.h"
#include "platform/JpegImage.h"
#include "tests/imaging/QzlFixture.h"
#include "tests/slideshow/SlideshowTestAlbum.h"

#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

QString WritePicture(const QString& file, int w, int h, TColor color)
{
    Bitmap bmp(w, h);
    bmp.Fill(color);
    EXPECT_TRUE(SaveBmpFile(bmp, file));
    return file;
}

// A wizard over the album whose pictures exist and whose save dialog gives target.
std::unique_ptr<TForm24> Wizard(const QString& dir, const QString& target, bool* asked = nullptr)
{
    auto form = std::make_unique<TForm24>();
    QStringList captions;
    for (int i = 0; i < PhotoCount; ++i)
        captions << Photos[static_cast<size_t>(i)].Name.Get();
    form->FillLevels(captions, {});
    form->Edit2->setText(WritePicture(dir + "/start.bmp", 40, 30, RgbColor(0, 128, 0)));
    form->Edit4->setText(WritePicture(dir + "/end.bmp", 30, 40, RgbColor(128, 0, 0)));
    form->ChooseSaveFile = [target, asked](const QString&, const QString&) {
        if (asked)
            *asked = true;
        return target;
    };
    return form;
}

// Chooses a style file of a drop shadow 6 pixels down and right as the
// title's effect, through the "other style file" entry.
void UseShadowStyle(TForm24& form, const QString& dir)
{
    auto style = std::make_unique<TLayerStyleFile259>();
    style->Opacity = 1.0;
    style->DropShadowOn = 1;
    style->DropShadow.Size = 3;
    style->DropShadow.Opacity = 100;
    style->DropShadow.OffsetX = 6;
    style->DropShadow.OffsetY = 6;
    ASSERT_TRUE(WriteTestFile(dir + "/shadow.style", qzlfixture::StyleFile(259, *style)));
    form.ChooseOpenFile = [dir](const QString&, const QString&) { return dir + "/shadow.style"; };
    form.Cb3->setCurrentIndex(form.Cb3->count() - 1);
    form.Cb3Click();
}

// The wizard's game of an album of two photos, 800 x 600 and 400 x 300, the
// first of them photo's bytes; target is the game written.
void GenerateWithFirstPhoto(const QByteArray& photo, QString& target)
{
    MakeSizedAlbum({{800, 600}, {400, 300}});
    Photos[0].Photo = photo;
    ASSERT_FALSE(Photos[0].Photo.isEmpty());
    const QString dir = MakeTestDir("form24-turned");
    target = dir + "/game.exe";
    auto form = Wizard(dir, target);
    ScriptedMessages messages;
    form->BitBtn21Click();
    ASSERT_EQ(form->result(), QDialog::Accepted) << ShownTexts(messages).join("; ").toStdString();
}

// The game the wizard wrote, accepted by its stub and read back.
void ReadAcceptedGame(const QString& target, TSpotContents& contents)
{
    QByteArray output;
    ASSERT_EQ(RunProgram(ProgramFolder() + "exe3.exe", {target}, &output), 0) << output.toStdString();
    QFile file(target);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QString errorText;
    ASSERT_TRUE(ReadSpotPackage(file, contents, errorText)) << errorText.toStdString();
}

} // namespace

TEST(TForm24, DefaultsAndLevelRows)
{
    MakeSizedAlbum({{200, 150}, {200, 150}, {200, 150}, {200, 150}, {200, 150}, {200, 150}});
    const QString dir = MakeTestDir("form24-defaults");
    auto form = Wizard(dir, dir + "/x.exe");
    EXPECT_EQ(form->windowTitle(), QString::fromUtf8("生成 找茬游戏"));
    EXPECT_EQ(form->Edit1->text(), QString::fromUtf8("找茬游戏"));
    EXPECT_EQ(form->Cb2->currentText(), QString::fromUtf8("二号"));
    EXPECT_EQ(form->Cb3->itemText(0), QString::fromUtf8("不添加任何文字特效"));
    EXPECT_EQ(form->Cb3->itemText(form->Cb3->count() - 1), QString::fromUtf8("从其它Quorvel图层样式文件中调入效果..."));
    EXPECT_EQ(form->CorBox1->Selected(), RgbColor(255, 0, 0));
    EXPECT_GE(form->CorBox1->findText(QString::fromUtf8("红色")), 0);
    EXPECT_EQ(form->SpinEdit4->value(), 800);
    EXPECT_EQ(form->SpinEdit5->value(), 600);

    struct RowCase { int row; const char* differences; const char* chances; const char* time; };
    for (const auto c : {RowCase{0, "3", "6", "200 秒"}, {3, "4", "6", "185 秒"}, {5, "4", "5", "175 秒"}}) {
        const QTreeWidgetItem* row = form->LV1->topLevelItem(c.row);
        EXPECT_EQ(row->text(1), c.differences) << c.row;
        EXPECT_EQ(row->text(2), c.chances) << c.row;
        EXPECT_EQ(row->text(3), QString::fromUtf8(c.time)) << c.row;
        EXPECT_EQ(row->checkState(0), Qt::Checked);
    }
    // The spin edits write the selected row; the time with "秒".
    form->LV1->setCurrentItem(form->LV1->topLevelItem(1));
    form->SpinEdit3->setValue(90);
    form->SpinEdit1->setValue(5);
    EXPECT_EQ(form->LV1->topLevelItem(1)->text(3), QString::fromUtf8("90秒"));
    const TSpotGame game = form->Game();
    EXPECT_EQ(game.Levels[1].TimeLimit, 90);
    EXPECT_EQ(game.Levels[1].Differences, 5);
    EXPECT_EQ(game.Levels[0].TimeLimit, 200);

    // The title preview holds the text layer, centred.
    const TkdImageVcl& image = form->kdImg->Image;
    ASSERT_EQ(image.LayersCount, 2);
    ASSERT_TRUE(image.Layers[1].Bitmap);
    EXPECT_EQ(image.Layers[1].Left, (593 - image.Layers[1].Bitmap->Width()) / 2);
}

TEST(TForm24, PagesNeedTheirPictures)
{
    MakeSizedAlbum({{200, 150}});
    const QString dir = MakeTestDir("form24-pages");
    auto form = Wizard(dir, dir + "/x.exe");
    struct PageCase { std::function<void()> prepare; std::function<void()> next; const char* message; int page; };
    const std::vector<PageCase> cases = {
        {[&] { form->Edit2->setText(dir + "/none.bmp"); }, [&] { form->BitBtn6Click(); },
         "请首先设置正确的游戏开始图片位置！", 1},
        {[&] { form->Ck1->setChecked(true); form->Edit3->setText(dir + "/none.bmp"); }, [&] { form->BitBtn10Click(); },
         "请首先设置正确的背景图片位置！", 2},
        {[&] { form->Edit4->setText(dir + "/none.bmp"); }, [&] { form->BitBtn17Click(); }, "请首先设置游戏结束图片！", 4},
    };
    for (const PageCase& c : cases) {
        ScriptedMessages messages;
        form->ShowPanel(c.page);
        c.prepare();
        c.next();
        ASSERT_EQ(messages.Shown.size(), 1) << c.message;
        EXPECT_EQ(messages.Shown[0].Text, QString::fromUtf8(c.message));
        EXPECT_FALSE(form->Panels[static_cast<size_t>(c.page)]->isHidden());
    }
    // With the end picture there, the last page explains the game.
    ScriptedMessages messages;
    form->Edit4->setText(WritePicture(dir + "/end.bmp", 30, 40, RgbColor(128, 0, 0)));
    form->BitBtn17Click();
    EXPECT_TRUE(messages.Shown.isEmpty());
    EXPECT_FALSE(form->Panels[5]->isHidden());
    EXPECT_TRUE(form->Label26->text().contains(QString::fromUtf8("“找茬图”")));
}

TEST(TForm24, WritesAGameTheStubAccepts)
{
    // The second photo has 2 x 1 cells of 80 pixels: its 5 differences become 2.
    MakeSizedAlbum({{400, 300}, {200, 150}});
    const QString dir = MakeTestDir("form24-build");
    const QString target = dir + "/game.exe";
    auto form = Wizard(dir, target);
    form->LV1->setCurrentItem(form->LV1->topLevelItem(1));
    form->SpinEdit1->setValue(5);
    ScriptedMessages messages;
    form->BitBtn21Click();
    ASSERT_GE(messages.Shown.size(), 2);
    EXPECT_EQ(messages.Shown[0].Icon, MsgIcon::Warning);
    EXPECT_EQ(messages.Shown.back().Text, QString::fromUtf8("游戏已生成。"));
    EXPECT_EQ(form->result(), QDialog::Accepted);

    TSpotContents contents;
    ASSERT_NO_FATAL_FAILURE(ReadAcceptedGame(target, contents));
    ASSERT_EQ(contents.Levels.size(), 2u);
    EXPECT_EQ(contents.Levels[0].Differences, 3);
    EXPECT_EQ(contents.Levels[1].Differences, 2);
    // The bare title layer, 32 bits with alpha.
    Bitmap title;
    ASSERT_TRUE(ReadBmpStream(contents.Pictures.Title, title));
    EXPECT_EQ(title.Format(), PixelFormat::pf32bit);
    EXPECT_EQ(title.Width(), form->kdImg->Image.Layers[1].Bitmap->Width());
    EXPECT_TRUE(contents.Pictures.Background.isEmpty());
}

// A photo a camera stored sideways, tagged with its EXIF orientation, is the
// level's picture upright, as every viewer shows it; a photo that needs no
// turn and fits keeps its own bytes.
// A photo larger than the level's box is decoded no larger than the level
// shows it: an ordinary 2400 x 1800 photo's level picture is its whole decode
// fitted into the box (within 38 dB, the level is stored as a JPEG), and a few
// hundred bytes announcing 16384 x 16383 pixels cost what its level shows.
TEST(TForm24, ALargePhotoIsDecodedAtTheSizeItsLevelShowsIt)
{
    MakeSizedAlbum({{800, 600}, {400, 300}});
    const QByteArray ordinary = SmoothPhotoJpeg(2400, 1800);
    Photos[0].Photo = ordinary;
    Photos[0].Width = 2400;
    Photos[0].Height = 1800;
    Photos[1].Photo = picturefixture::AnnouncingJpeg(16384, 16383);
    Photos[1].Width = 16384;
    Photos[1].Height = 16383;
    const QString dir = MakeTestDir("form24-large");
    const QString target = dir + "/game.exe";
    auto form = Wizard(dir, target);
    ScriptedMessages messages;
    const bool measured = ResetPeakMemory();
    const double before = PeakMemoryMiB();
    form->BitBtn21Click();
    if (measured) {
        EXPECT_LT(PeakMemoryMiB() - before, 300.0);
    }
    ASSERT_EQ(form->result(), QDialog::Accepted) << ShownTexts(messages).join("; ").toStdString();

    TSpotContents contents;
    ASSERT_NO_FATAL_FAILURE(ReadAcceptedGame(target, contents));
    ASSERT_EQ(contents.LevelPictures.size(), 2u);
    JpegImage level;
    Bitmap shown;
    ASSERT_TRUE(level.LoadFromBytes(contents.LevelPictures[0].Picture) && level.Decode(shown));
    ASSERT_LT(shown.Width() * 2, 2400);
    EXPECT_GE(PsnrAgainstWholeDecode(ordinary, shown.ToQImage()), 38.0);
    ASSERT_TRUE(level.LoadFromBytes(contents.LevelPictures[1].Picture));
    EXPECT_LE(std::max(level.Width(), level.Height()), 1000);
}

TEST(TForm24, ATurnedPhotoIsPlayedUpright)
{
    struct Case {
        int orientation;
        bool portrait;
        const char* top;  // colour high on the left of the level's picture
    };
    for (const Case& c : {Case{6, true, "red"}, Case{1, false, "red"}}) {
        const QString at = QStringLiteral("orientation %1").arg(c.orientation);
        QString target;
        ASSERT_NO_FATAL_FAILURE(GenerateWithFirstPhoto(MakeTurnedTestJpeg(800, 600, c.orientation), target));

        QByteArray output;
        ASSERT_EQ(RunProgram(ProgramFolder() + "exe3.exe", {target}, &output), 0) << output.toStdString();
        TSpotContents contents;
        ASSERT_NO_FATAL_FAILURE(ReadAcceptedGame(target, contents));
        ASSERT_EQ(contents.LevelPictures.size(), 2u);
        for (const QByteArray& picture : {contents.LevelPictures[0].Picture, contents.LevelPictures[0].Altered}) {
            JpegImage jpeg;
            Bitmap bitmap;
            ASSERT_TRUE(jpeg.LoadFromBytes(picture) && jpeg.Decode(bitmap)) << at.toStdString();
            EXPECT_EQ(bitmap.Height() > bitmap.Width(), c.portrait) << at.toStdString();
            const int longer = std::max(bitmap.Width(), bitmap.Height());
            const int shorter = std::min(bitmap.Width(), bitmap.Height());
            EXPECT_LE(std::abs(longer * 3 - shorter * 4), 4) << bitmap.Width() << " x " << bitmap.Height();
            const QString size = QStringLiteral("Level 1: %1 x %2,").arg(bitmap.Width()).arg(bitmap.Height());
            EXPECT_TRUE(output.contains(size.toUtf8())) << output.toStdString();
            // Left column, near the top, away from any difference's edge.
            const std::uint8_t* p = bitmap.ScanLine(2) + 3 * 2;
            EXPECT_EQ(p[2] > 150 && p[0] < 80 ? "red" : "other", std::string(c.top)) << at.toStdString();
        }
    }
}

// However a photo's header places its orientation, the game's player and the
// wizard read it alike: the game plays and its level picture stands as the
// photo is shown.
TEST(TForm24, EveryOrientationLayoutMakesAGameItsPlayerTakes)
{
    for (const OrientationLayout& layout : MakeOrientationLayouts(800, 600)) {
        SCOPED_TRACE(layout.What);
        QString target;
        ASSERT_NO_FATAL_FAILURE(GenerateWithFirstPhoto(layout.Jpeg, target));
        TSpotContents contents;
        ASSERT_NO_FATAL_FAILURE(ReadAcceptedGame(target, contents));
        const QByteArray& picture = contents.LevelPictures[0].Picture;
        JpegImage jpeg;
        Bitmap bitmap;
        ASSERT_TRUE(jpeg.LoadFromBytes(picture) && jpeg.Decode(bitmap));
        const QImage image = bitmap.ToQImage();
        EXPECT_EQ(QuadrantColours(image, image.rect()).toStdString(),
                  layout.Orientation == 6   ? "red, red, blue, blue"
                  : layout.Orientation == 8 ? "blue, blue, red, red"
                                            : "red, blue, red, blue");
    }
}

TEST(TForm24, APhotoWithoutACellStopsTheBuild)
{
    MakeSizedAlbum({{400, 300}, {60, 200}});
    const QString dir = MakeTestDir("form24-nocell");
    bool asked = false;
    auto form = Wizard(dir, dir + "/game.exe", &asked);
    ScriptedMessages messages;
    form->BitBtn21Click();
    ASSERT_EQ(messages.Shown.size(), 1);
    EXPECT_EQ(messages.Shown[0].Icon, MsgIcon::Error);
    EXPECT_TRUE(messages.Shown[0].Text.contains(QString::fromUtf8("第2关"))) << messages.Shown[0].Text.toStdString();
    EXPECT_FALSE(asked);
    EXPECT_FALSE(QFileInfo::exists(dir + "/game.exe"));
    EXPECT_EQ(form->result(), 0);
}

// A style file newer than the reader says so in the program's message box,
// as the program installs it, and the title stays without effects.
TEST(TForm24, AStyleFileOfAnUnknownVersionSaysSo)
{
    InstallLayerStyleMessages();
    MakeSizedAlbum({{400, 300}});
    const QString dir = MakeTestDir("form24-newstyle");
    auto style = std::make_unique<TLayerStyleFile259>();
    style->Opacity = 1.0;
    style->DropShadowOn = 1;
    style->DropShadow.Size = 3;
    style->DropShadow.Opacity = 100;
    ASSERT_TRUE(WriteTestFile(dir + "/newer.style", qzlfixture::StyleFile(260, *style)));
    auto form = Wizard(dir, dir + "/game.exe");
    form->ChooseOpenFile = [dir](const QString&, const QString&) { return dir + "/newer.style"; };
    form->Cb3->setCurrentIndex(form->Cb3->count() - 1);
    {
        ScriptedMessages messages;
        form->Cb3Click();
        ASSERT_EQ(messages.Shown.size(), 1);
        EXPECT_EQ(messages.Shown[0].Text,
                  QString::fromUtf8("要读取的样式列表文件版本过高，请使用更高版本的《Quorvel图像处理系统》进行读取。"));
        EXPECT_EQ(messages.Shown[0].Icon, MsgIcon::Error);
    }
    EXPECT_FALSE(form->kdImg->Image.Layers[1].StyleOn[StyleDropShadow]);
    SetLayerStyleMessageHook({});
}

TEST(TForm24, StyledTitleIsCutToItsVisiblePixels)
{
    MakeSizedAlbum({{400, 300}});
    const QString dir = MakeTestDir("form24-style");
    auto form = Wizard(dir, dir + "/game.exe");
    UseShadowStyle(*form, dir);
    const TkdLayer& layer = form->kdImg->Image.Layers[1];
    ASSERT_TRUE(layer.StyleOn[StyleDropShadow]);
    const int bareWidth = layer.Bitmap->Width();

    Bitmap title;
    ASSERT_TRUE(ReadBmpStream(form->TitlePicture(), title));
    ASSERT_EQ(title.Format(), PixelFormat::pf32bit);
    // The shadow widens the title; every edge of the cut holds a visible pixel.
    EXPECT_GT(title.Width(), bareWidth);
    auto alphaAt = [&](int x, int y) { return title.ScanLine(y)[x * 4 + 3]; };
    auto anyVisible = [&](bool row, int at) {
        const int n = row ? title.Width() : title.Height();
        for (int i = 0; i < n; ++i)
            if ((row ? alphaAt(i, at) : alphaAt(at, i)) != 0)
                return true;
        return false;
    };
    EXPECT_TRUE(anyVisible(true, 0));
    EXPECT_TRUE(anyVisible(true, title.Height() - 1));
    EXPECT_TRUE(anyVisible(false, 0));
    EXPECT_TRUE(anyVisible(false, title.Width() - 1));
}

// A build that fails after the styled title was cut leaves the preview as it
// was: the title still follows its edits, and a second build writes the game.
TEST(TForm24, BuildsAgainAfterAFailedBuild)
{
    MakeSizedAlbum({{400, 300}});
    const QString dir = MakeTestDir("form24-retry");
    const QString target = dir + "/game.exe";
    auto form = Wizard(dir, target);
    UseShadowStyle(*form, dir);
    // The first build writes into a folder that does not exist.
    QStringList targets = {dir + "/missing/game.exe", target};
    form->ChooseSaveFile = [&targets](const QString&, const QString&) { return targets.takeFirst(); };
    {
        ScriptedMessages messages;
        form->BitBtn21Click();
        ASSERT_FALSE(messages.Shown.isEmpty());
        EXPECT_EQ(messages.Shown.back().Icon, MsgIcon::Error);
        EXPECT_NE(form->result(), QDialog::Accepted);
    }
    const TkdImageVcl& image = form->kdImg->Image;
    ASSERT_EQ(image.LayersCount, 2);
    EXPECT_TRUE(image.Layers[0].Visible);
    // The title still follows its text.
    const int shortWidth = image.Layers[1].Bitmap->Width();
    form->Edit1->setText(QString::fromUtf8("找茬游戏大挑战"));
    form->RefTextEff();
    ASSERT_EQ(image.LayersCount, 2);
    EXPECT_GT(image.Layers[1].Bitmap->Width(), shortWidth);

    ScriptedMessages messages;
    form->BitBtn21Click();
    ASSERT_FALSE(messages.Shown.isEmpty());
    EXPECT_EQ(messages.Shown.back().Text, QString::fromUtf8("游戏已生成。"));
    EXPECT_EQ(form->result(), QDialog::Accepted);
    TSpotContents contents;
    ASSERT_NO_FATAL_FAILURE(ReadAcceptedGame(target, contents));
    // The longer title with its shadow went into the game.
    Bitmap title;
    ASSERT_TRUE(ReadBmpStream(contents.Pictures.Title, title));
    EXPECT_GT(title.Width(), image.Layers[1].Bitmap->Width());
}
