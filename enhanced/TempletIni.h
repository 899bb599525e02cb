#pragma once
// The reading side of an album template (".albumtemplet"): the whole file read
// once through IniFile with the rules of the in-memory INI class (the last
// occurrence of a key counts; keys without regard to case; values trimmed;
// ";" comments; GB18030, or UTF-8 / UTF-16 with a byte-order mark), and an
// index over its "[RadedoVIV]" lines so that a template of several hundred
// thousand lines is read in one pass.
//
// The start and end animation blocks repeat their keys once per slot; those
// are read by occurrence: slot n reads the n-th line of its key, so a template
// written by the wizard gives every slot back.
#include "enhanced/TempletFile.h"
#include "enhanced/TempletKeys.h"

#include <QHash>
#include <QPair>
#include <QString>
#include <QStringView>
#include <QVector>


// A key that compares without regard to case, with no lower-case copy.
struct TTempletKeyText {
    QStringView Text;
    friend bool operator==(TTempletKeyText x, TTempletKeyText y) noexcept
    {
        return x.Text.size() == y.Text.size() &&
               (x.Text == y.Text || x.Text.compare(y.Text, Qt::CaseInsensitive) == 0);
    }
};
std::size_t qHash(TTempletKeyText key, std::size_t seed = 0) noexcept;

class TTempletIni : public TTempletSource {
public:
    TTempletIni() = default;
    // A file that is missing, unreadable or no text reads as empty: every
    // read then gives its default.
    explicit TTempletIni(const QString& fileName);
    // The index points into the lines: not copied.
    TTempletIni(const TTempletIni&) = delete;
    TTempletIni& operator=(const TTempletIni&) = delete;

    bool Empty() const { return lines_.isEmpty(); }
    bool Exists(const QString& key) const { return Find(key, -1) != nullptr; }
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

private:
    const QString* Find(QStringView key, int occurrence) const;

    using Key = TTempletKeyText;
    struct KeyLines {
        int First = -1;
        int Last = -1;
        int Count = 0;
    };
    QVector<QPair<QString, QString>> lines_;   // (key, value) in file order
    QVector<int> next_;                        // the next line of the same key, -1 none
    QHash<Key, KeyLines> index_;
};

// A number written with "." or "," (both accepted, whatever the locale); false
// for text that is no finite float.
bool ParseTempletFloat(const QString& text, float& value);
