#pragma once
// The window GL target for the previews of forms: a Qt OpenGL widget with a
// compatibility-profile context. The engine draws into the widget's own
// framebuffer object (defaultFramebufferObject(), never 0) from the owner's
// timer; Present() schedules the widget to show it. The widget keeps what was
// drawn between frames, so drawing outside paintGL is safe.
//
// This is the one part of the presentation engine that is a widget: only the
// forms include this header.
#include "gl/GlTarget.h"

#include <QOpenGLWidget>
#include <QSurfaceFormat>

#include <memory>

class QtWidgetTarget : public QOpenGLWidget, public GlTarget {
    Q_OBJECT
public:
    // samples > 0 asks for a multisampled frame.
    explicit QtWidgetTarget(QWidget* parent = nullptr, int samples = 0);
    ~QtWidgetTarget() override;

    // The format the widget asks for: desktop OpenGL in the compatibility
    // profile, 24 depth bits, 8 alpha bits, the given samples.
    static QSurfaceFormat CompatibilityFormat(int samples);
    // True when the window system can make such a context at all. Qt's
    // offscreen platform cannot, and a window target must not be shown there:
    // forms ask first and report the failure instead.
    static bool CanCreateContext(QString* errorText = nullptr);
    // A target filling panel's contents, shown and waited for (at most
    // timeoutMs) until its context is made; nullptr where the window system
    // cannot make one or it did not come in time.
    static std::unique_ptr<QtWidgetTarget> CreateInPanel(QWidget* panel, int timeoutMs = 2000);
    // Readies window, before it first shows, for targets made in it later.
    // Qt gives a window a GL-composed surface only when a GL widget lives in
    // it as its native window is made; the first GL widget to come later
    // makes the native window anew, and the window manager places it again.
    // A hidden GL widget kept in the window avoids that. Does nothing where
    // no context can be made, as no target will come there. Every window
    // that shows a live preview calls it as it is made: the wizards' and
    // their dialogs' page previews through TWizardPreview, the step wizard,
    // the effects previewer and the scene preview themselves.
    static void PrepareWindow(QWidget* window);

    // True once the widget has been shown and its context made; the context of
    // a platform without OpenGL never becomes valid.
    bool IsValid() const override;
    int Width() const override;
    int Height() const override;
    GLuint FramebufferId() const override { return defaultFramebufferObject(); }
    bool Present() override;
    bool IsCurrent() const override;
    // Asked of the widget's framebuffer: its samples follow the widget's
    // format, not the context's.
    int FrameSamples() override;

protected:
    void initializeGL() override;
    void paintGL() override;

    bool MakeCurrentNow() override;
    void DoneCurrentNow() override;

private:
    void ReleaseGl();
};
