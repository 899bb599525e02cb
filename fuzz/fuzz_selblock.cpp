// Stored selections ("SEL" blocks) read into a small document.
#include "fuzz/FuzzSupport.h"
#include "imaging/kdImageVcl.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static TkdImageVcl* img = [] {
        auto* i = new TkdImageVcl;
        i->AutoSize = false;
        i->NewImage(true, 0xFFFFFF, 24, 32, 32);
        return i;
    }();
    img->ReadSelectionBlock(FuzzBytes(data, size));
    return 0;
}
