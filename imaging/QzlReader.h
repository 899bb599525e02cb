#pragma once
// Small reading steps shared by the readers of layered documents and layer
// styles: nothing is read that the file does not hold.
#include "platform/Bitmap.h"

#include <QByteArray>
#include <QFile>

#include <cstdint>

// Reads exactly size bytes from the file position; False when the file holds
// fewer (nothing larger than the rest of the file is ever allocated).
bool ReadExactly(QFile& file, qint64 size, QByteArray& bytes);

// A whole record from the file position, zeroed first.
template <typename T>
bool ReadRecord(QFile& file, T& record)
{
    record = T{};
    return file.read(reinterpret_cast<char*>(&record), sizeof record) == static_cast<qint64>(sizeof record);
}

// One BMP stream of the given size from the file position, decoded.
bool ReadBmpFromFile(QFile& file, std::int64_t size, Bitmap& bitmap);
