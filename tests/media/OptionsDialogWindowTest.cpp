// The "MP4 Video" options clicked by xdotool on a real window system, as a
// user clicks them: a preset button drops its menu down beside "Ok", and a
// click on "Ok" while that menu is open closes the dialog with the options
// shown, at the first click.
#include "media/TForm47.h"

#include "tests/TestSupport.h"

#include <QComboBox>
#include <QMenu>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// A click of the pointer at the middle of what the widget shows.
void Click(const QWidget* widget, const QRect& area)
{
    const QPoint at = widget->mapToGlobal(area.center());
    ASSERT_EQ(RunProgram("xdotool", {"mousemove", "--sync", QString::number(at.x()), QString::number(at.y()), "click",
                                     "1"}),
              0);
}

void Click(const QWidget* widget)
{
    Click(widget, widget->rect());
}

class OptionsDialogWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
        form.activateWindow();
        ASSERT_TRUE(WaitUntil([this] { return form.isActiveWindow(); }));
    }
    // "SD video" clicked: its menu comes down.
    void OpenSdMenu()
    {
        Click(form.BitBtn6);
        ASSERT_TRUE(WaitUntil([this] { return form.PopupMenu1->isVisible(); }));
    }

    TForm47 form;
};

TEST_F(OptionsDialogWindow, OkClickedWhileAPresetMenuIsOpenClosesTheDialogAtOnce)
{
    const QString size = form.Cb1->currentText();
    OpenSdMenu();
    Click(form.BitBtn1);
    ASSERT_TRUE(WaitUntil([this] { return !form.isVisible(); })) << "the first click on Ok was lost";
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_FALSE(form.PopupMenu1->isVisible());
    // Nothing was picked from the menu: the size stays the one shown.
    EXPECT_EQ(form.Cb1->currentText(), size);
}

TEST_F(OptionsDialogWindow, APresetPickedFromTheMenuThenOkTakesThePreset)
{
    OpenSdMenu();
    Click(form.PopupMenu1, form.PopupMenu1->actionGeometry(form.N43));
    ASSERT_TRUE(WaitUntil([this] { return !form.PopupMenu1->isVisible(); }));
    const QString sd = PresetSizeIn(VideoPresetValues(TVideoPreset::Sd4x3), QStringList{form.Cb1->currentText()});
    EXPECT_FALSE(sd.isEmpty()) << form.Cb1->currentText().toStdString();
    Click(form.BitBtn1);
    ASSERT_TRUE(WaitUntil([this] { return !form.isVisible(); }));
    EXPECT_EQ(form.result(), QDialog::Accepted);
}

} // namespace
