// Layered documents: the whole reader, from the header to the stored selection.
#include "fuzz/FuzzSupport.h"
#include "imaging/kdImageVcl.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static TkdImageVcl* img = [] {
        auto* i = new TkdImageVcl;
        i->AutoSize = false;
        return i;
    }();
    img->LoadFromFile(FuzzFile(data, size, QStringLiteral("input.qzl")));
    return 0;
}
