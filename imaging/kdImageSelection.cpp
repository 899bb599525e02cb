// Selections of the layered image component: building the mask from a shape
// or by the magic wand, adding and subtracting shapes, the outline shown as
// marching ants, the edge smoother of masks and the layer bitmap copy.
#include "imaging/kdImageVcl.h"
#include "imaging/CurvePoints.h"
#include "imaging/DrawingHelpers.h"
#include "imaging/ImageRoutines.h"
#include "imaging/kdSelectionMask.h"
#include "platform/Canvas.h"

#include <QPolygon>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <limits>
#include <type_traits>
#include <utility>
#include <vector>

namespace {

// Room for the points a curve is turned into for kind 5. It is both the size of the buffer and the
// limit handed to CurveLib, so the two must stay the same number.
constexpr int CurveCapacity = 100000;

// Clamps before narrowing, so a far coordinate lands on the end of the int range instead of
// wrapping: 3000000000 becomes 2147483647.
int SaturatedInt(std::int64_t v)
{
    return static_cast<int>(std::clamp<std::int64_t>(v, std::numeric_limits<int>::min(),
                                                     std::numeric_limits<int>::max()));
}

// The offsets are 64 bits wide so that the sum is formed in 64 bits before it is clamped.
QPoint Moved(const QPoint& p, std::int64_t dx, std::int64_t dy)
{
    return QPoint(SaturatedInt(p.x() + dx), SaturatedInt(p.y() + dy));
}

// Both factors are int, hence the cast ahead of the multiplication; casting the product would come
// after the overflow.
QPoint Scaled(const QPoint& p, int f)
{
    return QPoint(SaturatedInt(static_cast<std::int64_t>(p.x()) * f), SaturatedInt(static_cast<std::int64_t>(p.y()) * f));
}

// mask := an empty mask factor times as wide and high.
bool NewMaskScaled(Bitmap& mask, int factor)
{
    // The size is worked out in 64 bits and held against MaxMaskPixels before the casts to int,
    // and it is read before NewMask8 replaces the mask.
    const std::int64_t w = static_cast<std::int64_t>(mask.Width()) * factor;
    const std::int64_t h = static_cast<std::int64_t>(mask.Height()) * factor;
    return w * h <= MaxMaskPixels && NewMask8(mask, static_cast<int>(w), static_cast<int>(h));
}

// The right and bottom edges still count as inside: on a layer 100 wide, x = 100 is inside and x =
// 101 is not.
bool Outside(const QPoint& p, int w, int h) { return p.x() < 0 || p.y() < 0 || p.x() > w || p.y() > h; }

// Fills the polygon with white on the grey mask; the outline in the pen's
// colour (black for the plain polygon, as the canvas draws by default).
void FillPolygon(Bitmap& mask, const QVector<QPoint>& points, TColor outline)
{
    Canvas canvas(mask);
    // A black outline leaves the boundary pixels at 0, thus unselected; a white one makes them
    // part of the selection.
    canvas.Pen.Color = outline;
    canvas.Brush.Color = RgbColor(255, 255, 255);
    canvas.Polygon(points);
}

// Which values lie within the tolerance of the seed's value.
struct NearTable {
    // The range includes both ends: seed 250 with tolerance 10 accepts 240 to 255, and tolerance 0
    // accepts the seed's value alone.
    NearTable(int seed, int tolerance)
    {
        for (int v = 0; v < 256; ++v)
            near[v] = std::abs(v - seed) <= tolerance ? 1 : 0;
    }
    // v indexes the table unchecked and must lie in 0 to 255.
    bool operator()(int v) const { return near[v] != 0; }
    // Holds exactly 0 or 1, so the tables of several channels can be combined with a bitwise and.
    std::uint8_t near[256];
};

// Rows of a bitmap, so that the fills read pixels without a call each.
std::vector<const std::uint8_t*> Rows(const Bitmap& b)
{
    // The pointers belong to the bitmap and hold only while it is neither resized nor destroyed.
    std::vector<const std::uint8_t*> rows(static_cast<std::size_t>(b.Height()));
    for (int y = 0; y < b.Height(); ++y)
        rows[static_cast<std::size_t>(y)] = b.ScanLine(y);
    return rows;
}

// Every byte of the 8-bit bitmap lies within tolerance of value.
bool AllNear(const Bitmap& grey, int value, int tolerance)
{
    // Finds the extremes over all rows. Every other value lies between them, so testing these two
    // settles the whole bitmap. For value 250, tolerance 10 and extremes 245 and 255, both
    // distances are 5 and the answer is true.
    std::uint8_t lo = 255, hi = 0;
    for (int y = 0; y < grey.Height(); ++y) {
        const std::uint8_t* row = grey.ScanLine(y);
        const auto [mn, mx] = std::minmax_element(row, row + grey.Width());
        lo = std::min(lo, *mn), hi = std::max(hi, *mx);
    }
    return value - lo <= tolerance && hi - value <= tolerance;
}

// The connected area round the seed of alpha within tolerance of the
// seed's alpha, marked 255 in the empty mask of the alpha's size.
void FillAlphaArea(const Bitmap& alpha, Bitmap& mask, int x, int y, int tolerance)
{
    // The seed is read without a check here, so callers must have made sure that (x, y) lies
    // inside the alpha.
    const auto rows = Rows(alpha);
    const NearTable near(rows[static_cast<std::size_t>(y)][x], tolerance);
    FillConnected(mask, x, y, [&](int px, int py) { return near(rows[static_cast<std::size_t>(py)][px]); });
}

} // namespace

// Copies a bitmap so that an 8-bit result holds grey levels as its bytes. Other formats, and 8-bit
// bitmaps already on the grey palette, are assigned unchanged.
void TkdImageVcl::AssignBitmapEx(TqzBitmapEx& dest, const Bitmap& source)
{
    if (&dest == &source)
        return;
    if (source.Format() != PixelFormat::pf8bit || IsGrayPalette(source.Palette())) {
        dest = source;
        return;
    }
    // Another palette: each index becomes the grey level of its colour.
    const QVector<QRgb> pal = source.Palette();
    std::uint8_t grey[256];
    for (int i = 0; i < 256; ++i) {
        // A palette may hold fewer than 256 colours; indices past its end become black.
        const QRgb c = i < pal.size() ? pal[i] : 0;
        // Adding 1 before dividing by 3 rounds the mean to the nearest level: a sum of 5 gives 2,
        // a sum of 4 gives 1, and the largest sum, 765, still gives 255.
        grey[i] = static_cast<std::uint8_t>((qRed(c) + qGreen(c) + qBlue(c) + 1) / 3);
    }
    // The bytes are translated in a local copy, and dest receives it once it is finished.
    Bitmap copy = source;
    copy.SetPalette(CreateGrayPalette());
    for (int y = 0; y < copy.Height(); ++y) {
        std::uint8_t* row = copy.ScanLine(y);
        for (int x = 0; x < copy.Width(); ++x)
            row[x] = grey[row[x]];
    }
    dest = std::move(copy);
}

// Makes SelRgn.Mask anew for the shape in SelRgn.Kind; x, y and tolerance matter to kind 4 alone.
// The old mask is dropped at once, so callers that still need it take it out first. A false result
// does not imply a null mask: a seed outside the layer, for one, leaves a blank mask in place.
bool TkdImageVcl::BuildSelectionMask(int layerIndex, int x, int y, std::uint8_t tolerance, bool smooth)
{
    SelRgn.Mask.reset();
    // Kinds 3 and 5 use PointCount points. The count is checked before any range is formed from
    // it; the box shapes read the first two points as corners.
    const bool shapeByPoints = SelRgn.Kind == 3 || SelRgn.Kind == 5;
    if (!LayerUsable(layerIndex) ||
        (shapeByPoints && (SelRgn.PointCount < 0 || SelRgn.PointCount > TSelRgn::MaxPoints)))
        return false;
    try {
        const TkdLayer& layer = Layers[static_cast<std::size_t>(layerIndex)];
        auto mask = std::make_unique<TqzBitmapEx>();
        if (!NewMask8(*mask, layer.Bitmap->Width(), layer.Bitmap->Height()))
            return false;
        SelRgn.Mask = std::move(mask);
        // Left and Top tie the mask to the document: mask pixel (0, 0) lies at document position
        // (Left, Top).
        SelRgn.Left = layer.Left;
        SelRgn.Top = layer.Top;
        SelRgn.Smooth = smooth;
        Bitmap& m = *SelRgn.Mask;
        auto& pts = SelRgn.Points;
        const int kind = SelRgn.Kind;
        const int count = shapeByPoints ? SelRgn.PointCount : 2;

        // A shape reaching outside the layer is drawn on a document-sized
        // mask in document coordinates.
        bool grow = false;
        // Kinds 1 and 2 take pts[0] as the top left corner and pts[1] as the bottom right. Kind 0
        // is absent because its box is cut to the layer instead.
        if (kind == 1 || kind == 2)
            grow = pts[0].x() < 0 || pts[0].y() < 0 || pts[1].x() > m.Width() || pts[1].y() > m.Height();
        else if (shapeByPoints)
            grow = std::any_of(pts.begin(), pts.begin() + count,
                               [&](const QPoint& p) { return Outside(p, m.Width(), m.Height()); });
        if (grow) {
            if (!NewMask8(m, ImageWidth, ImageHeight))
                return false;
            // Points are relative to the layer until here. With the layer at (20, 30), the point
            // (-5, 10) becomes (15, 40). The moved points are stored back, so Left and Top must
            // become 0 afterwards to match them, and not before, as they are the distance moved.
            for (int i = 0; i < count; ++i)
                pts[static_cast<std::size_t>(i)] = Moved(pts[static_cast<std::size_t>(i)], SelRgn.Left, SelRgn.Top);
            SelRgn.Left = SelRgn.Top = 0;
        }

        // Read after the possible move above, so that the corners are in the same coordinates as
        // the mask.
        const QPoint p0 = pts[0], p1 = pts[1];
        switch (kind) {
        case 0: {
            // The box in either corner order, cut at the layer's edges.
            const auto cut = [](int v, int size) { return std::clamp(v, 0, size); };
            // The larger coordinate is exclusive. Corners at x = 30 and x = -5 on a mask 20 wide
            // give 0 to 20, the full width; equal coordinates give an empty box.
            const int x0 = cut(std::min(p0.x(), p1.x()), m.Width()), x1 = cut(std::max(p0.x(), p1.x()), m.Width());
            const int y0 = cut(std::min(p0.y(), p1.y()), m.Height()), y1 = cut(std::max(p0.y(), p1.y()), m.Height());
            FillRectBytes(m, QRect(x0, y0, x1 - x0, y1 - y0), 255);
            return true;
        }
        case 1:
            // With either corner size at 0 the plain fill is used even when smoothing is asked
            // for.
            if (smooth && SelRgn.CornerWidth != 0 && SelRgn.CornerHeight != 0)
                return DrawRoundRectMask(m, p0.x(), p0.y(), p1.x(), p1.y(), SelRgn.CornerWidth, SelRgn.CornerHeight);
            FillRoundRectBytes(m, p0.x(), p0.y(), p1.x(), p1.y(), SelRgn.CornerWidth, SelRgn.CornerHeight, 255);
            return true;
        case 2:
            if (smooth)
                return DrawEllipseMask(m, p0.x(), p0.y(), p1.x(), p1.y());
            // The largest possible corner sizes let the corners take up the whole box, which
            // leaves an ellipse.
            FillRoundRectBytes(m, p0.x(), p0.y(), p1.x(), p1.y(), std::numeric_limits<int>::max(),
                               std::numeric_limits<int>::max(), 255);
            return true;
        case 3: {
            // A copy, so the scaling and closing below do not reach SelRgn.Points.
            QVector<QPoint> poly(pts.begin(), pts.begin() + count);
            const std::int64_t area = static_cast<std::int64_t>(m.Width()) * m.Height();
            if (!smooth) {
                FillPolygon(m, poly, RgbColor(0, 0, 0));
                return true;
            }
            // Supersampling by 4 needs 16 times the pixels: a mask of 3000 by 1500 is just within
            // the limit and is drawn at 12000 by 6000. Mask and points must be scaled by the same
            // factor, and Downsample4x4 brings the mask back to its size.
            if (area <= 4500000) {
                if (!NewMaskScaled(m, 4))
                    return false;
                for (QPoint& p : poly)
                    p = Scaled(p, 4);
                FillPolygon(m, poly, RgbColor(0, 0, 0));
                return Downsample4x4(m);
            }
            // Too large to supersample: the plain fill with anti-aliased
            // edges laid over it.
            FillPolygon(m, poly, RgbColor(0, 0, 0));
            // front() below needs at least one point; with none, the blank mask is the result.
            if (poly.isEmpty())
                return true;
            // Repeating the first point closes the polygon, so the loop over pairs also draws the
            // last edge.
            poly.append(poly.front());
            Bitmap work;
            // The edges are drawn on a bitmap of their own and then added. Drawn straight onto the
            // mask, their faint pixels could darken the filled area.
            if (!NewMask8(work, m.Width(), m.Height()))
                return false;
            Canvas canvas(work);
            for (int i = 0; i + 1 < poly.size(); ++i) {
                const QPoint a = poly[i], b = poly[i + 1];
                WuLine(canvas, a.x(), a.y(), b.x(), b.y());
                // A point may sit on the right or bottom edge, at x equal to the width, where
                // there is no pixel to touch.
                if (a.x() >= 0 && a.y() >= 0 && a.x() < work.Width() && a.y() < work.Height()) {
                    std::uint8_t& v = work.ScanLine(a.y())[a.x()];
                    // A corner pixel weaker than half strength is made full; stronger ones stay as
                    // the lines left them.
                    if (v < 128)
                        v = 255;
                }
            }
            // Saturation keeps the inside full: 255 plus an edge value of 90 stays 255.
            AddBytesSaturated(m, work, 0, 0);
            return true;
        }
        case 4: {
            const Bitmap& alpha = *layer.Alpha;
            const Bitmap& colour = *layer.Bitmap;
            // Colour and alpha may differ in size, so the seed has to lie inside both before
            // either is read.
            if (x < 0 || y < 0 || x >= colour.Width() || y >= colour.Height() || x >= alpha.Width() ||
                y >= alpha.Height())
                return false;
            // A fully transparent seed is judged by alpha alone. SelectByAlpha replaces the mask
            // that m refers to, so nothing may use m after this call.
            if (alpha.ScanLine(y)[x] == 0)
                return SelectByAlpha(layerIndex, x, y, tolerance);
            // The area connected to the seed whose colour lies within the
            // tolerance in every channel (an 8-bit layer's through its
            // palette)...
            const auto colourRows = Rows(colour);
            const int bpp = colour.BytesPerPixel();
            const std::uint8_t* seed = colourRows[static_cast<std::size_t>(y)] + static_cast<std::ptrdiff_t>(x) * bpp;
            const QVector<QRgb> palette = colour.Palette();
            const auto rgbOf = [&](const std::uint8_t* p) {
                // Pixels of more than one byte are stored blue, green, red. An index beyond the
                // palette reads as 0, which is black.
                return bpp == 1 ? palette.value(p[0]) : qRgb(p[2], p[1], p[0]);
            };
            const QRgb s0 = rgbOf(seed);
            const NearTable nearB(qBlue(s0), tolerance), nearG(qGreen(s0), tolerance), nearR(qRed(s0), tolerance);
            // For an 8-bit layer the answer depends on the index alone, so it is worked out once
            // for each index. The bpp test in the loop condition skips the work for other formats.
            bool indexNear[256] = {};
            for (int i = 0; i < 256 && bpp == 1; ++i)
                indexNear[i] = nearB(qBlue(palette.value(i))) && nearG(qGreen(palette.value(i))) &&
                               nearR(qRed(palette.value(i)));
            // Pixel strides as constants, so that each format gets its own
            // tight fill.
            const auto fill = [&](auto stride, auto colourNear) {
                FillConnected(m, x, y, [&](int px, int py) {
                    return colourNear(colourRows[static_cast<std::size_t>(py)] +
                                      static_cast<std::ptrdiff_t>(px) * decltype(stride)::value);
                });
            };
            // The bitwise and of the three 0 or 1 entries avoids a branch for each channel in the
            // innermost loop.
            const auto rgbNear = [&](const std::uint8_t* p) {
                return (nearB.near[p[0]] & nearG.near[p[1]] & nearR.near[p[2]]) != 0;
            };
            switch (bpp) {
            case 1: fill(std::integral_constant<int, 1>{}, [&](const std::uint8_t* p) { return indexNear[p[0]]; }); break;
            case 3: fill(std::integral_constant<int, 3>{}, rgbNear); break;
            // The fourth byte of a 32-bit pixel is stepped over and has no part in the comparison.
            default: fill(std::integral_constant<int, 4>{}, rgbNear); break;
            }
            // ...and connected to it in alpha within the tolerance. When all
            // of the alpha is near the seed's (an opaque photo), that is all
            // of the layer.
            if (!AllNear(alpha, alpha.ScanLine(y)[x], tolerance)) {
                // The alpha area is marked in the same mask: 255 becomes 254
                // and 0 becomes 1 where it reaches; what stays selected is
                // what both areas hold.
                struct AlphaMarks {
                    // Tells the second fill which pixels it has not visited. Marked pixels hold 1
                    // or 254, so they are not entered again and the fill comes to an end.
                    static bool Open(std::uint8_t v) { return v == 0 || v == 255; }
                    // Keeps the colour result readable after marking: 254 means reached by both
                    // fills, 1 by alpha only, while a 255 left over was reached by colour only.
                    static std::uint8_t Mark(std::uint8_t v) { return v == 255 ? 254 : 1; }
                };
                const auto rows = Rows(alpha);
                const NearTable near(rows[static_cast<std::size_t>(y)][x], tolerance);
                const int aw = alpha.Width(), ah = alpha.Height();
                FillConnected(
                    m, x, y,
                    [&](int px, int py) {
                        // The mask has the colour bitmap's size or the document's, so the bounds
                        // of the alpha are tested before its rows are read.
                        return px < aw && py < ah && near(rows[static_cast<std::size_t>(py)][px]);
                    },
                    AlphaMarks{});
                KeepOnly(m, 254);
            }
            // Runs last, because it writes values between 0 and 255 that the marking of the two
            // areas could not tell apart.
            if (smooth)
                SmoothMaskEdges(m, 255);
            return true;
        }
        case 5: {
            // The curve routine is bound on first use.
            if (!CurveLib && !LoadCurvePlugin())
                return false;
            std::vector<QPoint> in(pts.begin(), pts.begin() + count);
            int f = 1;
            if (smooth) {
                const std::int64_t area = static_cast<std::int64_t>(m.Width()) * m.Height();
                // Larger masks get a smaller factor to bound the memory: 2000 by 1500 uses 4, 3000
                // by 2000 uses 3 and 4000 by 3000 uses 2.
                f = area <= 3000000 ? 4 : area <= 6160000 ? 3 : 2;
                // The control points are scaled before the curve is computed, so the curve itself
                // is worked out at the finer resolution.
                for (QPoint& p : in)
                    p = Scaled(p, f);
                if (!NewMaskScaled(m, f))
                    return false;
            }
            std::vector<QPoint> out(CurveCapacity);
            // Starts at 0 so that a curve routine that throws before setting it yields an empty
            // polygon.
            int outCount = 0;
            try {
                CurveLib(in.data(), count, out.data(), CurveCapacity, &outCount);
            } catch (...) {
            }
            // The count comes from the routine and is held to the buffer before it is used as the
            // end of a range.
            outCount = std::clamp(outCount, 0, CurveCapacity);
            // The white outline makes the boundary of the curve part of the selection, unlike the
            // black one of kind 3.
            FillPolygon(m, QVector<QPoint>(out.begin(), out.begin() + outCount), RgbColor(255, 255, 255));
            switch (f) {
            case 2: return Downsample2x2(m);
            case 3: return Downsample3x3(m);
            case 4: return Downsample4x4(m);
            default: return true;
            }
        }
        // A kind without a shape keeps the blank mask and counts as success.
        default: return true;
        }
    } catch (const std::exception&) {
        // Running out of memory ends here as a plain failure; a mask attached before it stays
        // attached.
        return false;
    }
}

// Selects the area connected to the seed by alpha alone. The mask is built aside and stored at the
// end, so a failure leaves the current selection untouched.
bool TkdImageVcl::SelectByAlpha(int layerIndex, int x, int y, std::uint8_t tolerance)
{
    if (!LayerUsable(layerIndex))
        return false;
    const TkdLayer& layer = Layers[static_cast<std::size_t>(layerIndex)];
    const Bitmap& alpha = *layer.Alpha;
    if (x < 0 || y < 0 || x >= alpha.Width() || y >= alpha.Height())
        return false;
    auto mask = std::make_unique<TqzBitmapEx>();
    if (!NewMask8(*mask, alpha.Width(), alpha.Height()))
        return false;
    FillAlphaArea(alpha, *mask, x, y, tolerance);
    SelRgn.Mask = std::move(mask);
    SelRgn.Left = layer.Left;
    SelRgn.Top = layer.Top;
    return true;
}

// Joins the shape to the current selection by building it through BuildSelectionMask and adding
// the old mask back. With no selection to join, the shape becomes the selection.
bool TkdImageVcl::AddToSelection(int layerIndex, int x, int y, std::uint8_t tolerance, bool smooth)
{
    if (!SelRgn.Active || !SelRgn.Mask || SelRgn.Mask->IsEmpty())
        return BuildSelectionMask(layerIndex, x, y, tolerance, smooth);
    // Taken out beforehand because BuildSelectionMask discards the mask and overwrites Left and
    // Top.
    Bitmap old = std::move(*SelRgn.Mask);
    // Kept in 64 bits so that adding widths and heights to them below cannot overflow.
    const std::int64_t ol = SelRgn.Left, ot = SelRgn.Top;
    // When the new shape cannot be made or joined, the selection stays as
    // it was.
    const auto keepOld = [&] {
        SelRgn.Mask = std::make_unique<TqzBitmapEx>(std::move(old));
        SelRgn.Left = static_cast<int>(ol);
        SelRgn.Top = static_cast<int>(ot);
        return false;
    };
    // The mask decides whether the build succeeded, not the returned value.
    BuildSelectionMask(layerIndex, x, y, tolerance, smooth);
    if (!SelRgn.Mask || SelRgn.Mask->IsEmpty())
        return keepOld();
    // The result covers both masks: a new mask that does not reach round the
    // old one grows to the document (and further where a mask lies outside
    // it), so no pixel of either is lost.
    const std::int64_t nl = SelRgn.Left, nt = SelRgn.Top;
    // Right and bottom are exclusive, one past the last pixel.
    const std::int64_t nr = nl + SelRgn.Mask->Width(), nb = nt + SelRgn.Mask->Height();
    std::int64_t l = std::min(nl, ol), t = std::min(nt, ot);
    std::int64_t r = std::max(nr, ol + old.Width()), b = std::max(nb, ot + old.Height());
    // Example: an old mask of 100 by 100 at (0, 0) and a new one of 60 by 60 at (50, 50) in a
    // document of 200 by 150. The new one is smaller, so the bounds become 0, 0, 200, 150 and not
    // just the union, 0, 0, 110, 110.
    if (SelRgn.Mask->Width() < old.Width() || SelRgn.Mask->Height() < old.Height()) {
        l = std::min<std::int64_t>(l, 0), t = std::min<std::int64_t>(t, 0);
        r = std::max<std::int64_t>(r, ImageWidth), b = std::max<std::int64_t>(b, ImageHeight);
    }
    // When the new mask already spans the bounds it is used as it is.
    if (l != nl || t != nt || r != nr || b != nb) {
        Bitmap grown;
        // The size must fit an int before the casts; until the grown mask exists, the old
        // selection can still be restored.
        if (r - l > std::numeric_limits<int>::max() || b - t > std::numeric_limits<int>::max() ||
            !NewMask8(grown, static_cast<int>(r - l), static_cast<int>(b - t)))
            return keepOld();
        // Places the new mask at its offset in the grown one, (50, 50) in the example above.
        CopyBytes(*SelRgn.Mask, grown, static_cast<int>(nl - l), static_cast<int>(nt - t));
        *SelRgn.Mask = std::move(grown);
        SelRgn.Left = static_cast<int>(l);
        SelRgn.Top = static_cast<int>(t);
    }
    // Uses the updated Left and Top, so it has to follow the growing. Where both masks are full
    // the sum stays at 255.
    AddBytesSaturated(*SelRgn.Mask, old, static_cast<int>(ol - SelRgn.Left), static_cast<int>(ot - SelRgn.Top));
    // The joined mask is no longer described by the stored points, so the kind becomes the one
    // whose build does not read them.
    SelRgn.Kind = 4;
    return true;
}

// Takes the shape out of the current selection, whose size and position stay the same. As in
// AddToSelection, the shape itself becomes the selection when there is none.
bool TkdImageVcl::SubtractFromSelection(int layerIndex, int x, int y, std::uint8_t tolerance, bool smooth)
{
    if (!SelRgn.Active || !SelRgn.Mask || SelRgn.Mask->IsEmpty())
        return BuildSelectionMask(layerIndex, x, y, tolerance, smooth);
    Bitmap old = std::move(*SelRgn.Mask);
    const int oldLeft = SelRgn.Left, oldTop = SelRgn.Top;
    // If this leaves no mask, shape stays empty, nothing is subtracted and the result is still
    // true.
    BuildSelectionMask(layerIndex, x, y, tolerance, smooth);
    Bitmap shape;
    if (SelRgn.Mask)
        shape = std::move(*SelRgn.Mask);
    // The shape's position seen from the old mask: a shape at Left 30 over a mask at Left 10
    // starts in column 20.
    const std::int64_t dx = static_cast<std::int64_t>(SelRgn.Left) - oldLeft;
    const std::int64_t dy = static_cast<std::int64_t>(SelRgn.Top) - oldTop;
    SelRgn.Mask = std::make_unique<TqzBitmapEx>(std::move(old));
    SelRgn.Left = oldLeft;
    SelRgn.Top = oldTop;
    if (!shape.IsEmpty())
        SubtractBytes(*SelRgn.Mask, shape, SaturatedInt(dx), SaturatedInt(dy));
    SelRgn.Kind = 4;
    return true;
}

// Collects the outline in zoomed pixels relative to the mask's corner; DrawMarchingAnts adds the
// position. It has to run again after the mask or the zoom changes.
bool TkdImageVcl::BuildAntPoints()
{
    if (!SelRgn.Active)
        return false;
    SelRgn.AntCount = 0;
    SelRgn.AntPoints.clear();
    // Having nothing to outline ends the selection and is a success.
    if (!SelRgn.Mask || SelRgn.Mask->IsEmpty()) {
        SelRgn.Active = false;
        return true;
    }
    try {
        const Bitmap* scanned = SelRgn.Mask.get();
        Bitmap zoomed;
        // The mask is scaled, not the points, so the outline is traced at the pixel size of the
        // view.
        if (ZoomValue != 1.0) {
            const long double w = DelphiRound(SelRgn.Mask->Width() * static_cast<long double>(ZoomValue));
            const long double h = DelphiRound(SelRgn.Mask->Height() * static_cast<long double>(ZoomValue));
            // Phrased as a negation so that a size that is not a number fails as well, and tested
            // before the casts to int.
            if (!(w >= 1 && h >= 1 && w * h <= MaxMaskPixels))
                return false;
            if (!StretchBytes(*SelRgn.Mask, zoomed, static_cast<int>(w), static_cast<int>(h)))
                return false;
            scanned = &zoomed;
        }
        const bool anyInk = ScanOutline(*scanned, 128, [&](int px, int py) {
            SelRgn.AntPoints.emplace_back(px, py);
        });
        SelRgn.AntCount = static_cast<std::int32_t>(SelRgn.AntPoints.size());
        // A mask that has ink but gives no outline points remains active.
        if (SelRgn.AntCount == 0 && !anyInk)
            SelRgn.Active = false;
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// Draws the collected outline and moves the pattern on by one step, so each successful call is one
// frame of the animation.
bool TkdImageVcl::DrawMarchingAnts(QPainter& painter)
{
    try {
        const int ox = ZoomValue == 1.0 ? SelRgn.Left : static_cast<int>(DelphiRound(SelRgn.Left * static_cast<long double>(ZoomValue)));
        const int oy = ZoomValue == 1.0 ? SelRgn.Top : static_cast<int>(DelphiRound(SelRgn.Top * static_cast<long double>(ZoomValue)));
        const auto& p = SelRgn.AntPoints;
        // The smaller of the two counts keeps the loop inside the vector should they disagree.
        const int n = std::min<int>(SelRgn.AntCount, static_cast<int>(p.size()));
        // Sorting the points by colour first needs two pen changes instead of one for each point.
        QPolygon white, black;
        for (int i = 0; i < n; ++i) {
            const QPoint& pt = p[static_cast<std::size_t>(i)];
            // A lone point has no neighbour and counts as not right of one.
            bool rightOfNeighbour = false;
            if (n > 1) {
                // The neighbour is the previous point of the list; the first point uses the
                // second.
                const QPoint& nb = p[static_cast<std::size_t>(i == 0 ? 1 : i - 1)];
                rightOfNeighbour = pt.y() == nb.y() && pt.x() == nb.x() + 1;
            }
            // The phase shifts x on a run going right and y elsewhere, so that the pattern travels
            // along the outline in both directions.
            const bool isWhite = rightOfNeighbour ? AntCell4(SelRgn.AntPhase + pt.x(), pt.y())
                                                  : AntCell4(pt.x(), SelRgn.AntPhase + pt.y());
            (isWhite ? white : black).append(QPoint(ox + pt.x(), oy + pt.y()));
        }
        painter.save();
        // Without antialiasing, and with pens of width 0, each ant covers a single device pixel
        // under any transform.
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setPen(QPen(QColor(255, 255, 255), 0));
        painter.drawPoints(white);
        painter.setPen(QPen(QColor(0, 0, 0), 0));
        painter.drawPoints(black);
        painter.restore();
        // Runs through 0 to 15 and starts over, so the pattern repeats every 16 calls.
        SelRgn.AntPhase = static_cast<std::uint8_t>(SelRgn.AntPhase >= 15 ? 0 : SelRgn.AntPhase + 1);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

int TkdImageVcl::ImageToViewX(int v) const
{
    if (ZoomValue == 1.0)
        return v;
    // Adds a half and cuts off the fraction: 3 at zoom 1.5 gives 4.5, then 5. The cut goes towards
    // zero, so -3 gives -4.
    return SaturatedInt(DelphiTrunc(v * static_cast<long double>(ZoomValue) + 0.5L));
}

// One zoom serves both axes.
int TkdImageVcl::ImageToViewY(int v) const { return ImageToViewX(v); }

// Binds the built-in curve routine and cannot fail.
bool TkdImageVcl::LoadCurvePlugin()
{
    CurveLib = &GetCurvePoints;
    return true;
}

// Softens the steps of a mask by giving pixels beside corners a value in between. Pixels equal to
// value are not changed, so the selection grows softly outwards and loses nothing.
void TkdImageVcl::SmoothMaskEdges(Bitmap& mask, std::uint8_t value)
{
    // A smaller mask has no pixel with all eight neighbours.
    if (mask.Format() != PixelFormat::pf8bit || mask.Width() < 3 || mask.Height() < 3)
        return;
    const int w = mask.Width(), h = mask.Height();
    const int v = value;
    // The rules read the mask as it was: row y works on rows y - 1 .. y + 1
    // and changes only those, so three saved rows serve as the copy (row
    // y + 1 is saved before row y changes it).
    std::vector<std::uint8_t> saved(static_cast<std::size_t>(3) * static_cast<std::size_t>(w));
    // Rows take turns in three slots: at y = 2, row 3 goes into slot 0 over row 0, which is no
    // longer needed.
    const auto slot = [&](int y) { return saved.data() + static_cast<std::size_t>(y % 3) * static_cast<std::size_t>(w); };
    std::memcpy(slot(0), mask.ScanLine(0), static_cast<std::size_t>(w));
    std::memcpy(slot(1), mask.ScanLine(1), static_cast<std::size_t>(w));
    for (int y = 1; y < h - 1; ++y) {
        std::memcpy(slot(y + 1), mask.ScanLine(y + 1), static_cast<std::size_t>(w));
        const std::uint8_t* up = slot(y - 1);
        const std::uint8_t* row = slot(y);
        const std::uint8_t* down = slot(y + 1);
        std::uint8_t* mUp = mask.ScanLine(y - 1);
        std::uint8_t* mRow = mask.ScanLine(y);
        std::uint8_t* mDown = mask.ScanLine(y + 1);
        // The last column is left out, as the first one is, because the rules read a pixel on
        // either side.
        const std::uint8_t* end = row + w - 1;
        for (const std::uint8_t* at = row + 1; at < end; ++at) {
            // Straight to the next pixel of the value.
            at = static_cast<const std::uint8_t*>(std::memchr(at, value, static_cast<std::size_t>(end - at)));
            if (!at)
                break;
            const int x = static_cast<int>(at - row);
            const int n = up[x], s = down[x], wv = row[x - 1], e = row[x + 1];
            const int nw = up[x - 1], ne = up[x + 1], sw = down[x - 1], se = down[x + 1];
            const bool dn = n != v, ds = s != v, dw = wv != v, de = e != v;
            // A pixel surrounded by its own value lies inside the area and has nothing to soften.
            if (!(dn || ds || dw || de || nw != v || ne != v || sw != v || se != v))
                continue;
            // Half the weight is value, the other half is shared by the neighbour and the two
            // pixels beside it. For value 255, three zeros give 765 / 6 = 127, and one 255 among
            // them gives 170.
            const auto soft = [v](int a, int b, int c) { return static_cast<std::uint8_t>((3 * v + a + b + c) / 6); };
            // A side neighbour is softened only if a pixel above or below differs too. On a
            // straight vertical edge just one side differs, so the edge stays sharp.
            if (dw && (dn || ds))
                mRow[x - 1] = soft(wv, nw, sw);
            if (de && (dn || ds))
                mRow[x + 1] = soft(e, ne, se);
            if (dn && (de || dw))
                mUp[x] = soft(n, nw, ne);
            if (ds && (de || dw))
                mDown[x] = soft(s, sw, se);
            // A diagonal neighbour only at a corner, where both pixels beside
            // it differ: along a straight edge it would be softened from the
            // next pixel's corner test and the edge would lose its line.
            if (nw != v && dw && dn)
                mUp[x - 1] = soft(nw, wv, n);
            if (ne != v && de && dn)
                mUp[x + 1] = soft(ne, e, n);
            if (sw != v && dw && ds)
                mDown[x - 1] = soft(sw, wv, s);
            if (se != v && de && ds)
                mDown[x + 1] = soft(se, e, s);
        }
    }
}
