#pragma once
// Settings, folders and temporary files: the plain functions every subsystem
// uses to keep settings in the registry store and in INI files, to find the
// special folders, to measure files and free space, to format sizes, and to
// choose and clean up temporary files.
//
// Folders are returned with a trailing "/"; paths read from files may also use "\".
#include <QString>
#include <QStringList>

#include <cstdint>

// The product key under HKEY_CURRENT_USER; sections are single keys below it.
inline const QString ProductRegKey = QStringLiteral("\\Software\\Quorvel Zeviz Udova Vavud\\");

// --- Registry settings (HKEY_CURRENT_USER, product key + section) ---

// The value; an empty or missing value (or a missing key) gives def.
QString ReadRegString(const QString& section, const QString& ident, const QString& def);
// The value as an integer; empty or missing gives def; text that is not an
// integer ("12ab") gives 0.
int ReadRegInt(const QString& section, const QString& ident, int def);
// Creates the keys when missing and writes the value; an empty section writes
// into the product key itself. False when the store cannot be written.
bool WriteRegString(const QString& section, const QString& ident, const QString& value);
bool WriteRegInt(const QString& section, const QString& ident, int value);
// Opens (creating when missing) the section key and deletes the value.
bool DeleteRegValue(const QString& section, const QString& ident);
// Deletes every value of the section's key (its subkeys stay).
bool DeleteRegSectionValues(const QString& section);

// --- INI files (first occurrence of a duplicated key wins) ---

bool WriteIniString(const QString& section, const QString& ident, const QString& value, const QString& fileName);
bool WriteIniInt(const QString& section, const QString& ident, int value, const QString& fileName);
// At most 255 characters: a longer value (or default) is cut.
void ReadIniString(const QString& section, const QString& ident, const QString& def, QString& value,
                   const QString& fileName);
// Reads the text (default def as decimal text) and converts it; text that is
// not an integer gives 0.
int ReadIniInt(const QString& section, const QString& ident, int def, const QString& fileName);

// --- Folders ---

constexpr int CsidlPersonal = 5;          // documents
constexpr int CsidlAppData = 26;          // application data
constexpr int CsidlLocalAppData = 28;     // local application data

// The special folder for a Windows folder identifier: 26 and 28 (application
// data) give $XDG_DATA_HOME or ~/.local/share/, 5 (documents) gives
// $XDG_DOCUMENTS_DIR or ~/Documents/. Other identifiers have no counterpart
// here: false and an empty path.
bool GetSpecialFolderPath(int csidl, QString& path);
// Counterparts of the Windows folders on Linux, for the path macros of
// templates and settings files: the system folder (where Windows keeps the
// shared libraries) is /usr/lib/; the Windows folder (fonts, system sounds and
// other shared data) is /usr/share/.
void GetSystemFolder(QString& path);
void GetWindowsFolder(QString& path);
// HKEY_LOCAL_MACHINE "\Software\Microsoft\Windows\CurrentVersion" value
// "ProgramFilesDir" when the store holds one, otherwise /opt/ (where add-on
// programs are installed); always with a trailing "/".
void GetProgramFilesFolder(QString& path);
// The working folder for temporary files: the "Application"/"TempPath" setting
// unless its file system has less free space than the private temporary folder's
// or the folder is gone (then the setting is deleted); otherwise the private
// temporary folder. False (and "") only when no temporary folder can be made.
bool GetTempFolder(QString& path);

// --- Files ---

// Windows file attributes, for the attribute masks of the listing functions.
enum FileAttributes : int {
    FaReadOnly = 0x01,
    FaHidden = 0x02,   // names starting with "."
    FaSysFile = 0x04,
    FaVolumeId = 0x08,
    FaDirectory = 0x10,
    FaArchive = 0x20,
    FaAnyFile = 0x3F,
};

// Mask = folder + pattern with '*' and '?', matched without regard to letter
// case ("*.*" matches every name). An entry matches unless it is hidden, a
// directory or a system file while attributes lacks that attribute. "." and
// ".." are never listed.
// Clears list and adds the matching names, without folder, in directory order.
void ListFileNames(const QString& mask, int attributes, QStringList& list);
// Adds (without clearing) the matching entries as folder of mask + name.
void ListFilePaths(const QString& mask, int attributes, QStringList& list);

// Size of a file; 0 when it does not exist or is not a file.
std::int64_t GetFileSize64(const QString& fileName);
// The low 32 bits of the size as a signed number; 0 when nothing matches.
std::int32_t GetFileSize32(const QString& fileName);
// DOS date-time stamp (date in the high word) of the file's modification time
// in local time; 0 when nothing matches or the year lies outside 1980..2107.
std::int32_t GetFileDosDate(const QString& fileName);
// Free bytes of the file system holding the path; -1 when no part of it exists.
std::int64_t GetPathDiskFree(const QString& path);
// Size text: ".5K", "1.5K", "1M", "5.5G", "K" for 0 bytes.
QString FormatByteSize(std::int64_t size);
// Target relative to the folder of baseFile when both are at least two
// characters long and their first characters are equal (case-sensitive);
// otherwise target unchanged. Folder names compare case-sensitively, as Linux
// file names do; "/" and "\" both separate, and the result uses the target's
// separator.
QString MakeRelativePath(const QString& baseFile, const QString& target);

// --- Temporary files ---

// Adds the name to the list of files deleted when the main window closes,
// unless it is already listed (letter case ignored).
void RegisterTempFile(const QString& fileName);
// Removes the first entry equal to the name (letter case ignored), so that the
// file survives the clean-up.
void UnregisterTempFile(const QString& fileName);
// The listed names, in order of registration.
const QStringList& TempFileList();
// Deletes every listed file that still exists; only listed names are touched
// and the list stays as it is.
void DeleteRegisteredTempFiles();
// Deletes a temporary file of ours and takes its name off the list: once the
// file is gone the name is free for every running copy, and no clean-up of
// ours may delete what another copy makes under it later. True when the file
// is gone.
bool DeleteTempFile(const QString& fileName);
// The names among candidates that are files of ours: listed (letter case
// ignored) and still there. The temporary folder is shared by every running
// copy of the program and may be a folder the user chose, so a name of ours
// alone never makes a file ours.
QStringList OwnTempFiles(const QStringList& candidates);
// Deletes the files "~tmp" + n + ext (n from 0 to 1000) of ours in the
// temporary folder, stopping at the first that cannot be deleted.
void DeleteOwnNumberedTempFiles(const QString& ext);
// A new temporary file for a copy of fileName: in GetTempFolder, or in the
// folder of fileName when the temporary folder's file system has less than the
// file's size + 1,000,000 bytes free; named "~qzalbum" + n + ".tmp" for the
// first n (1, 2, ...) whose name is free. The file is created empty (mode 0600)
// so that no other process can take the name, and registered. False and an
// empty tempName when neither place has room or no file could be created.
bool GetTempFileFor(const QString& fileName, QString& tempName);
