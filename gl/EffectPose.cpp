/*
 * Moves effect poses between plain values and the planes that are drawn, and keeps the pool of
 * piece poses that belongs to each display plane. A routine takes a pose from ReadPlanePose or
 * RestPlanePose, changes it and writes it back with ApplyPlanePose; ApplyPiecePool does the same
 * for a whole pool. TEffectPoseStore finds a plane's state by the plane's address. Its pointers to
 * piece planes can go stale when a scene drops a piece, so TakePiecePlanes has to refresh them
 * before ApplyPiecePool writes through them.
 */
#include "gl/EffectPose.h"

#include <algorithm>

// Taken from the lowest and highest X of all four corners, so a mirrored or skewed pose still
// gives a width of 0 or more. The pose's angles are not counted in.
float PoseWidth(const TEffectPose& pose)
{
    float lo = pose.Corners[0].X;
    float hi = lo;
    for (const TVec3& c : pose.Corners) {
        lo = std::min(lo, c.X);
        hi = std::max(hi, c.X);
    }
    return hi - lo;
}

float PoseHeight(const TEffectPose& pose)
{
    float lo = pose.Corners[0].Y;
    float hi = lo;
    for (const TVec3& c : pose.Corners) {
        lo = std::min(lo, c.Y);
        hi = std::max(hi, c.Y);
    }
    return hi - lo;
}

// Replaces all four corners, so any earlier skew is lost: 4 x 2 gives (-2, -1), (2, -1), (2, 1),
// (-2, 1).
void SetPoseSize(TEffectPose& pose, float width, float height)
{
    const float w = width / 2;
    const float h = height / 2;
    pose.Corners[0] = {-w, -h, 0};
    pose.Corners[1] = {w, -h, 0};
    pose.Corners[2] = {w, h, 0};
    pose.Corners[3] = {-w, h, 0};
}

void SetPoseAlpha(TEffectPose& pose, float alpha)
{
    // Only the upper end is held: 1.2 becomes 1, while -0.1 is stored as it is and makes the pose
    // invisible.
    pose.Alpha = std::min(alpha, 1.0f);
    pose.Visible = pose.Alpha > 0;
}

TEffectPose ReadPlanePose(const Tqz3DRect& plane)
{
    TEffectPose pose;
    pose.X = plane.X;
    pose.Y = plane.Y;
    pose.Z = plane.Z;
    pose.AngleX = plane.AngleX;
    pose.AngleY = plane.AngleY;
    pose.AngleZ = plane.AngleZ;
    pose.Corners = plane.Corners;
    pose.TexRect = plane.TexRect;
    pose.Alpha = plane.GetAlpha();
    // Taken from the plane, not worked out from the opacity, so a hidden plane with alpha 1 stays
    // hidden.
    pose.Visible = plane.Visible;
    return pose;
}

TEffectPose RestPlanePose(const Tqz3DRect& plane)
{
    TEffectPose pose;
    SetPoseSize(pose, plane.BaseWidth, plane.BaseHeight);
    pose.TexRect = plane.BaseTexRect;
    SetPoseAlpha(pose, 1);
    return pose;
}

namespace {

// Compares exactly, without a tolerance, so that even a very small step of an animation reaches
// the plane.
bool SameCorners(const std::array<TVec3, 4>& a, const std::array<TVec3, 4>& b)
{
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].X != b[i].X || a[i].Y != b[i].Y || a[i].Z != b[i].Z)
            return false;
    }
    return true;
}

} // namespace

void ApplyPlanePose(const TEffectPose& pose, Tqz3DRect& plane)
{
    plane.X = pose.X;
    plane.Y = pose.Y;
    plane.Z = pose.Z;
    plane.AngleX = pose.AngleX;
    plane.AngleY = pose.AngleY;
    plane.AngleZ = pose.AngleZ;
    // The bounds are worked out again only when a corner differs; code that changes a plane's
    // corners elsewhere must keep MinX to MaxY in step itself.
    if (!SameCorners(plane.Corners, pose.Corners)) {
        plane.Corners = pose.Corners;
        plane.MinX = plane.MaxX = pose.Corners[0].X;
        plane.MinY = plane.MaxY = pose.Corners[0].Y;
        for (const TVec3& c : pose.Corners) {
            plane.MinX = std::min(plane.MinX, c.X);
            plane.MaxX = std::max(plane.MaxX, c.X);
            plane.MinY = std::min(plane.MinY, c.Y);
            plane.MaxY = std::max(plane.MaxY, c.Y);
        }
    }
    plane.TexRect = pose.TexRect;
    plane.SetAlpha(pose.Alpha);
    plane.Visible = pose.Visible;
}

// Layout, Count and the other pose fields stay, so an effect can show its pieces again without
// laying them out anew; Reset clears those too.
void TEffectPiecePool::HideAll()
{
    for (TEffectPose& piece : Pieces)
        piece.Visible = false;
}

int TEffectPiecePool::VisibleCount() const
{
    return static_cast<int>(std::count_if(Pieces.begin(), Pieces.end(),
                                          [](const TEffectPose& piece) { return piece.Visible; }));
}

void TEffectPiecePool::Reset()
{
    Pieces.fill(TEffectPose{});
    Layout = 0;
    Count = 0;
}

void ApplyPiecePool(const TEffectPlaneState& state)
{
    // Goes over every slot, not just the first Count, so pieces left from a larger arrangement
    // also receive their hidden pose.
    for (std::size_t i = 0; i < state.PiecePlanes.size(); ++i) {
        if (Tqz3DRect* piece = state.PiecePlanes[i])
            ApplyPlanePose(state.Pool.Pieces[i], *piece);
    }
}

TEffectPlaneState& TEffectPoseStore::StateFor(const Tqz3DRect* plane)
{
    for (auto& [owner, state] : states_) {
        if (owner == plane)
            return *state;
    }
    // The state is held by pointer, so references handed out earlier stay valid when the vector
    // grows, until Forget or Clear.
    states_.emplace_back(plane, std::make_unique<TEffectPlaneState>());
    return *states_.back().second;
}

TEffectPlaneState* TEffectPoseStore::Find(const Tqz3DRect* plane)
{
    for (auto& [owner, state] : states_) {
        if (owner == plane)
            return state.get();
    }
    return nullptr;
}

const TEffectPlaneState* TEffectPoseStore::Find(const Tqz3DRect* plane) const
{
    for (const auto& [owner, state] : states_) {
        if (owner == plane)
            return state.get();
    }
    return nullptr;
}

// The address is only compared, never followed. Without this call, a new plane at the same address
// would inherit the old one's state.
void TEffectPoseStore::Forget(const Tqz3DRect* plane)
{
    std::erase_if(states_, [plane](const auto& entry) { return entry.first == plane; });
}

void DressPiecePlane(Tqz3DRect& piece, const Tqz3DRect& plane, const TTexRect& share)
{
    piece.SetFrameCount(plane.FrameCount());
    piece.FrameTextures = plane.FrameTextures;
    piece.FrameDelays = plane.FrameDelays;
    // One rectangle per frame, all the same share, so the piece keeps its cut of the picture when
    // the frame changes.
    piece.FrameRects.assign(piece.FrameTextures.size(), share);
    piece.FrameStartMs = plane.FrameStartMs;
    piece.CurFrame = plane.CurFrame;
    piece.TextureId = plane.TextureId;
    // ApplyPlanePose later writes the pose's own TexRect over this, so the piece's pose in the
    // pool must carry the same share.
    piece.TexRect = share;
    piece.SetColor(1, 1, 1, 1);
    piece.Textured = true;
    piece.DepthTest = plane.DepthTest;
    piece.ZoomStartMs = plane.ZoomStartMs;
    piece.ZoomTimeMs = plane.ZoomTimeMs;
    piece.ZoomFrom = plane.ZoomFrom;
    piece.ZoomTo = plane.ZoomTo;
}

namespace {

// A piece the store made in the plane's scene that the scene still holds.
bool LiveScenePiece(const Tqz3DRect* piece, const Tqz3DRect& plane)
{
    if (!piece || piece == &plane || !plane.Scene)
        return false;
    const std::vector<Tkd3DGraphic*>& graphics = plane.Scene->Graphics();
    // Look the pointer up in the scene's list before reading through it: the piece may already be
    // freed.
    if (std::find(graphics.begin(), graphics.end(), piece) == graphics.end())
        return false;
    return piece->Scene == plane.Scene && piece->Key == EffectPieceKey;
}

} // namespace

bool TEffectPoseStore::TakePiecePlanes(Tqz3DRect& plane, TEffectPlaneState& state, int count, bool make)
{
    bool renewed = false;
    // Every slot is looked at, so that none is left pointing at a piece that
    // has gone; only the first count are made.
    for (std::size_t i = 0; i < state.PiecePlanes.size(); ++i) {
        const bool wanted = static_cast<int>(i) < count;
        Tqz3DRect*& slot = state.PiecePlanes[i];
        Tqz3DRect* piece = nullptr;
        bool lost = false;
        if (PieceSource) {
            piece = PieceSource(plane, static_cast<int>(i), make && wanted);
        } else {
            // A freed piece's address may come back for a new graphic, so a
            // piece that went is renewed even when the new one has its address.
            lost = slot && !LiveScenePiece(slot, plane);
            piece = lost ? nullptr : slot;
            if (!piece && make && wanted && plane.Scene) {
                piece = new Tqz3DRect(plane.Scene);
                // LiveScenePiece knows the piece by this key on the next call; without it the slot
                // would count as lost and another piece would be made.
                piece->Key = EffectPieceKey;
            }
        }
        // If piece 4 of 9 went, its slot counts as renewed even when the new piece has the old
        // address. With make off the slot becomes nullptr, and the call that later fills it
        // reports the change.
        renewed = renewed || (wanted && piece && (piece != slot || lost));
        slot = piece;
    }
    return renewed;
}

void TEffectPoseStore::HidePieces(Tqz3DRect& plane)
{
    TEffectPlaneState* state = Find(&plane);
    if (!state)
        return;
    // Refreshes the slots without making pieces, since ApplyPiecePool writes through each one that
    // is set.
    TakePiecePlanes(plane, *state, EffectPiecesPerPlane, false);
    state->Pool.HideAll();
    ApplyPiecePool(*state);
}

void TEffectPoseStore::ResetPieces(Tqz3DRect& plane)
{
    TEffectPlaneState* state = Find(&plane);
    if (!state)
        return;
    TakePiecePlanes(plane, *state, EffectPiecesPerPlane, false);
    // Pieces still alive keep their slots, so the next TakePiecePlanes need not report them as
    // renewed; Layout 0 is what tells an effect to lay them out again.
    state->Pool.Reset();
    ApplyPiecePool(*state);
}
