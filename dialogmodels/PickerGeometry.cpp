/*
 * Converts between a picture rectangle, its eight drag handles and its stored fractions. A
 * handle's index is its place in HandlePoints, and the hit test, the cursor choice and the drag
 * all depend on that same numbering, so reordering the points means changing all of them. Every
 * function works from its arguments alone and keeps no state.
 */
#include "dialogmodels/PickerGeometry.h"

#include "platform/DelphiMath.h"

#include <algorithm>
#include <cstdlib>

std::array<QPoint, 8> HandlePoints(const TPickerRect& r)
{
    return {QPoint(r.L, r.T),
            QPoint(r.L, r.T + r.H / 2),
            QPoint(r.L, r.T + r.H),
            QPoint(r.L + r.W / 2, r.T + r.H),
            QPoint(r.L + r.W, r.T + r.H),
            QPoint(r.L + r.W, r.T + r.H / 2),
            QPoint(r.L + r.W, r.T),
            QPoint(r.L + r.W / 2, r.T)};
}

std::array<QRect, 8> HandleRects(const TPickerRect& r)
{
    std::array<QRect, 8> rects;
    const auto points = HandlePoints(r);
    for (std::size_t i = 0; i < points.size(); ++i)
        rects[i] = QRect(points[i].x() - 4, points[i].y() - 4, 8, 8);
    return rects;
}

int GetPosID(const TPickerRect& r, int x, int y)
{
    const auto points = HandlePoints(r);
    // On a small rectangle the squares overlap and the lowest index wins, so a corner at 0 is
    // preferred to its neighbours.
    for (std::size_t i = 0; i < points.size(); ++i)
        if (x >= points[i].x() - 4 && x <= points[i].x() + 4 && y >= points[i].y() - 4 && y <= points[i].y() + 4)
            return static_cast<int>(i);
    return -1;
}

Qt::CursorShape HandleCursor(int handle)
{
    // Opposite handles are four apart and share a cursor.
    switch (handle) {
    case 0: case 4: return Qt::SizeFDiagCursor;
    case 1: case 5: return Qt::SizeHorCursor;
    case 2: case 6: return Qt::SizeBDiagCursor;
    case 3: case 7: return Qt::SizeVerCursor;
    default: return Qt::SizeAllCursor;
    }
}

namespace {

// One axis: the moving edge goes to the mouse, the fixed edge stays.
void Span(int fixed, int mouse, int& start, int& length)
{
    // Taking the smaller coordinate as start lets the edge cross over: fixed 110 and mouse 60 give
    // start 60, length 50.
    start = std::min(fixed, mouse);
    length = std::max(std::abs(fixed - mouse), 2);
}

}  // namespace

TPickerRect DragHandle(const TPickerRect& r, int handle, int x, int y, bool keepAspect)
{
    if (handle < 0 || handle > 7)
        return r;
    int yy = y;
    // The mouse's y is ignored for corners here. From L 10, T 20, W 100, H 50, handle 4 at x 70
    // gives yy = 20 + 60 x 0.5 = 50, hence 60 x 30. The distance is signed, so crossing the fixed
    // corner flips both axes together. A zero width would divide by zero.
    if (keepAspect && r.W != 0) {
        const double ratio = double(r.H) / r.W;
        switch (handle) {
        case 0: yy = static_cast<int>(DelphiRound(r.T + r.H - (r.L + r.W - x) * ratio)); break;
        case 2: yy = static_cast<int>(DelphiRound(r.T + (r.L + r.W - x) * ratio)); break;
        case 4: yy = static_cast<int>(DelphiRound(r.T + (x - r.L) * ratio)); break;
        case 6: yy = static_cast<int>(DelphiRound(r.T + r.H - (x - r.L) * ratio)); break;
        default: break;
        }
    }
    TPickerRect out = r;
    // Middle handles move one axis; the other keeps its values from r.
    const bool movesLeft = handle <= 2, movesRight = handle >= 4 && handle <= 6;
    const bool movesTop = handle == 0 || handle == 6 || handle == 7, movesBottom = handle >= 2 && handle <= 4;
    if (movesLeft)
        Span(r.L + r.W, x, out.L, out.W);
    else if (movesRight)
        Span(r.L, x, out.L, out.W);
    if (movesTop)
        Span(r.T + r.H, yy, out.T, out.H);
    else if (movesBottom)
        Span(r.T, yy, out.T, out.H);
    return out;
}

int LockedSide(int value, int otherBase, int thisBase)
{
    if (thisBase <= 0)
        return value;
    // Widened before multiplying, so large sides cannot overflow int. Value 50 with bases 300 and
    // 200 gives 75.
    return static_cast<int>(DelphiRound(static_cast<long double>(value) * otherBase / thisBase));
}

TPickerRect PlacementFromFractions(int canvasWidth, int canvasHeight, int pictureWidth, int pictureHeight, double posX,
                                   double posY, double scaleX, double scaleY)
{
    const int cw = std::max(canvasWidth, 1), ch = std::max(canvasHeight, 1);
    // At scale 1, a picture 100 wide on a canvas of 400 gets 300 / 2 / 400 = 0.375, so L is 150. A
    // picture wider than the canvas gets a negative fraction and overhangs both sides.
    if (posX == 0)
        posX = double(cw - pictureWidth) / 2 / cw;
    if (posY == 0)
        posY = double(ch - pictureHeight) / 2 / ch;
    TPickerRect r;
    r.L = static_cast<int>(DelphiRound(cw * posX));
    r.T = static_cast<int>(DelphiRound(ch * posY));
    r.W = std::max(static_cast<int>(DelphiRound(pictureWidth * scaleX)), 2);
    r.H = std::max(static_cast<int>(DelphiRound(pictureHeight * scaleY)), 2);
    return r;
}

void FractionsFromPlacement(const TPickerRect& r, int canvasWidth, int canvasHeight, int pictureWidth,
                            int pictureHeight, double& posX, double& posY, double& scaleX, double& scaleY)
{
    // Results stay unrounded; the lower bound of 1 only prevents division by zero.
    posX = double(r.L) / std::max(canvasWidth, 1);
    posY = double(r.T) / std::max(canvasHeight, 1);
    scaleX = double(r.W) / std::max(pictureWidth, 1);
    scaleY = double(r.H) / std::max(pictureHeight, 1);
}
