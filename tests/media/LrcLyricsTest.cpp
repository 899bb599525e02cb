#include "media/LrcFileText.h"
#include "media/LrcLyrics.h"
#include "media/LyricLookup.h"
#include "media/MusicPreparation.h"
#include "tests/media/LyricTestSupport.h"
#include "tests/media/VideoMusicTestSupport.h"
#include "tests/TestSupport.h"
#include "platform/TextCodec.h"

#include <QRegularExpression>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <utility>

namespace {

TLRCList Parse(const QStringList& lines)
{
    TLRCList list;
    ParseLrcLines(lines, list);
    return list;
}

// (time, text) of the entries in use.
std::vector<std::pair<std::uint32_t, QString>> Entries(const TLRCList& list)
{
    std::vector<std::pair<std::uint32_t, QString>> out;
    for (int i = 0; i < list.Count; ++i)
        out.emplace_back(list.Items[static_cast<size_t>(i)].Time, list.Items[static_cast<size_t>(i)].Text);
    return out;
}

TLRCList MakeList(std::initializer_list<std::pair<std::uint32_t, const char*>> entries, int offset = 0)
{
    TLRCList list;
    list.Offset = offset;
    for (const auto& e : entries)
        list.Items.push_back(TLRCRcd{e.first, QString::fromUtf8(e.second)});
    list.Count = static_cast<int>(list.Items.size());
    return list;
}

using EntryList = std::vector<std::pair<std::uint32_t, QString>>;

} // namespace

TEST(LrcTime, TimeTextsAreRead)
{
    struct Case {
        const char* tag;
        bool read;
        std::uint32_t ms;
    };
    const Case cases[] = {
        {"01:02.5", true, 62500},        // the digits after the point are a fraction of a second
        {"01:02.50", true, 62500},       // hundredths
        {"00:09.05", true, 9050},
        {"00:09.99", true, 9990},
        {"01:02.3456", true, 62345},     // below a millisecond is dropped
        {"01:02.", true, 62000},
        {"01:02.345", true, 62345},
        {"00:10.050", true, 10050},
        {"01:02.005", true, 62005},
        {"01:02", true, 62000},
        {"01:02:03", true, 3723000},     // hours, minutes, seconds
        {"100:00.000", true, 6000000},   // 100 minutes and more
        {"100:00.5", true, 6000500},
        {"100:00.05", true, 6000050},
        {"1234:05", true, 74045000},
        {"0a:02.5", true, 2500},         // a stray non-digit counts 0
        {"01:02.5x", true, 62500},
        {"1:02.50", false, 0},
        {"-1:00.00", false, 0},
        {"xx:yy", false, 0},
        {"01:2", false, 0},
        {"100:0.5", false, 0},
        {"1x0:00.0", false, 0},
    };
    for (const Case& c : cases) {
        const TLRCList list = Parse({QStringLiteral("[%1]text").arg(QLatin1String(c.tag))});
        ASSERT_EQ(list.Count, c.read ? 1 : 0) << c.tag;
        if (c.read) {
            EXPECT_EQ(list.Items[0].Time, c.ms) << c.tag;
        }
    }
}

TEST(LrcTime, TimeTextsAreWrittenWithThreeDigitMilliseconds)
{
    struct Case {
        std::uint32_t ms;
        const char* text;
    };
    const Case cases[] = {
        {0, "00:00.000"},          {62005, "01:02.005"},      {62050, "01:02.050"},
        {10050, "00:10.050"},      {59999, "00:59.999"},      {6000000, "100:00.000"},
        {6000005, "100:00.005"},   {UINT32_MAX, "71582:47.295"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LrcTimeToStr(c.ms), QLatin1String(c.text)) << c.ms;
        // What is written is read back as the same time.
        const TLRCList list = Parse({QStringLiteral("[%1]x").arg(LrcTimeToStr(c.ms))});
        ASSERT_EQ(list.Count, 1) << c.ms;
        EXPECT_EQ(list.Items[0].Time, c.ms);
    }
}

TEST(LrcParse, Tags)
{
    TLRCList list = MakeList({{5, "old"}});
    list.ti = "old title";
    list.Offset = 77;
    list.Cursor = 1;
    ParseLrcLines({"[TI:Song]", "[ar:Singer]", "[al:Album]", "[by:Maker]", "[la:zh]", "[KEY:C#m]", "[offset:-500]",
                   "[#comment][ti]", "[00:01.000]a"},
                  list);
    EXPECT_EQ(list.ti, "Song");
    EXPECT_EQ(list.ar, "Singer");
    EXPECT_EQ(list.al, "Album");
    EXPECT_EQ(list.by, "Maker");
    EXPECT_EQ(list.la, "zh");
    EXPECT_EQ(list.key, "C#m");
    EXPECT_EQ(list.Offset, -500);
    EXPECT_EQ(list.Cursor, 0);
    EXPECT_EQ(Entries(list), (EntryList{{1000, "a"}}));

    struct OffsetCase {
        const char* tag;
        int offset;
    };
    for (const OffsetCase& c : {OffsetCase{"[offset:+20abc]", 20}, {"[offset: 300]", 300}, {"[offset:abc]", 0},
                                {"[Offset:-99999999999]", INT_MIN}})
        EXPECT_EQ(Parse({c.tag}).Offset, c.offset) << c.tag;

    EXPECT_EQ(Parse({"[ti:]"}).ti, "");    // too short: ignored
    EXPECT_EQ(Parse({"[ti: ]"}).ti, " ");  // one blank is a title
    EXPECT_TRUE(Parse({"[ar:x]"}).ti.isEmpty());
}

TEST(LrcParse, SeveralTimesOnOneLineAndTextAfterEachTag)
{
    EXPECT_EQ(Entries(Parse({"[00:10.0][00:40.0]Refrain"})), (EntryList{{10000, "Refrain"}, {40000, "Refrain"}}));
    EXPECT_EQ(Entries(Parse({"[00:01.0]a[00:02.0]b"})), (EntryList{{1000, "ab"}, {2000, "b"}}));
    EXPECT_EQ(Entries(Parse({"no tag at all", "] reversed [00:03.000]c"})), (EntryList{{3000, "c"}}));
    const TLRCList mixed = Parse({"x[00:01.0]a[ti:T][00:02.0]b[c]d]e[00:03.0]"});
    EXPECT_EQ(mixed.ti, "T");
    EXPECT_EQ(Entries(mixed), (EntryList{{1000, "abde"}, {2000, "bde"}, {3000, ""}}));
}

// The word times of enhanced LRC time the words of a line; only the words
// are text. Any "<" that does not open a word time stays.
TEST(LrcParse, WordTimesOfEnhancedLyricsAreLeftOutOfTheText)
{
    const struct {
        const char* Line;
        EntryList Expected;
    } cases[] = {
        {"[00:02.000] <00:02.500> spark <00:03.000> light", {{2000, "spark light"}}},
        {"[00:02.00]<00:02.50>spark <00:03.00>light<00:03.50>", {{2000, "spark light"}}},
        {"[00:02.00]a  <00:02.50>\t b<00:03>c <100:00.000>", {{2000, "a bc"}}},
        {"[00:02.00]a <00:02.50> <00:02.70><00:02.90> b", {{2000, "a b"}}},
        {"[00:01.0] <00:01.5> a [00:02.0] <00:02.5> b [#note]", {{1000, "a b "}, {2000, "b "}}},
        {"[00:01.0]x<00:01.5>[00:02.0] <00:02.5>y", {{1000, "x y"}, {2000, "y"}}},
        {"[00:01.0] <00:01.5> ", {{1000, ""}}},
        {"[00:01.0] plain  words ", {{1000, " plain  words "}}},
        {"[00:01.0]1 < 2 > 0 <b>bold</b> <1:2> <00:0x.5> <> <-00:01.0> love <3",
         {{1000, "1 < 2 > 0 <b>bold</b> <1:2> <00:0x.5> <> <-00:01.0> love <3"}}},
        {"[00:01.0]<<00:01.5>a>", {{1000, "<a>"}}},
        // Word times inside word times: none is left once the inner ones are
        // taken out, however deep.
        {"[00:01.0]x <00:0<100:00.000>1.5> y", {{1000, "x y"}}},
        {"[00:01.0]a<0<0<00:01.0>0:01.0>0:01.0>b", {{1000, "ab"}}},
        {"[00:01.0]<00:01<00:02.0>>x", {{1000, "x"}}},
        {"[00:01.0]x <00:0<01:00.0><02:00.0>1.5> y", {{1000, "x y"}}},
        // What no removal makes a word time stays as text.
        {"[00:01.0]<00:0<b>1.5>", {{1000, "<00:0<b>1.5>"}}},
        {"[00:01.0]a <00:0 <01:00.0>1.5> b", {{1000, "a <00:0 1.5> b"}}},
        // A time tag inside a word time: gone from both entries' text.
        {"[00:01.0]<00:0[00:02.0]1.5> z", {{1000, "z"}, {2000, "z"}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Entries(Parse({QString::fromUtf8(c.Line)})), c.Expected) << c.Line;
}

// A line of many time tags costs memory and time linear in its length: the
// tags share their one text instead of each keeping a copy of the rest.
TEST(LrcParse, ManyTimeTagsOnOneLineShareTheirText)
{
    constexpr int kTags = 50000; // half a megabyte of tags
    QString line;
    for (int i = 0; i < kTags; ++i)
        line += QStringLiteral("[00:%1.00]").arg(i % 60, 2, 10, QLatin1Char('0'));
    line += QStringLiteral("the words[#note]");
    const TLRCList list = Parse({line, line});
    ASSERT_EQ(list.Count, 2 * kTags);
    const QChar* shared = list.Items[0].Text.constData();
    for (int i = 0; i < list.Count; ++i) {
        ASSERT_EQ(list.Items[static_cast<size_t>(i)].Text, "the words") << i;
        ASSERT_LT(list.Items[static_cast<size_t>(i)].Text.capacity(), 64) << i;
    }
    // Within a line (the sort keeps equal times in line order) one string.
    EXPECT_EQ(list.Items[2].Text.constData(), shared);
}

TEST(LrcParse, EntriesAreSortedAndAnEmptyEntryGoesFirst)
{
    const TLRCList list = Parse({"[00:05.000]five", "[00:01.000]one", "[00:03.000]three a", "[00:03.000]three b",
                                 "[00:02.000]two text", "[00:02.000]"});
    EXPECT_EQ(Entries(list), (EntryList{{1000, "one"},
                                        {2000, ""},
                                        {2000, "two text"},
                                        {3000, "three a"},
                                        {3000, "three b"},
                                        {5000, "five"}}));
}

TEST(LrcFile, WriteAndReadBack)
{
    const QString path = MakeTestDir("lrc") + "/song.lrc";
    TLRCList list = MakeList({{10050, "第一句"}, {62005, "second"}, {6000005, "late"}}, 250);
    list.ti = QStringLiteral("歌");
    list.ar = "Singer";
    list.la = "zh";
    list.key = "C";
    list.Items.push_back(TLRCRcd{1, "beyond Count, not written"});
    QString error;
    ASSERT_TRUE(WriteLrcFile(list, path, &error)) << error.toStdString();
    EXPECT_EQ(ReadTestFile(path), QStringLiteral("[ar:Singer]\r\n[ti:歌]\r\n[offset:250]\r\n[la:zh]\r\n[key:C]\r\n"
                                                 "[00:10.050]第一句\r\n[01:02.005]second\r\n[100:00.005]late\r\n")
                                      .toUtf8());

    TLRCList back;
    ASSERT_TRUE(ReadLrcFile(path, back));
    EXPECT_EQ(back.ti, list.ti);
    EXPECT_EQ(back.ar, list.ar);
    EXPECT_EQ(back.la, "zh");
    EXPECT_EQ(back.key, "C");
    EXPECT_EQ(back.Offset, 250);
    EXPECT_EQ(Entries(back), (EntryList{{10050, "第一句"}, {62005, "second"}, {6000005, "late"}}));

    EXPECT_FALSE(WriteLrcFile(list, MakeTestDir("lrc") + "/missing/folder/x.lrc", &error));
    EXPECT_FALSE(error.isEmpty());
}

TEST(LrcFile, ReadingAMissingFileLeavesTheList)
{
    TLRCList list = MakeList({{1, "kept"}});
    list.ti = "kept";
    EXPECT_FALSE(ReadLrcFile(MakeTestDir("lrc") + "/none.lrc", list));
    EXPECT_EQ(list.ti, "kept");
    EXPECT_EQ(Entries(list), (EntryList{{1, "kept"}}));
}

TEST(LrcFile, TagsOnlyFileKeepsItsTags)
{
    const QString path = MakeTestDir("lrc") + "/tags.lrc";
    ASSERT_TRUE(WriteTestFile(path, "[ti:Only tags]\r\n[offset:40]\r\n"));
    TLRCList list;
    ASSERT_TRUE(ReadLrcFile(path, list));
    EXPECT_EQ(list.ti, "Only tags");
    EXPECT_EQ(list.Offset, 40);
    EXPECT_EQ(list.Count, 0);
}

// A hand-written SubRip file: a cue of two lines, a cue from 100 minutes on,
// brackets in the text and a last cue whose text is missing.
static const char SrtSample[] =
    "1\r\n"
    "00:00:01,500 --> 00:00:03,050\r\n"
    "First line\r\n"
    "second line of the cue\r\n"
    "\r\n"
    "2\r\n"
    "00:00:03,050 --> 00:00:04,000\r\n"
    "[sound] 歌\r\n"
    "\r\n"
    "3\r\n"
    "01:40:00,005 --> 01:40:02,500\r\n"
    "Late cue\r\n"
    "\r\n"
    "4\r\n"
    "02:00:00,000 --> 02:00:01,000\r\n";

TEST(SrtFile, CuesBecomeEntriesWithAnEmptyEntryAtTheirEnd)
{
    const EntryList expected{{1500, "First line second line of the cue"},
                             {3050, ""},
                             {3050, "［sound］ 歌"},
                             {4000, ""},
                             {6000005, "Late cue"},
                             {6002500, ""},
                             {7200000, ""},
                             {7201000, ""}};
    const QString dir = MakeTestDir("srt");
    ASSERT_TRUE(WriteTestFile(dir + "/movie.srt", QByteArray(SrtSample)));
    // The same text under an LRC name is SubRip by its structure.
    ASSERT_TRUE(WriteTestFile(dir + "/movie.lrc", QByteArray(SrtSample)));
    for (const char* name : {"/movie.srt", "/movie.lrc"}) {
        TLRCList list;
        ASSERT_TRUE(ReadLrcFile(dir + name, list)) << name;
        EXPECT_EQ(Entries(list), expected) << name;
    }
}

// A subtitle has no tags and no word times: brackets and what stands in
// them are its words, but for SubRip's formatting tags, which say how its
// words are drawn. Its square and angle brackets are held as full-width
// ones, which no LRC reader takes for a tag or a word time, so an LRC file
// written from the subtitles reads back with the same text, where lyrics are
// shown (word times left out), in the lyric editor (word times kept) and in
// ffmpeg, and with no line a bracketed time would add.
TEST(SrtFile, BracketsInASubtitleAreText)
{
    REQUIRE_FFMPEG();
    const QString dir = MakeTestDir("srt-brackets");
    struct Case {
        const char* subtitle;
        const char* held;
    };
    for (const Case& c : {Case{"la [00:02.50] la", "la ［00:02.50］ la"}, {"[00:01.00]x", "［00:01.00］x"},
                          {"Hello [there]", "Hello ［there］"}, {"la <00:02.50> la", "la ＜00:02.50＞ la"},
                          {"a <00:01.00> b [c] ]d[", "a ＜00:01.00＞ b ［c］ ］d［"},
                          {"<00:0<100:00.000>1.5>", "＜00:0＜100:00.000＞1.5＞"},
                          // SubRip's own formatting tags are none of the words.
                          {"<i>Italic</i>", "Italic"}, {"<B>Bold</B> and <u>under</u>", "Bold and under"},
                          {"<font color=\"#ff0000\">Red</font> <I>x</i> <FONT>y</Font>", "Red x y"},
                          {"la <00:02.50> <i>la</i>", "la ＜00:02.50＞ la"}, {"1 < 2 > 0", "1 ＜ 2 ＞ 0"},
                          {"<br> <fontx> <i >", "＜br＞ ＜fontx＞ ＜i ＞"}}) {
        SCOPED_TRACE(c.subtitle);
        const QString file = dir + "/cue.srt";
        ASSERT_TRUE(WriteTestFile(file, QByteArray("1\r\n00:00:01,000 --> 00:00:02,000\r\n") + c.subtitle + "\r\n"));
        TLRCList list;
        ASSERT_TRUE(ReadLrcFile(file, list));
        const EntryList expected{{1000, QString::fromUtf8(c.held)}, {2000, ""}};
        EXPECT_EQ(Entries(list), expected);
        // Written as LRC and read back: the same entries, word times and all.
        const QString lrc = dir + "/cue.lrc";
        ASSERT_TRUE(WriteLrcFile(list, lrc));
        for (LrcWordTimes wordTimes : {LrcWordTimes::Drop, LrcWordTimes::Keep}) {
            TLRCList back;
            ASSERT_TRUE(ReadLrcFile(lrc, back, wordTimes));
            EXPECT_EQ(Entries(back), expected);
        }
        QString error;
        const auto cues = FfmpegLrcCues(lrc, &error);
        ASSERT_FALSE(cues.empty()) << error.toStdString();
        EXPECT_EQ(cues.front().second, QString::fromUtf8(c.held));
        // Repeated with music made longer: each copy the same, moved by the period.
        const QString repeated = dir + "/repeated.lrc";
        ASSERT_TRUE(UniteLRCS(file, repeated, 60000, 2));
        TLRCList twice;
        ASSERT_TRUE(ReadLrcFile(repeated, twice, LrcWordTimes::Keep));
        // A song without artist and title is led by no stray " - ".
        EXPECT_EQ(Entries(twice), (EntryList{{0, ""}, {1000, QString::fromUtf8(c.held)}, {2000, ""},
                                             {60000, ""}, {61000, QString::fromUtf8(c.held)}, {62000, ""}}));
    }
}

// SubRip subtitles are known by their structure (a number line, then a time
// line with "-->"), under any name, whatever their words hold; LRC lyrics
// stay LRC though a line holds an arrow. Every reader and writer of lyrics
// decides alike: the reader, the file the lyric tools write into, and the
// question whether a file is subtitles.
TEST(SrtFile, SubtitlesAreKnownByTheirStructure)
{
    const QString dir = MakeTestDir("srt-structure");
    const QByteArray subtitles = "\xEF\xBB\xBF\r\n1\r\n00:00:01,000 --> 00:00:02,000\r\nFirst subtitle line\r\n\r\n"
                                 "2\r\n00:00:02,500 --> 00:00:03,500\r\nHello [there] friend\r\n\r\n"
                                 "3\r\n00:00:04,000 --> 00:00:05,000\r\nla [00:02.50] la\r\n\r\n"
                                 "4\r\n00:00:06,000 --> 00:00:07,000\r\n<i>Italic end</i>\r\n";
    const EntryList fourSubtitles{{1000, "First subtitle line"}, {2000, ""}, {2500, "Hello ［there］ friend"},
                                  {3500, ""}, {4000, "la ［00:02.50］ la"}, {5000, ""},
                                  {6000, "Italic end"}, {7000, ""}};
    struct Case {
        const char* name;
        QByteArray bytes;
        bool subRip;
        EntryList entries;
    };
    const Case cases[] = {
        {"subs.srt", subtitles, true, fourSubtitles},
        {"subsnamed.lrc", subtitles, true, fourSubtitles},
        {"subs.txt", subtitles, true, fourSubtitles},
        {"loose.lrc", "00:00:01,000 --> 00:00:02,000\r\nNo number\r\n", true, {{1000, "No number"}, {2000, ""}}},
        {"arrow.lrc", "[ti:Arrows]\r\n[00:01.00]a --> b\r\n[00:02.00]1\r\n", false, {{1000, "a --> b"}, {2000, "1"}}},
        {"number-first.lrc", "1\r\n[00:01.00]x --> y\r\n", false, {{1000, "x --> y"}}},
        // Twelve characters before the arrow are no time of a subtitle.
        {"number-then-twelve.lrc", "1\r\n[00:12.34]Hi --> there\r\n[00:15.00]Next line\r\n[00:18.00]Third line\r\n",
         false, {{12340, "Hi --> there"}, {15000, "Next line"}, {18000, "Third line"}}},
        {"number-then-words.lrc", "1\r\nHello world! --> x\r\n[00:01.00]a", false, {{1000, "a"}}},
        {"hours-as-letters.lrc", "1\r\nab:cd:ef,ghi --> 00:00:02,000\r\n[00:01.00]a\r\n", false, {{1000, "a"}}},
        // A subtitle's words may hold an arrow; the time line may hold the
        // subtitle's place after its end time, and a "." for its ",".
        {"arrow-in-words.srt",
         "1\r\n00:00:01,000 --> 00:00:02,000 X1:10 X2:90 Y1:5 Y2:20\r\nGo --> there\r\nnow\r\n\r\n"
         "2\r\n00:00:03.500 --> 00:00:04.000\r\nEnd\r\n",
         true, {{1000, "Go --＞ there now"}, {2000, ""}, {3500, "End"}, {4000, ""}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = dir + QLatin1Char('/') + QLatin1String(c.name);
        ASSERT_TRUE(WriteTestFile(file, c.bytes));
        TLRCList list;
        ASSERT_TRUE(ReadLrcFile(file, list));
        EXPECT_EQ(Entries(list), c.entries);
        EXPECT_EQ(IsSubRipFile(file), c.subRip);
        TLrcFileText text;
        EXPECT_EQ(text.Load(file), !c.subRip);
    }
}

// A text ending in the end-of-file mark reads without it, so lyrics written
// from it (the cutter's, a join's, subtitles prepared as LRC) are text the
// program reads again, with the same entries.
TEST(LrcFile, AFileEndingInTheEndOfFileMarkIsWrittenBackAsLyricsThatReadAgain)
{
    const QString dir = MakeTestDir("eof-mark");
    struct Case {
        const char* name;
        QByteArray bytes;
        EntryList entries;
    };
    const Case cases[] = {
        {"srt-ending-in-1A.srt", "1\r\n00:00:01,000 --> 00:00:02,000\r\nHello\x1A", {{1000, "Hello"}, {2000, ""}}},
        {"lrc-ending-in-1A.lrc", "[00:01.00]Hello\x1A", {{1000, "Hello"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = dir + QLatin1Char('/') + QLatin1String(c.name);
        ASSERT_TRUE(WriteTestFile(file, c.bytes));
        EXPECT_EQ(LyricFileProblem(file), QString());
        TLRCList list;
        ASSERT_TRUE(ReadLrcFile(file, list));
        EXPECT_EQ(Entries(list), c.entries);
        const QString again = dir + QStringLiteral("/again.lrc");
        ASSERT_TRUE(WriteLrcFile(list, again));
        EXPECT_EQ(LyricFileProblem(again), QString());
        TLRCList back;
        ASSERT_TRUE(ReadLrcFile(again, back));
        EXPECT_EQ(Entries(back), c.entries);
    }
}

TEST(SrtFile, FileWithoutCuesLeavesTheList)
{
    const QString path = MakeTestDir("srt") + "/empty.srt";
    ASSERT_TRUE(WriteTestFile(path, "just text\r\n"));
    TLRCList list = MakeList({{1, "kept"}});
    EXPECT_FALSE(ReadLrcFile(path, list));
    EXPECT_EQ(Entries(list), (EntryList{{1, "kept"}}));
    EXPECT_FALSE(ReadLrcFile(path + ".missing", list));
    EXPECT_EQ(Entries(list), (EntryList{{1, "kept"}}));
}

TEST(SrtFile, SrtTimeToLrc)
{
    struct Case {
        const char* srt;
        const char* lrc;
    };
    const Case cases[] = {
        {"00:01:02,500", "01:02.500"}, {"01:40:00,000", "100:00.000"}, {"00:01:02.500", "01:02.500"},
        {"10:00:00,001", "600:00.001"}, {"99:59:59,999", "5999:59.999"},
        // Anything else is no time of a subtitle.
        {"0a:01:02,500", ""}, {"1:02,5", ""}, {"[00:12.34]Hi", ""}, {"00:01:02;500", ""}, {"00-01-02,500", ""},
        {"00:60:00,000", ""}, {"00:00:60,000", ""}, {"00:01:02,50", ""}, {"00:01:02,5000", ""}, {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SrtTimeToLrc(c.srt), QLatin1String(c.lrc)) << c.srt;
}

TEST(LrcList, ClipKeepsTheWindowAndMovesTheOffset)
{
    TLRCList list = MakeList({{9999, "before"}, {12000, "in"}, {16999, "last"}, {17001, "too late"}, {25000, "after"}});
    ClipLrcList(list, 10000, 20000);
    EXPECT_EQ(Entries(list), (EntryList{{12000, "in"}, {16999, "last"}}));
    EXPECT_EQ(list.Offset, -10000);
    EXPECT_EQ(list.Items[0].Time + list.Offset, 2000u);

    // The window is judged on effective times.
    TLRCList shifted = MakeList({{500, "a"}, {1500, "b"}}, 9000);
    ClipLrcList(shifted, 10000, 20000);
    EXPECT_EQ(Entries(shifted), (EntryList{{1500, "b"}}));
    EXPECT_EQ(shifted.Offset, -1000);
}

TEST(LrcList, AppendKeepsEffectiveTimes)
{
    TLRCList dest = MakeList({{5000, "dest"}}, 500);
    dest.ti = "Dest";
    const TLRCList src = MakeList({{3000, "early"}, {2000, "src"}, {0, "before dest's offset"}}, 100);
    AppendLrcList(dest, src);
    EXPECT_EQ(dest.ti, "Dest");
    EXPECT_EQ(dest.Offset, 500);
    // Not re-sorted; an entry that would fall before dest's offset stays at its start.
    EXPECT_EQ(Entries(dest),
              (EntryList{{5000, "dest"}, {2600, "early"}, {1600, "src"}, {0, "before dest's offset"}}));
    EXPECT_EQ(Entries(src).size(), 3u);
}

namespace {

QString FfmpegProgram()
{
    return QStandardPaths::findExecutable("ffmpeg");
}

} // namespace

TEST(LrcFile, FfmpegReadsTheWrittenFileWithTheSameTimes)
{
    const QString ffmpeg = FfmpegProgram();
    ASSERT_FALSE(ffmpeg.isEmpty()) << "the ffmpeg program is a dependency of the build";
    const QString dir = MakeTestDir("lrcffmpeg");
    TLRCList list = MakeList({{10050, "第一句"}, {62005, "second"}, {62050, "third"}, {6000005, "late"}, {6003000, "end"}});
    list.ti = QStringLiteral("歌");
    list.ar = "Singer";
    ASSERT_TRUE(WriteLrcFile(list, dir + "/song.lrc"));

    QByteArray output;
    ASSERT_EQ(RunProgram(ffmpeg, {"-v", "error", "-y", "-i", dir + "/song.lrc", dir + "/song.srt"}, &output), 0)
        << output.toStdString();
    const QString srt = QString::fromUtf8(ReadTestFile(dir + "/song.srt"));
    const auto cues = SrtCues(srt);
    ASSERT_EQ(cues.size(), 5u) << srt.toStdString();
    for (int i = 0; i < list.Count; ++i) {
        EXPECT_EQ(cues[static_cast<size_t>(i)].first, std::int64_t(list.Items[static_cast<size_t>(i)].Time)) << i;
        EXPECT_EQ(cues[static_cast<size_t>(i)].second, list.Items[static_cast<size_t>(i)].Text) << i;
    }

    // The subtitles that ffmpeg wrote are read back by the system with the same
    // start times (each followed by the empty entry of its end).
    TLRCList back;
    ASSERT_TRUE(ReadLrcFile(dir + "/song.srt", back));
    EntryList starts;
    for (const auto& e : Entries(back))
        if (!e.second.isEmpty())
            starts.push_back(e);
    EXPECT_EQ(starts, Entries(list));
}
