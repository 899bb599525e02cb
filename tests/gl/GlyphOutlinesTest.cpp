// Extruded glyphs: the tessellated caps cover exactly the outline's area, the
// advances are the font's own, and Chinese characters in a Latin face come
// from the fallback face.
#include "gl/EglOffscreenTarget.h"
#include "gl/GlyphOutlines.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Adds up the signed areas of the cap triangles, three consecutive points to a triangle, and
// expects each one to wind counter-clockwise.
double CapArea(const TGlyphGeometry& g)
{
    double area = 0;
    for (std::size_t i = 0; i + 2 < g.CapTriangles.size(); i += 3) {
        const TGlyphPoint &a = g.CapTriangles[i], &b = g.CapTriangles[i + 1], &c = g.CapTriangles[i + 2];
        // Twice the signed area: (0,0), (1,0), (0,1) gives a cross of 1, so an area of 0.5;
        // swapping two corners gives -1.
        const double cross = (b[0] - a[0]) * (c[1] - a[1]) - (b[1] - a[1]) * (c[0] - a[0]);
        // A flipped triangle would subtract from the sum and could hide an overlap elsewhere.
        // Slivers of zero area pass.
        EXPECT_GE(cross, 0) << "triangle " << i / 3 << " faces away";
        area += cross / 2;
    }
    return area;
}

// The advance of a character straight from FreeType, em units.
double FontAdvance(const char* file, char32_t code)
{
    FT_Library lib = nullptr;
    FT_Face face = nullptr;
    // Stays -1 if a FreeType step fails, so the comparisons in the tests fail too.
    double advance = -1;
    // FT_LOAD_NO_SCALE gives metrics in font units, so no pixel size has to be set: 1024 units in
    // an em of 2048 make 0.5.
    if (FT_Init_FreeType(&lib) == 0 && FT_New_Face(lib, file, 0, &face) == 0
        && FT_Load_Char(face, code, FT_LOAD_NO_SCALE) == 0)
        advance = double(face->glyph->metrics.horiAdvance) / face->units_per_EM;
    // The face goes first, because FT_Done_FreeType also destroys the faces still open in its
    // library.
    if (face)
        FT_Done_Face(face);
    if (lib)
        FT_Done_FreeType(lib);
    return advance;
}

}  // namespace

TEST(GlyphOutlines, CapsCoverTheOutlineAndAdvancesAreTheFonts)
{
    struct Case {
        char32_t code;
        const char* fontFile;  // the face that must serve it
    };
    const TGlyphFontSpec font{QStringLiteral("DejaVu Sans"), false, false};
    for (const Case c : {Case{U'B', "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"},
                         Case{U'@', "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"},
                         Case{U'册', "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc"}}) {
        TGlyphGeometry g;
        ASSERT_TRUE(BuildGlyphGeometry(font, c.code, g)) << std::uint32_t(c.code);
        ASSERT_FALSE(g.CapTriangles.empty());
        EXPECT_GT(g.OutlineArea, 0.02);
        // Filled holes or overlapping triangles push the sum above the outline's area, gaps pull
        // it below.
        EXPECT_NEAR(CapArea(g), g.OutlineArea, g.OutlineArea * 0.01) << std::uint32_t(c.code);
        EXPECT_NEAR(g.Advance, FontAdvance(c.fontFile, c.code), 1e-6) << std::uint32_t(c.code);
        EXPECT_GT(g.BlackBoxY, 0.5);
        EXPECT_LT(g.BlackBoxY, 1.2);
    }
    // A space has an advance and no ink.
    TGlyphGeometry space;
    ASSERT_TRUE(BuildGlyphGeometry(font, U' ', space));
    EXPECT_TRUE(space.CapTriangles.empty());
    EXPECT_GT(space.Advance, 0.2);
}

TEST(GlyphOutlines, ListsAreCutTo256GlyphsAndEmptyTextGivesNone)
{
    EglOffscreenTarget target(16, 16);
    ASSERT_TRUE(target.IsValid());
    // Display lists belong to a context, so it must stay current until glDeleteLists.
    GlCurrentGuard guard(target);
    ASSERT_TRUE(guard);
    const TGlyphFontSpec font{QStringLiteral("DejaVu Sans"), false, false};
    GLuint base = 0;
    int count = 0;
    float width = 0, height = 0;
    EXPECT_FALSE(BuildGlyphLists(font, QString(), 0.2f, 256, base, count, width, height));
    EXPECT_EQ(base, 0u);
    ASSERT_TRUE(BuildGlyphLists(font, QString(300, 'i'), 0.2f, 256, base, count, width, height));
    EXPECT_EQ(count, 256);
    EXPECT_TRUE(glIsList(base) && glIsList(base + 255));
    // The width counts only the 256 glyphs kept, not the 300 asked for.
    EXPECT_NEAR(width, 256 * FontAdvance("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", U'i'), 1e-3);
    glDeleteLists(base, count);
}
