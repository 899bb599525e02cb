#pragma once
// Synchronised lyrics as LRC text: the in-memory document, its reader (which
// also takes SubRip subtitles), its writer and the list operations the sound
// tools use when they cut and join music.
//
// Times are milliseconds from the start of the music. In the time text of an
// LRC line the digits after the point are the decimal fraction of a second:
// [01:02.5] and [01:02.50] (hundredths, as most LRC files are written) are
// 62,500 ms, [01:02.005] is 62,005 ms. The writer always puts three digits
// there ([01:02.005]), which this reader and every other LRC reader take for
// the same time.
#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

// One timed lyric line.
struct TLRCRcd {
    std::uint32_t Time = 0;  // before the list's Offset is applied
    QString Text;            // without any bracketed group or word time
};

// One LRC document.
struct TLRCList {
    QString ar;   // artist
    QString ti;   // title
    QString al;   // album
    QString by;   // author of the lyrics file
    QString la;   // language
    QString key;  // music key
    // Added to every entry's Time when playing: a positive offset shows the
    // lyrics later.
    std::int32_t Offset = 0;
    std::vector<TLRCRcd> Items;
    int Count = 0;   // entries in use; Items may be longer
    int Cursor = 0;  // entries a player has passed; readers set it to 0
};

// Fills the list from LRC lines: tags, offset and timed entries, the entries
// then in ascending Time order. The text of a time tag's entry is the rest of
// its line, without bracketed groups and without the word times of enhanced
// LRC ("<00:02.500>", with the blanks beside them: one blank stays between
// words; also a word time that another one inside it split), so that only
// the words are shown; time tags with no text between them
// share one string, so a line of many tags takes memory linear in its length.
// The lyric editor keeps the word times, so that a file it saves again keeps
// them too.
enum class LrcWordTimes { Drop, Keep };
void ParseLrcLines(const QStringList& lines, TLRCList& list, LrcWordTimes wordTimes = LrcWordTimes::Drop);

// One "[...]" group of an LRC line as the reader takes it.
struct TLrcTag {
    enum class Kind { Artist, Title, Album, By, Language, Key, Offset, Time, Other };
    Kind What = Kind::Other;
    qsizetype Open = -1;      // its "[" (-1 for a "]" that closes a group without one)
    qsizetype Close = 0;      // its "]"
    qsizetype ValueFrom = 0;  // a named tag's value runs from here to Close
    std::uint32_t Time = 0;   // a time tag's time
    // A named tag's value in its line; empty for a time tag or another group.
    QString Value(const QString& line) const;
};

// One line of LRC text as ParseLrcLines reads it: its groups in order, and
// the entry each time tag gives (Entries[k] from the k-th time tag).
struct TLrcLine {
    std::vector<TLrcTag> Tags;
    std::vector<TLRCRcd> Entries;
};
void ReadLrcLine(const QString& line, LrcWordTimes wordTimes, TLrcLine& read);

// The time of a time tag's text (what stands between "[" and "]"): four
// characters at least, a digit first, no "-", and a time LrcTimeTextToMs reads.
bool LrcTimeTag(QStringView tag, std::uint32_t& ms);

// True when the lines are SubRip subtitles by their structure: the first
// line that is not blank is a subtitle's number, and the next one holds its
// times, "hh:mm:ss,mmm --> hh:mm:ss,mmm" (SrtTimeToLrc), a real start time
// at least. The words of the
// subtitles do not count, so a subtitle whose text holds "[00:02.50]" leaves
// them subtitles.
bool IsSubRipText(const QStringList& lines);

// True when the program reads the lines of fileName as SubRip subtitles, not
// as LRC: under an ".srt" name, by their structure (IsSubRipText), or when
// they hold subtitles and no timed LRC line. Every reader and every writer
// of lyrics decides by this.
bool ReadsAsSubRip(const QString& fileName, const QStringList& lines);

// The heading the lyrics of a song show before their first line, and at the
// start of each copy of repeated lyrics: artist + joint + title; nothing for
// a song with neither, whose heading would be a stray joint.
QString LrcHeading(const TLRCList& list, const QString& joint);

// Reads an LRC file, or a SubRip file under any name (ReadsAsSubRip). False
// when the file is missing or cannot be read, or is subtitles and holds none;
// the list is then unchanged. A subtitle begins at a line of real times
// (IsSubRipText); an arrow among its words is one of its words. Each
// subtitle gives an entry at its start with its text (its lines joined by a
// blank, without SubRip's formatting tags <i> <b> <u> <font …> and their
// closing ones, as it stands but for its square and angle brackets, which
// become full-width ones: "Hello [there]" is
// "Hello ［there］", "la <00:02.50> la" is "la ＜00:02.50＞ la") and an empty
// entry at its end. No LRC reader takes a full-width bracket for a tag or a
// word time, so the text survives every LRC file the program writes from it
// and reads back as the same text.
bool ReadLrcFile(const QString& fileName, TLRCList& list, LrcWordTimes wordTimes = LrcWordTimes::Drop);

// The digits of text from `from` on (only the leading ones count) as the
// decimal fraction of a second they are: "5" and "50" are 500 ms, "05" 50 ms,
// "005" 5 ms; digits beyond the third are below a millisecond. Every time
// text the program reads, in a file or typed, takes its fraction by this.
std::int64_t LrcFractionMs(const QString& text, qsizetype from);

// The time of LRC time text (what stands between "[" and "]"): mm:ss,
// mm:ss.f to mm:ss.fff (LrcFractionMs), hh:mm:ss, and from 100 minutes on
// minutes of three or more digits (mmm:ss, mmm:ss.fff). False for text that
// is no such time.
bool LrcTimeTextToMs(const QString& text, std::uint32_t& ms);

// "hh:mm:ss,mmm" (or "hh:mm:ss.mmm") to LRC time text ("mm:ss.mmm", minutes
// counting the hours, written with at least two digits); "" for any other
// text, which is no time of a subtitle.
QString SrtTimeToLrc(const QString& text);

// LRC time text: minutes (at least two digits), ":", two-digit seconds, ".",
// three-digit milliseconds. 62,005 gives "01:02.005"; 6,000,000 "100:00.000".
QString LrcTimeToStr(std::uint32_t ms);

// Writes the list as an LRC file (UTF-8, CR LF). False with errorText when the
// file cannot be written; a previous file is then left as it was.
bool WriteLrcFile(const TLRCList& list, const QString& fileName, QString* errorText = nullptr);

// Keeps, in order, the entries whose effective time t satisfies startMs <= t and
// t + 3,000 <= endMs, and decreases Offset by startMs.
void ClipLrcList(TLRCList& list, int startMs, int endMs);

// Appends src's entries to dest with their effective times unchanged (an entry
// that would fall before dest's own offset is placed at its start); dest's
// tags, offset and order are kept.
void AppendLrcList(TLRCList& dest, const TLRCList& src);

// Moves a player's Cursor to the music position t (ms), the effective time of
// an entry being its Time + offset: forward past every entry t has reached;
// when t is before the entry last passed (the music moved back), back past
// every entry t is before, once the cursor has passed more than two entries.
void MoveLrcCursor(TLRCList& list, std::int64_t t, std::int64_t offset);
inline void MoveLrcCursor(TLRCList& list, std::int64_t t) { MoveLrcCursor(list, t, list.Offset); }
