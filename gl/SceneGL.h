#pragma once
// The 3D scene player: a loaded scene file (SceneFile.h) with the GL textures
// of its objects, album photos in its photo slots, its own millisecond clock
// and the drawing of its frames (keyframe tracks, light, fog, materials,
// textures, groups, echo copies, morphs, 3D text and anaglyph stereo).
//
// Loading, texture building, drawing and FreeGL need the owner's GL context
// current; everything runs on the owner's thread.
#include "gl/GlApi.h"
#include "gl/PlayClock.h"
#include "gl/SceneFile.h"

#include <QString>

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <vector>

class Bitmap;
class GlTarget;
class TqzGL3DObjectList;

// A photo slot asks for its picture: fill bitmap with the photo of photoIndex
// (which the handler may change); aspect is the width-to-height ratio the slot
// asks for (0 = any), fit, paren and brace report the tags ">@", "()" and "{}".
using TGetScenePhotoEvent = std::function<void(TqzGL3DObjectList* sender, int& photoIndex, Bitmap& bitmap,
                                               float aspect, bool fit, bool paren, bool brace)>;

// The largest picture a scene object's texture is read from.
constexpr std::int64_t MaxScenePictureBytes = 268435456;
// Group numbers that a layer -1 object can lead.
constexpr int SceneGroupCount = 999;
constexpr int ChosenPhotoCount = 128;

class TqzGL3DObjectList : public Tqz3DObjectList {
public:
    // clock: whose scene freeze switch (SceneClockFrozen, SceneFrozenMs) this
    // player follows; the process's clock when nullptr. target: the GL target
    // whose texture names the player takes (plain glGenTextures when nullptr).
    explicit TqzGL3DObjectList(TqzPlayClock* clock = nullptr, GlTarget* target = nullptr);
    ~TqzGL3DObjectList() override;

    // Loads the file and builds its textures (photo slots through
    // OnGetPhoto). False when the file does not load; nothing else is done.
    bool LoadSceneFile(const QString& fileName);
    // Rewinds every track to its first key now and forgets the group leaders.
    void Restart();
    // The raw clock: the frozen scene time while frozen, else the ms since
    // this player was made, read from its play clock's counter (low 32 bits).
    std::uint32_t GetRawMs() const;
    // Scene time: the frozen scene time while frozen, else GetRawMs - StartMs.
    std::int32_t GetSceneMs() const;
    // A texture from a bitmap (32-bit with alpha, anything else as 24-bit),
    // recorded in TextureIds.
    GLuint BitmapToTexture(const Bitmap& bitmap);
    // Deletes the textures and lists the player made, forgets the group
    // leaders and deletes every object. Call before the context goes.
    void FreeGL();

    // One frame, with the anaglyph passes; the colour mask is all true after.
    void DrawScene();
    // One pass; stereo shifts the camera and objects by their eye offsets
    // (negated when secondEye).
    void RenderScene(bool stereo, bool secondEye);

    // True when the player made texture id (only such textures are bound).
    bool OwnsTexture(GLuint id) const;

    std::int64_t StartMs = 0;
    TMaterial WorkMaterial;
    T3DPointObj WorkVertices;
    T3DPointObj WorkNormals;
    T3DPointObj WorkTexCoords;
    bool StereoRedCyan = false;
    bool StereoMagentaGreen = false;
    bool StereoYellowBlue = false;
    bool StereoShifted = false;
    // Per group number, the list index of the layer -1 object leading it this
    // frame; 0 = none.
    std::array<int, SceneGroupCount> GroupLeaders{};
    // Every texture the player made, in creation order.
    std::vector<GLuint> TextureIds;
    // The texture made for each album photo index.
    std::map<int, GLuint> PhotoTextures;
    // Per photo slot met while loading, the chosen photo index + 1; 0 = the
    // slot's own number.
    std::array<int, ChosenPhotoCount> ChosenPhotos{};
    std::uint32_t FadeInEndMs = 0;
    std::uint32_t FadeOutStartMs = 0x7fffffff;
    std::uint32_t EndMs = 0x7fffffff;
    TGetScenePhotoEvent OnGetPhoto;

private:
    GLuint BuildTexture(int width, int height, const void* pixels, GLenum format);
    // The texture of an object whose texture is no picture of the file: an
    // album photo's slot or another object's texture.
    void LoadTexture(Tqz3DObject& obj, Bitmap& work, int& slotCounter);
    void PhotoSlot(Tqz3DObject& obj, Bitmap& work, int& slotCounter);
    void DeleteObjectLists();
    // Drawing (SceneRender.cpp).
    void DrawSceneObject(Tqz3DObject& obj, int index, int layer, float sceneAlpha, bool stereo, bool secondEye,
                         const TTransformState& camera);
    void DrawObject(Tqz3DObject& obj, GLenum primitive);
    void DrawMorphedObject(Tqz3DObject& obj, GLenum primitive);
    void Draw3DText(Tqz3DObject& obj);
    void Morph(Tqz3DObject& obj);
    void DrawEchoes(Tqz3DObject& obj, GLenum primitive);
    void SetMaterial(const TMaterial& m);

    TqzPlayClock* clock_;
    GlTarget* target_;
    std::int64_t originMs_ = 0;  // the clock's counter when this player was made
};

// The aspect a photo slot's name asks for: the tags "@1x1", "@4x3", "@3x4",
// "@16x9", "@9x16", or "@WxH" after the first "@" when that stands before the
// first "x". 0 when none; false when W or H is not an integer.
bool SceneSlotAspect(const QString& name, float& aspect);
