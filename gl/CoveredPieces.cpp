#include "gl/CoveredPieces.h"

#include "platform/Bitmap.h"

#include <algorithm>
#include <cmath>

namespace {

// Pixel centres sit at i + 0.5; this margin keeps rounding of the
// rasteriser's edge arithmetic on the safe side.
constexpr double Margin = 1.0 / 64;

} // namespace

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

TPixelBox PixelsPossiblyInside(const TWindowRect& r)
{
    return {static_cast<int>(std::floor(std::min(r.X0, r.X1))) - 1, static_cast<int>(std::floor(std::min(r.Y0, r.Y1))) - 1,
            static_cast<int>(std::ceil(std::max(r.X0, r.X1))) + 1, static_cast<int>(std::ceil(std::max(r.Y0, r.Y1))) + 1};
}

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

bool WindowRectOf(double x0, double y0, double x1, double y1, TWindowRect& out)
{
    const TViewTransform view = CurrentViewTransform();
    const GLdouble* mv = view.Modelview;
    const GLdouble* pr = view.Projection;
    const GLint* vp = view.Viewport;
    // Column-major; only scales and moves along the axes are followed.
    const auto plain = [](const GLdouble* m) {
        return m[1] == 0 && m[2] == 0 && m[3] == 0 && m[4] == 0 && m[6] == 0 && m[7] == 0 && m[15] == 1;
    };
    if (!plain(mv) || !plain(pr))
        return false;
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

bool BlendPairReplaces(GLenum src, GLenum dst)
{
    return (src == GL_SRC_ALPHA && dst == GL_ONE_MINUS_SRC_ALPHA) || (src == GL_ONE && dst == GL_ZERO);
}

bool DrawStateReplacesPixels()
{
    if (glIsEnabled(GL_CULL_FACE) || glIsEnabled(GL_STENCIL_TEST) || glIsEnabled(GL_ALPHA_TEST)
        || glIsEnabled(GL_COLOR_LOGIC_OP) || glIsEnabled(GL_SCISSOR_TEST))
        return false;
    GLboolean mask[4] = {};
    glGetBooleanv(GL_COLOR_WRITEMASK, mask);
    if (!mask[0] || !mask[1] || !mask[2] || !mask[3])
        return false;
    GLint modes[2] = {};
    glGetIntegerv(GL_POLYGON_MODE, modes);
    if (modes[0] != GL_FILL || modes[1] != GL_FILL)
        return false;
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
    return replaces(srcRgb, dstRgb) && replaces(srcAlpha, dstAlpha) && eqRgb == GL_FUNC_ADD && eqAlpha == GL_FUNC_ADD;
}

bool TextureWithoutAlpha(GLuint texture)
{
    if (texture == 0 || !glIsTexture(texture))
        return false;
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    glBindTexture(GL_TEXTURE_2D, texture);
    GLint alphaBits = 1;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_ALPHA_SIZE, &alphaBits);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(bound));
    return alphaBits == 0;
}

bool QuadCoversViewport(const double corners[4][3], double margin)
{
    const TViewTransform view = CurrentViewTransform();
    const GLdouble* mv = view.Modelview;
    const GLdouble* pr = view.Projection;
    const GLint* vp = view.Viewport;
    double wx[4];
    double wy[4];
    for (int i = 0; i < 4; ++i) {
        const double* c = corners[i];
        double e[4];
        double clip[4];
        for (int r = 0; r < 4; ++r)
            e[r] = mv[r] * c[0] + mv[4 + r] * c[1] + mv[8 + r] * c[2] + mv[12 + r];
        for (int r = 0; r < 4; ++r)
            clip[r] = pr[r] * e[0] + pr[4 + r] * e[1] + pr[8 + r] * e[2] + pr[12 + r] * e[3];
        // In front of the eye and well inside the depth range: nothing of
        // the quad is clipped away there.
        const double w = clip[3];
        if (!(w > 1e-6) || std::abs(clip[2]) > 0.999 * w)
            return false;
        wx[i] = vp[0] + (clip[0] / w * 0.5 + 0.5) * vp[2];
        wy[i] = vp[1] + (clip[1] / w * 0.5 + 0.5) * vp[3];
        if (!std::isfinite(wx[i]) || !std::isfinite(wy[i]))
            return false;
    }
    // A planar quad in front of the eye projects to a convex one; the view,
    // being convex too, lies inside it when its corners do.
    double area = 0;
    for (int i = 0; i < 4; ++i) {
        const int k = (i + 1) % 4;
        area += wx[i] * wy[k] - wx[k] * wy[i];
    }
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
        if (turn * (ex * (wy[m] - wy[i]) - ey * (wx[m] - wx[i])) <= 0)
            return false;
        for (int p = 0; p < 4; ++p) {
            const double inside = turn * (ex * (py[p] - wy[i]) - ey * (px[p] - wx[i])) / length;
            if (inside < margin)
                return false;
        }
    }
    return true;
}

void DrawInParts(const std::vector<TPixelBox>& parts, const std::function<void()>& draw)
{
    const GLboolean wasOn = glIsEnabled(GL_SCISSOR_TEST);
    GLint old[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_SCISSOR_BOX, old);
    if (!wasOn)
        glEnable(GL_SCISSOR_TEST);
    for (const TPixelBox& p : parts) {
        TPixelBox box = p;
        if (wasOn) {
            box = {std::max(box.X0, old[0]), std::max(box.Y0, old[1]), std::min(box.X1, old[0] + old[2]),
                   std::min(box.Y1, old[1] + old[3])};
        }
        if (box.Empty())
            continue;
        glScissor(box.X0, box.Y0, box.X1 - box.X0, box.Y1 - box.Y0);
        draw();
    }
    glScissor(old[0], old[1], old[2], old[3]);
    if (!wasOn)
        glDisable(GL_SCISSOR_TEST);
}

TOpaqueInset OpaqueInset(const Bitmap& picture)
{
    const int w = picture.Width();
    const int h = picture.Height();
    if (picture.IsEmpty() || w <= 0 || h <= 0)
        return {};
    if (picture.Format() == PixelFormat::pf24bit)
        return {true, 0, 0};
    if (picture.Format() != PixelFormat::pf32bit)
        return {};
    // The box of the fully opaque pixels, then a check that it holds nothing
    // else.
    int left = w;
    int right = -1;
    int top = h;
    int bottom = -1;
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* row = picture.ScanLine(y);
        int first = -1;
        int last = -1;
        for (int x = 0; x < w; ++x) {
            if (row[x * 4 + 3] == 255) {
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
        return {};
    for (int y = top; y <= bottom; ++y) {
        const std::uint8_t* row = picture.ScanLine(y);
        for (int x = left; x <= right; ++x)
            if (row[x * 4 + 3] != 255)
                return {};
    }
    return {true, std::max(left, w - 1 - right), std::max(top, h - 1 - bottom)};
}
