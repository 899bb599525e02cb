/*
 * Turns a 3D scene's position between floats and whole-number track bar steps, and measures the
 * scene those bars must cover. A box from SceneExtentOf supplies an axis minimum and maximum for
 * PositionTrackRange. PositionTrackValue and PositionFromTracks then carry the position to the
 * bars and back.
 */
#include "dialogmodels/CustomPosition.h"

#include "gl/SceneFile.h"
#include "platform/DelphiMath.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace {
int RoundClamped(long double value)
{
    // Half the int range is the cap, so the difference of two results still fits an int.
    return static_cast<int>(std::clamp<std::int64_t>(DelphiRound(value), INT_MIN / 2, INT_MAX / 2));
}
} // namespace

std::pair<int, int> PositionTrackRange(float minimum, float maximum)
{
    int low = -PositionTrackLimit, high = PositionTrackLimit;
    // An extent can only widen the default range: a minimum of -15 gives -450000, while -2 gives
    // -60000 and leaves -300000 standing.
    if (minimum != 0)
        low = std::min(low, RoundClamped(static_cast<long double>(minimum) * 30000));
    if (maximum != 0)
        high = std::max(high, RoundClamped(static_cast<long double>(maximum) * 30000));
    return {low, high};
}

int PositionTrackValue(float position)
{
    return RoundClamped(static_cast<long double>(position) * 1000);
}

TCustomPosition PositionFromTracks(int x, int y, int z)
{
    TCustomPosition p;
    p.CustomPosX = p.Pos3DX = static_cast<float>(x / 1000.0);
    p.CustomPosY = p.Pos3DY = static_cast<float>(y / 1000.0);
    p.Pos3DZ = static_cast<float>(z / 1000.0);
    return p;
}

TSceneExtent SceneExtentOf(const Tqz3DObjectList& scene)
{
    TSceneExtent extent;
    bool any = false;
    for (const auto& object : scene.Objects) {
        if (!object)
            continue;
        const TTransformState& base = object->BaseTransform;
        for (const TScenePoint& p : object->Vertices.Points) {
            const float x = base.Translate[0] + p[0] * base.Scale[0];
            const float y = base.Translate[1] + p[1] * base.Scale[1];
            if (!std::isfinite(x) || !std::isfinite(y))
                continue;
            // The first finite vertex replaces the zero box. Otherwise vertices from x 2 to 5
            // would report 0 to 5.
            if (!any) {
                extent = {x, x, y, y};
                any = true;
                continue;
            }
            extent.MinX = std::min(extent.MinX, x);
            extent.MaxX = std::max(extent.MaxX, x);
            extent.MinY = std::min(extent.MinY, y);
            extent.MaxY = std::max(extent.MaxY, y);
        }
    }
    return extent;
}
