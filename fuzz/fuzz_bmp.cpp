// BMP streams: every depth, coding and row order, the picture as shown, the
// reason of each refusal, and the way back out.
#include "fuzz/FuzzSupport.h"
#include "platform/BmpStream.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes = FuzzBytes(data, size);
    Bitmap bitmap;
    QString why;
    const bool read = ReadBmpStream(bytes, bitmap, BmpMaxSide, &why);
    // A refusal always says why; the picture as shown is read or refused
    // with the stream, for the same reason.
    if (read != why.isEmpty())
        std::abort();
    Bitmap picture;
    QString whyPicture;
    if (ReadBmpPicture(bytes, picture, &whyPicture) != read || whyPicture != why)
        std::abort();
    if (read) {
        Bitmap again;
        if (!ReadBmpStream(WriteBmpStream(bitmap), again) || again.Width() != bitmap.Width() ||
            picture.Width() != bitmap.Width() || picture.Format() != PixelFormat::pf24bit)
            std::abort();
    }
    return 0;
}
