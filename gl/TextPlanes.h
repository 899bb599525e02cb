#pragma once
// The flat planes of the top layer (the album title, one line of plain lyrics
// or two lines of karaoke, the hover icon) and the smooth text they are made
// from.
//
// Smooth text: the text is drawn white on black at four times its size into
// an 8-bit mask, which is shrunk by 4 with a 4 x 4 box average and becomes the
// alpha of a picture filled with the text colour; an outline adds the mask
// blurred with a Gaussian. The text routines and BlendBitmap use no GL and may
// run on any thread on bitmaps the caller owns.
//
// The planes are Tkd3DRect graphics of the top layer, placed and sized in
// output pixels (x to the right, y downwards, a position being the top-left
// corner). The plane routines issue GL calls: they make the layer's target
// current for their own duration and run on the thread that owns it.
#include "platform/Bitmap.h"
#include "imaging/ImageRoutines.h"  // BlendBitmap
#include "platform/DelphiMath.h"
#include "gl/Primitives.h"

#include <QFont>
#include <QString>

#include <functional>

// A font with its colour, as the text routines take it. A pixel size is used
// as it is; a point size counts at 96 dots per inch, as on a canvas.
struct TTextFont {
    QFont Font;
    TColor Color = 0;
};

// The largest font, in pixels, that the text routines draw (their mask is four
// times larger); larger fonts fail.
constexpr int MaxTextFontPixels = 1024;
// The largest outline width; wider outlines are drawn this wide. The outline
// blur cannot reach further anyway.
constexpr int MaxTextOutlineWidth = 64;

// Renders text into bitmap as a 32-bit picture in the font's colour whose
// alpha is the text's coverage; with outline the letters shade at their edges
// into outlineColor and a soft outline of outlineWidth pixels surrounds them.
// wrapWidth > 0 wraps the text (left-aligned) to that many pixels; otherwise
// it is one line. A rendering without a visible pixel is tried once more.
// False, with bitmap a transparent 1 x 1 picture, for a blank text, a text
// that shows nothing, a font above MaxTextFontPixels, or when the memory
// cannot be had.
bool RenderTextBitmap(const QString& text, const TTextFont& font, Bitmap& bitmap, TColor outlineColor,
                      int outlineWidth, bool outline, int wrapWidth);

// The picture of a lyric line as the lyric plane shows it: every line of the
// text (split at line breaks) centred; with outline the fill is outlineColor
// and the letters take the font colour. Same failures as RenderTextBitmap,
// without the second try.
bool RenderLyricBitmap(const QString& text, const TTextFont& font, TColor outlineColor, int outlineWidth,
                       bool outline, Bitmap& bitmap);

// Every "<br>" (any case) replaced by a carriage return and line feed.
QString ExpandLyricLineBreaks(const QString& text);


// The side of the texture canvas for a picture side: the smallest of 64, 128,
// 256, 512 and 1024 not below it, 2048 beyond 1024.
int PaddedTextureSide(int side);
// Unless skip, the bitmap becomes a canvas of PaddedTextureSide of each side
// with the old picture at its top-left corner (cut at 2048); the rest is
// black, and transparent at 32 bits. 32-bit stays 32-bit (alpha kept), any
// other format becomes 24-bit. On failure the bitmap is left as it was.
void PadToTextureSize(Bitmap& bitmap, bool skip);

// The texture rectangle of a w x h picture at the top-left corner of a
// texW x texH texture, leaving out the outermost row and column of pixels on
// each side.
TTexRect PlaneTexRect(int w, int h, int texW, int texH);

// What the planes need of their engine: the top layer, the output size, the
// photo area's height, and the engine's mappings from output pixels to
// top-layer units (a size; a top-left corner, y not flipped).
struct TTopLayerView {
    Tkd3DScene* Layer = nullptr;
    int RenderWidth = 0;
    int RenderHeight = 0;
    int PhotoAreaHeight = 0;
    std::function<void(int x, int y, float& sx, float& sy)> PixelSizeToTop;
    std::function<void(int x, int y, float& sx, float& sy)> PixelToTop;
};

// Sizes the plane to w x h output pixels and places its top-left corner at
// pixel (x, y), at z 0.
void PlacePlane(Tkd3DRect& plane, const TTopLayerView& view, int x, int y, int w, int h);

// The title, lyric, karaoke and hover-icon planes. The planes are graphics of
// the view's layer, which owns and frees them; Forget drops the pointers when
// the engine frees that layer. A plane that is no longer in the layer's list
// is forgotten as well.
class TqzTextPlanes {
public:
    Tkd3DRect* TitlePlane = nullptr;       // made on first use
    Tkd3DRect* LyricPlane1 = nullptr;      // the plain lyric line and the first karaoke line
    Tkd3DRect* LyricPlane2 = nullptr;      // the second karaoke line
    Tkd3DRect* CornerIconPlane = nullptr;  // made on first use
    QString LastLyricText;                 // the last text ShowLyricText showed
    bool TextBusy = false;                 // set while a text routine of the planes runs

    // Shows the bitmap (padded in place to a texture size; it stays the
    // caller's) on the title plane with its top-left corner at (x, y); the
    // plane's previous picture is released. False when the layer has no
    // target or the texture cannot be made (the plane is then hidden).
    bool ShowTitleBitmap(const TTopLayerView& view, Bitmap& bitmap, int x, int y);
    // Makes the two lyric planes when missing: 10 x 10 pixels at
    // (0, PhotoAreaHeight), white, unlit, textured, hidden, no depth test.
    void CreateLyricPlanes(const TTopLayerView& view);
    // Shows the text ("<br>" breaks lines) centred at the bottom of the output,
    // margin pixels above the bottom edge, on the first lyric plane; color is
    // the outline colour. The same text as last time does nothing; a blank
    // text hides the plane. False when nothing could be shown (busy, no lyric
    // plane, no target, the text could not be drawn or uploaded).
    bool ShowLyricText(const TTopLayerView& view, const QString& text, const TTextFont& font, int margin,
                       TColor color, int outlineWidth, bool outline);
    // Shows a karaoke line the caller drew (32-bit with alpha; not changed)
    // on the first or second lyric plane with its top-left corner at (x, y).
    // The first line takes the plain lyric's plane, so the lyric text is no
    // longer remembered as shown.
    bool ShowKLOKLine1(const TTopLayerView& view, const Bitmap& bitmap, int x, int y);
    bool ShowKLOKLine2(const TTopLayerView& view, const Bitmap& bitmap, int x, int y);
    void HideKLOKLine1(const TTopLayerView& view);
    void HideKLOKLine2(const TTopLayerView& view);
    // As ShowTitleBitmap on the hover-icon plane at (0, 0), the plane left
    // hidden (its owner shows it).
    bool SetCornerIcon(const TTopLayerView& view, Bitmap& bitmap);
    // Places the hover icon's top-left corner at (x, y), keeping its size;
    // nothing before SetCornerIcon.
    void MoveCornerIcon(const TTopLayerView& view, int x, int y);

    // Drops every plane pointer (the layer that owned them is gone) and the
    // remembered lyric text.
    void Forget();

private:
    // The planes that are still graphics of the layer; the others forgotten.
    void CheckPlanes(const Tkd3DScene& layer);
    bool ShowPicturePlane(const TTopLayerView& view, Tkd3DRect*& plane, Bitmap& bitmap, int x, int y,
                          bool visible);
    bool ShowKLOKLine(const TTopLayerView& view, Tkd3DRect* plane, const Bitmap& bitmap, int x, int y);

    const Tkd3DScene* layer_ = nullptr;  // the layer the planes belong to; compared, never read
};
