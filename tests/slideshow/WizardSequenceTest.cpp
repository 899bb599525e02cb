// Every paged wizard of the program driven through sequences of the user's
// steps in a random order of a fixed seed: Next and Previous back and forth,
// by click and by key, a second choice on a page (a field typed again, a box
// ticked, another entry of a list, a button that chooses a file), Enter and
// Escape, Cancel or the window's close box, and a finish. After every step
// the wizard keeps its promises: the window and its walk buttons stay where
// they were, the keys are on a control in sight, what the user chose on a
// page is there when the page comes back, Cancel or the close box leave the
// album as it was, and a finish writes what was chosen last. A failing
// sequence prints its seed and its steps.
#include "tests/slideshow/WizardWalk.h"

#include "enhanced/EnhancedDocument.h"
#include "platform/Registry.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QMenu>
#include <QPointer>
#include <QRegularExpression>
#include <QRadioButton>
#include <QSpinBox>
#include <QTreeWidget>

#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace WizardWalk;

// A control the user sets, with its value as the user sees it.
bool IsInput(QWidget* w)
{
    if (qobject_cast<QAbstractSpinBox*>(w) || qobject_cast<QComboBox*>(w) || qobject_cast<QTreeWidget*>(w) ||
        qobject_cast<QListWidget*>(w) || qobject_cast<QPlainTextEdit*>(w))
        return true;
    if (auto* box = qobject_cast<QAbstractButton*>(w))
        return box->isCheckable() && !qobject_cast<QPushButton*>(w);
    if (auto* line = qobject_cast<QLineEdit*>(w))
        return !qobject_cast<QAbstractSpinBox*>(line->parentWidget()) &&
               !qobject_cast<QComboBox*>(line->parentWidget());
    return false;
}

QString ValueOf(QWidget* w)
{
    if (auto* line = qobject_cast<QLineEdit*>(w))
        return line->text();
    if (auto* spin = qobject_cast<QAbstractSpinBox*>(w))
        return spin->text();
    if (auto* combo = qobject_cast<QComboBox*>(w))
        return QString::number(combo->currentIndex()) + QLatin1Char(' ') + combo->currentText();
    if (auto* box = qobject_cast<QAbstractButton*>(w))
        return box->isChecked() ? QStringLiteral("ticked") : QStringLiteral("not ticked");
    if (auto* plain = qobject_cast<QPlainTextEdit*>(w))
        return plain->toPlainText();
    QStringList rows;
    if (auto* tree = qobject_cast<QTreeWidget*>(w))
        for (int i = 0; i < tree->topLevelItemCount(); ++i) {
            const QTreeWidgetItem* item = tree->topLevelItem(i);
            QStringList cells;
            for (int c = 0; c < tree->columnCount(); ++c)
                cells << item->text(c);
            rows << cells.join(QLatin1Char('|')) + (item->checkState(0) == Qt::Checked ? QStringLiteral(" [x]") : QString());
        }
    if (auto* list = qobject_cast<QListWidget*>(w))
        for (int i = 0; i < list->count(); ++i)
            rows << list->item(i)->text() + (list->item(i)->checkState() == Qt::Checked ? QStringLiteral(" [x]") : QString());
    return rows.join(QStringLiteral(" / "));
}

// The values of the controls the user sees.
std::map<QWidget*, QString> InputsInSight(QDialog& wizard)
{
    std::map<QWidget*, QString> values;
    for (QWidget* w : wizard.findChildren<QWidget*>())
        if (w->isVisible() && w->window() == &wizard && IsInput(w))
            values[w] = ValueOf(w);
    return values;
}

// What the user left in the album and the settings: the album's header and
// photos, whether it is marked changed, and the stored settings.
struct AlbumState {
    QByteArray Header;
    QList<QByteArray> Photos;
    bool Modified = false;
    QByteArray Settings;

    static AlbumState Now()
    {
        AlbumState s;
        s.Header = QByteArray(reinterpret_cast<const char*>(&AlbumHeader), sizeof AlbumHeader);
        for (int i = 0; i < PhotoCount; ++i)
            s.Photos << ::Photos[static_cast<size_t>(i)].Name.Get().toUtf8() + ::Photos[static_cast<size_t>(i)].Photo;
        s.Modified = AlbumModified;
        QFile store(Registry::StoreFileName());
        if (store.open(QIODevice::ReadOnly))
            s.Settings = store.readAll();
        return s;
    }
};

// The stored settings but the save dialogs' memory of where the user last
// saved (a file written moves it), the counts of the guided tips shown (each
// shows a few times per user, whatever the user does with the wizard), and
// the keys a wizard stores whenever it closes.
QStringList SettingsWithout(const QByteArray& store, const QStringList& kept)
{
    QStringList values;
    QString section;
    for (const QString& line : QString::fromUtf8(store).split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1Char('[')))
            section = line;
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (equals > 0 && !section.endsWith(QLatin1String("\\History]")) &&
            !section.endsWith(QLatin1String("\\ToolTips]")) && !kept.contains(line.left(equals)))
            values << section + QLatin1Char(' ') + line;
    }
    return values;
}

// The material a file dialog is answered with, by the kinds it asks for.
struct Material {
    QStringList Files;

    // The first file of the material a dialog's filters take.
    QString For(const QFileDialog& dialog) const
    {
        for (const QString& filter : dialog.nameFilters()) {
            const qsizetype open = filter.lastIndexOf(QLatin1Char('(')), close = filter.lastIndexOf(QLatin1Char(')'));
            const QStringList patterns = open >= 0 && close > open
                                             ? filter.mid(open + 1, close - open - 1).split(QLatin1Char(' '), Qt::SkipEmptyParts)
                                             : filter.split(QLatin1Char(' '), Qt::SkipEmptyParts);
            for (const QString& file : Files)
                for (const QString& pattern : patterns)
                    if (pattern != QLatin1String("*") &&
                        QRegularExpression::fromWildcard(pattern, Qt::CaseInsensitive).match(QFileInfo(file).fileName()).hasMatch())
                        return file;
        }
        return QString();
    }
};

// One sequence of steps on one wizard.
class Sequence {
public:
    // toTheEnd: no step closes the wizard before the steps run out.
    Sequence(QDialog& wizard, const Wizard& c, unsigned seed, bool toTheEnd, const Material& material,
             const QString& folder, const AlbumState& before)
        : wizard_(wizard), c_(c), rng_(seed), seed_(seed), toTheEnd_(toTheEnd), material_(material), folder_(folder),
          before_(before), places_(wizard, c.Finish)
    {
        watcher_.setInterval(10);
        QObject::connect(&watcher_, &QTimer::timeout, [this] { Answer(); });
    }

    // Runs at most steps steps; the wizard is closed at the end.
    void Run(int steps)
    {
        ASSERT_TRUE(WaitForWizard(wizard_));
        Settle();
        size_ = wizard_.size();
        // The step wizard adds to the enhanced wizard's embellishments.
        if (c_.ReachIt)
            layers_ = Form21->Document->SprinkleCount();
        watcher_.start();
        // A sequence ends at its first failure: the steps after it would
        // only repeat it.
        const auto failures = [] {
            return ::testing::UnitTest::GetInstance()->current_test_info()->result()->total_part_count();
        };
        const int before = failures();
        for (int step = 0; step < steps && wizard_.isVisible(); ++step) {
            OneStep();
            SCOPED_TRACE(Trace());
            if (failures() == before) {
                if (wizard_.isVisible())
                    CheckPromises();
                else
                    CheckClosed();
            }
            if (failures() != before)
                break;
        }
        // Steps run out: to the last page and its finish, or the close box
        // where finishing is left out.
        auto* finish = c_.Finish ? wizard_.findChild<QPushButton*>(QLatin1String(c_.Finish)) : nullptr;
        for (int page = 0; page < 20 && failures() == before && wizard_.isVisible() && c_.ReadBack; ++page) {
            QPushButton* next = Walk(NextWords);
            if (!next)
                break;
            Press(next);
            Calm();
            SCOPED_TRACE(Trace());
            CheckPromises();
        }
        if (failures() == before && wizard_.isVisible() && c_.ReadBack && finish && finish->isVisible() &&
            finish->isEnabled())
            Finish(finish);
        if (wizard_.isVisible()) {
            Log(QStringLiteral("close box"));
            wizard_.close();
            Settle();
            SCOPED_TRACE(Trace());
            if (!wizard_.isVisible() && failures() == before)
                CheckClosed();
        }
        watcher_.stop();
    }

private:
    std::string Trace() const
    {
        return "seed " + std::to_string(seed_) + ", steps: " + steps_.join(QStringLiteral("; ")).toStdString();
    }
    void Log(const QString& step) { steps_ << step; }
    unsigned Pick(unsigned n) { return n ? unsigned(rng_() % n) : 0; }

    // Dialogs the steps open are answered as a user would: a file to open
    // from the material, the output's name in a save dialog when finishing,
    // anything else closed.
    void Answer()
    {
        if (QWidget* popup = QApplication::activePopupWidget()) {
            opened_ << QStringLiteral("menu");
            popup->close();
            return;
        }
        auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!modal || modal == &wizard_ || !modal->isVisible() || !wizard_.isVisible())
            return;
        auto* files = qobject_cast<QFileDialog*>(modal);
        auto* edit = files ? files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")) : nullptr;
        if (files && edit && files->acceptMode() == QFileDialog::AcceptSave && !output_.isEmpty() && !saved_) {
            saved_ = true;
            edit->setText(output_);
            static_cast<QDialog*>(files)->accept();
            return;
        }
        if (files && edit && files->acceptMode() == QFileDialog::AcceptOpen && files->fileMode() != QFileDialog::Directory) {
            const QString file = material_.For(*files);
            if (!file.isEmpty()) {
                opened_ << QFileInfo(file).fileName();
                edit->setText(file);
                static_cast<QDialog*>(files)->accept();
                return;
            }
        }
        opened_ << QString::fromLatin1(modal->metaObject()->className());
        modal->reject();
    }

    // Waits until what the step opened is answered.
    void Calm()
    {
        WaitUntil([&] {
            QWidget* modal = QApplication::activeModalWidget();
            return !wizard_.isVisible() || (!QApplication::activePopupWidget() && (!modal || modal == &wizard_));
        });
        Settle();
        if (wizard_.isVisible() && QApplication::activeWindow() != &wizard_) {
            wizard_.activateWindow();  // the window manager's part once what opened is gone
            WaitForWizard(wizard_);
        }
    }

    QPushButton* Walk(const QStringList& words) { return VisibleButton(wizard_, words); }
    bool IsWalkButton(QPushButton* b)
    {
        return b == Walk(NextWords) || b == Walk(PreviousWords) || b == Walk(CancelWords) ||
               (c_.Finish && b->objectName() == QLatin1String(c_.Finish));
    }

    // Presses a walk button by a click or by its Alt letter.
    void Press(QPushButton* b)
    {
        if (Pick(2) == 0) {
            Log(QStringLiteral("click \"") + b->text() + QLatin1Char('"'));
            QTest::mouseClick(b, Qt::LeftButton);
        } else {
            Log(QStringLiteral("Alt+") + QKeySequence(MnemonicKey(b->text())).toString());
            PressAlt(wizard_, MnemonicKey(b->text()));
        }
    }

    // The user changes a control in sight, or presses a button of the page;
    // whatever the page then shows changed is what the user chose.
    void Choose()
    {
        const std::map<QWidget*, QString> before = InputsInSight(wizard_);
        QList<QWidget*> inputs;
        for (const auto& [w, value] : before)
            if (w->isEnabled() && !qobject_cast<QTreeWidget*>(w) && !qobject_cast<QListWidget*>(w) &&
                !(qobject_cast<QLineEdit*>(w) && static_cast<QLineEdit*>(w)->isReadOnly()))
                inputs << w;
        QList<QPushButton*> buttons;
        for (QPushButton* b : wizard_.findChildren<QPushButton*>())
            if (b->isVisible() && b->isEnabled() && b->window() == &wizard_ && !IsWalkButton(b))
                buttons << b;
        std::sort(inputs.begin(), inputs.end(), [](QWidget* a, QWidget* b) { return a->objectName() < b->objectName(); });
        std::sort(buttons.begin(), buttons.end(),
                  [](QPushButton* a, QPushButton* b) { return a->objectName() < b->objectName(); });
        auto* chosenField = c_.Chosen ? wizard_.findChild<QWidget*>(QLatin1String(c_.Chosen)) : nullptr;
        if (chosenField && chosenField->isVisible() && Pick(2) == 0)
            Set(chosenField);
        else if (!buttons.isEmpty() && Pick(4) == 0) {
            QPushButton* b = buttons[int(Pick(unsigned(buttons.size())))];
            Log(QStringLiteral("press \"") + b->text() + QLatin1Char('"'));
            QTest::mouseClick(b, Qt::LeftButton);
        } else if (!inputs.isEmpty())
            Set(inputs[int(Pick(unsigned(inputs.size())))]);
        else
            return;
        Calm();
        if (!wizard_.isVisible())
            return;
        for (const auto& [w, value] : InputsInSight(wizard_)) {
            const auto was = before.find(w);
            if (was == before.end() || was->second != value || chosen_.count(w))
                chosen_[w] = {QPointer<QWidget>(w), value};
        }
        if (chosenField && chosenField->isVisible())
            lastChosen_ = ValueOf(chosenField);
    }

    // A new value in one control, as the user gives it.
    void Set(QWidget* w)
    {
        const QString name = w->objectName();
        if (auto* spin = qobject_cast<QSpinBox*>(w)) {
            const int value = spin->minimum() + int(Pick(unsigned(std::min(spin->maximum() - spin->minimum(), 2000) + 1)));
            Log(QStringLiteral("type %1 into %2").arg(value).arg(name));
            w->setFocus(Qt::MouseFocusReason);
            spin->selectAll();
            QTest::keyClicks(w, QString::number(value));
            QTest::keyClick(w, Qt::Key_Tab);
        } else if (auto* line = qobject_cast<QLineEdit*>(w)) {
            const QString text = QStringLiteral("S%1").arg(rng_() % 1000);
            Log(QStringLiteral("type \"%1\" into %2").arg(text, name));
            w->setFocus(Qt::MouseFocusReason);
            line->selectAll();
            QTest::keyClicks(w, text);
        } else if (qobject_cast<QAbstractSpinBox*>(w)) {
            Log(QStringLiteral("Up in ") + name);
            w->setFocus(Qt::MouseFocusReason);
            QTest::keyClick(w, Qt::Key_Up);
        } else if (auto* combo = qobject_cast<QComboBox*>(w)) {
            const bool down = Pick(2) == 0 || combo->currentIndex() == 0;
            Log(QStringLiteral("%1 in %2").arg(down ? QStringLiteral("Down") : QStringLiteral("Up"), name));
            w->setFocus(Qt::MouseFocusReason);
            QTest::keyClick(w, down ? Qt::Key_Down : Qt::Key_Up);
        } else if (qobject_cast<QAbstractButton*>(w)) {
            Log(QStringLiteral("click ") + name);
            QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(6, w->height() / 2));
        } else if (qobject_cast<QPlainTextEdit*>(w)) {
            Log(QStringLiteral("type a line into ") + name);
            w->setFocus(Qt::MouseFocusReason);
            QTest::keyClick(w, Qt::Key_End, Qt::ControlModifier);
            QTest::keyClick(w, Qt::Key_Return);
            QTest::keyClicks(w, QStringLiteral("la lo"));
        }
    }

    void OneStep()
    {
        opened_.clear();
        QPushButton* next = Walk(NextWords);
        QPushButton* previous = Walk(PreviousWords);
        QPushButton* cancel = Walk(CancelWords);
        auto* finish = c_.Finish ? wizard_.findChild<QPushButton*>(QLatin1String(c_.Finish)) : nullptr;
        const bool canFinish = c_.ReadBack && !next && finish && finish->isVisible() && finish->isEnabled();
        const unsigned roll = Pick(100);
        if (roll < 26 && next)
            Press(next);
        else if (roll < 42 && previous)
            Press(previous);
        else if (roll < 74)
            Choose();
        else if (roll < 86) {
            Log(QStringLiteral("Enter on ") + (QApplication::focusWidget() ? QApplication::focusWidget()->objectName()
                                                                           : QStringLiteral("nothing")));
            QTest::keyClick(KeyTarget(wizard_), Qt::Key_Return);
        } else if (roll < 89 && !(toTheEnd_ && c_.EscapeCancels)) {
            Log(QStringLiteral("Escape"));
            QTest::keyClick(KeyTarget(wizard_), Qt::Key_Escape);
            Calm();
            EXPECT_EQ(wizard_.isVisible(), !c_.EscapeCancels) << "Escape and the wizard's Cancel";
        } else if (roll < 91 && cancel && !toTheEnd_) {
            Log(QStringLiteral("click \"") + cancel->text() + QLatin1Char('"'));
            QTest::mouseClick(cancel, Qt::LeftButton);
        } else if (roll < 93 && !toTheEnd_) {
            Log(QStringLiteral("close box"));
            wizard_.close();
        } else if (canFinish && roll < 97) {
            Finish(finish);
            return;
        } else if (next) {
            Press(next);
        }
        Calm();
        if (!opened_.isEmpty())
            steps_.last() += QStringLiteral(" (") + opened_.join(QStringLiteral(", ")) + QLatin1Char(')');
    }

    // The finish: its output is named in the save dialog; the output's own
    // reader finds what was chosen last.
    void Finish(QPushButton* finish)
    {
        auto* field = wizard_.findChild<QWidget*>(QLatin1String(c_.Chosen));
        ASSERT_NE(field, nullptr) << c_.Chosen;
        const QString expected = lastChosen_.isEmpty() ? ValueOf(field) : lastChosen_;
        output_ = folder_ + QStringLiteral("/out%1").arg(++finishes_);
        saved_ = false;
        Log(QStringLiteral("finish by \"") + finish->text() + QLatin1Char('"'));
        QTest::mouseClick(finish, Qt::LeftButton);
        Calm();
        SCOPED_TRACE(Trace());
        ASSERT_TRUE(saved_) << "the finish asked for no output name; the messages: "
                            << (WizardMessages ? ShownTexts(*WizardMessages).join(" | ").toStdString() : "");
        QStringList written = QDir(folder_).entryList({QFileInfo(output_).fileName() + QStringLiteral("*")}, QDir::Files);
        written.removeIf([](const QString& f) { return f.endsWith(QLatin1String(".html")); });
        ASSERT_EQ(written.size(), 1) << "what the finish wrote: " << written.join(", ").toStdString();
        EXPECT_EQ(c_.ReadBack(folder_ + QLatin1Char('/') + written.first()).toStdString(), expected.toStdString())
            << "the output does not hold what was chosen last in " << c_.Chosen;
        output_.clear();
        finished_ = true;
    }

    // The window, its walk buttons, the keys and the choices.
    void CheckPromises()
    {
        EXPECT_EQ(wizard_.size(), size_) << "the window changed its size";
        places_.Check();
        if (QApplication::activeWindow() == &wizard_) {
            QWidget* keys = QApplication::focusWidget();
            EXPECT_TRUE(keys && keys->isVisible() && keys->window() == &wizard_)
                << "the keys are on " << (keys ? keys->objectName().toStdString() : "nothing");
        }
        // A control the wizard made for a moment (a row's editor) may be gone.
        for (const auto& [key, choice] : chosen_)
            if (const QPointer<QWidget>& w = choice.first; w && w->isVisible()) {
                EXPECT_EQ(ValueOf(w).toStdString(), choice.second.toStdString())
                    << w->objectName().toStdString() << " lost what was chosen in it";
            }
    }

    // A wizard closed without its finish leaves the album and the settings
    // as they were.
    void CheckClosed()
    {
        if (finished_)
            return;
        const AlbumState now = AlbumState::Now();
        EXPECT_TRUE(now.Header == before_.Header) << "closing the wizard changed the album's header";
        EXPECT_EQ(now.Photos, before_.Photos) << "closing the wizard changed the album's photos";
        EXPECT_EQ(now.Modified, before_.Modified) << "closing the wizard marked the album changed";
        EXPECT_EQ(SettingsWithout(now.Settings, c_.KeptOnClose).join(QLatin1Char('\n')).toStdString(),
                  SettingsWithout(before_.Settings, c_.KeptOnClose).join(QLatin1Char('\n')).toStdString())
            << "closing the wizard changed the settings";
        if (c_.ReachIt) {
            EXPECT_EQ(Form21->Document->SprinkleCount(), layers_) << "closing the step wizard added an embellishment";
        }
    }

    QDialog& wizard_;
    const Wizard& c_;
    std::mt19937 rng_;
    unsigned seed_;
    bool toTheEnd_;
    const Material& material_;
    QString folder_;
    AlbumState before_;
    WalkButtonPlaces places_;
    QTimer watcher_;
    QStringList steps_;
    QStringList opened_;
    QSize size_;
    std::map<QWidget*, std::pair<QPointer<QWidget>, QString>> chosen_;
    QString lastChosen_;
    QString output_;
    bool saved_ = false;
    bool finished_ = false;
    int finishes_ = 0;
    int layers_ = 0;
};

class WizardSequenceTest : public WizardWalkTest {
protected:
    void SetUp() override
    {
        WizardWalkTest::SetUp();
        // Photos a game can make levels of (at least 80 x 80 pixels).
        for (int i = 0; i < PhotoCount; ++i) {
            ::Photos[static_cast<size_t>(i)].Photo = MakeTestJpeg(160, 120, RgbColor(60 * i, 90, 200 - 50 * i));
            ::Photos[static_cast<size_t>(i)].Width = 160;
            ::Photos[static_cast<size_t>(i)].Height = 120;
        }
        folder = MakeTestDir(QStringLiteral("wizardsequences"));
        material.Files << song;
        const QString photo = folder + QStringLiteral("/photo.jpg");
        ASSERT_TRUE(WriteTestFile(photo, MakeTestJpeg(320, 240, RgbColor(200, 60, 20))));
        material.Files << photo;
        const QString lyrics = folder + QStringLiteral("/song.lrc");
        ASSERT_TRUE(WriteTestFile(lyrics, "[00:00.500]la la\r\n[00:01.500]lo lo\r\n"));
        material.Files << lyrics;
    }

    QString folder;
    Material material;
};

TEST_F(WizardSequenceTest, EveryWizardKeepsItsPromisesThroughTheUsersSteps)
{
    constexpr unsigned Seeds[] = {1, 2, 3};
    constexpr int Steps = 30;
    const QList<Wizard> wizards = Wizards();
    for (const unsigned seed : Seeds)
        RunEach(wizards, [&](const Wizard& c, QDialog& wizard) {
            if (c.OnePage)
                return;
            // Each wizard its own sequence of the seed.
            const unsigned own = seed * 100 + unsigned(std::find_if(wizards.begin(), wizards.end(), [&](const Wizard& w) {
                                                            return std::strcmp(w.Name, c.Name) == 0;
                                                        }) - wizards.begin());
            const QString out = MakeTestDir(QStringLiteral("sequence"));
            // The first seed's sequences run to their finish.
            Sequence sequence(wizard, c, own, seed == Seeds[0], material, out, AlbumState::Now());
            sequence.Run(Steps);
        });
}

}  // namespace
