// The playback rules by table: anchors, entry kinds, GIF sheets, texture
// sides, opacities, photo effects and order, karaoke slots.
#include "player/AlbumPlayTables.h"

#include "enhanced/EnhancedTables.h"

#include <gtest/gtest.h>

#include <deque>

namespace {

TEST(AlbumPlayTables, AnchorsInTheArea)
{
    // Area 800 x 600, layer 100 x 50, margin 10.
    struct Case {
        // Anchor 0 centres the layer, 1 is the top left corner and 2 to 8 run on counterclockwise
        // to the top centre. Only the rows for 9 put a value in Packed.
        int Anchor;
        // The high 16 bits hold X and the low 16 bits Y, both in thousandths of the area.
        std::int32_t Packed;
        int X, Y;
    };
    // Centred, (800 - 100) / 2 = 350 and (600 - 50) / 2 = 275; at the bottom right, 800 - 100 - 10
    // = 690 and 600 - 50 - 10 = 540. Anchor 9 ignores layer size and margin: 500 thousandths of
    // 800 is 400. The negative Y goes through PackPosThousandths because a plain sum would borrow
    // one from the X half.
    for (const Case& c : {Case{0, 0, 350, 275}, {1, 0, 10, 10}, {2, 0, 10, 275}, {3, 0, 10, 540}, {4, 0, 350, 540},
                          {5, 0, 690, 540}, {6, 0, 690, 275}, {7, 0, 690, 10}, {8, 0, 350, 10},
                          {9, (500 << 16) + 250, 400, 150}, {9, PackPosThousandths(100, -50), 80, -30}}) {
        const QPoint p = LayerAnchor(c.Anchor, c.Packed, 800, 600, 100, 50, 10);
        EXPECT_EQ(p, QPoint(c.X, c.Y)) << "anchor " << c.Anchor;
    }
}

TEST(AlbumPlayTables, EntryKindsStartWhereTheTableSays)
{
    struct Case {
        int Kind;
        int X, Y, Flags;
        bool Far, Near;
    };
    // Area 800 x 600, layer 100 x 50 at (200, 300); custom entry at (625, 250)
    // thousandths, away from the layer's own place.
    const Case cases[] = {
        {0, 200, 300, 0, false, false},       {1, 200, 300, MotionFade, false, false},
        {2, -100, -50, MotionMove, false, false}, {3, -100, 275, MotionMove, false, false},
        {4, -100, 650, MotionMove, false, false}, {5, 350, 650, MotionMove, false, false},
        {6, 900, 650, MotionMove, false, false},  {7, 900, 275, MotionMove, false, false},
        {8, 900, -50, MotionMove, false, false},  {9, 350, -50, MotionMove, false, false},
        {10, 200, 300, MotionMove, true, false},  {11, 200, 300, MotionMove, false, true},
        {12, 200, -50, MotionMove, false, false}, {13, 200, 650, MotionMove, false, false},
        {14, -100, 300, MotionMove, false, false}, {15, 900, 300, MotionMove, false, false},
        {16, 500, 150, MotionMove, false, false}, {17, 350, -50, MotionMove | MotionFade, false, false},
        {160, 900, -50, MotionMove | MotionFade, false, false},
    };
    // Entries from the left or top start at minus the layer's size, but those from the right or
    // bottom start a full layer beyond the edge: 800 + 100 = 900 and 600 + 50 = 650. Kinds 12 to
    // 15 keep one coordinate of Position, and kind 16 takes 625 thousandths of 800 = 500.
    for (const Case& c : cases) {
        TLayerMotionInput in;
        in.Kind = c.Kind;
        in.Position = {200, 300};
        in.W = 800;
        in.H = 600;
        in.w = in.FrameWidth = 100;
        in.h = in.FrameHeight = 50;
        in.CustomX = 625;
        in.CustomY = 250;
        const TLayerMotion m = LayerMotion(in);
        EXPECT_EQ(m.At, QPoint(c.X, c.Y)) << "kind " << c.Kind;
        EXPECT_EQ(m.Flags, c.Flags) << "kind " << c.Kind;
        EXPECT_EQ(m.Far, c.Far) << "kind " << c.Kind;
        EXPECT_EQ(m.Near, c.Near) << "kind " << c.Kind;
    }
    // The fade, rotation and depth switches add their flags to a moving kind,
    // and none to kind 0.
    TLayerMotionInput in;
    in.Kind = 3;
    in.W = 800;
    in.H = 600;
    in.Fade = in.Rotate = in.Far = true;
    const TLayerMotion m = LayerMotion(in);
    EXPECT_EQ(m.Flags, MotionMove | MotionFade | MotionRotate);
    EXPECT_TRUE(m.Far);
    // The switches stay on from the check above, so this shows that kind 0 overrides them.
    in.Kind = 0;
    EXPECT_EQ(LayerMotion(in).Flags, 0);
    in.Kind = 1;
    EXPECT_EQ(LayerMotion(in).Flags, MotionFade | MotionRotate | MotionMove) << "kind 1 fades once";
}

TEST(AlbumPlayTables, AlbumGifSheetRows)
{
    struct Case {
        int Count, FrameHeight, MaxTexture, Rows;
    };
    // The expected row count divides the frame count, so no column is left part filled: 60 frames
    // make 30 rows by 2 columns, and the prime 37 falls back to one row.
    for (const Case& c : {Case{10, 100, 2048, 10}, {37, 100, 2048, 1}, {60, 100, 2048, 30}, {64, 100, 8192, 32},
                          {64, 200, 2048, 16}, {2, 5000, 2048, 1}, {1, 100, 2048, 1}})
        EXPECT_EQ(AlbumGifSheetRows(c.Count, c.FrameHeight, c.MaxTexture), c.Rows) << c.Count << " x " << c.FrameHeight;
}

TEST(AlbumPlayTables, TextureSidesAndOpacity)
{
    // Sides go up to the next power of two and never below 32; an exact power such as 32 stays as
    // it is.
    for (auto [side, tex] : {std::pair{1, 32}, {32, 32}, {33, 64}, {300, 512}, {200, 256}, {4097, 8192}})
        EXPECT_EQ(LayerTextureSide(side, 16384), tex) << side;
    EXPECT_EQ(LayerTextureSide(9000, 16384), 16384);
    // The result is percent * 255 / 100 with halves rounded up: 50 gives 127.5, so 128, and 10
    // gives 25.5, so 26.
    for (auto [percent, alpha] : {std::pair{100, 255}, {50, 128}, {0, 0}, {10, 26}})
        EXPECT_EQ(OpacityAlpha(percent), alpha) << percent;
}

TEST(AlbumPlayTables, PhotoEffectsAndOrder)
{
    std::deque<int> draws;
    std::vector<int> ranges;
    // A scripted random source: it records the range asked for and returns the next queued draw,
    // or 0 once the queue is empty. The draw is not checked against the range.
    auto random = [&](int n) {
        ranges.push_back(n);
        const int v = draws.empty() ? 0 : draws.front();
        if (!draws.empty())
            draws.pop_front();
        return v;
    };
    EXPECT_EQ(PhotoEffectId(1, false, random), 0) << "1 is effect 0, never random";
    EXPECT_TRUE(ranges.empty());
    draws = {7};
    EXPECT_EQ(PhotoEffectId(0, false, random), 7);
    draws = {5};
    EXPECT_EQ(PhotoEffectId(0, true, random), 5);
    // The recorded ranges prove which pool was used: 556 effects without the flag, 298 with it.
    EXPECT_EQ(ranges, (std::vector<int>{556, 298}));

    EXPECT_EQ(NextPhotoIndex(0, 3, false, random), 1);
    EXPECT_EQ(NextPhotoIndex(2, 3, false, random), 0) << "wraps";
    ranges.clear();
    EXPECT_EQ(NextPhotoIndex(0, 1, true, random), 0) << "one photo: ten draws of 0, the tenth kept";
    EXPECT_EQ(ranges.size(), 10u);
    // A draw equal to the current photo is thrown away, so both 2s are skipped and 4 is taken.
    draws = {2, 2, 4};
    EXPECT_EQ(NextPhotoIndex(2, 5, true, random), 4);
}

TEST(AlbumPlayTables, KaraokeSlots)
{
    TqzKLOKRcd rcd;
    auto line = [](int b, int e) {
        TqzKLOKLineRcd l;
        l.BeginTime = b;
        l.EndTime = e;
        return l;
    };
    // Lines 0..2: a gap of 1.5 s after line 0, then 4 s after line 1.
    rcd.Lines = {line(1000, 3000), line(4500, 6000), line(10000, 12000)};
    rcd.LineCount = 3;
    struct Case {
        int Time, Rows, Slot1, Slot2;
        const char* Why;
    };
    const Case cases[] = {
        {0, 1, 0, -1, "the search widened by 2 s finds line 0"},
        {2000, 1, 0, -1, "line 0"},
        {3700, 1, 0, -1, "in a 1.5 s gap the earlier line stays"},
        {5000, 1, 1, -1, "line 1 belongs to slot 2; one row shows it as the first line"},
        {2000, 2, 0, 1, "the following line starts within 3 s"},
        {5000, 2, 0, 1, "the previous line ended within 2 s"},
        {20000, 2, -1, -1, "nothing near"},
    };
    for (const Case& c : cases) {
        const TKaraokeSlots s = KaraokeSlotsAt(rcd, c.Time, c.Rows, TKaraokeSlots{});
        EXPECT_EQ(s.Slot1, c.Slot1) << c.Why;
        EXPECT_EQ(s.Slot2, c.Slot2) << c.Why;
    }
    // A slot found by the widened search never goes back below its last line.
    const TKaraokeSlots back = KaraokeSlotsAt(rcd, 3700, 1, TKaraokeSlots{2, -1});
    EXPECT_EQ(back.Slot1, 2);
}

} // namespace
