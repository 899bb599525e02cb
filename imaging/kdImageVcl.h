#pragma once
// The layered image component: a document of up to 256 layers, each a colour
// bitmap with its own 8-bit alpha, position, opacity, blend mode, optional
// colour mask, optional text definition and optional layer styles, over a
// solid or transparent (checkerboard) background. It composes the visible
// layers into ShowBmp and paints that at a zoom factor through any QPainter;
// the widget that shows it lives with the forms (album/kdImageView.h).
//
// Forms read and write the layer records directly; the operations keep the
// records, the bitmaps and the counters consistent. Every operation with a
// Boolean result catches its own faults and gives False; none shows a message
// or crashes on bad input (unknown indexes, modes or formats, sizes that do
// not fit, opacities that are not numbers).
//
// Sources: layers.cpp (documents and layers), compose.cpp (composing and
// flattening), blend.cpp (the blend kernels and mode tables),
// styles.cpp (drawing the layer style effects), stylebuild.cpp (building
// their effect bitmaps), transform.cpp (the layer resamplers),
// all named kdImage*.cpp.
#include "imaging/kdLayerRecords.h"
#include "platform/Bitmap.h"
#include "platform/DelphiMath.h"

#include <QPainter>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

// Every bitmap a layer owns. Assigning a bitmap to it copies the pixels.
using TqzBitmapEx = Bitmap;

// Indexes into TkdLayer::StyleOn.
enum TkdStyle : int {
    StyleDropShadow = 4,
    StyleInnerShadow = 5,
    StyleOuterGlow = 6,
    StyleInnerGlow = 7,
    StyleBevel = 8,
    StyleColorOverlay = 11,
    StyleGradientOverlay = 12,
    StylePattern = 13,
    StyleStroke = 14,
    StyleStrokeGradient = 15,
};

// A part of a text drawing: Wanted is asked for in the drawing's
// coordinates; Whole gets the drawing's size and Made the part drawn (Wanted
// within the drawing), which the target then holds. When Made is empty the
// target is left as it was: an empty Wanted only measures.
struct TTextDrawingPart {
    QRect Wanted;
    QRect Made;
    QSize Whole;
};

struct TkdLayer {
    QString Name;
    std::unique_ptr<TqzBitmapEx> Bitmap; // colour: 8, 24 or 32 bits per pixel
    std::int32_t Left = 0;               // document position of the top-left pixel
    std::int32_t Top = 0;
    double Opacity = 1.0;                // 0..1
    std::uint8_t BlendMode = 0;          // 0..32
    std::uint8_t Kind = 0;               // 0 image, 1 text
    TTextLayerRcd TextInfo{};
    bool HasMask = false;
    std::unique_ptr<TqzBitmapEx> Mask;   // colour mask of the layer's size; exists while HasMask
    TTextOutlineRcd TextOutline{};
    bool Visible = true;
    std::unique_ptr<TqzBitmapEx> Alpha;  // 8-bit grey, the size of Bitmap
    std::uint8_t LayerTag = 0;
    std::array<bool, 16> StyleOn{};      // indexed by TkdStyle
    TShadowStyleRcd DropShadow{};
    TShadowStyleRcd InnerShadow{};
    TGlowStyleRcd OuterGlow{};
    TGlowStyleRcd InnerGlow{};
    TBevelStyleRcd Bevel{};
    std::uint8_t StyleReserved[48]{};    // kept with a layer style, unused
    TColorOverlayRcd ColorOverlay{};
    TGradientStyleRcd GradientOverlay{};
    TPatternStyleRcd Pattern{};
    TStrokeStyleRcd Stroke{};
    TGradientStyleRcd StrokeGradient{};
    std::int32_t LinkValue = 0;          // carried from documents, unused
    // Effect bitmaps; each exists exactly while its StyleOn flag is set.
    std::unique_ptr<TqzBitmapEx> DropShadowBmp;
    std::unique_ptr<TqzBitmapEx> OuterGlowBmp;
    std::unique_ptr<TqzBitmapEx> StrokeBmp;
    std::unique_ptr<TqzBitmapEx> InnerGlowBmp;
    std::unique_ptr<TqzBitmapEx> InnerShadowBmp;
    std::unique_ptr<TqzBitmapEx> BevelBmp;
    std::unique_ptr<TqzBitmapEx> GradientOverlayBmp;
    std::unique_ptr<TqzBitmapEx> PatternBmp;
    std::unique_ptr<TqzBitmapEx> StrokeGradientBmp;
    // Opacity does not scale the effects, and a layer of opacity 0 still
    // draws them.
    bool KeepStyleOpacity = false;
    // A text layer of a document read to be drawn as it stands may hold only
    // the part of its whole layer that shows: the whole layer is WholeSize
    // large and the part held begins at PartAt in it (an empty WholeSize: the
    // layer is whole). What lies over the whole layer (its mask, gradient
    // fill and pattern, and the gradient of a stroke made from it) is laid as
    // over the whole.
    QPoint PartAt;
    QSize WholeSize;
    // The stroke bitmap was made from the layer's alpha, not read from a file.
    bool StrokeOfLayer = false;
};

// Where a layer's pixels lie in its whole layer, and that layer's size: the
// layer's own bitmaps unless it holds a part of a larger whole.
struct TLayerPart {
    QRect Part;
    QSize Whole;
};
TLayerPart LayerPartOf(const TkdLayer& layer);

// What holding each effect's sizes took from its margin, by style flag.
using TEffectNarrowings = std::array<std::int64_t, 16>;
// Where a text layer's own pixels count when a canvas of width × height is
// drawn as it stands: on the canvas, and, when its effects are made again
// from those pixels, wherever the effects take what the canvas shows (two
// blurs around the pixels each effect bitmap places on it; narrowed moves an
// effect whose sizes were held). Nothing when the offsets are out of all
// proportion: such a layer is drawn whole.
std::optional<QRect> TextShownOnCanvas(const TkdLayer& layer, int width, int height, bool remade,
                                       const TEffectNarrowings& narrowed = {});

// The selection: an 8-bit mask placed in the document, the shape it was
// built from and the outline shown as marching ants.
struct TSelRgn {
    static constexpr int MaxPoints = 10001; // shape points 0..10,000
    std::int32_t Left = 0; // document position of the mask's top-left pixel
    std::int32_t Top = 0;
    std::vector<QPoint> AntPoints; // outline pixels, view pixels relative to the mask's position
    std::int32_t AntCount = 0;     // valid AntPoints
    // Rectangle, rounded rectangle and ellipse: Points[0] and Points[1] are
    // opposite corners of the box (the far one a pixel beyond the shape);
    // polygon and curve: Points[0..PointCount-1]. Coordinates of the layer
    // the selection is built on.
    std::array<QPoint, MaxPoints> Points{};
    std::int32_t PointCount = 0;
    std::unique_ptr<TqzBitmapEx> Mask; // 8-bit grey: 0 outside, 255 inside, between: partly
    bool Active = false;
    std::int32_t CornerWidth = 0;  // corner ellipse of the rounded rectangle
    std::int32_t CornerHeight = 0;
    std::uint8_t AntPhase = 0;     // 0..15, moved on by every DrawMarchingAnts
    bool Smooth = false;           // anti-aliasing asked for the last build
    // 0 rectangle, 1 rounded rectangle, 2 ellipse, 3 polygon, 4 magic wand or
    // free mask (also every add, subtract and layer alpha), 5 curve.
    std::uint8_t Kind = 0;
};

// The curve through closed shape points: at most outCapacity points of a
// closed polygon written to out, their number to *outCount.
using TGetCurvePoints = void (*)(const QPoint* in, int inCount, QPoint* out, int outCapacity, int* outCount);

// A logical palette as GDI holds it.
struct TLogPalette256 {
    std::uint16_t Version = 0x300;
    std::uint16_t Count = 256;
    std::array<std::array<std::uint8_t, 4>, 256> Entries{}; // red, green, blue, flags
};

class TkdImageVcl {
public:
    static constexpr int MaxLayers = 256;    // a document's layers: 0..255
    static constexpr int LayerSlots = 257;   // records in the table
    static constexpr int BlendTableCount = 7; // modes 26..32

    TkdImageVcl();
    virtual ~TkdImageVcl();
    TkdImageVcl(const TkdImageVcl&) = delete;
    TkdImageVcl& operator=(const TkdImageVcl&) = delete;

    // ---- Document fields --------------------------------------------------
    std::unique_ptr<TqzBitmapEx> ShowBmp; // composed view, 24 bits, document size
    std::unique_ptr<TqzBitmapEx> BackBmp; // 8-bit grey; the checkerboard when transparent
    int LayersCount = 0;                  // read-only for callers
    int ImageWidth = 0;
    int ImageHeight = 0;
    int CurrLayerID = 0;
    bool CanReDraw = false;               // read-only for callers
    // Pixels the effect builds have shaped so far (each through at most two
    // blurs): what a reader weighs to bound the work a file asks for.
    std::int64_t ShapedEffectPixels = 0;
    std::uint8_t BitDepth = 24;
    bool AutoSize = true;
    double ZoomValue = 1.0;

    // Events (callbacks; empty = not assigned).
    std::function<void(TkdImageVcl& sender, const QString& msg, int type)> OnCallMessageBox;
    std::function<void(TkdImageVcl& sender, const QString& msg)> OnShowMessage;
    std::function<void(TkdImageVcl& sender, int maxValue, int progressValue)> OnProgress;
    std::function<void(TkdImageVcl& sender, int maxValue, int progressValue)> OnShowProgressBox;
    // The size of the control showing the document changed (AutoSize).
    std::function<void(TkdImageVcl& sender, int width, int height)> OnViewResize;
    // The control's size: Round(ImageWidth × ZoomValue) × Round(ImageHeight × ZoomValue) with AutoSize.
    int ViewWidth = 0;
    int ViewHeight = 0;

    // Tables of blend modes 26..32: table k serves mode 26 + k, entry
    // [source × 256 + base].
    std::vector<std::array<std::uint8_t, 65536>> BlendTables;
    std::vector<TkdLayer> Layers; // LayerSlots records, index 0 at the bottom
    TSelRgn SelRgn;
    TColor BackColor = 0xFFFFFF;
    std::uint8_t BackMode = 0;    // 0 transparent (checkerboard), else solid BackColor
    std::uint8_t SourceFormat = 0;
    bool SourceIsGray = false;
    TLogPalette256 SourcePalette;
    bool SourcePaletteValid = false;
    int DPI = 96;
    std::array<QString, 4> DocStrings;
    int DocItemCount = 0;
    std::array<std::array<std::int32_t, 2>, 101> DocItems{};
    std::array<std::uint8_t, 2> DocFlags{};
    TGetCurvePoints CurveLib = nullptr; // bound by LoadCurvePlugin

    // ---- Documents and layers (kdImageLayers.cpp) ------------------------
    // A new document with one background layer named "背景图层". Bits 8, 16,
    // 24 or 32 (others: 32); 16 keeps a 24-bit layer and records the depth.
    // A document already held is released first. False, with nothing
    // changed, for a size below 1; False and an empty component when the
    // memory cannot be had.
    bool NewImage(bool filled, TColor color, std::uint8_t bits, int width, int height);
    // Frees every layer's bitmaps and the view bitmaps; LayersCount 0.
    void Clear();
    // Appends an image layer holding a copy of bitmap (8, 24 or 32 bits; the
    // fourth bytes of a 32-bit bitmap become its alpha). False, with nothing
    // changed, for an empty bitmap or when the table is full.
    bool AddLayer(const Bitmap& bitmap);
    // Removes layer index; the layers above move down. False, with nothing
    // changed, for an index outside 0..LayersCount-1.
    bool DeleteLayer(int index);
    // Installs a picture as layer index's pixels: 24-bit copied, others drawn
    // into a 24-bit copy; its alpha from the fourth bytes of a 32-bit picture,
    // else 255. Kind becomes 0 (image layer).
    bool ReplaceLayerPixels(int index, const Bitmap& bitmap);
    // Composes ShowBmp (ComposeLayers).
    bool ReDraw();
    // Draws the clip rectangle of the control from ShowBmp at ZoomValue,
    // without smoothing. Nothing while CanReDraw is False.
    void PaintImage(QPainter& painter, const QRect& clip) const;
    // Clamps ZoomValue to at least 0.005; with AutoSize sets the view size.
    bool ApplyZoom();
    int ViewToImageX(int v) const;
    int ViewToImageY(int v) const;
    // counts[0] = pixel count, counts[1 + v] the pixels of value v. Channel
    // 0 luminance, 1 red, 2 green, 3 blue, 4 alpha (32 bits only); an 8-bit
    // bitmap counts its palette indexes.
    bool GetHistogram(const Bitmap& bitmap, std::uint8_t channel, std::array<std::int32_t, 257>& counts) const;
    // Resizes an image layer's colour, alpha and mask: mode 0 plain stretch,
    // 1 bilinear, 2 bicubic, 3 halftone; other modes change nothing (True).
    // False, with nothing changed, for a bad index or a size below 1. A text
    // layer scales its font size (and an arc's radius) by newWidth over its
    // width and is drawn again; its mask follows bilinearly.
    bool ResizeLayer(int index, int newWidth, int newHeight, std::uint8_t mode);
    // Levels: every chosen channel of layer index's colour bitmap takes the
    // value of the same pixel of src mapped through the three-point input
    // range onto OutLow..OutHigh. False, with nothing written, when src is
    // smaller than the layer or not 24/32 bits, or the layer is not 24/32 bits.
    bool AdjustLevels(int index, int inLow, int inMid, int inHigh, int outLow, int outHigh, bool red, bool green,
                      bool blue, const Bitmap& src);

    // ---- Blending (kdImageBlend.cpp) -------------------------------------
    // Colours here are integers with blue in bits 0-7, green 8-15, red 16-23;
    // pixels are three bytes blue, green, red.
    //
    // One opacity for the three channels. Opacity 0 (or not a number), or a
    // mode above 32: the pixel stays. True unless the opacity is not a number.
    bool BlendPixel(std::uint8_t* pixel, std::uint8_t mode, std::uint32_t source, float opacity);
    // Per-channel alpha alpha × mask channel / 255; with destAlpha >= 0 the
    // alpha is raised for a target that is itself partly transparent.
    bool BlendPixelEx(std::uint8_t* pixel, std::uint8_t mode, std::uint32_t source, float alpha,
                      std::uint32_t maskColor, int destAlpha);
    // The masked blend of the compositor: byte alpha, table paths for the
    // common modes.
    void BlendPixelMasked(std::uint8_t* pixel, std::uint8_t alpha, std::uint32_t source, std::uint8_t mode,
                          std::uint32_t maskColor, int destAlpha);
    // Fills BlendTables from "26.mode" .. "32.mode" in the program's folder
    // (or the given folder): up to 65,536 bytes each from the start of the
    // file; a missing file leaves its table as it was.
    void LoadBlendTables();
    void LoadBlendTables(const QString& folder);
    // Seeds the generator of the dissolve mode (14).
    void SetRandomSeed(std::uint32_t seed) { randSeed_ = seed; }

    // ---- Composing (kdImageCompose.cpp) ----------------------------------
    // The background and every visible layer with its styles into the
    // 24-bit target of at least the document size.
    bool ComposeLayers(Bitmap& target);
    // bitmap := 32 bits, the document with alpha; Opaque starts from an
    // opaque background colour, else from a transparent one.
    bool FlattenToBitmap(Bitmap& bitmap, bool opaque);
    // A document read to be drawn as it stands whose layers would hold more
    // than it may is flattened as it is read: its bottom FlattenedLayers
    // layers are drawn into ShowBmp and into FlattenedBmp (the transparent
    // picture FlattenToBitmap makes) and hold no pixels any more. Such a
    // document gives those pictures only: ComposeLayers (and ReDraw) fail
    // and leave the view as it stands, FlattenToBitmap gives FlattenedBmp,
    // or fails when asked for an opaque picture.
    int FlattenedLayers = 0;
    std::unique_ptr<TqzBitmapEx> FlattenedBmp;
    // The most the layers of a document read to be drawn may hold together.
    std::int64_t LayerBytesLimit = std::int64_t(128) << 20;
    // Draws the layers from FlattenedLayers up to upTo (exclusive) into the
    // view (when there is one) and the flattened picture (the background
    // first, when none is flattened yet) and lets their pixels go. False when
    // the pictures cannot be had.
    bool FlattenLayersUpTo(int upTo);

    // ---- Building the layer style effects (kdImageStyleBuild.cpp) --------
    // A build stores its parameters in the layer's block, computes the effect
    // bitmap from the layer's alpha (8-bit, 2m larger on every side, m the
    // effect's margin) and switches the style on; a refresh recomputes the
    // bitmap from the stored block after the layer's pixels or size changed
    // (only the stroke's refresh resets its offsets). Either fails (False)
    // with the layer exactly as it was: for an unknown layer, a negative size,
    // spread, choke or softening, an effect bitmap beyond 32,768 pixels a side
    // or 2^28 pixels, offsets beyond 32 bits, or when memory runs out; a
    // refresh also while its style is off. Of the contour, at most 51 points
    // are kept (the stored count is held to that and to the points given) and
    // the first 256 table entries; missing entries map a value to itself.
    bool MakeDropShadow(int index, std::uint8_t blendMode, std::uint8_t opacity, int x, int y, int spread, int size,
                        TColor color, std::uint8_t useContour = 0, int contourPointCount = 0,
                        std::span<const TContourPoint> contourPoints = {}, std::span<const std::uint8_t> contour = {});
    bool MakeOuterGlow(int index, std::uint8_t blendMode, std::uint8_t opacity, int spread, int size, TColor color,
                       std::uint8_t useContour = 0, int contourPointCount = 0,
                       std::span<const TContourPoint> contourPoints = {}, std::span<const std::uint8_t> contour = {});
    bool MakeStroke(int index, std::uint8_t blendMode, std::uint8_t opacity, int soften, int size, TColor color,
                    std::uint8_t useContour = 0, int contourPointCount = 0,
                    std::span<const TContourPoint> contourPoints = {}, std::span<const std::uint8_t> contour = {});
    bool MakeInnerShadow(int index, std::uint8_t blendMode, std::uint8_t opacity, int x, int y, int choke, int size,
                         TColor color, std::uint8_t useContour = 0, int contourPointCount = 0,
                         std::span<const TContourPoint> contourPoints = {}, std::span<const std::uint8_t> contour = {});
    bool MakeInnerGlow(int index, std::uint8_t blendMode, std::uint8_t opacity, int choke, int size, TColor color,
                       std::uint8_t useContour = 0, int contourPointCount = 0,
                       std::span<const TContourPoint> contourPoints = {}, std::span<const std::uint8_t> contour = {});
    // Highlight pass at (X, Y) from the shape, shadow pass at (-X, -Y). The
    // block's BevelKind is kept.
    bool MakeBevel(int index, std::uint8_t highlightMode, std::uint8_t shadowMode, std::uint8_t highlightOpacity,
                   std::uint8_t shadowOpacity, int x, int y, int choke, int size, TColor highlightColor,
                   TColor shadowColor, std::uint8_t useContour = 0, int contourPointCount = 0,
                   std::span<const TContourPoint> contourPoints = {}, std::span<const std::uint8_t> contour = {});
    // Each rebuilds the effect from the layer as it is now. shownOnly keeps
    // only the part of the bitmap that the drawing loops read on the canvas
    // as the layer and the block stand (its offsets move to that part), the
    // rest never made: for a document that is drawn once and not edited.
    bool RefreshDropShadow(int index, bool shownOnly = false);
    bool RefreshOuterGlow(int index, bool shownOnly = false);
    bool RefreshStroke(int index, bool shownOnly = false);
    bool RefreshInnerShadow(int index, bool shownOnly = false);
    bool RefreshInnerGlow(int index, bool shownOnly = false);
    bool RefreshBevel(int index, bool shownOnly = false);
    // The gradient fills: kind 0 bands left to right, 1 top to bottom, 2
    // rectangles and 3 ellipses from the centre (over the last stop's
    // colour), 4 at Angle degrees; another kind keeps the bitmap's pixels.
    // At most 51 stops are stored (held to the stops given). The overlay's
    // bitmap (24-bit) has the size of the layer's alpha; the stroke's has
    // the size of the stroke bitmap, and needs the stroke switched on. Same
    // failures as above.
    bool MakeGradientOverlay(int index, std::uint8_t blendMode, std::uint8_t opacity, std::uint8_t kind,
                             const TColorlistSrcd& stops, bool reverse, int angle);
    bool RefreshGradientOverlay(int index);
    bool MakeStrokeGradient(int index, std::uint8_t kind, const TColorlistSrcd& stops, bool reverse, int angle);
    bool RefreshStrokeGradient(int index);
    // Rebuilds every effect switched on for layer index, in the order a
    // loaded style needs: drop shadow, inner shadow, inner glow, outer glow,
    // bevel, stroke, gradient overlay, stroke gradient.
    void RefreshLayerEffects(int index);

    // ---- Layer style effects (kdImageStyles.cpp) -------------------------
    // Each draws one effect of layer index into the target in document
    // coordinates; True at once when its style is off. The 24-bit forms serve
    // ComposeLayers, the 32-bit forms (suffix 32, which also raise the target's
    // alpha) FlattenToBitmap. False, with the target as it was, for an
    // unknown layer, a target of the other format, or a style that is on
    // without a usable effect bitmap; an opacity that is not a number, or an
    // unknown blend mode, draws nothing.
    // Behind the layer:
    bool DrawDropShadow(Bitmap& target, int index);
    bool DrawOuterGlow(Bitmap& target, int index);
    bool DrawStroke(Bitmap& target, int index);                 // plain colour, outside
    bool DrawStrokeGradientOutside(Bitmap& target, int index);
    bool DrawBevelBehind(Bitmap& target, int index);
    // In front of the layer:
    bool DrawColorOverlay(Bitmap& target, int index);
    bool DrawGradientOverlay(Bitmap& target, int index);
    bool DrawPatternOverlay(Bitmap& target, int index);
    bool DrawInnerShadow(Bitmap& target, int index);
    bool DrawInnerGlow(Bitmap& target, int index);
    bool DrawStrokeInside(Bitmap& target, int index);
    bool DrawStrokeGradientInside(Bitmap& target, int index);
    bool DrawBevel(Bitmap& target, int index);                  // bevel kind 0, in front
    bool DrawDropShadow32(Bitmap& target, int index);
    bool DrawOuterGlow32(Bitmap& target, int index);
    bool DrawStroke32(Bitmap& target, int index);
    bool DrawStrokeGradientOutside32(Bitmap& target, int index);
    bool DrawBevelBehind32(Bitmap& target, int index);
    bool DrawColorOverlay32(Bitmap& target, int index);
    bool DrawGradientOverlay32(Bitmap& target, int index);
    bool DrawPatternOverlay32(Bitmap& target, int index);
    bool DrawInnerShadow32(Bitmap& target, int index);
    bool DrawInnerGlow32(Bitmap& target, int index);
    bool DrawStrokeInside32(Bitmap& target, int index);
    bool DrawStrokeGradientInside32(Bitmap& target, int index);
    bool DrawBevel32(Bitmap& target, int index);

    // ---- Layer resamplers (kdImageTransform.cpp) -------------------------
    // The resampler family as methods: the same pixels, destination format and
    // result as the free functions of the same names (imaging/Resample.h).
    // ResampleBicubic8 and ShrinkBicubic24 report a long run (more than
    // 360,000 target or 600,000 source pixels) through OnShowProgressBox
    // (height, 1), OnProgress (height, row + 1) after every target row and
    // OnShowProgressBox (height, 0) at the end; the bilinear ones report
    // nothing.
    bool Resample24BitBitmap(const Bitmap& src, Bitmap& dst, int width, int height);
    bool Resample8BitBitmap(const Bitmap& src, Bitmap& dst, int width, int height);
    bool ResampleBicubic8(const Bitmap& src, Bitmap& dst, int width, int height);
    bool ShrinkBicubic24(const Bitmap& src, Bitmap& dst, int width, int height);
    // The kernels of ResizeLayer. dst := src resized to width × height, 24
    // bits (8 bits with the grey palette for the 8-bit kernels). A side of 1
    // takes the plain stretch and the source's own size a copy. The bicubic
    // kernels interpolate themselves only when both sides grow (else
    // ShrinkBicubic24 / ResampleBicubic8), the bilinear ones when a side grows
    // (else Resample24BitBitmap / Resample8BitBitmap). Their own work reports
    // when either picture has more than 1,920,000 pixels: OnShowProgressBox
    // (height, 1), OnProgress after every row (height, row + 1; the 8-bit
    // bilinear kernel passes the row's index from 0), OnShowProgressBox
    // (height, 0). False, dst untouched, for a bad size or format.
    bool BilinearResize24(const Bitmap& src, Bitmap& dst, int width, int height);
    bool BilinearResize8(const Bitmap& src, Bitmap& dst, int width, int height);
    bool BicubicResize24(const Bitmap& src, Bitmap& dst, int width, int height);
    bool BicubicResize8(const Bitmap& src, Bitmap& dst, int width, int height);
    // The halftone resizer of grey bitmaps: src (8, 24 or 32 bits) stretched
    // smoothly in 24 bits, then every byte of the 8-bit dst := (blue + green +
    // red) div 3. An 8-bit dst keeps its palette, any other becomes 8-bit
    // grey. False, dst untouched, when src is empty or the size is below 1.
    // src is not changed.
    bool StretchGray8(const Bitmap& src, Bitmap& dst, int width, int height);

    // ---- Selection (kdImageSelection.cpp) --------------------------------
    // The callers set SelRgn's Kind, shape and Active, call a builder, then
    // BuildAntPoints, repaint and call DrawMarchingAnts from a timer. Shape
    // points are in the coordinates of the layer the selection is built on.
    //
    // Largest side of any picture the document operations create (masks,
    // canvases); larger sizes are refused before anything is allocated.
    static constexpr int MaxSide = 30000;
    // A new mask for SelRgn.Kind on layer layerIndex (layer-sized at the
    // layer's position, document-sized at (0, 0) when a rounded rectangle,
    // ellipse, polygon or curve reaches outside the layer; the points then
    // move into document coordinates). The seed (x, y) and tolerance serve
    // the magic wand (Kind 4) only; smooth anti-aliases the shape or softens
    // the wand's steps. False, with an empty mask, for an unknown layer, a
    // point count outside 0..MaxPoints, a seed outside the layer or a mask
    // that would be too large. Active is not changed.
    bool BuildSelectionMask(int layerIndex, int x, int y, std::uint8_t tolerance, bool smooth);
    // The connected area of alpha within tolerance of the seed's alpha.
    bool SelectByAlpha(int layerIndex, int x, int y, std::uint8_t tolerance);
    // The new shape added to (or taken from) the active selection; without
    // one, a plain build. The result is a free mask (Kind 4) that keeps
    // everything of both masks.
    bool AddToSelection(int layerIndex, int x, int y, std::uint8_t tolerance, bool smooth);
    bool SubtractFromSelection(int layerIndex, int x, int y, std::uint8_t tolerance, bool smooth);
    // The outline of the mask (at ZoomValue) into AntPoints; clears Active
    // when the mask is empty. False without an active selection.
    bool BuildAntPoints();
    // Draws the outline in black and white dots onto the view painter at the
    // mask's view position and moves AntPhase on.
    bool DrawMarchingAnts(QPainter& painter);
    int ImageToViewX(int v) const;
    int ImageToViewY(int v) const;
    // Binds CurveLib to the curve routine; True.
    bool LoadCurvePlugin();
    // Softens the staircase edge of the area whose pixels equal value:
    // outside neighbours at a step take (3 × value + three neighbours) div 6.
    static void SmoothMaskEdges(Bitmap& mask, std::uint8_t value);
    // The layer bitmap copy: dest becomes an independent copy of source; an
    // 8-bit copy carries the grey palette, each pixel the grey of its colour.
    static void AssignBitmapEx(TqzBitmapEx& dest, const Bitmap& source);

    // ---- Document operations (kdImageDocument.cpp) -----------------------
    // A new document of the bitmap's size holding it as the background layer
    // (the fourth bytes of a 32-bit bitmap as alpha over a transparent
    // background). The document held before is released.
    bool LoadFromBitmap(const Bitmap& bitmap);
    // bitmap := 32 bits: layer index's colours with its alpha as fourth byte.
    bool GetLayerBitmap32(int index, int unused, Bitmap& bitmap);
    // bitmap := 32 bits: the flattened document inside the selection's
    // bounding box, alpha scaled by the mask, BackColor with alpha 0 outside.
    // False without an active selection or with an empty mask.
    bool CopySelection(Bitmap& bitmap);
    // A new document size; the layers keep their places. False, with nothing
    // changed, for a side below 1 or above MaxSide.
    bool ResizeCanvas(int width, int height);
    // The selection := every pixel of layer index with alpha above 0.
    bool SelectFromLayerAlpha(int index);
    // With an active selection: the extreme outline pixels of the mask, in
    // mask coordinates (MinPoint starts at the mask's size, MaxPoint at 0).
    void SelectionBounds(int index, QPoint& maxPoint, QPoint& minPoint) const;
    // BackBmp := the checkerboard. False without an 8-bit BackBmp.
    bool DrawTransparentGrid();
    // GetHistogram, but a 24-bit bitmap (taken to lie at the current layer's
    // position) counts only the selected pixels.
    bool GetSelectionHistogram(const Bitmap& bitmap, std::uint8_t channel,
                               std::array<std::int32_t, 257>& counts) const;
    // Cuts the document to the selection's bounding box: selected pixels
    // fade into BackColor by the mask, layers outside are hidden (LayerTag
    // 99). Nothing without an active selection or with an empty mask.
    void CropToSelection();
    // Layer index's colours := source's (24-bit, the layer's size) with the
    // contrast and brightness (-128..128) applied. Alpha stays.
    bool AdjustBrightnessContrast(int index, const Bitmap& source, int contrast, int brightness);

    // ---- Rotation (kdImageRotate.cpp) ------------------------------------
    // Angles are whole degrees, positive clockwise on the screen.
    //
    // Turns one layer's colour (uncovered area white), alpha (0) and mask (0)
    // about its top-left corner; Left and Top stay, the layer takes the
    // rotated size. A text layer of any layout but rotated text (1) becomes
    // an image layer first; rotated text turns its angle and is drawn again
    // (the result the drawing's; its mask turns as pixels). Otherwise all or
    // nothing: False, with the layer unchanged, for a bad index or a bitmap
    // that cannot be rotated. The two trailing values are not used.
    bool RotateLayer(int index, int angle, int unused1 = 0, int unused2 = 0);
    // Turns every layer and its position, then the document size; OnShowMessage
    // hears "正在旋转图层 <name> ..." per layer. The owner calls ReDraw. The
    // two trailing values are not used (callers pass 0). False when any layer
    // could not be turned (that layer keeps its pixels and takes its new
    // position) or there is no document.
    bool RotateDocument(int angle, int unused1 = 0, int unused2 = 0);
    // The axis-aligned bounds of (0, 0)-(w, h) turned by angle about (cx, cy),
    // every corner rounded.
    static void RotatedBounds(int w, int h, int angle, int cx, int cy, int& minX, int& minY, int& maxX, int& maxY);
    // The size of a w × h picture turned by angle.
    static void RotatedSize(int w, int h, int angle, int& newWidth, int& newHeight);
    // dst := src (24 or 8 bits; the 8-bit dst with the grey palette) turned by
    // angle: quarter turns exact, other angles bilinear with the uncovered
    // area in backColor (its grey level at 8 bits). Dst above 1,920,000 pixels
    // reports OnShowProgressBox (height, 1), OnProgress (height, row + 1),
    // OnShowProgressBox (height, 0). False, dst untouched, for a bad format.
    bool RotateBitmap24(const Bitmap& src, Bitmap& dst, TColor backColor, int angle);
    bool RotateBitmap8(const Bitmap& src, Bitmap& dst, TColor backColor, int angle);
    // Exact quarter turns in place (clockwise 90, 180, clockwise 270); False,
    // the bitmap unchanged, for an empty bitmap or another format.
    static bool Rotate90Bitmap24(Bitmap& bitmap);
    static bool Rotate180Bitmap24(Bitmap& bitmap);
    static bool Rotate270Bitmap24(Bitmap& bitmap);
    static bool Rotate90Bitmap8(Bitmap& bitmap);
    static bool Rotate180Bitmap8(Bitmap& bitmap);
    static bool Rotate270Bitmap8(Bitmap& bitmap);

    // ---- Text layers (kdImageText.cpp; shared rules in kdImageText.h) -----
    // Appends a text layer at (x, y) drawn from info and makes it current.
    // Its name is the text itself when that is at most 16 bytes, else
    // "文本层 " and the next free number. False only when the table is full.
    // With shown, only that part is drawn (RenderTextLayer).
    bool AddTextLayer(int x, int y, const TTextLayerRcd& info, const QRect* shown = nullptr);
    // Draws text layer index again from its TextInfo and TextOutline: the
    // coverage into Alpha (supersampled by Smooth), Bitmap a flat fill of the
    // text colour; 3D text (layout 7) as the 3D renderer's picture. The
    // records are not changed. False, the layer as it was, for a bad index or
    // a drawing beyond the size limits. Callers compose afterwards.
    // With shown (document coordinates), only the part of the layer within
    // it is drawn, for a document that is drawn as it stands: the layer takes
    // that part's size and its Left and Top move to where the part lies, so
    // every pixel inside shown is that of the whole layer. A layer that shows
    // nothing there keeps one pixel of its corner. Text with an outline, on
    // an arc, of placed characters or in 3D is drawn whole.
    bool RenderTextLayer(int index, const QRect* shown = nullptr);
    // While a reader draws the text layers of a document one after another
    // (reading), they share what they can: the coverage of a layer drawn the
    // same way as the one before (the same record, outline and part of it),
    // the colour of the same size and colour, and the memory of the drawing;
    // drawings above KeptTextDrawingBytes are kept for the next layer only
    // then. Read for its picture only (picture), a text layer's colour is an
    // 8-bit bitmap of index 0 whose palette gives the colour: the colour the
    // picture's compositor reads of a 24-bit fill, in fresh memory that is
    // never written. Reading off lets the large drawings go.
    void ReadingTextLayers(bool reading, bool picture = false);
    // Draws text by info's Layout into target, sizing it to the text (layout
    // 5: the document size kept in the record). 8-bit targets receive white
    // coverage on black. False, target untouched, beyond the size limits.
    // With part, only part->Wanted of the drawing is made (see
    // TTextDrawingPart); the 3D renderer's picture is always made whole.
    static bool DrawTextLayer(const QString& text, const TTextLayerRcd& info, Bitmap& target,
                              const TTextOutlineRcd& outline, TTextDrawingPart* part = nullptr);
    // Layout 7: the 3D renderer's 32-bit picture, or flat text in the text
    // colour with its coverage as alpha when the renderer cannot draw.
    static bool Draw3DText(const QString& text, const TTextLayerRcd& info, Bitmap& target,
                           const TTextOutlineRcd& outline);
    // The number a new layer's name takes after prefix, from the names of
    // the first count layers.
    int NextLayerNumber(const QString& prefix, int count) const;

    // ---- Documents, styles and selections from files (QzlReader.cpp,
    // LayerStyleFile.cpp, SelectionBlock.cpp) -------------------------------
    // Each reader checks the whole input before it changes anything: a
    // missing, short, foreign, truncated or damaged file gives False with the
    // component as it was. A version the reader does not know also gives
    // False and leaves its message in ErrorText for the caller to show, and
    // so does a layered document whose canvas is refused (naming the file
    // and its size); every other failure leaves ErrorText empty.
    QString ErrorText;
    // A layered document (".qzl", versions 256 to 261) in place of the one
    // held: layers with their masks and effects, the background, the stored
    // selection (version 261); composed into ShowBmp. Sizes above the side
    // limit, more entries than the table holds, a current layer that does not
    // exist and masks of another size than their layer are held to what fits.
    // The document is for drawing as it stands (the photo import flattens
    // it): a text layer without a mask, gradient fill or pattern holds only
    // the part of its text the canvas shows (with what its remade effects
    // take in), moved to where that part lies, and remade effects hold only
    // what the canvas shows of them.
    bool LoadFromFile(const QString& fileName);
    // The same for version 256 files only.
    bool LoadVersion256(const QString& fileName);
    // A layered document read only for its picture, as the photo import adds
    // it: picture := the document flattened as FlattenToBitmap (…, false)
    // flattens it after LoadFromFile, byte for byte. No view or background
    // is made and each layer is flattened as soon as it is drawn, so the
    // document holds the picture and one layer at a time; afterwards it is
    // such a flattened document without a view. False, with ErrorText as
    // LoadFromFile leaves it, when the picture cannot be had.
    bool LoadPicture(const QString& fileName, Bitmap& picture);
    // A layer style (".style", versions 256 to 259) applied to layer index:
    // opacity, blend mode and every effect switched on, rebuilt or off.
    // A version it does not know puts its message in ErrorText and hands it to
    // the style message hook.
    bool LoadLayerStyle(int index, const QString& fileName);
    // A stored selection (the "SEL" block): a shape made into the mask for
    // the current layer, or a mask picture. False, the selection as it was,
    // for a block that is short, foreign, or claims more than it holds.
    bool ReadSelectionBlock(const QByteArray& stream);

protected:
    // The layer exists and has colour and alpha bitmaps.
    bool LayerUsable(int index) const;
    // Frees the slot's bitmaps and clears its style flags.
    static void ReleaseLayerSlot(TkdLayer& layer);
    // The effect steps of one layer around its own pixels, in drawing order.
    bool DrawEffectsBehind(Bitmap& target, int index, bool bits32);
    bool DrawEffectsInFront(Bitmap& target, int index, bool bits32);
    // The background of the 24-bit view: the colour or the checkerboard.
    bool ComposeBackground(Bitmap& target);
    // The start of the 32-bit picture: the background colour, opaque or
    // transparent; empty when the memory cannot be had.
    Bitmap FlatBackground(bool opaque) const;
    // One visible layer with its effects into the 24- or 32-bit picture.
    void ComposeLayer(Bitmap& target, int index, bool bits32);
    // Draws one layer's own pixels at its position, clipped to the document
    // (24 bits) or to the target (32 bits, which keeps an alpha).
    void PlaceLayer24(Bitmap& target, const TkdLayer& layer);
    void PlaceLayer32(Bitmap& target, const TkdLayer& layer);
    // What PlaceLayer32 does, row by row: Row(y, the target's row y from
    // column X0) places the layer's pixels of rows Y0..Y1-1, each row on its
    // own (in row order when InOrder, as the dissolve mode draws its random
    // numbers). False when the layer places nothing. The rows read the
    // layer's bitmaps as they stand; they are used while those stay.
    struct TLayerRows {
        int X0 = 0, Y0 = 0, Y1 = 0;
        std::int64_t Pixels = 0;
        bool InOrder = false;
        std::function<void(int y, std::uint8_t* row)> Row;
    };
    bool LayerRows32(const Bitmap& target, const TkdLayer& layer, TLayerRows& rows);
    // Whether composing layer index places its own pixels and nothing else,
    // each row on its own: no effect, not the dissolve mode.
    bool PlacesOnlyItsRows(int index) const;
    // ComposeLayer of the layers from..to-1, each such a layer, into the
    // 32-bit target: a band of rows at a time, every layer in its order.
    void PlaceLayersTogether32(Bitmap& target, int from, int to);

    // The progress events, each only when assigned.
    void ReportProgressBox(int maxValue, int progressValue);
    void ReportProgress(int maxValue, int progressValue);
    // Runs work; when longRun, OnShowProgressBox (height, 1) comes first,
    // OnProgress (height, rowsDone - lag) each time work reports a finished
    // row, and OnShowProgressBox (height, 0) last, also when work failed.
    using RowReporter = std::function<void(int rowsDone)>;
    bool RunWithProgress(bool longRun, int height, int lag, const std::function<bool(const RowReporter&)>& work);

private:
    int NextRandom100();
    std::uint32_t randSeed_ = 0;
    // The supersampled drawing of the text layer drawn last (RenderTextLayer),
    // kept so that drawing text again reuses memory the process already has;
    // a drawing above KeptTextDrawingBytes is let go at once, unless drawings
    // are kept (ReadingTextLayers).
    Bitmap textDrawing_;
    static constexpr qsizetype KeptTextDrawingBytes = qsizetype(64) << 20;
    // The colour bitmap of the text layer drawn last and its colour, which
    // text layers of that colour and size share; kept as the drawing is.
    Bitmap textColour_;
    TColor textColourOf_ = 0;
    // The coverage of the text layer drawn last, what drew it (the record
    // and outline as drawn and how it was drawn), the part of its drawing
    // it keeps, and where that lies in the whole layer; kept as the drawing
    // is.
    struct TTextCoverage {
        QByteArray Key;
        Bitmap Alpha;
        QRect Kept;
        QPoint Moved;
        QSize Whole;
    };
    TTextCoverage textCoverage_;
    // Whether the drawing may be kept for the next layer, and whether text
    // is drawn for the picture only (ReadingTextLayers).
    bool keepTextDrawings_ = false;
    bool textForPicture_ = false;
    bool KeptDrawing(const Bitmap& drawing) const;
    // The ink of the text drawing sought last, and what was drawn (the text
    // record and outline as drawn, and the smoothing factor).
    QByteArray textInkKey_;
    QRect textInk_;
};

// The checkerboard of a transparent document: 16-pixel squares, grey 192 at
// the top-left, white beside it.
void FillCheckerboard(Bitmap& grey8);

// Where the message of a layer style file of an unknown version goes, besides
// ErrorText: the program shows it in a message box. Empty: nowhere.
void SetLayerStyleMessageHook(std::function<void(const QString&)> hook);
