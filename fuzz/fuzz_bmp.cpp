// BMP streams: every depth, coding and row order, and the way back out.
#include "fuzz/FuzzSupport.h"
#include "platform/BmpStream.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Bitmap bitmap;
    if (ReadBmpStream(FuzzBytes(data, size), bitmap)) {
        Bitmap again;
        if (!ReadBmpStream(WriteBmpStream(bitmap), again) || again.Width() != bitmap.Width())
            std::abort();
    }
    return 0;
}
