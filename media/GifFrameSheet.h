#pragma once
// The frames of an animated GIF laid out as one sheet: rows of frames of the
// GIF's logical screen size, read left to right, top to bottom. The slideshow
// clips and the Flash movie pictures both lay their GIFs out this way; they
// differ in the height allowed to the taller layouts and in what they do with
// transparent pixels, which the callers pass in.
#include "platform/Bitmap.h"
#include "media/GifFrames.h"

#include <QRect>

#include <cstdint>
#include <vector>

// Where each frame of a GIF lies in its sheet, and how long it shows.
struct TGifBmpRcd {
    int FrameCount = 0;
    std::vector<std::uint16_t> Delays;  // ms
    std::vector<QRect> Rects;
};

// Rows of the sheet for n frames: the first of 6, 5, 4 that divides n (and,
// when rowLimit > 0, whose rows of frameHeight fit in rowLimit pixels), else
// 3 when it divides n, else 2 for an even n and 1 for an odd one.
int GifSheetRows(int frameCount, int frameHeight = 0, int rowLimit = 0);

// Draws every frame of gif into one sheet, row by row, over fillColour (-1 for
// black), and describes it in rcd. rowLimit as for GifSheetRows.
// keepAlpha: when the GIF's frames carry alpha (its first frame has a
// transparent colour) the sheet is 32-bit and keeps each frame's alpha as
// composed; otherwise the sheet is 24-bit and transparent pixels keep the fill.
// False (sheet and rcd emptied) for a GIF without frames or a sheet too large
// to hold.
bool MakeGifFrameSheet(const TqzGifFrames& gif, Bitmap& sheet, TGifBmpRcd& rcd, int fillColour, int rowLimit = 0,
                       bool keepAlpha = false);
