/*
 * Drives the ten-page Flash wizard by its buttons, handlers and public fields, and checks what
 * reaches the widgets, the model rows and the files on disk. The album is global state, so a test
 * that opens the form first fills it with MakeAlbum; the form then has one playback row for a
 * photo. Dialogs that would block are replaced before the click that opens them, by hooks such as
 * ChooseSaveFile or by scripted messages. Edits run from a widget into form.Model, and a build
 * ends in a movie that the SWF reader checks.
 */
#include "platform/WizardControls.h"
#include "flashwizard/TForm43.h"

#include "flash/FlashBuild.h"

#include "album/AlbumModel.h"
#include "album/Settings.h"
#include "flash/SwfFlashWriter.h"
#include "platform/Folders.h"
#include "platform/MessageBox.h"
#include "tests/TestSupport.h"
#include "tests/flash/FlashFixtures.h"
#include "tests/flash/FlashTestPictures.h"
#include "tests/flash/SwfReader.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

// Replaces the album with solid-colour 64x48 pictures. Names count from 1 while rows count from 0,
// so "photo 2" is row 1. The ASSERT inside ends this helper alone: after a failed append the
// calling test goes on with a shorter album.
void MakeAlbum(int photos, TColor color = RgbColor(30, 60, 90))
{
    NewAlbumModel();
    const QByteArray jpeg = JpegBytes(SolidBitmap(64, 48, color));
    for (int i = 0; i < photos; ++i) {
        TPhotoHeader1 p;
        p.Photo = jpeg;
        p.Width = 64;
        p.Height = 48;
        p.Name.Set(QStringLiteral("photo %1").arg(i + 1));
        ASSERT_GE(AppendPhoto(std::move(p)), 0);
    }
}

// Makes the row both the current item and the selected one, so that the two agree whichever the
// form asks for. The row must exist: topLevelItem gives null outside the list and the next call
// would use it.
void Select(QTreeWidget* list, int row)
{
    list->clearSelection();
    list->setCurrentItem(list->topLevelItem(row));
    list->topLevelItem(row)->setSelected(true);
}

TEST(TForm43, PagesFollowTheWizardsOrder)
{
    MakeAlbum(2);
    TForm43 form;
    EXPECT_EQ(form.windowTitle(), QStringLiteral("生成 增强型 Flash 电子相册"));
    EXPECT_EQ(form.CurrentPage(), 1);
    EXPECT_EQ(form.TitleLabel->text(), QStringLiteral("第一步：设置Flash动画尺寸"));
    struct Step {
        QPushButton* button;
        int page;
    };
    // Each entry holds the page expected after its click, so the entries depend on their order.
    // The walk is 1, 2, 3, back to 2, 3, 4, 5, back to 4, 5, then forward to 10 and back down to
    // 5.
    const Step steps[] = {{form.BitBtn7, 2},  {form.BitBtn11, 3}, {form.BitBtn2, 2},  {form.BitBtn11, 3},
                          {form.BitBtn3, 4},  {form.BitBtn16, 5}, {form.BitBtn20, 4}, {form.BitBtn16, 5},
                          {form.BitBtn21, 6}, {form.BitBtn25, 7}, {form.BitBtn29, 8}, {form.BitBtn33, 9},
                          {form.BitBtn63, 10}, {form.BitBtn54, 9}, {form.BitBtn62, 8}, {form.BitBtn32, 7},
                          {form.BitBtn28, 6}, {form.BitBtn24, 5}};
    for (const Step& s : steps) {
        s.button->click();
        EXPECT_EQ(form.CurrentPage(), s.page) << s.button->objectName();
    }
    form.ShowPage(10);
    EXPECT_EQ(form.TitleLabel->text(), QStringLiteral("第十步：生成 Flash"));
    EXPECT_EQ(form.LoadButtons.size(), 3u);
}

TEST(TForm43, LeavingTheTitlePageChecksTitleAndOpeningFile)
{
    MakeAlbum(2);
    struct Case {
        const char* title;
        const char* opening;
        bool titleShown;
        bool openingKept;
    };
    // A title of blanks counts as empty: "  " leaves Ck1 unticked, "t" ticks it. The opening file
    // is judged apart from the title, so "" with a .bmpex keeps the file while "t" with a .swf
    // loses it.
    const Case cases[] = {{"  ", "/x/clip.avi", false, false},
                          {"春天", "/x/a_64x64.jpeg", true, true},
                          {"", "/x/anim.bmpex", false, true},
                          {"t", "/x/movie.swf", true, false}};
    for (const Case& c : cases) {
        TForm43 form;
        form.ShowPage(3);
        form.Edit1->setText(QString::fromUtf8(c.title));
        form.Edit3->setText(QString::fromUtf8(c.opening));
        form.BitBtn3->click();
        EXPECT_EQ(form.Ck1->isChecked(), c.titleShown) << c.title;
        EXPECT_EQ(form.Edit3->text() == QString::fromUtf8(c.opening), c.openingKept) << c.opening;
        EXPECT_EQ(form.CurrentPage(), 4);
    }
}

// Moving forward onto the opening and background pages puts the default file
// back in place of one those pages cannot preview (a picture of every kind
// the movie stores is kept); moving back onto them keeps whatever is there.
TEST(TForm43, EnteringTheOpeningAndBackgroundPagesPutsTheDefaultFileBack)
{
    MakeAlbum(2);
    struct Case {
        const char* file;
        bool kept;
    };
    // The last extension decides, whatever its letter case: "a.gif.wmv" is a wmv and is replaced,
    // "anim.GiF" stays. A dot in a folder name does not count, so "/x/pictures.jpg/none" is
    // replaced, and so is an empty name.
    const Case cases[] = {{"/x/a_64x64.JPG", true},  {"/x/anim.GiF", true},    {"/x/a.bmpex", true},
                          {"/x/a.bmp", true},        {"/x/a.jpeg", true},      {"/x/a.png", true},
                          {"/x/a.tif", true},        {"/x/a.WebP", true},
                          {"/x/clip.avi", false},    {"/x/movie.swf", false},  {"/x/a.gif.wmv", false},
                          {"/x/pictures.jpg/none", false}, {"", false}};
    for (const Case& c : cases) {
        const QString file = QString::fromUtf8(c.file);
        TForm43 form;
        form.ShowPage(3);
        form.Edit3->setText(file);
        form.Edit4->setText(file);
        // One forward step at a time: entering page 4 may replace Edit3 but must leave Edit4 as
        // typed, since that file belongs to page 5 and is looked at by the next click.
        form.BitBtn3->click();
        ASSERT_EQ(form.CurrentPage(), 4);
        EXPECT_EQ(form.Edit3->text(), c.kept ? file : FlashDefaultOpeningFile()) << c.file;
        EXPECT_EQ(form.Edit4->text(), file) << c.file;
        form.BitBtn16->click();
        ASSERT_EQ(form.CurrentPage(), 5);
        EXPECT_EQ(form.Edit4->text(), c.kept ? file : FlashDefaultBackgroundFile()) << c.file;

        // Back from page 6 to 5 and from 5 to 4: nothing is replaced.
        form.Edit3->setText(file);
        // Both names go in again because the forward steps may have replaced them. Edit4 has to
        // survive the step from 5 to 6 too: the default is put in when page 5 is entered from page
        // 4, not when it is left.
        form.Edit4->setText(file);
        form.BitBtn21->click();
        form.BitBtn24->click();
        form.BitBtn20->click();
        ASSERT_EQ(form.CurrentPage(), 4);
        EXPECT_EQ(form.Edit3->text(), file) << c.file;
        EXPECT_EQ(form.Edit4->text(), file) << c.file;
    }
    EXPECT_EQ(FlashDefaultOpeningFile(), ProgramFolder() + QStringLiteral("片头动画/JPEG动画示例1_128x128_1000.jpg"));
    EXPECT_EQ(FlashDefaultBackgroundFile(), ProgramFolder() + QStringLiteral("背景图/动态背景/021.gif"));
    EXPECT_EQ(FlashDefaultLoadingFile(), ProgramFolder() + QStringLiteral("载入动画/08.gif"));
    TForm43 fresh;
    EXPECT_EQ(fresh.Edit2->text(), FlashDefaultLoadingFile());
    EXPECT_EQ(fresh.Edit3->text(), FlashDefaultOpeningFile());
    EXPECT_EQ(fresh.Edit4->text(), FlashDefaultBackgroundFile());
}

// The effect times hold their unit and the size lists their names: the keys
// that edit a text work there, and only digits (and the point of a time)
// are typed.
TEST(TForm43, TimeAndSizeBoxesTakeTheEditingKeysAndTypeOnlyNumbers)
{
    MakeAlbum(2);
    TForm43 form;
    Select(form.LV1, 1);
    ASSERT_EQ(form.Edit5->text(), QStringLiteral("1.5 秒"));
    form.Edit5->setFocus();
    form.Edit5->end(false);
    QTest::keyClicks(form.Edit5, "x");  // a letter beside the unit too
    EXPECT_EQ(form.Edit5->text(), QStringLiteral("1.5 秒"));
    // Selecting the whole text lets the typing replace the unit as well. From "2x.5" the x is
    // dropped, the box reads "2.5", and the model row gets the unit added.
    QTest::keyClick(form.Edit5, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(form.Edit5, "2x.5");
    EXPECT_EQ(form.Edit5->text(), QStringLiteral("2.5"));
    EXPECT_EQ(form.Model.LV1[1].SubItem(3), QStringLiteral("2.5 秒"));
    // Home and Delete take away the first digit: "2.5" becomes ".5", which still reads as a time
    // and counts 500 ms in the sum below.
    QTest::keyClick(form.Edit5, Qt::Key_Home);
    QTest::keyClick(form.Edit5, Qt::Key_Delete);
    EXPECT_EQ(form.Model.LV1[1].SubItem(3), QStringLiteral(".5 秒"));
    EXPECT_EQ(form.Model.VideoLengthMs, (5000 + 1500 + 1500) + (5000 + 500 + 1500));

    // A time left with a text the movie cannot read shows the 1.5 s it counts;
    // a readable one stays as typed.
    const struct {
        const char* Typed;
        const char* Box;
        int Ms;
    } left[] = {{"1.2.3", "1.5 秒", 1500}, {"", "1.5 秒", 1500}, {".", "1.5 秒", 1500}, {"2.", "2.", 2000}};
    for (const auto& c : left) {
        SCOPED_TRACE(c.Typed);
        // Edit5 writes the show time in sub-item 3, Edit6 the hide time in sub-item 4. Both get
        // the same text, hence twice Ms in the length: for "2." it is 8000 + 5000 + 4000 = 17000
        // ms.
        for (QLineEdit* edit : {form.Edit5, form.Edit6}) {
            QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClick(edit, Qt::Key_Delete);
            QTest::keyClicks(edit, c.Typed);
            QTest::keyClick(edit, Qt::Key_Return);
            EXPECT_EQ(edit->text(), QString::fromUtf8(c.Box));
            EXPECT_EQ(FlashEffectTimeMs(form.Model.LV1[1].SubItem(edit == form.Edit5 ? 3 : 4)), c.Ms);
        }
        EXPECT_EQ(form.Model.VideoLengthMs, (5000 + 1500 + 1500) + (5000 + 2 * c.Ms));
    }

    // A size is a whole number: from "1a2." both the letter and the point are dropped and "12"
    // stays. Home and Delete then show that keys which edit still work beside this filter.
    for (QComboBox* sizes : {form.Cb2, form.Cb11}) {
        SCOPED_TRACE(sizes->objectName().toStdString());
        QTest::keyClick(sizes, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(sizes, "1a2.");
        EXPECT_EQ(sizes->currentText(), QStringLiteral("12"));
        QTest::keyClick(sizes, Qt::Key_Home);
        QTest::keyClick(sizes, Qt::Key_Delete);
        EXPECT_EQ(sizes->currentText(), QStringLiteral("2"));
    }
}

// A Flash template saved into the settings folder's templates leaves the
// movie's save dialog where the user's work went, and the next template's
// where the last template went.
TEST(TForm43, TemplatesAndMoviesAreOfferedWhereTheirKindWasLastSaved)
{
    MakeAlbum(1);
    const QString work = MakeTestDir(QStringLiteral("movies"));
    // Old save folders are forgotten before the work folder is written, so the value under History
    // is what the movie dialog finds. The three calls to opened below depend on their order: a
    // later one sees what an earlier one saved.
    ForgetSaveFolders();
    WriteRegString(QStringLiteral("History"), QStringLiteral("LastSaveFolder"), work);
    const QString templets = IncludeTrailingSlash(LocalAppDataFolder()) + QStringLiteral("qzalbum/templet");
    ASSERT_TRUE(QDir().mkpath(templets));
    TForm43 form;
    // The folder each save dialog opens in; a name typed is saved, none cancels.
    auto opened = [](const std::function<void()>& command, const QString& typed) {
        QString folder;
        OnNextModalWidget(
            [&](QWidget* widget) {
                auto* dialog = qobject_cast<QFileDialog*>(widget);
                if (!dialog)
                    return false;
                folder = QDir::cleanPath(dialog->directory().absolutePath());
                if (typed.isEmpty()) {
                    dialog->reject();
                } else {
                    // The field goes by the name Qt's own file dialog gives it. A full path is
                    // typed, so the file lands there and not in the folder the dialog opened in.
                    dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(typed);
                    // QFileDialog makes accept protected while QDialog has it public and virtual;
                    // through the base pointer the call still reaches the file dialog's own
                    // accept.
                    static_cast<QDialog*>(dialog)->accept();  // as the Save button does
                }
                return true;
            },
            ModalTries);
        command();
        return folder.toStdString();
    };
    auto saveTemplet = [&form] { form.BitBtn53Click(); };
    auto saveMovie = [&form] { form.BitBtn55Click(); };
    ScriptedMessages messages;
    EXPECT_EQ(opened(saveTemplet, templets + QStringLiteral("/flash.albumtemplet")),
              QDir::cleanPath(DocumentsFolder()).toStdString());
    EXPECT_TRUE(QFileInfo(templets + QStringLiteral("/flash.albumtemplet")).isFile());
    EXPECT_EQ(opened(saveMovie, QString()), QDir::cleanPath(work).toStdString());
    EXPECT_EQ(opened(saveTemplet, QString()), QDir::cleanPath(templets).toStdString());
}

TEST(TForm43, PlaybackEditorsWriteTheRowAndTheLength)
{
    MakeAlbum(2);
    TForm43 form;
    ASSERT_EQ(form.LV1->topLevelItemCount(), 2);
    EXPECT_EQ(form.LV1->topLevelItem(0)->text(0), QStringLiteral("photo 1"));
    EXPECT_EQ(form.Cb5->count(), 36);
    EXPECT_EQ(form.Cb6->itemText(17), QStringLiteral("17.透明+顶部移出"));
    EXPECT_EQ(form.Cb6->itemText(35), QStringLiteral("35.透明+中央缩放"));
    EXPECT_TRUE(form.SpinEdit4->isHidden());
    Select(form.LV1, 1);
    EXPECT_FALSE(form.SpinEdit4->isHidden());
    EXPECT_EQ(form.SpinEdit4->value(), 5);

    form.Edit5->setText(QStringLiteral("2"));
    // A bare number is given its unit in the row, "2" becoming "2 秒"; a text that has the unit
    // already, as Edit6 gets below, is not given a second.
    form.Edit5Change();
    form.Edit6->setText(QStringLiteral("0.5 秒"));
    form.Edit6Change();
    // No handler is called after this one: the change of value has to reach the row by the box's
    // own signal.
    form.SpinEdit4->setValue(3);
    form.Cb5->setCurrentIndex(4);
    form.Cb5Click();
    const TFlashListRow& row = form.Model.LV1[1];
    EXPECT_EQ(row.SubItem(0), QStringLiteral("3 秒"));
    EXPECT_EQ(row.SubItem(1), QStringLiteral("4.从左下角移入"));
    EXPECT_EQ(row.SubItem(3), QStringLiteral("2 秒"));
    EXPECT_EQ(row.SubItem(4), QStringLiteral("0.5 秒"));
    // List columns run one ahead of the sub-items because column 0 holds the caption, so sub-item
    // 3 is column 4.
    EXPECT_EQ(form.LV1->topLevelItem(1)->text(4), QStringLiteral("2 秒"));
    // Photo 1: 5 + 1.5 + 1.5 s; photo 2: 3 + 2 + 0.5 s.
    EXPECT_EQ(form.Model.VideoLengthMs, 13500);
    EXPECT_EQ(form.StaticText1->text(), QStringLiteral("视频长度：00:13.500"));
}

TEST(TForm43, BatchSettingsGoToEveryPhoto)
{
    MakeAlbum(3);
    TForm43 form;
    TFlashBatchValues seen;
    // Stands in for the batch dialog: it keeps a copy of the values offered, then writes the
    // user's choice into them. True means the dialog was accepted.
    form.BatchSettings = [&seen](TFlashBatchValues& v) {
        seen = v;
        v.DisplaySeconds = 7;
        v.ShowIndex = 1;
        v.HideIndex = 2;
        v.ShowTime = QStringLiteral("2.5");
        v.HideTime = QStringLiteral("1");
        return true;
    };
    form.BitBtn70Click();
    EXPECT_EQ(form.LV1->indexOfTopLevelItem(form.LV1->currentItem()), 0) << "the first photo is selected first";
    EXPECT_EQ(seen.DisplaySeconds, 5);
    EXPECT_EQ(seen.ShowEffects.size(), 36);
    for (const TFlashListRow& row : form.Model.LV1) {
        EXPECT_EQ(row.SubItem(0), QStringLiteral("7 秒"));
        EXPECT_EQ(row.SubItem(1), QStringLiteral("1.透明渐变"));
        EXPECT_EQ(row.SubItem(2), QStringLiteral("2.从左上角移出"));
        EXPECT_EQ(row.SubItem(3), QStringLiteral("2.5 秒"));
        EXPECT_EQ(row.SubItem(4), QStringLiteral("1 秒"));
    }
    EXPECT_EQ(form.SpinEdit4->value(), 7) << "the editors show the selected row again";
    EXPECT_EQ(form.Model.VideoLengthMs, 3 * (7000 + 2500 + 1000));
}

// The music page's "Add" takes only files that hold sound.
TEST(TForm43, TextNamedAsMusicIsNotAdded)
{
    MakeAlbum(2);
    const QString dir = MakeTestDir(QStringLiteral("wizardmusictext"));
    const QString text = dir + "/notes.mp3";
    // The name says mp3 but the content is plain text, so what the file holds has to decide and
    // not its extension.
    ASSERT_TRUE(WriteTestFile(text, QByteArray("not music at all\r\n").repeated(40)));
    const QString music = MakeTestMp3(dir, "song.mp3", 44100, 2, 1.0);
    ASSERT_FALSE(music.isEmpty());
    TForm43 form;
    form.ChooseOpenFiles = [&](const QString&, const QString&, bool, const QString&) { return QStringList{text, music}; };
    ScriptedMessages messages;
    form.Button6Click();
    EXPECT_EQ(ShownTexts(messages), QStringList{QString::fromUtf8("这个文件不是声音文件，没有添加：\n") + text});
    ASSERT_EQ(form.Model.Lv2.size(), 1u);
    EXPECT_EQ(form.Model.Lv2[0].Caption, QStringLiteral("song.mp3"));
}

TEST(TForm43, MusicRowsFindTheirLyricsAndMove)
{
    MakeAlbum(2);
    const QString dir = MakeTestDir(QStringLiteral("wizardmusic"));
    for (const char* name : {"a", "b", "c"})
        ASSERT_FALSE(MakeTestMp3(dir, QString::fromLatin1(name) + ".mp3", 44100, 2, 1.0).isEmpty());
    // Lyrics are found beside the music file by its base name: a.mp3 gets a.lrc, while b.mp3 has
    // none and its sub-item stays empty.
    ASSERT_TRUE(WriteTestFile(dir + "/a.lrc", "[00:01.00]x\r\n"));
    TForm43 form;
    form.AddMusicFiles({dir + "/a.mp3", dir + "/b.mp3", dir + "/c.mp3"});
    ASSERT_EQ(form.Model.Lv2.size(), 3u);
    EXPECT_EQ(form.Model.Lv2[0].SubItem(1), dir + "/a.lrc");
    EXPECT_EQ(form.Model.Lv2[1].SubItem(1), QString());
    EXPECT_EQ(form.Model.Lv2[0].SubItem(0), dir + "/");

    struct Move {
        int row;
        bool up;
        const char* order;
    };
    // The moves build on each other. The first row up and the last row down change nothing; row 0
    // down turns abc into bac, and row 2 up turns that into bca.
    const Move moves[] = {{0, true, "abc"}, {2, false, "abc"}, {0, false, "bac"}, {2, true, "bca"}};
    for (const Move& m : moves) {
        Select(form.Lv2, m.row);
        m.up ? form.Button8Click() : form.Button9Click();
        QString order;
        for (const TFlashListRow& r : form.Model.Lv2)
            order += r.Caption.left(1);
        EXPECT_EQ(order, QString::fromLatin1(m.order)) << m.row << m.up;
    }
    ScriptedMessages messages;
    form.Lv2->clearSelection();
    form.Lv2->setCurrentItem(nullptr);
    form.LRC1Click();
    form.N2Click();
    ASSERT_EQ(messages.Shown.size(), 2);
    EXPECT_EQ(messages.Shown[0].Text, QStringLiteral("请首先选中要移除同步歌词的音乐文件。"));
    EXPECT_EQ(messages.Shown[1].Text, QStringLiteral("请首先在音乐列表中，选中要添加同步歌词的音乐文件。"));

    // Leaving the page drops the pieces whose file is gone.
    QFile::remove(dir + "/c.mp3");
    // The row of the deleted file goes when page 6 is left by its forward button, so the page has
    // to be shown first. The rows are b, c, a by now, so the one dropped is in the middle.
    form.ShowPage(6);
    messages.Queue(MsgResult::No);  // no lyrics for b.mp3 now
    form.BitBtn25Click();
    EXPECT_EQ(form.Model.Lv2.size(), 2u);
    EXPECT_EQ(form.Lv2->topLevelItemCount(), 2);
}

TEST(TForm43, EmbellishmentsAreAddedChangedAndRemovedInStep)
{
    MakeAlbum(3);
    TForm43 form;
    int next = 0;
    // A negative row asks for a new embellishment, other rows for a change of that one. The
    // counter numbers the new ones 0, 1 and 2 through their times, so that they can be told apart
    // after a removal.
    form.EditSprinkle = [&next](int row, TFlashSprinkleDialogValues& v) {
        if (row < 0) {
            // The record takes numbers out of the file name: "_64x64_100" gives ImgW 64 and ImgTM
            // 100 below.
            v.ItemCaption = QStringLiteral("/m/s%1_64x64_100.bmp").arg(next);
            v.ShowTime = next;
            v.ShowTimeText = QStringLiteral("show %1").arg(next);
            ++next;
        } else {
            v.HideTimeText = QStringLiteral("changed");
        }
        return true;
    };
    for (int i = 0; i < 3; ++i)
        form.BitBtn58Click();
    ASSERT_EQ(form.Model.FlashSprinkleCount, 3);
    ASSERT_EQ(form.ListView3->topLevelItemCount(), 3);
    EXPECT_EQ(form.Model.FlashSprinkles[2].ImgW, 64);
    EXPECT_EQ(form.Model.FlashSprinkles[2].ImgTM, 100);

    // A record's rotation flags and a blend pair the dialog cannot show stay
    // through a change that does not touch those lists.
    form.Model.FlashSprinkles[0].ShowWithXRc = 1;
    form.Model.FlashSprinkles[0].SrcMode = 772;
    form.Model.FlashSprinkles[0].DstMode = 774;
    Select(form.ListView3, 0);
    form.BitBtn59Click();
    EXPECT_EQ(form.ListView3->topLevelItem(0)->text(2), QStringLiteral("changed"));
    EXPECT_EQ(form.Model.FlashSprinkles[0].ShowWithXRc, 1);
    EXPECT_EQ(form.Model.FlashSprinkles[0].SrcMode, 772);
    EXPECT_EQ(form.Model.FlashSprinkles[0].DstMode, 774);

    // Removes the middle one of three, so the last record has to move down: index 1 then holds
    // ShowTime 2. The list must shift in the same way, or a row would stand for the wrong record.
    Select(form.ListView3, 1);
    form.BitBtn60Click();
    ASSERT_EQ(form.Model.FlashSprinkleCount, 2);
    EXPECT_EQ(form.Model.FlashSprinkles[0].ShowTime, 0);
    EXPECT_EQ(form.Model.FlashSprinkles[1].ShowTime, 2);
    EXPECT_EQ(form.ListView3->topLevelItem(1)->text(1), QStringLiteral("show 2"));

    ScriptedMessages messages;
    form.ListView3->clearSelection();
    form.ListView3->setCurrentItem(nullptr);
    form.BitBtn59Click();
    form.BitBtn60Click();
    ASSERT_EQ(messages.Shown.size(), 2);
    EXPECT_EQ(messages.Shown[0].Text, QStringLiteral("请首先选中要设置的点缀。"));
    EXPECT_EQ(messages.Shown[1].Text, QStringLiteral("请首先选中要删除的点缀。"));
    EXPECT_EQ(form.Model.FlashSprinkleCount, 2);
}

// What the wizard looks like while the writer is used. The test keeps it:
// the wizard frees its writer when the build ends.
struct WizardWhileWriting {
    // The starting values are the reverse of what the test expects, so a writer that is not used
    // cannot pass for a good result.
    bool Seen = false;
    bool GenerateEnabled = true;
    bool NestedBuild = true;
};

// Our SWF writer, noting what the wizard looks like while it is used.
class WatchingWriter : public TSwfFlashWriter {
public:
    // Holds references and owns nothing, so the form and the record must outlive the writer.
    WatchingWriter(TForm43& form, WizardWhileWriting& seen) : form_(form), seen_(seen) {}
    bool CreateFlash(int width, int height, int areaWidth, int areaHeight, bool jpeg,
                     TFlashProgressProc progress) override
    {
        seen_.Seen = true;
        seen_.GenerateEnabled = form_.BitBtn55->isEnabled();
        // Tries a second build from within the first. The wizard has to refuse it with false;
        // otherwise the inner build would ask for a writer of its own and come back here.
        seen_.NestedBuild = form_.MakeFlash(MakeTestDir(QStringLiteral("nested")) + "/inner.swf");
        return TSwfFlashWriter::CreateFlash(width, height, areaWidth, areaHeight, jpeg, progress);
    }

private:
    TForm43& form_;
    WizardWhileWriting& seen_;
};

TEST(TForm43, GenerateWritesAMovieOurReaderAccepts)
{
    MakeAlbum(3, RgbColor(200, 30, 30));
    TForm43 form;
    form.Edit1->setText(QStringLiteral("相册"));
    form.Ck7->setChecked(false);
    form.CK8->setChecked(false);
    form.Ck12->setChecked(false);
    form.SpinEdit1->setValue(320);
    form.SpinEdit2->setValue(240);
    const QString movie = MakeTestDir(QStringLiteral("wizardmovie")) + "/album.swf";
    form.ChooseSaveFile = [&movie](const QString& filter, const QString& ext, const QString&) {
        EXPECT_EQ(filter, QStringLiteral("Flash 影片 (*.swf)|*.swf"));
        EXPECT_EQ(ext, QStringLiteral(".swf"));
        return movie;
    };
    QStringList opened;
    form.OpenPage = [&opened](const QString& page) {
        opened << page;
        return true;
    };
    WizardWhileWriting watching;
    form.NewWriter = [&form, &watching]() -> std::unique_ptr<TFlashWriter> {
        return std::make_unique<WatchingWriter>(form, watching);
    };
    ScriptedMessages messages;
    form.ShowPage(10);
    // -1 is neither Accepted nor Rejected, so an Accepted result can come only from this run.
    form.setResult(-1);
    form.BitBtn55Click();
    ASSERT_TRUE(watching.Seen);
    EXPECT_FALSE(watching.GenerateEnabled);
    EXPECT_FALSE(watching.NestedBuild);
    EXPECT_TRUE(form.BitBtn55->isEnabled());
    EXPECT_EQ(form.result(), QDialog::Accepted) << (messages.Shown.isEmpty() ? QString() : messages.Shown[0].Text);

    SwfMovie swf;
    ASSERT_TRUE(ReadSwf(ReadTestFile(movie), swf)) << swf.Problems.join(QStringLiteral("; "));
    EXPECT_EQ(swf.Width, 320);
    EXPECT_EQ(swf.Height, 240);
    EXPECT_EQ(swf.Version, 8);
    EXPECT_GE(swf.Bitmaps.size(), 4u);  // three photos and the title
    EXPECT_EQ(opened.size(), 1);
    // value(0) gives an empty string for an empty list, so a page that was not opened fails the
    // check instead of reading past the end.
    EXPECT_TRUE(QFileInfo(opened.value(0)).isFile());
}

TEST(TForm43, CancellingTheSaveDialogChangesNothingButThePhotoText)
{
    MakeAlbum(2);
    TForm43 form;
    // The click turns this off even though the dialog is cancelled; no writer is made and the
    // dialog's result stays 0.
    form.Model.CheckBox16 = true;
    form.ChooseSaveFile = [](const QString&, const QString&, const QString&) { return QString(); };
    bool built = false;
    form.NewWriter = [&built]() -> std::unique_ptr<TFlashWriter> {
        built = true;
        return std::make_unique<TSwfFlashWriter>();
    };
    form.BitBtn55Click();
    EXPECT_FALSE(built);
    EXPECT_FALSE(form.Model.CheckBox16);
    EXPECT_EQ(form.result(), 0);
}

TEST(TForm43, SettingsSavedFromOneWizardLoadIntoAnother)
{
    MakeAlbum(2);
    const QString file = MakeTestDir(QStringLiteral("wizardtemplate")) + "/mine.albumtemplet";
    {
        TForm43 form;
        form.SpinEdit1->setValue(640);
        form.SpinEdit3->setValue(80);
        form.Ck11->setChecked(true);
        form.Ck12->setChecked(false);
        form.Cb4->setCurrentIndex(0);
        form.CheckBox19->setChecked(true);
        form.Edit1->setText(QStringLiteral("旅行"));
        form.Ck3->setChecked(true);
        // The row must be selected before the time is set, as Edit5Change writes to the selected
        // row.
        Select(form.LV1, 1);
        form.Edit5->setText(QStringLiteral("2.25"));
        form.Edit5Change();
        form.ChooseSaveFile = [&file](const QString& filter, const QString& ext, const QString&) {
            EXPECT_EQ(filter, QStringLiteral("电子相册模板 (*.albumtemplet)|*.albumtemplet"));
            EXPECT_EQ(ext, QStringLiteral(".albumtemplet"));
            return file;
        };
        form.BitBtn53Click();
    }
    ASSERT_TRUE(QFileInfo(file).isFile());
    TForm43 other;
    other.ChooseOpenFiles = [&file](const QString&, const QString&, bool, const QString&) { return QStringList{file}; };
    other.BitBtn5Click();
    EXPECT_EQ(other.SpinEdit1->value(), 640);
    EXPECT_EQ(other.SpinEdit3->value(), 80);
    EXPECT_TRUE(other.Ck11->isChecked());
    EXPECT_FALSE(other.Ck12->isChecked());
    EXPECT_EQ(other.Cb4->currentIndex(), 0);
    EXPECT_TRUE(other.CheckBox19->isChecked());
    EXPECT_EQ(other.Edit1->text(), QStringLiteral("旅行"));
    EXPECT_TRUE(other.Ck3->isChecked());
    EXPECT_EQ(other.Model.LV1[1].SubItem(3), QStringLiteral("2.25 秒"));
    EXPECT_EQ(other.LV1->topLevelItem(1)->text(4), QStringLiteral("2.25 秒"));
}

TEST(TForm43, ClosingDeletesOnlyRegisteredTemporaryFiles)
{
    MakeAlbum(2);
    QString temp;
    ASSERT_TRUE(GetTempFolder(temp));
    // Three files for three outcomes: 997 is registered and goes, 998 is not registered and stays,
    // 1001 is registered and stays all the same. Being registered is needed but not enough.
    const QString ours = temp + "~tmp997.dat";
    const QString foreign = temp + "~tmp998.dat";
    const QString beyond = temp + "~tmp1001.dat";
    for (const QString& f : {ours, foreign, beyond})
        ASSERT_TRUE(WriteTestFile(f, "x"));
    RegisterTempFile(ours);
    RegisterTempFile(beyond);
    {
        TForm43 form;
        form.reject();
    }
    EXPECT_FALSE(QFileInfo::exists(ours));
    EXPECT_TRUE(QFileInfo::exists(foreign));
    EXPECT_TRUE(QFileInfo::exists(beyond));
    QFile::remove(foreign);
    QFile::remove(beyond);
}

TEST(TForm43, ColourNamesAreShownInChinese)
{
    struct Case {
        const char *english, *chinese;
    };
    // A name without a translation comes back unchanged, as "Hot Light" and "Nothing" do.
    const Case cases[] = {{"Black", "黑色"},         {"custom...", "自定义..."}, {"Hot Light", "Hot Light"},
                          {"Window Text", "窗口文字色"}, {"Money Green", "灰绿色"},   {"Nothing", "Nothing"}};
    for (const Case& c : cases)
        EXPECT_EQ(ColorNameToChinese(QString::fromUtf8(c.english)), QString::fromUtf8(c.chinese)) << c.english;
    TColorBox box;
    // Selected before the names are translated: changing the item texts must move neither the
    // selection nor the colour it stands for.
    box.SetSelected(RgbColor(255, 255, 0));
    CorBoxEnglishToChinese(&box);
    EXPECT_EQ(box.itemText(0), QStringLiteral("自定义..."));
    EXPECT_EQ(box.Selected(), RgbColor(255, 255, 0));
    EXPECT_EQ(box.currentText(), QStringLiteral("黄色"));
}

}  // namespace
