#pragma once
// The photo adjustment work that needs no widgets: the geometry of the crop
// box and its eight handles, fitting the view, the red-eye mask and its
// application, and automatic levels. The adjustment dialogs (album/TForm27.h)
// only turn mouse events and buttons into these calls.
#include "imaging/kdImageVcl.h"
#include "platform/Bitmap.h"

#include <QPoint>
#include <QSize>

#include <array>
#include <cstdint>

// ---- Crop box and handles -------------------------------------------------
// A box by its edges, in view (control) coordinates.
struct TCropBox {
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;
    bool operator==(const TCropBox&) const = default;
};
constexpr int CropHandleCount = 8;
using TCropHandles = std::array<QPoint, CropHandleCount>;
// The eight handles of a box: 0 top-left, 1 top-middle, 2 top-right,
// 3 right-middle, 4 bottom-right, 5 bottom-middle, 6 bottom-left,
// 7 left-middle; the middle ones at left + (right - left) div 2 (likewise y).
TCropHandles CropHandlePoints(const TCropBox& box);
// The handle within 2 pixels of the point in both directions, or -1.
int CropHandleAt(const TCropHandles& handles, QPoint point);
// The box while handle i is dragged by (dx, dy): its edges move, the others
// stay where h0 and h4 put them. With keepAspect a corner handle keeps the
// aspect ratio of the handle box (the height follows the new width); middle
// handles ignore it.
TCropBox ResizeCropBox(const TCropHandles& handles, int handle, int dx, int dy, bool keepAspect);
// The end point of a square drag: the bottom edge moves so that the height
// equals the horizontal distance.
QPoint SquareDragEnd(QPoint start, QPoint end);

// ---- View -----------------------------------------------------------------
// The zoom that fits a picture into the client area: 1 when it fits whole,
// else the client width over the picture width when the width is the tighter
// side, else the heights.
double FitZoom(int clientWidth, int clientHeight, int imageWidth, int imageHeight);
// A w × h picture fitted into box × box keeping its aspect ratio (the tilt
// preview's size).
QSize FitPreviewSize(int width, int height, int boxWidth, int boxHeight);

// ---- Red eye --------------------------------------------------------------
// The softness m of a red-eye box whose shorter side is side pixels (3..10).
int RedEyeSoftness(int side);
// mask := the 8-bit grey red-eye mask of a w × h box: (w + 10 m) × (h + 10 m),
// white, with a black ellipse over the box (a margin of 5 m), smoothed by a
// fourfold supersampling and a Gaussian blur of sigma m. False when the mask
// is too large to make.
bool MakeRedEyeMask(int width, int height, int m, Bitmap& mask);
// Pulls the red of red-dominant pixels (ties count) of layer index toward the
// mean of green and blue inside the ellipse dragged from start to end (layer
// coordinates). False for an unknown layer, a colour bitmap other than 24 or
// 32 bits, or a mask that cannot be made.
bool RemoveRedEye(TkdImageVcl& doc, int index, QPoint start, QPoint end);

// ---- Automatic levels -----------------------------------------------------
// The clip points of a luminance histogram (counts[0] the total, counts[1 + v]
// value v): lo is the first value from 0 upward where the running sum reaches
// Round(N × low), 0 when none; hi likewise from 255 downward with high.
void AutoLevelsRange(const std::array<std::int32_t, 257>& counts, double low, double high, int& lo, int& hi);
// Stretches layer 0 so that lo..hi (from the histogram of the selected pixels,
// or all pixels without a selection) spans 0..255 on all three channels.
// low and high are fractions clipped at each end.
bool AutoLevels(TkdImageVcl& doc, double low, double high);
