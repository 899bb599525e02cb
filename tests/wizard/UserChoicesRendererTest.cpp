// Choices of the enhanced wizard that the album renderer draws, made where
// the user makes them and read from the package the player draws: the
// background style, the start animation's "Stretch" and the texts of a 3D
// scene layer.
#include "tests/enhanced/UserPathFixture.h"

#include "enhanced/SprinkleEditing.h"
#include "wizard/WizardPageSprinkles.h"
#include "tests/gl/GlTestSupport.h"
#include "tests/dialogs/SceneFixtures.h"

#include <QImage>

#include <functional>

using UserChoicesReachTheOutput = UserPathTest;

namespace {

constexpr Bgr Magenta{255, 0, 255};
constexpr Bgr Cyan{255, 255, 0};

// A picture file of one colour.
QString OneColourPicture(const QString& path, int w, int h, const QColor& colour)
{
    QImage image(w, h, QImage::Format_RGB888);
    image.fill(colour);
    EXPECT_TRUE(image.save(path, "BMP"));
    return path;
}

// A 320 x 240 window whose photos take the middle half, on black, with no
// loading picture and no start animation.
void SmallWindowOnBlack(TWizardSettings& settings)
{
    settings.Rb6 = false;
    settings.Rb7 = true;
    settings.SpinEdit1 = 320;
    settings.SpinEdit2 = 240;
    settings.SpinEdit3 = 50;        // the photo area leaves the corners to the background
    settings.CorBox4 = RgbColor(0, 0, 0);
    settings.CK8 = false;
    settings.Ck7 = false;           // no loading picture
}

}  // namespace

TEST_F(UserChoicesReachTheOutput, PackagePlaysTheChoices)
{
    struct Case {
        const char* Name;
        // Sets the choice on the wizard as the user does, after OpenWizard.
        std::function<void()> Choose;
        int Frame;   // at 25 frames a second
        std::function<void(const Bitmap&)> Check;
    };
    // Without a start animation photo 0 stands in the middle from 0.5 s to 1.5 s.
    const Case cases[] = {
        {"background picture in the middle, normal style",
         [this] {
             settings.Ck12 = true;
             settings.Edit4 = OneColourPicture(dir + "/cyan.bmp", 40, 30, QColor(0, 255, 255));
             settings.ComboBox1.ItemIndex = 0;
             settings.ComboBox26.ItemIndex = 0;
         },
         25,
         [](const Bitmap& f) {
             EXPECT_TRUE(PixelNear(f, 3, 3, Black, 30)) << "the corner keeps the background colour";
             EXPECT_TRUE(PixelNear(f, f.Width() - 4, f.Height() - 4, Black, 30));
         }},
        {"background style \"Extensible Style 2\"",
         [this] {
             settings.Ck12 = true;
             settings.Edit4 = OneColourPicture(dir + "/cyan.bmp", 40, 30, QColor(0, 255, 255));
             settings.ComboBox1.ItemIndex = 0;
             settings.ComboBox26.ItemIndex = 2;
         },
         25,
         [](const Bitmap& f) {
             EXPECT_TRUE(PixelNear(f, 3, 3, Cyan, 40)) << "the picture's shape fills the window";
             EXPECT_TRUE(PixelNear(f, f.Width() - 4, f.Height() - 4, Cyan, 40));
         }},
        {"start animation at its own size",
         [this] {
             settings.CK8 = true;
             settings.CorBox3 = RgbColor(0, 0, 0);
             settings.Edit3 = OneColourGif(dir + "/start.gif", 32, 24, "magenta");
             settings.Ck9 = false;
         },
         12,
         [](const Bitmap& f) {
             EXPECT_TRUE(PixelNear(f, f.Width() / 2, f.Height() / 2, Magenta, 90)) << "the GIF's magenta";
             EXPECT_TRUE(PixelNear(f, 3, 3, Black, 30));
         }},
        {"start animation stretched",
         [this] {
             settings.CK8 = true;
             settings.CorBox3 = RgbColor(0, 0, 0);
             settings.Edit3 = OneColourGif(dir + "/start.gif", 32, 24, "magenta");
             settings.Ck9 = true;
         },
         12,
         [](const Bitmap& f) {
             const Bgr clip = PixelAt(f, f.Width() / 2, f.Height() / 2);
             EXPECT_TRUE(PixelNear(f, f.Width() / 2, f.Height() / 2, Magenta, 90)) << "the GIF's magenta";
             EXPECT_TRUE(PixelNear(f, 3, 3, clip, 30)) << "the clip covers the window";
             EXPECT_TRUE(PixelNear(f, f.Width() - 4, f.Height() - 4, clip, 30));
         }},
        {"3D scene layer with a text changed to magenta \"WWW\"",
         [this] {
             const QString scene = OneTextScene(dir + "/caption.qz3ds");
             form->SprinklePage->RunSprinkleDialog = [scene](const TSprinkleDialogSetup&,
                                                               TSprinkleDialogResult& r) {
                 // What the step wizard leaves after its text dialog's OK.
                 r.MediaCaption = scene;
                 r.CCB = 0;                      // centred
                 r.Cb1 = 0;                      // when playing starts
                 r.Cb2 = TSprinkleDialogResult::TimingCustomIndex;
                 r.SpinEdit2 = QStringLiteral("60");
                 TSceneTextLine& line = r.SceneTexts[0];
                 line.FontName = QStringLiteral("Sans");
                 line.Style = 1;
                 line.Color = RgbColor(255, 0, 255);
                 line.Text = QStringLiteral("WWW");
                 line.ReSet = 1;
                 line.Depth = 0.2f;
                 return true;
             };
             ScriptedMessages quiet;
             form->SprinklePage->BitBtn58Click(TWizardPageSprinkles::Sender::StepByStep);
             ASSERT_EQ(doc.SprinkleCount(), 1) << (quiet.Shown.isEmpty() ? "" : quiet.Shown[0].Text.toStdString());
         },
         25,
         [](const Bitmap& f) {
             EXPECT_GT(CountNear(f, Magenta, 80), 40) << "the layer's text in its colour";
             EXPECT_EQ(CountNear(f, White, 30), 0) << "none of the scene's own white text";
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        OpenWizard(TWizardMode::Exe, 3, 320, 240, 1);
        SmallWindowOnBlack(settings);
        c.Choose();
        const QString package = GenerateProgram();
        ASSERT_FALSE(package.isEmpty()) << messages.join(" / ").toStdString();
        const Bitmap frame = RenderPackageFrame(package, c.Frame);
        ASSERT_FALSE(frame.IsEmpty());
        c.Check(frame);
    }
}

// The anaglyph box ticked in the wizard is the anaglyph the player draws: the
// colour channels of the second eye's pass stand apart from the others at the
// photo's edges, and only those.
TEST_F(UserChoicesReachTheOutput, PackagePlaysTheAnaglyphTicked)
{
    struct Case {
        bool TWizardSettings::* Box;
        const char* Name;
        bool RedApart, GreenApart, BlueApart;   // the channel of the second pass
    };
    const Case cases[] = {
        {&TWizardSettings::ChkBlue3D, "red-blue", true, false, false},
        {&TWizardSettings::ChkGreen3D, "red-green", false, true, false},
        {&TWizardSettings::ChkYellow3D, "yellow-blue", false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        OpenWizard(TWizardMode::Exe, 3, 320, 240, 1);
        SmallWindowOnBlack(settings);
        settings.Ck12 = false;
        settings.SetChecked(c.Box, true, true);
        const QString package = GenerateProgram();
        ASSERT_FALSE(package.isEmpty()) << messages.join(" / ").toStdString();
        const Bitmap frame = RenderPackageFrame(package, 25);
        ASSERT_FALSE(frame.IsEmpty());
        // Where each channel first rises from the black background along the
        // middle row: the photo's left edge as each eye's pass drew it.
        const int y = frame.Height() / 2;
        const auto edge = [&](int Bgr::* channel) {
            for (int x = 0; x < frame.Width(); ++x)
                if (PixelAt(frame, x, y).*channel > 12)
                    return x;
            return -1;
        };
        const int edges[] = {edge(&Bgr::R), edge(&Bgr::G), edge(&Bgr::B)};
        const bool apart[] = {c.RedApart, c.GreenApart, c.BlueApart};
        int together = -1, second = -1;
        for (int k = 0; k < 3; ++k) {
            ASSERT_GE(edges[k], 0) << "channel " << k << " never rises";
            (apart[k] ? second : together) = edges[k];
        }
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(edges[k], apart[k] ? second : together) << "channel " << k;
        EXPECT_GE(std::abs(second - together), 2) << "the second eye's channel stands apart";
    }
}
