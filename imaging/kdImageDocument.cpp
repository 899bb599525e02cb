// Document operations of the layered image component: a document from a
// bitmap, a layer or the selected part as a 32-bit picture, the canvas size,
// the selection from a layer's alpha and its bounds, inserting a layer, the
// checkerboard, the histogram of the selection, cropping to the selection and
// brightness and contrast.
#include "imaging/kdImageVcl.h"
#include "imaging/kdSelectionMask.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <limits>
#include <vector>

namespace {

// Pixel format codes of the source bitmap as documents and dialogs know them.
constexpr std::uint8_t FormatCode8 = 3;
constexpr std::uint8_t FormatCode24 = 6;
constexpr std::uint8_t FormatCode32 = 7;

// value × weight / 255, rounded (a half cannot occur).
int Scale255(int value, int weight) { return (value * weight + 127) / 255; }

// The channel faded into the background's by the weight (0..255), rounded
// (a half cannot occur).
std::uint8_t Fade(int channel, int weight, int background)
{
    return static_cast<std::uint8_t>((channel * weight + (255 - weight) * background + 127) / 255);
}

// A w × h bitmap of src's format (and palette) holding src's pixels from
// (x0, y0); pixels beyond src stay white. False when the memory cannot be had.
bool CropBitmap(const Bitmap& src, int x0, int y0, int w, int h, Bitmap& out)
{
    Bitmap b(w, h, src.Format());
    // A failed allocation shows up here as a bitmap whose size is not the one asked for, so the
    // size is compared before any row is touched.
    if (b.Width() != w || b.Height() != h)
        return false;
    // The copied bytes of an 8-bit bitmap are palette indexes, so they keep their colours only
    // with the source's palette.
    if (src.Format() == PixelFormat::pf8bit)
        b.SetPalette(src.Palette());
    const int bpp = src.BytesPerPixel();
    // Columns that src can still supply from x0 on. The test cw > 0 in the loop keeps a negative
    // count from becoming a huge size in memcpy.
    const int cw = std::min(w, src.Width() - x0);
    for (int y = 0; y < h && y0 + y < src.Height() && cw > 0; ++y)
        std::memcpy(b.ScanLine(y), src.ScanLine(y0 + y) + static_cast<std::ptrdiff_t>(x0) * bpp,
                    static_cast<std::size_t>(cw) * static_cast<std::size_t>(bpp));
    out = std::move(b);
    return true;
}

// The view bitmaps of a document of the given size: BackBmp 8-bit grey (with
// the checkerboard when transparent), ShowBmp 24 bits. Old pixels stay at the
// top-left as a resized bitmap keeps them. False when the memory cannot be had.
bool ViewBitmaps(const TqzBitmapEx* oldBack, const TqzBitmapEx* oldShow, int width, int height, bool checkerboard,
                 std::unique_ptr<TqzBitmapEx>& back, std::unique_ptr<TqzBitmapEx>& show)
{
    back = std::make_unique<TqzBitmapEx>(width, height, PixelFormat::pf8bit);
    show = std::make_unique<TqzBitmapEx>(width, height, PixelFormat::pf24bit);
    if (back->Width() != width || back->Height() != height || show->Width() != width || show->Height() != height)
        return false;
    if (oldBack && oldBack->Format() == PixelFormat::pf8bit)
        CopyBytes(*oldBack, *back, 0, 0);
    // The row copy counts three bytes per pixel, so it is valid only for a 24-bit old bitmap. The
    // smaller of the two widths and heights bounds it, which covers both growing and shrinking.
    if (oldShow && oldShow->Format() == PixelFormat::pf24bit) {
        for (int y = 0; y < std::min(height, oldShow->Height()); ++y)
            std::memcpy(show->ScanLine(y), oldShow->ScanLine(y),
                        static_cast<std::size_t>(std::min(width, oldShow->Width())) * 3);
    }
    // Drawn after the old pixels are copied, so that they do not end up on top of the pattern.
    if (checkerboard)
        FillCheckerboard(*back);
    return true;
}

} // namespace

// Replaces the whole document with one layer made from the bitmap. An empty bitmap, or one with a
// side over MaxSide, is refused before anything changes.
bool TkdImageVcl::LoadFromBitmap(const Bitmap& bitmap)
{
    const int w = bitmap.Width(), h = bitmap.Height();
    if (bitmap.IsEmpty() || w > MaxSide || h > MaxSide)
        return false;
    try {
        const bool bits32 = bitmap.Format() == PixelFormat::pf32bit;
        std::unique_ptr<TqzBitmapEx> back, show;
        // The view bitmaps are built before Clear, so running out of memory at this point leaves
        // the previous document intact.
        if (!ViewBitmaps(nullptr, nullptr, w, h, bits32, back, show))
            return false;
        Clear();
        if (!AddLayer(bitmap))
            return false;
        // Clear has emptied the document, so the layer just added is the one at index 0.
        TkdLayer& layer = Layers[0];
        layer.Name = QStringLiteral("背景图层");
        ImageWidth = w;
        ImageHeight = h;
        BitDepth = 24;
        BackColor = 0xFFFFFF;
        // Mode 0 goes with the checkerboard: a 32-bit source gets it here, and ResizeCanvas and
        // CropToSelection test for the same value when they rebuild the view bitmaps.
        BackMode = bits32 ? 0 : 2;
        SourceIsGray = false;
        switch (bitmap.Format()) {
        case PixelFormat::pf8bit: {
            SourceFormat = FormatCode8;
            const QVector<QRgb> pal = bitmap.Palette();
            SourcePalette = TLogPalette256{};
            // Starts as true and is dropped by the first entry from 1 on whose red, green and blue
            // differ.
            SourceIsGray = true;
            for (int i = 0; i < 256; ++i) {
                // A palette shorter than 256 entries is filled up with black, which has equal
                // channels and so does not disturb the grey test.
                const QRgb c = i < pal.size() ? pal[i] : 0;
                SourcePalette.Entries[static_cast<std::size_t>(i)] = {static_cast<std::uint8_t>(qRed(c)),
                                                                     static_cast<std::uint8_t>(qGreen(c)),
                                                                     static_cast<std::uint8_t>(qBlue(c)), 0};
                // Entry 0 is left out of the comparison.
                if (i > 0 && !(qRed(c) == qGreen(c) && qGreen(c) == qBlue(c)))
                    SourceIsGray = false;
            }
            SourcePaletteValid = true;
            break;
        }
        case PixelFormat::pf24bit: SourceFormat = FormatCode24; break;
        case PixelFormat::pf32bit: SourceFormat = FormatCode32; break;
        }
        BackBmp = std::move(back);
        ShowBmp = std::move(show);
        ZoomValue = 1.0;
        // The zoom and the redraw come after the size, the layer and both view bitmaps are in
        // place, because they work on the new document's state.
        ApplyZoom();
        ReDraw();
        CanReDraw = true;
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// Joins a layer's colour with its separate alpha bitmap. The fourth byte of a 32-bit layer is not
// used; the alpha comes from the alpha bitmap alone. bitmap is written only on success.
bool TkdImageVcl::GetLayerBitmap32(int index, int /*unused*/, Bitmap& bitmap)
{
    if (!LayerUsable(index))
        return false;
    try {
        const TkdLayer& layer = Layers[static_cast<std::size_t>(index)];
        // Works on a copy, so the conversion of an 8-bit layer to 24 bits does not change the
        // layer's own format.
        Bitmap colour = *layer.Bitmap;
        if (colour.Format() == PixelFormat::pf8bit)
            colour.SetPixelFormat(PixelFormat::pf24bit);
        const Bitmap& alpha = *layer.Alpha;
        const int w = colour.Width(), h = colour.Height(), bpp = colour.BytesPerPixel();
        Bitmap out(w, h, PixelFormat::pf32bit);
        if (out.Width() != w || out.Height() != h)
            return false;
        for (int y = 0; y < h; ++y) {
            const std::uint8_t* s = colour.ScanLine(y);
            const std::uint8_t* a = y < alpha.Height() ? alpha.ScanLine(y) : nullptr;
            std::uint8_t* d = out.ScanLine(y);
            for (int x = 0; x < w; ++x, s += bpp, d += 4) {
                d[0] = s[0], d[1] = s[1], d[2] = s[2];
                // Pixels that the alpha bitmap does not reach count as opaque.
                d[3] = a && x < alpha.Width() ? a[x] : 255;
            }
        }
        bitmap = std::move(out);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// Returns the flattened picture cut to the smallest box around the selected pixels. It works in
// canvas coordinates, so selected pixels outside the canvas are not part of the result.
bool TkdImageVcl::CopySelection(Bitmap& bitmap)
{
    if (!SelRgn.Active || !SelRgn.Mask || SelRgn.Mask->IsEmpty())
        return false;
    try {
        Bitmap flat;
        if (!FlattenToBitmap(flat, false) || flat.Width() != ImageWidth || flat.Height() != ImageHeight)
            return false;
        if (flat.Format() != PixelFormat::pf32bit)
            flat.SetPixelFormat(PixelFormat::pf32bit);
        Bitmap mask;
        if (!NewMask8(mask, ImageWidth, ImageHeight))
            return false;
        // Moves the selection mask to its place on a canvas-sized mask. After this, mask and
        // flattened picture share the same coordinates and one x, y serves for both.
        CopyBytes(*SelRgn.Mask, mask, SelRgn.Left, SelRgn.Top);
        // The box of the selected pixels.
        int minX = ImageWidth, minY = ImageHeight, maxX = -1, maxY = -1;
        for (int y = 0; y < ImageHeight; ++y) {
            const std::uint8_t* m = mask.ScanLine(y);
            for (int x = 0; x < ImageWidth; ++x) {
                if (m[x] == 0)
                    continue;
                minX = std::min(minX, x), maxX = std::max(maxX, x);
                // Rows are visited from top to bottom, so the current y is already the largest
                // one.
                minY = std::min(minY, y), maxY = y;
            }
        }
        // Nothing selected: there is no picture to give.
        if (maxX < 0)
            return false;
        // Both ends are inclusive, hence the added 1: columns 10 to 14 make a width of 5.
        const int w = maxX - minX + 1, h = maxY - minY + 1;
        Bitmap out(w, h, PixelFormat::pf32bit);
        if (out.Width() != w || out.Height() != h)
            return false;
        // Unselected pixels inside the box get the background colour with alpha 0, in the byte
        // order blue, green, red, alpha.
        const std::uint8_t back[4] = {static_cast<std::uint8_t>(ColorBlue(BackColor)),
                                      static_cast<std::uint8_t>(ColorGreen(BackColor)),
                                      static_cast<std::uint8_t>(ColorRed(BackColor)), 0};
        for (int y = 0; y < h; ++y) {
            const std::uint8_t* m = mask.ScanLine(minY + y) + minX;
            const std::uint8_t* s = flat.ScanLine(minY + y) + static_cast<std::ptrdiff_t>(minX) * 4;
            std::uint8_t* d = out.ScanLine(y);
            for (int x = 0; x < w; ++x, s += 4, d += 4) {
                if (m[x] == 0) {
                    std::memcpy(d, back, 4);
                    continue;
                }
                d[0] = s[0], d[1] = s[1], d[2] = s[2];
                // A partly selected pixel lowers the picture's own alpha: mask 128 on alpha 255
                // gives 128, and on alpha 100 gives 50. The colour bytes are not faded here,
                // unlike in CropToSelection.
                d[3] = static_cast<std::uint8_t>(Scale255(m[x], s[3]));
            }
        }
        bitmap = std::move(out);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// Changes the canvas and the view bitmaps only; layers and selection keep their positions and
// pixels. The new bitmaps are built first, so a false return leaves the old size and views
// together.
bool TkdImageVcl::ResizeCanvas(int width, int height)
{
    if (width < 1 || height < 1 || width > MaxSide || height > MaxSide)
        return false;
    std::unique_ptr<TqzBitmapEx> back, show;
    if (!ViewBitmaps(BackBmp.get(), ShowBmp.get(), width, height, BackMode == 0, back, show))
        return false;
    ImageWidth = width;
    ImageHeight = height;
    BackBmp = std::move(back);
    ShowBmp = std::move(show);
    if (AutoSize) {
        ZoomValue = 1.0;
        ApplyZoom();
    }
    return true;
}

// Makes a hard-edged selection of the layer's size: any alpha other than 0, even 1, becomes fully
// selected. The mask is finished before it replaces the old one, so a failure keeps the previous
// selection.
bool TkdImageVcl::SelectFromLayerAlpha(int index)
{
    if (!LayerUsable(index))
        return false;
    const TkdLayer& layer = Layers[static_cast<std::size_t>(index)];
    const Bitmap& alpha = *layer.Alpha;
    auto mask = std::make_unique<TqzBitmapEx>();
    if (!NewMask8(*mask, alpha.Width(), alpha.Height()))
        return false;
    for (int y = 0; y < alpha.Height(); ++y) {
        const std::uint8_t* a = alpha.ScanLine(y);
        std::uint8_t* m = mask->ScanLine(y);
        for (int x = 0; x < alpha.Width(); ++x)
            m[x] = a[x] != 0 ? 255 : 0;
    }
    SelRgn.Mask = std::move(mask);
    // The mask has the layer's own pixel grid, so it takes the layer's position to lie over it on
    // the canvas.
    SelRgn.Left = layer.Left;
    SelRgn.Top = layer.Top;
    SelRgn.Kind = 4;
    SelRgn.Active = true;
    return true;
}

// The points are inclusive and relative to the mask, so a caller must add SelRgn.Left and
// SelRgn.Top to get canvas coordinates. Without an active selection both points are left as they
// were passed in.
void TkdImageVcl::SelectionBounds(int /*index*/, QPoint& maxPoint, QPoint& minPoint) const
{
    if (!SelRgn.Active || !SelRgn.Mask)
        return;
    const Bitmap& mask = *SelRgn.Mask;
    // Starting the maximum at 0 and the minimum at the mask's size leaves the minimum above the
    // maximum when the scan reports no point. CropToSelection recognises an empty selection by
    // this.
    maxPoint = QPoint(0, 0);
    minPoint = QPoint(mask.Width(), mask.Height());
    ScanOutline(mask, 1, [&](int x, int y) {
        maxPoint = QPoint(std::max(maxPoint.x(), x), std::max(maxPoint.y(), y));
        minPoint = QPoint(std::min(minPoint.x(), x), std::min(minPoint.y(), y));
    });
}

bool TkdImageVcl::DrawTransparentGrid()
{
    if (!BackBmp || BackBmp->Format() != PixelFormat::pf8bit)
        return false;
    FillCheckerboard(*BackBmp);
    return true;
}

// Slot 0 counts the selected pixels and slot 1 + v those with value v, which is why there are 257
// slots. Without a usable selection, or for a bitmap that is not 24-bit, GetHistogram does the
// work instead.
bool TkdImageVcl::GetSelectionHistogram(const Bitmap& bitmap, std::uint8_t channel,
                                        std::array<std::int32_t, 257>& counts) const
{
    if (!SelRgn.Active || !SelRgn.Mask || bitmap.Format() != PixelFormat::pf24bit)
        return GetHistogram(bitmap, channel, counts);
    counts.fill(0);
    // The bitmap lies at the current layer's place.
    std::int64_t left = 0, top = 0;
    if (CurrLayerID >= 0 && CurrLayerID < LayersCount) {
        left = Layers[static_cast<std::size_t>(CurrLayerID)].Left;
        top = Layers[static_cast<std::size_t>(CurrLayerID)].Top;
    }
    const Bitmap& mask = *SelRgn.Mask;
    // Bitmap pixel (x, y) lies on mask pixel (x + dx, y + dy).
    const std::int64_t dx = left - SelRgn.Left, dy = top - SelRgn.Top;
    // The ranges cover just the pixels that lie in both bitmap and mask, so the row and column
    // accesses below need no further test. When the two do not overlap, the loops do not run and
    // the counts stay zero.
    const std::int64_t x0 = std::max<std::int64_t>(0, -dx);
    const std::int64_t x1 = std::min<std::int64_t>(bitmap.Width(), mask.Width() - dx);
    const std::int64_t y0 = std::max<std::int64_t>(0, -dy);
    const std::int64_t y1 = std::min<std::int64_t>(bitmap.Height(), mask.Height() - dy);
    for (std::int64_t y = y0; y < y1; ++y) {
        const std::uint8_t* m = mask.ScanLine(static_cast<int>(y + dy));
        const std::uint8_t* p = bitmap.ScanLine(static_cast<int>(y));
        for (std::int64_t x = x0; x < x1; ++x) {
            if (m[x + dx] == 0)
                continue;
            const std::uint8_t* px = p + 3 * x;
            ++counts[0];
            switch (channel) {
            // Weighted grey, truncated. The weights add up to 1000, so white gives 255 and lands
            // in the last slot, 256; pure red gives 76245 / 1000 = 76 and lands in slot 77.
            case 0: ++counts[1 + (299 * px[2] + 587 * px[1] + 114 * px[0]) / 1000]; break;
            case 1: ++counts[1 + px[2]]; break;
            case 2: ++counts[1 + px[1]]; break;
            case 3: ++counts[1 + px[0]]; break;
            default: break;
            }
        }
    }
    return true;
}

// Works in two stages: all cropped bitmaps are prepared in local variables first, then the
// document takes them over. Each early return lies in the first stage, so it leaves the document
// unchanged.
void TkdImageVcl::CropToSelection()
{
    if (!SelRgn.Active || !SelRgn.Mask)
        return;
    try {
        QPoint maxP, minP;
        SelectionBounds(CurrLayerID, maxP, minP);
        // An empty mask has no box to crop to.
        if (minP.x() > maxP.x() || minP.y() > maxP.y())
            return;
        const Bitmap& mask = *SelRgn.Mask;
        // From here on the box is in canvas coordinates, with right and bottom exclusive. Mask
        // columns 5 to 14 with the mask at 100 give left 105, right 115 and a new width of 10.
        const std::int64_t left = static_cast<std::int64_t>(minP.x()) + SelRgn.Left;
        const std::int64_t top = static_cast<std::int64_t>(minP.y()) + SelRgn.Top;
        const std::int64_t right = static_cast<std::int64_t>(maxP.x()) + SelRgn.Left + 1;
        const std::int64_t bottom = static_cast<std::int64_t>(maxP.y()) + SelRgn.Top + 1;
        const int newW = static_cast<int>(right - left), newH = static_cast<int>(bottom - top);
        if (newW > MaxSide || newH > MaxSide || left < std::numeric_limits<int>::min() ||
            bottom > std::numeric_limits<int>::max() || right > std::numeric_limits<int>::max())
            return;
        std::unique_ptr<TqzBitmapEx> back, show;
        if (!ViewBitmaps(nullptr, nullptr, newW, newH, BackMode == 0, back, show))
            return;
        const int bgB = ColorBlue(BackColor), bgG = ColorGreen(BackColor), bgR = ColorRed(BackColor);

        // The prepared pieces of one layer, with its position on the new canvas. mask stays empty
        // for a layer without one.
        struct Cut {
            int index;
            Bitmap colour, alpha, mask;
            int left, top;
        };
        std::vector<Cut> cuts;
        std::vector<int> hidden;
        for (int i = 0; i < LayersCount; ++i) {
            TkdLayer& layer = Layers[static_cast<std::size_t>(i)];
            if (!layer.Bitmap || !layer.Alpha)
                continue;
            const std::int64_t ll = layer.Left, lt = layer.Top;
            const int lw = layer.Bitmap->Width(), lh = layer.Bitmap->Height();
            // Half-open overlap test: a layer that only touches the box's edge shares no pixel
            // with it and is put on the hidden list. This also makes sure that w and h below are
            // at least 1.
            if (!(left < ll + lw && top < lt + lh && ll < right && lt < bottom)) {
                hidden.push_back(i);
                continue;
            }
            // The part of the layer inside the box, in layer coordinates. For a box from 105 to
            // 115, a layer at 90 that is 50 wide gives x0 = 15, x1 = 25 and a new left of 0; a
            // layer at 110 gives 0, 5 and a new left of 5.
            const int x0 = static_cast<int>(std::max<std::int64_t>(0, left - ll));
            const int y0 = static_cast<int>(std::max<std::int64_t>(0, top - lt));
            const int x1 = static_cast<int>(std::min<std::int64_t>(lw, right - ll));
            const int y1 = static_cast<int>(std::min<std::int64_t>(lh, bottom - lt));
            Cut cut{i, {}, {}, {}, static_cast<int>(ll + x0 - left), static_cast<int>(lt + y0 - top)};
            const int w = x1 - x0, h = y1 - y0;
            if (!CropBitmap(*layer.Bitmap, x0, y0, w, h, cut.colour) ||
                !CropBitmap(*layer.Alpha, x0, y0, w, h, cut.alpha) ||
                (layer.HasMask && layer.Mask && !CropBitmap(*layer.Mask, x0, y0, w, h, cut.mask)))
                return;
            // Selected pixels fade into the background colour by the mask;
            // pixels beyond the mask keep their values.
            // A grey layer fades toward the background colour's grey.
            const int bpp = cut.colour.BytesPerPixel();
            // The same weights as in the histogram, but rounded by the added 500: a pure blue
            // background gives (29070 + 500) / 1000 = 29.
            const int bgGrey = (bgR * 299 + bgG * 587 + bgB * 114 + 500) / 1000;
            for (int y = 0; y < h; ++y) {
                // Goes from the row of the cut to the canvas and from there to the selection mask,
                // whose origin differs from the layer's. The column mx is found in the same way.
                const std::int64_t my = lt + y0 + y - SelRgn.Top;
                if (my < 0 || my >= mask.Height())
                    continue;
                const std::uint8_t* m = mask.ScanLine(static_cast<int>(my));
                std::uint8_t* c = cut.colour.ScanLine(y);
                std::uint8_t* a = y < cut.alpha.Height() ? cut.alpha.ScanLine(y) : nullptr;
                for (int x = 0; x < w; ++x, c += bpp) {
                    const std::int64_t mx = ll + x0 + x - SelRgn.Left;
                    if (mx < 0 || mx >= mask.Width())
                        continue;
                    const int mv = m[mx];
                    // The selection weight goes into the alpha as well as into the colour. With a
                    // mask value of 128, alpha 255 becomes 128; with 0 the pixel becomes
                    // transparent and takes the background colour.
                    if (a && x < cut.alpha.Width())
                        a[x] = static_cast<std::uint8_t>(Scale255(a[x], mv));
                    if (bpp >= 3)
                        c[0] = Fade(c[0], mv, bgB), c[1] = Fade(c[1], mv, bgG), c[2] = Fade(c[2], mv, bgR);
                    else
                        c[0] = Fade(c[0], mv, bgGrey);
                }
            }
            cuts.push_back(std::move(cut));
        }
        // Everything is ready: the document changes at once.
        for (Cut& cut : cuts) {
            TkdLayer& layer = Layers[static_cast<std::size_t>(cut.index)];
            *layer.Bitmap = std::move(cut.colour);
            *layer.Alpha = std::move(cut.alpha);
            // The same condition as in the preparation, so a layer mask is replaced only when a
            // cropped one was made.
            if (layer.HasMask && layer.Mask)
                *layer.Mask = std::move(cut.mask);
            layer.Left = cut.left;
            layer.Top = cut.top;
        }
        // Layers outside the box keep their bitmaps and position and are only marked and made
        // invisible.
        for (const int i : hidden) {
            Layers[static_cast<std::size_t>(i)].LayerTag = 99;
            Layers[static_cast<std::size_t>(i)].Visible = false;
        }
        ImageWidth = newW;
        ImageHeight = newH;
        // The selection stays on the same picture content: in the example with left 105 the mask
        // moves from 100 to -5, so its first selected column, 5, falls on canvas column 0.
        SelRgn.Left = static_cast<int>(SelRgn.Left - left);
        SelRgn.Top = static_cast<int>(SelRgn.Top - top);
        BackBmp = std::move(back);
        ShowBmp = std::move(show);
        if (AutoSize) {
            ZoomValue = 1.0;
            ApplyZoom();
        }
    } catch (const std::exception&) {
    }
}

// Reads from source and writes into the layer, so repeated calls with the same separate source do
// not add up. Both must be 24-bit or 32-bit and of equal size, though their formats may differ.
bool TkdImageVcl::AdjustBrightnessContrast(int index, const Bitmap& source, int contrast, int brightness)
{
    if (!LayerUsable(index))
        return false;
    Bitmap& dst = *Layers[static_cast<std::size_t>(index)].Bitmap;
    const auto colourFormat = [](const Bitmap& b) {
        return b.Format() == PixelFormat::pf24bit || b.Format() == PixelFormat::pf32bit;
    };
    if (!colourFormat(dst) || !colourFormat(source) || source.Width() != dst.Width() ||
        source.Height() != dst.Height())
        return false;
    // The same mapping for every byte, so it is tabled once.
    const std::int64_t c = contrast, b = brightness;
    std::uint8_t map[256];
    for (std::int64_t v = 0; v < 256; ++v) {
        // The shift grows with the distance from the middle value 128, which itself stays put.
        // Contrast 64 moves 192 by 32 to 224 and 64 down to 32; contrast -64 moves them to 160 and
        // 96. The limit of 128 in the negative case stops values from crossing the middle.
        const std::int64_t d = std::abs(128 - v) * c / 128;
        std::int64_t r = v;
        if (c > 0)
            r = v > 128 ? std::min<std::int64_t>(255, v + d) : std::max<std::int64_t>(0, v - d);
        else if (c < 0)
            r = v > 128 ? std::max<std::int64_t>(128, v + d) : std::min<std::int64_t>(128, v - d);
        // Brightness is added after the contrast, so it is not scaled by it: with contrast 64 and
        // brightness 10, 192 becomes 224 and then 234.
        r = b > 0 ? std::min<std::int64_t>(255, r + b) : std::max<std::int64_t>(0, r + b);
        map[v] = static_cast<std::uint8_t>(std::clamp<std::int64_t>(r, 0, 255));
    }
    // Each side advances by its own pixel size, which lets a 24-bit source feed a 32-bit layer.
    // Only the three colour bytes are written, so a fourth byte in the layer keeps its value.
    const int bd = dst.BytesPerPixel(), bs = source.BytesPerPixel();
    for (int y = 0; y < dst.Height(); ++y) {
        const std::uint8_t* s = source.ScanLine(y);
        std::uint8_t* d = dst.ScanLine(y);
        for (int x = 0; x < dst.Width(); ++x, s += bs, d += bd)
            d[0] = map[s[0]], d[1] = map[s[1]], d[2] = map[s[2]];
    }
    return true;
}
