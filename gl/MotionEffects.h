#pragma once
// The motion effects (ids 0..169): the photo plane itself flies in from a
// side, from the depth or from in front of its rest position, optionally
// turning half a turn about one to three axes, optionally fading in; a hide
// leaves along the same path. Each frame's pose follows from the phase times
// and the direction alone, so frames may be skipped or repeated.
#include "gl/EffectPose.h"
#include "gl/EffectTable.h"

#include <memory>

// What one motion routine does: the coordinates it moves (offsets in scene
// units where the photo is farthest from rest), whether it fades and turns,
// and whether a hide ends fully transparent although the routine is opaque.
struct TMotionEffectPlan {
    bool MovesX = false, MovesY = false, MovesZ = false;
    float X = 0, Y = 0, Z = 0;
    bool Fades = false;
    bool Turns = false;
    bool HideEndsTransparent = false;
};

// The routine's description; false (plan left alone) for a routine that is
// not a motion.
bool MotionEffectPlan(TPicEffectRoutine routine, TMotionEffectPlan& plan);

// The pose of one frame, without GL: coordinates moved by their offset times
// the displacement, the turned axes at -180 times it, the opacity of the
// step; every other field of pose is left as it was. Does nothing for a
// routine that is not a motion.
void MotionEffectPose(TPicEffectRoutine routine, const TPicEffectArgs& args, TEffectPose& pose);

// Registers the 62 motion routines. Each reads the display plane's pose,
// computes the frame's pose, hides the plane's own pieces (the whole plane
// stands for the photo) and writes both back. store holds the planes' piece
// pools and is shared with the other effect families; a store of their own
// when none is given.
void RegisterMotionEffects(TPicEffectDispatcher& dispatcher, std::shared_ptr<TEffectPoseStore> store = {});
