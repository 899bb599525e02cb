// Scenes exported to MP4 through the enhanced video export: ffprobe counts the
// frames and the length, and a decoded frame matches the offscreen render.
#include "tests/player/SceneRenderSupport.h"

#include "enhanced/VideoExportDriver.h"
#include "player/AlbumFrameSource.h"
#include "tests/media/VideoMusicTestSupport.h"

namespace {

// Builds a scene, exports the album through the video exporter and checks the finished file from
// outside with ffprobe and ffmpeg. The exporter works through callbacks: one saves the fixture's
// document as album data, another supplies the frame source and a third gives the length. The
// document must therefore hold the scene before ExportMp4 runs. One decoded frame is then compared
// with a direct render of the same document.
class SceneExportTest : public SceneRenderTest {
protected:
    // Exports the album as MP4 at 320 x 240 and 25 frames a second.
    ::testing::AssertionResult ExportMp4(const QString& out, int lengthMs)
    {
        TEnhancedVideoExport exporter;
        exporter.Settings.Edit9 = "25";
        exporter.Settings.SpinEdit9 = SceneWindowW;
        exporter.Settings.SpinEdit10 = SceneWindowH;
        exporter.SaveAlbumInfo = [&](const QString& dat, QString& error) {
            TAlbumDataWriter writer(doc, settings);
            writer.ProgramFolder = program;
            const bool ok = writer.SaveAlbumInfo(dat, 1);
            error = writer.ErrorText;
            return ok;
        };
        exporter.MakeFrameSource = [](const TFrameSourceRequest&) {
            return std::unique_ptr<TAlbumFrameSource>(
                std::make_unique<TAlbumRendererFrameSource>(TAlbumRenderSettings{}));
        };
        exporter.FrameCount = [&] {
            TVideoLength length;
            // The caller's length decides how many frames are made, so the clip can stop before
            // the album does.
            length.FrameCount = TAlbumRenderer::FrameCountFor(lengthMs, 25);
            length.AlbumLengthMs = length.VideoLengthMs = lengthMs;
            return length;
        };
        QStringList shown;
        exporter.OnMessage = [&](const QString& text, TExportMessage) { shown << text; };
        // The exporter's messages go into the failure, so ASSERT_TRUE in the test prints why the
        // export stopped.
        if (!exporter.MakeMPEG(out, QString(), false, VideoKindMp4, SceneWindowW, SceneWindowH, 25, 4000000, 128000,
                               44100))
            return ::testing::AssertionFailure() << shown.join(" | ").toStdString();
        return ::testing::AssertionSuccess();
    }
    QImage VideoFrame(const QString& video, int n)
    {
        const QString png = dir + QStringLiteral("/frame%1.png").arg(n);
        // If the frame can't be extracted, the image returned is null and the caller's comparison
        // fails too.
        EXPECT_TRUE(MakeWithFFmpeg({"-i", video, "-vf", QStringLiteral("select=eq(n\\,%1)").arg(n), "-frames:v", "1"},
                                   png));
        return QImage(png).convertToFormat(QImage::Format_RGB32);
    }
};

TEST_F(SceneExportTest, ScenesSixAndFourteenInAnMp4)
{
    REQUIRE_FFMPEG();
    struct Case { int Scene; int Photo; };
    for (const Case& c : {Case{6, 1}, Case{14, 2}}) {
        SCOPED_TRACE(c.Scene);
        // Both cases share the fixture's document, so scene 6's layers must be cleared before
        // scene 14 is built.
        doc.ClearLayers();
        doc.SetPhotos(QStringList(12, QStringLiteral("p")));
        SetPhotos(4, [](int i) {
            const QSize size = ScenePhotoSize(i);
            return SolidAlbumPhoto(size.width(), size.height(), SceneColours[i], QStringLiteral("Photo %1").arg(i + 1));
        });
        ASSERT_TRUE(Build(c.Scene, 4, [](TSceneOption& o) { o.UseFrParticle = 0; }));
        // The clip ends with the fourth photo, the last one the scene takes.
        const int lengthMs = TimesOf(3).End;
        const QString out = dir + QStringLiteral("/scene%1.mp4").arg(c.Scene);
        ASSERT_TRUE(ExportMp4(out, lengthMs));

        const int frames = TAlbumRenderer::FrameCountFor(lengthMs, 25);
        QByteArray counted;
        ASSERT_EQ(RunProgram("ffprobe", {"-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
                                         "stream=nb_read_frames,width,height", "-of", "csv=p=0", out},
                             &counted),
                  0);
        // ffprobe prints the fields in its own order, not the order asked for, so width and height
        // come before the frame count.
        EXPECT_EQ(QString::fromUtf8(counted).trimmed(), QStringLiteral("%1,%2,%3").arg(SceneWindowW).arg(SceneWindowH).arg(frames));
        // The tolerance is slightly more than one frame, which lasts 0.04 s at this rate.
        EXPECT_NEAR(ProbeValue(out, "format=duration", QString()).toDouble(), lengthMs / 1000.0, 0.05);

        // The frame at the middle of a photo's hold, decoded, against the
        // offscreen render of the same moment.
        const int n = TAlbumRenderer::FrameCountFor(TimesOf(c.Photo).HoldMiddle(), 25);
        // The render uses the time of frame n, not the hold's middle, so both pictures show the
        // same moment even when the middle falls between two frames.
        const int ms = TAlbumRenderer::FrameTimeMs(n, 25);
        ASSERT_TRUE(OpenAlbum());
        Bitmap b;
        ASSERT_TRUE(album->FrameAt(ms, b, 25));
        const QImage rendered = b.ToQImage();
        const QImage decoded = VideoFrame(out, n);
        EXPECT_TRUE(FramesAlike(decoded, rendered)) << "frame " << n;
        // Likeness alone would also hold for two frames that both miss the photo, so its colour
        // must be present.
        EXPECT_TRUE(FrameShows(decoded, SceneColours[c.Photo], 0.05)) << "frame " << n;
    }
}

} // namespace
