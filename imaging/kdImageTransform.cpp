// The resamplers of layer bitmaps.
#include "imaging/Resample.h"
#include "imaging/kdImageVcl.h"

bool TkdImageVcl::BilinearResize24(const Bitmap& src, Bitmap& dst, int width, int height)
{
    return Resample24BitBitmap(src, dst, width, height);
}

bool TkdImageVcl::BilinearResize8(const Bitmap& src, Bitmap& dst, int width, int height)
{
    return Resample8BitBitmap(src, dst, width, height);
}

bool TkdImageVcl::BicubicResize24(const Bitmap& src, Bitmap& dst, int width, int height)
{
    return ResampleBicubic24(src, dst, width, height);
}

bool TkdImageVcl::BicubicResize8(const Bitmap& src, Bitmap& dst, int width, int height)
{
    return ResampleBicubic8(src, dst, width, height);
}

// No grey halftone resizer yet: callers fall back to the smooth stretch.
bool TkdImageVcl::StretchGray8(const Bitmap& /*src*/, Bitmap& /*dst*/, int /*width*/, int /*height*/) { return false; }
