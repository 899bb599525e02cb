/*
 * Turns characters into 3D letter geometry and compiles it into OpenGL display lists. A code point
 * goes through a process-wide cache of fontconfig matches and FreeType faces, and its outline is
 * then walked callback by callback into flattened contours plus a signed area. That sign tells
 * which side of a contour is filled, and the contours feed the GLU tessellator for the caps.
 * Drawing needs the cap triangles, the contours and the fill side together, since side walls are
 * made from contour edges. Font access runs under one lock, because faces and their glyph slots
 * are shared.
 */
#include "gl/GlyphOutlines.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <QByteArray>
#include <QList>

#include <algorithm>
#include <cmath>
#include <deque>
#include <map>
#include <mutex>
#include <tuple>

namespace {

// The faces we have opened and the matches fontconfig gave, kept for the
// process: fonts do not change while it runs, and a text asks for the same
// faces glyph after glyph.
struct FontStore {
    FT_Library Library = nullptr;
    // Owns the open faces. A null value records a file that could not be opened or has no
    // outlines, so it is not tried again.
    std::map<std::pair<QByteArray, int>, FT_Face> Faces;
    std::map<std::tuple<QString, bool, bool, char32_t>, std::pair<QByteArray, int>> Matches;
    // Match and Face do not take this themselves; the caller holds it across both and for as long
    // as it uses the returned face.
    std::mutex Lock;

    FontStore()
    {
        if (FT_Init_FreeType(&Library) != 0)
            Library = nullptr;
    }
    ~FontStore()
    {
        // Faces go before the library: FT_Done_FreeType also discards the faces still open, so
        // closing them afterwards would touch freed memory.
        for (auto& f : Faces)
            if (f.second)
                FT_Done_Face(f.second);
        if (Library)
            FT_Done_FreeType(Library);
    }

    // The file and face index fontconfig offers for the font; with code != 0,
    // a face that has that character.
    std::pair<QByteArray, int> Match(const TGlyphFontSpec& font, char32_t code)
    {
        // Code 0 is the key for the plain family and style match, kept apart from the
        // per-character fallbacks.
        const auto key = std::make_tuple(font.Name, font.Bold, font.Italic, code);
        const auto known = Matches.find(key);
        if (known != Matches.end())
            return known->second;
        std::pair<QByteArray, int> result{QByteArray(), 0};
        FcPattern* pattern = FcPatternCreate();
        if (pattern) {
            if (!font.Name.isEmpty())
                FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(font.Name.toUtf8().constData()));
            FcPatternAddInteger(pattern, FC_WEIGHT, font.Bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
            FcPatternAddInteger(pattern, FC_SLANT, font.Italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
            // Only a preference: fontconfig returns the closest font, not one that meets every
            // request. So Face tests for outlines again, and BuildGlyphGeometry tests for the
            // character again.
            FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
            if (code != 0) {
                FcCharSet* chars = FcCharSetCreate();
                FcCharSetAddChar(chars, code);
                FcPatternAddCharSet(pattern, FC_CHARSET, chars);
                // The pattern keeps its own reference to the set, so ours can be dropped here.
                FcCharSetDestroy(chars);
            }
            // Both substitutions must run before FcFontMatch: the first applies the configured
            // aliases and rules, the second fills in the properties still unset.
            FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
            FcDefaultSubstitute(pattern);
            FcResult res = FcResultNoMatch;
            FcPattern* match = FcFontMatch(nullptr, pattern, &res);
            if (match) {
                FcChar8* file = nullptr;
                int index = 0;
                if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file) {
                    FcPatternGetInteger(match, FC_INDEX, 0, &index);
                    // The file string belongs to the match pattern, so it is copied before that
                    // pattern is destroyed.
                    result = {QByteArray(reinterpret_cast<const char*>(file)), index};
                }
                FcPatternDestroy(match);
            }
            FcPatternDestroy(pattern);
        }
        // An empty file name is remembered too, so a failed search is not repeated; Face turns it
        // into null.
        Matches.emplace(key, result);
        return result;
    }

    FT_Face Face(const std::pair<QByteArray, int>& ref)
    {
        if (!Library || ref.first.isEmpty())
            return nullptr;
        const auto known = Faces.find(ref);
        if (known != Faces.end())
            return known->second;
        FT_Face face = nullptr;
        if (FT_New_Face(Library, ref.first.constData(), ref.second, &face) != 0 || !FT_IS_SCALABLE(face)) {
            if (face)
                FT_Done_Face(face);
            // FT_Done_Face leaves the pointer as it was, so it is cleared before it goes into the
            // cache.
            face = nullptr;
        }
        Faces.emplace(ref, face);
        return face;
    }
};

FontStore& Store()
{
    // Built on first use, with initialisation that is thread-safe by the language; its mutex
    // guards what follows.
    static FontStore store;
    return store;
}

// Collects the flattened contours and the exact area of an outline, in em
// units.
struct OutlineWalk {
    double Scale = 1;       // em units per font unit
    double Tolerance = 1;   // flatness in font units
    std::vector<std::vector<TGlyphPoint>> Contours;
    double SignedArea = 0;  // of the exact curves, font units squared
    // The current point in font units. FreeType hands a callback only the points after it, so each
    // callback must leave its end point here for the next.
    double LastX = 0, LastY = 0;

    // Needs a contour opened by MoveTo. Scaling happens only here, so the area and the flatness
    // test work in unscaled doubles.
    void Add(double x, double y) { Contours.back().push_back({float(x * Scale), float(y * Scale)}); }

    // Adds the exact area of a polynomial piece given by its points, by
    // three-point Gauss quadrature of (x y' - y x') / 2, exact up to cubics.
    template <class Eval>
    void AddArea(Eval eval)
    {
        // Nodes and weights are moved from [-1, 1] to [0, 1], so the weights add up to 1. For the
        // line from (1000, 0) to (1000, 500) the integrand is 500000 at each node, which adds
        // 250000.
        static const double nodes[3] = {0.5 - 0.5 * std::sqrt(0.6), 0.5, 0.5 + 0.5 * std::sqrt(0.6)};
        static const double weights[3] = {5.0 / 18, 8.0 / 18, 5.0 / 18};
        for (int i = 0; i < 3; ++i) {
            double x, y, dx, dy;
            eval(nodes[i], x, y, dx, dy);
            SignedArea += weights[i] * 0.5 * (x * dy - y * dx);
        }
    }

    // Error falls with the square of the segment count, hence the root. In a 1000-unit em the
    // tolerance is 2, so a deviation of 50 gives sqrt(25), 5 segments. A straight piece gives 0
    // and is raised to 1, so that its end point is still stored; 100 bounds the point count.
    static int Segments(double secondDiff, double tolerance)
    {
        const int n = static_cast<int>(std::ceil(std::sqrt(secondDiff / std::max(tolerance, 1e-9))));
        return std::clamp(n, 1, 100);
    }

    static int MoveTo(const FT_Vector* to, void* user)
    {
        auto* w = static_cast<OutlineWalk*>(user);
        w->Contours.emplace_back();
        w->LastX = to->x;
        w->LastY = to->y;
        w->Add(to->x, to->y);
        // Zero tells FT_Outline_Decompose to go on; another value would stop the walk and be
        // returned as its error.
        return 0;
    }
    static int LineTo(const FT_Vector* to, void* user)
    {
        auto* w = static_cast<OutlineWalk*>(user);
        const double x0 = w->LastX, y0 = w->LastY, x1 = to->x, y1 = to->y;
        w->AddArea([&](double t, double& x, double& y, double& dx, double& dy) {
            x = x0 + (x1 - x0) * t;
            y = y0 + (y1 - y0) * t;
            dx = x1 - x0;
            dy = y1 - y0;
        });
        w->Add(x1, y1);
        w->LastX = x1;
        w->LastY = y1;
        return 0;
    }
    static int ConicTo(const FT_Vector* c, const FT_Vector* to, void* user)
    {
        auto* w = static_cast<OutlineWalk*>(user);
        const double x0 = w->LastX, y0 = w->LastY, x1 = c->x, y1 = c->y, x2 = to->x, y2 = to->y;
        const auto eval = [&](double t, double& x, double& y, double& dx, double& dy) {
            const double u = 1 - t;
            x = u * u * x0 + 2 * u * t * x1 + t * t * x2;
            y = u * u * y0 + 2 * u * t * y1 + t * t * y2;
            dx = 2 * (u * (x1 - x0) + t * (x2 - x1));
            dy = 2 * (u * (y1 - y0) + t * (y2 - y1));
        };
        w->AddArea(eval);
        // A piece of parameter length h lies within |P0 - 2 P1 + P2| h^2 / 4
        // of its chord.
        const int n = Segments(std::hypot(x0 - 2 * x1 + x2, y0 - 2 * y1 + y2) / 4, w->Tolerance);
        // Starts at 1 because the previous callback stored the start point. At i = n, t is exactly
        // 1 and the formula yields the end point without rounding, which the closing-point
        // comparison in BuildGlyphGeometry relies on.
        for (int i = 1; i <= n; ++i) {
            double x, y, dx, dy;
            eval(double(i) / n, x, y, dx, dy);
            w->Add(x, y);
        }
        w->LastX = x2;
        w->LastY = y2;
        return 0;
    }
    static int CubicTo(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user)
    {
        auto* w = static_cast<OutlineWalk*>(user);
        const double x0 = w->LastX, y0 = w->LastY, x1 = c1->x, y1 = c1->y, x2 = c2->x, y2 = c2->y, x3 = to->x,
                     y3 = to->y;
        const auto eval = [&](double t, double& x, double& y, double& dx, double& dy) {
            const double u = 1 - t;
            x = u * u * u * x0 + 3 * u * u * t * x1 + 3 * u * t * t * x2 + t * t * t * x3;
            y = u * u * u * y0 + 3 * u * u * t * y1 + 3 * u * t * t * y2 + t * t * t * y3;
            dx = 3 * (u * u * (x1 - x0) + 2 * u * t * (x2 - x1) + t * t * (x3 - x2));
            dy = 3 * (u * u * (y1 - y0) + 2 * u * t * (y2 - y1) + t * t * (y3 - y2));
        };
        w->AddArea(eval);
        // A cubic's second derivative is at most 6 m, and a piece of length h strays at most h^2 /
        // 8 times that from its chord, which gives 3/4 m h^2. With m = 200 and tolerance 2 that is
        // sqrt(75), rounded up to 9 segments.
        const double m = std::max(std::hypot(x0 - 2 * x1 + x2, y0 - 2 * y1 + y2),
                                  std::hypot(x1 - 2 * x2 + x3, y1 - 2 * y2 + y3));
        const int n = Segments(m * 3 / 4, w->Tolerance);
        for (int i = 1; i <= n; ++i) {
            double x, y, dx, dy;
            eval(double(i) / n, x, y, dx, dy);
            w->Add(x, y);
        }
        w->LastX = x3;
        w->LastY = y3;
        return 0;
    }
};

// Tessellates the contours (non-zero winding) into triangles.
class CapTessellator {
public:
    // Good for one run per object: the points and the failure flag are not reset, and the
    // triangles are moved out to the caller.
    std::vector<TGlyphPoint> Run(const std::vector<std::vector<TGlyphPoint>>& contours)
    {
        GLUtesselator* tess = gluNewTess();
        if (!tess)
            return {};
        // Overlapping contours of the same direction stay filled, while a hole running the other
        // way brings the winding back to 0.
        gluTessProperty(tess, GLU_TESS_WINDING_RULE, GLU_TESS_WINDING_NONZERO);
        // The contours lie in the xy plane; giving the normal spares GLU from estimating it and
        // fixes the sense of the winding.
        gluTessNormal(tess, 0, 0, 1);
        gluTessCallback(tess, GLU_TESS_BEGIN_DATA, reinterpret_cast<_GLUfuncptr>(&Begin));
        gluTessCallback(tess, GLU_TESS_VERTEX_DATA, reinterpret_cast<_GLUfuncptr>(&Vertex));
        gluTessCallback(tess, GLU_TESS_COMBINE_DATA, reinterpret_cast<_GLUfuncptr>(&Combine));
        // An edge-flag callback makes the tessellator give separate triangles.
        gluTessCallback(tess, GLU_TESS_EDGE_FLAG_DATA, reinterpret_cast<_GLUfuncptr>(&EdgeFlag));
        gluTessCallback(tess, GLU_TESS_ERROR_DATA, reinterpret_cast<_GLUfuncptr>(&Error));
        // The object passed here comes back as the last argument of the _DATA callbacks, which is
        // how the static functions reach its members.
        gluTessBeginPolygon(tess, this);
        for (const auto& contour : contours) {
            if (contour.size() < 3)
                continue;
            gluTessBeginContour(tess);
            for (const TGlyphPoint& p : contour) {
                points_.push_back({p[0], p[1], 0});
                // The first pointer gives the position, the second is what Vertex later receives.
                // GLU may hold on to it until gluTessEndPolygon, so points_ must not move its
                // elements.
                gluTessVertex(tess, points_.back().data(), points_.back().data());
            }
            gluTessEndContour(tess);
        }
        gluTessEndPolygon(tess);
        gluDeleteTess(tess);
        // After an error the triangles may be partial, so the cap is left empty.
        if (failed_)
            triangles_.clear();
        triangles_.resize(triangles_.size() / 3 * 3);
        // Every triangle counter-clockwise seen from +z.
        for (std::size_t i = 0; i + 2 < triangles_.size(); i += 3) {
            const TGlyphPoint &a = triangles_[i], &b = triangles_[i + 1], &c = triangles_[i + 2];
            // Twice the signed area. For (0, 0), (0, 1), (1, 0) it is -1, clockwise, so the last
            // two points change places.
            if ((b[0] - a[0]) * (c[1] - a[1]) - (b[1] - a[1]) * (c[0] - a[0]) < 0)
                std::swap(triangles_[i + 1], triangles_[i + 2]);
        }
        return std::move(triangles_);
    }

private:
    static void Begin(GLenum, void*) {}
    static void EdgeFlag(GLboolean, void*) {}
    static void Error(GLenum, void* self) { static_cast<CapTessellator*>(self)->failed_ = true; }
    static void Vertex(void* data, void* self)
    {
        const double* p = static_cast<const double*>(data);
        static_cast<CapTessellator*>(self)->triangles_.push_back({float(p[0]), float(p[1])});
    }
    // GLU calls this where edges cross or points merge and needs a vertex in return; without it
    // such outlines end in an error. The neighbours and their weights go unused because a vertex
    // carries nothing but its position.
    static void Combine(GLdouble coords[3], void*[4], GLfloat[4], void** out, void* self)
    {
        auto* t = static_cast<CapTessellator*>(self);
        t->points_.push_back({coords[0], coords[1], 0});
        *out = t->points_.back().data();
    }

    std::deque<std::array<double, 3>> points_;  // stable addresses for the tessellator
    std::vector<TGlyphPoint> triangles_;
    bool failed_ = false;
};

}  // namespace

std::vector<char32_t> TextCodePoints(const QString& text)
{
    std::vector<char32_t> codes;
    // One entry a code point, with no shaping: a combining mark becomes an entry of its own.
    for (const char32_t c : text.toUcs4())
        codes.push_back(c);
    return codes;
}

bool BuildGlyphGeometry(const TGlyphFontSpec& font, char32_t code, TGlyphGeometry& geometry)
{
    // Callers reuse one object, so an early return must not leave the previous glyph in it.
    geometry = TGlyphGeometry();
    FontStore& store = Store();
    // Held to the end: the outline lives in the face's single glyph slot, is edited in place
    // below, and would be overwritten by another load.
    std::lock_guard<std::mutex> lock(store.Lock);
    FT_Face face = store.Face(store.Match(font, 0));
    if (!face || FT_Get_Char_Index(face, code) == 0) {
        FT_Face fallback = store.Face(store.Match(font, code));
        // The fallback is taken only if it really has the character. Otherwise the first face
        // stays, and index 0 loads its missing-glyph shape.
        if (fallback && FT_Get_Char_Index(fallback, code) != 0)
            face = fallback;
    }
    if (!face || face->units_per_EM == 0)
        return false;
    const FT_UInt index = FT_Get_Char_Index(face, code);
    // Without scaling, coordinates arrive in font units, so no character size has to be set on the
    // shared face.
    if (FT_Load_Glyph(face, index, FT_LOAD_NO_SCALE | FT_LOAD_NO_BITMAP | FT_LOAD_NO_HINTING) != 0
        || face->glyph->format != FT_GLYPH_FORMAT_OUTLINE)
        return false;
    const double unitsPerEm = face->units_per_EM;
    // Bold is made first, then the slant. Emboldening adds 1/24 em, so 41 units in an em of 1000.
    FT_Outline& outline = face->glyph->outline;
    // A style the face lacks is made from the outline.
    if (font.Bold && !(face->style_flags & FT_STYLE_FLAG_BOLD))
        FT_Outline_Embolden(&outline, static_cast<FT_Pos>(unitsPerEm / 24));
    if (font.Italic && !(face->style_flags & FT_STYLE_FLAG_ITALIC)) {
        // 16.16 fixed point: x gains about 0.2 y, so (100, 500) moves to about (200, 500) and the
        // baseline stays put.
        FT_Matrix shear{0x10000, 0x3333, 0, 0x10000};
        FT_Outline_Transform(&outline, &shear);
    }
    // Taken from the glyph metrics, which the outline edits above do not touch, so a made bold or
    // italic keeps the face's own spacing.
    geometry.Advance = static_cast<float>(face->glyph->metrics.horiAdvance / unitsPerEm);
    FT_BBox box{};
    // The control box counts curve control points as well, so it encloses the outline but may be
    // larger than it.
    FT_Outline_Get_CBox(&outline, &box);
    // A glyph without points, such as a space, has height 0 but keeps its advance.
    geometry.BlackBoxY = outline.n_points > 0 ? static_cast<float>((box.yMax - box.yMin) / unitsPerEm) : 0;

    OutlineWalk walk;
    walk.Scale = 1 / unitsPerEm;
    walk.Tolerance = GlyphFlatness * unitsPerEm;
    // Zeroed so that shift and delta leave the coordinates unchanged.
    FT_Outline_Funcs funcs{};
    funcs.move_to = &OutlineWalk::MoveTo;
    funcs.line_to = &OutlineWalk::LineTo;
    funcs.conic_to = &OutlineWalk::ConicTo;
    funcs.cubic_to = &OutlineWalk::CubicTo;
    if (FT_Outline_Decompose(&outline, &funcs, &walk) != 0)
        return false;
    // FreeType closes a contour by returning to its start, which stores that point twice. The copy
    // goes, since tessellator and side walls close the loop themselves.
    for (auto& contour : walk.Contours)
        if (contour.size() > 1 && contour.front() == contour.back())
            contour.pop_back();
    // Holes run against their outer contour and so subtract. A 500 by 500 square in a 1000-unit em
    // gives 250000 / 1000000 = 0.25.
    geometry.OutlineArea = std::abs(walk.SignedArea) / (unitsPerEm * unitsPerEm);
    // A positive area means counter-clockwise outer contours, with the fill to the left.
    geometry.FillSide = walk.SignedArea >= 0 ? 1 : -1;
    geometry.Contours = std::move(walk.Contours);
    geometry.CapTriangles = CapTessellator().Run(geometry.Contours);
    return true;
}

void EmitGlyph(const TGlyphGeometry& g, float extrusion)
{
    const float back = -extrusion;
    glBegin(GL_TRIANGLES);
    glNormal3f(0, 0, 1);
    for (const TGlyphPoint& p : g.CapTriangles)
        glVertex3f(p[0], p[1], 0);
    if (extrusion > 0) {
        glNormal3f(0, 0, -1);
        // Reading the list backwards reverses the winding of each triangle, as its size is a
        // multiple of 3, so the back cap is counter-clockwise seen from behind.
        for (std::size_t i = g.CapTriangles.size(); i-- > 0;)
            glVertex3f(g.CapTriangles[i][0], g.CapTriangles[i][1], back);
    }
    glEnd();
    if (extrusion > 0) {
        glBegin(GL_QUADS);
        for (const auto& contour : g.Contours)
            for (std::size_t i = 0; i < contour.size(); ++i) {
                const TGlyphPoint& a = contour[i];
                // Wraps to the first point, making the closing edge that the contour no longer
                // stores.
                const TGlyphPoint& b = contour[(i + 1) % contour.size()];
                // The edge turned to its right, flipped when the fill lies there. From (0, 0) to
                // (1, 0) with the fill on the left, this gives (0, -1), away from the letter.
                float nx = (b[1] - a[1]) * g.FillSide, ny = -(b[0] - a[0]) * g.FillSide;
                const float len = std::hypot(nx, ny);
                // Coinciding points have no direction, and normalising would divide by zero.
                if (len <= 0)
                    continue;
                glNormal3f(nx / len, ny / len, 0);
                // Counter-clockwise seen from outside the letter.
                if (g.FillSide > 0) {
                    glVertex3f(a[0], a[1], 0);
                    glVertex3f(a[0], a[1], back);
                    glVertex3f(b[0], b[1], back);
                    glVertex3f(b[0], b[1], 0);
                } else {
                    glVertex3f(a[0], a[1], 0);
                    glVertex3f(b[0], b[1], 0);
                    glVertex3f(b[0], b[1], back);
                    glVertex3f(a[0], a[1], back);
                }
            }
        glEnd();
    }
    glTranslatef(g.Advance, 0, 0);
}

bool BuildGlyphLists(const TGlyphFontSpec& font, const QString& text, float extrusion, int maxGlyphs,
                     GLuint& base, int& count, float& width, float& height)
{
    base = 0;
    count = 0;
    width = 0;
    height = 0;
    std::vector<char32_t> codes = TextCodePoints(text);
    // A negative maxGlyphs counts as 0 and ends in the empty-text return.
    if (static_cast<int>(codes.size()) > maxGlyphs)
        codes.resize(static_cast<std::size_t>(std::max(0, maxGlyphs)));
    if (codes.empty())
        return false;
    const GLuint first = glGenLists(static_cast<GLsizei>(codes.size()));
    if (first == 0)
        return false;
    TGlyphGeometry geometry;
    for (std::size_t k = 0; k < codes.size(); ++k) {
        // The result is not needed: a glyph that fails leaves no triangles or contours, and its
        // list is still compiled. List first + k thus always belongs to character k.
        BuildGlyphGeometry(font, codes[k], geometry);
        glNewList(first + static_cast<GLuint>(k), GL_COMPILE);
        EmitGlyph(geometry, extrusion);
        glEndList();
        width += geometry.Advance;
        height = std::max(height, geometry.BlackBoxY);
    }
    // Set only once the lists are compiled, so base stays 0 on the failure returns.
    base = first;
    count = static_cast<int>(codes.size());
    return true;
}
