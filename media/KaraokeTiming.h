#pragma once
// Timing karaoke lyrics live, and the small text routines of the two karaoke
// editors. Nothing here touches a widget: the easy karaoke wizard feeds its
// keys and the play position in, and draws what the timing asks it to draw.
//
// A word is one character (one code point) of a line's text. A line's word
// count is one byte in the karaoke file, so a line of more than 255
// characters is refused, and a word's duration is 16 bits, so a longer time is
// held at 65,535 ms.
#include "media/KaraokeLyrics.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <vector>

// Milliseconds as "mm:ss.fff" (minutes with at least two digits), except that
// 0 milliseconds are written "0": 61,005 gives "01:01.005", 61,000 "01:01.0",
// 0 "00:00.0". A negative time gives "00:00.0".
QString MsToLyricTime(int ms);

// Text typed as "mm:ss.fff" to milliseconds: blanks count as "0"; characters
// 1-2 are minutes, 4-5 seconds, the digits after the first "." the fraction
// of a second (LrcFractionMs: "01:02.5" is 62,500 ms). 0 when any part is not
// a number.
int LyricTimeToMs(const QString& text);

// Name with every character a file name cannot hold (/ \ : * ? " < > |)
// replaced by "_".
QString SafeFileName(const QString& name);

// A word duration held to what the karaoke file can store (0 to 65,535 ms).
std::uint16_t ClampWordDuration(std::int64_t ms);

// Copies a line with its words.
void CopyKLOKLine(const TqzKLOKLineRcd& src, TqzKLOKLineRcd& dst);

// The line's text is first made the concatenation of its words. When newText
// differs from it, the words are rebuilt from newText, one a character: word
// k keeps the duration word k had, later words get 0. The result is the word
// count (the old one when the text is unchanged).
int RebuildLineWords(const QString& newText, TqzKLOKLineRcd& line);

// One word per character of the line's Text, the line's length shared evenly
// (held to 65,535 ms a word). The word count, or -1 (line unchanged) when the
// text has more than KLOKMaxWords characters.
int SplitLineEvenly(TqzKLOKLineRcd& line);

// The keys of live timing.
enum class TKaraokeKey { Right, Left, Up, Down, Space, Speed1, Speed2, Speed3, Speed4, Speed5, Speed6, Male, Female, Chorus };

// What the timing needs of the music player.
class TKaraokeTransport {
public:
    virtual ~TKaraokeTransport() = default;
    virtual int Position() = 0;
    virtual int Length() = 0;
    virtual bool Playing() = 0;
    // False when the music cannot be heard (no sound device); PlayError says why.
    virtual bool Play() = 0;
    virtual QString PlayError() { return QString(); }
    virtual void Pause() = 0;
    virtual void Seek(int ms) = 0;
    // True when the music plays as a stream whose speed can change.
    virtual bool StreamMode() = 0;
    virtual void SetFrequency(int hz) = 0;
};

class TqzPlayer;

// The transport over the program's music player.
class TPlayerTransport : public TKaraokeTransport {
public:
    explicit TPlayerTransport(TqzPlayer& player) : Player(player) {}
    int Position() override;
    int Length() override;
    bool Playing() override;
    bool Play() override;
    QString PlayError() override;
    void Pause() override;
    void Seek(int ms) override;
    bool StreamMode() override;
    void SetFrequency(int hz) override;

protected:
    TqzPlayer& Player;
};

// The state of live timing over one karaoke document. While lines are timed
// every time is relative to Doc.Offset, the timing base: UnsetBase until the
// first timing key, then the music position at that key.
class TKaraokeTiming {
public:
    static constexpr int UnsetBase = 999999;
    // The duration of a word that still waits for its key.
    static constexpr int WaitingWordMs = 30000;
    // A key repeated within this time while it is held is ignored.
    static constexpr std::uint32_t KeyGuardMs = 50;

    explicit TKaraokeTiming(TKaraokeTransport& transport) : Transport(&transport) {}
    void SetTransport(TKaraokeTransport& transport) { Transport = &transport; }

    // Builds Doc's lines from the lyric lines: blank lines dropped, each line
    // waiting past the music's end (length L) until a key times it, so that it
    // starts unsung: the first from 0 to L + slot, line n from L + slot x (n +
    // 6) for a slot, with slot = (L div line count) x 10; each split into even
    // words; the timing base unset. False with ErrorText (Doc unchanged) when
    // fewer than two lines remain or a line has more than 255 characters.
    bool BuildLines(const QStringList& lyricLines, int musicLengthMs);

    // One key went down at tick now (ms). False when it was ignored (guard,
    // timing not active, or a key that does nothing here).
    bool KeyDown(TKaraokeKey key, std::uint32_t now);
    void KeyUp() { KeyHeld = false; }

    // The display at the music position: finds the current line (drawing the
    // line that stops being current at its final look first), then draws the
    // current line. Returns the line that was current when the call began.
    int Refresh();
    // The first line i with BeginTime + Offset <= position < EndTime + Offset;
    // CurLine when there is none.
    int GetKLOKID(int position);

    // The lines (0-based, in order) whose times, made absolute, do not lie
    // inside the music of musicLengthMs (no end is checked when it is 0 or
    // less): a line no key has timed, which still waits past the music's end,
    // one that ends before it begins, and one that begins before the last
    // line inside the music ends.
    std::vector<int> UntimedLines(int musicLengthMs) const;

    // Makes the times absolute for saving: every line moves by Offset (by 0
    // while the base is unset), a line shorter than its words has its last
    // word shortened (never below 0), and Offset becomes 0.
    void MakeTimesAbsolute();

    // Drops all timing: the base unset, back to the first word of the first
    // line, the music not yet heard in this pass.
    void Restart();

    TqzKLOKRcd Doc;
    int CurLine = 0;
    // Left by the word walk (as DrawKLOKLine leaves them) and moved by the keys.
    int PassedWordsMs = 0;
    int CurrentWordIndex = 0;
    // Keys count only while Active (the timing step is shown); in Previewing
    // the arrow keys do nothing.
    bool Active = false;
    bool Previewing = false;
    bool KeyHeld = false;
    std::uint32_t LastKeyTick = 0;
    // The music has played since this pass began: before that, → and ↓
    // have no moment of the song to time, and do nothing.
    bool Heard = false;
    QString ErrorText;

    // Called to draw line index at time (the line's own clock) into its place.
    std::function<void(int index, int timeMs)> DrawLine;
    // Called with the reason when a key starts the music and it cannot be heard.
    std::function<void(const QString& reason)> CannotPlay;

private:
    void Play();
    void Draw(int index, int timeMs);
    int Base() const { return Doc.Offset; }
    void KeyRight(int p);
    void KeyLeft(int p);
    void KeyUpArrow(int p);
    // Ends the current line now, its words from the current one on sharing
    // the time left equally, and goes on to the next one; false (nothing
    // changed) before the timing base, or before the music has played.
    bool KeyDownArrow(int p);
    void NextLine();
    void WaitWord(TqzKLOKLineRcd& line, int index);
    bool ValidLine(int index) const { return index >= 0 && index < Doc.LineCount && index < static_cast<int>(Doc.Lines.size()); }

    TKaraokeTransport* Transport;
};
