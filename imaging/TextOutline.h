#pragma once
// Text pictures from 8-bit text masks (255 = text): the text in its colour,
// optionally with a soft outline grown around it by a blur whose values above
// a small threshold are made opaque.
#include "platform/Bitmap.h"
#include "platform/DelphiMath.h"

// Blurred coverage above this becomes fully opaque outline: 15 for an outline
// of 1 pixel (or less), 8 up to 5, 6 up to 7, 5 beyond.
int OutlineThreshold(int outlineWidth);

// The blur radius of an outline of the width: 0.6 for 1 pixel, else width / 2.
double OutlineBlurRadius(int outlineWidth);

// The mask as a 32-bit picture of the same size. Without an outline every
// pixel has textColor and the mask as alpha. With one, each pixel's colour
// shades from outlineColor to textColor by its mask value k / 255 (rounded
// per channel), and the blurred mask, made opaque above OutlineThreshold and
// scaled up below it, is added to the alpha (at most 255); an outline of
// width 0 or less is not blurred. False (picture unchanged) for a mask that
// is not 8-bit or when memory runs out.
bool ColourTextMask(const Bitmap& mask, TColor textColor, bool outline, TColor outlineColor, int outlineWidth,
                    Bitmap& picture);
