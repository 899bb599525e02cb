// The scrolling display dialog: its time lists, the custom time boxes, the
// key filter and the position that follows the scroll mode.
#include "dialogs/TForm99.h"

#include "platform/ModalDialog.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// One row of the table below: with Position already chosen, switching to Mode must leave Expected
// chosen.
struct ModeCase {
    int Mode;
    int Position;
    int Expected;
};

TEST(ScrollDialog, PositionFollowsTheScrollMode)
{
    // In these rows a vertical mode turns top or bottom into right, and a horizontal mode turns
    // left or right into bottom. Positions that already suit the mode, and the middle, stay.
    for (const ModeCase c : {ModeCase{ScrollTopToBottom, ScrollAtBottom, ScrollAtRight},
                             {ScrollBottomUp, ScrollAtTop, ScrollAtRight},
                             {ScrollTopToBottom, ScrollAtLeft, ScrollAtLeft},
                             {ScrollLeftToRight, ScrollAtMiddle, ScrollAtMiddle},
                             {ScrollLeftToRight, ScrollAtRight, ScrollAtBottom},
                             {ScrollRightToLeft, ScrollAtLeft, ScrollAtBottom},
                             {ScrollRightToLeft, ScrollAtTop, ScrollAtTop},
                             {ScrollBottomUp, ScrollAtMiddle, ScrollAtMiddle}}) {
        EXPECT_EQ(ScrollPositionForMode(c.Mode, c.Position), c.Expected) << c.Mode << " " << c.Position;
        TScrollDialogResult values;
        values.Cb4 = c.Position;
        // Start in a different mode, because a combo box signals an index change only when the
        // index really changes. The start must not adjust the position either: left under
        // ScrollRightToLeft would become bottom, then right under ScrollTopToBottom, where left is
        // expected.
        values.Cb3 = c.Mode == ScrollRightToLeft ? ScrollLeftToRight : ScrollRightToLeft;
        TForm99 form(0, values);
        form.Cb3->setCurrentIndex(c.Mode);
        EXPECT_EQ(form.Cb4->currentIndex(), c.Expected) << c.Mode << " " << c.Position;
    }
}

TEST(ScrollDialog, TimeListsAndCustomTimeBoxes)
{
    TForm99 form(3, TScrollDialogResult{});
    // Three photos give 8 entries: two general ones, then an appear and a disappear entry per
    // photo, so index 2 is the first photo's and index 7 the last one's.
    ASSERT_EQ(form.Cb1->count(), 8);
    ASSERT_EQ(form.Cb2->count(), 8);
    EXPECT_EQ(form.Cb1->itemText(2), QStringLiteral("When the 1th photo appear"));
    EXPECT_EQ(form.Cb2->itemText(7), QStringLiteral("When the 3th photo disappear"));
    // The form is never shown, so isVisible() would be false throughout; isHidden() tells whether
    // the box itself was hidden.
    EXPECT_FALSE(form.Edit2->isHidden());
    form.Cb1->setCurrentIndex(0);
    EXPECT_TRUE(form.Edit2->isHidden());
    EXPECT_TRUE(form.Label9->isHidden());
    // Edit3 follows Cb2 alone, so the change in Cb1 leaves it showing.
    EXPECT_FALSE(form.Edit3->isHidden());
    form.Cb2->setCurrentIndex(5);
    EXPECT_TRUE(form.Edit3->isHidden());
    form.Cb1->setCurrentIndex(1);
    EXPECT_FALSE(form.Edit2->isHidden());
}

TEST(ScrollDialog, TimeBoxesTakeDigitsAndPointOnly)
{
    TForm99 form(0, TScrollDialogResult{});
    for (QLineEdit* edit : {form.Edit1, form.Edit2, form.Edit3}) {
        edit->clear();
        // Real key events are needed here, since setText() would bypass a key filter. The minus
        // and the letter drop out, leaving "12.5".
        QTest::keyClicks(edit, QStringLiteral("-1a2.5"));
        EXPECT_EQ(edit->text(), QStringLiteral("12.5")) << edit->objectName().toStdString();
    }
}

TEST(ScrollDialog, RunHandsBackTheValuesOnOkOnly)
{
    ScriptedDialogs dialogs;
    dialogs.Queue([](QDialog& dialog) {
        auto& form = dynamic_cast<TForm99&>(dialog);
        form.Cb3->setCurrentIndex(ScrollBottomUp);
        form.Edit1->setText(QStringLiteral("20"));
        form.SpinEdit1->setValue(-5);
        form.SpinEdit2->setValue(3);
        form.BitBtn1->click();
    });
    TScrollDialogResult values;
    values.Edit1 = QStringLiteral("30");
    ASSERT_TRUE(RunScrollDialogForm(nullptr, 2, values));
    EXPECT_EQ(values.Cb3, ScrollBottomUp);
    EXPECT_EQ(values.Cb4, ScrollAtRight);
    EXPECT_EQ(values.Edit1, QStringLiteral("20"));
    // A spin box clamps to its range, so this also requires a minimum of -5 or lower.
    EXPECT_EQ(values.SpinEdit1, -5);
    EXPECT_EQ(values.SpinEdit2, 3);

    dialogs.Queue([](QDialog& dialog) {
        dynamic_cast<TForm99&>(dialog).Edit1->setText(QStringLiteral("99"));
        dialog.reject();
    });
    EXPECT_FALSE(RunScrollDialogForm(nullptr, 2, values));
    // Still the value of the accepted run: the "99" typed before the reject is not copied back.
    EXPECT_EQ(values.Edit1, QStringLiteral("20"));
}

} // namespace
