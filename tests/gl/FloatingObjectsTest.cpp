// Floating 3D objects: the atlas layouts and thumbnails, the choice of 64
// pictures, the division of a total among the kinds, and the objects the
// setters put into the background layer (with a fixed seed).
#include "gl/FloatingObjects.h"

#include "gl/AnimatedPrimitives.h"
#include "gl/EglOffscreenTarget.h"
#include "gl/qzSlideClass.h"
#include "tests/gl/EngineTestSupport.h"
#include "tests/gl/GlTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

// The counts sit on both sides of the steps: 4 still fits 2 x 2, while 5 moves on to 4 x 2. An
// empty list gets the smallest atlas, and 70 stays at 8 x 8, so 64 cells is the ceiling. In all
// the cases width / across and height / down come to 128, the side of a cell.
TEST(FloatingAtlas, LayoutsByCount)
{
    struct Case {
        int count, w, h, across, down;
    };
    for (const Case c : {Case{0, 256, 256, 2, 2}, Case{4, 256, 256, 2, 2}, Case{5, 512, 256, 4, 2},
                         Case{6, 512, 256, 4, 2}, Case{16, 512, 512, 4, 4}, Case{20, 1024, 512, 8, 4},
                         Case{33, 1024, 1024, 8, 8}, Case{70, 1024, 1024, 8, 8}}) {
        const TFloatAtlasLayout l = FloatAtlasLayout(c.count);
        EXPECT_EQ(l.Width, c.w) << c.count;
        EXPECT_EQ(l.Height, c.h) << c.count;
        EXPECT_EQ(l.Across, c.across) << c.count;
        EXPECT_EQ(l.Down, c.down) << c.count;
    }
    // The longer side becomes 128 and the other follows in proportion: 300 * 128 / 400 = 96. The
    // fraction of 85.33 further down is dropped.
    EXPECT_EQ(FloatThumbnailSize(400, 300), QSize(128, 96));
    EXPECT_EQ(FloatThumbnailSize(300, 400), QSize(96, 128));
    EXPECT_EQ(FloatThumbnailSize(500, 500), QSize(128, 128));
    // 128 / 1.5 = 85.33; 128 / 2.56 = 50 exactly.
    EXPECT_EQ(FloatThumbnailSize(600, 400), QSize(128, 85));
    // A zero side gives the default QSize, which Qt treats as invalid (-1 x -1), so it differs
    // from a 0 x 0 size.
    EXPECT_EQ(FloatThumbnailSize(0, 10), QSize());
    // Pixel rows count from the top but texture coordinates from the bottom, so the vertical
    // values are flipped: top = 1 - 0 / 256 = 1 and bottom = 1 - 128 / 256 = 0.5. Left and right
    // are plain fractions, 128 / 512 and 256 / 512.
    const TTexRect r = AtlasTexRect(128, 0, 256, 128, 512, 256);
    EXPECT_FLOAT_EQ(r.Left, 0.25f);
    EXPECT_FLOAT_EQ(r.Top, 1.0f);
    EXPECT_FLOAT_EQ(r.Right, 0.5f);
    EXPECT_FLOAT_EQ(r.Bottom, 0.5f);
}

TEST(FloatingAtlas, SeventyPicturesKeepSixtyFourInListOrder)
{
    TStageRandom random(1234);
    random.HoldSeed = true;
    const std::vector<int> kept = ChooseFloatPictures(70, random);
    ASSERT_EQ(kept.size(), 64u);
    EXPECT_TRUE(std::is_sorted(kept.begin(), kept.end()));
    // This finds duplicates only because the list is sorted: equal indices would then be
    // neighbours.
    EXPECT_EQ(std::adjacent_find(kept.begin(), kept.end()), kept.end());
    // A second generator with the same seed has to pick the same pictures, so the choice depends
    // on nothing but the count and the generator.
    TStageRandom again(1234);
    again.HoldSeed = true;
    EXPECT_EQ(ChooseFloatPictures(70, again), kept);
    EXPECT_EQ(ChooseFloatPictures(10, random).size(), 10u);
}

TEST(FloatingAtlas, TotalIsDividedAmongTheTickedKinds)
{
    // Three kinds are ticked: 10 / 3 gives 3 apiece, and the 1 left over goes to the boxes, making
    // 4.
    TFloatKindCounts c = FloatKindCounts(10, true, true, false, true);
    EXPECT_EQ(c.Rects, 3);
    EXPECT_EQ(c.Boxes, 4);
    EXPECT_EQ(c.Spheres, 3);
    EXPECT_EQ(c.Cylinders, 0);
    // With nothing ticked the whole total falls to the boxes, so a positive total still yields
    // objects.
    c = FloatKindCounts(7, false, false, false, false);
    EXPECT_EQ(c.Boxes, 7);
    c = FloatKindCounts(10, false, true, true, false);
    EXPECT_EQ(c.Boxes, 0);
    EXPECT_EQ(c.Spheres, 5);
    // Without boxes the remainder has no kind to go to.
    c = FloatKindCounts(7, false, true, true, false);
    EXPECT_EQ(c.Boxes, 0);
    EXPECT_EQ(c.Spheres, 3);
    EXPECT_EQ(c.Cylinders, 3);
}

TEST(FloatingAtlas, ObjectSpecsFollowTheirRanges)
{
    TStageRandom random(99);
    TFloatOptions options;
    // Carries the depth of one object into the next call. Specs must be made in order, since each
    // depth may not be less than the one passed in.
    float previous = 0;
    for (int j = 0; j < 30; ++j) {
        const TFloatObjectSpec s = MakeFloatObjectSpec(TFloatKind::Box, j, previous, options, 6, 1000, random);
        EXPECT_GE(s.PosTo.Z, previous);
        // Only the first object has a fixed depth range; the later ones start from their
        // predecessor, so only their order can be checked.
        if (j == 0) {
            EXPECT_GE(s.PosTo.Z, 1.0f);
            EXPECT_LE(s.PosTo.Z, 10.9f);
        }
        previous = s.PosTo.Z;
        // The start time passed in is 1000, so the drift begins 0 to just under 8 seconds after
        // it. The appear time lasts at least 2 seconds, and the show time is counted from its end,
        // not from the start.
        EXPECT_GE(s.AppearStartMs, 1000);
        EXPECT_LT(s.AppearStartMs, 9000);
        EXPECT_GE(s.AppearEndMs - s.AppearStartMs, 2000);
        EXPECT_EQ(s.ShowEndMs - s.AppearEndMs, 6000000);
        EXPECT_GE(s.Width, 2);
        EXPECT_LE(s.Width, 21);
        EXPECT_EQ(s.Height, s.Width);
        EXPECT_EQ(s.ShowFlags, 9);
        EXPECT_GE(s.FrameDelays.size(), 1u);
        EXPECT_LE(s.FrameDelays.size(), 10u);
        // Cells are indices into an atlas of 6 pictures, so 0 to 5 are valid.
        for (const auto& cells : s.FrameCells)
            for (int cell : cells) {
                EXPECT_GE(cell, 0);
                EXPECT_LT(cell, 6);
            }
        // Only the sign of the spin varies between axes; its size is exactly 10, so no tolerance
        // is needed.
        for (float spin : {s.Spin.X, s.Spin.Y, s.Spin.Z})
            EXPECT_EQ(std::abs(spin), 10.0f);
    }
    // No picture in the atlas: no cell is chosen.
    const TFloatObjectSpec empty = MakeFloatObjectSpec(TFloatKind::Rect, 0, 0, options, 0, 0, random);
    for (const auto& cells : empty.FrameCells)
        EXPECT_EQ(cells[0], -1);
    // A delay set in the options applies to all frames alike, however many the spec has.
    options.Delay = 700;
    const TFloatObjectSpec fixed = MakeFloatObjectSpec(TFloatKind::Sphere, 0, 0, options, 3, 0, random);
    for (std::uint16_t d : fixed.FrameDelays)
        EXPECT_EQ(d, 700);
    EXPECT_EQ(fixed.Width, fixed.Radius);
}

// The fixture has the same name as the function that lists the objects. Inside its tests the plain
// name means this class, so calls to the function need the leading ::.
class FloatingObjects : public EngineTest {
protected:
    // Seeding comes after the base set-up, so random numbers drawn there cannot shift the sequence
    // a test sees.
    void SetUp() override
    {
        EngineTest::SetUp();
        StageRandom().HoldSeed = true;
        StageRandom().Seed(42);
    }
    // Runs after a failed assertion too, so the hold on the seed does not outlast the test.
    void TearDown() override { StageRandom().HoldSeed = false; }
};

TEST_F(FloatingObjects, AtlasPlacesThumbnailsInTheirCells)
{
    // Wide, tall and small square pictures cover the three ways of fitting a cell. Six in all are
    // enough for the 4 x 2 layout, which brings in a second row.
    std::vector<QByteArray> pictures;
    pictures.push_back(SolidColorJpeg(400, 300, Red));
    pictures.push_back(SolidColorJpeg(300, 400, Blue));
    pictures.push_back(SolidColorJpeg(50, 50, Green));
    for (int i = 0; i < 3; ++i)
        pictures.push_back(SolidColorJpeg(64, 48, Red));
    ASSERT_TRUE(MakeFloatingTextures(engine, pictures, true, RgbColor(255, 255, 255)))
        << engine.ErrorText.toStdString();
    const TqzFloatingState& s = FloatingStateOf(engine);
    EXPECT_EQ(s.Layout.Width, 512);
    EXPECT_EQ(s.Layout.Height, 256);
    ASSERT_EQ(s.FloatCellCount, 6);
    // Thumbnails are centred in their 128 x 128 cells: one 96 high leaves (128 - 96) / 2 = 16 rows
    // above it. The tall picture gets the same margin at its left, and the 50 x 50 one is enlarged
    // to fill its cell.
    EXPECT_EQ(s.PictureCells[0], QRect(0, 16, 128, 96));
    EXPECT_EQ(s.PictureCells[1], QRect(128 + 16, 0, 96, 128));
    EXPECT_EQ(s.PictureCells[2], QRect(256, 0, 128, 128));
    EXPECT_EQ(s.PictureCells[4].top(), 128 + 16);  // the second row
    EXPECT_EQ(s.PictureCells[5].left(), 128);
    // Cell 5 is the second column of the second row: left = 128 / 512, top = 1 - 128 / 256. The
    // cell rectangle includes the margins, whereas the picture rectangle below starts under its 16
    // margin rows.
    EXPECT_FLOAT_EQ(s.FloatCellRects[5].Left, 0.25f);
    EXPECT_FLOAT_EQ(s.FloatCellRects[5].Top, 0.5f);
    EXPECT_FLOAT_EQ(s.FloatPictureRects[0].Top, 1 - 16.0f / 256);
    ASSERT_NE(s.FloatTexture, 0u);

    // The direct GL calls below need the target's context to be current.
    GlCurrentGuard guard(target);
    std::vector<std::uint8_t> px(512 * 256 * 3);
    glBindTexture(GL_TEXTURE_2D, s.FloatTexture);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_BGR, GL_UNSIGNED_BYTE, px.data());
    auto at = [&](int x, int y) {
        // GL returns the bottom row first, so y, counted from the top, is turned over: y = 0 reads
        // row 255. Three bytes a pixel come in B, G, R order.
        const std::uint8_t* p = &px[static_cast<size_t>((255 - y) * 512 + x) * 3];
        return Bgr{p[0], p[1], p[2]};
    };
    // JPEG compression and scaling shift the colours slightly, so exact equality would fail.
    auto near = [](Bgr a, Bgr b) { return std::abs(a.B - b.B) < 12 && std::abs(a.G - b.G) < 12 && std::abs(a.R - b.R) < 12; };
    EXPECT_TRUE(near(at(64, 8), White));     // above the 128 x 96 thumbnail: the back colour
    EXPECT_TRUE(near(at(64, 64), Red));
    // Cell 1 starts at x = 128 but its picture only at 144, so 136 falls in the left margin.
    EXPECT_TRUE(near(at(128 + 8, 64), White));
    EXPECT_TRUE(near(at(192, 64), Blue));
    // Row 10 is green only because the 50 x 50 picture was enlarged; at its own size it would
    // leave 39 rows of margin.
    EXPECT_TRUE(near(at(300, 10), Green));

    // One unreadable picture among good ones fails the whole call and leaves an error text.
    std::vector<QByteArray> bad = pictures;
    bad[3] = QByteArray("not a jpeg");
    EXPECT_FALSE(MakeFloatingTextures(engine, bad, true, RgbColor(255, 255, 255)));
    EXPECT_FALSE(engine.ErrorText.isEmpty());
}

// A photo of a few hundred bytes announcing as many pixels as a picture may
// have (32768 x 8192) is drawn as its thumbnail: it is decoded no larger than
// its cell. One announcing more (65500 x 16384) is refused, saying why.
TEST_F(FloatingObjects, APhotoFarLargerThanItsCellIsDecodedAtItsThumbnailSize)
{
    std::vector<QByteArray> pictures(6, SolidColorJpeg(64, 48, Red));
    // 32768 * 8192 is exactly 268,435,456, so this checks that the limit itself is still allowed.
    // At 4:1 the thumbnail is 128 x 32, with (128 - 32) / 2 = 48 rows above it.
    pictures[0] = JpegAnnouncing(32768, 8192);
    ASSERT_TRUE(MakeFloatingTextures(engine, pictures, true, RgbColor(255, 255, 255)))
        << engine.ErrorText.toStdString();
    const TqzFloatingState& s = FloatingStateOf(engine);
    ASSERT_EQ(s.FloatCellCount, 6);
    EXPECT_EQ(s.PictureCells[0], QRect(0, 48, 128, 32));

    pictures[0] = JpegAnnouncing(65500, 16384);
    EXPECT_FALSE(MakeFloatingTextures(engine, pictures, true, RgbColor(255, 255, 255)));
    EXPECT_TRUE(engine.ErrorText.contains(QStringLiteral("more than the 268,435,456 (16384 x 16384) a picture may have")))
        << engine.ErrorText.toStdString();
}

TEST_F(FloatingObjects, TwentyPicturesFillThreeRowsOfEight)
{
    std::vector<QByteArray> pictures(20, SolidColorJpeg(32, 32, Green));
    ASSERT_TRUE(MakeFloatingTextures(engine, pictures, false, RgbColor(0, 0, 0)));
    const TqzFloatingState& s = FloatingStateOf(engine);
    EXPECT_EQ(s.Layout.Width, 1024);
    EXPECT_EQ(s.Layout.Height, 512);
    // Square pictures fill their cells, so these corners are cell corners. Index 19 is column 3 of
    // row 2: 3 * 128 = 384 and 2 * 128 = 256.
    EXPECT_EQ(s.PictureCells[7].topLeft(), QPoint(896, 0));
    EXPECT_EQ(s.PictureCells[8].topLeft(), QPoint(0, 128));
    EXPECT_EQ(s.PictureCells[19].topLeft(), QPoint(384, 256));
    // Staged only: the owner makes the texture.
    EXPECT_EQ(s.FloatTexture, 0u);
    EXPECT_EQ(engine.BackgroundLayer->PixelWidth, 1024);
}

TEST_F(FloatingObjects, SettersReplaceTheirKindAndStackDepths)
{
    ASSERT_TRUE(MakeFloatingTextures(engine, {SolidColorJpeg(40, 30, Red), SolidColorJpeg(30, 40, Blue)}, true,
                                     RgbColor(255, 255, 255)));
    SetFloatingBoxes(engine, 4, true, false, false, true, true, 0);
    SetFloatingSpheres(engine, 3, false, false, true, true, 0);
    SetFloatingRects(engine, 3, true, false, false, true, true, 0);
    SetFloatingCylinders(engine, 2, false, false, true, true, 0);
    EXPECT_EQ(::FloatingObjects(engine, TFloatKind::Box).size(), 4u);
    EXPECT_EQ(::FloatingObjects(engine, TFloatKind::Sphere).size(), 3u);
    EXPECT_EQ(::FloatingObjects(engine, TFloatKind::Rect).size(), 3u);
    EXPECT_EQ(::FloatingObjects(engine, TFloatKind::Cylinder).size(), 2u);
    for (TFloatKind kind : {TFloatKind::Box, TFloatKind::Sphere, TFloatKind::Rect, TFloatKind::Cylinder}) {
        // Starts afresh for each kind: depths rise within a kind, with no order promised between
        // kinds.
        float previous = -1;
        for (Tkd3DGraphic* g : ::FloatingObjects(engine, kind)) {
            EXPECT_GE(g->PosTo.Z, previous);
            previous = g->PosTo.Z;
            EXPECT_TRUE(g->Textured);
            EXPECT_EQ(g->Phase, 1);
            EXPECT_EQ(g->AppearFlags, 25);
            EXPECT_EQ(g->DisappearFlags, 9);
        }
    }
    // A plane takes the proportions of its last frame's picture (4:3 or 3:4).
    for (Tkd3DGraphic* g : ::FloatingObjects(engine, TFloatKind::Rect)) {
        const float ratio = g->GetWidth() / g->GetHeight();
        // Either ratio is accepted because the last frame may show either of the two pictures.
        EXPECT_TRUE(std::abs(ratio - 4.0f / 3) < 0.02f || std::abs(ratio - 3.0f / 4) < 0.02f) << ratio;
    }
    // A count of 0 removes the boxes and leaves the other kinds alone.
    SetFloatingBoxes(engine, 0, true, false, false, true, true, 0);
    EXPECT_TRUE(::FloatingObjects(engine, TFloatKind::Box).empty());
    EXPECT_EQ(::FloatingObjects(engine, TFloatKind::Sphere).size(), 3u);

    // Setting up the background frees the objects; a later setter is safe.
    engine.SetupBackground();
    SetFloatingSpheres(engine, 2, false, false, true, true, 0);
    EXPECT_EQ(::FloatingObjects(engine, TFloatKind::Sphere).size(), 2u);
    RenderAt(5000);
}

TEST_F(FloatingObjects, WithoutAtlasObjectsAreWhite)
{
    SetFloatingRects(engine, 3, true, false, false, true, true, 0);
    const auto rects = ::FloatingObjects(engine, TFloatKind::Rect);
    // Stops here on a wrong count; otherwise an empty list would let the loop below pass without
    // checking anything.
    ASSERT_EQ(rects.size(), 3u);
    for (Tkd3DGraphic* g : rects) {
        EXPECT_FALSE(g->Textured);
        EXPECT_EQ(g->TextureId, 0u);
    }
    RenderAt(20000);
}

TEST_F(FloatingObjects, ObjectsDriftInThenTurnAndPulseFrameByFrame)
{
    ASSERT_TRUE(MakeFloatingTextures(engine, {SolidColorJpeg(40, 30, Red)}, true, RgbColor(255, 255, 255)));
    clock.Freeze(0);
    SetFloatingRects(engine, 2, true, false, false, true, true, 0);
    SetFloatingBoxes(engine, 2, true, false, false, true, true, 0);
    // These pointers are kept across all the frames. That holds only while no setter or background
    // set-up runs in between, as those replace or free the objects.
    std::vector<Tkd3DGraphic*> objects = ::FloatingObjects(engine, TFloatKind::Rect);
    for (Tkd3DGraphic* g : ::FloatingObjects(engine, TFloatKind::Box))
        objects.push_back(g);
    ASSERT_EQ(objects.size(), 4u);
    // What the previous frame left for an object. Turning and fading are checked as steps from
    // frame to frame, so the earlier values have to be remembered.
    struct Seen {
        std::int32_t ShowFrames = 0;   // frames drawn in the show phase so far
        TVec3 Angles;
        float Alpha = 0;
    };
    std::vector<Seen> seen(objects.size());
    std::int32_t lastEnd = 0;
    for (Tkd3DGraphic* g : objects)
        lastEnd = std::max(lastEnd, g->AppearEndMs);
    // Frames of 250 ms from the start until 2 s after the last has drifted in.
    for (std::int32_t t = 0; t <= lastEnd + 2000; t += 250) {
        RenderAt(t);
        for (size_t k = 0; k < objects.size(); ++k) {
            Tkd3DGraphic* g = objects[k];
            SCOPED_TRACE(testing::Message() << "object " << k << " at " << t);
            // The end time itself already belongs to the show phase. Before the start the fraction
            // is clamped to 0, so a waiting object stays at its starting point with alpha 0;
            // halfway through, alpha is 0.5.
            if (t < g->AppearEndMs) {
                // Drifting in: position, angles and alpha along the line from
                // their start to their end over the appear time.
                const float e = std::clamp(float(t - g->AppearStartMs) / float(g->AppearEndMs - g->AppearStartMs),
                                           0.0f, 1.0f);
                EXPECT_EQ(g->Phase, 1);
                EXPECT_NEAR(g->X, g->PosFrom.X + (g->PosTo.X - g->PosFrom.X) * e, 1e-3);
                EXPECT_NEAR(g->Y, g->PosFrom.Y + (g->PosTo.Y - g->PosFrom.Y) * e, 1e-3);
                EXPECT_NEAR(g->Z, g->PosFrom.Z + (g->PosTo.Z - g->PosFrom.Z) * e, 1e-3);
                EXPECT_NEAR(g->AngleZ, g->RotFrom.Z + (g->RotTo.Z - g->RotFrom.Z) * e, 1e-2);
                EXPECT_NEAR(g->GetAlpha(), e, 1e-3);
                continue;
            }
            // Arrived: the position stays at the end of the drift; each later
            // frame turns every axis by its rate for 0.25 s and, once opaque,
            // the alpha falls by 0.1 a second.
            Seen& s = seen[k];
            EXPECT_EQ(g->Phase, 2);
            EXPECT_NEAR(g->X, g->PosTo.X, 1e-3);
            EXPECT_NEAR(g->Y, g->PosTo.Y, 1e-3);
            EXPECT_NEAR(g->Z, g->PosTo.Z, 1e-3);
            // The first show frame sits exactly at the end of the drift: time passed since the
            // arrival is not made up by turning.
            if (s.ShowFrames == 0) {
                EXPECT_NEAR(g->AngleX, g->RotTo.X, 1e-2);
                EXPECT_FLOAT_EQ(g->GetAlpha(), 1);
            } else {
                // At a rate of 10 the angle moves 2.5 a frame, up or down with the sign. The plain
                // difference relies on the angles not being wrapped.
                EXPECT_NEAR(g->AngleX - s.Angles.X, g->Spin.X * 0.25f, 1e-2);
                EXPECT_NEAR(g->AngleY - s.Angles.Y, g->Spin.Y * 0.25f, 1e-2);
                EXPECT_NEAR(g->AngleZ - s.Angles.Z, g->Spin.Z * 0.25f, 1e-2);
                EXPECT_NEAR(std::abs(g->Spin.Y), 10, 1e-3);
                // The step from the first show frame to the second is left unchecked; from the
                // third on, alpha drops by 0.1 * 0.25 = 0.025.
                if (s.ShowFrames >= 2) {
                    EXPECT_NEAR(s.Alpha - g->GetAlpha(), 0.025f, 1e-3);
                }
            }
            // Stored only after the checks, which still need the previous frame's values.
            s.Angles = {g->AngleX, g->AngleY, g->AngleZ};
            s.Alpha = g->GetAlpha();
            ++s.ShowFrames;
        }
    }
}
