#pragma once
// Floating 3D objects: boxes, spheres, cones and cylinders, and flat planes
// that drift in behind the photos, turn slowly and pulse, dressed with pieces
// of the album's own photos. One texture, the atlas, holds up to 64
// thumbnails in 128 x 128 cells; each setter replaces one kind's objects by a
// new random set in the engine's background layer.
//
// The atlas layout, the choice of pictures and every random value of an
// object are plain functions (the generator is StageRandom()); the setters
// turn them into graphics of the layer.
#include "gl/StageRandom.h"
#include "gl/kdOpenGLPlot.h"
#include "platform/DelphiMath.h"

#include <QByteArray>
#include <QRect>
#include <QSize>

#include <array>
#include <cstdint>
#include <vector>

class TqzSlideClass;

constexpr int FloatCellSide = 128;
constexpr int MaxFloatPictures = 64;

// The atlas of count pictures: its size and its cells across and down.
struct TFloatAtlasLayout {
    int Width = 0;
    int Height = 0;
    int Across = 0;
    int Down = 0;
};
TFloatAtlasLayout FloatAtlasLayout(int count);

// A picture fitted into a cell keeping its aspect: the longer side 128, the
// other N(128 / ratio), halves to even. Empty for an empty picture.
QSize FloatThumbnailSize(int width, int height);

// The pictures (indexes in list order) kept of count: all of them up to 64;
// beyond, the list is walked again and again dropping each picture still in
// use with probability one half until count - 64 are dropped.
std::vector<int> ChooseFloatPictures(int count, TStageRandom& random);

// A texture rectangle of a pixel rectangle of an atlas of aw x ah (v from the
// bottom, no inset).
TTexRect AtlasTexRect(int left, int top, int right, int bottom, int aw, int ah);

// The objects of each kind from the owners' total and ticked kinds: the total
// divided among the ticked kinds, boxes with the remainder as well (none
// when boxes are not ticked); with no kind ticked, boxes alone.
struct TFloatKindCounts {
    int Boxes = 0;
    int Spheres = 0;
    int Cylinders = 0;
    int Rects = 0;
};
TFloatKindCounts FloatKindCounts(int total, bool cube, bool sphere, bool cone, bool flat);

enum class TFloatKind { Box, Sphere, Cylinder, Rect };

struct TFloatOptions {
    bool UsePictureRects = true;
    bool Irregular = false;
    bool Lit = false;
    bool AlphaPulse = true;
    bool Rotate = true;
    std::uint16_t Delay = 0;
};

// Every random value of one object.
struct TFloatObjectSpec {
    std::int32_t AppearStartMs = 0;
    std::int32_t AppearEndMs = 0;
    std::int32_t ShowEndMs = 0;
    std::int32_t DisappearEndMs = 0;
    TVec3 RotFrom, RotTo, RotEnd;
    TVec3 PosFrom, PosTo, PosEnd;
    TVec3 Spin;                 // show-phase degrees a second
    float Width = 0, Height = 0, Depth = 0;
    float Radius = 0;           // spheres
    float TopRadius = 0, UnderRadius = 0, CylinderHeight = 0;  // cones and cylinders
    int ShowFlags = 0;
    std::vector<std::uint16_t> FrameDelays;
    // Per frame: the chosen rectangle of each face (six for a box, one
    // otherwise); -1 when the atlas holds no picture.
    std::vector<std::array<int, 6>> FrameCells;
};
// The spec of object index of a setter's call at play time now; previousEndZ
// is the phase-1 end depth of the call's previous object.
TFloatObjectSpec MakeFloatObjectSpec(TFloatKind kind, int index, float previousEndZ, const TFloatOptions& options,
                                     int cellCount, std::int32_t now, TStageRandom& random);

// The atlas and the objects of an engine.
struct TqzFloatingState {
    GLuint FloatTexture = 0;
    int FloatCellCount = 0;
    std::vector<TTexRect> FloatCellRects;
    std::vector<TTexRect> FloatPictureRects;
    TFloatAtlasLayout Layout;
    std::vector<QRect> PictureCells;   // thumbnail pixel rectangles, for the tests and the owners
};
TqzFloatingState& FloatingStateOf(TqzSlideClass& engine);

// Builds the atlas from the JPEG pictures (the first MaxFloatPictures kept as
// ChooseFloatPictures says) on backColor and stages it in the background
// layer; makeTexture also makes FloatTexture (the target is made current). False
// with the engine's ErrorText when a picture is not a JPEG.
bool MakeFloatingTextures(TqzSlideClass& engine, const std::vector<QByteArray>& pictures, bool makeTexture,
                          TColor backColor);
// Replace the kind's objects in the background layer by count new ones.
void SetFloatingBoxes(TqzSlideClass& engine, int count, bool usePictureRects, bool irregular, bool lit,
                      bool alphaPulse, bool rotate, std::uint16_t delay);
void SetFloatingRects(TqzSlideClass& engine, int count, bool usePictureRects, bool irregular, bool lit,
                      bool alphaPulse, bool rotate, std::uint16_t delay);
void SetFloatingSpheres(TqzSlideClass& engine, int count, bool irregular, bool lit, bool alphaPulse, bool rotate,
                        std::uint16_t delay);
void SetFloatingCylinders(TqzSlideClass& engine, int count, bool irregular, bool lit, bool alphaPulse,
                          bool rotate, std::uint16_t delay);
// The kind's objects now in the background layer, in creation order.
std::vector<Tkd3DGraphic*> FloatingObjects(TqzSlideClass& engine, TFloatKind kind);
