/*
 * Derives permission bits from the file standing at the target or, when stat finds none, from the
 * process mask, then applies them with chmod to a finished file or a fresh copy. Both routes ask
 * PlainWriteMode, which has to see the target before it is replaced or created.
 */
#include "platform/OutputFileMode.h"

#include "platform/WriteFailure.h"

#include <QFile>

#include <sys/stat.h>

unsigned FileCreationMask()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly))
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.startsWith("Umask:")) {
                bool ok = false;
                // Parsed as octal after the six characters of the label: "0022" gives 022.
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
    // An old file of mode 0444 gives 0644.
    if (::stat(QFile::encodeName(target).constData(), &old) == 0)
        return (old.st_mode & 0777) | S_IWUSR;
    return 0666 & ~FileCreationMask();
}

bool GivePlainWriteMode(const QString& file, const QString& target)
{
    return ::chmod(QFile::encodeName(file).constData(), PlainWriteMode(target)) == 0;
}

bool CopyAsPlainWrite(const QString& from, const QString& to, QString* reason)
{
    // Taken before the open below creates the file, which stat would then find.
    const unsigned mode = PlainWriteMode(to);
    QFile source(from);
    QFile target(to);
    // Like the toolkit's copy, a file already there is not replaced; unlike
    // it, the system's own reason is kept.
    const auto fail = [&](const QFileDevice& device) {
        if (reason)
            *reason = DeviceReason(device);
        return false;
    };
    if (!source.open(QIODevice::ReadOnly))
        return fail(source);
    if (!target.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return fail(target);
    bool ok = true;
    while (ok && !source.atEnd()) {
        const QByteArray block = source.read(1 << 20);
        // An empty block before the end means a failed read.
        ok = (!block.isEmpty() || source.atEnd()) && target.write(block) == block.size();
    }
    ok = ok && target.flush();
    if (!ok) {
        const bool readFailed = source.error() != QFileDevice::NoError;
        // Reported before close and remove, which can reset the device's error.
        fail(readFailed ? static_cast<const QFileDevice&>(source) : target);
        target.close();
        target.remove();
        return false;
    }
    target.close();
    ::chmod(QFile::encodeName(to).constData(), mode);
    return true;
}
