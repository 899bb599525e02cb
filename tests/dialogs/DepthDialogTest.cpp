// The stereo depth dialog: depths shown as percentages of their defaults into
// or out of the screen, and converted back on OK.
#include "dialogmodels/DepthConversion.h"
#include "dialogs/TForm90.h"
#include "enhanced/EnhancedDocument.h"
#include "wizard/TForm21.h"
#include "wizard/WizardPageVideo.h"
#include "enhanced/WizardSettings.h"
#include "platform/ModalDialog.h"

#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

#include <gtest/gtest.h>

#include <limits>

namespace {

// Value is a stored depth and Factor the default it is measured against. Percent and Into are what
// the dialog should show for them.
struct DepthCase {
    float Value;
    float Factor;
    int Percent;
    bool Into;
};

TEST(DepthConversion, DepthsShowAsPercentOfTheirDefaultAndComeBack)
{
    // The percentage ignores signs and the direction follows the sign of Value alone: -0.75
    // against 1.5 is 50 percent into the screen, 0.25 against -0.5 is 50 percent out of it. Zero
    // counts as out.
    for (const DepthCase c : {DepthCase{-0.75f, 1.5f, 50, true},    // an embellishment pushed into the screen
                              DepthCase{0.25f, -0.5f, 50, false},   // a background brought out of it
                              DepthCase{-0.5f, -0.5f, 100, true},
                              DepthCase{0.13f, 0.13f, 100, false},
                              DepthCase{0.0f, 1.5f, 0, false},
                              DepthCase{-2.6f, -1.3f, 200, true},
                              DepthCase{0.1f, 0.1f, 100, false}}) {
        const TDepthGroup group = DepthToGroup(c.Value, c.Factor);
        EXPECT_EQ(group, (TDepthGroup{c.Percent, c.Into})) << c.Value << " / " << c.Factor;
        // The way back takes the sign from Into, not from Factor: 50 percent of 1.5 pushed into
        // the screen gives -0.75 again.
        EXPECT_FLOAT_EQ(GroupToDepth(group, c.Factor), c.Value) << c.Value << " / " << c.Factor;
    }
}

TEST(DepthConversion, PercentagesStayInTheSpinRange)
{
    // 1e9 against 0.1 would be 1e12 percent, far beyond an int, so it is capped at 10000. A value
    // that is not a number falls back to 100 percent.
    EXPECT_EQ(DepthToGroup(1e9f, 0.1f).Percent, 10000);
    EXPECT_EQ(DepthToGroup(std::numeric_limits<float>::quiet_NaN(), 0.1f).Percent, 100);
}

TEST(DepthDialog, OpensOnTheDepthsAndStoresThemUnchangedOnOk)
{
    TDepthValues values;
    values.Sprinkle3DValue = -0.75f;
    values.Back3DValue = 0.25f;
    TForm90 form;
    form.SetValues(values, false);
    EXPECT_EQ(form.SpinEdit[3]->value(), 50);
    EXPECT_TRUE(form.RadioButton[5]->isChecked());    // embellishments into the screen
    EXPECT_EQ(form.SpinEdit[1]->value(), 50);
    EXPECT_TRUE(form.RadioButton[2]->isChecked());    // background out of it
    const TDepthValues back = form.Values();
    // Goes through all groups, so those left at their defaults must survive the conversion too.
    for (int g = 0; g < DepthGroupCount; ++g)
        EXPECT_FLOAT_EQ(back[g], values[g]) << g;
    EXPECT_FALSE(form.GroupBox[DepthLyrics]->isHidden());
}

TEST(DepthDialog, RestoringDefaultsStoresExactlyTheFiveDefaults)
{
    // None of the five starts at its default, so each check below needs the reset to have worked,
    // including the lyrics depth whose group is hidden.
    TDepthValues values;
    values.Back3DValue = 0.9f;
    values.Photo3DValue = 2.0f;
    values.Sprinkle3DValue = -3.0f;
    values.Scene3DValue = -0.01f;
    values.Lrc3DValue = 0.5f;
    TForm90 form;
    form.SetValues(values, true);
    EXPECT_TRUE(form.GroupBox[DepthLyrics]->isHidden());   // video mode has no lyrics group
    form.Label6Click();
    const TDepthValues back = form.Values();
    // Compared with EXPECT_EQ, not EXPECT_FLOAT_EQ: the defaults must come back bit for bit, with
    // no rounding from the trip through percentages.
    EXPECT_EQ(back.Back3DValue, -0.5f);
    EXPECT_EQ(back.Photo3DValue, -1.3f);
    EXPECT_EQ(back.Sprinkle3DValue, 1.5f);
    EXPECT_EQ(back.Scene3DValue, 0.13f);
    EXPECT_EQ(back.Lrc3DValue, 0.1f);
}

} // namespace

namespace {

TEST(DepthDialog, TheVideoPagesButtonSetsTheAlbumsDepths)
{
    TEnhancedDocument document;
    TWizardSettings settings;
    document.Sprinkle3DValue = -0.75f;
    TForm21 wizard;
    wizard.SetModel(&document, &settings);
    ASSERT_NE(wizard.VideoPage, nullptr);
    ScriptedDialogs dialogs;
    // Both handlers are queued before the first click, one for each time the dialog opens, in that
    // order.
    dialogs.Queue([](QDialog& dialog) {
        auto& form = dynamic_cast<TForm90&>(dialog);
        EXPECT_EQ(form.SpinEdit[3]->value(), 50);
        EXPECT_TRUE(form.RadioButton[5]->isChecked());
        // 200 percent of the default -1.3 gives the -2.6 expected below. The direction is left
        // alone, so the sign stays negative.
        form.SpinEdit[2]->setValue(200);   // photos twice as deep
        form.BitBtn1->click();
    });
    dialogs.Queue([](QDialog& dialog) {
        // Resets the values and then cancels, so a dialog that wrote to the document before OK
        // would turn -2.6 back into -1.3.
        dynamic_cast<TForm90&>(dialog).Label6Click();
        dialog.reject();
    });
    wizard.VideoPage->Button17->click();
    EXPECT_FLOAT_EQ(document.Photo3DValue, -2.6f);
    EXPECT_FLOAT_EQ(document.Sprinkle3DValue, -0.75f);
    EXPECT_FLOAT_EQ(document.Back3DValue, -0.5f);
    wizard.VideoPage->Button17Click();   // cancelled: nothing changes
    EXPECT_FLOAT_EQ(document.Photo3DValue, -2.6f);
    EXPECT_EQ(dialogs.Shown.size(), 2);
}

} // namespace
