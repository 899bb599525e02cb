/*
 * Checks a layered image document by setting its public fields, calling its methods and comparing
 * the resulting bytes with values worked out here. NewImage creates the document with layer 0,
 * AddLayer fills the following slots, and ReDraw composes the layers into ShowBmp, so a test that
 * edits layer fields directly redraws before it reads ShowBmp. Colour bytes run blue, green, red,
 * and At returns pixels in that order with alpha last. The blend kernels are first compared with
 * rules restated in long double arithmetic, and the compositor is then compared with the one-alpha
 * kernel, so a kernel failure usually explains a compositor failure too. Component tests create
 * their own instances and share no document state.
 */
#include "imaging/ImageRoutines.h"
#include "imaging/kdImageVcl.h"

#include "platform/Bitmap.h"
#include "platform/DelphiMath.h"
#include "tests/TestSupport.h"
#include "tests/imaging/PixelProbes.h"

#include <QPainter>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

namespace {

using Img = std::unique_ptr<TkdImageVcl>;
Img NewComponent() { return std::make_unique<TkdImageVcl>(); }

// Fills a bitmap with one colour. An 8-bit bitmap takes its value from r alone, and a is stored
// only when pixels are four bytes wide, so g, b and a are ignored where the format has no room for
// them.
Bitmap Solid(int w, int h, PixelFormat f, int r, int g, int b, int a = 255)
{
    Bitmap bmp(w, h, f);
    for (int y = 0; y < h; ++y) {
        std::uint8_t* p = bmp.ScanLine(y);
        for (int x = 0; x < w; ++x) {
            if (f == PixelFormat::pf8bit) {
                p[x] = static_cast<std::uint8_t>(r);
                continue;
            }
            // Every format other than 8-bit and 24-bit is written as four bytes per pixel, so
            // passing a 16-bit format here would write the wrong layout.
            const int bpp = f == PixelFormat::pf24bit ? 3 : 4;
            p[x * bpp] = static_cast<std::uint8_t>(b);
            p[x * bpp + 1] = static_cast<std::uint8_t>(g);
            p[x * bpp + 2] = static_cast<std::uint8_t>(r);
            if (bpp == 4)
                p[x * bpp + 3] = static_cast<std::uint8_t>(a);
        }
    }
    return bmp;
}

// Packs one value into the three low bytes, so 200 becomes 0x00C8C8C8 and the result is the same
// whichever channel is read first. v has to stay within 0 to 255, or its upper bits spill into the
// next channel.
std::uint32_t Grey(int v) { return static_cast<std::uint32_t>(v | (v << 8) | (v << 16)); }

// ---------------------------------------------------------------------------
// Byte layouts.

TEST(LayerRecords, ColourOverlayAndPatternBlocksHoldTheirBytesWhereFilesHaveThem)
{
    TColorOverlayRcd overlay{};
    overlay.BlendMode = 9;
    overlay.Color = 0x00332211;
    overlay.Opacity = 75;
    // Color occupies bytes 4 to 7 with its low byte first, so 0x00332211 reads 11 22 33 00, and
    // Opacity starts at byte 8. Comparing all 16 bytes also catches a field that moves or changes
    // width.
    const std::uint8_t expected[16] = {9, 0, 0, 0, 0x11, 0x22, 0x33, 0, 75, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(std::memcmp(&overlay, expected, 16), 0);

    TPatternStyleRcd pattern{};
    pattern.BlendMode = 3;
    pattern.Opacity = 50;
    pattern.StreamSize = 0x01020304;
    // BlendMode and Opacity are single adjacent bytes here, unlike in the overlay record, and
    // StreamSize starts at byte 4, so bytes 2 and 3 have to stay zero.
    const std::uint8_t expectedPattern[8] = {3, 50, 0, 0, 4, 3, 2, 1};
    EXPECT_EQ(std::memcmp(&pattern, expectedPattern, 8), 0);
}

TEST(LayerRecords, TextRecordsRoundTripThroughBytes)
{
    TTextLayerRcd text{};
    std::strcpy(text.Text, "abc\r\ndef");
    text.FontName.Set(QStringLiteral("宋体"));
    text.Color = 0x0000FF;
    text.Size = -24;
    text.Italic = 1;
    // Two 16-bit halves share one field: 5 in the upper half and 3 in the lower, giving 327683.
    // The round trip compares the packed value as a whole.
    text.Spacing = (5 << 16) | 3;
    text.Layout = 4;
    text.Smooth = 3;
    text.ArcReverse = 1;
    QByteArray bytes(reinterpret_cast<const char*>(&text), sizeof(text));
    // The size is asserted before any byte is indexed, because the offsets below only mean
    // something while the record is exactly this long.
    ASSERT_EQ(bytes.size(), 2124);
    EXPECT_EQ(static_cast<std::uint8_t>(bytes[2113]), 1);       // italic
    EXPECT_EQ(static_cast<std::uint8_t>(bytes[2120]), 4);       // layout, low byte first
    // A negative size is stored in two's complement, so the low byte of -24 is 256 - 24 = 232,
    // which is 0xE8.
    EXPECT_EQ(static_cast<std::uint8_t>(bytes[2108]), 0xE8);    // -24
    TTextLayerRcd back{};
    std::memcpy(&back, bytes.constData(), sizeof(back));
    EXPECT_EQ(back.FontName.Get(), QStringLiteral("宋体"));
    EXPECT_STREQ(back.Text, "abc\r\ndef");
    EXPECT_EQ(back.Spacing, text.Spacing);

    TTextOutlineRcd outline{};
    outline.ArcSpacing = 0x11223344;
    outline.Marker = TextOutlineMarker;
    const auto* raw = reinterpret_cast<const std::uint8_t*>(&outline);
    // ArcSpacing spans bytes 29 to 32, an odd offset for a four-byte integer. The record therefore
    // has to stay packed; natural alignment would move the field to byte 32.
    EXPECT_EQ(raw[29], 0x44);
    EXPECT_EQ(raw[32], 0x11);
    // 888 is 0x0378, so byte 120 holds 0x78 and byte 121 holds 0x03. A field added or widened
    // before Marker would shift both.
    EXPECT_EQ(raw[120] | (raw[121] << 8), 888);
}

// ---------------------------------------------------------------------------
// Documents and layers.

TEST(kdImageVcl, TransparentDocumentShowsTheCheckerboardAndAnEmptyBackgroundLayer)
{
    auto img = NewComponent();
    // With false as the first argument the given colour is not shown: layer 0 gets zero alpha and
    // the view shows the pattern beneath it.
    ASSERT_TRUE(img->NewImage(false, RgbColor(10, 20, 30), 24, 40, 40));
    EXPECT_EQ(img->LayersCount, 1);
    EXPECT_EQ(img->BackMode, 0);
    EXPECT_TRUE(img->CanReDraw);
    EXPECT_EQ(img->Layers[0].Name, QStringLiteral("背景图层"));
    EXPECT_EQ(img->ViewWidth, 40);
    const Bitmap& show = *img->ShowBmp;
    // The squares are 16 pixels wide and their shade follows the parity of x / 16 + y / 16: even
    // gives 192, odd gives 255. For (39, 20) that is 2 + 1 = 3, hence 255. Probes at 15 and 16 sit
    // on either side of an edge.
    struct Probe { int x, y, v; };
    for (auto p : {Probe{0, 0, 192}, {15, 15, 192}, {16, 0, 255}, {0, 16, 255}, {16, 16, 192}, {39, 20, 255}, {32, 0, 192}})
        EXPECT_EQ(At(show, p.x, p.y)[0], p.v) << p.x << "," << p.y;
    const Bitmap& alpha = *img->Layers[0].Alpha;
    for (int y = 0; y < 40; y += 13)
        for (int x = 0; x < 40; x += 7)
            EXPECT_EQ(At(alpha, x, y)[0], 0);
}

TEST(kdImageVcl, NewImageFollowsTheBitsAskedFor)
{
    struct Case { int bits; PixelFormat format; };
    // The bitmap format and BitDepth can differ: 16 is held in 24-bit pixels and the unlisted 12
    // falls back to 32-bit, yet BitDepth still reports the number asked for.
    for (auto c : {Case{8, PixelFormat::pf8bit}, {16, PixelFormat::pf24bit}, {24, PixelFormat::pf24bit},
                   {32, PixelFormat::pf32bit}, {12, PixelFormat::pf32bit}}) {
        auto img = NewComponent();
        ASSERT_TRUE(img->NewImage(true, RgbColor(200, 100, 50), static_cast<std::uint8_t>(c.bits), 5, 4));
        EXPECT_EQ(img->Layers[0].Bitmap->Format(), c.format) << c.bits;
        EXPECT_EQ(img->BitDepth, c.bits);
        EXPECT_EQ(img->BackMode, 1);
        EXPECT_EQ(At(*img->Layers[0].Alpha, 4, 3)[0], 255);
        // The colour is checked only for the colour formats, where byte 2 is red and byte 0 is
        // blue; the 8-bit document is left out because it has no separate channels to compare.
        if (c.bits != 8) {
            EXPECT_EQ(At(*img->ShowBmp, 2, 2)[2], 200) << c.bits;
            EXPECT_EQ(At(*img->ShowBmp, 2, 2)[0], 50) << c.bits;
        }
    }
}

TEST(kdImageVcl, NewImageReleasesTheDocumentItHoldsAndRefusesEmptySizes)
{
    auto img = NewComponent();
    ASSERT_TRUE(img->NewImage(true, 0xFFFFFF, 24, 8, 8));
    ASSERT_TRUE(img->AddLayer(Solid(4, 4, PixelFormat::pf24bit, 1, 2, 3)));
    // Slot 1 is given a style flag and an effect bitmap so that the second NewImage has something
    // to release beyond the pixels. Leftovers would otherwise reappear on the next layer added to
    // that slot.
    img->Layers[1].StyleOn[StyleDropShadow] = true;
    img->Layers[1].DropShadowBmp = std::make_unique<TqzBitmapEx>(8, 8, PixelFormat::pf8bit);
    ASSERT_TRUE(img->NewImage(true, 0, 24, 6, 5));
    EXPECT_EQ(img->LayersCount, 1);
    EXPECT_FALSE(img->Layers[1].Bitmap);
    EXPECT_FALSE(img->Layers[1].DropShadowBmp);
    EXPECT_FALSE(img->Layers[1].StyleOn[StyleDropShadow]);

    // Sizes have to be rejected before the old document is released. After each refusal the 6
    // pixel wide document is still there, with its one layer and with redrawing enabled.
    for (auto size : {std::pair{0, 5}, {5, 0}, {-3, 4}}) {
        EXPECT_FALSE(img->NewImage(true, 0, 24, size.first, size.second));
        EXPECT_EQ(img->ImageWidth, 6);
        EXPECT_EQ(img->LayersCount, 1);
        EXPECT_TRUE(img->CanReDraw);
    }
}

TEST(kdImageVcl, AddLayerNamesByOnePassAndCopiesAlphaByFormat)
{
    auto img = NewComponent();
    ASSERT_TRUE(img->NewImage(true, 0xFFFFFF, 24, 8, 8));
    // The source's fourth byte, 77, goes to the separate alpha plane, and the colour is stored in
    // 24-bit form to match the document. Pixel (2, 1) is the last of the 3 by 2 layer, so reading
    // it checks the whole extent.
    ASSERT_TRUE(img->AddLayer(Solid(3, 2, PixelFormat::pf32bit, 9, 8, 7, 77)));
    ASSERT_TRUE(img->AddLayer(Solid(2, 2, PixelFormat::pf8bit, 120, 0, 0)));
    EXPECT_EQ(img->Layers[1].Name, QStringLiteral("图层 1"));
    EXPECT_EQ(img->Layers[2].Name, QStringLiteral("图层 2"));
    EXPECT_EQ(img->CurrLayerID, 2);
    EXPECT_EQ(At(*img->Layers[1].Alpha, 2, 1)[0], 77);
    EXPECT_EQ(img->Layers[1].Bitmap->Format(), PixelFormat::pf24bit);
    EXPECT_EQ((At(*img->Layers[1].Bitmap, 0, 0)), (std::array<int, 4>{7, 8, 9, 255}));
    EXPECT_EQ(img->Layers[2].Bitmap->Format(), PixelFormat::pf24bit);
    // A single grey value is spread over three channels, and because the 8-bit source carries no
    // alpha, its alpha plane is filled with 255.
    EXPECT_EQ((At(*img->Layers[2].Bitmap, 1, 1)), (std::array<int, 4>{120, 120, 120, 255}));
    EXPECT_EQ(At(*img->Layers[2].Alpha, 1, 1)[0], 255);

    // After this both added layers carry the number 2, so number 1 is free again and the next
    // layer takes it. Names therefore follow what is present and not how many layers were ever
    // added.
    img->Layers[1].Name = QStringLiteral("图层 2");
    ASSERT_TRUE(img->AddLayer(Solid(1, 1, PixelFormat::pf24bit, 0, 0, 0)));
    EXPECT_EQ(img->Layers[3].Name, QStringLiteral("图层 1"));

    // Names 2 then 1: the single pass only reaches 2.
    auto two = NewComponent();
    ASSERT_TRUE(two->NewImage(true, 0xFFFFFF, 24, 8, 8));
    ASSERT_TRUE(two->AddLayer(Solid(1, 1, PixelFormat::pf24bit, 0, 0, 0)));
    ASSERT_TRUE(two->AddLayer(Solid(1, 1, PixelFormat::pf24bit, 0, 0, 0)));
    // The result fits a candidate number that starts at 1 and goes up when a layer's name matches
    // it: the name with 2 is passed while the candidate is still 1, then the name with 1 raises it
    // to 2. The new name duplicates an existing one, so names cannot serve as unique keys.
    two->Layers[1].Name = QStringLiteral("图层 2");
    two->Layers[2].Name = QStringLiteral("图层 1");
    ASSERT_TRUE(two->AddLayer(Solid(1, 1, PixelFormat::pf24bit, 0, 0, 0)));
    EXPECT_EQ(two->Layers[3].Name, QStringLiteral("图层 2"));
}

TEST(kdImageVcl, TheTwoHundredFiftySeventhLayerAndEmptyBitmapsAreRefusedWithoutTrace)
{
    auto img = NewComponent();
    ASSERT_TRUE(img->NewImage(true, 0xFFFFFF, 24, 4, 4));
    const Bitmap one = Solid(1, 1, PixelFormat::pf24bit, 1, 1, 1);
    // Layer 0 already exists, so 255 additions bring the count to 256, the most the document
    // accepts.
    for (int i = 1; i < 256; ++i)
        ASSERT_TRUE(img->AddLayer(one)) << i;
    ASSERT_EQ(img->LayersCount, 256);
    EXPECT_FALSE(img->AddLayer(one));
    EXPECT_EQ(img->LayersCount, 256);
    EXPECT_EQ(img->CurrLayerID, 255);
    // Slot 256 lies just past the last usable layer and is still readable. Finding it empty shows
    // that the refused call did not store pixels before checking the count.
    EXPECT_FALSE(img->Layers[256].Bitmap);

    auto small = NewComponent();
    ASSERT_TRUE(small->NewImage(true, 0xFFFFFF, 24, 4, 4));
    // A default-constructed bitmap has no pixels, so it is refused before the count or the current
    // layer changes.
    EXPECT_FALSE(small->AddLayer(Bitmap()));
    EXPECT_EQ(small->LayersCount, 1);
    EXPECT_FALSE(small->Layers[1].Bitmap);
    EXPECT_EQ(small->CurrLayerID, 0);
}

TEST(kdImageVcl, DeleteLayerMovesLayersWithTheirEffectsAndKeepsReservedBytesWithTheSlot)
{
    auto img = NewComponent();
    ASSERT_TRUE(img->NewImage(true, 0xFFFFFF, 24, 8, 8));
    // Each layer's width equals its number, which lets the checks tell which layer ended up in
    // which slot.
    for (int i = 1; i <= 3; ++i)
        ASSERT_TRUE(img->AddLayer(Solid(i, i, PixelFormat::pf24bit, i, i, i)));
    TkdLayer& third = img->Layers[3];
    third.HasMask = true;
    third.Mask = std::make_unique<TqzBitmapEx>(3, 3, PixelFormat::pf24bit);
    third.StyleOn[StyleStroke] = true;
    third.StrokeBmp = std::make_unique<TqzBitmapEx>(9, 9, PixelFormat::pf8bit);
    third.Stroke.Size = 4;
    // Slots 3 and 2 get different reserved bytes. After the move slot 2 must still hold its own
    // 0x11 and not the 0xAB of the layer that moved in, so these bytes are left out of the move.
    third.StyleReserved[0] = 0xAB;
    img->Layers[2].StyleReserved[0] = 0x11;
    // The layer to be deleted has a mask of its own, 2 pixels wide, so a mask that was not
    // replaced by the moving layer's 3 pixel one would be noticed.
    img->Layers[2].HasMask = true;
    img->Layers[2].Mask = std::make_unique<TqzBitmapEx>(2, 2, PixelFormat::pf24bit);

    ASSERT_EQ(img->CurrLayerID, 3);
    ASSERT_TRUE(img->DeleteLayer(2));
    EXPECT_EQ(img->LayersCount, 3);
    EXPECT_EQ(img->CurrLayerID, 2); // pointed past the end
    const TkdLayer& moved = img->Layers[2];
    EXPECT_EQ(moved.Bitmap->Width(), 3);
    EXPECT_TRUE(moved.HasMask);
    EXPECT_EQ(moved.Mask->Width(), 3);
    EXPECT_TRUE(moved.StyleOn[StyleStroke]);
    ASSERT_TRUE(moved.StrokeBmp);
    EXPECT_EQ(moved.Stroke.Size, 4);
    EXPECT_EQ(moved.StyleReserved[0], 0x11);
    // The vacated slot has to give up its bitmaps and its style flag, since it now lies past the
    // end and will be used by a later AddLayer.
    const TkdLayer& freed = img->Layers[3];
    EXPECT_FALSE(freed.Bitmap);
    EXPECT_FALSE(freed.Alpha);
    EXPECT_FALSE(freed.Mask);
    EXPECT_FALSE(freed.StrokeBmp);
    EXPECT_FALSE(freed.StyleOn[StyleStroke]);

    // CurrLayerID is an index and does not follow a layer. Deleting layer 0 leaves 1 in range, so
    // it stays 1 although that slot now holds a different layer.
    img->CurrLayerID = 1;
    ASSERT_TRUE(img->DeleteLayer(0));
    EXPECT_EQ(img->CurrLayerID, 1);
    // Two layers remain, so 2 is the first index past the end; the other values are further out or
    // negative.
    for (int bad : {-1, 2, 5, 1000}) {
        EXPECT_FALSE(img->DeleteLayer(bad)) << bad;
        EXPECT_EQ(img->LayersCount, 2);
    }
}

TEST(kdImageVcl, HistogramCountsByChannelAndFormat)
{
    auto img = NewComponent();
    // Entry 0 holds the number of pixels and entry 1 + v holds how many have the value v, which is
    // why there are 257 entries and not 256.
    std::array<std::int32_t, 257> counts{};
    const Bitmap rgb = Solid(4, 3, PixelFormat::pf24bit, 200, 100, 50);
    struct Case { int channel; int value; };
    // Channel 0 is a weighted brightness in integer arithmetic: (59800 + 58700 + 5700) / 1000 =
    // 124 after truncation. Channels 1, 2 and 3 are red, green and blue, the reverse of their
    // order in memory.
    for (auto c : {Case{0, (299 * 200 + 587 * 100 + 114 * 50) / 1000}, {1, 200}, {2, 100}, {3, 50}}) {
        ASSERT_TRUE(img->GetHistogram(rgb, static_cast<std::uint8_t>(c.channel), counts));
        EXPECT_EQ(counts[0], 12);
        EXPECT_EQ(counts[1 + c.value], 12) << c.channel;
    }
    // A 24-bit bitmap has no alpha, so channel 4 and unknown channels still report the 12 pixels
    // but leave all the bins at zero. As counts is reused, this also requires the call to clear
    // what the previous one left.
    for (int channel : {4, 5, 200}) {
        ASSERT_TRUE(img->GetHistogram(rgb, static_cast<std::uint8_t>(channel), counts));
        EXPECT_EQ(counts[0], 12);
        for (int v = 1; v < 257; ++v)
            ASSERT_EQ(counts[v], 0) << channel;
    }
    // The same channel 4 does have something to count in a 32-bit bitmap: four pixels with alpha
    // 77.
    ASSERT_TRUE(img->GetHistogram(Solid(2, 2, PixelFormat::pf32bit, 1, 2, 3, 77), 4, counts));
    EXPECT_EQ(counts[1 + 77], 4);
    // An 8-bit bitmap has one value per pixel, so its grey is counted even though channel 3 would
    // mean blue elsewhere.
    ASSERT_TRUE(img->GetHistogram(Solid(5, 1, PixelFormat::pf8bit, 9, 0, 0), 3, counts));
    EXPECT_EQ(counts[1 + 9], 5);
    // An empty bitmap counts as success with a total of 0, so callers that divide by entry 0 have
    // to check it first.
    ASSERT_TRUE(img->GetHistogram(Bitmap(), 0, counts));
    EXPECT_EQ(counts[0], 0);
}

TEST(kdImageVcl, ZoomClampsAndConvertsViewCoordinates)
{
    auto img = NewComponent();
    ASSERT_TRUE(img->NewImage(true, 0xFFFFFF, 24, 100, 50));
    int resized = 0;
    // Both view sizes are packed into one number, so a 150 by 75 view reads 150075 and a swap of
    // width and height would be caught.
    img->OnViewResize = [&](TkdImageVcl&, int w, int h) { resized = w * 1000 + h; };
    img->ZoomValue = 0.001;
    EXPECT_TRUE(img->ApplyZoom());
    EXPECT_EQ(img->ZoomValue, 0.005);
    EXPECT_EQ(resized, 0 * 1000 + 0); // Round(0.5) and Round(0.25)
    // NaN fails ordinary comparisons, so a plain range check could let it through. It has to end
    // up at the lower limit like any value that is too small.
    img->ZoomValue = std::numeric_limits<double>::quiet_NaN();
    EXPECT_TRUE(img->ApplyZoom());
    EXPECT_EQ(img->ZoomValue, 0.005);
    img->ZoomValue = 1.5;
    EXPECT_TRUE(img->ApplyZoom());
    EXPECT_EQ(resized, 150 * 1000 + 75);
    // An image 100 pixels wide at this factor has no view width that fits an int, so the call
    // reports failure.
    img->ZoomValue = 1e300;
    EXPECT_FALSE(img->ApplyZoom());

    struct Case { double zoom; int v, expected; };
    // All five cases fit division truncated toward zero, plus one when a fraction is left. 7 / 2 =
    // 3.5 gives 3 + 1 = 4 and 7 / 1 stays 7. For -7 / 3 = -2.33 the result is -2 + 1 = -1, where
    // rounding or a ceiling would give -2.
    for (auto c : {Case{2.0, 7, 4}, {4.0, 7, 2}, {1.0, 7, 7}, {0.5, 3, 6}, {3.0, -7, -1}}) {
        img->ZoomValue = c.zoom;
        EXPECT_EQ(img->ViewToImageX(c.v), c.expected) << c.zoom << " " << c.v;
        EXPECT_EQ(img->ViewToImageY(c.v), c.expected);
    }
}

TEST(kdImageVcl, PaintImageCopiesOneToOneOrStretchesWithoutSmoothing)
{
    auto img = NewComponent();
    ASSERT_TRUE(img->NewImage(true, RgbColor(0, 0, 0), 24, 4, 4));
    Bitmap dots(4, 4, PixelFormat::pf24bit);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            std::uint8_t* p = dots.ScanLine(y) + 3 * x;
            // Each of the 16 pixels gets its own grey, from 0 to 15 * 16 = 240, so a pixel drawn
            // in the wrong place shows up as a wrong value.
            p[0] = p[1] = p[2] = static_cast<std::uint8_t>((x + 4 * y) * 16);
        }
    ASSERT_TRUE(img->AddLayer(dots));
    ASSERT_TRUE(img->ReDraw());

    QImage screen(8, 8, QImage::Format_RGB32);
    screen.fill(Qt::red);
    img->ZoomValue = 2.0;
    {
        // The painter lives in a block of its own so that it is finished before the image is read
        // or filled again.
        QPainter painter(&screen);
        img->PaintImage(painter, QRect(0, 0, 8, 8));
    }
    // At factor 2 each document pixel covers a 2 by 2 square, hence the integer halves.
    // Interpolation would produce values between the multiples of 16 and fail here.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            ASSERT_EQ(qBlue(screen.pixel(x, y)), (x / 2 + 4 * (y / 2)) * 16) << x << "," << y;

    screen.fill(Qt::red);
    img->ZoomValue = 1.0;
    {
        QPainter painter(&screen);
        // The rectangle limits what is painted without shifting the picture: screen pixel (1, 1)
        // shows document pixel (1, 1), which is (1 + 4) * 16 = 80. Pixels outside it keep the red
        // fill.
        img->PaintImage(painter, QRect(1, 1, 2, 2));
    }
    EXPECT_EQ(qBlue(screen.pixel(1, 1)), (1 + 4) * 16);
    EXPECT_EQ(qBlue(screen.pixel(2, 2)), (2 + 8) * 16);
    EXPECT_EQ(screen.pixel(0, 0), QColor(Qt::red).rgb());
    EXPECT_EQ(screen.pixel(3, 3), QColor(Qt::red).rgb());

    img->ZoomValue = std::numeric_limits<double>::quiet_NaN(); // never clamped: no crash
    {
        QPainter painter(&screen);
        img->PaintImage(painter, QRect(0, 0, 8, 8));
    }

    img->Clear();
    screen.fill(Qt::red);
    QPainter painter(&screen);
    img->PaintImage(painter, QRect(0, 0, 8, 8)); // no document: nothing
    // This painter is not in a block, so it is ended explicitly before the image is read.
    painter.end();
    EXPECT_EQ(screen.pixel(0, 0), QColor(Qt::red).rgb());
}

TEST(kdImageVcl, ResizeLayerChecksFirstAndResizesColourAlphaAndMask)
{
    auto img = NewComponent();
    ASSERT_TRUE(img->NewImage(true, 0xFFFFFF, 24, 20, 20));
    ASSERT_TRUE(img->AddLayer(Solid(6, 4, PixelFormat::pf32bit, 10, 20, 30, 200)));
    // The reference names the slot, so it remains valid while the resizes below change the bitmaps
    // the slot holds.
    TkdLayer& layer = img->Layers[1];
    layer.HasMask = true;
    layer.Mask = std::make_unique<TqzBitmapEx>(Solid(6, 4, PixelFormat::pf24bit, 255, 255, 255));
    layer.Left = 3;

    EXPECT_TRUE(img->ResizeLayer(1, 9, 9, 7)); // unknown mode: nothing changes
    EXPECT_EQ(layer.Bitmap->Width(), 6);
    // Each tuple is index, width, height. Index 2 equals the layer count, so it is the first
    // invalid one. All use a known mode, so the refusal comes from the index or the size, and
    // colour and alpha must both be left alone.
    for (auto bad : {std::tuple{1, 0, 5}, {1, 5, -1}, {2, 5, 5}, {-1, 5, 5}}) {
        EXPECT_FALSE(img->ResizeLayer(std::get<0>(bad), std::get<1>(bad), std::get<2>(bad), 1));
        EXPECT_EQ(layer.Bitmap->Width(), 6);
        EXPECT_EQ(layer.Alpha->Height(), 4);
    }
    for (int mode = 0; mode <= 3; ++mode) {
        // The size differs for each mode, from 12 by 8 down to 9 by 11, so a mode that did nothing
        // would leave the previous size and fail.
        const int w = 12 - mode, h = 8 + mode;
        ASSERT_TRUE(img->ResizeLayer(1, w, h, static_cast<std::uint8_t>(mode))) << mode;
        EXPECT_EQ(layer.Bitmap->Width(), w);
        EXPECT_EQ(layer.Bitmap->Height(), h);
        EXPECT_EQ(layer.Alpha->Width(), w);
        EXPECT_EQ(layer.Alpha->Height(), h);
        EXPECT_EQ(layer.Alpha->Format(), PixelFormat::pf8bit);
        EXPECT_EQ(layer.Mask->Width(), w);
        // Resizing changes the planes only; the layer's position stays where it was.
        EXPECT_EQ(layer.Left, 3);
        // Flat pictures stay flat whatever the kernel.
        EXPECT_EQ(At(*layer.Bitmap, w / 2, h / 2)[2], 10) << mode;
        EXPECT_NEAR(At(*layer.Alpha, w / 2, h / 2)[0], 200, 1) << mode;
        EXPECT_EQ(At(*layer.Mask, 0, 0)[0], 255) << mode;
    }
}

TEST(kdImageVcl, AdjustLevelsMapsChosenChannelsThroughTheThreePointRange)
{
    auto img = NewComponent();
    ASSERT_TRUE(img->NewImage(true, 0, 24, 256, 1));
    // A ramp in which column x holds the value x turns the output row into a table of the mapping:
    // column v shows what v becomes.
    Bitmap src(256, 1, PixelFormat::pf24bit);
    for (int x = 0; x < 256; ++x) {
        std::uint8_t* p = src.ScanLine(0) + 3 * x;
        p[0] = p[1] = p[2] = static_cast<std::uint8_t>(x);
    }
    ASSERT_TRUE(img->AdjustLevels(0, 0, 128, 255, 0, 255, true, true, true, src));
    // This is a reference to the layer's bitmap object, so the loops below rely on AdjustLevels
    // writing into that object and not replacing it.
    const Bitmap& out = *img->Layers[0].Bitmap;
    struct Case { int v, expected; };
    for (auto c : {Case{0, 0}, {128, 128}, {255, 255}, {64, 64}, {200, 200}})
        EXPECT_EQ(At(out, c.v, 0)[1], c.expected) << c.v;
    // The rule, literally, with other points.
    struct Levels { int lo, mid, hi, outLo, outHi; };
    // The first set is regular. The second has lo equal to mid and the third has mid equal to hi,
    // which would make one slope divide by zero; the order of the tests keeps such a value out of
    // that branch. The third also swaps the output ends, which inverts the picture.
    for (auto l : {Levels{10, 130, 250, 0, 255}, {30, 30, 200, 20, 220}, {0, 100, 100, 255, 0}}) {
        ASSERT_TRUE(img->AdjustLevels(0, l.lo, l.mid, l.hi, l.outLo, l.outHi, true, true, true, src));
        // Each side of the midpoint covers half of the output range. With 10, 130, 250 and full
        // output, v = 70 gives 127.5 * 60 / 120 = 63.75, which rounds to 64. Half is negative when
        // the output ends are swapped.
        const long double half = (l.outHi - l.outLo) / 2.0L;
        for (int v = 0; v < 256; ++v) {
            std::int64_t m;
            if (v <= l.lo)
                m = l.outLo;
            else if (v <= l.mid)
                m = DelphiRound(l.outLo + half * (v - l.lo) / (l.mid - l.lo));
            else if (v < l.hi)
                m = DelphiRound(l.outHi - half * (1 - static_cast<long double>(v - l.mid) / (l.hi - l.mid)));
            else
                m = l.outHi;
            ASSERT_EQ(At(out, v, 0)[2], m) << v << " lo " << l.lo;
        }
    }
    // Red only: green and blue keep the layer's own values.
    Bitmap flat = Solid(256, 1, PixelFormat::pf24bit, 5, 6, 7);
    ASSERT_TRUE(img->ReplaceLayerPixels(0, flat));
    // Unselected channels come from the layer and not from src: column 100 of src is grey 100, yet
    // only red becomes 100 while green and blue stay 6 and 7.
    ASSERT_TRUE(img->AdjustLevels(0, 0, 128, 255, 0, 255, true, false, false, src));
    EXPECT_EQ((At(*img->Layers[0].Bitmap, 100, 0)), (std::array<int, 4>{7, 6, 100, 255}));
    // A short or wrong source writes nothing.
    for (const Bitmap& bad : {Solid(255, 1, PixelFormat::pf24bit, 0, 0, 0), Solid(256, 1, PixelFormat::pf8bit, 0, 0, 0),
                              Bitmap()}) {
        // The three bad sources are one column short, in the wrong format, or empty. Each has to
        // be refused before the first write, so the pixel from the previous step is unchanged.
        EXPECT_FALSE(img->AdjustLevels(0, 0, 128, 255, 0, 255, true, true, true, bad));
        EXPECT_EQ((At(*img->Layers[0].Bitmap, 100, 0)), (std::array<int, 4>{7, 6, 100, 255}));
    }
    EXPECT_FALSE(img->AdjustLevels(3, 0, 128, 255, 0, 255, true, true, true, src));
}

// ---------------------------------------------------------------------------
// The blend kernels.

long double Mix(long double m, int d, long double op) { return DelphiRound(m * op + d * (1 - op)); }

// Each mode's rule for a grey source s over a grey base d, written out.
int Reference(int mode, int s, int d, float opf, const std::uint8_t* table)
{
    // The float opacity is widened and not written again as a decimal, because 0.7f is slightly
    // below 0.7 and that difference could turn a rounding the other way.
    const long double op = opf;
    const auto cap = [](long double v) { return static_cast<int>(std::min<long double>(255, v)); };
    const auto floor0 = [](long double v) { return static_cast<int>(std::max<long double>(0, v)); };
    const auto clamp = [](long double v) { return static_cast<int>(std::clamp<long double>(v, 0, 255)); };
    switch (mode) {
    case 0: {
        // This mode first reduces opacity to a whole number from 0 to 255 and then rounds both
        // products separately. At 0.5, a is 128, so 200 over 100 gives 100 + 50 = 150.
        const int a = static_cast<int>(DelphiRound(op * 255));
        return std::min<int>(255, static_cast<int>(DelphiTrunc(s * a / 255.0L + 0.5L) + DelphiTrunc(d * (255 - a) / 255.0L + 0.5L)));
    }
    // Here the source is scaled by opacity before it meets the base. Modes 2 to 6 work the same
    // way, while most later modes compute the full effect first and then mix it with the base.
    case 1: return cap(DelphiRound(s * op + d));
    case 2: return floor0(DelphiRound(d - s * op));
    case 3: return (d ^ static_cast<int>(DelphiRound(s * op))) & 255;
    case 4: return (d | static_cast<int>(DelphiRound(s * op))) & 255;
    case 5: return d & static_cast<int>(DelphiRound(s * op));
    case 6: return static_cast<int>(std::abs(DelphiRound(d - s * op)));
    case 7: return static_cast<int>(Mix(std::min(d, s), d, op));
    case 8: return static_cast<int>(Mix(std::max(d, s), d, op));
    case 9: return static_cast<int>(Mix(d * s / 255.0L, d, op));
    // The limit is applied after mixing, so the inner value may exceed 255: s = 255 over d = 0
    // gives 510, which at opacity 0.5 comes to exactly 255. Limiting it earlier would give 128.
    case 10: return cap(Mix(255 - d + s, d, op));
    case 11: return clamp(Mix(s + d - 128, d, op));
    case 12:
        if (s < 128) {
            // Dark sources also weaken the opacity: s = 64 at full opacity mixes at 0.5. The
            // product is narrowed to float before use, and that precision has to match for results
            // near a half to round alike.
            const float opc = static_cast<float>(s / 128.0L * op);
            return static_cast<int>(DelphiRound(d * (1 - static_cast<long double>(opc)) + s * static_cast<long double>(opc)));
        }
        return static_cast<int>(Mix(s, d, op));
    case 13: {
        // For a grey source l is simply s, so this gives the same numbers as mode 12; the two can
        // only be told apart with coloured input.
        const float l = static_cast<float>(s);
        const long double o = l < 128 ? static_cast<float>(l / 128.0L * op) : op;
        return static_cast<int>(Mix(s, d, o));
    }
    case 15: return clamp(DelphiRound(d + (d - s) * op));
    case 16: return cap(Mix(s + d - s * d / 255.0L, d, op));
    case 17: {
        // The factor 512 lets the product go past 255: d = 128 with s = 255 gives 257. The clamp
        // below therefore has to come before the mix.
        long double m = d <= 128 ? DelphiRound(d / 255.0L * s / 255.0L * 512)
                                 : 255 - DelphiRound((1 - d / 255.0L) * (1 - s / 255.0L) * 512);
        return static_cast<int>(Mix(std::clamp<long double>(m, 0, 255), d, op));
    }
    case 22:
        // s is the divisor, so zero needs a rule of its own: the result is taken as 0 before
        // mixing, and 200 at opacity 0.25 becomes 150.
        return s > 0 ? static_cast<int>(Mix(floor0(DelphiRound(d - (255.0L - d) / s * (255 - s))), d, op))
                     : static_cast<int>(DelphiRound(d * (1 - op)));
    case 23:
        // At s = 255 the divisor would be zero, so the result is taken as 255 and mixed: 100 at
        // opacity 0.5 gives 177.5, which rounds to the even 178.
        return s < 255 ? static_cast<int>(Mix(cap(DelphiRound(d / ((255.0L - s) / 255))), d, op))
                       : static_cast<int>(DelphiRound(255 * op + d * (1 - op)));
    // For s = 0 the base is returned as it is, without mixing, unlike the zero case of mode 22.
    case 24: return s > 0 ? static_cast<int>(Mix(cap(DelphiRound(d + (255.0L - d) / s * (255 - s))), d, op)) : d;
    case 25:
        // The two halves use different factors. s = 200 over 100 adds 72 * 0.465 = 33.48 and gives
        // 133. s = 128 falls into the lower branch, where it adds 0.485, too little to change the
        // rounded base.
        if (s > 128)
            return static_cast<int>(Mix(cap(DelphiRound(d + (s - 128) * 0.465L)), d, op));
        return static_cast<int>(Mix(floor0(DelphiRound(d - (127 - s) * 0.485L)), d, op));
    // The source picks the row and the base the column of a 256 by 256 table. table is null below
    // mode 26, so each lower mode that is tested needs its own case above.
    default: return static_cast<int>(Mix(table[s * 256 + d], d, op));
    }
}

// The values cluster at 0, at 255 and around 128, where the rules change branch or meet a zero
// divisor.
const int Levels[] = {0, 1, 2, 50, 100, 127, 128, 129, 200, 228, 254, 255, 27};
const float Opacities[] = {1.0f, 0.5f, 0.25f, 0.7f, 0.1f, 0.999f, 128 / 255.0f};

TEST(BlendPixel, EveryChannelModeFollowsItsRule)
{
    auto img = NewComponent();
    for (int mode = 0; mode <= 32; ++mode) {
        // Mode 14 depends on random numbers, and 18 to 21 mix hue, saturation and lightness, for
        // which grey input shows little. Separate tests cover both.
        if (mode == 14 || (mode >= 18 && mode <= 21))
            continue;
        // Modes 26 to 32 use tables 0 to 6. The kernel reads the same table, so the check holds
        // whatever a table contains.
        const std::uint8_t* table = mode >= 26 ? img->BlendTables[static_cast<std::size_t>(mode - 26)].data() : nullptr;
        for (float op : Opacities)
            for (int s : Levels)
                for (int d : Levels) {
                    std::uint8_t px[3] = {static_cast<std::uint8_t>(d), static_cast<std::uint8_t>(d),
                                          static_cast<std::uint8_t>(d)};
                    ASSERT_TRUE(img->BlendPixel(px, static_cast<std::uint8_t>(mode), Grey(s), op));
                    const int expected = Reference(mode, s, d, op, table);
                    ASSERT_EQ(px[0], expected) << "mode " << mode << " s " << s << " d " << d << " op " << op;
                    ASSERT_EQ(px[2], expected);
                }
    }
}

TEST(BlendPixel, WorkedExamplesAndEdges)
{
    auto img = NewComponent();
    struct Case { int mode; int s, d; float op; int expected; };
    // Fixed numbers guard against an error shared by the kernel and the reference. In the last
    // case an unloaded table yields 0, so 200 at opacity 0.25 keeps 200 * 0.75 = 150.
    for (auto c : {Case{0, 200, 100, 0.5f, 150}, {0, 37, 100, 1.0f, 37}, {9, 128, 200, 1.0f, 100},
                   {17, 200, 100, 1.0f, 157}, {25, 200, 100, 1.0f, 133}, {25, 50, 100, 1.0f, 63},
                   {17, 255, 128, 1.0f, 255}, {25, 128, 77, 1.0f, 77}, {24, 0, 77, 1.0f, 77},
                   {22, 0, 200, 0.25f, 150}, {23, 255, 100, 0.5f, 178}, {10, 90, 90, 1.0f, 255},
                   {26, 90, 200, 0.25f, 150}}) {
        std::uint8_t px[3] = {static_cast<std::uint8_t>(c.d), static_cast<std::uint8_t>(c.d), static_cast<std::uint8_t>(c.d)};
        img->BlendPixel(px, static_cast<std::uint8_t>(c.mode), Grey(c.s), c.op);
        EXPECT_EQ(px[1], c.expected) << "mode " << c.mode;
    }
    // HSL modes against the colour conversions, written out.
    for (int mode = 18; mode <= 21; ++mode) {
        std::uint8_t px[3] = {40, 160, 220}; // blue, green, red
        // Packed with blue in the low byte: blue 200, green 30, red 90. The conversion calls below
        // take red first, so the same colour appears there as 90, 30, 200.
        const std::uint32_t src = 200 | (30 << 8) | (90 << 16);
        ASSERT_TRUE(img->BlendPixel(px, static_cast<std::uint8_t>(mode), src, 0.6f));
        const double sh = RGBHue(90, 30, 200), ss = RGBSaturation(90, 30, 200), sl = RGBLightness(90, 30, 200);
        const double dh = RGBHue(220, 160, 40), ds = RGBSaturation(220, 160, 40), dl = RGBLightness(220, 160, 40);
        int r, g, b;
        // Mode 18 takes only the hue from the source, 19 only the saturation, 20 only the
        // lightness, and 21 both hue and saturation. What is not taken comes from the base pixel.
        if (mode == 18) HSLToRGB(r, g, b, sh, ds, dl);
        if (mode == 19) HSLToRGB(r, g, b, dh, ss, dl);
        if (mode == 20) HSLToRGB(r, g, b, dh, ds, sl);
        if (mode == 21) HSLToRGB(r, g, b, sh, ss, dl);
        const long double op = 0.6f;
        // The converted channel is clamped to a byte before it is mixed, so a conversion that
        // lands slightly out of range cannot shift the blended result.
        EXPECT_EQ(px[2], Mix(std::clamp(r, 0, 255), 220, op)) << mode;
        EXPECT_EQ(px[1], Mix(std::clamp(g, 0, 255), 160, op)) << mode;
        EXPECT_EQ(px[0], Mix(std::clamp(b, 0, 255), 40, op)) << mode;
    }
}

TEST(BlendPixel, NothingChangesForZeroOpacityUnknownModesOrNaN)
{
    auto img = NewComponent();
    for (int mode = 0; mode <= 40; ++mode) {
        std::uint8_t px[3] = {10, 20, 30};
        EXPECT_TRUE(img->BlendPixel(px, static_cast<std::uint8_t>(mode), Grey(200), 0.0f));
        // 32 is the highest mode in use. Anything above it counts as handled and leaves the pixel
        // alone even at full opacity, so true does not mean that something was drawn.
        if (mode > 32) {
            EXPECT_TRUE(img->BlendPixel(px, static_cast<std::uint8_t>(mode), Grey(200), 1.0f));
        }
        // NaN opacity is the one input here that is reported as failure, and it is refused for
        // unknown modes too.
        EXPECT_FALSE(img->BlendPixel(px, static_cast<std::uint8_t>(mode), Grey(200), std::nanf("")));
        EXPECT_FALSE(img->BlendPixelEx(px, static_cast<std::uint8_t>(mode), Grey(200), std::nanf(""), Grey(255), -1));
        // In the masked kernel the second argument is the source alpha, so 0 makes the source
        // fully transparent. The pixel is checked once after all the calls, so a change by any of
        // them is caught.
        img->BlendPixelMasked(px, 0, Grey(200), static_cast<std::uint8_t>(mode), Grey(255), -1);
        EXPECT_EQ(px[0] | (px[1] << 8) | (px[2] << 16), 10 | (20 << 8) | (30 << 16)) << mode;
    }
    std::uint8_t px[3] = {1, 2, 3};
    // A null pixel with full opacity is accepted and nothing is written.
    EXPECT_TRUE(img->BlendPixel(nullptr, 0, 0, 1.0f));
    EXPECT_TRUE(img->BlendPixel(px, 0, Grey(9), 7.0f)); // held to 1
    EXPECT_EQ(px[0], 9);
}

TEST(BlendPixel, DissolveDrawsOneNumberPerCallFromASeedableGenerator)
{
    auto img = NewComponent();
    const auto run = [&](std::uint32_t seed, bool zeroFirst) {
        img->SetRandomSeed(seed);
        std::uint8_t px[3] = {0, 0, 0};
        // This extra call comes after seeding. If it used up a random number, all later decisions
        // would move by one and the two runs would differ.
        if (zeroFirst)
            img->BlendPixel(px, 14, Grey(255), 0.0f);
        std::vector<int> copied;
        for (int i = 0; i < 400; ++i) {
            px[0] = px[1] = px[2] = 0;
            // Each call either copies the source completely or leaves the pixel at 0, with one
            // decision for all three channels; they would differ if each channel drew its own
            // number.
            img->BlendPixel(px, 14, Grey(255), 0.5f);
            EXPECT_TRUE(px[0] == px[1] && px[1] == px[2]);
            copied.push_back(px[0] == 255);
        }
        return copied;
    };
    const auto a = run(1234, false);
    EXPECT_EQ(a, run(1234, true)); // opacity 0 draws nothing
    EXPECT_NE(a, run(99, false));
    const int count = static_cast<int>(std::count(a.begin(), a.end(), 1));
    // With 400 tries at one half the mean is 200 and the standard deviation 10, so the limits lie
    // five deviations out. The seed is fixed, so the count does not vary between runs.
    EXPECT_GT(count, 150);
    EXPECT_LT(count, 250);
    std::uint8_t px[3] = {0, 0, 0};
    for (int i = 0; i < 50; ++i) {
        px[0] = px[1] = px[2] = 0;
        img->BlendPixel(px, 14, Grey(7), 1.0f);
        ASSERT_EQ(px[1], 7);
    }
}

TEST(BlendPixelEx, PerChannelAlphaAndTheTransparentTargetCorrection)
{
    auto img = NewComponent();
    // a = 0.5 raised for a half-transparent target: ≈ 0.6243.
    struct Case { int destAlpha; long double a; };
    // The more transparent the target, the more the source counts: full weight at target alpha 0
    // and the plain 0.5 at 255. Passing -1 means there is no target alpha and leaves the weight
    // uncorrected.
    for (auto c : {Case{128, 0.624266L}, {0, 1.0L}, {255, 0.5L}, {-1, 0.5L}}) {
        std::uint8_t px[3] = {0, 0, 0};
        ASSERT_TRUE(img->BlendPixelEx(px, 0, Grey(200), 0.5f, Grey(255), c.destAlpha));
        EXPECT_EQ(px[0], DelphiRound(200 * c.a)) << c.destAlpha;
    }
    // Mask channels scale their own channel.
    std::uint8_t px[3] = {0, 0, 0};
    // The mask is packed like a colour, blue lowest: blue passes in full, green is blocked, and
    // red is scaled by 51 / 255 = 0.2, so 200 becomes 40.
    ASSERT_TRUE(img->BlendPixelEx(px, 0, Grey(200), 1.0f, 255 | (0 << 8) | (51 << 16), -1));
    EXPECT_EQ(px[0], 200);
    EXPECT_EQ(px[1], 0);
    EXPECT_EQ(px[2], 40);
    // The per-channel kernel and the one-alpha kernel agree under a white mask.
    for (int mode : {7, 9, 12, 13, 17, 22, 25})
        for (int s : Levels) {
            std::uint8_t one[3] = {90, 90, 90}, ex[3] = {90, 90, 90};
            img->BlendPixel(one, static_cast<std::uint8_t>(mode), Grey(s), 0.7f);
            img->BlendPixelEx(ex, static_cast<std::uint8_t>(mode), Grey(s), 0.7f, Grey(255), -1);
            // The two kernels take different arithmetic paths, so a difference of one from
            // rounding is accepted.
            ASSERT_NEAR(one[0], ex[0], 1) << mode << " " << s;
        }
}

TEST(BlendPixelMasked, TablePathsFollowTheirTables)
{
    auto img = NewComponent();
    for (int s : Levels)
        for (int d : Levels)
            for (int alpha : {0, 1, 128, 200, 255}) {
                const int mask = 180;
                // Alpha and mask are merged into one byte first, and each later product is rounded
                // to a byte again. With alpha 128, A is 90, so s = 200 gives sa = 71 and d = 100
                // gives X = 65, and mode 0 yields 136. One exact formula would not match this
                // chain in every case.
                const int A = static_cast<int>(DelphiTrunc(mask * (alpha / 255.0L) + 0.5L));
                const int X = static_cast<int>(DelphiTrunc(d * ((255 - A) / 255.0L) + 0.5L));
                const auto mul = [](int i, int j) { return static_cast<int>(DelphiTrunc(i * (j / 255.0L) + 0.5L)); };
                struct Expect { int mode, value; };
                const int sa = mul(s, A);
                // Modes 0, 9 and 11 fade the base by X before adding their share, while modes 1
                // and 6 work on the untouched base d.
                for (auto e : {Expect{0, std::min(255, X + sa)}, {1, std::min(255, d + sa)}, {6, std::abs(d - sa)},
                               {9, std::min(255, X + mul(static_cast<int>(DelphiRound(d * s / 255.0L)), A))},
                               {11, std::min(255, X + mul(std::clamp(d + s - 128, 0, 255), A))}}) {
                    std::uint8_t px[3] = {static_cast<std::uint8_t>(d), static_cast<std::uint8_t>(d),
                                          static_cast<std::uint8_t>(d)};
                    img->BlendPixelMasked(px, static_cast<std::uint8_t>(alpha), Grey(s), static_cast<std::uint8_t>(e.mode),
                                          Grey(mask), -1);
                    // At alpha 0 the kernel returns before any table is used, so the base is
                    // expected back exactly.
                    ASSERT_EQ(px[1], alpha == 0 ? d : e.value) << e.mode << " s " << s << " d " << d << " a " << alpha;
                }
            }
}

TEST(BlendTables, ModeFilesFillTheirTablesAsFarAsTheyReach)
{
    const QString dir = MakeTestDir(QStringLiteral("modes"));
    QByteArray multiply(65536, 0), identity(65536, 0);
    for (int s = 0; s < 256; ++s)
        for (int d = 0; d < 256; ++d) {
            // The index has to use the layout the kernel reads, source times 256 plus base. The
            // rounding equals that of mode 9, which allows an exact comparison below.
            multiply[s * 256 + d] = static_cast<char>(DelphiRound(s * d / 255.0L));
            identity[s * 256 + d] = static_cast<char>(d);
        }
    ASSERT_TRUE(WriteTestFile(dir + "/26.mode", multiply));
    ASSERT_TRUE(WriteTestFile(dir + "/27.mode", identity));
    // This file holds only ten bytes, so just the first ten entries of table 2 can be filled from
    // it.
    ASSERT_TRUE(WriteTestFile(dir + "/28.mode", QByteArray(10, 7)));
    auto img = NewComponent();
    img->BlendTables[3].fill(9); // 29.mode is missing: the table stays as it was
    img->LoadBlendTables(dir);
    // Steps of 3 and 5 shorten the run and still reach 255 on both axes.
    for (int s = 0; s < 256; s += 3)
        for (int d = 0; d < 256; d += 5) {
            std::uint8_t m26[3] = {static_cast<std::uint8_t>(d), static_cast<std::uint8_t>(d), static_cast<std::uint8_t>(d)};
            std::uint8_t m9[3] = {m26[0], m26[1], m26[2]};
            img->BlendPixel(m26, 26, Grey(s), 1.0f);
            img->BlendPixel(m9, 9, Grey(s), 1.0f);
            ASSERT_EQ(m26[0], m9[0]) << s << " " << d;
            std::uint8_t id[3] = {static_cast<std::uint8_t>(d), 0, 0};
            // A table that returns the base makes opacity irrelevant, since mixing d with d gives
            // d. It would also expose swapped row and column.
            img->BlendPixel(id, 27, Grey(s), 0.6f);
            ASSERT_EQ(id[0], d);
        }
    // Entry 9 is the last one the short file supplies, and entry 10 keeps the zero it had before
    // loading.
    EXPECT_EQ(img->BlendTables[2][9], 7);
    EXPECT_EQ(img->BlendTables[2][10], 0);
    EXPECT_EQ(img->BlendTables[3][5000], 9);
    // No file exists for mode 30 either, and its table was not touched, so it still holds its
    // initial zeros.
    EXPECT_EQ(img->BlendTables[4][5000], 0);
}

// ---------------------------------------------------------------------------
// Composing, flattening, merging.

TEST(ComposeLayers, PlacesLayersClippedWithOpacityMaskAndFormat)
{
    auto img = NewComponent();
    ASSERT_TRUE(img->NewImage(true, RgbColor(0, 0, 0), 24, 10, 10));
    ASSERT_TRUE(img->AddLayer(Solid(4, 4, PixelFormat::pf24bit, 200, 100, 50)));
    // The layer now covers columns -2 to 1 and rows 8 to 11, so only four of its pixels fall on
    // the 10 by 10 document. The probes at (2, 8) and (0, 7) lie just outside them.
    img->Layers[1].Left = -2;
    img->Layers[1].Top = 8;
    img->Layers[1].Opacity = 0.5;
    ASSERT_TRUE(img->ReDraw());
    // show is bound once and read after several redraws, so it relies on ReDraw drawing into the
    // existing bitmap and not replacing it.
    const Bitmap& show = *img->ShowBmp;
    EXPECT_EQ((At(show, 0, 8)), (std::array<int, 4>{25, 50, 100, 255}));
    EXPECT_EQ((At(show, 1, 9)), (std::array<int, 4>{25, 50, 100, 255}));
    EXPECT_EQ((At(show, 2, 8)), (std::array<int, 4>{0, 0, 0, 255}));
    EXPECT_EQ((At(show, 0, 7)), (std::array<int, 4>{0, 0, 0, 255}));

    // A colour mask scales each channel's alpha by its own channel.
    TkdLayer& l = img->Layers[1];
    l.Left = 0;
    l.Top = 0;
    l.Opacity = 1.0;
    l.HasMask = true;
    l.Mask = std::make_unique<TqzBitmapEx>(Solid(4, 4, PixelFormat::pf24bit, 255, 0, 128));
    ASSERT_TRUE(img->ReDraw());
    // Red passes in full, green is blocked, and blue is scaled by 128 / 255, so 50 becomes 25.
    EXPECT_EQ((At(show, 1, 1)), (std::array<int, 4>{25, 0, 200, 255}));

    // 8- and 32-bit colour bitmaps are read by their format.
    l.HasMask = false;
    l.Mask.reset();
    *l.Bitmap = Solid(4, 4, PixelFormat::pf32bit, 1, 2, 3, 0);
    ASSERT_TRUE(img->ReDraw());
    // The fourth byte of this bitmap is 0, yet the pixel is fully drawn: a layer's transparency
    // comes from its separate Alpha plane and not from its colour bitmap.
    EXPECT_EQ((At(show, 3, 3)), (std::array<int, 4>{3, 2, 1, 255}));
    *l.Bitmap = Solid(4, 4, PixelFormat::pf8bit, 77, 0, 0);
    // Mode 8 keeps the larger value, so 77 shows over the black base.
    l.BlendMode = 8;
    ASSERT_TRUE(img->ReDraw());
    EXPECT_EQ((At(show, 3, 3)), (std::array<int, 4>{77, 77, 77, 255}));
}

TEST(ComposeLayers, EveryModeDrawsWhatTheKernelDrawsPixelByPixel)
{
    // The compositor's row loops against the one-alpha kernel, with varying
    // colours and alphas, at full and at part opacity; in the top rows the
    // base, in the next ones the layer, has runs of one colour, some of them
    // differing from the run before in red only.
    const int W = 64, H = 48;
    Bitmap base(W, H, PixelFormat::pf24bit), layer(W, H, PixelFormat::pf32bit);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            std::uint8_t* b = base.ScanLine(y) + 3 * x;
            std::uint8_t* l = layer.ScanLine(y) + 4 * x;
            // Runs are 8 pixels wide. Red changes with run % 4 and blue with run / 4, so runs 0 to
            // 3 differ in red alone. A shortcut that reuses the last result and compares only some
            // of the channels would fail here.
            const int run = x / 8;
            const bool baseRuns = y < 6, layerRuns = y >= 6 && y < 12;
            b[0] = static_cast<std::uint8_t>(baseRuns ? run / 4 * 40 : x * 4);
            b[1] = static_cast<std::uint8_t>(y * 5);
            b[2] = static_cast<std::uint8_t>(baseRuns ? run % 4 * 60 : x * y);
            l[0] = static_cast<std::uint8_t>(layerRuns ? run / 4 * 40 : 255 - y * 5);
            l[1] = static_cast<std::uint8_t>(layerRuns ? 90 : x * 3 + y);
            l[2] = static_cast<std::uint8_t>(layerRuns ? run % 4 * 60 : x * 7);
            l[3] = static_cast<std::uint8_t>((x + y) % 4 == 0 ? 255 : (x * 11 + y * 3) & 255);
        }
    auto img = NewComponent();
    ASSERT_TRUE(img->NewImage(true, 0, 24, W, H));
    ASSERT_TRUE(img->ReplaceLayerPixels(0, base));
    ASSERT_TRUE(img->AddLayer(layer));
    // Fresh tables hold zeros, which would make all seven table modes look alike, so each gets
    // contents of its own.
    for (int k = 0; k < 7; ++k)
        for (int i = 0; i < 65536; ++i)
            img->BlendTables[static_cast<std::size_t>(k)][static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i * (k + 3) / 7);
    for (double opacity : {1.0, 0.7})
        for (int mode = 0; mode <= 32; ++mode) {
            img->Layers[1].BlendMode = static_cast<std::uint8_t>(mode);
            img->Layers[1].Opacity = opacity;
            img->SetRandomSeed(77); // dissolve: the same draws in the same order
            ASSERT_TRUE(img->ReDraw());
            // Seeding again before the reference loop means the compositor must visit pixels row
            // by row from the left and draw no number for a pixel with zero alpha.
            img->SetRandomSeed(77);
            for (int y = 0; y < H; ++y)
                for (int x = 0; x < W; ++x) {
                    std::uint8_t px[3];
                    std::memcpy(px, base.ScanLine(y) + 3 * x, 3);
                    const std::uint8_t* l = layer.ScanLine(y) + 4 * x;
                    // The pixel's alpha and the layer's opacity are multiplied in double and
                    // narrowed once. Narrowing each first could change the last bit and break the
                    // exact comparison.
                    img->BlendPixel(px, static_cast<std::uint8_t>(mode), l[0] | (l[1] << 8) | (l[2] << 16),
                                    static_cast<float>(l[3] / 255.0 * opacity));
                    ASSERT_EQ(std::memcmp(px, img->ShowBmp->ScanLine(y) + 3 * x, 3), 0)
                        << "mode " << mode << " opacity " << opacity << " at " << x << "," << y;
                }
        }
}

TEST(ComposeLayers, BadLayerFieldsChangeNothingAndNeverCrash)
{
    auto img = NewComponent();
    ASSERT_TRUE(img->NewImage(true, RgbColor(10, 20, 30), 24, 8, 8));
    ASSERT_TRUE(img->AddLayer(Solid(8, 8, PixelFormat::pf24bit, 255, 255, 255)));
    TkdLayer& l = img->Layers[1];
    // The layer is white over a dark background, so the check fails if even a faint part of the
    // layer is drawn.
    const auto background = [&] {
        EXPECT_TRUE(img->ReDraw());
        EXPECT_EQ((At(*img->ShowBmp, 4, 4)), (std::array<int, 4>{30, 20, 10, 255}));
    };
    l.Opacity = std::numeric_limits<double>::quiet_NaN();
    background();
    l.Opacity = -1;
    background();
    l.Opacity = 1;
    l.BlendMode = 40;
    background();
    l.BlendMode = 0;
    l.Visible = false;
    background();
    l.Visible = true;
    l.Opacity = 0;
    l.KeepStyleOpacity = true; // effects only, and this layer has none
    background();
    // A short alpha limits what is drawn; a missing mask bitmap is no mask.
    l.Opacity = 1;
    *l.Alpha = Solid(3, 2, PixelFormat::pf8bit, 255, 0, 0);
    l.HasMask = true;
    // Near the ends of the int range, adding the layer's width to Left would overflow, so clipping
    // needs wider arithmetic. Only successful completion is checked at both extremes.
    l.Left = std::numeric_limits<int>::max() - 1;
    EXPECT_TRUE(img->ReDraw());
    l.Left = std::numeric_limits<int>::min();
    EXPECT_TRUE(img->ReDraw());
    l.Left = 0;
    ASSERT_TRUE(img->ReDraw());
    // The 3 by 2 alpha plane ends at (2, 1), which is drawn white; its neighbours to the right and
    // below show the background although the colour bitmap reaches further.
    EXPECT_EQ(At(*img->ShowBmp, 2, 1)[0], 255);
    EXPECT_EQ(At(*img->ShowBmp, 3, 1)[0], 30);
    EXPECT_EQ(At(*img->ShowBmp, 2, 2)[0], 30);
    Bitmap tooSmall(4, 4, PixelFormat::pf24bit), wrong(8, 8, PixelFormat::pf32bit);
    // The first target has the right format but is too small, and the second has the right size
    // but the wrong format, so each requirement is tested by itself.
    EXPECT_FALSE(img->ComposeLayers(tooSmall));
    EXPECT_FALSE(img->ComposeLayers(wrong));
}

TEST(FlattenToBitmap, StartsFromTheBackgroundAndKeepsAlpha)
{
    auto img = NewComponent();
    ASSERT_TRUE(img->NewImage(true, RgbColor(40, 80, 120), 24, 6, 6));
    img->Layers[0].Visible = false;
    Bitmap flat;
    ASSERT_TRUE(img->FlattenToBitmap(flat, false));
    ASSERT_EQ(flat.Format(), PixelFormat::pf32bit);
    // With the only layer hidden, the pixel still carries the document's colour at alpha 0.
    EXPECT_EQ((At(flat, 5, 5)), (std::array<int, 4>{120, 80, 40, 0}));
    ASSERT_TRUE(img->FlattenToBitmap(flat, true));
    // Passing true makes the result opaque although the layer is still hidden.
    EXPECT_EQ(At(flat, 0, 0)[3], 255);

    ASSERT_TRUE(img->AddLayer(Solid(2, 2, PixelFormat::pf24bit, 200, 100, 50)));
    ASSERT_TRUE(img->FlattenToBitmap(flat, false));
    EXPECT_EQ((At(flat, 1, 1)), (std::array<int, 4>{50, 100, 200, 255}));
    EXPECT_EQ((At(flat, 2, 2)), (std::array<int, 4>{120, 80, 40, 0}));
    img->Layers[1].BlendMode = 9;
    ASSERT_TRUE(img->FlattenToBitmap(flat, false));
    // The layer multiplies with the background colour even where the target alpha is 0: blue is 50
    // * 120 / 255 = 23.5, rounded to 24. The result is opaque because the layer is.
    EXPECT_EQ((At(flat, 1, 1)),
              (std::array<int, 4>{static_cast<int>(DelphiRound(50 * 120 / 255.0L)), static_cast<int>(DelphiRound(100 * 80 / 255.0L)),
                                  static_cast<int>(DelphiRound(200 * 40 / 255.0L)), 255}));

    // Alpha 255 at opacity 0.5 over a target alpha of 128: a' ≈ 0.6658 and alpha 192.
    auto half = NewComponent();
    ASSERT_TRUE(half->NewImage(true, RgbColor(0, 0, 0), 32, 2, 2));
    half->Layers[0].Bitmap->Fill(RgbColor(0, 0, 0));
    // The base layer's alpha is cleared in both rows, so the target starts fully transparent and
    // layer 1 alone sets its alpha.
    std::memset(half->Layers[0].Alpha->ScanLine(0), 0, 2);
    std::memset(half->Layers[0].Alpha->ScanLine(1), 0, 2);
    ASSERT_TRUE(half->AddLayer(Solid(2, 2, PixelFormat::pf24bit, 0, 0, 0)));
    Bitmap mid = Solid(2, 2, PixelFormat::pf32bit, 0, 0, 200, 255);
    ASSERT_TRUE(half->AddLayer(mid));
    half->Layers[1].Opacity = 128 / 255.0; // makes the target alpha 128
    half->Layers[2].Opacity = 0.5;
    ASSERT_TRUE(half->FlattenToBitmap(flat, false));
    // Coverages combine as 0.5 + 0.50196 - 0.5 * 0.50196 = 0.75098, which is 191.5 of 255 and
    // rounds to 192. The source's share of the colour is 0.5 / 0.75098 = 0.6658, so blue 200
    // becomes 133.
    EXPECT_EQ(At(flat, 0, 0)[3], 192);
    EXPECT_EQ(At(flat, 0, 0)[0], DelphiRound(200 * 0.665796L));
}

} // namespace

// Bilinear resizing gives a 32-bit colour layer the same colours as a 24-bit
// one of the same pixels, and keeps its format.
TEST(kdImageVcl, BilinearResizeOfA32BitLayerMatchesThe24BitOne)
{
    Bitmap colours(20, 10, PixelFormat::pf24bit);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 20; ++x) {
            std::uint8_t* p = colours.ScanLine(y) + x * 3;
            // The gradients stay within a byte, at most 228 and 225, while red alternates between
            // 0 and 255 from pixel to pixel, so any difference in interpolation shows up strongly.
            p[0] = std::uint8_t(x * 12), p[1] = std::uint8_t(y * 25), p[2] = std::uint8_t((x + y) % 2 ? 255 : 0);
        }
    std::array<Bitmap, 2> results;
    int k = 0;
    for (const int bits : {24, 32}) {
        auto doc = std::make_unique<TkdImageVcl>();
        ASSERT_TRUE(doc->NewImage(false, 0, bits, 20, 10));
        Bitmap layer = colours;
        // The test pixels are converted to the document's own format before they are assigned, so
        // both documents start with the same colours in their native layouts.
        layer.SetPixelFormat(doc->Layers[0].Bitmap->Format());
        *doc->Layers[0].Bitmap = layer;
        ASSERT_TRUE(doc->ResizeLayer(0, 33, 17, 1)) << bits;
        EXPECT_EQ(doc->Layers[0].Bitmap->Format(), layer.Format()) << bits;
        results[static_cast<std::size_t>(k)] = *doc->Layers[0].Bitmap;
        // Both results are brought to 24-bit form so that the comparison covers colour bytes only
        // and ignores the fourth byte of the 32-bit layer.
        results[static_cast<std::size_t>(k)].SetPixelFormat(PixelFormat::pf24bit);
        ++k;
    }
    ASSERT_EQ(results[0].Width(), 33);
    ASSERT_EQ(results[1].Height(), 17);
    // Rows are compared one at a time over 33 * 3 bytes, which leaves out any padding at the end
    // of a row.
    for (int y = 0; y < 17; ++y)
        EXPECT_EQ(std::memcmp(results[0].ScanLine(y), results[1].ScanLine(y), 33 * 3), 0) << y;
}
