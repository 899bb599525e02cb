// The embellishment preview on an offscreen target with a frozen clock: frame
// sheets from names and GIFs, opacity under the blend modes, positions with
// the margin, the appear motion; and the preview's pure rules.
#include "dialogmodels/SprinkleDialogLists.h"
#include "dialogmodels/PreviewTextureFile.h"
#include "dialogmodels/SprinklePreview.h"
#include "gl/EglOffscreenTarget.h"
#include "gl/GlApi.h"
#include "gl/PlayClock.h"
#include "gl/qzSlideClass.h"
#include "tests/TestSupport.h"
#include "tests/dialogs/SceneFixtures.h"
#include "tests/media/MediaTestPictures.h"
#include "gl/SceneGL.h"
#include "platform/JpegImage.h"
#include "tools/SceneFileWriter.h"

#include <QFile>
#include <QImage>

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <map>

namespace {

// The target, the preview and the expected coordinates share this window size. A centred picture
// of 64 x 64 therefore starts at x = (320 - 64) / 2 = 128 and covers the probe point (160, 120).
constexpr int ViewW = 320;
constexpr int ViewH = 240;

// The channels are ints, so differences can go below 0 and sums past 255 before a test clamps
// them. The order is that of the frame's bytes: pure red is {0, 0, 255}.
struct Bgr8 {
    int B, G, R;
};

// Steps 3 bytes per pixel, so the frame must be a 24-bit one, and x and y must lie inside it,
// since nothing here checks them.
Bgr8 Probe(const Bitmap& frame, int x, int y)
{
    const std::uint8_t* p = frame.ScanLine(y) + 3 * x;
    return {p[0], p[1], p[2]};
}

// Compares channel by channel. The default of 3 absorbs rounding in blending and halving; tests
// that expect a clear difference pass 10 together with EXPECT_FALSE.
bool Near(Bgr8 a, Bgr8 b, int tolerance = 3)
{
    return std::abs(a.B - b.B) <= tolerance && std::abs(a.G - b.G) <= tolerance && std::abs(a.R - b.R) <= tolerance;
}

std::string Text(Bgr8 c)
{
    return "(" + std::to_string(c.B) + "," + std::to_string(c.G) + "," + std::to_string(c.R) + ")";
}

// A 24-bit BMP of w x h; color(x, y) gives each pixel as RGB.
QString WriteBmp(const QString& path, int w, int h, const std::function<QRgb(int, int)>& color)
{
    QImage image(w, h, QImage::Format_RGB888);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, color(x, y));
    // An ASSERT cannot stand in a function that returns a value, so a failed save is recorded here
    // and the path is returned all the same.
    EXPECT_TRUE(image.save(path, "BMP"));
    return path;
}

// The test framework builds a new fixture for each test, so every test starts with its own target,
// clock and preview. A test loads and shows a file, moves the frozen clock with RenderAt and
// probes the pixels that come back.
class SprinklePreviewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(target.IsValid()) << target.ErrorText.toStdString();
        // The clock is frozen before the preview starts, so 1000 is the zero point of the times in
        // the tests: a picture shown before any other render begins at 1000 ms.
        clock.Freeze(1000);
        ASSERT_TRUE(preview.Init(target, QSize(ViewW, ViewH))) << preview.ErrorText.toStdString();
        // The closing slash lets the tests append a bare file name.
        folder = MakeTestDir(QStringLiteral("sprinklepreview")) + QStringLiteral("/");
        white = WriteBmp(folder + QStringLiteral("white.bmp"), 64, 64, [](int, int) { return qRgb(255, 255, 255); });
    }

    // Sets the clock to an absolute time, not a step, and leaves it there: whatever is shown after
    // this call starts at ms.
    Bitmap RenderAt(std::int32_t ms)
    {
        clock.Freeze(ms);
        Bitmap frame;
        bool read = false;
        // The pixels are read inside the engine's callback. The flag stays false if the callback
        // is not run or the read fails, so both cases are reported below.
        preview.Engine().RenderFrame([&] { read = target.ReadFrameBGR(frame); });
        EXPECT_TRUE(read) << target.ErrorText.toStdString();
        return frame;
    }

    // Loads and shows a file with the dialog's values, as the step wizard does.
    void Show(const QString& file, const TSprinkleDialogResult& d)
    {
        // Loading comes first, because the position, look and effects are then written into
        // WorkSprinkle, and ShowSprinkle works from that record. A failed ASSERT leaves this
        // helper but not the test that called it.
        ASSERT_TRUE(preview.LoadSprinkle(file, d));
        preview.WorkSprinkle.PosX = d.CCB;
        preview.ApplyLook(d);
        RefShowHideEff(preview.WorkSprinkle, d);
        ASSERT_TRUE(preview.ShowSprinkle(file)) << preview.ErrorText.toStdString();
    }

    // Finishes the texture file before reading it back, so the tests look at the bytes as stored
    // on disk, padding to the texture size included.
    QByteArray TexBytes()
    {
        EXPECT_TRUE(preview.FinishTexFile());
        return ReadTestFile(preview.TexFile);
    }

    // Members are destroyed in reverse order, so the preview goes first, while the target it draws
    // on and the clock it points to still exist. Keep both declared above it.
    EglOffscreenTarget target{ViewW, ViewH};
    TqzPlayClock clock;
    TSprinklePreview preview{&clock};
    QString folder;
    QString white;
};

} // namespace

TEST_F(SprinklePreviewTest, ANamedSheetStepsItsFramesAtItsDelay)
{
    // Eight frames of 64 x 64, each its own shade of blue.
    const QString snow = WriteBmp(folder + QStringLiteral("snow_64x64_80.bmp"), 256, 128,
                                  [](int x, int y) { return qRgb(0, 0, 20 + 25 * ((y / 64) * 4 + x / 64)); });
    TSprinkleDialogResult d;
    Show(snow, d);
    const TSprinkleRcd& w = preview.WorkSprinkle;
    // The file name gives all three values: frames of 64 x 64 at 80 ms. The sheet of 256 x 128
    // then holds 4 x 2 = 8 frames.
    EXPECT_EQ(w.ImgW, 64);
    EXPECT_EQ(w.ImgH, 64);
    EXPECT_EQ(w.ImgTM, 80);
    EXPECT_EQ(preview.SheetFrameCount, 8);
    EXPECT_EQ(preview.FrameDelays, std::vector<std::uint16_t>(8, 80));
    EXPECT_EQ(preview.TexWidth, 256);
    EXPECT_EQ(preview.TexHeight, 128);
    // The picture kept for display is a single frame wide, not the 256 of the whole sheet.
    EXPECT_EQ(preview.PictureBmp.Width(), 64);

    // The frame at the centre changes every 80 ms, wrapping after eight.
    for (int step = 0; step < 10; ++step) {
        const int frame = step % 8;
        // The first and last millisecond of each frame's time pin both edges of the switch. Step 8
        // begins at 1000 + 640 = 1640 ms and must show frame 0 again.
        for (int offset : {0, 79}) {
            const Bitmap shot = RenderAt(1000 + 80 * step + offset);
            const Bgr8 c = Probe(shot, ViewW / 2, ViewH / 2);
            // The blues run from 20 to 195 in steps of 25, far more than the tolerance of 3, so a
            // neighbouring frame cannot pass for the right one.
            EXPECT_TRUE(Near(c, {20 + 25 * frame, 0, 0})) << "step " << step << " +" << offset << " " << Text(c);
        }
    }
}

TEST_F(SprinklePreviewTest, HalfOpacityBlendsOrHalvesByTheBlendMode)
{
    // The background is sampled before anything is shown; both blend results below are worked out
    // from it.
    const Bgr8 back = Probe(RenderAt(1000), ViewW / 2, ViewH / 2);

    // "Normal": a 32-bit texture with alpha 128 blended over the background.
    TSprinkleDialogResult d;
    // Opacity in percent: 50 of 100 becomes 255 / 2 = 127.5, rounded to the 128 found in the
    // texture.
    d.SpinEdit[4] = 50;
    d.ComboBox3 = 0;
    Show(white, d);
    EXPECT_EQ(preview.TexBytesPerPixel, 4);
    QByteArray tex = TexBytes();
    ASSERT_EQ(tex.size(), 64 * 64 * 4);
    // The fourth byte is the first pixel's alpha. The opacity sits there alone, and the colour
    // bytes keep their full 255.
    EXPECT_EQ(static_cast<std::uint8_t>(tex[3]), 128);
    EXPECT_EQ(static_cast<std::uint8_t>(tex[0]), 255);
    Bgr8 c = Probe(RenderAt(1001), ViewW / 2, ViewH / 2);
    const Bgr8 blended{(255 + back.B) / 2, (255 + back.G) / 2, (255 + back.R) / 2};
    EXPECT_TRUE(Near(c, blended)) << Text(c) << " over " << Text(back);

    // "Adding": the 24-bit texture keeps its bits with its colours halved, and
    // is added to the background.
    d.ComboBox3 = 1;
    Show(white, d);
    EXPECT_EQ(preview.TexBytesPerPixel, 3);
    tex = TexBytes();
    ASSERT_EQ(tex.size(), 64 * 64 * 3);
    // Without an alpha channel the opacity has to go into the colours: white's 255 becomes 128.
    EXPECT_EQ(static_cast<std::uint8_t>(tex[0]), 128);
    c = Probe(RenderAt(1002), ViewW / 2, ViewH / 2);
    // The sum is clamped because a channel cannot go past 255: a background of 200 would give 255,
    // not 328.
    const Bgr8 added{std::min(255, back.B + 128), std::min(255, back.G + 128), std::min(255, back.R + 128)};
    EXPECT_TRUE(Near(c, added)) << Text(c) << " over " << Text(back);
}

TEST_F(SprinklePreviewTest, AScenesTextsPhotosAndPlaceFollowTheDialog)
{
    const QString scene = SlotAndTextsScene(folder + QStringLiteral("slot.qz3ds"));
    TSprinkleDialogResult d;
    d.CurScaleX = 1.5f;
    d.CurScaleY = 0.5f;
    // The user's second line; the first comes from the scene.
    d.SceneTexts[1].ReSet = 1;
    d.SceneTexts[1].Text = QStringLiteral("Ours");
    d.SceneTexts[1].Color = RgbColor(0, 255, 0);
    // The preview works on the dialog's own values through this pointer, which is how the scene's
    // photo number and first text can turn up in d below.
    preview.SceneState = &d;
    preview.PhotoCount = 2;
    std::vector<int> asked;
    // Stands in for the album: it notes each index the preview asks for and returns a small blue
    // JPEG, so the test can tell which photo went into the slot.
    preview.PhotoJpeg = [&](int index) {
        asked.push_back(index);
        Bitmap photo(40, 30);
        photo.Fill(RgbColor(0, 0, 255));
        JpegImage jpeg;
        EXPECT_TRUE(jpeg.Encode(photo, 90));
        return jpeg.Bytes();
    };
    d.CCB = 4;
    preview.LoadSprinkle(scene, d);
    preview.WorkSprinkle.PosX = 4;
    ASSERT_TRUE(preview.ShowSprinkle(scene)) << preview.ErrorText.toStdString();
    TqzGL3DObjectList* shown = preview.SceneObject;
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(preview.SceneTextCount, 2);
    EXPECT_EQ(preview.ScenePhotoSlotCount, 1);
    // The scene's own photo (3, round the two album photos) and first line
    // come into the dialog; the user's line goes into the scene.
    EXPECT_EQ(d.ScenePhotoIDs[0], 3);
    // With two album photos, the scene's number 3 wraps to 3 mod 2 = 1. The dialog keeps the 3;
    // the wrapped index is used for fetching.
    EXPECT_EQ(asked, std::vector<int>{1});
    EXPECT_EQ(d.SceneTexts[0].Text, QStringLiteral("Hello"));
    EXPECT_EQ(d.SceneTexts[0].FontName, QStringLiteral("Sans"));
    EXPECT_EQ(d.SceneTexts[0].Style, 1);
    EXPECT_EQ(shown->GetObject(2)->Text, QStringLiteral("Ours"));
    EXPECT_EQ(shown->GetObject(2)->Material.Ambient[1], 1.0f);
    // At the scene's anchor for "Bottom", scaled as the dialog says.
    EXPECT_EQ(shown->ScenePosition, (TScenePoint{0.5f, -0.25f, 0.0f}));
    // The dialog scales width and height; the depth stays at 1.
    EXPECT_EQ(shown->SceneScale, (TScenePoint{1.5f, 0.5f, 1.0f}));
    EXPECT_TRUE(shown->Playing);
    RenderAt(1100);

    // The custom position dialog moves it live.
    preview.Ref3DSPos(-2.0f, 0.1f, 0.2f);
    // Ref3DSPos takes the depth first and then x and y, so (-2, 0.1, 0.2) arrives as the point
    // (0.1, 0.2, -2).
    EXPECT_EQ(shown->ScenePosition, (TScenePoint{0.1f, 0.2f, -2.0f}));

    // A chosen photo for the slot; the custom placement.
    d.ScenePhotoSet[0] = 1;
    // With the slot marked as set, photo 0 wins over the 3 that the scene brings, and it must
    // still be 0 after the show.
    d.ScenePhotoIDs[0] = 0;
    asked.clear();
    // Position 9 takes the place from ScenePosX, ScenePosY and PosZ of the record instead of one
    // of the scene's anchors.
    preview.WorkSprinkle.PosX = 9;
    preview.WorkSprinkle.ScenePosX = 0.25f;
    preview.WorkSprinkle.ScenePosY = 0.75f;
    preview.WorkSprinkle.PosZ = -1.0f;
    ASSERT_TRUE(preview.ShowSprinkle(scene));
    EXPECT_EQ(asked, std::vector<int>{0});
    EXPECT_EQ(d.ScenePhotoIDs[0], 0);
    // The object is read from the preview again, since showing the scene anew can replace the one
    // held in the local pointer.
    EXPECT_EQ(preview.SceneObject->ScenePosition, (TScenePoint{0.25f, 0.75f, -1.0f}));
    EXPECT_EQ(preview.SceneObject->GetObject(2)->Text, QStringLiteral("Ours"));
    // A placement that is not a number (a damaged record) stands at 0.
    preview.WorkSprinkle.ScenePosX = std::numeric_limits<float>::quiet_NaN();
    // Infinity is treated like a value that is not a number. Each part is checked by itself, so
    // the good 0.75 survives between the two zeros.
    preview.WorkSprinkle.PosZ = std::numeric_limits<float>::infinity();
    ASSERT_TRUE(preview.ShowSprinkle(scene));
    EXPECT_EQ(preview.SceneObject->ScenePosition, (TScenePoint{0.0f, 0.75f, 0.0f}));

    // The disappear effect hides the scene.
    preview.HideSprinkleEx();
    EXPECT_EQ(preview.PreviewState, 2);

    // Another file forgets the scene and the user's text changes.
    d.CCB = 0;
    Show(white, d);
    EXPECT_EQ(preview.SceneObject, nullptr);
    EXPECT_EQ(preview.SceneTextCount, 0);
    // The flag is cleared in the dialog's own values, so the line typed for this scene cannot be
    // carried into the next one.
    EXPECT_EQ(d.SceneTexts[1].ReSet, 0);
    EXPECT_EQ(preview.Engine().FindSceneSprinkle(1), nullptr);
}

TEST_F(SprinklePreviewTest, LentBytesMakeTheTextureAndComeBackUnchanged)
{
    // A 64 x 64 red picture lent under a file that does not exist (yet).
    const QString file = folder + QStringLiteral("not-written.texdat");
    // The vector starts as zeros, and setting every third byte from index 2 gives pure red in
    // blue, green, red order.
    std::vector<std::uint8_t> bytes(64 * 64 * 3);
    for (std::size_t i = 0; i < bytes.size(); i += 3)
        bytes[i + 2] = 255;
    const std::vector<std::uint8_t> lent = bytes;
    TqzSlideClass& e = preview.Engine();
    const std::vector<std::uint16_t> delays(1, 100);
    // The engine gets a pointer, not a copy, so the vector must stay alive and unmoved until
    // CreateSprinkle has used it.
    e.LendRawPicture(file, &bytes);
    ASSERT_TRUE(e.CreateSprinkle(file, 5, 1, 64, 64, 64, 64, 64, 64, 1, 3, 0, 770, 771, false, 0, 0, 0, 0, delays,
                                 nullptr, false, QString(), 255))
        << e.ErrorText.toStdString();
    // Compared with a copy taken before the call, so a byte that was changed or left in another
    // order would show.
    EXPECT_EQ(bytes, lent);
    // Key 5 is the one given to CreateSprinkle. The picture stands at (0, 0) and covers 0 to 63
    // both ways, so the probe at (32, 32) is well inside.
    e.StartSprinkleShow(5, 0, 0, 0, 0, 0, 0, false, false, false, false, false, 0, 0, 0, 0, 0, 0, 0);
    const Bitmap shot = RenderAt(1100);
    EXPECT_TRUE(Near(Probe(shot, 32, 32), {0, 0, 255})) << Text(Probe(shot, 32, 32));
    // Lent for another file, they are not taken: the missing file reads as zeros.
    e.LendRawPicture(file, &bytes);
    ASSERT_TRUE(e.CreateSprinkle(folder + QStringLiteral("other.texdat"), 6, 1, 64, 64, 64, 64, 64, 64, 1, 3, 0, 770,
                                 771, false, 0, 0, 0, 0, delays, nullptr, false, QString(), 255));
    // Placed at x = 100, clear of the first picture, which ends at 63; its centre is then at (132,
    // 32).
    e.StartSprinkleShow(6, 100, 0, 100, 0, 0, 0, false, false, false, false, false, 0, 0, 0, 0, 0, 0, 0);
    const Bitmap other = RenderAt(1200);
    EXPECT_TRUE(Near(Probe(other, 132, 32), {0, 0, 0})) << Text(Probe(other, 132, 32));
    EXPECT_EQ(bytes, lent);
}

TEST_F(SprinklePreviewTest, PictureRowsDrawAsTheFileBytesDo)
{
    // A picture of four coloured quarters, lent as rows under one name and as
    // its file's bytes under another, drawn side by side: the same pixels,
    // the right way up, and the lent picture keeps its own pixels.
    struct RowsCase {
        int w, h, texW, texH;
        PixelFormat format;
    };
    const std::vector<std::uint16_t> delays(1, 100);
    TqzSlideClass& e = preview.Engine();
    int round = 0;
    // The cases are a picture that fills its texture, one smaller than its texture in both
    // directions, and one with four bytes per pixel.
    for (const RowsCase c : {RowsCase{64, 64, 64, 64, PixelFormat::pf24bit}, {100, 50, 128, 64, PixelFormat::pf24bit},
                             {90, 70, 128, 128, PixelFormat::pf32bit}}) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        const int bpp = c.format == PixelFormat::pf32bit ? 4 : 3;
        // Rows may be lent for texture sizes the engine accepts, so this is asked before lending.
        ASSERT_TRUE(e.TakesPictureRows(c.texW, c.texH));
        Bitmap picture(c.w, c.h, c.format);
        const Bgr8 quarters[4] = {{0, 0, 255}, {0, 255, 0}, {255, 0, 0}, {255, 255, 255}};
        for (int y = 0; y < c.h; ++y) {
            std::uint8_t* p = picture.ScanLine(y);
            for (int x = 0; x < c.w; ++x, p += bpp) {
                // The lower half adds 2 and the right half adds 1. In the 100 x 50 picture the
                // point (75, 10) gives 0 + 1, the green quarter. Four different colours reveal a
                // flip in either direction.
                const Bgr8 q = quarters[(y >= c.h / 2 ? 2 : 0) + (x >= c.w / 2 ? 1 : 0)];
                p[0] = static_cast<std::uint8_t>(q.B);
                p[1] = static_cast<std::uint8_t>(q.G);
                p[2] = static_cast<std::uint8_t>(q.R);
                // Full alpha keeps the 32-bit case from mixing with the background, so it can be
                // compared with the same plain colours.
                if (bpp == 4)
                    p[3] = 255;
            }
        }
        const Bitmap& lent = picture;
        // The address of the first row is kept to check after the call that the picture still
        // holds the same pixel memory, not just equal colours.
        const std::uint8_t* pixels = lent.ScanLine(0);
        // The names differ between the two ways and between rounds, so no case can be served from
        // another's file name.
        const QString rowsFile = folder + QStringLiteral("rows%1.texdat").arg(round);
        const QString bytesFile = folder + QStringLiteral("bytes%1.texdat").arg(round);
        ++round;
        e.LendRawPictureRows(rowsFile, &lent);
        ASSERT_TRUE(e.CreateSprinkle(rowsFile, 5, 1, c.texW, c.texH, c.w, c.h, c.w, c.h, 1, bpp, 0, 770, 771, false, 0,
                                     0, 0, 0, delays, nullptr, false, QString(), 255))
            << e.ErrorText.toStdString();
        EXPECT_EQ(lent.ScanLine(0), pixels);
        std::vector<std::uint8_t> bytes;
        // Turns the same picture into the layout of a texture file at the texture size. This is
        // the reference that the lent rows must match.
        ASSERT_TRUE(FillTexDataBytes(picture, c.texW, c.texH, bytes));
        e.LendRawPicture(bytesFile, &bytes);
        ASSERT_TRUE(e.CreateSprinkle(bytesFile, 6, 1, c.texW, c.texH, c.w, c.h, c.w, c.h, 1, bpp, 0, 770, 771, false, 0,
                                     0, 0, 0, delays, nullptr, false, QString(), 255))
            << e.ErrorText.toStdString();
        // The two stand 160 apart. The widest picture is 100, so they cannot overlap, and the
        // right one ends at 270, inside the window of 320.
        e.StartSprinkleShow(5, 10, 10, 10, 10, 0, 0, false, false, false, false, false, 0, 0, 0, 0, 0, 0, 0);
        e.StartSprinkleShow(6, 170, 10, 170, 10, 0, 0, false, false, false, false, false, 0, 0, 0, 0, 0, 0, 0);
        const Bitmap shot = RenderAt(1100 + round);
        for (int q = 0; q < 4; ++q) {
            // Probes the middle of each quarter, away from the colour borders. For a width of 64
            // these are x = 10 + 16 = 26 and 10 + 48 = 58.
            const int x = 10 + (q % 2 == 0 ? c.w / 4 : 3 * c.w / 4);
            const int y = 10 + (q < 2 ? c.h / 4 : 3 * c.h / 4);
            EXPECT_TRUE(Near(Probe(shot, x, y), quarters[q])) << q << " " << Text(Probe(shot, x, y));
        }
        // Mismatches are counted, so a broken layout gives one failure with a number instead of
        // thousands of messages.
        int differ = 0;
        for (int y = 10; y < 10 + c.h; ++y)
            for (int x = 10; x < 10 + c.w; ++x)
                differ += Near(Probe(shot, x, y), Probe(shot, x + 160, y)) ? 0 : 1;
        EXPECT_EQ(differ, 0);
        // Both keys are freed for the next round, and the old pictures no longer stand beneath the
        // new ones.
        e.RemoveSprinkle(5, true);
        e.RemoveSprinkle(6, true);
    }
    // Sizes the engine would scale or build mipmaps for take no rows.
    for (const QSize size : {QSize(32, 64), QSize(64, 96), QSize(16384, 64)})
        EXPECT_FALSE(e.TakesPictureRows(size.width(), size.height())) << size.width() << "x" << size.height();
}

TEST_F(SprinklePreviewTest, RowsOfTheSameSizeGoIntoTheTextureNothingShowsAnyMore)
{
    // Lent rows under one name, as the preview lends them at each rebuild: a
    // picture of the texture size before is written into that texture once
    // no plane shows it; never into a texture still shown, and a texture of
    // another size goes. Each step shows the new picture, not an old one.
    TqzSlideClass& e = preview.Engine();
    const QString file = folder + QStringLiteral("rebuilt.texdat");
    const std::vector<std::uint16_t> delays(1, 100);
    // Finds the texture of the first plane with this key. Empty slots in the list are skipped, and
    // 0 means that no plane has the key.
    auto textureOf = [&](int key) -> GLuint {
        for (const Tqz3DRect* plane : e.SprinklePlanes)
            if (plane && plane->Key == key)
                return plane->TextureId;
        return 0;
    };
    // OpenGL answers for the current context, so the guard makes the target current during the
    // question. The name 0 is not a texture.
    auto exists = [&](GLuint id) {
        GlCurrentGuard guard(target);
        return id != 0 && glIsTexture(id) == GL_TRUE;
    };
    struct RebuildCase {
        const char* what;
        int key;
        bool removeShown;   // the planes before go first
        int w, h, texW, texH;
        TColor colour;
        Bgr8 seen;
        char texture;      // 'A', 'B', ...: the same letter is the same texture
    };
    // Traced: red makes A. Its plane is removed, so green of the same size goes into A. Green is
    // still shown when blue arrives, so blue needs B. Then both planes go, and since 64 x 64 fits
    // neither texture of 128 x 64, white gets C.
    const RebuildCase steps[] = {
        {"first", 5, false, 100, 50, 128, 64, RgbColor(255, 0, 0), {0, 0, 255}, 'A'},
        {"rebuilt", 5, true, 100, 50, 128, 64, RgbColor(0, 255, 0), {0, 255, 0}, 'A'},
        {"beside the shown one", 6, false, 100, 50, 128, 64, RgbColor(0, 0, 255), {255, 0, 0}, 'B'},
        {"another size", 5, true, 64, 64, 64, 64, RgbColor(255, 255, 255), {255, 255, 255}, 'C'},
    };
    std::map<char, GLuint> textures;
    for (const RebuildCase& c : steps) {
        SCOPED_TRACE(c.what);
        if (c.removeShown) {
            // Both keys are removed whichever are in use; in the second step key 6 has not been
            // created yet.
            e.RemoveSprinkle(5, true);
            e.RemoveSprinkle(6, true);
        }
        Bitmap picture(c.w, c.h, PixelFormat::pf24bit);
        picture.Fill(c.colour);
        e.LendRawPictureRows(file, &picture);
        ASSERT_TRUE(e.CreateSprinkle(file, c.key, 1, c.texW, c.texH, c.w, c.h, c.w, c.h, 1, 3, 0, 770, 771, false, 0,
                                     0, 0, 0, delays, nullptr, false, QString(), 255))
            << e.ErrorText.toStdString();
        // Each key has its own place, so the green picture under key 5 stays visible while key 6
        // is drawn beside it.
        const int x = c.key == 5 ? 10 : 170;
        e.StartSprinkleShow(c.key, x, 10, x, 10, 0, 0, false, false, false, false, false, 0, 0, 0, 0, 0, 0, 0);
        const GLuint id = textureOf(c.key);
        ASSERT_NE(id, 0u);
        // A letter seen before must give the same texture name, which shows that the texture was
        // written into and not replaced.
        if (textures.count(c.texture)) {
            EXPECT_EQ(id, textures[c.texture]);
        }
        // A new letter must differ from all earlier ones. OpenGL may hand out a deleted texture's
        // name again, so in the last step this also depends on when the old textures are deleted.
        for (const auto& [letter, other] : textures) {
            if (letter != c.texture) {
                EXPECT_NE(id, other) << letter;
            }
        }
        textures[c.texture] = id;
        const Bitmap shot = RenderAt(1100);
        EXPECT_TRUE(Near(Probe(shot, x + c.w / 2, 10 + c.h / 2), c.seen)) << Text(Probe(shot, x + c.w / 2, 10 + c.h / 2));
        // The green picture beside the blue one was not written over.
        if (c.key == 6) {
            // This is the middle of the left picture: 10 + 100 / 2 = 60 and 10 + 50 / 2 = 35.
            EXPECT_TRUE(Near(Probe(shot, 60, 35), {0, 255, 0})) << Text(Probe(shot, 60, 35));
        }
    }
    // Textures of the old size are gone, none left behind.
    EXPECT_FALSE(exists(textures['A']));
    // B lost its plane in the same step as A, so the change of size must clear every unused
    // texture, not just the latest.
    EXPECT_FALSE(exists(textures['B']));
    EXPECT_TRUE(exists(textures['C']));
}

TEST_F(SprinklePreviewTest, TheTopEdgeKeepsTheMarginBelowIt)
{
    const Bgr8 whiteC{255, 255, 255};
    TSprinkleDialogResult d;
    d.CCB = 8;
    // Set before the show, which works out the rectangle from it.
    preview.Margin = 10;
    Show(white, d);
    EXPECT_EQ(preview.PreviewRect, QRect((ViewW - 64) / 2, 10, 64, 64));
    const Bitmap shot = RenderAt(1000);
    // The picture's rows are 10 to 73. Rows 9 and 74 must be background and rows 10 and 73 white,
    // so an error of one pixel fails at either edge.
    EXPECT_FALSE(Near(Probe(shot, ViewW / 2, 9), whiteC, 10)) << Text(Probe(shot, ViewW / 2, 9));
    EXPECT_TRUE(Near(Probe(shot, ViewW / 2, 10), whiteC)) << Text(Probe(shot, ViewW / 2, 10));
    EXPECT_TRUE(Near(Probe(shot, ViewW / 2, 73), whiteC));
    EXPECT_FALSE(Near(Probe(shot, ViewW / 2, 74), whiteC, 10));
}

TEST_F(SprinklePreviewTest, AnAppearFromTheLeftIsHalfWayAtHalfTime)
{
    TSprinkleDialogResult d;
    d.Cb3 = 3;   // "Shifted from the left"
    // The dialog holds the time as text in seconds; the record holds 1000 ms.
    d.Edit1 = QStringLiteral("1");
    Show(white, d);
    const TSprinkleRcd& w = preview.WorkSprinkle;
    EXPECT_EQ(w.ShowEff, 3);
    EXPECT_EQ(w.ShowEffTM, 1000);
    // From x = -64 to the centre (128) over 1 s: at 0.5 s the left edge is at 32.
    const Bitmap shot = RenderAt(1500);
    // Scans the middle row for the first white pixel. If none is found, left stays at -1 and the
    // check below fails.
    int left = -1;
    for (int x = 0; x < ViewW && left < 0; ++x)
        if (Near(Probe(shot, x, ViewH / 2), {255, 255, 255}))
            left = x;
    EXPECT_NEAR(left, 32, 1);
    // The motion started at 1000 and ends at 2000 ms, so at 2100 the picture must rest at x = 128.
    const Bitmap done = RenderAt(2100);
    EXPECT_TRUE(Near(Probe(done, 128, ViewH / 2), {255, 255, 255}));
    // Two pixels left of the resting edge, which leaves pixel 127 out of the check in case the
    // edge is smoothed.
    EXPECT_FALSE(Near(Probe(done, 126, ViewH / 2), {255, 255, 255}, 10));
}

TEST_F(SprinklePreviewTest, GifFramesAreLaidOutInRowsTheTextureTakes)
{
    struct GifCase {
        int frames;
        int sheetW, sheetH;
        int texW, texH;
    };
    // Frames are 40 x 100. Twelve stand two to a row in six rows, 80 x 600, which needs a texture
    // of 128 x 1024. Seven fit in one row, 280 x 100, in 512 x 128.
    for (const GifCase c : {GifCase{12, 80, 600, 128, 1024}, {7, 280, 100, 512, 128}, {1, 40, 100, 64, 128}}) {
        std::vector<TestGifFrame> frames;
        for (int i = 0; i < c.frames; ++i)
            frames.push_back(GifFrame(0, 0, 40, 100, static_cast<std::uint8_t>(i % 8), DISPOSE_DO_NOT,
                                      NO_TRANSPARENT_COLOR, 5));
        const QString file = folder + QStringLiteral("anim%1.gif").arg(c.frames);
        ASSERT_TRUE(WriteTestGif(file, 40, 100, frames));
        TSprinkleDialogResult d;
        ASSERT_TRUE(preview.LoadSprinkle(file, d)) << c.frames;
        EXPECT_EQ(preview.SheetFrameCount, c.frames);
        EXPECT_EQ(preview.SheetWidth, c.sheetW) << c.frames;
        EXPECT_EQ(preview.SheetHeight, c.sheetH) << c.frames;
        EXPECT_EQ(preview.TexWidth, c.texW) << c.frames;
        EXPECT_EQ(preview.TexHeight, c.texH) << c.frames;
        EXPECT_EQ(preview.WorkSprinkle.ImgW, 40);
        EXPECT_EQ(preview.WorkSprinkle.ImgH, 100);
        if (c.frames > 1) {
            // GIF delays count hundredths of a second, so 5 becomes 50 ms. A single frame has
            // nothing to step to, and its delay is left unchecked.
            EXPECT_EQ(preview.FrameDelays, std::vector<std::uint16_t>(static_cast<std::size_t>(c.frames), 50));
        }
    }
    // A file that is no GIF builds nothing.
    const QString bad = folder + QStringLiteral("bad.gif");
    ASSERT_TRUE(WriteTestFile(bad, QByteArray("GIF89a-not-really")));
    TSprinkleDialogResult d;
    EXPECT_FALSE(preview.LoadSprinkle(bad, d));
    // A failed load leaves -1 here, and showing the file afterwards is refused as well.
    EXPECT_EQ(preview.WorkSprinkle.tmpfileid, -1);
    EXPECT_FALSE(preview.ShowSprinkle(bad));
}

TEST_F(SprinklePreviewTest, SheetsGrowToPowerOfTwoTextures)
{
    const QString wide = WriteBmp(folder + QStringLiteral("wide.bmp"), 300, 100, [](int, int) { return qRgb(9, 9, 9); });
    TSprinkleDialogResult d;
    ASSERT_TRUE(preview.LoadSprinkle(wide, d));
    // The name carries no frame size, so the sheet keeps the picture's own width of 300. Each side
    // of the texture grows by itself to the next power of two: 300 to 512 and 100 to 128.
    EXPECT_EQ(preview.SheetWidth, 300);
    EXPECT_EQ(preview.TexWidth, 512);
    EXPECT_EQ(preview.TexHeight, 128);
    EXPECT_EQ(TexBytes().size(), 512 * 128 * 3);
    // Files the preview cannot read build nothing and say nothing.
    for (const char* name : {"missing.bmp", "notes.txt"}) {
        EXPECT_FALSE(preview.LoadSprinkle(folder + QString::fromLatin1(name), d)) << name;
        EXPECT_TRUE(preview.Message.isEmpty()) << name;
    }
}

// Position 0 is the centre; 1 to 8 run from the top left corner down, along the bottom, up the
// right side and back to the top. For 64 x 32 the right edge gives 320 - 64 - 10 = 246 and the
// bottom 240 - 32 - 10 = 198. The packed custom place has x in the high half: 320 x 250 / 1000 =
// 80, with no margin added.
TEST(SprinklePreviewRules, RestPositionsKeepTheMargin)
{
    const QSize size(64, 32);
    struct PosCase {
        int posX;
        QPoint at;
    };
    // W 320, H 240, margin 10.
    for (const PosCase c : {PosCase{0, {128, 104}}, {1, {10, 10}}, {2, {10, 104}}, {3, {10, 198}}, {4, {128, 198}},
                            {5, {246, 198}}, {6, {246, 104}}, {7, {246, 10}}, {8, {128, 10}}})
        EXPECT_EQ(SprinkleRestPosition(c.posX, 0, size, 320, 240, 10), c.at) << c.posX;
    // Custom: thousandths of the window, packed 250 x 65536 + 500.
    EXPECT_EQ(SprinkleRestPosition(9, 16384500, size, 320, 240, 10), QPoint(80, 120));
    // The disappear anchor has no margin.
    EXPECT_EQ(SprinkleHideAnchor(8, 0, size, 320, 240), QPoint(128, 0));
}

TEST(SprinklePreviewRules, SizesFitStretchOrZoom)
{
    // Fitting uses the smaller of the two ratios: 320 / 100 = 3.2 and 240 / 50 = 4.8, so 100 x 50
    // grows by 3.2 to 320 x 160.
    EXPECT_EQ(SprinkleShowSize(true, false, 1, 1, 100, 50, 320, 240), QSize(320, 160));
    EXPECT_EQ(SprinkleShowSize(true, false, 1, 1, 50, 100, 320, 240), QSize(120, 240));
    // Stretching fills the window and gives up the picture's proportions.
    EXPECT_EQ(SprinkleShowSize(false, true, 1, 1, 50, 100, 320, 240), QSize(320, 240));
    EXPECT_EQ(SprinkleShowSize(false, false, 1.5f, 0.5f, 200, 100, 320, 240), QSize(300, 50));
    // A side does not shrink to nothing: 200 x 0.001 = 0.2 becomes 1. A scale of 0 counts as
    // unscaled, so the height stays 100.
    EXPECT_EQ(SprinkleShowSize(false, false, 0.001f, 0, 200, 100, 320, 240), QSize(1, 100));
}

TEST(SprinklePreviewRules, AppearAndDisappearMotions)
{
    const QSize size(64, 32);
    const QPoint rest(100, 50);
    struct MotionCase {
        int effect;
        QPoint at;
        int flags;
    };
    // Effect 3 starts one width outside the left edge at the centred height, ignoring the rest
    // position. Effect 13 keeps the rest x and starts below the window at y = 272. Effect 16 uses
    // thousandths: 320 x 0.5 = 160 and 240 x 0.25 = 60.
    for (const MotionCase c : {MotionCase{0, rest, 0}, {1, rest, 1}, {3, {-64, 104}, 16}, {9, {128, -32}, 16},
                               {13, {100, 272}, 16}, {16, {160, 60}, 16}}) {
        // The braces zero the whole record, so no extra fade or turn adds flags to these cases.
        TSprinkleRcd w{};
        w.ShowEff = c.effect;
        w.ShowPosX = 500;
        w.ShowPosY = 250;
        const TSprinkleMotion m = SprinkleAppearMotion(w, rest, size, 320, 240);
        EXPECT_EQ(m.At, c.at) << c.effect;
        EXPECT_EQ(m.Flags, c.flags) << c.effect;
    }
    // Additional fades and turns add their flags; a fade effect adds no
    // second fade; "from far and near" sets its depth flag.
    TSprinkleRcd w{};
    w.ShowEff = 10;
    w.ShowWithAlpha = 1;
    w.ShowXRc = 90;
    const TSprinkleMotion far = SprinkleAppearMotion(w, rest, size, 320, 240);
    EXPECT_EQ(far.Flags, 16 | 1 | 8);
    // The call writes into the record it is given as well as returning the motion, so the record
    // must be one the caller may change.
    EXPECT_EQ(w.ShowWithZ1, 1);
    // The same record goes in again, so what was set above still counts; with a cleared record,
    // effect 1 gave the flag 1 alone.
    w.ShowEff = 1;
    EXPECT_EQ(SprinkleAppearMotion(w, rest, size, 320, 240).Flags, 1 | 8 | 16);

    TSprinkleRcd h{};
    h.HideEff = 12;   // "from bottom to top"
    // The picture leaves upwards at its rest x and ends one height above the window, at y = -32.
    EXPECT_EQ(SprinkleHideMotion(h, rest, size, 320, 240).At, QPoint(100, -32));
    h.HideEff = 11;
    EXPECT_EQ(SprinkleHideMotion(h, rest, size, 320, 240).Flags, 16);
    EXPECT_EQ(h.HideWithZ2, 1);
}

TEST(SprinklePreviewRules, EffectChoicesReachTheRecord)
{
    TSprinkleDialogResult d;
    d.Cb3 = 16;
    d.Cb4 = 2;
    // Seconds as text become milliseconds, so "0.5" gives 500. Text that is not a number gives 0
    // and does not fail.
    d.Edit1 = QStringLiteral("0.5");
    d.Edit2 = QStringLiteral("abc");
    // One choice in this list can set several marks of the record: 9 sets the fade and the X turn
    // and leaves the Y turn at 0.
    d.ComboBox1 = 9;    // fade with X
    d.ComboBox2 = 17;   // near
    // Places are fractions of the window here and thousandths in the record: 0.25 becomes 250 and
    // 0.125 becomes 125.
    d.ShowFromX = 0.25;
    d.HideToY = 0.125;
    TSprinkleRcd w{};
    RefShowHideEff(w, d);
    EXPECT_EQ(w.ShowEff, 16);
    EXPECT_EQ(w.HideEff, 2);
    EXPECT_EQ(w.ShowEffTM, 500);
    EXPECT_EQ(w.HideEffTM, 0);
    EXPECT_EQ(w.ShowWithAlpha, 1);
    EXPECT_EQ(w.ShowWithXRc, 1);
    EXPECT_EQ(w.ShowWithYRc, 0);
    EXPECT_EQ(w.HideWithZ2, 1);
    EXPECT_EQ(w.ShowPosX, 250);
    EXPECT_EQ(w.HidePosY, 125);
}

TEST(SprinklePreviewRules, VideoLengthTexts)
{
    struct LengthCase {
        int ms;
        const char* text;
    };
    // Minutes do not roll over into hours: 3723456 ms is 62 x 60 = 3720 s and 3.456 s more. A
    // whole second shows a single 0 after the point, and the seconds in brackets drop trailing
    // zeros, so 1500 ms reads 01.500 and 1.5.
    for (const LengthCase c : {LengthCase{3723456, "Video length:62:03.456 (3723.456 s)"},
                               {12345, "Video length:00:12.345 (12.345 s)"}, {61005, "Video length:01:01.005 (61.005 s)"},
                               {60000, "Video length:01:00.0 (60 s)"}, {1500, "Video length:00:01.500 (1.5 s)"}})
        EXPECT_EQ(VideoLengthText(c.ms), QString::fromLatin1(c.text)) << c.ms;
}

TEST(SprinkleDialogLists, NamesSuggestDefaults)
{
    struct NameCase {
        const char* name;
        int blend;
        int click;
        bool stretch;
    };
    // The blend index is one less than the number after "_m"; with both _m3 and _m2 in a name, the
    // 2 decides. The click action is the number plus 17, so 10 gives 27, and the number must be
    // read whole, since a lone 1 would give 18.
    for (const NameCase c : {NameCase{"glow_m2.png", 1, 0, false}, {"star_m5.bmp", 4, 0, false},
                             {"moon.bmp", 0, 0, false}, {"m9_m3_m2.bmp", 1, 0, false},
                             {"播放控制10.gif", 0, 27, false}, {"播放控制4.gif", 0, 21, false},
                             {"PlayControl7.gif", 0, 24, false}, {"Frame01.bmp", 0, 0, true},
                             {"gold border.jpg", 0, 0, true}}) {
        // Some names hold Chinese characters, so the bytes have to be read as UTF-8.
        const QString name = QString::fromUtf8(c.name);
        EXPECT_EQ(BlendModeFromName(name), c.blend) << c.name;
        EXPECT_EQ(ClickActionFromName(name), c.click) << c.name;
        EXPECT_EQ(StretchFromName(name), c.stretch) << c.name;
    }
    EXPECT_EQ(ClickActionItems(true).size(), ClickActionCount);
    EXPECT_EQ(ClickActionItems(false).size(), ClickActionCount);
    // Entry 27 is also what a name ending in 10 suggests above, so the list and the name rule must
    // keep the same order.
    EXPECT_EQ(ClickActionItems(true).at(27), QStringLiteral("10 buttons for playback control"));
    // Seventeen entries give the indices 0 to 16, and the motion rules use these numbers directly;
    // inserting an entry would shift their meaning.
    EXPECT_EQ(AppearEffectItems().size(), 17);
    EXPECT_EQ(DisappearEffectItems().size(), 17);
}

TEST(SprinkleDialogLists, AVideoSetsItsPhotosTimes)
{
    struct TimeCase {
        int ms;
        const char* duration;
        const char* effect;
    };
    // The photo stays for the whole seconds less one, but at least 1, and the rest is split
    // between two effects. For 12345 ms that is 12 - 1 = 11 s and (12.345 - 11) / 2 = 0.6725 s;
    // for 1800 ms it is 1 s and 0.4 s.
    for (const TimeCase c : {TimeCase{12345, "11 s", "0.6725 s"}, {1800, "1 s", "0.4 s"}, {2000, "1 s", "0.5 s"},
                             {60000, "59 s", "0.5 s"}}) {
        const TVideoPhotoTimes t = VideoPhotoTimes(c.ms);
        EXPECT_EQ(t.Duration, QString::fromLatin1(c.duration)) << c.ms;
        EXPECT_EQ(t.EffectDuration, QString::fromLatin1(c.effect)) << c.ms;
    }
    // The index counts from 0 and the text from 1, so index 1 is announced as 2. The text is
    // compared exactly, line breaks and closing space included.
    EXPECT_EQ(BlendSuggestionText(1), QStringLiteral("Recommend setting the blending mode to\r\n\r\n2th: \"Adding\" "));
}
