#pragma once
// The shape and halves effects (ids 170..409). The shape routines reshape
// the display plane itself: stretch it from nothing to full width or height
// (the whole photo squeezed), spread it from the centre (the middle of the
// photo revealed unscaled) or wipe it open from one edge. The halves
// routines cut the photo into two halves that slide together on a show and
// apart on a hide while the display plane itself is hidden. Each routine
// serves sixteen ids: every combination of a half turn about X, Y and Z,
// with and without fade.
//
// The poses are computed without GL: the display plane's pose and the two
// first pieces of the plane's own piece pool. Each display plane has its own
// pool and layout marker, so both photos may run halves effects at once.
#include "gl/EffectPose.h"
#include "gl/EffectTable.h"

#include <memory>

// Layout markers of the halves routines (the pool's Layout while the halves
// are laid out), one a routine from EffectHorzMerge (71) to
// EffectLeftRightMerge (77).
constexpr int HalvesLayoutFirst = 71;

bool IsShapeEffect(TPicEffectRoutine routine);   // EffectStretchH..EffectWipeFromBottom
bool IsHalvesEffect(TPicEffectRoutine routine);  // EffectHorzMerge..EffectLeftRightMerge

// The display plane's pose of one frame of a shape routine, built from the
// plane's rest pose (its base size and texture rectangle): the size, corners
// and texture rectangle of the shape step, the opacity of the step, the
// turned axes at -180 times the displacement; position and the angles of
// axes not turned stay as in pose. Does nothing for another routine.
void ShapeEffectPose(TPicEffectRoutine routine, const TPicEffectArgs& args, const TEffectPose& rest,
                     TEffectPose& pose);

// One frame of a halves routine: plane is the display plane's pose (read on
// entry; hidden while the halves stand in for it, whole again at End), the
// halves are pieces 0 and 1 of pool. Returns true when the halves are in use
// on this frame (false at End, when both are hidden and the layout is
// forgotten, and for another routine).
bool HalvesEffectPose(TPicEffectRoutine routine, const TPicEffectArgs& args, TEffectPose& plane,
                      TEffectPiecePool& pool);

// Registers the 15 shape and halves routines. Each reads the display plane's
// pose, computes the frame and writes the plane and its pieces back. store
// holds the planes' piece pools and hands out the planes that draw the
// halves, which get the photo's texture on every frame they are in use; it is
// shared with the other families (a store of their own when none is given).
void RegisterShapeEffects(TPicEffectDispatcher& dispatcher, std::shared_ptr<TEffectPoseStore> store = {});
