#pragma once
// Special folders, the private temporary folder, free space and exclusive file
// creation. Every folder is returned with a trailing "/" (the counterpart of the
// trailing backslash of the Windows folders). Functions that take a path also
// accept "\" as a separator where the path may come from a file made on Windows.
#include <QString>

// folder + "/" unless it already ends with "/" ("" stays "": never the root by accident).
QString IncludeTrailingSlash(const QString& folder);
// The folder part of a file name, with its trailing separator ("/" or "\"), or
// "" when the name has no folder part.
QString ExtractFilePath(const QString& fileName);
// The name after the last "/" or "\".
QString ExtractFileName(const QString& fileName);
// The extension of the name part, from its last ".", in lower case with its
// dot; "" when the name has none.
QString LowerFileExt(const QString& fileName);
// fileName with its extension (from the last "." of the name part) replaced
// by ext (with its dot), or with ext appended when it has none.
QString ChangeFileExt(const QString& fileName, const QString& ext);

// $XDG_DATA_HOME, or ~/.local/share (local application data).
QString LocalAppDataFolder();
// $XDG_DOCUMENTS_DIR, or ~/Documents.
QString DocumentsFolder();
// $XDG_CONFIG_HOME/qzalbum/, or ~/.config/qzalbum/ (the settings store's folder).
QString SettingsStoreFolder();
// The folder of the running program.
QString ProgramFolder();
// $XDG_CACHE_HOME/qzalbum/, or ~/.cache/qzalbum/.
QString UserCacheFolder();
// The folder that keeps small copies of the pictures of folder: its "zoom/"
// subfolder (made when missing) when files can be made there, else a folder of
// its own under UserCacheFolder(), as an installed program's folders are not
// the user's to write. The answer holds for the rest of the run; "" when no
// folder can be made at all.
QString ThumbnailCacheFolder(const QString& folder);

// The program's private temporary folder: $TMPDIR (or /tmp) + "/qzalbum-<uid>/",
// created with mode 0700. When that name is taken by something that is not our
// own real directory (a symlink, a file, another user's folder), a fresh folder
// made by mkdtemp is used instead for the rest of the run. "" when no folder can
// be made at all.
QString PrivateTempFolder();
// Removes the private temporary folders this process made, each only while it
// is the directory made then and nothing is left in it: another running copy
// of the program or the player may share the folder, and a file of anybody's
// keeps it. Called as the program or the player ends; a later
// PrivateTempFolder makes it again.
void RemoveMadeTempFolders();
// Calls RemoveMadeTempFolders as it goes: made first in main, it goes last,
// once every file of the run has gone.
struct MadeTempFoldersRemoval {
    MadeTempFoldersRemoval() = default;
    MadeTempFoldersRemoval(const MadeTempFoldersRemoval&) = delete;
    MadeTempFoldersRemoval& operator=(const MadeTempFoldersRemoval&) = delete;
    ~MadeTempFoldersRemoval() { RemoveMadeTempFolders(); }
};

// Free bytes for us on the file system holding path, measured on the nearest
// part of the path that exists; -1 when no part of it exists.
qint64 PathFreeSpace(const QString& path);
// True when the nearest existing parts of both paths lie on one file system.
bool SameFileSystem(const QString& a, const QString& b);

enum class ExclusiveCreate { Created, Exists, Failed };
// Creates an empty file with mode 0600, only when no file (nor symlink) of that
// name exists: Exists when the name is taken, Failed on any other error
// (errorText then says why, naming the file; reason gets the reason alone). A
// name holding a NUL character is refused: the system would cut it there and
// make a file of another name.
ExclusiveCreate CreateFileExclusive(const QString& fileName, QString* errorText = nullptr, QString* reason = nullptr);
