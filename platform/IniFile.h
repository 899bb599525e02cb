#pragma once
// INI files with the rules of the Windows profile functions, read and written by
// our own code (INI files are formats here: QSettings is never used for them).
//
// - Sections and keys compare without regard to letter case.
// - A value is the text after the first '=', blanks around it trimmed; there is
//   no escaping, and a value cannot hold a line break (a write keeps the text up
//   to the first line break, which is all a reader would see).
// - A line ends at CR LF, LF or a lone CR.
// - Lines whose first non-blank character is ';' are comments; every line we do
//   not change is written back as it was. Lines end in CRLF when written.
// - A duplicated key: the profile functions see the first occurrence in the first
//   occurrence of the section (FirstWins, the default); the in-memory INI class
//   sees the last occurrence over all occurrences of the section (LastWins).
//   A write changes the occurrence that a read returns.
// - Encoding: UTF-16 with a byte-order mark, UTF-8 with one, valid UTF-8 with
//   non-ASCII text, otherwise the album code page (GB18030). A file is written
//   back in the encoding it had; a new file is written in GB18030, as a Windows
//   program writes it.
// - A missing file, or one holding binary garbage (a NUL byte outside UTF-16),
//   reads as empty: every read gives its default. A write to a garbage file
//   starts it afresh; a file that exists but cannot be read is never written.
// - A write never destroys the previous file before the new one is complete:
//   the new text is written beside it and then renamed over it.
//
// Write modes. WriteThrough (the default, like the profile functions): every call
// reads the file afresh and every write goes to disk at once, so several objects
// and processes on one file see each other's writes. Buffered (like the
// in-memory INI class): the file is read once when the object is made, reads and
// writes work on that copy, and UpdateFile() writes the changes.
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QVector>

enum class IniDuplicates { FirstWins, LastWins };
enum class IniWriteMode { WriteThrough, Buffered };
enum class IniEncoding { Local, Utf8, Utf8Bom, Utf16Le, Utf16Be };

// One line of an INI text as the reading rules see it: the line trimmed; a
// comment when it starts with ';', a section header when it starts with '['
// (Name: the text up to ']', trimmed), a key when a '=' follows at least one
// character (Name and Value trimmed), else another line.
enum class IniLineKind { Other, Comment, Section, Key };
struct IniLineView {
    IniLineKind Kind = IniLineKind::Other;
    QStringView Name;
    QStringView Value;
};
IniLineView ParseIniLine(QStringView raw);

// Calls visit(raw) for each line of the text. A line ends at "\r\n", "\n" or a
// lone "\r" (files written on Windows, by old editors or by hand all read
// alike); the text after the last line end is a line only when it holds
// something. A written value never holds a line break, so what is read back
// is what was written.
template <class Visit>
void ForEachIniLine(QStringView text, Visit&& visit)
{
    qsizetype start = 0;
    const qsizetype size = text.size();
    while (start < size) {
        qsizetype end = start;
        while (end < size && text[end] != u'\n' && text[end] != u'\r')
            ++end;
        if (end == size) {
            if (end > start)
                visit(text.sliced(start, end - start));
            return;
        }
        visit(text.sliced(start, end - start));
        start = end + 1;
        if (text[end] == u'\r' && start < size && text[start] == u'\n')
            ++start;
    }
}

enum class IniTextResult { Read, Missing, Unreadable };
// The text of an INI file decoded by the encoding rules below; a missing file
// or one holding binary garbage gives empty text (Missing, or Read with no
// lines); Unreadable with errorText for a file that exists but cannot be read.
IniTextResult ReadIniText(const QString& fileName, QString& text, IniEncoding& encoding, QString& errorText);

class IniFile {
public:
    explicit IniFile(const QString& fileName, IniDuplicates duplicates = IniDuplicates::FirstWins,
                     IniWriteMode mode = IniWriteMode::WriteThrough);

    const QString& FileName() const { return fileName; }

    QString ReadString(const QString& section, const QString& ident, const QString& def) const;
    // The value as an integer (decimal, or hexadecimal as "0x1F" or "$1F");
    // def when missing, empty or not a number.
    int ReadInteger(const QString& section, const QString& ident, int def) const;
    // False (with ErrorText) when the section or key name cannot be stored
    // (empty, or holding ']' / '=' / a line break) or the file cannot be written.
    bool WriteString(const QString& section, const QString& ident, const QString& value);
    bool WriteInteger(const QString& section, const QString& ident, int value);
    // Removes every occurrence of the key in the section; true when nothing is left.
    bool DeleteKey(const QString& section, const QString& ident);

    bool ValueExists(const QString& section, const QString& ident) const;
    // Key names of the section, each once, in file order.
    QStringList ReadSection(const QString& section) const;
    // Section names, each once, in file order.
    QStringList ReadSections() const;

    // Buffered mode: writes the changes made since the file was read (nothing to
    // do when there are none). WriteThrough mode: nothing to do, returns true.
    bool UpdateFile();

    // Encoding used when the file does not exist yet (default: the album code page).
    void SetNewFileEncoding(IniEncoding encoding) { newFileEncoding = encoding; }
    // Encoding of the file as last read (or the new-file encoding).
    IniEncoding Encoding() const { return encoding; }

    QString ErrorText;

private:
    using LineKind = IniLineKind;
    struct Line {
        LineKind Kind = LineKind::Other;
        QString Raw;    // the line as it stands in the file
        QString Name;   // section or key name, trimmed
        QString Value;  // key value, trimmed
    };
    struct Range {
        int Header;  // index of the section's header line
        int End;     // one past its last line
    };

    bool Load() const;
    bool Save();
    bool Refresh() const;
    bool PrepareWrite();
    bool Commit();
    QVector<Range> SectionRanges(const QString& section) const;
    int FindKey(const QString& section, const QString& ident) const;

    QString fileName;
    IniDuplicates duplicates;
    IniWriteMode mode;
    IniEncoding newFileEncoding = IniEncoding::Local;

    mutable QVector<Line> lines;
    mutable IniEncoding encoding = IniEncoding::Local;
    mutable bool unreadable = false;  // the file exists but could not be read
    mutable QString loadError;
    bool dirty = false;
};
