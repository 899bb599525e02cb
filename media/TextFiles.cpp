#include "media/TextFiles.h"

#include "media/LrcLyrics.h"
#include "platform/WriteFailure.h"

#include <QFile>

#include <climits>
#include <cstdint>
#include <utility>

namespace {

// Leading decimal digits from position start; 0 when there are none.
std::int64_t LeadingDigits(const QString& text, qsizetype start, bool* any)
{
    std::int64_t value = 0;
    qsizetype i = start;
    while (i < text.size() && text[i] >= QLatin1Char('0') && text[i] <= QLatin1Char('9')) {
        value = value * 10 + (text[i].unicode() - '0');
        if (value > INT_MAX)
            value = std::int64_t(INT_MAX) + 1;  // held just above the limit
        ++i;
    }
    if (any)
        *any = i > start;
    return value;
}

// The heads of the binary files most often found under a lyrics name: the
// pictures, archives, documents and sounds a user keeps beside music.
struct TBinaryHead {
    const char* Kind;
    const char* Bytes;
    int Size;
};
constexpr TBinaryHead BinaryHeads[] = {
    {"a PNG picture", "\x89PNG\r\n\x1A\n", 8},
    {"a JPEG picture", "\xFF\xD8\xFF", 3},
    {"a GIF picture", "GIF87a", 6},
    {"a GIF picture", "GIF89a", 6},
    {"a TIFF picture", "II*\0", 4},
    {"a TIFF picture", "MM\0*", 4},
    {"a ZIP archive", "PK\x03\x04", 4},
    {"a gzip archive", "\x1F\x8B\x08", 3},
    {"a 7z archive", "7z\xBC\xAF\x27\x1C", 6},
    {"a RAR archive", "Rar!\x1A\x07", 6},
    {"a PDF document", "%PDF-", 5},
    {"an MP3 sound (its ID3 tag)", "ID3\x02", 4},
    {"an MP3 sound (its ID3 tag)", "ID3\x03", 4},
    {"an MP3 sound (its ID3 tag)", "ID3\x04", 4},
    {"an MP3 sound", "\xFF\xFB", 2},
    {"an MP3 sound", "\xFF\xFA", 2},
    {"an MP3 sound", "\xFF\xF3", 2},
    {"an MP3 sound", "\xFF\xF2", 2},
    {"an Ogg sound", "OggS", 4},
    {"a FLAC sound", "fLaC", 4},
};

// A BMP picture: "BM", its size, reserved bytes that are zero, where its
// pixels start, and the size of a header of one of the known kinds.
bool IsBmp(const QByteArray& bytes)
{
    if (bytes.size() < 18 || !bytes.startsWith("BM") || bytes.mid(6, 4) != QByteArray(4, '\0'))
        return false;
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData()) + 14;
    const std::uint32_t header = p[0] | p[1] << 8 | p[2] << 16 | std::uint32_t(p[3]) << 24;
    for (std::uint32_t known : {12u, 40u, 52u, 56u, 64u, 108u, 124u})
        if (header == known)
            return true;
    return false;
}

// A RIFF file of the kinds kept beside music: a WebP picture, a WAV sound or
// an AVI video ("RIFF", its size, its kind).
QString RiffKind(const QByteArray& bytes)
{
    if (bytes.size() < 12 || !bytes.startsWith("RIFF"))
        return QString();
    const QByteArray kind = bytes.mid(8, 4);
    return kind == "WEBP" ? QStringLiteral("a WebP picture")
           : kind == "WAVE" ? QStringLiteral("a WAV sound")
           : kind == "AVI " ? QStringLiteral("an AVI video")
                            : QString();
}

} // namespace

QString NotTextReason(const QByteArray& bytes)
{
    const TextFileEncoding encoding = TqzStringList::EncodingOf(bytes);
    const qsizetype mark = TextFileMarkSize(encoding);
    const qsizetype unit = TextFileUnitSize(encoding);
    const qsizetype units = (bytes.size() - mark) / unit;
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData()) + mark;
    auto at = [&](qsizetype u) -> char16_t {
        if (unit == 1)
            return p[u];
        return encoding == TextFileEncoding::Utf16LeMark ? char16_t(p[2 * u] | p[2 * u + 1] << 8)
                                                         : char16_t(p[2 * u] << 8 | p[2 * u + 1]);
    };
    // A zero byte never belongs to a character of several bytes in UTF-8 or
    // GB18030, so each is a NUL character of its own. Text ends at its first
    // NUL; zero characters (and end-of-file marks) may pad the end, but text
    // after a NUL is no text file's.
    auto padding = [](char16_t c) { return c == 0 || c == 0x1A; };
    qsizetype end = units;
    while (end > 0 && padding(at(end - 1)))
        --end;
    // A head is a file's only when something follows it: a short text that
    // happens to begin alike and is padded is text.
    const qsizetype textBytes = mark + end * unit;
    for (const TBinaryHead& head : BinaryHeads)
        if (textBytes > head.Size && bytes.startsWith(QByteArray::fromRawData(head.Bytes, head.Size)))
            return QStringLiteral("it is not text (it is %1)").arg(QLatin1String(head.Kind));
    if (IsBmp(bytes))
        return QStringLiteral("it is not text (it is a BMP picture)");
    const QString riff = RiffKind(bytes);
    if (!riff.isEmpty())
        return QStringLiteral("it is not text (it is %1)").arg(riff);
    for (qsizetype u = 0; u < end; ++u)
        if (at(u) == 0)
            return QStringLiteral("it is not text (it holds a NUL character at byte %1, before more text)").arg(mark + u * unit);
    return QString();
}

QString ReadableText(QString text)
{
    const qsizetype nul = text.indexOf(QChar(0));
    if (nul >= 0)
        text.truncate(nul);
    // A vertical tab, a form feed or an information separator (1C-1F) parts
    // the words on either side of it, as a blank does; any other control
    // character stands between no words. A lyric tag is no word: the text
    // after a time tag ("[00:02.00]"), or after the tags a line begins with
    // ("[ti:Song]"), begins at the separator's other side. Any other "]"
    // closes bracketed words ("Chorus [x2]"), parted from the next as before.
    const auto separates = [](char16_t c) { return c == 0x0B || c == 0x0C || (c >= 0x1C && c <= 0x1F); };
    const auto kept = [](char16_t c) { return c >= 0x20 || c == u'\t' || c == u'\r' || c == u'\n'; };
    QString out;
    out.reserve(text.size());
    bool parted = false;
    bool tagEnded = false;    // the last character kept closes a lyric tag
    bool lineOfTags = true;   // the line so far is nothing but "[...]" groups
    qsizetype open = -1;      // in out, the "[" of the group being read
    for (const QChar c : std::as_const(text)) {
        const char16_t u = c.unicode();
        if (!kept(u)) {
            parted = parted || separates(u);
            continue;
        }
        if (parted && !c.isSpace() && !out.isEmpty() && !out.back().isSpace() && !tagEnded) {
            out += QLatin1Char(' ');
            lineOfTags = lineOfTags && open >= 0;
        }
        parted = false;
        tagEnded = false;
        if (u == u'\r' || u == u'\n') {
            lineOfTags = true;
            open = -1;
        } else if (u == u'[') {
            if (open < 0)
                open = out.size();
        } else if (u == u']' && open >= 0) {
            std::uint32_t ms = 0;
            tagEnded = lineOfTags || LrcTimeTag(QStringView(out).mid(open + 1), ms);
            open = -1;
        } else if (open < 0) {
            lineOfTags = false;
        }
        out += c;
    }
    return out;
}

TextFileEncoding TqzStringList::EncodingOf(const QByteArray& bytes)
{
    // Two bytes or fewer cannot carry a mark and text; they are read as they are.
    return bytes.size() < 3 ? TextFileEncoding::Local : TextFileEncodingOf(bytes);
}

void TqzStringList::LoadFromBytes(const QByteArray& bytes)
{
    const TextFileEncoding encoding = EncodingOf(bytes);
    SetText(ReadableText(DecodeTextAs(bytes.mid(TextFileMarkSize(encoding)), encoding)));
}

bool TqzStringList::LoadFromStream(QIODevice& stream)
{
    ErrorText.clear();
    if (!stream.isReadable()) {
        ErrorText = QStringLiteral("The stream cannot be read");
        return false;
    }
    if (!stream.isSequential() && !stream.seek(0)) {
        ErrorText = QStringLiteral("The stream cannot be read from its beginning");
        return false;
    }
    const QByteArray bytes = stream.readAll();
    const QString notText = NotTextReason(bytes);
    if (!notText.isEmpty()) {
        ErrorText = QStringLiteral("The stream cannot be read: ") + notText;
        return false;
    }
    LoadFromBytes(bytes);
    return true;
}

bool TqzStringList::LoadFromFile(const QString& fileName)
{
    ErrorText.clear();
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        ErrorText = QStringLiteral("Cannot open the file \"%1\": %2").arg(fileName, file.errorString());
        return false;
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        ErrorText = QStringLiteral("Cannot read the file \"%1\": %2").arg(fileName, file.errorString());
        return false;
    }
    const QString notText = NotTextReason(bytes);
    if (!notText.isEmpty()) {
        ErrorText = QStringLiteral("Cannot read the file \"%1\": %2").arg(fileName, notText);
        return false;
    }
    LoadFromBytes(bytes);
    return true;
}

QString TqzStringList::Text() const
{
    QString text;
    for (const QString& line : *this) {
        text += line;
        text += QStringLiteral("\r\n");
    }
    return text;
}

void TqzStringList::SetText(const QString& text)
{
    clear();
    const qsizetype n = text.size();
    qsizetype start = 0;
    qsizetype i = 0;
    while (i < n) {
        const QChar c = text[i];
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            append(text.mid(start, i - start));
            if (c == QLatin1Char('\r') && i + 1 < n && text[i + 1] == QLatin1Char('\n'))
                ++i;
            start = ++i;
            continue;
        }
        ++i;
    }
    if (start < n)
        append(text.mid(start));
}

bool TqzStringList::SaveToFile(const QString& fileName)
{
    ErrorText.clear();
    return SaveWholeFile(fileName, Text().toUtf8(), ErrorText);
}

int SafeStrToInt(const QString& text)
{
    // A whole number: optional sign, then digits and nothing else.
    qsizetype i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-'))) {
        negative = text[i] == QLatin1Char('-');
        ++i;
    }
    bool any = false;
    std::int64_t value = LeadingDigits(text, i, &any);
    bool whole = false;
    if (any) {
        qsizetype end = i;
        while (end < text.size() && text[end] >= QLatin1Char('0') && text[end] <= QLatin1Char('9'))
            ++end;
        whole = end == text.size();
    }
    if (!whole) {
        value = LeadingDigits(text, 0, nullptr);
        negative = false;
    }
    if (negative)
        return value > INT_MAX ? INT_MIN : static_cast<int>(-value);
    return value > INT_MAX ? INT_MAX : static_cast<int>(value);
}
