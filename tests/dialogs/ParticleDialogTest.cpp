// The particle effects dialog: presets as data, the dialog's activation and
// OK repairs, and the wizard's particle command through the default dialog.
#include "dialogmodels/ParticlePresets.h"
#include "dialogs/TForm76.h"

#include "wizard/TForm21.h"
#include "wizard/WizardPageSprinkles.h"
#include "enhanced/WizardSettings.h"
#include "platform/MessageBox.h"
#include "platform/ModalDialog.h"
#include "tests/TestSupport.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QTreeWidget>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

#include <gtest/gtest.h>

namespace {

// A w x h particle picture in a fresh folder.
QString ParticlePicture(int w, int h, const QString& name = QStringLiteral("dot.bmp"))
{
    const QString path = MakeTestDir(QStringLiteral("particle")) + QLatin1Char('/') + name;
    QImage picture(w, h, QImage::Format_RGB888);
    picture.fill(Qt::white);
    // QImage picks the file format from the extension, so the name passed in also decides whether
    // a BMP or a PNG is written.
    EXPECT_TRUE(picture.save(path));
    return path;
}

// Applies a preset to an otherwise default result for a window of 800 x 600. The tests' expected
// sizes follow from that: a picture 80 wide has a zoom of 80 / 800 = 0.1.
TParticleDialogResult Preset(int preset, const QString& picture)
{
    TParticleDialogResult d;
    d.ComboBox1 = preset;
    d.Edit1 = picture;
    ApplyParticlePreset(d, MakeTestDir(QStringLiteral("program")), 800, 600);
    return d;
}

// One row of expected values: Start, StartRandom, End and EndRandom are compared with SpinEdit[11]
// to SpinEdit[14], in that order.
struct DriftCase {
    int Preset;
    int Start, StartRandom, End, EndRandom;
};

// In the odd presets the picture's share is the end value, in the even ones the start value.
// Presets 2, 5 and 6 take the share of the height (8), the others that of the width (15). Whatever
// the preset, SpinEdit[1], CheckBox[3] and Edit3 come out the same.
TEST(ParticlePresets, DriftingPresetsPlaceByThePictureSize)
{
    // 80 x 30 in 800 x 600: a tenth of the width (x 150 = 15) and a
    // twentieth of the height (x 150 = 7.5, rounded to 8).
    const QString picture = ParticlePicture(80, 30);
    for (const DriftCase c : {DriftCase{1, 100, 600, 15, 0}, {2, 8, 600, 1000, 0}, {3, 100, 600, 15, 0},
                              {4, 15, 600, 100, 0}, {5, 100, 300, 8, 300}, {6, 8, 300, 100, 300},
                              {7, 100, 300, 15, 300}, {8, 15, 300, 100, 300}}) {
        const TParticleDialogResult d = Preset(c.Preset, picture);
        EXPECT_EQ(d.SpinEdit[11], c.Start) << c.Preset;
        EXPECT_EQ(d.SpinEdit[12], c.StartRandom) << c.Preset;
        EXPECT_EQ(d.SpinEdit[13], c.End) << c.Preset;
        EXPECT_EQ(d.SpinEdit[14], c.EndRandom) << c.Preset;
        EXPECT_EQ(d.SpinEdit[1], 50) << c.Preset;
        EXPECT_TRUE(d.CheckBox[3]) << c.Preset;
        EXPECT_EQ(d.Edit3, QStringLiteral("20.0")) << c.Preset;
    }
    // Without a picture the sizes are 0 and the table's own values stand.
    const TParticleDialogResult none = Preset(2, QString());
    // With the picture 30 high this value was 8; 50 is what the preset holds when there is no size
    // to compute from.
    EXPECT_EQ(none.SpinEdit[11], 50);
    EXPECT_EQ(none.StartZoomY, 0.0f);
}

// 30 / 600 = 0.05, and 0.05 x 150 = 7.5 rounds up to 8. The width is 40 here and 80 in the test
// before, with the same result, so only the height counts for this preset.
TEST(ParticlePresets, PresetTwoWithAFortyByThirtyPictureStartsAtEight)
{
    const TParticleDialogResult d = Preset(2, ParticlePicture(40, 30));
    EXPECT_FLOAT_EQ(d.StartZoomY, 0.05f);
    EXPECT_EQ(d.SpinEdit[11], 8);
}

// Zooms are multiples of the picture's own share of the window, here 0.1 on both axes. Preset 9
// ends at three times that share. Preset 18 goes from a tenth of it (0.01) to twice it (0.2), and
// preset 19 runs the other way, with the values of SpinEdit[2] and SpinEdit[3] swapped as well.
TEST(ParticlePresets, SizesOfEjectedAndFarNearPresets)
{
    const QString picture = ParticlePicture(80, 60);   // 0.1 x 0.1 of the window
    const TParticleDialogResult ejected = Preset(9, picture);
    EXPECT_FLOAT_EQ(ejected.EndZoomX, 3 * ejected.StartZoomX);
    EXPECT_FLOAT_EQ(ejected.EndZoomY, 0.3f);
    EXPECT_EQ(ejected.SpinEdit[2], 180);
    EXPECT_EQ(ejected.SpinEdit[3], 0);

    const TParticleDialogResult grows = Preset(18, picture);
    EXPECT_FLOAT_EQ(grows.StartZoomX, 0.01f);
    EXPECT_FLOAT_EQ(grows.EndZoomX, 0.2f);
    EXPECT_EQ(grows.SpinEdit[2], 200);
    EXPECT_EQ(grows.SpinEdit[3], 0);
    const TParticleDialogResult shrinks = Preset(19, picture);
    EXPECT_FLOAT_EQ(shrinks.StartZoomY, 0.2f);
    EXPECT_FLOAT_EQ(shrinks.EndZoomY, 0.01f);
    EXPECT_EQ(shrinks.SpinEdit[2], 0);
    EXPECT_EQ(shrinks.SpinEdit[3], 200);

    // With no picture to measure, the share is 0 and so is each multiple of it. Sizes are not
    // negative, so a sum of 0 means that all four are 0.
    for (int preset : {18, 19}) {
        const TParticleDialogResult d = Preset(preset, QString());
        EXPECT_EQ(d.StartZoomX + d.StartZoomY + d.EndZoomX + d.EndZoomY, 0.0f) << preset;
    }
}

// The path is settled before the picture is measured: after the missing file is replaced, the zoom
// is that of the default picture, 16 / 800 = 0.02, and not 0.
TEST(ParticlePresets, DefaultPictureReplacesOnlyAMissingOne)
{
    const QString program = MakeTestDir(QStringLiteral("program"));
    ASSERT_TRUE(QDir().mkpath(program + QStringLiteral("/Embellishment")));
    QImage spot(16, 12, QImage::Format_RGB888);
    spot.fill(Qt::white);
    ASSERT_TRUE(spot.save(program + QStringLiteral("/Embellishment/Small spot.bmp")));
    TParticleDialogResult d;
    d.ComboBox1 = 3;
    d.Edit1 = program + QStringLiteral("/missing.bmp");
    ApplyParticlePreset(d, program, 800, 600);
    EXPECT_EQ(d.Edit1, program + QStringLiteral("/Embellishment/Small spot.bmp"));
    EXPECT_FLOAT_EQ(d.StartZoomX, 16.0f / 800);

    const QString own = ParticlePicture(40, 30);
    // The same result is used again, so this also shows that a second run replaces the sizes left
    // by the first: 0.02 becomes 40 / 800 = 0.05.
    d.Edit1 = own;
    ApplyParticlePreset(d, program, 800, 600);
    EXPECT_EQ(d.Edit1, own);
    EXPECT_FLOAT_EQ(d.StartZoomX, 40.0f / 800);
}

// A text that is no number is replaced as a whole. Nothing is saved from its start, so "1.2.3"
// gives "1" and not "1.2", while a good text comes back unchanged.
TEST(ParticlePresets, TimeTextsThatAreNoNumberBecomeOne)
{
    struct Case { const char* In; const char* Out; };
    for (const Case c : {Case{"1.5", "1.5"}, {"10", "10"}, {"1.2.3", "1"}, {"", "1"}, {".", "1"}, {"abc", "1"}})
        EXPECT_EQ(RepairedSecondsText(QString::fromLatin1(c.In)), QString::fromLatin1(c.Out)) << c.In;
}

// FormActivate runs each time the window regains focus, so it may apply the preset only once;
// otherwise a switch to another window would wipe out what the user typed.
TEST(ParticleDialog, PresetAppliesOnFirstActivationAndOnChangeOnly)
{
    TForm76 form(QStringList{"When start playing", "Specify a custom time"});
    // Set before the first activation, because that is when the preset is applied, and a preset
    // looks for its default picture below the program folder.
    form.ProgramFolder = MakeTestDir(QStringLiteral("program"));
    form.FormActivate();
    EXPECT_EQ(form.SpinEdit[11]->value(), 6);          // preset 0's values
    EXPECT_TRUE(form.Edit1->isHidden());               // petals need no picture
    form.SpinEdit[1]->setValue(99);
    form.FormActivate();                               // coming back keeps the user's values
    EXPECT_EQ(form.SpinEdit[1]->value(), 99);
    // Choosing another effect does overwrite the user's 99: the new preset brings its own 20.
    form.ComboBox1->setCurrentIndex(9);
    EXPECT_EQ(form.SpinEdit[1]->value(), 20);
    EXPECT_FALSE(form.Edit1->isHidden());
    // The custom time box follows its list.
    form.ComboBox2->setCurrentIndex(0);
    EXPECT_TRUE(form.Edit4->isHidden());
    // Index 1 is the second of the two timing texts given to the constructor, the one for a custom
    // time.
    form.ComboBox2->setCurrentIndex(1);
    EXPECT_FALSE(form.Edit4->isHidden());
}

// Edit2 and Edit5 hold texts that are no numbers, so each becomes "1". Edit3 is left alone and
// keeps its initial 6.5, which shows that OK changes only the boxes that need it. No picture is
// set, and OK still accepts, since the effect chosen at the start needs none.
TEST(ParticleDialog, OkRepairsTheTimeBoxes)
{
    TForm76 form(QStringList{"When start playing", "Specify a custom time"});
    form.Edit2->setText(QStringLiteral("1..5"));
    form.Edit5->setText(QString());
    form.BitBtn1Click();
    EXPECT_EQ(form.result(), QDialog::Accepted);
    const TParticleDialogResult d = form.Values();
    EXPECT_EQ(d.Edit2, QStringLiteral("1"));
    EXPECT_EQ(d.Edit3, QStringLiteral("6.5"));
    EXPECT_EQ(d.Edit5, QStringLiteral("1"));
}

TEST(ParticleDialog, UnreadablePictureIsRefusedWithTheMessage)
{
    // Must exist before the button is clicked, so that the message is recorded here instead of
    // waiting for a user.
    ScriptedMessages messages;
    TForm76 form(QStringList{"When start playing", "Specify a custom time"});
    const QString bad = MakeTestDir(QStringLiteral("bad")) + QStringLiteral("/bad.png");
    // The name ends in .png but the content is text, so the refusal has to come from reading the
    // file and not from its extension.
    ASSERT_TRUE(WriteTestFile(bad, QByteArray("not a picture")));
    // ChoosePicture takes the place of the file dialog; its return value is the path the user
    // would have picked.
    form.ChoosePicture = [&](const QString&, const QString&) { return bad; };
    form.Button1Click();
    // The dialog's own words, then the file and why.
    ASSERT_EQ(ShownTexts(messages).size(), 1);
    const QString shown = ShownTexts(messages).first();
    EXPECT_TRUE(shown.startsWith(
        QStringLiteral("Reads the image file data error, please re-select another available picture files.\n")))
        << shown.toStdString();
    EXPECT_TRUE(shown.contains(bad)) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("not a picture"))) << shown.toStdString();
    // A refused file must not reach the box, or a later OK would work with it.
    EXPECT_TRUE(form.Edit1->text().isEmpty());

    const QString good = ParticlePicture(40, 30, QStringLiteral("good.png"));
    form.ChoosePicture = [&](const QString&, const QString&) { return good; };
    // The effect is chosen while the picture box is still empty, which leaves 50 in SpinEdit[11].
    // The 8 checked below therefore shows that picking a picture computes the preset's sizes
    // again.
    form.ComboBox1->setCurrentIndex(2);
    form.Button1Click();
    EXPECT_EQ(form.Edit1->text(), good);
    EXPECT_FLOAT_EQ(form.StartZoomY, 0.05f);
    EXPECT_EQ(form.SpinEdit[11]->value(), 8);
}

// The button turns zooms into pixels of an 800 x 600 window, offers them to PickSize and turns the
// answer back into zooms. 0.05 x 800 = 40 is offered, and the zero height is raised to 2. The
// picked 200 x 60 becomes 200 / 800 = 0.25 and 60 / 600 = 0.1. The end zoom is not touched by this
// button.
TEST(ParticleDialog, SizeButtonsTakeThePickedSize)
{
    TForm76 form(QStringList{"When start playing", "Specify a custom time"});
    form.StartZoomX = 0.05f;
    form.StartZoomY = 0.0f;
    QSize offered;
    form.PickSize = [&](const QImage&, int w, int h, QSize& size) {
        EXPECT_EQ(w, 800);
        EXPECT_EQ(h, 600);
        // The size parameter carries the offer in and the choice out, so the offer must be copied
        // before it is overwritten.
        offered = size;
        size = QSize(200, 60);
        return true;
    };
    form.Button2Click();
    EXPECT_EQ(offered, QSize(40, 2));   // at least 2 x 2
    EXPECT_FLOAT_EQ(form.StartZoomX, 0.25f);
    EXPECT_FLOAT_EQ(form.StartZoomY, 0.1f);
    EXPECT_EQ(form.EndZoomX, 0.0f);
}

// Follows one effect from the page's command through the dialog into the document and back to the
// page's list, then repeats the command with Cancel.
TEST(ParticleDialog, ThePageCommandAddsParticleLayersThroughTheDialog)
{
    TEnhancedDocument document;
    TWizardSettings settings;
    document.SetPhotos({"a", "b", "c"});
    TForm21 wizard;
    wizard.SetModel(&document, &settings);
    wizard.show();
    wizard.ShowPage(11);
    TWizardPageSprinkles* page = wizard.SprinklePage;
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(page->N19->isVisible());   // the default dialog offers the command

    const QString picture = ParticlePicture(40, 30);
    ScriptedDialogs dialogs;
    QStringList timing;
    int windowHeight = 0;
    // The callback runs while N19Click has the dialog open. It captures locals by reference, so
    // these must outlive that call. The cast to a reference throws if some other dialog turns up,
    // instead of going on with a null pointer.
    dialogs.Queue([&](QDialog& dialog) {
        auto& form = dynamic_cast<TForm76&>(dialog);
        windowHeight = form.WindowHeight;
        for (int i = 0; i < form.ComboBox2->count(); ++i)
            timing.append(form.ComboBox2->itemText(i));
        // The order matters: the picture comes before the effect, because choosing the effect
        // computes sizes from it, and the count comes last, because choosing the effect would
        // overwrite the 12.
        form.Edit1->setText(picture);
        form.ComboBox1->setCurrentIndex(2);
        form.SpinEdit[1]->setValue(12);
        form.BitBtn1->click();
    });
    page->N19Click();
    ASSERT_EQ(dialogs.Shown, QStringList{QStringLiteral("Add particle effects")});
    // Two fixed entries plus two for each of the three photos: 2 + 3 x 2 = 8.
    EXPECT_EQ(timing.size(), 8);   // start, custom, appear and disappear of three photos
    ASSERT_EQ(document.ParticleListCount(), 1);
    EXPECT_EQ(document.ParticleList[0].Type, 2);
    EXPECT_EQ(document.ParticleList[0].Option.Cnt, 12);
    // Also keeps the division below from dividing by zero. In a window 500 high, for example, the
    // dialog's start value is 30 / 500 x 150 = 9, and the document stores ten times that, 90.
    ASSERT_GT(windowHeight, 0);
    // Preset 2 starts by the picture's share of the album window's height.
    EXPECT_EQ(document.ParticleList[0].Option.StartPos, 10 * qRound(30.0 / windowHeight * 150));
    // The count typed in the dialog becomes that many sprinkles, and the page lists each of them
    // in a row of its own.
    EXPECT_EQ(document.SprinkleCount(), 12);
    EXPECT_EQ(page->ListView3->topLevelItemCount(), 12);

    // Each queued callback serves one dialog, so the second command needs its own. After Cancel
    // both counts must be as they were.
    dialogs.Queue([](QDialog& dialog) { dialog.reject(); });
    page->N19Click();
    EXPECT_EQ(document.ParticleListCount(), 1);
    EXPECT_EQ(document.SprinkleCount(), 12);
}

// OK on an effect drawn with a particle picture, with no picture that reads
// in its box (none, a file that is gone, a text file of any name, typed as
// the user may), says what is missing, naming the effect or the file, and
// keeps the dialog open: nothing is added until a picture is given or the
// dialog is cancelled.
TEST(ParticleDialog, OkWithoutAPictureTheEffectNeedsSaysSoAndAddsNothing)
{
    TEnhancedDocument document;
    TWizardSettings settings;
    document.SetPhotos({"a", "b", "c"});
    TForm21 wizard;
    wizard.SetModel(&document, &settings);
    wizard.ShowPage(11);
    TWizardPageSprinkles* page = wizard.SprinklePage;
    ASSERT_NE(page, nullptr);
    const QString dir = MakeTestDir(QStringLiteral("particleok"));
    const QString program = MakeTestDir(QStringLiteral("particleprogram"));  // no default pictures
    const QByteArray text = "not a picture at all\n";
    ASSERT_TRUE(WriteTestFile(dir + QStringLiteral("/notes.txt"), text));
    ASSERT_TRUE(WriteTestFile(dir + QStringLiteral("/notes"), text));
    // Same text under a picture's extension: what counts is whether the file reads as a picture,
    // not what it is called.
    ASSERT_TRUE(WriteTestFile(dir + QStringLiteral("/notes.bmp"), text));
    const QString good = ParticlePicture(40, 30);
    const QString effect = QStringLiteral("Particles from the bottom of the shift");
    struct Case {
        QString Typed;
        QString Named;  // what the message names
    };
    // With an empty box there is no file to name, so the message names the effect; a box with only
    // spaces counts as empty. In the other rows the message has to contain the path as typed.
    const Case cases[] = {
        {QString(), effect},
        {QStringLiteral("   "), effect},
        {dir + QStringLiteral("/gone.bmp"), dir + QStringLiteral("/gone.bmp")},
        {dir + QStringLiteral("/notes.txt"), dir + QStringLiteral("/notes.txt")},
        {dir + QStringLiteral("/notes"), dir + QStringLiteral("/notes")},
        {dir + QStringLiteral("/notes.bmp"), dir + QStringLiteral("/notes.bmp")},
    };
    ScriptedMessages messages;
    ScriptedDialogs dialogs;
    // Each refusal first; then a picture (the first run) or Cancel (the second).
    for (const bool giveAPicture : {true, false}) {
        SCOPED_TRACE(giveAPicture ? "then a picture" : "then Cancel");
        dialogs.Queue([&](QDialog& dialog) {
            auto& form = dynamic_cast<TForm76&>(dialog);
            form.ProgramFolder = program;
            // The effect is chosen before any text is typed, so each case below meets the box
            // exactly as the test filled it.
            form.ComboBox1->setCurrentIndex(1);
            // A failed ASSERT inside the callback leaves only the callback, not the whole test.
            ASSERT_EQ(form.ComboBox1->currentText(), effect);
            for (const Case& c : cases) {
                SCOPED_TRACE(c.Typed.toStdString());
                form.Edit1->setText(c.Typed);
                // Messages pile up over all cases and both runs, so only those after this position
                // belong to the click that follows.
                const int before = messages.Shown.size();
                form.BitBtn1->click();
                EXPECT_NE(form.result(), QDialog::Accepted);
                EXPECT_TRUE(form.isVisible());
                const QStringList shown = ShownTexts(messages).mid(before);
                ASSERT_EQ(shown.size(), 1) << shown.join(" | ").toStdString();
                EXPECT_TRUE(shown[0].contains(c.Named)) << shown[0].toStdString();
            }
            if (!giveAPicture) {
                dialog.reject();
                return;
            }
            // The same dialog has already refused six times; it must still accept once the picture
            // is good.
            form.Edit1->setText(good);
            form.BitBtn1->click();
            EXPECT_EQ(form.result(), QDialog::Accepted);
        });
        page->N19Click();
        // Holds after both runs: the first adds one effect, and the second is cancelled and adds
        // none.
        ASSERT_EQ(document.ParticleListCount(), 1);
        EXPECT_EQ(document.ParticleList[0].Option.filename, good);
        EXPECT_GT(document.SprinkleCount(), 0);
    }
    // Petals need no picture of the user's: OK adds them with the box empty.
    messages.Shown.clear();
    dialogs.Queue([&](QDialog& dialog) {
        auto& form = dynamic_cast<TForm76&>(dialog);
        form.ComboBox1->setCurrentIndex(0);
        form.Edit1->clear();
        form.BitBtn1->click();
        EXPECT_EQ(form.result(), QDialog::Accepted);
    });
    page->N19Click();
    EXPECT_EQ(document.ParticleListCount(), 2);
    EXPECT_TRUE(ShownTexts(messages).isEmpty()) << ShownTexts(messages).join(" | ").toStdString();
}

} // namespace
