#pragma once
// Writes 3D scene files (".qz3ds") from their records: the material we ship
// in data/ is made with it at build time, and the tests build their scenes
// with it. The program itself only reads the format.
#include "gl/SceneFile.h"

#include <QByteArray>
#include <QColor>

#include <utility>
#include <vector>

struct TScenePointKey {
    TPointKeyHeader Header{};
    std::vector<TScenePoint> Points;
};

// One object block: the record (its counts are set from the arrays) and
// what follows it.
struct TSceneObjectSpec {
    TSceneObjectRecord Record{};
    std::vector<TScenePoint> Vertices;
    std::vector<TScenePoint> Normals;    // written when Record.Lit
    std::vector<TScenePoint> TexCoords;  // written when Record.Textured
    std::int32_t SourceKind = 0;   // with ImageBytes, when Record.Textured
    QByteArray ImageBytes;
    std::vector<TTransformRecord> TransformKeys;
    std::vector<TMaterialRecord> MaterialKeys;
    std::vector<TTextureRecord> TextureKeys;
    std::vector<TScenePointKey> VertexKeys;
    std::vector<std::vector<TScenePoint>> NormalKeys;
    std::vector<std::vector<TScenePoint>> TexCoordKeys;
};

struct TSceneFileSpec {
    TSceneFileHeader Header{};     // counts are set from the arrays
    QByteArray Preview;            // a BMP file image; written when not empty
    TTransformState CameraBase{};
    TFogRecord FogBase{};
    TMaterialRecord LightBase{};
    std::vector<TTransformRecord> CameraKeys;
    std::vector<TMaterialRecord> LightKeys;
    std::vector<TFogRecord> FogKeys;
    std::vector<TSceneObjectSpec> Objects;
};

// A scene with the header's magic, version, 10 layers and the depth cleared
// from layer 6, a camera at the origin at scale 1, the default fog and a white
// light at (0, 1, 10, 1).
TSceneFileSpec NewSceneSpec(std::uint32_t playLengthMs = 10000);
// A visible object on layer 0 at scale 1 with a white material, culling on.
TSceneObjectSpec NewObjectSpec(const char* name = "obj");
// A transformation key at scale 1.
TTransformRecord NewTransformKey(std::uint32_t duration, bool interpolate);
// A state block at scale 1.
TTransformState NewTransformState();
// Sets a character field (cut to its size, zero-padded).
void SetField(char* field, int size, const QByteArray& text);
// Two triangles making the square (x0, y0)-(x1, y1) at z, facing +z.
void AddSquare(TSceneObjectSpec& obj, float x0, float y0, float x1, float y1, float z = 0);

// A BMP file image of w x h pixels of one colour (previews, object pictures).
QByteArray BmpBytes(int w, int h, QRgb color);

// A scene using every table: a preview, camera, light and fog tracks, a lit
// textured mesh with every kind of key (a photo slot "photo@4x3" in a group),
// and a 3D text on layer -1.
TSceneFileSpec EveryTableSceneSpec();

// The file's bytes; sectionEnds, when given, receives the offset at which
// each section ends (header, preview, bases, each track, each part of each
// object), for truncation tests.
QByteArray WriteSceneFile(TSceneFileSpec spec, std::vector<std::int64_t>* sectionEnds = nullptr);
