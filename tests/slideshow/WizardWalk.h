#pragma once
// Every wizard of the program as the user opens it from the main window, in
// one list, and the helpers that drive a wizard with the user's keys and the
// mouse: the tests of the wizard rules (keys, Enter, Escape, one window, the
// walk buttons in one place) and of the wizards' promises over sequences of
// steps all walk this one list.
#include "album/AlbumModel.h"
#include "app/TForm1.h"
#include "platform/MessageBox.h"
#include "dialogs/TForm53.h"
#include "wizard/TForm21.h"
#include "wizard/WizardPageSprinkles.h"
#include "wizard/WizardPageVideo.h"
#include "wizard/WizardPages.h"
#include "tests/TestSupport.h"
#include "tests/slideshow/SlideshowTestAlbum.h"
#include "tests/flash/SwfReader.h"
#include "platform/Folders.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QTest>
#include <QTextEdit>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <ostream>
#include <memory>
#include <string>

// A rectangle as the failures print it: x, y, width x height.
inline void PrintTo(const QRect& r, std::ostream* os)
{
    *os << r.x() << "," << r.y() << " " << r.width() << "x" << r.height();
}

inline void PrintTo(const QSize& s, std::ostream* os)
{
    *os << s.width() << "x" << s.height();
}

namespace WizardWalk {

// What a field shows: the text of line edits and text boxes.
inline QString FieldText(QWidget* w)
{
    if (auto* line = qobject_cast<QLineEdit*>(w))
        return line->text();
    if (auto* plain = qobject_cast<QPlainTextEdit*>(w))
        return plain->toPlainText();
    if (auto* rich = qobject_cast<QTextEdit*>(w))
        return rich->toPlainText();
    return QString();
}

inline bool IsField(QWidget* w)
{
    return qobject_cast<QLineEdit*>(w) || qobject_cast<QPlainTextEdit*>(w) || qobject_cast<QTextEdit*>(w);
}

inline const QStringList NextWords{QStringLiteral("Next"), QStringLiteral("下一步")};
inline const QStringList PreviousWords{QStringLiteral("Previous"), QStringLiteral("上一步")};
inline const QStringList CancelWords{QStringLiteral("Cancel"), QStringLiteral("取消")};

// The wizard's visible, enabled button whose caption holds one of the words.
inline QPushButton* VisibleButton(QDialog& wizard, const QStringList& words)
{
    for (QPushButton* b : wizard.findChildren<QPushButton*>())
        if (b->isVisible() && b->isEnabled())
            for (const QString& word : words)
                if (b->text().contains(word))
                    return b;
    return nullptr;
}

// The key of a caption's "&" letter.
inline Qt::Key MnemonicKey(const QString& caption)
{
    const qsizetype at = caption.indexOf(QLatin1Char('&'));
    if (at < 0 || at + 1 >= caption.size())
        return Qt::Key_unknown;
    return static_cast<Qt::Key>(caption.at(at + 1).toUpper().unicode());
}

// The key of the first button, in sight or not, whose caption holds one of the words.
inline Qt::Key MnemonicOf(QDialog& wizard, const QStringList& words)
{
    for (QPushButton* b : wizard.findChildren<QPushButton*>())
        for (const QString& word : words)
            if (b->text().contains(word))
                return MnemonicKey(b->text());
    return Qt::Key_unknown;
}

// Waits until the wizard is on the screen and holds the keyboard. A wizard
// opened from another counts as active for the toolkit while the one it
// stands over is: the application's own active window tells.
inline bool WaitForWizard(QDialog& wizard)
{
    return QTest::qWaitForWindowExposed(&wizard, WaitLimitMs) &&
           WaitUntil([&] { return QApplication::activeWindow() == &wizard; });
}

// Where the keyboard sends keys: the application's focus widget (shortcuts
// first), whether or not it is in sight.
inline QWidget* KeyTarget(QDialog& wizard)
{
    QWidget* focus = QApplication::focusWidget();
    return focus ? focus : &wizard;
}

inline void Type(QDialog& wizard, const QString& text)
{
    for (QChar c : text)
        QTest::keyClick(KeyTarget(wizard), c.toLatin1());
}

inline void PressAlt(QDialog& wizard, Qt::Key key)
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

// The visible, enabled text fields of the page in sight a user can type in
// (not a spin box's or a list box's own line).
inline QList<QWidget*> TypableFieldsInSight(QDialog& wizard)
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
inline bool ButtonInSightTakes(QDialog& wizard, Qt::Key key)
{
    for (QAbstractButton* b : wizard.findChildren<QAbstractButton*>())
        if (b->isVisible() && b->isEnabled() && MnemonicKey(b->text()) == key)
            return true;
    return false;
}

// What the user sees of a wizard: the controls in sight. Another set after a
// key means another page (or other controls) came.
inline QSet<QWidget*> InSight(QDialog& wizard)
{
    QSet<QWidget*> seen;
    for (QWidget* w : wizard.findChildren<QWidget*>())
        if (w->isVisible() && w->window() == &wizard)
            seen.insert(w);
    return seen;
}

// Lets the window settle: layouts asked for and the room they take.
inline void Settle()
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
            // Once the wizard has closed, the window it stood over is not one
            // that came up.
            auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!modal || modal == &wizard_ || !modal->isVisible() || !wizard_.isVisible())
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
inline QSet<QString> WizardClassesInTheSources()
{
    QSet<QString> classes;
    for (const QString& path : ProgramFilesMatching(QRegularExpression(QStringLiteral("\\bWizardPageShown\\s*\\("))))
        if (path != QLatin1String("platform/WizardRules.cpp"))
            classes.insert(QFileInfo(path).completeBaseName().section(QLatin1Char('_'), 0, 0));
    return classes;
}

// Runs the command; the wizard of that class it opens is handed to look,
// then closed. False when no such wizard opened. A dialog of the class
// askedBefore that comes before the wizard is accepted as proposed.
inline bool OpenWizard(QAction* command, const char* wizardClass, const std::function<void(QDialog&)>& look,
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

// From the enhanced wizard, Next page by page to its embellishments, then
// the step wizard its add command opens, handed to look (without its
// preview unless withPreview). False when none opened.
inline bool RunStepWizard(QDialog& outer, const std::function<void(QDialog&)>& look, bool withPreview = false)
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
    if (!withPreview)
        TForm53::MakeTarget = nullptr;
    const bool opened = OpenWizard(enhanced.SprinklePage->N12, "TForm53", look);
    TForm53::MakeTarget = preview;
    return opened;
}

// Reaches a wizard opened from inside another (the step wizard, from the
// enhanced wizard's embellishment page), handing it to walk.
using Reach = std::function<void(QDialog& outer, const std::function<void(QDialog&)>& walk)>;

// One wizard of the program, as the user opens it.
struct Wizard {
    const char* Name;
    QAction* Command;         // the main window's menu command
    const char* WizardClass;  // the wizard's form, or the outer one when Reach is given
    QList<MsgResult> Answers;  // to the questions asked before it opens
    std::function<void(QDialog&)> Prepare = {};  // what step 1 needs to go on
    Reach ReachIt = {};                          // opens it from inside the outer wizard
    bool EscapeCancels = true;  // whether it has a Cancel button that Escape presses
    const char* AskedBefore = nullptr;  // a dialog before the wizard, accepted as proposed
    const char* Finish = nullptr;  // the button that finishes on the last page
    bool OnePage = false;          // a form of one page: nothing to walk
    const char* Title = nullptr;   // the first page's field the user types a title into, when not its first field
    // What a finish writes: the field (a line or a spin box) whose value the
    // output carries, and that value as the output's own reader reads it
    // from the file written. Null where finishing is left out of the
    // sequences (a video or an enhanced album takes many seconds to make).
    const char* Chosen = nullptr;
    std::function<QString(const QString& output)> ReadBack = {};
    // The settings the wizard stores whenever it closes, cancelled too.
    QStringList KeptOnClose = {};
};

// The line a player stub prints for a package, after its label ("Game: ").
inline QString StubLine(const char* stub, const QString& package, const QString& label)
{
    QByteArray output;
    if (RunProgram(ProgramFolder() + QLatin1String(stub), {package}, &output) != 0)
        return QStringLiteral("(the player refused the package: ") + QString::fromUtf8(output) + QLatin1Char(')');
    for (const QString& line : QString::fromUtf8(output).split(QLatin1Char('\n')))
        if (line.startsWith(label))
            return line.mid(label.size());
    return QStringLiteral("(no line ") + label + QLatin1Char(')');
}

// The width of a movie, as its header gives it.
inline QString SwfWidth(const QString& movie)
{
    SwfMovie swf;
    QFile file(movie);
    if (!file.open(QIODevice::ReadOnly) || !ReadSwf(file.readAll(), swf))
        return QStringLiteral("(not a movie: ") + swf.Problems.join(QStringLiteral("; ")) + QLatin1Char(')');
    return QString::number(swf.Width);
}

// The class of the wizard the user walks (the inner one when reached).
inline QString WalkedClass(const Wizard& c)
{
    return QString::fromLatin1(c.ReachIt ? "TForm53" : c.WizardClass);
}

// Every wizard of the program: the slideshow program, screensaver and video,
// the book, the two games, the pan-and-zoom form, the Flash wizard, the
// enhanced wizard in its three modes, the step wizard of its embellishments
// and the easy karaoke wizard. song: a sound the easy karaoke wizard times.
inline QList<Wizard> EveryWizard(TForm1& w, const QString& song)
{
    auto action = [&w](const char* name) { return w.findChild<QAction*>(QLatin1String(name)); };
    // Its live preview comes up where a window system makes GL contexts.
    const Reach stepWizard = [](QDialog& outer, const std::function<void(QDialog&)>& walk) {
        const bool preview = QGuiApplication::platformName() != QLatin1String("offscreen");
        EXPECT_TRUE(RunStepWizard(outer, walk, preview)) << "no step wizard opened";
    };
    // The enhanced wizard's preview notices and the sound synthesis tool its
    // video page offers are not the matter here.
    const auto quiet = [](QDialog& d) {
        auto& enhanced = static_cast<TForm21&>(d);
        enhanced.Pages->Preview.ShowNotice = [](const QString&) {};
        enhanced.VideoPage->RunSoundSynthesisTool = nullptr;
    };
    const auto karaoke = [song](QDialog& d) {
        d.findChild<QLineEdit*>(QStringLiteral("Edit1"))->setText(song);
        d.findChild<QPlainTextEdit*>(QStringLiteral("Memo1"))->setPlainText(QStringLiteral("la la\nlo lo"));
    };
    const auto stub = [](const char* program, const char* label) {
        return [program, label](const QString& package) {
            return StubLine(program, package, QString::fromLatin1(label));
        };
    };
    return {
        {"slideshow EXE", w.EXE7, "TForm8", {}, {}, {}, true, nullptr, "BitBtn5", false, nullptr, "Edit12",
         stub("exe1.exe", "Album: ")},
        {"slideshow screensaver", w.N73, "TForm8", {}, {}, {}, true, nullptr, "BitBtn5"},
        {"slideshow video", w.N78, "TForm8", {}, {}, {}, true, nullptr, "BitBtn9"},
        {"book", w.EXE8, "TForm17", {}, {}, {}, true, nullptr, "BitBtn5", false, nullptr, "Edit3",
         stub("exe2.exe", "Book: ")},
        {"spot the difference", w.N53, "TForm24", {}, {}, {}, true, nullptr, "BitBtn21", false, nullptr, "Edit1",
         stub("exe3.exe", "Game: ")},
        {"jigsaw", w.N52, "TForm25", {}, {}, {}, true, nullptr, "BitBtn21", false, nullptr, "Edit1",
         stub("exe4.exe", "Game: ")},
        {"pan-and-zoom video", w.N47, "TForm26", {}, {}, {}, true, nullptr, "BitBtn1", true},
        {"Flash movie", w.Flash6, "TForm43", {}, {}, {}, true, nullptr, "BitBtn55", false, nullptr, "SpinEdit1",
         SwfWidth},
        // The enhanced wizard stores whether the render window may be covered
        // whenever it closes.
        {"enhanced EXE", action("EXE4"), "TForm21", {MsgResult::No}, quiet, {}, true, nullptr, "BitBtn55", false,
         nullptr, nullptr, {}, {QStringLiteral("ReadBufferChecked"), QStringLiteral("BadDrive")}},
        {"enhanced screensaver", action("N72"), "TForm21", {}, quiet, {}, true, nullptr, "BitBtn55", false, nullptr,
         nullptr, {}, {QStringLiteral("ReadBufferChecked"), QStringLiteral("BadDrive")}},
        {"enhanced video", action("N77"), "TForm21", {MsgResult::No}, quiet, {}, true, "TForm85", "BitBtn67", false,
         nullptr, nullptr, {}, {QStringLiteral("ReadBufferChecked"), QStringLiteral("BadDrive")}},
        {"embellishment step wizard", action("EXE4"), "TForm21", {MsgResult::No}, quiet, stepWizard, false, nullptr,
         "BitBtn12"},
        {"easy karaoke", action("OK2"), "TForm64", {}, karaoke, {}, false, nullptr, "SaveButton", false, "Edit3"},
    };
}

// Runs each wizard's command, answering its questions, prepares its first
// page and hands the wizard the user walks (the inner one when reached) to
// look; then, when given, the wizard the command opened to after, once what
// look did is done (the step wizard's Ok has reached the enhanced wizard).
using Look = std::function<void(const Wizard&, QDialog&)>;
// The messages RunEach answers while the wizard it opened is open.
inline ScriptedMessages* WizardMessages = nullptr;
inline void RunEach(const QList<Wizard>& wizards, const Look& look, const Look& after = nullptr)
{
    for (const Wizard& c : wizards) {
        SCOPED_TRACE(c.Name);
        ASSERT_NE(c.Command, nullptr);
        ScriptedMessages messages;
        for (MsgResult answer : c.Answers)
            messages.Queue(answer);
        WizardMessages = &messages;
        EXPECT_TRUE(OpenWizard(
            c.Command, c.WizardClass,
            [&](QDialog& wizard) {
                if (c.Prepare)
                    c.Prepare(wizard);
                if (c.ReachIt)
                    c.ReachIt(wizard, [&](QDialog& inner) { look(c, inner); });
                else
                    look(c, wizard);
                if (after)
                    after(c, wizard);
            },
            c.AskedBefore));
        WizardMessages = nullptr;
    }
}

// A place on the window: a widget's rectangle in its window's coordinates.
inline QRect PlaceInWindow(const QWidget* w)
{
    return QRect(w->mapTo(w->window(), QPoint(0, 0)), w->size());
}

// The walk buttons' places as the pages go by: Previous, Next and Cancel each
// in one place on every page they stand on, and the button that finishes on
// the last page where Next stood.
class WalkButtonPlaces {
public:
    WalkButtonPlaces(QDialog& wizard, const char* finish) : wizard_(wizard), finish_(finish) {}
    void Check()
    {
        for (const auto& [role, words] : {std::pair{"Previous", PreviousWords}, std::pair{"Next", NextWords},
                                          std::pair{"Cancel", CancelWords}})
            if (QPushButton* b = VisibleButton(wizard_, words)) {
                Same(role, b);
                // At the foot of the window: no empty window under them.
                EXPECT_LE(wizard_.height() - PlaceInWindow(b).bottom(), FootRoom)
                    << role << " stands high above the window's foot";
            }
        auto* finish = finish_ ? wizard_.findChild<QPushButton*>(QLatin1String(finish_)) : nullptr;
        if (finish && finish->isVisible() && places_.count("Next")) {
            EXPECT_EQ(PlaceInWindow(finish), places_["Next"])
                << finish->text().toStdString() << " does not stand where Next stood";
        }
    }

    // The most a window's margin leaves under its buttons.
    static constexpr int FootRoom = 24;

private:
    void Same(const std::string& role, QPushButton* b)
    {
        const QRect place = PlaceInWindow(b);
        if (!places_.count(role))
            places_[role] = place;
        EXPECT_EQ(place, places_[role]) << role << " \"" << b->text().toStdString() << "\" moved";
    }
    QDialog& wizard_;
    const char* finish_;
    std::map<std::string, QRect> places_;
};

// The main window with a three-photo album, which every wizard opens from.
class WizardWalkTest : public ::testing::Test {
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
        song = MakeTestDir(QStringLiteral("wizardwalk")) + QStringLiteral("/song.wav");
        ASSERT_TRUE(WriteTestFile(song, MakeTestWavBytes(3000)));
    }
    void TearDown() override
    {
        window.reset();
        NewAlbumModel();
        AlbumModified = false;
    }
    QList<Wizard> Wizards() { return EveryWizard(*window, song); }

    std::unique_ptr<TForm1> window;
    QString song;
};

}  // namespace WizardWalk
