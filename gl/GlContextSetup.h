#pragma once
// The state every frame of the presentation engine starts from: the 45-degree
// perspective, smooth shading, the depth test and the perspective hint.
//
// GL calls are issued on the current context: the caller holds a
// GlCurrentGuard on its target.
#include "gl/GlApi.h"

// GL_PERSPECTIVE_CORRECTION_HINT given by InitGLState: GL_NICEST at start.
// Process-wide, like the texture filters it is set with (SetTextureQuality).
extern GLenum GLHintMode;

// Depth range of the perspective. The background layer lies 120.7 units from
// the eye and the 3D scenes are viewed from 120 units away, so the far plane
// must lie well beyond both or they are clipped away whole.
constexpr double ViewNearPlane = 0.1;
constexpr double ViewFarPlane = 1000.0;
// Vertical field of view of the layers, degrees.
constexpr double ViewFieldOfView = 45.0;

// Viewport (0, 0, width, height) (a height of 0 counts as 1), the projection
// reset to the perspective, and the modelview matrix to identity.
void SetupViewport(int width, int height);
// Clear colour (0, 0, 0, 0), smooth shading, clear depth 1, depth test on with
// GL_LESS, and the perspective hint GLHintMode (GL_NICEST when it is 0).
void InitGLState();
