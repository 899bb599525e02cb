// JPEG pictures: the players' check of a whole picture, header, full decoding
// and decoding scaled down.
#include "fuzz/FuzzSupport.h"
#include "platform/JpegImage.h"
#include "platform/JpegLayout.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    jpeglayout::Frame frame;
    jpeglayout::CheckWhole(data, size, frame);
    JpegImage jpeg;
    if (!jpeg.LoadFromBytes(FuzzBytes(data, size)))
        return 0;
    Bitmap picture;
    jpeg.Decode(picture, JpegScale::Eighth);
    jpeg.Decode(picture);
    return 0;
}
