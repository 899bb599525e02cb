#pragma once
// Our own conversion of decoded pictures to 24-bit BGR rows, without libswscale.
// It handles 8-bit planar YUV 4:2:0, 4:2:2 and 4:4:4, NV12/NV21, packed 4:2:2
// YUV, grey, 8-bit palettes and the 8-bit RGB orders; the colour matrix is
// BT.601 (BT.709 when the frame says so), limited or full range as the frame
// or its pixel format says. Chroma is not interpolated: each pixel takes the
// chroma sample that covers it.
extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixfmt.h>
}

#include <cstdint>

// True when BgrConvertFrame handles pictures of this pixel format.
bool BgrConvertSupports(AVPixelFormat format);

// True when the frame's luma range is full (0-255): the "J" formats and grey,
// unless the frame states its range.
bool FrameIsFullRange(const AVFrame& frame);

// Converts the whole frame into width x height BGR pixels at dest (rows of
// destStride bytes, top row first). The frame must have exactly that size.
// False for a pixel format BgrConvertSupports refuses.
bool BgrConvertFrame(const AVFrame& frame, std::uint8_t* dest, int destStride);
