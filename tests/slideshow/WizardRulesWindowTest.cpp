// Every wizard of the program in a real window under a window manager, opened
// from the main window's menu and walked from its first page to its last
// with the user's keys: on every page the window keeps the native window,
// size and place it opened with (live GL previews come up on the way), its
// walk buttons stand where they stood, the keys are on a control in sight,
// an Alt+letter whose button is hidden or disabled types nothing, and Enter
// goes on, finishes or does nothing; it never opens a chooser and never
// closes the wizard as cancelled.
#include "tests/NoTutorialAtStart.h"
#include "tests/slideshow/WizardWalk.h"

#include <QKeySequence>

#include <string>

namespace {

using namespace WizardWalk;

class WizardRulesWindow : public WizardWalkTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(wm.Start()) << "the window manager did not start";
        WizardWalkTest::SetUp();
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get(), WaitLimitMs));
    }

    TestWindowManager wm;
    // The main window is the one to come up active before the menu is used.
    NoTutorialAtStart noTutorial;
};

// The window's place and size once the window manager has placed it: the
// same for a moment.
QRect SettledGeometry(QDialog& wizard)
{
    QRect last = wizard.geometry();
    for (int round = 0; round < 20; ++round) {
        QTest::qWait(50);
        Settle();
        if (wizard.geometry() == last && round >= 2)
            break;
        last = wizard.geometry();
    }
    return last;
}

// One wizard walked from its first page to its last.
void WalkEveryPage(QDialog& wizard, const Wizard& c)
{
    NativeWindowLog log;
    ASSERT_TRUE(WaitForWizard(wizard));
    const QRect geometry = SettledGeometry(wizard);
    const WId native = wizard.effectiveWinId();
    WalkButtonPlaces buttons(wizard, c.Finish);
    for (int page = 1; page <= 20; ++page) {
        Settle();
        SCOPED_TRACE("page " + std::to_string(page));
        EXPECT_EQ(wizard.geometry(), geometry) << "the window changed its size or place";
        EXPECT_EQ(wizard.effectiveWinId(), native) << "the window was made anew";
        EXPECT_TRUE(log.MadeFor(&wizard).isEmpty()) << "the window was made anew";
        buttons.Check();
        QWidget* keys = QApplication::focusWidget();
        ASSERT_NE(keys, nullptr) << "no control holds the keys";
        EXPECT_TRUE(keys->isVisible() && keys->window() == &wizard) << keys->objectName().toStdString();
        // A wizard without a Cancel button stays open on Escape.
        if (!c.EscapeCancels) {
            QTest::keyClick(KeyTarget(wizard), Qt::Key_Escape);
            Settle();
            ASSERT_TRUE(wizard.isVisible()) << "Escape closed a wizard that has no Cancel button";
        }
        // Every Alt+letter of a button out of sight or disabled, in every field.
        QSet<int> letters;
        for (QAbstractButton* b : wizard.findChildren<QAbstractButton*>())
            if (b->window() == &wizard && MnemonicKey(b->text()) != Qt::Key_unknown)
                letters.insert(MnemonicKey(b->text()));
        for (QWidget* field : TypableFieldsInSight(wizard))
            for (const int key : letters) {
                const auto letter = static_cast<Qt::Key>(key);
                if (ButtonInSightTakes(wizard, letter))
                    continue;
                field->setFocus(Qt::MouseFocusReason);
                ASSERT_TRUE(WaitUntil([&] { return QApplication::focusWidget() == field; }));
                const QString before = FieldText(field);
                QTest::keyClick(field, letter, Qt::AltModifier);
                EXPECT_EQ(FieldText(field), before) << "Alt+" << QKeySequence(letter).toString().toStdString()
                                                    << " typed into " << field->objectName().toStdString();
            }
        // Enter typed into a field presses no button but a finishing one
        // the form made its default: it opens nothing over the wizard.
        const bool onLastPage = VisibleButton(wizard, NextWords) == nullptr;
        for (QWidget* field : TypableFieldsInSight(wizard)) {
            field->setFocus(Qt::MouseFocusReason);
            ASSERT_TRUE(WaitUntil([&] { return QApplication::focusWidget() == field; }));
            OpenedOverWizard over(wizard);
            QTest::keyClick(field, Qt::Key_Return);
            Settle();
            EXPECT_TRUE(over.opened.isEmpty()) << "Enter in " << field->objectName().toStdString() << " opened "
                                               << over.opened.join(QStringLiteral(", ")).toStdString();
            if (!over.opened.isEmpty()) {
                wizard.activateWindow();
                ASSERT_TRUE(WaitForWizard(wizard));
            }
            if (!wizard.isVisible()) {
                EXPECT_TRUE(onLastPage && wizard.result() == QDialog::Accepted)
                    << "Enter in " << field->objectName().toStdString() << " closed the wizard";
                return;
            }
        }
        // Enter where the page put the keys.
        if (keys->isVisible())
            keys->setFocus(Qt::TabFocusReason);
        const bool lastPage = VisibleButton(wizard, NextWords) == nullptr;
        const QSet<QWidget*> before = InSight(wizard);
        QStringList opened;
        {
            OpenedOverWizard over(wizard);
            QTest::keyClick(KeyTarget(wizard), Qt::Key_Return);
            Settle();
            opened = over.opened;
        }
        const std::string on = keys->objectName().toStdString();
        if (!wizard.isVisible()) {
            EXPECT_TRUE(lastPage && wizard.result() == QDialog::Accepted)
                << "Enter closed the wizard as if cancelled; the keys were on " << on;
            return;
        }
        // On the last page Enter starts what finishes (a save dialog, the
        // menu of video formats); it never opens a chooser of files or
        // folders to read.
        for (const QString& what : opened)
            EXPECT_TRUE(lastPage && what != QStringLiteral("open dialog") && what != QStringLiteral("folder chooser"))
                << "Enter opened a " << what.toStdString() << "; the keys were on " << on;
        if (!opened.isEmpty()) {
            wizard.activateWindow();  // the window manager's part once what opened is gone
            ASSERT_TRUE(WaitForWizard(wizard));
        }
        if (lastPage) {
            // Escape on the last page: the wizard's Cancel.
            if (c.EscapeCancels) {
                QTest::keyClick(KeyTarget(wizard), Qt::Key_Escape);
                Settle();
                EXPECT_FALSE(wizard.isVisible()) << "Escape did not cancel; the keys were on " << on;
            }
            return;
        }
        if (InSight(wizard) != before)
            continue;  // Enter went on
        QPushButton* next = VisibleButton(wizard, NextWords);
        ASSERT_NE(next, nullptr) << "Next is gone, yet Enter did not go on";
        PressAlt(wizard, MnemonicKey(next->text()));
        Settle();
        ASSERT_NE(InSight(wizard), before) << "Next did not go on";
    }
    ADD_FAILURE() << "the last page was not reached";
}

// Every wizard of the program keeps the rules on every page; the list holds
// every wizard that keeps them.
TEST_F(WizardRulesWindow, EveryWizardKeepsTheWizardRulesOnEveryPage)
{
    const QList<Wizard> wizards = Wizards();
    QSet<QString> listed;
    for (const Wizard& c : wizards)
        listed.insert(WalkedClass(c));
    for (const QString& wizardClass : WizardClassesInTheSources())
        EXPECT_TRUE(listed.contains(wizardClass)) << wizardClass.toStdString()
                                                  << " keeps the wizard rules but is not walked here";
    RunEach(wizards, [](const Wizard& c, QDialog& wizard) { WalkEveryPage(wizard, c); });
}

}  // namespace
