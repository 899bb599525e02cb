// Stereo output on offscreen targets with a frozen clock: view texture sizes,
// album stereo codes, and the anaglyph and packed frames probed.
#include "gl/BackgroundLayer.h"
#include "gl/EglOffscreenTarget.h"
#include "tests/gl/GlTestSupport.h"
#include "gl/StereoOutput.h"
#include "gl/qzSlideClass.h"

#include <gtest/gtest.h>

#include <cstring>
#include <tuple>

namespace {

// Left half red, right half blue (or top red, bottom blue).
Bitmap Halves(int w, int h, bool vertical)
{
    // Rows of pf24bit hold blue, green and red in that order, so byte 0 of a pixel is blue and
    // byte 2 is red.
    Bitmap b(w, h, PixelFormat::pf24bit);
    for (int y = 0; y < h; ++y) {
        std::uint8_t* row = b.ScanLine(y);
        for (int x = 0; x < w; ++x) {
            const bool first = vertical ? y < h / 2 : x < w / 2;
            row[x * 3] = first ? 0 : 255;
            row[x * 3 + 2] = first ? 255 : 0;
            row[x * 3 + 1] = 0;
        }
    }
    return b;
}

// Members are destroyed in reverse order: the layer goes before the engine it refers to, and the
// engine before the clock and the target it was bound to.
struct StereoRig {
    StereoRig(int w, int h, int samples = 0)
        : target(w, h, samples)
    {
        clock.Freeze(1000);
    }
    bool Bind(const Bitmap& picture)
    {
        // The target is tested first, so InitRender is not reached with an invalid one.
        if (!target.IsValid() || !engine.InitRender(target))
            return false;
        engine.BackType = 4;
        // The comma expression sets BackType again, so SetupBackground runs with 4 whatever
        // SetBackgroundBitmap left there, and then yields true. If the picture is refused, the
        // setup is skipped and Bind returns false.
        return layer.SetBackgroundBitmap(picture) && (engine.BackType = 4, layer.SetupBackground(), true);
    }
    Bitmap Render()
    {
        Bitmap frame;
        // The pixels are read inside the callback, while the engine is still in RenderFrame. A
        // failed read is recorded, but Render still returns.
        engine.RenderFrame([&] { EXPECT_TRUE(target.ReadFrameBGR(frame)); });
        return frame;
    }
    EglOffscreenTarget target;
    TqzPlayClock clock;
    TqzSlideClass engine{&clock};
    TqzBackgroundLayer layer{engine};
};

} // namespace

TEST(StereoLayout, ViewTextureSides)
{
    // Sides go up to a power of two, 800 to 1024. A max of 0 sets no bound of its own; with max
    // 3000, 3000 would become 4096, which is too large, so 2048 is taken. 5000 stops at 4096 even
    // where 16384 is allowed.
    for (auto [side, max, tex] : {std::tuple{800, 0, 1024}, {600, 0, 1024}, {200, 0, 256}, {100, 0, 128},
                                  {4096, 0, 4096}, {5000, 16384, 4096}, {3000, 2048, 2048}, {3000, 3000, 2048}})
        EXPECT_EQ(StereoTexSide(side, max), tex) << side << " " << max;
    int w = 0, h = 0;
    // The copy is the smaller of output and texture on each axis: 5000 is cut to 4096, while 100
    // fits into 128.
    StereoCopySize(5000, 100, 4096, 128, w, h);
    EXPECT_EQ(w, 4096);
    EXPECT_EQ(h, 100);
}

TEST(StereoLayout, AlbumCodesChooseOneOutput)
{
    TqzSlideClass engine;
    struct Case {
        std::uint32_t code;
        bool TqzSlideClass::* on;
    };
    // One engine serves the whole table, so a code must also clear the flag its predecessor set;
    // the last, unknown code has to leave all five off.
    for (Case c : {Case{0xFF0000, &TqzSlideClass::AnaglyphRedCyan}, {0x00FF00, &TqzSlideClass::AnaglyphMagentaGreen},
                   {0x0000FF, &TqzSlideClass::AnaglyphYellowBlue}, {0xFF00FF, &TqzSlideClass::StereoSideBySide},
                   {0xF0000F, &TqzSlideClass::StereoOverUnder}, {0x123456, nullptr}}) {
        ApplyAlbumStereo(engine, c.code, false, {});
        const int on = engine.AnaglyphRedCyan + engine.AnaglyphMagentaGreen + engine.AnaglyphYellowBlue
                       + engine.StereoSideBySide + engine.StereoOverUnder;
        EXPECT_EQ(on, c.on ? 1 : 0) << c.code;
        if (c.on) {
            EXPECT_TRUE(engine.*c.on) << c.code;
        }
    }
    // With the third argument false, the offsets in the list are ignored.
    engine.EyeOffsetBack = -0.5f;
    ApplyAlbumStereo(engine, 0, false, {1, 2, 3, 4, 5});
    EXPECT_FLOAT_EQ(engine.EyeOffsetBack, -0.5f);
    // Offsets come in ten-thousandths, ordered back, photo, middle, top, stage: -13000 becomes
    // -1.3.
    ApplyAlbumStereo(engine, 0, true, {-5000, -13000, 15000, 1000, 1300});
    EXPECT_FLOAT_EQ(engine.EyeOffsetBack, -0.5f);
    EXPECT_FLOAT_EQ(engine.EyeOffsetPhoto, -1.3f);
    EXPECT_FLOAT_EQ(engine.EyeOffsetMiddle, 1.5f);
    EXPECT_FLOAT_EQ(engine.EyeOffsetTop, 0.1f);
    EXPECT_FLOAT_EQ(engine.EyeOffsetStage, 0.13f);
}

TEST(StereoOutput, RedCyanAnaglyphShiftsTheRedChannel)
{
    StereoRig rig(160, 120);
    Bitmap picture(64, 64, PixelFormat::pf24bit);
    picture.Fill(RgbColor(0, 0, 0));
    for (int y = 0; y < 64; ++y)
        std::memset(picture.ScanLine(y), 255, 32 * 3);  // left half white
    ASSERT_TRUE(rig.Bind(picture)) << rig.engine.ErrorText.toStdString();
    rig.engine.AnaglyphRedCyan = true;
    rig.engine.EyeOffsetBack = 40;  // 48 pixels to the right for the red view
    const Bitmap frame = rig.Render();
    // The white edge lies at x 80, and at 128 in the red view. So 60 is white in both views, 100
    // is white in the red view alone, and 150 is black in both.
    EXPECT_TRUE(PixelNear(frame, 60, 60, White, 12));
    EXPECT_TRUE(PixelNear(frame, 100, 60, Red, 12));
    EXPECT_TRUE(PixelNear(frame, 150, 60, Black, 12));
}

TEST(StereoOutput, PackedFramesHoldBothViews)
{
    struct Case {
        const char* what;
        int w, h, samples;
        bool sideBySide;
    };
    for (Case c : {Case{"side by side", 160, 120, 0, true}, {"over-under", 160, 120, 0, false},
                   {"multisampled", 160, 120, 4, true}, {"wider than a view texture", 5000, 64, 0, true}}) {
        StereoRig rig(c.w, c.h, c.samples);
        if (!rig.target.IsValid()) {
            // A failure is added instead of asserted, so the remaining cases still run when one
            // kind of target cannot be made.
            ADD_FAILURE() << c.what << ": " << rig.target.ErrorText.toStdString();
            continue;
        }
        // The picture is split along the packing axis, so both colours appear in turn within each
        // packed half.
        ASSERT_TRUE(rig.Bind(Halves(64, 64, !c.sideBySide))) << c.what;
        rig.engine.StereoSideBySide = c.sideBySide;
        rig.engine.StereoOverUnder = !c.sideBySide;
        // Without an offset the two views are identical.
        rig.engine.EyeOffsetBack = 0;
        const Bitmap frame = rig.Render();
        ASSERT_EQ(frame.Width(), c.w);
        EXPECT_NE(rig.engine.StereoTexLeft, 0u) << c.what;
        EXPECT_LE(rig.engine.StereoTexWidth, StereoTexSideLimit);
        // Each half shows the whole view: red then blue, twice.
        for (int k = 0; k < 4; ++k) {
            // Centres of the four quarters: x 20, 60, 100 and 140 for a width of 160.
            const int x = c.sideBySide ? c.w * (2 * k + 1) / 8 : c.w / 2;
            const int y = c.sideBySide ? c.h / 2 : c.h * (2 * k + 1) / 8;
            EXPECT_TRUE(PixelNear(frame, x, y, k % 2 ? Blue : Red, 16)) << c.what << " quarter " << k;
        }
    }
}

TEST(StereoOutput, RightViewIsShiftedForTheRightEye)
{
    StereoRig rig(160, 120);
    ASSERT_TRUE(rig.Bind(Halves(64, 64, false)));
    rig.engine.StereoSideBySide = true;
    rig.engine.EyeOffsetBack = 40;  // the right view moves 48 pixels to the left
    const Bitmap frame = rig.Render();
    // View x 40: red in the left view, blue in the shifted right view.
    EXPECT_TRUE(PixelNear(frame, 20, 60, Red, 16));
    // View x 40 lands at 80 + 20 = 100 in the right half. There the colour edge has moved from 80
    // to 32, so 40 is already blue.
    EXPECT_TRUE(PixelNear(frame, 100, 60, Blue, 16));
}
