// Animated GIFs composed frame by frame, and the grey planes of QZV alpha.
#include "fuzz/FuzzSupport.h"
#include "media/GifFrames.h"

#include <algorithm>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes = FuzzBytes(data, size);
    TqzGifFrames gif;
    if (gif.LoadFromBytes(bytes)) {
        Bitmap frame;
        // The last frame first (built from the start), then from the start
        // forward: both ways of rebuilding a frame.
        gif.CopyFrame(gif.FrameCount - 1, frame);
        for (int i = 0; i < std::min(gif.FrameCount, 3); ++i)
            gif.CopyFrame(i, frame);
    }
    Bitmap plane;
    DecodeGrayGif(bytes, plane);
    DecodeGrayGif(bytes, plane, nullptr, 16, 8);
    // A stage mask is read over its picture's part only, at the drawn size.
    DecodeGrayGifPart(bytes, plane, QSize(16, 16), QSize(16, 16), qint64(8192) * 8192);
    DecodeGrayGifPart(bytes, plane, QSize(64, 48), QSize(16, 12), qint64(8192) * 8192);
    return 0;
}
