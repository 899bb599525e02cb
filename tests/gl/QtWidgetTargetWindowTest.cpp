// The window target in a real window (run under a virtual X server): a frame
// cleared in the widget reads back top row first, and the offscreen target
// works beside it without either losing its context.
#include "gl/EglOffscreenTarget.h"
#include "tests/gl/GlTestSupport.h"
#include "gl/QtWidgetTarget.h"
#include "tests/TestSupport.h"

#include <QOpenGLContext>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Clears everything to blue, then the upper half to red. GL counts rows from the bottom, so the
// red box starts at half the height; in an odd height the extra row is red.
void ClearTopRedBottomBlue(GlTarget& target)
{
    target.BindFramebuffer();
    glClearColor(0, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // glClear ignores the viewport but respects the scissor box, so this is what limits the red.
    // The test is switched off again at the end, or later clears would be cut as well.
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, target.Height() / 2, target.Width(), target.Height() - target.Height() / 2);
    glClearColor(1, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
}

} // namespace

TEST(QtWidgetTarget, ShowsAClearedFrameAndReadsItBack)
{
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    QtWidgetTarget widget;
    widget.resize(160, 120);
    widget.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&widget, WaitLimitMs));
    // An exposed window need not have its GL context yet, so the target's own state is awaited
    // too.
    QTRY_VERIFY_WITH_TIMEOUT(widget.IsValid(), WaitLimitMs);
    ASSERT_TRUE(widget.IsValid()) << widget.ErrorText.toStdString();
    EXPECT_EQ(widget.Width(), 160);
    EXPECT_EQ(widget.Height(), 120);
    EXPECT_GT(widget.Capabilities().MaxTextureSize, 0);
    EXPECT_FALSE(widget.Capabilities().RendererName.isEmpty());

    {
        // The context is needed only for the direct GL calls in this block; ReadFrameBGR below is
        // called without a guard.
        GlCurrentGuard guard(widget);
        ASSERT_TRUE(guard.IsCurrent()) << widget.ErrorText.toStdString();
        // A QOpenGLWidget draws into a framebuffer object of its own, so the id is not the default
        // 0.
        EXPECT_NE(widget.FramebufferId(), 0u);
        GLint profile = 0;
        glGetIntegerv(GL_CONTEXT_PROFILE_MASK, &profile);
        EXPECT_TRUE(profile & GL_CONTEXT_COMPATIBILITY_PROFILE_BIT) << profile;
        ClearTopRedBottomBlue(widget);
        EXPECT_TRUE(widget.Present());
    }
    // Lets Qt handle the events that are waiting after Present, before the frame is read.
    QCoreApplication::processEvents();

    Bitmap frame;
    ASSERT_TRUE(widget.ReadFrameBGR(frame)) << widget.ErrorText.toStdString();
    ASSERT_EQ(frame.Width(), 160);
    ASSERT_EQ(frame.Height(), 120);
    // Row 2 is near the top and row 117 near the bottom of 120, so a frame left in GL's bottom-up
    // order would swap the colours.
    EXPECT_TRUE(PixelNear(frame, 80, 2, Red));
    EXPECT_TRUE(PixelNear(frame, 80, 117, Blue));
    // What Qt composes into the window is the same frame.
    const QImage shown = widget.grabFramebuffer();
    ASSERT_FALSE(shown.isNull());
    EXPECT_EQ(QColor(shown.pixel(80, 2)).red(), 255);
    EXPECT_EQ(QColor(shown.pixel(80, 117)).blue(), 255);

    // An offscreen target used while the window's context is current leaves
    // the window's context current afterwards, and each keeps its own frame.
    {
        GlCurrentGuard windowGuard(widget);
        ASSERT_TRUE(windowGuard);
        {
            EglOffscreenTarget offscreen(64, 48);
            ASSERT_TRUE(offscreen.IsValid()) << offscreen.ErrorText.toStdString();
            // Destroyed before the offscreen target, as it is declared after it; the window's
            // context must be current again once this block ends.
            GlCurrentGuard offscreenGuard(offscreen);
            ASSERT_TRUE(offscreenGuard);
            EXPECT_FALSE(widget.IsCurrent());
            offscreen.BindFramebuffer();
            glClearColor(0, 1, 0, 1);
            glClear(GL_COLOR_BUFFER_BIT);
            Bitmap small;
            ASSERT_TRUE(offscreen.ReadFrameBGR(small));
            EXPECT_TRUE(PixelNear(small, 32, 24, Green));
        }
        EXPECT_TRUE(widget.IsCurrent());
        // Qt keeps its own record of the current context, which has to agree with the target's.
        EXPECT_EQ(QOpenGLContext::currentContext(), widget.context());
    }
    ASSERT_TRUE(widget.ReadFrameBGR(frame));
    EXPECT_TRUE(PixelNear(frame, 80, 2, Red));
}

TEST(QtWidgetTarget, MultisampledWindowFrameIsResolved)
{
    QtWidgetTarget widget(nullptr, 4);
    widget.resize(96, 64);
    widget.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&widget, WaitLimitMs));
    QTRY_VERIFY_WITH_TIMEOUT(widget.IsValid(), WaitLimitMs);
    {
        GlCurrentGuard guard(widget);
        ASSERT_TRUE(guard);
        // Four samples are asked for, but the driver may choose another number, so only more than
        // one is required.
        EXPECT_GT(widget.FrameSamples(), 1);
        ClearTopRedBottomBlue(widget);
        widget.Present();
    }
    Bitmap frame;
    // Multisampled pixels cannot be read directly, so the samples must first be resolved into
    // single ones.
    ASSERT_TRUE(widget.ReadFrameBGR(frame)) << widget.ErrorText.toStdString();
    EXPECT_TRUE(PixelNear(frame, 48, 2, Red));
    EXPECT_TRUE(PixelNear(frame, 48, 61, Blue));
}
