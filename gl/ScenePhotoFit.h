#pragma once
// Fitting album photos into the photo slots of 3D scenes.
#include "platform/Bitmap.h"

// Adds margins (of a freshly sized bitmap) so that width / height becomes
// aspect, the photo centred.
void PadToAspect(Bitmap& bitmap, float aspect);
// Cuts the long side equally on both ends toward aspect, keeping a little
// more (0.09 of the aspect) than the exact ratio would.
void CropToAspect(Bitmap& bitmap, float aspect);
// A white border of 2 % of the longer side, painted over the picture's edge.
void AddWhiteBorder(Bitmap& bitmap);
// Makes the picture 32-bit: opaque inside, transparent in a 3-pixel edge.
void AddClearEdge(Bitmap& bitmap);
