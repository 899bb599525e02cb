#pragma once
// Extruded glyphs for 3D text: the outline of a character from the font that
// fontconfig finds by name and style (with a per-character fallback, so that
// Chinese text in a Latin face still shows), read by FreeType at its design
// size, flattened, its cap tessellated (non-zero winding) and its sides made
// into quads. Sizes are in em units: one unit is the font's em square. The
// front cap lies at z = 0 and the letter is extruded toward -z.
//
// Turning an outline into triangles needs no GL; only the display lists do
// (the caller's context current).
#include "gl/GlApi.h"

#include <QString>

#include <array>
#include <vector>

struct TGlyphFontSpec {
    QString Name;  // family name; "" for the default face
    bool Bold = false;
    bool Italic = false;
};

using TGlyphPoint = std::array<float, 2>;

struct TGlyphGeometry {
    // The front cap: triangles, counter-clockwise seen from +z, 3 points each.
    std::vector<TGlyphPoint> CapTriangles;
    // The flattened contours, as in the font.
    std::vector<std::vector<TGlyphPoint>> Contours;
    // +1 when the filled side of each contour lies to the left of its
    // direction, -1 when to the right.
    int FillSide = 1;
    float Advance = 0;    // horizontal advance of the cell
    float BlackBoxY = 0;  // height of the ink box
    // The area enclosed by the outline's exact curves (not the flattened
    // ones), em units squared.
    double OutlineArea = 0;
};

// The largest distance between a curve and its flattened segments, em units.
constexpr float GlyphFlatness = 0.002f;

// The outline of code in the font; a character the face lacks is taken from
// the face fontconfig offers for it. False when no face has the character
// (geometry then holds an empty cell of the face's advance, if any).
bool BuildGlyphGeometry(const TGlyphFontSpec& font, char32_t code, TGlyphGeometry& geometry);

// Draws the glyph as triangles and quads with normals (front cap, back cap at
// z = -extrusion, sides), then moves the modelview matrix on by its advance,
// so that glyph lists called one after another lay out a line. The caller's
// context must be current (typically inside glNewList).
void EmitGlyph(const TGlyphGeometry& geometry, float extrusion);

// The glyph display lists of a text: one list a character, at most maxGlyphs
// characters. On success base is the first of count consecutive lists, width
// the sum of the advances and height the largest ink height. False (no lists
// left behind, base 0) for an empty text or when GL gives no lists.
bool BuildGlyphLists(const TGlyphFontSpec& font, const QString& text, float extrusion, int maxGlyphs,
                     GLuint& base, int& count, float& width, float& height);

// The code points of a text (a surrogate pair is one character).
std::vector<char32_t> TextCodePoints(const QString& text);
