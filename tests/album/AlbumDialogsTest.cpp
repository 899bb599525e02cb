/*
 * Drives the album's password, property and settings dialogs as real widgets and checks what they
 * leave in the global album state. The tests on AlbumDialogsTest call the same functions the
 * program calls, BitBtn1Click on a form or the Fill and Apply functions beside it, and then read
 * AlbumHeader, AlbumPassword and AlbumModified. AlbumDialogSizes stands apart from that state: it
 * shows one dialog of each kind and measures its caption and controls in the font in use.
 */
#include "album/AlbumDialogs.h"
#include "album/AlbumFile.h"
#include "album/AlbumModel.h"
#include "album/PhotoListDialogs.h"
#include "album/TForm13.h"
#include "platform/MessageBox.h"
#include "tests/TestSupport.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QDateTimeEdit>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

class AlbumDialogsTest : public ::testing::Test {
protected:
    // The header, the password and the modified mark are globals shared by the tests of this
    // process, so each test of the fixture starts from a new model with the start-up defaults put
    // on top.
    void SetUp() override
    {
        NewAlbumModel();
        SetStartupHeaderDefaults(AlbumHeader);
    }
};

// The handler is called directly and no modal loop runs, so the message has to be caught by
// ScriptedMessages, which must exist before the click.
TEST_F(AlbumDialogsTest, PasswordsThatDifferKeepTheDialogOpenAndCleared)
{
    TForm5 form;
    form.show();
    ScriptedMessages messages;
    form.Edit1->setText(QStringLiteral("one"));
    form.Edit2->setText(QStringLiteral("two"));
    form.BitBtn1Click();
    ASSERT_EQ(messages.Shown.size(), 1);
    EXPECT_EQ(messages.Shown[0].Text, QStringLiteral("两次输入的密码不同，请重新输入密码。"));
    EXPECT_EQ(messages.Shown[0].Icon, MsgIcon::Error);
    EXPECT_TRUE(form.Edit1->text().isEmpty());
    EXPECT_TRUE(form.Edit2->text().isEmpty());
    EXPECT_TRUE(form.isVisible());
    // 0 is also the result of a dialog that was never finished, so this counts only together with
    // the visibility check above.
    EXPECT_EQ(form.result(), 0);

    form.Edit1->setText(QStringLiteral("same"));
    form.Edit2->setText(QStringLiteral("same"));
    form.BitBtn1Click();
    EXPECT_EQ(form.result(), QDialog::Accepted);
}

TEST_F(AlbumDialogsTest, SettingAPasswordProtectsAndAnEmptyOneRemovesIt)
{
    // Cleared first, so that the mark found below can only come from setting the password.
    AlbumModified = false;
    ApplyAlbumPassword(QStringLiteral("secret"));
    EXPECT_EQ(AlbumHeader.PasswordProtected, 1);
    EXPECT_EQ(AlbumHeader.PasswordCheck, PasswordCheckValue(QStringLiteral("secret")));
    EXPECT_EQ(AlbumPassword, QStringLiteral("secret"));
    EXPECT_TRUE(AlbumModified) << "closing must not lose a new password";
    ApplyAlbumPassword(QString());
    EXPECT_EQ(AlbumHeader.PasswordProtected, 0);
    EXPECT_TRUE(AlbumPassword.isEmpty());
}

TEST_F(AlbumDialogsTest, PropertiesRoundTripThroughTheHeader)
{
    AlbumHeader.Title.Set(QStringLiteral("相册"));
    AlbumHeader.RightsNotice.Set(QStringLiteral("Copyright (C)"));
    // Set before the form is filled and not touched through it, so the last check shows whether
    // writing the introduction disturbed the flag.
    AlbumHeader.SetExitAfterPhotosFlag('1');
    TForm2 form;
    FillAlbumProperties(form);
    EXPECT_EQ(form.Edit1->text(), QStringLiteral("相册"));
    EXPECT_EQ(form.Edit4->text(), QStringLiteral("Copyright (C)"));

    AlbumModified = false;
    form.Edit1->setText(QStringLiteral("Summer"));
    form.Edit2->setText(QStringLiteral("Ann"));
    form.Edit4->setText(QStringLiteral("(C) Ann"));
    // The date is compared for equality after the trip through AlbumDate, so the conversion there
    // and back must return the exact minute.
    form.Dt1->setDateTime(QDateTime(QDate(2020, 7, 1), QTime(10, 30)));
    form.Memo1->setPlainText(QStringLiteral("A short introduction"));
    ApplyAlbumProperties(form);
    EXPECT_TRUE(AlbumModified);
    EXPECT_EQ(AlbumHeader.Title.Get(), QStringLiteral("Summer"));
    EXPECT_EQ(AlbumHeader.Owner.Get(), QStringLiteral("Ann"));
    EXPECT_EQ(AlbumHeader.RightsNotice.Get(), QStringLiteral("(C) Ann"));
    EXPECT_EQ(DateTimeToQt(AlbumHeader.AlbumDate), QDateTime(QDate(2020, 7, 1), QTime(10, 30)));
    EXPECT_EQ(AlbumHeader.Introduction.Get(), QStringLiteral("A short introduction"));
    EXPECT_EQ(AlbumHeader.ExitAfterPhotosFlag(), '1') << "a short introduction keeps the exit flags";
}

struct DialogCase {
    const char* name;
    // A factory and not a ready dialog: each one is built only when its turn comes, and the caller
    // owns it.
    std::function<QDialog*()> make;
};

TEST(AlbumDialogSizes, CaptionsAndControlsAreReadable)
{
    const DialogCase cases[] = {
        {"password prompt", [] { return new TForm4; }},
        {"set password", [] { return new TForm5; }},
        {"properties", [] { return new TForm2; }},
        {"batch settings", [] { return new TForm65; }},
        {"number", [] { return new TForm66; }},
        {"page setup", [] { return new TForm13; }},
    };
    // A title bar shows its caption in a bold font beside the window icon
    // and at least the close button.
    QFont titleFont = QApplication::font();
    titleFont.setBold(true);
    for (const DialogCase& c : cases) {
        std::unique_ptr<QDialog> dialog(c.make());
        dialog->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get(), WaitLimitMs)) << c.name;
        const int caption = QFontMetrics(titleFont).horizontalAdvance(dialog->windowTitle());
        // The 100 pixels stand for the icon and the button: a caption 150 pixels wide needs a
        // dialog of at least 250.
        EXPECT_GE(dialog->width(), caption + 100) << c.name << ": the caption is cut";
        // Every control lies whole inside the dialog and has the room it asks for.
        for (QWidget* control : dialog->findChildren<QWidget*>()) {
            if (!control->isVisible() || !(qobject_cast<QLabel*>(control) || qobject_cast<QAbstractButton*>(control) ||
                                           qobject_cast<QLineEdit*>(control) ||
                                           qobject_cast<QAbstractSpinBox*>(control)))
                continue;
            if (qobject_cast<QLineEdit*>(control) && qobject_cast<QAbstractSpinBox*>(control->parentWidget()))
                continue;  // a spin box's own edit
            auto* label = qobject_cast<QLabel*>(control);
            if (label && label->hasScaledContents())
                continue;  // a picture, such as the photo on the page preview, may reach past the paper
            // A control's position is relative to its parent, which may be a nested panel, so it
            // is mapped to the dialog before the two rectangles are compared.
            const QRect inDialog(control->mapTo(dialog.get(), QPoint(0, 0)), control->size());
            const std::string name = std::string(c.name) + " " + control->metaObject()->className() + " " +
                                     control->objectName().toStdString();
            EXPECT_TRUE(dialog->rect().contains(inDialog)) << name;
            EXPECT_GE(control->width(), control->minimumSizeHint().width()) << name;
        }
    }
}

} // namespace
