#pragma once
// The geometry of the position and size picker: the eight handles around the
// picture, which handle a point grabs, the rectangle a handle drag gives, and
// the locked proportion of the size dialog. No widgets.
#include <QRect>
#include <Qt>

#include <array>

// The picture in canvas pixels.
struct TPickerRect {
    int L = 0, T = 0, W = 0, H = 0;
    bool operator==(const TPickerRect&) const = default;
};

// Handle points, in this order: 0 top-left, 1 left middle, 2 bottom-left,
// 3 bottom middle, 4 bottom-right, 5 right middle, 6 top-right, 7 top middle.
std::array<QPoint, 8> HandlePoints(const TPickerRect& r);
// The 8 x 8 squares centred on the handle points.
std::array<QRect, 8> HandleRects(const TPickerRect& r);
// The handle whose square holds the point (its edges included; the first in
// index order), else -1.
int GetPosID(const TPickerRect& r, int x, int y);
// The cursor over a handle (-1: anywhere else).
Qt::CursorShape HandleCursor(int handle);
// The rectangle after dragging handle 0..7 to (x, y): the edges the handle
// carries follow the mouse, the opposite ones stay; a handle dragged past the
// opposite edge turns the picture over that edge (the left or top is the
// smaller of the two), and no side gets below 2 pixels. With keepAspect a
// corner handle keeps the picture's proportions (its height follows the
// width). Any other handle gives r.
TPickerRect DragHandle(const TPickerRect& r, int handle, int x, int y, bool keepAspect);
// The other side of a locked size: round(value × otherBase ÷ thisBase); value
// itself when thisBase is not positive.
int LockedSide(int value, int otherBase, int thisBase);

// A picture of pictureWidth x pictureHeight on a canvas, kept as fractions:
// the top-left corner as fractions of the canvas (0 centres the picture on
// that axis) and the size as scales of the picture. Sides of at least 2.
TPickerRect PlacementFromFractions(int canvasWidth, int canvasHeight, int pictureWidth, int pictureHeight, double posX,
                                   double posY, double scaleX, double scaleY);
// The fractions of a placed rectangle (canvas and picture sizes above 0).
void FractionsFromPlacement(const TPickerRect& r, int canvasWidth, int canvasHeight, int pictureWidth,
                            int pictureHeight, double& posX, double& posY, double& scaleX, double& scaleY);
