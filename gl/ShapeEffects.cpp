/*
 * Works out how a photo's plane is sized, cut, turned and faded at one moment of an effect, and
 * hooks this onto a dispatcher. The handlers read the plane's pose, let ShapeEffectPose or
 * HalvesEffectPose rewrite it from the step that PicEffectStep gives, and write it back. Shape
 * handlers change the plane itself and hide its pieces; halves handlers hide the plane and pose
 * two pieces until the step is complete. What has to last between frames lives in the store the
 * handlers share. The order of the routine enumerators matters, since ranges and the table of
 * halves are indexed by it.
 */
#include "gl/ShapeEffects.h"

#include <cmath>

namespace {

// Routines are recognised by range, so an enumerator inserted between a first and a last is
// treated as one of that family and registered with it.
constexpr int FirstShape = static_cast<int>(TPicEffectRoutine::EffectStretchH);
constexpr int LastShape = static_cast<int>(TPicEffectRoutine::EffectWipeFromBottom);
constexpr int FirstHalves = static_cast<int>(TPicEffectRoutine::EffectHorzMerge);
constexpr int LastHalves = static_cast<int>(TPicEffectRoutine::EffectLeftRightMerge);

// Corner indices: bottom-left, bottom-right, top-right, top-left.
constexpr std::size_t BL = 0, BR = 1, TR = 2, TL = 3;

// Writes the same angle to the axes the arguments ask for; the others keep the angle the pose came
// with.
void TurnPose(TEffectPose& pose, const TPicEffectArgs& args, float angle)
{
    if (args.RotateX)
        pose.AngleX = angle;
    if (args.RotateY)
        pose.AngleY = angle;
    if (args.RotateZ)
        pose.AngleZ = angle;
}

// How the halves of one routine are cut and moved.
struct HalvesRow {
    bool LeftRight;     // left and right halves (else top and bottom)
    bool Mirrored;      // the second half turns the other way
    // Offsets of the first and the second half where the photo is farthest
    // from rest, along X or Y as Along says.
    bool AlongX;
    // Scaled by the step's displacement q: -35 and 35 at q 0.5 put the halves 17.5 to either side
    // of their resting places, and at q 0 they meet.
    float First, Second;
};

// The row is found by the routine's distance from EffectHorzMerge, so the rows must stay in
// enumerator order.
constexpr HalvesRow HalvesRows[] = {
    {true, false, true, -35, 35},    // EffectHorzMerge
    {true, true, true, -35, 35},     // EffectHorzMergeMirror
    {true, false, false, 50, -50},   // EffectUpDownMerge
    {true, true, false, -50, 50},    // EffectUpDownMergeMirror
    {false, false, false, 25, -25},  // EffectVertMerge
    {false, true, false, 25, -25},   // EffectVertMergeMirror
    {false, false, true, 70, -70},   // EffectLeftRightMerge
};
// Catches a missing or extra row at compile time. It cannot tell when two rows are swapped.
static_assert(std::size(HalvesRows) == LastHalves - FirstHalves + 1);

} // namespace

bool IsShapeEffect(TPicEffectRoutine routine)
{
    const int index = static_cast<int>(routine);
    return index >= FirstShape && index <= LastShape;
}

bool IsHalvesEffect(TPicEffectRoutine routine)
{
    const int index = static_cast<int>(routine);
    return index >= FirstHalves && index <= LastHalves;
}

void ShapeEffectPose(TPicEffectRoutine routine, const TPicEffectArgs& args, const TEffectPose& rest,
                     TEffectPose& pose)
{
    if (!IsShapeEffect(routine))
        return;
    const TPicEffectStep step = PicEffectStep(args.Start, args.Now, args.End, args.Hide, args.Fade);
    const float q = static_cast<float>(step.Q);
    // The part of the photo still showing: 1 at rest, where the plane has its full size, and 0 at
    // full displacement.
    const float shown = 1 - q;
    const float w = PoseWidth(rest);
    const float h = PoseHeight(rest);
    const TTexRect r = rest.TexRect;
    // Corners and texture start from the rest pose on each frame. Starting from the current pose
    // would shrink an already shrunk plane again.
    pose.Corners = rest.Corners;
    pose.TexRect = r;
    TTexRect& t = pose.TexRect;
    // Each of these moves one edge by setting the two corners on it, which keeps the plane
    // rectangular.
    auto setLeft = [&](float x) { pose.Corners[BL].X = pose.Corners[TL].X = x; };
    auto setRight = [&](float x) { pose.Corners[BR].X = pose.Corners[TR].X = x; };
    auto setBottom = [&](float y) { pose.Corners[BL].Y = pose.Corners[BR].Y = y; };
    auto setTop = [&](float y) { pose.Corners[TL].Y = pose.Corners[TR].Y = y; };
    switch (routine) {
    // The texture rectangle stays whole while the plane narrows, so the photo looks squeezed.
    case TPicEffectRoutine::EffectStretchH:
        SetPoseSize(pose, w * shown, h);
        break;
    case TPicEffectRoutine::EffectStretchV:
        SetPoseSize(pose, w, h * shown);
        break;
    // Plane and texture narrow by the same share, so the picture keeps its scale. For a texture
    // from 0 to 1 at q 0.5, Left is 0.25 and Right is 0.25 + 0.5 = 0.75, the middle half.
    case TPicEffectRoutine::EffectSpreadH:
        SetPoseSize(pose, w * shown, h);
        t.Left = r.Left + (r.Right - r.Left) * q / 2;
        t.Right = t.Left + (r.Right - r.Left) * shown;
        break;
    case TPicEffectRoutine::EffectSpreadV:
        SetPoseSize(pose, w, h * shown);
        t.Bottom = r.Bottom + (r.Top - r.Bottom) * q / 2;
        t.Top = t.Bottom + (r.Top - r.Bottom) * shown;
        break;
    // The left edge stays put, and plane and texture end at the same share: at q 0.25 the right
    // edge lies at three quarters of the width and the texture stops at 0.75. The other wipes do
    // this from their own fixed edge.
    case TPicEffectRoutine::EffectWipeFromLeft:
        setRight(pose.Corners[BL].X + w * shown);
        t.Right = r.Left + (r.Right - r.Left) * shown;
        break;
    case TPicEffectRoutine::EffectWipeFromRight:
        setLeft(pose.Corners[BR].X - w * shown);
        t.Left = r.Right - (r.Right - r.Left) * shown;
        break;
    // Measured down from the top edge: with a height of 40 and q 0.25, the bottom edge lies 30
    // below the top.
    case TPicEffectRoutine::EffectWipeFromTop:
        setBottom(pose.Corners[TL].Y - h * shown);
        t.Bottom = r.Top - (r.Top - r.Bottom) * shown;
        break;
    case TPicEffectRoutine::EffectWipeFromBottom:
        setTop(pose.Corners[BL].Y + h * shown);
        t.Top = r.Bottom + (r.Top - r.Bottom) * shown;
        break;
    default:
        break;
    }
    SetPoseAlpha(pose, step.Alpha);
    // Half displacement gives -90, the plane edge-on for a turn about X or Y, and rest gives 0.
    TurnPose(pose, args, -180 * q);
    pose.Visible = pose.Alpha > 0;
}

bool HalvesEffectPose(TPicEffectRoutine routine, const TPicEffectArgs& args, TEffectPose& plane,
                      TEffectPiecePool& pool)
{
    if (!IsHalvesEffect(routine))
        return false;
    const int index = static_cast<int>(routine) - FirstHalves;
    const HalvesRow& row = HalvesRows[index];
    const TPicEffectStep step = PicEffectStep(args.Start, args.Now, args.End, args.Hide, args.Fade);
    TEffectPose& first = pool.Pieces[0];
    TEffectPose& second = pool.Pieces[1];
    // Only the halves may show: pieces of another arrangement (the quarters
    // of a show this hide cut short) go.
    for (std::size_t i = 2; i < pool.Pieces.size(); ++i)
        pool.Pieces[i].Visible = false;

    // The step is complete, so the halves are put away and the plane takes over again. Returning
    // false passes this on to the caller, which then leaves the pieces undressed.
    if (step.P >= 1) {
        // The whole photo again: shown after a show, gone after a hide.
        if (!args.Hide)
            SetPoseAlpha(plane, 1);
        plane.Visible = !args.Hide;
        // The position goes back to the origin, while corners, angles and texture stay as they
        // were read.
        plane.X = plane.Y = plane.Z = 0;
        for (TEffectPose* half : {&first, &second}) {
            SetPoseAlpha(*half, 0);
            half->Visible = false;
        }
        pool.Layout = 0;
        pool.Count = 0;
        return false;
    }
    // The halves stand in for the plane.
    plane.Visible = false;
    // The marker names the arrangement now in the pool: the third routine, EffectUpDownMerge, has
    // index 2 and gives 73.
    pool.Layout = HalvesLayoutFirst + index;
    pool.Count = 2;

    // The halves are laid out afresh from the plane on every frame, so a new
    // photo or the other routine's leftovers never show.
    const float w = PoseWidth(plane);
    const float h = PoseHeight(plane);
    const float left = plane.Corners[BL].X;
    const float right = plane.Corners[BR].X;
    const float bottom = plane.Corners[BL].Y;
    const float top = plane.Corners[TL].Y;
    const TTexRect tex = plane.TexRect;
    // Each half starts as a fresh pose with the plane's position, angles and whole texture; size,
    // share of texture and offset are set below.
    for (TEffectPose* half : {&first, &second}) {
        *half = TEffectPose{};
        half->X = plane.X;
        half->Y = plane.Y;
        half->Z = plane.Z;
        half->AngleX = plane.AngleX;
        half->AngleY = plane.AngleY;
        half->AngleZ = plane.AngleZ;
        half->TexRect = tex;
    }
    const float q = static_cast<float>(step.Q);
    if (row.LeftRight) {
        SetPoseSize(first, w / 2, h);
        SetPoseSize(second, w / 2, h);
        // The cut goes through the middle of the texture rectangle and not through 0.5, so it also
        // fits a photo that uses part of its texture.
        const float midU = tex.Left + (tex.Right - tex.Left) / 2;
        first.TexRect.Right = midU;
        second.TexRect.Left = midU;
        // A half's position is its centre, a quarter of the full width in from the edge. With w 80
        // and edges at -40 and 40, the halves rest at -20 and 20, and an offset of -35 at q 1
        // takes the first to -55.
        const float halfW = w / 4;  // half of each half's width
        if (row.AlongX) {
            first.X = left + halfW + row.First * q;
            second.X = right - halfW + row.Second * q;
        } else {
            // Left and right halves that slide vertically keep their places side by side, and only
            // Y is displaced.
            first.X = left + halfW;
            second.X = right - halfW;
            first.Y = plane.Y + row.First * q;
            second.Y = plane.Y + row.Second * q;
        }
    } else {
        SetPoseSize(first, w, h / 2);
        SetPoseSize(second, w, h / 2);
        const float midV = tex.Bottom + (tex.Top - tex.Bottom) / 2;
        // The first half is the upper one, so it gets the texture from the middle up, and the
        // second the rest.
        first.TexRect.Bottom = midV;
        second.TexRect.Top = midV;
        const float halfH = h / 4;
        if (row.AlongX) {
            first.Y = top - halfH;
            second.Y = bottom + halfH;
            first.X = plane.X + row.First * q;
            second.X = plane.X + row.Second * q;
        } else {
            // With h 60 and the top at 30, the upper half rests at 15 and an offset of 25 takes it
            // to 40 at q 1; the lower one mirrors this downwards.
            first.Y = top - halfH + row.First * q;
            second.Y = bottom + halfH + row.Second * q;
        }
    }
    SetPoseAlpha(first, step.Alpha);
    SetPoseAlpha(second, step.Alpha);
    TurnPose(first, args, -180 * q);
    // A mirrored routine turns the second half the opposite way: at q 0.5 the first stands at -90
    // and the second at 90.
    TurnPose(second, args, row.Mirrored ? 180 * q : -180 * q);
    first.Visible = first.Alpha > 0;
    second.Visible = second.Alpha > 0;
    return true;
}

namespace {

// Also writes the texture rectangle to the plane's first frame, so that spreads and wipes cut the
// picture along with the plane. A plane without frame rectangles gets the pose alone.
void ApplyDisplayPose(const TEffectPose& pose, Tqz3DRect& plane)
{
    ApplyPlanePose(pose, plane);
    if (!plane.FrameRects.empty())
        plane.FrameRects[0] = pose.TexRect;
}

} // namespace

void RegisterShapeEffects(TPicEffectDispatcher& dispatcher, std::shared_ptr<TEffectPoseStore> store)
{
    // Without a store from the caller, the handlers registered here share a new one.
    if (!store)
        store = std::make_shared<TEffectPoseStore>();
    for (int index = FirstShape; index <= LastShape; ++index) {
        const auto routine = static_cast<TPicEffectRoutine>(index);
        // The handler holds its own copy of the shared pointer, so the store lives at least as
        // long as the handler does.
        dispatcher.Register(routine, [routine, store](const TPicEffectArgs& args) {
            if (!args.Plane)
                return;
            TEffectPose pose = ReadPlanePose(*args.Plane);
            // The current pose supplies the position and the angles of axes not turned, and the
            // rest pose supplies the size to reshape.
            ShapeEffectPose(routine, args, RestPlanePose(*args.Plane), pose);
            ApplyDisplayPose(pose, *args.Plane);
            // The reshaped plane stands for the photo; its pieces give way.
            store->HidePieces(*args.Plane);
        });
    }
    for (int index = FirstHalves; index <= LastHalves; ++index) {
        const auto routine = static_cast<TPicEffectRoutine>(index);
        dispatcher.Register(routine, [routine, store](const TPicEffectArgs& args) {
            if (!args.Plane)
                return;
            Tqz3DRect& plane = *args.Plane;
            // State is looked up by the plane's address, so two photos running effects at once do
            // not share pieces.
            TEffectPlaneState& state = store->StateFor(&plane);
            TEffectPose pose = ReadPlanePose(plane);
            // The photo is cut from the plane's first frame rectangle when there is one, so that
            // the halves show the picture the plane has now.
            if (!plane.FrameRects.empty())
                pose.TexRect = plane.FrameRects[0];
            const bool inUse = HalvesEffectPose(routine, args, pose, state.Pool);
            // The plane is written on both outcomes: hidden while the halves show, and back at the
            // origin at the end.
            ApplyPlanePose(pose, plane);
            store->TakePiecePlanes(plane, state, 2, inUse);
            // The halves follow the photo the plane shows on every frame.
            if (inUse) {
                for (std::size_t i = 0; i < 2; ++i) {
                    // A slot may hold no plane; that half is then not dressed.
                    if (Tqz3DRect* piece = state.PiecePlanes[i])
                        DressPiecePlane(*piece, plane, state.Pool.Pieces[i].TexRect);
                }
            }
            // Comes last, when HalvesEffectPose has set the pool's poses and the piece planes have
            // been taken and dressed.
            ApplyPiecePool(state);
        });
    }
}
