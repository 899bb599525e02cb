// Drawing only what later opaque pictures leave in view: the rectangle
// arithmetic, the opaque inset of a picture, the parts drawn under the
// scissor, and a plane that covers or changes nothing.
#include "gl/CoveredPieces.h"
#include "gl/EglOffscreenTarget.h"
#include "gl/GlHelpers.h"
#include "gl/Primitives.h"
#include "tests/gl/GlTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <stdexcept>
#include <utility>

namespace {

// Boxes are half open: X1 and Y1 lie just outside. Two boxes that share an edge therefore share no
// pixel, and a box with X0 equal to X1 holds none.
bool Inside(const TPixelBox& b, int x, int y)
{
    return x >= b.X0 && x < b.X1 && y >= b.Y0 && y < b.Y1;
}

} // namespace

TEST(CoveredPieces, PartsAreTheBoxLessTheCoversWithoutOverlap)
{
    struct Case {
        const char* Name;
        TPixelBox Box;
        std::vector<TPixelBox> Covers;
    };
    const Case cases[] = {
        {"no cover", {0, 0, 10, 8}, {}},
        {"covered whole", {2, 2, 6, 6}, {{0, 0, 10, 10}}},
        {"hole in the middle", {0, 0, 10, 8}, {{3, 2, 7, 5}}},
        {"cover over an edge", {0, 0, 10, 8}, {{-5, -5, 4, 20}}},
        {"two overlapping covers", {0, 0, 12, 12}, {{1, 1, 6, 6}, {4, 4, 11, 9}}},
        {"cover beside the box", {0, 0, 4, 4}, {{4, 0, 8, 4}}},
        {"empty cover", {0, 0, 4, 4}, {{2, 2, 2, 3}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::vector<TPixelBox> parts = UncoveredParts(c.Box, c.Covers);
        // The scan goes one pixel beyond the box on every side, so a part that sticks out is
        // caught too.
        for (int y = c.Box.Y0 - 1; y <= c.Box.Y1; ++y)
            for (int x = c.Box.X0 - 1; x <= c.Box.X1; ++x) {
                bool covered = false;
                for (const TPixelBox& cover : c.Covers)
                    covered = covered || Inside(cover, x, y);
                // Counting the parts that hold a pixel, instead of asking whether one does, finds
                // overlaps as well as gaps. Overlaps matter because a blended picture drawn twice
                // on a pixel would come out different.
                int in = 0;
                for (const TPixelBox& p : parts)
                    in += Inside(p, x, y) ? 1 : 0;
                EXPECT_EQ(in, Inside(c.Box, x, y) && !covered ? 1 : 0) << "pixel " << x << ", " << y;
            }
    }
}

TEST(CoveredPieces, TooManyPartsGiveTheBoxWhole)
{
    std::vector<TPixelBox> dots;
    // Twenty single-pixel covers stand at x = 1, 5, 9 and so on to 77, all in row 1. They cut that
    // row into 21 separate runs, so an exact answer needs at least 21 parts.
    for (int i = 0; i < 20; ++i)
        dots.push_back({4 * i + 1, 1, 4 * i + 2, 2});
    const TPixelBox box{0, 0, 80, 4};
    // Past the limit the covers are given up and the box comes back as one part. That draws more
    // than needed but loses nothing, since the covering pictures come later and hide it.
    EXPECT_EQ(UncoveredParts(box, dots, 8), std::vector<TPixelBox>{box});
    EXPECT_GT(UncoveredParts(box, dots, 1000).size(), 8u);
}

TEST(CoveredPieces, PixelsInsideARectangleByTheirCentres)
{
    struct Case {
        TWindowRect Rect;
        TPixelBox Surely;
        TPixelBox Possibly;
    };
    // Pixel 10 has its centre at 10.5. A left edge at 10.5 runs through that centre, so the sure
    // box starts at 11; the possible box goes a whole pixel beyond the rounded edges, from 9 to
    // 31. The sure box serves for covering, the possible one for drawing, so each errs on the side
    // that loses no pixel.
    const Case cases[] = {
        {{10, 20, 30, 40}, {10, 20, 30, 40}, {9, 19, 31, 41}},
        {{30, 40, 10, 20}, {10, 20, 30, 40}, {9, 19, 31, 41}},      // corners given either way round
        {{10.5, 20.5, 29.5, 39.5}, {11, 21, 29, 39}, {9, 19, 31, 41}},  // a centre on the edge is not sure
        {{10.49, 20, 10.51, 21}, {10, 20, 10, 21}, {9, 19, 12, 22}},   // thinner than a pixel: nothing sure
    };
    for (const Case& c : cases) {
        const TPixelBox surely = PixelsSurelyInside(c.Rect);
        // An empty box has no particular coordinates, so only its emptiness is compared.
        if (c.Surely.Empty())
            EXPECT_TRUE(surely.Empty()) << c.Rect.X0 << ", " << c.Rect.Y0;
        else
            EXPECT_EQ(surely, c.Surely) << c.Rect.X0 << ", " << c.Rect.Y0;
        EXPECT_EQ(PixelsPossiblyInside(c.Rect), c.Possibly) << c.Rect.X0 << ", " << c.Rect.Y0;
    }
}

TEST(CoveredPieces, OpaqueInsetOfAPicture)
{
    // Only the alpha byte, the fourth of each pixel, is written, because opacity is all that these
    // cases vary.
    const auto withAlpha = [](int w, int h, const std::function<int(int, int)>& alpha) {
        Bitmap b(w, h, PixelFormat::pf32bit);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                b.ScanLine(y)[x * 4 + 3] = static_cast<std::uint8_t>(alpha(x, y));
        return b;
    };
    struct Case {
        const char* Name;
        Bitmap Picture;
        TOpaqueInset Expected;
    };
    // The inset is one number for each axis, taken from the worse side. In the uneven rim 2
    // columns are clear at the left and 20 - 15 = 5 at the right, so X is 5. A single pixel of
    // alpha 254 inside makes the whole result unknown, as no inset can leave it out and still be
    // true of the rest.
    const Case cases[] = {
        {"no alpha", Bitmap(20, 10, PixelFormat::pf24bit), {true, 0, 0}},
        {"opaque all over", withAlpha(20, 10, [](int, int) { return 255; }), {true, 0, 0}},
        {"a three-pixel rim", withAlpha(20, 10, [](int x, int y) { return x < 3 || x >= 17 || y < 3 || y >= 7 ? 0 : 255; }),
         {true, 3, 3}},
        {"uneven rim: the wider side counts",
         withAlpha(20, 10, [](int x, int y) { return x < 2 || x >= 15 || y < 1 || y >= 9 ? 0 : 255; }), {true, 5, 1}},
        {"half-open rim pixels are not opaque",
         withAlpha(20, 10, [](int x, int y) { return x < 1 || x >= 19 || y < 1 || y >= 9 ? 128 : 255; }), {true, 1, 1}},
        {"a hole inside", withAlpha(20, 10, [](int x, int y) { return x == 10 && y == 5 ? 254 : 255; }), {false, 0, 0}},
        {"transparent all over", withAlpha(20, 10, [](int, int) { return 0; }), {false, 0, 0}},
        {"grey levels", Bitmap(20, 10, PixelFormat::pf8bit), {false, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const TOpaqueInset got = OpaqueInset(c.Picture);
        EXPECT_EQ(got.Known, c.Expected.Known);
        // The inset has a meaning only when it is known, so X and Y are not compared otherwise.
        if (got.Known && c.Expected.Known) {
            EXPECT_EQ(got.X, c.Expected.X);
            EXPECT_EQ(got.Y, c.Expected.Y);
        }
    }
}

// Where a texture is opaque, from its picture's pixels: as rows from the
// bottom filling the texture, or as a picture's rows at the top of a larger
// texture.
TEST(CoveredPieces, OpaqueBoxOfATexture)
{
    // A 20 x 10 picture opaque in columns 2..14 and rows 1..6 counted from
    // the top (3 to 8 from the bottom), clear around.
    const auto opaqueAt = [](int x, int yFromTop) { return x >= 2 && x < 15 && yFromTop >= 1 && yFromTop < 7; };
    Bitmap picture(20, 10, PixelFormat::pf32bit);
    std::vector<std::uint8_t> rows(20 * 10 * 4, 0);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 20; ++x) {
            // The surroundings get alpha 100, not 0, so partly transparent pixels must be kept out
            // of the box too.
            const std::uint8_t a = opaqueAt(x, y) ? 255 : 100;
            picture.ScanLine(y)[x * 4 + 3] = a;
            // The same alphas are stored a second time with the bottom row first: row 1 of the
            // picture becomes row 8 here.
            rows[static_cast<std::size_t>(((9 - y) * 20 + x) * 4 + 3)] = a;
        }
    // An ASSERT inside this lambda leaves only the lambda, not the test, and needs it to return
    // nothing.
    const auto expectBox = [](const TTexOpaqueBox& got, float u0, float v0, float u1, float v1) {
        ASSERT_TRUE(got.Known);
        EXPECT_FLOAT_EQ(got.U0, u0);
        EXPECT_FLOAT_EQ(got.V0, v0);
        EXPECT_FLOAT_EQ(got.U1, u1);
        EXPECT_FLOAT_EQ(got.V1, v1);
    };
    {
        SCOPED_TRACE("rows from the bottom");
        // Columns 2 to 14 of 20 give 2 / 20 = 0.1 and 15 / 20 = 0.75; rows 3 to 8 of 10 give 0.3
        // and 0.9. The upper ends are exclusive.
        expectBox(OpaqueBoxOfPixels(rows.data(), 20, 10, 4), 0.1f, 0.3f, 0.75f, 0.9f);
    }
    {
        SCOPED_TRACE("the picture at the top of a 32 x 16 texture");
        // The picture's ten rows fill the top of the 16, leaving six empty rows below. Its opaque
        // rows 3 to 8 from the bottom therefore become 9 to 14, with 15 as the exclusive end.
        expectBox(OpaqueBoxOfPictureRows(picture, 32, 16), 2 / 32.0f, 9 / 16.0f, 15 / 32.0f, 15 / 16.0f);
    }
    {
        SCOPED_TRACE("without alpha: all of it");
        const std::vector<std::uint8_t> plain(20 * 10 * 3, 0);
        expectBox(OpaqueBoxOfPixels(plain.data(), 20, 10, 3), 0, 0, 1, 1);
    }
    // This pixel, in row 5 and column 8, lies well inside the opaque box, and one step below full
    // alpha is enough to void it.
    rows[static_cast<std::size_t>((5 * 20 + 8) * 4 + 3)] = 254;
    EXPECT_FALSE(OpaqueBoxOfPixels(rows.data(), 20, 10, 4).Known) << "a hole inside";
    EXPECT_FALSE(OpaqueBoxOfPictureRows(picture, 16, 16).Known) << "a texture narrower than the picture";
    const std::vector<std::uint8_t> clear(20 * 10 * 4, 0);
    EXPECT_FALSE(OpaqueBoxOfPixels(clear.data(), 20, 10, 4).Known) << "clear all over";
}

namespace {

constexpr int FrameW = 64;
constexpr int FrameH = 48;

// Fixture that keeps an offscreen context current for the whole test, with its framebuffer bound
// and a small opaque gradient texture ready. The tests draw over a blue ground and compare frames
// pixel by pixel.
class CoveredPiecesGl : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(target.IsValid()) << target.ErrorText.toStdString();
        ASSERT_TRUE(guard.IsCurrent());
        target.BindFramebuffer();
        glViewport(0, 0, FrameW, FrameH);
        // Errors left from setting up the context are dropped, so they are not taken for errors of
        // the test.
        ClearGlErrors();
        // A gradient, so that a part drawn from other texture coordinates shows.
        std::vector<std::uint8_t> pixels(32 * 32 * 3);
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) {
                std::uint8_t* p = &pixels[static_cast<std::size_t>(y * 32 + x) * 3];
                // Blue reaches at most 31 * 8 = 248, so no texel equals the clear colour of blue
                // 255. The tests below rely on this to tell drawn pixels from untouched ones. The
                // third byte falls no lower than 255 - 124 - 93 = 38, so nothing wraps.
                p[0] = static_cast<std::uint8_t>(x * 8);
                p[1] = static_cast<std::uint8_t>(y * 8);
                p[2] = static_cast<std::uint8_t>(255 - x * 4 - y * 3);
            }
        glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_2D, texture);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, 32, 32, 0, GL_BGR, GL_UNSIGNED_BYTE, pixels.data());
        // The default minifying filter expects mipmaps. With level 0 alone the texture would be
        // incomplete and would not be applied.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        // Modulating by the white vertex colour leaves the texture's colours unchanged.
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    }
    void TearDown() override
    {
        // Without a current context there is nothing to delete from, and SetUp may have stopped
        // before the texture was made.
        if (guard.IsCurrent())
            glDeleteTextures(1, &texture);
    }

    void Clear()
    {
        // glClear obeys the scissor, so it is switched off first to clear the whole frame. Tests
        // that want a scissor must set it after this call.
        glDisable(GL_SCISSOR_TEST);
        glClearColor(0, 0, 1, 1);
        glClear(GL_COLOR_BUFFER_BIT);
    }

    // A textured quad from (-25, -17) to (27, 19) in a flat projection.
    static void DrawQuad()
    {
        glEnable(GL_TEXTURE_2D);
        glBegin(GL_QUADS);
        glColor4f(1, 1, 1, 1);
        glTexCoord2f(0, 0);
        glVertex2f(-25, -17);
        glTexCoord2f(1, 0);
        glVertex2f(27, -17);
        glTexCoord2f(1, 1);
        glVertex2f(27, 19);
        glTexCoord2f(0, 1);
        glVertex2f(-25, 19);
        glEnd();
    }

    Bitmap Frame()
    {
        Bitmap frame;
        EXPECT_TRUE(target.ReadFrameBGR(frame)) << target.ErrorText.toStdString();
        return frame;
    }

    // The guard needs the target and so follows it. It is destroyed first, after TearDown has
    // deleted the texture in the context it holds current.
    EglOffscreenTarget target{FrameW, FrameH};
    GlCurrentGuard guard{target};
    GLuint texture = 0;
};

} // namespace

TEST_F(CoveredPiecesGl, WindowRectangleOfAFlatRectangle)
{
    Begin2D(FrameW, FrameH);
    TWindowRect r;
    ASSERT_TRUE(WindowRectOf(-25, -17, 27, 19, r));
    // The flat projection puts the origin at the middle of the 64 x 48 view, so -25 + 32 = 7 and
    // 27 + 32 = 59, and vertically -17 + 24 = 7 and 19 + 24 = 43. Window rows count from the
    // bottom.
    EXPECT_NEAR(r.X0, 7, 1e-4);
    EXPECT_NEAR(r.Y0, 7, 1e-4);
    EXPECT_NEAR(r.X1, 59, 1e-4);
    EXPECT_NEAR(r.Y1, 43, 1e-4);
    // The current modelview matrix takes part in the result: moving by (3, -2) turns the corner
    // (7, 7) into (10, 5).
    glTranslatef(3, -2, 0);
    ASSERT_TRUE(WindowRectOf(-25, -17, 27, 19, r));
    EXPECT_NEAR(r.X0, 10, 1e-4);
    EXPECT_NEAR(r.Y0, 5, 1e-4);
    glRotatef(10, 0, 0, 1);
    // Turned by 10 degrees the sides are no longer parallel to the window's axes, so no pixel box
    // describes the shape.
    EXPECT_FALSE(WindowRectOf(-25, -17, 27, 19, r));
    End2D();
    // A perspective has no flat window rectangle.
    glMatrixMode(GL_PROJECTION);
    // Both matrix stacks are pushed and popped again, so the perspective does not leak into later
    // drawing.
    glPushMatrix();
    glLoadIdentity();
    glFrustum(-1, 1, -1, 1, 1, 10);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    EXPECT_FALSE(WindowRectOf(-1, -1, 1, 1, r));
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
}

// The parts drawn under the scissor give every pixel outside the cover the
// value the whole quad gives it; under the cover nothing is drawn. A scissor
// in force before stays in force and comes back as it was.
TEST_F(CoveredPiecesGl, PartsDrawTheSamePixelsOutsideTheCover)
{
    struct Case {
        const char* Name;
        bool OuterScissor;
    };
    for (const Case c : {Case{"no scissor before", false}, Case{"a scissor before", true}}) {
        SCOPED_TRACE(c.Name);
        const TPixelBox outer{0, 0, 40, FrameH};
        Begin2D(FrameW, FrameH);
        const auto setOuter = [&] {
            if (c.OuterScissor) {
                glEnable(GL_SCISSOR_TEST);
                glScissor(outer.X0, outer.Y0, outer.X1 - outer.X0, outer.Y1 - outer.Y0);
            }
        };
        // Both drawings start the same way: clear everything, then put the outer scissor in force,
        // then draw. In the other order the area outside the scissor would keep the previous
        // frame.
        Clear();
        setOuter();
        DrawQuad();
        const Bitmap whole = Frame();

        Clear();
        setOuter();
        TWindowRect r;
        ASSERT_TRUE(WindowRectOf(-25, -17, 27, 19, r));
        // The cover lies wholly within the quad, which spans 7 to 59 by 7 to 43, and within the
        // outer scissor, so the quad has to be cut around it.
        const TPixelBox cover{20, 15, 35, 30};
        // The wider box is used because a pixel outside all the parts is lost to the scissor,
        // while a part larger than the quad costs nothing.
        const std::vector<TPixelBox> parts = UncoveredParts(PixelsPossiblyInside(r), {cover});
        // With a single part the comparison below would say little about seams, so a real cut is
        // demanded first.
        ASSERT_GT(parts.size(), 1u);
        DrawInParts(parts, [] { DrawQuad(); });
        EXPECT_EQ(glIsEnabled(GL_SCISSOR_TEST), c.OuterScissor ? GL_TRUE : GL_FALSE);
        if (c.OuterScissor) {
            GLint box[4] = {};
            glGetIntegerv(GL_SCISSOR_BOX, box);
            EXPECT_EQ(box[0], outer.X0);
            EXPECT_EQ(box[2], outer.X1 - outer.X0);
        }
        const Bitmap cut = Frame();
        End2D();

        int drawnOutside = 0;
        for (int row = 0; row < FrameH; ++row)
            for (int x = 0; x < FrameW; ++x) {
                const int y = FrameH - 1 - row;   // window rows count from the bottom
                const Bgr a = PixelAt(whole, x, row);
                const Bgr b = PixelAt(cut, x, row);
                if (Inside(cover, x, y)) {
                    // The ground must show unchanged under the cover, which proves that these
                    // pixels were skipped and not merely painted alike.
                    EXPECT_TRUE(b.B == 255 && b.G == 0 && b.R == 0) << "drawn under the cover at " << x << ", " << y;
                } else {
                    // The match is exact: the scissor only rejects pixels and the quad's vertices
                    // stay the same, so the interpolated colours must not shift.
                    EXPECT_TRUE(a.B == b.B && a.G == b.G && a.R == b.R) << "differs at " << x << ", " << y;
                    drawnOutside += a.B != 255 || a.G != 0 || a.R != 0 ? 1 : 0;
                }
            }
        // Guards against two empty frames passing as equal. The quad has 52 x 36 = 1872 pixels,
        // 1647 without the cover; the outer scissor still leaves 963.
        EXPECT_GT(drawnOutside, 500);
    }
}

// However the drawing ends the scissor comes back; with no part left the
// drawing can still be played once, into no pixel.
TEST_F(CoveredPiecesGl, PartsRestoreTheScissorAndCanPlayIntoNothing)
{
    int draws = 0;
    const std::vector<TPixelBox> two{{0, 0, 10, 10}, {10, 0, 20, 10}};
    EXPECT_THROW(DrawInParts(two, [&] {
        ++draws;
        throw std::runtime_error("a failing drawing");
    }), std::runtime_error);
    // The first part threw, so the second was never drawn.
    EXPECT_EQ(draws, 1);
    EXPECT_EQ(glIsEnabled(GL_SCISSOR_TEST), GL_FALSE);

    Begin2D(FrameW, FrameH);
    Clear();
    const Bitmap clear = Frame();
    draws = 0;
    // Without the last argument, no parts means that the drawing is not called at all.
    DrawInParts({}, [&] { ++draws; DrawQuad(); });
    EXPECT_EQ(draws, 0);
    // The last argument asks for one run even so, which lets the side effects of a drawing happen
    // while its pixels are all rejected.
    DrawInParts({}, [&] { ++draws; DrawQuad(); }, true);
    EXPECT_EQ(draws, 1);
    EXPECT_EQ(glIsEnabled(GL_SCISSOR_TEST), GL_FALSE);
    const Bitmap after = Frame();
    End2D();
    for (int row = 0; row < FrameH; ++row)
        ASSERT_EQ(std::memcmp(clear.ScanLine(row), after.ScanLine(row), FrameW * 3), 0) << "row " << row;
}

// How a plane meets the frame: only unlit source-alpha blending without a
// depth test is judged; a texture with alpha always blends.
TEST_F(CoveredPiecesGl, HowAPlaneMeetsTheFrame)
{
    GLuint withAlpha = 0;
    glGenTextures(1, &withAlpha);
    glBindTexture(GL_TEXTURE_2D, withAlpha);
    // The one texel is fully opaque, yet the table expects this texture to blend: having an alpha
    // channel decides, not what it contains.
    const std::uint8_t pixel[4] = {10, 20, 30, 255};
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_BGRA, GL_UNSIGNED_BYTE, pixel);

    struct Case {
        const char* Name;
        float Alpha;
        bool Textured;
        bool AlphaTexture;
        GLenum Dst;
        bool Lit;
        bool Depth;
        bool Blend;
        TPlaneCover Expected;
    };
    // Alpha 0 leaves the frame alone only where it scales the source away and nothing else is
    // written. Without blending the colour is stored whatever its alpha, and with a depth test
    // even an invisible plane can write depth. Added light keeps what is below, so an opaque plane
    // under GL_ONE does not cover.
    const Case cases[] = {
        {"opaque colour", 1, false, false, GL_ONE_MINUS_SRC_ALPHA, false, false, true, TPlaneCover::Opaque},
        {"opaque texture", 1, true, false, GL_ONE_MINUS_SRC_ALPHA, false, false, true, TPlaneCover::Opaque},
        {"texture with alpha", 1, true, true, GL_ONE_MINUS_SRC_ALPHA, false, false, true, TPlaneCover::Blended},
        {"half transparent", 0.5f, true, false, GL_ONE_MINUS_SRC_ALPHA, false, false, true, TPlaneCover::Blended},
        {"transparent", 0, true, true, GL_ONE_MINUS_SRC_ALPHA, false, false, true, TPlaneCover::Nothing},
        {"transparent, added", 0, true, false, GL_ONE, false, false, true, TPlaneCover::Nothing},
        {"opaque, added", 1, true, false, GL_ONE, false, false, true, TPlaneCover::Blended},
        {"transparent, lit", 0, false, false, GL_ONE_MINUS_SRC_ALPHA, true, false, true, TPlaneCover::Blended},
        {"transparent, depth tested", 0, false, false, GL_ONE_MINUS_SRC_ALPHA, false, true, true, TPlaneCover::Blended},
        {"transparent, no blending", 0, false, false, GL_ONE_MINUS_SRC_ALPHA, false, false, false, TPlaneCover::Blended},
    };
    Tkd3DScene scene;
    auto* plane = new Tkd3DRect(&scene);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        plane->SetAlpha(c.Alpha);
        plane->Textured = c.Textured;
        plane->Lit = c.Lit;
        plane->BlendSrc = GL_SRC_ALPHA;
        plane->BlendDst = c.Dst;
        // CoverOf depends on the GL state at the call as well as on the plane's fields: two cases
        // differ in nothing but the bound texture and expect different answers. The state must
        // therefore be set before asking.
        glBindTexture(GL_TEXTURE_2D, c.AlphaTexture ? withAlpha : texture);
        c.Depth ? glEnable(GL_DEPTH_TEST) : glDisable(GL_DEPTH_TEST);
        c.Blend ? glEnable(GL_BLEND) : glDisable(GL_BLEND);
        EXPECT_EQ(plane->CoverOf(plane->PlaneVertices()), c.Expected);
    }
    glDisable(GL_DEPTH_TEST);
    glDeleteTextures(1, &withAlpha);
}

// An opaque plane drawn straight gives exactly the pixels that blending it
// gives, and leaves blending on for what comes after.
TEST_F(CoveredPiecesGl, AnOpaquePlaneDrawsAsBlendingWouldAndLeavesBlendingOn)
{
    Tkd3DScene scene;
    auto* plane = new Tkd3DRect(&scene);
    plane->Z = 0;
    plane->Textured = true;
    plane->BlendSrc = GL_SRC_ALPHA;
    plane->BlendDst = GL_ONE_MINUS_SRC_ALPHA;
    // Both drawings begin from the same clear frame, matrices, blending and texture, so any
    // difference comes from the way of drawing alone.
    const auto start = [&] {
        Clear();
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glBindTexture(GL_TEXTURE_2D, texture);
    };
    start();
    // Makes sure that the plane really counts as opaque; otherwise Draw would blend as well and
    // the comparison would prove nothing.
    ASSERT_EQ(plane->CoverOf(plane->PlaneVertices()), TPlaneCover::Opaque);
    plane->Draw();
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    const Bitmap straight = Frame();

    start();
    glEnable(GL_TEXTURE_2D);
    glBegin(GL_QUADS);
    // The reference is drawn by hand from the plane's own vertices with blending left on.
    for (const TQuadVertex& v : plane->PlaneVertices()) {
        glColor4f(v.Color.R, v.Color.G, v.Color.B, v.Color.A);
        glTexCoord2f(v.U, v.V);
        glVertex3f(v.Pos.X, v.Pos.Y, v.Pos.Z);
    }
    glEnd();
    const Bitmap blended = Frame();

    int blue = 0;
    for (int y = 0; y < FrameH; ++y)
        for (int x = 0; x < FrameW; ++x) {
            const Bgr a = PixelAt(straight, x, y);
            const Bgr b = PixelAt(blended, x, y);
            // Exact equality is right here: with a source alpha of 1 the blend factors are 1 and
            // 0, so the result is the source colour itself.
            EXPECT_TRUE(a.B == b.B && a.G == b.G && a.R == b.R) << x << ", " << y;
            blue += a.B == 255 && a.G == 0 && a.R == 0 ? 1 : 0;
        }
    EXPECT_EQ(blue, 0) << "the plane covers the whole frame";
}
