// The video export over the real album renderer: frames rendered offscreen on
// the export clock go through the frame sink into the video, and ffmpeg reads
// back each photo in the middle of its display.
#include "tests/player/PlayerTestSupport.h"

#include "enhanced/VideoExportDriver.h"
#include "player/AlbumFrameSource.h"
#include "tests/media/VideoMusicTestSupport.h"

#include <QImage>

namespace {

// Each frame is fetched by its own ffmpeg run, so a test can check single frames of a finished
// video without decoding it itself.
class AlbumVideoExportTest : public PlayerAlbumTest {
protected:
    // The frame index n of a video as a picture.
    QImage FrameOf(const QString& video, int n)
    {
        // The comma inside eq() is escaped because a bare one would end the select filter in
        // ffmpeg's filter syntax. Frame numbers count from 0.
        const QString png = dir + QStringLiteral("/frame%1.png").arg(n);
        EXPECT_TRUE(MakeWithFFmpeg({"-i", video, "-vf", QStringLiteral("select=eq(n\\,%1)").arg(n), "-frames:v", "1"},
                                   png));
        // A picture that cannot be read gives a null QImage, which the caller has to test before
        // it takes pixels from it.
        return QImage(png);
    }
};

TEST_F(AlbumVideoExportTest, EachPhotoIsInTheVideoAtTheMiddleOfItsDisplay)
{
    REQUIRE_FFMPEG();
    const QString data = WriteAlbum();
    // The probe plays no part in the export: it opens an album written from the same doc and
    // settings, and supplies the length and photo times the videos are checked against.
    RenderedAlbum probe;
    ASSERT_TRUE(probe.Open(WriteAlbum()));
    const int lengthMs = probe.Renderer.AlbumLengthMs();

    for (const char* ext : {".mpg", ".avi"}) {
        SCOPED_TRACE(ext);
        TEnhancedVideoExport exporter;
        exporter.Settings.Edit9 = "25";
        exporter.Settings.SpinEdit9 = 160;
        exporter.Settings.SpinEdit10 = 120;
        exporter.SaveAlbumInfo = [&](const QString& dat, QString& error) {
            TAlbumDataWriter writer(doc, settings);
            writer.ProgramFolder = program;
            const bool ok = writer.SaveAlbumInfo(dat, 1);
            error = writer.ErrorText;
            return ok;
        };
        exporter.MakeFrameSource = [](const TFrameSourceRequest&) {
            return std::unique_ptr<TAlbumFrameSource>(std::make_unique<TAlbumRendererFrameSource>(TAlbumRenderSettings{}));
        };
        // The count must come from the same length and rate as the check on FramesWritten below,
        // and the 25 must agree with Edit9 and the rate given to MakeMPEG.
        exporter.FrameCount = [&] {
            TVideoLength length;
            length.FrameCount = TAlbumRenderer::FrameCountFor(lengthMs, 25);
            length.AlbumLengthMs = length.VideoLengthMs = lengthMs;
            return length;
        };
        exporter.ChooseCompressor = [](TqzAviClass& writer, int&) {
            writer.CompressOptions.Codec = TAviCodec::Mjpeg;
            writer.CompressOptions.Quality = 95;
            return true;
        };
        QStringList messages;
        // The exporter's messages are kept so that a failed export can print them with the
        // assertion.
        exporter.OnMessage = [&](const QString& text, TExportMessage) { messages << text; };
        const QString out = dir + "/album" + ext;
        const bool made = QString(ext) == ".avi"
                              ? exporter.MakeAVI(out)
                              : exporter.MakeMPEG(out, QString(), false, VideoKindMpg, 160, 120, 25, 2000000, 128000,
                                                  44100);
        ASSERT_TRUE(made) << messages.join(" | ").toStdString();
        EXPECT_EQ(exporter.State.FramesWritten, TAlbumRenderer::FrameCountFor(lengthMs, 25));
        for (int i = 0; i < 3; ++i) {
            // At 25 frames a second a frame lasts 40 ms, so a middle at 1000 ms is frame 25; the
            // division rounds down to the frame on show at that time.
            const int n = probe.Renderer.PhotoMiddleMs(i) / 40;
            const QImage frame = FrameOf(out, n);
            ASSERT_FALSE(frame.isNull()) << n;
            const QColor c = frame.pixelColor(frame.width() / 2, frame.height() / 2);
            // The margin of 24 a channel leaves room for what lossy coding and colour conversion
            // change.
            EXPECT_NEAR(c.red(), PhotoColours[i].red(), 24) << "photo " << i;
            EXPECT_NEAR(c.green(), PhotoColours[i].green(), 24) << "photo " << i;
            EXPECT_NEAR(c.blue(), PhotoColours[i].blue(), 24) << "photo " << i;
        }
    }
    QFile::remove(data);
}

} // namespace
