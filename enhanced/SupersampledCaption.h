#pragma once
// The caption of a video rendered at twice its size. The album data file then
// holds no caption (it would be halved with the frame); the frame sink draws
// this picture onto every reduced frame instead, at its full sharpness.
#include "platform/Bitmap.h"

class TkdImageVcl;

// The caption page's picture without its background (layer 0, left hidden),
// 32-bit and cut to its visible pixels; empty when the picture cannot be made.
Bitmap SupersampledCaptionImage(TkdImageVcl& captionImage);
