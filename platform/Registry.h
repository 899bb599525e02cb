#pragma once
// The registry of the Windows design, kept in one text file of ours:
// $XDG_CONFIG_HOME/qzalbum/registry.ini (or ~/.config/qzalbum/registry.ini).
// Key paths, value names and roots are those the Windows code uses; every value
// is text. Key and value names compare without regard to letter case.
//
// The store is read afresh by every operation, so several running instances of
// the program share it and a new start sees what an earlier one saved. Every
// change is made under a lock, written beside the store and renamed over it,
// so a crash never leaves half a store behind. A store that cannot be read, or
// that holds binary garbage, reads as empty; nothing here throws or crashes.
//
// Layout of the file: one section a key, named by its root and path
// ("[HKEY_CURRENT_USER\Software\Quorvel Zeviz Udova Vavud\Application]"),
// one line a value ("name=text"; "@" is the key's default value, whose name is
// empty). Characters the layout needs (%, line breaks and other control
// characters, '=' in names, ']' in key names, blanks at either end) are
// written as %XX escapes of their UTF-8 bytes; the file is UTF-8.
#include <QString>
#include <QStringList>

enum class RegRoot { HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE, HKEY_CLASSES_ROOT };

class Registry {
public:
    explicit Registry(RegRoot root = RegRoot::HKEY_CURRENT_USER);

    // Key paths: "\A\B" is absolute from the root; "A\B" is relative to the open
    // key (to the root when none is open). Empty parts ("\A\\B\") are ignored.

    // Makes the key current. A missing key is created when canCreate (with every
    // key above it), otherwise the result is false and nothing changes.
    bool OpenKey(const QString& key, bool canCreate);
    bool OpenKeyReadOnly(const QString& key);
    // Path of the open key from the root, without a leading backslash ("" for the root).
    const QString& CurrentPath() const { return currentPath; }

    bool KeyExists(const QString& key) const;
    // Deletes the key with everything below it; true when it is gone.
    bool DeleteKey(const QString& key);
    // Subkey names of the open key, each once.
    QStringList GetKeyNames() const;

    // Values of the open key. ReadString gives "" for a missing value. The
    // default value of a key has the empty name.
    bool ValueExists(const QString& name) const;
    QString ReadString(const QString& name) const;
    bool WriteString(const QString& name, const QString& value);
    // True when the value is gone (also when it was never there).
    bool DeleteValue(const QString& name);
    // Deletes every value of the open key; its subkeys stay.
    bool DeleteAllValues();
    QStringList GetValueNames() const;

    // The store's file name.
    static QString StoreFileName();
    // Name of a root as written in the store ("HKEY_CURRENT_USER", ...).
    static QString RootName(RegRoot root);

    QString ErrorText;

private:
    QString Resolve(const QString& key) const;  // full store path of a key

    RegRoot root;
    QString currentPath;
    bool keyOpen = false;
};
