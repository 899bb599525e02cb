#pragma once
// The offscreen GL target: an OpenGL compatibility-profile context from EGL on
// Mesa's surfaceless platform (no display, no GPU needed), rendering into a
// framebuffer object of exactly the output size with a 24-bit depth buffer.
// With samples, the frame is drawn into a multisample framebuffer and resolved
// by a blit before it is read. Exports and tests render here.
#include "gl/GlTarget.h"

class EglOffscreenTarget : public GlTarget {
public:
    // An empty target; Create binds it.
    EglOffscreenTarget();
    // Creates the target at once; check IsValid() and ErrorText.
    EglOffscreenTarget(int width, int height, int samples = 0);
    ~EglOffscreenTarget() override;

    // Makes the context and the framebuffer of width x height. samples > 0 asks
    // for a multisample frame; the count is cut to what the driver offers, and
    // when no multisample framebuffer can be made the frame is single-sampled
    // (Capabilities().Samples tells which). False with ErrorText on any failure,
    // with nothing left behind.
    bool Create(int width, int height, int samples = 0);
    // Releases the framebuffers, the context and our use of the display.
    void Destroy();

    // The largest frame side an offscreen target can have on this machine
    // (the driver's renderbuffer and viewport limits), measured once on a
    // small target; 0 when no offscreen target can be made.
    static int LargestFrameSide();

    bool IsValid() const override { return context_ != nullptr && fbo_ != 0; }
    int Width() const override { return width_; }
    int Height() const override { return height_; }
    GLuint FramebufferId() const override { return fbo_; }
    bool Present() override;
    bool IsCurrent() const override;

protected:
    bool HasContext() const override { return context_ != nullptr; }
    bool MakeCurrentNow() override;
    void DoneCurrentNow() override;

private:
    bool CreateFramebuffer(int samples);
    void DeleteFramebuffer();

    void* display_ = nullptr;  // EGLDisplay, shared by all targets of the process
    void* context_ = nullptr;  // EGLContext
    GLuint fbo_ = 0;
    GLuint colorBuffer_ = 0;
    GLuint depthBuffer_ = 0;
    int width_ = 0;
    int height_ = 0;
};
