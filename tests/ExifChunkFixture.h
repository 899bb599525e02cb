#pragma once
// PNG and WebP files carrying an EXIF block in each of the places writers put
// one, spliced chunk by chunk here from what a test says, around pictures the
// formats' own writers made: for the orientation reader's tests and the fuzz
// seeds.
#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QSize>

#include <zlib.h>

#include <cstdint>

namespace exifchunk {

inline void PutBig32(QByteArray& b, std::uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        b += static_cast<char>((v >> shift) & 0xFF);
}

inline void PutLittle32(QByteArray& b, std::uint32_t v)
{
    for (int shift = 0; shift < 32; shift += 8)
        b += static_cast<char>((v >> shift) & 0xFF);
}

// The four value bytes of an IFD entry holding one value of an integer type
// (BYTE 1, SHORT 3, LONG 4, SBYTE 6, SSHORT 8, SLONG 9): the value in the
// block's byte order from the first byte on, the bytes it leaves 0.
inline QByteArray EntryValueBytes(unsigned type, std::uint32_t value, bool bigEndian)
{
    const int size = type == 1 || type == 6 ? 1 : type == 3 || type == 8 ? 2 : 4;
    QByteArray bytes(4, '\0');
    for (int i = 0; i < size; ++i)
        bytes[bigEndian ? size - 1 - i : i] = static_cast<char>((value >> (8 * i)) & 0xFF);
    return bytes;
}

// An EXIF block (the TIFF layout) whose IFD0 holds one orientation entry, one
// value of an integer type (a SHORT unless told); with Exif, "Exif\0\0"
// ahead of it as some writers put it.
inline QByteArray OrientationBlock(int value, bool bigEndian = false, bool exifPrefix = false, unsigned type = 3)
{
    QByteArray t = exifPrefix ? QByteArray("Exif\0\0", 6) : QByteArray();
    const auto u16 = [&](unsigned v) {
        bigEndian ? t.append(char((v >> 8) & 0xFF)).append(char(v & 0xFF))
                  : t.append(char(v & 0xFF)).append(char((v >> 8) & 0xFF));
    };
    const auto u32 = [&](std::uint32_t v) {
        bigEndian ? (u16(v >> 16), u16(v & 0xFFFF)) : (u16(v & 0xFFFF), u16(v >> 16));
    };
    t.append(bigEndian ? "MM" : "II");
    u16(42);
    u32(8);
    u16(1);       // one entry
    u16(0x0112);  // orientation
    u16(type);
    u32(1);
    t += EntryValueBytes(type, std::uint32_t(value), bigEndian);
    u32(0);       // no next directory
    return t;
}

// A PNG chunk: length, type, data and its check value.
inline QByteArray PngChunk(const char* type, const QByteArray& data)
{
    QByteArray chunk;
    PutBig32(chunk, static_cast<std::uint32_t>(data.size()));
    const QByteArray body = QByteArray(type, 4) + data;
    chunk += body;
    PutBig32(chunk, static_cast<std::uint32_t>(
                        crc32(0, reinterpret_cast<const Bytef*>(body.constData()), static_cast<uInt>(body.size()))));
    return chunk;
}

// A picture as Qt's PNG writer stores it.
inline QByteArray Png(const QImage& picture)
{
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    return png;
}

// The PNG with chunks put right after its header chunk (ahead of the picture
// data) and right before its end chunk (after it).
inline QByteArray WithPngChunks(const QByteArray& png, const QByteArray& ahead, const QByteArray& behind)
{
    constexpr int HeaderEnd = 8 + 12 + 13;  // the signature and the IHDR chunk
    const qsizetype end = png.size() - 12;  // the IEND chunk
    return png.left(HeaderEnd) + ahead + png.mid(HeaderEnd, end - HeaderEnd) + behind + png.mid(end);
}

// The text ImageMagick keeps an EXIF block in: its name, its length and its
// bytes in hexadecimal, 36 bytes a line.
inline QByteArray RawProfileText(const QByteArray& block)
{
    QByteArray text = "\nexif\n" + QByteArray::number(block.size()).rightJustified(8, ' ') + '\n';
    for (qsizetype at = 0; at < block.size(); at += 36)
        text += block.mid(at, 36).toHex() + '\n';
    return text;
}

// A tEXt or (compressed) zTXt chunk named "Raw profile type exif" holding text.
inline QByteArray RawProfileChunk(const QByteArray& text, bool compressed)
{
    const QByteArray keyword("Raw profile type exif\0", 22);
    if (!compressed)
        return PngChunk("tEXt", keyword + text);
    // qCompress puts the length ahead of the zlib stream.
    return PngChunk("zTXt", keyword + QByteArray(1, '\0') + qCompress(text).mid(4));
}

// A picture as Qt's WebP writer stores it: one VP8 or VP8L chunk.
inline QByteArray SimpleWebp(const QImage& picture, bool lossless)
{
    QByteArray webp;
    QBuffer buffer(&webp);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "WEBP", lossless ? 100 : 90);
    return webp;
}

// A RIFF chunk, padded to an even length.
inline QByteArray RiffChunk(const char* fourcc, const QByteArray& data)
{
    QByteArray chunk(fourcc, 4);
    PutLittle32(chunk, static_cast<std::uint32_t>(data.size()));
    chunk += data;
    if (data.size() % 2)
        chunk += '\0';
    return chunk;
}

// The picture of a simple WebP file of that size as an extended file: its
// header chunk with the flags given (0x08: it carries an EXIF chunk, 0x10: alpha), then the
// picture's chunk, then the chunks behind.
inline QByteArray ExtendedWebp(const QByteArray& simple, QSize size, unsigned char flags, const QByteArray& behind)
{
    QByteArray header(1, static_cast<char>(flags));
    header += QByteArray(3, '\0');
    for (const int side : {size.width() - 1, size.height() - 1})
        for (int shift = 0; shift < 24; shift += 8)
            header += static_cast<char>((side >> shift) & 0xFF);
    const QByteArray chunks = RiffChunk("VP8X", header) + simple.mid(12) + behind;
    QByteArray file("RIFF");
    PutLittle32(file, static_cast<std::uint32_t>(4 + chunks.size()));
    return file + "WEBP" + chunks;
}

// A file exiftool tagged with a SHORT orientation (a JPEG, a PNG or a WebP:
// exiftool writes no other type) with that entry's type changed to another
// integer type, its value kept and placed as that type places it; a PNG's
// chunk gets its check value again. Empty when the file holds no such entry.
inline QByteArray WithOrientationType(QByteArray file, unsigned type)
{
    for (const bool big : {false, true}) {
        const QByteArray entry = big ? QByteArray("\x01\x12\x00\x03\x00\x00\x00\x01", 8)
                                     : QByteArray("\x12\x01\x03\x00\x01\x00\x00\x00", 8);
        const qsizetype at = file.indexOf(entry);
        if (at < 0 || at + 12 > file.size())
            continue;
        const auto byte = [&](qsizetype i) { return std::uint32_t(static_cast<unsigned char>(file[i])); };
        const std::uint32_t value = big ? (byte(at + 8) << 8) | byte(at + 9) : byte(at + 8) | (byte(at + 9) << 8);
        file[at + (big ? 3 : 2)] = static_cast<char>(type);
        file.replace(at + 8, 4, EntryValueBytes(type, value, big));
        if (file.startsWith("\x89PNG")) {
            // The chunk holding the entry: its data and type get a new check value.
            qsizetype chunk = 8;
            while (chunk + 12 <= file.size()) {
                const qsizetype length = qsizetype(byte(chunk) << 24 | byte(chunk + 1) << 16 | byte(chunk + 2) << 8 |
                                                   byte(chunk + 3));
                if (at < chunk + 8 + length) {
                    const QByteArray body = file.mid(chunk + 4, 4 + length);
                    QByteArray check;
                    PutBig32(check, static_cast<std::uint32_t>(crc32(
                                        0, reinterpret_cast<const Bytef*>(body.constData()), static_cast<uInt>(body.size()))));
                    file.replace(chunk + 8 + length, 4, check);
                    break;
                }
                chunk += 12 + length;
            }
        }
        return file;
    }
    return {};
}

} // namespace exifchunk
