// The shape families: ellipses, diamonds, triangles and wedges cut out of a
// picture, per-row squeezes, rotations about a corner, grids of growing
// shapes, and the random blocks and lines.
#include "slideshow/TransitionEffectsCommon.h"

#include <algorithm>
#include <cfenv>
#include <cmath>
#include <numbers>
#include <vector>

namespace {

// rnd(n * d / 100 * 1.5): the shapes that must reach past the corners.
inline int PercentWide(int n, int d)
{
    // The product is formed in long double, so n * d cannot overflow int. An ellipse inscribed in
    // the frame misses its corners and needs about 1.42 times the frame size to reach them; 1.5
    // clears that with room to spare. n 100 and d 800 give 1200.
    return Rnd(static_cast<long double>(n) * d / 100 * 1.5L);
}

inline int Percent(int n, int d)
{
    return Rnd(static_cast<long double>(n) * d / 100);
}

// ---- Iris, diamond, wedge -----------------------------------------------------

void IrisRegion(SpanRegion& region, int W, int H, int n)
{
    // At n 100 on an 800 by 600 frame the box is 1200 by 900 and starts at (-200, -150). Its half
    // axes are 600 and 450, so the frame corner, 400 and 300 from the centre, lies inside the
    // ellipse. The corners of the box are therefore meant to leave the frame.
    const int w = PercentWide(n, W), h = PercentWide(n, H);
    const int x0 = (W - w) / 2, y0 = (H - h) / 2;
    region.AddEllipse(x0, y0, x0 + w, y0 + h);
}

void DiamondRegion(SpanRegion& region, int W, int H, int n)
{
    // Fully open, the diamond covers the frame: at an odd size its edges
    // would pass exactly through the centres of corner pixels.
    if (n >= 100) {
        region.AddAll();
        return;
    }
    // Dividing by 50 gives diagonals of twice the percentage: the points touch the middle of the
    // frame's sides at n 50 and run beyond them afterwards. For 800 by 600 and n 25, cw is 400 and
    // ch 300, so the points are (400,150), (600,300), (400,450) and (200,300).
    const int ch = Rnd(static_cast<long double>(H) * n / 50);
    const int cw = Rnd(static_cast<long double>(n) * W / 50);
    const int mx = W / 2, my = H / 2;
    region.AddPolygon({{mx, my - ch / 2}, {mx + cw / 2, my}, {mx, my + ch / 2}, {mx - cw / 2, my}}, FillRule::Winding);
}

// Variants 1 to 4 are trapezoids with their long side fixed to the left, top, right or bottom
// edge, while the opposite side advances and lengthens together. At n 100 both insets are 0 and
// the shape is the whole frame; at n 0 it has no area. An unknown variant adds nothing to the
// region.
void WedgeRegion(SpanRegion& region, int variant, int W, int H, int n)
{
    const int w = Percent(n, W), h = Percent(n, H);
    const int mx = (W - w) / 2, my = (H - h) / 2;
    std::vector<QPoint> points;
    switch (variant) {
    case 1: points = {{0, 0}, {w, my}, {w, H - my}, {0, H}}; break;
    case 2: points = {{0, 0}, {mx, h}, {W - mx, h}, {W, 0}}; break;
    case 3: points = {{W, 0}, {W - w, my}, {W - w, H - my}, {W, H}}; break;
    case 4: points = {{0, H}, {mx, H - h}, {W - mx, H - h}, {W, H}}; break;
    case 5: {
        // Variant 5 is a centred rectangle with a point on its left and right side. The points
        // stick out by half the rectangle's width, so they reach the frame's sides at n 50
        // already: with W 800, u and mx are both 200. The rectangle itself fills the frame at n
        // 100.
        const int u = Rnd(static_cast<long double>(n) * W / 200);
        points = {{mx, my}, {mx + w, my}, {mx + w + u, H / 2}, {mx + w, my + h}, {mx, my + h}, {mx - u, H / 2}};
        break;
    }
    default: return;
    }
    region.AddPolygon(points, FillRule::Alternate);
}

// ---- Edge shapes ----------------------------------------------------------------

// The shape sizes of the edge families at progress n.
struct EdgeSizes {
    // Sw and Sh are the enlarged sizes for ellipses and single triangles; A and B are plain
    // percentages of the frame for the paired corner triangles, which share the frame between them
    // and need no extra reach.
    int Sw, Sh, A, B;
    bool Full; // progress 100
};

EdgeSizes EdgeSizesFor(int variant, int W, int H, int n)
{
    EdgeSizes s{};
    if (variant <= 8) {
        s.Sw = PercentWide(n, W);
        s.Sh = PercentWide(n, H);
    } else {
        // A triangle must be twice the frame size to cover it. In variant 9 at n 100 the tip lies
        // at 2W and the base is 2H high, so at x = W the triangle is still exactly H high and
        // takes in both far corners.
        s.Sw = Rnd(static_cast<long double>(n) * W / 50);
        s.Sh = Rnd(static_cast<long double>(n) * H / 50);
    }
    s.A = Percent(n, W);
    s.B = Percent(n, H);
    s.Full = n >= 100;
    return s;
}

// Rows or columns copied in place, one line each.
inline void Row(Pixels work, ConstPixels picture, int x, int y, int w)
{
    BlitInPlace(work, picture, x, y, w, 1);
}
inline void Column(Pixels work, ConstPixels picture, int x, int y, int h)
{
    BlitInPlace(work, picture, x, y, 1, h);
}

// Variants 15 and 16 of both edge families and 13 and 14 of the entering
// one: triangles in the corners, drawn a line at a time.
void CornerTriangles(Pixels work, ConstPixels picture, int variant, int W, int H, const EdgeSizes& s, bool entering)
{
    // The loops below divide by sh, a or b, but a size of 0 gives them no iterations, so the
    // division is never reached with a zero divisor.
    const int sw = s.Sw, sh = s.Sh, a = s.A, b = s.B;
    using LD = long double;
    // Fully grown, the two triangles of variants 15 and 16 meet along the
    // diagonal and cover the frame; line by line, rounding could leave single
    // pixels of the diagonal out.
    if ((variant == 15 || variant == 16) && s.Full) {
        BlitInPlace(work, picture, 0, 0, W, H);
        return;
    }
    switch (variant) {
    case 13:
        // The two expressions are equal in exact arithmetic but multiply and divide in a different
        // order, so a value near a half can round differently. Merging them could shift an edge
        // pixel in one of the two families.
        for (int k = 0; k < sh; ++k)
            Row(work, picture, 0, k, entering ? Rnd(LD(sh - k) / sh * sw) : Rnd(LD(sw) * (sh - k) / sh));
        break;
    case 14:
        for (int k = 0; k < sh; ++k)
            Row(work, picture, 0, H - sh + k, Rnd(LD(k) / sh * sw));
        break;
    case 15:
        // The first loop fills the bottom right corner with columns that grow towards the right
        // edge, the second the top left corner with rows that shorten downwards.
        for (int k = 0; k < a; ++k) {
            const int hk = entering ? Rnd(LD(k) / a * b) : Rnd(LD(b) * k / a);
            Column(work, picture, W - a + k, H - hk, hk);
        }
        for (int k = 0; k < b; ++k)
            Row(work, picture, 0, k, entering ? Rnd(LD(b - k) / b * a) : Rnd(LD(a) * (b - k) / b));
        break;
    case 16:
        // Top right corner first, then bottom left. With 800 by 600 at half size, a is 400 and b
        // 300: row 0 is 400 wide from x 400, and row 150 is 200 wide from x 600.
        for (int k = 0; k < b; ++k) {
            const int wk = Rnd(LD(b - k) / b * a);
            Row(work, picture, W - wk, k, wk);
        }
        for (int k = 0; k < b; ++k)
            Row(work, picture, 0, H - b + k, entering ? Rnd(LD(k) / b * a) : Rnd(LD(a) * k / b));
        break;
    default:
        break;
    }
}

// Ellipses are centred on a side or a corner of the frame, so only a half or a quarter of them
// shows, and negative coordinates are normal here. Across a side the shape takes half of sh or sw
// each way; from a corner it takes the full size. Variant 1 at n 50 on 800 by 600 spans -600 to
// 600 and 75 to 525.
void EdgeShapeRegion(SpanRegion& region, int variant, int W, int H, const EdgeSizes& s)
{
    const int sw = s.Sw, sh = s.Sh, hd = sh / 2, cx = W / 2, cy = H / 2;
    switch (variant) {
    case 1: region.AddEllipse(-sw, cy - hd, sw, cy + hd); break;
    case 2: region.AddEllipse(W - sw, cy - hd, W + sw, cy + hd); break;
    case 3: region.AddEllipse(cx - sw / 2, -sh, cx + sw / 2, sh); break;
    case 4: region.AddEllipse(cx - sw / 2, H - sh, cx + sw / 2, H + sh); break;
    case 5: region.AddEllipse(-sw, -sh, sw, sh); break;
    case 6: region.AddEllipse(-sw, H - sh, sw, H + sh); break;
    case 7: region.AddEllipse(W - sw, -sh, W + sw, sh); break;
    case 8: region.AddEllipse(W - sw, H - sh, W + sw, H + sh); break;
    // The triangles have their base centred on one side and their tip pointing inwards. Variant 9
    // at n 50 on 800 by 600 has the points (0,0), (800,300) and (0,600).
    case 9: region.AddPolygon({{0, cy - hd}, {sw, cy}, {0, cy + hd}}, FillRule::Winding); break;
    case 10: region.AddPolygon({{W, cy - hd}, {W, cy + hd}, {W - sw, cy}}, FillRule::Winding); break;
    case 11: region.AddPolygon({{cx - sw / 2, 0}, {cx + sw / 2, 0}, {cx, sh}}, FillRule::Winding); break;
    case 12: region.AddPolygon({{cx - sw / 2, H}, {cx + sw / 2, H}, {cx, H - sh}}, FillRule::Winding); break;
    default: break;
    }
}

// The leaving edge shapes: lines of the picture copied in place.
void EdgeShapeLines(Pixels work, ConstPixels picture, int variant, int W, int H, const EdgeSizes& s)
{
    using LD = long double;
    const int sw = s.Sw, sh = s.Sh;
    // Sw and Sh follow the frame's proportions, so one circle equation scaled by H / W or W / H
    // gives the ellipse. With sw 600 on 800 by 600, the column at x 0 is 450 high and the one at x
    // 360 is 0.75 * 480 = 360 high.
    const LD hOverW = LD(H) / W, wOverH = LD(W) / H;
    const LD sw2 = LD(sw) * sw, sh2 = LD(sh) * sh;
    // A column of height h centred vertically, a row of width w centred
    // horizontally.
    const auto centredColumn = [&](int x, int h) { Column(work, picture, x, (H - h) / 2, h); };
    const auto centredRow = [&](int y, int w) { Row(work, picture, (W - w) / 2, y, w); };
    switch (variant) {
    case 1:
        // The limit sw keeps the value under the root from going negative, and W - 1 stops at the
        // last column when the ellipse is wider than the frame.
        for (int x = 0; x <= std::min(sw, W - 1); ++x)
            centredColumn(x, Rnd(hOverW * std::sqrt(sw2 - LD(x) * x)));
        break;
    case 2:
        // Here sw - k is the distance from the right edge. Once sw exceeds W, the start skips the
        // columns left of the frame: sw 1200 and W 800 begin at k 400, which is column 0.
        for (int k = std::max(0, sw - W); k <= sw; ++k)
            centredColumn(W - sw + k, Rnd(hOverW * std::sqrt(sw2 - LD(sw - k) * (sw - k))));
        break;
    case 3:
    case 5:
    case 7:
        // The three variants have rows of the same width and differ only in where a row starts. A
        // row may be wider than the frame, in which case its start is negative for the centred and
        // right-hand variants.
        for (int y = 0; y <= std::min(sh, H - 1); ++y) {
            const int wy = Rnd(wOverH * std::sqrt(sh2 - LD(y) * y));
            const int x = variant == 3 ? (W - wy) / 2 : variant == 5 ? 0 : W - wy;
            Row(work, picture, x, y, wy);
        }
        break;
    case 4:
    case 6:
    case 8:
        // The same rows measured from the bottom edge, with sh - k as the distance to it; the rows
        // above the frame are skipped when sh exceeds H.
        for (int k = std::max(0, sh - H); k <= sh; ++k) {
            const int wy = Rnd(wOverH * std::sqrt(sh2 - LD(sh - k) * (sh - k)));
            const int x = variant == 4 ? (W - wy) / 2 : variant == 6 ? 0 : W - wy;
            Row(work, picture, x, H - sh + k, wy);
        }
        break;
    case 9:
        // The strict limit matters: with sw 0 the body, which divides by sw, does not run. For sw
        // 800 and sh 600, the column at k 200 is 600 * 600 / 800 = 450 high.
        for (int k = 0; k < std::min(sw, W); ++k)
            centredColumn(k, Rnd(LD(sh) * (sw - k) / sw));
        break;
    case 10:
        for (int k = std::max(0, sw - W); k < sw; ++k)
            centredColumn(W - sw + k, Rnd(LD(sh) * k / sw));
        break;
    case 11:
        for (int k = 0; k < std::min(sh, H); ++k)
            centredRow(k, Rnd(LD(sw) * (sh - k) / sh));
        break;
    case 12:
        for (int k = std::max(0, sh - H); k < sh; ++k)
            centredRow(H - sh + k, Rnd(LD(sw) * k / sh));
        break;
    default:
        CornerTriangles(work, picture, variant, W, H, s, false);
        break;
    }
}

// ---- Regions of the reveal and conceal families ----------------------------------

void GridRegion(SpanRegion& region, int variant, int W, int H, int n)
{
    using LD = long double;
    // Integer division leaves a strip at the right and bottom when the frame is not a multiple of
    // 8 by 6: a width of 803 gives cells of 100 and leaves 3 columns. RevealRegion therefore
    // replaces the finished grid by the whole frame.
    const int cw = W / 8, ch = H / 6;
    int a = 0, b = 0;
    switch (variant) {
    case 9:
    case 11:
        // W / 800 is one percent of an eighth of the width, and H / 600 one percent of a sixth of
        // the height, so a and b are the percentage of a cell. W 800 and n 50 give 50 of 100.
        a = Rnd(LD(n) * W / 800);
        b = Rnd(LD(n) * H / 600);
        break;
    case 10:
        // Ellipses need the extra half to cover the corners of their cell, and diamonds below need
        // twice the cell size; both grow into the neighbouring cells late in the run.
        a = Rnd(LD(n) * W / 800 * 1.5L);
        b = Rnd(LD(n) * H / 600 * 1.5L);
        break;
    case 12:
        a = Rnd(LD(n) * W / 400);
        b = Rnd(LD(n) * H / 300);
        break;
    default:
        return;
    }
    for (int k = 1; k <= 8; ++k)
        for (int i = 1; i <= 6; ++i) {
            const int cellX = cw * (k - 1), cellY = ch * (i - 1);
            if (variant == 9) {
                region.AddRect(cellX, cellY, cellX + a, cellY + b);
                continue;
            }
            // Once a shape is larger than its cell, the difference is negative and the shape
            // starts before the cell, which keeps it centred.
            const int left = cellX + (cw - a) / 2, top = cellY + (ch - b) / 2;
            if (variant == 10)
                region.AddEllipse(left, top, left + a, top + b);
            else if (variant == 11)
                region.AddRect(left, top, left + a, top + b);
            else
                region.AddPolygon({{left, top + b / 2}, {left + a / 2, top}, {left + a, top + b / 2}, {left + a / 2, top + b}},
                                  FillRule::Alternate);
        }
}

// Ragged bars: variants 2 to 5.
void BarsRegion(SpanRegion& region, int variant, int W, int H, int n, TransitionRandom& rng)
{
    using LD = long double;
    const bool horizontal = variant == 2 || variant == 4;
    const int j = horizontal ? W / 10 : H / 8;
    // Bars are 8 pixels high or 6 wide, and their number is rounded up so that a remainder still
    // gets one. A width of 800 needs 134 bars, the last ending at 804.
    const int bars = horizontal ? (H + 7) / 8 : (W + 5) / 6;
    const int along = horizontal ? W : H;
    for (int k = 1; k <= bars; ++k) {
        // Both draws are made before the length is tested, so a bar that is skipped uses up as
        // many random numbers as one that is drawn.
        const int added = rng.Random(j);
        const int subtracted = rng.Random(j);
        // The length strays around the plain percentage: along 800, n 50, added 30 and subtracted
        // 70 give 360. At n 100 a bar can still fall short, and at n 0 one can already show, so
        // the callers treat the end of the run separately.
        const int len = Rnd(LD(added) + LD(n) * along / 100 - subtracted);
        // A bar shorter than nothing is not drawn.
        if (len <= 0)
            continue;
        switch (variant) {
        case 2: {
            const int x0 = (W - len) / 2;
            region.AddRect(x0, 8 * (k - 1), x0 + len, 8 * k);
            break;
        }
        case 3: {
            const int y0 = (H - len) / 2;
            region.AddRect(6 * (k - 1), y0, 6 * k, y0 + len);
            break;
        }
        case 4: region.AddRect(0, 8 * (k - 1), len, 8 * k); break;
        case 5: region.AddRect(6 * (k - 1), 0, 6 * k, len); break;
        default: break;
        }
    }
}

// A moving edge with jags and speckles: variant 6 moves right, 7 down.
void SpeckledRegion(SpanRegion& region, int variant, int W, int H, int n, TransitionRandom& rng)
{
    const bool right = variant == 6;
    const int e = Percent(n, right ? W : H);
    const int lines = right ? 150 : 200;
    // The thickness of a line is rounded up so that 150 rows or 200 columns of it span the frame;
    // a height of 600 gives 4. It is also the side of the speckle squares.
    const int c = right ? (H + 149) / 150 : (W + 199) / 200;
    if (right)
        region.AddRect(0, 0, e, H);
    else
        region.AddRect(0, 0, W, e);
    for (int k = 1; k <= lines; ++k) {
        const int j = rng.Random(right ? 20 : 15);
        if (right)
            region.AddRect(e, c * (k - 1), e + j, c * k);
        else
            region.AddRect(c * (k - 1), e, c * k, e + j);
        const int s = j / c + ((j / c) % c > 0 ? 1 : 0);
        const int t = rng.Random(right ? 15 : 12);
        // Speckles are squares laid out ahead of the edge, kept when the draw gives 1. If t is
        // below s the line has none. The number of random draws thus varies from line to line.
        for (int m = s; m <= t; ++m) {
            if (rng.Random(3) != 1)
                continue;
            if (right)
                region.AddRect(e + c * (m - 1), c * (k - 1), e + c * m, c * k);
            else
                region.AddRect(c * (k - 1), e + c * (m - 1), c * k, e + c * m);
        }
    }
}

void RevealRegion(SpanRegion& region, int variant, int W, int H, int n, TransitionRandom& rng)
{
    using LD = long double;
    // Bars may end short, and the grids and the nine tiles lose the remainder of an integer
    // division, so these variants are completed by hand. Variants 1, 6 and 7 cover the frame at
    // 100 by their own geometry.
    const bool wholeAtEnd = (variant >= 2 && variant <= 5) || (variant >= 8 && variant <= 12);
    if (n >= 100 && wholeAtEnd) {
        region.AddAll();
        return;
    }
    switch (variant) {
    case 1: {
        // The rounded rectangle grows to 50 pixels beyond each side, which puts its rounded
        // corners outside the frame at n 100. With W 800 and n 50, wide is 900, w 450 and x0 225 -
        // 50 = 175, so it runs from 175 to 625 around the middle.
        const int wide = W + 100, high = H + 100;
        const int w = Percent(n, wide), h = Percent(n, high);
        const int x0 = Rnd((LD(wide) - LD(n) * wide / 100) / 2) - 50;
        const int y0 = Rnd((LD(high) - LD(n) * high / 100) / 2) - 50;
        region.AddRoundRect(x0, y0, x0 + w, y0 + h, 50, 50);
        break;
    }
    case 2:
    case 3:
    case 4:
    case 5:
        BarsRegion(region, variant, W, H, n, rng);
        break;
    case 6:
    case 7:
        SpeckledRegion(region, variant, W, H, n, rng);
        break;
    case 8: {
        // Nine tiles grow from different corners: the top row from top left, the middle row from
        // bottom right, the bottom row from bottom left. For 900 by 600 and n 50, the first middle
        // tile covers 150 to 300 by 300 to 400. The right end of the middle row and the foot of
        // the bottom row use W and H, not multiples of E and F.
        const int E = W / 3, F = H / 3;
        const int a = Rnd(LD(n) * W / 300), b = Rnd(LD(n) * H / 300);
        region.AddRect(0, 0, a, b);
        region.AddRect(E, 0, E + a, b);
        region.AddRect(2 * E, 0, 2 * E + a, b);
        region.AddRect(E - a, 2 * F - b, E, 2 * F);
        region.AddRect(2 * E - a, 2 * F - b, 2 * E, 2 * F);
        region.AddRect(W - a, 2 * F - b, W, 2 * F);
        region.AddRect(0, H - b, a, H);
        region.AddRect(E, H - b, E + a, H);
        region.AddRect(2 * E, H - b, 2 * E + a, H);
        break;
    }
    default:
        GridRegion(region, variant, W, H, n);
        break;
    }
}

// ---- Rotation ---------------------------------------------------------------------

// rnd of an extended-precision value known to lie well inside the int range.
struct FastRound {
    // The rounding mode is read once, when the object is made, so it must not change while the
    // object is in use. In any mode other than to-nearest the call falls back to Rnd.
    bool Nearest = std::fegetround() == FE_TONEAREST;
    int operator()(long double v) const { return Nearest ? static_cast<int>(std::nearbyintl(v)) : Rnd(v); }
};

} // namespace

// ---- Iris, ball, diamond ------------------------------------------------------------

bool IrisOpenEffect(const TransitionArgs& a)
{
    CopyBase(a.Work, a.From);
    SpanRegion region(a.W, a.H);
    IrisRegion(region, a.W, a.H, a.P);
    region.Paint(a.Work, a.To);
    return true;
}

bool IrisCloseEffect(const TransitionArgs& a)
{
    // Closing is opening with the pictures exchanged: the new picture lies underneath and the old
    // one is painted into a shrinking ellipse. At P 0 that ellipse covers the frame, so the run
    // starts on the old picture alone.
    CopyBase(a.Work, a.To);
    SpanRegion region(a.W, a.H);
    IrisRegion(region, a.W, a.H, 100 - a.P);
    region.Paint(a.Work, a.From);
    return true;
}

// The old picture is squeezed into an ellipse row by row. A row keeps its height in the frame and
// only its width changes, so the picture is narrowed but not scaled vertically.
bool BallShrinkEffect(const TransitionArgs& a)
{
    using LD = long double;
    CopyBase(a.Work, a.To);
    const int W = a.W, H = a.H, q = 100 - a.P;
    const int d = Rnd(LD(H) * q / 100);
    const int e = Rnd(LD(q) * W / 100);
    const int top = (H - d) / 2, c = d / 2;
    const LD r = LD(d) / 2;
    for (int i = 0; i < d; ++i) {
        int wi = e;
        // The half chord of a circle of diameter d, scaled by e / d, is doubled to give the row
        // width. For 800 by 600 at q 50, d is 300, e 400 and r 150: row 30 has a half chord of 90,
        // scaled to 120, so it is 240 wide and starts at x 280. The middle row keeps the full
        // width e.
        if (i < c)
            wi = 2 * Rnd(std::sqrt(r * r - (r - i) * (r - i)) * e / d);
        else if (i > c)
            wi = 2 * Rnd(std::sqrt(r * r - (r - (d - i)) * (r - (d - i))) * e / d);
        const int x = Rnd((LD(W) - wi) / 2);
        Stretch(a.Work, x, top + i, x + wi, top + i + 1, a.From, 0, top + i, W, 1);
    }
    return true;
}

bool DiamondCloseEffect(const TransitionArgs& a)
{
    CopyBase(a.Work, a.To);
    SpanRegion region(a.W, a.H);
    // At P 0 the size is 100, where DiamondRegion takes the whole frame, so the corners of the old
    // picture are not cut off at the start.
    DiamondRegion(region, a.W, a.H, 100 - a.P);
    region.Paint(a.Work, a.From);
    return true;
}

bool DiamondOpenEffect(const TransitionArgs& a)
{
    CopyBase(a.Work, a.From);
    SpanRegion region(a.W, a.H);
    DiamondRegion(region, a.W, a.H, a.P);
    region.Paint(a.Work, a.To);
    return true;
}

// ---- Edge shapes --------------------------------------------------------------------

bool EdgeShapeInEffect(const TransitionArgs& a)
{
    CopyBase(a.Work, a.From);
    const EdgeSizes sizes = EdgeSizesFor(a.Variant, a.W, a.H, a.P);
    if (a.Variant >= 1 && a.Variant <= 12) {
        SpanRegion region(a.W, a.H);
        EdgeShapeRegion(region, a.Variant, a.W, a.H, sizes);
        region.Paint(a.Work, a.To);
    } else {
        // Variants 13 to 16 are drawn straight into the target. Any other number outside 1 to 12
        // draws nothing, leaving the old picture, and the effect still reports true.
        CornerTriangles(a.Work, a.To, a.Variant, a.W, a.H, sizes, true);
    }
    return true;
}

bool EdgeShapeOutEffect(const TransitionArgs& a)
{
    CopyBase(a.Work, a.To);
    const EdgeSizes sizes = EdgeSizesFor(a.Variant, a.W, a.H, 100 - a.P);
    // The leaving shapes are drawn line by line even where the entering ones use a region, so the
    // same size may give slightly different edges in the two directions.
    EdgeShapeLines(a.Work, a.From, a.Variant, a.W, a.H, sizes);
    return true;
}

// ---- Swing --------------------------------------------------------------------------

void RotateBitmapInto(Pixels target, ConstPixels source, int pivotX, int pivotY, double angle)
{
    using LD = long double;
    if (!target.Bits || !source.Bits)
        return;
    const LD sine = std::sin(LD(angle));
    const LD cosine = std::cos(LD(angle));
    // The smaller of the two sizes bounds both the loops and the source lookups, so neither bitmap
    // is accessed outside its rows and columns.
    const int rows = std::min(source.Height, target.Height);
    const int columns = std::min(source.Width, target.Width);
    const FastRound round;
    // The column terms dx*cos and dx*sin, each the same extended product the
    // per-pixel formula forms, and the same in double precision.
    std::vector<LD> xCos(static_cast<size_t>(columns)), xSin(static_cast<size_t>(columns));
    std::vector<double> xCosD(static_cast<size_t>(columns)), xSinD(static_cast<size_t>(columns));
    for (int x = 0; x < columns; ++x) {
        const LD dx = LD(x) - pivotX;
        xCos[static_cast<size_t>(x)] = dx * cosine;
        xSin[static_cast<size_t>(x)] = dx * sine;
        xCosD[static_cast<size_t>(x)] = static_cast<double>(xCos[static_cast<size_t>(x)]);
        xSinD[static_cast<size_t>(x)] = static_cast<double>(xSin[static_cast<size_t>(x)]);
    }
    // The nearest integer comes from the double sums, which lie within 1e-12
    // of the extended ones; only a sum this close to a half is rounded again
    // in extended precision, where the two could round apart.
    constexpr double Margin = 1e-7;
    for (int y = 0; y < rows; ++y) {
        const LD dy = LD(y) - pivotY;
        const LD ySin = dy * sine, yCos = dy * cosine;
        // The half needed for rounding is folded into the row term: uf and vf are the exact
        // offsets plus 0.5, and their floor is the nearest integer.
        const double ySinD = static_cast<double>(ySin) - 0.5, yCosD = static_cast<double>(yCos) + 0.5;
        std::uint8_t* out = target.Row(y);
        for (int x = 0; x < columns; ++x) {
            const double uf = xCosD[static_cast<size_t>(x)] - ySinD;
            const double vf = xSinD[static_cast<size_t>(x)] + yCosD;
            const double uFloor = std::floor(uf), vFloor = std::floor(vf);
            int u, v;
            // An offset of 12.3 gives uf 12.8 and floor 12. An offset of 12.5 gives 13.0, whose
            // fraction is inside the margin, so the extended sum decides.
            if (uf - uFloor > Margin && uf - uFloor < 1 - Margin)
                u = pivotX + static_cast<int>(uFloor);
            else
                u = pivotX + round(xCos[static_cast<size_t>(x)] - ySin);
            // A pixel with no source keeps what the target held, so the caller must lay down the
            // other picture first.
            if (u < 0 || u >= columns)
                continue;
            if (vf - vFloor > Margin && vf - vFloor < 1 - Margin)
                v = pivotY + static_cast<int>(vFloor);
            else
                v = pivotY + round(xSin[static_cast<size_t>(x)] + yCos);
            if (v < 0 || v >= rows)
                continue;
            const std::uint8_t* in = source.Row(v) + static_cast<size_t>(u) * 3;
            out[x * 3] = in[0];
            out[x * 3 + 1] = in[1];
            out[x * 3 + 2] = in[2];
        }
    }
}

namespace {

// Right and Bottom choose the corner of the frame to turn about, and Sign the direction, +1 being
// anticlockwise on screen.
struct SwingPivot {
    bool Right, Bottom;
    int Sign;
};

bool SwingPivotFor(int variant, SwingPivot& pivot)
{
    // Variants 5 to 8 visit the same four corners as 1 to 4 with the sign reversed. The signs
    // depend on the corner: they carry the picture out of the frame, not across it.
    static constexpr SwingPivot Pivots[8] = {
        {false, false, +1}, {false, true, -1}, {true, false, -1}, {true, true, +1},
        {false, false, -1}, {false, true, +1}, {true, false, +1}, {true, true, -1},
    };
    if (variant < 1 || variant > 8)
        return false;
    pivot = Pivots[variant - 1];
    return true;
}

void Swing(const TransitionArgs& a, ConstPixels picture, int n)
{
    SwingPivot pivot;
    if (!SwingPivotFor(a.Variant, pivot))
        return;
    // n counts hundredths of a quarter turn away from the upright position: 100 is pi / 2 and 50
    // is pi / 4. The entering effect therefore passes the progress that remains, the leaving one
    // the progress made.
    const long double turn = static_cast<long double>(n) * std::numbers::pi_v<long double> / 200;
    const double angle = static_cast<double>(pivot.Sign * turn);
    RotateBitmapInto(a.Work, picture, pivot.Right ? a.W : 0, pivot.Bottom ? a.H : 0, angle);
}

} // namespace

bool SwingInEffect(const TransitionArgs& a)
{
    // The end is copied, not rotated, so even a variant without a pivot finishes on the new
    // picture.
    if (a.P >= 100) {
        CopyBase(a.Work, a.To);
        return true;
    }
    CopyBase(a.Work, a.From);
    // Turned by a full quarter the new picture lies outside the frame; about
    // a pivot on row or column 0 its edge would still touch that line.
    if (a.P > 0)
        Swing(a, a.To, 100 - a.P);
    return true;
}

bool SwingOutEffect(const TransitionArgs& a)
{
    CopyBase(a.Work, a.To);
    // At P 0 the angle is 0 and the pixels map to themselves, showing the old picture whole. The
    // last step is left out for the same reason as the first step of SwingInEffect.
    if (a.P < 100)
        Swing(a, a.From, a.P);
    return true;
}

// ---- Reveal, conceal, wedges ----------------------------------------------------------

bool RegionRevealEffect(const TransitionArgs& a)
{
    CopyBase(a.Work, a.From);
    SpanRegion region(a.W, a.H);
    // The generator is dereferenced for all variants, so it must be set even for those that draw
    // no random numbers. Jags and bar lengths are not kept between calls; a later step draws new
    // ones.
    RevealRegion(region, a.Variant, a.W, a.H, a.P, *a.Rng);
    region.Paint(a.Work, a.To);
    return true;
}

bool RegionConcealEffect(const TransitionArgs& a)
{
    CopyBase(a.Work, a.To);
    // At the end nothing of the old picture is left, jags and bars included.
    if (a.P >= 100)
        return true;
    SpanRegion region(a.W, a.H);
    // The region covers what is left of the old picture, so its size runs down from 100. It starts
    // on the whole frame, and the early return avoids the stray bars and jags that size 0 can
    // still produce.
    RevealRegion(region, a.Variant, a.W, a.H, 100 - a.P, *a.Rng);
    region.Paint(a.Work, a.From);
    return true;
}

bool WedgeInEffect(const TransitionArgs& a)
{
    CopyBase(a.Work, a.From);
    SpanRegion region(a.W, a.H);
    WedgeRegion(region, a.Variant, a.W, a.H, a.P);
    region.Paint(a.Work, a.To);
    return true;
}

bool WedgeOutEffect(const TransitionArgs& a)
{
    CopyBase(a.Work, a.To);
    SpanRegion region(a.W, a.H);
    // At P 0 the wedge is the whole frame and at P 100 its points collapse onto a line or a single
    // point, leaving the new picture.
    WedgeRegion(region, a.Variant, a.W, a.H, 100 - a.P);
    region.Paint(a.Work, a.From);
    return true;
}

// ---- Random blocks and lines ------------------------------------------------------------

namespace {

struct BlockGrid {
    int Bw, Bh, Nx, Ny;
};

BlockGrid BlockGridFor(int W, int H)
{
    BlockGrid g{};
    // A frame narrower than 80 or lower than 60 pixels still has blocks of
    // one pixel at least.
    g.Bw = std::max(1, W / 80);
    g.Bh = std::max(1, H / 60);
    // The counts are rounded up so that a remainder gets its own block. An 800 by 600 frame has 80
    // by 60 blocks of 10 pixels; at width 805 there are 81 columns and the last reaches past the
    // edge. A negative size counts as 0 and gives no blocks.
    g.Nx = std::max(0, W) / g.Bw + (std::max(0, W) % g.Bw > 0 ? 1 : 0);
    g.Ny = std::max(0, H) / g.Bh + (std::max(0, H) % g.Bh > 0 ? 1 : 0);
    return g;
}

} // namespace

// Uses the same grid as RunRandomBlocks, so the result is the number of times that function calls
// its step for a bitmap of this size.
int RandomBlockCount(int width, int height)
{
    const BlockGrid g = BlockGridFor(width, height);
    return g.Nx * g.Ny;
}

int RandomLineCount(int width, int height, int variant)
{
    if (variant == 1)
        return std::max(0, height);
    if (variant == 2)
        return std::max(0, width);
    // An unknown variant has no lines, which also makes RunRandomLines do nothing.
    return 0;
}

void RunRandomBlocks(ConstPixels to, Bitmap& work, TransitionRandom& rng, const std::function<void(int k)>& step)
{
    const BlockGrid g = BlockGridFor(work.Width(), work.Height());
    std::vector<std::pair<int, int>> origins;
    origins.reserve(static_cast<size_t>(g.Nx) * static_cast<size_t>(g.Ny));
    for (int i = 1; i <= g.Nx; ++i)
        for (int j = 1; j <= g.Ny; ++j)
            origins.emplace_back((i - 1) * g.Bw, (j - 1) * g.Bh);
    const int n = static_cast<int>(origins.size());
    for (int k = 0; k < n; ++k) {
        // Any remaining block, each as likely as the others.
        const size_t pick = static_cast<size_t>(rng.Random(n - k));
        const auto [x, y] = origins[pick];
        BlitInPlace(Pixels::Of(work), to, x, y, g.Bw, g.Bh);
        // The last remaining origin fills the gap and the list shrinks by one. This avoids
        // shifting the list and keeps its length equal to the range of the next draw, so no block
        // comes up twice.
        origins[pick] = origins.back();
        origins.pop_back();
        // The callback is optional and runs after the block is in the bitmap, with k counting from
        // 0.
        if (step)
            step(k);
    }
}

void RunRandomLines(ConstPixels to, Bitmap& work, int variant, TransitionRandom& rng,
                    const std::function<void(int k)>& step)
{
    const int n = RandomLineCount(work.Width(), work.Height(), variant);
    std::vector<int> lines(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        lines[static_cast<size_t>(i)] = i;
    for (int k = 0; k < n; ++k) {
        const size_t pick = static_cast<size_t>(rng.Random(n - k));
        const int line = lines[pick];
        // Variant 1 copies rows. The other branch is reached for variant 2 only, since further
        // variants give n 0.
        if (variant == 1)
            BlitInPlace(Pixels::Of(work), to, 0, line, work.Width(), 1);
        else
            BlitInPlace(Pixels::Of(work), to, line, 0, 1, work.Height());
        lines[pick] = lines.back();
        lines.pop_back();
        if (step)
            step(k);
    }
}

bool RandomBlocksEffect(const TransitionArgs& a)
{
    // The whole random transition runs at the first step and ends on To;
    // every other step leaves the target alone.
    if (a.P != 1)
        return false;
    // The run takes place in a scratch bitmap without a callback, so the target shows no
    // intermediate stage; the generator still advances by one draw for each block.
    Bitmap work(a.W, a.H);
    CopyBase(Pixels::Of(work), a.From);
    RunRandomBlocks(a.To, work, *a.Rng, {});
    CopyBase(a.Work, a.To);
    return true;
}

bool RandomLinesEffect(const TransitionArgs& a)
{
    // As with the blocks, false means that the target was not touched in this step.
    if (a.P != 1)
        return false;
    Bitmap work(a.W, a.H);
    CopyBase(Pixels::Of(work), a.From);
    RunRandomLines(a.To, work, a.Variant, *a.Rng, {});
    CopyBase(a.Work, a.To);
    return true;
}
