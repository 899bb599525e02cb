#pragma once
// The wizard's built-in template 0, the custom scene combination: the scenes
// the user strings together in the combination dialog are built into the
// document, and the chosen combination is kept here for the template files.
#include "scenes/SceneCombination.h"

#include <QSize>
#include <QString>

#include <array>

// The last combination built, one list for the program: entries
// 0 .. SceneListCount - 1 are in use. Creating and closing a wizard set the
// count to 0 and leave the entries.
inline constexpr int SceneListSize = 901;
extern std::array<TSceneItem, SceneListSize> SceneList;
extern int SceneListCount;

// The window size a combination chooses: the reference size the scenes are
// laid out against, and the window size the wizard's size boxes show.
struct TTempletWindowSize {
    QSize Reference;
    QSize Window;
};
TTempletWindowSize TempletWindowSize(bool wide, bool video, bool scaleFor2160P, QSize screen);
