#include "media/KaraokeTiming.h"
#include "tests/media/LyricTestSupport.h"

#include <gtest/gtest.h>

namespace {

std::vector<int> Durations(const TqzKLOKLineRcd& line)
{
    std::vector<int> durations;
    for (int k = 0; k < line.WordCount; ++k)
        durations.push_back(line.Words[static_cast<size_t>(k)].Duration);
    return durations;
}

QStringList WordTexts(const TqzKLOKLineRcd& line)
{
    QStringList texts;
    for (int k = 0; k < line.WordCount; ++k)
        texts.append(line.Words[static_cast<size_t>(k)].Text);
    return texts;
}

// Two lines timed on a fake clock; a key is pressed at a music position and a
// tick, then released.
struct TimingRun {
    FakeMusic music;
    TKaraokeTiming timing{music};
    std::uint32_t tick = 1000;

    explicit TimingRun(const QStringList& lines, int length = 100000)
    {
        // The music plays, as after Space: keys before it time nothing.
        music.IsPlaying = true;
        music.Len = length;
        EXPECT_TRUE(timing.BuildLines(lines, length)) << timing.ErrorText.toStdString();
        timing.Active = true;
        timing.Refresh();
    }
    bool Press(TKaraokeKey key, int position, std::uint32_t after = 200)
    {
        music.Pos = position;
        tick += after;
        const bool handled = timing.KeyDown(key, tick);
        timing.KeyUp();
        return handled;
    }
    TqzKLOKLineRcd& Line(int i) { return timing.Doc.Lines[static_cast<size_t>(i)]; }
};

} // namespace

TEST(LyricTimeText, FormatsAndReadsTimes)
{
    struct Case { int ms; const char* text; };
    for (const Case c : {Case{0, "00:00.0"}, {61005, "01:01.005"}, {61050, "01:01.050"}, {61000, "01:01.0"},
                         {83005, "01:23.005"}, {6000000, "100:00.0"}, {-5, "00:00.0"}})
        EXPECT_EQ(MsToLyricTime(c.ms), QString::fromLatin1(c.text)) << c.ms;

    struct Read { const char* text; int ms; };
    for (const Read r : {Read{"01:02.345", 62345}, {" 1:02.345", 62345}, {"00:00", 0}, {"10:00.000", 600000},
                         {"01:02.5", 62500}, {"01:02.05", 62050}, {"01:02.005", 62005}, {"01:02.", 0},
                         {"01:02.5x", 0}, {"ab:cd.efg", 0}, {"01:0x.100", 0}, {"", 0}})
        EXPECT_EQ(LyricTimeToMs(QString::fromLatin1(r.text)), r.ms) << r.text;
}

TEST(LyricTimeText, SafeFileNameReplacesWhatNamesCannotHold)
{
    struct Case { const char* in; const char* out; };
    for (const Case c : {Case{"A/B: C?", "A_B_ C_"}, {"a\\b*c\"d<e>f|g", "a_b_c_d_e_f_g"}, {"歌手 - 歌名.qzklok", "歌手 - 歌名.qzklok"}})
        EXPECT_EQ(SafeFileName(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

TEST(KaraokeWords, RebuildLineWordsCountsCharactersAndKeepsDurations)
{
    TqzKLOKLineRcd line;
    EXPECT_EQ(RebuildLineWords(QStringLiteral("我爱you"), line), 5);
    EXPECT_EQ(WordTexts(line), (QStringList{"我", "爱", "y", "o", "u"}));
    for (int k = 0; k < 5; ++k)
        line.Words[static_cast<size_t>(k)].Duration = static_cast<std::uint16_t>(100 * (k + 1));

    EXPECT_EQ(RebuildLineWords(QStringLiteral("我爱yo"), line), 4);
    EXPECT_EQ(Durations(line), (std::vector<int>{100, 200, 300, 400}));
    EXPECT_EQ(line.Text, QStringLiteral("我爱yo"));

    // The same text changes nothing; a longer one gives its new words 0.
    EXPECT_EQ(RebuildLineWords(QStringLiteral("我爱yo"), line), 4);
    EXPECT_EQ(RebuildLineWords(QStringLiteral("我爱you!"), line), 6);
    EXPECT_EQ(Durations(line), (std::vector<int>{100, 200, 300, 400, 0, 0}));

    // A character outside the basic plane is one word.
    TqzKLOKLineRcd wide;
    EXPECT_EQ(RebuildLineWords(QString::fromUtf8("𝄞a"), wide), 2);
}

TEST(KaraokeWords, SplitLineEvenlyHoldsDurationsAndRefusesLongLines)
{
    struct Case { int begin, end; const char* text; int count; int duration; };
    for (const Case c : {Case{0, 1000, "ab", 2, 500}, {0, 1001, "我爱你", 3, 333}, {0, 500000, "ab", 2, 65535},
                         {1000, 500, "ab", 2, 0}})
    {
        TqzKLOKLineRcd line;
        line.BeginTime = c.begin;
        line.EndTime = c.end;
        line.Text = QString::fromUtf8(c.text);
        EXPECT_EQ(SplitLineEvenly(line), c.count) << c.text;
        for (int d : Durations(line))
            EXPECT_EQ(d, c.duration) << c.text;
    }
    TqzKLOKLineRcd tooLong;
    tooLong.Text = QString(256, QLatin1Char('x'));
    EXPECT_EQ(SplitLineEvenly(tooLong), -1);
    EXPECT_EQ(tooLong.WordCount, 0);
}

TEST(KaraokeTiming, BuildLinesDropsBlanksAndRefusesWhatCannotBeTimed)
{
    FakeMusic music;
    TKaraokeTiming timing(music);
    ASSERT_TRUE(timing.BuildLines({"  first ", "", "   ", "second", ""}, 100000));
    ASSERT_EQ(timing.Doc.LineCount, 2);
    const TqzKLOKLineRcd& first = timing.Doc.Lines[0];
    const TqzKLOKLineRcd& second = timing.Doc.Lines[1];
    EXPECT_EQ(first.Text, QStringLiteral("first"));
    // Every line waits past the music's 100,000 ms until a key times it:
    // slot = (100,000 div 2) x 10, line n > 0 starts at 100,000 + slot x (n + 6).
    EXPECT_EQ(first.BeginTime, 0);
    EXPECT_EQ(first.EndTime, 100000 + 500000);
    EXPECT_EQ(second.BeginTime, 100000 + 3500000);
    EXPECT_EQ(second.EndTime, 100000 + 4000000);
    EXPECT_EQ(timing.UntimedLines(100000), (std::vector<int>{0, 1}));
    EXPECT_EQ(timing.Doc.Offset, TKaraokeTiming::UnsetBase);

    const TqzKLOKRcd before = timing.Doc;
    EXPECT_FALSE(timing.BuildLines({"only one", "  "}, 100000));
    EXPECT_EQ(timing.ErrorText, QStringLiteral("Please enter the lyrics!"));

    // A line of more than 255 characters is named, and nothing changes.
    EXPECT_FALSE(timing.BuildLines({"ok", QString(256, QChar(0x6B4C)), "ok"}, 100000));
    EXPECT_TRUE(timing.ErrorText.startsWith(QStringLiteral("Line 2 has more than 255 characters"))) << timing.ErrorText.toStdString();
    EXPECT_EQ(timing.Doc.LineCount, before.LineCount);
    EXPECT_EQ(timing.Doc.Lines[0].Text, before.Lines[0].Text);
    EXPECT_TRUE(timing.BuildLines({"ok", QString(255, QChar(0x6B4C))}, 100000));
}

TEST(KaraokeTiming, RightKeysTimeWordsAndStartTheNextLine)
{
    TimingRun run({"ab", "cd"});
    // The first key only sets the timing base.
    EXPECT_TRUE(run.Press(TKaraokeKey::Right, 1000));
    EXPECT_EQ(run.timing.Doc.Offset, 1000);
    EXPECT_EQ(run.Line(0).BeginTime, 0);

    run.Press(TKaraokeKey::Right, 1500);  // "a" ends
    EXPECT_EQ(Durations(run.Line(0)), (std::vector<int>{500, 65535}));
    EXPECT_EQ(run.timing.CurrentWordIndex, 1);
    run.Press(TKaraokeKey::Right, 2200);  // "b" ends: the line ends now
    EXPECT_EQ(run.Line(0).EndTime, 1200);
    EXPECT_EQ(run.timing.CurLine, 0);
    run.Press(TKaraokeKey::Right, 3000);  // the next line starts
    EXPECT_EQ(run.Line(1).BeginTime, 2000);
    EXPECT_EQ(run.timing.CurLine, 1);
    EXPECT_EQ(run.timing.CurrentWordIndex, 0);
    EXPECT_EQ(run.timing.PassedWordsMs, 0);

    // Saved: absolute times, and the last word shortened to the line.
    run.timing.MakeTimesAbsolute();
    EXPECT_EQ(run.timing.Doc.Offset, 0);
    EXPECT_EQ(run.Line(0).BeginTime, 1000);
    EXPECT_EQ(run.Line(0).EndTime, 2200);
    EXPECT_EQ(Durations(run.Line(0)), (std::vector<int>{500, 700}));
    EXPECT_EQ(run.Line(1).BeginTime, 3000);
}

TEST(KaraokeTiming, TheKeyGuardAndTheKeysThatDependOnTheStep)
{
    TimingRun run({"ab", "cd"});
    run.music.Pos = 1000;
    ASSERT_TRUE(run.timing.KeyDown(TKaraokeKey::Right, 5000));
    // Held: a repeat within 50 ms is ignored, one at 50 ms counts.
    run.music.Pos = 1400;
    EXPECT_FALSE(run.timing.KeyDown(TKaraokeKey::Right, 5049));
    EXPECT_EQ(run.Line(0).Words[0].Duration, 65535);
    EXPECT_TRUE(run.timing.KeyDown(TKaraokeKey::Right, 5050));
    EXPECT_EQ(run.Line(0).Words[0].Duration, 400);
    // Released: the next key counts at once.
    run.timing.KeyUp();
    EXPECT_TRUE(run.timing.KeyDown(TKaraokeKey::Space, 5051));
    EXPECT_FALSE(run.music.IsPlaying);
    run.timing.KeyUp();
    EXPECT_TRUE(run.Press(TKaraokeKey::Space, 1400));
    EXPECT_TRUE(run.music.IsPlaying);

    // Speed keys only for a stream.
    EXPECT_FALSE(run.Press(TKaraokeKey::Speed1, 1400));
    run.music.Stream = true;
    for (TKaraokeKey key : {TKaraokeKey::Speed1, TKaraokeKey::Speed3, TKaraokeKey::Speed6})
        EXPECT_TRUE(run.Press(key, 1400));
    EXPECT_EQ(run.music.Frequencies, (std::vector<int>{22050, 44100, 88200}));

    // Singers.
    for (auto [key, singer] : {std::pair{TKaraokeKey::Female, 1}, {TKaraokeKey::Chorus, 2}, {TKaraokeKey::Male, 0}}) {
        run.Press(key, 1400);
        EXPECT_EQ(run.Line(0).Singer, singer);
    }

    // In the preview step the arrows do nothing; outside the timing step no key counts.
    run.timing.Previewing = true;
    const TqzKLOKRcd before = run.timing.Doc;
    for (TKaraokeKey key : {TKaraokeKey::Right, TKaraokeKey::Left, TKaraokeKey::Up, TKaraokeKey::Down})
        EXPECT_FALSE(run.Press(key, 1900));
    EXPECT_EQ(Durations(run.Line(0)), Durations(before.Lines[0]));
    run.timing.Previewing = false;
    run.timing.Active = false;
    EXPECT_FALSE(run.Press(TKaraokeKey::Space, 1900));
}

TEST(KaraokeTiming, DownEndsTheLineAndSharesTheRest)
{
    TimingRun run({"abcd", "ef"});
    run.Press(TKaraokeKey::Right, 1000);
    run.Press(TKaraokeKey::Right, 1300);  // "a" lasted 300
    ASSERT_EQ(run.timing.CurrentWordIndex, 1);
    // The line ends at 1,900 on its clock; the rest, 1,600, is shared by
    // words 1 to 3, each ending at its third of it.
    run.Press(TKaraokeKey::Down, 2900);
    EXPECT_EQ(run.Line(0).EndTime, 1900);
    EXPECT_EQ(Durations(run.Line(0)), (std::vector<int>{300, 533, 533, 534}));
    // On to the next line, which still waits for its start.
    EXPECT_EQ(run.timing.CurLine, 1);
    EXPECT_EQ(run.timing.CurrentWordIndex, 0);
    EXPECT_EQ(run.timing.UntimedLines(run.music.Len), (std::vector<int>{1}));
    // A → starts it; the next ↓ ends it.
    run.Press(TKaraokeKey::Right, 3500);
    EXPECT_EQ(run.Line(1).BeginTime, 2500);
    run.Press(TKaraokeKey::Down, 4000);
    EXPECT_EQ(run.Line(1).EndTime, 3000);
    EXPECT_EQ(run.timing.CurLine, 1);
    EXPECT_TRUE(run.timing.UntimedLines(run.music.Len).empty());
}

// ↓ alone times the lines one after the other: pressed before any →, it
// counts from the music's start; a line no key started begins where the line
// before it ended; after → has ended a line, ↓ ends the next one. No time
// lies before the music or past its end, and lines stay in order. Before the
// music has played, ↓ has no moment to end a line at and does nothing.
TEST(KaraokeTiming, DownAloneTimesEachLineInOrderInsideTheMusic)
{
    struct Key { TKaraokeKey key; int position; };
    struct Case {
        const char* name;
        std::vector<Key> keys;
        std::vector<std::pair<int, int>> lines;  // absolute begin and end once saved
        std::vector<int> untimed;
        bool playing = true;  // the music plays (Space was pressed)
    };
    const TKaraokeKey R = TKaraokeKey::Right, D = TKaraokeKey::Down;
    const Case cases[] = {
        {"four downs", {{D, 1500}, {D, 3000}, {D, 4500}, {D, 6000}}, {{0, 1500}, {1500, 3000}, {3000, 4500}, {4500, 6000}}, {}},
        {"rights then downs",
         {{R, 1000}, {R, 1500}, {R, 2000}, {D, 3000}, {D, 4000}, {D, 5000}},
         {{1000, 2000}, {2000, 3000}, {3000, 4000}, {4000, 5000}}, {}},
        {"two of four", {{D, 1500}, {D, 3000}}, {{0, 1500}, {1500, 3000}}, {2, 3}},
        {"before the base", {{R, 2000}, {D, 1000}}, {}, {0, 1, 2, 3}},
        {"before the music plays", {{R, 0}, {R, 0}, {D, 0}, {D, 0}, {D, 0}, {D, 0}}, {}, {0, 1, 2, 3}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TimingRun run({"ab", "cd", "ef", "gh"}, 30000);
        run.music.IsPlaying = c.playing;
        for (const Key& k : c.keys)
            run.Press(k.key, k.position);
        EXPECT_EQ(run.timing.UntimedLines(30000), c.untimed);
        run.timing.MakeTimesAbsolute();
        for (std::size_t i = 0; i < c.lines.size(); ++i) {
            EXPECT_EQ(run.Line(static_cast<int>(i)).BeginTime, c.lines[i].first) << i;
            EXPECT_EQ(run.Line(static_cast<int>(i)).EndTime, c.lines[i].second) << i;
        }
    }
}

TEST(KaraokeTiming, LeftGoesBackAWordAndUpGoesBackALine)
{
    TimingRun run({"abc", "de"});
    run.Press(TKaraokeKey::Right, 1000);
    run.Press(TKaraokeKey::Right, 1500);  // a = 500
    run.Press(TKaraokeKey::Right, 1900);  // b = 400
    ASSERT_EQ(run.timing.CurrentWordIndex, 2);
    run.music.IsPlaying = true;

    // Back to the start of the previous word ("b" at 500 on the line's clock):
    // the current and the previous word wait for their keys again.
    run.Press(TKaraokeKey::Left, 2100);
    EXPECT_EQ(run.music.Seeks.back(), 1500);
    EXPECT_EQ(run.timing.CurrentWordIndex, 1);
    EXPECT_EQ(Durations(run.Line(0)), (std::vector<int>{500, 30000, 30000}));
    EXPECT_TRUE(run.music.IsPlaying);

    // Finish the line and start the next, then go back from its first word.
    run.Press(TKaraokeKey::Right, 1800);  // b = 300
    run.Press(TKaraokeKey::Right, 2000);  // c = 200, the line ends at 1,000
    // The key that starts the next line times the last word once more, from
    // the words' end to now (600); saving shortens it back to the line.
    run.Press(TKaraokeKey::Right, 2600);  // "de" starts at 1,600
    ASSERT_EQ(run.timing.CurLine, 1);
    ASSERT_EQ(run.timing.CurrentWordIndex, 0);
    run.Press(TKaraokeKey::Left, 2700);
    EXPECT_EQ(run.timing.CurLine, 0);
    EXPECT_EQ(run.Line(1).BeginTime, 1700 + 30000);
    EXPECT_EQ(run.Line(0).EndTime, 1000 + 30000);
    EXPECT_EQ(Durations(run.Line(0)), (std::vector<int>{500, 300, 30000}));
    // The seek goes back by the previous line's last word.
    EXPECT_EQ(run.music.Seeks.back(), 1000 + 1600 - 600);

    // Up: both lines wait again and the music goes to the previous line's start.
    run.Press(TKaraokeKey::Right, 2100);
    run.Press(TKaraokeKey::Right, 2200);
    run.Press(TKaraokeKey::Up, 2300);
    EXPECT_EQ(run.music.Seeks.back(), 1000);
    for (int i : {0, 1})
        for (int d : Durations(run.Line(i)))
            EXPECT_EQ(d, 30000) << i;
    EXPECT_EQ(run.Line(0).EndTime, 3 * 30000);
    EXPECT_TRUE(run.music.IsPlaying);
    // Up and Left before the timing base do nothing.
    TimingRun fresh({"ab", "cd"});
    EXPECT_FALSE(fresh.Press(TKaraokeKey::Left, 10));
    EXPECT_FALSE(fresh.Press(TKaraokeKey::Up, 10));
}

TEST(KaraokeTiming, ASecondRightBeforeTheLinesStartMovesItsStart)
{
    TimingRun run({"ab", "cd"});
    run.Press(TKaraokeKey::Right, 1000);
    run.Press(TKaraokeKey::Right, 1500);
    run.Press(TKaraokeKey::Right, 2000);
    run.Press(TKaraokeKey::Right, 2600);  // "cd" starts at 1,600
    ASSERT_EQ(run.timing.CurLine, 1);
    run.Press(TKaraokeKey::Left, 2650);   // back: "cd" now waits until 31,650
    ASSERT_EQ(run.timing.CurLine, 0);
    run.Press(TKaraokeKey::Right, 1900);  // "b" ends again
    run.Press(TKaraokeKey::Right, 2400);  // the line ends: "cd" starts now
    EXPECT_EQ(run.timing.CurLine, 1);
    EXPECT_EQ(run.Line(1).BeginTime, 1400);
    // A word not yet ended lasts 30,000 ms.
    EXPECT_EQ(run.Line(1).Words[0].Duration, 30000);
}
