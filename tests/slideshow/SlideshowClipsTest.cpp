// Opening clips of slideshow videos: the picker's display times, GIF frame
// sheets, the video clip reader, and clip frames composed onto video frames.
#include "slideshow/SlideshowClips.h"
#include "tests/media/VideoMusicTestSupport.h"

#include "platform/Folders.h"

#include <QImage>

#include <vector>

namespace {

// Pure green for the background of composed frames. The test clips are red or blue, so a pixel
// near green can only be background.
constexpr TColor Green = RgbColor(0, 255, 0);

// A GIF of red frames followed by blue frames, 16 x 12, at the given rate.
bool MakeRedBlueGif(const QString& file, double redSeconds, double blueSeconds, int rate = 10)
{
    // The source yields rate times seconds frames: 0.4 s at 10 gives 4 red frames, each lasting
    // 100 ms. The tests below count on these numbers.
    const QString red = QString("color=c=red:s=16x12:r=%1:d=%2").arg(rate).arg(redSeconds);
    const QString blue = QString("color=c=blue:s=16x12:r=%1:d=%2").arg(rate).arg(blueSeconds);
    // The concat filter plays its two inputs one after the other, so the blue frames start right
    // after the last red one.
    return MakeWithFFmpeg({"-f", "lavfi", "-i", red, "-f", "lavfi", "-i", blue, "-filter_complex",
                           "[0][1]concat=n=2:v=1"},
                          file);
}

// The video clip tests skip when this library is absent, so a build without it does not count as
// failing.
bool HaveVideoLibraries()
{
    return QFileInfo::exists(ProgramFolder() + "libqzVR.so");
}

// The colour at (x, y) as r, g, b.
std::tuple<int, int, int> At(const Bitmap& bmp, int x, int y)
{
    // The bytes of a pixel lie as blue, green, red, so they are turned round here. Nothing checks
    // x and y: callers must stay inside the picture.
    const std::uint8_t* p = bmp.ScanLine(y) + std::size_t(x) * bmp.BytesPerPixel();
    return {p[2], p[1], p[0]};
}

// Each channel may be off by the tolerance, because GIF palettes, JPEG and MPEG-4 shift colours
// slightly. A tolerance of 0 asks for the exact colour.
bool IsNear(const Bitmap& bmp, int x, int y, int r, int g, int b, int tolerance = 40)
{
    const auto [pr, pg, pb] = At(bmp, x, y);
    return std::abs(pr - r) <= tolerance && std::abs(pg - g) <= tolerance && std::abs(pb - b) <= tolerance;
}

} // namespace

TEST(SlideshowClips, DisplayTimeTexts)
{
    // Zero seconds and "Auto" stand for each other; text without a number, even empty text, also
    // reads as 0.
    EXPECT_EQ(ClipDisplayTimeText(0), "Auto");
    EXPECT_EQ(ClipDisplayTimeText(5), "5 s");
    EXPECT_EQ(ClipDisplayTimeValue("5 s"), 5);
    EXPECT_EQ(ClipDisplayTimeValue("120 s"), 120);
    EXPECT_EQ(ClipDisplayTimeValue("Auto"), 0);
    EXPECT_EQ(ClipDisplayTimeValue(""), 0);
}

TEST(SlideshowClips, DefaultDisplayTimes)
{
    REQUIRE_FFMPEG();
    const QString dir = MakeTestDir("picker");
    ASSERT_TRUE(QImage(8, 8, QImage::Format_RGB32).save(dir + "/still.JPG", "JPG"));
    ASSERT_TRUE(MakeWithFFmpeg({"-f", "lavfi", "-i", "color=c=red:s=8x8:r=10:d=3"}, dir + "/thirty.gif"));
    ASSERT_TRUE(MakeWithFFmpeg({"-f", "lavfi", "-i", "color=c=red:s=8x8", "-frames:v", "1"}, dir + "/one.gif"));
    ASSERT_TRUE(MakeWithFFmpeg({"-f", "lavfi", "-i", "color=c=red:s=8x8:r=10:d=0.5"}, dir + "/half.gif"));
    struct Case {
        const char* file;
        bool taken;
        const char* text;
    };
    // Only the still and the three GIFs exist on disk; the films get "Auto" and the text file is
    // refused by name alone. A GIF of one frame counts as a still and gets 5 s, thirty frames of
    // 100 ms give 3 s, and half a second comes out as 1 s. The capital letters in JPG and MPEG
    // check that case does not matter.
    for (const Case& c : {Case{"still.JPG", true, "5 s"}, {"one.gif", true, "5 s"}, {"thirty.gif", true, "3 s"},
                          {"half.gif", true, "1 s"}, {"film.avi", true, "Auto"}, {"film.MPEG", true, "Auto"},
                          {"movie.swf", true, "Auto"}, {"clip.mp4", true, "Auto"}, {"notes.txt", false, ""}}) {
        QString text;
        EXPECT_EQ(ClipDefaultDisplayTime(dir + "/" + c.file, text), c.taken) << c.file;
        if (c.taken) {
            EXPECT_EQ(text, c.text) << c.file;
        }
    }
}

TEST(SlideshowClips, SheetRows)
{
    struct Case {
        int frames, rows;
    };
    // In these cases the rows are the largest divisor of the frame count that is not above 6, so
    // the sheet has no empty cells: 14 gives 2 rows of 7, while 7 stays in one row. No frames
    // still give 1 row.
    for (const Case& c : {Case{7, 1}, {8, 4}, {10, 5}, {14, 2}, {12, 6}, {9, 3}, {25, 5}, {1, 1}, {2, 2}, {0, 1}})
        EXPECT_EQ(GifSheetRows(c.frames), c.rows) << c.frames;
}

// Eight frames make 4 rows of 2; every frame lies in its rectangle, row by row.
TEST(SlideshowClips, GifFrameSheet)
{
    REQUIRE_FFMPEG();
    const QString dir = MakeTestDir("sheet");
    ASSERT_TRUE(MakeRedBlueGif(dir + "/rb.gif", 0.4, 0.4));
    TqzGifFrames gif;
    ASSERT_TRUE(gif.LoadFromFile(dir + "/rb.gif"));
    ASSERT_EQ(gif.FrameCount, 8);
    Bitmap sheet;
    TGifBmpRcd rcd;
    ASSERT_TRUE(MakeGifFrameSheet(gif, sheet, rcd, static_cast<int>(Green)));
    EXPECT_EQ(sheet.Format(), PixelFormat::pf24bit);
    // Two columns of 16 make 32 and four rows of 12 make 48. Frame 7 is therefore in row 3, column
    // 1, at (16, 36).
    EXPECT_EQ(sheet.Width(), 32);
    EXPECT_EQ(sheet.Height(), 48);
    ASSERT_EQ(rcd.FrameCount, 8);
    ASSERT_EQ(rcd.Rects.size(), 8u);
    EXPECT_EQ(rcd.Rects[0], QRect(0, 0, 16, 12));
    EXPECT_EQ(rcd.Rects[1], QRect(16, 0, 16, 12));
    EXPECT_EQ(rcd.Rects[2], QRect(0, 12, 16, 12));
    EXPECT_EQ(rcd.Rects[7], QRect(16, 36, 16, 12));
    for (int k = 0; k < 8; ++k) {
        EXPECT_EQ(rcd.Delays[k], 100) << k;
        const QPoint c = rcd.Rects[k].center();
        // The centre of each rectangle shows that the pixels were drawn in frame order: 0 to 3 are
        // red, 4 to 7 blue.
        EXPECT_TRUE(k < 4 ? IsNear(sheet, c.x(), c.y(), 255, 0, 0) : IsNear(sheet, c.x(), c.y(), 0, 0, 255)) << k;
    }
    // A failed call also clears the results of the earlier one, so the old sheet and rectangles
    // cannot be taken for new ones.
    TqzGifFrames empty;
    EXPECT_FALSE(MakeGifFrameSheet(empty, sheet, rcd, -1));
    EXPECT_EQ(rcd.FrameCount, 0);
    EXPECT_TRUE(sheet.IsEmpty());
}

TEST(SlideshowClips, PlacesAndCounts)
{
    // A GIF that fits keeps its size and is only centred: (64 - 16) / 2 = 24 and (48 - 12) / 2 =
    // 18. A larger one is shrunk in proportion: 200 x 100 becomes 64 x 32 with 8 rows free above.
    // A size of zero gives the whole frame.
    EXPECT_EQ(GifClipRect(16, 12, 64, 48), QRect(24, 18, 16, 12));
    EXPECT_EQ(GifClipRect(200, 100, 64, 48), QRect(0, 8, 64, 32));
    EXPECT_EQ(GifClipRect(100, 200, 64, 48), QRect(20, 0, 24, 48));
    EXPECT_EQ(GifClipRect(64, 48, 64, 48), QRect(0, 0, 64, 48));
    EXPECT_EQ(GifClipRect(0, 0, 64, 48), QRect(0, 0, 64, 48));

    // Unlike GifClipRect, this also enlarges: 32 x 16 grows to 64 x 32.
    EXPECT_EQ(FitClipSize(32, 16, 64, 48), QSize(64, 32));
    EXPECT_EQ(FitClipSize(16, 32, 64, 48), QSize(24, 48));
    EXPECT_EQ(FitClipSize(640, 480, 64, 48), QSize(64, 48));
    // In proportion the height would be 0.064, so it is held at 1 to keep the picture from
    // vanishing.
    EXPECT_EQ(FitClipSize(1000, 1, 64, 48), QSize(64, 1));
    EXPECT_EQ(FitClipSize(0, 5, 64, 48), QSize(64, 48));

    struct Repeat {
        int durationMs, fps, count;
    };
    // At 25 fps a video frame lasts 40 ms, so 100 ms is 2.5 of them and becomes 3. The count never
    // drops below 1, even for a zero or negative duration or no frame rate, so no clip frame is
    // lost.
    for (const Repeat& r : {Repeat{100, 25, 3}, {40, 25, 1}, {10, 25, 1}, {0, 25, 1}, {100, 0, 1}, {1000, 30, 30},
                            {-5, 25, 1}})
        EXPECT_EQ(ClipRepeatCount(r.durationMs, r.fps), r.count) << r.durationMs << " at " << r.fps;
}

// A GIF frame shows until its delay has passed, at most one step a video
// frame; a clip longer than the GIF holds its last frame.
TEST(SlideshowClips, GifClock)
{
    TGifBmpRcd rcd;
    rcd.FrameCount = 3;
    rcd.Delays = {100, 100, 100};
    TGifClipClock clock(rcd);
    std::vector<int> frames;
    for (int l = 1; l <= 9; ++l)
        frames.push_back(clock.Advance(l, 10));
    // Video frame l stands at l x 100 ms, and a delay must be exceeded, not just reached. At l = 1
    // exactly 100 ms have passed and frame 0 stays; l = 2 moves on to frame 1, which then lasts
    // until l = 4.
    EXPECT_EQ(frames, (std::vector<int>{0, 1, 1, 2, 2, 2, 2, 2, 2}));

    rcd.Delays = {20, 20, 20};  // shorter than a video frame
    TGifClipClock fast(rcd);
    frames.clear();
    for (int l = 1; l <= 4; ++l)
        frames.push_back(fast.Advance(l, 10));
    // Five delays of 20 ms fit into one video frame, yet each call moves one step only. Frame 0 is
    // already over at the first call.
    EXPECT_EQ(frames, (std::vector<int>{1, 2, 2, 2}));

    TGifBmpRcd none;
    TGifClipClock empty(none);
    EXPECT_EQ(empty.Advance(5, 25), 0);
    EXPECT_EQ(TGifClipClock(rcd).Advance(5, 0), 0);
}

TEST(SlideshowClips, GifClipFrames)
{
    REQUIRE_FFMPEG();
    const QString dir = MakeTestDir("gifclip");
    ASSERT_TRUE(MakeRedBlueGif(dir + "/rb.gif", 0.4, 0.4));
    TClipVideoSettings settings;
    settings.SpinEdit3 = 64;
    settings.SpinEdit4 = 48;
    settings.SpinEdit5 = 10;
    settings.CorBox = Green;
    std::vector<Bitmap> frames;
    int lastPosition = -1, maximum = -1;
    ASSERT_TRUE(RenderGifClip(
        dir + "/rb.gif", 2, settings,
        [&](Bitmap& frame) {
            // The sink gets the frame by reference, so a copy is kept for the checks after
            // rendering.
            frames.push_back(frame);
            return true;
        },
        [&](int position, int max) {
            lastPosition = position;
            maximum = max;
        }));
    ASSERT_EQ(frames.size(), 20u);
    // Progress counts video frames here: 2 s at 10 fps make 20.
    EXPECT_EQ(lastPosition, 20);
    EXPECT_EQ(maximum, 20);
    for (std::size_t l = 0; l < frames.size(); ++l) {
        SCOPED_TRACE(l + 1);
        const Bitmap& f = frames[l];
        ASSERT_EQ(f.Width(), 64);
        ASSERT_EQ(f.Height(), 48);
        EXPECT_TRUE(IsNear(f, 2, 2, 0, 255, 0));
        // GIF frames 0..3 red, 4..7 blue, two video frames each, then the
        // last (blue) frame held to the end of the 2 s.
        const bool red = l + 1 <= 7;
        // Frame 0 shows for one video frame only and frames 1 to 3 for two each, so red ends at 1
        // + 3 x 2 = 7.
        EXPECT_TRUE(red ? IsNear(f, 32, 24, 255, 0, 0) : IsNear(f, 32, 24, 0, 0, 255));
        // The 16 pixel wide GIF starts at column (64 - 16) / 2 = 24, so column 23 is the last of
        // the background.
        EXPECT_TRUE(IsNear(f, 23, 24, 0, 255, 0));
        EXPECT_FALSE(IsNear(f, 24, 24, 0, 255, 0));
    }

    // "Auto" (0 seconds) writes nothing; a sink that stops ends the clip.
    int count = 0;
    ASSERT_TRUE(RenderGifClip(dir + "/rb.gif", 0, settings, [&](Bitmap&) { return ++count, true; }));
    EXPECT_EQ(count, 0);
    // The count is still 0 from the call before. The sink refuses the third frame, and rendering
    // stops there and returns false.
    EXPECT_FALSE(RenderGifClip(dir + "/rb.gif", 5, settings, [&](Bitmap&) { return ++count < 3; }));
    EXPECT_EQ(count, 3);
    EXPECT_FALSE(RenderGifClip(dir + "/missing.gif", 2, settings, [&](Bitmap&) { return true; }));
    settings.SpinEdit5 = 0;
    EXPECT_FALSE(RenderGifClip(dir + "/rb.gif", 2, settings, [&](Bitmap&) { return true; }));
}

TEST(SlideshowClips, VideoClipReader)
{
    REQUIRE_FFMPEG();
    if (!HaveVideoLibraries())
        GTEST_SKIP() << "the video reader libraries are not beside the test program";
    const QString dir = MakeTestDir("avireader");
    ASSERT_TRUE(MakeWithFFmpeg({"-f", "lavfi", "-i", "color=c=red:s=32x16:r=10:d=1", "-c:v", "mpeg4"},
                               dir + "/clip.avi"));
    TqzAVIReader reader;
    ASSERT_TRUE(reader.Open(dir + "/clip.avi")) << reader.LastError.toStdString();
    // The frames the reader library hands out (it leaves out the last one).
    EXPECT_GE(reader.FrameCount, 9);
    EXPECT_LE(reader.FrameCount, 10);
    EXPECT_EQ(reader.FrameDurationMs, 100);
    Bitmap frame;
    ASSERT_TRUE(reader.GetFrame(reader.FrameCount - 1, frame));
    EXPECT_EQ(frame.Format(), PixelFormat::pf24bit);
    EXPECT_EQ(frame.Width(), 32);
    EXPECT_TRUE(IsNear(frame, 16, 8, 255, 0, 0));
    // Frames count from 0, so FrameCount itself is the first index out of range. The message names
    // the index asked for.
    EXPECT_FALSE(reader.GetFrame(reader.FrameCount, frame));
    EXPECT_EQ(reader.LastError.toStdString(),
              QStringLiteral("frame %1 of this AVI video cannot be decoded").arg(reader.FrameCount).toStdString());
    EXPECT_FALSE(reader.GetFrame(-1, frame));
    reader.Close();
    EXPECT_FALSE(reader.GetFrame(0, frame));

    // Why a file does not open, said as its kind: in English, naming the
    // kind its name gives.
    ASSERT_TRUE(WriteTestFile(dir + "/text.mp4", "This is a text file.\n"));
    ASSERT_TRUE(MakeWithFFmpeg({"-f", "lavfi", "-i", "sine=duration=1"}, dir + "/sound.wmv"));
    struct Case { const char* file; const char* reason; };
    for (const Case& c : {Case{"missing.avi", "the file does not exist"},
                          {"text.mp4", "its content is not MP4 video"},
                          {"sound.wmv", "this WMV file holds no video pictures"}}) {
        // The same reader is used for all three files, so each failure must set its own reason and
        // leave the frame count at 0.
        EXPECT_FALSE(reader.Open(dir + "/" + c.file)) << c.file;
        EXPECT_EQ(reader.LastError.toStdString(), c.reason) << c.file;
        EXPECT_EQ(reader.FrameCount, 0);
    }
}

// Every clip frame is fitted, centred on the background and written as often
// as it lasts in video frames.
TEST(SlideshowClips, VideoClipFrames)
{
    REQUIRE_FFMPEG();
    if (!HaveVideoLibraries())
        GTEST_SKIP() << "the video reader libraries are not beside the test program";
    const QString dir = MakeTestDir("aviclip");
    ASSERT_TRUE(MakeWithFFmpeg({"-f", "lavfi", "-i", "color=c=red:s=32x16:r=10:d=1", "-c:v", "mpeg4"},
                               dir + "/clip.avi"));
    TClipVideoSettings settings;
    settings.SpinEdit3 = 64;
    settings.SpinEdit4 = 48;
    settings.SpinEdit5 = 25;
    settings.CorBox = Green;
    // The reader may leave out the last frame, so the expected totals come from its own count and
    // not from the 10 frames encoded.
    TqzAVIReader probe;
    ASSERT_TRUE(probe.Open(dir + "/clip.avi"));
    const int clipFrames = probe.FrameCount;
    probe.Close();
    // The setting must change neither the placing nor the number of frames.
    for (int quality : {0, 1, 2}) {
        SCOPED_TRACE(quality);
        settings.Cb9 = quality;
        int count = 0, position = -1, maximum = -1;
        QString error;
        ASSERT_TRUE(RenderAviClip(
            dir + "/clip.avi", settings,
            [&](Bitmap& f) {
                ++count;
                EXPECT_EQ(f.Width(), 64);
                // The 32 x 16 clip grows to 64 x 32 and covers rows 8 to 39 over the full width.
                // Rows 3 and 44 are thus background, and column 1 is already red.
                EXPECT_TRUE(IsNear(f, 32, 3, 0, 255, 0));   // above the fitted 64 x 32
                EXPECT_TRUE(IsNear(f, 32, 24, 255, 0, 0));
                EXPECT_TRUE(IsNear(f, 1, 24, 255, 0, 0));
                EXPECT_TRUE(IsNear(f, 32, 44, 0, 255, 0));  // below it
                return true;
            },
            [&](int p, int m) {
                position = p;
                maximum = m;
            },
            error));
        EXPECT_EQ(count, 3 * clipFrames);  // frames of 100 ms, 3 video frames each at 25 fps
        // Progress counts clip frames here, not the video frames written, so it ends at a third of
        // the sink's count.
        EXPECT_EQ(position, clipFrames);
        EXPECT_EQ(maximum, clipFrames);
    }
    QString error;
    // An empty progress callback is accepted. The error text puts the reader's reason after the
    // file name.
    EXPECT_FALSE(RenderAviClip(dir + "/missing.avi", settings, [](Bitmap&) { return true; }, {}, error));
    EXPECT_EQ(error.toStdString(),
              "Loading animation titles missing.avi Failed! \r\nError message:the file does not exist");
}

TEST(SlideshowClips, StillPictures)
{
    const QString dir = MakeTestDir("still");
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(QColor(255, 0, 0));
    ASSERT_TRUE(image.save(dir + "/red.jpg", "JPG"));
    ASSERT_TRUE(image.save(dir + "/red.bmp", "BMP"));
    for (const char* name : {"red.jpg", "red.bmp"}) {
        Bitmap picture;
        ASSERT_TRUE(LoadClipPicture(dir + "/" + name, picture)) << name;
        EXPECT_EQ(picture.Format(), PixelFormat::pf24bit);
        EXPECT_EQ(picture.Width(), 40);
        EXPECT_EQ(picture.Height(), 30);
        EXPECT_TRUE(IsNear(picture, 20, 15, 255, 0, 0, 10));
    }
    Bitmap missing;
    // A failed load returns false but still hands back a white 400 x 300 picture, so there is
    // something to draw. A file that exists but cannot be decoded is treated like a missing one.
    EXPECT_FALSE(LoadClipPicture(dir + "/gone.jpg", missing));
    EXPECT_EQ(missing.Width(), 400);
    EXPECT_EQ(missing.Height(), 300);
    EXPECT_EQ(missing.Format(), PixelFormat::pf24bit);
    EXPECT_TRUE(IsNear(missing, 200, 150, 255, 255, 255, 0));
    ASSERT_TRUE(WriteTestFile(dir + "/broken.jpg", "not a picture"));
    EXPECT_FALSE(LoadClipPicture(dir + "/broken.jpg", missing));
    EXPECT_EQ(missing.Width(), 400);
}
