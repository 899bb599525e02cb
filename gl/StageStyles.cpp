/*
 * Runs the perspective stages from two kinds of DrawScene call: a photo event changes counters,
 * phases and start times in the scene state, and a call without an event draws the frame. Drawing
 * also steps the motion: the Step functions turn the time since a stored start into a pose and
 * move the phase on at its end. The styles share fields with different meanings: StageState is the
 * camera's stage in types 4 and 5, the cycle's phase in type 6 and the count of steps taken in
 * types 9 and 10. Flat and book styles go to their own functions.
 */
#include "gl/StageStyles.h"

#include "gl/CoveredPieces.h"
#include "gl/CubeScene.h"
#include "gl/FlatStageStyles.h"
#include "gl/qzSlideClass.h"

#include <algorithm>

namespace {

// Subtracts in 64 bits, so a start later than now gives a negative time instead of wrapping: now
// 100 and since 400 give -300.
double Elapsed(std::uint32_t now, std::int32_t since)
{
    return double(std::int64_t(now) - since);
}

std::int32_t Ms(std::uint32_t now)
{
    return static_cast<std::int32_t>(now);
}

// Slots in play: 0 .. StageCount, within the pictures and the table.
int LastSlot(const TqzSceneState& state)
{
    // StageCount is an index here, hence the - 1 on the other two only; without pictures the
    // result is -1 and the slot loops do not run.
    return std::min({state.StageCount, state.StageImageCount - 1, MaxStagePictures - 1});
}

struct TCardStyle {
    float CameraZ;
    bool DepthTest;
    bool FullColour;   // cards at colour (1, 1, 1, 1) instead of the stage's opacity
};

TCardStyle CardStyleOf(int sceneType)
{
    switch (sceneType) {
    case 4:
        return {2.8f, true, false};
    case 5:
        return {3.3f, true, false};
    case 6:
        // Without the depth test the draw order decides what covers what, so DrawTriptych draws
        // its middle card last.
        return {6.5f, false, true};
    case 9:
        return {3.3f, true, false};
    default:
        return {3.6f, true, false};
    }
}

// The card in colour (1, 1, 1, colourAlpha): the mirror strip of the card
// before leaves the colour transparent.
void DrawCard(TqzSceneState& state, int picture, float alpha, float colourAlpha)
{
    // The count and the two vectors are checked separately, because a count above either size
    // would index past its end.
    if (picture < 0 || picture >= state.StageImageCount || picture >= static_cast<int>(state.StageTextures.size())
        || picture >= static_cast<int>(state.StageImages.size()))
        return;
    glBindTexture(GL_TEXTURE_2D, state.StageTextures[static_cast<size_t>(picture)]);
    glColor4f(1, 1, 1, colourAlpha);
    const TStageImageHeader& image = state.StageImages[static_cast<size_t>(picture)];
    DrawReflectedCard(image.Width, image.Height, alpha);
}

void DrawPosedCard(TqzSceneState& state, int picture, const TCardPose& pose, float alpha)
{
    if (!pose.Visible)
        return;
    glPushMatrix();
    // In this order the card turns about its own vertical axis; rotated first, it would swing
    // round the origin.
    glTranslatef(pose.X, pose.Y, pose.Z);
    glRotatef(pose.AngleY, 0, 1, 0);
    DrawCard(state, picture, alpha, alpha);
    glPopMatrix();
}

void ApplyCamera(const TCameraPose& camera)
{
    if (!camera.Active)
        return;
    // The opposite order to DrawPosedCard: the cards are shifted along z first and then swing
    // together round the point CameraZ in front of the eye.
    glRotatef(camera.AngleY, 0, 1, 0);
    glTranslatef(0, 0, camera.Z);
}

// Picture c - 1 stands in front, c and later recede to the right, c - 2 and earlier to the left,
// each one step of (1, -2) or (-1, -2) in x and z beyond the last. While sliding, d runs from 1 to
// 0 and puts every card back by that part of a step: at d = 1 picture c - 1 is at (1, -2), where
// it rested before the event, and c - 2 is still in front.
void DrawCoverFlow(TqzSlideClass& engine, TqzSceneState& state, std::uint32_t now, int sceneType, float alpha)
{
    const float d = StepCoverFlow(state, now);
    const bool sliding = state.StageSliding != 0;
    const bool tilted = sceneType == 10;
    const int n = state.StageImageCount;
    const int c = state.StageState;
    glPushMatrix();
    if (tilted)
        glRotatef(-15, 0, 1, 0);
    for (int i = std::max(c, 0); i < n; ++i) {
        glTranslatef(1, 0, -2);
        glPushMatrix();
        if (sliding)
            glTranslatef(d, 0, -2 * d);
        DrawCard(state, i, alpha, alpha);
        glPopMatrix();
    }
    glPopMatrix();
    glPushMatrix();
    if (tilted)
        glRotatef(15, 0, 1, 0);
    for (int j = c - 2; j >= 0; --j) {
        glTranslatef(-1, 0, -2);
        // StageState can grow past the picture count, so missing pictures are skipped, but their
        // step above still counts and the rest keep their distance.
        if (j <= n - 1) {
            glPushMatrix();
            if (sliding)
                glTranslatef(d, 0, 2 * d);
            DrawCard(state, j, alpha, alpha);
            glPopMatrix();
        }
    }
    glPopMatrix();
    if (c > 0) {
        if (sliding) {
            if (tilted)
                glRotatef(-15 * d, 0, 1, 0);
            glTranslatef(d, 0, -2 * d);
        }
        if (c <= n)
            DrawCard(state, c - 1, alpha, alpha);
    }
    (void)engine;
}

void DrawTriptych(TqzSceneState& state, const TTriptychFrame& f, float alpha)
{
    if (!f.Visible)
        return;
    glPushMatrix();
    glRotatef(-30, 0, 1, 0);
    glTranslatef(f.X, 0, f.H);
    DrawCard(state, f.Pictures[0], alpha, 1);
    glPopMatrix();
    glPushMatrix();
    glRotatef(30, 0, 1, 0);
    glTranslatef(-f.X, 0, f.H);
    DrawCard(state, f.Pictures[1], alpha, 1);
    glPopMatrix();
    // Moves the pass's matrix without saving it, which works because this is the last card and
    // each pass starts from glLoadIdentity.
    glTranslatef(0, 0, f.Z);
    DrawCard(state, f.Pictures[2], alpha, 1);
}

void DrawCardStylePass(TqzSlideClass& engine, TqzSceneState& state, std::uint32_t now, int sceneType, float alpha,
                       TAnaglyphMode mode, int pass)
{
    const TCardStyle style = CardStyleOf(sceneType);
    glLoadIdentity();
    glTranslatef(0, 0, -style.CameraZ);
    if (mode != TAnaglyphMode::None) {
        SetAnaglyphPassMask(mode, pass);
        if (pass == 2)
            glTranslatef(StageStereoFactor(sceneType, mode, false) * engine.EyeOffsetStage, 0, 0);
    } else if (engine.RightEyePass) {
        glTranslatef(StageStereoFactor(sceneType, mode, true) * engine.EyeOffsetStage, 0, 0);
    }
    glEnable(GL_TEXTURE_2D);
    // Cleared in each pass, or the depths of the first anaglyph pass would hide cards of the
    // second.
    glClear(GL_DEPTH_BUFFER_BIT);
    if (style.DepthTest)
        glEnable(GL_DEPTH_TEST);
    else
        glDisable(GL_DEPTH_TEST);
    const float cardAlpha = style.FullColour ? 1.0f : alpha;
    switch (sceneType) {
    case 4: {
        // The camera steps before the slots: it sees the last slot's phase as the previous frame
        // left it, and a slot it hides is gone in this same frame.
        ApplyCamera(StepStageCamera(state, now));
        const float aspect = CardStackAspect(engine.RenderWidth, engine.RenderHeight);
        for (int i = 0; i <= LastSlot(state); ++i)
            DrawPosedCard(state, i, StepCardStackSlot(state, i, now, aspect), cardAlpha);
        break;
    }
    case 5:
        ApplyCamera(StepStageCamera(state, now));
        for (int i = 0; i <= LastSlot(state); ++i)
            DrawPosedCard(state, i, StepCardParadeSlot(state, i, now), cardAlpha);
        break;
    case 6:
        DrawTriptych(state, StepTriptych(state, now), alpha);
        break;
    case 9:
    case 10:
        DrawCoverFlow(engine, state, now, sceneType, cardAlpha);
        break;
    default:
        break;
    }
}

}  // namespace

float StageStereoFactor(int sceneType, TAnaglyphMode mode, bool rightEyePass)
{
    float base = 0;   // the red and green columns; blue and the right eye are its negation
    switch (sceneType) {
    case 4:
        base = 1;
        break;
    case 5:
        base = -1;
        break;
    case 6:
        base = 2;
        break;
    case 7:
    case 8:
    case 12:
        base = -200;
        break;
    case 9:
    case 10:
        base = 1.5f;
        break;
    case 11:
        base = 250;
        break;
    default:
        return 0;
    }
    // Tested before the mode, because a right-eye pass is shifted even with no anaglyph mode on:
    // type 9 gives -1.5 there, 1.5 for red-cyan and 0 for a plain frame.
    if (rightEyePass || mode == TAnaglyphMode::YellowBlue)
        return -base;
    return mode == TAnaglyphMode::None ? 0 : base;
}

int StageFadeMs(int sceneType)
{
    return sceneType == 4 ? 1000 : 500;
}

// StageCount is the index of the newest slot, not a number of pictures. With three pictures and
// StageCount 1, a new key starts slot 2 and sets StageState to 1, which refuses further events and
// lets the camera move once that slot is far enough.
bool TakeCardEvent(TqzSceneState& state, std::uint32_t now, int key, bool showing)
{
    const int n = std::min(state.StageImageCount, MaxStagePictures);
    if (!showing || key == state.StageLastKey || state.StageState != 0 || n <= 0 || state.StageCount + 1 >= n)
        return false;
    state.StageLastKey = key;
    state.StageCount += 1;
    TStageSlot& slot = state.StageSlots[static_cast<size_t>(state.StageCount)];
    slot.StartMs = Ms(now);
    slot.Phase = 1;
    if (state.StageCount >= n - 1)
        state.StageState = 1;
    return true;
}

bool TakeCoverFlowEvent(TqzSceneState& state, std::uint32_t now, int key, bool showing)
{
    if (!showing || key == state.StageLastKey)
        return false;
    state.StageLastKey = key;
    // A key arriving during a slide restarts it at a full step, so the row first jumps to where
    // the unfinished slide would have ended.
    state.StageState += 1;
    state.StageStateMs = Ms(now);
    state.StageSliding = 1;
    return true;
}

float CardStackAspect(int renderWidth, int renderHeight)
{
    // 1920 x 1080 has the ratio 0.5625 and gives 1; 1024 x 768 has 0.75 and gives 0.8. A zero
    // width gives 0.8 without dividing.
    return renderWidth > 0 && double(renderHeight) / renderWidth < 0.6 ? 1.0f : 0.8f;
}

// Phases 1 to 3 last two seconds each: fly in from z = -10, turn in place, then recede while
// turning to -180 degrees; phase 4 is the resting place. At a phase's end the value is clamped and
// the next phase starts from now, so a late frame lengthens the motion and cannot skip a phase.
// Phase 0 stays invisible.
TCardPose StepCardStackSlot(TqzSceneState& state, int i, std::uint32_t now, float aspect)
{
    TCardPose pose;
    if (i < 0 || i >= MaxStagePictures)
        return pose;
    TStageSlot& slot = state.StageSlots[static_cast<size_t>(i)];
    const float s = i % 2 == 0 ? 1.0f : -1.0f;
    const double e = Elapsed(now, slot.StartMs);
    switch (slot.Phase) {
    case 1: {
        float c = static_cast<float>(-10.0 * (1.0 - e / 2000.0));
        if (c >= 0) {
            slot.Phase = 2;
            slot.StartMs = Ms(now);
            c = 0;
        }
        pose = {true, s * aspect * c, 0, c, s * 16.5f * c};
        break;
    }
    case 2: {
        float c = static_cast<float>(30.0 * e / 2000.0);
        if (c >= 30) {
            slot.Phase = 3;
            slot.StartMs = Ms(now);
            // StepStageCamera measures its first move from this time once the last slot has come
            // here.
            state.StageStateMs = Ms(now);
            c = 30;
        }
        pose = {true, 0, 0, 0, s * (c - 16.5f)};
        break;
    }
    case 3: {
        float c = static_cast<float>(-10.0 * e / 2000.0);
        if (c <= -10) {
            slot.Phase = 4;
            slot.StartMs = Ms(now);
            c = -10;
        }
        pose = {true, 0, 0, c, s * (19.5f * c + 15)};
        break;
    }
    case 4:
        // Resting cards queue behind the last one: of five pictures, slot 4 lies at -10 and slot 0
        // at -16.8.
        pose = {true, 0, 0, -10 - 1.7f * float(state.StageImageCount - i - 1), -180};
        break;
    default:
        break;
    }
    return pose;
}

// The card flies in within 300 ms to 0.6 on one side, drifts to 0.6 on the other in 3.5 seconds
// and leaves to 5.6 in half a second. Even slots drift from left to right, odd ones the other way.
TCardPose StepCardParadeSlot(TqzSceneState& state, int i, std::uint32_t now)
{
    TCardPose pose;
    if (i < 0 || i >= MaxStagePictures)
        return pose;
    TStageSlot& slot = state.StageSlots[static_cast<size_t>(i)];
    const float sigma = i % 2 == 0 ? -1.0f : 1.0f;
    const double e = Elapsed(now, slot.StartMs);
    switch (slot.Phase) {
    case 1: {
        const double u = e / 300.0;
        float z = static_cast<float>(-10.0 * (1.0 - u));
        float x = static_cast<float>(0.6 * u);
        if (z >= 0) {
            slot.Phase = 2;
            slot.StartMs = Ms(now);
            x = 0.6f;
            z = 0;
        }
        pose = {true, sigma * x, 0, z, 0};
        break;
    }
    case 2: {
        float u = static_cast<float>(1.2 * e / 3500.0);
        if (u >= 1.2f) {
            slot.Phase = 3;
            slot.StartMs = Ms(now);
            state.StageStateMs = Ms(now);
            u = 1.2f;
            // The stage fades while its last card leaves; both take 500 ms.
            if (i == state.StageImageCount - 1) {
                state.StageFading = true;
                state.StageFadeStartMs = Ms(now);
            }
        }
        pose = {true, sigma * (0.6f - u), 0, 0, 0};
        break;
    }
    case 3: {
        float u = static_cast<float>(5.0 * e / 500.0);
        if (u >= 5) {
            slot.Phase = 4;
            slot.StartMs = Ms(now);
            u = 5;
        }
        pose = {true, -sigma * (0.6f + u), 0, 0, 0};
        break;
    }
    default:
        break;
    }
    return pose;
}

// Idle until the last slot reaches phase 3. With five pictures depth is 18.5: stage 1 moves z from
// 0 to 18.5 and turns to 135 degrees in 1950 ms. Stage 2 moves back at a rate that would reach 0
// after 8500 ms but stops at 10, after about 3.9 seconds. The last stage eases to z = 9.1 and 180
// degrees in one second and stays there.
TCameraPose StepStageCamera(TqzSceneState& state, std::uint32_t now)
{
    TCameraPose camera;
    const int n = std::min(state.StageImageCount, MaxStagePictures);
    if (state.StageState < 1 || n <= 0 || state.StageSlots[static_cast<size_t>(n - 1)].Phase < 3)
        return camera;
    camera.Active = true;
    const float depth = 1.7f * float(n) + 10;
    const double e = Elapsed(now, state.StageStateMs);
    switch (state.StageState) {
    case 1: {
        const double q = e / (390.0 * n);
        float z = static_cast<float>(q * depth);
        if (z >= depth) {
            state.StageState = 2;
            state.StageStateMs = Ms(now);
            z = depth;
            camera.AngleY = 135;
        } else {
            camera.AngleY = static_cast<float>(135.0 * q);
        }
        camera.Z = z;
        break;
    }
    case 2: {
        camera.AngleY = 135;
        float z = static_cast<float>((1.0 - e / (1300.0 * n + 2000.0)) * depth);
        if (z <= 10) {
            state.StageState = 3;
            state.StageStateMs = Ms(now);
            z = 10;
        }
        camera.Z = z;
        break;
    }
    default: {
        const float g = static_cast<float>(std::min(0.9, 0.9 * e / 1000.0));
        camera.AngleY = 135 + 50 * g;
        camera.Z = 10 - g;
        // Phase 0 draws nothing, so the next-to-last picture disappears as the final move starts;
        // a single picture has no such slot.
        if (n > 1)
            state.StageSlots[static_cast<size_t>(n - 2)].Phase = 0;
        break;
    }
    }
    return camera;
}

// State 0 only sets up the next cycle and draws nothing; states 1 to 3 bring the cards in, let
// them drift and send them off in 500, 2900 and 500 ms.
TTriptychFrame StepTriptych(TqzSceneState& state, std::uint32_t now)
{
    TTriptychFrame f;
    const int n = state.StageImageCount;
    const double e = Elapsed(now, state.StageStateMs);
    float h = 0;
    switch (state.StageState) {
    case 0: {
        state.StageStateMs = Ms(now);
        state.StageState = 1;
        const int r = state.StageCount;
        state.StageCount = r + 1;
        // Ends once the next cycle would start past the last picture: with seven pictures the
        // cycles start at 0, 3 and 6, and r = 2 gives 9 and starts the fade.
        if (3 * r + 3 >= n) {
            state.StageState = 5;
            state.StageFading = true;
            state.StageFadeStartMs = Ms(now);
        }
        return f;
    }
    case 1:
        h = static_cast<float>(-15.0 * (1.0 - e / 500.0));
        if (h >= 0) {
            state.StageStateMs = Ms(now);
            state.StageState = 2;
            h = 0;
        }
        f.X = 2 * h + 2;
        f.Z = -h / 3;
        break;
    case 2:
        h = static_cast<float>(0.6 * e / 2900.0);
        if (h >= 0.6f) {
            state.StageStateMs = Ms(now);
            state.StageState = 3;
            h = 0.6f;
        }
        f.X = h / 2 + 2;
        f.Z = -h;
        break;
    case 3:
        h = static_cast<float>(6.0 * e / 500.0);
        if (h >= 6) {
            state.StageStateMs = Ms(now);
            state.StageState = 0;
            h = 6;
        }
        f.X = h / 2 + 2.3f;
        f.Z = -3 * h;
        break;
    default:
        return f;
    }
    if (n <= 0)
        return f;
    f.Visible = true;
    f.H = h;
    // The remainder fills an incomplete last cycle from the start: of seven pictures it shows 6, 0
    // and 1.
    const int p = (3 * std::max(state.StageCount, 0)) % n;
    f.Pictures = {p, (p + 1) % n, (p + 2) % n};
    return f;
}

// The value keeps falling below 0 after the step, to -1 at 1000 ms, so it may be used only while
// StageSliding is set.
float StepCoverFlow(TqzSceneState& state, std::uint32_t now)
{
    const double e = Elapsed(now, state.StageStateMs);
    if (e > 499)
        state.StageSliding = 0;
    return static_cast<float>(1.0 - e / 500.0);
}

void DrawScene(TqzSlideClass& engine, int sceneType, std::uint32_t now, int photoIndex, bool showing, bool hiding)
{
    if (sceneType >= 1 && sceneType <= 3) {
        DrawSceneBackground(engine, now, photoIndex, showing, hiding, sceneType);
        return;
    }
    if (sceneType < 4 || sceneType > 12)
        return;
    // Neither showing nor hiding means a frame to draw; the event calls below only update state.
    if (!showing && !hiding) {
        DrawStageFrame(engine, now, sceneType);
        return;
    }
    TqzSceneState& state = SceneStateOf(engine);
    switch (sceneType) {
    case 4:
    case 5:
        TakeCardEvent(state, now, photoIndex, showing);
        break;
    case 9:
    case 10:
        TakeCoverFlowEvent(state, now, photoIndex, showing);
        StepCoverFlow(state, now);
        break;
    case 11:
        TakeBookEvent(state, now, photoIndex, hiding);
        break;
    case 7:
    case 8:
    case 12:
        TakeFlatEvent(state, sceneType, now, photoIndex, showing, StageRandom());
        break;
    default:
        break;
    }
}

namespace {

// Every texel of the backdrop's texture has alpha 1: a texture without alpha,
// or a still picture whose canvas is opaque to its edges. A video's frames
// are written later and are judged by the texture alone.
bool BackdropTextureOpaque(const TqzSceneState& state, const TStageBackdrop& backdrop)
{
    const GLuint id = state.SceneMediaTexture;
    if (TextureWithoutAlpha(id))
        return true;
    const TSceneMediaInfo& info = state.SceneMediaInfo;
    return id != 0 && glIsTexture(id) && !backdrop.IsVideo && info.OpaqueKnown && info.OpaqueInsetX == 0
           && info.OpaqueInsetY == 0;
}

}  // namespace

bool StageBackdropHidesView(TqzSlideClass& engine, std::uint32_t now, int sceneType)
{
    if (sceneType < 1 || sceneType > 12 || !engine.SceneState)
        return false;
    const TqzSceneState& state = *engine.SceneState;
    // A fade lets the frame through; the stereo passes shift or mask the
    // backdrop.
    if (state.StageFading || engine.RightEyePass || AnaglyphModeOf(engine) != TAnaglyphMode::None)
        return false;
    // The cube scenes (types 1 to 3) draw their record's backdrop and fade in
    // and out over a second.
    const bool cube = sceneType <= 3;
    const TSceneOpacity opacity = SceneOpacity(state, now, cube ? 1000 : StageFadeMs(sceneType));
    if (opacity.Over || opacity.Alpha < 1.0f)
        return false;
    const TStageBackdrop backdrop = cube ? BackdropOf(state.SceneRecord) : state.StageBackdrop;
    // Media are judged by their texture; without media the gradient covers the view unless
    // NoGradient is set.
    if (backdrop.HasMedia ? !BackdropTextureOpaque(state, backdrop) : backdrop.NoGradient)
        return false;
    return DrawStateReplacesPixels();
}

void DrawStageFrame(TqzSlideClass& engine, std::uint32_t now, int sceneType)
{
    if (sceneType == 7 || sceneType == 8 || sceneType == 12) {
        DrawFlatStageFrame(engine, now, sceneType);
        return;
    }
    if (sceneType == 11) {
        DrawBookFrame(engine, now);
        return;
    }
    if (sceneType != 4 && sceneType != 5 && sceneType != 6 && sceneType != 9 && sceneType != 10)
        return;
    TqzSceneState& state = SceneStateOf(engine);
    TSceneOpacity opacity;
    if (SceneFadedOut(engine, now, StageFadeMs(sceneType), opacity))
        return;
    DrawWithSceneState([&] {
        // The backdrop goes first and once, as the card passes are drawn over it.
        DrawStageBackdrop(engine, now, opacity.Alpha);
        const TAnaglyphMode mode = AnaglyphModeOf(engine);
        DrawCardStylePass(engine, state, now, sceneType, opacity.Alpha, mode, 1);
        if (mode != TAnaglyphMode::None)
            DrawCardStylePass(engine, state, now, sceneType, opacity.Alpha, mode, 2);
    });
}
