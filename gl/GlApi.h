#pragma once
// The one way the presentation engine reaches OpenGL: the system headers with
// their prototypes, linked against the GL dispatch library, so that every entry
// point (framebuffer objects, blits, mipmap generation) is called by name and
// goes to whichever context is current on the calling thread, whether that is
// our EGL context or the context of a Qt window.
//
// Include this header before any Qt OpenGL header: Qt carries an older copy of
// the extension header under another include guard, and it is kept out here so
// that the two never declare the same names twice.
#if defined(QOPENGL_H) && !defined(QZ_GLAPI_H)
#error "Include GlApi.h before the Qt OpenGL headers"
#endif
#ifndef QZ_GLAPI_H
#define QZ_GLAPI_H

#ifndef GL_GLEXT_PROTOTYPES
#define GL_GLEXT_PROTOTYPES 1
#endif
#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/glu.h>

// Clears the error flags left by earlier calls, so that the next glGetError
// reports the caller's own call. Bounded: a lost context may keep reporting.
inline void ClearGlErrors()
{
    for (int i = 0; i < 16 && glGetError() != GL_NO_ERROR; ++i) {
    }
}

// Qt's own copy of glext.h checks this guard.
#ifndef __glext_h_
#define __glext_h_ 1
#endif

#endif
