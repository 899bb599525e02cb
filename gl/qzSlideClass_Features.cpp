// The frame's steps that belong to the engine's features (photo effects,
// video and 3D-scene embellishments, cube scenes and stage styles, the opening
// scene, packed stereo output). Each draws nothing until its feature is built;
// the frame and the release already call them at their places.
#include "qzSlideClass.h"

#include "StereoOutput.h"

void TqzSlideClass::UpdateVideoSprinkles() {}

void TqzSlideClass::DrawSceneBackground(int) {}

void TqzSlideClass::DrawStageStyle(int) {}

void TqzSlideClass::DrawSceneSprinkles(int, int) {}

void TqzSlideClass::SceneSprinkleLayerHook(Tkd3DScene*, int layer)
{
    DrawSceneSprinkles(layer, layer);
}

void TqzSlideClass::DrawOpeningScene() {}

void TqzSlideClass::GrabLeftView()
{
    GrabStereoView(*this, StereoTexLeft);
}

void TqzSlideClass::GrabRightView()
{
    GrabStereoView(*this, StereoTexRight);
}

void TqzSlideClass::DrawSideBySide()
{
    DrawStereoViews(*this, true);
}

void TqzSlideClass::DrawOverUnder()
{
    DrawStereoViews(*this, false);
}

void TqzSlideClass::FreeVideoSprinkles() {}

void TqzSlideClass::ReleaseSceneTextures() {}
