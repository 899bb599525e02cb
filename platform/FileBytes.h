#pragma once
// Reading a whole small file (a settings file, say) without trusting it: the
// memory asked for follows the bytes the file holds, never a fixed upper bound,
// and a file beyond the caller's limit is refused before it is read.
#include <QByteArray>
#include <QString>

class QIODevice;

enum class FileBytesResult {
    Read,      // bytes holds the whole file
    Missing,   // no such file
    Unreadable,// a folder, no permission, or a read error
    TooLarge,  // more than maxSize bytes (also when it grew past it while read)
};

FileBytesResult ReadFileBytes(const QString& fileName, qint64 maxSize, QByteArray& bytes);

// The rest of a device from where it stands, the same way: an array of just
// the bytes the device says it holds (never more, as QIODevice's read(n) and
// readAll() would reserve), then whatever it gives beyond them (a device of
// unknown size, a file that grew) a block at a time up to the limit. Read,
// TooLarge or Unreadable.
FileBytesResult ReadDeviceBytes(QIODevice& device, qint64 maxSize, QByteArray& bytes);

// A limit as large as any array can be: the device's bytes, all of them.
constexpr qint64 AnyDeviceSize = qint64(1) << 62;

// "64 MiB", "512 KiB", "100 bytes": a limit as a user reads it.
QString FileSizeLimitText(qint64 bytes);
