// Documents and layers of the layered image component: construction, a new
// document, clearing, adding, deleting and replacing layers, the view
// (redraw, paint, zoom, coordinates), the histogram and resizing one layer.
#include "imaging/kdImageVcl.h"
#include "imaging/Resample.h"
#include "imaging/kdImageBlendRules.h"
#include "imaging/kdImageText.h"
#include "platform/Canvas.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>

namespace {

const QString BackgroundLayerName = QStringLiteral("背景图层");
const QString LayerNamePrefix = QStringLiteral("图层 ");

// Largest side a view may take (what a widget can be).
constexpr double MaxViewSide = 16777215.0;

bool Is24Or32(const Bitmap& b) { return b.Format() == PixelFormat::pf24bit || b.Format() == PixelFormat::pf32bit; }

// Sets every byte of an 8-bit bitmap.
void FillBytes(Bitmap& grey8, std::uint8_t value)
{
    for (int y = 0; y < grey8.Height(); ++y)
        std::memset(grey8.ScanLine(y), value, static_cast<std::size_t>(grey8.Width()));
}

// The colour and alpha of a layer made from a picture: a 24-bit copy of the
// colours (palette colours of an 8-bit picture, colour bytes of a 32-bit one)
// and the fourth bytes of a 32-bit picture as alpha, else 255. False when the
// picture is empty or the memory cannot be had.
bool LayerPixelsFrom(const Bitmap& src, Bitmap& colour, Bitmap& alpha)
{
    if (src.IsEmpty())
        return false;
    const int w = src.Width(), h = src.Height();
    // The work is done on copies, and colour and alpha are assigned only at the end, so a false
    // return leaves both as the caller passed them.
    Bitmap c = src;
    if (c.Format() != PixelFormat::pf24bit)
        c.SetPixelFormat(PixelFormat::pf24bit);
    Bitmap a(w, h, PixelFormat::pf8bit);
    if (c.Width() != w || c.Height() != h || a.Width() != w || a.Height() != h)
        return false;
    // Alpha is read from src and not from c, because the conversion to 24 bits has already dropped
    // the fourth byte.
    if (src.Format() == PixelFormat::pf32bit) {
        for (int y = 0; y < h; ++y) {
            const std::uint8_t* s = src.ScanLine(y);
            std::uint8_t* d = a.ScanLine(y);
            for (int x = 0; x < w; ++x)
                d[x] = s[4 * x + 3];
        }
    } else {
        FillBytes(a, 255);
    }
    colour = std::move(c);
    alpha = std::move(a);
    return true;
}

// Nearest-neighbour stretch in the source's own format (the plain stretch of
// a canvas): each target pixel takes the source pixel under its centre.
bool StretchNearest(const Bitmap& src, Bitmap& dst, int width, int height)
{
    if (src.IsEmpty() || width < 1 || height < 1)
        return false;
    Bitmap out(width, height, src.Format());
    if (out.Width() != width || out.Height() != height)
        return false;
    if (src.Format() == PixelFormat::pf8bit)
        out.SetPalette(src.Palette());
    const int bpp = src.BytesPerPixel();
    std::vector<int> columns(static_cast<std::size_t>(width));
    // The source column is (2x + 1) * source width / (2 * width), worked in 64 bits so the product
    // cannot overflow. Going from 4 columns to 2 takes columns 1 and 3; going from 2 to 4 takes 0,
    // 0, 1, 1. The quotient stays below the source width, so no index leaves the row. The table
    // spares the division on every row.
    for (int x = 0; x < width; ++x)
        columns[static_cast<std::size_t>(x)] =
            static_cast<int>((2 * static_cast<std::int64_t>(x) + 1) * src.Width() / (2 * static_cast<std::int64_t>(width)));
    for (int y = 0; y < height; ++y) {
        const int sy = static_cast<int>((2 * static_cast<std::int64_t>(y) + 1) * src.Height() / (2 * static_cast<std::int64_t>(height)));
        const std::uint8_t* s = src.ScanLine(sy);
        std::uint8_t* d = out.ScanLine(y);
        for (int x = 0; x < width; ++x)
            std::memcpy(d + x * bpp, s + columns[static_cast<std::size_t>(x)] * bpp, static_cast<std::size_t>(bpp));
    }
    dst = std::move(out);
    return true;
}

// Halftone stretch: the smooth stretch of the canvas; an 8-bit picture goes
// through a 24-bit copy and comes back as grey levels.
bool StretchSmooth(const Bitmap& src, Bitmap& dst, int width, int height)
{
    if (src.IsEmpty() || width < 1 || height < 1)
        return false;
    const bool grey = src.Format() == PixelFormat::pf8bit;
    Bitmap from = src;
    if (grey)
        from.SetPixelFormat(PixelFormat::pf24bit);
    Bitmap out(width, height, from.Format());
    if (out.Width() != width || out.Height() != height || from.IsEmpty())
        return false;
    Canvas canvas(out);
    canvas.StretchDraw(QRect(0, 0, width, height), from, StretchMode::Smooth);
    if (grey)
        ApplyGrayPalette(out);
    if (out.Width() != width || out.Height() != height)
        return false;
    dst = std::move(out);
    return true;
}

} // namespace

// Draws squares of 16 by 16 pixels: shifting by 4 gives the square's column and row, and an even
// sum picks 192, an odd one 255. Pixel (20, 5) has 1 + 0 and is 255; pixel (20, 20) has 1 + 1 and
// is 192.
void FillCheckerboard(Bitmap& grey8)
{
    for (int y = 0; y < grey8.Height(); ++y) {
        std::uint8_t* row = grey8.ScanLine(y);
        for (int x = 0; x < grey8.Width(); ++x)
            row[x] = (((x >> 4) + (y >> 4)) & 1) == 0 ? 192 : 255;
    }
}

TkdImageVcl::TkdImageVcl()
    : BlendTables(BlendTableCount), Layers(LayerSlots)
{
    if (qGuiApp) {
        if (const QScreen* screen = QGuiApplication::primaryScreen())
            DPI = static_cast<int>(std::lround(screen->logicalDotsPerInch()));
    }
    randSeed_ = std::random_device{}();
    kdblend::BuildModeTargetTables();
    LoadBlendTables();
}

TkdImageVcl::~TkdImageVcl() { Clear(); }

// Tells whether a layer can be read or resampled: the index must be in the document and within the
// table, and both colour and alpha must hold pixels. The mask does not count, so code that uses it
// tests HasMask and Mask itself.
bool TkdImageVcl::LayerUsable(int index) const
{
    if (index < 0 || index >= LayersCount || index >= LayerSlots)
        return false;
    const TkdLayer& l = Layers[static_cast<std::size_t>(index)];
    return l.Bitmap && l.Alpha && !l.Bitmap->IsEmpty() && !l.Alpha->IsEmpty();
}

// Frees the slot's bitmaps and resets what describes them. Position, opacity, name and kind stay
// as they were; NewImage and AddLayer set those when they take a slot.
void TkdImageVcl::ReleaseLayerSlot(TkdLayer& layer)
{
    layer.Bitmap.reset();
    layer.Alpha.reset();
    layer.Mask.reset();
    layer.HasMask = false;
    layer.DropShadowBmp.reset();
    layer.OuterGlowBmp.reset();
    layer.StrokeBmp.reset();
    layer.InnerGlowBmp.reset();
    layer.InnerShadowBmp.reset();
    layer.BevelBmp.reset();
    layer.GradientOverlayBmp.reset();
    layer.PatternBmp.reset();
    layer.StrokeGradientBmp.reset();
    layer.StyleOn.fill(false);
    layer.PartAt = QPoint();
    layer.WholeSize = QSize();
    layer.StrokeOfLayer = false;
}

// Gives the rectangle a layer's pixels take in a larger whole, and the size of that whole. Pixels
// of 100 x 50 at (10, 20) fit a whole of 200 x 100. At (150, 20) they would end at 250, so the
// layer counts as its own whole, at (0, 0) with 100 x 50; an empty WholeSize does the same.
TLayerPart LayerPartOf(const TkdLayer& layer)
{
    const QSize size = layer.Alpha ? QSize(layer.Alpha->Width(), layer.Alpha->Height()) : QSize();
    const QRect part(layer.PartAt, size);
    if (layer.WholeSize.isEmpty() || !QRect(QPoint(), layer.WholeSize).contains(part))
        return {QRect(QPoint(), size), size};
    return {part, layer.WholeSize};
}

// Leaves the object without a document. CanReDraw goes off first, which makes PaintImage return at
// once, and every slot in the table is released, not just the ones below LayersCount.
void TkdImageVcl::Clear()
{
    CanReDraw = false;
    const bool hadLayers = LayersCount > 0;
    for (auto& layer : Layers)
        ReleaseLayerSlot(layer);
    if (hadLayers) {
        ShowBmp.reset();
        BackBmp.reset();
    }
    FlattenedLayers = 0;
    FlattenedBmp.reset();
    // A selection belongs to the document it was made on.
    SelRgn.Mask.reset();
    SelRgn.Active = false;
    LayersCount = 0;
}

// Makes a document of one background layer. The size is tested before Clear, so a bad size keeps
// the current document, whereas a failed allocation later on leaves none. A bits value of 16 gives
// a 24-bit bitmap although BitDepth records 16.
bool TkdImageVcl::NewImage(bool filled, TColor color, std::uint8_t bits, int width, int height)
{
    if (width < 1 || height < 1)
        return false;
    // A document already held is released first, so nothing of it lingers.
    Clear();
    const PixelFormat format = bits == 8 ? PixelFormat::pf8bit
                               : (bits == 16 || bits == 24) ? PixelFormat::pf24bit
                                                            : PixelFormat::pf32bit;
    auto colour = std::make_unique<TqzBitmapEx>(width, height, format);
    auto alpha = std::make_unique<TqzBitmapEx>(width, height, PixelFormat::pf8bit);
    auto back = std::make_unique<TqzBitmapEx>(width, height, PixelFormat::pf8bit);
    auto show = std::make_unique<TqzBitmapEx>(width, height, PixelFormat::pf24bit);
    for (const auto* b : {colour.get(), alpha.get(), back.get(), show.get()}) {
        if (b->Width() != width || b->Height() != height)
            return false;
    }
    if (filled) {
        colour->Fill(color);
        FillBytes(*alpha, 255);
        BackMode = 1;
    } else {
        colour->Fill(RgbColor(0, 0, 0));
        FillCheckerboard(*back);
        FillBytes(*alpha, 0);
        BackMode = 0;
    }
    BackColor = color;
    TkdLayer& layer = Layers[0];
    layer.Bitmap = std::move(colour);
    layer.Alpha = std::move(alpha);
    layer.HasMask = false;
    layer.Left = layer.Top = 0;
    layer.Opacity = 1.0;
    layer.BlendMode = 0;
    layer.Kind = 0;
    layer.Name = BackgroundLayerName;
    layer.Visible = true;
    layer.LayerTag = 0;
    BackBmp = std::move(back);
    ShowBmp = std::move(show);
    LayersCount = 1;
    CurrLayerID = 0;
    ImageWidth = width;
    ImageHeight = height;
    CanReDraw = true;
    // ReDraw composes into ShowBmp, so it has to come after the bitmaps have been moved into place
    // and LayersCount says 1.
    ReDraw();
    BitDepth = bits;
    ZoomValue = 1.0;
    ApplyZoom();
    return true;
}

bool TkdImageVcl::AddLayer(const Bitmap& bitmap)
{
    // The table holds 256 layers; a failed add leaves no trace.
    if (LayersCount >= MaxLayers || LayersCount < 0)
        return false;
    Bitmap colour, alpha;
    if (!LayerPixelsFrom(bitmap, colour, alpha))
        return false;
    const int index = LayersCount;
    TkdLayer& layer = Layers[static_cast<std::size_t>(index)];
    ReleaseLayerSlot(layer);
    layer.Bitmap = std::make_unique<TqzBitmapEx>(std::move(colour));
    layer.Alpha = std::make_unique<TqzBitmapEx>(std::move(alpha));
    layer.Left = layer.Top = 0;
    layer.Opacity = 1.0;
    layer.BlendMode = 0;
    layer.Kind = 0;
    layer.Visible = true;
    layer.LayerTag = 0;
    layer.LinkValue = 0;
    layer.Name = LayerNamePrefix + QString::number(NextLayerNumber(LayerNamePrefix, index));
    LayersCount = index + 1;
    CurrLayerID = index;
    CanReDraw = true;
    return true;
}

// Closes the gap by moving every higher layer down one slot. With four layers and index 1, slot 2
// goes to 1 and slot 3 to 2, then slot 3 is released. An index above the deleted one that a caller
// still holds no longer names the same layer.
bool TkdImageVcl::DeleteLayer(int index)
{
    if (index < 0 || index >= LayersCount)
        return false;
    for (int i = index; i < LayersCount - 1; ++i) {
        TkdLayer& to = Layers[static_cast<std::size_t>(i)];
        TkdLayer& from = Layers[static_cast<std::size_t>(i) + 1];
        // Everything moves down but the reserved style bytes, which stay with
        // their slot.
        std::uint8_t reserved[sizeof(to.StyleReserved)];
        std::memcpy(reserved, to.StyleReserved, sizeof(reserved));
        to = std::move(from);
        std::memcpy(to.StyleReserved, reserved, sizeof(reserved));
    }
    TkdLayer& top = Layers[static_cast<std::size_t>(LayersCount) - 1];
    ReleaseLayerSlot(top);
    top.LinkValue = 0;
    --LayersCount;
    // The count is already lowered. With the top one of four layers current, 3 >= 3 steps back to
    // 2; after the last layer goes, max keeps the number at 0 instead of -1.
    if (CurrLayerID >= LayersCount)
        CurrLayerID = std::max(0, CurrLayerID - 1);
    return true;
}

// Gives a layer new colour and alpha while its position, opacity, name and mask stay. It becomes
// an image layer (Kind 0), and PartAt and WholeSize are cleared because they described the old
// pixels. The index is tested directly and not through LayerUsable, so a layer without pixels can
// receive some.
bool TkdImageVcl::ReplaceLayerPixels(int index, const Bitmap& bitmap)
{
    if (index < 0 || index >= LayersCount)
        return false;
    Bitmap colour, alpha;
    if (!LayerPixelsFrom(bitmap, colour, alpha))
        return false;
    TkdLayer& layer = Layers[static_cast<std::size_t>(index)];
    layer.Bitmap = std::make_unique<TqzBitmapEx>(std::move(colour));
    layer.Alpha = std::make_unique<TqzBitmapEx>(std::move(alpha));
    layer.Kind = 0;
    layer.PartAt = QPoint();
    layer.WholeSize = QSize();
    CanReDraw = true;
    return true;
}

bool TkdImageVcl::ReDraw()
{
    if (!ShowBmp)
        return false;
    return ComposeLayers(*ShowBmp);
}

void TkdImageVcl::PaintImage(QPainter& painter, const QRect& clip) const
{
    if (!CanReDraw || !ShowBmp || ShowBmp->IsEmpty() || clip.isEmpty())
        return;
    const QImage& image = ShowBmp->Image();
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    if (ZoomValue == 1.0) {
        painter.drawImage(clip.topLeft(), image, clip);
    } else {
        // The clip rectangle's edges divided by the zoom and rounded (a zoom
        // that was never clamped counts as the smallest).
        const double z = ZoomValue >= 0.005 ? ZoomValue : 0.005;
        // Edges are rounded, not widths, so two clips that meet at view position 30 also meet in
        // the image, at 15 for zoom 2. The right edge is left + width because QRect::right() is
        // one less.
        const auto edge = [z](int v) { return static_cast<int>(DelphiRound(v / static_cast<long double>(z))); };
        const QRect source = RectLTRB(edge(clip.left()), edge(clip.top()), edge(clip.left() + clip.width()),
                                      edge(clip.top() + clip.height()));
        if (!source.isEmpty())
            painter.drawImage(QRectF(clip), image, QRectF(source));
    }
    painter.restore();
}

bool TkdImageVcl::ApplyZoom()
{
    // Written as a negated comparison so that a NaN is caught as well and becomes 0.005.
    if (!(ZoomValue >= 0.005))
        ZoomValue = 0.005;
    if (!AutoSize)
        return true;
    const double w = ImageWidth * ZoomValue;
    const double h = ImageHeight * ZoomValue;
    // Tested before the conversion to int, which is undefined for a double out of range. On false
    // the zoom keeps its new value but the view size does not change.
    if (!(w <= MaxViewSide && h <= MaxViewSide))
        return false;
    ViewWidth = static_cast<int>(DelphiRound(w));
    ViewHeight = static_cast<int>(DelphiRound(h));
    if (OnViewResize)
        OnViewResize(*this, ViewWidth, ViewHeight);
    return true;
}

// Adds a half and truncates, so halves go up for positions from 0 on: at zoom 2, view 4 gives 2
// and view 5 gives 2.5 + 0.5 = 3.
int TkdImageVcl::ViewToImageX(int v) const
{
    if (ZoomValue == 1.0)
        return v;
    const double z = ZoomValue >= 0.005 ? ZoomValue : 0.005;
    return static_cast<int>(DelphiTrunc(v / static_cast<long double>(z) + 0.5L));
}

int TkdImageVcl::ViewToImageY(int v) const { return ViewToImageX(v); }

// counts[0] takes the number of pixels and counts[1 + v] the pixels of value v. An 8-bit bitmap is
// counted by its raw bytes whatever the channel. A channel above 4, or 4 without a fourth byte,
// returns true with the bins at zero and the total filled in.
bool TkdImageVcl::GetHistogram(const Bitmap& bitmap, std::uint8_t channel, std::array<std::int32_t, 257>& counts) const
{
    counts.fill(0);
    counts[0] = bitmap.Width() * bitmap.Height();
    if (bitmap.IsEmpty())
        return true;
    const int w = bitmap.Width();
    if (bitmap.Format() == PixelFormat::pf8bit) {
        for (int y = 0; y < bitmap.Height(); ++y) {
            const std::uint8_t* row = bitmap.ScanLine(y);
            for (int x = 0; x < w; ++x)
                ++counts[1 + row[x]];
        }
        return true;
    }
    const int bpp = bitmap.BytesPerPixel();
    if (channel > 4 || (channel == 4 && bpp != 4))
        return true;
    for (int y = 0; y < bitmap.Height(); ++y) {
        const std::uint8_t* p = bitmap.ScanLine(y);
        for (int x = 0; x < w; ++x, p += bpp) {
            int v;
            switch (channel) {
            // The weights add up to 1000, so white stays 255 and v cannot leave the bins. The
            // division drops the fraction: pure red gives 76245 / 1000 = 76.
            case 0: v = (299 * p[2] + 587 * p[1] + 114 * p[0]) / 1000; break;
            case 1: v = p[2]; break;
            case 2: v = p[1]; break;
            case 3: v = p[0]; break;
            default: v = p[3]; break;
            }
            ++counts[1 + v];
        }
    }
    return true;
}

// Resizes colour, alpha and mask together; the layer's position is not changed. Mode 0 is nearest
// neighbour, 1 bilinear, 2 bicubic and 3 smooth; for an image layer a higher mode returns true and
// changes nothing.
bool TkdImageVcl::ResizeLayer(int index, int newWidth, int newHeight, std::uint8_t mode)
{
    if (!LayerUsable(index) || newWidth < 1)
        return false;
    TkdLayer& layer = Layers[static_cast<std::size_t>(index)];
    if (layer.Kind != 1 && newHeight < 1)
        return false;
    if (layer.Kind == 1) {
        // Text resizes through its font size (and an arc's radius) and is
        // drawn again, so its height follows from the text: the height and
        // the mode asked for do not count.
        const long double ratio = newWidth / static_cast<long double>(layer.Bitmap->Width());
        TTextLayerRcd& info = layer.TextInfo;
        info.Size = CapTextSize(DelphiRound(ratio * info.Size));
        if (info.Layout == 4) {
            // In layout 4 Spacing holds two numbers: a signed 16-bit radius in the upper half and
            // another value in the lower half, which is kept. With ratio 1.5, 0x00640005 (radius
            // 100) becomes 0x00960005 (radius 150) before CapArcRadius. The clamp keeps the scaled
            // radius within 16 bits.
            const auto spacing = static_cast<std::uint32_t>(info.Spacing);
            const auto radius = static_cast<std::int16_t>(spacing >> 16);
            const std::int64_t scaled = std::clamp<std::int64_t>(DelphiRound(ratio * radius), -32768, 32767);
            info.Spacing = CapArcRadius(static_cast<std::int32_t>(
                (static_cast<std::uint32_t>(static_cast<std::uint16_t>(scaled)) << 16) | (spacing & 0xFFFF)));
        }
        bool ok = RenderTextLayer(index);
        if (layer.HasMask && layer.Mask && !layer.Mask->IsEmpty()) {
            Bitmap mask;
            // The mask follows the size RenderTextLayer produced, not newWidth, so this must run
            // after the rendering.
            ok = BilinearResize24(*layer.Mask, mask, layer.Bitmap->Width(), layer.Bitmap->Height());
            if (ok)
                *layer.Mask = std::move(mask);
        }
        return ok;
    }
    if (layer.Kind != 0)
        return false;
    if (mode > 3)
        return true;
    // One bitmap by the mode; alpha tells the grey coverage from colour.
    const auto resize = [&](const Bitmap& src, Bitmap& dst, bool isAlpha) -> bool {
        switch (mode) {
        case 0: return StretchNearest(src, dst, newWidth, newHeight);
        case 1:
        case 2: {
            const bool cubic = mode == 2;
            switch (src.Format()) {
            case PixelFormat::pf8bit:
                return cubic ? BicubicResize8(src, dst, newWidth, newHeight)
                             : BilinearResize8(src, dst, newWidth, newHeight);
            case PixelFormat::pf24bit:
                return cubic ? BicubicResize24(src, dst, newWidth, newHeight)
                             : BilinearResize24(src, dst, newWidth, newHeight);
            default:
                if (cubic)
                    return ResampleBicubic32(src, dst, newWidth, newHeight);
                // 32-bit colour (its alpha lives in the layer's alpha) takes
                // the same bilinear filter as 24 bits.
                {
                    Bitmap wide = src;
                    wide.SetPixelFormat(PixelFormat::pf24bit);
                    if (!BilinearResize24(wide, dst, newWidth, newHeight))
                        return false;
                    dst.SetPixelFormat(src.Format());
                    return dst.Format() == src.Format();
                }
            }
        }
        default:
            if (isAlpha && src.Format() == PixelFormat::pf8bit && StretchGray8(src, dst, newWidth, newHeight))
                return true;
            return StretchSmooth(src, dst, newWidth, newHeight);
        }
    };
    // The bitmaps are resized into locals and moved in only when each has succeeded, so a failure
    // part way leaves the layer's old ones in place.
    Bitmap colour, alpha, mask;
    if (!resize(*layer.Bitmap, colour, false) || !resize(*layer.Alpha, alpha, true))
        return false;
    const bool withMask = layer.HasMask && layer.Mask && !layer.Mask->IsEmpty();
    if (withMask && !resize(*layer.Mask, mask, false))
        return false;
    CanReDraw = false;
    *layer.Bitmap = std::move(colour);
    *layer.Alpha = std::move(alpha);
    if (withMask)
        *layer.Mask = std::move(mask);
    CanReDraw = true;
    return true;
}

// Maps the bytes of src through a levels table into the layer's bitmap for the chosen channels.
// Because src is read and not the layer, repeated calls with the same separate src do not add up.
// src may be larger than the layer; its top left part is used.
bool TkdImageVcl::AdjustLevels(int index, int inLow, int inMid, int inHigh, int outLow, int outHigh, bool red,
                               bool green, bool blue, const Bitmap& src)
{
    if (!LayerUsable(index))
        return false;
    Bitmap& dst = *Layers[static_cast<std::size_t>(index)].Bitmap;
    const int w = dst.Width(), h = dst.Height();
    if (!Is24Or32(dst) || !Is24Or32(src) || src.Width() < w || src.Height() < h)
        return false;
    // Each half of the input range stretched onto its half of the output
    // range; the same mapping for every byte, so it is tabled once.
    std::uint8_t map[256];
    const long double half = (outHigh - outLow) / 2.0L;
    // With input 0, 128, 255 and output 0 to 255, half is 127.5: v = 64 gives 63.75, so 64, and v
    // = 192 gives about 191.75, so 192. The order of the tests also rules out a division by zero:
    // the second case needs inLow < v <= inMid, the third inMid < v < inHigh.
    for (int v = 0; v < 256; ++v) {
        std::int64_t m;
        if (v <= inLow)
            m = outLow;
        else if (v <= inMid)
            m = DelphiRound(outLow + half * (v - inLow) / static_cast<long double>(inMid - inLow));
        else if (v < inHigh)
            m = DelphiRound(outHigh - half * (1.0L - (v - inMid) / static_cast<long double>(inHigh - inMid)));
        else
            m = outHigh;
        map[v] = static_cast<std::uint8_t>(std::clamp<std::int64_t>(m, 0, 255));
    }
    const int bd = dst.BytesPerPixel(), bs = src.BytesPerPixel();
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* s = src.ScanLine(y);
        std::uint8_t* d = dst.ScanLine(y);
        for (int x = 0; x < w; ++x, s += bs, d += bd) {
            if (blue)
                d[0] = map[s[0]];
            if (green)
                d[1] = map[s[1]];
            if (red)
                d[2] = map[s[2]];
        }
    }
    return true;
}
