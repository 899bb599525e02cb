/*
 * Checks the QZV video writer and reader against each other and against the bytes on disk. The
 * tests mostly take one path: CreateVideo, AddFrame for each picture, FinishVideo, then a fresh
 * reader with OpenVideo, BuildIndex and GetFrame or GetFrameByTime. ReadRecords parses the
 * finished file on its own, so a fault shared by writer and reader still shows, and PutU32 patches
 * single header or size fields to make damaged files. Colours are compared within a tolerance
 * because JPEG is lossy, while alpha values are compared exactly. Frame numbers stay recognisable
 * through FrameColor, which gives each frame used here its own flat colour.
 */
#include "media/QzvVideo.h"

#include "tests/media/MediaTestPictures.h"
#include "tests/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSize>

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Frame i of the test videos: a flat colour that tells the frames apart
// through JPEG's losses.
Bgr FrameColor(int i)
{
    // Frame 0 is {10, 60, 250} and frame 1 is {33, 101, 231}, far enough apart for a tolerance of
    // 4 to tell them. The third value stays positive up to frame 13 (250 - 247 = 3); from frame 14
    // the remainder would be negative, so longer test videos need another formula.
    return Bgr{(i * 23 + 10) % 256, (i * 41 + 60) % 256, (250 - i * 19) % 256};
}

// Records of a QZV file as they lie in it: JPEG size and (with alpha) alpha size.
struct Record {
    // Zero marks a repeat of the frame before, with no picture bytes following.
    std::uint32_t jpeg = 0;
    // Stays 0 when the video has no alpha, since the file then holds no such field.
    std::uint32_t alpha = 0;
};

// Walks the file by its size fields alone and decodes nothing, so it shows what the writer stored
// and not what the reader makes of it. It takes neither the alpha flag nor the frame count from
// the header: the caller must pass the right hasAlpha, or alpha sizes would be read as the next
// frame's JPEG size.
std::vector<Record> ReadRecords(const QByteArray& file, bool hasAlpha)
{
    std::vector<Record> records;
    // The header takes 20 bytes; the first record's size field follows at once.
    qsizetype pos = 20;
    // Reads a size in the machine's own byte order, which matches the file on a little-endian
    // machine. At the end of the data it returns false and leaves the position alone, which ends
    // the walk.
    auto u32 = [&](std::uint32_t& v) {
        if (pos + 4 > file.size())
            return false;
        std::memcpy(&v, file.constData() + pos, 4);
        pos += 4;
        return true;
    };
    Record r;
    while (u32(r.jpeg)) {
        // The size is not checked against the file here. One that points past the end makes the
        // next read fail, so the loop still stops.
        pos += r.jpeg;
        if (hasAlpha) {
            // A record whose alpha size is cut off is dropped whole, so the count covers records
            // with both size fields present.
            if (!u32(r.alpha))
                break;
            pos += r.alpha;
        }
        records.push_back(r);
    }
    return records;
}

// Overwrites four bytes in place without growing the array, so at + 4 must lie within it. The
// tests use it on header fields (12 is the frame rate, 16 the frame count) and on record sizes.
void PutU32(QByteArray& bytes, qsizetype at, std::uint32_t v)
{
    std::memcpy(bytes.data() + at, &v, 4);
}

// Gives each test a folder path and a writer of small 16 x 8 videos, so that a test can start from
// a finished file and look only at the reading or the damage.
class QzvVideoTest : public ::testing::Test {
protected:
    void SetUp() override { dir_ = MakeTestDir("qzv"); }
    QString Path(const QString& name) const { return dir_ + "/" + name; }

    // Writes frames of FrameColor (alpha video: alpha plane from alphaOf).
    bool WriteVideo(const QString& path, int frames, bool hasAlpha, int fps = 25)
    {
        // Stops at the first step that fails, so callers assert the result before they read the
        // file.
        TqzZipVideo writer;
        if (!writer.CreateVideo(path, 16, 8, fps, hasAlpha))
            return false;
        for (int i = 0; i < frames; ++i) {
            // The alpha differs from pixel to pixel and from frame to frame: at x 2, y 3 of frame
            // 1 it is 32 + 9 + 7 = 48. A plane that is shifted, flipped or taken from another
            // frame therefore fails the comparison.
            Bitmap frame = hasAlpha ? MakePicture(16, 8, PixelFormat::pf32bit, [&](int, int) { return FrameColor(i); },
                                                  [&](int x, int y) { return (x * 16 + y * 3 + i * 7) % 256; })
                                    : MakeSolid(16, 8, PixelFormat::pf24bit, FrameColor(i));
            if (!writer.AddFrame(frame, 90))
                return false;
        }
        return writer.FinishVideo(NoStop);
    }

    QString dir_;
};

// A video without frames is just its header, so the whole file can be compared. After the two
// leading bytes come two version bytes, of which the first is 1 with alpha, then four
// little-endian numbers: width 64 (40 hex), height 48 (30), frame rate 25 (19) and frame count 0.
TEST_F(QzvVideoTest, HeaderBytesAreTheFileLayout)
{
    struct Case {
        bool hasAlpha;
        const char* hex;
    };
    for (const Case& c : {Case{false, "5651000240000000300000001900000000000000"},
                          Case{true, "5651010240000000300000001900000000000000"}}) {
        const QString path = Path(c.hasAlpha ? "alpha.qzv" : "plain.qzv");
        TqzZipVideo writer;
        ASSERT_TRUE(writer.CreateVideo(path, 64, 48, 25, c.hasAlpha)) << writer.ErrorText.toStdString();
        ASSERT_TRUE(writer.FinishVideo(NoStop)) << writer.ErrorText.toStdString();
        EXPECT_EQ(ReadTestFile(path).toHex(), QByteArray(c.hex)) << c.hasAlpha;

        TqzZipVideo reader;
        ASSERT_TRUE(reader.OpenVideo(path));
        reader.BuildIndex();
        EXPECT_EQ(reader.Width, 64);
        EXPECT_EQ(reader.Height, 48);
        EXPECT_EQ(reader.Fps, 25);
        EXPECT_EQ(reader.FrameCount, 0);
        EXPECT_EQ(reader.HasAlpha, c.hasAlpha);
    }
}

// The count is checked in two places, by walking the records and by reading the header field at
// offset 16, because the reader depends on both agreeing.
TEST_F(QzvVideoTest, RoundTripWithoutAlpha)
{
    const QString path = Path("plain.qzv");
    ASSERT_TRUE(WriteVideo(path, 10, false));
    const QByteArray file = ReadTestFile(path);
    ASSERT_EQ(ReadRecords(file, false).size(), 10u);
    std::uint32_t count = 0;
    std::memcpy(&count, file.constData() + 16, 4);
    EXPECT_EQ(count, 10u);

    TqzZipVideo reader;
    ASSERT_TRUE(reader.OpenVideo(path));
    reader.BuildIndex();
    ASSERT_EQ(reader.FrameCount, 10);
    for (int i = 0; i < 10; ++i) {
        Bitmap frame;
        ASSERT_TRUE(reader.GetFrame(i, frame)) << i;
        EXPECT_EQ(frame.Format(), PixelFormat::pf24bit);
        EXPECT_EQ(frame.Width(), 16);
        EXPECT_EQ(frame.Height(), 8);
        EXPECT_TRUE(Near(frame, 5, 5, FrameColor(i), 4)) << i;
    }
}

TEST_F(QzvVideoTest, RoundTripWithAlphaFindsEveryFrame)
{
    const QString path = Path("alpha.qzv");
    ASSERT_TRUE(WriteVideo(path, 6, true));
    const std::vector<Record> records = ReadRecords(ReadTestFile(path), true);
    ASSERT_EQ(records.size(), 6u);
    // The frames all differ, so none may be stored as a repeat: both sizes must be above zero.
    for (const Record& r : records) {
        EXPECT_GT(r.jpeg, 0u);
        EXPECT_GT(r.alpha, 0u);
    }

    TqzZipVideo reader;
    ASSERT_TRUE(reader.OpenVideo(path));
    reader.BuildIndex();
    ASSERT_EQ(reader.FrameCount, 6);
    // Backwards, so that nothing depends on reading in order.
    for (int i = 5; i >= 0; --i) {
        Bitmap frame;
        ASSERT_TRUE(reader.GetFrame(i, frame)) << reader.ErrorText.toStdString();
        ASSERT_EQ(frame.Format(), PixelFormat::pf32bit);
        EXPECT_TRUE(Near(frame, 3, 3, FrameColor(i), 4)) << i;
        // Checked without tolerance: unlike the JPEG colours, the alpha plane has to come back
        // exactly as it was written.
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 16; ++x)
                ASSERT_EQ(PixelAt(frame, x, y)[3], (x * 16 + y * 3 + i * 7) % 256) << i << " " << x << "," << y;
    }
}

// Frames larger than MaxFrameSide are read at the size they are drawn: the
// picture decoded reduced, its alpha plane taken at the same rows and
// columns; a limit the frames fit leaves them as they are. The frames are
// blue on the left half, red on the right, the alpha clear on the left.
TEST_F(QzvVideoTest, FramesLargerThanTheLimitAreReadAtTheDrawnSize)
{
    const Bgr blue{200, 40, 30}, red{30, 40, 200};
    for (const bool hasAlpha : {false, true}) {
        SCOPED_TRACE(hasAlpha ? "with alpha" : "without alpha");
        const QString path = Path(hasAlpha ? "large-alpha.qzv" : "large.qzv");
        {
            TqzZipVideo writer;
            ASSERT_TRUE(writer.CreateVideo(path, 256, 128, 25, hasAlpha));
            Bitmap frame = MakePicture(256, 128, hasAlpha ? PixelFormat::pf32bit : PixelFormat::pf24bit,
                                       [&](int x, int) { return x < 128 ? blue : red; },
                                       [](int x, int) { return x < 128 ? 0 : 255; });
            ASSERT_TRUE(writer.AddFrame(frame, 95));
            ASSERT_TRUE(writer.FinishVideo(NoStop));
        }
        // The limit bounds the longer side and the proportions are kept: 256 x 128 under a limit
        // of 100 becomes 100 x 50. A limit of 0 means none, and 256 already fits.
        struct Case {
            int Limit;
            QSize Size;
        };
        for (const Case& c : {Case{64, QSize(64, 32)}, Case{100, QSize(100, 50)}, Case{0, QSize(256, 128)},
                              Case{256, QSize(256, 128)}}) {
            SCOPED_TRACE(c.Limit);
            TqzZipVideo reader;
            ASSERT_TRUE(reader.OpenVideo(path));
            reader.BuildIndex();
            // Set after the index is built and before the frame is read; the index does not depend
            // on it.
            reader.MaxFrameSide = c.Limit;
            Bitmap frame;
            ASSERT_TRUE(reader.GetFrame(0, frame)) << reader.ErrorText.toStdString();
            ASSERT_EQ(QSize(frame.Width(), frame.Height()), c.Size);
            const int w = c.Size.width(), h = c.Size.height();
            // The samples lie in the middle of each half, away from the edge at the centre where
            // reducing and JPEG mix blue with red. The wider tolerance of 12 allows for what
            // remains of that.
            EXPECT_TRUE(Near(frame, w / 4, h / 2, blue, 12));
            EXPECT_TRUE(Near(frame, 3 * w / 4, h / 2, red, 12));
            if (hasAlpha) {
                ASSERT_EQ(frame.Format(), PixelFormat::pf32bit);
                EXPECT_EQ(PixelAt(frame, w / 4, h / 2)[3], 0);
                EXPECT_EQ(PixelAt(frame, 3 * w / 4, h / 2)[3], 255);
                EXPECT_EQ(PixelAt(frame, w - 1, h - 1)[3], 255) << "the plane reaches the frame's last corner";
            }
        }
    }
}

// A background draws a frame at its own size on a canvas that keeps its
// top-left part: frames wider or taller than the cut are read as that part,
// colour and alpha byte for byte as the whole frame has them there, with the
// size they are stored at; a frame the cut fits is read whole.
TEST_F(QzvVideoTest, FramesLargerThanTheCutAreReadAsTheirTopLeftPart)
{
    for (const bool hasAlpha : {false, true}) {
        SCOPED_TRACE(hasAlpha ? "with alpha" : "without alpha");
        const QString path = Path(hasAlpha ? "cut-alpha.qzv" : "cut.qzv");
        {
            TqzZipVideo writer;
            ASSERT_TRUE(writer.CreateVideo(path, 256, 128, 25, hasAlpha));
            // Colour and alpha change along both axes, so a part taken from the wrong row or
            // column differs from the whole frame.
            Bitmap frame = MakePicture(256, 128, hasAlpha ? PixelFormat::pf32bit : PixelFormat::pf24bit,
                                       [](int x, int y) { return Bgr{x, (x * y) % 256, y * 2}; },
                                       [](int x, int y) { return (x + y * 3) % 256; });
            ASSERT_TRUE(writer.AddFrame(frame, 95));
            ASSERT_TRUE(writer.FinishVideo(NoStop));
        }
        // The reference is the same file read without a cut, not the source picture. Both sides
        // then carry the same JPEG losses and can be compared byte for byte.
        Bitmap whole;
        {
            TqzZipVideo reader;
            ASSERT_TRUE(reader.OpenVideo(path));
            reader.BuildIndex();
            ASSERT_TRUE(reader.GetFrame(0, whole)) << reader.ErrorText.toStdString();
        }
        for (const int cut : {64, 100, 256, 1000}) {
            SCOPED_TRACE(cut);
            TqzZipVideo reader;
            ASSERT_TRUE(reader.OpenVideo(path));
            reader.BuildIndex();
            reader.CutFrameSide = cut;
            Bitmap frame;
            ASSERT_TRUE(reader.GetFrame(0, frame)) << reader.ErrorText.toStdString();
            EXPECT_EQ(reader.StoredFrameSize, QSize(256, 128));
            // The cut bounds each side separately and scales nothing: 64 gives 64 x 64 and 100
            // gives 100 x 100, where MaxFrameSide would give 64 x 32 and 100 x 50. With 256 or
            // 1000 the frame stays 256 x 128.
            const QSize part = QSize(256, 128).boundedTo(QSize(cut, cut));
            ASSERT_EQ(QSize(frame.Width(), frame.Height()), part);
            ASSERT_EQ(frame.Format(), whole.Format());
            // Only the part's own width is compared, since rows of the whole frame run on to the
            // right of it.
            const std::size_t rowBytes = static_cast<std::size_t>(part.width()) * static_cast<std::size_t>(frame.BytesPerPixel());
            int differentRows = 0;
            // Counts the differing rows and checks the sum once, so a wrong picture gives one
            // failure and not one for each row.
            for (int y = 0; y < part.height(); ++y)
                differentRows += std::memcmp(frame.ScanLine(y), whole.ScanLine(y), rowBytes) != 0;
            EXPECT_EQ(differentRows, 0);
        }
    }
}

// A 24-bit picture is accepted by a video created with alpha. It must read back as 32-bit with
// alpha 255 throughout, so callers can rely on one format for the whole video.
TEST_F(QzvVideoTest, FrameWithoutAlphaInAlphaVideoIsOpaque)
{
    const QString path = Path("mixed.qzv");
    TqzZipVideo writer;
    ASSERT_TRUE(writer.CreateVideo(path, 8, 8, 10, true));
    Bitmap frame = MakeSolid(8, 8, PixelFormat::pf24bit, FrameColor(1));
    ASSERT_TRUE(writer.AddFrame(frame, 90));
    ASSERT_TRUE(writer.FinishVideo(NoStop));

    TqzZipVideo reader;
    ASSERT_TRUE(reader.OpenVideo(path));
    reader.BuildIndex();
    Bitmap out;
    ASSERT_TRUE(reader.GetFrame(0, out));
    ASSERT_EQ(out.Format(), PixelFormat::pf32bit);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(PixelAt(out, x, y)[3], 255);
}

// A frame equal to the one before is stored as zero sizes: 4 bytes without alpha, 8 with it. The
// reader has to follow such a record back to the last one that holds data, here frame 1 for frames
// 2 to 9.
TEST_F(QzvVideoTest, RepeatedFramesAreZeroLengthRecords)
{
    for (bool hasAlpha : {false, true}) {
        const QString path = Path(hasAlpha ? "rep-alpha.qzv" : "rep.qzv");
        const PixelFormat format = hasAlpha ? PixelFormat::pf32bit : PixelFormat::pf24bit;
        TqzZipVideo writer;
        ASSERT_TRUE(writer.CreateVideo(path, 12, 6, 25, hasAlpha));
        Bitmap first = MakeSolid(12, 6, format, FrameColor(0), 200);
        ASSERT_TRUE(writer.AddFrame(first, 90));
        for (int i = 0; i < 9; ++i) {
            // A new bitmap is made each time, so the repeat has to be found by content and not
            // because the same object is passed again.
            Bitmap same = MakeSolid(12, 6, format, FrameColor(3), 100);
            ASSERT_TRUE(writer.AddFrame(same, 90));
        }
        ASSERT_TRUE(writer.FinishVideo(NoStop));

        const QByteArray file = ReadTestFile(path);
        const std::vector<Record> records = ReadRecords(file, hasAlpha);
        ASSERT_EQ(records.size(), 10u);
        EXPECT_GT(records[0].jpeg, 0u);
        EXPECT_GT(records[1].jpeg, 0u);
        for (size_t i = 2; i < 10; ++i) {
            EXPECT_EQ(records[i].jpeg, 0u) << i;
            EXPECT_EQ(records[i].alpha, 0u) << i;
        }

        TqzZipVideo reader;
        ASSERT_TRUE(reader.OpenVideo(path));
        reader.BuildIndex();
        ASSERT_EQ(reader.FrameCount, 10);
        Bitmap second;
        ASSERT_TRUE(reader.GetFrame(1, second));
        // Repeats must match frame 1 byte for byte, as they come from the same stored data. Frame
        // 0 has another colour and alpha, so going back one record too far would show.
        for (int i = 2; i < 10; ++i) {
            Bitmap frame;
            ASSERT_TRUE(reader.GetFrame(i, frame)) << i;
            ASSERT_EQ(frame.Format(), second.Format());
            for (int y = 0; y < 6; ++y)
                EXPECT_EQ(std::memcmp(frame.ScanLine(y), second.ScanLine(y), static_cast<size_t>(12 * frame.BytesPerPixel())), 0);
        }
        if (hasAlpha) {
            EXPECT_EQ(PixelAt(second, 0, 0)[3], 100);
        }
    }
}

// A change of one byte anywhere in a frame makes it a new frame: the whole
// frame is compared, not a sample of its bytes.
TEST_F(QzvVideoTest, SingleByteDifferenceIsANewFrame)
{
    // Each case changes one byte, in the first pixel, the last or one between, and covers each
    // colour channel and alpha.
    struct Case {
        PixelFormat format;
        int x, y, channel; // channel 3 = alpha
    };
    const int w = 13, h = 5;
    int n = 0;
    for (const Case& c : {Case{PixelFormat::pf24bit, 0, 0, 1}, Case{PixelFormat::pf24bit, 0, 0, 2},
                          Case{PixelFormat::pf24bit, w - 1, h - 1, 2}, Case{PixelFormat::pf24bit, 5, 2, 0},
                          Case{PixelFormat::pf32bit, 0, 0, 1}, Case{PixelFormat::pf32bit, 3, 1, 2},
                          Case{PixelFormat::pf32bit, w - 1, h - 1, 3}}) {
        const bool hasAlpha = c.format == PixelFormat::pf32bit;
        const QString path = Path(QString("byte%1.qzv").arg(++n));
        TqzZipVideo writer;
        ASSERT_TRUE(writer.CreateVideo(path, w, h, 25, hasAlpha));
        Bitmap a = MakeSolid(w, h, c.format, Bgr{100, 100, 100}, 100);
        Bitmap b = a;
        // The pixels start at 100 in each channel, so 220 is a real change wherever it lands.
        b.ScanLine(c.y)[c.x * b.BytesPerPixel() + c.channel] = 220;
        ASSERT_TRUE(writer.AddFrame(a, 90));
        ASSERT_TRUE(writer.AddFrame(b, 90));
        ASSERT_TRUE(writer.FinishVideo(NoStop));
        const std::vector<Record> records = ReadRecords(ReadTestFile(path), hasAlpha);
        ASSERT_EQ(records.size(), 2u) << n;
        // This holds for the alpha case too: when only alpha differs, the colour picture is still
        // stored again, because a zero JPEG size would mark a repeat.
        EXPECT_GT(records[1].jpeg, 0u) << "case " << n << " taken as a repeat";
        if (c.channel == 3) {
            TqzZipVideo reader;
            ASSERT_TRUE(reader.OpenVideo(path));
            reader.BuildIndex();
            Bitmap out;
            ASSERT_TRUE(reader.GetFrame(1, out));
            EXPECT_EQ(PixelAt(out, c.x, c.y)[3], 220);
            EXPECT_EQ(PixelAt(out, 0, 0)[3], 100);
        }
    }
}

// Each frame differs from the one before in size or in pixel format, and that alone must prevent a
// repeat, even where the colour is the same. The writer also takes 8 x 6 frames in a video created
// as 8 x 8.
TEST_F(QzvVideoTest, FramesOfAnotherSizeOrFormatAreNewFrames)
{
    const QString path = Path("sizes.qzv");
    TqzZipVideo writer;
    ASSERT_TRUE(writer.CreateVideo(path, 8, 8, 25, false));
    Bitmap a = MakeSolid(8, 8, PixelFormat::pf24bit, FrameColor(2));
    Bitmap b = MakeSolid(8, 6, PixelFormat::pf24bit, FrameColor(2));
    Bitmap c = MakeSolid(8, 6, PixelFormat::pf32bit, FrameColor(2));
    // AddFrame converts the caller's own bitmap, so a picture passed in may have another format
    // afterwards.
    Bitmap grey(8, 6, PixelFormat::pf8bit);
    ASSERT_TRUE(writer.AddFrame(a, 90));
    ASSERT_TRUE(writer.AddFrame(b, 90));
    ASSERT_TRUE(writer.AddFrame(c, 90));
    ASSERT_TRUE(writer.AddFrame(grey, 90));
    EXPECT_EQ(grey.Format(), PixelFormat::pf24bit); // made 24-bit before it is compared
    ASSERT_TRUE(writer.FinishVideo(NoStop));
    const std::vector<Record> records = ReadRecords(ReadTestFile(path), false);
    ASSERT_EQ(records.size(), 4u);
    for (const Record& r : records)
        EXPECT_GT(r.jpeg, 0u);
}

TEST_F(QzvVideoTest, IndexPastTheEndWrapsOrHolds)
{
    const QString path = Path("ten.qzv");
    ASSERT_TRUE(WriteVideo(path, 10, false));
    TqzZipVideo reader;
    ASSERT_TRUE(reader.OpenVideo(path));
    reader.BuildIndex();
    struct Case {
        bool hold;
        int index, expected;
    };
    // Without Hold the index is taken modulo the count, so 12 of 10 frames gives 2. With Hold it
    // stops at the last frame, 9. An index inside the video is the same either way.
    for (const Case& c : {Case{false, 12, 2}, Case{true, 12, 9}, Case{false, 10, 0}, Case{true, 10, 9},
                          Case{false, 9, 9}, Case{true, 3, 3}}) {
        reader.Hold = c.hold;
        Bitmap frame;
        ASSERT_TRUE(reader.GetFrame(c.index, frame));
        EXPECT_TRUE(Near(frame, 1, 1, FrameColor(c.expected), 4)) << c.hold << " " << c.index;
    }
    // A negative index is refused and neither wraps nor holds, and the caller's bitmap keeps its
    // old picture.
    Bitmap untouched = MakeSolid(2, 2, PixelFormat::pf24bit, Bgr{1, 2, 3});
    EXPECT_FALSE(reader.GetFrame(-1, untouched));
    EXPECT_EQ(untouched.Width(), 2);
}

TEST_F(QzvVideoTest, FramesByTime)
{
    struct IndexCase {
        std::uint32_t ms;
        int fps, index;
    };
    // The index is ms * fps / 1000 rounded to nearest, halves upward: 20 ms at 25 is 0.5 and gives
    // 1, 60 ms is 1.5 and gives 2. The product needs more than 32 bits: 4294967295 * 25 / 1000 is
    // 107374182.375. Results too large for an int are held at 2147483647.
    for (const IndexCase& c : {IndexCase{10, 25, 0}, IndexCase{20, 25, 1}, IndexCase{30, 25, 1}, IndexCase{60, 25, 2},
                               IndexCase{70, 25, 2}, IndexCase{1000, 25, 25}, IndexCase{0, 12, 0},
                               IndexCase{4294967295u, 2147483647, 2147483647}, IndexCase{4294967295u, 25, 107374182}})
        EXPECT_EQ(TqzZipVideo::FrameIndexAt(c.ms, c.fps), c.index) << c.ms << " @ " << c.fps;

    const QString path = Path("time.qzv");
    ASSERT_TRUE(WriteVideo(path, 10, false));
    TqzZipVideo reader;
    ASSERT_TRUE(reader.OpenVideo(path));
    reader.BuildIndex();
    // The caller keeps the number of the frame it shows; -1 means none yet, so the first call
    // always decodes. False from GetFrameByTime can simply mean that this frame is still the right
    // one.
    int last = -1;
    Bitmap frame;
    EXPECT_TRUE(reader.GetFrameByTime(70, last, frame));
    EXPECT_EQ(last, 2);
    EXPECT_TRUE(Near(frame, 0, 0, FrameColor(2), 4));
    Bitmap kept = frame;
    EXPECT_FALSE(reader.GetFrameByTime(75, last, frame)); // still frame 2: nothing decoded
    EXPECT_EQ(last, 2);
    EXPECT_TRUE(reader.GetFrameByTime(30, last, frame));
    EXPECT_EQ(last, 1);
    EXPECT_TRUE(Near(frame, 0, 0, FrameColor(1), 4));
    // The wrapped index is what gets stored and compared: 480 ms is index 12, kept as 2. That is
    // why 880 ms, index 22, needs no new picture.
    EXPECT_TRUE(reader.GetFrameByTime(480, last, frame)); // index 12 wraps to 2
    EXPECT_EQ(last, 2);
    EXPECT_TRUE(Near(frame, 0, 0, FrameColor(2), 4));
    EXPECT_FALSE(reader.GetFrameByTime(880, last, frame)) << "index 22 is frame 2 again: nothing decoded";

    // A video of one frame, as a scene's medium often is: decoded once
    // whatever the time.
    const QString one = Path("one.qzv");
    ASSERT_TRUE(WriteVideo(one, 1, false, 8));
    TqzZipVideo still;
    ASSERT_TRUE(still.OpenVideo(one));
    still.BuildIndex();
    last = -1;
    EXPECT_TRUE(still.GetFrameByTime(0, last, frame));
    // At 8 frames a second these times give indexes 1, 8 and 480, which all wrap to frame 0.
    for (std::uint32_t ms : {125u, 1000u, 60000u})
        EXPECT_FALSE(still.GetFrameByTime(ms, last, frame)) << ms;
}

// Rewrites the two version bytes of a current file without alpha. The rest is left alone, so the
// test also fixes that the old version has the same header fields and records.
TEST_F(QzvVideoTest, OldVersionReadsWithoutAlpha)
{
    const QString path = Path("old.qzv");
    ASSERT_TRUE(WriteVideo(path, 3, false));
    QByteArray bytes = ReadTestFile(path);
    bytes[2] = 0x00;
    bytes[3] = 0x01;
    ASSERT_TRUE(WriteTestFile(path, bytes));
    TqzZipVideo reader;
    ASSERT_TRUE(reader.OpenVideo(path));
    EXPECT_EQ(reader.Version, QzvVersionOld);
    EXPECT_FALSE(reader.HasAlpha);
    reader.BuildIndex();
    ASSERT_EQ(reader.FrameCount, 3);
    Bitmap frame;
    ASSERT_TRUE(reader.GetFrame(2, frame));
    EXPECT_EQ(frame.Format(), PixelFormat::pf24bit);
    EXPECT_TRUE(Near(frame, 0, 0, FrameColor(2), 4));
}

// The video is written beside its name: until it is finished, an older file of
// that name stays as it was, and an unfinished video leaves nothing behind.
TEST_F(QzvVideoTest, UnfinishedWriterLeavesTheTargetAlone)
{
    const QString path = Path("keep.qzv");
    ASSERT_TRUE(WriteTestFile(path, "older file"));
    {
        // The block ends the writer's life without FinishVideo, so its destructor has to remove
        // the partial file.
        TqzZipVideo writer;
        ASSERT_TRUE(writer.CreateVideo(path, 8, 8, 25, false));
        Bitmap frame = MakeSolid(8, 8, PixelFormat::pf24bit, FrameColor(0));
        ASSERT_TRUE(writer.AddFrame(frame, 50));
        EXPECT_EQ(ReadTestFile(path), QByteArray("older file"));
    }
    EXPECT_EQ(ReadTestFile(path), QByteArray("older file"));
    // Hidden files are listed as well, or a leftover working file with a leading dot would go
    // unnoticed.
    EXPECT_EQ(QDir(dir_).entryList(QDir::Files | QDir::Hidden), QStringList{"keep.qzv"});

    // Finishing a video of the same name does replace the older file.
    ASSERT_TRUE(WriteVideo(path, 2, false));
    TqzZipVideo reader;
    ASSERT_TRUE(reader.OpenVideo(path));
    reader.BuildIndex();
    EXPECT_EQ(reader.FrameCount, 2);
}

// The count in the header decides: with 0 there, the three intact records behind it are not
// offered. The file still opens, and the error text comes when a frame is asked for.
TEST_F(QzvVideoTest, FileWithoutFinalCountReadsEmpty)
{
    const QString path = Path("unfinished.qzv");
    ASSERT_TRUE(WriteVideo(path, 3, false));
    QByteArray bytes = ReadTestFile(path);
    PutU32(bytes, 16, 0);
    ASSERT_TRUE(WriteTestFile(path, bytes));
    TqzZipVideo reader;
    ASSERT_TRUE(reader.OpenVideo(path));
    reader.BuildIndex();
    EXPECT_EQ(reader.FrameCount, 0);
    Bitmap frame;
    EXPECT_FALSE(reader.GetFrame(0, frame));
    EXPECT_EQ(reader.ErrorText, "The QZV video has no frames");
    int last = -1;
    EXPECT_FALSE(reader.GetFrameByTime(100, last, frame));
}

TEST_F(QzvVideoTest, BadFilesDoNotOpen)
{
    const QString good = Path("good.qzv");
    ASSERT_TRUE(WriteVideo(good, 1, false));
    const QByteArray goodBytes = ReadTestFile(good);
    struct Case {
        const char* name;
        QByteArray bytes;   // written unless null
        QString textStart;
    };
    QByteArray badMagic = goodBytes;
    badMagic[0] = 'X';
    QByteArray badVersion = goodBytes;
    badVersion[3] = 0x03;
    QByteArray zeroFps = goodBytes;
    PutU32(zeroFps, 12, 0);
    QByteArray negativeFps = goodBytes;
    PutU32(negativeFps, 12, 0xFFFFFFF0u);
    // A null array means the file is not written at all, while QByteArray("") is empty but not
    // null and gives a file of 0 bytes. The short case is one byte less than the header. Version
    // bytes 00 03 are reported as 0300, low byte first, and the rate FFFFFFF0 is read as signed,
    // hence -16.
    const Case cases[] = {
        {"missing.qzv", QByteArray(), "The QZV file does not exist: "},
        {"empty.qzv", QByteArray(""), "Not a QZV video file: "},
        {"short.qzv", goodBytes.left(19), "Not a QZV video file: "},
        {"magic.qzv", badMagic, "Not a QZV video file: "},
        {"version.qzv", badVersion, "Unknown QZV version 0300: "},
        {"fps0.qzv", zeroFps, "Bad frame rate 0 in the QZV file: "},
        {"fpsneg.qzv", negativeFps, "Bad frame rate -16 in the QZV file: "},
    };
    for (const Case& c : cases) {
        const QString path = Path(c.name);
        if (!c.bytes.isNull()) {
            ASSERT_TRUE(WriteTestFile(path, c.bytes));
        }
        TqzZipVideo reader;
        EXPECT_FALSE(reader.OpenVideo(path)) << c.name;
        EXPECT_EQ(reader.ErrorText, c.textStart + path) << c.name;
        // Building the index and asking for a frame after a failed open must be harmless and leave
        // the reader without frames.
        reader.BuildIndex();
        EXPECT_EQ(reader.FrameCount, 0) << c.name;
        Bitmap frame;
        EXPECT_FALSE(reader.GetFrame(0, frame)) << c.name;
    }
    TqzZipVideo folder;
    EXPECT_FALSE(folder.OpenVideo(dir_));
}

// Damaged or missing frame data cuts the video before that frame; the frames
// before it stay readable, and nothing is read past the file or past the index.
TEST_F(QzvVideoTest, DamagedFramesCutTheVideo)
{
    for (bool hasAlpha : {false, true}) {
        const QString good = Path(hasAlpha ? "three-alpha.qzv" : "three.qzv");
        ASSERT_TRUE(WriteVideo(good, 3, hasAlpha));
        const QByteArray bytes = ReadTestFile(good);
        const std::vector<Record> records = ReadRecords(bytes, hasAlpha);
        ASSERT_EQ(records.size(), 3u);
        const qsizetype extra = hasAlpha ? 4 : 0;
        // Header, JPEG size field and JPEG data, then with alpha its own size field and data. The
        // cuts and patches below are placed from these two offsets.
        const qsizetype start1 = 20 + 4 + records[0].jpeg + extra + records[0].alpha; // record of frame 1
        const qsizetype start2 = start1 + 4 + records[1].jpeg + extra + records[1].alpha;

        struct Case {
            const char* what;
            QByteArray bytes;
            int frames;
        };
        QByteArray hugeCount = bytes;
        PutU32(hugeCount, 16, 0x7FFFFFFF);
        QByteArray negativeCount = bytes;
        PutU32(negativeCount, 16, 0xFFFFFFFFu);
        // Only the first byte of the JPEG data is changed and the sizes stay right, so the index
        // has to look at how a picture begins as well as at its length.
        QByteArray notJpeg = bytes;
        notJpeg[start1 + 4] = 0x00;
        // As a signed number this size would be -16 and move the position backwards; it has to be
        // taken as larger than the file.
        QByteArray hugeSize = bytes;
        PutU32(hugeSize, start1, 0xFFFFFFF0u);
        // A header with a count of 1 and one record of zero sizes: there is no earlier frame to
        // repeat, so the video is empty.
        QByteArray zeroFirst = bytes.left(20);
        zeroFirst.append(QByteArray(hasAlpha ? 8 : 4, '\0'));
        PutU32(zeroFirst, 16, 1);
        // Without alpha this copy stays unchanged, which is why its case expects all 3 frames
        // there.
        QByteArray hugeAlpha = bytes;
        if (hasAlpha)
            PutU32(hugeAlpha, start1 + 4 + records[1].jpeg, 0x7FFFFFFF);
        const Case cases[] = {
            {"complete", bytes, 3},
            {"cut in frame 2", bytes.left(start2 + 10), 2},
            {"cut in the size of frame 2", bytes.left(start2 + 2), 2},
            {"cut after frame 1", bytes.left(start2), 2},
            {"cut in frame 1's size", bytes.left(start1 + 1), 1},
            {"header only", bytes.left(20), 0},
            {"count past the data", hugeCount, 3},
            {"negative count", negativeCount, 0},
            {"frame 1 not a JPEG picture", notJpeg, 1},
            {"frame 1 larger than the file", hugeSize, 1},
            {"first frame a repeat", zeroFirst, 0},
            {"alpha of frame 1 larger than the file", hugeAlpha, hasAlpha ? 1 : 3},
        };
        for (const Case& c : cases) {
            const QString path = Path("damaged.qzv");
            ASSERT_TRUE(WriteTestFile(path, c.bytes));
            TqzZipVideo reader;
            ASSERT_TRUE(reader.OpenVideo(path)) << c.what;
            reader.BuildIndex();
            EXPECT_EQ(reader.FrameCount, c.frames) << c.what << " alpha " << hasAlpha;
            if (c.frames < 3 && c.frames >= 0 && std::string(c.what) != "negative count") {
                EXPECT_TRUE(reader.ErrorText.startsWith(QString("The QZV file is damaged or incomplete: %1 of its ")
                                                            .arg(c.frames)))
                    << reader.ErrorText.toStdString();
            }
            for (int i = 0; i < c.frames; ++i) {
                Bitmap frame;
                ASSERT_TRUE(reader.GetFrame(i, frame)) << c.what << " " << i;
                EXPECT_TRUE(Near(frame, 2, 2, FrameColor(i), 4)) << c.what << " " << i;
            }
            Bitmap frame;
            EXPECT_EQ(reader.GetFrame(c.frames, frame), c.frames > 0) << c.what; // wraps, or no frames
        }
    }
}

// The index accepts these frames, since sizes and the start of the picture are in order. The
// damage shows only when GetFrame decodes, which must then fail with a text that names the frame.
TEST_F(QzvVideoTest, DamagedPicturesGiveFalse)
{
    for (bool hasAlpha : {false, true}) {
        const QString good = Path("one.qzv");
        ASSERT_TRUE(WriteVideo(good, 1, hasAlpha));
        const QByteArray bytes = ReadTestFile(good);
        const std::vector<Record> records = ReadRecords(bytes, hasAlpha);
        ASSERT_EQ(records.size(), 1u);

        // JPEG data that begins well but cannot be decoded.
        QByteArray badJpeg = bytes;
        // The data starts at 24, after the header and the size field. Its first two bytes, the
        // JPEG start marker, are kept so that BuildIndex still counts the frame.
        for (qsizetype i = 24 + 2; i < 24 + qsizetype(records[0].jpeg); ++i)
            badJpeg[i] = char(0x5A);
        ASSERT_TRUE(WriteTestFile(Path("badjpeg.qzv"), badJpeg));
        TqzZipVideo reader;
        ASSERT_TRUE(reader.OpenVideo(Path("badjpeg.qzv")));
        reader.BuildIndex();
        ASSERT_EQ(reader.FrameCount, 1);
        Bitmap frame = MakeSolid(3, 3, PixelFormat::pf24bit, Bgr{1, 2, 3});
        EXPECT_FALSE(reader.GetFrame(0, frame));
        EXPECT_TRUE(reader.ErrorText.startsWith("Frame 0 of the QZV file is damaged: ")) << reader.ErrorText.toStdString();
        // A failed read leaves the caller's 3 x 3 bitmap as it was.
        EXPECT_EQ(frame.Width(), 3);

        if (hasAlpha) {
            QByteArray badGif = bytes;
            // Skips the JPEG data and the alpha size field, so the alpha data alone is overwritten
            // and the colour picture stays readable.
            const qsizetype alphaAt = 24 + records[0].jpeg + 4;
            for (qsizetype i = alphaAt; i < alphaAt + qsizetype(records[0].alpha); ++i)
                badGif[i] = char(0xA5);
            ASSERT_TRUE(WriteTestFile(Path("badgif.qzv"), badGif));
            TqzZipVideo alphaReader;
            ASSERT_TRUE(alphaReader.OpenVideo(Path("badgif.qzv")));
            alphaReader.BuildIndex();
            ASSERT_EQ(alphaReader.FrameCount, 1);
            EXPECT_FALSE(alphaReader.GetFrame(0, frame));
            EXPECT_TRUE(alphaReader.ErrorText.startsWith("The alpha of frame 0 of the QZV file is damaged: "))
                << alphaReader.ErrorText.toStdString();
        }
    }
}

// One writer goes through all of this: after refused calls to CreateVideo there is no open video,
// so adding and finishing fail, yet a later valid CreateVideo works. An empty bitmap is refused
// without spoiling the video, which can still be finished.
TEST_F(QzvVideoTest, WriterRefusesBadArguments)
{
    TqzZipVideo writer;
    EXPECT_FALSE(writer.CreateVideo(Path("a.qzv"), 0, 10, 25, false));
    EXPECT_FALSE(writer.CreateVideo(Path("a.qzv"), 10, 10, 0, false));
    EXPECT_FALSE(writer.CreateVideo(Path("no/such/folder/a.qzv"), 10, 10, 25, false));
    EXPECT_TRUE(writer.ErrorText.startsWith("Cannot create the QZV file ")) << writer.ErrorText.toStdString();
    Bitmap frame = MakeSolid(4, 4, PixelFormat::pf24bit, FrameColor(0));
    EXPECT_FALSE(writer.AddFrame(frame, 50));
    EXPECT_FALSE(writer.FinishVideo(NoStop));

    ASSERT_TRUE(writer.CreateVideo(Path("b.qzv"), 10, 10, 25, false));
    Bitmap empty;
    EXPECT_FALSE(writer.AddFrame(empty, 50));
    EXPECT_TRUE(writer.FinishVideo(NoStop));
    EXPECT_FALSE(QFileInfo::exists(Path("a.qzv")));
}

} // namespace
