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

// Whether a flat picture drawn at over with the corner alphas hides all of
// the picture drawn before it at below that is in view (the photo area shifted
// by shift pixels), so that the one below need not be drawn: every corner
// opaque, a texture without transparent pixels (a picture without a mask),
// the quad over the whole visible part (true as well when none is visible).
bool FlatQuadHides(const TFlatPlacement& over, const std::array<float, 4>& alphas, bool opaqueTexture,
                   const TFlatPlacement& below, int areaWidth, int areaHeight, float shift);

// A Showing event of types 7, 8 and 12: a new key takes the next slot with a
// random motion (the slide-in also sends the previous picture away). Slots end
// at the table: later keys are remembered but take no slot. True when a slot
// was taken.
bool TakeFlatEvent(TqzSceneState& state, int sceneType, std::uint32_t now, int key, bool showing,
                   TStageRandom& random);

// The book (type 11): half the book's width and height (0.4 of the area
// each), the spine shadow's width, and a page picture's inset in its box of
// Round(0.4 x PW / 2) x Round(0.4 x PH) (centred across, at the box's bottom).
struct TBookLayout {
    float HalfWidth = 0;
    float HalfHeight = 0;
    int Shadow = 0;
};
TBookLayout BookLayout(int areaWidth, int areaHeight);
struct TBookInset {
    int X = 0;   // ox
    int Y = 0;   // oy
};
TBookInset BookPictureInset(int imageWidth, int imageHeight, int areaWidth, int areaHeight);
// A Hiding event of the book: after the stage's first 2000 ms a new key
// counts one page up to N - 2; every second counted key starts a turn.
bool TakeBookEvent(TqzSceneState& state, std::uint32_t now, int key, bool hiding);
// A page turn is in progress at now.
bool BookTurning(const TqzSceneState& state, std::uint32_t now);
// The turning page's angle at now (0 .. -180 degrees).
float BookTurnAngle(const TqzSceneState& state, std::uint32_t now);
void DrawBookFrame(TqzSlideClass& engine, std::uint32_t now);

// The frame of a flat type (7, 8, 12): skeleton, backdrop and the pictures.
void DrawFlatStageFrame(TqzSlideClass& engine, std::uint32_t now, int sceneType);
