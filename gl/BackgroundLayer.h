#pragma once
// The background layer of the presentation engine: nothing (the clear colour
// only), a plane with four corner colours (1; 2 with the colours drifting
// every frame), or a picture or animation centred at its own size (3),
// stretched over the view (4) or tiled (5).
//
// Every engine owns one TqzBackgroundLayer, which the engine's operations of
// the same names call. The owner stores a picture through one of the setters
// (which leave BackType at 5 and change nothing on screen), sets the engine's
// BackType, BackCorners and BackStyle, then calls SetupBackground, which
// rebuilds the planes of the engine's BackgroundLayer.
// The frames of a picture always lie in one texture, texture 0 of the engine's
// BackTextures, made from one power-of-two canvas (a sprite sheet); every
// plane steps through its frames on the engine's play clock.
//
// Every operation makes the engine's target current for its own duration and
// runs on the thread that owns it; none throws. A failure leaves no texture
// behind and shows only the clear colour until a picture is stored again.
#include "gl/kdOpenGLPlot.h"

#include "platform/DelphiMath.h"

#include <QPoint>
#include <QSize>
#include <QString>

#include <cstdint>
#include <vector>

class Bitmap;
class JpegImage;
class TqzGifFrames;
class TqzSlideClass;
class Tqz3DRect;

// The largest side of a background canvas; pixels beyond it are dropped.
constexpr int BackCanvasLimit = 4096;
// A tiled background never builds more planes than this: a picture so small
// that its grid would need more is drawn as one plane whose texture repeats
// (a still picture) or with larger tiles (an animation).
constexpr int MaxBackTilePlanes = 4096;
// Still pictures up to this many pixels are kept in memory for the repeating
// plane of a tiled background.
constexpr int MaxRepeatPicturePixels = 256 * 256;
// Delay of a sprite-sheet frame the caller gave no delay for.
constexpr int DefaultSheetDelayMs = 100;
// A picture cut into frames plays at most this many of them, the first row by
// row: as many as an animated bmpex picture holds. Frames cost no bytes of
// the file that cuts them (its header names their size), and each plane keeps
// a table entry for every frame.
constexpr int MaxSheetFrames = 1001;

// The frames a sheetWidth x sheetHeight picture cut into frameWidth x
// frameHeight cells plays: its whole cells, at most MaxSheetFrames; 0 when a
// size is not positive.
int SheetFrameCount(int sheetWidth, int sheetHeight, int frameWidth, int frameHeight);

// The top-left part of a sheetWidth x sheetHeight picture that a background
// draws: what its canvas holds (BackCanvasLimit pixels a side) of the cells
// of the frames it plays (SheetFrameCount), or all it holds of a picture that
// no frameWidth x frameHeight cell fits in.
QSize SheetPartShown(int sheetWidth, int sheetHeight, int frameWidth, int frameHeight);

// Decodes the part of a JPEG that a background draws (SheetPartShown; a still
// picture is one frame of its own size) alone, with JpegImage::DecodeRegion:
// the pixels its whole decode gives there, at the cost of that part. A still
// picture stretched over a view of stretchedOver (when not empty) is drawn
// smaller than it is stored: it is decoded reduced to the smallest size that
// still covers the view. False (ErrorText in the JPEG) when it does not decode.
bool DecodeBackgroundJpeg(JpegImage& jpeg, Bitmap& picture, int frameWidth = 0, int frameHeight = 0,
                          QSize stretchedOver = QSize());

// The canvas side of a picture side: the smallest of 64, 128, ..., 2048 that
// holds it, 4096 above 2048.
int BackCanvasSide(int pictureSide);

// The texture rectangle of a frame whose top-left pixel is (x, y) on a
// sheetWidth x sheetHeight canvas, inset by one pixel on every side (a frame of
// one or two pixels: its centre); v counts
// from the bottom.
TTexRect BackFrameRect(int x, int y, int frameWidth, int frameHeight, int sheetWidth, int sheetHeight);

// How the frames of an animated GIF lie on their sheet. The usual layout is
// `rows` rows (the first of 6, 5, 4, 3, 2 dividing the count, else 1) of
// count / rows frames. When that sheet would be larger than limit in a
// direction, the nearest-to-square grid that fits is taken instead (its last
// row may be partly empty); when no grid fits at the frame size, the frames are
// scaled down (FrameWidth, FrameHeight) to fit a near-square grid. All zero
// when nothing fits or the input is empty.
struct TBackGifGrid {
    int Columns = 0;
    int Rows = 0;
    int FrameWidth = 0;
    int FrameHeight = 0;
};
TBackGifGrid BackGifGrid(int frameCount, int frameWidth, int frameHeight, int limit = BackCanvasLimit);

// The tile grid of a tiled background on a renderWidth x renderHeight view,
// tiles of tileWidth x tileHeight scene units: columns N(2 x 100 x W / H /
// tileWidth) + 1, rows N(200 / tileHeight) + 1, N rounding halves to even.
// All zero when a size is not positive or the counts are not finite. Repeat
// is set when the grid has more than MaxBackTilePlanes tiles.
struct TBackTileGrid {
    int Columns = 0;
    int Rows = 0;
    bool Repeat = false;
};
TBackTileGrid BackTileGrid(int renderWidth, int renderHeight, float tileWidth, float tileHeight);

class TqzBackgroundLayer {
public:
    // The engine must outlive this object; the layer's textures are the
    // engine's (its FreeRender deletes them).
    explicit TqzBackgroundLayer(TqzSlideClass& engine);

    // Rebuilds the planes from the engine's BackType and BackCorners and the
    // stored frames. Releases every other graphic of the layer. Type 0 only
    // empties the layer; 3 to 5 without a stored picture build no plane.
    void SetupBackground();
    // Stores a still picture at the top-left corner of its canvas (32-bit
    // pictures keep their alpha).
    bool SetBackgroundBitmap(const Bitmap& picture);
    // Stores an animation laid out as a sprite sheet: the whole frameWidth x
    // frameHeight cells of the sheet (within BackCanvasLimit), row by row from
    // the top-left, at most MaxSheetFrames, frame i showing delays[i] ms
    // (DefaultSheetDelayMs when the list is shorter).
    bool SetBackgroundFrames(const Bitmap& sheet, int frameWidth, int frameHeight,
                             const std::vector<std::uint16_t>& delays);
    // Decodes the JPEG (the part the canvas holds, DecodeBackgroundJpeg) and
    // stores it as a still picture.
    bool SetBackgroundJPEG(JpegImage& jpeg);
    // Stores an animated GIF: its composed frames on backColor, laid out by
    // BackGifGrid. A GIF of one frame is stored as a still picture.
    bool SetBackgroundGIF(const TqzGifFrames& gif, TColor backColor);
    // The common tail of the setters: uploads the sheet as texture 0 (replacing
    // the previous one) with the frame rectangles of the given positions.
    bool StoreBackgroundFrames(Bitmap& sheet, int frameWidth, int frameHeight,
                               const std::vector<std::uint16_t>& delays, const std::vector<QPoint>& positions,
                               int count);
    // Deletes the background textures; the planes stay.
    void ReleaseBackgroundTextures();

    int BackPlaneCount = 0;
    int BackFrameCount = 0;
    std::vector<std::uint16_t> BackDelays;
    std::vector<TTexRect> BackFrameRects;
    int BackTextureCount = 0;
    float BackTileWidth = 0;   // one frame in scene units
    float BackTileHeight = 0;

    QString ErrorText;

private:
    // True when the engine is bound and texture 0 holds the stored frames.
    bool HasPicture() const;
    // One plane of the picture, centred at (x, y), w x h units.
    Tqz3DRect* AddPicturePlane(float x, float y, float w, float h);
    // The texture of the repeating plane: made once from the kept still
    // picture (BackTextures[1]); 0 when there is none.
    GLuint RepeatTexture();
    void DeleteRepeatTexture();
    void ForgetFrames();

    TqzSlideClass& engine_;
    // A small still picture (rows bottom-up, as uploaded), for the repeating
    // plane of a tiled background.
    std::vector<std::uint8_t> keptRows_;
    int keptWidth_ = 0;
    int keptHeight_ = 0;
    bool keptAlpha_ = false;
};
