// Embellishments on the engine: graphics by kind and key, frame layout,
// show, move, hide and removal, the texture cache's counts, pictures larger
// than a texture, bad input refused, and videos playing on their texture.
#include "tests/gl/EngineTestSupport.h"

#include "gl/VideoSprinkles.h"
#include "media/QzvVideo.h"
#include "media/VideoReader.h"
#include "platform/Folders.h"
#include "tests/TestSupport.h"

#include <QFileInfo>
#include <QStandardPaths>

#include <functional>

namespace {

// A raw picture of w x h at bpp bytes, rows bottom first; color(x, y) gives
// each pixel, y counted from the top.
QString WriteRawPicture(const QString& path, int w, int h, int bpp, const std::function<Bgr(int, int)>& color)
{
    QByteArray bytes(static_cast<qsizetype>(w) * h * bpp, '\0');
    for (int row = 0; row < h; ++row) {
        const int y = h - 1 - row;
        for (int x = 0; x < w; ++x) {
            const Bgr c = color(x, y);
            char* p = bytes.data() + (static_cast<qsizetype>(row) * w + x) * bpp;
            p[0] = static_cast<char>(c.B);
            p[1] = static_cast<char>(c.G);
            p[2] = static_cast<char>(c.R);
            if (bpp == 4)
                p[3] = char(255);
        }
    }
    EXPECT_TRUE(WriteTestFile(path, bytes));
    return path;
}

QString WriteSolidRaw(const QString& path, int w, int h, Bgr c)
{
    return WriteRawPicture(path, w, h, 3, [c](int, int) { return c; });
}

// The arguments of one CreateSprinkle call; the defaults make a still
// 64 x 64 plane in sub-layer 0.
struct SprinkleArgs {
    QString File;
    int Key = 1;
    int Count = 1;
    int TexW = 64, TexH = 64;
    int SheetW = 64, SheetH = 64;
    int FrameW = 64, FrameH = 64;
    int FrameCount = 1;
    int Bpp = 3;
    int Kind = 0;
    int SpinX = 0, SpinY = 0, SpinZ = 0;
    int SubLayer = 0;
    std::vector<std::uint16_t> Delays{0};
    bool HasVideo = false;
    QString Video;
};

class SprinklesTest : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        folder = IncludeTrailingSlash(MakeTestDir(QStringLiteral("sprinkles")));
        green = WriteSolidRaw(folder + QStringLiteral("~qztmp1.texdat"), 64, 64, Green);
    }

    bool Create(const SprinkleArgs& a)
    {
        return engine.CreateSprinkle(a.File.isEmpty() ? green : a.File, a.Key, a.Count, a.TexW, a.TexH, a.SheetW,
                                     a.SheetH, a.FrameW, a.FrameH, a.FrameCount, a.Bpp, a.Kind, GL_SRC_ALPHA,
                                     GL_ONE_MINUS_SRC_ALPHA, false, a.SpinX, a.SpinY, a.SpinZ, a.SubLayer, a.Delays,
                                     nullptr, a.HasVideo, a.Video, 255);
    }

    // Shows the key at once with its top-left corner at (x, y).
    void ShowAt(int key, int x, int y, int flags = 0, int duration = 0)
    {
        engine.StartSprinkleShow(key, 0, 0, x, y, flags, duration, false, false, false, false, false, 0, 0, 0, 0, 0,
                                 0, 0);
    }

    Tqz3DRect* PlaneOf(int key)
    {
        for (Tqz3DRect* p : engine.SprinklePlanes) {
            if (p && p->Key == key)
                return p;
        }
        return nullptr;
    }

    int CountOf(const auto& list)
    {
        int n = 0;
        for (auto* g : list)
            n += g != nullptr;
        return n;
    }

    // The cache entry holding texId, or nullptr.
    const TTextureItemInfo* EntryOf(GLuint texId)
    {
        TqzTextureCache* cache = engine.TextureCache();
        if (!cache)
            return nullptr;
        for (int i = 0; i < cache->TexCacheCount; ++i) {
            if (cache->TexCache[static_cast<std::size_t>(i)].TexId == texId)
                return &cache->TexCache[static_cast<std::size_t>(i)];
        }
        return nullptr;
    }

    bool IsTexture(GLuint id)
    {
        GlCurrentGuard guard(target);
        return id != 0 && glIsTexture(id);
    }

    // The texture's size and its level-0 pixels as BGR.
    std::vector<std::uint8_t> TexturePixels(GLuint id, int& w, int& h)
    {
        GlCurrentGuard guard(target);
        glBindTexture(GL_TEXTURE_2D, id);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &h);
        std::vector<std::uint8_t> texels(static_cast<std::size_t>(w) * h * 3);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glGetTexImage(GL_TEXTURE_2D, 0, GL_BGR, GL_UNSIGNED_BYTE, texels.data());
        return texels;
    }

    QString folder;
    QString green;
};

} // namespace

// The sheet is cut row by row from the top; frames beyond the grid stay at the
// corner; each rectangle leaves one pixel out and counts rows from the bottom.
TEST(SprinkleArithmetic, FramesOfASheet)
{
    const auto eight = SprinkleFrameOffsets(256, 128, 64, 64, 8);
    ASSERT_EQ(eight.size(), 8u);
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(eight[i].X, (i % 4) * 64) << i;
        EXPECT_EQ(eight[i].Y, (i / 4) * 64) << i;
    }
    const TTexRect r = SprinkleFrameRect(eight[5].X, eight[5].Y, 64, 64, 256, 256);
    EXPECT_FLOAT_EQ(r.Left, 65.0f / 256);
    EXPECT_FLOAT_EQ(r.Top, 1 - 65.0f / 256);
    EXPECT_FLOAT_EQ(r.Right, 127.0f / 256);
    EXPECT_FLOAT_EQ(r.Bottom, 1 - 127.0f / 256);

    const auto ten = SprinkleFrameOffsets(128, 128, 64, 64, 10);
    ASSERT_EQ(ten.size(), 10u);
    EXPECT_EQ(ten[3].X, 64);
    EXPECT_EQ(ten[3].Y, 64);
    for (int i = 4; i < 10; ++i)
        EXPECT_TRUE(ten[i].X == 0 && ten[i].Y == 0) << i;

    int w = 0, h = 0;
    SprinkleCoverSize(100, 50, 160, 120, w, h);  // the height decides
    EXPECT_EQ(w, 240);
    EXPECT_EQ(h, 120);
    SprinkleCoverSize(50, 100, 160, 120, w, h);
    EXPECT_EQ(w, 160);
    EXPECT_EQ(h, 320);
}

TEST_F(SprinklesTest, EachKindMakesItsGraphic)
{
    struct Case {
        int kind;
        int planes, boxes, spheres;
        bool spins;
    };
    const Case cases[] = {{0, 1, 0, 0, false}, {1, 1, 0, 0, true},  {2, 0, 1, 0, false}, {3, 0, 1, 0, true},
                          {4, 0, 0, 1, false}, {5, 0, 0, 1, true}, {7, 1, 0, 0, false}};
    int key = 10;
    for (const Case& c : cases) {
        SprinkleArgs a;
        a.Key = key;
        a.Kind = c.kind;
        a.SpinX = 10;
        a.SpinY = 20;
        a.SpinZ = 30;
        a.SubLayer = 4;
        const int planes = CountOf(engine.SprinklePlanes), boxes = CountOf(engine.SprinkleBoxes),
                  spheres = CountOf(engine.SprinkleSpheres);
        ASSERT_TRUE(Create(a)) << engine.ErrorText.toStdString();
        EXPECT_EQ(CountOf(engine.SprinklePlanes) - planes, c.planes) << c.kind;
        EXPECT_EQ(CountOf(engine.SprinkleBoxes) - boxes, c.boxes) << c.kind;
        EXPECT_EQ(CountOf(engine.SprinkleSpheres) - spheres, c.spheres) << c.kind;
        EXPECT_FALSE(engine.IsSprinkleKeyFree(key));
        for (Tkd3DGraphic* g : engine.MiddleLayer->Graphics()) {
            if (g->Key != key)
                continue;
            EXPECT_FALSE(g->Visible);
            EXPECT_EQ(g->Layer, 4);
            EXPECT_TRUE(g->OnShowed && g->OnShowing) << c.kind;
            EXPECT_EQ(g->ShowFlags, c.spins ? 8 : 0) << c.kind;
            if (c.spins) {
                EXPECT_FLOAT_EQ(g->Spin.Z, 30) << c.kind;
            }
        }
        ++key;
    }
    // A scene file makes no plane, box or sphere, whatever the kind.
    SprinkleArgs scene;
    scene.File = folder + QStringLiteral("opening.QZ3DS");
    scene.Key = 99;
    scene.Kind = 2;
    EXPECT_TRUE(Create(scene));
    EXPECT_TRUE(engine.IsSprinkleKeyFree(99));
}

TEST_F(SprinklesTest, FramesAndSizesOfTheGraphics)
{
    SprinkleArgs a;
    a.Key = 2;
    a.TexW = 256;
    a.TexH = 256;
    a.SheetW = 256;
    a.SheetH = 128;
    a.FrameCount = 8;
    a.Delays.assign(8, 40);
    a.File = WriteSolidRaw(folder + QStringLiteral("sheet.texdat"), 256, 256, Green);
    ASSERT_TRUE(Create(a)) << engine.ErrorText.toStdString();
    Tqz3DRect* plane = PlaneOf(2);
    ASSERT_TRUE(plane);
    ASSERT_EQ(plane->FrameCount(), 8);
    EXPECT_EQ(plane->FrameRects[5], (TTexRect{65.0f / 256, 1 - 65.0f / 256, 127.0f / 256, 1 - 127.0f / 256}));
    EXPECT_EQ(plane->FrameDelays[7], 40);
    // 64 pixels of a 120-pixel output in a layer 20 units high.
    EXPECT_NEAR(plane->GetWidth(), 64 * 20.0 / 120, 1e-4);

    // A box gets the rectangle on every face.
    a.Key = 3;
    a.Kind = 2;
    ASSERT_TRUE(Create(a));
    ASSERT_EQ(CountOf(engine.SprinkleBoxes), 1);
    Tqz3DBox* box = engine.SprinkleBoxes[0];
    for (const auto& face : box->FaceFrameRects)
        EXPECT_EQ(face[5], plane->FrameRects[5]);
    EXPECT_NEAR(box->GetDepth(), 64 * 20.0 / 120, 1e-4);

    // A sphere of 4 x 2 units takes the smaller side, SetSprinkleSize the larger.
    SprinkleArgs s;
    s.Key = 4;
    s.Kind = 4;
    s.FrameW = 24;  // 24 and 12 pixels are 4 and 2 units
    s.FrameH = 12;
    ASSERT_TRUE(Create(s));
    Tqz3DSphere* sphere = engine.SprinkleSpheres[0];
    EXPECT_FLOAT_EQ(sphere->Radius(), 1);
    engine.SetSprinkleSize(4, 24, 12);
    EXPECT_FLOAT_EQ(sphere->Radius(), 2);
    EXPECT_NEAR(sphere->GetWidth(), 4, 1e-4);
}

TEST_F(SprinklesTest, ShowStartsFromTheGivenPose)
{
    ASSERT_TRUE(Create({}));
    Tqz3DRect* p = PlaneOf(1);
    ASSERT_TRUE(p);
    const float halfW = p->GetWidth() / 2, halfH = p->GetHeight() / 2;

    // Flags 0: at the target at once, opaque, no motion.
    ShowAt(1, 48, 28);
    EXPECT_EQ(p->Phase, 0);
    EXPECT_TRUE(p->Visible);
    EXPECT_FALSE(p->DepthTest);
    EXPECT_FLOAT_EQ(p->GetAlpha(), 1);
    float x = 0, y = 0;
    engine.PixelToMiddle(48, 28, x, y);
    EXPECT_FLOAT_EQ(p->X, x + halfW);
    EXPECT_FLOAT_EQ(p->Y, -(y + halfH));

    struct Case {
        bool flipX, flipY, fromFar, fromNear;
        int startRotY;
        TVec3 rotFrom;
        float fromZ;
    };
    const Case cases[] = {
        {false, true, false, false, 45, {0, 45, 0}, 0},   // the start angle wins over the flip
        {true, false, false, false, 0, {-150, 0, 0}, 0},  // flipped: final angle - 180
        {false, false, true, true, 0, {0, 0, 0}, -30},    // far wins over near
        {false, false, false, true, 0, {0, 0, 0}, 20},
    };
    for (const Case& c : cases) {
        p->PosFrom = {};
        engine.StartSprinkleShow(1, 0, 0, 48, 28, 8 | 16, 500, c.flipX, c.flipY, false, c.fromFar, c.fromNear, 30, 0,
                                 0, 0, c.startRotY, 0, 2);
        EXPECT_EQ(p->Phase, 1);
        EXPECT_EQ(p->AppearFlags, 24);
        EXPECT_EQ(p->Layer, 2);
        EXPECT_FLOAT_EQ(p->RotFrom.X, c.rotFrom.X);
        EXPECT_FLOAT_EQ(p->RotFrom.Y, c.rotFrom.Y);
        EXPECT_FLOAT_EQ(p->PosFrom.Z, c.fromZ);
        EXPECT_FLOAT_EQ(p->RotTo.X, 30);
    }

    // Only the graphics of key 3 move back.
    SprinkleArgs other;
    other.Key = 3;
    ASSERT_TRUE(Create(other));
    engine.SetSprinkleZ(3.0f, -0.02f);
    EXPECT_FLOAT_EQ(PlaneOf(3)->Z, -0.02f);
    EXPECT_FLOAT_EQ(p->Z, 0);
}

TEST_F(SprinklesTest, KeyPathsAreBounded)
{
    ASSERT_TRUE(Create({}));
    engine.SetSprinkleBaseSize(1, 64, 64);
    TSprinkleKeyPoint point;
    point.Duration = 500;
    point.Alpha = 50;
    point.ScaleX = 2;
    point.ScaleY = 1;
    point.PosX = 80;
    point.PosY = 60;
    point.Tween = 0x101;  // only the low byte counts
    EXPECT_TRUE(engine.SetSprinkleKeyPoint(1, 29, point));
    const TKeyPoint& k = PlaneOf(1)->KeyPoints[29];
    EXPECT_FLOAT_EQ(k.Alpha, 0.5f);
    EXPECT_EQ(k.Tween, 1);
    float x = 0, y = 0;
    engine.PixelToMiddle(80, 60, x, y);
    EXPECT_NEAR(k.PosX, 64 * 20.0f / 120 + x, 1e-4);
    EXPECT_NEAR(k.PosY, -(64 * 20.0f / 120 / 2 + y), 1e-4);

    for (int index : {-1, 30, 1000000})
        EXPECT_FALSE(engine.SetSprinkleKeyPoint(1, index, point)) << index;
    EXPECT_TRUE(engine.SetSprinklePathCount(1, 30));
    for (int count : {-1, 31})
        EXPECT_FALSE(engine.SetSprinklePathCount(1, count)) << count;
    EXPECT_EQ(PlaneOf(1)->KeyPointCount, 30);
}

TEST_F(SprinklesTest, BadInputIsRefused)
{
    const QString shortFile = WriteSolidRaw(folder + QStringLiteral("small.texdat"), 4, 4, Red);
    struct Case {
        const char* name;
        std::function<void(SprinkleArgs&)> change;
    };
    const Case cases[] = {
        {"plane frame width 0", [](SprinkleArgs& a) { a.FrameW = 0; }},
        {"box frame height 0", [](SprinkleArgs& a) { a.Kind = 2; a.FrameH = 0; }},
        {"sphere frame width 0", [](SprinkleArgs& a) { a.Kind = 4; a.FrameW = 0; }},
        {"no frames", [](SprinkleArgs& a) { a.FrameCount = 0; }},
        {"too few delays", [](SprinkleArgs& a) { a.FrameCount = 3; a.Delays = {10, 10}; }},
        {"no count", [](SprinkleArgs& a) { a.Count = 0; }},
        {"huge count", [](SprinkleArgs& a) { a.Count = 1 << 30; }},
        {"no width", [](SprinkleArgs& a) { a.TexW = 0; }},
        {"huge picture", [&](SprinkleArgs& a) { a.File = shortFile; a.TexW = 1 << 20; a.TexH = 1 << 20; }},
        {"two bytes a pixel", [](SprinkleArgs& a) { a.Bpp = 2; }},
    };
    for (const Case& c : cases) {
        SprinkleArgs a;
        c.change(a);
        EXPECT_FALSE(Create(a)) << c.name;
        EXPECT_FALSE(engine.ErrorText.isEmpty()) << c.name;
        EXPECT_TRUE(engine.IsSprinkleKeyFree(1)) << c.name;
        EXPECT_TRUE(engine.SprinklePlanes.empty() && engine.SprinkleBoxes.empty() && engine.SprinkleSpheres.empty())
            << c.name;
        EXPECT_TRUE(!engine.TextureCache() || engine.TextureCache()->TexCacheCount == 0) << c.name;
    }
    // Unbound, nothing is made.
    engine.FreeRender();
    EXPECT_FALSE(Create({}));
}

// A missing or short raw file still gives a texture: zeros where its bytes are
// missing.
TEST_F(SprinklesTest, MissingOrShortPictureGivesZeros)
{
    SprinkleArgs missing;
    missing.File = folder + QStringLiteral("missing.texdat");
    ASSERT_TRUE(Create(missing)) << engine.ErrorText.toStdString();
    int w = 0, h = 0;
    std::vector<std::uint8_t> texels = TexturePixels(PlaneOf(1)->TextureId, w, h);
    ASSERT_EQ(w, 64);
    EXPECT_TRUE(std::all_of(texels.begin(), texels.end(), [](std::uint8_t b) { return b == 0; }));

    // Half a picture: the bottom 32 rows come from the file, the top 32 are 0.
    QByteArray half(64 * 32 * 3, char(200));
    const QString shortFile = folder + QStringLiteral("half.texdat");
    ASSERT_TRUE(WriteTestFile(shortFile, half));
    SprinkleArgs a;
    a.Key = 2;
    a.File = shortFile;
    ASSERT_TRUE(Create(a));
    texels = TexturePixels(PlaneOf(2)->TextureId, w, h);
    EXPECT_EQ(texels[0], 200);
    EXPECT_EQ(texels[(31 * 64 + 63) * 3], 200);
    EXPECT_EQ(texels[(32 * 64) * 3], 0);
    EXPECT_EQ(texels.back(), 0);
}

// A picture wider than the texture limit is read at its own row length and
// scaled: its left half stays red and its right half blue.
TEST_F(SprinklesTest, LargePictureIsScaledToTheLimit)
{
    engine.MaxTexSize = 64;
    SprinkleArgs a;
    a.File = WriteRawPicture(folder + QStringLiteral("wide.texdat"), 128, 64, 3,
                             [](int x, int) { return x < 64 ? Red : Blue; });
    a.TexW = a.SheetW = a.FrameW = 128;
    ASSERT_TRUE(Create(a)) << engine.ErrorText.toStdString();
    Tqz3DRect* p = PlaneOf(1);
    int w = 0, h = 0;
    const std::vector<std::uint8_t> texels = TexturePixels(p->TextureId, w, h);
    EXPECT_EQ(w, 64);
    EXPECT_EQ(h, 64);
    for (int row : {0, 1, 31, 63}) {
        EXPECT_EQ(texels[(row * 64 + 10) * 3 + 2], 255) << row;  // red
        EXPECT_EQ(texels[(row * 64 + 54) * 3 + 0], 255) << row;  // blue
    }
    // Shown within the limit: 64 x 64 pixels, red left, blue right.
    ShowAt(1, 48, 28);
    const Bitmap frame = RenderAt(1000);
    EXPECT_TRUE(PixelNear(frame, 60, 60, Red, 8));
    EXPECT_TRUE(PixelNear(frame, 100, 60, Blue, 8));
    EXPECT_TRUE(PixelNear(frame, 20, 60, Black, 8));
}

// A plane appears at its place, moves along its appear motion, hides and is
// removed by its key; a frame animation steps on the frozen clock; boxes and
// spheres show their picture.
TEST_F(SprinklesTest, PictureAppearsMovesHidesAndIsRemoved)
{
    ASSERT_TRUE(Create({}));
    EXPECT_TRUE(PixelNear(RenderAt(1000), 80, 60, Black, 8));  // made hidden
    ShowAt(1, 48, 28);
    Bitmap frame = RenderAt(1000);
    EXPECT_TRUE(PixelNear(frame, 80, 60, Green, 8));
    EXPECT_TRUE(PixelNear(frame, 40, 60, Black, 8));

    // Moves from the left edge to the right over a second.
    engine.StartSprinkleShow(1, 0, 28, 96, 28, 16, 1000, false, false, false, false, false, 0, 0, 0, 0, 0, 0, 0);
    frame = RenderAt(1000);
    EXPECT_TRUE(PixelNear(frame, 30, 60, Green, 8));
    EXPECT_TRUE(PixelNear(frame, 130, 60, Black, 8));
    frame = RenderAt(2100);
    EXPECT_TRUE(PixelNear(frame, 30, 60, Black, 8));
    EXPECT_TRUE(PixelNear(frame, 130, 60, Green, 8));
    EXPECT_EQ(PlaneOf(1)->Phase, 2);

    // Still visible: removal without force leaves it.
    engine.RemoveSprinkle(1, false);
    EXPECT_FALSE(engine.IsSprinkleKeyFree(1));

    // Fades out over half a second from the next frame on.
    engine.StartSprinkleHide(1, 0, 0, 96, 28, 1, 500, false, false, false, false, false, 0, 0, 0);
    RenderAt(2100);
    EXPECT_EQ(PlaneOf(1)->Phase, 3);
    frame = RenderAt(2700);
    EXPECT_FALSE(PlaneOf(1)->Visible);
    EXPECT_TRUE(PixelNear(frame, 130, 60, Black, 8));
    const GLuint tex = PlaneOf(1)->TextureId;
    engine.RemoveSprinkle(1, false);
    EXPECT_TRUE(engine.IsSprinkleKeyFree(1));
    ASSERT_EQ(engine.SprinklePlanes.size(), 1u);
    EXPECT_EQ(engine.SprinklePlanes[0], nullptr);
    // Nobody uses the picture; it waits for the next photo a second later.
    ASSERT_TRUE(EntryOf(tex));
    EXPECT_EQ(EntryOf(tex)->RefCount, 0);
    clock.Freeze(3800);
    ShowRed(0, 0);
    EXPECT_FALSE(EntryOf(tex));
    EXPECT_FALSE(IsTexture(tex));
}

TEST_F(SprinklesTest, FrameAnimationBoxAndSphereShow)
{
    SprinkleArgs anim;
    anim.File = WriteRawPicture(folder + QStringLiteral("two.texdat"), 128, 64, 3,
                                [](int x, int) { return x < 64 ? Red : Blue; });
    anim.TexW = anim.SheetW = 128;
    anim.FrameCount = 2;
    anim.Delays = {100, 100};
    ASSERT_TRUE(Create(anim));
    ShowAt(1, 8, 28);
    SprinkleArgs box;
    box.Key = 2;
    box.Kind = 2;
    box.FrameW = box.FrameH = 32;
    ASSERT_TRUE(Create(box));
    ShowAt(2, 80, 4);
    SprinkleArgs sphere;
    sphere.Key = 3;
    sphere.Kind = 4;
    sphere.FrameW = sphere.FrameH = 32;
    ASSERT_TRUE(Create(sphere));
    ShowAt(3, 80, 80);

    Bitmap frame = RenderAt(1000);
    EXPECT_TRUE(PixelNear(frame, 40, 60, Red, 8));
    EXPECT_TRUE(PixelNear(frame, 96, 20, Green, 24));
    EXPECT_TRUE(PixelNear(frame, 96, 96, Green, 24));
    frame = RenderAt(1150);
    EXPECT_TRUE(PixelNear(frame, 40, 60, Blue, 8));
    frame = RenderAt(1300);
    EXPECT_TRUE(PixelNear(frame, 40, 60, Red, 8));

    // Hidden at once and removed by key, each kind.
    for (int key : {1, 2, 3}) {
        engine.HideSprinkleNow(key);
        engine.RemoveSprinkle(key, false);
        EXPECT_TRUE(engine.IsSprinkleKeyFree(key)) << key;
    }
    frame = RenderAt(1400);
    for (auto [x, y] : {std::pair{40, 60}, {96, 20}, {96, 96}})
        EXPECT_TRUE(PixelNear(frame, x, y, Black, 8)) << x << "," << y;
}

// Sprinkles of one file share one texture with a count of users; a key made
// again gives up its old picture; a texture deleted behind the cache's back
// is made again from the file on the next frame.
TEST_F(SprinklesTest, PicturesAreSharedCountedAndRestored)
{
    SprinkleArgs a;
    ASSERT_TRUE(Create(a));
    a.Key = 2;
    ASSERT_TRUE(Create(a));
    const GLuint tex = PlaneOf(1)->TextureId;
    EXPECT_EQ(PlaneOf(2)->TextureId, tex);
    ASSERT_TRUE(EntryOf(tex));
    EXPECT_EQ(EntryOf(tex)->RefCount, 2);

    // Key 2 made again from another file: the old picture loses its user.
    a.File = WriteSolidRaw(folder + QStringLiteral("red.texdat"), 64, 64, Red);
    ASSERT_TRUE(Create(a));
    EXPECT_EQ(CountOf(engine.SprinklePlanes), 3);
    EXPECT_EQ(EntryOf(tex)->RefCount, 1);
    const GLuint red = PlaneOf(2)->TextureId;
    EXPECT_NE(red, tex);
    EXPECT_EQ(EntryOf(red)->RefCount, 2);  // both planes of key 2
    engine.HideSprinkleNow(2);
    engine.RemoveSprinkle(2, false);
    EXPECT_EQ(EntryOf(red)->RefCount, 0);

    // The picture of key 1 is deleted behind the cache's back.
    ShowAt(1, 48, 28);
    engine.SetSprinklePhase(1, 2);
    {
        GlCurrentGuard guard(target);
        GLuint id = tex;
        glDeleteTextures(1, &id);
    }
    RenderAt(1000);
    const GLuint again = PlaneOf(1)->TextureId;
    EXPECT_NE(again, tex);
    EXPECT_TRUE(IsTexture(again));
    EXPECT_TRUE(PixelNear(RenderAt(1040), 80, 60, Green, 8));
    ASSERT_TRUE(EntryOf(again));
    EXPECT_EQ(EntryOf(again)->RefCount, 1);
    EXPECT_EQ(EntryOf(tex)->RefCount, 0);
}

// The frame that finds a picture gone already shows it again, on every
// graphic that shared it, and the graphics drawn after it keep their own.
TEST_F(SprinklesTest, RestoredPictureShowsInItsFirstFrame)
{
    const QString red = WriteSolidRaw(folder + QStringLiteral("red.texdat"), 64, 64, Red);
    struct Placed {
        int key;
        QString file;
        int x, y;
        Bgr color;
    };
    const Placed placed[] = {{5, red, 0, 0, Red}, {1, green, 48, 0, Green}, {6, red, 96, 0, Red}, {4, green, 0, 56, Green}};
    for (const Placed& p : placed) {
        SprinkleArgs a;
        a.Key = p.key;
        a.File = p.file;
        ASSERT_TRUE(Create(a));
        engine.SetSprinkleSize(p.key, 40, 40);
        ShowAt(p.key, p.x, p.y);
        engine.SetSprinklePhase(p.key, 2);
    }
    RenderAt(1000);
    {
        GlCurrentGuard guard(target);
        GLuint id = PlaneOf(1)->TextureId;
        glDeleteTextures(1, &id);
    }
    const Bitmap frame = RenderAt(1040);
    for (const Placed& p : placed)
        EXPECT_TRUE(PixelNear(frame, p.x + 20, p.y + 20, p.color, 8)) << p.key;
    EXPECT_EQ(PlaneOf(4)->TextureId, PlaneOf(1)->TextureId);
}

// Past a thousand planes, the embellishments of the first 101 entries go
// whole, with their video and their use of the picture, and the new plane
// takes the first freed slot.
TEST_F(SprinklesTest, FullPlaneListIsPurgedThroughRemoval)
{
    const QString video = folder + QStringLiteral("clip.qzv");
    {
        TqzZipVideo writer;
        ASSERT_TRUE(writer.CreateVideo(video, 64, 64, 10, false));
        for (int i = 0; i < 3; ++i) {
            Bitmap frame(64, 64, PixelFormat::pf24bit);
            ASSERT_TRUE(writer.AddFrame(frame, 90));
        }
        ASSERT_TRUE(writer.FinishVideo(NoStop));
    }
    // Key 7 with a video in slot 0, key 0 in slots 1 to 999, key 1 in 1000.
    SprinkleArgs b;
    b.Key = 7;
    b.File = WriteSolidRaw(folder + QStringLiteral("other.texdat"), 64, 64, Red);
    b.HasVideo = true;
    b.Video = video;
    ASSERT_TRUE(Create(b)) << engine.ErrorText.toStdString();
    EXPECT_EQ(engine.VideoSprinkles().VideoCount, 1);
    SprinkleArgs a;
    a.Count = SprinklePlaneLimit - 1;
    a.Key = 0;
    ASSERT_TRUE(Create(a)) << engine.ErrorText.toStdString();
    a.Count = 1;
    a.Key = 1;
    ASSERT_TRUE(Create(a));
    ASSERT_EQ(engine.SprinklePlanes.size(), static_cast<std::size_t>(SprinklePlaneLimit + 1));
    const GLuint tex = PlaneOf(0)->TextureId;
    ASSERT_TRUE(EntryOf(tex));
    EXPECT_EQ(EntryOf(tex)->RefCount, SprinklePlaneLimit);

    SprinkleArgs c;
    c.Key = 9;
    ASSERT_TRUE(Create(c));
    EXPECT_TRUE(engine.IsSprinkleKeyFree(0));
    EXPECT_TRUE(engine.IsSprinkleKeyFree(7));
    EXPECT_FALSE(engine.IsSprinkleKeyFree(1));
    EXPECT_EQ(engine.VideoSprinkles().VideoCount, 0);
    EXPECT_EQ(engine.SprinklePlanes.size(), static_cast<std::size_t>(SprinklePlaneLimit + 1));
    ASSERT_TRUE(engine.SprinklePlanes[0]);
    EXPECT_EQ(engine.SprinklePlanes[0]->Key, 9);
    EXPECT_EQ(CountOf(engine.SprinklePlanes), 2);
    // Key 0's many uses of the picture are gone; keys 1 and 9 use it.
    EXPECT_EQ(PlaneOf(9)->TextureId, tex);
    EXPECT_EQ(EntryOf(tex)->RefCount, 2);
    EXPECT_EQ(CountOf(engine.MiddleLayer->Graphics()), 2);

    // Under the limit again, a further plane purges nothing: key 9 in slot 0
    // stays beside the new one.
    SprinkleArgs d;
    d.Key = 10;
    ASSERT_TRUE(Create(d));
    EXPECT_FALSE(engine.IsSprinkleKeyFree(9));
    EXPECT_FALSE(engine.IsSprinkleKeyFree(10));
    EXPECT_FALSE(engine.IsSprinkleKeyFree(1));
    EXPECT_EQ(CountOf(engine.SprinklePlanes), 3);
    EXPECT_EQ(EntryOf(tex)->RefCount, 3);
}

TEST_F(SprinklesTest, FreeRenderLetsTheEmbellishmentsGo)
{
    ASSERT_TRUE(Create({}));
    ShowAt(1, 0, 0);
    RenderAt(1000);
    EXPECT_TRUE(engine.FreeRender());
    EXPECT_TRUE(engine.SprinklePlanes.empty());
    EXPECT_EQ(engine.TextureCache(), nullptr);
    // Operations on an unbound engine change nothing.
    engine.RemoveSprinkle(1, true);
    ShowAt(1, 0, 0);
    EXPECT_TRUE(engine.IsSprinkleKeyFree(1));
    ASSERT_TRUE(engine.InitRender(target));
    ASSERT_TRUE(Create({}));
}

// --- Video ---

namespace {

class VideoSprinklesTest : public SprinklesTest {
protected:
    void SetUp() override
    {
        SprinklesTest::SetUp();
        if (!QFileInfo::exists(ProgramFolder() + "libqzVR.so"))
            GTEST_SKIP() << "the video reader libraries are not beside the test program";
        if (QStandardPaths::findExecutable("ffmpeg").isEmpty())
            GTEST_SKIP() << "no ffmpeg program to make test videos";
        // 64 x 64 at 10 frames a second: half a second red, then blue.
        video = folder + QStringLiteral("clip.avi");
        ASSERT_EQ(RunProgram("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", "color=c=red:s=64x64:r=10:d=0.5",
                                        "-f", "lavfi", "-i", "color=c=blue:s=64x64:r=10:d=0.5", "-filter_complex",
                                        "[0:v][1:v]concat=n=2:v=1[v]", "-map", "[v]", "-c:v", "mpeg4", "-q:v", "2",
                                        "-pix_fmt", "yuv420p", video}),
                  0);
    }

    // Paints the texture white behind the video's back.
    void PaintWhite(GLuint tex)
    {
        GlCurrentGuard guard(target);
        const std::vector<std::uint8_t> white(64 * 64 * 3, 255);
        glBindTexture(GL_TEXTURE_2D, tex);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 64, 64, GL_BGR, GL_UNSIGNED_BYTE, white.data());
    }

    QString video;
};

} // namespace

// The frozen clock drives the video: its texture is written only when the
// time reaches another frame, through a buffer sized from that frame.
TEST_F(VideoSprinklesTest, TextureChangesOnlyAtAnotherFrame)
{
    SprinkleArgs a;
    a.HasVideo = true;
    a.Video = video;
    ASSERT_TRUE(Create(a)) << engine.ErrorText.toStdString();
    TqzVideoSprinkles& videos = engine.VideoSprinkles();
    ASSERT_EQ(videos.VideoCount, 1);
    const GLuint tex = PlaneOf(1)->TextureId;
    EXPECT_EQ(videos.VideoTexIds[0], tex);
    ShowAt(1, 48, 28);

    // At the start the first frame is the one already read: the picture stays.
    EXPECT_TRUE(PixelNear(RenderAt(1000), 80, 60, Green, 8));
    Bitmap frame = RenderAt(1100);
    EXPECT_TRUE(PixelNear(frame, 80, 60, Red, 24));

    // The same frame again: no upload, the white paint stays.
    PaintWhite(tex);
    EXPECT_TRUE(PixelNear(RenderAt(1130), 80, 60, White, 8));
    // The next frame arrives, whatever size the buffer had.
    videos.VideoReaders[0]->UserBuffer.assign(1, 0);
    frame = RenderAt(1650);
    EXPECT_TRUE(PixelNear(frame, 80, 60, Blue, 24));
    EXPECT_EQ(videos.VideoReaders[0]->UserBuffer.size(), 64u * 64 * 3);

    // Removed with its sprinkle: the slot is free and the texture gone.
    engine.RemoveSprinkle(1, true);
    EXPECT_EQ(videos.VideoCount, 0);
    EXPECT_FALSE(videos.VideoReaders[0]);
    EXPECT_EQ(videos.VideoTexIds[0], 0u);
    EXPECT_FALSE(IsTexture(tex));
}

TEST_F(VideoSprinklesTest, SlotsAreReusedAndFreedTogether)
{
    TqzVideoSprinkles& videos = engine.VideoSprinkles();
    for (int key = 1; key <= 4; ++key) {
        SprinkleArgs a;
        a.Key = key;
        a.File = WriteSolidRaw(folder + QStringLiteral("pic%1.texdat").arg(key), 64, 64, Green);
        a.HasVideo = true;
        a.Video = video;
        ASSERT_TRUE(Create(a));
    }
    EXPECT_EQ(videos.VideoCount, 4);
    engine.RemoveSprinkle(2, true);
    EXPECT_FALSE(videos.VideoReaders[1]);
    SprinkleArgs a;
    a.Key = 5;
    a.File = WriteSolidRaw(folder + QStringLiteral("pic5.texdat"), 64, 64, Green);
    a.HasVideo = true;
    a.Video = video;
    ASSERT_TRUE(Create(a));
    EXPECT_EQ(videos.VideoTexIds[1], PlaneOf(5)->TextureId);
    // The same texture asks again: it already has its video.
    TVideoSprinkleRcd settings;
    engine.AddVideoSprinkle(video, PlaneOf(5)->TextureId, settings, 255, nullptr);
    EXPECT_EQ(videos.VideoCount, 4);
    // A file that is no video leaves no slot.
    engine.AddVideoSprinkle(green, 12345, settings, 255, nullptr);
    EXPECT_EQ(videos.VideoCount, 4);
    EXPECT_FALSE(videos.VideoReaders[4]);

    engine.FreeVideoSprinkles();
    EXPECT_EQ(videos.VideoCount, 0);
    for (int i = 0; i < TqzVideoSprinkles::SlotCount; ++i)
        EXPECT_FALSE(videos.VideoReaders[static_cast<std::size_t>(i)]) << i;
    engine.FreeVideoSprinkles();
    // The planes take their picture back from its file when next shown.
    ShowAt(1, 48, 28);
    engine.SetSprinklePhase(1, 2);
    RenderAt(1000);
    EXPECT_TRUE(PixelNear(RenderAt(1040), 80, 60, Green, 8));
}
