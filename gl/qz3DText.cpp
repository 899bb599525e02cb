/*
 * Renders a text as extruded 3D letters into a square 32-bit bitmap with alpha. Render3DText sizes
 * the square, opens an offscreen target of its own and measures the glyph lists, then draws the
 * letters twice in the same pose through DrawExtrudedText: white on black for the alpha, then
 * coloured, lit and textured as asked. The two readings are merged into the result. The list base
 * and count travel between these steps by reference, and a base of 0 means that the lists have yet
 * to be built.
 */
#include "gl/qz3DText.h"

#include "gl/EglOffscreenTarget.h"
#include "gl/GlContextSetup.h"
#include "gl/GlHelpers.h"
#include "gl/GlyphOutlines.h"
#include "platform/Bitmap.h"

#include <QFont>
#include <QFontMetrics>

#include <algorithm>
#include <cmath>
#include <vector>

const float LightAmbient3D[4] = {1, 1, 1, 0.5f};
const float LightDiffuse3D[4] = {1, 1, 1, 1};
const float LightSpecular3D[4] = {1, 1, 1, 0.5f};
// The w of 0 makes the light directional: only the direction counts, not the distance.
const float LightPosition3D[4] = {0, 20, 20, 0};

namespace {

// Outline units of the glyphs per unit of the view's distance rule.
constexpr float DistanceFactor = 1.20823f;
// The largest picture made; larger texts are refused (drawn flat).
constexpr int MaxText3DSide = 4096;
// Glyph lists made for one text at most (longer texts are cut).
constexpr int MaxTextGlyphCount3D = 256;

// A mode above 2 leaves the generation mode that is current.
void SetTexGenMode(std::uint8_t mode)
{
    static const GLint modes[] = {GL_EYE_LINEAR, GL_SPHERE_MAP, GL_OBJECT_LINEAR};
    if (mode <= 2) {
        glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, modes[mode]);
        glTexGeni(GL_T, GL_TEXTURE_GEN_MODE, modes[mode]);
    }
}

// Zeroes base and count as well, so a second call does nothing and DrawExtrudedText builds new
// lists.
void DeleteLists(GLuint& base, int& count)
{
    if (base != 0 && count > 0)
        glDeleteLists(base, count);
    base = 0;
    count = 0;
}

}  // namespace

// Half as much again as the longer side, which leaves room for turned letters: 200 x 40 gives 300.
int Text3DSide(int width, int height)
{
    return static_cast<int>(DelphiRound(std::max(width, height) * 1.5L));
}

// The caller owns the returned name and must delete it; 0 means that no texture was made. Needs a
// current context.
GLuint MakeTextureFromBitmap(const Bitmap& bitmap)
{
    if (bitmap.IsEmpty())
        return 0;
    Bitmap source = bitmap;
    const bool alpha = source.Format() == PixelFormat::pf32bit;
    if (!alpha)
        source.SetPixelFormat(PixelFormat::pf24bit);
    const int bytes = alpha ? 4 : 3;
    const int w = source.Width(), h = source.Height();
    // Rows are packed without padding, in ScanLine order: a 24-bit row of 5 pixels takes 15 bytes.
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(w) * h * bytes);
    for (int y = 0; y < h; ++y)
        std::copy_n(source.ScanLine(y), static_cast<std::size_t>(w) * bytes,
                    pixels.begin() + static_cast<std::ptrdiff_t>(y) * w * bytes);
    GLuint id = 0;
    glGenTextures(1, &id);
    if (id != 0 && !BuildMipmapTexture(id, w, h, alpha ? GL_BGRA : GL_BGR, pixels.data())) {
        glDeleteTextures(1, &id);
        id = 0;
    }
    return id;
}

// With a non-zero listBase the existing lists are drawn again, and font, text and extrusion are
// ignored. The lists stay with the caller, who deletes them; the GL state set here stays on, also
// after false.
bool DrawExtrudedText(const TGlyphFontSpec& font, const QString& text, TColor color, float extrusion,
                      std::uint8_t texGenMode, GLuint& listBase, int& listCount, float& totalWidth,
                      float& maxHeight)
{
    glEnable(GL_AUTO_NORMAL);
    glEnable(GL_NORMALIZE);
    const GLfloat rgba[4] = {ColorRed(color) / 255.0f, ColorGreen(color) / 255.0f, ColorBlue(color) / 255.0f, 1};
    // The current colour shows while lighting is off; the material below takes its place once
    // lighting is on.
    glColor3f(rgba[0], rgba[1], rgba[2]);
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE, rgba);
    glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, 64);
    glEnable(GL_TEXTURE_GEN_S);
    glEnable(GL_TEXTURE_GEN_T);
    SetTexGenMode(texGenMode);
    if (listBase == 0
        && !BuildGlyphLists(font, text, extrusion, MaxTextGlyphCount3D, listBase, listCount, totalWidth, maxHeight))
        return false;
    std::vector<GLuint> lists(static_cast<std::size_t>(listCount));
    for (int k = 0; k < listCount; ++k)
        lists[static_cast<std::size_t>(k)] = listBase + static_cast<GLuint>(k);
    glPushMatrix();
    glPushAttrib(GL_LIST_BIT);
    // Centres the text on the origin so that it turns about its middle: width 10 and height 2
    // shift it by -5 and -1.
    glTranslatef(-totalWidth / 2, -maxHeight / 2, 0);
    glCallLists(listCount, GL_UNSIGNED_INT, lists.data());
    glPopAttrib();
    glPopMatrix();
    return true;
}

// On false, dest is left as it was. The texture is used only when useTexture is set and the
// pointer is not null.
bool Render3DText(const QString& text, const QString& fontName, TColor color, int size, bool bold, bool italic,
                  float extrusion, float rotX, float rotY, float rotZ, bool useTexture, bool lighting,
                  std::uint8_t texGenMode, std::uint8_t polygonMode, const Bitmap* texture, Bitmap& dest)
{
    if (text.isEmpty())
        return false;
    // This font only measures the text for the picture's side; the outlines come from
    // TGlyphFontSpec, which carries no size. Size 12 gives 16 pixels, -20 gives 20, and 0 keeps
    // the default size.
    QFont qfont(fontName);
    // Points are taken at 96 dots per inch, as everywhere in the program.
    if (size > 0)
        qfont.setPixelSize(static_cast<int>(DelphiRound(size * 96.0L / 72.0L)));
    else if (size < 0)
        qfont.setPixelSize(-size);
    qfont.setBold(bold);
    qfont.setItalic(italic);
    const QFontMetrics metrics(qfont);
    const int side = Text3DSide(metrics.horizontalAdvance(text), metrics.height());
    if (side <= 0 || side > MaxText3DSide)
        return false;

    EglOffscreenTarget target(side, side);
    if (!target.IsValid())
        return false;
    // Declared after the target, so it is destroyed first, while the target still exists.
    GlCurrentGuard guard(target);
    if (!guard)
        return false;
    target.BindFramebuffer();
    SetupViewport(side, side);
    InitGLState();
    glLightfv(GL_LIGHT0, GL_AMBIENT, LightAmbient3D);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, LightDiffuse3D);
    glLightfv(GL_LIGHT0, GL_SPECULAR, LightSpecular3D);
    // GL transforms the position by the modelview matrix current at this call; set before the
    // rotations, the light does not turn with the text.
    glLightfv(GL_LIGHT0, GL_POSITION, LightPosition3D);

    const TGlyphFontSpec font{fontName, bold, italic};
    GLuint lists = 0;
    int count = 0;
    float width = 0, height = 0;
    // Measuring: the glyph lists at the given extrusion yield the text's size.
    if (!BuildGlyphLists(font, text, extrusion, MaxTextGlyphCount3D, lists, count, width, height))
        return false;
    // Without this reset the silhouette pass would reuse the measuring lists and ignore depth.
    DeleteLists(lists, count);
    const float m = std::max(width, height);
    // Distance and depth grow with the measured text, so its size in the picture does not depend
    // on outline units. With width 10, height 10 and extrusion 0.2, distance is about -18.12 and
    // depth about 2.42.
    const float distance = -DistanceFactor * m * 1.5f;
    const float depth = extrusion * height * DistanceFactor;
    // The depth range reaches past the letters however large the text is.
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // With those numbers the second value is 4 * (18.12 + 10 + 2.42), about 122; the larger of it
    // and ViewFarPlane is used.
    gluPerspective(ViewFieldOfView, 1.0, ViewNearPlane,
                   std::max<double>(ViewFarPlane, 4.0 * (std::abs(distance) + m + std::abs(depth))));
    glMatrixMode(GL_MODELVIEW);

    static const GLenum modes[] = {GL_POINT, GL_LINE, GL_FILL};
    if (polygonMode <= 2)
        glPolygonMode(GL_FRONT_AND_BACK, modes[polygonMode]);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glLoadIdentity();
    glTranslatef(0, 0, distance);
    glRotatef(rotX, 1, 0, 0);
    glRotatef(rotY, 0, 1, 0);
    glRotatef(rotZ, 0, 0, 1);
    // Shading or a texture would darken the white letters and so lower their alpha.
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);

    // The silhouette: white letters on black, read for the alpha.
    Bitmap silhouette, colour;
    bool ok = DrawExtrudedText(font, text, RgbColor(255, 255, 255), depth, texGenMode, lists, count, width, height)
              && target.ReadFrameBGR(silhouette);
    // Runs before ok is tested, so lists built by a failed pass are freed too.
    DeleteLists(lists, count);
    GLuint textureId = 0;
    if (ok) {
        // Depth is cleared too: the second pass draws the same shapes at the same depths, which a
        // less-than test would reject.
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        if (lighting) {
            glEnable(GL_LIGHTING);
            glEnable(GL_LIGHT0);
        }
        if (useTexture && texture) {
            glEnable(GL_TEXTURE_2D);
            textureId = MakeTextureFromBitmap(*texture);
        }
        ok = DrawExtrudedText(font, text, color, depth, texGenMode, lists, count, width, height)
             && target.ReadFrameBGR(colour);
        DeleteLists(lists, count);
        if (textureId)
            glDeleteTextures(1, &textureId);
    }
    // The merge below reads side pixels from each row, so both pictures must be that wide.
    if (!ok || silhouette.Width() != side || colour.Width() != side)
        return false;

    Bitmap result(side, side, PixelFormat::pf32bit);
    for (int y = 0; y < side; ++y) {
        const std::uint8_t* a = colour.ScanLine(y);
        const std::uint8_t* b = silhouette.ScanLine(y);
        std::uint8_t* d = result.ScanLine(y);
        for (int x = 0; x < side; ++x) {
            d[x * 4 + 0] = a[x * 3 + 0];
            d[x * 4 + 1] = a[x * 3 + 1];
            d[x * 4 + 2] = a[x * 3 + 2];
            // The silhouette is grey, so its red byte serves as alpha: 255 inside a letter, 0 on
            // the background, and 128 for an edge pixel read as 128.
            d[x * 4 + 3] = b[x * 3 + 2];
        }
    }
    dest = std::move(result);
    return true;
}
