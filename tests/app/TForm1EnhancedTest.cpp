// The main window's enhanced program and screensaver commands.
#include "album/AlbumModel.h"
#include "album/AppState.h"
#include "app/TForm1.h"
#include "album/Settings.h"
#include "album/TForm97.h"
#include "enhanced/AlbumInfoHeader.h"
#include "enhanced/EnhancedDocument.h"
#include "dialogs/TForm85.h"
#include "dialogs/TForm90.h"
#include "wizard/TForm21.h"
#include "wizard/WizardPageVideo.h"
#include "enhanced/WizardSettings.h"
#include "enhanced/WizardWindowSize.h"
#include "platform/Bitmap.h"
#include "platform/Folders.h"
#include "platform/JpegImage.h"
#include "platform/MessageBox.h"
#include "platform/ModalDialog.h"
#include "platform/ScreenSize.h"
#include "sceneforms/TForm74.h"
#include "tests/TestSupport.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QRect>
#include <QSet>
#include <QSpinBox>
#include <QTest>

#include <gtest/gtest.h>

#include <array>
#include <memory>

namespace {

// Drives the real main window through its menu actions and checks the messages, dialogs, wizard
// state and generated packages that come out. SetUp resets the global album model, builds a TForm1
// and titles the album "Harbour days"; AddPhotos then fills the model. A test queues answers in
// ScriptedMessages and ScriptedDialogs before it triggers an action, because the modal dialogs run
// inside trigger() and their handlers are called from there. The handlers copy what they see into
// locals captured by reference, and the test compares those once trigger() returns. Generated
// packages are read back by running exe5.exe with --check.
class EnhancedCommandsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The model is global, so photos left by an earlier test would still be in it. It is
        // emptied before the window is built, so that the window starts from an empty album.
        NewAlbumModel();
        dir = MakeTestDir(QStringLiteral("enhanced-commands"));
        window = std::make_unique<TForm1>(QStringList{QStringLiteral("qzalbum")});
        QCoreApplication::processEvents();
        // The title is set after the window exists. Later tests look for this text as the wizard's
        // caption and in the output of the package check.
        AlbumHeader.Title.Set(QStringLiteral("Harbour days"));
    }
    void TearDown() override
    {
        // The window goes before the model is replaced, so it is not alive while the photos it
        // lists are taken away.
        window.reset();
        NewAlbumModel();
    }
    // Encodes the given number of JPEG pictures and appends them to the model, then has the window
    // rebuild its list. It expects an empty album, since the list must end up with exactly count
    // entries. It returns void because the ASSERT macros of gtest need that.
    void AddPhotos(int count)
    {
        for (int i = 0; i < count; ++i) {
            // Width and colour depend on the index, so the photos differ: three of them are 160,
            // 200 and 240 pixels wide with red values of 0, 20 and 40.
            QImage picture(160 + 40 * i, 120, QImage::Format_RGB888);
            picture.fill(QColor(20 * i, 100, 180));
            JpegImage jpeg;
            ASSERT_TRUE(jpeg.Encode(Bitmap::FromQImage(picture, PixelFormat::pf24bit), 90));
            TPhotoHeader1 photo;
            photo.Name.Set(QStringLiteral("p%1").arg(i));
            photo.Photo = jpeg.Bytes();
            photo.Width = picture.width();
            photo.Height = picture.height();
            ASSERT_GE(AppendPhoto(std::move(photo)), 0);
        }
        // Photos appended straight to the model are not yet in the window's list; this call brings
        // the list up to date, which the count below confirms.
        ASSERT_TRUE(window->UpdateZooms());
        ASSERT_EQ(window->LV2->count(), count);
    }

    QString dir;
    std::unique_ptr<TForm1> window;
};

// One menu command and what it should lead to. Tests walk the table and use Action in their
// failure texts to tell the cases apart.
struct CommandCase {
    const char* Action;      // one of the menu items that start the command
    TWizardMode Mode;
    // Differs from row to row, so a package written by one case cannot pass for the output of
    // another.
    const char* File;
    const char* OnePhotoText;
};

// Two menu items for each of the two modes. The refusal of a single photo is worded differently
// for programs and screensavers, so the expected text is held per row.
const CommandCase Commands[] = {
    {"EXE4", TWizardMode::Exe, "harbour.exe", "To build the album, you must add at least two photos in the photo list."},
    {"EXE14", TWizardMode::Exe, "harbour2.exe", "To build the album, you must add at least two photos in the photo list."},
    {"N72", TWizardMode::Screensaver, "harbour.scr", "You must add at least two photos in the photo list."},
    {"N89", TWizardMode::Screensaver, "harbour2.scr", "You must add at least two photos in the photo list."},
};

TEST_F(EnhancedCommandsTest, OnePhotoIsRefusedBeforeAWizardOpens)
{
    AddPhotos(1);
    for (const CommandCase& c : Commands) {
        auto* action = window->findChild<QAction*>(QLatin1String(c.Action));
        ASSERT_NE(action, nullptr) << c.Action;
        // Made afresh in each round, so the counts checked below belong to this command alone.
        ScriptedMessages messages;
        ScriptedDialogs dialogs;
        action->trigger();
        // Fatal on a mismatch, because the next lines index the first message.
        ASSERT_EQ(messages.Shown.size(), 1) << c.Action;
        EXPECT_EQ(messages.Shown[0].Text, QString::fromUtf8(c.OnePhotoText)) << c.Action;
        EXPECT_EQ(messages.Shown[0].Icon, MsgIcon::Error);
        // No dialog at all may have been shown, which proves that the photo count is tested before
        // the wizard is created.
        EXPECT_TRUE(dialogs.Shown.isEmpty()) << c.Action;
    }
}

// Generates a real package with each command and has the player check it. Two dialogs open per
// round: the wizard and, from within its generate step, the offer to convert the background video.
TEST_F(EnhancedCommandsTest, CommandsGivePackagesThePlayerReadsBack)
{
    AddPhotos(3);
    for (const CommandCase& c : Commands) {
        const QString target = dir + '/' + QLatin1String(c.File);
        ScriptedMessages messages;
        // A screensaver goes straight to the wizard without the custom scenes question, so it
        // needs one queued answer where a program needs two. An extra answer would shift the
        // replies that follow.
        const bool asksForScenes = c.Mode == TWizardMode::Exe;
        if (asksForScenes)
            messages.Queue(MsgResult::No);  // no custom scenes
        messages.Queue(MsgResult::No);  // not shown in the file manager
        ScriptedDialogs dialogs;
        // Video is a mode that no row of the table expects, so a handler that did not run cannot
        // leave a matching value behind.
        TWizardMode mode = TWizardMode::Video;
        QString caption;
        dialogs.Queue([&](QDialog& dialog) {
            auto* wizard = qobject_cast<TForm21*>(&dialog);
            ASSERT_NE(wizard, nullptr);
            mode = wizard->Mode();
            caption = wizard->Settings->Edit1;
            // Replaces the save dialog with a function that returns the target at once, so
            // generating needs no file dialog to be answered.
            wizard->ChooseSaveFile = [&target](const QString&, const QString&, const QString&) { return target; };
            wizard->ShowGeneratedFile = [](const QString&) { ADD_FAILURE() << "the answer was No"; };
            // Runs the whole generation before it returns. The conversion offer and the final
            // question are both answered during this call, while the wizard is still open.
            wizard->BitBtn55Click();
            wizard->reject();
        });
        // The wizard's default background is a video: its conversion is offered
        // and declined, so the package shows no background.
        dialogs.Queue([](QDialog& dialog) { dialog.reject(); });
        window->findChild<QAction*>(QLatin1String(c.Action))->trigger();

        // Checked before the second title is read. One dialog would mean that the wizard or the
        // conversion offer did not open.
        ASSERT_EQ(dialogs.Shown.size(), 2) << c.Action;
        EXPECT_EQ(dialogs.Shown[1], QStringLiteral("Convert to QZV format video")) << c.Action;
        EXPECT_EQ(mode, c.Mode) << c.Action;
        EXPECT_EQ(caption, QStringLiteral("Harbour days"));
        ASSERT_FALSE(messages.Shown.isEmpty()) << c.Action;
        // Comparing two booleans covers both modes: a program must begin with the scenes question,
        // and a screensaver must begin with some other message.
        EXPECT_EQ(messages.Shown[0].Text == QStringLiteral("Do you want to use custom scenes?"), asksForScenes)
            << c.Action;
        // The completion says the declined background was left out.
        const QString done = messages.Shown.back().Text;
        EXPECT_TRUE(done.startsWith(QStringLiteral("Left out, as its conversion was cancelled: the background (")))
            << done.toStdString();
        EXPECT_TRUE(done.endsWith(
            QStringLiteral("\nEnhanced album has been generated, Do you want to find the album file location?")))
            << c.Action;
        QByteArray out;
        // Exit code 0 means the player accepted the package. The output is collected as well, both
        // for the title check and to explain a failure.
        EXPECT_EQ(RunProgram(ProgramFolder() + QStringLiteral("exe5.exe"), {QStringLiteral("--check"), target}, &out), 0) << out.constData();
        EXPECT_TRUE(out.contains("Harbour days")) << out.constData();
    }
}

// Answers the next file dialog as the user does: typed is typed into its
// name box and accepted, or the dialog is cancelled when typed is empty;
// opened, when given, gets the folder it opened in.
void OnFileDialog(const QString& typed, QString* opened)
{
    // Only arranges the answer and returns, so it has to be called before the code that opens the
    // dialog. The lambda runs after this function has ended, hence it copies typed and the
    // pointer; the string behind opened must live until then.
    OnNextModalWidget(
        [opened, typed](QWidget* widget) {
            auto* dialog = qobject_cast<QFileDialog*>(widget);
            // Some other modal widget may come up first. It is left untouched, and false reports
            // that it was not the one waited for.
            if (!dialog)
                return false;
            // Recorded before the dialog is answered, so the folder is known for a cancelled
            // dialog too. The path is cleaned so that it can be compared as plain text.
            if (opened)
                *opened = QDir::cleanPath(dialog->directory().absolutePath());
            if (typed.isEmpty()) {
                dialog->reject();
            } else {
                // This is the object name of the name box in Qt's own file dialog. A native system
                // dialog has no such child widget.
                dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(typed);
                // accept() is protected in QFileDialog but public in QDialog, so the call goes
                // through the base class. It is virtual, so the file dialog's own version still
                // runs.
                static_cast<QDialog*>(dialog)->accept();  // as the Open or Save button does
            }
            return true;
        },
        ModalTries);
}

// An album the user opened is where its program is offered while no work was
// saved elsewhere, and a template saved on the way does not move it into the
// hidden templates folder.
TEST_F(EnhancedCommandsTest, AProgramIsOfferedBesideTheOpenedAlbumNotWhereTheTemplateWent)
{
    AddPhotos(3);
    const QString albums = dir + QStringLiteral("/albums");
    ASSERT_TRUE(QDir().mkpath(albums));
    const QString album = albums + QStringLiteral("/harbour.qzalbum");
    ASSERT_TRUE(window->SaveAlbumTofile(album));
    // Starting a new album and forgetting the save folders wipes the traces of the save above.
    // From here on, opening the file is what ties the album to its folder.
    ASSERT_TRUE(window->NewAlbum());
    ForgetSaveFolders();

    ScriptedMessages messages;
    // File, Open: the album's path typed into the open dialog.
    OnFileDialog(album, nullptr);
    ASSERT_TRUE(window->OpenCommand()) << ShownTexts(messages).join("; ").toStdString();
    // The new album had no photos, so three of them show that the file was really loaded.
    ASSERT_EQ(PhotoCount, 3);

    QString templetFolder, programFolder;
    ScriptedDialogs dialogs;
    dialogs.Queue([&](QDialog& dialog) {
        auto* wizard = qobject_cast<TForm21*>(&dialog);
        ASSERT_NE(wizard, nullptr);
        // Save Template, a name typed; then Generate EXE, cancelled.
        OnFileDialog(QStringLiteral("harbour"), &templetFolder);
        wizard->BitBtn53Click();
        // An empty name cancels the dialog. No program is written; the folder it was offered in is
        // all this step is after.
        OnFileDialog(QString(), &programFolder);
        wizard->BitBtn55Click();
        wizard->reject();
    });
    messages.Queue(MsgResult::No);  // no custom scenes
    window->findChild<QAction*>(QStringLiteral("EXE4"))->trigger();

    const QString templets = QDir::cleanPath(SettingsFolder + QStringLiteral("templet"));
    // Compared as standard strings so that gtest prints readable paths on a failure.
    EXPECT_EQ(templetFolder.toStdString(), templets.toStdString());
    EXPECT_TRUE(QFileInfo::exists(templets + QStringLiteral("/harbour.albumtemplet")));
    EXPECT_EQ(programFolder.toStdString(), QDir::cleanPath(albums).toStdString());
}

// Depth percentages stored by an earlier album, put back as they were when the test ends.
class StoredDepths {
public:
    // The percentages go in the order of DepthRegistryNames. As the tests use them, the first is
    // the background, the second the photo and the fourth the lyrics.
    explicit StoredDepths(const std::array<int, 5>& percents)
    {
        for (int i = 0; i < 5; ++i)
            WriteRegInt(QStringLiteral("Application"), QString::fromLatin1(DepthRegistryNames[i]),
                        percents[static_cast<size_t>(i)]);
    }
    // 100 percent leaves a depth at its base value, so a test that runs later does not inherit the
    // percentages of this one.
    ~StoredDepths()
    {
        for (const char* name : DepthRegistryNames)
            WriteRegInt(QStringLiteral("Application"), QString::fromLatin1(name), 100);
    }
};

// Opens the wizard on screens of several sizes and reads the depths and window size it starts
// with. The size is read twice, from the settings and from the spin boxes, because the two must
// agree.
TEST_F(EnhancedCommandsTest, TheWizardOpensWithTheStoredDepthsAndAWindowThatSuitsTheScreen)
{
    AddPhotos(3);
    // The depths are percentages of base values: 200 percent of -0.5 gives -1.0 for the
    // background, 50 percent of -1.3 gives -0.65 for the photo, and 300 percent of 0.1 gives 0.3
    // for the lyrics.
    const StoredDepths depths({200, 50, 100, 300, 100});
    struct Case { QSize Screen; MsgResult CustomScenes; QSize Window; };
    // The larger screens get a window some way below their own size, in 4:3 or 16:9. 1280x1024 is
    // neither shape and gets the 4:3 window of 960x720, while 800x600 is used in full.
    const Case cases[] = {
        {{1600, 1200}, MsgResult::No, {1280, 960}},
        {{1600, 1200}, MsgResult::Yes, {1280, 960}},   // the scene dialog cancelled
        {{1920, 1080}, MsgResult::No, {1600, 900}},
        {{1280, 1024}, MsgResult::No, {960, 720}},
        {{800, 600}, MsgResult::No, {800, 600}},
    };
    for (const Case& c : cases) {
        const ScriptedScreen screen(c.Screen);
        ScriptedMessages messages;
        messages.Queue(c.CustomScenes);
        ScriptedDialogs dialogs;
        float back = 0, photo = 0, lyrics = 0;
        QSize settingsSize, shownSize;
        dialogs.Queue([&](QDialog& dialog) {
            auto* wizard = qobject_cast<TForm21*>(&dialog);
            ASSERT_NE(wizard, nullptr);
            // The scene dialog opens from the event loop once the wizard is up, not before.
            // Turning the loop here lets it open and be cancelled, so the sizes read next are
            // those left after the cancel.
            for (int i = 0; i < 10; ++i)
                QCoreApplication::processEvents();
            back = wizard->Document->Back3DValue;
            photo = wizard->Document->Photo3DValue;
            lyrics = wizard->Document->Lrc3DValue;
            settingsSize = QSize(wizard->Settings->SpinEdit1, wizard->Settings->SpinEdit2);
            auto* width = wizard->findChild<QSpinBox*>(QStringLiteral("SpinEdit1"));
            auto* height = wizard->findChild<QSpinBox*>(QStringLiteral("SpinEdit2"));
            ASSERT_TRUE(width && height);
            shownSize = QSize(width->value(), height->value());
            wizard->reject();
        });
        // Used in the one case that answers Yes. In the others no such dialog opens and the answer
        // stays in the queue.
        dialogs.Queue([](QDialog& dialog) { dialog.reject(); });   // the scene combination dialog
        window->findChild<QAction*>(QStringLiteral("EXE4"))->trigger();
        const QString screenText = QStringLiteral("%1x%2").arg(c.Screen.width()).arg(c.Screen.height());
        EXPECT_EQ(settingsSize, c.Window) << screenText.toStdString();
        EXPECT_EQ(shownSize, c.Window) << screenText.toStdString();
        EXPECT_FLOAT_EQ(back, -1.0f);
        EXPECT_FLOAT_EQ(photo, -0.65f);
        EXPECT_FLOAT_EQ(lyrics, 0.3f);
    }
}

// Follows the depths from the stored percentages through the wizard into the generated program,
// where the package check prints them.
TEST_F(EnhancedCommandsTest, AProgramCarriesTheDepthsTheWizardOpenedWith)
{
    AddPhotos(3);
    struct Case { std::array<int, 5> Percents; const char* Line; };
    // The check prints depths in ten-thousandths, so -1.0 appears as -10000 and -0.65 as -6500.
    // With every percentage at 100 it prints the word base instead of numbers. The closing newline
    // in the expected text keeps 1300 from matching a longer number.
    const Case cases[] = {
        {{200, 50, 100, 300, 100}, "Stereo depths: -10000 -6500 15000 3000 1300\n"},
        {{100, 100, 100, 100, 100}, "Stereo depths: base\n"},
    };
    for (const Case& c : cases) {
        const StoredDepths depths(c.Percents);
        const QString target = dir + QStringLiteral("/deep.exe");
        // Both cases write the same file. Without the removal, a second generation that failed
        // would leave the first package to be checked.
        QFile::remove(target);
        ScriptedMessages messages;
        messages.Queue(MsgResult::No);   // no custom scenes
        messages.Queue(MsgResult::No);   // not shown in the file manager
        ScriptedDialogs dialogs;
        dialogs.Queue([&](QDialog& dialog) {
            auto* wizard = qobject_cast<TForm21*>(&dialog);
            ASSERT_NE(wizard, nullptr);
            wizard->ChooseSaveFile = [&target](const QString&, const QString&, const QString&) { return target; };
            wizard->ShowGeneratedFile = [](const QString&) {};
            // An empty result declines the conversion of the background video. No dialog opens for
            // it, so the wizard's handler is the only one queued.
            wizard->OfferVideoConversion = [](const QString&, const QString&, const QString&) { return QString(); };
            wizard->BitBtn55Click();
            wizard->reject();
        });
        window->findChild<QAction*>(QStringLiteral("EXE4"))->trigger();
        QByteArray out;
        ASSERT_EQ(RunProgram(ProgramFolder() + QStringLiteral("exe5.exe"), {QStringLiteral("--check"), target}, &out), 0)
            << out.constData();
        EXPECT_TRUE(out.contains(c.Line)) << out.constData();
    }
}

// Menu items that start the enhanced video command. The tests below expect the same behaviour from
// all three.
const char* const EnhancedVideoItems[] = {"N77", "N79", "N81"};

// Video uses the same wording as the program command for too few photos, and likewise stops before
// any dialog opens.
TEST_F(EnhancedCommandsTest, EnhancedVideoRefusesOnePhoto)
{
    AddPhotos(1);
    for (const char* item : EnhancedVideoItems) {
        auto* action = window->findChild<QAction*>(QLatin1String(item));
        ASSERT_NE(action, nullptr) << item;
        ScriptedMessages messages;
        ScriptedDialogs dialogs;
        action->trigger();
        ASSERT_EQ(messages.Shown.size(), 1) << item;
        EXPECT_EQ(messages.Shown[0].Text,
                  QStringLiteral("To build the album, you must add at least two photos in the photo list."));
        EXPECT_TRUE(dialogs.Shown.isEmpty()) << item;
    }
}

// A video without custom scenes asks for its aspect ratio before the wizard, so the handlers are
// queued in that order.
TEST_F(EnhancedCommandsTest, EnhancedVideoOpensTheWizardInVideoModeWithItsVideoPage)
{
    AddPhotos(3);
    for (const char* item : EnhancedVideoItems) {
        ScriptedMessages messages;
        messages.Queue(MsgResult::No);  // no custom scenes
        ScriptedDialogs dialogs;
        // Starts as a mode other than the expected one, so the check fails if the handler never
        // gets to set it.
        TWizardMode mode = TWizardMode::Exe;
        bool hasVideoPage = false;
        dialogs.Queue([](QDialog& dialog) { dialog.accept(); });   // the aspect ratio as proposed
        dialogs.Queue([&](QDialog& dialog) {
            auto* wizard = qobject_cast<TForm21*>(&dialog);
            ASSERT_NE(wizard, nullptr);
            mode = wizard->Mode();
            hasVideoPage = wizard->VideoPage != nullptr;
            wizard->reject();
        });
        window->findChild<QAction*>(QLatin1String(item))->trigger();
        ASSERT_EQ(dialogs.Shown.size(), 2) << item;
        EXPECT_EQ(mode, TWizardMode::Video) << item;
        EXPECT_TRUE(hasVideoPage) << item;
        ASSERT_EQ(messages.Shown.size(), 1) << item;
        EXPECT_EQ(messages.Shown[0].Text, QStringLiteral("Do you want to use custom scenes?"));
        EXPECT_EQ(messages.Shown[0].Buttons, MsgButtons::YesNo);
    }
}

// In each of its modes the wizard keeps one size, that of its largest page:
// walked with Next from its first page to its last, it neither grows nor
// shrinks, and the button that goes on stays where it was, so a second click
// lands where the first did (never on Previous).
TEST_F(EnhancedCommandsTest, TheWizardKeepsOneSizeFromPageToPageInEveryMode)
{
    AddPhotos(3);
    // One menu item for each wizard mode: program, screensaver and video.
    for (const char* action : {"EXE4", "N72", "N77"}) {
        SCOPED_TRACE(action);
        ScriptedMessages messages;
        messages.Queue(MsgResult::No);  // no custom scenes
        ScriptedDialogs dialogs;
        QList<int> pages;
        QList<QSize> sizes;
        QList<QRect> goesOn;
        // One handler serves both dialogs a round may show. It accepts whatever is not the wizard
        // and walks through the wizard when that comes, recording page number, size and button
        // position at each step.
        const auto walk = [&](QDialog& dialog) {
            auto* wizard = qobject_cast<TForm21*>(&dialog);
            if (!wizard) {
                dialog.accept();  // a video's aspect ratio, as proposed
                return;
            }
            ASSERT_TRUE(QTest::qWaitForWindowExposed(wizard));
            // The bound ends the walk if Next were to go round in circles; the check for repeated
            // pages then reports it.
            for (int step = 0; step < 20; ++step) {
                // A page change posts layout requests. They are delivered before anything is
                // measured, otherwise the size and button position could still be those of the
                // previous page.
                QCoreApplication::sendPostedEvents();
                QCoreApplication::processEvents();
                const int page = wizard->CurrentPage();
                QPushButton* next = wizard->GoesOn(page);
                ASSERT_NE(next, nullptr) << "page " << page;
                pages << page;
                sizes << wizard->size();
                // Leaves before the click, since pressing the last page's button would start
                // generating. That page has its size recorded but no button position, so goesOn
                // ends up one entry shorter than pages.
                if (!next->text().contains(QStringLiteral("Next")))
                    break;  // the last page's button generates
                // Measured relative to the wizard, so a move of the whole window on the screen
                // does not count as a move of the button.
                goesOn << QRect(next->mapTo(wizard, QPoint(0, 0)), next->size());
                QTest::mouseClick(next, Qt::LeftButton);
            }
            wizard->reject();
        };
        dialogs.Queue(walk);
        // Queued a second time for the video, where the aspect ratio dialog uses up the first. The
        // other two modes leave this one unused.
        dialogs.Queue(walk);
        window->findChild<QAction*>(QLatin1String(action))->trigger();
        // Guards the comparisons below, which would pass without checking anything if only one
        // page had been visited.
        ASSERT_GE(pages.size(), 10) << "the walk stopped early";
        EXPECT_EQ(pages.size(), QSet<int>(pages.begin(), pages.end()).size()) << "Next went back to a page";
        for (int i = 1; i < pages.size(); ++i)
            EXPECT_EQ(sizes[i], sizes[0]) << "page " << pages[i];
        for (int i = 1; i < goesOn.size(); ++i)
            EXPECT_EQ(goesOn[i], goesOn[0]) << "Next of page " << pages[i];
    }
}

// The question asked before the wizard shows comes up over the main window,
// where the user is, not at the corner of the screen.
TEST_F(EnhancedCommandsTest, TheCustomScenesQuestionComesUpOverTheMainWindow)
{
    AddPhotos(3);
    window->show();
    // The main window must be on screen and active first, or it would have no settled place for
    // the question to appear over.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    QWidget* over = nullptr;
    QRect place;
    // No ScriptedMessages here: the real message box has to appear, because its parent and
    // position are what the test examines.
    OnNextModalWidget(
        [&](QWidget* widget) {
            auto* box = qobject_cast<QMessageBox*>(widget);
            if (!box || box->text() != QStringLiteral("Do you want to use custom scenes?"))
                return false;
            // Read before the click, as the box is finished with once it has been answered.
            over = box->parentWidget();
            place = box->frameGeometry();
            QTest::mouseClick(box->button(QMessageBox::No), Qt::LeftButton);
            return true;
        },
        ModalTries);
    ScriptedDialogs dialogs;  // the wizard is closed as it opens
    window->findChild<QAction*>(QStringLiteral("EXE4"))->trigger();
    ASSERT_EQ(dialogs.Shown.size(), 1);
    EXPECT_EQ(over, window.get());
    // The centre is tested rather than the whole frame, so a box that reaches past the window's
    // edge still counts as lying over it.
    EXPECT_TRUE(window->frameGeometry().contains(place.center()));
}

// Answering Yes sets UseTemplet before the wizard opens and brings up the combination dialog on
// top of it. For a video, Yes also skips the separate aspect ratio question, which is why the
// first handler is the wizard's for N77 as well.
TEST_F(EnhancedCommandsTest, CustomScenesOpenTheCombinationDialogOnceTheWizardShows)
{
    AddPhotos(3);
    struct Case { const char* Action; MsgResult Answer; bool Combination; };
    for (const Case& c : {Case{"EXE4", MsgResult::Yes, true}, Case{"N77", MsgResult::Yes, true},
                          Case{"EXE13", MsgResult::No, false}}) {
        ScriptedMessages messages;
        messages.Queue(c.Answer);
        ScriptedDialogs dialogs;
        // Neither of the two expected values, so a wizard that did not open is noticed.
        int useTemplet = -1;
        dialogs.Queue([&](QDialog& dialog) {
            auto* wizard = qobject_cast<TForm21*>(&dialog);
            ASSERT_NE(wizard, nullptr);
            useTemplet = wizard->Document->UseTemplet;
            // Gives the combination dialog the chance to open while the wizard is still up. It is
            // answered by the second handler inside this loop, before the wizard is closed.
            for (int i = 0; i < 10; ++i)
                QCoreApplication::processEvents();
            wizard->reject();
        });
        dialogs.Queue([](QDialog& dialog) { dialog.reject(); });   // the combination dialog
        window->findChild<QAction*>(QLatin1String(c.Action))->trigger();
        EXPECT_EQ(useTemplet, c.Combination ? 1 : 0) << c.Action;
        // The wizard's own title is taken as found, so what is checked is how many dialogs opened
        // and the title of the second. If none opened, value(0) gives an empty string and the
        // one-entry list still differs from the empty one.
        const QStringList expected = c.Combination
            ? QStringList{dialogs.Shown.value(0), QStringLiteral("Custom scene combinations")}
            : QStringList{dialogs.Shown.value(0)};
        EXPECT_EQ(dialogs.Shown, expected) << c.Action;
    }
}

// Each of the three commands puts the open tutorial out of the wizard's way: minimised before the wizard shows, and
// not made the active window.
TEST_F(EnhancedCommandsTest, TheWizardMinimisesTheOpenTutorial)
{
    AddPhotos(3);
    window->show();
    window->H3->trigger();
    TForm97* tutorial = window->Form97();
    ASSERT_NE(tutorial, nullptr);
    for (const char* action : {"EXE4", "N72", "N77"}) {
        SCOPED_TRACE(action);
        // The round before left the tutorial minimised. It is restored so that this command has
        // something to minimise.
        tutorial->showNormal();
        ASSERT_FALSE(tutorial->isMinimized());
        // The user works in the main window, the tutorial open beside it.
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        ScriptedMessages messages;  // no custom scenes
        ScriptedDialogs dialogs;
        bool opened = false, minimised = false;
        const QWidget* active = nullptr;
        // A video asks for its aspect ratio first; that dialog is cancelled.
        const auto answer = [&](QDialog& dialog) {
            if (qobject_cast<TForm21*>(&dialog)) {
                opened = true;
                minimised = tutorial->isMinimized();
                active = QApplication::activeWindow();
            }
            dialog.reject();
        };
        dialogs.Queue(answer);
        dialogs.Queue(answer);
        window->findChild<QAction*>(QLatin1String(action))->trigger();
        // The values below keep their starting contents if the wizard did not open, so this is
        // checked first.
        ASSERT_TRUE(opened);
        EXPECT_TRUE(minimised);
        EXPECT_NE(active, tutorial);
        // The same object must still be there, so the tutorial was minimised and not closed or
        // created anew.
        EXPECT_EQ(window->Form97(), tutorial) << "the tutorial stays open";
    }
}

// The sizes the wizard opens with after the custom scenes question: the
// screen's default, the aspect ratio chosen in the scene combination, or
// (a video without scenes) the aspect ratio question's answer.
TEST_F(EnhancedCommandsTest, TheWindowAndVideoSizeFollowTheAspectRatioAnswered)
{
    AddPhotos(3);
    // NotAsked means that no dialog offers a ratio in that case; Closed means that one does and is
    // cancelled.
    enum class Aspect { NotAsked, FourByThree, Wide, Closed };
    struct Case {
        const char* Name;
        const char* Action;
        MsgResult CustomScenes;
        Aspect Answer;
        QSize Screen;
        bool Scale2160;
        // Window is the size in the wizard's settings and spin boxes; Reference is the size its
        // scenes are made for. They differ when a program's scenes fit the full screen but its
        // window is kept smaller.
        QSize Window, Reference;
        // Whether the wizard should regard the ratio as chosen by the user. A cancelled question
        // leaves it false.
        bool Chosen;
    };
    // A video's size comes from its line count and the ratio answered, not from the screen: 1080
    // lines at 4:3 give 1440x1080, and 2160 lines give 2880x2160 at 4:3 or 3840x2160 at 16:9. So a
    // 16:9 video on a 1280x1024 screen is still 1920x1080.
    const Case cases[] = {
        {"a program without scenes opens at the screen's size", "EXE4", MsgResult::No, Aspect::NotAsked,
         {1920, 1080}, false, {1600, 900}, {1600, 900}, false},
        {"a program of 16:9 scenes: the scenes for the screen, the window a size smaller", "EXE4", MsgResult::Yes,
         Aspect::Wide, {1920, 1080}, false, {1600, 900}, {1920, 1080}, true},
        {"a program of 4:3 scenes on a low screen", "EXE13", MsgResult::Yes, Aspect::FourByThree, {1366, 768}, false,
         {960, 720}, {960, 720}, true},
        {"a program whose scene combination is cancelled keeps the screen's size", "EXE4", MsgResult::Yes,
         Aspect::Closed, {1600, 1200}, false, {1280, 960}, {1280, 960}, false},
        {"a 4:3 video without scenes", "N77", MsgResult::No, Aspect::FourByThree, {1920, 1080}, false, {1440, 1080},
         {1440, 1080}, true},
        {"a 16:9 video without scenes", "N79", MsgResult::No, Aspect::Wide, {1280, 1024}, false, {1920, 1080},
         {1920, 1080}, true},
        {"a 16:9 video at 2160 lines", "N81", MsgResult::No, Aspect::Wide, {1920, 1080}, true, {3840, 2160},
         {3840, 2160}, true},
        {"a 4:3 video at 2160 lines", "N77", MsgResult::No, Aspect::FourByThree, {1920, 1080}, true, {2880, 2160},
         {2880, 2160}, true},
        {"a video whose aspect question is closed keeps the screen's size", "N77", MsgResult::No, Aspect::Closed,
         {1920, 1080}, false, {1600, 900}, {1600, 900}, false},
        {"a video of 4:3 scenes", "N77", MsgResult::Yes, Aspect::FourByThree, {1920, 1080}, false, {1440, 1080},
         {1440, 1080}, true},
    };
    // A global setting that the cases change, kept here so that it can be put back after the loop.
    const bool savedScale = ScaleFor2160P;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const ScriptedScreen screen(c.Screen);
        ScaleFor2160P = c.Scale2160;
        ScriptedMessages messages;
        messages.Queue(c.CustomScenes);
        ScriptedDialogs dialogs;
        const bool asked = c.Answer != Aspect::NotAsked;
        const bool sceneDialog = c.CustomScenes == MsgResult::Yes;
        bool proposedWide = false;
        // Answers either of the two dialogs that offer a ratio. They are different classes with
        // the same choice, so the caller passes in the buttons.
        const auto answerAspect = [&](QRadioButton* fourByThree, QRadioButton* wide, QPushButton* ok,
                                      QDialog& dialog) {
            // Taken before anything is clicked, since it is the dialog's own proposal that is
            // compared with the screen later.
            proposedWide = wide->isChecked();
            if (c.Answer == Aspect::Closed) {
                dialog.reject();
                return;
            }
            (c.Answer == Aspect::Wide ? wide : fourByThree)->setChecked(true);
            ok->click();
        };
        // Queued ahead of the wizard because this question opens before it. The combination dialog
        // opens on top of the wizard and is queued after it.
        if (asked && !sceneDialog)
            dialogs.Queue([&](QDialog& dialog) {
                // A cast to a reference throws if another dialog turns up, so the wrong dialog
                // cannot be answered by mistake.
                auto& aspect = dynamic_cast<TForm85&>(dialog);
                answerAspect(aspect.RadioButton1, aspect.RadioButton2, aspect.BitBtn1, dialog);
            });
        QSize windowSize, reference, shown;
        // Starts as the opposite of what is expected, so the comparison fails unless the wizard's
        // handler sets it.
        bool chosen = !c.Chosen;
        dialogs.Queue([&](QDialog& dialog) {
            auto* wizard = qobject_cast<TForm21*>(&dialog);
            ASSERT_NE(wizard, nullptr);
            // The scene combination opens once the wizard is on screen.
            for (int i = 0; i < 10; ++i)
                QCoreApplication::processEvents();
            windowSize = QSize(wizard->Settings->SpinEdit1, wizard->Settings->SpinEdit2);
            reference = QSize(wizard->SceneWindowWidth, wizard->SceneWindowHeight);
            chosen = wizard->AspectRatioChosen;
            auto* width = wizard->findChild<QSpinBox*>(QStringLiteral("SpinEdit1"));
            auto* height = wizard->findChild<QSpinBox*>(QStringLiteral("SpinEdit2"));
            ASSERT_TRUE(width && height);
            shown = QSize(width->value(), height->value());
            wizard->reject();
        });
        if (sceneDialog)
            dialogs.Queue([&](QDialog& dialog) {
                auto& combination = dynamic_cast<TForm74&>(dialog);
                answerAspect(combination.RadioButton1, combination.RadioButton2, combination.BitBtn1, dialog);
            });
        window->findChild<QAction*>(QLatin1String(c.Action))->trigger();
        EXPECT_EQ(windowSize, c.Window);
        EXPECT_EQ(shown, c.Window);
        EXPECT_EQ(reference, c.Reference);
        EXPECT_EQ(chosen, c.Chosen);
        // Each queued handler must have been used up. Otherwise a dialog that failed to open would
        // go unnoticed wherever the sizes happen to match.
        EXPECT_TRUE(dialogs.Answers.isEmpty()) << "a dialog expected did not open";
        if (asked && !sceneDialog) {
            ASSERT_FALSE(dialogs.Shown.isEmpty());
            EXPECT_EQ(dialogs.Shown[0], QStringLiteral("Please select the aspect ratio"));
        }
        if (asked)
            EXPECT_EQ(proposedWide, IsWideScreenRatio(c.Screen)) << "the proposal follows the screen";
        else
            EXPECT_EQ(dialogs.Shown.size(), 1);
    }
    ScaleFor2160P = savedScale;
}

// The anaglyph choices of the video page are offered on the generate page
// of a program and of a screensaver, and the player plays in the mode and at
// the depths chosen there.
TEST_F(EnhancedCommandsTest, AProgramPlaysInTheAnaglyphModeChosenOnItsGeneratePage)
{
    AddPhotos(3);
    struct Case {
        const char* Action;
        const char* Box;     // the box ticked; nullptr for none
        int BackPercent;     // the background's depth set through "3D setting"; 100 unchanged
        const char* Mode;    // what the package check prints
        const char* Depths;
    };
    // In the first row 150 percent of the base background depth of -5000 gives -7500, and the
    // other four numbers are the base values. Rows that leave the depths alone expect the word
    // base.
    const Case cases[] = {
        {"EXE4", "ChkBlue3D", 150, "Stereo mode: red-blue\n", "Stereo depths: -7500 -13000 15000 1000 1300\n"},
        {"EXE14", "ChkGreen3D", 100, "Stereo mode: red-green\n", "Stereo depths: base\n"},
        {"N72", "ChkYellow3D", 100, "Stereo mode: yellow-blue\n", "Stereo depths: base\n"},
        {"N89", nullptr, 100, "Stereo mode: none\n", "Stereo depths: base\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Action);
        // Renewed for each case, so the background depth set in the first does not carry over to
        // the next.
        const StoredDepths depths({100, 100, 100, 100, 100});
        // Decides the file extension and whether the custom scenes question needs an answer, as
        // screensavers do not ask it.
        const bool program = QByteArray(c.Action).startsWith("EXE");
        const QString target = dir + (program ? QStringLiteral("/stereo.exe") : QStringLiteral("/stereo.scr"));
        QFile::remove(target);
        ScriptedMessages messages;
        if (program)
            messages.Queue(MsgResult::No);   // no custom scenes
        messages.Queue(MsgResult::No);       // not shown in the file manager
        ScriptedDialogs dialogs;
        QStringList captions;
        bool onGeneratePage = false;
        dialogs.Queue([&](QDialog& dialog) {
            auto* wizard = qobject_cast<TForm21*>(&dialog);
            ASSERT_NE(wizard, nullptr);
            // Page 13 is the generate page. Searching below it, and not in the whole wizard, shows
            // that the controls sit on this page.
            QWidget* page = wizard->PageBody(13);
            onGeneratePage = true;
            for (const char* name : {"Image1", "ChkBlue3D", "ChkGreen3D", "ChkYellow3D", "Button17"})
                onGeneratePage = onGeneratePage && page->findChild<QWidget*>(QLatin1String(name));
            ASSERT_TRUE(onGeneratePage);
            for (const char* name : {"ChkBlue3D", "ChkGreen3D", "ChkYellow3D"})
                captions << page->findChild<QCheckBox*>(QLatin1String(name))->text();
            if (c.Box)
                page->findChild<QCheckBox*>(QLatin1String(c.Box))->click();
            // Opens the depth settings and waits for them, so the handler queued further down runs
            // inside this click. The new depth is therefore in place before generation starts.
            if (c.BackPercent != 100)
                page->findChild<QPushButton*>(QStringLiteral("Button17"))->click();
            wizard->ChooseSaveFile = [&target](const QString&, const QString&, const QString&) { return target; };
            wizard->ShowGeneratedFile = [](const QString&) {};
            wizard->OfferVideoConversion = [](const QString&, const QString&, const QString&) { return QString(); };
            wizard->BitBtn55Click();
            wizard->reject();
        });
        if (c.BackPercent != 100)
            dialogs.Queue([&](QDialog& dialog) {
                auto& settings = dynamic_cast<TForm90&>(dialog);
                // This spin box holds the background's percentage; its effect is seen in the first
                // of the printed depths.
                settings.SpinEdit[1]->setValue(c.BackPercent);
                settings.BitBtn1->click();
            });
        window->findChild<QAction*>(QLatin1String(c.Action))->trigger();
        EXPECT_TRUE(dialogs.Answers.isEmpty()) << "a dialog expected did not open";
        EXPECT_EQ(captions, (QStringList{"Red-blue 3D mode", "Red-green 3D mode", "Yellow-blue 3D mode"}));
        QByteArray out;
        ASSERT_EQ(RunProgram(ProgramFolder() + QStringLiteral("exe5.exe"), {QStringLiteral("--check"), target}, &out), 0)
            << out.constData();
        EXPECT_TRUE(out.contains(c.Mode)) << out.constData();
        EXPECT_TRUE(out.contains(c.Depths)) << out.constData();
    }
}

// A video keeps the anaglyph choices on its own page, named for a video.
TEST_F(EnhancedCommandsTest, AVideoKeepsTheAnaglyphChoicesOnItsVideoPage)
{
    AddPhotos(3);
    ScriptedMessages messages;
    messages.Queue(MsgResult::No);  // no custom scenes
    ScriptedDialogs dialogs;
    dialogs.Queue([](QDialog& dialog) { dialog.accept(); });   // the aspect ratio as proposed
    QString caption;
    // Both start opposite to what is expected, so neither check can pass if the wizard does not
    // open.
    bool onVideoPage = false, onGeneratePage = true;
    dialogs.Queue([&](QDialog& dialog) {
        auto* wizard = qobject_cast<TForm21*>(&dialog);
        ASSERT_NE(wizard, nullptr);
        // Page 14 is the video page and 13 the generate page. The same box name is looked for on
        // both, to show that it is on the one and absent from the other.
        auto* box = wizard->PageBody(14)->findChild<QCheckBox*>(QStringLiteral("ChkBlue3D"));
        onVideoPage = box != nullptr;
        onGeneratePage = wizard->PageBody(13)->findChild<QCheckBox*>(QStringLiteral("ChkBlue3D")) != nullptr;
        caption = box ? box->text() : QString();
        wizard->reject();
    });
    window->findChild<QAction*>(QStringLiteral("N77"))->trigger();
    EXPECT_TRUE(onVideoPage);
    EXPECT_FALSE(onGeneratePage);
    EXPECT_EQ(caption, QStringLiteral("Red-blue 3D video"));
}

} // namespace

namespace {

// Closing the main window while the video wizard is open ends the program:
// the temporary files the wizard made go with it.
TEST_F(EnhancedCommandsTest, ClosingTheMainWindowWithTheVideoWizardOpenRemovesItsTemporaryFiles)
{
    AddPhotos(3);
    ScriptedMessages messages;
    messages.Queue(MsgResult::No);  // no custom scenes
    ScriptedDialogs dialogs;
    QStringList madeWhileOpen;
    bool wizardClosed = false;
    dialogs.Queue([](QDialog& dialog) { dialog.accept(); });  // the aspect ratio as proposed
    dialogs.Queue([&](QDialog& dialog) {
        auto* wizard = qobject_cast<TForm21*>(&dialog);
        ASSERT_NE(wizard, nullptr);
        // The second ready-made layout draws the album's title into a picture of its own.
        dialogs.Queue([](QDialog& title) { title.accept(); });
        // Layouts are counted from zero, so 1 is the second. It is created to get at least one
        // real temporary file for the test to follow.
        wizard->CreateTemplet(1);
        for (const QString& file : TempFileList())
            if (QFileInfo(file).isFile())
                madeWhileOpen << file;
        // Closes the main window while the wizard is still running inside the menu command. The
        // wizard must be hidden when this returns, and that is read here because the handler still
        // has it at hand.
        window->close();
        wizardClosed = !wizard->isVisible();
    });
    window->findChild<QAction*>(QLatin1String(EnhancedVideoItems[0]))->trigger();
    // The aspect ratio question, the wizard and the title dialog.
    ASSERT_EQ(dialogs.Shown.size(), 3);
    // With no files recorded, the loop below would have nothing to check and the test would pass
    // for the wrong reason.
    ASSERT_FALSE(madeWhileOpen.isEmpty()) << "the title picture should be made";
    EXPECT_TRUE(wizardClosed);
    for (const QString& file : madeWhileOpen)
        EXPECT_FALSE(QFileInfo::exists(file)) << file.toStdString();
}

} // namespace
