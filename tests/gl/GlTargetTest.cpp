// The offscreen GL target: creation and failure, frames read back top row
// first, multisample resolve, and the guard that keeps one target's context
// from orphaning another's.
#include "gl/EglOffscreenTarget.h"
#include "gl/GlHelpers.h"
#include "tests/gl/GlTestSupport.h"
#include "gl/QtWidgetTarget.h"
#include "tests/TestSupport.h"

#include <QCoreApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>

namespace {

constexpr int FrameW = 160;
constexpr int FrameH = 120;

void ClearTo(GlTarget& target, float r, float g, float b)
{
    target.BindFramebuffer();
    glClearColor(r, g, b, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

// Clears the top half red and the bottom half blue (GL's y runs upwards).
void ClearTopRedBottomBlue(GlTarget& target)
{
    ClearTo(target, 0, 0, 1);
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, target.Height() / 2, target.Width(), target.Height() - target.Height() / 2);
    glClearColor(1, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
}

} // namespace

TEST(EglOffscreenTarget, CreatesCompatibilityContextWithCapabilities)
{
    EglOffscreenTarget target(FrameW, FrameH);
    ASSERT_TRUE(target.IsValid()) << target.ErrorText.toStdString();
    EXPECT_EQ(target.Width(), FrameW);
    EXPECT_EQ(target.Height(), FrameH);
    const GlCapabilities& caps = target.Capabilities();
    EXPECT_GE(caps.MaxTextureSize, 1024);
    EXPECT_GE(caps.MaxRenderbufferSize, 1024);
    EXPECT_FALSE(caps.RendererName.isEmpty());
    EXPECT_EQ(caps.Samples, 0);

    GlCurrentGuard guard(target);
    ASSERT_TRUE(guard.IsCurrent());
    EXPECT_NE(target.FramebufferId(), 0u);
    GLint bound = -1;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &bound);
    EXPECT_EQ(static_cast<GLuint>(bound), target.FramebufferId());
    GLint profile = 0;
    glGetIntegerv(GL_CONTEXT_PROFILE_MASK, &profile);
    EXPECT_TRUE(profile & GL_CONTEXT_COMPATIBILITY_PROFILE_BIT) << profile;
    GLint depthBits = 0;
    glGetFramebufferAttachmentParameteriv(GL_DRAW_FRAMEBUFFER, GL_DEPTH_ATTACHMENT,
                                          GL_FRAMEBUFFER_ATTACHMENT_DEPTH_SIZE, &depthBits);
    EXPECT_EQ(depthBits, 24);
    // The fixed-function pipeline is there.
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glBegin(GL_TRIANGLES);
    glEnd();
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST(EglOffscreenTarget, ReadsFrameTopRowFirst)
{
    EglOffscreenTarget target(FrameW, FrameH);
    ASSERT_TRUE(target.IsValid()) << target.ErrorText.toStdString();
    {
        GlCurrentGuard guard(target);
        ASSERT_TRUE(guard);
        ClearTopRedBottomBlue(target);
        ASSERT_TRUE(target.Present());
    }
    Bitmap frame;
    ASSERT_TRUE(target.ReadFrameBGR(frame)) << target.ErrorText.toStdString();
    ASSERT_EQ(frame.Width(), FrameW);
    ASSERT_EQ(frame.Height(), FrameH);
    EXPECT_EQ(frame.Format(), PixelFormat::pf24bit);
    for (int x : {0, FrameW / 2, FrameW - 1}) {
        EXPECT_TRUE(PixelNear(frame, x, 0, Red));
        EXPECT_TRUE(PixelNear(frame, x, FrameH / 2 - 1, Red));
        EXPECT_TRUE(PixelNear(frame, x, FrameH / 2, Blue));
        EXPECT_TRUE(PixelNear(frame, x, FrameH - 1, Blue));
    }
}

TEST(EglOffscreenTarget, ReadingIntoABitmapLeavesItsCopiesAlone)
{
    EglOffscreenTarget target(FrameW, FrameH);
    ASSERT_TRUE(target.IsValid()) << target.ErrorText.toStdString();
    const auto clearTo = [&](float r, float g, float b) {
        GlCurrentGuard guard(target);
        ASSERT_TRUE(guard);
        target.BindFramebuffer();
        glClearColor(r, g, b, 1);
        glClear(GL_COLOR_BUFFER_BIT);
    };
    // Bitmaps of the frame's size and format, of another size, and of another format.
    Bitmap frame(FrameW, FrameH, PixelFormat::pf24bit);
    const Bitmap copy = frame;  // white, sharing its pixels with frame
    Bitmap small(3, 2, PixelFormat::pf24bit);
    Bitmap deep(FrameW, FrameH, PixelFormat::pf32bit);
    clearTo(1, 0, 0);
    for (Bitmap* b : {&frame, &small, &deep}) {
        ASSERT_TRUE(target.ReadFrameBGR(*b)) << target.ErrorText.toStdString();
        ASSERT_EQ(b->Width(), FrameW);
        ASSERT_EQ(b->Height(), FrameH);
        EXPECT_EQ(b->Format(), PixelFormat::pf24bit);
        EXPECT_TRUE(PixelNear(*b, FrameW - 1, FrameH - 1, Red));
    }
    EXPECT_TRUE(PixelNear(copy, 0, 0, {255, 255, 255}, 0));
    // The next frame replaces the last in the same bitmap; a copy taken in
    // between keeps the last.
    const Bitmap red = frame;
    clearTo(0, 0, 1);
    ASSERT_TRUE(target.ReadFrameBGR(frame));
    EXPECT_TRUE(PixelNear(frame, 0, 0, Blue));
    EXPECT_TRUE(PixelNear(red, 0, 0, Red));
}

TEST(EglOffscreenTarget, TexturedQuadKeepsOrientation)
{
    EglOffscreenTarget target(FrameW, FrameH);
    ASSERT_TRUE(target.IsValid()) << target.ErrorText.toStdString();
    {
        GlCurrentGuard guard(target);
        ASSERT_TRUE(guard);
        // A 64 x 64 texture, rows bottom-up: bottom half green, top half white,
        // with a red left column in the top half.
        std::vector<std::uint8_t> pixels(64 * 64 * 3);
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x) {
                std::uint8_t* p = &pixels[(y * 64 + x) * 3];
                if (y < 32) {
                    p[0] = 0, p[1] = 255, p[2] = 0;
                } else if (x < 8) {
                    p[0] = 0, p[1] = 0, p[2] = 255;
                } else {
                    p[0] = 255, p[1] = 255, p[2] = 255;
                }
            }
        const GLuint tex = CreateTexture(target, 64, 64, GL_BGR, pixels.data());
        ASSERT_NE(tex, 0u);
        ClearTo(target, 0, 0, 0);
        Begin2D(FrameW, FrameH);
        glEnable(GL_TEXTURE_2D);
        glBindTexture(GL_TEXTURE_2D, tex);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glColor4f(1, 1, 1, 1);
        glBegin(GL_QUADS);
        glTexCoord2f(0, 0);
        glVertex2f(-FrameW / 2, -FrameH / 2);
        glTexCoord2f(1, 0);
        glVertex2f(FrameW / 2, -FrameH / 2);
        glTexCoord2f(1, 1);
        glVertex2f(FrameW / 2, FrameH / 2);
        glTexCoord2f(0, 1);
        glVertex2f(-FrameW / 2, FrameH / 2);
        glEnd();
        End2D();
        glDeleteTextures(1, &tex);
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }
    Bitmap frame;
    ASSERT_TRUE(target.ReadFrameBGR(frame)) << target.ErrorText.toStdString();
    EXPECT_TRUE(PixelNear(frame, 2, 2, Red));                    // top-left: the red column
    EXPECT_TRUE(PixelNear(frame, FrameW - 3, 2, White));         // top-right
    EXPECT_TRUE(PixelNear(frame, FrameW / 2, FrameH - 3, Green));  // bottom
    EXPECT_TRUE(PixelNear(frame, 2, FrameH - 3, Green));
}

TEST(EglOffscreenTarget, MultisampleFrameIsResolved)
{
    // A triangle with a slanted edge: with samples the edge pixels mix the two
    // colours; without them every pixel is one or the other.
    auto countMixed = [](int samples, int* gotSamples) {
        EglOffscreenTarget target(FrameW, FrameH, samples);
        EXPECT_TRUE(target.IsValid()) << target.ErrorText.toStdString();
        *gotSamples = target.Capabilities().Samples;
        {
            GlCurrentGuard guard(target);
            ClearTo(target, 0, 0, 0);
            Begin2D(FrameW, FrameH);
            glDisable(GL_TEXTURE_2D);
            glColor3f(1, 1, 1);
            glBegin(GL_TRIANGLES);
            glVertex2f(-70, -50);
            glVertex2f(70, -50);
            glVertex2f(-70, 53);
            glEnd();
            End2D();
            target.Present();
        }
        Bitmap frame;
        EXPECT_TRUE(target.ReadFrameBGR(frame)) << target.ErrorText.toStdString();
        int mixed = 0;
        for (int y = 0; y < frame.Height(); ++y)
            for (int x = 0; x < frame.Width(); ++x) {
                const int v = PixelAt(frame, x, y).G;
                if (v > 20 && v < 235)
                    ++mixed;
            }
        // The inside of the triangle is white, outside black, either way.
        EXPECT_TRUE(PixelNear(frame, 30, FrameH - 30, White));
        EXPECT_TRUE(PixelNear(frame, FrameW - 5, 5, Black));
        return mixed;
    };
    int samples = -1;
    EXPECT_EQ(countMixed(0, &samples), 0);
    EXPECT_EQ(samples, 0);
    const int mixed = countMixed(4, &samples);
    EXPECT_GT(samples, 1);
    EXPECT_GT(mixed, 40);
}

TEST(EglOffscreenTarget, SampleRequestIsCutToTheDriversLimit)
{
    EglOffscreenTarget target(FrameW, FrameH, 64);
    ASSERT_TRUE(target.IsValid()) << target.ErrorText.toStdString();
    EXPECT_GE(target.Capabilities().Samples, 0);
    EXPECT_LE(target.Capabilities().Samples, target.Capabilities().MaxSamples);
    Bitmap frame;
    EXPECT_TRUE(target.ReadFrameBGR(frame));
}

TEST(EglOffscreenTarget, CreateAndDestroyRepeatedly)
{
    for (int i = 0; i < 25; ++i) {
        EglOffscreenTarget target(FrameW, FrameH, i % 3 == 0 ? 4 : 0);
        ASSERT_TRUE(target.IsValid()) << i << ": " << target.ErrorText.toStdString();
        const float shade = (i % 5) / 4.0f;
        {
            GlCurrentGuard guard(target);
            ASSERT_TRUE(guard);
            ClearTo(target, shade, 0, 0);
        }
        Bitmap frame;
        ASSERT_TRUE(target.ReadFrameBGR(frame));
        EXPECT_TRUE(PixelNear(frame, 80, 60, {0, 0, static_cast<int>(shade * 255 + 0.5f)})) << i;
    }
    // One object created again and again.
    EglOffscreenTarget target;
    EXPECT_FALSE(target.IsValid());
    for (int i = 0; i < 10; ++i) {
        ASSERT_TRUE(target.Create(FrameW + i, FrameH)) << target.ErrorText.toStdString();
        EXPECT_EQ(target.Width(), FrameW + i);
        target.Destroy();
        EXPECT_FALSE(target.IsValid());
    }
}

TEST(EglOffscreenTarget, InvalidSizesFailCleanly)
{
    struct SizeCase {
        int w, h;
    };
    for (auto c : {SizeCase{0, 120}, {160, 0}, {-5, 10}, {1000000, 10}, {10, 1000000}}) {
        EglOffscreenTarget target(c.w, c.h);
        EXPECT_FALSE(target.IsValid()) << c.w << "x" << c.h;
        EXPECT_FALSE(target.ErrorText.isEmpty()) << c.w << "x" << c.h;
        GlCurrentGuard guard(target);
        EXPECT_FALSE(guard.IsCurrent());
        Bitmap frame;
        EXPECT_FALSE(target.ReadFrameBGR(frame));
        EXPECT_FALSE(target.Present());
    }
}

TEST(EglOffscreenTarget, GuardRestoresThePreviousContext)
{
    EglOffscreenTarget engine(FrameW, FrameH);
    EglOffscreenTarget other(64, 48);
    ASSERT_TRUE(engine.IsValid() && other.IsValid());
    {
        GlCurrentGuard outer(engine);
        ASSERT_TRUE(outer);
        ClearTo(engine, 1, 0, 0);
        {
            GlCurrentGuard inner(other);
            ASSERT_TRUE(inner);
            EXPECT_TRUE(other.IsCurrent());
            EXPECT_FALSE(engine.IsCurrent());
            ClearTo(other, 0, 1, 0);
            {
                GlCurrentGuard again(other);  // nested on the same target
                EXPECT_TRUE(again);
            }
            EXPECT_TRUE(other.IsCurrent());
        }
        EXPECT_TRUE(engine.IsCurrent());
        // A third target made and destroyed while the engine draws leaves the
        // engine's context current.
        {
            EglOffscreenTarget passing(32, 32);
            EXPECT_TRUE(passing.IsValid());
        }
        EXPECT_TRUE(engine.IsCurrent());
        // Drawing now still goes to the engine's frame.
        glEnable(GL_SCISSOR_TEST);
        glScissor(0, 0, 10, 10);
        glClearColor(0, 0, 1, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glDisable(GL_SCISSOR_TEST);
    }
    EXPECT_FALSE(engine.IsCurrent());
    EXPECT_FALSE(other.IsCurrent());

    Bitmap frame;
    ASSERT_TRUE(engine.ReadFrameBGR(frame));
    EXPECT_TRUE(PixelNear(frame, 80, 60, Red));
    EXPECT_TRUE(PixelNear(frame, 5, FrameH - 5, Blue));  // the bottom-left corner drawn last
    ASSERT_TRUE(other.ReadFrameBGR(frame));
    EXPECT_EQ(frame.Width(), 64);
    EXPECT_TRUE(PixelNear(frame, 32, 24, Green));
}

TEST(EglOffscreenTarget, GuardRefusesOtherThreads)
{
    EglOffscreenTarget target(FrameW, FrameH);
    ASSERT_TRUE(target.IsValid());
    bool current = true;
    bool readOk = true;
    std::thread worker([&] {
        GlCurrentGuard guard(target);
        current = guard.IsCurrent();
        Bitmap frame;
        readOk = target.ReadFrameBGR(frame);
    });
    worker.join();
    EXPECT_FALSE(current);
    EXPECT_FALSE(readOk);
    // The owner thread still can.
    GlCurrentGuard guard(target);
    EXPECT_TRUE(guard.IsCurrent());
}

// Run in a child process without any EGL driver (see below); skipped otherwise.
TEST(GlNoDriver, CreateReportsFailure)
{
    if (!std::getenv("QZ_GL_EXPECT_NO_DRIVER"))
        GTEST_SKIP() << "runs only in the child process of NoDriverIsReportedAsFailure";
    EglOffscreenTarget target(FrameW, FrameH);
    EXPECT_FALSE(target.IsValid());
    EXPECT_FALSE(target.ErrorText.isEmpty());
    GlCurrentGuard guard(target);
    EXPECT_FALSE(guard.IsCurrent());
    Bitmap frame;
    EXPECT_FALSE(target.ReadFrameBGR(frame));
    EXPECT_FALSE(target.Present());
    // A second try fails the same way, and destroying an unbound target is harmless.
    EXPECT_FALSE(target.Create(FrameW, FrameH));
    target.Destroy();
}

TEST(EglOffscreenTarget, NoDriverIsReportedAsFailure)
{
    // With the EGL dispatch library pointed at no vendor, no display can be had.
    qputenv("__EGL_VENDOR_LIBRARY_FILENAMES", QByteArray("/nonexistent/qz-no-vendor.json"));
    qputenv("QZ_GL_EXPECT_NO_DRIVER", "1");
    QByteArray output;
    const int rc = RunProgram(QCoreApplication::applicationFilePath(),
                              {QStringLiteral("--gtest_filter=GlNoDriver.CreateReportsFailure")}, &output);
    qunsetenv("__EGL_VENDOR_LIBRARY_FILENAMES");
    qunsetenv("QZ_GL_EXPECT_NO_DRIVER");
    EXPECT_EQ(rc, 0) << output.toStdString();
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
}

TEST(QtWidgetTarget, WithoutOpenGLPlatformIsNotValid)
{
    // The offscreen platform has no OpenGL for widgets: forms learn it before
    // they show a window target, and a target that never got a context says so
    // instead of pretending to draw.
    QString error;
    EXPECT_FALSE(QtWidgetTarget::CanCreateContext(&error));
    EXPECT_FALSE(error.isEmpty());

    QtWidgetTarget widget;
    widget.resize(FrameW, FrameH);
    EXPECT_FALSE(widget.IsValid());
    EXPECT_FALSE(widget.ErrorText.isEmpty());
    GlCurrentGuard guard(widget);
    EXPECT_FALSE(guard.IsCurrent());
    Bitmap frame;
    EXPECT_FALSE(widget.ReadFrameBGR(frame));
    EXPECT_FALSE(widget.Present());
}
