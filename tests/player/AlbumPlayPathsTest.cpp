// The album renderer's paths beside the plain photo show: backgrounds (picture
// layouts, gradients, the shapes of the background style and the events that
// change it), a stretched start animation, floating objects, random order, a
// photo that cannot be uploaded, and layers that repeat, follow a photo or
// play once.
#include "tests/player/PlayerTestSupport.h"

#include "gl/BackgroundLayer.h"
#include "gl/FloatingObjects.h"
#include "gl/SceneBackground.h"
#include "gl/TextureCache.h"
#include "gl/kdOpenGLPlot.h"
#include "gl/qzSlideClass.h"
#include "imaging/Resample.h"
#include "media/GifFrames.h"
#include "media/QzvVideo.h"
#include "platform/JpegImage.h"
#include "tests/gl/SceneTestFiles.h"
#include "tests/media/GrayGifFixture.h"

#include <QFileInfo>

#include <cmath>
#include <cstring>

#include <functional>
#include <memory>
#include <set>
#include <vector>

namespace {

constexpr Bgr Yellow{10, 240, 250};

// A QZV video without alpha whose frames are the JPEGs as they are, its
// header announcing size.
QByteArray QzvOfFrames(const std::vector<QByteArray>& jpegs, QSize size, int fps)
{
    TqzZipVideoHeader header{QzvMagic, QzvVersionPlain, size.width(), size.height(), fps,
                             static_cast<std::int32_t>(jpegs.size())};
    QByteArray bytes(reinterpret_cast<const char*>(&header), sizeof header);
    for (const QByteArray& jpeg : jpegs) {
        const auto length = static_cast<std::uint32_t>(jpeg.size());
        bytes.append(reinterpret_cast<const char*>(&length), sizeof length);
        bytes.append(jpeg);
    }
    return bytes;
}

class AlbumPlayPathsTest : public PlayerAlbumTest {
protected:
    void SetUp() override
    {
        PlayerAlbumTest::SetUp();
        settings.SpinEdit1 = 320;
        settings.SpinEdit2 = 240;
    }

    // A 40 x 30 yellow picture layer at the top left, without entry effect.
    TSprinkleEntry YellowLayer(int width = 40)
    {
        const QString bmp = Picture(QStringLiteral("yellow%1.bmp").arg(width), width, 30, QColor(250, 240, 10));
        TSprinkleEntry layer;
        layer.Rcd = PlainSprinkleRcd(0);
        layer.Rcd.Ext.Set(SprinkleExt(bmp));
        layer.Rcd.Size = static_cast<std::int32_t>(QFileInfo(bmp).size());
        layer.Rcd.PosX = PosTopLeft;
        layer.Rcd.ShowEff = 0;
        layer.Rcd.HideEff = 0;
        layer.Caption = bmp;
        return layer;
    }

    // Whether the yellow layer stands at the top left at each album time.
    std::vector<bool> LayerShownAt(const std::vector<int>& times)
    {
        RenderedAlbum album;
        EXPECT_TRUE(album.Open(WriteAlbum([](TAlbumInfoRcd& h) { h.WindowMargin = 0; })));
        std::vector<bool> shown;
        for (int ms : times) {
            Bitmap frame;
            EXPECT_TRUE(album.FrameAt(ms, frame));
            shown.push_back(PixelNear(frame, 20, 15, Yellow, 16));
        }
        return shown;
    }
};

}  // namespace

// The background page's choices: a picture at its own size in the middle,
// stretched or tiled, and the gradient of four corner colours.
TEST_F(AlbumPlayPathsTest, PictureAndGradientBackgroundsFillTheWindowAsChosen)
{
    settings.SpinEdit3 = 50;   // the photo area leaves the corners to the background
    settings.CorBox4 = RgbColor(0, 0, 0);
    const QString cyan = Picture(QStringLiteral("cyan.bmp"), 40, 30, QColor(0, 255, 255));
    struct Case {
        const char* Name;
        std::function<void(TWizardSettings&)> Choose;
        Bgr TopLeft;
        Bgr BottomRight;
    };
    const Case cases[] = {
        {"picture in the middle",
         [&](TWizardSettings& s) {
             s.Ck12 = true;
             s.Edit4 = cyan;
             s.ComboBox1.ItemIndex = 0;
         },
         Black, Black},
        {"picture stretched",
         [&](TWizardSettings& s) {
             s.Ck12 = true;
             s.Edit4 = cyan;
             s.ComboBox1.ItemIndex = 1;
         },
         Bgr{255, 255, 0}, Bgr{255, 255, 0}},
        {"picture tiled",
         [&](TWizardSettings& s) {
             s.Ck12 = true;
             s.Edit4 = cyan;
             s.ComboBox1.ItemIndex = 2;
         },
         Bgr{255, 255, 0}, Bgr{255, 255, 0}},
        {"gradient, one colour per corner",
         [](TWizardSettings& s) {
             s.Ck12 = false;
             s.Ck11 = true;
             s.Ck10 = false;
             s.Cb4.ItemIndex = 3;
             s.CorBox5 = RgbColor(255, 0, 0);     // bottom left
             s.CorBox6 = RgbColor(0, 255, 0);     // bottom right
             s.CorBox7 = RgbColor(0, 0, 255);     // top right
             s.CorBox8 = RgbColor(255, 255, 255); // top left
         },
         White, Green},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        c.Choose(settings);
        RenderedAlbum album;
        ASSERT_TRUE(album.Open(WriteAlbum()));
        Bitmap frame;
        ASSERT_TRUE(album.FrameAt(album.Renderer.PhotoMiddleMs(0), frame));
        EXPECT_TRUE(PixelNear(frame, 2, 2, c.TopLeft, 40));
        EXPECT_TRUE(PixelNear(frame, 317, 237, c.BottomRight, 40));
        EXPECT_TRUE(PixelNear(frame, 160, 120, BgrOf(PhotoColours[0]), 16)) << "the photo in the middle";
    }
    // A drifting gradient starts from the chosen corners and moves on.
    settings.Ck10 = true;
    RenderedAlbum album;
    ASSERT_TRUE(album.Open(WriteAlbum()));
    EXPECT_EQ(album.Renderer.Engine()->BackType, 2);
    Bitmap frame;
    ASSERT_TRUE(album.FrameAt(0, frame));
    EXPECT_TRUE(PixelNear(frame, 2, 2, White, 40));
}

// "Background style:": the picture is drawn as the chosen moving shape in the
// album part; a stage event of the album changes the shape and never starts
// a stage of its own.
TEST_F(AlbumPlayPathsTest, TheBackgroundStyleDrawsThePictureAsItsShape)
{
    settings.SpinEdit3 = 50;
    settings.CorBox4 = RgbColor(0, 0, 0);
    settings.Ck12 = true;
    settings.Edit4 = Picture(QStringLiteral("cyan.bmp"), 40, 30, QColor(0, 255, 255));
    settings.ComboBox1.ItemIndex = 0;   // in the middle: the corners stay black when flat
    // The corners covered by the picture's colour, out of the four.
    auto cornersCovered = [](const Bitmap& frame) {
        int n = 0;
        for (QPoint p : {QPoint(3, 3), QPoint(316, 3), QPoint(3, 236), QPoint(316, 236)})
            n += PixelNear(frame, p.x(), p.y(), Black, 30) ? 0 : 1;
        return n;
    };
    for (int style = 0; style <= 4; ++style) {
        SCOPED_TRACE(style);
        settings.ComboBox26.ItemIndex = style;
        RenderedAlbum album;
        ASSERT_TRUE(album.Open(WriteAlbum()));
        Bitmap frame;
        ASSERT_TRUE(album.FrameAt(album.Renderer.PhotoMiddleMs(0), frame));
        EXPECT_EQ(album.Renderer.Engine()->BackStyle, style);
        if (style == 0) {
            EXPECT_EQ(cornersCovered(frame), 0) << "the flat picture stands in the middle";
        } else {
            EXPECT_GT(cornersCovered(frame), 0) << "the shape reaches the window's edges";
        }
        EXPECT_TRUE(PixelNear(frame, 160, 120, BgrOf(PhotoColours[0]), 16)) << "the photo over it";
    }

    // Stage events: at once, then when photo 1 shows; a value no shape has
    // keeps the shape there is.
    settings.ComboBox26.ItemIndex = 0;
    const QString file = WriteAlbum([](TAlbumInfoRcd& h) {
        h.SceneEventCount = 3;
        h.SceneEvents[0] = TSceneEventRcd{-1, -1, 0, 0, {}, 1, 0, 2};
        h.SceneEvents[1] = TSceneEventRcd{0, 1, 1, 0, {}, 1, 0, 3};
        h.SceneEvents[2] = TSceneEventRcd{0, 2, 1, 0, {}, 1, 0, 9};
    });
    RenderedAlbum album;
    ASSERT_TRUE(album.Open(file));
    Bitmap frame;
    const TqzSlideClass& e = *album.Renderer.Engine();
    struct Step {
        int Photo;
        int Shape;
    };
    for (const Step s : {Step{0, 2}, Step{1, 3}, Step{2, 3}}) {
        ASSERT_TRUE(album.FrameAt(album.Renderer.PhotoMiddleMs(s.Photo), frame));
        EXPECT_EQ(e.BackStyle, s.Shape) << "photo " << s.Photo;
        EXPECT_EQ(e.SceneType, 0) << "no stage is started";
        EXPECT_GT(cornersCovered(frame), 0) << "photo " << s.Photo;
        EXPECT_TRUE(PixelNear(frame, 160, 120, BgrOf(PhotoColours[s.Photo]), 16)) << "photo " << s.Photo;
    }
}

// "Stretch" on the start page: the start animation fills the window instead
// of standing at its own size in the middle.
TEST_F(AlbumPlayPathsTest, AStretchedStartAnimationFillsTheWindow)
{
    settings.CK8 = true;
    settings.CorBox3 = RgbColor(0, 0, 0);
    settings.Edit3 = OneColourGif(dir + QStringLiteral("/start.gif"), 32, 24, "magenta");
    ASSERT_FALSE(settings.Edit3.isEmpty());
    for (bool stretch : {false, true}) {
        SCOPED_TRACE(stretch);
        settings.Ck9 = stretch;
        RenderedAlbum album;
        ASSERT_TRUE(album.Open(WriteAlbum()));
        Bitmap frame;
        ASSERT_TRUE(album.FrameAt(500, frame));
        // The GIF's palette gives a magenta of its own.
        const Bgr clip = PixelAt(frame, 160, 120);
        EXPECT_TRUE(PixelNear(frame, 160, 120, Bgr{255, 0, 255}, 90)) << "the clip in the middle";
        EXPECT_TRUE(PixelNear(frame, 3, 3, stretch ? clip : Black, 30)) << "the corner";
        EXPECT_TRUE(PixelNear(frame, 316, 236, stretch ? clip : Black, 30)) << "the corner";
    }
}

// Floating objects play even and unlit, as the wizard's preview shows them.
TEST_F(AlbumPlayPathsTest, FloatingObjectsAreEvenAndUnlit)
{
    settings.CheckBox8 = true;
    settings.CheckBox9 = false;
    settings.CheckBox10 = true;
    settings.CheckBox11 = true;
    settings.CheckBox12 = false;
    settings.SpinEdit6 = 7;
    RenderedAlbum album;
    ASSERT_TRUE(album.Open(WriteAlbum()));
    Bitmap frame;
    ASSERT_TRUE(album.FrameAt(500, frame));
    TqzSlideClass& e = *album.Renderer.Engine();
    const std::vector<Tkd3DGraphic*> boxes = FloatingObjects(e, TFloatKind::Box);
    const std::vector<Tkd3DGraphic*> spheres = FloatingObjects(e, TFloatKind::Sphere);
    EXPECT_EQ(boxes.size(), 4u) << "the boxes take the remainder";
    EXPECT_EQ(spheres.size(), 3u);
    for (const auto* kind : {&boxes, &spheres})
        for (const Tkd3DGraphic* g : *kind) {
            EXPECT_FALSE(g->Lit);
            EXPECT_EQ(g->BaseWidth, g->BaseHeight);
            EXPECT_EQ(g->BaseWidth, g->BaseDepth);
        }
}

// Random order: every photo is one of the album's, never the same twice in a
// row, and the order is not the album's.
TEST_F(AlbumPlayPathsTest, RandomOrderNeverShowsAPhotoTwiceInARow)
{
    SetPhotos(4);
    settings.RadioButton1 = false;
    settings.RadioButton2 = true;
    RenderedAlbum album;
    ASSERT_TRUE(album.Open(WriteAlbum()));
    ASSERT_TRUE(album.Renderer.Header().RandomOrder);
    std::vector<int> shown;
    for (int k = 0; k < 12; ++k) {
        Bitmap frame;
        ASSERT_TRUE(album.FrameAt(k * 2000 + 1000, frame));
        int photo = -1;
        for (int i = 0; i < 4; ++i)
            if (PixelNear(frame, 160, 120, BgrOf(PhotoColours[i]), 16))
                photo = i;
        ASSERT_GE(photo, 0) << "round " << k << " shows an album photo";
        if (!shown.empty()) {
            EXPECT_NE(photo, shown.back()) << "round " << k;
        }
        shown.push_back(photo);
    }
    std::vector<int> inOrder;
    for (int k = 0; k < 12; ++k)
        inOrder.push_back(k % 4);
    EXPECT_NE(shown, inOrder);
}

// A photo whose texture cannot be made is prepared and tried once more;
// when that fails too it is skipped and the next photo comes in its place.
TEST_F(AlbumPlayPathsTest, APhotoThatCannotBeUploadedIsTriedAgainThenSkipped)
{
    struct Case {
        const char* Name;
        std::function<void(Tkd3DScene&)> Break;   // before photo 1's turn
        int ShownInItsPlace;
    };
    const Case cases[] = {
        // The prepared pixels are gone: the second preparation brings them back.
        {"the first upload fails", [](Tkd3DScene& photos) { photos.ReleasePixels(); }, 1},
        // No texture can be made at all while the photo's turn lasts.
        {"every upload fails", [](Tkd3DScene& photos) { photos.Target = nullptr; }, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        RenderedAlbum album;
        ASSERT_TRUE(album.Open(WriteAlbum()));
        Bitmap frame;
        ASSERT_TRUE(album.FrameAt(1000, frame));
        EXPECT_TRUE(PixelNear(frame, 80, 60, BgrOf(PhotoColours[0]), 16));
        Tkd3DScene& photos = *album.Renderer.Engine()->PhotoLayer;
        GlTarget* const target = photos.Target;
        c.Break(photos);
        ASSERT_TRUE(album.FrameAt(2000, frame));   // photo 1 is due
        photos.Target = target;
        ASSERT_TRUE(album.FrameAt(3000, frame));
        EXPECT_TRUE(PixelNear(frame, 80, 60, BgrOf(PhotoColours[c.ShownInItsPlace]), 16));
        // The album goes on in its order.
        ASSERT_TRUE(album.FrameAt(c.ShownInItsPlace == 1 ? 5000 : 5200, frame));
        EXPECT_TRUE(PixelNear(frame, 80, 60, BgrOf(PhotoColours[(c.ShownInItsPlace + 1) % 3]), 16));
    }
}

// A layer shown for 1 s with a 0.5 s fading exit, repeated twice: each round
// keeps the span of the first, the exit coming after it.
TEST_F(AlbumPlayPathsTest, RepeatedLayersKeepTheirSpanOnEveryRound)
{
    TSprinkleEntry layer = YellowLayer();
    layer.Rcd.ShowTime = TimingAtStart;
    layer.Rcd.HideTime = TimingCustom;
    layer.Rcd.HideTimeValue = 1000;
    layer.Rcd.HideEff = 1;
    layer.Rcd.HideEffTM = 500;
    layer.Rcd.LoopCnt = 2;
    ASSERT_TRUE(doc.AddLayer(layer));
    // Rounds: shown 0-1000, 1500-2500, 3000-4000 (each exit 500 ms after).
    const std::vector<int> times = {500, 1300, 2000, 3500, 4800, 6000};
    const std::vector<bool> expected = {true, false, true, true, false, false};
    const std::vector<bool> shown = LayerShownAt(times);
    for (std::size_t i = 0; i < times.size(); ++i)
        EXPECT_EQ(shown[i], expected[i]) << times[i] << " ms";
}

// A layer following photo 1's show by 0.5 s, and a layer of two 300 ms frames
// playing once.
TEST_F(AlbumPlayPathsTest, FollowUpAndPlayOnceLayers)
{
    struct Case {
        const char* Name;
        std::function<void(TSprinkleRcd&)> Set;
        std::vector<int> Times;
        std::vector<bool> Shown;
    };
    const Case cases[] = {
        {"follows photo 1 by 0.5 s",
         [](TSprinkleRcd& r) {
             r.ShowTime = 2 + 2 * 1;
             r.ShowEvent = r.ShowTime;
             r.ShowRelative = 1;
             r.ShowDelay = -500;
             r.HideTime = TimingCustom;
             r.HideTimeValue = 60000;
         },
         {1000, 2300, 2700, 3500},
         {false, false, true, true}},
        {"plays its frames once",
         [](TSprinkleRcd& r) {
             r.ShowTime = TimingAtStart;
             r.HideTime = TimingCustom;
             r.HideTimeValue = 60000;
             r.ImgW = 40;
             r.ImgH = 30;
             r.ImgTM = 300;
             r.AutoHide = 1;
         },
         {200, 500, 900, 2000},
         {true, true, false, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        doc = TEnhancedDocument();
        SetPhotos(3);
        TSprinkleEntry layer = YellowLayer(80);   // two frames of 40 x 30, both yellow
        c.Set(layer.Rcd);
        ASSERT_TRUE(doc.AddLayer(layer));
        const std::vector<bool> shown = LayerShownAt(c.Times);
        for (std::size_t i = 0; i < c.Times.size(); ++i)
            EXPECT_EQ(shown[i], c.Shown[i]) << c.Times[i] << " ms";
    }
}

// A layer that appears and leaves without an exit motion in the same step is
// never drawn: no plane, texture or video of it is made, however often its
// triggers come round, while one leaving with a fade is made and seen.
TEST_F(AlbumPlayPathsTest, ALayerLeavingAtOnceInTheStepItAppearsMakesNoTexture)
{
    const QString video = dir + QStringLiteral("/yellow.qzv");
    ASSERT_TRUE(WriteTestFile(video, QzvOfFrames({SolidColorJpeg(40, 30, Yellow)}, QSize(40, 30), 25)));
    const int photo1Appears = 2 + 2 * 1;
    struct Case {
        const char* Name;
        bool Video;
        int ShowTime;
        int HideTime;
        int HideEff;
        bool Made;
    };
    const Case cases[] = {
        {"a picture shown and hidden at the start", false, TimingAtStart, TimingAtStart, 0, false},
        {"a video shown and hidden at the start", true, TimingAtStart, TimingAtStart, 0, false},
        {"a picture shown and hidden as photo 1 appears", false, photo1Appears, photo1Appears, 0, false},
        {"a video shown at the start, fading out at once", true, TimingAtStart, TimingAtStart, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        doc = TEnhancedDocument();
        SetPhotos(3);
        TSprinkleEntry layer = YellowLayer();
        if (c.Video) {
            layer.Rcd.Ext.Set(SprinkleExt(video));
            layer.Rcd.Size = static_cast<std::int32_t>(QFileInfo(video).size());
            layer.Caption = video;
        }
        layer.Rcd.ShowTime = c.ShowTime;
        layer.Rcd.HideTime = c.HideTime;
        layer.Rcd.HideEff = c.HideEff;
        layer.Rcd.HideEffTM = 2000;
        ASSERT_TRUE(doc.AddLayer(layer));
        RenderedAlbum album;
        ASSERT_TRUE(album.Open(WriteAlbum([](TAlbumInfoRcd& h) { h.WindowMargin = 0; })));
        int most = 0;
        bool seen = false;
        for (int ms = 0; ms <= 3000; ms += 100) {
            Bitmap frame;
            ASSERT_TRUE(album.FrameAt(ms, frame));
            const TqzTextureCache* cache = album.Renderer.Engine()->TextureCache();
            most = std::max(most, cache ? cache->TexCacheCount : 0);
            seen = seen || PixelNear(frame, 20, 15, Yellow, 40);
        }
        EXPECT_EQ(most > 0, c.Made);
        EXPECT_EQ(seen, c.Made);
    }
}

// A scene data file of the album whose picture announces more pixels than the
// engine draws (a few hundred bytes for 65,500 x 4,096) plays when its event
// fires, its picture held no larger than it is drawn (4,096 a side at most),
// as the same scene with a normal picture does at its own size.
TEST_F(AlbumPlayPathsTest, ASceneAskingForMorePixelsThanTheEngineDrawsPlaysAtTheDrawnSize)
{
    struct Case {
        const char* What;
        QSize Size;
        QByteArray Jpeg;
        QSize Held;
    };
    const Case cases[] = {
        {"announcing 65500 x 4096", QSize(65500, 4096), JpegAnnouncing(65500, 4096), QSize(4096, 256)},
        {"a normal picture", QSize(40, 30), SolidColorJpeg(40, 30, Bgr{10, 240, 250}), QSize(40, 30)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        const QString scene = dir + QStringLiteral("/scene-%1.dat").arg(c.Size.width());
        ASSERT_TRUE(WriteTestFile(scene, StageFile({StagePicture(c.Size.width(), c.Size.height(), c.Jpeg)})));
        doc.SceneFiles.clear();
        doc.SceneEvents.clear();
        ASSERT_TRUE(doc.AddSceneFile(scene, 0, 2, 7));
        RenderedAlbum album;
        ASSERT_TRUE(album.Open(WriteAlbum()));
        Bitmap frame;
        ASSERT_TRUE(album.FrameAt(album.Renderer.PhotoMiddleMs(0), frame));
        const TqzSlideClass& e = *album.Renderer.Engine();
        EXPECT_EQ(e.SceneType, 7) << e.ErrorText.toStdString();
        ASSERT_TRUE(e.SceneState);
        ASSERT_EQ(e.SceneState->StageTextureInfo.size(), 1u);
        const TSceneMediaInfo& held = e.SceneState->StageTextureInfo[0];
        EXPECT_EQ(QSize(held.PictureWidth, held.PictureHeight), c.Held);
    }
}

// A picture layer stored far larger than it is drawn (a few hundred bytes can
// announce 16384 x 16383 pixels) is held at the largest size the engine draws
// a picture at, 4,096 a side, and stands on screen as large as its zoom
// makes it, its halves in their colours.
TEST_F(AlbumPlayPathsTest, APictureLayerStoredLargerThanItIsDrawnIsHeldAtTheDrawnSize)
{
    const Bgr magenta{200, 30, 200}, cyan{200, 200, 30};
    struct Case {
        const char* What;
        QByteArray Jpeg;
        QSize Stored;
        bool Halves;   // magenta left, cyan right
        bool Video;    // a QZV video of one frame, the JPEG
    };
    const Case cases[] = {
        {"announcing 16384 x 16383", JpegAnnouncing(16384, 16383), QSize(16384, 16383), false, false},
        {"8192 x 6144, two halves", TwoColourJpeg(8192, 6144, magenta, cyan), QSize(8192, 6144), true, false},
        {"a video of a frame announcing 16384 x 16383", JpegAnnouncing(16384, 16383), QSize(16384, 16383), false,
         true},
        {"a video of a frame of 8192 x 6144, two halves", TwoColourJpeg(8192, 6144, magenta, cyan),
         QSize(8192, 6144), true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        const QString file = dir + (c.Video ? QStringLiteral("/large.qzv") : QStringLiteral("/large.jpg"));
        ASSERT_TRUE(WriteTestFile(file, c.Video ? QzvOfFrames({c.Jpeg}, c.Stored, 25) : c.Jpeg));
        doc.ClearLayers();
        TSprinkleEntry layer = FileLayer(file);
        // 200 pixels wide on screen.
        layer.Rcd.ZoomX = layer.Rcd.ZoomY = 200.0f / float(c.Stored.width());
        ASSERT_TRUE(doc.AddLayer(layer));
        RenderedAlbum album;
        ASSERT_TRUE(album.Open(WriteAlbum([](TAlbumInfoRcd& h) { h.WindowMargin = 0; })));
        Bitmap frame;
        ASSERT_TRUE(album.FrameAt(500, frame));
        TqzSlideClass& e = *album.Renderer.Engine();
        const Tqz3DRect* plane = nullptr;
        for (const Tqz3DRect* p : e.SprinklePlanes)
            if (p && p->Key == 0)
                plane = p;
        ASSERT_NE(plane, nullptr) << "the layer is shown";
        GlCurrentGuard current(album.Target);
        GLint width = 0, height = 0;
        glBindTexture(GL_TEXTURE_2D, plane->TextureDrawnNext());
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
        EXPECT_GT(width, 0);
        EXPECT_LE(width, 4096);
        EXPECT_LE(height, 4096);
        if (c.Halves) {
            const int drawnHeight = 200 * c.Stored.height() / c.Stored.width();
            EXPECT_TRUE(PixelNear(frame, 50, drawnHeight / 2, magenta, 16));
            EXPECT_TRUE(PixelNear(frame, 150, drawnHeight / 2, cyan, 16));
            EXPECT_FALSE(PixelNear(frame, 150, drawnHeight + 20, cyan, 40)) << "no taller than its zoom";
            EXPECT_FALSE(PixelNear(frame, 220, drawnHeight / 2, cyan, 40)) << "no wider than its zoom";
        }
    }
}

// Two layers of one large picture (the second sharing the first's copy in
// the package) each stand as large as their own zoom makes the stored
// picture, though it is held smaller: the second, 100 pixels wide, over the
// first, 200 wide, both at the top left.
TEST_F(AlbumPlayPathsTest, LayersSharingALargePictureEachStandAtTheirOwnZoom)
{
    const Bgr magenta{200, 30, 200}, cyan{200, 200, 30};
    const QString file = dir + QStringLiteral("/shared.jpg");
    ASSERT_TRUE(WriteTestFile(file, TwoColourJpeg(8192, 6144, magenta, cyan)));
    doc.ClearLayers();
    for (const float width : {200.0f, 100.0f}) {
        TSprinkleEntry layer = FileLayer(file);
        layer.Rcd.ZoomX = layer.Rcd.ZoomY = width / 8192.0f;
        ASSERT_TRUE(doc.AddLayer(layer));
    }
    RenderedAlbum album;
    ASSERT_TRUE(album.Open(WriteAlbum([](TAlbumInfoRcd& h) { h.WindowMargin = 0; })));
    Bitmap frame;
    ASSERT_TRUE(album.FrameAt(500, frame));
    EXPECT_TRUE(PixelNear(frame, 25, 30, magenta, 16)) << "the second layer's left half";
    EXPECT_TRUE(PixelNear(frame, 75, 30, cyan, 16)) << "the second layer's right half";
    EXPECT_TRUE(PixelNear(frame, 90, 100, magenta, 16)) << "the first layer below the second";
    EXPECT_TRUE(PixelNear(frame, 150, 100, cyan, 16)) << "the first layer's right half";
}

namespace {

// A photo-like picture row by row: colour waves a twentieth of the picture
// long over gradients, detail that a reduced decode keeps as a whole one does.
std::function<void(int, unsigned char*)> PhotoLikeRows(int w, int h)
{
    // The waves of a column, worked out once for every row.
    constexpr double Turn = 6.283185307179586;
    auto columns = std::make_shared<std::vector<double>>(static_cast<size_t>(w) * 3);
    for (int x = 0; x < w; ++x) {
        const double u = double(x) / w;
        (*columns)[3 * x] = std::sin(Turn * 20 * u);
        (*columns)[3 * x + 1] = std::sin(Turn * 9 * u);
        (*columns)[3 * x + 2] = std::cos(Turn * 9 * u);
    }
    return [w, h, columns](int y, unsigned char* row) {
        const double v = double(y) / h, waveV = std::cos(Turn * 14 * v);
        const double sinV = std::sin(Turn * 9 * v), cosV = std::cos(Turn * 9 * v);
        for (int x = 0; x < w; ++x) {
            const double u = double(x) / w;
            const double* c = columns->data() + 3 * x;
            row[3 * x + 0] = static_cast<unsigned char>(120 + 60 * c[0] + 50 * v);
            row[3 * x + 1] = static_cast<unsigned char>(120 + 60 * waveV + 40 * u);
            row[3 * x + 2] = static_cast<unsigned char>(110 + 50 * (c[1] * cosV + c[2] * sinV) + 40 * u * v);
        }
    };
}

QByteArray PhotoLikeJpeg(int w, int h)
{
    return WriteTestJpeg(w, h, 3, JCS_RGB, JCS_YCbCr, false, false, PhotoLikeRows(w, h));
}

// The picture decoded whole, brought down to size by the cubic shrink and
// stored as a JPEG of the best quality: what a reduced decode stands in for.
QByteArray WholeDecodeReference(const QByteArray& jpeg, QSize size)
{
    JpegImage whole;
    Bitmap decoded, shrunk;
    EXPECT_TRUE(whole.LoadFromBytes(jpeg) && whole.Decode(decoded));
    EXPECT_TRUE(ShrinkBicubic24(decoded, shrunk, size.width(), size.height()));
    JpegImage out;
    EXPECT_TRUE(out.Encode(shrunk, 100));
    return out.Bytes();
}

// Peak signal-to-noise ratio of b against a, in dB (both 24-bit, one size).
double Psnr(const Bitmap& a, const Bitmap& b)
{
    if (a.Width() != b.Width() || a.Height() != b.Height())
        return 0;
    double sum = 0;
    for (int y = 0; y < a.Height(); ++y)
        for (int x = 0; x < a.Width() * 3; ++x) {
            const double d = double(a.ScanLine(y)[x]) - double(b.ScanLine(y)[x]);
            sum += d * d;
        }
    const double mse = sum / (double(a.Width()) * a.Height() * 3);
    return mse <= 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
}

} // namespace

// Pictures decoded reduced look on screen as the same pictures decoded whole
// and brought down to the size held: a scene of 40 photos of 2400 x 1800
// (each held at 1200 x 900, its share of the texture budget), a picture
// layer of 8192 x 6144 (held at 4096 x 3072), a stretched background and an
// album photo give frames within 40 dB of the same album whose pictures were
// decoded whole and stored at those sizes.
TEST_F(AlbumPlayPathsTest, PicturesDecodedReducedLookAsDecodedWhole)
{
    struct Case {
        const char* What;
        QSize Stored, Held;
        std::function<void(const QByteArray& jpeg, QSize size)> Use;   // the album shows that picture at that size
        int Ms;
        QPoint Inside;   // a point of the frame the picture covers; (-1, -1) none known
        QSize DecodedPhoto = QSize();   // the album photo as decoded from the picture stored; invalid: none
    };
    const auto stage = [&](const QByteArray& jpeg, QSize size) {
        const QString scene = dir + QStringLiteral("/photos.dat");
        ASSERT_TRUE(WriteTestFile(scene, StageFile(std::vector<QByteArray>(
                                             40, StagePicture(size.width(), size.height(), jpeg)))));
        doc.SceneFiles.clear();
        doc.SceneEvents.clear();
        doc.LV1[0].Duration = QStringLiteral("6 s");
        ASSERT_TRUE(doc.AddSceneFile(scene, 0, 2, 11));
    };
    const auto layer = [&](const QByteArray& jpeg, QSize size) {
        const QString file = dir + QStringLiteral("/layer.jpg");
        ASSERT_TRUE(WriteTestFile(file, jpeg));
        doc.ClearLayers();
        TSprinkleEntry entry = FileLayer(file);
        // 300 pixels wide on screen whatever the size stored.
        entry.Rcd.ZoomX = entry.Rcd.ZoomY = 300.0f / float(size.width());
        ASSERT_TRUE(doc.AddLayer(entry));
    };
    const auto background = [&](const QByteArray& jpeg, QSize) {
        const QString file = dir + QStringLiteral("/background.jpg");
        ASSERT_TRUE(WriteTestFile(file, jpeg));
        settings.SpinEdit3 = 50;   // the photo leaves the corners to the background
        settings.Ck12 = true;
        settings.Edit4 = file;
    };
    const auto photo = [&](const QByteArray& jpeg, QSize size) {
        // A video of the best quality stores the photo as the album holds it;
        // its frames are as large as the window.
        settings.Tag = 100;
        settings.SetComboText(&TWizardSettings::ComboBox29, QStringLiteral("Smooth and clear (best quality)"));
        settings.SpinEdit9 = settings.SpinEdit1;
        settings.SpinEdit10 = settings.SpinEdit2;
        settings.CheckBox23 = false;
        SetPhotos(1, [&](int) {
            TPhotoHeader1 p = SolidAlbumPhoto(32, 24, PhotoColours[0], QStringLiteral("Photo 1"));
            p.Photo = jpeg;
            p.Width = size.width();
            p.Height = size.height();
            return p;
        });
    };
    // A background of 2560 x 1920 stretched over the window of 320 x 240 is
    // decoded at 1/8, 320 x 240. The album photo of 4096 x 3072 stands
    // 341 x 256 in its texture: decoded at 1/8, 512 x 384, the smallest size
    // that covers that.
    const Case cases[] = {
        {"a scene", QSize(2400, 1800), QSize(1200, 900), stage, 4000, QPoint(-1, -1)},
        {"a picture layer", QSize(8192, 6144), QSize(4096, 3072), layer, 1000, QPoint(150, 100)},
        {"a background stretched over the window", QSize(2560, 1920), QSize(320, 240), background, 1000, QPoint(8, 8)},
        {"an album photo", QSize(4096, 3072), QSize(341, 256), photo, 1000, QPoint(160, 120), QSize(512, 384)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        doc.SceneFiles.clear();
        doc.SceneEvents.clear();
        doc.ClearLayers();
        settings.SpinEdit3 = 100;
        settings.Ck12 = false;
        const QByteArray stored = PhotoLikeJpeg(c.Stored.width(), c.Stored.height());
        Bitmap frames[2];
        for (int reference = 0; reference < 2; ++reference) {
            if (reference)
                c.Use(WholeDecodeReference(stored, c.Held), c.Held);
            else
                c.Use(stored, c.Stored);
            RenderedAlbum album;
            ASSERT_TRUE(album.Open(WriteAlbum([](TAlbumInfoRcd& h) { h.WindowMargin = 0; })));
            ASSERT_TRUE(album.FrameAt(c.Ms, frames[reference]));
            if (c.Inside.x() >= 0) {
                EXPECT_FALSE(PixelNear(frames[reference], c.Inside.x(), c.Inside.y(), BgrOf(PhotoColours[0]), 40))
                    << "the picture is shown";
            }
            const TqzSlideClass& e = *album.Renderer.Engine();
            if (e.SceneState && !e.SceneState->StageTextureInfo.empty()) {
                const TSceneMediaInfo& held = e.SceneState->StageTextureInfo[0];
                EXPECT_EQ(QSize(held.PictureWidth, held.PictureHeight), c.Held);
            }
            if (c.DecodedPhoto.isValid()) {
                EXPECT_EQ(QSize(e.PreparedPhoto.DecodedWidth, e.PreparedPhoto.DecodedHeight),
                          reference ? c.Held : c.DecodedPhoto);
                EXPECT_EQ(QSize(e.PreparedPhoto.PhotoWidth, e.PreparedPhoto.PhotoHeight), c.Held);
            }
        }
        EXPECT_GE(Psnr(frames[1], frames[0]), 40.0);
    }
}

namespace {

// A grey GIF of w x h: level `left` left of column split, `right` from it on.
QByteArray SplitMask(int w, int h, int split, int left, int right)
{
    Bitmap plane = Bitmap::Filled(w, h, PixelFormat::pf8bit, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            plane.ScanLine(y)[x] = static_cast<std::uint8_t>(x < split ? left : right);
    QByteArray bytes;
    EXPECT_TRUE(EncodeGrayGif(plane, bytes));
    return bytes;
}

}  // namespace

// A stage picture is drawn through its mask as the scene's writer gives it:
// the mask lies over the picture from the top-left corner, a larger one is
// cut to the picture and a smaller one leaves the rest transparent, on every
// row alike (also a GIF whose picture covers only part of its screen). The
// book (type 11) shows the 64 x 32 picture twice its size on the left page,
// from x 32 to 160 and y 88 to 152; where the mask hides it, the page shows
// as it does above the picture.
TEST_F(AlbumPlayPathsTest, AStagePictureIsDrawnThroughItsMask)
{
    const Bgr picture{10, 240, 250};
    struct Case {
        const char* What;
        QByteArray Mask;
        std::function<bool(int column, int row)> Shown;   // in the picture's pixels
    };
    auto all = [](int, int) { return true; };
    auto fromColumn32 = [](int column, int) { return column >= 32; };
    const Case cases[] = {
        {"no mask", {}, all},
        {"left half transparent", SplitMask(64, 32, 32, 0, 255), fromColumn32},
        {"larger, cut to the picture", SplitMask(200, 100, 32, 0, 255), fromColumn32},
        {"smaller, the rest transparent", SplitMask(32, 32, 32, 255, 255), [](int column, int) { return column < 32; }},
        {"announcing 16384 x 16383, read over the picture only", HugeSplitMask(false), fromColumn32},
        // White where the screen holds no picture, transparent past the screen.
        {"a 20 x 10 picture at 5, 7 on a 40 x 30 screen",
         GrayGifOnScreen(Bitmap::Filled(20, 10, PixelFormat::pf8bit, 255), QSize(40, 30), QPoint(5, 7)),
         [](int column, int row) { return column < 40 && row < 30; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        const QString scene = dir + QStringLiteral("/masked.dat");
        ASSERT_TRUE(WriteTestFile(scene, StageFile({StagePicture(64, 32, SolidColorJpeg(64, 32, picture), c.Mask)})));
        doc.SceneFiles.clear();
        doc.SceneEvents.clear();
        doc.LV1[0].Duration = QStringLiteral("6 s");
        ASSERT_TRUE(doc.AddSceneFile(scene, 0, 2, 11));
        RenderedAlbum album;
        ASSERT_TRUE(album.Open(WriteAlbum()));
        Bitmap frame;
        ASSERT_TRUE(album.FrameAt(4000, frame));
        ASSERT_EQ(album.Renderer.Engine()->SceneType, 11) << album.Renderer.Engine()->ErrorText.toStdString();
        for (int x : {40, 90, 102, 130}) {
            const Bgr page = PixelAt(frame, x, 60);
            EXPECT_FALSE(PixelNear(frame, x, 60, picture, 60)) << x;
            for (int y : {92, 120, 150}) {
                const bool shown = c.Shown((x - 32) / 2, (y - 88) / 2);
                EXPECT_TRUE(PixelNear(frame, x, y, shown ? picture : page, shown ? 16 : 8)) << x << "," << y;
            }
        }
    }
}

// A scene costs what it shows: its pictures together hold at most the
// engine's texture budget (one picture announcing 8192 x 8192 is held at the
// largest side drawn, nine of them smaller), and a mask that would take more
// than the picture shows to read (interlaced, its rows spread over 16384 x
// 16383 pixels) leaves the scene unplayed with the reason, naming the file.
TEST_F(AlbumPlayPathsTest, AStageCostingMoreThanItShowsIsDrawnSmallerOrRefused)
{
    struct Case {
        const char* What;
        std::vector<QByteArray> Pictures;
        int HeldSide;   // 0: refused
    };
    const QByteArray large = StagePicture(8192, 8192, JpegAnnouncing(8192, 8192));
    const Case cases[] = {
        {"one large picture", {large}, 4096},
        {"nine large pictures", std::vector<QByteArray>(9, large), 2048},
        {"an interlaced mask of 16384 x 16383",
         {StagePicture(64, 32, SolidColorJpeg(64, 32, Bgr{10, 240, 250}), HugeSplitMask(true))}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        const QString scene = dir + QStringLiteral("/costly.dat");
        ASSERT_TRUE(WriteTestFile(scene, StageFile(c.Pictures)));
        doc.SceneFiles.clear();
        doc.SceneEvents.clear();
        ASSERT_TRUE(doc.AddSceneFile(scene, 0, 2, 7));
        const QString albumFile = WriteAlbum();
        RenderedAlbum album;
        ASSERT_TRUE(album.Open(albumFile));
        Bitmap frame;
        ASSERT_TRUE(album.FrameAt(album.Renderer.PhotoMiddleMs(0), frame));
        const TqzSlideClass& e = *album.Renderer.Engine();
        if (c.HeldSide == 0) {
            EXPECT_EQ(e.SceneType, 0);
            EXPECT_TRUE(e.ErrorText.contains(QFileInfo(albumFile).fileName())) << e.ErrorText.toStdString();
            EXPECT_TRUE(e.ErrorText.contains(QStringLiteral("rows of 16384 pixels would have to be decoded")))
                << e.ErrorText.toStdString();
            continue;
        }
        ASSERT_EQ(e.SceneType, 7) << e.ErrorText.toStdString();
        ASSERT_EQ(e.SceneState->StageTextureInfo.size(), c.Pictures.size());
        std::size_t bytes = 0;
        for (const TSceneMediaInfo& held : e.SceneState->StageTextureInfo) {
            EXPECT_EQ(QSize(held.PictureWidth, held.PictureHeight), QSize(c.HeldSide, c.HeldSide));
            bytes += std::size_t(held.CanvasWidth) * std::size_t(held.CanvasHeight) * 4;
        }
        EXPECT_LE(bytes, SceneTextureBudget);
    }
}

namespace {

// The background's canvas as its texture holds it, the top row first (the
// texture's rows go up from the bottom): B, G, R.
Bitmap BackgroundCanvas(const TqzSlideClass& e, EglOffscreenTarget& target)
{
    GlCurrentGuard current(target);
    if (!current || e.BackTextures.empty() || e.BackTextures[0] == 0)
        return Bitmap();
    glBindTexture(GL_TEXTURE_2D, e.BackTextures[0]);
    GLint w = 0, h = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &h);
    if (w <= 0 || h <= 0)
        return Bitmap();
    std::vector<std::uint8_t> texels(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 3);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_BGR, GL_UNSIGNED_BYTE, texels.data());
    Bitmap canvas(w, h, PixelFormat::pf24bit);
    for (int y = 0; y < h; ++y)
        std::memcpy(canvas.ScanLine(y), texels.data() + static_cast<std::size_t>(h - 1 - y) * static_cast<std::size_t>(w) * 3,
                    static_cast<std::size_t>(w) * 3);
    return canvas;
}

// Whether the canvas holds, from its top-left corner, the top-left part of
// the picture, byte for byte.
::testing::AssertionResult HoldsTheTopLeftOf(const Bitmap& canvas, const Bitmap& picture, QSize part)
{
    const int w = std::min(picture.Width(), part.width()), h = std::min(picture.Height(), part.height());
    if (canvas.Width() < w || canvas.Height() < h)
        return ::testing::AssertionFailure() << "a canvas of " << canvas.Width() << " x " << canvas.Height()
                                             << " for " << w << " x " << h;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (std::memcmp(canvas.ScanLine(y) + x * 3, picture.ScanLine(y) + x * 3, 3) != 0)
                return ::testing::AssertionFailure() << "the pixel at " << x << ", " << y << " differs";
    return ::testing::AssertionSuccess();
}

Bitmap WholeDecode(const QByteArray& jpeg)
{
    JpegImage whole;
    Bitmap decoded;
    EXPECT_TRUE(whole.LoadFromBytes(jpeg) && whole.Decode(decoded)) << whole.ErrorText.toStdString();
    return decoded;
}

// A photo-like picture of w x h whose waves stand `shift` pixels further:
// each frame of a video its own picture.
QByteArray ShiftedPhotoLikeJpeg(int w, int h, int shift)
{
    const auto rows = PhotoLikeRows(w + shift, h);
    return WriteTestJpeg(w, h, 3, JCS_RGB, JCS_YCbCr, false, false, [&](int y, unsigned char* row) {
        std::vector<unsigned char> wide(static_cast<std::size_t>(w + shift) * 3);
        rows(y, wide.data());
        std::memcpy(row, wide.data() + static_cast<std::size_t>(shift) * 3, static_cast<std::size_t>(w) * 3);
    });
}

// Where a picture of the background page, the loading page or the start
// animation page goes.
enum class CanvasPlace { Background, Loading, Start };

}  // namespace

// The background, the loading picture and the start animation stand at their
// own size on a canvas of at most 4,096 pixels a side. A JPEG there is decoded
// only as far as the background draws it: what the canvas holds of it, of a
// picture cut into frames the cells of the frames it plays (at most
// MaxSheetFrames, however small they are), of a picture stretched over the
// window no more than covers it; pixels drawn at their own size are byte for
// byte those of the whole decode.
TEST_F(AlbumPlayPathsTest, PicturesOnTheBackgroundCanvasAreDecodedAsFarAsItDrawsThem)
{
    struct Case {
        const char* What;
        CanvasPlace Place;
        const char* File;   // its name may give the frame size and delay
        QByteArray Jpeg;
        int Frames;         // frames the canvas plays
        int DelayMs;        // each
        QSize Canvas;       // the background's texture
        QSize Shown;        // the part of the picture it holds at its own size; empty: none to compare
    };
    const QByteArray wide = PhotoLikeJpeg(4200, 96), tall = PhotoLikeJpeg(96, 4200);
    const QByteArray huge = JpegAnnouncing(16384, 16383);
    // A background is stretched over the 320 x 240 window; the loading
    // picture and a start animation stand in its middle.
    const Case cases[] = {
        {"a background wider than the canvas", CanvasPlace::Background, "back.jpg", wide, 1, 0, QSize(4096, 128),
         QSize(4096, 96)},
        {"a background taller than the canvas", CanvasPlace::Background, "back.jpg", tall, 1, 0, QSize(128, 4096),
         QSize(96, 4096)},
        {"a background announcing 16384 x 16383, held at 1/8 of the canvas's part", CanvasPlace::Background,
         "back.jpg", huge, 1, 0, QSize(512, 512), QSize()},
        {"a loading picture wider than the canvas", CanvasPlace::Loading, "loading.jpg", wide, 1, 0, QSize(4096, 128),
         QSize(4096, 96)},
        {"a loading picture announcing 16384 x 16383 in 1 x 1 frames", CanvasPlace::Loading, "loading_1x1.jpg", huge,
         MaxSheetFrames, 200, QSize(1024, 64), QSize()},
        {"a start animation of two frames, the canvas holding one", CanvasPlace::Start, "start_2100x96_500.jpg", wide,
         1, 500, QSize(4096, 128), QSize(2100, 96)},
        {"a start animation announcing 16384 x 16383 in 1 x 1 frames of 40 ms", CanvasPlace::Start,
         "start_1x1_40.jpg", huge, MaxSheetFrames, 40, QSize(1024, 64), QSize()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        const QString file = dir + QLatin1Char('/') + QLatin1String(c.File);
        ASSERT_TRUE(WriteTestFile(file, c.Jpeg));
        settings.Ck7 = c.Place == CanvasPlace::Loading;
        settings.Edit2 = file;
        settings.CK8 = c.Place == CanvasPlace::Start;
        settings.Edit3 = file;
        settings.Ck12 = c.Place == CanvasPlace::Background;
        settings.Edit4 = file;
        const QString package = WriteAlbum({}, 0);
        EglOffscreenTarget target;
        TAlbumRenderer renderer;
        ASSERT_TRUE(renderer.Load(package, albumdata::WriteMode::Package)) << renderer.Reason.toStdString();
        ASSERT_TRUE(target.Create(renderer.WindowWidth(), renderer.WindowHeight()));
        Bitmap canvas;
        int frames = 0;
        std::vector<std::uint16_t> delays;
        const auto look = [&] {
            TqzSlideClass& e = *renderer.Engine();
            canvas = BackgroundCanvas(e, target);
            frames = e.Background().BackFrameCount;
            delays = e.Background().BackDelays;
            ASSERT_FALSE(e.BackPlanes.empty());
            EXPECT_EQ(e.BackPlanes[0]->FrameCount(), c.Frames) << "the plane's frame table";
        };
        if (c.Place == CanvasPlace::Loading)
            renderer.OnLoadingFrame = [&] {
                if (canvas.IsEmpty())
                    look();
            };
        ASSERT_TRUE(renderer.SetUp(target)) << renderer.ErrorText.toStdString();
        if (c.Place != CanvasPlace::Loading)
            look();
        ASSERT_FALSE(canvas.IsEmpty()) << "the picture is shown";
        EXPECT_EQ(QSize(canvas.Width(), canvas.Height()), c.Canvas);
        EXPECT_EQ(frames, c.Frames);
        if (c.Frames > 1) {
            EXPECT_EQ(delays, std::vector<std::uint16_t>(static_cast<std::size_t>(c.Frames), c.DelayMs));
        }
        if (!c.Shown.isEmpty()) {
            EXPECT_TRUE(HoldsTheTopLeftOf(canvas, WholeDecode(c.Jpeg), c.Shown));
        }
        Bitmap frame;
        EXPECT_TRUE(renderer.RenderFrameAt(1000) && renderer.ReadFrame(frame)) << renderer.ErrorText.toStdString();
    }
}

// A start animation or background video whose frames are wider than the
// background's canvas is read only as far as the canvas holds each frame, and
// plays: the canvas holds each frame due, byte for byte as its whole decode
// (stretched over the window, frames 64 pixels high are drawn larger than
// stored, so no smaller). A frame of the same bytes as the one before it
// (the video's second) is not written onto the canvas again.
TEST_F(AlbumPlayPathsTest, VideosOnTheBackgroundCanvasPlayTheirFramesAsFarAsItHoldsThem)
{
    std::vector<QByteArray> jpegs;
    for (int i = 0; i < 3; ++i)
        jpegs.push_back(ShiftedPhotoLikeJpeg(4160, 64, 37 * i));
    const QString video = dir + QStringLiteral("/frames.qzv");
    ASSERT_TRUE(WriteTestFile(video, QzvOfFrames({jpegs[0], jpegs[0], jpegs[1], jpegs[2]}, QSize(4160, 64), 5)));
    // Five frames a second: frame k is due from 200 k ms of the part's own
    // time. The writes are counted from the video's opening, which writes
    // its first frame.
    struct Step {
        int Ms;
        std::size_t Jpeg;
        std::uint64_t Writes;
    };
    const Step steps[] = {{20, 0, 0}, {220, 0, 0}, {420, 1, 1}, {620, 2, 2}};
    for (const CanvasPlace place : {CanvasPlace::Start, CanvasPlace::Background}) {
        SCOPED_TRACE(place == CanvasPlace::Start ? "a start animation" : "a background video");
        settings.Ck7 = false;
        settings.CK8 = place == CanvasPlace::Start;
        settings.Edit3 = video;
        settings.Ck12 = place == CanvasPlace::Background;
        settings.Edit4 = video;
        EglOffscreenTarget target;
        TAlbumRenderer renderer;
        ASSERT_TRUE(renderer.Load(WriteAlbum({}, 0), albumdata::WriteMode::Package)) << renderer.Reason.toStdString();
        ASSERT_TRUE(target.Create(renderer.WindowWidth(), renderer.WindowHeight()));
        ASSERT_TRUE(renderer.SetUp(target)) << renderer.ErrorText.toStdString();
        ASSERT_FALSE(renderer.Engine()->BackTextures.empty());
        const std::uint64_t opened = TextureWrites(renderer.Engine()->BackTextures[0]);
        for (const Step& step : steps) {
            SCOPED_TRACE(step.Ms);
            ASSERT_TRUE(renderer.RenderFrameAt(step.Ms)) << renderer.ErrorText.toStdString();
            EXPECT_TRUE(HoldsTheTopLeftOf(BackgroundCanvas(*renderer.Engine(), target), WholeDecode(jpegs[step.Jpeg]),
                                          QSize(4096, 64)));
            EXPECT_EQ(TextureWrites(renderer.Engine()->BackTextures[0]), opened + step.Writes);
        }
    }
}
