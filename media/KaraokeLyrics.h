#pragma once
// Karaoke lyrics: every word of a line is timed, so that a player can colour the
// line word by word while it is sung. One document (TqzKLOKRcd) is kept in the
// ".qzklok" file of this program, can be imported from a KSC karaoke script, and
// converts to and from LRC lyrics.
//
// Texts in the ".qzklok" file and in KSC scripts are in the album code page
// (GB18030). A length field of one byte holds at most 255 bytes: a longer text is
// cut on a character boundary when it is written, and the writer says so.
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <bit>
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <vector>

static_assert(std::endian::native == std::endian::little,
              "file records are copied byte for byte and are little-endian");

// One sung word.
struct TqzKLOKWordRcd {
    QString Text;                // one character or a group of characters
    std::uint16_t Duration = 0;  // ms during which the word is coloured
};

// One lyric line. Word k starts at BeginTime plus the durations of the words
// before it.
struct TqzKLOKLineRcd {
    std::uint8_t Singer = 0;      // 0 male, 1 female, 2 chorus
    std::int32_t BeginTime = 0;   // ms from the start of the music, before the offset
    std::int32_t EndTime = 0;
    int WordCount = 0;            // words in use, at most KLOKMaxWords in a file
    std::vector<TqzKLOKWordRcd> Words;
    QString Text;                 // the words' texts joined, kept in step with Words
};

// One karaoke document.
struct TqzKLOKRcd {
    QString Title;
    QString Artist;
    std::uint8_t Mode = 0;        // 2: lines carry singer labels when drawn
    QString Album;
    std::int32_t Offset = 0;      // ms added to every line time when playing
    int LineCount = 0;            // lines in use, at most KLOKMaxLines in a file
    std::vector<TqzKLOKLineRcd> Lines;
};

constexpr int KLOKMaxWords = 255;      // a line's word count is one byte
constexpr int KLOKMaxLines = 65535;    // the line count is 16 bits
constexpr int KLOKMaxTextBytes = 255;  // every text length is one byte

// The ".qzklok" file: this header, the bytes of Title, Artist and Album (no
// terminator), then LineCount line records in ascending BeginTime, each followed
// by its word records and their text bytes. Reserved bytes are written as zero
// and ignored when read.
struct TqzKLOKFileHeader {
    char Magic[4];               // 0  "KLOK"
    std::uint16_t Version;       // 4  0x0100
    std::uint8_t TitleLength;    // 6
    std::uint8_t ArtistLength;   // 7
    std::uint8_t Mode;           // 8
    std::uint8_t AlbumLength;    // 9
    std::uint8_t Reserved10[2];  // 10
    std::int32_t Offset;         // 12
    std::uint16_t LineCount;     // 16
    std::uint8_t Reserved18[2];  // 18
};
static_assert(sizeof(TqzKLOKFileHeader) == 20);
static_assert(offsetof(TqzKLOKFileHeader, Version) == 4);
static_assert(offsetof(TqzKLOKFileHeader, TitleLength) == 6);
static_assert(offsetof(TqzKLOKFileHeader, ArtistLength) == 7);
static_assert(offsetof(TqzKLOKFileHeader, Mode) == 8);
static_assert(offsetof(TqzKLOKFileHeader, AlbumLength) == 9);
static_assert(offsetof(TqzKLOKFileHeader, Offset) == 12);
static_assert(offsetof(TqzKLOKFileHeader, LineCount) == 16);
static_assert(std::is_trivially_copyable_v<TqzKLOKFileHeader>);

struct TqzKLOKFileLine {
    std::uint8_t Singer;         // 0
    std::uint8_t Reserved1[3];   // 1
    std::int32_t BeginTime;      // 4
    std::int32_t EndTime;        // 8
    std::uint8_t WordCount;      // 12
    std::uint8_t Reserved13;     // 13
    std::uint16_t WordBytes;     // 14 size of the word records that follow: sum of 4 + text length
};
static_assert(sizeof(TqzKLOKFileLine) == 16);
static_assert(offsetof(TqzKLOKFileLine, BeginTime) == 4);
static_assert(offsetof(TqzKLOKFileLine, EndTime) == 8);
static_assert(offsetof(TqzKLOKFileLine, WordCount) == 12);
static_assert(offsetof(TqzKLOKFileLine, WordBytes) == 14);
static_assert(std::is_trivially_copyable_v<TqzKLOKFileLine>);

struct TqzKLOKFileWord {
    std::uint8_t TextLength;     // 0
    std::uint8_t Reserved1;      // 1
    std::uint16_t Duration;      // 2
};
static_assert(sizeof(TqzKLOKFileWord) == 4);
static_assert(offsetof(TqzKLOKFileWord, Duration) == 2);
static_assert(std::is_trivially_copyable_v<TqzKLOKFileWord>);

// Writes the document as a ".qzklok" file into stream (replacing its content).
// False with errorText, and stream empty, when the document does not fit the
// format: more than KLOKMaxLines lines, a line of more than KLOKMaxWords words,
// or a line whose word records exceed 65,535 bytes. *textCut (when given) tells
// whether a text longer than KLOKMaxTextBytes was cut.
bool SaveKLOKToStream(const TqzKLOKRcd& rcd, QByteArray& stream, QString* errorText = nullptr,
                      bool* textCut = nullptr);
// The same into a file; a previous file is replaced only once the new one is complete.
bool SaveKLOKFile(const TqzKLOKRcd& rcd, const QString& fileName, QString* errorText = nullptr,
                  bool* textCut = nullptr);

// The same for a karaoke file written again (a user's file a tool read rcd
// from, which held `original`): when rcd still has the file's texts, lines
// and words, the file's own bytes with rcd's numbers written into them (mode,
// offset, singers, times and durations), so that what the document does not
// hold (reserved bytes, bytes after the last line, the file's order of
// lines) stays; otherwise, or when changed begin times would leave the lines
// out of order, rcd written anew.
bool SaveKLOKToStreamOver(const TqzKLOKRcd& rcd, const QByteArray& original, QByteArray& stream,
                          QString* errorText = nullptr);
bool SaveKLOKFileOver(const TqzKLOKRcd& rcd, const QByteArray& original, const QString& fileName,
                      QString* errorText = nullptr);

// Reads a ".qzklok" file. False with errorText when the magic or version is
// wrong or the data is truncated or inconsistent; rcd is then unchanged.
bool LoadKLOKFromStream(TqzKLOKRcd& rcd, const QByteArray& stream, QString* errorText = nullptr);
// fileBytes (when given) takes the bytes of a file read.
bool LoadKLOKFile(TqzKLOKRcd& rcd, const QString& fileName, QString* errorText = nullptr,
                  QByteArray* fileBytes = nullptr);

// Imports a KSC karaoke script. Malformed ".add" lines are dropped one by one.
// False with errorText (rcd unchanged) when the file cannot be read or holds
// more lines than a document can.
bool LoadKscFile(TqzKLOKRcd& rcd, const QString& fileName, QString* errorText = nullptr);
// Reads the arguments of one KSC ".add" line into line: times, words, text and
// durations. False when the line is malformed or has more than KLOKMaxWords
// words; line is then unchanged.
bool ParseKscLine(TqzKLOKLineRcd& line, const QString& text);

// The lines as LRC text: the artist, title and offset tags, then each line
// at its begin (never before the music's start) with its text.
QStringList KLOKAsLrcLines(const TqzKLOKRcd& rcd);

// Writes KLOKAsLrcLines as an LRC file (UTF-8, CR LF). False with errorText
// when the file cannot be written.
bool SaveKLOKAsLrc(const TqzKLOKRcd& rcd, const QString& fileName, QString* errorText = nullptr);

// The characters of text, each one word of a karaoke line: one code point, so
// a character outside the basic plane (a surrogate pair) stays whole.
QStringList SplitKLOKCharacters(const QString& text);

// Makes every character of text one word of duration 0, and text the line's
// Text. Returns the word count, or -1 (line unchanged) when text has more than
// KLOKMaxWords characters.
int SplitKLOKWords(const QString& text, TqzKLOKLineRcd& line);

// Reads an LRC (or SubRip) file as karaoke lyrics, one line per entry with
// one-character words. False with errorText (rcd unchanged) when the file cannot
// be read, or an entry is longer than KLOKMaxWords characters.
bool LrcFileToKLOK(TqzKLOKRcd& rcd, const QString& fileName, QString* errorText = nullptr);

// Gives the words of a line that have no time yet (every duration 0, as an LRC
// file's lines come) equal shares of the line's time from BeginTime to
// EndTime, so that its characters are coloured one after the other; the
// milliseconds left over go one each to the first words, and no word gets
// more than a duration holds. A line with any timed word is left as it is.
void SpreadLineTimeOverWords(TqzKLOKLineRcd& line);

// Keeps, in order, the lines that lie within the window (effective times) and
// decreases Offset by startMs.
void ClipKLOK(TqzKLOKRcd& rcd, int startMs, int endMs);

// Appends src's lines to dest with their effective times unchanged, skipping
// lines that overlap a line dest already had, and sets dest's Mode to 2 when an
// appended line has a singer other than 0. Line ends are first tidied on a copy
// (src itself is not changed): a line that ends more than 3 s after the next
// line begins ends 1 s after it; a line longer than 30 s ends where the next
// line begins, or 30 s after its own begin when no later line follows.
void AppendKLOK(TqzKLOKRcd& dest, const TqzKLOKRcd& src);

// The karaoke lines a video frame at time t (ms, before the lyrics' Offset)
// shows in its rows: the line being sung goes into row 1 when its index is
// even, row 2 when odd; with no line sung, a line within 2,000 ms of its
// begin or end stays (a row never goes back to an earlier line than
// previous1/previous2, the rows of the frame before). Two rows: the other row
// shows the neighbour, the next line when it begins within 3,000 ms (2,000
// when only row 2 is sung) else the previous one when it ended that lately.
// One row: row 1 takes row 2's line when it has none. -1 for an empty row.
void PlaceKaraokeRows(const TqzKLOKRcd& lyrics, std::int64_t t, int rows, int previous1, int previous2, int& row1,
                      int& row2);
