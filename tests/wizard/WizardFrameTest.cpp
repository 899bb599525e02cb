// The wizard frame: the pages each mode walks through, their titles, the
// page switch, the global pointer and the runner's callbacks.
#include "wizard/TForm21.h"
#include "wizard/WizardPageVideo.h"

#include "album/Settings.h"
#include "enhanced/WizardFlow.h"
#include "enhanced/WizardHelpers.h"
#include "wizard/WizardPages.h"
#include "enhanced/WizardSettings.h"
#include "enhanced/WizardWindowSize.h"
#include "media/FFmpegRunner.h"
#include "media/TempFiles.h"
#include "media/VideoConversionDialogs.h"
#include "platform/Folders.h"
#include "platform/MessageBox.h"
#include "scenes/SceneDataFiles.h"
#include "tests/TestSupport.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

using PageSteps = std::vector<std::pair<int, QString>>;

// One mode's expected wizard. The table test and the click-through test both compare against it,
// so a page that moves or gets a new title is changed here once. The first number of a step is the
// panel, not the step: panel 11 stands before panel 9 in each mode, and panel 10 belongs to none.
struct ModeCase {
    TWizardMode Mode;
    QString Caption;
    QString GenerateCaption;
    PageSteps Steps;  // panel and title, in the order of the walk
};

// The list is built on the first call and shared afterwards, so the reference stays valid for the
// whole run. The EXE entry has to stay first, because the screensaver's entry is made from
// whatever stands at the front.
const std::vector<ModeCase>& ModeCases()
{
    static const std::vector<ModeCase> cases = [] {
        std::vector<ModeCase> made = {
            {TWizardMode::Exe,
             "Generating enhanced EXE",
             "&Generate EXE",
             {{1, "Step 1: Set window size"},
              {2, "Step 2: Set the loading animation"},
              {3, "Step 3: Set the caption"},
              {4, "Step 4: Set the start animation"},
              {5, "Step 5: Set album background"},
              {6, "Step 6: Set background music"},
              {7, "Step 7: Playback settings"},
              {8, "Step 8: Set photo mask"},
              {11, "Step 9: Add embellishment"},
              {9, "Step 10: Photo name and description"},
              {15, "Step 11: Kara OK lyrics setting"},
              {12, QString::fromUtf8("Step 12\xEF\xBC\x9ASet the end animation")},
              {13, "Step 13: Generate EXE"}}},
            // A video has no loading animation, carries its music on the video page
            // and ends on that page instead of the EXE page.
            {TWizardMode::Video,
             "Generating enhanced video",
             "&Generate EXE",
             {{1, "Step 1: Set the video size"},
              {3, "Step 2: Set the caption"},
              {4, "Step 3: Set the start animation"},
              {5, "Step 4: Set album background"},
              {7, "Step 5: Playback settings"},
              {8, "Step 6: Set photo mask"},
              {11, "Step 7: Add embellishment"},
              {9, "Step 8: Photo name and description"},
              {15, "Step 9: Kara OK lyrics setting"},
              {12, QString::fromUtf8("Step 10\xEF\xBC\x9ASet the end animation")},
              {14, "Step 11: Generate video"}}},
        };
        // A screensaver walks the EXE's pages; only its last title differs.
        ModeCase screensaver = made.front();
        // The entry was copied by value, so these changes leave the EXE's own entry as it is.
        screensaver.Mode = TWizardMode::Screensaver;
        screensaver.Caption = "Make enhanced screensavers";
        screensaver.GenerateCaption = "&Make screensavers...";
        // This replaces the title of the last step and keeps its panel, so it relies on the EXE's
        // list ending with the generate page, panel 13.
        screensaver.Steps.back().second = "Step 13: generate screensavers";
        made.push_back(screensaver);
        return made;
    }();
    return cases;
}

const char* ModeName(TWizardMode mode)
{
    switch (mode) {
    case TWizardMode::Exe:
        return "exe";
    case TWizardMode::Screensaver:
        return "screensaver";
    case TWizardMode::Video:
        return "video";
    }
    // Reached only by a value outside the three cases, so that a failure message still has
    // something to print.
    return "?";
}

// The pages BkPanel1 .. BkPanel15 that are not hidden.
std::vector<int> ShownPanels(const TForm21& form)
{
    // A page counts as shown when it is not explicitly hidden. Most tests never show the form
    // itself, and isVisible() would then be false for each page, whichever one was switched on.
    std::vector<int> shown;
    for (int panel = 1; panel <= WizardPanelCount; ++panel)
        if (!form.Panel(panel)->isHidden())
            shown.push_back(panel);
    return shown;
}

} // namespace

// Checks the flow functions by themselves, without a form: page order, titles, and the answers for
// pages a mode leaves out.
TEST(WizardFlow, TableGivesEachModeItsPagesInOrder)
{
    for (const ModeCase& c : ModeCases()) {
        std::vector<int> panels;
        for (const auto& step : c.Steps)
            panels.push_back(step.first);
        // The order is compared along with the contents, so two swapped pages fail here even when
        // both titles are right.
        EXPECT_EQ(WizardPageFlow(c.Mode), panels) << ModeName(c.Mode);
        for (const auto& [panel, title] : c.Steps)
            EXPECT_EQ(WizardPageTitle(panel, c.Mode), title) << ModeName(c.Mode) << " " << panel;
        // Pages outside the flow have no title and no neighbours.
        for (int panel = 0; panel <= WizardPanelCount + 1; ++panel) {
            // The loop runs from 0 to one past the last panel. Numbers that name no panel must
            // therefore give the same empty answers as real panels the mode skips, such as 2 and 6
            // for a video.
            if (std::find(panels.begin(), panels.end(), panel) != panels.end())
                continue;
            EXPECT_TRUE(WizardPageTitle(panel, c.Mode).isEmpty()) << ModeName(c.Mode) << " " << panel;
            EXPECT_EQ(NextWizardPage(panel, c.Mode), 0) << panel;
            EXPECT_EQ(PreviousWizardPage(panel, c.Mode), 0) << panel;
        }
    }
}

TEST(WizardFlow, ModeFollowsTheTwoTags)
{
    struct TagCase {
        int FormTag, ButtonTag;
        TWizardMode Mode;
    };
    // A form tag of 100 means video whatever the button's tag is. With form tag 0, button tag 1
    // means screensaver, and an unknown pair such as 5 and 7 falls back to the EXE.
    for (const TagCase& c : {TagCase{0, 0, TWizardMode::Exe}, {0, 1, TWizardMode::Screensaver},
                             {100, 0, TWizardMode::Video}, {100, 1, TWizardMode::Video}, {5, 7, TWizardMode::Exe}})
        EXPECT_EQ(WizardModeOf(c.FormTag, c.ButtonTag), c.Mode) << c.FormTag << " " << c.ButtonTag;
}

// Walks by clicking the pages' own buttons, so it covers their wiring as well as the flow table.
// After each click exactly one page may be left unhidden.
TEST(WizardFrame, ButtonsWalkEachModeForthAndBackWithOnePageShown)
{
    for (const ModeCase& c : ModeCases()) {
        TForm21 form;
        form.VideoPage->ChooseVideoFormat = nullptr;  // the video formats' menu: cancelled
        // The generate button asks for a file name: the user cancels.
        form.ChooseSaveFile = nullptr;
        // Leaving the end page for a video without music offers the sound
        // tool: the user declines.
        ScriptedMessages messages;
        // The answer has to be queued before the walk begins, since the question comes up inside
        // one of the clicks below.
        messages.Queue(MsgResult::No);
        form.ApplyMode(c.Mode);
        EXPECT_EQ(form.Mode(), c.Mode);
        EXPECT_EQ(form.windowTitle(), c.Caption) << ModeName(c.Mode);
        EXPECT_EQ(form.BitBtn55->text(), c.GenerateCaption) << ModeName(c.Mode);
        EXPECT_TRUE(form.BkPanel10_->isHidden());

        PageSteps walked;
        // The page is recorded before its button is pressed, so the last page is in the list too
        // when the click no longer leads anywhere.
        for (;;) {
            const std::vector<int> shown = ShownPanels(form);
            ASSERT_EQ(shown.size(), 1u) << ModeName(c.Mode) << " after " << walked.size() << " steps";
            const int page = shown.front();
            walked.emplace_back(page, form.PageTitle(page)->text());
            // Ends a walk that goes round in circles: with 13 expected steps it stops at the 14th
            // entry, and the comparison after the loop fails instead of the test hanging.
            if (walked.size() > c.Steps.size())
                break;
            QPushButton* next = form.NextButton(page);
            ASSERT_NE(next, nullptr) << page;
            next->click();
            // A page that is stuck too early also leaves here, and then shows up as a list that is
            // too short.
            if (form.CurrentPage() == page)
                break;  // the last page's button generates instead of walking on
        }
        EXPECT_EQ(walked, c.Steps) << ModeName(c.Mode);

        // Back from the last page to the first through every page of the flow.
        std::vector<int> back;
        for (;;) {
            const int page = form.CurrentPage();
            // Each page goes in at the front, so the backward walk comes out in forward order and
            // can be compared with the flow as it is.
            back.insert(back.begin(), page);
            QPushButton* previous = form.PreviousButton(page);
            // The first page has no previous button, which is what ends the way back.
            if (!previous)
                break;
            previous->click();
            ASSERT_EQ(ShownPanels(form).size(), 1u);
            // Has to be an ASSERT: a button that does not change the page would keep this loop
            // running forever.
            ASSERT_NE(form.CurrentPage(), page) << ModeName(c.Mode) << " stuck on " << page;
        }
        EXPECT_EQ(back, WizardPageFlow(c.Mode)) << ModeName(c.Mode);
    }
}

TEST(WizardFrame, NavigationStopsAtBothEnds)
{
    struct EndCase {
        TWizardMode Mode;
        int Last;
        // A pointer to member, because each case makes a new form and the button can only be
        // looked up once that form exists.
        QPushButton* TForm21::*Generate;
    };
    for (const EndCase& c : {EndCase{TWizardMode::Exe, 13, &TForm21::BitBtn55},
                             {TWizardMode::Screensaver, 13, &TForm21::BitBtn55},
                             {TWizardMode::Video, 14, &TForm21::BitBtn67}}) {
        TForm21 form;
        form.VideoPage->ChooseVideoFormat = nullptr;  // the video formats' menu: cancelled
        form.ChooseSaveFile = nullptr;  // the generate button's file name: cancelled
        form.ApplyMode(c.Mode);
        EXPECT_EQ(form.CurrentPage(), 1);
        EXPECT_EQ(form.PreviousButton(1), nullptr);
        // With no previous button on page 1, the handler is called directly to show that it stays
        // put by itself.
        form.PreviousPageClick();
        EXPECT_EQ(form.CurrentPage(), 1) << ModeName(c.Mode);

        // Jumps straight to the last page without walking the ones before it.
        form.ShowPage(c.Last);
        form.NextPageClick();
        EXPECT_EQ(form.CurrentPage(), c.Last) << ModeName(c.Mode);
        (form.*c.Generate)->click();
        EXPECT_EQ(form.CurrentPage(), c.Last) << ModeName(c.Mode);
        // On the last page the generate button takes the place of the next button. The walk test
        // above depends on this when it presses NextButton on the last page.
        EXPECT_EQ(form.NextButton(c.Last), form.*c.Generate);
    }
}

TEST(WizardFrame, HidePanelsHidesEveryPageAndShowPageOneOfThem)
{
    TForm21 form;
    // Covers panels in no mode's flow as well, such as 10. No mode is applied here, so showing a
    // page does not depend on the flow.
    for (int panel = 1; panel <= WizardPanelCount; ++panel) {
        form.ShowPage(panel);
        EXPECT_EQ(ShownPanels(form), std::vector<int>{panel});
        EXPECT_EQ(form.CurrentPage(), panel);
    }
    form.HidePanels();
    EXPECT_TRUE(ShownPanels(form).empty());
    // 0 stands for "no page", the same number the flow functions return when there is no
    // neighbour.
    EXPECT_EQ(form.CurrentPage(), 0);
    // Nothing to walk from when no page is shown, and no page 16 to show.
    form.NextPageClick();
    // One past the last panel: the request must be ignored and must not bring any page back.
    form.ShowPage(16);
    EXPECT_TRUE(ShownPanels(form).empty());
}

TEST(WizardFrame, Form21PointsAtTheWizardWhileItIsOpen)
{
    // Also holds the tests before this one to account: a wizard they left open in the same process
    // would still be set here.
    EXPECT_EQ(Form21, nullptr);
    {
        TForm21 form;
        EXPECT_EQ(Form21, &form);
        form.ShowPage(5);
        form.CancelButton(5)->click();
        EXPECT_EQ(form.result(), QDialog::Rejected);
        // The form object is still alive at this point, so it is closing that clears the pointer,
        // not only the destructor.
        EXPECT_EQ(Form21, nullptr);
    }
    {
        // Freed without being closed.
        auto* form = new TForm21;
        EXPECT_EQ(Form21, form);
        delete form;
        EXPECT_EQ(Form21, nullptr);
    }
}

// The conversion hook exists only as long as a wizard does: it is empty before the form is made
// and empty again once it is freed.
TEST(WizardFrame, SceneVideoBackgroundsAreOfferedForConversionWhileTheWizardIsOpen)
{
    EXPECT_FALSE(SceneFileHooks().ConvertVideo);
    {
        TForm21 form;
        ASSERT_TRUE(SceneFileHooks().ConvertVideo);
        // In video mode nothing is asked: the background stays referenced by
        // its name for the renderer.
        struct Case {
            int Tag;
            bool Accept;
            TVideoOffer Result;
            int Shown;
        };
        for (const Case c : {Case{0, true, TVideoOffer::Converted, 1}, Case{0, false, TVideoOffer::Declined, 1},
                             Case{WizardVideoTag, true, TVideoOffer::NotOffered, 0}}) {
            // The tag is changed on the same open form between the cases, so the hook must read it
            // at each call and not once when it is installed.
            form.Settings->Tag = c.Tag;
            int shown = 0;
            QString prompt;
            QTimer poll;
            // ConvertVideo does not return until its dialog is closed, so the dialog has to be
            // answered from a timer that fires while it is open.
            QObject::connect(&poll, &QTimer::timeout, [&] {
                TForm63* dialog = nullptr;
                for (QWidget* w : QApplication::topLevelWidgets())
                    if (auto* d = qobject_cast<TForm63*>(w); d && d->isVisible())
                        dialog = d;
                // The dialog may not be up yet at this tick; the timer keeps running and looks
                // again.
                if (!dialog)
                    return;
                // Stopped before the dialog is answered, so that a later tick cannot count the
                // same dialog twice.
                poll.stop();
                ++shown;
                prompt = dialog->Label2->text() + QLatin1Char('|') + dialog->Label3->text();
                // The typed name differs from the proposed /videos/back.qzv, which makes it
                // visible below whether the user's choice came back.
                dialog->Edit1->setText(QStringLiteral("/videos/back converted.qzv"));
                if (c.Accept)
                    dialog->accept();
                else
                    dialog->reject();
            });
            poll.start(10);
            // Passed in as the proposed name and read back afterwards, so each case needs a fresh
            // one.
            QString target = QStringLiteral("/videos/back.qzv");
            EXPECT_EQ(SceneFileHooks().ConvertVideo(QStringLiteral("/videos/back.avi"), target), c.Result) << c.Tag;
            EXPECT_EQ(shown, c.Shown) << c.Tag;
            if (c.Shown) {
                EXPECT_EQ(prompt, QStringLiteral("Source video file (the scene video background):|/videos/back.avi"));
            }
            // Only an accepted conversion changes the target. After a declined one the name typed
            // into the dialog is dropped and the proposal stands.
            EXPECT_EQ(target, c.Result == TVideoOffer::Converted ? QStringLiteral("/videos/back converted.qzv")
                                                                  : QStringLiteral("/videos/back.qzv"))
                << c.Tag;
        }
    }
    EXPECT_FALSE(SceneFileHooks().ConvertVideo);
}

// Each page needs a new form, because cancelling closes the wizard. The walk through the EXE's
// flow leaves out panel 14, the video page, whose cancel button is pressed in a later test.
TEST(WizardFrame, EveryCancelButtonClosesWithTheCancelResult)
{
    for (int panel : WizardPageFlow(TWizardMode::Exe)) {
        TForm21 form;
        form.ShowPage(panel);
        ASSERT_NE(form.CancelButton(panel), nullptr) << panel;
        form.CancelButton(panel)->click();
        EXPECT_EQ(form.result(), QDialog::Rejected) << panel;
        EXPECT_EQ(Form21, nullptr) << panel;
    }
}

TEST(WizardFrame, ClosingDeletesOnlyTheWizardsOwnDataFiles)
{
    QString folder;
    ASSERT_TRUE(GetTempFolder(folder));
    folder = IncludeTrailingSlash(folder);
    // Files of the same pattern that are not ours; earlier tests in this
    // process may have used the lowest numbers, so take two it never used.
    QStringList foreign;
    // Takes the first two numbers whose names are not in the list of temporary files. If ~tmp0.dat
    // and ~tmp1.dat are listed, the foreign files become ~tmp2.dat and ~tmp3.dat.
    for (int n = 0; foreign.size() < 2; ++n) {
        const QString name = folder + QStringLiteral("~tmp%1.dat").arg(n);
        if (!TempFileList().contains(name, Qt::CaseInsensitive))
            foreign << name;
    }
    const QString foreign0 = foreign[0];
    const QString foreign1 = foreign[1];
    // The foreign files must exist before a temporary name is asked for, so that handing out a new
    // name has to step around them.
    ASSERT_TRUE(WriteTestFile(foreign0, "not ours"));
    ASSERT_TRUE(WriteTestFile(foreign1, "not ours"));

    TForm21 form;
    QString ours;
    ASSERT_TRUE(NewTempFileName(".dat", ours));
    EXPECT_NE(ours, foreign0);
    EXPECT_NE(ours, foreign1);
    // A new temporary file is both listed and already on disk. The foreign ones are on disk only,
    // and that difference decides what closing deletes.
    EXPECT_TRUE(TempFileList().contains(ours));
    ASSERT_TRUE(QFile::exists(ours));
    form.reject();
    EXPECT_FALSE(QFile::exists(ours));
    EXPECT_TRUE(QFile::exists(foreign0));
    EXPECT_TRUE(QFile::exists(foreign1));
    // The wizard leaves these alone, so the test has to remove them from the shared temporary
    // folder itself.
    QFile::remove(foreign0);
    QFile::remove(foreign1);
}

TEST(WizardFrame, RunnerCallbacksReachTheWizardAndAreGivenBackWhenItIsFreed)
{
    // Counts what reaches the handler that was set before the wizard opened.
    int earlierErrors = 0;
    FFmpegOnError = [&earlierErrors](const QString&) { ++earlierErrors; };
    // Emptied so that the check after the form is made proves that the wizard set all three
    // callbacks.
    FFmpegOnDone = nullptr;
    FFmpegOnProgress = nullptr;
    {
        ScriptedMessages messages;
        TForm21 form;
        ASSERT_TRUE(FFmpegOnError && FFmpegOnDone && FFmpegOnProgress);
        FFmpegOnDone();
        EXPECT_TRUE(form.FFmpegDone);
        FFmpegOnError(QStringLiteral("失败ID：2"));
        // An error takes back an earlier "done", so a run that reports both does not count as
        // finished.
        EXPECT_FALSE(form.FFmpegDone);
        ASSERT_EQ(messages.Shown.size(), 1);
        EXPECT_EQ(messages.Shown[0].Text, QStringLiteral("Error: 失败ID：2"));
        EXPECT_EQ(messages.Shown[0].Icon, MsgIcon::Error);
        // The wizard replaces the earlier error handler and does not pass errors on to it.
        EXPECT_EQ(earlierErrors, 0);

        // Progress in seconds becomes ms on the bar, kept inside its range.
        form.PB2->setRange(0, 5000);
        struct ProgressCase {
            double Seconds;
            int Value;
        };
        // Seconds are multiplied by 1000 and rounded, not cut off: 0.0015 s is 1.5 ms and shows 2,
        // and 4.9999 s shows 5000. 12 s would be 12000 and stops at the bar's maximum of 5000; -3
        // s stops at 0.
        for (const ProgressCase& c : {ProgressCase{2.5, 2500}, {0.0015, 2}, {4.9999, 5000}, {12.0, 5000}, {-3.0, 0}}) {
            FFmpegOnProgress(c.Seconds);
            EXPECT_EQ(form.PB2->value(), c.Value) << c.Seconds;
        }

        // Once the wizard is closed the callbacks find no wizard and do nothing.
        form.reject();
        // After closing, the callbacks are still the wizard's own, as the form is not freed yet.
        // They must be callable without showing a message or touching the bar.
        FFmpegOnError(QStringLiteral("late"));
        FFmpegOnProgress(1.0);
        EXPECT_EQ(messages.Shown.size(), 1);
    }
    FFmpegOnError(QStringLiteral("after"));
    // The earlier handler is back once the form is freed. A count of exactly 1 also shows that
    // "late" did not reach it.
    EXPECT_EQ(earlierErrors, 1);
    // The handler refers to a local variable of this test, so it must not stay installed after the
    // test returns.
    FFmpegOnError = nullptr;
}

TEST(WizardFrame, LoadProgressMovesTheBarAndEndsOnTheVideoText)
{
    TForm21 form;
    form.PB2->setRange(0, 1000);
    struct LoadCase {
        int Total, Current, Value;
        QString Label;
    };
    // The bar shows Current / Total of its 1000 steps: 3 of 200 gives 15, and 1 of 3 gives 333.
    // Current counts from 0, so Total - 1 is the last item; there the bar goes back to 0 and the
    // text changes. A single item is the last one at once.
    for (const LoadCase& c : {LoadCase{200, 1, 5, "Loading embellishment..."},
                              {200, 3, 15, "Loading embellishment..."},
                              {3, 1, 333, "Loading embellishment..."},
                              {200, 198, 990, "Loading embellishment..."},
                              {200, 199, 0, "Generating video..."},
                              {1, 0, 0, "Generating video..."}}) {
        // Called on the class, without a form, so the function has to find the open wizard by
        // itself.
        TForm21::OnLoadProgress(c.Total, c.Current);
        EXPECT_EQ(form.PB2->value(), c.Value) << c.Total << " " << c.Current;
        EXPECT_EQ(form.Label67->text(), c.Label) << c.Total << " " << c.Current;
    }
}

TEST(WizardWindowSize, DefaultFollowsTheScreen)
{
    struct ScreenCase {
        QSize Screen, Size;
    };
    // The size to fall back on when the screen is too small for a larger one, or has no size at
    // all.
    const QSize designed(800, 600);
    // Wide screens get a 16:9 size, the others a 4:3 one, and the size must be narrower than the
    // screen. So 1280 x 1024 skips 1280 x 960 and gets 960 x 720, and a 1280 x 720 screen keeps
    // the designed size.
    for (const ScreenCase& c : {ScreenCase{{1920, 1080}, {1600, 900}},
                                {{1600, 900}, {1280, 720}},   // wide, but not larger than 1600 x 900
                                {{1366, 768}, {1280, 720}},
                                {{1280, 720}, designed},
                                {{1280, 1024}, {960, 720}},
                                {{1024, 768}, {960, 720}},
                                {{1920, 1200}, {1280, 960}},  // 0.625 is not wide
                                {{800, 600}, designed},
                                {{0, 0}, designed}})
        EXPECT_EQ(DefaultWizardWindowSize(c.Screen, designed), c.Size) << c.Screen.width() << "x" << c.Screen.height();
}

TEST(WizardWindowSize, AspectRatioPresetsLeaveRoomForTheWindowFrame)
{
    struct RatioCase {
        bool FourByThree, Video, Scale2160;
        QSize Screen, Size;
    };
    // A preset has to be narrower than the screen, but may be just as high: 1600 x 1200 fits on
    // 1920 x 1200 and not on 1600 x 1200. When none fits, the smallest is used even if it fills
    // the width. Video sizes ignore the screen, and Scale2160 doubles both sides, 1920 x 1080
    // becoming 3840 x 2160.
    for (const RatioCase& c : {
             RatioCase{false, false, false, {1600, 900}, {1280, 720}},  // 1600 x 900 first, as wide as the screen
             {false, false, false, {2560, 1440}, {1920, 1080}},
             {false, false, false, {1920, 1080}, {1600, 900}},
             {false, false, false, {1024, 768}, {1024, 576}},           // no smaller preset
             {false, false, false, {1280, 800}, {1024, 576}},
             {true, false, false, {1920, 1200}, {1600, 1200}},
             {true, false, false, {1600, 1200}, {1280, 960}},
             {true, false, false, {1280, 1024}, {960, 720}},
             {true, false, false, {960, 720}, {800, 600}},
             {true, false, false, {800, 600}, {800, 600}},
             {true, true, false, {800, 600}, {1440, 1080}},             // a video is never cut to the screen
             {true, true, true, {800, 600}, {2880, 2160}},
             {false, true, false, {1024, 768}, {1920, 1080}},
             {false, true, true, {1024, 768}, {3840, 2160}},
         })
        EXPECT_EQ(AspectRatioWindowSize(c.FourByThree, c.Video, c.Scale2160, c.Screen), c.Size)
            << c.FourByThree << c.Video << c.Scale2160 << " " << c.Screen.width() << "x" << c.Screen.height();
}

// Stepping back from the last page onto the end animation page puts the
// shipped end animation in place of one that is gone, as stepping forward does.
TEST(WizardFrame, BackFromTheLastPageReplacesAMissingEndAnimation)
{
    const QString dir = MakeTestDir("frame-end-back");
    // This file exists and must survive the step back; gone.avi in the cases below is never
    // written.
    const QString kept = dir + "/Mine.avi";
    ASSERT_TRUE(WriteTestFile(kept, "RIFF"));
    const QString shipped = ProgramFolder() + "End animation/End1.avi";
    struct BackCase {
        TWizardMode Mode;
        int Last;
        QString File, After;
    };
    for (const BackCase& c : {BackCase{TWizardMode::Exe, 13, dir + "/gone.avi", shipped},
                              BackCase{TWizardMode::Screensaver, 13, kept, kept},
                              BackCase{TWizardMode::Video, 14, dir + "/gone.avi", shipped}}) {
        TForm21 form;
        form.ApplyMode(c.Mode);
        form.ShowPage(c.Last);
        // Set after the jump to the last page, so the missing file is still in place when the step
        // back begins.
        form.Settings->SetComboText(&TWizardSettings::ComboBox28, c.File);
        form.PreviousButton(c.Last)->click();
        EXPECT_EQ(form.CurrentPage(), 12) << ModeName(c.Mode);
        EXPECT_EQ(form.Settings->ComboBox28.Text, c.After) << ModeName(c.Mode);
        // The setting and the box on the page must agree, or the user would see a different file
        // from the one in the settings.
        EXPECT_EQ(form.findChild<QComboBox*>("ComboBox28")->currentText(), c.After) << ModeName(c.Mode);
    }
}

// Whether the render window may be covered while a video is made is kept
// for the next wizard when one closes.
TEST(WizardFrame, ClosingRemembersWhetherTheRenderWindowMayBeCovered)
{
    // Both values are tried, so a number left over from the round before cannot pass for the new
    // one.
    for (const bool covered : {false, true}) {
        TForm21 form;
        form.ApplyMode(TWizardMode::Video);
        form.ShowPage(14);
        form.Settings->SetChecked(&TWizardSettings::CheckBox29, covered);
        form.BitBtn68->click();   // "&Cancel"
        // The default of -1 tells a value that was never written apart from a stored 0.
        EXPECT_EQ(ReadRegInt("Application", "ReadBufferChecked", -1), covered ? 1 : 0);
    }
}

TEST(WizardFrame, ShowingLoadsTheHistoriesOfThePagesMediaBoxes)
{
    const QString dir = MakeTestDir("frame-history");
    const QString end1 = dir + "/End1.avi";
    const QString end2 = dir + "/End2.avi";
    ASSERT_TRUE(WriteTestFile(end1, "RIFF"));
    ASSERT_TRUE(WriteTestFile(end2, "RIFF"));
    // The order of these two calls matters: the history lists the newest first, so End2.avi has to
    // come out on top.
    ASSERT_TRUE(AddFileHistory("ComboBox28", end1));
    ASSERT_TRUE(AddFileHistory("ComboBox28", end2));

    TForm21 form;
    auto* box = form.findChild<QComboBox*>("ComboBox28");
    ASSERT_NE(box, nullptr);
    // Chooses the older entry, so that filling the list would be noticed if it switched the box to
    // the newest one.
    form.Settings->SetComboText(&TWizardSettings::ComboBox28, end1);
    form.Pages->Refresh();
    form.show();
    // The count is exact, so the history of this box must hold nothing but the two files added
    // above.
    ASSERT_EQ(box->count(), 2);
    EXPECT_EQ(box->itemText(0), end2);
    EXPECT_EQ(box->itemText(1), end1);
    EXPECT_EQ(box->currentText(), end1);
    form.reject();
}
