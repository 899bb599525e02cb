// The scene and graphic base without a GL context: rotation orders, phase
// progress, bounds, halving and staging bitmaps, and the life of graphics in
// their scene.
#include "platform/Bitmap.h"
#include "gl/Primitives.h"
#include "gl/kdOpenGLPlot.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// A graphic that tells when it is freed.
class CountedGraphic : public Tkd3DGraphic {
public:
    // The counter belongs to the test and must outlive the graphic, since the destructor writes
    // through the pointer. The base constructor takes the scene and enters the graphic in its
    // list, so tests create these with new and add nothing by hand.
    CountedGraphic(Tkd3DScene* scene, int* freed)
        : Tkd3DGraphic(scene)
        , freed_(freed)
    {
    }
    // Runs through the base class's virtual destructor, so a deletion by the scene through a
    // Tkd3DGraphic pointer is counted too.
    ~CountedGraphic() override { ++*freed_; }

private:
    int* freed_;
};

// Keeps MaxTextureSize as the test found it.
class MaxTextureSizeGuard {
public:
    // The old limit is saved in the initialiser list, before the body overwrites the global; the
    // other order would save the new value and restore nothing.
    explicit MaxTextureSizeGuard(int size)
        : saved_(MaxTextureSize)
    {
        MaxTextureSize = size;
    }
    ~MaxTextureSizeGuard() { MaxTextureSize = saved_; }

private:
    int saved_;
};

// Writes the channels in memory order from the pixel's first byte. A list longer than
// BytesPerPixel would run into the next pixel, and a shorter one leaves the remaining bytes as
// they were.
void SetPixel(Bitmap& b, int x, int y, std::initializer_list<int> channels)
{
    std::uint8_t* row = b.ScanLine(y);
    int c = 0;
    for (int v : channels)
        row[x * b.BytesPerPixel() + c++] = static_cast<std::uint8_t>(v);
}

// Returns as many values as the format has bytes per pixel, widened to int so that failures print
// numbers instead of characters.
std::vector<int> PixelOf(const Bitmap& b, int x, int y)
{
    const std::uint8_t* row = b.ScanLine(y);
    std::vector<int> out;
    for (int c = 0; c < b.BytesPerPixel(); ++c)
        out.push_back(row[x * b.BytesPerPixel() + c]);
    return out;
}

} // namespace

TEST(SceneGraph, RotationOrdersApplyEachAngleAboutItsOwnAxis)
{
    struct Case {
        int Order;
        const char* Axes;  // the axes in the order applied
    };
    // Naming Case in the first entry gives the braced list its element type; the remaining entries
    // convert to it.
    for (const Case c : {Case{0, "XYZ"}, {1, "YXZ"}, {2, "ZXY"}, {3, "XZY"}, {4, "YZX"}, {5, "ZYX"}}) {
        // Three different angles tie each step to its axis: for order 1, "YXZ", the steps must be
        // 20 about Y, 10 about X and 30 about Z.
        const TRotationSteps steps = RotationSteps(c.Order, 10, 20, 30);
        // This has to stop the test on failure, because the loop below reads three steps.
        ASSERT_EQ(steps.Count, 3) << c.Order;
        for (int i = 0; i < 3; ++i) {
            const TRotationStep& s = steps.Steps[i];
            const char axis = c.Axes[i];
            const float expected = axis == 'X' ? 10.0f : axis == 'Y' ? 20.0f : 30.0f;
            EXPECT_EQ(s.Angle, expected) << "order " << c.Order << " step " << i;
            EXPECT_EQ(s.AxisX, axis == 'X' ? 1.0f : 0.0f) << "order " << c.Order << " step " << i;
            EXPECT_EQ(s.AxisY, axis == 'Y' ? 1.0f : 0.0f) << "order " << c.Order << " step " << i;
            EXPECT_EQ(s.AxisZ, axis == 'Z' ? 1.0f : 0.0f) << "order " << c.Order << " step " << i;
        }
    }
    // Orders just outside 0 to 5 give no steps at all, rather than falling back to a default
    // order.
    EXPECT_EQ(RotationSteps(6, 10, 20, 30).Count, 0);
    EXPECT_EQ(RotationSteps(-1, 10, 20, 30).Count, 0);
}

TEST(SceneGraph, PhaseProgressIsBoundedAndSafeForEmptyPhases)
{
    struct Case {
        std::int32_t Now, Start, End;
        float Progress;
    };
    // In the wrap case the start lies 250 below INT32_MAX and the end 749 above INT32_MIN, which
    // is 250 + 1 + 749 = 1000 ms modulo 2^32. Now is 250 + 1 + 249 = 500 ms in, hence 0.5. A plain
    // signed comparison would take that end for one before its start.
    const Case cases[] = {
        {0, 0, 1000, 0.0f},
        {500, 0, 1000, 0.5f},
        {1000, 0, 1000, 1.0f},
        {1500, 0, 1000, 1.0f},   // past the end: held at the end
        {-200, 0, 1000, 0.0f},   // before the start: held at the start
        {700, 700, 700, 1.0f},   // a phase of zero length is complete at once
        {0, 700, 700, 1.0f},
        {900, 1000, 500, 1.0f},  // an end before the start, too
        // Across the 32-bit wrap.
        {INT32_MIN + 249, INT32_MAX - 250, INT32_MIN + 749, 0.5f},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(PhaseProgress(c.Now, c.Start, c.End), c.Progress)
            << c.Now << " in " << c.Start << ".." << c.End;
}

TEST(SceneGraph, HalvingAveragesTwoByTwoBlocks)
{
    // 5 x 3 halves to 2 x 1, so only columns 0 to 3 of rows 0 and 1 count; the pixels outside them
    // are left unset.
    Bitmap b24(5, 3, PixelFormat::pf24bit);  // the odd last column and row are dropped
    SetPixel(b24, 0, 0, {10, 20, 30});
    SetPixel(b24, 1, 0, {20, 40, 60});
    SetPixel(b24, 0, 1, {30, 60, 90});
    // The extra 1 in every channel makes the sums indivisible by four, which shows that the
    // average is cut down and not rounded up.
    SetPixel(b24, 1, 1, {41, 81, 121});
    SetPixel(b24, 2, 0, {0, 0, 0});
    SetPixel(b24, 3, 0, {1, 2, 3});
    SetPixel(b24, 2, 1, {2, 2, 2});
    SetPixel(b24, 3, 1, {4, 4, 4});
    ASSERT_TRUE(HalveTexture(b24));
    EXPECT_EQ(b24.Width(), 2);
    EXPECT_EQ(b24.Height(), 1);
    EXPECT_EQ(b24.Format(), PixelFormat::pf24bit);
    EXPECT_EQ(PixelOf(b24, 0, 0), (std::vector<int>{25, 50, 75}));  // (101, 201, 301) >> 2
    // The sums are 7, 8 and 9, and shifting them right by two gives 1, 2 and 2.
    EXPECT_EQ(PixelOf(b24, 1, 0), (std::vector<int>{1, 2, 2}));

    Bitmap b32(2, 2, PixelFormat::pf32bit);
    SetPixel(b32, 0, 0, {0, 0, 0, 255});
    SetPixel(b32, 1, 0, {255, 0, 0, 255});
    SetPixel(b32, 0, 1, {0, 255, 0, 0});
    SetPixel(b32, 1, 1, {0, 0, 255, 0});
    ASSERT_TRUE(HalveTexture(b32));
    EXPECT_EQ(b32.Format(), PixelFormat::pf32bit);
    // A single 255 in four gives 255 >> 2 = 63, and two opaque pixels in four give 510 >> 2 = 127.
    EXPECT_EQ(PixelOf(b32, 0, 0), (std::vector<int>{63, 63, 63, 127}));  // alpha averaged too

    Bitmap b8(4, 2, PixelFormat::pf8bit);
    SetPixel(b8, 0, 0, {7});
    // With 200 beside the 7, an average would be at least 51. The expected 7 shows that 8-bit
    // pictures keep the top left pixel of a block instead of blending.
    SetPixel(b8, 1, 0, {200});
    SetPixel(b8, 2, 0, {9});
    ASSERT_TRUE(HalveTexture(b8));
    EXPECT_EQ(b8.Width(), 2);
    EXPECT_EQ(b8.Height(), 1);
    EXPECT_EQ(PixelOf(b8, 0, 0), std::vector<int>{7});
    EXPECT_EQ(PixelOf(b8, 1, 0), std::vector<int>{9});

    // A side of one pixel cannot be halved away.
    Bitmap thin(1, 8, PixelFormat::pf24bit);
    ASSERT_TRUE(HalveTexture(thin));
    EXPECT_EQ(thin.Width(), 1);
    EXPECT_EQ(thin.Height(), 4);

    Bitmap empty;
    EXPECT_FALSE(HalveTexture(empty));
}

TEST(SceneGraph, StagingCopiesRowsBottomUpTightlyPacked)
{
    Tkd3DScene scene;
    Bitmap b(3, 2, PixelFormat::pf24bit);  // 9 bytes a row, padded to 12 in the bitmap
    // A byte spells its origin as row * 100 + column * 10 + channel, so 121 is row 1, column 2,
    // channel 1.
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            SetPixel(b, x, y, {y * 100 + x * 10, y * 100 + x * 10 + 1, y * 100 + x * 10 + 2});
    ASSERT_TRUE(scene.LoadTextureBitmap(b));
    EXPECT_EQ(scene.PixelWidth, 3);
    EXPECT_EQ(scene.PixelHeight, 2);
    EXPECT_EQ(scene.BytesPerPixel, 3);
    // Row 1 comes first, as OpenGL takes texture rows from the bottom. The 18 bytes hold no trace
    // of the 3 padding bytes per row.
    const std::vector<std::uint8_t> expected = {100, 101, 102, 110, 111, 112, 120, 121, 122,
                                                0,   1,   2,   10,  11,  12,  20,  21,  22};
    EXPECT_EQ(scene.Pixels, expected);

    // The same scene is loaded again, so size, format and bytes of the earlier picture must be
    // replaced, not appended to.
    Bitmap b32(2, 1, PixelFormat::pf32bit);
    SetPixel(b32, 0, 0, {1, 2, 3, 4});
    SetPixel(b32, 1, 0, {5, 6, 7, 8});
    ASSERT_TRUE(scene.LoadTextureBitmap(b32));
    EXPECT_EQ(scene.BytesPerPixel, 4);
    EXPECT_EQ(scene.Pixels, (std::vector<std::uint8_t>{1, 2, 3, 4, 5, 6, 7, 8}));

    // An 8-bit picture is converted to 24 bits in place.
    Bitmap grey(2, 1, PixelFormat::pf8bit);
    SetPixel(grey, 0, 0, {40});
    SetPixel(grey, 1, 0, {90});
    ASSERT_TRUE(scene.LoadTextureBitmap(grey));
    EXPECT_EQ(grey.Format(), PixelFormat::pf24bit);
    EXPECT_EQ(scene.BytesPerPixel, 3);
    EXPECT_EQ(scene.Pixels, (std::vector<std::uint8_t>{40, 40, 40, 90, 90, 90}));

    // Nothing to stage: the previous buffer is gone and nothing is claimed.
    Bitmap empty;
    EXPECT_FALSE(scene.LoadTextureBitmap(empty));
    EXPECT_TRUE(scene.Pixels.empty());
    EXPECT_EQ(scene.PixelWidth, 0);
    EXPECT_EQ(scene.PixelHeight, 0);
}

TEST(SceneGraph, StagingHalvesLargePicturesAtMostTwice)
{
    struct Case {
        int Width, Height, Limit;
        int StagedWidth, StagedHeight;
    };
    const Case cases[] = {
        {360, 120, 100, 90, 30},    // halved twice
        {180, 40, 100, 90, 20},     // halved once
        {100, 100, 100, 100, 100},  // at the limit: kept
        {900, 10, 100, 225, 2},     // still too wide after two halvings: staged so
    };
    for (const Case& c : cases) {
        // Made inside the loop, so the limit is in force before the load and put back after every
        // case, even when an assertion leaves the test early.
        MaxTextureSizeGuard limit(c.Limit);
        Tkd3DScene scene;
        Bitmap b(c.Width, c.Height, PixelFormat::pf24bit);
        ASSERT_TRUE(scene.LoadTextureBitmap(b));
        EXPECT_EQ(scene.PixelWidth, c.StagedWidth) << c.Width << "x" << c.Height;
        EXPECT_EQ(scene.PixelHeight, c.StagedHeight) << c.Width << "x" << c.Height;
        // Callers that need the full-size picture afterwards must pass a copy.
        EXPECT_EQ(b.Width(), c.StagedWidth) << "the caller's bitmap is halved in place";
        EXPECT_EQ(scene.Pixels.size(), static_cast<std::size_t>(c.StagedWidth * c.StagedHeight * 3));
    }
}

TEST(SceneGraph, TexturesNeedATarget)
{
    Tkd3DScene scene;
    Bitmap b(64, 64, PixelFormat::pf24bit);
    ASSERT_TRUE(scene.LoadTextureBitmap(b));
    // Starts at a non-zero value so that the check below can tell a cleared id from an untouched
    // one.
    GLuint id = 99;
    EXPECT_FALSE(scene.MakeTexture(id, false));
    EXPECT_EQ(id, 0u);
    EXPECT_EQ(scene.TexCount(), 0);
}

TEST(SceneGraph, GraphicsJoinTheirSceneAndLeaveItWhenFreedAnyWay)
{
    // Declared before the scenes and so destroyed after them: the graphic left in the other scene
    // still counts itself when that scene goes.
    int freed = 0;
    Tkd3DScene scene;
    auto* a = new CountedGraphic(&scene, &freed);
    auto* b = new CountedGraphic(&scene, &freed);
    auto* c = new CountedGraphic(&scene, &freed);
    auto* d = new CountedGraphic(&scene, &freed);
    ASSERT_EQ(scene.Graphics(), (std::vector<Tkd3DGraphic*>{a, b, c, d}));

    b->Release();
    EXPECT_EQ(freed, 1);
    EXPECT_EQ(scene.Graphics(), (std::vector<Tkd3DGraphic*>{a, c, d}));

    // Removal through the scene deletes the graphic as well, so c must not be used from here on.
    scene.RemoveGraphic(c);
    EXPECT_EQ(freed, 2);
    EXPECT_EQ(scene.Graphics(), (std::vector<Tkd3DGraphic*>{a, d}));

    // Freed directly by its owner: the scene forgets it instead of keeping a
    // dangling entry.
    delete d;
    EXPECT_EQ(freed, 3);
    EXPECT_EQ(scene.Graphics(), std::vector<Tkd3DGraphic*>{a});

    // A graphic of another scene is not touched.
    Tkd3DScene other;
    auto* foreign = new CountedGraphic(&other, &freed);
    scene.RemoveGraphic(foreign);
    EXPECT_EQ(freed, 3);
    EXPECT_EQ(other.Graphics().size(), 1u);

    // Only a is left here, which brings the count from 3 to 4; the foreign graphic is still alive.
    scene.Clear();
    EXPECT_EQ(freed, 4);
    EXPECT_TRUE(scene.Graphics().empty());
}

TEST(SceneGraph, ReleasingAGraphicKeepsTheSceneVisibilityAsItWas)
{
    Tkd3DScene scene;
    Tkd3DRect* a = new Tkd3DRect(&scene);
    new Tkd3DRect(&scene);
    // Set to the opposite of the default, so a release that switched the scene back on would show.
    scene.Visible = false;
    a->Release();
    EXPECT_FALSE(scene.Visible);
    EXPECT_EQ(scene.Graphics().size(), 1u);
}

TEST(SceneGraph, FreeingTheSceneFreesItsGraphics)
{
    int freed = 0;
    {
        Tkd3DScene scene;
        // The pointer is dropped on purpose: the scene owns its graphics and frees them when the
        // block ends.
        new CountedGraphic(&scene, &freed);
        new CountedGraphic(&scene, &freed);
        new Tkd3DSphere(&scene);
    }
    EXPECT_EQ(freed, 2);
}

TEST(SceneGraph, NewSceneAndGraphicDefaults)
{
    Tkd3DScene scene;
    EXPECT_EQ(scene.Alpha, 1.0f);
    EXPECT_TRUE(scene.Visible);
    EXPECT_EQ(scene.LayerCount, 1);
    EXPECT_EQ(scene.DrawCount, 0);
    EXPECT_FLOAT_EQ(scene.LightDiffuse[0], 241.0f / 255.0f);
    // A fourth component of 0 makes an OpenGL light directional: the other three give a direction,
    // not a place.
    EXPECT_EQ(scene.LightPosition[3], 0.0f);
    EXPECT_EQ(scene.Clock, &PlayClock());

    // On the stack this works because g is destroyed before the scene and takes itself off the
    // list; otherwise the scene would delete an object it cannot free.
    Tkd3DGraphic g(&scene);
    // A new scene is visible but a new graphic is not, so code that adds one must switch it on
    // before it can show.
    EXPECT_FALSE(g.Visible);
    EXPECT_TRUE(g.DepthTest);
    EXPECT_EQ(g.Shininess, 64.0f);
    EXPECT_EQ(g.BlendSrc, static_cast<GLenum>(GL_SRC_ALPHA));
    EXPECT_EQ(g.BlendDst, static_cast<GLenum>(GL_ONE_MINUS_SRC_ALPHA));
    EXPECT_EQ(g.PolygonMode, static_cast<GLenum>(GL_FILL));
    EXPECT_EQ(g.GetAlpha(), 1.0f);
    EXPECT_EQ(g.GetWidth(), 1.0f);
    EXPECT_EQ(g.Scene, &scene);
}

TEST(SceneGraph, KeyPointCountsBeyondTheTableAreBounded)
{
    Tkd3DScene scene;
    Tkd3DGraphic g(&scene);
    // The count is a plain public field that accepts any value; the bound is applied when
    // UsedKeyPoints reads it, so loops over the key points should go through that method.
    g.KeyPointCount = 1000;
    EXPECT_EQ(g.UsedKeyPoints(), MaxKeyPoints);
    g.KeyPointCount = -3;
    EXPECT_EQ(g.UsedKeyPoints(), 0);
}
