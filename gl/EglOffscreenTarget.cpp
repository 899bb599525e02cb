/*
 * Gives a process an OpenGL context without a window and a framebuffer to draw into. Create takes
 * a share of the one EGL display, makes the context, then makes it current under a GlCurrentGuard
 * to build the framebuffer. Destroy undoes these steps in reverse and also serves as the cleanup
 * for a Create that fails midway. Present resolves the finished frame, while MakeCurrentNow and
 * DoneCurrentNow bind and release the context. The display and its user count are shared by all
 * targets and guarded by a mutex.
 */
#include "gl/EglOffscreenTarget.h"

// Must stand before the EGL headers, which otherwise may pull in the X11 headers and their macros.
#define EGL_NO_X11 1
#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <QOpenGLContext>

#include <algorithm>
#include <cstring>
#include <mutex>

namespace {

// The surfaceless display is one per process; every target initialises it on
// first use and the last one to go terminates it (EGL does not count users
// itself, and terminating under a live target would take its context away).
std::mutex displayMutex;
// Meaningful only while displayUsers is above 0; read and written under displayMutex, as is the
// count.
EGLDisplay sharedDisplay = EGL_NO_DISPLAY;
int displayUsers = 0;

// Finds a whole name in a space-separated list, since a bare strstr would also accept a longer
// name that merely begins with the one sought. A null list, which eglQueryString returns on
// failure, counts as empty.
bool HasExtension(const char* list, const char* name)
{
    if (!list)
        return false;
    const std::size_t length = std::strlen(name);
    for (const char* p = list; (p = std::strstr(p, name)) != nullptr; p += length) {
        // The test for the list's start comes first, so p[-1] is never read before the beginning.
        const bool startOk = p == list || p[-1] == ' ';
        const bool endOk = p[length] == ' ' || p[length] == '\0';
        if (startOk && endOk)
            return true;
    }
    return false;
}

// eglGetError reports on the latest EGL call of this thread and resets the code, so this must be
// called directly after the call that failed.
QString EglErrorText(const char* what)
{
    return QStringLiteral("%1 failed (EGL error 0x%2).").arg(QLatin1String(what)).arg(eglGetError(), 4, 16, QLatin1Char('0'));
}

// The count goes up only on success, so a caller that gets EGL_NO_DISPLAY owes no ReleaseDisplay,
// and the next caller tries the whole setup again.
EGLDisplay AcquireDisplay(QString& errorText)
{
    std::lock_guard<std::mutex> lock(displayMutex);
    if (displayUsers > 0) {
        ++displayUsers;
        return sharedDisplay;
    }
    // Client extensions are asked for without a display. They have to be checked first, because
    // they tell whether a surfaceless display can be requested at all.
    const char* clientExtensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    if (!HasExtension(clientExtensions, "EGL_EXT_platform_base")
        || !HasExtension(clientExtensions, "EGL_MESA_platform_surfaceless")) {
        errorText = QStringLiteral("EGL offers no surfaceless platform (EGL_MESA_platform_surfaceless).");
        return EGL_NO_DISPLAY;
    }
    auto getPlatformDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
        eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (!getPlatformDisplay) {
        errorText = QStringLiteral("EGL has no eglGetPlatformDisplayEXT.");
        return EGL_NO_DISPLAY;
    }
    EGLDisplay display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (display == EGL_NO_DISPLAY) {
        errorText = EglErrorText("eglGetPlatformDisplayEXT");
        return EGL_NO_DISPLAY;
    }
    EGLint major = 0, minor = 0;
    if (!eglInitialize(display, &major, &minor)) {
        errorText = EglErrorText("eglInitialize");
        return EGL_NO_DISPLAY;
    }
    sharedDisplay = display;
    displayUsers = 1;
    return display;
}

// One call is owed for each successful AcquireDisplay. The lock covers the termination too, so
// another thread cannot pick up the display while it is being shut down.
void ReleaseDisplay()
{
    std::lock_guard<std::mutex> lock(displayMutex);
    if (displayUsers <= 0)
        return;
    if (--displayUsers == 0) {
        eglTerminate(sharedDisplay);
        sharedDisplay = EGL_NO_DISPLAY;
    }
}

} // namespace

EglOffscreenTarget::EglOffscreenTarget() = default;

EglOffscreenTarget::EglOffscreenTarget(int width, int height, int samples)
{
    Create(width, height, samples);
}

EglOffscreenTarget::~EglOffscreenTarget()
{
    // Called here because Destroy opens a guard that needs this class's overrides of
    // MakeCurrentNow and DoneCurrentNow; a base class destructor could no longer reach them.
    Destroy();
}

bool EglOffscreenTarget::Create(int width, int height, int samples)
{
    // Makes Create usable again on a live target: the old context goes first, whether or not the
    // new one succeeds.
    Destroy();
    ErrorText.clear();
    if (!OnOwnerThread()) {
        ErrorText = QStringLiteral("The GL target belongs to another thread.");
        return false;
    }
    if (width <= 0 || height <= 0) {
        ErrorText = QStringLiteral("Invalid frame size %1 x %2.").arg(width).arg(height);
        return false;
    }

    QString error;
    EGLDisplay display = AcquireDisplay(error);
    if (display == EGL_NO_DISPLAY) {
        ErrorText = error;
        return false;
    }
    // From here on Destroy gives back the share of the display, so each later failure goes through
    // it. The returns above hold nothing yet.
    display_ = display;

    const char* displayExtensions = eglQueryString(display, EGL_EXTENSIONS);
    if (!HasExtension(displayExtensions, "EGL_KHR_surfaceless_context")) {
        ErrorText = QStringLiteral("EGL cannot make a context current without a surface.");
        Destroy();
        return false;
    }
    // The bound API is a setting of the thread, so the former one is kept and put back once the
    // context has been requested.
    const EGLenum oldApi = eglQueryAPI();
    if (!eglBindAPI(EGL_OPENGL_API)) {
        ErrorText = EglErrorText("eglBindAPI(EGL_OPENGL_API)");
        Destroy();
        return false;
    }
    // With EGL_KHR_no_config_context the context needs no configuration and this value is passed
    // as it is. Otherwise one that can render desktop OpenGL is chosen.
    EGLConfig config = EGL_NO_CONFIG_KHR;
    if (!HasExtension(displayExtensions, "EGL_KHR_no_config_context")) {
        const EGLint configAttributes[] = {
            EGL_SURFACE_TYPE, EGL_PBUFFER_BIT,
            EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT,
            EGL_NONE,
        };
        EGLint count = 0;
        if (!eglChooseConfig(display, configAttributes, &config, 1, &count) || count < 1) {
            eglBindAPI(oldApi);
            ErrorText = QStringLiteral("EGL offers no configuration for desktop OpenGL.");
            Destroy();
            return false;
        }
    }
    // The compatibility profile keeps immediate mode, glBegin and the matrix stack. No version is
    // requested, so the version is checked once the context is current.
    const EGLint contextAttributes[] = {
        EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_COMPATIBILITY_PROFILE_BIT,
        EGL_NONE,
    };
    EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, contextAttributes);
    eglBindAPI(oldApi);
    if (context == EGL_NO_CONTEXT) {
        ErrorText = EglErrorText("eglCreateContext");
        Destroy();
        return false;
    }
    // Context and size are stored before the guard opens, because MakeCurrentNow reads context_
    // and CreateFramebuffer reads width_ and height_.
    context_ = context;
    width_ = width;
    height_ = height;

    {
        GlCurrentGuard guard(*this);
        if (!guard) {
            Destroy();
            return false;
        }
        if (GlMajorVersion() < 3) {
            ErrorText = QStringLiteral("OpenGL 3.0 or later is needed for framebuffer objects.");
            Destroy();
            return false;
        }
        if (!CreateFramebuffer(samples)) {
            DeleteFramebuffer();
            ReleaseResolveBuffers();
            Destroy();
            return false;
        }
    }
    return true;
}

int EglOffscreenTarget::LargestFrameSide()
{
    // A function-local static runs its initialiser once, even with several threads calling. The
    // result lasts for the process, a 0 after a failed probe included.
    static const int side = [] {
        EglOffscreenTarget probe(16, 16);
        if (!probe.IsValid())
            return 0;
        // Declared after the probe and so destroyed before it: the guard ends while its target
        // still exists.
        GlCurrentGuard guard(probe);
        if (!guard)
            return 0;
        GLint viewport[2] = {0, 0};
        glGetIntegerv(GL_MAX_VIEWPORT_DIMS, viewport);
        return std::max(0, std::min({probe.Capabilities().MaxRenderbufferSize, int(viewport[0]), int(viewport[1])}));
    }();
    return side;
}

bool EglOffscreenTarget::CreateFramebuffer(int samples)
{
    // Old errors are cleared so that the glGetError in the loop reports only on this framebuffer.
    ClearGlErrors();
    ReadCapabilities(0);
    if (width_ > caps_.MaxRenderbufferSize || height_ > caps_.MaxRenderbufferSize) {
        ErrorText = QStringLiteral("A %1 x %2 frame is larger than the driver allows (%3).")
                        .arg(width_).arg(height_).arg(caps_.MaxRenderbufferSize);
        return false;
    }
    GLint viewport[2] = {0, 0};
    glGetIntegerv(GL_MAX_VIEWPORT_DIMS, viewport);
    if (width_ > viewport[0] || height_ > viewport[1]) {
        ErrorText = QStringLiteral("A %1 x %2 frame is larger than the largest viewport.").arg(width_).arg(height_);
        return false;
    }

    // Fewer samples are tried when the driver refuses a count; a frame without
    // samples is the last resort.
    int tryCount = samples > 0 ? std::min(samples, caps_.MaxSamples) : 0;
    // With 8 samples asked for and a driver limit of 4, the counts tried are 4, 2, 1 and 0. Each
    // round deletes the last attempt and builds both buffers anew, since all attachments need the
    // same sample count.
    for (;;) {
        DeleteFramebuffer();
        glGenRenderbuffers(1, &colorBuffer_);
        glBindRenderbuffer(GL_RENDERBUFFER, colorBuffer_);
        if (tryCount > 0)
            glRenderbufferStorageMultisample(GL_RENDERBUFFER, tryCount, GL_RGBA8, width_, height_);
        else
            glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width_, height_);
        glGenRenderbuffers(1, &depthBuffer_);
        glBindRenderbuffer(GL_RENDERBUFFER, depthBuffer_);
        if (tryCount > 0)
            glRenderbufferStorageMultisample(GL_RENDERBUFFER, tryCount, GL_DEPTH_COMPONENT24, width_, height_);
        else
            glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width_, height_);
        glBindRenderbuffer(GL_RENDERBUFFER, 0);
        glGenFramebuffers(1, &fbo_);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colorBuffer_);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depthBuffer_);
        const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
        // Checked along with the status, because a failed storage call, for want of memory for
        // example, shows up as a GL error.
        const GLenum error = glGetError();
        if (status == GL_FRAMEBUFFER_COMPLETE && error == GL_NO_ERROR)
            break;
        if (tryCount == 0) {
            ErrorText = QStringLiteral("The %1 x %2 framebuffer is incomplete (status 0x%3, GL error 0x%4).")
                            .arg(width_).arg(height_)
                            .arg(status, 4, 16, QLatin1Char('0'))
                            .arg(error, 4, 16, QLatin1Char('0'));
            glBindFramebuffer(GL_FRAMEBUFFER, 0);
            return false;
        }
        tryCount /= 2;
        ClearGlErrors();
    }
    caps_.Samples = tryCount;
    if (tryCount > 0)
        glEnable(GL_MULTISAMPLE);
    glDrawBuffer(GL_COLOR_ATTACHMENT0);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    glViewport(0, 0, width_, height_);
    // The resolve buffer is made now, so that a frame can always be read back.
    if (tryCount > 0 && ResolveFrame() == 0)
        return false;
    return true;
}

// Needs the context current. Zeroing the names makes a second call harmless.
void EglOffscreenTarget::DeleteFramebuffer()
{
    if (fbo_)
        glDeleteFramebuffers(1, &fbo_);
    if (colorBuffer_)
        glDeleteRenderbuffers(1, &colorBuffer_);
    if (depthBuffer_)
        glDeleteRenderbuffers(1, &depthBuffer_);
    fbo_ = 0;
    colorBuffer_ = 0;
    depthBuffer_ = 0;
}

void EglOffscreenTarget::Destroy()
{
    if (context_) {
        {
            GlCurrentGuard guard(*this);
            if (guard) {
                DeleteFramebuffer();
                ReleaseResolveBuffers();
            }
        }
        // Still current when a guard of the caller was open on this target.
        if (eglGetCurrentContext() == context_)
            eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        // EGL puts off destroying a context that is current, hence the release above. The context
        // must go before our share of the display, as the last share terminates it.
        eglDestroyContext(display_, context_);
        context_ = nullptr;
    }
    // Deleting the context deleted its objects, whether or not the calls above ran.
    fbo_ = 0;
    colorBuffer_ = 0;
    depthBuffer_ = 0;
    if (display_) {
        ReleaseDisplay();
        display_ = nullptr;
    }
    width_ = 0;
    height_ = 0;
    caps_ = GlCapabilities();
    LastTextureId = 0;
}

bool EglOffscreenTarget::Present()
{
    GlCurrentGuard guard(*this);
    if (!guard || !IsValid())
        return false;
    if (ResolveFrame() == 0)
        return false;
    // There is no surface and so no buffer swap; the flush sends the queued commands to the
    // driver.
    glFlush();
    return true;
}

bool EglOffscreenTarget::IsCurrent() const
{
    return context_ != nullptr && eglGetCurrentContext() == context_;
}

bool EglOffscreenTarget::MakeCurrentNow()
{
    if (!context_)
        return false;
    // A context of Qt's window system (GLX under X11) must be released first:
    // the GL dispatch library lets only one window-system API own the thread.
    if (QOpenGLContext* qtContext = QOpenGLContext::currentContext())
        qtContext->doneCurrent();
    // The former API is put back only on failure. On success OpenGL stays bound, because
    // eglGetCurrentContext, which IsCurrent relies on, answers for the bound API.
    const EGLenum oldApi = eglQueryAPI();
    eglBindAPI(EGL_OPENGL_API);
    if (!eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, context_)) {
        ErrorText = EglErrorText("eglMakeCurrent");
        eglBindAPI(oldApi);
        return false;
    }
    return true;
}

void EglOffscreenTarget::DoneCurrentNow()
{
    // Releases nothing when another context has become current meanwhile. A Qt context released by
    // MakeCurrentNow is not made current again here.
    if (context_ && eglGetCurrentContext() == context_)
        eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
}
