#pragma once
// The presentation engine on a 160 x 120 offscreen target with a frozen play
// clock, for the tests that render its frames, and a photo plane put at rest
// as the photo pipeline leaves it, for the tests of the effect routines.
#include "gl/EglOffscreenTarget.h"
#include "tests/gl/GlTestSupport.h"
#include "gl/qzSlideClass.h"

#include <gtest/gtest.h>

#include <cstdint>

// The rest pose of the effect tests' photo plane: 20 x 15 units showing the
// photo's part of its texture.
constexpr float RestPlaneWidth = 20;
constexpr float RestPlaneHeight = 15;
constexpr TTexRect RestPlaneTex{0, 0.75f, 0.9375f, 0};  // left, top, right, bottom

inline void PutPlaneAtRest(Tqz3DRect& p)
{
    p.BaseWidth = RestPlaneWidth;
    p.BaseHeight = RestPlaneHeight;
    p.BaseTexRect = RestPlaneTex;
    p.X = p.Y = p.Z = 0;
    p.AngleX = p.AngleY = p.AngleZ = 0;
    p.SetWidth(RestPlaneWidth);
    p.SetHeight(RestPlaneHeight);
    p.TexRect = RestPlaneTex;
    p.FrameRects.assign(1, RestPlaneTex);
    p.SetColor(1, 1, 1, 1);
    p.Visible = true;
}

constexpr int EngineFrameW = 160;
constexpr int EngineFrameH = 120;

class EngineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(target.IsValid()) << target.ErrorText.toStdString();
        clock.Freeze(1000);
        if (bindInSetUp) {
            ASSERT_TRUE(engine.InitRender(target)) << engine.ErrorText.toStdString();
        }
    }

    // The frame at the play time as it stands, read back inside the frame.
    Bitmap Render()
    {
        Bitmap frame;
        bool read = false;
        engine.RenderFrame([&] { read = target.ReadFrameBGR(frame); });
        EXPECT_TRUE(read) << target.ErrorText.toStdString();
        return frame;
    }
    // The frame at play time ms.
    Bitmap RenderAt(std::int32_t ms)
    {
        clock.Freeze(ms);
        return Render();
    }
    // A red 80 x 60 photo through the photo pipeline, shown from 1000 to
    // 2000 ms and hidden from 3000 to 4000 ms with the effects.
    void ShowRed(int showEffect, int hideEffect)
    {
        ASSERT_TRUE(engine.PreparePic(SolidColorJpeg(80, 60, Red))) << engine.ErrorText.toStdString();
        ASSERT_TRUE(engine.UploadPic()) << engine.ErrorText.toStdString();
        ASSERT_TRUE(engine.ShowNextPic(showEffect, hideEffect, 1000, 2000, 3000, 4000, 1, 1000, 0, 1));
    }

    // Whether SetUp binds the engine to the target.
    bool bindInSetUp = true;
    EglOffscreenTarget target{EngineFrameW, EngineFrameH};
    TqzPlayClock clock;
    TqzSlideClass engine{&clock};
};
