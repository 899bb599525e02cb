// The add-embellishment dialog and its step wizard under the offscreen
// platform: key states through the dialog, the delayed selections, defaults
// from file names, the wizard's steps writing the dialog's state, and the
// wizard page adding and changing layers through both forms.
#include "album/BalloonTip.h"
#include "dialogmodels/SprinkleKeyStates.h"
#include "dialogs/TForm37.h"
#include "dialogmodels/SprinkleDialogLists.h"
#include "dialogs/TForm53.h"
#include "dialogs/TForm93.h"
#include "dialogs/TForm94.h"
#include "dialogs/TForm95.h"
#include "wizard/TForm21.h"
#include "wizard/WizardPagePlayback.h"
#include "wizard/WizardPageSprinkles.h"
#include "enhanced/WizardSettings.h"
#include "gl/EglOffscreenTarget.h"
#include "gl/SceneGL.h"
#include "gl/kdOpenGLPlot.h"
#include "gl/qzSlideClass.h"
#include "platform/Folders.h"
#include "platform/MessageBox.h"
#include "tests/TestSupport.h"
#include "tests/dialogs/SceneFixtures.h"
#include "tests/enhanced/AlbumPhotoFixtures.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

namespace {

int RowOf(QListWidget* list, const QString& caption)
{
    const QList<QListWidgetItem*> found = list->findItems(caption, Qt::MatchExactly);
    return found.isEmpty() ? -1 : list->row(found.first());
}

// The enhanced wizard over document and settings, shown on its layer page.
std::unique_ptr<TForm21> WizardOnLayerPage(TEnhancedDocument& document, TWizardSettings& settings)
{
    auto wizard = std::make_unique<TForm21>();
    wizard->SetModel(&document, &settings);
    wizard->show();
    wizard->ShowPage(11);
    return wizard;
}

// The enhanced wizard on its embellishment page over an album of three
// photos, its step wizard previewing with the default target.
struct LayerPage {
    TEnhancedDocument document;
    TWizardSettings settings;
    std::unique_ptr<TForm21> wizard;
    LayerPage()
    {
        document.SetPhotos({"a", "b", "c"});
        wizard = WizardOnLayerPage(document, settings);
        TForm53::MakeTarget = nullptr;
    }
};

class SprinkleFormsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        program = MakeTestDir(QStringLiteral("form37")) + QStringLiteral("/");
        QDir().mkpath(program + QStringLiteral("Embellishment"));
        // A sheet of four 160 x 120 frames, a blend-suggesting star and a sound.
        QImage sheet(640, 120, QImage::Format_RGB888);
        sheet.fill(Qt::yellow);
        ASSERT_TRUE(sheet.save(program + QStringLiteral("Embellishment/glow_160x120_80.bmp"), "BMP"));
        QImage star(40, 30, QImage::Format_RGB888);
        star.fill(Qt::white);
        ASSERT_TRUE(star.save(program + QStringLiteral("Embellishment/star_m5.bmp"), "BMP"));
        ASSERT_TRUE(WriteTestFile(program + QStringLiteral("Embellishment/ding.wav"), QByteArray(64, '\0')));
        setup.ProgramFolder = program;
        setup.PhotoCount = 3;
        setup.StepByStep = false;
        setup.WindowWidth = 640;
        setup.WindowHeight = 480;
    }

    // The step wizard over its dialog, in front with the keys, the star chosen.
    static void ShowStepWizard(TForm37& dialog, TForm53& wizard)
    {
        dialog.Form53 = &wizard;
        wizard.show();
        wizard.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&wizard));
        wizard.ListView1->setCurrentRow(RowOf(wizard.ListView1, QStringLiteral("star_m5.bmp")));
    }

    QString program;
    TSprinkleDialogSetup setup;
};

} // namespace

TEST_F(SprinkleFormsTest, TheListOffersTextFilesAndPhotos)
{
    TForm37 dialog(setup);
    QStringList captions;
    for (int i = 0; i < dialog.ListView1->count(); ++i)
        captions << dialog.ListView1->item(i)->text();
    EXPECT_EQ(captions, (QStringList{"Add text...", "Load other pictures and videos...", "ding.wav",
                                     "glow_160x120_80.bmp", "star_m5.bmp", "Load other pictures,videos...", "Photo #1",
                                     "Photo #2", "Photo #3", "Load other pictures and videos..."}));
    // The first file is chosen and its picture read.
    EXPECT_EQ(dialog.ListView1->currentRow(), 2);
    // A video album lists the same files; only its open dialog offers no sounds.
    setup.VideoMode = true;
    TForm37 video(setup);
    EXPECT_EQ(RowOf(video.ListView1, QStringLiteral("ding.wav")), 2);
}

TEST_F(SprinkleFormsTest, FileNamesSetFramesAndDefaults)
{
    TForm37 dialog(setup);
    dialog.ListView1->setCurrentRow(RowOf(dialog.ListView1, QStringLiteral("glow_160x120_80.bmp")));
    EXPECT_EQ(dialog.PictureBmp.Width(), 160);
    EXPECT_EQ(dialog.PictureBmp.Height(), 120);
    EXPECT_EQ(dialog.Model.PictureSize, QSize(160, 120));

    // A user's click on star_m5.bmp picks the fifth blend mode and resets the size.
    dialog.Model.CurScaleX = 3;
    {
        QSignalBlocker quiet(dialog.ListView1);
        dialog.ListView1->setCurrentRow(RowOf(dialog.ListView1, QStringLiteral("star_m5.bmp")));
    }
    dialog.ListView1Click(true);
    EXPECT_EQ(dialog.Model.ComboBox3, 4);
    EXPECT_EQ(dialog.ComboBox3->currentIndex(), 4);
    EXPECT_FLOAT_EQ(dialog.Model.CurScaleX, 1.0f);
    // Clicking the item already handled does nothing more.
    dialog.ComboBox3->setCurrentIndex(0);
    dialog.ListView1Click(true);
    EXPECT_EQ(dialog.Model.ComboBox3, 0);
}

TEST_F(SprinkleFormsTest, DelayedChoicesWaitAndDieWithTheDialog)
{
    int texts = 0;
    int files = 0;
    {
        TForm37 dialog(setup);
        dialog.Hooks.AddText = [&](QWidget*) {
            ++texts;
            return QString();
        };
        dialog.Hooks.ChooseFile = [&](QWidget*, const QString&, const QString&, const QString&) {
            ++files;
            return QString();
        };
        // "Add text..." waits 200 ms; closing first opens nothing.
        dialog.ListView1->setCurrentRow(0);
        dialog.reject();
        QTest::qWait(300);
        EXPECT_EQ(texts, 0);
    }
    TForm37 dialog(setup);
    dialog.Hooks.AddText = [&](QWidget*) {
        ++texts;
        return QString();
    };
    dialog.Hooks.ChooseFile = [&](QWidget*, const QString&, const QString&, const QString&) {
        ++files;
        return QString();
    };
    dialog.ListView1->setCurrentRow(0);
    EXPECT_EQ(texts, 0);
    EXPECT_TRUE(WaitUntil([&] { return texts == 1; }));
    // Cancelled: the item two further down is chosen.
    EXPECT_EQ(dialog.ListView1->currentRow(), 2);
    // Cancelling the open dialog of "load other" at index 1 chooses index 2.
    dialog.ListView1->setCurrentRow(1);
    EXPECT_TRUE(WaitUntil([&] { return files == 1; }));
    EXPECT_EQ(dialog.ListView1->currentRow(), 2);
}

TEST_F(SprinkleFormsTest, KeyStatesThroughTheDialog)
{
    ScriptedMessages messages;
    TForm37 dialog(setup);
    int asked = 0;
    dialog.Hooks.AskStateTime = [&](QWidget*, QString& seconds, bool& tween) {
        ++asked;
        seconds = QStringLiteral("2");
        tween = true;
        return true;
    };
    // The initial state takes the controls.
    dialog.SpinEdit4->setValue(80);
    EXPECT_EQ(dialog.Model.States[InitialStateSlot]._Alpha, 80);
    dialog.Button2Click();
    ASSERT_EQ(dialog.Model.StateCount, 1);
    EXPECT_EQ(dialog.ComboBox5->count(), 2);
    EXPECT_EQ(dialog.ComboBox5->currentIndex(), 1);
    // A later line takes the changes now; OK still hands back the initial state.
    dialog.SpinEdit4->setValue(30);
    EXPECT_EQ(dialog.Model.States[0]._Alpha, 30);
    EXPECT_EQ(dialog.Model.States[InitialStateSlot]._Alpha, 80);
    dialog.BitBtn1Click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.Result().SpinEdit[4], 80);
    EXPECT_EQ(dialog.Result().States[0]._Alpha, 30);

    // Thirty states at most: the thirty-first asks nothing and says why.
    TForm37 full(setup);
    full.Hooks.AskStateTime = dialog.Hooks.AskStateTime;
    for (int k = 0; k < 30; ++k)
        full.Button2Click();
    ASSERT_EQ(full.Model.StateCount, 30);
    asked = 0;
    full.Button2Click();
    EXPECT_EQ(asked, 0);
    ASSERT_EQ(messages.Shown.size(), 1);
    EXPECT_EQ(messages.Shown[0].Text, QStringLiteral("Each ornament temporarily only add up to 30 different states."));
    EXPECT_EQ(messages.Shown[0].Icon, MsgIcon::Error);
    EXPECT_EQ(full.Model.StateCount, 30);

    // Saved and loaded through the dialog.
    const QString file = MakeTestDir(QStringLiteral("form37states")) + QStringLiteral("/all.dzzts");
    ASSERT_TRUE(full.SaveDZZTs(file));
    TForm37 loaded(setup);
    ASSERT_TRUE(loaded.LoadDZZTS(file));
    EXPECT_EQ(loaded.ComboBox5->count(), 31);
    EXPECT_EQ(loaded.Model.StateCount, 30);
}

TEST_F(SprinkleFormsTest, TheStepWizardWritesTheDialogsState)
{
    ScriptedMessages messages;
    TForm37 dialog(setup);
    // No window target offscreen: the wizard's preview on an offscreen one.
    TForm53::MakeTarget = [](QWidget*) -> std::unique_ptr<GlTarget> { return std::make_unique<EglOffscreenTarget>(320, 240); };
    TForm53 wizard(&dialog);
    dialog.Form53 = &wizard;
    wizard.show();
    ASSERT_NE(wizard.Preview, nullptr);
    EXPECT_TRUE(wizard.Preview->IsBound());
    EXPECT_EQ(wizard.Step(), 1);

    // Step 1 without a choice refuses to go on.
    wizard.ListView1->setCurrentRow(-1);
    wizard.BitBtn1Click();
    EXPECT_EQ(ShownTexts(messages), QStringList{"Please first select an embellishment!"});
    EXPECT_EQ(wizard.Step(), 1);

    // Choosing the frame sheet previews it in the wizard.
    wizard.ListView1->setCurrentRow(RowOf(wizard.ListView1, QStringLiteral("glow_160x120_80.bmp")));
    EXPECT_EQ(dialog.ListView1->currentRow(), wizard.ListView1->currentRow());
    EXPECT_TRUE(wizard.Preview->Panel7Hint.endsWith(QStringLiteral("glow_160x120_80.bmp")));
    EXPECT_EQ(wizard.Preview->SheetFrameCount, 4);
    EXPECT_EQ(wizard.Preview->PreviewState, 1);
    wizard.BitBtn1Click();
    EXPECT_EQ(wizard.Step(), 2);

    // Step 2 writes the timing into the dialog's state.
    wizard.Cb1->setCurrentIndex(1);
    wizard.SpinEdit1->setText(QStringLiteral("2.5"));
    EXPECT_EQ(dialog.Model.Cb1, 1);
    EXPECT_EQ(dialog.Model.SpinEdit1, QStringLiteral("2.5"));
    EXPECT_EQ(dialog.Cb1->currentIndex(), 1);
    wizard.BitBtn2Click();
    EXPECT_EQ(wizard.Step(), 3);

    // Step 3: shapes show and hide their controls.
    struct ShapeCase {
        int shape;
        bool speeds;
        bool reflection;
    };
    for (const ShapeCase c : {ShapeCase{2, false, false}, {5, true, false}, {1, true, true}, {0, false, true}}) {
        wizard.Cb5->setCurrentIndex(c.shape);
        EXPECT_EQ(dialog.Model.Cb5, c.shape);
        EXPECT_EQ(!wizard.GroupBox2->isHidden(), c.speeds) << c.shape;
        EXPECT_EQ(!wizard.CheckBox8->isHidden(), c.reflection) << c.shape;
    }
    // Typing an opacity rebuilds the preview once, half a second after the last key.
    wizard.SpinEdit4->setValue(1);
    wizard.SpinEdit4->setValue(15);
    wizard.SpinEdit4->setValue(150);
    EXPECT_EQ(dialog.Model.SpinEdit[4], 150);
    EXPECT_EQ(dialog.Model.States[InitialStateSlot]._Alpha, 150);
    EXPECT_TRUE(wizard.Timer2->isActive());
    EXPECT_EQ(wizard.Preview->WorkSprinkle.Alpha, 150);
    EXPECT_TRUE(WaitUntil([&] { return !wizard.Timer2->isActive(); }));

    // Step 4: the position goes into the dialog and the preview.
    wizard.BitBtn5->click();
    EXPECT_EQ(wizard.Step(), 4);
    wizard.CCB->setCurrentIndex(8);
    wizard.CCBClick();
    EXPECT_EQ(dialog.Model.CCB, 8);
    EXPECT_EQ(wizard.Preview->WorkSprinkle.PosX, 8);
    EXPECT_EQ(wizard.Preview->PreviewRect.top(), 0);
    wizard.SpinEdit19->setValue(20);
    EXPECT_EQ(dialog.Model.SpinEdit[20], 20);
    EXPECT_EQ(wizard.Preview->PreviewRect.top(), wizard.Preview->Margin);
    EXPECT_GT(wizard.Preview->Margin, 0);

    // Key states from the wizard land in the dialog and come back as lines.
    dialog.Hooks.AskStateTime = [](QWidget*, QString& seconds, bool&) {
        seconds = QStringLiteral("1.5");
        return true;
    };
    wizard.Button2->click();
    ASSERT_EQ(dialog.Model.StateCount, 1);
    ASSERT_EQ(wizard.ListBox1->count(), 2);
    EXPECT_TRUE(wizard.ListBox1->item(1)->text().startsWith(QStringLiteral("+1.5 s,Opacity:150%")));
    EXPECT_EQ(wizard.ListBox1->currentRow(), 1);
    wizard.ListBox1->setCurrentRow(1);
    wizard.Button3->click();
    EXPECT_EQ(dialog.Model.StateCount, 0);
    EXPECT_EQ(wizard.ListBox1->count(), 1);

    // Step 5 and 6, then OK.
    wizard.BitBtn8->click();
    wizard.Cb3->setCurrentIndex(3);
    wizard.Cb3Click();
    wizard.Edit1->setText(QStringLiteral("0.5"));
    EXPECT_EQ(dialog.Model.Cb3, 3);
    EXPECT_EQ(dialog.Model.Edit1, QStringLiteral("0.5"));
    wizard.Label15Click();
    EXPECT_EQ(wizard.Preview->WorkSprinkle.ShowEff, 3);
    EXPECT_EQ(wizard.Preview->WorkSprinkle.ShowEffTM, 500);
    wizard.BitBtn10Click();
    EXPECT_EQ(wizard.Step(), 6);
    wizard.ComboBox4->setCurrentIndex(19);
    wizard.Edit3->setText(QStringLiteral("https://example.org"));
    EXPECT_EQ(dialog.Model.ComboBox4, 19);
    EXPECT_EQ(dialog.Model.Edit3, QStringLiteral("https://example.org"));
    wizard.BitBtn12Click();
    EXPECT_EQ(wizard.result(), QDialog::Accepted);
    EXPECT_EQ(wizard.Preview, nullptr);
    dialog.Form53 = nullptr;
    TForm53::MakeTarget = nullptr;
}

TEST_F(SprinkleFormsTest, TheSceneButtonsTipAndBlinkOneAfterTheOther)
{
    // A scene with texts and a photo slot shows both of its commands; each
    // gets its tip and three blinks, the photo command's only after the text
    // command's are over, and only the first time they show.
    SlotAndTextsScene(program + QStringLiteral("Embellishment/slot.qz3ds"));
    // The slot shows album photos.
    const auto savedPhotos = Photos;
    Photos.clear();
    for (int i = 0; i < setup.PhotoCount; ++i)
        Photos.push_back(SolidAlbumPhoto(40, 30, Qt::blue, QString::number(i)));
    const QString textTip = QStringLiteral("Click here to change the 3D text.");
    const QString photoTip = QStringLiteral("Click here to change the 3D map photos.");
    TForm53::MakeTarget = [](QWidget*) -> std::unique_ptr<GlTarget> { return std::make_unique<EglOffscreenTarget>(320, 240); };
    struct BlinkCase {
        const char* what;
        bool leaveTheScene;  // another picture is chosen while the text command blinks
    };
    for (const BlinkCase c : {BlinkCase{"both in turn", false}, {"hidden before its turn", true}}) {
        SCOPED_TRACE(c.what);
        TForm37 dialog(setup);
        TForm53 wizard(&dialog);
        dialog.Form53 = &wizard;
        wizard.show();
        ASSERT_NE(wizard.Preview, nullptr);
        const int sceneRow = RowOf(wizard.ListView1, QStringLiteral("slot.qz3ds"));
        const int pictureRow = RowOf(wizard.ListView1, QStringLiteral("star_m5.bmp"));
        ASSERT_GE(sceneRow, 0);
        ASSERT_GE(pictureRow, 0);
        wizard.ListView1->setCurrentRow(sceneRow);
        ASSERT_FALSE(wizard.BitBtn13->isHidden());
        ASSERT_FALSE(wizard.Button6->isHidden());
        EXPECT_EQ(CurrentBalloonTipText(), textTip);
        // Six toggles of the frame round the text command: on, off, ... off.
        for (int toggle = 1; toggle <= 6; ++toggle) {
            ASSERT_EQ(FlashingControl(), wizard.BitBtn13) << toggle;
            EXPECT_EQ(CurrentBalloonTipText(), textTip) << toggle;
            StepFlashControl();
            EXPECT_EQ(FlashFrameShown(), toggle < 6 && toggle % 2 == 1) << toggle;
            if (toggle == 3 && c.leaveTheScene) {
                wizard.ListView1->setCurrentRow(pictureRow);
                EXPECT_TRUE(wizard.Button6->isHidden());
            }
        }
        if (c.leaveTheScene) {
            EXPECT_EQ(FlashingControl(), nullptr);
            EXPECT_NE(CurrentBalloonTipText(), photoTip);
        } else {
            // Then the photo command's turn, on the blink's own timer.
            EXPECT_EQ(CurrentBalloonTipText(), photoTip);
            ASSERT_EQ(FlashingControl(), wizard.Button6);
            EXPECT_FALSE(FlashFrameShown());
            EXPECT_TRUE(WaitUntil(FlashFrameShown));
            EXPECT_EQ(FlashingControl(), wizard.Button6);
            for (int toggle = 1; toggle <= 6 && FlashingControl(); ++toggle)
                StepFlashControl();
            EXPECT_EQ(FlashingControl(), nullptr);
            EXPECT_FALSE(FlashFrameShown());
        }
        // Shown again later, the commands get no second tip.
        HideBalloonTip();
        wizard.ListView1->setCurrentRow(pictureRow);
        wizard.ListView1->setCurrentRow(sceneRow);
        EXPECT_FALSE(wizard.BitBtn13->isHidden());
        EXPECT_EQ(CurrentBalloonTipText(), QString());
        EXPECT_EQ(FlashingControl(), nullptr);
        dialog.Form53 = nullptr;
    }
    TForm53::MakeTarget = nullptr;
    Photos = savedPhotos;
}

TEST_F(SprinkleFormsTest, ShortcutsEndTheWizardEarly)
{
    // A sound ends the wizard on leaving step 2.
    TForm37 dialog(setup);
    TForm53::MakeTarget = nullptr;
    TForm53 wizard(&dialog);
    dialog.Form53 = &wizard;
    wizard.ListView1->setCurrentRow(RowOf(wizard.ListView1, QStringLiteral("ding.wav")));
    wizard.BitBtn1Click();
    wizard.BitBtn2Click();
    EXPECT_EQ(wizard.result(), QDialog::Accepted);
    dialog.Form53 = nullptr;

    // A video album ends it on leaving step 5.
    setup.VideoMode = true;
    TForm37 video(setup);
    TForm53 videoWizard(&video);
    video.Form53 = &videoWizard;
    videoWizard.ShowStep(5);
    videoWizard.BitBtn10Click();
    EXPECT_EQ(videoWizard.result(), QDialog::Accepted);
    EXPECT_NE(videoWizard.Step(), 6);
    video.Form53 = nullptr;
}

TEST(SprinklePageForms, ThePageAddsAndChangesThroughTheStepWizard)
{
    LayerPage on;
    TEnhancedDocument& document = on.document;
    TWizardPageSprinkles* page = on.wizard->SprinklePage;
    ASSERT_NE(page, nullptr);

    // The add command opens the dialog, which opens the step wizard at once.
    bool opened = false;
    OnNextDialog<TForm53>(
        [](TForm53& steps) {
            steps.ListView1->setCurrentRow(RowOf(steps.ListView1, QStringLiteral("Photo #2")));
            steps.Cb1->setCurrentIndex(1);
            steps.SpinEdit1->setText(QStringLiteral("3"));
            steps.SpinEdit4->setValue(60);
            steps.Edit4->setText(QStringLiteral("stepped"));
            steps.BitBtn12Click();
        },
        true, &opened);
    page->N12Click();
    EXPECT_TRUE(opened);
    ASSERT_EQ(document.SprinkleCount(), 1);
    EXPECT_EQ(document.Layer(1).Caption, QStringLiteral("Photo #2"));
    EXPECT_EQ(document.Layer(1).Memo, QStringLiteral("stepped"));
    EXPECT_EQ(document.Sprinkles(1).PhotoID, 1);
    EXPECT_EQ(document.Sprinkles(1).ShowTime, 1);
    EXPECT_EQ(document.Sprinkles(1).ShowTimeValue, 3000);
    EXPECT_EQ(document.Sprinkles(1).Alpha, 60);

    // The change command through the step wizard keeps what it is not told.
    page->SelectRow(0);
    opened = false;
    OnNextDialog<TForm53>([](TForm53& steps) { steps.Edit4->setText(QStringLiteral("changed")); }, true, &opened);
    page->N15Click();
    EXPECT_TRUE(opened);
    ASSERT_EQ(document.SprinkleCount(), 1);
    EXPECT_EQ(document.Layer(1).Memo, QStringLiteral("changed"));
    EXPECT_EQ(document.Layer(1).Caption, QStringLiteral("Photo #2"));
    EXPECT_EQ(document.Sprinkles(1).Alpha, 60);
    EXPECT_EQ(document.Sprinkles(1).ShowTimeValue, 3000);

    // Cancelling the wizard cancels the dialog: nothing changes.
    OnNextDialog<TForm53>([](TForm53& steps) { steps.Edit4->setText(QStringLiteral("dropped")); }, false, &opened);
    page->N15Click();
    EXPECT_EQ(document.Layer(1).Memo, QStringLiteral("changed"));
}

// The menu commands that set an embellishment step by step bring up the step
// wizard alone, over the enhanced wizard; its close box puts the user back on
// the page as it was, with no dialog left open.
TEST(SprinklePageForms, TheStepWizardComesUpAloneAndClosingItLeavesThePageAsItWas)
{
    LayerPage on;
    TEnhancedDocument& document = on.document;
    TWizardPageSprinkles* page = on.wizard->SprinklePage;
    ASSERT_NE(page, nullptr);
    auto openDialogs = [&] {
        QStringList titles;
        for (QWidget* window : QApplication::topLevelWidgets())
            if (qobject_cast<QDialog*>(window) && window->isVisible() && window != on.wizard.get())
                titles << window->windowTitle();
        return titles;
    };
    // One layer for the change command.
    OnNextDialog<TForm53>(
        [](TForm53& steps) {
            steps.ListView1->setCurrentRow(RowOf(steps.ListView1, QStringLiteral("Photo #2")));
            steps.Edit4->setText(QStringLiteral("kept"));
            steps.BitBtn12Click();
        },
        true);
    page->N12->trigger();
    ASSERT_EQ(document.SprinkleCount(), 1);
    page->SelectRow(0);

    for (QAction* command : {page->N12, page->N15}) {
        SCOPED_TRACE(command->text().toStdString());
        QStringList shown;
        OnNextModalWidget(
            [&](QWidget* widget) {
                auto* steps = qobject_cast<TForm53*>(widget);
                if (!steps)
                    return false;
                shown = openDialogs();
                steps->close();
                return true;
            },
            ModalTries);
        command->trigger();
        EXPECT_EQ(shown, QStringList{QStringLiteral("Add embellishment")});
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        EXPECT_TRUE(openDialogs().isEmpty()) << openDialogs().join(QStringLiteral(", ")).toStdString();
        EXPECT_EQ(on.wizard->CurrentPage(), 11);
        ASSERT_EQ(document.SprinkleCount(), 1);
        EXPECT_EQ(document.Layer(1).Memo, QStringLiteral("kept"));
    }
}

TEST_F(SprinkleFormsTest, SceneTextsAndPositionsGoIntoTheDialogsState)
{
    // The wizard's 3D text, textures and position commands write the
    // dialog's state through their own dialogs.
    TForm37 dialog(setup);
    TForm53::MakeTarget = nullptr;
    TForm53 wizard(&dialog);
    dialog.Form53 = &wizard;
    dialog.Model.SceneTexts[1].Text = QStringLiteral("old");
    bool opened = false;
    OnNextDialog<TForm94>(
        [](TForm94& text) {
            EXPECT_EQ(text.RowText[1]->text(), QStringLiteral("old"));
            text.RowText[0]->setText(QStringLiteral("Happy"));
            text.RowDepth[0]->setText(QStringLiteral("1.25"));
            text.BitBtn1Click();
        },
        true, &opened);
    wizard.BitBtn13Click();
    EXPECT_TRUE(opened);
    EXPECT_EQ(dialog.Model.SceneTexts[0].Text, QStringLiteral("Happy"));
    EXPECT_FLOAT_EQ(dialog.Model.SceneTexts[0].Depth, 1.25f);
    EXPECT_EQ(dialog.Model.SceneTexts[0].ReSet, 1);
    EXPECT_EQ(dialog.Model.SceneTexts[1].Text, QStringLiteral("old"));

    // A depth that is no number keeps everything as it was.
    ScriptedMessages messages;
    OnNextDialog<TForm94>(
        [](TForm94& text) {
            text.RowText[0]->setText(QStringLiteral("Lost"));
            text.RowDepth[3]->setText(QStringLiteral("."));
            text.BitBtn1Click();
        },
        false);
    wizard.BitBtn13Click();
    EXPECT_EQ(messages.Shown.size(), 1);
    EXPECT_EQ(dialog.Model.SceneTexts[0].Text, QStringLiteral("Happy"));

    // Cancelled texture dialogs change nothing.
    OnNextDialog<TForm95>([](TForm95&) {}, false);
    wizard.Button6Click();
    EXPECT_EQ(dialog.Model.ScenePhotoSet[0], 0);
    dialog.Form53 = nullptr;
}

namespace {

std::unique_ptr<GlTarget> OffscreenPreview(QWidget*)
{
    return std::make_unique<EglOffscreenTarget>(320, 240);
}

// The user picks item index of a combo box from its list.
void Choose(QComboBox* box, int index)
{
    box->setCurrentIndex(index);
    emit box->activated(index);
}

} // namespace

TEST_F(SprinkleFormsTest, TheNameRecommendsABlendModeAndTheUsersModeStays)
{
    QImage glow(40, 30, QImage::Format_RGB888);
    glow.fill(Qt::white);
    ASSERT_TRUE(glow.save(program + QStringLiteral("Embellishment/glow_m2.bmp"), "BMP"));
    TForm37 dialog(setup);
    TForm53::MakeTarget = OffscreenPreview;
    TForm53 wizard(&dialog);
    dialog.Form53 = &wizard;
    wizard.show();
    ASSERT_NE(wizard.Preview, nullptr);
    const QString adding = QStringLiteral("Recommend setting the blending mode to\r\n\r\n2th: \"Adding\" ");

    // "m2" in the name keeps "Normal" and recommends "Adding" when step 2 is left.
    wizard.ListView1->setCurrentRow(RowOf(wizard.ListView1, QStringLiteral("glow_m2.bmp")));
    EXPECT_EQ(wizard.ComboBox3->currentText(), QStringLiteral("Normal"));
    EXPECT_EQ(dialog.Model.ComboBox3, 0);
    EXPECT_EQ(wizard.Preview->WorkSprinkle.DstMode, 771);   // GL_ONE_MINUS_SRC_ALPHA
    HideBalloonTip();
    wizard.BitBtn1->click();
    wizard.BitBtn2->click();
    ASSERT_EQ(wizard.Step(), 3);
    EXPECT_EQ(CurrentBalloonTipText(), adding);

    // The user takes the advice: the box, the state and the preview agree.
    Choose(wizard.ComboBox3, 1);
    EXPECT_EQ(dialog.Model.ComboBox3, 1);
    EXPECT_EQ(wizard.Preview->WorkSprinkle.DstMode, 1);   // GL_ONE
    // Another pick on step 1 keeps the chosen mode, and with it chosen,
    // leaving step 2 recommends nothing.
    wizard.BitBtn4->click();
    wizard.BitBtn3->click();
    ASSERT_EQ(wizard.Step(), 1);
    wizard.ListView1->setCurrentRow(RowOf(wizard.ListView1, QStringLiteral("glow_160x120_80.bmp")));
    EXPECT_EQ(dialog.Model.ComboBox3, 1);
    wizard.ListView1->setCurrentRow(RowOf(wizard.ListView1, QStringLiteral("glow_m2.bmp")));
    EXPECT_EQ(wizard.ComboBox3->currentText(), QStringLiteral("Adding"));
    HideBalloonTip();
    wizard.BitBtn1->click();
    wizard.BitBtn2->click();
    EXPECT_EQ(CurrentBalloonTipText(), QString());

    // "Normal" chosen from the list is what the layer gets.
    Choose(wizard.ComboBox3, 0);
    EXPECT_EQ(dialog.Model.ComboBox3, 0);
    EXPECT_EQ(wizard.Preview->WorkSprinkle.DstMode, 771);
    // Choosing the item the box already shows writes it too.
    dialog.Model.ComboBox3 = 2;
    Choose(wizard.ComboBox3, 0);
    EXPECT_EQ(dialog.Model.ComboBox3, 0);
    wizard.BitBtn12Click();
    EXPECT_EQ(dialog.Result().ComboBox3, 0);
    dialog.Form53 = nullptr;
    TForm53::MakeTarget = nullptr;
}

TEST_F(SprinkleFormsTest, TheLayerIdAndTheZoomLineBeforeAndWithThePreview)
{
    TForm37 dialog(setup);
    TForm53::MakeTarget = OffscreenPreview;
    TForm53 wizard(&dialog);
    dialog.Form53 = &wizard;
    // Filled before it is shown, the wizard has no preview yet.
    ASSERT_EQ(wizard.Preview, nullptr);
    wizard.SpinEdit17->setValue(7);
    EXPECT_EQ(dialog.Model.SpinEdit[18], 7);
    wizard.show();
    ASSERT_NE(wizard.Preview, nullptr);
    // 320 preview pixels for a 640-pixel album window.
    EXPECT_EQ(wizard.Panel2->text(), QStringLiteral("View zoom:50%"));
    wizard.SpinEdit17->setValue(3);
    EXPECT_EQ(dialog.Model.SpinEdit[18], 3);
    EXPECT_EQ(wizard.Preview->WorkSprinkle.LayerID, 3);
    dialog.Form53 = nullptr;
    TForm53::MakeTarget = nullptr;
}

TEST_F(SprinkleFormsTest, AScenesNamesPhotosAndPlacementThroughTheWizard)
{
    SlotAndTextsScene(program + QStringLiteral("Embellishment/slot.qz3ds"));
    const auto savedPhotos = Photos;
    Photos.clear();
    for (int i = 0; i < setup.PhotoCount; ++i)
        Photos.push_back(SolidAlbumPhoto(40, 30, Qt::blue, QString::number(i)));
    TForm53::MakeTarget = OffscreenPreview;
    {
        TForm37 dialog(setup);
        TForm53 wizard(&dialog);
        // The album's photos as the wizard page lists them.
        wizard.Hooks.Owner = [] {
            TStepWizardOwner owner;
            owner.PhotoCaptions = {"Beach", "Hill", "Lake"};
            return owner;
        };
        dialog.Form53 = &wizard;
        wizard.show();
        ASSERT_NE(wizard.Preview, nullptr);
        const int sceneRow = RowOf(wizard.ListView1, QStringLiteral("slot.qz3ds"));
        const int pictureRow = RowOf(wizard.ListView1, QStringLiteral("star_m5.bmp"));
        ASSERT_GE(sceneRow, 0);
        ASSERT_GE(pictureRow, 0);
        // Scenes stand out in red.
        EXPECT_EQ(wizard.ListView1->item(sceneRow)->foreground().color(), QColor(Qt::red));
        EXPECT_NE(wizard.ListView1->item(pictureRow)->foreground().color(), QColor(Qt::red));
        wizard.ListView1->setCurrentRow(sceneRow);
        ASSERT_NE(wizard.Preview->SceneObject, nullptr);

        // The text rows carry the scene objects' names.
        bool opened = false;
        OnNextDialog<TForm94>(
            [](TForm94& text) {
                EXPECT_EQ(text.RowLabel[0]->text(), QStringLiteral("Hello:"));
                EXPECT_EQ(text.RowLabel[1]->text(), QStringLiteral("World:"));
                EXPECT_TRUE(text.RowLabel[2]->parentWidget()->isHidden());
            },
            false, &opened);
        wizard.BitBtn13->click();
        EXPECT_TRUE(opened);
        // The photo slot row: its object's name and album photo 3 of 3 (the
        // first), chosen at once.
        opened = false;
        OnNextDialog<TForm95>(
            [](TForm95& textures) {
                ASSERT_EQ(textures.ListView1->topLevelItemCount(), 1);
                EXPECT_EQ(textures.ListView1->topLevelItem(0)->text(0), QStringLiteral("photo@4x3"));
                EXPECT_EQ(textures.ListView1->topLevelItem(0)->text(1), QStringLiteral("Beach"));
                EXPECT_TRUE(textures.ListView1->topLevelItem(0)->isSelected());
                EXPECT_FALSE(textures.Button1->isHidden());
                ASSERT_EQ(textures.ListView2->count(), 3);
                EXPECT_EQ(textures.ListView2->item(2)->text(), QStringLiteral("Lake"));
            },
            false, &opened);
        wizard.Button6->click();
        EXPECT_TRUE(opened);

        // "Custom ...": the dialog reaches the scene's extent (x up to 20) and
        // OK places the scene in the preview.
        wizard.BitBtn1->click();
        wizard.BitBtn2->click();
        wizard.BitBtn5->click();
        ASSERT_EQ(wizard.Step(), 4);
        opened = false;
        OnNextDialog<TForm93>(
            [](TForm93& position) {
                EXPECT_EQ(position.TrackBar1->maximum(), 600000);
                EXPECT_EQ(position.TrackBar1->minimum(), -600000);
                position.TrackBar1->setValue(250);
                position.TrackBar2->setValue(750);
                position.TrackBar3->setValue(-1000);
            },
            true, &opened);
        Choose(wizard.CCB, wizard.CCB->count() - 1);
        EXPECT_TRUE(opened);
        EXPECT_DOUBLE_EQ(dialog.Model.Pos3DX, 0.25);
        EXPECT_DOUBLE_EQ(dialog.Model.Pos3DY, 0.75);
        EXPECT_DOUBLE_EQ(dialog.Model.Pos3DZ, -1.0);
        ASSERT_NE(wizard.Preview->SceneObject, nullptr);
        EXPECT_FLOAT_EQ(wizard.Preview->SceneObject->ScenePosition[0], 0.25f);
        EXPECT_FLOAT_EQ(wizard.Preview->SceneObject->ScenePosition[1], 0.75f);
        EXPECT_FLOAT_EQ(wizard.Preview->SceneObject->ScenePosition[2], -1.0f);

        // A picture chosen after the scene goes back to the middle.
        wizard.ListView1->setCurrentRow(pictureRow);
        EXPECT_EQ(wizard.CCB->currentIndex(), 0);
        EXPECT_EQ(dialog.Model.CCB, 0);
        EXPECT_EQ(wizard.Preview->WorkSprinkle.PosX, 0);
        ASSERT_TRUE(wizard.Preview->PreviewRectValid);
        EXPECT_NEAR(wizard.Preview->PreviewRect.center().x(), 160, 1);
        EXPECT_NEAR(wizard.Preview->PreviewRect.center().y(), 120, 1);
        dialog.Form53 = nullptr;
    }
    {
        // A wizard opened on a placed scene previews it in its place.
        TSprinkleDialogSetup change = setup;
        change.Change = true;
        change.Values.MediaCaption = QStringLiteral("slot.qz3ds");
        change.Values.CCB = 9;
        change.Values.Pos3DX = -0.5;
        change.Values.Pos3DY = 0.125;
        change.Values.Pos3DZ = 2.0;
        TForm37 dialog(change);
        TForm53 wizard(&dialog);
        dialog.Form53 = &wizard;
        ASSERT_EQ(wizard.ListView1->currentItem()->text(), QStringLiteral("slot.qz3ds"));
        wizard.show();
        ASSERT_NE(wizard.Preview, nullptr);
        ASSERT_NE(wizard.Preview->SceneObject, nullptr);
        EXPECT_FLOAT_EQ(wizard.Preview->SceneObject->ScenePosition[0], -0.5f);
        EXPECT_FLOAT_EQ(wizard.Preview->SceneObject->ScenePosition[1], 0.125f);
        EXPECT_FLOAT_EQ(wizard.Preview->SceneObject->ScenePosition[2], 2.0f);
        dialog.Form53 = nullptr;
    }
    TForm53::MakeTarget = nullptr;
    Photos = savedPhotos;
}

TEST(SprinklePageForms, AClipForAPhotoSetsItsTimesAndThePreviewFollowsTheAlbum)
{
    // A three-second clip, as the clip cutter would hand it over.
    const QString clip = MakeTestDir(QStringLiteral("stepclip")) + QStringLiteral("/clip.avi");
    ASSERT_EQ(RunProgram(QStringLiteral("ffmpeg"), {"-v", "error", "-y", "-f", "lavfi", "-i",
                                                    "color=c=red:s=64x48:r=10:d=3", "-c:v", "mpeg4", clip}),
              0);
    TEnhancedDocument document;
    TWizardSettings settings;
    document.SetPhotos({"a", "b", "c"});
    settings.SpinEdit3 = 50;        // photos fill half the window
    settings.ScrollBox4Tag = 1;     // the wizard's preview met a software renderer
    settings.CorBox4 = 0x0000FF;    // a red album background
    auto wizard = WizardOnLayerPage(document, settings);
    TWizardPageSprinkles* page = wizard->SprinklePage;
    ASSERT_NE(page, nullptr);
    TForm53::MakeTarget = OffscreenPreview;
    const TStepWizardHooks savedHooks = StepWizardHooks();
    int cuts = 0;
    StepWizardHooks().CaptureClip = [&](QWidget*) {
        ++cuts;
        return clip;
    };
    const GLenum savedMag = TexMagFilter, savedMin = TexMinFilter;
    int lengthMs = 0;
    bool opened = false;
    OnNextDialog<TForm53>(
        [&](TForm53& steps) {
            // The album as the wizard shows it: photo names and thumbnails for
            // a scene's photo slots.
            ASSERT_TRUE(steps.Hooks.Owner);
            const TStepWizardOwner album = steps.Hooks.Owner();
            EXPECT_EQ(album.PhotoCaptions, (QStringList{"a", "b", "c"}));
            EXPECT_EQ(album.PhotoIcons.size(), 3);
            ASSERT_NE(steps.Preview, nullptr);
            EXPECT_EQ(steps.Preview->Engine().PhotoAreaWidth, steps.Preview->Engine().RenderWidth / 2);
            EXPECT_EQ(steps.Preview->Engine().PhotoAreaHeight, steps.Preview->Engine().RenderHeight / 2);
            EXPECT_EQ(steps.Timer1->interval(), 100);
            EXPECT_EQ(steps.Preview->Engine().ClearColor, (std::array<float, 3>{1, 0, 0}));
            EXPECT_EQ(TexMagFilter, GLenum(GL_NEAREST));
            EXPECT_EQ(TexMinFilter, GLenum(GL_NEAREST));
            // "Captures video clip" adds the clip, chosen and previewed.
            ASSERT_FALSE(steps.Label47->isHidden());
            emit steps.Label47->linkActivated(QStringLiteral("#"));
            ASSERT_NE(steps.ListView1->currentItem(), nullptr);
            EXPECT_EQ(steps.ListView1->currentItem()->text(), clip);
            EXPECT_EQ(steps.Preview->Panel7Hint, clip);
            ASSERT_FALSE(steps.StaticText7->isHidden());
            lengthMs = steps.StaticText7->property("Tag").toInt();
            // It appears with the second photo, which lasts as long as it.
            steps.BitBtn1->click();
            Choose(steps.Cb1, 4);
            ASSERT_FALSE(steps.CheckBox9->isHidden());
            EXPECT_EQ(steps.CheckBox9->text(), QStringLiteral("2th photo playback length is set to the same as video"));
            steps.CheckBox9->setChecked(true);
            for (QPushButton* next : {steps.BitBtn2, steps.BitBtn5, steps.BitBtn8, steps.BitBtn10})
                next->click();
            ASSERT_EQ(steps.Step(), 6);
            steps.BitBtn12->click();
        },
        true, &opened);
    page->N12Click();
    StepWizardHooks() = savedHooks;
    TexMagFilter = savedMag;
    TexMinFilter = savedMin;
    TForm53::MakeTarget = nullptr;
    EXPECT_TRUE(opened);
    EXPECT_EQ(cuts, 1);
    ASSERT_EQ(document.SprinkleCount(), 1);
    EXPECT_EQ(document.Layer(1).Caption, clip);
    ASSERT_GT(lengthMs, 2500);
    const TVideoPhotoTimes times = VideoPhotoTimes(lengthMs);
    EXPECT_EQ(document.LV1[1].Duration, times.Duration);
    EXPECT_NE(document.LV1[1].Duration, QStringLiteral("5 s"));
    EXPECT_EQ(document.LV1[1].ShowTM, times.EffectDuration);
    EXPECT_EQ(document.LV1[1].HideTM, times.EffectDuration);
    // The other photos keep theirs; the playback list shows the new length.
    EXPECT_EQ(document.LV1[0].Duration, QStringLiteral("5 s"));
    EXPECT_EQ(document.LV1[2].Duration, QStringLiteral("5 s"));
    ASSERT_NE(wizard->PlaybackPage, nullptr);
    ASSERT_GE(wizard->PlaybackPage->LV1->topLevelItemCount(), 2);
    EXPECT_EQ(wizard->PlaybackPage->LV1->topLevelItem(1)->text(1), times.Duration);
}

namespace {

// The rows of the preview's frame where it differs from background: the
// height the embellishment takes on the view (0 when nothing shows).
int ShownHeight(TqzSlideClass& engine, const Bitmap& background)
{
    Bitmap frame;
    bool read = false;
    engine.RenderFrame([&] { read = engine.Target->ReadFrameBGR(frame); });
    if (!read || frame.Width() != background.Width() || frame.Height() != background.Height())
        return 0;
    int top = -1, bottom = -1;
    for (int y = 0; y < frame.Height(); ++y) {
        const std::uint8_t* a = frame.ScanLine(y);
        const std::uint8_t* b = background.ScanLine(y);
        for (int i = 0; i < 3 * frame.Width(); ++i)
            if (std::abs(int(a[i]) - int(b[i])) > 40) {
                if (top < 0)
                    top = y;
                bottom = y;
                break;
            }
    }
    return top < 0 ? 0 : bottom - top + 1;
}

} // namespace

// The scene shipped with texts offers "Change text..." in the step wizard the
// layer page opens, whether picked from the list or loaded from elsewhere with
// "Load other pictures and videos...", and shows at the same size either way;
// the texts the user types reach the layer.
TEST(SprinklePageForms, TheShippedTitleSceneChangesItsTextsPickedOrLoaded)
{
    const QString shipped = ProgramFolder() + QStringLiteral("Embellishment/Photo with title.qz3ds");
    ASSERT_TRUE(QFileInfo::exists(shipped));
    const QString elsewhere = MakeTestDir(QStringLiteral("titlescene")) + QStringLiteral("/title.qz3ds");
    ASSERT_TRUE(QFile::copy(shipped, elsewhere));
    const auto savedPhotos = Photos;
    const int savedCount = PhotoCount;
    Photos = {SolidAlbumPhoto(40, 30, Qt::blue, QStringLiteral("a")), SolidAlbumPhoto(40, 30, Qt::red, QStringLiteral("b"))};
    PhotoCount = 2;
    TEnhancedDocument document;
    TWizardSettings settings;
    document.SetPhotos({"a", "b"});
    auto wizard = WizardOnLayerPage(document, settings);
    TWizardPageSprinkles* page = wizard->SprinklePage;
    ASSERT_NE(page, nullptr);
    TForm53::MakeTarget = OffscreenPreview;
    const TSprinkleDialogHooks savedHooks = SprinkleDialogHooks();
    SprinkleDialogHooks().ChooseFile = [&](QWidget*, const QString&, const QString&, const QString&) {
        return elsewhere;
    };
    bool opened = false, textOpened = false;
    OnNextDialog<TForm53>(
        [&](TForm53& steps) {
            ASSERT_NE(steps.Preview, nullptr);
            ASSERT_TRUE(WaitUntil([&] { return steps.Preview->IsBound(); }));
            TqzSlideClass& engine = steps.Preview->Engine();
            ASSERT_NE(engine.Target, nullptr);
            steps.Preview->HideSprinkle(true);
            Bitmap background;
            engine.RenderFrame([&] { engine.Target->ReadFrameBGR(background); });
            ASSERT_FALSE(background.IsEmpty());
            const int viewHeight = background.Height();

            // Picked from the list.
            steps.ListView1->setCurrentRow(RowOf(steps.ListView1, QStringLiteral("Photo with title.qz3ds")));
            ASSERT_EQ(steps.Preview->Panel7Hint, shipped);
            EXPECT_EQ(steps.Preview->SceneTextCount, 2);
            EXPECT_FALSE(steps.BitBtn13->isHidden()) << "Change text...";
            EXPECT_FALSE(steps.Button6->isHidden()) << "Change photos...";
            int picked = 0;
            ASSERT_TRUE(WaitUntil([&] { return (picked = ShownHeight(engine, background)) > viewHeight / 3; }))
                << picked << " of " << viewHeight;

            // Loaded from elsewhere: the same buttons and the same size.
            steps.Preview->HideSprinkle(true);
            steps.BitBtn13->hide();
            steps.Button6->hide();
            steps.ListView1->setCurrentRow(RowOf(steps.ListView1, QStringLiteral("Load other pictures and videos...")));
            ASSERT_TRUE(WaitUntil([&] { return steps.Preview->Panel7Hint == elsewhere; }));
            ASSERT_NE(steps.ListView1->currentItem(), nullptr);
            EXPECT_EQ(steps.ListView1->currentItem()->text(), elsewhere);
            EXPECT_EQ(steps.Preview->SceneTextCount, 2);
            EXPECT_FALSE(steps.BitBtn13->isHidden());
            EXPECT_FALSE(steps.Button6->isHidden());
            int loaded = 0;
            EXPECT_TRUE(WaitUntil([&] {
                loaded = ShownHeight(engine, background);
                return std::abs(loaded - picked) <= viewHeight / 20;
            })) << loaded << " against " << picked;

            // "Change text..." shows the scene's texts and takes new ones.
            OnNextDialog<TForm94>(
                [&](TForm94& text) {
                    textOpened = true;
                    EXPECT_EQ(text.RowText[0]->text(), QStringLiteral("Sweet Memories"));
                    EXPECT_EQ(text.RowText[1]->text(), QStringLiteral("Our Album"));
                    text.RowText[0]->setText(QStringLiteral("Happy Birthday"));
                    text.BitBtn1Click();
                },
                true);
            steps.BitBtn13->click();
            for (QPushButton* next : {steps.BitBtn1, steps.BitBtn2, steps.BitBtn5, steps.BitBtn8, steps.BitBtn10})
                next->click();
            ASSERT_EQ(steps.Step(), 6);
            steps.BitBtn12->click();
        },
        true, &opened);
    page->N12Click();
    SprinkleDialogHooks() = savedHooks;
    TForm53::MakeTarget = nullptr;
    wizard.reset();
    Photos = savedPhotos;
    PhotoCount = savedCount;
    EXPECT_TRUE(opened);
    EXPECT_TRUE(textOpened);
    ASSERT_EQ(document.SprinkleCount(), 1);
    EXPECT_EQ(document.Layer(1).Caption, elsewhere);
    EXPECT_EQ(document.Sprinkles(1).Text[0].Get(), QStringLiteral("Happy Birthday"));
}

// Next and Previous, clicked or pressed by their Alt letters, leave the keys
// on the step in sight: a list or box of a step just hidden never takes them.
TEST_F(SprinkleFormsTest, KeysAfterNextOrPreviousLandOnTheStepInSight)
{
    TForm37 dialog(setup);
    TForm53::MakeTarget = nullptr;
    TForm53 wizard(&dialog);
    ShowStepWizard(dialog, wizard);
    wizard.ListView1->setFocus();
    struct Case {
        const char* name;
        QPushButton* button;
        bool byShortcut;
        QWidget* shown;
    };
    const Case cases[] = {
        {"Next clicked", wizard.BitBtn1, false, wizard.Panel3},
        {"Previous by Alt+P", wizard.BitBtn3, true, wizard.Panel1},
        {"Next by Alt+N", wizard.BitBtn1, true, wizard.Panel3},
        {"Previous clicked", wizard.BitBtn3, false, wizard.Panel1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int row = wizard.ListView1->currentRow();
        if (c.byShortcut)
            QTest::keyClick(QApplication::focusWidget(), c.button->text().at(1).toLatin1(), Qt::AltModifier);
        else
            QTest::mouseClick(c.button, Qt::LeftButton);
        ASSERT_TRUE(WaitUntil([&] { return c.shown->isVisible(); }));
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        EXPECT_TRUE(focus->isVisible()) << focus->objectName().toStdString();
        EXPECT_TRUE(c.shown->isAncestorOf(focus)) << focus->objectName().toStdString();
        if (c.shown == wizard.Panel3) {
            QTest::keyClick(focus, Qt::Key_Home);
            EXPECT_EQ(wizard.ListView1->currentRow(), row) << "the hidden list took the key";
        }
    }
    wizard.reject();
    dialog.Form53 = nullptr;
}

// The step wizard keeps its size from step to step: no step's controls push
// the window wider (or taller) when Next or Previous shows it.
TEST_F(SprinkleFormsTest, TheStepWizardKeepsItsSizeAcrossTheSteps)
{
    TForm37 dialog(setup);
    TForm53::MakeTarget = nullptr;
    TForm53 wizard(&dialog);
    ShowStepWizard(dialog, wizard);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    const QSize opened = wizard.size();
    auto walk = [&](std::initializer_list<QPushButton*> buttons, int by) {
        for (QPushButton* button : buttons) {
            const int step = wizard.Step();
            QTest::mouseClick(button, Qt::LeftButton);
            ASSERT_EQ(wizard.Step(), step + by);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            EXPECT_EQ(wizard.size(), opened) << "step " << wizard.Step();
        }
    };
    walk({wizard.BitBtn1, wizard.BitBtn2, wizard.BitBtn5, wizard.BitBtn8, wizard.BitBtn10}, 1);
    walk({wizard.BitBtn11, wizard.BitBtn9, wizard.BitBtn7, wizard.BitBtn4, wizard.BitBtn3}, -1);
    wizard.reject();
    dialog.Form53 = nullptr;
}
