// The EXIF block of a JPEG file, and the EXIF orientation of a picture in
// whichever format holds it: a JPEG's header, a PNG's or a WebP's chunks.
#include "album/ExifInfo.h"
#include "fuzz/FuzzSupport.h"
#include "platform/PictureOrientation.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The block must start near the file's start: the input follows the SOI marker.
    QByteArray bytes("\xFF\xD8", 2);
    bytes += FuzzBytes(data, size);
    const QString path = FuzzFile(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                                  static_cast<std::size_t>(bytes.size()), QStringLiteral("input.jpg"));
    TExifInfo exif;
    exif.SetImageFileName(path);
    // The input as a picture file of its own (its first bytes say which
    // format): the file and its bytes give one orientation, within 1 to 8.
    const int orientation = PictureOrientation(FuzzBytes(data, size));
    if (orientation < 1 || orientation > 8 ||
        PictureFileOrientation(FuzzFile(data, size, QStringLiteral("input.picture"))) != orientation)
        std::abort();
    return 0;
}
