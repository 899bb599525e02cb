// The animated primitives without a GL context: frame stepping, the appear,
// show and disappear phases, key-point paths and the zoom, on a frozen clock
// that the test steps like an exporter does.
#include "gl/AnimatedPrimitives.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

// Drives animated graphics by hand: a test creates one on the scene, sets its public fields, then
// moves the clock and checks position, opacity, size and phase. Phases are numbers: 1 appears, 2
// shows and walks the key points, 3 disappears. Phase tests go through Frame, while frame-list and
// zoom tests freeze the clock and call StepFrame or ZoomScale directly. The expected values are
// exact because time moves only when a test moves it.
class Animation : public ::testing::Test {
protected:
    // Graphics take their first frame's start from the clock when created:
    // frozen, it is 0 however slowly the machine gets there.
    Animation() { clock.Freeze(0); }

    // Plays one engine frame at ms: the phase, then the end-of-frame time.
    void Frame(Tkd3DGraphic* g, std::int32_t ms)
    {
        // The order matters. The phase must see the new time while PlayOffsetMs still holds the
        // previous frame's, since pulse, spin and drift advance by the difference. Setting the
        // offset first would make that difference 0 and freeze them.
        clock.Freeze(ms);
        AnimatePhase(g);
        clock.PlayOffsetMs = ms;
    }

    Tqz3DRect* NewPlane()
    {
        auto* plane = new Tqz3DRect(&scene);
        plane->Visible = true;
        // Nearly 28 hours, far past the times used here, so the show phase doesn't end unless a
        // test lowers it.
        plane->ShowEndMs = 100000000;
        return plane;
    }

    TKeyPoint Point(std::int32_t durationMs, bool tween, float x, float alpha = 1)
    {
        TKeyPoint p;
        p.DurationMs = durationMs;
        // For a tween DurationMs is the travel time; for a jump it is the wait before the jump,
        // and a negative value means no wait.
        p.Tween = tween ? 1 : 0;
        p.PosX = x;
        p.Alpha = alpha;
        // Key-point sizes are factors on the base size, so 1 keeps it: a BaseWidth of 1.5 with
        // SizeX 2 gives a width of 3.
        p.SizeX = p.SizeY = p.SizeZ = 1;
        return p;
    }

    // The clock must be declared before the scene, whose initializer takes its address. Members
    // are built in this order and destroyed in reverse, so the clock also outlives the scene.
    TqzPlayClock clock;
    Tkd3DScene scene{nullptr, &clock};
};

} // namespace

TEST_F(Animation, NewAnimatedGraphicsStartHiddenWithOneFrame)
{
    // A time other than the fixture's 0 shows that FrameStartMs is read from the clock at
    // creation.
    clock.Freeze(777);
    auto* plane = new Tqz3DRect(&scene);
    EXPECT_FALSE(plane->Visible);
    EXPECT_EQ(plane->Z, 0.0f);
    EXPECT_EQ(plane->FrameCount(), 1);
    EXPECT_EQ(plane->FrameDelays, std::vector<std::uint16_t>{0});
    EXPECT_EQ(plane->FrameTextures, std::vector<GLuint>{0});
    ASSERT_EQ(plane->FrameRects.size(), 1u);
    EXPECT_EQ(plane->FrameRects[0], TTexRect{});
    EXPECT_EQ(plane->FrameStartMs, 777);
    EXPECT_EQ(plane->ZoomFrom, 1.0f);
    EXPECT_EQ(plane->ZoomTo, 1.0f);

    auto* box = new Tqz3DBox(&scene);
    EXPECT_FALSE(box->Visible);
    for (const auto& rects : box->FaceFrameRects)
        EXPECT_EQ(rects, std::vector<TTexRect>{TTexRect{}});
    auto* sphere = new Tqz3DSphere(&scene);
    auto* cylinder = new Tqz3DCyLinder(&scene);
    EXPECT_FALSE(sphere->Visible);
    EXPECT_FALSE(cylinder->Visible);
    EXPECT_EQ(cylinder->FrameRects.size(), 1u);
}

TEST_F(Animation, FramesChangeOnlyOnDraws)
{
    auto* plane = NewPlane();
    plane->SetFrameCount(3);
    plane->FrameDelays = {100, 100, 100};
    plane->FrameTextures = {11, 12, 13};
    plane->FrameRects = {TTexRect{0, 1, 0.3f, 0}, TTexRect{0.3f, 1, 0.6f, 0}, TTexRect{0.6f, 1, 0.9f, 0}};
    plane->FrameStartMs = 0;

    // Drawn every 40 ms, each 100 ms frame shows for 120 ms.
    std::vector<int> changes;
    // A frame's start moves to the draw that showed it, not to its nominal time. Frame 1 appears
    // at 120 and is due to end at 220, so the next draw, 240, changes it. Counting from the
    // nominal 100 would change it at 200 instead. The change at 360 wraps from frame 2 to 0.
    int last = 0;
    for (int t = 0; t <= 400; t += 40) {
        clock.Freeze(t);
        // Marks a new draw; planes stepped within one draw share a single time.
        ++scene.DrawCount;
        plane->StepFrame();
        if (plane->CurFrame != last)
            changes.push_back(t);
        last = plane->CurFrame;
        EXPECT_EQ(plane->TextureId, plane->FrameTextures[plane->CurFrame]) << t;
        EXPECT_EQ(plane->TexRect, plane->FrameRects[plane->CurFrame]) << t;
    }
    EXPECT_EQ(changes, (std::vector<int>{120, 240, 360}));
}

TEST_F(Animation, PlanesOfOneSceneShareTheFrameTime)
{
    std::int64_t ns = 0;
    // The clock calls the lambda for its time in nanoseconds, so changing ns moves time in the
    // middle of a draw.
    TqzPlayClock running([&ns] { return ns; });
    Tkd3DScene liveScene(nullptr, &running);
    auto* a = new Tqz3DRect(&liveScene);
    auto* b = new Tqz3DRect(&liveScene);
    auto* box = new Tqz3DBox(&liveScene);
    for (TqzFrameList* f : std::initializer_list<TqzFrameList*>{a, b, box}) {
        f->FrameStartMs = 0;
        // Set before SetFrameCount, so resizing must keep existing entries: a delay reset to 0
        // would let plane a step at 99 ms.
        f->FrameDelays = {100, 100};
    }
    a->SetFrameCount(2);
    b->SetFrameCount(2);
    box->SetFrameCount(2);

    // The three steps below belong to one draw. Plane a reads 99 ms, short of its 100 ms delay,
    // and b reuses that reading although 101 ms have passed. The box reads 101 and moves on.
    liveScene.DrawCount = 5;
    ns = 99'000'000;
    a->StepFrame();
    ns = 101'000'000;  // time passes while the frame is drawn
    b->StepFrame();
    box->StepFrame();  // boxes ask for the time now
    EXPECT_EQ(a->CurFrame, 0);
    EXPECT_EQ(b->CurFrame, 0);
    EXPECT_EQ(box->CurFrame, 1);
}

TEST_F(Animation, ShortenedFrameListsFallBackToFrameZero)
{
    auto* plane = NewPlane();
    plane->SetFrameCount(3);
    plane->FrameDelays = {100, 100, 100};
    plane->FrameTextures = {11, 12, 13};
    // Valid for three frames but not for two, so after the count shrinks the step must return to
    // frame 0 and take its texture, 11.
    plane->CurFrame = 2;
    plane->SetFrameCount(2);
    clock.Freeze(10);
    plane->StepFrame();
    EXPECT_EQ(plane->CurFrame, 0);
    EXPECT_EQ(plane->TextureId, 11u);

    // Lists written shorter than the count, or no frames at all: nothing is
    // read past the lists and the texture stays.
    plane->SetFrameCount(4);
    // The count says 4 while one texture and no rectangles or delays are left, so the count alone
    // can't be trusted as an index limit.
    plane->FrameTextures.resize(1);
    plane->FrameRects.clear();
    plane->FrameDelays.clear();
    plane->CurFrame = 3;
    plane->StepFrame();
    EXPECT_EQ(plane->CurFrame, 0);
    EXPECT_EQ(plane->TextureId, 11u);
    plane->SetFrameCount(0);
    // A marker value: with no frames to choose from, the step must leave the current texture
    // alone.
    plane->TextureId = 42;
    plane->StepFrame();
    EXPECT_EQ(plane->TextureId, 42u);
    EXPECT_EQ(plane->CurFrame, 0);
}

TEST_F(Animation, BoxFramesSetEveryFace)
{
    auto* box = new Tqz3DBox(&scene);
    box->SetFrameCount(2);
    box->FrameDelays = {0, 0};
    box->FrameTextures = {5, 6};
    // Rectangles are indexed by face, then frame. Writing entry 1 is valid because
    // SetFrameCount(2) has already grown the six lists. The left edge differs per face, 0.3 for
    // face 3, so mixed-up faces would show.
    for (int k = 0; k < 6; ++k)
        box->FaceFrameRects[k][1] = TTexRect{0.1f * k, 1, 0.5f, 0};
    // One millisecond past a start of 0 is enough to outlast a delay of 0.
    clock.Freeze(1);
    box->StepFrame();
    EXPECT_EQ(box->CurFrame, 1);
    EXPECT_EQ(box->TextureId, 6u);
    for (int k = 0; k < 6; ++k)
        EXPECT_EQ(box->FaceRects[k], (TTexRect{0.1f * k, 1, 0.5f, 0})) << k;
}

TEST_F(Animation, AppearFadesInAndReportsOnce)
{
    auto* plane = NewPlane();
    int showed = 0;
    // Reports the end of the appear phase. The count must stay 1 on the frame after, when the
    // graphic is already in phase 2.
    plane->OnShowed = [&](Tkd3DGraphic* g) {
        EXPECT_EQ(g, plane);
        ++showed;
    };
    plane->Phase = 1;
    plane->AppearFlags = 1;
    // Opacity is this target times the elapsed share of the phase: at 999 of 1000 ms, 0.8 * 0.999
    // = 0.7992.
    plane->TargetAlpha = 0.8f;
    plane->AppearStartMs = 0;
    plane->AppearEndMs = 1000;

    struct Step {
        int Ms;
        float Alpha;
        int Phase;
        int Showed;
    };
    for (const Step s : {Step{0, 0.0f, 1, 0}, {500, 0.4f, 1, 0}, {999, 0.7992f, 1, 0}, {1000, 0.8f, 2, 1},
                         {1040, 0.8f, 2, 1}}) {
        Frame(plane, s.Ms);
        EXPECT_NEAR(plane->GetAlpha(), s.Alpha, 1e-5) << s.Ms;
        EXPECT_EQ(plane->Phase, s.Phase) << s.Ms;
        EXPECT_EQ(showed, s.Showed) << s.Ms;
    }
}

TEST_F(Animation, ALateFrameEndsTheAppearExactlyInPlace)
{
    auto* plane = NewPlane();
    plane->Phase = 1;
    // The flags choose what is animated: 1 opacity, 8 rotation, 16 position, 32 size.
    plane->AppearFlags = 1 | 8 | 16 | 32;
    plane->TargetAlpha = 1;
    plane->AppearStartMs = 0;
    plane->AppearEndMs = 1000;
    plane->RotTo = {0, 0, 90};
    plane->PosFrom = {-4, 0, 0};
    plane->PosTo = {0, 1, 0};
    plane->SizeFrom = {1, 1, 0};
    plane->SizeTo = {3, 2, 0};
    // Progress must be held at 1. The raw 1500 / 1000 = 1.5 would give a width of 1 + 2 * 1.5 = 4
    // instead of 3.
    Frame(plane, 1500);  // the first frame comes half a phase late
    EXPECT_EQ(plane->Phase, 2);
    EXPECT_FLOAT_EQ(plane->GetWidth(), 3);  // the size is not snapped, so it must not overshoot
    EXPECT_FLOAT_EQ(plane->GetHeight(), 2);
    EXPECT_FLOAT_EQ(plane->AngleZ, 90);
    EXPECT_FLOAT_EQ(plane->X, 0);
    EXPECT_FLOAT_EQ(plane->Y, 1);
    EXPECT_FLOAT_EQ(plane->GetAlpha(), 1);
}

TEST_F(Animation, ZeroLengthPhasesCompleteAtOnce)
{
    auto* plane = NewPlane();
    plane->Phase = 1;
    plane->AppearFlags = 1 | 32;
    plane->TargetAlpha = 0.6f;
    plane->AppearStartMs = 300;
    // Start equals end, so the elapsed share would be 0 / 0. The phase must take the end values
    // without that division.
    plane->AppearEndMs = 300;
    plane->SizeFrom = {1, 1, 0};
    plane->SizeTo = {2, 4, 0};
    plane->KeyPointIndex = 1;  // past the first point: opacity runs AlphaFrom..AlphaTo
    plane->AlphaFrom = 0.1f;
    plane->AlphaTo = 0.6f;
    Frame(plane, 300);
    EXPECT_EQ(plane->Phase, 2);
    EXPECT_FLOAT_EQ(plane->GetAlpha(), 0.6f);
    EXPECT_FLOAT_EQ(plane->GetWidth(), 2);
    EXPECT_FLOAT_EQ(plane->GetHeight(), 4);

    plane->Phase = 3;
    plane->DisappearFlags = 1 | 32;
    // Disappearing runs from ShowEndMs to DisappearEndMs and takes the size from SizeTo to
    // SizeEnd; here that span is zero as well.
    plane->ShowEndMs = 500;
    plane->DisappearEndMs = 500;
    plane->SizeTo = {2, 4, 0};
    plane->SizeEnd = {0.5f, 0.5f, 0};
    Frame(plane, 500);
    EXPECT_FALSE(plane->Visible);
    EXPECT_FLOAT_EQ(plane->GetAlpha(), 0);
    EXPECT_FLOAT_EQ(plane->GetWidth(), 0.5f);
    // A NaN from a zero-length phase would spread into the extents, which the opacity and width
    // checks alone would not reveal.
    EXPECT_TRUE(std::isfinite(plane->MaxX));
}

TEST_F(Animation, PulseTurnsAtTheEnds)
{
    auto* plane = NewPlane();
    plane->Phase = 2;
    plane->ShowFlags = 1;
    plane->PulseSpeed = 0.5f;
    plane->PulseDirection = 1;
    plane->SetAlpha(1);
    // Sets the previous frame's time, so the first step covers 100 ms.
    clock.PlayOffsetMs = 0;
    struct Step {
        int Ms;
        float Alpha;
        int Direction;
    };
    // At 100 ms the opacity would reach 1.05; it is held at 1 and the direction turns. A second at
    // speed 0.5 then takes off 0.5, down to 0 at 2100, where it turns again.
    for (const Step s : {Step{100, 1.0f, -1}, {1100, 0.5f, -1}, {2100, 0.0f, 1}, {3100, 0.5f, 1}}) {
        Frame(plane, s.Ms);
        EXPECT_NEAR(plane->GetAlpha(), s.Alpha, 1e-5) << s.Ms;
        EXPECT_EQ(plane->PulseDirection, s.Direction) << s.Ms;
    }

    // Without a direction the opacity rests until it reaches an end.
    plane->PulseDirection = 0;
    plane->SetAlpha(0.5f);
    Frame(plane, 4100);
    EXPECT_FLOAT_EQ(plane->GetAlpha(), 0.5f);
    EXPECT_EQ(plane->PulseDirection, 0);
}

TEST_F(Animation, SpinAndDriftWithWrapping)
{
    auto* plane = NewPlane();
    plane->Phase = 2;
    plane->ShowFlags = 8 | 16;
    plane->Spin = {0, 90, 0};
    plane->Velocity = {2, -1, 0};
    plane->WrapMin = {-3, -10, -10};
    plane->WrapMax = {3, 10, 10};
    // Half a second at speed 2 brings this to 3.5, past WrapMax. The wrap lands exactly on WrapMin
    // and drops the extra 0.5.
    plane->X = 2.5f;
    clock.PlayOffsetMs = 0;
    Frame(plane, 500);
    EXPECT_FLOAT_EQ(plane->AngleY, 45);
    EXPECT_FLOAT_EQ(plane->X, -3);  // 3.5 left the box on the right: back in on the left
    EXPECT_FLOAT_EQ(plane->Y, -0.5f);

    // No time passed: nothing moves, but the wrap still applies.
    plane->X = -3.5f;
    Frame(plane, 500);
    EXPECT_FLOAT_EQ(plane->AngleY, 45);
    EXPECT_FLOAT_EQ(plane->X, 3);
}

TEST_F(Animation, JumpPointsWaitTheirTime)
{
    auto* plane = NewPlane();
    plane->Phase = 2;
    plane->BaseWidth = 1.5f;
    plane->BaseHeight = 1;
    // The wait counts from here: 1999 ms is too early and 2000 is enough. The jump then stores its
    // own time in this field, so the next wait starts from it.
    plane->AppearEndMs = 0;  // when the previous point was reached
    plane->KeyPointCount = 2;
    plane->KeyPoints[0] = Point(2000, false, 1, 0.3f);
    plane->KeyPoints[0].SizeX = 2;
    plane->KeyPoints[0].RotZ = 30;
    plane->KeyPoints[1] = Point(-1, false, 7);

    Frame(plane, 1999);
    EXPECT_EQ(plane->X, 0.0f);
    EXPECT_EQ(plane->KeyPointIndex, 0);
    Frame(plane, 2000);
    EXPECT_EQ(plane->X, 1.0f);
    EXPECT_FLOAT_EQ(plane->GetAlpha(), 0.3f);
    EXPECT_FLOAT_EQ(plane->GetWidth(), 3);
    EXPECT_FLOAT_EQ(plane->AngleZ, 30);
    EXPECT_EQ(plane->AppearEndMs, 2000);
    EXPECT_EQ(plane->KeyPointIndex, 1);
    // A negative wait jumps on the next draw.
    Frame(plane, 2001);
    EXPECT_EQ(plane->X, 7.0f);
    // Taking up the last point counts as one pass of the path.
    EXPECT_EQ(plane->LoopCount, 1);
}

TEST_F(Animation, TweenPathRunsOnceOrLoops)
{
    // The second pass sets time back to 0, so it needs a new plane with its own phase, index and
    // loop count.
    for (const bool loop : {false, true}) {
        auto* plane = NewPlane();
        plane->Phase = 2;
        plane->Loop = loop;
        plane->BaseWidth = plane->BaseHeight = 2;
        plane->KeyPointCount = 3;
        plane->KeyPoints[0] = Point(100, true, 1);
        plane->KeyPoints[1] = Point(100, true, 2);
        plane->KeyPoints[2] = Point(100, true, 3);
        int showing = 0;
        plane->OnShowing = [&](Tkd3DGraphic*) { ++showing; };

        Frame(plane, 0);  // starts the move to point 0
        EXPECT_EQ(plane->Phase, 1) << loop;
        // 57 is 1 + 8 + 16 + 32: a tween moves opacity, rotation, position and size together,
        // reusing the appear phase.
        EXPECT_EQ(plane->AppearFlags, 57) << loop;
        EXPECT_EQ(showing, 1) << loop;
        Frame(plane, 50);
        EXPECT_FLOAT_EQ(plane->X, 0.5f) << loop;
        // The frame that ends one move also starts the next, so no draw is lost between points:
        // from 1 at 100 ms the plane reaches 2 at 200 ms.
        Frame(plane, 100);
        EXPECT_FLOAT_EQ(plane->X, 1) << loop;
        EXPECT_FLOAT_EQ(plane->GetWidth(), 2) << loop;
        Frame(plane, 200);
        EXPECT_FLOAT_EQ(plane->X, 2) << loop;
        // The count rises when the move to the last point starts, not when it arrives at 300 ms.
        EXPECT_EQ(plane->LoopCount, 1) << loop;
        Frame(plane, 300);
        EXPECT_FLOAT_EQ(plane->X, 3) << loop;
        if (!loop) {
            EXPECT_EQ(plane->Phase, 2);
            Frame(plane, 340);
            Frame(plane, 380);
            EXPECT_FLOAT_EQ(plane->X, 3);
            EXPECT_EQ(showing, 1);  // the finished path no longer reports
            EXPECT_EQ(plane->LoopCount, 1);
        } else {
            EXPECT_EQ(plane->Phase, 1);  // on its way back to point 0
            Frame(plane, 400);
            EXPECT_FLOAT_EQ(plane->X, 1);
            Frame(plane, 500);
            EXPECT_FLOAT_EQ(plane->X, 2);
            EXPECT_EQ(plane->LoopCount, 2);
        }
        // The callback refers to showing, which ends with this pass, so the plane must not be
        // animated afterwards.
        plane->Release();
    }
}

TEST_F(Animation, ShowEndCutsATweenShortAndDisappears)
{
    auto* plane = NewPlane();
    plane->Phase = 2;
    plane->ShowEndMs = 500;
    plane->DisappearEndMs = 1000;
    plane->DisappearFlags = 16;
    plane->PosEnd = {0, 0, 0};
    plane->KeyPointCount = 1;
    plane->KeyPoints[0] = Point(1000, true, 10);
    Frame(plane, 0);
    Frame(plane, 250);
    EXPECT_FLOAT_EQ(plane->X, 2.5f);
    // The show end is checked before the tween moves on. PosTo becomes the place last drawn, 2.5,
    // rather than the 5 due at this time, so the disappear starts without a jump.
    Frame(plane, 500);
    EXPECT_EQ(plane->Phase, 3);
    EXPECT_FLOAT_EQ(plane->PosTo.X, 2.5f);
    Frame(plane, 750);
    // Halfway from 500 to 1000 ms, and so halfway from 2.5 to 0.
    EXPECT_FLOAT_EQ(plane->X, 1.25f);
    EXPECT_TRUE(plane->Visible);
    Frame(plane, 1000);
    EXPECT_FALSE(plane->Visible);
    EXPECT_EQ(plane->Phase, 3);
}

TEST_F(Animation, KeyPointCountsPastTheTableAreBounded)
{
    auto* plane = NewPlane();
    plane->Phase = 2;
    plane->KeyPointCount = 1000;
    // The last valid slot. Although the count claims 1000 points, taking this one must end the
    // path and raise LoopCount.
    plane->KeyPointIndex = MaxKeyPoints - 1;
    plane->KeyPoints[MaxKeyPoints - 1] = Point(-1, false, 4);
    int showing = 0;
    plane->OnShowing = [&](Tkd3DGraphic*) { ++showing; };
    Frame(plane, 10);
    EXPECT_EQ(plane->X, 4.0f);
    EXPECT_EQ(plane->KeyPointIndex, MaxKeyPoints);
    EXPECT_EQ(plane->LoopCount, 1);
    Frame(plane, 20);  // the end of the table is the end of the path
    EXPECT_EQ(showing, 1);

    // An index far past the table, in either phase.
    plane->KeyPointIndex = 5000;
    plane->Loop = true;
    plane->KeyPoints[0] = Point(-1, false, 6);
    // With Loop set, this frame only brings the index back to 0; the jump to point 0 follows on
    // the next frame.
    Frame(plane, 30);
    EXPECT_EQ(plane->KeyPointIndex, 0);
    Frame(plane, 40);
    EXPECT_EQ(plane->X, 6.0f);
    plane->Phase = 1;
    plane->AppearStartMs = 40;
    plane->AppearEndMs = 50;
    // An appear phase must also end normally with an index below the table.
    plane->KeyPointIndex = -7;
    Frame(plane, 60);
    EXPECT_EQ(plane->Phase, 2);
}

TEST_F(Animation, ZoomGrowsThenSettles)
{
    auto* plane = NewPlane();
    float s = 0;
    plane->ZoomFrom = 0.8f;
    plane->ZoomTo = 1.2f;
    plane->ZoomStartMs = 1000;
    plane->ZoomTimeMs = 2000;
    // Half of the 2000 ms since the start at 1000, so the scale is 0.8 + 0.4 * 0.5 = 1.0.
    clock.Freeze(2000);
    ASSERT_TRUE(plane->ZoomScale(s));
    EXPECT_FLOAT_EQ(s, 1.0f);
    clock.Freeze(3000);
    ASSERT_TRUE(plane->ZoomScale(s));
    EXPECT_FLOAT_EQ(s, 1.2f);
    // A finished zoom stores its end scale as its start, so a later zoom must set ZoomFrom again.
    EXPECT_FLOAT_EQ(plane->ZoomFrom, 1.2f);
    clock.Freeze(9000);
    ASSERT_TRUE(plane->ZoomScale(s));
    EXPECT_FLOAT_EQ(s, 1.2f);

    // A zoom from exactly 1 grows into its end scale too.
    plane->ZoomFrom = 1;
    plane->ZoomTo = 1.2f;
    plane->ZoomStartMs = 9000;
    // The clock still stands at 9000, the new start. The scale is 1, yet the call returns true
    // because the zoom has growth ahead.
    ASSERT_TRUE(plane->ZoomScale(s));
    EXPECT_FLOAT_EQ(s, 1.0f);
    clock.Freeze(10000);
    ASSERT_TRUE(plane->ZoomScale(s));
    EXPECT_FLOAT_EQ(s, 1.1f);
    clock.Freeze(11000);
    ASSERT_TRUE(plane->ZoomScale(s));
    EXPECT_FLOAT_EQ(s, 1.2f);

    // No zoom at all.
    plane->ZoomTo = 1;
    // A ZoomFrom of 1 did not give false above; with ZoomTo at 1 the call does.
    EXPECT_FALSE(plane->ZoomScale(s));

    // A zoom of no duration ends at once; one that has not begun shows its start.
    plane->ZoomFrom = 0.5f;
    plane->ZoomTo = 2;
    plane->ZoomTimeMs = 0;
    ASSERT_TRUE(plane->ZoomScale(s));
    EXPECT_FLOAT_EQ(s, 2);
    // Set again because finishing the previous zoom overwrote it.
    plane->ZoomFrom = 0.5f;
    plane->ZoomTimeMs = 1000;
    // The clock is still at 11000, so the raw progress would be -9 and the scale -13. Progress
    // must be held at 0, which gives ZoomFrom.
    plane->ZoomStartMs = 20000;
    ASSERT_TRUE(plane->ZoomScale(s));
    EXPECT_FLOAT_EQ(s, 0.5f);
}
