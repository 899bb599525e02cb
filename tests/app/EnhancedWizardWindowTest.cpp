// The enhanced wizards in a real window under a window manager, opened from
// the main window's menu as the user opens them: pressing Next from page to
// page, through the pages with live GL previews, and opening the step wizard
// from the embellishment page, never makes a window's native window anew, so
// the wizard stays where the window manager placed it and its buttons stay
// under the pointer.
#include "album/AlbumModel.h"
#include "app/TForm1.h"
#include "dialogs/TForm53.h"
#include "dialogs/TForm85.h"
#include "gl/QtWidgetTarget.h"
#include "platform/MessageBox.h"
#include "platform/ModalDialog.h"
#include "tests/NoTutorialAtStart.h"
#include "tests/TestSupport.h"
#include "tests/enhanced/AlbumPhotoFixtures.h"
#include "wizard/TForm21.h"
#include "wizard/WizardPageSprinkles.h"

#include <QAction>
#include <QApplication>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

// True once a GL preview of window is on screen with its context made.
bool PreviewShown(const QWidget& window)
{
    for (const QtWidgetTarget* target : window.findChildren<QtWidgetTarget*>())
        if (target->isVisible() && target->IsValid())
            return true;
    return false;
}

class EnhancedWizardWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(wm.Start()) << "the window manager did not start";
        NewAlbumModel();
        window = std::make_unique<TForm1>(QStringList{QStringLiteral("qzalbum")});
        for (int i = 0; i < 3; ++i)
            ASSERT_GE(AppendPhoto(SolidAlbumPhoto(160, 120, QColor(40 * i, 100, 180), QStringLiteral("p%1").arg(i))), 0);
        ASSERT_TRUE(window->UpdateZooms());
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get(), WaitLimitMs));
    }
    void TearDown() override
    {
        window.reset();
        NewAlbumModel();
    }

    TestWindowManager wm;
    // The main window is the one to come up active before the menu is used.
    NoTutorialAtStart noTutorial;
    std::unique_ptr<TForm1> window;
};

struct WalkCase {
    const char* Name;
    const char* Action;   // the main window's menu item
    bool AsksAspect;      // the video asks for its aspect ratio first
};

TEST_F(EnhancedWizardWindow, NextAndTheStepWizardKeepTheNativeWindowAndItsPlace)
{
    const WalkCase cases[] = {
        {"enhanced album EXE", "EXE13", false},
        {"enhanced screensaver", "N74", false},
        {"enhanced video", "N79", true},
    };
    for (const WalkCase& c : cases) {
        SCOPED_TRACE(c.Name);
        NativeWindowLog log;
        ScriptedMessages messages;
        messages.Queue(MsgResult::No);  // no custom scenes
        ScriptedDialogs dialogs;
        if (c.AsksAspect)
            dialogs.Queue([](QDialog& dialog) { dynamic_cast<TForm85&>(dialog).BitBtn1->click(); });
        bool walked = false, previewSeen = false, stepsSeen = false;
        QList<int> pages;
        dialogs.Queue([&](QDialog& dialog) {
            auto* wizard = qobject_cast<TForm21*>(&dialog);
            ASSERT_NE(wizard, nullptr);
            ASSERT_TRUE(QTest::qWaitForWindowActive(wizard, WaitLimitMs));
            const WId id = wizard->winId();
            const QPoint place = wizard->geometry().topLeft();
            // Next, page by page, up to the embellishment page.
            while (wizard->CurrentPage() != 11) {
                const int page = wizard->CurrentPage();
                pages << page;
                ASSERT_LT(pages.size(), 12) << "the embellishment page did not come";
                QPushButton* next = wizard->NextButton(page);
                ASSERT_NE(next, nullptr) << page;
                QTest::mouseClick(next, Qt::LeftButton);
                ASSERT_NE(wizard->CurrentPage(), page);
                ASSERT_TRUE(QTest::qWaitForWindowActive(wizard, WaitLimitMs));
                previewSeen = previewSeen || PreviewShown(*wizard);
                EXPECT_EQ(wizard->winId(), id) << "after Next on page " << page;
                EXPECT_EQ(wizard->geometry().topLeft(), place) << "after Next on page " << page;
            }
            walked = true;

            // The step wizard from the add menu, its preview shown.
            OnNextModalWidget(
                [&](QWidget* widget) {
                    auto* steps = qobject_cast<TForm53*>(widget);
                    if (!steps)
                        return false;
                    stepsSeen = true;
                    EXPECT_TRUE(QTest::qWaitForWindowActive(steps, WaitLimitMs));
                    EXPECT_TRUE(WaitUntil([&] { return steps->Preview && steps->Preview->IsBound(); }))
                        << "the step wizard's preview";
                    EXPECT_TRUE(PreviewShown(*steps));
                    steps->reject();
                    return true;
                },
                ModalTries);
            wizard->SprinklePage->N12->trigger();
            EXPECT_EQ(wizard->winId(), id);
            wizard->reject();
        });
        window->findChild<QAction*>(QLatin1String(c.Action))->trigger();
        ASSERT_TRUE(walked) << "pages walked: " << ::testing::PrintToString(std::vector<int>(pages.begin(), pages.end()));
        EXPECT_TRUE(previewSeen) << "no page on the way showed a GL preview";
        EXPECT_TRUE(stepsSeen);
        EXPECT_EQ(log.MadeFor(QStringLiteral("Form21")).size(), 1) << "the wizard's native windows";
        EXPECT_EQ(log.MadeFor(QStringLiteral("Form53")).size(), 1) << "the step wizard's native windows";
    }
}

// The dialogs that bring up a live preview once they are on the screen,
// opened from their wizard's page as the user opens them (the Flash
// wizard's embellishment dialog from its embellishment page, the effects
// previewer from the enhanced wizard's playback page): each keeps the native
// window it was first given, so the window manager never places it again.
TEST_F(EnhancedWizardWindow, PreviewDialogsKeepTheirNativeWindow)
{
    struct DialogCase {
        const char* Name;
        QAction* Command;
        QList<MsgResult> Answers;    // to the questions before the wizard opens
        QString Page;                // the page whose button opens the dialog
        const char* Button;          // that button
        const char* Dialog;          // the dialog's object name
    };
    const DialogCase cases[] = {
        {"Flash embellishment dialog", window->Flash6, {}, QStringLiteral("BkPanel9"), "BitBtn58", "Form44"},
        {"effects previewer", window->findChild<QAction*>(QStringLiteral("EXE13")), {MsgResult::No},
         QStringLiteral("BkPanel7"), "Button15", "Form50"},
    };
    for (const DialogCase& c : cases) {
        SCOPED_TRACE(c.Name);
        ASSERT_NE(c.Command, nullptr);
        NativeWindowLog log;
        ScriptedMessages messages;
        for (MsgResult answer : c.Answers)
            messages.Queue(answer);
        bool walked = false, previewSeen = false;
        OnNextModalWidget(
            [&](QWidget* widget) {
                auto* wizard = qobject_cast<QDialog*>(widget);
                if (!wizard)
                    return false;
                EXPECT_TRUE(QTest::qWaitForWindowActive(wizard, WaitLimitMs));
                // Next, page by page, up to the page with the dialog's button.
                QWidget* page = wizard->findChild<QWidget*>(c.Page);
                for (int step = 0; step < 20 && page && !page->isVisible(); ++step) {
                    QPushButton* next = nullptr;
                    for (QPushButton* b : wizard->findChildren<QPushButton*>())
                        if (b->isVisible() && (b->text().contains(QStringLiteral("Next")) ||
                                               b->text().contains(QStringLiteral("下一步"))))
                            next = b;
                    if (!next)
                        break;
                    QTest::mouseClick(next, Qt::LeftButton);
                }
                auto* button = wizard->findChild<QPushButton*>(QLatin1String(c.Button));
                walked = page && page->isVisible() && button && button->isVisible();
                if (!walked) {
                    wizard->reject();
                    return true;
                }
                OnNextModalWidget(
                    [&](QWidget* opened) {
                        if (opened->objectName() != QLatin1String(c.Dialog))
                            return false;
                        EXPECT_TRUE(QTest::qWaitForWindowExposed(opened, WaitLimitMs));
                        previewSeen = WaitUntil([&] { return PreviewShown(*opened); });
                        QTest::qWait(100);
                        static_cast<QDialog*>(opened)->reject();
                        return true;
                    },
                    ModalTries);
                QTest::mouseClick(button, Qt::LeftButton);
                wizard->reject();
                return true;
            },
            ModalTries);
        c.Command->trigger();
        EXPECT_TRUE(walked) << "the dialog's button was not reached";
        EXPECT_TRUE(previewSeen) << "no live preview came up in the dialog";
        EXPECT_EQ(log.MadeFor(QString::fromLatin1(c.Dialog)).size(), 1) << "the dialog's native windows";
    }
}

}  // namespace
