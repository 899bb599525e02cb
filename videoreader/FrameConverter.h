#pragma once
// Turns decoded pictures into a slot's 24-bit BGR frame. The qzVR build does it
// with its own code (BgrConvert) and refuses pixel formats that code does not
// handle; the qzVR1 build does it with libswscale's bicubic scaler.
#include "videoreader/qzVRApi.h"

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixfmt.h>
}

#include <cstdint>
#include <vector>

struct SwsContext;

// The picture a slot hands out: the QzVRBitmap the caller sees and the pixel
// memory behind it. Rows are padded so that vectorised converters may write a
// few bytes past the last pixel of a row.
class TSlotBitmap {
public:
    TSlotBitmap() = default;
    ~TSlotBitmap();
    TSlotBitmap(const TSlotBitmap&) = delete;
    TSlotBitmap& operator=(const TSlotBitmap&) = delete;

    // Sizes the bitmap to width x height, black. False when the memory cannot be had.
    bool SetSize(int width, int height);
    QzVRBitmap Handle{};

private:
    std::uint8_t* Storage = nullptr;
};

class TFrameConverter {
public:
    TFrameConverter() = default;
    ~TFrameConverter();
    TFrameConverter(const TFrameConverter&) = delete;
    TFrameConverter& operator=(const TFrameConverter&) = delete;

    // True when this build converts pictures of the format.
    static bool Supports(AVPixelFormat format);
    // Converts the frame into the bitmap, scaling it to the bitmap's size when
    // the picture size changed in the stream. False when it cannot.
    bool Convert(const AVFrame& frame, QzVRBitmap& bmp);
    // Drops cached state (scaler, scratch memory).
    void Reset();

private:
#if defined(QZVR_USE_SWSCALE) && QZVR_USE_SWSCALE
    SwsContext* Context = nullptr;
    int SrcWidth = 0, SrcHeight = 0, SrcFormat = -1, SrcFull = -1, SrcSpace = -1;
    int DstWidth = 0, DstHeight = 0;
#else
    std::vector<std::uint8_t> Scratch;
#endif
};
