#pragma once
// Renders a line of text as extruded, lit 3D letters into a 32-bit picture
// with an alpha channel, for the 3D text layers of the layered image engine.
// It draws on a GL target of its own (made and released inside the call,
// under a scoped context guard), so whatever context was current before is
// current again afterwards.
#include "gl/GlApi.h"
#include "platform/DelphiMath.h"

#include <QString>

#include <cstdint>

class Bitmap;
struct TGlyphFontSpec;

// Light 0 of the renderer.
extern const float LightAmbient3D[4];
extern const float LightDiffuse3D[4];
extern const float LightSpecular3D[4];
extern const float LightPosition3D[4];  // directional, from above and in front

// The text in 3D: fontName, colour, size (points when > 0, else a pixel height
// of -size), bold and italic; extrusion relative to the text's height; the
// turn about x, y and z in degrees; the texture (used when useTexture, and
// then it must hold a picture) with texture coordinates from texGenMode (0 eye
// linear, 1 sphere map, 2 object linear); lighting on or off; polygonMode 0
// points, 1 outlines, 2 filled. dest becomes Side x Side pixels, 32-bit, Side
// being 1.5 times the larger of the text's width and height in the font; its
// alpha is the letters' silhouette. False (dest untouched) for an empty text,
// when no glyph lists can be made or no GL target can be had: the caller then
// draws the text flat.
bool Render3DText(const QString& text, const QString& fontName, TColor color, int size, bool bold, bool italic,
                  float extrusion, float rotX, float rotY, float rotZ, bool useTexture, bool lighting,
                  std::uint8_t texGenMode, std::uint8_t polygonMode, const Bitmap* texture, Bitmap& dest);

// The side of the square picture for a text of width x height pixels.
int Text3DSide(int width, int height);

// Builds the glyph lists when listBase is 0 (setting totalWidth and maxHeight,
// em units), then draws the text centred at the origin in the colour with
// the texture-coordinate mode. False when the lists cannot be made.
bool DrawExtrudedText(const TGlyphFontSpec& font, const QString& text, TColor color, float extrusion,
                      std::uint8_t texGenMode, GLuint& listBase, int& listCount, float& totalWidth,
                      float& maxHeight);

// A mipmapped texture from a bitmap (rows from the top, red-green-blue with
// alpha for 32-bit pictures); 0 when none can be made.
GLuint MakeTextureFromBitmap(const Bitmap& bitmap);
