// The 3D scene player: textures and photo slots, its clock, and the frames it
// draws (tracks, fades, layers, groups, echoes, stereo, 3D text), probed on
// the offscreen target with a frozen clock.
#include "gl/EglOffscreenTarget.h"
#include "gl/GlContextSetup.h"
#include "gl/SceneGL.h"
#include "gl/ScenePictureSize.h"
#include "tests/TestSupport.h"
#include "tests/gl/GlTestSupport.h"
#include "tools/SceneFileWriter.h"

#include <QImage>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {

// The offscreen target, the viewport and the probe positions all use this one 4:3 size, so they
// stay in step when it changes.
constexpr int W = 160;
constexpr int H = 120;
// The camera stands 10 units from the plane z = 0 under the 45-degree view.
constexpr double PixelsPerUnit = (H / 2.0) / (10 * 0.41421356);

// Half the height, 60 pixels, covers 10 * tan(22.5 degrees) = 4.142 units, so a unit is about
// 14.49 pixels and x = 1 lands in column 94. This holds for points on the plane z = 0; nearer ones
// appear further out.
int PixelX(double x) { return static_cast<int>(std::lround(W / 2.0 + x * PixelsPerUnit)); }
// Rows count downwards while y points up, hence the minus: y = 1 lands in row 46.
int PixelY(double y) { return static_cast<int>(std::lround(H / 2.0 - y * PixelsPerUnit)); }

TSceneFileSpec CameraSpec()
{
    // Moving the scene by -10 puts its plane 10 units in front of the eye, the distance
    // PixelsPerUnit is worked out for.
    TSceneFileSpec spec = NewSceneSpec();
    spec.CameraBase.Translate[2] = -10;
    return spec;
}

// An unlit square of side `side` about the object's origin in one colour.
TSceneObjectSpec Square(const char* name, float side, std::array<float, 4> color, int layer = 0)
{
    TSceneObjectSpec obj = NewObjectSpec(name);
    obj.Record.Layer = layer;
    // Without culling the square shows whichever way its triangles wind.
    obj.Record.CullFace = 0;
    std::copy(color.begin(), color.end(), obj.Record.Material.Diffuse);
    // Adds six points, two triangles. The point counts expected further down (6 and 18) rest on
    // this.
    AddSquare(obj, -side / 2, -side / 2, side / 2, side / 2);
    return obj;
}

// gtest makes a new fixture object for each test, so every test starts with its own GL context,
// clock and player and no texture or track position carries over.
class SceneGLTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // GL calls need a current context, so a failed target or guard ends the setup here. gtest
        // then skips the test body but still calls TearDown.
        ASSERT_TRUE(target.IsValid()) << target.ErrorText.toStdString();
        ASSERT_TRUE(guard);
        target.BindFramebuffer();
        SetupViewport(W, H);
        InitGLState();
        clock.Freeze(0);
    }
    void TearDown() override
    {
        // TearDown also runs after a failed setup, when there may be no context to free anything
        // in. Some tests have called FreeGL themselves by now, so it has to bear being called
        // twice.
        if (guard)
            player.FreeGL();
    }

    bool Load(const TSceneFileSpec& spec)
    {
        // The scene goes through a real file, since pictures are found by path and offset. A test
        // may call this repeatedly; the new scene then replaces the one the player holds.
        const QString path = MakeTestDir("scenegl") + "/s.qz3ds";
        return WriteTestFile(path, WriteSceneFile(spec)) && player.LoadSceneFile(path);
    }
    // The frame at scene time ms, drawn over black with blending and light 0
    // on, as the engine's scene state has them.
    Bitmap DrawAt(std::int32_t ms)
    {
        clock.Freeze(ms);
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glEnable(GL_BLEND);
        glEnable(GL_LIGHT0);
        glMatrixMode(GL_MODELVIEW);
        // Starting from the identity keeps a matrix left by an earlier frame from shifting this
        // one.
        glLoadIdentity();
        // This is a real frame that moves the tracks on and counts their loops. Drawing the same
        // time twice is therefore not always neutral, and tests that check LoopCount depend on the
        // exact number of calls.
        player.DrawScene();
        Bitmap frame;
        EXPECT_TRUE(target.ReadFrameBGR(frame));
        return frame;
    }
    // The frame at scene time ms, probed at scene position (x, y).
    Bgr At(std::int32_t ms, double x, double y) { return PixelAt(DrawAt(ms), PixelX(x), PixelY(y)); }

    // The order of these members matters. The guard needs the target, and the player holds
    // pointers to the clock and the target, so it is built last and destroyed first.
    EglOffscreenTarget target{W, H};
    GlCurrentGuard guard{target};
    TqzPlayClock clock;
    TqzGL3DObjectList player{&clock, &target};
};

bool Near(Bgr a, Bgr b, int tol = 6)
{
    // The tolerance applies to each channel separately and absorbs rounding in blending and
    // texture filtering.
    return std::abs(a.B - b.B) <= tol && std::abs(a.G - b.G) <= tol && std::abs(a.R - b.R) <= tol;
}

std::string Str(Bgr c)
{
    return "BGR(" + std::to_string(c.B) + "," + std::to_string(c.G) + "," + std::to_string(c.R) + ")";
}

}  // namespace

// --- Player: photo slots, textures, clock ---

TEST(SceneSlotAspect, TagsAndSizes)
{
    struct Case {
        const char* name;
        bool ok;
        float aspect;
    };
    for (const Case& c : {Case{"a@4x3", true, 4.0f / 3}, Case{"a@16x9()", true, 16.0f / 9}, Case{"@1x1", true, 1},
                          Case{"@9x16", true, 0.5625f}, Case{"p@800x600", true, 800.0f / 600},
                          Case{"p@800x600>@", false, 0}, Case{"box@800x600", true, 0}, Case{"plain", true, 0}}) {
        // Starts at -1, which no case expects, so an aspect that was not written is noticed. Even
        // the refused name has to set it to 0.
        float aspect = -1;
        EXPECT_EQ(SceneSlotAspect(c.name, aspect), c.ok) << c.name;
        EXPECT_NEAR(aspect, c.aspect, 1e-5) << c.name;
    }
}

TEST_F(SceneGLTest, PhotoSlotsAskTheOwnerAndShareTextures)
{
    TSceneFileSpec spec = CameraSpec();
    // Makes a textured square whose SourceKind names a photo: 1000 + n stands for photo n, while
    // 10000 + n shares the texture of object n.
    const auto slot = [](const char* name, int kind) {
        TSceneObjectSpec o = Square(name, 1, {1, 1, 1, 1});
        o.Record.Textured = 1;
        o.SourceKind = kind;
        o.ImageBytes = "x";  // a photo slot's own bytes are not used
        return o;
    };
    spec.Objects = {slot("a@4x3", 1000), slot("b@16x9()", 1001), slot("c{}>@", 1002), slot("d", 1003)};
    TSceneObjectSpec shared = Square("e", 1, {1, 1, 1, 1});
    shared.Record.Textured = 1;
    shared.SourceKind = 10000 + 1;  // the texture of object 1
    spec.Objects.push_back(shared);
    TSceneObjectSpec missing = shared;
    missing.SourceKind = 10000 + 40;  // no such object
    spec.Objects.push_back(missing);

    struct Call {
        int index;
        float aspect;
        bool fit, paren, brace;
    };
    std::vector<Call> calls;
    // The choices count from 1: 2 means photo index 1 and 5001 means index 5000. They must be set
    // before the load, because that is when the photos are asked for.
    player.ChosenPhotos[2] = 2;  // the third slot shows photo 1, like the second
    player.ChosenPhotos[3] = 5001;  // far beyond any fixed table
    player.OnGetPhoto = [&](TqzGL3DObjectList* sender, int& index, Bitmap& bitmap, float aspect, bool fit,
                            bool paren, bool brace) {
        EXPECT_EQ(sender, &player);
        calls.push_back({index, aspect, fit, paren, brace});
        bitmap = Bitmap(8, 8);
        bitmap.Fill(RgbColor(0, 0, 255));
    };
    ASSERT_TRUE(Load(spec));
    // Four slots ask for a photo. The object that shares a texture and the one that points to a
    // missing object do not.
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[0].index, 0);
    EXPECT_NEAR(calls[0].aspect, 4.0f / 3, 1e-5);
    EXPECT_FALSE(calls[0].paren);
    EXPECT_EQ(calls[1].index, 1);
    EXPECT_NEAR(calls[1].aspect, 16.0f / 9, 1e-5);
    EXPECT_TRUE(calls[1].paren && !calls[1].brace);
    EXPECT_EQ(calls[2].index, 1);  // asked again, though its texture exists
    EXPECT_TRUE(calls[2].fit && calls[2].brace);
    EXPECT_EQ(calls[3].index, 5000);

    // The scene file keeps texture ids as signed 32-bit numbers, while GL uses unsigned ones.
    const auto id = [&](int i) { return static_cast<GLuint>(player.GetObject(i)->Texture.TextureId); };
    EXPECT_TRUE(player.OwnsTexture(id(0)) && player.OwnsTexture(id(1)) && player.OwnsTexture(id(3)));
    EXPECT_NE(id(0), id(1));
    EXPECT_EQ(id(2), id(1));  // same photo, one texture
    EXPECT_EQ(id(4), id(1));  // shared from object 1
    EXPECT_FALSE(player.GetObject(5)->Textured);
    // Six objects end up with three textures: photo 0, photo 1 (used by objects 1, 2 and 4) and
    // photo 5000.
    EXPECT_EQ(player.TextureIds.size(), 3u);
    EXPECT_EQ(player.PhotoTextures.count(5000), 1u);

    // The shown photo is blue.
    EXPECT_TRUE(Near(At(0, 0, 0), Blue, 8)) << Str(At(0, 0, 0));

    // Copied while the player still owns the textures, so they can be looked up after FreeGL.
    const std::vector<GLuint> made = player.TextureIds;
    player.FreeGL();
    for (GLuint t : made)
        EXPECT_FALSE(glIsTexture(t));
    EXPECT_EQ(player.Count(), 0);
}

TEST_F(SceneGLTest, PicturesFromTheFileAndUndecodableOnes)
{
    TSceneFileSpec spec = CameraSpec();
    TSceneObjectSpec bmp = Square("bmp", 2, {1, 1, 1, 1});
    bmp.Record.Textured = 1;
    bmp.Record.SourceInScene = 1;
    bmp.SourceKind = SourceBmp;
    bmp.ImageBytes = BmpBytes(4, 4, qRgb(0, 255, 0));
    TSceneObjectSpec badBmp = bmp;
    badBmp.ImageBytes = "not a picture at all";
    TSceneObjectSpec badJpeg = bmp;
    badJpeg.SourceKind = SourceJpeg;
    badJpeg.ImageBytes = QByteArray("\xff\xd8\xff\xe0 broken", 12);
    TSceneObjectSpec noPicture = bmp;
    noPicture.SourceKind = 3;
    // A header claiming 4 x 1,000,000 pixels over the rows of 4 x 4.
    TSceneObjectSpec rowsMissing = bmp;
    const std::int32_t tall = 1000000;
    // Byte 22 is where a BMP stores its height, so the header now claims far more rows than
    // follow.
    std::memcpy(rowsMissing.ImageBytes.data() + 22, &tall, sizeof tall);
    // A BMP one pixel wider than the driver draws: a BMP has no reduced
    // decode, so it is not decoded at all.
    TSceneObjectSpec tooWide = bmp;
    tooWide.ImageBytes = BmpBytes(DrawablePictureSide() + 1, 1, qRgb(0, 255, 0));
    // A JPEG of a few hundred bytes announcing 65,500 x 4,096 pixels: the
    // decoder brings it down to the size it is drawn at (what it holds is
    // filled out grey).
    TSceneObjectSpec announcing = badJpeg;
    announcing.ImageBytes = JpegAnnouncing(65500, 4096);
    // The checks go by position: 0 and 6 must get a texture, and 1 to 5 must fall back to
    // untextured without failing the whole load.
    spec.Objects = {bmp, badBmp, badJpeg, noPicture, rowsMissing, tooWide, announcing};
    ASSERT_TRUE(Load(spec));
    EXPECT_TRUE(player.GetObject(0)->Textured);
    EXPECT_TRUE(player.OwnsTexture(static_cast<GLuint>(player.GetObject(0)->Texture.TextureId)));
    for (int i = 1; i < 6; ++i)
        EXPECT_FALSE(player.GetObject(i)->Textured) << i;
    EXPECT_TRUE(player.GetObject(6)->Textured);
    EXPECT_EQ(player.TextureIds.size(), 2u);
    EXPECT_TRUE(Near(At(0, 0, 0), Green, 8)) << Str(At(0, 0, 0));
}

// A picture of 16384 x 16383 pixels (a few megabytes of two flat colours)
// is decoded reduced to the size it is drawn at: it loads in about a second
// within a few hundred megabytes (decoded whole it took 38 s and 5 GB), and
// its colours still show where they lie.
TEST_F(SceneGLTest, AHugePictureCostsWhatItIsDrawnAt)
{
    TSceneFileSpec spec = CameraSpec();
    // The square reaches from -2 to 2, so the probes at x = -1 and x = 1 fall in the middle of the
    // red left half and the blue right half.
    TSceneObjectSpec huge = Square("huge", 4, {1, 1, 1, 1});
    huge.Record.Textured = 1;
    huge.Record.SourceInScene = 1;
    huge.SourceKind = SourceJpeg;
    huge.ImageBytes = TwoColourJpeg(16384, 16383, Red, Blue);
    spec.Objects = {huge};
    const QString path = MakeTestDir("scenegl") + "/huge.qz3ds";
    // Written apart from the load, without the fixture's Load, so that building and writing the
    // big file stay out of the measurement.
    ASSERT_TRUE(WriteTestFile(path, WriteSceneFile(spec)));

    // The peak has to be reset before the load. Where that is not possible the memory check is
    // skipped and the time check still runs.
    const bool measured = ResetPeakMemory();
    // Processor time, unlike time on the clock, does not grow when other programs keep the machine
    // busy.
    const double cpu = ProcessCpuSeconds();
    ASSERT_TRUE(player.LoadSceneFile(path));
    const double seconds = ProcessCpuSeconds() - cpu;
    // The limits lie well above the reduced decode and below the whole one: 20 s against about 1 s
    // and 38 s, and 1000 MiB against a few hundred megabytes and 5 GB.
    EXPECT_LT(seconds, 20.0);
    if (measured) {
        EXPECT_LT(PeakMemoryMiB(), 1000.0);
    }
    ASSERT_TRUE(player.GetObject(0)->Textured);
    EXPECT_TRUE(Near(At(0, -1, 0), Red, 8)) << Str(At(0, -1, 0));
    EXPECT_TRUE(Near(At(0, 1, 0), Blue, 8)) << Str(At(0, 1, 0));
}

// The pictures of a scene share the engine's texture budget: one picture
// announcing 8192 x 8192 pixels is held at the largest side drawn, nine of
// them smaller, within the budget together.
TEST_F(SceneGLTest, ManyLargePicturesShareTheTextureBudget)
{
    struct Case {
        const char* What;
        int Count;
        int HeldSide;
    };
    // At a side of 4096 one picture has 16.8 million pixels and nine would have 151 million. Held
    // at 2048, the nine come to 37.7 million.
    const Case cases[] = {{"one picture", 1, 4096}, {"nine pictures", 9, 2048}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        TSceneFileSpec spec = CameraSpec();
        TSceneObjectSpec large = Square("large", 2, {1, 1, 1, 1});
        large.Record.Textured = 1;
        large.Record.SourceInScene = 1;
        large.SourceKind = SourceJpeg;
        large.ImageBytes = JpegAnnouncing(8192, 8192);
        spec.Objects.assign(static_cast<size_t>(c.Count), large);
        ASSERT_TRUE(Load(spec));
        for (int i = 0; i < c.Count; ++i) {
            ASSERT_TRUE(player.GetObject(i)->Textured) << i;
            // The size query below works on the bound texture, so each object's own texture is
            // bound first.
            glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(player.GetObject(i)->Texture.TextureId));
            GLint width = 0, height = 0;
            glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
            glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
            EXPECT_EQ(QSize(width, height), QSize(c.HeldSide, c.HeldSide)) << i;
        }
    }
}

TEST_F(SceneGLTest, LayerMinusOneBindsOnlyItsOwnTexturesAndCountsForTheWorkArrays)
{
    // A red texture that belongs to somebody else in the same context.
    GLuint foreign = 0;
    glGenTextures(1, &foreign);
    const std::uint8_t red[4 * 3] = {255, 0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0};
    glBindTexture(GL_TEXTURE_2D, foreign);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, 2, 2, 0, GL_RGB, GL_UNSIGNED_BYTE, red);
    // The default minifying filter expects mipmaps, and a texture without them counts as
    // incomplete and is not sampled. With GL_NEAREST the red would really show if the player bound
    // this texture.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);

    TSceneFileSpec spec = CameraSpec();
    TSceneObjectSpec lead = Square("lead", 2, {0, 1, 0, 1}, -1);
    lead.Record.Textured = 1;
    // The id in the record happens to match a live texture of another owner, which is what the
    // player must not take for its own.
    lead.Record.Texture.TextureId = static_cast<std::int32_t>(foreign);
    lead.SourceKind = SourceBmp;
    lead.ImageBytes = BmpBytes(2, 2, qRgb(0, 0, 255));
    // Its morph has more points than any other object.
    for (int i = 0; i < 2; ++i)
        AddSquare(lead, -0.1f, -0.1f, 0.1f, 0.1f, -1);
    TScenePointKey key;
    key.Header.Duration = 1000;
    // The key holds the same points as the base shape, so the morph runs but nothing moves.
    key.Points = lead.Vertices;
    lead.VertexKeys = {key};
    spec.Objects = {Square("small", 0.2f, {1, 1, 1, 1}, 3), lead};
    ASSERT_TRUE(Load(spec));
    // On layer -1 the picture is not loaded: the id stays as read from the file and the player
    // makes no texture.
    EXPECT_EQ(player.GetObject(1)->Texture.TextureId, static_cast<std::int32_t>(foreign));
    EXPECT_TRUE(player.TextureIds.empty());
    // The lead has one big and two small squares, 6 + 12 = 18 points, against 6 for the other
    // object. The work arrays must be sized for the largest morph, layer -1 included.
    EXPECT_EQ(player.WorkVertices.Count(), 18);
    // The point (0.7, 0.7) lies inside the big square but outside the small ones, which reach 0.1
    // from the centre.
    const Bgr c = At(500, 0.7, 0.7);
    EXPECT_TRUE(Near(c, Green)) << Str(c);  // untextured, not the foreign red
    glDeleteTextures(1, &foreign);
}

TEST_F(SceneGLTest, RestartOnARunningAndAFrozenClock)
{
    TSceneFileSpec spec = CameraSpec();
    TSceneObjectSpec obj = Square("o", 1, {1, 1, 1, 1});
    obj.TransformKeys = {NewTransformKey(1000, true)};
    spec.Objects = {obj};
    spec.CameraKeys = {NewTransformKey(500, false)};
    ASSERT_TRUE(Load(spec));

    clock.Freeze(7000);
    EXPECT_EQ(player.GetRawMs(), 7000u);
    EXPECT_EQ(player.GetSceneMs(), 7000);
    // Puts the track and a group leader into a used state, so the zeros checked after Restart come
    // from Restart.
    player.GetObject(0)->TransformTrack->KeyIndex = 0;
    player.GetObject(0)->TransformTrack->LoopCount = 3;
    player.GroupLeaders[5] = 2;
    player.Restart();
    // A frozen clock keeps its time, so Restart starts the keys at 7000, not at 0.
    EXPECT_EQ(player.GetObject(0)->TransformTrack->KeyStartMs, 7000);
    EXPECT_EQ(player.CameraTrack->KeyStartMs, 7000);
    EXPECT_EQ(player.GetObject(0)->TransformTrack->LoopCount, 0);
    EXPECT_EQ(player.GroupLeaders[5], 0);

    clock.SceneClockFrozen = false;
    player.Restart();
    // A running clock is set back to 0. It goes on ticking between Restart and the checks, so up
    // to 2 ms are allowed.
    EXPECT_LE(std::abs(player.GetObject(0)->TransformTrack->KeyStartMs), 2);
    EXPECT_LE(std::abs(player.GetSceneMs()), 2);
    EXPECT_EQ(player.CameraTrack->KeyIndex, 0);
}

// A running scene plays from the moment its player was made, whatever the
// machine's uptime: also past 2^31 ms (24.9 days) and across the 2^32 wrap.
TEST(SceneGLRunningClock, ScenesPlayWhateverTheUptime)
{
    // The fixture's clock cannot be given a time source of its own, so this test repeats the
    // fixture's setup and then makes a clock and a player for each uptime.
    EglOffscreenTarget target{W, H};
    ASSERT_TRUE(target.IsValid()) << target.ErrorText.toStdString();
    GlCurrentGuard guard{target};
    ASSERT_TRUE(guard);
    target.BindFramebuffer();
    SetupViewport(W, H);
    InitGLState();
    const std::int64_t msNs = 1000000;
    // The start times lie below 2^31 ms, above it, 300 ms before 2^32, which the second added
    // below then crosses, and well beyond 2^32.
    for (const std::int64_t uptimeMs : {std::int64_t(5000), (std::int64_t(1) << 31) + 5000,
                                        (std::int64_t(1) << 32) - 300, (std::int64_t(3) << 31) + 17}) {
        std::int64_t nowNs = uptimeMs * msNs + 123456;
        // The clock reads nowNs by reference, so time stands still until the test moves it.
        TqzPlayClock clock([&nowNs] { return nowNs; });
        TqzGL3DObjectList player{&clock, &target};
        TSceneFileSpec spec = CameraSpec();
        spec.Objects = {Square("o", 2, {1, 1, 1, 1})};
        const QString path = MakeTestDir("scenegl-uptime") + "/s.qz3ds";
        ASSERT_TRUE(WriteTestFile(path, WriteSceneFile(spec)) && player.LoadSceneFile(path));
        player.Playing = true;
        nowNs += 1000 * msNs;
        EXPECT_EQ(player.GetSceneMs(), 1000) << uptimeMs;
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glEnable(GL_BLEND);
        glEnable(GL_LIGHT0);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        player.DrawScene();
        Bitmap frame;
        ASSERT_TRUE(target.ReadFrameBGR(frame));
        // A time taken for one past the end would have stopped playback.
        EXPECT_TRUE(player.Playing) << uptimeMs;
        const Bgr c = PixelAt(frame, PixelX(0), PixelY(0));
        EXPECT_TRUE(c.B > 200 && c.G > 200 && c.R > 200) << uptimeMs << " " << int(c.B);
        // There is no TearDown here, so GL objects are freed before the player goes out of scope.
        player.FreeGL();
    }
}

// --- Rendering ---

TEST_F(SceneGLTest, OneKeyWithoutLoopMovesThenStays)
{
    TSceneFileSpec spec = CameraSpec();
    TSceneObjectSpec obj = Square("o", 0.6f, {1, 1, 1, 1});
    TTransformRecord key = NewTransformKey(1000, true);
    key.Translate[0] = 2;
    obj.TransformKeys = {key};
    spec.Objects = {obj};
    ASSERT_TRUE(Load(spec));
    const Tqz3DObject& o = *player.GetObject(0);
    // Halfway through the key the square is halfway from 0 to 2. At 1000 ms it arrives and then
    // stays.
    EXPECT_TRUE(Near(At(500, 1, 0), White));
    EXPECT_FLOAT_EQ(o.CurrentTransform.Translate[0], 1);
    EXPECT_TRUE(Near(At(1000, 2, 0), White));
    EXPECT_EQ(o.TransformTrack->LoopCount, 1);
    EXPECT_TRUE(Near(At(5000, 2, 0), White));
    // The square now reaches from 1.7 to 2.3, so the origin is black. This is the third frame at
    // or after the end (1000, 5000, 5040), which gives the count of 3 below.
    EXPECT_TRUE(Near(At(5040, 0, 0), Black));
    EXPECT_EQ(o.TransformTrack->LoopCount, 3);  // one more a frame after the end
}

TEST_F(SceneGLTest, LoopingTrackReturnsFromTheLastKeyAndKeysWithoutInterpolationJump)
{
    TSceneFileSpec spec = CameraSpec();
    TSceneObjectSpec obj = Square("o", 0.6f, {1, 1, 1, 1});
    TTransformRecord a = NewTransformKey(1000, true), b = NewTransformKey(1000, true);
    a.Translate[0] = 2;
    b.Translate[0] = 4;
    // The loop goes from the last key straight to the first: 0 to 2 to 4, then back from 4 to 2
    // during the third second. The base position 0 does not come round again, so 2500 ms gives 3.
    obj.TransformKeys = {a, b};
    obj.Record.TransformLoop = 1;
    TSceneObjectSpec jump = Square("j", 0.6f, {1, 0, 0, 1});
    // Without interpolation the object keeps its old position for the whole key and jumps at its
    // end: y is 0 at 500 ms and 2 at 1000 ms.
    TTransformRecord c = NewTransformKey(1000, false);
    c.Translate[1] = 2;
    jump.TransformKeys = {c};
    spec.Objects = {obj, jump};
    ASSERT_TRUE(Load(spec));
    const auto x = [&] { return player.GetObject(0)->CurrentTransform.Translate[0]; };
    const auto y = [&] { return player.GetObject(1)->CurrentTransform.Translate[1]; };
    struct Step {
        std::int32_t ms;
        float x, y;
    };
    // The times have to rise, because each frame continues from the key the last one reached.
    for (const Step s : {Step{0, 0, 0}, Step{500, 1, 0}, Step{1000, 2, 2}, Step{1500, 3, 2}, Step{2000, 4, 2},
                         Step{2500, 3, 2}, Step{3000, 2, 2}}) {
        DrawAt(s.ms);
        EXPECT_FLOAT_EQ(x(), s.x) << s.ms;
        EXPECT_FLOAT_EQ(y(), s.y) << s.ms;
    }
    EXPECT_EQ(player.GetObject(0)->TransformTrack->LoopCount, 1);
}

TEST_F(SceneGLTest, LightPositionIsKeptAtZeroUntilTheKeyEnds)
{
    TSceneFileSpec spec = CameraSpec();
    // The key copies the light base, so the x of the position, which is kept in Emission, is what
    // differs between them.
    TMaterialRecord key = spec.LightBase;
    key.Emission[0] = -5;
    key.Duration = 1000;
    key.Interpolate = 1;
    spec.LightKeys = {key};
    ASSERT_TRUE(Load(spec));
    GLfloat pos[4] = {};
    for (const auto& [ms, expected] : {std::pair{0, 0.0f}, {500, 0.0f}, {999, 0.0f}, {1000, -5.0f}, {1500, -5.0f}}) {
        DrawAt(ms);
        // GL returns the position in eye coordinates, so an unchanged z of 10 also shows that the
        // camera's -10 did not shift the light.
        glGetLightfv(GL_LIGHT0, GL_POSITION, pos);
        EXPECT_FLOAT_EQ(pos[0], expected) << ms;
        EXPECT_FLOAT_EQ(pos[2], 10) << ms;
    }
}

TEST_F(SceneGLTest, FadesInOverASecondAndOutToTheEnd)
{
    TSceneFileSpec spec = CameraSpec();
    spec.Objects = {Square("o", 2, {1, 1, 1, 1})};
    ASSERT_TRUE(Load(spec));
    clock.Freeze(0);
    player.Restart();
    // Brightness follows the time: 250 of 1000 ms gives 255 / 4, about 64. The fade out runs from
    // 3000 to 3500, so 3250 is half, 128. At 3500 the frame is black and the player stops itself.
    player.FadeInEndMs = 1000;
    player.FadeOutStartMs = 3000;
    player.EndMs = 3500;
    player.Playing = true;
    for (const auto& [ms, grey] : {std::pair{250, 64}, {500, 128}, {750, 191}, {2000, 255}, {3250, 128}}) {
        const Bgr c = At(ms, 0, 0);
        EXPECT_TRUE(Near(c, {grey, grey, grey}, 4)) << ms << " " << Str(c);
    }
    EXPECT_TRUE(player.Playing);
    EXPECT_TRUE(Near(At(3500, 0, 0), Black));
    EXPECT_FALSE(player.Playing);
}

TEST_F(SceneGLTest, DepthIsClearedFromDepthClearLayerButNeverBeforeLayerMinusOne)
{
    TSceneFileSpec spec = CameraSpec();
    spec.Header.DepthClearLayer = 0;
    TSceneObjectSpec front = Square("front", 2, {1, 0, 0, 1}, -1);
    front.Record.BaseTransform.Translate[2] = 1;  // nearer than the green square
    TSceneObjectSpec behind = Square("behind", 2, {0, 1, 0, 1}, 0);
    behind.Record.BaseTransform.Translate[0] = 1;
    // The layer -1 object comes second in the list, so the result depends on layers being drawn in
    // order, not on the order of the objects.
    spec.Objects = {behind, front};
    ASSERT_TRUE(Load(spec));

    // A blue wall in the depth buffer before the scene, nearer than layer -1,
    // covering what lies left of x = -0.5 on the scene's plane.
    const auto frame = [&] {
        clock.Freeze(0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glLoadIdentity();
        glColor4f(0, 0, 1, 1);
        glBegin(GL_QUADS);
        // The wall is drawn 5 units from the eye, the scene's plane is 10 away. Its edge at -0.25
        // therefore covers the plane up to -0.25 * 10 / 5 = -0.5. The red square is 9 away and so
        // behind the wall.
        glVertex3f(-10, -10, -5);
        glVertex3f(-0.25f, -10, -5);
        glVertex3f(-0.25f, 10, -5);
        glVertex3f(-10, 10, -5);
        glEnd();
        player.DrawScene();
        Bitmap b;
        EXPECT_TRUE(target.ReadFrameBGR(b));
        return b;
    };
    Bitmap b = frame();
    // Layer -1 stays behind the wall; layer 0 (depth cleared) covers layer -1.
    EXPECT_TRUE(PixelNear(b, PixelX(-0.8), PixelY(0), Blue, 6));
    // Both squares cover x = 0.5. Green lies further away and wins because the depth was cleared
    // before its layer.
    EXPECT_TRUE(PixelNear(b, PixelX(0.5), PixelY(0), Green, 6));
    EXPECT_TRUE(PixelNear(b, PixelX(-0.3), PixelY(0), Red, 6));
    // Layer 0 now no longer clears the depth, so the ordinary depth test decides. The setting is
    // changed on the player directly and needs no reload.
    player.DepthClearLayer = 1;
    b = frame();
    EXPECT_TRUE(PixelNear(b, PixelX(0.5), PixelY(0), Red, 6));  // the nearer red wins now
}

TEST_F(SceneGLTest, EveryLayerFromDepthClearLayerOnStartsOnClearedDepthAndSoDoesWhatFollows)
{
    // Layers 1 and 2 are empty between the two squares; layers 4 to 9 after them.
    TSceneFileSpec spec = CameraSpec();
    spec.Header.DepthClearLayer = 0;
    TSceneObjectSpec nearer = Square("nearer", 2, {1, 0, 0, 1}, 0);
    nearer.Record.BaseTransform.Translate[2] = 1;
    TSceneObjectSpec later = Square("later", 2, {0, 1, 0, 1}, 3);
    later.Record.BaseTransform.Translate[0] = 1;
    spec.Objects = {nearer, later};
    ASSERT_TRUE(Load(spec));
    // Layers run from 0 to 9, so several empty ones lie between and after the squares. Their depth
    // clearing must not be skipped along with the drawing.
    ASSERT_EQ(player.LayerCount, 10);

    const Bitmap scene = DrawAt(0);
    EXPECT_TRUE(PixelNear(scene, PixelX(-0.7), PixelY(0), Red, 6));
    EXPECT_TRUE(PixelNear(scene, PixelX(0.5), PixelY(0), Green, 6));  // layer 3 over the nearer layer 0

    // A blue wall behind both squares, drawn after the scene with the depth
    // test on, shows everywhere: the scene leaves its depth cleared.
    glDisable(GL_LIGHTING);
    // The scene may leave these on, and any of them would change the plain blue of the wall.
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_FOG);
    glEnable(GL_DEPTH_TEST);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glColor4f(0, 0, 1, 1);
    glBegin(GL_QUADS);
    glVertex3f(-20, -20, -15);
    glVertex3f(20, -20, -15);
    glVertex3f(20, 20, -15);
    glVertex3f(-20, 20, -15);
    glEnd();
    Bitmap after;
    ASSERT_TRUE(target.ReadFrameBGR(after));
    // The three points lie on red alone, on both squares and on green alone. The wall is 15 away,
    // behind both, so any depth left over would hide it there.
    for (double x : {-0.7, 0.5, 1.5})
        EXPECT_TRUE(PixelNear(after, PixelX(x), PixelY(0), Blue, 6)) << x;
}

TEST_F(SceneGLTest, GroupMemberFollowsItsLeader)
{
    TSceneFileSpec spec = CameraSpec();
    TSceneObjectSpec first = NewObjectSpec("first");  // index 0 cannot lead
    first.Record.Group = 3;
    first.Record.Layer = -1;
    first.Record.BaseTransform.Translate[0] = -3;
    TSceneObjectSpec leader = NewObjectSpec("leader");
    leader.Record.Layer = -1;
    leader.Record.Group = 3;
    // The leader has no points and draws nothing. It passes its x of 1 to the member, whose own y
    // is 2, so the square appears at (1, 2) and not at (0, 2). Its lower layer has it drawn first.
    leader.Record.BaseTransform.Translate[0] = 1;
    TSceneObjectSpec member = Square("member", 0.4f, {1, 1, 1, 1}, 2);
    member.Record.Group = 3;
    member.Record.BaseTransform.Translate[1] = 2;
    spec.Objects = {first, leader, member};
    ASSERT_TRUE(Load(spec));
    Bitmap b = DrawAt(0);
    EXPECT_TRUE(PixelNear(b, PixelX(1), PixelY(2), White, 6));
    EXPECT_TRUE(PixelNear(b, PixelX(0), PixelY(2), Black, 6));
    // Leaders are stored as object indexes, and Restart writes 0 into them, so an index of 0
    // cannot be told apart from no leader.
    EXPECT_EQ(player.GroupLeaders[3], 1);
}

TEST_F(SceneGLTest, EchoDrawsCopiesAtAFifthOfTheAlpha)
{
    TSceneFileSpec spec = CameraSpec();
    TSceneObjectSpec obj = Square("echo", 0.5f, {1, 1, 1, 1});
    obj.Record.BaseTransform.Translate[0] = -1;
    obj.Record.BaseTransform.EchoCount[0] = 4;
    obj.Record.BaseTransform.EchoTotal[0][0] = 4 * 0.8f;  // copies 0.8 apart
    // Back and forward are shares of the count of 4: a half gives two copies on one side and 1
    // gives four on the other, so k runs from -2 to 4. Squares of 0.5 at steps of 0.8 do not
    // touch, so each shows its own 255 / 5 = 51.
    obj.Record.BaseTransform.EchoBack[0] = 0.5f;
    obj.Record.BaseTransform.EchoForward[0] = 1;
    spec.Objects = {obj};
    ASSERT_TRUE(Load(spec));
    const Bitmap b = DrawAt(0);
    EXPECT_TRUE(PixelNear(b, PixelX(-1), PixelY(0), White, 4));
    for (int k : {-2, -1, 1, 2, 3, 4})
        EXPECT_TRUE(PixelNear(b, PixelX(-1 + 0.8 * k), PixelY(0), {51, 51, 51}, 4)) << k;
    // One step beyond either end must be empty; both places are still inside the frame.
    for (int k : {-3, 5})
        EXPECT_TRUE(PixelNear(b, PixelX(-1 + 0.8 * k), PixelY(0), Black, 4)) << k;
}

TEST_F(SceneGLTest, AnaglyphMasksAndTheYellowBlueShift)
{
    TSceneFileSpec spec = CameraSpec();
    TSceneObjectSpec obj = Square("o", 0.8f, {1, 1, 1, 1});
    obj.Record.BaseTransform.EyeOffset = 1.5f;
    spec.Objects = {obj};
    ASSERT_TRUE(Load(spec));
    struct Case {
        // A pointer to the player's flag lets one loop switch each stereo mode on and off again,
        // with a single mode active at a time. The colours are in BGR order.
        bool TqzGL3DObjectList::*flag;
        Bgr atZero, shifted;
        double shift;
    };
    const Case cases[] = {
        {&TqzGL3DObjectList::StereoRedCyan, {255, 255, 0}, {0, 0, 255}, 1.5},
        {&TqzGL3DObjectList::StereoMagentaGreen, {255, 0, 255}, {0, 255, 0}, 1.5},
        {&TqzGL3DObjectList::StereoYellowBlue, {0, 255, 255}, {255, 0, 0}, -1.5},
    };
    for (const Case& c : cases) {
        player.*c.flag = true;
        const Bitmap b = DrawAt(0);
        EXPECT_TRUE(PixelNear(b, PixelX(0), PixelY(0), c.atZero, 6));
        // The shift of 1.5 is wider than the square's 0.8, so the two eyes' images lie apart and
        // each shows its own channels. Yellow and blue shift the other way.
        EXPECT_TRUE(PixelNear(b, PixelX(c.shift), PixelY(0), c.shifted, 6));
        EXPECT_TRUE(PixelNear(b, PixelX(-c.shift), PixelY(0), Black, 6));
        GLboolean mask[4] = {};
        // The colour mask must be fully open again, as glClear obeys it too and would leave
        // channels of the last frame standing.
        glGetBooleanv(GL_COLOR_WRITEMASK, mask);
        EXPECT_TRUE(mask[0] && mask[1] && mask[2] && mask[3]);
        player.*c.flag = false;
    }
}

TEST_F(SceneGLTest, MorphTracksWithFewerNormalKeysAndUnknownDrawStyles)
{
    TSceneFileSpec spec = CameraSpec();
    TSceneObjectSpec obj = Square("m", 1, {1, 1, 1, 1});
    obj.Record.Lit = 1;
    obj.Record.DrawStyle = 7;  // no such style: drawn as triangles
    obj.Record.VertexLoop = 1;
    TScenePointKey k;
    k.Header.Duration = 1000;
    k.Header.Interpolate = 1;
    k.Points = obj.Vertices;
    for (auto& p : k.Points)
        p[0] += 2;
    // All three keys hold the square moved by 2. After the first second it therefore stays at x =
    // 2 even when the loop returns to the first key, and that is where the probe at 4000 ms looks.
    obj.VertexKeys = {k, k, k};
    obj.NormalKeys = {obj.Normals};  // one normal key for three vertex keys
    spec.Objects = {obj};
    spec.LightBase.Emission[2] = 10;
    ASSERT_TRUE(Load(spec));
    // Steps across every key change and the loop's return, so the vertex track uses key indexes
    // for which there is no normal key.
    for (std::int32_t ms : {0, 500, 1000, 1500, 2000, 2500, 3000, 3500})
        DrawAt(ms);
    const Bgr c = At(4000, 2, 0);
    // Lighting decides the exact shade, so a lower limit is checked instead of a colour.
    EXPECT_GT(c.R, 100) << Str(c);  // lit and filled
    EXPECT_EQ(player.WorkVertices.Count(), 6);
}

TEST_F(SceneGLTest, TextGlyphListsAreKeptCutAndDeletedExactly)
{
    TSceneFileSpec spec = CameraSpec();
    TSceneObjectSpec text = NewObjectSpec("t");
    text.Record.IsText = 1;
    text.Record.CullFace = 0;
    SetField(text.Record.Text, sizeof text.Record.Text, "HI");
    text.Record.TextLength = 2;
    text.Record.Extrusion = 0.2f;
    SetField(text.Record.FontName, sizeof text.Record.FontName, "DejaVu Sans");
    spec.Objects = {text};
    ASSERT_TRUE(Load(spec));
    Tqz3DObject& obj = *player.GetObject(0);
    const Bitmap b = DrawAt(0);
    ASSERT_EQ(obj.GlyphCount, 2);
    EXPECT_GT(obj.TextWidth, 1.0f);
    // The text is centred on the origin, so its left edge is at -TextWidth / 2, and 0.12 further
    // in lies the upright stroke of the H.
    EXPECT_TRUE(PixelNear(b, PixelX(-obj.TextWidth / 2 + 0.12), PixelY(0), White, 10));
    const GLuint oldBase = obj.GlyphListBase;
    // A list of somebody else's right after the glyphs must survive the rebuild.
    const GLuint neighbour = glGenLists(1);
    glNewList(neighbour, GL_COMPILE);
    glEndList();

    // SetText just marks the glyphs as out of date; the lists are rebuilt by the next frame. The
    // 300 characters are cut to MaxTextGlyphs.
    obj.SetText(QString(300, 'i'));
    DrawAt(0);
    EXPECT_EQ(obj.GlyphCount, MaxTextGlyphs);
    // Two glyphs had two lists, and both must be gone, while the list made after them stays.
    EXPECT_FALSE(glIsList(oldBase));
    EXPECT_FALSE(glIsList(oldBase + 1));
    EXPECT_TRUE(glIsList(neighbour));
    EXPECT_TRUE(glIsList(obj.GlyphListBase + MaxTextGlyphs - 1));

    obj.SetText(QStringLiteral("  \t"));
    const GLuint base = obj.GlyphListBase;
    DrawAt(0);  // blank: draws nothing, the old lists are left for FreeGL
    EXPECT_TRUE(glIsList(base));
    // This destroys the objects, so obj must not be used from here on; the list number was copied
    // beforehand.
    player.FreeGL();
    EXPECT_FALSE(glIsList(base));
    EXPECT_TRUE(glIsList(neighbour));
    glDeleteLists(neighbour, 1);
}
