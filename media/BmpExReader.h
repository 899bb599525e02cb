#pragma once
// Reading a bmpex picture stream: frame width, frame height, frame count, one
// delay a frame (ms), then a BMP file holding the frames as a grid, left to
// right, top to bottom. The stream may come from a file anyone made, so every
// field is checked against its bounds before a pixel is read.
#include "platform/Bitmap.h"

#include <QRect>
#include <QString>

#include <cstdint>
#include <span>
#include <vector>

inline constexpr int BmpExHeaderSize = 12;
inline constexpr int BmpExMaxSide = 16384;
inline constexpr int BmpExMaxFrames = 1001;

struct TBmpExPicture {
    int FrameWidth = 0;
    int FrameHeight = 0;
    int FrameCount = 0;
    std::vector<std::uint16_t> Delays;   // one a frame, ms
    // The frame sheet: 24 bits (opaque) or 32 bits (blue, green, red, alpha,
    // colours multiplied by alpha).
    Bitmap Sheet;

    int Columns() const { return FrameWidth > 0 ? Sheet.Width() / FrameWidth : 0; }
    // Where frame i lies on the sheet.
    QRect FrameRect(int i) const;
    bool HasAlpha() const { return Sheet.Format() == PixelFormat::pf32bit; }
    // One run through all frames, ms.
    int RunMs() const;
};

// Reads the stream. False, with errorText, for a stream whose header or BMP
// does not hold: frame sides 1..BmpExMaxSide (0 stands for the whole sheet),
// 1..BmpExMaxFrames frames that all lie within the sheet's grid, the delay
// table and the BMP within the bytes, a sheet of at most BmpExMaxSide a side.
// A BMP of 1, 4 or 8 bits becomes 24 bits.
bool ReadBmpEx(std::span<const std::uint8_t> bytes, TBmpExPicture& picture, QString& errorText);
