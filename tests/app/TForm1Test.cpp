/*
 * Drives the main window as a user would, by adding, moving, removing and editing photos and by
 * opening and closing it, and checks that the album model, the list rows, the side panel and the
 * status bar stay in agreement. Album, settings and balloon state are globals that outlive a
 * window, so the fixture resets the album and the modified flag around each test and destroys the
 * window first. Tests build the window through a helper, add photos to model and list by hand,
 * select rows, run a command and compare. The last test covers balloon tips without a main window.
 */
#include "album/AlbumModel.h"
#include "album/AppState.h"
#include "album/BalloonTip.h"
#include "album/MainServices.h"
#include "platform/MessageBox.h"
#include "album/Settings.h"
#include "app/TForm1.h"
#include "tests/ListRemovalSupport.h"
#include "tests/TestSupport.h"
#include "album/kdStatusBar.h"
#include "imaging/kdImageText.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QToolButton>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <QToolBar>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        CloseAlbumModel();
        AlbumModified = false;
        HideBalloonTip();
        // A tip is not shown twice running for the same control, so a control remembered from an
        // earlier test could suppress one expected here.
        ForgetLastBalloonControl();
    }
    void TearDown() override
    {
        // The window goes first, so that it is not still alive while the album it shows is being
        // closed.
        window.reset();
        CloseAlbumModel();
        AlbumModified = false;
    }

    // Builds a window owned by the fixture. A second call constructs the new window before the old
    // one is destroyed, and references from the first call then dangle; tests that need one window
    // at a time reset the pointer beforehand. Settings and album state that the window reads at
    // start-up must be in place before this call.
    TForm1& Make(const QStringList& args = {QStringLiteral("qzalbum")})
    {
        window = std::make_unique<TForm1>(args);
        window->resize(900, 600);
        return *window;
    }

    // Adds a photo to the model and its row to the list, as the import does.
    void AddPhoto(const QString& name, const QString& description = QString())
    {
        TPhotoHeader1 photo;
        photo.Name.Set(name);
        photo.Description.Set(description);
        // The photo is moved into the model, and a negative result counts as failure. A failed
        // assertion here leaves just this helper, so the list gets no row but the calling test
        // goes on.
        ASSERT_GE(AppendPhoto(std::move(photo)), 0);
        window->LV2->addItem(name);
        // Model, list and icons are matched by index, so each photo needs its entry in all three.
        window->ImageList2.append(QIcon());
    }

    // Returns the names in model order and compares each with the list row at the same index, so
    // every test that calls this also checks that model and list have not drifted apart.
    QStringList Names() const
    {
        QStringList names;
        for (int i = 0; i < PhotoCount; ++i) {
            names << Photos[i].Name.Get();
            EXPECT_EQ(window->LV2->item(i)->text(), Photos[i].Name.Get()) << "row " << i;
        }
        return names;
    }

    // Makes the given rows the whole selection. The old one is cleared first because selecting an
    // item by code adds to what is selected. The list's current item is not moved by this.
    void Select(std::initializer_list<int> rows)
    {
        window->LV2->clearSelection();
        for (int r : rows)
            window->LV2->item(r)->setSelected(true);
    }

    std::unique_ptr<TForm1> window;
};

TEST_F(MainWindowTest, StartsHeadlessAndDrawsSomething)
{
    // Cleared before the window exists, so the true value found later must come from building or
    // showing it.
    CropTextLayers = false;
    TForm1& w = Make();
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w, WaitLimitMs));
    EXPECT_TRUE(CropTextLayers) << "the first showing switches text cropping on";
    const QImage grab = w.grab().toImage();
    ASSERT_FALSE(grab.isNull());
    QSet<QRgb> colours;
    // A sample every seventh pixel is enough to tell a drawn window from a blank one: at 900 by
    // 600 that is 129 by 86, about 11,000 points.
    for (int y = 0; y < grab.height(); y += 7)
        for (int x = 0; x < grab.width(); x += 7)
            colours.insert(grab.pixel(x, y));
    EXPECT_GT(colours.size(), 3) << "the window grab is blank";
    EXPECT_EQ(w.kdStb->PanelText(1), QStringLiteral("A total of 0 photos"));
    EXPECT_EQ(w.kdStb->PanelCount(), 3);
}

// The forms the window opens report long work on its progress bar; once the
// window is gone their reports go nowhere.
TEST_F(MainWindowTest, OpenedFormsReportOnTheProgressBar)
{
    TForm1& w = Make();
    // Checked before the calls below, since an unset hook could not be called.
    ASSERT_TRUE(MainWindowProgress().Show && MainWindowProgress().Hide);
    MainWindowProgress().Show(3, 8);
    // isHidden is asked rather than isVisible because the window itself is not shown, and a child
    // of an unshown window is never visible.
    EXPECT_FALSE(w.PB->isHidden());
    EXPECT_EQ(w.PB->maximum(), 8);
    EXPECT_EQ(w.PB->value(), 3);
    MainWindowProgress().Hide();
    EXPECT_TRUE(w.PB->isHidden());
    // The hooks refer to the window, so destroying it has to clear them; otherwise a later report
    // would reach a dead widget.
    window.reset();
    EXPECT_FALSE(MainWindowProgress().Show);
    EXPECT_FALSE(MainWindowProgress().Hide);
}

TEST_F(MainWindowTest, StartUpReadsAndWritesItsSettings)
{
    // Values are written before the window is made because it reads them while starting. Each
    // differs from what the ordinary start gives, or the checks below would pass without any
    // reading. Two stores take part: the registry-style values here and the ini file further down.
    WriteRegInt(AppSection, QStringLiteral("UseSoundTip"), 0);
    WriteRegInt(AppSection, QStringLiteral("Min_DiskSize"), 50);
    WriteRegInt(AppSection, QStringLiteral("AlwaysNewSprinkleTex"), 0);
    const QString folder = QString::fromLocal8Bit(qgetenv("XDG_DATA_HOME")) + QStringLiteral("/qzalbum/");
    // The ini file can be written only once its folder exists.
    QDir().mkpath(folder);
    WriteIniInt(AppSection, QStringLiteral("AutoScalePhoto"), 0, folder + QStringLiteral("qzalbum.ini"));
    WriteIniInt(AppSection, QStringLiteral("ScaleFor2160P"), 1, folder + QStringLiteral("qzalbum.ini"));

    Make();
    EXPECT_FALSE(UseSoundTip);
    // The setting is in megabytes and the variable in bytes: 50 * 1048576 = 52,428,800. The LL
    // suffix makes the product 64 bits wide.
    EXPECT_EQ(MinDiskFreeBytes, 50LL * 1048576);
    EXPECT_FALSE(AlwaysNewSprinkleTex);
    // Compared as absolute paths, so a trailing slash makes no difference here; the next line asks
    // for the slash separately.
    EXPECT_EQ(QDir(SettingsFolder).absolutePath(), QDir(folder).absolutePath());
    EXPECT_TRUE(SettingsFolder.endsWith('/'));
    EXPECT_FALSE(AutoScalePhoto);
    EXPECT_TRUE(ScaleFor2160P);
    // Starting also writes: the program's own path must have been stored.
    EXPECT_EQ(ReadRegString(QString(), QStringLiteral("Path"), QString()), QCoreApplication::applicationFilePath());
    EXPECT_EQ(AlbumHeader.SecondsPerPhoto, 5);
    EXPECT_EQ(JpegQuality, 96);
    EXPECT_EQ(ThumbnailSize, 128);

    // Back to the defaults for the other tests.
    DeleteRegValue(AppSection, QStringLiteral("UseSoundTip"));
    DeleteRegValue(AppSection, QStringLiteral("Min_DiskSize"));
    DeleteRegValue(AppSection, QStringLiteral("AlwaysNewSprinkleTex"));
    // The ini file lies in the data folder shared by the tests, so it would change how later
    // windows start.
    QFile::remove(folder + QStringLiteral("qzalbum.ini"));
}

TEST_F(MainWindowTest, CommandLineAlbumIsOpenedOnlyWhenTheFileExists)
{
    const QString dir = MakeTestDir(QStringLiteral("cmdline"));
    const QString album = dir + QStringLiteral("/a.qzalbum");
    // The content is no album at all. Whether the timer starts depends on the file being there,
    // not on what it holds.
    ASSERT_TRUE(WriteTestFile(album, "x"));
    struct Case { QString arg; bool timerStarts; };
    for (const Case& c : {Case{album, true}, Case{dir + QStringLiteral("/missing.qzalbum"), false}}) {
        TForm1& w = Make({QStringLiteral("qzalbum"), c.arg});
        w.show();
        // Opening is put off to a timer, so a running timer is the sign that the argument was
        // accepted. For the missing file it must stay still, though its interval is the same.
        EXPECT_EQ(w.Timer2->isActive(), c.timerStarts) << c.arg.toStdString();
        EXPECT_EQ(w.Timer2->interval(), 200);
        if (c.timerStarts) {
            // The album file reader is not there yet: the attempt fails quietly.
            ScriptedMessages messages;
            EXPECT_TRUE(WaitUntil([&w] { return !w.Timer2->isActive(); }));
            EXPECT_TRUE(messages.Shown.isEmpty());
            EXPECT_EQ(w.kdStb->PanelText(0), QStringLiteral("Ready"));
        }
        // Destroyed inside the loop, so the next round builds its window with no other one alive.
        window.reset();
    }
}

TEST_F(MainWindowTest, ClosingDeletesOurTemporaryAndRecordedFilesOnly)
{
    TForm1& w = Make();
    const QString dir = MakeTestDir(QStringLiteral("close"));
    const QString source = dir + QStringLiteral("/photo.jpg");
    ASSERT_TRUE(WriteTestFile(source, "data"));
    QString temp;
    // The path comes back through the second argument. The test does not tell the window about
    // this file, whereas the recorded sound below is put on the window's list by hand; closing has
    // to find both.
    ASSERT_TRUE(GetTempFileFor(source, temp));
    ASSERT_TRUE(QFileInfo::exists(temp));
    const QString recorded = dir + QStringLiteral("/rec.wav");
    const QString other = dir + QStringLiteral("/keep.txt");
    ASSERT_TRUE(WriteTestFile(recorded, "wav"));
    ASSERT_TRUE(WriteTestFile(other, "keep"));
    w.RecordedSoundFiles << recorded;

    ScriptedMessages messages;
    // close() runs the window's close handling even though it was not shown, and returns false
    // when that handling refuses.
    EXPECT_TRUE(w.close());
    EXPECT_TRUE(messages.Shown.isEmpty()) << "an unchanged album closes without a question";
    EXPECT_FALSE(QFileInfo::exists(temp));
    EXPECT_FALSE(QFileInfo::exists(recorded));
    // This file lies in the same folder as the recorded one but is on no list, so it proves that
    // closing does not sweep whole folders.
    EXPECT_TRUE(QFileInfo::exists(other));
    EXPECT_TRUE(QFileInfo::exists(source));
}

TEST_F(MainWindowTest, ClosingAModifiedAlbumAsksFirst)
{
    // close() does not destroy this window, which the fixture owns, so the three blocks below
    // close the same one in turn.
    TForm1& w = Make();
    const QString dir = MakeTestDir(QStringLiteral("closeask"));
    AlbumFileName = dir + QStringLiteral("/album.qzalbum");
    // Known old content, so that the test can tell whether a failed save touched the file.
    ASSERT_TRUE(WriteTestFile(AlbumFileName, "old"));
    AddPhoto(QStringLiteral("one"));
    Photos[0].Photo = QByteArray(600, 'j');
    // A sound that cannot be read makes the save fail.
    Photos[0].HasSound = true;
    Photos[0].SoundFile = dir + QStringLiteral("/gone.wav");
    Photos[0].SoundSize = 10;
    AlbumModified = true;
    {
        // "Yes" with a save that fails: the album stays open and intact.
        ScriptedMessages messages;
        messages.Queue(MsgResult::Yes);
        EXPECT_FALSE(w.close());
        // The failed save may bring messages of its own after the question, so the count is a
        // lower bound and just the first text is compared.
        ASSERT_GE(messages.Shown.size(), 1);
        EXPECT_EQ(messages.Shown[0].Text, QStringLiteral("Do you want to save the changes to the album?"));
        EXPECT_EQ(PhotoCount, 1);
        // A save that fails partway must leave the earlier album on disk as it was.
        EXPECT_EQ(ReadTestFile(AlbumFileName), QByteArray("old"));
    }
    {
        // "Yes" with a save that works: saved, then closed.
        Photos[0].HasSound = false;
        // The refused close left the photo and the modified mark in place, so the question comes
        // again and needs a new answer.
        ScriptedMessages messages;
        messages.Queue(MsgResult::Yes);
        // The name is copied because closing empties the album, and the global name may go with
        // it.
        const QString saved = AlbumFileName;
        EXPECT_TRUE(w.close());
        EXPECT_EQ(PhotoCount, 0);
        EXPECT_TRUE(ReadTestFile(saved).startsWith("QZALBUM"));
    }
    {
        // The close above emptied the album, so there has to be a new photo before "No" can be
        // seen to discard something.
        AddPhoto(QStringLiteral("two"));
        AlbumModified = true;
        ScriptedMessages messages;
        messages.Queue(MsgResult::No);
        EXPECT_TRUE(w.close());
        EXPECT_EQ(PhotoCount, 0);
        EXPECT_EQ(AlbumHeader.PhotoCount, 0);
        EXPECT_FALSE(AlbumModified);
        // Discarding must reach the list as well as the model and its header, since the window can
        // be used again.
        EXPECT_EQ(w.LV2->count(), 0);
    }
}

TEST_F(MainWindowTest, RemoveTakesEverySelectedPhoto)
{
    TForm1& w = Make();
    {
        ScriptedMessages messages;
        // With nothing selected the command has to stop at its message and leave the modified mark
        // alone.
        w.RemoveSelectedPhotos();
        ASSERT_EQ(messages.Shown.size(), 1);
        EXPECT_EQ(messages.Shown[0].Text, QStringLiteral("Please select the photo to be removed."));
        EXPECT_FALSE(AlbumModified);
    }
    for (const char* n : {"a", "b", "c", "d", "e"})
        AddPhoto(QString::fromLatin1(n));
    Select({1, 2, 4});  // adjacent rows test re-examining the same index
    w.RemoveSelectedPhotos();
    // Rows 1, 2 and 4 are b, c and e. Once b is gone, c slides into row 1 and e into row 3; a loop
    // that moved on after each removal would skip c. What stays is a and d.
    EXPECT_EQ(Names(), (QStringList{"a", "d"}));
    EXPECT_EQ(PhotoCount, 2);
    EXPECT_EQ(AlbumHeader.PhotoCount, 2);
    // A leftover icon would shift the pictures of the photos behind it.
    EXPECT_EQ(w.ImageList2.size(), 2);
    EXPECT_EQ(w.kdStb->PanelText(1), QStringLiteral("A total of 2 photos"));
    EXPECT_EQ(w.kdStb->PanelText(0), QStringLiteral("Ready"));
    EXPECT_TRUE(AlbumModified);

    // Taking all that is left checks the step down to an empty album.
    Select({0, 1});
    w.RemoveSelectedPhotos();
    EXPECT_EQ(PhotoCount, 0);
    EXPECT_EQ(w.LV2->count(), 0);
}

TEST_F(MainWindowTest, UpAndDownMoveTheSelectedPhotoAndItsRow)
{
    TForm1& w = Make();
    {
        ScriptedMessages messages;
        // With no selection there is nothing to move, so the command asks for one.
        w.ToolButton7Click();
        ASSERT_EQ(messages.Shown.size(), 1);
        EXPECT_EQ(messages.Shown[0].Text, QStringLiteral("Please select the photos."));
    }
    for (const char* n : {"a", "b", "c"})
        AddPhoto(QString::fromLatin1(n));
    // The cases run in order on one album, so names holds the result of every move so far: the
    // third turns a b c into b a c, the fourth undoes that, and the fifth gives a c b.
    struct Case { int select; bool up; QStringList names; int selectedAfter; };
    const Case cases[] = {
        {0, true, {"a", "b", "c"}, 0},   // first up: nothing moves
        {2, false, {"a", "b", "c"}, 2},  // last down: nothing moves
        {1, true, {"b", "a", "c"}, 0},
        {0, false, {"a", "b", "c"}, 1},
        {1, false, {"a", "c", "b"}, 2},
    };
    for (const Case& c : cases) {
        // Cleared every round, so the mark checked below belongs to this move, even where the
        // order did not change.
        AlbumModified = false;
        Select({c.select});
        c.up ? w.ToolButton7Click() : w.ToolButton8Click();
        EXPECT_EQ(Names(), c.names) << c.select << (c.up ? " up" : " down");
        // The selection has to travel with the photo, or a second press of the same button would
        // move its neighbour.
        EXPECT_TRUE(w.LV2->item(c.selectedAfter)->isSelected());
        EXPECT_TRUE(AlbumModified) << "moving always marks the album";
    }
}

TEST_F(MainWindowTest, MovedRowsAreLaidOutAgainAndKeepTheSelection)
{
    TForm1& w = Make();
    // A camera's long file name is one word: its caption is wider than a
    // short one and must not run into the neighbouring rows.
    for (const char* n : {"a", "IMG_20231224_101010_holiday", "b", "c", "d"})
        AddPhoto(QString::fromLatin1(n));
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w, WaitLimitMs));
    QCoreApplication::processEvents();
    // Compares the rectangles of every pair of rows, ten pairs for five photos. Events are
    // processed first, so that layout work queued by the last move is done before anything is
    // measured.
    auto expectNoOverlap = [&w](const char* step) {
        QCoreApplication::processEvents();
        for (int i = 0; i < w.LV2->count(); ++i)
            for (int j = i + 1; j < w.LV2->count(); ++j)
                EXPECT_FALSE(w.LV2->visualItemRect(w.LV2->item(i)).intersects(w.LV2->visualItemRect(w.LV2->item(j))))
                    << step << ": rows " << i << " and " << j << " overlap";
    };
    expectNoOverlap("added");
    Select({0});
    w.ToolButton8Click();
    expectNoOverlap("down");
    EXPECT_EQ(Names(), (QStringList{"IMG_20231224_101010_holiday", "a", "b", "c", "d"}));
    // The photo a stands in row 1 after the first move and goes to row 4, which gives the long
    // name, b, c, d, a. The two moves up that follow bring it back to row 2.
    w.MoveSelectedDownBy(3);
    expectNoOverlap("down by three");
    Select({4});
    w.ToolButton7Click();
    w.ToolButton7Click();
    expectNoOverlap("up twice");
    EXPECT_EQ(Names(), (QStringList{"IMG_20231224_101010_holiday", "b", "a", "c", "d"}));
    ASSERT_EQ(w.LV2->selectedItems().size(), 1);
    EXPECT_TRUE(w.LV2->item(2)->isSelected()) << "the moved photo stays selected";
    // The panel follows the moved photo too: it must show a, not the photo that now stands in the
    // old row.
    EXPECT_EQ(w.Edit1->text(), QStringLiteral("a"));

    w.hide();
}

// The toolbar's Remove, after rows clicked in the photo list, takes exactly
// those photos from the album, the last one as any other.
TEST_F(MainWindowTest, RemoveButtonTakesExactlyTheClickedPhotos)
{
    ScriptedMessages messages;
    CheckRemoveButton("album photos", [this] {
        // Every call of this lambda starts from scratch: the old window goes, the model is
        // emptied, and a new window gets the same four photos.
        window.reset();
        CloseAlbumModel();
        Make();
        for (const char* name : {"a", "b", "c", "d"})
            AddPhoto(QString::fromLatin1(name));
        // The pointer is kept before release() empties the fixture's own. C++ does not fix the
        // order in which arguments are evaluated, so reading window inside the call below could
        // find null.
        TForm1* w = window.get();
        // Ownership passes to the returned object; from here on the fixture holds no window and
        // its TearDown has none to destroy.
        return Removable(std::unique_ptr<TForm1>(window.release()), w->LV2, w->ToolButton5, [] {
            EXPECT_TRUE(AlbumModified) << "a removal marks the album";
            AlbumModified = false;  // the window then closes without asking to save
            QStringList names;
            // The names come from the model, so a row that vanished from the list alone would be
            // noticed.
            for (int i = 0; i < PhotoCount; ++i)
                names << Photos[i].Name.Get();
            return names;
        });
    }, true);
    // The script is shared by all rounds, so one unexpected message in any of them fails here.
    EXPECT_EQ(ShownTexts(messages), QStringList{});
}

TEST_F(MainWindowTest, PhotoPanelIsEmptiedWhenItsPhotoGoes)
{
    TForm1& w = Make();
    EXPECT_FALSE(w.Edit1->isEnabled()) << "no photo, nothing to type into";
    // The suffix gives the spin box a value other than 0, so its return to 0 can be seen after the
    // command.
    AddPhoto(QStringLiteral("first"), QStringLiteral("by the sea$0000000A"));
    AddPhoto(QStringLiteral("second"));
    // After Remove the photo that took the removed one's place is selected and
    // the panel shows its own fields; after New no photo is left to show.
    struct Case {
        const char* name;
        std::function<void()> command;
        const char* shownAfter;
    };
    const Case cases[] = {
        {"remove", [&w] { w.RemoveSelectedPhotos(); }, "second"},
        {"new", [&w] {
             // With unsaved changes the new album would first ask about saving, and no answer is
             // scripted here.
             AlbumModified = false;
             w.NewAlbum();
         }, ""},
    };
    for (const Case& c : cases) {
        // In the present order "second" is still there for the "new" case, so nothing is added.
        // The guard matters when a case before this one has emptied the album.
        if (PhotoCount == 0)
            AddPhoto(QStringLiteral("first"), QStringLiteral("by the sea$0000000A"));
        // Set before the row is selected, because selecting is what fills the panel from the
        // photo.
        Photos[0].Photographer.Set(QStringLiteral("Ann"));
        Photos[0].HasSound = true;
        Select({0});
        ASSERT_EQ(w.Edit1->text(), Photos[0].Name.Get()) << c.name;
        ASSERT_EQ(w.Edit2->text(), QStringLiteral("Ann")) << c.name;
        ASSERT_TRUE(w.Edit1->isEnabled()) << c.name;
        // The window is not shown, so the test asks whether the button would be visible if it
        // were.
        ASSERT_TRUE(w.SpeedButton4->isVisibleTo(&w)) << c.name;
        c.command();
        EXPECT_EQ(w.Edit1->text(), QString::fromLatin1(c.shownAfter)) << c.name;
        EXPECT_EQ(w.Edit2->text(), QString()) << c.name;
        EXPECT_EQ(w.Memo1->toPlainText(), QString()) << c.name;
        EXPECT_EQ(w.SpinEdit1->value(), 0) << c.name;
        EXPECT_FALSE(w.SpeedButton4->isVisibleTo(&w)) << c.name;
        // An empty shownAfter means that no photo is left. Just then must the fields be locked;
        // after "remove" the next photo can be edited at once.
        if (*c.shownAfter)
            continue;
        for (QWidget* field : {static_cast<QWidget*>(w.Edit1), static_cast<QWidget*>(w.Edit2),
                               static_cast<QWidget*>(w.Edit3), static_cast<QWidget*>(w.Memo1),
                               static_cast<QWidget*>(w.SpinEdit1)})
            EXPECT_FALSE(field->isEnabled()) << c.name << " " << field->objectName().toStdString();
    }
    EXPECT_EQ(PhotoCount, 0);
    // What remains of the album is untouched by the emptied panel.
    AddPhoto(QStringLiteral("kept"), QStringLiteral("text"));
    Select({0});
    EXPECT_EQ(w.Memo1->toPlainText(), QStringLiteral("text"));
    EXPECT_EQ(Photos[0].Description.Get(), QStringLiteral("text"));
}

TEST_F(MainWindowTest, PhotoPanelShowsAndWritesThroughTheSelectedPhoto)
{
    TForm1& w = Make();
    AddPhoto(QStringLiteral("first"), QStringLiteral("Sunset$0000000A"));
    AddPhoto(QStringLiteral("second"), QStringLiteral("plain"));
    Select({0});
    EXPECT_EQ(w.Edit1->text(), QStringLiteral("first"));
    EXPECT_EQ(w.Memo1->toPlainText(), QStringLiteral("Sunset"));
    // The eight digits after the dollar sign are hexadecimal: 0000000A is 10. The memo shows the
    // text without them.
    EXPECT_EQ(w.SpinEdit1->value(), 10);
    EXPECT_FALSE(w.SpeedButton4->isVisibleTo(&w));

    // The display-time spin box keeps the suffix only for a non-zero value.
    w.SpinEdit1->setValue(0);
    EXPECT_EQ(Photos[0].Description.Get(), QStringLiteral("Sunset"));
    // Negative values are written as 32-bit two's complement: -5 is 4294967296 - 5 = 4294967291,
    // or FFFFFFFB.
    w.SpinEdit1->setValue(-5);
    EXPECT_EQ(Photos[0].Description.Get(), QStringLiteral("Sunset$FFFFFFFB"));
    // The memo always writes the suffix.
    w.SpinEdit1->setValue(0);
    w.Memo1->setPlainText(QStringLiteral("Dusk"));
    // The same value 0 that made the spin box drop the suffix is written out as eight zeros when
    // the text is what changed.
    EXPECT_EQ(Photos[0].Description.Get(), QStringLiteral("Dusk$00000000"));

    // Setting a line edit's text leaves the cursor at its end, so the typed X lands behind
    // "first". Name and list row have to follow at every key.
    QTest::keyClicks(w.Edit1, QStringLiteral("X"));
    EXPECT_EQ(Photos[0].Name.Get(), QStringLiteral("firstX"));
    EXPECT_EQ(w.LV2->item(0)->text(), QStringLiteral("firstX"));
    EXPECT_TRUE(AlbumModified) << "closing must not lose an edit of the photo panel";

    // Renaming in the list marks the album.
    AlbumModified = false;
    // Changing the item's text takes the same path as renaming in place. Row 1 is not the selected
    // one, so the name must go to the row's own photo and not to the one in the panel.
    w.LV2->item(1)->setText(QStringLiteral("renamed"));
    EXPECT_EQ(Photos[1].Name.Get(), QStringLiteral("renamed"));
    EXPECT_TRUE(AlbumModified);

    Select({1});
    EXPECT_EQ(w.Memo1->toPlainText(), QStringLiteral("plain"));
    EXPECT_EQ(w.SpinEdit1->value(), 0);
    // Filling the memo changes its text just as typing does. Were that written back, the suffix
    // rule above would leave "plain$00000000" here.
    EXPECT_EQ(Photos[1].Description.Get(), QStringLiteral("plain")) << "selecting writes nothing";
}

TEST_F(MainWindowTest, TourWaitsForTheActiveWindowAndCountsEachTip)
{
    // The counters are kept in the settings and outlast a window, so counts from an earlier run
    // could hold the tips back.
    DeleteRegSectionValues(QStringLiteral("ToolTips"));
    TForm1& w = Make();
    // Not active: nothing is shown, the timer waits.
    w.Timer3Timer();
    EXPECT_EQ(CurrentBalloonTip(), nullptr);
    // The timer's Tag property is the tour's position. It stays at 0 while the window is inactive,
    // so the tip is put off and not lost.
    EXPECT_EQ(w.Timer3->property("Tag").toInt(), 0);

    w.show();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w, WaitLimitMs));
    w.Timer3Timer();
    ASSERT_NE(CurrentBalloonTip(), nullptr) << "the add-photos tip shows for an empty album";
    EXPECT_EQ(ReadRegInt(QStringLiteral("ToolTips"), QStringLiteral("ShowAboutAddPic"), 0), 1);
    // An empty album takes the tour to 2 after the add tip; the build tip below takes it on to 3.
    EXPECT_EQ(w.Timer3->property("Tag").toInt(), 2);

    // Two photos: the build tip at the next tick.
    AddPhoto(QStringLiteral("a"));
    AddPhoto(QStringLiteral("b"));
    w.Timer3Timer();
    EXPECT_EQ(w.Timer3->property("Tag").toInt(), 3);
    EXPECT_EQ(ReadRegInt(QStringLiteral("ToolTips"), QStringLiteral("ShowAboutSetPicInfo"), 0), 1);
    EXPECT_EQ(w.Timer3->interval(), 16000);
    // It names a button the tool bar shows, and stands at it.
    QToolButton* build = nullptr;
    // The caption is looked for together with its quotation marks, so a short caption cannot match
    // a piece of some other word. Hidden buttons are passed over, since a tip must not name what
    // the user cannot see.
    for (QToolButton* button : w.ToolBar1->findChildren<QToolButton*>())
        if (button->isVisible() && CurrentBalloonTipText().contains(QLatin1Char('"') + button->text() + QLatin1Char('"')))
            build = button;
    ASSERT_NE(build, nullptr) << "the tip names no button in sight: " << CurrentBalloonTipText().toStdString();
    EXPECT_EQ(build->text(), QStringLiteral("Build"));
    ASSERT_NE(CurrentBalloonTip(), nullptr);
    // The button's centre is turned into screen coordinates because the tip is a window of its
    // own, and its frame is measured on the screen.
    const int stem = build->mapToGlobal(build->rect().center()).x();
    const QRect tip = CurrentBalloonTip()->frameGeometry();
    EXPECT_TRUE(tip.left() <= stem && stem <= tip.right()) << "the tip stands away from its button";
}

TEST_F(MainWindowTest, TourSkipsTheAddTipWhenPhotosAreThere)
{
    DeleteRegSectionValues(QStringLiteral("ToolTips"));
    TForm1& w = Make();
    AddPhoto(QStringLiteral("a"));
    AddPhoto(QStringLiteral("b"));
    w.show();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w, WaitLimitMs));
    w.Timer3Timer();
    // One tick passes over the add step and shows the build tip. The counters below prove it: the
    // add tip was not counted at all, the build tip once.
    EXPECT_EQ(w.Timer3->property("Tag").toInt(), 3);
    EXPECT_EQ(ReadRegInt(QStringLiteral("ToolTips"), QStringLiteral("ShowAboutAddPic"), 0), 0);
    EXPECT_EQ(ReadRegInt(QStringLiteral("ToolTips"), QStringLiteral("ShowAboutSetPicInfo"), 0), 1);
}

TEST_F(MainWindowTest, SpokenTipSwitchResetsTheTipCounters)
{
    DeleteRegSectionValues(QStringLiteral("ToolTips"));
    TForm1& w = Make();
    // The window has just loaded this switch, and it may be either way, so the test works from
    // what it finds.
    const bool initial = UseSoundTip;
    // Each granted call counts as a showing: with a limit of 3 the first three are allowed and the
    // fourth is refused.
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(w.CanShowTips(QStringLiteral("NewTip"), 3)) << i;
    EXPECT_FALSE(w.CanShowTips(QStringLiteral("NewTip"), 3));

    // This call refreshes the caption, which names what a click would do, the opposite of the
    // present state.
    w.H1Click();
    EXPECT_EQ(w.N117->text(), initial ? QStringLiteral("Turn off voice prompts") : QStringLiteral("Turn on voice prompts"));
    // Brings the switch to off from either start, so that the step to on below is a real change.
    if (initial)
        w.N117Click();  // off
    EXPECT_FALSE(UseSoundTip);
    EXPECT_EQ(ReadRegInt(AppSection, QStringLiteral("UseSoundTip"), 1), 0);
    w.H1Click();
    EXPECT_EQ(w.N117->text(), QStringLiteral("Turn on voice prompts"));
    w.N117Click();  // on again: every tip may be shown again
    EXPECT_TRUE(UseSoundTip);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(w.CanShowTips(QStringLiteral("NewTip"), 3)) << i;
    EXPECT_FALSE(w.CanShowTips(QStringLiteral("NewTip"), 3));
    EXPECT_EQ(ReadRegInt(AppSection, QStringLiteral("PlaySoundTiping"), 0), 0);
}

TEST(BalloonTip, OneTipAtATimeAndHiddenTipsAreDestroyedLater)
{
    QWidget owner;
    auto* a = new QWidget(&owner);
    auto* b = new QWidget(&owner);
    owner.show();
    HideBalloonTip();
    ForgetLastBalloonControl();
    // Tips hidden by earlier tests may still be waiting for their end, so the counts below are
    // taken relative to this one.
    const int pendingBefore = PendingBalloonTipCount();

    ShowBalloonTip(a, QStringLiteral("Tip"), QStringLiteral("first"));
    QWidget* first = CurrentBalloonTip();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->isVisible());
    ShowBalloonTip(b, QStringLiteral("Tip"), QStringLiteral("second"));
    QWidget* second = CurrentBalloonTip();
    ASSERT_NE(second, nullptr);
    // The hidden first tip still exists, waiting in the pending count, so its pointer may still be
    // used and the second cannot have the same address.
    EXPECT_NE(first, second);
    EXPECT_FALSE(first->isVisible());
    EXPECT_EQ(PendingBalloonTipCount(), pendingBefore + 1);

    // Same control again: nothing new, even after hiding.
    ShowBalloonTip(b, QStringLiteral("Tip"), QStringLiteral("again"));
    EXPECT_EQ(CurrentBalloonTip(), second);
    HideBalloonTip();
    HideBalloonTip();  // nothing shown: no effect
    EXPECT_EQ(CurrentBalloonTip(), nullptr);
    // The first and the second tip are now waiting. Had the extra hide counted, the sum would be
    // 3.
    EXPECT_EQ(PendingBalloonTipCount(), pendingBefore + 2);
    // Hiding does not clear the remembered control, so asking again for b brings nothing, whereas
    // a, used next, is a change and gets its tip.
    ShowBalloonTip(b, QStringLiteral("Tip"), QStringLiteral("again"));
    EXPECT_EQ(CurrentBalloonTip(), nullptr);

    // A click on a tip hides it.
    ShowBalloonTip(a, QStringLiteral("Tip"), QStringLiteral("click me"));
    QWidget* third = CurrentBalloonTip();
    ASSERT_NE(third, nullptr);
    QTest::mouseClick(third, Qt::LeftButton);
    EXPECT_EQ(CurrentBalloonTip(), nullptr);

    // Every hidden window goes away after its delay.
    EXPECT_TRUE(WaitUntil([] { return PendingBalloonTipCount() == 0; }));
}

} // namespace
