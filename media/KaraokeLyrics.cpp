/*
 * Converts karaoke lyrics between the document in memory and three file forms: a binary record
 * file and LRC, both read and written, and KSC scripts, which are read only. Loaders build their
 * result apart and hand it over only once everything has been accepted, so a failed load leaves
 * the caller's document as it was. The stored line and word counts are held to what the vectors
 * really contain before they are used for indexing. Line times stand on the document's own clock,
 * and Offset is added wherever they meet playing time, as when clipping, appending or choosing the
 * rows to show.
 */
#include "media/KaraokeLyrics.h"

#include "media/LrcLyrics.h"
#include "platform/TextCodec.h"
#include "media/TextFiles.h"
#include "platform/WriteFailure.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <climits>
#include <limits>
#include <cstddef>
#include <cstring>

namespace {

// Written to every header and compared for equality on reading, so changing it makes files written
// before unreadable.
constexpr std::uint16_t KLOKVersion = 0x0100;

// A null errorText means the caller wants only the result; SaveKLOKToStreamOver relies on this for
// its trial read.
void SetError(QString* errorText, const QString& text)
{
    if (errorText)
        *errorText = text;
}

// Sums of times are formed in 64 bits and saturate here instead of wrapping: 2147483647 + 10000
// stays 2147483647.
std::int32_t ClampInt32(std::int64_t value)
{
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, INT_MIN, INT_MAX));
}

// LineCount and Lines are separate fields that can disagree. The smaller one counts and a negative
// count is 0: LineCount 5 with three entries gives 3.
int UsedLines(const TqzKLOKRcd& rcd)
{
    return std::clamp(rcd.LineCount, 0, static_cast<int>(rcd.Lines.size()));
}

// The same rule as UsedLines, for the words of one line.
int UsedWords(const TqzKLOKLineRcd& line)
{
    return std::clamp(line.WordCount, 0, static_cast<int>(line.Words.size()));
}

// Copies the record's memory as it stands, so T must be trivially copyable, and its layout and
// byte order become those of the file.
template <typename T>
void Append(QByteArray& out, const T& record)
{
    out.append(reinterpret_cast<const char*>(&record), static_cast<qsizetype>(sizeof(T)));
}

// Reads from a byte block, refusing anything that would run past its end.
class ByteReader {
public:
    // Holds a reference and no copy, so the byte array must outlive the reader.
    explicit ByteReader(const QByteArray& bytes) : data(bytes) {}

    qsizetype Remaining() const { return data.size() - pos; }
    qsizetype Position() const { return pos; }

    template <typename T>
    bool Read(T& record)
    {
        // A refused read changes neither the record nor the position.
        if (Remaining() < static_cast<qsizetype>(sizeof(T)))
            return false;
        // Records follow texts of varying length and may start at any address, which is why they
        // are copied out and not read through a cast pointer.
        std::memcpy(&record, data.constData() + pos, sizeof(T));
        pos += static_cast<qsizetype>(sizeof(T));
        return true;
    }

    // The length counts encoded bytes, not characters; the decoded text can be shorter.
    bool ReadText(int length, QString& text)
    {
        if (length < 0 || Remaining() < length)
            return false;
        text = DecodeLocal(data.constData() + pos, length);
        pos += length;
        return true;
    }

private:
    const QByteArray& data;
    qsizetype pos = 0;
};

// ---- KSC --------------------------------------------------------------------

bool AllDigits(const QString& text, qsizetype from, qsizetype length, std::int64_t& value)
{
    if (length <= 0 || from + length > text.size())
        return false;
    // The value is built up during the scan, so after a false result it may hold only the digits
    // before the bad one and must not be used.
    value = 0;
    for (qsizetype i = from; i < from + length; ++i) {
        const QChar c = text[i];
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
        // Saturating at every step keeps a digit run of any length from overflowing.
        value = std::min<std::int64_t>(value * 10 + (c.unicode() - '0'), INT_MAX);
    }
    return true;
}

// A KSC time field, read strictly: when a digit is missing where one belongs,
// the time stays as it was.
void ReadKscTime(const QString& field, std::int32_t& time)
{
    const qsizetype n = field.size();
    std::int64_t a = 0, b = 0, c = 0;
    auto at = [&](qsizetype i, char ch) { return i < n && field[i] == QLatin1Char(ch); };
    // The digits after the point are a fraction of a second, as in an LRC time.
    if (at(2, ':') && at(5, '.')) {  // mm:ss.fff
        // Here c only proves that the rest is digits. The fraction is taken from the text, since
        // ".5" and ".05" would both give c = 5. With a fraction of 500 ms, "03:25.500" becomes
        // 180000 + 25000 + 500 = 205500.
        if (AllDigits(field, 0, 2, a) && AllDigits(field, 3, 2, b) && AllDigits(field, 6, n - 6, c))
            time = ClampInt32(a * 60000 + b * 1000 + LrcFractionMs(field, 6));
    } else if (at(2, ':') && n == 8) {  // hh:mm:ss
        // "01:02:03" becomes 3600000 + 120000 + 3000 = 3723000.
        if (AllDigits(field, 0, 2, a) && AllDigits(field, 3, 2, b) && AllDigits(field, 6, 2, c))
            time = ClampInt32(a * 3600000 + b * 60000 + c * 1000);
    } else if (at(2, ':') && n == 5) {  // mm:ss
        // The parts are not limited to 59: "00:75" is taken as 75000.
        if (AllDigits(field, 0, 2, a) && AllDigits(field, 3, 2, b))
            time = ClampInt32(a * 60000 + b * 1000);
    } else if (at(3, ':') && at(6, '.')) {  // mmm:ss.fff
        // Three-digit minutes shift every later position by one: "100:00.000" becomes 6000000.
        if (AllDigits(field, 0, 3, a) && AllDigits(field, 4, 2, b) && AllDigits(field, 7, n - 7, c))
            time = ClampInt32(a * 60000 + b * 1000 + LrcFractionMs(field, 7));
    }
}

// Takes at most one quote from each end, and each end is judged by itself, so a field with a quote
// on one side only loses it too.
QString Unquote(QString field)
{
    if (field.startsWith(QLatin1Char('\'')))
        field.remove(0, 1);
    if (field.endsWith(QLatin1Char('\'')))
        field.chop(1);
    return field;
}

// The next comma-separated field of args, trimmed; args continues after the
// comma. False when there is no comma or the field is empty.
bool NextField(QString& args, QString& field)
{
    // The last field has no comma after it and is never returned; args then stays untouched, and
    // ParseKscLine takes that remainder as the list of durations.
    const qsizetype comma = args.indexOf(QLatin1Char(','));
    if (comma < 0)
        return false;
    field = args.left(comma).trimmed();
    // args has already moved on when an empty field makes the result false.
    args = args.mid(comma + 1);
    return !field.isEmpty();
}

// A duration: the leading integer (sign allowed), held to 0..65,000.
std::uint16_t ReadDuration(const QString& text)
{
    // Reading stops at the first character that is not a digit: "350ms" gives 350, "-20" gives 0,
    // and a text without leading digits gives 0.
    const QString t = text.trimmed();
    qsizetype i = 0;
    bool negative = false;
    if (i < t.size() && (t[i] == QLatin1Char('-') || t[i] == QLatin1Char('+'))) {
        negative = t[i] == QLatin1Char('-');
        ++i;
    }
    std::int64_t value = 0;
    while (i < t.size() && t[i] >= QLatin1Char('0') && t[i] <= QLatin1Char('9')) {
        // The limit fits the 16-bit result. Once it is reached further digits change nothing, as
        // 65000 x 10 is cut back to 65000.
        value = std::min<std::int64_t>(value * 10 + (t[i].unicode() - '0'), 65000);
        ++i;
    }
    if (negative)
        return 0;
    return static_cast<std::uint16_t>(value);
}

// "[...]" groups several characters into one word; every other character is a
// word by itself.
void AddKscWords(const QString& lyric, TqzKLOKLineRcd& line)
{
    // "[ab]c" gives the words "ab" and "c" and the text "abc"; the brackets go into neither. An
    // empty "[]" still adds an empty word, which takes its own place in the list of durations.
    bool inGroup = false;
    QString collected;
    auto emitWord = [&]() {
        // The duration starts at 0; ParseKscLine fills it in once all the words are known.
        line.Words.push_back(TqzKLOKWordRcd{collected, 0});
        line.Text += collected;
        collected.clear();
    };
    for (const QString& ch : SplitKLOKCharacters(lyric)) {
        if (ch == QLatin1String("[")) {
            inGroup = true;
        } else if (ch == QLatin1String("]")) {
            inGroup = false;
            emitWord();
        } else {
            collected += ch;
            if (!inGroup)
                emitWord();
        }
    }
    line.WordCount = static_cast<int>(line.Words.size());
}

} // namespace

// Each character is one word; a character outside the basic plane (a surrogate
// pair) stays whole.
QStringList SplitKLOKCharacters(const QString& text)
{
    QStringList chars;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A surrogate without its partner falls to the other branch and becomes a word by itself.
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            chars.append(text.mid(i, 2));
            ++i;
        } else {
            chars.append(QString(text[i]));
        }
    }
    return chars;
}


// ---- The ".qzklok" file -------------------------------------------------------

bool SaveKLOKToStream(const TqzKLOKRcd& rcd, QByteArray& stream, QString* errorText, bool* textCut)
{
    // Emptied first and filled only at the very end, so after any failure the caller holds an
    // empty stream and not half a file.
    stream.clear();
    if (textCut)
        *textCut = false;
    bool anyCut = false;
    // Every text goes through here because its length is stored in a single byte: KLOKMaxTextBytes
    // must not exceed 255. A text cut to fit is no failure; it is only gathered into textCut.
    auto encode = [&](const QString& text) {
        bool cut = false;
        QByteArray bytes = EncodeLocalCut(text, KLOKMaxTextBytes, &cut);
        anyCut = anyCut || cut;
        return bytes;
    };

    const int lineCount = UsedLines(rcd);
    // Checked before the count is narrowed to the header's 16 bits.
    if (lineCount > KLOKMaxLines) {
        SetError(errorText, QStringLiteral("The lyrics have %1 lines; a karaoke lyrics file holds at most %2")
                                .arg(lineCount).arg(KLOKMaxLines));
        return false;
    }

    QByteArray out;
    const QByteArray title = encode(rcd.Title);
    const QByteArray artist = encode(rcd.Artist);
    const QByteArray album = encode(rcd.Album);
    // Value-initialised, so a field not assigned below goes out as zero and not as stray memory.
    TqzKLOKFileHeader header{};
    std::memcpy(header.Magic, "KLOK", 4);
    header.Version = KLOKVersion;
    header.TitleLength = static_cast<std::uint8_t>(title.size());
    header.ArtistLength = static_cast<std::uint8_t>(artist.size());
    header.Mode = rcd.Mode;
    header.AlbumLength = static_cast<std::uint8_t>(album.size());
    header.Offset = rcd.Offset;
    header.LineCount = static_cast<std::uint16_t>(lineCount);
    Append(out, header);
    // The texts follow the header with nothing between them. ReadKLOK parts them by the header's
    // lengths, so both must keep the order title, artist, album.
    out.append(title);
    out.append(artist);
    out.append(album);

    // Lines go out in ascending begin time.
    std::vector<int> order(static_cast<size_t>(lineCount));
    for (int i = 0; i < lineCount; ++i)
        order[static_cast<size_t>(i)] = i;
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        return rcd.Lines[static_cast<size_t>(a)].BeginTime < rcd.Lines[static_cast<size_t>(b)].BeginTime;
    });

    for (const int index : order) {
        const TqzKLOKLineRcd& line = rcd.Lines[static_cast<size_t>(index)];
        const int wordCount = UsedWords(line);
        if (wordCount > KLOKMaxWords) {
            // The message gives the line's place in the document, not its place in the sorted
            // output.
            SetError(errorText, QStringLiteral("Line %1 has %2 words; a karaoke line holds at most %3")
                                    .arg(index + 1).arg(wordCount).arg(KLOKMaxWords));
            return false;
        }
        // The words are gathered first because the line record in front of them has to state their
        // total size.
        QByteArray words;
        for (int k = 0; k < wordCount; ++k) {
            const TqzKLOKWordRcd& word = line.Words[static_cast<size_t>(k)];
            const QByteArray text = encode(word.Text);
            TqzKLOKFileWord record{};
            record.TextLength = static_cast<std::uint8_t>(text.size());
            record.Duration = word.Duration;
            Append(words, record);
            words.append(text);
        }
        // WordBytes has 16 bits; a larger sum would be stored as a wrong, smaller number.
        if (words.size() > 0xFFFF) {
            SetError(errorText, QStringLiteral("The words of line %1 are too long for a karaoke lyrics file")
                                    .arg(index + 1));
            return false;
        }
        TqzKLOKFileLine record{};
        record.Singer = line.Singer;
        record.BeginTime = line.BeginTime;
        record.EndTime = line.EndTime;
        record.WordCount = static_cast<std::uint8_t>(wordCount);
        record.WordBytes = static_cast<std::uint16_t>(words.size());
        Append(out, record);
        out.append(words);
    }

    stream = out;
    if (textCut)
        *textCut = anyCut;
    return true;
}

namespace {

bool SaveKLOKBytes(const QByteArray& bytes, const QString& fileName, QString* errorText)
{
    QString error;
    if (!SaveWholeFile(fileName, bytes, error)) {
        SetError(errorText, error);
        return false;
    }
    return true;
}

} // namespace

// Nothing is written to disk when encoding fails. textCut is set by the encoding step, so it is
// valid even if writing the file then fails.
bool SaveKLOKFile(const TqzKLOKRcd& rcd, const QString& fileName, QString* errorText, bool* textCut)
{
    QByteArray bytes;
    return SaveKLOKToStream(rcd, bytes, errorText, textCut) && SaveKLOKBytes(bytes, fileName, errorText);
}

namespace {

// Where the numbers of a karaoke file stand: each line record, and the word
// records after it.
struct TKLOKPlaces {
    // Byte offsets from the start of the file: Lines[i] is the record of line i, Words[i][k] the
    // record of its word k. ReadKLOK fills both in file order.
    std::vector<qsizetype> Lines;
    std::vector<std::vector<qsizetype>> Words;
};

// Reads a karaoke file, noting where its records stand when places is given.
bool ReadKLOK(TqzKLOKRcd& rcd, const QByteArray& stream, QString* errorText, TKLOKPlaces* places)
{
    const QString truncated = QStringLiteral("The karaoke lyrics file is truncated or damaged");
    ByteReader reader(stream);
    TqzKLOKFileHeader header{};
    // The order of the tests matters: magic and version mean something only once the whole header
    // has been read.
    if (!reader.Read(header) || std::memcmp(header.Magic, "KLOK", 4) != 0 || header.Version != KLOKVersion) {
        SetError(errorText, QStringLiteral("Not a karaoke lyrics file"));
        return false;
    }
    TqzKLOKRcd result;
    if (!reader.ReadText(header.TitleLength, result.Title) || !reader.ReadText(header.ArtistLength, result.Artist) ||
        !reader.ReadText(header.AlbumLength, result.Album)) {
        SetError(errorText, truncated);
        return false;
    }
    result.Mode = header.Mode;
    result.Offset = header.Offset;
    // Every line takes at least its header: a count that the data cannot hold
    // is refused before anything is sized by it.
    if (reader.Remaining() / qsizetype(sizeof(TqzKLOKFileLine)) < header.LineCount) {
        SetError(errorText, truncated);
        return false;
    }
    // The count and the vector are set together, so for a loaded document they agree.
    result.LineCount = header.LineCount;
    result.Lines.resize(header.LineCount);
    for (TqzKLOKLineRcd& line : result.Lines) {
        if (places) {
            // Noted before the record is read, since reading moves the position past it.
            places->Lines.push_back(reader.Position());
            places->Words.emplace_back();
        }
        TqzKLOKFileLine record{};
        // The word count is held against the remaining bytes before the vector is sized by it, as
        // with the lines above. The words are then walked by their own text lengths; WordBytes
        // serves only this check.
        if (!reader.Read(record) || reader.Remaining() < record.WordBytes ||
            reader.Remaining() / qsizetype(sizeof(TqzKLOKFileWord)) < record.WordCount) {
            SetError(errorText, truncated);
            return false;
        }
        line.Singer = record.Singer;
        line.BeginTime = record.BeginTime;
        line.EndTime = record.EndTime;
        line.WordCount = record.WordCount;
        line.Words.resize(record.WordCount);
        for (TqzKLOKWordRcd& word : line.Words) {
            if (places)
                places->Words.back().push_back(reader.Position());
            TqzKLOKFileWord wordRecord{};
            if (!reader.Read(wordRecord) || !reader.ReadText(wordRecord.TextLength, word.Text)) {
                SetError(errorText, truncated);
                return false;
            }
            word.Duration = wordRecord.Duration;
            // The file does not store the line's text; it is the words joined in order.
            line.Text += word.Text;
        }
    }
    // The only place that touches the caller's document, reached when every record has been read.
    rcd = std::move(result);
    return true;
}

} // namespace

bool LoadKLOKFromStream(TqzKLOKRcd& rcd, const QByteArray& stream, QString* errorText)
{
    return ReadKLOK(rcd, stream, errorText, nullptr);
}

namespace {

// Callers name T explicitly so that exactly the width of the record's field is overwritten; a
// wider type would run into the next field. The place must lie inside the array, as nothing is
// checked here.
template <typename T>
void Put(QByteArray& bytes, qsizetype at, T value)
{
    std::memcpy(bytes.data() + at, &value, sizeof(T));
}

// The same texts, lines and words.
bool SameKLOKShape(const TqzKLOKRcd& a, const TqzKLOKRcd& b)
{
    // Mode, offset, singers, times and durations are left out on purpose: they have fixed widths
    // and can be overwritten in place, while a changed text or count would move all that follows.
    if (a.Title != b.Title || a.Artist != b.Artist || a.Album != b.Album || UsedLines(a) != UsedLines(b))
        return false;
    for (int i = 0; i < UsedLines(a); ++i) {
        const TqzKLOKLineRcd& x = a.Lines[static_cast<size_t>(i)];
        const TqzKLOKLineRcd& y = b.Lines[static_cast<size_t>(i)];
        if (UsedWords(x) != UsedWords(y))
            return false;
        for (int k = 0; k < UsedWords(x); ++k)
            if (x.Words[static_cast<size_t>(k)].Text != y.Words[static_cast<size_t>(k)].Text)
                return false;
    }
    return true;
}

} // namespace

// Changes only the numbers inside a copy of the original bytes when texts and counts are the same,
// so the encoded texts, and bytes after the last line, stay exactly as they were. In every other
// case the file is written anew by SaveKLOKToStream.
bool SaveKLOKToStreamOver(const TqzKLOKRcd& rcd, const QByteArray& original, QByteArray& stream, QString* errorText)
{
    TqzKLOKRcd was;
    TKLOKPlaces places;
    // A failed read is no error here, only a reason to write anew, so no error text is asked for.
    // The comparison runs only after a successful read.
    bool keep = ReadKLOK(was, original, nullptr, &places) && SameKLOKShape(was, rcd);
    // Lines whose begin times change stay in ascending order, as the writer
    // puts them.
    bool moved = false;
    bool ordered = true;
    for (int i = 0; keep && i < UsedLines(rcd); ++i) {
        // An original that was out of order is still patched as long as no begin time changed.
        // Changing begin times 100, 300 to 400, 300 sets moved and clears ordered, and the full
        // writer then sorts the lines.
        moved = moved || rcd.Lines[static_cast<size_t>(i)].BeginTime != was.Lines[static_cast<size_t>(i)].BeginTime;
        ordered = ordered && (i == 0 || rcd.Lines[static_cast<size_t>(i) - 1].BeginTime <= rcd.Lines[static_cast<size_t>(i)].BeginTime);
    }
    if (!keep || (moved && !ordered))
        return SaveKLOKToStream(rcd, stream, errorText);
    // The two arrays share their data until the first Put; its call of data() detaches the copy,
    // so original is not altered.
    QByteArray bytes = original;
    Put<std::uint8_t>(bytes, offsetof(TqzKLOKFileHeader, Mode), rcd.Mode);
    Put<std::int32_t>(bytes, offsetof(TqzKLOKFileHeader, Offset), rcd.Offset);
    for (int i = 0; i < UsedLines(rcd); ++i) {
        const TqzKLOKLineRcd& line = rcd.Lines[static_cast<size_t>(i)];
        // The places belong to the original file, but SameKLOKShape has shown equal line and word
        // counts, so the same indices fit both.
        const qsizetype at = places.Lines[static_cast<size_t>(i)];
        Put<std::uint8_t>(bytes, at + offsetof(TqzKLOKFileLine, Singer), line.Singer);
        Put<std::int32_t>(bytes, at + offsetof(TqzKLOKFileLine, BeginTime), line.BeginTime);
        Put<std::int32_t>(bytes, at + offsetof(TqzKLOKFileLine, EndTime), line.EndTime);
        for (int k = 0; k < UsedWords(line); ++k)
            Put<std::uint16_t>(bytes, places.Words[static_cast<size_t>(i)][static_cast<size_t>(k)] + offsetof(TqzKLOKFileWord, Duration),
                               line.Words[static_cast<size_t>(k)].Duration);
    }
    stream = bytes;
    return true;
}

bool SaveKLOKFileOver(const TqzKLOKRcd& rcd, const QByteArray& original, const QString& fileName, QString* errorText)
{
    QByteArray bytes;
    return SaveKLOKToStreamOver(rcd, original, bytes, errorText) && SaveKLOKBytes(bytes, fileName, errorText);
}

// fileBytes is filled only after a successful load. Kept by the caller, it can serve as the
// original of SaveKLOKFileOver.
bool LoadKLOKFile(TqzKLOKRcd& rcd, const QString& fileName, QString* errorText, QByteArray* fileBytes)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        SetError(errorText, QStringLiteral("Cannot open the file \"%1\": %2").arg(fileName, file.errorString()));
        return false;
    }
    const QByteArray bytes = file.readAll();
    // readAll returns whatever it got before an error, so without this test a partly read file
    // would go on to the parser.
    if (file.error() != QFileDevice::NoError) {
        SetError(errorText, QStringLiteral("Cannot read the file \"%1\": %2").arg(fileName, file.errorString()));
        return false;
    }
    if (!LoadKLOKFromStream(rcd, bytes, errorText))
        return false;
    if (fileBytes)
        *fileBytes = bytes;
    return true;
}

// ---- KSC import -----------------------------------------------------------------

bool ParseKscLine(TqzKLOKLineRcd& line, const QString& text)
{
    // Takes the arguments between the brackets: begin, end, lyric, durations. For
    // ('00:01.000','00:03.000','[ab]c','500,700') the words are "ab" with 500 and "c" with 700.
    // Any false result leaves line unchanged.
    const qsizetype open = text.indexOf(QLatin1Char('('));
    qsizetype close = text.indexOf(QLatin1Char(')'));
    // A singer mark such as "(Male:)" inside the text closes with ":)".
    if (close > 0 && text[close - 1] == QLatin1Char(':'))
        close = text.indexOf(QLatin1Char(')'), close + 1);
    if (open < 0 || close < 0 || close < open)
        return false;
    QString args = text.mid(open + 1, close - open - 1).trimmed();
    if (args.isEmpty())
        return false;

    // Starts from the caller's line, so the singer it set is carried over, and so is a begin or
    // end time that ReadKscTime cannot read.
    TqzKLOKLineRcd result = line;
    QString field;
    if (!NextField(args, field))
        return false;
    ReadKscTime(Unquote(field), result.BeginTime);
    if (!NextField(args, field))
        return false;
    ReadKscTime(Unquote(field), result.EndTime);
    if (!NextField(args, field))
        return false;
    QString lyric = Unquote(field);
    // Drops a singer mark with all before it: "(Male:)abc" becomes "abc". LoadKscFile has to look
    // for the mark in the raw line for this reason.
    const qsizetype mark = lyric.indexOf(QLatin1Char(')'));
    if (mark >= 0)
        lyric = lyric.mid(mark + 1);
    if (lyric.isEmpty())
        return false;

    result.WordCount = 0;
    result.Words.clear();
    result.Text.clear();
    AddKscWords(lyric, result);
    if (result.WordCount > KLOKMaxWords)
        return false;

    // The remainder still contains its commas, as one quoted list; it is split only after the
    // quotes are off.
    const QString durations = Unquote(args.trimmed());
    if (durations.isEmpty())
        return false;
    const QStringList numbers = durations.split(QLatin1Char(','));
    // Surplus numbers are ignored, and words beyond the end of the list keep duration 0.
    for (qsizetype k = 0; k < numbers.size() && k < result.WordCount; ++k)
        result.Words[static_cast<size_t>(k)].Duration = ReadDuration(numbers[k]);

    line = std::move(result);
    return true;
}

bool LoadKscFile(TqzKLOKRcd& rcd, const QString& fileName, QString* errorText)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        SetError(errorText, QStringLiteral("Cannot open the file \"%1\": %2").arg(fileName, file.errorString()));
        return false;
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        SetError(errorText, QStringLiteral("Cannot read the file \"%1\": %2").arg(fileName, file.errorString()));
        return false;
    }
    // An empty reason means the bytes count as text; anything else is passed on as the error.
    const QString notText = NotTextReason(bytes);
    if (!notText.isEmpty()) {
        SetError(errorText, QStringLiteral("Cannot read the file \"%1\": %2").arg(fileName, notText));
        return false;
    }
    TqzStringList lines;
    lines.SetText(ReadableText(DecodeLocal(bytes)));
    const QString whole = lines.Text();
    const QString lowerWhole = whole.toLower();

    TqzKLOKRcd result;
    // The file name stands in as title until a ".songname" line replaces it.
    result.Title = QFileInfo(fileName).completeBaseName();
    if (lowerWhole.contains(QLatin1String("setcolor(wcolor)")) || lowerWhole.contains(QLatin1String("setcolor(tcolor)")) ||
        whole.contains(QStringLiteral("(女:)")))
        result.Mode = 2;

    // Without an equals sign indexOf gives -1, and the whole line is returned trimmed.
    auto afterEquals = [](const QString& line) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        return line.mid(eq + 1).trimmed();
    };
    std::uint8_t singer = 0;
    // The first matching command decides what a line is. The singer carries over from line to line
    // until a colour command or a mark in an added line changes it.
    for (const QString& line : lines) {
        const QString lower = line.toLower();
        if (lower.contains(QLatin1String(".timeoffset"))) {
            const QString value = afterEquals(line);
            qsizetype i = 0;
            bool negative = false;
            if (i < value.size() && (value[i] == QLatin1Char('-') || value[i] == QLatin1Char('+'))) {
                negative = value[i] == QLatin1Char('-');
                ++i;
            }
            std::int64_t offset = 0;
            while (i < value.size() && value[i] >= QLatin1Char('0') && value[i] <= QLatin1Char('9')) {
                // The limit is one above INT_MAX so that -2147483648 can still be reached; the
                // same digits without a minus are clamped to 2147483647.
                offset = std::min<std::int64_t>(offset * 10 + (value[i].unicode() - '0'), std::int64_t(INT_MAX) + 1);
                ++i;
            }
            result.Offset = ClampInt32(negative ? -offset : offset);
        } else if (lower.contains(QLatin1String(".songname"))) {
            result.Title = afterEquals(line);
        } else if (lower.contains(QLatin1String(".setcolor(mcolor)"))) {
            singer = 0;
        } else if (lower.contains(QLatin1String(".setcolor(wcolor)"))) {
            singer = 1;
        } else if (lower.contains(QLatin1String(".setcolor(tcolor)"))) {
            singer = 2;
        } else if (lower.contains(QLatin1String(".add"))) {
            // A mark in the line overrides the last colour command, for this line and for those
            // after it.
            if (line.contains(QLatin1String("(Male:)")))
                singer = 0;
            else if (line.contains(QLatin1String("(Female:)")))
                singer = 1;
            else if (line.contains(QLatin1String("(Chorus:)")))
                singer = 2;
            TqzKLOKLineRcd fresh;
            fresh.Singer = singer;
            // A line that does not parse is passed over and the rest of the script is still
            // loaded.
            if (!ParseKscLine(fresh, line))
                continue;
            if (result.LineCount >= KLOKMaxLines) {
                SetError(errorText, QStringLiteral("The script has more than %1 lines").arg(KLOKMaxLines));
                return false;
            }
            result.Lines.push_back(std::move(fresh));
            ++result.LineCount;
        }
    }
    rcd = std::move(result);
    return true;
}

// ---- LRC conversion and list operations ----------------------------------------

QStringList KLOKAsLrcLines(const TqzKLOKRcd& rcd)
{
    // LRC has one time per line here, so end times, word durations and singers are not carried
    // over. Offset goes out as a tag and is not added to the times.
    QStringList lines{QStringLiteral("[ar:%1]").arg(rcd.Artist), QStringLiteral("[ti:%1]").arg(rcd.Title),
                      QStringLiteral("[offset:%1]").arg(rcd.Offset)};
    const int count = UsedLines(rcd);
    for (int i = 0; i < count; ++i) {
        const TqzKLOKLineRcd& line = rcd.Lines[static_cast<size_t>(i)];
        // An LRC time cannot be negative; such a line shows from the start.
        const auto time = static_cast<std::uint32_t>(std::max(line.BeginTime, 0));
        lines.append(QStringLiteral("[%1]%2").arg(LrcTimeToStr(time), line.Text));
    }
    return lines;
}

bool SaveKLOKAsLrc(const TqzKLOKRcd& rcd, const QString& fileName, QString* errorText)
{
    TqzStringList lines;
    lines.append(KLOKAsLrcLines(rcd));
    if (!lines.SaveToFile(fileName)) {
        SetError(errorText, lines.ErrorText);
        return false;
    }
    return true;
}

// Returns the number of words, 0 for an empty text, or -1 when there are too many, in which case
// line is untouched. On success all durations are 0, ready for SpreadLineTimeOverWords.
int SplitKLOKWords(const QString& text, TqzKLOKLineRcd& line)
{
    const QStringList chars = SplitKLOKCharacters(text);
    if (chars.size() > KLOKMaxWords)
        return -1;
    line.Words.clear();
    for (const QString& ch : chars)
        line.Words.push_back(TqzKLOKWordRcd{ch, 0});
    line.WordCount = static_cast<int>(line.Words.size());
    line.Text = text;
    return line.WordCount;
}

void SpreadLineTimeOverWords(TqzKLOKLineRcd& line)
{
    const int count = std::clamp(line.WordCount, 0, static_cast<int>(line.Words.size()));
    if (count == 0)
        return;
    // A single duration already set means the line has been timed, and nothing is overwritten.
    for (int k = 0; k < count; ++k)
        if (line.Words[static_cast<size_t>(k)].Duration != 0)
            return;
    const std::int64_t span = std::int64_t(line.EndTime) - line.BeginTime;
    if (span <= 0)
        return;
    const std::int64_t share = span / count;
    const std::int64_t left = span % count;
    for (int k = 0; k < count; ++k) {
        // The remainder goes one millisecond each to the first words, so the shares add up to the
        // span: 1000 ms over 3 words gives 334, 333, 333.
        const std::int64_t ms = share + (k < left ? 1 : 0);
        // A share above 65535 is held there, and the words then end before the line does.
        line.Words[static_cast<size_t>(k)].Duration =
            static_cast<std::uint16_t>(std::min<std::int64_t>(ms, std::numeric_limits<std::uint16_t>::max()));
    }
}

bool LrcFileToKLOK(TqzKLOKRcd& rcd, const QString& fileName, QString* errorText)
{
    TLRCList lrc;
    if (!ReadLrcFile(fileName, lrc)) {
        SetError(errorText, QStringLiteral("Cannot read the lyrics file \"%1\"").arg(fileName));
        return false;
    }
    const int count = std::clamp(lrc.Count, 0, static_cast<int>(lrc.Items.size()));
    if (count > KLOKMaxLines) {
        SetError(errorText, QStringLiteral("The lyrics have %1 lines; karaoke lyrics hold at most %2")
                                .arg(count).arg(KLOKMaxLines));
        return false;
    }
    std::vector<TqzKLOKLineRcd> lines(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        const TLRCRcd& entry = lrc.Items[static_cast<size_t>(i)];
        TqzKLOKLineRcd& line = lines[static_cast<size_t>(i)];
        line.Singer = 0;
        line.BeginTime = ClampInt32(entry.Time);
        // An LRC entry has no end, so a line lasts until the next one begins, and the last gets
        // ten seconds: entries at 1000 and 4000 give 1000 to 4000 and 4000 to 14000.
        line.EndTime = i + 1 < count ? ClampInt32(lrc.Items[static_cast<size_t>(i) + 1].Time)
                                     : ClampInt32(std::int64_t(line.BeginTime) + 10000);
        if (SplitKLOKWords(entry.Text, line) < 0) {
            SetError(errorText, QStringLiteral("Line %1 of the lyrics has more than %2 characters")
                                    .arg(i + 1).arg(KLOKMaxWords));
            return false;
        }
    }
    // Assigned only now, after every line has been split without an error.
    rcd.Title = lrc.ti;
    rcd.Artist = lrc.ar;
    rcd.Mode = 0;
    rcd.Offset = lrc.Offset;
    rcd.LineCount = count;
    rcd.Lines = std::move(lines);
    return true;
}

void ClipKLOK(TqzKLOKRcd& rcd, int startMs, int endMs)
{
    const int count = UsedLines(rcd);
    std::vector<TqzKLOKLineRcd> kept;
    for (int i = 0; i < count; ++i) {
        const TqzKLOKLineRcd& line = rcd.Lines[static_cast<size_t>(i)];
        // Only lines lying wholly inside the range, in playing time, are kept; one that crosses
        // either edge is dropped, not shortened.
        if (std::int64_t(line.BeginTime) + rcd.Offset >= startMs && std::int64_t(line.EndTime) + rcd.Offset <= endMs)
            kept.push_back(line);
    }
    rcd.Lines = std::move(kept);
    rcd.LineCount = static_cast<int>(rcd.Lines.size());
    // Moves the start of the range to time 0 without touching the lines. With Offset 0 and a range
    // from 10000, a line beginning at 12000 keeps that number and plays at 2000.
    rcd.Offset = ClampInt32(std::int64_t(rcd.Offset) - startMs);
}

void AppendKLOK(TqzKLOKRcd& dest, const TqzKLOKRcd& src)
{
    // Line ends are tidied on a copy: the caller's document stays as it was.
    const int srcCount = UsedLines(src);
    std::vector<TqzKLOKLineRcd> lines(src.Lines.begin(), src.Lines.begin() + srcCount);
    for (int i = 0; i < srcCount; ++i) {
        TqzKLOKLineRcd& line = lines[static_cast<size_t>(i)];
        const TqzKLOKLineRcd* next = i + 1 < srcCount ? &lines[static_cast<size_t>(i) + 1] : nullptr;
        // Shortening to the next line makes sense only if that line begins later; with equal or
        // unsorted begin times it could put the end before the begin.
        const bool nextLater = next && next->BeginTime > line.BeginTime;
        // An end up to 3 seconds into the next line is left alone. With the next line at 5000, an
        // end of 9000 passes 8000 and is pulled back to 6000.
        if (nextLater && std::int64_t(line.EndTime) > std::int64_t(next->BeginTime) + 3000)
            line.EndTime = ClampInt32(std::int64_t(next->BeginTime) + 1000);
        // Catches long lines the first rule lets through: 0 to 42000 with the next line at 40000
        // ends at 40000, while a last line from 0 to 50000 ends at 30000.
        if (std::int64_t(line.EndTime) - line.BeginTime > 30000)
            line.EndTime = nextLater ? next->BeginTime : ClampInt32(std::int64_t(line.BeginTime) + 30000);
    }

    // Overlaps are judged against the lines dest had before this call.
    const int destCount = UsedLines(dest);
    // Drops entries beyond the used count; otherwise the appended lines would land behind them,
    // and the new LineCount would bring them back.
    dest.Lines.resize(static_cast<size_t>(destCount));
    // Restates source times against dest's offset with the playing time unchanged. With offsets
    // 500 and 200 the shift is 300: a begin of 1000 becomes 1300, and both play at 1500.
    const std::int64_t shift = std::int64_t(src.Offset) - dest.Offset;
    for (TqzKLOKLineRcd& line : lines) {
        const std::int64_t begin = std::int64_t(line.BeginTime) + src.Offset;
        const std::int64_t end = std::int64_t(line.EndTime) + src.Offset;
        bool overlaps = false;
        for (int d = 0; d < destCount && !overlaps; ++d) {
            const TqzKLOKLineRcd& other = dest.Lines[static_cast<size_t>(d)];
            // A source line is left out when its begin or its end falls in this window. For an
            // existing line playing from 10000 to 14000 the window is 8000 to 13000, so a line
            // from 13500 to 16000 is still taken.
            const std::int64_t low = std::int64_t(other.BeginTime) + dest.Offset - 2000;
            const std::int64_t high = std::int64_t(other.EndTime) + dest.Offset - 1000;
            overlaps = (begin >= low && begin <= high) || (end >= low && end <= high);
        }
        if (overlaps)
            continue;
        line.BeginTime = ClampInt32(line.BeginTime + shift);
        line.EndTime = ClampInt32(line.EndTime + shift);
        // One appended line with a singer other than 0 is enough to turn the whole document to
        // mode 2.
        if (line.Singer != 0)
            dest.Mode = 2;
        // Appended in source order behind the old lines; no sorting by time is done here.
        dest.Lines.push_back(std::move(line));
    }
    dest.LineCount = static_cast<int>(dest.Lines.size());
}

// Chooses the lines shown at playing time t: even indices belong to row1, odd ones to row2, and -1
// is an empty row. previous1 and previous2 must be -1 or indices of this document, since a row
// taken from them is used to look up its neighbours.
void PlaceKaraokeRows(const TqzKLOKRcd& lyrics, std::int64_t t, int rows, int previous1, int previous2, int& row1,
                      int& row2)
{
    const std::int64_t o = lyrics.Offset;
    row1 = -1;
    row2 = -1;
    const int lines = std::clamp(lyrics.LineCount, 0, static_cast<int>(lyrics.Lines.size()));
    // Begin and end in playing time, in 64 bits so that adding the offset cannot overflow.
    auto begin = [&](int i) { return std::int64_t(lyrics.Lines[static_cast<std::size_t>(i)].BeginTime) + o; };
    auto end = [&](int i) { return std::int64_t(lyrics.Lines[static_cast<std::size_t>(i)].EndTime) + o; };

    bool found = false;
    for (int i = 0; i < lines; ++i) {
        // When lines overlap, the one with the lowest index wins.
        if (begin(i) <= t && t <= end(i)) {
            (i % 2 == 0 ? row1 : row2) = i;
            found = true;
            break;
        }
    }
    if (!found) {
        for (int i = 0; i < lines; ++i) {
            // Reached only when no line is being sung; a line then shows from 2 seconds before its
            // begin to 2 seconds after its end.
            if (begin(i) - 2000 <= t && t <= end(i) + 2000) {
                // A row never goes back to an earlier line.
                (i % 2 == 0 ? row1 : row2) = std::max(i, i % 2 == 0 ? previous1 : previous2);
                found = true;
                break;
            }
        }
    }
    if (rows >= 2) {
        if (!found)
            return;
        if (row1 < 0 && row2 >= 0) {
            const int j = row2;
            if (j - 1 >= 0 && t - end(j - 1) <= 2000)
                row1 = j - 1;
            if (j + 1 < lines && begin(j + 1) - t <= 2000)
                row1 = j + 1;
        } else if (row1 >= 0) {
            // The same choice for the lower row, with 3 seconds allowed on either side instead of
            // 2.
            const int i = row1;
            if (i - 1 >= 0 && t - end(i - 1) <= 3000)
                row2 = i - 1;
            if (i + 1 < lines && begin(i + 1) - t <= 3000)
                row2 = i + 1;
        }
    } else if (row1 < 0 && row2 >= 0) {
        // With a single row an odd line has to appear in row1 as well; row2 keeps its index.
        row1 = row2;
    }
}
