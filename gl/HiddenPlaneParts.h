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
#include "gl/kdOpenGLPlot.h"

#include <functional>

// The opaque part of a texture, unknown when nothing is known of it.
using TOpaqueBoxLookup = std::function<TTexOpaqueBox(GLuint texture)>;

// The window region a plane paints opaquely for certain, as boxes in bands of
// rows; empty when the plane cannot be trusted to (moving, translucent,
// depth-tested, lit, blended onto what lies under it, a texture of unknown
// opacity, ...). The current matrices are those the plane's scene draws
// under.
std::vector<TPixelBox> PlaneOpaqueBoxes(const Tqz3DRect& plane, std::int32_t now, const TOpaqueBoxLookup& opaqueBox);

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
