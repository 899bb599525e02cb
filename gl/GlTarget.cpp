/*
 * Implements what GL targets share and the guard that makes one current. A GlCurrentGuard saves
 * the context in use, has the derived target make its own current, and puts the saved one back
 * when destroyed. Under such a guard, ReadFrameBGR gets a single-sample framebuffer from
 * ResolveFrame, reads its pixels into a kept buffer and copies them, flipped, into a bitmap.
 * ResolveFrame, BindFramebuffer and ReadCapabilities open no guard, so the target must already be
 * current when they are called.
 */
#include "gl/GlTarget.h"

#include "platform/Bitmap.h"

// Keeps the EGL headers from pulling in Xlib, whose macros, such as None and Bool, clash with Qt
// names.
#define EGL_NO_X11 1
#include <EGL/egl.h>

#include <QOpenGLContext>

#include <cstring>
#include <new>
#include <vector>

GlTarget::GlTarget()
    : ownerThread_(std::this_thread::get_id())
{
}

// Makes no GL call, since the derived part with its context is already gone: the resolve buffers
// have to be released earlier, while the target is current.
GlTarget::~GlTarget() = default;

void GlTarget::BindFramebuffer()
{
    glBindFramebuffer(GL_FRAMEBUFFER, FramebufferId());
    glViewport(0, 0, Width(), Height());
}

int GlMajorVersion()
{
    const GLubyte* text = glGetString(GL_VERSION);
    if (!text)
        return 0;
    int major = 0;
    // Stops at the first character that is not a digit: "4.5" gives 4, and a string beginning with
    // a letter gives 0. The bound on major keeps a long run of digits from overflowing.
    for (const GLubyte* p = text; *p >= '0' && *p <= '9' && major < 1000; ++p)
        major = major * 10 + (*p - '0');
    return major;
}

void GlTarget::ReadCapabilities(int samples)
{
    // Filled from fresh defaults and assigned whole, so a string GL does not return ends up empty
    // instead of keeping an earlier value.
    GlCapabilities caps;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &caps.MaxTextureSize);
    glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &caps.MaxRenderbufferSize);
    glGetIntegerv(GL_MAX_SAMPLES, &caps.MaxSamples);
    caps.Samples = samples;
    if (const GLubyte* text = glGetString(GL_RENDERER))
        caps.RendererName = QString::fromLatin1(reinterpret_cast<const char*>(text));
    if (const GLubyte* text = glGetString(GL_VERSION))
        caps.Version = QString::fromLatin1(reinterpret_cast<const char*>(text));
    caps.MajorVersion = GlMajorVersion();
    caps_ = caps;
}

// Also cleans up after a half-finished setup, and may be called repeatedly because the names are
// zeroed. Zeroing them makes the next ResolveFrame of a multisampled frame build new buffers.
void GlTarget::ReleaseResolveBuffers()
{
    if (resolveFbo_)
        glDeleteFramebuffers(1, &resolveFbo_);
    if (resolveColor_)
        glDeleteRenderbuffers(1, &resolveColor_);
    resolveFbo_ = 0;
    resolveColor_ = 0;
    resolveWidth_ = 0;
    resolveHeight_ = 0;
}

GLuint GlTarget::ResolveFrame()
{
    if (FrameSamples() <= 0)
        return FramebufferId();

    GLint oldDraw = 0, oldRead = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &oldDraw);
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &oldRead);

    const int w = Width();
    const int h = Height();
    // The buffers are kept between frames and rebuilt only when the frame size changes.
    if (resolveFbo_ == 0 || resolveWidth_ != w || resolveHeight_ != h) {
        ReleaseResolveBuffers();
        glGenRenderbuffers(1, &resolveColor_);
        glBindRenderbuffer(GL_RENDERBUFFER, resolveColor_);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, w, h);
        glGenFramebuffers(1, &resolveFbo_);
        glBindFramebuffer(GL_FRAMEBUFFER, resolveFbo_);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, resolveColor_);
        const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
        glBindRenderbuffer(GL_RENDERBUFFER, 0);
        if (status != GL_FRAMEBUFFER_COMPLETE) {
            ReleaseResolveBuffers();
            glBindFramebuffer(GL_DRAW_FRAMEBUFFER, oldDraw);
            glBindFramebuffer(GL_READ_FRAMEBUFFER, oldRead);
            ErrorText = QStringLiteral("The framebuffer for resolving samples is incomplete.");
            return 0;
        }
        // Recorded only once the framebuffer is complete; after a failure the names are zero, so
        // the next call tries again.
        resolveWidth_ = w;
        resolveHeight_ = h;
    }
    glBindFramebuffer(GL_READ_FRAMEBUFFER, FramebufferId());
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, resolveFbo_);
    // Source and destination rectangles are equal because GL does not scale while resolving
    // samples.
    glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, oldDraw);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, oldRead);
    return resolveFbo_;
}

bool GlTarget::ReadFrameBGR(Bitmap& frame)
{
    GlCurrentGuard guard(*this);
    if (!guard)
        return false;
    const int w = Width();
    const int h = Height();
    if (w <= 0 || h <= 0) {
        ErrorText = QStringLiteral("The frame is empty.");
        return false;
    }
    // An error left by an earlier call would otherwise be taken for a failure of the read below.
    ClearGlErrors();
    const GLuint fbo = ResolveFrame();
    if (fbo == 0) {
        if (ErrorText.isEmpty())
            ErrorText = QStringLiteral("The frame has no framebuffer.");
        return false;
    }

    // Export reads every frame back: the staging rows and the caller's bitmap
    // of the same size are used again instead of being made anew each time.
    const std::size_t rowBytes = static_cast<std::size_t>(w) * 3;
    std::vector<std::uint8_t>& pixels = readRows_;
    try {
        pixels.resize(rowBytes * static_cast<std::size_t>(h));
    } catch (const std::bad_alloc&) {
        pixels = {};
        ErrorText = QStringLiteral("Not enough memory for a %1 x %2 frame.").arg(w).arg(h);
        return false;
    }

    GLint oldRead = 0, oldPackAlign = 0, oldPackRow = 0, oldReadBuffer = 0;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &oldRead);
    glGetIntegerv(GL_PACK_ALIGNMENT, &oldPackAlign);
    glGetIntegerv(GL_PACK_ROW_LENGTH, &oldPackRow);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
    glGetIntegerv(GL_READ_BUFFER, &oldReadBuffer);
    glReadBuffer(fbo != 0 ? GL_COLOR_ATTACHMENT0 : GL_BACK);
    // Rows must be packed without padding to match rowBytes: at width 5 a row is 15 bytes, which
    // an alignment of 4 would stretch to 16.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);

    glReadPixels(0, 0, w, h, GL_BGR, GL_UNSIGNED_BYTE, pixels.data());
    const GLenum error = glGetError();

    // The read buffer is state of the bound framebuffer, so it is put back before the old binding
    // returns.
    glReadBuffer(static_cast<GLenum>(oldReadBuffer));
    glPixelStorei(GL_PACK_ALIGNMENT, oldPackAlign);
    glPixelStorei(GL_PACK_ROW_LENGTH, oldPackRow);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, oldRead);

    if (error != GL_NO_ERROR) {
        ErrorText = QStringLiteral("Reading the frame failed (GL error 0x%1).").arg(error, 4, 16, QLatin1Char('0'));
        return false;
    }
    // A bitmap shared with a copy is parted from it by its first written row.
    const bool reuse = frame.Width() == w && frame.Height() == h && frame.Format() == PixelFormat::pf24bit;
    Bitmap made;
    if (!reuse)
        made = Bitmap(w, h, PixelFormat::pf24bit);
    Bitmap& result = reuse ? frame : made;
    // GL rows run bottom-up; the bitmap's row 0 is the top row.
    for (int y = 0; y < h && !result.IsEmpty(); ++y) {
        std::uint8_t* row = result.ScanLine(y);
        if (!row) {
            // The empty result ends the loop and leads to the error below. When the caller's
            // bitmap is being reused, this empties it; otherwise frame stays untouched.
            result = Bitmap();
            break;
        }
        // With h = 4, bitmap row 0 takes GL row 3 and bitmap row 3 takes GL row 0.
        std::memcpy(row, pixels.data() + rowBytes * static_cast<std::size_t>(h - 1 - y), rowBytes);
    }
    if (result.IsEmpty()) {
        ErrorText = QStringLiteral("Not enough memory for a %1 x %2 frame.").arg(w).arg(h);
        return false;
    }
    if (!reuse)
        frame = std::move(made);
    return true;
}

// --- GlCurrentGuard ---

GlCurrentGuard::GlCurrentGuard(GlTarget& target)
    : target_(target)
{
    if (!target.OnOwnerThread()) {
        target.ErrorText = QStringLiteral("The GL target belongs to another thread.");
        return;
    }
    if (!target.HasContext()) {
        if (target.ErrorText.isEmpty())
            target.ErrorText = QStringLiteral("The GL target has no context.");
        return;
    }
    if (target.IsCurrent()) {
        // Tells the destructor to leave the context alone, so a nested guard does not release it
        // under the outer one.
        wasCurrent_ = true;
        current_ = true;
        return;
    }
    SaveCurrent();
    current_ = target.MakeCurrentNow();
    // The failed attempt may already have released the earlier context, and the destructor does
    // nothing when current_ is false.
    if (!current_)
        RestoreSaved();
}

GlCurrentGuard::~GlCurrentGuard()
{
    if (wasCurrent_ || !current_)
        return;
    target_.DoneCurrentNow();
    RestoreSaved();
}

void GlCurrentGuard::SaveCurrent()
{
    if (QOpenGLContext* qtContext = QOpenGLContext::currentContext()) {
        savedQtContext_ = qtContext;
        savedQtSurface_ = qtContext->surface();
        return;
    }
    // EGL keeps a current context per bound API, so the API is saved too and bound again before
    // eglMakeCurrent.
    savedEglApi_ = eglQueryAPI();
    savedEglContext_ = eglGetCurrentContext();
    if (savedEglContext_ != EGL_NO_CONTEXT) {
        savedEglDisplay_ = eglGetCurrentDisplay();
        savedEglDraw_ = eglGetCurrentSurface(EGL_DRAW);
        savedEglRead_ = eglGetCurrentSurface(EGL_READ);
    }
}

void GlCurrentGuard::RestoreSaved()
{
    // The QPointer turns null if the Qt context was destroyed meanwhile; the EGL fields are then
    // still unset, and nothing is restored.
    if (savedQtContext_ && savedQtSurface_) {
        savedQtContext_->makeCurrent(savedQtSurface_);
        return;
    }
    if (savedEglApi_ != 0)
        eglBindAPI(savedEglApi_);
    if (savedEglContext_ != EGL_NO_CONTEXT && savedEglDisplay_ != EGL_NO_DISPLAY)
        eglMakeCurrent(savedEglDisplay_, savedEglDraw_, savedEglRead_, savedEglContext_);
}
