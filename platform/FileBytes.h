#pragma once
// Reading a whole small file (a settings file, say) without trusting it: the
// memory asked for follows the bytes the file holds, never a fixed upper bound,
// and a file beyond the caller's limit is refused before it is read.
#include <QByteArray>
#include <QString>

enum class FileBytesResult {
    Read,      // bytes holds the whole file
    Missing,   // no such file
    Unreadable,// a folder, no permission, or a read error
    TooLarge,  // more than maxSize bytes (also when it grew past it while read)
};

FileBytesResult ReadFileBytes(const QString& fileName, qint64 maxSize, QByteArray& bytes);

// "64 MiB", "512 KiB", "100 bytes": a limit as a user reads it.
QString FileSizeLimitText(qint64 bytes);
