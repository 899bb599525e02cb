/*
 * Expands a short list of bands at compile time into a table that gives each effect id its routine
 * and flags, then runs effects from that table. BuildTables walks the bands and the merge runs in
 * id order, and AddRun writes one run of entries along with the reverse lookup from routine to
 * first id and id count. At run time RunPicEffect looks the id up, finds the function registered
 * for that routine and calls it with the entry's flags. The tables are constant; the registered
 * functions are the state that changes.
 */
#include "gl/EffectTable.h"

#include <utility>

namespace {

// Rotation axes by position in a run: bit 0 X, bit 1 Y, bit 2 Z, in the order
// X, Y, Z, X+Y, X+Z, Y+Z, X+Y+Z.
constexpr std::array<std::uint8_t, 7> AxisOrder{1, 2, 4, 3, 5, 6, 7};

enum class RunKind : std::uint8_t {
    Single,     // one id, no flags
    Seven,      // seven ids: the seven axis sets
    Sixteen,    // with fade: no axis, then the seven sets; then the same without fade
    Fourteen,   // with fade: the seven sets; then the same without fade
};

// A band of routines that follow each other in id order.
struct Band {
    // Must equal the id at which the bands before it end. BuildTables compares the two and stops
    // at a mismatch, so a changed band length forces the later first ids to be changed with it.
    int FirstId;
    TPicEffectRoutine FirstRoutine;
    int Routines;
    RunKind Kind;
    TPicEffectParams Params;
    bool AlwaysFade;  // for the bands whose routines decide fading themselves
};

// Each band starts where the one before ends: 27 x 1 = 27, 27 + 9 x 7 = 90, 90 + 17 x 1 = 107, 107
// + 9 x 7 = 170, and 170 + 15 x 16 = 410, where the merge runs begin.
constexpr std::array<Band, 5> RegularBands{{
    {0, TPicEffectRoutine::EffectFade, 27, RunKind::Single, TPicEffectParams::Plain, true},
    {27, TPicEffectRoutine::EffectSpinFromFar, 9, RunKind::Seven, TPicEffectParams::Rotation, true},
    {90, TPicEffectRoutine::EffectMoveFromFar, 17, RunKind::Single, TPicEffectParams::Plain, false},
    {107, TPicEffectRoutine::EffectSpinMoveFromFar, 9, RunKind::Seven, TPicEffectParams::Rotation, false},
    {170, TPicEffectRoutine::EffectStretchH, 15, RunKind::Sixteen, TPicEffectParams::RotationFade, false},
}};

// The part-merging routines from id 410 on, whose runs have two lengths.
constexpr std::array<std::pair<TPicEffectRoutine, RunKind>, 10> MergeRuns{{
    {TPicEffectRoutine::EffectHalvesMerge, RunKind::Fourteen},
    {TPicEffectRoutine::EffectFourWayMerge, RunKind::Sixteen},
    {TPicEffectRoutine::EffectFourWayMergeCross, RunKind::Fourteen},
    {TPicEffectRoutine::EffectFourWayMergeCross2, RunKind::Fourteen},
    {TPicEffectRoutine::EffectPinwheelMerge, RunKind::Sixteen},
    {TPicEffectRoutine::EffectPinwheelMergeCross, RunKind::Fourteen},
    {TPicEffectRoutine::EffectPinwheelMergeCross2, RunKind::Fourteen},
    {TPicEffectRoutine::EffectPinwheelMerge2, RunKind::Sixteen},
    {TPicEffectRoutine::EffectPinwheelMerge2Cross, RunKind::Fourteen},
    {TPicEffectRoutine::EffectPinwheelMerge2Cross2, RunKind::Fourteen},
}};
// Seven runs of fourteen and three of sixteen follow: 410 + 98 + 48 = 556, which is
// PicEffectCount.
constexpr int MergeFirstId = 410;

// Both the fill loop and the stored id count take the length from here, so a run kind must have
// the same length here as the positions SetRunFlags can decode.
constexpr int RunLength(RunKind kind)
{
    switch (kind) {
    case RunKind::Single:
        return 1;
    case RunKind::Seven:
        return 7;
    case RunKind::Sixteen:
        return 16;
    case RunKind::Fourteen:
        return 14;
    }
    return 1;
}

// The flags of position r of a run; fade is the band's for the runs that
// do not encode it.
constexpr void SetRunFlags(TPicEffectEntry& entry, RunKind kind, int r, bool bandFade)
{
    std::uint8_t axes = 0;
    bool fade = bandFade;
    switch (kind) {
    case RunKind::Single:
        break;
    case RunKind::Seven:
        axes = AxisOrder[static_cast<std::size_t>(r)];
        break;
    case RunKind::Sixteen:
        fade = r < 8;
        // The modulus folds both halves onto the same axis sets. Position 0 of a half has no axis,
        // hence the - 1. Id 195 is r = 9 in the run that starts at 186: no fade, 9 % 8 = 1,
        // AxisOrder[0] = 1, so it turns about X alone.
        axes = (r % 8 == 0) ? 0 : AxisOrder[static_cast<std::size_t>(r % 8 - 1)];
        break;
    case RunKind::Fourteen:
        fade = r < 7;
        // There is no position without an axis here, so the index needs no shift. Id 420 is r = 10
        // in the run that starts at 410: no fade, 10 % 7 = 3, AxisOrder[3] = 3, so it turns about
        // X and Y.
        axes = AxisOrder[static_cast<std::size_t>(r % 7)];
        break;
    }
    entry.RotateX = (axes & 1) != 0;
    entry.RotateY = (axes & 2) != 0;
    entry.RotateZ = (axes & 4) != 0;
    entry.Fade = fade;
}

struct EffectTables {
    std::array<TPicEffectEntry, PicEffectCount> Entries{};
    std::array<int, PicEffectRoutineCount> FirstId{};
    std::array<int, PicEffectRoutineCount> IdCount{};
    int Filled = 0;  // ids written; the whole table when all is well
};

// Takes id by reference and leaves it one past the run, which is how the next run knows where to
// start. Writing past the end of Entries is not allowed in a constant expression, so a run too
// many stops the build.
constexpr void AddRun(EffectTables& t, int& id, TPicEffectRoutine routine, RunKind kind, TPicEffectParams params,
                      bool bandFade)
{
    const auto index = static_cast<std::size_t>(routine);
    t.FirstId[index] = id;
    t.IdCount[index] = RunLength(kind);
    for (int r = 0; r < RunLength(kind); ++r, ++id) {
        TPicEffectEntry& entry = t.Entries[static_cast<std::size_t>(id)];
        entry.Routine = routine;
        entry.Params = params;
        SetRunFlags(entry, kind, r, bandFade);
        ++t.Filled;
    }
}

constexpr EffectTables BuildTables()
{
    EffectTables t;
    int id = 0;
    for (const Band& band : RegularBands) {
        // Ids and routines advance together from here on, so a gap or an overlap between bands
        // would hand every later id the wrong routine.
        if (id != band.FirstId)
            return t;  // leaves Filled short, which the checks below catch
        for (int n = 0; n < band.Routines; ++n)
            AddRun(t, id, static_cast<TPicEffectRoutine>(static_cast<int>(band.FirstRoutine) + n), band.Kind,
                   band.Params, band.AlwaysFade);
    }
    if (id != MergeFirstId)
        return t;
    for (const auto& [routine, kind] : MergeRuns)
        AddRun(t, id, routine, kind, TPicEffectParams::RotationFade, false);
    return t;
}

constexpr EffectTables Tables = BuildTables();
// The id only moves forward, so reaching the full count means that each entry was written exactly
// once.
static_assert(Tables.Filled == PicEffectCount, "the bands must cover every effect id once");

// Indexed by the enumerator's value, so the order must be that of TPicEffectRoutine. A routine
// added to the enum without a name here would leave a null pointer in the last place.
constexpr std::array<const char*, PicEffectRoutineCount> RoutineNames{
    "EffectFade",
    "EffectFadeFromFar",
    "EffectFadeFromNear",
    "EffectFadeLeftFar",
    "EffectFadeRightFar",
    "EffectFadeTopFar",
    "EffectFadeBottomFar",
    "EffectFadeTopLeftFar",
    "EffectFadeBottomLeftFar",
    "EffectFadeTopRightFar",
    "EffectFadeBottomRightFar",
    "EffectFadeLeftNear",
    "EffectFadeRightNear",
    "EffectFadeTopNear",
    "EffectFadeBottomNear",
    "EffectFadeTopLeftNear",
    "EffectFadeBottomLeftNear",
    "EffectFadeTopRightNear",
    "EffectFadeBottomRightNear",
    "EffectFadeLeft",
    "EffectFadeRight",
    "EffectFadeTop",
    "EffectFadeBottom",
    "EffectFadeTopLeft",
    "EffectFadeBottomLeft",
    "EffectFadeTopRight",
    "EffectFadeBottomRight",
    "EffectSpinFromFar",
    "EffectSpinLeft",
    "EffectSpinRight",
    "EffectSpinTop",
    "EffectSpinBottom",
    "EffectSpinTopLeft",
    "EffectSpinBottomLeft",
    "EffectSpinTopRight",
    "EffectSpinBottomRight",
    "EffectMoveFromFar",
    "EffectMoveLeftFar",
    "EffectMoveRightFar",
    "EffectMoveTopFar",
    "EffectMoveBottomFar",
    "EffectMoveTopLeftFar",
    "EffectMoveBottomLeftFar",
    "EffectMoveTopRightFar",
    "EffectMoveBottomRightFar",
    "EffectMoveLeft",
    "EffectMoveRight",
    "EffectMoveTop",
    "EffectMoveBottom",
    "EffectMoveTopLeft",
    "EffectMoveBottomLeft",
    "EffectMoveTopRight",
    "EffectMoveBottomRight",
    "EffectSpinMoveFromFar",
    "EffectSpinMoveLeftFar",
    "EffectSpinMoveRightFar",
    "EffectSpinMoveTopFar",
    "EffectSpinMoveBottomFar",
    "EffectSpinMoveTopLeftFar",
    "EffectSpinMoveBottomLeftFar",
    "EffectSpinMoveTopRightFar",
    "EffectSpinMoveBottomRightFar",
    "EffectStretchH",
    "EffectStretchV",
    "EffectSpreadH",
    "EffectSpreadV",
    "EffectWipeFromLeft",
    "EffectWipeFromRight",
    "EffectWipeFromTop",
    "EffectWipeFromBottom",
    "EffectHorzMerge",
    "EffectHorzMergeMirror",
    "EffectUpDownMerge",
    "EffectUpDownMergeMirror",
    "EffectVertMerge",
    "EffectVertMergeMirror",
    "EffectLeftRightMerge",
    "EffectHalvesMerge",
    "EffectFourWayMerge",
    "EffectFourWayMergeCross",
    "EffectFourWayMergeCross2",
    "EffectPinwheelMerge",
    "EffectPinwheelMergeCross",
    "EffectPinwheelMergeCross2",
    "EffectPinwheelMerge2",
    "EffectPinwheelMerge2Cross",
    "EffectPinwheelMerge2Cross2",
};

// The enum is stored in an unsigned byte, so a value cast into it can be too large but not
// negative; the upper bound is enough.
bool ValidRoutine(TPicEffectRoutine routine)
{
    return static_cast<int>(routine) < PicEffectRoutineCount;
}

} // namespace

bool PicEffectEntry(int effectId, TPicEffectEntry& entry)
{
    // Compared as unsigned, so negative ids are out of range too.
    if (static_cast<unsigned>(effectId) >= static_cast<unsigned>(PicEffectCount))
        return false;
    entry = Tables.Entries[static_cast<std::size_t>(effectId)];
    return true;
}

const char* PicEffectRoutineName(TPicEffectRoutine routine)
{
    return ValidRoutine(routine) ? RoutineNames[static_cast<std::size_t>(routine)] : "";
}

int PicEffectFirstId(TPicEffectRoutine routine)
{
    return ValidRoutine(routine) ? Tables.FirstId[static_cast<std::size_t>(routine)] : -1;
}

int PicEffectIdCount(TPicEffectRoutine routine)
{
    return ValidRoutine(routine) ? Tables.IdCount[static_cast<std::size_t>(routine)] : 0;
}

TPicEffectStep PicEffectStep(std::uint32_t start, std::uint32_t now, std::uint32_t end, bool hide, bool fade)
{
    // Differences on the wrapping clock: a Now at or past End is held at End
    // (p = 1), also for a window that straddles the clock's wrap.
    const std::uint32_t length = end - start;
    // Unsigned subtraction carries over the wrap. With Start 0xFFFFFF00 and End 0x100 the length
    // is 512, and a Now of 0 has passed 256, so p = 0.5.
    const std::uint32_t passed = now - start;
    long double p = 1;
    if (length != 0) {
        if (passed <= length) {
            p = static_cast<long double>(passed) / static_cast<long double>(length);
        } else {
            // Outside the window on the wrapping clock: the nearer end.
            const std::uint32_t before = start - now;
            const std::uint32_t after = now - end;
            // The wrapped distance on the wrong side is huge, so the smaller one tells the side.
            // For a window of 1000..2000, Now 990 gives before = 10 and p = 0, while Now 2050
            // gives after = 50 and p = 1.
            p = before < after ? 0 : 1;
        }
    }
    TPicEffectStep step;
    step.P = static_cast<double>(p);
    // At P = 0.25 a show gives Q = 0.75 and, when fading, Alpha = 0.25; a hide gives Q = 0.25 and
    // Alpha = 0.75. A hide is thus a show run backwards.
    step.Q = hide ? step.P : 1.0 - step.P;
    step.Alpha = fade ? static_cast<float>(hide ? 1.0 - step.P : step.P) : 1.0f;
    return step;
}

// A routine value outside the list is ignored and its function dropped. Registering again replaces
// the earlier function.
void TPicEffectDispatcher::Register(TPicEffectRoutine routine, TPicEffectRoutineFunc func)
{
    if (ValidRoutine(routine))
        routines_[static_cast<std::size_t>(routine)] = std::move(func);
}

bool TPicEffectDispatcher::IsBuilt(TPicEffectRoutine routine) const
{
    return ValidRoutine(routine) && static_cast<bool>(routines_[static_cast<std::size_t>(routine)]);
}

TPicEffectResult TPicEffectDispatcher::RunPicEffect(int effectId, std::uint32_t start, std::uint32_t now,
                                                    std::uint32_t end, Tqz3DRect* plane, bool hide) const
{
    TPicEffectEntry entry;
    if (!PicEffectEntry(effectId, entry))
        return TPicEffectResult::OutOfRange;
    // The index needs no ValidRoutine check, because every routine in the table was written by
    // BuildTables from the enum's own range.
    const TPicEffectRoutineFunc& routine = routines_[static_cast<std::size_t>(entry.Routine)];
    if (!routine)
        return TPicEffectResult::NotBuilt;
    TPicEffectArgs args;
    args.Start = start;
    args.Now = now;
    args.End = end;
    // Handed on without a look, so a null plane reaches the routine as null.
    args.Plane = plane;
    args.RotateX = entry.RotateX;
    args.RotateY = entry.RotateY;
    args.RotateZ = entry.RotateZ;
    args.Fade = entry.Fade;
    args.Hide = hide;
    routine(args);
    return TPicEffectResult::Done;
}
