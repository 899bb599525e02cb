#pragma once
// Flat stage styles, drawn in pixels of the photo area: the slide-in (type 7,
// ten motions), the zoom pile (type 8, twenty motions) and the corner fade
// (type 12, six motions). Placements and alphas are plain functions of the
// picture size, the photo area, the progress and the motion; the GL side
// draws one textured quad per picture in play.
#include "gl/SceneBackground.h"
#include "gl/StageRandom.h"

#include <QSize>

#include <array>
#include <cstdint>

// The picture fitted inside the area (contain) or covering it (cover), sides
// rounded by AddHalfTrunc. Empty for an empty picture or area.
QSize ContainFit(int imageWidth, int imageHeight, int areaWidth, int areaHeight);
QSize CoverFit(int imageWidth, int imageHeight, int areaWidth, int areaHeight);

// Where a flat picture is drawn: top-left corner and size in pixels from the
// area's top-left, y downwards.
struct TFlatPlacement {
    int X = 0, Y = 0, W = 0, H = 0;
    bool operator==(const TFlatPlacement&) const = default;
};
// The number of motions of a flat type: 10 (7), 20 (8), 6 (12); 0 otherwise.
int FlatMotionCount(int sceneType);
TFlatPlacement SlideInPlacement(int motion, int imageWidth, int imageHeight, int areaWidth, int areaHeight,
                                double p);
TFlatPlacement ZoomPilePlacement(int motion, int imageWidth, int imageHeight, int areaWidth, int areaHeight,
                                 double p);
TFlatPlacement CornerFadePlacement(int imageWidth, int imageHeight, int areaWidth, int areaHeight);
// The alphas of the top-left, top-right, bottom-right and bottom-left corners
// of a corner-fade picture at t, times the stage opacity.
std::array<float, 4> CornerFadeAlphas(int motion, double t, float stageAlpha);
// The slide-in alpha of a picture elapsedMs after its start (0 .. 1).
float SlideInAlpha(int phase, double elapsedMs, int periodMs, bool last);

// A Showing event of types 7, 8 and 12: a new key takes the next slot with a
// random motion (the slide-in also sends the previous picture away). Slots end
// at the table: later keys are remembered but take no slot. True when a slot
// was taken.
bool TakeFlatEvent(TqzSceneState& state, int sceneType, std::uint32_t now, int key, bool showing,
                   TStageRandom& random);

// The frame of a flat type (7, 8, 12): skeleton, backdrop and the pictures.
void DrawFlatStageFrame(TqzSlideClass& engine, std::uint32_t now, int sceneType);
