// Layered documents: the whole reader, from the header to the stored selection,
// to be shown and, as the photo import reads them, for their picture only.
#include "fuzz/FuzzSupport.h"
#include "imaging/kdImageVcl.h"

// Text layers are drawn through Qt's font machinery, whose caches live as long
// as the application object, which a fuzz process never ends: not leaks.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libQt6Gui\nleak:libfreetype\nleak:libfontconfig\nleak:libharfbuzz\n";
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static TkdImageVcl* img = [] {
        auto* i = new TkdImageVcl;
        i->AutoSize = false;
        return i;
    }();
    const QString path = FuzzFile(data, size, QStringLiteral("input.qzl"));
    img->LoadFromFile(path);
    // As the photo import reads it: for its picture only.
    Bitmap picture;
    img->LoadPicture(path, picture);
    return 0;
}
