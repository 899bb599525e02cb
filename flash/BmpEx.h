#pragma once
// The bmpex picture stream: how every picture (one frame or an animation)
// reaches the movie writer, and the form of the ".bmpex" files of the shipped
// material.
//
//   offset 0   i32  FrameWidth
//          4   i32  FrameHeight
//          8   i32  FrameCount n
//         12   n x u16 delays in ms, frame 0 first
//   12 + 2n        a complete BMP file (14 + 40-byte headers, 24 or 32 bits,
//                  rows bottom-up) holding the frames as a grid, left to right
//                  then top to bottom; 32-bit colours are premultiplied.
//
// Frame sheets on disk: a ".bmp", ".jpg" or ".jpeg" whose file name reads
// "<name>_<W>x<H>[_<delay>]" holds frames of W x H shown delay ms each.
#include "platform/Bitmap.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <span>

inline constexpr int BmpExHeaderSize = 12;
// The most frames a stream may hold, and the largest side of its sheet.
inline constexpr int BmpExMaxFrames = 1001;
inline constexpr int BmpExMaxSide = 16384;
// Delay given to each frame of a sheet whose name names none.
inline constexpr int BmpExNamedSheetDelay = 200;
// Layout limit of the taller GIF sheets (6, 5 or 4 rows).
inline constexpr int BmpExGifRowLimit = 2048;

// Picture kinds.
enum TActImageKind { ActBmp = 0, ActJpeg = 1, ActGif = 2, ActBmpEx = 3 };

// The kind: of a picture, what its bytes are, whatever its name says
// (FileKindExtension: BMP 0, JPEG 1, GIF 2), else by the lower-case
// extension (".bmpex" 3; any other leaves kind as the caller set it) and, for
// BMP and JPEG pictures only, the frame size and delay that the file
// name (never its folder) gives: all 0 for a plain picture, a delay of 200
// when the name gives a size but no delay. The enhanced album's reader of the
// same name also knows video kinds; the movie knows pictures only, so this
// one has a name of its own and both link into one program.
void GetFlashActImageInfo(const QString& fileName, int& kind, int& frameWidth, int& frameHeight, int& delay);

// Premultiplies a 32-bit bitmap: each colour c becomes round(c x a / 255).
// Bitmaps of other formats are left alone.
void RefDrawBmp(Bitmap& bitmap);

// Makes the bitmap translucent: opacity in percent (0..100). A 32-bit bitmap
// has every alpha scaled; any other becomes 32-bit with one alpha everywhere.
void ApplyBmpExOpacity(Bitmap& bitmap, int opacity);

// The bmpex form of a picture file, by what its bytes are whatever its name
// says (FileKindExtension), else by lower-case extension: a GIF (frames
// laid out by MakeGifFrameSheet with BmpExGifRowLimit over white; a GIF with
// a transparent first frame keeps its alpha; a one-frame GIF shows 10 s),
// a BMP (as its stream holds it) and every other picture kind the program
// reads (PictureKinds: upright, a transparent one keeping its alpha), a
// BMP or JPEG cut into frames by the file-name convention (a
// frame size of 0 is the whole picture, a delay of 0 becomes 100), ".bmpex"
// (passed through unchanged once its layout checks out). Opacity below 100
// makes the picture translucent (not for ".bmpex"); blendMode is accepted
// and plays no part in the picture. stream is replaced by the result. True
// with an empty stream for any other extension. False for a file that cannot
// be read or converted, a sheet side beyond BmpExMaxSide, or a grid of no
// frame or of more than BmpExMaxFrames.
bool MakeBmpEx(const QString& fileName, QByteArray& stream, int opacity = 100, int blendMode = 0);

// One picture as a one-frame bmpex (frame = the picture, one delay of 1 ms):
// a 32-bit picture is premultiplied in place first, an 8-bit one written as
// 24 bits. stream is replaced; empty for an empty picture.
void MakeBmpExWithBmp(Bitmap& graphic, QByteArray& stream);

// The header and sheet of a stream as written above.
QByteArray BmpExBytes(int frameWidth, int frameHeight, std::span<const std::uint16_t> delays, const Bitmap& sheet);

// True when the bytes hold a stream within the limits above: sides 1 to
// BmpExMaxSide, 1 to BmpExMaxFrames frames that all lie in the sheet's grid,
// the delays and a 24- or 32-bit BMP whose headers fit the bytes.
bool IsValidBmpEx(std::span<const std::uint8_t> bytes);
inline bool IsValidBmpEx(const QByteArray& bytes)
{
    return IsValidBmpEx({reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                         static_cast<std::size_t>(bytes.size())});
}
