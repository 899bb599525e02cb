#include "gl/MergingEffects.h"

#include <algorithm>
#include <array>

namespace {

constexpr int FirstMerging = static_cast<int>(TPicEffectRoutine::EffectHalvesMerge);
constexpr int LastMerging = static_cast<int>(TPicEffectRoutine::EffectPinwheelMerge2Cross2);

// Layout markers: one for the halves, one per turning pattern of the
// quarters (the three paths lay their quarters out alike).
constexpr int HalvesLayout = 78;
constexpr int SameSenseLayout = 79;
constexpr int CrosswiseLayout = 80;
constexpr int ExchangedLayout = 81;

// How far the halves slide sideways, scene units.
constexpr float HalvesSlide = 70;

struct Offset {
    float X, Y;
};

// Where each quarter is farthest from home, in pool order: top-left,
// bottom-left, top-right, bottom-right.
constexpr std::array<Offset, 4> DiagonalPath{{{-35, 25}, {-35, -25}, {35, 25}, {35, -25}}};
constexpr std::array<Offset, 4> PinwheelPath{{{-35, 0}, {0, -25}, {0, 25}, {35, 0}}};
constexpr std::array<Offset, 4> Pinwheel2Path{{{0, 25}, {-35, 0}, {35, 0}, {0, -25}}};

const std::array<Offset, 4>& PathOf(TMergingMotion motion)
{
    switch (motion) {
    case TMergingMotion::Pinwheel:
        return PinwheelPath;
    case TMergingMotion::Pinwheel2:
        return Pinwheel2Path;
    default:
        return DiagonalPath;
    }
}

// The sense of each piece's turn, in pool order.
float TurnSense(TMergingTurn turn, int piece)
{
    switch (turn) {
    case TMergingTurn::Mirrored:
        return piece == MergingUpperHalf ? -1.0f : 1.0f;
    case TMergingTurn::SameSense:
        return -1;
    case TMergingTurn::Crosswise:
        return (piece == MergingTopLeft || piece == MergingBottomRight) ? -1.0f : 1.0f;
    case TMergingTurn::CrosswiseExchanged:
        return (piece == MergingTopRight || piece == MergingBottomLeft) ? -1.0f : 1.0f;
    }
    return -1;
}

struct Edges {
    float Left, Right, Bottom, Top;
};

// The plane's edges in its own coordinates, without its position.
Edges EdgesOf(const TEffectPose& pose)
{
    Edges e{pose.Corners[0].X, pose.Corners[0].X, pose.Corners[0].Y, pose.Corners[0].Y};
    for (const TVec3& c : pose.Corners) {
        e.Left = std::min(e.Left, c.X);
        e.Right = std::max(e.Right, c.X);
        e.Bottom = std::min(e.Bottom, c.Y);
        e.Top = std::max(e.Top, c.Y);
    }
    return e;
}

// Lays the pieces out for the plane: size, share of the texture, depth and
// angles of the plane; the halves also get the height they keep.
void LayOut(const TMergingEffectPlan& plan, const TEffectPose& plane, TEffectPiecePool& pool)
{
    // Pieces of an earlier arrangement that this one does not use (quarters
    // before halves) must not stay behind on the screen.
    pool.HideAll();
    pool.Layout = plan.Layout;
    pool.Count = plan.Pieces;
    const float w = PoseWidth(plane);
    const float h = PoseHeight(plane);
    const Edges edges = EdgesOf(plane);
    const TTexRect& tex = plane.TexRect;
    const float midU = tex.Left + (tex.Right - tex.Left) / 2;
    const float midV = tex.Bottom + (tex.Top - tex.Bottom) / 2;
    for (int i = 0; i < plan.Pieces; ++i) {
        TEffectPose& piece = pool.Pieces[static_cast<std::size_t>(i)];
        piece = TEffectPose{};
        piece.Z = plane.Z;
        piece.AngleX = plane.AngleX;
        piece.AngleY = plane.AngleY;
        piece.AngleZ = plane.AngleZ;
        if (plan.Pieces == 2) {
            SetPoseSize(piece, w, h / 2);
            const bool upper = i == MergingUpperHalf;
            piece.TexRect = upper ? TTexRect{tex.Left, tex.Top, tex.Right, midV}
                                  : TTexRect{tex.Left, midV, tex.Right, tex.Bottom};
            piece.Y = upper ? edges.Top - h / 4 : edges.Bottom + h / 4;
        } else {
            SetPoseSize(piece, w / 2, h / 2);
            switch (i) {
            case MergingTopLeft:
                piece.TexRect = {tex.Left, tex.Top, midU, midV};
                break;
            case MergingBottomLeft:
                piece.TexRect = {tex.Left, midV, midU, tex.Bottom};
                break;
            case MergingTopRight:
                piece.TexRect = {midU, tex.Top, tex.Right, midV};
                break;
            default:
                piece.TexRect = {midU, midV, tex.Right, tex.Bottom};
                break;
            }
        }
        SetPoseAlpha(piece, 1);
    }
}

bool IsMerging(TPicEffectRoutine routine)
{
    const int index = static_cast<int>(routine);
    return index >= FirstMerging && index <= LastMerging;
}

} // namespace

bool MergingEffectPlan(TPicEffectRoutine routine, TMergingEffectPlan& plan)
{
    if (!IsMerging(routine))
        return false;
    using R = TPicEffectRoutine;
    TMergingEffectPlan p;
    p.Pieces = 4;
    switch (routine) {
    case R::EffectHalvesMerge:
        p.Pieces = 2;
        p.Motion = TMergingMotion::Halves;
        p.Turn = TMergingTurn::Mirrored;
        break;
    case R::EffectFourWayMerge:
    case R::EffectFourWayMergeCross:
    case R::EffectFourWayMergeCross2:
        p.Motion = TMergingMotion::Diagonal;
        break;
    case R::EffectPinwheelMerge:
    case R::EffectPinwheelMergeCross:
    case R::EffectPinwheelMergeCross2:
        p.Motion = TMergingMotion::Pinwheel;
        break;
    default:
        p.Motion = TMergingMotion::Pinwheel2;
        break;
    }
    if (p.Pieces == 4) {
        // Each path comes in the three turning patterns, in this order.
        const int pattern = (static_cast<int>(routine) - FirstMerging - 1) % 3;
        p.Turn = pattern == 0 ? TMergingTurn::SameSense
                              : (pattern == 1 ? TMergingTurn::Crosswise : TMergingTurn::CrosswiseExchanged);
    }
    switch (p.Turn) {
    case TMergingTurn::Mirrored:
        p.Layout = HalvesLayout;
        break;
    case TMergingTurn::SameSense:
        p.Layout = SameSenseLayout;
        break;
    case TMergingTurn::Crosswise:
        p.Layout = CrosswiseLayout;
        break;
    case TMergingTurn::CrosswiseExchanged:
        p.Layout = ExchangedLayout;
        break;
    }
    plan = p;
    return true;
}

bool MergingEffectPose(TPicEffectRoutine routine, const TPicEffectArgs& args, TEffectPose& plane,
                       TEffectPiecePool& pool)
{
    TMergingEffectPlan plan;
    if (!MergingEffectPlan(routine, plan))
        return false;
    const TPicEffectStep step = PicEffectStep(args.Start, args.Now, args.End, args.Hide, args.Fade);

    if (step.P >= 1) {
        // The whole photo again after a show, nothing after a hide; the
        // pieces give way and the layout is forgotten.
        plane.X = plane.Y = plane.Z = 0;
        if (args.Hide) {
            plane.Visible = false;
        } else {
            SetPoseAlpha(plane, 1);
            plane.Visible = true;
        }
        for (int i = 0; i < plan.Pieces; ++i)
            SetPoseAlpha(pool.Pieces[static_cast<std::size_t>(i)], 0);
        pool.HideAll();
        pool.Layout = 0;
        return false;
    }

    // The pieces stand in for the photo on every frame of the effect.
    plane.Visible = false;
    const bool laidOut = pool.Layout != plan.Layout;
    if (laidOut)
        LayOut(plan, plane, pool);

    const double q = step.Q;
    const Edges edges = EdgesOf(plane);
    const std::array<Offset, 4>& path = PathOf(plan.Motion);
    const float angle = static_cast<float>(180.0 * q);
    for (int i = 0; i < plan.Pieces; ++i) {
        TEffectPose& piece = pool.Pieces[static_cast<std::size_t>(i)];
        if (plan.Pieces == 2) {
            const float slide = static_cast<float>(HalvesSlide * q);
            piece.X = i == MergingUpperHalf ? plane.X - slide : plane.X + slide;
        } else {
            // Home is the quarter's place in the whole photo, from the
            // plane's edges alone.
            const float w = PoseWidth(piece);
            const float h = PoseHeight(piece);
            const bool left = i == MergingTopLeft || i == MergingBottomLeft;
            const bool top = i == MergingTopLeft || i == MergingTopRight;
            const float homeX = left ? edges.Left + w / 2 : edges.Right - w / 2;
            const float homeY = top ? edges.Top - h / 2 : edges.Bottom + h / 2;
            const Offset& d = path[static_cast<std::size_t>(i)];
            piece.X = static_cast<float>(homeX + d.X * q);
            piece.Y = static_cast<float>(homeY + d.Y * q);
        }
        SetPoseAlpha(piece, step.Alpha);
        // Axes that do not turn keep the plane's angle on every frame, also
        // when an effect of the same layout ran on the pieces before without
        // reaching its end (a show cut short by its hide).
        const float turned = TurnSense(plan.Turn, i) * angle;
        piece.AngleX = args.RotateX ? turned : plane.AngleX;
        piece.AngleY = args.RotateY ? turned : plane.AngleY;
        piece.AngleZ = args.RotateZ ? turned : plane.AngleZ;
    }
    return laidOut;
}

void RegisterMergingEffects(TPicEffectDispatcher& dispatcher, std::shared_ptr<TEffectPoseStore> store)
{
    if (!store)
        store = std::make_shared<TEffectPoseStore>();
    for (int index = FirstMerging; index <= LastMerging; ++index) {
        const auto routine = static_cast<TPicEffectRoutine>(index);
        TMergingEffectPlan plan;
        MergingEffectPlan(routine, plan);
        dispatcher.Register(routine, [routine, plan, store](const TPicEffectArgs& args) {
            if (!args.Plane)
                return;
            Tqz3DRect& plane = *args.Plane;
            TEffectPlaneState& state = store->StateFor(&plane);
            // Piece planes that are new, or made again after they went,
            // get the pieces laid out anew.
            if (store->TakePiecePlanes(plane, state, plan.Pieces, true))
                state.Pool.Layout = 0;

            TEffectPose pose = ReadPlanePose(plane);
            if (MergingEffectPose(routine, args, pose, state.Pool)) {
                for (int i = 0; i < plan.Pieces; ++i) {
                    const std::size_t index = static_cast<std::size_t>(i);
                    if (Tqz3DRect* piece = state.PiecePlanes[index])
                        DressPiecePlane(*piece, plane, state.Pool.Pieces[index].TexRect);
                }
            }
            ApplyPlanePose(pose, plane);
            ApplyPiecePool(state);
        });
    }
}
