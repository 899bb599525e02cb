#pragma once
// Stage styles drawn in perspective (scene types 4, 5, 6, 9 and 10) and the
// frame skeleton and event dispatch shared with the flat styles: a card stack,
// a card parade, a triptych and a cover flow of the scene's pictures over its
// backdrop, driven by the album's photo events.
//
// Every style's phase machine is a plain function that steps the scene state
// at a given time and returns the pose to draw; the GL side draws the poses.
#include "gl/SceneBackground.h"

#include <array>
#include <cstdint>

// The horizontal shift factor of a stage type's second anaglyph pass (by the
// mode on) or of its right-eye pass: scene units for the card styles, pixels
// for the flat ones. 0 for a type without a stage.
float StageStereoFactor(int sceneType, TAnaglyphMode mode, bool rightEyePass);
// The fade-out time of a stage type: 1000 ms for type 4, 500 for the others.
int StageFadeMs(int sceneType);

// A Showing event of types 4 and 5: taken when the key is new and not every
// picture is in play yet; the next slot starts its first phase. True when taken.
bool TakeCardEvent(TqzSceneState& state, std::uint32_t now, int key, bool showing);
// A Showing event of types 9 and 10: a new key moves the row one step.
bool TakeCoverFlowEvent(TqzSceneState& state, std::uint32_t now, int key, bool showing);

// Where a card is drawn: a translation, then a rotation about the vertical
// axis; Visible false draws nothing.
struct TCardPose {
    bool Visible = false;
    float X = 0, Y = 0, Z = 0;
    float AngleY = 0;
};
// Steps slot i of the card stack (type 4) at now; k the aspect factor.
TCardPose StepCardStackSlot(TqzSceneState& state, int i, std::uint32_t now, float aspect);
// The aspect factor of the card stack: 1 when height / width is below 0.6, else 0.8.
float CardStackAspect(int renderWidth, int renderHeight);
// Steps slot i of the card parade (type 5) at now.
TCardPose StepCardParadeSlot(TqzSceneState& state, int i, std::uint32_t now);

// The camera move of types 4 and 5 once the last picture reached its third
// phase: a rotation about the vertical axis, then a translation along z.
struct TCameraPose {
    bool Active = false;
    float AngleY = 0;
    float Z = 0;
};
TCameraPose StepStageCamera(TqzSceneState& state, std::uint32_t now);

// One frame of the triptych (type 6): the cycle's three pictures (0-based)
// and their placement, or nothing while the cycle changes or the stage fades.
struct TTriptychFrame {
    bool Visible = false;
    std::array<int, 3> Pictures{};
    float X = 0;   // first picture at (x, 0, h) turned -30, second at (-x, 0, h) turned +30
    float H = 0;
    float Z = 0;   // third picture at (0, 0, z)
};
TTriptychFrame StepTriptych(TqzSceneState& state, std::uint32_t now);

// The cover flow's rest of the step still to go (1 .. 0) and the sliding
// flag, cleared once the step is over.
float StepCoverFlow(TqzSceneState& state, std::uint32_t now);

// The photo event of the album renderer while a scene is on: types 1 to 3 go
// to the cube scenes, 4 to 12 to their style's event; others do nothing.
void DrawScene(TqzSlideClass& engine, int sceneType, std::uint32_t now, int photoIndex, bool showing,
               bool hiding);
// The frame's stage: the skeleton (opacity, backdrop, passes) and the style
// of sceneType. An exception ends this frame's stage drawing only.
void DrawStageFrame(TqzSlideClass& engine, std::uint32_t now, int sceneType);
// True when the scene or stage of sceneType (1 to 12) drawn at now starts
// with a backdrop that paints every pixel of the view opaquely, colour and
// alpha, in the GL state as it stands: nothing the frame drew before it can
// show. False while the stage fades in or out, in stereo passes, and for a
// backdrop with alpha or none. Reads GL state only; the texture binding is
// kept.
bool StageBackdropHidesView(TqzSlideClass& engine, std::uint32_t now, int sceneType);
