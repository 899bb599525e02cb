// Slideshow AVIs through every compressor the dialog offers, read back with
// ffprobe and ffmpeg: the exact frame rate, the frame count computed
// beforehand, and the pictures themselves at the middle of each photo.
#include "slideshow/SlideshowAvi.h"
#include "slideshow/SlideshowVideo.h"

#include "album/AlbumModel.h"
#include "tests/slideshow/SlideshowTestAlbum.h"
#include "tests/TestSupport.h"
#include "slideshow/TransitionRenderer.h"
#include "tests/media/WriterProbe.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Three photos of clearly different solid colours.
const TColor PhotoColors[] = {RgbColor(220, 30, 30), RgbColor(30, 200, 40), RgbColor(30, 40, 220)};

// The frame of the file at t seconds, as packed blue, green, red rows.
QByteArray FrameAt(const QString& file, double t)
{
    QByteArray out;
    if (RunProgram("ffmpeg", {"-v", "quiet", "-ss", QString::number(t, 'f', 3), "-i", file, "-frames:v", "1", "-f",
                              "rawvideo", "-pix_fmt", "bgr24", "-"},
                   &out)
        != 0)
        return {};
    return out;
}

QByteArray SolidBgr(int width, int height, TColor color)
{
    Bitmap bmp(width, height, PixelFormat::pf24bit);
    bmp.Fill(color);
    return PackedBgr(bmp);
}

class SlideshowAviChecksTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = MakeTestDir(QStringLiteral("videochecks"));
        NewAlbumModel();
        SetStartupHeaderDefaults(AlbumHeader);
        AlbumHeader.Title.Set(QStringLiteral("Colours"));
        for (TColor color : PhotoColors) {
            TPhotoHeader1 photo;
            photo.Name.Set(QStringLiteral("Photo"));
            photo.Photo = MakeTestJpeg(64, 48, color);
            photo.Width = 64;
            photo.Height = 48;
            ASSERT_GE(AppendPhoto(std::move(photo)), 0);
        }
        AlbumHeader.PhotoCount = PhotoCount;
        AlbumHeader.TransitionMode = 21;  // the cross-fade for all
    }
    void TearDown() override { NewAlbumModel(); }

    QString dir;
    TkdPicMovieunit movie;
};

TEST_F(SlideshowAviChecksTest, EveryCompressorKeepsTheRateTheCountAndThePhotos)
{
    const std::vector<TAviCompressorInfo> compressors = AviCompressorList();
    // The build's libavcodec has all three encoders the dialog offers.
    ASSERT_EQ(compressors.size(), 3u);
    constexpr int Width = 160, Height = 120;
    for (const TAviCompressorInfo& info : compressors) {
        for (int fps : {25, 30}) {
            SCOPED_TRACE(testing::Message() << info.Name.toStdString() << " at " << fps);
            TSlideshowVideo video(movie);
            TSlideshowVideoSettings& s = video.Settings;
            s.Width = Width;
            s.Height = Height;
            s.Fps = fps;
            s.SecondsPerPhoto = 1;
            s.TransitionSeconds = 0.2;
            s.EnlargeSmallPhotos = true;  // the 4:3 photos fill the frame
            TqzAviClass writer;
            QString error;
            const QString file = dir + QStringLiteral("/show%1_%2.avi").arg(static_cast<int>(info.Codec)).arg(fps);
            const auto choose = [&](TqzAviClass& w) {
                w.CompressOptions.Codec = info.Codec;
                w.CompressOptions.Quality = 75;
                return true;
            };
            ASSERT_EQ(MakeSlideshowAvi(video, writer, file, choose, error), TSlideshowAviResult::Written)
                << error.toStdString();

            const std::int64_t frames = video.PhotoFrameCount();
            const int transition = SlideshowTransitionFrames(fps, 0.2);
            EXPECT_EQ(frames, 3 * fps + 2 * transition);
            const QJsonObject stream = FirstStream(ProbeStreams(file), "video");
            EXPECT_EQ(stream.value("r_frame_rate").toString(), QStringLiteral("%1/1").arg(fps));
            EXPECT_EQ(IntField(stream, "width"), Width);
            EXPECT_EQ(IntField(stream, "height"), Height);
            EXPECT_EQ(IntField(stream, "nb_read_frames"), frames);

            // Photo k is held from frame k (F + transition) for F frames.
            for (int k = 0; k < 3; ++k) {
                SCOPED_TRACE(k);
                const double t = (k * (fps + transition) + fps / 2) / static_cast<double>(fps);
                const QByteArray frame = FrameAt(file, t);
                ASSERT_EQ(frame.size(), Width * Height * 3);
                EXPECT_LT(MeanAbsDiff(frame, SolidBgr(Width, Height, PhotoColors[k])), 12);
                for (int other = 0; other < 3; ++other) {
                    if (other != k) {
                        EXPECT_GT(MeanAbsDiff(frame, SolidBgr(Width, Height, PhotoColors[other])), 60);
                    }
                }
            }
        }
    }
}

} // namespace
