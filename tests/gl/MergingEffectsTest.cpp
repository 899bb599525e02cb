// The part-merging effects (ids 410..555) against a decoding of the id bands
// of their own: the plane and its pieces at the quarter points of a show and
// a hide, the end of each phase, the examples of the effects, and the pieces
// each display plane keeps apart from the other's, without GL (the scene has
// no target and only holds the planes); then a few frames rendered on a
// 160 x 120 offscreen target with a frozen clock.
#include "gl/EffectPose.h"
#include "tests/gl/EngineTestSupport.h"
#include "platform/JpegImage.h"
#include "gl/MergingEffects.h"
#include "gl/MotionEffects.h"
#include "gl/qzSlideClass.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>

namespace {

// --- What each id should do, decoded here from the bands ---

enum class Path { Halves, Diagonal, Pinwheel, Pinwheel2 };
enum class Sense { Mirrored, Same, Cross, Exchanged };

struct Band {
    int First;
    int Count;
    Path Moves;
    Sense Turns;
};

const std::array<Band, 10> Bands{{
    {410, 14, Path::Halves, Sense::Mirrored},
    {424, 16, Path::Diagonal, Sense::Same},
    {440, 14, Path::Diagonal, Sense::Cross},
    {454, 14, Path::Diagonal, Sense::Exchanged},
    {468, 16, Path::Pinwheel, Sense::Same},
    {484, 14, Path::Pinwheel, Sense::Cross},
    {498, 14, Path::Pinwheel, Sense::Exchanged},
    {512, 16, Path::Pinwheel2, Sense::Same},
    {528, 14, Path::Pinwheel2, Sense::Cross},
    {542, 14, Path::Pinwheel2, Sense::Exchanged},
}};

struct Expected {
    Path Moves = Path::Halves;
    Sense Turns = Sense::Mirrored;
    int Pieces = 2;
    int Layout = 78;
    bool Fade = false;
    bool X = false, Y = false, Z = false;
};

Expected ExpectedFor(int id)
{
    Expected e;
    for (const Band& b : Bands) {
        if (id < b.First || id >= b.First + b.Count)
            continue;
        e.Moves = b.Moves;
        e.Turns = b.Turns;
        e.Pieces = b.Moves == Path::Halves ? 2 : 4;
        e.Layout = b.Turns == Sense::Mirrored ? 78 : (b.Turns == Sense::Same ? 79 : (b.Turns == Sense::Cross ? 80 : 81));
        const int position = id - b.First;
        int axes = 0;
        if (b.Count == 16) {
            // F, FX, FY, FZ, FXY, FXZ, FYZ, FXYZ, then the same without F.
            static constexpr int Bits[8] = {0, 1, 2, 4, 3, 5, 6, 7};
            e.Fade = position < 8;
            axes = Bits[position % 8];
        } else {
            // FX, FY, FZ, FXY, FXZ, FYZ, FXYZ, then the same without F.
            static constexpr int Bits[7] = {1, 2, 4, 3, 5, 6, 7};
            e.Fade = position < 7;
            axes = Bits[position % 7];
        }
        e.X = (axes & 1) != 0;
        e.Y = (axes & 2) != 0;
        e.Z = (axes & 4) != 0;
    }
    return e;
}

// A 20 x 15 photo, texture (0, 0.75, 0.9375, 0): half-sizes 10 and 7.5, the
// texture's middle at u 0.46875 and v 0.375.
constexpr float MidU = 0.46875f;
constexpr float MidV = 0.375f;

struct PieceWant {
    float HomeX, HomeY;  // at rest (the halves: their fixed height)
    float DX, DY;        // displacement where farthest
    float W, H;
    TTexRect Tex;
    float Sense;
};

// In pool order: halves upper, lower; quarters top-left, bottom-left,
// top-right, bottom-right.
std::vector<PieceWant> PiecesFor(const Expected& e)
{
    if (e.Moves == Path::Halves) {
        return {{0, 3.75f, -70, 0, 20, 7.5f, {0, 0.75f, 0.9375f, MidV}, -1},
                {0, -3.75f, 70, 0, 20, 7.5f, {0, MidV, 0.9375f, 0}, 1}};
    }
    // Displacements as the paths are drawn: top-left, top-right,
    // bottom-right, bottom-left.
    struct D {
        float X, Y;
    };
    std::array<D, 4> d{};
    switch (e.Moves) {
    case Path::Diagonal:
        d = {{{-35, 25}, {35, 25}, {35, -25}, {-35, -25}}};
        break;
    case Path::Pinwheel:
        d = {{{-35, 0}, {0, 25}, {35, 0}, {0, -25}}};
        break;
    default:
        d = {{{0, 25}, {35, 0}, {0, -25}, {-35, 0}}};
        break;
    }
    // Senses: top-left, top-right, bottom-right, bottom-left.
    std::array<float, 4> s{-1, -1, -1, -1};
    if (e.Turns == Sense::Cross)
        s = {-1, 1, -1, 1};
    else if (e.Turns == Sense::Exchanged)
        s = {1, -1, 1, -1};
    return {{-5, 3.75f, d[0].X, d[0].Y, 10, 7.5f, {0, 0.75f, MidU, MidV}, s[0]},
            {-5, -3.75f, d[3].X, d[3].Y, 10, 7.5f, {0, MidV, MidU, 0}, s[3]},
            {5, 3.75f, d[1].X, d[1].Y, 10, 7.5f, {MidU, 0.75f, 0.9375f, MidV}, s[1]},
            {5, -3.75f, d[2].X, d[2].Y, 10, 7.5f, {MidU, MidV, 0.9375f, 0}, s[2]}};
}

class MergingPlane : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterMotionEffects(dispatcher, store);
        RegisterMergingEffects(dispatcher, store);
        PutPlaneAtRest(plane);
        plane.TextureId = 7;
        plane.FrameTextures.assign(1, 7);
    }

    // Runs id at progress p of a 1000 ms window from 5000.
    TPicEffectResult Run(int id, double p, bool hide, Tqz3DRect& on)
    {
        const auto now = static_cast<std::uint32_t>(5000 + std::lround(p * 1000));
        return dispatcher.RunPicEffect(id, 5000, now, 6000, &on, hide);
    }
    TPicEffectResult Run(int id, double p, bool hide) { return Run(id, p, hide, plane); }

    TEffectPiecePool& Pool(const Tqz3DRect& p) { return store->StateFor(&p).Pool; }
    Tqz3DRect* PiecePlane(const Tqz3DRect& p, int i) { return store->StateFor(&p).PiecePlanes[static_cast<std::size_t>(i)]; }

    Tkd3DScene scene;  // no target: holds planes, makes no textures
    Tqz3DRect plane{&scene};
    std::shared_ptr<TEffectPoseStore> store = std::make_shared<TEffectPoseStore>();
    TPicEffectDispatcher dispatcher;
};

constexpr std::array<double, 3> DuringEffect{0, 0.25, 0.5};

} // namespace

TEST_F(MergingPlane, EveryIdGivesItsPiecesAtTheQuarterPoints)
{
    for (int id = 410; id <= 555; ++id) {
        const Expected e = ExpectedFor(id);
        const std::vector<PieceWant> want = PiecesFor(e);
        for (const bool hide : {false, true}) {
            for (const double p : DuringEffect) {
                PutPlaneAtRest(plane);
                plane.AngleX = 3;
                plane.AngleY = 4;
                plane.AngleZ = 5;
                ASSERT_EQ(Run(id, p, hide), TPicEffectResult::Done) << id;
                const double q = hide ? p : 1 - p;
                const std::string where = "id " + std::to_string(id) + (hide ? " hide" : " show") + " p "
                                          + std::to_string(p);
                // The photo itself stays where it is, hidden.
                EXPECT_FALSE(plane.Visible) << where;
                EXPECT_FLOAT_EQ(plane.X, 0) << where;
                EXPECT_FLOAT_EQ(plane.GetWidth(), 20) << where;
                const TEffectPiecePool& pool = Pool(plane);
                EXPECT_EQ(pool.Layout, e.Layout) << where;
                EXPECT_EQ(pool.Count, e.Pieces) << where;
                const double alpha = e.Fade ? (hide ? 1 - p : p) : 1;
                EXPECT_EQ(pool.VisibleCount(), alpha > 0 ? e.Pieces : 0) << where;
                for (int i = 0; i < e.Pieces; ++i) {
                    const PieceWant& w = want[static_cast<std::size_t>(i)];
                    const TEffectPose& piece = pool.Pieces[static_cast<std::size_t>(i)];
                    const std::string at = where + " piece " + std::to_string(i);
                    EXPECT_NEAR(piece.X, w.HomeX + w.DX * q, 1e-4) << at;
                    EXPECT_NEAR(piece.Y, w.HomeY + w.DY * q, 1e-4) << at;
                    EXPECT_FLOAT_EQ(piece.Z, 0) << at;
                    EXPECT_NEAR(piece.AngleX, e.X ? w.Sense * 180 * q : 3, 1e-4) << at;
                    EXPECT_NEAR(piece.AngleY, e.Y ? w.Sense * 180 * q : 4, 1e-4) << at;
                    EXPECT_NEAR(piece.AngleZ, e.Z ? w.Sense * 180 * q : 5, 1e-4) << at;
                    EXPECT_FLOAT_EQ(PoseWidth(piece), w.W) << at;
                    EXPECT_FLOAT_EQ(PoseHeight(piece), w.H) << at;
                    EXPECT_EQ(piece.TexRect, w.Tex) << at;
                    EXPECT_NEAR(piece.Alpha, alpha, 1e-6) << at;
                    EXPECT_EQ(piece.Visible, alpha > 0) << at;
                    // The piece plane draws what the pool says, with the
                    // photo's texture cut to its share.
                    const Tqz3DRect* drawn = PiecePlane(plane, i);
                    ASSERT_NE(drawn, nullptr) << at;
                    EXPECT_FLOAT_EQ(drawn->X, piece.X) << at;
                    EXPECT_FLOAT_EQ(drawn->Y, piece.Y) << at;
                    EXPECT_FLOAT_EQ(drawn->AngleY, piece.AngleY) << at;
                    EXPECT_FLOAT_EQ(drawn->GetWidth(), w.W) << at;
                    EXPECT_NEAR(drawn->GetAlpha(), alpha, 1e-6) << at;
                    EXPECT_EQ(drawn->Visible, alpha > 0) << at;
                    EXPECT_EQ(drawn->TexRect, w.Tex) << at;
                    ASSERT_FALSE(drawn->FrameRects.empty()) << at;
                    EXPECT_EQ(drawn->FrameRects[0], w.Tex) << at;
                    EXPECT_EQ(drawn->TextureId, 7u) << at;
                    EXPECT_TRUE(drawn->Textured) << at;
                }
                // Nothing beyond the routine's pieces shows.
                for (int i = e.Pieces; i < EffectPiecesPerPlane; ++i)
                    EXPECT_FALSE(pool.Pieces[static_cast<std::size_t>(i)].Visible) << where;
            }
        }
    }
}

TEST_F(MergingPlane, EndOfEachPhase)
{
    for (int id = 410; id <= 555; ++id) {
        const Expected e = ExpectedFor(id);
        // A show ends with the whole photo at rest, opaque, and no piece.
        PutPlaneAtRest(plane);
        plane.X = 2;
        Run(id, 0.4, false);
        ASSERT_EQ(Run(id, 1, false), TPicEffectResult::Done) << id;
        EXPECT_FLOAT_EQ(plane.X, 0) << id;
        EXPECT_FLOAT_EQ(plane.Y, 0) << id;
        EXPECT_FLOAT_EQ(plane.Z, 0) << id;
        EXPECT_FLOAT_EQ(plane.AngleX, 0) << id;
        EXPECT_FLOAT_EQ(plane.GetWidth(), 20) << id;
        EXPECT_EQ(plane.TexRect, plane.BaseTexRect) << id;
        EXPECT_FLOAT_EQ(plane.GetAlpha(), 1) << id;
        EXPECT_TRUE(plane.Visible) << id;
        EXPECT_EQ(Pool(plane).VisibleCount(), 0) << id;
        EXPECT_EQ(Pool(plane).Layout, 0) << id;
        for (int i = 0; i < e.Pieces; ++i) {
            EXPECT_FLOAT_EQ(Pool(plane).Pieces[static_cast<std::size_t>(i)].Alpha, 0) << id;
            EXPECT_FALSE(PiecePlane(plane, i)->Visible) << id;
        }
        // Past the end the show holds it.
        ASSERT_EQ(dispatcher.RunPicEffect(id, 5000, 7000, 6000, &plane, false), TPicEffectResult::Done);
        EXPECT_TRUE(plane.Visible) << id;
        EXPECT_EQ(Pool(plane).VisibleCount(), 0) << id;

        // A hide ends with nothing at all; the plane's opacity is left alone.
        PutPlaneAtRest(plane);
        Run(id, 0.5, true);
        Run(id, 1, true);
        EXPECT_FALSE(plane.Visible) << id;
        EXPECT_FLOAT_EQ(plane.GetAlpha(), 1) << id;
        EXPECT_EQ(Pool(plane).VisibleCount(), 0) << id;
        for (int i = 0; i < e.Pieces; ++i)
            EXPECT_FALSE(PiecePlane(plane, i)->Visible) << id;
    }
}

TEST_F(MergingPlane, HideRetracesTheShowBackwards)
{
    Tqz3DRect other(&scene);
    for (int id = 410; id <= 555; ++id) {
        const Expected e = ExpectedFor(id);
        for (const double p : {0.25, 0.5, 0.75}) {
            PutPlaneAtRest(plane);
            PutPlaneAtRest(other);
            Run(id, p, false, plane);
            Run(id, 1 - p, true, other);
            for (int i = 0; i < e.Pieces; ++i) {
                const TEffectPose& s = Pool(plane).Pieces[static_cast<std::size_t>(i)];
                const TEffectPose& h = Pool(other).Pieces[static_cast<std::size_t>(i)];
                const std::string at = "id " + std::to_string(id) + " p " + std::to_string(p) + " piece "
                                       + std::to_string(i);
                EXPECT_NEAR(s.X, h.X, 1e-4) << at;
                EXPECT_NEAR(s.Y, h.Y, 1e-4) << at;
                EXPECT_NEAR(s.AngleX, h.AngleX, 1e-4) << at;
                EXPECT_NEAR(s.AngleY, h.AngleY, 1e-4) << at;
                EXPECT_NEAR(s.AngleZ, h.AngleZ, 1e-4) << at;
                EXPECT_NEAR(s.Alpha, h.Alpha, 1e-6) << at;
                EXPECT_EQ(s.TexRect, h.TexRect) << at;
            }
        }
    }
}

TEST_F(MergingPlane, ExamplesOfTheEffects)
{
    // 424: diagonal quarters that fade, all angles kept at the plane's.
    plane.AngleZ = 12;
    Run(424, 0.5, false);
    const TEffectPiecePool& pool = Pool(plane);
    EXPECT_FLOAT_EQ(pool.Pieces[MergingTopLeft].X, -5 - 17.5f);
    EXPECT_FLOAT_EQ(pool.Pieces[MergingTopLeft].Y, 3.75f + 12.5f);
    EXPECT_FLOAT_EQ(pool.Pieces[MergingBottomRight].X, 5 + 17.5f);
    EXPECT_FLOAT_EQ(pool.Pieces[MergingBottomRight].Y, -3.75f - 12.5f);
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(pool.Pieces[static_cast<std::size_t>(i)].AngleX, 0);
        EXPECT_FLOAT_EQ(pool.Pieces[static_cast<std::size_t>(i)].AngleZ, 12);
        EXPECT_FLOAT_EQ(pool.Pieces[static_cast<std::size_t>(i)].Alpha, 0.5f);
    }

    // 417: halves turning in opposite senses about X, opaque.
    PutPlaneAtRest(plane);
    Run(417, 0.5, false);
    EXPECT_FLOAT_EQ(pool.Pieces[MergingUpperHalf].AngleX, -90);
    EXPECT_FLOAT_EQ(pool.Pieces[MergingLowerHalf].AngleX, 90);
    EXPECT_FLOAT_EQ(pool.Pieces[MergingUpperHalf].AngleY, 0);
    EXPECT_FLOAT_EQ(pool.Pieces[MergingUpperHalf].Alpha, 1);
    EXPECT_FLOAT_EQ(pool.Pieces[MergingUpperHalf].X, -35);
    EXPECT_FLOAT_EQ(pool.Pieces[MergingLowerHalf].X, 35);
    // The quarters of the effect before give way to the halves.
    EXPECT_EQ(pool.VisibleCount(), 2);
    EXPECT_FALSE(PiecePlane(plane, MergingTopRight)->Visible);
    EXPECT_FALSE(PiecePlane(plane, MergingBottomRight)->Visible);

    // 410: halves about X with fade; invisible on the first frame of a show.
    PutPlaneAtRest(plane);
    Run(410, 0, false);
    EXPECT_EQ(pool.VisibleCount(), 0);
    EXPECT_FLOAT_EQ(pool.Pieces[MergingUpperHalf].AngleX, -180);
    EXPECT_FALSE(plane.Visible);

    // 555: second pinwheel, exchanged turns about all axes, opaque: the
    // pieces are there at once, fully displaced.
    PutPlaneAtRest(plane);
    Run(555, 0, false);
    EXPECT_EQ(pool.VisibleCount(), 4);
    EXPECT_FLOAT_EQ(pool.Pieces[MergingTopLeft].X, -5);
    EXPECT_FLOAT_EQ(pool.Pieces[MergingTopLeft].Y, 3.75f + 25);
    EXPECT_FLOAT_EQ(pool.Pieces[MergingTopLeft].AngleZ, 180);
    EXPECT_FLOAT_EQ(pool.Pieces[MergingTopRight].X, 5 + 35);
    EXPECT_FLOAT_EQ(pool.Pieces[MergingTopRight].AngleX, -180);
    EXPECT_FLOAT_EQ(pool.Pieces[MergingBottomLeft].X, -5 - 35);

    // A hide without fade stays opaque until the photo and the pieces vanish
    // together.
    PutPlaneAtRest(plane);
    Run(555, 0.9, true);
    EXPECT_EQ(pool.VisibleCount(), 4);
    EXPECT_FLOAT_EQ(pool.Pieces[MergingTopLeft].Alpha, 1);
    Run(555, 1, true);
    EXPECT_EQ(pool.VisibleCount(), 0);
    EXPECT_FALSE(plane.Visible);

    // The halves ride on the plane's X; the quarters only on its edges.
    PutPlaneAtRest(plane);
    plane.X = 6;
    Run(417, 0.5, false);
    EXPECT_FLOAT_EQ(pool.Pieces[MergingUpperHalf].X, 6 - 35);
    EXPECT_FLOAT_EQ(pool.Pieces[MergingUpperHalf].Y, 3.75f);
    PutPlaneAtRest(plane);
    plane.X = 6;
    Run(468, 0.5, false);
    EXPECT_FLOAT_EQ(pool.Pieces[MergingTopLeft].X, -5 - 17.5f);
    EXPECT_FLOAT_EQ(pool.Pieces[MergingTopRight].Y, 3.75f + 12.5f);
}

TEST_F(MergingPlane, WindowOfNoLengthEndsAtOnce)
{
    plane.X = 3;
    EXPECT_EQ(dispatcher.RunPicEffect(440, 5000, 5000, 5000, &plane, false), TPicEffectResult::Done);
    EXPECT_TRUE(plane.Visible);
    EXPECT_FLOAT_EQ(plane.X, 0);
    EXPECT_FLOAT_EQ(plane.GetAlpha(), 1);
    EXPECT_EQ(Pool(plane).VisibleCount(), 0);
    EXPECT_EQ(dispatcher.RunPicEffect(440, 5000, 5000, 5000, &plane, true), TPicEffectResult::Done);
    EXPECT_FALSE(plane.Visible);
}

TEST_F(MergingPlane, LayoutIsKeptWhileItIsTheRoutinesOwn)
{
    TEffectPose pose = ReadPlanePose(plane);
    TEffectPiecePool pool;
    TPicEffectArgs args;
    args.Start = 0;
    args.Now = 100;
    args.End = 1000;
    EXPECT_TRUE(MergingEffectPose(TPicEffectRoutine::EffectFourWayMerge, args, pose, pool));
    args.Now = 200;
    EXPECT_FALSE(MergingEffectPose(TPicEffectRoutine::EffectFourWayMerge, args, pose, pool));
    // The three paths of one turning pattern share the layout.
    EXPECT_FALSE(MergingEffectPose(TPicEffectRoutine::EffectPinwheelMerge2, args, pose, pool));
    EXPECT_TRUE(MergingEffectPose(TPicEffectRoutine::EffectPinwheelMergeCross, args, pose, pool));
    EXPECT_EQ(pool.Layout, 80);
    // Other families are left alone.
    TEffectPose untouched = pose;
    untouched.X = 9;
    EXPECT_FALSE(MergingEffectPose(TPicEffectRoutine::EffectLeftRightMerge, args, untouched, pool));
    EXPECT_FLOAT_EQ(untouched.X, 9);
    EXPECT_EQ(pool.Layout, 80);
    TMergingEffectPlan plan;
    EXPECT_FALSE(MergingEffectPlan(TPicEffectRoutine::EffectFade, plan));
}

// --- Pieces: each display plane keeps its own ---

TEST_F(MergingPlane, EachDisplayPlaneKeepsItsOwnPieces)
{
    Tqz3DRect second(&scene);
    PutPlaneAtRest(second);
    second.TextureId = 8;
    second.FrameTextures.assign(1, 8);
    // The new photo comes in as quarters while the old one leaves as halves,
    // frame after frame.
    for (const double p : {0.1, 0.3, 0.6}) {
        Run(440, p, false, plane);
        Run(410, p, true, second);
    }
    const TEffectPlaneState& first = store->StateFor(&plane);
    const TEffectPlaneState& other = store->StateFor(&second);
    EXPECT_EQ(first.Pool.Layout, 80);
    EXPECT_EQ(other.Pool.Layout, 78);
    EXPECT_EQ(first.Pool.VisibleCount(), 4);
    EXPECT_EQ(other.Pool.VisibleCount(), 2);
    for (int i = 0; i < 4; ++i) {
        ASSERT_NE(first.PiecePlanes[static_cast<std::size_t>(i)], nullptr);
        EXPECT_EQ(first.PiecePlanes[static_cast<std::size_t>(i)]->TextureId, 7u);
        for (int j = 0; j < 2; ++j)
            EXPECT_NE(first.PiecePlanes[static_cast<std::size_t>(i)], other.PiecePlanes[static_cast<std::size_t>(j)]);
    }
    for (int j = 0; j < 2; ++j)
        EXPECT_EQ(other.PiecePlanes[static_cast<std::size_t>(j)]->TextureId, 8u);
    EXPECT_FLOAT_EQ(other.Pool.Pieces[MergingUpperHalf].X, -70 * 0.6f);

    // The old photo's end hides its own pieces only.
    Run(410, 1, true, second);
    EXPECT_EQ(other.Pool.VisibleCount(), 0);
    EXPECT_EQ(first.Pool.VisibleCount(), 4);
    EXPECT_EQ(first.Pool.Layout, 80);
    EXPECT_TRUE(first.PiecePlanes[0]->Visible);

    // A motion effect on the first plane puts its pieces away.
    Run(19, 0.5, true, plane);
    EXPECT_EQ(first.Pool.VisibleCount(), 0);
    EXPECT_FALSE(first.PiecePlanes[0]->Visible);
}

TEST_F(MergingPlane, PiecePlanesAreMadeOnceAndRemadeWhenGone)
{
    Run(424, 0.2, false);
    const std::size_t graphics = scene.Graphics().size();
    Tqz3DRect* kept = PiecePlane(plane, 1);
    Run(424, 0.4, false);
    Run(424, 1, false);
    Run(468, 0.5, true);
    EXPECT_EQ(scene.Graphics().size(), graphics);
    EXPECT_EQ(PiecePlane(plane, 1), kept);

    // A piece plane freed with its scene's graphics is made again, and laid
    // out anew, rather than written through a stale reference.
    scene.RemoveGraphic(PiecePlane(plane, 2));
    Run(468, 0.6, true);
    Tqz3DRect* remade = PiecePlane(plane, 2);
    ASSERT_NE(remade, nullptr);
    const std::vector<Tkd3DGraphic*>& list = scene.Graphics();
    EXPECT_NE(std::find(list.begin(), list.end(), remade), list.end());
    EXPECT_EQ(remade->TexRect, (TTexRect{MidU, 0.75f, 0.9375f, MidV}));
    EXPECT_TRUE(remade->Visible);
}

// --- Rendered frames ---

namespace {

using MergingRendered = EngineTest;

} // namespace

TEST_F(MergingRendered, QuartersComeTogetherIntoThePhoto)
{
    // The engine serves the ids itself.
    EXPECT_TRUE(engine.PicEffects.IsBuilt(TPicEffectRoutine::EffectFourWayMerge));
    ASSERT_TRUE(engine.PreparePic(SolidColorJpeg(80, 60, Bgr{0, 0, 255}))) << engine.ErrorText.toStdString();
    ASSERT_TRUE(engine.UploadPic()) << engine.ErrorText.toStdString();
    // 432: diagonal quarters, opaque, without a turn.
    ASSERT_TRUE(engine.ShowNextPic(432, 432, 1000, 2000, 3000, 4000, 1, 1000, 0, 1));
    // Half way (q = 0.5) the top-left quarter stands 17.5 units left and
    // 12.5 up of home: its centre at about pixel (23, 19); the middle of the
    // picture is empty.
    Bitmap frame = RenderAt(1500);
    EXPECT_TRUE(PixelNear(frame, 23, 19, Red, 10));
    EXPECT_TRUE(PixelNear(frame, 137, 101, Red, 10));
    EXPECT_TRUE(PixelNear(frame, 80, 60, Black, 10));
    // Once the show is over the whole photo stands in the middle again.
    frame = RenderAt(2500);
    EXPECT_TRUE(PixelNear(frame, 80, 60, Red, 10));
    EXPECT_TRUE(PixelNear(frame, 53, 60, Red, 10));
    EXPECT_TRUE(PixelNear(frame, 23, 19, Black, 10));
}
