/*
 * Reads and writes settings in the registry and in INI files, finds standard folders, and helps
 * with file lists, sizes, dates, relative paths and temporary files. Integers are stored as text,
 * so the integer functions go through the string ones. The temporary file functions share one
 * process-wide list without a lock: GetTempFileFor creates and registers a file, DeleteTempFile
 * removes it and its entry, and DeleteRegisteredTempFiles unlinks whatever is still listed. Where
 * temporary files go depends on a registry setting that GetTempFolder reads and may delete.
 */
#include "album/Settings.h"

#include "platform/DelphiStrToInt.h"
#include "platform/Folders.h"
#include "platform/IniFile.h"
#include "platform/Registry.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <cmath>
#include <ctime>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The profile functions read into a 256-byte buffer: 255 characters and the end mark.
constexpr int IniValueLimit = 255;
// Room a temporary copy needs beyond the size of the file copied.
constexpr std::int64_t TempFileSpareBytes = 1000000;
// Highest number GetTempFileFor tries in a name before it gives up.
constexpr int TempFileNameLimit = 1000000;

// The two parts are joined as they are, with no separator put between them.
QString SectionKey(const QString& section)
{
    return ProductRegKey + section;
}

// Counts UTF-16 units: a text of 300 comes back with 255, or with 254 when the unit at index 254
// opens a surrogate pair.
QString CutToLimit(const QString& text)
{
    if (text.size() <= IniValueLimit)
        return text;
    int keep = IniValueLimit;
    if (text[keep - 1].isHighSurrogate())
        --keep;  // never half a character
    return text.left(keep);
}

// Windows wildcard matching: '*' any run, '?' one character, letter case ignored.
bool WildcardMatch(const QString& pattern, const QString& name)
{
    // "*.*" has to match names without a dot too, which the loop below would refuse.
    if (pattern == QStringLiteral("*.*") || pattern == QStringLiteral("*"))
        return true;
    qsizetype p = 0;
    qsizetype n = 0;
    // Position of the last '*' seen and of the name character where its run currently ends; -1
    // means no '*' yet.
    qsizetype starP = -1;
    qsizetype starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == u'*') {
            starP = p++;
            starN = n;
        } else if (p < pattern.size() &&
                   (pattern[p] == u'?' || pattern[p].toCaseFolded() == name[n].toCaseFolded())) {
            ++p;
            ++n;
        } else if (starP >= 0) {
            // On a mismatch the last '*' takes one more character and matching resumes after it.
            // With "a*b" and "axbb" the '*' first takes "x", then "xb", and the last "b" fits.
            // Earlier stars need no second try.
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    // The name is used up; stars left over match an empty run, while any other character left
    // means no match.
    while (p < pattern.size() && pattern[p] == u'*')
        ++p;
    return p == pattern.size();
}

// Calls found(name) for each entry of the mask's folder that matches the mask
// and the attributes, in directory order.
void ForEachMatch(const QString& mask, int attributes, const std::function<void(const QString&)>& found)
{
    const QString pattern = ExtractFileName(mask);
    if (pattern.isEmpty())
        return;
    QString folder = ExtractFilePath(mask);
    folder.replace(u'\\', u'/');
    if (folder.isEmpty())
        folder = QStringLiteral(".");
    // Attributes an entry may not have because the caller did not ask for them. With 0 just
    // visible regular files pass; FaDirectory adds folders but does not drop the files.
    const int excluded = ~attributes & (FaHidden | FaSysFile | FaVolumeId | FaDirectory);

    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        const QString name = info.fileName();
        if (!WildcardMatch(pattern, name))
            continue;
        int entry = 0;
        if (name.startsWith(u'.'))
            entry |= FaHidden;
        // isDir follows links, so a link to a folder counts as a folder.
        if (info.isDir())
            entry |= FaDirectory;
        else if (!info.isFile())
            entry |= FaSysFile;  // devices, pipes, sockets, broken links
        if (entry & excluded)
            continue;
        found(name);
    }
}

// Text of a number in the format "#.#" (decimals = 1) or "#.##" (2): rounded
// half away from zero, no leading zero before the point, no trailing zeros
// after it, no point when nothing follows it.
QString FormatHashes(float value, int decimals)
{
    // With one decimal 1.25 becomes 12.5, rounds to 13 and gives "1.3"; 0.5 gives ".5". A value
    // that rounds to zero gives an empty text.
    const double scale = decimals == 1 ? 10.0 : 100.0;
    // A float times 10 or 100 is exact in a double, so the rounding is exact too.
    const double scaled = std::round(static_cast<double>(value) * scale);
    const bool negative = scaled < 0;
    const auto units = static_cast<long long>(std::fabs(scaled));
    const long long whole = units / static_cast<long long>(scale);
    const long long fraction = units % static_cast<long long>(scale);

    QString text;
    if (whole != 0)
        text = QString::number(whole);
    if (fraction != 0) {
        // Padding keeps the place of the digits: 105 hundredths leave fraction 5, which must read
        // "05" to give "1.05". For 150 the digits "50" shrink to "5", giving "1.5".
        QString digits = QStringLiteral("%1").arg(fraction, decimals, 10, QChar(u'0'));
        while (digits.endsWith(u'0'))
            digits.chop(1);
        text += u'.' + digits;
    }
    if (negative && !text.isEmpty())
        text.prepend(u'-');
    return text;
}

// The list is built on first use, so it is ready even for a call made during static
// initialisation.
QStringList& TempFiles()
{
    static QStringList list;
    return list;
}

} // namespace

// --- Registry settings ---

QString ReadRegString(const QString& section, const QString& ident, const QString& def)
{
    Registry reg(RegRoot::HKEY_CURRENT_USER);
    if (!reg.OpenKeyReadOnly(SectionKey(section)))
        return def;
    // A stored empty text counts as missing and gives the default.
    const QString value = reg.ReadString(ident);
    return value.isEmpty() ? def : value;
}

// Reading with an empty default tells a missing value from a bad one: missing or empty gives def,
// while text that is not a number gives 0.
int ReadRegInt(const QString& section, const QString& ident, int def)
{
    const QString text = ReadRegString(section, ident, QString());
    if (text.isEmpty())
        return def;
    int value = 0;
    return DelphiStrToInt(text, value) ? value : 0;
}

// False when either the key cannot be opened or the value cannot be written.
bool WriteRegString(const QString& section, const QString& ident, const QString& value)
{
    Registry reg(RegRoot::HKEY_CURRENT_USER);
    return reg.OpenKey(SectionKey(section), true) && reg.WriteString(ident, value);
}

bool WriteRegInt(const QString& section, const QString& ident, int value)
{
    return WriteRegString(section, ident, QString::number(value));
}

bool DeleteRegValue(const QString& section, const QString& ident)
{
    Registry reg(RegRoot::HKEY_CURRENT_USER);
    return reg.OpenKey(SectionKey(section), true) && reg.DeleteValue(ident);
}

bool DeleteRegSectionValues(const QString& section)
{
    Registry reg(RegRoot::HKEY_CURRENT_USER);
    if (!reg.OpenKeyReadOnly(SectionKey(section)))
        return true;  // no key, no values
    return reg.DeleteAllValues();
}

// --- INI files ---

bool WriteIniString(const QString& section, const QString& ident, const QString& value, const QString& fileName)
{
    IniFile ini(fileName);
    return ini.WriteString(section, ident, value);
}

bool WriteIniInt(const QString& section, const QString& ident, int value, const QString& fileName)
{
    return WriteIniString(section, ident, QString::number(value), fileName);
}

void ReadIniString(const QString& section, const QString& ident, const QString& def, QString& value,
                   const QString& fileName)
{
    const IniFile ini(fileName);
    // The limit applies to the default as well, not just to text found in the file.
    value = CutToLimit(ini.ReadString(section, ident, def));
}

// The default travels as text through the same reader and parser, so def 5 becomes "5" and then 5
// again. Text that does not parse gives 0, not def.
int ReadIniInt(const QString& section, const QString& ident, int def, const QString& fileName)
{
    QString text;
    ReadIniString(section, ident, QString::number(def), text, fileName);
    int value = 0;
    return DelphiStrToInt(text, value) ? value : 0;
}

// --- Folders ---

bool GetSpecialFolderPath(int csidl, QString& path)
{
    // Both application data ids lead to the same local folder; an unknown id clears path and
    // returns false.
    switch (csidl) {
    case CsidlAppData:
    case CsidlLocalAppData:
        path = LocalAppDataFolder();
        return true;
    case CsidlPersonal:
        path = DocumentsFolder();
        return true;
    default:
        path.clear();
        return false;
    }
}

void GetSystemFolder(QString& path)
{
    path = QStringLiteral("/usr/lib/");
}

void GetWindowsFolder(QString& path)
{
    path = QStringLiteral("/usr/share/");
}

// Falls back to /opt/ when the key or its value is missing. The result ends with a slash, so a
// name can be appended directly.
void GetProgramFilesFolder(QString& path)
{
    Registry reg(RegRoot::HKEY_LOCAL_MACHINE);
    path.clear();
    if (reg.OpenKeyReadOnly(QStringLiteral("\\Software\\Microsoft\\Windows\\CurrentVersion")))
        path = reg.ReadString(QStringLiteral("ProgramFilesDir"));
    if (path.isEmpty())
        path = QStringLiteral("/opt/");
    path = IncludeTrailingSlash(path);
}

// Chooses between the TempPath setting and the private temporary folder, which is also the default
// when nothing is set. The setting gives way when it lies on another file system with less free
// space, or when it is not a folder.
bool GetTempFolder(QString& path)
{
    const QString systemFolder = PrivateTempFolder();
    path = ReadRegString(QStringLiteral("Application"), QStringLiteral("TempPath"), systemFolder);
    if (path != systemFolder) {
        // Two places on one file system have the same free space; measuring it
        // twice could differ by what other programs wrote in between.
        if (!SameFileSystem(path, systemFolder) && PathFreeSpace(path) < PathFreeSpace(systemFolder)) {
            // The setting stays in the registry here, so it is weighed again at the next call and
            // wins once it has enough room.
            path = systemFolder;
        } else if (!QFileInfo(path).isDir()) {
            path = systemFolder;
            DeleteRegValue(QStringLiteral("Application"), QStringLiteral("TempPath"));
        }
    }
    path = IncludeTrailingSlash(path);
    return !path.isEmpty();
}

// --- Files ---

void ListFileNames(const QString& mask, int attributes, QStringList& list)
{
    list.clear();
    ForEachMatch(mask, attributes, [&](const QString& name) { list.append(name); });
}

// Each path starts with the folder as the mask gives it, with forward slashes: a relative mask
// gives relative paths, and one without a folder gives bare names.
void ListFilePaths(const QString& mask, int attributes, QStringList& list)
{
    QString folder = ExtractFilePath(mask);
    folder.replace(u'\\', u'/');
    ForEachMatch(mask, attributes, [&](const QString& name) { list.append(folder + name); });
}

// A missing file or a folder gives 0, the same as an empty file.
std::int64_t GetFileSize64(const QString& fileName)
{
    const QFileInfo info(fileName);
    return info.isFile() ? info.size() : 0;
}

// Keeps the low 32 bits, so sizes from 2 GiB up do not survive: 3 GiB comes back as -1073741824
// and 5 GiB as 1 GiB.
std::int32_t GetFileSize32(const QString& fileName)
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(GetFileSize64(fileName) & 0xFFFFFFFF));
}

// Packs the local modification time in DOS format, date in the high 16 bits and time in the low
// ones. 0 stands for no date: an empty name, a failed query, or something other than a regular
// file.
std::int32_t GetFileDosDate(const QString& fileName)
{
    struct stat st{};
    if (fileName.isEmpty() || ::stat(QFile::encodeName(fileName).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return 0;
    std::tm local{};
    const std::time_t when = st.st_mtime;
    if (!::localtime_r(&when, &local))
        return 0;
    const int year = local.tm_year + 1900;
    // The year has 7 bits counted from 1980, so 2107 is the last that fits. From 2044 on the top
    // bit is set and the result is negative.
    if (year < 1980 || year > 2107)
        return 0;
    const std::uint32_t date = static_cast<std::uint32_t>(((year - 1980) << 9) | ((local.tm_mon + 1) << 5) | local.tm_mday);
    // Seconds are halved to fit 5 bits, so 14:30:10 gives 28672 + 960 + 5 = 29637 and an odd
    // second is lost.
    const std::uint32_t time = static_cast<std::uint32_t>((local.tm_hour << 11) | (local.tm_min << 5) | (local.tm_sec / 2));
    return static_cast<std::int32_t>((date << 16) | time);
}

std::int64_t GetPathDiskFree(const QString& path)
{
    return PathFreeSpace(path);
}

// 512 bytes give ".5K", 1536 give "1.5K" and 1342177280 give "1.25G". Gigabytes are the largest
// unit and get a second decimal.
QString FormatByteSize(std::int64_t size)
{
    float value = static_cast<float>(size) / 1024.0f;
    if (value < 1024.0f)
        return FormatHashes(value, 1) + u'K';
    value /= 1024.0f;
    if (value < 1024.0f)
        return FormatHashes(value, 1) + u'M';
    value /= 1024.0f;
    return FormatHashes(value, 2) + u'G';
}

// From "/a/b/x.ini" to "/a/c/y.jpg" the shared folder is "a", so one step up and then "c" give
// "../c/y.jpg". Paths whose first characters differ, such as two drive letters, have no relative
// form here and target comes back unchanged.
QString MakeRelativePath(const QString& baseFile, const QString& target)
{
    if (baseFile.size() < 2 || target.size() < 2 || baseFile[0] != target[0])
        return target;
    // The result uses backslashes just when target has them and no forward slash.
    const QString separator =
        target.contains(u'\\') && !target.contains(u'/') ? QStringLiteral("\\") : QStringLiteral("/");
    // Both kinds of slash split alike, so base and target may be written in different styles and
    // still share folders.
    const auto folders = [](const QString& fileName) {
        QString folder = ExtractFilePath(fileName);
        folder.replace(u'\\', u'/');
        return folder.split(u'/', Qt::SkipEmptyParts);
    };
    const QStringList baseFolders = folders(baseFile);
    const QStringList targetFolders = folders(target);

    qsizetype common = 0;
    while (common < baseFolders.size() && common < targetFolders.size() &&
           baseFolders[common] == targetFolders[common])
        ++common;

    QString result;
    for (qsizetype i = common; i < baseFolders.size(); ++i)
        result += QStringLiteral("..") + separator;
    for (qsizetype i = common; i < targetFolders.size(); ++i)
        result += targetFolders[i] + separator;
    return result + ExtractFileName(target);
}

// --- Temporary files ---

void RegisterTempFile(const QString& fileName)
{
    // Keeping each name once lets UnregisterTempFile stop at its first match.
    if (!TempFiles().contains(fileName, Qt::CaseInsensitive))
        TempFiles().append(fileName);
}

void UnregisterTempFile(const QString& fileName)
{
    QStringList& list = TempFiles();
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (list[i].compare(fileName, Qt::CaseInsensitive) == 0) {
            list.removeAt(i);
            return;
        }
    }
}

// This is the live list, not a copy: do not loop over it while calling DeleteTempFile, which
// removes entries.
const QStringList& TempFileList()
{
    return TempFiles();
}

// The entries stay in the list, and failures such as a file already gone are ignored.
void DeleteRegisteredTempFiles()
{
    // unlink removes a file or a link, never a folder, and only the listed name.
    for (const QString& name : TempFiles())
        ::unlink(QFile::encodeName(name).constData());
}

// A file that is already gone counts as deleted. When removal fails the entry stays, so a later
// call can try again.
bool DeleteTempFile(const QString& fileName)
{
    if (!QFile::remove(fileName) && QFileInfo::exists(fileName))
        return false;
    UnregisterTempFile(fileName);
    return true;
}

// Keeps the candidates that are registered and still exist as files. The result is a separate
// list, so a caller can delete while looping over it.
QStringList OwnTempFiles(const QStringList& candidates)
{
    QStringList own;
    for (const QString& name : candidates)
        if (TempFiles().contains(name, Qt::CaseInsensitive) && QFileInfo(name).isFile())
            own.append(name);
    return own;
}

// Tries ~tmp0 to ~tmp1000 with ext appended as given, so ext must bring its own dot. Files with
// such names that were not registered here are left alone, and the first failed deletion ends the
// run.
void DeleteOwnNumberedTempFiles(const QString& ext)
{
    QString folder;
    if (!GetTempFolder(folder) || folder.isEmpty())
        return;
    QStringList names;
    for (int n = 0; n <= 1000; ++n)
        names.append(IncludeTrailingSlash(folder) + QStringLiteral("~tmp") + QString::number(n) + ext);
    for (const QString& name : OwnTempFiles(names))
        if (!DeleteTempFile(name))
            break;
}

// Creates and registers a temporary file with room for a copy of fileName. A file of 5000000 bytes
// needs 6000000 free. On success the file exists and the caller should remove it with
// DeleteTempFile; on failure tempName is empty.
bool GetTempFileFor(const QString& fileName, QString& tempName)
{
    tempName.clear();
    QString folder;
    GetTempFolder(folder);
    // The size from the 64-bit query: a file above 2 GiB must not look small.
    const std::int64_t needed = GetFileSize64(fileName) + TempFileSpareBytes;
    if (folder.isEmpty() || PathFreeSpace(folder) < needed) {
        // The second choice is the folder of the source file itself, under the same space demand.
        folder = ExtractFilePath(fileName);
        if (folder.isEmpty() || PathFreeSpace(folder) < needed)
            return false;
    }
    for (int n = 1; n <= TempFileNameLimit; ++n) {
        const QString name = folder + QStringLiteral("~qzalbum%1.tmp").arg(n);
        // Creating the file is itself the test for a free name, so another program cannot take the
        // name between a check and the creation.
        switch (CreateFileExclusive(name)) {
        case ExclusiveCreate::Created:
            tempName = name;
            RegisterTempFile(name);
            return true;
        case ExclusiveCreate::Exists:
            continue;
        case ExclusiveCreate::Failed:
            return false;  // the folder refuses new files: no later name would do better
        }
    }
    return false;
}
