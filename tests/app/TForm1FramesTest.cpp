/*
 * Runs the main window's frame command and the frame chooser against real JPEG bytes. The fixture
 * fills the global album with three photos and puts one frame file in a test folder; a test then
 * selects rows, queues an answer for the chooser, clicks the button and compares Photos with the
 * bytes saved beforehand. The answer has to be queued before the click, because the click is what
 * opens the dialog. The last test needs no album and reads the frames in the program folder.
 */
#include "album/AlbumModel.h"
#include "app/TForm1.h"
#include "dialogs/TForm62.h"
#include "platform/Folders.h"
#include "platform/MessageBox.h"
#include "platform/ModalDialog.h"
#include "tests/TestSupport.h"
#include "tests/dialogs/FrameFixtures.h"

#include <QAction>
#include <QDir>
#include <QImage>
#include <QMenu>
#include <QListWidget>
#include <QPixmap>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Photos and AlbumModified are global, so both ends of a test renew the album model and no photo
// leaks into the next test.
class FramesCommandTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        NewAlbumModel();
        root = MakeTestDir(QStringLiteral("framescmd"));
        QDir(root).mkpath(QStringLiteral("Frames"));
        ASSERT_TRUE(WriteTestFile(root + QStringLiteral("/Frames/gold.rex"),
                                  WindowFrameRex(100, 75, QRect(20, 15, 60, 45), 0, 180, 220)));
        window = std::make_unique<TForm1>(QStringList{QStringLiteral("qzalbum")});
        window->FramesFolder = root;
        // The photos are 80x60, 88x66 and 96x72, so a size read back later also tells which photo
        // it came from.
        for (int i = 0; i < 3; ++i) {
            TPhotoHeader1 photo;
            photo.Name.Set(QStringLiteral("p%1").arg(i));
            photo.Photo = SolidJpegBytes(80 + 8 * i, 60 + 6 * i, 0, 200, 0);
            photo.Width = 80 + 8 * i;
            photo.Height = 60 + 6 * i;
            // The bytes are saved before std::move hands the photo over, since photo may be empty
            // afterwards.
            originals << photo.Photo;
            ASSERT_TRUE(window->Addbmplst(AppendPhoto(std::move(photo))));
        }
        // Cleared last, so a true flag in a test comes from the command under test and not from
        // filling the album.
        AlbumModified = false;
    }
    void TearDown() override
    {
        // The window goes before the model is renewed, so no live window is left with rows for
        // photos that are gone.
        window.reset();
        NewAlbumModel();
    }
    void Select(const QList<int>& rows)
    {
        window->LV2->clearSelection();
        for (int row : rows)
            window->LV2->item(row)->setSelected(true);
    }
    // Answers the next add-frame dialog by choosing the row with this caption.
    void ChooseFrame(const QString& caption, bool* opened)
    {
        // The answer runs after this function has returned, so caption is captured by value, and
        // the caller's opened flag must live until the click is over.
        OnNextDialog<TForm62>(
            [caption](TForm62& form) {
                const auto rows = form.ListView1->findItems(caption, Qt::MatchExactly);
                ASSERT_EQ(rows.size(), 1);
                form.ListView1->setCurrentItem(rows[0]);
                form.BitBtn1Click();
            },
            true, opened);
    }
    QString root;
    std::unique_ptr<TForm1> window;
    QList<QByteArray> originals;
};

}  // namespace

TEST_F(FramesCommandTest, FramesTheSelectedPhotosAndClearTakesTheFrameAway)
{
    ScriptedMessages messages;
    ASSERT_NE(window->ToolButton27, nullptr);
    EXPECT_EQ(window->ToolButton27->text(), QStringLiteral("Frames"));
    Select({0, 2});
    // A pixmap's cache key changes with its content, so a different key after the click shows that
    // the thumbnail was renewed.
    const qint64 thumb2 = window->ImageList2[2].cacheKey();
    bool opened = false;
    ChooseFrame(QStringLiteral("gold.rex"), &opened);
    window->ToolButton27->click();
    ASSERT_TRUE(opened);
    EXPECT_TRUE(messages.Shown.isEmpty());
    EXPECT_TRUE(AlbumModified);
    EXPECT_TRUE(HasFrameTrailer(Photos[0].Photo));
    EXPECT_TRUE(HasFrameTrailer(Photos[2].Photo));
    EXPECT_EQ(Photos[1].Photo, originals[1]);
    // Framing can be undone byte for byte, which is what lets "Clear" bring back the exact
    // original below.
    EXPECT_EQ(UnframedJpeg(Photos[2].Photo), originals[2]);
    EXPECT_NE(window->ImageList2[2].cacheKey(), thumb2);
    // The framed photo keeps its size.
    JpegImage framed;
    ASSERT_TRUE(framed.LoadFromBytes(Photos[2].Photo));
    EXPECT_EQ(framed.Width(), 96);
    EXPECT_EQ(framed.Height(), 72);

    // Both flags are reset, so the second round cannot pass on what the first one left behind.
    AlbumModified = false;
    opened = false;
    ChooseFrame(QStringLiteral("Clear"), &opened);
    window->ToolButton27->click();
    ASSERT_TRUE(opened);
    EXPECT_EQ(Photos[0].Photo, originals[0]);
    EXPECT_EQ(Photos[2].Photo, originals[2]);
    EXPECT_TRUE(AlbumModified);
}

TEST_F(FramesCommandTest, WithoutSelectionOrFrameChoiceNothingChanges)
{
    ScriptedMessages messages;
    Select({});
    window->ToolButton27Click();
    EXPECT_EQ(ShownTexts(messages),
              QStringList{QStringLiteral("Please select the photos.\r\n\r\nTip: you can select multiple photos at a time.")});
    TForm62 form(nullptr, root);
    // With a photo given, the missing frame choice is the one thing left that can stop the button.
    form.SelectedPhotos = {0};
    form.ListView1->clearSelection();
    // Clearing the selection leaves the current row in place, so that is unset too.
    form.ListView1->setCurrentRow(-1);
    form.BitBtn1Click();
    EXPECT_EQ(ShownTexts(messages).last(), QStringLiteral("Please first select the frame you want to use!"));
    EXPECT_EQ(Photos[0].Photo, originals[0]);
    EXPECT_FALSE(AlbumModified);
    // The list: "Clear" first, then the frame.
    ASSERT_EQ(form.ListView1->count(), 2);
    EXPECT_EQ(form.ListView1->item(0)->text(), QStringLiteral("Clear"));
    EXPECT_EQ(form.ListView1->item(1)->text(), QStringLiteral("gold.rex"));
}

// The Edit menu's "decorate photo" opens the decorate-photo form.
TEST_F(FramesCommandTest, DecoratePhotoOpensItsForm)
{
    ScriptedDialogs dialogs;
    QAction* command = nullptr;
    for (QAction* action : window->E1->actions())
        if (action->text() == QStringLiteral("decorate photo"))
            command = action;
    ASSERT_NE(command, nullptr);
    command->trigger();
    EXPECT_EQ(dialogs.Shown, QStringList{QStringLiteral("装饰相片")});
}

// Every frame that ships shows a picture in the chooser: a frame file with
// a thumbnail shows it, one without (a frame with a photo window has no room
// for one) shows its frame picture, not a white square.
TEST(FramesChooser, EveryShippedFrameShowsAPicture)
{
    TForm62 form(nullptr, ProgramFolder());
    QStringList shown;
    // Row 0 is "Clear", which is no frame, so the check starts at row 1.
    for (int row = 1; row < form.ListView1->count(); ++row) {
        const QListWidgetItem* item = form.ListView1->item(row);
        const QImage icon = item->icon().pixmap(32, 32).toImage();
        int coloured = 0;
        for (int y = 0; y < icon.height(); ++y)
            for (int x = 0; x < icon.width(); ++x)
                coloured += icon.pixelColor(x, y) != QColor(Qt::white) ? 1 : 0;
        // More than an eighth of the pixels must differ from white: over 128 of 1024 for a 32x32
        // icon. An empty icon gives 0 > 0 and fails too.
        EXPECT_GT(coloured, icon.width() * icon.height() / 8) << item->text().toStdString();
        shown << item->text();
    }
    // The loop above would pass on a list without frames; these names rule that out.
    EXPECT_TRUE(shown.contains(QStringLiteral("Gold.rex"))) << shown.join(' ').toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("Wood.rex"))) << shown.join(' ').toStdString();
}
