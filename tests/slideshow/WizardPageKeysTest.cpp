// The paged wizards as the user drives them from the keyboard: a wizard opened
// from the main window's Generate menu, a field typed on its first page, then
// Next and Previous through the real buttons and their Alt shortcuts, with
// keys typed after every page change. Keys must land on the page in sight.
#include "album/AlbumModel.h"
#include "app/TForm1.h"
#include "platform/MessageBox.h"
#include "slideshow/JigsawGame.h"
#include "slideshow/TForm17.h"
#include "slideshow/TForm19.h"
#include "slideshow/TForm24.h"
#include "slideshow/TForm25.h"
#include "slideshow/TForm26.h"
#include "slideshow/TForm8.h"
#include "flashwizard/TForm43.h"
#include "dialogs/TForm53.h"
#include "enhanced/EnhancedDocument.h"
#include "wizard/TForm21.h"
#include "wizard/WizardPageSprinkles.h"
#include "wizard/WizardPageVideo.h"
#include "wizard/WizardPages.h"
#include "tests/TestSupport.h"
#include "tests/slideshow/SlideshowTestAlbum.h"
#include "platform/Folders.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeySequence>
#include <QSet>
#include <QMenu>
#include <QMessageBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>

namespace {

// What a field shows: the text of line edits and text boxes.
QString FieldText(QWidget* w)
{
    if (auto* line = qobject_cast<QLineEdit*>(w))
        return line->text();
    if (auto* plain = qobject_cast<QPlainTextEdit*>(w))
        return plain->toPlainText();
    if (auto* rich = qobject_cast<QTextEdit*>(w))
        return rich->toPlainText();
    return QString();
}

bool IsField(QWidget* w)
{
    return qobject_cast<QLineEdit*>(w) || qobject_cast<QPlainTextEdit*>(w) || qobject_cast<QTextEdit*>(w);
}

// The text of every field of the wizard that the user cannot see.
std::map<QWidget*, QString> HiddenFields(QDialog& wizard)
{
    std::map<QWidget*, QString> fields;
    for (QWidget* w : wizard.findChildren<QWidget*>())
        if (IsField(w) && !w->isVisible())
            fields[w] = FieldText(w);
    return fields;
}

// The wizard's visible button whose caption holds one of the words.
QPushButton* VisibleButton(QDialog& wizard, const QStringList& words)
{
    for (QPushButton* b : wizard.findChildren<QPushButton*>())
        if (b->isVisible() && b->isEnabled())
            for (const QString& word : words)
                if (b->text().contains(word))
                    return b;
    return nullptr;
}

const QStringList NextWords{QStringLiteral("Next"), QStringLiteral("下一步")};
const QStringList PreviousWords{QStringLiteral("Previous"), QStringLiteral("上一步")};

// The key of a caption's "&" letter.
Qt::Key MnemonicKey(const QString& caption)
{
    const qsizetype at = caption.indexOf(QLatin1Char('&'));
    if (at < 0 || at + 1 >= caption.size())
        return Qt::Key_unknown;
    return static_cast<Qt::Key>(caption.at(at + 1).toUpper().unicode());
}

// Where the keyboard sends keys: the application's focus widget (shortcuts
// first), whether or not it is in sight.
QWidget* KeyTarget(QDialog& wizard)
{
    QWidget* focus = QApplication::focusWidget();
    return focus ? focus : &wizard;
}

void Type(QDialog& wizard, const QString& text)
{
    for (QChar c : text)
        QTest::keyClick(KeyTarget(wizard), c.toLatin1());
}

void PressAlt(QDialog& wizard, Qt::Key key)
{
    QTest::keyClick(KeyTarget(wizard), key, Qt::AltModifier);
    // A button's shortcut shows the button pressed for a moment, then clicks.
    EXPECT_TRUE(WaitUntil([&] {
        for (QPushButton* b : wizard.findChildren<QPushButton*>())
            if (b->isDown())
                return false;
        return true;
    }));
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

// Types a title into the first page's first text field (when it has one),
// walks forward twice and back twice, and checks the title kept what was
// typed while its page was out of sight.
void WalkThePages(QDialog& wizard)
{
    ASSERT_TRUE(QTest::qWaitForWindowActive(&wizard));
    QLineEdit* first = FirstTypableField(wizard);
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

class WizardPageKeysTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        NewAlbumModel();
        AlbumModified = false;
        window = std::make_unique<TForm1>(QStringList{QStringLiteral("qzalbum")});
        window->TempPathFree = [](const QString&) { return std::int64_t(4000000000); };
        const QStringList names{QStringLiteral("One"), QStringLiteral("Two"), QStringLiteral("Three")};
        MakeTestAlbum(QStringLiteral("Album"), names);
        for (const QString& name : names)
            window->LV2->addItem(name);
    }
    void TearDown() override
    {
        window.reset();
        NewAlbumModel();
        AlbumModified = false;
    }

    // Runs the command; the wizard of that class it opens is handed to look,
    // then closed. False when no such wizard opened. A dialog of the class
    // askedBefore that comes before the wizard is accepted as proposed.
    bool Run(QAction* command, const char* wizardClass, const std::function<void(QDialog&)>& look,
             const char* askedBefore = nullptr)
    {
        bool opened = false;
        QTimer poll;
        poll.setInterval(10);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* wizard = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (wizard && askedBefore && !opened && wizard->inherits(askedBefore)) {
                wizard->accept();
                return;
            }
            if (!wizard || !wizard->inherits(wizardClass))
                return;
            poll.stop();
            opened = true;
            look(*wizard);
            if (wizard->isVisible())
                wizard->reject();
        });
        poll.start();
        command->trigger();
        return opened;
    }

    // Every paged wizard the main window opens: the command, the wizard's
    // class and the answers to the questions asked before it opens.
    struct PagedWizard {
        const char* name;
        QAction* command;
        const char* wizardClass;
        QList<MsgResult> answers;
        const char* askedBefore = nullptr;
    };
    QList<PagedWizard> PagedWizards() const
    {
        TForm1& w = *window;
        return {
            {"jigsaw", w.N52, "TForm25", {}},
            {"book", w.EXE8, "TForm17", {}},
            {"spot the difference", w.N53, "TForm24", {}},
            {"slideshow EXE", w.EXE7, "TForm8", {}},
            {"slideshow video", w.N78, "TForm8", {}},
            {"Flash movie", w.Flash6, "TForm43", {}},
            {"enhanced album", w.findChild<QAction*>(QStringLiteral("EXE4")), "TForm21", {MsgResult::No}},
        };
    }

    // Runs each wizard's command, answering its questions, and hands the
    // wizard to look. A wizard's list entry names its command, class and
    // answers, and may name a dialog asked before it (askedBefore).
    template <typename Wizard, typename Look>
    void RunEach(const QList<Wizard>& wizards, const Look& look)
    {
        for (const Wizard& c : wizards) {
            SCOPED_TRACE(c.name);
            ASSERT_NE(c.command, nullptr);
            ScriptedMessages messages;
            for (MsgResult answer : c.answers)
                messages.Queue(answer);
            EXPECT_TRUE(Run(c.command, c.wizardClass, [&](QDialog& wizard) { look(c, wizard); }, c.askedBefore));
        }
    }

    // From the enhanced wizard, Next page by page to its embellishments,
    // then the step wizard its add command opens, handed to look (without
    // its preview: its keys are the matter). False when none opened.
    bool RunStepWizard(QDialog& outer, const std::function<void(QDialog&)>& look)
    {
        auto& enhanced = static_cast<TForm21&>(outer);
        EXPECT_TRUE(QTest::qWaitForWindowActive(&enhanced));
        for (int page = 0; page < 20 && !enhanced.Panel(11)->isVisible(); ++page) {
            QPushButton* next = VisibleButton(enhanced, NextWords);
            if (!next)
                break;
            QTest::mouseClick(next, Qt::LeftButton);
        }
        EXPECT_TRUE(enhanced.Panel(11)->isVisible());
        if (!enhanced.Panel(11)->isVisible())
            return false;
        const auto preview = TForm53::MakeTarget;
        TForm53::MakeTarget = nullptr;
        const bool opened = Run(enhanced.SprinklePage->N12, "TForm53", look);
        TForm53::MakeTarget = preview;
        return opened;
    }

    std::unique_ptr<TForm1> window;
};

TEST_F(WizardPageKeysTest, KeysTypedAfterNextOrPreviousLandOnThePageInSight)
{
    RunEach(PagedWizards(), [](const PagedWizard&, QDialog& wizard) { WalkThePages(wizard); });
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
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&wizard));
        ASSERT_TRUE(QTest::qWaitForWindowActive(&wizard));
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
    // The web album and pan-and-zoom forms are one page each: Enter on it.
    QList<PagedWizard> wizards = PagedWizards();
    wizards.push_back({"web album", window->N50, "TForm19", {}});
    wizards.push_back({"pan-and-zoom video", window->N47, "TForm26", {}});
    // The enhanced wizard once more, for the embellishments' step wizard it opens.
    wizards.push_back({"embellishment step wizard", window->findChild<QAction*>(QStringLiteral("EXE4")), "TForm21",
                       {MsgResult::No}});
    RunEach(wizards, [&](const PagedWizard& c, QDialog& wizard) {
        if (std::string(c.name) != "embellishment step wizard") {
            enterOnTheLastPage(wizard);
            return;
        }
        auto& enhanced = static_cast<TForm21&>(wizard);
        const int layers = enhanced.Document->SprinkleCount();
        bool finished = false;
        EXPECT_TRUE(RunStepWizard(enhanced, [&](QDialog& steps) {
            enterOnTheLastPage(steps);
            finished = !steps.isVisible();
        })) << "no step wizard opened";
        // Its last page's Ok is the form's default: Enter in the page's
        // field finishes, and the embellishment is added as set.
        EXPECT_TRUE(finished) << "Enter on the last page did not press its default Ok";
        if (finished) {
            EXPECT_EQ(enhanced.Document->SprinkleCount(), layers + 1);
        }
    });
}

// The visible, enabled text fields of the page in sight a user can type in
// (not a spin box's or a list box's own line).
QList<QWidget*> TypableFieldsInSight(QDialog& wizard)
{
    QList<QWidget*> fields;
    for (QWidget* w = wizard.nextInFocusChain(); w && w != &wizard; w = w->nextInFocusChain()) {
        if (!w->isVisible() || !w->isEnabled() || fields.contains(w))
            continue;
        if (auto* line = qobject_cast<QLineEdit*>(w);
            line && !line->isReadOnly() && !qobject_cast<QAbstractSpinBox*>(line->parentWidget()) &&
            !(line->parentWidget() && line->parentWidget()->inherits("QComboBox")))
            fields << w;
        else if (auto* plain = qobject_cast<QPlainTextEdit*>(w); plain && !plain->isReadOnly())
            fields << w;
        else if (auto* rich = qobject_cast<QTextEdit*>(w); rich && !rich->isReadOnly())
            fields << w;
    }
    return fields;
}

// Whether a button in sight and enabled answers Alt with that key.
bool ButtonInSightTakes(QDialog& wizard, Qt::Key key)
{
    for (QAbstractButton* b : wizard.findChildren<QAbstractButton*>())
        if (b->isVisible() && b->isEnabled() && MnemonicKey(b->text()) == key)
            return true;
    return false;
}

// The key of the first button, in sight or not, whose caption holds one of the words.
Qt::Key MnemonicOf(QDialog& wizard, const QStringList& words)
{
    for (QPushButton* b : wizard.findChildren<QPushButton*>())
        for (const QString& word : words)
            if (b->text().contains(word))
                return MnemonicKey(b->text());
    return Qt::Key_unknown;
}

// An Alt+letter whose button is not on the page in sight (Previous on the
// first page, Next on the last) does nothing: each text field of the page,
// with the keys in it, keeps its text.
TEST_F(WizardPageKeysTest, AnAltLetterWithoutItsButtonTypesNothing)
{
    RunEach(PagedWizards(), [](const PagedWizard& c, QDialog& wizard) {
        ASSERT_TRUE(QTest::qWaitForWindowActive(&wizard));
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
        if (std::string(c.name) == "slideshow EXE") {
            EXPECT_GT(fieldsTried, 0);
        }
    });
}

// Every wizard's build, generate or save path, made to fail: its output is
// named inside a plain file, which nobody can write into, root included.
// The failure's message, a real box, is answered with Enter as it comes,
// then Enter is pressed again. The wizard is still open with what was typed
// on its first page, and the keys went back to the button that started the
// work, never to Cancel.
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
        const bool opened = Run(b.command, b.wizardClass, [&](QDialog& wizard) {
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
            QTest::mouseClick(start, Qt::LeftButton);
            ASSERT_TRUE(WaitUntil([&] { return !QApplication::activeModalWidget() || QApplication::activeModalWidget() == &wizard; }));
            ASSERT_TRUE(wizard.isVisible()) << "the failed build closed the wizard";
            EXPECT_FALSE(messages.isEmpty()) << "the failure said nothing";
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
// "&Build...", reaches the build button, and the game is built from there.
TEST_F(WizardPageKeysTest, AJigsawBuiltFromTheKeyboardHasTheTitleTyped)
{
    const QString target = MakeTestDir(QStringLiteral("jigsawkeys")) + QStringLiteral("/game.exe");
    ScriptedMessages messages;
    const bool opened = Run(window->N52, "TForm25", [&](QDialog& dialog) {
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
        for (int press = 0; press < 2 && QApplication::focusWidget() != wizard.BitBtn21; ++press)
            PressAlt(wizard, Qt::Key_B);
        ASSERT_EQ(QApplication::focusWidget(), wizard.BitBtn21);
        QTest::keyClick(KeyTarget(wizard), Qt::Key_Space);
        EXPECT_EQ(wizard.result(), QDialog::Accepted);
    });
    ASSERT_TRUE(opened);
    EXPECT_EQ(ShownTexts(messages), QStringList{QStringLiteral("Game has been generated.")});
    QByteArray output;
    ASSERT_EQ(RunProgram(ProgramFolder() + JigsawStubLayout.StubName, {target}, &output), 0) << output.toStdString();
    EXPECT_TRUE(QString::fromUtf8(output).split(QLatin1Char('\n')).contains(QStringLiteral("Game: T1")))
        << output.toStdString();
}

// What the user sees of a wizard: the controls in sight. Another set after a
// key means another page (or other controls) came.
QSet<QWidget*> InSight(QDialog& wizard)
{
    QSet<QWidget*> seen;
    for (QWidget* w : wizard.findChildren<QWidget*>())
        if (w->isVisible() && w->window() == &wizard)
            seen.insert(w);
    return seen;
}

// Lets the window settle: layouts asked for and the room they take.
void Settle()
{
    for (int round = 0; round < 3; ++round) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

// What a key opened: every window that came up over the wizard (a file
// dialog by what it asks for; a menu; any other dialog by its class), each
// closed again as it came.
class OpenedOverWizard {
public:
    explicit OpenedOverWizard(QDialog& wizard) : wizard_(wizard)
    {
        timer_.setInterval(10);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            if (QWidget* popup = QApplication::activePopupWidget()) {
                opened << QStringLiteral("menu");
                popup->close();
                return;
            }
            auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!modal || modal == &wizard_ || !modal->isVisible())
                return;
            if (auto* files = qobject_cast<QFileDialog*>(modal))
                opened << (files->acceptMode() == QFileDialog::AcceptSave ? QStringLiteral("save dialog")
                           : files->fileMode() == QFileDialog::Directory ? QStringLiteral("folder chooser")
                                                                         : QStringLiteral("open dialog"));
            else
                opened << QString::fromLatin1(modal->metaObject()->className());
            modal->reject();
        });
        timer_.start();
    }
    QStringList opened;

private:
    QDialog& wizard_;
    QTimer timer_;
};

// The classes of the program's wizards that keep the wizard rules: each
// source file that calls the one function, by the class it is named after
// (a form split by page or concern is TFormNN_Part.cpp).
QSet<QString> WizardClassesInTheSources()
{
    QSet<QString> classes;
    const QString rules = QStringLiteral("/platform/WizardRules.cpp");
    for (const QString& path : ProgramSourceFiles(QStringLiteral(QZ_SOURCE_DIR))) {
        QFile file(path);
        if (!path.endsWith(QStringLiteral(".cpp")) || path.endsWith(rules) || !file.open(QIODevice::ReadOnly))
            continue;
        if (file.readAll().contains("WizardPageShown("))
            classes.insert(QFileInfo(path).completeBaseName().section(QLatin1Char('_'), 0, 0));
    }
    return classes;
}

// Every wizard of the program, opened the way the user opens it, walked from
// its first page to its last with the keys: on every page the window has
// the size, place and native window it opened with; the keys are on a
// control in sight; an Alt+letter whose button is hidden or disabled types
// nothing into any field; and Enter goes on (or finishes on the last page)
// or does nothing: it never opens a chooser and never closes the wizard as
// cancelled. Next's shortcut goes on where Enter did not.
TEST_F(WizardPageKeysTest, EveryWizardKeepsTheWizardRulesOnEveryPage)
{
    const QString material = MakeTestDir(QStringLiteral("wizardrules"));
    const QString song = material + QStringLiteral("/song.wav");
    ASSERT_TRUE(WriteTestFile(song, MakeTestWavBytes(3000)));
    TForm1& w = *window;
    auto action = [&w](const char* name) { return w.findChild<QAction*>(QLatin1String(name)); };
    // Reaches a wizard opened from inside another: the enhanced wizard's
    // embellishment page opens the step wizard.
    using Reach = std::function<void(QDialog&, const std::function<void(QDialog&)>&)>;
    const Reach stepWizard = [this](QDialog& outer, const std::function<void(QDialog&)>& walk) {
        EXPECT_TRUE(RunStepWizard(outer, walk)) << "no step wizard opened";
    };
    // The enhanced wizard's preview notices and the sound synthesis tool its
    // video page offers are not the matter here.
    const auto quiet = [](QDialog& d) {
        auto& enhanced = static_cast<TForm21&>(d);
        enhanced.Pages->Preview.ShowNotice = [](const QString&) {};
        enhanced.VideoPage->RunSoundSynthesisTool = nullptr;
    };
    struct Wizard {
        const char* name;
        QAction* command;
        const char* wizardClass;
        QList<MsgResult> answers;
        std::function<void(QDialog&)> prepare;  // what step 1 needs to go on
        Reach reach;
        bool escapeCancels = true;  // whether it has a Cancel button that Escape presses
        const char* askedBefore = nullptr;  // a dialog before the wizard, accepted as proposed
    };
    const QList<Wizard> wizards{
        {"slideshow EXE", w.EXE7, "TForm8", {}, {}, {}},
        {"slideshow screensaver", w.N73, "TForm8", {}, {}, {}},
        {"slideshow video", w.N78, "TForm8", {}, {}, {}},
        {"book", w.EXE8, "TForm17", {}, {}, {}},
        {"spot the difference", w.N53, "TForm24", {}, {}, {}},
        {"jigsaw", w.N52, "TForm25", {}, {}, {}},
        {"pan-and-zoom video", w.N47, "TForm26", {}, {}, {}},
        {"Flash movie", w.Flash6, "TForm43", {}, {}, {}},
        {"enhanced EXE", action("EXE4"), "TForm21", {MsgResult::No}, quiet, {}},
        {"enhanced screensaver", action("N72"), "TForm21", {}, quiet, {}},
        {"enhanced video", action("N77"), "TForm21", {MsgResult::No}, quiet, {}, true, "TForm85"},
        {"embellishment step wizard", action("EXE4"), "TForm21", {MsgResult::No}, quiet, stepWizard, false},
        {"easy karaoke", action("OK2"), "TForm64", {},
         [&song](QDialog& d) {
             d.findChild<QLineEdit*>(QStringLiteral("Edit1"))->setText(song);
             d.findChild<QPlainTextEdit*>(QStringLiteral("Memo1"))->setPlainText(QStringLiteral("la la\nlo lo"));
         },
         {}, false},
    };
    QSet<QString> listed;
    for (const Wizard& c : wizards)
        listed.insert(QString::fromLatin1(c.reach ? "TForm53" : c.wizardClass));
    for (const QString& wizardClass : WizardClassesInTheSources())
        EXPECT_TRUE(listed.contains(wizardClass)) << wizardClass.toStdString() << " keeps the wizard rules but is not walked here";

    auto walk = [](QDialog& wizard, bool escapeCancels) {
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&wizard));
        ASSERT_TRUE(QTest::qWaitForWindowActive(&wizard));
        Settle();
        const QRect geometry = wizard.geometry();
        const WId native = wizard.effectiveWinId();
        for (int page = 1; page <= 20; ++page) {
            Settle();
            SCOPED_TRACE("page " + std::to_string(page));
            EXPECT_EQ(wizard.geometry(), geometry) << "the window changed its size or place";
            EXPECT_EQ(wizard.effectiveWinId(), native) << "the window was made anew";
            QWidget* keys = QApplication::focusWidget();
            ASSERT_NE(keys, nullptr) << "no control holds the keys";
            EXPECT_TRUE(keys->isVisible() && keys->window() == &wizard) << keys->objectName().toStdString();
            // A wizard without a Cancel button stays open on Escape.
            if (!escapeCancels) {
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
                    EXPECT_EQ(FieldText(field), before)
                        << "Alt+" << QKeySequence(letter).toString().toStdString() << " typed into "
                        << field->objectName().toStdString();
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
                    ASSERT_TRUE(QTest::qWaitForWindowActive(&wizard));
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
                ASSERT_TRUE(QTest::qWaitForWindowActive(&wizard));
            }
            if (lastPage) {
                // Escape on the last page: the wizard's Cancel.
                if (escapeCancels) {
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
    };
    RunEach(wizards, [&](const Wizard& c, QDialog& wizard) {
        if (c.prepare)
            c.prepare(wizard);
        if (c.reach)
            c.reach(wizard, [&](QDialog& inner) { walk(inner, c.escapeCancels); });
        else
            walk(wizard, c.escapeCancels);
    });
}

} // namespace
