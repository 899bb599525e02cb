#pragma once
// Embellishments ("sprinkles") laid over the photos in the middle layer: still
// pictures, frame animations from a sprite sheet, videos on a plane, textured
// boxes and spheres, and 3D scene files. The engine knows each one only by the
// owner's key; everything made under one key is one embellishment. The
// operations themselves are methods of the engine (Sprinkles.cpp); this header
// holds the pieces of their arithmetic that need no engine.
#include "gl/kdOpenGLPlot.h"

#include <cstdint>
#include <vector>

// One point of an embellishment's path as owners hand it over: ten values of
// four bytes.
struct TSprinkleKeyPoint {
    std::int32_t Duration = 0;  // ms
    std::int32_t Alpha = 0;     // percent
    std::int32_t RotX = 0;      // degrees
    std::int32_t RotY = 0;
    std::int32_t RotZ = 0;
    float ScaleX = 1;           // factors of the base size
    float ScaleY = 1;
    std::int32_t PosX = 0;      // pixel position of the top-left corner
    std::int32_t PosY = 0;
    std::uint32_t Tween = 0;    // low byte: non-zero moves there, zero jumps there
};
static_assert(sizeof(TSprinkleKeyPoint) == 40);
static_assert(offsetof(TSprinkleKeyPoint, ScaleX) == 20);
static_assert(offsetof(TSprinkleKeyPoint, PosX) == 28);
static_assert(offsetof(TSprinkleKeyPoint, Tween) == 36);

// Sprinkle kinds with their own graphic or show-phase motion; any other kind
// is a still plane.
enum TSprinkleKind {
    SprinklePlane = 0,
    SprinkleSpinningPlane = 1,
    SprinkleBox = 2,
    SprinkleSpinningBox = 3,
    SprinkleSphere = 4,
    SprinkleSpinningSphere = 5,
};

// When the plane list holds more than SprinklePlaneLimit entries, the
// embellishments of its first SprinklePurgeCount entries are removed to make
// room.
constexpr int SprinklePlaneLimit = 1000;
constexpr int SprinklePurgeCount = 101;
// At most this many graphics are made under one key by one creation.
constexpr int MaxSprinkleGraphics = 1000;

struct TSprinkleFrameOffset {
    int X = 0;
    int Y = 0;
};

// The top-left pixel of each of frameCount frames of frameWidth x frameHeight
// cut from a sheet of sheetWidth x sheetHeight: row by row from the top, left
// to right; frames beyond the sheet's grid keep (0, 0). Frame sizes must be
// above 0.
std::vector<TSprinkleFrameOffset> SprinkleFrameOffsets(int sheetWidth, int sheetHeight, int frameWidth,
                                                       int frameHeight, int frameCount);

// The texture rectangle of the frame at pixel offset (x, y) of a texWidth x
// texHeight picture whose rows are stored bottom first: one pixel is left out
// on every side.
TTexRect SprinkleFrameRect(int x, int y, int frameWidth, int frameHeight, int texWidth, int texHeight);

// The size at which a frame covers the whole output (the nearer side fitted,
// the other rounded).
void SprinkleCoverSize(int frameWidth, int frameHeight, int renderWidth, int renderHeight, int& width,
                       int& height);

// The size of the texture made from a picture of width x height: each side
// lowered to maxSide.
void SprinkleTextureSize(int width, int height, int maxSide, int& texWidth, int& texHeight);

// Reads an embellishment's raw picture of width x height x bytesPerPixel
// (missing or short files give zeros) and, when a side is above maxSide,
// scales the picture read with its own row length down to
// SprinkleTextureSize. texWidth and texHeight are the size of pixels. False
// with errorText for a stated size the raw reader refuses or when memory runs
// out.
bool ReadSprinklePicture(const QString& fileName, int width, int height, int bytesPerPixel, int maxSide,
                         std::vector<std::uint8_t>& pixels, int& texWidth, int& texHeight, QString& errorText);
