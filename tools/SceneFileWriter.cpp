#include "tools/SceneFileWriter.h"

#include <QBuffer>
#include <QImage>

#include <algorithm>
#include <cstring>

namespace {

class Out {
public:
    explicit Out(std::vector<std::int64_t>* ends) : ends_(ends) {}
    void Raw(const void* data, std::size_t size) { bytes.append(static_cast<const char*>(data), static_cast<qsizetype>(size)); }
    template <class T>
    void Rec(const T& rec) { Raw(&rec, sizeof rec); }
    void Points(const std::vector<TScenePoint>& points) { Raw(points.data(), points.size() * sizeof(TScenePoint)); }
    void End()
    {
        if (ends_)
            ends_->push_back(bytes.size());
    }
    QByteArray bytes;

private:
    std::vector<std::int64_t>* ends_;
};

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
    r.Material.Emission[0] = r.Material.Emission[1] = r.Material.Emission[2] = 0;
    r.Texture.TexRect[2] = r.Texture.TexRect[1] = 1;  // the whole picture: r0 0, r1 1, r2 1, r3 0
    r.CullFace = 1;
    r.Extrusion = 1;
    return obj;
}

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

QByteArray WriteSceneFile(TSceneFileSpec spec, std::vector<std::int64_t>* sectionEnds)
{
    Out out(sectionEnds);
    TSceneFileHeader& h = spec.Header;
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
        for (const auto& k : o.NormalKeys)
            out.Points(k);
        for (const auto& k : o.TexCoordKeys)
            out.Points(k);
        out.End();
    }
    return out.bytes;
}
