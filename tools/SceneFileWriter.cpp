/*
 * Serialises a scene description into the bytes of a scene file and offers helpers that fill such
 * descriptions with usable defaults. A caller starts from NewSceneSpec, adds objects made with
 * NewObjectSpec and AddSquare, and passes the result to WriteSceneFile. That function derives the
 * counts in the headers from the arrays, then appends records and arrays in a fixed order through
 * Out, which can also note where sections end. Records are copied byte for byte, so their layout
 * in memory is the file format. EveryTableSceneSpec builds one scene that fills the optional
 * tables.
 */
#include "tools/SceneFileWriter.h"

#include "platform/TextCodec.h"

#include <QBuffer>
#include <QImage>

#include <algorithm>
#include <cstring>

namespace {

// A growing byte array that optionally reports section ends. The list belongs to the caller and
// may be null, in which case End does nothing.
class Out {
public:
    explicit Out(std::vector<std::int64_t>* ends) : ends_(ends) {}
    void Raw(const void* data, std::size_t size) { bytes.append(static_cast<const char*>(data), static_cast<qsizetype>(size)); }
    // Copies the record's memory as it stands, so it suits plain records without pointers or
    // owning members.
    template <class T>
    void Rec(const T& rec) { Raw(&rec, sizeof rec); }
    void Points(const std::vector<TScenePoint>& points) { Raw(points.data(), points.size() * sizeof(TScenePoint)); }
    // Notes the size so far, which is the offset just past the section. An empty section repeats
    // the previous offset.
    void End()
    {
        if (ends_)
            ends_->push_back(bytes.size());
    }
    QByteArray bytes;

private:
    std::vector<std::int64_t>* ends_;
};

// Each array climbs by a different step, so mixed-up arrays show from index 1 on. With base 0.5,
// index 3 holds 0.53, 0.56, 0.59 and 0.62, and the shininess is 50.
TMaterialRecord SampleMaterial(float base, std::uint32_t duration, bool interpolate)
{
    TMaterialRecord m{};
    for (int i = 0; i < 4; ++i) {
        m.Ambient[i] = base + 0.01f * i;
        m.Emission[i] = base + 0.02f * i;
        m.Specular[i] = base + 0.03f * i;
        m.Diffuse[i] = base + 0.04f * i;
    }
    m.Shininess = base * 100;
    m.Duration = duration;
    m.Interpolate = interpolate ? 1 : 0;
    return m;
}

}  // namespace

QByteArray BmpBytes(int w, int h, QRgb color)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "BMP");
    return bytes;
}

// Everything starts at zero except the scale, since a zero scale would shrink the object to a
// point.
TTransformState NewTransformState()
{
    TTransformState s{};
    s.Scale[0] = s.Scale[1] = s.Scale[2] = 1;
    return s;
}

TTransformRecord NewTransformKey(std::uint32_t duration, bool interpolate)
{
    TTransformRecord r{};
    r.Scale[0] = r.Scale[1] = r.Scale[2] = 1;
    r.Duration = duration;
    r.Interpolate = interpolate ? 1 : 0;
    return r;
}

// Clears the whole field first, so no old text remains behind a shorter one. In a field of 4,
// "abc" keeps a closing zero, while "abcd" fills it and leaves no terminator.
void SetField(char* field, int size, const QByteArray& text)
{
    std::memset(field, 0, static_cast<std::size_t>(size));
    std::memcpy(field, text.constData(), static_cast<std::size_t>(std::min<qsizetype>(size, text.size())));
}

TSceneFileSpec NewSceneSpec(std::uint32_t playLengthMs)
{
    TSceneFileSpec spec;
    std::memcpy(spec.Header.Magic, "QZ3D", 4);
    spec.Header.Version = SceneFileVersion;
    spec.Header.LayerCount = 10;
    spec.Header.DepthClearLayer = 6;
    spec.Header.PlayLengthMs = playLengthMs;
    spec.CameraBase = NewTransformState();
    // Both records are filled by position, so reordering their fields in the declaration would
    // silently move these values.
    spec.FogBase = TFogRecord{0, {0.9f, 0.9f, 0.9f, 0.5f}, 0.35f, 0, 10, 100, 0, 0, {}};
    spec.LightBase = TMaterialRecord{{1, 1, 1, 1}, {0, 1, 10, 1}, {1, 1, 1, 1}, {1, 1, 1, 1}, 0, 0, 0, {}};
    return spec;
}

TSceneObjectSpec NewObjectSpec(const char* name)
{
    TSceneObjectSpec obj;
    TSceneObjectRecord& r = obj.Record;
    SetField(r.Name, sizeof r.Name, name);
    r.Visible = 1;
    r.BaseTransform = NewTransformState();
    for (float* c : {r.Material.Ambient, r.Material.Emission, r.Material.Specular, r.Material.Diffuse})
        std::fill(c, c + 4, 1.0f);
    // The loop above set the emission to 1 as well. Red, green and blue go back to 0, or the
    // object would glow white whatever the light; alpha stays 1.
    r.Material.Emission[0] = r.Material.Emission[1] = r.Material.Emission[2] = 0;
    // The whole picture, upright: the player maps v through r3 + v (r3 - r1),
    // so r1 0 and r3 1 keep the bottom row of the picture at v 0 and the top
    // at v 1, where the texture holds them.
    r.Texture.TexRect[2] = r.Texture.TexRect[3] = 1;
    r.CullFace = 1;
    r.Extrusion = 1;
    return obj;
}

// Appends six entries to each of the three arrays, which keeps them parallel, and may be called
// repeatedly for one object. The corners run counter-clockwise seen from +z if x0 < x1 and y0 <
// y1, which is what the fixed normal (0, 0, 1) assumes.
void AddSquare(TSceneObjectSpec& obj, float x0, float y0, float x1, float y1, float z)
{
    const TScenePoint a{x0, y0, z}, b{x1, y0, z}, c{x1, y1, z}, d{x0, y1, z};
    for (const TScenePoint& p : {a, b, c, a, c, d})
        obj.Vertices.push_back(p);
    const TScenePoint uvA{0, 0, 0}, uvB{1, 0, 0}, uvC{1, 1, 0}, uvD{0, 1, 0};
    for (const TScenePoint& p : {uvA, uvB, uvC, uvA, uvC, uvD})
        obj.TexCoords.push_back(p);
    for (int i = 0; i < 6; ++i)
        obj.Normals.push_back({0, 0, 1});
}

// The spec is taken by value because the counts are written into it; the caller's copy stays as it
// was.
QByteArray WriteSceneFile(TSceneFileSpec spec, std::vector<std::int64_t>* sectionEnds)
{
    Out out(sectionEnds);
    TSceneFileHeader& h = spec.Header;
    // Counts set by the caller are overwritten. This field has 16 bits, so a scene can hold at
    // most 65535 objects.
    h.ObjectCount = static_cast<std::uint16_t>(spec.Objects.size());
    h.CameraKeyCount = static_cast<std::int32_t>(spec.CameraKeys.size());
    h.LightKeyCount = static_cast<std::int32_t>(spec.LightKeys.size());
    h.FogKeyCount = static_cast<std::int32_t>(spec.FogKeys.size());
    h.HasPreview = spec.Preview.isEmpty() ? 0 : 1;
    h.PreviewSize = static_cast<std::int32_t>(spec.Preview.size());
    out.Rec(h);
    out.End();
    if (h.HasPreview) {
        out.bytes.append(spec.Preview);
        out.End();
    }
    out.Rec(spec.CameraBase);
    out.End();
    out.Rec(spec.FogBase);
    out.End();
    out.Rec(spec.LightBase);
    out.End();
    for (const auto& k : spec.CameraKeys)
        out.Rec(k);
    // A track's end is noted even when it has no keys. A scene without preview and objects thus
    // yields 7 offsets: the header, three bases and three tracks.
    out.End();
    for (const auto& k : spec.LightKeys)
        out.Rec(k);
    out.End();
    for (const auto& k : spec.FogKeys)
        out.Rec(k);
    out.End();
    for (TSceneObjectSpec& o : spec.Objects) {
        TSceneObjectRecord& r = o.Record;
        r.PointCount = static_cast<std::int32_t>(o.Vertices.size());
        r.TransformKeyCount = static_cast<std::int32_t>(o.TransformKeys.size());
        r.MaterialKeyCount = static_cast<std::int32_t>(o.MaterialKeys.size());
        r.TextureKeyCount = static_cast<std::int32_t>(o.TextureKeys.size());
        r.VertexKeyCount = static_cast<std::int32_t>(o.VertexKeys.size());
        r.NormalKeyCount = static_cast<std::int32_t>(o.NormalKeys.size());
        r.TexCoordKeyCount = static_cast<std::int32_t>(o.TexCoordKeys.size());
        out.Rec(r);
        out.End();
        out.Points(o.Vertices);
        out.End();
        // No separate count is written for normals or texture coordinates, so each list must be as
        // long as Vertices, whose size is in PointCount.
        if (r.Lit) {
            out.Points(o.Normals);
            out.End();
        }
        if (r.Textured) {
            out.Points(o.TexCoords);
            out.End();
            const TSceneImageHeader image{static_cast<std::int32_t>(o.ImageBytes.size()), o.SourceKind};
            out.Rec(image);
            out.End();
            out.bytes.append(o.ImageBytes);
            out.End();
        }
        // The transform, material and texture keys share one section end, as do the three point
        // tracks after them.
        for (const auto& k : o.TransformKeys)
            out.Rec(k);
        for (const auto& k : o.MaterialKeys)
            out.Rec(k);
        for (const auto& k : o.TextureKeys)
            out.Rec(k);
        out.End();
        for (const auto& k : o.VertexKeys) {
            out.Rec(k.Header);
            out.Points(k.Points);
        }
        // Unlike vertex keys, these have no header with a duration; bare points follow one
        // another, so each key needs PointCount points.
        for (const auto& k : o.NormalKeys)
            out.Points(k);
        for (const auto& k : o.TexCoordKeys)
            out.Points(k);
        out.End();
    }
    return out.bytes;
}

TSceneFileSpec EveryTableSceneSpec()
{
    TSceneFileSpec spec = NewSceneSpec(4321);
    spec.Header.CameraLoop = 1;
    spec.Header.FogLoop = 1;
    spec.Header.LayerCount = 5;
    spec.Header.DepthClearLayer = 2;
    spec.Header.Unused52 = 7;
    // Every coordinate gets a value of its own, for example 4, 4.1 and 4.2 for point 4, so a
    // shifted read is noticed.
    for (int p = 0; p < 9; ++p)
        for (int c = 0; c < 3; ++c)
            spec.Header.PlacementPoints[p][c] = p + c * 0.1f;
    spec.Preview = BmpBytes(20, 10, qRgb(10, 200, 30));
    spec.CameraBase.Translate[2] = -12;
    spec.CameraBase.EchoCount[3] = 9;
    spec.FogBase.FogMode = 2;
    spec.FogBase.FogEnd = 55;
    spec.LightBase = SampleMaterial(0.2f, 0, true);
    TTransformRecord cam = NewTransformKey(500, true);
    cam.Kind = 3;
    cam.Rotate[1] = 45;
    cam.EchoTotal[2][1] = 6;
    spec.CameraKeys = {cam, NewTransformKey(700, false)};
    spec.LightKeys = {SampleMaterial(0.5f, 300, true)};
    // Copied after the base was changed, so the keys also carry fog mode 2 and end 55.
    TFogRecord fog = spec.FogBase;
    fog.FogColor[0] = 0.25f;
    fog.Duration = 900;
    fog.Interpolate = 1;
    spec.FogKeys = {fog, fog, fog};

    TSceneObjectSpec mesh = NewObjectSpec("photo@4x3");
    mesh.Record.Layer = 3;
    mesh.Record.DrawStyle = 1;
    mesh.Record.Lit = 1;
    mesh.Record.Textured = 1;
    mesh.Record.Material = SampleMaterial(0.3f, 11, true);
    mesh.Record.Texture.TextureId = 77;
    mesh.Record.Texture.SphereMapS = 1;
    mesh.Record.Texture.TexRect[3] = 0.5f;
    mesh.Record.UseFog = 1;
    mesh.Record.Group = 12;
    mesh.Record.CullFace = 0;
    mesh.Record.UseDisplayList = 1;
    mesh.Record.TransformLoop = 1;
    mesh.Record.VertexLoop = 1;
    SetField(mesh.Record.SourceFile, sizeof mesh.Record.SourceFile, "pictures/wood.bmp");
    AddSquare(mesh, -1, -1, 1, 1);
    mesh.SourceKind = SourceBmp;
    mesh.ImageBytes = BmpBytes(4, 4, qRgb(255, 0, 0));
    TTransformRecord move = NewTransformKey(1000, true);
    move.Translate[0] = 3;
    move.EchoCount[0] = 4;
    mesh.TransformKeys = {move};
    mesh.MaterialKeys = {SampleMaterial(0.6f, 400, false), SampleMaterial(0.7f, 500, true)};
    TTextureRecord tex = mesh.Record.Texture;
    tex.TexRect[0] = 0.25f;
    tex.Duration = 250;
    mesh.TextureKeys = {tex};
    TScenePointKey morph;
    morph.Header.Duration = 600;
    morph.Header.Interpolate = 1;
    // The key takes over the six vertices, which gives it the right number of points, and then
    // moves one corner to z 5. AddSquare must have run before.
    morph.Points = mesh.Vertices;
    morph.Points[0][2] = 5;
    mesh.VertexKeys = {morph, morph};
    mesh.NormalKeys = {mesh.Normals, mesh.Normals};
    mesh.TexCoordKeys = {mesh.TexCoords};
    spec.Objects.push_back(mesh);

    TSceneObjectSpec text = NewObjectSpec("title");
    text.Record.IsText = 1;
    text.Record.Layer = -1;
    SetField(text.Record.Text, sizeof text.Record.Text, EncodeLocal(QStringLiteral("Hi 相册")));
    // Counts characters, not bytes: "Hi " gives 3 and the two Chinese characters 2, although those
    // take more than one byte each once encoded.
    text.Record.TextLength = 5;
    text.Record.Extrusion = 0.3f;
    SetField(text.Record.FontName, sizeof text.Record.FontName, EncodeLocal(QStringLiteral("宋体")));
    text.Record.FontStyle = 1 | 2;
    text.Record.FontCharset = 134;
    text.Record.Unused755 = 9;
    // This object is neither lit nor textured, so its block has four section ends where the mesh
    // has eight.
    spec.Objects.push_back(text);
    return spec;
}
