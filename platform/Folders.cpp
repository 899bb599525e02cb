#include "platform/Folders.h"

#include "platform/WriteFailure.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QTemporaryFile>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <vector>

namespace {

QString EnvPath(const char* name)
{
    const char* value = std::getenv(name);
    if (!value || !*value)
        return {};
    const QString path = QFile::decodeName(value);
    // The XDG rules ignore relative paths.
    return QDir::isAbsolutePath(path) ? path : QString();
}

QString XdgFolder(const char* envName, const QString& underHome)
{
    QString path = EnvPath(envName);
    if (path.isEmpty())
        path = QDir::homePath() + u'/' + underHome;
    return IncludeTrailingSlash(path);
}

QString WithoutTrailingSlashes(QString path)
{
    while (path.size() > 1 && path.endsWith(u'/'))
        path.chop(1);
    return path;
}

// The folder that holds path, or "" when path has no folder part left.
QString ParentOf(const QString& path)
{
    const QString p = WithoutTrailingSlashes(path);
    if (p == QStringLiteral("/"))
        return {};
    const qsizetype slash = p.lastIndexOf(u'/');
    if (slash < 0)
        return {};
    return slash == 0 ? QStringLiteral("/") : p.left(slash);
}

// The path itself or its nearest ancestor that exists, or "" when none does.
QString NearestExisting(const QString& path, struct stat* st)
{
    QString p = path;
    while (!p.isEmpty()) {
        if (::stat(QFile::encodeName(p).constData(), st) == 0)
            return p;
        p = ParentOf(p);
    }
    return {};
}

// Our own real directory: not a symlink, a directory, owned by us.
bool IsOwnDirectory(const QByteArray& path)
{
    struct stat st{};
    if (::lstat(path.constData(), &st) != 0)
        return false;
    return S_ISDIR(st.st_mode) && st.st_uid == ::geteuid();
}

QString ProcSelfExe()
{
    char buffer[4096];
    const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
    if (n <= 0)
        return {};
    return QFile::decodeName(QByteArray(buffer, static_cast<qsizetype>(n)));
}

std::mutex fallbackMutex;
QString fallbackTempFolder;  // made by mkdtemp when the usual name is refused

// The private temporary folders this process made, each with the file
// system's identity of the directory it made there.
struct MadeFolder {
    QByteArray Path;
    dev_t Device;
    ino_t Inode;
};
std::mutex madeMutex;
std::vector<MadeFolder> madeFolders;

void NoteMadeFolder(const QByteArray& path)
{
    struct stat st{};
    if (::lstat(path.constData(), &st) != 0)
        return;
    const std::lock_guard<std::mutex> lock(madeMutex);
    madeFolders.push_back({path, st.st_dev, st.st_ino});
}

} // namespace

QString IncludeTrailingSlash(const QString& folder)
{
    if (folder.isEmpty() || folder.endsWith(u'/'))
        return folder;
    return folder + u'/';
}

QString ExtractFilePath(const QString& fileName)
{
    const qsizetype i = std::max(fileName.lastIndexOf(u'/'), fileName.lastIndexOf(u'\\'));
    return i < 0 ? QString() : fileName.left(i + 1);
}

QString ExtractFileName(const QString& fileName)
{
    const qsizetype i = std::max(fileName.lastIndexOf(u'/'), fileName.lastIndexOf(u'\\'));
    return fileName.mid(i + 1);
}

QString LowerFileExt(const QString& fileName)
{
    const QString name = ExtractFileName(fileName);
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot < 0 ? QString() : name.mid(dot).toLower();
}

QString ChangeFileExt(const QString& fileName, const QString& ext)
{
    const qsizetype slash = std::max(fileName.lastIndexOf(u'/'), fileName.lastIndexOf(u'\\'));
    const qsizetype dot = fileName.lastIndexOf(u'.');
    if (dot > slash)
        return fileName.left(dot) + ext;
    return fileName + ext;
}

QString LocalAppDataFolder()
{
    return XdgFolder("XDG_DATA_HOME", QStringLiteral(".local/share"));
}

QString DocumentsFolder()
{
    return XdgFolder("XDG_DOCUMENTS_DIR", QStringLiteral("Documents"));
}

QString SettingsStoreFolder()
{
    return XdgFolder("XDG_CONFIG_HOME", QStringLiteral(".config")) + QStringLiteral("qzalbum/");
}

QString UserCacheFolder()
{
    return XdgFolder("XDG_CACHE_HOME", QStringLiteral(".cache")) + QStringLiteral("qzalbum/");
}

namespace {

// True when a file can be made in folder (made first when missing): modes
// alone do not tell, as the superuser passes them and an immutable folder
// refuses even the superuser.
bool FolderTakesFiles(const QString& folder)
{
    if (!QDir().mkpath(folder))
        return false;
    QTemporaryFile probe(folder + QStringLiteral(".probe-XXXXXX"));
    return probe.open();
}

} // namespace

QString ThumbnailCacheFolder(const QString& folder)
{
    static std::mutex lock;
    static QHash<QString, QString> known;
    const QString source = IncludeTrailingSlash(QDir::cleanPath(QDir(folder).absolutePath()));
    const std::lock_guard<std::mutex> guard(lock);
    if (const auto it = known.constFind(source); it != known.constEnd())
        return *it;
    QString cache = source + QStringLiteral("zoom/");
    if (!FolderTakesFiles(cache)) {
        // Each material folder keeps its own cache, named by its path.
        const QString key = QString::fromLatin1(
            QCryptographicHash::hash(source.toUtf8(), QCryptographicHash::Sha1).toHex().left(16));
        cache = UserCacheFolder() + QStringLiteral("zoom/") + key + QLatin1Char('/');
        if (!QDir().mkpath(cache))
            cache.clear();
    }
    known.insert(source, cache);
    return cache;
}

QString ProgramFolder()
{
    if (QCoreApplication::instance())
        return IncludeTrailingSlash(QCoreApplication::applicationDirPath());
    return ExtractFilePath(ProcSelfExe());
}

QString PrivateTempFolder()
{
    QStringList bases;
    const QString tmpDir = WithoutTrailingSlashes(EnvPath("TMPDIR"));
    if (!tmpDir.isEmpty())
        bases.append(tmpDir);
    if (!bases.contains(QStringLiteral("/tmp")))
        bases.append(QStringLiteral("/tmp"));
    const QString own = QStringLiteral("/qzalbum-%1").arg(::geteuid());

    for (const QString& base : bases) {
        const QByteArray dir = QFile::encodeName(base + own);
        if (IsOwnDirectory(dir))
            return base + own + u'/';
        const bool made = ::mkdir(dir.constData(), 0700) == 0;
        if (made)
            NoteMadeFolder(dir);
        if (made || errno == EEXIST) {
            if (IsOwnDirectory(dir))
                return base + own + u'/';
            break;  // the name is taken by something that is not ours
        }
        // The base folder itself is missing or closed to us: try the next one.
    }

    // Refused or impossible: a folder of our own with a name nobody could guess.
    std::lock_guard<std::mutex> lock(fallbackMutex);
    for (const QString& base : bases) {
        if (fallbackTempFolder.startsWith(base + own + u'.') && IsOwnDirectory(QFile::encodeName(fallbackTempFolder)))
            return fallbackTempFolder + u'/';
    }
    for (const QString& base : bases) {
        QByteArray pattern = QFile::encodeName(base + own + QStringLiteral(".XXXXXX"));
        if (::mkdtemp(pattern.data())) {
            NoteMadeFolder(pattern);
            fallbackTempFolder = QFile::decodeName(pattern);
            return fallbackTempFolder + u'/';
        }
    }
    return {};
}

void RemoveMadeTempFolders()
{
    const std::lock_guard<std::mutex> lock(madeMutex);
    for (const MadeFolder& folder : madeFolders) {
        // Only the very directory made here, and only when nothing is left
        // in it: rmdir refuses a folder that holds a file of anybody's.
        struct stat st{};
        if (::lstat(folder.Path.constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_dev == folder.Device
            && st.st_ino == folder.Inode)
            ::rmdir(folder.Path.constData());
    }
    madeFolders.clear();
}

qint64 PathFreeSpace(const QString& path)
{
    struct stat st{};
    const QString existing = NearestExisting(path, &st);
    if (existing.isEmpty())
        return -1;
    struct statvfs vfs{};
    if (::statvfs(QFile::encodeName(existing).constData(), &vfs) != 0)
        return -1;
    return static_cast<qint64>(vfs.f_bavail) * static_cast<qint64>(vfs.f_frsize);
}

bool SameFileSystem(const QString& a, const QString& b)
{
    struct stat stA{};
    struct stat stB{};
    if (NearestExisting(a, &stA).isEmpty() || NearestExisting(b, &stB).isEmpty())
        return false;
    return stA.st_dev == stB.st_dev;
}

ExclusiveCreate CreateFileExclusive(const QString& fileName, QString* errorText, QString* reason)
{
    if (fileName.contains(QChar(0))) {
        if (reason)
            *reason = QStringLiteral("the name holds a NUL character");
        if (errorText)
            *errorText = QStringLiteral("Cannot create the file \"%1\": the name holds a NUL character")
                             .arg(QString(fileName).replace(QChar(0), QLatin1Char('?')));
        return ExclusiveCreate::Failed;
    }
    const int fd = ::open(QFile::encodeName(fileName).constData(),
                          O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) {
        ::close(fd);
        return ExclusiveCreate::Created;
    }
    const int why = errno;
    if (why == EEXIST)
        return ExclusiveCreate::Exists;
    if (reason)
        *reason = SystemReason(why);
    if (errorText)
        *errorText = QStringLiteral("Cannot create the file \"%1\": %2").arg(fileName, SystemReason(why));
    return ExclusiveCreate::Failed;
}
