#pragma once
// The pose an effect routine computes for one frame, apart from GL: where a
// display plane (or one of its pieces) stands, how it is turned, its size
// and corners, which part of the texture it shows, its opacity and whether
// it is drawn. A routine reads the plane's pose, changes the fields it
// animates and hands the pose back; ApplyPlanePose then writes it onto the
// plane the photo layer draws.
//
// Effects that cut the photo into pieces keep the pieces' poses in a pool of
// fixed size. Every display plane has a pool of its own, with its own layout
// marker, so two photos running different piece effects at the same time
// never take each other's pieces. TEffectPoseStore hands out the pool of a
// plane and the planes that draw its pieces; the routines of all effect
// families of one engine share the engine's store.
#include "gl/AnimatedPrimitives.h"

#include <array>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

struct TEffectPose {
    float X = 0, Y = 0, Z = 0;                 // scene units of the layer
    float AngleX = 0, AngleY = 0, AngleZ = 0;  // degrees
    // Bottom-left, bottom-right, top-right, top-left, around the position.
    std::array<TVec3, 4> Corners{};
    TTexRect TexRect;
    float Alpha = 1;                           // at most 1
    bool Visible = false;
};

// The width and height the corners span.
float PoseWidth(const TEffectPose& pose);
float PoseHeight(const TEffectPose& pose);
// A rectangle of the size centred on the position (flat, z 0).
void SetPoseSize(TEffectPose& pose, float width, float height);
// Opacity held at most 1; visible when above 0.
void SetPoseAlpha(TEffectPose& pose, float alpha);

// The plane's pose as it stands now.
TEffectPose ReadPlanePose(const Tqz3DRect& plane);
// The rest pose of a photo plane: position and angles 0, its base size and
// texture rectangle, opaque and visible.
TEffectPose RestPlanePose(const Tqz3DRect& plane);
// Writes the pose onto the plane: position, angles, corners (with the bounds
// they span when they changed), texture rectangle, opacity and visibility.
void ApplyPlanePose(const TEffectPose& pose, Tqz3DRect& plane);

// Pieces a display plane can be cut into.
constexpr int EffectPiecesPerPlane = 100;

struct TEffectPiecePool {
    // Each piece's pose; a piece not in use stays invisible.
    std::array<TEffectPose, EffectPiecesPerPlane> Pieces{};
    // Which arrangement the pieces were laid out for (0: none yet); an effect
    // lays its pieces out again when the marker is not its own.
    int Layout = 0;
    // Pieces the arrangement uses, from the first.
    int Count = 0;

    void HideAll();
    int VisibleCount() const;
    // Forgets the arrangement: no layout, every piece invisible.
    void Reset();
};

// Everything the effects keep for one display plane.
struct TEffectPlaneState {
    TEffectPiecePool Pool;
    // The planes that draw the pieces, set up by the effect that needs them
    // (not owned; nullptr where there is none). ApplyPiecePool writes the
    // pool onto them.
    std::array<Tqz3DRect*, EffectPiecesPerPlane> PiecePlanes{};
};

// Writes every piece's pose onto its piece plane (where there is one).
void ApplyPiecePool(const TEffectPlaneState& state);

// Tag of the piece planes the store makes in a scene, so that a graphic that
// took the place of a freed piece is never mistaken for one.
constexpr int EffectPieceKey = -410;

// Gives a piece plane the display plane's picture: its frames and texture,
// share of the texture, white opaque colours, texturing, depth test and zoom.
void DressPiecePlane(Tqz3DRect& piece, const Tqz3DRect& plane, const TTexRect& share);

// Where the planes that draw a display plane's pieces come from: piece index
// of plane, made when make is set and there is none; nullptr when there is
// none (or the plane can have no pieces).
using TEffectPieceSource = std::function<Tqz3DRect*(Tqz3DRect& plane, int index, bool make)>;

class TEffectPoseStore {
public:
    // The state of the display plane, made on first use; each plane its own.
    TEffectPlaneState& StateFor(const Tqz3DRect* plane);
    // nullptr when the plane has none yet.
    TEffectPlaneState* Find(const Tqz3DRect* plane);
    const TEffectPlaneState* Find(const Tqz3DRect* plane) const;
    // Drops the plane's state (when the plane goes away).
    void Forget(const Tqz3DRect* plane);
    void Clear() { states_.clear(); }
    int PlaneCount() const { return static_cast<int>(states_.size()); }

    // Points the state's piece planes at plane's pieces (forgetting those
    // that have gone), making the missing ones of the first count when make
    // is set. True when one of them is not the
    // plane it was on the last call (new, or made again after its scene let
    // it go): its picture must be given to it again.
    bool TakePiecePlanes(Tqz3DRect& plane, TEffectPlaneState& state, int count, bool make);
    // Hides every piece of the plane: the whole plane stands for the photo.
    void HidePieces(Tqz3DRect& plane);
    // Forgets the plane's arrangement and hides its pieces (a new photo).
    void ResetPieces(Tqz3DRect& plane);

    // The engine hands out its own piece planes; without a source the store
    // makes them in the display plane's scene, which owns and frees them.
    TEffectPieceSource PieceSource;

private:
    std::vector<std::pair<const Tqz3DRect*, std::unique_ptr<TEffectPlaneState>>> states_;
};
