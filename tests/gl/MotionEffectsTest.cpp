// The motion effects (ids 0..169) against a decoding of the id bands of their
// own, the pose they leave at the quarter points of a show and a hide, the
// pieces each display plane keeps apart from the other's, and a few frames
// rendered on a 160 x 120 offscreen target with a frozen clock.
#include "gl/EffectPose.h"
#include "tests/gl/EngineTestSupport.h"
#include "platform/JpegImage.h"
#include "gl/MotionEffects.h"
#include "gl/qzSlideClass.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <optional>

namespace {

// --- What each id should do, decoded here from the bands ---

struct Offsets {
    // An empty value means the effect leaves that coordinate alone, which is not the same as
    // moving it by 0. LeavesUnanimatedFieldsAsTheyWere depends on the difference.
    std::optional<float> X, Y, Z;
};

// NaN marks a missing coordinate in the tables, so every real number, 0 included, stays free to be
// an offset.
constexpr float None = NAN;

Offsets Make(float x, float y, float z)
{
    Offsets o;
    // The test has to be isnan: NaN compares unequal to everything, itself included, so x != None
    // would hold for every x and no coordinate would stay empty.
    if (!std::isnan(x))
        o.X = x;
    if (!std::isnan(y))
        o.Y = y;
    if (!std::isnan(z))
        o.Z = z;
    return o;
}

// Ids 0..26.
const std::array<Offsets, 27> FadeMotions{
    Make(None, None, None),  Make(None, None, -50), Make(None, None, 25),  Make(-90, None, -45),
    Make(90, None, -45),     Make(None, 80, -48),   Make(None, -80, -48), Make(-88, 80, -48),
    Make(-88, -80, -48),     Make(88, 80, -48),     Make(88, -80, -48),   Make(-50, None, 25),
    Make(50, None, 25),      Make(None, 50, 25),    Make(None, -50, 25),  Make(-50, 50, 25),
    Make(-50, -50, 25),      Make(50, 50, 25),      Make(50, -50, 25),    Make(-70, None, None),
    Make(70, None, None),    Make(None, 50, None),  Make(None, -50, None), Make(-70, 50, None),
    Make(-70, -50, None),    Make(70, 50, None),    Make(70, -50, None),
};
// Ids 27..89, seven ids a row.
const std::array<Offsets, 9> FadeTurns{
    Make(None, None, -50), Make(-70, None, -50), Make(70, None, -49),  Make(None, 50, -50), Make(None, -50, -50),
    Make(-70, 50, -50),    Make(-70, -50, -50),  Make(70, 50, -50),    Make(70, -50, -50),
};
// Ids 90..106.
const std::array<Offsets, 17> OpaqueMotions{
    Make(None, None, -50), Make(-90, None, -50), Make(90, None, -49.5f), Make(None, 80, -48),  Make(None, -80, -48),
    Make(-88, 80, -48),    Make(-88, -80, -48),  Make(88, 80, -48),      Make(88, -80, -48),   Make(-70, None, None),
    Make(70, None, None),  Make(None, 50, None), Make(None, -50, None),  Make(-70, 50, None),  Make(-70, -50, None),
    Make(70, 50, None),    Make(70, -50, None),
};
// Ids 107..169, seven ids a row.
const std::array<Offsets, 9> OpaqueTurns{
    Make(None, None, -50), Make(-90, None, -45), Make(90, None, -45),  Make(None, 80, -48), Make(None, -80, -48),
    Make(-88, 80, -48),    Make(-88, -80, -48),  Make(88, 80, -48),    Make(88, -80, -48),
};

// Move is the displacement at the far end of the flight, where a show begins and a hide ends. A
// set Turn flag means -180 degrees about that axis at the same end.
struct Expected {
    Offsets Move;
    bool Fades = false;
    bool TurnX = false, TurnY = false, TurnZ = false;
    bool HideEndsTransparent = false;
};

// Axes by position in a run of seven: X, Y, Z, XY, XZ, YZ, XYZ.
void SetAxes(Expected& e, int position)
{
    // Bit 1 is X, bit 2 is Y and bit 4 is Z. Position 4, for example, gives 5 = 1 + 4, a turn
    // about X and Z.
    static constexpr int Bits[7] = {1, 2, 4, 3, 5, 6, 7};
    e.TurnX = (Bits[position] & 1) != 0;
    e.TurnY = (Bits[position] & 2) != 0;
    e.TurnZ = (Bits[position] & 4) != 0;
}

// The id must lie in 0..169, for nothing here checks it: 170 would give (170 - 107) / 7 = 9, one
// past the last row of OpaqueTurns. Inside the range, id 30 is 3 past 27, so it takes row 0 (Z
// -50) and position 3 (X and Y).
Expected ExpectedFor(int id)
{
    Expected e;
    if (id < 27) {
        e.Move = FadeMotions[static_cast<std::size_t>(id)];
        e.Fades = true;
    } else if (id < 90) {
        e.Move = FadeTurns[static_cast<std::size_t>((id - 27) / 7)];
        e.Fades = true;
        SetAxes(e, (id - 27) % 7);
    } else if (id < 107) {
        e.Move = OpaqueMotions[static_cast<std::size_t>(id - 90)];
        // Ids 90 to 92 drop to alpha 0 on the last frame of their hide; from 93 on the photo is
        // still opaque there, merely displaced.
        e.HideEndsTransparent = id <= 92;
    } else {
        // Rows 0 to 2 are ids 107 to 127. The rule on the hide's end goes by row, so all seven
        // turns of a row share it.
        const int row = (id - 107) / 7;
        e.Move = OpaqueTurns[static_cast<std::size_t>(row)];
        SetAxes(e, (id - 107) % 7);
        e.HideEndsTransparent = row <= 2;
    }
    return e;
}

// --- A plane at rest, without GL ---

class MotionPlane : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Handing over the fixture's own store lets the tests fill and inspect the piece pools
        // that the effects work on.
        RegisterMotionEffects(dispatcher, store);
        PutPlaneAtRest(plane);
    }

    // Runs id at progress p of a 1000 ms window from 5000.
    TPicEffectResult Run(int id, double p, bool hide, Tqz3DRect& on)
    {
        // Rounding keeps a product that comes out just under a whole number from losing a
        // millisecond. A p of 0.25 gives 5250.
        const auto now = static_cast<std::uint32_t>(5000 + std::lround(p * 1000));
        return dispatcher.RunPicEffect(id, 5000, now, 6000, &on, hide);
    }
    TPicEffectResult Run(int id, double p, bool hide) { return Run(id, p, hide, plane); }

    // Declared before the plane, which takes its address: members are built in this order and
    // destroyed in the reverse one, so the scene outlives the plane.
    Tkd3DScene scene;  // no target: holds planes, makes no textures
    Tqz3DRect plane{&scene};
    std::shared_ptr<TEffectPoseStore> store = std::make_shared<TEffectPoseStore>();
    TPicEffectDispatcher dispatcher;
};

struct PoseSnapshot {
    float X, Y, Z, AX, AY, AZ, W, H, Alpha;
    TTexRect Tex;
    bool Visible;
};

PoseSnapshot Snap(const Tqz3DRect& p)
{
    // The values are matched to PoseSnapshot by position. As nearly all are floats, a changed
    // member order would still compile and put them under the wrong names.
    return {p.X, p.Y, p.Z, p.AngleX, p.AngleY, p.AngleZ, p.GetWidth(), p.GetHeight(), p.GetAlpha(), p.TexRect,
            p.Visible};
}

// Compares exactly, without a tolerance, because it serves to show that a plane was not written to
// at all.
bool SamePose(const PoseSnapshot& a, const PoseSnapshot& b)
{
    return a.X == b.X && a.Y == b.Y && a.Z == b.Z && a.AX == b.AX && a.AY == b.AY && a.AZ == b.AZ && a.W == b.W
           && a.H == b.H && a.Alpha == b.Alpha && a.Tex == b.Tex && a.Visible == b.Visible;
}

// These fractions, and 1 - p for each of them, are exact in binary, so comparisons such as p == 1
// and p == 0 in the tests are reliable.
constexpr std::array<double, 4> Progress{0, 0.25, 0.5, 1};

} // namespace

// Runs every id in both directions and compares the whole pose with the tables, so an error in one
// band shows up with the id, direction and progress in the message.
TEST_F(MotionPlane, EveryIdGivesItsPoseAtTheQuarterPoints)
{
    for (int id = 0; id < 170; ++id) {
        const Expected e = ExpectedFor(id);
        for (const bool hide : {false, true}) {
            for (const double p : Progress) {
                // Effects write just the fields they animate, so without this reset a coordinate
                // left by the previous id would be taken for this one's.
                PutPlaneAtRest(plane);
                ASSERT_EQ(Run(id, p, hide), TPicEffectResult::Done) << id;
                // q is the share of the full displacement still present. For id 19 (X -70) at p
                // 0.25, a hide has q 0.25 and X -17.5, while a show has q 0.75 and X -52.5.
                const double q = hide ? p : 1 - p;
                const std::string where = "id " + std::to_string(id) + (hide ? " hide" : " show") + " p "
                                          + std::to_string(p);
                // A coordinate that is not animated counts as 0 here because the plane was just
                // put at rest.
                EXPECT_NEAR(plane.X, e.Move.X.value_or(0) * q, 1e-4) << where;
                EXPECT_NEAR(plane.Y, e.Move.Y.value_or(0) * q, 1e-4) << where;
                EXPECT_NEAR(plane.Z, e.Move.Z.value_or(0) * q, 1e-4) << where;
                EXPECT_NEAR(plane.AngleX, e.TurnX ? -180 * q : 0, 1e-4) << where;
                EXPECT_NEAR(plane.AngleY, e.TurnY ? -180 * q : 0, 1e-4) << where;
                EXPECT_NEAR(plane.AngleZ, e.TurnZ ? -180 * q : 0, 1e-4) << where;
                // Motions never resize or recut the photo.
                EXPECT_FLOAT_EQ(plane.GetWidth(), 20) << where;
                EXPECT_FLOAT_EQ(plane.GetHeight(), 15) << where;
                EXPECT_EQ(plane.TexRect, plane.BaseTexRect) << where;
                // A fading show has alpha p and a fading hide 1 - p; opaque effects stay at 1
                // until the exception below, which applies to the very last frame and not before.
                double alpha = e.Fades ? (hide ? 1 - p : p) : 1;
                if (e.HideEndsTransparent && hide && p == 1)
                    alpha = 0;
                EXPECT_NEAR(plane.GetAlpha(), alpha, 1e-6) << where;
                // Visibility follows the opacity: a fading show is hidden on its first frame, and
                // a hide that ends transparent is hidden on its last.
                EXPECT_EQ(plane.Visible, alpha > 0) << where;
            }
        }
    }
}

TEST_F(MotionPlane, ShowEndsAtRestOpaqueWithNoPieceShowing)
{
    TEffectPlaneState& state = store->StateFor(&plane);
    for (int id = 0; id < 170; ++id) {
        // Leftovers of an earlier piece effect on this plane.
        state.Pool.Layout = 3;
        // The pool is given pieces with opacity first; otherwise finding none visible at the end
        // would prove nothing.
        state.Pool.Count = 4;
        for (int i = 0; i < 4; ++i)
            SetPoseAlpha(state.Pool.Pieces[static_cast<std::size_t>(i)], 1);
        PutPlaneAtRest(plane);
        // Leaves the plane part of the way through the show, so the later frame has to bring every
        // animated field back to rest itself.
        Run(id, 0.3, false);
        // Past the end the show holds the rest pose.
        ASSERT_EQ(dispatcher.RunPicEffect(id, 5000, 7000, 6000, &plane, false), TPicEffectResult::Done);
        EXPECT_FLOAT_EQ(plane.X, 0) << id;
        EXPECT_FLOAT_EQ(plane.Y, 0) << id;
        EXPECT_FLOAT_EQ(plane.Z, 0) << id;
        EXPECT_FLOAT_EQ(plane.AngleX, 0) << id;
        EXPECT_FLOAT_EQ(plane.AngleY, 0) << id;
        EXPECT_FLOAT_EQ(plane.AngleZ, 0) << id;
        EXPECT_FLOAT_EQ(plane.GetAlpha(), 1) << id;
        EXPECT_TRUE(plane.Visible) << id;
        EXPECT_EQ(state.Pool.VisibleCount(), 0) << id;
        // The layout stays for the piece effect that made it.
        EXPECT_EQ(state.Pool.Layout, 3) << id;
    }
}

TEST_F(MotionPlane, HideRetracesTheShowBackwards)
{
    // A second plane lets the show pose and the hide pose stand side by side, without one run
    // overwriting the other.
    Tqz3DRect other(&scene);
    for (int id = 0; id < 170; ++id) {
        const Expected e = ExpectedFor(id);
        for (const double p : Progress) {
            PutPlaneAtRest(plane);
            PutPlaneAtRest(other);
            Run(id, p, false, plane);
            // A show at p and a hide at 1 - p have the same displacement share. At p 0.25 the show
            // has 0.75 left to go and the hide has gone 0.75 of the way.
            Run(id, 1 - p, true, other);
            const PoseSnapshot s = Snap(plane);
            const PoseSnapshot h = Snap(other);
            EXPECT_FLOAT_EQ(s.X, h.X) << id << " " << p;
            EXPECT_FLOAT_EQ(s.Y, h.Y) << id << " " << p;
            EXPECT_FLOAT_EQ(s.Z, h.Z) << id << " " << p;
            EXPECT_FLOAT_EQ(s.AX, h.AX) << id << " " << p;
            EXPECT_FLOAT_EQ(s.AY, h.AY) << id << " " << p;
            EXPECT_FLOAT_EQ(s.AZ, h.AZ) << id << " " << p;
            // So does the opacity, except where an opaque flight ends its
            // hide transparent.
            if (!(e.HideEndsTransparent && p == 0)) {
                EXPECT_NEAR(s.Alpha, h.Alpha, 1e-6) << id << " " << p;
            } else {
                // With p 0 the hide is at its last frame. For id 90 the show starts with alpha 1
                // there, while the hide has just dropped to 0.
                EXPECT_FLOAT_EQ(h.Alpha, 0) << id;
            }
        }
    }
}

TEST_F(MotionPlane, LeavesUnanimatedFieldsAsTheyWere)
{
    for (int id = 0; id < 170; ++id) {
        const Expected e = ExpectedFor(id);
        PutPlaneAtRest(plane);
        // None of these values can come out of an effect at half time, where offsets are halved
        // and turns stand at -90. Finding one unchanged therefore means the field was not written.
        plane.X = 1.5f;
        plane.Y = 2.5f;
        plane.Z = 3.5f;
        plane.AngleX = 11;
        plane.AngleY = 12;
        plane.AngleZ = 13;
        Run(id, 0.5, false);
        // Comparing the two truths checks both directions: an animated field must have changed and
        // any other must not.
        EXPECT_EQ(plane.X == 1.5f, !e.Move.X) << id;
        EXPECT_EQ(plane.Y == 2.5f, !e.Move.Y) << id;
        EXPECT_EQ(plane.Z == 3.5f, !e.Move.Z) << id;
        EXPECT_EQ(plane.AngleX == 11, !e.TurnX) << id;
        EXPECT_EQ(plane.AngleY == 12, !e.TurnY) << id;
        EXPECT_EQ(plane.AngleZ == 13, !e.TurnZ) << id;
    }
}

TEST_F(MotionPlane, IdsOutsideTheMotionsAreNotTouched)
{
    // The ids sit on the borders: 170 is the first after the motions, 555 the last one the
    // dispatcher knows, and -1 and 556 lie just outside.
    for (const int id : {-1, 170, 171, 297, 409, 410, 555, 556, 1000}) {
        PutPlaneAtRest(plane);
        plane.X = 4;
        // An alpha other than 0 or 1 would reveal an effect that quietly put the plane at rest or
        // hid it.
        plane.SetAlpha(0.4f);
        const PoseSnapshot before = Snap(plane);
        const TPicEffectResult result = Run(id, 0.5, false);
        EXPECT_NE(result, TPicEffectResult::Done) << id;
        // Ids the dispatcher knows but has no routine for give NotBuilt, since the fixture
        // registers the motions alone; ids beyond the table give OutOfRange.
        EXPECT_EQ(result, (id < 0 || id > 555) ? TPicEffectResult::OutOfRange : TPicEffectResult::NotBuilt) << id;
        const PoseSnapshot after = Snap(plane);
        EXPECT_TRUE(SamePose(before, after)) << id;
    }
    // The motion poses themselves ignore routines of other families.
    TEffectPose pose = ReadPlanePose(plane);
    pose.X = 9;
    TPicEffectArgs args;
    args.End = 1000;
    MotionEffectPose(TPicEffectRoutine::EffectStretchH, args, pose);
    EXPECT_FLOAT_EQ(pose.X, 9);
    TMotionEffectPlan plan;
    EXPECT_FALSE(MotionEffectPlan(TPicEffectRoutine::EffectWipeFromLeft, plan));
}

// Spells out poses as plain numbers for a few ids, so these checks do not rest on ExpectedFor or
// its tables.
TEST_F(MotionPlane, ExamplesOfTheEffects)
{
    // A plain fade stays in place.
    Run(0, 0.25, false);
    EXPECT_FLOAT_EQ(plane.X, 0);
    EXPECT_FLOAT_EQ(plane.Z, 0);
    EXPECT_FLOAT_EQ(plane.GetAlpha(), 0.25f);

    // Fading in from the left and out the same way.
    PutPlaneAtRest(plane);
    Run(19, 0.5, false);
    EXPECT_FLOAT_EQ(plane.X, -35);
    EXPECT_FLOAT_EQ(plane.GetAlpha(), 0.5f);
    PutPlaneAtRest(plane);
    Run(19, 0.5, true);
    EXPECT_FLOAT_EQ(plane.X, -35);
    EXPECT_FLOAT_EQ(plane.GetAlpha(), 0.5f);
    // No reset is needed: the hide of id 19 writes X and alpha, the two fields the previous run
    // changed.
    Run(19, 1, true);
    EXPECT_FLOAT_EQ(plane.X, -70);
    EXPECT_FLOAT_EQ(plane.GetAlpha(), 0);
    EXPECT_FALSE(plane.Visible);

    // From in front and from behind.
    PutPlaneAtRest(plane);
    Run(2, 0, false);
    EXPECT_FLOAT_EQ(plane.Z, 25);
    Run(1, 0, false);
    EXPECT_FLOAT_EQ(plane.Z, -50);

    // Turning about X and Y from the depth, invisible on its first frame.
    PutPlaneAtRest(plane);
    plane.AngleZ = 5;
    // Id 30 turns about X and Y, so the 5 degrees set on Z must survive.
    Run(30, 0, false);
    EXPECT_FLOAT_EQ(plane.Z, -50);
    EXPECT_FLOAT_EQ(plane.AngleX, -180);
    EXPECT_FLOAT_EQ(plane.AngleY, -180);
    EXPECT_FLOAT_EQ(plane.AngleZ, 5);
    EXPECT_FLOAT_EQ(plane.GetAlpha(), 0);
    EXPECT_FALSE(plane.Visible);

    // Opaque flights: one vanishes when its hide ends, the other stays.
    PutPlaneAtRest(plane);
    Run(90, 1, true);
    EXPECT_FLOAT_EQ(plane.Z, -50);
    EXPECT_FLOAT_EQ(plane.GetAlpha(), 0);
    EXPECT_FALSE(plane.Visible);
    PutPlaneAtRest(plane);
    // Id 93 is the first opaque flight past the three that end transparent, which makes it the
    // counterpart to id 90 above.
    Run(93, 1, true);
    EXPECT_FLOAT_EQ(plane.Y, 80);
    EXPECT_FLOAT_EQ(plane.Z, -48);
    EXPECT_FLOAT_EQ(plane.GetAlpha(), 1);
    EXPECT_TRUE(plane.Visible);

    // An opaque turn stays opaque all the way.
    for (const double p : Progress) {
        PutPlaneAtRest(plane);
        Run(107, p, false);
        EXPECT_FLOAT_EQ(plane.GetAlpha(), 1) << p;
        EXPECT_TRUE(plane.Visible) << p;
    }
    // Half of the Z offset of -50 and half of the -180 degrees remain at this point.
    Run(107, 0.5, false);
    EXPECT_FLOAT_EQ(plane.Z, -25);
    EXPECT_FLOAT_EQ(plane.AngleX, -90);

    // An opaque show is visible on its first frame, displaced.
    PutPlaneAtRest(plane);
    Run(99, 0, false);
    EXPECT_FLOAT_EQ(plane.X, -70);
    EXPECT_TRUE(plane.Visible);
}

// With start and end equal there is no length to divide by, so progress counts as 1: the show
// lands at rest and the hide at its far end, at the same moment.
TEST_F(MotionPlane, WindowOfNoLengthIsCompleteAtOnce)
{
    EXPECT_EQ(dispatcher.RunPicEffect(19, 5000, 5000, 5000, &plane, false), TPicEffectResult::Done);
    EXPECT_FLOAT_EQ(plane.X, 0);
    EXPECT_FLOAT_EQ(plane.GetAlpha(), 1);
    EXPECT_EQ(dispatcher.RunPicEffect(19, 5000, 5000, 5000, &plane, true), TPicEffectResult::Done);
    EXPECT_FLOAT_EQ(plane.X, -70);
    EXPECT_FALSE(plane.Visible);
}

// --- Pieces: each display plane keeps its own ---

TEST_F(MotionPlane, EachDisplayPlaneKeepsItsOwnPieces)
{
    Tqz3DRect second(&scene);
    PutPlaneAtRest(second);
    Tqz3DRect pieceOfFirst(&scene);
    Tqz3DRect pieceOfSecond(&scene);
    pieceOfFirst.Key = pieceOfSecond.Key = EffectPieceKey;

    // Both references are held while the store changes, so a state has to keep its address when
    // another plane's state is added.
    TEffectPlaneState& first = store->StateFor(&plane);
    TEffectPlaneState& other = store->StateFor(&second);
    ASSERT_NE(&first, &other);
    EXPECT_EQ(&store->StateFor(&plane), &first);
    // Asking again for a known plane must return its state and add no new one.
    EXPECT_EQ(store->PlaneCount(), 2);

    // The second photo runs a piece effect of another kind meanwhile.
    other.Pool.Layout = 7;
    other.Pool.Count = 2;
    SetPoseAlpha(other.Pool.Pieces[0], 0.5f);
    SetPoseAlpha(other.Pool.Pieces[1], 0.5f);
    // Piece 1 gets no plane, yet it is counted later on: VisibleCount goes by the poses in the
    // pool, not by the planes that draw them.
    other.PiecePlanes[0] = &pieceOfSecond;
    ApplyPiecePool(other);
    EXPECT_TRUE(pieceOfSecond.Visible);

    first.Pool.Layout = 2;
    first.Pool.Count = 1;
    SetPoseAlpha(first.Pool.Pieces[0], 1);
    first.PiecePlanes[0] = &pieceOfFirst;
    ApplyPiecePool(first);
    EXPECT_TRUE(pieceOfFirst.Visible);

    // The first photo's motion effect hides its own pieces only.
    Run(19, 0.5, true, plane);
    // The effect clears the pool and also hides the piece's plane; the test does not call
    // ApplyPiecePool again in between.
    EXPECT_EQ(first.Pool.VisibleCount(), 0);
    EXPECT_FALSE(pieceOfFirst.Visible);
    EXPECT_EQ(other.Pool.Layout, 7);
    EXPECT_EQ(other.Pool.VisibleCount(), 2);
    EXPECT_TRUE(pieceOfSecond.Visible);
    EXPECT_FLOAT_EQ(pieceOfSecond.GetAlpha(), 0.5f);

    // The reference first must not be used after this. Find reports a missing state as null,
    // whereas StateFor would make a new one.
    store->Forget(&plane);
    EXPECT_EQ(store->Find(&plane), nullptr);
    EXPECT_NE(store->Find(&second), nullptr);

    TEffectPiecePool pool;
    pool.Layout = 4;
    // A piece at a high index shows that Reset clears far into the pool. Unlike a motion effect,
    // Reset also sets the layout back to 0.
    SetPoseAlpha(pool.Pieces[99], 1);
    pool.Reset();
    EXPECT_EQ(pool.Layout, 0);
    EXPECT_EQ(pool.VisibleCount(), 0);
}

TEST(EffectPose, ReadsAndWritesThePlane)
{
    Tkd3DScene scene;
    Tqz3DRect plane(&scene);
    plane.BaseWidth = 8;
    plane.BaseHeight = 6;
    plane.BaseTexRect = TTexRect{0, 0.5f, 0.5f, 0};

    // The rest pose is built from the plane's base size and base texture rectangle, not from its
    // current ones, so it can restore a plane that an effect has resized or recut.
    const TEffectPose rest = RestPlanePose(plane);
    EXPECT_FLOAT_EQ(PoseWidth(rest), 8);
    EXPECT_FLOAT_EQ(PoseHeight(rest), 6);
    EXPECT_EQ(rest.TexRect, plane.BaseTexRect);
    EXPECT_FLOAT_EQ(rest.Alpha, 1);
    EXPECT_TRUE(rest.Visible);

    TEffectPose pose = rest;
    pose.X = 1;
    pose.AngleY = -45;
    SetPoseSize(pose, 4, 2);
    pose.TexRect = TTexRect{0.25f, 0.5f, 0.5f, 0.25f};
    SetPoseAlpha(pose, 1.5f);  // held at 1
    ApplyPlanePose(pose, plane);
    EXPECT_FLOAT_EQ(plane.X, 1);
    EXPECT_FLOAT_EQ(plane.AngleY, -45);
    EXPECT_FLOAT_EQ(plane.GetWidth(), 4);
    EXPECT_FLOAT_EQ(plane.GetHeight(), 2);
    // Corners are placed around the plane's centre, so a size of 4 x 2 puts this one at half of
    // each, (2, 1).
    EXPECT_FLOAT_EQ(plane.Corners[2].X, 2);
    EXPECT_FLOAT_EQ(plane.Corners[2].Y, 1);
    EXPECT_EQ(plane.TexRect, pose.TexRect);
    EXPECT_FLOAT_EQ(plane.GetAlpha(), 1);
    EXPECT_TRUE(plane.Visible);

    const TEffectPose back = ReadPlanePose(plane);
    EXPECT_FLOAT_EQ(back.X, 1);
    EXPECT_FLOAT_EQ(PoseWidth(back), 4);
    EXPECT_EQ(back.TexRect, pose.TexRect);

    // Alpha 0 must also clear the visible flag, although the pose was visible until now.
    SetPoseAlpha(pose, 0);
    ApplyPlanePose(pose, plane);
    EXPECT_FALSE(plane.Visible);
}

// --- Rendered frames ---

namespace {

// A layer 50 units high on 120 pixels.
constexpr double PixelsPerUnit = 120.0 / 50.0;

class MotionRendered : public EngineTest {
protected:
    // The base class has to set up first, since the effects are registered on its engine.
    void SetUp() override
    {
        EngineTest::SetUp();
        RegisterMotionEffects(engine.PicEffects);
    }
};

} // namespace

// The frame times fit a show from 1000 to 2000 and a hide from 3000 to 4000, so 1500 and 3500 are
// both half way.
TEST_F(MotionRendered, FadeIsHalfWayAtHalfTime)
{
    ShowRed(0, 0);
    Bitmap frame = RenderAt(1000);
    EXPECT_TRUE(PixelNear(frame, 80, 60, Black));
    frame = RenderAt(1500);
    // Half-opaque red over black gives about 255 / 2 in the red channel; the tolerance takes up
    // rounding and JPEG loss.
    EXPECT_TRUE(PixelNear(frame, 80, 60, Bgr{0, 0, 128}, 10));
    frame = RenderAt(2500);
    EXPECT_TRUE(PixelNear(frame, 80, 60, Red, 10));
    frame = RenderAt(3500);
    EXPECT_TRUE(PixelNear(frame, 80, 60, Bgr{0, 0, 128}, 10));
}

TEST_F(MotionRendered, MoveStandsWhereItsOffsetPutsIt)
{
    // The 80 x 60 photo fills the 60 x 45 pixel photo area, x 50..110 at rest.
    ShowRed(99, 99);  // in from the left, 70 units away, opaque
    Bitmap frame = RenderAt(1900);  // q = 0.1: 7 units left
    const double left = 50 - 7 * PixelsPerUnit;    // 33.2
    const double right = 110 - 7 * PixelsPerUnit;  // 93.2
    // Sampling 3 pixels to either side keeps clear of the edge, which falls between pixels: 33.2
    // is cut to 33, so column 36 must be red and column 30 black.
    EXPECT_TRUE(PixelNear(frame, static_cast<int>(left) + 3, 60, Red, 10));
    EXPECT_TRUE(PixelNear(frame, static_cast<int>(left) - 3, 60, Black, 10));
    EXPECT_TRUE(PixelNear(frame, static_cast<int>(right) - 3, 60, Red, 10));
    EXPECT_TRUE(PixelNear(frame, static_cast<int>(right) + 3, 60, Black, 10));
    // At rest again once the show is over.
    frame = RenderAt(2500);
    // The edges are back at 50 and 110, so 53 and 107 lie inside the photo and 47 outside.
    EXPECT_TRUE(PixelNear(frame, 53, 60, Red, 10));
    EXPECT_TRUE(PixelNear(frame, 47, 60, Black, 10));
    EXPECT_TRUE(PixelNear(frame, 107, 60, Red, 10));
}
