/*
 * Keeps a settings file as a list of lines, each with its raw text beside the parsed kind, name
 * and value. Loading goes from bytes to encoding to text to lines; saving joins the raw text and
 * encodes it again. Reads call Refresh and then look up an index; writes call PrepareWrite, edit
 * the list and end in Commit, so the write mode matters little elsewhere. An index into the list
 * holds only until the next reload.
 */
#include "platform/IniFile.h"

#include "platform/DelphiStrToInt.h"
#include "platform/FileBytes.h"
#include "platform/TextCodec.h"
#include "platform/WriteFailure.h"

#include <QFile>
#include <QFileInfo>

namespace {

// A settings file larger than this is not an INI file we would ever write.
constexpr qint64 MaxIniFileSize = 64 * 1024 * 1024;

bool SameName(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// A NUL counts as a break because ReadIniText takes a NUL byte outside UTF-16 for garbage: one
// stored here would make the whole file read as empty.
bool HasLineBreak(const QString& text)
{
    return text.contains(u'\r') || text.contains(u'\n') || text.contains(QChar(0));
}

// Text up to the first line break: all that a reader would see of a longer value.
QString FirstLine(const QString& text)
{
    qsizetype cut = text.size();
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'\r' || c == u'\n' || c == QChar(0)) {
            cut = i;
            break;
        }
    }
    return text.left(cut);
}

// The byte-order marks are tested first: a marked UTF-8 file is also valid UTF-8 and would
// otherwise lose its mark on the next save. An empty file counts as ASCII and gives Local.
IniEncoding DetectEncoding(const QByteArray& bytes)
{
    if (bytes.startsWith("\xFF\xFE"))
        return IniEncoding::Utf16Le;
    if (bytes.startsWith("\xFE\xFF"))
        return IniEncoding::Utf16Be;
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return IniEncoding::Utf8Bom;
    bool ascii = true;
    for (char c : bytes) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            ascii = false;
            break;
        }
    }
    // Plain ASCII could be either; a Windows program would add to it in its
    // own code page.
    if (!ascii && IsValidUtf8(bytes))
        return IniEncoding::Utf8;
    return IniEncoding::Local;
}

QByteArray EncodeText(const QString& text, IniEncoding encoding)
{
    switch (encoding) {
    case IniEncoding::Local:
        return EncodeLocal(text);
    case IniEncoding::Utf8:
        return text.toUtf8();
    case IniEncoding::Utf8Bom:
        return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
    case IniEncoding::Utf16Le:
    case IniEncoding::Utf16Be: {
        const bool little = encoding == IniEncoding::Utf16Le;
        QByteArray out(little ? "\xFF\xFE" : "\xFE\xFF");
        out.reserve(2 + text.size() * 2);
        // U+4E2D becomes 2D 4E in little endian and 4E 2D in big endian; a surrogate pair passes
        // through as its two units.
        for (QChar c : text) {
            const char16_t u = c.unicode();
            const char lo = static_cast<char>(u & 0xFF);
            const char hi = static_cast<char>(u >> 8);
            out.append(little ? lo : hi);
            out.append(little ? hi : lo);
        }
        return out;
    }
    }
    return {};
}

bool ValidSectionName(const QString& name)
{
    return !name.isEmpty() && !name.contains(u']') && !HasLineBreak(name);
}

// A name starting with ';' or '[' would be read back as a comment or a header, and one holding '='
// would be cut there.
bool ValidKeyName(const QString& name)
{
    return !name.isEmpty() && !name.contains(u'=') && !HasLineBreak(name) &&
           !name.startsWith(u';') && !name.startsWith(u'[');
}

} // namespace

// The views in the result point into raw, so its text must outlive them; Load copies them into
// strings.
IniLineView ParseIniLine(QStringView raw)
{
    IniLineView line;
    const QStringView trimmed = raw.trimmed();
    if (trimmed.startsWith(u';')) {
        line.Kind = IniLineKind::Comment;
    } else if (trimmed.startsWith(u'[')) {
        line.Kind = IniLineKind::Section;
        const qsizetype close = trimmed.indexOf(u']');
        // Without a ']' the rest of the line is the name. In "[ Main ] x" close is 7, so 6
        // characters are taken and trimmed to "Main".
        line.Name = (close < 0 ? trimmed.sliced(1) : trimmed.sliced(1, close - 1)).trimmed();
    } else if (const qsizetype eq = trimmed.indexOf(u'='); eq > 0) {
        // Only the first '=' splits: "a=b=c" gives the name "a" and the value "b=c". A line
        // starting with '=' does not get here and stays Other.
        line.Name = trimmed.first(eq).trimmed();
        line.Value = trimmed.sliced(eq + 1).trimmed();
        line.Kind = line.Name.isEmpty() ? IniLineKind::Other : IniLineKind::Key;
    }
    return line;
}

IniTextResult ReadIniText(const QString& fileName, QString& text, IniEncoding& encoding, QString& errorText)
{
    text.clear();
    QByteArray bytes;
    switch (ReadFileBytes(fileName, MaxIniFileSize, bytes)) {
    case FileBytesResult::Read:
        break;
    case FileBytesResult::Missing:
        return IniTextResult::Missing;
    case FileBytesResult::Unreadable:
        errorText = QStringLiteral("Cannot read the file \"%1\".").arg(fileName);
        return IniTextResult::Unreadable;
    case FileBytesResult::TooLarge:
        errorText = QStringLiteral("The file \"%1\" is larger than %2 and is not read as settings.")
                        .arg(fileName, FileSizeLimitText(MaxIniFileSize));
        return IniTextResult::Unreadable;
    }

    const IniEncoding found = DetectEncoding(bytes);
    const bool utf16 = found == IniEncoding::Utf16Le || found == IniEncoding::Utf16Be;
    // UTF-16 is left out because plain Latin text in it is full of zero bytes. Returning before
    // encoding is set leaves the caller's choice for the file that replaces this one.
    if (!utf16 && bytes.contains('\0'))
        return IniTextResult::Read;  // binary garbage: no settings in it
    encoding = found;
    text = DecodeTextFile(bytes);
    return IniTextResult::Read;
}

IniFile::IniFile(const QString& fileName, IniDuplicates duplicates, IniWriteMode mode)
    : fileName(fileName), duplicates(duplicates), mode(mode)
{
    if (mode == IniWriteMode::Buffered)
        Load();
}

// The reset comes first, so a missing or unreadable file leaves no lines from an earlier load.
// Missing counts as success, since a write may create the file.
bool IniFile::Load() const
{
    lines.clear();
    unreadable = false;
    loadError.clear();
    encoding = newFileEncoding;

    QString text;
    IniEncoding found = newFileEncoding;
    switch (ReadIniText(fileName, text, found, loadError)) {
    case IniTextResult::Read:
        break;
    case IniTextResult::Missing:
        return true;
    case IniTextResult::Unreadable:
        unreadable = true;
        return false;
    }
    encoding = found;
    ForEachIniLine(text, [this](QStringView raw) {
        const IniLineView view = ParseIniLine(raw);
        Line line;
        line.Raw = raw.toString();
        line.Kind = view.Kind;
        line.Name = view.Name.toString();
        line.Value = view.Value.toString();
        lines.append(line);
    });
    return true;
}

// The last line gets a CRLF too. ForEachIniLine makes no line of the nothing after it, so repeated
// saves do not add blank lines.
bool IniFile::Save()
{
    QString text;
    for (const Line& line : lines) {
        text += line.Raw;
        text += QStringLiteral("\r\n");
    }
    const QByteArray bytes = EncodeText(text, encoding);

    return SaveWholeFile(fileName, bytes, ErrorText);
}

// In Buffered mode this only reports how the load in the constructor went; reading again would
// throw away unsaved changes.
bool IniFile::Refresh() const
{
    if (mode == IniWriteMode::WriteThrough)
        return Load();
    return !unreadable;
}

// Must run before a write looks up an index, since a reload replaces the lines. After an
// unreadable load the list is empty, and saving it would wipe out the file's settings.
bool IniFile::PrepareWrite()
{
    Refresh();
    if (unreadable) {
        ErrorText = loadError;
        return false;
    }
    return true;
}

bool IniFile::Commit()
{
    if (mode == IniWriteMode::Buffered) {
        dirty = true;
        return true;
    }
    return Save();
}

// With LastWins, the lines [A], x=1, [B], [a], y=2 give {0, 2} and {3, 5} for "A"; with FirstWins
// just {0, 2}. Keys above the first header belong to no range.
QVector<IniFile::Range> IniFile::SectionRanges(const QString& section) const
{
    QVector<Range> ranges;
    const QString name = section.trimmed();
    const int count = static_cast<int>(lines.size());
    for (int i = 0; i < count; ++i) {
        if (lines[i].Kind != LineKind::Section || !SameName(lines[i].Name, name))
            continue;
        int end = i + 1;
        while (end < count && lines[end].Kind != LineKind::Section)
            ++end;
        ranges.append({i, end});
        if (duplicates == IniDuplicates::FirstWins)
            break;
    }
    return ranges;
}

int IniFile::FindKey(const QString& section, const QString& ident) const
{
    const QString name = ident.trimmed();
    int found = -1;
    for (const Range& r : SectionRanges(section)) {
        for (int i = r.Header + 1; i < r.End; ++i) {
            if (lines[i].Kind == LineKind::Key && SameName(lines[i].Name, name)) {
                if (duplicates == IniDuplicates::FirstWins)
                    return i;
                found = i;
            }
        }
    }
    return found;
}

QString IniFile::ReadString(const QString& section, const QString& ident, const QString& def) const
{
    Refresh();
    const int i = FindKey(section, ident);
    return i < 0 ? def : lines[i].Value;
}

int IniFile::ReadInteger(const QString& section, const QString& ident, int def) const
{
    return DelphiStrToIntDef(ReadString(section, ident, QString()), def);
}

bool IniFile::WriteString(const QString& section, const QString& ident, const QString& value)
{
    const QString sectionName = section.trimmed();
    const QString keyName = ident.trimmed();
    if (!ValidSectionName(sectionName)) {
        ErrorText = QStringLiteral("Invalid section name \"%1\".").arg(section);
        return false;
    }
    if (!ValidKeyName(keyName)) {
        ErrorText = QStringLiteral("Invalid key name \"%1\".").arg(ident);
        return false;
    }
    if (!PrepareWrite())
        return false;

    // Cut and trimmed as a reader would see it, so that the comparison below is like with like: "
    // a b " is stored as "a b".
    const QString stored = FirstLine(value).trimmed();
    const int existing = FindKey(sectionName, keyName);
    if (existing >= 0) {
        Line& line = lines[existing];
        // An equal value ends here with no save, so the file is not rewritten and a Buffered
        // object does not become dirty.
        if (line.Value == stored)
            return true;
        line.Value = stored;
        line.Raw = line.Name + u'=' + stored;
        return Commit();
    }

    Line keyLine;
    keyLine.Kind = LineKind::Key;
    keyLine.Name = keyName;
    keyLine.Value = stored;
    keyLine.Raw = keyName + u'=' + stored;

    const QVector<Range> ranges = SectionRanges(sectionName);
    if (ranges.isEmpty()) {
        Line header;
        header.Kind = LineKind::Section;
        header.Name = sectionName;
        header.Raw = u'[' + sectionName + u']';
        lines.append(header);
        lines.append(keyLine);
        return Commit();
    }
    // Into the section that reads see, after its last non-blank line, so that
    // blank lines separating it from the next section stay where they are.
    const Range& r = ranges.last();
    // With the header at 0, a=1 at 1, a blank line at 2 and End at 3, the key goes in at 2. The
    // bound keeps it below the header when the section holds only blank lines.
    int at = r.End;
    while (at > r.Header + 1 && lines[at - 1].Kind == LineKind::Other && lines[at - 1].Raw.trimmed().isEmpty())
        --at;
    lines.insert(at, keyLine);
    return Commit();
}

bool IniFile::WriteInteger(const QString& section, const QString& ident, int value)
{
    return WriteString(section, ident, QString::number(value));
}

// Goes over every section of that name, whatever the duplicates rule: with FirstWins, dropping
// only the first of k=1 and k=2 would make reads return 2.
bool IniFile::DeleteKey(const QString& section, const QString& ident)
{
    if (!PrepareWrite())
        return false;
    const QString sectionName = section.trimmed();
    const QString keyName = ident.trimmed();
    bool changed = false;
    bool inSection = false;
    QVector<Line> kept;
    kept.reserve(lines.size());
    for (const Line& line : lines) {
        if (line.Kind == LineKind::Section)
            inSection = SameName(line.Name, sectionName);
        if (inSection && line.Kind == LineKind::Key && SameName(line.Name, keyName))
            changed = true;
        else
            kept.append(line);
    }
    if (changed)
        lines = kept;
    // A key that was not there counts as deleted, and the file is not saved.
    return changed ? Commit() : true;
}

bool IniFile::ValueExists(const QString& section, const QString& ident) const
{
    Refresh();
    return FindKey(section, ident) >= 0;
}

QStringList IniFile::ReadSection(const QString& section) const
{
    Refresh();
    QStringList names;
    for (const Range& r : SectionRanges(section)) {
        for (int i = r.Header + 1; i < r.End; ++i) {
            // The first spelling met is the one returned: "Path" and then "PATH" give only "Path".
            if (lines[i].Kind == LineKind::Key && !names.contains(lines[i].Name, Qt::CaseInsensitive))
                names.append(lines[i].Name);
        }
    }
    return names;
}

QStringList IniFile::ReadSections() const
{
    Refresh();
    QStringList names;
    for (const Line& line : lines) {
        if (line.Kind == LineKind::Section && !names.contains(line.Name, Qt::CaseInsensitive))
            names.append(line.Name);
    }
    return names;
}

bool IniFile::UpdateFile()
{
    if (mode == IniWriteMode::WriteThrough || !dirty)
        return true;
    if (unreadable) {
        ErrorText = loadError;
        return false;
    }
    // After a failed save dirty stays set, so a later call tries again.
    if (!Save())
        return false;
    dirty = false;
    return true;
}
