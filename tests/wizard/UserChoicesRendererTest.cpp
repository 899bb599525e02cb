// Choices of the enhanced wizard that the album renderer draws, made where
// the user makes them and read from the package the player draws: the
// background style, the start animation's "Stretch" and the texts of a 3D
// scene layer.
#include "tests/enhanced/UserPathFixture.h"

#include "dialogs/TForm37.h"
#include "dialogs/TForm53.h"
#include "dialogs/TForm93.h"
#include "enhanced/SprinkleEditing.h"
#include "gl/EglOffscreenTarget.h"
#include "gl/SceneGL.h"
#include "gl/qzSlideClass.h"
#include "wizard/WizardPagePlayback.h"
#include "wizard/WizardPageSprinkles.h"
#include "tests/gl/GlTestSupport.h"
#include "tests/dialogs/SceneFixtures.h"

#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTreeWidget>
#include <QPointF>

#include <cmath>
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

// The user picks item index of a combo box from its list.
void Choose(QComboBox* box, int index)
{
    box->setCurrentIndex(index);
    emit box->activated(index);
}

// An album photo of 320 x 240 whose corners tell its orientation: red top
// left, blue top right, green bottom left, yellow bottom right.
TPhotoHeader1 CornersPhoto()
{
    QImage picture(320, 240, QImage::Format_RGB888);
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 320; ++x)
            picture.setPixel(x, y, y < 120 ? (x < 160 ? qRgb(255, 0, 0) : qRgb(0, 0, 255))
                                           : (x < 160 ? qRgb(0, 255, 0) : qRgb(255, 255, 0)));
    return JpegAlbumPhoto(Bitmap::FromQImage(picture, PixelFormat::pf24bit), QStringLiteral("Corners"));
}

// The same corners on a photo of shownWidth x
// shownHeight that a camera stored sideways, tagged with EXIF orientation 6.
TPhotoHeader1 TurnedCornersPhoto(int shownWidth, int shownHeight)
{
    TPhotoHeader1 photo;
    photo.Name.Set(QStringLiteral("Turned corners"));
    photo.Photo = MakeQuadrantTestJpeg(shownWidth, shownHeight, 6);
    EXPECT_FALSE(photo.Photo.isEmpty());
    photo.Width = shownHeight;
    photo.Height = shownWidth;
    return photo;
}

// What a frame shows of the text-and-photo scene, from the pixels that stand
// apart from the background: the text's white pixels and their centre, and
// the centres of the photo's red, blue and green corners.
struct TSceneSeen {
    int Lit = 0;
    QPointF Text, Red, Blue, Green;
    int RedCount = 0, BlueCount = 0, GreenCount = 0;
};

TSceneSeen SeeScene(const Bitmap& frame, const Bitmap& background)
{
    TSceneSeen seen;
    QPointF red, blue, green;
    for (int y = 0; y < frame.Height(); ++y)
        for (int x = 0; x < frame.Width(); ++x) {
            const Bgr c = PixelAt(frame, x, y), b = PixelAt(background, x, y);
            if (std::abs(c.R - b.R) < 60 && std::abs(c.G - b.G) < 60 && std::abs(c.B - b.B) < 60)
                continue;
            const QPointF at(x, y);
            if (c.R > 190 && c.G > 190 && c.B > 190) {
                ++seen.Lit;
                seen.Text += at;
            } else if (c.R > 150 && c.G < 100 && c.B < 100) {
                ++seen.RedCount;
                red += at;
            } else if (c.B > 150 && c.R < 100 && c.G < 100) {
                ++seen.BlueCount;
                blue += at;
            } else if (c.G > 150 && c.R < 100 && c.B < 100) {
                ++seen.GreenCount;
                green += at;
            }
        }
    seen.Text = seen.Lit > 0 ? seen.Text / seen.Lit : QPointF(-1, -1);
    seen.Red = seen.RedCount > 0 ? red / seen.RedCount : QPointF(-1, -1);
    seen.Blue = seen.BlueCount > 0 ? blue / seen.BlueCount : QPointF(-1, -1);
    seen.Green = seen.GreenCount > 0 ? green / seen.GreenCount : QPointF(-1, -1);
    return seen;
}

std::string Describe(const TSceneSeen& s)
{
    auto point = [](QPointF p) { return "(" + std::to_string(p.x()) + ", " + std::to_string(p.y()) + ")"; };
    return "lit " + std::to_string(s.Lit) + " at " + point(s.Text) + ", red " + std::to_string(s.RedCount) + " at " +
           point(s.Red) + ", blue " + std::to_string(s.BlueCount) + " at " + point(s.Blue) + ", green " +
           std::to_string(s.GreenCount) + " at " + point(s.Green);
}

// A 320 x 240 frame on black showing the corners photo upright: red at its
// top left, blue right of it, green below it.
void ExpectCornersUpright(const Bitmap& frame)
{
    ASSERT_EQ(frame.Width(), 320);
    ASSERT_EQ(frame.Height(), 240);
    Bitmap black(320, 240, PixelFormat::pf24bit);
    black.Fill(RgbColor(0, 0, 0));
    const TSceneSeen seen = SeeScene(frame, black);
    ASSERT_GT(seen.RedCount, 10) << Describe(seen);
    ASSERT_GT(seen.BlueCount, 10) << Describe(seen);
    ASSERT_GT(seen.GreenCount, 10) << Describe(seen);
    EXPECT_LT(seen.Red.x() + 5, seen.Blue.x()) << "red stands left of blue: " << Describe(seen);
    EXPECT_NEAR(seen.Red.y(), seen.Blue.y(), 3) << Describe(seen);
    EXPECT_LT(seen.Red.y() + 5, seen.Green.y()) << "red stands above green: " << Describe(seen);
    EXPECT_NEAR(seen.Red.x(), seen.Green.x(), 3) << Describe(seen);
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

// A 3D scene layer placed in the step wizard stands in the package the player
// draws and in the video where the wizard's preview showed it, as large as it
// showed it there, at the scene's own point for a position and at the custom
// place and depth the custom position dialog set; the album photo on the
// scene stands upright in all three.
TEST_F(UserChoicesReachTheOutput, AScenePlacedInTheStepWizardStandsThereInPackageAndVideo)
{
    struct Case {
        const char* Name;
        int Width, Height;
        bool Custom;
        int X, Y, Z;   // thousandths of a scene unit, as the dialog's track bars hold them
        bool Turned;   // the photo on the scene is one a camera stored sideways
    };
    const Case cases[] = {
        {"\"Bottom\", 320 x 240", 320, 240, false, 0, 0, 0, false},
        {"\"Bottom\", 640 x 480", 640, 480, false, 0, 0, 0, false},
        {"\"Bottom\", 320 x 240, a photo stored sideways", 320, 240, false, 0, 0, 0, true},
        {"custom, depth -1, 320 x 240", 320, 240, true, 12000, 8000, -1000, false},
        {"custom, depth -1, 640 x 480", 640, 480, true, 12000, 8000, -1000, false},
        {"custom beyond 32.767 units, depth -60, 320 x 240", 320, 240, true, -40000, -5000, -60000, false},
        {"custom, depth -120, 640 x 480", 640, 480, true, 12000, 8000, -120000, false},
    };
    const QString scene = TextAndPhotoScene(dir + QStringLiteral("/placed.qz3ds"));
    const TSprinkleDialogHooks savedHooks = SprinkleDialogHooks();
    const auto savedTarget = TForm53::MakeTarget;
    SprinkleDialogHooks().ChooseFile = [scene](QWidget*, const QString&, const QString&, const QString&) {
        return scene;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        EglOffscreenTarget* previewTarget = nullptr;
        TForm53::MakeTarget = [&](QWidget*) {
            auto target = std::make_unique<EglOffscreenTarget>(c.Width, c.Height);
            previewTarget = target.get();
            return std::unique_ptr<GlTarget>(std::move(target));
        };
        const Bitmap black = [&] {
            Bitmap b(c.Width, c.Height, PixelFormat::pf24bit);
            b.Fill(RgbColor(0, 0, 0));
            return b;
        }();
        // The layer added through the step wizard, as the user adds it; what
        // its preview shows on step 5.
        const auto addLayer = [&](TSceneSeen& previewed) {
            bool opened = false;
            OnNextDialog<TForm53>(
                [&](TForm53& wizard) {
                    ASSERT_NE(previewTarget, nullptr);
                    const auto render = [&] {
                        Bitmap frame;
                        wizard.Preview->Engine().RenderFrame([&] { previewTarget->ReadFrameBGR(frame); });
                        return frame;
                    };
                    const Bitmap background = render();
                    const QList<QListWidgetItem*> other =
                        wizard.ListView1->findItems(QStringLiteral("Load other pictures,videos..."), Qt::MatchExactly);
                    ASSERT_FALSE(other.isEmpty());
                    wizard.ListView1->setCurrentItem(other.first());
                    // The load waits for the click to end, as a user's click does.
                    ASSERT_TRUE(WaitUntil([&] { return wizard.Preview->SceneObject != nullptr; }))
                        << "the scene is previewed";
                    wizard.BitBtn1->click();
                    Choose(wizard.Cb2, 1);
                    wizard.SpinEdit2->setText(QStringLiteral("60"));
                    wizard.BitBtn2->click();
                    wizard.BitBtn5->click();
                    ASSERT_EQ(wizard.Step(), 4);
                    if (c.Custom) {
                        bool placed = false;
                        OnNextDialog<TForm93>(
                            [&](TForm93& position) {
                                position.TrackBar1->setValue(c.X);
                                position.TrackBar2->setValue(c.Y);
                                position.TrackBar3->setValue(c.Z);
                            },
                            true, &placed);
                        Choose(wizard.CCB, wizard.CCB->count() - 1);
                        ASSERT_TRUE(placed);
                    } else {
                        Choose(wizard.CCB, 4);
                    }
                    wizard.BitBtn8->click();
                    ASSERT_EQ(wizard.Step(), 5);
                    wizard.Edit1->setText(QStringLiteral("0"));   // appears at once
                    ASSERT_TRUE(WaitUntil([&] {
                        return wizard.Preview->SceneObject && wizard.Preview->SceneObject->Playing;
                    }));
                    previewed = SeeScene(render(), background);
                    wizard.BitBtn10->click();
                    if (wizard.Step() == 6)
                        wizard.BitBtn12->click();
                },
                true, &opened);
            ScriptedMessages quiet;
            form->SprinklePage->BitBtn58Click(TWizardPageSprinkles::Sender::StepByStep);
            ASSERT_TRUE(opened);
            ASSERT_EQ(doc.SprinkleCount(), 1) << (quiet.Shown.isEmpty() ? "" : quiet.Shown[0].Text.toStdString());
        };
        const auto albumOf = [&](TWizardMode mode) {
            OpenWizard(mode, 3, c.Width, c.Height, 1);
            SmallWindowOnBlack(settings);
            settings.SpinEdit1 = c.Width;
            settings.SpinEdit2 = c.Height;
            // Black photos vanish into the background; the third shows on the scene.
            Photos[0] = SolidAlbumPhoto(c.Width, c.Height, Qt::black, QStringLiteral("Photo 1"));
            Photos[1] = SolidAlbumPhoto(c.Width, c.Height, Qt::black, QStringLiteral("Photo 2"));
            Photos[2] = c.Turned ? TurnedCornersPhoto(320, 240) : CornersPhoto();
        };

        // The package, drawn by the player one second in.
        albumOf(TWizardMode::Exe);
        TSceneSeen previewed;
        addLayer(previewed);
        const QString package = GenerateProgram();
        ASSERT_FALSE(package.isEmpty()) << messages.join(" / ").toStdString();
        const Bitmap played = RenderPackageFrame(package, 25);
        ASSERT_EQ(played.Width(), c.Width);
        ASSERT_EQ(played.Height(), c.Height);
        const TSceneSeen inPackage = SeeScene(played, black);

        // The video, one second in.
        albumOf(TWizardMode::Video);
        TSceneSeen previewedForVideo;
        addLayer(previewedForVideo);
        const QString video = ExportVideo([](TWizardPageVideo& p) { return p.MP41; },
                                          [&](TVideoFileOptions& o) {
                                              o.Width = c.Width;
                                              o.Height = c.Height;
                                              o.Fps = 25;
                                          });
        ASSERT_FALSE(video.isEmpty()) << messages.join(" / ").toStdString();
        const Bitmap recorded = DecodeVideoFrame(video, c.Width, c.Height, dir, 25);
        ASSERT_FALSE(recorded.IsEmpty());
        const TSceneSeen inVideo = SeeScene(recorded, black);
        QFile::remove(video);

        // A pixel of the 320-pixel window is two of the 640-pixel one.
        const double margin = 2.0 * c.Width / 320;
        const std::pair<const char*, const TSceneSeen*> outputs[] = {
            {"preview for the video", &previewedForVideo}, {"package", &inPackage}, {"video", &inVideo}};
        ASSERT_GT(previewed.Lit, 100) << Describe(previewed);
        for (const auto& [name, seen] : outputs) {
            SCOPED_TRACE(name);
            EXPECT_NEAR(seen->Lit, previewed.Lit, previewed.Lit / 5 + 20)
                << "preview " << Describe(previewed) << "; here " << Describe(*seen);
            EXPECT_NEAR(seen->Text.x(), previewed.Text.x(), margin) << Describe(*seen);
            EXPECT_NEAR(seen->Text.y(), previewed.Text.y(), margin) << Describe(*seen);
        }
        for (const auto& [name, seen] : {std::pair<const char*, const TSceneSeen*>{"preview", &previewed}, outputs[1],
                                         outputs[2]}) {
            SCOPED_TRACE(name);
            ASSERT_GT(seen->RedCount, 10) << Describe(*seen);
            ASSERT_GT(seen->BlueCount, 10) << Describe(*seen);
            ASSERT_GT(seen->GreenCount, 10) << Describe(*seen);
            EXPECT_LT(seen->Red.y(), seen->Green.y()) << "red stands above green: " << Describe(*seen);
            EXPECT_LT(seen->Red.x(), seen->Blue.x()) << "red stands left of blue: " << Describe(*seen);
            EXPECT_LT(seen->Red.y() + margin, seen->Text.y()) << "the photo stands above the text";
        }
    }
    TForm53::MakeTarget = savedTarget;
    SprinkleDialogHooks() = savedHooks;
}

// A photo a camera stored sideways stands upright in the package and the
// screensaver the player draws and in the video: fitted by its upright size
// into the photo area, red at its top left, blue right of it, green below.
TEST_F(UserChoicesReachTheOutput, ATurnedPhotoStandsUprightInPackageScreensaverAndVideo)
{
    const auto albumOf = [&](TWizardMode mode) {
        OpenWizard(mode, 3, 320, 240, 1);
        SmallWindowOnBlack(settings);
        Photos[0] = TurnedCornersPhoto(240, 320);
    };
    const auto expectUpright = [](const Bitmap& frame) {
        ASSERT_NO_FATAL_FAILURE(ExpectCornersUpright(frame));
        // Upright, the photo is taller than wide.
        const QRect photo = BoxOfPixels(frame, [](int b, int g, int r) { return b > 120 || g > 120 || r > 120; });
        EXPECT_GT(photo.height(), photo.width()) << photo.width() << " x " << photo.height();
    };
    for (TWizardMode mode : {TWizardMode::Exe, TWizardMode::Screensaver}) {
        SCOPED_TRACE(mode == TWizardMode::Exe ? "package" : "screensaver");
        albumOf(mode);
        const QString package = GenerateProgram();
        ASSERT_FALSE(package.isEmpty()) << messages.join(" / ").toStdString();
        expectUpright(RenderPackageFrame(package, 25));
    }
    SCOPED_TRACE("video");
    albumOf(TWizardMode::Video);
    const QString video = ExportVideo([](TWizardPageVideo& p) { return p.MP41; },
                                      [](TVideoFileOptions& o) {
                                          o.Width = 320;
                                          o.Height = 240;
                                          o.Fps = 25;
                                      });
    ASSERT_FALSE(video.isEmpty()) << messages.join(" / ").toStdString();
    expectUpright(DecodeVideoFrame(video, 320, 240, dir, 25));
}

// The wizard's playback and mask lists show such a photo upright.
TEST_F(UserChoicesReachTheOutput, ATurnedPhotoStandsUprightInThePlaybackAndMaskLists)
{
    OpenWizard(TWizardMode::Exe, 3, 320, 240, 1);
    Photos[0] = TurnedCornersPhoto(240, 320);
    TWizardPagePlayback& page = *form->PlaybackPage;
    page.RefreshRows();
    for (QTreeWidget* list : {page.LV1, page.LV3}) {
        SCOPED_TRACE(list->objectName().toStdString());
        ASSERT_GE(list->topLevelItemCount(), 1);
        const QImage icon = list->topLevelItem(0)->icon(0).pixmap(QSize(32, 32)).toImage();
        const QRect shown = ColourfulBox(icon);
        EXPECT_GT(shown.height(), shown.width());
        EXPECT_EQ(QuadrantColours(icon, shown).toStdString(), "red, blue, green, yellow");
    }
}

// A photo a camera stored sideways, placed by a template as a layer of its
// own, plain or cut out by a mask, stands upright in the package the player
// draws.
TEST_F(UserChoicesReachTheOutput, ATurnedPhotoLayerStandsUprightInThePackage)
{
    struct Case {
        const char* Layer;
        const char* Kind;   // the keys a saved template gives such a layer
    };
    const Case cases[] = {{"Photo #3", "Sprinkle0Ext=.PHO\r\nSprinkle0PhotoID=2\r\n"},
                          {"Photo #3|addmask:Round", "Sprinkle0Ext=.bmp\r\n"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Layer);
        OpenWizard(TWizardMode::Exe, 3, 320, 240, 1);
        SmallWindowOnBlack(settings);
        // Black photos vanish into the background; the layer shows the third.
        Photos[0] = SolidAlbumPhoto(320, 240, Qt::black, QStringLiteral("Photo 1"));
        Photos[1] = SolidAlbumPhoto(320, 240, Qt::black, QStringLiteral("Photo 2"));
        Photos[2] = TurnedCornersPhoto(120, 160);
        const QString templet = dir + QStringLiteral("/layer.albumtemplet");
        // Shown from the start for a minute, drawn over what lies below.
        const QString keys = QStringLiteral("[RadedoVIV]\r\nSprinkleCount=1\r\nSprinkle0Filename=%1\r\n%2"
                                            "Sprinkle0ShowCount=1\r\nSprinkle0SrcMode=%3\r\nSprinkle0DstMode=%4\r\n"
                                            "Sprinkle0ShowTime=%5\r\nSprinkle0HideTime=%6\r\n"
                                            "Sprinkle0HideTimeValue=60000\r\n")
                                 .arg(QLatin1String(c.Layer), QLatin1String(c.Kind))
                                 .arg(GlSrcAlpha)
                                 .arg(GlOneMinusSrcAlpha)
                                 .arg(TimingAtStart)
                                 .arg(TimingCustom);
        ASSERT_TRUE(WriteTestFile(templet, keys.toUtf8()));
        form->ChooseTemplet = [&templet](const QString&, const QString&, const QString&) { return templet; };
        {
            ScriptedMessages quiet;
            form->BitBtn5Click();
        }
        ASSERT_EQ(doc.SprinkleCount(), 1);
        SmallWindowOnBlack(settings);
        const QString package = GenerateProgram();
        ASSERT_FALSE(package.isEmpty()) << messages.join(" / ").toStdString();
        ExpectCornersUpright(RenderPackageFrame(package, 25));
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
