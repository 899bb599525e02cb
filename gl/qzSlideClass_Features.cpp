// The frame's steps that belong to the engine's features (photo effects,
// video and 3D-scene embellishments, cube scenes and stage styles, the opening
// scene, packed stereo output) and the background picture's operations. Each
// step draws nothing until its feature is built; the frame and the release
// already call them at their places.
#include "gl/qzSlideClass.h"

#include "gl/BackgroundLayer.h"
#include "gl/CubeScene.h"
#include "gl/SceneBackground.h"
#include "gl/StageStyles.h"
#include "gl/StereoOutput.h"
#include "gl/VideoSprinkles.h"

void TqzSlideClass::SetupBackground()
{
    background_->SetupBackground();
}

bool TqzSlideClass::SetBackgroundBitmap(const Bitmap& picture)
{
    return background_->SetBackgroundBitmap(picture);
}

bool TqzSlideClass::SetBackgroundFrames(const Bitmap& sheet, int frameWidth, int frameHeight,
                                        const std::vector<std::uint16_t>& delays)
{
    return background_->SetBackgroundFrames(sheet, frameWidth, frameHeight, delays);
}

bool TqzSlideClass::SetBackgroundJPEG(JpegImage& jpeg)
{
    return background_->SetBackgroundJPEG(jpeg);
}

bool TqzSlideClass::SetBackgroundGIF(const TqzGifFrames& gif, TColor backColor)
{
    return background_->SetBackgroundGIF(gif, backColor);
}

void TqzSlideClass::ReleaseBackgroundTextures()
{
    background_->ReleaseBackgroundTextures();
}

void TqzSlideClass::UpdateVideoSprinkles()
{
    videoSprinkles_->UpdateVideoSprinkles();
}

void TqzSlideClass::DrawSceneBackground(int sceneType)
{
    ::DrawSceneBackground(*this, static_cast<std::uint32_t>(Clock().GetPlayMs(0)), 0, false, false, sceneType);
}

void TqzSlideClass::DrawStageStyle(int sceneType)
{
    DrawStageFrame(*this, static_cast<std::uint32_t>(Clock().GetPlayMs(0)), sceneType);
}

void TqzSlideClass::SceneSprinkleLayerHook(Tkd3DScene*, int layer)
{
    DrawSceneSprinkles(layer, layer);
}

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

void TqzSlideClass::FreeVideoSprinkles()
{
    videoSprinkles_->FreeVideoSprinkles();
}
