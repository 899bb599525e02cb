#pragma once
// The 3D scene file (".qz3ds"): a small animated scene of a camera, one light,
// fog and a list of objects (triangle meshes and extruded 3D texts), each with
// a base state and optional keyframe tracks, and an optional preview picture.
// The program reads these files and never writes them.
//
// This unit is the reader and the object model of a loaded scene; it makes no
// GL calls. The player (SceneGL.h) builds textures and draws.
//
// The reader is bounded: every count and point count is checked against the
// bytes left before anything is allocated or read, and a file that is short,
// damaged or of another format is rejected with False, the list keeping what
// it held before.
#include "platform/Bitmap.h"
#include "platform/DelphiMath.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <type_traits>
#include <vector>

class QIODevice;

// --- Records of the file (little-endian, packed as stored) ---

struct TSceneFileHeader {
    char Magic[4];                   // 0, "QZ3D"
    std::uint16_t Version;           // 4, 256
    std::uint16_t ObjectCount;       // 6
    std::int32_t CameraKeyCount;     // 8
    std::uint8_t CameraLoop;         // 12
    std::uint8_t Pad13[3];
    std::int32_t LightKeyCount;      // 16
    std::uint8_t LightLoop;          // 20
    std::uint8_t Pad21[3];
    std::int32_t FogKeyCount;        // 24
    std::uint8_t FogLoop;            // 28
    std::uint8_t Pad29[3];
    std::int32_t LayerCount;         // 32
    std::int32_t DepthClearLayer;    // 36
    std::uint32_t PlayLengthMs;      // 40
    std::uint8_t HasPreview;         // 44
    std::uint8_t Pad45[3];
    std::int32_t PreviewSize;        // 48
    std::uint8_t Unused52;           // 52
    std::uint8_t Pad53[3];
    float PlacementPoints[9][3];     // 56
    std::uint8_t Reserved164[12];    // 164
};
static_assert(sizeof(TSceneFileHeader) == 176);
static_assert(offsetof(TSceneFileHeader, Version) == 4);
static_assert(offsetof(TSceneFileHeader, ObjectCount) == 6);
static_assert(offsetof(TSceneFileHeader, CameraKeyCount) == 8);
static_assert(offsetof(TSceneFileHeader, CameraLoop) == 12);
static_assert(offsetof(TSceneFileHeader, LightKeyCount) == 16);
static_assert(offsetof(TSceneFileHeader, LightLoop) == 20);
static_assert(offsetof(TSceneFileHeader, FogKeyCount) == 24);
static_assert(offsetof(TSceneFileHeader, FogLoop) == 28);
static_assert(offsetof(TSceneFileHeader, LayerCount) == 32);
static_assert(offsetof(TSceneFileHeader, DepthClearLayer) == 36);
static_assert(offsetof(TSceneFileHeader, PlayLengthMs) == 40);
static_assert(offsetof(TSceneFileHeader, HasPreview) == 44);
static_assert(offsetof(TSceneFileHeader, PreviewSize) == 48);
static_assert(offsetof(TSceneFileHeader, Unused52) == 52);
static_assert(offsetof(TSceneFileHeader, PlacementPoints) == 56);
static_assert(offsetof(TSceneFileHeader, Reserved164) == 164);

constexpr std::uint16_t SceneFileVersion = 256;

// A transformation state: the camera base in the file, and the in-memory form
// of every transformation.
struct TTransformState {
    std::uint32_t Kind;              // 0
    float Translate[3];              // 4
    float Rotate[3];                 // 16, degrees
    float Scale[3];                  // 28
    float EyeOffset;                 // 40
    std::int32_t EchoCount[4];       // 44: translation, rotation, scale, fourth
    float EchoTotal[4][3];           // 60
    float EchoBack[4];               // 108
    float EchoForward[4];            // 124
};
static_assert(sizeof(TTransformState) == 140);
static_assert(offsetof(TTransformState, Translate) == 4);
static_assert(offsetof(TTransformState, Rotate) == 16);
static_assert(offsetof(TTransformState, Scale) == 28);
static_assert(offsetof(TTransformState, EyeOffset) == 40);
static_assert(offsetof(TTransformState, EchoCount) == 44);
static_assert(offsetof(TTransformState, EchoTotal) == 60);
static_assert(offsetof(TTransformState, EchoBack) == 108);
static_assert(offsetof(TTransformState, EchoForward) == 124);

// A transformation key (camera keys, object transformation keys).
struct TTransformRecord {
    std::uint8_t Kind;               // 0
    std::uint8_t Pad1[3];
    float Translate[3];              // 4
    float Rotate[3];                 // 16
    float Scale[3];                  // 28
    std::uint32_t Duration;          // 40
    float EyeOffset;                 // 44
    std::int32_t EchoCount[4];       // 48
    float EchoTotal[4][3];           // 64
    float EchoBack[4];               // 112
    float EchoForward[4];            // 128
    std::uint8_t Interpolate;        // 144
    std::uint8_t Pad145[3];
};
static_assert(sizeof(TTransformRecord) == 148);
static_assert(offsetof(TTransformRecord, Translate) == 4);
static_assert(offsetof(TTransformRecord, Duration) == 40);
static_assert(offsetof(TTransformRecord, EyeOffset) == 44);
static_assert(offsetof(TTransformRecord, EchoCount) == 48);
static_assert(offsetof(TTransformRecord, Interpolate) == 144);

// Light base, light keys, object material and material keys. In the light the
// Emission slot holds the light position and Interpolate of the base the
// local-viewer setting.
struct TMaterialRecord {
    float Ambient[4];                // 0
    float Emission[4];               // 16
    float Specular[4];               // 32
    float Diffuse[4];                // 48
    float Shininess;                 // 64
    std::uint32_t Duration;          // 68
    std::uint8_t Interpolate;        // 72
    std::uint8_t Pad73[3];
};
static_assert(sizeof(TMaterialRecord) == 76);
static_assert(offsetof(TMaterialRecord, Emission) == 16);
static_assert(offsetof(TMaterialRecord, Specular) == 32);
static_assert(offsetof(TMaterialRecord, Diffuse) == 48);
static_assert(offsetof(TMaterialRecord, Shininess) == 64);
static_assert(offsetof(TMaterialRecord, Duration) == 68);
static_assert(offsetof(TMaterialRecord, Interpolate) == 72);

struct TFogRecord {
    std::int32_t FogMode;            // 0: linear, exponential, squared exponential
    float FogColor[4];               // 4
    float FogDensity;                // 20
    std::int32_t FogHint;            // 24: don't care, fastest, nicest
    float FogStart;                  // 28
    float FogEnd;                    // 32
    std::uint32_t Duration;          // 36
    std::uint8_t Interpolate;        // 40
    std::uint8_t Pad41[3];
};
static_assert(sizeof(TFogRecord) == 44);
static_assert(offsetof(TFogRecord, FogColor) == 4);
static_assert(offsetof(TFogRecord, FogDensity) == 20);
static_assert(offsetof(TFogRecord, FogHint) == 24);
static_assert(offsetof(TFogRecord, FogStart) == 28);
static_assert(offsetof(TFogRecord, FogEnd) == 32);
static_assert(offsetof(TFogRecord, Duration) == 36);
static_assert(offsetof(TFogRecord, Interpolate) == 40);

struct TTextureRecord {
    std::int32_t TextureId;          // 0
    std::uint8_t Unused4;            // 4
    std::uint8_t Pad5[3];
    std::int32_t PicWidth;           // 8
    std::int32_t PicHeight;          // 12
    float TexRect[4];                // 16
    std::uint8_t SphereMapT;         // 32
    std::uint8_t SphereMapS;         // 33
    std::uint8_t Pad34[2];
    std::uint32_t Duration;          // 36
    std::uint8_t Interpolate;        // 40
    std::uint8_t Pad41[3];
};
static_assert(sizeof(TTextureRecord) == 44);
static_assert(offsetof(TTextureRecord, PicWidth) == 8);
static_assert(offsetof(TTextureRecord, PicHeight) == 12);
static_assert(offsetof(TTextureRecord, TexRect) == 16);
static_assert(offsetof(TTextureRecord, SphereMapT) == 32);
static_assert(offsetof(TTextureRecord, SphereMapS) == 33);
static_assert(offsetof(TTextureRecord, Duration) == 36);
static_assert(offsetof(TTextureRecord, Interpolate) == 40);

struct TSceneObjectRecord {
    char Name[16];                   // 0
    std::int32_t Layer;              // 16
    std::uint8_t Visible;            // 20
    std::uint8_t DrawStyle;          // 21
    std::uint8_t Unused22;           // 22
    std::uint8_t Pad23;
    TTransformState BaseTransform;   // 24
    std::int32_t TransformKeyCount;  // 164
    std::uint8_t TransformLoop;      // 168
    std::uint8_t Lit;                // 169
    std::uint8_t Pad170[2];
    TMaterialRecord Material;        // 172
    std::uint8_t MaterialLoop;       // 248
    std::uint8_t Pad249[3];
    std::int32_t MaterialKeyCount;   // 252
    std::uint8_t Textured;           // 256
    std::uint8_t Pad257[3];
    TTextureRecord Texture;          // 260
    std::int32_t TextureKeyCount;    // 304
    char SourceFile[128];            // 308
    std::uint8_t TextureLoop;        // 436
    std::uint8_t SourceInScene;      // 437
    std::uint8_t Pad438[2];
    std::int32_t PointCount;         // 440
    std::int32_t VertexKeyCount;     // 444
    std::int32_t NormalKeyCount;     // 448
    std::int32_t TexCoordKeyCount;   // 452
    std::uint8_t Unused456;          // 456
    std::uint8_t VertexLoop;         // 457
    std::uint8_t UseFog;             // 458
    std::uint8_t Unused459[5];       // 459
    std::uint8_t Unused464;          // 464
    std::uint8_t Pad465[3];
    std::int32_t Unused468;          // 468
    std::int32_t Group;              // 472
    std::uint8_t CullFace;           // 476
    std::uint8_t UseDisplayList;     // 477
    std::uint8_t IsText;             // 478
    char Text[129];                  // 479
    std::int32_t TextLength;         // 608
    float TextWidth;                 // 612
    float TextHeight;                // 616
    float Extrusion;                 // 620
    char FontName[129];              // 624
    std::uint8_t FontStyle;          // 753: bold, italic, underline, strike-out bits
    std::uint8_t FontCharset;        // 754
    std::uint8_t Unused755;          // 755
    std::uint8_t Reserved756[248];   // 756
};
static_assert(sizeof(TSceneObjectRecord) == 1004);
static_assert(offsetof(TSceneObjectRecord, Layer) == 16);
static_assert(offsetof(TSceneObjectRecord, Visible) == 20);
static_assert(offsetof(TSceneObjectRecord, DrawStyle) == 21);
static_assert(offsetof(TSceneObjectRecord, Unused22) == 22);
static_assert(offsetof(TSceneObjectRecord, BaseTransform) == 24);
static_assert(offsetof(TSceneObjectRecord, TransformKeyCount) == 164);
static_assert(offsetof(TSceneObjectRecord, TransformLoop) == 168);
static_assert(offsetof(TSceneObjectRecord, Lit) == 169);
static_assert(offsetof(TSceneObjectRecord, Material) == 172);
static_assert(offsetof(TSceneObjectRecord, MaterialLoop) == 248);
static_assert(offsetof(TSceneObjectRecord, MaterialKeyCount) == 252);
static_assert(offsetof(TSceneObjectRecord, Textured) == 256);
static_assert(offsetof(TSceneObjectRecord, Texture) == 260);
static_assert(offsetof(TSceneObjectRecord, TextureKeyCount) == 304);
static_assert(offsetof(TSceneObjectRecord, SourceFile) == 308);
static_assert(offsetof(TSceneObjectRecord, TextureLoop) == 436);
static_assert(offsetof(TSceneObjectRecord, SourceInScene) == 437);
static_assert(offsetof(TSceneObjectRecord, PointCount) == 440);
static_assert(offsetof(TSceneObjectRecord, VertexKeyCount) == 444);
static_assert(offsetof(TSceneObjectRecord, NormalKeyCount) == 448);
static_assert(offsetof(TSceneObjectRecord, TexCoordKeyCount) == 452);
static_assert(offsetof(TSceneObjectRecord, Unused456) == 456);
static_assert(offsetof(TSceneObjectRecord, VertexLoop) == 457);
static_assert(offsetof(TSceneObjectRecord, UseFog) == 458);
static_assert(offsetof(TSceneObjectRecord, Unused464) == 464);
static_assert(offsetof(TSceneObjectRecord, Unused468) == 468);
static_assert(offsetof(TSceneObjectRecord, Group) == 472);
static_assert(offsetof(TSceneObjectRecord, CullFace) == 476);
static_assert(offsetof(TSceneObjectRecord, UseDisplayList) == 477);
static_assert(offsetof(TSceneObjectRecord, IsText) == 478);
static_assert(offsetof(TSceneObjectRecord, Text) == 479);
static_assert(offsetof(TSceneObjectRecord, TextLength) == 608);
static_assert(offsetof(TSceneObjectRecord, TextWidth) == 612);
static_assert(offsetof(TSceneObjectRecord, TextHeight) == 616);
static_assert(offsetof(TSceneObjectRecord, Extrusion) == 620);
static_assert(offsetof(TSceneObjectRecord, FontName) == 624);
static_assert(offsetof(TSceneObjectRecord, FontStyle) == 753);
static_assert(offsetof(TSceneObjectRecord, FontCharset) == 754);
static_assert(offsetof(TSceneObjectRecord, Unused755) == 755);
static_assert(offsetof(TSceneObjectRecord, Reserved756) == 756);

// The header of a vertex key, before its points.
struct TPointKeyHeader {
    std::uint32_t Duration;
    std::uint8_t Interpolate;
    std::uint8_t Pad5[3];
};
static_assert(sizeof(TPointKeyHeader) == 8);

// The header of an object's picture bytes.
struct TSceneImageHeader {
    std::int32_t ByteCount;
    std::int32_t SourceKind;
};
static_assert(sizeof(TSceneImageHeader) == 8);

static_assert(std::is_trivially_copyable_v<TSceneObjectRecord>);

// --- The object model of a loaded scene ---

using TGLColor = std::array<float, 4>;
using TScenePoint = std::array<float, 3>;

// A transformation key: the state plus its timing.
struct TTransformation {
    TTransformState State{};
    std::uint32_t Duration = 0;
    bool Interpolate = false;

    TTransformState GetState() const { return State; }
};

struct TMaterial {
    TGLColor Ambient{};
    TGLColor Emission{};
    TGLColor Specular{};
    TGLColor Diffuse{};
    float Shininess = 0;
    std::uint32_t Duration = 0;
    bool Interpolate = false;  // LocalViewer in a light base
};

struct TFogObj {
    std::int32_t FogMode = 0;
    TGLColor FogColor{0.95f, 0.95f, 0.95f, 0.5f};
    float FogDensity = 0.35f;
    std::int32_t FogHint = 0;
    float FogStart = 10;
    float FogEnd = 100;
    std::uint32_t Duration = 0;
    bool Interpolate = false;
};

// What an object's texture picture is.
enum TSourceKind : std::int32_t {
    SourceBmp = 0,
    SourceJpeg = 1,
    SourcePhotoFirst = 1000,
    SourcePhotoLast = 9999,
    SourceSharedFirst = 10000,
    SourceSharedLast = 99999,
};

struct TTextureObj {
    std::int32_t TextureId = 0;
    std::uint8_t Unused = 0;
    std::int32_t PicWidth = 0;
    std::int32_t PicHeight = 0;
    std::array<float, 4> TexRect{};
    bool SphereMapT = false;
    bool SphereMapS = false;
    std::uint32_t Duration = 0;
    bool Interpolate = false;
    QString SourceFile;
    std::int64_t SourceOffset = 0;
    std::int64_t SourceSize = 0;
    std::int32_t SourceKind = 0;
};

// A point array (vertices, normals or texture coordinates) or a morph key.
struct T3DPointObj {
    std::vector<TScenePoint> Points;
    std::uint32_t Duration = 0;
    bool Interpolate = false;

    int Count() const { return static_cast<int>(Points.size()); }
    void SetCount(int count) { Points.assign(static_cast<std::size_t>(count < 0 ? 0 : count), TScenePoint{}); }
    // Copies min(own count, other count) points, the duration and the flag;
    // the own count stays.
    void Assign(const T3DPointObj& other);
};

// A keyframe track: the keys with the position of its playback.
template <class T>
struct TKeyTrack {
    std::vector<T> Items;
    int KeyIndex = 0;             // the current key
    std::int32_t KeyStartMs = 0;  // scene time at which the current key began
    bool Loop = false;
    int LoopCount = 0;            // how often the last key has finished

    int Count() const { return static_cast<int>(Items.size()); }
    T& Add()
    {
        Items.emplace_back();
        return Items.back();
    }
    int Clamp(int index) const { return index < 0 ? 0 : (index >= Count() ? Count() - 1 : index); }
    int GetIndex() { return KeyIndex = Clamp(KeyIndex); }
    void SetIndex(int index) { KeyIndex = Clamp(index); }
};
using TTransformList = TKeyTrack<TTransformation>;
using TMaterialList = TKeyTrack<TMaterial>;
using TFogList = TKeyTrack<TFogObj>;
using TTextureList = TKeyTrack<TTextureObj>;
using T3DPointList = TKeyTrack<T3DPointObj>;

// The font of a 3D text object.
struct TSceneFont {
    QString Name;
    bool Bold = false;
    bool Italic = false;
    bool Underline = false;
    bool StrikeOut = false;
    std::uint8_t Charset = 1;
};

// The most glyphs one text object draws; longer texts are cut.
constexpr int MaxTextGlyphs = 256;

class Tqz3DObject {
public:
    Tqz3DObject();

    QString Name;
    bool Visible = false;
    std::int32_t Layer = 0;
    std::uint8_t DrawStyle = 0;  // 0 triangles, 1 lines, 2 points
    std::uint8_t Unused22 = 0;
    std::unique_ptr<TTransformList> TransformTrack;
    TTransformState BaseTransform{};
    TTransformState CurrentTransform{};
    std::unique_ptr<TMaterialList> MaterialTrack;
    TMaterial Material;
    bool Lit = false;
    std::unique_ptr<TTextureList> TextureTrack;
    TTextureObj Texture;
    bool UseFog = false;
    bool Textured = false;
    std::unique_ptr<T3DPointList> VertexTrack;
    T3DPointObj Vertices;
    std::unique_ptr<T3DPointList> NormalTrack;
    T3DPointObj Normals;
    std::unique_ptr<T3DPointList> TexCoordTrack;
    T3DPointObj TexCoords;
    std::uint8_t Unused464 = 0;
    std::int32_t Unused468 = 0;
    std::int32_t Group = 0;
    bool CullFace = true;
    bool UseDisplayList = false;
    std::uint32_t DisplayList = 0;  // the mesh's GL list (0 = none)
    bool IsText = false;
    QString Text;
    std::int32_t TextLength = 0;
    float TextWidth = 0;
    float TextHeight = 0;
    float Extrusion = 1.0f;
    // The glyph lists of the text: GlyphCount lists from GlyphListBase, entry
    // n of GlyphLists the list of the n-th glyph. Only these lists are ever
    // deleted.
    std::array<std::uint32_t, MaxTextGlyphs> GlyphLists{};
    std::uint32_t GlyphListBase = 0;
    int GlyphCount = 0;
    bool GlyphsDirty = false;
    TSceneFont Font;
    std::uint8_t Unused755 = 0;

    // A new text: stored, TextLength set to its character count and the
    // glyphs marked for rebuilding; the same text changes nothing.
    void SetText(const QString& text);
    // A new depth of the letters; the same depth changes nothing.
    void SetTextExtrusion(float depth);
};

class Tqz3DObjectList {
public:
    Tqz3DObjectList();
    virtual ~Tqz3DObjectList();
    Tqz3DObjectList(const Tqz3DObjectList&) = delete;
    Tqz3DObjectList& operator=(const Tqz3DObjectList&) = delete;

    // Stores fileName in FileName (also when loading fails), reads the file
    // whole and parses it. False when it cannot be read or is no sound scene.
    bool LoadFromFile(const QString& fileName);
    // Parses the bytes from the device's current position to its end.
    bool LoadFromStream(QIODevice& stream);
    // Parses a scene held in memory; baseOffset is the file offset of data[0]
    // (picture offsets are recorded as file offsets). On False the list keeps
    // what it held before.
    bool LoadFromBytes(const QByteArray& data, std::int64_t baseOffset = 0);

    int Count() const { return static_cast<int>(Objects.size()); }
    // The object at index clamped into the list; nullptr on an empty list.
    Tqz3DObject* GetObject(int index) const;
    void DeleteAllObjects();

    std::vector<std::unique_ptr<Tqz3DObject>> Objects;
    std::unique_ptr<TTransformList> CameraTrack;
    TTransformState CameraBase{};
    TMaterial LightBase;
    std::unique_ptr<TMaterialList> LightTrack;
    TFogObj FogBase;
    std::unique_ptr<TFogList> FogTrack;
    std::uint32_t PlayLengthMs = 0;
    bool HasPreview = false;
    std::unique_ptr<Bitmap> Preview;
    QString FileName;
    std::uint8_t Unused52 = 0;
    std::array<TScenePoint, 9> PlacementPoints{};
    // Set and used by the owner.
    TScenePoint ScenePosition{};
    TScenePoint SceneRotation{};
    TScenePoint SceneScale{1, 1, 1};
    int SceneKey = 0;
    int SceneLayer = 0;
    bool Playing = false;
    std::int32_t LayerCount = 10;
    std::int32_t DepthClearLayer = 6;
};

// Files above this size are not read at all.
constexpr std::int64_t MaxSceneFileBytes = std::int64_t(1) << 30;

// The play length in ms from the header of a scene file; 0 when it cannot be
// read or is no scene file.
std::uint32_t ProbeSceneFile(const QString& fileName);
// A 128 x 128 white picture reading "3DS", replaced by the file's preview
// picture when it has one.
void GetSceneThumbnail(const QString& fileName, Bitmap& bitmap);

// The number of characters of a text.
int CountTextChars(const QString& text);

