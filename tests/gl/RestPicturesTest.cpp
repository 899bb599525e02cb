// Pictures at rest, filtered once: a picture drawn from its copy blends into
// every pixel what the direct draw blends, the copy leaves the GL state as it
// found it, serves only the place and view it was made for, and the copies
// over budget are the ones drawn first.
#include "gl/RestPictures.h"

#include "gl/EglOffscreenTarget.h"
#include "gl/GlHelpers.h"
#include "tests/gl/GlTestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace {

constexpr int FrameW = 64;
constexpr int FrameH = 48;

using TCoords = std::array<std::array<float, 2>, 4>;
// The corners run top left, top right, bottom right, bottom left, as in DrawQuad. Here v is 1 at
// the top, so the row uploaded first appears at the bottom.
constexpr TCoords WholeTexture{{{0, 1}, {1, 1}, {1, 0}, {0, 0}}};

// Y grows upwards, so Y0 is the larger of the two in the quads used here.
struct TQuad {
    float X0, Y0, X1, Y1;   // top-left and bottom-right corners, flat units
};

// The guard is declared after the target it makes current, so it is built after it and destroyed
// before it. The textures are made and deleted while that context is current.
class RestPicturesGl : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(target.IsValid()) << target.ErrorText.toStdString();
        ASSERT_TRUE(guard.IsCurrent());
        target.BindFramebuffer();
        // Drops errors left from before, so that a glGetError in a test reports only what happened
        // since.
        ClearGlErrors();
        // Gradients in every channel, alpha too, so that a texel read from
        // another place or filtered twice shows.
        std::vector<std::uint8_t> pixels(TexW * TexH * 4);
        for (int y = 0; y < TexH; ++y)
            for (int x = 0; x < TexW; ++x) {
                // The bytes are blue, green, red and alpha. For a texture of 32 x 16 none of the
                // sums leaves the range of a byte, so the gradients have no jumps in colour. Alpha
                // starts at 40, so no texel is fully clear.
                std::uint8_t* p = &pixels[static_cast<std::size_t>(y * TexW + x) * 4];
                p[0] = static_cast<std::uint8_t>(x * 7 + y);
                p[1] = static_cast<std::uint8_t>(y * 13);
                p[2] = static_cast<std::uint8_t>(255 - x * 3 - y * 5);
                p[3] = static_cast<std::uint8_t>(40 + (x * 11 + y * 17) % 216);
            }
        for (int k = 0; k < 2; ++k) {
            glGenTextures(1, &textures[k]);
            glBindTexture(GL_TEXTURE_2D, textures[k]);
            glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
            // Both textures get the same pixels. The internal format GL_RGB drops the alpha for
            // the first, and GL_RGBA keeps it for the second; the cases choose between them by
            // index.
            glTexImage2D(GL_TEXTURE_2D, 0, k == 0 ? GL_RGB : GL_RGBA, TexW, TexH, 0, GL_BGRA, GL_UNSIGNED_BYTE,
                         pixels.data());
            // The default minifying filter expects mipmaps. Without them the texture would be
            // incomplete and not be drawn, so this has to be set.
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        }
        // Multiplies each texel by the vertex colour, which is how the corner alphas reach the
        // picture.
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    }
    void TearDown() override
    {
        // Without the context the names would mean nothing, so nothing is deleted then. Names
        // still 0 are ignored by GL.
        if (guard.IsCurrent())
            glDeleteTextures(2, textures);
    }

    static void DrawQuad(const TQuad& q, const std::array<float, 4>& alphas, const TCoords& coords)
    {
        const float corners[4][2] = {{q.X0, q.Y0}, {q.X1, q.Y0}, {q.X1, q.Y1}, {q.X0, q.Y1}};
        glEnable(GL_TEXTURE_2D);
        glBegin(GL_QUADS);
        // Colour and texture coordinate come before the vertex, because glVertex takes the values
        // current at that moment.
        for (std::size_t k = 0; k < 4; ++k) {
            glColor4f(1, 1, 1, alphas[k]);
            glTexCoord2f(coords[k][0], coords[k][1]);
            glVertex2f(corners[k][0], corners[k][1]);
        }
        glEnd();
    }

    // The frame as far as it was drawn: a ground of stripes, then the quad
    // blended over it.
    static void Ground()
    {
        // A scissor still in force would limit the first clear and leave remains of the last
        // frame.
        glDisable(GL_SCISSOR_TEST);
        glClearColor(0.1f, 0.5f, 0.9f, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glEnable(GL_SCISSOR_TEST);
        // A stripe of 64 / 3 = 21 columns at the left edge gives the blend a second ground colour.
        glScissor(0, 0, FrameW / 3, FrameH);
        glClearColor(0.8f, 0.2f, 0.3f, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glDisable(GL_SCISSOR_TEST);
    }

    Bitmap Frame()
    {
        Bitmap frame;
        // ASSERT_TRUE cannot be used in a function that returns a value, so a failed read is noted
        // and the bitmap returned all the same.
        EXPECT_TRUE(target.ReadFrameBGR(frame)) << target.ErrorText.toStdString();
        return frame;
    }

    static constexpr int TexW = 32;
    static constexpr int TexH = 16;
    EglOffscreenTarget target{FrameW, FrameH};
    GlCurrentGuard guard{target};
    GLuint textures[2] = {};
};

} // namespace

TEST_F(RestPicturesGl, DrawingFromTheCopyBlendsWhatTheDirectDrawBlends)
{
    struct Case {
        const char* Name;
        TQuad Quad;
        std::array<float, 4> Alphas;
        int Texture;                  // 0 without alpha, 1 with
        std::array<GLint, 4> View;
    };
    const Case cases[] = {
        // Larger than the view, the texture drawn smaller than it is.
        {"over the whole view, minified", {-40, 30, 44, -31}, {0.3f, 0.3f, 0.3f, 0.3f}, 0, {0, 0, FrameW, FrameH}},
        {"off centre, magnified, corner alphas", {-20.5f, 17, 25, -9.25f}, {0.2f, 0.9f, 0.5f, 0}, 0,
         {0, 0, FrameW, FrameH}},
        {"a picture with its own alpha", {-31, 23, 30, -22}, {0.6f, 0.6f, 0.6f, 0.6f}, 1, {0, 0, FrameW, FrameH}},
        {"a view with an offset", {-30, 20, 26, -21}, {0.45f, 0.45f, 0.7f, 0.7f}, 1, {7, 5, 50, 38}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        glViewport(c.View[0], c.View[1], c.View[2], c.View[3]);
        Begin2D(c.View[2], c.View[3]);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glBindTexture(GL_TEXTURE_2D, textures[c.Texture]);

        // The same ground is laid before each of the two draws, so the frames can differ only in
        // how the quad was drawn.
        Ground();
        DrawQuad(c.Quad, c.Alphas, WholeTexture);
        const Bitmap direct = Frame();

        Ground();
        TWindowRect rect;
        // The copy is made for a place in window pixels, worked out from the same corners that are
        // drawn.
        ASSERT_TRUE(WindowRectOf(c.Quad.X0, c.Quad.Y0, c.Quad.X1, c.Quad.Y1, rect));
        TRestPicture rest;
        // The copy is drawn with full alpha, and the corner alphas are applied once, when it is
        // blended into the frame. Applied both times, 0.3 would act as 0.09.
        ASSERT_TRUE(MakeRestPicture(target, rect, [&] { DrawQuad(c.Quad, {1, 1, 1, 1}, WholeTexture); }, rest));
        EXPECT_TRUE(RestPictureServes(rest, rect));
        glBindTexture(GL_TEXTURE_2D, rest.Texture);
        // The quad keeps its corners and only the coordinates change, so that each pixel finds its
        // own texel in the copy.
        DrawQuad(c.Quad, c.Alphas, RestPictureCoords(rest));
        const Bitmap copied = Frame();
        End2D();
        ReleaseRestPicture(rest);
        EXPECT_EQ(rest.Texture, 0u);

        int differing = 0;
        int blended = 0;
        for (int y = 0; y < FrameH; ++y)
            for (int x = 0; x < FrameW; ++x) {
                const Bgr a = PixelAt(direct, x, y);
                const Bgr b = PixelAt(copied, x, y);
                // The comparison is exact: a difference of 1 in any channel counts.
                differing += a.B != b.B || a.G != b.G || a.R != b.R ? 1 : 0;
                blended += a.B != 230 || a.G != 128 || a.R != 26 ? 1 : 0;
            }
        EXPECT_EQ(differing, 0);
        EXPECT_GT(blended, FrameW * FrameH / 4) << "the quad shows";
    }
    glViewport(0, 0, FrameW, FrameH);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(RestPicturesGl, MakingACopyLeavesTheFrameAndTheStateAsTheyWere)
{
    // A view with an offset, a small scissor box and a mask without green are all unlike the
    // defaults, so a state that was reset and not restored shows below.
    glViewport(3, 2, 40, 30);
    Begin2D(40, 30);
    glEnable(GL_BLEND);
    glEnable(GL_SCISSOR_TEST);
    glScissor(1, 1, 20, 20);
    glColorMask(GL_TRUE, GL_FALSE, GL_TRUE, GL_TRUE);
    glClearColor(0, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glBindTexture(GL_TEXTURE_2D, textures[0]);
    GLint fboBefore = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &fboBefore);
    // Taken before the copy is made, to be compared pixel by pixel with the frame afterwards.
    const Bitmap before = Frame();

    TWindowRect rect;
    ASSERT_TRUE(WindowRectOf(-15, 10, 15, -10, rect));
    TRestPicture rest;
    ASSERT_TRUE(MakeRestPicture(target, rect, [&] { DrawQuad({-15, 10, 15, -10}, {1, 1, 1, 1}, WholeTexture); },
                                rest));
    // The copy is whole although a scissor and a colour mask were in force.
    const std::array<float, 2> middle = RestPictureCoords(rest)[0];
    // The coordinates are the place within the view divided by the view's size. With a view
    // starting at 3 and 40 wide, an X0 of 8 would give (8 - 3) / 40 = 0.125.
    EXPECT_NEAR(middle[0], (rect.X0 - 3) / 40, 1e-6);
    EXPECT_NEAR(middle[1], (rect.Y0 - 2) / 30, 1e-6);

    const Bitmap after = Frame();
    for (int y = 0; y < FrameH; ++y)
        for (int x = 0; x < FrameW; ++x) {
            const Bgr a = PixelAt(before, x, y);
            const Bgr b = PixelAt(after, x, y);
            // Stops at the first changed pixel, which keeps one fault from filling the log with
            // thousands of messages.
            ASSERT_TRUE(a.B == b.B && a.G == b.G && a.R == b.R) << "the frame changed at " << x << ", " << y;
        }
    GLint fbo = 0;
    GLint view[4] = {};
    GLint box[4] = {};
    GLint bound = 0;
    GLboolean mask[4] = {};
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &fbo);
    glGetIntegerv(GL_VIEWPORT, view);
    glGetIntegerv(GL_SCISSOR_BOX, box);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    glGetBooleanv(GL_COLOR_WRITEMASK, mask);
    EXPECT_EQ(fbo, fboBefore);
    EXPECT_EQ(view[0], 3);
    EXPECT_EQ(view[3], 30);
    EXPECT_EQ(box[2], 20);
    EXPECT_EQ(glIsEnabled(GL_SCISSOR_TEST), GL_TRUE);
    EXPECT_EQ(glIsEnabled(GL_BLEND), GL_TRUE);
    // Green was masked out before the copy and must still be.
    EXPECT_EQ(mask[1], GL_FALSE);
    EXPECT_EQ(static_cast<GLuint>(bound), textures[0]);

    // Another place, or the same place in another view, needs a copy of its own.
    TWindowRect moved = rect;
    moved.X0 += 1;
    EXPECT_FALSE(RestPictureServes(rest, moved));
    // Only the height of the view differs, by one pixel, and that is enough to refuse the copy.
    glViewport(3, 2, 40, 31);
    EXPECT_FALSE(RestPictureServes(rest, rect));
    glViewport(3, 2, 40, 30);
    // The viewport is compared at the time of the call, so the copy serves again as soon as its
    // view is back.
    EXPECT_TRUE(RestPictureServes(rest, rect));
    EXPECT_FALSE(RestPictureServes(TRestPicture{}, rect));

    // Releasing sets the member to 0, so the name is kept here to ask GL whether the texture is
    // really gone.
    const GLuint made = rest.Texture;
    ReleaseRestPicture(rest);
    EXPECT_EQ(glIsTexture(made), GL_FALSE);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDisable(GL_SCISSOR_TEST);
    End2D();
    glViewport(0, 0, FrameW, FrameH);
}

TEST(RestPictures, CopiesOverBudgetGoFromThePicturesDrawnFirst)
{
    // No context is needed: the texture numbers are made up, and the size of a copy follows from
    // its viewport, at 4 bytes a pixel.
    const auto picture = [](GLuint texture, int w, int h) {
        TRestPicture p;
        p.Texture = texture;
        p.Viewport = {0, 0, w, h};
        return p;
    };
    // Four copies of 1,000 bytes (25 x 10 x 4), one place without a copy.
    const std::vector<TRestPicture> pictures = {picture(5, 25, 10), picture(0, 0, 0), picture(6, 25, 10),
                                                picture(7, 25, 10), picture(8, 25, 10)};
    struct Case {
        std::size_t Budget;
        std::vector<std::size_t> Going;
    };
    // A total equal to the budget still fits, so 4000 drops nothing and 3999 drops index 0. For
    // 2500, dropping one copy leaves 3000, so index 2 goes as well. Index 1 has no copy and is not
    // listed even for a budget of 0.
    for (const Case& c : {Case{4000, {}}, Case{3999, {0}}, Case{2500, {0, 2}}, Case{1000, {0, 2, 3}},
                          Case{0, {0, 2, 3, 4}}}) {
        SCOPED_TRACE(c.Budget);
        EXPECT_EQ(RestPicturesOverBudget(pictures, c.Budget), c.Going);
    }
}
