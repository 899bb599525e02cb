// The background layer: pictures stored as sprite sheets in one texture, and
// the planes that show them (or the corner colours).
#include "gl/BackgroundLayer.h"

#include "gl/AnimatedPrimitives.h"
#include "platform/Bitmap.h"
#include "media/GifFrames.h"
#include "gl/GlHelpers.h"
#include "platform/JpegImage.h"
#include "imaging/Resample.h"
#include "gl/qzSlideClass.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

// The layer's width follows the render size: 1920 x 1080 shows 100 x 1920 / 1080 = 177.8 units
// across.
constexpr float LayerUnits = 100.0f;  // the background layer's visible height

// Copies the top-left w x h pixels of src into dst at (dx, dy): 4 bytes a pixel
// when both are 32-bit, otherwise blue, green and red.
void CopyPixels(const Bitmap& src, Bitmap& dst, int dx, int dy, int w, int h)
{
    // Nothing is clipped here: the caller makes sure that w x h fits into src and, from (dx, dy),
    // into dst. A missing row ends the copy with the rows before it done.
    const int sb = src.BytesPerPixel();
    const int db = dst.BytesPerPixel();
    const bool alpha = sb == 4 && db == 4;
    // Pixels of the same layout go row by row as they are.
    const bool same = sb == db && (sb == 3 || sb == 4);
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* s = src.ScanLine(y);
        std::uint8_t* d = dst.ScanLine(dy + y);
        if (!s || !d)
            return;
        if (same) {
            std::memcpy(d + static_cast<std::size_t>(dx) * db, s, static_cast<std::size_t>(w) * sb);
            continue;
        }
        for (int x = 0; x < w; ++x) {
            const std::uint8_t* sp = s + x * sb;
            std::uint8_t* dp = d + (dx + x) * db;
            dp[0] = sp[0];
            dp[1] = sp[1];
            dp[2] = sp[2];
            // A 24-bit source has no alpha, so its pixels become opaque in a 32-bit target; in the
            // other direction the alpha is dropped.
            if (alpha)
                dp[3] = sp[3];
            else if (db == 4)
                dp[3] = 255;
        }
    }
}

// The picture as 24- or 32-bit pixels (an 8-bit picture through its palette).
Bitmap ColourPicture(const Bitmap& picture)
{
    Bitmap copy = picture;
    if (copy.Format() == PixelFormat::pf8bit)
        copy.SetPixelFormat(PixelFormat::pf24bit);
    return copy;
}

// A canvas of power-of-two sides for a w x h picture, filled with fill.
bool MakeCanvas(int w, int h, bool alpha, TColor fill, Bitmap& canvas)
{
    // A 300 x 200 picture gets a 512 x 256 canvas; the rest right of and below the picture keeps
    // the fill.
    canvas = Bitmap(BackCanvasSide(w), BackCanvasSide(h), alpha ? PixelFormat::pf32bit : PixelFormat::pf24bit);
    if (canvas.IsEmpty())
        return false;
    // The first row is filled pixel by pixel, the others are copies of it.
    const std::uint8_t* first = canvas.ScanLine(0);
    const int bytes = canvas.BytesPerPixel();
    for (int y = 0; y < canvas.Height(); ++y) {
        std::uint8_t* row = canvas.ScanLine(y);
        if (y > 0) {
            std::memcpy(row, first, static_cast<std::size_t>(canvas.Width()) * bytes);
            continue;
        }
        for (int x = 0; x < canvas.Width(); ++x) {
            row[x * bytes] = static_cast<std::uint8_t>(ColorBlue(fill));
            row[x * bytes + 1] = static_cast<std::uint8_t>(ColorGreen(fill));
            row[x * bytes + 2] = static_cast<std::uint8_t>(ColorRed(fill));
            if (bytes == 4)
                row[x * bytes + 3] = 0;
        }
    }
    return true;
}

// A 32-bit GIF frame laid over the fill colour (its alpha is 0 or 255).
void FlattenOnto(Bitmap& frame, TColor fill)
{
    if (frame.Format() != PixelFormat::pf32bit) {
        frame.SetPixelFormat(PixelFormat::pf24bit);
        return;
    }
    for (int y = 0; y < frame.Height(); ++y) {
        std::uint8_t* p = frame.ScanLine(y);
        for (int x = 0; x < frame.Width(); ++x, p += 4) {
            const int a = p[3];
            // Alpha 255 keeps the pixel exactly and 0 gives exactly the fill, as the product is
            // divided by the same 255.
            p[0] = static_cast<std::uint8_t>((p[0] * a + ColorBlue(fill) * (255 - a)) / 255);
            p[1] = static_cast<std::uint8_t>((p[1] * a + ColorGreen(fill) * (255 - a)) / 255);
            p[2] = static_cast<std::uint8_t>((p[2] * a + ColorRed(fill) * (255 - a)) / 255);
            p[3] = 255;
        }
    }
    frame.SetPixelFormat(PixelFormat::pf24bit);
}

} // namespace

// The smallest power of two from 64 to 2048 that holds the side: 65 gives 128, and 0 or less gives
// 64. Anything above 2048 gives BackCanvasLimit, so the picture must be cut to that limit first.
int BackCanvasSide(int pictureSide)
{
    for (int side = 64; side <= 2048; side *= 2) {
        if (side >= pictureSide)
            return side;
    }
    return BackCanvasLimit;
}

// Counts whole cells only: a 1000 x 500 sheet of 300 x 200 frames has 3 x 2 = 6, and the strips
// left over hold none.
int SheetFrameCount(int sheetWidth, int sheetHeight, int frameWidth, int frameHeight)
{
    if (sheetWidth <= 0 || sheetHeight <= 0 || frameWidth <= 0 || frameHeight <= 0)
        return 0;
    // The product is taken in 64 bits and capped before the cast, since many tiny cells could
    // overflow an int.
    const qint64 cells = qint64(sheetWidth / frameWidth) * (sheetHeight / frameHeight);
    return static_cast<int>(std::min<qint64>(cells, MaxSheetFrames));
}

// The part of a sheet, from its top-left corner, that its counted frames cover. Without a whole
// cell it is the sheet itself, cut to BackCanvasLimit and never negative.
QSize SheetPartShown(int sheetWidth, int sheetHeight, int frameWidth, int frameHeight)
{
    const int w = std::min(sheetWidth, BackCanvasLimit), h = std::min(sheetHeight, BackCanvasLimit);
    const int count = SheetFrameCount(w, h, frameWidth, frameHeight);
    if (count < 1)
        return QSize(std::max(w, 0), std::max(h, 0));
    const int columns = w / frameWidth;
    // The rows are rounded up from the capped count, so rows past the last counted frame are left
    // out. With 6 frames in 3 columns of 300 x 200 the part is 900 x 400.
    return QSize(std::min(count, columns) * frameWidth, (count + columns - 1) / columns * frameHeight);
}

bool DecodeBackgroundJpeg(JpegImage& jpeg, Bitmap& picture, int frameWidth, int frameHeight, QSize stretchedOver)
{
    const bool still = frameWidth <= 0 || frameHeight <= 0;
    const QSize part = still ? SheetPartShown(jpeg.Width(), jpeg.Height(), jpeg.Width(), jpeg.Height())
                             : SheetPartShown(jpeg.Width(), jpeg.Height(), frameWidth, frameHeight);
    // Only a still picture may be decoded smaller, down to what covers the area it is stretched
    // over; a sheet stays at full size because its frame size and positions are in full-size
    // pixels.
    const JpegScale scale = still && !stretchedOver.isEmpty()
                                ? JpegImage::ScaleToCover(part.width(), part.height(), stretchedOver.width(),
                                                          stretchedOver.height())
                                : JpegScale::FullSize;
    return jpeg.DecodeRegion(picture, QRect(QPoint(0, 0), part), PixelFormat::pf24bit, scale);
}

TTexRect BackFrameRect(int x, int y, int frameWidth, int frameHeight, int sheetWidth, int sheetHeight)
{
    TTexRect r;
    if (sheetWidth <= 0 || sheetHeight <= 0)
        return r;
    const float sw = static_cast<float>(sheetWidth);
    const float sh = static_cast<float>(sheetHeight);
    // A frame of one or two pixels cannot lose a pixel on each side: it is
    // sampled at its centre instead of turning inside out.
    const float insetX = frameWidth > 2 ? 1.0f : static_cast<float>(frameWidth) / 2;
    const float insetY = frameHeight > 2 ? 1.0f : static_cast<float>(frameHeight) / 2;
    // The inset keeps filtering from mixing in the neighbouring frame. V runs from the bottom up,
    // hence the 1 minus: a 64 x 64 frame at (0, 0) of a 256 x 256 sheet gives Left 1/256, Right
    // 63/256, Top 255/256 and Bottom 193/256.
    r.Left = (static_cast<float>(x) + insetX) / sw;
    r.Right = (static_cast<float>(x + frameWidth) - insetX) / sw;
    r.Top = 1.0f - (static_cast<float>(y) + insetY) / sh;
    r.Bottom = 1.0f - (static_cast<float>(y + frameHeight) - insetY) / sh;
    return r;
}

// Tries three layouts in turn: rows that divide the frame count, then any full-size grid that
// fits, then one of reduced frames. A result with 0 columns means there is no grid, which callers
// must test.
TBackGifGrid BackGifGrid(int frameCount, int frameWidth, int frameHeight, int limit)
{
    if (frameCount <= 0 || frameWidth <= 0 || frameHeight <= 0 || limit <= 0)
        return {};
    const auto fits = [limit](std::int64_t columns, std::int64_t rows, std::int64_t w, std::int64_t h) {
        return columns * w <= limit && rows * h <= limit;
    };
    int rows = 1;
    // The largest of these divisors wins, so that no cell stays empty: 12 frames give 6 rows of 2,
    // 10 give 5 rows of 2, and 7 stay in one row.
    for (int r : {6, 5, 4, 3, 2}) {
        if (frameCount % r == 0) {
            rows = r;
            break;
        }
    }
    if (fits(frameCount / rows, rows, frameWidth, frameHeight))
        return {frameCount / rows, rows, frameWidth, frameHeight};

    // The grid that fits with the smallest larger side.
    TBackGifGrid best;
    std::int64_t bestSide = std::numeric_limits<std::int64_t>::max();
    for (int columns = 1; columns <= frameCount && columns <= limit; ++columns) {
        // Rounded up, so the last row may be partly empty. For 7 frames of 1000 x 500 and a limit
        // of 4096, 2 columns need 4 rows and a side of 2000, less than the 3000 of 3 columns, so 2
        // x 4 wins.
        const int r = (frameCount + columns - 1) / columns;
        if (!fits(columns, r, frameWidth, frameHeight))
            continue;
        const std::int64_t side = std::max<std::int64_t>(std::int64_t(columns) * frameWidth,
                                                         std::int64_t(r) * frameHeight);
        if (side < bestSide) {
            bestSide = side;
            best = {columns, r, frameWidth, frameHeight};
        }
    }
    if (best.Columns > 0)
        return best;

    // Nothing fits at full size: a near-square grid of smaller frames.
    const double ratio = static_cast<double>(frameCount) * frameHeight / frameWidth;
    // Columns times width should come close to rows times height, hence the root of count x height
    // / width. 100 frames of 800 x 600 give 8.66, so 9 columns and 12 rows; with a limit of 4096
    // the scale is 4096 / 7200 and a frame shrinks to 455 x 341.
    const int columns = std::clamp(static_cast<int>(std::lround(std::sqrt(ratio))), 1, frameCount);
    const int r = (frameCount + columns - 1) / columns;
    const double scale = std::min(static_cast<double>(limit) / (static_cast<double>(columns) * frameWidth),
                                  static_cast<double>(limit) / (static_cast<double>(r) * frameHeight));
    // Cutting the fraction off keeps the grid within the limit. The minimum of 1 pixel can push it
    // out again, which the test below turns into no grid.
    const int w = std::max(1, static_cast<int>(frameWidth * scale));
    const int h = std::max(1, static_cast<int>(frameHeight * scale));
    if (!fits(columns, r, w, h))
        return {};
    return {columns, r, w, h};
}

TBackTileGrid BackTileGrid(int renderWidth, int renderHeight, float tileWidth, float tileHeight)
{
    // Written as !(x > 0) so that a NaN tile size is refused too.
    if (renderWidth <= 0 || renderHeight <= 0 || !(tileWidth > 0) || !(tileHeight > 0))
        return {};
    // The grid covers twice the view in each direction, plus one tile. A square render area with
    // tiles of 20 x 25 units gives 200 / 20 + 1 = 11 columns and 200 / 25 + 1 = 9 rows.
    const long double across = 2.0L * LayerUnits * renderWidth / renderHeight / tileWidth;
    const long double down = 2.0L * LayerUnits / tileHeight;
    constexpr long double most = 1e9L;
    if (!std::isfinite(static_cast<double>(across)) || !std::isfinite(static_cast<double>(down)) || across > most
        || down > most)
        return {};
    TBackTileGrid grid;
    grid.Columns = static_cast<int>(DelphiRound(across)) + 1;
    grid.Rows = static_cast<int>(DelphiRound(down)) + 1;
    grid.Repeat = static_cast<std::int64_t>(grid.Columns) * grid.Rows > MaxBackTilePlanes;
    return grid;
}

TqzBackgroundLayer::TqzBackgroundLayer(TqzSlideClass& engine)
    : engine_(engine)
{
}

bool TqzBackgroundLayer::HasPicture() const
{
    // Covers what AddPicturePlane reads without a check of its own: texture 0 and a rectangle for
    // each frame.
    return engine_.Target && engine_.BackgroundLayer && BackTextureCount > 0 && !engine_.BackTextures.empty()
           && engine_.BackTextures[0] != 0 && BackFrameCount > 0
           && static_cast<int>(BackFrameRects.size()) >= BackFrameCount && BackTileWidth > 0
           && BackTileHeight > 0;
}

void TqzBackgroundLayer::ForgetFrames()
{
    BackFrameCount = 0;
    BackDelays.clear();
    BackFrameRects.clear();
    BackTileWidth = 0;
    BackTileHeight = 0;
    // The copy kept for tiling goes with the picture it belongs to, or RepeatTexture would build a
    // texture of the old one.
    keptRows_.clear();
    keptWidth_ = 0;
    keptHeight_ = 0;
}

bool TqzBackgroundLayer::SetBackgroundBitmap(const Bitmap& picture)
{
    ErrorText.clear();
    if (picture.IsEmpty()) {
        ErrorText = QStringLiteral("The background picture is empty.");
        return false;
    }
    const Bitmap colour = ColourPicture(picture);
    const bool alpha = colour.Format() == PixelFormat::pf32bit;
    // A larger picture is cropped to its top-left part, not scaled.
    const int w = std::min(colour.Width(), BackCanvasLimit);
    const int h = std::min(colour.Height(), BackCanvasLimit);
    Bitmap canvas;
    if (colour.Width() == BackCanvasSide(w) && colour.Height() == BackCanvasSide(h)) {
        // A picture that fills its canvas exactly is the canvas.
        canvas = colour;
    } else {
        if (!MakeCanvas(w, h, alpha, 0, canvas)) {
            ErrorText = QStringLiteral("Not enough memory for the background picture.");
            return false;
        }
        CopyPixels(colour, canvas, 0, 0, w, h);
    }
    if (!StoreBackgroundFrames(canvas, w, h, {0}, {QPoint(0, 0)}, 1))
        return false;
    // A small picture is kept for the repeating plane of a tiled background.
    if (static_cast<std::int64_t>(w) * h <= MaxRepeatPicturePixels) {
        // Only after StoreBackgroundFrames, which calls ForgetFrames and would empty these rows.
        // The copy has the picture's own size, without the canvas margin, which would show as gaps
        // in a repeated texture.
        Bitmap small(w, h, alpha ? PixelFormat::pf32bit : PixelFormat::pf24bit);
        CopyPixels(colour, small, 0, 0, w, h);
        if (CopyBitmapRows(small, keptRows_)) {
            keptWidth_ = w;
            keptHeight_ = h;
            keptAlpha_ = alpha;
        }
    }
    return true;
}

bool TqzBackgroundLayer::SetBackgroundFrames(const Bitmap& sheet, int frameWidth, int frameHeight,
                                             const std::vector<std::uint16_t>& delays)
{
    ErrorText.clear();
    if (sheet.IsEmpty() || frameWidth <= 0 || frameHeight <= 0) {
        ErrorText = QStringLiteral("The background sheet or its frame size is empty.");
        return false;
    }
    const Bitmap colour = ColourPicture(sheet);
    const bool alpha = colour.Format() == PixelFormat::pf32bit;
    const int w = std::min(colour.Width(), BackCanvasLimit);
    const int h = std::min(colour.Height(), BackCanvasLimit);
    // Only whole cells: a strip narrower than a frame, or cut off by the
    // canvas limit, holds no frame.
    const int columns = w / frameWidth;
    const int rows = h / frameHeight;
    if (columns <= 0 || rows <= 0) {
        ErrorText = QStringLiteral("The background sheet holds no whole frame.");
        return false;
    }
    Bitmap canvas;
    if (!MakeCanvas(w, h, alpha, 0, canvas)) {
        ErrorText = QStringLiteral("Not enough memory for the background sheet.");
        return false;
    }
    CopyPixels(colour, canvas, 0, 0, w, h);
    const int count = SheetFrameCount(w, h, frameWidth, frameHeight);
    // Frames beyond the given delays keep DefaultSheetDelayMs; delays beyond the last frame are
    // ignored.
    std::vector<std::uint16_t> frameDelays(static_cast<std::size_t>(count), DefaultSheetDelayMs);
    std::copy_n(delays.begin(), std::min(delays.size(), frameDelays.size()), frameDelays.begin());
    std::vector<QPoint> positions;
    positions.reserve(static_cast<std::size_t>(count));
    // Frames are read row by row: with 3 columns of 300 x 200, frame 4 is in column 1 of row 1, at
    // (300, 200).
    for (int i = 0; i < count; ++i)
        positions.emplace_back(i % columns * frameWidth, i / columns * frameHeight);
    return StoreBackgroundFrames(canvas, frameWidth, frameHeight, frameDelays, positions, count);
}

bool TqzBackgroundLayer::SetBackgroundJPEG(JpegImage& jpeg)
{
    Bitmap picture;
    if (!DecodeBackgroundJpeg(jpeg, picture)) {
        ErrorText = QStringLiteral("The background JPEG cannot be decoded.");
        return false;
    }
    return SetBackgroundBitmap(picture);
}

bool TqzBackgroundLayer::SetBackgroundGIF(const TqzGifFrames& gif, TColor backColor)
{
    ErrorText.clear();
    if (gif.FrameCount <= 0 || gif.FrameWidth <= 0 || gif.FrameHeight <= 0) {
        ErrorText = QStringLiteral("The background GIF has no frame.");
        return false;
    }
    Bitmap frame;
    // A single frame needs no grid; as a still picture it can also be tiled by a repeating
    // texture.
    if (gif.FrameCount == 1) {
        if (!gif.CopyFrame(0, frame)) {
            ErrorText = QStringLiteral("The background GIF has no frame.");
            return false;
        }
        return SetBackgroundBitmap(frame);
    }
    const TBackGifGrid grid = BackGifGrid(gif.FrameCount, gif.FrameWidth, gif.FrameHeight);
    if (grid.Columns <= 0) {
        ErrorText = QStringLiteral("The background GIF has too many frames.");
        return false;
    }
    Bitmap canvas;
    // The canvas is 24-bit and filled with the background colour, so cells after the last frame
    // hold that colour too.
    if (!MakeCanvas(grid.Columns * grid.FrameWidth, grid.Rows * grid.FrameHeight, false, backColor, canvas)) {
        ErrorText = QStringLiteral("Not enough memory for the background GIF.");
        return false;
    }
    const bool scaled = grid.FrameWidth != gif.FrameWidth || grid.FrameHeight != gif.FrameHeight;
    std::vector<std::uint16_t> delays;
    std::vector<QPoint> positions;
    for (int i = 0; i < gif.FrameCount; ++i) {
        if (!gif.CopyFrame(i, frame))
            return false;
        // Pixels no frame has covered show the background colour.
        FlattenOnto(frame, backColor);
        Bitmap small;
        // Scaling comes after flattening, so edges blend with the background colour and not with
        // the hidden colour of uncovered pixels.
        if (scaled && !Resample24BitBitmap(frame, small, grid.FrameWidth, grid.FrameHeight)) {
            ErrorText = QStringLiteral("The background GIF's frames cannot be scaled.");
            return false;
        }
        const QPoint at(i % grid.Columns * grid.FrameWidth, i / grid.Columns * grid.FrameHeight);
        CopyPixels(scaled ? small : frame, canvas, at.x(), at.y(), grid.FrameWidth, grid.FrameHeight);
        positions.push_back(at);
        // A frame without a delay gets 100 ms. The clamp keeps longer ones from wrapping in 16
        // bits: 70000 becomes 65535 instead of 4464.
        const int delay = i < static_cast<int>(gif.Delays.size()) ? gif.Delays[static_cast<std::size_t>(i)] : 100;
        delays.push_back(static_cast<std::uint16_t>(std::clamp(delay, 0, 65535)));
    }
    return StoreBackgroundFrames(canvas, grid.FrameWidth, grid.FrameHeight, delays, positions, gif.FrameCount);
}

// The common end of all the setters: turns a finished sheet into texture 0 and the frame data
// SetupBackground uses. A call refused by the checks at the top leaves the previous picture in
// place; after them the old picture is gone even if the new texture fails. Exceptions end as false
// with ErrorText set.
bool TqzBackgroundLayer::StoreBackgroundFrames(Bitmap& sheet, int frameWidth, int frameHeight,
                                               const std::vector<std::uint16_t>& delays,
                                               const std::vector<QPoint>& positions, int count)
{
    try {
        ErrorText.clear();
        if (!engine_.Target || !engine_.BackgroundLayer || engine_.RenderWidth <= 0 || engine_.RenderHeight <= 0) {
            ErrorText = QStringLiteral("The engine is not bound.");
            return false;
        }
        if (sheet.IsEmpty() || frameWidth <= 0 || frameHeight <= 0 || count <= 0
            || static_cast<int>(positions.size()) < count) {
            ErrorText = QStringLiteral("The background frames are empty.");
            return false;
        }
        // Deleting and making textures below needs the target's GL context to be current, so the
        // guard is held to the end.
        GlCurrentGuard guard(*engine_.Target);
        if (!guard) {
            ErrorText = engine_.Target->ErrorText;
            return false;
        }
        Tkd3DScene& layer = *engine_.BackgroundLayer;
        // The previous picture goes first, whatever happens to this one.
        ReleaseBackgroundTextures();
        // Must come before the loop below, which appends to lists it expects to be empty.
        ForgetFrames();

        engine_.SheetWidth = sheet.Width();
        engine_.SheetHeight = sheet.Height();
        // A frame never reaches beyond its canvas.
        frameWidth = std::min(frameWidth, sheet.Width());
        frameHeight = std::min(frameHeight, sheet.Height());
        engine_.BackFrameWidth = frameWidth;
        engine_.BackFrameHeight = frameHeight;
        BackFrameCount = count;
        for (int i = 0; i < count; ++i) {
            const std::size_t k = static_cast<std::size_t>(i);
            BackDelays.push_back(k < delays.size() ? delays[k] : std::uint16_t(0));
            BackFrameRects.push_back(BackFrameRect(positions[k].x(), positions[k].y(), frameWidth, frameHeight,
                                                   sheet.Width(), sheet.Height()));
        }
        const float aspect = static_cast<float>(engine_.RenderWidth) / static_cast<float>(engine_.RenderHeight);
        // Turns pixels into layer units so that a frame shows at its own pixel size: 192 x 108 in
        // a 1920 x 1080 render area becomes 17.78 x 10 units.
        BackTileWidth = static_cast<float>(frameWidth) / static_cast<float>(engine_.RenderWidth) * (aspect * LayerUnits);
        BackTileHeight = static_cast<float>(frameHeight) / static_cast<float>(engine_.RenderHeight) * LayerUnits;

        BackTextureCount = 1;
        if (engine_.BackTextures.empty())
            engine_.BackTextures.push_back(0);
        GLuint texId = 0;
        bool made = false;
        if (IsTextureSide(sheet.Width()) && IsTextureSide(sheet.Height()) && sheet.Width() <= MaxTextureSize
            && sheet.Height() <= MaxTextureSize
            && (sheet.Format() == PixelFormat::pf24bit || sheet.Format() == PixelFormat::pf32bit)) {
            // A sheet the texture takes as it is goes up row by row: no
            // second copy of a canvas of up to 4,096 pixels a side is staged.
            made = layer.MakeTextureFromRows(texId, sheet, sheet.Width(), sheet.Height());
        } else {
            const bool staged = layer.LoadTextureBitmap(sheet);
            made = staged && layer.MakeTexture(texId, false);
            layer.ReleasePixels();
        }
        engine_.BackTextures[0] = made ? texId : 0;
        // Type 5 makes the next SetupBackground tile the picture; another type has to be set after
        // this call. On failure HasPicture is false, so no plane is added.
        engine_.BackType = 5;
        if (!made) {
            ErrorText = QStringLiteral("The background texture cannot be made.");
            BackTextureCount = 0;
            return false;
        }
        layer.BindTexture(texId);
        layer.SetLights(true);
        return true;
    } catch (...) {
        ErrorText = QStringLiteral("The background picture cannot be stored.");
        return false;
    }
}

void TqzBackgroundLayer::DeleteRepeatTexture()
{
    if (engine_.BackTextures.size() > 1) {
        GLuint& id = engine_.BackTextures[1];
        try {
            // The layer deletes the texture when it exists, as the texture was made through it;
            // plain GL is the way only without a layer. A failure is swallowed and the id cleared
            // all the same.
            if (id != 0 && engine_.BackgroundLayer)
                engine_.BackgroundLayer->DeleteTexture(id);
            else if (id != 0 && glIsTexture(id))
                glDeleteTextures(1, &id);
        } catch (...) {
        }
        id = 0;
        engine_.BackTextures.resize(1);
    }
}

void TqzBackgroundLayer::ReleaseBackgroundTextures()
{
    if (!engine_.Target)
        return;
    GlCurrentGuard guard(*engine_.Target);
    if (!guard)
        return;
    DeleteRepeatTexture();
    // Only texture 0 holds frames; the repeating texture went above.
    if (!engine_.BackTextures.empty()) {
        GLuint& id = engine_.BackTextures[0];
        try {
            if (id != 0 && engine_.BackgroundLayer)
                engine_.BackgroundLayer->DeleteTexture(id);
            else if (id != 0 && glIsTexture(id))
                glDeleteTextures(1, &id);
        } catch (...) {
        }
        id = 0;
    }
}

GLuint TqzBackgroundLayer::RepeatTexture()
{
    // Made on first need and reused while GL still knows it.
    if (engine_.BackTextures.size() > 1 && engine_.BackTextures[1] != 0 && glIsTexture(engine_.BackTextures[1]))
        return engine_.BackTextures[1];
    // Rows are kept only for a still picture within MaxRepeatPicturePixels; returning 0 makes
    // SetupBackground fall back to larger tiles.
    if (keptRows_.empty() || keptWidth_ <= 0 || keptHeight_ <= 0 || !engine_.BackgroundLayer)
        return 0;
    Tkd3DScene& layer = *engine_.BackgroundLayer;
    // Through the layer's staging buffer so that the layer owns the texture.
    layer.Pixels = keptRows_;
    layer.BytesPerPixel = keptAlpha_ ? 4 : 3;
    layer.PixelWidth = keptWidth_;
    layer.PixelHeight = keptHeight_;
    GLuint texId = 0;
    const bool made = layer.MakeTexture(texId, false);
    layer.ReleasePixels();
    if (!made)
        return 0;
    // Every period of the texture is one tile.
    glBindTexture(GL_TEXTURE_2D, texId);
    // Coordinates beyond 1 start the picture again; the single tiled plane in SetupBackground
    // counts on it with a rectangle of Columns by Rows.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    engine_.BackTextures.resize(2);
    engine_.BackTextures[1] = texId;
    return texId;
}

// Needs HasPicture to be true. The texture and frame data are copied into the plane, so a picture
// stored later shows only after SetupBackground has run again.
Tqz3DRect* TqzBackgroundLayer::AddPicturePlane(float x, float y, float w, float h)
{
    auto* plane = new Tqz3DRect(engine_.BackgroundLayer.get());
    plane->SetColor(1, 1, 1, 1);
    plane->SetWidth(w);
    plane->SetHeight(h);
    plane->X = x;
    plane->Y = y;
    plane->Z = 0;
    plane->Lit = false;
    plane->Textured = true;
    const GLuint texId = engine_.BackTextures[0];
    plane->TextureId = texId;
    plane->SetFrameCount(BackFrameCount);
    for (int i = 0; i < BackFrameCount; ++i) {
        const std::size_t k = static_cast<std::size_t>(i);
        plane->FrameDelays[k] = BackDelays[k];
        plane->FrameTextures[k] = texId;
        plane->FrameRects[k] = BackFrameRects[k];
    }
    plane->TexRect = BackFrameRects[0];
    plane->BaseTexRect = BackFrameRects[0];
    plane->CurFrame = 0;
    plane->FrameStartMs = engine_.Clock().GetPlayMs();
    plane->Visible = true;
    engine_.BackPlanes.push_back(plane);
    return plane;
}

// Rebuilds the planes from BackType: 0 empties the layer, 1 and 2 paint the corner colours, 3
// shows the picture at its own size in the centre, 4 stretches it over the view, 5 tiles it. It
// must run after a picture or the render size changes, as plane sizes are worked out here once.
void TqzBackgroundLayer::SetupBackground()
{
    try {
        if (!engine_.Target)
            return;
        GlCurrentGuard guard(*engine_.Target);
        if (!guard)
            return;
        // Emptied before the layer is cleared, so the list does not name planes of an earlier
        // setup.
        engine_.BackPlanes.clear();
        BackPlaneCount = 0;
        if (engine_.BackType == 0) {
            if (engine_.BackgroundLayer) {
                try {
                    engine_.BackgroundLayer->Clear();
                } catch (...) {
                }
            }
            return;
        }
        if (!engine_.BackgroundLayer)
            engine_.BackgroundLayer = std::make_unique<Tkd3DScene>(engine_.Target, &engine_.Clock());
        Tkd3DScene& layer = *engine_.BackgroundLayer;
        layer.X = 0;
        layer.Y = 0;
        layer.Z = BackgroundLayerDepth;
        layer.Alpha = 1;
        // Hidden while it is rebuilt; each way out from here on, the catch included, shows it
        // again.
        layer.Visible = false;
        try {
            layer.Clear();
        } catch (...) {
        }
        if (engine_.RenderWidth <= 0 || engine_.RenderHeight <= 0) {
            layer.Visible = true;
            return;
        }
        const float viewWidth = LayerUnits * static_cast<float>(engine_.RenderWidth)
                                / static_cast<float>(engine_.RenderHeight);
        switch (engine_.BackType) {
        case 1:
        case 2: {
            auto* plane = new Tqz3DRect(&layer);
            plane->CornerColors = engine_.BackCorners;
            plane->SetWidth(viewWidth);
            plane->SetHeight(LayerUnits);
            plane->Z = 0;
            plane->Lit = false;
            plane->Textured = false;
            plane->Visible = true;
            engine_.BackPlanes.push_back(plane);
            break;
        }
        case 3:
            if (HasPicture())
                AddPicturePlane(0, 0, BackTileWidth, BackTileHeight);
            break;
        case 4:
            if (HasPicture())
                AddPicturePlane(0, 0, viewWidth, LayerUnits);
            break;
        case 5: {
            if (!HasPicture())
                break;
            float tileWidth = BackTileWidth;
            float tileHeight = BackTileHeight;
            TBackTileGrid grid = BackTileGrid(engine_.RenderWidth, engine_.RenderHeight, tileWidth, tileHeight);
            if (grid.Columns <= 0)
                break;
            // A repeating texture holds one picture, so an animation cannot use it.
            if (grid.Repeat && BackFrameCount == 1) {
                const GLuint repeatTex = RepeatTexture();
                if (repeatTex != 0) {
                    // One plane over the whole grid; the texture repeats once a tile.
                    const float w = tileWidth * static_cast<float>(grid.Columns);
                    const float h = tileHeight * static_cast<float>(grid.Rows);
                    // Shifted so that its top-left corner meets the view's: a view 100 wide and w
                    // 220 give x = -50 + 110 = 60.
                    Tqz3DRect* plane = AddPicturePlane(-viewWidth / 2 + w / 2, LayerUnits / 2 - h / 2, w, h);
                    const TTexRect whole{0, static_cast<float>(grid.Rows), static_cast<float>(grid.Columns), 0};
                    plane->TextureId = repeatTex;
                    // StepFrame copies the frame entries over TextureId and TexRect on each draw,
                    // so the repeating texture and its rectangle must be in both places.
                    plane->FrameTextures[0] = repeatTex;
                    plane->FrameRects[0] = whole;
                    plane->TexRect = whole;
                    plane->BaseTexRect = whole;
                    break;
                }
            }
            if (grid.Repeat) {
                // An animation (or a picture without its repeating texture):
                // larger tiles, so that the grid stays within the limit.
                const double factor = std::sqrt(static_cast<double>(grid.Columns) * grid.Rows / MaxBackTilePlanes);
                // The grid shrinks with the square of the growth: nine times the limit gives a
                // root of 3, and tiles three times as wide and high cut the count to about a
                // ninth.
                const float grow = static_cast<float>(std::ceil(factor));
                tileWidth *= grow;
                tileHeight *= grow;
                grid = BackTileGrid(engine_.RenderWidth, engine_.RenderHeight, tileWidth, tileHeight);
                // The tile added to each side can still leave the grid over the limit; then no
                // tile is made.
                if (grid.Columns <= 0 || static_cast<std::int64_t>(grid.Columns) * grid.Rows > MaxBackTilePlanes)
                    break;
            }
            Tqz3DRect* first = nullptr;
            for (int c = 0; c < grid.Columns; ++c) {
                for (int r = 0; r < grid.Rows; ++r) {
                    // Tiles run from the top-left corner of the view to the right and down; the
                    // spare part of the grid lies beyond the right and bottom edges.
                    const float x = -viewWidth / 2 + tileWidth / 2 + static_cast<float>(c) * tileWidth;
                    const float y = LayerUnits / 2 - tileHeight / 2 - static_cast<float>(r) * tileHeight;
                    Tqz3DRect* tile = AddPicturePlane(x, y, tileWidth, tileHeight);
                    // All tiles animate in step.
                    if (first)
                        tile->FrameStartMs = first->FrameStartMs;
                    else
                        first = tile;
                }
            }
            break;
        }
        default:
            break;
        }
        BackPlaneCount = static_cast<int>(engine_.BackPlanes.size());
        layer.Visible = true;
    } catch (...) {
        // Planes added before the failure stay, counted and visible.
        if (engine_.BackgroundLayer)
            engine_.BackgroundLayer->Visible = true;
        BackPlaneCount = static_cast<int>(engine_.BackPlanes.size());
    }
}
