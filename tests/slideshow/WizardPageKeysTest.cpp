// The paged wizards as the user drives them from the keyboard: every wizard
// of the program, opened from the main window's menus, a field typed on its
// first page, then Next and Previous through the real buttons and their Alt
// shortcuts, with keys typed after every page change. Keys must land on the
// page in sight.
#include "slideshow/JigsawGame.h"
#include "slideshow/TForm17.h"
#include "slideshow/TForm19.h"
#include "slideshow/TForm24.h"
#include "slideshow/TForm25.h"
#include "slideshow/TForm26.h"
#include "slideshow/TForm8.h"
#include "flashwizard/TForm43.h"
#include "enhanced/EnhancedDocument.h"
#include "tests/slideshow/WizardWalk.h"
#include "platform/Folders.h"

#include <QCheckBox>
#include <QDir>
#include <QKeySequence>
#include <QMenu>
#include <QMessageBox>
#include <QLabel>
#include <QListWidget>

#include <map>

namespace {

using namespace WizardWalk;

// The text of every field of the wizard that the user cannot see.
std::map<QWidget*, QString> HiddenFields(QDialog& wizard)
{
    std::map<QWidget*, QString> fields;
    for (QWidget* w : wizard.findChildren<QWidget*>())
        if (IsField(w) && !w->isVisible())
            fields[w] = FieldText(w);
    return fields;
}

// One page change by the user: the button clicked with the mouse, or its Alt
// shortcut pressed; then keys typed. No field out of sight changes, and the
// keyboard focus is on a control in sight.
void ChangePage(QDialog& wizard, const QStringList& words, bool byShortcut)
{
    QPushButton* button = VisibleButton(wizard, words);
    ASSERT_NE(button, nullptr) << words.join('/').toStdString();
    const QString caption = button->text();
    if (byShortcut)
        PressAlt(wizard, MnemonicKey(caption));
    else
        QTest::mouseClick(button, Qt::LeftButton);
    const std::map<QWidget*, QString> hidden = HiddenFields(wizard);
    Type(wizard, QStringLiteral("zq"));
    SCOPED_TRACE(caption.toStdString() + (byShortcut ? " by its shortcut" : " by a click"));
    for (const auto& [field, text] : hidden)
        EXPECT_EQ(FieldText(field), text) << "a field out of sight took keys: " << field->objectName().toStdString();
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    EXPECT_TRUE(focus->isVisible()) << "focus on " << focus->objectName().toStdString();
    EXPECT_EQ(focus->window(), &wizard);
}

// The first field of the page shown first that the user can type in.
QLineEdit* FirstTypableField(QDialog& wizard)
{
    for (QWidget* w = wizard.nextInFocusChain(); w && w != &wizard; w = w->nextInFocusChain())
        if (auto* line = qobject_cast<QLineEdit*>(w);
            line && line->isVisible() && line->isEnabled() && !line->isReadOnly() &&
            !qobject_cast<QAbstractSpinBox*>(line->parentWidget()) && line->parentWidget() &&
            !line->parentWidget()->inherits("QComboBox"))
            return line;
    return nullptr;
}

// Types a title into the first page's title field (its first text field unless
// the list names another), walks forward twice and back twice, and checks the
// title kept what was typed while its page was out of sight.
void WalkThePages(QDialog& wizard, QLineEdit* title)
{
    ASSERT_TRUE(WaitForWizard(wizard));
    QLineEdit* first = title ? title : FirstTypableField(wizard);
    if (first) {
        QTest::mouseClick(first, Qt::LeftButton);
        first->selectAll();
        Type(wizard, QStringLiteral("T1"));
        ASSERT_EQ(first->text(), QStringLiteral("T1"));
    }
    ChangePage(wizard, NextWords, true);
    if (first) {
        EXPECT_FALSE(first->isVisible()) << "Next showed another page";
    }
    ChangePage(wizard, NextWords, false);
    ChangePage(wizard, PreviousWords, true);
    ChangePage(wizard, PreviousWords, false);
    if (first) {
        EXPECT_TRUE(first->isVisible());
        // Keys typed on the first page again may go into it, in sight; before
        // that it held the title as typed.
        EXPECT_TRUE(first->text() == QStringLiteral("T1zq") || first->text() == QStringLiteral("zq") ||
                    first->text() == QStringLiteral("T1"))
            << first->text().toStdString();
    }
}

class WizardPageKeysTest : public WizardWalkTest {};

TEST_F(WizardPageKeysTest, KeysTypedAfterNextOrPreviousLandOnThePageInSight)
{
    RunEach(Wizards(), [](const Wizard& c, QDialog& wizard) {
        // The easy karaoke wizard's keys after its preview step are its own
        // matter: "&Preview" and "<- &Previous" share Alt+P there, and the
        // lyrics it draws again after Previous take the keys with its buttons.
        if (c.OnePage || std::string(c.Name) == "easy karaoke")
            return;
        WalkThePages(wizard, c.Title ? wizard.findChild<QLineEdit*>(QLatin1String(c.Title)) : nullptr);
    });
}

// Every paged wizard walked to its last page with its Next key, then Enter:
// the wizard finishes (its output written) or stays open with what was set;
// it never closes as if cancelled. The step wizard of the embellishments is
// reached as the user reaches it, from the enhanced wizard's embellishment
// page.
TEST_F(WizardPageKeysTest, EnterOnTheLastPageNeverThrowsTheSettingsAway)
{
    // Alt+N until no Next is in sight, then Enter; what Enter did.
    auto enterOnTheLastPage = [](QDialog& wizard) {
        // The step wizard comes forward with the keys once it is on the screen.
        ASSERT_TRUE(WaitForWizard(wizard));
        for (int page = 0; page < 20; ++page) {
            QPushButton* next = VisibleButton(wizard, NextWords);
            if (!next)
                break;
            PressAlt(wizard, MnemonicKey(next->text()));
        }
        ASSERT_EQ(VisibleButton(wizard, NextWords), nullptr) << "the last page was not reached";
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        const std::string on = focus->objectName().toStdString() + " \"" +
                               (qobject_cast<QPushButton*>(focus) ? qobject_cast<QPushButton*>(focus)->text().toStdString()
                                                                  : std::string()) +
                               "\"";
        // What Enter opens to finish (a save dialog, a question, the menu of
        // video formats) is closed again; that it opened is enough.
        QString finishing;
        QTimer answer;
        answer.setInterval(10);
        QObject::connect(&answer, &QTimer::timeout, [&] {
            if (QWidget* popup = QApplication::activePopupWidget()) {
                finishing = QStringLiteral("a menu");
                popup->close();
                return;
            }
            QWidget* modal = QApplication::activeModalWidget();
            if (modal && modal != &wizard && modal->isVisible()) {
                finishing = modal->windowTitle();
                static_cast<QDialog*>(modal)->reject();
            }
        });
        answer.start();
        QTest::keyClick(KeyTarget(wizard), Qt::Key_Return);
        QCoreApplication::processEvents();
        answer.stop();
        EXPECT_TRUE(wizard.isVisible() || wizard.result() == QDialog::Accepted)
            << "Enter closed the wizard as if cancelled; the keys were on " << on;
        if (wizard.isVisible()) {
            EXPECT_EQ(VisibleButton(wizard, NextWords), nullptr)
                << "Enter left the last page; the keys were on " << on << (finishing.isEmpty() ? "" : ", it opened ")
                << finishing.toStdString();
        }
    };
    // The web album is one page too, without the wizard rules: Enter on it.
    QList<Wizard> wizards = Wizards();
    wizards.push_back({"web album", window->N50, "TForm19", {}, {}, {}});
    int layers = 0;
    bool finished = false;
    RunEach(
        wizards,
        [&](const Wizard& c, QDialog& wizard) {
            if (c.ReachIt)
                layers = Form21->Document->SprinkleCount();
            enterOnTheLastPage(wizard);
            finished = !wizard.isVisible();
        },
        [&](const Wizard& c, QDialog&) {
            if (!c.ReachIt)
                return;
            // The step wizard's last page's Ok is the form's default: Enter
            // in the page's field finishes, and the embellishment is added
            // as set.
            EXPECT_TRUE(finished) << "Enter on the last page did not press its default Ok";
            EXPECT_EQ(Form21->Document->SprinkleCount(), layers + 1);
        });
}

// Enter after a click on Next does nothing on every wizard: the keys are in
// the new page's first field, as when the wizard opened, so a second Enter
// never skips the page that came (a page with no field has its keys on the
// button that goes on, where Enter goes on as Next does).
TEST_F(WizardPageKeysTest, EnterAfterNextNeverSkipsThePageThatCame)
{
    RunEach(Wizards(), [](const Wizard& c, QDialog& wizard) {
        if (c.OnePage)
            return;
        ASSERT_TRUE(WaitForWizard(wizard));
        for (int page = 1; page < 20; ++page) {
            QPushButton* next = VisibleButton(wizard, NextWords);
            if (!next)
                return;
            SCOPED_TRACE("after Next on page " + std::to_string(page));
            QTest::mouseClick(next, Qt::LeftButton);
            Settle();
            QWidget* keys = QApplication::focusWidget();
            ASSERT_NE(keys, nullptr);
            if (qobject_cast<QPushButton*>(keys)) {
                EXPECT_TRUE(TypableFieldsInSight(wizard).isEmpty())
                    << "the keys are on " << keys->objectName().toStdString() << " though the page has a field";
                continue;
            }
            const QSet<QWidget*> came = InSight(wizard);
            OpenedOverWizard over(wizard);
            const bool lastPage = VisibleButton(wizard, NextWords) == nullptr;
            QTest::keyClick(KeyTarget(wizard), Qt::Key_Return);
            Settle();
            // Only a finishing button the form made its default (the step
            // wizard's Ok) takes Enter in a field: the wizard is done.
            if (!wizard.isVisible()) {
                EXPECT_TRUE(lastPage && wizard.result() == QDialog::Accepted) << "Enter closed the wizard";
                return;
            }
            EXPECT_EQ(InSight(wizard), came) << "Enter in " << keys->objectName().toStdString()
                                             << " left the page that came";
            EXPECT_TRUE(over.opened.isEmpty()) << over.opened.join(", ").toStdString();
        }
    });
}

// One Alt+letter on two buttons of a page, one of them a walk button (the
// Flash wizard's "上移(&U)" and "上一步(&U)", the enhanced wizard's "Effects
// &Previewer" and "&Previous", the jigsaw's "&Browse..." and "&Build..."):
// the letter presses the walk button, as it does on every other page.
TEST_F(WizardPageKeysTest, AnAltLetterTwoButtonsShareGoesBackWhenOneIsPrevious)
{
    int shared = 0;
    RunEach(Wizards(), [&](const Wizard& c, QDialog& wizard) {
        // The easy karaoke wizard's "&Preview" and "<- &Previous" are its
        // own matter.
        if (c.OnePage || std::string(c.Name) == "easy karaoke")
            return;
        ASSERT_TRUE(WaitForWizard(wizard));
        QSet<QWidget*> before;
        for (int page = 1; page < 20; ++page) {
            Settle();
            SCOPED_TRACE("page " + std::to_string(page));
            QPushButton* previous = VisibleButton(wizard, PreviousWords);
            const Qt::Key letter = previous ? MnemonicKey(previous->text()) : Qt::Key_unknown;
            int sharing = 0;
            for (QPushButton* b : wizard.findChildren<QPushButton*>())
                sharing += b->isVisible() && b->isEnabled() && MnemonicKey(b->text()) == letter ? 1 : 0;
            if (previous && sharing > 1) {
                ++shared;
                const QSet<QWidget*> here = InSight(wizard);
                PressAlt(wizard, letter);
                Settle();
                EXPECT_EQ(InSight(wizard), before) << "Alt+" << QKeySequence(letter).toString().toStdString()
                                                   << " did not go back";
                PressAlt(wizard, MnemonicKey(VisibleButton(wizard, NextWords)->text()));
                Settle();
                ASSERT_EQ(InSight(wizard), here);
            }
            QPushButton* next = VisibleButton(wizard, NextWords);
            if (!next)
                return;
            before = InSight(wizard);
            PressAlt(wizard, MnemonicKey(next->text()));
        }
    });
    EXPECT_GE(shared, 2) << "the Flash and enhanced wizards each have such a page";
}

// Each step of the embellishment step wizard starts at its top: its title
// stands in one place from the first step to the last, however much room
// the step's controls take.
TEST_F(WizardPageKeysTest, EveryStepOfTheStepWizardHasItsTitleInOnePlace)
{
    QList<Wizard> steps = Wizards();
    steps.removeIf([](const Wizard& c) { return !c.ReachIt; });
    ASSERT_EQ(steps.size(), 1);
    RunEach(steps, [](const Wizard&, QDialog& wizard) {
        ASSERT_TRUE(WaitForWizard(wizard));
        auto& form = static_cast<TForm53&>(wizard);
        QRect place;
        for (QWidget* panel : {form.Panel1, form.Panel3, form.Panel4, form.Panel5, form.Panel6, form.Panel8}) {
            Settle();
            ASSERT_TRUE(panel->isVisible()) << panel->objectName().toStdString();
            auto* title = panel->findChild<QLabel*>(QString(), Qt::FindDirectChildrenOnly);
            ASSERT_NE(title, nullptr);
            if (place.isNull())
                place = PlaceInWindow(title);
            EXPECT_EQ(PlaceInWindow(title), place) << title->text().toStdString();
            if (QPushButton* next = VisibleButton(wizard, NextWords))
                PressAlt(wizard, MnemonicKey(next->text()));
        }
    });
}

// An Alt+letter whose button is not on the page in sight (Previous on the
// first page, Next on the last) does nothing: each text field of the page,
// with the keys in it, keeps its text.
TEST_F(WizardPageKeysTest, AnAltLetterWithoutItsButtonTypesNothing)
{
    RunEach(Wizards(), [](const Wizard& c, QDialog& wizard) {
        if (c.OnePage)
            return;
        ASSERT_TRUE(WaitForWizard(wizard));
        const Qt::Key next = MnemonicOf(wizard, NextWords);
        const Qt::Key previous = MnemonicOf(wizard, PreviousWords);
        ASSERT_NE(next, Qt::Key_unknown);
        ASSERT_NE(previous, Qt::Key_unknown);
        int fieldsTried = 0;
        auto pressOnEveryField = [&](Qt::Key key, const char* page) {
            if (ButtonInSightTakes(wizard, key))
                return;  // a button of this page answers it: not the case here
            for (QWidget* field : TypableFieldsInSight(wizard)) {
                SCOPED_TRACE(std::string(page) + " page, " + field->objectName().toStdString());
                field->setFocus(Qt::MouseFocusReason);
                ASSERT_TRUE(WaitUntil([&] { return QApplication::focusWidget() == field; }));
                const QString before = FieldText(field);
                QTest::keyClick(field, key, Qt::AltModifier);
                EXPECT_EQ(FieldText(field), before);
                ++fieldsTried;
            }
        };
        pressOnEveryField(previous, "first");
        for (int page = 0; page < 20 && VisibleButton(wizard, NextWords); ++page)
            PressAlt(wizard, next);
        ASSERT_EQ(VisibleButton(wizard, NextWords), nullptr) << "the last page was not reached";
        pressOnEveryField(next, "last");
        // The slideshow program's last page has its caption there.
        if (std::string(c.Name) == "slideshow EXE") {
            EXPECT_GT(fieldsTried, 0);
        }
    });
}

// Every wizard's build, generate or save path, made to fail: its output is
// named inside a plain file, which nobody can write into, root included.
// The failure's message, a real box, is answered with Enter as it comes,
// then Enter is pressed again. The wizard is still open with what was typed
// on its first page, and the keys went back to the button that started the
// work, never to Cancel. What the work says on the way leaves the window at
// its size.
TEST_F(WizardPageKeysTest, AFailedBuildAnsweredWithEnterLeavesTheWizardOpen)
{
    const QString dir = MakeTestDir(QStringLiteral("failedbuild"));
    const QString plain = dir + QStringLiteral("/plain.txt");
    ASSERT_TRUE(WriteTestFile(plain, "not a folder"));
    auto inPlain = [plain](const char* name) { return plain + QLatin1Char('/') + QString::fromLatin1(name); };
    struct FailedBuild {
        const char* name;
        QAction* command;
        const char* wizardClass;
        const char* button;                     // starts the work, on the last page
        std::function<void(QDialog&)> failing;  // points the wizard's output into the plain file
    };
    TForm1& w = *window;
    const FailedBuild builds[] = {
        {"slideshow EXE", w.EXE7, "TForm8", "BitBtn5",
         [&](QDialog& d) { static_cast<TForm8&>(d).ChooseSaveFile = [&](auto&&...) { return inPlain("s.exe"); }; }},
        {"slideshow video", w.N78, "TForm8", "BitBtn9",
         [&](QDialog& d) {
             auto& f = static_cast<TForm8&>(d);
             f.ChooseVideoFormat = [&f](QMenu*, const QPoint&) { return f.AVI1; };
             f.ChooseSaveFile = [&](auto&&...) { return inPlain("v.avi"); };
         }},
        // With music, whose sound the 3GP path lengthens first, saying so in
        // Chinese on the page's status line.
        {"slideshow 3GP video with music", w.N78, "TForm8", "BitBtn9",
         [&](QDialog& d) {
             auto& f = static_cast<TForm8&>(d);
             f.Ck15->setChecked(true);
             f.Edit13->setText(song);
             f.ChooseVideoFormat = [&f](QMenu*, const QPoint&) { return f.N3GP1; };
             f.ChooseVideoOptions = [](TVideoOptionsKind, TVideoFileOptions&) { return true; };
             f.ChooseSaveFile = [&](auto&&...) { return inPlain("v.3gp"); };
         }},
        {"book", w.EXE8, "TForm17", "BitBtn5",
         [&](QDialog& d) { static_cast<TForm17&>(d).ChooseSaveFile = [&](auto&&...) { return inPlain("b.exe"); }; }},
        {"spot the difference", w.N53, "TForm24", "BitBtn21",
         [&](QDialog& d) { static_cast<TForm24&>(d).ChooseSaveFile = [&](auto&&...) { return inPlain("p.exe"); }; }},
        {"jigsaw", w.N52, "TForm25", "BitBtn21",
         [&](QDialog& d) { static_cast<TForm25&>(d).ChooseSaveFile = [&](auto&&...) { return inPlain("j.exe"); }; }},
        {"web album", w.N50, "TForm19", "BitBtn1",
         [&](QDialog& d) { static_cast<TForm19&>(d).ChooseFolder = [&] { return inPlain("web"); }; }},
        {"pan-and-zoom video", w.N47, "TForm26", "BitBtn1",
         [&](QDialog& d) { static_cast<TForm26&>(d).ChooseSaveFile = [&](auto&&...) { return inPlain("z.avi"); }; }},
        {"Flash movie", w.Flash6, "TForm43", "BitBtn55",
         [&](QDialog& d) { static_cast<TForm43&>(d).ChooseSaveFile = [&](auto&&...) { return inPlain("f.swf"); }; }},
        {"enhanced album EXE", w.findChild<QAction*>(QStringLiteral("EXE4")), "TForm21", "BitBtn55",
         [&](QDialog& d) { static_cast<TForm21&>(d).ChooseSaveFile = [&](auto&&...) { return inPlain("e.exe"); }; }},
        {"enhanced album template", w.findChild<QAction*>(QStringLiteral("EXE4")), "TForm21", "BitBtn53",
         [&](QDialog& d) {
             static_cast<TForm21&>(d).ChooseSaveFile = [&](auto&&...) { return inPlain("t.albumtemplet"); };
         }},
    };
    for (const FailedBuild& b : builds) {
        SCOPED_TRACE(b.name);
        ASSERT_NE(b.command, nullptr);
        // Every box is a real one: questions before the wizard opens are
        // answered No, the failure's message with Enter.
        // Any other dialog the work offers on its way (a video's conversion)
        // is declined.
        QStringList messages;
        QDialog* shown = nullptr;
        QTimer answer;
        answer.setInterval(10);
        QObject::connect(&answer, &QTimer::timeout, [&] {
            auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!modal || !modal->isVisible() || modal == shown)
                return;
            auto* box = qobject_cast<QMessageBox*>(modal);
            if (!box) {
                if (shown)
                    modal->reject();
                return;
            }
            messages << box->text();
            if (QAbstractButton* no = box->button(QMessageBox::No))
                QTest::mouseClick(no, Qt::LeftButton);
            else
                QTest::keyClick(box, Qt::Key_Return);
        });
        answer.start();
        const bool opened = OpenWizard(b.command, b.wizardClass, [&](QDialog& wizard) {
            shown = &wizard;
            ASSERT_TRUE(QTest::qWaitForWindowActive(&wizard));
            // What the pages say on the way (no GL here, for one) is not the matter.
            auto walking = std::make_unique<ScriptedMessages>();
            QLineEdit* first = FirstTypableField(wizard);
            if (first) {
                QTest::mouseClick(first, Qt::LeftButton);
                first->selectAll();
                Type(wizard, QStringLiteral("Kept"));
            }
            for (int page = 0; page < 20; ++page) {
                QPushButton* next = VisibleButton(wizard, NextWords);
                if (!next)
                    break;
                PressAlt(wizard, MnemonicKey(next->text()));
            }
            auto* start = wizard.findChild<QPushButton*>(QString::fromLatin1(b.button));
            ASSERT_NE(start, nullptr);
            ASSERT_TRUE(start->isVisible() && start->isEnabled())
                << start->text().toStdString() << " " << start->isVisible() << start->isEnabled() << " "
                << messages.join(" | ").toStdString();
            b.failing(wizard);
            walking.reset();
            messages.clear();
            const QSize size = wizard.size();
            QTest::mouseClick(start, Qt::LeftButton);
            ASSERT_TRUE(WaitUntil([&] { return !QApplication::activeModalWidget() || QApplication::activeModalWidget() == &wizard; }));
            ASSERT_TRUE(wizard.isVisible()) << "the failed build closed the wizard";
            EXPECT_FALSE(messages.isEmpty()) << "the failure said nothing";
            Settle();
            EXPECT_EQ(wizard.size(), size) << "the window changed its size on the way";
            wizard.activateWindow();  // the window manager's part once the message is gone
            ASSERT_TRUE(QTest::qWaitForWindowActive(&wizard));
            QWidget* keys = QApplication::focusWidget();
            EXPECT_EQ(keys, start) << "the keys went to " << (keys ? keys->objectName().toStdString() : "nothing");
            // Enter again: whatever it starts fails the same way and is answered.
            QTest::keyClick(KeyTarget(wizard), Qt::Key_Return);
            ASSERT_TRUE(WaitUntil([&] { return !QApplication::activeModalWidget() || QApplication::activeModalWidget() == &wizard; }));
            EXPECT_TRUE(wizard.isVisible()) << "Enter closed the wizard: " << messages.join(" | ").toStdString();
            if (first) {
                EXPECT_EQ(first->text(), QStringLiteral("Kept"));
            }
        });
        answer.stop();
        EXPECT_TRUE(opened);
    }
    EXPECT_EQ(QDir(dir).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList{QStringLiteral("plain.txt")});
}

// The jigsaw from the keyboard alone: the title typed on the first page is
// the game's title, whatever was typed on the pages after it; the wizard
// opens at the size of its largest page; Alt+B, shared by "&Browse..." and
// "&Build...", presses the build button, and the game is built.
TEST_F(WizardPageKeysTest, AJigsawBuiltFromTheKeyboardHasTheTitleTyped)
{
    const QString target = MakeTestDir(QStringLiteral("jigsawkeys")) + QStringLiteral("/game.exe");
    ScriptedMessages messages;
    const bool opened = OpenWizard(window->N52, "TForm25", [&](QDialog& dialog) {
        auto& wizard = static_cast<TForm25&>(dialog);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&wizard));
        // Every page fits the window it opens in.
        const QSize size = wizard.size();
        const QSize room = wizard.contentsRect().size();
        for (QWidget* page : {wizard.Panel1, wizard.Panel2, wizard.Panel3}) {
            EXPECT_GE(room.width(), page->sizeHint().width()) << page->objectName().toStdString();
            EXPECT_GE(room.height(), page->sizeHint().height()) << page->objectName().toStdString();
        }
        QTest::mouseClick(wizard.Edit1, Qt::LeftButton);
        wizard.Edit1->selectAll();
        Type(wizard, QStringLiteral("T1"));
        PressAlt(wizard, Qt::Key_N);
        Type(wizard, QStringLiteral("zz"));
        PressAlt(wizard, Qt::Key_N);
        ASSERT_TRUE(wizard.Panel3->isVisible());
        EXPECT_EQ(wizard.size(), size) << "no page needs a larger window";
        // The last page has no Next: Alt+N and letters reach no hidden field.
        PressAlt(wizard, Qt::Key_N);
        Type(wizard, QStringLiteral("zz"));
        EXPECT_EQ(wizard.Edit1->text(), QStringLiteral("T1"));

        wizard.ChooseSaveFile = [&](const QString&, const QString&) { return target; };
        // One press builds: the walk's own button wins the shared letter.
        PressAlt(wizard, Qt::Key_B);
        ASSERT_TRUE(WaitUntil([&] { return !wizard.isVisible(); }));
        EXPECT_EQ(wizard.result(), QDialog::Accepted);
    });
    ASSERT_TRUE(opened);
    EXPECT_EQ(ShownTexts(messages), QStringList{QStringLiteral("Game has been generated.")});
    QByteArray output;
    ASSERT_EQ(RunProgram(ProgramFolder() + JigsawStubLayout.StubName, {target}, &output), 0) << output.toStdString();
    EXPECT_TRUE(QString::fromUtf8(output).split(QLatin1Char('\n')).contains(QStringLiteral("Game: T1")))
        << output.toStdString();
}

}  // namespace
