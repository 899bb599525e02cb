#include "platform/FileBytes.h"

#include <QFile>
#include <QFileInfo>
#include <QIODevice>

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
    if (file.size() > maxSize)
        return FileBytesResult::TooLarge;
    return ReadDeviceBytes(file, maxSize, bytes);
}

FileBytesResult ReadDeviceBytes(QIODevice& device, qint64 maxSize, QByteArray& bytes)
{
    bytes.clear();
    maxSize = std::clamp<qint64>(maxSize, 0, AnyDeviceSize);
    const qint64 told = device.isSequential() ? 0 : std::max<qint64>(device.size() - device.pos(), 0);
    if (told > maxSize)
        return FileBytesResult::TooLarge;
    // An array made of its size holds that size exactly, where one resized
    // from empty (as read(n) and readAll() make theirs) may reserve twice.
    if (told > 0) {
        bytes = QByteArray(static_cast<qsizetype>(told), Qt::Uninitialized);
        qint64 filled = 0;
        while (filled < told) {
            const qint64 got = device.read(bytes.data() + filled, told - filled);
            if (got < 0) {
                bytes.clear();
                return FileBytesResult::Unreadable;
            }
            if (got == 0)
                break;
            filled += got;
        }
        if (filled < told) {
            bytes.truncate(static_cast<qsizetype>(filled));
            return FileBytesResult::Read;
        }
    }
    // Whatever it gives beyond what it told, a block at a time up to the
    // limit (one byte past it tells that there is more).
    constexpr qint64 Block = 64 * 1024;
    char block[Block];
    for (;;) {
        const qint64 room = maxSize + 1 - bytes.size();
        const qint64 got = device.read(block, std::min(Block, room));
        if (got < 0) {
            bytes.clear();
            return FileBytesResult::Unreadable;
        }
        if (got == 0)
            break;
        bytes.append(block, static_cast<qsizetype>(got));
        if (bytes.size() > maxSize) {
            bytes.clear();
            return FileBytesResult::TooLarge;
        }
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
