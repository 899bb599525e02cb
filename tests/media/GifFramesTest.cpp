#include "media/GifFrames.h"

#include "tests/media/GrayGifFixture.h"
#include "tests/media/MediaTestPictures.h"
#include "tests/TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

const Bgr Red{0, 0, 255}, Green{0, 255, 0}, Blue{255, 0, 0}, Magenta{255, 0, 255}, Yellow{0, 255, 255},
    White{255, 255, 255};

struct Probe {
    int frame, x, y;
    Bgr color;
    int alpha; // -1: a 24-bit frame
};

class GifFramesTest : public ::testing::Test {
protected:
    void SetUp() override { dir_ = MakeTestDir("gif"); }

    // Writes the GIF, loads it and checks the probes.
    void Check(const char* what, int width, int height, const std::vector<TestGifFrame>& frames,
               const std::vector<Probe>& probes)
    {
        const QString path = dir_ + "/test.gif";
        ASSERT_TRUE(WriteTestGif(path, width, height, frames)) << what;
        TqzGifFrames gif;
        ASSERT_TRUE(gif.LoadFromFile(path)) << what << ": " << gif.ErrorText.toStdString();
        ASSERT_EQ(gif.FrameCount, static_cast<int>(frames.size())) << what;
        EXPECT_EQ(gif.FrameWidth, width);
        EXPECT_EQ(gif.FrameHeight, height);
        for (const Probe& p : probes) {
            Bitmap frame;
            ASSERT_TRUE(gif.CopyFrame(p.frame, frame)) << what;
            ASSERT_EQ(frame.Width(), width);
            ASSERT_EQ(frame.Height(), height);
            ASSERT_EQ(frame.Format(), p.alpha < 0 ? PixelFormat::pf24bit : PixelFormat::pf32bit) << what;
            const std::uint8_t* px = PixelAt(frame, p.x, p.y);
            EXPECT_TRUE(Near(frame, p.x, p.y, p.color, 0))
                << what << ": frame " << p.frame << " (" << p.x << "," << p.y << ") is " << int(px[2]) << ","
                << int(px[1]) << "," << int(px[0]);
            if (p.alpha >= 0) {
                EXPECT_EQ(px[3], p.alpha) << what << ": frame " << p.frame << " (" << p.x << "," << p.y << ")";
            }
        }
    }

    QString dir_;
};

// The disposal method of a frame says what it leaves for the frame after it.
TEST_F(GifFramesTest, DisposalMethods)
{
    // Frame 0 fills the 4 x 4 screen red; frame 1 puts a blue 2 x 2 square at
    // (1, 1) with the method under test; frame 2 puts one green pixel at (0, 0).
    auto frames = [](int disposal) {
        return std::vector<TestGifFrame>{GifFrame(0, 0, 4, 4, 0), GifFrame(1, 1, 2, 2, 2, disposal),
                                         GifFrame(0, 0, 1, 1, 1)};
    };
    Check("keep", 4, 4, frames(DISPOSE_DO_NOT),
          {{0, 1, 1, Red, -1}, {1, 1, 1, Blue, -1}, {1, 0, 0, Red, -1}, {2, 1, 1, Blue, -1},
           {2, 2, 2, Blue, -1}, {2, 0, 0, Green, -1}, {2, 3, 3, Red, -1}});
    Check("unspecified", 4, 4, frames(DISPOSAL_UNSPECIFIED), {{2, 1, 1, Blue, -1}, {2, 0, 0, Green, -1}});
    Check("background", 4, 4, frames(DISPOSE_BACKGROUND),
          {{1, 1, 1, Blue, -1}, {2, 1, 1, White, -1}, {2, 2, 2, White, -1}, {2, 3, 3, Red, -1},
           {2, 3, 0, Red, -1}, {2, 0, 0, Green, -1}});
    Check("previous", 4, 4, frames(DISPOSE_PREVIOUS),
          {{1, 2, 2, Blue, -1}, {2, 1, 1, Red, -1}, {2, 2, 2, Red, -1}, {2, 0, 0, Green, -1}});

    // The disposal of the frame being drawn does not clear what is under it.
    Check("background on the last frame", 4, 4,
          {GifFrame(0, 0, 4, 4, 0), GifFrame(1, 1, 1, 1, 2, DISPOSE_BACKGROUND)},
          {{1, 0, 0, Red, -1}, {1, 1, 1, Blue, -1}});
    // Restoring goes back to the picture before the frame, over several frames.
    Check("previous twice", 4, 4,
          {GifFrame(0, 0, 4, 4, 0), GifFrame(0, 0, 2, 2, 2, DISPOSE_PREVIOUS), GifFrame(2, 2, 2, 2, 4, DISPOSE_PREVIOUS),
           GifFrame(3, 0, 1, 1, 1)},
          {{2, 0, 0, Red, -1}, {2, 3, 3, Yellow, -1}, {3, 3, 3, Red, -1}, {3, 0, 0, Red, -1}, {3, 3, 0, Green, -1}});
}

TEST_F(GifFramesTest, TransparencyOfTheFirstFrameGivesAlpha)
{
    // Frame 0: red with a transparent (magenta, index 3) left column; frame 1
    // is all transparent but one blue pixel; frame 2 clears (background) and
    // draws a green pixel.
    TestGifFrame first = GifFrame(0, 0, 3, 2, 0, DISPOSE_DO_NOT, 3);
    first.pixels = {3, 0, 0, 3, 0, 0};
    TestGifFrame second = GifFrame(0, 0, 3, 2, 3, DISPOSE_BACKGROUND, 3);
    second.pixels[4] = 2; // (1, 1)
    TestGifFrame third = GifFrame(2, 0, 1, 1, 1, DISPOSE_DO_NOT, 3);
    Check("transparent", 3, 2, {first, second, third},
          {{0, 0, 0, Magenta, 0}, {0, 0, 1, Magenta, 0}, {0, 1, 0, Red, 255}, {0, 2, 1, Red, 255},
           {1, 0, 0, Magenta, 0}, {1, 1, 0, Red, 255}, {1, 1, 1, Blue, 255},
           {2, 1, 0, Magenta, 0}, {2, 1, 1, Magenta, 0}, {2, 2, 0, Green, 255}});

    // An opaque pixel drawn later in the key's colour stays opaque: alpha
    // follows what was drawn, not the colour.
    TestGifFrame keyed = GifFrame(0, 0, 2, 1, 3, DISPOSE_DO_NOT, 0); // red is transparent here
    keyed.pixels = {0, 3};
    TestGifFrame redOver = GifFrame(0, 0, 1, 1, 0, DISPOSE_DO_NOT, 3);
    Check("key colour drawn later", 2, 1, {keyed, redOver},
          {{0, 0, 0, Red, 0}, {0, 1, 0, Magenta, 255}, {1, 0, 0, Red, 255}, {1, 1, 0, Magenta, 255}});
}

TEST_F(GifFramesTest, TransparencyOnLaterFramesOnly)
{
    TestGifFrame second = GifFrame(0, 0, 2, 2, 3, DISPOSE_DO_NOT, 3);
    second.pixels[0] = 1;
    Check("later transparency", 2, 2, {GifFrame(0, 0, 2, 2, 2), second},
          {{0, 0, 0, Blue, -1}, {1, 0, 0, Green, -1}, {1, 1, 1, Blue, -1}});
}

TEST_F(GifFramesTest, UncoveredScreenAndFramesOutsideIt)
{
    // The first frame covers part of the screen; the second reaches past it.
    Check("partial", 4, 3, {GifFrame(1, 1, 2, 1, 0), GifFrame(3, 2, 5, 5, 1)},
          {{0, 0, 0, White, -1}, {0, 1, 1, Red, -1}, {0, 3, 2, White, -1}, {1, 3, 2, Green, -1}, {1, 2, 1, Red, -1}});
    TestGifFrame clear = GifFrame(1, 0, 1, 1, 3, DISPOSE_DO_NOT, 3);
    Check("partial with alpha", 3, 1, {clear, GifFrame(0, 0, 1, 1, 2)},
          {{0, 0, 0, Magenta, 0}, {0, 1, 0, Magenta, 0}, {1, 0, 0, Blue, 255}, {1, 2, 0, Magenta, 0}});
}

TEST_F(GifFramesTest, OneFrameWithTransparency)
{
    TestGifFrame only = GifFrame(0, 0, 2, 2, 4, DISPOSE_DO_NOT, 3, 0);
    only.pixels[3] = 3;
    Check("one frame", 2, 2, {only}, {{0, 0, 0, Yellow, 255}, {0, 1, 1, Magenta, 0}});
}

TEST_F(GifFramesTest, InterlacedFrameRowsInOrder)
{
    TestGifFrame f = GifFrame(0, 0, 1, 10, 0);
    for (int y = 0; y < 10; ++y)
        f.pixels[static_cast<size_t>(y)] = static_cast<std::uint8_t>(y % 3);
    f.interlaced = true;
    std::vector<Probe> probes;
    for (int y = 0; y < 10; ++y)
        probes.push_back({0, 0, y, y % 3 == 0 ? Red : y % 3 == 1 ? Green : Blue, -1});
    Check("interlaced", 1, 10, {f}, probes);
}

TEST_F(GifFramesTest, Delays)
{
    std::vector<TestGifFrame> frames = {GifFrame(0, 0, 1, 1, 0, DISPOSE_DO_NOT, -1, 7),
                                        GifFrame(0, 0, 1, 1, 1, DISPOSE_DO_NOT, -1, 0),
                                        GifFrame(0, 0, 1, 1, 2), GifFrame(0, 0, 1, 1, 4, DISPOSE_DO_NOT, -1, 65535)};
    frames[2].hasControl = false;
    const QString path = dir_ + "/delays.gif";
    ASSERT_TRUE(WriteTestGif(path, 1, 1, frames));
    TqzGifFrames gif;
    ASSERT_TRUE(gif.LoadFromFile(path));
    EXPECT_EQ(gif.Delays, (std::vector<int>{70, 10, 100, 655350}));
}

TEST_F(GifFramesTest, BadFilesFailCleanly)
{
    const QString good = dir_ + "/good.gif";
    ASSERT_TRUE(WriteTestGif(good, 4, 4, {GifFrame(0, 0, 4, 4, 0), GifFrame(0, 0, 4, 4, 1)}));
    const QByteArray bytes = ReadTestFile(good);
    struct Case {
        const char* what;
        QByteArray bytes;
    };
    QByteArray noScreen = bytes;
    noScreen[6] = noScreen[7] = 0; // logical screen width 0
    // A frame that claims 65,535 x 65,535 pixels with a few bytes of data is
    // refused before its pixels are allocated.
    QByteArray hugeFrame = bytes;
    const qsizetype desc = hugeFrame.indexOf(QByteArray("\x2C\0\0\0\0\x04\0\x04\0", 9));
    ASSERT_GT(desc, 0);
    hugeFrame.replace(desc + 5, 4, QByteArray("\xFF\xFF\xFF\xFF", 4));
    const Case cases[] = {
        {"empty", QByteArray()},
        {"not a GIF", QByteArray("PNG and more bytes than a header")},
        {"header only", bytes.left(13)},
        {"cut in a frame", bytes.left(bytes.size() - 12)},
        {"no screen size", noScreen},
        {"frame beyond its data", hugeFrame},
    };
    for (const Case& c : cases) {
        TqzGifFrames gif;
        EXPECT_FALSE(gif.LoadFromBytes(c.bytes)) << c.what;
        EXPECT_TRUE(gif.ErrorText.startsWith("GIF error: ")) << c.what << ": " << gif.ErrorText.toStdString();
        EXPECT_EQ(gif.FrameCount, 0) << c.what;
        Bitmap frame;
        EXPECT_FALSE(gif.CopyFrame(0, frame)) << c.what;
    }
    TqzGifFrames huge;
    EXPECT_FALSE(huge.LoadFromBytes(hugeFrame));
    EXPECT_EQ(huge.ErrorText, "GIF error: frame 0 claims 65535 x 65535 pixels, more than its data can hold");
    TqzGifFrames missing;
    EXPECT_FALSE(missing.LoadFromFile(dir_ + "/missing.gif"));
    EXPECT_EQ(missing.ErrorText, "Cannot open the GIF file: " + dir_ + "/missing.gif");

    TqzGifFrames gif;
    ASSERT_TRUE(gif.LoadFromBytes(bytes));
    Bitmap frame;
    EXPECT_FALSE(gif.CopyFrame(-1, frame));
    EXPECT_FALSE(gif.CopyFrame(2, frame));
}

// A header can claim a screen no picture comes near: the work follows what the
// file draws. A 65,535 x 4,096 screen with one 9 x 7 picture becomes the picture.
TEST_F(GifFramesTest, HugeScreenWithSmallPicturesIsCutToThem)
{
    const QString path = dir_ + "/huge.gif";
    TestGifFrame small = GifFrame(60000, 4000, 9, 7, 0);
    small.pixels[0] = 2;
    ASSERT_TRUE(WriteTestGif(path, 65535, 4096, {small, GifFrame(60004, 4003, 2, 2, 1)}));
    TqzGifFrames gif;
    ASSERT_TRUE(gif.LoadFromFile(path)) << gif.ErrorText.toStdString();
    EXPECT_EQ(gif.FrameWidth, 9);
    EXPECT_EQ(gif.FrameHeight, 7);
    Bitmap frame;
    ASSERT_TRUE(gif.CopyFrame(1, frame));
    ASSERT_EQ(frame.Width(), 9);
    EXPECT_TRUE(Near(frame, 0, 0, Blue, 0));
    EXPECT_TRUE(Near(frame, 8, 6, Red, 0));
    EXPECT_TRUE(Near(frame, 4, 3, Green, 0));
    EXPECT_TRUE(Near(frame, 6, 5, Red, 0));

    // The same picture in one corner and a second in the opposite one: even
    // their rectangle is the whole screen, and the file is refused.
    ASSERT_TRUE(WriteTestGif(path, 65535, 4096, {GifFrame(0, 0, 9, 7, 0), GifFrame(65530, 4090, 5, 6, 1)}));
    EXPECT_FALSE(gif.LoadFromFile(path));
    EXPECT_TRUE(gif.ErrorText.startsWith("GIF error: a logical screen of 65535 x 4096 pixels")) << gif.ErrorText.toStdString();
    // The grey plane reads the first picture only: cut to it.
    QString error;
    Bitmap plane;
    ASSERT_TRUE(DecodeGrayGif(ReadTestFile(path), plane, &error)) << error.toStdString();
    EXPECT_EQ(plane.Width(), 9);
    EXPECT_EQ(plane.Height(), 7);
    // A plane of a given size takes its part of the picture whatever the screen.
    ASSERT_TRUE(DecodeGrayGif(ReadTestFile(path), plane, &error, 12, 3));
    EXPECT_EQ(plane.Width(), 12);
    EXPECT_EQ(plane.Height(), 3);
    EXPECT_EQ(plane.ScanLine(2)[8], 85);  // red's grey level
    EXPECT_EQ(plane.ScanLine(2)[9], 255); // outside the picture: opaque
}

// Many frames that each change a little of a large screen keep only what
// they change: frames are rebuilt on demand, in any order, and come out the
// same as composed.
TEST_F(GifFramesTest, FramesKeepOnlyWhatTheyChange)
{
    constexpr int kSide = 2048, kFrames = 60; // 60 whole frames would be 720 MiB at 24 bits
    std::vector<TestGifFrame> frames{GifFrame(0, 0, 2, 2, 0)};
    for (int i = 1; i < kFrames; ++i)
        frames.push_back(GifFrame(i * 30, i * 20, 1, 1, static_cast<std::uint8_t>(1 + i % 2),
                                  i % 3 == 0 ? DISPOSE_BACKGROUND : DISPOSE_DO_NOT));
    const QString path = dir_ + "/sparse.gif";
    ASSERT_TRUE(WriteTestGif(path, kSide, kSide, frames));
    const bool measured = ResetPeakMemory();
    const double before = PeakMemoryMiB();
    TqzGifFrames gif;
    ASSERT_TRUE(gif.LoadFromFile(path)) << gif.ErrorText.toStdString();
    ASSERT_EQ(gif.FrameWidth, kSide);
    if (measured) {
        EXPECT_LT(PeakMemoryMiB() - before, 64) << "loading " << kFrames << " frames of " << kSide << " x " << kSide;
    }
    // What frame n shows: each frame i <= n drew its pixel; a frame whose
    // disposal is "background" (i % 3 == 0) is gone once the next one is drawn.
    auto expected = [&](int n, int i) {
        if (i > n || (i % 3 == 0 && i < n))
            return White;
        return i % 2 ? Blue : Green;
    };
    for (int n : {kFrames - 1, 5, 6, 0, 30, 31, 3, kFrames - 1}) {
        Bitmap frame;
        ASSERT_TRUE(gif.CopyFrame(n, frame)) << n;
        ASSERT_EQ(frame.Format(), PixelFormat::pf24bit);
        EXPECT_TRUE(Near(frame, 1, 1, Red, 0)) << n;
        for (int i = 1; i < kFrames; ++i)
            ASSERT_TRUE(Near(frame, i * 30, i * 20, expected(n, i), 0)) << "frame " << n << ", pixel of " << i;
    }
}

TEST_F(GifFramesTest, GrayPlaneRoundTrip)
{
    Bitmap plane(300, 7, PixelFormat::pf8bit);
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 300; ++x)
            plane.ScanLine(y)[x] = static_cast<std::uint8_t>((x * 7 + y * 31) % 256);
    QByteArray bytes;
    ASSERT_TRUE(EncodeGrayGif(plane, bytes));
    EXPECT_TRUE(bytes.startsWith("GIF8"));
    Bitmap back;
    ASSERT_TRUE(DecodeGrayGif(bytes, back));
    ASSERT_EQ(back.Format(), PixelFormat::pf8bit);
    ASSERT_EQ(back.Width(), 300);
    ASSERT_EQ(back.Height(), 7);
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 300; ++x)
            ASSERT_EQ(back.ScanLine(y)[x], plane.ScanLine(y)[x]) << x << "," << y;

    // A GIF of another palette reads as the grey levels of its colours.
    const QString path = dir_ + "/colors.gif";
    TestGifFrame f = GifFrame(0, 0, 3, 1, 0);
    f.pixels = {0, 5, 7};
    ASSERT_TRUE(WriteTestGif(path, 3, 1, {f}));
    ASSERT_TRUE(DecodeGrayGif(ReadTestFile(path), back));
    EXPECT_EQ(back.ScanLine(0)[0], 85);
    EXPECT_EQ(back.ScanLine(0)[1], 0);
    EXPECT_EQ(back.ScanLine(0)[2], 128);

    QString error;
    EXPECT_FALSE(DecodeGrayGif(bytes.left(bytes.size() / 2), back, &error));
    EXPECT_TRUE(error.startsWith("GIF error: "));
    EXPECT_FALSE(EncodeGrayGif(Bitmap(4, 4, PixelFormat::pf24bit), bytes, &error));
}

} // namespace

// A part of a grey plane read at a size: the whole plane at its own size reads
// as DecodeGrayGif reads it (whatever the screen, the offsets or the
// interlacing); a part is the plane's top-left corner, black past the plane;
// a smaller size keeps the middle row and column of each it stands for.
TEST_F(GifFramesTest, APartOfAGreyPlaneIsReadAtTheSizeAsked)
{
    Bitmap pattern(300, 21, PixelFormat::pf8bit);
    for (int y = 0; y < pattern.Height(); ++y)
        for (int x = 0; x < pattern.Width(); ++x)
            pattern.ScanLine(y)[x] = static_cast<std::uint8_t>((x * 7 + y * 31) % 256);
    QByteArray encoded;
    ASSERT_TRUE(EncodeGrayGif(pattern, encoded));
    TestGifFrame interlaced = GifFrame(0, 0, 13, 21, 0);
    for (size_t i = 0; i < interlaced.pixels.size(); ++i)
        interlaced.pixels[i] = static_cast<std::uint8_t>(i % 8);
    interlaced.interlaced = true;
    TestGifFrame offset = GifFrame(3, 2, 5, 4, 1);
    struct Whole {
        const char* What;
        int ScreenWidth, ScreenHeight;
        TestGifFrame Frame;
    };
    const Whole wholes[] = {
        {"interlaced", 13, 21, interlaced},
        {"a picture inside its screen", 10, 8, offset},
        {"a screen far larger than the picture", 65535, 4096, offset},
    };
    std::vector<std::pair<std::string, QByteArray>> files{{"the grey plane", encoded}};
    for (const Whole& w : wholes) {
        const QString path = dir_ + "/whole.gif";
        ASSERT_TRUE(WriteTestGif(path, w.ScreenWidth, w.ScreenHeight, {w.Frame}));
        files.emplace_back(w.What, ReadTestFile(path));
    }
    for (const auto& [what, bytes] : files) {
        SCOPED_TRACE(what);
        Bitmap whole, part;
        QString error;
        ASSERT_TRUE(DecodeGrayGif(bytes, whole, &error)) << error.toStdString();
        const QSize size(whole.Width(), whole.Height());
        ASSERT_TRUE(DecodeGrayGifPart(bytes, part, size, size, qint64(1) << 30, &error)) << error.toStdString();
        ASSERT_EQ(QSize(part.Width(), part.Height()), size);
        for (int y = 0; y < size.height(); ++y)
            ASSERT_EQ(std::memcmp(part.ScanLine(y), whole.ScanLine(y), static_cast<size_t>(size.width())), 0) << y;
    }

    struct Part {
        const char* What;
        QSize Part, Size;
        std::function<int(int x, int y)> Level;   // the expected level at (x, y) of the result
    };
    auto at = [&](int x, int y) { return int(pattern.ScanLine(y)[x]); };
    const Part parts[] = {
        {"the top-left corner", QSize(100, 5), QSize(100, 5), at},
        {"past the plane: black", QSize(320, 30), QSize(320, 30),
         [&](int x, int y) { return x < 300 && y < 21 ? at(x, y) : 0; }},
        {"every second column", QSize(300, 21), QSize(150, 21), [&](int x, int y) { return at(2 * x + 1, y); }},
        {"every third row and column", QSize(300, 21), QSize(100, 7),
         [&](int x, int y) { return at(3 * x + 1, 3 * y + 1); }},
    };
    for (const Part& p : parts) {
        SCOPED_TRACE(p.What);
        Bitmap part;
        QString error;
        ASSERT_TRUE(DecodeGrayGifPart(encoded, part, p.Part, p.Size, qint64(1) << 30, &error)) << error.toStdString();
        ASSERT_EQ(QSize(part.Width(), part.Height()), p.Size);
        for (int y = 0; y < p.Size.height(); ++y)
            for (int x = 0; x < p.Size.width(); ++x)
                ASSERT_EQ(part.ScanLine(y)[x], p.Level(x, y)) << x << "," << y;
    }
}

// A plane announcing 16384 x 16383 pixels in a few kilobytes: its top rows
// are read without decoding the rest (whose data is not even there), while
// the same picture interlaced, whose rows are spread over the whole data, is
// refused with the number of pixels it would take.
TEST_F(GifFramesTest, APartOfALargePlaneDecodesOnlyTheRowsItNeeds)
{
    Bitmap top(16384, 16, PixelFormat::pf8bit);
    for (int y = 0; y < top.Height(); ++y)
        for (int x = 0; x < top.Width(); ++x)
            top.ScanLine(y)[x] = static_cast<std::uint8_t>(x < 8 ? 0 : 200 + y);
    const QByteArray plain = GrayGifAnnouncing(top, 16383);
    ASSERT_FALSE(plain.isEmpty());
    Bitmap part;
    QString error;
    ASSERT_TRUE(DecodeGrayGifPart(plain, part, QSize(16, 16), QSize(16, 16), qint64(8192) * 8192, &error))
        << error.toStdString();
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            ASSERT_EQ(part.ScanLine(y)[x], x < 8 ? 0 : 200 + y) << x << "," << y;
    // Rows past the data cannot be read.
    EXPECT_FALSE(DecodeGrayGifPart(plain, part, QSize(16, 40), QSize(16, 40), qint64(8192) * 8192, &error));
    EXPECT_TRUE(error.startsWith("GIF error: ")) << error.toStdString();

    const QByteArray interlaced = GrayGifAnnouncing(top, 16383, true);
    EXPECT_FALSE(DecodeGrayGifPart(interlaced, part, QSize(16, 16), QSize(16, 16), qint64(8192) * 8192, &error));
    EXPECT_TRUE(error.contains("rows of 16384 pixels would have to be decoded")) << error.toStdString();
}
