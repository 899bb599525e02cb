/*
 * Works out which window pixels a flat drawing is sure to overwrite, and draws just the pieces
 * that remain visible. Corners go through the current OpenGL matrices and viewport to window
 * coordinates, which are rounded to half-open pixel boxes; UncoveredParts subtracts covering boxes
 * from a box, and DrawInParts runs a drawing once per remaining piece under the scissor. Separate
 * tests tell whether the blend state, a texture or a picture's alpha lets a drawing replace what
 * lies below. Doubtful cases are answered with "does not cover" or with the whole box, which costs
 * extra drawing but loses no pixels. The functions that query or draw need a current OpenGL
 * context.
 */
#include "gl/CoveredPieces.h"

#include "platform/Bitmap.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

// Pixel centres sit at i + 0.5; this margin keeps rounding of the
// rasteriser's edge arithmetic on the safe side.
constexpr double Margin = 1.0 / 64;

} // namespace

// Rounds inwards, so a pixel counts when its centre lies inside by the margin. Edges 10 and 20
// give columns [10, 20); a left edge at 10.5 runs through the centre of column 10, so the box
// starts at 11. A rectangle too thin to hold a centre gives an end that is not above its start.
TPixelBox PixelsSurelyInside(const TWindowRect& r)
{
    const double x0 = std::min(r.X0, r.X1);
    const double x1 = std::max(r.X0, r.X1);
    const double y0 = std::min(r.Y0, r.Y1);
    const double y1 = std::max(r.Y0, r.Y1);
    // Column i is inside when x0 + margin <= i + 0.5 <= x1 - margin.
    return {static_cast<int>(std::ceil(x0 + Margin - 0.5)), static_cast<int>(std::ceil(y0 + Margin - 0.5)),
            static_cast<int>(std::floor(x1 - Margin - 0.5)) + 1, static_cast<int>(std::floor(y1 - Margin - 0.5)) + 1};
}

// The opposite rounding: outwards, with one spare pixel on each side. Edges 10.2 and 20.7 give [9,
// 22). The corners may come in either order.
TPixelBox PixelsPossiblyInside(const TWindowRect& r)
{
    return {static_cast<int>(std::floor(std::min(r.X0, r.X1))) - 1, static_cast<int>(std::floor(std::min(r.Y0, r.Y1))) - 1,
            static_cast<int>(std::ceil(std::max(r.X0, r.X1))) + 1, static_cast<int>(std::ceil(std::max(r.Y0, r.Y1))) + 1};
}

// Subtracts the covers one after another from a growing list of pieces that do not overlap, so
// nothing is drawn twice. A 10 x 10 box with a 2 x 2 cover inside it leaves four pieces of 96
// pixels together. An empty result means the box is fully covered.
std::vector<TPixelBox> UncoveredParts(const TPixelBox& box, const std::vector<TPixelBox>& covers, std::size_t limit)
{
    std::vector<TPixelBox> parts;
    if (box.Empty())
        return parts;
    parts.push_back(box);
    for (const TPixelBox& c : covers) {
        if (c.Empty())
            continue;
        std::vector<TPixelBox> next;
        for (const TPixelBox& p : parts) {
            // The overlap of piece and cover; a piece the cover misses is kept whole.
            const TPixelBox cut{std::max(p.X0, c.X0), std::max(p.Y0, c.Y0), std::min(p.X1, c.X1), std::min(p.Y1, c.Y1)};
            if (cut.Empty()) {
                next.push_back(p);
                continue;
            }
            // The bands below and above the cut, then its left and right.
            const TPixelBox pieces[4] = {{p.X0, p.Y0, p.X1, cut.Y0},
                                         {p.X0, cut.Y1, p.X1, p.Y1},
                                         {p.X0, cut.Y0, cut.X0, cut.Y1},
                                         {cut.X1, cut.Y0, p.X1, cut.Y1}};
            for (const TPixelBox& q : pieces)
                if (!q.Empty())
                    next.push_back(q);
        }
        // Too many pieces would cost more draws than they save, so the whole box is returned as if
        // nothing covered it. The count is checked after every cover, even if a later cover would
        // have removed pieces.
        if (next.size() > limit)
            return {box};
        parts = std::move(next);
    }
    return parts;
}

namespace {

// The current modelview and projection matrices (column-major) and viewport.
struct TViewTransform {
    GLdouble Modelview[16];
    GLdouble Projection[16];
    GLint Viewport[4];
};

TViewTransform CurrentViewTransform()
{
    TViewTransform t{};
    glGetDoublev(GL_MODELVIEW_MATRIX, t.Modelview);
    glGetDoublev(GL_PROJECTION_MATRIX, t.Projection);
    glGetIntegerv(GL_VIEWPORT, t.Viewport);
    return t;
}

}  // namespace

// Maps two opposite corners of a rectangle in the plane z = 0 to window coordinates. The results
// keep the order of the inputs, so a mirroring scale leaves X0 above X1; the pixel box functions
// sort them. On false, out must not be used.
bool WindowRectOf(double x0, double y0, double x1, double y1, TWindowRect& out)
{
    const TViewTransform view = CurrentViewTransform();
    const GLdouble* mv = view.Modelview;
    const GLdouble* pr = view.Projection;
    const GLint* vp = view.Viewport;
    // Column-major; only scales and moves along the axes are followed.
    const auto plain = [](const GLdouble* m) {
        // A rotation or shear in x and y would make the window shape something other than an
        // upright rectangle. The usual perspective matrix has 0 at m[15] and is refused too.
        return m[1] == 0 && m[2] == 0 && m[3] == 0 && m[4] == 0 && m[6] == 0 && m[7] == 0 && m[15] == 1;
    };
    if (!plain(mv) || !plain(pr))
        return false;
    // With z = 0 the eye depth is just mv[14]. The last step maps -1..1 to the viewport: cx = 0 in
    // a viewport 800 wide starting at 0 gives 400.
    const auto toWindow = [&](double x, double y, double& wx, double& wy) {
        const double ex = mv[0] * x + mv[12];
        const double ey = mv[5] * y + mv[13];
        const double ez = mv[14];
        const double cx = pr[0] * ex + pr[8] * ez + pr[12];
        const double cy = pr[5] * ey + pr[9] * ez + pr[13];
        wx = vp[0] + (cx * 0.5 + 0.5) * vp[2];
        wy = vp[1] + (cy * 0.5 + 0.5) * vp[3];
    };
    toWindow(x0, y0, out.X0, out.Y0);
    toWindow(x1, y1, out.X1, out.Y1);
    return std::isfinite(out.X0) && std::isfinite(out.X1) && std::isfinite(out.Y0) && std::isfinite(out.Y1);
}

// The first pair replaces the destination only where the source alpha is 1 (source times 1 plus
// destination times 0); the second does so for every alpha. The caller must therefore know that
// the drawing is opaque.
bool BlendPairReplaces(GLenum src, GLenum dst)
{
    return (src == GL_SRC_ALPHA && dst == GL_ONE_MINUS_SRC_ALPHA) || (src == GL_ONE && dst == GL_ZERO);
}

// Tells whether opaque fragments written now would fully replace the colour below. The depth test
// is not looked at. Ask this outside DrawInParts, whose scissor would turn the answer to false.
bool DrawStateReplacesPixels(bool ownBlendPair)
{
    // Each of these can drop fragments, alter them or give them partial coverage, leaving some of
    // the old colour visible.
    if (glIsEnabled(GL_CULL_FACE) || glIsEnabled(GL_STENCIL_TEST) || glIsEnabled(GL_ALPHA_TEST)
        || glIsEnabled(GL_COLOR_LOGIC_OP) || glIsEnabled(GL_SCISSOR_TEST) || glIsEnabled(GL_POLYGON_SMOOTH)
        || glIsEnabled(GL_SAMPLE_ALPHA_TO_COVERAGE) || glIsEnabled(GL_SAMPLE_COVERAGE))
        return false;
    GLboolean mask[4] = {};
    glGetBooleanv(GL_COLOR_WRITEMASK, mask);
    if (!mask[0] || !mask[1] || !mask[2] || !mask[3])
        return false;
    // The query returns two values, for front and back faces. Line or point mode would leave the
    // interior unpainted.
    GLint modes[2] = {};
    glGetIntegerv(GL_POLYGON_MODE, modes);
    if (modes[0] != GL_FILL || modes[1] != GL_FILL)
        return false;
    // Without blending the source is written as it is, whatever its alpha, so the factors need no
    // look.
    if (!glIsEnabled(GL_BLEND))
        return true;
    GLint srcRgb = 0, dstRgb = 0, srcAlpha = 0, dstAlpha = 0, eqRgb = 0, eqAlpha = 0;
    glGetIntegerv(GL_BLEND_SRC_RGB, &srcRgb);
    glGetIntegerv(GL_BLEND_DST_RGB, &dstRgb);
    glGetIntegerv(GL_BLEND_SRC_ALPHA, &srcAlpha);
    glGetIntegerv(GL_BLEND_DST_ALPHA, &dstAlpha);
    glGetIntegerv(GL_BLEND_EQUATION_RGB, &eqRgb);
    glGetIntegerv(GL_BLEND_EQUATION_ALPHA, &eqAlpha);
    const auto replaces = [](GLint src, GLint dst) {
        return BlendPairReplaces(static_cast<GLenum>(src), static_cast<GLenum>(dst));
    };
    // Checked even with ownBlendPair, because a drawing that sets its own factors still runs under
    // the current equation.
    if (eqRgb != GL_FUNC_ADD || eqAlpha != GL_FUNC_ADD)
        return false;
    return ownBlendPair || (replaces(srcRgb, dstRgb) && replaces(srcAlpha, dstAlpha));
}

// False also when the texture cannot be queried, so false means "not known to be opaque".
bool TextureWithoutAlpha(GLuint texture)
{
    TTextureFacts facts;
    return TextureFacts(texture, facts) && !facts.HasAlpha;
}

// Binds the texture for the queries and then puts the previous 2D binding back. On false, facts is
// left untouched.
bool TextureFacts(GLuint texture, TTextureFacts& facts)
{
    if (texture == 0 || !glIsTexture(texture))
        return false;
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    glBindTexture(GL_TEXTURE_2D, texture);
    // alphaBits starts at 1 so that a query that writes nothing leaves the texture counted as
    // having alpha, the cautious answer.
    GLint w = 0, h = 0, alphaBits = 1, minFilter = GL_LINEAR;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &h);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_ALPHA_SIZE, &alphaBits);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &minFilter);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(bound));
    facts.Width = w;
    facts.Height = h;
    facts.HasAlpha = alphaBits != 0;
    // Judged by the filter alone: the filters other than these two sample mipmaps.
    facts.Mipmapped = minFilter != GL_NEAREST && minFilter != GL_LINEAR;
    return true;
}

// Full transform with perspective divide, for matrices WindowRectOf refuses. x and y are set only
// once the depth checks pass; w is set in either case.
bool PointToWindow(const GLdouble* modelview, const GLdouble* projection, const GLint* viewport, const double p[3],
                   double& x, double& y, double& w)
{
    double e[4];
    double clip[4];
    for (int r = 0; r < 4; ++r)
        e[r] = modelview[r] * p[0] + modelview[4 + r] * p[1] + modelview[8 + r] * p[2] + modelview[12 + r];
    for (int r = 0; r < 4; ++r)
        clip[r] = projection[r] * e[0] + projection[4 + r] * e[1] + projection[8 + r] * e[2] + projection[12 + r] * e[3];
    // In front of the eye and well inside the depth range: nothing there is
    // clipped away.
    w = clip[3];
    // Written as negated comparisons so that NaN fails as well. A w near or below zero would make
    // the division blow up or mirror the point.
    if (!(w > 1e-6) || !(std::abs(clip[2]) <= 0.999 * w))
        return false;
    x = viewport[0] + (clip[0] / w * 0.5 + 0.5) * viewport[2];
    y = viewport[1] + (clip[1] / w * 0.5 + 0.5) * viewport[3];
    return std::isfinite(x) && std::isfinite(y);
}

// True when the centres of the viewport's corner pixels lie at least margin pixels inside every
// edge of the projected quad. The corners must follow each other around the quad; either direction
// will do.
bool QuadCoversViewport(const double corners[4][3], double margin)
{
    const TViewTransform view = CurrentViewTransform();
    const GLdouble* mv = view.Modelview;
    const GLdouble* pr = view.Projection;
    const GLint* vp = view.Viewport;
    double wx[4];
    double wy[4];
    for (int i = 0; i < 4; ++i) {
        double w = 0;
        if (!PointToWindow(mv, pr, vp, corners[i], wx[i], wy[i], w))
            return false;
    }
    // A planar quad in front of the eye projects to a convex one; the view,
    // being convex too, lies inside it when its corners do.
    double area = 0;
    // Shoelace sum: twice the signed area in square pixels, positive when the corners run
    // counterclockwise.
    for (int i = 0; i < 4; ++i) {
        const int k = (i + 1) % 4;
        area += wx[i] * wy[k] - wx[k] * wy[i];
    }
    // A quad seen almost edge-on has no reliable direction or inside.
    if (std::abs(area) < 1)
        return false;
    const double turn = area > 0 ? 1 : -1;
    // The centres of the view's corner pixels.
    const double left = vp[0] + 0.5;
    const double right = vp[0] + vp[2] - 0.5;
    const double bottom = vp[1] + 0.5;
    const double top = vp[1] + vp[3] - 0.5;
    const double px[4] = {left, right, right, left};
    const double py[4] = {bottom, bottom, top, top};
    for (int i = 0; i < 4; ++i) {
        const int k = (i + 1) % 4;
        const double ex = wx[k] - wx[i];
        const double ey = wy[k] - wy[i];
        const double length = std::hypot(ex, ey);
        if (length < 1e-9)
            return false;
        // Also the corners of the quad must turn the same way everywhere.
        const int m = (i + 2) % 4;
        // The corner after each edge must lie on its inner side, which refuses concave, crossed
        // and degenerate outlines that the edge distances below would misjudge.
        if (turn * (ex * (wy[m] - wy[i]) - ey * (wx[m] - wx[i])) <= 0)
            return false;
        for (int p = 0; p < 4; ++p) {
            // The cross product divided by the edge length is the distance from the edge in
            // pixels, positive inside. A quad that matches the view exactly gives 0.5 for the
            // nearest pixel centres, so it passes a margin of 0.5 but not 0.6.
            const double inside = turn * (ex * (py[p] - wy[i]) - ey * (px[p] - wx[i])) / length;
            if (inside < margin)
                return false;
        }
    }
    return true;
}

// Calls draw once per non-empty piece, so draw must give the same result on each call and leave
// the scissor alone. Pieces that overlap would blend twice where they do.
void DrawInParts(const std::vector<TPixelBox>& parts, const std::function<void()>& draw, bool drawWhenNone)
{
    const GLboolean wasOn = glIsEnabled(GL_SCISSOR_TEST);
    GLint old[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_SCISSOR_BOX, old);
    // The scissor comes back as it was however the drawing ends.
    struct TRestore {
        GLboolean WasOn;
        const GLint* Old;
        ~TRestore()
        {
            glScissor(Old[0], Old[1], Old[2], Old[3]);
            if (!WasOn)
                glDisable(GL_SCISSOR_TEST);
        }
    } restore{wasOn, old};
    if (!wasOn)
        glEnable(GL_SCISSOR_TEST);
    bool drawn = false;
    for (const TPixelBox& p : parts) {
        TPixelBox box = p;
        if (wasOn) {
            // An active scissor of the caller still applies: its x, y, width and height are turned
            // into edges and intersected with the piece.
            box = {std::max(box.X0, old[0]), std::max(box.Y0, old[1]), std::min(box.X1, old[0] + old[2]),
                   std::min(box.Y1, old[1] + old[3])};
        }
        if (box.Empty())
            continue;
        glScissor(box.X0, box.Y0, box.X1 - box.X0, box.Y1 - box.Y0);
        draw();
        drawn = true;
    }
    if (!drawn && drawWhenNone) {
        // An empty scissor box rejects every fragment, so draw runs once for its other effects
        // without touching a pixel.
        glScissor(0, 0, 0, 0);
        draw();
    }
}

// Lays down depth without colour in the given pieces. The depth test and depth mask stay as the
// caller set them, so depth is written only if they allow it.
void DrawDepthInParts(const std::vector<TPixelBox>& parts, const std::function<void()>& draw)
{
    GLboolean mask[4] = {GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE};
    glGetBooleanv(GL_COLOR_WRITEMASK, mask);
    // The colour writes come back as they were however the drawing ends.
    struct TRestore {
        const GLboolean* Mask;
        ~TRestore() { glColorMask(Mask[0], Mask[1], Mask[2], Mask[3]); }
    } restore{mask};
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    DrawInParts(parts, draw);
}

namespace {

// The box of the opaque pixels of a picture, columns [X0, X1) and rows
// [Y0, Y1) in the order row(y) gives them; none when the fully opaque pixels
// do not fill a box. The pixels have 4 bytes, alpha last.
template <typename Row>
std::optional<TPixelBox> OpaqueRectOfRows(int w, int h, const Row& row)
{
    // Starting values outside the picture let the first opaque pixel set all four sides; right
    // stays -1 when there is none.
    int left = w;
    int right = -1;
    int top = h;
    int bottom = -1;
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* line = row(y);
        int first = -1;
        int last = -1;
        for (int x = 0; x < w; ++x) {
            if (line[x * 4 + 3] == 255) {
                if (first < 0)
                    first = x;
                last = x;
            }
        }
        if (first < 0)
            continue;
        left = std::min(left, first);
        right = std::max(right, last);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
    }
    if (right < 0)
        return std::nullopt;
    // The first pass finds only the bounding box, so a second one looks for holes. Opaque pixels
    // at (0, 0) and (1, 1) alone span a 2 x 2 box, but (1, 0) is not opaque and the result is
    // none. Alpha 254 already counts as a hole.
    for (int y = top; y <= bottom; ++y) {
        const std::uint8_t* line = row(y);
        for (int x = left; x <= right; ++x)
            if (line[x * 4 + 3] != 255)
                return std::nullopt;
    }
    return TPixelBox{left, top, right + 1, bottom + 1};
}

// A 24-bit picture has no alpha and is opaque throughout; formats other than 24 and 32 bits give
// none.
std::optional<TPixelBox> OpaqueRectOf(const Bitmap& picture)
{
    const int w = picture.Width();
    const int h = picture.Height();
    if (picture.IsEmpty() || w <= 0 || h <= 0)
        return std::nullopt;
    if (picture.Format() == PixelFormat::pf24bit)
        return TPixelBox{0, 0, w, h};
    if (picture.Format() != PixelFormat::pf32bit)
        return std::nullopt;
    return OpaqueRectOfRows(w, h, [&picture](int y) { return picture.ScanLine(y); });
}

} // namespace

// Gives one inset per axis, the larger of the two sides, so the box it describes is centred and
// holds when the picture is mirrored. With width 100 and opaque columns 10 to 94, the sides are 10
// and 5 and the inset is 10.
TOpaqueInset OpaqueInset(const Bitmap& picture)
{
    const std::optional<TPixelBox> r = OpaqueRectOf(picture);
    if (!r)
        return {};
    return {true, std::max(r->X0, picture.Width() - r->X1), std::max(r->Y0, picture.Height() - r->Y1)};
}

// Expects rows packed without padding and returns the box as fractions of the size, with row 0 at
// 0. Four columns with the middle two opaque over the full height give 0.25 to 0.75 across.
TTexOpaqueBox OpaqueBoxOfPixels(const std::uint8_t* pixels, int width, int height, int bytesPerPixel)
{
    if (!pixels || width <= 0 || height <= 0 || (bytesPerPixel != 3 && bytesPerPixel != 4))
        return {};
    std::optional<TPixelBox> r = TPixelBox{0, 0, width, height};
    if (bytesPerPixel == 4) {
        const std::size_t stride = static_cast<std::size_t>(width) * 4;
        r = OpaqueRectOfRows(width, height,
                             [pixels, stride](int y) { return pixels + stride * static_cast<std::size_t>(y); });
    }
    if (!r)
        return {};
    const double w = width;
    const double h = height;
    return {true, static_cast<float>(r->X0 / w), static_cast<float>(r->Y0 / h), static_cast<float>(r->X1 / w),
            static_cast<float>(r->Y1 / h)};
}

// For a picture at the top-left of a texture that may be larger, with rows stored bottom-up. An
// opaque 100 x 50 picture on 128 x 64 gives 0 to 0.78125 across and 0.21875 to 1 upwards. A
// texture smaller than the picture gives the default result.
TTexOpaqueBox OpaqueBoxOfPictureRows(const Bitmap& picture, int texWidth, int texHeight)
{
    if (texWidth < picture.Width() || texHeight < picture.Height())
        return {};
    const std::optional<TPixelBox> r = OpaqueRectOf(picture);
    if (!r)
        return {};
    const double tw = texWidth;
    const double th = texHeight;
    // Row y of the picture is row texHeight - 1 - y of the texture.
    return {true, static_cast<float>(r->X0 / tw), static_cast<float>((th - r->Y1) / th),
            static_cast<float>(r->X1 / tw), static_cast<float>((th - r->Y0) / th)};
}
