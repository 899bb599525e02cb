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

// An EXIF block (the TIFF layout) whose IFD0 holds one orientation entry, a
// SHORT of value; with Exif, "Exif\0\0" ahead of it as some writers put it.
inline QByteArray OrientationBlock(int value, bool bigEndian = false, bool exifPrefix = false)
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
    u16(3);       // SHORT
    u32(1);
    u16(unsigned(value));
    u16(0);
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

} // namespace exifchunk
