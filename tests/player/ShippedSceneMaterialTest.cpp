// Every ready-made scene builds from the material the build draws beside the
// program, with nothing missing.
#include "tests/player/SceneRenderSupport.h"

#include "gl/PhotoDecodeJob.h"
#include "platform/Folders.h"

#include <QFile>

namespace {

class ShippedSceneMaterialTest : public SceneRenderTest {};

TEST_F(ShippedSceneMaterialTest, EverySceneBuildsFromTheShippedMaterial)
{
    QStringList names;
    for (int i = 0; i < PhotoCount; ++i)
        names << QStringLiteral("Photo %1").arg(i + 1);
    for (int scene = 0; scene <= 37; ++scene) {
        SCOPED_TRACE(scene);
        TEnhancedDocument fresh;
        fresh.SetPhotos(names);
        TSceneOption o{};
        InitSceneOptions(scene, o, ProgramFolder());
        o.PicCnt = std::clamp(o.PicCnt, 1, PhotoCount);
        TMediaLayerContext media = Media();
        media.ProgramFolder = ProgramFolder();
        TSceneContext context(fresh, media, random);
        context.Settings = &settings;
        QStringList shown;
        context.Message = [&](const QString& text) { shown << text; };
        int photo = 0;
        EXPECT_TRUE(BuildScene(context, photo, scene, o)) << context.ErrorText.toStdString();
        EXPECT_TRUE(shown.isEmpty()) << shown.join(" | ").toStdString();
        EXPECT_GT(photo, 0) << "the scene took its photos";
    }
}

// With the shipped material a photo the scene takes over shows only where the
// scene puts it: its own slide, which would fill the window, stays hidden.
TEST_F(ShippedSceneMaterialTest, AClaimedPhotosOwnSlideStaysHidden)
{
    program = ProgramFolder();
    ASSERT_TRUE(Build(9, 3, [](TSceneOption& o) {
        o.UseFrParticle = 0;
        o.UseBkPic = 0;
        o.UseFrame = 0;
    }));
    ASSERT_TRUE(OpenAlbum());
    QImage frame;
    ASSERT_TRUE(FrameAt(TimesOf(0).HoldMiddle(), frame));
    // The scene's copy stands in a soft oval from (0.08, 0.08), 0.7 wide.
    EXPECT_TRUE(RegionIs(frame, FractionRect(0.38, 0.38, 0.1, 0.1), SceneColours[0]));
    for (const QRect& corner : {FractionRect(0, 0, 0.06, 0.06), FractionRect(0.9, 0.9, 0.1, 0.1)})
        EXPECT_TRUE(RegionLacks(frame, corner, SceneColours[0]));
}

// The shipped "Hidden" mask is the one the engine knows as "shows nothing":
// a claimed photo's slide is then neither decoded nor drawn from its pixels,
// whatever its JPEG holds.
TEST_F(ShippedSceneMaterialTest, TheHiddenMaskMakesTheSlideTransparentUndecoded)
{
    QFile file(ProgramFolder() + QStringLiteral("/Mask/Hidden.bmp"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    TPhotoJobInput input;
    ASSERT_TRUE(ReadBmpStream(file.readAll(), input.Mask));
    ApplyGrayPalette(input.Mask);
    input.UseMask = true;
    input.Jpeg = QByteArray("not a picture");
    Bitmap decoded;
    TPreparedPhotoInfo info;
    ASSERT_TRUE(DecodePhoto(input, decoded, info));
    EXPECT_TRUE(info.Transparent);
    EXPECT_TRUE(info.ErrorText.isEmpty()) << info.ErrorText.toStdString();
}

} // namespace
