// Every one of the 556 effect ids, run through one dispatcher with the three
// effect families on one shared pose store as the engine has them, against
// the id bands decoded apart from the engine: a show and then a hide of a
// photo plane, frame after frame, checked for what every effect promises
// whatever it does: which graphics draw the photo, their opacity, the axes
// they turn about, the rest pose at the end of a show, and a hide that
// retraces the show.
#include "gl/AnimatedPrimitives.h"
#include "tests/gl/EffectIdBands.h"
#include "gl/EffectPose.h"
#include "tests/gl/EngineTestSupport.h"
#include "gl/EffectTable.h"
#include "gl/MergingEffects.h"
#include "gl/MotionEffects.h"
#include "gl/ShapeEffects.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr float W = RestPlaneWidth;
constexpr float H = RestPlaneHeight;
constexpr TTexRect Rest = RestPlaneTex;
constexpr float Tolerance = 1e-4f;

// A display plane in a scene without a target, with every family registered
// on one store.
struct Rig {
    Rig()
    {
        RegisterMotionEffects(dispatcher, store);
        RegisterShapeEffects(dispatcher, store);
        RegisterMergingEffects(dispatcher, store);
        PutPlaneAtRest(plane);
    }

    // One frame at progress p of a 1000 ms window from 5000.
    TPicEffectResult Run(int id, double p, bool hide)
    {
        const auto now = static_cast<std::uint32_t>(5000 + std::lround(p * 1000));
        return dispatcher.RunPicEffect(id, 5000, now, 6000, &plane, hide);
    }

    // What draws the photo now: the plane when it is visible, then every
    // visible piece in pool order.
    std::vector<TEffectPose> Drawn()
    {
        std::vector<TEffectPose> drawn;
        const TEffectPose pose = ReadPlanePose(plane);
        if (pose.Visible)
            drawn.push_back(pose);
        if (const TEffectPlaneState* state = store->Find(&plane)) {
            for (const TEffectPose& piece : state->Pool.Pieces) {
                if (piece.Visible)
                    drawn.push_back(piece);
            }
        }
        return drawn;
    }

    Tkd3DScene scene;  // no target: holds planes, makes no textures
    Tqz3DRect plane{&scene};
    std::shared_ptr<TEffectPoseStore> store = std::make_shared<TEffectPoseStore>();
    TPicEffectDispatcher dispatcher;
};

// How many pieces stand in for the photo while an effect of the routine runs
// (0: the plane itself is animated).
int PiecesOf(const std::string& name)
{
    if (name.find("FourWay") != std::string::npos || name.find("Pinwheel") != std::string::npos)
        return 4;
    if (name.find("Merge") != std::string::npos)
        return 2;
    return 0;
}

std::string Where(int id, bool hide, double p)
{
    return "id " + std::to_string(id) + (hide ? " hide" : " show") + " at " + std::to_string(p);
}

bool SameGeometry(const TEffectPose& a, const TEffectPose& b)
{
    auto near = [](float x, float y) { return std::fabs(x - y) <= Tolerance; };
    if (!near(a.X, b.X) || !near(a.Y, b.Y) || !near(a.Z, b.Z) || !near(a.AngleX, b.AngleX)
        || !near(a.AngleY, b.AngleY) || !near(a.AngleZ, b.AngleZ) || !near(a.Alpha, b.Alpha))
        return false;
    for (std::size_t i = 0; i < a.Corners.size(); ++i) {
        if (!near(a.Corners[i].X, b.Corners[i].X) || !near(a.Corners[i].Y, b.Corners[i].Y)
            || !near(a.Corners[i].Z, b.Corners[i].Z))
            return false;
    }
    return near(a.TexRect.Left, b.TexRect.Left) && near(a.TexRect.Top, b.TexRect.Top)
           && near(a.TexRect.Right, b.TexRect.Right) && near(a.TexRect.Bottom, b.TexRect.Bottom);
}

void ExpectRestPose(const TEffectPose& pose, const std::string& where)
{
    EXPECT_TRUE(pose.Visible) << where;
    EXPECT_FLOAT_EQ(pose.Alpha, 1) << where;
    EXPECT_NEAR(pose.X, 0, Tolerance) << where;
    EXPECT_NEAR(pose.Y, 0, Tolerance) << where;
    EXPECT_NEAR(pose.Z, 0, Tolerance) << where;
    EXPECT_NEAR(pose.AngleX, 0, Tolerance) << where;
    EXPECT_NEAR(pose.AngleY, 0, Tolerance) << where;
    EXPECT_NEAR(pose.AngleZ, 0, Tolerance) << where;
    EXPECT_NEAR(PoseWidth(pose), W, Tolerance) << where;
    EXPECT_NEAR(PoseHeight(pose), H, Tolerance) << where;
    EXPECT_NEAR(pose.Corners[0].X, -W / 2, Tolerance) << where;
    EXPECT_NEAR(pose.Corners[2].Y, H / 2, Tolerance) << where;
    EXPECT_NEAR(pose.TexRect.Left, Rest.Left, Tolerance) << where;
    EXPECT_NEAR(pose.TexRect.Top, Rest.Top, Tolerance) << where;
    EXPECT_NEAR(pose.TexRect.Right, Rest.Right, Tolerance) << where;
    EXPECT_NEAR(pose.TexRect.Bottom, Rest.Bottom, Tolerance) << where;
}

constexpr double Frames[] = {0, 0.25, 0.5, 0.75, 1};

} // namespace

TEST(EffectPoses, EveryIdShowsAndHidesThePhotoAsItsBandSays)
{
    for (int id = 0; id < PicEffectCount; ++id) {
        const EffectIdBand band = DecodeEffectId(id);
        const int pieces = PiecesOf(band.Name);
        Rig rig;
        // Show, then hide, frame after frame as the engine runs them.
        std::vector<std::vector<TEffectPose>> shown, hidden;
        for (const bool hide : {false, true}) {
            for (const double p : Frames) {
                const std::string where = Where(id, hide, p);
                ASSERT_EQ(rig.Run(id, p, hide), TPicEffectResult::Done) << where;
                const std::vector<TEffectPose> drawn = rig.Drawn();
                (hide ? hidden : shown).push_back(drawn);
                if (p == 0 || p == 1)
                    continue;

                // Inside the phase: the plane itself, or only its pieces.
                const double q = hide ? p : 1 - p;
                const float alpha = band.Fade ? static_cast<float>(hide ? 1 - p : p) : 1.0f;
                ASSERT_EQ(static_cast<int>(drawn.size()), pieces ? pieces : 1) << where;
                EXPECT_EQ(rig.plane.Visible, pieces == 0) << where;
                for (const TEffectPose& pose : drawn) {
                    EXPECT_NEAR(pose.Alpha, alpha, Tolerance) << where;
                    // Half a turn at the far end about each axis the id turns
                    // about, either way; the other axes stay as at rest.
                    const float turn = static_cast<float>(180 * q);
                    EXPECT_NEAR(std::fabs(pose.AngleX), band.X ? turn : 0, Tolerance) << where;
                    EXPECT_NEAR(std::fabs(pose.AngleY), band.Y ? turn : 0, Tolerance) << where;
                    EXPECT_NEAR(std::fabs(pose.AngleZ), band.Z ? turn : 0, Tolerance) << where;
                }
            }
        }

        // A fading show starts with nothing to see.
        if (band.Fade) {
            EXPECT_TRUE(shown.front().empty()) << Where(id, false, 0);
        }
        // The show ends in the rest pose, opaque, drawn by the plane alone.
        ASSERT_EQ(shown.back().size(), 1u) << Where(id, false, 1);
        ExpectRestPose(shown.back().front(), Where(id, false, 1));
        // The hide retraces the show: the same frames in reverse.
        for (std::size_t f = 1; f + 1 < std::size(Frames); ++f) {
            const std::vector<TEffectPose>& s = shown[f];
            const std::vector<TEffectPose>& h = hidden[std::size(Frames) - 1 - f];
            ASSERT_EQ(s.size(), h.size()) << Where(id, false, Frames[f]);
            for (std::size_t g = 0; g < s.size(); ++g)
                EXPECT_TRUE(SameGeometry(s[g], h[g])) << Where(id, false, Frames[f]) << ", graphic " << g;
        }
    }
}

TEST(EffectPoses, IdsOutsideTheTableChangeNothing)
{
    for (const int id : {-1, 556, 1000, -1000}) {
        Rig rig;
        rig.plane.X = 1.5f;
        const TEffectPose before = ReadPlanePose(rig.plane);
        for (const bool hide : {false, true}) {
            EXPECT_EQ(rig.Run(id, 0.5, hide), TPicEffectResult::OutOfRange) << id;
            EXPECT_TRUE(SameGeometry(ReadPlanePose(rig.plane), before)) << id;
            EXPECT_TRUE(rig.plane.Visible) << id;
        }
        EXPECT_EQ(rig.store->PlaneCount(), 0) << id;
    }
}

TEST(EffectPoses, AnEffectCutShortGivesWayToTheNextEffect)
{
    // The first id of every routine, from the decoded bands.
    std::vector<int> firstIds;
    int first = 0;
    for (const IdRun& run : Runs()) {
        firstIds.push_back(first);
        first += run.Ids;
    }
    // A show of each routine cut short half way by the hide of each routine:
    // only what the hide draws is left, and nothing once it is over.
    for (const int shown : firstIds) {
        for (const int next : firstIds) {
            Rig rig;
            ASSERT_EQ(rig.Run(shown, 0.5, false), TPicEffectResult::Done);
            ASSERT_EQ(rig.Run(next, 0.5, true), TPicEffectResult::Done);
            const int pieces = PiecesOf(DecodeEffectId(next).Name);
            EXPECT_EQ(static_cast<int>(rig.Drawn().size()), pieces ? pieces : 1) << shown << " cut by " << next;
            ASSERT_EQ(rig.Run(next, 1, true), TPicEffectResult::Done);
            const TEffectPlaneState* state = rig.store->Find(&rig.plane);
            EXPECT_TRUE(!state || state->Pool.VisibleCount() == 0) << shown << " cut by " << next;
        }
    }
}

// A few ids pinned by hand: where the photo stands half way.
TEST(EffectPoses, ExamplesHalfWay)
{
    struct Case {
        int Id;
        bool Hide;
        float X, Y, Z, Alpha;  // of the first graphic that draws the photo
    };
    for (const Case c : {Case{0, false, 0, 0, 0, 0.5f},
                         Case{97, false, 44, 40, -24, 1},  // from the top right and the depth
                         Case{99, true, -35, 0, 0, 1},     // out to the left
                         Case{242, false, 0, 0, 0, 1},    // wipe from the left: the plane stays put
                         Case{306, false, -5 - 17.5f, 0, 0, 1},  // left half 17.5 units out
                         Case{410, true, -35, 3.75f, 0, 0.5f}}) {
        Rig rig;
        ASSERT_EQ(rig.Run(c.Id, 0.5, c.Hide), TPicEffectResult::Done) << c.Id;
        const std::vector<TEffectPose> drawn = rig.Drawn();
        ASSERT_FALSE(drawn.empty()) << c.Id;
        EXPECT_NEAR(drawn.front().X, c.X, Tolerance) << c.Id;
        EXPECT_NEAR(drawn.front().Y, c.Y, Tolerance) << c.Id;
        EXPECT_NEAR(drawn.front().Z, c.Z, Tolerance) << c.Id;
        EXPECT_NEAR(drawn.front().Alpha, c.Alpha, Tolerance) << c.Id;
    }
}
