// The video output option dialogs: their lists and presets as data, and the
// forms driven as a user would, with the custom-size form answered by the test.
#include "media/VideoOptions.h"

#include "album/AppState.h"
#include "media/TForm46.h"
#include "media/TForm47.h"
#include "media/TForm84.h"
#include "media/TForm98.h"
#include "platform/MessageBox.h"
#include "platform/ModalDialog.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Copies the entries out in list order, so one assertion can compare a whole list or look for a
// size in it. An empty box gives an empty list.
QStringList Items(const QComboBox* box)
{
    QStringList items;
    for (int i = 0; i < box->count(); ++i)
        items << box->itemText(i);
    return items;
}

// Restores the display adapter's limit that a test changes.
struct MaxVideoSizeGuard {
    // Taken when the guard is built, so the guard must be declared before the test assigns
    // MaxVideoSize. The destructor then restores the value even when an ASSERT leaves the test
    // early.
    int saved = MaxVideoSize;
    ~MaxVideoSizeGuard() { MaxVideoSize = saved; }
};

} // namespace

TEST(VideoOptionLists, RatesAndSizesReadAsTheDialogsShowThem)
{
    const QStringList kbps = Mp4VideoKbpsTexts();
    EXPECT_EQ(kbps.first(), "8");
    // 8 to 512 in steps of 8 is 64 entries at indices 0 to 63, so index 64 holds the first entry
    // of the next range, 512 + 16 = 528.
    EXPECT_EQ(kbps.indexOf("528"), 64);   // after 8..512 in steps of 8
    // The repeated entry is part of the expected list: removing duplicates would shift the entries
    // after it and fail here.
    EXPECT_EQ(kbps.count("6144"), 2);     // where two ranges meet
    EXPECT_TRUE(kbps.contains("19200"));
    EXPECT_FALSE(kbps.contains("1552"));  // 1536 ends the steps of 16
    EXPECT_EQ(kbps.last(), "71680");
    // value() gives an empty text for an index past the end, so a list that became too short fails
    // the comparison and does not stop the program.
    EXPECT_EQ(PhoneVideoKbpsTexts().value(15), "128");
    EXPECT_EQ(PhoneVideoKbpsTexts().last(), "512");

    struct Case { const char* text; int width, height; bool ok; };
    // Blanks around the text are accepted, while a size with either number left out, a text
    // without numbers and an empty text all give no size.
    const Case cases[] = {
        {"1000 x 700", 1000, 700, true}, {" 3840 x 2160 ", 3840, 2160, true}, {"Custom...", 0, 0, false},
        {"12 x", 0, 0, false},           {"x 12", 0, 0, false},               {"", 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::optional<QSize> size = ParseVideoSize(QString::fromLatin1(c.text));
        // ASSERT ends the test when the two disagree, so the dereference below is reached only
        // when there is a value.
        ASSERT_EQ(size.has_value(), c.ok);
        if (c.ok) {
            EXPECT_EQ(*size, QSize(c.width, c.height));
        }
    }
    EXPECT_EQ(VideoSizeText(1000, 700), "1000 x 700");
    // The digits at the front are read and the rest is ignored. A text that starts with no digit
    // gives 0, so 0 cannot be told apart from a failed read.
    EXPECT_EQ(LeadingInteger("44100 Hz"), 44100);
    EXPECT_EQ(LeadingInteger("abc"), 0);
}

TEST(VideoOptionLists, LimitToScreenKeepsOnlySizesThatFit)
{
    QStringList sizes = VideoSizeTexts();
    // This entry has no size to compare with the screen. It has to pass the filter and stay last,
    // where the forms' tests look for it.
    sizes << "Custom...";
    const QStringList kept = SizesWithinScreen(sizes, QSize(1366, 768));
    // A size equal to the screen still fits, so the comparison includes the limit itself.
    EXPECT_TRUE(kept.contains("1366 x 768"));
    EXPECT_TRUE(kept.contains("1024 x 768"));
    // Both dimensions count: 1280 x 960 is narrower than the 1366 pixels of the screen and goes
    // because 960 is more than 768.
    for (const char* gone : {"1440 x 810", "1280 x 960", "1920 x 1080", "3840 x 2160"})
        EXPECT_FALSE(kept.contains(QLatin1String(gone))) << gone;
    EXPECT_EQ(kept.last(), "Custom...");
}

TEST(VideoOptionLists, PresetMenuShowsTheLargeSizesOnlyWhereTheyCanBeMade)
{
    // ultraNow is the visibility the 2160P item has before the call. In the third and fourth rows
    // it is the one input that differs, and the ultraHd result follows it.
    struct Case { int tag; bool limit; QSize screen; bool ultraNow; bool fullHd, ultraHd; };
    const Case cases[] = {
        {1, false, {1366, 768}, false, true, true},   // not limited: both
        {1, true, {1366, 768}, true, false, false},   // limited below 1920 x 1080: neither
        {1, true, {1920, 1080}, true, true, true},    // 2160P keeps its visibility
        {1, true, {1920, 1080}, false, true, false},
        {2, false, {3840, 2160}, true, false, false}, // Medium and SD: neither
        {3, false, {3840, 2160}, true, false, false},
    };
    for (const Case& c : cases) {
        const TPresetMenuItems items = PresetMenuItems(c.tag, c.limit, c.screen, c.ultraNow);
        // The two items are judged apart: on a limited 1920 x 1080 screen the Full HD item is
        // shown while the other one keeps whatever state it had.
        EXPECT_EQ(items.FullHd, c.fullHd) << c.tag << " " << c.limit << " " << c.screen.width();
        EXPECT_EQ(items.UltraHd, c.ultraHd) << c.tag << " " << c.limit << " " << c.screen.width();
    }
}

// The check has two stages. A size within the 1024 x 768 screen passes without a look at the
// card's limit, so 800 x 600 is taken even with a limit of 512. A larger size is compared with the
// limit: 1280 passes with 2048 and is refused with 1024. The hint depends on the limit and not on
// the size, as the last two rows show.
TEST(VideoOptionLists, SizesBeyondTheVideoCardAreRefused)
{
    const QString hint = QStringLiteral("If you install official drivers");
    struct Case { QSize chosen; int max; bool refused; bool withHint; };
    const Case cases[] = {
        {{800, 600}, 512, false, false},    // fits the screen: always taken
        {{1280, 720}, 2048, false, false},  // larger than the screen, within the card
        {{1280, 720}, 1024, true, true},    // beyond a small card: the driver hint
        {{3840, 2160}, 2048, true, false},
    };
    for (const Case& c : cases) {
        const QString error = CheckVideoSizeSupported(c.chosen, QSize(1024, 768), c.max);
        // An empty text means the size is accepted; the text doubles as the message to show.
        EXPECT_EQ(!error.isEmpty(), c.refused) << c.chosen.width() << " " << c.max;
        EXPECT_EQ(error.contains(hint), c.withHint) << c.chosen.width() << " " << c.max;
        if (c.refused) {
            // The driver hint comes in addition to this sentence, so both kinds of refusal begin
            // alike.
            EXPECT_TRUE(error.startsWith("You choose the video resolution exceeds the range that is supported by "
                                         "your video card! Reset a smaller resolution."));
        }
    }
}

TEST(TForm47Test, StartsOnItsDefaultsAndTakesATypedRate)
{
    TForm47 form;
    EXPECT_EQ(form.Cb1->currentText(), "960 x 720");
    EXPECT_EQ(form.Cb1->itemText(form.Cb1->count() - 1), "Custom...");
    EXPECT_EQ(form.ChosenWidth, 960);
    EXPECT_EQ(form.ChosenHeight, 720);
    // The rates are checked through the tags, which hold the numbers that the forms work with, and
    // not through the box texts.
    EXPECT_EQ(form.Cb2Tag, 25);
    EXPECT_EQ(form.Cb3->currentText(), "19200");
    EXPECT_EQ(form.Cb4Tag, 44100);
    EXPECT_EQ(form.Cb5->currentText(), "128");
    // isHidden() is asked because the form is never shown here: isVisible() would be false for all
    // its buttons and prove nothing.
    EXPECT_TRUE(form.BitBtn5->isHidden());

    // A typed rate is taken as it is; letters never get into it.
    form.Cb3->lineEdit()->clear();
    // Real key events pass through the box's input check one character at a time. Setting the text
    // from code would go round that check, and the letter test below would lose its meaning.
    QTest::keyClicks(form.Cb3->lineEdit(), QStringLiteral("3000"));
    EXPECT_EQ(form.Cb3->currentText(), "3000");
    form.Cb3->lineEdit()->clear();
    // The a is dropped on its own and typing goes on, so 3 and 0 remain and make 30.
    QTest::keyClicks(form.Cb3->lineEdit(), QStringLiteral("3a0"));
    EXPECT_EQ(form.Cb3->currentText(), "30");
}

TEST(TForm47Test, CustomSizeIsListedBeforeCustomAndChosen)
{
    TForm47 form;
    ScriptedDialogs dialogs;
    // The answer runs while the custom-size form is up, so it must be queued before Cb1Change
    // opens that form. The cast to a reference throws if some other form appears.
    dialogs.Queue([](QDialog& d) {
        auto& custom = dynamic_cast<TForm84&>(d);
        // The form starts from 800 x 600, although 960 x 720 was the size chosen until now.
        EXPECT_EQ(custom.SpinEdit1->value(), 800);
        EXPECT_EQ(custom.SpinEdit2->value(), 600);
        EXPECT_EQ(custom.SpinEdit1->minimum(), 2);
        EXPECT_EQ(custom.SpinEdit2->maximum(), 8192);
        custom.SpinEdit1->setValue(1000);
        custom.SpinEdit2->setValue(700);
        custom.BitBtn1->click();
    });
    form.Cb1->setCurrentIndex(form.Cb1->count() - 1);
    form.Cb1Change();
    EXPECT_EQ(dialogs.Shown, QStringList{"Custom"});
    EXPECT_EQ(form.Cb1->currentText(), "1000 x 700");
    EXPECT_EQ(form.Cb1->itemText(form.Cb1->count() - 1), "Custom...");
    // The new size goes in just before the last entry. Custom... has to stay last, since this test
    // finds it at count - 1 both before and after the insertion.
    EXPECT_EQ(form.Cb1->currentIndex(), form.Cb1->count() - 2);
    EXPECT_EQ(form.ChosenWidth, 1000);
    EXPECT_EQ(form.ChosenHeight, 700);

    // Cancelled: back on 800 x 600.
    dialogs.Queue([](QDialog& d) { dynamic_cast<TForm84&>(d).BitBtn2->click(); });
    form.Cb1->setCurrentIndex(form.Cb1->count() - 1);
    form.Cb1Change();
    // Cancelling does not bring back the previous choice, 1000 x 700. The box text and the two
    // chosen numbers must move together, because the rest of the form reads the numbers.
    EXPECT_EQ(form.Cb1->currentText(), "800 x 600");
    EXPECT_EQ(form.ChosenWidth, 800);
    EXPECT_EQ(form.ChosenHeight, 600);
}

TEST(TForm47Test, LimitToScreenDropsLargeSizesAndTheLargePresets)
{
    TForm47 form;
    // The constructor has already filled the list by now, so the limit and the screen size must be
    // in place before show(), after which the list is expected to be cut down.
    form.LimitToScreen = true;
    form.ScreenSize = QSize(1366, 768);
    form.show();
    const QStringList items = Items(form.Cb1);
    EXPECT_TRUE(items.contains("1366 x 768"));
    EXPECT_FALSE(items.contains("1440 x 810"));
    EXPECT_FALSE(items.contains("3840 x 2160"));
    EXPECT_EQ(items.last(), "Custom...");
    // The click handler returns with the menu still up, so the test closes it. The tag set by the
    // click outlives the menu, and the items triggered afterwards depend on it.
    form.BitBtn3Click();
    form.PopupMenu1->close();
    EXPECT_EQ(form.PopupMenu1Tag, 1);
    // An action's visible flag is its own and does not change when the menu closes, so it can be
    // read here.
    EXPECT_FALSE(form.FullHD1->isVisible());
    EXPECT_FALSE(form.UltraHD1->isVisible());
    // HD 16:9 then falls to the largest 16:9 size that fits.
    form.N169->trigger();
    EXPECT_EQ(form.Cb1->currentText(), "1280 x 720");
}

TEST(TForm47Test, PresetsSetSizeRateAndSoundByQualityLevel)
{
    struct Case {
        int level;
        TVideoPreset preset;
        const char* size;
        int fps;
        const char* videoKbps;
        const char* audioKbps;
        int sampleRate;
    };
    // The level leaves the size and the frame rate alone and picks the bit rates. For the HD
    // preset, levels 0, 1 and 2 give sound at 128, 96 and 160, while the video rate differs only
    // at level 2.
    const Case cases[] = {
        {0, TVideoPreset::Hd16x9, "1280 x 720", 25, "19200", "128", 44100},
        {1, TVideoPreset::Hd16x9, "1280 x 720", 25, "19200", "96", 44100},
        {2, TVideoPreset::Hd16x9, "1280 x 720", 25, "30720", "160", 44100},
        {1, TVideoPreset::Medium4x3, "800 x 600", 25, "15360", "64", 44100},
        {2, TVideoPreset::Sd4x3, "480 x 360", 25, "3072", "96", 44100},
        {0, TVideoPreset::FullHd1080, "1920 x 1080", 25, "28800", "128", 44100},
        {2, TVideoPreset::UltraHd2160, "3840 x 2160", 25, "64000", "160", 44100},
        {0, TVideoPreset::PhoneLow, "320 x 240", 15, "256", "64", 32000},
        {2, TVideoPreset::PhoneMid, "480 x 320", 20, "512", "96", 44100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.size) + " level " + std::to_string(c.level));
        // A new form for each case keeps a value that one preset failed to set from being supplied
        // by the preset before it.
        TForm47 form;
        // The level must be set before ApplyPreset, which uses it to choose the rates.
        form.QualityLevel = c.level;
        form.ApplyPreset(c.preset);
        EXPECT_EQ(form.Cb1->currentText(), c.size);
        const std::optional<QSize> size = ParseVideoSize(QString::fromLatin1(c.size));
        EXPECT_EQ(QSize(form.ChosenWidth, form.ChosenHeight), *size);
        EXPECT_EQ(form.Cb2Tag, c.fps);
        EXPECT_EQ(form.Cb3->currentText(), c.videoKbps);
        EXPECT_EQ(form.Cb5->currentText(), c.audioKbps);
        EXPECT_EQ(form.Cb4Tag, c.sampleRate);
    }
    // The menus pick the preset of the button that opened them.
    TForm47 form;
    // The buttons share one menu, so N43 alone does not name a preset. Opened by this button it
    // gives 480 x 360, the 4:3 SD size in the table above.
    form.BitBtn6Click();
    form.PopupMenu1->close();
    form.N43->trigger();
    EXPECT_EQ(form.Cb1->currentText(), "480 x 360");
    form.BitBtn4Click();
    form.PopupMenu1->close();
    // The same action gave 1280 x 720 when BitBtn3 had opened the menu in the earlier test; opened
    // by BitBtn4 it gives 800 x 450.
    form.N169->trigger();
    EXPECT_EQ(form.Cb1->currentText(), "800 x 450");
}

TEST(TForm47Test, OkRefusesASizeBeyondTheVideoCard)
{
    MaxVideoSizeGuard guard;
    TForm47 form;
    // The screen has to be smaller than the chosen size. A size that fits the screen is accepted
    // without comparing it with MaxVideoSize.
    form.ScreenSize = QSize(800, 600);
    form.Cb1->setCurrentText(QStringLiteral("1280 x 720"));
    form.Cb1Change();
    // Lowered after the size was chosen, which shows that the limit is looked at when OK is
    // pressed and not when the choice is made.
    MaxVideoSize = 1024;
    {
        ScriptedMessages messages;
        // Starts from a known result, so that Accepted can come only from the OK handler.
        form.setResult(QDialog::Rejected);
        form.BitBtn1Click();
        ASSERT_EQ(messages.Shown.size(), 1);
        EXPECT_EQ(messages.Shown[0].Icon, MsgIcon::Error);
        EXPECT_EQ(form.result(), QDialog::Rejected);
    }
    // 1280 is within 2048, so the same choice now passes, with no message, and the form is
    // accepted.
    MaxVideoSize = 2048;
    ScriptedMessages messages;
    form.BitBtn1Click();
    EXPECT_TRUE(messages.Shown.isEmpty());
    EXPECT_EQ(form.result(), QDialog::Accepted);
}

TEST(TForm46Test, SizeRateAndCodecFollowTheChoices)
{
    TForm46 form;
    EXPECT_EQ(QSize(form.ChosenWidth, form.ChosenHeight), QSize(176, 144));
    EXPECT_EQ(form.Cb2Tag, 15);
    EXPECT_EQ(form.Cb3->currentText(), "128");
    EXPECT_EQ(form.Cb4->currentText(), "amr_nb");
    EXPECT_EQ(form.Cb5->currentText(), "10.2");
    // Changing the codec refills the rate box from that codec's own list and selects its default.
    // Going back gives 10.2 again and not a rate carried over from the other list.
    form.Cb4->setCurrentIndex(1);
    form.Cb4Change();
    EXPECT_EQ(Items(form.Cb5), AmrRateTexts(1));
    EXPECT_EQ(form.Cb5->currentText(), "12.65");
    form.Cb4->setCurrentIndex(0);
    form.Cb4Change();
    EXPECT_EQ(form.Cb5->currentText(), "10.2");
    form.Cb1->setCurrentIndex(2);
    // The chosen width and height are read after Cb1Change, the handler that takes them from the
    // selected entry.
    form.Cb1Change();
    EXPECT_EQ(QSize(form.ChosenWidth, form.ChosenHeight), QSize(352, 288));
    form.Cb2->setCurrentText(QStringLiteral("25"));
    form.Cb2Change();
    EXPECT_EQ(form.Cb2Tag, 25);
}

TEST(TForm98Test, SizeItemsFillTheSpinEditsAndCustomLeavesThem)
{
    TForm98 form;
    EXPECT_EQ(form.ComboBox6->currentText(), "MP3");
    EXPECT_EQ(form.ComboBox7->currentText(), "128 kbps");
    EXPECT_EQ(form.ComboBox5->currentText(), "800 x 600");
    EXPECT_EQ(form.ComboBox5->itemText(form.ComboBox5->count() - 1), "自定义");
    // A listed size is copied into the two spin edits. The custom entry has no numbers to copy, so
    // it must leave 1280 x 720 there as the start for the user's own values and keep both edits
    // open for typing.
    form.ComboBox5->setCurrentText(QStringLiteral("1280 x 720"));
    form.ComboBox5Change();
    EXPECT_EQ(form.SpinEdit9->value(), 1280);
    EXPECT_EQ(form.SpinEdit10->value(), 720);
    form.ComboBox5->setCurrentIndex(form.ComboBox5->count() - 1);
    form.ComboBox5Change();
    EXPECT_EQ(form.SpinEdit9->value(), 1280);
    EXPECT_TRUE(form.SpinEdit9->isEnabled());
    EXPECT_TRUE(form.SpinEdit10->isEnabled());
}
