#include "platform/FileBytes.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>

FileBytesResult ReadFileBytes(const QString& fileName, qint64 maxSize, QByteArray& bytes)
{
    bytes.clear();
    const QFileInfo info(fileName);
    if (!info.exists())
        return FileBytesResult::Missing;
    if (info.isDir())
        return FileBytesResult::Unreadable;
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return FileBytesResult::Unreadable;
    const qint64 size = file.size();
    if (size > maxSize)
        return FileBytesResult::TooLarge;

    // The size the file says it has, then whatever it gained meanwhile (or all
    // of a file that reports no size), a block at a time up to the limit.
    constexpr qint64 kBlock = 64 * 1024;
    qint64 filled = 0;
    bytes.resize(size);
    for (;;) {
        if (filled == bytes.size()) {
            if (bytes.size() > maxSize)
                break;
            bytes.resize(std::min(bytes.size() + kBlock, maxSize + 1));
        }
        const qint64 got = file.read(bytes.data() + filled, bytes.size() - filled);
        if (got < 0) {
            bytes.clear();
            return FileBytesResult::Unreadable;
        }
        if (got == 0)
            break;
        filled += got;
    }
    bytes.resize(filled);
    if (filled > maxSize) {
        bytes.clear();
        return FileBytesResult::TooLarge;
    }
    return FileBytesResult::Read;
}

QString FileSizeLimitText(qint64 bytes)
{
    if (bytes >= 1024 * 1024 && bytes % (1024 * 1024) == 0)
        return QStringLiteral("%1 MiB").arg(bytes / (1024 * 1024));
    if (bytes >= 1024 && bytes % 1024 == 0)
        return QStringLiteral("%1 KiB").arg(bytes / 1024);
    return QStringLiteral("%1 bytes").arg(bytes);
}
