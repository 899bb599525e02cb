/*
 * Runs the main window's scan command against a test scanner backend and checks what reaches the
 * album model, the photo list, the status bar and the message boxes. The fixture switches the
 * backend on, empties the album and puts a recording function in place of the window's source
 * chooser. A test presets that function's answer or sets the backend up anew with other options,
 * runs the command, then reads the global album state and the messages collected meanwhile.
 */
#include "tests/album/SaneScannerTestSupport.h"

#include "album/AlbumModel.h"
#include "album/AppState.h"
#include "platform/JpegImage.h"
#include "platform/MessageBox.h"
#include "album/SaneScanner.h"
#include "app/TForm1.h"
#include "album/kdStatusBar.h"

#include <QAction>
#include <QListWidget>
#include <QMenu>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>

namespace {

// What the injected chooser was offered, and what it answers.
QStringList offered;
QString answer;

// Replaces the recorded names at every call, so offered stays empty just when the command did not
// ask. An empty answer stands for a user who chose nothing.
QString ChooseForTest(QWidget*, const QList<SaneDevice>& devices)
{
    offered.clear();
    for (const SaneDevice& d : devices)
        offered << d.Name;
    return answer;
}

class MainWindowScannerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A failed assertion in SetUp makes gtest skip the test body, so no test goes on with a
        // null window.
        ASSERT_TRUE(UseSaneTestBackend(true));
        NewAlbumModel();
        offered.clear();
        answer = QStringLiteral("test:0");
        window = std::make_unique<TForm1>(QStringList{QStringLiteral("qzalbum")});
        window->ChooseScanSource = &ChooseForTest;
    }
    void TearDown() override
    {
        // The window goes before the album is emptied, so no live list is left with rows for
        // photos that are gone.
        window.reset();
        NewAlbumModel();
    }
    std::unique_ptr<TForm1> window;
};

TEST_F(MainWindowScannerTest, CommandIsOnTheToolBarAndInTheMenu)
{
    auto* button = window->findChild<QToolButton*>(QStringLiteral("ToolButtonScanner"));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text(), QStringLiteral("输入相片"));
    auto* item = window->findChild<QAction*>(QStringLiteral("Scanner1"));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->text(), QStringLiteral("从扫描仪或数码相机中获取相片..."));
    EXPECT_TRUE(window->E1->actions().contains(item));

    // Both start the command.
    ScriptedMessages messages;
    button->click();
    item->trigger();
    // The click and the trigger add one photo apiece, so a count of 2 proves that both reach the
    // command.
    EXPECT_EQ(PhotoCount, 2);
}

TEST_F(MainWindowScannerTest, ScannedPicturesBecomeNumberedPhotos)
{
    ScriptedMessages messages;
    window->ScannerCommand();
    window->ScannerCommand();
    EXPECT_TRUE(offered.contains(QStringLiteral("test:0")));
    EXPECT_TRUE(messages.Shown.isEmpty());
    ASSERT_EQ(PhotoCount, 2);
    EXPECT_EQ(AlbumHeader.PhotoCount, 2);
    // Each run numbers its pictures from 1.
    EXPECT_EQ(Photos[0].Name.Get(), QStringLiteral("输入相片 1"));
    // A counter that ran on from one command to the next would name this photo with 2.
    EXPECT_EQ(Photos[1].Name.Get(), QStringLiteral("输入相片 1"));
    EXPECT_EQ(Photos[0].Width, 78);
    EXPECT_EQ(Photos[0].Height, 59);
    JpegImage stored;
    // The stored bytes are decoded again, so the size fields and the picture itself are shown to
    // agree.
    ASSERT_TRUE(stored.LoadFromBytes(Photos[0].Photo));
    EXPECT_EQ(stored.Width(), 78);
    EXPECT_EQ(stored.Height(), 59);
    EXPECT_FALSE(Photos[0].HasSound);
    ASSERT_EQ(window->LV2->count(), 2);
    EXPECT_EQ(window->LV2->item(1)->text(), QStringLiteral("输入相片 1"));
    EXPECT_EQ(window->kdStb->PanelText(0), QStringLiteral("ready"));
    EXPECT_EQ(window->kdStb->PanelText(1), QStringLiteral("A total of 2 photos"));
    EXPECT_TRUE(AlbumModified);
}

TEST_F(MainWindowScannerTest, NoSourceChosenDoesNothing)
{
    answer.clear();
    ScriptedMessages messages;
    // The text is taken beforehand because the test is about its staying the same, not about its
    // wording.
    const QString before = window->kdStb->PanelText(0);
    window->ScannerCommand();
    EXPECT_FALSE(offered.isEmpty());
    EXPECT_EQ(PhotoCount, 0);
    EXPECT_FALSE(AlbumModified);
    EXPECT_TRUE(messages.Shown.isEmpty());
    EXPECT_EQ(window->kdStb->PanelText(0), before);
}

TEST_F(MainWindowScannerTest, FailuresAreReportedAndAddNothing)
{
    {
        // No device at all: the chooser is not even offered.
        ASSERT_TRUE(UseSaneTestBackend(false));
        // This block has to run first: offered is still empty from SetUp, and the later blocks
        // fill it.
        ScriptedMessages messages;
        window->ScannerCommand();
        EXPECT_TRUE(offered.isEmpty());
        ASSERT_EQ(messages.Shown.size(), 1);
        EXPECT_EQ(messages.Shown[0].Text, QStringLiteral("No scanner or digital camera was found."));
        EXPECT_EQ(messages.Shown[0].Icon, MsgIcon::Error);
        EXPECT_EQ(PhotoCount, 0);
        EXPECT_FALSE(AlbumModified);
    }
    {
        ASSERT_TRUE(UseSaneTestBackend(true));
        // The command opens whatever name the chooser returns, even one that was not offered, so
        // the failure comes at opening.
        answer = QStringLiteral("nosuchbackend:0");
        ScriptedMessages messages;
        window->ScannerCommand();
        ASSERT_EQ(messages.Shown.size(), 1);
        EXPECT_TRUE(
            messages.Shown[0].Text.startsWith(QStringLiteral("The device \"nosuchbackend:0\" could not be opened")));
        EXPECT_EQ(PhotoCount, 0);
        EXPECT_FALSE(AlbumModified);
    }
    {
        // The device fails while scanning: nothing came, so the user is told why.
        ASSERT_TRUE(UseSaneTestBackend(true, "read-status-code \"SANE_STATUS_IO_ERROR\"\n"));
        // The block above left a name that cannot be opened; a working one is needed to get as far
        // as reading.
        answer = QStringLiteral("test:0");
        ScriptedMessages messages;
        window->ScannerCommand();
        ASSERT_EQ(messages.Shown.size(), 1);
        EXPECT_TRUE(messages.Shown[0].Text.startsWith(QStringLiteral("The scanner reported an error")))
            << messages.Shown[0].Text.toStdString();
        EXPECT_EQ(PhotoCount, 0);
        EXPECT_EQ(window->kdStb->PanelText(0), QStringLiteral("ready"));
    }
    {
        // Cancelled at the device: no message.
        ASSERT_TRUE(UseSaneTestBackend(true, "read-status-code \"SANE_STATUS_CANCELLED\"\n"));
        // The answer is still "test:0" from the block above, so the status code is what decides
        // between a message and silence.
        ScriptedMessages messages;
        window->ScannerCommand();
        EXPECT_TRUE(messages.Shown.isEmpty());
        EXPECT_EQ(PhotoCount, 0);
    }
}

} // namespace
