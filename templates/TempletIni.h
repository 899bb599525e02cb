#pragma once
// The reading side of an album template (".albumtemplet"): the whole file read
// once with the rules of the in-memory INI class (the last occurrence of a key
// counts; keys without regard to case; values trimmed; ";" comments; GB18030,
// or UTF-8 / UTF-16 with a byte-order mark), the lines of its "[RadedoVIV]"
// sections kept as views into the one decoded text.
//
// A template of a thousand layers has some three hundred thousand lines,
// nearly all of them layer keys. Those are sorted as the file is read: each
// "Sprinkle<n><key>" line goes to layer n and the cell of its key (the last
// line of a key wins), so reading a layer asks no name of an index. Every
// other line goes to an index by name.
//
// The start and end animation blocks repeat their keys once per slot; those
// are read by occurrence: slot n reads the n-th line of its key, so a template
// written by the wizard gives every slot back.
#include "templates/TempletFile.h"
#include "templates/TempletKeys.h"

#include <QHash>
#include <QString>
#include <QStringView>

#include <vector>

class TTempletIni : public TTempletSource {
public:
    TTempletIni() = default;
    // A file that is missing, unreadable or no text reads as empty: every
    // read then gives its default.
    explicit TTempletIni(const QString& fileName);
    // The lines are views into the text: not copied.
    TTempletIni(const TTempletIni&) = delete;
    TTempletIni& operator=(const TTempletIni&) = delete;

    bool Empty() const { return lines_.empty(); }
    bool Exists(const QString& key) const { return Find(key, -1) >= 0; }
    // Lines the key has (0 when missing).
    int Occurrences(const QString& key) const;

    // occurrence -1: the last line of the key; n >= 0: its n-th line (the
    // default when the key has fewer lines).
    QString Text(const QString& key, const QString& def, int occurrence = -1) const;
    // Decimal, or hexadecimal after "0x"; the default for text that is no
    // integer.
    int Int(const QString& key, int def, int occurrence = -1) const;
    // An integer that is not 0.
    bool Bool(const QString& key, bool def, int occurrence = -1) const;
    // A number written with "." or ","; the default for text that is no
    // finite number within the range of a float.
    float Float(const QString& key, float def, int occurrence = -1) const;

    // The occurrence-th line of the key (-1: the last); false when there is none.
    bool Find(const QString& key, int occurrence, QString& value) const override;
    const int* SortedLines(const TTempletKeyCells& cells, QStringView prefix) const override;
    QStringView LineValue(int line) const override;

private:
    // The line of the key (-1: none).
    int Find(QStringView key, int occurrence) const;
    QStringView LineName(int line) const;
    void AddLine(int line, QStringView name);
    // The layer a "Sprinkle<n>" name sorts to, and the cell of its key;
    // each split of the digits that names a key of the table (-1 none).
    template <class Visit>
    bool ForEachLayerCell(QStringView name, Visit&& visit) const;
    // The line of a sorted name by occurrence, found by walking every line.
    int ScanLines(QStringView key, int occurrence, int* count) const;

    struct Line {
        int NameAt;
        int NameSize;
        int ValueAt;
        int ValueSize;
    };
    struct KeyLines {
        int First = -1;
        int Last = -1;
        int Count = 0;
    };
    QString text_;
    std::vector<Line> lines_;                  // key lines of the section, in file order
    std::vector<int> next_;                    // the next line of the same key, -1 none
    QHash<TTempletKeyText, KeyLines> index_;   // lines not sorted to a layer
    std::vector<std::vector<int>> layers_;     // per layer, the last line of each cell
    std::vector<int> noLines_;                 // a layer without lines
};

// A number written with "." or "," (both accepted, whatever the locale); false
// for text that is no finite float.
bool ParseTempletFloat(QStringView text, float& value);
