#pragma once
// Small reading steps shared by the readers of layered documents and layer
// styles: nothing is read that the file does not hold.
#include "platform/Bitmap.h"

#include <QByteArray>
#include <QFile>

#include <cstdint>

// A layered document may hold 512 MB while it is read and drawn. Its canvas
// is held three times: the view (three bytes a pixel), its background (one)
// and the flattened picture (four), so the canvas may have at most
// 67,108,864 pixels, and no side longer than the 30,000 pixels a layer's BMP
// stream may have; any other canvas is refused before anything is made,
// whatever else the file holds, with a message naming the file and its size.
// Its layers hold what the canvas leaves of that, and at most the document's
// LayerBytesLimit: past that, they are flattened into the view and the
// picture as soon as each is ready, so that a document of many large layers
// takes what one of them does. Read for its picture only, the canvas is held
// once and the layers held are flattened together whenever they would hold
// more.
inline constexpr std::int64_t QzlDocumentBytes = std::int64_t(512) << 20;
inline constexpr std::int64_t QzlCanvasBytesPerPixel = 3 + 1 + 4;
inline constexpr std::int64_t QzlCanvasMaxPixels = QzlDocumentBytes / QzlCanvasBytesPerPixel;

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
