#pragma once
// Builders of the ready-made scenes 6 to 18, in which the scene takes over
// its photos: each photo becomes one or more layers and its own slide is
// hidden.
#include "scenes/SceneBuilders.h"

#include <QString>

bool CreateScene6(TSceneContext& context, int& photoIndex, int count, const TSceneOption& option);
bool CreateScene7(TSceneContext& context, int& photoIndex, int count, const TSceneOption& option);
bool CreateScene8(TSceneContext& context, int& photoIndex, int count, const TSceneOption& option);
bool CreateScene9(TSceneContext& context, int& photoIndex, int count, const TSceneOption& option);
bool CreateScene10(TSceneContext& context, int& photoIndex, int count, const TSceneOption& option);
bool CreateScene11(TSceneContext& context, int& photoIndex, int count, const TSceneOption& option);
bool CreateScene12(TSceneContext& context, int& photoIndex, int count, const TSceneOption& option);
bool CreateScene13(TSceneContext& context, int& photoIndex, int count, const TSceneOption& option);
bool CreateScene14(TSceneContext& context, int& photoIndex, int count, const TSceneOption& option);
bool CreateScene15(TSceneContext& context, int& photoIndex, int count, const TSceneOption& option);
bool CreateScene16(TSceneContext& context, int& photoIndex, int count, const TSceneOption& option);
bool CreateScene17(TSceneContext& context, int& photoIndex, int count, const TSceneOption& option);
bool CreateScene18(TSceneContext& context, int& photoIndex, int count, const TSceneOption& option);

// The negative of an 8-bit grey mask (a picture of another depth is made
// grey first), saved under a new temporary ".bmp" name that is returned; ""
// when the picture cannot be read or the result cannot be saved.
QString MakeInvertedMask(const QString& fileName);
