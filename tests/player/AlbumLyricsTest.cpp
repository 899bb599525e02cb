// Lyrics the renderer draws itself (side-by-side stereo, and the player
// window in every mode): LRC lines and karaoke lines in one or two rows.
#include "tests/player/PlayerTestSupport.h"

#include "media/KaraokeLyrics.h"

namespace {

using AlbumLyricsTest = PlayerAlbumTest;

// Rows of the rectangle that hold at least one pixel of colour.
std::vector<int> RowsWith(const Bitmap& frame, QRect area, Bgr colour)
{
    std::vector<int> rows;
    // Up to and including bottom(), which in a QRect is the last row inside: top + height - 1.
    for (int y = area.top(); y <= area.bottom(); ++y)
        if (CountNear(frame, QRect(area.left(), y, area.width(), 1), colour) > 0)
            rows.push_back(y);
    return rows;
}

// Bands of consecutive rows.
int Bands(const std::vector<int>& rows)
{
    // Counts the places where a run starts, so the rows must ascend, as RowsWith gives them. Rows
    // 130, 131, 132, 150, 151 make two bands; no rows make none.
    int bands = 0;
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (i == 0 || rows[i] != rows[i - 1] + 1)
            ++bands;
    return bands;
}

constexpr TColor LyricGreen = RgbColor(0, 255, 0);
// Given here as red, green, blue, while the frames are compared as Bgr: this cyan is Bgr{255, 255,
// 0} in the tests below.
constexpr TColor KaraokeUnsung = RgbColor(0, 255, 255);
constexpr TColor KaraokeSung = RgbColor(255, 0, 255);

// Sets the LRC and the karaoke fields together, so one header serves either kind of lyric file.
// The three colours differ from each other, which lets a test tell by colour alone what was drawn.
void LyricHeader(TAlbumInfoRcd& h)
{
    h.LyricColor = LyricGreen;
    h.LyricFontSize = -28;
    h.LyricStyle = 1;
    h.LyricOutline = 0;
    h.KaraokeFontHeight = -24;
    h.KaraokeColor = KaraokeUnsung;
    h.SungColor = KaraokeSung;
    h.KaraokeOutline = 0;
    h.KaraokeMargin = 8;
    h.KaraokeLineSpacing = 4;
    h.KaraokeAlign1 = 1;
    h.KaraokeAlign2 = 1;
}

QString KaraokeFile(const QString& dir)
{
    TqzKLOKRcd rcd;
    auto line = [](int begin, int end, const QString& text) {
        TqzKLOKLineRcd l;
        l.BeginTime = begin;
        l.EndTime = end;
        // One word for each character, all of equal length: 3000 ms over six letters gives 500 ms
        // each. The division needs a text that is not empty.
        for (const QChar c : text) {
            TqzKLOKWordRcd w;
            w.Text = c;
            w.Duration = static_cast<std::uint16_t>((end - begin) / text.size());
            l.Words.push_back(w);
        }
        l.WordCount = static_cast<int>(l.Words.size());
        l.Text = text;
        return l;
    };
    // The second line begins just as the first ends, so at any time before 3000 ms the whole
    // second line is still unsung.
    rcd.Lines = {line(0, 3000, QStringLiteral("HHHHHH")), line(3000, 6000, QStringLiteral("MMMMMM"))};
    rcd.LineCount = 2;
    const QString file = dir + QStringLiteral("/song.qzklok");
    QString why;
    EXPECT_TRUE(SaveKLOKFile(rcd, file, &why)) << why.toStdString();
    return file;
}

TEST_F(AlbumLyricsTest, LrcLineShowsInTheLyricColourAtTheBottom)
{
    const QString lrc = dir + QStringLiteral("/song.lrc");
    // The line starts at 500 ms, so the frame checked must come later than that.
    ASSERT_TRUE(WriteTestFile(lrc, "[ar:Band]\n[ti:Song]\n[00:00.50]HHHH\n"));
    settings.SpinEdit1 = 320;
    settings.SpinEdit2 = 240;
    const QString file = WriteAlbum(LyricHeader);
    RenderedAlbum album;
    ASSERT_TRUE(album.Open(file, 1, [&](TAlbumRenderSettings& s) {
        s.LyricFileName = lrc;
        // Needed here because the album is not side by side; without it the renderer draws no
        // lyrics, as a later test checks.
        s.LyricsInEveryMode = true;
    }));
    Bitmap frame;
    ASSERT_TRUE(album.FrameAt(album.Renderer.PhotoMiddleMs(0), frame));
    // The lower area covers rows 164 to 223 and the upper one rows 0 to 99.
    const QRect bottom(0, 240 - 16 - 60, 320, 60), top(0, 0, 320, 100);
    EXPECT_GT(CountNear(frame, bottom, Bgr{0, 255, 0}), 30) << "the lyric line in its colour";
    EXPECT_EQ(CountNear(frame, top, Bgr{0, 255, 0}), 0) << "nothing of it elsewhere";
}

TEST_F(AlbumLyricsTest, KaraokeLinesInOneAndTwoRows)
{
    const QString klok = KaraokeFile(dir);
    settings.SpinEdit1 = 320;
    settings.SpinEdit2 = 240;
    for (int rows : {1, 2}) {
        SCOPED_TRACE(rows);
        const QString file = WriteAlbum([rows](TAlbumInfoRcd& h) {
            LyricHeader(h);
            h.KaraokeRows = rows;
        });
        RenderedAlbum album;
        ASSERT_TRUE(album.Open(file, 1, [&](TAlbumRenderSettings& s) {
            s.LyricFileName = klok;
            s.LyricsInEveryMode = true;
        }));
        Bitmap frame;
        // At 1500 ms three of the six letters have had their 500 ms, so both colours must be found
        // in the first line.
        ASSERT_TRUE(album.FrameAt(1500, frame));   // half of the first line sung
        const QRect lyricArea(0, 120, 320, 120);
        EXPECT_GT(CountNear(frame, lyricArea, Bgr{255, 0, 255}), 10) << "sung part";
        EXPECT_GT(CountNear(frame, lyricArea, Bgr{255, 255, 0}), 10) << "unsung part";
        EXPECT_EQ(CountNear(frame, QRect(0, 0, 320, 100), Bgr{255, 0, 255}), 0);
        // Two rows show the next line under the current one.
        std::vector<int> text = RowsWith(frame, lyricArea, Bgr{255, 255, 0});
        // The upright strokes of H and M run the full height of the letter, so each line of text
        // gives one unbroken band. With one row that is the unsung rest of the first line; with
        // two, the second line adds its own.
        EXPECT_EQ(Bands(text), rows) << "rows of text";
    }
}

TEST_F(AlbumLyricsTest, SideBySideStereoCarriesPhotoAndLyricsInBothHalves)
{
    const QString lrc = dir + QStringLiteral("/song.lrc");
    ASSERT_TRUE(WriteTestFile(lrc, "[00:00.10]HHHHHHHH\n"));
    settings.SpinEdit1 = 320;
    settings.SpinEdit2 = 240;
    const QString file = WriteAlbum([](TAlbumInfoRcd& h) {
        LyricHeader(h);
        // The stereo mode the renderer takes as side by side, which is checked below before any
        // pixel is.
        h.StereoMode = 0xFF00FF;
    });
    RenderedAlbum album;
    // Only the side-by-side modes draw lyrics without being asked.
    ASSERT_TRUE(album.Open(file, 1, [&](TAlbumRenderSettings& s) { s.LyricFileName = lrc; }));
    EXPECT_TRUE(album.Renderer.IsSideBySide());
    EXPECT_TRUE(album.Renderer.DrawsLyrics());
    Bitmap frame;
    ASSERT_TRUE(album.FrameAt(album.Renderer.PhotoMiddleMs(0), frame));
    for (int half : {0, 1}) {
        SCOPED_TRACE(half);
        // Each half is 160 pixels wide, so the middle of the photo is looked for at x 80 and again
        // at x 240.
        const int x0 = half * 160;
        EXPECT_TRUE(PixelNear(frame, x0 + 80, 100, BgrOf(PhotoColours[0]), 16)) << "the photo";
        EXPECT_GT(CountNear(frame, QRect(x0, 150, 160, 90), Bgr{0, 255, 0}), 10) << "the lyrics";
    }
}

TEST_F(AlbumLyricsTest, WithoutSideBySideTheRendererLeavesLyricsToTheFrameSink)
{
    const QString lrc = dir + QStringLiteral("/song.lrc");
    ASSERT_TRUE(WriteTestFile(lrc, "[00:00.10]HHHHHHHH\n"));
    settings.SpinEdit1 = 320;
    settings.SpinEdit2 = 240;
    const QString file = WriteAlbum(LyricHeader);
    RenderedAlbum album;
    // The same lyric file as in the side-by-side test, with neither the stereo mode nor
    // LyricsInEveryMode: the whole frame must be free of the lyric colour.
    ASSERT_TRUE(album.Open(file, 1, [&](TAlbumRenderSettings& s) { s.LyricFileName = lrc; }));
    EXPECT_FALSE(album.Renderer.DrawsLyrics());
    Bitmap frame;
    ASSERT_TRUE(album.FrameAt(album.Renderer.PhotoMiddleMs(0), frame));
    EXPECT_EQ(CountNear(frame, QRect(0, 0, 320, 240), Bgr{0, 255, 0}), 0);
}

// A lyric file that is not there (plain or karaoke) leaves the lyric planes
// empty in a side-by-side mode: the photo shows in both halves, no lyric.
TEST_F(AlbumLyricsTest, AMissingLyricFileInSideBySideShowsNoLyric)
{
    settings.SpinEdit1 = 320;
    settings.SpinEdit2 = 240;
    const QString file = WriteAlbum([](TAlbumInfoRcd& h) {
        LyricHeader(h);
        h.StereoMode = 0xFF00FF;
    });
    for (const char* name : {"/gone.lrc", "/gone.qzklok"}) {
        SCOPED_TRACE(name);
        RenderedAlbum album;
        ASSERT_TRUE(album.Open(file, 1, [&](TAlbumRenderSettings& s) { s.LyricFileName = dir + name; }));
        // Lyrics are still switched on although the file is missing, so the empty area below comes
        // from the file and not from the mode.
        ASSERT_TRUE(album.Renderer.DrawsLyrics());
        Bitmap frame;
        ASSERT_TRUE(album.FrameAt(album.Renderer.PhotoMiddleMs(0), frame));
        for (int half : {0, 1}) {
            const int x0 = half * 160;
            EXPECT_TRUE(PixelNear(frame, x0 + 80, 100, BgrOf(PhotoColours[0]), 16)) << "the photo, half " << half;
            // The LRC colour and the unsung and sung karaoke colours, so one loop serves both
            // kinds of file.
            for (Bgr lyric : {Bgr{0, 255, 0}, Bgr{255, 255, 0}, Bgr{255, 0, 255}})
                EXPECT_EQ(CountNear(frame, QRect(x0, 150, 160, 90), lyric), 0) << "no lyric, half " << half;
        }
    }
}

} // namespace
