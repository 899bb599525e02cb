// JPEG pictures: the players' check of a whole picture, header, and decoding
// as the program decodes: reduced to an eighth, and at the size it draws at
// most (4,096 pixels on the longer side, turned as the photo is shown,
// 32-bit), which is the whole picture when it is no larger.
#include "fuzz/FuzzSupport.h"
#include "platform/JpegImage.h"
#include "platform/JpegLayout.h"

#include <algorithm>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    jpeglayout::Frame frame;
    jpeglayout::CheckWhole(data, size, frame);
    JpegImage jpeg;
    if (!jpeg.LoadFromBytes(FuzzBytes(data, size)))
        return 0;
    Bitmap picture;
    jpeg.Decode(picture, JpegScale::Eighth);
    const int w = jpeg.UprightWidth(), h = jpeg.UprightHeight();
    const double drawn = std::min(1.0, 4096.0 / std::max({w, h, 1}));
    jpeg.DecodeCovering(picture, std::max(1, static_cast<int>(w * drawn)), std::max(1, static_cast<int>(h * drawn)),
                        JpegImage::Turn::Upright, PixelFormat::pf32bit);
    return 0;
}
