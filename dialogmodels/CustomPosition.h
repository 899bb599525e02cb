#pragma once
// The custom position of a 3D scene embellishment: three track bars in
// thousandths of a scene unit, widened to the scene's own extent.
#include <utility>

inline constexpr int PositionTrackLimit = 300000;
inline constexpr int PositionTrackTick = 10000;

// The range of a track bar for a scene extent along its axis: at least
// -300000..300000, widened to 30000 x a non-zero extent.
std::pair<int, int> PositionTrackRange(float minimum, float maximum);

// What the position dialog starts from and what OK gives back.
struct TCustomPosition {
    float Pos3DX = 0, Pos3DY = 0, Pos3DZ = 0;
    float CustomPosX = 0, CustomPosY = 0;
};
// The scene's bounding box along x and y (zero when unknown).
struct TSceneExtent {
    float MinX = 0, MaxX = 0, MinY = 0, MaxY = 0;
};

class Tqz3DObjectList;
// The box round every vertex of the scene's objects at their base placement
// (translation and scale; rotations left aside); zero when the scene has no
// vertices.
TSceneExtent SceneExtentOf(const Tqz3DObjectList& scene);

// Track bar positions of a scene position (x 1000, rounded) and back.
int PositionTrackValue(float position);
// The values OK stores for track positions x, y, z: the 3D position and the
// custom position both take x and y.
TCustomPosition PositionFromTracks(int x, int y, int z);
