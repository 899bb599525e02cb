#pragma once
// The stereo depth dialog's conversion: each depth of the album (background,
// photos, embellishments, 3D scenes, lyrics) is shown as a percentage of its
// default depth, into or out of the screen.
#include <array>

// The five depths in the dialog's group order.
enum TDepthGroupIndex { DepthBackground, DepthPhotos, DepthSprinkles, DepthScenes, DepthLyrics, DepthGroupCount };

// The default depth of each group; its size is the base of the percentage and
// its sign the default side (negative: into the screen).
inline constexpr std::array<float, DepthGroupCount> DepthFactors = {-0.5f, -1.3f, 1.5f, 0.13f, 0.1f};

// One group of the dialog: the percentage (0..10000) and the side.
struct TDepthGroup {
    int Percent = 100;
    bool Into = false;   // "into the screen" rather than "out of the screen"
    bool operator==(const TDepthGroup&) const = default;
};

// The group showing depth value (percentage held in 0..10000; a value at
// or above zero lies out of the screen).
TDepthGroup DepthToGroup(float value, float factor);
// The depth a group stands for: |factor| x percent / 100, negative into the screen.
float GroupToDepth(const TDepthGroup& group, float factor);

// The depths the dialog edits, as the wizard holds them.
struct TDepthValues {
    float Back3DValue = -0.5f;
    float Photo3DValue = -1.3f;
    float Sprinkle3DValue = 1.5f;
    float Scene3DValue = 0.13f;
    float Lrc3DValue = 0.1f;
    float& operator[](int group);
    float operator[](int group) const;
};

// The groups of the defaults (the dialog's "restore defaults" link).
std::array<TDepthGroup, DepthGroupCount> DefaultDepthGroups();
std::array<TDepthGroup, DepthGroupCount> DepthGroupsOf(const TDepthValues& values);
TDepthValues DepthValuesOf(const std::array<TDepthGroup, DepthGroupCount>& groups);
