// The background layer on a 160 x 120 offscreen target with a frozen clock:
// canvas, sheet and tile layouts; the six kinds of background probed in the
// frame; tiny and missing pictures; textures given back when replaced.
#include "gl/BackgroundLayer.h"
#include "gl/EglOffscreenTarget.h"
#include "media/GifFrames.h"
#include "tests/TestSupport.h"
#include "gl/qzSlideClass.h"

#include "tests/media/MediaTestPictures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

namespace {

constexpr int FrameW = 160;
constexpr int FrameH = 120;

const Bgr RedPx{0, 0, 255}, GreenPx{0, 255, 0}, BluePx{255, 0, 0}, WhitePx{255, 255, 255}, GreyPx{128, 128, 128};

::testing::AssertionResult Probe(const Bitmap& frame, int x, int y, Bgr c, int tolerance = 12)
{
    // The stride comes from the frame itself, so the same probe reads 24-bit and 32-bit bitmaps.
    // Rows count from the top of the picture.
    const std::uint8_t* p = frame.ScanLine(y) + x * frame.BytesPerPixel();
    // Only blue, green and red are compared; a fourth byte would be ignored. The tolerance leaves
    // room for rounding and texture filtering.
    if (std::abs(p[0] - c.b) <= tolerance && std::abs(p[1] - c.g) <= tolerance && std::abs(p[2] - c.r) <= tolerance)
        return ::testing::AssertionSuccess();
    // The casts to int matter: an unsigned byte sent to the stream would print as a character, not
    // as a number.
    return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is BGR(" << int(p[0]) << ", "
                                         << int(p[1]) << ", " << int(p[2]) << ")";
}

// Nothing is clipped, so the rectangle must lie inside the bitmap. In a 32-bit bitmap the alpha
// byte would keep its old value.
void FillRect(Bitmap& b, int x0, int y0, int w, int h, Bgr c)
{
    for (int y = y0; y < y0 + h; ++y) {
        std::uint8_t* row = b.ScanLine(y);
        for (int x = x0; x < x0 + w; ++x) {
            row[x * b.BytesPerPixel()] = static_cast<std::uint8_t>(c.b);
            row[x * b.BytesPerPixel() + 1] = static_cast<std::uint8_t>(c.g);
            row[x * b.BytesPerPixel() + 2] = static_cast<std::uint8_t>(c.r);
        }
    }
}

// Red, green / blue, white quadrants.
Bitmap Quadrants(int side)
{
    Bitmap b(side, side, PixelFormat::pf24bit);
    // With an odd side the extra row and column go to the lower and right quadrants; with 40 each
    // quadrant is 20 x 20.
    const int h = side / 2;
    FillRect(b, 0, 0, h, h, RedPx);
    FillRect(b, h, 0, side - h, h, GreenPx);
    FillRect(b, 0, h, h, side - h, BluePx);
    FillRect(b, h, h, side - h, side - h, WhitePx);
    return b;
}

// Fixture that joins an offscreen target, a clock moved by hand and the engine under test. A test
// stores a picture through the engine, calls Setup to choose the type and build the planes, then
// probes what Render returns.
class BackgroundLayerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(target.IsValid()) << target.ErrorText.toStdString();
        // Time now moves only by clock.Step, so which animation frame is on show does not depend
        // on how fast the test runs.
        clock.Freeze(1000);
        ASSERT_TRUE(engine.InitRender(target)) << engine.ErrorText.toStdString();
        // Half intensity comes back as 127 or 128, which GreyPx matches within the tolerance.
        engine.ClearColor = {0.5f, 0.5f, 0.5f};  // grey shows where no plane is
    }

    Bitmap Render()
    {
        Bitmap frame;
        // The pixels are read inside the callback, while the engine is still in its own frame; the
        // bitmap is then handed to the probes.
        engine.RenderFrame([&] { EXPECT_TRUE(target.ReadFrameBGR(frame)); });
        return frame;
    }

    void Setup(int type)
    {
        // The type must be stored before SetupBackground runs, because the planes are built for
        // the type in force at that call.
        engine.BackType = type;
        engine.SetupBackground();
    }

    // The order of these members counts. The engine takes the clock's address and the layer
    // reference is taken from the engine, so each must follow what it uses; destruction runs
    // backwards, so the target outlives the engine.
    EglOffscreenTarget target{FrameW, FrameH};
    TqzPlayClock clock;
    TqzSlideClass engine{&clock};
    // The engine's own: its operations are called through the engine.
    TqzBackgroundLayer& layer = engine.Background();
};

} // namespace

TEST(BackgroundLayout, CanvasSides)
{
    // A side is rounded up to a power of two between 64 and 4096: 65 gives 128, while 9000 stops
    // at 4096 and so leaves part of the picture out.
    for (auto [side, canvas] : {std::pair{1, 64}, {64, 64}, {65, 128}, {100, 128}, {2048, 2048}, {2049, 4096},
                                {9000, 4096}})
        EXPECT_EQ(BackCanvasSide(side), canvas) << side;
}

TEST(BackgroundLayout, GifGridsKeepEveryFrameWithinTheTextureLimit)
{
    struct Case {
        int count, w, h, columns, rows;
    };
    // The usual layouts where they fit.
    for (Case c : {Case{12, 50, 40, 2, 6}, {10, 50, 40, 2, 5}, {8, 50, 40, 2, 4}, {9, 50, 40, 3, 3},
                   {14, 50, 40, 7, 2}, {7, 50, 40, 7, 1}}) {
        // These frame counts fit at full size, so the exact grid is fixed and the frame width must
        // come back unchanged.
        const TBackGifGrid g = BackGifGrid(c.count, c.w, c.h);
        EXPECT_EQ(g.Columns, c.columns) << c.count;
        EXPECT_EQ(g.Rows, c.rows) << c.count;
        EXPECT_EQ(g.FrameWidth, c.w);
    }
    // One long row would be cut: a grid that fits instead, or smaller frames.
    for (Case c : {Case{7, 1000, 100, 0, 0}, {97, 100, 100, 0, 0}, {300, 400, 300, 0, 0}, {5000, 1, 1, 0, 0}}) {
        // The zero columns and rows in these cases are placeholders that no check reads; the grid
        // is judged by its limits alone. Seven frames of 1000 pixels, for instance, would make a
        // row of 7000 against a limit of 4096.
        const TBackGifGrid g = BackGifGrid(c.count, c.w, c.h);
        ASSERT_GT(g.Columns, 0) << c.count;
        EXPECT_GE(g.Columns * g.Rows, c.count);
        EXPECT_LE(g.Columns * g.FrameWidth, BackCanvasLimit) << c.count;
        EXPECT_LE(g.Rows * g.FrameHeight, BackCanvasLimit) << c.count;
        // Together with the check that all frames fit, this fixes the number of rows. For 97
        // frames in 10 columns, nine rows hold only 90, so ten are needed and an eleventh would
        // fail.
        EXPECT_LT((g.Rows - 1) * g.Columns, c.count) << "no empty row";
    }
    EXPECT_EQ(BackGifGrid(97, 100, 100).Columns, 10);
    // At full size 4096 holds 10 columns of 400 and 13 rows of 300, which is 130 places for 300
    // frames, so the frames have to shrink.
    EXPECT_EQ(BackGifGrid(300, 400, 300).FrameWidth < 400, true);
    // Zero columns is the answer for input that has no grid, here no frames at all or frames
    // without width. Callers can test for it before dividing by the columns.
    EXPECT_EQ(BackGifGrid(0, 10, 10).Columns, 0);
    EXPECT_EQ(BackGifGrid(5, 0, 10).Columns, 0);
}

TEST(BackgroundLayout, TileGrids)
{
    // Tile sizes are relative to a view height of 100, so 100 / 6 is 100 pixels at a height of
    // 600. Eight by six such tiles fill the view; the grid has twice that plus one each way, 17 by
    // 13.
    const TBackTileGrid g = BackTileGrid(800, 600, 100.0f / 6, 100.0f / 6);
    EXPECT_EQ(g.Columns, 17);
    EXPECT_EQ(g.Rows, 13);
    EXPECT_FALSE(g.Repeat);
    // A one-pixel tile on a large view would need millions of planes.
    EXPECT_TRUE(BackTileGrid(1920, 1080, 100.0f / 1080, 100.0f / 1080).Repeat);
    // NaN needs its own case because it fails every ordered comparison, so a check for "zero or
    // less" would let it through. With 1e-30 the quotient is far beyond the range of int.
    for (float bad : {0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN(), 1e-30f})
        EXPECT_EQ(BackTileGrid(800, 600, bad, bad).Columns, 0) << bad;
    EXPECT_EQ(BackTileGrid(0, 600, 10, 10).Columns, 0);
}

TEST(BackgroundLayout, FrameRectanglesAreInsetByOnePixel)
{
    // The frame covers columns 100 to 199 of a 512 x 256 sheet. One pixel less on each side leaves
    // 101 to 199 as edges, so linear filtering does not pull in the neighbouring frame's colour.
    const TTexRect r = BackFrameRect(100, 0, 100, 100, 512, 256);
    EXPECT_FLOAT_EQ(r.Left, 101.0f / 512);
    EXPECT_FLOAT_EQ(r.Right, 199.0f / 512);
    // Picture rows count downwards but texture coordinates count upwards, hence the subtraction
    // from 1: Top is the larger value and Bottom the smaller.
    EXPECT_FLOAT_EQ(r.Top, 1 - 1.0f / 256);
    EXPECT_FLOAT_EQ(r.Bottom, 1 - 99.0f / 256);
}

TEST_F(BackgroundLayerTest, ColourAndGradients)
{
    Setup(0);
    EXPECT_TRUE(engine.BackPlanes.empty());
    EXPECT_TRUE(Probe(Render(), 80, 60, GreyPx));

    // The corners run anticlockwise from the bottom left. In the frame bitmap row 0 is the top, so
    // the bottom corners are probed at y = 118.
    engine.BackCorners = {TRgba{1, 0, 0, 1}, TRgba{0, 1, 0, 1}, TRgba{0, 0, 1, 1}, TRgba{1, 1, 1, 1}};
    for (int type : {1, 2}) {
        Setup(type);
        // An ASSERT rather than an EXPECT, since the checks after the loop index the first plane.
        ASSERT_EQ(engine.BackPlanes.size(), 1u);
        const Bitmap frame = Render();
        EXPECT_TRUE(Probe(frame, 1, 118, RedPx, 16)) << type;     // bottom-left
        EXPECT_TRUE(Probe(frame, 158, 118, GreenPx, 16)) << type; // bottom-right
        EXPECT_TRUE(Probe(frame, 158, 1, BluePx, 16)) << type;    // top-right
        EXPECT_TRUE(Probe(frame, 1, 1, WhitePx, 16)) << type;     // top-left
    }
    // Type 2 drifts the plane's colours, never the stored corners.
    engine.BackDriftRates.fill(0.01f);
    Render();
    // The loop ended on type 2, so that type is still active here. Corner 2 started as pure blue:
    // its stored blue must stay 1, while the plane's copy must have gained some red after a single
    // frame.
    EXPECT_FLOAT_EQ(engine.BackCorners[2].B, 1.0f);
    EXPECT_NE(engine.BackPlanes[0]->CornerColors[2].R, 0.0f);
}

TEST_F(BackgroundLayerTest, PicturesCentredStretchedAndTiled)
{
    ASSERT_TRUE(engine.SetBackgroundBitmap(Quadrants(40))) << layer.ErrorText.toStdString();
    // Storing a picture also selects the tiled type, so a test that wants another type must call
    // Setup afterwards. The 40-pixel picture sits on a canvas of 64.
    EXPECT_EQ(engine.BackType, 5);
    EXPECT_EQ(engine.SheetWidth, 64);
    struct Spot {
        int x, y;
        Bgr c;
    };
    struct Case {
        int type;
        std::size_t planes;
        std::vector<Spot> probes;
    };
    // Type 3 keeps the picture's own size, so 40 x 40 covers x 60 to 99 and y 40 to 79 and grey
    // remains around it. Type 4 stretches each quadrant to 80 x 60. In type 5 the spot (150, 110)
    // lies 30 pixels into its tile both ways, which is the white quadrant.
    const std::vector<Case> cases{
        {3, 1, {{70, 50, RedPx}, {90, 50, GreenPx}, {70, 70, BluePx}, {90, 70, WhitePx}, {10, 10, GreyPx}}},
        {4, 1, {{40, 30, RedPx}, {120, 30, GreenPx}, {40, 90, BluePx}, {120, 90, WhitePx}}},
        // Tiles from the top-left corner: 40 pixels a tile.
        {5, 0, {{10, 10, RedPx}, {30, 10, GreenPx}, {50, 10, RedPx}, {10, 50, RedPx}, {150, 110, WhitePx}}},
    };
    for (const Case& c : cases) {
        Setup(c.type);
        // A plane count of 0 in the table means that no fixed number is expected; the planes built
        // must then agree with the layer's own count.
        if (c.planes)
            EXPECT_EQ(engine.BackPlanes.size(), c.planes);
        else
            EXPECT_EQ(static_cast<int>(engine.BackPlanes.size()), layer.BackPlaneCount);
        const Bitmap frame = Render();
        for (const Spot& p : c.probes)
            EXPECT_TRUE(Probe(frame, p.x, p.y, p.c)) << "type " << c.type;
    }
}

TEST_F(BackgroundLayerTest, SpriteSheetStepsThroughItsFrames)
{
    // 300 x 200 with 100 x 100 frames: six frames, the strip beyond is ignored.
    Bitmap sheet(330, 200, PixelFormat::pf24bit);
    const Bgr colours[] = {RedPx, GreenPx, BluePx, WhitePx, RedPx, GreenPx};
    for (int i = 0; i < 6; ++i)
        FillRect(sheet, i % 3 * 100, i / 3 * 100, 100, 100, colours[i]);
    // The strip is 30 pixels wide, less than a frame, so 330 / 100 still gives three columns.
    FillRect(sheet, 300, 0, 30, 200, BluePx);
    ASSERT_TRUE(engine.SetBackgroundFrames(sheet, 100, 100, {100, 100}));
    EXPECT_EQ(layer.BackFrameCount, 6);
    EXPECT_EQ(layer.BackDelays[5], DefaultSheetDelayMs);  // fewer delays than frames
    Setup(4);
    EXPECT_TRUE(Probe(Render(), 80, 60, RedPx));
    // A step of 150 ms is longer than one delay of 100 ms and shorter than two, so the picture
    // moves on by exactly one frame.
    clock.Step(150);
    EXPECT_TRUE(Probe(Render(), 80, 60, GreenPx));
    clock.Step(150);
    EXPECT_TRUE(Probe(Render(), 80, 60, BluePx));

    // A frame without width and a frame wider than the 330-pixel sheet are both refused, as
    // neither yields a single whole frame.
    EXPECT_FALSE(engine.SetBackgroundFrames(sheet, 0, 100, {}));
    EXPECT_FALSE(engine.SetBackgroundFrames(sheet, 400, 100, {}));
}

TEST_F(BackgroundLayerTest, AnimatedGifOnItsBackgroundColour)
{
    const QString dir = MakeTestDir("backgif");
    // Frame 0 red; frame 1 green in the left half only, transparent elsewhere
    // after a background disposal; delays 100 and 200 ms.
    std::vector<TestGifFrame> frames{GifFrame(0, 0, 8, 8, 0, DISPOSE_BACKGROUND, 3, 10),
                                     GifFrame(0, 0, 4, 8, 1, DISPOSE_DO_NOT, 3, 20)};
    ASSERT_TRUE(WriteTestGif(dir + "/a.gif", 8, 8, frames));
    TqzGifFrames gif;
    ASSERT_TRUE(gif.LoadFromFile(dir + "/a.gif")) << gif.ErrorText.toStdString();
    // The colour given here fills whatever the GIF leaves transparent. Blue occurs in neither
    // frame, so the probe can tell it from a leftover of frame 0.
    ASSERT_TRUE(engine.SetBackgroundGIF(gif, RgbColor(0, 0, 255)));
    EXPECT_EQ(layer.BackFrameCount, 2);
    // GIF files store delays in hundredths of a second, so the 20 written above reads back as 200
    // ms.
    EXPECT_EQ(layer.BackDelays[1], 200);
    Setup(4);
    EXPECT_TRUE(Probe(Render(), 80, 60, RedPx));
    clock.Step(120);
    const Bitmap second = Render();
    // Stretched over the view, the GIF's left half ends at x = 80, so one probe lies in the green
    // part and the other in the part frame 1 does not paint.
    EXPECT_TRUE(Probe(second, 40, 60, GreenPx));
    EXPECT_TRUE(Probe(second, 120, 60, BluePx));  // the background colour

    // A GIF whose usual single row would be cut at the texture limit.
    std::vector<TestGifFrame> wide;
    for (int i = 0; i < 7; ++i)
        wide.push_back(GifFrame(0, 0, 1000, 4, static_cast<std::uint8_t>(i % 2)));
    ASSERT_TRUE(WriteTestGif(dir + "/wide.gif", 1000, 4, wide));
    ASSERT_TRUE(gif.LoadFromFile(dir + "/wide.gif"));
    ASSERT_TRUE(engine.SetBackgroundGIF(gif, 0));
    EXPECT_EQ(layer.BackFrameCount, 7);
    // Every frame must keep some width and stay inside the texture; coordinates beyond 0 to 1
    // would point at pixels cut off at the limit.
    for (const TTexRect& r : layer.BackFrameRects) {
        EXPECT_GT(r.Right, r.Left);
        EXPECT_LE(r.Right, 1.0f);
        EXPECT_GE(r.Bottom, 0.0f);
    }
}

TEST_F(BackgroundLayerTest, TinyTiledPicturesStayFewPlanes)
{
    Bitmap dot(1, 1, PixelFormat::pf24bit);
    FillRect(dot, 0, 0, 1, 1, GreenPx);
    ASSERT_TRUE(engine.SetBackgroundBitmap(dot));
    Setup(5);
    // One plane for each one-pixel tile would mean 160 x 120 = 19200 planes on this view.
    EXPECT_EQ(engine.BackPlanes.size(), 1u);  // one plane, its texture repeating
    Bitmap frame = Render();
    for (auto [x, y] : {std::pair{0, 0}, {80, 60}, {159, 119}})
        EXPECT_TRUE(Probe(frame, x, y, GreenPx)) << x << "," << y;

    // A tiny animation: larger tiles, still within the limit, still covering.
    Bitmap sheet(2, 1, PixelFormat::pf24bit);
    FillRect(sheet, 0, 0, 2, 1, RedPx);
    // Repeating the texture is no way out for an animation: it would repeat both frames of the
    // sheet side by side, not the current one.
    ASSERT_TRUE(engine.SetBackgroundFrames(sheet, 1, 1, {50, 50}));
    Setup(5);
    EXPECT_GT(engine.BackPlanes.size(), 0u);
    EXPECT_LE(engine.BackPlanes.size(), static_cast<std::size_t>(MaxBackTilePlanes));
    frame = Render();
    EXPECT_TRUE(Probe(frame, 80, 60, RedPx, 40));
    EXPECT_TRUE(Probe(frame, 150, 110, RedPx, 40));
}

TEST_F(BackgroundLayerTest, MissingPictureShowsOnlyTheClearColour)
{
    for (int type : {3, 4, 5}) {
        Setup(type);
        EXPECT_TRUE(engine.BackPlanes.empty()) << type;
        EXPECT_TRUE(Probe(Render(), 80, 60, GreyPx)) << type;
    }
    EXPECT_FALSE(engine.SetBackgroundBitmap(Bitmap()));
    // Stored, then released: nothing is drawn from a deleted texture.
    ASSERT_TRUE(engine.SetBackgroundBitmap(Quadrants(40)));
    // Setup after the release must find no picture and build no plane, although a picture had been
    // stored successfully.
    engine.ReleaseBackgroundTextures();
    Setup(4);
    EXPECT_TRUE(engine.BackPlanes.empty());
}

TEST_F(BackgroundLayerTest, ReplacedPicturesGiveTheirTexturesBack)
{
    Bitmap dot(1, 1, PixelFormat::pf24bit);
    ASSERT_TRUE(engine.SetBackgroundBitmap(dot));
    Setup(5);  // makes the repeating texture too
    ASSERT_EQ(engine.BackTextures.size(), 2u);
    // The names are kept because the entries of BackTextures change when the next picture is
    // stored.
    const GLuint first = engine.BackTextures[0];
    const GLuint repeat = engine.BackTextures[1];
    ASSERT_TRUE(engine.SetBackgroundBitmap(Quadrants(40)));
    const GLuint second = engine.BackTextures[0];
    EXPECT_NE(second, first);
    const auto& owned = engine.BackgroundLayer->TexIds();
    EXPECT_EQ(std::count(owned.begin(), owned.end(), first), 0);
    EXPECT_EQ(std::count(owned.begin(), owned.end(), repeat), 0);
    {
        // glIsTexture answers only for a current context. The inner scope gives the context back
        // before the engine is called again.
        GlCurrentGuard guard(target);
        EXPECT_FALSE(glIsTexture(first));
        EXPECT_FALSE(glIsTexture(repeat));
        EXPECT_TRUE(glIsTexture(second));
    }
    engine.ReleaseBackgroundTextures();
    // The entry is cleared as well as the texture deleted, so the old name cannot be bound later.
    EXPECT_EQ(engine.BackTextures[0], 0u);
    GlCurrentGuard guard(target);
    EXPECT_FALSE(glIsTexture(second));
}

// Whatever way a picture or sheet reaches the background texture (shared
// when it fills its canvas, copied onto a larger canvas, uploaded row by row
// or staged whole), the texture holds what the plain way gives: a canvas of
// the layer's sides, zero bytes, the picture's colour bytes (and alpha at 32
// bits) at its top left, cut at the canvas limit.
TEST_F(BackgroundLayerTest, TheTextureHoldsThePictureOnItsCanvasWhateverItsLayout)
{
    struct Case {
        const char* Name;
        int W, H;
        PixelFormat Format;
        int FrameW;   // 0: one picture, else a sheet of square frames
    };
    const Case cases[] = {
        {"24-bit filling its canvas", 128, 64, PixelFormat::pf24bit, 0},
        {"24-bit on a larger canvas", 100, 30, PixelFormat::pf24bit, 0},
        {"32-bit filling its canvas", 64, 256, PixelFormat::pf32bit, 0},
        {"32-bit on a larger canvas", 70, 65, PixelFormat::pf32bit, 0},
        {"8-bit grey filling its canvas", 64, 64, PixelFormat::pf8bit, 0},
        {"cut at the canvas limit", BackCanvasLimit + 37, 64, PixelFormat::pf24bit, 0},
        {"sheet filling its canvas", 256, 128, PixelFormat::pf24bit, 64},
        {"sheet on a larger canvas", 150, 100, PixelFormat::pf32bit, 50},
    };
    // A fixed start makes the bytes the same on each run, and carrying it on through the cases
    // gives each picture different content, so a texture left from the case before would not
    // match.
    std::uint32_t seed = 12345;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Bitmap picture(c.W, c.H, c.Format);
        for (int y = 0; y < c.H; ++y) {
            std::uint8_t* row = picture.ScanLine(y);
            for (int x = 0; x < c.W * picture.BytesPerPixel(); ++x) {
                // Unsigned arithmetic wraps by definition. The top byte is taken because the low
                // bits of such a generator repeat after short periods.
                seed = seed * 1664525u + 1013904223u;
                row[x] = static_cast<std::uint8_t>(seed >> 24);
            }
        }
        ASSERT_TRUE(c.FrameW == 0 ? engine.SetBackgroundBitmap(picture)
                                  : engine.SetBackgroundFrames(picture, c.FrameW, c.FrameW, {100}))
            << layer.ErrorText.toStdString();
        const bool alpha = c.Format == PixelFormat::pf32bit;
        // Eight-bit pictures are expected as three colour bytes, like 24-bit ones; only 32-bit
        // pictures keep alpha.
        const int bytes = alpha ? 4 : 3;
        // Only the width is cut here, since every height in the table is below the limit.
        const int shownW = std::min(c.W, BackCanvasLimit);
        const int canvasW = BackCanvasSide(shownW), canvasH = BackCanvasSide(c.H);
        ASSERT_EQ(engine.SheetWidth, canvasW);
        ASSERT_EQ(engine.SheetHeight, canvasH);
        // The plain way: rows bottom first, as the texture holds them.
        std::vector<std::uint8_t> expected(static_cast<std::size_t>(canvasW) * canvasH * bytes, 0);
        for (int y = 0; y < c.H; ++y) {
            // Picture row 0 goes to the last texture row. For 100 x 30 on a 128 x 64 canvas, rows
            // 0 to 29 land in texture rows 63 down to 34, and rows 0 to 33 stay zero.
            std::uint8_t* out = expected.data() + static_cast<std::size_t>(canvasH - 1 - y) * canvasW * bytes;
            for (int x = 0; x < shownW; ++x) {
                if (c.Format == PixelFormat::pf8bit) {
                    const QRgb grey = picture.Palette()[picture.ScanLine(y)[x]];
                    out[x * 3] = static_cast<std::uint8_t>(qBlue(grey));
                    out[x * 3 + 1] = static_cast<std::uint8_t>(qGreen(grey));
                    out[x * 3 + 2] = static_cast<std::uint8_t>(qRed(grey));
                } else {
                    std::memcpy(out + x * bytes, picture.ScanLine(y) + x * bytes, static_cast<std::size_t>(bytes));
                }
            }
        }
        GlCurrentGuard guard(target);
        ASSERT_TRUE(guard.IsCurrent());
        // The filler is not zero, so a read that wrote nothing could not pass for the empty part
        // of the canvas.
        std::vector<std::uint8_t> held(expected.size(), 0xA5);
        glBindTexture(GL_TEXTURE_2D, engine.BackTextures[0]);
        // With an alignment of 1 the rows come back without padding, laid out like the expected
        // bytes.
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glGetTexImage(GL_TEXTURE_2D, 0, alpha ? GL_BGRA : GL_BGR, GL_UNSIGNED_BYTE, held.data());
        EXPECT_TRUE(held == expected);
    }
}
