/*
 * Hides layer 0, flattens the remaining layers into a bitmap and trims it; a missing layer or a
 * failed flatten yields an empty Bitmap.
 */
#include "enhanced/SupersampledCaption.h"

#include "imaging/CutBitmap.h"
#include "imaging/kdImageVcl.h"

Bitmap SupersampledCaptionImage(TkdImageVcl& captionImage)
{
    if (captionImage.LayersCount < 1 || captionImage.Layers.empty())
        return Bitmap();
    captionImage.Layers[0].Visible = false;
    Bitmap caption;
    if (!captionImage.FlattenToBitmap(caption, false))
        return Bitmap();
    CutBitmap(caption, 0);
    return caption;
}
