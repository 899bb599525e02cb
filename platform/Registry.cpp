/*
 * Keeps a tree of named keys with text values in one file, and loads that whole file into a flat
 * list of keys for each operation instead of caching it. Lookups take a private copy from
 * ReadStore. Changes go through ChangeStore, which locks, loads, hands the copy to a lambda and
 * saves it if the lambda reports a change. Between calls a Registry object remembers its root, the
 * path of the open key and the last error text, so OpenKey decides which key the later value calls
 * work on; with none open they work on the root itself.
 */
#include "platform/Registry.h"

#include "platform/FileBytes.h"
#include "platform/Folders.h"
#include "platform/WriteFailure.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QVector>

#include <fcntl.h>
#include <functional>
#include <sys/file.h>
#include <unistd.h>

namespace {

// Far more than any settings store holds; a larger file is not ours.
constexpr qint64 MaxStoreSize = 64 * 1024 * 1024;

// Both fields hold plain text; escapes exist only in the file. An empty Name is the key's default
// value.
struct RegValue {
    QString Name;
    QString Data;
};

struct RegKey {
    QString Path;  // root name and key names joined by '\'
    QVector<RegValue> Values;
};

bool SameName(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// True for a key at any depth under ancestor, but not for ancestor itself. The backslash test
// keeps siblings with a common prefix apart: "R\AB" is not below "R\A", because the character at
// index 3 is 'B'.
bool IsBelow(const QString& path, const QString& ancestor)
{
    return path.size() > ancestor.size() + 1 && path[ancestor.size()] == u'\\' &&
           SameName(path.left(ancestor.size()), ancestor);
}

// %XX escapes (of the UTF-8 bytes) for '%', control characters, the characters
// in special, and blanks at either end.
QString Escape(const QString& text, const QString& special)
{
    // Find the run between the outer blanks. Blanks outside it are escaped because LoadStore trims
    // names and data; inner ones stay readable, so " a b" becomes "%20a b". Text made only of
    // blanks ends with first == last == size, and every blank is escaped.
    qsizetype first = 0;
    while (first < text.size() && text[first] == u' ')
        ++first;
    qsizetype last = text.size();
    while (last > first && text[last - 1] == u' ')
        --last;

    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        const bool escape = c == u'%' || c.unicode() < 0x20 || c.unicode() == 0x7F ||
                            special.contains(c) || (c == u' ' && (i < first || i >= last));
        if (!escape) {
            out += c;
            continue;
        }
        static const char hexDigits[] = "0123456789ABCDEF";
        for (char byte : QString(c).toUtf8()) {
            const auto b = static_cast<unsigned char>(byte);
            out += u'%';
            out += QLatin1Char(hexDigits[b >> 4]);
            out += QLatin1Char(hexDigits[b & 0x0F]);
        }
    }
    return out;
}

// Gives -1 for a character that is no hex digit. Lower case is accepted too, although Escape
// writes upper case.
int HexDigit(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

QString Unescape(const QString& text)
{
    if (!text.contains(u'%'))
        return text;
    // Bytes are collected first and decoded together at the end, because one character may be
    // spread over several escapes: "%C3%A9" is a single letter.
    QByteArray utf8;
    utf8.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        // An escape needs two characters after the '%'. A '%' without two hex digits behind it is
        // kept as it stands.
        if (text[i] == u'%' && i + 2 < text.size()) {
            const int hi = HexDigit(text[i + 1]);
            const int lo = HexDigit(text[i + 2]);
            if (hi >= 0 && lo >= 0) {
                utf8.append(static_cast<char>(hi * 16 + lo));
                i += 2;
                continue;
            }
        }
        utf8.append(QString(text[i]).toUtf8());
    }
    return QString::fromUtf8(utf8);
}

const QString KeySpecial = QStringLiteral("[]");
// '=' would end the name too early, a leading '[' or ';' would turn the line into a section or a
// remark, and a lone '@' means the default value. A value really named "@" is therefore written
// "%40".
const QString NameSpecial = QStringLiteral("=[];@");

QString EscapeName(const QString& name)
{
    return name.isEmpty() ? QStringLiteral("@") : Escape(name, NameSpecial);
}

QString UnescapeName(const QString& text)
{
    return text == QStringLiteral("@") ? QString() : Unescape(text);
}

QStringList SplitKey(const QString& key)
{
    return key.split(u'\\', Qt::SkipEmptyParts);
}

// The keys in file order, as a flat list: the tree exists only in their paths. Lookups are linear
// and ignore letter case.
class Store {
public:
    QVector<RegKey> Keys;

    int Find(const QString& path) const
    {
        for (int i = 0; i < Keys.size(); ++i) {
            if (SameName(Keys[i].Path, path))
                return i;
        }
        return -1;
    }

    // A key also exists when only a key below it is listed, as a hand-edited file may have it: a
    // section for "R\A\B" alone makes "R\A" exist. Get and Find see listed keys only.
    bool Exists(const QString& path) const
    {
        if (!path.contains(u'\\'))
            return true;  // a root
        for (const RegKey& key : Keys) {
            if (SameName(key.Path, path) || IsBelow(key.Path, path))
                return true;
        }
        return false;
    }

    // The key, created with every missing key above it.
    RegKey& Create(const QString& path)
    {
        const QStringList parts = SplitKey(path);
        // Starts at the root name, which gets no entry of its own here; for "R\A\B" the loop adds
        // "R\A" and then "R\A\B".
        QString sofar = parts.value(0);
        for (qsizetype i = 1; i < parts.size(); ++i) {
            sofar += u'\\' + parts[i];
            if (Find(sofar) < 0)
                Keys.append({sofar, {}});
        }
        // After the loop this misses just when path is a bare root, which then gets its own entry
        // to hold values. The returned reference is valid until Keys changes again.
        int i = Find(path);
        if (i < 0) {
            Keys.append({path, {}});
            i = static_cast<int>(Keys.size()) - 1;
        }
        return Keys[i];
    }

    const RegKey* Get(const QString& path) const
    {
        const int i = Find(path);
        return i < 0 ? nullptr : &Keys[i];
    }
};

int FindValue(const RegKey& key, const QString& name)
{
    for (int i = 0; i < key.Values.size(); ++i) {
        if (SameName(key.Values[i].Name, name))
            return i;
    }
    return -1;
}

bool IsRootName(const QString& name)
{
    for (RegRoot r : {RegRoot::HKEY_CURRENT_USER, RegRoot::HKEY_LOCAL_MACHINE, RegRoot::HKEY_CLASSES_ROOT}) {
        if (SameName(name, Registry::RootName(r)))
            return true;
    }
    return false;
}

// Reads the store. False only when the file exists and cannot be read: then it
// must not be overwritten. Garbage reads as an empty store.
bool LoadStore(Store& store, QString& error)
{
    store.Keys.clear();
    const QString fileName = Registry::StoreFileName();
    QByteArray bytes;
    switch (ReadFileBytes(fileName, MaxStoreSize, bytes)) {
    case FileBytesResult::Read:
        break;
    case FileBytesResult::Missing:
        return true;
    case FileBytesResult::Unreadable:
        error = QStringLiteral("Cannot read the settings store \"%1\".").arg(fileName);
        return false;
    case FileBytesResult::TooLarge:
        error = QStringLiteral("The settings store \"%1\" is larger than %2 and is not read.")
                    .arg(fileName, FileSizeLimitText(MaxStoreSize));
        return false;
    }
    // SaveStore escapes control characters, so a zero byte means the content is not a store.
    // Returning true lets the next change replace it.
    if (bytes.contains('\0'))
        return true;

    const QStringList lines = QString::fromUtf8(bytes).split(u'\n');
    int current = -1;
    for (const QString& raw : lines) {
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(u';'))
            continue;
        if (line.startsWith(u'[')) {
            // Reset before the header is checked, so that the values under a malformed or foreign
            // section are skipped instead of landing in the previous key.
            current = -1;
            const qsizetype close = line.lastIndexOf(u']');
            if (close < 0)
                continue;
            QStringList parts;
            for (const QString& part : SplitKey(line.mid(1, close - 1))) {
                // Split first, unescape after: blanks written as %20 survive the trimming.
                const QString name = Unescape(part.trimmed());
                if (!name.isEmpty())
                    parts.append(name);
            }
            if (parts.isEmpty() || !IsRootName(parts[0]))
                continue;
            // A section that appears twice is merged into one key.
            current = store.Find(parts.join(u'\\'));
            if (current < 0) {
                store.Keys.append({parts.join(u'\\'), {}});
                current = static_cast<int>(store.Keys.size()) - 1;
            }
            continue;
        }
        // The first '=' separates name and data, so data may contain more of them: "a=b=c" is the
        // name "a" with the data "b=c". A line with nothing before the '=' is skipped, since the
        // default value is written as "@".
        const qsizetype eq = line.indexOf(u'=');
        if (current < 0 || eq <= 0)
            continue;
        RegValue value{UnescapeName(line.left(eq).trimmed()), Unescape(line.mid(eq + 1).trimmed())};
        RegKey& key = store.Keys[current];
        // For a repeated name the last line wins, while the first spelling of the name stays.
        const int at = FindValue(key, value.Name);
        if (at < 0)
            key.Values.append(value);
        else
            key.Values[at].Data = value.Data;
    }
    return true;
}

// Writes the list as a whole, so remarks and sections that LoadStore skipped are gone from the
// file after a save.
bool SaveStore(const Store& store, QString& error)
{
    QString text = QStringLiteral("; qzalbum settings: registry keys and their text values\n");
    for (const RegKey& key : store.Keys) {
        QStringList parts;
        for (const QString& part : SplitKey(key.Path))
            parts.append(Escape(part, KeySpecial));
        text += QStringLiteral("\n[") + parts.join(u'\\') + QStringLiteral("]\n");
        for (const RegValue& value : key.Values)
            text += EscapeName(value.Name) + u'=' + Escape(value.Data, QString()) + u'\n';
    }
    const QByteArray bytes = text.toUtf8();

    const QString fileName = Registry::StoreFileName();
    QDir().mkpath(SettingsStoreFolder());
    TOutputFile file(fileName);
    // The steps run in this order and stop at the first failure, so commit is reached only once
    // every byte has been accepted.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit(NoStop)) {
        error = QStringLiteral("Cannot write the settings store \"%1\": %2").arg(fileName, file.errorString());
        return false;
    }
    return true;
}

// Serialises changes between running instances of the program.
class StoreLock {
public:
    StoreLock()
    {
        QDir().mkpath(SettingsStoreFolder());
        // The lock sits on a file of its own because a save renames a new file over the store: a
        // lock on the store itself would stay with the replaced file.
        const QByteArray name = QFile::encodeName(SettingsStoreFolder() + QStringLiteral("registry.lock"));
        // O_CLOEXEC keeps a program started meanwhile from inheriting the descriptor and holding
        // the lock on.
        fd = ::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        // Waits until the present holder lets go.
        if (fd >= 0)
            ::flock(fd, LOCK_EX);
    }
    ~StoreLock()
    {
        if (fd >= 0)
            ::close(fd);  // releases the lock
    }
    // A copy would close the same descriptor twice.
    StoreLock(const StoreLock&) = delete;
    StoreLock& operator=(const StoreLock&) = delete;

private:
    int fd = -1;
};

// Reads the store under the lock, lets edit change it (edit returns true when
// it did) and writes it back.
bool ChangeStore(const std::function<bool(Store&)>& edit, QString& error)
{
    // Taken before loading and held until after saving; otherwise two instances could load the
    // same state and the later save would undo the earlier one. The edit must not call ChangeStore
    // itself: the second lock would wait for the first forever.
    StoreLock lock;
    Store store;
    if (!LoadStore(store, error))
        return false;
    // Nothing to change counts as success, and the file is left untouched.
    if (!edit(store))
        return true;
    return SaveStore(store, error);
}

// Takes no lock, as a save replaces the file in one step. A store that cannot be read comes back
// empty, without an error.
Store ReadStore()
{
    Store store;
    QString ignored;
    LoadStore(store, ignored);
    return store;
}

} // namespace

Registry::Registry(RegRoot root) : root(root) {}

QString Registry::RootName(RegRoot root)
{
    switch (root) {
    case RegRoot::HKEY_CURRENT_USER:
        return QStringLiteral("HKEY_CURRENT_USER");
    case RegRoot::HKEY_LOCAL_MACHINE:
        return QStringLiteral("HKEY_LOCAL_MACHINE");
    case RegRoot::HKEY_CLASSES_ROOT:
        return QStringLiteral("HKEY_CLASSES_ROOT");
    }
    return {};
}

QString Registry::StoreFileName()
{
    return SettingsStoreFolder() + QStringLiteral("registry.ini");
}

// With "A\B" open, "C" gives root\A\B\C and "\C" gives root\C. An empty key gives the open key, or
// the root when none is open; the value methods rely on this.
QString Registry::Resolve(const QString& key) const
{
    QStringList parts;
    if (!key.startsWith(u'\\') && keyOpen)
        parts = SplitKey(currentPath);
    parts += SplitKey(key);
    parts.prepend(RootName(root));
    return parts.join(u'\\');
}

bool Registry::OpenKey(const QString& key, bool canCreate)
{
    const QString path = Resolve(key);
    if (!ReadStore().Exists(path)) {
        if (!canCreate) {
            ErrorText = QStringLiteral("The registry key \"%1\" does not exist.").arg(path);
            return false;
        }
        if (!ChangeStore([&](Store& s) { s.Create(path); return true; }, ErrorText))
            return false;
    }
    // The root name is cut off because Resolve puts it back: "HKEY_CURRENT_USER\A\B" is kept as
    // "A\B". Failures return earlier, so the previously open key stays open.
    const qsizetype cut = path.indexOf(u'\\');
    currentPath = cut < 0 ? QString() : path.mid(cut + 1);
    keyOpen = true;
    return true;
}

bool Registry::OpenKeyReadOnly(const QString& key)
{
    return OpenKey(key, false);
}

bool Registry::KeyExists(const QString& key) const
{
    return ReadStore().Exists(Resolve(key));
}

// An empty key means the open key itself. Deleting the open key leaves its path current: reads
// then find nothing, and WriteString creates it anew.
bool Registry::DeleteKey(const QString& key)
{
    const QString path = Resolve(key);
    if (!path.contains(u'\\')) {
        ErrorText = QStringLiteral("A root key cannot be deleted.");
        return false;
    }
    return ChangeStore(
        [&](Store& s) {
            const qsizetype before = s.Keys.size();
            s.Keys.removeIf([&](const RegKey& k) { return SameName(k.Path, path) || IsBelow(k.Path, path); });
            return s.Keys.size() != before;
        },
        ErrorText);
}

QStringList Registry::GetKeyNames() const
{
    const QString path = Resolve(QString());
    QStringList names;
    // The loop's reference to Keys keeps the whole temporary store alive until the loop ends.
    for (const RegKey& key : ReadStore().Keys) {
        if (!IsBelow(key.Path, path))
            continue;
        // Takes the first name below the open key: from "R\A\B\C" with "R\A" open it is "B".
        // Deeper keys give the same name again, hence the check for duplicates.
        const QString name = key.Path.mid(path.size() + 1).section(u'\\', 0, 0);
        if (!names.contains(name, Qt::CaseInsensitive))
            names.append(name);
    }
    return names;
}

bool Registry::ValueExists(const QString& name) const
{
    // The store needs a name here, because Get returns a pointer into it.
    const Store store = ReadStore();
    const RegKey* key = store.Get(Resolve(QString()));
    return key && FindValue(*key, name) >= 0;
}

QString Registry::ReadString(const QString& name) const
{
    const Store store = ReadStore();
    const RegKey* key = store.Get(Resolve(QString()));
    if (!key)
        return {};
    const int i = FindValue(*key, name);
    return i < 0 ? QString() : key->Values[i].Data;
}

bool Registry::WriteString(const QString& name, const QString& value)
{
    const QString path = Resolve(QString());
    return ChangeStore(
        [&](Store& s) {
            // Creates the key again if it was deleted since it was opened.
            RegKey& key = s.Create(path);
            const int i = FindValue(key, name);
            if (i < 0)
                key.Values.append({name, value});
            else if (key.Values[i].Data == value)
                return false;
            else
                key.Values[i].Data = value;
            return true;
        },
        ErrorText);
}

bool Registry::DeleteValue(const QString& name)
{
    const QString path = Resolve(QString());
    return ChangeStore(
        [&](Store& s) {
            const int k = s.Find(path);
            if (k < 0)
                return false;
            const int i = FindValue(s.Keys[k], name);
            if (i < 0)
                return false;
            s.Keys[k].Values.remove(i);
            return true;
        },
        ErrorText);
}

// The key stays listed without values, so it still exists afterwards.
bool Registry::DeleteAllValues()
{
    const QString path = Resolve(QString());
    return ChangeStore(
        [&](Store& s) {
            const int k = s.Find(path);
            if (k < 0 || s.Keys[k].Values.isEmpty())
                return false;
            s.Keys[k].Values.clear();
            return true;
        },
        ErrorText);
}

QStringList Registry::GetValueNames() const
{
    const Store store = ReadStore();
    QStringList names;
    if (const RegKey* key = store.Get(Resolve(QString()))) {
        for (const RegValue& value : key->Values)
            names.append(value.Name);
    }
    return names;
}
