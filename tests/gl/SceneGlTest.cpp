// The scene graph drawn on a 160 x 120 offscreen target: primitives at their
// computed screen positions, opacity, visibility, layer passes, textures made,
// kept, halved and released.
#include "gl/AnimatedPrimitives.h"
#include "gl/EglOffscreenTarget.h"
#include "tests/gl/GlTestSupport.h"
#include "gl/kdOpenGLPlot.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <stdexcept>
#include <vector>

namespace {

// At 120 rows and a depth of 6, where 6 units fill the height, one unit is 120 / 6 = 20 pixels.
// PixelX and PixelY have that 20 written in, so a change of height or plane depth must change them
// too.
constexpr int FrameW = 160;
constexpr int FrameH = 120;

// The projection the engine's layers use: a layer at depth d shows d units
// high, so at depth 6 one unit is 20 pixels.
void SetLayerProjection()
{
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // gluPerspective wants degrees. Half the view angle has a tangent of 0.5, so the visible
    // height at depth d is 2 x 0.5 x d = d.
    gluPerspective(2 * std::atan(0.5) * 180 / std::numbers::pi, double(FrameW) / FrameH, 0.1, 500);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

// Screen pixel (top row first) of a point at depth 6.
int PixelX(float x)
{
    return static_cast<int>(std::lround(FrameW / 2.0 + x * 20));
}
int PixelY(float y)
{
    // Rows count downwards while y counts upwards, hence the minus: y = 1 gives row 60 - 20 = 40.
    return static_cast<int>(std::lround(FrameH / 2.0 - y * 20));
}

Bitmap Solid(int w, int h, TColor color, PixelFormat format = PixelFormat::pf24bit)
{
    Bitmap b(w, h, format);
    b.Fill(color);
    return b;
}

// Top-left red, top-right green, bottom-left blue, bottom-right white.
class SceneGl : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A failed ASSERT here makes gtest skip the test body, so no test runs its GL calls
        // without a valid target and a current context.
        ASSERT_TRUE(target.IsValid()) << target.ErrorText.toStdString();
        ASSERT_TRUE(guard.IsCurrent());
        // The framebuffer is bound before the clear, so that the clear and the drawing after it
        // land in the offscreen target.
        target.BindFramebuffer();
        SetLayerProjection();
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glEnable(GL_BLEND);
        // With the clock frozen, animation depends on the times a test sets and not on how fast it
        // runs.
        clock.Freeze(0);
        ClearGlErrors();
    }

    void TearDown() override
    {
        // Both settings are globals that outlive the fixture. gtest runs TearDown even after a
        // failed ASSERT in the body, so a changed limit or filter does not reach the next test.
        MaxTextureSize = savedMaxTextureSize;
        TexMinFilter = savedMinFilter;
    }

    Bitmap Frame()
    {
        Bitmap frame;
        EXPECT_TRUE(target.ReadFrameBGR(frame)) << target.ErrorText.toStdString();
        return frame;
    }

    // Works in two steps: LoadTextureBitmap stages the picture, then MakeTexture uploads it and
    // fills in the name. The checks are EXPECT because gtest's ASSERT macros cannot be used in a
    // function that returns a value.
    GLuint MakeTex(Bitmap picture, bool keep = false)
    {
        EXPECT_TRUE(scene.LoadTextureBitmap(picture));
        GLuint id = 0;
        EXPECT_TRUE(scene.MakeTexture(id, keep));
        return id;
    }

    // A white square plane of side units at depth 6.
    Tkd3DRect* Plane(float side, float x = 0, float y = 0)
    {
        // The constructor enters the plane in the scene's list of graphics, so tests keep the
        // pointer only to adjust the plane and do not delete it.
        auto* rect = new Tkd3DRect(&scene);
        rect->SetColor(1, 1, 1, 1);
        rect->SetWidth(side);
        rect->SetHeight(side);
        rect->X = x;
        rect->Y = y;
        return rect;
    }

    static GLint TexParameter(GLuint tex, GLenum name)
    {
        // The texture stays bound after the call, here and in TexWidth, so a query replaces
        // whatever binding the test had.
        glBindTexture(GL_TEXTURE_2D, tex);
        GLint value = 0;
        glGetTexParameteriv(GL_TEXTURE_2D, name, &value);
        return value;
    }

    static GLint TexWidth(GLuint tex)
    {
        glBindTexture(GL_TEXTURE_2D, tex);
        GLint value = 0;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &value);
        return value;
    }

    // Read when the fixture is constructed, before a test body can change the globals. gtest
    // builds a new fixture for each test.
    int savedMaxTextureSize = MaxTextureSize;
    GLenum savedMinFilter = TexMinFilter;
    // The declaration order matters: the guard is built from the target, and the scene takes
    // pointers to the target and the clock. Destruction runs in reverse, so the scene goes first,
    // while the guard, the clock and the target still exist.
    EglOffscreenTarget target{FrameW, FrameH};
    GlCurrentGuard guard{target};
    TqzPlayClock clock;
    Tkd3DScene scene{&target, &clock};
};

} // namespace

TEST_F(SceneGl, TexturedRectangleShowsThePictureUpright)
{
    Tkd3DRect* rect = Plane(4);
    rect->Textured = true;
    rect->TextureId = MakeTex(QuadrantsBitmap(64, 64));
    scene.Draw();
    const Bitmap frame = Frame();
    // One sample in the middle of each quadrant shows a picture that is flipped or turned, which a
    // sample at the centre could not.
    EXPECT_TRUE(PixelNear(frame, PixelX(-1), PixelY(1), Red));
    EXPECT_TRUE(PixelNear(frame, PixelX(1), PixelY(1), Green));
    EXPECT_TRUE(PixelNear(frame, PixelX(-1), PixelY(-1), Blue));
    EXPECT_TRUE(PixelNear(frame, PixelX(1), PixelY(-1), White));
    // The edges of the plane: 2 units either side of the centre.
    EXPECT_TRUE(PixelNear(frame, PixelX(-1.9f), PixelY(0.5f), Red));
    // The left edge is at column 80 - 40 = 40. The samples at -1.9 and -2.1 units are columns 42
    // and 38, two pixels either side of it.
    EXPECT_TRUE(PixelNear(frame, PixelX(-2.1f), PixelY(0.5f), Black));
    EXPECT_TRUE(PixelNear(frame, PixelX(0.5f), PixelY(2.1f), Black));
    EXPECT_EQ(scene.DrawCount, 1);
}

TEST_F(SceneGl, RectangleCornerColoursAndSceneTransform)
{
    Tkd3DRect* rect = Plane(2);
    // The first two corners are the bottom ones and the last two the top ones, as the samples
    // below expect.
    rect->CornerColors = {TRgba{1, 0, 0, 1}, TRgba{1, 0, 0, 1}, TRgba{0, 1, 0, 1}, TRgba{0, 1, 0, 1}};
    // The whole scene moves 2 units right: the plane follows.
    scene.X = 2;
    scene.Draw();
    const Bitmap frame = Frame();
    // The plane runs from y = -1 to 1, so -0.95 is 0.05 / 2 = 2.5% of the way up: green is 0.025 x
    // 255, about 6, and red about 249. The triple is in blue, green, red order.
    EXPECT_TRUE(PixelNear(frame, PixelX(2), PixelY(-0.95f), {0, 6, 249}, 8));  // near the red bottom
    EXPECT_TRUE(PixelNear(frame, PixelX(2), PixelY(0.95f), {0, 249, 6}, 8));   // near the green top
    // After the move the plane covers x = 1 to 3, columns 100 to 140, so the middle of the frame
    // must be empty.
    EXPECT_TRUE(PixelNear(frame, PixelX(0), PixelY(0), Black));
}

TEST_F(SceneGl, OpacityIsMultipliedIntoEveryColour)
{
    struct Case {
        float SceneAlpha, PlaneAlpha;
        int Grey;
    };
    // On a black background a white plane blended with alpha a reads as 255 x a. With both at a
    // half that is 255 x 0.25 = 63.75, hence 64; using only one of the two factors would give 128.
    for (const Case c : {Case{1, 1, 255}, {0.5f, 1, 128}, {1, 0.5f, 128}, {0.5f, 0.5f, 64}}) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        // Removes the plane of the previous case, which would otherwise be drawn along with the
        // new one.
        scene.Clear();
        scene.Alpha = c.SceneAlpha;
        Plane(3)->SetAlpha(c.PlaneAlpha);
        scene.Draw();
        EXPECT_TRUE(PixelNear(Frame(), FrameW / 2, FrameH / 2, {c.Grey, c.Grey, c.Grey}, 2))
            << c.SceneAlpha << " x " << c.PlaneAlpha;
    }
}

TEST_F(SceneGl, HiddenGraphicsAndScenesAreNotDrawn)
{
    Tkd3DRect* hidden = Plane(3);
    hidden->Visible = false;
    scene.Draw();
    EXPECT_TRUE(PixelNear(Frame(), FrameW / 2, FrameH / 2, Black));
    // A draw counts even if its only graphic is hidden. The loop below expects the count to stay
    // at 1, because a hidden or fully transparent scene is not counted as drawn.
    EXPECT_EQ(scene.DrawCount, 1);

    hidden->Visible = true;
    for (int pass = 0; pass < 2; ++pass) {
        // Each pass has a single reason to stay black: first an invisible scene at full alpha,
        // then a visible scene at alpha 0.
        scene.Visible = pass == 0 ? false : true;
        scene.Alpha = pass == 0 ? 1.0f : 0.0f;
        scene.Draw();
        EXPECT_TRUE(PixelNear(Frame(), FrameW / 2, FrameH / 2, Black)) << pass;
        EXPECT_EQ(scene.DrawCount, 1) << pass;
    }
}

TEST_F(SceneGl, LayersAreDrawnInPassOrder)
{
    scene.LayerCount = 3;
    struct Spec {
        int Layer;
        TRgba Color;
    };
    // The creation order 2, 0, 1, 3 differs from the layer order, so the expected sequence cannot
    // come from walking the list once.
    const Spec specs[] = {{2, {1, 0, 0, 1}}, {0, {0, 1, 0, 1}}, {1, {0, 0, 1, 1}}, {3, {1, 1, 1, 1}}};
    std::vector<int> drawn;
    for (const Spec& s : specs) {
        Tkd3DRect* rect = Plane(3);
        rect->SetColor(s.Color.R, s.Color.G, s.Color.B, s.Color.A);
        rect->Layer = s.Layer;
        // The planes lie at the same depth. Without the depth test the one drawn last covers the
        // others, so the red of layer 2 at the centre confirms the order on screen.
        rect->DepthTest = false;
        rect->OnBeforeDraw = [&drawn, layer = s.Layer](Tkd3DGraphic*) { drawn.push_back(layer); };
    }
    std::vector<int> passes;
    scene.OnLayerDrawn = [&](Tkd3DScene* sender, int layer) {
        EXPECT_EQ(sender, &scene);
        passes.push_back(layer);
    };
    scene.Draw();
    EXPECT_EQ(drawn, (std::vector<int>{0, 1, 2}));  // layer 3 is beyond the passes
    EXPECT_EQ(passes, (std::vector<int>{0, 1, 2}));
    EXPECT_TRUE(PixelNear(Frame(), FrameW / 2, FrameH / 2, Red));

    // Drawing into a bitmap draws the last graphic of the list twice.
    drawn.clear();
    // A fourth pass now reaches layer 3. Its plane was also created last, so it is the one that
    // appears twice.
    scene.LayerCount = 4;
    scene.IsBitmapDC = true;
    scene.Draw();
    EXPECT_EQ(drawn, (std::vector<int>{0, 1, 2, 3, 3}));
}

TEST_F(SceneGl, BoxFacesShowTheirColours)
{
    struct Case {
        float AngleX, AngleY;
        Bgr Color;
    };
    // Green front and back, blue left and right, red top and bottom.
    for (const Case c : {Case{0, 0, Green}, {0, 90, Blue}, {90, 0, Red}}) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        scene.Clear();
        auto* box = new Tkd3DBox(&scene);
        box->AngleX = c.AngleX;
        box->AngleY = c.AngleY;
        scene.Draw();
        const Bitmap frame = Frame();
        EXPECT_TRUE(PixelNear(frame, FrameW / 2, FrameH / 2, c.Color)) << c.AngleX << " " << c.AngleY;
        // The nearest face is at depth 5: 24 pixels a unit.
        EXPECT_TRUE(PixelNear(frame, FrameW / 2 + 20, FrameH / 2, c.Color)) << c.AngleX << " " << c.AngleY;
        // The near face reaches 1 unit from the centre, 24 pixels, so the sample at 20 lies inside
        // it and the one at 28 outside.
        EXPECT_TRUE(PixelNear(frame, FrameW / 2 + 28, FrameH / 2, Black)) << c.AngleX << " " << c.AngleY;
    }
}

TEST_F(SceneGl, SphereAndCylinderLieWhereTheirGeometrySays)
{
    auto* sphere = new Tkd3DSphere(&scene);
    sphere->SetColor(1, 0, 0, 1);
    sphere->X = -2;
    // The cylinder runs along its own +z from 0 to Height; turned 90 degrees
    // about x it hangs from its origin downwards.
    auto* cylinder = new Tkd3DCyLinder(&scene);
    cylinder->SetColor(0, 0, 1, 1);
    cylinder->SetUnderRadius(0.5f);
    cylinder->SetTopRadius(0.5f);
    cylinder->X = 2;
    cylinder->AngleX = 90;
    scene.Draw();
    const Bitmap frame = Frame();
    EXPECT_TRUE(PixelNear(frame, PixelX(-2), PixelY(0), Red));
    // The samples at 0.8 and 1.3 units bracket an edge about 1 unit up. The gap leaves room for
    // perspective, which widens the outline of a unit sphere at depth 6 slightly, to about 1.01
    // units on the axis.
    EXPECT_TRUE(PixelNear(frame, PixelX(-2), PixelY(0.8f), Red));
    EXPECT_TRUE(PixelNear(frame, PixelX(-2), PixelY(1.3f), Black));
    EXPECT_TRUE(PixelNear(frame, PixelX(2), PixelY(-0.5f), Blue));
    EXPECT_TRUE(PixelNear(frame, PixelX(2), PixelY(-1.7f), Blue));
    // Black above the origin and blue below it show which way the cylinder was turned; the sample
    // at x = 2.8 lies outside its radius of 0.5.
    EXPECT_TRUE(PixelNear(frame, PixelX(2), PixelY(0.5f), Black));
    EXPECT_TRUE(PixelNear(frame, PixelX(2.8f), PixelY(-1), Black));
}

TEST_F(SceneGl, QuadricsShowTheirTextureRectangle)
{
    // Left half red, right half green.
    Bitmap picture(64, 64, PixelFormat::pf24bit);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            std::uint8_t* p = picture.ScanLine(y) + x * 3;
            p[0] = 0;
            p[1] = x < 32 ? 0 : 255;
            p[2] = x < 32 ? 255 : 0;
        }
    const GLuint tex = MakeTex(picture);
    auto* sphere = new Tkd3DSphere(&scene);
    sphere->Textured = true;
    sphere->TextureId = tex;
    // The first and third values limit the texture horizontally to 0.05 to 0.45, texels 3 to 29 of
    // 64. That stays clear of the colour change at 32 and of the outer edge, where filtering could
    // mix in green.
    sphere->TexRect = {0.05f, 1, 0.45f, 0};
    scene.Draw();
    EXPECT_TRUE(PixelNear(Frame(), FrameW / 2, FrameH / 2, Red));
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    sphere->TexRect = {0.55f, 1, 0.95f, 0};
    scene.Draw();
    EXPECT_TRUE(PixelNear(Frame(), FrameW / 2, FrameH / 2, Green));
    // The texture matrix is left as it was found.
    glMatrixMode(GL_TEXTURE);
    GLfloat m[16];
    glGetFloatv(GL_TEXTURE_MATRIX, m);
    glMatrixMode(GL_MODELVIEW);
    // GL stores matrices by column, so m[12] is the horizontal offset and m[0] the horizontal
    // scale. Mapping 0..1 onto 0.55..0.95 takes an offset of 0.55 and a scale of 0.4; the identity
    // has 0 and 1.
    EXPECT_EQ(m[12], 0.0f);
    EXPECT_EQ(m[0], 1.0f);
}

TEST_F(SceneGl, LitSphereIsBrightTowardsTheLight)
{
    scene.SetLights(true);
    auto* sphere = new Tkd3DSphere(&scene);
    sphere->Lit = true;
    sphere->ColorMaterial = true;
    sphere->SetColor(0.5f, 0.5f, 0.5f, 1);
    scene.Draw();
    scene.SetLights(false);
    glDisable(GL_LIGHTING);
    const Bitmap frame = Frame();
    // The light comes from the upper right, in front.
    const Bgr lit = PixelAt(frame, PixelX(0.6f), PixelY(0.6f));
    const Bgr away = PixelAt(frame, PixelX(-0.6f), PixelY(-0.6f));
    EXPECT_GT(lit.R, away.R + 40);
}

TEST_F(SceneGl, MirrorImageShowsTheLowerHalfFading)
{
    // Top half red, bottom half blue.
    Bitmap picture(64, 64, PixelFormat::pf24bit);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            std::uint8_t* p = picture.ScanLine(y) + x * 3;
            p[0] = y < 32 ? 0 : 255;
            p[1] = 0;
            p[2] = y < 32 ? 255 : 0;
        }
    Tkd3DRect* rect = Plane(2);
    rect->Textured = true;
    rect->TextureId = MakeTex(picture);
    rect->Reflect = true;
    scene.Draw();
    const Bitmap frame = Frame();
    EXPECT_TRUE(PixelNear(frame, PixelX(0), PixelY(0.5f), Red));
    EXPECT_TRUE(PixelNear(frame, PixelX(0), PixelY(-0.5f), Blue));
    // A tenth into the image: blue at about 0.75 x 0.9 of full strength.
    const Bgr near = PixelAt(frame, PixelX(0), PixelY(-1.15f));
    // The expected value is about 172, and the tolerance accepts roughly 160 to 184.
    EXPECT_NEAR(near.B, 0.75 * 0.9 * 255, 12);
    // Blue without red means that the image starts from the picture's lower edge; red here would
    // mean its upper half is showing.
    EXPECT_LE(near.R, 6);
    // Near its bottom edge it has faded almost away; beyond it nothing.
    EXPECT_LT(PixelAt(frame, PixelX(0), PixelY(-1.95f)).B, 30);
    EXPECT_TRUE(PixelNear(frame, PixelX(0), PixelY(-2.3f), Black));
}

TEST_F(SceneGl, TexturePathsByPictureSize)
{
    // Differs from the GL_LINEAR expected of the mipmapped textures, so the filter read back tells
    // the two paths apart.
    TexMinFilter = GL_NEAREST;
    const GLuint whole = MakeTex(Solid(128, 64, RgbColor(1, 2, 3)));
    EXPECT_TRUE(glIsTexture(whole));
    EXPECT_EQ(TexWidth(whole), 128);
    EXPECT_EQ(TexParameter(whole, GL_TEXTURE_MIN_FILTER), GL_NEAREST);
    EXPECT_EQ(TexParameter(whole, GL_TEXTURE_WRAP_S), GL_REPEAT);
    EXPECT_EQ(scene.TexCount(), 1);

    // Sides that are not powers of two from 64 up (100 x 50, and 32 x 32) get
    // mipmaps with linear filtering; the scene owns them as well.
    const GLuint odd = MakeTex(Solid(100, 50, RgbColor(1, 2, 3)));
    const GLuint small = MakeTex(Solid(32, 32, RgbColor(1, 2, 3), PixelFormat::pf32bit));
    for (GLuint tex : {odd, small}) {
        EXPECT_TRUE(glIsTexture(tex));
        EXPECT_EQ(TexParameter(tex, GL_TEXTURE_MIN_FILTER), GL_LINEAR);
    }
    EXPECT_EQ(scene.TexIds(), (std::vector<GLuint>{whole, odd, small}));
    // Names only grow.
    EXPECT_LT(whole, odd);
    EXPECT_LT(odd, small);
    EXPECT_EQ(target.LastTextureId, small);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(SceneGl, KeptTexturesLiveUntilTwoNewerOnesExist)
{
    const GLuint first = MakeTex(Solid(64, 64, RgbColor(9, 9, 9)), true);
    const GLuint second = MakeTex(Solid(64, 64, RgbColor(9, 9, 9)), true);
    EXPECT_TRUE(glIsTexture(first));
    // The third kept texture pushes out the first, which must vanish from GL, from the recent list
    // and from the scene's own list alike.
    const GLuint third = MakeTex(Solid(64, 64, RgbColor(9, 9, 9)), true);
    EXPECT_FALSE(glIsTexture(first));
    EXPECT_TRUE(glIsTexture(second));
    EXPECT_TRUE(glIsTexture(third));
    EXPECT_EQ(scene.RecentTexIds(), (std::vector<GLuint>{second, third}));
    EXPECT_EQ(scene.TexIds(), (std::vector<GLuint>{second, third}));

    // A texture made without keep is not part of the series.
    const GLuint other = MakeTex(Solid(64, 64, RgbColor(9, 9, 9)));
    // Had the unkept texture counted as a newer one, second would have been released here just as
    // first was.
    EXPECT_TRUE(glIsTexture(second));
    scene.DeleteTexture(other);
    EXPECT_FALSE(glIsTexture(other));
    EXPECT_EQ(scene.TexCount(), 2);
}

TEST_F(SceneGl, PicturesAboveTheLimitAreHalvedBeforeUpload)
{
    // With a limit of 64 the 256-pixel board is halved twice, to 128 and then to 64.
    MaxTextureSize = 64;
    // A one-pixel checkerboard of black and white halves to even grey.
    Bitmap board(256, 256, PixelFormat::pf24bit);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x)
            std::fill_n(board.ScanLine(y) + x * 3, 3, static_cast<std::uint8_t>((x + y) % 2 ? 255 : 0));
    const GLuint tex = MakeTex(board);
    EXPECT_EQ(scene.PixelWidth, 64);
    // This query also leaves tex bound, and glGetTexImage below reads whichever texture is bound.
    EXPECT_EQ(TexWidth(tex), 64);
    std::vector<std::uint8_t> texels(64 * 64 * 3);
    // An alignment of 1 keeps the rows free of padding, so GL writes exactly 64 x 64 x 3 = 12288
    // bytes into the buffer.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_BGR, GL_UNSIGNED_BYTE, texels.data());
    // Each 2 x 2 block holds two white and two black pixels: 510 / 4 = 127.5, cut to 127. The
    // second halving averages equal values and keeps 127.
    EXPECT_EQ(texels[0], 127);
    // Index 6145 is the green byte of the first texel in row 32, a sample from the middle of the
    // texture.
    EXPECT_EQ(texels[texels.size() / 2 + 1], 127);
}

TEST_F(SceneGl, FailedUploadsLeaveNoTextureBehind)
{
    // A bound pixel-unpack buffer makes GL read the staged pointer as an
    // offset into a tiny buffer: every upload fails.
    GLuint pbo = 0;
    glGenBuffers(1, &pbo);
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, pbo);
    glBufferData(GL_PIXEL_UNPACK_BUFFER, 16, nullptr, GL_STATIC_DRAW);

    // Side 64 takes the path for powers of two and side 100 the mipmap path, so both clean-ups are
    // tested.
    for (const int side : {64, 100}) {
        Bitmap picture = Solid(side, side, RgbColor(5, 5, 5));
        ASSERT_TRUE(scene.LoadTextureBitmap(picture));
        // A nonzero start value shows that a failed MakeTexture sets the name to 0 and does not
        // merely leave it alone.
        GLuint id = 77;
        EXPECT_FALSE(scene.MakeTexture(id, true)) << side;
        EXPECT_EQ(id, 0u) << side;
        EXPECT_EQ(scene.TexCount(), 0) << side;
        EXPECT_TRUE(scene.RecentTexIds().empty()) << side;
        // Shows that a name really was generated; without this, the check that it is no longer a
        // texture would hold trivially for 0.
        EXPECT_NE(target.LastTextureId, 0u) << side;
        EXPECT_FALSE(glIsTexture(target.LastTextureId)) << side << ": the name tried was given back";
    }

    // The binding belongs to the GL context, not to the scene. It must go before the retry, so
    // that the staged pointer is read as client memory again.
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
    glDeleteBuffers(1, &pbo);
    ClearGlErrors();
    GLuint id = 0;
    EXPECT_TRUE(scene.MakeTexture(id, false));  // the staged picture is still there for a retry
    EXPECT_TRUE(glIsTexture(id));
}

TEST_F(SceneGl, FreeingASceneReleasesItsTexturesAndLists)
{
    // Allocated apart from the fixture's scene, so that the test can delete it while the context
    // is still current and then ask GL what is left.
    auto* own = new Tkd3DScene(&target, &clock);
    Bitmap a = Solid(64, 64, RgbColor(1, 1, 1));
    Bitmap b = Solid(50, 30, RgbColor(1, 1, 1));
    GLuint ta = 0, tb = 0;
    ASSERT_TRUE(own->LoadTextureBitmap(a));
    ASSERT_TRUE(own->MakeTexture(ta, false));
    ASSERT_TRUE(own->LoadTextureBitmap(b));
    // Between them the two textures cover both upload paths, 64 x 64 and 50 x 30, and both values
    // of keep.
    ASSERT_TRUE(own->MakeTexture(tb, true));
    auto* sphere = new Tkd3DSphere(own);
    sphere->UseDisplayList = true;
    own->Draw();
    // The name is copied because the sphere belongs to the scene and is not read again after the
    // delete.
    const GLuint list = sphere->DisplayList;
    ASSERT_NE(list, 0u);
    EXPECT_TRUE(glIsList(list));
    own->Draw();  // the second draw calls the list
    EXPECT_EQ(sphere->DisplayList, list);

    delete own;
    EXPECT_FALSE(glIsTexture(ta));
    EXPECT_FALSE(glIsTexture(tb));
    EXPECT_FALSE(glIsList(list));
}

TEST_F(SceneGl, ChangingATessellationDropsTheDisplayList)
{
    auto* sphere = new Tkd3DSphere(&scene);
    sphere->UseDisplayList = true;
    scene.Draw();
    const GLuint list = sphere->DisplayList;
    ASSERT_TRUE(glIsList(list));
    sphere->SetRadius(0.5f);
    // A display list replays the geometry it was recorded with, so keeping it would go on showing
    // the old radius. The field must be 0 as well as the list deleted, or a later draw could call
    // a dead name.
    EXPECT_EQ(sphere->DisplayList, 0u);
    EXPECT_FALSE(glIsList(list));
}

TEST_F(SceneGl, AnimatedFramesShowTheirTextureAtOnce)
{
    const GLuint red = MakeTex(Solid(64, 64, RgbColor(255, 0, 0)));
    const GLuint green = MakeTex(Solid(64, 64, RgbColor(0, 255, 0)));
    auto* plane = new Tqz3DRect(&scene);
    plane->Visible = true;
    plane->Textured = true;
    plane->Z = -6;
    plane->SetColor(1, 1, 1, 1);
    plane->SetFrameCount(2);
    plane->FrameDelays = {100, 100};
    plane->FrameTextures = {red, green};
    plane->FrameRects = {TTexRect{}, TTexRect{}};
    plane->FrameStartMs = 0;
    plane->TextureId = red;

    scene.Draw();
    EXPECT_TRUE(PixelNear(Frame(), FrameW / 2, FrameH / 2, Red));
    // At 100 ms the first frame's delay has just run out, counted from FrameStartMs = 0. The
    // boundary already belongs to the second frame.
    clock.Freeze(100);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    scene.Draw();
    EXPECT_TRUE(PixelNear(Frame(), FrameW / 2, FrameH / 2, Green)) << "the new frame shows on the draw that steps to it";
}

TEST_F(SceneGl, BoxFaceTexturesDoNotLeakIntoTheNextGraphic)
{
    const GLuint white = MakeTex(Solid(64, 64, RgbColor(255, 255, 255)));
    const GLuint red = MakeTex(Solid(64, 64, RgbColor(255, 0, 0)));
    auto* box = new Tkd3DBox(&scene);
    box->X = -2.5f;
    box->SetColor(1, 1, 1, 1);
    box->Textured = true;
    box->TextureId = white;
    box->FaceTextured[5] = true;  // the left face, drawn last
    // The box ends on red while its own TextureId is white, the same name the next plane uses. If
    // the plane took white to be bound still, it would come out red.
    box->FaceTextures[5] = red;
    Tkd3DRect* rect = Plane(2, 2.5f);
    rect->Textured = true;
    rect->TextureId = white;
    scene.Draw();
    EXPECT_TRUE(PixelNear(Frame(), PixelX(2.5f), PixelY(0), White));
}

TEST_F(SceneGl, AFailingGraphicEndsThePassesWithTheMatrixStackBalanced)
{
    GLint before = 0;
    glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &before);
    // The animated plane pushes its zoom matrix before its draw events fire.
    auto* failing = new Tqz3DRect(&scene);
    failing->Visible = true;
    // Throws after the matrix push, so the stack depth matches only if the push is undone on the
    // way out. The exception must also stay inside scene.Draw, which is called without a try.
    failing->OnBeforeDraw = [](Tkd3DGraphic*) { throw std::runtime_error("broken handler"); };
    Tkd3DRect* after = Plane(3);
    bool afterDrawn = false;
    after->OnBeforeDraw = [&](Tkd3DGraphic*) { afterDrawn = true; };
    scene.Draw();
    GLint now = 0;
    glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &now);
    EXPECT_EQ(now, before);
    // The second plane was created later and its turn never comes: the failure ends the drawing
    // and does not just skip one graphic. The draw still counts.
    EXPECT_FALSE(afterDrawn);
    EXPECT_EQ(scene.DrawCount, 1);
}

TEST_F(SceneGl, AGraphicMayReleaseItselfWhileItDraws)
{
    Tkd3DRect* self = Plane(3);
    Tkd3DRect* other = Plane(1);
    bool drawnToTheEnd = false;
    // Release is called in the middle of the graphic's own draw. The object must outlive that
    // draw, since OnDraw still has to fire and the plane still has to appear.
    self->OnBeforeDraw = [](Tkd3DGraphic* g) { g->Release(); };
    self->OnDraw = [&](Tkd3DGraphic*) { drawnToTheEnd = true; };
    scene.Draw();
    EXPECT_TRUE(drawnToTheEnd);
    EXPECT_EQ(scene.Graphics(), std::vector<Tkd3DGraphic*>{other});
    // At 1.2 units the sample lies inside the released plane, which reaches 1.5, and outside the
    // other, which reaches 0.5, so the white can only come from the released one.
    EXPECT_TRUE(PixelNear(Frame(), PixelX(1.2f), PixelY(0), White));  // its last frame was finished
}
