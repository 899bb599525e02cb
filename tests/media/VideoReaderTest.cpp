/*
 * Checks a reader that opens QZV, GIF and video files behind one interface and hands out pictures
 * by frame number or by time. The tests first write clips of flat, known colours, so the colour of
 * a returned picture tells which frame it came from. LastFrame ties the calls together: asking by
 * time for the frame it already names returns false, and tests that need the picture again set it
 * back to -1. The tests for video files build on the first fixture and skip themselves unless both
 * reader libraries and ffmpeg are there. LibraryFolder is shared by all readers, so it is cleared
 * after each test.
 */
#include "media/VideoReader.h"

#include "platform/Folders.h"
#include "tests/media/MediaTestPictures.h"
#include "tests/TestSupport.h"

#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <gtest/gtest.h>

namespace {

// The components stand in the order blue, green, red, which makes {0, 0, 255} red. The GIF tests
// rely on the test palette giving these colours for indices 0, 1, 2 and 4.
const Bgr Red{0, 0, 255}, Green{0, 255, 0}, Blue{255, 0, 0}, Yellow{0, 255, 255};

// Multiplies two levels of 0 to 255 and divides by 255, rounding to the nearest. 255 leaves the
// other level as it is and 0 gives 0; 100 with 64 is 6400 + 127 = 6527, which divides to 25.
int Scale(int a, int b)
{
    return (a * b + 127) / 255;
}

class VideoReaderTest : public ::testing::Test {
protected:
    void SetUp() override { dir_ = MakeTestDir("reader"); }
    // LibraryFolder belongs to the class and not to one reader. Left set, it would send the
    // readers of later tests to this test's folder. TearDown also runs after a failed ASSERT.
    void TearDown() override { TqzVideoReader::LibraryFolder.clear(); }
    QString Path(const QString& name) const { return dir_ + "/" + name; }

    // Frames of a flat colour each: frame i has blue = 20 x i.
    void WriteQzv(const QString& path, int frames, int fps)
    {
        // A failed ASSERT leaves this helper but not the test that called it, so callers still
        // check that the file opens.
        TqzZipVideo writer;
        ASSERT_TRUE(writer.CreateVideo(path, 4, 4, fps, false));
        for (int i = 0; i < frames; ++i) {
            // Steps of 20 are well beyond the tolerance of 4 used when comparing, so neighbouring
            // frames cannot be confused. Blue stays within a byte up to frame 12, at 240.
            Bitmap frame = MakeSolid(4, 4, PixelFormat::pf24bit, Bgr{20 * i, 128, 64});
            ASSERT_TRUE(writer.AddFrame(frame, 95));
        }
        ASSERT_TRUE(writer.FinishVideo(NoStop));
    }

    QString dir_;
};

TEST_F(VideoReaderTest, QzvByNumberAndTime)
{
    const QString path = Path("Clip.QZV");
    // Ten frames at 25 a second last 40 ms each, 400 ms in all. The name is in capitals to show
    // that the extension is matched without regard to case.
    WriteQzv(path, 10, 25);
    TqzVideoReader reader;
    ASSERT_TRUE(reader.Open(path));
    EXPECT_TRUE(reader.Opened);
    EXPECT_EQ(reader.VideoFileName, path);
    EXPECT_EQ(reader.TotalFrames, 10);
    EXPECT_EQ(reader.TimeLength, 400);
    EXPECT_EQ(reader.AudioTimeLength, 0);
    // -1 means that no frame has been handed out yet, so the first request by time cannot be taken
    // for a repeat.
    EXPECT_EQ(reader.LastFrame, -1);
    EXPECT_FALSE(reader.NewDecoderUsed);

    ASSERT_TRUE(reader.GetFrame(3, reader.FrameBitmap));
    EXPECT_EQ(reader.LastFrame, 3);
    EXPECT_EQ(reader.FrameBitmap.Format(), PixelFormat::pf24bit);
    EXPECT_TRUE(Near(reader.FrameBitmap, 1, 1, Bgr{60, 128, 64}, 4));

    reader.StartTime = 1000;
    Bitmap frame;
    // The time is counted from StartTime: 1070 - 1000 = 70 ms, and 70 / 40 = 1.75 gives frame 2,
    // not 1. At 1075 the position is 1.875, still frame 2, so that call reports nothing new.
    EXPECT_TRUE(reader.GetFrameByTime(1070, frame));
    EXPECT_EQ(reader.LastFrame, 2);
    EXPECT_TRUE(Near(frame, 0, 0, Bgr{40, 128, 64}, 4));
    EXPECT_FALSE(reader.GetFrameByTime(1075, frame));
    EXPECT_TRUE(reader.GetFrameByTime(500, frame)); // before the start: the first frame
    EXPECT_EQ(reader.LastFrame, 0);

    reader.SetLoop(true);
    // With SetLoop(true) a number past the end stays on the last frame, 9, whose blue is 180. With
    // SetLoop(false) it wraps: 12 - 10 = 2, whose blue is 40.
    ASSERT_TRUE(reader.GetFrame(12, frame));
    EXPECT_TRUE(Near(frame, 0, 0, Bgr{180, 128, 64}, 4));
    reader.SetLoop(false);
    ASSERT_TRUE(reader.GetFrame(12, frame));
    EXPECT_TRUE(Near(frame, 0, 0, Bgr{40, 128, 64}, 4));
    // Wrapping works past the end only; a negative number is refused.
    EXPECT_FALSE(reader.GetFrame(-1, frame));

    reader.Close();
    EXPECT_FALSE(reader.Opened);
    EXPECT_FALSE(reader.GetFrame(0, frame));
    EXPECT_FALSE(reader.GetFrameByTime(0, frame));
}

TEST_F(VideoReaderTest, GifByTime)
{
    const QString path = Path("three.gif");
    ASSERT_TRUE(WriteTestGif(path, 2, 2,
                             {GifFrame(0, 0, 2, 2, 0, DISPOSE_DO_NOT, -1, 10), GifFrame(0, 0, 2, 2, 1, DISPOSE_DO_NOT, -1, 10),
                              GifFrame(0, 0, 2, 2, 2, DISPOSE_DO_NOT, -1, 10)}));
    TqzVideoReader reader;
    ASSERT_TRUE(reader.Open(path));
    EXPECT_EQ(reader.TotalFrames, 3);
    // The three frames last 100 ms each, which puts the limits between them at 100, 200 and 300
    // ms.
    EXPECT_EQ(reader.TimeLength, 300);
    EXPECT_EQ(reader.AudioTimeLength, 0);

    struct Case {
        std::uint32_t ms;
        int frame;
        Bgr color;
    };
    // A frame keeps its closing millisecond: 100 is still frame 0 and 101 is frame 1. The same
    // holds at the end, where 300 stays on frame 2 and 301 starts over. 3101 is ten whole rounds
    // of 300 and 101 ms, so frame 1.
    for (const Case& c : {Case{0, 0, Red}, Case{101, 1, Green}, Case{100, 0, Red}, Case{200, 1, Green},
                          Case{201, 2, Blue}, Case{300, 2, Blue}, Case{301, 0, Red}, Case{3101, 1, Green}}) {
        // Without this, 201 followed by 300 would ask twice for frame 2 and the second call would
        // return false. The last check in the loop tests that very behaviour.
        reader.LastFrame = -1;
        Bitmap frame;
        ASSERT_TRUE(reader.GetFrameByTime(c.ms, frame)) << c.ms;
        EXPECT_EQ(reader.LastFrame, c.frame) << c.ms;
        EXPECT_EQ(frame.Format(), PixelFormat::pf24bit);
        EXPECT_TRUE(Near(frame, 1, 1, c.color, 0)) << c.ms;
        EXPECT_FALSE(reader.GetFrameByTime(c.ms, frame)) << c.ms; // the same frame again
    }

    Bitmap frame;
    // GIF frames wrap by number without any call to SetLoop.
    ASSERT_TRUE(reader.GetFrame(3, frame)); // the frame count wraps to frame 0
    EXPECT_EQ(reader.LastFrame, 0);
    EXPECT_TRUE(Near(frame, 0, 0, Red, 0));
}

TEST_F(VideoReaderTest, StillGif)
{
    const QString path = Path("still.gif");
    // One frame with palette index 4 throughout, index 3 named as transparent, and no delay. The
    // reader still reports a length of 10 ms, so the length is never 0 here.
    TestGifFrame only = GifFrame(0, 0, 2, 2, 4, DISPOSE_DO_NOT, 3, 0);
    // Pixel 1 is (1, 0) in the 2 x 2 picture, the one place that must come out transparent.
    only.pixels[1] = 3;
    ASSERT_TRUE(WriteTestGif(path, 2, 2, {only}));
    TqzVideoReader reader;
    ASSERT_TRUE(reader.Open(path));
    EXPECT_EQ(reader.TotalFrames, 1);
    EXPECT_EQ(reader.TimeLength, 10);
    Bitmap frame;
    ASSERT_TRUE(reader.GetFrameByTime(0, frame));
    // A transparent pixel makes the picture 32 bits wide. Byte 3 of a pixel is its alpha, which is
    // read below, so the format has to be certain first.
    ASSERT_EQ(frame.Format(), PixelFormat::pf32bit);
    EXPECT_EQ(PixelAt(frame, 1, 0)[3], 0);
    EXPECT_EQ(PixelAt(frame, 0, 0)[3], 255);
    EXPECT_TRUE(Near(frame, 0, 1, Yellow, 0));
    // The times run up to the largest 32-bit value, which a signed calculation would turn
    // negative.
    for (std::uint32_t ms : {5u, 11u, 5000000u, 4294967295u})
        EXPECT_FALSE(reader.GetFrameByTime(ms, frame)) << ms; // always the one frame
    EXPECT_EQ(reader.LastFrame, 0);
}

TEST_F(VideoReaderTest, OpacityAndMask)
{
    const QString qzv = Path("flat.qzv");
    WriteQzv(qzv, 2, 10);
    const QString gif = Path("alpha.gif");
    TestGifFrame keyed = GifFrame(0, 0, 4, 4, 0, DISPOSE_DO_NOT, 3);
    keyed.pixels[0] = 3; // (0, 0) transparent
    ASSERT_TRUE(WriteTestGif(gif, 4, 4, {keyed}));

    // The mask is smaller than the 4 x 4 pictures on purpose, so that the result also shows how it
    // is laid over them.
    Bitmap mask(2, 2, PixelFormat::pf8bit);
    mask.ScanLine(0)[0] = 0;
    mask.ScanLine(0)[1] = 64;
    mask.ScanLine(1)[0] = 128;
    mask.ScanLine(1)[1] = 255;
    // The mask repeats across the picture: the pixel at (3, 2) takes the mask's (1, 0), which is
    // 64.
    auto level = [&](int x, int y) { return mask.ScanLine(y % 2)[x % 2]; };

    struct Case {
        const char* what;
        bool useGif, maskEnabled;
        int opacity;
    };
    for (const Case& c : {Case{"opacity on 24 bits", false, false, 128}, Case{"opacity on 32 bits", true, false, 128},
                          Case{"mask on 24 bits", false, true, 255}, Case{"mask on 32 bits", true, true, 255},
                          Case{"mask and opacity on 24 bits", false, true, 100},
                          Case{"mask and opacity on 32 bits", true, true, 100}, Case{"neither", false, false, 255}}) {
        TqzVideoReader reader;
        reader.Mask = mask;
        reader.MaskEnabled = c.maskEnabled;
        reader.Opacity = static_cast<std::uint8_t>(c.opacity);
        ASSERT_TRUE(reader.Open(c.useGif ? gif : qzv));
        Bitmap frame;
        ASSERT_TRUE(reader.GetFrame(0, frame)) << c.what;
        // With nothing to apply, the QZV picture must stay at 24 bits and not gain an alpha
        // channel of 255.
        if (!c.maskEnabled && c.opacity == 255) {
            EXPECT_EQ(frame.Format(), PixelFormat::pf24bit) << c.what;
            continue;
        }
        ASSERT_EQ(frame.Format(), PixelFormat::pf32bit) << c.what;
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x) {
                // -1 marks a picture that brings no alpha of its own. The GIF brings 0 at its
                // transparent corner and 255 elsewhere.
                const int source = c.useGif ? (x == 0 && y == 0 ? 0 : 255) : -1;
                // The picture's alpha is scaled by the mask first and the result by the opacity,
                // with rounding at each step, so the order matters for exact equality. For a GIF
                // pixel under mask 64 at opacity 100, 255 and 64 give 64, then 100 and 64 give 25.
                // A pixel that was transparent stays at 0 whatever the mask and opacity are.
                int expected;
                if (!c.maskEnabled)
                    expected = source < 0 ? c.opacity : Scale(c.opacity, source);
                else if (c.opacity == 255)
                    expected = source < 0 ? level(x, y) : Scale(source, level(x, y));
                else
                    expected = Scale(c.opacity, source < 0 ? level(x, y) : Scale(source, level(x, y)));
                EXPECT_EQ(PixelAt(frame, x, y)[3], expected) << c.what << " at " << x << "," << y;
            }
        // By time too.
        reader.LastFrame = -1;
        // GetFrame(0) had left LastFrame at 0, so without the reset above this call would see the
        // same frame again and return false.
        ASSERT_TRUE(reader.GetFrameByTime(0, frame));
        EXPECT_EQ(frame.Format(), PixelFormat::pf32bit) << c.what;
    }

    // A mask of another format is read as grey; an empty one changes nothing.
    TqzVideoReader reader;
    reader.Mask = MakeSolid(3, 3, PixelFormat::pf24bit, Bgr{90, 90, 90});
    reader.MaskEnabled = true;
    ASSERT_TRUE(reader.Open(qzv));
    Bitmap frame;
    ASSERT_TRUE(reader.GetFrame(1, frame));
    ASSERT_EQ(frame.Format(), PixelFormat::pf32bit);
    // Opacity is left at its default, so the alpha is the mask's grey level itself, 90, with
    // nothing scaled away.
    EXPECT_EQ(PixelAt(frame, 3, 3)[3], 90);
    reader.Mask = Bitmap();
    // MaskEnabled is still true here; the empty mask alone brings the picture back to 24 bits.
    ASSERT_TRUE(reader.GetFrame(1, frame));
    EXPECT_EQ(frame.Format(), PixelFormat::pf24bit);
}

TEST_F(VideoReaderTest, FilesThatDoNotOpen)
{
    const QString good = Path("good.qzv");
    WriteQzv(good, 2, 10);
    ASSERT_TRUE(WriteTestFile(Path("bad.gif"), "GIF89a and nothing more"));
    ASSERT_TRUE(WriteTestFile(Path("bad.qzv"), "VQ"));
    ASSERT_TRUE(WriteTestFile(Path("clip.txt"), "text"));
    ASSERT_TRUE(WriteTestFile(Path("noextension"), "text"));
    TqzVideoReader reader;
    for (const char* name : {"bad.gif", "bad.qzv", "missing.qzv", "missing.gif", "clip.txt", "noextension", "good.qzv.bak"}) {
        // Opening a good file first makes each failure start from an open reader. A failed Open
        // must not leave the earlier file in use, so Opened, the length and the frames are all
        // checked.
        ASSERT_TRUE(reader.Open(good));
        EXPECT_FALSE(reader.Open(Path(name))) << name;
        EXPECT_FALSE(reader.Opened) << name;
        EXPECT_EQ(reader.TimeLength, 0) << name;
        Bitmap frame;
        EXPECT_FALSE(reader.GetFrame(0, frame)) << name;
    }
}

// ---- Video files through the video reader libraries ---------------------------

// Without the first library build in the folder no video file opens, and a
// library that does not load or lacks its exports is refused without harm.
TEST_F(VideoReaderTest, LibraryFolderChecks)
{
    const QString video = Path("clip.mp4");
    // The contents do not matter: no library can be loaded in this test, so Open has to fail
    // before a decoder sees them.
    ASSERT_TRUE(WriteTestFile(video, "not looked at"));
    const QString libs = MakeTestDir("libs");
    TqzVideoReader::LibraryFolder = libs;
    TqzVideoReader reader;
    EXPECT_FALSE(reader.Open(video)); // no library at all
    EXPECT_FALSE(reader.Open(Path("clip.flv")));

    // Files with the right names but no library inside pass a test for existence and must then
    // fail to load.
    ASSERT_TRUE(WriteTestFile(libs + "/libqzVR.so", "not a shared library"));
    ASSERT_TRUE(WriteTestFile(libs + "/libqzVR1.so", "not a shared library"));
    EXPECT_FALSE(reader.Open(video));
    EXPECT_FALSE(reader.Open(Path("clip.mkv")));

    // A real shared library without the exports.
    QString other;
    // zlib stands in for a library that loads well but has none of the reader's functions. Where
    // none of these paths exists, this part is left out and the rest still counts.
    for (const char* candidate : {"/lib/x86_64-linux-gnu/libz.so.1", "/usr/lib/x86_64-linux-gnu/libz.so.1",
                                  "/lib64/libz.so.1", "/usr/lib/libz.so.1"})
        if (QFileInfo::exists(candidate)) {
            other = candidate;
            break;
        }
    if (!other.isEmpty()) {
        // A link cannot be made over a file that exists, so the text files have to go first.
        QFile::remove(libs + "/libqzVR.so");
        QFile::remove(libs + "/libqzVR1.so");
        ASSERT_TRUE(QFile::link(other, libs + "/libqzVR.so"));
        ASSERT_TRUE(QFile::link(other, libs + "/libqzVR1.so"));
        EXPECT_FALSE(reader.Open(video));
        EXPECT_FALSE(reader.Open(Path("clip.f4v")));
    }
    EXPECT_FALSE(reader.Opened);
}

class VideoLibraryTest : public VideoReaderTest {
protected:
    // The base SetUp comes first because it makes dir_, which Path uses. A skip here keeps the
    // test body from running. The folder is joined to the names without a separator, so
    // ProgramFolder must end in one.
    void SetUp() override
    {
        VideoReaderTest::SetUp();
        programFolder_ = ProgramFolder();
        if (!QFileInfo::exists(programFolder_ + "libqzVR.so") || !QFileInfo::exists(programFolder_ + "libqzVR1.so"))
            GTEST_SKIP() << "the video reader libraries are not beside the test program";
        if (QStandardPaths::findExecutable("ffmpeg").isEmpty())
            GTEST_SKIP() << "no ffmpeg program to make test videos";
    }

    // A one-second red video of 10 frames of 32 x 32.
    bool MakeVideo(const QString& path, const QStringList& codec)
    {
        QStringList args{"-v", "error", "-y", "-f", "lavfi", "-i", "color=c=red:s=32x32:r=10:d=1"};
        // ffmpeg applies options to the file named after them, so the codec options must stand
        // between the input and the output path.
        args << codec << path;
        // The exit code and the file are both checked, so a test never goes on without a video.
        return RunProgram("ffmpeg", args) == 0 && QFileInfo::exists(path);
    }

    QString programFolder_;
};

TEST_F(VideoLibraryTest, VideoFileFramesAreCopiedOut)
{
    const QString path = Path("clip.avi");
    ASSERT_TRUE(MakeVideo(path, {"-c:v", "mpeg4", "-pix_fmt", "yuv420p"}));
    Bitmap frame;
    {
        TqzVideoReader reader;
        ASSERT_TRUE(reader.Open(path));
        EXPECT_FALSE(reader.NewDecoderUsed);
        EXPECT_GT(reader.TotalFrames, 5);
        // Ten frames at 10 a second make 1000 ms; the margin of 150 ms allows for one frame more
        // or less in what the file reports.
        EXPECT_NEAR(reader.TimeLength, 1000, 150);
        EXPECT_EQ(reader.AudioTimeLength, 0);
        EXPECT_EQ(reader.LastFrame, -1);
        ASSERT_TRUE(reader.GetFrame(2, frame));
        EXPECT_EQ(reader.LastFrame, 2);
        EXPECT_TRUE(reader.GetFrameByTime(500, frame));
        // A frame lasts 100 ms, so 510 ms falls on the same frame as 500 ms and nothing new is
        // returned.
        EXPECT_FALSE(reader.GetFrameByTime(510, frame));
        // Opacity is read for each picture, so it can change while the file stays open. Setting it
        // back to 255 brings the next picture back to 24 bits.
        reader.Opacity = 128;
        ASSERT_TRUE(reader.GetFrame(0, frame));
        ASSERT_EQ(frame.Format(), PixelFormat::pf32bit);
        EXPECT_EQ(PixelAt(frame, 5, 5)[3], 128);
        reader.Opacity = 255;
        ASSERT_TRUE(reader.GetFrame(1, frame));
    }
    // The picture is ours: it stays after the library has let the file go.
    ASSERT_EQ(frame.Format(), PixelFormat::pf24bit);
    ASSERT_EQ(frame.Width(), 32);
    ASSERT_EQ(frame.Height(), 32);
    // The margin is wider than for QZV pictures because red passes through a lossy codec and a
    // change of colour space.
    EXPECT_TRUE(Near(frame, 16, 16, Red, 24));
}

TEST_F(VideoLibraryTest, FilesGoToTheirBuild)
{
    struct Case {
        const char* name;
        QStringList codec;
        bool secondBuild;
    };
    // Which build is used depends on the kind of file: MP4 with this codec opens in the first, FLV
    // and MKV in the second. The capital letters in upper.MP4 check that case is ignored.
    const Case cases[] = {
        {"upper.MP4", {"-c:v", "mpeg4", "-pix_fmt", "yuv420p", "-f", "mp4"}, false},
        {"flash.flv", {"-c:v", "flv"}, true},
        {"matroska.mkv", {"-c:v", "mpeg4", "-pix_fmt", "yuv420p"}, true},
    };
    for (const Case& c : cases) {
        const QString path = Path(c.name);
        ASSERT_TRUE(MakeVideo(path, c.codec)) << c.name;
        TqzVideoReader reader;
        ASSERT_TRUE(reader.Open(path)) << c.name;
        EXPECT_EQ(reader.NewDecoderUsed, c.secondBuild) << c.name;
        Bitmap frame;
        ASSERT_TRUE(reader.GetFrame(0, frame)) << c.name;
        EXPECT_TRUE(Near(frame, 16, 16, Red, 24)) << c.name;
    }
}

// The first build leaves H.264 to the second one: such a file opens there.
TEST_F(VideoLibraryTest, RefusedByTheFirstBuildOpensInTheSecond)
{
    const QString path = Path("h264.mp4");
    // An ffmpeg program may be built without libx264, so failing to make the file skips the test
    // and does not fail it.
    if (!MakeVideo(path, {"-c:v", "libx264", "-pix_fmt", "yuv420p"}))
        GTEST_SKIP() << "ffmpeg cannot write H.264 here";
    TqzVideoReader reader;
    ASSERT_TRUE(reader.Open(path));
    // MP4 files that the first build can read stay with it, as the test above shows; this flag
    // proves that the second one took over.
    EXPECT_TRUE(reader.NewDecoderUsed);
    Bitmap frame;
    ASSERT_TRUE(reader.GetFrame(3, frame));
    EXPECT_TRUE(Near(frame, 16, 16, Red, 24));
}

TEST_F(VideoLibraryTest, SecondBuildAloneIsNotEnough)
{
    const QString path = Path("flash.flv");
    ASSERT_TRUE(MakeVideo(path, {"-c:v", "flv"}));
    const QString libs = MakeTestDir("libs");
    ASSERT_TRUE(QFile::link(programFolder_ + "libqzVR1.so", libs + "/libqzVR1.so"));
    TqzVideoReader::LibraryFolder = libs;
    TqzVideoReader reader;
    // An FLV file is decoded by the second build, and yet it must not open while the first library
    // is absent from the folder.
    EXPECT_FALSE(reader.Open(path));
    ASSERT_TRUE(QFile::link(programFolder_ + "libqzVR.so", libs + "/libqzVR.so"));
    // The same reader succeeds as soon as the first library is there, so the earlier refusal is
    // not remembered.
    EXPECT_TRUE(reader.Open(path));
    EXPECT_TRUE(reader.NewDecoderUsed);
}

// Each open file has its own slot; a closed reader gives its slot back.
TEST_F(VideoLibraryTest, ManyReadersAtOnce)
{
    const QString a = Path("a.avi"), b = Path("b.avi");
    ASSERT_TRUE(MakeVideo(a, {"-c:v", "mpeg4", "-pix_fmt", "yuv420p"}));
    // The negated copy has a different colour, so a reader that picks up another reader's picture
    // is noticed.
    ASSERT_TRUE(MakeVideo(b, {"-c:v", "mpeg4", "-pix_fmt", "yuv420p", "-vf", "negate"}));
    // Held by pointer so that it can be destroyed in the middle of the test, while the second
    // reader is still open.
    auto first = std::make_unique<TqzVideoReader>();
    TqzVideoReader second, third;
    ASSERT_TRUE(first->Open(a));
    ASSERT_TRUE(second.Open(b));
    first.reset();
    // Opened after the first reader is gone, so it may take over the freed slot. The second reader
    // must still return its own file's frames.
    ASSERT_TRUE(third.Open(a));
    Bitmap frame;
    ASSERT_TRUE(second.GetFrame(1, frame));
    EXPECT_TRUE(Near(frame, 16, 16, Bgr{255, 255, 0}, 24)); // negated red
    ASSERT_TRUE(third.GetFrame(1, frame));
    EXPECT_TRUE(Near(frame, 16, 16, Red, 24));
    // Reopening on an open reader closes the old file first.
    ASSERT_TRUE(second.Open(a));
    ASSERT_TRUE(second.GetFrame(0, frame));
    EXPECT_TRUE(Near(frame, 16, 16, Red, 24));
}

} // namespace
