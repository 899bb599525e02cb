// The renderer's form as the video export creates it: the creation protocol
// with its modal results, the frames handed to the sink, load progress, and
// the data file deleted whatever happens.
#include "tests/player/PlayerTestSupport.h"

#include "gl/EglOffscreenTarget.h"
#include "gl/GlContextSetup.h"
#include "gl/kdOpenGLPlot.h"
#include "gl/qzSlideClass.h"
#include "platform/MessageBox.h"
#include "playerwindow/Tqz3DAlbumForm1.h"

#include <QFileInfo>

namespace {

using AlbumFormTest = PlayerAlbumTest;

TEST_F(AlbumFormTest, ExportDeliversEveryFrameThroughTheSinkAndEndsOk)
{
    const QString picture = Picture(QStringLiteral("star.bmp"), 40, 30, Qt::yellow);
    for (int k = 0; k < 2; ++k) {
        TSprinkleEntry layer;
        layer.Rcd = PlainSprinkleRcd(0);
        layer.Rcd.Ext.Set(QStringLiteral(".bmp"));
        layer.Rcd.Size = static_cast<std::int32_t>(QFileInfo(picture).size());
        layer.Caption = picture;
        ASSERT_TRUE(doc.AddLayer(layer));
    }
    const QString file = WriteAlbum();
    Tqz3DAlbumForm1 form;
    form.DataFileName = file;
    form.ExportFrameCount = 30;
    form.FrameRate = 2997;
    form.FrameRateInHundredths = true;
    std::vector<std::pair<int, int>> progress;
    form.LoadProgress = [&](int total, int current) { progress.emplace_back(total, current); };
    std::vector<int> numbers;
    std::vector<Bgr> centres;
    form.FrameSink = [&](const Bitmap& frame, int frameNo) {
        numbers.push_back(frameNo);
        centres.push_back(PixelAt(frame, frame.Width() / 2, frame.Height() / 2));
    };
    // A loop as the export's: frozen clock, every frame read back into the
    // form's frame and handed on.
    form.ExportLoop = [](Tqz3DAlbumForm1& f) {
        for (int i = 0; i < f.ExportFrameCount && f.StopTag == 0; ++i) {
            ASSERT_TRUE(f.Renderer.RenderFrameAt(
                TAlbumRenderer::FrameTimeMs(i, f.FrameRate, f.FrameRateInHundredths)));
            ASSERT_TRUE(f.Renderer.ReadFrame(f.AlbumFrameBitmap));
            f.FrameSink(f.AlbumFrameBitmap, i + 1);
            if (i == 19)
                f.Label2Click();   // "Stop" after frame 20
        }
    };
    EXPECT_EQ(form.exec(), AlbumFormOk);
    ASSERT_EQ(numbers.size(), 20u) << "Stop ends the loop after the current frame";
    EXPECT_EQ(numbers.front(), 1);
    EXPECT_EQ(numbers.back(), 20);
    EXPECT_EQ(form.AlbumFrameBitmap.Width(), 160);
    EXPECT_EQ(progress, (std::vector<std::pair<int, int>>{{2, 1}, {2, 2}}));
    // Frame 20 is at 634 ms: photo 1 stands in the middle.
    EXPECT_TRUE(std::abs(centres.back().R - PhotoColours[0].red()) < 16) << centres.back().R;
    form.close();
}

// The export's texture filter and anti-aliasing are set before the engine is
// bound: every texture of the album is made with the filter, and the frames
// are drawn multisampled where the driver offers samples.
TEST_F(AlbumFormTest, TextureFilterAndAntiAliasingReachTheEngine)
{
    struct Case {
        bool nearest, antiAlias;
    };
    for (const Case c : {Case{false, true}, {false, false}, {true, true}, {true, false}}) {
        SCOPED_TRACE(testing::Message() << "nearest " << c.nearest << " anti-aliased " << c.antiAlias);
        Tqz3DAlbumForm1 form;
        form.DataFileName = WriteAlbum();
        form.ExportFrameCount = 1;
        form.NearestFilter = c.nearest;
        form.RenderAntiAlias = c.antiAlias;
        GLenum mag = 0, min = 0, hint = 0;
        int samples = -1, maxSamples = 0;
        bool multisampled = false;
        Bitmap frame;
        form.ExportLoop = [&](Tqz3DAlbumForm1& f) {
            mag = TexMagFilter;
            min = TexMinFilter;
            hint = GLHintMode;
            samples = f.ExportTarget()->FrameSamples();
            maxSamples = f.ExportTarget()->Capabilities().MaxSamples;
            multisampled = MultisampleOn;
            ASSERT_TRUE(f.Renderer.RenderFrameAt(f.Renderer.PhotoMiddleMs(0)));
            ASSERT_TRUE(f.Renderer.ReadFrame(f.AlbumFrameBitmap));
            frame = f.AlbumFrameBitmap;
        };
        EXPECT_EQ(form.exec(), AlbumFormOk);
        EXPECT_EQ(mag, GLenum(c.nearest ? GL_NEAREST : GL_LINEAR));
        EXPECT_EQ(min, GLenum(c.nearest ? GL_NEAREST : GL_LINEAR));
        EXPECT_EQ(hint, GLenum(GL_NICEST));
        if (c.antiAlias && maxSamples > 1) {
            EXPECT_GT(samples, 1);
            EXPECT_TRUE(multisampled);
        } else if (!c.antiAlias) {
            EXPECT_EQ(samples, 0);
            EXPECT_FALSE(multisampled);
        }
        // The multisampled frame is resolved before it is read.
        EXPECT_TRUE(PixelNear(frame, 80, 60, BgrOf(PhotoColours[0]), 12));
    }
}

TEST_F(AlbumFormTest, DamagedDataFileGivesTheMessageCancelAndNoFrame)
{
    const QString file = WriteAlbum();
    QByteArray bytes = ReadTestFile(file);
    bytes[0] = 'X';
    ASSERT_TRUE(WriteTestFile(file, bytes));
    ScriptedMessages messages;
    int frames = 0;
    bool loopRan = false;
    {
        Tqz3DAlbumForm1 form;
        form.DataFileName = file;
        form.ExportFrameCount = 10;
        form.FrameSink = [&](const Bitmap&, int) { ++frames; };
        form.ExportLoop = [&](Tqz3DAlbumForm1&) { loopRan = true; };
        EXPECT_EQ(form.exec(), AlbumFormCancel);
    }
    EXPECT_FALSE(loopRan);
    EXPECT_EQ(frames, 0);
    ASSERT_EQ(messages.Shown.size(), 1);
    EXPECT_EQ(messages.Shown[0].Text, QStringLiteral("Electronic album loading error!"));
    EXPECT_EQ(messages.Shown[0].Icon, MsgIcon::Error);
    EXPECT_FALSE(QFileInfo::exists(file)) << "the data file is deleted on close";
}

TEST_F(AlbumFormTest, CornersOfAFullScreenWindow)
{
    struct Case {
        int X, Y, Corner;
    };
    for (const Case& c : {Case{10, 10, 0}, {100, 10, -1}, {630, 5, 1}, {5, 470, 2}, {639, 479, 3}, {320, 240, -1},
                          {63, 63, 0}, {64, 10, -1}})
        EXPECT_EQ(TAlbumRenderer::CornerAt(c.X, c.Y, 640, 480), c.Corner) << c.X << "," << c.Y;
}

} // namespace
