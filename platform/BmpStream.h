#pragma once
// Windows bitmap streams ("BM" files), read and written by our own code so that
// every picture that arrives as a BMP is judged by one set of checks.
//
// Reading takes 1, 4, 8, 16, 24 and 32 bits per pixel, rows stored bottom-up or
// top-down, bit-field masks of any width (with or without an alpha mask) and
// RLE4/RLE8 compression, under the Windows headers (12, 40, 52, 56, 108 and 124
// bytes) and OS/2 2.x headers of 16 to 64 bytes (the fields a short one leaves
// out count as 0). Masks count only with bit-field coding: plain rows keep the
// depth's own colours and no alpha, whatever masks a newer header names. A
// stream holding a JPEG or PNG picture in place of its rows, or pixels in an
// OS/2 Huffman 1D or RLE24 coding, is refused, saying so. The result keeps the
// stream's own depth class:
//   1, 4, 8 bits: pf8bit, each byte the palette index, the stream's palette;
//                 entries it does not have are white, so an index past the
//                 palette shows white. Pixels an RLE stream leaves unwritten
//                 (passed over by a jump, a line or picture ended early) take
//                 a white entry of the palette, or, when all 256 entries are
//                 the stream's and none is white, the picture comes out pf24bit
//                 with those pixels white;
//   16, 24 bits:  pf24bit, or pf32bit when the stream's bit fields hold an
//                 alpha mask;
//   32 bits:      pf32bit with the fourth byte as stored (or from the alpha
//                 mask when the bit fields hold one); it is never premultiplied.
// Mask channels of any width are widened to 8 bits as value x 255 / largest
// value, rounded.
// Every header field is checked against the bytes that follow before a pixel
// is made: a stream whose rows, palette or masks are not all there, whose size
// is below 1 or above the side limit, whose depth or coding no bitmap has,
// whose plane count is not 1, whose palette count is more than its depth
// allows or whose file-size field claims more bytes than the stream has, is
// refused. Every refusal can say why, in a sentence for the user.
#include "platform/Bitmap.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <span>

// The largest side a stream may claim unless the caller says otherwise.
inline constexpr int BmpMaxSide = 30000;
// The bytes ReadBmpHeader looks at, at most: the file header, the largest
// information header and the masks that may follow it.
inline constexpr int BmpHeaderBytes = 14 + 124 + 16;

// What the headers of a stream say, once they have been checked.
struct BmpInfo {
    int Width = 0;
    int Height = 0;                // always positive; TopDown tells the row order
    bool TopDown = false;
    int Bits = 0;                  // 1, 4, 8, 16, 24 or 32
    std::uint32_t Compression = 0; // 0 plain rows, 1 RLE8, 2 RLE4, 3 and 6 bit fields
    int PaletteCount = 0;          // entries stored (bits <= 8)
    std::uint32_t PaletteOffset = 0;
    int PaletteEntrySize = 4;      // 3 in the oldest header form
    std::uint32_t DataOffset = 0;  // first byte of the pixel data
    std::uint32_t RedMask = 0, GreenMask = 0, BlueMask = 0, AlphaMask = 0;
};

// Checks the headers of a stream against its length. True when a reader may
// go on: plain rows all present, RLE data at least begun and not claiming far
// more pixels than its bytes can describe. whyRefused, when given, gets the
// reason of a refusal.
bool ReadBmpHeader(std::span<const std::uint8_t> bytes, BmpInfo& info, int maxSide = BmpMaxSide,
                   QString* whyRefused = nullptr);
inline bool ReadBmpHeader(const QByteArray& bytes, BmpInfo& info, int maxSide = BmpMaxSide,
                          QString* whyRefused = nullptr)
{
    return ReadBmpHeader({reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                          static_cast<std::size_t>(bytes.size())},
                         info, maxSide, whyRefused);
}
// The same from the stream's first bytes (BmpHeaderBytes of them, or all when
// the stream is shorter) and its whole length: the checks need nothing else.
bool ReadBmpHeader(std::span<const std::uint8_t> head, std::uint64_t length, BmpInfo& info,
                   int maxSide = BmpMaxSide, QString* whyRefused = nullptr);

// Whether the stream's first bytes hold a bitmap's headers, not only its
// "BM": an information header of a size bitmaps have, giving a size of at
// least 1 x 1 pixels. The rest of the checks above (the length, the planes,
// the depth, the coding, the limits) play no part: a bitmap cut short or of
// a layout this reader does not take still has its headers.
bool BmpHeaderPresent(std::span<const std::uint8_t> head);

// Decodes a stream into out (top row first). False, with out untouched, for a
// stream the checks above refuse, RLE data that runs out before the picture
// ends, or a bitmap that cannot be allocated; whyRefused, when given, says which.
bool ReadBmpStream(std::span<const std::uint8_t> bytes, Bitmap& out, int maxSide = BmpMaxSide,
                   QString* whyRefused = nullptr);
inline bool ReadBmpStream(const QByteArray& bytes, Bitmap& out, int maxSide = BmpMaxSide,
                          QString* whyRefused = nullptr)
{
    return ReadBmpStream({reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                          static_cast<std::size_t>(bytes.size())},
                         out, maxSide, whyRefused);
}

// The stream's picture as it is shown: an Indexed8 image with the palette for
// 1 to 8 bits, else 24-bit colour; with an alpha channel (ARGB32, not
// premultiplied) only where its bit fields hold an alpha mask and not every pixel
// is fully transparent (writers that name the mask and leave it unset), else
// opaque. False as ReadBmpStream.
bool ReadBmpImage(std::span<const std::uint8_t> bytes, QImage& image, QString* whyRefused = nullptr);
inline bool ReadBmpImage(const QByteArray& bytes, QImage& image, QString* whyRefused = nullptr)
{
    return ReadBmpImage({reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                         static_cast<std::size_t>(bytes.size())},
                        image, whyRefused);
}
// That picture as a 24-bit bitmap, transparent parts over white
// (PictureOnWhite), as every picture from outside is shown.
bool ReadBmpPicture(std::span<const std::uint8_t> bytes, Bitmap& out, QString* whyRefused = nullptr);
inline bool ReadBmpPicture(const QByteArray& bytes, Bitmap& out, QString* whyRefused = nullptr)
{
    return ReadBmpPicture({reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                           static_cast<std::size_t>(bytes.size())},
                          out, whyRefused);
}
// The same from a file; nothing beyond the largest stream within the side
// limit is read.
bool LoadBmpPicture(const QString& fileName, Bitmap& out, QString* whyRefused = nullptr);
// The stream as a 24-bit colour bitmap and an 8-bit grey bitmap of its
// fourth bytes (255 everywhere for streams of fewer bits). Plain 32-bit rows
// are split on the way, without a whole picture in between.
bool ReadBmpStreamSplit(std::span<const std::uint8_t> bytes, Bitmap& colour, Bitmap& alpha,
                        int maxSide = BmpMaxSide);
inline bool ReadBmpStreamSplit(const QByteArray& bytes, Bitmap& colour, Bitmap& alpha, int maxSide = BmpMaxSide)
{
    return ReadBmpStreamSplit({reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                               static_cast<std::size_t>(bytes.size())},
                              colour, alpha, maxSide);
}
// The whole file through ReadBmpStream.
bool LoadBmpFile(const QString& fileName, Bitmap& out, int maxSide = BmpMaxSide, QString* whyRefused = nullptr);

// The bitmap as a stream: 8 bits with its 256-entry palette, 24 bits, or 32
// bits with the fourth byte as it is; plain rows, bottom-up, a 40-byte info
// header. Empty for an empty bitmap.
QByteArray WriteBmpStream(const Bitmap& bitmap);
// The same; with alphaHeader a 32-bit bitmap gets a version 4 header whose bit
// fields name the fourth byte as alpha, so that other readers keep it.
QByteArray WriteBmpStream(const Bitmap& bitmap, bool alphaHeader);
// Writes the stream beside the file and renames it into place.
bool SaveBmpFile(const Bitmap& bitmap, const QString& fileName);
