// Middle-layer planes at rest drawn only where later opaque planes leave them
// in view, or from copies of the view filtered once: each frame must be byte
// for byte the frame drawn whole from the planes' own pictures.
#include "tests/gl/EngineTestSupport.h"

#include "platform/Folders.h"
#include "tests/TestSupport.h"

#include <QByteArray>

#include <algorithm>
#include <cmath>

namespace {

// A raw picture file (rows from the bottom) of w x h: a colour gradient, and
// with alpha a soft rim of rim pixels rising to opaque.
QString WriteRimPicture(const QString& path, int w, int h, int rim, int hue)
{
    const int bpp = rim > 0 ? 4 : 3;
    QByteArray bytes(static_cast<qsizetype>(w) * h * bpp, '\0');
    for (int row = 0; row < h; ++row) {
        for (int x = 0; x < w; ++x) {
            char* p = bytes.data() + (static_cast<qsizetype>(row) * w + x) * bpp;
            p[0] = static_cast<char>((x * 7 + hue) & 0xFF);
            p[1] = static_cast<char>((row * 5 + 2 * hue) & 0xFF);
            p[2] = static_cast<char>((x * row + 3 * hue) & 0xFF);
            if (bpp == 4) {
                const int d = std::min({x, row, w - 1 - x, h - 1 - row});
                p[3] = static_cast<char>(std::min(255, 255 * (d + 1) / (rim + 1)));
            }
        }
    }
    EXPECT_TRUE(WriteTestFile(path, bytes));
    return path;
}

QByteArray BytesOf(const Bitmap& frame)
{
    QByteArray bytes;
    for (int y = 0; y < frame.Height(); ++y)
        bytes.append(reinterpret_cast<const char*>(frame.ScanLine(y)), frame.Width() * 3);
    return bytes;
}

// How one plane of the pile lies: where (fractions of the view from its
// centre), how large, how turned, and what of it may keep it from hiding
// what lies under it.
struct TPlaneLie {
    float X = 0, Y = 0;
    float Size = 0.6f;    // of the view's height
    float AngleX = 0, AngleZ = 0;
    float Alpha = 1;
    int Phase = 0;        // 1: still appearing
    bool DepthTest = false;
    bool Reflect = false;
    float Z = 0;          // layer units; far below 0 lies behind the background
    // From 0 on, on its path at a jump point a fifth of the view to the right
    // that it reaches after WaitMs (the clock stands at 1000 ms); -1: no path.
    int WaitMs = -1;
};

class HiddenPlaneParts : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        const QString folder = IncludeTrailingSlash(MakeTestDir(QStringLiteral("hiddenplanes")));
        // Four photos with soft rims and one without alpha, in drawing order.
        for (int key = 1; key <= 5; ++key) {
            const bool plain = key == 5;
            const int w = key % 2 ? 64 : 48;
            const int h = key % 2 ? 48 : 64;
            const QString file = WriteRimPicture(folder + QStringLiteral("~qztmp%1.texdat").arg(key), w, h,
                                                 plain ? 0 : 5, key * 40);
            ASSERT_TRUE(engine.CreateSprinkle(file, key, 1, w, h, w, h, w, h, 1, plain ? 3 : 4, 0, GL_SRC_ALPHA,
                                              GL_ONE_MINUS_SRC_ALPHA, false, 0, 0, 0, 0, {0}, nullptr, false, {}, 255))
                << engine.ErrorText.toStdString();
        }
        engine.ClearColor = {0, 0.5f, 0};
        engine.PixelSizeToMiddle(EngineFrameW, EngineFrameH, viewW, viewH);
    }

    Tqz3DRect* PlaneOf(int key)
    {
        for (Tqz3DRect* p : engine.SprinklePlanes) {
            if (p && p->Key == key)
                return p;
        }
        return nullptr;
    }

    // Lays the planes of keys 1.. as the lies say; the others are hidden.
    void Lay(const std::vector<TPlaneLie>& lies)
    {
        for (int key = 1; key <= 5; ++key) {
            Tqz3DRect* p = PlaneOf(key);
            ASSERT_NE(p, nullptr);
            p->Visible = false;
            if (key > static_cast<int>(lies.size()))
                continue;
            const TPlaneLie& lie = lies[static_cast<std::size_t>(key - 1)];
            const float aspect = static_cast<float>(p->TexWidth) / static_cast<float>(p->TexHeight);
            p->SetHeight(viewH * lie.Size);
            p->SetWidth(viewH * lie.Size * aspect);
            p->X = lie.X * viewW;
            p->Y = lie.Y * viewH;
            p->Z = lie.Z;
            p->AngleX = lie.AngleX;
            p->AngleY = 0;
            p->AngleZ = lie.AngleZ;
            p->SetColor(1, 1, 1, lie.Alpha);
            p->Phase = lie.Phase;
            p->AppearFlags = 0;
            p->ShowFlags = 0;
            p->AppearStartMs = 0;
            p->AppearEndMs = 100000;
            p->ShowEndMs = 200000;
            p->DepthTest = lie.DepthTest;
            p->Reflect = lie.Reflect;
            p->BaseWidth = p->GetWidth();
            p->BaseHeight = p->GetHeight();
            p->KeyPointCount = 0;
            p->KeyPointIndex = 0;
            p->Loop = false;
            if (lie.WaitMs >= 0) {
                TKeyPoint jump{};
                jump.DurationMs = lie.WaitMs;
                jump.Alpha = lie.Alpha;
                jump.RotX = lie.AngleX;
                jump.RotZ = lie.AngleZ;
                jump.SizeX = jump.SizeY = jump.SizeZ = 1;
                jump.PosX = p->X + 0.2f * viewW;
                jump.PosY = p->Y;
                jump.PosZ = p->Z;
                p->KeyPoints[0] = jump;
                p->KeyPointCount = 1;
                p->Phase = 2;
                p->AppearEndMs = 0;
            }
            p->Visible = true;
        }
    }

    float viewW = 0;
    float viewH = 0;
};

TEST_F(HiddenPlaneParts, PilesDrawTheFrameTheyDrawWhole)
{
    struct Case {
        const char* name;
        std::vector<TPlaneLie> lies;
        bool cut;   // some plane is drawn in parts
    };
    const Case cases[] = {
        {"turned photos with soft rims",
         {{-0.1f, 0, 0.7f, 0, 10}, {0.05f, 0.05f, 0.8f, 0, -20}, {0.1f, -0.05f, 0.7f, 0, 35}, {0, 0, 0.6f, 0, 5}},
         true},
        {"photos without alpha laid exactly over each other",
         {{0, 0, 0.8f}, {0, 0, 0.8f}, {0, 0, 0.8f}, {0, 0, 0.8f}, {0, 0, 0.8f}},
         true},
        {"tilted toward the eye",
         {{0, 0, 0.7f, 0, 0}, {0.05f, 0, 0.9f, 40, 10}, {-0.05f, 0, 0.8f, -30, -15}, {0, 0.05f, 0.7f, 25, 30}},
         true},
        {"a translucent photo on top", {{0, 0, 0.7f}, {0, 0, 0.7f, 0, 0, 0.8f}}, false},
        {"a photo still appearing on top", {{0, 0, 0.7f}, {0, 0, 0.7f, 0, 0, 1, 1}}, false},
        {"a depth-tested photo on top", {{0, 0, 0.7f}, {0, 0, 0.7f, 0, 0, 1, 0, true}}, false},
        {"a reflected photo under the pile",
         {{0, 0.1f, 0.5f, 0, 0, 1, 0, false, true}, {0, 0.1f, 0.7f, 0, 5}, {0.1f, 0.1f, 0.7f, 0, -5}},
         true},
        {"a photo far off the view under the pile", {{0.7f, 0.6f, 0.9f, 0, 45}, {0, 0, 0.9f}, {0, 0, 0.9f, 0, 3}}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Lay(c.lies);
        // A bitmap draws the last plane twice: its second draw is cut to its
        // soft rim.
        for (const bool bitmap : {false, true}) {
            SCOPED_TRACE(bitmap ? "bitmap" : "view");
            engine.IsBitmapDC = bitmap;
            engine.CutHiddenPlanes = false;
            const QByteArray whole = BytesOf(Render());
            EXPECT_EQ(engine.PlanesCut, 0);
            engine.CutHiddenPlanes = true;
            const QByteArray inParts = BytesOf(Render());
            EXPECT_EQ(engine.PlanesCut > 0, c.cut);
            EXPECT_TRUE(inParts == whole);
        }
    }
}

// A plane wholly under an opaque one is still played, into no pixel.
TEST_F(HiddenPlaneParts, APlaneWhollyCoveredIsNotDrawn)
{
    Lay({{0, 0, 0.3f}, {0, 0, 0.9f}});
    engine.IsBitmapDC = false;
    Tqz3DRect* under = PlaneOf(1);
    ASSERT_NE(under, nullptr);
    int draws = 0;
    // An event on the plane counts its draws; events that only bring a
    // texture back keep it quiet.
    under->ShowEventsReloadOnly = true;
    under->OnShowing = [&](Tkd3DGraphic*) { ++draws; };
    under->Phase = 2;
    const QByteArray inParts = BytesOf(Render());
    EXPECT_EQ(engine.PlanesCut, 1);
    EXPECT_EQ(draws, 1);
    engine.CutHiddenPlanes = false;
    EXPECT_TRUE(BytesOf(Render()) == inParts);
}

// Under the middle layer's opaque planes at rest the background makes only
// its depth: each frame must be byte for byte the frame with the background
// drawn whole, also where a later plane tests against that depth.
TEST_F(HiddenPlaneParts, BackgroundUnderOpaquePlanesDrawsTheFrameItDrawsWhole)
{
    // A picture over the green clear colour: any of it left out where it
    // shows would show.
    ASSERT_TRUE(engine.SetBackgroundBitmap(QuadrantsBitmap(64, 48)));
    engine.BackType = 4;   // stretched over the view
    engine.SetupBackground();
    ASSERT_FALSE(engine.BackPlanes.empty());

    struct Case {
        const char* name;
        std::vector<TPlaneLie> lies;
        bool cut;   // the background is drawn in parts
    };
    const Case cases[] = {
        {"turned photos with soft rims over part of the view", {{-0.2f, 0, 0.6f, 0, 10}, {0.2f, 0.05f, 0.6f, 0, -15}},
         true},
        {"a depth-tested photo behind the background under an opaque one",
         {{0, 0, 0.8f}, {0.1f, 0, 0.8f, 0, 0, 1, 0, true, false, -120}}, true},
        {"a photo waiting on its path", {{0, 0, 0.8f, 0, 0, 1, 0, false, false, 0, 5000}}, true},
        {"a translucent photo", {{0, 0, 0.7f, 0, 0, 0.8f}}, false},
        {"a photo still appearing", {{0, 0, 0.7f, 0, 0, 1, 1}}, false},
        {"a depth-tested photo", {{0, 0, 0.7f, 0, 0, 1, 0, true}}, false},
        {"a photo whose path jumps now", {{0, 0, 0.8f, 0, 0, 1, 0, false, false, 0, 500}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const bool bitmap : {false, true}) {
            SCOPED_TRACE(bitmap ? "bitmap" : "view");
            engine.IsBitmapDC = bitmap;
            // Each frame from the same lie: a path moves on as it is drawn.
            Lay(c.lies);
            engine.SkipHiddenBackground = false;
            const QByteArray whole = BytesOf(Render());
            EXPECT_EQ(engine.BackgroundPlanesCut, 0);
            Lay(c.lies);
            engine.SkipHiddenBackground = true;
            const QByteArray inParts = BytesOf(Render());
            EXPECT_EQ(engine.BackgroundPlanesCut > 0, c.cut);
            EXPECT_TRUE(inParts == whole);
        }
    }
}

// Planes lying still are drawn from copies from their second frame at rest
// on, two more copies a frame; every frame is the one their own pictures
// give. A picture written anew is copied anew.
TEST_F(HiddenPlaneParts, PlanesAtRestDrawnFromCopiesDrawTheFrameTheirPicturesDraw)
{
    struct Case {
        const char* name;
        std::vector<TPlaneLie> lies;
        bool copied;   // some plane is drawn from a copy
    };
    const Case cases[] = {
        {"turned photos with soft rims",
         {{-0.1f, 0, 0.7f, 0, 10}, {0.05f, 0.05f, 0.8f, 0, -20}, {0.1f, -0.05f, 0.7f, 0, 35}, {0, 0, 0.6f, 0, 5}},
         true},
        {"translucent photos over each other", {{0, 0, 0.7f, 0, 0, 0.6f}, {0.1f, 0, 0.7f, 0, 12, 0.5f}}, true},
        {"a photo tilted toward the eye", {{0.05f, 0, 0.9f, 40, 10}}, false},
        {"a photo still appearing", {{0, 0, 0.7f, 0, 0, 1, 1}}, false},
        {"a reflected photo", {{0, 0.1f, 0.5f, 0, 0, 1, 0, false, true}}, false},
        {"a depth-tested photo far off the view", {{0.7f, 0.6f, 0.9f, 0, 45, 1, 0, true}}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const bool bitmap : {false, true}) {
            SCOPED_TRACE(bitmap ? "bitmap" : "view");
            engine.IsBitmapDC = bitmap;
            Lay(c.lies);
            engine.CopyPlanesAtRest = false;
            const QByteArray own = BytesOf(Render());
            EXPECT_EQ(engine.PlanesCopied, 0);
            engine.CopyPlanesAtRest = true;
            EXPECT_TRUE(BytesOf(Render()) == own) << "the first frame at rest";
            EXPECT_EQ(engine.PlanesCopied, 0) << "copied after a second frame at rest only";
            for (int frame = 2; frame <= 3; ++frame) {
                EXPECT_TRUE(BytesOf(Render()) == own) << "frame " << frame;
                EXPECT_EQ(engine.PlanesCopied > 0, c.copied) << "frame " << frame;
                // Two copies made a frame: a pile comes to rest over frames.
                EXPECT_LE(engine.PlanesCopied, 2 * (frame - 1)) << "frame " << frame;
            }
        }
    }

    // The top plane's picture written anew in place (as a video frame is):
    // the next frame shows the new picture, as drawn from the plane itself.
    engine.IsBitmapDC = false;
    Lay({{0, 0, 0.7f, 0, 10}});
    Tqz3DRect* plane = PlaneOf(1);
    ASSERT_NE(plane, nullptr);
    for (int frame = 0; frame < 3; ++frame)
        Render();
    ASSERT_GT(engine.PlanesCopied, 0);
    const QByteArray beforeWrite = BytesOf(Render());
    Bitmap picture = QuadrantsBitmap(plane->TexWidth, plane->TexHeight);
    picture.SetPixelFormat(PixelFormat::pf32bit);
    std::vector<std::uint8_t> rows;
    {
        GlCurrentGuard current(target);
        ASSERT_TRUE(current.IsCurrent());
        ASSERT_TRUE(UpdateTexture(rows, plane->TextureDrawnNext(), plane->TexWidth, plane->TexHeight, picture));
    }
    const QByteArray afterWrite = BytesOf(Render());
    engine.CopyPlanesAtRest = false;
    EXPECT_FALSE(afterWrite == beforeWrite) << "the new picture shows";
    EXPECT_TRUE(BytesOf(Render()) == afterWrite);
    engine.CopyPlanesAtRest = true;
}

} // namespace
