#pragma once
// Cropping a 32-bit picture to what can be seen of it.
#include "platform/Bitmap.h"

// Crops a 32-bit bitmap in place to the smallest box holding every pixel whose
// alpha is not 0, widened by margin + 1 pixels on each side within the picture
// (margin -1 or less: the box itself). A non-empty bitmap of another format is left as it is; an empty bitmap, or a
// 32-bit one without a visible pixel, becomes 1 x 1 transparent (32-bit), so
// no caller meets a box of negative size.
void CutBitmap(Bitmap& bitmap, int margin = 0);
