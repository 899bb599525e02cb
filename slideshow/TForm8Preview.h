#pragma once
// What the slideshow wizard's transition preview keeps between its steps: the
// two prepared frames, from the built-in picture to the photo.
#include "Bitmap.h"

struct TPreviewState {
    Bitmap FromFrame;
    Bitmap ToFrame;
};
