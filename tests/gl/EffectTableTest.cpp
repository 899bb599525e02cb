// The effect id table against a decoding of the id bands written out here
// from the list of routines and the two flag tables, the dispatcher's jump
// and its refusals, and the step every effect routine starts from.
#include "gl/AnimatedPrimitives.h"
#include "tests/gl/EffectIdBands.h"
#include "gl/EffectTable.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Compares the engine's table with the decoded bands, id by id, after checking that both cover the
// same number of ids and routines.
TEST(EffectTable, EveryIdMatchesTheBands)
{
    int total = 0;
    for (const IdRun& run : Runs())
        total += run.Ids;
    // Fatal on purpose: with a different total the loop below would compare shifted bands or ask
    // the decoder for ids it lacks.
    ASSERT_EQ(total, PicEffectCount);
    ASSERT_EQ(static_cast<int>(Runs().size()), PicEffectRoutineCount);

    for (int id = 0; id < PicEffectCount; ++id) {
        const EffectIdBand e = DecodeEffectId(id);
        TPicEffectEntry entry;
        ASSERT_TRUE(PicEffectEntry(id, entry)) << id;
        // The decoded name is a std::string, so this compares the text and not the pointers.
        EXPECT_EQ(PicEffectRoutineName(entry.Routine), e.Name) << id;
        EXPECT_EQ(entry.RotateX, e.X) << id;
        EXPECT_EQ(entry.RotateY, e.Y) << id;
        EXPECT_EQ(entry.RotateZ, e.Z) << id;
        EXPECT_EQ(entry.Fade, e.Fade) << id;
        EXPECT_EQ(entry.Params, e.Params) << id;
    }
}

// Checks the routine-to-id direction. A running sum of the counts gives the expected first id:
// EffectSpinFromFar starts at 27 with seven ids, so EffectSpinLeft must start at 34.
TEST(EffectTable, RoutinesKnowTheirIds)
{
    int first = 0;
    for (int n = 0; n < PicEffectRoutineCount; ++n) {
        const auto routine = static_cast<TPicEffectRoutine>(n);
        EXPECT_STREQ(PicEffectRoutineName(routine), Runs()[static_cast<size_t>(n)].Name);
        EXPECT_EQ(PicEffectFirstId(routine), first) << n;
        EXPECT_EQ(PicEffectIdCount(routine), Runs()[static_cast<size_t>(n)].Ids) << n;
        first += Runs()[static_cast<size_t>(n)].Ids;
    }
    // One past the last routine must give an empty name and no ids rather than read beyond the
    // table.
    const auto beyond = static_cast<TPicEffectRoutine>(PicEffectRoutineCount);
    EXPECT_STREQ(PicEffectRoutineName(beyond), "");
    EXPECT_EQ(PicEffectIdCount(beyond), 0);
}

struct ExampleCase {
    int Id;
    TPicEffectRoutine Routine;
    bool X, Y, Z, Fade;
};

// These expectations are written by hand, so they hold even if the table and the decoder were to
// share a mistake. Id 409 shows the arithmetic: 170 + 15 * 16 - 1 is the last position of the last
// run of sixteen, hence all three axes and no fade.
TEST(EffectTable, DocumentedExamples)
{
    using R = TPicEffectRoutine;
    for (const ExampleCase c : {ExampleCase{0, R::EffectFade, false, false, false, true},
                                {30, R::EffectSpinFromFar, true, true, false, true},
                                {33, R::EffectSpinFromFar, true, true, true, true},
                                {106, R::EffectMoveBottomRight, false, false, false, false},
                                {171, R::EffectStretchH, true, false, false, true},
                                {178, R::EffectStretchH, false, false, false, false},
                                {409, R::EffectLeftRightMerge, true, true, true, false},
                                {410, R::EffectHalvesMerge, true, false, false, true},
                                {555, R::EffectPinwheelMerge2Cross2, true, true, true, false}}) {
        TPicEffectEntry e;
        ASSERT_TRUE(PicEffectEntry(c.Id, e));
        EXPECT_EQ(e.Routine, c.Routine) << c.Id;
        EXPECT_EQ(e.RotateX, c.X) << c.Id;
        EXPECT_EQ(e.RotateY, c.Y) << c.Id;
        EXPECT_EQ(e.RotateZ, c.Z) << c.Id;
        EXPECT_EQ(e.Fade, c.Fade) << c.Id;
    }
}

// The runs of the last two bands: a 14-id run always rotates; a 16-id run has
// one fading entry without rotation (position 0) and one without any flag
// (position 8).
TEST(EffectTable, PieceRunsShape)
{
    // Relies on the enum following id order, so that counting up from EffectStretchH visits every
    // routine from id 170 on.
    for (int n = static_cast<int>(TPicEffectRoutine::EffectStretchH); n < PicEffectRoutineCount; ++n) {
        const auto routine = static_cast<TPicEffectRoutine>(n);
        const int first = PicEffectFirstId(routine);
        const int count = PicEffectIdCount(routine);
        // Counts the entries of this run that turn about no axis.
        int still = 0;
        for (int r = 0; r < count; ++r) {
            TPicEffectEntry e;
            ASSERT_TRUE(PicEffectEntry(first + r, e));
            if (e.RotateX || e.RotateY || e.RotateZ)
                continue;
            ++still;
            // Reached only for an entry without rotation, so a run of 14 that has one fails here.
            EXPECT_EQ(count, 16) << PicEffectRoutineName(routine);
            EXPECT_EQ(e.Fade, r == 0) << PicEffectRoutineName(routine) << " " << r;
            EXPECT_TRUE(r == 0 || r == 8) << PicEffectRoutineName(routine) << " " << r;
        }
        // The checks in the loop only restrict where still entries may stand; the count also
        // proves that a run of sixteen has both of them.
        EXPECT_EQ(still, count == 16 ? 2 : 0) << PicEffectRoutineName(routine);
    }
}

// Holds a dispatcher with nothing registered and a plane in a recognisable pose. Tests register
// the routines they need, run ids, then look at the recorded calls or at the pose.
class EffectDispatch : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The values differ from a plane at rest and are exact in binary, so
        // ExpectPlaneUntouched() can compare them without a tolerance.
        plane = new Tqz3DRect(&scene);
        plane->X = 1.5f;
        plane->Y = -2;
        plane->AngleZ = 10;
        plane->SetAlpha(0.25f);
        plane->Visible = true;
    }

    // Every routine registered: it records its call and moves the plane.
    void RegisterAll()
    {
        // Each function captures its own routine by value, so a recorded call names the entry the
        // dispatcher actually chose.
        for (int n = 0; n < PicEffectRoutineCount; ++n) {
            const auto routine = static_cast<TPicEffectRoutine>(n);
            dispatcher.Register(routine, [this, routine](const TPicEffectArgs& args) {
                calls.push_back({routine, args});
                if (args.Plane)
                    args.Plane->X += 1;
            });
        }
    }

    // Valid only while no recording routine has run on the plane, since each run adds 1 to X.
    void ExpectPlaneUntouched()
    {
        EXPECT_EQ(plane->X, 1.5f);
        EXPECT_EQ(plane->Y, -2.0f);
        EXPECT_EQ(plane->AngleZ, 10.0f);
        EXPECT_EQ(plane->GetAlpha(), 0.25f);
        EXPECT_TRUE(plane->Visible);
    }

    // Keeps a copy of the arguments, so they can be checked after the dispatcher has returned.
    struct Call {
        TPicEffectRoutine Routine;
        TPicEffectArgs Args;
    };

    Tkd3DScene scene;  // no target: the routines are not GL
    Tqz3DRect* plane = nullptr;
    TPicEffectDispatcher dispatcher;
    std::vector<Call> calls;
};

// Runs the whole table through the recording routines and checks that the arguments arrive
// unchanged next to the flags of the id.
TEST_F(EffectDispatch, EachIdCallsItsRoutineWithItsFlags)
{
    RegisterAll();
    for (int id = 0; id < PicEffectCount; ++id) {
        // Emptied for each id, so a size of 1 proves exactly one routine ran for it.
        calls.clear();
        // Odd ids hide and even ids show, which sends both directions through the dispatcher.
        const bool hide = id % 2 == 1;
        // The current time changes with the id, so arguments left from an earlier call would show
        // up. It reaches 1500 + 555 = 2055 and stays inside the window.
        ASSERT_EQ(dispatcher.RunPicEffect(id, 1000, 1500 + id, 3000, plane, hide), TPicEffectResult::Done) << id;
        ASSERT_EQ(calls.size(), 1u) << id;
        const EffectIdBand e = DecodeEffectId(id);
        const Call& c = calls.front();
        EXPECT_EQ(PicEffectRoutineName(c.Routine), e.Name) << id;
        EXPECT_EQ(c.Args.Start, 1000u);
        EXPECT_EQ(c.Args.Now, 1500u + static_cast<unsigned>(id));
        EXPECT_EQ(c.Args.End, 3000u);
        EXPECT_EQ(c.Args.Plane, plane);
        EXPECT_EQ(c.Args.Hide, hide);
        EXPECT_EQ(c.Args.RotateX, e.X) << id;
        EXPECT_EQ(c.Args.RotateY, e.Y) << id;
        EXPECT_EQ(c.Args.RotateZ, e.Z) << id;
        EXPECT_EQ(c.Args.Fade, e.Fade) << id;
    }
}

// All routines are registered here, so a refusal can come only from the id.
TEST_F(EffectDispatch, IdsOutsideTheTableChangeNothing)
{
    RegisterAll();
    // 556 is the first id past the end; INT_MIN and INT_MAX catch index arithmetic that would
    // overflow.
    for (int id : {-1, 556, 1000, INT_MIN, INT_MAX, -556}) {
        TPicEffectEntry entry;
        // A preset value makes a write to the entry visible when the lookup fails.
        entry.Routine = TPicEffectRoutine::EffectVertMerge;
        EXPECT_FALSE(PicEffectEntry(id, entry)) << id;
        EXPECT_EQ(entry.Routine, TPicEffectRoutine::EffectVertMerge) << "entry left alone for " << id;
        EXPECT_EQ(dispatcher.RunPicEffect(id, 0, 500, 1000, plane, false), TPicEffectResult::OutOfRange) << id;
        EXPECT_EQ(dispatcher.RunPicEffect(id, 0, 500, 1000, plane, true), TPicEffectResult::OutOfRange) << id;
    }
    EXPECT_TRUE(calls.empty());
    ExpectPlaneUntouched();
}

// A valid id without a registered function must answer NotBuilt, which is distinct from
// OutOfRange, and must leave the plane alone.
TEST_F(EffectDispatch, RoutinesNotBuiltChangeNothing)
{
    // These ids sit at the edges of the id bands.
    for (int id : {0, 27, 90, 169, 170, 409, 410, 555})
        EXPECT_EQ(dispatcher.RunPicEffect(id, 0, 500, 1000, plane, false), TPicEffectResult::NotBuilt) << id;
    ExpectPlaneUntouched();

    // One routine built: its ids run, the others still do not.
    dispatcher.Register(TPicEffectRoutine::EffectSpinLeft,
                        [this](const TPicEffectArgs& args) { calls.push_back({TPicEffectRoutine::EffectSpinLeft, args}); });
    EXPECT_TRUE(dispatcher.IsBuilt(TPicEffectRoutine::EffectSpinLeft));
    EXPECT_FALSE(dispatcher.IsBuilt(TPicEffectRoutine::EffectSpinRight));
    // 27 + 7 = 34 is the first id of EffectSpinLeft and 40 its last; 41 already belongs to
    // EffectSpinRight.
    for (int id = 34; id <= 40; ++id)
        EXPECT_EQ(dispatcher.RunPicEffect(id, 0, 0, 10, plane, false), TPicEffectResult::Done) << id;
    EXPECT_EQ(dispatcher.RunPicEffect(41, 0, 0, 10, plane, false), TPicEffectResult::NotBuilt);
    // One call for each of the seven ids; the refused id 41 added none.
    EXPECT_EQ(calls.size(), 7u);

    // An empty function takes the routine out again.
    dispatcher.Register(TPicEffectRoutine::EffectSpinLeft, {});
    EXPECT_EQ(dispatcher.RunPicEffect(34, 0, 0, 10, plane, false), TPicEffectResult::NotBuilt);
    // A routine value outside the list is ignored.
    dispatcher.Register(static_cast<TPicEffectRoutine>(200), [](const TPicEffectArgs&) {});
    EXPECT_FALSE(dispatcher.IsBuilt(static_cast<TPicEffectRoutine>(200)));
}

// P is the progress through the window and Q the distance from rest: 1 - P in a show, P in a hide.
// Alpha is 1 - Q with a fade and 1 without.
struct StepCase {
    std::uint32_t Start, Now, End;
    bool Hide, Fade;
    double P, Q;
    float Alpha;
};

TEST(EffectStep, ProgressDisplacementAndOpacity)
{
    // The end W + 0x200 wraps to 0x100. At 0x80 the elapsed time is 0x180 of 0x200, so P is 0.75
    // although the current time is numerically below the start.
    constexpr std::uint32_t W = 0xFFFFFF00u;  // a window across the clock's wrap
    for (const StepCase c : {
             // The row with 999 needs care beside the wrapping ones: as a plain unsigned
             // difference, 999 - 1000 is 4294967295 and would look like a finished effect instead
             // of one that has not begun.
             StepCase{1000, 1000, 2000, false, true, 0.0, 1.0, 0.0f},   // a fading show starts invisible
             StepCase{1000, 1000, 2000, false, false, 0.0, 1.0, 1.0f},  // an opaque show is visible at once
             StepCase{1000, 1250, 2000, false, true, 0.25, 0.75, 0.25f},
             StepCase{1000, 1250, 2000, true, true, 0.25, 0.25, 0.75f},
             StepCase{1000, 2000, 2000, false, true, 1.0, 0.0, 1.0f},   // a show ends at rest, opaque
             StepCase{1000, 2000, 2000, true, true, 1.0, 1.0, 0.0f},    // a fading hide ends invisible
             StepCase{1000, 2000, 2000, true, false, 1.0, 1.0, 1.0f},   // an opaque one keeps its opacity
             StepCase{1000, 9000, 2000, false, true, 1.0, 0.0, 1.0f},   // after the end: held at the end
             StepCase{1000, 1000, 1000, false, true, 1.0, 0.0, 1.0f},   // no length: complete at once
             StepCase{1000, 1000, 1000, true, true, 1.0, 1.0, 0.0f},
             StepCase{1000, 999, 2000, false, true, 0.0, 1.0, 0.0f},    // just before the start: the start
             StepCase{W, 0x80, W + 0x200, false, true, 0.75, 0.25, 0.75f},
             StepCase{W, W + 0x80, W + 0x200, false, true, 0.25, 0.75, 0.25f},
         }) {
        const TPicEffectStep s = PicEffectStep(c.Start, c.Now, c.End, c.Hide, c.Fade);
        EXPECT_DOUBLE_EQ(s.P, c.P) << c.Start << " " << c.Now << " " << c.End;
        EXPECT_DOUBLE_EQ(s.Q, c.Q) << c.Start << " " << c.Now << " " << c.End;
        EXPECT_FLOAT_EQ(s.Alpha, c.Alpha) << c.Start << " " << c.Now << " " << c.End;
    }
}

} // namespace
