/*
 * Moves, fades and turns a whole photo plane along a straight line for a family of show and hide
 * effects. Each routine has a table row with its offset at full displacement, while its place in
 * the enumeration decides whether it fades or turns. Registration binds a handler to each routine;
 * when called, the handler reads the plane's pose, has the routine's plan scaled by the progress
 * step, and writes the pose back. No progress is kept here between frames: a frame follows from
 * the arguments and the pose just read.
 */
#include "gl/MotionEffects.h"

#include <array>

namespace {

constexpr int FirstMotion = static_cast<int>(TPicEffectRoutine::EffectFade);
constexpr int LastMotion = static_cast<int>(TPicEffectRoutine::EffectSpinMoveBottomRightFar);
// Sets the length of the table below. With too few rows the language fills the tail with zero
// rows, which move nothing, and no error is given; with too many it does not compile.
constexpr int MotionCount = LastMotion - FirstMotion + 1;

// Bits of the coordinates a routine moves.
constexpr int MX = 1;
constexpr int MY = 2;
constexpr int MZ = 4;

struct MotionRow {
    // Sum of the axis bits, so MX | MZ is 5. A missing bit is not the same as an offset of 0: the
    // axis then keeps the coordinate the plane has, instead of being set to 0.
    int Moves;
    // Where the plane stands when Q is 1, measured from 0 on each moved axis and not from where
    // the plane was before.
    float X, Y, Z;
    // Looked at only when a hide has run its full time. It is set for six flights, none of which
    // fade.
    bool HideEndsTransparent;
};

// In routine order; the fading groups come first, then the opaque ones.
constexpr std::array<MotionRow, MotionCount> Rows{{
    // Fading, one id each.
    {0, 0, 0, 0, false},                   // EffectFade
    {MZ, 0, 0, -50, false},                // EffectFadeFromFar
    {MZ, 0, 0, 25, false},                 // EffectFadeFromNear
    {MX | MZ, -90, 0, -45, false},         // EffectFadeLeftFar
    {MX | MZ, 90, 0, -45, false},          // EffectFadeRightFar
    {MY | MZ, 0, 80, -48, false},          // EffectFadeTopFar
    {MY | MZ, 0, -80, -48, false},         // EffectFadeBottomFar
    {MX | MY | MZ, -88, 80, -48, false},   // EffectFadeTopLeftFar
    {MX | MY | MZ, -88, -80, -48, false},  // EffectFadeBottomLeftFar
    {MX | MY | MZ, 88, 80, -48, false},    // EffectFadeTopRightFar
    {MX | MY | MZ, 88, -80, -48, false},   // EffectFadeBottomRightFar
    {MX | MZ, -50, 0, 25, false},          // EffectFadeLeftNear
    {MX | MZ, 50, 0, 25, false},           // EffectFadeRightNear
    {MY | MZ, 0, 50, 25, false},           // EffectFadeTopNear
    {MY | MZ, 0, -50, 25, false},          // EffectFadeBottomNear
    {MX | MY | MZ, -50, 50, 25, false},    // EffectFadeTopLeftNear
    {MX | MY | MZ, -50, -50, 25, false},   // EffectFadeBottomLeftNear
    {MX | MY | MZ, 50, 50, 25, false},     // EffectFadeTopRightNear
    {MX | MY | MZ, 50, -50, 25, false},    // EffectFadeBottomRightNear
    {MX, -70, 0, 0, false},                // EffectFadeLeft
    {MX, 70, 0, 0, false},                 // EffectFadeRight
    {MY, 0, 50, 0, false},                 // EffectFadeTop
    {MY, 0, -50, 0, false},                // EffectFadeBottom
    {MX | MY, -70, 50, 0, false},          // EffectFadeTopLeft
    {MX | MY, -70, -50, 0, false},         // EffectFadeBottomLeft
    {MX | MY, 70, 50, 0, false},           // EffectFadeTopRight
    {MX | MY, 70, -50, 0, false},          // EffectFadeBottomRight
    // Fading with a turn.
    {MZ, 0, 0, -50, false},                // EffectSpinFromFar
    {MX | MZ, -70, 0, -50, false},         // EffectSpinLeft
    {MX | MZ, 70, 0, -49, false},          // EffectSpinRight
    {MY | MZ, 0, 50, -50, false},          // EffectSpinTop
    {MY | MZ, 0, -50, -50, false},         // EffectSpinBottom
    {MX | MY | MZ, -70, 50, -50, false},   // EffectSpinTopLeft
    {MX | MY | MZ, -70, -50, -50, false},  // EffectSpinBottomLeft
    {MX | MY | MZ, 70, 50, -50, false},    // EffectSpinTopRight
    {MX | MY | MZ, 70, -50, -50, false},   // EffectSpinBottomRight
    // Opaque, one id each.
    {MZ, 0, 0, -50, true},                 // EffectMoveFromFar
    {MX | MZ, -90, 0, -50, true},          // EffectMoveLeftFar
    {MX | MZ, 90, 0, -49.5f, true},        // EffectMoveRightFar
    {MY | MZ, 0, 80, -48, false},          // EffectMoveTopFar
    {MY | MZ, 0, -80, -48, false},         // EffectMoveBottomFar
    {MX | MY | MZ, -88, 80, -48, false},   // EffectMoveTopLeftFar
    {MX | MY | MZ, -88, -80, -48, false},  // EffectMoveBottomLeftFar
    {MX | MY | MZ, 88, 80, -48, false},    // EffectMoveTopRightFar
    {MX | MY | MZ, 88, -80, -48, false},   // EffectMoveBottomRightFar
    {MX, -70, 0, 0, false},                // EffectMoveLeft
    {MX, 70, 0, 0, false},                 // EffectMoveRight
    {MY, 0, 50, 0, false},                 // EffectMoveTop
    {MY, 0, -50, 0, false},                // EffectMoveBottom
    {MX | MY, -70, 50, 0, false},          // EffectMoveTopLeft
    {MX | MY, -70, -50, 0, false},         // EffectMoveBottomLeft
    {MX | MY, 70, 50, 0, false},           // EffectMoveTopRight
    {MX | MY, 70, -50, 0, false},          // EffectMoveBottomRight
    // Opaque with a turn.
    {MZ, 0, 0, -50, true},                 // EffectSpinMoveFromFar
    {MX | MZ, -90, 0, -45, true},          // EffectSpinMoveLeftFar
    {MX | MZ, 90, 0, -45, true},           // EffectSpinMoveRightFar
    {MY | MZ, 0, 80, -48, false},          // EffectSpinMoveTopFar
    {MY | MZ, 0, -80, -48, false},         // EffectSpinMoveBottomFar
    {MX | MY | MZ, -88, 80, -48, false},   // EffectSpinMoveTopLeftFar
    {MX | MY | MZ, -88, -80, -48, false},  // EffectSpinMoveBottomLeftFar
    {MX | MY | MZ, 88, 80, -48, false},    // EffectSpinMoveTopRightFar
    {MX | MY | MZ, 88, -80, -48, false},   // EffectSpinMoveBottomRightFar
}};

bool IsMotion(TPicEffectRoutine routine)
{
    const int index = static_cast<int>(routine);
    return index >= FirstMotion && index <= LastMotion;
}

} // namespace

// Turns a routine into its plan from the table row and the enumeration order. For a routine
// outside the family it returns false and leaves plan as it was.
bool MotionEffectPlan(TPicEffectRoutine routine, TMotionEffectPlan& plan)
{
    // Must come before the table is indexed: the row number is the distance from the first
    // routine, so a routine outside the range would read outside the table.
    if (!IsMotion(routine))
        return false;
    const MotionRow& row = Rows[static_cast<std::size_t>(static_cast<int>(routine) - FirstMotion)];
    plan = TMotionEffectPlan{};
    plan.MovesX = (row.Moves & MX) != 0;
    plan.MovesY = (row.Moves & MY) != 0;
    plan.MovesZ = (row.Moves & MZ) != 0;
    plan.X = row.X;
    plan.Y = row.Y;
    plan.Z = row.Z;
    // Relies on both fading groups standing before EffectMoveFromFar in the enumeration; a routine
    // inserted across that border changes its fading without any change to its row.
    plan.Fades = routine < TPicEffectRoutine::EffectMoveFromFar;
    // The turning routines form two separate runs. The second needs no upper limit, as the range
    // check above has already turned away everything past the last routine.
    plan.Turns = (routine >= TPicEffectRoutine::EffectSpinFromFar && routine < TPicEffectRoutine::EffectMoveFromFar)
                 || routine >= TPicEffectRoutine::EffectSpinMoveFromFar;
    plan.HideEndsTransparent = row.HideEndsTransparent;
    return true;
}

void MotionEffectPose(TPicEffectRoutine routine, const TPicEffectArgs& args, TEffectPose& pose)
{
    TMotionEffectPlan plan;
    if (!MotionEffectPlan(routine, plan))
        return;
    // The routine's own fading decides, whatever the flag says.
    const TPicEffectStep step = PicEffectStep(args.Start, args.Now, args.End, args.Hide, plan.Fades);
    // Q is the share of the displacement left in this frame. For EffectFadeLeftFar (-90, 0, -45) a
    // Q of 0.5 gives X -45 and Z -22.5, and Y stays as read.
    const double q = step.Q;
    SetPoseAlpha(pose, step.Alpha);
    if (plan.MovesX)
        pose.X = static_cast<float>(plan.X * q);
    if (plan.MovesY)
        pose.Y = static_cast<float>(plan.Y * q);
    if (plan.MovesZ)
        pose.Z = static_cast<float>(plan.Z * q);
    if (plan.Turns) {
        // Half a turn at full displacement: Q 0.5 gives -90 degrees. The angle replaces the
        // plane's own, so a turned axis ends at 0 when Q reaches 0; an axis whose flag is off
        // keeps the angle it had.
        const float angle = static_cast<float>(-180.0 * q);
        if (args.RotateX)
            pose.AngleX = angle;
        if (args.RotateY)
            pose.AngleY = angle;
        if (args.RotateZ)
            pose.AngleZ = angle;
    }
    // These opaque flights leave no trace once their hide is over.
    if (plan.HideEndsTransparent && args.Hide && step.P >= 1)
        SetPoseAlpha(pose, 0);
}

void RegisterMotionEffects(TPicEffectDispatcher& dispatcher, std::shared_ptr<TEffectPoseStore> store)
{
    // Made once before the loop, so that all handlers share one store. The piece effects must be
    // given the same store for their pieces to be found here.
    if (!store)
        store = std::make_shared<TEffectPoseStore>();
    for (int index = FirstMotion; index <= LastMotion; ++index) {
        const auto routine = static_cast<TPicEffectRoutine>(index);
        // The routine and the store are captured by value: the loop variable is gone when the
        // handler runs, and the handler's own reference keeps the store alive.
        dispatcher.Register(routine, [routine, store](const TPicEffectArgs& args) {
            if (!args.Plane)
                return;
            // The pose is a working copy; whatever the effect leaves alone in it goes back to the
            // plane with the value read here.
            TEffectPose pose = ReadPlanePose(*args.Plane);
            MotionEffectPose(routine, args, pose);
            ApplyPlanePose(pose, *args.Plane);
            // Pieces a piece effect left on this plane give way to the plane.
            store->HidePieces(*args.Plane);
        });
    }
}
