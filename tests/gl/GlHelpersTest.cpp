// The small GL routines: textures made and refreshed, the flat projection, the
// picture-in-picture pass and the background shapes, on 160 x 120 frames.
#include "gl/EglOffscreenTarget.h"
#include "gl/GlHelpers.h"
#include "tests/gl/GlTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

constexpr int FrameW = 160;
constexpr int FrameH = 120;

class GlHelpersTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(target.IsValid()) << target.ErrorText.toStdString();
        ASSERT_TRUE(guard.IsCurrent());
        target.BindFramebuffer();
        ClearGlErrors();
    }

    // The texture's level-0 pixels, bottom row first, 3 bytes a pixel.
    static std::vector<std::uint8_t> TextureBgr(GLuint tex, int w, int h)
    {
        std::vector<std::uint8_t> out(static_cast<std::size_t>(w) * h * 3);
        glBindTexture(GL_TEXTURE_2D, tex);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glGetTexImage(GL_TEXTURE_2D, 0, GL_BGR, GL_UNSIGNED_BYTE, out.data());
        return out;
    }

    Bitmap Frame()
    {
        Bitmap frame;
        EXPECT_TRUE(target.ReadFrameBGR(frame)) << target.ErrorText.toStdString();
        return frame;
    }

    EglOffscreenTarget target{FrameW, FrameH};
    GlCurrentGuard guard{target};
};

Bitmap SolidBitmap(int w, int h, TColor color, PixelFormat format = PixelFormat::pf24bit)
{
    Bitmap bitmap(w, h, format);
    bitmap.Fill(color);
    return bitmap;
}

// Clears the current frame red in its top half and blue in its bottom half.
void ClearRedOverBlue()
{
    glClearColor(0, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, FrameH / 2, FrameW, FrameH / 2);
    glClearColor(1, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
}

} // namespace

TEST(GlHelpers, CopyBitmapRowsRunsBottomUpAndTight)
{
    // 3 x 2: top row red, bottom row blue; 24-bit rows are padded in the
    // bitmap but not in the copy.
    Bitmap bitmap(3, 2);
    bitmap.Fill(RgbColor(255, 0, 0));
    for (int x = 0; x < 3; ++x) {
        std::uint8_t* p = bitmap.ScanLine(1) + x * 3;
        p[0] = 255, p[1] = 0, p[2] = 0;
    }
    std::vector<std::uint8_t> rows;
    ASSERT_TRUE(CopyBitmapRows(bitmap, rows));
    ASSERT_EQ(rows.size(), 18u);
    EXPECT_EQ(rows[0], 255);   // first row = bottom row = blue
    EXPECT_EQ(rows[2], 0);
    EXPECT_EQ(rows[9], 0);     // second row = top row = red
    EXPECT_EQ(rows[11], 255);

    Bitmap bitmap32 = SolidBitmap(2, 2, RgbColor(10, 20, 30), PixelFormat::pf32bit);
    ASSERT_TRUE(CopyBitmapRows(bitmap32, rows));
    ASSERT_EQ(rows.size(), 16u);
    EXPECT_EQ(rows[0], 30);
    EXPECT_EQ(rows[3], 255);

    // An 8-bit bitmap goes out as 24-bit.
    Bitmap grey(4, 1, PixelFormat::pf8bit);
    ApplyGrayPalette(grey);
    grey.ScanLine(0)[0] = 100;
    ASSERT_TRUE(CopyBitmapRows(grey, rows));
    ASSERT_EQ(rows.size(), 12u);
    EXPECT_EQ(rows[0], 100);
    EXPECT_EQ(rows[2], 100);
}

TEST(GlHelpers, AfterimageTextureSides)
{
    struct SideCase {
        int render, side;
    };
    for (auto c : {SideCase{1, 128}, {128, 128}, {129, 256}, {200, 256}, {480, 512}, {640, 1024}, {1024, 1024},
                   {1025, 2048}, {5000, 2048}})
        EXPECT_EQ(TqzGLRoutines::AfterimageTexSide(c.render), c.side) << c.render;
}

TEST_F(GlHelpersTest, Begin2DSpansTheFrameInPixels)
{
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslatef(5, 0, 0);
    Begin2D(801, 600);
    EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
    GLfloat m[16];
    glGetFloatv(GL_PROJECTION_MATRIX, m);
    // glOrtho(l, r, b, t): m[0] = 2 / (r - l), m[12] = -(r + l) / (r - l).
    EXPECT_NEAR(m[0], 2.0f / 800, 1e-6);
    EXPECT_NEAR(m[12], 0, 1e-6);
    EXPECT_NEAR(m[5], 2.0f / 600, 1e-6);
    EXPECT_NEAR(m[10], -2.0f / 4000, 1e-7);
    glGetFloatv(GL_MODELVIEW_MATRIX, m);
    EXPECT_EQ(m[12], 0);
    End2D();
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    GLint mode = 0;
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    EXPECT_EQ(mode, GL_MODELVIEW);
    glGetFloatv(GL_MODELVIEW_MATRIX, m);
    EXPECT_EQ(m[12], 5);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(GlHelpersTest, PushAndPopRestoreMatricesAndColour)
{
    glColor4f(0.25f, 0.5f, 0.75f, 1);
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    glScalef(2, 2, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslatef(1, 2, 3);
    PushGLState();
    glColor4f(1, 1, 1, 1);
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    PopGLState();
    GLfloat m[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, m);
    EXPECT_EQ(m[12], 1);
    EXPECT_EQ(m[14], 3);
    glGetFloatv(GL_TEXTURE_MATRIX, m);
    EXPECT_EQ(m[0], 2);
    GLfloat colour[4];
    glGetFloatv(GL_CURRENT_COLOR, colour);
    EXPECT_NEAR(colour[2], 0.75f, 1e-6);
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(GlHelpersTest, CreateTexturePathsAndRefusals)
{
    std::vector<std::uint8_t> pixels(1024 * 512 * 4, 128);
    // Powers of two: uploaded as they are, one level.
    const GLuint plain = CreateTexture(target, 1024, 512, GL_BGRA, pixels.data());
    ASSERT_NE(plain, 0u);
    EXPECT_TRUE(glIsTexture(plain));
    GLint w = 0, w1 = 0;
    glBindTexture(GL_TEXTURE_2D, plain);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 1, GL_TEXTURE_WIDTH, &w1);
    EXPECT_EQ(w, 1024);
    EXPECT_EQ(w1, 0);
    // Other sizes (and 32 x 32, below the list) get mipmaps.
    for (auto [tw, th] : {std::pair{1000, 500}, {32, 32}}) {
        const GLuint mip = CreateTexture(target, tw, th, GL_BGR, pixels.data());
        ASSERT_NE(mip, 0u) << tw;
        EXPECT_GT(mip, plain);
        glBindTexture(GL_TEXTURE_2D, mip);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 1, GL_TEXTURE_WIDTH, &w1);
        EXPECT_GT(w1, 0) << tw;
        glDeleteTextures(1, &mip);
    }
    // An unknown format or an empty size makes nothing, and no name is kept.
    const GLuint last = target.LastTextureId;
    EXPECT_EQ(CreateTexture(target, 64, 64, GL_LUMINANCE, pixels.data()), 0u);
    EXPECT_EQ(CreateTexture(target, 0, 64, GL_BGR, pixels.data()), 0u);
    EXPECT_EQ(target.LastTextureId, last);
    // GL refuses the upload (the pixel pointer taken as an offset into a tiny
    // unpack buffer): the name is given back instead of passing for a texture.
    GLuint unpack = 0;
    glGenBuffers(1, &unpack);
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, unpack);
    glBufferData(GL_PIXEL_UNPACK_BUFFER, 16, nullptr, GL_STATIC_DRAW);
    EXPECT_EQ(CreateTexture(target, 64, 64, GL_BGR, pixels.data()), 0u);
    EXPECT_FALSE(glIsTexture(target.LastTextureId));
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
    glDeleteBuffers(1, &unpack);
    glDeleteTextures(1, &plain);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(GlHelpersTest, TextureNamesOnlyGrow)
{
    std::uint8_t pixel[64 * 64 * 3] = {};
    GLuint previous = 0;
    for (int i = 0; i < 6; ++i) {
        const GLuint tex = CreateTexture(target, 64, 64, GL_BGR, pixel);
        ASSERT_NE(tex, 0u);
        EXPECT_GT(tex, previous);
        EXPECT_EQ(target.LastTextureId, tex);
        previous = tex;
        // Deleting frees the name; the next one must still be higher.
        glDeleteTextures(1, &tex);
    }
    // GL handing back a name at or below the last one: five more are drawn and
    // the largest taken.
    target.LastTextureId += 3;
    const GLuint above = NewTextureName(target);
    EXPECT_GT(above, previous + 3);
    EXPECT_EQ(target.LastTextureId, above);
}

TEST_F(GlHelpersTest, UpdateTextureWritesTheTopRows)
{
    // A 512 x 256 texture of zeros, updated with a 320 x 240 white frame: rows
    // 16 to 255 (the top 240, counted from the bottom) and columns 0 to 319.
    std::vector<std::uint8_t> zero(512 * 256 * 3, 0);
    const GLuint tex = CreateTexture(target, 512, 256, GL_BGR, zero.data());
    ASSERT_NE(tex, 0u);
    Bitmap frame = SolidBitmap(320, 240, RgbColor(255, 255, 255));
    std::vector<std::uint8_t> buffer;
    ASSERT_TRUE(UpdateTexture(buffer, tex, 512, 256, frame));
    EXPECT_EQ(buffer.size(), 320u * 240 * 3);
    const auto texels = TextureBgr(tex, 512, 256);
    auto at = [&](int x, int row) { return texels[(static_cast<std::size_t>(row) * 512 + x) * 3]; };
    EXPECT_EQ(at(0, 15), 0);
    EXPECT_EQ(at(0, 16), 255);
    EXPECT_EQ(at(319, 255), 255);
    EXPECT_EQ(at(320, 255), 0);
    EXPECT_EQ(at(100, 100), 255);

    // A 32-bit frame updates the same texture.
    Bitmap frame32 = SolidBitmap(16, 16, RgbColor(0, 0, 200), PixelFormat::pf32bit);
    EXPECT_TRUE(UpdateTexture(buffer, tex, 512, 256, frame32));
    EXPECT_EQ(TextureBgr(tex, 512, 256)[(255 * 512) * 3], 200);

    // A frame larger than the texture fails at once; so do no texture and no frame.
    Bitmap tooLarge = SolidBitmap(600, 100, RgbColor(1, 2, 3));
    EXPECT_FALSE(UpdateTexture(buffer, tex, 512, 256, tooLarge));
    EXPECT_FALSE(UpdateTexture(buffer, 0, 512, 256, frame));
    EXPECT_FALSE(UpdateTexture(buffer, tex, 512, 256, Bitmap()));
    glDeleteTextures(1, &tex);
}

TEST_F(GlHelpersTest, ATextureMadeBgraIsOpaqueBlackAndTakesFramesAsTheyAre)
{
    // A 24-bit white texture becomes 32-bit opaque black, keeping its filter.
    std::vector<std::uint8_t> white(128 * 64 * 3, 255);
    const GLuint tex = CreateTexture(target, 128, 64, GL_BGR, white.data());
    ASSERT_NE(tex, 0u);
    glBindTexture(GL_TEXTURE_2D, tex);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    ASSERT_TRUE(MakeTextureBgra(tex, 128, 64));
    GLint internal = 0, alphaBits = 0, magFilter = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &internal);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_ALPHA_SIZE, &alphaBits);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &magFilter);
    EXPECT_EQ(internal, GL_RGBA);
    EXPECT_EQ(alphaBits, 8);
    EXPECT_EQ(magFilter, GL_NEAREST);
    std::vector<std::uint8_t> texels(128 * 64 * 4, 7);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_BGRA, GL_UNSIGNED_BYTE, texels.data());
    const std::size_t last = texels.size() - 4;
    for (std::size_t at : {std::size_t(0), last}) {
        EXPECT_EQ(texels[at], 0) << at;
        EXPECT_EQ(texels[at + 3], 255) << at;
    }

    // A 32-bit frame lands at the top with its alpha.
    Bitmap frame = SolidBitmap(16, 8, RgbColor(10, 20, 30), PixelFormat::pf32bit);
    std::vector<std::uint8_t> buffer;
    ASSERT_TRUE(UpdateTexture(buffer, tex, 128, 64, frame));
    glGetTexImage(GL_TEXTURE_2D, 0, GL_BGRA, GL_UNSIGNED_BYTE, texels.data());
    const std::size_t top = (63 * 128) * 4;
    EXPECT_EQ(texels[top], 30);
    EXPECT_EQ(texels[top + 2], 10);
    EXPECT_EQ(texels[top + 3], 255);
    EXPECT_EQ(texels[top + 16 * 4], 0) << "beyond the frame";

    EXPECT_FALSE(MakeTextureBgra(0, 128, 64));
    EXPECT_FALSE(MakeTextureBgra(tex, 0, 64));
    glDeleteTextures(1, &tex);
}

TEST_F(GlHelpersTest, UpdateTextureRebuildsOnceAndStops)
{
    // A texture name without storage: the first write fails, the texture is
    // rebuilt at its full size and the second write lands.
    GLuint tex = NewTextureName(target);
    Bitmap frame = SolidBitmap(100, 50, RgbColor(0, 255, 0));
    std::vector<std::uint8_t> buffer;
    ASSERT_TRUE(UpdateTexture(buffer, tex, 128, 64, frame));
    EXPECT_TRUE(glIsTexture(tex));
    GLint w = 0;
    glBindTexture(GL_TEXTURE_2D, tex);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
    EXPECT_EQ(w, 128);
    const auto texels = TextureBgr(tex, 128, 64);
    EXPECT_EQ(texels[(63 * 128) * 3 + 1], 255);  // top row, green
    EXPECT_EQ(texels[(14 * 128) * 3 + 1], 255);  // lowest row of the frame: 64 - 50
    EXPECT_EQ(texels[(14 * 128) * 3 + 0], 0);
    EXPECT_EQ(texels[(13 * 128) * 3 + 1], 0);    // below it: the zeroed rebuild
    glDeleteTextures(1, &tex);

    // GL keeps refusing (the pixel pointer taken as an offset into a tiny
    // unpack buffer): one rebuild is tried, then the update gives up.
    GLuint unpack = 0;
    glGenBuffers(1, &unpack);
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, unpack);
    glBufferData(GL_PIXEL_UNPACK_BUFFER, 16, nullptr, GL_STATIC_DRAW);
    tex = NewTextureName(target);
    EXPECT_FALSE(UpdateTexture(buffer, tex, 128, 64, frame));
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
    glDeleteBuffers(1, &unpack);
    if (glIsTexture(tex))
        glDeleteTextures(1, &tex);
    ClearGlErrors();
}

TEST_F(GlHelpersTest, AfterimageShowsTheFrameInTheTopLeftCorner)
{
    // A frame that is red at the top and blue at the bottom, copied into a
    // 40 x 30 corner picture.
    ClearRedOverBlue();

    TqzGLRoutines routines(target);
    routines.RenderWidth = FrameW;
    routines.RenderHeight = FrameH;
    routines.AfterimageWidth = 40;
    routines.AfterimageHeight = 30;
    routines.DrawAfterimage();
    ASSERT_TRUE(glIsTexture(routines.AfterimageTex));
    EXPECT_EQ(routines.AfterimageTexWidth, 256);
    EXPECT_EQ(routines.AfterimageTexHeight, 128);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    Bitmap frame = Frame();
    EXPECT_TRUE(PixelNear(frame, 20, 3, Red, 8));    // top of the picture: top of the frame
    EXPECT_TRUE(PixelNear(frame, 20, 26, Blue, 8));  // bottom of the picture: bottom of the frame
    EXPECT_TRUE(PixelNear(frame, 60, 40, Red));      // outside the picture: untouched
    EXPECT_TRUE(PixelNear(frame, 60, 100, Blue));

    // The next frame, all green, shows its own copy in the corner.
    glClearColor(0, 1, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    routines.DrawAfterimage();
    frame = Frame();
    EXPECT_TRUE(PixelNear(frame, 20, 15, Green));
    EXPECT_TRUE(PixelNear(frame, 100, 80, Green));
    routines.FreeGLRoutines();
    EXPECT_EQ(routines.AfterimageTex, 0u);
}

TEST(GlHelpers, AfterimageReadsAMultisampledFrame)
{
    EglOffscreenTarget target(FrameW, FrameH, 4);
    ASSERT_TRUE(target.IsValid()) << target.ErrorText.toStdString();
    ASSERT_GT(target.Capabilities().Samples, 0);
    {
        GlCurrentGuard guard(target);
        target.BindFramebuffer();
        ClearRedOverBlue();
        TqzGLRoutines routines(target);
        routines.RenderWidth = FrameW;
        routines.RenderHeight = FrameH;
        routines.AfterimageWidth = 40;
        routines.AfterimageHeight = 30;
        routines.DrawAfterimage();
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        routines.FreeGLRoutines();
    }
    Bitmap frame;
    ASSERT_TRUE(target.ReadFrameBGR(frame));
    // The bottom of the picture shows the frame's blue bottom over the red top.
    EXPECT_TRUE(PixelNear(frame, 20, 3, Red, 8));
    EXPECT_TRUE(PixelNear(frame, 20, 26, Blue, 8));
    EXPECT_TRUE(PixelNear(frame, 20, 40, Red));
}

TEST(GlHelpers, TunnelGridNarrowsAlongItsRings)
{
    EglOffscreenTarget target(16, 16);
    TqzGLRoutines routines(target);
    routines.BuildTunnelGrid();
    EXPECT_NEAR(routines.TunnelGrid[0][0].X, 3, 1e-5);
    EXPECT_NEAR(routines.TunnelGrid[0][0].Z, 0, 1e-6);
    EXPECT_NEAR(routines.TunnelGrid[8][0].Y, 3, 1e-5);   // a quarter turn
    EXPECT_NEAR(routines.TunnelGrid[0][32].X, 1.0 / 3, 1e-5);
    EXPECT_NEAR(routines.TunnelGrid[0][32].Z, -32, 1e-6);
    EXPECT_NEAR(routines.TunnelGrid[32][5].X, routines.TunnelGrid[0][5].X, 1e-5);  // closed rings
    EXPECT_NEAR(routines.TunnelGrid[32][5].Y, routines.TunnelGrid[0][5].Y, 1e-5);
    routines.CreateQuadric();
    EXPECT_TRUE(routines.QuadricCreated);
    routines.CreateQuadric();  // again: the old one is replaced
    EXPECT_TRUE(routines.QuadricCreated);
}

TEST_F(GlHelpersTest, BackStylesDrawThePicture)
{
    // A white 64 x 64 picture drawn as each shape over a black frame, frozen
    // clock: every shape covers the middle of the frame.
    std::vector<std::uint8_t> white(64 * 64 * 3, 255);
    const GLuint tex = CreateTexture(target, 64, 64, GL_BGR, white.data());
    ASSERT_NE(tex, 0u);
    TqzPlayClock clock;
    clock.Freeze(4000);
    TqzGLRoutines routines(target, clock);
    routines.RenderWidth = FrameW;
    routines.RenderHeight = FrameH;
    routines.BuildTunnelGrid();
    routines.CreateQuadric();
    const TTexturePlacement info{64, 64, 0, 0, 64, 64};

    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(45, double(FrameW) / FrameH, 0.1, 100);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glEnable(GL_DEPTH_TEST);

    for (int mode : {1, 2, 3, 4}) {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        routines.FrameCounter = 0;
        routines.DrawBackStyle(tex, mode, 1000, info, 1.0f);
        // Mode 1 draws the sheet computed by the previous frame: draw twice.
        routines.DrawBackStyle(tex, mode, 1000, info, 1.0f);
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << mode;
        const Bitmap frame = Frame();
        // The tunnel is open at its far end: probe its wall above the centre.
        const int probeY = mode == 4 ? 10 : FrameH / 2;
        EXPECT_TRUE(PixelNear(frame, FrameW / 2, probeY, White, 12)) << "mode " << mode;
        GLint matrixMode = 0;
        glGetIntegerv(GL_MATRIX_MODE, &matrixMode);
        EXPECT_EQ(matrixMode, GL_MODELVIEW) << mode;
    }
    // Any other mode draws nothing.
    glClear(GL_COLOR_BUFFER_BIT);
    routines.DrawBackStyle(tex, 7, 1000, info, 1.0f);
    EXPECT_TRUE(PixelNear(Frame(), FrameW / 2, FrameH / 2, Black));
    glDeleteTextures(1, &tex);
}

TEST_F(GlHelpersTest, BackStyleAlphaAppliesExceptInTheTunnel)
{
    std::vector<std::uint8_t> white(64 * 64 * 3, 255);
    const GLuint tex = CreateTexture(target, 64, 64, GL_BGR, white.data());
    TqzPlayClock clock;
    clock.Freeze(0);
    TqzGLRoutines routines(target, clock);
    routines.RenderWidth = FrameW;
    routines.RenderHeight = FrameH;
    routines.BuildTunnelGrid();
    routines.CreateQuadric();
    const TTexturePlacement info{64, 64, 0, 0, 64, 64};
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(45, double(FrameW) / FrameH, 0.1, 100);
    glMatrixMode(GL_MODELVIEW);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    for (int mode : {2, 4}) {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        routines.DrawBackStyle(tex, mode, 1000, info, 0.5f);
        const Bgr got = PixelAt(Frame(), FrameW / 2, mode == 4 ? 10 : FrameH / 2);
        if (mode == 4)
            EXPECT_GT(got.G, 240) << "the tunnel ignores alpha";
        else
            EXPECT_NEAR(got.G, 128, 12) << "mode " << mode;
    }
    glDisable(GL_BLEND);
    glDeleteTextures(1, &tex);
}

TEST_F(GlHelpersTest, RippleSheetChangesOnlyOnEvenFrames)
{
    std::vector<std::uint8_t> white(64 * 64 * 3, 255);
    const GLuint tex = CreateTexture(target, 64, 64, GL_BGR, white.data());
    TqzPlayClock clock;
    clock.Freeze(1000);
    TqzGLRoutines routines(target, clock);
    routines.RenderWidth = FrameW;
    routines.RenderHeight = FrameH;
    const TTexturePlacement info{64, 64, 0, 0, 64, 64};
    routines.FrameCounter = 2;
    routines.DrawBackStyle(tex, 1, 1000, info, 1);
    const float computed = routines.RippleGrid[3][4].X;
    // t = 1000 / 8 = 125: x = 2 sin(125/60 + 30 pi/360) + 6 - 16.
    EXPECT_NEAR(computed, 2 * std::sin(125.0 / 60 + 30 * std::numbers::pi / 360) - 10, 1e-4);
    clock.Freeze(9000);
    routines.FrameCounter = 3;
    routines.DrawBackStyle(tex, 1, 1000, info, 1);
    EXPECT_EQ(routines.RippleGrid[3][4].X, computed);
    routines.FrameCounter = 4;
    routines.DrawBackStyle(tex, 1, 1000, info, 1);
    EXPECT_NE(routines.RippleGrid[3][4].X, computed);
    glDeleteTextures(1, &tex);
}
