// Layer styles applied to a small layer: every effect switched on, rebuilt or off.
#include "fuzz/FuzzSupport.h"
#include "imaging/kdImageVcl.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    TkdImageVcl img;
    img.AutoSize = false;
    img.NewImage(false, 0xFFFFFF, 32, 24, 16);
    img.LoadLayerStyle(0, FuzzFile(data, size, QStringLiteral("input.style")));
    img.ReDraw();
    return 0;
}
