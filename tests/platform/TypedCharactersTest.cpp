// Boxes that take only some typed characters: the keys that edit a text
// work in them as in any box, in a line edit and in an editable list box.
#include "platform/FormControls.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

using Step = std::function<void(QWidget*)>;

// The step keeps the pointer and not a copy of the text, so the characters must outlive it; the
// string literals in the cases do.
Step Type(const char* text)
{
    return [text](QWidget* w) { QTest::keyClicks(w, text); };
}

Step Key(Qt::Key key, Qt::KeyboardModifiers modifiers = {})
{
    return [key, modifiers](QWidget* w) { QTest::keyClick(w, key, modifiers); };
}

} // namespace

TEST(TypedCharacters, EditingKeysWorkAndOnlyTheAcceptedCharactersAreTyped)
{
    struct Case {
        const char* What;
        std::vector<Step> Steps;  // on "1.5 s", the caret at its end
        const char* Text;
    };
    // Each expected text follows from the caret. In "Left, then a point" it moves from 5 to 3, so
    // the point lands after "1.5" and gives "1.5. s": characters are judged one by one, not as a
    // number. The paste brings back the blank and the "s", which typing would refuse.
    const Case cases[] = {
        {"Ctrl+A then digits", {Key(Qt::Key_A, Qt::ControlModifier), Type("42")}, "42"},
        {"letters, blanks and signs are refused", {Key(Qt::Key_A, Qt::ControlModifier), Type("4a -,2")}, "42"},
        {"Home, Delete", {Key(Qt::Key_Home), Key(Qt::Key_Delete)}, ".5 s"},
        {"Backspace", {Key(Qt::Key_Backspace), Key(Qt::Key_Backspace)}, "1.5"},
        {"Left, then a point", {Key(Qt::Key_Left), Key(Qt::Key_Left), Type(".")}, "1.5. s"},
        {"Shift+Home selects", {Key(Qt::Key_Home, Qt::ShiftModifier), Type("7")}, "7"},
        {"Shift+Left selects", {Key(Qt::Key_Left, Qt::ShiftModifier), Key(Qt::Key_Left, Qt::ShiftModifier),
                                Key(Qt::Key_Delete)}, "1.5"},
        {"cut and paste", {Key(Qt::Key_A, Qt::ControlModifier), Key(Qt::Key_X, Qt::ControlModifier), Type("3"),
                           Key(Qt::Key_V, Qt::ControlModifier)}, "31.5 s"},
        {"Home, Right, Delete", {Key(Qt::Key_Home), Key(Qt::Key_Right), Key(Qt::Key_Delete)}, "15 s"},
    };
    // A line edit, and the line edit of an editable list box.
    const std::vector<std::function<std::unique_ptr<QWidget>()>> boxes = {
        [] { return std::make_unique<QLineEdit>(); },
        [] {
            auto box = std::make_unique<QComboBox>();
            box->setEditable(true);
            return std::unique_ptr<QWidget>(std::move(box));
        },
    };
    for (const auto& make : boxes) {
        for (const Case& c : cases) {
            // A new box for each case, so no text, caret or selection is carried over from the
            // case before.
            std::unique_ptr<QWidget> box = make();
            auto* combo = qobject_cast<QComboBox*>(box.get());
            // The steps send their keys to the box itself; for the list box only the text and the
            // caret are reached through its inner line edit.
            QLineEdit* edit = combo ? combo->lineEdit() : static_cast<QLineEdit*>(box.get());
            SCOPED_TRACE(std::string(c.What) + (combo ? " (list box)" : " (line edit)"));
            AcceptTypedCharacters(box.get(), DecimalNumberCharacter);
            // Set by code and not typed, so the blank and the "s" get in although the filter is
            // already on.
            edit->setText(QStringLiteral("1.5 s"));
            edit->end(false);
            for (const Step& step : c.Steps)
                step(box.get());
            EXPECT_EQ(edit->text(), QString::fromLatin1(c.Text));
        }
    }
}
