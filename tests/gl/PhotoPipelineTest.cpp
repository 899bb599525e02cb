// The photo pipeline on a 160 x 120 offscreen target with a frozen clock:
// photos prepared (at once and on a worker), uploaded and shown in turn on the
// two display slots at their phase times, photos that do not decode, the
// textures given back, the text printed on photos, and the GL-free steps
// (decoding, fitting, text placement, phases) on their own.
#include "gl/EglOffscreenTarget.h"
#include "tests/gl/GlTestSupport.h"
#include "platform/JpegImage.h"
#include "gl/qzSlideClass.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <limits>
#include <thread>

namespace {

constexpr int FrameW = 160;
constexpr int FrameH = 120;
// The default photo area of a 160 x 120 output is 60 x 45, centred.
constexpr int CentreX = 80;
constexpr int CentreY = 60;

Bitmap SolidBitmap(int w, int h, Bgr c, PixelFormat format = PixelFormat::pf24bit)
{
    Bitmap b(w, h, format);
    const int bytes = b.BytesPerPixel();
    for (int y = 0; y < h; ++y) {
        std::uint8_t* row = b.ScanLine(y);
        for (int x = 0; x < w; ++x) {
            row[x * bytes + 0] = static_cast<std::uint8_t>(c.B);
            row[x * bytes + 1] = static_cast<std::uint8_t>(c.G);
            row[x * bytes + 2] = static_cast<std::uint8_t>(c.R);
        }
    }
    return b;
}

QByteArray SolidJpeg(int w, int h, Bgr c)
{
    JpegImage jpeg;
    EXPECT_TRUE(jpeg.Encode(SolidBitmap(w, h, c), 95));
    return jpeg.Bytes();
}

// The process-wide photo settings back at their defaults.
void ResetPhotoSettings()
{
    PhotoTextOn = false;
    PhotoText.clear();
    PhotoTextFont = TTextFont{};
    PhotoTextAlign = PhotoTextCentre;
    PhotoTextOptions = TPhotoTextOptions{};
    EnlargeSmallPhotos = false;
    MemorySavingMode = false;
}

class PhotoPipeline : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetPhotoSettings();
        ASSERT_TRUE(target.IsValid()) << target.ErrorText.toStdString();
        clock.Freeze(1000);
        ASSERT_TRUE(engine.InitRender(target)) << engine.ErrorText.toStdString();
        // The ids these tests use as effects without a routine are made so
        // here, whatever the engine registers itself.
        for (const int id : {170, 171, 555}) {
            TPicEffectEntry entry;
            ASSERT_TRUE(PicEffectEntry(id, entry));
            engine.PicEffects.Register(entry.Routine, {});
        }
    }
    void TearDown() override { ResetPhotoSettings(); }

    Bitmap RenderAt(std::int32_t ms)
    {
        clock.Freeze(ms);
        Bitmap frame;
        bool read = false;
        engine.RenderFrame([&] { read = target.ReadFrameBGR(frame); });
        EXPECT_TRUE(read) << target.ErrorText.toStdString();
        return frame;
    }

    // Prepares, uploads and shows a photo at the clock's time, with effect
    // ids that have no routine: the photo shows at rest through its phases.
    // Effect 170 has no routine here (SetUp): the photo shows at rest.
    bool ShowPhoto(const QByteArray& jpeg, std::int32_t showStart, std::int32_t showEnd, std::int32_t hideStart,
                   std::int32_t hideEnd, int effect = 170)
    {
        EXPECT_TRUE(engine.PreparePic(jpeg)) << engine.ErrorText.toStdString();
        EXPECT_TRUE(engine.PicPrepared());
        EXPECT_TRUE(engine.UploadPic()) << engine.ErrorText.toStdString();
        return engine.ShowNextPic(effect, effect, showStart, showEnd, hideStart, hideEnd, 1, showStart, 0, 1, true);
    }

    bool IsTexture(GLuint id)
    {
        GlCurrentGuard guard(target);
        EXPECT_TRUE(guard);
        return id != 0 && glIsTexture(id) == GL_TRUE;
    }

    EglOffscreenTarget target{FrameW, FrameH};
    TqzPlayClock clock;
    TqzSlideClass engine{&clock};
};

} // namespace

// --- Two photos in turn ---

TEST_F(PhotoPipeline, ShowsPhotosInTurnOnTheTwoSlots)
{
    int loaded = 0;
    std::vector<std::pair<Tqz3DRect*, std::int32_t>> hiding;
    engine.OnPicLoaded = [&](TqzSlideClass* sender) {
        EXPECT_EQ(sender, &engine);
        ++loaded;
    };
    engine.OnPicHiding = [&](Tqz3DRect* plane) { hiding.emplace_back(plane, clock.GetPlayMs()); };
    Tqz3DRect* p0 = engine.PhotoSlots[0];
    Tqz3DRect* p1 = engine.PhotoSlots[1];

    // The first photo goes to slot 0; slot 1 is parked far ahead.
    ASSERT_TRUE(ShowPhoto(SolidJpeg(80, 60, Red), 1100, 1500, 3000, 3500));
    EXPECT_EQ(loaded, 1);
    EXPECT_EQ(engine.TargetPlane, p0);
    const GLuint redTex = engine.PreparedTexId;
    EXPECT_EQ(engine.PhotoSlotTextures[0], redTex);
    EXPECT_EQ(p0->TextureId, redTex);
    EXPECT_EQ(p1->ShowStart, 1000 + 1000000);
    EXPECT_EQ(p0->ShowStart, 1100);
    EXPECT_EQ(p0->HideEnd, 3500);
    // 80 x 60 shown in the 60 x 45 area.
    EXPECT_EQ(engine.PreparedPhoto.DisplayWidth, 60);
    EXPECT_EQ(engine.PreparedPhoto.DisplayHeight, 45);

    Bitmap frame = RenderAt(1050);  // before its show starts
    EXPECT_FALSE(p0->Visible);
    EXPECT_TRUE(PixelNear(frame, CentreX, CentreY, Black));

    frame = RenderAt(1200);  // showing: without an effect routine, at rest
    EXPECT_TRUE(p0->Visible);
    EXPECT_TRUE(PixelNear(frame, CentreX, CentreY, Red, 8));

    frame = RenderAt(2000);  // holding
    EXPECT_TRUE(PixelNear(frame, CentreX, CentreY, Red, 8));
    EXPECT_TRUE(PixelNear(frame, 53, CentreY, Red, 8));    // inside the 60-pixel-wide photo
    EXPECT_TRUE(PixelNear(frame, 46, CentreY, Black, 8));  // outside it
    EXPECT_TRUE(PixelNear(frame, CentreX, 33, Black, 8));
    EXPECT_FALSE(p1->Visible);
    EXPECT_TRUE(hiding.empty());

    // The second photo arrives as the first starts hiding: it goes to slot 1.
    clock.Freeze(3000);
    ASSERT_TRUE(ShowPhoto(SolidJpeg(80, 60, Blue), 3000, 3500, 6000, 6500));
    EXPECT_EQ(loaded, 2);
    EXPECT_EQ(engine.TargetPlane, p1);
    const GLuint blueTex = engine.PreparedTexId;
    EXPECT_NE(blueTex, redTex);
    EXPECT_EQ(engine.PhotoSlotTextures[1], blueTex);
    EXPECT_EQ(p1->TextureId, blueTex);
    EXPECT_EQ(p0->TextureId, redTex);

    frame = RenderAt(3200);  // slot 0 hides the red photo, slot 1 shows the blue one over it
    EXPECT_TRUE(p0->Visible);
    EXPECT_TRUE(p1->Visible);
    EXPECT_TRUE(PixelNear(frame, CentreX, CentreY, Blue, 8));
    ASSERT_FALSE(hiding.empty());
    EXPECT_EQ(hiding.back().first, p0);

    RenderAt(3500);  // the hide's last frame still reports the hiding plane
    EXPECT_TRUE(p0->Visible);
    EXPECT_EQ(hiding.back(), std::make_pair(p0, std::int32_t{3500}));
    const std::size_t reports = hiding.size();
    frame = RenderAt(3501);
    EXPECT_FALSE(p0->Visible);
    EXPECT_EQ(hiding.size(), reports);
    EXPECT_TRUE(PixelNear(frame, CentreX, CentreY, Blue, 8));
    EXPECT_TRUE(IsTexture(redTex));  // still slot 0's until a new photo comes

    // The third photo: slot 0 takes over the blue photo, which hides, and
    // slot 1 shows the new one; the red photo's texture is given back.
    clock.Freeze(6000);
    ASSERT_TRUE(ShowPhoto(SolidJpeg(80, 60, Green), 6000, 6300, 9000, 9300));
    EXPECT_EQ(loaded, 3);
    EXPECT_EQ(p0->TextureId, blueTex);
    EXPECT_EQ(engine.PhotoSlotTextures[0], blueTex);
    EXPECT_EQ(p0->HideStart, 6000);
    EXPECT_EQ(p0->HideEnd, 6500);
    EXPECT_FALSE(IsTexture(redTex));
    EXPECT_TRUE(IsTexture(blueTex));
    frame = RenderAt(6100);
    EXPECT_TRUE(p0->Visible);
    EXPECT_TRUE(PixelNear(frame, CentreX, CentreY, Green, 8));
    frame = RenderAt(6600);
    EXPECT_FALSE(p0->Visible);
    EXPECT_TRUE(PixelNear(frame, CentreX, CentreY, Green, 8));
}

TEST_F(PhotoPipeline, BothSlotsBusyLeavesThePhotoUnplaced)
{
    ASSERT_TRUE(ShowPhoto(SolidJpeg(80, 60, Red), 1000, 1000, 5000, 5000));
    RenderAt(1000);  // slot 0 shows
    ASSERT_TRUE(ShowPhoto(SolidJpeg(80, 60, Blue), 1000, 1000, 5000, 5000));
    RenderAt(2000);
    ASSERT_TRUE(engine.PhotoSlots[0]->Visible && engine.PhotoSlots[1]->Visible);
    const GLuint t0 = engine.PhotoSlots[0]->TextureId;
    const GLuint t1 = engine.PhotoSlots[1]->TextureId;

    int loaded = 0;
    engine.OnPicLoaded = [&](TqzSlideClass*) { ++loaded; };
    EXPECT_FALSE(ShowPhoto(SolidJpeg(80, 60, Green), 2000, 2000, 5000, 5000));
    EXPECT_EQ(loaded, 1);  // the owner still goes on
    EXPECT_EQ(engine.TargetPlane, engine.StagingPlane);
    EXPECT_EQ(engine.PhotoSlots[0]->TextureId, t0);
    EXPECT_EQ(engine.PhotoSlots[1]->TextureId, t1);
    EXPECT_TRUE(IsTexture(t0));
    EXPECT_TRUE(IsTexture(t1));
    const Bitmap frame = RenderAt(2100);
    EXPECT_TRUE(PixelNear(frame, CentreX, CentreY, Blue, 8));
}

TEST_F(PhotoPipeline, TexturesGoBackWhenReplacedOrReleased)
{
    // A photo uploaded but never shown is given back when the next one is
    // prepared.
    ASSERT_TRUE(engine.PreparePic(SolidJpeg(32, 32, Red)));
    ASSERT_TRUE(engine.UploadPic());
    const GLuint unused = engine.PreparedTexId;
    ASSERT_TRUE(IsTexture(unused));
    // Uploading the same photo again replaces its texture.
    ASSERT_TRUE(engine.UploadPic());
    EXPECT_FALSE(IsTexture(unused));
    const GLuint again = engine.PreparedTexId;
    ASSERT_TRUE(engine.PreparePic(SolidJpeg(32, 32, Blue)));
    EXPECT_FALSE(IsTexture(again));
    EXPECT_EQ(engine.PreparedTexId, 0u);

    ASSERT_TRUE(engine.UploadPic());
    ASSERT_TRUE(engine.ShowNextPic(0, 0, 1000, 1000, 2000, 2000, 1, 1000, 0, 1));
    RenderAt(1000);
    ASSERT_TRUE(ShowPhoto(SolidJpeg(32, 32, Green), 1000, 1000, 2000, 2000));
    const std::vector<GLuint> shown{engine.PhotoSlots[0]->TextureId, engine.PhotoSlots[1]->TextureId};
    for (GLuint id : shown)
        EXPECT_TRUE(IsTexture(id));

    ASSERT_TRUE(engine.FreeRender());
    EXPECT_EQ(engine.PreparedTexId, 0u);
    EXPECT_EQ(engine.TargetPlane, nullptr);
    for (GLuint id : shown)
        EXPECT_FALSE(IsTexture(id)) << id;
}

// --- Photos that do not decode, and nothing to show ---

TEST_F(PhotoPipeline, UndecodablePhotoBecomesTheErrorPicture)
{
    const QByteArray good = SolidJpeg(64, 64, Red);
    struct BadCase { const char* name; QByteArray bytes; };
    const BadCase cases[] = {
        {"empty", QByteArray()},
        {"not a JPEG", QByteArray("this is no picture at all")},
        {"header only", good.left(20)},
    };
    for (const BadCase& c : cases) {
        ASSERT_TRUE(engine.PreparePic(c.bytes)) << c.name;
        ASSERT_TRUE(engine.PicPrepared()) << c.name;
        EXPECT_FALSE(engine.PreparedPhoto.Decoded) << c.name;
        EXPECT_FALSE(engine.PreparedPhoto.ErrorText.isEmpty()) << c.name;
        EXPECT_EQ(engine.PreparedPhoto.DecodedWidth, 256) << c.name;
        EXPECT_EQ(engine.PreparedPhoto.DecodedHeight, 256) << c.name;
        // The error text is printed in red on the picture.
        const std::vector<std::uint8_t>& px = engine.PhotoLayer->Pixels;
        ASSERT_EQ(engine.PhotoLayer->BytesPerPixel, 3) << c.name;
        int red = 0;
        for (std::size_t i = 0; i + 2 < px.size(); i += 3)
            red += px[i + 2] > 200 && px[i] < 80 && px[i + 1] < 80;
        EXPECT_GT(red, 20) << c.name;
    }
    ASSERT_TRUE(engine.UploadPic());
    ASSERT_TRUE(engine.ShowNextPic(0, 0, 1000, 1000, 5000, 5000, 1, 1000, 0, 1));
    // Shown like any photo: the 256 x 256 picture fitted into 45 x 45.
    EXPECT_EQ(engine.PreparedPhoto.DisplayWidth, 45);
    const Bitmap frame = RenderAt(1500);
    EXPECT_TRUE(PixelNear(frame, CentreX, CentreY + 20, White, 40));
}

TEST_F(PhotoPipeline, NothingPreparedIsRefusedWithoutTouchingTheSlots)
{
    TqzSlideClass fresh(&clock);
    EXPECT_FALSE(fresh.PreparePic(SolidJpeg(8, 8, Red)));  // not bound
    EXPECT_FALSE(fresh.PicPrepared());
    EXPECT_FALSE(fresh.UploadPic());
    EXPECT_FALSE(fresh.ShowNextPic(0, 0, 0, 0, 0, 0, 1, 0, 0, 1));

    EXPECT_FALSE(engine.PicPrepared());
    EXPECT_FALSE(engine.UploadPic());
    EXPECT_EQ(engine.PreparedTexId, 0u);
    int loaded = 0;
    engine.OnPicLoaded = [&](TqzSlideClass*) { ++loaded; };
    EXPECT_FALSE(engine.ShowNextPic(0, 0, 1000, 1000, 2000, 2000, 1, 1000, 0, 1));
    EXPECT_FALSE(engine.ErrorText.isEmpty());
    EXPECT_EQ(loaded, 0);
    for (Tqz3DRect* slot : engine.PhotoSlots) {
        EXPECT_EQ(slot->TextureId, 0u);
        EXPECT_EQ(slot->ShowStart, 0);
    }
    EXPECT_EQ(engine.PhotoSlotTextures[0], 0u);
    const Bitmap frame = RenderAt(1500);
    EXPECT_TRUE(PixelNear(frame, CentreX, CentreY, Black));
    // Empty slots at play time 0 (the first frame of an export) report no
    // hiding photo.
    int hiding = 0;
    engine.OnPicHiding = [&](Tqz3DRect*) { ++hiding; };
    RenderAt(0);
    EXPECT_EQ(hiding, 0);
    EXPECT_FALSE(engine.PhotoSlots[0]->Visible);
}

TEST_F(PhotoPipeline, ShowNextPicUploadsAPreparedPhotoItself)
{
    ASSERT_TRUE(engine.PreparePic(SolidJpeg(40, 30, Green)));
    ASSERT_TRUE(engine.ShowNextPic(0, 0, 1000, 1000, 2000, 2000, 1, 1000, 0, 1));
    EXPECT_NE(engine.PreparedTexId, 0u);
    EXPECT_EQ(engine.PhotoSlots[0]->TextureId, engine.PreparedTexId);
    const Bitmap frame = RenderAt(1500);
    EXPECT_TRUE(PixelNear(frame, CentreX, CentreY, Green, 8));
}

TEST_F(PhotoPipeline, SixBySixMaskShowsNothing)
{
    Bitmap mask(6, 6, PixelFormat::pf8bit);
    ASSERT_TRUE(engine.PreparePic(QByteArray("never decoded"), &mask, true));
    EXPECT_TRUE(engine.PreparedPhoto.Transparent);
    EXPECT_TRUE(engine.PreparedPhoto.Decoded);
    ASSERT_TRUE(engine.UploadPic());
    ASSERT_TRUE(engine.ShowNextPic(0, 0, 1000, 1000, 5000, 5000, 1, 1000, 0, 1));
    engine.ClearColor = {0, 0, 1};
    const Bitmap frame = RenderAt(1500);
    EXPECT_TRUE(engine.PhotoSlots[0]->Visible);
    EXPECT_TRUE(PixelNear(frame, CentreX, CentreY, Blue, 4));
}

// A mask that hides the whole photo leaves every pixel as it was: the plane is
// played but not drawn. A mask with any opening is drawn as before.
TEST_F(PhotoPipeline, AMaskHidingAllOfThePhotoLeavesTheFrameAsItWas)
{
    struct Case { const char* Name; int OpenColumns; bool Clear; };
    for (const Case c : {Case{"all hidden", 0, true}, Case{"left half open", 8, false}}) {
        SCOPED_TRACE(c.Name);
        Bitmap mask(16, 16, PixelFormat::pf8bit);
        mask.SetPalette(CreateGrayPalette());
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                mask.ScanLine(y)[x] = x < c.OpenColumns ? 255 : 0;
        ASSERT_TRUE(engine.PreparePic(SolidJpeg(80, 60, Red), &mask, true));
        ASSERT_TRUE(engine.UploadPic());
        ASSERT_TRUE(engine.ShowNextPic(170, 170, 1000, 1000, 5000, 5000, 1, 1000, 0, 1));
        engine.ClearColor = {0, 0, 1};
        const Bitmap frame = RenderAt(1500);
        Tqz3DRect* shown = engine.PhotoSlots[0]->Visible ? engine.PhotoSlots[0] : engine.PhotoSlots[1];
        EXPECT_TRUE(shown->Visible);
        EXPECT_EQ(shown->DrawsNothing(), c.Clear);
        int blue = 0;
        for (int y = 0; y < FrameH; ++y)
            for (int x = 0; x < FrameW; ++x) {
                const Bgr p = PixelAt(frame, x, y);
                blue += p.B == 255 && p.G == 0 && p.R == 0 ? 1 : 0;
            }
        if (c.Clear)
            EXPECT_EQ(blue, FrameW * FrameH);
        else
            EXPECT_TRUE(PixelNear(frame, CentreX - 15, CentreY, Red, 8));
        EXPECT_TRUE(PixelNear(frame, CentreX + 15, CentreY, Blue, 4));
        engine.PhotoSlots[0]->Visible = engine.PhotoSlots[1]->Visible = false;
    }
}

// --- The worker ---

TEST_F(PhotoPipeline, DecodeJobFinishesAndIsCollected)
{
    ASSERT_TRUE(engine.PreparePic(SolidJpeg(400, 300, Red), nullptr, false, true));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!engine.PicPrepared() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ASSERT_TRUE(engine.PicPrepared());
    EXPECT_TRUE(engine.PreparedPhoto.Decoded);
    EXPECT_EQ(engine.PreparedPhoto.DecodedWidth, 400);
    EXPECT_EQ(engine.PreparedPhoto.DisplayWidth, 60);
    EXPECT_FALSE(engine.PhotoLayer->Pixels.empty());
    ASSERT_TRUE(engine.UploadPic());
    ASSERT_TRUE(engine.ShowNextPic(0, 0, 1000, 1000, 5000, 5000, 1, 1000, 0, 1));
    const Bitmap frame = RenderAt(1500);
    EXPECT_TRUE(PixelNear(frame, CentreX, CentreY, Red, 8));
}

TEST_F(PhotoPipeline, NewerPreparationReplacesARunningOne)
{
    // The second photo stops the first; uploading waits for the worker.
    ASSERT_TRUE(engine.PreparePic(SolidJpeg(1200, 900, Red), nullptr, false, true));
    ASSERT_TRUE(engine.PreparePic(SolidJpeg(120, 90, Blue), nullptr, false, true));
    ASSERT_TRUE(engine.UploadPic());
    EXPECT_TRUE(engine.PicPrepared());
    EXPECT_EQ(engine.PreparedPhoto.DecodedWidth, 120);
    ASSERT_TRUE(engine.ShowNextPic(0, 0, 1000, 1000, 5000, 5000, 1, 1000, 0, 1));
    const Bitmap frame = RenderAt(1500);
    EXPECT_TRUE(PixelNear(frame, CentreX, CentreY, Blue, 8));

    // A worker still running when the binding goes is stopped with it.
    ASSERT_TRUE(engine.PreparePic(SolidJpeg(1200, 900, Green), nullptr, false, true));
    EXPECT_TRUE(engine.FreeRender());
    EXPECT_FALSE(engine.PicPrepared());
    ASSERT_TRUE(engine.InitRender(target));
    EXPECT_FALSE(engine.PicPrepared());
    EXPECT_EQ(engine.PreparedTexId, 0u);
}

TEST(PhotoDecodeJob, HandsItsResultOverOnce)
{
    TPhotoJobInput input;
    input.Jpeg = SolidJpeg(100, 50, Green);
    input.AreaWidth = 700;
    input.AreaHeight = 525;
    TPhotoDecodeJob job;
    TPhotoJobResult result;
    EXPECT_FALSE(job.Take(result));
    ASSERT_TRUE(job.Start(input));
    EXPECT_FALSE(job.Start(input));  // one at a time
    EXPECT_TRUE(job.IsPending());
    ASSERT_TRUE(job.Take(result));
    EXPECT_FALSE(job.IsPending());
    EXPECT_TRUE(result.Prepared);
    EXPECT_EQ(result.PixelWidth, 128);
    EXPECT_EQ(result.PixelHeight, 64);
    EXPECT_EQ(result.BytesPerPixel, 3);
    EXPECT_EQ(result.Pixels.size(), 128u * 64u * 3u);
    EXPECT_FALSE(job.Take(result));
    // A cancelled job leaves nothing to take.
    ASSERT_TRUE(job.Start(input));
    job.Cancel();
    EXPECT_FALSE(job.IsPending());
    EXPECT_FALSE(job.Take(result));
}

// --- Text on photos ---

TEST_F(PhotoPipeline, PrintsTheTextWhereTheAlignmentPutsIt)
{
    engine.PhotoAreaWidth = FrameW;
    engine.PhotoAreaHeight = FrameH;
    PhotoTextOn = true;
    PhotoText = QStringLiteral("WWWW");
    PhotoTextFont.Font.setPixelSize(24);
    PhotoTextFont.Font.setBold(true);
    PhotoTextFont.Color = RgbColor(255, 0, 0);
    const Bgr grey{128, 128, 128};

    struct AlignCase { int align; bool left, top; };
    for (auto c : {AlignCase{4, true, true}, AlignCase{8, false, false}, AlignCase{10, false, true}}) {
        PhotoTextAlign = c.align;
        ASSERT_TRUE(engine.PreparePic(SolidJpeg(FrameW, FrameH, grey)));
        const TPreparedPhotoInfo& info = engine.PreparedPhoto;
        ASSERT_TRUE(info.TextDrawn) << c.align;
        ASSERT_EQ(info.DisplayWidth, FrameW);
        const QRect r = info.TextRect;
        EXPECT_EQ(r.left() == 0, c.left) << c.align;
        EXPECT_EQ(r.top() == 0, c.top) << c.align;
        if (!c.left) {
            EXPECT_EQ(r.right(), FrameW - 1) << c.align;
        }
        if (!c.top) {
            EXPECT_EQ(r.bottom(), FrameH - 1) << c.align;
        }

        ASSERT_TRUE(engine.UploadPic());
        ASSERT_TRUE(engine.ShowNextPic(0, 0, 1000, 1000, 1000000, 1000000, 1, 1000, 0, 1));
        const Bitmap frame = RenderAt(1500);
        // Red letters inside the text's box; the opposite corner stays grey.
        int red = 0;
        for (int y = r.top(); y <= r.bottom(); ++y) {
            for (int x = r.left(); x <= r.right(); ++x) {
                const Bgr p = PixelAt(frame, x, y);
                red += p.R > 200 && p.G < 60 && p.B < 60;
            }
        }
        EXPECT_GT(red, 30) << c.align;
        const int ox = c.left ? FrameW - 4 : 3;
        const int oy = c.top ? FrameH - 4 : 3;
        EXPECT_TRUE(PixelNear(frame, ox, oy, grey, 10)) << c.align;
        // Each photo on its own: the slot is freed for the next one.
        clock.Freeze(1000);
        engine.PhotoSlots[0]->Visible = false;
        engine.PhotoSlots[1]->Visible = false;
    }
}

TEST(PhotoText, PositionsAndRandomCodes)
{
    struct PosCase { int align, x, y; };
    // A 30 x 10 text on a 100 x 50 photo.
    for (auto c : {PosCase{2, 35, 20}, PosCase{3, 35, 0}, PosCase{4, 0, 0}, PosCase{5, 0, 20}, PosCase{6, 0, 40},
                   PosCase{7, 35, 40}, PosCase{8, 70, 40}, PosCase{9, 70, 20}, PosCase{10, 70, 0},
                   PosCase{11, 0, 0}, PosCase{-3, 0, 0}}) {
        EXPECT_EQ(PhotoTextPosition(c.align, 100, 50, 30, 10), QPoint(c.x, c.y)) << c.align;
    }
    // Halves truncate toward zero, also for a text larger than the photo.
    EXPECT_EQ(PhotoTextPosition(2, 101, 51, 30, 10), QPoint(35, 20));
    EXPECT_EQ(PhotoTextPosition(2, 20, 10, 31, 13), QPoint(-5, -1));

    // Code 0 never centres, code 1 may; every draw stays on the table.
    for (int r = 0; r < 9; ++r) {
        auto fixed = [r](int n) { return std::min(r, n - 1); };
        const int a0 = ResolvePhotoTextAlign(0, fixed);
        EXPECT_GE(a0, 3);
        EXPECT_LE(a0, 10);
        EXPECT_EQ(ResolvePhotoTextAlign(1, fixed), 2 + r);
    }
    EXPECT_EQ(ResolvePhotoTextAlign(0, [](int) { return 0; }), 3);
    EXPECT_EQ(ResolvePhotoTextAlign(1, [](int) { return 0; }), PhotoTextCentre);
    EXPECT_EQ(ResolvePhotoTextAlign(0, [](int) { return 99; }), 10);
    EXPECT_EQ(ResolvePhotoTextAlign(1, [](int) { return -5; }), 2);
    EXPECT_EQ(ResolvePhotoTextAlign(7), 7);
    for (int i = 0; i < 200; ++i)
        EXPECT_NE(ResolvePhotoTextAlign(0), PhotoTextCentre);
}

// --- Decoding and fitting, without GL ---

TEST(PhotoPreparation, TextureAndDisplaySizes)
{
    struct FitCase {
        int w, h, areaW, areaH;
        bool memorySaving, enlarge;
        int texW, texH, pw, ph, dw, dh;
    };
    const FitCase cases[] = {
        {300, 200, 700, 525, false, false, 512, 256, 300, 200, 300, 200},
        {300, 200, 700, 525, true, false, 300, 200, 300, 200, 300, 200},
        {3000, 2000, 700, 525, false, false, 1024, 1024, 1024, 683, 700, 467},
        {200, 150, 700, 525, false, false, 256, 256, 200, 150, 200, 150},
        {200, 150, 700, 525, false, true, 256, 256, 200, 150, 700, 525},
        {100, 400, 700, 525, false, false, 128, 512, 100, 400, 100, 400},
        {100, 800, 700, 525, false, false, 128, 1024, 100, 800, 66, 525},
    };
    for (const FitCase& c : cases) {
        TPhotoJobInput input;
        input.AreaWidth = c.areaW;
        input.AreaHeight = c.areaH;
        input.MemorySaving = c.memorySaving;
        input.Enlarge = c.enlarge;
        TPhotoJobResult result;
        ASSERT_TRUE(PreparePhotoTexture(SolidBitmap(c.w, c.h, Green), input, result)) << c.w << "x" << c.h;
        const TPreparedPhotoInfo& info = result.Info;
        EXPECT_EQ(info.TexWidth, c.texW) << c.w << "x" << c.h;
        EXPECT_EQ(info.TexHeight, c.texH) << c.w << "x" << c.h;
        EXPECT_EQ(info.PhotoWidth, c.pw) << c.w << "x" << c.h;
        EXPECT_EQ(info.PhotoHeight, c.ph) << c.w << "x" << c.h;
        EXPECT_EQ(info.DisplayWidth, c.dw) << c.w << "x" << c.h;
        EXPECT_EQ(info.DisplayHeight, c.dh) << c.w << "x" << c.h;
        EXPECT_EQ(result.PixelWidth, c.texW);
        EXPECT_EQ(result.Pixels.size(), static_cast<std::size_t>(c.texW) * c.texH * 3);
    }

    // The rectangle of a 300 x 200 photo in its 512 x 256 texture.
    TPhotoJobInput input;
    input.AreaWidth = 700;
    input.AreaHeight = 525;
    TPhotoJobResult result;
    ASSERT_TRUE(PreparePhotoTexture(SolidBitmap(300, 200, Green), input, result));
    EXPECT_FLOAT_EQ(result.TexRect.Left, 1.0f / 512);
    EXPECT_FLOAT_EQ(result.TexRect.Top, 199.0f / 200);
    EXPECT_FLOAT_EQ(result.TexRect.Right, 299.0f / 512);
    EXPECT_FLOAT_EQ(result.TexRect.Bottom, 1 - 199.0f / 256);
    // Rows are staged bottom-up: the photo sits in the top rows of the
    // texture, which are the last rows of the buffer.
    const std::size_t rowBytes = 512 * 3;
    EXPECT_EQ(result.Pixels[(255) * rowBytes + 1], 255);  // top row, green
    EXPECT_EQ(result.Pixels[1], 0);                        // bottom row, unused canvas
}

TEST(PhotoPreparation, DisplaySizeTable)
{
    struct SizeCase { int pw, ph, aw, ah; bool enlarge; int dw, dh; };
    for (auto c : {SizeCase{200, 150, 700, 525, false, 200, 150}, SizeCase{200, 150, 700, 525, true, 700, 525},
                   SizeCase{1024, 683, 700, 525, false, 700, 467}, SizeCase{683, 1024, 700, 525, false, 350, 525},
                   SizeCase{700, 525, 700, 525, false, 700, 525}, SizeCase{5000, 1, 700, 525, false, 700, 1},
                   SizeCase{0, 10, 700, 525, false, 0, 0}, SizeCase{80, 60, 0, 0, true, 80, 60}}) {
        EXPECT_EQ(PhotoDisplaySize(c.pw, c.ph, c.aw, c.ah, c.enlarge), QSize(c.dw, c.dh)) << c.pw << "x" << c.ph;
    }
}

TEST(PhotoPreparation, MasksBecomeTheAlpha)
{
    // A 40 x 30 photo with a 20 x 15 mask: transparent left half, opaque
    // right half, resampled to the photo's size.
    Bitmap mask(20, 15, PixelFormat::pf8bit);
    for (int y = 0; y < 15; ++y) {
        std::uint8_t* row = mask.ScanLine(y);
        for (int x = 0; x < 20; ++x)
            row[x] = x < 10 ? 0 : 255;
    }
    TPhotoJobInput input;
    input.Jpeg = SolidJpeg(40, 30, Red);
    input.UseMask = true;
    input.Mask = mask;
    Bitmap decoded;
    TPreparedPhotoInfo info;
    ASSERT_TRUE(DecodePhoto(input, decoded, info));
    EXPECT_TRUE(info.Decoded);
    EXPECT_TRUE(info.Masked);
    ASSERT_EQ(decoded.Format(), PixelFormat::pf32bit);
    ASSERT_EQ(decoded.Width(), 40);
    EXPECT_EQ(decoded.ScanLine(10)[5 * 4 + 3], 0);
    EXPECT_EQ(decoded.ScanLine(10)[35 * 4 + 3], 255);
    EXPECT_GT(decoded.ScanLine(10)[35 * 4 + 2], 240);  // the colour is kept

    // A 32-bit photo gives a 32-bit texture.
    input.AreaWidth = 700;
    input.AreaHeight = 525;
    TPhotoJobResult result;
    ASSERT_TRUE(PreparePhotoTexture(decoded, input, result));
    EXPECT_EQ(result.BytesPerPixel, 4);

    // A 6 x 6 mask stands for a transparent photo: the bytes are not decoded.
    input.Jpeg = QByteArray("garbage");
    input.Mask = Bitmap(6, 6, PixelFormat::pf8bit);
    ASSERT_TRUE(DecodePhoto(input, decoded, info));
    EXPECT_TRUE(info.Transparent);
    ASSERT_EQ(decoded.Width(), 64);
    ASSERT_EQ(decoded.Format(), PixelFormat::pf32bit);
    for (int y = 0; y < 64; ++y) {
        const std::uint8_t* row = decoded.ScanLine(y);
        for (int i = 0; i < 64 * 4; ++i)
            ASSERT_EQ(row[i], 0);
    }

    // Without UseMask the mask is ignored; a tiny photo is the error picture.
    input.UseMask = false;
    input.Jpeg = SolidJpeg(1, 8, Red);
    ASSERT_TRUE(DecodePhoto(input, decoded, info));
    EXPECT_FALSE(info.Decoded);
    EXPECT_FALSE(info.ErrorText.isEmpty());
    EXPECT_EQ(decoded.Width(), 256);
    EXPECT_EQ(decoded.Format(), PixelFormat::pf24bit);
}

// --- Phases and the effect step ---

TEST(PhotoPhases, PhaseAtEachTime)
{
    using Phase = TqzSlideClass::TPicPhase;
    Tkd3DScene scene;
    Tqz3DRect plane(&scene);
    struct PhaseCase {
        std::int32_t showStart, showEnd, hideStart, hideEnd, now;
        Phase phase;
        float progress;
    };
    constexpr std::int32_t top = std::numeric_limits<std::int32_t>::max();
    const PhaseCase cases[] = {
        {1000, 2000, 5000, 6000, 999, Phase::Waiting, 0},
        {1000, 2000, 5000, 6000, 1000, Phase::Showing, 0},
        {1000, 2000, 5000, 6000, 1500, Phase::Showing, 0.5f},
        {1000, 2000, 5000, 6000, 2000, Phase::Holding, 1},
        {1000, 2000, 5000, 6000, 4999, Phase::Holding, 1},
        {1000, 2000, 5000, 6000, 5000, Phase::Hiding, 0},
        {1000, 2000, 5000, 6000, 5750, Phase::Hiding, 0.75f},
        {1000, 2000, 5000, 6000, 6000, Phase::Hiding, 1},
        {1000, 2000, 5000, 6000, 6001, Phase::Gone, 1},
        // Phases of no length are complete at once.
        {1000, 1000, 5000, 5000, 1000, Phase::Holding, 1},
        {1000, 1000, 5000, 5000, 5000, Phase::Hiding, 1},
        {1000, 1000, 5000, 5000, 5001, Phase::Gone, 1},
        // Across the wrap of the clock.
        {top - 99, PlaySumMs(top, 101), PlaySumMs(top, 1001), PlaySumMs(top, 2001), PlaySumMs(top, 1), Phase::Showing,
         0.5f},
        {top - 99, PlaySumMs(top, 101), PlaySumMs(top, 1001), PlaySumMs(top, 2001), top - 100, Phase::Waiting, 0},
    };
    for (const PhaseCase& c : cases) {
        plane.ShowStart = c.showStart;
        plane.ShowEnd = c.showEnd;
        plane.HideStart = c.hideStart;
        plane.HideEnd = c.hideEnd;
        const TqzSlideClass::TPicPhaseState s = TqzSlideClass::PicPhaseAt(plane, c.now);
        EXPECT_EQ(s.Phase, c.phase) << c.now;
        EXPECT_FLOAT_EQ(s.Progress, c.progress) << c.now;
    }
}

TEST_F(PhotoPipeline, EffectIdsWithoutRoutineShowThePlaneAtRest)
{
    ASSERT_TRUE(engine.PreparePic(SolidJpeg(80, 60, Red)));
    ASSERT_TRUE(engine.UploadPic());
    Tqz3DRect* p0 = engine.PhotoSlots[0];
    for (int id : {170, 171, 1000, 556, -1}) {
        clock.Freeze(1000);
        p0->Visible = false;
        ASSERT_TRUE(engine.ShowNextPic(id, id, 1000, 2000, 3000, 4000, 1, 1000, 0, 1)) << id;
        // The staged photo starts transparent; at rest it is opaque at its
        // base size.
        p0->SetAlpha(0);
        p0->SetWidth(0.5f);
        engine.RenderFrame();
        EXPECT_TRUE(p0->Visible) << id;
        EXPECT_FLOAT_EQ(p0->GetAlpha(), 1) << id;
        EXPECT_FLOAT_EQ(p0->GetWidth(), p0->BaseWidth) << id;
        EXPECT_GT(p0->BaseWidth, 0) << id;
        EXPECT_EQ(p0->TexRect, p0->BaseTexRect) << id;
        clock.Freeze(3500);
        p0->SetAlpha(0);
        engine.RenderFrame();
        EXPECT_TRUE(p0->Visible) << id;
        EXPECT_FLOAT_EQ(p0->GetAlpha(), 1) << id;
        clock.Freeze(4001);
        engine.RenderFrame();
        EXPECT_FALSE(p0->Visible) << id;
    }
}

TEST_F(PhotoPipeline, RegisteredRoutineRunsForItsPhase)
{
    std::vector<TPicEffectArgs> calls;
    engine.PicEffects.Register(TPicEffectRoutine::EffectFade, [&](const TPicEffectArgs& a) {
        calls.push_back(a);
        const TPicEffectStep step = PicEffectStep(a.Start, a.Now, a.End, a.Hide, a.Fade);
        a.Plane->SetAlpha(step.Alpha);
        a.Plane->Visible = a.Plane->GetAlpha() > 0;
    });
    ASSERT_TRUE(ShowPhoto(SolidJpeg(80, 60, Red), 1000, 2000, 3000, 4000, 0));
    // Id 0 is the fade.
    Tqz3DRect* p0 = engine.PhotoSlots[0];
    Bitmap frame = RenderAt(1000);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].Start, 1000u);
    EXPECT_EQ(calls[0].Now, 1000u);
    EXPECT_EQ(calls[0].End, 2000u);
    EXPECT_EQ(calls[0].Plane, p0);
    EXPECT_FALSE(calls[0].Hide);
    EXPECT_TRUE(calls[0].Fade);
    EXPECT_FALSE(p0->Visible);  // a fade starts fully transparent
    EXPECT_TRUE(PixelNear(frame, CentreX, CentreY, Black));

    frame = RenderAt(1500);
    EXPECT_NEAR(p0->GetAlpha(), 0.5f, 1e-6);
    EXPECT_TRUE(PixelNear(frame, CentreX, CentreY, Bgr{0, 0, 128}, 10));
    frame = RenderAt(3750);
    EXPECT_TRUE(calls.back().Hide);
    EXPECT_EQ(calls.back().Start, 3000u);
    EXPECT_NEAR(p0->GetAlpha(), 0.25f, 1e-6);
    EXPECT_TRUE(PixelNear(frame, CentreX, CentreY, Bgr{0, 0, 64}, 10));
}

TEST(PhotoPlanes, CopyPlaneStateCarriesTheDisplayState)
{
    Tkd3DScene scene;
    Tqz3DRect source(&scene);
    Tqz3DRect dest(&scene);
    dest.DepthTest = false;
    dest.Layer = 2;
    source.SetFrameCount(3);
    source.FrameTextures = {7, 8, 9};
    source.FrameRects[2] = TTexRect{0.1f, 0.9f, 0.8f, 0.2f};
    source.FrameDelays = {10, 20};  // shorter than the count: sized to it
    source.CurFrame = 2;
    source.TextureId = 9;
    source.SetColor(1, 0.5f, 0.25f, 0.75f);
    source.X = 1;
    source.Y = 2;
    source.AngleZ = 30;
    source.SetWidth(4);
    source.SetHeight(3);
    source.BaseWidth = 4;
    source.BaseHeight = 3;
    source.Visible = true;
    source.Textured = true;
    source.ShowEffect = 12;
    source.HideEffect = 400;
    source.ShowStart = 1;
    source.ShowEnd = 2;
    source.HideStart = 3;
    source.HideEnd = 4;
    source.ZoomFrom = 0.5f;
    source.ZoomTo = 1.5f;
    source.ZoomStartMs = 100;
    source.ZoomTimeMs = 900;

    TqzSlideClass::CopyPlaneState(source, dest);
    EXPECT_EQ(dest.FrameCount(), 3);
    EXPECT_EQ(dest.FrameDelays.size(), 3u);
    EXPECT_EQ(dest.FrameTextures, source.FrameTextures);
    EXPECT_EQ(dest.FrameRects[2], source.FrameRects[2]);
    EXPECT_EQ(dest.CurFrame, 2);
    EXPECT_EQ(dest.TextureId, 9u);
    EXPECT_FLOAT_EQ(dest.GetAlpha(), 0.75f);
    EXPECT_FLOAT_EQ(dest.CornerColors[2].G, 0.5f);
    EXPECT_FLOAT_EQ(dest.X, 1);
    EXPECT_FLOAT_EQ(dest.AngleZ, 30);
    EXPECT_FLOAT_EQ(dest.GetWidth(), 4);
    EXPECT_FLOAT_EQ(dest.BaseHeight, 3);
    EXPECT_TRUE(dest.Visible);
    EXPECT_EQ(dest.HideEffect, 400);
    EXPECT_EQ(dest.HideEnd, 4);
    // The zoom travels with the photo; the slot keeps its own drawing flags.
    EXPECT_FLOAT_EQ(dest.ZoomFrom, 0.5f);
    EXPECT_EQ(dest.ZoomTimeMs, 900u);
    EXPECT_FALSE(dest.DepthTest);
    EXPECT_EQ(dest.Layer, 2);
}
