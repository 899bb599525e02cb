#pragma once
// Pictures of a few bytes announcing a size, in every format the program
// reads, written byte by byte as no writer makes them: a header and no
// pixels, or blank rows that compress to nothing. What the limit on a
// picture's pixels is tried with.
#include "tests/BmpFixture.h"
#include "tests/ExifChunkFixture.h"
#include "tests/platform/PictureFixtures.h"

#include <QByteArray>

namespace picturefixture {

inline QByteArray PngHeaderChunk(quint32 w, quint32 h, int depth, int colourType)
{
    QByteArray ihdr;
    exifchunk::PutBig32(ihdr, w);
    exifchunk::PutBig32(ihdr, h);
    ihdr += char(depth);
    ihdr += char(colourType);
    ihdr += QByteArray(3, '\0');
    return exifchunk::PngChunk("IHDR", ihdr);
}

// A 1-bit grey PNG announcing w x h pixels, with no image data.
inline QByteArray PngAnnouncing(quint32 w, quint32 h)
{
    return QByteArray("\x89PNG\r\n\x1A\n", 8) + PngHeaderChunk(w, h, 1, 0) + exifchunk::PngChunk("IEND", {});
}

// A 9 x 6 RGB PNG whose next chunk, a text chunk, announces length bytes and
// holds none: 41 bytes.
inline QByteArray PngWithTextChunkAnnouncing(quint32 length)
{
    QByteArray png = QByteArray("\x89PNG\r\n\x1A\n", 8) + PngHeaderChunk(9, 6, 8, 2);
    exifchunk::PutBig32(png, length);
    return png + "tEXt";
}

// A GIF whose screen and one frame announce w x h pixels, two colours, and
// whose data ends after its first codes.
inline QByteArray GifAnnouncing(int w, int h)
{
    QByteArray gif("GIF89a");
    const auto put16 = [&](int v) {
        gif += char(v & 0xFF);
        gif += char((v >> 8) & 0xFF);
    };
    put16(w);
    put16(h);
    gif += char(0x80);   // a global colour table of two colours
    gif += QByteArray(2, '\0');
    gif += QByteArray("\xFF\xFF\xFF\x00\x00\x00", 6);
    gif += char(0x2C);
    put16(0);
    put16(0);
    put16(w);
    put16(h);
    gif += char(0);
    gif += char(2);      // the least code size
    gif += QByteArray("\x02\x4C\x01\x00", 4);
    return gif + char(0x3B);
}

// A lossless WebP announcing w x h pixels (at most 16383 a side) with no
// picture data.
inline QByteArray WebpAnnouncing(int w, int h)
{
    const quint32 bits = quint32(w - 1) | (quint32(h - 1) << 14);
    QByteArray vp8l("\x2F", 1);
    for (int i = 0; i < 4; ++i)
        vp8l += char((bits >> (8 * i)) & 0xFF);
    vp8l += QByteArray(11, '\0');
    const auto little32 = [](quint32 v) {
        QByteArray b;
        for (int i = 0; i < 4; ++i)
            b += char((v >> (8 * i)) & 0xFF);
        return b;
    };
    const QByteArray chunk = QByteArray("VP8L") + little32(quint32(vp8l.size())) + vp8l;
    return QByteArray("RIFF") + little32(quint32(4 + chunk.size())) + QByteArray("WEBP") + chunk;
}

// An 8-bit RLE bitmap announcing w x h pixels: as many end-of-line codes as
// the reader asks of data describing that many pixels (a byte for every
// 1,024 of them), then the end of the bitmap; its pixels are undefined.
inline QByteArray BmpAnnouncing(int w, int h)
{
    bmpfixture::Layout layout;
    layout.Width = w;
    layout.Height = h;
    layout.Bits = 8;
    layout.Compression = bmpfixture::Rle8;
    layout.Palette = {qRgb(255, 255, 255), qRgb(0, 0, 0)};
    const qint64 codes = (qint64(w) * h / 1024) / 2 + 1;
    QByteArray data;
    data.reserve(qsizetype(codes * 2 + 2));
    for (qint64 i = 0; i < codes; ++i)
        data += QByteArray("\x00\x00", 2);
    layout.Data = data + QByteArray("\x00\x01", 2);
    return bmpfixture::Write(layout);
}

// A blank fax page of w x h pixels (0 white), compressed by CCITT group 4 in
// strips of rowsPerStrip rows: each row one code (a bit), so a strip takes a
// byte for every eight of its rows.
inline QByteArray BlankG4Tiff(quint32 w, quint32 h, quint32 rowsPerStrip = 2048)
{
    const quint32 strips = (h + rowsPerStrip - 1) / rowsPerStrip;
    QByteArray b("II*\0\x08\0\0\0", 8);
    const auto put16 = [&](quint32 v) {
        b += char(v & 0xFF);
        b += char((v >> 8) & 0xFF);
    };
    const auto put32 = [&](quint32 v) {
        put16(v & 0xFFFF);
        put16(v >> 16);
    };
    const int entries = 9;
    const quint32 offsetsAt = 8 + 2 + entries * 12 + 4, countsAt = offsetsAt + 4 * strips,
                  dataAt = countsAt + 4 * strips;
    const auto entry = [&](quint16 tag, quint16 type, quint32 count, quint32 value) {
        put16(tag);
        put16(type);
        put32(count);
        put32(value);
    };
    const auto stripBytes = [&](quint32 strip) { return (std::min(rowsPerStrip, h - strip * rowsPerStrip) + 7) / 8; };
    put16(entries);
    entry(TIFFTAG_IMAGEWIDTH, TIFF_LONG, 1, w);
    entry(TIFFTAG_IMAGELENGTH, TIFF_LONG, 1, h);
    entry(TIFFTAG_BITSPERSAMPLE, TIFF_SHORT, 1, 1);
    entry(TIFFTAG_COMPRESSION, TIFF_SHORT, 1, COMPRESSION_CCITTFAX4);
    entry(TIFFTAG_PHOTOMETRIC, TIFF_SHORT, 1, PHOTOMETRIC_MINISWHITE);
    entry(TIFFTAG_STRIPOFFSETS, TIFF_LONG, strips, strips > 1 ? offsetsAt : dataAt);
    entry(TIFFTAG_SAMPLESPERPIXEL, TIFF_SHORT, 1, 1);
    entry(TIFFTAG_ROWSPERSTRIP, TIFF_LONG, 1, rowsPerStrip);
    entry(TIFFTAG_STRIPBYTECOUNTS, TIFF_LONG, strips, strips > 1 ? countsAt : stripBytes(0));
    put32(0);
    for (quint32 s = 0, at = dataAt; s < strips; at += stripBytes(s++))
        put32(at);
    for (quint32 s = 0; s < strips; ++s)
        put32(stripBytes(s));
    for (quint32 s = 0; s < strips; ++s)
        b += QByteArray(int(stripBytes(s)), char(0xFF));   // a 1, the V0 code, for each row
    return b;
}

// The bytes past the Add command's floor of 500: a JPEG with a comment
// segment put after its start, any other picture followed by zeros, which
// its reader never reaches.
inline QByteArray PastTheFloor(QByteArray bytes)
{
    if (bytes.size() >= 600)
        return bytes;
    if (JpegImage::IsJpegData(bytes))
        return bytes.insert(2, QByteArray("\xFF\xFE\x02\x58", 4) + QByteArray(0x258 - 2, 'c'));
    return bytes + QByteArray(600 - bytes.size(), '\0');
}

} // namespace picturefixture
