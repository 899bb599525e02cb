/*
 * Drives the main window's commands that build an album into something else, and checks which
 * dialog each one opens or which message refuses it. A fixture builds a fresh window over the
 * global album data for each test and fills both with named photos. Since a command that opens a
 * modal dialog does not return until that dialog is closed, each such test starts a short timer
 * first; its handler runs inside the dialog's event loop, copies out what is to be checked and
 * rejects the dialog. Messages are recorded by ScriptedMessages objects, usually one per command,
 * so that their counts belong to that command alone.
 */
#include "album/AlbumModel.h"
#include "album/BalloonTip.h"
#include "album/Settings.h"
#include "platform/MessageBox.h"
#include "platform/ModalDialog.h"
#include "tests/slideshow/SlideshowTestAlbum.h"
#include "app/TForm1.h"
#include "slideshow/TForm8.h"
#include "flashwizard/TForm43.h"
#include "flashwizard/TForm56.h"
#include "album/TForm83.h"
#include "album/TForm97.h"
#include "tests/NoTutorialAtStart.h"
#include "tests/TestSupport.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QToolBar>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// The refusal shared by the program, screensaver, video, pan-and-zoom and template commands; the
// Flash commands checked below have texts of their own.
const QString TwoPhotosText = QStringLiteral("To build the album, you must add at least two photos in the photo list.");

// Holds the window under test and the two ways of driving it: AddPhotos for the data and Run for
// commands that open a TForm8. Commands that open another dialog need a timer of their own,
// because Run looks for that one class.
class GeneratorCommandsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The album lives in globals that outlast a test, so they are reset before the window is
        // built and its constructor meets an empty, unmodified album.
        NewAlbumModel();
        AlbumModified = false;
        window = std::make_unique<TForm1>(QStringList{QStringLiteral("qzalbum")});
        // Plenty of room for temporary files, whatever the machine has.
        window->TempPathFree = [](const QString&) { return std::int64_t(4000000000); };
    }
    void TearDown() override
    {
        // A test that stops at a failed assertion can leave a dropped menu open, so these are
        // hidden while the window that owns the pointers still exists.
        for (QMenu* menu : {window->PopupMenu3, window->PopupMenu8, window->PopupMenu5})
            menu->hide();
        // The window goes before the album is replaced, the reverse of SetUp, so no live window
        // stands over data that is being reset.
        window.reset();
        NewAlbumModel();
        AlbumModified = false;
    }

    // Puts the photos in both places a command may look: the album data and the rows of the
    // window's list. The rows are appended, so a second call keeps the earlier ones unless the
    // test clears LV2 itself.
    void AddPhotos(const QStringList& names)
    {
        MakeTestAlbum(QStringLiteral("Album"), names);
        for (const QString& name : names)
            window->LV2->addItem(name);
    }

    // Runs a command; whatever wizard it opens is looked at, then closed.
    // Returns how many wizards were opened.
    int Run(const std::function<void()>& command, const std::function<void(TForm8&)>& look = {})
    {
        // Stays 0 when the command refuses, since it then returns without a wizard for the timer
        // to find. A result of 1 also proves that no second wizard followed the first.
        int opened = 0;
        QTimer poll;
        poll.setInterval(10);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            // The cast gives null both when nothing is modal and when another kind of dialog is,
            // so only a TForm8 is counted and closed here.
            if (auto* wizard = qobject_cast<TForm8*>(QApplication::activeModalWidget())) {
                ++opened;
                if (look)
                    look(*wizard);
                // Rejecting ends the wizard's modal loop and lets the command return; it comes
                // after look, which needs the wizard still open.
                wizard->reject();
            }
        });
        // Must run before the command: once a wizard is open, control does not come back here
        // until the timer has closed it.
        poll.start();
        command();
        return opened;
    }

    // Held by pointer so that SetUp and TearDown can choose when it is built and destroyed
    // relative to the album globals.
    std::unique_ptr<TForm1> window;
};

// One photo is the largest count that must still be refused, so it tests the edge of the rule for
// each way into the three generators.
TEST_F(GeneratorCommandsTest, FewerThanTwoPhotosAreRefusedByEveryCommand)
{
    AddPhotos({QStringLiteral("Only")});
    TForm1& w = *window;
    // Some handlers are called with the button and again with a menu item as sender, because the
    // button's path drops a menu and the item's opens a wizard; the photo check has to cover both.
    const std::pair<const char*, std::function<void()>> commands[] = {
        {"EXE button", [&] { w.ToolButton16Click(); }},
        {"EXE item", [&] { w.EXE2Click(w.EXE2); }},
        {"screensaver button", [&] { w.ToolButton14Click(w.ToolButton14); }},
        {"screensaver item", [&] { w.ToolButton14Click(w.N73); }},
        {"video button", [&] { w.ToolButton15Click(w.ToolButton15); }},
        {"video menu item", [&] { w.ToolButton15Click(w.N78); }},
        {"list menu EXE", [&] { w.EXE10->trigger(); }},
        {"list menu screensaver", [&] { w.EXE12->trigger(); }},
        {"list menu video", [&] { w.N80->trigger(); }},
    };
    for (const auto& [name, command] : commands) {
        // A new recorder for each command, so that exactly one message is expected each time
        // rather than a growing total.
        ScriptedMessages messages;
        EXPECT_EQ(Run(command), 0) << name;
        ASSERT_EQ(messages.Shown.size(), 1) << name;
        EXPECT_EQ(messages.Shown[0].Text, TwoPhotosText) << name;
        EXPECT_EQ(messages.Shown[0].Icon, MsgIcon::Error) << name;
        // The refusal has to come before the menu drops, otherwise a button would show a menu
        // whose items are all refused.
        for (QMenu* menu : {w.PopupMenu3, w.PopupMenu8, w.PopupMenu5})
            EXPECT_FALSE(menu->isVisible()) << name;
    }
}

TEST_F(GeneratorCommandsTest, ButtonsDropTheirMenusAndItemsOpenTheWizardInItsMode)
{
    AddPhotos({QStringLiteral("One"), QStringLiteral("Two")});
    // Only the second photo gets a fixed effect. The wizard's list should then read as the random
    // label for the first and "Effect 37" for the second.
    Photos[1].Effect = 37;
    AlbumHeader.SecondsPerPhoto = 5;
    AlbumHeader.SetExitAfterPhotosFlag('1');
    TForm1& w = *window;
    ScriptedMessages messages;

    // With the button itself as sender the handler drops its menu and opens no wizard, so it can
    // be called without Run.
    w.ToolButton14Click(w.ToolButton14);
    EXPECT_TRUE(w.PopupMenu8->isVisible());
    w.PopupMenu8->hide();

    // What one command should produce. The tag is the wizard's mode: 0 for a program, 1 for a
    // screensaver, 2 for a video. The random label is kept per case because its first letter is
    // small in program mode and capital in the others.
    struct ModeCase {
        const char* name;
        std::function<void()> command;
        int tag;
        QString caption;
        QString random;
    };
    const ModeCase cases[] = {
        {"EXE", [&] { w.EXE7->trigger(); }, 0, QStringLiteral("Make EXE"), QStringLiteral("random")},
        {"screensaver", [&] { w.N88->trigger(); }, 1, QStringLiteral("Make Screensaver"), QStringLiteral("Random")},
        {"video", [&] { w.EXE5->trigger(); }, 2, QStringLiteral("Generating video"), QStringLiteral("Random")},
        // The photo list's menu opens the same wizards.
        {"list EXE", [&] { w.EXE10->trigger(); }, 0, QStringLiteral("Make EXE"), QStringLiteral("random")},
        {"list screensaver", [&] { w.EXE12->trigger(); }, 1, QStringLiteral("Make Screensaver"),
         QStringLiteral("Random")},
        {"list video", [&] { w.N80->trigger(); }, 2, QStringLiteral("Generating video"), QStringLiteral("Random")},
    };
    for (const ModeCase& c : cases) {
        // The start values match no case, so a wizard that was never looked at fails the checks
        // below instead of passing by chance.
        int tag = -1;
        QString caption;
        QStringList effects;
        bool exitAfterPhotos = false;
        int seconds = 0;
        QString lyricsGroup;
        EXPECT_EQ(Run(c.command,
                      [&](TForm8& wizard) {
                          tag = wizard.Tag;
                          caption = wizard.windowTitle();
                          // Column 1 holds the effect's name, with one top-level row for each
                          // photo in album order.
                          for (int i = 0; i < wizard.Lv1->topLevelItemCount(); ++i)
                              effects << wizard.Lv1->topLevelItem(i)->text(1);
                          exitAfterPhotos = wizard.CheckBox1->isChecked();
                          seconds = wizard.SpinEdit1->value();
                          lyricsGroup = wizard.GroupBox2->title();
                      }),
                  1)
            << c.name;
        EXPECT_EQ(tag, c.tag) << c.name;
        EXPECT_EQ(caption, c.caption) << c.name;
        EXPECT_EQ(effects, (QStringList{c.random, QStringLiteral("Effect 37")})) << c.name;
        // The album's flag is '1' in every case, yet the box is expected to be ticked in program
        // mode alone.
        EXPECT_EQ(exitAfterPhotos, c.tag == 0) << c.name;
        // The album says 5 seconds; program and screensaver take that over, while the video wizard
        // starts from its own 2.
        EXPECT_EQ(seconds, c.tag == 2 ? 2 : 5) << c.name;
        EXPECT_EQ(lyricsGroup == QStringLiteral("Synchronized lyrics"), c.tag == 2) << c.name;
    }
    EXPECT_TRUE(messages.Shown.isEmpty());
    // Cancelling leaves the album's settings as they were.
    EXPECT_EQ(AlbumHeader.SecondsPerPhoto, 5);
}

} // namespace

// The slideshow wizards keep their settings in the album. Generating with
// the settings as the wizard opened them (its own start values for a video,
// what it takes from its last run rather than from the album) is no change
// of the user's: the album stays unmodified, and closing asks nothing. A
// setting the user changed marks it modified.
TEST_F(GeneratorCommandsTest, GeneratingWithTheSettingsAsOpenedLeavesTheAlbumUnmodified)
{
    AddPhotos({QStringLiteral("One"), QStringLiteral("Two")});
    // As a program made earlier left them: 5 s a photo, names shown.
    AlbumHeader.SecondsPerPhoto = 5;
    AlbumHeader.ShowPhotoNames = 1;
    AlbumHeader.ShowDescriptions = 0;
    // A copy by value, put back before each case, so that settings stored by one wizard's run
    // cannot become the starting point of the next.
    const TAlbumHeader saved = AlbumHeader;
    TForm1& w = *window;
    struct Case {
        const char* name;
        QAction* command;
        // Serves both as the instruction to alter a setting and as the expected value of
        // AlbumModified afterwards.
        bool userChanges;
    };
    const Case cases[] = {
        {"program", w.EXE7, false},     {"program, seconds changed", w.EXE7, true},
        {"screensaver", w.N88, false},  {"screensaver, seconds changed", w.N88, true},
        {"video", w.EXE5, false},       {"video, seconds changed", w.EXE5, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AlbumHeader = saved;
        AlbumModified = false;
        ScriptedMessages messages;
        bool generated = false;
        EXPECT_EQ(Run([&] { c.command->trigger(); },
                      [&](TForm8& wizard) {
                          // The change is relative to what the wizard opened with. A video wizard
                          // opening at 2, as in the modes test, goes to 5, which equals the
                          // album's own number and must still count as the user's change.
                          if (c.userChanges)
                              wizard.SpinEdit1->setValue(wizard.SpinEdit1->value() + 3);
                          // The user then steps back from the save dialog or the format menu.
                          wizard.ChooseSaveFile = [](const QString&, const QString&) { return QString(); };
                          // A null action stands for a format menu closed without a choice, just
                          // as the empty file name stands for a cancelled save dialog. Neither
                          // stub waits for input, so the click on the generate button can return.
                          wizard.ChooseVideoFormat = [](QMenu*, const QPoint&) { return nullptr; };
                          // Steps forward until the button is no longer visible on the last page;
                          // the limit of 10 keeps a wizard that never gets there from looping for
                          // ever.
                          for (int page = 0; page < 10 && wizard.BitBtn4->isVisible(); ++page)
                              QTest::mouseClick(wizard.BitBtn4, Qt::LeftButton);
                          QPushButton* generate = wizard.Tag == 2 ? wizard.BitBtn9 : wizard.BitBtn5;
                          // A failed assertion here leaves only the callback, not the test. Run
                          // then still closes the wizard, and generated stays false for the check
                          // after it.
                          ASSERT_TRUE(generate->isVisible());
                          QTest::mouseClick(generate, Qt::LeftButton);
                          generated = true;
                      }),
                  1);
        EXPECT_TRUE(generated);
        EXPECT_EQ(AlbumModified, c.userChanges);
        EXPECT_TRUE(messages.Shown.isEmpty()) << ShownTexts(messages).join(" | ").toStdString();
    }
}

TEST_F(GeneratorCommandsTest, PanZoomFlashAndSpotCommands)
{
    // The pan-and-zoom item is hidden; the Flash and game items are in their menus.
    EXPECT_FALSE(window->N47->isVisible());
    EXPECT_TRUE(window->PopupMenu9->actions().contains(window->Flash3));
    EXPECT_TRUE(window->PopupMenu4->actions().contains(window->N43));
    EXPECT_TRUE(window->Generate1->actions().contains(window->N53));

    struct FlashCase { int photos; const char* message; };
    // The two rounds show the order of the checks: with one photo the count is reported, and only
    // with two does the missing plug-in come up.
    for (const auto c : {FlashCase{1, "要生成Flash影片，必须在相片列表中添加至少两幅相片。"},
                         {2, "未找到Flash插件，请重新安装完整的《Quorvel Zeviz Udova Vavud》！"}}) {
        // Without clearing, the second round would list a, a and b, since AddPhotos appends.
        window->LV2->clear();
        AddPhotos(c.photos == 1 ? QStringList{"a"} : QStringList{"a", "b"});
        ScriptedMessages messages;
        window->ToolButton24Click();
        ASSERT_EQ(messages.Shown.size(), 1) << c.photos;
        EXPECT_EQ(messages.Shown[0].Text, QString::fromUtf8(c.message));
        EXPECT_EQ(messages.Shown[0].Icon, MsgIcon::Error);
    }
    // The pan-and-zoom command needs two photos.
    window->LV2->clear();
    AddPhotos({"a"});
    ScriptedMessages messages;
    // Called directly because its menu item is hidden.
    window->N47Click();
    ASSERT_EQ(messages.Shown.size(), 1);
    EXPECT_EQ(messages.Shown[0].Text, TwoPhotosText);
}

namespace {

// The enhanced Flash command: refused below two photos, else the Flash
// wizard with the album's title.
TEST_F(GeneratorCommandsTest, TheFlashCommandOpensTheFlashWizardWithTheTitle)
{
    AddPhotos({QStringLiteral("Only")});
    TForm1& w = *window;
    {
        // The block ends this recorder before the one for the accepted command is made.
        ScriptedMessages messages;
        w.Flash4->trigger();
        ASSERT_EQ(messages.Shown.size(), 1);
        EXPECT_EQ(messages.Shown[0].Text, QStringLiteral("要生成Flash，必须在相片列表中添加至少两幅相片。"));
        EXPECT_EQ(messages.Shown[0].Icon, MsgIcon::Error);
    }
    // The row "Only" is still in the list, which now has three rows; the command needs at least
    // two, so that does not matter.
    AddPhotos({QStringLiteral("One"), QStringLiteral("Two")});
    int opened = 0;
    QString title;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        // Run cannot be used here, as it waits for a TForm8 and would leave this wizard open.
        if (auto* wizard = qobject_cast<TForm43*>(QApplication::activeModalWidget())) {
            ++opened;
            title = wizard->Edit1->text();
            wizard->reject();
        }
    });
    poll.start();
    ScriptedMessages messages;
    w.Flash6->trigger();
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(title, AlbumHeader.Title.Get());
}

// Building with templates puts the open tutorial out of the way first.
TEST_F(GeneratorCommandsTest, BuildingWithTemplatesMinimisesTheTutorial)
{
    AddPhotos({QStringLiteral("One"), QStringLiteral("Two")});
    window->H3->trigger();
    TForm97* tutorial = window->Form97();
    ASSERT_NE(tutorial, nullptr);
    bool minimisedWhenOpen = false;
    int opened = 0;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (auto* chooser = qobject_cast<TForm56*>(QApplication::activeModalWidget())) {
            ++opened;
            // Read while the chooser is open. Checking after the command returned would not show
            // that the tutorial was minimised first.
            minimisedWhenOpen = tutorial->isMinimized();
            chooser->reject();
        }
    });
    poll.start();
    ScriptedMessages messages;
    window->N104->trigger();
    EXPECT_EQ(opened, 1);
    EXPECT_TRUE(minimisedWhenOpen);
}

// The tool bar's "Build" button opens the template chooser at a size that
// shows every entry, with the entry that looks current chosen: Enter takes
// it (the custom scenes ask which kind of album) instead of asking for a
// template.
TEST_F(GeneratorCommandsTest, TheBuildButtonOpensTheChooserWithEveryEntryInSightAndTheFirstChosen)
{
    AddPhotos({QStringLiteral("One"), QStringLiteral("Two")});
    // As the program shows it: filling the screen (no tutorial beside it,
    // for this test only).
    NoTutorialAtStart noTutorial;
    window->showMaximized();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    // Delivers the pending layout requests at once, so the buttons have their final places before
    // one is looked up and clicked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QToolButton* build = nullptr;
    for (QToolButton* button : window->ToolBar1->findChildren<QToolButton*>())
        if (button->isVisible() && button->text() == QStringLiteral("Build"))
            build = button;
    ASSERT_NE(build, nullptr) << "no \"Build\" button on the tool bar";

    ScriptedMessages messages;
    bool looked = false;
    QString asked;  // the title of the dialog Enter opened
    // Enter may open a second modal dialog from inside the key press, which then does not return
    // until that dialog is closed. This timer notes the dialog's title and rejects it.
    QTimer albumType;
    albumType.setInterval(10);
    QObject::connect(&albumType, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal && !qobject_cast<TForm56*>(modal)) {
            asked = modal->windowTitle();
            static_cast<QDialog*>(modal)->reject();
        }
    });
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* chooser = qobject_cast<TForm56*>(QApplication::activeModalWidget());
        if (!chooser)
            return;
        // The waits below run the event loop, where a timer still ticking would enter this handler
        // again for the same chooser.
        poll.stop();
        looked = true;
        ASSERT_TRUE(QTest::qWaitForWindowExposed(chooser));
        // Enter goes to the focus widget of the active window, so the chooser must be active
        // first. If it never is, it is closed here, because the stopped timer will not do it.
        if (!WaitUntil([&] { return QApplication::activeWindow() == chooser; })) {
            chooser->reject();
            FAIL() << "the chooser did not get the keys";
        }
        QListWidget* list = chooser->Lv1;
        ASSERT_GE(list->count(), 6);
        // Item rectangles are in viewport coordinates, so an entry cut off at an edge or needing a
        // scroll fails the containment check.
        const QRect view = list->viewport()->rect();
        for (int i = 0; i < list->count(); ++i)
            EXPECT_TRUE(view.contains(list->visualItemRect(list->item(i))))
                << list->item(i)->text().toStdString() << " is out of sight";
        ASSERT_NE(list->currentItem(), nullptr);
        EXPECT_EQ(list->currentItem(), list->item(0));
        EXPECT_TRUE(list->currentItem()->isSelected());
        EXPECT_EQ(list->currentItem()->text(), QStringLiteral("Custom scene combinations (recommended)"));
        // Runs only around the key press, when a modal dialog other than the chooser is expected.
        albumType.start();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        albumType.stop();
        chooser->reject();
    });
    poll.start();
    // Does not return until the handler above has closed the chooser, so the results can be
    // checked straight after.
    QTest::mouseClick(build, Qt::LeftButton);
    EXPECT_TRUE(looked) << "no chooser opened";
    for (const ShownMessage& shown : messages.Shown)
        EXPECT_NE(shown.Text, QStringLiteral("Please select a template."));
    // The custom scenes ask which kind of album to build.
    EXPECT_EQ(asked, QStringLiteral("Please select the type of album"));
}

} // namespace

namespace {

// Each kind's template command opens the chooser on that kind's page, after
// the photo check; the Flash button's menu also offers the enhanced movie.
TEST_F(GeneratorCommandsTest, TemplateCommandsOpenTheChooserOnTheirKindsPage)
{
    TForm1& w = *window;
    struct Case {
        QAction* action;
        QMenu* menu;  // where the command stands
        int page;
    };
    // The expected page numbers are indexes into the chooser's PageControl1; the general command
    // N104 opens page 0, and page 4 has no command in this table.
    const Case cases[] = {{w.EXE15, w.PopupMenu3, 1}, {w.N99, w.PopupMenu5, 2},
                          {w.Flash9, w.Generate1, 3}, {w.N101, w.PopupMenu8, 5},
                          {w.N104, w.Generate1, 0}};
    AddPhotos({QStringLiteral("Only")});
    for (const Case& c : cases) {
        ASSERT_NE(c.action, nullptr);
        EXPECT_TRUE(c.menu->actions().contains(c.action)) << c.action->objectName().toStdString();
        ScriptedMessages messages;
        c.action->trigger();
        ASSERT_EQ(messages.Shown.size(), 1) << c.action->objectName().toStdString();
        EXPECT_EQ(messages.Shown[0].Text, TwoPhotosText);
    }
    // Adds to the one row already there, and the same commands are now expected to pass the photo
    // check.
    AddPhotos({QStringLiteral("One"), QStringLiteral("Two")});
    for (const Case& c : cases) {
        // A page of -1 is no real index here, so a chooser that never opened cannot match any
        // case.
        int opened = 0, page = -1;
        QTimer poll;
        poll.setInterval(10);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (auto* chooser = qobject_cast<TForm56*>(QApplication::activeModalWidget())) {
                ++opened;
                page = chooser->PageControl1->currentIndex();
                chooser->reject();
            }
        });
        poll.start();
        ScriptedMessages messages;  // a low temporary folder may ask
        c.action->trigger();
        EXPECT_EQ(opened, 1) << c.action->objectName().toStdString();
        EXPECT_EQ(page, c.page) << c.action->objectName().toStdString();
    }

    ASSERT_NE(w.Flash8, nullptr);
    // This item opens the Flash wizard rather than the chooser, so it is checked apart from the
    // table with a timer that looks for a TForm43.
    EXPECT_TRUE(w.PopupMenu9->actions().contains(w.Flash8));
    int wizards = 0;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (auto* wizard = qobject_cast<TForm43*>(QApplication::activeModalWidget())) {
            ++wizards;
            wizard->reject();
        }
    });
    poll.start();
    ScriptedMessages messages;
    w.Flash8->trigger();
    EXPECT_EQ(wizards, 1);
}

// "Yes" to the chooser's question about a nearly full temporary folder opens
// the main window's temporary-folder dialog; "No" opens nothing.
TEST_F(GeneratorCommandsTest, YesToALowTemporaryFolderOpensTheTemporaryFolderDialog)
{
    AddPhotos({QStringLiteral("One"), QStringLiteral("Two")});
    // Replaces the fixture's 4000000000 with 300000000, low enough for the chooser to ask about
    // the folder.
    window->TempPathFree = [](const QString&) { return std::int64_t(300000000); };
    for (const MsgResult answer : {MsgResult::Yes, MsgResult::No}) {
        int folderDialogs = 0, choosers = 0;
        ScriptedMessages messages;
        // The answer under test is queued first, ahead of the spare No answers, so it meets the
        // first question.
        messages.Queue(answer);
        for (int i = 0; i < 5; ++i)
            messages.Queue(MsgResult::No);  // asked again when the chooser is active again
        // Not valid until started, which marks the first sight of the chooser: it is counted once
        // although the timer finds it every 10 ms, and its age is measured from then.
        QElapsedTimer shown;
        QTimer poll;
        poll.setInterval(10);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            // While the folder dialog is open it is the active modal widget, so it is closed
            // first. A later tick finds the chooser again, sees folderDialogs above 0 and closes
            // that too.
            if (auto* folder = qobject_cast<TForm83*>(modal)) {
                ++folderDialogs;
                folder->reject();
            } else if (auto* chooser = qobject_cast<TForm56*>(modal)) {
                if (!shown.isValid()) {
                    ++choosers;
                    shown.start();
                }
                // Closed once the question was answered, or at the tests' limit.
                if (folderDialogs > 0 || (answer == MsgResult::No && !messages.Shown.isEmpty())
                    || shown.elapsed() > WaitLimitMs)
                    chooser->reject();
            }
        });
        poll.start();
        window->Flash9->trigger();
        EXPECT_EQ(choosers, 1);
        ASSERT_FALSE(messages.Shown.isEmpty());
        EXPECT_TRUE(messages.Shown[0].Text.startsWith(QStringLiteral("The temporary folder where the remaining disk space")))
            << messages.Shown[0].Text.toStdString();
        // For No, the chooser is closed as soon as a message has been recorded, and the count must
        // still be 0.
        EXPECT_EQ(folderDialogs, answer == MsgResult::Yes ? 1 : 0);
    }
}

} // namespace
