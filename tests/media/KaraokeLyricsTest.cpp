/*
 * Exercises karaoke documents from three sides: the binary file written and read by
 * SaveKLOKToStream and LoadKLOKFromStream, the import of KSC scripts, and the conversion to and
 * from LRC, with clipping and appending of line lists at the end. Small helpers build documents
 * whose counts agree with their vectors, and the tests send these through a save and a load, then
 * compare line by line. Refused loads and imports start from a known sentinel document, so a
 * partial write to the destination shows up. The tests share no document; files go into folders
 * obtained from MakeTestDir.
 */
#include "media/KaraokeLyrics.h"
#include "media/LrcLyrics.h"
#include "tests/TestSupport.h"
#include "platform/TextCodec.h"

#include <QStandardPaths>

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Derives Text and WordCount from the words, so a line built here is consistent by construction.
// Durations are narrowed to 16 bits, so a value above 65535 would wrap silently.
TqzKLOKLineRcd MakeLine(int begin, int end, std::initializer_list<std::pair<const char*, int>> words, int singer = 0)
{
    TqzKLOKLineRcd line;
    line.Singer = static_cast<std::uint8_t>(singer);
    line.BeginTime = begin;
    line.EndTime = end;
    for (const auto& w : words) {
        line.Words.push_back(TqzKLOKWordRcd{QString::fromUtf8(w.first), static_cast<std::uint16_t>(w.second)});
        line.Text += QString::fromUtf8(w.first);
    }
    line.WordCount = static_cast<int>(line.Words.size());
    return line;
}

// Keeps LineCount equal to Lines.size(). Pushing to Lines directly would leave the new line
// outside the count that Lines() below goes by.
void AddLine(TqzKLOKRcd& rcd, const TqzKLOKLineRcd& line)
{
    rcd.Lines.push_back(line);
    rcd.LineCount = static_cast<int>(rcd.Lines.size());
}

// Every field the file holds, compared line by line and word by word.
void ExpectSameLine(const TqzKLOKLineRcd& a, const TqzKLOKLineRcd& b, int index)
{
    EXPECT_EQ(a.Singer, b.Singer) << index;
    EXPECT_EQ(a.BeginTime, b.BeginTime) << index;
    EXPECT_EQ(a.EndTime, b.EndTime) << index;
    EXPECT_EQ(a.WordCount, b.WordCount) << index;
    EXPECT_EQ(a.Text, b.Text) << index;
    // The loop below indexes both vectors, so a size mismatch has to stop here. ASSERT leaves this
    // helper only; the calling test carries on.
    ASSERT_EQ(a.Words.size(), b.Words.size()) << index;
    for (size_t k = 0; k < a.Words.size(); ++k) {
        EXPECT_EQ(a.Words[k].Text, b.Words[k].Text) << index << "/" << k;
        EXPECT_EQ(a.Words[k].Duration, b.Words[k].Duration) << index << "/" << k;
    }
}

// Begin, end and text of the lines in use.
using LineList = std::vector<std::tuple<int, int, QString>>;
LineList Lines(const TqzKLOKRcd& rcd)
{
    LineList out;
    // LineCount, not Lines.size(), decides which lines are in use, so surplus vector entries would
    // not be listed.
    for (int i = 0; i < rcd.LineCount; ++i) {
        const TqzKLOKLineRcd& l = rcd.Lines[static_cast<size_t>(i)];
        out.emplace_back(l.BeginTime, l.EndTime, l.Text);
    }
    return out;
}

// A destination filled with recognisable values in the title, the offset and one line. Pass it to
// an operation that must fail, then call ExpectSentinel to show that nothing was overwritten.
TqzKLOKRcd Sentinel()
{
    TqzKLOKRcd rcd;
    rcd.Title = "untouched";
    rcd.Offset = 4321;
    AddLine(rcd, MakeLine(1, 2, {{"z", 3}}));
    return rcd;
}

// The values must match those set in Sentinel(); change both together.
void ExpectSentinel(const TqzKLOKRcd& rcd)
{
    EXPECT_EQ(rcd.Title, "untouched");
    EXPECT_EQ(rcd.Offset, 4321);
    EXPECT_EQ(Lines(rcd), (LineList{{1, 2, "z"}}));
}

} // namespace

// Pins the on-disk layout byte for byte. A round trip alone would still pass if writer and reader
// changed in the same way.
TEST(KLOKFile, GoldenBytes)
{
    TqzKLOKRcd rcd;
    rcd.Title = "T";
    rcd.Mode = 2;
    rcd.Album = "A";
    rcd.Offset = -1;
    AddLine(rcd, MakeLine(1000, 2000, {{"我", 300}, {"a", 400}}, 1));
    QByteArray bytes;
    // Starts as true so that the check below proves the save sets the flag to false when nothing
    // is shortened.
    bool cut = true;
    ASSERT_TRUE(SaveKLOKToStream(rcd, bytes, nullptr, &cut));
    EXPECT_FALSE(cut);
    // Numbers are little-endian: e8030000 is 1000 and 2c01 is 300. The 20-byte header holds the
    // lengths of title and artist, then the mode, then the album length. The line's 0b00 is the
    // size of its word block, 11 bytes: a 4-byte record head plus 2 text bytes for 我, and 4 + 1
    // for a.
    const QByteArray expected = QByteArray::fromHex(
        "4b4c4f4b" "0001" "01" "00" "02" "01" "0000" "ffffffff" "0100" "0000"  // header
        "5441"                                                                 // "T", "", "A"
        "01000000" "e8030000" "d0070000" "02" "00" "0b00"                      // line
        "0200" "2c01" "ced2"                                                   // 我, 300 ms
        "0100" "9001" "61");                                                   // a, 400 ms
    EXPECT_EQ(bytes.toHex(), expected.toHex());

    TqzKLOKRcd back;
    ASSERT_TRUE(LoadKLOKFromStream(back, bytes));
    EXPECT_EQ(back.Title, "T");
    EXPECT_EQ(back.Artist, "");
    EXPECT_EQ(back.Album, "A");
    EXPECT_EQ(back.Mode, 2);
    EXPECT_EQ(back.Offset, -1);
    ASSERT_EQ(back.LineCount, 1);
    ExpectSameLine(back.Lines[0], rcd.Lines[0], 0);
}

// Lines are added out of time order on purpose: saving sorts them by begin time, so the loaded
// document has a different line order from the one in memory.
TEST(KLOKFile, RoundTripThroughAFileInBeginTimeOrder)
{
    TqzKLOKRcd rcd;
    rcd.Title = QStringLiteral("歌名");
    rcd.Artist = QStringLiteral("歌手 Singer");
    rcd.Album = QStringLiteral("专辑");
    rcd.Mode = 2;
    rcd.Offset = 1500;
    AddLine(rcd, MakeLine(5000, 7000, {{"five", 2000}}, 2));
    AddLine(rcd, MakeLine(1000, 2500, {{"我", 300}, {"爱", 400}, {"you", 500}}, 0));
    // A line without words is valid and has to survive the round trip.
    AddLine(rcd, MakeLine(3000, 4000, {}, 1));
    // Combines three edges: a negative begin time, a character that takes two UTF-16 units, and
    // the largest duration 16 bits can hold.
    AddLine(rcd, MakeLine(-200, 900, {{"😀", 65535}}, 0));

    // A line of exactly 255 words is the most a line can hold.
    TqzKLOKLineRcd full;
    full.BeginTime = 8000;
    full.EndTime = 9000;
    // Durations run from 0 to 254, so a lost or swapped word would show even though all the texts
    // are the same.
    for (int k = 0; k < KLOKMaxWords; ++k)
        full.Words.push_back(TqzKLOKWordRcd{QStringLiteral("字"), static_cast<std::uint16_t>(k)});
    full.WordCount = KLOKMaxWords;
    // Must equal the joined word texts (0x5B57 is 字), because loading rebuilds Text from the words
    // and ExpectSameLine compares it.
    full.Text = QString(KLOKMaxWords, QChar(0x5B57));
    AddLine(rcd, full);

    const QString path = MakeTestDir("klok") + "/song.qzklok";
    QString error;
    ASSERT_TRUE(SaveKLOKFile(rcd, path, &error)) << error.toStdString();
    TqzKLOKRcd back;
    ASSERT_TRUE(LoadKLOKFile(back, path, &error)) << error.toStdString();
    EXPECT_EQ(back.Title, rcd.Title);
    EXPECT_EQ(back.Artist, rcd.Artist);
    EXPECT_EQ(back.Album, rcd.Album);
    EXPECT_EQ(back.Mode, 2);
    EXPECT_EQ(back.Offset, 1500);
    ASSERT_EQ(back.LineCount, 5);
    ASSERT_EQ(back.Lines.size(), 5u);
    // Maps a loaded position to the index in rcd: -200 is at index 3, 1000 at 1, 3000 at 2, 5000
    // at 0 and 8000 at 4.
    const int order[] = {3, 1, 2, 0, 4};  // ascending begin time
    for (int i = 0; i < 5; ++i)
        ExpectSameLine(back.Lines[static_cast<size_t>(i)], rcd.Lines[static_cast<size_t>(order[i])], i);

    // The word block size of 我, 爱, you: 4+2 + 4+2 + 4+3.
    QByteArray bytes;
    ASSERT_TRUE(SaveKLOKToStream(rcd, bytes));
    // Offset of the second saved line: the 20-byte header, the three encoded texts, then the whole
    // first line. That is the one at -200, with a 16-byte line header, a 4-byte word head and 4
    // bytes for the emoji.
    const qsizetype line1 = 20 + EncodeLocal(rcd.Title + rcd.Artist + rcd.Album).size() + 16 + 4 + 4;
    TqzKLOKFileLine header{};
    // Copied out with memcpy because the header may sit at an unaligned offset in the buffer.
    std::memcpy(&header, bytes.constData() + line1, sizeof header);
    EXPECT_EQ(header.BeginTime, 1000);
    EXPECT_EQ(header.WordBytes, 19);

    EXPECT_FALSE(LoadKLOKFile(back, path + ".missing", &error));
    EXPECT_FALSE(error.isEmpty());
}

TEST(KLOKFile, EmptyDocumentIsTheHeaderAndItsTexts)
{
    TqzKLOKRcd rcd;
    rcd.Title = QStringLiteral("标题");
    rcd.Artist = "ab";
    QByteArray bytes;
    ASSERT_TRUE(SaveKLOKToStream(rcd, bytes));
    // The two Chinese characters take 2 bytes each and "ab" takes 2, with no terminators or
    // padding after the 20-byte header.
    EXPECT_EQ(bytes.size(), 20 + 4 + 2);
    // Loading over a filled document shows that a successful load replaces the old lines instead
    // of adding to them.
    TqzKLOKRcd back = Sentinel();
    ASSERT_TRUE(LoadKLOKFromStream(back, bytes));
    EXPECT_EQ(back.Title, rcd.Title);
    EXPECT_EQ(back.LineCount, 0);
    EXPECT_TRUE(back.Lines.empty());
}

// A text is limited to 255 encoded bytes, and the cut falls before the character that would cross
// the limit. Saving still succeeds and reports the loss through the flag.
TEST(KLOKFile, LongTextsAreCutOnACharacterBoundaryAndReported)
{
    TqzKLOKRcd rcd;
    rcd.Title = QString(200, QChar(0x6B4C));                             // 400 bytes
    rcd.Artist = "a" + QString::fromUtf8("😀").repeated(64);             // 1 + 256 bytes
    AddLine(rcd, MakeLine(0, 1000, {{"short", 1}}));
    // Changes the word but leaves the line's Text at "short". The loaded Text is the 255 w's,
    // which shows that the file stores words and not the line text.
    rcd.Lines[0].Words[0].Text = QString(300, QChar('w'));
    QByteArray bytes;
    bool cut = false;
    ASSERT_TRUE(SaveKLOKToStream(rcd, bytes, nullptr, &cut));
    EXPECT_TRUE(cut);
    TqzKLOKRcd back;
    ASSERT_TRUE(LoadKLOKFromStream(back, bytes));
    // 127 characters of 2 bytes make 254; one more would need 256.
    EXPECT_EQ(back.Title, QString(127, QChar(0x6B4C)));
    // 1 + 63 * 4 is 253 bytes; the 64th emoji would reach 257.
    EXPECT_EQ(back.Artist, "a" + QString::fromUtf8("😀").repeated(63));
    ASSERT_EQ(back.LineCount, 1);
    EXPECT_EQ(back.Lines[0].Words[0].Text, QString(255, QChar('w')));
    EXPECT_EQ(back.Lines[0].Text, QString(255, QChar('w')));
}

// Too much content is an error, unlike an overlong text, which is shortened. Each case exceeds one
// field of the format: the 8-bit word count, the 16-bit line count or the 16-bit word block size.
TEST(KLOKFile, DocumentsTheFormatCannotHoldAreRefused)
{
    struct Case {
        const char* name;
        TqzKLOKRcd rcd;
    };
    std::vector<Case> cases;
    {
        TqzKLOKRcd rcd;
        TqzKLOKLineRcd line;
        for (int k = 0; k < 256; ++k)
            line.Words.push_back(TqzKLOKWordRcd{"a", 1});
        line.WordCount = 256;
        AddLine(rcd, line);
        cases.push_back({"256 words in a line", rcd});
    }
    {
        TqzKLOKRcd rcd;
        rcd.Lines.resize(KLOKMaxLines + 1);
        rcd.LineCount = KLOKMaxLines + 1;
        cases.push_back({"65,536 lines", rcd});
    }
    {
        TqzKLOKRcd rcd;
        TqzKLOKLineRcd line;
        // 255 words of 4 + 255 bytes give 66,045 bytes, so the block size overflows although the
        // word count and each text are within their limits.
        for (int k = 0; k < KLOKMaxWords; ++k)
            line.Words.push_back(TqzKLOKWordRcd{QString(KLOKMaxTextBytes, QChar('x')), 1});
        line.WordCount = KLOKMaxWords;
        AddLine(rcd, line);
        cases.push_back({"word records over 65,535 bytes", rcd});
    }
    for (const Case& c : cases) {
        // Prefilled to show that a refused save empties the output buffer. Loads behave
        // differently: they leave their destination as it was.
        QByteArray bytes("previous");
        QString error;
        EXPECT_FALSE(SaveKLOKToStream(c.rcd, bytes, &error)) << c.name;
        EXPECT_TRUE(bytes.isEmpty()) << c.name;
        EXPECT_FALSE(error.isEmpty()) << c.name;
        EXPECT_FALSE(SaveKLOKFile(c.rcd, MakeTestDir("klok") + "/refused.qzklok", &error)) << c.name;
    }
}

TEST(KLOKFile, WrongMagicOrVersionIsRefused)
{
    TqzKLOKRcd rcd;
    AddLine(rcd, MakeLine(0, 1, {{"a", 1}}));
    QByteArray good;
    ASSERT_TRUE(SaveKLOKToStream(rcd, good));
    QByteArray version = good;
    // The version is stored low byte first as 00 01, so changing the byte at 4 turns 0x0100 into
    // 0x0101.
    version[4] = 0x01;  // 0x0101
    QByteArray magic = good;
    magic[0] = 'X';
    for (const QByteArray& bytes : {version, magic, QByteArray()}) {
        TqzKLOKRcd back = Sentinel();
        QString error;
        EXPECT_FALSE(LoadKLOKFromStream(back, bytes, &error));
        EXPECT_FALSE(error.isEmpty());
        ExpectSentinel(back);
    }
}

TEST(KLOKFile, TruncatedOrCorruptDataFailsCleanly)
{
    TqzKLOKRcd rcd;
    rcd.Title = QStringLiteral("标题");
    AddLine(rcd, MakeLine(0, 1000, {{"我", 300}, {"爱", 400}}));
    AddLine(rcd, MakeLine(2000, 3000, {{"you", 500}}));
    QByteArray good;
    ASSERT_TRUE(SaveKLOKToStream(rcd, good));

    // Every strict prefix of the file misses something.
    for (qsizetype n = 0; n < good.size(); ++n) {
        TqzKLOKRcd back = Sentinel();
        EXPECT_FALSE(LoadKLOKFromStream(back, good.left(n))) << n;
        ExpectSentinel(back);
    }
    // Bytes after the last line are not part of the document.
    TqzKLOKRcd back;
    EXPECT_TRUE(LoadKLOKFromStream(back, good + "tail"));
    EXPECT_EQ(back.LineCount, 2);

    // The first line header follows the 20-byte file header and the 4-byte title. Within it, the
    // word count is at 12 and the word block size at 14; the first word record starts at 16.
    const qsizetype lineAt = 20 + 4;
    struct Corruption {
        const char* name;
        qsizetype at;
        QByteArray bytes;
    };
    // The intact file is 75 bytes long, so each raised count or length claims more than is there.
    // The reader has to check them against the remaining data before using them.
    const Corruption corruptions[] = {
        {"line count far beyond the data", 16, QByteArray::fromHex("ffff")},
        {"title length beyond the data", 6, QByteArray::fromHex("ff")},
        {"word count beyond the data", lineAt + 12, QByteArray::fromHex("ff")},
        {"word block size beyond the data", lineAt + 14, QByteArray::fromHex("ffff")},
        {"word text length beyond the data", lineAt + 16 + 0, QByteArray::fromHex("ff")},
    };
    for (const Corruption& c : corruptions) {
        QByteArray bytes = good;
        // Replaces as many bytes as it inserts, so the file keeps its length and only the chosen
        // field is wrong.
        bytes.replace(c.at, c.bytes.size(), c.bytes);
        TqzKLOKRcd damaged = Sentinel();
        QString error;
        EXPECT_FALSE(LoadKLOKFromStream(damaged, bytes, &error)) << c.name;
        EXPECT_FALSE(error.isEmpty()) << c.name;
        ExpectSentinel(damaged);
    }
}

TEST(KSC, ParseKscLine)
{
    TqzKLOKLineRcd line;
    // The singer mark is removed from the text. A bracketed group forms one word, and characters
    // outside brackets become one word each, so five durations match 我, 爱, y, o, u.
    ASSERT_TRUE(ParseKscLine(line, QStringLiteral(
                                       "karaoke.add('00:12.345', '00:15.000', '(Male:)[我]爱you', '300,400,500,600,700');")));
    EXPECT_EQ(line.BeginTime, 12345);
    EXPECT_EQ(line.EndTime, 15000);
    EXPECT_EQ(line.Text, QStringLiteral("我爱you"));
    ExpectSameLine(line, MakeLine(12345, 15000, {{"我", 300}, {"爱", 400}, {"y", 500}, {"o", 600}, {"u", 700}}), 0);

    struct TimeCase {
        const char* field;
        int ms;
    };
    // The fraction is read as a decimal: .5 is 500 ms, .05 is 50 and .005 is 5. Three parts are
    // hours, minutes and seconds, so 01:02:03 is 3723 s. The cases expecting 777 are unreadable
    // times, among them one-digit minutes and a trailing space.
    const TimeCase times[] = {
        {"01:02.5", 62500},    {"01:02.05", 62050},  {"01:02.005", 62005}, {"01:02.500", 62500},
        {"01:02", 62000},      {"01:02:03", 3723000}, {"100:00.500", 6000500}, {"100:00.5", 6000500},
        {"0x:00.000", 777},    {"01:02.", 777},      {"1:02.5", 777},
        {"01:02.5 ", 777},     {"", 777},
    };
    for (const TimeCase& t : times) {
        // A time that is not read leaves the line's time as it was.
        TqzKLOKLineRcd timed;
        timed.BeginTime = 777;
        ASSERT_TRUE(ParseKscLine(timed, QStringLiteral("k.add('%1', '00:01.000', 'a', '1')").arg(t.field))) << t.field;
        EXPECT_EQ(timed.BeginTime, t.ms) << t.field;
    }

    struct DurationCase {
        const char* list;
        std::vector<int> durations;
    };
    // Durations are clamped to 0 to 65000. Missing or empty entries become 0, surplus ones are
    // ignored, and 9x counts as 9.
    const DurationCase durations[] = {
        {"'70000,-5,12'", {65000, 0, 12}}, {"'10'", {10, 0, 0}}, {"' 1 , 2 ,3,4,5'", {1, 2, 3}}, {"'9x,,7'", {9, 0, 7}},
    };
    for (const DurationCase& d : durations) {
        TqzKLOKLineRcd words;
        ASSERT_TRUE(ParseKscLine(words, QStringLiteral("k.add('00:01.000','00:02.000','[ab]c]',%1)").arg(d.list)));
        ASSERT_EQ(words.WordCount, 3) << d.list;
        EXPECT_EQ(words.Text, "abc");
        EXPECT_EQ(words.Words[0].Text, "ab");
        EXPECT_EQ(words.Words[2].Text, "");  // a stray "]" closes an empty group
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(words.Words[static_cast<size_t>(k)].Duration, d.durations[static_cast<size_t>(k)]) << d.list;
    }

    const QString dropped[] = {
        "karaoke.add('00:01.000', '00:02.000', 'abc', '1';",   // no closing ")"
        "karaoke.add)('00:01.000', '00:02.000', 'abc', '1'",   // ")" before "("
        "karaoke.add()",                                       // no arguments
        "karaoke.add('00:01.000')",                            // one field
        "karaoke.add('00:01.000', , 'abc', '1')",              // empty field
        "karaoke.add('00:01.000', '00:02.000', 'abc')",        // no durations
        "karaoke.add('00:01.000', '00:02.000', 'abc', '')",    // empty durations
        "karaoke.add('00:01.000', '00:02.000', '(Male:)', '1')",  // nothing after the singer mark
        QStringLiteral("karaoke.add('00:01.000', '00:02.000', '%1', '1')").arg(QString(256, QChar('a'))),
    };
    for (const QString& text : dropped) {
        // A rejected script line must leave the caller's line unchanged, including its words.
        TqzKLOKLineRcd kept = MakeLine(5, 6, {{"k", 7}});
        EXPECT_FALSE(ParseKscLine(kept, text)) << text.toStdString();
        ExpectSameLine(kept, MakeLine(5, 6, {{"k", 7}}), 0);
    }
}

TEST(KSC, ImportsAHandWrittenScript)
{
    const QString script = QStringLiteral(
        "// 卡拉OK 字幕\r\n"
        "karaoke.rows := 2;\r\n"
        "karaoke.songname = '测试歌曲';\r\n"
        "karaoke.TimeOffset = -250;\r\n"
        "karaoke.add('00:12.345', '00:15.000', '(Male:)[我]爱you', '300,400,500,600,700');\r\n"
        "karaoke.setcolor(wcolor);\r\n"
        "karaoke.add('00:16.000', '00:18.5', '你好', '70000,-5');\r\n"
        "karaoke.add('00:19.000', '00:20.000', '(Chorus:)合唱', '100, 200, 300');\r\n"
        "karaoke.add('00:21.000', '00:22.000', 'missing close', '100';\r\n"
        "karaoke.add('01:02:03', '100:00.500', '[ab]c', '10,20,30');\r\n"
        "karaoke.add('0x:00.000', '00:01', 'd', '5');\r\n");
    const QString path = MakeTestDir("ksc") + "/song.ksc";
    // Scripts are stored in the local encoding, not UTF-8, so the test has to encode the text the
    // same way.
    ASSERT_TRUE(WriteTestFile(path, EncodeLocal(script)));

    TqzKLOKRcd rcd = Sentinel();
    QString error;
    ASSERT_TRUE(LoadKscFile(rcd, path, &error)) << error.toStdString();
    // The value after the equals sign is taken as written, with its quotes and semicolon.
    EXPECT_EQ(rcd.Title, QStringLiteral("'测试歌曲';"));
    EXPECT_EQ(rcd.Artist, "");
    EXPECT_EQ(rcd.Album, "");
    EXPECT_EQ(rcd.Offset, -250);
    EXPECT_EQ(rcd.Mode, 2);
    // Six add calls give five lines: the one without a closing parenthesis is skipped and the
    // import goes on.
    ASSERT_EQ(rcd.LineCount, 5);
    ASSERT_EQ(rcd.Lines.size(), 5u);
    ExpectSameLine(rcd.Lines[0], MakeLine(12345, 15000, {{"我", 300}, {"爱", 400}, {"y", 500}, {"o", 600}, {"u", 700}}, 0), 0);
    // This line has no mark of its own; it gets singer 1 after setcolor(wcolor). The later
    // (Chorus:) mark gives singer 2, which the two unmarked lines after it keep.
    ExpectSameLine(rcd.Lines[1], MakeLine(16000, 18500, {{"你", 65000}, {"好", 0}}, 1), 1);
    ExpectSameLine(rcd.Lines[2], MakeLine(19000, 20000, {{"合", 100}, {"唱", 200}}, 2), 2);
    ExpectSameLine(rcd.Lines[3], MakeLine(3723000, 6000500, {{"ab", 10}, {"c", 20}}, 2), 3);
    // The begin time 0x:00.000 cannot be read, so it stays at the new line's 0 and the line is
    // still imported.
    ExpectSameLine(rcd.Lines[4], MakeLine(0, 1000, {{"d", 5}}, 2), 4);

    // The imported document goes through the file unchanged, its lines in
    // ascending begin time.
    TqzKLOKRcd back;
    QByteArray bytes;
    ASSERT_TRUE(SaveKLOKToStream(rcd, bytes));
    ASSERT_TRUE(LoadKLOKFromStream(back, bytes));
    ASSERT_EQ(back.LineCount, 5);
    const int order[] = {4, 0, 1, 2, 3};
    for (int i = 0; i < 5; ++i)
        ExpectSameLine(back.Lines[static_cast<size_t>(i)], rcd.Lines[static_cast<size_t>(order[i])], i);
}

TEST(KSC, TitleFromTheFileNameAndModeFromTheMarks)
{
    const QString dir = MakeTestDir("ksc");
    struct Case {
        const char* file;
        QString text;
        int mode;
    };
    // The last script has no lyric lines at all, yet it loads, and its upper-case setcolor still
    // sets the mode.
    const Case cases[] = {
        {"plain.song.ksc", "karaoke.add('00:01.000', '00:02.000', 'a', '1');\r\n", 0},
        {"female.ksc", QStringLiteral("karaoke.add('00:01.000', '00:02.000', '(女:)啊', '1');\r\n"), 2},
        {"chorus.ksc", "KARAOKE.SETCOLOR(TCOLOR);\r\n", 2},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(WriteTestFile(dir + "/" + c.file, EncodeLocal(c.text)));
        TqzKLOKRcd rcd;
        ASSERT_TRUE(LoadKscFile(rcd, dir + "/" + c.file));
        // Without a song name in the script, the title is the file name minus its last suffix, so
        // plain.song.ksc gives "plain.song".
        EXPECT_EQ(rcd.Title, QString(c.file).chopped(4)) << c.file;
        EXPECT_EQ(rcd.Mode, c.mode) << c.file;
    }
    TqzKLOKRcd female;
    ASSERT_TRUE(LoadKscFile(female, dir + "/female.ksc"));
    ASSERT_EQ(female.LineCount, 1);
    EXPECT_EQ(female.Lines[0].Text, QStringLiteral("啊"));

    TqzKLOKRcd missing = Sentinel();
    QString error;
    EXPECT_FALSE(LoadKscFile(missing, dir + "/none.ksc", &error));
    EXPECT_FALSE(error.isEmpty());
    ExpectSentinel(missing);
}

TEST(KLOKWords, SplitCountsCharacters)
{
    TqzKLOKLineRcd line;
    // The emoji counts as one word although it takes two UTF-16 units; splitting by QChar would
    // return 5.
    EXPECT_EQ(SplitKLOKWords(QStringLiteral("a中b😀"), line), 4);
    EXPECT_EQ(line.WordCount, 4);
    EXPECT_EQ(line.Text, QStringLiteral("a中b😀"));
    ASSERT_EQ(line.Words.size(), 4u);
    EXPECT_EQ(line.Words[1].Text, QStringLiteral("中"));
    EXPECT_EQ(line.Words[3].Text, QStringLiteral("😀"));
    EXPECT_EQ(line.Words[0].Duration, 0);

    EXPECT_EQ(SplitKLOKWords(QString(KLOKMaxWords, QChar('x')), line), KLOKMaxWords);
    TqzKLOKLineRcd kept = MakeLine(1, 2, {{"k", 3}});
    // One character over the limit returns -1 and leaves the line as it was, rather than keeping
    // the first 255.
    EXPECT_EQ(SplitKLOKWords(QString(KLOKMaxWords + 1, QChar('x')), kept), -1);
    ExpectSameLine(kept, MakeLine(1, 2, {{"k", 3}}), 0);
}

TEST(KLOKConversion, LrcToKaraokeAndBack)
{
    const QString dir = MakeTestDir("klokconv");
    ASSERT_TRUE(WriteTestFile(dir + "/in.lrc", QStringLiteral("[ti:歌][ar:Singer][offset:100]\r\n"
                                                              "[00:04.000]中文\r\n[00:01.000]ab\r\n[00:09.000]\r\n")
                                                   .toUtf8()));
    TqzKLOKRcd rcd;
    rcd.Album = "kept";
    rcd.Mode = 2;
    QString error;
    ASSERT_TRUE(LrcFileToKLOK(rcd, dir + "/in.lrc", &error)) << error.toStdString();
    EXPECT_EQ(rcd.Title, QStringLiteral("歌"));
    EXPECT_EQ(rcd.Artist, "Singer");
    EXPECT_EQ(rcd.Album, "kept");
    EXPECT_EQ(rcd.Mode, 0);
    EXPECT_EQ(rcd.Offset, 100);
    // LRC has begin times only. After sorting, a line ends where the next begins, and the last one
    // gets 10 s: 9000 becomes 19000.
    EXPECT_EQ(Lines(rcd), (LineList{{1000, 4000, "ab"}, {4000, 9000, QStringLiteral("中文")}, {9000, 19000, ""}}));
    // LRC carries no word timing, so the words are split by character with duration 0.
    ExpectSameLine(rcd.Lines[1], MakeLine(4000, 9000, {{"中", 0}, {"文", 0}}), 1);

    ASSERT_TRUE(SaveKLOKAsLrc(rcd, dir + "/out.lrc", &error)) << error.toStdString();
    // The comparison fixes the tag order, the CRLF endings and UTF-8. The album "kept" is not
    // written.
    EXPECT_EQ(ReadTestFile(dir + "/out.lrc"),
              QStringLiteral("[ar:Singer]\r\n[ti:歌]\r\n[offset:100]\r\n"
                             "[00:01.000]ab\r\n[00:04.000]中文\r\n[00:09.000]\r\n")
                  .toUtf8());
    TLRCList lrc;
    ASSERT_TRUE(ReadLrcFile(dir + "/out.lrc", lrc));
    EXPECT_EQ(lrc.ti, QStringLiteral("歌"));
    EXPECT_EQ(lrc.Offset, 100);
    ASSERT_EQ(lrc.Count, 3);
    EXPECT_EQ(lrc.Items[1].Time, 4000u);
    EXPECT_EQ(lrc.Items[1].Text, QStringLiteral("中文"));

    // Empty tags are written too; a negative begin time shows from the start.
    TqzKLOKRcd plain;
    plain.Offset = -20;
    AddLine(plain, MakeLine(-5, 100, {{"x", 0}}));
    ASSERT_TRUE(SaveKLOKAsLrc(plain, dir + "/plain.lrc"));
    EXPECT_EQ(ReadTestFile(dir + "/plain.lrc"), QByteArray("[ar:]\r\n[ti:]\r\n[offset:-20]\r\n[00:00.000]x\r\n"));
    EXPECT_FALSE(SaveKLOKAsLrc(plain, dir + "/no/folder/x.lrc", &error));
}

TEST(KLOKConversion, LrcThatDoesNotFitIsRefused)
{
    const QString dir = MakeTestDir("klokconv");
    // One character too many makes the whole import fail; the line is neither shortened nor left
    // out.
    ASSERT_TRUE(WriteTestFile(dir + "/long.lrc", "[00:01.000]" + QByteArray(KLOKMaxWords + 1, 'x') + "\r\n"));
    TqzKLOKRcd rcd = Sentinel();
    QString error;
    EXPECT_FALSE(LrcFileToKLOK(rcd, dir + "/long.lrc", &error));
    EXPECT_FALSE(error.isEmpty());
    ExpectSentinel(rcd);
    EXPECT_FALSE(LrcFileToKLOK(rcd, dir + "/none.lrc", &error));
    ExpectSentinel(rcd);
}

// Has an independent reader check the timestamps. 10050 and 6000005 need their leading zeros in
// the milliseconds, and the second needs three-digit minutes, since 6000 s is 100 minutes.
TEST(KLOKConversion, FfmpegReadsTheWrittenLrc)
{
    const QString ffmpeg = QStandardPaths::findExecutable("ffmpeg");
    ASSERT_FALSE(ffmpeg.isEmpty()) << "the ffmpeg program is a dependency of the build";
    const QString dir = MakeTestDir("klokffmpeg");
    TqzKLOKRcd rcd;
    rcd.Title = "Song";
    AddLine(rcd, MakeLine(10050, 12000, {{"我", 0}, {"爱", 0}}));
    AddLine(rcd, MakeLine(6000005, 6001000, {{"late", 0}}));
    ASSERT_TRUE(SaveKLOKAsLrc(rcd, dir + "/k.lrc"));
    QByteArray output;
    ASSERT_EQ(RunProgram(ffmpeg, {"-v", "error", "-y", "-i", dir + "/k.lrc", dir + "/k.srt"}, &output), 0)
        << output.toStdString();
    const QString srt = QString::fromUtf8(ReadTestFile(dir + "/k.srt"));
    // The first cue ends at the second line's begin, not at 12000, because the end time is lost in
    // LRC. Either line ending is accepted.
    EXPECT_TRUE(srt.contains(QStringLiteral("00:00:10,050 --> 01:40:00,005\r\n我爱")) ||
                srt.contains(QStringLiteral("00:00:10,050 --> 01:40:00,005\n我爱")))
        << srt.toStdString();
    EXPECT_TRUE(srt.contains("01:40:00,005 --> ")) << srt.toStdString();
}

// The window applies to effective times, the stored time plus Offset. Line b plays from 10000 to
// 12000 and c from 15000 to 20000, so both fit; d would end at 20500 and is dropped. Stored times
// stay, and Offset becomes 1000 - 10000 = -9000, which makes b start at 0.
TEST(KLOKList, ClipKeepsTheWindowAndMovesTheOffset)
{
    TqzKLOKRcd rcd;
    rcd.Offset = 1000;
    AddLine(rcd, MakeLine(8000, 10000, {{"a", 1}}));    // begins at 9,000: before the window
    AddLine(rcd, MakeLine(9000, 11000, {{"b", 1}}));
    AddLine(rcd, MakeLine(14000, 19000, {{"c", 1}}));   // ends exactly at the window's end
    AddLine(rcd, MakeLine(17000, 19500, {{"d", 1}}));
    ClipKLOK(rcd, 10000, 20000);
    EXPECT_EQ(Lines(rcd), (LineList{{9000, 11000, "b"}, {14000, 19000, "c"}}));
    EXPECT_EQ(rcd.Offset, -9000);
    EXPECT_EQ(rcd.Lines[0].Words.size(), 1u);
}

TEST(KLOKList, AppendSkipsOverlapsAndKeepsEffectiveTimes)
{
    TqzKLOKRcd dest;
    AddLine(dest, MakeLine(11000, 15000, {{"dest", 1}}));
    TqzKLOKRcd src;
    AddLine(src, MakeLine(10000, 12000, {{"overlaps", 1}}));
    AddLine(src, MakeLine(20000, 22000, {{"appended", 1}}, 1));
    AppendKLOK(dest, src);
    EXPECT_EQ(Lines(dest), (LineList{{11000, 15000, "dest"}, {20000, 22000, "appended"}}));
    // Appending a line with Singer 1 turns the mode to 2; the second case below, with singer 0,
    // leaves it at 0.
    EXPECT_EQ(dest.Mode, 2);
    EXPECT_EQ(dest.Lines[1].Singer, 1);

    // Offsets: the copy keeps its effective time in dest's terms.
    TqzKLOKRcd shifted;
    shifted.Offset = 3000;
    TqzKLOKRcd other;
    other.Offset = 1000;
    AddLine(other, MakeLine(5000, 6000, {{"x", 1}}));
    AppendKLOK(shifted, other);
    // 5000 + 1000 is an effective 6000; less dest's offset of 3000, the stored begin is 3000.
    EXPECT_EQ(Lines(shifted), (LineList{{3000, 4000, "x"}}));
    EXPECT_EQ(shifted.Mode, 0);
}

TEST(KLOKList, AppendTidiesLineEndsOnACopy)
{
    TqzKLOKRcd src;
    AddLine(src, MakeLine(0, 10000, {{"a", 1}}));       // runs 5 s into the next line
    AddLine(src, MakeLine(5000, 7000, {{"b", 1}}));
    AddLine(src, MakeLine(20000, 21000, {{"c", 1}}));
    AddLine(src, MakeLine(50000, 90000, {{"d", 1}}));   // the last line, 40 s long
    const LineList before = Lines(src);
    TqzKLOKRcd dest;
    AppendKLOK(dest, src);
    // An end may run at most 1 s past the next begin, so a stops at 6000, and the 40 s line is cut
    // to 30 s. Lines a and b still overlap, yet both are appended: overlaps within src do not
    // count.
    EXPECT_EQ(Lines(dest), (LineList{{0, 6000, "a"}, {5000, 7000, "b"}, {20000, 21000, "c"}, {50000, 80000, "d"}}));
    EXPECT_EQ(Lines(src), before);
}
