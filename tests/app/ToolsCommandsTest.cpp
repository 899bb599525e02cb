// The main window's tool, help and option commands, and the dialogs they open:
// the tutorial, the OpenGL switch, the temporary folder and the information
// dialogs.
#include "album/InfoDialogs.h"
#include "album/AppState.h"
#include "album/ProductInfo.h"
#include "album/Settings.h"
#include "app/TForm1.h"
#include "album/TForm78.h"
#include "album/TForm83.h"
#include "album/TForm97.h"
#include "album/MainServices.h"
#include "enhanced/EnhancedDocument.h"
#include "wizard/TForm21.h"
#include "wizard/WizardPageVideo.h"
#include "enhanced/WizardSettings.h"
#include "platform/MessageBox.h"
#include "platform/Folders.h"
#include "platform/ModalDialog.h"
#include "platform/Registry.h"
#include "tests/TestSupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDesktopServices>
#include <QDir>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QTest>
#include <QTextBrowser>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// Drives the real main window and dialogs through clicks, triggered actions and direct calls to
// their handlers, while ScriptedMessages and ScriptedDialogs record what would appear and
// LinkCatcher receives the links the program opens. A typical test sets stored values or hooks,
// acts, then compares the whole recorded list, so an extra message or link fails as surely as a
// missing one. The settings store, the environment and the URL handlers outlive a single form,
// which is why tests seed them before acting and put many of them back afterwards. Windows that
// delete themselves on closing are gone only after the posted DeferredDelete events have been
// sent.
class LinkCatcher : public QObject {
    Q_OBJECT
public:
    // Links in the order they arrived. The tests compare the complete list, so order and
    // duplicates count.
    QList<QUrl> Opened;
public slots:
    // QDesktopServices calls this by the name "Open" given to setUrlHandler, so it must stay a
    // slot taking one QUrl; after a rename the code would still compile but no link would arrive.
    void Open(const QUrl& url) { Opened << url; }
};

// Builds a fresh main window for each test but leaves the settings store alone, so a test that
// depends on a stored value has to write that value itself.
class ToolsCommandsTest : public ::testing::Test {
protected:
    void SetUp() override { window = std::make_unique<TForm1>(QStringList{QStringLiteral("qzalbum")}); }
    // Destroys the window before the fixture goes. A test may already have reset it; a second
    // reset does nothing.
    void TearDown() override { window.reset(); }
    std::unique_ptr<TForm1> window;
};

// Every item of every tool command opens its form, and only that one.
TEST_F(ToolsCommandsTest, EachItemOfTheTableOpensItsForm)
{
    for (const TForm1::ToolCommand& command : TForm1::ToolCommands()) {
        // The loop counts by index because the position decides the home menu further down: item 0
        // is expected in Tools or Help, later ones in the drop-down.
        for (qsizetype i = 0; i < command.Items.size(); ++i) {
            const TForm1::ToolItem& item = command.Items[i];
            SCOPED_TRACE(item.Name.toStdString());
            ScriptedMessages messages;
            ScriptedDialogs dialogs;
            // The name's prefix tells which kind of object to look for: a ToolButton name is found
            // as a QToolButton on the bar, any other name as a QAction.
            if (item.Name.startsWith(QLatin1String("ToolButton"))) {
                auto* button = window->findChild<QToolButton*>(item.Name);
                ASSERT_NE(button, nullptr);
                // A hidden button takes clicks once it is shown.
                for (QAction* a : window->ToolBar1->actions())
                    if (window->ToolBar1->widgetForAction(a) == button) {
                        // A widget on a QToolBar is shown or hidden through the action that wraps
                        // it, not through the widget itself. The visibility is checked first
                        // because the next line overwrites it.
                        EXPECT_EQ(a->isVisible(), item.Visible);
                        a->setVisible(true);
                    }
                button->click();
            } else {
                QAction* action = window->findChild<QAction*>(item.Name);
                ASSERT_NE(action, nullptr);
                EXPECT_EQ(action->isVisible(), item.Visible);
                // Where the user finds it: the first in the Tools menu (mail in
                // Help), the others in the tools drop-down.
                QMenu* home = i == 0 ? (item.Name == QLatin1String("E3") ? window->H1 : window->Tools1)
                                     : window->PopupMenu7;
                EXPECT_TRUE(home->actions().contains(action));
                action->trigger();
            }
            // The recorder is new for each item, so a list of exactly one caption proves both that
            // the right form opened and that no second one did.
            EXPECT_EQ(dialogs.Shown, QStringList{command.Caption});
        }
    }
    // The drop-down holds the sound tools' twin too.
    EXPECT_TRUE(window->PopupMenu7->actions().contains(window->N126));
}

// Reaches the tutorial by two menu actions and by the handler itself. While it is open the same
// pointer must come back; after it is closed a new window may be made.
TEST_F(ToolsCommandsTest, TutorialIsOneWindowFromEveryItem)
{
    EXPECT_EQ(window->Form97(), nullptr);
    window->H3->trigger();
    TForm97* first = window->Form97();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->isVisible());
    EXPECT_FALSE(first->isModal());
    window->N10->trigger();
    EXPECT_EQ(window->Form97(), first);
    first->close();
    // Closing only posts the deletion. Sending the DeferredDelete events carries it out at once;
    // without this step Form97() could still return the closing window.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(window->Form97(), nullptr);
    window->H3Click();
    EXPECT_NE(window->Form97(), nullptr);
}

// The tutorial opens with the main window while "Show at startup" is ticked;
// unticking it and closing the tutorial keeps it closed at the next start.
TEST_F(ToolsCommandsTest, TutorialOpensAtStartupWhileItsBoxIsTicked)
{
    // The value name must be spelt exactly as the program stores it, ShowQickHelpNew; any other
    // spelling would set a value that nothing reads.
    WriteRegInt(QStringLiteral("Application"), QStringLiteral("ShowQickHelpNew"), 1);
    window->show();
    // It comes once the main window is on the screen.
    ASSERT_TRUE(WaitUntil([&] { return window->Form97() != nullptr; }));
    TForm97* tutorial = window->Form97();
    ASSERT_NE(tutorial, nullptr);
    EXPECT_TRUE(tutorial->isVisible());
    EXPECT_TRUE(tutorial->Ck1->isChecked());
    // Showing the main window again opens no second one.
    window->hide();
    window->show();
    // The second show event must find the existing tutorial, hence the comparison of pointers
    // rather than a check for null.
    EXPECT_EQ(window->Form97(), tutorial);

    tutorial->Ck1->setChecked(false);
    tutorial->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The default passed here is 1, so reading 0 proves that closing the tutorial stored the
    // unticked box and that the value is not simply absent.
    EXPECT_EQ(ReadRegInt(QStringLiteral("Application"), QStringLiteral("ShowQickHelpNew"), 1), 0);
    // The right-hand side is evaluated first, so the new main window is built before the old one
    // is destroyed and both exist for a moment.
    window = std::make_unique<TForm1>(QStringList{QStringLiteral("qzalbum")});
    window->show();
    // The tutorial appears some time after show(), so its absence means something only once the
    // window is exposed and the pending events have run.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    QCoreApplication::processEvents();
    EXPECT_EQ(window->Form97(), nullptr);
    // The command still opens it, with the box as stored.
    window->H3Click();
    ASSERT_NE(window->Form97(), nullptr);
    EXPECT_FALSE(window->Form97()->Ck1->isChecked());
    window->Form97()->Ck1->setChecked(true);
    window->Form97()->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The default is reversed to 0 here, so 1 can only come from the store. It also leaves the
    // startup tutorial switched on for whatever runs next.
    EXPECT_EQ(ReadRegInt(QStringLiteral("Application"), QStringLiteral("ShowQickHelpNew"), 0), 1);
}

// A wizard minimised the tutorial: Help → Tutorial brings the same window back.
TEST_F(ToolsCommandsTest, TheTutorialCommandBringsBackAMinimisedTutorial)
{
    window->show();
    window->H3Click();
    TForm97* tutorial = window->Form97();
    ASSERT_NE(tutorial, nullptr);
    tutorial->showMinimized();
    ASSERT_TRUE(tutorial->isMinimized());
    // The second call has to clear the minimised state of the existing window; making a new one or
    // merely keeping it visible would fail the checks below.
    window->H3Click();
    EXPECT_EQ(window->Form97(), tutorial);
    EXPECT_FALSE(tutorial->isMinimized());
    EXPECT_TRUE(tutorial->isVisible());
}

// File → Quit with the tutorial open: the tutorial closes with the main window,
// and its "minimise" link, followed before it went, shows no emptied window.
TEST_F(ToolsCommandsTest, QuitClosesTheTutorialAndNothingShowsTheWindowAgain)
{
    WriteRegInt(QStringLiteral("Application"), QStringLiteral("ShowQickHelpNew"), 1);
    window->show();
    ASSERT_TRUE(WaitUntil([&] { return window->Form97() != nullptr; }));
    // A QPointer turns null when its object is deleted, so the later check can accept either a
    // deleted or a hidden tutorial without touching freed memory.
    QPointer<TForm97> tutorial = window->Form97();
    ASSERT_NE(tutorial, nullptr);
    ASSERT_TRUE(tutorial->isVisible());
    // Copies the callback out while the tutorial still exists, so it can be run after the quit, as
    // a link followed just before closing would run it.
    const std::function<void()> restore = tutorial->RestoreMainWindow;

    QAction* quit = window->findChild<QAction*>(QStringLiteral("Quit1"));
    ASSERT_NE(quit, nullptr);
    quit->trigger();
    // Quitting hides the window but the fixture still owns the object, so it can be asked for its
    // state here and again after restore().
    EXPECT_FALSE(window->isVisible());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(tutorial.isNull() || !tutorial->isVisible());

    // Calling an empty std::function throws, so the test stops here if the main window never set
    // the callback.
    ASSERT_TRUE(restore);
    restore();
    EXPECT_FALSE(window->isVisible());
}

// Uses a tutorial without a main window and puts counters in place of its two callbacks, so each
// link's effect can be told apart.
TEST_F(ToolsCommandsTest, TutorialLinksRunTheirCommandsInAnyLetterCase)
{
    WriteRegInt(QStringLiteral("Application"), QStringLiteral("ShowQickHelpNew"), 1);
    // Held by a raw pointer and not deleted by the test: it is left to close() and the deferred
    // deletion at the end, so nothing may use the form after that.
    auto* form = new TForm97;
    int restored = 0;
    int helpShown = 0;
    form->RestoreMainWindow = [&restored] { ++restored; };
    form->ShowHelpFile = [&helpShown] { ++helpShown; };
    form->show();
    // Our own page, with its title as the caption.
    EXPECT_EQ(form->Web->source(), TForm97::BuiltInPage());
    EXPECT_TRUE(form->Web->toPlainText().contains(QStringLiteral("Making an album")));
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Tutorial"));
    EXPECT_TRUE(form->Ck1->isChecked());

    LinkCatcher catcher;
    // Catches https links inside the test, so that no browser is started on the machine that runs
    // it.
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &catcher, "Open");
    form->WebBeforeNavigate2(QUrl(QStringLiteral("qzalbum:ShowHelpFile")));
    EXPECT_EQ(helpShown, 1);
    EXPECT_FALSE(form->isMinimized());
    form->WebBeforeNavigate2(QUrl(QStringLiteral("QZALBUM:MINQUICKHELPWINDOW")));
    EXPECT_TRUE(form->windowState() & Qt::WindowMinimized);
    EXPECT_EQ(restored, 1);
    form->WebBeforeNavigate2(QUrl(QStringLiteral("qzalbum:unknown")));
    // One help call and one restore make 2 so far; the sum stays at 2 only if the unknown command
    // ran neither callback.
    EXPECT_EQ(restored + helpShown, 2);
    // Other addresses go to the desktop; the page stays.
    form->WebBeforeNavigate2(QUrl(QStringLiteral("https://qzalbum.example.org/more")));
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    EXPECT_EQ(catcher.Opened, QList<QUrl>{QUrl(QStringLiteral("https://qzalbum.example.org/more"))});
    EXPECT_EQ(form->Web->source(), TForm97::BuiltInPage());

    // Unticked and closed: not shown at start any more.
    form->Ck1->setChecked(false);
    form->close();
    EXPECT_EQ(ReadRegInt(QStringLiteral("Application"), QStringLiteral("ShowQickHelpNew"), 1), 0);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The OpenGL switch on the driver list of the settings store.
class OpenGLSwitchTest : public ::testing::Test {
protected:
    // Clears the whole driver list beforehand too, so entries left by an earlier run or by the
    // program's own start cannot count as drivers here.
    void SetUp() override { Registry(RegRoot::HKEY_LOCAL_MACHINE).DeleteKey(OpenGLDriversKey); }
    void TearDown() override
    {
        Registry(RegRoot::HKEY_LOCAL_MACHINE).DeleteKey(OpenGLDriversKey);
        // The environment belongs to the whole process, so the variable would otherwise carry over
        // into later tests.
        qunsetenv("LIBGL_ALWAYS_SOFTWARE");
    }
    // A null string means "do not write this value", which differs from an empty one.
    // SetDriver("nodll", QString()) therefore makes a key without Dll. The ASSERT inside returns
    // only from this helper; the calling test goes on.
    static void SetDriver(const QString& name, const QString& dll, const QString& backup = QString())
    {
        Registry key(RegRoot::HKEY_LOCAL_MACHINE);
        ASSERT_TRUE(key.OpenKey(OpenGLDriversKey + QLatin1Char('\\') + name, true));
        if (!dll.isNull())
            key.WriteString(QStringLiteral("Dll"), dll);
        if (!backup.isNull())
            key.WriteString(QStringLiteral("QZ_BAK_DLL"), backup);
        key.WriteString(QStringLiteral("Other"), QStringLiteral("kept"));
    }
    // "Dll|QZ_BAK_DLL" of a driver, "-" for a missing value.
    static QString Driver(const QString& name)
    {
        Registry key(RegRoot::HKEY_LOCAL_MACHINE);
        if (!key.OpenKeyReadOnly(OpenGLDriversKey + QLatin1Char('\\') + name))
            return QStringLiteral("no key");
        // Keeps a missing value apart from an empty one: a driver with Dll libGL.so.1 and no
        // backup gives "libGL.so.1|-", while an empty backup would give "libGL.so.1|".
        auto value = [&key](const QString& v) {
            return key.ValueExists(v) ? key.ReadString(v) : QStringLiteral("-");
        };
        return value(QStringLiteral("Dll")) + QLatin1Char('|') + value(QStringLiteral("QZ_BAK_DLL"));
    }
};

// Takes one driver through disable, disable again, restore and restore again, to show that
// repeating either step neither stacks the suffix nor loses the backup.
TEST_F(OpenGLSwitchTest, DisableAndRestoreOnTheDriverList)
{
    SetDriver(QStringLiteral("ours"), QStringLiteral("libGL.so.1"));
    SetDriver(QStringLiteral("nodll"), QString());
    TForm78 form;
    {
        ScriptedMessages messages;
        form.Button1Click();
        form.Button1Click();
        // QStringList(2, text) is a list of two equal strings, one for each click.
        EXPECT_EQ(ShownTexts(messages), QStringList(2, QStringLiteral("OpenGL硬件加速已被禁用。")));
        EXPECT_EQ(messages.Shown[0].Icon, MsgIcon::Information);
    }
    // Twice disabled, one suffix; a driver without a library is left alone.
    EXPECT_EQ(Driver(QStringLiteral("ours")), QStringLiteral("libGL.so.1_DISABLE|libGL.so.1"));
    EXPECT_EQ(Driver(QStringLiteral("nodll")), QStringLiteral("-|-"));
    EXPECT_TRUE(OpenGLAccelerationDisabled());
    // Cleared first, so the "1" read below can only have been set by
    // ApplyOpenGLAccelerationSwitch.
    qunsetenv("LIBGL_ALWAYS_SOFTWARE");
    ApplyOpenGLAccelerationSwitch();
    EXPECT_EQ(qgetenv("LIBGL_ALWAYS_SOFTWARE"), QByteArray("1"));
    // Cleared again for the last check, which then shows that the call leaves the variable unset
    // once acceleration is restored.
    qunsetenv("LIBGL_ALWAYS_SOFTWARE");

    for (int round = 0; round < 2; ++round) {
        ScriptedMessages messages;
        // The first round turns "libGL.so.1_DISABLE|libGL.so.1" back into "libGL.so.1|-"; the
        // second finds no backup and must still report success and change nothing.
        form.Button2Click();
        EXPECT_EQ(ShownTexts(messages), QStringList{QStringLiteral("OpenGL硬件加速已恢复。")});
        // Restoring with nothing disabled changes nothing.
        EXPECT_EQ(Driver(QStringLiteral("ours")), QStringLiteral("libGL.so.1|-"));
        EXPECT_EQ(Driver(QStringLiteral("nodll")), QStringLiteral("-|-"));
    }
    EXPECT_FALSE(OpenGLAccelerationDisabled());
    ApplyOpenGLAccelerationSwitch();
    EXPECT_TRUE(qgetenv("LIBGL_ALWAYS_SOFTWARE").isEmpty());
}

// SetUp has emptied the driver list, so both buttons have nothing to work on and must report the
// same error.
TEST_F(OpenGLSwitchTest, NoDriverIsReportedAndTheProgramAddsItsOwn)
{
    TForm78 form;
    ScriptedMessages messages;
    form.Button1Click();
    form.Button2Click();
    EXPECT_EQ(ShownTexts(messages), QStringList(2, QStringLiteral("没找到OpenGL驱动程序。")));
    EXPECT_EQ(messages.Shown[0].Icon, MsgIcon::Error);
    // At start the program names the GL library it uses, once.
    EnsureOpenGLDriverKey();
    EXPECT_EQ(Driver(QStringLiteral("qzalbum")), QStringLiteral("libGL.so.1|-"));
    // Puts the program's own driver into the disabled state. The next call must leave it so, or
    // each start of the program would undo the user's choice.
    SetDriver(QStringLiteral("qzalbum"), QStringLiteral("libGL.so.1_DISABLE"), QStringLiteral("libGL.so.1"));
    EnsureOpenGLDriverKey();
    EXPECT_EQ(Driver(QStringLiteral("qzalbum")), QStringLiteral("libGL.so.1_DISABLE|libGL.so.1"));
}

// The temporary folder dialog over volumes of known free space.
class TempFolderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Without a stored TempPath the dialog begins with the default temporary folder, whatever
        // an earlier test saved.
        DeleteRegValue(QStringLiteral("Application"), QStringLiteral("TempPath"));
        dir = MakeTestDir(QStringLiteral("volumes"));
        QDir().mkpath(dir + QStringLiteral("/c"));
        QDir().mkpath(dir + QStringLiteral("/d"));
        // The LL suffix makes the product 64 bits wide; 10 times 1000000000 does not fit a 32-bit
        // int.
        volumeC = {dir + QStringLiteral("/c"), 10LL * 1000000000};
        volumeD = {dir + QStringLiteral("/d"), 50LL * 1000000000};
    }
    void TearDown() override { DeleteRegValue(QStringLiteral("Application"), QStringLiteral("TempPath")); }
    // Free space by volume; every other place (the temporary folders) lies on c.
    void UseVolumes(TForm83& form)
    {
        // The hook captures copies, so it keeps the numbers of this moment. A test that changes
        // volumeC or volumeD must call UseVolumes again for the form to see it.
        const FixedVolume c = volumeC;
        const FixedVolume d = volumeD;
        form.PathFree = [c, d](const QString& path) { return path.startsWith(d.Root) ? d.FreeBytes : c.FreeBytes; };
    }
    static QString Question(const QString& root)
    {
        return root + QStringLiteral(": Remaining space is relatively large, and whether to automatically create a "
                                     "folder under the disk as a temporary folder?");
    }
    QString dir;
    FixedVolume volumeC;
    FixedVolume volumeD;
};

// Covers three outcomes of the search: a refused volume followed by an accepted one, a volume
// where the folder cannot be made, and a temporary folder that is already in the best place.
TEST_F(TempFolderTest, SearchOffersTheVolumeWithMostFreeSpaceFirst)
{
    TForm83 form;
    UseVolumes(form);
    {
        // No to the best volume, yes to the next.
        ScriptedMessages messages;
        // Answers are used in the order queued. The volumes are passed as c, d but d has 50
        // billion bytes against 10, so this No goes to d and the Yes to c.
        messages.Queue(MsgResult::No);
        messages.Queue(MsgResult::Yes);
        form.SearchBestLocation({volumeC, volumeD});
        const QString folder = volumeC.Root + QStringLiteral("/qzalbum_tempfiles");
        EXPECT_EQ(ShownTexts(messages),
                  (QStringList{Question(volumeD.Root), Question(volumeC.Root),
                               QStringLiteral("Have created folders: ") + folder
                                   + QStringLiteral(", It is recommended to use the folder as a temporary file.")}));
        EXPECT_TRUE(QFileInfo(folder).isDir());
        EXPECT_EQ(form.Edit1->text(), folder + QLatin1Char('/'));
    }
    {
        // A volume where the folder cannot be made is reported and the search goes on.
        const FixedVolume broken{dir + QStringLiteral("/file-not-folder"), 90LL * 1000000000};
        // A plain file stands where the volume's folder should be, so creating a folder below it
        // fails whatever rights the user has. Its 90 billion bytes put it first in the search.
        ASSERT_TRUE(WriteTestFile(broken.Root, "x"));
        ScriptedMessages messages;
        // Nothing is queued, so the test counts on the default answer to a question being one that
        // goes on to create the folder.
        form.SearchBestLocation({volumeC, broken, volumeD});
        const QStringList texts = ShownTexts(messages);
        ASSERT_EQ(texts.size(), 4);
        EXPECT_EQ(texts[0], Question(broken.Root));
        EXPECT_EQ(texts[1], QStringLiteral("Create a folder: ") + broken.Root
                                + QStringLiteral("/qzalbum_tempfiles Failed! Click \"OK\" to continue to search for the "
                                                 "best location."));
        EXPECT_EQ(messages.Shown[1].Icon, MsgIcon::Error);
        EXPECT_EQ(texts[2], Question(volumeD.Root));
    }
    {
        // The temporary folder already lies on the best volume: it is recommended.
        volumeC.FreeBytes = 60LL * 1000000000;
        // Installs the hook again with c at 60 billion bytes. The temporary folder lies outside d,
        // so it counts as being on c, now ahead of d's 50 billion, and no question is asked.
        UseVolumes(form);
        ScriptedMessages messages;
        form.SearchBestLocation({volumeD, volumeC});
        QString temp;
        GetTempFolder(temp);
        EXPECT_EQ(ShownTexts(messages),
                  QStringList{QStringLiteral("Recommended best temporary folder location is: ") + temp});
        EXPECT_EQ(form.Edit1->text(), temp);
    }
}

TEST_F(TempFolderTest, SortPutsTheLargestFreeSpaceFirst)
{
    // b and d tie at 9 and must keep their incoming order, so the sort has to be stable: b 9, d 9,
    // e 7, a 5, c 1.
    QList<FixedVolume> volumes = {{QStringLiteral("a"), 5}, {QStringLiteral("b"), 9}, {QStringLiteral("c"), 1},
                                  {QStringLiteral("d"), 9}, {QStringLiteral("e"), 7}};
    SortVolumesByFree(volumes);
    QStringList order;
    for (const FixedVolume& v : volumes)
        order << v.Root;
    EXPECT_EQ(order, (QStringList{QStringLiteral("b"), QStringLiteral("d"), QStringLiteral("e"), QStringLiteral("a"),
                                  QStringLiteral("c")}));
    // The real list holds only volumes we can write to.
    for (const FixedVolume& v : ListFixedVolumes())
        EXPECT_GE(v.FreeBytes, 0) << v.Root.toStdString();
}

// The limit is 1000000000 bytes, not 1024 cubed: 999999999 is red and 1000000000 is not.
TEST_F(TempFolderTest, FreeSpaceLineTurnsRedBelowOneGigabyte)
{
    struct Case {
        std::int64_t Free;
        bool Red;
    };
    TForm83 form;
    // Taken from the form's own palette, so the test holds under any desktop theme.
    const QColor normal = form.palette().color(QPalette::WindowText);
    // Red and normal cases alternate on one form, so the colour and the bold font must also be
    // taken back, not only set.
    for (const Case c : {Case{999999999, true}, Case{1000000000, false}, Case{0, true}, Case{50LL * 1000000000, false}}) {
        SCOPED_TRACE(c.Free);
        form.PathFree = [c](const QString&) { return c.Free; };
        form.UpdateFreeSpace();
        QString expected = QStringLiteral("Folder disk space remaining: ") + FormatByteSize(c.Free);
        if (c.Red)
            expected += QStringLiteral(" , The remaining space is too small!");
        EXPECT_EQ(form.StaticText1->text(), expected);
        EXPECT_EQ(form.StaticText1->palette().color(QPalette::WindowText), c.Red ? QColor(Qt::red) : normal);
        EXPECT_EQ(form.StaticText1->font().bold(), c.Red);
    }
}

// Pressing OK closes the dialog as accepted even for a missing folder; what differs is whether
// TempPath is written.
TEST_F(TempFolderTest, OkStoresOnlyAFolderThatExists)
{
    {
        TForm83 form;
        QString temp;
        GetTempFolder(temp);
        EXPECT_EQ(form.Edit1->text(), temp);
        form.Edit1->setText(dir + QStringLiteral("/missing/"));
        form.BitBtn1Click();
        EXPECT_EQ(form.result(), QDialog::Accepted);
        // "none" is the default handed to the read, so getting it back shows that no value was
        // stored at all.
        EXPECT_EQ(ReadRegString(QStringLiteral("Application"), QStringLiteral("TempPath"), QStringLiteral("none")),
                  QStringLiteral("none"));
        form.Edit1->setText(volumeD.Root + QLatin1Char('/'));
        form.BitBtn1Click();
    }
    // A second dialog, made after the first is destroyed, can know the folder only from the
    // settings store.
    TForm83 again;
    EXPECT_EQ(again.Edit1->text(), volumeD.Root + QLatin1Char('/'));
}

TEST_F(ToolsCommandsTest, LowSpaceQuestionsOpenTheTemporaryFolderDialog)
{
    // The sound tools and the video export run the command the main window installs.
    ASSERT_TRUE(MainWindowTempFolderCommand());
    ScriptedDialogs dialogs;
    // The first pair of brackets fetches the installed command, the second runs it.
    MainWindowTempFolderCommand()();
    EXPECT_EQ(dialogs.Shown, QStringList{QStringLiteral("Temporary folder location")});
    // Destroying the main window must also withdraw the command, since a caller could otherwise
    // run it against a window that no longer exists.
    window.reset();
    EXPECT_FALSE(MainWindowTempFolderCommand());
}

// Belongs to this fixture because the page's Yes answer runs the command that the main window
// installs; the wizard alone has no such command.
TEST_F(ToolsCommandsTest, VideoExportLowSpaceYesOpensTheTemporaryFolderDialog)
{
    // The document and settings are declared before the wizard, so they are destroyed after it and
    // the pointers given to SetModel stay valid for its whole life.
    TEnhancedDocument doc;
    TWizardSettings settings;
    settings.ResetForMode(TWizardMode::Video, ProgramFolder());
    TForm21 wizard;
    wizard.SetModel(&doc, &settings);
    TWizardPageVideo& page = *wizard.VideoPage;
    // Reports 700000000 free bytes for any path, which brings up the low-space question whatever
    // the real disk holds.
    page.Export.FreeBytes = [](const QString&) { return std::int64_t(700000000); };
    // Picks no format, so a run that goes past the question does not wait at a menu.
    page.ChooseVideoFormat = [](QMenu*, const QPoint&) -> QAction* { return nullptr; };
    ScriptedMessages messages;
    messages.Queue(MsgResult::Yes);
    ScriptedDialogs dialogs;
    page.BitBtn67Click();  // "&Generate video..."
    ASSERT_FALSE(messages.Shown.isEmpty());
    EXPECT_TRUE(messages.Shown[0].Text.startsWith(
        QStringLiteral("The temporary folder where the remaining disk space is not large!")));
    EXPECT_EQ(dialogs.Shown, QStringList{QStringLiteral("Temporary folder location")});
}

TEST(InfoDialogsTest, RightClickCopiesExactlyTheAddressOtherClicksWriteMail)
{
    TForm88 form;
    form.show();
    LinkCatcher catcher;
    QDesktopServices::setUrlHandler(QStringLiteral("mailto"), &catcher, "Open");
    for (QLineEdit* edit : {form.Edit1, form.Edit2}) {
        // Puts a known text on the clipboard before each click, so an address left by the previous
        // box cannot pass for a fresh copy.
        QApplication::clipboard()->setText(QStringLiteral("before"));
        QTest::mouseClick(edit, Qt::RightButton, {}, QPoint(5, 5));
        EXPECT_EQ(QApplication::clipboard()->text(), edit->text());
        EXPECT_EQ(edit->selectedText(), edit->text());
        // With this policy the widget opens no context menu and gets the right button as an
        // ordinary mouse event, which leaves the click free for copying.
        EXPECT_EQ(edit->contextMenuPolicy(), Qt::PreventContextMenu);
    }
    EXPECT_TRUE(catcher.Opened.isEmpty());
    QTest::mouseClick(form.Edit2, Qt::LeftButton, {}, QPoint(5, 5));
    TForm9 about;
    about.show();
    QTest::mouseClick(about.Email1, Qt::LeftButton, {}, QPoint(2, 2));
    QDesktopServices::unsetUrlHandler(QStringLiteral("mailto"));
    // Both addresses go into one link, separated by a semicolon. The two left clicks, one in each
    // form, must each produce this same link.
    const QUrl mail(QStringLiteral("mailto:") + ContactEmail1 + QLatin1Char(';') + ContactEmail2);
    EXPECT_EQ(catcher.Opened, (QList<QUrl>{mail, mail}));
    EXPECT_EQ(about.Version1->text(), QStringLiteral("Ver: 6.5"));
}

// The band runs from x 40 to 636 and y 396 to 419, ends included; the cases test the last point
// inside and the first point outside on each side.
TEST(InfoDialogsTest, VideoPictureLinksToTheClipCutterOnlyInsideItsBand)
{
    struct Case {
        QPoint At;
        bool Opens;
    };
    TForm79 form;
    // The form is not shown yet, so isVisible() would be false for any child; isVisibleTo asks
    // whether the picture would appear along with the form.
    EXPECT_FALSE(form.Image2->isVisibleTo(&form));
    form.ShowInsertVideo();
    EXPECT_EQ(form.windowTitle(), QStringLiteral("In the album insert video"));
    form.show();
    EXPECT_TRUE(form.Image2->isVisible());
    EXPECT_FALSE(form.Image1->isVisible());
    for (const Case c : {Case{{100, 395}, false}, Case{{100, 396}, true}, Case{{100, 419}, true},
                         Case{{100, 420}, false}, Case{{39, 400}, false}, Case{{40, 400}, true},
                         Case{{636, 400}, true}, Case{{637, 400}, false}}) {
        SCOPED_TRACE(QStringLiteral("%1,%2").arg(c.At.x()).arg(c.At.y()).toStdString());
        int opened = 0;
        // Each case gets its own counter and a new hook, since the hook refers to a variable that
        // ends with the loop pass.
        form.OpenClipCutter = [&opened] { ++opened; };
        QTest::mouseClick(form.Image2, Qt::LeftButton, {}, c.At);
        EXPECT_EQ(opened, c.Opens ? 1 : 0);
        QTest::mouseMove(form.Image2, c.At);
        EXPECT_EQ(form.Image2->cursor().shape(), c.Opens ? Qt::PointingHandCursor : Qt::ArrowCursor);
    }
}

TEST_F(ToolsCommandsTest, MinimumFreeDiskSpaceTakesTheLeadingNumber)
{
    struct Case {
        const char* Answer;
        int Stored;
    };
    WriteRegInt(QStringLiteral("Application"), QStringLiteral("Min_DiskSize"), 30);
    // Digits are read from the very first character: "45MB" gives 45, while "abc" and " 12" give 0
    // because neither starts with a digit. A number too large for an int is held at 2147483647.
    for (const Case c : {Case{"30 MB", 30}, Case{"45MB", 45}, Case{"abc", 0}, Case{" 12", 0}, Case{"700", 700},
                         Case{"99999999999999", 2147483647}}) {
        SCOPED_TRACE(c.Answer);
        ScriptedDialogs dialogs;
        QString shownText;
        // Runs when the input box opens: it notes the text offered, types the answer and accepts.
        // The cast relies on the command opening a QInputDialog.
        dialogs.Queue([&shownText, c](QDialog& dialog) {
            auto& box = static_cast<QInputDialog&>(dialog);
            shownText = box.textValue();
            box.setTextValue(QString::fromUtf8(c.Answer));
            box.accept();
        });
        // The box must offer what the previous case stored, so the third case expects "45 MB".
        // Reading the value keeps the cases independent of their order.
        const int before = ReadRegInt(QStringLiteral("Application"), QStringLiteral("Min_DiskSize"), 30);
        window->N139->trigger();
        EXPECT_EQ(dialogs.Shown, QStringList{QStringLiteral("Settings to generate the video when free disk space minimum")});
        EXPECT_EQ(shownText, QString::number(before) + QStringLiteral(" MB"));
        EXPECT_EQ(ReadRegInt(QStringLiteral("Application"), QStringLiteral("Min_DiskSize"), 30), c.Stored);
        // Widened before multiplying: 30 gives 31457280 bytes, but 2147483647 times 1048576 would
        // overflow an int.
        EXPECT_EQ(MinDiskFreeBytes, static_cast<std::int64_t>(c.Stored) * 1048576);
    }
    // Cancel changes nothing.
    ScriptedDialogs dialogs;
    // No answer is queued for this dialog, so it ends unaccepted and the 2147483647 from the last
    // case must remain.
    window->N139Click();
    EXPECT_EQ(ReadRegInt(QStringLiteral("Application"), QStringLiteral("Min_DiskSize"), 30), 2147483647);
    WriteRegInt(QStringLiteral("Application"), QStringLiteral("Min_DiskSize"), 30);
}

TEST_F(ToolsCommandsTest, UpdateAndRunAsReportTheyAreNotAvailable)
{
    ScriptedMessages messages;
    window->ToolButton26->click();
    window->ToolButton31Click();
    EXPECT_EQ(ShownTexts(messages), QStringList(2, QStringLiteral("This function is not available on Linux.")));

    LinkCatcher catcher;
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &catcher, "Open");
    window->H2->trigger();
    window->N141->trigger();
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    // The list also fixes the order: H2 opens the product's address first, then N141 the lyrics
    // search.
    EXPECT_EQ(catcher.Opened, (QList<QUrl>{QUrl(ProductWebAddress), QUrl(LyricsSearchAddress)}));
}

TEST_F(ToolsCommandsTest, ActivatingTheWindowMaximisesIt)
{
    // The window system may apply the state some time after the request, so the test polls for it
    // instead of reading it once.
    const auto waitMaximised = [this] {
        return WaitUntil([this] { return bool(window->windowState() & Qt::WindowMaximized); });
    };
    window->show();
    window->activateWindow();
    EXPECT_TRUE(waitMaximised());
    // A new user's tutorial opens once the window is on screen; it is let
    // open first, so that it does not take the activation from the window below.
    EXPECT_TRUE(WaitUntil([this] { return window->Form97() && window->Form97()->isVisible(); }));
    // Restored from the taskbar (minimised, then normal) and activated again.
    window->setWindowState(Qt::WindowMinimized);
    window->setWindowState(Qt::WindowNoState);
    // Confirms the window has really left the maximised state; otherwise the final wait would
    // succeed without anything having happened.
    EXPECT_FALSE(window->windowState() & Qt::WindowMaximized);
    // Another window takes the activation first, so that activating the main window again is a
    // real change and not a request it already satisfies.
    auto* other = new QWidget;
    other->show();
    other->activateWindow();
    EXPECT_TRUE(WaitUntil([other] { return other->isActiveWindow(); }));
    window->activateWindow();
    EXPECT_TRUE(waitMaximised());
    // The checks above are EXPECTs, which do not leave the function, so this delete is reached
    // even when one of them fails.
    delete other;
}

} // namespace

#include "ToolsCommandsTest.moc"
