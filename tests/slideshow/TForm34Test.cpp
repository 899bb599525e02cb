// The clip picker: rows from files and lists, their order and display times,
// the buttons a selection enables, and playing a video clip.
#include "slideshow/TForm34.h"
#include "tests/media/VideoMusicTestSupport.h"

#include "platform/AudioOutput.h"
#include "platform/Folders.h"
#include "platform/MessageBox.h"
#include "tests/TestSupport.h"

#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTreeWidget>

namespace {

bool HaveVideoLibraries()
{
    return QFileInfo::exists(ProgramFolder() + "libqzVR.so");
}

QStringList Row(const QTreeWidget* list, int index)
{
    const QTreeWidgetItem* item = list->topLevelItem(index);
    return {item->text(0), item->text(1), item->text(2)};
}

QStringList RowNames(const QTreeWidget* list)
{
    QStringList names;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        names << list->topLevelItem(i)->text(0);
    return names;
}

// Chooses files as the user does: Add, then their names typed into the open
// dialog, shown in folder, and Open.
void AddThroughTheDialog(TForm34& picker, const QString& folder, const QStringList& names, int listed = -1)
{
    bool shown = false;
    TypeInNextFileDialog(folder, names, &shown, listed);
    QTest::mouseClick(picker.Button6, Qt::LeftButton);
    EXPECT_TRUE(shown);
}

void Select(QTreeWidget* list, int index)
{
    list->clearSelection();
    list->setCurrentItem(list->topLevelItem(index));
    list->topLevelItem(index)->setSelected(true);
}

class ClipPickerTest : public ::testing::Test {
protected:
    void SetUp() override { dir = MakeTestDir(QStringLiteral("picker")) + QStringLiteral("/"); }

    QString File(const QString& name, const QByteArray& bytes = "x")
    {
        EXPECT_TRUE(WriteTestFile(dir + name, bytes));
        return dir + name;
    }
    // A picture of its kind (BMP or JPEG by the name's extension).
    QString Picture(const QString& name)
    {
        QImage image(8, 6, QImage::Format_RGB32);
        image.fill(Qt::green);
        EXPECT_TRUE(image.save(dir + name, name.endsWith(QStringLiteral("BMP"), Qt::CaseInsensitive) ? "BMP" : "JPG"));
        return dir + name;
    }
    // A second of video of the name's kind, made by ffmpeg.
    QString Video(const QString& name)
    {
        EXPECT_TRUE(MakeWithFFmpeg({"-f", "lavfi", "-i", "testsrc=size=32x24:rate=10:duration=1", "-pix_fmt", "yuv420p"},
                                   dir + name));
        return dir + name;
    }
    // Pairs of a list of clips: name and display time.
    TPTDHRcd ListOf(const QStringList& names, const std::vector<int>& seconds)
    {
        TPTDHRcd clips;
        for (const QString& name : names)
            clips.FileNames << dir + name;
        clips.Seconds = seconds;
        clips.Count = static_cast<int>(names.size());
        return clips;
    }

    QString dir;
    TForm34 picker;
};

} // namespace

// Add, through its dialog, takes each kind the picker names with its display
// time (a GIF shorter than a second shows for one, never "0 s", which would
// mean "Auto"), and names the files it leaves out in one message.
TEST_F(ClipPickerTest, AddTakesEachKnownKindWithItsDisplayTime)
{
    REQUIRE_FFMPEG();
    if (!HaveVideoLibraries())
        GTEST_SKIP() << "the video reader libraries are not beside the test program";
    ASSERT_TRUE(MakeWithFFmpeg({"-f", "lavfi", "-i", "color=c=red:s=8x8", "-frames:v", "1"}, dir + "one.gif"));
    // 30 frames of 1/10 s each, and 5.
    ASSERT_TRUE(MakeWithFFmpeg({"-f", "lavfi", "-i", "color=c=red:s=8x8:r=10:d=3"}, dir + "thirty.gif"));
    ASSERT_TRUE(MakeWithFFmpeg({"-f", "lavfi", "-i", "color=c=red:s=8x8:r=10:d=0.5"}, dir + "half.gif"));
    Picture("title.BMP");
    Picture("photo.jpeg");
    for (const char* name : {"intro.avi", "opening.mp4", "clip.wmv"})
        Video(QString::fromLatin1(name));
    File("movie.swf", "FWS\x08 a Flash movie");
    for (const char* name : {"notes.txt", "song.mp3"})
        File(QString::fromLatin1(name));
    ScriptedMessages messages;
    AddThroughTheDialog(picker, dir,
                        {"title.BMP", "photo.jpeg", "one.gif", "thirty.gif", "half.gif", "intro.avi", "opening.mp4",
                         "movie.swf", "clip.wmv", "notes.txt", "song.mp3"});
    ASSERT_EQ(picker.LV->topLevelItemCount(), 9);
    EXPECT_EQ(Row(picker.LV, 0), (QStringList{"title.BMP", dir, "5 s"}));
    EXPECT_EQ(Row(picker.LV, 1), (QStringList{"photo.jpeg", dir, "5 s"}));
    EXPECT_EQ(Row(picker.LV, 2), (QStringList{"one.gif", dir, "5 s"}));
    EXPECT_EQ(Row(picker.LV, 3), (QStringList{"thirty.gif", dir, "3 s"}));
    EXPECT_EQ(Row(picker.LV, 4), (QStringList{"half.gif", dir, "1 s"}));
    EXPECT_EQ(Row(picker.LV, 5), (QStringList{"intro.avi", dir, "Auto"}));
    EXPECT_EQ(Row(picker.LV, 6), (QStringList{"opening.mp4", dir, "Auto"}));
    EXPECT_EQ(Row(picker.LV, 7), (QStringList{"movie.swf", dir, "Auto"}));
    EXPECT_EQ(Row(picker.LV, 8), (QStringList{"clip.wmv", dir, "Auto"}));
    EXPECT_EQ(picker.Clips().Seconds, (std::vector<int>{5, 5, 5, 3, 1, 0, 0, 0, 0}));
    ASSERT_EQ(messages.Shown.size(), 1);
    EXPECT_EQ(messages.Shown[0].Text,
              QStringLiteral("Not added, as a clip here can only be a JPEG, PNG, BMP, GIF, TIFF or WebP picture, or "
                             "a *.avi, *.mp4, *.mpg, *.mpeg, *.wmv or *.swf file:\n")
                  + dir + "notes.txt\n" + dir + "song.mp3");
    EXPECT_EQ(picker.windowTitle(), QStringLiteral("Start animation"));
    EXPECT_TRUE(picker.Label1->isHidden());
}

// Add opens each clip as the video outputs will: a text file named ".mp4"
// is refused with its reason, and a kind the picker does not take, typed
// among the others in the dialog, is named in the same one message, while
// the list the dialog shows holds only the kinds it takes. Only the clips
// that open become rows.
TEST_F(ClipPickerTest, AddOpensEachClipAndNamesWhatItRefusesInOneMessage)
{
    REQUIRE_FFMPEG();
    if (!HaveVideoLibraries())
        GTEST_SKIP() << "the video reader libraries are not beside the test program";
    File("broken.mp4", "This is a text file, not a video at all.\n");
    Video("clip.mp4");
    ASSERT_TRUE(MakeWithFFmpeg({"-f", "lavfi", "-i", "color=c=red:s=8x8:r=10:d=2"}, dir + "anim.gif"));
    ASSERT_TRUE(MakeWithFFmpeg({"-f", "lavfi", "-i", "testsrc=size=32x24:rate=10:duration=1", "-c:v", "libvpx"},
                               dir + "clip.mkv"));
    File("broken.gif", "GIF89a and nothing more");
    ScriptedMessages messages;
    // The dialog lists the four files of the kinds it takes, not the MKV.
    AddThroughTheDialog(picker, dir, {"broken.mp4", "clip.mp4", "anim.gif", "clip.mkv", "broken.gif"}, 4);
    EXPECT_EQ(RowNames(picker.LV), (QStringList{"clip.mp4", "anim.gif"}));
    EXPECT_EQ(picker.Clips().Seconds, (std::vector<int>{0, 2}));
    ASSERT_EQ(messages.Shown.size(), 1) << ShownTexts(messages).join("; ").toStdString();
    EXPECT_EQ(messages.Shown[0].Icon, MsgIcon::Warning);
    EXPECT_EQ(messages.Shown[0].Text.toStdString(),
              (QStringLiteral("Not added, as a clip here can only be a JPEG, PNG, BMP, GIF, TIFF or WebP picture, or "
                              "a *.avi, *.mp4, *.mpg, *.mpeg, *.wmv or *.swf file:\n")
               + dir + "clip.mkv\n\nNot added, as it cannot be shown as a clip:\n" + dir
               + "broken.mp4: its content is not MP4 video\n" + dir + "broken.gif: It is not a picture the program can read.")
                  .toStdString());
}

TEST_F(ClipPickerTest, ListsGoInAsRowsAndComeBackInOrder)
{
    TPTDHRcd clips;
    clips.FileNames = {dir + "a.bmp", dir + "b.avi", dir + "c.gif"};
    clips.Seconds = {7, 0, 12};
    clips.Count = 3;
    picker.SetClips(clips);
    EXPECT_EQ(Row(picker.LV, 0), (QStringList{"a.bmp", dir, "7 s"}));
    EXPECT_EQ(Row(picker.LV, 1), (QStringList{"b.avi", dir, "Auto"}));
    EXPECT_EQ(Row(picker.LV, 2), (QStringList{"c.gif", dir, "12 s"}));

    Select(picker.LV, 2);
    picker.Button8Click();
    const TPTDHRcd back = picker.Clips();
    EXPECT_EQ(back.Count, 3);
    EXPECT_EQ(back.FileNames, (QStringList{dir + "a.bmp", dir + "c.gif", dir + "b.avi"}));
    EXPECT_EQ(back.Seconds, (std::vector<int>{7, 12, 0}));

    picker.SetClips(TPTDHRcd{});
    EXPECT_EQ(picker.LV->topLevelItemCount(), 0);
    EXPECT_EQ(picker.Clips().Count, 0);
}

// Remove, Up, Down and Play follow the selected row; the display time is
// edited in place and written back as the user changes it.
TEST_F(ClipPickerTest, SelectionEnablesTheButtonsAndTheDisplayTime)
{
    picker.SetClips(ListOf({"a.bmp", "b.swf", "c.mpg", "d.jpg"}, {5, 0, 0, 5}));
    picker.LV->clearSelection();
    picker.LV->setCurrentItem(nullptr);
    for (QPushButton* b : {picker.Button7, picker.Button8, picker.Button9, picker.Button10})
        EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
    EXPECT_TRUE(picker.Button6->isEnabled());

    struct Case { int row; bool up; bool down; bool play; };
    for (const Case& c : {Case{0, false, true, false}, {1, true, true, true}, {2, true, true, true},
                          {3, true, false, false}}) {
        SCOPED_TRACE(c.row);
        Select(picker.LV, c.row);
        EXPECT_TRUE(picker.Button7->isEnabled());
        EXPECT_EQ(picker.Button8->isEnabled(), c.up);
        EXPECT_EQ(picker.Button9->isEnabled(), c.down);
        EXPECT_EQ(picker.Button10->isEnabled(), c.play);
    }

    // Loading a row's time into the box does not rewrite the row.
    Select(picker.LV, 0);
    EXPECT_EQ(picker.SpinEdit1->value(), 5);
    EXPECT_EQ(picker.SpinEdit1->maximum(), 10000);
    Select(picker.LV, 1);
    EXPECT_EQ(picker.SpinEdit1->value(), 0);
    EXPECT_EQ(picker.LV->topLevelItem(1)->text(2), QStringLiteral("Auto"));
    picker.SpinEdit1->setValue(12);
    EXPECT_EQ(picker.LV->topLevelItem(1)->text(2), QStringLiteral("12 s"));
    Select(picker.LV, 0);
    picker.SpinEdit1->setValue(0);
    EXPECT_EQ(picker.LV->topLevelItem(0)->text(2), QStringLiteral("Auto"));
    EXPECT_EQ(picker.Clips().Seconds, (std::vector<int>{0, 12, 0, 5}));

    // Moves keep the row selected; the ends stop them.
    picker.Button9Click();
    EXPECT_EQ(RowNames(picker.LV), (QStringList{"b.swf", "a.bmp", "c.mpg", "d.jpg"}));
    EXPECT_EQ(picker.LV->currentItem()->text(0), QStringLiteral("a.bmp"));
    EXPECT_TRUE(picker.LV->currentItem()->isSelected());
    EXPECT_TRUE(picker.Button8->isEnabled());
    picker.Button8Click();
    picker.Button8Click();
    EXPECT_EQ(RowNames(picker.LV), (QStringList{"a.bmp", "b.swf", "c.mpg", "d.jpg"}));
    EXPECT_FALSE(picker.Button8->isEnabled());

    // Remove takes every selected row.
    picker.LV->topLevelItem(2)->setSelected(true);
    picker.Button7Click();
    EXPECT_EQ(RowNames(picker.LV), (QStringList{"b.swf", "d.jpg"}));
}

TEST_F(ClipPickerTest, DisplayTimeBoxSitsOverTheSelectedCell)
{
    picker.SetClips(ListOf({"a.bmp", "b.bmp", "c.bmp"}, {5, 5, 5}));
    picker.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&picker, WaitLimitMs));
    Select(picker.LV, 1);
    const QRect row = picker.LV->visualItemRect(picker.LV->topLevelItem(1));
    EXPECT_TRUE(picker.SpinEdit1->isVisible());
    EXPECT_EQ(picker.SpinEdit1->parentWidget(), picker.LV->viewport());
    EXPECT_EQ(picker.SpinEdit1->x(), picker.LV->header()->sectionViewportPosition(2) + 2);
    EXPECT_EQ(picker.SpinEdit1->y(), row.top());
    picker.LV->clearSelection();
    EXPECT_FALSE(picker.SpinEdit1->isVisible());
    picker.reject();
}

TEST_F(ClipPickerTest, PlayShowsAVideoAndReportsOneItCannotOpen)
{
    REQUIRE_FFMPEG();
    if (!HaveVideoLibraries())
        GTEST_SKIP() << "the video reader libraries are not beside the test program";
    ASSERT_TRUE(MakeWithFFmpeg({"-f", "lavfi", "-i", "color=c=red:s=32x24:r=10:d=2", "-c:v", "mpeg4"},
                               dir + "silent.avi"));
    ASSERT_TRUE(MakeWithFFmpeg({"-f", "lavfi", "-i", "color=c=blue:s=32x24:r=10:d=2", "-f", "lavfi", "-i",
                                "sine=frequency=440:duration=2", "-c:v", "mpeg4", "-shortest"},
                               dir + "sound.avi"));
    // A list kept from before may hold a file that no longer plays.
    File("broken.mpg", "not a video at all");
    picker.SetClips(ListOf({"silent.avi", "broken.mpg", "sound.avi", "a.bmp"}, {0, 0, 0, 5}));

    ScriptedMessages messages;
    Select(picker.LV, 0);
    picker.Button10Click();
    EXPECT_TRUE(messages.Shown.isEmpty()) << messages.Shown.value(0).Text.toStdString();
    EXPECT_TRUE(picker.Playing());
    ASSERT_FALSE(picker.MediaPlayer1->pixmap().isNull());
    const QImage shown = picker.MediaPlayer1->pixmap().toImage();
    EXPECT_GT(qRed(shown.pixel(shown.width() / 2, shown.height() / 2)), 200);
    // The frames go on with the clock.
    QTest::qWait(150);
    EXPECT_TRUE(picker.Playing());

    // Another row closes the file that plays.
    Select(picker.LV, 1);
    EXPECT_FALSE(picker.Playing());
    EXPECT_TRUE(picker.MediaPlayer1->pixmap().isNull());
    picker.Button10Click();
    ASSERT_EQ(messages.Shown.size(), 1);
    EXPECT_EQ(messages.Shown[0].Text, QStringLiteral("Open ") + dir
                                          + QStringLiteral("broken.mpg error! We recommend that you do not use "
                                                           "this file as the title animation."));
    EXPECT_EQ(messages.Shown[0].Icon, MsgIcon::Error);
    EXPECT_FALSE(picker.Playing());

    // A clip with sound plays whether or not its sound can be heard here.
    Select(picker.LV, 2);
    picker.Button10Click();
    EXPECT_TRUE(picker.Playing());
    EXPECT_EQ(messages.Shown.size(), 1) << messages.Shown.value(1).Text.toStdString();
    ASSERT_FALSE(picker.MediaPlayer1->pixmap().isNull());
    const QImage withSound = picker.MediaPlayer1->pixmap().toImage();
    EXPECT_GT(qBlue(withSound.pixel(withSound.width() / 2, withSound.height() / 2)), 200);

    // Pictures are not played.
    Select(picker.LV, 3);
    picker.Button10Click();
    EXPECT_FALSE(picker.Playing());
    EXPECT_LE(messages.Shown.size(), 2);
}
