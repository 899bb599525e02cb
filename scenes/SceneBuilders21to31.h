#pragma once
// Builders of the ready-made 3D scenes 21 to 31: the scene's photos go into a
// scene data file that the presentation engine plays between two scene
// events, and the photos' own slides are hidden.
#include "scenes/SceneBuilders.h"

bool CreateScene21(TSceneContext& context, int& photoIndex, int count, const TSceneOption& option);
bool CreateScene24(TSceneContext& context, int& photoIndex, int count, const TSceneOption& option);
bool CreateScene25(TSceneContext& context, int& photoIndex, int count, const TSceneOption& option);
bool CreateScene26(TSceneContext& context, int& photoIndex, int count, const TSceneOption& option);
bool CreateScene27(TSceneContext& context, int& photoIndex, int count, const TSceneOption& option);
bool CreateScene29(TSceneContext& context, int& photoIndex, int count, const TSceneOption& option);
bool CreateScene31(TSceneContext& context, int& photoIndex, int count, const TSceneOption& option);

// The message of a scene data file that could not be written.
inline constexpr char SceneFileFailedText[] = "Failed to create a scene!";
