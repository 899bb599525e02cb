// Pages of the enhanced Flash wizard: the photo-area sketch, the title's
// style list and the music page's listening and lyric commands.
#include "flashwizard/TForm43.h"
#include "flashwizard/TForm43_PhotoArea.h"
#include "album/ProductInfo.h"
#include "flashwizard/TForm43_Video.h"
#include "flash/TitleStyles.h"
#include "media/TForm14.h"
#include "platform/AudioOutput.h"
#include "slideshow/MusicPreview.h"
#include "platform/Folders.h"
#include "platform/MessageBox.h"
#include "platform/ModalDialog.h"
#include "platform/Registry.h"
#include "platform/WizardControls.h"
#include "tests/TestSupport.h"
#include "tests/flash/FlashFixtures.h"
#include "tests/flash/FlashTestPictures.h"

#include <QApplication>
#include <QUrl>
#include <QMenu>
#include <QDesktopServices>
#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QTreeWidget>
#include <QSpinBox>

#include <gtest/gtest.h>

#include <memory>

namespace {

bool Near(QRgb pixel, const QColor& c)
{
    // Each channel may differ by up to 7, which leaves room for the rounding of lossy video frames
    // while still telling the test colours apart.
    return std::abs(qRed(pixel) - c.red()) < 8 && std::abs(qGreen(pixel) - c.green()) < 8 &&
           std::abs(qBlue(pixel) - c.blue()) < 8;
}

TEST(FlashPhotoArea, TheSketchShowsTheAreaCentredAtItsPercentage)
{
    const QColor desktop = TColorBox::DisplayColor(clBackground);
    const QColor area = TColorBox::DisplayColor(SystemColorBase + 2);
    // Were the two system colours alike, the inside and outside checks below could not fail, so
    // the test stops here.
    ASSERT_FALSE(Near(desktop.rgb(), area));
    struct Case {
        int percent;
        QPoint inside, outside;  // a pixel just inside and just outside the area; (-1, -1): none
    };
    // A 200 x 100 box: 50 % is the rectangle (50, 25)-(150, 75).
    const Case cases[] = {
        {50, {52, 27}, {47, 27}},
        {50, {147, 72}, {152, 72}},
        {80, {22, 12}, {18, 12}},
        {100, {2, 2}, {-1, -1}},
        {30, {72, 36}, {67, 36}},
    };
    // The area is centred, so 80 % of 200 x 100 is 160 x 80 at (20, 10)-(180, 90): (22, 12) lies
    // in it and (18, 12) does not. At 30 % it is 60 x 30 from (70, 35), and at 100 % nothing is
    // left outside to probe.
    for (const Case& c : cases) {
        QImage image(200, 100, QImage::Format_RGB32);
        DrawPhotoAreaSketch(image, c.percent);
        EXPECT_TRUE(Near(image.pixel(c.inside), area)) << c.percent << "% at " << c.inside.x();
        if (c.outside.x() >= 0) {
            EXPECT_TRUE(Near(image.pixel(c.outside), desktop)) << c.percent << "% at " << c.outside.x();
        }
        // The label is red and centred.
        int red = 0;
        // Counts strongly red pixels in an 80 x 20 window around the centre (100, 50). More than
        // ten are enough, so the check does not depend on the font or on the exact shape of the
        // digits.
        for (int y = 40; y < 60; ++y)
            for (int x = 60; x < 140; ++x)
                red += qRed(image.pixel(x, y)) > 200 && qGreen(image.pixel(x, y)) < 80 ? 1 : 0;
        EXPECT_GT(red, 10) << c.percent;
    }
}

// The sketch follows the percentage and has the movie's shape whatever room
// the page gives it (it never stretches to the page's width).
TEST(FlashPhotoArea, TheWizardsSketchFollowsThePercentageAndTheMovie)
{
    TForm43 form(nullptr, {QStringLiteral("a"), QStringLiteral("b")});
    form.show();
    form.SpinEdit3->setValue(40);
    EXPECT_EQ(form.PaintBox1->Percent(), 40);
    form.SpinEdit3->setValue(100);
    EXPECT_EQ(form.PaintBox1->Percent(), 100);
    struct Movie {
        int width, height;
        QSize sketch;
    };
    // The sketch is the largest shape of the movie's proportions within 240 x 180. 1600 x 400 is
    // bound by the width and gives 240 * 400 / 1600 = 60 high; 300 x 900 is bound by the height
    // and gives 180 * 300 / 900 = 60 wide. 1600 x 15 would come to about 2 pixels high, but a side
    // does not go below 16.
    for (const Movie m : {Movie{800, 600, {240, 180}}, {1600, 400, {240, 60}}, {300, 900, {60, 180}},
                          {1600, 15, {240, 16}}}) {
        form.SpinEdit1->setValue(m.width);
        form.SpinEdit2->setValue(m.height);
        // Lets pending layout work run, so that the size read next is the settled one.
        QCoreApplication::processEvents();
        EXPECT_EQ(form.PaintBox1->size(), m.sketch) << m.width << " x " << m.height;
    }
}

// ---- The title's style list ------------------------------------------------------

// An image editor registered with a style folder of its own.
struct EditorWithStyles {
    QString Folder;
    QString Program;
    // Uses EXPECT rather than ASSERT because a fatal assertion returns from its function, which a
    // constructor does not allow. Only the style files are written: the program itself is just a
    // path, so the style tests rest on its folder and not on an executable.
    explicit EditorWithStyles(const QStringList& styles)
    {
        Folder = MakeTestDir(QStringLiteral("editor")) + QStringLiteral("/");
        Program = Folder + QStringLiteral("editor.exe");
        EXPECT_TRUE(QDir().mkpath(Folder + QStringLiteral("LayerStyle")));
        for (const QString& name : styles)
            EXPECT_TRUE(WriteTestFile(Folder + QStringLiteral("LayerStyle/") + name, "style"));
        Registry registry;
        EXPECT_TRUE(registry.OpenKey(QStringLiteral("\\Software\\Quorvel图像处理系统\\Path"), true));
        EXPECT_TRUE(registry.WriteString(QStringLiteral("AppEXE"), Program));
    }
    // Takes the registered program away again, so that a wizard built later does not find an
    // editor left over from another test.
    ~EditorWithStyles()
    {
        Registry registry;
        if (registry.OpenKey(QStringLiteral("\\Software\\Quorvel图像处理系统\\Path"), false))
            registry.DeleteValue(QStringLiteral("AppEXE"));
    }
};

TEST(FlashTitleStyles, TheProgramsStylesComeFirstThenTheEditorsTextStyles)
{
    const QString app = MakeTestDir(QStringLiteral("styleapp")) + QStringLiteral("/");
    ASSERT_TRUE(QDir().mkpath(app + QStringLiteral("文字特效")));
    for (const char* name : {"金边.style", "Shadow.style", "readme.txt"})
        ASSERT_TRUE(WriteTestFile(app + QStringLiteral("文字特效/") + QString::fromUtf8(name), "style"));
    // Of these four only the two .style files with 文字 in their names may be listed: blue.style
    // lacks the word and Shadow文字.txt has the wrong extension.
    const EditorWithStyles editor({QStringLiteral("金色文字.style"), QStringLiteral("blue.style"),
                                   QStringLiteral("文字阴影.style"), QStringLiteral("Shadow文字.txt")});
    EXPECT_EQ(ImageEditorProgram(), editor.Program);

    const QStringList names = TitleStyleNames(app, editor.Program);
    ASSERT_EQ(names.size(), 4);
    // The program's own styles must fill the first two places and the editor's the rest. Each half
    // is sorted before comparing because the order within a half is not part of what is tested.
    QStringList own = names.mid(0, 2), theirs = names.mid(2);
    own.sort();
    theirs.sort();
    EXPECT_EQ(own, (QStringList{QStringLiteral("Shadow"), QStringLiteral("金边")}));
    EXPECT_EQ(theirs, (QStringList{QStringLiteral("文字阴影"), QStringLiteral("金色文字")}));
    EXPECT_EQ(TitleStyleNames(app, QString()).size(), 2);

    struct Case {
        QString name;
        QString file;
    };
    // A lookup is wider than the list: blue is found in the editor's folder although it is not
    // offered. A name holding a path gives nothing, even though ../文字特效/金边 would lead to a file
    // that exists.
    const Case cases[] = {
        {QStringLiteral("金边"), app + QStringLiteral("文字特效/金边.style")},
        {QStringLiteral("金色文字"), editor.Folder + QStringLiteral("LayerStyle/金色文字.style")},
        {QStringLiteral("blue"), editor.Folder + QStringLiteral("LayerStyle/blue.style")},
        {QStringLiteral("missing"), QString()},
        {QStringLiteral("../文字特效/金边"), QString()},
        {QString(), QString()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TitleStyleFile(c.name, app, editor.Program), c.file) << c.name;
}

TEST(FlashTitleStyles, TheWizardListsTheEditorsStylesAndAsksForAnother)
{
    const EditorWithStyles editor({QStringLiteral("霓虹文字.style")});
    TForm43 form(nullptr, {QStringLiteral("a"), QStringLiteral("b")});
    EXPECT_EQ(form.ImageEditorExe, editor.Program);
    const int neon = form.Cb3->findText(QStringLiteral("霓虹文字"));
    // findText gives -1 for an absent entry, and index 0 is the entry for no effect, so a listed
    // style must lie above 0.
    ASSERT_GT(neon, 0);
    EXPECT_EQ(form.Cb3->itemText(0), QStringLiteral("不添加任何文字特效"));
    EXPECT_EQ(form.Cb3->itemText(form.Cb3->count() - 1), QStringLiteral("从其它Quorvel图层样式文件中调入效果..."));
    form.Cb3->setCurrentIndex(neon);
    EXPECT_EQ(form.GetStylefile(), editor.Folder + QStringLiteral("LayerStyle/霓虹文字.style"));

    // The last entry: a chosen file becomes the style; a cancelled dialog
    // keeps the one chosen before and starts in its folder.
    const QString other = editor.Folder + QStringLiteral("other.style");
    ASSERT_TRUE(WriteTestFile(other, "style"));
    // One answer for each opening of the dialog: first a file, then an empty string, which the
    // callback turns into the empty list of a cancelled dialog. Taking from an emptied list is an
    // error in Qt, so a third opening would not pass unnoticed.
    QStringList answers{other, QString()};
    QStringList folders;
    form.ChooseOpenFiles = [&](const QString& filter, const QString& folder, bool many, const QString&) {
        EXPECT_EQ(filter, QStringLiteral("Quorvel图层样式文件 (*.style)|*.style"));
        EXPECT_FALSE(many);
        folders << folder;
        const QString answer = answers.takeFirst();
        return answer.isEmpty() ? QStringList() : QStringList{answer};
    };
    // Selecting the entry in code must not ask by itself; the dialog belongs to Cb3Click. The
    // folder list checked below therefore has exactly two entries for the two calls.
    form.Cb3->setCurrentIndex(form.Cb3->count() - 1);
    form.Cb3Click();
    EXPECT_EQ(form.GetStylefile(), other);
    form.Cb3Click();
    EXPECT_EQ(form.GetStylefile(), other);
    EXPECT_EQ(folders, (QStringList{QString(), editor.Folder}));
}

TEST(FlashTitleStyles, SizeBoxesTakeOnlyDigits)
{
    TForm43 form(nullptr, {QStringLiteral("a"), QStringLiteral("b")});
    for (QComboBox* box : {form.Cb2, form.Cb11}) {
        QLineEdit* edit = box->lineEdit();
        ASSERT_NE(edit, nullptr);
        edit->clear();
        struct Key {
            int key;
            const char* text;
        };
        // Typed in this order, x, the period and the space are refused and the digits build up
        // 367; Backspace must still get through and takes the 7 away, leaving 36.
        for (const Key k : {Key{Qt::Key_X, "x"}, Key{Qt::Key_3, "3"}, Key{Qt::Key_Period, "."}, Key{Qt::Key_6, "6"},
                            Key{Qt::Key_Space, " "}, Key{Qt::Key_7, "7"}, Key{Qt::Key_Backspace, "\b"}}) {
            QKeyEvent press(QEvent::KeyPress, k.key, Qt::NoModifier, QString::fromLatin1(k.text));
            // sendEvent delivers the key to the edit directly and at once, so the form needs
            // neither to be shown nor to have the focus.
            QApplication::sendEvent(edit, &press);
        }
        EXPECT_EQ(edit->text(), QStringLiteral("36")) << box->objectName().toStdString();
    }
}

// ---- The music page's listening and lyric editor ---------------------------------

void SelectRow(QTreeWidget* list, int row)
{
    list->clearSelection();
    QTreeWidgetItem* item = row >= 0 ? list->topLevelItem(row) : nullptr;
    list->setCurrentItem(item);
    if (item)
        item->setSelected(true);
}

TEST(FlashMusicPage, ListeningPlaysTheSelectedPieceAndTheBarSpansIt)
{
    const QString dir = MakeTestDir(QStringLiteral("flashlisten"));
    const QString music = MakeTestMp3(dir, QStringLiteral("a.mp3"), 44100, 2, 3.0);
    ASSERT_FALSE(music.isEmpty());
    TForm43 form(nullptr, {QStringLiteral("a"), QStringLiteral("b")});
    form.AddMusicFiles({music});
    EXPECT_EQ(form.Button10->text(), QStringLiteral("试听(&S)"));

    ScriptedMessages messages;
    SelectRow(form.Lv2, -1);
    form.Button10Click();  // no piece selected: nothing
    EXPECT_TRUE(messages.Shown.isEmpty());
    EXPECT_FALSE(form.MusicPreview->Listening());

    SelectRow(form.Lv2, 0);
    EXPECT_EQ(form.SelectedMusicFile(), music);
    form.Button10Click();
    // The bar spans the piece whether or not a sound device plays it.
    EXPECT_NEAR(form.Tb1->maximum(), 3000, 150);
    // The outcome depends on the machine. With a sound device the first click starts the piece and
    // a second one stops it; without one a single message appears. Both paths must end in the same
    // idle state, which is checked after the branch.
    if (AudioOutput::HasOutputDevice()) {
        EXPECT_TRUE(form.MusicPreview->Listening());
        EXPECT_EQ(form.Button10->text(), QStringLiteral("停止(&S)"));
        form.Button10Click();
    } else {
        // Without one the player says why and the page stays as it was.
        ASSERT_EQ(messages.Shown.size(), 1);
        EXPECT_EQ(messages.Shown[0].Text, QStringLiteral("The music cannot be played: No audio output device."));
    }
    EXPECT_FALSE(form.MusicPreview->Listening());
    EXPECT_EQ(form.Button10->text(), QStringLiteral("试听(&S)"));
}

TEST(FlashMusicPage, TheLyricEditorOpensOnTheSelectedPieceAndItsLyrics)
{
    const QString dir = MakeTestDir(QStringLiteral("flashlyrics"));
    const QString music = MakeTestMp3(dir, QStringLiteral("a.mp3"), 44100, 2, 2.0);
    ASSERT_FALSE(music.isEmpty());
    // The lyrics share the music file's folder and base name, which is how AddMusicFiles comes to
    // pair them. Their two timed lines are the two rows expected in the editor.
    ASSERT_TRUE(WriteTestFile(dir + QStringLiteral("/a.lrc"), "[00:00.50]first\r\n[00:01.20]second\r\n"));
    TForm43 form(nullptr, {QStringLiteral("a"), QStringLiteral("b")});
    form.AddMusicFiles({music});
    ASSERT_EQ(form.Model.Lv2[0].SubItem(1), dir + QStringLiteral("/a.lrc"));

    struct Case {
        int row;  // -1: none selected
        QString music;
        int lyricRows;
    };
    const Case cases[] = {{0, music, 2}, {-1, QString(), 0}};
    for (const Case& c : cases) {
        SelectRow(form.Lv2, c.row);
        // Start values that no case expects. The case without a selection expects an empty name
        // and 0 rows, so defaults of that kind would also pass if the dialog never opened.
        QString shownMusic = QStringLiteral("not shown");
        int shownRows = -1;
        ScriptedDialogs dialogs;
        // Queued before the command, because the handler has to act while the dialog is open: it
        // reads the editor's fields and then cancels it.
        dialogs.Queue([&](QDialog& d) {
            auto* editor = qobject_cast<TForm14*>(&d);
            ASSERT_NE(editor, nullptr);
            shownMusic = editor->Edit5->text();
            shownRows = editor->LRCLV->topLevelItemCount();
            d.reject();
        });
        form.C1Click();
        EXPECT_EQ(shownMusic, c.music) << c.row;
        EXPECT_EQ(shownRows, c.lyricRows) << c.row;
    }
    // Nothing is read back: the row keeps its lyrics file.
    EXPECT_EQ(form.Model.Lv2[0].SubItem(1), dir + QStringLiteral("/a.lrc"));
}

// ---- The playback and mask pages' row editors -------------------------------------

QStringList ManyCaptions(int n)
{
    QStringList captions;
    for (int i = 1; i <= n; ++i)
        captions << QStringLiteral("photo %1").arg(i);
    return captions;
}

// Fixes the window size so that a 40-row list cannot fit and has to scroll. Showing the form and
// running the events before returning gives the page its real layout, on which the geometry checks
// depend.
void ShowOnPage(TForm43& form, int page)
{
    form.resize(900, 480);
    form.show();
    form.ShowPage(page);
    QApplication::processEvents();
}

// The row's vertical middle within the page.
int RowMiddle(const QTreeWidget* list, int row)
{
    // visualItemRect counts from the viewport, which lies below the header, while the editors are
    // placed in the page. With the list at y 50, the viewport 24 below its top and the row's
    // centre at 30, the result is 104.
    const QRect r = list->visualItemRect(list->topLevelItem(row));
    return list->y() + list->viewport()->y() + r.center().y();
}

TEST(FlashRowEditors, PlaybackEditorsLieOverTheSelectedRowWhileItIsInView)
{
    TForm43 form(nullptr, ManyCaptions(40));
    ShowOnPage(form, 7);
    QTreeWidget* list = form.LV1;
    // The order matters: the loop below matches the editors with columns 1 to 5 from left to
    // right.
    const std::initializer_list<QWidget*> editors{form.SpinEdit4, form.Cb5, form.Cb6, form.Edit5, form.Edit6};
    // isHidden tells whether the editor itself was hidden, whatever the state of its parents.
    auto shown = [&] {
        int n = 0;
        for (QWidget* w : editors)
            n += w->isHidden() ? 0 : 1;
        return n;
    };

    SelectRow(list, 1);
    QApplication::processEvents();
    ASSERT_EQ(shown(), 5);
    // From the end of the name column on, each over its own column, 2 pixels apart.
    EXPECT_EQ(form.SpinEdit4->x(), list->x() + list->columnWidth(0) + 2);
    int column = 1, left = form.SpinEdit4->x();
    for (QWidget* w : editors) {
        EXPECT_EQ(w->x(), left) << w->objectName().toStdString();
        EXPECT_NEAR(w->geometry().center().y(), RowMiddle(list, 1), 4) << w->objectName().toStdString();
        // An editor is 2 pixels narrower than its column, so the gap after it keeps the next one
        // aligned: a column of 100 gives 98 + 2. Below 26 pixels the minimum of 24 applies, and
        // the editors after it move right of their columns.
        EXPECT_EQ(w->width(), std::max(list->columnWidth(column++) - 2, 24));
        // QRect::right() is the last pixel inside, so 1 is added to reach the edge and 2 for the
        // gap: an editor at 102 that is 98 wide has right() 199, and the next starts at 202.
        left = w->geometry().right() + 1 + 2;
    }

    struct Step {
        const char* what;
        int scroll;  // -1: to the end
        bool editorsShown;
    };
    const Step steps[] = {
        {"the row scrolled under the header", -1, false},
        {"the row scrolled back into view", 0, true},
    };
    for (const Step& step : steps) {
        QScrollBar* bar = list->verticalScrollBar();
        bar->setValue(step.scroll < 0 ? bar->maximum() : step.scroll);
        QApplication::processEvents();
        EXPECT_EQ(shown(), step.editorsShown ? 5 : 0) << step.what;
        if (step.editorsShown) {
            EXPECT_NEAR(form.Cb5->geometry().center().y(), RowMiddle(list, 1), 4) << step.what;
        }
    }
    // A row below the visible ones keeps them hidden until it is scrolled to.
    SelectRow(list, 39);
    // Selecting a row can make Qt scroll to it, so the list is put back to the top to have the row
    // selected but out of view.
    list->verticalScrollBar()->setValue(0);
    QApplication::processEvents();
    EXPECT_EQ(shown(), 0);
    list->scrollToItem(list->topLevelItem(39));
    QApplication::processEvents();
    EXPECT_EQ(shown(), 5);
    EXPECT_NEAR(form.Edit6->geometry().center().y(), RowMiddle(list, 39), 4);
}

TEST(FlashRowEditors, TheMaskButtonSitsAtTheEndOfTheMaskColumnOfTheSelectedRow)
{
    TForm43 form(nullptr, ManyCaptions(40));
    ShowOnPage(form, 8);
    QTreeWidget* list = form.LV3;
    SelectRow(list, 2);
    QApplication::processEvents();
    ASSERT_FALSE(form.BitBtn35->isHidden());
    // The button ends exactly where the second column does; right() + 1 is the first pixel past
    // it.
    EXPECT_EQ(form.BitBtn35->geometry().right() + 1, list->x() + list->columnWidth(0) + list->columnWidth(1));
    EXPECT_NEAR(form.BitBtn35->y(), list->y() + list->viewport()->y() + list->visualItemRect(list->topLevelItem(2)).top() + 2, 1);

    // The chooser opens under the button and closes when the row leaves the view.
    form.BitBtn35->click();
    EXPECT_FALSE(form.LV4->isHidden());
    EXPECT_EQ(form.LV4->y(), form.BitBtn35->geometry().bottom() + 1);
    // Forty rows overflow the list, so the far end of the bar takes row 2 out of view. The open
    // chooser must go together with the button it hangs from.
    list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
    QApplication::processEvents();
    EXPECT_TRUE(form.BitBtn35->isHidden());
    EXPECT_TRUE(form.LV4->isHidden());
}


// ---- Page 4's video ---------------------------------------------------------------

// A video chosen as the opening plays in its panel in place of the preview,
// once, sized to its picture; a picture or a movie file hides and closes it.
TEST(FlashOpeningVideo, AVideoPlaysInItsPanelAndAnyOtherFileClosesIt)
{
    const QString dir = MakeTestDir(QStringLiteral("openingvideo"));
    const QString video = dir + QStringLiteral("/开场 clip.AVI");
    // One second of a single colour at 64 x 48 and 10 frames a second, which fixes the panel size
    // and pixel colour expected below. The name carries Chinese characters, a space and an
    // upper-case extension, so all three must survive the way to the player. The ffmpeg program
    // has to be on the machine.
    ASSERT_EQ(RunProgram(QStringLiteral("ffmpeg"),
                         {"-v", "error", "-y", "-f", "lavfi", "-i", "color=c=0x3366cc:s=64x48:r=10:d=1", "-c:v",
                          "mjpeg", "-q:v", "2", video}),
              0);
    const QString still = dir + QStringLiteral("/still.jpg");
    ASSERT_TRUE(WriteTestFile(still, JpegBytes(SolidBitmap(40, 30, RgbColor(200, 10, 10)))));
    const QString broken = dir + QStringLiteral("/broken.wmv");
    ASSERT_TRUE(WriteTestFile(broken, "not a video"));
    // This file is never written: the page is expected to take the name and close the video
    // without the movie being there.
    const QString movie = dir + QStringLiteral("/movie.swf");

    ScriptedMessages messages;
    TForm43 form(nullptr, {QStringLiteral("a"), QStringLiteral("b")});
    form.ShowPage(4);
    // The first answer serves the opening click and the other five the steps further down, in the
    // same order; the two lists have to be changed together.
    QStringList answers{video, still, video, movie, broken, video};
    form.ChooseOpenFiles = [&](const QString& filter, const QString& folder, bool many, const QString&) {
        EXPECT_EQ(filter, QStringLiteral("所有支持的格式|*.bmp;*.bmpex;*.jpg;*.jpeg;*.gif"));
        EXPECT_EQ(folder, ProgramFolder() + QStringLiteral("片头动画/"));
        EXPECT_FALSE(many);
        return QStringList{answers.takeFirst()};
    };
    TVideoFrame* frame = form.VideoFrm;
    EXPECT_TRUE(frame->isHidden());

    form.BitBtn13->click();
    EXPECT_EQ(form.Edit3->text(), video);
    EXPECT_FALSE(frame->isHidden());
    EXPECT_EQ(frame->FileName(), video);
    EXPECT_EQ(frame->size(), QSize(64, 48));
    EXPECT_TRUE(frame->Playing());
    // Stops here on a null picture, as reading a pixel from one has no meaning.
    ASSERT_FALSE(frame->Picture().isNull());
    EXPECT_TRUE(Near(frame->Picture().pixel(32, 24), QColor(0x33, 0x66, 0xcc)));
    // The page's colour is the panel's.
    form.CorBox3->SetSelected(RgbColor(0, 128, 0));
    EXPECT_EQ(frame->Color(), RgbColor(0, 128, 0));

    // Played once, the last frame stays; leaving the page stops it, coming
    // back plays it again.
    EXPECT_TRUE(WaitUntil([frame] { return !frame->Playing(); }));
    EXPECT_TRUE(Near(frame->Picture().pixel(5, 5), QColor(0x33, 0x66, 0xcc)));
    // BitBtn16 leaves page 4 and BitBtn20 returns to it. The chosen path stays in Edit3 meanwhile,
    // and the return starts the video anew without another file dialog.
    form.BitBtn16->click();
    EXPECT_FALSE(frame->Playing());
    EXPECT_EQ(form.Edit3->text(), video);
    form.BitBtn20->click();
    EXPECT_TRUE(frame->Playing());
    EXPECT_EQ(frame->FileName(), video);

    struct Step {
        QString file;
        bool shown;
        QString playing;
    };
    // Whether the panel shows follows from the kind of file, whether it plays from the file
    // opening: broken.wmv shows an empty panel with no file name and no picture. The video after
    // it checks that a failed opening does not stand in the way of the next.
    const Step steps[] = {{still, false, QString()}, {video, true, video}, {movie, false, QString()},
                          {broken, true, QString()}, {video, true, video}};
    for (const Step& step : steps) {
        form.BitBtn13->click();
        EXPECT_EQ(form.Edit3->text(), step.file);
        EXPECT_EQ(!frame->isHidden(), step.shown) << step.file;
        EXPECT_EQ(frame->FileName(), step.playing) << step.file;
        EXPECT_EQ(frame->Playing(), !step.playing.isEmpty()) << step.file;
        EXPECT_EQ(frame->Picture().isNull(), step.playing.isEmpty()) << step.file;
    }
    // The player's errors are not shown.
    EXPECT_TRUE(messages.Shown.isEmpty());
    // Closing the wizard closes the video.
    form.reject();
    EXPECT_TRUE(frame->FileName().isEmpty());
    EXPECT_FALSE(frame->Playing());
}

// ---- Links out of the wizard ------------------------------------------------------

class UrlCatcher : public QObject {
    Q_OBJECT
public slots:
    // Has to be a slot, since QDesktopServices calls its handler by name through the meta-object
    // system. That is also why the .moc file is included at the end of this source.
    void Open(const QUrl& url) { Opened.append(url); }

public:
    QList<QUrl> Opened;
};

TEST(FlashWizardLinks, TheLyricsSearchItemOpensOurSitesSearchPage)
{
    TForm43 form(nullptr, {QStringLiteral("a"), QStringLiteral("b")});
    QAction* d1 = form.PopupMenu1->findChild<QAction*>(QStringLiteral("D1"));
    ASSERT_NE(d1, nullptr);
    EXPECT_EQ(d1->text(), QStringLiteral("搜索下载同步歌词(&D)"));
    EXPECT_EQ(form.PopupMenu1->actions().last(), d1);
    UrlCatcher catcher;
    // From here on https addresses reach the catcher instead of a browser. The handler is global
    // to the process and the catcher is local, so it is unset again before the catcher is
    // destroyed.
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &catcher, "Open");
    d1->trigger();
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    ASSERT_EQ(catcher.Opened.size(), 1);
    // The leading slash makes the search path replace whatever path the product address has,
    // keeping only its scheme and host.
    EXPECT_EQ(catcher.Opened[0], QUrl(ProductWebAddress).resolved(QUrl(QStringLiteral("/gcsearch/"))));
    EXPECT_EQ(catcher.Opened[0].path(), QStringLiteral("/gcsearch/"));
}

// The editor links start the registered editor, or open our web site when no
// editor is there; every link does the same.
TEST(FlashWizardLinks, EditorLinksStartTheEditorOrOpenOurSite)
{
    const QString dir = MakeTestDir(QStringLiteral("editorlinks"));
    const QString present = dir + QStringLiteral("/editor program");
    ASSERT_TRUE(WriteTestFile(present, "#!/bin/sh\n"));
    struct Case {
        const char* what;
        QString program;  // registered; "" registers none
        bool starts;
    };
    // A registered path counts only if a file is there: a missing one and a folder are both
    // treated like no editor at all. The valid one has a space in its name and must be passed on
    // whole.
    const Case cases[] = {{"no editor registered", QString(), false},
                          {"a registered editor that is gone", dir + QStringLiteral("/gone"), false},
                          {"a registered folder", dir, false},
                          {"a registered editor", present, true}};
    for (const Case& c : cases) {
        // Lives for one round of the loop, so its destructor clears the registry before the next
        // case. The constructor registers a path of its own, which is then overwritten with the
        // case's program.
        std::unique_ptr<EditorWithStyles> editor;
        if (!c.program.isEmpty()) {
            editor = std::make_unique<EditorWithStyles>(QStringList{});
            Registry registry;
            ASSERT_TRUE(registry.OpenKey(QStringLiteral("\\Software\\Quorvel图像处理系统\\Path"), true));
            ASSERT_TRUE(registry.WriteString(QStringLiteral("AppEXE"), c.program));
        }
        // Built after the registry is written, because the wizard already holds the editor's path
        // once it is constructed.
        TForm43 form(nullptr, {QStringLiteral("a"), QStringLiteral("b")});
        EXPECT_EQ(form.Label13->text(), QStringLiteral("Quorvel图像处理系统")) << c.what;
        // The form is not shown in this test, so isVisibleTo asks whether the label would appear
        // with it.
        EXPECT_FALSE(form.Label14->isVisibleTo(&form));
        QStringList started;
        // Records the program instead of launching it and reports success.
        form.StartEditor = [&](const QString& program) {
            started << program;
            return true;
        };
        UrlCatcher catcher;
        QDesktopServices::setUrlHandler(QStringLiteral("https"), &catcher, "Open");
        // click() works on a hidden button as long as it is enabled, so Label14 is tried as well.
        // Four links give either four starts or four openings of the site, and never a mixture.
        for (QPushButton* link : {form.Label13, form.Label14, form.Label15, form.Label16})
            link->click();
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
        EXPECT_EQ(started, c.starts ? QStringList(4, c.program) : QStringList()) << c.what;
        EXPECT_EQ(catcher.Opened, c.starts ? QList<QUrl>() : QList<QUrl>(4, QUrl(ProductWebAddress))) << c.what;
    }
}

}  // namespace

#include "TForm43PagesTest.moc"
