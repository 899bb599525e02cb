// The effects previewer: durations read from the playback list, the show /
// hold / hide cycle on an offscreen target with a frozen clock, and the form
// as the playback page opens it.
#include "dialogmodels/EffectsPreviewer.h"
#include "dialogs/TForm50.h"

#include "enhanced/EnhancedDocument.h"
#include "wizard/TForm21.h"
#include "wizard/WizardPagePlayback.h"
#include "enhanced/WizardSettings.h"
#include "gl/EglOffscreenTarget.h"
#include "gl/qzSlideClass.h"
#include "platform/ModalDialog.h"
#include "tests/gl/GlTestSupport.h"

#include <QComboBox>
#include <QListWidget>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

TEST(EffectsPreviewer, DurationIsTheLeadingNumberOfTheText)
{
    struct Case { const char* Text; int Ms; };
    // Fractions of a millisecond are dropped, so 0.6725 s gives 672. Text after the number is
    // ignored, and text without a leading number gives 0, as does a negative one.
    for (const Case c : {Case{"1.5 秒", 1500}, {"2 秒", 2000}, {"11 s", 11000}, {"0.6725 s", 672}, {"1.5 s", 1500},
                         {".5 s", 500}, {"3", 3000}, {"", 0}, {" s", 0}, {"abc", 0}, {"-1 s", 0}})
        EXPECT_EQ(PreviewDurationMs(QString::fromUtf8(c.Text)), c.Ms) << c.Text;
}

constexpr int W = 160, H = 120;

class PreviewerCycle : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A failed ASSERT in SetUp keeps the test body from running. The clock is frozen at 0
        // before Start, so no cycle depends on real time, and the photo is chosen only once the
        // previewer has started.
        ASSERT_TRUE(target.IsValid()) << target.ErrorText.toStdString();
        clock.Freeze(0);
        settings.CorBox4 = 0x000000;   // black behind the photo
        settings.Ck12 = false;
        settings.Ck11 = false;
        settings.SpinEdit3 = 100;
        ASSERT_TRUE(previewer.Start(target, settings)) << previewer.ErrorText.toStdString();
        ASSERT_TRUE(previewer.ChoosePhoto(0, SolidColorJpeg(64, 48, Red)));
    }

    // One tick at play time ms with the durations "1.5 秒" and "2 秒"; the frame it drew.
    Bitmap TickAt(int ms)
    {
        // The clock is set first because Tick takes its time from it. The frame is read in the
        // callback; if Tick never calls that, the returned bitmap is empty.
        clock.Freeze(ms);
        Bitmap frame;
        previewer.Tick(QStringLiteral("1.5 秒"), QStringLiteral("2 秒"), [&] { target.ReadFrameBGR(frame); });
        return frame;
    }

    // The order matters: previewer receives the address of clock and was started on target, so it
    // is declared last and destroyed first.
    EglOffscreenTarget target{W, H};
    TqzPlayClock clock;
    TWizardSettings settings;
    TEffectsPreviewer previewer{&clock};
};

TEST_F(PreviewerCycle, ShowHoldAndHideCycleEveryFourAndAHalfSeconds)
{
    // Effect 1 (id 0) fades in: nothing of the photo at the start of a cycle,
    // the whole photo while it holds.
    Bitmap frame = TickAt(0);
    EXPECT_EQ(previewer.NextStartMs, 4500);
    EXPECT_TRUE(PixelNear(frame, W / 2, H / 2, Black, 8));
    frame = TickAt(2000);
    EXPECT_TRUE(PixelNear(frame, W / 2, H / 2, Red, 12));
    // One millisecond before the end the next start must not have moved. At exactly 4500 the new
    // cycle begins and the next start becomes 9000; the tick at 6500 is then 2000 ms into it,
    // matching the earlier one at 2000.
    TickAt(4499);
    EXPECT_EQ(previewer.NextStartMs, 4500);
    frame = TickAt(4500);
    EXPECT_EQ(previewer.NextStartMs, 9000);
    EXPECT_TRUE(PixelNear(frame, W / 2, H / 2, Black, 8));
    frame = TickAt(6500);
    EXPECT_TRUE(PixelNear(frame, W / 2, H / 2, Red, 12));
}

TEST_F(PreviewerCycle, ANewPhotoWaitsForTheNextCycle)
{
    TickAt(0);
    // CurrentPhoto changes at once while the picture follows later: still red at 2000, then green
    // at 6500, after the tick at 4500 has begun a new cycle.
    ASSERT_TRUE(previewer.ChoosePhoto(1, SolidColorJpeg(64, 48, Green)));
    EXPECT_EQ(previewer.CurrentPhoto, 1);
    EXPECT_EQ(previewer.NextStartMs, 4500);
    EXPECT_TRUE(PixelNear(TickAt(2000), W / 2, H / 2, Red, 12));
    TickAt(4500);
    EXPECT_TRUE(PixelNear(TickAt(6500), W / 2, H / 2, Green, 12));
}

TEST(EffectsPreviewerForm, OpensFromThePlaybackPageOnTheSelectedPhoto)
{
    TEnhancedDocument document;
    TWizardSettings settings;
    settings.Ck12 = false;
    document.SetPhotos({"a", "b", "c"});
    TForm21 wizard;
    wizard.SetModel(&document, &settings);
    TWizardPagePlayback* page = wizard.PlaybackPage;
    ASSERT_NE(page, nullptr);
    page->RefreshRows();
    ASSERT_EQ(page->LV1->topLevelItemCount(), 3);
    page->LV1->topLevelItem(1)->setSelected(true);
    // Gives the form an offscreen target in place of a window. An unusable one is passed on as
    // null.
    page->MakePreviewerTarget = [](QWidget*) -> std::unique_ptr<GlTarget> {
        auto target = std::make_unique<EglOffscreenTarget>(W, H);
        return target->IsValid() ? std::move(target) : nullptr;
    };

    ScriptedDialogs dialogs;
    // An ASSERT inside the handler leaves only the handler, not the test, so this flag shows that
    // it ran through to the closing part.
    bool checked = false;
    dialogs.Queue([&](QDialog& dialog) {
        auto& form = dynamic_cast<TForm50&>(dialog);
        ASSERT_EQ(form.ComboBoxEx1->count(), 3);
        EXPECT_EQ(form.ComboBoxEx1->itemText(2), QStringLiteral("c"));
        EXPECT_EQ(form.ComboBoxEx1->currentIndex(), 1);
        ASSERT_EQ(form.ListBox1->count(), PreviewEffectCount);
        EXPECT_EQ(form.ListBox1->item(0)->text(), QStringLiteral("Effect 1"));
        // Rows count from 0 and captions from 1, so row 555 reads "Effect 556" and row 41 below
        // selects effect 41.
        EXPECT_EQ(form.ListBox1->item(555)->text(), QStringLiteral("Effect 556"));
        EXPECT_EQ(form.Previewer.CurrentEffect, 0);
        ASSERT_NE(form.Previewer.PreviewEngine, nullptr);
        EXPECT_TRUE(form.Timer1->isActive());
        form.ListBox1->setCurrentRow(41);
        EXPECT_EQ(form.Previewer.CurrentEffect, 41);
        // Called directly to run one tick with the new effect, without waiting for the timer.
        form.Timer1Timer();
        checked = true;
        dialog.reject();
        EXPECT_EQ(form.Previewer.PreviewEngine, nullptr);   // closing releases the engine
        EXPECT_FALSE(form.Timer1->isActive());
    });
    page->Button15Click();
    EXPECT_EQ(dialogs.Shown.size(), 1);
    EXPECT_TRUE(checked);
}

} // namespace
