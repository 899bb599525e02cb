/*
 * Checks how BMP, JPEG, GIF and ready sheet files become one stream: three 32-bit numbers for
 * frame width, height and count, a 16-bit delay per frame, then a BMP holding the grid of frames.
 * The tests write small pictures into a test folder, convert them with MakeBmpEx and read the
 * result back through ParseBmpEx, so that sizes, delays and pixels are compared as a reader of the
 * stream would see them. Some tests put old bytes into the stream first, to show that a conversion
 * without a result empties it.
 */
#include "flash/BmpEx.h"

#include "tests/flash/FlashTestPictures.h"
#include "tests/TestSupport.h"
#include "media/GifFrameSheet.h"
#include "platform/BmpStream.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <cstring>
#include <span>

namespace {

// Delays gets one entry per frame, while Sheet is the whole grid of frames and not a single one.
struct Parsed {
    int FrameWidth = 0, FrameHeight = 0, FrameCount = 0;
    std::vector<int> Delays;
    Bitmap Sheet;
};

// Reads a stream back by its layout; false when it does not hold one.
bool ParseBmpEx(const QByteArray& bytes, Parsed& out)
{
    // This has to come first: the code below uses FrameCount from the bytes as an index, and a
    // count of 1000 in a stream of 20 bytes would read far past its end.
    if (!IsValidBmpEx(bytes))
        return false;
    // Takes four bytes in the machine's own order, which matches the stream's low-byte-first
    // numbers on a little-endian machine.
    auto get32 = [&](int at) {
        std::int32_t v;
        std::memcpy(&v, bytes.constData() + at, 4);
        return v;
    };
    out.FrameWidth = get32(0);
    out.FrameHeight = get32(4);
    out.FrameCount = get32(8);
    // Some tests parse several streams into the same Parsed, so the delays of the last one have to
    // go.
    out.Delays.clear();
    // The low byte comes first. The casts keep bytes above 127 positive where char is signed: 1000
    // is stored as E8 03 and gives 232 + 3 x 256.
    for (int i = 0; i < out.FrameCount; ++i)
        out.Delays.push_back(static_cast<unsigned char>(bytes[12 + 2 * i]) |
                             static_cast<unsigned char>(bytes[13 + 2 * i]) << 8);
    // The BMP follows the last delay, so it starts at byte 14 for one frame and at byte 28 for
    // eight.
    return ReadBmpStream(bytes.mid(12 + 2 * out.FrameCount), out.Sheet);
}

// toHex writes lower-case digits, so expected strings must be lower case too.
QString HexOf(const QByteArray& b)
{
    return QString::fromLatin1(b.toHex());
}

}  // namespace

TEST(BmpEx, FrameSheetNamesAreReadFromTheFileNameOnly)
{
    struct Case {
        const char* file;
        int kind, w, h, delay;
    };
    // A name without "_" gives a delay of 0, and one with "_" but no number for the delay gives
    // 200. The size needs an "x" after the "_"; upper or lower case makes no difference, nor does
    // it in the extension.
    const Case cases[] = {
        {"/m/wave_64x48.bmp", 0, 64, 48, 200},
        {"/m/flag_64x48_80.BMP", 0, 64, 48, 80},
        {"/m/JPEG动画示例1_128x128_1000.jpg", 1, 128, 128, 1000},
        {"/m/a.jpeg", 1, 0, 0, 0},
        {"/m/logo.bmp", 0, 0, 0, 0},
        {"/my_folder/x/logo.bmp", 0, 0, 0, 0},     // the folder's "_" and "x" say nothing
        {"/m/sprite_64X32_0.bmp", 0, 64, 32, 0},  // a delay of 0 is the caller's to replace
        {"/m/box_sheet.bmp", 0, 0, 0, 200},        // "x" only before the "_": no size
    };
    for (const Case& c : cases) {
        // Starting from -1 tells a value that was set to 0 from one that was never written.
        int kind = -1, w = -1, h = -1, delay = -1;
        GetFlashActImageInfo(QString::fromUtf8(c.file), kind, w, h, delay);
        EXPECT_EQ(kind, c.kind) << c.file;
        EXPECT_EQ(w, c.w) << c.file;
        EXPECT_EQ(h, c.h) << c.file;
        EXPECT_EQ(delay, c.delay) << c.file;
    }
    // Other kinds leave the frame values, and unknown extensions the kind, as they were.
    for (auto [file, kind] : {std::pair{"/m/a_10x10.gif", 2}, {"/m/a_10x10.bmpex", 3}, {"/m/a_10x10.png", 7}}) {
        // 7 is just the starting value here: the PNG row expects it back because that extension
        // sets no kind.
        int k = 7, w = -1, h = -1, delay = -1;
        GetFlashActImageInfo(QString::fromUtf8(file), k, w, h, delay);
        EXPECT_EQ(k, kind) << file;
        EXPECT_EQ(w, -1) << file;
        EXPECT_EQ(delay, -1) << file;
    }
}

// The whole stream of a 2 x 2 picture, byte for byte: header, one delay of
// 1 ms, BMP file header, 40-byte info header, rows bottom-up padded to 4.
TEST(BmpEx, GoldenBytesOfATwoByTwoPicture)
{
    Bitmap b(2, 2, PixelFormat::pf24bit);
    // The bytes of a pixel lie in the order blue, green, red, so red is 00 00 FF.
    const std::uint8_t top[6] = {0x00, 0x00, 0xFF, 0x00, 0xFF, 0x00};     // red, green
    const std::uint8_t bottom[6] = {0xFF, 0x00, 0x00, 0xFF, 0xFF, 0xFF};  // blue, white
    std::memcpy(b.ScanLine(0), top, 6);
    std::memcpy(b.ScanLine(1), bottom, 6);
    QByteArray stream;
    MakeBmpExWithBmp(b, stream);
    // The sizes follow from the picture: a row of 2 x 3 bytes is padded to 8, two rows make 16
    // (hex 10), the pixels start at 14 + 40 = 54 (hex 36), and the BMP is 70 bytes long (hex 46).
    EXPECT_EQ(HexOf(stream), QStringLiteral("02000000"
                                            "02000000"
                                            "01000000"
                                            "0100"
                                            "424d" "46000000" "00000000" "36000000"
                                            "28000000" "02000000" "02000000" "0100" "1800" "00000000"
                                            "10000000" "c40e0000" "c40e0000" "00000000" "00000000"
                                            "ff0000" "ffffff" "0000"
                                            "0000ff" "00ff00" "0000"));
    // The file holds the bottom row first; reading it back must put the top row at ScanLine(0)
    // again.
    Parsed p;
    ASSERT_TRUE(ParseBmpEx(stream, p));
    EXPECT_EQ(p.Sheet.Width(), 2);
    EXPECT_EQ(std::memcmp(p.Sheet.ScanLine(0), top, 6), 0);
    EXPECT_EQ(std::memcmp(p.Sheet.ScanLine(1), bottom, 6), 0);
}

TEST(BmpEx, PremultipliesThirtyTwoBitPictures)
{
    struct Case {
        int c, a, out;
    };
    // The result is colour x alpha / 255, rounded to the nearest and not cut off: 1 x 127 / 255 =
    // 0.498 gives 0, while 1 x 128 / 255 = 0.502 gives 1.
    for (const Case& k : {Case{255, 128, 128}, {200, 0, 0}, {200, 255, 200}, {100, 128, 50}, {1, 127, 0}, {1, 128, 1}}) {
        Bitmap b = Bitmap::Filled(1, 1, PixelFormat::pf32bit, 0);
        b.ScanLine(0)[0] = b.ScanLine(0)[1] = b.ScanLine(0)[2] = static_cast<std::uint8_t>(k.c);
        b.ScanLine(0)[3] = static_cast<std::uint8_t>(k.a);
        RefDrawBmp(b);
        EXPECT_EQ(b.ScanLine(0)[0], k.out) << k.c << " " << k.a;
        EXPECT_EQ(b.ScanLine(0)[3], k.a);
    }
    // A picture in the default format of SolidBitmap must come through unchanged.
    Bitmap grey = SolidBitmap(1, 1, RgbColor(9, 9, 9));
    RefDrawBmp(grey);
    EXPECT_EQ(grey.ScanLine(0)[0], 9);
}

TEST(BmpEx, PicturesBecomeSheetsByTheirNames)
{
    const QString dir = MakeTestDir("bmpex");
    ASSERT_TRUE(SaveBmpFile(SolidBitmap(256, 96, RgbColor(10, 20, 30)), dir + "/wave_64x48.bmp"));
    ASSERT_TRUE(SaveBmpFile(SolidBitmap(50, 40, RgbColor(10, 20, 30)), dir + "/logo.bmp"));
    ASSERT_TRUE(SaveBmpFile(SolidBitmap(40, 30, RgbColor(10, 20, 30)), dir + "/many_1x1.bmp"));     // 1,200 frames
    ASSERT_TRUE(SaveBmpFile(SolidBitmap(40, 30, RgbColor(10, 20, 30)), dir + "/wide_64x10.bmp"));   // no frame fits
    ASSERT_TRUE(SaveBmpFile(SolidBitmap(10, 10, RgbColor(10, 20, 30)), dir + "/zero_0x0_0.bmp"));
    // The folder has to exist before the picture is saved in it. Its "_" must not be taken for the
    // start of a size.
    ASSERT_TRUE(QDir().mkpath(dir + "/my_pics"));
    ASSERT_TRUE(SaveBmpFile(SolidBitmap(30, 20, RgbColor(10, 20, 30)), dir + "/my_pics/plain.bmp"));
    ASSERT_TRUE(WriteJpegFile(dir + "/photo.jpg", SolidBitmap(16, 8, RgbColor(200, 100, 50))));
    struct Case {
        const char* file;
        bool ok;
        int frameW, frameH, count, delay;
    };
    // The frame count is whole columns times whole rows: 256 x 96 with frames of 64 x 48 gives 4 x
    // 2 = 8. A size of 0 x 0 or none makes the whole picture one frame, and a delay of 0 becomes
    // 100. A frame wider than the picture gives no column at all, which is a failure and not a
    // single frame.
    const Case cases[] = {
        {"wave_64x48.bmp", true, 64, 48, 8, 200},
        {"logo.bmp", true, 50, 40, 1, 100},
        {"my_pics/plain.bmp", true, 30, 20, 1, 100},
        {"zero_0x0_0.bmp", true, 10, 10, 1, 100},
        {"photo.jpg", true, 16, 8, 1, 100},
        {"many_1x1.bmp", false, 0, 0, 0, 0},
        {"wide_64x10.bmp", false, 0, 0, 0, 0},
        {"missing.bmp", false, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        QByteArray stream("old");
        EXPECT_EQ(MakeBmpEx(dir + "/" + c.file, stream, 100), c.ok) << c.file;
        if (!c.ok) {
            // A refused picture must not leave the old bytes behind, as a caller could send them
            // on.
            EXPECT_TRUE(stream.isEmpty()) << c.file;
            continue;
        }
        Parsed p;
        ASSERT_TRUE(ParseBmpEx(stream, p)) << c.file;
        EXPECT_EQ(p.FrameWidth, c.frameW) << c.file;
        EXPECT_EQ(p.FrameHeight, c.frameH) << c.file;
        EXPECT_EQ(p.FrameCount, c.count) << c.file;
        // The name holds a single delay, and each frame of the sheet gets it.
        EXPECT_EQ(p.Delays, std::vector<int>(static_cast<std::size_t>(c.count), c.delay)) << c.file;
        // At full opacity these pictures need no alpha, so the sheet stays at 24 bits.
        EXPECT_EQ(p.Sheet.Format(), PixelFormat::pf24bit) << c.file;
    }
}

TEST(BmpEx, OpacityMakesAPremultipliedThirtyTwoBitSheet)
{
    const QString dir = MakeTestDir("bmpex");
    ASSERT_TRUE(WriteJpegFile(dir + "/p.jpg", SolidBitmap(16, 16, RgbColor(200, 100, 50))));
    Bitmap alpha = Bitmap::Filled(4, 4, PixelFormat::pf32bit, 0);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            std::uint8_t* p = alpha.ScanLine(y) + x * 4;
            // The colour is stored unmultiplied, so the values expected below show that the
            // conversion multiplies it exactly once.
            p[0] = p[1] = p[2] = 200;
            p[3] = 200;
        }
    ASSERT_TRUE(SaveBmpFile(alpha, dir + "/a.bmp"));

    QByteArray stream;
    ASSERT_TRUE(MakeBmpEx(dir + "/p.jpg", stream, 50));
    Parsed p;
    ASSERT_TRUE(ParseBmpEx(stream, p));
    ASSERT_EQ(p.Sheet.Format(), PixelFormat::pf32bit);
    // A pixel in the middle of the picture, four bytes each. Its alpha is exact, 255 x 50 / 100 =
    // 127.5 rounded to 128; the colours get a tolerance because JPEG changes them slightly.
    const std::uint8_t* px = p.Sheet.ScanLine(8) + 8 * 4;
    EXPECT_EQ(px[3], 128);
    EXPECT_NEAR(px[2], 100, 3);  // red 200 halved
    EXPECT_NEAR(px[0], 25, 3);   // blue 50 halved

    // A 32-bit picture keeps its own alpha, scaled, and is premultiplied by it.
    ASSERT_TRUE(MakeBmpEx(dir + "/a.bmp", stream, 50));
    ASSERT_TRUE(ParseBmpEx(stream, p));
    // The picture's alpha and the opacity are combined before the colour is multiplied: 200 x 50 /
    // 100 = 100.
    EXPECT_EQ(p.Sheet.ScanLine(0)[3], 100);
    EXPECT_EQ(p.Sheet.ScanLine(0)[0], 78);  // 200 x 100 / 255
    ASSERT_TRUE(MakeBmpEx(dir + "/a.bmp", stream, 100));
    ASSERT_TRUE(ParseBmpEx(stream, p));
    EXPECT_EQ(p.Sheet.ScanLine(0)[3], 200);
    EXPECT_EQ(p.Sheet.ScanLine(0)[0], 157);  // 200 x 200 / 255
}

TEST(BmpEx, BmpExFilesPassThroughOnlyWhenWhole)
{
    const QString dir = MakeTestDir("bmpex");
    QByteArray good;
    // 8 x 4 pixels hold exactly two frames of 4 x 4, which is what the wrong counts below are
    // measured against.
    Bitmap sheet = SolidBitmap(8, 4, RgbColor(1, 2, 3));
    const std::uint16_t delays[2] = {70, 90};
    good = BmpExBytes(4, 4, delays, sheet);
    ASSERT_TRUE(WriteTestFile(dir + "/good.bmpex", good));
    QByteArray stream;
    ASSERT_TRUE(MakeBmpEx(dir + "/good.bmpex", stream, 20));
    EXPECT_EQ(stream, good) << "byte for byte, whatever the opacity";

    // Changes one number in a copy. Calling data() on the copy detaches it, so good keeps its
    // bytes for the next row.
    auto with32 = [&](int at, std::int32_t v) {
        QByteArray b = good;
        std::memcpy(b.data() + at, &v, 4);
        return b;
    };
    struct Bad {
        const char* why;
        QByteArray bytes;
    };
    // Each row breaks one rule of an otherwise whole stream. In the last one, 12 + 4 skips the
    // header and two delays, and 18 is the place of the width in a BMP; a width of 5000 needs far
    // more pixel bytes than there are.
    const Bad bad[] = {
        {"truncated", good.left(good.size() - 5)},
        {"header only", good.left(12)},
        {"no frames", with32(8, 0)},
        {"more frames than the grid", with32(8, 3)},
        {"beyond the frame limit", with32(8, 1002)},
        {"frame wider than the side limit", with32(0, 16385)},
        {"negative height", with32(4, -4)},
        {"BMP size beyond the bytes", with32(12 + 4 + 18, 5000)},
    };
    for (const Bad& b : bad) {
        ASSERT_TRUE(WriteTestFile(dir + "/bad.bmpex", b.bytes));
        stream = "old";
        EXPECT_FALSE(MakeBmpEx(dir + "/bad.bmpex", stream, 100)) << b.why;
        EXPECT_TRUE(stream.isEmpty()) << b.why;
    }
}

// A file of no picture kind writes nothing; one named as a picture kind the
// program reads (a PNG here) is a picture, and refused when it is none.
TEST(BmpEx, OtherKindsWriteNothing)
{
    const QString dir = MakeTestDir("bmpex");
    ASSERT_TRUE(WriteTestFile(dir + "/a.txt", "not read"));
    ASSERT_TRUE(WriteTestFile(dir + "/a.wav", "not read"));
    for (const char* f : {"/a.txt", "/a.wav"}) {
        QByteArray stream("old");
        // Success with an empty stream means there was nothing to convert, so a caller has to look
        // at the stream as well as at the result.
        EXPECT_TRUE(MakeBmpEx(dir + f, stream, 100)) << f;
        EXPECT_TRUE(stream.isEmpty()) << f;
    }
    ASSERT_TRUE(WriteTestFile(dir + "/a.png", "not a picture"));
    QByteArray stream("old");
    EXPECT_FALSE(MakeBmpEx(dir + "/a.png", stream, 100));
    EXPECT_TRUE(stream.isEmpty());
}

TEST(BmpEx, GifSheetRowsHonourTheRowLimit)
{
    struct Case {
        int frames, height, limit, rows;
    };
    // In each case the rows divide the frames, so no cell stays empty. For 12 frames of 600, three
    // rows (1800) fit into 2048 and four (2400) do not; a limit of 0 lifts the bound and gives 6.
    // Nine frames of 2000 still get 3 rows, so the limit does not bound the height of every sheet.
    for (const Case& c : {Case{12, 400, 2048, 4}, {12, 600, 2048, 3}, {12, 300, 2048, 6}, {7, 10, 2048, 1},
                          {10, 500, 2048, 2}, {10, 400, 2048, 5}, {25, 2000, 2048, 1}, {12, 600, 0, 6},
                          {9, 2000, 2048, 3}}) {
        // 25 frames of 2000 rows: 5 divides 25 but 5 rows do not fit; 25 is odd.
        EXPECT_EQ(GifSheetRows(c.frames, c.height, c.limit), c.rows) << c.frames << " x " << c.height;
    }
}

TEST(BmpEx, GifFramesAreLaidOutInRows)
{
    const QString dir = MakeTestDir("bmpex");
    struct Case {
        int frames, height, columns, rows;
    };
    for (const Case& c : {Case{12, 400, 3, 4}, {12, 600, 4, 3}, {7, 10, 7, 1}}) {
        const QString file = dir + QStringLiteral("/g%1_%2.gif").arg(c.frames).arg(c.height);
        // GIF delays count in hundredths of a second, so the 7 given here comes back as 70 ms.
        ASSERT_TRUE(WriteTestGif(file, c.frames, 6, c.height, 7));
        QByteArray stream;
        ASSERT_TRUE(MakeBmpEx(file, stream, 100)) << c.frames;
        Parsed p;
        ASSERT_TRUE(ParseBmpEx(stream, p)) << c.frames;
        EXPECT_EQ(p.FrameCount, c.frames);
        EXPECT_EQ(p.FrameWidth, 6);
        EXPECT_EQ(p.FrameHeight, c.height);
        EXPECT_EQ(p.Sheet.Width(), 6 * c.columns) << c.frames << " x " << c.height;
        EXPECT_EQ(p.Sheet.Height(), c.height * c.rows) << c.frames << " x " << c.height;
        EXPECT_EQ(p.Delays, std::vector<int>(static_cast<std::size_t>(c.frames), 70));
        // Frame k lies in column k mod columns, row k div columns.
        for (int k = 0; k < c.frames; ++k) {
            // Samples the middle of each frame, away from its neighbours. Of 12 frames of 400
            // rows, frame 5 lies in column 2 and row 1, so this reads row 600, pixel 15.
            const std::uint8_t* px =
                p.Sheet.ScanLine((k / c.columns) * c.height + c.height / 2) + ((k % c.columns) * 6 + 3) * 3;
            EXPECT_EQ(px[2], ColorRed(FrameColor(k))) << k;
            EXPECT_EQ(px[1], ColorGreen(FrameColor(k))) << k;
        }
    }
}

TEST(BmpEx, GifStillsAndTransparency)
{
    const QString dir = MakeTestDir("bmpex");
    ASSERT_TRUE(WriteTestGif(dir + "/one.gif", 1, 5, 4));
    QByteArray stream;
    ASSERT_TRUE(MakeBmpEx(dir + "/one.gif", stream, 100));
    Parsed p;
    ASSERT_TRUE(ParseBmpEx(stream, p));
    EXPECT_EQ(p.FrameCount, 1);
    // A GIF of one frame has nothing to play and gets a fixed delay of 10 seconds.
    EXPECT_EQ(p.Delays, std::vector<int>{10000});

    // A transparent first frame gives a 32-bit sheet: the transparent pixel
    // has alpha 0 (and so, premultiplied, no colour); the rest is opaque.
    ASSERT_TRUE(WriteTestGif(dir + "/t.gif", 2, 5, 4, 10, true));
    ASSERT_TRUE(MakeBmpEx(dir + "/t.gif", stream, 100));
    ASSERT_TRUE(ParseBmpEx(stream, p));
    ASSERT_EQ(p.Sheet.Format(), PixelFormat::pf32bit);
    for (int frame = 0; frame < 2; ++frame) {  // two rows of one frame
        const std::uint8_t* corner = p.Sheet.ScanLine(frame * 4);
        EXPECT_EQ(corner[3], 0) << frame;
        EXPECT_EQ(corner[0] | corner[1] | corner[2], 0) << frame;
        // Pixel 2 of row 2 lies inside the 5 x 4 frame, clear of the transparent corner.
        const std::uint8_t* inside = p.Sheet.ScanLine(frame * 4 + 2) + 2 * 4;
        EXPECT_EQ(inside[3], 255) << frame;
        EXPECT_EQ(inside[2], ColorRed(FrameColor(frame))) << frame;
    }

    // The file ends within the screen size that follows the signature, so there is no frame to
    // read.
    ASSERT_TRUE(WriteTestFile(dir + "/broken.gif", "GIF89a\x05\x00"));
    EXPECT_FALSE(MakeBmpEx(dir + "/broken.gif", stream, 100));
}
