// Every ready-made scene builds from the material the build draws beside the
// program, with nothing missing.
#include "tests/player/SceneRenderSupport.h"

#include "platform/Folders.h"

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

} // namespace
