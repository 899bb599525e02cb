// The frame's steps that belong to the engine's features (photo effects,
// video and 3D-scene embellishments, cube scenes and stage styles, the opening
// scene, packed stereo output). Each draws nothing until its feature is built;
// the frame and the release already call them at their places.
#include "qzSlideClass.h"

void TqzSlideClass::UpdateVideoSprinkles() {}

void TqzSlideClass::UpdatePicEffect(Tqz3DRect*) {}

void TqzSlideClass::DrawSceneBackground(int) {}

void TqzSlideClass::DrawStageStyle(int) {}

void TqzSlideClass::DrawSceneSprinkles(int, int) {}

void TqzSlideClass::SceneSprinkleLayerHook(Tkd3DScene*, int layer)
{
    DrawSceneSprinkles(layer, layer);
}

void TqzSlideClass::DrawOpeningScene() {}

void TqzSlideClass::GrabLeftView() {}

void TqzSlideClass::GrabRightView() {}

void TqzSlideClass::DrawSideBySide() {}

void TqzSlideClass::DrawOverUnder() {}

void TqzSlideClass::FreeVideoSprinkles() {}

void TqzSlideClass::ReleaseSceneTextures() {}
