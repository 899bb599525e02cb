/*
 * Draws the stage styles that lie flat in the photo area: pictures that slide in, zoom onto a pile
 * or fade in from a corner, and a book whose pages turn. TakeFlatEvent and TakeBookEvent turn a
 * new key into state, a slot with a start time and motion or a page step. The frame functions
 * later work out from that state and the clock where everything is. DrawFlatPass computes all
 * placements first, then skips or clips what later pictures cover. Placement and opacity functions
 * are pure, while drawing may also advance phases, rest copies and the open page.
 */
#include "gl/FlatStageStyles.h"

#include "gl/CoveredPieces.h"
#include "gl/RestPictures.h"
#include "gl/StageStyles.h"
#include "gl/qzSlideClass.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr int FlatPeriodMs = 5000;

int R(long double x)
{
    return static_cast<int>(AddHalfTrunc(x));
}

// The size between a picture's natural size and its fitted width at p.
QSize ZoomedSize(int imageWidth, int imageHeight, int fittedWidth, double p)
{
    // At p = 0 the factor is 1, the natural size; at p = 1 it is z, the fitted size. A 2000 x 1000
    // picture with a fitted width of 1000 has z = 0.5, so at p = 0.5 the factor is 0.75 and the
    // size 1500 x 750.
    const long double z = static_cast<long double>(fittedWidth) / imageWidth;
    const long double f = (1 - z) * (1 - p) + z;
    return {R(f * imageWidth), R(f * imageHeight)};
}

using TQuadCoords = std::array<std::array<float, 2>, 4>;
// The whole texture, its top row at the picture's top.
constexpr TQuadCoords PictureCoords{{{0, 1}, {1, 1}, {1, 0}, {0, 0}}};

// Corners top-left, top-right, bottom-right, bottom-left.
void DrawFlatQuad(const TFlatPlacement& pl, int pw, int ph, const std::array<float, 4>& alphas,
                  const TQuadCoords& coords = PictureCoords)
{
    // Placements count pixels from the area's top left corner with y downwards; GL here has its
    // origin in the middle with y upwards. In an 800 x 600 area a placement at 100, 50 of size 400
    // x 300 gets left = -300, top = 250, right = 100 and bottom = -50.
    const int left = pl.X - pw / 2;
    const int top = ph / 2 - pl.Y;
    const int corners[4][2] = {{left, top}, {left + pl.W, top}, {left + pl.W, top - pl.H}, {left, top - pl.H}};
    glBegin(GL_QUADS);
    for (std::size_t k = 0; k < 4; ++k) {
        // Colour is set per vertex, so GL blends the four opacities across the quad. Unequal
        // alphas make the corner fade.
        glColor4f(1, 1, 1, alphas[k]);
        glTexCoord2f(coords[k][0], coords[k][1]);
        glVertex2i(corners[k][0], corners[k][1]);
    }
    glEnd();
}

// One pass of a flat type: every slot in play is stepped, then drawn unless a
// later picture hides all of it that is in view (it would only be painted
// over). shift is the pass's horizontal shift in pixels. With restPictures,
// a picture at rest is filtered once into a copy of the view's size and drawn
// from that copy (not in the passes of a stereo pair, whose places differ).
void DrawFlatPass(TqzSlideClass& engine, TqzSceneState& state, std::uint32_t now, int sceneType, float stageAlpha,
                  float shift, bool restPictures)
{
    const int pw = engine.PhotoAreaWidth;
    const int ph = engine.PhotoAreaHeight;
    // The smallest of the four, because each i below indexes the slot table and both vectors.
    const int n = std::min({state.StageImageCount, MaxStagePictures, static_cast<int>(state.StageTextures.size()),
                            static_cast<int>(state.StageImages.size())});
    struct TFlatDraw {
        int Slot;
        TFlatPlacement Place;
        std::array<float, 4> Alphas;
        bool Opaque;   // the texture has no transparent pixels
        bool AtRest;   // placed where it stays
    };
    // Collected before anything is drawn, since whether a picture needs drawing depends on those
    // after it. The order is slot order, so later entries lie on top.
    std::vector<TFlatDraw> draws;
    for (int i = 0; i < n; ++i) {
        TStageSlot& slot = state.StageSlots[static_cast<size_t>(i)];
        const TStageImageHeader& image = state.StageImages[static_cast<size_t>(i)];
        if (image.Width <= 0 || image.Height <= 0)
            continue;
        const double e = double(std::int64_t(now) - slot.StartMs);
        double p = std::min(e / FlatPeriodMs, 1.0);
        TFlatPlacement pl;
        float a = 1;
        std::array<float, 4> alphas{};
        if (sceneType == 7) {
            if (slot.Phase != 1 && slot.Phase != 2)
                continue;
            // Other pictures enter phase 2 when TakeFlatEvent brings in their successor. The last
            // one has none, so its own elapsed time moves it on. SlideInAlpha still gives 1 at
            // that moment, so nothing jumps.
            if (e / FlatPeriodMs > 1 && i == n - 1)
                slot.Phase = 2;
            pl = SlideInPlacement(slot.Motion, image.Width, image.Height, pw, ph, p);
            a = SlideInAlpha(slot.Phase, e, FlatPeriodMs, i == n - 1);
            alphas.fill(a);
        } else if (sceneType == 8) {
            if (slot.Phase != 1)
                continue;
            pl = ZoomPilePlacement(slot.Motion, image.Width, image.Height, pw, ph, p);
            // While the stage fades, the whole pile shares one opacity in place of each picture's
            // own progress.
            alphas.fill(state.StageFading ? stageAlpha : static_cast<float>(p));
        } else {
            if (slot.Phase != 1)
                continue;
            pl = CornerFadePlacement(image.Width, image.Height, pw, ph);
            alphas = CornerFadeAlphas(slot.Motion, p, stageAlpha);
        }
        draws.push_back({i, pl, alphas, image.HasMask == 0, p >= 1});
    }
    // Where each picture lands in the window, when the drawing is flat.
    std::vector<TWindowRect> onWindow(draws.size());
    // Stays true only if every picture has a window rectangle. The loop stops at the first that
    // has none, so onWindow must not be relied on when flat is false.
    bool flat = true;
    for (size_t k = 0; k < draws.size() && flat; ++k) {
        const TFlatPlacement& pl = draws[k].Place;
        const int left = pl.X - pw / 2;
        const int top = ph / 2 - pl.Y;
        flat = WindowRectOf(left, top, left + pl.W, top - pl.H, onWindow[k]);
    }
    // Each picture at rest is filtered once, when it comes to rest, also while
    // the pictures over it hide it: a pile fading out needs them all at once.
    if (flat && restPictures && engine.Target) {
        // Indexed by slot rather than by position in draws, so a copy stays with its picture when
        // others drop out. The list is grown here, not shrunk.
        if (state.StageRestPictures.size() < static_cast<size_t>(n))
            state.StageRestPictures.resize(static_cast<size_t>(n));
        for (size_t k = 0; k < draws.size(); ++k) {
            const TFlatDraw& d = draws[k];
            TRestPicture& rest = state.StageRestPictures[static_cast<size_t>(d.Slot)];
            if (!d.AtRest || rest.Declined || RestPictureServes(rest, onWindow[k]))
                continue;
            ReleaseRestPicture(rest);
            const GLuint picture = state.StageTextures[static_cast<size_t>(d.Slot)];
            // Drawn at full opacity, because the picture's real alphas are applied when the copy
            // is drawn. A failure sets Declined, which keeps later frames from trying again.
            rest.Declined = !MakeRestPicture(*engine.Target, onWindow[k], [&] {
                glBindTexture(GL_TEXTURE_2D, picture);
                DrawFlatQuad(d.Place, pw, ph, {1, 1, 1, 1});
            }, rest);
        }
        for (size_t slot : RestPicturesOverBudget(state.StageRestPictures, state.RestPictureBudget)) {
            ReleaseRestPicture(state.StageRestPictures[slot]);
            // Without this mark the next frame would make the released copy again, only to drop it
            // once more.
            state.StageRestPictures[slot].Declined = true;
        }
    }
    // The window pixels a picture surely paints over: all of its opaque
    // part, less what filtering may soften at its edge (a texel or two, more
    // when the picture is drawn smaller than its texture).
    const auto coverOf = [&](size_t j, TPixelBox& box) {
        const TFlatDraw& d = draws[j];
        const TSceneMediaInfo* info = d.Slot < static_cast<int>(state.StageTextureInfo.size())
                                          ? &state.StageTextureInfo[static_cast<size_t>(d.Slot)]
                                          : nullptr;
        // A picture covers only when its opaque area is known and all its corners are fully
        // opaque; one faded corner lets what is below show through.
        if (!info || !info->OpaqueKnown || info->CanvasWidth <= 0 || info->CanvasHeight <= 0
            || std::any_of(d.Alphas.begin(), d.Alphas.end(), [](float a) { return a < 1; }))
            return false;
        TWindowRect r = onWindow[j];
        const double w = std::abs(r.X1 - r.X0);
        const double h = std::abs(r.Y1 - r.Y0);
        if (w < 1 || h < 1)
            return false;
        // A 1000 texel side drawn 500 pixels wide has shrink 2, so the margin is 2 + 2 x 2 = 6
        // texels, or 3 window pixels on each side besides the texture's own inset. For an enlarged
        // picture shrink counts as 1 and the margin is 4 texels.
        const double shrink = std::max(info->CanvasWidth / w, info->CanvasHeight / h);
        const double margin = 2 + 2 * std::max(1.0, shrink);
        const double insetX = (info->OpaqueInsetX + margin) / info->CanvasWidth * w;
        const double insetY = (info->OpaqueInsetY + margin) / info->CanvasHeight * h;
        // Min and max put the edges in order first, so the insets move inwards even if the
        // rectangle has its y values reversed.
        r = {std::min(r.X0, r.X1) + insetX, std::min(r.Y0, r.Y1) + insetY, std::max(r.X0, r.X1) - insetX,
             std::max(r.Y0, r.Y1) - insetY};
        if (r.X0 >= r.X1 || r.Y0 >= r.Y1)
            return false;
        box = PixelsSurelyInside(r);
        return !box.Empty();
    };
    for (size_t k = 0; k < draws.size(); ++k) {
        const TFlatDraw& d = draws[k];
        if (std::all_of(d.Alphas.begin(), d.Alphas.end(), [](float a) { return a <= 0; }))
            continue;   // blending a transparent quad leaves every pixel as it was
        // Cheap test in which one later picture hides this one entirely. Several that only cover
        // it together are dealt with by the parts below.
        const bool hidden = std::any_of(draws.begin() + static_cast<std::ptrdiff_t>(k) + 1, draws.end(),
                                        [&](const TFlatDraw& over) {
                                            return FlatQuadHides(over.Place, over.Alphas, over.Opaque, d.Place, pw,
                                                                 ph, shift);
                                        });
        if (hidden)
            continue;
        // The parts the opaque pictures after it leave in view.
        const TPixelBox whole = PixelsPossiblyInside(onWindow[k]);
        // Without flat drawing this single entry stays as it is, equal to whole, and the quad is
        // drawn undivided below.
        std::vector<TPixelBox> parts{whole};
        if (flat) {
            std::vector<TPixelBox> over;
            for (size_t j = k + 1; j < draws.size(); ++j) {
                TPixelBox box;
                if (coverOf(j, box))
                    over.push_back(box);
            }
            parts = UncoveredParts(whole, over);
        }
        if (parts.empty())
            continue;
        TQuadCoords coords = PictureCoords;
        GLuint texture = state.StageTextures[static_cast<size_t>(d.Slot)];
        // The size is checked because the list is grown only when the engine has a target.
        if (flat && restPictures && static_cast<size_t>(d.Slot) < state.StageRestPictures.size()) {
            const TRestPicture& rest = state.StageRestPictures[static_cast<size_t>(d.Slot)];
            if (RestPictureServes(rest, onWindow[k])) {
                // A copy has its own texture coordinates, so texture and coordinates must be
                // exchanged together.
                coords = RestPictureCoords(rest);
                texture = rest.Texture;
            }
        }
        glBindTexture(GL_TEXTURE_2D, texture);
        if (parts.size() == 1 && parts.front() == whole)
            DrawFlatQuad(d.Place, pw, ph, d.Alphas, coords);
        else
            DrawInParts(parts, [&] { DrawFlatQuad(d.Place, pw, ph, d.Alphas, coords); });
    }
}

// One page picture (0-based) in the page box starting at x0 (the left page at
// -BW, the right at 0); mirrored swaps u; reversed draws the corners in the
// opposite order (the back of the turning page).
void DrawBookPicture(const TqzSceneState& state, int picture, const TBookLayout& book, float x0, int pw, int ph,
                     bool mirrored, bool reversed)
{
    if (picture < 0 || picture >= state.StageImageCount || picture >= static_cast<int>(state.StageTextures.size())
        || picture >= static_cast<int>(state.StageImages.size()))
        return;
    const TStageImageHeader& image = state.StageImages[static_cast<size_t>(picture)];
    const TBookInset inset = BookPictureInset(image.Width, image.Height, pw, ph);
    const float left = x0 + inset.X;
    const float right = x0 + book.HalfWidth - inset.X;
    const float top = book.HalfHeight - inset.Y;
    const float bottom = -book.HalfHeight + inset.Y;
    // The back of the turning page is seen after the page has swung over, which mirrors it.
    // Swapping u beforehand makes it read the right way round.
    const float u0 = mirrored ? 1.0f : 0.0f;
    const float u1 = mirrored ? 0.0f : 1.0f;
    const float corners[4][4] = {{left, top, u0, 1}, {right, top, u1, 1}, {right, bottom, u1, 0}, {left, bottom, u0, 0}};
    glBindTexture(GL_TEXTURE_2D, state.StageTextures[static_cast<size_t>(picture)]);
    glBegin(GL_QUADS);
    for (int k = 0; k < 4; ++k) {
        const float* c = corners[reversed ? 3 - k : k];
        // The reversed order gives the quad the opposite winding, which is what face culling uses
        // to tell the two sides of the page apart.
        glTexCoord2f(c[2], c[3]);
        glVertex2f(c[0], c[1]);
    }
    glEnd();
}

// A vertical band from x0 (grey g0, alpha a0) to x1 (g1, a1) over the book's height.
void DrawBookBand(const TBookLayout& book, float x0, float g0, float a0, float x1, float g1, float a1,
                  bool reversed = false)
{
    const float h = book.HalfHeight;
    const float corners[4][4] = {{x0, h, g0, a0}, {x1, h, g1, a1}, {x1, -h, g1, a1}, {x0, -h, g0, a0}};
    glBegin(GL_QUADS);
    for (int k = 0; k < 4; ++k) {
        const float* c = corners[reversed ? 3 - k : k];
        glColor4f(c[2], c[2], c[2], c[3]);
        glVertex2f(c[0], c[1]);
    }
    glEnd();
}

// StageState is the picture on the left page. A turning leaf carries c + 1 on its front and c + 2
// on its back, and uncovers c + 3 on the right. With depth testing off the order decides what is
// on top: shadow, paper, pictures, spine shading, then the leaf.
void DrawBookPass(TqzSlideClass& engine, TqzSceneState& state, std::uint32_t now, float a)
{
    const int pw = engine.PhotoAreaWidth;
    const int ph = engine.PhotoAreaHeight;
    const TBookLayout book = BookLayout(pw, ph);
    const float bw = book.HalfWidth;
    const float bh = book.HalfHeight;
    const float s = static_cast<float>(book.Shadow);
    glDisable(GL_TEXTURE_2D);
    glColor4f(0.6f, 0.6f, 0.6f, 0.6f * a);
    // The book's outline moved 8 pixels right and 10 down, drawn first so that the pages cover all
    // but the edge of the shadow.
    glRectf(-bw + 8, bh - 10, bw + 8, -bh - 10);
    const int n = state.StageImageCount;
    const double sinceTurn = double(std::int64_t(now) - state.StageStateMs);
    const double sinceStart = double(std::int64_t(now) - state.StageStartMs);
    // Runs again only when the open page has to catch up with StageCount, and paints the new
    // spread over the old. With StageCount 1 and StageState 0, once the turn has ended, the first
    // round moves StageState to 2, the second draws pictures 2 and 3 and returns.
    for (int guard = 0; guard <= MaxStagePictures; ++guard) {
        const int c = state.StageState;
        glDisable(GL_TEXTURE_2D);
        glColor4f(1, 1, 1, a);
        glRectf(-bw, bh, bw, -bh);
        DrawBookBand(book, -bw, 1.0f, a, 0, 0.9f, a);
        DrawBookBand(book, 0, 0.9f, a, bw, 1.0f, a);
        glEnable(GL_TEXTURE_2D);
        // A band leaves its grey as the current colour, which would tint the textured picture that
        // follows.
        glColor4f(1, 1, 1, a);
        DrawBookPicture(state, c, book, -bw, pw, ph, false, false);
        glDisable(GL_TEXTURE_2D);
        DrawBookBand(book, -s, 0, 0, 0, 0, 0.5f * a);
        glEnable(GL_TEXTURE_2D);
        glColor4f(1, 1, 1, a);
        // During a turn picture c + 1 is on the moving leaf, so the page beneath must already show
        // c + 3. Afterwards c + 1 is the right page itself.
        const int k = sinceTurn < 2000 && sinceStart > 2000 ? 3 : 1;
        if (c + k < n)
            DrawBookPicture(state, c + k, book, 0, pw, ph, false, false);
        glDisable(GL_TEXTURE_2D);
        DrawBookBand(book, 0, 0, 0.5f * a, s, 0, 0);
        glEnable(GL_TEXTURE_2D);
        if (BookTurning(state, now)) {
            glPushMatrix();
            glRotatef(BookTurnAngle(state, now), 0, 1, 0);
            glDisable(GL_TEXTURE_2D);
            // Drawn before culling is switched on, so the leaf has paper on both sides.
            DrawBookBand(book, 0, 0.9f, a, bw, 1.0f, a);
            glEnable(GL_CULL_FACE);
            // Pictures in the normal corner order run clockwise and count as back faces, so they
            // survive this culling until the leaf passes 90 degrees. The reversed ones turn up
            // from then on, so front and back never show together.
            glCullFace(GL_FRONT);
            glEnable(GL_TEXTURE_2D);
            glColor4f(1, 1, 1, a);
            if (c + 1 < n)
                DrawBookPicture(state, c + 1, book, 0, pw, ph, false, false);
            glDisable(GL_TEXTURE_2D);
            DrawBookBand(book, 0, 0, 0.5f * a, s, 0, 0);
            glEnable(GL_TEXTURE_2D);
            glColor4f(1, 1, 1, a);
            if (c + 2 < n)
                DrawBookPicture(state, c + 2, book, 0, pw, ph, true, true);
            glDisable(GL_TEXTURE_2D);
            DrawBookBand(book, 0, 0, 0.5f * a, s, 0, 0, true);
            glEnable(GL_TEXTURE_2D);
            glCullFace(GL_BACK);
            glDisable(GL_CULL_FACE);
            glPopMatrix();
            return;
        }
        if (state.StageCount > c && state.StageCount > 0)
            state.StageState = c + 2;
        else
            return;
    }
}

}  // namespace

QSize ContainFit(int imageWidth, int imageHeight, int areaWidth, int areaHeight)
{
    if (imageWidth <= 0 || imageHeight <= 0 || areaWidth <= 0 || areaHeight <= 0)
        return {};
    const long double rh = static_cast<long double>(imageHeight) / areaHeight;
    const long double rw = static_cast<long double>(imageWidth) / areaWidth;
    // The tighter side sets the scale. A 4000 x 2000 picture in a 1000 x 1000 area has rh = 2 and
    // rw = 4, so the width fills the area and the height becomes 500.
    if (rh > rw)
        return {R(imageWidth / rh), areaHeight};
    return {areaWidth, R(imageHeight / rw)};
}

QSize CoverFit(int imageWidth, int imageHeight, int areaWidth, int areaHeight)
{
    if (imageWidth <= 0 || imageHeight <= 0 || areaWidth <= 0 || areaHeight <= 0)
        return {};
    const long double rh = static_cast<long double>(imageHeight) / areaHeight;
    const long double rw = static_cast<long double>(imageWidth) / areaWidth;
    // The comparison is the other way round from ContainFit, so the area is filled and the excess
    // hangs over. A 4000 x 2000 picture in 1000 x 1000 gives 2000 x 1000. Any size that is not
    // positive gives an empty result, which the placement functions test for.
    if (rh < rw)
        return {R(imageWidth / rh), areaHeight};
    return {areaWidth, R(imageHeight / rw)};
}

// Each count must match the switch of its placement or alpha function, where the last motion is
// the default case: 0..9 for type 7, 0..19 for type 8, 0..5 for type 12.
int FlatMotionCount(int sceneType)
{
    switch (sceneType) {
    case 7:
        return 10;
    case 8:
        return 20;
    case 12:
        return 6;
    default:
        return 0;
    }
}

TFlatPlacement SlideInPlacement(int motion, int imageWidth, int imageHeight, int pw, int ph, double p)
{
    const QSize fit = ContainFit(imageWidth, imageHeight, pw, ph);
    if (fit.isEmpty())
        return {};
    const int wf = fit.width();
    const int hf = fit.height();
    const int x0 = (pw - wf) / 2;
    const int y0 = (ph - hf) / 2;
    const QSize size = ZoomedSize(imageWidth, imageHeight, wf, p);
    const int w = size.width();
    const int h = size.height();
    const long double q = p;
    // From just outside the area to the resting place. With a 600 high area, hf = 400 and y0 =
    // 100, the top runs from -400 at p = 0 through -150 at p = 0.5 to 100. fromBottom runs from
    // 600 to 100. The size changes from natural to fitted at the same time.
    const int fromTop = R((hf + y0) * q - hf);
    const int fromLeft = R((wf + x0) * q - wf);
    const int fromBottom = R((1 - q) * (ph - y0) + y0);
    const int fromRight = R((1 - q) * (pw - x0) + x0);
    switch (motion) {
    case 0:
        return {(pw - w) / 2, (ph - h) / 2, w, h};
    case 1:
        return {x0, y0, w, h};
    case 2:
        return {x0, fromTop, w, h};
    case 3:
        return {fromLeft, fromTop, w, h};
    case 4:
        return {fromLeft, y0, w, h};
    case 5:
        return {fromLeft, fromBottom, w, h};
    case 6:
        return {x0, fromBottom, w, h};
    case 7:
        return {fromRight, fromBottom, w, h};
    case 8:
        return {fromRight, y0, w, h};
    default:
        return {fromRight, fromTop, w, h};
    }
}

TFlatPlacement ZoomPilePlacement(int motion, int imageWidth, int imageHeight, int pw, int ph, double p)
{
    const QSize cover = CoverFit(imageWidth, imageHeight, pw, ph);
    if (cover.isEmpty())
        return {};
    const int c = cover.width();
    const int b = cover.height();
    // Zero or negative, since the covering size is at least the area: the offsets that centre the
    // overhang.
    const int d = (pw - c) / 2;
    const int e = (ph - b) / 2;
    QSize size = ZoomedSize(imageWidth, imageHeight, c, p);
    const long double q = p;
    if (motion == 10) {
        const QSize contain = ContainFit(imageWidth, imageHeight, pw, ph);
        // This motion grows from the contained size to the covering size instead of starting at
        // the picture's natural size.
        size = {R((c - contain.width()) * q + contain.width()), R((b - contain.height()) * q + contain.height())};
    }
    const int i = size.width();
    const int j = size.height();
    const int midX = (pw - i) / 2;
    const int midY = (ph - j) / 2;
    // Starts with the right edge on the area's right edge and ends centred. With pw = 800 and c =
    // 1000, slideX runs from -200 to -100. halfX does the same; the two can differ only by
    // rounding when pw - c is odd.
    const int slideX = R((c + d - pw) * q + (pw - c));
    const int slideY = R((b + e - ph) * q + (ph - b));
    const int halfX = R((c - pw) / 2.0L * q + (pw - c));
    const int halfY = R((b - ph) / 2.0L * q + (ph - b));
    switch (motion) {
    case 0:
        return {midX, midY, i, j};
    case 1:
        return {d, e, i, j};
    case 2:
        return {d, slideY, i, j};
    case 3:
        return {slideX, slideY, i, j};
    case 4:
        return {slideX, e, i, j};
    case 5:
        // Taking the current height from ph keeps the bottom edge on the area's bottom while the
        // size changes. Such a picture does not end centred, but still covers the area.
        return {slideX, ph - j, i, j};
    case 6:
        return {d, ph - j, i, j};
    case 7:
        return {pw - i, ph - j, i, j};
    case 8:
    case 9:
        return {pw - i, e, i, j};
    case 10:
        return {midX, midY, i, j};
    case 11:
        return {midX, e, i, j};
    case 12:
        return {d, R(e * q), i, j};
    case 13:
        return {R(d * q), R(e * q), i, j};
    case 14:
        return {R(d * q), midY, i, j};
    case 15:
        return {R(d * q), halfY, i, j};
    case 16:
        return {midX, halfY, i, j};
    case 17:
        return {halfX, halfY, i, j};
    case 18:
        return {halfX, midY, i, j};
    default:
        return {halfX, R(e * q), i, j};
    }
}

TFlatPlacement CornerFadePlacement(int imageWidth, int imageHeight, int pw, int ph)
{
    const QSize cover = CoverFit(imageWidth, imageHeight, pw, ph);
    if (cover.isEmpty())
        return {};
    // Both sides are scaled by one factor taken from the rounded width. The place does not depend
    // on progress, as only the opacity changes in this style.
    const long double z = static_cast<long double>(cover.width()) / imageWidth;
    const int w = R(z * imageWidth);
    const int h = R(z * imageHeight);
    return {(pw - w) / 2, (ph - h) / 2, w, h};
}

std::array<float, 4> CornerFadeAlphas(int motion, double t, float stageAlpha)
{
    const float a = static_cast<float>(t) * stageAlpha;
    // These corners run at double speed and are done at half time: at t = 0.25 and full stage
    // opacity, b is 0.5 and a is 0.25.
    const float b = static_cast<float>(std::min(2 * t, 1.0)) * stageAlpha;
    switch (motion) {
    // In the quad's corner order this starts at the bottom left. The next three start at top left,
    // top right and bottom right, then come the bottom edge and the top edge.
    case 0:
        return {a, a, a, b};
    case 1:
        return {b, a, a, a};
    case 2:
        return {a, b, a, a};
    case 3:
        return {a, a, b, a};
    case 4:
        return {a, a, b, b};
    default:
        return {b, b, a, a};
    }
}

float SlideInAlpha(int phase, double elapsedMs, int periodMs, bool last)
{
    double a = 0;
    if (phase == 1)
        a = std::min(elapsedMs / periodMs, 1.0);
    else if (last)
        a = 1 - (elapsedMs - periodMs - 1000) / periodMs;
    else
        a = 1 - (elapsedMs - 2.0 * periodMs + 1000) / periodMs;
    return static_cast<float>(std::clamp(a, 0.0, 1.0));
}

bool TakeFlatEvent(TqzSceneState& state, int sceneType, std::uint32_t now, int key, bool showing,
                   TStageRandom& random)
{
    if (!showing || key == state.StageLastKey)
        return false;
    // Recorded before the table check, so a key that finds the table full is used up and not tried
    // again each frame.
    state.StageLastKey = key;
    // Slots end at the table; a key beyond it takes none.
    if (state.StageCount + 1 >= MaxStagePictures)
        return false;
    // For the flat types StageCount is the index of the newest slot, so it is raised first and
    // then used as the index.
    state.StageCount += 1;
    TStageSlot& slot = state.StageSlots[static_cast<size_t>(state.StageCount)];
    slot.StartMs = static_cast<std::int32_t>(now);
    slot.Phase = 1;
    random.Reseed();
    slot.Motion = random.Next(FlatMotionCount(sceneType));
    // The new arrival starts the way out of the picture before it.
    if (sceneType == 7 && state.StageCount >= 1)
        state.StageSlots[static_cast<size_t>(state.StageCount - 1)].Phase = 2;
    return true;
}

void DrawFlatStageFrame(TqzSlideClass& engine, std::uint32_t now, int sceneType)
{
    TqzSceneState& state = SceneStateOf(engine);
    TSceneOpacity opacity;
    if (SceneFadedOut(engine, now, StageFadeMs(sceneType), opacity))
        return;
    DrawWithSceneState([&] {
        DrawStageBackdrop(engine, now, opacity.Alpha);
        glEnable(GL_TEXTURE_2D);
        glClear(GL_DEPTH_BUFFER_BIT);
        // Without depth testing the pictures cover each other purely in drawing order.
        glDisable(GL_DEPTH_TEST);
        Begin2D(engine.PhotoAreaWidth, engine.PhotoAreaHeight);
        const TAnaglyphMode mode = AnaglyphModeOf(engine);
        const float offset = engine.EyeOffsetStage;
        glPushMatrix();
        float shift = 0;
        if (mode == TAnaglyphMode::None && engine.RightEyePass) {
            // shift repeats in pixels what the matrix does, because the hiding test in
            // DrawFlatPass works on placements and cannot see the translation.
            shift = StageStereoFactor(sceneType, mode, true) * offset;
            glTranslatef(shift, 0, 0);
        }
        for (int pass = 1; pass <= (mode == TAnaglyphMode::None ? 1 : 2); ++pass) {
            if (mode != TAnaglyphMode::None) {
                SetAnaglyphPassMask(mode, pass);
                if (pass == 2) {
                    // Adds to the matrix of the first pass, which is not reset in between; shift
                    // is therefore added to as well.
                    glTranslatef(StageStereoFactor(sceneType, mode, false) * offset, 0, 0);
                    shift += StageStereoFactor(sceneType, mode, false) * offset;
                }
            }
            DrawFlatPass(engine, state, now, sceneType, opacity.Alpha, shift,
                         mode == TAnaglyphMode::None && shift == 0);
        }
        glPopMatrix();
        End2D();
    });
}

bool FlatQuadHides(const TFlatPlacement& over, const std::array<float, 4>& alphas, bool opaqueTexture,
                   const TFlatPlacement& below, int areaWidth, int areaHeight, float shift)
{
    if (!opaqueTexture || std::any_of(alphas.begin(), alphas.end(), [](float a) { return a < 1; }))
        return false;
    // The part of the picture below that is in view, in area pixels.
    const float left = std::max(float(below.X), -shift);
    // A shift of 10 in an 800 wide area brings the pixels -10..790 into view, so only that range
    // needs covering.
    const float right = std::min(float(below.X + below.W), float(areaWidth) - shift);
    const int top = std::max(below.Y, 0);
    const int bottom = std::min(below.Y + below.H, areaHeight);
    // Nothing of the lower picture is in view, so it counts as hidden and the caller leaves it
    // out.
    if (left >= right || top >= bottom)
        return true;
    return over.X <= left && over.X + over.W >= right && over.Y <= top && over.Y + over.H >= bottom;
}

TBookLayout BookLayout(int areaWidth, int areaHeight)
{
    // Half sizes measured from the spine: the open book takes 80 percent of the area each way. A
    // 1000 x 500 area gives 400, 200 and a shading width of 40.
    return {0.4f * float(areaWidth), 0.4f * float(areaHeight), static_cast<int>(DelphiRound(0.04L * areaWidth))};
}

TBookInset BookPictureInset(int imageWidth, int imageHeight, int areaWidth, int areaHeight)
{
    // Half of a page's width and height, as the fit is worked out at half scale. In a 1000 x 500
    // area both are 200; a 400 x 200 picture is then limited by its width, so fh = 200 / 2 = 100
    // and the inset is 0, 100.
    const int bw = static_cast<int>(DelphiRound(0.4L * areaWidth / 2));
    const int bh = static_cast<int>(DelphiRound(0.4L * areaHeight));
    if (imageWidth <= 0 || imageHeight <= 0 || bw <= 0 || bh <= 0)
        return {};
    const long double ratio = static_cast<long double>(imageWidth) / imageHeight;
    int fw = bw;
    int fh = bh;
    if (static_cast<long double>(imageHeight) / bh > static_cast<long double>(imageWidth) / bw)
        fw = static_cast<int>(DelphiRound(ratio * bh));
    else
        fh = static_cast<int>(DelphiRound(bw / ratio));
    return {(bw - fw) / 2, bh - fh};
}

bool TakeBookEvent(TqzSceneState& state, std::uint32_t now, int key, bool hiding)
{
    if (!hiding || key == state.StageLastKey || std::int64_t(now) - state.StageStartMs <= 2000)
        return false;
    state.StageLastKey = key;
    // Stops two short of the number of pictures, so the count cannot run past the last spread.
    if (state.StageCount + 1 < state.StageImageCount - 1)
        state.StageCount += 1;
    // A spread shows two pictures, so only every second step turns a page: count 1 leads to
    // pictures 2 and 3, count 2 changes nothing, count 3 leads to 4 and 5.
    if (state.StageCount % 2 != 0)
        state.StageStateMs = static_cast<std::int32_t>(now);
    return true;
}

bool BookTurning(const TqzSceneState& state, std::uint32_t now)
{
    // A turn lasts two seconds, needs a picture after the left page, and cannot happen in the
    // first two seconds of the stage.
    return std::int64_t(now) - state.StageStateMs < 2000 && state.StageState < state.StageImageCount - 1
           && std::int64_t(now) - state.StageStartMs > 2000;
}

float BookTurnAngle(const TqzSceneState& state, std::uint32_t now)
{
    // From 0 to -180 degrees at an even pace: -45 after 500 ms. It is not limited here, so it is
    // meant for times when BookTurning holds.
    return static_cast<float>(-180.0 * double(std::int64_t(now) - state.StageStateMs) / 2000.0);
}

void DrawBookFrame(TqzSlideClass& engine, std::uint32_t now)
{
    TqzSceneState& state = SceneStateOf(engine);
    TSceneOpacity opacity;
    if (SceneFadedOut(engine, now, StageFadeMs(11), opacity))
        return;
    DrawStageBackdrop(engine, now, opacity.Alpha);
    DrawWithSceneState([&] {
        const TAnaglyphMode mode = AnaglyphModeOf(engine);
        for (int pass = 1; pass <= (mode == TAnaglyphMode::None ? 1 : 2); ++pass) {
            // Each pass starts from a fresh matrix, so the shift of the second pass stands alone
            // instead of adding to the first.
            glLoadIdentity();
            glTranslatef(0, 0, -3.3f);
            glEnable(GL_TEXTURE_2D);
            glClear(GL_DEPTH_BUFFER_BIT);
            glDisable(GL_DEPTH_TEST);
            Begin2D(engine.PhotoAreaWidth, engine.PhotoAreaHeight);
            glColor4f(1, 1, 1, 1);
            if (mode != TAnaglyphMode::None) {
                SetAnaglyphPassMask(mode, pass);
                if (pass == 2)
                    glTranslatef(StageStereoFactor(11, mode, false) * engine.EyeOffsetStage, 0, 0);
            } else if (engine.RightEyePass) {
                glTranslatef(StageStereoFactor(11, mode, true) * engine.EyeOffsetStage, 0, 0);
            }
            DrawBookPass(engine, state, now, opacity.Alpha);
            End2D();
        }
    });
}
