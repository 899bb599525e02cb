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

bool WindowRectOf(double x0, double y0, double x1, double y1, TWindowRect& out)
{
    GLdouble mv[16];
    GLdouble pr[16];
    GLint vp[4];
    glGetDoublev(GL_MODELVIEW_MATRIX, mv);
    glGetDoublev(GL_PROJECTION_MATRIX, pr);
    glGetIntegerv(GL_VIEWPORT, vp);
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
