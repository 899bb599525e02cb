/*
 * Exchanges pictures between the cube's faces on photo events and issues the GL calls that draw
 * the turning cube. DrawSceneBackground is the entry: it runs the exchange first and goes on to
 * draw only when neither showing nor hiding is set. The opacity and the angle are worked out once
 * per frame, then DrawCubePass runs once, or twice in an anaglyph mode, and calls DrawSceneCube
 * for the faces. They share the engine's TqzSceneState, whose texture order decides which picture
 * a face gets.
 */
#include "gl/CubeScene.h"

#include "gl/qzSlideClass.h"

#include <algorithm>
#include <utility>

namespace {

// Corners pair by index with the texture coordinates in DrawSceneCube: on the four upright faces
// the first two are the upper edge. Changing one order without the other turns or twists the
// pictures.
struct TCubeFace {
    float Normal[3];
    float Corners[4][3];
};

// Faces in drawing order; the normals other than the front's are of length 2
// as the cube has always been lit with them.
constexpr TCubeFace CubeFaces[6] = {
    {{0, 0, 1}, {{-1, 1, 1}, {1, 1, 1}, {1, -1, 1}, {-1, -1, 1}}},
    {{-2, 0, 0}, {{-1, 1, -1}, {-1, 1, 1}, {-1, -1, 1}, {-1, -1, -1}}},
    {{0, 0, -2}, {{-1, 1, -1}, {1, 1, -1}, {1, -1, -1}, {-1, -1, -1}}},
    {{2, 0, 0}, {{1, 1, -1}, {1, 1, 1}, {1, -1, 1}, {1, -1, -1}}},
    {{0, 2, 0}, {{-1, 1, -1}, {1, 1, -1}, {1, 1, 1}, {-1, 1, 1}}},
    {{0, -2, 0}, {{-1, -1, -1}, {1, -1, -1}, {1, -1, 1}, {-1, -1, 1}}},
};

void DrawCubePass(TqzSlideClass& engine, TqzSceneState& state, int sceneType, TAnaglyphMode mode, int pass,
                  double angle, float alpha)
{
    glLoadIdentity();
    // The cube reaches 1 from its centre, so at angle 0 its front face is 3.5 from the eye at
    // -4.5, but only 0.05 at -1.05.
    glTranslatef(0, 0, sceneType == 3 ? -1.05f : -4.5f);
    if (mode != TAnaglyphMode::None) {
        SetAnaglyphPassMask(mode, pass);
        if (pass == 2)
            glTranslatef(mode == TAnaglyphMode::YellowBlue ? -engine.EyeOffsetStage : engine.EyeOffsetStage, 0, 0);
    } else if (engine.RightEyePass) {
        glTranslatef(sceneType == 3 ? engine.EyeOffsetStage : -engine.EyeOffsetStage, 0, 0);
    }
    const float a = static_cast<float>(angle);
    glPushMatrix();
    glTranslatef(0, -2, 0);
    glRotatef(a, 0, 1, 0);
    glColor4f(1, 1, 1, alpha);
    glEnable(GL_TEXTURE_2D);
    // Moved down by 2, this cube spans y -3 to -1 and meets the real one at -1; with its pictures
    // flipped it reads as a reflection.
    if (sceneType == 1)
        DrawSceneCube(engine, true);
    glPopMatrix();
    if (sceneType == 1) {
        const TSceneBackRecord& r = state.SceneRecord;
        glDisable(GL_TEXTURE_2D);
        // Without the depth test the floor lies over the whole mirror cube, and it writes no depth
        // that could hide the real cube drawn next.
        glDisable(GL_DEPTH_TEST);
        glBegin(GL_QUADS);
        glColor4f(r.FloorFrontRGB[0], r.FloorFrontRGB[1], r.FloorFrontRGB[2], r.FloorAlpha * alpha);
        glVertex3f(-10, -1, 4.5f);
        glVertex3f(10, -1, 4.5f);
        glColor4f(r.FloorBackRGB[0], r.FloorBackRGB[1], r.FloorBackRGB[2], 0.01f);
        glVertex3f(10, 0, -4.5f);
        glVertex3f(-10, 0, -4.5f);
        glEnd();
    }
    glEnable(GL_TEXTURE_2D);
    glRotatef(a, 0, 1, 0);
    // GL applies the last rotation to the vertices first: the cube is tilted, then turned about
    // the upright axis.
    if (sceneType == 2)
        glRotatef(45, 1, 0, 1);
    glColor4f(1, 1, 1, alpha);
    glEnable(GL_DEPTH_TEST);
    DrawSceneCube(engine, false);
}

}  // namespace

int CubeVisibleFaces(int sceneType)
{
    return sceneType == 2 ? 6 : 4;
}

bool ExchangeCubePictures(TqzSceneState& state, int sceneType, std::uint32_t now, int key, bool hiding)
{
    const int visible = CubeVisibleFaces(sceneType);
    const int n = state.StageImageCount;
    const std::int64_t elapsed = std::int64_t(now) - state.StageStartMs;
    if (visible >= n || !hiding || elapsed <= 1000 || key == state.StageLastKey)
        return false;
    const int c = state.SceneCycleIndex;
    const size_t a = static_cast<size_t>(c);
    const size_t b = static_cast<size_t>(c + visible);
    if (c < 0 || b >= state.StageTextures.size())
        return false;
    std::swap(state.StageTextures[a], state.StageTextures[b]);
    if (b < state.StageTextureInfo.size())
        std::swap(state.StageTextureInfo[a], state.StageTextureInfo[b]);
    state.StageLastKey = key;
    // Type 1 with 6 pictures: c = 0 swaps 0 and 4, c = 1 swaps 1 and 5, then 4 + 1 + 1 reaches 6
    // and the cycle restarts at 0.
    state.SceneCycleIndex = visible + c + 1 >= n ? 0 : c + 1;
    return true;
}

double CubeAngle(std::uint32_t now, std::int32_t startMs, std::int32_t spinSpeed)
{
    const std::int64_t turn = (std::int64_t(now) - startMs) * std::int64_t(spinSpeed);
    // Dividing as double keeps the fraction: 2500 ms at speed 45 gives 112.5 degrees.
    return double(turn) / 1000.0;
}

int CubeFacePicture(int face, int n)
{
    return n > 0 ? face % n : -1;
}

void DrawSceneCube(TqzSlideClass& engine, bool mirror)
{
    TqzSceneState& state = SceneStateOf(engine);
    // The smaller count keeps each index within StageTextures, and leaving at 0 keeps the -1 of
    // CubeFacePicture from being used as one.
    const int n = std::min<int>(state.StageImageCount, static_cast<int>(state.StageTextures.size()));
    if (n <= 0)
        return;
    const float t1 = mirror ? 0.0f : 1.0f;
    const float t0 = mirror ? 1.0f : 0.0f;
    const float tex[4][2] = {{0, t1}, {1, t1}, {1, t0}, {0, t0}};
    for (int k = 0; k < 6; ++k) {
        glBindTexture(GL_TEXTURE_2D, state.StageTextures[static_cast<size_t>(CubeFacePicture(k, n))]);
        const TCubeFace& face = CubeFaces[k];
        glBegin(GL_QUADS);
        glNormal3fv(face.Normal);
        for (int c = 0; c < 4; ++c) {
            glTexCoord2fv(tex[c]);
            glVertex3fv(face.Corners[c]);
        }
        glEnd();
    }
}

void DrawSceneBackground(TqzSlideClass& engine, std::uint32_t now, int key, bool showing, bool hiding,
                         int sceneType)
{
    TqzSceneState& state = SceneStateOf(engine);
    ExchangeCubePictures(state, sceneType, now, key, hiding);
    if (showing || hiding)
        return;

    TSceneOpacity opacity;
    if (SceneFadedOut(engine, now, 1000, opacity))
        return;
    DrawWithSceneState([&] {
        DrawSceneBackdrop(engine, BackdropOf(state.SceneRecord), now, opacity.Alpha, false);
        const double angle = CubeAngle(now, state.StageStartMs, state.SceneRecord.SpinSpeed);
        const TAnaglyphMode mode = sceneType == 3 ? TAnaglyphMode::None : AnaglyphModeOf(engine);
        DrawCubePass(engine, state, sceneType, mode, 1, angle, opacity.Alpha);
        if (mode != TAnaglyphMode::None)
            DrawCubePass(engine, state, sceneType, mode, 2, angle, opacity.Alpha);
    });
}
