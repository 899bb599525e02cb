// The bmpex reader: streams as the wizard lays them out, and streams that lie.
#include "media/BmpExReader.h"
#include "tests/flash/FlashFixtures.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

namespace {

// Overwrites four bytes in the host's byte order; at + 4 must not pass the end. In the header,
// offset 0 is the frame width, 4 the height and 8 the frame count. The non-const data() detaches a
// shared array, so spoiling a copy leaves the original as it was.
void SetI32(QByteArray& b, int at, std::int32_t v) { std::memcpy(b.data() + at, &v, 4); }

TEST(BmpExReaderTest, GoldenTwoByTwoStream)
{
    // 2 x 2, one frame of 100 ms, a 24-bit BMP (rows bottom-up): blue, green over red, white.
    const QByteArray stream = QByteArray::fromHex("02000000" "02000000" "01000000" "6400"
                                                  "424d" "46000000" "00000000" "36000000"
                                                  "28000000" "02000000" "02000000" "0100" "1800" "00000000"
                                                  "10000000" "130b0000" "130b0000" "00000000" "00000000"
                                                  "0000ff" "ffffff" "0000"
                                                  "ff0000" "00ff00" "0000");
    TBmpExPicture pic;
    QString error;
    ASSERT_TRUE(ReadBmpEx({Bytes(stream), Size(stream)}, pic, error)) << error.toStdString();
    EXPECT_EQ(pic.FrameWidth, 2);
    EXPECT_EQ(pic.FrameHeight, 2);
    EXPECT_EQ(pic.FrameCount, 1);
    EXPECT_EQ(pic.Delays, std::vector<std::uint16_t>{100});
    EXPECT_FALSE(pic.HasAlpha());
    // The stream stores the bottom row first, so blue at row 0 shows that the reader turned the
    // rows over.
    EXPECT_EQ(pic.Sheet.ScanLine(0)[0], 255);    // blue at the top left
    EXPECT_EQ(pic.Sheet.ScanLine(1)[3 + 1], 255); // white at the bottom right
}

TEST(BmpExReaderTest, FramesRunLeftToRightThenDown)
{
    // Five frames of 4 x 3, three to a row: frame 4 falls in column 1 of row 1, at x = 4, y = 3.
    // The delays add up to 150 ms.
    const QByteArray stream = SolidBmpEx(4, 3, {RgbColor(10, 0, 0), RgbColor(20, 0, 0), RgbColor(30, 0, 0),
                                                RgbColor(40, 0, 0), RgbColor(50, 0, 0)},
                                         {10, 20, 30, 40, 50}, 3, {255, 255, 128, 255, 0});
    TBmpExPicture pic;
    QString error;
    ASSERT_TRUE(ReadBmpEx({Bytes(stream), Size(stream)}, pic, error)) << error.toStdString();
    EXPECT_TRUE(pic.HasAlpha());
    EXPECT_EQ(pic.Columns(), 3);
    EXPECT_EQ(pic.FrameRect(4), QRect(4, 3, 4, 3));
    EXPECT_EQ(pic.RunMs(), 150);
    const QRect third = pic.FrameRect(2);
    // A sheet with alpha has 4 bytes a pixel. Red is stored as 30 * 128 / 255, about 15.
    const std::uint8_t* p = pic.Sheet.ScanLine(third.y()) + third.x() * 4;
    EXPECT_EQ(p[2], 15); // red 30 at alpha 128, premultiplied
    EXPECT_EQ(p[3], 128);
}

TEST(BmpExReaderTest, StreamsThatLieAreRefused)
{
    const QByteArray good = SolidBmpEx(4, 4, {RgbColor(1, 2, 3), RgbColor(4, 5, 6)}, {100, 100});
    struct Case {
        const char* what;
        std::function<void(QByteArray&)> spoil;
    };
    // 16 bytes are the header and two delays, so truncating there leaves everything but the
    // bitmap. A count of 1000 is within the frame limit but asks for 2000 bytes of delays.
    const Case cases[] = {
        {"shorter than the header", [](QByteArray& b) { b.truncate(11); }},
        {"no frames", [](QByteArray& b) { SetI32(b, 8, 0); }},
        {"1,002 frames", [](QByteArray& b) { SetI32(b, 8, 1002); }},
        {"negative frame count", [](QByteArray& b) { SetI32(b, 8, -1); }},
        {"frame wider than the limit", [](QByteArray& b) { SetI32(b, 0, 16385); }},
        {"negative frame height", [](QByteArray& b) { SetI32(b, 4, -4); }},
        {"more frames than the grid holds", [](QByteArray& b) { SetI32(b, 8, 3); }},
        {"frame wider than the sheet", [](QByteArray& b) { SetI32(b, 0, 9); }},
        {"the delay table runs past the end", [](QByteArray& b) { SetI32(b, 8, 1000); }},
        {"the bitmap is cut short", [](QByteArray& b) { b.chop(5); }},
        {"no bitmap", [](QByteArray& b) { b.truncate(16); }},
    };
    for (const Case& c : cases) {
        // Each case spoils its own copy, so only one thing is wrong at a time.
        QByteArray bad = good;
        c.spoil(bad);
        TBmpExPicture pic;
        QString error;
        EXPECT_FALSE(ReadBmpEx({Bytes(bad), Size(bad)}, pic, error)) << c.what;
        // A refusal must also say why; callers print this text.
        EXPECT_FALSE(error.isEmpty()) << c.what;
    }
    // Frame size 0 stands for the whole sheet.
    QByteArray whole = SolidBmpEx(4, 4, {RgbColor(1, 2, 3)}, {100});
    // Both sizes are zeroed, and the frame must come out as the sheet's 4 x 4.
    SetI32(whole, 0, 0);
    SetI32(whole, 4, 0);
    TBmpExPicture pic;
    QString error;
    ASSERT_TRUE(ReadBmpEx({Bytes(whole), Size(whole)}, pic, error)) << error.toStdString();
    EXPECT_EQ(pic.FrameRect(0), QRect(0, 0, 4, 4));
}

} // namespace
