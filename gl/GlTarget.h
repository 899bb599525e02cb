#pragma once
// What the presentation engine binds to: a GL context together with the
// framebuffer that frames are drawn into. An offscreen target (EGL, rendering
// into a framebuffer object) serves exports and tests; a window target (a Qt
// OpenGL widget) serves the previews of forms.
//
// There is no process-wide "current context": whoever issues GL calls opens a
// GlCurrentGuard on the target, which makes the target's context current and,
// when it closes, puts back whatever context was current before. A second
// target (another engine, a 3D text renderer) therefore never leaves the first
// one without its context. A target belongs to the thread that created it; it
// refuses to become current on any other thread.
#include "gl/GlApi.h"

#include <QPointer>
#include <QString>

#include <thread>

class Bitmap;
class QOpenGLContext;
class QSurface;

// What the context can do, read once when the target is created.
struct GlCapabilities {
    int MaxTextureSize = 0;       // GL_MAX_TEXTURE_SIZE
    int MaxRenderbufferSize = 0;  // GL_MAX_RENDERBUFFER_SIZE
    int MaxSamples = 0;           // GL_MAX_SAMPLES
    int Samples = 0;              // samples of the frame's framebuffer (0 = not multisampled)
    QString RendererName;         // GL_RENDERER
    QString Version;              // GL_VERSION
    int MajorVersion = 0;         // its leading number
};

// The major version of the current context, from a GL_VERSION string such as
// "4.5 (Compatibility Profile) Mesa 22.3.6"; 0 without a context.
int GlMajorVersion();

class GlTarget {
public:
    virtual ~GlTarget();
    GlTarget(const GlTarget&) = delete;
    GlTarget& operator=(const GlTarget&) = delete;

    // True while the target has a usable context and framebuffer.
    virtual bool IsValid() const = 0;
    // Size of the frame in pixels.
    virtual int Width() const = 0;
    virtual int Height() const = 0;
    // The framebuffer that frames are drawn into (not necessarily 0). Valid
    // while the target is current.
    virtual GLuint FramebufferId() const = 0;
    // Finishes the frame: the offscreen target resolves its samples; the window
    // target schedules the widget to show the new frame.
    virtual bool Present() = 0;

    // True when this target's context is current on the calling thread.
    virtual bool IsCurrent() const = 0;

    // Binds FramebufferId() for drawing and reading and sets the viewport to
    // the whole frame. The target must be current.
    void BindFramebuffer();
    // The framebuffer holding the finished frame in single-sample form: for a
    // multisampled frame the samples are resolved into a framebuffer of our own
    // by a blit first. 0 when the resolve buffer cannot be made. The target
    // must be current; the draw and read bindings are left as they were.
    GLuint ResolveFrame();
    // Samples of the frame's framebuffer now (0 = not multisampled). The
    // target must be current.
    virtual int FrameSamples() { return caps_.Samples; }
    // Reads the finished frame as a 24-bit bitmap of Width() x Height(), top
    // row first. Makes the target current for the call itself.
    bool ReadFrameBGR(Bitmap& frame);

    const GlCapabilities& Capabilities() const { return caps_; }

    // The highest texture name handed out through NewTextureName (GlHelpers.h)
    // in this target's context: texture names are per context, so the rule
    // that names only grow is kept per target.
    GLuint LastTextureId = 0;

    // Why the last operation failed.
    QString ErrorText;

protected:
    GlTarget();

    // True when the target holds a context at all (it may still be getting its
    // framebuffer); the guard needs no more than that.
    virtual bool HasContext() const { return IsValid(); }
    // Makes the context current on this thread (releasing a context of another
    // window-system API first), or releases it. Called by GlCurrentGuard.
    virtual bool MakeCurrentNow() = 0;
    virtual void DoneCurrentNow() = 0;

    // True on the thread that created the target.
    bool OnOwnerThread() const { return std::this_thread::get_id() == ownerThread_; }
    // Reads the capabilities of the current context into caps_.
    void ReadCapabilities(int samples);
    // Deletes the resolve framebuffer; the target must be current.
    void ReleaseResolveBuffers();

    GlCapabilities caps_;

private:
    friend class GlCurrentGuard;

    std::thread::id ownerThread_;
    GLuint resolveFbo_ = 0;
    GLuint resolveColor_ = 0;
    int resolveWidth_ = 0;
    int resolveHeight_ = 0;
    // The rows of the last frame read back, bottom row first.
    std::vector<std::uint8_t> readRows_;
};

// Makes a target current for the guard's lifetime and restores the previously
// current context (an EGL context, or a Qt context with its surface) when it
// closes. Nested guards on the same target cost nothing.
class GlCurrentGuard {
public:
    explicit GlCurrentGuard(GlTarget& target);
    ~GlCurrentGuard();
    GlCurrentGuard(const GlCurrentGuard&) = delete;
    GlCurrentGuard& operator=(const GlCurrentGuard&) = delete;

    // False when the target could not be made current (invalid target, wrong
    // thread, driver refusal); the target's ErrorText says why.
    bool IsCurrent() const { return current_; }
    explicit operator bool() const { return current_; }

private:
    void SaveCurrent();
    void RestoreSaved();

    GlTarget& target_;
    bool current_ = false;
    bool wasCurrent_ = false;
    // The context current before the guard: a Qt context with its surface, or
    // a plain EGL binding (display, surfaces, context, bound API).
    QPointer<QOpenGLContext> savedQtContext_;
    QSurface* savedQtSurface_ = nullptr;
    void* savedEglDisplay_ = nullptr;
    void* savedEglDraw_ = nullptr;
    void* savedEglRead_ = nullptr;
    void* savedEglContext_ = nullptr;
    unsigned savedEglApi_ = 0;
};
