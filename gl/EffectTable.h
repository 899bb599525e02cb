#pragma once
// The show and hide effects of photo planes: which routine serves each of
// the 556 effect ids with which flags, the dispatcher that calls it, and the
// step every routine starts from (progress, displacement, opacity).
//
// Effect ids 0..555 are shared by the album data, the wizards' effect lists
// and the engine; callers resolve "Random" before an id reaches the engine.
// The table is plain data and needs no GL. The routines themselves are
// registered into a TPicEffectDispatcher by their owner; a routine that has
// not been registered does nothing and is reported as not built.
#include <array>
#include <cstdint>
#include <functional>

class Tqz3DRect;

constexpr int PicEffectCount = 556;

// The effect routines, in id order.
enum class TPicEffectRoutine : std::uint8_t {
    // Ids 0..26, one id each, always fading.
    EffectFade,
    EffectFadeFromFar,
    EffectFadeFromNear,
    EffectFadeLeftFar,
    EffectFadeRightFar,
    EffectFadeTopFar,
    EffectFadeBottomFar,
    EffectFadeTopLeftFar,
    EffectFadeBottomLeftFar,
    EffectFadeTopRightFar,
    EffectFadeBottomRightFar,
    EffectFadeLeftNear,
    EffectFadeRightNear,
    EffectFadeTopNear,
    EffectFadeBottomNear,
    EffectFadeTopLeftNear,
    EffectFadeBottomLeftNear,
    EffectFadeTopRightNear,
    EffectFadeBottomRightNear,
    EffectFadeLeft,
    EffectFadeRight,
    EffectFadeTop,
    EffectFadeBottom,
    EffectFadeTopLeft,
    EffectFadeBottomLeft,
    EffectFadeTopRight,
    EffectFadeBottomRight,
    // Ids 27..89, seven ids each, always fading.
    EffectSpinFromFar,
    EffectSpinLeft,
    EffectSpinRight,
    EffectSpinTop,
    EffectSpinBottom,
    EffectSpinTopLeft,
    EffectSpinBottomLeft,
    EffectSpinTopRight,
    EffectSpinBottomRight,
    // Ids 90..106, one id each, never fading.
    EffectMoveFromFar,
    EffectMoveLeftFar,
    EffectMoveRightFar,
    EffectMoveTopFar,
    EffectMoveBottomFar,
    EffectMoveTopLeftFar,
    EffectMoveBottomLeftFar,
    EffectMoveTopRightFar,
    EffectMoveBottomRightFar,
    EffectMoveLeft,
    EffectMoveRight,
    EffectMoveTop,
    EffectMoveBottom,
    EffectMoveTopLeft,
    EffectMoveBottomLeft,
    EffectMoveTopRight,
    EffectMoveBottomRight,
    // Ids 107..169, seven ids each, never fading.
    EffectSpinMoveFromFar,
    EffectSpinMoveLeftFar,
    EffectSpinMoveRightFar,
    EffectSpinMoveTopFar,
    EffectSpinMoveBottomFar,
    EffectSpinMoveTopLeftFar,
    EffectSpinMoveBottomLeftFar,
    EffectSpinMoveTopRightFar,
    EffectSpinMoveBottomRightFar,
    // Ids 170..409, sixteen ids each.
    EffectStretchH,
    EffectStretchV,
    EffectSpreadH,
    EffectSpreadV,
    EffectWipeFromLeft,
    EffectWipeFromRight,
    EffectWipeFromTop,
    EffectWipeFromBottom,
    EffectHorzMerge,
    EffectHorzMergeMirror,
    EffectUpDownMerge,
    EffectUpDownMergeMirror,
    EffectVertMerge,
    EffectVertMergeMirror,
    EffectLeftRightMerge,
    // Ids 410..555, sixteen or fourteen ids each.
    EffectHalvesMerge,
    EffectFourWayMerge,
    EffectFourWayMergeCross,
    EffectFourWayMergeCross2,
    EffectPinwheelMerge,
    EffectPinwheelMergeCross,
    EffectPinwheelMergeCross2,
    EffectPinwheelMerge2,
    EffectPinwheelMerge2Cross,
    EffectPinwheelMerge2Cross2,
};

constexpr int PicEffectRoutineCount = static_cast<int>(TPicEffectRoutine::EffectPinwheelMerge2Cross2) + 1;

// Which parameters a routine takes beyond Start, Now, End, Plane and Hide.
enum class TPicEffectParams : std::uint8_t {
    Plain,          // none: ids 0..26 (always fade) and 90..106 (never fade)
    Rotation,       // RotateX, RotateY, RotateZ: ids 27..89 and 107..169
    RotationFade,   // RotateX, RotateY, RotateZ, Fade: ids 170..555
};

// What one effect id stands for.
struct TPicEffectEntry {
    TPicEffectRoutine Routine = TPicEffectRoutine::EffectFade;
    TPicEffectParams Params = TPicEffectParams::Plain;
    bool RotateX = false;
    bool RotateY = false;
    bool RotateZ = false;
    // Whether the effect fades: always for ids 0..89, never for 90..169, from
    // the id's own flag for 170..555.
    bool Fade = false;
};

// The table entry of an id; false, leaving entry alone, for an id outside
// 0..555.
bool PicEffectEntry(int effectId, TPicEffectEntry& entry);
// The routine's name ("EffectSpinFromFar"), "" for a value outside the list.
const char* PicEffectRoutineName(TPicEffectRoutine routine);
// The first id of the routine and how many ids it serves.
int PicEffectFirstId(TPicEffectRoutine routine);
int PicEffectIdCount(TPicEffectRoutine routine);

// Everything a routine receives for one frame of one phase.
struct TPicEffectArgs {
    std::uint32_t Start = 0;  // play-clock ms
    std::uint32_t Now = 0;
    std::uint32_t End = 0;
    Tqz3DRect* Plane = nullptr;
    bool RotateX = false;
    bool RotateY = false;
    bool RotateZ = false;
    bool Fade = false;  // as the table entry says; routines of fixed fading ignore it
    bool Hide = false;
};

// The step every routine starts from.
struct TPicEffectStep {
    double P = 0;      // progress: 0 at Start, 1 at End
    double Q = 0;      // displacement: 1 farthest from rest, 0 at rest
    float Alpha = 1;   // opacity the plane gets
};
// p = (Now - Start) / (End - Start) on wrapping times, Now held at End once it
// reaches it; q = 1 - p for a show and p for a hide; a fading effect's
// opacity is p on a show and 1 - p on a hide, an opaque one's 1. A window of
// no length is complete at once (p = 1). A Now outside the window is taken as
// the nearer of its ends, so p stays within 0..1.
TPicEffectStep PicEffectStep(std::uint32_t start, std::uint32_t now, std::uint32_t end, bool hide, bool fade);

enum class TPicEffectResult {
    Done,        // the routine ran
    OutOfRange,  // the id is not an effect: nothing changed
    NotBuilt,    // the routine is not registered yet: nothing changed
};

using TPicEffectRoutineFunc = std::function<void(const TPicEffectArgs& args)>;

// The jump from an effect id to its routine.
class TPicEffectDispatcher {
public:
    // Installs (or, with an empty function, removes) the routine.
    void Register(TPicEffectRoutine routine, TPicEffectRoutineFunc func);
    bool IsBuilt(TPicEffectRoutine routine) const;

    // Runs the routine of the id with the flags the id encodes. An id outside
    // 0..555 (a negative one included) and a routine not yet built change
    // nothing.
    TPicEffectResult RunPicEffect(int effectId, std::uint32_t start, std::uint32_t now, std::uint32_t end,
                                  Tqz3DRect* plane, bool hide) const;

private:
    std::array<TPicEffectRoutineFunc, PicEffectRoutineCount> routines_;
};
