#pragma once
// The part-merging effects (ids 410..555): for the length of the effect the
// photo plane is hidden and two halves or four quarters of the photo stand in
// for it. On a show the pieces start displaced (optionally turned half a turn
// and transparent) and come together into the whole photo; a hide takes them
// apart the same way in reverse. The halves slide sideways in opposite
// directions; the quarters move on one of three paths (diagonal, pinwheel,
// pinwheel 2) and turn in one of three patterns (all the same way, crosswise,
// crosswise exchanged).
//
// The pieces live in the display plane's own piece pool: two photos running
// piece effects at the same time never share pieces.
#include "gl/EffectPose.h"
#include "gl/EffectTable.h"

#include <memory>

enum class TMergingMotion : std::uint8_t { Halves, Diagonal, Pinwheel, Pinwheel2 };
enum class TMergingTurn : std::uint8_t { Mirrored, SameSense, Crosswise, CrosswiseExchanged };

struct TMergingEffectPlan {
    int Pieces = 0;   // 2 halves or 4 quarters
    int Layout = 0;   // the pool's layout marker of the routine
    TMergingMotion Motion = TMergingMotion::Halves;
    TMergingTurn Turn = TMergingTurn::Mirrored;
};

// The routine's description; false (plan left alone) for a routine that is
// not a part-merging one.
bool MergingEffectPlan(TPicEffectRoutine routine, TMergingEffectPlan& plan);

// Pool order of the pieces: halves upper (0), lower (1); quarters top-left
// (0), bottom-left (1), top-right (2), bottom-right (3).
constexpr int MergingUpperHalf = 0;
constexpr int MergingLowerHalf = 1;
constexpr int MergingTopLeft = 0;
constexpr int MergingBottomLeft = 1;
constexpr int MergingTopRight = 2;
constexpr int MergingBottomRight = 3;

// One frame, without GL. plane is the display plane's pose: at the end of
// the phase it is put back (position 0, visible after a show with opacity 1,
// hidden after a hide) and the pieces hidden with the layout forgotten;
// during the phase the plane is hidden and the pool's pieces carry the
// photo. The pieces are laid out again (size, texture share, depth, angles)
// whenever the pool's layout is not the routine's. Returns whether the pool
// was laid out on this call. Does nothing for a routine of another family.
bool MergingEffectPose(TPicEffectRoutine routine, const TPicEffectArgs& args, TEffectPose& plane,
                       TEffectPiecePool& pool);

// Registers the ten part-merging routines. Each computes the frame on the
// plane's pool (store, shared with the other families; a store of their own
// when none is given), makes the piece planes it lacks in the plane's scene
// (the scene owns and frees them), copies the plane's texture and zoom onto
// them when they are laid out, and writes the plane and its pieces back.
void RegisterMergingEffects(TPicEffectDispatcher& dispatcher, std::shared_ptr<TEffectPoseStore> store = {});
