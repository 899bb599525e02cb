// 3D scene files in the engine: scene embellishments drawn between the middle
// sub-layers, and the opening scene drawn over the whole frame.
#include "gl/qzSlideClass.h"
#include "gl/SceneBackground.h"

#include "gl/SceneGL.h"
#include "gl/ScenePhotoFit.h"

#include <algorithm>

namespace {

// Every scene is seen from the same place, over what was drawn before it.
void SceneView(TqzSlideClass& engine, TqzGL3DObjectList& scene)
{
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // The identity load drops the layer's camera shift, so callers save the modelview matrix
    // first. The eye stands 120 units in front and looks slightly up, from height 20 to 30.
    gluLookAt(0, 20, 120, 0, 30, 0, 0, 1, 0);
    // With the depth cleared, nothing drawn earlier can hide this scene, and a later scene covers
    // an earlier one.
    glClear(GL_DEPTH_BUFFER_BIT);
    // The scene turns about its own origin, Z first, then Y, then X, and is moved last, because
    // the call nearest the drawing acts first.
    glTranslatef(scene.ScenePosition[0], scene.ScenePosition[1], scene.ScenePosition[2]);
    glRotatef(scene.SceneRotation[0], 1, 0, 0);
    glRotatef(scene.SceneRotation[1], 0, 1, 0);
    glRotatef(scene.SceneRotation[2], 0, 0, 1);
    // Copied at every draw, so a stereo mode switched on after loading still reaches the scene.
    scene.StereoRedCyan = engine.AnaglyphRedCyan;
    scene.StereoMagentaGreen = engine.AnaglyphMagentaGreen;
    scene.StereoYellowBlue = engine.AnaglyphYellowBlue;
    scene.StereoShifted = engine.RightEyePass;
}

}  // namespace

void TqzSlideClass::ScenePhotoSlot(TqzGL3DObjectList*, int& photoIndex, Bitmap& bitmap, float aspect, bool fit,
                                   bool paren, bool brace)
{
    // Without a photo handler the scene gets a plain 128 by 128 picture, with no fitting, border
    // or edge.
    if (!OnMVGetPhoto) {
        bitmap = Bitmap(128, 128, PixelFormat::pf24bit);
        return;
    }
    OnMVGetPhoto(this, photoIndex, bitmap, aspect, fit, paren, brace);
    // An aspect of zero or less keeps the picture's own shape, and the height test guards the
    // division.
    if (aspect > 0 && bitmap.Height() > 0) {
        const double ratio = double(bitmap.Width()) / bitmap.Height();
        // Differences up to about 0.1 are left alone: for aspect 1.5 a 3:2 picture passes, while
        // 16:9 (1.78) is above 1.6 and gets padded or cropped.
        if (aspect + 0.1 < ratio || aspect - 0.1 > ratio) {
            if (fit)
                PadToAspect(bitmap, aspect);
            else
                CropToAspect(bitmap, aspect);
        }
    }
    // Border and edge come after the fitting, so a crop cannot cut them off.
    if (brace)
        AddWhiteBorder(bitmap);
    if (paren)
        AddClearEdge(bitmap);
}

namespace {

// Returns a player only when its scene file has loaded, otherwise null. The photo callback refers
// to the engine, so the player must not outlive it.
std::unique_ptr<TqzGL3DObjectList> NewScenePlayer(TqzSlideClass& engine, const QString& fileName)
{
    auto player = std::make_unique<TqzGL3DObjectList>(&engine.Clock(), engine.Target);
    player->OnGetPhoto = [&engine](TqzGL3DObjectList* sender, int& index, Bitmap& bitmap, float aspect, bool fit,
                                   bool paren, bool brace) {
        engine.ScenePhotoSlot(sender, index, bitmap, aspect, fit, paren, brace);
    };
    // Choices are stored one higher than the index: index 4 in slot 2 becomes 5. Slots without a
    // flag keep the player's own value.
    for (std::size_t n = 0; n < engine.ChosenPhotoFlags.size(); ++n)
        if (engine.ChosenPhotoFlags[n])
            player->ChosenPhotos[n] = engine.ChosenPhotoIndex[n] + 1;
    if (!engine.Target)
        return nullptr;
    GlCurrentGuard guard(*engine.Target);
    if (!guard || !player->LoadSceneFile(fileName)) {
        // A failed load may leave GL objects behind, and they can be freed only while the context
        // is current.
        if (guard)
            player->FreeGL();
        return nullptr;
    }
    return player;
}

// The player is destroyed even when no context can be made current; FreeGL is then left out. The
// caller's pointer ends up null, which marks a list slot as free.
void FreeScenePlayer(TqzSlideClass& engine, std::unique_ptr<TqzGL3DObjectList>& player)
{
    if (!player)
        return;
    if (engine.Target) {
        GlCurrentGuard guard(*engine.Target);
        if (guard)
            player->FreeGL();
    }
    player.reset();
}

}  // namespace

void TqzSlideClass::CreateSceneSprinkle(const QString& fileName, int key, std::uint8_t alpha)
{
    std::unique_ptr<TqzGL3DObjectList> player = NewScenePlayer(*this, fileName);
    if (!player)
        return;
    player->SceneKey = key;
    // Alpha 255 changes nothing; 128 gives about 0.5, so a diffuse alpha of 0.8 becomes about 0.4.
    // The light track's entries get the same factor.
    const float scale = alpha / 255.0f;
    player->LightBase.Diffuse[3] *= scale;
    if (player->LightTrack)
        for (TMaterial& k : player->LightTrack->Items)
            k.Diffuse[3] *= scale;
    // Removed scenes leave null slots, which are filled before the list grows.
    const auto free = std::find(SceneSprinkles.begin(), SceneSprinkles.end(), nullptr);
    if (free != SceneSprinkles.end())
        *free = std::move(player);
    else
        SceneSprinkles.push_back(std::move(player));
}

// Keys are not checked for duplicates: this returns the first match, while showing, hiding and
// removing act on every match.
TqzGL3DObjectList* TqzSlideClass::FindSceneSprinkle(int key) const
{
    for (const auto& scene : SceneSprinkles)
        if (scene && scene->SceneKey == key)
            return scene.get();
    return nullptr;
}

void TqzSlideClass::DrawSceneSprinkles(int fromLayer, int toLayer)
{
    if (SceneSprinkles.empty())
        return;
    // SceneView replaces the modelview matrix, so matrix and attributes are saved around the whole
    // loop. The cleared depth is not brought back.
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    // Lower sub-layers are drawn first, and scenes sharing one follow their order in the list.
    for (int layer = fromLayer; layer <= toLayer; ++layer)
        for (const auto& scene : SceneSprinkles)
            if (scene && scene->Playing && scene->SceneLayer == layer) {
                SceneView(*this, *scene);
                scene->DrawScene();
            }
    glDisable(GL_CULL_FACE);
    // glPopMatrix works on the current matrix mode, so modelview is chosen again in case the scene
    // left another.
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glPopAttrib();
}

void TqzSlideClass::LoadOpeningScene(const QString& fileName)
{
    // The old scene goes first, so a failed load leaves no opening scene, and restarting or
    // drawing then does nothing.
    FreeOpeningScene();
    OpeningScene = NewScenePlayer(*this, fileName);
    if (OpeningScene) {
        OpeningScene->StereoRedCyan = AnaglyphRedCyan;
        OpeningScene->StereoMagentaGreen = AnaglyphMagentaGreen;
        OpeningScene->StereoYellowBlue = AnaglyphYellowBlue;
        OpeningScene->StereoShifted = RightEyePass;
    }
}

void TqzSlideClass::RestartOpeningScene()
{
    if (!OpeningScene)
        return;
    OpeningScene->Restart();
    // StartMs is read after Restart; a fade-in ending at the start has no length, so the scene has
    // no fade-in time.
    OpeningScene->FadeInEndMs = static_cast<std::uint32_t>(OpeningScene->StartMs);
    OpeningScene->Playing = true;
}

void TqzSlideClass::FreeOpeningScene()
{
    FreeScenePlayer(*this, OpeningScene);
}

void TqzSlideClass::DrawOpeningScene()
{
    if (!OpeningScene)
        return;
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    SceneView(*this, *OpeningScene);
    OpeningScene->DrawScene();
    glDisable(GL_CULL_FACE);
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glPopAttrib();
}

void TqzSlideClass::ShowSceneSprinkles(int key, int targetX, int targetY, int rotX, int rotY, int rotZ,
                                       int subLayer, int duration)
{
    // Owners pass a scene's position in thousandths of a scene unit.
    for (const auto& scene : SceneSprinkles) {
        if (!scene || scene->SceneKey != key)
            continue;
        // A targetX of 1500 becomes 1.5. The third coordinate keeps its value.
        scene->ScenePosition[0] = targetX / 1000.0f;
        scene->ScenePosition[1] = targetY / 1000.0f;
        scene->SceneRotation = {static_cast<float>(rotX), static_cast<float>(rotY), static_cast<float>(rotZ)};
        scene->SceneLayer = subLayer;
        scene->Restart();
        scene->StartMs = scene->GetRawMs();
        // With a start of 2000 and a duration of 500, the fade-in ends at 2500.
        scene->FadeInEndMs = static_cast<std::uint32_t>(scene->StartMs) + static_cast<std::uint32_t>(duration);
        scene->Playing = true;
    }
}

void TqzSlideClass::HideSceneSprinkles(int key, int duration)
{
    for (const auto& scene : SceneSprinkles) {
        if (!scene || scene->SceneKey != key)
            continue;
        // Hiding only sets the times of the fade-out and leaves Playing alone, so an unforced
        // removal passes over the scene until Playing is false.
        scene->FadeOutStartMs = scene->GetRawMs();
        scene->EndMs = scene->FadeOutStartMs + static_cast<std::uint32_t>(duration);
    }
}

void TqzSlideClass::RemoveSceneSprinkles(int key, bool force)
{
    // Slots are emptied rather than erased, so the loop stays valid and the other scenes keep
    // their places.
    for (auto& scene : SceneSprinkles)
        if (scene && scene->SceneKey == key && (force || !scene->Playing))
            FreeScenePlayer(*this, scene);
}

void TqzSlideClass::ReleaseSceneTextures()
{
    // Each player goes through FreeScenePlayer before the list is emptied, so that its GL objects
    // are freed under a current context.
    for (auto& scene : SceneSprinkles)
        FreeScenePlayer(*this, scene);
    SceneSprinkles.clear();
    FreeOpeningScene();
    // The scene background and stage pictures.
    ::ReleaseSceneTextures(*this);
}
