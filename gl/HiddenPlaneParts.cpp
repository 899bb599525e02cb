#include "gl/HiddenPlaneParts.h"

#include "gl/GlHelpers.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <typeinfo>

namespace {

// Window rows are taken in bands of this height: a turned plane paints a
// box in each band it crosses from side to side.
constexpr int BandRows = 16;
// A plane is drawn in at most this many parts; beyond, neighbouring bands
// are drawn together (drawing more than needed is always right).
constexpr std::size_t MaxParts = 24;

struct TPoint {
    double X = 0;
    double Y = 0;
};

// The matrices and viewport a pass draws under.
struct TView {
    GLdouble Projection[16];
    GLint Viewport[4];
};

TView CurrentView()
{
    TView view{};
    glGetDoublev(GL_PROJECTION_MATRIX, view.Projection);
    glGetIntegerv(GL_VIEWPORT, view.Viewport);
    return view;
}

struct TBandLayout {
    int Bottom = 0;    // first row of band 0
    int Top = 0;       // one past the last row of the view
    int Left = 0;
    int Right = 0;
    int Count = 0;
    int Row0(int band) const { return Bottom + band * BandRows; }
    int Row1(int band) const { return std::min(Top, Bottom + (band + 1) * BandRows); }
    // The band of a box laid in one band.
    std::size_t Of(const TPixelBox& box) const { return static_cast<std::size_t>((box.Y0 - Bottom) / BandRows); }
};

TBandLayout BandsOf(const GLint* vp)
{
    TBandLayout b;
    b.Bottom = vp[1];
    b.Top = vp[1] + std::max(0, vp[3]);
    b.Left = vp[0];
    b.Right = vp[0] + std::max(0, vp[2]);
    b.Count = (b.Top - b.Bottom + BandRows - 1) / BandRows;
    return b;
}

// The modelview a plane is drawn under: the current one, the plane's zoom
// (fixed at rest) and its pose, as its draw applies them.
void PlaneModelview(const Tqz3DRect& plane, GLdouble* out)
{
    glPushMatrix();
    plane.ApplyRestPose();
    glGetDoublev(GL_MODELVIEW_MATRIX, out);
    glPopMatrix();
}

// A point of the plane in the window, with its clip w.
bool ToWindow(const GLdouble* mv, const TView& view, const TVec3& p, TPoint& out, double& w)
{
    const double point[3] = {p.X, p.Y, p.Z};
    return PointToWindow(mv, view.Projection, view.Viewport, point, out.X, out.Y, w);
}

// Where the horizontal line at y crosses the convex polygon: [left, right],
// false when it misses.
bool SliceAt(const std::array<TPoint, 4>& poly, double y, double& left, double& right)
{
    left = INFINITY;
    right = -INFINITY;
    for (std::size_t i = 0; i < poly.size(); ++i) {
        const TPoint& a = poly[i];
        const TPoint& b = poly[(i + 1) % poly.size()];
        if (y < std::min(a.Y, b.Y) || y > std::max(a.Y, b.Y))
            continue;
        if (a.Y == b.Y) {
            left = std::min({left, a.X, b.X});
            right = std::max({right, a.X, b.X});
            continue;
        }
        const double x = a.X + (b.X - a.X) * (y - a.Y) / (b.Y - a.Y);
        left = std::min(left, x);
        right = std::max(right, x);
    }
    return left <= right;
}

// The columns [x0, x1) a convex polygon may touch within rows [y0, y1).
bool ColumnsTouched(const std::array<TPoint, 4>& poly, double y0, double y1, int& x0, int& x1)
{
    double lo = INFINITY;
    double hi = -INFINITY;
    for (const TPoint& p : poly) {
        if (p.Y >= y0 && p.Y <= y1) {
            lo = std::min(lo, p.X);
            hi = std::max(hi, p.X);
        }
    }
    for (const double y : {y0, y1}) {
        double l = 0;
        double r = 0;
        if (SliceAt(poly, y, l, r)) {
            lo = std::min(lo, l);
            hi = std::max(hi, r);
        }
    }
    if (!(lo <= hi))
        return false;
    x0 = static_cast<int>(std::floor(lo)) - 1;
    x1 = static_cast<int>(std::ceil(hi)) + 1;
    return true;
}

// Whether drawing the graphic again and again changes nothing of its play,
// and it sets no state but its own: a plain plane at rest.
bool QuietPlane(const Tkd3DGraphic& g)
{
    const auto* rect = dynamic_cast<const Tkd3DRect*>(&g);
    return rect && !rect->OnDraw && !g.OnBeforeDraw && ((!g.OnShowed && !g.OnShowing) || g.ShowEventsReloadOnly);
}

// The graphics of a layer pass in drawing order, as far as it is made of
// quiet planes: a plane further on could be drawn in a state they leave
// changed, or the drawing could end before it. complete tells whether the
// pass holds nothing else.
std::vector<std::size_t> QuietPass(const Tkd3DScene& scene, int layer, bool* complete = nullptr)
{
    const std::vector<Tkd3DGraphic*>& graphics = scene.Graphics();
    std::vector<std::size_t> pass;
    for (std::size_t i = 0; i < graphics.size(); ++i) {
        const Tkd3DGraphic* g = graphics[i];
        if (!g->Visible || g->Layer != layer)
            continue;
        if (!QuietPlane(*g)) {
            if (complete)
                *complete = false;
            return pass;
        }
        pass.push_back(i);
    }
    if (complete)
        *complete = true;
    return pass;
}

// [a0, a1] within [lo, hi] as a part of the unit range running from first to
// last: false when nothing is left.
bool UnitRange(double first, double last, double lo, double hi, double& s0, double& s1)
{
    if (first == last)
        return false;
    const double a = std::max(std::min(first, last), lo);
    const double b = std::min(std::max(first, last), hi);
    if (!(a < b))
        return false;
    s0 = (a - first) / (last - first);
    s1 = (b - first) / (last - first);
    if (s0 > s1)
        std::swap(s0, s1);
    s0 = std::clamp(s0, 0.0, 1.0);
    s1 = std::clamp(s1, 0.0, 1.0);
    return s0 < s1;
}

std::vector<TPixelBox> OpaqueBoxesUnder(const Tqz3DRect& plane, std::int32_t now, const TOpaqueBoxLookup& opaqueBox,
                                        const TView& view, const GLdouble* mv)
{
    if (!plane.Visible || !plane.AtRest(now) || plane.DepthTest || plane.Lit || plane.PolygonMode != GL_FILL
        || !BlendPairReplaces(plane.BlendSrc, plane.BlendDst) || plane.DrawsNothing())
        return {};
    const std::array<TQuadVertex, 4> vertices = plane.PlaneVertices();
    for (const TQuadVertex& v : vertices) {
        if (v.Color.A != 1.0f)
            return {};
    }
    // A flat parallelogram: both triangles of the quad lay the texture
    // out alike.
    const std::array<TVec3, 4>& c = plane.Corners;
    const double size = std::abs(c[1].X - c[0].X) + std::abs(c[1].Y - c[0].Y) + std::abs(c[3].X - c[0].X)
                        + std::abs(c[3].Y - c[0].Y) + std::abs(c[1].Z - c[0].Z) + std::abs(c[3].Z - c[0].Z);
    const double skew = std::abs(c[0].X + c[2].X - c[1].X - c[3].X) + std::abs(c[0].Y + c[2].Y - c[1].Y - c[3].Y)
                        + std::abs(c[0].Z + c[2].Z - c[1].Z - c[3].Z);
    if (!(size > 0) || skew > size * 1e-5)
        return {};

    std::array<TPoint, 4> corners;
    std::array<double, 4> ws{};
    for (std::size_t i = 0; i < 4; ++i) {
        if (!ToWindow(mv, view, c[i], corners[i], ws[i]))
            return {};
    }
    // The part of the plane (s across, t up) painted opaquely.
    double s0 = 0, s1 = 1, t0 = 0, t1 = 1;
    if (plane.Textured) {
        TTextureFacts facts;
        if (!TextureFacts(plane.TextureDrawnNext(), facts))
            return {};
        if (facts.HasAlpha) {
            const TTexOpaqueBox box = opaqueBox ? opaqueBox(plane.TextureDrawnNext()) : TTexOpaqueBox{};
            if (!box.Known || facts.Width <= 0 || facts.Height <= 0)
                return {};
            // Texels per window pixel at the densest: the mean along each
            // edge, times how much nearer one end is than the other.
            const TTexRect tr = plane.TexRectDrawnNext();
            const double texels[4] = {std::abs(tr.Right - tr.Left) * facts.Width,
                                      std::abs(tr.Top - tr.Bottom) * facts.Height,
                                      std::abs(tr.Right - tr.Left) * facts.Width,
                                      std::abs(tr.Top - tr.Bottom) * facts.Height};
            double shrink = 0;
            for (std::size_t i = 0; i < 4; ++i) {
                const std::size_t k = (i + 1) % 4;
                const double length = std::hypot(corners[k].X - corners[i].X, corners[k].Y - corners[i].Y);
                if (!(length > 1e-6))
                    return {};
                const double nearer = std::max(ws[i] / ws[k], ws[k] / ws[i]);
                shrink = std::max(shrink, texels[i] / length * nearer);
            }
            // Filtering reaches a texel or two past the point sampled, more
            // when the picture is drawn smaller than its texture; a picture
            // scaled to its texture softens one texel more.
            const double reach = (facts.Mipmapped ? 8 : 2) * std::max(1.0, shrink) + 3;
            const double du = reach / facts.Width;
            const double dv = reach / facts.Height;
            if (!UnitRange(tr.Left, tr.Right, box.U0 + du, box.U1 - du, s0, s1)
                || !UnitRange(tr.Bottom, tr.Top, box.V0 + dv, box.V1 - dv, t0, t1))
                return {};
        }
    }
    const auto at = [&c](double s, double t) {
        return TVec3{static_cast<float>(c[0].X + s * (c[1].X - c[0].X) + t * (c[3].X - c[0].X)),
                     static_cast<float>(c[0].Y + s * (c[1].Y - c[0].Y) + t * (c[3].Y - c[0].Y)),
                     static_cast<float>(c[0].Z + s * (c[1].Z - c[0].Z) + t * (c[3].Z - c[0].Z))};
    };
    const TVec3 inner[4] = {at(s0, t0), at(s1, t0), at(s1, t1), at(s0, t1)};
    std::array<TPoint, 4> poly;
    for (std::size_t i = 0; i < 4; ++i) {
        double w = 0;
        if (!ToWindow(mv, view, inner[i], poly[i], w))
            return {};
    }
    double area = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        const std::size_t k = (i + 1) % 4;
        area += poly[i].X * poly[k].Y - poly[k].X * poly[i].Y;
    }
    if (std::abs(area) < 2)
        return {};

    // In each band, the columns whose whole pixels lie inside at the band's
    // lowest and highest edge, so inside all through it (the polygon is
    // convex).
    constexpr double Edge = 1.0 / 64;
    const TBandLayout bands = BandsOf(view.Viewport);
    std::vector<TPixelBox> boxes;
    for (int b = 0; b < bands.Count; ++b) {
        const int r0 = bands.Row0(b);
        const int r1 = bands.Row1(b);
        double l0 = 0, h0 = 0, l1 = 0, h1 = 0;
        if (!SliceAt(poly, r0, l0, h0) || !SliceAt(poly, r1, l1, h1))
            continue;
        const int x0 = std::max(bands.Left, static_cast<int>(std::ceil(std::max(l0, l1) + Edge)));
        const int x1 = std::min(bands.Right, static_cast<int>(std::floor(std::min(h0, h1) - Edge)));
        if (x0 < x1)
            boxes.push_back({x0, r0, x1, r1});
    }
    return boxes;
}

// Column intervals of one band, sorted, apart.
using TSpans = std::vector<std::pair<int, int>>;

void AddSpan(TSpans& spans, int x0, int x1)
{
    if (x0 >= x1)
        return;
    spans.emplace_back(x0, x1);
    std::sort(spans.begin(), spans.end());
    TSpans merged;
    for (const auto& s : spans) {
        if (!merged.empty() && s.first <= merged.back().second)
            merged.back().second = std::max(merged.back().second, s.second);
        else
            merged.push_back(s);
    }
    spans.swap(merged);
}

// [x0, x1) less the spans.
TSpans SpansLeft(int x0, int x1, const TSpans& covered)
{
    TSpans left;
    int from = x0;
    for (const auto& s : covered) {
        if (s.second <= from)
            continue;
        if (s.first >= x1)
            break;
        if (s.first > from)
            left.emplace_back(from, s.first);
        from = std::max(from, s.second);
    }
    if (from < x1)
        left.emplace_back(from, x1);
    return left;
}

// The spans of each band the plane may touch less the covered ones; false
// when nothing of it is covered.
bool PartsLeft(const Tqz3DRect& plane, const GLdouble* mv, const TView& view, const TBandLayout& bands,
               const std::vector<TSpans>& covered, std::vector<TSpans>& left)
{
    // A mirror image hangs below the plane, turned its own way: the plane
    // may touch any column.
    std::array<TPoint, 4> poly;
    bool bounded = !plane.Reflect;
    for (std::size_t k = 0; k < 4 && bounded; ++k) {
        double w = 0;
        bounded = ToWindow(mv, view, plane.Corners[k], poly[k], w);
    }
    left.assign(static_cast<std::size_t>(bands.Count), {});
    bool hidesSome = false;
    for (int b = 0; b < bands.Count; ++b) {
        int x0 = bands.Left;
        int x1 = bands.Right;
        if (bounded && !ColumnsTouched(poly, bands.Row0(b) - 0.5, bands.Row1(b) + 0.5, x0, x1))
            continue;
        x0 = std::max(x0, bands.Left);
        x1 = std::min(x1, bands.Right);
        if (x0 >= x1)
            continue;
        TSpans spans = SpansLeft(x0, x1, covered[static_cast<std::size_t>(b)]);
        if (spans.size() != 1 || spans.front() != std::make_pair(x0, x1))
            hidesSome = true;
        left[static_cast<std::size_t>(b)] = std::move(spans);
    }
    return hidesSome;
}

// The parts for the spans left in each band: bands taken in groups
// (the spans of a group joined) as large as needed to stay within MaxParts,
// groups with the same spans one above the other drawn as one.
std::vector<TPixelBox> PartsOf(const std::vector<TSpans>& left, const TBandLayout& bands)
{
    for (int group = 1;; group *= 2) {
        std::vector<TPixelBox> parts;
        std::vector<std::size_t> open;   // parts reaching the group below
        TSpans below;
        for (int b = 0; b < bands.Count; b += group) {
            TSpans spans;
            for (int k = b; k < std::min(bands.Count, b + group); ++k) {
                for (const auto& s : left[static_cast<std::size_t>(k)])
                    AddSpan(spans, s.first, s.second);
            }
            const int r0 = bands.Row0(b);
            const int r1 = bands.Row1(std::min(bands.Count, b + group) - 1);
            if (spans == below && !spans.empty()) {
                for (std::size_t index : open)
                    parts[index].Y1 = r1;
                continue;
            }
            open.clear();
            for (const auto& s : spans) {
                open.push_back(parts.size());
                parts.push_back({s.first, r0, s.second, r1});
            }
            below = spans;
        }
        if (parts.size() <= MaxParts || group >= bands.Count)
            return parts;
    }
}

} // namespace

int PlanHiddenPlaneParts(const Tkd3DScene& scene, int layer, const TOpaqueBoxLookup& opaqueBox, TLayerPlan& plan)
{
    plan.clear();
    const std::vector<Tkd3DGraphic*>& graphics = scene.Graphics();
    const std::vector<std::size_t> pass = QuietPass(scene, layer);
    if (pass.size() < 2 || !DrawStateReplacesPixels(true))
        return 0;

    const TView view = CurrentView();
    const TBandLayout bands = BandsOf(view.Viewport);
    if (bands.Count <= 0 || bands.Left >= bands.Right)
        return 0;
    const std::int32_t now = scene.Clock->GetPlayMs(0);

    // From the last plane of the pass back: each plane at rest is planned
    // against what the planes after it cover, then adds its own cover.
    std::vector<TSpans> covered(static_cast<std::size_t>(bands.Count));
    bool anyCover = false;
    int cut = 0;
    const auto planFor = [&](std::size_t index) -> TGraphicParts& {
        if (plan.size() < graphics.size())
            plan.resize(graphics.size());
        plan[index].Graphic = graphics[index];
        return plan[index];
    };
    for (auto it = pass.rbegin(); it != pass.rend(); ++it) {
        const Tkd3DGraphic* g = graphics[*it];
        if (typeid(*g) != typeid(Tqz3DRect))
            continue;
        const auto& plane = static_cast<const Tqz3DRect&>(*g);
        if (!plane.AtRest(now))
            continue;
        GLdouble mv[16];
        PlaneModelview(plane, mv);
        const bool cuttable = !plane.DepthTest && !plane.DrawsNothing();
        std::vector<TSpans> left;
        if (anyCover && cuttable && PartsLeft(plane, mv, view, bands, covered, left)) {
            TGraphicParts& parts = planFor(*it);
            parts.Cut = true;
            parts.Parts = PartsOf(left, bands);
            ++cut;
        }
        const std::vector<TPixelBox> own = OpaqueBoxesUnder(plane, now, opaqueBox, view, mv);
        // Drawn a second time into a bitmap, the plane changes nothing where
        // its first draw made it opaque.
        if (scene.IsBitmapDC && g == graphics.back() && cuttable && !own.empty()) {
            std::vector<TSpans> self(static_cast<std::size_t>(bands.Count));
            for (const TPixelBox& box : own)
                AddSpan(self[bands.Of(box)], box.X0, box.X1);
            if (PartsLeft(plane, mv, view, bands, self, left)) {
                TGraphicParts& parts = planFor(*it);
                parts.RepeatCut = true;
                parts.RepeatParts = PartsOf(left, bands);
            }
        }
        for (const TPixelBox& box : own) {
            AddSpan(covered[bands.Of(box)], box.X0, box.X1);
            anyCover = true;
        }
    }
    return cut;
}

std::vector<TPixelBox> SceneOpaqueCover(const Tkd3DScene& scene, int lastLayer, const TOpaqueBoxLookup& opaqueBox)
{
    std::vector<TPixelBox> cover;
    if (!scene.Visible || scene.Alpha == 0)
        return cover;
    const TView view = CurrentView();
    const std::int32_t now = scene.Clock->GetPlayMs(0);
    const std::vector<Tkd3DGraphic*>& graphics = scene.Graphics();
    for (int layer = 0; layer <= lastLayer && layer < scene.LayerCount; ++layer) {
        bool complete = false;
        for (const std::size_t i : QuietPass(scene, layer, &complete)) {
            const Tkd3DGraphic* g = graphics[i];
            if (typeid(*g) != typeid(Tqz3DRect))
                continue;
            const auto& plane = static_cast<const Tqz3DRect&>(*g);
            GLdouble mv[16];
            PlaneModelview(plane, mv);
            const std::vector<TPixelBox> boxes = OpaqueBoxesUnder(plane, now, opaqueBox, view, mv);
            cover.insert(cover.end(), boxes.begin(), boxes.end());
        }
        if (!complete)
            break;
    }
    return cover;
}

int PlanCoveredPass(const Tkd3DScene& scene, int layer, const std::vector<TPixelBox>& cover, TLayerPlan& plan)
{
    plan.clear();
    if (cover.empty())
        return 0;
    const TView view = CurrentView();
    const TBandLayout bands = BandsOf(view.Viewport);
    if (bands.Count <= 0 || bands.Left >= bands.Right)
        return 0;
    // The cover's boxes each lie in one band of this viewport; one that
    // does not is left out (drawing more than needed is always right).
    std::vector<TSpans> covered(static_cast<std::size_t>(bands.Count));
    bool anyCover = false;
    for (const TPixelBox& box : cover) {
        if (box.Y0 < bands.Bottom || box.Y0 >= bands.Top)
            continue;
        const std::size_t b = bands.Of(box);
        if (box.Y0 != bands.Row0(static_cast<int>(b)) || box.Y1 != bands.Row1(static_cast<int>(b)))
            continue;
        AddSpan(covered[b], std::max(box.X0, bands.Left), std::min(box.X1, bands.Right));
        anyCover = true;
    }
    if (!anyCover)
        return 0;
    const std::vector<TPixelBox> depthParts = PartsOf(covered, bands);

    const std::int32_t now = scene.Clock->GetPlayMs(0);
    const std::vector<Tkd3DGraphic*>& graphics = scene.Graphics();
    int cut = 0;
    for (const std::size_t i : QuietPass(scene, layer)) {
        const Tkd3DGraphic* g = graphics[i];
        if (typeid(*g) != typeid(Tqz3DRect))
            continue;
        const auto& plane = static_cast<const Tqz3DRect&>(*g);
        if (!plane.AtRest(now) || plane.DrawsNothing())
            continue;
        GLdouble mv[16];
        PlaneModelview(plane, mv);
        std::vector<TSpans> left;
        if (!PartsLeft(plane, mv, view, bands, covered, left))
            continue;
        if (plan.size() < graphics.size())
            plan.resize(graphics.size());
        TGraphicParts& parts = plan[i];
        parts.Graphic = g;
        parts.Cut = true;
        parts.Parts = PartsOf(left, bands);
        parts.DepthParts = depthParts;
        // Drawn a second time into a bitmap, it makes again the colour and
        // depth its first draw made.
        if (scene.IsBitmapDC && g == graphics.back()) {
            parts.RepeatCut = true;
            parts.RepeatParts = parts.Parts;
        }
        ++cut;
    }
    return cut;
}

namespace {

// The texture matrix taking a plane's texture coordinates to its copy's: the
// affine map from (u, v) to the window position, over the view. False when
// the corners do not span the plane.
bool CopyMatrix(const std::array<double, 8>& corners, const std::array<float, 8>& uv, const GLint* viewport,
                std::array<GLfloat, 16>& m)
{
    // From corners 0, 1 and 3: window = A (uv - uv0) + window0.
    const double du1 = uv[2] - uv[0], dv1 = uv[3] - uv[1];
    const double du3 = uv[6] - uv[0], dv3 = uv[7] - uv[1];
    const double det = du1 * dv3 - du3 * dv1;
    if (!(std::abs(det) > 1e-12) || viewport[2] <= 0 || viewport[3] <= 0)
        return false;
    const double dx1 = corners[2] - corners[0], dy1 = corners[3] - corners[1];
    const double dx3 = corners[6] - corners[0], dy3 = corners[7] - corners[1];
    const double a00 = (dx1 * dv3 - dx3 * dv1) / det, a01 = (dx3 * du1 - dx1 * du3) / det;
    const double a10 = (dy1 * dv3 - dy3 * dv1) / det, a11 = (dy3 * du1 - dy1 * du3) / det;
    const double bx = corners[0] - a00 * uv[0] - a01 * uv[1];
    const double by = corners[1] - a10 * uv[0] - a11 * uv[1];
    const double w = viewport[2], h = viewport[3];
    m.fill(0);
    m[0] = static_cast<GLfloat>(a00 / w);
    m[1] = static_cast<GLfloat>(a10 / h);
    m[4] = static_cast<GLfloat>(a01 / w);
    m[5] = static_cast<GLfloat>(a11 / h);
    m[10] = 1;
    m[12] = static_cast<GLfloat>((bx - viewport[0]) / w);
    m[13] = static_cast<GLfloat>((by - viewport[1]) / h);
    m[15] = 1;
    return true;
}

} // namespace

int TRestPlaneCopies::Plan(GlTarget& target, const Tkd3DScene& scene, int layer, TLayerPlan& plan)
{
    const int frame = scene.DrawCount;
    if (frame != sweptFrame_) {
        sweptFrame_ = frame;
        madeThisFrame_ = 0;
        for (auto it = copies_.begin(); it != copies_.end();) {
            if (it->second.Frame != frame && it->second.Frame != frame - 1) {
                ReleaseRestPicture(it->second.Picture);
                it = copies_.erase(it);
            } else {
                ++it;
            }
        }
    }
    const std::vector<Tkd3DGraphic*>& graphics = scene.Graphics();
    const std::vector<std::size_t> pass = QuietPass(scene, layer);
    if (pass.empty())
        return 0;
    const TView view = CurrentView();
    const std::int32_t now = scene.Clock->GetPlayMs(0);
    int copied = 0;
    for (const std::size_t index : pass) {
        const Tkd3DGraphic* g = graphics[index];
        if (typeid(*g) != typeid(Tqz3DRect))
            continue;
        const auto& plane = static_cast<const Tqz3DRect&>(*g);
        const GLuint texture = plane.TextureDrawnNext();
        if (!plane.Textured || texture == 0 || !plane.AtRest(now) || plane.Lit || plane.Reflect
            || plane.PolygonMode != GL_FILL || plane.DrawsNothing() || !glIsTexture(texture))
            continue;
        GLdouble mv[16];
        PlaneModelview(plane, mv);
        const std::array<TQuadVertex, 4> vertices = plane.PlaneVertices();
        TLie lie;
        lie.Texture = texture;
        lie.Writes = TextureWrites(texture);
        for (std::size_t k = 0; k < 4; ++k)
            lie.Viewport[k] = view.Viewport[k];
        bool flat = true;
        double w0 = 0;
        for (std::size_t k = 0; k < 4 && flat; ++k) {
            TPoint at;
            double w = 0;
            flat = ToWindow(mv, view, vertices[k].Pos, at, w) && w > 0;
            if (k == 0)
                w0 = w;
            flat = flat && std::abs(w - w0) <= 1e-6 * std::abs(w0);
            lie.Corners[2 * k] = at.X;
            lie.Corners[2 * k + 1] = at.Y;
            lie.TexCoords[2 * k] = vertices[k].U;
            lie.TexCoords[2 * k + 1] = vertices[k].V;
        }
        if (!flat)
            continue;
        TCopy& copy = copies_[g];
        if (!(copy.Lie == lie)) {
            // Lying anew: a copy is made once it has lain so over two frames.
            ReleaseRestPicture(copy.Picture);
            copy.Lie = lie;
            copy.Frame = frame;
            continue;
        }
        const bool seenBefore = copy.Frame != frame;
        copy.Frame = frame;
        if (copy.Picture.Texture == 0) {
            if (!seenBefore || copy.Picture.Declined || madeThisFrame_ >= MadePerFrame
                || Bytes() + RestPictureBytes(lie.Viewport) > Budget
                || !CopyMatrix(lie.Corners, lie.TexCoords, view.Viewport, copy.TexMatrix))
                continue;
            ++madeThisFrame_;
            const bool made = MakeRestPicture(target, TWindowRect{}, [&] {
                glMatrixMode(GL_MODELVIEW);
                glPushMatrix();
                glLoadMatrixd(mv);
                glBindTexture(GL_TEXTURE_2D, texture);
                glBegin(GL_QUADS);
                for (const TQuadVertex& v : vertices) {
                    glTexCoord2f(v.U, v.V);
                    glVertex3f(v.Pos.X, v.Pos.Y, v.Pos.Z);
                }
                glEnd();
                glPopMatrix();
            }, copy.Picture);
            if (!made) {
                copy.Picture.Declined = true;
                continue;
            }
        }
        if (plan.size() < graphics.size())
            plan.resize(graphics.size());
        TGraphicParts& parts = plan[index];
        parts.Graphic = g;
        parts.CopyTexture = copy.Picture.Texture;
        parts.CopyTexMatrix = copy.TexMatrix;
        ++copied;
    }
    return copied;
}

void TRestPlaneCopies::Release()
{
    for (auto& [graphic, copy] : copies_)
        ReleaseRestPicture(copy.Picture);
    copies_.clear();
}

std::size_t TRestPlaneCopies::Bytes() const
{
    std::size_t total = 0;
    for (const auto& [graphic, copy] : copies_)
        if (copy.Picture.Texture != 0)
            total += copy.Picture.Bytes();
    return total;
}
