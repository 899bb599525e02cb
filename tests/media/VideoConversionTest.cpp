/*
 * Converts short generated videos and GIFs to QZV and checks the result by reading it back. The
 * video tests encode the time order as brightness: ffmpeg makes a source whose frames grow
 * lighter, TQzvConversion writes the target, and TqzZipVideo reads it so that each target frame
 * can be matched to a source frame. The fixture supplies the folder and these helpers, and skips a
 * test, the GIF one included, when the reader library or ffmpeg is absent. Other tests cover
 * repeat records, stopping early, and what a refused conversion leaves on disk.
 */
#include "media/VideoConversion.h"

#include "media/QzvVideo.h"
#include "media/VideoReader.h"
#include "platform/Folders.h"
#include "tests/media/MediaTestPictures.h"
#include "tests/TestSupport.h"

#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

// The channel order is blue, green, red, so the last value is the red one. The pixel checks below
// index the same way: [1] is green and [3] is alpha.
const Bgr Red{0, 0, 255};

class VideoConversionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir_ = MakeTestDir("videoconversion");
        // The file name is appended without a separator, so the folder has to end with one.
        if (!QFileInfo::exists(ProgramFolder() + "libqzVR.so"))
            GTEST_SKIP() << "the video reader libraries are not beside the test program";
        if (QStandardPaths::findExecutable("ffmpeg").isEmpty())
            GTEST_SKIP() << "no ffmpeg program to make test videos";
    }

    QString Path(const QString& name) const { return dir_ + "/" + name; }

    // A grey video whose frame N has the level N * 5 (so frames can be told
    // apart after JPEG), of the given rate and length.
    bool MakeSteppingVideo(const QString& path, int fps, double seconds)
    {
        // The level must stay within a byte: 25 frames a second for 2 s ends at N = 49, level 245.
        // A longer or faster source would run past 255 and its last frames would look alike. The
        // low -q:v value keeps the encoder from blurring neighbouring steps.
        const QStringList args{"-v", "error", "-y", "-f", "lavfi", "-i",
                               QString("color=c=black:s=32x32:r=%1:d=%2,format=gray,geq=lum='N*5'").arg(fps).arg(seconds),
                               "-c:v", "mpeg4", "-q:v", "1", "-pix_fmt", "yuv420p", path};
        return RunProgram("ffmpeg", args) == 0 && QFileInfo::exists(path);
    }

    // The grey level of each frame of a video as the frame reader gives it.
    static std::vector<int> Levels(const QString& path)
    {
        std::vector<int> levels;
        TqzVideoReader reader;
        Bitmap frame;
        for (int i = 0; reader.Open(path) && i < reader.TotalFrames && reader.GetFrame(i, frame); ++i)
            levels.push_back(PixelAt(frame, 16, 16)[1]);
        return levels;
    }

    // The source frame numbers shown by the frames of a QZV video: the
    // source frame of the nearest level.
    static std::vector<int> FrameNumbers(const QString& path, const QString& source, int* fps = nullptr)
    {
        // Compares with the levels decoded from the source, not with N * 5, so a shift made by the
        // source's own encoding does not matter.
        const std::vector<int> levels = Levels(source);
        std::vector<int> numbers;
        TqzZipVideo video;
        if (!video.OpenVideo(path))
            return numbers;
        // The index is built before FrameCount and the frames are used, as in the GIF test.
        video.BuildIndex();
        video.Hold = true;
        if (fps)
            *fps = video.Fps;
        Bitmap frame;
        for (int i = 0; i < video.FrameCount && video.GetFrame(i, frame); ++i) {
            const int level = PixelAt(frame, 16, 16)[1];
            int best = 0;
            // With source levels 50 and 55, a read level of 52 gives the first frame and 53 the
            // second. The strict comparison gives a tie to the earlier frame.
            for (int k = 1; k < int(levels.size()); ++k)
                if (std::abs(levels[k] - level) < std::abs(levels[best] - level))
                    best = k;
            numbers.push_back(best);
        }
        return numbers;
    }

    QString dir_;
};

TEST_F(VideoConversionTest, RatesDownAndUpKeepTheTimeOfEveryFrame)
{
    struct Case {
        int sourceFps;
        double seconds;
        int targetFps;
        // A source frame belongs to the target frame in which it starts. For 25 -> 12, 49 frames
        // in 2000 ms start 40.8 ms apart and a target frame lasts 83.3 ms: frame 2 starts at 81.6
        // ms, still in target frame 0, and frame 3 at 122.4 ms opens target frame 1. For 12 -> 25,
        // frames start 87 ms apart against 40 ms, so most show twice and frames 5 and 11 three
        // times.
        std::vector<int> firstFrames;
        int frameCount;
    };
    // The frame reader leaves a video file's last frame out of its count, so
    // a source of 25 frames a second for 2 s reads as 49 frames in 2000 ms.
    const std::vector<Case> cases{
        // Each first source frame of a new target frame.
        {25, 2, 12, {0, 3, 5, 7, 9, 11, 13, 15, 17, 19, 21, 23, 25, 27}, 24},
        // Faster than the source: frames repeat and the length stays.
        {12, 2, 25, {0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 5, 6, 6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 11, 12}, 50},
        // The last frame lasts to the end.
        {10, 1, 10, {0, 1, 2, 3, 4, 5, 6, 7, 8, 8}, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString("%1 -> %2").arg(c.sourceFps).arg(c.targetFps).toStdString());
        const QString source = Path(QString("src%1.avi").arg(c.sourceFps));
        const QString target = Path(QString("out%1_%2.qzv").arg(c.sourceFps).arg(c.targetFps));
        ASSERT_TRUE(MakeSteppingVideo(source, c.sourceFps, c.seconds));
        TQzvConversion conversion;
        // Loss in the target must stay below half a brightness step, or a frame would be matched
        // to its neighbour.
        conversion.Quality = 100;
        conversion.Fps = c.targetFps;
        int lastDone = 0;
        conversion.OnProgress = [&](int done, int total) {
            // Progress must count 1, 2, 3 and so on, with no step left out or reported twice.
            EXPECT_EQ(done, lastDone + 1);
            EXPECT_LE(done, total);
            lastDone = done;
        };
        ASSERT_EQ(conversion.ConvertVideo(source, target), TVideoConvertResult::Ok) << conversion.ErrorText.toStdString();
        int fps = 0;
        const std::vector<int> numbers = FrameNumbers(target, source, &fps);
        EXPECT_EQ(fps, c.targetFps);
        EXPECT_EQ(int(numbers.size()), c.frameCount);
        // Stops here when there are too few frames, because the next line would otherwise build a
        // range past the end of numbers.
        ASSERT_GE(numbers.size(), c.firstFrames.size());
        EXPECT_EQ(std::vector<int>(numbers.begin(), numbers.begin() + c.firstFrames.size()), c.firstFrames);
    }
}

TEST_F(VideoConversionTest, RepeatsAreStoredAsRepeatRecords)
{
    const QString source = Path("slow.avi");
    ASSERT_TRUE(MakeSteppingVideo(source, 5, 2));
    TQzvConversion conversion;
    conversion.Fps = 25;
    ASSERT_EQ(conversion.ConvertVideo(source, Path("fast.qzv")), TVideoConvertResult::Ok);
    EXPECT_EQ(conversion.FramesWritten, 50);
    // Ten frames are made and nine are counted by the reader; 2 s at 25 a second still gives 50
    // target frames, so 41 of them are repeats.
    EXPECT_EQ(conversion.SourceFramesUsed, 9);
    conversion.Fps = 5;
    ASSERT_EQ(conversion.ConvertVideo(source, Path("same.qzv")), TVideoConvertResult::Ok);
    // The same object is used again, so the count must start over: 10, not 60. One of these ten is
    // a repeat, against 41 before.
    EXPECT_EQ(conversion.FramesWritten, 10);
    // The same nine pictures, and forty more empty records of four bytes.
    EXPECT_EQ(QFileInfo(Path("fast.qzv")).size() - QFileInfo(Path("same.qzv")).size(), 40 * 4);
}

TEST_F(VideoConversionTest, StopEndsWithAFinishedShorterVideo)
{
    const QString source = Path("long.avi");
    ASSERT_TRUE(MakeSteppingVideo(source, 10, 2));
    TQzvConversion conversion;
    conversion.Fps = 10;
    // The stop is asked for from inside the callback once five frames are done. It still counts as
    // Ok, with Stopped telling the difference, and the file must open and hold exactly those five.
    conversion.OnProgress = [&](int done, int) { conversion.Stop = done == 5; };
    ASSERT_EQ(conversion.ConvertVideo(source, Path("short.qzv")), TVideoConvertResult::Ok);
    EXPECT_TRUE(conversion.Stopped);
    EXPECT_EQ(FrameNumbers(Path("short.qzv"), source), (std::vector<int>{0, 1, 2, 3, 4}));
}

TEST_F(VideoConversionTest, BadSourcesAndTargetsWriteNothing)
{
    const QString source = Path("src.avi");
    ASSERT_TRUE(MakeSteppingVideo(source, 10, 1));
    ASSERT_TRUE(WriteTestFile(Path("empty.avi"), ""));
    ASSERT_TRUE(WriteTestFile(Path("junk.avi"), QByteArray(4000, 'x')));
    QFile::copy(source, Path("cut.avi"));
    // Cuts the copy, so that the whole source stays usable for the later cases.
    QFile::resize(Path("cut.avi"), 300);
    ASSERT_TRUE(WriteTestFile(Path("earlier.qzv"), "earlier"));
    // The alias is a link to the source under another name, so comparing the path texts would miss
    // that writing it overwrites the source.
    ASSERT_TRUE(QFile::link(source, Path("alias.qzv")));
    // A QZV file with a header only: no frames and no length.
    {
        // The inner block ends the writer's life before the file is used as a source.
        TqzZipVideo none;
        ASSERT_TRUE(none.CreateVideo(Path("none.qzv"), 8, 8, 10, false));
        ASSERT_TRUE(none.FinishVideo(NoStop));
    }
    struct Case {
        QString source, target;
        TVideoConvertResult result;
    };
    const std::vector<Case> cases{
        {Path("missing.avi"), Path("earlier.qzv"), TVideoConvertResult::OpenFailed},
        {Path("empty.avi"), Path("earlier.qzv"), TVideoConvertResult::OpenFailed},
        {Path("junk.avi"), Path("earlier.qzv"), TVideoConvertResult::OpenFailed},
        {Path("cut.avi"), Path("earlier.qzv"), TVideoConvertResult::OpenFailed},
        {Path("none.qzv"), Path("earlier.qzv"), TVideoConvertResult::OpenFailed},
        {source, Path("alias.qzv"), TVideoConvertResult::SameFile},
        {source, Path("no/such/folder/out.qzv"), TVideoConvertResult::CreateFailed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source.toStdString());
        // A new object for each case, so an ErrorText left by the one before cannot satisfy the
        // check.
        TQzvConversion conversion;
        EXPECT_EQ(conversion.ConvertVideo(c.source, c.target), c.result);
        EXPECT_FALSE(conversion.ErrorText.isEmpty());
    }
    // An existing target must survive a source that cannot be opened, so the source has to be
    // opened before the target is touched.
    EXPECT_EQ(ReadTestFile(Path("earlier.qzv")), "earlier");
    EXPECT_EQ(QFileInfo(Path("alias.qzv")).symLinkTarget(), QFileInfo(source).absoluteFilePath());
    TQzvConversion same;
    // The source is an AVI, not a GIF, so this result also shows that the same-file check comes
    // before any decoding.
    EXPECT_EQ(same.ConvertGif(source, source), TVideoConvertResult::SameFile);
    EXPECT_TRUE(QFileInfo(source).size() > 300);
}

TEST_F(VideoConversionTest, GifKeepsItsTransparencyAtTenFramesASecond)
{
    // Red with a transparent left column for 250 ms, then blue for 50 ms.
    TestGifFrame first = GifFrame(0, 0, 32, 16, 0, DISPOSE_DO_NOT, 3, 25);
    // Index 3 is the transparent one of this frame; it fills columns 0 to 7 of the 32 pixel wide
    // rows.
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 8; ++x)
            first.pixels[size_t(y * 32 + x)] = 3;
    // Starts at column 8, so it leaves the transparent columns alone. Delays are in hundredths of
    // a second.
    TestGifFrame second = GifFrame(8, 0, 24, 16, 2, DISPOSE_DO_NOT, 3, 5);
    TestGifFrame blink = first;
    blink.delay = 5;
    struct Case {
        QString name;
        std::vector<TestGifFrame> frames;
        // At 100 ms a frame, 300 ms gives 3 frames, 250 ms gives 2 with the half frame dropped,
        // and 50 ms is raised to 1.
        int frameCount;
    };
    const std::vector<Case> cases{
        {"both.gif", {first, second}, 3},
        {"first.gif", {first}, 2},
        // Shorter than one frame of the video: still one frame.
        {"blink.gif", {blink}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        ASSERT_TRUE(WriteTestGif(Path(c.name), 32, 16, c.frames));
        const QString target = Path(c.name + ".qzv");
        TQzvConversion conversion;
        ASSERT_EQ(conversion.ConvertGif(Path(c.name), target), TVideoConvertResult::Ok);
        TqzZipVideo video;
        ASSERT_TRUE(video.OpenVideo(target));
        video.BuildIndex();
        EXPECT_EQ(video.Fps, 10);
        EXPECT_TRUE(video.HasAlpha);
        ASSERT_EQ(video.FrameCount, c.frameCount);
        Bitmap frame;
        ASSERT_TRUE(video.GetFrame(0, frame));
        // Column 2 lies in the transparent part and column 20 in the red one. The limits leave
        // room for lossy storage of colour and alpha.
        EXPECT_LT(PixelAt(frame, 2, 8)[3], 30);
        EXPECT_GT(PixelAt(frame, 20, 8)[3], 225);
        EXPECT_TRUE(Near(frame, 20, 8, Red, 60));
    }
}

} // namespace
