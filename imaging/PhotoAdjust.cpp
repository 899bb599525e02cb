/*
 * Works on plain numbers and pictures for photo editing: it places and resizes a crop box, scales
 * pictures to fit a view, softens red eyes and stretches tonal range. The geometry functions keep
 * no state and return values. Red-eye removal runs as a chain: the dragged box picks a softness,
 * the softness sizes a blurred mask, and the mask weights the change to each pixel of the layer.
 * Automatic levels likewise turns a histogram into two clip points before the layer is adjusted.
 */
#include "imaging/PhotoAdjust.h"

#include "imaging/Blur8.h"
#include "imaging/ImageRoutines.h"
#include "platform/DelphiMath.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

TCropHandles CropHandlePoints(const TCropBox& box)
{
    const int midX = box.Left + (box.Right - box.Left) / 2;
    const int midY = box.Top + (box.Bottom - box.Top) / 2;
    return {QPoint(box.Left, box.Top),  QPoint(midX, box.Top),      QPoint(box.Right, box.Top),
            QPoint(box.Right, midY),    QPoint(box.Right, box.Bottom), QPoint(midX, box.Bottom),
            QPoint(box.Left, box.Bottom), QPoint(box.Left, midY)};
}

int CropHandleAt(const TCropHandles& handles, QPoint point)
{
    // On a box so small that handles overlap, the lowest index wins, so corner 0 is found before
    // its neighbours.
    for (int i = 0; i < CropHandleCount; ++i)
        if (std::abs(point.x() - handles[i].x()) <= 2 && std::abs(point.y() - handles[i].y()) <= 2)
            return i;
    return -1;
}

TCropBox ResizeCropBox(const TCropHandles& h, int handle, int dx, int dy, bool keepAspect)
{
    // Corners 0 and 4 alone define the starting box. The deltas count from these handles, so a
    // caller passes the handles as they were when the drag began and the total movement since.
    TCropBox box{h[0].x(), h[0].y(), h[4].x(), h[4].y()};
    switch (handle) {
    case 0: box.Left = h[0].x() + dx; box.Top = h[0].y() + dy; break;
    case 1: box.Top = h[1].y() + dy; break;
    case 2: box.Right = h[2].x() + dx; box.Top = h[2].y() + dy; break;
    case 3: box.Right = h[3].x() + dx; break;
    case 4: box.Right = h[4].x() + dx; box.Bottom = h[4].y() + dy; break;
    case 5: box.Bottom = h[5].y() + dy; break;
    case 6: box.Left = h[6].x() + dx; box.Bottom = h[6].y() + dy; break;
    case 7: box.Left = h[7].x() + dx; break;
    default: return box;
    }
    const bool corner = handle == 0 || handle == 2 || handle == 4 || handle == 6;
    const int oldWidth = h[4].x() - h[0].x();
    // The height follows the width and dy is discarded: a 200 x 100 box dragged by dx = 50 at
    // handle 4 becomes 250 wide and 125 high. The corner opposite the dragged one stays fixed. A
    // zero old width has no ratio and would divide by zero.
    if (keepAspect && corner && oldWidth != 0) {
        const double newHeight = double(box.Right - box.Left) * (h[4].y() - h[0].y()) / oldWidth;
        if (handle == 0 || handle == 2)
            box.Top = static_cast<int>(DelphiRound(h[4].y() - newHeight));
        else
            box.Bottom = static_cast<int>(DelphiRound(h[0].y() + newHeight));
    }
    return box;
}

QPoint SquareDragEnd(QPoint start, QPoint end)
{
    // The signed distance is kept, so dragging left also moves the end up: from (10, 10) to x = 4
    // gives y = 4.
    return QPoint(end.x(), start.y() + end.x() - start.x());
}

double FitZoom(int clientWidth, int clientHeight, int imageWidth, int imageHeight)
{
    if (imageWidth <= 0 || imageHeight <= 0 || clientWidth <= 0 || clientHeight <= 0)
        return 1.0;
    if (clientWidth >= imageWidth && clientHeight >= imageHeight)
        return 1.0;
    // The larger ratio is the tighter side: 1600 x 900 in 800 x 600 compares 2.0 with 1.5, so the
    // width decides and the zoom is 0.5.
    if (double(imageWidth) / clientWidth >= double(imageHeight) / clientHeight)
        return double(clientWidth) / imageWidth;
    return double(clientHeight) / imageHeight;
}

QSize FitPreviewSize(int width, int height, int boxWidth, int boxHeight)
{
    if (width <= 0 || height <= 0 || boxWidth <= 0 || boxHeight <= 0)
        return QSize();
    // Unlike FitZoom, this also enlarges small pictures. 400 x 100 in a 100 x 100 box gives 100 x
    // 25; the minimum of 1 keeps very thin pictures from vanishing.
    if (double(width) / boxWidth >= double(height) / boxHeight)
        return QSize(boxWidth, std::max<int>(1, int(DelphiRound(height / (double(width) / boxWidth)))));
    return QSize(std::max<int>(1, int(DelphiRound(width / (double(height) / boxHeight)))), boxHeight);
}

int RedEyeSoftness(int side)
{
    struct Step { int above; int m; };
    // The steps must stay in descending order because the first match returns. The comparison is
    // strict: 500 gives 9, 501 gives 10.
    for (const Step s : {Step{500, 10}, {400, 9}, {360, 8}, {250, 7}, {200, 6}, {160, 5}, {50, 4}})
        if (side > s.above)
            return s.m;
    return 3;
}

bool MakeRedEyeMask(int width, int height, int m, Bitmap& mask)
{
    if (width < 0 || height < 0 || m < 1)
        return false;
    const std::int64_t w4 = 4LL * (width + 10LL * m), h4 = 4LL * (height + 10LL * m);
    // The supersampled mask is the only large picture here; a box no photo
    // can hold is refused before anything is allocated.
    if (w4 > 4LL * TkdImageVcl::MaxSide || h4 > 4LL * TkdImageVcl::MaxSide || w4 * h4 > (1LL << 28))
        return false;
    Bitmap big(int(w4), int(h4), PixelFormat::pf8bit);
    if (big.IsEmpty())
        return false;
    ApplyGrayPalette(big);
    // The ellipse filling (20m, 20m)..(w4 - 20m, h4 - 20m), the far edges
    // outside it, tested at pixel centres.
    const double x1 = 20.0 * m, y1 = 20.0 * m, x2 = double(w4) - 20.0 * m, y2 = double(h4) - 20.0 * m;
    // A box with no width or height gives a zero radius; its rows stay white, and the division by
    // ry below is skipped.
    const double rx = (x2 - x1) / 2, ry = (y2 - y1) / 2, cx = (x1 + x2) / 2, cy = (y1 + y2) / 2;
    for (int y = 0; y < int(h4); ++y) {
        std::uint8_t* row = big.ScanLine(y);
        std::fill(row, row + w4, std::uint8_t(255));
        if (rx <= 0 || ry <= 0)
            continue;
        const double ny = (y + 0.5 - cy) / ry;
        if (ny * ny > 1)
            continue;
        const double half = rx * std::sqrt(1 - ny * ny);
        // A pixel is inside when its centre x + 0.5 is: with cx = 40 and half = 2.3, columns 38 to
        // 41 are filled.
        const int from = std::max(0, int(std::ceil(cx - half - 0.5)));
        const int to = std::min(int(w4) - 1, int(std::floor(cx + half - 0.5)));
        for (int x = from; x <= to; ++x)
            row[x] = 0;
    }
    // Reduction comes first because m is a blur radius in final pixels, not supersampled ones.
    if (!Downsample4x4(big) || !GaussianBlur8(big, m))
        return false;
    mask = std::move(big);
    return true;
}

bool RemoveRedEye(TkdImageVcl& doc, int index, QPoint start, QPoint end)
{
    if (index < 0 || index >= doc.LayersCount || !doc.Layers[std::size_t(index)].Bitmap)
        return false;
    Bitmap& bmp = *doc.Layers[std::size_t(index)].Bitmap;
    if (bmp.Format() == PixelFormat::pf8bit || bmp.IsEmpty())
        return false;
    const int w = std::abs(end.x() - start.x()), h = std::abs(end.y() - start.y());
    const int m = RedEyeSoftness(std::min(w, h));
    Bitmap mask;
    if (!MakeRedEyeMask(w, h, m, mask))
        return false;
    // The mask's 5m margin is taken off here, so mask pixel (0, 0) lies at (left, top) even when
    // that is outside the picture.
    const int left = std::min(start.x(), end.x()) - 5 * m, top = std::min(start.y(), end.y()) - 5 * m;
    const int right = std::max(start.x(), end.x()) + 5 * m, bottom = std::max(start.y(), end.y()) + 5 * m;
    const int bpp = bmp.BytesPerPixel();
    for (int y = std::max(0, top); y < std::min(bottom, bmp.Height()); ++y) {
        const int my = y - top;
        if (my >= mask.Height())
            break;
        const std::uint8_t* mrow = mask.ScanLine(my);
        std::uint8_t* row = bmp.ScanLine(y);
        for (int x = std::max(0, left); x < std::min(right, bmp.Width()); ++x) {
            const int mx = x - left;
            if (mx >= mask.Width())
                break;
            std::uint8_t* p = row + x * bpp;
            const int b = p[0], g = p[1], r = p[2];
            if (r < g || r < b)
                continue;
            // Mask values from 253 up leave the red unchanged, and 0 replaces it with a. For blue
            // 40, green 60 and red 200, a is 50, so a weight of one half gives 125.
            const float f = std::min(1.0f, float(mrow[mx]) / 253.0f);
            const int lo = std::min(g, b), hi = std::max(g, b);
            const int a = lo + (hi - lo) / 2;
            p[2] = std::uint8_t(std::clamp<std::int64_t>(DelphiRound(float(r * f + (1.0f - f) * a)), 0, 255));
        }
    }
    return true;
}

void AutoLevelsRange(const std::array<std::int32_t, 257>& counts, double low, double high, int& lo, int& hi)
{
    const std::int64_t n = counts[0];
    const std::int64_t lowCount = DelphiRound(n * low), highCount = DelphiRound(n * high);
    lo = 0;
    std::int64_t sum = 0;
    for (int v = 0; v <= 255; ++v) {
        sum += counts[std::size_t(1 + v)];
        // With 1000 pixels and low = 0.01 the target is 10: running sums of 4, 9 and 12 put lo at
        // 2. A target of 0 is met at once, leaving lo at 0.
        if (sum >= lowCount) {
            lo = v;
            break;
        }
    }
    hi = 255;
    sum = 0;
    for (int v = 255; v >= 0; --v) {
        sum += counts[std::size_t(1 + v)];
        if (sum >= highCount) {
            hi = v;
            break;
        }
    }
}

bool AutoLevels(TkdImageVcl& doc, double low, double high)
{
    if (doc.LayersCount < 1 || !doc.Layers[0].Bitmap)
        return false;
    std::array<std::int32_t, 257> counts{};
    if (!doc.GetSelectionHistogram(*doc.Layers[0].Bitmap, 0, counts))
        return false;
    int lo = 0, hi = 255;
    AutoLevelsRange(counts, low, high, lo, hi);
    const Bitmap source = *doc.Layers[0].Bitmap;
    // The middle input point is halfway between the clip points: 20 and 220 give 120.
    return doc.AdjustLevels(0, lo, lo + (hi - lo) / 2, hi, 0, 255, true, true, true, source);
}
