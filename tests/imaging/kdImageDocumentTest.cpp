/*
 * Exercises the layered image document TkdImageVcl through its calls and public fields: loading
 * bitmaps, selections, canvas size, histograms, cropping, brightness and contrast. A test
 * typically makes a small white document with Document, feeds it bitmaps from Filled, runs an
 * operation and reads single pixels back through Px or Byte. Colours go into Filled as red, green,
 * blue but come out of Px in memory order, blue first. A selection takes two steps, building the
 * mask and then setting Active, and SelectRect does both. Several tests also make a call that must
 * be refused and check that the document kept its size.
 */
#include "imaging/kdImageVcl.h"

#include "platform/Bitmap.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <memory>

namespace {

// The white fill matters to later checks: tests read 255 from a new document's background or layer
// to tell that nothing has drawn there yet.
std::unique_ptr<TkdImageVcl> Document(int w, int h)
{
    auto img = std::make_unique<TkdImageVcl>();
    img->NewImage(true, 0xFFFFFF, 24, w, h);
    return img;
}

// An 8-bit bitmap takes only r, as its grey value or palette index, and ignores g, b and a. A
// 24-bit one ignores a.
Bitmap Filled(int w, int h, PixelFormat f, int r, int g, int b, int a = 255)
{
    Bitmap bmp(w, h, f);
    const int bpp = bmp.BytesPerPixel();
    for (int y = 0; y < h; ++y) {
        // The row pointer is fetched anew for each y, so the fill does not depend on how rows are
        // padded or ordered in memory.
        std::uint8_t* p = bmp.ScanLine(y);
        for (int x = 0; x < w; ++x, p += bpp) {
            if (bpp == 1) {
                p[0] = static_cast<std::uint8_t>(r);
                continue;
            }
            p[0] = static_cast<std::uint8_t>(b), p[1] = static_cast<std::uint8_t>(g), p[2] = static_cast<std::uint8_t>(r);
            if (bpp == 4)
                p[3] = static_cast<std::uint8_t>(a);
        }
    }
    return bmp;
}

// Formats without an alpha byte report 255 as the fourth value, so one four-value array can
// describe a pixel of any depth used here. Coordinates are not checked against the bitmap's size.
std::array<int, 4> Px(const Bitmap& b, int x, int y)
{
    const int bpp = b.BytesPerPixel();
    const std::uint8_t* p = b.ScanLine(y) + x * bpp;
    if (bpp == 1)
        return {p[0], p[0], p[0], 255};
    return {p[0], p[1], p[2], bpp == 4 ? p[3] : 255};
}

// Here x counts bytes, not pixels. The two agree on 8-bit bitmaps such as alpha planes and masks;
// in a 24-bit row, offset 16 would be the green byte of pixel 5.
int Byte(const Bitmap& b, int x, int y) { return b.ScanLine(y)[x]; }

// A rectangle selection on layer 0 from (x0, y0) to (x1, y1), exclusive.
void SelectRect(TkdImageVcl& img, int x0, int y0, int x1, int y1)
{
    // Kind and both corner points have to be in place before BuildSelectionMask, which takes the
    // shape from them.
    img.SelRgn.Kind = 0;
    img.SelRgn.Points[0] = {x0, y0};
    img.SelRgn.Points[1] = {x1, y1};
    // A failed ASSERT returns from this helper only, so the calling test would go on with Active
    // not set here.
    ASSERT_TRUE(img.BuildSelectionMask(0, 0, 0, 0, false));
    img.SelRgn.Active = true;
}

// ---------------------------------------------------------------------------
// A document from a bitmap, a layer as 32 bits.

TEST(LoadFromBitmap, ThirtyTwoBitsGiveATransparentDocumentOthersAnOpaqueOne)
{
    // The starting size differs from the 8 x 6 source, so the size checks below can only pass if
    // the load replaced the document.
    auto img = Document(5, 5);
    Bitmap half = Filled(8, 6, PixelFormat::pf32bit, 10, 20, 30, 255);
    // Columns 4 to 7 become fully transparent while their colour bytes stay.
    for (int y = 0; y < 6; ++y)
        for (int x = 4; x < 8; ++x)
            half.ScanLine(y)[x * 4 + 3] = 0;
    ASSERT_TRUE(img->LoadFromBitmap(half));
    EXPECT_EQ(img->LayersCount, 1);
    EXPECT_EQ(img->ImageWidth, 8);
    EXPECT_EQ(img->ImageHeight, 6);
    EXPECT_EQ(img->BackMode, 0);
    EXPECT_EQ(img->BitDepth, 24);
    EXPECT_TRUE(img->CanReDraw);
    EXPECT_EQ(img->Layers[0].Name, QStringLiteral("背景图层"));
    // The layer splits a 32-bit source in two: colours in a 24-bit bitmap and the fourth byte in
    // the separate Alpha plane, checked on both sides of column 4.
    EXPECT_EQ(img->Layers[0].Bitmap->Format(), PixelFormat::pf24bit);
    EXPECT_EQ(Byte(*img->Layers[0].Alpha, 5, 2), 0);
    EXPECT_EQ(Byte(*img->Layers[0].Alpha, 2, 2), 255);
    EXPECT_EQ(Byte(*img->BackBmp, 0, 0), 192); // the checkerboard
    // No ReDraw comes before this, so the load itself must have composed the view.
    EXPECT_EQ(Px(*img->ShowBmp, 1, 1), (std::array<int, 4>{30, 20, 10, 255}));
    // SourceFormat remembers the depth of the loaded bitmap rather than the layer's: 7 for 32
    // bits, 6 for 24 and 3 for 8 in these tests.
    EXPECT_EQ(img->SourceFormat, 7);

    // Loading again into the same document also shows that BackMode goes from 0 back to 2 and that
    // the old transparency is gone.
    ASSERT_TRUE(img->LoadFromBitmap(Filled(3, 2, PixelFormat::pf24bit, 1, 2, 3)));
    EXPECT_EQ(img->BackMode, 2);
    EXPECT_EQ(img->BackColor, 0xFFFFFFu);
    EXPECT_EQ(Byte(*img->Layers[0].Alpha, 2, 1), 255);
    EXPECT_EQ(img->SourceFormat, 6);
}

TEST(LoadFromBitmap, EightBitSourcesKeepTheirPaletteAndTellGrey)
{
    struct Case {
        QRgb entry1, entry0;
        bool grey;
    } cases[] = {
        {qRgb(1, 1, 1), qRgb(9, 0, 0), true}, // entry 0 is not compared
        {qRgb(1, 2, 1), qRgb(0, 0, 0), false},
    };
    for (const Case& c : cases) {
        // Each pixel holds index 1, so the layer's colour must come from palette entry 1.
        Bitmap src = Filled(4, 4, PixelFormat::pf8bit, 1, 0, 0);
        QVector<QRgb> pal = CreateGrayPalette();
        pal[0] = c.entry0;
        pal[1] = c.entry1;
        src.SetPalette(pal);
        auto img = Document(2, 2);
        ASSERT_TRUE(img->LoadFromBitmap(src));
        EXPECT_EQ(img->SourceIsGray, c.grey);
        EXPECT_TRUE(img->SourcePaletteValid);
        EXPECT_EQ(img->SourceFormat, 3);
        EXPECT_EQ(img->SourcePalette.Entries[1][1], qGreen(c.entry1));
        // The second case is the telling one: entry 1 has green 2, so copying the index 1 instead
        // of looking it up would fail.
        EXPECT_EQ(Px(*img->Layers[0].Bitmap, 0, 0)[1], qGreen(c.entry1));
    }
}

TEST(LoadFromBitmap, EmptyOrOversizedBitmapsChangeNothing)
{
    auto img = Document(7, 7);
    EXPECT_FALSE(img->LoadFromBitmap(Bitmap()));
    // One pixel past the limit in width only; a single 8-bit row keeps this oversized bitmap cheap
    // to allocate.
    EXPECT_FALSE(img->LoadFromBitmap(Bitmap(TkdImageVcl::MaxSide + 1, 1, PixelFormat::pf8bit)));
    EXPECT_EQ(img->ImageWidth, 7);
    EXPECT_EQ(img->LayersCount, 1);
}

TEST(LoadFromBitmap, ANewDocumentDropsTheOldSelection)
{
    auto img = Document(20, 20);
    SelectRect(*img, 0, 0, 5, 5);
    ASSERT_TRUE(img->LoadFromBitmap(Filled(4, 4, PixelFormat::pf24bit, 0, 0, 0)));
    EXPECT_FALSE(img->SelRgn.Active);
    // The mask has to go as well as the flag, since it was built for the 20 x 20 document and
    // would not fit the 4 x 4 one.
    EXPECT_FALSE(img->SelRgn.Mask);
    Bitmap out;
    EXPECT_FALSE(img->CopySelection(out));
}

TEST(GetLayerBitmap32, ColoursWithTheAlphaAsFourthByte)
{
    auto img = Document(6, 4);
    // The layer keeps the 3 x 2 size of its bitmap and is not stretched to the 6 x 4 document.
    img->AddLayer(Filled(3, 2, PixelFormat::pf32bit, 200, 100, 50, 77));
    Bitmap out;
    ASSERT_TRUE(img->GetLayerBitmap32(1, 0, out));
    EXPECT_EQ(out.Format(), PixelFormat::pf32bit);
    EXPECT_EQ(out.Width(), 3);
    // The alpha 77 was stored apart from the colours and has to be joined to them again here.
    EXPECT_EQ(Px(out, 2, 1), (std::array<int, 4>{50, 100, 200, 77}));
    // Layers 0 and 1 exist, so 2 is the first index out of range.
    EXPECT_FALSE(img->GetLayerBitmap32(2, 0, out));
}

// ---------------------------------------------------------------------------
// The selected part, the selection from alpha, its bounds.

TEST(CopySelection, EllipseGivesItsBoxTransparentOutsideInTheBackColour)
{
    auto img = Document(40, 30);
    img->Layers[0].Bitmap->Fill(RgbColor(10, 20, 30));
    img->BackColor = RgbColor(1, 2, 3);
    img->SelRgn.Kind = 2;
    // The second point is exclusive, so the box is 25 - 5 = 20 wide and 17 - 5 = 12 high.
    img->SelRgn.Points[0] = {5, 5};
    img->SelRgn.Points[1] = {25, 17};
    ASSERT_TRUE(img->BuildSelectionMask(0, 0, 0, 0, false));
    Bitmap out;
    EXPECT_FALSE(img->CopySelection(out)); // not active yet
    img->SelRgn.Active = true;
    ASSERT_TRUE(img->CopySelection(out));
    EXPECT_EQ(out.Width(), 20);
    EXPECT_EQ(out.Height(), 12);
    EXPECT_EQ(Px(out, 10, 6), (std::array<int, 4>{30, 20, 10, 255}));
    // The box corner lies outside the ellipse, so it takes BackColor (1, 2, 3), stored blue first,
    // with alpha 0.
    EXPECT_EQ(Px(out, 0, 0), (std::array<int, 4>{3, 2, 1, 0}));

    // A half-selected pixel halves the alpha; an empty mask gives nothing.
    img->SelRgn.Mask->ScanLine(11)[15] = 128;
    // The mask uses document coordinates while the copy starts at the box corner (5, 5), so mask
    // pixel (15, 11) is copy pixel (10, 6).
    ASSERT_TRUE(img->CopySelection(out));
    EXPECT_EQ(Px(out, 10, 6)[3], 128);
    // Active is still true from above, so the refusal must come from the mask being empty and not
    // from the flag.
    img->SelRgn.Kind = 9;
    img->BuildSelectionMask(0, 0, 0, 0, false);
    EXPECT_FALSE(img->CopySelection(out));
}

TEST(SelectFromLayerAlpha, EveryPixelWithSomeAlphaIsFullySelected)
{
    auto img = Document(10, 10);
    img->AddLayer(Filled(4, 3, PixelFormat::pf32bit, 0, 0, 0, 0));
    img->Layers[1].Left = 2;
    img->Layers[1].Top = 3;
    Bitmap& alpha = *img->Layers[1].Alpha;
    // Alpha 1 is the smallest value that counts as selected. It must become 255 just as 128 does,
    // so soft edges are not carried into the mask.
    alpha.ScanLine(0)[0] = 1;
    alpha.ScanLine(1)[1] = 128;
    alpha.ScanLine(2)[3] = 255;
    ASSERT_TRUE(img->SelectFromLayerAlpha(1));
    // This mask is only as large as the layer and is placed by SelRgn.Left and Top, unlike the
    // rectangle masks, which these tests index by document position.
    const Bitmap& m = *img->SelRgn.Mask;
    EXPECT_EQ(m.Width(), 4);
    EXPECT_EQ(img->SelRgn.Left, 2);
    EXPECT_EQ(img->SelRgn.Top, 3);
    EXPECT_EQ(img->SelRgn.Kind, 4);
    EXPECT_TRUE(img->SelRgn.Active);
    EXPECT_EQ(Byte(m, 0, 0), 255);
    EXPECT_EQ(Byte(m, 1, 1), 255);
    EXPECT_EQ(Byte(m, 3, 2), 255);
    EXPECT_EQ(Byte(m, 1, 0), 0);
    EXPECT_FALSE(img->SelectFromLayerAlpha(5));
}

TEST(SelectionBounds, FilledSquareGivesItsCorners)
{
    auto img = Document(100, 100);
    SelectRect(*img, 10, 20, 30, 40);
    QPoint maxP, minP;
    // The maximum comes before the minimum in the argument order. Both are inclusive, so the
    // exclusive corner (30, 40) is reported as (29, 39).
    img->SelectionBounds(0, maxP, minP);
    EXPECT_EQ(minP, QPoint(10, 20));
    EXPECT_EQ(maxP, QPoint(29, 39));

    // Squares on the mask's edges and the whole mask.
    struct Case {
        QRect rect;
        QPoint min, max;
    } cases[] = {
        {QRect(0, 0, 5, 5), {0, 0}, {4, 4}},
        {QRect(90, 95, 10, 5), {90, 95}, {99, 99}},
        {QRect(0, 0, 100, 100), {0, 0}, {99, 99}},
    };
    for (const Case& c : cases) {
        // QRect's right() is left + width - 1, so adding 1 gives the exclusive edge SelectRect
        // wants: for x 90 and width 10, 99 + 1 = 100.
        SelectRect(*img, c.rect.left(), c.rect.top(), c.rect.right() + 1, c.rect.bottom() + 1);
        img->SelectionBounds(0, maxP, minP);
        EXPECT_EQ(minP, c.min) << c.rect.x() << "," << c.rect.y();
        EXPECT_EQ(maxP, c.max) << c.rect.x() << "," << c.rect.y();
    }

    // Without an active selection the points stay; an empty mask gives the
    // starting values.
    img->SelRgn.Active = false;
    // A value no scan could produce, so an untouched point can be told from a computed one.
    maxP = minP = QPoint(-7, -7);
    img->SelectionBounds(0, maxP, minP);
    EXPECT_EQ(maxP, QPoint(-7, -7));
    SelectRect(*img, 0, 0, 0, 0);
    img->SelectionBounds(0, maxP, minP);
    // A minimum of 100 above a maximum of 0 is how a caller can recognise that no pixel was
    // selected.
    EXPECT_EQ(maxP, QPoint(0, 0));
    EXPECT_EQ(minP, QPoint(100, 100));
}

// ---------------------------------------------------------------------------
// Canvas, layers and background.

TEST(ResizeCanvas, LayersKeepTheirPlacesAndBadSizesChangeNothing)
{
    auto img = Document(50, 40);
    img->AddLayer(Filled(30, 20, PixelFormat::pf24bit, 1, 1, 1));
    img->Layers[1].Left = 25;
    img->Layers[1].Top = 30;
    // After the cut to 20 x 10 the layer at (25, 30) lies wholly outside the canvas, yet it keeps
    // its place and its size.
    ASSERT_TRUE(img->ResizeCanvas(20, 10));
    EXPECT_EQ(img->ImageWidth, 20);
    EXPECT_EQ(img->ShowBmp->Width(), 20);
    EXPECT_EQ(img->BackBmp->Height(), 10);
    EXPECT_EQ(img->Layers[1].Left, 25);
    EXPECT_EQ(img->Layers[1].Bitmap->Width(), 30);
    EXPECT_EQ(img->Layers[0].Bitmap->Width(), 50);
    EXPECT_EQ(img->ViewWidth, 20);
    // Composing must also work with a layer that no longer touches the canvas.
    EXPECT_TRUE(img->ReDraw());
    for (const auto size : {QSize(0, 5), QSize(5, -1), QSize(TkdImageVcl::MaxSide + 1, 5)}) {
        EXPECT_FALSE(img->ResizeCanvas(size.width(), size.height()));
        EXPECT_EQ(img->ImageWidth, 20);
        EXPECT_EQ(img->ShowBmp->Width(), 20);
    }
    // A transparent document draws its checkerboard over the new size.
    img->BackMode = 0;
    ASSERT_TRUE(img->ResizeCanvas(40, 40));
    // The probed bytes fit a grid that changes every 16 bytes and 16 rows: offset 16 in row 0
    // falls in a white cell, and 35 in row 35 in a grey one.
    EXPECT_EQ(Byte(*img->BackBmp, 16, 0), 255);
    EXPECT_EQ(Byte(*img->BackBmp, 35, 35), 192);
}

TEST(DrawTransparentGrid, RefillsTheBackground)
{
    auto img = Document(40, 40);
    EXPECT_EQ(Byte(*img->BackBmp, 0, 0), 255);
    ASSERT_TRUE(img->DrawTransparentGrid());
    EXPECT_EQ(Byte(*img->BackBmp, 0, 0), 192);
    EXPECT_EQ(Byte(*img->BackBmp, 16, 0), 255);
    EXPECT_EQ(Byte(*img->BackBmp, 16, 16), 192);
    EXPECT_EQ(Byte(*img->BackBmp, 33, 1), 192);
    // This document never had NewImage called, so it has no background to fill.
    TkdImageVcl empty;
    EXPECT_FALSE(empty.DrawTransparentGrid());
}

// ---------------------------------------------------------------------------
// Histogram, cropping, brightness and contrast.

TEST(GetSelectionHistogram, CountsOnlySelectedPixelsOfColourBitmaps)
{
    auto img = Document(20, 20);
    img->AddLayer(Filled(10, 10, PixelFormat::pf24bit, 200, 100, 50));
    img->Layers[1].Left = 5;
    img->Layers[1].Top = 5;
    // Slot 0 holds the number of pixels counted and slot 1 + v the count for value v, hence 257
    // entries for 256 values.
    std::array<std::int32_t, 257> counts{}, plain{};
    const Bitmap& layer = *img->Layers[1].Bitmap;

    // Without a selection: the plain histogram.
    ASSERT_TRUE(img->GetSelectionHistogram(layer, 1, counts));
    img->GetHistogram(layer, 1, plain);
    EXPECT_EQ(counts, plain);

    // The selection (0,0)-(8,8) of the document covers 3 × 3 of the layer.
    SelectRect(*img, 0, 0, 8, 8);
    // The selection is in document coordinates and the bitmap passed in carries no position, so
    // the layer whose Left and Top apply is made current first.
    img->CurrLayerID = 1;
    struct Case {
        // Channel 0 is the weighted grey, here 124200 / 1000 = 124 after integer division.
        // Channels 1 to 3 are red, green and blue. Channel 4 still totals 9 pixels but puts none
        // in bin 0.
        int channel, bin, count;
    } cases[] = {{0, (299 * 200 + 587 * 100 + 114 * 50) / 1000, 9}, {1, 200, 9}, {2, 100, 9}, {3, 50, 9}, {4, 0, 0}};
    for (const Case& c : cases) {
        ASSERT_TRUE(img->GetSelectionHistogram(layer, static_cast<std::uint8_t>(c.channel), counts));
        EXPECT_EQ(counts[0], 9) << c.channel;
        EXPECT_EQ(counts[1 + c.bin], c.count) << c.channel;
    }
    // A selection that misses the bitmap counts nothing.
    SelectRect(*img, 16, 0, 20, 4);
    ASSERT_TRUE(img->GetSelectionHistogram(layer, 1, counts));
    EXPECT_EQ(counts, (std::array<std::int32_t, 257>{}));
    // 32-bit bitmaps count every pixel, alpha included.
    const Bitmap b32 = Filled(3, 3, PixelFormat::pf32bit, 0, 0, 0, 9);
    // The selection that missed the layer is still active, yet all 9 pixels are counted.
    ASSERT_TRUE(img->GetSelectionHistogram(b32, 4, counts));
    EXPECT_EQ(counts[0], 9);
    EXPECT_EQ(counts[1 + 9], 9);
}

TEST(CropToSelection, CutsLayersHidesMissedOnesAndFadesBySoftMask)
{
    auto img = Document(100, 80);
    img->BackColor = RgbColor(0, 0, 200);
    img->Layers[0].Bitmap->Fill(RgbColor(100, 100, 100));
    img->AddLayer(Filled(40, 30, PixelFormat::pf24bit, 250, 0, 0));
    img->Layers[1].Left = 20;
    img->Layers[1].Top = 10;
    img->Layers[1].Bitmap->ScanLine(15)[15 * 3 + 1] = 77; // a marked pixel at (35, 25)
    img->AddLayer(Filled(10, 10, PixelFormat::pf24bit, 0, 250, 0));
    img->Layers[2].Left = 85;
    // The layer covers (85, 65) to (95, 75), clear of the selection that ends at (70, 50).
    img->Layers[2].Top = 65;
    SelectRect(*img, 30, 20, 70, 50);
    // One half-selected pixel at document (32, 21).
    img->SelRgn.Mask->ScanLine(21)[32] = 51;

    img->CropToSelection();
    EXPECT_EQ(img->ImageWidth, 40);
    EXPECT_EQ(img->ImageHeight, 30);
    EXPECT_EQ(img->ShowBmp->Width(), 40);
    EXPECT_EQ(img->BackBmp->Height(), 30);
    // The mask moves by the crop's origin instead of being cut, so it still lines up with the same
    // picture content.
    EXPECT_EQ(img->SelRgn.Left, -30);
    EXPECT_EQ(img->SelRgn.Top, -20);
    // The partly covered layer keeps its pixels at the same canvas place.
    const TkdLayer& l1 = img->Layers[1];
    // The layer spanned x 20 to 60 and y 10 to 40. Its overlap with the selection is x 30 to 60
    // and y 20 to 40, so 30 x 20 pixels remain, starting at the new origin.
    EXPECT_EQ(l1.Left, 0);
    EXPECT_EQ(l1.Top, 0);
    EXPECT_EQ(l1.Bitmap->Width(), 30);
    EXPECT_EQ(l1.Bitmap->Height(), 20);
    EXPECT_EQ(l1.Alpha->Width(), 30);
    EXPECT_EQ(Px(*l1.Bitmap, 5, 5)[1], 77);
    // The half-selected pixel: alpha 255 × 51 / 255, colour faded to blue.
    EXPECT_EQ(Byte(*l1.Alpha, 2, 1), 51);
    // Adding 127 before dividing by 255 rounds to nearest: blue is 40927 / 255 = 160 and red 12877
    // / 255 = 50.
    EXPECT_EQ(Px(*l1.Bitmap, 2, 1), (std::array<int, 4>{(0 * 51 + 200 * 204 + 127) / 255, 0, (250 * 51 + 127) / 255, 255}));
    // The missed layer is hidden and marked.
    EXPECT_FALSE(img->Layers[2].Visible);
    EXPECT_EQ(img->Layers[2].LayerTag, 99);
    // The hidden layer's position is not shifted by the crop.
    EXPECT_EQ(img->Layers[2].Left, 85);
    EXPECT_EQ(img->Layers[0].Bitmap->Width(), 40);
    EXPECT_TRUE(img->ReDraw());
}

TEST(CropToSelection, EmptyOrInactiveSelectionChangesNothing)
{
    auto img = Document(50, 40);
    SelectRect(*img, 0, 0, 0, 0); // active, but the mask is all 0
    img->CropToSelection();
    EXPECT_EQ(img->ImageWidth, 50);
    EXPECT_EQ(img->Layers[0].Bitmap->Width(), 50);
    EXPECT_TRUE(img->Layers[0].Visible);
    SelectRect(*img, 5, 5, 10, 10);
    img->SelRgn.Active = false;
    img->CropToSelection();
    EXPECT_EQ(img->ImageWidth, 50);
}

TEST(AdjustBrightnessContrast, ValuesMoveAwayFromOrTowardTheMiddle)
{
    struct Case {
        // The results fit 128 + (in - 128) x (1 + contrast / 128) + brightness, clamped to 0..255.
        // With contrast 64, 200 gives 128 + 72 x 1.5 = 236. The last case fixes the order:
        // contrast -128 flattens 0 to 128 and brightness then adds 10.
        int contrast, brightness, in, out;
    } cases[] = {
        {128, 0, 200, 255}, {128, 0, 100, 72}, {-128, 0, 200, 128}, {-128, 0, 100, 128},
        {64, 0, 200, 236},  {-64, 0, 60, 94},  {0, -128, 100, 0},   {0, 100, 200, 255},
        {0, 0, 37, 37},     {128, 0, 128, 128}, {-128, 10, 0, 138},
    };
    for (const Case& c : cases) {
        auto img = Document(3, 2);
        const Bitmap source = Filled(3, 2, PixelFormat::pf24bit, c.in, c.in, c.in);
        // Pixels are read from the separate source and written to the layer, which starts out
        // white.
        ASSERT_TRUE(img->AdjustBrightnessContrast(0, source, c.contrast, c.brightness));
        EXPECT_EQ(Px(*img->Layers[0].Bitmap, 2, 1)[0], c.out)
            << c.contrast << " " << c.brightness << " " << c.in;
        EXPECT_EQ(Byte(*img->Layers[0].Alpha, 2, 1), 255);
    }
    auto img = Document(3, 2);
    // The source must have the layer's size, and the next call names a layer that does not exist.
    // The white pixel afterwards shows that neither call wrote anything.
    EXPECT_FALSE(img->AdjustBrightnessContrast(0, Filled(2, 2, PixelFormat::pf24bit, 0, 0, 0), 10, 10));
    EXPECT_FALSE(img->AdjustBrightnessContrast(1, Filled(3, 2, PixelFormat::pf24bit, 0, 0, 0), 10, 10));
    EXPECT_EQ(Px(*img->Layers[0].Bitmap, 0, 0)[0], 255);
}

} // namespace

// A grey colour layer is cut and faded like any other: its alpha scaled by
// the soft mask, its grey faded toward the background colour's grey.
TEST(CropToSelection, GreyLayersFadeTowardTheBackgroundsGrey)
{
    auto img = Document(100, 80);
    img->BackColor = RgbColor(0, 0, 200);  // grey (200 x 114 + 500) / 1000 = 23
    ASSERT_TRUE(img->AddLayer(Filled(40, 30, PixelFormat::pf24bit, 250, 0, 0)));
    // Assigning over the layer's bitmap makes it 8-bit while its Alpha plane stays, so the size
    // must remain 40 x 30.
    Bitmap grey = Bitmap::Filled(40, 30, PixelFormat::pf8bit, 250);
    *img->Layers[1].Bitmap = grey;
    img->Layers[1].Left = 20;
    img->Layers[1].Top = 10;
    SelectRect(*img, 30, 20, 70, 50);
    img->SelRgn.Mask->ScanLine(21)[32] = 51;

    img->CropToSelection();
    const TkdLayer& l1 = img->Layers[1];
    // Byte only addresses pixels in 8-bit rows, so the format is settled before the values are
    // read.
    ASSERT_EQ(l1.Bitmap->Format(), PixelFormat::pf8bit);
    ASSERT_EQ(l1.Bitmap->Width(), 30);
    EXPECT_EQ(Byte(*l1.Alpha, 2, 1), 51);
    // Worked out, (12750 + 4692 + 127) / 255 = 68.
    EXPECT_EQ(Byte(*l1.Bitmap, 2, 1), (250 * 51 + 23 * 204 + 127) / 255);
    // Fully selected pixels keep their values.
    EXPECT_EQ(Byte(*l1.Bitmap, 5, 5), 250);
    EXPECT_EQ(Byte(*l1.Alpha, 5, 5), 255);
}
