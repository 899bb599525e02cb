// The wizard's setting pages without a window system: the binder between
// controls and settings, the page handlers, the photo text and caption
// previews, and the preview protocol on an offscreen GL target.
#include "wizard/WizardPages.h"

#include "album/AlbumModel.h"
#include "album/AppState.h"
#include "album/BalloonTip.h"
#include "wizard/WizardPageSprinkles.h"
#include "album/Settings.h"
#include "album/kdImageView.h"
#include "dialogs/TForm18.h"
#include "album/qzPlayer.h"
#include "enhanced/CaptionPicture.h"
#include "enhanced/EnhancedDocument.h"
#include "wizard/TForm21.h"
#include "wizard/WizardPagePlayback.h"
#include "wizard/WizardPageVideo.h"
#include "enhanced/WizardSettings.h"
#include "gl/BackgroundLayer.h"
#include "gl/EglOffscreenTarget.h"
#include "gl/FloatingObjects.h"
#include "gl/SceneFile.h"
#include "gl/qzSlideClass.h"
#include "media/FFmpegRunner.h"
#include "media/KaraokeLyrics.h"
#include "media/TForm14.h"
#include "media/VideoOptions.h"
#include "media/WaveFile.h"
#include "media/WaveMix.h"
#include "imaging/kdImageText.h"
#include "imaging/kdImageVcl.h"
#include "platform/BmpStream.h"
#include "platform/Folders.h"
#include "platform/AudioOutput.h"
#include "platform/MessageBox.h"
#include "platform/ModalDialog.h"
#include "platform/WizardControls.h"
#include "tests/TestSupport.h"
#include "tests/platform/PictureFixtures.h"
#include "tests/enhanced/AlbumPhotoFixtures.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QLineEdit>
#include <QRadioButton>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTreeWidget>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

namespace {

using S = TWizardSettings;

// The keys of the pages built here, each of which must have its control.
bool PageBuiltHere(TWizardPage page)
{
    // Tells the binder test which keys to look up. Keys of other pages, such as the video page,
    // are skipped there, so a page whose controls are bound to this binder has to be added to this
    // list or its keys go unchecked.
    return page == TWizardPage::WindowSize || page == TWizardPage::Loading || page == TWizardPage::Caption ||
           page == TWizardPage::Background || page == TWizardPage::PhotoText || page == TWizardPage::Music ||
           page == TWizardPage::Karaoke;
}

// A wizard whose previews draw into offscreen targets.
struct ShownWizard {
    // The form is given pointers to the document and the settings, so both are declared before it:
    // members are destroyed in reverse order, and the form goes while its model still exists.
    TEnhancedDocument document;
    S settings;
    TForm21 form;
    // The order matters. The settings take their mode before the form sees them, and the target
    // factory and the clock are in place before the form is shown and before a test opens a page
    // with a preview.
    ShownWizard(TWizardMode mode = TWizardMode::Exe)
    {
        settings.ResetForMode(mode);
        form.SetModel(&document, &settings);
        form.Pages->Preview.MakeTarget = [](QWidget* panel) -> std::unique_ptr<GlTarget> {
            // The target takes the size of the preview panel it replaces, so the size seen by the
            // engine is that of the page's own panel.
            auto target = std::make_unique<EglOffscreenTarget>(panel->width(), panel->height());
            // A null result says that no GL context could be made on this machine. Tests that draw
            // therefore check Running() after opening a page before they touch the engine.
            if (!target->IsValid())
                return nullptr;
            return target;
        };
        // With the clock held at one value, what a preview shows does not depend on how long the
        // test takes.
        form.Pages->Preview.Clock.Freeze(1000);
        form.show();
    }
    TWizardPages& pages() { return *form.Pages; }
};

// A silent mono wave of the given length, for the pages that open music.
void WriteSilentWave(const QString& file, int seconds)
{
    // At 8000 samples a second in one channel, a length of 5 seconds gives 40000 zero samples. The
    // listening test relies on such a length when it expects the bar to end at 5000.
    PcmAudio pcm;
    pcm.SampleRate = 8000;
    pcm.Channels = 1;
    pcm.Samples.assign(static_cast<size_t>(8000 * seconds), 0);
    QString error;
    // A failed ASSERT in a helper leaves only the helper, not the test calling it. Callers
    // therefore wrap this function in ASSERT_NO_FATAL_FAILURE, so that they do not go on with a
    // file that was not written.
    ASSERT_TRUE(WritePcmToWave(pcm, file, error)) << error.toStdString();
}

// A wizard (not on screen) whose music page lists the given rows.
struct MusicWizard {
    TEnhancedDocument document;
    S settings;
    TForm21 form;
    // The rows are moved into the document before SetModel, so the form meets a filled list from
    // the start. They do not pass through the Add command and its sound check, which lets a test
    // list files with made-up content.
    explicit MusicWizard(std::vector<TMusicRow> rows)
    {
        document.Lv2 = std::move(rows);
        form.SetModel(&document, &settings);
    }
    TWizardPages& pages() { return *form.Pages; }
};

} // namespace

TEST(WizardPageBinder, EveryPageKeyHasItsControlShowingTheModel)
{
    // No model is set here, so the form works on settings of its own, which the tests without
    // SetModel reach through form.Settings.
    TForm21 form;
    // The list holds the address of the key table, not a copy of it. The loop has one table to
    // walk now, and another could be added between the braces.
    for (const auto* keys : {&WizardSettingKeys}) {
        for (const TSettingKey& key : *keys) {
            if (!PageBuiltHere(key.Page))
                continue;
            // Names are compared through the binder's own lookup, so a key that is in the table
            // but was not bound to a widget fails here with its name in the message.
            EXPECT_NE(form.Pages->Binder.Control(QString::fromLatin1(key.Name)), nullptr) << key.Name;
        }
    }
    // The photo text keys sit in a table of their own and are checked without the page filter:
    // each one needs its control.
    for (const TSettingKey& key : PhotoTextControlKeys)
        EXPECT_NE(form.Pages->Binder.Control(QString::fromLatin1(key.Name)), nullptr) << key.Name;
}

// Follows values in both directions. First the model is changed and Refresh brings the widgets up
// to date; then the widgets are operated as a user would, and the model is read back together with
// the other widgets that its rules affect.
TEST(WizardPageBinder, ValuesTravelBothWaysWithTheModelsRules)
{
    TForm21 form;
    S& s = *form.Settings;
    TWizardBinder& binder = form.Pages->Binder;

    // Model to controls.
    s.SetValue(&S::SpinEdit1, 1024);
    s.SetText(&S::Edit1, QStringLiteral("Summer"));
    s.SetColor(&S::CorBox4, WizardColors::Blue);
    s.SetComboIndex(&S::ComboBox12, 5);
    s.SetChecked(&S::Rb6, true);
    // The widgets are read only after this call. They are looked up by object name, which is the
    // same as the name of the settings member, so renaming one side breaks the binding.
    binder.Refresh();
    EXPECT_EQ(form.findChild<QSpinBox*>("SpinEdit1")->value(), 1024);
    EXPECT_EQ(form.findChild<QLineEdit*>("Edit1")->text(), "Summer");
    EXPECT_EQ(form.findChild<TColorBox*>("CorBox4")->Selected(), WizardColors::Blue);
    // Index 5 is the lower right corner, in step with the placement rule tested below, where
    // position 5 puts a 100 x 20 text at (694, 574) in an 800 x 600 document.
    EXPECT_EQ(form.findChild<QComboBox*>("ComboBox12")->currentText(), "The lower right corner");
    EXPECT_TRUE(form.findChild<QRadioButton*>("Rb6")->isChecked());
    // Rb7 was not set by the test. It has to be off because Rb6 was ticked, and at most one of the
    // pair may be on.
    EXPECT_FALSE(form.findChild<QRadioButton*>("Rb7")->isChecked());

    // Controls to the model: the spin is held to its range, the exclusive
    // boxes untick each other on the page too, the share of the window
    // reaches the video page's copy.
    form.findChild<QSpinBox*>("SpinEdit2")->setValue(5000);
    // QSpinBox holds setValue to its maximum, so 5000 becomes 2160 in the widget, and the model
    // receives the held value and not the one asked for.
    EXPECT_EQ(s.SpinEdit2, 2160);
    form.findChild<QSpinBox*>("SpinEdit3")->setValue(40);
    EXPECT_EQ(s.SpinEdit3, 40);
    EXPECT_EQ(s.SpinEdit13, 40);
    auto* gradient = form.findChild<QCheckBox*>("Ck11");
    auto* picture = form.findChild<QCheckBox*>("Ck12");
    // The picture box has to be ticked at the start, or unticking it through the gradient box
    // would prove nothing. An ASSERT stops the test if that default changes.
    ASSERT_TRUE(picture->isChecked());
    // click() goes the way of a user's click and emits clicked as well as toggled, so handlers
    // tied to either signal run.
    gradient->click();
    EXPECT_TRUE(s.Ck11);
    EXPECT_FALSE(s.Ck12);
    EXPECT_FALSE(picture->isChecked());
    form.findChild<QRadioButton*>("Rb7")->click();
    EXPECT_TRUE(s.Rb7);
    EXPECT_FALSE(s.Rb6);
    form.findChild<QLineEdit*>("Edit1")->setText(QStringLiteral("Winter"));
    EXPECT_EQ(s.Edit1, "Winter");
    form.findChild<QComboBox*>("ComboBox17")->setCurrentIndex(8);
    EXPECT_EQ(s.ComboBox17.ItemIndex, 8);
    EXPECT_EQ(s.ComboBox17.Text, "Top edge");
    // A preset of the video page sets both sides.
    form.findChild<QRadioButton*>("RadioButton16")->click();
    EXPECT_EQ(s.SpinEdit1, 352);
    // The width is read from the model and the height from the widget. The preset thus has to
    // reach both, and the height also has to replace the 2160 left there by the earlier step.
    EXPECT_EQ(form.findChild<QSpinBox*>("SpinEdit2")->value(), 288);
}

// Changing the gradient kind replaces the two main colours only while they are the defaults of the
// kind being left. Kind 2 starts from black and red, kind 0 from red and yellow, and a colour that
// is no such default survives the change.
TEST(WizardPages, GradientKindSwapsTheDefaultColoursAndShowsFourBoxesForVertices)
{
    TForm21 form;
    S& s = *form.Settings;
    auto* kind = form.findChild<QComboBox*>("Cb4");
    auto* color3 = form.findChild<TColorBox*>("CorBox7");
    kind->setCurrentIndex(2);
    EXPECT_EQ(s.CorBox5, WizardColors::Black);
    EXPECT_EQ(s.CorBox6, WizardColors::Red);
    EXPECT_EQ(form.findChild<TColorBox*>("CorBox5")->Selected(), WizardColors::Black);
    // isHidden() is asked because the form is not shown: isVisible() would be false for every
    // widget in it, whatever the page had decided. The third colour box is wanted for kind 2,
    // which colours each corner by itself.
    EXPECT_FALSE(color3->isHidden());
    kind->setCurrentIndex(0);
    EXPECT_EQ(s.CorBox5, WizardColors::Red);
    EXPECT_EQ(s.CorBox6, WizardColors::Yellow);
    EXPECT_TRUE(color3->isHidden());
    // A colour the user chose stays.
    s.SetColor(&S::CorBox5, WizardColors::Fuchsia);
    form.Pages->Binder.Refresh();
    kind->setCurrentIndex(2);
    EXPECT_EQ(s.CorBox5, WizardColors::Fuchsia);
}

TEST(WizardPreviewRules, GradientCornersByKind)
{
    // The colours are plain small numbers, so a failed comparison prints which colour landed in
    // which corner.
    const TColor c1 = 1, c2 = 2, c3 = 3, c4 = 4;
    struct Case {
        int Kind;
        std::array<TColor, 4> Corners;  // bottom-left, bottom-right, top-right, top-left
    };
    // Kind 0 runs from left to right: both left corners take the first colour and both right
    // corners the second. Kind 1 runs from top to bottom, with the first colour at the top. Kind 2
    // gives each corner its own colour, the first at the top left, going on clockwise.
    for (const Case& c : {Case{0, {c1, c2, c2, c1}}, {1, {c2, c2, c1, c1}}, {2, {c4, c3, c2, c1}}})
        EXPECT_EQ(GradientCorners(c.Kind, c1, c2, c3, c4), c.Corners) << c.Kind;
}

TEST(WizardPreviewRules, BackgroundPlanFallsBackFromPictureToGradientToColour)
{
    struct Case {
        bool Picture, Exists, Gradient, Drift;
        int Position;
        bool Load;
        int Type;
    };
    // A picture that is wanted and exists is loaded and gives type 3 plus its position, so
    // positions 0, 1 and 2 give 3, 4 and 5. A gradient gives 1, or 2 when it drifts. A missing
    // picture without a gradient falls to the plain colour, type 0, and drift without a gradient
    // stays 0 as well.
    const Case cases[] = {
        {true, true, false, false, 0, true, 3},  {true, true, false, false, 1, true, 4},
        {true, true, false, false, 2, true, 5},  {true, false, false, false, 1, false, 0},
        {false, true, true, false, 1, false, 1}, {false, true, true, true, 1, false, 2},
        {false, false, false, true, 1, false, 0},
    };
    for (const Case& c : cases) {
        S s;
        // The members are written directly and not through SetChecked, so the rule that unticks
        // one box for the other does not interfere and each row reaches the plan just as the table
        // states it.
        s.Ck12 = c.Picture;
        s.Ck11 = c.Gradient;
        s.Ck10 = c.Drift;
        s.SetComboIndex(&S::ComboBox1, c.Position);
        const TPreviewBackground plan = PlanPreviewBackground(s, c.Exists);
        EXPECT_EQ(plan.LoadPicture, c.Load) << c.Picture << c.Exists << c.Gradient;
        EXPECT_EQ(plan.Type, c.Type) << c.Picture << c.Exists << c.Gradient << c.Drift << c.Position;
    }
}

TEST(WizardPreviewRules, SheetNamesDeclareFramesAndDelays)
{
    struct Case {
        const char* Name;
        bool Sheet;
        int W, H, Delay;
    };
    // A name declares a sheet when its end reads width x height, with an optional delay after
    // another underscore. Without a delay 200 is taken, as for spin_64x64.jpg. The case of the x
    // and of the extension does not matter.
    const Case cases[] = {
        {"/m/spin_64x64_80.bmp", true, 64, 64, 80},
        {"/m/spin_64x64.jpg", true, 64, 64, 200},
        {"/m/tree.jpg", false, 0, 0, 0},
        {"/m/walk_32X16_40.JPEG", true, 32, 16, 40},
        // Folders play no part.
        {"/m/a_8x8/tree.jpg", false, 0, 0, 0},
    };
    for (const Case& c : cases) {
        const TSheetLayout layout = SheetLayoutOf(QString::fromLatin1(c.Name));
        EXPECT_EQ(layout.Sheet, c.Sheet) << c.Name;
        EXPECT_EQ(layout.FrameWidth, c.W) << c.Name;
        EXPECT_EQ(layout.FrameHeight, c.H) << c.Name;
        EXPECT_EQ(layout.Delay, c.Delay) << c.Name;
    }
    struct KindCase {
        const char* Name;
        TPreviewMediaKind Kind;
    };
    // The kind comes from the extension of the last path part alone, in either case. So bmpex is
    // told apart from the ordinary pictures, and "dir.gif/a" has no kind because its dot belongs
    // to the folder.
    for (const KindCase& c : {KindCase{"a.GIF", TPreviewMediaKind::Gif}, {"a.bmpex", TPreviewMediaKind::BmpEx},
                              {"a.jpeg", TPreviewMediaKind::Picture}, {"a.qzv", TPreviewMediaKind::Video},
                              {"a.VOB", TPreviewMediaKind::Video}, {"a.png", TPreviewMediaKind::Picture},
                              {"a.WebP", TPreviewMediaKind::Picture}, {"a.tif", TPreviewMediaKind::Picture},
                              {"a.txt", TPreviewMediaKind::None}, {"dir.gif/a", TPreviewMediaKind::None}})
        EXPECT_EQ(PreviewMediaKindOf(QString::fromLatin1(c.Name)), c.Kind) << c.Name;
}

TEST(WizardPreviewRules, SoftwareRenderersAreKnownByName)
{
    for (const char* name : {"llvmpipe (LLVM 15.0.6, 256 bits)", "softpipe", "GDI Generic", "Mesa Windows GDI Driver"})
        EXPECT_TRUE(IsSoftwareRenderer(QString::fromLatin1(name))) << name;
    // The radeonsi driver names LLVM in its string although it drives real hardware, so finding
    // LLVM in a name is not enough to call a renderer software. An empty name does not count as
    // software either.
    for (const char* name : {"AMD Radeon RX 6600 (radeonsi, navi23, LLVM 15.0.6, DRM 3.49)", "Mesa Intel(R) UHD 620", ""})
        EXPECT_FALSE(IsSoftwareRenderer(QString::fromLatin1(name))) << name;
}

TEST(WizardPreviewRules, DisplayAreaIsTheShareOfEachSideCentred)
{
    struct Case {
        int Percent;
        QRect Area;
    };
    // At 10 percent the sides 16.9 and 12.9 become 17 and 13, and the rest is halved: (169 - 17) /
    // 2 = 76 and (129 - 13) / 2 = 58. At 50 percent 84.5 and 64.5 become 84 and 64, and the
    // offsets 42.5 and 32.5 lose their fraction.
    for (const Case& c : {Case{100, {0, 0, 169, 129}}, {10, {76, 58, 17, 13}}, {50, {42, 32, 84, 64}}})
        EXPECT_EQ(DisplayAreaRect(169, 129, c.Percent), c.Area) << c.Percent;
}

TEST(WizardPreviewRules, PhotoTextPositionsAndThePreviewFit)
{
    // A 100 x 20 text in an 800 x 600 document, 6 pixels from the edges.
    struct Case {
        int Position;
        QPoint At;
    };
    // The centre is (800 - 100) / 2 = 350 and (600 - 20) / 2 = 290. The far edges keep the 6
    // pixels: 800 - 100 - 6 = 694 and 600 - 20 - 6 = 574. Positions 1 to 8 go round the frame
    // against the clock from the upper left, and 9 gives the centre like 0.
    const Case cases[] = {{0, {350, 290}}, {1, {6, 6}},     {2, {6, 290}},   {3, {6, 574}},  {4, {350, 574}},
                          {5, {694, 574}}, {6, {694, 290}}, {7, {694, 6}},   {8, {350, 6}},  {9, {350, 290}}};
    for (const Case& c : cases)
        EXPECT_EQ(PhotoTextPlacement(c.Position, 800, 600, 100, 20), c.At) << c.Position;
    // Odd remainders are halved toward zero.
    EXPECT_EQ(PhotoTextPlacement(0, 801, 601, 100, 20), QPoint(350, 290));

    struct FitCase {
        int W, H, CW, CH;
        QSize Shown;
    };
    // The smaller scale decides and the other side is rounded. For 1024 x 768 the width fills 393
    // and the height is 768 * 393 / 1024 = 294.75, shown as 295. For 600 x 800 the height fills
    // 305 and the width 228.75 becomes 229.
    for (const FitCase& c : {FitCase{1024, 768, 393, 305, {393, 295}}, {800, 600, 393, 305, {393, 295}},
                             {600, 800, 393, 305, {229, 305}}, {1920, 1080, 393, 305, {393, 221}}})
        EXPECT_EQ(PreviewFitSize(c.W, c.H, c.CW, c.CH), c.Shown) << c.W << "x" << c.H;
}

TEST(WizardPages, PhotoTextPreviewFitsTheWindowAndDrawsEachTextByItsSetting)
{
    TEnhancedDocument document;
    S settings;
    TForm21 form;
    form.SetModel(&document, &settings);
    // The photo text preview works in the pixels of the finished document, so this size sets the
    // coordinates in which the text layers are placed; the widget only shows them scaled down.
    settings.SetValue(&S::SpinEdit1, 1024);
    settings.SetValue(&S::SpinEdit2, 768);
    settings.SetChecked(&S::Ck13, true);
    settings.SetChecked(&S::Ck15, true);
    settings.SetChecked(&S::CheckBox33, true);
    settings.SetValue(&S::SpinEdit16, 6);
    settings.Label112Tag = WizardColors::Green;
    document.PhotoTitFont.Size = 10;
    document.PhotoTimeFont.Size = 11;
    form.ShowPage(11);
    form.ShowPage(9);  // entered from the embellishment page: built anew

    TkdImageView& image = *form.Pages->kdImg1;
    EXPECT_EQ(image.ImageWidth, 1024);
    EXPECT_EQ(image.ImageHeight, 768);
    // The 393 x 295 picture is centred in the 305 high area, which leaves (305 - 295) / 2 = 5
    // pixels above it.
    EXPECT_EQ(image.geometry(), QRect(0, 5, 393, 295));
    EXPECT_FALSE(image.Layers[0].Visible);
    // Layer 0 is the hidden base and the four texts follow it. A text that is switched off still
    // has its layer, only not visible, so the layer numbers stay the same whatever is ticked.
    // ASSERT guards the indexing below.
    ASSERT_EQ(image.LayersCount, 5);
    struct LayerCase {
        int Layer;
        const char* Text;
        bool Visible;
        int Layout;
        int Smooth;
        bool Stroke;
    };
    // Name "Left": vertical, size 10 without supersampling; photographer
    // "To the right": vertical; time at the upper right, size 11, outlined.
    const LayerCase cases[] = {{1, "Name", true, 6, 0, false},
                               {2, "Photographer", false, 6, 3, false},
                               {3, "Shooting time", true, 0, 3, true},
                               {4, "Description", false, 0, 3, false}};
    for (const LayerCase& c : cases) {
        const TkdLayer& layer = image.Layers[static_cast<size_t>(c.Layer)];
        EXPECT_EQ(TextOfRecord(layer.TextInfo), c.Text);
        EXPECT_EQ(layer.Visible, c.Visible) << c.Layer;
        EXPECT_EQ(layer.TextInfo.Layout, c.Layout) << c.Layer;
        EXPECT_EQ(layer.TextInfo.Smooth, c.Smooth) << c.Layer;
        EXPECT_EQ(layer.StyleOn[StyleStroke], c.Stroke) << c.Layer;
    }
    const TkdLayer& time = image.Layers[3];
    // The time stands at the upper right: its left edge is the document width less its own width
    // and the 6 pixel margin. The width is taken from the rendered bitmap because it depends on
    // the fonts of the machine.
    EXPECT_EQ(time.Left, 1024 - time.Bitmap->Width() - 6);
    EXPECT_EQ(time.Top, 6);
    // The stroke width comes from SpinEdit16, which was set to 6 above. That it equals the edge
    // margin is chance.
    EXPECT_EQ(time.Stroke.Size, 6);

    // The page follows the model: the stroke unticked goes at the next
    // redraw, the description moved to the middle.
    form.findChild<QCheckBox*>("CheckBox33")->click();
    form.findChild<QComboBox*>("ComboBox17")->setCurrentIndex(0);
    // This click shows the description and is the last of the three changes, so the stroke, the
    // position and the visibility are all looked at after a redraw that followed them.
    form.findChild<QCheckBox*>("Ck16")->click();
    EXPECT_FALSE(image.Layers[3].StyleOn[StyleStroke]);
    const TkdLayer& memo = image.Layers[4];
    EXPECT_TRUE(memo.Visible);
    EXPECT_EQ(memo.Left, (1024 - memo.Bitmap->Width()) / 2);
    EXPECT_EQ(memo.Top, (768 - memo.Bitmap->Height()) / 2);
}

// The hidden single-text settings restyle the name's layer: "Photo name,
// description" in their font, size, colour and styles, horizontal and
// centred, with the effect of Cb9; the page's own controls draw it again in
// the name's font.
TEST(WizardPages, SingleTextSettingsRestyleTheNameLayerUntilThePageDrawsItAgain)
{
    const QString folder = MakeTestDir("single-text") + QLatin1Char('/');
    TEnhancedDocument document;
    S settings;
    TForm21 form;
    form.SetModel(&document, &settings);
    // A fresh folder without any style files keeps the effects of an installed program out of the
    // list and out of the rendering.
    form.Pages->ProgramFolder = folder;
    settings.SetValue(&S::SpinEdit1, 1024);
    settings.SetValue(&S::SpinEdit2, 768);
    settings.SetChecked(&S::Ck13, true);
    form.ShowPage(11);
    form.ShowPage(9);
    TkdImageView& image = *form.Pages->kdImg1;
    ASSERT_EQ(image.LayersCount, 5);
    // The reference is held to the end of the test while the page redraws the text several times.
    // This works as long as a redraw changes the layers in place; rebuilding the list in those
    // steps would leave it dangling.
    const TkdLayer& name = image.Layers[1];
    ASSERT_EQ(name.TextInfo.Layout, 6);  // "Left": upright

    auto* size = form.findChild<QComboBox*>("Cb8");
    ASSERT_NE(size, nullptr);
    EXPECT_EQ(size->count(), 100);
    // The size box is editable, and setting its edit text stands for typing a size. That alone has
    // to switch the name layer to the single text, with no other command.
    size->setEditText(QStringLiteral("40"));
    EXPECT_EQ(TextOfRecord(name.TextInfo), "Photo name, description");
    EXPECT_EQ(name.TextInfo.Size, 40);
    EXPECT_EQ(name.TextInfo.Layout, 0);
    EXPECT_EQ(name.TextInfo.Smooth, 3);
    // The single text is centred by the width() and height() of the view, not by ImageWidth and
    // ImageHeight, which hold the size of the document.
    EXPECT_EQ(name.Left, (image.width() - name.Bitmap->Width()) / 2);
    EXPECT_EQ(name.Top, (image.height() - name.Bitmap->Height()) / 2);
    // The flag records which of the two sources the name layer was last drawn from. It is set by
    // the single-text controls and cleared again when the page's own controls draw the layers.
    EXPECT_TRUE(settings.PhotoNameSingleText);
    form.findChild<QCheckBox*>("Ck18")->click();
    EXPECT_EQ(name.TextInfo.Bold, 1);

    // Cb9's last entry asks for a style file, which then is its effect.
    auto* effect = form.findChild<QComboBox*>("Cb9");
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->itemText(0), "Do not add any text effects");
    ASSERT_TRUE(WriteTestFile(folder + "mine.style", "x"));
    QStringList asked;
    // The hook stands in for the file dialog. It notes the filter it was offered and answers with
    // the file just written, which has to exist for the path to count as a style.
    form.Pages->ChooseFile = [&](const QString& filter, const QString&) {
        asked << filter;
        return folder + "mine.style";
    };
    effect->setCurrentIndex(effect->count() - 1);
    // Comparing the whole list also proves that the dialog was asked for once and not again by the
    // redraw that follows the choice.
    EXPECT_EQ(asked, QStringList{"Quorvel layer style file (*.style)|*.style"});
    EXPECT_EQ(form.Pages->GetStylefile1(), folder + "mine.style");
    // Choosing an effect must not bring the name's own text back: the layer still carries the
    // single text while it is restyled.
    EXPECT_EQ(TextOfRecord(name.TextInfo), "Photo name, description");

    // The name's own position list draws the layers again in their own fonts.
    form.findChild<QComboBox*>("ComboBox12")->setCurrentIndex(1);
    EXPECT_FALSE(settings.PhotoNameSingleText);
    // Size and boldness come from the document's font again, so the 40 and the bold set through
    // the single-text controls have not leaked into it.
    EXPECT_EQ(name.TextInfo.Size, document.PhotoTitFont.Size);
    EXPECT_EQ(name.TextInfo.Bold, document.PhotoTitFont.Bold ? 1 : 0);
    EXPECT_EQ(name.TextInfo.Layout, 0);  // "The upper left corner"
}

TEST(WizardPreviewRules, OutlinedPhotoTextIsDrawnInTheStrokeColourAroundTheText)
{
    TEnhancedDocument document;
    S settings;
    settings.SetChecked(&S::Ck13, true);
    auto texts = PhotoTextSettings(settings, document);
    // A reference and not a copy: the changes to the first text also reach the list that
    // BuildPhotoTextLayers is given, and the same setting is changed again below for the outlined
    // drawing.
    TPhotoTextSetting& name = texts[0];
    name.Font.Color = WizardColors::Red;
    name.Font.Size = 28;
    name.Position = 0;
    TkdImageVcl image;
    ASSERT_TRUE(BuildPhotoTextLayers(image, 400, 300, texts));

    // Counts the pixels that are fully opaque and exactly of the given colour. The bytes of a
    // pixel lie in the order blue, green, red, alpha. Blended edge pixels do not count, which is
    // why the expectations are lower bounds and not exact numbers.
    const auto count = [](const Bitmap& b, TColor c) {
        int n = 0;
        for (int y = 0; y < b.Height(); ++y)
            for (int x = 0; x < b.Width(); ++x) {
                const std::uint8_t* p = b.ScanLine(y) + x * 4;
                n += p[3] == 255 && p[2] == ColorRed(c) && p[1] == ColorGreen(c) && p[0] == ColorBlue(c);
            }
        return n;
    };
    Bitmap plain;
    ASSERT_TRUE(PhotoTextPicture(image, 1, QStringLiteral("Harbour"), name, plain));
    // The counter steps four bytes a pixel, so the bitmap has to be in a 32 bit format before it
    // is counted.
    ASSERT_EQ(plain.Format(), PixelFormat::pf32bit);
    EXPECT_GT(count(plain, WizardColors::Red), 50);
    EXPECT_EQ(count(plain, WizardColors::Blue), 0);

    name.Stroke = true;
    name.StrokeWidth = 3;
    name.StrokeColor = WizardColors::Blue;
    Bitmap outlined;
    ASSERT_TRUE(PhotoTextPicture(image, 1, QStringLiteral("Harbour"), name, outlined));
    EXPECT_GT(count(outlined, WizardColors::Blue), 50);
    // The text colour has to stay visible inside the outline: a stroke painted over the whole text
    // would pass the check for blue but fail here.
    EXPECT_GT(count(outlined, WizardColors::Red), 20);
    // The outline lies outside the letters, so the bitmap has to grow with it, or a 3 pixel stroke
    // would be cut off at the edges.
    EXPECT_GT(outlined.Width(), plain.Width());
    // The layer carries the photo's text now.
    EXPECT_EQ(TextOfRecord(image.Layers[1].TextInfo), "Harbour");
    // The four texts are on layers 1 to 4, so layer 5 does not exist and the call reports failure.
    EXPECT_FALSE(PhotoTextPicture(image, 5, QStringLiteral("x"), name, plain));
}

// Typing a caption renders it at once on layer 1 of the caption picture. A blank caption is
// handled in two steps: the preview ignores it while the user types, and the move to the next page
// switches the caption off.
TEST(WizardPages, CaptionIsRenderedCentredAndABlankCaptionSwitchesItOff)
{
    const QString folder = MakeTestDir("caption") + QLatin1Char('/');
    TEnhancedDocument document;
    S settings;
    TForm21 form;
    form.SetModel(&document, &settings);
    form.Pages->ProgramFolder = folder;  // no "null.style": no effect, plain text
    form.ShowPage(3);
    form.findChild<QLineEdit*>("Edit1")->setText(QStringLiteral("Holiday"));
    TkdImageView& caption = *form.Pages->kdImg;
    ASSERT_EQ(caption.LayersCount, 2);
    const TkdLayer& text = caption.Layers[1];
    EXPECT_EQ(TextOfRecord(text.TextInfo), "Holiday");
    EXPECT_EQ(text.TextInfo.Smooth, 3);
    // The caption area is 641 x 129 pixels. The text is centred in it by the size of its rendered
    // bitmap, with the same whole-number halving that is used here.
    EXPECT_EQ(text.Left, (641 - text.Bitmap->Width()) / 2);
    EXPECT_EQ(text.Top, (129 - text.Bitmap->Height()) / 2);
    EXPECT_FALSE(text.StyleOn[StyleStroke]);
    EXPECT_EQ(form.Pages->GetStylefile(), QString());

    // Spaces only: the preview stays; leaving forward unticks "Show caption".
    settings.SetChecked(&S::Ck1, true);
    form.findChild<QLineEdit*>("Edit1")->setText(QStringLiteral("   "));
    // A caption of spaces gives nothing to draw, so the last real text stays in the layer.
    EXPECT_EQ(TextOfRecord(caption.Layers[1].TextInfo), "Holiday");
    form.NextPageClick();
    // Both sides are checked: the model loses the tick, and the box on the page is brought into
    // line with it.
    EXPECT_FALSE(settings.Ck1);
    EXPECT_FALSE(form.findChild<QCheckBox*>("Ck1")->isChecked());
}

// A caption larger than the caption area is cut at both ends in the preview
// and in every output, which take it from there: the page says so under the
// preview while it does not fit, and says nothing once it does.
TEST(WizardPages, ACaptionThatDoesNotFitIsSaidToBeCut)
{
    TEnhancedDocument document;
    S settings;
    TForm21 form;
    form.SetModel(&document, &settings);
    form.Pages->ProgramFolder = MakeTestDir("caption-cut") + QLatin1Char('/');
    form.ShowPage(3);
    auto* edit = form.findChild<QLineEdit*>("Edit1");
    auto* size = form.findChild<QComboBox*>("Cb2");
    const QLabel* cut = form.findChild<QLabel*>("CaptionCut");
    ASSERT_NE(cut, nullptr);
    // The text mixes Latin and Chinese characters, so its width covers both kinds of glyphs. It
    // has to be too wide at size 36 and still fit at size 8.
    const QString longCaption = QStringLiteral("A long caption that a new user types for the album of the summer walk by the lake, 夏日 湖边");
    struct Case {
        QString Text;
        const char* Size;
        bool Cut;
    };
    // The table changes one thing at a time: the same long text at two sizes, and a short text at
    // an ordinary and a large size. The cut row comes first, so the next one also proves that the
    // notice goes away again.
    for (const Case& c : {Case{longCaption, "36", true}, Case{QStringLiteral("Holiday"), "36", false},
                          Case{longCaption, "8", false}, Case{QStringLiteral("Holiday"), "60", false}}) {
        SCOPED_TRACE(c.Text.toStdString() + " at " + c.Size);
        size->setCurrentText(QLatin1String(c.Size));
        edit->setText(c.Text);
        form.Pages->RefTextEff();
        // The layer is looked up anew in each round, after the render, so no reference is held
        // over a rebuild of the layers.
        const TkdLayer& text = form.Pages->kdImg->Layers[1];
        ASSERT_NE(text.Bitmap, nullptr);
        const bool wider = text.Bitmap->Width() > 641 || text.Bitmap->Height() > 129;
        // First makes sure that the fonts of this machine really give the situation the row stands
        // for. If this fails, the text sizes are off and the failure does not lie with the notice.
        EXPECT_EQ(wider, c.Cut) << text.Bitmap->Width() << " x " << text.Bitmap->Height();
        // isHidden() tells what the page decided for the label. The form is not shown, so
        // isVisible() would say false in both cases.
        EXPECT_EQ(!cut->isHidden(), c.Cut);
        if (c.Cut) {
            EXPECT_EQ(cut->text(), QString::fromUtf8(CaptionCutText));
        }
    }
}

TEST(WizardPreviewRules, StyleFilesComeFromTheProgramBeforeTheImageEditor)
{
    const QString program = MakeTestDir("styles-program") + QLatin1Char('/');
    const QString editor = MakeTestDir("styles-editor") + QLatin1Char('/');
    QDir().mkpath(program + "Text effects");
    QDir().mkpath(editor + "LayerStyle");
    // Gold exists in both places with the same content, so only the path returned below can tell
    // which one was taken. The program's own folder has to win.
    ASSERT_TRUE(WriteTestFile(program + "Text effects/Gold.style", "x"));
    ASSERT_TRUE(WriteTestFile(editor + "LayerStyle/Gold.style", "x"));
    ASSERT_TRUE(WriteTestFile(editor + "LayerStyle/Text glow.style", "x"));
    ASSERT_TRUE(WriteTestFile(editor + "LayerStyle/Shadow.style", "x"));
    const QStringList items = TextEffectItems(program, editor);
    // The four entries are the one for no effect, Gold once although two files bear that name, the
    // text style of the editor, and the entry that loads a file.
    ASSERT_EQ(items.size(), 4);
    EXPECT_EQ(items.front(), "Do not add any text effects");
    EXPECT_TRUE(items.contains("Gold"));
    EXPECT_TRUE(items.contains("Text glow"));
    EXPECT_FALSE(items.contains("Shadow"));  // not a text style
    EXPECT_TRUE(items.back().startsWith("Loading effects from other"));

    const QString chosen = editor + "LayerStyle/Shadow.style";
    struct Case {
        int Index;
        const char* Text;
        QString Expected;
    };
    // With 4 entries, index 0 means no effect and index 3, the last, means the file chosen by
    // hand, whatever the text says. The entries between are found by their text, first in the
    // program's folder and then in the editor's. A name found in neither gives an empty path.
    const Case cases[] = {
        {0, "Do not add any text effects", QString()},
        {1, "Gold", program + "Text effects/Gold.style"},
        {2, "Text glow", editor + "LayerStyle/Text glow.style"},
        {3, "Loading", chosen},
        {1, "Missing", QString()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TextEffectStyleFile(c.Index, 4, QString::fromLatin1(c.Text), chosen, program, editor), c.Expected)
            << c.Index << " " << c.Text;
    // Once null.style exists, the entry for no effect gives that file instead of an empty path.
    // The caption test above depends on its absence.
    ASSERT_TRUE(WriteTestFile(program + "null.style", "x"));
    EXPECT_EQ(TextEffectStyleFile(0, 4, "", chosen, program, editor), program + "null.style");
    // A hint naming no file gives no style.
    EXPECT_EQ(TextEffectStyleFile(3, 4, "", editor + "gone.style", program, editor), QString());
}

TEST(WizardPages, KeepingTheLoadingAnimationWhenTheUserAnswersNo)
{
    // Takes the place of the message boxes: each queued answer is given to one question, and what
    // would have been shown is kept in Shown. An answer has to be queued before the click that
    // asks.
    ScriptedMessages messages;
    messages.Queue(MsgResult::No);
    TForm21 form;
    form.ShowPage(2);
    auto* box = form.findChild<QCheckBox*>("Ck7");
    // The box starts ticked, so this click unticks it and raises the question. The answer No has
    // to put the tick back in the widget and in the model without a second question, which the
    // count of one message proves.
    box->click();
    ASSERT_EQ(messages.Shown.size(), 1);
    EXPECT_TRUE(messages.Shown[0].Text.endsWith("Are you sure do not display the loading animation?"));
    EXPECT_TRUE(box->isChecked());
    EXPECT_TRUE(form.Settings->Ck7);
    EXPECT_TRUE(form.findChild<QComboBox*>("ComboBox21")->isEnabled());
    messages.Queue(MsgResult::Yes);
    box->click();
    EXPECT_FALSE(form.Settings->Ck7);
    // The choice of animation follows the tick: it stayed enabled after No and is disabled only
    // after Yes.
    EXPECT_FALSE(form.findChild<QComboBox*>("ComboBox21")->isEnabled());
}

TEST(WizardPreview, WithoutOpenGlThePageWorksOnAndTheUserIsWarnedOnce)
{
    ScriptedMessages messages;
    TForm21 form;
    // No target factory is set here, unlike in ShownWizard, so the preview has to try real window
    // contexts. It therefore needs a form that is shown and has handled its events.
    form.show();
    QCoreApplication::processEvents();
    form.ShowPage(2);
    TWizardPreview& preview = form.Pages->Preview;
    // The offscreen platform has no window contexts: both attempts fail.
    ASSERT_NE(preview.PreviewSlide, nullptr);
    // The engine object still exists after the failure but is marked as disabled, and the timer
    // does not run, so nothing tries to draw with it.
    EXPECT_TRUE(preview.PreviewSlide->Disabled);
    EXPECT_FALSE(preview.Timer1->isActive());
    ASSERT_EQ(messages.Shown.size(), 1);
    EXPECT_EQ(messages.Shown[0].Text, CannotInitOpenglText());
    EXPECT_EQ(messages.Shown[0].Icon, MsgIcon::Warning);
    // The option is both unticked and made unavailable, because without a working context the user
    // must not be able to switch it on again.
    EXPECT_FALSE(form.Settings->CheckBox39);
    EXPECT_FALSE(form.Settings->CheckBox39Enabled);
    form.ShowPage(3);
    // Leaving the page releases the engine even though it could not be started, and the page
    // change itself goes through.
    EXPECT_EQ(preview.PreviewSlide, nullptr);
    EXPECT_EQ(form.CurrentPage(), 3);
}

// A background that cannot be read must not cost the one being shown. A good picture is loaded
// first and its texture and sheet width are noted; after each bad file the engine has to hold the
// same values, and one error has to be reported.
TEST(WizardPreview, UnreadableMediaKeepThePreviousBackgroundWithTheLoadersMessages)
{
    ShownWizard w;
    const QString folder = MakeTestDir("bad-media") + QLatin1Char('/');
    const QString picture = folder + "good.bmp";
    ASSERT_TRUE(SaveBmpFile(Bitmap::Filled(32, 32, PixelFormat::pf24bit, 200), picture));
    for (const char* name : {"bad.gif", "bad.mp4", "bad.bmpex", "bad.jpg"})
        ASSERT_TRUE(WriteTestFile(folder + name, "not a picture at all"));
    ScriptedMessages messages;
    w.form.ShowPage(2);
    TWizardPreview& preview = w.pages().Preview;
    ASSERT_TRUE(preview.Running()) << preview.PreviewSlide->ErrorText.toStdString();
    ASSERT_TRUE(preview.LoadBkimage(picture, 0));
    ASSERT_FALSE(preview.PreviewSlide->BackTextures.empty());
    // The texture name is the proof: a loader that dropped the old picture before it had read the
    // new one would leave the list empty or with another texture.
    const GLuint before = preview.PreviewSlide->BackTextures[0];
    const int sheet = preview.PreviewSlide->SheetWidth;

    struct Case {
        const char* Name;
        QString Message;
    };
    // The still picture shares the message of the animations, and only the video has the one about
    // opening failed.
    const Case cases[] = {
        {"bad.gif", MalformedAnimationText(folder + "bad.gif")},
        {"bad.bmpex", MalformedAnimationText(folder + "bad.bmpex")},
        {"bad.jpg", MalformedAnimationText(folder + "bad.jpg")},
        {"bad.mp4", OpenBackgroundFailedText(folder + "bad.mp4")},
    };
    for (const Case& c : cases) {
        messages.Shown.clear();
        EXPECT_FALSE(preview.LoadBkimage(folder + c.Name, 0)) << c.Name;
        ASSERT_EQ(messages.Shown.size(), 1) << c.Name;
        EXPECT_EQ(messages.Shown[0].Text, c.Message);
        EXPECT_EQ(messages.Shown[0].Icon, MsgIcon::Error);
        ASSERT_FALSE(preview.PreviewSlide->BackTextures.empty());
        EXPECT_EQ(preview.PreviewSlide->BackTextures[0], before) << c.Name;
        EXPECT_EQ(preview.PreviewSlide->SheetWidth, sheet) << c.Name;
        // A failed video must not be left marked as open, or the preview would go on asking it for
        // frames.
        EXPECT_FALSE(preview.PreviewVideoOpen);
    }
    EXPECT_TRUE(OpenBackgroundFailedText("a").contains("a  failed!"));
}

// The background preview reads a picture no larger than the background
// canvas holds (4,096 a side): a few hundred bytes announcing 16384 x 16383
// pixels cost what that canvas holds. A picture within it is held whole.
TEST(WizardPreview, ABackgroundPictureIsHeldAtTheCanvasSize)
{
    ShownWizard w;
    const QString folder = MakeTestDir("huge-background") + QLatin1Char('/');
    // The file only announces its size in its header and holds next to no data, so the cost
    // measured here comes from how the loader reacts to the announcement.
    ASSERT_TRUE(WriteTestFile(folder + "huge.jpg", picturefixture::AnnouncingJpeg(16384, 16383)));
    ASSERT_TRUE(picturefixture::Pattern(300, 200).save(folder + "photo.jpg", "JPEG"));
    ScriptedMessages messages;
    w.form.ShowPage(2);
    TWizardPreview& preview = w.pages().Preview;
    ASSERT_TRUE(preview.Running());
    struct Case {
        const char* Name;
        QSize Held;
    };
    // The sides are held at 4096 each. For 16384 x 16383 the scale is one quarter, and 16383 / 4 =
    // 4095.75 is rounded up to the full side. The small photo shows that nothing is scaled up or
    // down within the limit.
    for (const Case& c : {Case{"huge.jpg", QSize(BackCanvasLimit, BackCanvasLimit)}, Case{"photo.jpg", QSize(300, 200)}}) {
        SCOPED_TRACE(c.Name);
        // Peak memory can only be compared when the system lets the mark be reset. Otherwise an
        // earlier test may have set it already, so the check on memory is left out and the sizes
        // are still checked.
        const bool measured = ResetPeakMemory();
        const double start = PeakMemoryMiB();
        ASSERT_TRUE(preview.LoadBkimage(folder + c.Name, 0))
            << preview.PreviewSlide->ErrorText.toStdString() << ShownTexts(messages).join(" | ").toStdString();
        if (measured) {
            // The whole picture at 3 bytes a pixel would take 16384 * 16383 * 3 bytes, about 768
            // MiB, and a 4 byte texture about 1 GiB. A 4096 x 4096 canvas at 4 bytes takes 64 MiB,
            // so 320 leaves room for working copies but not for the full picture.
            EXPECT_LT(PeakMemoryMiB() - start, 320.0) << "the whole picture would take 768 MB, its texture 1 GB";
        }
        TqzSlideClass& engine = *preview.PreviewSlide;
        EXPECT_EQ(QSize(engine.BackFrameWidth, engine.BackFrameHeight), c.Held);
        // The frame is the size of the picture, while the sheet is the canvas it lies on, whose
        // sides BackCanvasSide derives from the frame. The two may differ and are checked apart.
        EXPECT_EQ(QSize(engine.SheetWidth, engine.SheetHeight),
                  QSize(BackCanvasSide(c.Held.width()), BackCanvasSide(c.Held.height())));
    }
}

// A PNG, WebP or TIFF chosen by Browse as the loading, start or end picture
// shows in the page's preview at once, as a BMP or JPEG does: the preview
// draws the picture just chosen, not the one before it.
TEST(WizardPreview, EveryPictureKindBrowsedAsLoadingStartOrEndPictureShows)
{
    ShownWizard w;
    const QString folder = MakeTestDir("preview-kinds") + QLatin1Char('/');
    QImage source(72, 40, QImage::Format_RGB32);
    source.fill(Qt::darkGreen);
    ASSERT_TRUE(source.save(folder + "source.png", "PNG"));
    // WebP and TIFF are made by the external convert program from the PNG, so the test does not
    // need Qt to be able to write them. The program has to be installed, and a result other than 0
    // ends the test.
    for (const char* kind : {"webp", "tif"})
        ASSERT_EQ(RunProgram("convert", {folder + "source.png", folder + "source." + kind}), 0) << kind;
    ASSERT_TRUE(SaveBmpFile(Bitmap::Filled(32, 32, PixelFormat::pf24bit, 90), folder + "before.bmp"));
    ScriptedMessages messages;
    struct Page {
        int Index;
        const char* What;
        // Each row names the page's own Browse handler, so the test runs the same path as the
        // button: ask for a file, store it in the settings, load it into the preview.
        void (TWizardPages::*Browse)();
    };
    const Page pages[] = {{2, "loading picture", &TWizardPages::BitBtn6Click},
                          {4, "start picture", &TWizardPages::BitBtn13Click},
                          {12, "end picture", &TWizardPages::BitBtn77Click}};
    for (const Page& page : pages) {
        w.form.ShowPage(page.Index);
        TWizardPreview& preview = w.pages().Preview;
        ASSERT_TRUE(preview.Running()) << page.What;
        for (const char* kind : {"png", "webp", "tif"}) {
            SCOPED_TRACE(std::string(page.What) + ", " + kind);
            // The engine is reached through the preview at each call, because a page change can
            // replace it and a kept pointer would then be stale.
            const auto shown = [&preview] {
                return QSize(preview.PreviewSlide->BackFrameWidth, preview.PreviewSlide->BackFrameHeight);
            };
            QString chosen = folder + "before.bmp";
            // The hook captures the variable by reference, so assigning a new path to it is enough
            // to change the answer of the next Browse. It is set again in each round, since it
            // must not outlive that variable.
            w.pages().ChooseFile = [&chosen](const QString&, const QString&) { return chosen; };
            (w.pages().*page.Browse)();
            // The 32 x 32 picture is put there first on purpose. A preview that lags one choice
            // behind would still show 32 x 32 after the second Browse, where 72 x 40 is expected.
            ASSERT_EQ(shown(), QSize(32, 32));
            chosen = folder + "source." + kind;
            (w.pages().*page.Browse)();
            EXPECT_EQ(shown(), QSize(72, 40));
            EXPECT_TRUE(messages.Shown.isEmpty()) << ShownTexts(messages).join(" | ").toStdString();
        }
    }
}

TEST(WizardPreview, SheetsAnimateByTheirNamesAndBmpexByItsDelays)
{
    ShownWizard w;
    const QString folder = MakeTestDir("sheets") + QLatin1Char('/');
    ASSERT_TRUE(SaveBmpFile(Bitmap::Filled(128, 64, PixelFormat::pf24bit, 90), folder + "spin_64x64_80.bmp"));
    ASSERT_TRUE(SaveBmpFile(Bitmap::Filled(128, 64, PixelFormat::pf24bit, 90), folder + "tree.bmp"));
    w.form.ShowPage(2);
    TWizardPreview& preview = w.pages().Preview;
    ASSERT_TRUE(preview.Running());
    struct Case {
        const char* Name;
        int Frames, FrameWidth;
        std::vector<std::uint16_t> Delays;
    };
    // A sheet 128 pixels wide with 64 x 64 frames holds two of them, each with the delay from the
    // name, or 200 without one. The plain picture is one frame of full width, and its delays are
    // not compared.
    const Case cases[] = {{"spin_64x64_80.bmp", 2, 64, {80, 80}},
                          {"spin_64x64.bmp", 2, 64, {200, 200}},
                          {"tree.bmp", 1, 128, {}},
                          {"walk.bmpex", 3, 16, {40, 50, 60}}};
    ASSERT_TRUE(SaveBmpFile(Bitmap::Filled(128, 64, PixelFormat::pf24bit, 90), folder + "spin_64x64.bmp"));
    // A bmpex stream: 16 x 16 frames, three delays, a 48 x 16 sheet.
    QByteArray bmpex;
    // The stream begins with three 32 bit numbers, frame width, frame height and frame count,
    // followed by one 16 bit delay a frame and then a whole BMP. The bytes are written as they lie
    // in memory.
    const std::int32_t head[3] = {16, 16, 3};
    bmpex.append(reinterpret_cast<const char*>(head), sizeof head);
    for (std::uint16_t d : {40, 50, 60})
        bmpex.append(reinterpret_cast<const char*>(&d), 2);
    // Three frames of 16 x 16 side by side need a sheet of 48 x 16, which matches the count in the
    // header.
    ASSERT_TRUE(SaveBmpFile(Bitmap::Filled(48, 16, PixelFormat::pf24bit, 30), folder + "sheet.bmp"));
    bmpex.append(ReadTestFile(folder + "sheet.bmp"));
    ASSERT_TRUE(WriteTestFile(folder + "walk.bmpex", bmpex));
    for (const Case& c : cases) {
        ASSERT_TRUE(preview.LoadBkimage(folder + c.Name, 0)) << c.Name;
        TqzSlideClass& engine = *preview.PreviewSlide;
        EXPECT_EQ(engine.BackFrameWidth, c.FrameWidth) << c.Name;
        EXPECT_EQ(engine.Background().BackFrameCount, c.Frames) << c.Name;
        if (!c.Delays.empty()) {
            EXPECT_EQ(engine.Background().BackDelays, c.Delays) << c.Name;
        }
    }
    // A stream whose frames do not fit its sheet is refused.
    QByteArray broken = bmpex;
    const std::int32_t many = 9;
    // Bytes 8 to 11 hold the frame count, the third number of the header. It goes from 3 to 9
    // while the sheet still has room for three frames, so the reader has to refuse the stream.
    broken.replace(8, 4, reinterpret_cast<const char*>(&many), 4);
    ASSERT_TRUE(WriteTestFile(folder + "broken.bmpex", broken));
    Bitmap sheet;
    int fw = 0, fh = 0;
    std::vector<std::uint16_t> delays;
    EXPECT_FALSE(ReadBmpExFile(folder + "broken.bmpex", sheet, fw, fh, delays));
}

TEST(WizardPreview, PhotoProviderWrapsTheIndexOverTheAlbum)
{
    // The album is global state, so it is copied here and put back at the end. The checks in
    // between are EXPECTs, which do not leave the test early and skip that.
    const auto saved = Photos;
    const int savedCount = PhotoCount;
    Photos.clear();
    const QColor colours[] = {Qt::red, Qt::green, Qt::blue, Qt::white, Qt::black};
    // Each photo has a width of its own, 16 plus its index, so the width of the result tells which
    // photo came back. Index 7 wraps to 7 mod 5 = 2 and gives 18; index 10 wraps to 0 and gives
    // 16.
    for (int i = 0; i < 5; ++i)
        Photos.push_back(SolidAlbumPhoto(16 + i, 8, colours[i], QString::number(i)));
    PhotoCount = 5;
    struct Case {
        int Index, Wrapped, Width;
    };
    for (const Case& c : {Case{7, 2, 18}, {4, 4, 20}, {10, 0, 16}}) {
        int index = c.Index;
        Bitmap dest;
        // The index is passed by reference and comes back wrapped, so the caller goes on with a
        // number that is valid in the album.
        TWizardPreview::OnMVGetPhoto(index, dest);
        EXPECT_EQ(index, c.Wrapped);
        EXPECT_EQ(dest.Width(), c.Width);
    }
    Photos = saved;
    PhotoCount = savedCount;
}

TEST(WizardPreview, TheGpuNoticeIsShownAtMostThreeTimes)
{
    ScriptedMessages messages;
    // The count is kept in the program's settings and outlives the process, so it has to be set
    // before the test or earlier runs would decide the result.
    WriteRegInt(QString::fromLatin1(AppSection), QStringLiteral("ShowAboutGPUWithOpenGL"), 0);
    TWizardPreview preview(nullptr);
    QStringList shown;
    preview.ShowNotice = [&shown](const QString& text) { shown << text; };
    for (int i = 0; i < 5; ++i)
        preview.ShowGPUToolTip();
    EXPECT_EQ(shown.size(), 3);
    EXPECT_TRUE(shown.front().startsWith("Your video card or driver does not support OpenGL hardware acceleration!"));
    // The count stops at 3 and does not go on with the calls that showed nothing.
    EXPECT_EQ(ReadRegInt(QString::fromLatin1(AppSection), QStringLiteral("ShowAboutGPUWithOpenGL"), 0), 3);

    // Without a replacement the notice dialog shows the problem and the advice.
    WriteRegInt(QString::fromLatin1(AppSection), QStringLiteral("ShowAboutGPUWithOpenGL"), 2);
    preview.ShowNotice = nullptr;
    ScriptedDialogs dialogs;
    QStringList texts;
    dialogs.Queue([&texts](QDialog& dialog) {
        // A cast to a reference throws if another kind of dialog comes up, so a wrong dialog fails
        // the test and is not read as the notice.
        auto& notice = dynamic_cast<TForm18&>(dialog);
        texts << notice.Label1->text() << notice.Label2->text() << notice.Memo1->toPlainText();
        notice.BitBtn1->click();
    });
    preview.ShowGPUToolTip();
    // The count was set to 2, so the first call shows the notice and raises it to 3, and this
    // second one has to stay silent. One dialog with its three texts is what the checks below
    // find.
    preview.ShowGPUToolTip();
    ASSERT_EQ(texts.size(), 3);
    EXPECT_EQ(texts[0], "Your video card or driver does not support OpenGL hardware acceleration!\nThis makes the "
                        "process very slow to generate a video! Of course, you can still continue to generate album.");
    EXPECT_EQ(texts[1], "In order to accelerate the process of generating the album, we recommend that you:");
    EXPECT_TRUE(texts[2].startsWith("Download and install the latest version appropriate for your graphics card's "
                                    "official driver.\nAfter installing"));
    EXPECT_EQ(dialogs.Shown.size(), 1);
    EXPECT_TRUE(messages.Shown.isEmpty());
}

// Leaving the end page for the video page without GPU scaling brings the
// notice in the advice dialog: the problem, the heading and the two steps.
TEST(WizardPreview, TheGpuNoticeComesInTheAdviceDialog)
{
    ScriptedMessages messages;
    messages.Queue(MsgResult::No);  // no sound synthesis for a video without music
    ScriptedDialogs dialogs;
    WriteRegInt(QString::fromLatin1(AppSection), QStringLiteral("ShowAboutGPUWithOpenGL"), 0);
    TEnhancedDocument document;
    S settings;
    settings.ResetForMode(TWizardMode::Video);
    TForm21 form;
    form.SetModel(&document, &settings);
    // This marks GPU scaling as unavailable, the condition for the notice. It is set by hand, so
    // the test does not depend on the graphics of the machine.
    settings.CheckBox39Enabled = false;
    QStringList texts;
    dialogs.Queue([&texts](QDialog& d) {
        auto* notice = qobject_cast<TForm18*>(&d);
        // An ASSERT in a lambda leaves only the lambda. If the dialog were of another kind, the
        // texts would stay empty and the comparison below would fail too.
        ASSERT_NE(notice, nullptr);
        texts << notice->Label1->text() << notice->Label2->text() << notice->Memo1->toPlainText();
        notice->BitBtn1->click();
    });
    form.ShowPage(12);
    form.ShowPage(14);
    EXPECT_EQ(dialogs.Shown, QStringList{QStringLiteral("提示")});
    EXPECT_EQ(texts, (QStringList{
        QStringLiteral("Your video card or driver does not support OpenGL hardware acceleration!\nThis makes the "
                       "process very slow to generate a video! Of course, you can still continue to generate album."),
        QStringLiteral("In order to accelerate the process of generating the album, we recommend that you:"),
        QStringLiteral("Download and install the latest version appropriate for your graphics card's official driver.\n"
                       "After installing the latest version of the graphics driver, and then re-generated video "
                       "albums, so you can use the GPU to accelerate the build process.")}));
    // The problem must not be told twice, once in the dialog and once in a message box. Other
    // messages, such as the question about the sound tool, are allowed.
    for (const ShownMessage& shown : messages.Shown)
        EXPECT_FALSE(shown.Text.contains(QStringLiteral("OpenGL"))) << shown.Text.toStdString();
}

TEST(WizardPreview, FloatingObjectsShareTheirNumberAndUpToSixPhotos)
{
    const auto saved = Photos;
    const int savedCount = PhotoCount;
    // Replaces the album with the given number of small photos. The count is kept in a separate
    // global and has to be set together with the list.
    const auto album = [](int count) {
        Photos.clear();
        for (int i = 0; i < count; ++i)
            Photos.push_back(SolidAlbumPhoto(40, 30, QColor::fromHsv(i * 17 % 360, 200, 200), QString::number(i)));
        PhotoCount = count;
    };
    struct Case {
        int Photos;
        bool Flat, Cube, Sphere, Cone;
        int Number;
        int Rects, Boxes, Spheres, Cylinders, Cells;
    };
    // The number is shared by whole division: 7 over two kinds gives 3 each, as for flat and
    // sphere in the first row, while in the second the cubes come to 4. With no kind ticked the
    // cubes take the whole number. The cells are the photos used, at most six: 3, 6 and 5 for
    // albums of 3, 20 and 5.
    const Case cases[] = {
        {3, true, false, true, false, 7, 3, 0, 3, 0, 3},
        {20, false, true, true, false, 7, 0, 4, 3, 0, 6},
        {5, false, false, false, false, 5, 0, 5, 0, 0, 5},
    };
    for (const Case& c : cases) {
        album(c.Photos);
        // Built inside the loop after the album was filled, so each row starts with a new engine
        // and without textures from the row before.
        ShownWizard w;
        w.settings.CheckBox9 = c.Flat;
        w.settings.CheckBox10 = c.Cube;
        w.settings.CheckBox11 = c.Sphere;
        w.settings.CheckBox12 = c.Cone;
        w.settings.SetValue(&S::SpinEdit6, c.Number);
        w.form.ShowPage(4);
        w.form.ShowPage(5);
        TWizardPreview& preview = w.pages().Preview;
        ASSERT_TRUE(preview.Running());
        // The objects are built by this switch and not by entering the page. The kinds and the
        // number were put into the settings before the page was opened, so they are in force when
        // it is clicked.
        w.form.findChild<QCheckBox*>("CheckBox8")->click();
        TqzSlideClass& engine = *preview.PreviewSlide;
        EXPECT_EQ(FloatingObjects(engine, TFloatKind::Rect).size(), size_t(c.Rects)) << c.Photos;
        EXPECT_EQ(FloatingObjects(engine, TFloatKind::Box).size(), size_t(c.Boxes)) << c.Photos;
        EXPECT_EQ(FloatingObjects(engine, TFloatKind::Sphere).size(), size_t(c.Spheres)) << c.Photos;
        EXPECT_EQ(FloatingObjects(engine, TFloatKind::Cylinder).size(), size_t(c.Cylinders)) << c.Photos;
        EXPECT_EQ(FloatingStateOf(engine).PictureCells.size(), size_t(c.Cells)) << c.Photos;
        EXPECT_TRUE(w.pages().FloatingTexturesBuilt);
        // No kind ticked: the cube is ticked on the page too.
        EXPECT_EQ(w.form.findChild<QCheckBox*>("CheckBox10")->isChecked(), c.Boxes > 0);
        // Switched off, every kind goes.
        w.form.findChild<QCheckBox*>("CheckBox8")->click();
        for (TFloatKind kind : {TFloatKind::Rect, TFloatKind::Box, TFloatKind::Sphere, TFloatKind::Cylinder})
            EXPECT_TRUE(FloatingObjects(engine, kind).empty());
        w.form.ShowPage(6);
        // Leaving the page has to clear the mark. If it stayed set, a later visit would take the
        // textures of a released engine for its own.
        EXPECT_FALSE(w.pages().FloatingTexturesBuilt);
    }
    Photos = saved;
    PhotoCount = savedCount;
}

// "Add" takes only files that hold sound; a text file named ".wav" is named
// in one message and nothing of it is added or remembered.
TEST(WizardMusicPage, TextNamedAsMusicIsNotAdded)
{
    const QString folder = MakeTestDir("musictext") + QLatin1Char('/');
    ASSERT_TRUE(WriteTestFile(folder + "notes.wav", "Remember to buy bread.\r\n"));
    // The second file holds real wave data, so the two differ in content and not in extension,
    // which is what the check has to go by.
    ASSERT_TRUE(WriteTestFile(folder + "song.wav", MakeTestWavBytes()));
    TEnhancedDocument document;
    S settings;
    TForm21 form;
    form.SetModel(&document, &settings);
    TWizardPages& pages = *form.Pages;
    form.ShowPage(6);
    struct Case {
        QStringList chosen;
        size_t rows;
    };
    // The first choice holds only the text file and adds nothing. The second mixes it with a real
    // sound: the bad file is reported and the good one is still added. The document is shared by
    // both rounds, so the counts 0 and 1 are totals.
    for (const Case& c : {Case{{folder + "notes.wav"}, 0}, Case{{folder + "notes.wav", folder + "song.wav"}, 1}}) {
        pages.ChooseFiles = [&](const QString&, const QString&) { return c.chosen; };
        ScriptedMessages messages;
        pages.Button6Click();
        EXPECT_EQ(ShownTexts(messages),
                  QStringList{"This file is not a sound file and was not added:\n" + folder + "notes.wav"});
        ASSERT_EQ(document.Lv2.size(), c.rows);
        EXPECT_EQ(pages.Lv2->topLevelItemCount(), int(c.rows));
    }
    EXPECT_EQ(document.Lv2[0].Caption, "song.wav");
}

TEST(WizardMusicPage, AddingMovingAndLeavingKeepTheListAndItsLyrics)
{
    const QString folder = MakeTestDir("music") + QLatin1Char('/');
    // The files are written with content to match their extension, since adding checks for sound.
    // The first song has two candidates for lyrics, and the row is expected to take song.lrc1not,
    // so an extension that only begins with lrc is accepted as well.
    for (const char* name : {"song.mp3", "song.lrc1not", "song.lrc", "two.mp3", "two.lrc", "three.wav", "gone.mp3"}) {
        const QString file = folder + name;
        ASSERT_TRUE(WriteTestFile(file, file.endsWith(".wav")   ? MakeTestWavBytes()
                                        : file.endsWith(".mp3") ? MakeTestMp3Bytes()
                                                                : QByteArray("[00:01.00]words")));
    }
    TEnhancedDocument document;
    S settings;
    TForm21 form;
    form.SetModel(&document, &settings);
    TWizardPages& pages = *form.Pages;
    pages.ChooseFiles = [&](const QString& filter, const QString&) {
        EXPECT_TRUE(filter.startsWith("Musics|*.mp3;*.wav"));
        return QStringList{folder + "song.mp3", folder + "two.mp3", folder + "three.wav"};
    };
    form.ShowPage(6);
    pages.Button6Click();
    ASSERT_EQ(document.Lv2.size(), 3u);
    EXPECT_EQ(pages.Lv2->topLevelItemCount(), 3);
    struct RowCase {
        const char* Caption;
        QString Lyrics;
    };
    const RowCase rows[] = {{"song.mp3", folder + "song.lrc1not"}, {"two.mp3", folder + "two.lrc"}, {"three.wav", ""}};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(document.Lv2[i].Caption, rows[i].Caption);
        EXPECT_EQ(document.Lv2[i].Lyrics, rows[i].Lyrics) << i;
        // The list on the page has to show the same path as the document, in its third column. The
        // row without lyrics shows an empty one.
        EXPECT_EQ(pages.Lv2->topLevelItem(int(i))->text(2), rows[i].Lyrics);
    }
    // The first row is selected after adding, which the move commands below start from.
    EXPECT_EQ(pages.SelectedMusicRow(), 0);

    // "Up" on the first row and "Down" on the last change nothing.
    pages.Button8Click();
    EXPECT_EQ(document.Lv2[0].Caption, "song.mp3");
    // Moving down swaps the selected row with the next one, and the selection goes with it. The
    // lists run song, two, three, then two, song, three.
    pages.Button9Click();
    EXPECT_EQ(document.Lv2[0].Caption, "two.mp3");
    EXPECT_EQ(document.Lv2[1].Caption, "song.mp3");
    EXPECT_EQ(pages.SelectedMusicRow(), 1);
    pages.Button9Click();
    // The first of these two moves brings the song to the last row and the second finds nowhere to
    // go. The order and the selection then have to stay as they are.
    pages.Button9Click();
    EXPECT_EQ(document.Lv2[2].Caption, "song.mp3");
    EXPECT_EQ(pages.SelectedMusicRow(), 2);

    // Leaving forward: a music gone is dropped, lyrics under 6 bytes refused.
    ScriptedMessages messages;
    // The row is made while the file exists and the file is removed afterwards, as when a user
    // deletes music that is already on the list.
    document.Lv2.push_back(MusicRowForFile(folder + "gone.mp3"));
    ASSERT_TRUE(QFile::remove(folder + "gone.mp3"));
    ASSERT_TRUE(WriteTestFile(folder + "two.lrc", "12345"));
    // Six bytes is the least that is accepted and five is refused, so the two files stand on
    // either side of the limit.
    ASSERT_TRUE(WriteTestFile(folder + "song.lrc1not", "123456"));
    form.ShowPage(7);
    ASSERT_EQ(document.Lv2.size(), 3u);
    // There is one message for the lyrics and none for the missing music, which is dropped without
    // a word. The row whose lyrics were refused keeps its music and loses only the lyrics path.
    ASSERT_EQ(messages.Shown.size(), 1);
    EXPECT_EQ(messages.Shown[0].Text, "Lyrics file: " + folder + "two.lrc Content is empty, cannot be used.");
    EXPECT_EQ(messages.Shown[0].Icon, MsgIcon::Error);
    EXPECT_EQ(document.Lv2[0].Lyrics, QString());
    EXPECT_EQ(document.Lv2[2].Lyrics, folder + "song.lrc1not");

    // The lyrics commands need a selected row.
    form.ShowPage(6);
    messages.Shown.clear();
    pages.Lv2->clearSelection();
    pages.LRC1Click();
    pages.N2Click();
    ASSERT_EQ(messages.Shown.size(), 2);
    EXPECT_EQ(messages.Shown[0].Text, "Please first select the music you want to remove files synchronized lyrics.");
    EXPECT_EQ(messages.Shown[1].Text, "Select to add synchronized lyrics of music files.");
    // Selects the third row, so the command that just complained now finds a row and clears its
    // lyrics.
    pages.ShowMusicList(2);
    pages.LRC1Click();
    EXPECT_EQ(document.Lv2[2].Lyrics, QString());
}

TEST(WizardMusicPage, ListeningOpensTheMusicAndTheBarSeeksOnlyFarAway)
{
    const QString folder = MakeTestDir("listen") + QLatin1Char('/');
    // The wave is 5 seconds long, which gives the bar a range of 5000 milliseconds and room for a
    // near and a far position.
    ASSERT_NO_FATAL_FAILURE(WriteSilentWave(folder + "five.wav", 5));
    ASSERT_TRUE(WriteTestFile(folder + "broken.mp3", "not music"));
    TEnhancedDocument document;
    document.Lv2 = {MusicRowForFile(folder + "broken.mp3"), MusicRowForFile(folder + "five.wav")};
    S settings;
    TForm21 form;
    form.SetModel(&document, &settings);
    TWizardPages& pages = *form.Pages;
    form.ShowPage(6);
    ScriptedMessages messages;
    pages.ShowMusicList(0);
    pages.Button10Click();
    ASSERT_EQ(messages.Shown.size(), 1);
    EXPECT_EQ(messages.Shown[0].Text, "Open the music file failed!");
    // The tag tells whether Listen is active: 0 for stopped, 1 for playing. A failure to open has
    // to leave it at 0, or the next click would be taken for Stop.
    EXPECT_EQ(pages.Button10Tag, 0);

    pages.Lv2->clearSelection();
    pages.ShowMusicList(1);
    messages.Shown.clear();
    pages.Button10Click();
    // The range is set from the length of the music and is expected with or without a sound
    // device, so it is checked before the two cases part.
    EXPECT_EQ(pages.Tb1->maximum(), 5000);
    if (!AudioOutput::HasOutputDevice()) {
        // Without a sound device Listen says so, as the other wizards do, and
        // stays Listen; the bar is then tried on the player opened by hand.
        ASSERT_EQ(messages.Shown.size(), 1);
        EXPECT_EQ(messages.Shown[0].Text, "The music cannot be played: No audio output device.");
        EXPECT_EQ(pages.Button10Tag, 0);
        EXPECT_EQ(pages.Button10->text(), "&Listen");
        EXPECT_FALSE(pages.MusicPlayer->Opened());
        ASSERT_TRUE(pages.MusicPlayer->Open(folder + "five.wav"));
        pages.Button10Tag = 1;
    } else {
        ASSERT_TRUE(pages.MusicPlayer->Opened()) << pages.MusicPlayer->ErrorText.toStdString();
        EXPECT_EQ(pages.Button10Tag, 1);
        EXPECT_EQ(pages.Button10->text(), "&Stop");
    }
    // The player is stopped and set to the start, so that its position does not move by itself
    // while the bar is tried.
    pages.MusicPlayer->Stop();
    pages.MusicPlayer->Seek(0);
    const int start = pages.MusicPlayer->GetPosition();
    // A step of 1000 is taken for the bar following the music, and the player has to stay where it
    // is. Only a jump such as the 3000 below counts as the user dragging it and makes the player
    // seek. Without this, each update of the bar would disturb the playback.
    pages.Tb1->setValue(start + 1000);
    EXPECT_LT(std::abs(pages.MusicPlayer->GetPosition() - start), 500);
    pages.Tb1->setValue(start + 3000);
    EXPECT_NEAR(pages.MusicPlayer->GetPosition(), start + 3000, 500);
    // With the tag at 1 the same button means Stop: it closes the player and takes its first label
    // back.
    pages.Button10Click();
    EXPECT_FALSE(pages.MusicPlayer->Opened());
    EXPECT_EQ(pages.Button10->text(), "&Listen");
}

TEST(WizardMusicPage, TheSoundToolReadsTheWizardsSoundsWhileItExists)
{
    {
        // The inner block ends the life of the form while the test goes on. The hook has to be set
        // as long as the wizard exists and empty afterwards, since it reads the wizard's settings.
        TEnhancedDocument document;
        S settings;
        TForm21 form;
        form.SetModel(&document, &settings);
        settings.SetChecked(&S::CK8, true);
        settings.SetText(&S::Edit3, "/a/start.qzv");
        settings.SetText(&S::Edit13, "/a/music.mp3");
        settings.SetChecked(&S::CheckBox42, true);
        settings.SetComboText(&S::ComboBox28, "/a/end.avi");
        ASSERT_TRUE(ReadWizardSounds);
        TWaveMixWizardSounds sounds;
        // The sounds are read from the settings at the moment of the call. The two ticks decide
        // whether the start and end animations are shown, and their files are handed over
        // alongside.
        ASSERT_TRUE(ReadWizardSounds(sounds));
        EXPECT_TRUE(sounds.ShowStartAnimation);
        EXPECT_EQ(sounds.StartAnimationFile, "/a/start.qzv");
        EXPECT_EQ(sounds.BackgroundMusicFile, "/a/music.mp3");
        EXPECT_TRUE(sounds.ShowEndAnimation);
        EXPECT_EQ(sounds.EndAnimationFile, "/a/end.avi");
        EXPECT_EQ(sounds.Embellishments.size(), size_t(document.SprinkleCount()));
    }
    EXPECT_FALSE(ReadWizardSounds);
}

namespace {

// A scene of objects in order: 'T' a 3D text, 'P' a picture slot (texture
// 1000 + its number), '.' a plain object.
void FillScene(Tqz3DObjectList& scene, const char* kinds)
{
    // One counter numbers the objects of every kind, so a picture slot carries its place in the
    // scene and not its place among the pictures.
    int n = 0;
    for (const char* k = kinds; *k; ++k, ++n) {
        Tqz3DObject& o = *scene.Objects.emplace_back(std::make_unique<Tqz3DObject>());
        o.Name = QStringLiteral("object %1").arg(n);
        if (*k == 'P') {
            o.Textured = true;
            // A photo slot as the scene player leaves it: the slot number in
            // the picture's kind, the GL texture it made in the id.
            o.Texture.SourceKind = 1000 + n;
            // One is added because 0 is not a texture name in OpenGL, and the first object would
            // otherwise look as if it had no texture.
            o.Texture.TextureId = n + 1;
        } else if (*k == 'T') {
            o.IsText = true;
            o.SetText(QStringLiteral("line %1").arg(n));
            o.Font.Name = QStringLiteral("Tahoma");
            o.Font.Bold = true;
            o.Material.Ambient = {1, 0, 0, 0.5f};
            // The diffuse colour has the red of the ambient one but another alpha, and the
            // specular colour differs altogether. The second synchronisation below uses this to
            // show which of them follow the user's colour.
            o.Material.Diffuse = {1, 0, 0, 0.7f};
            o.Material.Specular = {0, 0, 1, 1};
            o.Extrusion = 2;
        }
    }
}

} // namespace

TEST(WizardAnimationPages, SceneWalkTakesEightLinesAndSixteenSlots)
{
    struct Case {
        const char* Kinds;
        int Texts, Pictures;
    };
    const Case cases[] = {
        {"TTTTTTTTTT", 8, 0},
        {"PPPPPPPPPPPPPPPPPPPP", 0, 16},
        // Slots after the eighth text object are not found.
        {"PTTTTTTTTPP", 8, 1},
        {"T.P.T", 2, 1},
    };
    for (const Case& c : cases) {
        Tqz3DObjectList scene;
        FillScene(scene, c.Kinds);
        // The record starts with everything at zero, so no value counts as set by the user and the
        // walk only reads from the scene.
        TAddSceneRcd record{};
        const TAddSceneOffer offer = SyncAddScene(scene, record);
        EXPECT_EQ(offer.Texts, c.Texts) << c.Kinds;
        EXPECT_EQ(offer.Pictures, c.Pictures) << c.Kinds;
        EXPECT_EQ(record._3DSetCnt, c.Texts);
        EXPECT_EQ(record._3DPhotoSetCnt, c.Pictures);
    }

    // The scene's own values go into the record; the user's replace them.
    Tqz3DObjectList scene;
    FillScene(scene, "PT");
    TAddSceneRcd record{};
    SyncAddScene(scene, record);
    EXPECT_EQ(record.PhotoID[0], 0);
    EXPECT_EQ(record.PhotoName[0].Get(), "object 0");
    EXPECT_EQ(record.Text[0].Get(), "line 1");
    EXPECT_EQ(record.FontName[0].Get(), "Tahoma");
    EXPECT_EQ(record.FontStyle[0], 1);
    // Red comes from the ambient colour of the text, 1, 0, 0, turned into bytes without its alpha.
    // The style 1 above stands for the bold font and the depth 2 for the extrusion.
    EXPECT_EQ(record.FontColor[0], RgbColor(255, 0, 0));
    EXPECT_EQ(record.TextDepth[0], 2.0f);

    // The flags say which values are the user's. Where one is set, the next synchronisation keeps
    // the value of the record and writes text values into the scene; where it is not, the value of
    // the scene would overwrite the record.
    record._3DPhotoSet[0] = 1;
    record.PhotoID[0] = 12;
    record.TextSet[0] = 1;
    record.Text[0].Set(QStringLiteral("Our summer"));
    record.FontColor[0] = RgbColor(0, 255, 0);
    record.TextDepth[0] = 5;
    SyncAddScene(scene, record);
    const Tqz3DObject& text = *scene.GetObject(1);
    EXPECT_EQ(text.Text, "Our summer");
    EXPECT_EQ(record.PhotoID[0], 12);
    // The colours equal to the first take the user's colour with their own alpha.
    EXPECT_EQ(text.Material.Ambient, (TGLColor{0, 1, 0, 0.5f}));
    // The ambient colour turns green with its alpha of 0.5. The diffuse one matches it in red but
    // not in alpha, 0.7 against 0.5, and is expected to stay as it was.
    EXPECT_EQ(text.Material.Diffuse, (TGLColor{1, 0, 0, 0.7f}));
    EXPECT_EQ(text.Material.Specular, (TGLColor{0, 0, 1, 1}));
    EXPECT_EQ(text.Extrusion, 5.0f);
}

TEST(WizardAnimationPages, AdditionalScenesAndTheirDefaultVideos)
{
    const QString program = MakeTestDir("scenes") + QLatin1Char('/');
    const QString scenes = program + "Start animation/Additional scenes/";
    QDir().mkpath(scenes);
    QDir().mkpath(program + "Background/Dynamic");
    // A scene is described by a small ini file whose File entry names the real scene, here
    // relative to the folder of the description.
    ASSERT_TRUE(WriteTestFile(scenes + "3D Text 2.addscene", "[Info]\r\nFile=text2.qz3ds\r\n"));
    ASSERT_TRUE(WriteTestFile(scenes + "text2.qz3ds", "scene"));
    ASSERT_TRUE(WriteTestFile(scenes + "Short.addscene", "[Info]\r\nFile=a.b\r\n"));
    ASSERT_TRUE(WriteTestFile(scenes + "Far.addscene", "[Info]\r\nFile=C:\\Scenes\\far.qz3ds\r\n"));
    EXPECT_EQ(AdditionalSceneFile(scenes + "3D Text 2.addscene"), scenes + "text2.qz3ds");
    EXPECT_EQ(AdditionalSceneFile(scenes + "Short.addscene"), QString());
    EXPECT_EQ(AdditionalSceneFile(scenes + "Missing.addscene"), QString());
    // An absolute path is taken as it stands, with its backslashes turned into slashes. The file
    // is not created in this test, so the function does not ask whether it exists.
    EXPECT_EQ(AdditionalSceneFile(scenes + "Far.addscene"), "C:/Scenes/far.qz3ds");

    TEnhancedDocument document;
    S settings;
    TForm21 form;
    form.SetModel(&document, &settings);
    TWizardPages& pages = *form.Pages;
    pages.ProgramFolder = program;
    pages.UpdatePTPW3DList();
    // The list has the entry for no scene and one for each of the three descriptions, including
    // the one that leads to no file. Whether a description is usable shows only when it is chosen.
    ASSERT_EQ(pages.ListBox1->count(), 4);
    EXPECT_EQ(pages.ListBox1->item(0)->text(), "Without any additional scenes");
    EXPECT_EQ(pages.ListBox2->count(), 1);
    // The row is looked up by its text, so the test does not depend on the order in which the
    // folder is read.
    const int text2 = pages.ListBox1->row(pages.ListBox1->findItems("3D Text 2", Qt::MatchExactly).front());

    // Before a file was chosen by hand the scene brings its video, and the
    // flags of the user's texts and photos start anew.
    document.PTAddScene.TextSet[3] = 1;
    document.PTAddScene._3DPhotoSet[5] = 1;
    settings.SetText(&S::Edit3, "/elsewhere/mine.avi");
    pages.ListBox1->setCurrentRow(text2);
    EXPECT_EQ(settings.Edit3, program + "Background/Dynamic/Video005.avi");
    // The hint keeps the resolved scene file, not the description that the list entry stands for.
    EXPECT_EQ(settings.ListBox1Hint, scenes + "text2.qz3ds");
    EXPECT_EQ(document.PTAddScene.TextSet[3], 0);
    EXPECT_EQ(document.PTAddScene._3DPhotoSet[5], 0);
    EXPECT_FALSE(pages.BitBtn81->isEnabled());

    // Going back to the first row makes the next selection a real change. Setting the same row
    // again would emit no signal and test nothing.
    pages.ListBox1->setCurrentRow(0);
    // The tag says that the start animation was picked by hand. From then on a scene leaves the
    // file alone, where it replaced it before.
    settings.BitBtn13Tag = 1;
    settings.SetText(&S::Edit3, "/elsewhere/mine.avi");
    pages.ListBox1->setCurrentRow(text2);
    EXPECT_EQ(settings.Edit3, "/elsewhere/mine.avi");
}

TEST(WizardAnimationPages, EndVideosStretchAndLeavingChoosesTheVideoAspect)
{
    const QString folder = MakeTestDir("end") + QLatin1Char('/');
    ASSERT_TRUE(WriteTestFile(folder + "end.mp4", "video"));
    TEnhancedDocument document;
    S settings;
    settings.ResetForMode(TWizardMode::Video);
    TForm21 form;
    form.SetModel(&document, &settings);
    // The video page offers the sound tool for its missing music: declined.
    ScriptedMessages messages;
    form.VideoPage->RunSoundSynthesisTool = [](const QStringList&, int, QString&) { return false; };
    settings.SetChecked(&S::Ck9, false);
    settings.SetComboText(&S::ComboBox28, folder + "end.mp4");
    // Picking an end animation ticks its option by itself, which is why the test unticked it
    // beforehand.
    form.Pages->ComboBox28Click();
    EXPECT_TRUE(settings.Ck9);

    struct Case {
        int W, H;
        bool Gpu;
        int Aspect;
        int Notices;
    };
    // With GPU scaling a wide size gets aspect 1 and a 4:3 size gets 0. Without it the choice is 3
    // whatever the shape suggests, and the notice is shown once.
    const Case cases[] = {{1920, 1080, true, 1, 0}, {1024, 768, true, 0, 0}, {1920, 1080, false, 3, 1}};
    for (const Case& c : cases) {
        // The choice is put back before each row, so the result cannot be left over from the row
        // before.
        settings.SetComboIndex(&S::ComboBox25, 0);
        settings.SetValue(&S::SpinEdit1, c.W);
        settings.SetValue(&S::SpinEdit2, c.H);
        settings.CheckBox39Enabled = c.Gpu;
        int notices = 0;
        form.Pages->Preview.ShowNotice = [&notices](const QString&) { ++notices; };
        // The notice is limited to three times over the life of the settings, so the count is
        // reset or an earlier run could suppress it.
        WriteRegInt(QString::fromLatin1(AppSection), QStringLiteral("ShowAboutGPUWithOpenGL"), 0);
        form.ShowPage(12);
        form.ShowPage(14);
        EXPECT_EQ(settings.ComboBox25.ItemIndex, c.Aspect) << c.W << "x" << c.H << " " << c.Gpu;
        EXPECT_EQ(notices, c.Notices);
    }
}

TEST(WizardPages, GuidedTipsAreOfferedOnTheWayForwardAtMostThreeTimes)
{
    ScriptedMessages messages;
    const QString section = QStringLiteral("ToolTips");
    // The page each tip belongs to, entered from the page before it.
    struct Case {
        int from, to;
        const char* tip;
    };
    // The rows follow the wizard's way forward through its pages, which is not the order of their
    // numbers: 8 leads to 11, then to 9 and to 15.
    const Case cases[] = {
        {2, 3, "ShowAboutTitle"},  {3, 4, "ShowAboutPianTou"}, {4, 5, "ShowAboutBack"},
        {5, 6, "ShowAboutMusic"},  {6, 7, "ShowAboutPlaySet"}, {7, 8, "ShowAboutMask"},
        {8, 11, "ShowAboutSprinke"}, {11, 9, "ShowAboutInfo"}, {9, 15, "ShowAboutKLOK"},
    };
    for (const Case& c : cases)
        WriteRegInt(section, QString::fromLatin1(c.tip), 0);
    ShownWizard w;
    QCoreApplication::processEvents();   // the wizard has come up
    // The fourth round is there for the limit: the counter of each tip goes 1, 2, 3 and then has
    // to stay at 3.
    for (int round = 1; round <= 4; ++round) {
        for (const Case& c : cases) {
            w.form.ShowPage(c.from);
            ForgetLastBalloonControl();
            w.form.ShowPage(c.to);
            EXPECT_EQ(ReadRegInt(section, QString::fromLatin1(c.tip), -1), std::min(round, 3))
                << c.tip << " round " << round;
            if (c.to == 3) {
                // The caption page's tip points at the caption switch, while
                // the tip is offered.
                const QString text = QLatin1Char('"') + w.pages().Ck1->text() +
                                     QStringLiteral("\"Options can set whether to display the title.");
                EXPECT_EQ(CurrentBalloonTipText(), round <= 3 ? text : QString()) << round;
            }
            if (c.to == 11 && round <= 3) {
                // The embellishment tip quotes the button as the user reads
                // it, and stands beside it, not over it, once the page has
                // laid itself out.
                QCoreApplication::processEvents();
                const QWidget* add = w.form.SprinklePage->BitBtn58;
                EXPECT_TRUE(CurrentBalloonTipText().startsWith(
                    QStringLiteral("Click on the \"Add embellishment...\" button, you can add")))
                    << CurrentBalloonTipText().toStdString();
                ASSERT_NE(CurrentBalloonTip(), nullptr);
                // The tip is a window of its own, so its geometry is in screen coordinates and the
                // button has to be mapped to them before the two are compared.
                EXPECT_FALSE(CurrentBalloonTip()->geometry().intersects(
                    QRect(add->mapToGlobal(QPoint(0, 0)), add->size())));
            }
        }
    }
    // Going back is no occasion for a tip.
    WriteRegInt(section, QStringLiteral("ShowAboutPianTou"), 0);
    w.form.ShowPage(5);
    w.form.ShowPage(4);
    EXPECT_EQ(ReadRegInt(section, QStringLiteral("ShowAboutPianTou"), -1), 0);
    HideBalloonTip();
}

TEST(WizardPages, BrowseDialogsOpenInTheirMaterialFolderUntilAFileIsSet)
{
    const QString program = MakeTestDir("material") + QLatin1Char('/');
    for (const char* folder : {"Loading animation", "Start animation", "End animation", "Background"})
        ASSERT_TRUE(QDir().mkpath(program + folder));
    const QString mine = program + "mine.gif";
    ASSERT_TRUE(WriteTestFile(mine, "GIF89a"));
    TEnhancedDocument document;
    S settings;
    TForm21 form;
    form.SetModel(&document, &settings);
    TWizardPages& pages = *form.Pages;
    pages.ProgramFolder = program;
    QStringList starts;
    // The hook notes where the dialog would open and answers with an empty name, as a cancelled
    // dialog does, so the settings stay as the test made them.
    pages.ChooseFile = [&](const QString&, const QString& start) {
        starts.append(start);
        return QString();
    };
    // click() toggles, so a box that is already ticked has to be left alone or this would untick
    // it.
    const auto tick = [&form](const char* name) {
        auto* box = form.findChild<QCheckBox*>(name);
        if (!box->isChecked())
            box->click();
    };
    struct Case {
        int Page;
        const char* Button;
        const char* Folder;
        std::function<void(const QString& file)> SetFile;
    };
    const Case cases[] = {
        {2, "BitBtn6", "Loading animation/", [&](const QString& f) { settings.SetText(&S::Edit2, f); }},
        {4, "BitBtn13", "Start animation/", [&](const QString& f) { settings.SetText(&S::Edit3, f); }},
        {12, "BitBtn77", "End animation/", [&](const QString& f) { settings.SetComboText(&S::ComboBox28, f); }},
        {5, "BitBtn18", "Background/", [&](const QString& f) { settings.SetText(&S::Edit4, f); }},
    };
    for (const Case& c : cases) {
        form.ShowPage(c.Page);
        tick("CK8");
        tick("CheckBox42");
        auto* button = form.findChild<QPushButton*>(c.Button);
        ASSERT_TRUE(button->isEnabled()) << c.Button;
        // No file set: the material folder; a file set: that file.
        for (const QString& file : {program + "gone.gif", mine}) {
            // The first file does not exist. A name that leads nowhere counts as no file set, and
            // the dialog has to open in the material folder of its kind; the existing file is
            // offered itself.
            c.SetFile(file);
            // The settings were changed behind the page, so the widgets are brought up to date
            // before the button is used.
            pages.Binder.Refresh();
            starts.clear();
            button->click();
            ASSERT_EQ(starts.size(), 1) << c.Button;
            EXPECT_EQ(starts[0], file == mine ? mine : program + c.Folder) << c.Button;
        }
    }
    // Without its folder a dialog opens wherever it likes.
    QDir(program + "Background").removeRecursively();
    settings.SetText(&S::Edit4, program + "gone.gif");
    pages.Binder.Refresh();
    starts.clear();
    form.findChild<QPushButton*>("BitBtn18")->click();
    ASSERT_EQ(starts.size(), 1);
    EXPECT_EQ(starts[0], QString());
}

TEST(WizardPages, VideoModeTipsComeOnItsOwnWayThroughThePages)
{
    ScriptedMessages messages;
    const QString section = QStringLiteral("ToolTips");
    struct Case {
        TWizardMode Mode;
        int From, To;
        const char* Tip;
    };
    // A video skips the loading animation and the music page; the karaoke
    // tip is offered on the way back from the end animation too.
    const Case cases[] = {
        {TWizardMode::Video, 1, 3, "ShowAboutTitle"},
        {TWizardMode::Video, 5, 7, "ShowAboutPlaySet"},
        {TWizardMode::Video, 12, 14, "ShowAboutVideoMusic"},
        {TWizardMode::Exe, 12, 15, "ShowAboutKLOK"},
    };
    for (const Case& c : cases) {
        WriteRegInt(section, QString::fromLatin1(c.Tip), 0);
        ShownWizard w(c.Mode);
        w.form.Pages->Preview.ShowNotice = [](const QString&) {};
        // The sound tool the end page offers is declined.
        w.form.VideoPage->RunSoundSynthesisTool = [](const QStringList&, int, QString&) { return false; };
        for (int round = 1; round <= 4; ++round) {
            w.form.ShowPage(c.From);
            // A marker with a known value: entering the caption page has to write 0 over it. That
            // shows the entry code ran in video mode too, although the page before it was not the
            // loading animation.
            WriteRegInt(QString::fromLatin1(AppSection), QStringLiteral("BadDrive"), 1);
            w.form.ShowPage(c.To);
            EXPECT_EQ(ReadRegInt(section, QString::fromLatin1(c.Tip), -1), std::min(round, 3))
                << c.Tip << " round " << round;
            // The caption page is entered as from the loading animation page.
            if (c.To == 3) {
                EXPECT_EQ(ReadRegInt(QString::fromLatin1(AppSection), QStringLiteral("BadDrive"), -1), 0);
            }
        }
    }
    HideBalloonTip();
}

TEST(WizardPages, EnteringTheVideosPlaybackPageRefreshesItsLengthLine)
{
    ShownWizard w(TWizardMode::Video);
    QLabel* line = w.form.PlaybackPage->StaticText2;
    w.form.ShowPage(5);
    // The line is emptied first, so any text found after the playback page opens was written by
    // that change of page.
    line->setText(QString());
    w.form.ShowPage(7);
    EXPECT_TRUE(line->text().startsWith("Video length: ")) << line->text().toStdString();
    EXPECT_EQ(line->text(), w.form.VideoPage->StaticText1->text());
}

// The background page is entered twice, from the page before it and from the page after it. The
// first time brings the marker, the tip and the blinking button; the second time these have to
// stay away while the preview comes back.
TEST(WizardPages, BackFromTheVideosPlaybackPageOnlyRestartsTheBackgroundPreview)
{
    const QString app = QString::fromLatin1(AppSection);
    ShownWizard w(TWizardMode::Video);
    QPushButton* browse = w.pages().BitBtn18;
    // Forward from the start animation: the marker, the tip and the blink.
    w.form.ShowPage(4);
    WriteRegInt(app, QStringLiteral("BadDrive"), 1);
    ForgetLastBalloonControl();
    w.form.ShowPage(5);
    EXPECT_EQ(ReadRegInt(app, QStringLiteral("BadDrive"), -1), 0);
    EXPECT_TRUE(CurrentBalloonTipText().startsWith("Background supports AVI"));
    EXPECT_EQ(FlashingControl(), browse);
    // Steps the blinking by hand instead of waiting for a timer. Six toggles are the most it may
    // take, and the bound keeps a blink that does not end from hanging the test.
    for (int toggle = 0; toggle < 6 && FlashingControl(); ++toggle)
        StepFlashControl();
    ASSERT_EQ(FlashingControl(), nullptr);
    // Records whether the preview could run at all, so the second visit is compared with the first
    // and the test also holds on a machine without OpenGL.
    const bool previewed = w.pages().Preview.Running();

    // Back from the playback page: the preview again, nothing else.
    w.form.ShowPage(7);
    HideBalloonTip();
    ForgetLastBalloonControl();
    WriteRegInt(app, QStringLiteral("BadDrive"), 1);
    w.form.ShowPage(5);
    // The marker is still 1, so the work done on the way forward was not repeated.
    EXPECT_EQ(ReadRegInt(app, QStringLiteral("BadDrive"), -1), 1);
    EXPECT_EQ(CurrentBalloonTipText(), QString());
    EXPECT_EQ(FlashingControl(), nullptr);
    EXPECT_EQ(w.pages().Preview.Running(), previewed);
    HideBalloonTip();
}

TEST(WizardPreview, StartingForwardTakesTheEnginesLimitsForVideos)
{
    // Puts the global limit back when the test ends, also when it is skipped or fails halfway,
    // because the destructor runs on each way out.
    struct Restore {
        int Max = MaxVideoSize;
        ~Restore() { MaxVideoSize = Max; }
    } restore;
    ShownWizard w(TWizardMode::Video);
    struct Case {
        int From, To;
    };
    for (const Case c : {Case{3, 4}, Case{4, 5}, Case{15, 12}}) {
        w.form.ShowPage(c.From);
        // No real engine has a limit as small as 16, so finding another value afterwards proves
        // that the page took it over. The other two globals are put into a wrong state for the
        // same reason.
        MaxVideoSize = 16;
        w.form.OffscreenOutputAvailable = false;
        FFmpegOnError = nullptr;
        w.form.ShowPage(c.To);
        const TqzSlideClass* engine = w.pages().Preview.PreviewSlide.get();
        if (!engine || !w.pages().Preview.Running()) {
            GTEST_SKIP() << "no OpenGL here";
        }
        // The limit has to be the engine's own, whatever the machine offers; the check against
        // 2048 only rules out a meaningless value.
        EXPECT_EQ(MaxVideoSize, engine->MaxTexSize) << c.To;
        EXPECT_GE(MaxVideoSize, 2048) << c.To;
        EXPECT_TRUE(w.form.OffscreenOutputAvailable) << c.To;
        // The end animation page puts the wizard's converter callbacks back.
        if (c.To == 12) {
            // target() gives a pointer to the stored function pointer, or null if the callback is
            // empty or holds something of another type. Both levels are tested before it is
            // compared with the wizard's handler.
            auto* const* handler = FFmpegOnError.target<void (*)(const QString&)>();
            EXPECT_TRUE(handler && *handler == &TForm21::ShowFFmpegError);
        }
    }
    // A size above the screen is now refused only past the engine's limit.
    if (MaxVideoSize >= 3840) {
        // An empty text means that the size is accepted: 3840 x 2160 is larger than the 1920 x
        // 1080 screen but within the engine's limit.
        EXPECT_EQ(CheckVideoSizeSupported(QSize(3840, 2160), QSize(1920, 1080), MaxVideoSize), QString());
    }
}

TEST(WizardAnimationPages, LeavingTheEndPageForwardOffersTheSoundToolOrPointsAtGenerate)
{
    const QString folder = MakeTestDir("endleave") + QLatin1Char('/');
    ASSERT_NO_FATAL_FAILURE(WriteSilentWave(folder + "mixed.wav", 2));
    const QString question =
        "Do you want to use \"Sound synthesis tool\" making an album background music now?\r\n\r\n* Tip: Use sound "
        "synthesis tool can add multiple background music;\r\n\r\n       You can add video Embellishment's audio";
    struct Case {
        const char* Name;
        QString Music;          // the video page's music file
        MsgResult Answer;
        bool Asked, ToolRun;
    };
    // In the first row the music is named but the file was not made, so it counts as missing just
    // like the empty name. Only music that exists keeps the question away, and only Yes runs the
    // tool.
    const Case cases[] = {
        {"no music, Yes", folder + "none.mp3", MsgResult::Yes, true, true},
        {"no music, No", QString(), MsgResult::No, true, false},
        {"music set", folder + "mixed.wav", MsgResult::Yes, false, false},
    };
    for (const Case& c : cases) {
        TEnhancedDocument document;
        S settings;
        settings.ResetForMode(TWizardMode::Video);
        TForm21 form;
        form.SetModel(&document, &settings);
        form.Pages->Preview.ShowNotice = [](const QString&) {};
        settings.SetText(&S::Edit13, c.Music);
        settings.SetChecked(&S::CheckBox20, false);
        form.Pages->Binder.Refresh();
        int toolRuns = 0;
        // Takes the place of the sound tool: it hands back the finished music through its last
        // argument, and true says that the user completed it.
        form.VideoPage->RunSoundSynthesisTool = [&](const QStringList&, int, QString& music) {
            ++toolRuns;
            music = folder + "mixed.wav";
            return true;
        };
        ScriptedMessages messages;
        messages.Queue(c.Answer);
        form.ShowPage(12);
        form.NextButton(12)->click();
        EXPECT_EQ(form.CurrentPage(), 14) << c.Name;
        // Searches all the messages, since others may be shown on the way, and compares icon and
        // buttons too, so a similar notice is not taken for the question.
        const bool asked = std::any_of(messages.Shown.begin(), messages.Shown.end(), [&](const ShownMessage& m) {
            return m.Text == question && m.Icon == MsgIcon::Question && m.Buttons == MsgButtons::YesNo;
        });
        EXPECT_EQ(asked, c.Asked) << c.Name;
        EXPECT_EQ(toolRuns, c.ToolRun ? 1 : 0) << c.Name;
        if (c.ToolRun) {
            EXPECT_EQ(settings.Edit13, folder + "mixed.wav") << c.Name;
            EXPECT_TRUE(settings.CheckBox20) << c.Name;
            // The mixed file is 2 seconds long. Seeing 00:02 on the next page shows that the
            // result was stored and also measured again for the line about lengths.
            EXPECT_TRUE(form.VideoPage->StaticText1->text().contains("Audio length: 00:02")) << c.Name;
        }
    }

    // An EXE goes on to its generate page, whose button blinks.
    TEnhancedDocument document;
    S settings;
    TForm21 form;
    form.SetModel(&document, &settings);
    ScriptedMessages messages;
    // Fresh settings stand for an EXE album here, so the same button leads to page 13 and not to
    // 14, and no question about music comes up.
    form.ShowPage(12);
    form.NextButton(12)->click();
    EXPECT_EQ(form.CurrentPage(), 13);
    EXPECT_EQ(FlashingControl(), form.BitBtn55);
    for (int toggle = 0; toggle < 6 && FlashingControl(); ++toggle)
        StepFlashControl();
    EXPECT_EQ(FlashingControl(), nullptr);
    EXPECT_TRUE(messages.Shown.isEmpty());
}

TEST(WizardMusicPage, TheLyricsEditorOpensOnTheSelectedMusicAndItsLyrics)
{
    const QString folder = MakeTestDir("lyricedit") + QLatin1Char('/');
    ASSERT_NO_FATAL_FAILURE(WriteSilentWave(folder + "song.wav", 3));
    ASSERT_TRUE(WriteTestFile(folder + "song.lrc", "[00:01.00]First line\r\n[00:02.00]Second line\r\n"));
    MusicWizard w({MusicRowForFile(folder + "song.wav", folder + "song.lrc")});
    TEnhancedDocument& document = w.document;
    TWizardPages& pages = w.pages();
    w.form.ShowPage(6);
    QAction* c1 = pages.PopupMenu1->findChild<QAction*>("C1");
    ASSERT_TRUE(c1);
    EXPECT_EQ(c1->text(), "&Create or edit lyrics...");
    // The default entry is the one for adding lyrics, found by its object name, and not the
    // editor.
    EXPECT_EQ(pages.PopupMenu1->defaultAction()->objectName(), "N2");

    // The starting values of -1 cannot come from the editor, so a dialog that did not open is told
    // apart from one that opened empty.
    struct Seen {
        QString Music;
        int Rows = -1;
        int Length = -1;
    };
    // Queues what to do with the dialog, then triggers the command, because the command does not
    // return before the dialog closes. The handler reads the editor's fields while it is open and
    // rejects it.
    const auto openEditor = [&] {
        Seen seen;
        ScriptedDialogs dialogs;
        dialogs.Queue([&seen](QDialog& dialog) {
            auto& editor = dynamic_cast<TForm14&>(dialog);
            seen.Music = editor.Edit5->text();
            seen.Rows = editor.LRCLV->topLevelItemCount();
            seen.Length = editor.TB->maximum();
            dialog.reject();
        });
        c1->trigger();
        // An empty queue proves that the dialog was opened and the handler used.
        EXPECT_EQ(dialogs.Answers.size(), 0);
        return seen;
    };
    pages.ShowMusicList(0);
    Seen seen = openEditor();
    EXPECT_EQ(seen.Music, folder + "song.wav");
    EXPECT_EQ(seen.Rows, 2);
    // The bar counts in milliseconds, so a 3 second wave gives about 3000, with some room for how
    // the length is measured.
    EXPECT_NEAR(seen.Length, 3000, 100);
    // The list keeps its lyrics whatever the editor did.
    EXPECT_EQ(document.Lv2[0].Lyrics, folder + "song.lrc");

    // Without a selection the editor opens empty.
    pages.Lv2->clearSelection();
    seen = openEditor();
    EXPECT_EQ(seen.Music, QString());
    EXPECT_EQ(seen.Rows, 0);
}

TEST(WizardMusicPage, TheLyricsDialogKeepsItsLastSyncedLyricsForTheVideoPage)
{
    const QString folder = MakeTestDir("lyricdialog") + QLatin1Char('/');
    // The content is no real music. That is enough here, since the row is put into the document
    // directly and the lyrics commands do not play it.
    ASSERT_TRUE(WriteTestFile(folder + "song.mp3", "music bytes"));
    MusicWizard w({MusicRowForFile(folder + "song.mp3")});
    TEnhancedDocument& document = w.document;
    TForm21& form = w.form;
    TWizardPages& pages = w.pages();
    TWizardPageVideo& video = *form.VideoPage;
    QStringList musicStarts, videoStarts;
    QString musicAnswer, videoAnswer;
    // The two pages have separate hooks, so the test can see where each dialog would start and
    // thus what one page passes on to the other.
    pages.ChooseFile = [&](const QString& filter, const QString& start) {
        EXPECT_EQ(filter, "All supported formats (*.lrc;*.qzklok;*.ksc)|*.lrc;*.qzklok;*.ksc");
        musicStarts.append(start);
        return musicAnswer;
    };
    video.ChooseLyricsFile = [&](const QString&, const QString& start) {
        videoStarts.append(start);
        return videoAnswer;
    };
    QAction* n2 = pages.PopupMenu1->findChild<QAction*>("N2");
    form.ShowPage(6);
    pages.ShowMusicList(0);

    // A name typed without an extension is taken for synced lyrics.
    musicAnswer = folder + "words";
    n2->trigger();
    EXPECT_EQ(document.Lv2[0].Lyrics, folder + "words.lrc");
    // The same dialog opens on it again, and on the video page.
    musicAnswer.clear();
    n2->trigger();
    EXPECT_EQ(musicStarts.last(), folder + "words.lrc");
    video.Edit14->setText(folder + "elsewhere/old.lrc");
    videoAnswer = folder + "chosen.qzklok";
    // The video page has to accept the file, so a valid though empty lyrics file is written and
    // not just a name.
    ASSERT_TRUE(SaveKLOKFile(TqzKLOKRcd(), videoAnswer));
    video.BitBtn69->click();
    ASSERT_EQ(videoStarts.size(), 1);
    // The name kept from the music page wins over the path already in the video page's own field.
    EXPECT_EQ(videoStarts[0], folder + "words.lrc");
    EXPECT_EQ(video.Edit14->text(), folder + "chosen.qzklok");
    EXPECT_TRUE(video.Ck30->isChecked());
    // A choice clears the name the dialog kept.
    videoAnswer.clear();
    video.BitBtn69->click();
    const QString lyricsFolder = QFileInfo(folder + "chosen.qzklok").absolutePath();
    EXPECT_EQ(videoStarts.last(), lyricsFolder);
    // The dialog was cancelled with an empty answer, and the lyrics chosen before have to stay in
    // the field.
    EXPECT_EQ(video.Edit14->text(), folder + "chosen.qzklok");

    // Karaoke lyrics are not preselected.
    musicAnswer = folder + "words.qzklok";
    n2->trigger();
    EXPECT_EQ(document.Lv2[0].Lyrics, folder + "words.qzklok");
    video.BitBtn69->click();
    // A karaoke file chosen on the music page is stored for its music but not passed on, so the
    // video page starts in the folder of its own lyrics again.
    EXPECT_EQ(videoStarts.last(), lyricsFolder);
}

TEST(WizardMusicPage, ASpokenTipOnTheWayOnKeepsTheMusicTheUserListensTo)
{
    const QString folder = MakeTestDir("tipmusic") + QLatin1Char('/');
    ASSERT_NO_FATAL_FAILURE(WriteSilentWave(folder + "song.wav", 5));
    // The playback page's spoken tip, beside the program as it ships it.
    const QString tips = ProgramFolder() + QStringLiteral("soundtip/");
    const QString tip = tips + QStringLiteral("010.mp3");
    // Remembers whether the tip was there already. A tip that belongs to the program is used as it
    // is and is neither overwritten nor deleted.
    const bool ownTip = !QFileInfo::exists(tip);
    if (ownTip) {
        ASSERT_TRUE(QDir().mkpath(tips));
        ASSERT_NO_FATAL_FAILURE(WriteSilentWave(tip, 1));
    }
    struct RemoveTip {
        QString File;
        ~RemoveTip()
        {
            // An empty name means that the test made no file, and nothing is cleaned up.
            if (!File.isEmpty()) {
                QFile::remove(File);
                // rmdir removes a folder only when it is empty, so one that holds other tips is
                // left in place.
                QDir().rmdir(QFileInfo(File).absolutePath());
            }
        }
    } removeTip{ownTip ? tip : QString()};
    const bool savedUse = UseSoundTip;
    UseSoundTip = true;
    // Both counters are set to zero so that the tip is due. With either one used up by earlier
    // runs the page would open in silence and the test would prove nothing.
    WriteRegInt(QString::fromLatin1(AppSection), QStringLiteral("PlaySoundTiping"), 0);
    WriteRegInt(QStringLiteral("ToolTips"), QStringLiteral("ShowAboutPlaySet"), 0);

    MusicWizard w({MusicRowForFile(folder + "song.wav")});
    TForm21& form = w.form;
    TWizardPages& pages = w.pages();
    form.ShowPage(6);
    pages.ShowMusicList(0);
    ScriptedMessages messages;
    pages.Button10Click();
    if (!AudioOutput::HasOutputDevice()) {
        // Listen refuses without a sound device; the player is opened as it
        // would have opened it.
        ASSERT_TRUE(pages.MusicPlayer->Open(folder + "song.wav"));
        pages.Button10Tag = 1;
    }
    ASSERT_TRUE(pages.MusicPlayer->Opened());
    form.NextButton(6)->click();
    ASSERT_EQ(form.CurrentPage(), 7);
    // The counter went from 0 to 1, so the tip really was offered. Without this the checks on the
    // player below would also pass if no tip had come up.
    EXPECT_EQ(ReadRegInt(QStringLiteral("ToolTips"), QStringLiteral("ShowAboutPlaySet"), 0), 1);
    EXPECT_TRUE(pages.MusicPlayer->Opened());
    // The player has to be open on the same file, not merely open: a tip spoken through this
    // player would have put its own file in its place.
    EXPECT_EQ(pages.MusicPlayer->FileName(), folder + "song.wav");
    EXPECT_EQ(pages.Button10Tag, 1);
    UseSoundTip = savedUse;
}
