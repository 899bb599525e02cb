// The EXIF block of a JPEG file.
#include "album/ExifInfo.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The block must start near the file's start: the input follows the SOI marker.
    QByteArray bytes("\xFF\xD8", 2);
    bytes += FuzzBytes(data, size);
    const QString path = FuzzFile(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                                  static_cast<std::size_t>(bytes.size()), QStringLiteral("input.jpg"));
    TExifInfo exif;
    exif.SetImageFileName(path);
    return 0;
}
