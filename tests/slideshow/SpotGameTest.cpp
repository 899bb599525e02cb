/*
 * Tests the spot-the-difference games built from an album, from the byte layout of their records
 * up to finished programs that are run. The photo-based helpers fill the global album first; a
 * TSpotGame then takes its levels from that album, so MakePhotoAlbum has to come before
 * FillFromAlbum. CreateChaBieBmp is tested directly on bitmaps with fixed seeds, while the package
 * tests go through TSpotPackage::MakeExe. Games that get written are read back by ReadSpotPackage
 * or by running the player and searching its text output. The damage cases rely on the same byte
 * offsets that the golden record test pins down.
 */
#include "slideshow/SpotGame.h"

#include "album/AlbumModel.h"
#include "platform/BmpStream.h"
#include "platform/Folders.h"
#include "platform/JpegImage.h"
#include "tests/TestSupport.h"
#include "tests/media/WriterProbe.h"
#include "tests/slideshow/SlideshowTestAlbum.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

namespace {

// One checked level a photo of the album in memory, with the values the
// wizard's rows start with.
void FillFromAlbum(TSpotGame& game)
{
    // Emptied first, so that filling the same game twice does not double its levels.
    game.Levels.clear();
    for (int i = 0; i < PhotoCount; ++i) {
        const TSpotLevelDefaults d = SpotLevelDefaults(i);
        // The first value is the photo's index in the album, counted from 0; the game's messages
        // count levels from 1.
        game.Levels.push_back(TSpotLevel{i, true, d.Differences, d.ErrorChances, d.TimeLimit});
    }
}


// The bare player. Given a game's path as argument it reads that file, whereas a finished game is
// run without arguments and reads itself.
QString Stub()
{
    return ProgramFolder() + SpotStubLayout.StubName;
}

// A picture whose red grows to the right and green downwards.
Bitmap RampBitmap(int width, int height)
{
    Bitmap bmp(width, height, PixelFormat::pf24bit);
    for (int y = 0; y < height; ++y) {
        // Pixels lie as blue, green, red, three bytes each, so 3 * x + 2 is the red one.
        std::uint8_t* line = bmp.ScanLine(y);
        for (int x = 0; x < width; ++x) {
            line[3 * x] = 90;
            line[3 * x + 1] = static_cast<std::uint8_t>(y * 255 / std::max(1, height - 1));
            // The last column reaches exactly 255. The divisor is kept at 1 or more, so a picture
            // one pixel wide does not divide by zero.
            line[3 * x + 2] = static_cast<std::uint8_t>(x * 255 / std::max(1, width - 1));
        }
    }
    return bmp;
}

QByteArray JpegOf(const Bitmap& bmp)
{
    JpegImage jpeg;
    // A failed encode is reported but does not end the helper, which then returns whatever bytes
    // the encoder holds.
    EXPECT_TRUE(jpeg.Encode(bmp, 95));
    return jpeg.Bytes();
}

// Right and Bottom are exclusive: of a rectangle from 20 to 60, column 59 is inside and column 60
// is not.
bool Inside(const TSpotRect& r, int x, int y)
{
    return x >= r.Left && x < r.Right && y >= r.Top && y < r.Bottom;
}

// Photos of the given pictures as the album in memory.
void MakePhotoAlbum(const std::vector<QByteArray>& jpegs)
{
    NewAlbumModel();
    SetStartupHeaderDefaults(AlbumHeader);
    int i = 0;
    for (const QByteArray& bytes : jpegs) {
        JpegImage jpeg;
        // The bytes are loaded only to learn the picture's size; the album keeps the bytes as
        // given. A failed ASSERT leaves this helper, not the test that called it.
        ASSERT_TRUE(jpeg.LoadFromBytes(bytes));
        TPhotoHeader1 photo;
        photo.Name.Set(QStringLiteral("Photo %1").arg(++i));
        photo.Photo = bytes;
        photo.Width = jpeg.Width();
        photo.Height = jpeg.Height();
        // AppendPhoto answers a negative value on failure. The photo is moved away here, so
        // nothing may read it afterwards.
        ASSERT_GE(AppendPhoto(std::move(photo)), 0);
    }
    // The header holds a count of its own, which is brought level with the global one once all
    // photos are in.
    AlbumHeader.PhotoCount = PhotoCount;
}

TSpotPictures TestPictures()
{
    // All pictures differ in size, so the player's output shows which one landed in which place.
    Bitmap title = Bitmap::Filled(50, 20, PixelFormat::pf32bit, 0);
    Bitmap start(40, 30);
    start.Fill(RgbColor(0, 128, 0));
    Bitmap back(64, 64);
    back.Fill(RgbColor(0, 0, 128));
    Bitmap end(30, 40);
    end.Fill(RgbColor(128, 0, 0));
    // The order is that of the fields of TSpotPictures: title, start, background, end.
    return {WriteBmpStream(title), WriteBmpStream(start), WriteBmpStream(back), WriteBmpStream(end)};
}

} // namespace

TEST(SpotRecords, GoldenBytesOfTheDefaults)
{
    TSpotGame game;
    // Two of the three levels are checked, which is why the record's level count below is 2 and
    // not 3.
    game.Levels = {{0, true, 3, 6, 200}, {1, false, 3, 6, 195}, {2, true, 4, 5, 190}};
    const TSpotGameRcd rec = MakeSpotRecord(game);
    // The struct's memory is what goes into the game file, so a changed field, order or padding
    // shows up here as a changed byte.
    const QByteArray bytes(reinterpret_cast<const char*>(&rec), sizeof(rec));
    // "找茬游戏" in the album code page.
    EXPECT_EQ(bytes.left(13).toHex(), QByteArray("47414d4508d5d2b2e7d3cecfb7"));
    // One padding byte follows the 31 bytes of the title field (length byte and 30 of text),
    // bringing the numbers to offset 36. They are little-endian: 20030000 is 0x320 = 800, the
    // window's width, and 58020000 is 600, its height. The level count comes last, at offset 64.
    EXPECT_EQ(bytes.mid(35, 33).toHex(),
              QByteArray("00" "20030000" "58020000" "00000000" "0f000080" "00000000" "ff000000" "ff000000" "02000000"));
    // Font 1: "宋体", black, 18 points = 24 pixels; font 6 "楷体_GB2312" 22 points = 29 pixels.
    EXPECT_EQ(bytes.mid(68, 5).toHex(), QByteArray("04cbcecce5"));
    // Each font takes 64 bytes: a name of 51, one byte of padding, then colour, height and one
    // more number. The height is stored negative, e8ffffff being -24.
    EXPECT_EQ(bytes.mid(68 + 51, 13).toHex(), QByteArray("00" "00000000" "e8ffffff" "00000000"));
    // Colours keep red in the lowest byte, so ff000000 is pure red; the third font's 0000ff00 is
    // pure blue.
    EXPECT_EQ(bytes.mid(68 + 64 + 52, 8).toHex(), QByteArray("ff000000" "ebffffff"));
    EXPECT_EQ(bytes.mid(68 + 2 * 64 + 52, 4).toHex(), QByteArray("0000ff00"));
    EXPECT_EQ(bytes.mid(68 + 5 * 64, 12).toHex(), QByteArray("0bbfaccce55f474232333132"));
    EXPECT_EQ(bytes.mid(68 + 5 * 64 + 56, 4).toHex(), QByteArray("e3ffffff"));
    // The six fonts end here: 68 + 6 * 64 = 452.
    EXPECT_EQ(bytes.mid(452, 8).toHex(), QByteArray("0006d5d2b2e7cdbc"));
    EXPECT_EQ(bytes.mid(515, 5).toHex(), QByteArray("04cab1bce4"));
    EXPECT_EQ(bytes.mid(528, 10).toHex(), QByteArray("09caa3d3e0bbfabbe13a"));
    // The record ends at 608. The lengths of the pictures lie in this tail and are still zero,
    // because MakeSpotRecord is given the game alone.
    EXPECT_EQ(bytes.mid(590, 18), QByteArray(18, '\0'));

    TSpotLevelRcd level{};
    level.TimeLimit = 60;
    level.Differences = 2;
    level.ErrorChances = 3;
    // The second rectangle is set rather than the first, so the test also sees the step between
    // them: 12 bytes of numbers plus 16 for one rectangle put it at offset 28.
    level.Rects[1] = {80, 0, 150, 41};
    const QByteArray lb(reinterpret_cast<const char*>(&level), sizeof(level));
    EXPECT_EQ(lb.left(12).toHex(), QByteArray("3c000000" "02000000" "03000000"));
    EXPECT_EQ(lb.mid(28, 16).toHex(), QByteArray("50000000" "00000000" "96000000" "29000000"));
    // The record has room for ten rectangles, 12 + 10 * 16 = 172 bytes, and the unused ones are
    // zero.
    EXPECT_EQ(lb.mid(44), QByteArray(172 - 44, '\0'));
}

TEST(SpotRecords, LongTextsAreCutToTheirFields)
{
    TSpotGame game;
    // The limit counts bytes of the album code page, not characters. This character takes two, so
    // 15 of the 40 fill the title's 30 bytes.
    game.Title = QString(40, QChar(0x627E));
    game.TimeCaption = QStringLiteral("ABCDEFGHIJKLMNOP");
    game.Fonts[0].Name = QString(60, QLatin1Char('F'));
    const TSpotGameRcd rec = MakeSpotRecord(game);
    EXPECT_EQ(rec.Title.Get(), QString(15, QChar(0x627E)));
    EXPECT_EQ(rec.TimeCaption.Get(), QStringLiteral("ABCDEFGHIJKL"));
    EXPECT_EQ(rec.Fonts[0].Name.Len, 50);
}

TEST(SpotDefaults, LevelValuesFollowTheListPosition)
{
    struct Case { int position, differences, chances, seconds; };
    // The time falls by five seconds a position, 200 - 5 * 15 = 125, until it reaches 60 at
    // position 28. Position 500 shows that it stays there, and that differences and chances stop
    // at 6 and 3.
    for (auto c : {Case{0, 3, 6, 200}, {2, 3, 6, 190}, {3, 4, 6, 185}, {5, 4, 5, 175}, {9, 6, 5, 155},
                   {14, 6, 4, 130}, {15, 6, 3, 125}, {28, 6, 3, 60}, {500, 6, 3, 60}}) {
        const TSpotLevelDefaults d = SpotLevelDefaults(c.position);
        EXPECT_EQ(d.Differences, c.differences) << c.position;
        EXPECT_EQ(d.ErrorChances, c.chances) << c.position;
        EXPECT_EQ(d.TimeLimit, c.seconds) << c.position;
    }
}

TEST(SpotDefaults, PhotosAreFittedIntoTheBox)
{
    struct Case { int w, h, boxW, boxH, outW, outH; };
    // A photo is only ever made smaller here, and keeps its proportions. The last two cases fix
    // the rounding: 401 x 100 becomes 400 wide and 99.75 high, rounded to 100, and 1000 x 1 would
    // be 0.4 high but keeps one row.
    for (auto c : {Case{300, 200, 400, 600, 300, 200}, {400, 600, 400, 600, 400, 600}, {800, 600, 400, 600, 400, 300},
                   {1600, 1200, 640, 480, 640, 480}, {1000, 3000, 400, 600, 200, 600}, {401, 100, 400, 600, 400, 100},
                   {1000, 1, 400, 600, 400, 1}}) {
        const QSize s = SpotFittedSize(c.w, c.h, QSize(c.boxW, c.boxH));
        EXPECT_EQ(s, QSize(c.outW, c.outH)) << c.w << "x" << c.h;
    }
    TSpotGame game;
    // With the default window of 800 x 600 each picture gets half the width and the full height.
    EXPECT_EQ(game.PictureBox(), QSize(400, 600));
    game.Maximized = true;
    game.WindowWidth = 1600;
    // A maximized game uses a fixed box, whatever its window width says.
    EXPECT_EQ(game.PictureBox(), QSize(640, 480));
}

TEST(SpotDifferences, EachTakesItsOwnCellAndChangesOnlyItsRectangle)
{
    // 400 x 320 holds 5 x 4 cells of 80 pixels, so even ten differences find a cell each.
    const Bitmap original = RampBitmap(400, 320);
    for (std::uint32_t seed : {1u, 7u, 12345u}) {
        for (int count : {1, 6, 10}) {
            Bitmap altered = original;
            TSpotRandom random(seed);
            TSpotRect rects[SpotMaxDifferences] = {};
            ASSERT_TRUE(CreateChaBieBmp(altered, count, random, rects));
            for (int d = 0; d < count; ++d) {
                const TSpotRect& r = rects[d];
                const int w = r.Right - r.Left, h = r.Bottom - r.Top;
                // At least 40 and at most 79 pixels a side, so a rectangle never leaves its cell.
                EXPECT_TRUE(w >= 40 && w < 80 && h >= 40 && h < 80) << w << "x" << h;
                // The rectangle is centred in its cell: one 50 wide starts 15 pixels in, and an
                // odd remainder is rounded down.
                EXPECT_EQ(r.Left % 80, (80 - w) / 2);
                EXPECT_EQ(r.Top % 80, (80 - h) / 2);
                // Compared with the earlier rectangles only, which covers each pair once.
                for (int e = 0; e < d; ++e)
                    EXPECT_FALSE(rects[e].Left / 80 == r.Left / 80 && rects[e].Top / 80 == r.Top / 80);
                // Counts rows that differ somewhere, not pixels; one such row is enough.
                int changed = 0;
                for (int y = r.Top; y < r.Bottom; ++y)
                    changed += std::memcmp(altered.ScanLine(y) + 3 * r.Left, original.ScanLine(y) + 3 * r.Left,
                                           size_t(3 * w)) != 0;
                EXPECT_GT(changed, 0) << "difference " << d;
            }
            for (int y = 0; y < 320; ++y)
                for (int x = 0; x < 400; ++x) {
                    bool in = false;
                    for (int d = 0; d < count; ++d)
                        in = in || Inside(rects[d], x, y);
                    // Exact equality is possible because no JPEG lies between the two bitmaps.
                    if (!in) {
                        ASSERT_EQ(std::memcmp(altered.ScanLine(y) + 3 * x, original.ScanLine(y) + 3 * x, 3), 0)
                            << x << "," << y;
                    }
                }
            // The same seed gives the same game.
            Bitmap again = original;
            TSpotRandom random2(seed);
            TSpotRect rects2[SpotMaxDifferences] = {};
            ASSERT_TRUE(CreateChaBieBmp(again, count, random2, rects2));
            // Both arrays start zeroed, so their unused entries can be compared along with the
            // used ones.
            EXPECT_EQ(std::memcmp(rects, rects2, sizeof(rects)), 0);
            EXPECT_EQ(again.Image(), altered.Image());
        }
    }
    TSpotRandom random(1);
    TSpotRect rects[SpotMaxDifferences] = {};
    // 159 pixels hold one whole cell, 159 / 80 = 1, so two differences cannot be placed. The call
    // must fail before it touches the bitmap.
    Bitmap small = RampBitmap(159, 159);
    const Bitmap before = small;
    EXPECT_FALSE(CreateChaBieBmp(small, 2, random, rects));
    EXPECT_EQ(small.Image(), before.Image());
}

TEST(SpotDifferences, NewPixelsComeFromBesideAndStayInsideThePicture)
{
    // Three cells in a row: red grows to the right, so a difference that takes
    // its pixels from the right gets redder, one from the left less red.
    const Bitmap ramp = RampBitmap(240, 80);
    Bitmap altered = ramp;
    TSpotRandom random(3);
    TSpotRect rects[SpotMaxDifferences] = {};
    ASSERT_TRUE(CreateChaBieBmp(altered, 3, random, rects));
    for (int d = 0; d < 3; ++d) {
        const TSpotRect& r = rects[d];
        // The mark is 16 pixels wide around this centre and has its own colour, so the sum below
        // leaves out the columns within 9 of it.
        const int cx = r.Left + (r.Right - r.Left) / 2;
        long change = 0;
        for (int y = r.Top; y < r.Bottom; ++y)
            for (int x = r.Left; x < r.Right; ++x)
                if (std::abs(x - cx) > 9)  // beside the mark
                    change += altered.ScanLine(y)[3 * x + 2] - ramp.ScanLine(y)[3 * x + 2];
        // The right side is the source when a rectangle of the same width fits there.
        const bool fromRight = r.Right + (r.Right - r.Left) < 240;
        if (r.Left < 80 || r.Left >= 160) {
            // In the left cell even the widest rectangle fits: it ends at 79, and 79 + 79 = 158.
            // In the right cell even the narrowest does not: it ends at 220, and 220 + 40 = 260
            // passes 240.
            EXPECT_EQ(fromRight, r.Left < 80) << d;
        }
        if (fromRight) {
            EXPECT_GT(change, 0) << d;
        } else {
            EXPECT_LT(change, 0) << d;
        }
    }

    // One cell in a picture 100 wide: the pixels to the left would lie
    // before its first column, which stands in for them.
    Bitmap narrow(100, 80);
    narrow.Fill(0);
    // Only the first 16 columns are white, the rest is black.
    for (int y = 0; y < 80; ++y)
        std::memset(narrow.ScanLine(y), 255, 3 * 16);
    Bitmap changed = narrow;
    TSpotRandom r2(5);
    ASSERT_TRUE(CreateChaBieBmp(changed, 1, r2, rects));
    const TSpotRect& r = rects[0];
    // Left is at least 0, so this pixel lies in column 22 or beyond and was black before the call.
    // Brightness here can only have come from the white stripe at the left edge or from the mark.
    const std::uint8_t* p = changed.ScanLine(r.Top + (r.Bottom - r.Top) / 2) + 3 * (r.Left + 22);
    EXPECT_GT(p[0], 20);
    EXPECT_EQ(p[0], p[1]);
    EXPECT_EQ(p[1], p[2]);
}

TEST(SpotDifferences, AFlatMidGreyPhotoGetsBlackMarks)
{
    // One difference a picture: a later one may take an earlier mark as its source.
    Bitmap grey(240, 160);
    grey.Fill(RgbColor(128, 128, 128));
    for (std::uint32_t seed : {1u, 9u, 77u}) {
        Bitmap altered = grey;
        TSpotRandom random(seed);
        TSpotRect rects[SpotMaxDifferences] = {};
        ASSERT_TRUE(CreateChaBieBmp(altered, 1, random, rects));
        const TSpotRect& r = rects[0];
        const int d = int(seed);
        // The mark is 16 x 20 and sits in the middle of the rectangle, with odd remainders rounded
        // down.
        const int left = r.Left + (r.Right - r.Left - 16) / 2;
        const int top = r.Top + (r.Bottom - r.Top - 20) / 2;
        for (int my = 0; my < 20; ++my)
            for (int mx = 0; mx < 16; ++mx) {
                const int m = SpotMark[my][mx];
                // The mark's value m is its weight out of 255, here towards black. Doubling both
                // sides of the fraction lets half the divisor, 255, be added as a whole number.
                const int expected = (128 * (255 - m) * 2 + 255) / 510;  // rounded to nearest
                const std::uint8_t* px = altered.ScanLine(top + my) + 3 * (left + mx);
                ASSERT_EQ(px[0], expected) << d << ": " << mx << "," << my;
                ASSERT_EQ(px[1], expected);
                ASSERT_EQ(px[2], expected);
            }
    }
    // The mark's darkest value, 45 / 255: 128 becomes 105.
    EXPECT_EQ(SpotMark[13][10], 45);
    EXPECT_EQ((128 * 210 * 2 + 255) / 510, 105);

    // A light centre gets a dark mark, a dark centre a light one.
    struct Case { int value, centre; };
    // The mark takes the inverse of the centre's brightness, 255 - 200 = 55. For middle greys the
    // inverse would hardly stand out, 255 - 128 = 127, so 80 and 176 get black instead.
    for (auto c : {Case{200, 55}, {30, 225}, {80, 0}, {176, 0}}) {
        Bitmap marked(80, 80);
        marked.Fill(RgbColor(c.value, c.value, c.value));
        Bitmap patch(40, 40);
        patch.Fill(RgbColor(c.value, c.value, c.value));
        CheckBmp(patch, marked, {20, 20, 60, 60});
        const int m = SpotMark[13][10];
        const int expected = (2 * ((255 - m) * c.value + m * c.centre) + 255) / 510;
        // The mark starts at 20 + (40 - 20) / 2 = 30 down and 20 + (40 - 16) / 2 = 32 across; 13
        // and 10 more lead to its darkest value. For 200 that gives (210 * 200 + 45 * 55) / 255,
        // rounded to 174.
        EXPECT_EQ(marked.ScanLine(20 + 10 + 13)[3 * (20 + 12 + 10)], expected) << c.value;
    }
}

class SpotPackageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = MakeTestDir(QStringLiteral("spot"));
        target = dir + QStringLiteral("/game.exe");
        pictures = TestPictures();
    }
    // The album is global, so it is emptied again for whichever test runs next.
    void TearDown() override { NewAlbumModel(); }

    QString dir;
    QString target;
    TSpotPictures pictures;
};

TEST_F(SpotPackageTest, GamesAreReadByThePlayerAndDifferOnlyInTheirRectangles)
{
    MakePhotoAlbum({JpegOf(RampBitmap(320, 240)), JpegOf(RampBitmap(100, 100)), JpegOf(RampBitmap(1200, 800))});
    TSpotGame game;
    game.Title = QStringLiteral("找茬 Game");
    FillFromAlbum(game);
    // Leaving out the middle photo makes the third one level 2 of the game, so a mix-up of photo
    // index and level number would show.
    game.Levels[1].Checked = false;
    game.Levels[2].Differences = 6;
    game.UseBackground = true;
    TSpotPackage package;
    package.Seed = 42;
    int progressed = 0;
    ASSERT_TRUE(package.MakeExe(target, game, pictures, [&](int done) { progressed = done; }))
        << package.ErrorText.toStdString();
    // The last progress value is the number of checked levels, not of photos.
    EXPECT_EQ(progressed, 2);
    EXPECT_TRUE(package.Warning.isEmpty());
    ASSERT_TRUE(package.CheckExe(target)) << package.ErrorText.toStdString();
    EXPECT_TRUE(QFileInfo(target).isExecutable());

    QFile file(target);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    TSpotContents contents;
    QString error;
    ASSERT_TRUE(ReadSpotPackage(file, contents, error)) << error.toStdString();
    EXPECT_EQ(contents.Record.LevelCount, 2);
    EXPECT_EQ(contents.Pictures.Background, pictures.Background);
    ASSERT_EQ(contents.Levels.size(), 2u);
    // A photo that fits keeps its own bytes; a larger one meets the box.
    EXPECT_EQ(contents.LevelPictures[0].Picture, Photos[0].Photo);
    JpegImage shrunk;
    ASSERT_TRUE(shrunk.LoadFromBytes(contents.LevelPictures[1].Picture));
    // 1200 x 800 is brought to 400 wide, and 266.67 rows round to 267.
    EXPECT_EQ(QSize(shrunk.Width(), shrunk.Height()), QSize(400, 267));
    EXPECT_EQ(contents.Levels[0].Differences, 3);
    EXPECT_EQ(contents.Levels[1].Differences, 6);
    // The values stay those of the photo's own row, position 2; they are not worked out anew for
    // its place among the checked levels.
    EXPECT_EQ(contents.Levels[1].TimeLimit, 190);
    EXPECT_EQ(contents.Levels[1].ErrorChances, 6);

    // Decoded as a viewer does: the pictures differ clearly inside every
    // rectangle and only by the encoder's loss elsewhere.
    for (size_t k = 0; k < 2; ++k) {
        const QString a = dir + "/a.jpg", b = dir + "/b.jpg";
        ASSERT_TRUE(WriteTestFile(a, contents.LevelPictures[k].Picture));
        ASSERT_TRUE(WriteTestFile(b, contents.LevelPictures[k].Altered));
        const QByteArray pa = DecodeFramesBgr(a, 1, dir);
        const QByteArray pb = DecodeFramesBgr(b, 1, dir);
        JpegImage info;
        ASSERT_TRUE(info.LoadFromBytes(contents.LevelPictures[k].Picture));
        const int w = info.Width(), h = info.Height();
        // The decoded frames are plain pixels without a header, so their sizes are checked before
        // the loops index into them.
        ASSERT_EQ(pa.size(), 3 * w * h);
        ASSERT_EQ(pb.size(), pa.size());
        const TSpotLevelRcd& level = contents.Levels[k];
        // The largest change found inside each rectangle, one entry a difference.
        std::vector<int> biggest(size_t(level.Differences), 0);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                int diff = 0;
                // A pixel's change is that of its most changed channel. The bytes go through uchar
                // because a plain char may be signed and would turn 200 into -56.
                for (int c = 0; c < 3; ++c)
                    diff = std::max(diff, std::abs(int(uchar(pa[3 * (y * w + x) + c])) - int(uchar(pb[3 * (y * w + x) + c]))));
                bool near = false;
                for (int d = 0; d < level.Differences; ++d) {
                    const TSpotRect& r = level.Rects[d];
                    if (Inside(r, x, y))
                        biggest[size_t(d)] = std::max(biggest[size_t(d)], diff);
                    // JPEG blocks carry a change a little beyond its rectangle.
                    near = near || Inside({r.Left - 16, r.Top - 16, r.Right + 16, r.Bottom + 16}, x, y);
                }
                if (!near) {
                    // Up to 8 is put down to the encoder; a real difference has to reach 20
                    // somewhere in its rectangle.
                    ASSERT_LE(diff, 8) << "level " << k << " at " << x << "," << y;
                }
            }
        for (int d = 0; d < level.Differences; ++d)
            EXPECT_GE(biggest[size_t(d)], 20) << "level " << k << " difference " << d;
    }

    QByteArray output;
    // Run without arguments, the written game finds the package in its own file.
    ASSERT_EQ(RunProgram(target, {}, &output), 0) << output.toStdString();
    const QString text = QString::fromUtf8(output);
    EXPECT_TRUE(text.contains(QStringLiteral("Game: 找茬 Game"))) << output.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Window: 800 x 600")));
    EXPECT_TRUE(text.contains(QStringLiteral("Picture title: 50 x 20, 32 bits")));
    EXPECT_TRUE(text.contains(QStringLiteral("Picture background: 64 x 64, 24 bits")));
    EXPECT_TRUE(text.contains(QStringLiteral("Levels: 2")));
    EXPECT_TRUE(text.contains(QStringLiteral("Level 1: 320 x 240, 3 differences, 6 chances, 200 s")));
    EXPECT_TRUE(text.contains(QStringLiteral("Level 2: 400 x 267, 6 differences, 6 chances, 190 s")));
    const TSpotRect& r = contents.Levels[0].Rects[0];
    EXPECT_TRUE(text.contains(QStringLiteral("  %1, %2 - %3, %4").arg(r.Left).arg(r.Top).arg(r.Right).arg(r.Bottom)));
}

TEST_F(SpotPackageTest, DamagedGamesAreRefusedByThePlayerAndTheCheck)
{
    MakePhotoAlbum({JpegOf(RampBitmap(320, 240))});
    TSpotGame game;
    FillFromAlbum(game);
    TSpotPackage package;
    ASSERT_TRUE(package.MakeExe(target, game, pictures));
    QByteArray output;
    // The undamaged game has to pass first, otherwise the refusals below would prove nothing.
    ASSERT_EQ(RunProgram(Stub(), {target}, &output), 0) << output.toStdString();
    EXPECT_TRUE(output.contains("Window: 800 x 600"));
    const QByteArray good = ReadTestFile(target);
    std::uint32_t at = 0;
    // The file ends in two numbers of four bytes: where the record starts, then the trailer's
    // length.
    std::memcpy(&at, good.constData() + good.size() - 8, 4);
    const int titleAt = int(at) + 608;
    // The pictures follow the 608 bytes of the record. This game has no background, so its size is
    // left out of the sum.
    const int levelsAt = titleAt + pictures.Title.size() + pictures.Start.size() + pictures.End.size();
    // The table of level records, 172 bytes each, stands directly before the trailer; with one
    // level it is also the start of the table.
    const int tableAt = good.size() - 8 - 172;
    const QString damaged = dir + QStringLiteral("/damaged.exe");
    struct Case { const char* what; std::function<void(QByteArray&)> damage; };
    auto put32 = [](QByteArray& b, int pos, std::int32_t v) { std::memcpy(b.data() + pos, &v, 4); };
    const std::vector<Case> cases = {
        {"trailer length", [&](QByteArray& b) { b[b.size() - 4] = char(b[b.size() - 4] ^ 1); }},
        {"record offset", [&](QByteArray& b) { put32(b, b.size() - 8, std::int32_t(at + 1)); }},
        {"magic", [&](QByteArray& b) { b[int(at)] = 'X'; }},
        {"font name length", [&](QByteArray& b) { b[int(at) + 68 + 64] = char(51); }},
        {"background length while unused", [&](QByteArray& b) { put32(b, int(at) + 600, 10); }},
        {"title length", [&](QByteArray& b) { put32(b, int(at) + 592, pictures.Title.size() - 1); }},
        {"title not a BMP", [&](QByteArray& b) { b[titleAt] = 'X'; }},
        {"level count", [&](QByteArray& b) { put32(b, int(at) + 64, 2); }},
        {"picture not a JPEG", [&](QByteArray& b) { b[levelsAt + 4] = 0; }},
        {"no differences", [&](QByteArray& b) { put32(b, tableAt + 4, 0); }},
        {"eleven differences", [&](QByteArray& b) { put32(b, tableAt + 4, 11); }},
        {"rectangle too narrow", [&](QByteArray& b) { put32(b, tableAt + 12 + 8, 0); }},
        {"unused rectangle set", [&](QByteArray& b) { put32(b, tableAt + 12 + 16 * 9, 5); }},
        {"two in one cell", [&](QByteArray& b) { b.replace(tableAt + 12 + 16, 16, b.mid(tableAt + 12, 16)); }},
        {"rectangle past the picture", [&](QByteArray& b) {
             // 330 to 375 is wide enough at 45 pixels, but the picture ends at 320, so only the
             // check against the picture's size can refuse it.
             put32(b, tableAt + 12, 330);
             put32(b, tableAt + 20, 375);
         }},
    };
    for (const Case& c : cases) {
        // Each case damages a fresh copy, so no refusal can stem from an earlier case.
        QByteArray bytes = good;
        c.damage(bytes);
        ASSERT_TRUE(WriteTestFile(damaged, bytes));
        QByteArray out;
        EXPECT_EQ(RunProgram(Stub(), {damaged}, &out), 1) << c.what << ": " << out.toStdString();
        EXPECT_TRUE(out.contains("Damaged package")) << c.what;
        EXPECT_FALSE(package.CheckExe(damaged)) << c.what;
        EXPECT_EQ(package.ErrorText, QString::fromUtf8(SpotCheckFailedText)) << c.what;
    }
    // Without its last byte the whole trailer is read one byte out of place.
    ASSERT_TRUE(WriteTestFile(damaged, good.left(good.size() - 1)));
    EXPECT_EQ(RunProgram(Stub(), {damaged}), 1);
}

TEST_F(SpotPackageTest, TooManyDifferencesAreLoweredAndACelllessPhotoStopsTheBuild)
{
    // 200 x 160 holds four cells; 100 x 60 none.
    MakePhotoAlbum({JpegOf(RampBitmap(200, 160)), JpegOf(RampBitmap(320, 240)), JpegOf(RampBitmap(100, 60))});
    TSpotGame game;
    FillFromAlbum(game);
    game.Levels[0].Differences = 9;
    // 320 x 240 has 4 x 3 = 12 cells, so ten differences fit and this level must not appear in the
    // warning.
    game.Levels[1].Differences = 10;
    game.Levels[2].Checked = false;
    TSpotPackage package;
    ASSERT_TRUE(package.MakeExe(target, game, pictures)) << package.ErrorText.toStdString();
    EXPECT_TRUE(package.Warning.contains(QStringLiteral("第1关：4处"))) << package.Warning.toStdString();
    EXPECT_TRUE(package.Warning.contains(QStringLiteral("第2关：10处")) == false);
    // Just the lowered level is named in the warning.
    EXPECT_EQ(package.Warning.count(QStringLiteral("关：")), 1);
    QByteArray output;
    ASSERT_EQ(RunProgram(Stub(), {target}, &output), 0) << output.toStdString();
    EXPECT_TRUE(output.contains("Level 1: 200 x 160, 4 differences"));
    EXPECT_TRUE(output.contains("Level 2: 320 x 240, 10 differences"));

    game.Levels[2].Checked = true;
    // The game from the first build is removed, so a file found afterwards could only come from
    // the failed one.
    QFile::remove(target);
    EXPECT_FALSE(package.MakeExe(target, game, pictures));
    EXPECT_TRUE(package.ErrorText.contains(QStringLiteral("第3关"))) << package.ErrorText.toStdString();
    EXPECT_FALSE(QFileInfo::exists(target));
}

TEST_F(SpotPackageTest, MissingStubOrIconWritesNothing)
{
    MakePhotoAlbum({JpegOf(RampBitmap(320, 240))});
    TSpotGame game;
    FillFromAlbum(game);
    TSpotPackage package;
    package.StubFolder = MakeTestDir(QStringLiteral("nostub"));
    // The icon is named by its full path in the program's folder, which leaves the stub as the
    // only file not found.
    game.IconFile = ProgramFolder() + DefaultIconName;
    EXPECT_FALSE(package.MakeExe(target, game, pictures));
    EXPECT_EQ(package.ErrorText, QString::fromUtf8(SpotStubMissingText));
    EXPECT_FALSE(QFileInfo::exists(target));

    // The stub folder is still the empty one, yet the icon is what gets reported: its absence
    // takes precedence over the stub's.
    game.IconFile = dir + "/none.ico";
    EXPECT_FALSE(package.MakeExe(target, game, pictures));
    EXPECT_EQ(package.ErrorText, QString::fromUtf8(SpotIconMissingText));
    EXPECT_FALSE(QFileInfo::exists(target));
}
