/*
 * Checks a mask picker, an advice window and a notice window by building each form directly and
 * reading its widgets. Where a form depends on files, the test makes a folder with MakeTestDir and
 * passes it to the constructor, so the folder must be filled before the form exists. Handlers such
 * as Timer1Timer are called by hand, so no test waits for real time. Only the last test shows its
 * form, because it sends real mouse clicks.
 */
#include "album/BalloonTip.h"
#include "album/qzPlayer.h"
#include "dialogs/TForm18.h"
#include "dialogs/TForm52.h"
#include "dialogs/TForm71.h"
#include "platform/BmpStream.h"
#include "tests/TestSupport.h"

#include <QDir>
#include <QFontMetrics>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QTest>

#include <gtest/gtest.h>

TEST(MaskDialog, ListsNoMaskThenTheMaskPictures)
{
    const QString empty = MakeTestDir(QStringLiteral("nomasks"));
    QDir(empty).mkpath(QStringLiteral("Mask"));
    TForm52 none(nullptr, empty);
    ASSERT_EQ(none.ListView1->count(), 1);
    EXPECT_EQ(none.ListView1->item(0)->text(), QStringLiteral("No mask"));

    const QString root = MakeTestDir(QStringLiteral("masks"));
    QDir(root).mkpath(QStringLiteral("Mask"));
    Bitmap grey = Bitmap::Filled(16, 16, PixelFormat::pf8bit, 128);
    ASSERT_TRUE(WriteTestFile(root + QStringLiteral("/Mask/Round.bmp"), WriteBmpStream(grey)));
    // The text file lies beside the picture, so a count of 2 (the "No mask" entry and Round)
    // proves that files which are no pictures are left out.
    ASSERT_TRUE(WriteTestFile(root + QStringLiteral("/Mask/notes.txt"), "x"));
    TForm52 form(nullptr, root);
    ASSERT_EQ(form.ListView1->count(), 2);
    EXPECT_EQ(form.ListView1->item(1)->text(), QStringLiteral("Round"));
    // The form is never shown, so isVisible would be false for its children in any case; isHidden
    // tells whether the box itself was hidden.
    EXPECT_TRUE(form.SpinEdit1->isHidden());
    form.ShowRange(12);
    EXPECT_FALSE(form.SpinEdit1->isHidden());
    EXPECT_EQ(form.SpinEdit2->maximum(), 12);
}

TEST(AdviceDialog, OnlyTheThirdLineIsALink)
{
    TForm18 form;
    EXPECT_EQ(form.Label1->text(), QStringLiteral("添加背景音乐失败！"));
    // Lines are measured in the memo's own font, so the limits below hold on any machine.
    const int h = QFontMetrics(form.Memo1->font()).height();
    form.Memo1->setPlainText(QStringLiteral("one line"));
    // These heights include the third line's band, yet a text of one line has no link there.
    for (int y : {0, h, 2 * h + 1, 3 * h - 1, 5 * h})
        EXPECT_FALSE(form.OnLinkLine(y)) << y;
    form.Memo1->setPlainText(QStringLiteral("problem\nadvice\nhttps://example.invalid/\nmore"));
    struct Case {
        int y;
        bool link;
    };
    // With a line height of 16 the link answers from 33 to 47; 32 and 48 are already outside.
    for (const Case c : {Case{h, false}, {2 * h, false}, {2 * h + 1, true}, {3 * h - 1, true}, {3 * h, false}})
        EXPECT_EQ(form.OnLinkLine(c.y), c.link) << c.y;
}

TEST(GhostNotice, PicturesBlinkOnEveryTick)
{
    const QString root = MakeTestDir(QStringLiteral("ghost"));
    TForm71 form(nullptr, root);   // no voice tip there: nothing plays
    EXPECT_FALSE(form.Player->Playing());
    EXPECT_EQ(form.Timer1->interval(), 1000);
    EXPECT_TRUE(form.Image2->isHidden());
    // Each tick flips the pictures: the first shows them, the second hides them again.
    form.Timer1Timer();
    EXPECT_FALSE(form.Image2->isHidden());
    EXPECT_FALSE(form.Image4->isHidden());
    form.Timer1Timer();
    EXPECT_TRUE(form.Image2->isHidden());
    EXPECT_TRUE(form.Image4->isHidden());
}

// The tip that points at the close button goes with a click on the text or
// on the form, as with the button itself.
TEST(GhostNotice, AClickOnTheTextOrTheFormHidesTheTip)
{
    const QString root = MakeTestDir(QStringLiteral("ghosttip"));
    TForm71 form(nullptr, root);
    form.show();
    // A QPlainTextEdit gets its mouse events through its viewport, so the click has to go there
    // and not to Memo1.
    for (QWidget* target : {form.Memo1->viewport(), static_cast<QWidget*>(&form)}) {
        ForgetLastBalloonControl();
        ShowBalloonTip(form.BitBtn1, QStringLiteral("提示"), QStringLiteral("点击此处关闭本窗口，继续生成视频。"));
        // Without a tip on show at this point, the check after the click would pass for nothing.
        ASSERT_FALSE(CurrentBalloonTipText().isEmpty());
        QTest::mouseClick(target, Qt::LeftButton, {}, QPoint(2, 2));
        EXPECT_TRUE(CurrentBalloonTipText().isEmpty()) << target->objectName().toStdString();
    }
    form.close();
}
