// The wizard's live previews in a real window (run under a virtual X server
// with the xcb platform): each page's engine draws into the window target in
// its preview panel, and the frames are read back from that target.
#include "wizard/WizardPages.h"

#include "album/AlbumModel.h"
#include "enhanced/EnhancedDocument.h"
#include "wizard/TForm21.h"
#include "enhanced/WizardSettings.h"
#include "gl/GlTarget.h"
#include "gl/qzSlideClass.h"
#include "media/QzvVideo.h"
#include "platform/BmpStream.h"
#include "platform/MessageBox.h"
#include "tests/TestSupport.h"
#include "tests/enhanced/AlbumPhotoFixtures.h"
#include "tests/gl/GlTestSupport.h"
#include "tools/SceneFileWriter.h"

#include <QComboBox>
#include <QCheckBox>
#include <QDir>
#include <QGuiApplication>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using S = TWizardSettings;

// Colours are compared as Bgr values by PixelNear, so a TColor has to be taken apart into blue,
// green, red order first.
Bgr BgrOf(TColor c)
{
    return {ColorBlue(c), ColorGreen(c), ColorRed(c)};
}

// Members are destroyed in reverse order, so the form, which is handed pointers to the document
// and the settings, goes before both of them. Keep the form declared after them.
struct WindowWizard {
    TEnhancedDocument document;
    S settings;
    TForm21 form;
    ScriptedMessages messages;
    explicit WindowWizard(TWizardMode mode = TWizardMode::Exe)
    {
        // The defaults of the mode are in place before the form gets the settings, so a test
        // changes only the few values it is about.
        settings.ResetForMode(mode);
        form.SetModel(&document, &settings);
        // Freezing the clock before the window is shown gives time-dependent drawing a known
        // start. The video test counts its frame times from this 1000.
        form.Pages->Preview.Clock.Freeze(1000);
        form.show();
        // A fatal ASSERT cannot be used in a constructor, so a window that fails to appear is
        // recorded here and the test body still runs.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&form, WaitLimitMs));
    }
    // One preview step, read back through the window target.
    Bitmap Step()
    {
        // The frame stays empty when no preview runs, which is why the tests check IsEmpty before
        // they look at pixels.
        TWizardPreview& preview = form.Pages->Preview;
        Bitmap frame;
        if (!preview.Running())
            return frame;
        // The hook holds references to locals of this call. It is therefore set for a single tick
        // and cleared before the return; left in place, a later tick would write through dead
        // references.
        preview.OnFrame = [&] { preview.Target()->ReadFrameBGR(frame); };
        preview.Timer1Timer();
        preview.OnFrame = nullptr;
        return frame;
    }
};

// The number of colour changes along row y (channels further apart than 60).
int ChangesAlongRow(const Bitmap& frame, int y)
{
    // Each pixel is compared with its left neighbour and not with the start of a run, so a slow
    // gradient counts as no change. An edge blurred over one middle pixel, such as 255, 128, 0,
    // counts twice, since both steps exceed 60.
    int changes = 0;
    Bgr last = PixelAt(frame, 0, y);
    for (int x = 1; x < frame.Width(); ++x) {
        const Bgr p = PixelAt(frame, x, y);
        if (std::abs(p.B - last.B) > 60 || std::abs(p.G - last.G) > 60 || std::abs(p.R - last.R) > 60)
            ++changes;
        last = p;
    }
    return changes;
}

} // namespace

TEST(WizardPreviewWindow, LoadingAnimationShowsItsColourAndPicture)
{
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    const QString folder = MakeTestDir("loading-window") + QLatin1Char('/');
    WindowWizard w;
    w.settings.SetColor(&S::CorBox2, WizardColors::Blue);
    // This test writes no such file, so the page has a path but no picture, and the colour alone
    // is expected.
    w.settings.SetText(&S::Edit2, folder + "none.gif");
    w.form.ShowPage(1);
    w.form.NextPageClick();
    ASSERT_EQ(w.form.CurrentPage(), 2);
    TWizardPreview& preview = w.form.Pages->Preview;
    // The engine's own error text goes into the failure message; the null check is needed because
    // the slide may not exist when the preview did not start.
    ASSERT_TRUE(preview.Running()) << (preview.PreviewSlide ? preview.PreviewSlide->ErrorText.toStdString() : "");
    EXPECT_TRUE(preview.Timer1->isActive());
    EXPECT_TRUE(w.messages.Shown.isEmpty());
    // The sample points below rest on this size: 641 / 2 is 320 and 225 / 2 is 112, the middle of
    // the panel.
    EXPECT_EQ(preview.Target()->Width(), 641);
    EXPECT_EQ(preview.Target()->Height(), 225);
    Bitmap frame = w.Step();
    ASSERT_FALSE(frame.IsEmpty());
    EXPECT_TRUE(PixelNear(frame, 320, 112, Blue, 8));
    EXPECT_TRUE(PixelNear(frame, 3, 3, Blue, 8));

    // A picture is shown at its own size, centred, on the colour.
    ASSERT_TRUE(SaveBmpFile(Bitmap::Filled(40, 40, PixelFormat::pf24bit, 255), folder + "white.bmp"));
    w.settings.SetText(&S::Edit2, folder + "white.bmp");
    w.form.Pages->CorBox2Change();
    frame = w.Step();
    // A 40 x 40 picture centred on (320, 112) covers about x 300 to 340 and y 92 to 132. The two
    // blue points lie outside that area, so a stretched picture would fail here.
    EXPECT_TRUE(PixelNear(frame, 320, 112, White, 8));
    EXPECT_TRUE(PixelNear(frame, 320, 60, Blue, 8));
    EXPECT_TRUE(PixelNear(frame, 200, 112, Blue, 8));

    // Leaving the page releases the engine.
    w.form.NextPageClick();
    // The preview object itself lives on with the form; what must be gone is its slide, and with
    // it the timer that would draw into it.
    EXPECT_EQ(preview.PreviewSlide, nullptr);
    EXPECT_FALSE(preview.Timer1->isActive());
}

TEST(WizardPreviewWindow, GradientCornersFollowTheKind)
{
    WindowWizard w;
    w.settings.SetChecked(&S::Ck11, true);
    w.form.ShowPage(4);
    w.form.ShowPage(5);
    TWizardPreview& preview = w.form.Pages->Preview;
    ASSERT_TRUE(preview.Running());
    // Mesa's software renderer: GPU scaling is switched off without a word.
    if (IsSoftwareRenderer(preview.PreviewSlide->RendererName)) {
        EXPECT_FALSE(w.settings.CheckBox39);
        EXPECT_FALSE(w.settings.CheckBox39Enabled);
    }
    EXPECT_TRUE(w.messages.Shown.isEmpty());
    // The expected corner colours for one index of the combo box. Kind 0 runs from left to right,
    // kind 1 from top to bottom, and kind 2 gives each corner its own colour.
    struct Case {
        int Kind;
        TColor TopLeft, TopRight, BottomLeft, BottomRight;
    };
    namespace C = WizardColors;
    // The vertex kind starts from black and red (the model's swap).
    const Case cases[] = {{0, C::Red, C::Yellow, C::Red, C::Yellow},
                          {1, C::Red, C::Red, C::Yellow, C::Yellow},
                          {2, C::Black, C::Red, C::Blue, C::Green}};
    for (const Case& c : cases) {
        // A combo box signals a change only when its index really changes. If index 0 is already
        // selected, the first case checks what opening the page has set up.
        w.form.findChild<QComboBox*>("Cb4")->setCurrentIndex(c.Kind);
        EXPECT_EQ(preview.PreviewSlide->BackType, 1);
        const Bitmap frame = w.Step();
        ASSERT_FALSE(frame.IsEmpty());
        // One pixel in from the last column and row, matching the 1 used at the left and top. The
        // tolerance of 24 allows for the gradient having moved on a little there.
        const int r = frame.Width() - 2, b = frame.Height() - 2;
        EXPECT_TRUE(PixelNear(frame, 1, 1, BgrOf(c.TopLeft), 24)) << c.Kind;
        EXPECT_TRUE(PixelNear(frame, r, 1, BgrOf(c.TopRight), 24)) << c.Kind;
        EXPECT_TRUE(PixelNear(frame, 1, b, BgrOf(c.BottomLeft), 24)) << c.Kind;
        EXPECT_TRUE(PixelNear(frame, r, b, BgrOf(c.BottomRight), 24)) << c.Kind;
    }
    // Drifting colours are type 2.
    w.form.findChild<QCheckBox*>("Ck10")->click();
    EXPECT_EQ(preview.PreviewSlide->BackType, 2);
}

TEST(WizardPreviewWindow, PicturesAreStretchedOrTiled)
{
    const QString folder = MakeTestDir("tile-window") + QLatin1Char('/');
    ASSERT_TRUE(SaveBmpFile(QuadrantsBitmap(32, 32), folder + "quarters.bmp"));
    WindowWizard w;
    w.settings.SetText(&S::Edit4, folder + "quarters.bmp");
    w.settings.SetChecked(&S::Ck12, true);
    w.form.ShowPage(4);
    w.form.ShowPage(5);
    TWizardPreview& preview = w.form.Pages->Preview;
    ASSERT_TRUE(preview.Running());

    w.form.findChild<QComboBox*>("ComboBox1")->setCurrentIndex(1);  // "Stretch"
    EXPECT_EQ(preview.PreviewSlide->BackType, 4);
    Bitmap frame = w.Step();
    ASSERT_FALSE(frame.IsEmpty());
    const int W = frame.Width(), H = frame.Height();
    // The quarter points are the middles of the four quadrants, far from the edges where scaling
    // may blend colours.
    EXPECT_TRUE(PixelNear(frame, W / 4, H / 4, Red, 12));
    EXPECT_TRUE(PixelNear(frame, 3 * W / 4, H / 4, Green, 12));
    EXPECT_TRUE(PixelNear(frame, W / 4, 3 * H / 4, Blue, 12));
    EXPECT_TRUE(PixelNear(frame, 3 * W / 4, 3 * H / 4, White, 12));
    // One change, red to green, proves that a single copy spans the whole width.
    EXPECT_EQ(ChangesAlongRow(frame, H / 4), 1);

    // For a width of 640 the bound below is 640 / 16 - 2 = 38 changes, against one when stretched.
    // The 2 leaves room for tiles cut off at the borders.
    w.form.findChild<QComboBox*>("ComboBox1")->setCurrentIndex(2);  // "Tile"
    EXPECT_EQ(preview.PreviewSlide->BackType, 5);
    frame = w.Step();
    // Tiles of 32 pixels across the view: a change every 16 pixels.
    EXPECT_GE(ChangesAlongRow(frame, H / 4), W / 16 - 2);
}

TEST(WizardPreviewWindow, AVideoBackgroundAdvancesWithTheClock)
{
    const QString folder = MakeTestDir("qzv-window") + QLatin1Char('/');
    const QString video = folder + "colours.qzv";
    {
        // The inner block destroys the writer before the preview opens the same file.
        TqzZipVideo writer;
        ASSERT_TRUE(writer.CreateVideo(video, 64, 48, 10, false));
        for (TColor c : {WizardColors::Red, RgbColor(0, 255, 0), WizardColors::Blue}) {
            Bitmap frame = Bitmap::Filled(64, 48, PixelFormat::pf24bit, 0);
            for (int y = 0; y < 48; ++y)
                for (int x = 0; x < 64; ++x) {
                    // Pixels are three bytes in blue, green, red order, and each row is looked up
                    // by ScanLine because rows may be padded.
                    std::uint8_t* p = frame.ScanLine(y) + x * 3;
                    p[0] = static_cast<std::uint8_t>(ColorBlue(c));
                    p[1] = static_cast<std::uint8_t>(ColorGreen(c));
                    p[2] = static_cast<std::uint8_t>(ColorRed(c));
                }
            ASSERT_TRUE(writer.AddFrame(frame, 95));
        }
        ASSERT_TRUE(writer.FinishVideo(NoStop));
    }
    WindowWizard w;
    w.settings.ChooseBackgroundFile(video);
    EXPECT_EQ(w.settings.ComboBox1.ItemIndex, 1);  // videos are stretched
    w.form.ShowPage(4);
    w.form.ShowPage(5);
    TWizardPreview& preview = w.form.Pages->Preview;
    ASSERT_TRUE(preview.Running());
    ASSERT_TRUE(preview.PreviewVideoOpen);
    struct Step {
        int Ms;
        Bgr Colour;
    };
    // 10 frames a second, each frame due from half a frame before its time;
    // a frame decoded during one step is shown by the next.
    for (const Step& s : {Step{1000, Red}, {1120, Green}, {1220, Blue}}) {
        // Counted from 1000, 120 ms lies between 50, where the second frame falls due, and 150,
        // where the third does, so green is expected. At 220 ms the third frame, blue, is due.
        preview.Clock.Freeze(s.Ms);
        // This step's picture is dropped: it may still show the previous frame while the new one
        // is decoded.
        w.Step();
        const Bitmap frame = w.Step();
        ASSERT_FALSE(frame.IsEmpty());
        EXPECT_TRUE(PixelNear(frame, frame.Width() / 2, frame.Height() / 2, s.Colour, 40)) << s.Ms;
    }
    // The same file chosen again is not opened anew.
    const int frameBefore = preview.PreviewVideo.LastFrame;
    w.form.Pages->CorBox4Click();
    EXPECT_TRUE(preview.PreviewVideoOpen);
    // An unchanged frame number shows that the playing position was kept.
    EXPECT_EQ(preview.PreviewVideo.LastFrame, frameBefore);
}

TEST(WizardPreviewWindow, AStartSceneShowsTheChosenPhotoInItsSlot)
{
    // An album of a red and a blue photo.
    const auto savedPhotos = Photos;
    // The album list and its count are globals shared with other tests. They are saved together
    // and have to agree while changed: two photos, count 2.
    const int savedCount = PhotoCount;
    Photos.clear();
    Photos.push_back(SolidAlbumPhoto(64, 64, Qt::red, QStringLiteral("red")));
    Photos.push_back(SolidAlbumPhoto(64, 64, Qt::blue, QStringLiteral("blue")));
    PhotoCount = 2;

    // A start scene whose one photo slot fills the middle of the view.
    const QString program = MakeTestDir("start-scene") + QLatin1Char('/');
    const QString scenes = program + "Start animation/Additional scenes/";
    ASSERT_TRUE(QDir().mkpath(scenes));
    // The engine looks from (0, 20, 120) at (0, 30, 0).
    TSceneFileSpec spec = NewSceneSpec(60000);
    TSceneObjectSpec slot = NewObjectSpec("photo@1x1");
    // With culling off, the square is visible whichever way its corners run as seen from the
    // camera.
    slot.Record.CullFace = 0;
    // The scene writer emits texture coordinates, source kind and image bytes only for textured
    // objects; without this flag the photo slot would be missing from the file.
    slot.Record.Textured = 1;
    slot.SourceKind = 1000;  // photo slot 1
    slot.ImageBytes = "x";
    // The square spans x -80 to 80 and y -40 to 100 at z 0. Its centre is (0, 30), the point
    // looked at, so the middle of the frame falls on the photo.
    AddSquare(slot, -80, -40, 80, 100);
    spec.Objects.push_back(slot);
    ASSERT_TRUE(WriteTestFile(scenes + "slot.qz3ds", WriteSceneFile(spec)));
    ASSERT_TRUE(WriteTestFile(scenes + "Slot.addscene", "[Info]\r\nFile=slot.qz3ds\r\n"));

    {
        // The block ends the wizard before the album globals are put back, so no preview is alive
        // while the photos change.
        WindowWizard w;
        TWizardPages& pages = *w.form.Pages;
        // The folder has to be set before the list is rebuilt, as the test's scene is to be found
        // beneath it.
        pages.ProgramFolder = program;
        pages.UpdatePTPW3DList();
        w.form.ShowPage(3);
        w.form.ShowPage(4);
        TWizardPreview& preview = pages.Preview;
        ASSERT_TRUE(preview.Running());
        const QList<QListWidgetItem*> items = pages.ListBox1->findItems("Slot", Qt::MatchExactly);
        ASSERT_EQ(items.size(), 1);
        pages.ListBox1->setCurrentItem(items.front());
        ASSERT_NE(preview.PreviewSlide->OpeningScene, nullptr);
        EXPECT_TRUE(pages.BitBtn84->isEnabled()) << "the scene offers a photo slot";

        // Unchosen, slot 1 shows photo 1.
        Bitmap frame = w.Step();
        ASSERT_FALSE(frame.IsEmpty());
        const int cx = frame.Width() / 2, cy = frame.Height() / 2;
        EXPECT_TRUE(PixelNear(frame, cx, cy, Red, 24)) << frame.Width() << "x" << frame.Height();

        // The user's choice for the slot: photo 2.
        TAddSceneRcd& record = w.document.PTAddScene;
        // Index 0 stands for slot 1, and PhotoID also counts from 0, so the value 1 means the
        // second, blue photo.
        record._3DPhotoSet[0] = 1;
        record.PhotoID[0] = 1;
        pages.refPTDHAddScene();
        frame = w.Step();
        ASSERT_FALSE(frame.IsEmpty());
        EXPECT_TRUE(PixelNear(frame, cx, cy, Blue, 24));
        // The test does not set this count itself; it must come from the refresh.
        EXPECT_EQ(record._3DPhotoSetCnt, 1);
    }
    Photos = savedPhotos;
    PhotoCount = savedCount;
}
