/*
 * Converts signed stereo depths to a percentage with a side, and back again. DepthToGroup and
 * GroupToDepth handle one depth, and the array functions run them over the groups, pairing each
 * index with its entry in DepthFactors. The indexed access of TDepthValues ties that order to the
 * named fields.
 */
#include "dialogmodels/DepthConversion.h"

#include "platform/DelphiMath.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr int MaxPercent = 10000;
}

TDepthGroup DepthToGroup(float value, float factor)
{
    TDepthGroup group;
    group.Into = value < 0;
    // A zero factor cannot be divided by and a non-finite value has no percentage, so both show as
    // 100. Otherwise -0.65 against -1.3 gives 50, into the screen.
    if (factor == 0 || !std::isfinite(value)) {
        group.Percent = 100;
        return group;
    }
    const long double percent = std::fabs(static_cast<long double>(value) / factor) * 100;
    group.Percent = static_cast<int>(std::clamp<std::int64_t>(DelphiRound(percent), 0, MaxPercent));
    return group;
}

float GroupToDepth(const TDepthGroup& group, float factor)
{
    // The factor's sign is dropped because the side comes from Into alone.
    const double size = std::fabs(static_cast<double>(factor)) * group.Percent / 100.0;
    return static_cast<float>(group.Into ? -size : size);
}

float& TDepthValues::operator[](int group)
{
    switch (group) {
    case DepthBackground: return Back3DValue;
    case DepthPhotos: return Photo3DValue;
    case DepthSprinkles: return Sprinkle3DValue;
    case DepthScenes: return Scene3DValue;
    // An index outside the first four groups lands on the lyrics depth.
    default: return Lrc3DValue;
    }
}

float TDepthValues::operator[](int group) const
{
    // The cast only reuses the selection above; the value is returned as a copy and nothing is
    // written.
    return const_cast<TDepthValues&>(*this)[group];
}

std::array<TDepthGroup, DepthGroupCount> DefaultDepthGroups()
{
    std::array<TDepthGroup, DepthGroupCount> groups;
    for (int g = 0; g < DepthGroupCount; ++g)
        groups[static_cast<size_t>(g)] = TDepthGroup{100, DepthFactors[static_cast<size_t>(g)] < 0};
    return groups;
}

std::array<TDepthGroup, DepthGroupCount> DepthGroupsOf(const TDepthValues& values)
{
    std::array<TDepthGroup, DepthGroupCount> groups;
    for (int g = 0; g < DepthGroupCount; ++g)
        groups[static_cast<size_t>(g)] = DepthToGroup(values[g], DepthFactors[static_cast<size_t>(g)]);
    return groups;
}

TDepthValues DepthValuesOf(const std::array<TDepthGroup, DepthGroupCount>& groups)
{
    TDepthValues values;
    for (int g = 0; g < DepthGroupCount; ++g)
        values[g] = GroupToDepth(groups[static_cast<size_t>(g)], DepthFactors[static_cast<size_t>(g)]);
    return values;
}
