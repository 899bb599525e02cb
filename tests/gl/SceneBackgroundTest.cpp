// Scene backgrounds: the record layouts, the geometry of the backdrop and the
// reflected card, the masks, and the loaders on scene files written here (each
// medium, stage pictures with masks, damaged files), with the backdrop probed
// in rendered frames.
#include "gl/SceneBackground.h"

#include "gl/EglOffscreenTarget.h"
#include "gl/ScenePictureSize.h"
#include "gl/StageStyles.h"
#include "gl/qzSlideClass.h"
#include "media/GifFrames.h"
#include "media/QzvVideo.h"
#include "media/VideoReader.h"
#include "platform/Folders.h"
#include "tests/TestSupport.h"
#include "tests/gl/EngineTestSupport.h"
#include "tests/gl/GlTestSupport.h"
#include "tests/gl/SceneTestFiles.h"
#include "tools/SceneFileWriter.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>

#include <gtest/gtest.h>

#include <cstring>

namespace {

QByteArray RecordBytes(const TSceneBackRecord& r)
{
    return QByteArray(reinterpret_cast<const char*>(&r), sizeof r);
}

QByteArray U32(std::uint32_t v)
{
    return QByteArray(reinterpret_cast<const char*>(&v), 4);
}

TSceneBackRecord GradientRecord(std::uint32_t count)
{
    TSceneBackRecord r{};
    r.ColorTop = RgbColor(255, 0, 0);
    r.ColorBottom = RgbColor(0, 0, 255);
    r.SpinSpeed = 60;
    r.ImageCount = count;
    return r;
}

// A stage of the gradient record whose medium, embedded under the name, is
// the bytes.
QByteArray MediaScene(const char* name, const QByteArray& media)
{
    TSceneBackRecord r = GradientRecord(0);
    r.HasMedia = 1;
    r.MediaSize = static_cast<std::uint32_t>(media.size());
    r.MediaName.SetBytes(name);
    return RecordBytes(r) + media;
}

// A QZV video of one frame: the header announcing width x height, then the
// frame's JPEG.
QByteArray OneFrameQzv(int width, int height, const QByteArray& jpeg)
{
    TqzZipVideoHeader header{QzvMagic, QzvVersionPlain, width, height, 8, 1};
    return QByteArray(reinterpret_cast<const char*>(&header), sizeof header) + U32(static_cast<std::uint32_t>(jpeg.size()))
        + jpeg;
}

QByteArray JpegOf(const Bitmap& b)
{
    JpegImage jpeg;
    EXPECT_TRUE(jpeg.Encode(b, 95));
    return jpeg.Bytes();
}

// The mask the stage writers make: black with a white rectangle inset by 3.
QByteArray InsetMaskGif(int w, int h)
{
    Bitmap plane(w, h, PixelFormat::pf8bit);
    for (int y = 0; y < h; ++y) {
        std::uint8_t* row = plane.ScanLine(y);
        for (int x = 0; x < w; ++x)
            row[x] = (x >= 3 && y >= 3 && x < w - 3 && y < h - 3) ? 255 : 0;
    }
    QByteArray bytes;
    EXPECT_TRUE(EncodeGrayGif(plane, bytes));
    return bytes;
}

// The texture's pixels, rows bottom-up, BGRA.
std::vector<std::uint8_t> TexturePixels(GLuint texId, int w, int h)
{
    std::vector<std::uint8_t> pixels(static_cast<size_t>(w) * h * 4);
    glBindTexture(GL_TEXTURE_2D, texId);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_BGRA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

}  // namespace

TEST(SceneRecords, LayoutIsGoldenAndRoundTrips)
{
    TSceneBackRecord r{};
    r.ColorTop = 0x00332211;
    r.FloorAlpha = 0.8f;
    r.MediaStyle = 2;
    r.SpinSpeed = 60;
    r.HasMedia = 1;
    r.MediaWidth = 300;
    r.MediaHeight = 200;
    r.Tile = 1;
    r.MediaSize = 0x01020304;
    r.MediaName.SetBytes("a.jpg");
    r.ImageCount = 7;
    const QByteArray bytes = RecordBytes(r);
    ASSERT_EQ(bytes.size(), 349);
    EXPECT_EQ(bytes.mid(0, 4).toHex(), "11223300");
    EXPECT_EQ(bytes.mid(32, 4).toHex(), "cdcc4c3f");
    EXPECT_EQ(bytes.mid(68, 9).toHex(), "02" "3c000000" "01" "00" "2c01");
    EXPECT_EQ(bytes.mid(79, 14).toHex(), "c8000000" "01" "00" "04030201" "05612e6a");
    EXPECT_EQ(bytes.mid(345, 4).toHex(), "07000000");

    TSceneBackRecord back{};
    std::memcpy(&back, bytes.constData(), sizeof back);
    EXPECT_EQ(RecordBytes(back), bytes);
    EXPECT_EQ(back.MediaName.Get(), QStringLiteral("a.jpg"));

    TStageImageHeader h{};
    h.JpegSize = 0x100;
    h.Width = 640;
    h.Height = 480;
    h.HasMask = 1;
    h.MaskSize = 9;
    const QByteArray hb(reinterpret_cast<const char*>(&h), sizeof h);
    EXPECT_EQ(hb.toHex(), "00010000" "80020000" "e0010000" "01000000" "09000000");
    TStageImageHeader hBack{};
    std::memcpy(&hBack, hb.constData(), sizeof hBack);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(&hBack), sizeof hBack), hb);
}

TEST(SceneRecords, ColoursBecomeSinglesWhateverTheFileHeld)
{
    TSceneBackRecord r{};
    r.ColorTop = RgbColor(255, 0, 51);
    r.FloorBack = RgbColor(0, 102, 0);
    r.ColorTopRGB[0] = 7;  // stale value in the file
    FillSceneColors(r);
    EXPECT_FLOAT_EQ(r.ColorTopRGB[0], 1.0f);
    EXPECT_FLOAT_EQ(r.ColorTopRGB[1], 0.0f);
    EXPECT_FLOAT_EQ(r.ColorTopRGB[2], 0.2f);
    EXPECT_FLOAT_EQ(r.FloorBackRGB[1], 0.4f);
    EXPECT_FLOAT_EQ(r.ColorBottomRGB[0], 0.0f);
}

TEST(SceneGeometry, CanvasSidesAndBackdropExtents)
{
    struct Case {
        int side, canvas;
    };
    for (const Case c : {Case{1, 32}, Case{32, 32}, Case{33, 64}, Case{200, 256}, Case{300, 512}, Case{2048, 2048},
                         Case{2049, 2049}})
        EXPECT_EQ(SceneCanvasSide(c.side), c.canvas) << c.side;

    // A 300 x 200 picture alone: exactly its part of the 512 x 256 canvas.
    TStageBackdrop plain;
    const TSceneMediaInfo info{512, 256, 300, 200};
    TTexExtents e = BackdropTexExtents(plain, info, 700, 500);
    EXPECT_NEAR(e.U, 0.586, 0.001);
    EXPECT_NEAR(1 - e.V, 0.219, 0.001);

    // Tiled 100 x 100 on 700 x 500: the canvas repeats 7 x 5 times.
    TStageBackdrop tiled;
    tiled.Tile = true;
    e = BackdropTexExtents(tiled, TSceneMediaInfo{128, 128, 100, 100}, 700, 500);
    EXPECT_DOUBLE_EQ(e.U, 7.0);
    EXPECT_DOUBLE_EQ(e.V, 5.0);
    // The record's media size wins when both sides are given.
    tiled.MediaWidth = 350;
    tiled.MediaHeight = 250;
    e = BackdropTexExtents(tiled, TSceneMediaInfo{128, 128, 100, 100}, 700, 500);
    EXPECT_DOUBLE_EQ(e.U, 2.0);
    EXPECT_DOUBLE_EQ(e.V, 2.0);
    // Nothing uploaded: no division by zero.
    e = BackdropTexExtents(plain, TSceneMediaInfo{}, 700, 500);
    EXPECT_EQ(e.U, 0);
    EXPECT_EQ(e.V, 0);
}

TEST(SceneGeometry, ReflectedCardAndStereoShifts)
{
    TReflectedCard c = ReflectedCardGeometry(400, 300);
    EXPECT_FLOAT_EQ(c.HalfWidth, 1);
    EXPECT_FLOAT_EQ(c.HalfHeight, 0.75f);
    EXPECT_FLOAT_EQ(c.MirrorTop, -0.76f);
    EXPECT_FLOAT_EQ(c.MirrorBottom, -1.51f);
    c = ReflectedCardGeometry(300, 600);
    EXPECT_FLOAT_EQ(c.HalfWidth, 0.5f);
    EXPECT_FLOAT_EQ(c.HalfHeight, 1);
    c = ReflectedCardGeometry(0, 600);
    EXPECT_EQ(c.HalfWidth, 0);
    EXPECT_EQ(c.MirrorBottom, 0);

    EXPECT_EQ(BackdropPassShift(TAnaglyphMode::RedCyan, 1, false, 0.5f), 0);
    EXPECT_FLOAT_EQ(BackdropPassShift(TAnaglyphMode::RedCyan, 2, false, 0.5f), 10);
    EXPECT_FLOAT_EQ(BackdropPassShift(TAnaglyphMode::MagentaGreen, 2, false, 0.5f), 10);
    EXPECT_FLOAT_EQ(BackdropPassShift(TAnaglyphMode::YellowBlue, 2, false, 0.5f), -10);
    EXPECT_FLOAT_EQ(BackdropPassShift(TAnaglyphMode::None, 1, true, 0.5f), -10);
}

TEST(SceneMasks, MaskBecomesAlphaAndIsCutOrExtendedToThePicture)
{
    Bitmap picture = QuadrantsBitmap(8, 6);
    Bitmap mask(4, 8, PixelFormat::pf8bit);
    for (int y = 0; y < 8; ++y)
        std::memset(mask.ScanLine(y), 200, 4);
    ASSERT_TRUE(CopyMaskToAlpha(picture, mask));
    ASSERT_EQ(picture.Format(), PixelFormat::pf32bit);
    EXPECT_EQ(picture.ScanLine(0)[4 * 3 + 3], 200);
    EXPECT_EQ(picture.ScanLine(5)[4 * 3 + 3], 200);
    EXPECT_EQ(picture.ScanLine(0)[4 * 4 + 3], 0);   // beyond the mask's width
    EXPECT_EQ(picture.ScanLine(0)[2], 255);          // colours kept: red quarter
    Bitmap empty;
    EXPECT_FALSE(CopyMaskToAlpha(picture, empty));
}

class SceneBackground : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        engine.PhotoAreaWidth = EngineFrameW;
        engine.PhotoAreaHeight = EngineFrameH;
        dir = MakeTestDir(QStringLiteral("scenes"));
    }
    void TearDown() override { FreeSceneBackground(engine); }

    QString Write(const QByteArray& bytes, const QString& name = QStringLiteral("scene.bin"))
    {
        const QString path = dir + QLatin1Char('/') + name;
        EXPECT_TRUE(WriteTestFile(path, bytes));
        return path;
    }
    // The frame with the stage backdrop drawn over it at opacity 1.
    Bitmap RenderBackdrop(std::uint32_t now = 1000)
    {
        Bitmap frame;
        engine.RenderFrame([&] {
            DrawStageBackdrop(engine, now, 1.0f);
            target.ReadFrameBGR(frame);
        });
        return frame;
    }
    TqzSceneState& State() { return SceneStateOf(engine); }

    QString dir;
};

TEST_F(SceneBackground, GradientBackdropWithoutMedia)
{
    const QString path = Write(RecordBytes(GradientRecord(0)));
    ASSERT_TRUE(LoadStageBackground(engine, path, 0)) << engine.ErrorText.toStdString();
    EXPECT_EQ(State().StageImageCount, 0);
    EXPECT_EQ(State().StageCount, -1);
    EXPECT_EQ(State().StageFadeStartMs, -1);
    const Bitmap frame = RenderBackdrop();
    EXPECT_TRUE(PixelNear(frame, 80, 1, Red, 8));
    EXPECT_TRUE(PixelNear(frame, 80, 118, Blue, 8));
    EXPECT_TRUE(PixelNear(frame, 80, 60, Bgr{128, 0, 128}, 8));

    // NoGradient without media draws nothing over the clear colour.
    TSceneBackRecord r = GradientRecord(0);
    r.NoGradient = 1;
    ASSERT_TRUE(LoadStageBackground(engine, Write(RecordBytes(r)), 0));
    EXPECT_TRUE(PixelNear(RenderBackdrop(), 80, 1, Black, 3));
}

TEST_F(SceneBackground, EachEmbeddedMediumIsUploadedAtTheTopLeftOfItsCanvas)
{
    const Bitmap picture = QuadrantsBitmap(300, 200);
    QByteArray bmpBytes;
    {
        QBuffer buffer(&bmpBytes);
        buffer.open(QIODevice::WriteOnly);
        ASSERT_TRUE(picture.ToQImage().save(&buffer, "BMP"));
    }
    QByteArray gifBytes;
    {
        QBuffer buffer(&gifBytes);
        buffer.open(QIODevice::WriteOnly);
        // Qt writes no GIF; a grey GIF of our own encoder stands in.
        Bitmap grey(300, 200, PixelFormat::pf8bit);
        for (int y = 0; y < 200; ++y)
            std::memset(grey.ScanLine(y), y < 100 ? 255 : 0, 300);
        ASSERT_TRUE(EncodeGrayGif(grey, gifBytes));
    }
    struct Case {
        const char* name;
        QByteArray bytes;
        Bgr topLeft;
        Bgr bottomLeft;
    };
    const Case cases[] = {{"m.jpg", JpegOf(picture), Red, Blue},
                          {"m.BMP", bmpBytes, Red, Blue},
                          {"m.gif", gifBytes, White, Black}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(LoadStageBackground(engine, Write(MediaScene(c.name, c.bytes)), 0))
            << engine.ErrorText.toStdString();
        // Drawn over the 160 x 120 photo area, the 300 x 200 medium is held
        // as a photo drawn there is: 256 pixels on its longer side.
        const TSceneMediaInfo& info = State().SceneMediaInfo;
        EXPECT_EQ(info.CanvasWidth, 256);
        EXPECT_EQ(info.CanvasHeight, 256);
        EXPECT_EQ(info.PictureWidth, 256);
        EXPECT_EQ(info.PictureHeight, 171);
        ASSERT_NE(State().SceneMediaTexture, 0u);
        EXPECT_TRUE(State().StageBackdrop.HasMedia);
        // Stretched over the view, the picture alone shows.
        const Bitmap frame = RenderBackdrop();
        EXPECT_TRUE(PixelNear(frame, 4, 4, c.topLeft, 24));
        EXPECT_TRUE(PixelNear(frame, 4, 115, c.bottomLeft, 24));
        if (c.topLeft.R == Red.R && c.topLeft.B == Red.B) {
            EXPECT_TRUE(PixelNear(frame, 155, 4, Green, 24));
            EXPECT_TRUE(PixelNear(frame, 155, 115, White, 24));
        }
        FreeSceneBackground(engine);
        EXPECT_EQ(State().SceneMediaTexture, 0u);
    }
}

// An embedded BMP whose rows are not all there, or that claims far more
// pixels than it holds, is refused like any BMP the program reads: the
// gradient takes its place.
TEST_F(SceneBackground, AnEmbeddedBmpWithoutItsRowsLeavesTheGradient)
{
    QByteArray whole;
    {
        QBuffer buffer(&whole);
        buffer.open(QIODevice::WriteOnly);
        ASSERT_TRUE(QuadrantsBitmap(300, 200).ToQImage().save(&buffer, "BMP"));
    }
    QByteArray huge = whole.left(200);
    const std::int32_t side = 20000;
    std::memcpy(huge.data() + 18, &side, 4);
    std::memcpy(huge.data() + 22, &side, 4);
    for (const auto& [what, bytes] : {std::pair<const char*, QByteArray>{"a third of the rows", whole.left(whole.size() / 3)},
                                      {"20000 x 20000 in 200 bytes", huge}}) {
        SCOPED_TRACE(what);
        ASSERT_TRUE(LoadStageBackground(engine, Write(MediaScene("m.bmp", bytes)), 0)) << engine.ErrorText.toStdString();
        EXPECT_EQ(State().SceneMediaTexture, 0u);
        EXPECT_FALSE(State().StageBackdrop.HasMedia);
        EXPECT_TRUE(PixelNear(RenderBackdrop(), 80, 1, Red, 8));
        FreeSceneBackground(engine);
    }
}

TEST_F(SceneBackground, TiledMediumRepeatsOverTheView)
{
    // 40 x 30 red over blue, tiled at the record's size of 40 x 30: the view
    // of 160 x 120 shows 4 x 4 repeats.
    Bitmap tile(40, 30, PixelFormat::pf24bit);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) {
            std::uint8_t* p = tile.ScanLine(y) + 3 * x;
            p[0] = y < 15 ? 0 : 255;
            p[1] = 0;
            p[2] = y < 15 ? 255 : 0;
        }
    const QByteArray jpeg = JpegOf(tile);
    TSceneBackRecord r = GradientRecord(0);
    r.HasMedia = 1;
    r.Tile = 1;
    r.MediaSize = static_cast<std::uint32_t>(jpeg.size());
    r.MediaName.SetBytes("t.jpg");
    ASSERT_TRUE(LoadStageBackground(engine, Write(RecordBytes(r) + jpeg), 0));
    const Bitmap frame = RenderBackdrop();
    // Each repeat shows the whole 64 x 32 canvas on 40 x 30 pixels: the red
    // rows fill its top 15 of 32 canvas rows, i.e. about 14 pixels.
    for (int ty = 0; ty < 4; ++ty) {
        EXPECT_TRUE(PixelNear(frame, 10, ty * 30 + 5, Red, 40)) << ty;
        EXPECT_TRUE(PixelNear(frame, 10, ty * 30 + 20, Blue, 40)) << ty;
    }
}

TEST_F(SceneBackground, StagePicturesKeepHeadersAndMaskBorders)
{
    const QByteArray p1 = StagePicture(40, 30, SolidColorJpeg(40, 30, Green), InsetMaskGif(40, 30));
    const QByteArray p2 = StagePicture(20, 50, SolidColorJpeg(20, 50, Red));
    // The scene lies at offset 100 of a larger package.
    const QByteArray package = QByteArray(100, 'x') + RecordBytes(GradientRecord(2)) + p1 + p2 + QByteArray(7, 'y');
    ASSERT_TRUE(LoadStageBackground(engine, Write(package), 100)) << engine.ErrorText.toStdString();
    TqzSceneState& s = State();
    ASSERT_EQ(s.StageImageCount, 2);
    ASSERT_EQ(s.StageImages.size(), 2u);
    EXPECT_EQ(s.StageImages[0].Width, 40);
    EXPECT_EQ(s.StageImages[1].Height, 50);
    EXPECT_EQ(s.StageTextureInfo[1].CanvasWidth, 32);
    EXPECT_EQ(s.StageTextureInfo[1].CanvasHeight, 64);
    ASSERT_NE(s.StageTextures[0], 0u);
    ASSERT_NE(s.StageTextures[1], 0u);

    GlCurrentGuard guard(target);
    // Canvas 64 x 32; the picture's top row is the canvas's top (last) row.
    const std::vector<std::uint8_t> px = TexturePixels(s.StageTextures[0], 64, 32);
    auto alphaAt = [&](int x, int y) { return px[static_cast<size_t>((31 - y) * 64 + x) * 4 + 3]; };
    for (int d : {0, 1, 2}) {
        EXPECT_EQ(alphaAt(d, 15), 0) << d;
        EXPECT_EQ(alphaAt(39 - d, 15), 0) << d;
        EXPECT_EQ(alphaAt(20, d), 0) << d;
        EXPECT_EQ(alphaAt(20, 29 - d), 0) << d;
    }
    EXPECT_EQ(alphaAt(3, 3), 255);
    EXPECT_EQ(alphaAt(36, 26), 255);
    EXPECT_NEAR(px[static_cast<size_t>((31 - 15) * 64 + 20) * 4 + 1], 255, 8);  // green

    const GLuint first = s.StageTextures[0];
    ReleaseSceneTextures(engine);
    EXPECT_FALSE(glIsTexture(first));
    EXPECT_EQ(s.StageTextures[0], 0u);
}

TEST_F(SceneBackground, CubeScenePicturesAreSizeAndJpeg)
{
    const QByteArray jpeg = SolidColorJpeg(100, 60, Blue);
    const QByteArray one = U32(static_cast<std::uint32_t>(jpeg.size())) + jpeg;
    const QByteArray bytes = RecordBytes(GradientRecord(3)) + one + one + one;
    ASSERT_TRUE(LoadSceneBackground(engine, Write(bytes), 0)) << engine.ErrorText.toStdString();
    EXPECT_EQ(State().StageImageCount, 3);
    for (GLuint id : State().StageTextures)
        EXPECT_NE(id, 0u);
    EXPECT_EQ(State().StageTextureInfo[2].CanvasWidth, 128);
    EXPECT_EQ(State().SceneRecord.SpinSpeed, 60);
    EXPECT_FLOAT_EQ(State().SceneRecord.ColorTopRGB[0], 1.0f);
}

TEST_F(SceneBackground, DamagedFilesEndTheLoadWithNothingLeft)
{
    const QByteArray jpeg = SolidColorJpeg(40, 30, Green);
    const QByteArray good = StagePicture(40, 30, jpeg);
    QByteArray badJpeg = jpeg;
    badJpeg.fill('z', 40);
    badJpeg = badJpeg.left(jpeg.size());
    QByteArray badMaskPic = StagePicture(40, 30, jpeg, QByteArray("GIF89a-broken-mask"));

    TSceneBackRecord mediaPastEnd = GradientRecord(0);
    mediaPastEnd.HasMedia = 1;
    mediaPastEnd.MediaSize = 1000000;
    mediaPastEnd.MediaName.SetBytes("x.jpg");

    TStageImageHeader pastEnd{};
    pastEnd.JpegSize = 0xFFFFFFF0u;
    struct Case {
        const char* what;
        QByteArray bytes;
    };
    const Case cases[] = {
        {"truncated record", RecordBytes(GradientRecord(1)).left(200)},
        {"more than 300 pictures", RecordBytes(GradientRecord(301)) + good},
        {"count past the end", RecordBytes(GradientRecord(3)) + good + good},
        {"jpeg size past the end",
         RecordBytes(GradientRecord(2)) + good + QByteArray(reinterpret_cast<const char*>(&pastEnd), 20)},
        {"media size past the end", RecordBytes(mediaPastEnd)},
        {"bad jpeg", RecordBytes(GradientRecord(2)) + good + StagePicture(40, 30, badJpeg)},
        {"bad gif mask", RecordBytes(GradientRecord(2)) + good + badMaskPic},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(LoadStageBackground(engine, Write(c.bytes), 0));
        EXPECT_FALSE(engine.ErrorText.isEmpty());
        EXPECT_EQ(State().StageImageCount, 0);
        EXPECT_EQ(State().SceneMediaTexture, 0u);
        EXPECT_FALSE(State().StageBackdrop.HasMedia);
        // The backdrop still draws (the gradient once the record was read),
        // without a crash.
        const Bitmap frame = RenderBackdrop();
        if (c.bytes.size() >= SceneBackRecordSize) {
            EXPECT_TRUE(PixelNear(frame, 80, 1, Red, 8));
        }
    }
    EXPECT_FALSE(LoadStageBackground(engine, dir + QStringLiteral("/missing.bin"), 0));
    EXPECT_FALSE(LoadStageBackground(engine, Write(RecordBytes(GradientRecord(0))), 400));
}

// A scene picture is decoded no larger than the engine draws it: a few
// hundred bytes can announce 65,500 x 4,096 pixels, which would take seconds
// and a gigabyte to fill out, and a scene holds up to 300 pictures. A JPEG is
// reduced by its decoder to the drawn size (its longer side at most
// ScenePictureSideLimit), its mask by the same factor; a BMP or GIF medium,
// which has no reduced decode, larger than the context draws leaves the
// gradient; pictures that fit load as they are.
TEST_F(SceneBackground, PicturesLargerThanTheEngineDrawsAreDecodedAtTheDrawnSize)
{
    GlCurrentGuard current(target);
    const int limit = ScenePictureSideLimit();
    ASSERT_EQ(limit, 4096) << "the largest photo texture; the context draws more";
    const int drawable = DrawablePictureSide();
    const QByteArray hostile = JpegAnnouncing(65500, 4096);
    const QByteArray good = StagePicture(40, 30, SolidColorJpeg(40, 30, Green));
    const QByteArray fuzzed = RecordBytes(GradientRecord(1)) + StagePicture(65500, 4096, hostile);
    EXPECT_LT(fuzzed.size(), 1200) << "the whole scene file is about a kilobyte";

    struct Reduced {
        const char* what;
        bool stage;
        QByteArray bytes;
        int picture; // which one is large
        QSize drawn;
    };
    const Reduced reduced[] = {
        {"stage, its only picture", true, fuzzed, 0, QSize(4096, 256)},
        {"stage, the second of three", true,
         RecordBytes(GradientRecord(3)) + good + StagePicture(65500, 4096, hostile) + good, 1, QSize(4096, 256)},
        {"cube scene", false, RecordBytes(GradientRecord(1)) + U32(static_cast<std::uint32_t>(hostile.size())) + hostile,
         0, QSize(4096, 256)},
        {"tall", true, RecordBytes(GradientRecord(1)) + StagePicture(16, 65500, JpegAnnouncing(16, 65500)), 0,
         QSize(1, 4096)},
    };
    for (const Reduced& c : reduced) {
        SCOPED_TRACE(c.what);
        const QString path = Write(c.bytes);
        const bool measured = ResetPeakMemory();
        const double cpu = ProcessCpuSeconds();
        ASSERT_TRUE(c.stage ? LoadStageBackground(engine, path, 0) : LoadSceneBackground(engine, path, 0))
            << engine.ErrorText.toStdString();
        EXPECT_LT(ProcessCpuSeconds() - cpu, 20.0);
        if (measured) {
            EXPECT_LT(PeakMemoryMiB(), 600.0);
        }
        const TSceneMediaInfo& info = State().StageTextureInfo[static_cast<std::size_t>(c.picture)];
        EXPECT_EQ(QSize(info.PictureWidth, info.PictureHeight), c.drawn);
        for (GLuint id : State().StageTextures)
            EXPECT_NE(id, 0u);
        FreeSceneBackground(engine);
    }

    // A masked stage picture drawn at half its size: the mask comes down with
    // it, the opaque middle and the clear border where the mask has them.
    const int wide = 2 * limit;
    const QByteArray masked = StagePicture(wide, 40, SolidColorJpeg(wide, 40, Green), InsetMaskGif(wide, 40));
    ASSERT_TRUE(LoadStageBackground(engine, Write(RecordBytes(GradientRecord(1)) + masked), 0))
        << engine.ErrorText.toStdString();
    ASSERT_EQ(State().StageTextureInfo[0].PictureWidth, limit);
    ASSERT_EQ(State().StageTextureInfo[0].PictureHeight, 20);
    const TSceneMediaInfo& info = State().StageTextureInfo[0];
    const std::vector<std::uint8_t> px = TexturePixels(State().StageTextures[0], info.CanvasWidth, info.CanvasHeight);
    auto alphaAt = [&](int x, int y) {
        return px[static_cast<size_t>((info.CanvasHeight - 1 - y) * info.CanvasWidth + x) * 4 + 3];
    };
    EXPECT_EQ(alphaAt(limit / 2, 10), 255);
    EXPECT_LT(alphaAt(limit / 2, 0), 100);
    EXPECT_LT(alphaAt(0, 10), 100);
    EXPECT_LT(alphaAt(limit - 1, 10), 100);
    FreeSceneBackground(engine);

    // A JPEG medium that large is reduced too, to the size the photo area
    // draws it at (256 a side for 160 x 120), and so is the frame of a QZV
    // video medium (each frame it plays comes at that size); a BMP medium
    // wider than the context draws is not decoded: the gradient takes its
    // place.
    struct Medium {
        const char* name;
        QByteArray bytes;
        bool shown;
        QSize held;
    };
    const Medium media[] = {
        {"m.jpg", hostile, true, QSize(256, 16)},
        {"m.qzv", OneFrameQzv(16384, 16383, JpegAnnouncing(16384, 16383)), true, QSize(256, 256)},
        {"m.bmp", BmpBytes(drawable + 1, 1, qRgb(0, 255, 0)), false, QSize()}};
    for (const Medium& m : media) {
        SCOPED_TRACE(m.name);
        ASSERT_TRUE(LoadStageBackground(engine, Write(MediaScene(m.name, m.bytes)), 0))
            << engine.ErrorText.toStdString();
        EXPECT_EQ(State().SceneMediaTexture != 0, m.shown);
        EXPECT_EQ(State().StageBackdrop.HasMedia, m.shown);
        if (m.shown) {
            EXPECT_EQ(QSize(State().SceneMediaInfo.PictureWidth, State().SceneMediaInfo.PictureHeight), m.held);
            if (State().SceneVideo) {
                Bitmap next;
                ASSERT_TRUE(State().SceneVideo->GetFrame(0, next));
                EXPECT_EQ(QSize(next.Width(), next.Height()), m.held) << "every frame it plays";
            }
        } else {
            EXPECT_TRUE(PixelNear(RenderBackdrop(), 80, 1, Red, 8)) << "the gradient still draws";
        }
        FreeSceneBackground(engine);
    }

    // A picture as wide as the engine draws, and a normal one, load as they are.
    const QByteArray atLimit = SolidColorJpeg(limit, 8, Green);
    ASSERT_TRUE(LoadStageBackground(
        engine, Write(RecordBytes(GradientRecord(2)) + StagePicture(limit, 8, atLimit) + good), 0))
        << engine.ErrorText.toStdString();
    ASSERT_EQ(State().StageImageCount, 2);
    EXPECT_EQ(State().StageTextureInfo[0].PictureWidth, limit);
    EXPECT_EQ(State().StageTextureInfo[1].PictureWidth, 40);
    for (GLuint id : State().StageTextures)
        EXPECT_NE(id, 0u);
}

TEST_F(SceneBackground, MissingOutsideMediaFallsBackToTheGradient)
{
    TSceneBackRecord r = GradientRecord(0);
    r.HasMedia = 1;
    r.IsVideo = 1;
    r.MediaName.Set(dir + QStringLiteral("/nowhere.qzv"));
    ASSERT_TRUE(LoadStageBackground(engine, Write(RecordBytes(r)), 0));
    EXPECT_FALSE(State().StageBackdrop.HasMedia);
    EXPECT_EQ(State().SceneRecord.HasMedia, 0);
    EXPECT_TRUE(PixelNear(RenderBackdrop(), 80, 1, Red, 8));

    // An outside file that exists but is no video: the reader is made, the
    // gradient shows, and freeing the scene frees the reader.
    const QString junk = Write(QByteArray("not a video"), QStringLiteral("junk.qzv"));
    r.MediaName.Set(junk);
    ASSERT_TRUE(LoadStageBackground(engine, Write(RecordBytes(r)), 0));
    EXPECT_FALSE(State().StageBackdrop.HasMedia);
    EXPECT_TRUE(State().SceneVideo != nullptr);
    FreeSceneBackground(engine);
    EXPECT_TRUE(State().SceneVideo == nullptr);
    EXPECT_TRUE(QFile::exists(junk));  // someone else's file is never deleted
}

TEST_F(SceneBackground, EmbeddedVideoPlaysFromOurTemporaryFileAndIsDeletedWhenFreed)
{
    // A 64 x 32 video of two frames: red, then blue, at 1 frame a second.
    const QString videoPath = dir + QStringLiteral("/v.qzv");
    {
        TqzZipVideo writer;
        ASSERT_TRUE(writer.CreateVideo(videoPath, 64, 32, 1, false));
        for (Bgr c : {Red, Blue}) {
            Bitmap frame(64, 32, PixelFormat::pf24bit);
            for (int y = 0; y < 32; ++y)
                for (int x = 0; x < 64; ++x) {
                    std::uint8_t* p = frame.ScanLine(y) + 3 * x;
                    p[0] = static_cast<std::uint8_t>(c.B);
                    p[1] = static_cast<std::uint8_t>(c.G);
                    p[2] = static_cast<std::uint8_t>(c.R);
                }
            ASSERT_TRUE(writer.AddFrame(frame, 95));
        }
        ASSERT_TRUE(writer.FinishVideo(NoStop));
    }
    const QByteArray video = ReadTestFile(videoPath);
    TSceneBackRecord r = GradientRecord(0);
    r.ColorTop = RgbColor(0, 255, 0);
    r.HasMedia = 1;
    r.IsVideo = 1;
    r.MediaSize = static_cast<std::uint32_t>(video.size());
    r.MediaName.SetBytes("clip.qzv");
    ASSERT_TRUE(LoadStageBackground(engine, Write(RecordBytes(r) + video), 0)) << engine.ErrorText.toStdString();
    const QString temp = State().SceneVideoFile;
    ASSERT_FALSE(temp.isEmpty());
    EXPECT_TRUE(temp.startsWith(PrivateTempFolder()));
    EXPECT_TRUE(QFile::exists(temp));
    ASSERT_TRUE(State().SceneVideo && State().SceneVideo->Opened);
    EXPECT_TRUE(State().StageBackdrop.HasMedia);
    EXPECT_EQ(State().SceneMediaInfo.CanvasWidth, 64);

    State().StageStartMs = 1000;
    EXPECT_TRUE(PixelNear(RenderBackdrop(1000), 80, 60, Red, 30));
    RenderBackdrop(2000);  // the blue frame is due and overwrites the texture
    EXPECT_TRUE(PixelNear(RenderBackdrop(2100), 80, 60, Blue, 30));

    FreeSceneBackground(engine);
    EXPECT_FALSE(QFile::exists(temp));
    EXPECT_TRUE(State().SceneVideoFile.isEmpty());
    EXPECT_EQ(engine.SceneType, 0);
}

TEST_F(SceneBackground, ReflectedCardShowsThePictureAndItsFadingMirror)
{
    const QByteArray p = StagePicture(64, 32, JpegOf(QuadrantsBitmap(64, 32)));
    ASSERT_TRUE(LoadStageBackground(engine, Write(RecordBytes(GradientRecord(1)) + p), 0));
    const GLuint tex = State().StageTextures[0];
    Bitmap frame;
    engine.RenderFrame([&] {
        Begin2D(EngineFrameW, EngineFrameH);
        glScalef(40, 40, 1);
        glEnable(GL_TEXTURE_2D);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glBindTexture(GL_TEXTURE_2D, tex);
        glColor4f(1, 1, 1, 1);
        DrawReflectedCard(64, 32, 1);
        End2D();
        target.ReadFrameBGR(frame);
    });
    // The card spans x -40..40 and y 20..-20 around the centre (80, 60),
    // red top-left and white bottom-right.
    EXPECT_TRUE(PixelNear(frame, 50, 45, Red, 30));
    EXPECT_TRUE(PixelNear(frame, 110, 75, White, 30));
    // Just below the card the mirror shows the bottom row upside down at 0.75.
    EXPECT_TRUE(PixelNear(frame, 50, 81, Bgr{186, 0, 0}, 30));
    // Past the mirror's end (y = -1.01 units, 100 px) nothing is drawn.
    EXPECT_TRUE(PixelNear(frame, 50, 105, Black, 3));
}

TEST_F(SceneBackground, MediaStyleDrawsThePictureAloneAsItsShape)
{
    // A 300 x 200 picture, green on the left and blue on the right, on a
    // 512 x 256 canvas whose added area is white. Each shape shows the
    // picture over the flat backdrop, never the canvas beside it: red shows
    // at most where filtering blends the picture's edge with the canvas.
    Bitmap picture(300, 200, PixelFormat::pf24bit);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 300; ++x) {
            std::uint8_t* p = picture.ScanLine(y) + 3 * x;
            p[0] = x < 150 ? 0 : 255;
            p[1] = x < 150 ? 255 : 0;
            p[2] = 0;
        }
    const QByteArray jpeg = JpegOf(picture);
    Bitmap flat;
    for (std::uint8_t style = 0; style <= 4; ++style) {
        SCOPED_TRACE(int(style));
        TSceneBackRecord r = GradientRecord(0);
        r.HasMedia = 1;
        r.MediaStyle = style;
        r.MediaSize = static_cast<std::uint32_t>(jpeg.size());
        r.MediaName.SetBytes("m.jpg");
        ASSERT_TRUE(LoadStageBackground(engine, Write(RecordBytes(r) + jpeg), 0));
        clock.Freeze(3000);
        RenderBackdrop(3000);
        const Bitmap frame = RenderBackdrop(3000);
        if (style == 0) {
            flat = frame;
            EXPECT_TRUE(PixelNear(frame, 20, 60, Green, 24));
            EXPECT_TRUE(PixelNear(frame, 140, 60, Blue, 24));
        } else {
            int changed = 0;
            int canvas = 0;
            for (int y = 0; y < frame.Height(); ++y) {
                for (int x = 0; x < frame.Width(); ++x) {
                    const Bgr p = PixelAt(frame, x, y);
                    const Bgr q = PixelAt(flat, x, y);
                    if (std::abs(p.G - q.G) + std::abs(p.B - q.B) > 60)
                        ++changed;
                    if (p.R > 60)
                        ++canvas;
                }
            }
            EXPECT_GT(changed, frame.Width() * frame.Height() / 100);
            EXPECT_LT(canvas, frame.Width() * frame.Height() / 100);
        }
        FreeSceneBackground(engine);
    }
}

// Under a scene backdrop that paints the whole view the background layer is
// played but not drawn. Each frame is compared byte for byte with the frame
// drawn with the background, for every scene type: the cube scenes test
// their cube against the background's depth, the stages clear it.
TEST_F(SceneBackground, BackgroundUnderAnOpaqueBackdropIsSkippedWithTheSameFrame)
{
    // A background that would show through anything less than opaque: a
    // picture over a green clear colour.
    engine.ClearColor = {0, 1, 0};
    ASSERT_TRUE(engine.SetBackgroundBitmap(QuadrantsBitmap(64, 48)));
    engine.BackType = 4;   // stretched over the view
    engine.SetupBackground();
    ASSERT_FALSE(engine.BackPlanes.empty());
    const QByteArray media = JpegOf(QuadrantsBitmap(64, 32));
    const QByteArray picture = SolidColorJpeg(64, 64, Red);

    struct Backdrop {
        const char* name;
        bool media;
        bool noGradient;
        bool paints;   // covers the view once faded in
    };
    const Backdrop backdrops[] = {
        {"gradient", false, false, true},
        {"no gradient", false, true, false},
        {"picture", true, false, true},
    };
    struct Moment {
        const char* name;
        std::int32_t ms;
        bool fadingOut;
        bool anaglyph;
        bool skipped;   // with a backdrop that paints
    };
    const Moment moments[] = {
        {"fading in", 500, false, false, false},
        {"shown", 3000, false, false, true},
        {"fading out", 3000, true, false, false},
        {"anaglyph", 3000, false, true, false},
    };
    const auto bytesOf = [](const Bitmap& frame) {
        QByteArray bytes;
        for (int y = 0; y < frame.Height(); ++y)
            bytes.append(reinterpret_cast<const char*>(frame.ScanLine(y)), frame.Width() * 3);
        return bytes;
    };

    for (int type = 1; type <= 12; ++type) {
        for (const Backdrop& b : backdrops) {
            for (const Moment& m : moments) {
                SCOPED_TRACE(testing::Message() << "type " << type << ", " << b.name << ", " << m.name);
                TSceneBackRecord r = GradientRecord(2);
                r.NoGradient = b.noGradient ? 1 : 0;
                QByteArray bytes;
                if (b.media) {
                    r.HasMedia = 1;
                    r.MediaSize = static_cast<std::uint32_t>(media.size());
                    r.MediaName.SetBytes("m.jpg");
                }
                bytes = RecordBytes(r) + (b.media ? media : QByteArray());
                for (int i = 0; i < 2; ++i) {
                    bytes += type <= 3 ? U32(static_cast<std::uint32_t>(picture.size())) + picture
                                       : StagePicture(64, 64, picture);
                }
                const QString path = Write(bytes);
                ASSERT_TRUE(type <= 3 ? LoadSceneBackground(engine, path, 0) : LoadStageBackground(engine, path, 0))
                    << engine.ErrorText.toStdString();
                if (type > 3)
                    ResetStageTimer(engine);
                TqzSceneState& s = State();
                s.StageStartMs = 0;
                s.StageStateMs = 0;
                s.StageLastKey = -1;
                s.StageFading = m.fadingOut;
                s.StageFadeStartMs = m.ms - 100;
                engine.SceneType = type;
                engine.AnaglyphRedCyan = m.anaglyph;
                // A picture in play, so that the stage draws over its backdrop.
                DrawScene(engine, type, 0, 1, true, false);
                DrawScene(engine, type, 0, 1, false, true);

                // The stages step their pictures the first time a moment is
                // drawn; the frames compared are drawn after that.
                engine.SkipHiddenBackground = false;
                RenderAt(m.ms);
                const QByteArray drawn = bytesOf(RenderAt(m.ms));
                EXPECT_FALSE(engine.BackgroundSkipped);
                engine.SkipHiddenBackground = true;
                const QByteArray skipped = bytesOf(RenderAt(m.ms));
                EXPECT_EQ(engine.BackgroundSkipped, b.paints && m.skipped);
                engine.SkipHiddenBackground = false;
                const QByteArray again = bytesOf(RenderAt(m.ms));
                // The same moment drawn twice gives the same frame.
                ASSERT_EQ(drawn, again);
                EXPECT_TRUE(skipped == drawn);

                engine.AnaglyphRedCyan = false;
                engine.SkipHiddenBackground = true;
                FreeSceneBackground(engine);
                engine.SceneType = 0;
            }
        }
    }
}
