// The lyrics a package carries with its music, as the player program shows
// them: the package is written by the wizard's own writer from a music file
// and its lyric file, with the lyric look set on the music and karaoke pages,
// and exe5.exe --render-frames draws the frames the user sees.
#include "tests/player/PlayerTestSupport.h"

#include "media/KaraokeLyrics.h"
#include "platform/BmpStream.h"
#include "platform/TextCodec.h"

#include <QtEndian>

#include <unistd.h>

#include <cstddef>
#include <map>
#include <set>
#include <string>

namespace {

constexpr int Width = 320;
constexpr int Height = 240;
constexpr int Rate = 25;

// Pure colours none of the photos has: the lyric (and unsung karaoke) colour
// of the music page and the karaoke page's sung colour.
constexpr TColor LyricColour = RgbColor(0, 255, 0);
constexpr TColor SungColour = RgbColor(255, 0, 255);
constexpr Bgr Lyric{0, 255, 0};
constexpr Bgr Sung{255, 0, 255};

// The lower half of the window, where the lyrics stand; the upper half holds
// none of them.
const QRect LyricBand(0, Height / 2, Width, Height / 2);
const QRect UpperHalf(0, 0, Width, Height / 2);

// One karaoke line of six blocks sung from 0.5 s to 2.5 s.
QByteArray OneKaraokeLine(const QString& dir)
{
    TqzKLOKRcd rcd;
    TqzKLOKLineRcd line;
    line.BeginTime = 500;
    line.EndTime = 2500;
    for (int k = 0; k < 6; ++k) {
        line.Words.push_back(TqzKLOKWordRcd{QStringLiteral("H"), 333});
        line.Text += QStringLiteral("H");
    }
    line.WordCount = 6;
    rcd.Lines = {line};
    rcd.LineCount = 1;
    const QString file = dir + QStringLiteral("/made.qzklok");
    QString why;
    EXPECT_TRUE(SaveKLOKFile(rcd, file, &why)) << why.toStdString();
    return ReadTestFile(file);
}

class PackageLyricsTest : public PlayerAlbumTest {
protected:
    void SetUp() override
    {
        PlayerAlbumTest::SetUp();
        settings.SpinEdit1 = Width;
        settings.SpinEdit2 = Height;
        UseLyricLook(LyricColour, SungColour);
    }

    // A package with one music, its lyric file lyricName holding lyrics.
    QString PackageWithLyrics(const QString& lyricName, const QByteArray& lyrics)
    {
        UseMusicWithLyrics(lyricName, lyrics);
        return Package();
    }

    // Frames of the package as exe5.exe draws them, by frame number.
    std::map<int, Bitmap> Frames(const QString& package, const std::vector<int>& frames)
    {
        const QString out = dir + QStringLiteral("/frames");
        QDir(out).removeRecursively();
        QStringList list;
        for (int f : frames)
            list << QString::number(f);
        QByteArray said;
        std::map<int, Bitmap> result;
        const int code = RunProgram(ProgramFolder() + QStringLiteral("exe5.exe"),
                                    {"--render-frames", list.join(','), "--out", out, package}, &said);
        EXPECT_EQ(code, 0) << said.toStdString();
        for (int f : frames) {
            Bitmap frame;
            if (LoadBmpFile(out + QStringLiteral("/frame_%1.bmp").arg(f, 5, 10, QLatin1Char('0')), frame)) {
                frame.SetPixelFormat(PixelFormat::pf24bit);
                result[f] = frame;
            }
        }
        return result;
    }

    // Frames as Frames draws them, the player's temporary folder a fresh
    // one; left: the files the player left in it after it ended.
    std::map<int, Bitmap> FramesLeaving(const QString& package, const std::vector<int>& frames, QStringList& left)
    {
        const QString temp = MakeTestDir(QStringLiteral("player-temp"));
        const QByteArray savedTemp = qgetenv("TMPDIR");
        qputenv("TMPDIR", QFile::encodeName(temp));
        std::map<int, Bitmap> result = Frames(package, frames);
        qputenv("TMPDIR", savedTemp);
        left = QDir(temp).entryList(QDir::Files | QDir::Hidden | QDir::System)
            + QDir(temp + QStringLiteral("/qzalbum-%1").arg(::geteuid()))
                  .entryList(QDir::Files | QDir::Hidden | QDir::System);
        return result;
    }
};

struct LyricCase {
    const char* Name;
    const char* FileName;
    std::function<QByteArray(const QString& dir)> Bytes;
    bool Karaoke;        // the sung part shows in the sung colour
    int SungMs;          // a line is being sung
    int SilentMs;        // no line stands
};

// 1 s: the line of each file is being sung; 4 s (LRC: after its empty line)
// and 5 s (karaoke: 2 s past the line's end) no line stands.
TEST_F(PackageLyricsTest, TheMusicsLyricsShowInTheHeadersLookWhileTheyAreSung)
{
    const LyricCase cases[] = {
        {"LRC", "song.lrc",
         [](const QString&) { return QByteArray("[ar:A]\r\n[ti:B]\r\n[00:00.50]HHHH\r\n[00:03.00]\r\n"); }, false,
         1000, 4000},
        {"KLOK karaoke", "song.qzklok", OneKaraokeLine, true, 1000, 5000},
        {"KSC karaoke", "song.ksc",
         [](const QString&) {
             return EncodeLocal(
                 QStringLiteral("karaoke.add('00:00.500', '00:02.500', 'HHHHHH', '333,333,333,333,333,333');\r\n"));
         },
         true, 1000, 5000},
    };
    for (const LyricCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const QString package = PackageWithLyrics(QString::fromLatin1(c.FileName), c.Bytes(dir));
        const int sung = c.SungMs * Rate / 1000, silent = c.SilentMs * Rate / 1000;
        std::map<int, Bitmap> frames = Frames(package, {sung, silent});
        ASSERT_EQ(frames.size(), 2u);
        const Bitmap& singing = frames[sung];
        EXPECT_GT(CountNear(singing, LyricBand, Lyric), 100) << "the line in the lyric colour";
        EXPECT_EQ(CountNear(singing, UpperHalf, Lyric), 0) << "the line stands at the bottom";
        if (c.Karaoke) {
            EXPECT_GT(CountNear(singing, LyricBand, Sung), 100) << "the part sung in the sung colour";
        }
        for (Bgr colour : {Lyric, Sung})
            EXPECT_EQ(CountNear(frames[silent], LyricBand, colour), 0) << "no line without one to sing";
    }
}

// An enhanced LRC line times its words: the player draws the words as a
// plain line of them is drawn, never the times; a "<" that opens no time is
// drawn as the text it is.
TEST_F(PackageLyricsTest, WordTimesOfEnhancedLyricsAreNotDrawn)
{
    const struct {
        const char* Name;
        const char* Line;
        const char* Plain;
        bool Same;
    } cases[] = {
        {"words timed apart", "[00:00.50] <00:00.700> HH <00:01.000> HHH <00:01.500>", "[00:00.50]HH HHH", true},
        {"parts of one word timed", "[00:00.50]<00:00.70>HH<00:01.00>HHH", "[00:00.50]HHHHH", true},
        {"no time between the angles", "[00:00.50]HH <0:1> HHH", "[00:00.50]HH HHH", false},
    };
    const int sung = 1000 * Rate / 1000;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        std::map<int, Bitmap> shown =
            Frames(PackageWithLyrics(QStringLiteral("song.lrc"), QByteArray(c.Line) + "\r\n[00:03.00]\r\n"), {sung});
        std::map<int, Bitmap> plain =
            Frames(PackageWithLyrics(QStringLiteral("song.lrc"), QByteArray(c.Plain) + "\r\n[00:03.00]\r\n"), {sung});
        ASSERT_EQ(shown.size(), 1u);
        ASSERT_EQ(plain.size(), 1u);
        EXPECT_GT(CountNear(shown[sung], LyricBand, Lyric), 100) << "a line is drawn";
        const QImage drawn = shown[sung].Image(), words = plain[sung].Image();
        EXPECT_EQ(drawn == words, c.Same);
    }
}

// Lyric bytes that do not read as lyrics: the package plays on, its photos
// show and no lyric is drawn.
TEST_F(PackageLyricsTest, DamagedLyricsPlayOnWithoutLyrics)
{
    const QByteArray klok = OneKaraokeLine(dir);
    // The most lines a karaoke file can count, over the bytes of one.
    QByteArray hugeCount = klok;
    qToLittleEndian<quint16>(0xFFFF, hugeCount.data() + offsetof(TqzKLOKFileHeader, LineCount));
    QByteArray bigLrc;
    while (bigLrc.size() <= (4 << 20))
        bigLrc += "[00:00.50]HHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHH\r\n";
    QByteArray binary(4096, '\0');
    for (int i = 0; i < binary.size(); ++i)
        binary[i] = static_cast<char>((i * 151 + 7) & 0xFF);
    const struct {
        const char* Name;
        const char* FileName;
        QByteArray Bytes;
    } cases[] = {
        {"karaoke file cut short", "song.qzklok", klok.left(klok.size() / 2)},
        {"karaoke counts past its bytes", "song.qzklok", hugeCount},
        {"karaoke file of four bytes", "song.qzklok", QByteArray("KLOK")},
        {"binary bytes as LRC", "song.lrc", binary},
        {"LRC larger than any lyric file", "song.lrc", bigLrc},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const QString package = PackageWithLyrics(QString::fromLatin1(c.FileName), c.Bytes);
        const int during = 1000 * Rate / 1000;
        std::map<int, Bitmap> frames = Frames(package, {during});
        ASSERT_EQ(frames.count(during), 1u);
        const Bitmap& frame = frames[during];
        EXPECT_TRUE(PixelNear(frame, Width / 2, Height / 4, BgrOf(PhotoColours[0]), 16)) << "the first photo";
        for (Bgr colour : {Lyric, Sung})
            EXPECT_EQ(CountNear(frame, QRect(0, 0, Width, Height), colour), 0) << "no lyric";
    }
}

// A music extension read from a package with a NUL or a path in it (".wav",
// then a NUL and "x": the system would cut the name at the NUL) names no file
// of ours: the song plays, its lyrics show while it is sung, and nothing is
// left in the temporary folder after the player ends.
TEST_F(PackageLyricsTest, AStoredMusicExtensionWithStrayCharactersNamesNoFile)
{
    const struct {
        const char* Name;
        QByteArray Ext;   // 6 bytes at most
    } cases[] = {
        {"a NUL", QByteArray(".wav\0x", 6)},
        {"a path", QByteArray("/../a", 5)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const QString package = PackageWithLyrics(QStringLiteral("song.lrc"), "[00:00.50]HHHH\r\n[00:03.00]\r\n");
        QByteArray bytes = ReadTestFile(package);
        // The music record's extension, a field of a length byte and six
        // bytes: ".wav", once.
        const QByteArray stored("\x04.wav", 5);
        ASSERT_EQ(bytes.count(stored), 1);
        bytes.replace(bytes.indexOf(stored), 7, (char(c.Ext.size()) + c.Ext).leftJustified(7, '\0'));
        ASSERT_TRUE(WriteTestFile(package, bytes));

        const int sung = 1000 * Rate / 1000;
        QStringList left;
        std::map<int, Bitmap> frames = FramesLeaving(package, {sung}, left);
        ASSERT_EQ(frames.count(sung), 1u);
        EXPECT_GT(CountNear(frames[sung], LyricBand, Lyric), 100) << "the song plays with its lyrics";
        EXPECT_EQ(left, QStringList()) << left.join(' ').toStdString();
    }
}

// A package met outside whose music extension is ".mp3", a NUL and "x" plays
// and leaves nothing in the temporary folder.
TEST_F(PackageLyricsTest, AnOutsidePackageWhoseMusicExtensionHoldsANulLeavesNoFile)
{
    const QString package =
        QDir::cleanPath(TestDataDir() + QStringLiteral("/../player/data/package-music-extension-with-nul.exe"));
    ASSERT_TRUE(QFile::exists(package)) << package.toStdString();
    QStringList left;
    const std::map<int, Bitmap> frames = FramesLeaving(package, {0}, left);
    EXPECT_EQ(frames.count(0), 1u) << "the package plays";
    EXPECT_EQ(left, QStringList()) << left.join(' ').toStdString();
}

// The lyric line a frame shows, told by its width: the short line of one
// song, the long one of the other, or none.
enum class Line { None, Short, Long, Unclear };

const char* NameOf(Line line)
{
    switch (line) {
    case Line::None: return "no line";
    case Line::Short: return "the short line";
    case Line::Long: return "the long line";
    default: return "a line of neither width";
    }
}

Line LineIn(const Bitmap& frame)
{
    const ColourSpread line = SpreadOf(frame, LyricBand, Lyric);
    if (line.Pixels < 10)
        return Line::None;
    // Two letters against ten, whatever the face.
    return line.Extent < Width / 4 ? Line::Short : line.Extent > Width * 2 / 5 ? Line::Long : Line::Unclear;
}

// Two songs of 3 s: the first sings its short line from 0.2 s, the second its
// long line from 1.5 s of its own time.
const std::vector<TestSong> TwoSongs = {
    {QStringLiteral("first"), 3000, "[00:00.20]HH\r\n"},
    {QStringLiteral("second"), 3000, "[00:01.50]HHHHHHHHHH\r\n"},
};

// In list order the second song follows the first, its lyrics timed from its
// own start; after the list the album ends with its music or hears the list
// again.
TEST_F(PackageLyricsTest, EachSongOfTheListPlaysInTurnWithItsOwnLyrics)
{
    const struct {
        const char* Name;
        bool ExitAfterMusic;
        Line At7s;   // the first song's second second, when the list plays again
    } cases[] = {
        {"the list plays again", false, Line::Short},
        {"the album ends after the last song", true, Line::None},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        AddMusicOnThePage(TwoSongs, false, c.ExitAfterMusic);
        const QString package = Package();
        const int first = 1000 * Rate / 1000, secondEarly = 3500 * Rate / 1000, second = 5000 * Rate / 1000,
                  again = 7000 * Rate / 1000;
        std::map<int, Bitmap> frames = Frames(package, {first, secondEarly, second, again});
        ASSERT_EQ(frames.size(), 4u);
        EXPECT_STREQ(NameOf(LineIn(frames[first])), NameOf(Line::Short)) << "the first song's line";
        EXPECT_STRNE(NameOf(LineIn(frames[secondEarly])), NameOf(Line::Long))
            << "half a second into the second song its line is not yet due";
        EXPECT_STREQ(NameOf(LineIn(frames[second])), NameOf(Line::Long)) << "the second song's line";
        EXPECT_STREQ(NameOf(LineIn(frames[again])), NameOf(c.At7s));
    }
}

// "Random play music": both songs play, each once a round, each with its own
// lyrics; the album plays on after the list although it is set to end with
// its music, and a round does not begin with the song just heard.
TEST_F(PackageLyricsTest, RandomPlayHearsEverySongOnceARoundWithItsLyrics)
{
    AddMusicOnThePage(TwoSongs, true, true);
    const QString package = Package();
    const int first = 2000 * Rate / 1000, second = 5000 * Rate / 1000, next = 8000 * Rate / 1000;
    std::map<int, Bitmap> frames = Frames(package, {first, second, next});
    ASSERT_EQ(frames.size(), 3u);
    const std::set<std::string> round = {NameOf(LineIn(frames[first])), NameOf(LineIn(frames[second]))};
    EXPECT_EQ(round, (std::set<std::string>{NameOf(Line::Short), NameOf(Line::Long)}));
    const Line after = LineIn(frames[next]);
    EXPECT_TRUE(after == Line::Short || after == Line::Long) << NameOf(after) << ": the music goes on";
    EXPECT_NE(after, LineIn(frames[second])) << "the next round starts with the other song";
}

} // namespace
