#include "gl/QtWidgetTarget.h"

#define EGL_NO_X11 1
#include <EGL/egl.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QOpenGLContext>

#include <cmath>

QtWidgetTarget::QtWidgetTarget(QWidget* parent, int samples)
    : QOpenGLWidget(parent)
{
    setFormat(CompatibilityFormat(samples));
    // The engine draws from its timer, outside paintGL: the frame must survive
    // until the widget is composed.
    setUpdateBehavior(QOpenGLWidget::PartialUpdate);
    ErrorText = QStringLiteral("The window has no OpenGL context yet.");
}

QtWidgetTarget::~QtWidgetTarget()
{
    // The widget's base destroys the context after this object is gone: the
    // signal must not reach us then.
    if (QOpenGLContext* glContext = context())
        disconnect(glContext, nullptr, this, nullptr);
    ReleaseGl();
}

QSurfaceFormat QtWidgetTarget::CompatibilityFormat(int samples)
{
    QSurfaceFormat format;
    format.setRenderableType(QSurfaceFormat::OpenGL);
    // No version: the context is asked for the legacy way, which drivers answer
    // with their highest compatibility-profile version. Asking for 3.x with the
    // compatibility profile gives a core context under Qt's X11 integration.
    format.setVersion(2, 0);
    format.setProfile(QSurfaceFormat::CompatibilityProfile);
    format.setDepthBufferSize(24);
    format.setAlphaBufferSize(8);
    format.setSamples(samples > 0 ? samples : 0);
    return format;
}

std::unique_ptr<QtWidgetTarget> QtWidgetTarget::CreateInPanel(QWidget* panel, int timeoutMs)
{
    if (!panel || !CanCreateContext())
        return nullptr;
    auto widget = std::make_unique<QtWidgetTarget>(panel);
    widget->setObjectName(QStringLiteral("PreviewTarget"));
    widget->setGeometry(panel->contentsRect());
    widget->show();
    // The context is made when the window system first shows the widget.
    const QDeadlineTimer deadline(timeoutMs);
    while (!widget->IsValid() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    if (!widget->IsValid())
        return nullptr;
    return widget;
}

void QtWidgetTarget::PrepareWindow(QWidget* window)
{
    static const bool canCreate = CanCreateContext();
    if (!window || !canCreate || window->findChild<QOpenGLWidget*>(QStringLiteral("GlSurfaceKeeper")))
        return;
    // Never shown, so it never makes a context of its own.
    auto* keeper = new QOpenGLWidget(window);
    keeper->setObjectName(QStringLiteral("GlSurfaceKeeper"));
    keeper->hide();
}

bool QtWidgetTarget::CanCreateContext(QString* errorText)
{
    QOpenGLContext probe;
    probe.setFormat(CompatibilityFormat(0));
    if (probe.create() && probe.isValid())
        return true;
    if (errorText)
        *errorText = QStringLiteral("The window system cannot create an OpenGL context.");
    return false;
}

bool QtWidgetTarget::IsValid() const
{
    const QOpenGLContext* glContext = context();
    return glContext != nullptr && glContext->isValid();
}

int QtWidgetTarget::Width() const
{
    return static_cast<int>(std::lround(width() * devicePixelRatioF()));
}

int QtWidgetTarget::Height() const
{
    return static_cast<int>(std::lround(height() * devicePixelRatioF()));
}

void QtWidgetTarget::initializeGL()
{
    ErrorText.clear();
    ReadCapabilities(FrameSamples());
    // The context goes with the widget's window; our resolve buffer with it.
    connect(context(), &QOpenGLContext::aboutToBeDestroyed, this, &QtWidgetTarget::ReleaseGl,
            Qt::UniqueConnection);
}

int QtWidgetTarget::FrameSamples()
{
    GLint oldDraw = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &oldDraw);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, FramebufferId());
    GLint samples = 0;
    glGetIntegerv(GL_SAMPLES, &samples);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(oldDraw));
    return samples > 0 ? samples : 0;
}

void QtWidgetTarget::paintGL()
{
    // Nothing: the frame is drawn by the engine and kept by the widget.
}

bool QtWidgetTarget::Present()
{
    if (!IsValid())
        return false;
    update();
    return true;
}

bool QtWidgetTarget::IsCurrent() const
{
    const QOpenGLContext* glContext = context();
    return glContext != nullptr && QOpenGLContext::currentContext() == glContext;
}

bool QtWidgetTarget::MakeCurrentNow()
{
    // An EGL context of ours must be released first: the GL dispatch library
    // lets only one window-system API own the thread.
    if (eglGetCurrentContext() != EGL_NO_CONTEXT && QOpenGLContext::currentContext() == nullptr)
        eglMakeCurrent(eglGetCurrentDisplay(), EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    makeCurrent();
    if (!IsCurrent()) {
        ErrorText = QStringLiteral("The window's OpenGL context cannot be made current.");
        return false;
    }
    return true;
}

void QtWidgetTarget::DoneCurrentNow()
{
    doneCurrent();
}

void QtWidgetTarget::ReleaseGl()
{
    if (!IsValid())
        return;
    GlCurrentGuard guard(*this);
    if (guard)
        ReleaseResolveBuffers();
}
