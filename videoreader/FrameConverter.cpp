/*
 * Allocates the padded BGR memory behind a slot's picture and fills it from decoded frames. One of
 * two converters is compiled in: the libswscale one keeps a scaler between calls and rebuilds it
 * when the frame's or bitmap's properties change, while the other calls BgrConvertFrame and
 * resamples only when the sizes differ. In both, the bitmap must have been given its memory before
 * Convert is called, and its size decides the output size. Reset may be called at any time; the
 * next Convert builds again what it needs.
 */
#include "videoreader/FrameConverter.h"

#include "videoreader/BgrConvert.h"

extern "C" {
#include <libavutil/imgutils.h>
#include <libavutil/mem.h>
#include <libavutil/pixdesc.h>
#if defined(QZVR_USE_SWSCALE) && QZVR_USE_SWSCALE
#include <libswscale/swscale.h>
#endif
}

#include <cstddef>
#include <cstring>

namespace {
// Rows start on 32-byte boundaries, and the block ends with room for a
// converter that writes whole vectors past the end of the last row.
constexpr int RowAlign = 32;
constexpr std::size_t TailPadding = 128;
}

TSlotBitmap::~TSlotBitmap()
{
    av_free(Storage);
}

// The old block is freed first, so pixel pointers taken from the handle earlier are invalid after
// this call, even when it fails. A failed call leaves the handle in its initial state.
bool TSlotBitmap::SetSize(int width, int height)
{
    av_free(Storage);
    Storage = nullptr;
    Handle = QzVRBitmap{};
    // The signs are tested first because the casts would turn a negative size into a huge unsigned
    // one.
    if (width <= 0 || height <= 0 || av_image_check_size(static_cast<unsigned>(width), static_cast<unsigned>(height), 0, nullptr) < 0)
        return false;
    // Rounds the row up to a multiple of 32: a width of 100 needs 300 bytes and gets 320.
    const std::size_t stride = (static_cast<std::size_t>(width) * 3 + RowAlign - 1) / RowAlign * RowAlign;
    // The zeroed memory is what makes the new picture black.
    Storage = static_cast<std::uint8_t*>(av_mallocz(stride * static_cast<std::size_t>(height) + TailPadding));
    if (!Storage)
        return false;
    Handle.Width = width;
    Handle.Height = height;
    Handle.Stride = static_cast<std::int32_t>(stride);
    Handle.Bits = Storage;
    return true;
}

TFrameConverter::~TFrameConverter()
{
    Reset();
}

#if defined(QZVR_USE_SWSCALE) && QZVR_USE_SWSCALE

bool TFrameConverter::Supports(AVPixelFormat format)
{
    return sws_isSupportedInput(format) > 0;
}

// The null context alone makes the next Convert build a new scaler.
void TFrameConverter::Reset()
{
    sws_freeContext(Context);
    Context = nullptr;
    SrcFormat = -1;
}

bool TFrameConverter::Convert(const AVFrame& frame, QzVRBitmap& bmp)
{
    if (!bmp.Bits || frame.width <= 0 || frame.height <= 0 || !frame.data[0])
        return false;
    const int full = FrameIsFullRange(frame) ? 1 : 0;
    const int space = frame.colorspace;
    if (!Context || frame.width != SrcWidth || frame.height != SrcHeight || frame.format != SrcFormat
        || full != SrcFull || space != SrcSpace || bmp.Width != DstWidth || bmp.Height != DstHeight) {
        // Dropping the old scaler first means a failure below leaves none behind, and the next
        // call tries again from scratch.
        Reset();
        const auto format = static_cast<AVPixelFormat>(frame.format);
        if (!Supports(format))
            return false;
        Context = sws_getContext(frame.width, frame.height, format, bmp.Width, bmp.Height, AV_PIX_FMT_BGR24,
                                 SWS_BICUBIC, nullptr, nullptr, nullptr);
        if (!Context)
            return false;
        // The colour matrix and range the frame states (BT.601 and the pixel
        // format's own range when it states none).
        const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(format);
        // RGB and palette input has no YUV matrix to set. The last three arguments are neutral
        // brightness, contrast and saturation, in 16.16 fixed point.
        if (desc && !(desc->flags & (AV_PIX_FMT_FLAG_RGB | AV_PIX_FMT_FLAG_PAL)))
            sws_setColorspaceDetails(Context, sws_getCoefficients(space), full,
                                     sws_getCoefficients(SWS_CS_DEFAULT), 1, 0, 1 << 16, 1 << 16);
        SrcWidth = frame.width;
        SrcHeight = frame.height;
        SrcFormat = frame.format;
        SrcFull = full;
        SrcSpace = space;
        DstWidth = bmp.Width;
        DstHeight = bmp.Height;
    }
    std::uint8_t* dst[4] = {bmp.Bits, nullptr, nullptr, nullptr};
    int dstStride[4] = {bmp.Stride, 0, 0, 0};
    // The whole picture goes in as one slice; fewer output rows than the bitmap's height counts as
    // failure.
    return sws_scale(Context, frame.data, frame.linesize, 0, frame.height, dst, dstStride) == bmp.Height;
}

#else

bool TFrameConverter::Supports(AVPixelFormat format)
{
    return BgrConvertSupports(format);
}

void TFrameConverter::Reset()
{
    Scratch.clear();
    // Clearing alone would keep the vector's capacity, so this asks for the memory to be given
    // back.
    Scratch.shrink_to_fit();
}

bool TFrameConverter::Convert(const AVFrame& frame, QzVRBitmap& bmp)
{
    if (!bmp.Bits || frame.width <= 0 || frame.height <= 0)
        return false;
    if (frame.width == bmp.Width && frame.height == bmp.Height)
        return BgrConvertFrame(frame, bmp.Bits, bmp.Stride);
    // The picture size changed within the stream: convert at its own size,
    // then pick the nearest source pixel for each pixel of the bitmap.
    const std::size_t srcStride = static_cast<std::size_t>(frame.width) * 3;
    // Rows can be packed without padding here because BgrConvertFrame writes nothing beyond width
    // * 3 bytes of a row.
    Scratch.resize(srcStride * static_cast<std::size_t>(frame.height));
    if (!BgrConvertFrame(frame, Scratch.data(), static_cast<int>(srcStride)))
        return false;
    for (int y = 0; y < bmp.Height; ++y) {
        // Multiplying before dividing keeps the fraction until the final rounding down. With 480
        // source rows and 240 in the bitmap, row 239 reads row 478, so the index stays below the
        // source height.
        const std::size_t sy = static_cast<std::size_t>(y) * static_cast<std::size_t>(frame.height) / static_cast<std::size_t>(bmp.Height);
        const std::uint8_t* s = Scratch.data() + sy * srcStride;
        std::uint8_t* d = bmp.Bits + static_cast<std::ptrdiff_t>(y) * bmp.Stride;
        for (int x = 0; x < bmp.Width; ++x, d += 3) {
            const std::size_t sx = static_cast<std::size_t>(x) * static_cast<std::size_t>(frame.width) / static_cast<std::size_t>(bmp.Width);
            std::memcpy(d, s + sx * 3, 3);
        }
    }
    return true;
}

#endif
