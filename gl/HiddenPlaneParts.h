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
