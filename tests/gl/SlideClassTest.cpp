// The presentation engine on a 160 x 120 offscreen target with a frozen clock:
// binding and release (also on failure and on the wrong thread), frames read
// back top row first, the layers' depths and pixel mappings, the frame
// callback, the background drift and style step, stereo passes, the texture
// quality and the small utilities.
#include "gl/AnimatedPrimitives.h"
#include "tests/gl/EngineTestSupport.h"
#include "platform/Folders.h"

#include <QFile>
#include <QSet>
#include <QStringList>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

// Checks the engine by rendering real frames and reading pixels back, so most expectations are
// colours at chosen positions. A test binds the engine to a target, sets public fields or adds
// planes to a layer, renders and samples. Layer space is scaled so that the view's height in units
// equals the layer's depth: 100 for the background, 50 for photos, 20 for the middle and 6 for the
// top, and pixel positions follow from that. The texture quality and multisample switches are
// globals and the temporary names are files on disk, so they outlive one engine and some tests put
// them back. Where a test makes its own target and engine, the target has to outlive the binding.
constexpr int FrameW = EngineFrameW;
constexpr int FrameH = EngineFrameH;

// A flat, unlit, untextured plane of the given colour in the layer's own
// plane; x, y its centre.
Tkd3DRect* AddPlane(Tkd3DScene& layer, float x, float y, float w, float h, float r, float g, float b)
{
    // The constructor enters the plane in the layer's list of graphics, so callers never delete
    // it; clearing the layer or releasing the engine takes it away.
    auto* plane = new Tkd3DRect(&layer);
    // Z counts from the layer, so 0 keeps the plane at the exact distance for which the
    // pixel-to-unit mappings hold. Any other value would change its size on screen.
    plane->Z = 0;
    plane->SetColor(r, g, b, 1);
    plane->SetWidth(w);
    plane->SetHeight(h);
    plane->X = x;
    plane->Y = y;
    plane->Visible = true;
    return plane;
}

// Each test binds the engine itself.
class SlideClass : public EngineTest {
protected:
    // Has to happen in the constructor, because the test framework runs SetUp after it and the
    // fixture would otherwise find its default.
    SlideClass() { bindInSetUp = false; }

    // A void function because the fatal ASSERT macros return without a value. A failure leaves
    // only this function, with the engine's own error text in the log; the calling test carries
    // on.
    void Bind()
    {
        ASSERT_TRUE(engine.InitRender(target)) << engine.ErrorText.toStdString();
    }
};

} // namespace

// --- Binding ---

TEST_F(SlideClass, BindsWithLayersPlanesAndDefaults)
{
    // Everything checked below is the state straight after binding, before any frame has run.
    Bind();
    EXPECT_FALSE(engine.Disabled);
    EXPECT_TRUE(engine.IsBound());
    EXPECT_EQ(engine.Target, &target);
    EXPECT_EQ(engine.RenderWidth, FrameW);
    EXPECT_EQ(engine.RenderHeight, FrameH);
    // 50-pixel side margins and a vertical margin of the same proportion.
    EXPECT_EQ(engine.PhotoAreaWidth, 60);
    // At 160 x 120 the width left is 160 - 2 * 50 = 60, and the height keeps the output's
    // proportion: 60 * 120 / 160 = 45.
    EXPECT_EQ(engine.PhotoAreaHeight, 45);
    EXPECT_GE(engine.MaxTexSize, 1024);
    // The driver's limit is also kept in a global for code that has no engine at hand, and the two
    // must agree.
    EXPECT_EQ(MaxTextureSize, engine.MaxTexSize);
    EXPECT_FALSE(engine.RendererName.isEmpty());
    EXPECT_EQ(engine.FrameCounter, 0);

    ASSERT_TRUE(engine.PhotoLayer && engine.BackgroundLayer && engine.MiddleLayer && engine.TopLayer);
    // These depths set the drawing scale of each layer: at Z -100 the view is 100 units high, at
    // -6 only 6. Changing one shifts the pixel positions expected throughout these tests.
    EXPECT_EQ(engine.BackgroundLayer->Z, -100.0f);
    EXPECT_EQ(engine.PhotoLayer->Z, -50.0f);
    EXPECT_EQ(engine.MiddleLayer->Z, -20.0f);
    EXPECT_EQ(engine.TopLayer->Z, -6.0f);
    EXPECT_EQ(engine.MiddleLayer->LayerCount, 10);
    EXPECT_TRUE(engine.MiddleLayer->OnLayerDrawn != nullptr);

    // The slots exist from the moment of binding but stay hidden until a photo is given to them.
    // They skip the depth test, so depth values left by other drawing cannot cut holes in a photo.
    for (Tqz3DRect* slot : engine.PhotoSlots) {
        ASSERT_NE(slot, nullptr);
        EXPECT_FALSE(slot->Visible);
        EXPECT_FALSE(slot->DepthTest);
        EXPECT_EQ(slot->Scene, engine.PhotoLayer.get());
    }
    ASSERT_NE(engine.StagingPlane, nullptr);
    EXPECT_FALSE(engine.StagingPlane->Visible);
    // The layer's own list holds the photo slots and the staging plane and nothing else, so a
    // fresh binding carries no leftovers.
    EXPECT_EQ(engine.PhotoLayer->Graphics().size(), 3u);

    EXPECT_FLOAT_EQ(engine.EyeOffsetBack, -0.5f);
    EXPECT_FLOAT_EQ(engine.EyeOffsetPhoto, -1.3f);
    EXPECT_FLOAT_EQ(engine.EyeOffsetTop, 0.1f);
    EXPECT_FLOAT_EQ(engine.EyeOffsetMiddle, 1.5f);
    EXPECT_FLOAT_EQ(engine.EyeOffsetStage, 0.13f);
    ASSERT_TRUE(engine.Routines);
    EXPECT_EQ(engine.Routines->BackStyleFov, 165);
    EXPECT_TRUE(engine.Routines->QuadricCreated);
}

// The 50-pixel margin is fixed and the height follows from the proportion: 800 x 600 gives 700 and
// 700 * 600 / 800 = 525, while 1000 x 500 gives 900 and 450. The small third case shows that the
// margin does not shrink with the output.
TEST(SlideClassBinding, DefaultPhotoAreaFollowsOutputSize)
{
    struct AreaCase { int w, h, areaW, areaH; };
    for (auto c : {AreaCase{800, 600, 700, 525}, AreaCase{1000, 500, 900, 450}, AreaCase{160, 120, 60, 45}}) {
        // Declared before the engine, so it is destroyed after it and the engine can still release
        // its GL objects in a live context.
        EglOffscreenTarget target(c.w, c.h);
        ASSERT_TRUE(target.IsValid()) << target.ErrorText.toStdString();
        TqzSlideClass engine;
        ASSERT_TRUE(engine.InitRender(target)) << engine.ErrorText.toStdString();
        EXPECT_EQ(engine.PhotoAreaWidth, c.areaW) << c.w << "x" << c.h;
        EXPECT_EQ(engine.PhotoAreaHeight, c.areaH) << c.w << "x" << c.h;
    }
}

// MultisampleRequested is both a wish and an answer: the caller sets it before binding, and
// binding clears it when the target has no samples to give. The global MultisampleOn follows the
// latest binding.
TEST(SlideClassBinding, MultisamplingFollowsTheTarget)
{
    TqzPlayClock clock;
    clock.Freeze(0);
    {
        EglOffscreenTarget plain(FrameW, FrameH);
        ASSERT_TRUE(plain.IsValid()) << plain.ErrorText.toStdString();
        TqzSlideClass engine(&clock);
        engine.MultisampleRequested = true;
        ASSERT_TRUE(engine.InitRender(plain));
        EXPECT_FALSE(engine.MultisampleRequested);  // none obtained
        EXPECT_FALSE(MultisampleOn);
    }
    EglOffscreenTarget samples(FrameW, FrameH, 4);
    ASSERT_TRUE(samples.IsValid()) << samples.ErrorText.toStdString();
    // Asking for 4 samples is only a request. A driver may hand back a valid target with none, and
    // then the rest of the test has nothing to check.
    if (samples.Capabilities().Samples == 0)
        GTEST_SKIP() << "the driver offers no multisample framebuffer";
    TqzSlideClass engine(&clock);
    engine.MultisampleRequested = true;
    ASSERT_TRUE(engine.InitRender(samples));
    EXPECT_TRUE(engine.MultisampleRequested);
    EXPECT_TRUE(engine.MultisampleSupported);
    EXPECT_TRUE(MultisampleOn);
    {
        // The state query needs the context to be current on this thread, and binding does not
        // leave it so; the guard makes it current for this block only.
        GlCurrentGuard guard(samples);
        EXPECT_TRUE(glIsEnabled(GL_MULTISAMPLE));
    }
    engine.ClearColor = {1, 0, 0};
    Bitmap frame;
    // The pixels are read inside the callback, while the frame is finished and its target is still
    // current. A multisampled buffer cannot be read directly, so a correct red here also shows
    // that the samples were resolved.
    engine.RenderFrame([&] { EXPECT_TRUE(samples.ReadFrameBGR(frame)); });
    EXPECT_TRUE(PixelNear(frame, 80, 60, Red));
    // Binding a plain target afterwards switches it off again.
    EglOffscreenTarget plain(FrameW, FrameH);
    // The engine moves from one target to another without an explicit release, since binding lets
    // go of the earlier target first.
    ASSERT_TRUE(engine.InitRender(plain));
    EXPECT_FALSE(MultisampleOn);
    EXPECT_TRUE(engine.FreeRender());  // before the target goes
}

// Looks for state that survives a release. The frame counter is 1 in every round, so binding
// starts it again from 0, and the pointers to layers, slots and staging plane must be null so that
// nothing can reach freed graphics.
TEST_F(SlideClass, BindsAndReleasesRepeatedly)
{
    for (int round = 0; round < 5; ++round) {
        Bind();
        engine.ClearColor = {0, 1, 0};
        const Bitmap frame = Render();
        EXPECT_TRUE(PixelNear(frame, 80, 60, Green)) << "round " << round;
        EXPECT_EQ(engine.FrameCounter, 1);
        EXPECT_TRUE(engine.FreeRender());
        // Disabled after a release, unlike a fresh engine, which is unbound but not yet Disabled;
        // IsBound is the test that covers both states.
        EXPECT_TRUE(engine.Disabled);
        EXPECT_FALSE(engine.IsBound());
        EXPECT_FALSE(engine.PhotoLayer || engine.BackgroundLayer || engine.MiddleLayer || engine.TopLayer);
        EXPECT_EQ(engine.PhotoSlots[0], nullptr);
        EXPECT_EQ(engine.StagingPlane, nullptr);
        EXPECT_FALSE(engine.Routines);
        // A second release frees nothing twice.
        EXPECT_TRUE(engine.FreeRender());
    }
}

// Two ways for a texture to belong to a layer are covered: made through the layer's own loader, or
// made elsewhere and merely shown by one of its graphics. Release deletes both kinds, so a texture
// given to a graphic must not be deleted again by whoever made it.
TEST_F(SlideClass, ReleaseDeletesTheTexturesOfTheLayers)
{
    Bind();
    GLuint photoTex = 0;
    GLuint topTex = 0;
    {
        // Creating textures needs the target's context to be current, and the ids mean something
        // only in that context.
        GlCurrentGuard guard(target);
        Bitmap picture = QuadrantsBitmap(64, 64);
        ASSERT_TRUE(engine.PhotoLayer->LoadTextureBitmap(picture));
        ASSERT_TRUE(engine.PhotoLayer->MakeTexture(photoTex, true));
        engine.PhotoSlots[0]->TextureId = photoTex;
        // A texture made outside the layers but shown by a top-layer graphic.
        const std::vector<std::uint8_t> pixels(64 * 64 * 3, 200);
        // The pixel data is 64 * 64 * 3 bytes, tightly packed BGR. A row is 192 bytes, a multiple
        // of 4, so GL's default row alignment adds no padding.
        topTex = CreateTexture(target, 64, 64, GL_BGR, pixels.data());
    }
    ASSERT_NE(topTex, 0u);
    AddPlane(*engine.TopLayer, 0, 0, 1, 1, 1, 1, 1)->TextureId = topTex;

    // Binding again releases the first binding before anything else.
    Bind();
    // Asked in the same context that made the textures; glIsTexture answers false for a name that
    // has been deleted.
    GlCurrentGuard guard(target);
    EXPECT_FALSE(glIsTexture(photoTex));
    EXPECT_FALSE(glIsTexture(topTex));
    EXPECT_EQ(engine.TopLayer->Graphics().size(), 0u);
}

// A failed binding must leave the engine usable as an object: no layers, an error text, frames
// that do nothing and a release that still returns true because there is nothing to free.
TEST(SlideClassBinding, InvalidTargetFailsCleanly)
{
    TqzPlayClock clock;
    clock.Freeze(0);
    EglOffscreenTarget empty;  // never created
    TqzSlideClass engine(&clock);
    EXPECT_FALSE(engine.InitRender(empty));
    EXPECT_TRUE(engine.Disabled);
    EXPECT_FALSE(engine.IsBound());
    EXPECT_FALSE(engine.ErrorText.isEmpty());
    EXPECT_FALSE(engine.PhotoLayer || engine.BackgroundLayer || engine.MiddleLayer || engine.TopLayer);
    EXPECT_FALSE(engine.Routines);

    int calls = 0;
    // The callback does not run either, so a caller that grabs frames gets no call rather than an
    // empty picture.
    engine.RenderFrame([&] { ++calls; });
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(engine.FrameCounter, 0);
    EXPECT_TRUE(engine.FreeRender());

    // A target released after it was made is no better.
    EglOffscreenTarget gone(FrameW, FrameH);
    ASSERT_TRUE(gone.IsValid());
    // The object remains but its context is gone, so having been valid once is not enough: binding
    // has to look at the target's present state.
    gone.Destroy();
    EXPECT_FALSE(engine.InitRender(gone));
    EXPECT_TRUE(engine.Disabled);
    EXPECT_FALSE(engine.IsBound());
}

// The earlier binding is released before the new target is tried, so a failure does not fall back
// to the old one. A caller that wants to go on drawing must bind again.
TEST_F(SlideClass, FailedBindingKeepsNoEarlierBinding)
{
    Bind();
    EglOffscreenTarget empty;
    EXPECT_FALSE(engine.InitRender(empty));
    EXPECT_FALSE(engine.IsBound());
    EXPECT_FALSE(engine.PhotoLayer);
    int calls = 0;
    engine.RenderFrame([&] { ++calls; });
    EXPECT_EQ(calls, 0);
}

// Disabled alone does not tell whether a frame may run: it is false here although no target was
// ever bound. RenderFrame therefore has to check the binding as well.
TEST_F(SlideClass, UnboundEngineDrawsNothing)
{
    // Never bound: the fresh engine is not Disabled, yet a frame must not run.
    EXPECT_FALSE(engine.Disabled);
    int calls = 0;
    engine.RenderFrame([&] { ++calls; });
    EXPECT_EQ(calls, 0);
    EXPECT_FALSE(engine.InFrame);
}

// A GL context belongs to one thread at a time, so the engine works only on the thread that owns
// the target. Elsewhere a frame is silently skipped and a release returns false, leaving the
// binding and the layers whole for the owner.
TEST_F(SlideClass, OtherThreadsCannotBindDrawOrRelease)
{
    bool bound = true;
    QString error;
    std::thread([&] {
        TqzSlideClass other;
        // The results go into variables of the test and are checked after join, which orders the
        // two threads and lets the plain variables be shared.
        bound = other.InitRender(target);
        error = other.ErrorText;
    }).join();
    EXPECT_FALSE(bound);
    EXPECT_FALSE(error.isEmpty());

    Bind();
    int calls = 0;
    bool released = true;
    std::thread([&] {
        engine.RenderFrame([&] { ++calls; });
        released = engine.FreeRender();
    }).join();
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(engine.FrameCounter, 0);
    // False means that nothing was released. The caller must still arrange the release on the
    // owning thread, as happens at the end.
    EXPECT_FALSE(released);
    EXPECT_TRUE(engine.IsBound());
    EXPECT_TRUE(engine.PhotoLayer);
    // Back on the owning thread the release goes through.
    EXPECT_TRUE(engine.FreeRender());
    EXPECT_FALSE(engine.IsBound());
}

// The engine makes its own target current for binding, drawing and release and puts back whatever
// was current before. Without that, other GL code on this thread would draw into the wrong target
// after any call to the engine.
TEST_F(SlideClass, LeavesAnotherTargetCurrent)
{
    EglOffscreenTarget other(32, 32);
    ASSERT_TRUE(other.IsValid()) << other.ErrorText.toStdString();
    GlCurrentGuard guard(other);
    ASSERT_TRUE(guard.IsCurrent());
    Bind();
    EXPECT_TRUE(other.IsCurrent());
    Render();
    EXPECT_TRUE(other.IsCurrent());
    engine.FreeRender();
    EXPECT_TRUE(other.IsCurrent());
}

// --- Frames ---

TEST_F(SlideClass, FrameShowsClearColourAndBackgroundTopRowFirst)
{
    Bind();
    engine.ClearColor = {51 / 255.0f, 102 / 255.0f, 153 / 255.0f};
    // The background layer lies 120.7 units away: a plane over its top half.
    const float viewWidth = 100.0f * FrameW / FrameH;
    // Centred at y = 25 and 50 high, the plane spans 0 to 50, the upper half in GL's upward y. In
    // the picture that is rows 0 to 59, so red must show at row 55 and the clear colour at row 65.
    // A frame returned bottom row first would swap them.
    AddPlane(*engine.BackgroundLayer, 0, 25, viewWidth, 50, 1, 0, 0);
    const Bitmap frame = Render();
    ASSERT_EQ(frame.Width(), FrameW);
    ASSERT_EQ(frame.Height(), FrameH);
    // Bgr lists blue first, so the clear colour 51, 102, 153 in red, green, blue order is written
    // backwards here.
    const Bgr clear{153, 102, 51};
    for (int x : {2, 80, FrameW - 3}) {
        EXPECT_TRUE(PixelNear(frame, x, 3, Red));
        EXPECT_TRUE(PixelNear(frame, x, 55, Red));
        EXPECT_TRUE(PixelNear(frame, x, 65, clear));
        EXPECT_TRUE(PixelNear(frame, x, FrameH - 3, clear));
    }
}

// Sizes and positions go from pixels to units through the mappings and back to pixels through the
// real projection, so an error in either moves the plane's edge. The samples lie 3 pixels or so on
// both sides of the edges at column 80 and row 60.
TEST_F(SlideClass, LayersShowTheirDepthInUnitsAndPixelsMapOntoThem)
{
    Bind();
    // A plane covering the top-left quadrant of the output, placed by pixels.
    struct LayerCase { Tkd3DScene* layer; bool middle; Bgr colour; };
    for (auto c : {LayerCase{engine.MiddleLayer.get(), true, Green}, LayerCase{engine.TopLayer.get(), false, Blue}}) {
        c.layer->Clear();
        float w = 0, h = 0, x = 0, y = 0;
        if (c.middle) {
            // For the middle layer a pixel is 20 / 120 of a unit, so 80 x 60 pixels become 13.33 x
            // 10 units, and pixel 0,0 maps to -13.33, -10.
            engine.PixelSizeToMiddle(FrameW / 2, FrameH / 2, w, h);
            engine.PixelToMiddle(0, 0, x, y);
        } else {
            engine.PixelSizeToTop(FrameW / 2, FrameH / 2, w, h);
            engine.PixelToTop(0, 0, x, y);
        }
        // The mappings give a corner with y growing downwards, while a plane is placed by its
        // centre with y upwards. Half the size is added and y negated: in the middle layer the
        // centre becomes -6.67, 5.
        AddPlane(*c.layer, x + w / 2, -(y + h / 2), w, h, c.colour.R / 255.0f, c.colour.G / 255.0f,
                 c.colour.B / 255.0f);
        const Bitmap frame = Render();
        const char* name = c.middle ? "middle" : "top";
        EXPECT_TRUE(PixelNear(frame, 2, 2, c.colour)) << name;
        EXPECT_TRUE(PixelNear(frame, 77, 57, c.colour)) << name;
        EXPECT_TRUE(PixelNear(frame, 83, 57, Black)) << name;
        EXPECT_TRUE(PixelNear(frame, 77, 63, Black)) << name;
        c.layer->Clear();
    }
}

// The four quadrants have different colours, so a picture that is upside down, mirrored or has red
// and blue swapped fails at one of the four inner samples.
TEST_F(SlideClass, PhotoSlotShowsItsTextureUpright)
{
    Bind();
    Bitmap picture = QuadrantsBitmap(64, 64);
    ASSERT_TRUE(engine.PhotoLayer->LoadTextureBitmap(picture));
    GLuint tex = 0;
    {
        GlCurrentGuard guard(target);
        ASSERT_TRUE(engine.PhotoLayer->MakeTexture(tex, true));
    }
    // A photo is sized by the output it was captured for, not the current one. Without these two
    // values the conversion below returns 0 x 0 and the slot would show nothing.
    engine.SnapRenderWidth = FrameW;
    engine.SnapRenderHeight = FrameH;
    float w = 0, h = 0;
    // With a 50-unit view over 120 rows, 80 x 60 pixels become 33.33 x 25 units. Centred in the
    // view, that is columns 40 to 119 and rows 30 to 89.
    engine.PhotoSizeToScene(80, 60, w, h);
    Tqz3DRect* slot = engine.PhotoSlots[0];
    slot->SetWidth(w);
    slot->SetHeight(h);
    slot->SetColor(1, 1, 1, 1);
    slot->Textured = true;
    slot->TextureId = tex;
    // The slot takes its picture from the frame list as well as from TextureId, so both name the
    // same texture.
    slot->FrameTextures[0] = tex;
    slot->FrameRects[0] = TTexRect{};
    slot->Visible = true;
    // Holding its photo at the frozen time, at the size it rests at.
    slot->BaseWidth = w;
    slot->BaseHeight = h;
    // Far beyond the frozen clock, so the slot has not begun to hide and is drawn at its resting
    // size.
    slot->HideStart = 1000000;
    slot->HideEnd = 1000000;

    const Bitmap frame = Render();
    // The plane covers pixels 40..119 x 30..89.
    EXPECT_TRUE(PixelNear(frame, 50, 40, Red, 8));
    EXPECT_TRUE(PixelNear(frame, 110, 40, Green, 8));
    EXPECT_TRUE(PixelNear(frame, 50, 80, Blue, 8));
    EXPECT_TRUE(PixelNear(frame, 110, 80, White, 8));
    EXPECT_TRUE(PixelNear(frame, 20, 60, Black));
    EXPECT_TRUE(PixelNear(frame, 80, 10, Black));
}

// The callback runs within the frame: InFrame is true, the picture is complete and readable, and
// it has not been counted out yet. The clock's play offset follows the frozen time, 1000 to 1200
// ms in steps of 40.
TEST_F(SlideClass, CallbackSeesEveryFrame)
{
    Bind();
    engine.ClearColor = {0, 0, 1};
    int calls = 0;
    int readable = 0;
    for (int i = 0; i < 6; ++i) {
        clock.Freeze(1000 + i * 40);
        engine.RenderFrame([&] {
            ++calls;
            EXPECT_TRUE(engine.InFrame);
            Bitmap frame;
            if (target.ReadFrameBGR(frame) && PixelNear(frame, 5, 5, Blue))
                ++readable;
        });
        EXPECT_FALSE(engine.InFrame);
        EXPECT_EQ(clock.PlayOffsetMs, 1000 + i * 40);
    }
    EXPECT_EQ(calls, 6);
    EXPECT_EQ(readable, 6);
    EXPECT_EQ(engine.FrameCounter, 6);
}

// An exception from the callback is caught inside RenderFrame. The frame still counts and InFrame
// is cleared, otherwise the next call would believe it was nested in an unfinished frame.
TEST_F(SlideClass, FailingCallbackDoesNotStopTheFrame)
{
    Bind();
    engine.RenderFrame([] { throw std::runtime_error("grabber failed"); });
    EXPECT_EQ(engine.FrameCounter, 1);
    EXPECT_FALSE(engine.InFrame);
    engine.RenderFrame();
    EXPECT_EQ(engine.FrameCounter, 2);
}

TEST_F(SlideClass, SceneTypeDecidesWhetherThePhotoLayerShows)
{
    Bind();
    AddPlane(*engine.PhotoLayer, 0, 0, 10, 10, 1, 1, 1);
    // The frame itself writes the layer's Visible flag from the scene type. Among the types tried,
    // 0 and -3 turn it on, 2, 5, 10 and 12 turn it off, and 13 leaves it as the caller set it,
    // hence the two rows for 13 with opposite starting values.
    struct SceneCase { int type; bool before; bool shown; };
    for (auto c : {SceneCase{0, false, true}, SceneCase{-3, false, true}, SceneCase{2, true, false},
                   SceneCase{5, true, false}, SceneCase{10, true, false}, SceneCase{12, true, false},
                   SceneCase{13, true, true}, SceneCase{13, false, false}}) {
        engine.SceneType = c.type;
        engine.PhotoLayer->Visible = c.before;
        const Bitmap frame = Render();
        EXPECT_EQ(engine.PhotoLayer->Visible, c.shown) << c.type;
        EXPECT_TRUE(PixelNear(frame, 80, 60, c.shown ? White : Black)) << c.type;
    }
}

TEST_F(SlideClass, AnaglyphDrawsEachLayerTwiceWithShiftedMasks)
{
    Bind();
    // A white plane two units wide in the top layer (20 pixels a unit),
    // pixels 60..99, and an eye offset of half a unit: 10 pixels.
    AddPlane(*engine.TopLayer, 0, 0, 2, 2, 1, 1, 1);
    // The top view is 6 units over 120 rows, so half a unit is 10 pixels, wide enough to leave
    // strips where only one eye's pass has drawn.
    engine.EyeOffsetTop = 0.5f;
    const Bgr cyan{255, 255, 0}, magenta{255, 0, 255}, yellow{0, 255, 255};
    struct ModeCase { bool* mode; Bgr leftInside; Bgr rightOutside; Bgr leftOutside; Bgr rightInside; };
    // In the first two modes the red or green pass moves right to columns 70 to 109, so column 64
    // lacks that colour and 104 has it alone. In yellow and blue the blue pass moves left to 50 to
    // 89, so 55 is blue and 95 is yellow. The middle is covered by both passes and stays white.
    for (auto c : {ModeCase{&engine.AnaglyphRedCyan, cyan, Red, Black, White},
                   ModeCase{&engine.AnaglyphMagentaGreen, magenta, Green, Black, White},
                   ModeCase{&engine.AnaglyphYellowBlue, White, Black, Blue, yellow}}) {
        *c.mode = true;
        const Bitmap frame = Render();
        EXPECT_TRUE(PixelNear(frame, 64, 60, c.leftInside));
        EXPECT_TRUE(PixelNear(frame, 104, 60, c.rightOutside));
        EXPECT_TRUE(PixelNear(frame, 55, 60, c.leftOutside));
        EXPECT_TRUE(PixelNear(frame, 95, 60, c.rightInside));
        EXPECT_TRUE(PixelNear(frame, 80, 60, White));
        *c.mode = false;
    }
    // The colour mask is whole again: a plain frame is plain.
    const Bitmap frame = Render();
    // A channel left masked off would tint this white, and a remaining eye offset would colour
    // column 104.
    EXPECT_TRUE(PixelNear(frame, 64, 60, White));
    EXPECT_TRUE(PixelNear(frame, 104, 60, Black));
}

// Both eyes go into one picture, so a grabber must be called once per frame, not once per eye.
// RightEyePass is already false again by then.
TEST_F(SlideClass, PackedStereoCallsBackOncePerFrame)
{
    Bind();
    int calls = 0;
    for (bool sideBySide : {true, false}) {
        engine.StereoSideBySide = sideBySide;
        engine.StereoOverUnder = !sideBySide;
        engine.RenderFrame([&] {
            ++calls;
            EXPECT_FALSE(engine.RightEyePass);
        });
        EXPECT_FALSE(engine.RightEyePass);
        EXPECT_FALSE(engine.InFrame);
    }
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(engine.FrameCounter, 2);
}

// --- Background ---

TEST(SlideClassDrift, CornerChannelsTurnAtTheirLimits)
{
    // random(n) always n - 1: every new step is 19/1000.
    auto top = [](int n) { return n - 1; };
    // Three rates for each of the four corners, in the order red, green, blue: index 3 is red of
    // corner 1 and index 6 is red of corner 2. Alpha has no rate.
    std::array<TRgba, 4> colours{};
    std::array<float, BackDriftChannelCount> rates{};
    colours[0] = {1.0f, 0.0f, 0.5f, 0.7f};
    colours[1] = {1.2f, -0.1f, 0.5f, 0.7f};
    colours[2] = {0.3f, 0.3f, 0.3f, 0.7f};
    colours[3] = {0.3f, 0.3f, 0.3f, 0.7f};
    rates[6] = 0.01f;  // corner 2 red moves on its own step
    // A channel at or beyond a limit draws a new step pointing back inside before it moves: red at
    // 1.0 takes -0.019 and lands on 0.981, green at 0 takes +0.019. Channels between the limits
    // keep their step, so 0.3 with 0.01 becomes 0.31.
    DriftCornerColors(colours, rates, top);
    EXPECT_FLOAT_EQ(rates[0], -0.019f);
    EXPECT_FLOAT_EQ(colours[0].R, 1.0f - 0.019f);
    EXPECT_FLOAT_EQ(rates[1], 0.019f);
    EXPECT_FLOAT_EQ(colours[0].G, 0.019f);
    EXPECT_FLOAT_EQ(colours[0].B, 0.5f);  // mid channel without a step stays
    EXPECT_FLOAT_EQ(rates[3], -0.019f);
    EXPECT_FLOAT_EQ(rates[4], 0.019f);
    EXPECT_FLOAT_EQ(colours[2].R, 0.31f);
    for (const TRgba& c : colours)
        EXPECT_FLOAT_EQ(c.A, 0.7f);  // alpha never drifts

    // A channel at 0 may draw a step of 0 and stay for a frame.
    std::array<TRgba, 4> black{};
    std::array<float, BackDriftChannelCount> none{};
    DriftCornerColors(black, none, [](int) { return 0; });
    EXPECT_FLOAT_EQ(black[0].R, 0.0f);
}

TEST_F(SlideClass, DriftRunsOnlyForTheDriftingGradient)
{
    Bind();
    Tqz3DRect* plane = new Tqz3DRect(engine.BackgroundLayer.get());
    plane->Visible = true;
    plane->SetColor(1, 0, 0.5f, 1);
    // The list only refers to the plane, which belongs to the background layer, so clearing the
    // list later does not delete it.
    engine.BackPlanes = {plane};
    engine.BackDriftRates.fill(0.0f);

    engine.BackType = 1;
    Render();
    EXPECT_FLOAT_EQ(plane->CornerColors[0].R, 1.0f);

    engine.BackType = 2;
    Render();
    // The engine draws real random steps here, and a step may be 0, so the test checks only
    // direction and bounds. Blue at 0.5 has no step and must not move at all.
    EXPECT_LT(plane->CornerColors[0].R, 1.0f + 1e-6f);
    EXPECT_GE(plane->CornerColors[0].G, 0.0f);
    EXPECT_FLOAT_EQ(plane->CornerColors[0].B, 0.5f);
    EXPECT_GE(engine.BackDriftRates[1], 0.0f);
    EXPECT_LE(engine.BackDriftRates[0], 0.0f);

    // Without the gradient plane there is nothing to drift, and no fault.
    engine.BackPlanes.clear();
    Render();
    // A null entry stands for a missing gradient plane and must be skipped like an empty list.
    engine.BackPlanes.push_back(nullptr);
    Render();
    EXPECT_EQ(engine.FrameCounter, 4);
}

// The style hides the layer's rectangles while it draws and afterwards gives each its former
// visibility. One that was hidden before must stay hidden; switching them all on would let the
// green plane appear in later frames.
TEST_F(SlideClass, BackgroundStyleHidesRectanglesOnlyForTheFrame)
{
    Bind();
    engine.ClearColor = {0, 0, 0};
    Tkd3DRect* shown = AddPlane(*engine.BackgroundLayer, 0, 0, 200, 100, 1, 0, 0);
    Tkd3DRect* hidden = AddPlane(*engine.BackgroundLayer, 0, 0, 200, 100, 0, 1, 0);
    hidden->Visible = false;
    engine.BackStyle = 2;  // no background picture stored: the shape has nothing to show
    const Bitmap frame = Render();
    EXPECT_TRUE(PixelNear(frame, 80, 60, Black));
    EXPECT_TRUE(shown->Visible);
    EXPECT_FALSE(hidden->Visible);

    engine.BackStyle = 0;
    EXPECT_TRUE(PixelNear(Render(), 80, 60, Red));
}

// --- Texture quality ---

TEST(SlideClassQuality, LevelsSetHintAndFilters)
{
    struct QualityCase { int level; GLenum hint, mag, min; };
    for (auto c : {QualityCase{0, GL_FASTEST, GL_NEAREST, GL_NEAREST}, QualityCase{1, GL_NICEST, GL_NEAREST, GL_LINEAR},
                   QualityCase{2, GL_NICEST, GL_LINEAR, GL_LINEAR}}) {
        TqzSlideClass::SetTextureQuality(c.level);
        EXPECT_EQ(GLHintMode, c.hint) << c.level;
        EXPECT_EQ(TexMagFilter, c.mag) << c.level;
        EXPECT_EQ(TexMinFilter, c.min) << c.level;
    }
    // Level 0 is set first because it differs from the others in filters: an unknown level that
    // fell back to some default would show up, while one that is ignored leaves these values in
    // place.
    TqzSlideClass::SetTextureQuality(0);
    for (int other : {3, -1, 100})
        TqzSlideClass::SetTextureQuality(other);
    EXPECT_EQ(GLHintMode, static_cast<GLenum>(GL_FASTEST));
    EXPECT_EQ(TexMagFilter, static_cast<GLenum>(GL_NEAREST));
    // The settings are global, so the test ends on linear filtering rather than leaving the coarse
    // filters to later tests in the same process.
    TqzSlideClass::SetTextureQuality(2);
}

// --- Mappings and utilities ---

TEST(SlideClassMapping, PixelsToLayerUnits)
{
    TqzSlideClass engine;
    engine.RenderWidth = 800;
    engine.RenderHeight = 600;
    struct MapCase { const char* what; float sx, sy, ex, ey; };
    float a = 0, b = 0, c = 0, d = 0, e = 0, f = 0, g = 0, h = 0;
    engine.PixelSizeToMiddle(800, 600, a, b);
    engine.PixelToMiddle(0, 0, c, d);
    engine.PixelToMiddle(400, 300, e, f);
    // The top view is 6 units high, so 80 x 60 pixels of an 800 x 600 output become 80 * 6 / 600 =
    // 0.8 and 0.6.
    engine.PixelSizeToTop(80, 60, g, h);
    for (auto m : {MapCase{"size middle", a, b, 26.666666f, 20}, MapCase{"middle 0,0", c, d, -13.333333f, -10},
                   MapCase{"middle centre", e, f, 0, 0}, MapCase{"size top", g, h, 0.8f, 0.6f}}) {
        EXPECT_NEAR(m.sx, m.ex, 1e-5) << m.what;
        EXPECT_NEAR(m.sy, m.ey, 1e-5) << m.what;
    }
    // The far corner gives half the view, 4 and 3, both positive: y grows downwards here and must
    // be negated before it is used to place a plane.
    engine.PixelToTop(800, 600, a, b);
    EXPECT_NEAR(a, 4.0f, 1e-5);
    EXPECT_NEAR(b, 3.0f, 1e-5);

    // The photo size uses the output captured with the photo.
    engine.SnapRenderWidth = 400;
    engine.SnapRenderHeight = 200;
    // The photo view is 50 units high and the captured output 200 rows, so 200 x 100 pixels give
    // 50 x 25. The render size of 800 x 600 plays no part.
    engine.PhotoSizeToScene(200, 100, a, b);
    EXPECT_NEAR(a, 50.0f, 1e-5);
    EXPECT_NEAR(b, 25.0f, 1e-5);

    // No output size yet: no infinities.
    TqzSlideClass fresh;
    fresh.PixelToMiddle(10, 10, a, b);
    fresh.PhotoSizeToScene(10, 10, c, d);
    EXPECT_EQ(a, 0.0f);
    EXPECT_EQ(b, 0.0f);
    EXPECT_EQ(c, 0.0f);
    EXPECT_EQ(d, 0.0f);
}

// Adds one half and cuts off the fraction, so halves go upwards: 2.5 becomes 3 and -2.5 becomes
// -2. Values beyond 64 bits stop at the nearest limit and NaN gives 0, since converting them
// directly would be undefined behaviour.
TEST(SlideClassUtilities, AddHalfTrunc)
{
    struct TruncCase { long double in; std::int64_t out; };
    for (auto c : {TruncCase{2.5L, 3}, TruncCase{-2.5L, -2}, TruncCase{-0.4L, 0}, TruncCase{0.49L, 0},
                   TruncCase{7.0L, 7}, TruncCase{1e30L, std::numeric_limits<std::int64_t>::max()},
                   TruncCase{-1e30L, std::numeric_limits<std::int64_t>::min()},
                   TruncCase{std::numeric_limits<long double>::quiet_NaN(), 0}})
        EXPECT_EQ(AddHalfTrunc(c.in), c.out) << static_cast<double>(c.in);
}

TEST(SlideClassUtilities, TempNamesAreFreshAndOurs)
{
    const QString folder = PrivateTempFolder();
    ASSERT_FALSE(folder.isEmpty());
    auto path = [&](int n, const char* ext) { return folder + "~tmp" + QString::number(n) + ext; };
    ASSERT_EQ(CreateFileExclusive(path(0, ".qzv")), ExclusiveCreate::Created);
    ASSERT_EQ(CreateFileExclusive(path(1, ".qzv")), ExclusiveCreate::Created);

    const QString name = MakeSysTempFileName(".qzv");
    // Numbers are tried from 0 upwards and the first free one is taken. With 0 and 1 in place the
    // answer is 2, then 3.
    EXPECT_EQ(name, path(2, ".qzv"));
    // Creating the file along with the name closes the gap in which another process could pick the
    // same one.
    EXPECT_TRUE(QFile::exists(name));  // reserved at once
    EXPECT_EQ(MakeSysTempFileName(".qzv"), path(3, ".qzv"));

    // An extension cannot lead out of the folder.
    EXPECT_TRUE(MakeSysTempFileName("/../../evil").isEmpty());
    EXPECT_TRUE(MakeSysTempFileName("\\x").isEmpty());

    for (int n = 0; n < 4; ++n)
        QFile::remove(path(n, ".qzv"));
}

// The private temporary folder is shared by every running copy of the
// program: when all names are taken, a sweep deletes only files this process
// made.
TEST(SlideClassUtilities, TempNamesSweepOnlyOurOwnFilesWhenAllAreTaken)
{
    const QString folder = PrivateTempFolder();
    ASSERT_FALSE(folder.isEmpty());
    auto path = [&](int n) { return folder + "~tmp" + QString::number(n) + ".tst"; };
    // Another copy holds every name.
    for (int n = 0; n <= 1000; ++n)
        ASSERT_NE(CreateFileExclusive(path(n)), ExclusiveCreate::Failed);
    // Numbers run from 0 to 1000. This process has handed out none of these names, so its sweep
    // has nothing to delete and the result is an empty string, which callers must check for.
    EXPECT_TRUE(MakeSysTempFileName(".tst").isEmpty());
    for (int n = 0; n <= 1000; ++n)
        ASSERT_TRUE(QFile::exists(path(n))) << n;

    // Ten names come free and this process takes them.
    for (int n = 0; n < 10; ++n)
        QFile::remove(path(n));
    for (int n = 0; n < 10; ++n)
        ASSERT_EQ(MakeSysTempFileName(".tst"), path(n));
    // All taken again: our ten go, the other copy's files stay.
    EXPECT_EQ(MakeSysTempFileName(".tst"), path(0));
    EXPECT_TRUE(QFile::exists(path(0)));
    for (int n = 1; n < 10; ++n)
        EXPECT_FALSE(QFile::exists(path(n))) << n;
    for (int n = 10; n <= 1000; ++n)
        EXPECT_TRUE(QFile::exists(path(n))) << n;

    for (int n = 0; n <= 1000; ++n)
        QFile::remove(path(n));
}

// The preview's engine and an export's engine load scenes on threads of their
// own; names taken at the same time are each fresh, and the sweep that follows
// still knows every one of them.
TEST(SlideClassUtilities, TempNamesTakenFromManyThreadsAreEachFreshAndOurs)
{
    // Stays below 1001 so that no sweep starts during the race; a sweep would delete names already
    // handed out and spoil the count.
    constexpr int Threads = 6, Each = 150;  // 900 of the 1001 names
    // Sized before the threads start, so the vector never reallocates and each worker writes only
    // to its own list without a lock.
    std::vector<QStringList> names(Threads);
    {
        std::vector<std::thread> workers;
        for (int t = 0; t < Threads; ++t)
            workers.emplace_back([&names, t] {
                for (int i = 0; i < Each; ++i)
                    names[t] << MakeSysTempFileName(QStringLiteral(".race"));
            });
        for (auto& w : workers)
            w.join();
    }
    QSet<QString> all;
    for (const QStringList& list : names)
        for (const QString& name : list) {
            EXPECT_FALSE(name.isEmpty());
            EXPECT_TRUE(QFile::exists(name)) << name.toStdString();
            all.insert(name);
        }
    // The set drops duplicates, so a total of 900 proves that no name was given out twice.
    EXPECT_EQ(all.size(), Threads * Each);
    // With every name taken, the sweep deletes ours and hands out the first again.
    for (int n = 0; n < 1001; ++n)
        CreateFileExclusive(PrivateTempFolder() + "~tmp" + QString::number(n) + ".race");
    // Getting number 0 back depends on the record of our names having survived the concurrent
    // additions: it can come free only if the sweep knows that file as ours.
    EXPECT_EQ(MakeSysTempFileName(QStringLiteral(".race")), PrivateTempFolder() + "~tmp0.race");
    for (int n = 0; n < 1001; ++n)
        QFile::remove(PrivateTempFolder() + "~tmp" + QString::number(n) + ".race");
}

// A first picture of the middle layer that paints the whole view hides what
// lies under it: the background is played but not drawn, and each frame is
// byte for byte the frame drawn with it.
TEST_F(SlideClass, FirstMiddlePictureOverTheWholeViewHidesTheBackground)
{
    Bind();
    engine.ClearColor = {0, 1, 0};
    AddPlane(*engine.BackgroundLayer, 0, 0, 100.0f * FrameW / FrameH, 100, 1, 0, 0);
    float viewW = 0, viewH = 0;
    // The whole view in middle-layer units, 26.67 x 20, serves as the yardstick for the cover
    // sizes below.
    engine.PixelSizeToMiddle(FrameW, FrameH, viewW, viewH);
    const auto texture = [&](PixelFormat format) {
        Bitmap picture(64, 64, format);
        for (int y = 0; y < 64; ++y)
            std::memset(picture.ScanLine(y), y < 32 ? 0x40 : 0xC0, static_cast<std::size_t>(picture.BytesPerLine()));
        GLuint id = 0;
        GlCurrentGuard guard(target);
        EXPECT_TRUE(engine.MiddleLayer->LoadTextureBitmap(picture) && engine.MiddleLayer->MakeTexture(id, false));
        // The texture now lives in GL, so the layer's copy of the pixels is dropped before the
        // next picture is loaded.
        engine.MiddleLayer->ReleasePixels();
        return id;
    };
    const GLuint opaque = texture(PixelFormat::pf24bit);
    const GLuint withAlpha = texture(PixelFormat::pf32bit);
    ASSERT_TRUE(opaque && withAlpha);

    struct Case {
        const char* name;
        float scale;     // of the view's size
        float angle;     // about the view axis, degrees
        float alpha;
        bool depthTest;
        int phase;
        GLuint texture;
        bool skipped;
    };
    // Turned by 12 degrees, a cover must reach 80 cos + 60 sin = 90.7 pixels sideways and 60 cos +
    // 80 sin = 75.3 upwards from the centre. Scale 1.6 gives 128 and 96, enough; 1.1 gives 88 and
    // 66, which leaves corners open. The other refusals are covers through which the background
    // could show or whose pixels may fail the depth test.
    const Case cases[] = {
        {"exactly the view", 1, 0, 1, false, 0, 0, true},
        {"textured, exactly the view", 1, 0, 1, false, 2, opaque, true},
        {"larger and turned", 1.6f, 12, 1, false, 0, 0, true},
        {"a pixel short", (FrameW - 2.0f) / FrameW, 0, 1, false, 0, 0, false},
        {"turned too far", 1.1f, 12, 1, false, 0, 0, false},
        {"translucent", 1, 0, 0.9f, false, 0, 0, false},
        {"depth tested", 1, 0, 1, true, 0, 0, false},
        {"appearing", 1, 0, 1, false, 1, 0, false},
        {"texture with alpha", 1, 0, 1, false, 0, withAlpha, false},
    };
    const auto bytesOf = [](const Bitmap& frame) {
        QByteArray bytes;
        for (int y = 0; y < frame.Height(); ++y)
            bytes.append(reinterpret_cast<const char*>(frame.ScanLine(y)), frame.Width() * 3);
        return bytes;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* cover = new Tqz3DRect(engine.MiddleLayer.get());
        cover->SetColor(0, 0, 1, c.alpha);
        cover->SetWidth(viewW * c.scale);
        cover->SetHeight(viewH * c.scale);
        cover->AngleZ = c.angle;
        cover->DepthTest = c.depthTest;
        cover->Phase = c.phase;
        cover->AppearStartMs = 0;
        cover->AppearEndMs = 100000;
        cover->ShowEndMs = 200000;
        if (c.texture) {
            cover->Textured = true;
            cover->TextureId = c.texture;
            cover->FrameTextures.assign(1, c.texture);
        }
        cover->Visible = true;
        // Drawing after it lands on it as before.
        Tkd3DRect* later = AddPlane(*engine.MiddleLayer, 0, 0, viewW / 3, viewH / 3, 1, 1, 0);
        // Half transparent, so it blends with what lies beneath and would carry any difference in
        // the cover into its own pixels.
        later->SetColor(1, 1, 0, 0.5f);

        engine.SkipHiddenBackground = false;
        const QByteArray drawn = bytesOf(Render());
        EXPECT_FALSE(engine.BackgroundSkipped);
        engine.SkipHiddenBackground = true;
        const QByteArray skipped = bytesOf(Render());
        EXPECT_EQ(engine.BackgroundSkipped, c.skipped);
        engine.SkipHiddenBackground = false;
        // Drawing the moment a third time with skipping off must repeat the first frame. Only then
        // does a difference in the skipped frame point to the skipping and not to something that
        // changed between frames.
        ASSERT_EQ(bytesOf(Render()), drawn);   // the same moment drawn again
        EXPECT_TRUE(skipped == drawn);
        engine.SkipHiddenBackground = true;
        // Removes the cover and the later plane, so that the next case's cover is again the first
        // picture of the layer.
        engine.MiddleLayer->Clear();
    }
}
