// Animated layers on the album renderer, from the material shipped beside the
// program: a GIF animation and a looping video show the frame that ffmpeg
// decodes for the time they have been shown, and a 3D scene shows the album
// photo its slot asks for and the text lines its layer sets.
#include "tests/player/PlayerTestSupport.h"
#include "tests/enhanced/VideoFrameProbe.h"
#include "tests/media/VideoMusicTestSupport.h"
#include "tests/TestSupport.h"
#include "tests/dialogs/SceneFixtures.h"

#include "platform/Folders.h"

#include <QFileInfo>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

class AlbumLayerMediaTest : public PlayerAlbumTest {
protected:
    void SetUp() override
    {
        PlayerAlbumTest::SetUp();
        settings.SpinEdit1 = 320;
        settings.SpinEdit2 = 240;
    }

};

QString Shipped(const char* relative)
{
    return ProgramFolder() + QString::fromUtf8(relative);
}

int Difference(const Bgr& a, const Bgr& b)
{
    return std::max({std::abs(a.B - b.B), std::abs(a.G - b.G), std::abs(a.R - b.R)});
}

// The frame an animation shows at albumMs when shown at 0 and rendered every
// stepMs: the engine moves it on by one frame a rendered frame, once the
// frame's delay has passed since the frame came.
int SteppedFrame(int frameMs, int albumMs, int stepMs)
{
    int frame = 0, since = 0;
    for (int t = 0; t <= albumMs; t += stepMs)
        if (t - since >= frameMs) {
            ++frame;
            since = t;
        }
    return frame;
}

// The point of the two pictures (of one size) where they differ most.
QPoint MostDifferent(const Bitmap& a, const Bitmap& b)
{
    QPoint best;
    int most = -1;
    for (int y = 2; y < a.Height() - 2; ++y)
        for (int x = 2; x < a.Width() - 2; ++x) {
            const int d = Difference(PixelAt(a, x, y), PixelAt(b, x, y));
            if (d > most) {
                most = d;
                best = QPoint(x, y);
            }
        }
    return best;
}

}  // namespace

// Each animated layer at two times: where ffmpeg's two frames of those times
// differ most, the album frame shows each time's own.
TEST_F(AlbumLayerMediaTest, AnimatedLayersShowTheFrameOfTheirTime)
{
    REQUIRE_FFMPEG();
    struct AnimationCase {
        const char* file;
        int width, height;    // of a frame
        double frameMs;       // one frame's time
        int frames;           // in the file
        bool stepped;         // a picture animation, else a video played by time
        int times[2];         // album times on the 25 fps export clock, each within a frame
        int tolerance;        // the decoders' colour conversion
    };
    const AnimationCase cases[] = {
        {"Background/Dynamic/021.gif", 160, 120, 100, 20, true, {680, 1880}, 6},
        {"Background/Dynamic/Video001.avi", 320, 240, 1000.0 / 15, 90, false, {1040, 4040}, 14},
    };
    for (const AnimationCase& c : cases) {
        SCOPED_TRACE(c.file);
        const QString file = Shipped(c.file);
        ASSERT_TRUE(QFileInfo::exists(file)) << "the shipped material is drawn at build time";
        doc.ClearLayers();
        TSprinkleEntry layer = FileLayer(file);
        if (file.endsWith(QLatin1String(".avi"))) {
            layer.Rcd.isVideo = 1;
            layer.Rcd.VideoUrl.Set(file);
        }
        ASSERT_TRUE(doc.AddLayer(layer));
        RenderedAlbum album;
        ASSERT_TRUE(album.Open(WriteAlbum([](TAlbumInfoRcd& h) { h.WindowMargin = 0; })));
        Bitmap expected[2], shown[2];
        for (int k = 0; k < 2; ++k) {
            const int frameIndex = c.stepped ? SteppedFrame(static_cast<int>(c.frameMs), c.times[k], 40) % c.frames
                                             : static_cast<int>(c.times[k] / c.frameMs);
            expected[k] = DecodeVideoFrame(file, c.width, c.height, dir, frameIndex);
            ASSERT_FALSE(expected[k].IsEmpty()) << frameIndex;
            ASSERT_TRUE(album.FrameAt(c.times[k], shown[k]));
        }
        const QPoint p = MostDifferent(expected[0], expected[1]);
        ASSERT_GT(Difference(PixelAt(expected[0], p.x(), p.y()), PixelAt(expected[1], p.x(), p.y())),
                  4 * c.tolerance)
            << "the two frames must tell the times apart";
        for (int k = 0; k < 2; ++k)
            EXPECT_TRUE(PixelNear(shown[k], p.x(), p.y(), PixelAt(expected[k], p.x(), p.y()), c.tolerance))
                << "at " << c.times[k] << " ms, point " << p.x() << "," << p.y();
    }
}

// The shipped picture-frame scene shows, in its one photo slot, the album
// photo the layer gives it, in front of the album's own photo.
TEST_F(AlbumLayerMediaTest, ASceneLayerShowsThePhotoOfItsSlot)
{
    const QString scene = Shipped("templet/files/f.qz3ds");
    ASSERT_TRUE(QFileInfo::exists(scene));
    TSprinkleEntry layer = FileLayer(scene);
    layer.Rcd.PosX = PosCentre;
    layer.Rcd._3DPhotoSet[0] = 1;
    layer.Rcd._3DPhotoID[0] = 2;
    ASSERT_TRUE(doc.AddLayer(layer));
    RenderedAlbum album;
    ASSERT_TRUE(album.Open(WriteAlbum([](TAlbumInfoRcd& h) { h.WindowMargin = 0; })));
    Bitmap frame;
    ASSERT_TRUE(album.FrameAt(1000, frame));
    EXPECT_TRUE(PixelNear(frame, 160, 120, BgrOf(PhotoColours[2]), 24)) << "the slot's photo";
    EXPECT_TRUE(PixelNear(frame, 3, 3, BgrOf(PhotoColours[0]), 16)) << "the album's photo around the scene";
}

// A scene layer's text lines: a line the user set replaces the scene's text
// (its words, colour and depth); a line left alone keeps the scene's own.
TEST_F(AlbumLayerMediaTest, ASceneLayerShowsTheTextLinesItsDialogSet)
{
    const QString scene = OneTextScene(dir + QStringLiteral("/caption.qz3ds"));
    const Bgr magenta{255, 0, 255};
    std::vector<int> magentaCounts;
    for (bool set : {false, true}) {
        SCOPED_TRACE(set);
        doc = TEnhancedDocument();
        SetPhotos(3);
        TSprinkleEntry layer = FileLayer(scene);
        layer.Rcd.PosX = PosCentre;
        layer.Rcd.TextReSet[0] = set;
        layer.Rcd.Text[0].Set(QStringLiteral("WWWWW"));
        layer.Rcd.FontName[0].Set(QStringLiteral("Sans"));
        layer.Rcd.FontStyle[0] = 1;
        layer.Rcd.FontColor[0] = RgbColor(255, 0, 255);
        layer.Rcd.TextDepth[0] = 0.2f;
        ASSERT_TRUE(doc.AddLayer(layer));
        RenderedAlbum album;
        ASSERT_TRUE(album.Open(WriteAlbum([](TAlbumInfoRcd& h) { h.WindowMargin = 0; })));
        Bitmap frame;
        ASSERT_TRUE(album.FrameAt(1000, frame));
        magentaCounts.push_back(CountNear(frame, magenta, 80));
        if (set) {
            EXPECT_EQ(CountNear(frame, White, 30), 0) << "none of the scene's white text";
        } else {
            EXPECT_GT(CountNear(frame, White, 30), 20) << "the scene's own white text";
        }
    }
    EXPECT_EQ(magentaCounts[0], 0);
    EXPECT_GT(magentaCounts[1], 40) << "the layer's text in its colour";
}
