/*
 * Puts the current context into the engine's starting state; viewport and general state are set by
 * separate calls.
 */
#include "gl/GlContextSetup.h"

GLenum GLHintMode = GL_NICEST;

void SetupViewport(int width, int height)
{
    // The aspect ratio below divides by the height.
    if (height == 0)
        height = 1;
    glViewport(0, 0, width, height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(ViewFieldOfView, static_cast<double>(width) / static_cast<double>(height), ViewNearPlane,
                   ViewFarPlane);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

void InitGLState()
{
    glClearColor(0, 0, 0, 0);
    glShadeModel(GL_SMOOTH);
    glClearDepth(1.0);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    // The correction is stored, so later readers see GL_NICEST too.
    if (GLHintMode == 0)
        GLHintMode = GL_NICEST;
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GLHintMode);
}
