#pragma once
// Planes of a layer pass drawn only where later opaque planes leave them in
// view.
//
// A pile of pictures at rest, laid over each other, is shaded picture on
// picture by a software rasteriser, though mostly the top of the pile shows.
// A plane at rest whose later planes of the same pass paint parts of the
// window over it for certain (at rest too, opaque there, drawn straight over
// whatever lies under them) is drawn only in the window parts they leave: once
// per part, with the scissor set to it. Every pixel left in view gets the
// value it had with the plane drawn whole; every pixel left out is replaced
// by a later plane whatever it held. A plane at rest changes nothing of its
// play by being drawn more than once, or into an empty scissor.
#include "gl/AnimatedPrimitives.h"
#include "gl/CoveredPieces.h"
#include "gl/RestPictures.h"
#include "gl/kdOpenGLPlot.h"

#include <cstdint>
#include <functional>
#include <unordered_map>

// The opaque part of a texture, unknown when nothing is known of it.
using TOpaqueBoxLookup = std::function<TTexOpaqueBox(GLuint texture)>;

// Fills plan for the graphics of scene in this layer pass; the current
// matrices are those the pass draws under (the scene's transform applied).
// The number of graphics cut.
int PlanHiddenPlaneParts(const Tkd3DScene& scene, int layer, const TOpaqueBoxLookup& opaqueBox, TLayerPlan& plan);

// The window region the planes of scene paint opaquely for certain in its
// passes 0 to lastLayer, as boxes in bands of rows: its graphics in drawing
// order as far as they are quiet planes (a graphic further on could end the
// drawing before the planes after it). The current matrices are those the
// scene's passes draw under.
std::vector<TPixelBox> SceneOpaqueCover(const Tkd3DScene& scene, int lastLayer, const TOpaqueBoxLookup& opaqueBox);

// Fills plan for a pass of scene that cover (from SceneOpaqueCover, under the
// same viewport) paints over later, whatever this pass leaves there: each
// plane at rest makes its colour only where cover leaves the view, and its
// depth all over, for later drawing that tests against it. The current
// matrices are those the pass draws under. The number of graphics cut.
int PlanCoveredPass(const Tkd3DScene& scene, int layer, const std::vector<TPixelBox>& cover, TLayerPlan& plan);

// Planes at rest drawn from copies (see RestPictures.h): a plane that has lain
// still over two frames, facing the eye (every corner at the same depth, so
// that its picture lies flat in the window), filled, unlit, without a mirror
// image and with a picture not written since, is filtered once into a copy of
// the view and drawn from it, one texel a pixel, while it lies so. A frame
// makes at most MadePerFrame copies (a pile coming to rest at once is copied
// over a few frames, not in one long frame). Copies a frame does not use go
// at the next; they stay within Budget bytes.
class TRestPlaneCopies {
public:
    // Sets the copies of the quiet planes of the pass into plan (growing it as
    // needed); the current matrices are those the pass draws under. The number
    // of planes drawn from copies.
    int Plan(GlTarget& target, const Tkd3DScene& scene, int layer, TLayerPlan& plan);
    // Gives back every copy; the target's context must be current.
    void Release();
    std::size_t Bytes() const;

    std::size_t Budget = std::size_t(64) << 20;
    int MadePerFrame = 2;

private:
    struct TLie {
        GLuint Texture = 0;
        std::uint64_t Writes = 0;
        std::array<double, 8> Corners{};   // window x, y of each corner
        std::array<float, 8> TexCoords{};  // u, v of each corner
        std::array<GLint, 4> Viewport{};
        bool operator==(const TLie&) const = default;
    };
    struct TCopy {
        TLie Lie;
        TRestPicture Picture;   // no texture yet: seen lying so once
        std::array<GLfloat, 16> TexMatrix{};
        int Frame = 0;          // the scene's draw count when last seen
    };
    std::unordered_map<const Tkd3DGraphic*, TCopy> copies_;
    int sweptFrame_ = -1;
    int madeThisFrame_ = 0;
};
