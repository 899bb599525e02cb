/*
 * Turns plain lyrics into timed karaoke lines: BuildLines gives the lines placeholder times, and
 * key presses during playback replace these with the moments heard. KeyDown filters a key and
 * passes the transport position to a handler, which writes begins, ends and word durations into
 * Doc. Line times are relative to the base while transport positions count from the music's start,
 * so Base() converts between the two. CurLine, CurrentWordIndex and PassedWordsMs mark the word
 * being timed and are shared by the handlers and Draw. UntimedLines then reports lines that do not
 * fit in order, and MakeTimesAbsolute folds the base into the times.
 */
#include "media/KaraokeTiming.h"

#include "media/KaraokeDrawing.h"
#include "media/LrcLyrics.h"
#include "media/SoundTools.h"
#include "album/qzPlayer.h"

#include <algorithm>

QString MsToLyricTime(int ms)
{
    QString text;
    FormatPlayTime(ms, text);
    return text;
}

// Reads minutes from characters 0 and 1 and seconds from 3 and 4; character 2 is skipped
// unchecked. Malformed text gives 0, which a caller cannot tell from a real time of zero.
int LyricTimeToMs(const QString& text)
{
    QString t = text;
    // A blank-padded time counts as zero-padded: " 1:02.5" is read as "01:02.5".
    t.replace(QLatin1Char(' '), QLatin1Char('0'));
    const int point = t.indexOf(QLatin1Char('.'));
    if (t.size() < 5 || point < 0)
        return 0;
    bool ok = true;
    auto digit = [&](int i) {
        // isDigit() also accepts digits of other scripts, whose codes lie above '9' and would give
        // huge values here.
        if (!t[i].isDigit() || t[i].unicode() > '9')
            ok = false;
        return t[i].unicode() - '0';
    };
    const int value = 600000 * digit(0) + 60000 * digit(1) + 10000 * digit(3) + 1000 * digit(4);
    // The digits after the point are a fraction of a second, as in every LRC
    // time: "01:02.5" is 62,500 ms.
    const qsizetype from = point + 1;
    const bool fractionOk = from < t.size() && std::all_of(t.begin() + from, t.end(), [](QChar c) {
        return c >= QLatin1Char('0') && c <= QLatin1Char('9');
    });
    return ok && fractionOk ? value + static_cast<int>(LrcFractionMs(t, from)) : 0;
}

// Replaces one character by one underscore, so the length stays the same and different names can
// become equal: "a:b" and "a?b" both give "a_b".
QString SafeFileName(const QString& name)
{
    QString result = name;
    for (QChar& ch : result)
        if (QStringLiteral("/\\:*?\"<>|").contains(ch))
            ch = QLatin1Char('_');
    return result;
}

// Saturates instead of wrapping: 70,000 ms becomes 65,535, where a plain cast would leave 4,464,
// and a negative span becomes 0.
std::uint16_t ClampWordDuration(std::int64_t ms)
{
    return static_cast<std::uint16_t>(std::clamp<std::int64_t>(ms, 0, 65535));
}

void CopyKLOKLine(const TqzKLOKLineRcd& src, TqzKLOKLineRcd& dst)
{
    dst = src;
}

namespace {

// WordCount and the size of Words can disagree, so the smaller one bounds every loop over words
// here, and a negative count is taken as 0.
int UsedWords(const TqzKLOKLineRcd& line)
{
    return std::clamp(line.WordCount, 0, static_cast<int>(line.Words.size()));
}

QString JoinedWords(const TqzKLOKLineRcd& line)
{
    QString text;
    for (int k = 0; k < UsedWords(line); ++k)
        text += line.Words[static_cast<size_t>(k)].Text;
    return text;
}

// Gives the start of word count relative to the line's begin: durations 200, 300, 400 with count 2
// give 500. A count below zero gives 0, and one past the last word gives the whole sum.
std::int64_t WordsBefore(const TqzKLOKLineRcd& line, int count)
{
    std::int64_t sum = 0;
    for (int k = 0; k < std::min(count, UsedWords(line)); ++k)
        sum += line.Words[static_cast<size_t>(k)].Duration;
    return sum;
}

} // namespace

// Durations stay with the position, not with the character: "abc" timed 100, 200, 300 and changed
// to "xabc" gives x 100, a 200, b 300 and c 0. The line's begin and end are not touched.
int RebuildLineWords(const QString& newText, TqzKLOKLineRcd& line)
{
    // Text is rebuilt from the words before comparing, so a stale Text cannot hide a change. Equal
    // text returns early and keeps words of several characters, which the code below would split.
    line.Text = JoinedWords(line);
    if (newText == line.Text)
        return line.WordCount;
    const QStringList chars = SplitKLOKCharacters(newText);
    std::vector<TqzKLOKWordRcd> words;
    words.reserve(static_cast<size_t>(chars.size()));
    for (qsizetype k = 0; k < chars.size(); ++k) {
        const bool had = k < UsedWords(line);
        words.push_back(TqzKLOKWordRcd{chars[k], had ? line.Words[static_cast<size_t>(k)].Duration : std::uint16_t(0)});
    }
    line.Words = std::move(words);
    line.WordCount = static_cast<int>(line.Words.size());
    line.Text = newText;
    return line.WordCount;
}

// Works on a copy, so a line with too many characters returns -1 and keeps its old words and
// times.
int SplitLineEvenly(TqzKLOKLineRcd& line)
{
    TqzKLOKLineRcd split = line;
    const int count = SplitKLOKWords(line.Text, split);
    if (count < 0)
        return -1;
    // An empty line has no words to divide by. The share is rounded down, so 1,000 ms over 3 words
    // gives 333 each and leaves 1 ms uncovered; an end before the begin gives durations of 0.
    if (count > 0)
        for (TqzKLOKWordRcd& word : split.Words)
            word.Duration = ClampWordDuration((static_cast<std::int64_t>(split.EndTime) - split.BeginTime) / count);
    line = std::move(split);
    return count;
}

bool TKaraokeTiming::BuildLines(const QStringList& lyricLines, int musicLengthMs)
{
    QStringList lines;
    for (const QString& line : lyricLines)
        if (!line.trimmed().isEmpty())
            lines.append(line.trimmed());
    if (lines.size() < 2) {
        ErrorText = QStringLiteral("Please enter the lyrics!");
        return false;
    }
    if (lines.size() > KLOKMaxLines) {
        ErrorText = QStringLiteral("The lyrics have %1 lines; karaoke lyrics hold at most %2.")
                        .arg(lines.size()).arg(KLOKMaxLines);
        return false;
    }
    const std::int64_t length = std::max(musicLengthMs, 0);
    const std::int64_t slot = length / lines.size() * 10;
    // The new lines are built in a copy that keeps title, artist, album and mode. Doc is replaced
    // only after every line has been split, so a failure leaves the current timing intact.
    TqzKLOKRcd doc = Doc;
    doc.Offset = UnsetBase;
    doc.LineCount = static_cast<int>(lines.size());
    doc.Lines.assign(static_cast<size_t>(lines.size()), TqzKLOKLineRcd{});
    for (int n = 0; n < doc.LineCount; ++n) {
        TqzKLOKLineRcd& line = doc.Lines[static_cast<size_t>(n)];
        line.Text = lines[n];
        // Every line waits past the music's end until a key times it: the
        // first begins where the timing starts, the others after the music.
        const std::int64_t begin = n == 0 ? 0 : length + slot * (n + 6);
        const std::int64_t end = (n == 0 ? length : begin) + slot;
        line.BeginTime = static_cast<std::int32_t>(std::min<std::int64_t>(begin, INT32_MAX));
        line.EndTime = static_cast<std::int32_t>(std::min<std::int64_t>(end, INT32_MAX));
        if (SplitLineEvenly(line) < 0) {
            ErrorText = QStringLiteral("Line %1 has more than %2 characters, more than a karaoke line can hold:\n%3")
                            .arg(n + 1).arg(KLOKMaxWords).arg(lines[n]);
            return false;
        }
    }
    Doc = std::move(doc);
    Restart();
    return true;
}

// Resets the base and the place in the lyrics but keeps the times already in the lines. With Heard
// cleared, the right and down arrows are refused until the music plays again.
void TKaraokeTiming::Restart()
{
    // A pass starts clean: the word walk of the last pass would otherwise
    // leave ↓ sharing the first line from its last word on.
    Doc.Offset = UnsetBase;
    CurLine = 0;
    CurrentWordIndex = 0;
    PassedWordsMs = 0;
    Heard = false;
}

// timeMs is relative to the base. Besides drawing, this advances the word walk the key handlers
// rely on, so it has an effect even when no DrawLine callback is set.
void TKaraokeTiming::Draw(int index, int timeMs)
{
    if (!ValidLine(index))
        return;
    const TqzKLOKLineRcd& line = Doc.Lines[static_cast<size_t>(index)];
    // The walk runs while the line is being sung, as drawing it would run it.
    if (timeMs >= line.BeginTime && timeMs < line.EndTime)
        WalkKLOKWords(line, timeMs, PassedWordsMs, CurrentWordIndex);
    if (DrawLine)
        DrawLine(index, timeMs);
}

// Returns the first line whose span holds the position, so the earlier of two overlapping lines
// wins. In a gap between lines the current one stays.
int TKaraokeTiming::GetKLOKID(int position)
{
    const std::int64_t p = position;
    for (int i = 0; i < Doc.LineCount && ValidLine(i); ++i) {
        const TqzKLOKLineRcd& line = Doc.Lines[static_cast<size_t>(i)];
        // A line ends at its end time: at that very moment the line that
        // follows is current, so that a line ↓ has just ended, while the
        // music stands still there, does not come back as the current line.
        if (static_cast<std::int64_t>(line.BeginTime) + Base() <= p && p < static_cast<std::int64_t>(line.EndTime) + Base()) {
            // The line being left is drawn once more at the present time, before the caller
            // replaces CurLine.
            if (i != CurLine)
                Draw(CurLine, position - Base());
            return i;
        }
    }
    return CurLine;
}

// Reads the position once, so choosing the line and drawing it use the same moment. Returns the
// line that was current before, which lets a caller notice a change.
int TKaraokeTiming::Refresh()
{
    const int began = CurLine;
    const int p = Transport->Position();
    CurLine = GetKLOKID(p);
    Draw(CurLine, p - Base());
    return began;
}

bool TKaraokeTiming::KeyDown(TKaraokeKey key, std::uint32_t now)
{
    if (!Active)
        return false;
    // Unsigned subtraction stays right when the tick counter wraps: from 4,294,967,290 to 4 is 10
    // ms. A key refused here does not renew LastKeyTick, so a held key passes again once the guard
    // time is over.
    if (KeyHeld && now - LastKeyTick < KeyGuardMs)
        return false;
    KeyHeld = true;
    LastKeyTick = now;
    const bool arrow = key == TKaraokeKey::Right || key == TKaraokeKey::Left || key == TKaraokeKey::Up
                       || key == TKaraokeKey::Down;
    if (arrow && (Previewing || !ValidLine(CurLine)))
        return false;
    const int p = Transport->Position();
    // Playback may have been started other than through Play(), so Heard is also set from what the
    // transport reports.
    if (Transport->Playing())
        Heard = true;
    switch (key) {
    case TKaraokeKey::Space:
        Transport->Playing() ? Transport->Pause() : Play();
        return true;
    case TKaraokeKey::Right:
        // Before the music has played there is no moment to time.
        if (!Heard)
            return false;
        KeyRight(p);
        return true;
    case TKaraokeKey::Left:
        if (p < Base())
            return false;
        KeyLeft(p);
        return true;
    case TKaraokeKey::Up:
        if (p < Base())
            return false;
        KeyUpArrow(p);
        return true;
    case TKaraokeKey::Down:
        return KeyDownArrow(p);
    case TKaraokeKey::Male:
    case TKaraokeKey::Female:
    case TKaraokeKey::Chorus:
        if (!ValidLine(CurLine))
            return false;
        Doc.Lines[static_cast<size_t>(CurLine)].Singer = key == TKaraokeKey::Male ? 0 : key == TKaraokeKey::Female ? 1 : 2;
        return true;
    default: {
        if (!Transport->StreamMode())
            return false;
        static constexpr int Rates[] = {22050, 29400, 44100, 58800, 66150, 88200};
        // The key's distance from Speed1 is the index, so the speed keys must be consecutive in
        // the enum and in the order of Rates; Speed1 + 2 picks 44,100.
        Transport->SetFrequency(Rates[static_cast<int>(key) - static_cast<int>(TKaraokeKey::Speed1)]);
        return true;
    }
    }
}

// Successive presses set the base, then a line's begin if it has not come yet, then word ends. The
// first press at 12,000 makes that position time 0; a press at 12,400 then gives t = 400.
void TKaraokeTiming::KeyRight(int p)
{
    if (p < Base()) {
        // The first key starts the timing.
        Doc.Offset = p;
        return;
    }
    const int t = p - Base();
    TqzKLOKLineRcd& line = Doc.Lines[static_cast<size_t>(CurLine)];
    // This press only marks the line's begin. It returns so that the same press does not also end
    // the first word with a duration of 0.
    if (CurrentWordIndex == 0 && t < line.BeginTime) {
        line.BeginTime = t;
        Refresh();
        return;
    }
    const int c = CurrentWordIndex;
    if (c >= 0 && c < UsedWords(line)) {
        std::uint16_t& duration = line.Words[static_cast<size_t>(c)].Duration;
        // The word lasts from the end of the passed words until now: begin 1,000, passed 500 and t
        // 1,800 give 300. The clamped value is what is added to PassedWordsMs, keeping it in step
        // with the stored durations.
        duration = ClampWordDuration(static_cast<std::int64_t>(t) - PassedWordsMs - line.BeginTime);
        PassedWordsMs += duration;
    }
    // On the last word, a press before the line's end pulls the end back to t. A press at or after
    // the end starts the next line at t instead.
    if (c >= UsedWords(line) - 1) {
        if (t < line.EndTime) {
            line.EndTime = t;
        } else if (CurLine + 1 < Doc.LineCount) {
            Doc.Lines[static_cast<size_t>(CurLine) + 1].BeginTime = t;
            PassedWordsMs = 0;
            // Drawn before CurLine moves on. As t is not before this line's end, the walk does not
            // run and PassedWordsMs stays 0 for the next line.
            Draw(CurLine, t);
            ++CurLine;
            CurrentWordIndex = 0;
            Refresh();
        }
    }
    Refresh();
}

void TKaraokeTiming::WaitWord(TqzKLOKLineRcd& line, int index)
{
    if (index >= 0 && index < UsedWords(line))
        line.Words[static_cast<size_t>(index)].Duration = WaitingWordMs;
}

// Steps back one word so it can be timed again, going into the previous line from a first word.
// Words to be retimed get WaitingWordMs, a placeholder until a key sets their duration.
void TKaraokeTiming::KeyLeft(int p)
{
    const bool wasPlaying = Transport->Playing();
    Transport->Pause();
    const int c = CurrentWordIndex;
    TqzKLOKLineRcd* line = &Doc.Lines[static_cast<size_t>(CurLine)];
    // The target is the start of the word before c, worked out before any duration is overwritten.
    // With begin 1,000, base 500, durations 200 and 300 and c = 2 it is 1,700. For c = 0 it is the
    // line's begin.
    std::int64_t target = line->BeginTime + static_cast<std::int64_t>(Base()) + WordsBefore(*line, c - 1);
    WaitWord(*line, c);
    if (c == 0 && CurLine > 0) {
        // The line being left is moved past the present moment, and the previous line's end is
        // extended below, so that the previous line can be current again.
        line->BeginTime = static_cast<std::int32_t>(std::min<std::int64_t>(static_cast<std::int64_t>(p) - Base() + WaitingWordMs, INT32_MAX));
        TqzKLOKLineRcd& previous = Doc.Lines[static_cast<size_t>(CurLine) - 1];
        const int last = UsedWords(previous) - 1;
        if (last >= 0) {
            // The old duration must be subtracted before WaitWord replaces it, or the seek would
            // land at the wrong place.
            target -= previous.Words[static_cast<size_t>(last)].Duration;
            WaitWord(previous, last);
        }
        previous.EndTime += WaitingWordMs;
        --CurLine;
        line = &previous;
    } else if (c > 0) {
        WaitWord(*line, c - 1);
    }
    if (c == UsedWords(*line) - 1)
        line->EndTime += WaitingWordMs;
    Transport->Seek(static_cast<int>(std::clamp<std::int64_t>(target, 0, INT32_MAX)));
    // The refresh brings the line and the walk to the new position first; only then is it known
    // which word has to wait for the next key.
    Refresh();
    WaitWord(Doc.Lines[static_cast<size_t>(CurLine)], CurrentWordIndex);
    if (wasPlaying)
        Play();
}

// Goes back to the start of the previous line, or of the first line, and makes all words of both
// lines wait. Unlike the left arrow it starts playback even if the music was paused.
void TKaraokeTiming::KeyUpArrow(int p)
{
    Q_UNUSED(p);
    Transport->Pause();
    auto wait = [this](TqzKLOKLineRcd& line) {
        for (int k = 0; k < UsedWords(line); ++k)
            WaitWord(line, k);
        // The end is stretched to cover the waiting words. It may then overlap the next line,
        // where GetKLOKID still picks the earlier one.
        line.EndTime = static_cast<std::int32_t>(
            std::min<std::int64_t>(line.BeginTime + static_cast<std::int64_t>(line.WordCount) * WaitingWordMs, INT32_MAX));
    };
    wait(Doc.Lines[static_cast<size_t>(CurLine)]);
    const int from = CurLine > 0 ? CurLine - 1 : CurLine;
    if (CurLine > 0)
        wait(Doc.Lines[static_cast<size_t>(from)]);
    Transport->Seek(static_cast<int>(std::clamp<std::int64_t>(
        static_cast<std::int64_t>(Doc.Lines[static_cast<size_t>(from)].BeginTime) + Base(), 0, INT32_MAX)));
    Play();
}

// Ends the current line now and spreads the time left over its untimed words, so a line can be
// timed with one key, or its rest after some words were timed singly.
bool TKaraokeTiming::KeyDownArrow(int p)
{
    // Before the music has played there is no moment to end a line at.
    if (!Heard)
        return false;
    // Before any → the lines count from the music's start.
    if (Doc.Offset == UnsetBase)
        Doc.Offset = 0;
    // Past this check t is at least 0, which the clamp of the begin time below needs for a valid
    // range.
    if (p < Base())
        return false;
    const int t = p - Base();
    // A line → has already ended leaves this key to the line after it.
    if (t >= Doc.Lines[static_cast<size_t>(CurLine)].EndTime && CurLine + 1 < Doc.LineCount)
        NextLine();
    TqzKLOKLineRcd& line = Doc.Lines[static_cast<size_t>(CurLine)];
    // A line no key has started begins where the line before it ended.
    if (line.BeginTime > t) {
        const std::int64_t previousEnd = CurLine > 0 ? Doc.Lines[static_cast<size_t>(CurLine) - 1].EndTime : 0;
        line.BeginTime = static_cast<std::int32_t>(std::clamp<std::int64_t>(previousEnd, 0, t));
    }
    line.EndTime = t;
    // The words from the current one to the last share the time left
    // equally. Each ends at its share of that time, rounded down to the ms,
    // so the shares differ by at most 1 ms and end with the line.
    const int c = std::clamp(CurrentWordIndex, 0, UsedWords(line));
    const std::int64_t start = line.BeginTime + WordsBefore(line, c);
    const std::int64_t left = std::max<std::int64_t>(t - start, 0);
    const int sharing = UsedWords(line) - c;
    for (int w = c; w < UsedWords(line); ++w) {
        // Both limits are computed from the whole remaining time, so rounding does not add up:
        // 1,000 ms over 3 words gives limits 0, 333, 666, 1,000 and durations 333, 333, 334.
        const std::int64_t from = left * (w - c) / sharing;
        const std::int64_t to = left * (w - c + 1) / sharing;
        line.Words[static_cast<size_t>(w)].Duration = ClampWordDuration(to - from);
    }
    // The last word is now the current one, the words before it passed: a
    // → that follows times the last word from where it begins.
    CurrentWordIndex = UsedWords(line) - 1;
    PassedWordsMs = static_cast<int>(WordsBefore(line, CurrentWordIndex));
    Draw(CurLine, t);
    // On to the next line: the next → starts it, or the next ↓ ends it.
    if (CurLine + 1 < Doc.LineCount)
        NextLine();
    return true;
}

// Moves on without changing times or drawing. The caller must have checked that a next line
// exists.
void TKaraokeTiming::NextLine()
{
    ++CurLine;
    CurrentWordIndex = 0;
    PassedWordsMs = 0;
}

// A line counts as timed when it begins no earlier than the last accepted end, does not end before
// it begins, and ends within the music; a length of 0 or less turns off the last test.
std::vector<int> TKaraokeTiming::UntimedLines(int musicLengthMs) const
{
    const std::int64_t base = Doc.Offset == UnsetBase ? 0 : Doc.Offset;
    std::vector<int> untimed;
    std::int64_t lastEnd = 0;
    for (int i = 0; i < Doc.LineCount && ValidLine(i); ++i) {
        const TqzKLOKLineRcd& line = Doc.Lines[static_cast<size_t>(i)];
        const std::int64_t begin = line.BeginTime + base;
        const std::int64_t end = line.EndTime + base;
        if (begin >= lastEnd && begin <= end && (musicLengthMs <= 0 || end <= musicLengthMs))
            lastEnd = end;
        else
            untimed.push_back(i);
    }
    return untimed;
}

void TKaraokeTiming::MakeTimesAbsolute()
{
    // Nothing timed leaves the base unset: the lines count from the music's
    // start then, not 16 minutes after it.
    const std::int64_t base = Doc.Offset == UnsetBase ? 0 : Doc.Offset;
    for (int i = 0; i < Doc.LineCount && ValidLine(i); ++i) {
        TqzKLOKLineRcd& line = Doc.Lines[static_cast<size_t>(i)];
        line.BeginTime = static_cast<std::int32_t>(std::clamp<std::int64_t>(static_cast<std::int64_t>(line.BeginTime) + base, INT32_MIN, INT32_MAX));
        line.EndTime = static_cast<std::int32_t>(std::clamp<std::int64_t>(static_cast<std::int64_t>(line.EndTime) + base, INT32_MIN, INT32_MAX));
        const std::int64_t length = static_cast<std::int64_t>(line.EndTime) - line.BeginTime;
        const std::int64_t sum = WordsBefore(line, UsedWords(line));
        const int last = UsedWords(line) - 1;
        // Words must not outlast their line, and the last word takes the whole cut: a length of
        // 1,000 with three words of 400 leaves it 200. If the excess is larger than that word it
        // becomes 0 and the others stay.
        if (last >= 0 && length < sum) {
            std::uint16_t& duration = line.Words[static_cast<size_t>(last)].Duration;
            duration = ClampWordDuration(duration + length - sum);
        }
    }
    // The base is now in every line time; leaving it in Offset would count it twice. A second call
    // therefore adds nothing.
    Doc.Offset = 0;
}

// Heard is set only when playback really started, so a failed start does not unlock the timing
// keys. The failure goes to the CannotPlay callback if one is set.
void TKaraokeTiming::Play()
{
    if (Transport->Play())
        Heard = true;
    else if (CannotPlay)
        CannotPlay(Transport->PlayError());
}

// With no file open the transport answers as if stopped at 0 with length 0, so the timing code
// needs no check of its own.
int TPlayerTransport::Position() { return Player.Opened() ? Player.GetPosition() : 0; }
int TPlayerTransport::Length() { return Player.Opened() ? Player.GetLength() : 0; }
bool TPlayerTransport::Playing() { return Player.Playing(); }
bool TPlayerTransport::Play() { return Player.Opened() && Player.Play(); }
QString TPlayerTransport::PlayError() { return Player.Opened() ? Player.ErrorText : QStringLiteral("No file is open"); }
void TPlayerTransport::Pause() { if (Player.Opened()) Player.Pause(); }
void TPlayerTransport::Seek(int ms) { if (Player.Opened()) Player.Seek(ms); }
bool TPlayerTransport::StreamMode() { return Player.Opened() && Player.BassMode(); }
// Has no check for an open file; KeyDown calls it only after StreamMode() has returned true, which
// requires one.
void TPlayerTransport::SetFrequency(int hz) { Player.SetFrequency(hz); }
