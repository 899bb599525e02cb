#pragma once
// A picture's rows into the bound texture in the order raw texture files keep
// them (bottom row first), without making a bottom-up copy of the picture.
#include "platform/Bitmap.h"

// Writes the rows of a 24- or 32-bit picture into the bound 2D texture of
// level 0: row y of the picture goes to texture row texHeight - 1 - y, from
// column 0. False when the picture has another format or more rows than the
// texture, or GL refuses.
bool UploadPictureRows(const Bitmap& picture, int texHeight);
