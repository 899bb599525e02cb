#pragma once
// Stereo output of the presentation engine. The three colour anaglyphs draw
// each layer twice with complementary colour masks (the frame does that); the
// two packed formats render the whole frame twice, copy each view into a
// texture inside the GPU and draw both views squeezed into the halves of the
// frame: side by side (left view in the left half) or over-under (left view in
// the top half).
//
// The routines below run inside the engine's frame, with its target current.
#include "gl/GlApi.h"

#include <array>
#include <cstdint>

class TqzSlideClass;

// The largest side of a view texture.
constexpr int StereoTexSideLimit = 4096;

// Album stereo codes: the RGB value of an anaglyph's second-pass colour, or
// one of the two packed layouts.
constexpr std::uint32_t StereoCodeRedCyan = 0xFF0000;
constexpr std::uint32_t StereoCodeMagentaGreen = 0x00FF00;
constexpr std::uint32_t StereoCodeYellowBlue = 0x0000FF;
constexpr std::uint32_t StereoCodeSideBySide = 0xFF00FF;
constexpr std::uint32_t StereoCodeOverUnder = 0xF0000F;

// The side of a view texture for an output side: the smallest of 128, 256,
// ..., 4096 that holds it, 4096 above; never above the driver's limit
// (maxTexSize, taken down to a power of two; ignored when not positive).
int StereoTexSide(int outputSide, int maxTexSize);

// The part of a texWidth x texHeight view texture that one view is copied into:
// the whole output, or, when the output is larger than the texture in a
// direction, the output scaled down to the texture's side in that direction.
void StereoCopySize(int renderWidth, int renderHeight, int texWidth, int texHeight, int& copyWidth,
                    int& copyHeight);

// Sets the engine's five output switches from an album's stereo code (any
// other code leaves stereo off) and, when ownDepth, its eye offsets from the
// album's integers / 10,000 in the order background, photo, middle, top,
// stage.
void ApplyAlbumStereo(TqzSlideClass& engine, std::uint32_t code, bool ownDepth,
                      const std::array<std::int32_t, 5>& depths);

// Copies the finished view in the frame's framebuffer (resolved first when it
// is multisampled) into texId, making the texture first when texId is not a
// texture. A view larger than the texture is scaled down into it, never cut.
// False, with texId 0 and nothing left behind, when the texture cannot be made
// or the copy fails.
bool GrabStereoView(TqzSlideClass& engine, GLuint& texId);

// Draws the two view textures over the frame: side by side, or over-under.
// Draws nothing unless both views were grabbed.
void DrawStereoViews(TqzSlideClass& engine, bool sideBySide);
