// Music and lyrics of the slideshow outputs: the play time format,
// lengthening the photo list, and the lyrics drawn on frames.
#include "media/LyricLookup.h"
#include "slideshow/SlideshowMusic.h"
#include "tests/media/VideoMusicTestSupport.h"

#include "album/AppState.h"
#include "media/FFmpegRunner.h"
#include "platform/Folders.h"
#include "album/Settings.h"
#include "platform/TextCodec.h"

#include <QDir>
#include <QFile>

#include <cstring>

namespace {

// Columns [first, last] of the pixels in the rows that are not black; -1, -1
// when there are none.
std::pair<int, int> InkColumns(const Bitmap& bmp, int top, int bottom)
{
    int first = -1, last = -1;
    for (int y = std::max(top, 0); y < std::min(bottom, bmp.Height()); ++y) {
        const std::uint8_t* p = bmp.ScanLine(y);
        for (int x = 0; x < bmp.Width(); ++x) {
            const std::uint8_t* q = p + std::size_t(x) * bmp.BytesPerPixel();
            if (q[0] > 60 || q[1] > 60 || q[2] > 60) {
                if (first < 0 || x < first)
                    first = x;
                last = std::max(last, x);
            }
        }
    }
    return {first, last};
}

Bitmap BlackFrame(int w = 320, int h = 240)
{
    Bitmap frame(w, h, PixelFormat::pf24bit);
    frame.Fill(RgbColor(0, 0, 0));
    return frame;
}

} // namespace

// ---- Measuring ----------------------------------------------------------------

TEST(SlideshowMusic, FormatPlayTime)
{
    struct Case {
        int ms;
        const char* text;
    };
    for (const Case& c : {Case{65005, "01:05.005"}, {65000, "01:05.0"}, {0, "00:00.0"}, {5, "00:00.005"},
                          {61234, "01:01.234"}, {3600000, "60:00.0"}, {6000001, "100:00.001"}, {-1, "00:00.0"}}) {
        QString text;
        FormatPlayTime(c.ms, text);
        EXPECT_EQ(text, c.text) << c.ms;
    }
}

// ---- Lengthening the photo list -----------------------------------------------

class ExtendPhotosTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        savedHeader_ = AlbumHeader;
        savedCount_ = PhotoCount;
        for (int i = 0; i < 3; ++i) {
            Photos[i] = TPhotoHeader1{};
            Photos[i].Name.Set(QString("photo %1").arg(i));
            Photos[i].Photo = QByteArray(100, char('a' + i));
        }
        PhotoCount = 3;
        AlbumHeader.PhotoCount = 3;
    }
    void TearDown() override
    {
        for (int i = 0; i < 10; ++i)
            Photos[i] = TPhotoHeader1{};
        AlbumHeader = savedHeader_;
        PhotoCount = savedCount_;
    }
    TAlbumHeader savedHeader_{};
    int savedCount_ = 0;
};

TEST_F(ExtendPhotosTest, GrowsToTheMusic)
{
    REQUIRE_FFMPEG();
    const QString dir = MakeTestDir("extend");
    ASSERT_TRUE(MakeTone(dir + "/five.wav", 5.0));
    TMusicExtendSettings settings;
    settings.Cb8 = 0;
    settings.SpinEdit1 = 1;
    settings.SpinEdit5 = 25;
    settings.Edit13 = dir + "/five.wav";
    // 3 photos of 1 s against 5 s of music: two more photos.
    EXPECT_EQ(qzresetpiccnt(0, settings), 2);
    EXPECT_EQ(AlbumHeader.PhotoCount, 5);
    EXPECT_EQ(Photos[3].Name.Get(), "photo 0");
    EXPECT_EQ(Photos[4].Name.Get(), "photo 1");
    EXPECT_EQ(Photos[4].Photo, Photos[1].Photo);
    EXPECT_EQ(PhotoCount, 3);
    RestorePhotoCount(3);
    EXPECT_EQ(AlbumHeader.PhotoCount, 3);
    EXPECT_TRUE(Photos[3].Photo.isEmpty());
    EXPECT_EQ(Photos[2].Name.Get(), "photo 2");

    // One second of opening clips leaves room for one photo.
    EXPECT_EQ(qzresetpiccnt(25, settings), 1);
    RestorePhotoCount(3);
    // Transitions count: 3 x (1 + 0.4) s = 4.2 s, no whole photo more.
    settings.Cb8 = 0.4;
    EXPECT_EQ(qzresetpiccnt(0, settings), 0);
    EXPECT_EQ(AlbumHeader.PhotoCount, 3);
}

TEST_F(ExtendPhotosTest, NothingToExtend)
{
    REQUIRE_FFMPEG();
    const QString dir = MakeTestDir("extend0");
    ASSERT_TRUE(MakeTone(dir + "/two.wav", 2.0));
    TMusicExtendSettings settings;
    settings.Cb8 = 0;
    settings.SpinEdit1 = 1;
    settings.Edit13 = dir + "/two.wav";
    EXPECT_EQ(qzresetpiccnt(0, settings), 0);
    settings.Edit13 = dir + "/missing.wav";
    EXPECT_EQ(qzresetpiccnt(0, settings), 0);
    // An empty album gets no copies of nothing, and bad settings divide by nothing.
    settings.Edit13 = dir + "/two.wav";
    AlbumHeader.PhotoCount = 0;
    EXPECT_EQ(qzresetpiccnt(0, settings), 0);
    AlbumHeader.PhotoCount = 3;
    settings.SpinEdit5 = 0;
    EXPECT_EQ(qzresetpiccnt(10, settings), 0);
    settings.SpinEdit5 = 25;
    settings.SpinEdit1 = 0;
    EXPECT_EQ(qzresetpiccnt(0, settings), 0);
    EXPECT_EQ(AlbumHeader.PhotoCount, 3);
}

// ---- Lyrics on frames -------------------------------------------------------

TEST(SlideshowLyrics, LrcCursorMovesOneEntryAFrame)
{
    TSlideshowLyrics lyrics;
    lyrics.Settings.SpinEdit5 = 10;
    ParseLrcLines({"[00:01.000]first", "[00:01.000]same time", "[00:03.000]third"}, lyrics.LrcLyrics);
    lyrics.LrcLyrics.Offset = 500;
    struct Step {
        int frame;
        int cursor;
    };
    // Entries count from 1,500 ms with the offset; frame n is n x 100 ms.
    for (const Step& s : {Step{0, 0}, {14, 0}, {15, 1}, {16, 2}, {20, 2}, {35, 3}, {80, 3}}) {
        lyrics.GetLRCPos(s.frame);
        EXPECT_EQ(lyrics.LrcLyrics.Cursor, s.cursor) << s.frame;
    }
    // A count beyond the entries, a broken cursor or no frame rate: no harm.
    lyrics.LrcLyrics.Count = 10;
    lyrics.GetLRCPos(100);
    lyrics.LrcLyrics.Cursor = -4;
    lyrics.GetLRCPos(101);
    lyrics.Settings.SpinEdit5 = 0;
    lyrics.GetLRCPos(102);
    Bitmap frame = BlackFrame();
    lyrics.DrawLRC(frame);
}

struct RowCase {
    int t;
    int rows;
    int row1;
    int row2;
};

// Lines of 3 s starting every 4 s from 1 s; line i runs from 1,000 + 4,000 i.
TEST(SlideshowLyrics, KaraokeRows)
{
    TSlideshowLyrics lyrics;
    lyrics.Karaoke = true;
    lyrics.Settings.SpinEdit5 = 1000;  // frame n is n ms
    for (int i = 0; i < 6; ++i)
        lyrics.KlokLyrics.Lines.push_back(KaraokeLine(1000 + 4000 * i, 4000 + 4000 * i, "abc"));
    lyrics.KlokLyrics.LineCount = 6;
    const RowCase cases[] = {
        {13500, 2, 2, 3},    // line 3 sung; line 2 ended 1.5 s ago; line 4 is 3.5 s away
        {15500, 2, 4, 3},    // line 4 begins within 2 s and wins
        {14500, 2, -1, 3},   // line 2 ended 2.5 s ago, line 4 is 2.5 s away
        {9500, 2, 2, 1},     // line 2 sung; line 1 ended 1.5 s ago (within 3 s)
        {10500, 2, 2, 3},    // line 3 begins within 3 s and wins
        {0, 2, 0, -1},       // line 0 is about to begin
        {12500, 2, 2, 3},    // between lines 2 and 3
        {100000, 2, -1, -1}, // after the song
        {13500, 1, 3, 3},    // one row: row 1 takes the line of row 2
        {9500, 1, 2, -1},
    };
    for (const RowCase& c : cases) {
        lyrics.KlokRow1 = lyrics.KlokRow2 = -1;
        lyrics.Settings.SpinEdit12 = c.rows;
        lyrics.GetLRCPos(c.t);
        EXPECT_EQ(lyrics.KlokRow1, c.row1) << c.t << " rows " << c.rows;
        EXPECT_EQ(lyrics.KlokRow2, c.row2) << c.t << " rows " << c.rows;
    }
    // Near a line, a row does not go back to an earlier line than it showed.
    lyrics.Settings.SpinEdit12 = 2;
    lyrics.KlokRow1 = 4;
    lyrics.KlokRow2 = -1;
    lyrics.GetLRCPos(12500);
    EXPECT_EQ(lyrics.KlokRow2, 3);
    // The offset moves the lines, and the drawing time is the line's own clock.
    lyrics.KlokLyrics.Offset = 1000;
    lyrics.KlokRow1 = lyrics.KlokRow2 = -1;
    lyrics.GetLRCPos(14500);
    EXPECT_EQ(lyrics.KlokRow2, 3);
    EXPECT_EQ(lyrics.LyricTimeMs, 13500);
    // A line count beyond the lines read is not trusted.
    lyrics.KlokLyrics.LineCount = 60;
    lyrics.GetLRCPos(60000);
    lyrics.KlokRow1 = 50;
    Bitmap frame = BlackFrame();
    lyrics.DrawLRC(frame);
}

// LRC lyrics: before the first entry the artist and title show centred at the
// bottom, above the header's distance; then the entry reached.
TEST(SlideshowLyrics, DrawsLrcAtTheBottomCentre)
{
    for (int size : {10, 20}) {
        SCOPED_TRACE(size);
        TSlideshowLyrics lyrics;
        lyrics.Settings.SpinEdit5 = 10;
        lyrics.Settings.HeaderFont.Name = "DejaVu Sans";
        lyrics.Settings.HeaderFont.Size = size;
        lyrics.Settings.HeaderFont.Color = RgbColor(255, 255, 255);
        lyrics.Settings.HeaderFont.BottomDistance = 20;
        ParseLrcLines({"[ar:Singer]", "[ti:Song]", "[00:02.000]Words of the song"}, lyrics.LrcLyrics);
        Bitmap frame = BlackFrame();
        lyrics.GetLRCPos(0);
        lyrics.DrawLRC(frame);
        const int h = size == 10 ? 20 : 40;
        EXPECT_EQ(CountDifferent(frame, 0, 0, 320, 240 - 20 - h - 4, 0, 0, 0), 0);
        EXPECT_EQ(CountDifferent(frame, 0, 221, 320, 240, 0, 0, 0), 0);
        const auto [first, last] = InkColumns(frame, 240 - 20 - h, 220);
        ASSERT_GE(first, 0);
        EXPECT_NEAR((first + last) / 2.0, 160, 4);

        // The entry reached: a longer text.
        lyrics.GetLRCPos(25);
        Bitmap second = BlackFrame();
        lyrics.DrawLRC(second);
        const auto [first2, last2] = InkColumns(second, 0, 240);
        EXPECT_GT(last2 - first2, last - first);
        EXPECT_NEAR((first2 + last2) / 2.0, 160, 4);
    }
}

// Larger fonts are drawn smooth with the stroke of the header around them,
// and the lyric scale stretches them.
TEST(SlideshowLyrics, SmoothTextStrokeAndScale)
{
    TLyricHeaderFont font;
    font.Name = "DejaVu Sans";
    font.Size = 24;
    font.Color = RgbColor(255, 255, 255);
    Bitmap plain = BlackFrame();
    DrawSmoothText(20, 50, "Hello", plain, font);
    const auto [a0, a1] = InkColumns(plain, 0, 240);
    ASSERT_GE(a0, 20);
    auto redPixels = [](const Bitmap& bmp) {
        int count = 0;
        for (int y = 0; y < bmp.Height(); ++y)
            for (int x = 0; x < bmp.Width(); ++x) {
                const std::uint8_t* p = bmp.ScanLine(y) + x * 3;
                if (p[2] > 200 && p[1] < 60)
                    ++count;
            }
        return count;
    };
    EXPECT_EQ(redPixels(plain), 0);

    font.Outline = true;
    font.OutlineColor = RgbColor(255, 0, 0);
    font.OutlineWidth = 2;
    Bitmap stroked = BlackFrame();
    DrawSmoothText(20, 50, "Hello", stroked, font);
    // Red stroke pixels surround the white letters, also left of the text.
    EXPECT_GT(redPixels(stroked), 50);
    const auto [s0, s1] = InkColumns(stroked, 0, 240);
    EXPECT_LT(s0, a0);

    // At 11 points and below the text is drawn plainly, without the stroke.
    font.Size = 11;
    Bitmap small = BlackFrame();
    DrawSmoothText(20, 50, "Hello", small, font);
    EXPECT_EQ(redPixels(small), 0);
    EXPECT_GE(InkColumns(small, 0, 240).first, 20);
    font.Size = 24;

    Bitmap wide = BlackFrame();
    font.Outline = false;
    DrawSmoothText(20, 50, "Hello", wide, font, 2.0f);
    const auto [w0, w1] = InkColumns(wide, 0, 240);
    EXPECT_NEAR(double(w1 - w0) / (a1 - a0), 2.0, 0.25);

    // Nothing drawn into other formats or for odd stroke sizes to crash on.
    Bitmap grey(50, 20, PixelFormat::pf8bit);
    DrawSmoothText(0, 0, "x", grey, font);
    font.Outline = true;
    font.OutlineWidth = -3;
    Bitmap odd = BlackFrame(40, 30);
    DrawSmoothText(-10, -10, "Hello", odd, font);
}

// Karaoke rows are placed by their alignment and indents above the margin.
TEST(SlideshowLyrics, DrawsKaraokeRows)
{
    TSlideshowLyrics lyrics;
    lyrics.Karaoke = true;
    lyrics.Settings.SpinEdit5 = 1000;
    lyrics.Settings.SpinEdit13 = 16;
    lyrics.Settings.ComboBox5 = LyricAlignLeft;
    lyrics.Settings.SpinEdit14 = 10;
    lyrics.Settings.ComboBox6 = LyricAlignRight;
    lyrics.Settings.SpinEdit15 = 10;
    lyrics.KlokStyle.FontName.Set("DejaVu Sans");
    lyrics.KlokStyle.FontHeight = -24;
    lyrics.KlokStyle.TextColor = RgbColor(255, 255, 255);
    lyrics.KlokStyle.SungColor = RgbColor(0, 0, 255);
    for (int i = 0; i < 4; ++i)
        lyrics.KlokLyrics.Lines.push_back(KaraokeLine(1000 + 4000 * i, 4000 + 4000 * i, "Sing"));
    lyrics.KlokLyrics.LineCount = 4;

    lyrics.GetLRCPos(13500);  // rows 2 and 3
    ASSERT_EQ(lyrics.KlokRow1, 2);
    ASSERT_EQ(lyrics.KlokRow2, 3);
    Bitmap frame = BlackFrame();
    lyrics.DrawLRC(frame);
    Bitmap row;
    ASSERT_TRUE(DrawKLOKLine(lyrics.KlokLyrics.Lines[3], 13500, lyrics.KlokStyle, row));
    const int h = row.Height();
    // Row 2 right-aligned at the bottom margin, row 1 left-aligned above it.
    const auto [r2a, r2b] = InkColumns(frame, 240 - 16 - h, 240 - 16);
    EXPECT_NEAR(r2b, 320 - 10, 4);
    EXPECT_GT(r2a, 160);
    const auto [r1a, r1b] = InkColumns(frame, 240 - 16 - 2 * h - 8, 240 - 16 - h - 8);
    EXPECT_NEAR(r1a, 10, 4);
    EXPECT_LT(r1b, 160);
    EXPECT_EQ(CountDifferent(frame, 0, 0, 320, 240 - 16 - 2 * h - 8, 0, 0, 0), 0);
    EXPECT_EQ(CountDifferent(frame, 0, 240 - 16, 320, 240, 0, 0, 0), 0);

    // One row: the line alone at the bottom margin.
    lyrics.Settings.SpinEdit12 = 1;
    lyrics.GetLRCPos(13500);
    Bitmap single = BlackFrame();
    lyrics.DrawLRC(single);
    const auto [o0, o1] = InkColumns(single, 240 - 16 - h, 240 - 16);
    EXPECT_NEAR(o0, 10, 4);
    EXPECT_EQ(CountDifferent(single, 0, 0, 320, 240 - 16 - h, 0, 0, 0), 0);
}

TEST(SlideshowLyrics, BlendBitmapClipsAndMixes)
{
    Bitmap src(4, 4, PixelFormat::pf32bit);
    for (int y = 0; y < 4; ++y) {
        std::uint8_t* p = src.ScanLine(y);
        for (int x = 0; x < 4; ++x) {
            p[x * 4 + 0] = 0;
            p[x * 4 + 1] = 0;
            p[x * 4 + 2] = 255;
            p[x * 4 + 3] = static_cast<std::uint8_t>(x == 0 ? 255 : x == 1 ? 128 : 0);
        }
    }
    Bitmap dest(3, 3, PixelFormat::pf24bit);
    dest.Fill(RgbColor(0, 0, 200));
    BlendBitmap(src, dest, -1, -2);  // src columns 1..3 over dest columns 0..2
    const std::uint8_t* row = dest.ScanLine(0);
    EXPECT_EQ(row[2], 128);          // red half
    EXPECT_EQ(row[0], (200 * 127 + 127) / 255);
    EXPECT_EQ(row[3 + 2], 0);        // alpha 0 leaves the blue
    EXPECT_EQ(row[3 + 0], 200);
    EXPECT_EQ(dest.ScanLine(1)[2], 128);
    EXPECT_EQ(dest.ScanLine(2)[2], 0);  // below the source
    BlendBitmap(src, dest, 2, 2);    // column 0 of src at the corner
    EXPECT_EQ(dest.ScanLine(2)[6 + 2], 255);
    BlendBitmap(src, dest, 100, 100);
    BlendBitmap(Bitmap(), dest, 0, 0);
    Bitmap grey(3, 3, PixelFormat::pf8bit);
    BlendBitmap(src, grey, 0, 0);
    // A 24-bit src is copied as it is.
    Bitmap plain(1, 1, PixelFormat::pf24bit);
    plain.Fill(RgbColor(1, 2, 3));
    BlendBitmap(plain, dest, 1, 1);
    EXPECT_EQ(dest.ScanLine(1)[3 + 2], 1);
}

TEST(SlideshowLyrics, LoadLyricsByExtension)
{
    const QString dir = MakeTestDir("load");
    ASSERT_TRUE(WriteTestFile(dir + "/a.lrc", "[00:01.00]x\r\n"));
    ASSERT_TRUE(WriteTestFile(dir + "/a.ksc", "karaoke.add('00:01.000', '00:02.000', 'ab', '500,500');\r\n"));
    TSlideshowLyrics lyrics;
    ASSERT_TRUE(lyrics.LoadLyrics(dir + "/a.lrc"));
    EXPECT_FALSE(lyrics.Karaoke);
    EXPECT_EQ(lyrics.LrcLyrics.Count, 1);
    ASSERT_TRUE(lyrics.LoadLyrics(dir + "/a.ksc"));
    EXPECT_TRUE(lyrics.Karaoke);
    EXPECT_EQ(lyrics.KlokLyrics.LineCount, 1);
    EXPECT_EQ(lyrics.LrcLyrics.Count, 0);
    ASSERT_TRUE(lyrics.LoadLyrics(dir + "/missing.lrc"));
    EXPECT_EQ(lyrics.LrcLyrics.Count, 0);
    ASSERT_TRUE(WriteTestFile(dir + "/bad.qzklok", "not karaoke"));
    EXPECT_FALSE(lyrics.LoadLyrics(dir + "/bad.qzklok"));
    // A picture under a lyrics name gives no lyrics: no frame gets a stray
    // artist-title dash.
    QImage picture(8, 8, QImage::Format_RGB32);
    picture.fill(Qt::red);
    ASSERT_TRUE(picture.save(dir + "/picture.png", "PNG"));
    ASSERT_TRUE(QFile::copy(dir + "/picture.png", dir + "/picture.lrc"));
    EXPECT_FALSE(lyrics.LoadLyrics(dir + "/picture.lrc"));
    EXPECT_EQ(lyrics.LrcLyrics.Count, 0);
    lyrics.Settings.SpinEdit5 = 10;
    lyrics.Settings.HeaderFont.Name = "DejaVu Sans";
    lyrics.Settings.HeaderFont.Size = 20;
    lyrics.Settings.HeaderFont.Color = RgbColor(255, 255, 255);
    for (int frameIndex : {0, 25}) {
        Bitmap frame = BlackFrame();
        lyrics.GetLRCPos(frameIndex);
        lyrics.DrawLRC(frame);
        EXPECT_EQ(CountDifferent(frame, 0, 0, 320, 240, 0, 0, 0), 0) << frameIndex;
    }
}
