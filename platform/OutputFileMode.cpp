#include "platform/OutputFileMode.h"

#include <QFile>

#include <sys/stat.h>

unsigned FileCreationMask()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly))
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.startsWith("Umask:")) {
                bool ok = false;
                const uint mask = line.mid(6).trimmed().toUInt(&ok, 8);
                if (ok)
                    return mask & 0777;
            }
    // Without /proc the usual mask of a desktop session.
    return 022;
}

unsigned PlainWriteMode(const QString& target)
{
    struct stat old {};
    if (::stat(QFile::encodeName(target).constData(), &old) == 0)
        return (old.st_mode & 0777) | S_IWUSR;
    return 0666 & ~FileCreationMask();
}

bool GivePlainWriteMode(const QString& file, const QString& target)
{
    return ::chmod(QFile::encodeName(file).constData(), PlainWriteMode(target)) == 0;
}

bool CopyAsPlainWrite(const QString& from, const QString& to)
{
    const unsigned mode = PlainWriteMode(to);
    if (!QFile::copy(from, to))
        return false;
    ::chmod(QFile::encodeName(to).constData(), mode);
    return true;
}
