// The shape and halves effects (ids 170..409) against a decoding of the id
// bands of their own: the display plane's shape and the halves' poses at the
// quarter points of a show and a hide, the end states, the examples of the
// effects, and the halves each display plane keeps apart from the other's.
#include "gl/EffectPose.h"
#include "tests/gl/EngineTestSupport.h"
#include "platform/JpegImage.h"
#include "gl/ShapeEffects.h"
#include "gl/qzSlideClass.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>

namespace {

// --- What each id should do, decoded here from the bands ---

constexpr float W = RestPlaneWidth;
constexpr float H = RestPlaneHeight;
constexpr TTexRect Rest = RestPlaneTex;

struct Flags {
    int Kind = 0;  // 0..14 in band order
    bool Fade = false;
    bool X = false, Y = false, Z = false;
};

Flags FlagsFor(int id)
{
    Flags f;
    f.Kind = (id - 170) / 16;
    const int position = (id - 170) % 16;
    f.Fade = position < 8;
    // Within each half of the run: none, X, Y, Z, XY, XZ, YZ, XYZ.
    static constexpr int Axes[8] = {0, 1, 2, 4, 3, 5, 6, 7};
    const int axes = Axes[position % 8];
    f.X = (axes & 1) != 0;
    f.Y = (axes & 2) != 0;
    f.Z = (axes & 4) != 0;
    return f;
}

// The plane's edges and texture rectangle of a shape kind (0..7) at
// displacement q, for a 20 x 15 photo.
struct Shape {
    float Left, Right, Bottom, Top;
    TTexRect Tex;
};

Shape ShapeFor(int kind, float q)
{
    const float s = 1 - q;
    Shape e{-W / 2, W / 2, -H / 2, H / 2, Rest};
    const float du = Rest.Right - Rest.Left;
    const float dv = Rest.Top - Rest.Bottom;
    switch (kind) {
    case 0:  // stretched across: the whole picture squeezed
        e.Left = -W * s / 2;
        e.Right = W * s / 2;
        break;
    case 1:
        e.Bottom = -H * s / 2;
        e.Top = H * s / 2;
        break;
    case 2:  // spread from the middle: the middle of the picture, unscaled
        e.Left = -W * s / 2;
        e.Right = W * s / 2;
        e.Tex.Left = Rest.Left + du * q / 2;
        e.Tex.Right = Rest.Right - du * q / 2;
        break;
    case 3:
        e.Bottom = -H * s / 2;
        e.Top = H * s / 2;
        e.Tex.Bottom = Rest.Bottom + dv * q / 2;
        e.Tex.Top = Rest.Top - dv * q / 2;
        break;
    case 4:  // wiped open from the left edge
        e.Right = -W / 2 + W * s;
        e.Tex.Right = Rest.Left + du * s;
        break;
    case 5:
        e.Left = W / 2 - W * s;
        e.Tex.Left = Rest.Right - du * s;
        break;
    case 6:  // from the top
        e.Bottom = H / 2 - H * s;
        e.Tex.Bottom = Rest.Top - dv * s;
        break;
    case 7:
        e.Top = -H / 2 + H * s;
        e.Tex.Top = Rest.Bottom + dv * s;
        break;
    default:
        break;
    }
    return e;
}

// Where the two halves of a halves kind (8..14) stand at displacement q.
struct Halves {
    float X1, Y1, X2, Y2;  // centres of the first and second half
    float Width, Height;   // of each half
    TTexRect Tex1, Tex2;
    bool Mirrored;
};

Halves HalvesFor(int kind, float q)
{
    const float midU = (Rest.Left + Rest.Right) / 2;
    const float midV = (Rest.Top + Rest.Bottom) / 2;
    const TTexRect leftTex{Rest.Left, Rest.Top, midU, Rest.Bottom};
    const TTexRect rightTex{midU, Rest.Top, Rest.Right, Rest.Bottom};
    const TTexRect topTex{Rest.Left, Rest.Top, Rest.Right, midV};
    const TTexRect bottomTex{Rest.Left, midV, Rest.Right, Rest.Bottom};
    // Left and right halves rest at x -5 and 5; top and bottom at y 3.75 and
    // -3.75.
    switch (kind) {
    case 8: return {-5 - 35 * q, 0, 5 + 35 * q, 0, W / 2, H, leftTex, rightTex, false};
    case 9: return {-5 - 35 * q, 0, 5 + 35 * q, 0, W / 2, H, leftTex, rightTex, true};
    case 10: return {-5, 50 * q, 5, -50 * q, W / 2, H, leftTex, rightTex, false};
    case 11: return {-5, -50 * q, 5, 50 * q, W / 2, H, leftTex, rightTex, true};
    case 12: return {0, 3.75f + 25 * q, 0, -3.75f - 25 * q, W, H / 2, topTex, bottomTex, false};
    case 13: return {0, 3.75f + 25 * q, 0, -3.75f - 25 * q, W, H / 2, topTex, bottomTex, true};
    default: return {70 * q, 3.75f, -70 * q, -3.75f, W, H / 2, topTex, bottomTex, false};
    }
}

constexpr std::array<double, 4> Progress{0, 0.25, 0.5, 1};

class ShapePlane : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterShapeEffects(dispatcher, store);
        PutPlaneAtRest(plane);
    }

    // Runs id at progress p of a 1000 ms window from 5000.
    TPicEffectResult Run(int id, double p, bool hide, Tqz3DRect& on)
    {
        const auto now = static_cast<std::uint32_t>(5000 + std::lround(p * 1000));
        return dispatcher.RunPicEffect(id, 5000, now, 6000, &on, hide);
    }
    TPicEffectResult Run(int id, double p, bool hide) { return Run(id, p, hide, plane); }

    TEffectPiecePool& Pool(Tqz3DRect& p) { return store->StateFor(&p).Pool; }

    Tkd3DScene scene;  // no target: holds planes, makes no textures
    Tqz3DRect plane{&scene};
    std::shared_ptr<TEffectPoseStore> store = std::make_shared<TEffectPoseStore>();
    TPicEffectDispatcher dispatcher;
};

std::string Where(int id, bool hide, double p)
{
    return "id " + std::to_string(id) + (hide ? " hide" : " show") + " p " + std::to_string(p);
}

void ExpectTex(const TTexRect& got, const TTexRect& want, const std::string& where)
{
    EXPECT_NEAR(got.Left, want.Left, 1e-5) << where;
    EXPECT_NEAR(got.Top, want.Top, 1e-5) << where;
    EXPECT_NEAR(got.Right, want.Right, 1e-5) << where;
    EXPECT_NEAR(got.Bottom, want.Bottom, 1e-5) << where;
}

void ExpectTurn(const TEffectPose& pose, const Flags& f, float angle, const std::string& where)
{
    EXPECT_NEAR(pose.AngleX, f.X ? angle : 0, 1e-4) << where;
    EXPECT_NEAR(pose.AngleY, f.Y ? angle : 0, 1e-4) << where;
    EXPECT_NEAR(pose.AngleZ, f.Z ? angle : 0, 1e-4) << where;
}

} // namespace

TEST_F(ShapePlane, EveryIdGivesItsPoseAtTheQuarterPoints)
{
    for (int id = 170; id <= 409; ++id) {
        const Flags f = FlagsFor(id);
        for (const bool hide : {false, true}) {
            for (const double p : Progress) {
                PutPlaneAtRest(plane);
                Pool(plane).Reset();
                const std::string where = Where(id, hide, p);
                ASSERT_EQ(Run(id, p, hide), TPicEffectResult::Done) << where;
                const float q = static_cast<float>(hide ? p : 1 - p);
                const float alpha = f.Fade ? static_cast<float>(hide ? 1 - p : p) : 1;
                const TEffectPose pose = ReadPlanePose(plane);
                if (f.Kind < 8) {
                    const Shape e = ShapeFor(f.Kind, q);
                    EXPECT_NEAR(plane.Corners[0].X, e.Left, 1e-4) << where;
                    EXPECT_NEAR(plane.Corners[3].X, e.Left, 1e-4) << where;
                    EXPECT_NEAR(plane.Corners[1].X, e.Right, 1e-4) << where;
                    EXPECT_NEAR(plane.Corners[2].X, e.Right, 1e-4) << where;
                    EXPECT_NEAR(plane.Corners[0].Y, e.Bottom, 1e-4) << where;
                    EXPECT_NEAR(plane.Corners[1].Y, e.Bottom, 1e-4) << where;
                    EXPECT_NEAR(plane.Corners[2].Y, e.Top, 1e-4) << where;
                    EXPECT_NEAR(plane.Corners[3].Y, e.Top, 1e-4) << where;
                    ExpectTex(plane.TexRect, e.Tex, where);
                    // Drawing takes frame 0's rectangle: it must agree.
                    ExpectTex(plane.FrameRects[0], e.Tex, where);
                    EXPECT_FLOAT_EQ(plane.X, 0) << where;
                    ExpectTurn(pose, f, -180 * q, where);
                    EXPECT_NEAR(plane.GetAlpha(), alpha, 1e-6) << where;
                    EXPECT_EQ(plane.Visible, alpha > 0) << where;
                    EXPECT_EQ(Pool(plane).VisibleCount(), 0) << where;
                    continue;
                }
                const TEffectPiecePool& pool = Pool(plane);
                if (p == 1) {
                    EXPECT_EQ(plane.Visible, !hide) << where;
                    if (!hide) {
                        EXPECT_FLOAT_EQ(plane.GetAlpha(), 1) << where;
                    }
                    EXPECT_EQ(pool.VisibleCount(), 0) << where;
                    EXPECT_FLOAT_EQ(pool.Pieces[0].Alpha, 0) << where;
                    EXPECT_FLOAT_EQ(pool.Pieces[1].Alpha, 0) << where;
                    EXPECT_EQ(pool.Layout, 0) << where;
                    continue;
                }
                EXPECT_FALSE(plane.Visible) << where;
                EXPECT_EQ(pool.Layout, 71 + f.Kind - 8) << where;
                const Halves e = HalvesFor(f.Kind, q);
                const TEffectPose& a = pool.Pieces[0];
                const TEffectPose& b = pool.Pieces[1];
                EXPECT_NEAR(a.X, e.X1, 1e-4) << where;
                EXPECT_NEAR(a.Y, e.Y1, 1e-4) << where;
                EXPECT_NEAR(b.X, e.X2, 1e-4) << where;
                EXPECT_NEAR(b.Y, e.Y2, 1e-4) << where;
                EXPECT_FLOAT_EQ(a.Z, 0) << where;
                EXPECT_FLOAT_EQ(b.Z, 0) << where;
                for (const TEffectPose* half : {&a, &b}) {
                    EXPECT_NEAR(PoseWidth(*half), e.Width, 1e-4) << where;
                    EXPECT_NEAR(PoseHeight(*half), e.Height, 1e-4) << where;
                    EXPECT_NEAR(half->Alpha, alpha, 1e-6) << where;
                    EXPECT_EQ(half->Visible, alpha > 0) << where;
                }
                ExpectTex(a.TexRect, e.Tex1, where);
                ExpectTex(b.TexRect, e.Tex2, where);
                ExpectTurn(a, f, -180 * q, where);
                ExpectTurn(b, f, (e.Mirrored ? 180 : -180) * q, where);
                EXPECT_EQ(pool.VisibleCount(), alpha > 0 ? 2 : 0) << where;
            }
        }
    }
}

TEST_F(ShapePlane, ShowEndsAtRestOpaqueWithNoPieceShowing)
{
    for (int id = 170; id <= 409; ++id) {
        PutPlaneAtRest(plane);
        Pool(plane).Reset();
        Run(id, 0.3, false);
        // Past the end the show holds its end state.
        ASSERT_EQ(dispatcher.RunPicEffect(id, 5000, 7000, 6000, &plane, false), TPicEffectResult::Done);
        EXPECT_FLOAT_EQ(plane.X, 0) << id;
        EXPECT_FLOAT_EQ(plane.Y, 0) << id;
        EXPECT_FLOAT_EQ(plane.Z, 0) << id;
        EXPECT_FLOAT_EQ(plane.AngleX, 0) << id;
        EXPECT_FLOAT_EQ(plane.AngleY, 0) << id;
        EXPECT_FLOAT_EQ(plane.AngleZ, 0) << id;
        EXPECT_FLOAT_EQ(plane.Corners[0].X, -W / 2) << id;
        EXPECT_FLOAT_EQ(plane.Corners[2].X, W / 2) << id;
        EXPECT_FLOAT_EQ(plane.Corners[0].Y, -H / 2) << id;
        EXPECT_FLOAT_EQ(plane.Corners[2].Y, H / 2) << id;
        EXPECT_FLOAT_EQ(plane.GetWidth(), W) << id;
        EXPECT_FLOAT_EQ(plane.GetHeight(), H) << id;
        EXPECT_EQ(plane.TexRect, Rest) << id;
        EXPECT_FLOAT_EQ(plane.GetAlpha(), 1) << id;
        EXPECT_TRUE(plane.Visible) << id;
        EXPECT_EQ(Pool(plane).VisibleCount(), 0) << id;
    }
}

TEST_F(ShapePlane, HideRetracesTheShowBackwards)
{
    Tqz3DRect other(&scene);
    for (int id = 170; id <= 409; ++id) {
        const Flags f = FlagsFor(id);
        for (const double p : Progress) {
            // The halves' end frames are an end state, not a pose on the path.
            if (f.Kind >= 8 && (p == 0 || p == 1))
                continue;
            PutPlaneAtRest(plane);
            PutPlaneAtRest(other);
            Run(id, p, false, plane);
            Run(id, 1 - p, true, other);
            const std::string where = Where(id, false, p);
            for (std::size_t i = 0; i < 4; ++i) {
                EXPECT_FLOAT_EQ(plane.Corners[i].X, other.Corners[i].X) << where;
                EXPECT_FLOAT_EQ(plane.Corners[i].Y, other.Corners[i].Y) << where;
            }
            EXPECT_EQ(plane.TexRect, other.TexRect) << where;
            EXPECT_FLOAT_EQ(plane.AngleX, other.AngleX) << where;
            EXPECT_FLOAT_EQ(plane.AngleY, other.AngleY) << where;
            EXPECT_FLOAT_EQ(plane.AngleZ, other.AngleZ) << where;
            EXPECT_NEAR(plane.GetAlpha(), other.GetAlpha(), 1e-6) << where;
            EXPECT_EQ(plane.Visible, other.Visible) << where;
            if (f.Kind >= 8) {
                for (std::size_t i = 0; i < 2; ++i) {
                    const TEffectPose& s = Pool(plane).Pieces[i];
                    const TEffectPose& h = Pool(other).Pieces[i];
                    EXPECT_FLOAT_EQ(s.X, h.X) << where;
                    EXPECT_FLOAT_EQ(s.Y, h.Y) << where;
                    EXPECT_FLOAT_EQ(s.AngleX, h.AngleX) << where;
                    EXPECT_FLOAT_EQ(s.AngleY, h.AngleY) << where;
                    EXPECT_FLOAT_EQ(s.AngleZ, h.AngleZ) << where;
                    EXPECT_NEAR(s.Alpha, h.Alpha, 1e-6) << where;
                    EXPECT_EQ(s.TexRect, h.TexRect) << where;
                }
            }
        }
    }
}

TEST_F(ShapePlane, ExamplesOfTheEffects)
{
    // Stretched across without fade: nothing wide but opaque at the start,
    // the whole photo at half width half way.
    Run(178, 0, false);
    EXPECT_FLOAT_EQ(plane.GetWidth(), 0);
    EXPECT_FLOAT_EQ(plane.GetAlpha(), 1);
    EXPECT_TRUE(plane.Visible);
    Run(178, 0.5, false);
    EXPECT_FLOAT_EQ(plane.GetWidth(), W / 2);
    EXPECT_FLOAT_EQ(plane.GetHeight(), H);
    EXPECT_EQ(plane.TexRect, Rest);
    // Its hide ends collapsed, still opaque.
    Run(178, 1, true);
    EXPECT_FLOAT_EQ(plane.GetWidth(), 0);
    EXPECT_FLOAT_EQ(plane.GetAlpha(), 1);

    // Spread half way: half the width showing the middle half, unscaled.
    PutPlaneAtRest(plane);
    Run(202, 0.5, false);
    EXPECT_FLOAT_EQ(plane.GetWidth(), W / 2);
    EXPECT_FLOAT_EQ(plane.TexRect.Left, Rest.Left + (Rest.Right - Rest.Left) / 4);
    EXPECT_FLOAT_EQ(plane.TexRect.Right, Rest.Left + 3 * (Rest.Right - Rest.Left) / 4);
    EXPECT_FLOAT_EQ(plane.GetAlpha(), 0.5f);

    // Wiped half open from the left: the left half of the photo in its place.
    PutPlaneAtRest(plane);
    Run(234, 0.5, false);
    EXPECT_FLOAT_EQ(plane.Corners[0].X, -W / 2);
    EXPECT_FLOAT_EQ(plane.Corners[1].X, 0);
    EXPECT_FLOAT_EQ(plane.TexRect.Right, Rest.Left + (Rest.Right - Rest.Left) / 2);
    EXPECT_FLOAT_EQ(plane.TexRect.Left, Rest.Left);

    // Stretched with fade and a turn about X only: the other angles stay.
    PutPlaneAtRest(plane);
    plane.AngleZ = 5;
    Run(171, 0.5, false);
    EXPECT_FLOAT_EQ(plane.AngleX, -90);
    EXPECT_FLOAT_EQ(plane.AngleY, 0);
    EXPECT_FLOAT_EQ(plane.AngleZ, 5);

    // The halves of 298 come in from 35 units beside their places, unseen
    // on the first frame; at the end the whole plane is back.
    PutPlaneAtRest(plane);
    Run(298, 0, false);
    const TEffectPiecePool& pool = Pool(plane);
    EXPECT_FALSE(plane.Visible);
    EXPECT_FLOAT_EQ(pool.Pieces[0].X, -5 - 35);
    EXPECT_FLOAT_EQ(pool.Pieces[1].X, 5 + 35);
    EXPECT_FLOAT_EQ(pool.Pieces[0].Alpha, 0);
    EXPECT_FLOAT_EQ(pool.Pieces[1].Alpha, 0);
    EXPECT_EQ(pool.VisibleCount(), 0);
    plane.X = 3;  // wherever it stood, it ends at the centre
    Run(298, 1, false);
    EXPECT_TRUE(plane.Visible);
    EXPECT_FLOAT_EQ(plane.GetAlpha(), 1);
    EXPECT_FLOAT_EQ(plane.X, 0);
    EXPECT_EQ(pool.VisibleCount(), 0);

    // Mirrored halves turn in opposite senses; the plain ones together.
    PutPlaneAtRest(plane);
    Run(316, 0, false);
    EXPECT_FLOAT_EQ(pool.Pieces[0].AngleY, -180);
    EXPECT_FLOAT_EQ(pool.Pieces[1].AngleY, 180);
    Run(316, 0.5, false);
    EXPECT_FLOAT_EQ(pool.Pieces[0].AngleY, -90);
    EXPECT_FLOAT_EQ(pool.Pieces[1].AngleY, 90);
    PutPlaneAtRest(plane);
    Run(300, 0, false);
    EXPECT_FLOAT_EQ(pool.Pieces[0].AngleY, -180);
    EXPECT_FLOAT_EQ(pool.Pieces[1].AngleY, -180);

    // A halves hide ends with nothing showing.
    PutPlaneAtRest(plane);
    Run(362, 0.5, true);
    EXPECT_EQ(pool.VisibleCount(), 2);
    Run(362, 1, true);
    EXPECT_FALSE(plane.Visible);
    EXPECT_EQ(pool.VisibleCount(), 0);
}

TEST_F(ShapePlane, HalvesOfANewPhotoAreCutFromIt)
{
    // A hide cut short leaves the halves laid out for the old photo.
    Run(298, 0.5, true);
    ASSERT_EQ(Pool(plane).Layout, 71);
    const TTexRect other{0, 0.5f, 0.5f, 0};
    PutPlaneAtRest(plane);
    plane.BaseTexRect = other;
    plane.TexRect = other;
    plane.FrameRects.assign(1, other);
    plane.SetWidth(8);
    Run(298, 0.5, false);
    EXPECT_FLOAT_EQ(Pool(plane).Pieces[0].TexRect.Right, 0.25f);
    EXPECT_FLOAT_EQ(Pool(plane).Pieces[1].TexRect.Left, 0.25f);
    EXPECT_FLOAT_EQ(PoseWidth(Pool(plane).Pieces[0]), 4);
    EXPECT_FLOAT_EQ(Pool(plane).Pieces[1].X, 2 + 17.5f);
}

TEST_F(ShapePlane, TwoPlanesKeepTheirOwnHalves)
{
    Tqz3DRect second(&scene);
    PutPlaneAtRest(second);
    Tqz3DRect firstLeft(&scene), firstRight(&scene), secondTop(&scene), secondBottom(&scene);
    for (Tqz3DRect* piece : {&firstLeft, &firstRight, &secondTop, &secondBottom})
        piece->Key = EffectPieceKey;
    store->StateFor(&plane).PiecePlanes[0] = &firstLeft;
    store->StateFor(&plane).PiecePlanes[1] = &firstRight;
    store->StateFor(&second).PiecePlanes[0] = &secondTop;
    store->StateFor(&second).PiecePlanes[1] = &secondBottom;

    // Both photos run different halves effects in the same frames.
    for (const double p : {0.25, 0.5, 0.75}) {
        Run(298, p, false, plane);   // left and right halves
        Run(362, p, true, second);   // top and bottom halves
        const float qShow = static_cast<float>(1 - p);
        const float qHide = static_cast<float>(p);
        EXPECT_EQ(Pool(plane).Layout, 71) << p;
        EXPECT_EQ(Pool(second).Layout, 75) << p;
        EXPECT_FLOAT_EQ(firstLeft.X, -5 - 35 * qShow) << p;
        EXPECT_FLOAT_EQ(firstRight.X, 5 + 35 * qShow) << p;
        EXPECT_FLOAT_EQ(firstLeft.GetWidth(), W / 2) << p;
        EXPECT_FLOAT_EQ(secondTop.Y, 3.75f + 25 * qHide) << p;
        EXPECT_FLOAT_EQ(secondBottom.Y, -3.75f - 25 * qHide) << p;
        EXPECT_FLOAT_EQ(secondTop.GetHeight(), H / 2) << p;
        EXPECT_FLOAT_EQ(secondTop.GetWidth(), W) << p;
        EXPECT_TRUE(firstLeft.Visible && firstRight.Visible && secondTop.Visible && secondBottom.Visible) << p;
    }
    // The first photo's show ends; the second's halves keep going.
    Run(298, 1, false, plane);
    EXPECT_FALSE(firstLeft.Visible);
    EXPECT_FALSE(firstRight.Visible);
    EXPECT_TRUE(secondTop.Visible);
    EXPECT_EQ(Pool(second).Layout, 75);
    // A shape effect on the first photo leaves the second's halves alone.
    Run(170, 0.5, true, plane);
    EXPECT_TRUE(secondBottom.Visible);
    EXPECT_FLOAT_EQ(secondBottom.Y, -3.75f - 25 * 0.75f);
}

TEST_F(ShapePlane, OtherIdsAreNotTouched)
{
    for (const int id : {169, 410}) {
        PutPlaneAtRest(plane);
        plane.X = 4;
        EXPECT_EQ(Run(id, 0.5, false), TPicEffectResult::NotBuilt) << id;
        EXPECT_FLOAT_EQ(plane.X, 4) << id;
        EXPECT_FLOAT_EQ(plane.GetWidth(), W) << id;
    }
    TEffectPose pose = ReadPlanePose(plane);
    TPicEffectArgs args;
    args.End = 1000;
    ShapeEffectPose(TPicEffectRoutine::EffectHorzMerge, args, RestPlanePose(plane), pose);
    EXPECT_FLOAT_EQ(PoseWidth(pose), W);
    TEffectPiecePool pool;
    EXPECT_FALSE(HalvesEffectPose(TPicEffectRoutine::EffectStretchH, args, pose, pool));
    EXPECT_EQ(pool.Layout, 0);
}

// --- In the engine: the halves drawn by its piece planes ---

namespace {

using ShapeEngine = EngineTest;

} // namespace

TEST_F(ShapeEngine, EachDisplayPlaneDrawsItsHalvesOnItsOwnPieces)
{
    Tqz3DRect* first = engine.PhotoSlots[0];
    Tqz3DRect* second = engine.PhotoSlots[1];
    ASSERT_TRUE(first && second);
    PutPlaneAtRest(*first);
    PutPlaneAtRest(*second);
    first->TextureId = 11;
    second->TextureId = 12;

    ASSERT_EQ(engine.RunPicEffect(298, 0, 500, 1000, first, false), TPicEffectResult::Done);
    ASSERT_EQ(engine.RunPicEffect(394, 0, 500, 1000, second, false), TPicEffectResult::Done);
    // Each display plane has its own range of piece slots.
    constexpr std::size_t second0 = EffectPartsPerSlot;
    for (const std::size_t i : {std::size_t{0}, std::size_t{1}, second0, second0 + 1})
        ASSERT_NE(engine.EffectParts[i], nullptr) << i;
    EXPECT_EQ(engine.EffectParts[2], nullptr);
    EXPECT_EQ(engine.EffectParts[second0 + 2], nullptr);
    EXPECT_FALSE(first->Visible);
    EXPECT_FALSE(second->Visible);
    // Left and right halves of the first photo, top and bottom of the second.
    EXPECT_EQ(engine.EffectParts[0]->TextureId, 11u);
    EXPECT_EQ(engine.EffectParts[1]->TextureId, 11u);
    EXPECT_EQ(engine.EffectParts[second0]->TextureId, 12u);
    EXPECT_FLOAT_EQ(engine.EffectParts[0]->X, -5 - 17.5f);
    EXPECT_FLOAT_EQ(engine.EffectParts[1]->X, 5 + 17.5f);
    EXPECT_FLOAT_EQ(engine.EffectParts[second0]->X, 35);
    EXPECT_FLOAT_EQ(engine.EffectParts[second0 + 1]->X, -35);
    EXPECT_FLOAT_EQ(engine.EffectParts[second0]->Y, 3.75f);
    EXPECT_FLOAT_EQ(engine.EffectParts[0]->FrameRects[0].Right, Rest.Right / 2);
    EXPECT_FLOAT_EQ(engine.EffectParts[0]->GetAlpha(), 0.5f);
    for (const std::size_t i : {std::size_t{0}, std::size_t{1}, second0, second0 + 1})
        EXPECT_TRUE(engine.EffectParts[i]->Visible) << i;

    // The same pieces serve the next frames; the end hides them.
    Tqz3DRect* kept = engine.EffectParts[0];
    engine.RunPicEffect(298, 0, 1000, 1000, first, false);
    EXPECT_EQ(engine.EffectParts[0], kept);
    EXPECT_FALSE(engine.EffectParts[0]->Visible);
    EXPECT_FALSE(engine.EffectParts[1]->Visible);
    EXPECT_TRUE(engine.EffectParts[second0]->Visible);
    EXPECT_TRUE(first->Visible);
    engine.RenderFrame();
}

TEST_F(ShapeEngine, PieceEffectsOfTheTwoSlotsNeverShareTheirPieces)
{
    Tqz3DRect* first = engine.PhotoSlots[0];
    Tqz3DRect* second = engine.PhotoSlots[1];
    ASSERT_TRUE(first && second);
    PutPlaneAtRest(*first);
    PutPlaneAtRest(*second);
    first->TextureId = 11;
    second->TextureId = 12;

    // Quarters on the first photo and halves on the second, in the same
    // frames: four pieces of one and two of the other, none shared.
    ASSERT_EQ(engine.RunPicEffect(424, 0, 500, 1000, first, false), TPicEffectResult::Done);
    ASSERT_EQ(engine.RunPicEffect(298, 0, 500, 1000, second, true), TPicEffectResult::Done);
    ASSERT_EQ(engine.RunPicEffect(424, 0, 600, 1000, first, false), TPicEffectResult::Done);
    std::vector<Tqz3DRect*> quarters, halves;
    for (std::size_t i = 0; i < EffectPartCount; ++i) {
        Tqz3DRect* piece = engine.EffectParts[i];
        if (piece && piece->Visible)
            (piece->TextureId == 11 ? quarters : halves).push_back(piece);
    }
    EXPECT_EQ(quarters.size(), 4u);
    ASSERT_EQ(halves.size(), 2u);
    for (Tqz3DRect* half : halves)
        EXPECT_EQ(half->TextureId, 12u);

    // The second photo's show is over and it holds: only its own pieces give
    // way to it.
    second->ShowEffect = 298;
    second->ShowStart = 0;
    second->ShowEnd = 1000;
    second->HideStart = 5000;
    second->HideEnd = 6000;
    clock.Freeze(2000);
    engine.UpdatePicEffect(second);
    EXPECT_TRUE(second->Visible);
    for (Tqz3DRect* half : halves)
        EXPECT_FALSE(half->Visible);
    for (Tqz3DRect* quarter : quarters)
        EXPECT_TRUE(quarter->Visible);
    engine.RenderFrame();
}

TEST_F(ShapeEngine, PiecesAreMadeAgainAfterTheEngineIsBoundAgain)
{
    PutPlaneAtRest(*engine.PhotoSlots[0]);
    ASSERT_EQ(engine.RunPicEffect(298, 0, 500, 1000, engine.PhotoSlots[0], false), TPicEffectResult::Done);
    ASSERT_NE(engine.EffectParts[0], nullptr);
    ASSERT_TRUE(engine.FreeRender());
    EXPECT_EQ(engine.EffectPoses->PlaneCount(), 0);
    ASSERT_TRUE(engine.InitRender(target)) << engine.ErrorText.toStdString();
    EXPECT_EQ(engine.EffectParts[0], nullptr);

    Tqz3DRect* plane = engine.PhotoSlots[0];
    PutPlaneAtRest(*plane);
    plane->TextureId = 21;
    ASSERT_EQ(engine.RunPicEffect(298, 0, 500, 1000, plane, false), TPicEffectResult::Done);
    ASSERT_NE(engine.EffectParts[0], nullptr);
    EXPECT_EQ(engine.EffectParts[0]->TextureId, 21u);
    EXPECT_TRUE(engine.EffectParts[0]->Visible);
    EXPECT_EQ(engine.EffectParts[0]->Scene, engine.PhotoLayer.get());
    engine.RenderFrame();
}

// --- Rendered frames ---

namespace {

} // namespace

class ShapeRendered : public EngineTest {
protected:
    void ShowRed(int effect) { EngineTest::ShowRed(effect, effect); }
};

TEST_F(ShapeRendered, WipeShowsTheLeftHalfHalfWay)
{
    // The 80 x 60 photo fills the 60 x 45 pixel photo area, x 50..110 at rest.
    ShowRed(242);  // wiped open from the left, opaque
    Bitmap frame = RenderAt(1500);
    EXPECT_TRUE(PixelNear(frame, 55, 60, Red, 10));
    EXPECT_TRUE(PixelNear(frame, 75, 60, Red, 10));
    EXPECT_TRUE(PixelNear(frame, 85, 60, Black, 10));
    EXPECT_TRUE(PixelNear(frame, 105, 60, Black, 10));
    frame = RenderAt(2500);
    EXPECT_TRUE(PixelNear(frame, 105, 60, Red, 10));
}

TEST_F(ShapeRendered, HalvesSlideTogether)
{
    ShowRed(306);  // left and right halves from 35 units beside, opaque
    // Half way each half stands 17.5 units (42 pixels) out of its place.
    Bitmap frame = RenderAt(1500);
    EXPECT_TRUE(PixelNear(frame, 80, 60, Black, 10));
    EXPECT_TRUE(PixelNear(frame, 65 - 42, 60, Red, 10));
    EXPECT_TRUE(PixelNear(frame, 95 + 42, 60, Red, 10));
    // Together again: the whole photo, drawn by the display plane.
    frame = RenderAt(2500);
    EXPECT_TRUE(PixelNear(frame, 80, 60, Red, 10));
    EXPECT_TRUE(PixelNear(frame, 55, 60, Red, 10));
    EXPECT_TRUE(PixelNear(frame, 30, 60, Black, 10));
}
