// Slideshow videos: the frame arithmetic, the frame sequence drawn by the
// transition renderer, and the AVI and MPEG outputs read back with ffprobe
// and ffmpeg.
#include "slideshow/SlideshowAvi.h"
#include "slideshow/SlideshowMpeg.h"
#include "slideshow/SlideshowVideo.h"

#include "album/AlbumModel.h"
#include "platform/MessageBox.h"
#include "platform/ShowInFolder.h"
#include "platform/WriteFailure.h"
#include "album/Settings.h"
#include "tests/slideshow/FakeFolderOpener.h"
#include "tests/slideshow/SlideshowTestAlbum.h"
#include "tests/slideshow/SmallVideoOptions.h"
#include "slideshow/TForm8.h"
#include "slideshow/SlideshowMusic.h"
#include "platform/BmpStream.h"
#include "slideshow/TForm34.h"
#include "media/TForm46.h"
#include "media/TForm47.h"
#include "media/FFmpegRunner.h"
#include "media/LyricsPreview.h"
#include "platform/ModalDialog.h"
#include "tests/PhotoCompare.h"
#include "tests/TestSupport.h"
#include "tests/platform/AnnouncingPictures.h"
#include "tests/platform/PictureFixtures.h"
#include "slideshow/TransitionRenderer.h"
#include "tests/media/WriterProbe.h"
#include "tests/media/VideoMusicTestSupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QSpinBox>
#include <QTimer>
#include <QUrl>
#include <QRegularExpression>
#include <QSet>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <iostream>
#include <set>
#include <vector>

namespace {

const QStringList ThreePhotos = {QStringLiteral("Beach"), QStringLiteral("Harbour"), QStringLiteral("Sunset")};

// The colour of photo k of the test album (see MakeTestAlbum).
TColor PhotoColor(int k)
{
    return RgbColor(40 * k, 200 - 30 * k, 90);
}

// True when the pixel at (x, y) of a 24-bit frame is near the colour.
bool Near(const std::uint8_t* bgr, TColor color, int tolerance = 12)
{
    return std::abs(bgr[2] - static_cast<int>(color & 0xFF)) <= tolerance
           && std::abs(bgr[1] - static_cast<int>((color >> 8) & 0xFF)) <= tolerance
           && std::abs(bgr[0] - static_cast<int>((color >> 16) & 0xFF)) <= tolerance;
}

const std::uint8_t* Pixel(const Bitmap& frame, int x, int y)
{
    return frame.ScanLine(y) + 3 * x;
}

// Keeps what the rendering hands out: the frame count, the first and last
// frames, and the photo ends with the frames written by then.
class RecordingSink : public TSlideshowFrameSink {
public:
    bool WriteFrame(const Bitmap& frame) override
    {
        if (Frames == 0)
            First = frame;
        Last = frame;
        Sizes.insert({frame.Width(), frame.Height()});
        ++Frames;
        return FailAt < 0 || Frames <= FailAt;
    }
    bool PhotoDone(int photo, std::int64_t framesWritten) override
    {
        Done.push_back({photo, framesWritten});
        return true;
    }
    std::int64_t Frames = 0;
    std::int64_t FailAt = -1;
    Bitmap First;
    Bitmap Last;
    std::set<std::pair<int, int>> Sizes;
    std::vector<std::pair<int, std::int64_t>> Done;
};

class SlideshowVideoTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = MakeTestDir(QStringLiteral("video"));
        MakeTestAlbum(QStringLiteral("Video"), ThreePhotos);
        for (int k = 1; k < TransitionCount; ++k)
            AlbumHeader.Transitions[k] = {1, 1};
        AlbumHeader.TransitionMode = 0;
    }
    void TearDown() override { NewAlbumModel(); }

    // 160 x 120, 25 frames a second, 1 s a photo, 0.2 s transitions: 85 frames.
    TSlideshowVideo& Video()
    {
        video = std::make_unique<TSlideshowVideo>(movie);
        TSlideshowVideoSettings& s = video->Settings;
        s.Width = 160;
        s.Height = 120;
        s.Fps = 25;
        s.SecondsPerPhoto = 1;
        s.TransitionSeconds = 0.2;
        s.Quality = 1;
        s.BackgroundColor = RgbColor(0, 0, 0);
        return *video;
    }

    QString P(const QString& name) const { return dir + QStringLiteral("/") + name; }

    QString dir;
    TkdPicMovieunit movie;
    std::unique_ptr<TSlideshowVideo> video;
};

// ---- Frame arithmetic ----------------------------------------------------------

TEST(SlideshowFrames, CountsStepsAndLengths)
{
    struct Case { int photos, seconds, fps; double transition; int step; std::int64_t frames, lengthMs; };
    const Case cases[] = {
        {3, 5, 25, 1.0, 4, 3 * 125 + 2 * 25, 17000},  // the wizard's defaults
        {3, 1, 25, 0.2, 20, 75 + 2 * 5, 3400},
        {2, 1, 40, 1.0, 2, 80 + 50, 3250},            // Round(2.5) = 2: 50 frames
        {2, 1, 30, 1.0, 3, 60 + 33, 3100},            // what is drawn is what is counted
        {2, 1, 50, 4.0, 1, 100 + 100, 4000},          // the step would round to 0
        {3, 2, 25, 0.0, 100, 150 + 2, 6080},          // no transition: one frame of the new photo
        {3, 0, 25, 1.0, 4, 50, 2000},                 // photos shown 0 s: only the transitions
        {1, 2, 25, 1.0, 4, 50, 2000},
        {0, 5, 25, 1.0, 4, 0, 0},
        {2, 1, 0, 1.0, 100, 2 + 1, 3000},             // a frame rate of 0 counts as 1
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.photos << " photos " << c.fps << " fps " << c.transition << " s");
        EXPECT_EQ(SlideshowFrameStep(c.fps, c.transition), c.step);
        const std::int64_t frames = SlideshowFrameCount(c.photos, c.seconds, c.fps, c.transition);
        EXPECT_EQ(frames, c.frames);
        EXPECT_EQ(SlideshowVideoLengthMs(frames, c.fps), c.lengthMs);
    }
    // The largest album at the longest hold and slowest rate: no overflow.
    EXPECT_EQ(SlideshowVideoLengthMs(SlideshowFrameCount(MaxPhotos, 600, 1, 4.0), 1),
              (std::int64_t(MaxPhotos) * 600 + (MaxPhotos - 1) * 4) * 1000);
}

TEST(SlideshowFrames, PhotosAreFittedWhenLargerOrWhenAskedToEnlarge)
{
    struct Case { int pw, ph; bool enlarge; bool fit; };
    const Case cases[] = {
        {500, 100, false, true}, {100, 400, false, true}, {395, 295, true, false},
        {389, 300, true, true},  {389, 300, false, false}, {400, 300, true, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SlideshowPhotoFit(c.pw, c.ph, 400, 300, c.enlarge), c.fit) << c.pw << "x" << c.ph;
}

TEST(SlideshowFrames, TransitionCodesFollowTheModeAndNeverLoop)
{
    TTransitionEntry table[TransitionCount] = {};
    TransitionRandom rng(7);
    // Nothing enabled, or only the whole-run transitions: the cross-fade, at once.
    EXPECT_EQ(SlideshowTransitionCode(0, 0, table, rng), CrossFadeCode);
    for (int k = 218; k <= 220; ++k)
        table[k].Enabled = 1;
    EXPECT_EQ(SlideshowTransitionCode(0, 0, table, rng), CrossFadeCode);

    table[5].Enabled = table[19].Enabled = table[100].Enabled = 1;
    std::set<int> seen;
    for (int i = 0; i < 500; ++i)
        seen.insert(SlideshowTransitionCode(0, 0, table, rng));
    // Random picks: enabled codes only, never the whole-run ones, 19 shown as 20.
    EXPECT_EQ(seen, (std::set<int>{5, 20, 100}));

    struct Case { int mode, photoCode, code; };
    const Case cases[] = {
        {1, 7, 7},       // each photo's own
        {1, 219, 219},   // chosen on purpose, the whole-run forms are used
        {1, 19, 20},
        {2, 0, 1},       // one effect for all: list entry + 1
        {221, 0, 220},
        {20, 3, 20},     // effect 19 is drawn as 20
    };
    for (const Case& c : cases)
        EXPECT_EQ(SlideshowTransitionCode(c.mode, c.photoCode, table, rng), c.code) << c.mode << "/" << c.photoCode;
    // A photo without its own code, or a code out of range, is random.
    for (int photoCode : {0, -3, 229, 5000})
        EXPECT_TRUE(seen.count(SlideshowTransitionCode(1, photoCode, table, rng))) << photoCode;
}

// ---- The frame sequence ----------------------------------------------------------

TEST_F(SlideshowVideoTest, SequenceHoldsEachPhotoAndFadesIntoTheNext)
{
    TSlideshowVideo& v = Video();
    AlbumHeader.TransitionMode = 21;  // the cross-fade for all
    std::vector<std::int64_t> lyricFrames;
    std::vector<int> textPhotos;
    v.Hooks.DrawLyrics = [&](std::int64_t n, Bitmap& frame) {
        lyricFrames.push_back(n);
        frame.ScanLine(0)[0] = 255;  // drawn on the frame written, never on the renderer's
    };
    v.Hooks.DrawPhotoText = [&](int index, Bitmap&) { textPhotos.push_back(index); };
    RecordingSink sink;
    ASSERT_TRUE(v.Render(sink)) << v.ErrorText.toStdString();
    EXPECT_EQ(sink.Frames, 85);
    EXPECT_EQ(v.FramesWritten, 85);
    EXPECT_EQ(v.PhotoFrameCount(), 85);
    EXPECT_FALSE(v.Stopped);
    ASSERT_EQ(lyricFrames.size(), 85u);
    for (size_t i = 0; i < lyricFrames.size(); ++i)
        ASSERT_EQ(lyricFrames[i], static_cast<std::int64_t>(i));
    EXPECT_EQ(textPhotos, (std::vector<int>{0, 0, 1, 2}));
    EXPECT_EQ(sink.Done, (std::vector<std::pair<int, std::int64_t>>{{2, 30}, {3, 60}}));
    EXPECT_EQ(sink.Sizes, (std::set<std::pair<int, int>>{{160, 120}}));
    EXPECT_TRUE(Near(Pixel(sink.First, 80, 60), PhotoColor(0)));
    EXPECT_TRUE(Near(Pixel(sink.Last, 80, 60), PhotoColor(2)));
    // Small photos are centred on the background colour.
    EXPECT_TRUE(Near(Pixel(sink.Last, 5, 60), RgbColor(0, 0, 0), 2));
    EXPECT_EQ(movie.ToFrame.ScanLine(0)[0], 0);
    EXPECT_EQ(AlbumHeader.PhotoCount, 3);
}

TEST_F(SlideshowVideoTest, WholeRunTransitionsWriteExactlyTheirFramesWithLyrics)
{
    for (int code : {218, 219, 220}) {
        SCOPED_TRACE(code);
        TSlideshowVideo& v = Video();
        v.Settings.TransitionSeconds = 1.0;  // 25 frames a transition
        AlbumHeader.TransitionMode = code + 1;
        int lyricCalls = 0;
        v.Hooks.DrawLyrics = [&](std::int64_t n, Bitmap&) { EXPECT_EQ(n, lyricCalls++); };
        RecordingSink sink;
        ASSERT_TRUE(v.Render(sink));
        EXPECT_EQ(sink.Frames, v.PhotoFrameCount());
        EXPECT_EQ(sink.Frames, 3 * 25 + 2 * 25);
        EXPECT_EQ(lyricCalls, sink.Frames);
        EXPECT_TRUE(Near(Pixel(sink.Last, 80, 60), PhotoColor(2)));
    }
}

TEST_F(SlideshowVideoTest, StopEndsAfterTheNextTransition)
{
    TSlideshowVideo& v = Video();
    AlbumHeader.TransitionMode = 21;
    std::vector<bool> phases;
    int asked = 0;
    v.Hooks.PhotoPhase = [&](bool running) { phases.push_back(running); };
    v.Hooks.StopRequested = [&] { return ++asked == 1; };
    RecordingSink sink;
    ASSERT_TRUE(v.Render(sink));
    EXPECT_TRUE(v.Stopped);
    // Photo 1 held, the transition into photo 2, then nothing more.
    EXPECT_EQ(sink.Frames, 25 + 5);
    EXPECT_EQ(phases, (std::vector<bool>{true, false}));
    EXPECT_TRUE(Near(Pixel(sink.Last, 80, 60), PhotoColor(1)));
}

TEST_F(SlideshowVideoTest, ExtendedPhotoListIsGivenBackAndCounted)
{
    TSlideshowVideo& v = Video();
    std::int64_t clipFramesSeen = -1;
    v.Hooks.ExtendPhotos = [&](std::int64_t clipFrames) {
        clipFramesSeen = clipFrames;
        Photos[3] = Photos[0];
        AlbumHeader.PhotoCount = 4;
    };
    std::int64_t maximum = 0;
    v.Hooks.Progress = [&](std::int64_t, std::int64_t max) { maximum = max; };
    RecordingSink sink;
    ASSERT_TRUE(v.Render(sink));
    EXPECT_EQ(clipFramesSeen, 0);
    EXPECT_EQ(sink.Frames, 4 * 25 + 3 * 5);
    EXPECT_EQ(maximum, sink.Frames);
    EXPECT_EQ(AlbumHeader.PhotoCount, 3);
}

TEST_F(SlideshowVideoTest, AwkwardAlbumsAndSettingsNeverCrash)
{
    {
        SCOPED_TRACE("photos shown 0 seconds");
        TSlideshowVideo& v = Video();
        v.Settings.SecondsPerPhoto = 0;
        RecordingSink sink;
        ASSERT_TRUE(v.Render(sink));
        EXPECT_EQ(sink.Frames, 2 * 5);
    }
    {
        SCOPED_TRACE("a transition of 4 s at 50 frames a second");
        TSlideshowVideo& v = Video();
        v.Settings.Fps = 50;
        v.Settings.TransitionSeconds = 4;
        RecordingSink sink;
        ASSERT_TRUE(v.Render(sink));
        EXPECT_EQ(sink.Frames, 3 * 50 + 2 * 100);
    }
    {
        SCOPED_TRACE("a photo that is not a JPEG and a background picture that is gone");
        Photos[1].Photo = QByteArray("not a picture");
        TSlideshowVideo& v = Video();
        v.Settings.UseBackgroundPicture = true;
        v.Settings.BackgroundPicture = P("gone.jpg");
        RecordingSink sink;
        ASSERT_TRUE(v.Render(sink));
        EXPECT_TRUE(v.BackgroundPictureFailed);
        EXPECT_EQ(sink.Frames, 85);
    }
    {
        SCOPED_TRACE("a sink that fails");
        TSlideshowVideo& v = Video();
        RecordingSink sink;
        sink.FailAt = 10;
        sink.ErrorText = QStringLiteral("disk full");
        EXPECT_FALSE(v.Render(sink));
        EXPECT_EQ(v.ErrorText, QStringLiteral("disk full"));
        EXPECT_EQ(sink.Frames, 11);
    }
    for (QSize size : {QSize(0, 120), QSize(160, -1), QSize(9000, 100)}) {
        SCOPED_TRACE(size.width());
        TSlideshowVideo& v = Video();
        v.Settings.Width = size.width();
        v.Settings.Height = size.height();
        RecordingSink sink;
        EXPECT_FALSE(v.Render(sink));
        EXPECT_EQ(sink.Frames, 0);
    }
    {
        SCOPED_TRACE("no photos");
        AlbumHeader.PhotoCount = 0;
        TSlideshowVideo& v = Video();
        RecordingSink sink;
        EXPECT_FALSE(v.Render(sink));
        EXPECT_FALSE(v.ErrorText.isEmpty());
        EXPECT_EQ(AlbumHeader.PhotoCount, 0);
    }
}

TEST_F(SlideshowVideoTest, StillOpeningClipsFadeInHoldAndFadeIntoPhotoOne)
{
    Bitmap red(80, 60);
    red.Fill(RgbColor(255, 0, 0));
    ASSERT_TRUE(red.ToQImage().save(P("red.bmp")));
    TSlideshowVideo& v = Video();
    v.Settings.StartClipsOn = true;
    v.Settings.StartClips.Count = 4;
    v.Settings.StartClips.FileNames = {P("red.bmp"), P("gone.jpg"), P("notes.txt"), P("movie.gif")};
    v.Settings.StartClips.Seconds = {2, 0, 5, 3};
    std::vector<std::int64_t> lyricFrames;
    v.Hooks.DrawLyrics = [&](std::int64_t n, Bitmap&) { lyricFrames.push_back(n); };
    std::int64_t clipFramesSeen = -1;
    v.Hooks.ExtendPhotos = [&](std::int64_t clipFrames) { clipFramesSeen = clipFrames; };
    Bitmap redFrame;
    class ClipSink : public RecordingSink {
    public:
        Bitmap* Keep = nullptr;
        bool WriteFrame(const Bitmap& frame) override
        {
            if (Frames == 25 + 10)  // the red picture held
                *Keep = frame;
            return RecordingSink::WriteFrame(frame);
        }
    } sink;
    sink.Keep = &redFrame;
    ASSERT_TRUE(v.Render(sink));
    // red: 1 s fade + 2 s; the missing picture (white): its fade alone; the
    // text file and the GIF (no GIF renderer here) are left out; 1 s into photo 1.
    const std::int64_t clipFrames = (25 + 50) + 25 + 25;
    EXPECT_EQ(v.ClipFrames, clipFrames);
    EXPECT_EQ(clipFramesSeen, clipFrames);
    EXPECT_EQ(sink.Frames, clipFrames + 85);
    EXPECT_EQ(static_cast<std::int64_t>(lyricFrames.size()), sink.Frames);
    ASSERT_FALSE(redFrame.IsEmpty());
    EXPECT_TRUE(Near(Pixel(redFrame, 80, 60), RgbColor(255, 0, 0), 2));
}

TEST_F(SlideshowVideoTest, AnimatedClipsComeThroughTheirRenderers)
{
    TSlideshowVideo& v = Video();
    v.Settings.StartClipsOn = true;
    v.Settings.StartClips.Count = 2;
    v.Settings.StartClips.FileNames = {P("a.gif"), P("b.avi")};
    v.Settings.StartClips.Seconds = {1, 0};
    v.Hooks.RenderGifClip = [](const QString&, int seconds, const TClipFrameProc& proc, const TClipProgressProc&) {
        Bitmap frame(160, 120);
        frame.Fill(RgbColor(0, 0, 255));
        for (int i = 0; i < seconds * 25; ++i)
            if (!proc(frame))
                return false;
        return true;
    };
    QStringList errors;
    v.Hooks.ClipError = [&](const QString& text) { errors << text; };
    v.Hooks.RenderVideoClip = [](const QString&, const TClipFrameProc&, const TClipProgressProc&, QString& error) {
        error = QStringLiteral("Loading animation titles b.avi Failed: broken");
        return false;
    };
    RecordingSink sink;
    ASSERT_TRUE(v.Render(sink));
    EXPECT_EQ(v.ClipFrames, 25 + 25);
    EXPECT_EQ(errors, QStringList{QStringLiteral("Loading animation titles b.avi Failed: broken")});
}

// ---- AVI -----------------------------------------------------------------------

TEST_F(SlideshowVideoTest, AviHasAnExactFrameRateAndEveryFrame)
{
    struct Case { int fps; const char* rate; };
    for (const Case c : {Case{30, "30/1"}, Case{25, "25/1"}}) {
        SCOPED_TRACE(c.fps);
        TSlideshowVideo& v = Video();
        v.Settings.Fps = c.fps;
        TqzAviClass writer;
        QString error;
        const QString file = P(QStringLiteral("show%1.avi").arg(c.fps));
        const auto mjpeg = [](TqzAviClass& w) {
            w.CompressOptions.Codec = TAviCodec::Mjpeg;
            return true;
        };
        ASSERT_EQ(MakeSlideshowAvi(v, writer, file, mjpeg, error), TSlideshowAviResult::Written)
            << error.toStdString();
        const QJsonObject stream = FirstStream(ProbeStreams(file), "video");
        EXPECT_EQ(stream.value("codec_name").toString(), "mjpeg");
        EXPECT_EQ(stream.value("r_frame_rate").toString(), c.rate);
        EXPECT_EQ(IntField(stream, "width"), 160);
        EXPECT_EQ(IntField(stream, "nb_read_frames"), v.PhotoFrameCount());
    }
}

TEST_F(SlideshowVideoTest, CancelledOrFailedAviLeavesThePreviousFile)
{
    const QString file = P("keep.avi");
    ASSERT_TRUE(WriteTestFile(file, "previous"));
    TqzAviClass writer;
    QString error;
    {
        TSlideshowVideo& v = Video();
        EXPECT_EQ(MakeSlideshowAvi(v, writer, file, [](TqzAviClass&) { return false; }, error),
                  TSlideshowAviResult::Cancelled);
    }
    {
        TSlideshowVideo& v = Video();
        AlbumHeader.PhotoCount = 0;
        EXPECT_EQ(MakeSlideshowAvi(v, writer, file, {}, error), TSlideshowAviResult::RenderFailed);
        AlbumHeader.PhotoCount = 3;
    }
    EXPECT_EQ(ReadTestFile(file), QByteArray("previous"));
    // Nothing is left beside it.
    EXPECT_EQ(QDir(dir).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("keep.avi")});
    {
        TSlideshowVideo& v = Video();
        EXPECT_EQ(MakeSlideshowAvi(v, writer, dir + "/missing/folder/x.avi", {}, error),
                  TSlideshowAviResult::CreateFailed);
    }
}

// ---- MPEG ----------------------------------------------------------------------

struct DiscCase {
    int type;
    int aspect;
    QSize drawn;
    QSize written;
    const char* codec;
    const char* dar;
};

TEST_F(SlideshowVideoTest, DiscPresetsCarryTheirSizeRateCodecAndSound)
{
    ASSERT_TRUE(MakeToneFile(P("tone.mp2"), 6.0, {"-c:a", "mp2", "-b:a", "224k"}));
    // The aspect is checked where the codec can carry it exactly (MPEG-1 keeps
    // a table of pixel shapes, MPEG-2 no 16:10).
    EXPECT_EQ(SlideshowDiscRenderSize(MpegTypeDvd, Aspect16x10), QSize(800, 500));
    EXPECT_EQ(SlideshowDiscRenderSize(MpegTypeSvcd, Aspect16x9), QSize(800, 450));
    const DiscCase cases[] = {
        {MpegTypeVcd, Aspect4x3, {400, 300}, {352, 288}, "mpeg1video", nullptr},
        {MpegTypeVcd, Aspect16x9, {480, 270}, {352, 288}, "mpeg1video", nullptr},
        {MpegTypeSvcd, AspectScanLines, {480, 576}, {480, 576}, "mpeg2video", nullptr},
        {MpegTypeDvd, Aspect16x9, {960, 540}, {720, 576}, "mpeg2video", "16:9"},
    };
    for (const DiscCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.type << "/" << c.aspect);
        EXPECT_EQ(SlideshowDiscRenderSize(c.type, c.aspect), c.drawn);
        TSlideshowVideo& v = Video();
        v.Settings.Width = c.drawn.width();
        v.Settings.Height = c.drawn.height();
        TSlideshowMpegOptions options;
        options.VideoType = c.type;
        options.Aspect = c.aspect;
        options.AudioFile = P("tone.mp2");
        options.HasAudio = true;
        options.UpdateToFileCount = 2;
        std::set<std::pair<int, int>> sizes;
        v.Hooks.DrawLyrics = [&](std::int64_t, Bitmap& frame) { sizes.insert({frame.Width(), frame.Height()}); };
        const QString file = P(QStringLiteral("disc%1%2.mpg").arg(c.type).arg(c.aspect));
        QString error;
        ASSERT_EQ(MakeSlideshowMpeg(v, options, file, error), TSlideshowMpegResult::Written) << error.toStdString();
        EXPECT_EQ(sizes, (std::set<std::pair<int, int>>{{c.written.width(), c.written.height()}}));

        const QJsonArray streams = ProbeStreams(file);
        const QJsonObject videoStream = FirstStream(streams, "video");
        const QJsonObject audio = FirstStream(streams, "audio");
        EXPECT_EQ(videoStream.value("codec_name").toString(), c.codec);
        EXPECT_EQ(IntField(videoStream, "width"), c.written.width());
        EXPECT_EQ(IntField(videoStream, "height"), c.written.height());
        EXPECT_EQ(videoStream.value("r_frame_rate").toString(), "25/1");
        if (c.dar) {
            EXPECT_EQ(videoStream.value("display_aspect_ratio").toString(), QString::fromLatin1(c.dar));
        }
        const std::int64_t frames = IntField(videoStream, "nb_read_frames");
        EXPECT_EQ(frames, 85);
        ASSERT_FALSE(audio.isEmpty());
        const double audioSeconds = IntField(audio, "nb_read_frames") * 1152.0 / IntField(audio, "sample_rate");
        EXPECT_NEAR(audioSeconds, frames / 25.0, 1.0 / 25);
    }
}

TEST_F(SlideshowVideoTest, StoppedMpegIsCompleteWithSoundAsLongAsItsPictures)
{
    ASSERT_TRUE(MakeToneFile(P("tone.mp2"), 6.0, {"-c:a", "mp2", "-b:a", "224k"}));
    TSlideshowVideo& v = Video();
    v.Settings.Width = 352;
    v.Settings.Height = 288;
    v.Hooks.StopRequested = [] { return true; };
    TSlideshowMpegOptions options;
    options.Aspect = AspectScanLines;
    options.AudioFile = P("tone.mp2");
    options.HasAudio = true;
    options.UpdateToFileCount = 0;  // a setting of 0 copies after every photo
    QString error;
    ASSERT_EQ(MakeSlideshowMpeg(v, options, P("stopped.mpg"), error), TSlideshowMpegResult::Written);
    EXPECT_TRUE(v.Stopped);
    const QJsonArray streams = ProbeStreams(P("stopped.mpg"));
    EXPECT_EQ(IntField(FirstStream(streams, "video"), "nb_read_frames"), 30);
    const QJsonObject audio = FirstStream(streams, "audio");
    ASSERT_FALSE(audio.isEmpty());
    EXPECT_NEAR(IntField(audio, "nb_read_frames") * 1152.0 / 44100, 30 / 25.0, 1.0 / 25);
}

// ---- The wizard's Generate video ----------------------------------------------------

class VideoWizardTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = MakeTestDir(QStringLiteral("wizardvideo"));
        MakeTestAlbum(QStringLiteral("Video"), ThreePhotos);
        DeleteRegSectionValues(ApplicationTitle());
        music = dir + QStringLiteral("/tone.mp3");
        ASSERT_TRUE(MakeToneFile(music, 6.0, {"-c:a", "libmp3lame", "-b:a", "128k"}));
        lyrics = dir + QStringLiteral("/tone.lrc");
        ASSERT_TRUE(WriteTestFile(lyrics, "[ti:Song]\r\n[ar:Tester]\r\n[00:00.500]HELLO WORLD\r\n"));
    }
    void TearDown() override
    {
        form.reset();
        NewAlbumModel();
        DeleteRegSectionValues(ApplicationTitle());
    }

    // A video wizard of 160 x 120 at 25 frames a second, 1 s a photo and
    // 0.2 s transitions (85 frames, 3.4 s), with 6 s of music and yellow lyrics.
    TForm8& Make()
    {
        form = std::make_unique<TForm8>();
        TForm8& w = *form;
        w.Tag = 2;
        w.ReadAlbumSettings(false);
        w.ApplyVideoDefaults();
        w.SpinEdit1->setValue(1);
        w.Cb8->setCurrentIndex(1);
        w.Cb7->setCurrentIndex(w.Cb7->count() - 1);
        w.Cb7Click();
        w.SpinEdit3->setValue(160);
        w.SpinEdit4->setValue(120);
        w.SpinEdit5->setValue(25);
        w.Ck15->setChecked(true);
        w.Edit13->setText(music);
        w.Ck30->setChecked(true);
        w.Edit14->setText(lyrics);
        w.LyricsFont.Color = RgbColor(255, 255, 0);
        w.LyricsFont.Size = 20;
        w.SpinEdit7->setValue(6);
        programShow = w.ShowGeneratedFile;
        w.ShowGeneratedFile = [this](const QString& file) { shown << file; };
        w.ChooseSaveFile = [this](const QString& filter, const QString& ext) {
            filters << filter + QStringLiteral(" ") + ext;
            return target;
        };
        w.ChooseAviCompressor = [](TqzAviClass& writer) {
            writer.CompressOptions.Codec = TAviCodec::Mjpeg;
            writer.CompressOptions.Quality = 90;
            return true;
        };
        w.ChooseVideoOptions = [this](TForm8::TVideoOptionsKind kind, TForm8::TVideoFileOptions& options) {
            kinds.push_back(kind);
            return SmallVideoOptions(kind, options);
        };
        return w;
    }

    // The wizard above without music or lyrics, its AVIs of raw frames.
    TForm8& MakeSilentRawAvi()
    {
        TForm8& w = Make();
        w.Ck15->setChecked(false);
        w.Ck30->setChecked(false);
        w.ChooseAviCompressor = [](TqzAviClass& writer) {
            writer.CompressOptions.Codec = TAviCodec::RawBgr24;
            return true;
        };
        return w;
    }

    // Generate video with the format chosen from the menu, into name.
    void Generate(QAction* TForm8::*format, const QString& name)
    {
        target = dir + QStringLiteral("/") + name;
        form->ChooseVideoFormat = [this, format](QMenu* menu, const QPoint&) -> QAction* {
            EXPECT_EQ(menu, form->PopupMenu2);
            return format ? (*form).*format : nullptr;
        };
        form->BitBtn9Click();
    }

    QString dir;
    QString music;
    QString lyrics;
    QString target;
    QStringList filters;
    QStringList shown;
    std::vector<TForm8::TVideoOptionsKind> kinds;
    std::unique_ptr<TForm8> form;
    // What the wizard does with a generated file when no test stands in.
    std::function<void(const QString&)> programShow;
};

// Pixels of the lyrics' yellow in the rows [top, bottom) of a decoded frame.
int YellowPixels(const QByteArray& frames, int index, int width, int height, int top, int bottom)
{
    const qsizetype base = qsizetype(index) * width * height * 3;
    int count = 0;
    for (int y = top; y < bottom; ++y)
        for (int x = 0; x < width; ++x) {
            const qsizetype at = base + (qsizetype(y) * width + x) * 3;
            if (at + 2 >= frames.size())
                return count;
            const auto b = static_cast<std::uint8_t>(frames[at]), g = static_cast<std::uint8_t>(frames[at + 1]),
                       r = static_cast<std::uint8_t>(frames[at + 2]);
            if (r > 180 && g > 180 && b < 110)
                ++count;
        }
    return count;
}

// A photo a camera stored sideways stands upright in the video, fitted by
// its upright size: 240 x 320 comes out 90 x 120 in the middle of the frame.
TEST_F(VideoWizardTest, ATurnedPhotoStandsUprightInTheVideo)
{
    Photos[0].Photo = MakeQuadrantTestJpeg(240, 320, 6);
    ASSERT_FALSE(Photos[0].Photo.isEmpty());
    Photos[0].Width = 320;
    Photos[0].Height = 240;
    TForm8& w = Make();
    w.Ck30->setChecked(false);
    ScriptedMessages messages;
    messages.Queue(MsgResult::Yes);
    Generate(&TForm8::MP41, QStringLiteral("turned.mp4"));
    ASSERT_EQ(shown, QStringList{target}) << ShownTexts(messages).join("; ").toStdString();
    // Frame 10: photo 1 held, before the first transition.
    const QByteArray frames = DecodeFramesBgr(target, 12, dir);
    const qsizetype frameBytes = 160 * 120 * 3;
    ASSERT_GE(frames.size(), 11 * frameBytes);
    const QImage frame =
        QImage(reinterpret_cast<const uchar*>(frames.constData()) + 10 * frameBytes, 160, 120, 160 * 3,
               QImage::Format_BGR888)
            .copy();
    EXPECT_EQ(QuadrantColours(frame, QRect(35, 0, 90, 120)).toStdString(), "red, blue, green, yellow");
    // Beside the photo the frame shows no part of it.
    EXPECT_EQ(QuadrantColours(frame, QRect(0, 0, 20, 120)).toStdString(), "other, other, other, other");
}

namespace {

// Frame index of a 160 x 120 video's decoded BGR frames.
QImage FrameOf(const QByteArray& frames, int index)
{
    const qsizetype frameBytes = 160 * 120 * 3;
    return QImage(reinterpret_cast<const uchar*>(frames.constData()) + index * frameBytes, 160, 120, 160 * 3,
                  QImage::Format_BGR888)
        .copy();
}

} // namespace

// A picture a camera stored sideways, chosen as the opening picture or as
// the background, stands upright in the video as it would as an album photo:
// its quarters come out red, blue, green and yellow from the top left, for
// either quarter turn.
TEST_F(VideoWizardTest, TurnedChosenPicturesStandUprightInTheVideo)
{
    struct Case {
        const char* What;
        int Orientation;
        QSize Shown;
        bool Background;  // else the opening picture
    };
    const Case cases[] = {
        {"opening picture turned a quarter clockwise", 6, QSize(240, 320), false},
        {"opening picture turned a quarter anticlockwise", 8, QSize(320, 240), false},
        {"background turned a quarter clockwise", 6, QSize(160, 120), true},
        {"background turned a quarter anticlockwise", 8, QSize(160, 120), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        // Small grey photos leave the background's quarters in view.
        for (int i = 0; i < PhotoCount; ++i) {
            Photos[static_cast<size_t>(i)].Photo = MakeTestJpeg(32, 24, RgbColor(128, 128, 128));
            Photos[static_cast<size_t>(i)].Width = 32;
            Photos[static_cast<size_t>(i)].Height = 24;
        }
        const QString name = QStringLiteral("turned%1-%2.jpg").arg(c.Orientation).arg(c.Background);
        const QString picture = dir + QLatin1Char('/') + name;
        ASSERT_TRUE(WriteTestFile(picture, MakeQuadrantTestJpeg(c.Shown.width(), c.Shown.height(), c.Orientation)));
        TForm8& w = MakeSilentRawAvi();
        ScriptedMessages messages;
        int frame = 10;  // photo 1 held
        if (c.Background) {
            w.Ck1->setChecked(true);
            TypeInNextFileDialog(dir, {name});
            w.BitBtn1Click();
            ASSERT_EQ(w.Edit1->text(), picture);
        } else {
            w.ShowClipPicker = [&](TForm34& picker) {
                picker.AddFiles({picture});
                return true;
            };
            w.Button13Click();
            ASSERT_EQ(w.StartClips.FileNames, QStringList{picture});
            frame = 24;  // the fade into the picture ends
        }
        Generate(&TForm8::AVI1, QStringLiteral("turned%1-%2.avi").arg(c.Orientation).arg(c.Background));
        ASSERT_EQ(shown, QStringList{target}) << ShownTexts(messages).join("; ").toStdString();
        const QByteArray frames = DecodeFramesBgr(target, frame + 1, dir);
        ASSERT_GE(frames.size(), (frame + 1) * 160 * 120 * 3);
        const QImage image = FrameOf(frames, frame);
        const QRect area = c.Background ? QRect(0, 0, 160, 120) : ColourfulBox(image);
        EXPECT_EQ(QuadrantColours(image, area).toStdString(), "red, blue, green, yellow")
            << area.x() << "," << area.y() << " " << area.width() << "x" << area.height();
        if (!c.Background) {
            // Fitted by its upright size.
            EXPECT_NEAR(double(area.width()) / area.height(), double(c.Shown.width()) / c.Shown.height(), 0.1);
        }
        shown.clear();
        form.reset();
    }
}

// Photos larger than the video are decoded no larger than its frames draw
// them: an ordinary 1280 x 960 photo stands in the frame within 40 dB of its
// whole decode fitted there, and a few hundred bytes announcing 16384 x 16383
// pixels cost what a frame shows of them.
// A background picture kept from earlier that the program refuses (a few
// bytes announcing 20000 x 20000 pixels) is left out: its box is cleared and
// the video is made without it, and the user is told which picture and why.
TEST_F(VideoWizardTest, ABackgroundPictureLeftOutIsNamedWithItsReason)
{
    const QString huge = dir + QStringLiteral("/huge.png");
    ASSERT_TRUE(WriteTestFile(huge, picturefixture::PngAnnouncing(20000, 20000)));
    TForm8& w = Make();
    w.Ck30->setChecked(false);
    w.Ck1->setChecked(true);
    w.Edit1->setText(huge);
    ScriptedMessages messages;
    messages.Queue(MsgResult::No);
    Generate(&TForm8::N3GP1, QStringLiteral("back.3gp"));
    const QStringList texts = ShownTexts(messages);
    const auto named = std::find_if(texts.begin(), texts.end(), [&](const QString& t) { return t.contains(huge); });
    ASSERT_NE(named, texts.end()) << texts.join(" | ").toStdString();
    EXPECT_TRUE(named->startsWith(QStringLiteral("The background picture was left out of the video."))) << named->toStdString();
    EXPECT_TRUE(named->contains(QStringLiteral("20000 x 20000"))) << named->toStdString();
    EXPECT_FALSE(w.Ck1->isChecked());
    EXPECT_GT(QFileInfo(target).size(), 0);
}

TEST_F(VideoWizardTest, PhotosLargerThanTheVideoAreDecodedAtTheSizeItDrawsThem)
{
    const QByteArray ordinary = SmoothPhotoJpeg(1280, 960);
    Photos[0].Photo = ordinary;
    Photos[0].Width = 1280;
    Photos[0].Height = 960;
    Photos[1].Photo = picturefixture::AnnouncingJpeg(16384, 16383);
    Photos[1].Width = 16384;
    Photos[1].Height = 16383;
    MakeSilentRawAvi();
    ScriptedMessages messages;
    const bool measured = ResetPeakMemory();
    const double before = PeakMemoryMiB();
    Generate(&TForm8::AVI1, QStringLiteral("large.avi"));
    if (measured) {
        EXPECT_LT(PeakMemoryMiB() - before, 300.0);
    }
    ASSERT_EQ(shown, QStringList{target}) << ShownTexts(messages).join("; ").toStdString();
    EXPECT_EQ(IntField(FirstStream(ProbeStreams(target), "video"), "nb_read_frames"), 85);

    // Frame 10: photo 1 held, filling the frame.
    const QByteArray frames = DecodeFramesBgr(target, 12, dir);
    ASSERT_GE(frames.size(), 11 * 160 * 120 * 3);
    EXPECT_GE(PsnrAgainstWholeDecode(ordinary, FrameOf(frames, 10)), 40.0);
}

// Opening pictures larger than the video are read no larger than its frame
// shows them: an ordinary 1280 x 960 picture fills the 160 x 120 frame within
// 40 dB of its whole decode fitted there, and a few hundred bytes announcing
// 16384 x 16383 pixels cost what the frame shows of them.
TEST_F(VideoWizardTest, OpeningPicturesLargerThanTheVideoAreReadAtTheSizeItShowsThem)
{
    const QByteArray ordinary = SmoothPhotoJpeg(1280, 960);
    const QString large = dir + QStringLiteral("/large.jpg"), huge = dir + QStringLiteral("/huge.jpg");
    ASSERT_TRUE(WriteTestFile(large, ordinary));
    ASSERT_TRUE(WriteTestFile(huge, picturefixture::AnnouncingJpeg(16384, 16383)));
    TForm8& w = Make();
    w.Ck15->setChecked(false);
    w.Ck30->setChecked(false);
    w.ShowClipPicker = [&](TForm34& picker) {
        picker.AddFiles({large, huge});
        return true;
    };
    w.ChooseAviCompressor = [](TqzAviClass& writer) {
        writer.CompressOptions.Codec = TAviCodec::RawBgr24;
        return true;
    };
    ScriptedMessages messages;
    w.Button13Click();
    ASSERT_EQ(w.StartClips.FileNames, (QStringList{large, huge}));
    const bool measured = ResetPeakMemory();
    const double before = PeakMemoryMiB();
    Generate(&TForm8::AVI1, QStringLiteral("opening.avi"));
    if (measured) {
        EXPECT_LT(PeakMemoryMiB() - before, 300.0);
    }
    ASSERT_EQ(shown, QStringList{target}) << ShownTexts(messages).join("; ").toStdString();

    // Frame 24 ends the fade into the first picture; the second one's fade
    // ends a second after the first picture's time.
    const int second = 25 * (2 + w.StartClips.Seconds.at(0)) - 1;
    const QByteArray frames = DecodeFramesBgr(target, second + 1, dir);
    ASSERT_GE(frames.size(), (second + 1) * 160 * 120 * 3);
    EXPECT_GE(PsnrAgainstWholeDecode(ordinary, FrameOf(frames, 24)), 40.0);
    // The announced picture shows (grey where its data ends), not the white
    // of a picture that cannot be read.
    const QRgb centre = FrameOf(frames, second).pixel(80, 60);
    EXPECT_LT(std::max({qRed(centre), qGreen(centre), qBlue(centre)}), 200) << std::hex << centre;
}

// An MP4 chosen as the opening clip is drawn before the photos: its frames
// (the frame reader counts one fewer than the file's 25, as for every video
// clip), then a second's fade into photo 1, then the 85 frames of the photos.
TEST_F(VideoWizardTest, AnMp4OpeningClipComesBeforeThePhotos)
{
    const QString clip = dir + QStringLiteral("/opening.mp4");
    ASSERT_TRUE(MakeWithFFmpeg({"-f", "lavfi", "-i", "color=c=red:s=160x120:r=25:d=1", "-c:v", "libx264", "-pix_fmt",
                                "yuv420p"},
                               clip));
    TForm8& w = Make();
    w.Ck15->setChecked(false);
    w.Ck30->setChecked(false);
    w.ShowClipPicker = [&](TForm34& picker) {
        picker.AddFiles({clip});
        return true;
    };
    ScriptedMessages messages;
    w.Button13Click();
    ASSERT_EQ(w.StartClips.FileNames, QStringList{clip});
    Generate(&TForm8::AVI1, QStringLiteral("opening.avi"));
    EXPECT_TRUE(messages.Shown.isEmpty()) << messages.Shown.value(0).Text.toStdString();
    EXPECT_EQ(shown, QStringList{target});
    const QJsonObject video = FirstStream(ProbeStreams(target), "video");
    EXPECT_EQ(IntField(video, "nb_read_frames"), 24 + 25 + 85);
    EXPECT_NEAR(ProbeFormat(target).value("duration").toString().toDouble(), 5.36, 0.05);
    // Frame 12 is the clip's red.
    const QByteArray frames = DecodeFramesBgr(target, 13, dir);
    const qsizetype at = (12 * 160 * 120 + 60 * 160 + 80) * 3;
    ASSERT_GT(frames.size(), at + 2);
    EXPECT_GT(static_cast<std::uint8_t>(frames[at + 2]), 200);
    EXPECT_LT(static_cast<std::uint8_t>(frames[at + 1]), 60);
}

// Opening pictures are taken in the clip picker, through its dialog, as what
// their bytes are, whatever name is typed: a JPEG named ".png", a PNG named
// ".jpg", a TIFF and a WebP named ".bmp" each become a row of "5 s" and are
// drawn in the video in their own colour; a text file under a picture's name
// is refused with the file and the reason.
TEST_F(VideoWizardTest, OpeningPicturesAreTakenAndDrawnAsWhatTheirBytesAre)
{
    const auto filled = [](QRgb colour) {
        QImage picture(80, 60, QImage::Format_RGB32);
        picture.fill(colour);
        return picture;
    };
    struct Picture {
        const char* Name;
        QRgb Colour;
    };
    const Picture pictures[] = {{"jpeg-named-as.png", qRgb(255, 0, 0)},
                                {"png-named-as.jpg", qRgb(0, 255, 0)},
                                {"card.tif", qRgb(0, 0, 255)},
                                {"webp-named-as.bmp", qRgb(255, 255, 0)}};
    ASSERT_TRUE(filled(pictures[0].Colour).save(dir + QStringLiteral("/jpeg-named-as.png"), "JPG", 95));
    ASSERT_TRUE(filled(pictures[1].Colour).save(dir + QStringLiteral("/png-named-as.jpg"), "PNG"));
    ASSERT_TRUE(picturefixture::WriteTiff(dir + QStringLiteral("/card.tif"), filled(pictures[2].Colour), {}));
    ASSERT_TRUE(WriteTestFile(dir + QStringLiteral("/webp-named-as.bmp"),
                              picturefixture::WebpBytes(filled(pictures[3].Colour), true)));
    const QString text = dir + QStringLiteral("/text-named-as.png");
    ASSERT_TRUE(WriteTestFile(text, QByteArray("Holiday notes\n").repeated(40)));
    TForm8& w = MakeSilentRawAvi();
    QStringList times;
    w.ShowClipPicker = [&](TForm34& picker) {
        QStringList names;
        for (const Picture& p : pictures)
            names << QString::fromLatin1(p.Name);
        TypeInNextFileDialog(dir, names << QStringLiteral("text-named-as.png"));
        picker.Button6Click();
        for (int i = 0; i < picker.LV->topLevelItemCount(); ++i) {
            times << picker.LV->topLevelItem(i)->text(2);
            // One second each, as the user sets it in the list.
            picker.LV->setCurrentItem(picker.LV->topLevelItem(i));
            picker.SpinEdit1->setValue(1);
        }
        return true;
    };
    ScriptedMessages messages;
    w.Button13Click();
    EXPECT_EQ(times, (QStringList{"5 s", "5 s", "5 s", "5 s"}));
    ASSERT_EQ(w.StartClips.Count, 4);
    ASSERT_EQ(ShownTexts(messages),
              QStringList{QStringLiteral("Not added, as it cannot be shown as a clip:\n") + text +
                          QStringLiteral(": It is not a picture the program can read.")});
    messages.Shown.clear();
    Generate(&TForm8::AVI1, QStringLiteral("bytes.avi"));
    ASSERT_EQ(shown, QStringList{target}) << ShownTexts(messages).join("; ").toStdString();
    // Each picture: a second's fade in, then a second held.
    const QByteArray frames = DecodeFramesBgr(target, 4 * 50, dir);
    ASSERT_GE(frames.size(), 4 * 50 * 160 * 120 * 3);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(pictures[i].Name);
        const QRgb centre = FrameOf(frames, 50 * i + 40).pixel(80, 60);
        EXPECT_LE(std::abs(qRed(centre) - qRed(pictures[i].Colour)), 12) << std::hex << centre;
        EXPECT_LE(std::abs(qGreen(centre) - qGreen(pictures[i].Colour)), 12) << std::hex << centre;
        EXPECT_LE(std::abs(qBlue(centre) - qBlue(pictures[i].Colour)), 12) << std::hex << centre;
    }
}

TEST_F(VideoWizardTest, AviWithSoundtrackAndLyrics)
{
    TForm8& w = Make();
    ScriptedMessages messages;
    Generate(&TForm8::AVI1, QStringLiteral("show.avi"));
    EXPECT_TRUE(messages.Shown.isEmpty()) << messages.Shown.value(0).Text.toStdString();
    EXPECT_EQ(filters, QStringList{QStringLiteral("AVI Video (*.avi)|*.avi .avi")});
    EXPECT_EQ(w.VideoLengthMs, 3400);
    EXPECT_EQ(shown, QStringList{target});
    EXPECT_TRUE(w.BitBtn9->isEnabled());

    const QJsonArray streams = ProbeStreams(target);
    const QJsonObject video = FirstStream(streams, "video");
    EXPECT_EQ(video.value("codec_name").toString(), "mjpeg");
    EXPECT_EQ(video.value("r_frame_rate").toString(), "25/1");
    EXPECT_EQ(IntField(video, "width"), 160);
    EXPECT_EQ(IntField(video, "nb_read_frames"), 85);
    EXPECT_EQ(CountStreams(streams, "audio"), 1);
    // The music cut to the video.
    EXPECT_NEAR(DecodedAudioSeconds(target, dir), 3.4, 0.1);

    // Frame 40 (1.6 s, photo 2 held): the lyric at the bottom, nothing of it
    // in the upper half.
    const QByteArray frames = DecodeFramesBgr(target, 41, dir);
    ASSERT_EQ(frames.size(), 41 * 160 * 120 * 3);
    EXPECT_GT(YellowPixels(frames, 40, 160, 120, 80, 120), 30);
    EXPECT_EQ(YellowPixels(frames, 40, 160, 120, 0, 60), 0);
}

// A video written opens its folder in the file manager; where the desktop
// opens none, a message names the file instead.
TEST_F(VideoWizardTest, AGeneratedVideoIsShownOrNamed)
{
    for (const int openerCode : {0, 3}) {
        SCOPED_TRACE(openerCode);
        const FakeFolderOpener opener(dir, openerCode);
        TForm8& w = Make();
        w.Ck15->setChecked(false);
        w.ShowGeneratedFile = programShow;
        ScriptedMessages messages;
        Generate(&TForm8::AVI1, QStringLiteral("shown%1.avi").arg(openerCode));
        ASSERT_TRUE(QFileInfo(target).isFile());
        EXPECT_EQ(opener.Asked().toStdString(), QUrl::fromLocalFile(dir).toString().toStdString());
        EXPECT_EQ(ShownTexts(messages).join(" | ").toStdString(),
                  openerCode == 0 ? std::string() : GeneratedFileText(target).toStdString());
    }
}

// With opening clips (a still picture shown 1 s and an AVI) and a song much
// shorter than the video, "Extend music by video" repeats the song over the
// whole video, clips included; the page's "Video length" is the length the
// video is written with.
TEST_F(VideoWizardTest, MusicCoversTheOpeningClipsAndThePageCountsThem)
{
    const QString still = dir + QStringLiteral("/title.bmp");
    Bitmap title(80, 60);
    title.Fill(RgbColor(0, 160, 0));
    ASSERT_TRUE(SaveBmpFile(title, still));
    const QString clip = dir + QStringLiteral("/intro.avi");
    ASSERT_EQ(RunProgram(QStringLiteral("ffmpeg"),
                         {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"), QStringLiteral("-f"),
                          QStringLiteral("lavfi"), QStringLiteral("-i"), QStringLiteral("testsrc=size=80x60:rate=10"),
                          QStringLiteral("-t"), QStringLiteral("1"), QStringLiteral("-c:v"), QStringLiteral("mjpeg"),
                          clip}),
              0);
    const QString song = dir + QStringLiteral("/short.mp3");
    ASSERT_TRUE(MakeToneFile(song, 2.0, {"-c:a", "libmp3lame", "-b:a", "128k"}));

    TForm8& w = Make();
    w.SetVideoMusic(song);
    w.Ck30->setChecked(false);
    ASSERT_TRUE(w.CheckBox6->isChecked()) << "Extend music by video";
    w.ShowClipPicker = [&](TForm34& picker) {
        picker.AddFiles({still, clip});
        picker.LV->setCurrentItem(picker.LV->topLevelItem(0));
        picker.SpinEdit1->setValue(1);
        return true;
    };
    w.CheckBox4->click();
    ASSERT_TRUE(w.CheckBox4->isChecked());
    ASSERT_EQ(w.StartClips.Count, 2);
    w.RefVideoInfo();
    const QString page = w.StaticText1->text();

    ScriptedMessages messages;
    messages.Queue(MsgResult::No);   // no lyric preview
    Generate(&TForm8::MP41, QStringLiteral("clips.mp4"));
    ASSERT_EQ(shown, QStringList{target}) << ShownTexts(messages).join("; ").toStdString();
    const QJsonObject video = FirstStream(ProbeStreams(target), "video");
    const int frames = IntField(video, "nb_read_frames");
    // The clips and the fade into photo 1 come before the photos' 85 frames.
    EXPECT_GT(frames, 85 + 2 * 25);
    const double seconds = frames / 25.0;
    EXPECT_NEAR(DecodedAudioSeconds(target, dir), seconds, 2.0 / 25);
    QString written;
    FormatPlayTime(static_cast<int>(std::lround(seconds * 1000)), written);
    EXPECT_TRUE(page.startsWith(QStringLiteral("Video length: ") + written + QLatin1Char(' '))) << page.toStdString();
}

// The progress bar of an AVI ends full once the file is complete, with its
// soundtrack merged in or silent.
TEST_F(VideoWizardTest, AviProgressEndsFullWhenTheFileIsComplete)
{
    for (bool withMusic : {true, false}) {
        SCOPED_TRACE(withMusic ? "with music" : "silent");
        TForm8& w = Make();
        w.Ck15->setChecked(withMusic);
        std::vector<std::pair<int, int>> steps;
        QObject::connect(w.Pb, &QProgressBar::valueChanged,
                         [&](int value) { steps.emplace_back(value, w.Pb->maximum()); });
        ScriptedMessages messages;
        Generate(&TForm8::AVI1, withMusic ? QStringLiteral("sound.avi") : QStringLiteral("silent.avi"));
        ASSERT_TRUE(messages.Shown.isEmpty()) << messages.Shown.value(0).Text.toStdString();
        ASSERT_EQ(shown.size(), 1);
        shown.clear();
        ASSERT_FALSE(steps.empty());
        EXPECT_EQ(steps.back().first, steps.back().second);
        EXPECT_EQ(w.Pb->value(), w.Pb->maximum());
        if (withMusic) {
            EXPECT_EQ(w.Pb->maximum(), 100);
        }
    }
}

TEST_F(VideoWizardTest, DiscFormatsCopyTheirSoundAsLongAsThePictures)
{
    struct Case { QAction* TForm8::*format; const char* codec; int width, height; const char* filter; };
    const Case cases[] = {
        {&TForm8::VCD1, "mpeg1video", 352, 288, "MPG Video (*.mpg;*.mpeg)|*.mpg;*.mpeg .mpg"},
        {&TForm8::SVCDVCD1, "mpeg2video", 480, 576, "SVCD MPG (*.mpg;*.mpeg)|*.mpg;*.mpeg .mpg"},
        {&TForm8::DVD1, "mpeg2video", 720, 576, "DVD MPG (*.mpg;*.mpeg)|*.mpg;*.mpeg .mpg"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.codec + std::to_string(c.width));
        TForm8& w = Make();
        filters.clear();
        ScriptedMessages messages;
        Generate(c.format, QStringLiteral("disc%1.mpg").arg(n++));
        EXPECT_TRUE(messages.Shown.isEmpty()) << messages.Shown.value(0).Text.toStdString();
        EXPECT_EQ(filters, QStringList{QString::fromUtf8(c.filter)});
        EXPECT_EQ(w.SpinEdit5->value(), 25);
        EXPECT_TRUE(w.BitBtn12->isHidden());
        EXPECT_EQ(w.Label24->text(), QString());
        const QJsonArray streams = ProbeStreams(target);
        const QJsonObject video = FirstStream(streams, "video");
        const QJsonObject audio = FirstStream(streams, "audio");
        EXPECT_EQ(video.value("codec_name").toString(), c.codec);
        EXPECT_EQ(IntField(video, "width"), c.width);
        EXPECT_EQ(IntField(video, "height"), c.height);
        EXPECT_EQ(video.value("r_frame_rate").toString(), "25/1");
        EXPECT_EQ(IntField(video, "nb_read_frames"), 85);
        ASSERT_FALSE(audio.isEmpty());
        EXPECT_EQ(audio.value("codec_name").toString(), "mp2");
        EXPECT_NEAR(IntField(audio, "nb_read_frames") * 1152.0 / IntField(audio, "sample_rate"), 85 / 25.0, 1.0 / 25);
        EXPECT_EQ(shown.value(shown.size() - 1), target);
    }
}

TEST_F(VideoWizardTest, ContainerFormatsCarryPicturesAndSound)
{
    struct Case {
        QAction* TForm8::*format;
        const char* name;
        const char* container;
        int width, height;
        const char* audioCodec;
        double audioTolerance;
    };
    QStringList made;
    // 3GP sound is AMR narrow band; an ffmpeg program without that encoder
    // gives AAC instead, which 3GP carries as well.
    QByteArray encoders;
    RunProgram(QStringLiteral("ffmpeg"), {QStringLiteral("-hide_banner"), QStringLiteral("-encoders")}, &encoders);
    const char* phoneCodec = encoders.contains("libopencore_amrnb") ? "amr_nb" : "aac";
    const Case cases[] = {
        {&TForm8::MP41, "show.mp4", "mov,mp4,m4a,3gp,3g2,mj2", 160, 120, "aac", 0.1},
        {&TForm8::N3GP1, "show.3gp", "mov,mp4,m4a,3gp,3g2,mj2", 176, 144, phoneCodec, 0.15},
        {&TForm8::WMV1, "show.wmv", "asf", 160, 120, "wmav2", 0.1},
        {&TForm8::FLV1, "show.flv", "flv", 160, 120, "mp3", 0.06},
        {&TForm8::MPG1, "show.mpg", "mpeg", 160, 120, "mp2", 0.1},
    };
    const ScopedUmask mask(022);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TForm8& w = Make();
        w.ComboBox1->setCurrentText(QStringLiteral("MP2"));
        ScriptedMessages messages;
        messages.Queue(MsgResult::Yes);
        Generate(c.format, QString::fromLatin1(c.name));
        EXPECT_EQ(FilePermissions(target), 0644u);
        for (const ShownMessage& m : messages.Shown)
            EXPECT_EQ(m.Icon, MsgIcon::Question) << m.Text.toStdString();
        // FLV sound is MP3 whatever the coding was.
        EXPECT_EQ(w.ComboBox1->currentText(), c.format == &TForm8::FLV1 ? "MP3" : "MP2");
        EXPECT_EQ(shown, QStringList{target});
        const QJsonArray streams = ProbeStreams(target);
        EXPECT_EQ(ProbeFormat(target).value("format_name").toString(), c.container);
        const QJsonObject video = FirstStream(streams, "video");
        EXPECT_EQ(IntField(video, "width"), c.width);
        EXPECT_EQ(IntField(video, "height"), c.height);
        EXPECT_EQ(IntField(video, "nb_read_frames"), w.AcAviFrameCount());
        EXPECT_EQ(w.AcAviFrameCount(), 85);
        const QJsonObject audio = FirstStream(streams, "audio");
        ASSERT_FALSE(audio.isEmpty());
        if (c.audioCodec) {
            EXPECT_EQ(audio.value("codec_name").toString(), c.audioCodec);
        }
        // Copied as the frames go (WMV, FLV), or cut to the video and muxed.
        EXPECT_NEAR(DecodedAudioSeconds(target, dir), 3.4, c.audioTolerance);
        // Nothing of the work is left beside the video.
        made << QString::fromLatin1(c.name);
        made.sort();
        EXPECT_EQ(QDir(dir).entryList({QStringLiteral("show*"), QStringLiteral(".*")},
                                      QDir::Files | QDir::Hidden, QDir::Name),
                  made);
        shown.clear();
    }
    EXPECT_EQ(kinds, (std::vector<TForm8::TVideoOptionsKind>{TForm8::TVideoOptionsKind::Mp4,
                                                             TForm8::TVideoOptionsKind::Phone3gp,
                                                             TForm8::TVideoOptionsKind::Mpg}));
}

// The MP4, 3GP and custom MPG outputs ask through their option dialogs; the
// test answers them as a user would, and ffprobe reads what they chose.
TEST_F(VideoWizardTest, OptionDialogsChooseWhatTheContainerOutputsWrite)
{
    struct Case {
        QAction* TForm8::*format;
        const char* name;
        std::function<void(QDialog&)> answer;
        const char* caption;
        int width, height;
        const char* frameRate;
        const char* audioCodec;
        int sampleRate;
        double videoKbps;  // 0: not checked
    };
    const Case cases[] = {
        // HD / FHD video, 16:9: 1280 x 720 at 25 fps, 19,200 kbps, 128 kbps at 44,100 Hz.
        {&TForm8::MP41, "hd.mp4",
         [](QDialog& d) {
             auto& f = dynamic_cast<TForm47&>(d);
             f.BitBtn3Click();
             f.PopupMenu1->close();
             f.N169->trigger();
             f.BitBtn1->click();
         },
         "MP4 Video", 1280, 720, "25/1", "aac", 44100, 19200},
        // 176 x 144 at 15 fps, the dialog's own choices, with wide-band sound:
        // AMR-WB (or AAC in its place) at its 16,000 Hz.
        {&TForm8::N3GP1, "phone.3gp",
         [](QDialog& d) {
             auto& f = dynamic_cast<TForm46&>(d);
             f.Cb4->setCurrentIndex(1);
             f.Cb4Change();
             EXPECT_EQ(f.Cb5->currentText(), "12.65");
             f.BitBtn1->click();
         },
         "3GP Video", 176, 144, "15/1", nullptr, 16000, 0},
        // A custom MPG in the MP4 dialog's MPG mode: MPEG sound.
        {&TForm8::MPG1, "custom.mpg",
         [](QDialog& d) {
             auto& f = dynamic_cast<TForm47&>(d);
             EXPECT_FALSE(f.BitBtn5->isVisible());
             EXPECT_EQ(f.Cb3->currentText(), "30720");
             EXPECT_EQ(f.Cb5->currentText(), "160");
             f.Cb1->setCurrentText(QStringLiteral("320 x 240"));
             f.Cb1Change();
             f.BitBtn1->click();
         },
         "MPG Video", 320, 240, "25/1", "mp2", 44100, 0},
    };
    // Photos of noise at the HD size: plain colours would never need the rate
    // the dialog chose, so it could not be seen in the file.
    for (int k = 0; k < PhotoCount; ++k) {
        Bitmap noise(1280, 720);
        std::uint32_t state = 12345u + k;
        for (int y = 0; y < noise.Height(); ++y) {
            std::uint8_t* row = noise.ScanLine(y);
            for (int x = 0; x < noise.Width() * 3; ++x) {
                state = state * 1664525u + 1013904223u;
                row[x] = static_cast<std::uint8_t>(112 + (state >> 27));
            }
        }
        JpegImage jpeg;
        ASSERT_TRUE(jpeg.Encode(noise, 90));
        Photos[k].Photo = jpeg.Bytes();
        Photos[k].Width = 1280;
        Photos[k].Height = 720;
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TForm8& w = Make();
        w.ChooseVideoOptions = [&w](TForm8::TVideoOptionsKind kind, TForm8::TVideoFileOptions& options) {
            return w.AskVideoOptions(kind, options);
        };
        ScriptedMessages messages;
        ScriptedDialogs dialogs;
        dialogs.Queue(c.answer);
        Generate(c.format, QString::fromLatin1(c.name));
        EXPECT_EQ(dialogs.Shown, QStringList{QString::fromLatin1(c.caption)});
        for (const ShownMessage& m : messages.Shown)
            EXPECT_EQ(m.Icon, MsgIcon::Question) << m.Text.toStdString();
        ASSERT_EQ(shown, QStringList{target});
        shown.clear();
        const QJsonArray streams = ProbeStreams(target);
        const QJsonObject video = FirstStream(streams, "video");
        EXPECT_EQ(IntField(video, "width"), c.width);
        EXPECT_EQ(IntField(video, "height"), c.height);
        EXPECT_EQ(video.value("r_frame_rate").toString(), c.frameRate);
        const QJsonObject audio = FirstStream(streams, "audio");
        ASSERT_FALSE(audio.isEmpty());
        if (c.audioCodec) {
            EXPECT_EQ(audio.value("codec_name").toString(), c.audioCodec);
        }
        if (c.sampleRate) {
            EXPECT_EQ(IntField(audio, "sample_rate"), c.sampleRate);
        }
        if (c.videoKbps > 0) {
            // The encoder's rate control cannot settle in 3.4 s: a quarter
            // either way still tells 19,200 from the Medium (12,288) and
            // Full HD (28,800) rates.
            EXPECT_NEAR(IntField(video, "bit_rate") / 1000.0, c.videoKbps, c.videoKbps * 0.25);
        }
    }
}

// Each option dialog opens again on what was chosen in it last in this
// wizard, after a video was made with it; a wizard opened anew starts from the
// dialog's own values.
TEST_F(VideoWizardTest, OptionDialogsOpenAgainOnTheLastChoice)
{
    struct Shown {
        QStringList Values;
        bool operator==(const Shown&) const = default;
    };
    const auto read = [](QDialog& d) {
        if (auto* mp4 = dynamic_cast<TForm47*>(&d))
            return Shown{{mp4->Cb1->currentText(), mp4->Cb2->currentText(), mp4->Cb3->currentText(),
                          mp4->Cb4->currentText(), mp4->Cb5->currentText()}};
        auto& phone = dynamic_cast<TForm46&>(d);
        return Shown{{phone.Cb1->currentText(), phone.Cb2->currentText(), phone.Cb3->currentText(),
                      phone.Cb4->currentText(), phone.Cb5->currentText()}};
    };
    struct Case {
        const char* name;
        QAction* TForm8::*format;
        std::function<void(QDialog&)> choose;
    };
    const Case cases[] = {
        {"again.mp4", &TForm8::MP41,
         [](QDialog& d) {
             auto& f = dynamic_cast<TForm47&>(d);
             f.Cb1->setCurrentText(QStringLiteral("320 x 240"));
             f.Cb1Change();
             f.Cb3->setCurrentText(QStringLiteral("1500"));
         }},
        {"again.mpg", &TForm8::MPG1,
         [](QDialog& d) {
             auto& f = dynamic_cast<TForm47&>(d);
             f.Cb1->setCurrentText(QStringLiteral("320 x 240"));
             f.Cb1Change();
             f.Cb5->setCurrentIndex(2);
         }},
        {"again.3gp", &TForm8::N3GP1,
         [](QDialog& d) {
             auto& f = dynamic_cast<TForm46&>(d);
             f.Cb4->setCurrentIndex(1);
             f.Cb4Change();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TForm8& w = Make();
        w.ChooseVideoOptions = [&w](TForm8::TVideoOptionsKind kind, TForm8::TVideoFileOptions& options) {
            return w.AskVideoOptions(kind, options);
        };
        Shown first, chosen, again;
        ScriptedMessages messages;
        {
            ScriptedDialogs dialogs;
            dialogs.Queue([&](QDialog& d) {
                first = read(d);
                c.choose(d);
                chosen = read(d);
                if (auto* mp4 = dynamic_cast<TForm47*>(&d))
                    mp4->BitBtn1->click();
                else
                    dynamic_cast<TForm46&>(d).BitBtn1->click();
            });
            Generate(c.format, QString::fromLatin1(c.name));
        }
        ASSERT_TRUE(QFileInfo(target).size() > 0);
        EXPECT_NE(first, chosen) << "the choice changed nothing";
        const auto reopen = [&](TForm8& wizard) {
            Shown shown;
            ScriptedDialogs dialogs;
            dialogs.Queue([&](QDialog& d) {
                shown = read(d);
                d.reject();
            });
            form->ChooseVideoFormat = [&wizard, &c](QMenu*, const QPoint&) { return wizard.*c.format; };
            wizard.BitBtn9Click();
            return shown;
        };
        again = reopen(w);
        EXPECT_EQ(again.Values, chosen.Values);
        TForm8& anew = Make();
        anew.ChooseVideoOptions = [&anew](TForm8::TVideoOptionsKind kind, TForm8::TVideoFileOptions& options) {
            return anew.AskVideoOptions(kind, options);
        };
        EXPECT_EQ(reopen(anew).Values, first.Values);
    }
}

// Cancelling an option dialog writes nothing.
TEST_F(VideoWizardTest, CancelledOptionDialogWritesNothing)
{
    for (QAction* TForm8::*format : {&TForm8::MP41, &TForm8::N3GP1, &TForm8::MPG1}) {
        TForm8& w = Make();
        w.ChooseVideoOptions = [&w](TForm8::TVideoOptionsKind kind, TForm8::TVideoFileOptions& options) {
            return w.AskVideoOptions(kind, options);
        };
        ScriptedMessages messages;
        ScriptedDialogs dialogs;
        dialogs.Queue([](QDialog& d) { d.reject(); });
        Generate(format, QStringLiteral("cancelled.video"));
        EXPECT_EQ(dialogs.Shown.size(), 1);
        EXPECT_TRUE(messages.Shown.isEmpty());
        EXPECT_FALSE(QFileInfo::exists(target));
        EXPECT_TRUE(shown.isEmpty());
    }
}

// Stop ends every kind the MPEG writer makes with a shorter complete video
// whose sound ends with its pictures, whether the writer copies the sound or
// it is muxed in afterwards, even with "Remove excess music by video" off; the
// closing message says the video was stopped and names the file over a bar
// at rest, and the video is then shown as a whole one is (after the
// format's question where it asks one). The AVI output cannot be stopped:
// its Stop button never shows.
TEST_F(VideoWizardTest, StopCutsTheSoundToTheFramesWrittenAndSaysSo)
{
    struct Case {
        const char* name;
        QAction* TForm8::*format;
        // One sound packet of the container's coding (3GP: AMR, or AAC at
        // 8,000 Hz where the ffmpeg program has no AMR encoder).
        double packetSeconds;
    };
    const Case cases[] = {
        {"stopped.mpg", &TForm8::VCD1, 1152.0 / 44100},    {"stopped-svcd.mpg", &TForm8::SVCDVCD1, 1152.0 / 44100},
        {"stopped-dvd.mpg", &TForm8::DVD1, 1152.0 / 48000}, {"stopped-custom.mpg", &TForm8::MPG1, 1152.0 / 44100},
        {"stopped.mp4", &TForm8::MP41, 1024.0 / 44100},     {"stopped.3gp", &TForm8::N3GP1, 1024.0 / 8000},
        {"stopped.wmv", &TForm8::WMV1, 2048.0 / 44100},     {"stopped.flv", &TForm8::FLV1, 1152.0 / 44100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TForm8& w = Make();
        w.ComboBox7->setCurrentIndex(3);  // scan lines: a disc drawn at its own size
        w.CheckBox26->setChecked(false);  // keep the whole music unless stopped
        bool pressed = false;
        QObject::connect(w.Pb, &QProgressBar::valueChanged, &w, [&](int value) {
            if (!pressed && !w.BitBtn12->isHidden() && value >= 10) {
                pressed = true;
                w.BitBtn12->click();
            }
        });
        ScriptedMessages messages;
        int barUnderMessage = -1;
        messages.OnShown = [&](const ShownMessage& m) {
            if (m.Icon == MsgIcon::Information)
                barUnderMessage = w.Pb->value() - w.Pb->minimum();
        };
        Generate(c.format, QString::fromLatin1(c.name));
        ASSERT_TRUE(pressed);
        EXPECT_TRUE(w.BitBtn12->isHidden());
        // The FLV and the 3GP ask before they show a video; Yes.
        const bool asks = c.format == &TForm8::FLV1 || c.format == &TForm8::N3GP1;
        ASSERT_EQ(messages.Shown.size(), asks ? 2 : 1) << ShownTexts(messages).join("; ").toStdString();
        EXPECT_EQ(messages.Shown[0].Icon, MsgIcon::Information);
        EXPECT_EQ(messages.Shown[0].Text,
                  QStringLiteral("The video was stopped. What was made before Stop (00:01.200) has been saved as:\r\n")
                      + target);
        EXPECT_EQ(barUnderMessage, 0) << "the bar stands where Stop left it under the message";
        if (asks)
            EXPECT_EQ(messages.Shown[1].Icon, MsgIcon::Question);
        EXPECT_EQ(shown, QStringList{target});
        shown.clear();
        // Photo 1 held, the transition into photo 2, and the end.
        const QJsonArray streams = ProbeStreams(target);
        EXPECT_EQ(IntField(FirstStream(streams, "video"), "nb_read_frames"), 30);
        ASSERT_EQ(CountStreams(streams, "audio"), 1);
        EXPECT_NEAR(DecodedAudioSeconds(target, dir), 30 / 25.0, std::max(1.0 / 25, c.packetSeconds) + 0.005);
        EXPECT_TRUE(w.BitBtn9->isEnabled());
        // The bar goes back to rest beside "Ready", not where Stop left it.
        EXPECT_LE(w.Pb->value(), w.Pb->minimum());
    }

    TForm8& w = Make();
    bool stopShown = false;
    QObject::connect(w.Pb, &QProgressBar::valueChanged, &w, [&] { stopShown |= !w.BitBtn12->isHidden(); });
    ScriptedMessages messages;
    Generate(&TForm8::AVI1, QStringLiteral("whole.avi"));
    EXPECT_FALSE(stopShown);
    EXPECT_EQ(shown, QStringList{target});
    EXPECT_EQ(IntField(FirstStream(ProbeStreams(target), "video"), "nb_read_frames"), 85);
    EXPECT_NEAR(DecodedAudioSeconds(target, dir), 85 / 25.0, 0.1);
}

// A Stop pressed after the video's last chance to stop (while its music goes
// in) stops nothing: the whole video is kept, and the user is told so.
TEST_F(VideoWizardTest, AStopThatComesTooLateKeepsTheWholeVideoAndSaysSo)
{
    TForm8& w = Make();
    w.Ck30->setChecked(false);
    bool pressed = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, &w, [&] {
        if (!pressed && w.Label24->text() == QStringLiteral("Compositing video and audio...")) {
            pressed = true;
            w.BitBtn12Click();
        }
    });
    watch.start(1);
    ScriptedMessages messages;
    Generate(&TForm8::MP41, QStringLiteral("late.mp4"));
    watch.stop();
    ASSERT_TRUE(pressed);
    ASSERT_EQ(messages.Shown.size(), 1) << ShownTexts(messages).join("; ").toStdString();
    EXPECT_EQ(messages.Shown[0].Icon, MsgIcon::Information);
    EXPECT_EQ(messages.Shown[0].Text,
              QStringLiteral("Stop came after the video was made to its end: the whole video has been saved as:\r\n")
                  + target);
    EXPECT_EQ(shown, QStringList{target});
    const QJsonArray streams = ProbeStreams(target);
    EXPECT_EQ(IntField(FirstStream(streams, "video"), "nb_read_frames"), 85);
    EXPECT_EQ(CountStreams(streams, "audio"), 1);
}

// A disk that fills while the music is put into the video (the MP4, 3GP and
// custom MPG get their sound after their frames): the older file of that name
// stays whole, nothing of the new video is left, and one message, the
// format's own words first, names the file and the system's reason.
TEST_F(VideoWizardTest, ADiskThatFillsWhileTheMusicGoesInKeepsTheOlderFileAndSaysSoOnce)
{
    // One transition for every photo: each run makes the same frames.
    AlbumHeader.TransitionMode = 21;
    struct Case {
        const char* name;
        QAction* TForm8::*format;
        const char* ownText;
    };
    const Case cases[] = {{"full.mp4", &TForm8::MP41, "Synthetic audio and video failure!"},
                          {"full.3gp", &TForm8::N3GP1, "合成音频与视频失败！"},
                          {"full.mpg", &TForm8::MPG1, "Synthetic audio and video failure!"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The sizes of the silent video and of the video with its music.
        qint64 silent = 0, whole = 0;
        for (const bool withMusic : {false, true}) {
            TForm8& w = Make();
            w.Ck15->setChecked(withMusic);
            ScriptedMessages messages;
            QDir().mkpath(dir + QStringLiteral("/room"));
            Generate(c.format, QStringLiteral("room/") + QLatin1String(c.name));
            (withMusic ? whole : silent) = QFileInfo(target).size();
            QFile::remove(target);
        }
        ASSERT_GT(silent, 0);
        ASSERT_LT(silent + 4096, whole);
        const QString place = MakeTestDir(QStringLiteral("filling"));
        TForm8& w = Make();
        shown.clear();
        w.ChooseSaveFile = [this, &place, &c](const QString&, const QString&) {
            return target = place + QLatin1Char('/') + QLatin1String(c.name);
        };
        ASSERT_TRUE(WriteTestFile(place + QLatin1Char('/') + QLatin1String(c.name), "the user's older video"));
        ScriptedMessages messages;
        int barUnderMessage = -1;
        messages.OnShown = [&](const ShownMessage&) { barUnderMessage = w.Pb->value() - w.Pb->minimum(); };
        w.ChooseVideoFormat = [&w, &c](QMenu*, const QPoint&) { return w.*c.format; };
        {
            const FileSizeLimit full((silent + whole) / 2);
            w.BitBtn9Click();
        }
        ASSERT_EQ(messages.Shown.size(), 1) << ShownTexts(messages).join("; ").toStdString();
        EXPECT_EQ(barUnderMessage, 0) << "the bar stands where the work stopped under the failure";
        const QString& text = messages.Shown[0].Text;
        EXPECT_TRUE(text.startsWith(QString::fromUtf8(c.ownText))) << text.toStdString();
        EXPECT_TRUE(text.contains(target)) << text.toStdString();
        EXPECT_TRUE(text.contains(SystemReason(EFBIG))) << text.toStdString();
        EXPECT_EQ(ReadTestFile(target), QByteArray("the user's older video"));
        EXPECT_EQ(QDir(place).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  QStringList{QLatin1String(c.name)});
        EXPECT_TRUE(shown.isEmpty());
        EXPECT_LE(w.Pb->value(), w.Pb->minimum());
    }
}

// A video whose chosen name is a symbolic link is written through it, as a
// save is: the link stays and names the new video, in the other folder. While
// it is made, the user's folder shows no file but the link, the other folder
// the older video and hidden parts named after it once (".~NAME.partN.EXT",
// the silent video's own part too), and afterwards nothing is left beside
// either.
TEST_F(VideoWizardTest, AVideoChosenThroughALinkReplacesTheFileTheLinkNames)
{
    struct Case {
        const char* name;
        QAction* TForm8::*format;
        bool withMusic;
        int frames;
    };
    const Case cases[] = {
        {"linked.mp4", &TForm8::MP41, true, 85},      {"linked.3gp", &TForm8::N3GP1, true, 0},
        {"linked-silent.avi", &TForm8::AVI1, false, 85}, {"linked.avi", &TForm8::AVI1, true, 85},
        {"linked.mpg", &TForm8::VCD1, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString place = MakeTestDir(QStringLiteral("linking"));
        const QString real = place + QStringLiteral("/videos/") + QLatin1String(c.name);
        const QString link = place + QLatin1Char('/') + QLatin1String(c.name);
        QDir().mkpath(QFileInfo(real).path());
        ASSERT_TRUE(WriteTestFile(real, "the user's older video"));
        ASSERT_TRUE(QFile::link(real, link));
        TForm8& w = Make();
        w.Ck15->setChecked(c.withMusic);
        w.ChooseSaveFile = [this, &link](const QString&, const QString&) { return target = link; };
        w.ChooseVideoFormat = [&w, &c](QMenu*, const QPoint&) { return w.*c.format; };
        const auto visible = [&place] { return QDir(place).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot); };
        const QStringList expectedVisible{QLatin1String(c.name), QStringLiteral("videos")};
        QStringList seen;
        QSet<QString> parts;
        QObject::connect(w.Pb, &QProgressBar::valueChanged, &w, [&] {
            if (visible() != expectedVisible)
                seen << visible().join(QLatin1Char(' '));
            for (const QString& name :
                 QDir(QFileInfo(real).path()).entryList({QStringLiteral(".~*")}, QDir::Files | QDir::Hidden))
                parts << name;
        });
        ScriptedMessages messages;
        w.BitBtn9Click();
        for (const ShownMessage& m : messages.Shown)
            EXPECT_EQ(m.Icon, MsgIcon::Question) << m.Text.toStdString();
        EXPECT_TRUE(seen.isEmpty()) << seen.join(" | ").toStdString();
        EXPECT_FALSE(parts.isEmpty()) << "the video is made in hidden parts beside the file it replaces";
        const QRegularExpression partName(QStringLiteral("^\\.~%1\\.part\\d+\\.[a-z0-9]+$")
                                              .arg(QRegularExpression::escape(QFileInfo(real).completeBaseName())));
        for (const QString& part : parts)
            EXPECT_TRUE(partName.match(part).hasMatch()) << part.toStdString();
        EXPECT_TRUE(QFileInfo(link).isSymLink());
        EXPECT_EQ(QFileInfo(link).symLinkTarget(), real);
        const QJsonArray streams = ProbeStreams(real);
        const QJsonObject video = FirstStream(streams, "video");
        ASSERT_FALSE(video.isEmpty()) << "the file the link names holds no video";
        if (c.frames > 0)
            EXPECT_EQ(IntField(video, "nb_read_frames"), c.frames);
        EXPECT_EQ(CountStreams(streams, "audio"), c.withMusic ? 1 : 0);
        EXPECT_EQ(visible(), expectedVisible);
        EXPECT_EQ(QDir(place).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), expectedVisible);
        EXPECT_EQ(QDir(QFileInfo(real).path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  QStringList{QLatin1String(c.name)});
    }
}

// A video repeats short music in copies of ours; while it renders the lyrics
// box keeps naming the user's file, and whichever way the video ends (written,
// stopped, failed, abandoned) its copies are gone from the temporary folder.
TEST_F(VideoWizardTest, AVideoLeavesNoCopiesAndTheLyricsBoxKeepsTheUserFile)
{
    music = dir + QStringLiteral("/short.mp3");
    ASSERT_TRUE(MakeToneFile(music, 1.0, {"-c:a", "libmp3lame", "-b:a", "128k"}));
    QString temp;
    ASSERT_TRUE(GetTempFolder(temp));
    const auto copies = [&] {
        return QDir(temp).entryList({QStringLiteral("~tmp*"), QStringLiteral("~temp*")}, QDir::Files, QDir::Name);
    };
    enum class End { Written, Stopped, Failed, Abandoned };
    struct Case {
        const char* name;
        QAction* TForm8::*format;
        End end;
    };
    const Case cases[] = {
        {"written.mp4", &TForm8::MP41, End::Written},     {"written.avi", &TForm8::AVI1, End::Written},
        {"stopped.wmv", &TForm8::WMV1, End::Stopped},     {"stopped.3gp", &TForm8::N3GP1, End::Stopped},
        {"none/failed.mp4", &TForm8::MP41, End::Failed}, {"abandoned.mpg", &TForm8::VCD1, End::Abandoned},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TForm8& w = Make();
        w.show();
        const QStringList before = copies();
        QStringList boxWhileRendering;
        QStringList copiesWhileRendering;
        QObject::connect(w.Pb, &QProgressBar::valueChanged, &w, [&](int value) {
            boxWhileRendering << w.Edit14->text();
            if (copiesWhileRendering.isEmpty())
                copiesWhileRendering = copies();
            if (value < 10 || w.BitBtn12->isHidden())
                return;
            if (c.end == End::Stopped)
                w.BitBtn12->click();
            else if (c.end == End::Abandoned && w.isVisible())
                w.close();
        });
        ScriptedMessages messages;
        Generate(c.format, QString::fromLatin1(c.name));
        EXPECT_EQ(QFileInfo::exists(target), c.end == End::Written || c.end == End::Stopped)
            << ShownTexts(messages).join("; ").toStdString();
        boxWhileRendering.removeDuplicates();
        if (c.end != End::Failed) {
            EXPECT_NE(copiesWhileRendering, before) << "the music was repeated in a copy";
            EXPECT_EQ(boxWhileRendering, QStringList{lyrics});
        }
        EXPECT_EQ(w.Edit14->text(), lyrics);
        EXPECT_EQ(copies(), before);
    }
}

// Lyrics the user moved in the preview but that cannot be changed (a
// read-only file) are drawn from a corrected copy of ours for this video
// alone: the lyrics box keeps naming the user's file, and the copy goes when
// the video is done.
TEST_F(VideoWizardTest, ACorrectedCopyOfReadOnlyLyricsServesOneVideoOnly)
{
    QFile::setPermissions(lyrics, QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);
    const QByteArray before = ReadTestFile(lyrics);
    RegisterLyricsPreview([](QWidget*, const QString&, const QString&, TLyricsPreviewAnswer& answer) {
        answer.StartOffsetMs = 0;
        answer.OffsetMs = 300;
        return true;
    });
    TForm8& w = Make();
    QStringList box, drawnFrom;
    QObject::connect(w.Pb, &QProgressBar::valueChanged, &w, [&] {
        box << w.Edit14->text();
        drawnFrom << w.VideoLyricsFile();
    });
    ScriptedMessages messages;
    Generate(&TForm8::MP41, QStringLiteral("corrected.mp4"));
    RegisterLyricsPreview({});
    QFile::setPermissions(lyrics, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    ASSERT_EQ(shown, QStringList{target}) << ShownTexts(messages).join("; ").toStdString();
    EXPECT_TRUE(ShownTexts(messages).join("; ").contains(QStringLiteral("for this video only")));
    box.removeDuplicates();
    drawnFrom.removeDuplicates();
    EXPECT_EQ(box, QStringList{lyrics});
    ASSERT_EQ(drawnFrom.size(), 1);
    EXPECT_NE(drawnFrom[0], lyrics);
    EXPECT_FALSE(QFileInfo::exists(drawnFrom[0])) << "the copy goes with its video";
    EXPECT_EQ(w.Edit14->text(), lyrics);
    EXPECT_EQ(w.VideoLyricsFile(), lyrics);
    EXPECT_EQ(ReadTestFile(lyrics), before);
}

// Subtitles are drawn on the frames as LRC lyrics are, in the AVI and in
// an MP4 whose music is not repeated: under their own ".srt" name and under
// an ".lrc" name, a subtitle holding a bracketed time too. A frame before the
// first words shows nothing of them (an untitled song has no heading), nor
// of a subtitle holding only SubRip's formatting tags, which are not drawn.
TEST_F(VideoWizardTest, SubtitlesAreDrawnOnTheFrames)
{
    const QByteArray subtitles = "1\r\n00:00:00,200 --> 00:00:00,600\r\n"
                                 "<B><i></I></b><font color=\"#ffff00\"></font>\r\n\r\n"
                                 "2\r\n00:00:01,000 --> 00:00:03,000\r\n<i>HELLO</i> [00:02.50] WORLD\r\n\r\n"
                                 "3\r\n00:00:03,100 --> 00:00:03,300\r\nLAST\r\n";
    struct Case {
        const char* lyrics;
        QAction* TForm8::*format;
        const char* video;
    };
    for (const Case& c : {Case{"tone.srt", &TForm8::AVI1, "srt.avi"}, Case{"tone.srt", &TForm8::MP41, "srt.mp4"},
                          Case{"subsnamed.lrc", &TForm8::AVI1, "named.avi"},
                          Case{"subsnamed.lrc", &TForm8::MP41, "named.mp4"}}) {
        SCOPED_TRACE(c.video);
        lyrics = dir + QLatin1Char('/') + QLatin1String(c.lyrics);
        ASSERT_TRUE(WriteTestFile(lyrics, subtitles));
        TForm8& w = Make();
        w.CheckBox6->setChecked(false);
        ScriptedMessages messages;
        Generate(c.format, QString::fromLatin1(c.video));
        ASSERT_EQ(shown, QStringList{target}) << ShownTexts(messages).join("; ").toStdString();
        shown.clear();
        EXPECT_EQ(ReadTestFile(lyrics), subtitles);
        const QByteArray frames = DecodeFramesBgr(target, 41, dir);
        ASSERT_GE(frames.size(), 41 * 160 * 120 * 3);
        EXPECT_EQ(YellowPixels(frames, 10, 160, 120, 0, 120), 0) << "0.4 s, a subtitle of tags only";
        EXPECT_GT(YellowPixels(frames, 40, 160, 120, 80, 120), 30) << "1.6 s, the first subtitle";
        EXPECT_EQ(YellowPixels(frames, 40, 160, 120, 0, 60), 0);
    }
}

// The lyrics sync of subtitles: the subtitles stay as they are (they keep no
// offset), the video draws a corrected copy of ours, and the wizard says
// that the correction serves this video only, naming the file.
TEST_F(VideoWizardTest, TheLyricsSyncOfSubtitlesCorrectsThisVideoOnly)
{
    lyrics = dir + QStringLiteral("/tone.srt");
    const QByteArray subtitles = "1\r\n00:00:00,500 --> 00:00:03,000\r\nHELLO WORLD\r\n";
    ASSERT_TRUE(WriteTestFile(lyrics, subtitles));
    RegisterLyricsPreview([](QWidget*, const QString&, const QString&, TLyricsPreviewAnswer& answer) {
        answer.StartOffsetMs = 0;
        answer.OffsetMs = 600;
        return true;
    });
    TForm8& w = Make();
    w.CheckBox6->setChecked(false);
    QStringList drawnFrom;
    QObject::connect(w.Pb, &QProgressBar::valueChanged, &w, [&] { drawnFrom << w.VideoLyricsFile(); });
    ScriptedMessages messages;
    Generate(&TForm8::MP41, QStringLiteral("synced.mp4"));
    RegisterLyricsPreview({});
    ASSERT_EQ(shown, QStringList{target}) << ShownTexts(messages).join("; ").toStdString();
    const QString told = ShownTexts(messages).join("; ");
    EXPECT_TRUE(told.contains(lyrics) && told.contains(QStringLiteral("for this video only"))) << told.toStdString();
    EXPECT_EQ(ReadTestFile(lyrics), subtitles);
    EXPECT_TRUE(QDir(dir).entryList({QStringLiteral("*.bak")}, QDir::Files).isEmpty());
    drawnFrom.removeDuplicates();
    ASSERT_EQ(drawnFrom.size(), 1);
    EXPECT_NE(drawnFrom[0], lyrics);
    EXPECT_EQ(w.Edit14->text(), lyrics);
    // Shown 0.6 s later: nothing at 0.8 s, the subtitle at 1.6 s.
    const QByteArray frames = DecodeFramesBgr(target, 41, dir);
    ASSERT_GE(frames.size(), 41 * 160 * 120 * 3);
    EXPECT_EQ(YellowPixels(frames, 20, 160, 120, 0, 120), 0);
    EXPECT_GT(YellowPixels(frames, 40, 160, 120, 80, 120), 30);
}

TEST_F(VideoWizardTest, CancelledChoicesWriteNothing)
{
    TForm8& w = Make();
    ScriptedMessages messages;
    // No format chosen, no file chosen, the compressor dialog cancelled.
    Generate(nullptr, QStringLiteral("none.avi"));
    target.clear();
    w.ChooseVideoFormat = [&](QMenu*, const QPoint&) { return w.AVI1; };
    w.BitBtn9Click();
    const QString previous = dir + QStringLiteral("/previous.avi");
    ASSERT_TRUE(WriteTestFile(previous, "previous"));
    target = previous;
    w.Ck15->setChecked(false);
    w.ChooseAviCompressor = [](TqzAviClass&) { return false; };
    w.BitBtn9Click();
    EXPECT_EQ(ReadTestFile(previous), QByteArray("previous"));
    EXPECT_TRUE(messages.Shown.isEmpty());
    EXPECT_TRUE(w.BitBtn9->isEnabled());
    EXPECT_TRUE(shown.isEmpty());
    EXPECT_EQ(AlbumHeader.PhotoCount, 3);
}

// A music that is none (no sound in it) is refused before anything is made,
// named with the reason. A music the converter then fails to encode or to put
// into the video is reported, and the silent video is kept.
TEST_F(VideoWizardTest, UnreadableMusicIsReportedAndTheSilentVideoKept)
{
    const QString good = music;
    music = dir + QStringLiteral("/broken.mp3");
    ASSERT_TRUE(WriteTestFile(music, QByteArray(4000, 'x')));
    for (QAction* TForm8::*format : {&TForm8::VCD1, &TForm8::MP41}) {
        TForm8& w = Make();
        ScriptedMessages messages;
        Generate(format, QStringLiteral("broken.mpg"));
        EXPECT_EQ(ShownTexts(messages),
                  QStringList{QStringLiteral("Please set the right background music file location!\n") + music
                              + QStringLiteral(": it is not a sound file")});
        EXPECT_FALSE(QFileInfo::exists(target));
        EXPECT_TRUE(filters.isEmpty()) << "no name was asked for";
        EXPECT_TRUE(w.BitBtn9->isEnabled());
    }
    music = good;
    // The converter fails whatever it is given.
    const QString fake = MakeTestDir(QStringLiteral("fakeffmpeg"));
    ASSERT_TRUE(WriteTestFile(fake + QStringLiteral("/ffmpeg"), "#!/bin/sh\nexit 1\n"));
    QFile(fake + QStringLiteral("/ffmpeg")).setPermissions(QFileDevice::ExeOwner | QFileDevice::ReadOwner);
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", (fake + QStringLiteral(":")).toUtf8() + path);
    const auto restore = qScopeGuard([path] {
        qputenv("PATH", path);
        FFmpegPath.clear();
    });
    {
        SCOPED_TRACE("VCD: the sound cannot be encoded");
        TForm8& w = Make();
        w.Ck30->setChecked(false);
        ScriptedMessages messages;
        Generate(&TForm8::VCD1, QStringLiteral("broken.mpg"));
        ASSERT_EQ(messages.Shown.size(), 2);
        EXPECT_TRUE(messages.Shown[0].Text.startsWith(QStringLiteral("Error: ")));
        EXPECT_EQ(messages.Shown[1].Text, QStringLiteral("Audio encoding failed!"));
        EXPECT_FALSE(QFileInfo::exists(target));
        EXPECT_TRUE(w.BitBtn9->isEnabled());
        EXPECT_TRUE(w.Label24->text().isEmpty());
    }
    {
        SCOPED_TRACE("MP4: the mux fails, the silent video stays");
        TForm8& w = Make();
        w.Ck30->setChecked(false);
        ScriptedMessages messages;
        const ScopedUmask mask(022);
        Generate(&TForm8::MP41, QStringLiteral("silent.mp4"));
        // Made as a private temporary file, kept as any file the user writes.
        EXPECT_EQ(FilePermissions(target), 0644u);
        ASSERT_FALSE(messages.Shown.isEmpty());
        EXPECT_EQ(messages.Shown.last().Text, QStringLiteral("Synthetic audio and video failure!"));
        const QJsonArray streams = ProbeStreams(target);
        EXPECT_EQ(IntField(FirstStream(streams, "video"), "nb_frames"), 85);
        EXPECT_EQ(IntField(FirstStream(streams, "video"), "nb_read_frames"), 85) << "players show every frame";
        EXPECT_EQ(CountStreams(streams, "audio"), 0);
        EXPECT_EQ(QDir(dir).entryList({QStringLiteral("silent*")}, QDir::Files), QStringList{"silent.mp4"});
        EXPECT_TRUE(w.BitBtn9->isEnabled());
    }
}

// Closing the wizard while it makes a video (silent AVI, AVI with its
// soundtrack, MP4 muxed with its music) abandons the video within moments:
// the chosen file stays as it was, nothing of the work is left beside it,
// nothing more is said (not even of a background picture left out) and the
// wait cursor goes.
TEST_F(VideoWizardTest, ClosingTheWizardAbandonsTheVideo)
{
    struct Case {
        const char* name;
        QAction* TForm8::*format;
        bool music;
        bool refusedBackground = false;
    };
    const QString huge = dir + QStringLiteral("/huge.png");
    ASSERT_TRUE(WriteTestFile(huge, picturefixture::PngAnnouncing(20000, 20000)));
    for (const Case& c : {Case{"silent.avi", &TForm8::AVI1, false}, {"sound.avi", &TForm8::AVI1, true},
                          {"sound.mp4", &TForm8::MP41, true}, {"back.avi", &TForm8::AVI1, false, true},
                          {"back.mp4", &TForm8::MP41, true, true}}) {
        SCOPED_TRACE(c.name);
        TForm8& w = Make();
        // A minute of video: long enough to be still at work when it closes.
        w.SpinEdit1->setValue(20);
        w.Ck15->setChecked(c.music);
        if (c.refusedBackground) {
            w.Ck1->setChecked(true);
            w.Edit1->setText(huge);
        }
        w.show();
        const QString name = QString::fromLatin1(c.name);
        ASSERT_TRUE(WriteTestFile(dir + QStringLiteral("/") + name, "earlier video"));
        const QStringList before = QDir(dir).entryList(QDir::Files | QDir::Hidden, QDir::Name);
        QElapsedTimer closedAt;
        QObject::connect(w.Pb, &QProgressBar::valueChanged, &w, [&](int value) {
            if (!closedAt.isValid() && value >= 10 && w.Pb->maximum() > 100) {
                closedAt.start();
                w.close();
            }
        });
        ScriptedMessages messages;
        Generate(c.format, name);
        ASSERT_TRUE(closedAt.isValid()) << "the video must still be made when the wizard closes";
        EXPECT_LT(closedAt.elapsed(), 5000);
        EXPECT_TRUE(w.isHidden());
        EXPECT_TRUE(messages.Shown.isEmpty()) << messages.Shown.value(0).Text.toStdString();
        EXPECT_TRUE(shown.isEmpty());
        EXPECT_EQ(ReadTestFile(target), QByteArray("earlier video"));
        EXPECT_EQ(QDir(dir).entryList(QDir::Files | QDir::Hidden, QDir::Name), before);
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        EXPECT_EQ(AlbumHeader.PhotoCount, 3);
    }
}

} // namespace
