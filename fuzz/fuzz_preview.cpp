// Picture previews of the photo-open dialog: the preview stored in a layered
// document, and BMP files with the header repair of the import.
#include "album/PhotoImport.h"
#include "album/PhotoPreview.h"
#include "fuzz/FuzzSupport.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Bitmap bitmap;
    ReadkdlZoom(FuzzFile(data, size, QStringLiteral("input.qzl")), bitmap);
    const QString bmp = FuzzFile(data, size, QStringLiteral("input.bmp"));
    QString why;
    if (!LoadBmpRepaired(bmp, bitmap, &why) && why.isEmpty())
        std::abort(); // a refusal always says why
    MakeFilePreview(bmp, QSize(64, 48), bitmap);
    return 0;
}
