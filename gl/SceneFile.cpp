/*
 * Turns the bytes of a scene into the object model, and reads the play length or a thumbnail
 * without loading the scene. LoadFromFile hands its file to LoadFromStream, which hands the bytes
 * to LoadFromBytes; there one ByteReader moves forward through header, preview, base states,
 * tracks and objects. The parts have no markers, so each step must consume exactly its own bytes
 * or all later ones are misread. Results gather in local variables and move into the list at the
 * end. ProbeSceneFile and GetSceneThumbnail share only the header check with this path.
 */
#include "gl/SceneFile.h"

#include "album/PhotoImport.h"
#include "platform/TextCodec.h"

#include <QFile>
#include <QFont>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cstring>

namespace {

// Reads from a block of bytes; every read checks that the bytes are there.
class ByteReader {
public:
    // Keeps a pointer into data, not a copy, so the array must outlive the reader and stay
    // unmodified.
    explicit ByteReader(const QByteArray& data) : base_(data.constData()), size_(data.size()) {}

    std::int64_t Position() const { return pos_; }
    std::int64_t Remaining() const { return size_ - pos_; }

    bool Read(void* dest, std::int64_t size)
    {
        // Comparing with what remains, instead of adding size to pos_, cannot overflow. A refused
        // read leaves the position where it was.
        if (size < 0 || size > Remaining())
            return false;
        // An empty point vector may pass a null dest, which memcpy does not allow even for zero
        // bytes.
        if (size > 0)
            std::memcpy(dest, base_ + pos_, static_cast<std::size_t>(size));
        pos_ += size;
        return true;
    }
    template <class T>
    bool Read(T& rec)
    {
        // Records are filled by copying raw bytes over them, which is defined only for trivially
        // copyable types.
        static_assert(std::is_trivially_copyable_v<T>);
        return Read(&rec, sizeof(T));
    }
    bool Skip(std::int64_t size)
    {
        if (size < 0 || size > Remaining())
            return false;
        pos_ += size;
        return true;
    }
    // True when count items of itemSize bytes can still be read.
    bool Holds(std::int64_t count, std::int64_t itemSize) const
    {
        // Dividing avoids overflow in count * itemSize. With 100 bytes left and 12-byte items, 100
        // / 12 = 8, so 8 items pass and 9 do not.
        return count >= 0 && (itemSize == 0 || count <= Remaining() / itemSize);
    }
    // Makes no check of its own: the caller compares its length with Remaining() before using the
    // pointer.
    const char* Here() const { return base_ + pos_; }

private:
    const char* base_;
    std::int64_t size_;
    std::int64_t pos_ = 0;
};

// A character field: the bytes up to the first zero or the field's end.
QString FieldText(const char* field, int size)
{
    // The search stops at size, so a field filled to its last byte needs no terminator: 16 nonzero
    // bytes in a 16-byte name give a length of 16.
    const void* zero = std::memchr(field, 0, static_cast<std::size_t>(size));
    const int length = zero ? static_cast<int>(static_cast<const char*>(zero) - field) : size;
    return DecodeLocal(field, length);
}

TGLColor Color4(const float* c) { return {c[0], c[1], c[2], c[3]}; }

// Copies field by field because the layouts differ: the record has a one-byte Kind and a Duration
// at 40, which puts its EyeOffset at 44 where the state has it at 40.
TTransformState StateOf(const TTransformRecord& r)
{
    TTransformState s{};
    s.Kind = r.Kind;
    std::memcpy(s.Translate, r.Translate, sizeof s.Translate);
    std::memcpy(s.Rotate, r.Rotate, sizeof s.Rotate);
    std::memcpy(s.Scale, r.Scale, sizeof s.Scale);
    s.EyeOffset = r.EyeOffset;
    std::memcpy(s.EchoCount, r.EchoCount, sizeof s.EchoCount);
    std::memcpy(s.EchoTotal, r.EchoTotal, sizeof s.EchoTotal);
    std::memcpy(s.EchoBack, r.EchoBack, sizeof s.EchoBack);
    std::memcpy(s.EchoForward, r.EchoForward, sizeof s.EchoForward);
    return s;
}

TTransformation TransformOf(const TTransformRecord& r)
{
    TTransformation t;
    t.State = StateOf(r);
    t.Duration = r.Duration;
    t.Interpolate = r.Interpolate != 0;
    return t;
}

TMaterial MaterialOf(const TMaterialRecord& r)
{
    TMaterial m;
    m.Ambient = Color4(r.Ambient);
    m.Emission = Color4(r.Emission);
    m.Specular = Color4(r.Specular);
    m.Diffuse = Color4(r.Diffuse);
    m.Shininess = r.Shininess;
    m.Duration = r.Duration;
    m.Interpolate = r.Interpolate != 0;
    return m;
}

TFogObj FogOf(const TFogRecord& r)
{
    TFogObj f;
    f.FogMode = r.FogMode;
    f.FogColor = Color4(r.FogColor);
    f.FogDensity = r.FogDensity;
    f.FogHint = r.FogHint;
    f.FogStart = r.FogStart;
    f.FogEnd = r.FogEnd;
    f.Duration = r.Duration;
    f.Interpolate = r.Interpolate != 0;
    return f;
}

// Fills only what the record holds. The Source fields keep their defaults here; ReadObject sets
// them afterwards for an object's base texture, while texture keys keep the defaults.
TTextureObj TextureOf(const TTextureRecord& r)
{
    TTextureObj t;
    t.TextureId = r.TextureId;
    t.Unused = r.Unused4;
    t.PicWidth = r.PicWidth;
    t.PicHeight = r.PicHeight;
    std::copy(std::begin(r.TexRect), std::end(r.TexRect), t.TexRect.begin());
    t.SphereMapT = r.SphereMapT != 0;
    t.SphereMapS = r.SphereMapS != 0;
    t.Duration = r.Duration;
    t.Interpolate = r.Interpolate != 0;
    return t;
}

// Three 4-byte floats. The 64-bit type makes count * PointBytes a 64-bit product, which no int
// count can overflow.
constexpr std::int64_t PointBytes = 12;

bool ReadPoints(ByteReader& in, int count, T3DPointObj& dest)
{
    // Must come before SetCount, so that a damaged count cannot cause a huge allocation.
    if (!in.Holds(count, PointBytes))
        return false;
    dest.SetCount(count);
    // The points lie in the vector as consecutive floats, just as in the file, so one read fills
    // them all.
    return in.Read(dest.Points.data(), count * PointBytes);
}

// Reads count records of R, each turned into a key of the track by convert.
template <class R, class T, class Convert>
bool ReadTrack(ByteReader& in, std::int32_t count, bool loop, std::unique_ptr<TKeyTrack<T>>& track,
               Convert convert)
{
    // No keys is a success and leaves the track null, so a null track means that the value is not
    // animated.
    if (count <= 0)
        return true;
    // Bounds the reserve below. With 1000 bytes left, 6 transformation keys of 148 bytes fit
    // (888), while 7 would need 1036 and are refused.
    if (!in.Holds(count, sizeof(R)))
        return false;
    track = std::make_unique<TKeyTrack<T>>();
    track->Loop = loop;
    track->Items.reserve(static_cast<std::size_t>(count));
    for (std::int32_t i = 0; i < count; ++i) {
        R rec{};
        if (!in.Read(rec))
            return false;
        track->Add() = convert(rec);
    }
    return true;
}

// Point tracks without key headers (normals, texture coordinates): count keys
// of n points each.
bool ReadPlainPointTrack(ByteReader& in, std::int32_t count, int n, std::unique_ptr<T3DPointList>& track)
{
    // Keys of no points take no bytes and carry nothing: a count of them is
    // not checked by the bytes left, so it must not size anything.
    if (count <= 0 || n <= 0)
        return true;
    if (!in.Holds(count, n * PointBytes))
        return false;
    // With no key headers in the file, Duration, Interpolate and the track's Loop keep their
    // defaults.
    track = std::make_unique<T3DPointList>();
    for (std::int32_t i = 0; i < count; ++i)
        if (!ReadPoints(in, n, track->Add()))
            return false;
    return true;
}

// Reads the fixed record, then the variable parts its flags and counts announce. On false obj is
// partly filled, and the caller drops it.
bool ReadObject(ByteReader& in, std::int64_t baseOffset, const QString& sceneFile, Tqz3DObject& obj)
{
    TSceneObjectRecord rec{};
    if (!in.Read(rec))
        return false;
    obj.Name = FieldText(rec.Name, sizeof rec.Name);
    obj.Layer = rec.Layer;
    obj.Visible = rec.Visible != 0;
    obj.DrawStyle = rec.DrawStyle;
    obj.Unused22 = rec.Unused22;
    obj.BaseTransform = rec.BaseTransform;
    obj.CurrentTransform = rec.BaseTransform;
    obj.Lit = rec.Lit != 0;
    // Goes through a temporary so that only the colours and shininess are taken; the record's
    // Duration and Interpolate are not carried into the object's material.
    const TMaterial material = MaterialOf(rec.Material);
    obj.Material.Ambient = material.Ambient;
    obj.Material.Emission = material.Emission;
    obj.Material.Specular = material.Specular;
    obj.Material.Diffuse = material.Diffuse;
    obj.Material.Shininess = material.Shininess;
    obj.Textured = rec.Textured != 0;
    // Replaces the whole texture object, so it has to precede the lines that set SourceFile,
    // SourceOffset, SourceSize and SourceKind.
    obj.Texture = TextureOf(rec.Texture);
    obj.Unused464 = rec.Unused464;
    obj.Unused468 = rec.Unused468;
    obj.Group = rec.Group;
    obj.CullFace = rec.CullFace != 0;
    obj.UseDisplayList = rec.UseDisplayList != 0;
    obj.IsText = rec.IsText != 0;
    obj.Text = FieldText(rec.Text, sizeof rec.Text);
    obj.TextLength = rec.TextLength;
    obj.TextWidth = rec.TextWidth;
    obj.TextHeight = rec.TextHeight;
    obj.Extrusion = rec.Extrusion;
    obj.UseFog = rec.UseFog != 0;
    obj.Unused755 = rec.Unused755;
    obj.Font.Name = FieldText(rec.FontName, sizeof rec.FontName);
    // One bit per style: a FontStyle of 5 is 1 + 4, bold and underlined.
    obj.Font.Bold = (rec.FontStyle & 1) != 0;
    obj.Font.Italic = (rec.FontStyle & 2) != 0;
    obj.Font.Underline = (rec.FontStyle & 4) != 0;
    obj.Font.StrikeOut = (rec.FontStyle & 8) != 0;
    obj.Font.Charset = rec.FontCharset;
    // For a picture stored in the scene the source is the scene file itself, found again later by
    // SourceOffset and SourceSize.
    obj.Texture.SourceFile = rec.SourceInScene ? sceneFile : FieldText(rec.SourceFile, sizeof rec.SourceFile);

    // This one count sizes the vertices, normals, texture coordinates and every point key, so all
    // of them match index by index.
    const int n = rec.PointCount;
    if (n < 0 || !ReadPoints(in, n, obj.Vertices))
        return false;
    // Normals are stored only for lit objects, and texture coordinates with a picture only for
    // textured ones. Testing other flags here would shift everything that follows.
    if (obj.Lit && !ReadPoints(in, n, obj.Normals))
        return false;
    if (obj.Textured) {
        if (!ReadPoints(in, n, obj.TexCoords))
            return false;
        TSceneImageHeader image{};
        if (!in.Read(image))
            return false;
        // The position is now just past the image header, at the first picture byte. With a
        // baseOffset of 500 and a position of 2000, the picture starts at file offset 2500.
        obj.Texture.SourceOffset = baseOffset + in.Position();
        obj.Texture.SourceSize = image.ByteCount;
        obj.Texture.SourceKind = image.SourceKind;
        // The picture is not decoded here, only located. Skip also refuses a negative ByteCount or
        // one beyond the end of the data.
        if (!in.Skip(image.ByteCount))
            return false;
    }

    // The calls run in file order, and the first failure stops the rest.
    if (!ReadTrack<TTransformRecord>(in, rec.TransformKeyCount, rec.TransformLoop != 0, obj.TransformTrack,
                                     TransformOf)
        || !ReadTrack<TMaterialRecord>(in, rec.MaterialKeyCount, rec.MaterialLoop != 0, obj.MaterialTrack,
                                       MaterialOf)
        || !ReadTrack<TTextureRecord>(in, rec.TextureKeyCount, rec.TextureLoop != 0, obj.TextureTrack, TextureOf))
        return false;

    if (rec.VertexKeyCount > 0) {
        // A key is an 8-byte header plus its points: 4 points make 8 + 48 = 56 bytes. Even without
        // points a key takes 8 bytes, so the count is bounded here, unlike in ReadPlainPointTrack.
        if (!in.Holds(rec.VertexKeyCount, sizeof(TPointKeyHeader) + n * PointBytes))
            return false;
        obj.VertexTrack = std::make_unique<T3DPointList>();
        obj.VertexTrack->Loop = rec.VertexLoop != 0;
        for (std::int32_t i = 0; i < rec.VertexKeyCount; ++i) {
            TPointKeyHeader header{};
            if (!in.Read(header))
                return false;
            // The reference is good only until the next Add, which may move the keys in memory.
            T3DPointObj& key = obj.VertexTrack->Add();
            if (!ReadPoints(in, n, key))
                return false;
            key.Duration = header.Duration;
            key.Interpolate = header.Interpolate != 0;
        }
    }
    // The key counts alone decide here; Lit and Textured are not consulted.
    return ReadPlainPointTrack(in, rec.NormalKeyCount, n, obj.NormalTrack)
           && ReadPlainPointTrack(in, rec.TexCoordKeyCount, n, obj.TexCoordTrack);
}

// Tests the size before copying, so short or empty data is refused. The header may already be
// overwritten when the magic or version then fails; use it only on true.
bool ReadHeader(const char* data, std::int64_t size, TSceneFileHeader& header)
{
    if (size < static_cast<std::int64_t>(sizeof header))
        return false;
    std::memcpy(&header, data, sizeof header);
    return std::memcmp(header.Magic, "QZ3D", 4) == 0 && header.Version == SceneFileVersion;
}

// The first bytes of a file, read for shared use; empty when it cannot be read.
QByteArray ReadFileStart(const QString& fileName, qint64 size)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.read(size);
}

}  // namespace

void T3DPointObj::Assign(const T3DPointObj& other)
{
    // With 10 own points and 4 in other, points 0 to 3 are replaced and 4 to 9 keep their values.
    const std::size_t n = std::min(Points.size(), other.Points.size());
    std::copy_n(other.Points.begin(), n, Points.begin());
    Duration = other.Duration;
    Interpolate = other.Interpolate;
}

Tqz3DObject::Tqz3DObject()
{
    // Opaque white. ReadObject overwrites this and the font name, so the defaults matter for
    // objects made without a file.
    Material.Ambient = Material.Emission = Material.Specular = Material.Diffuse = {1, 1, 1, 1};
    // The caption font of the desktop: the face fontconfig gives for "Sans".
    Font.Name = QStringLiteral("Sans");
}

void Tqz3DObject::SetText(const QString& text)
{
    if (text == Text)
        return;
    Text = text;
    // Not text.size(): a character outside the basic plane takes two QChars but counts once.
    TextLength = CountTextChars(text);
    GlyphsDirty = true;
}

void Tqz3DObject::SetTextExtrusion(float depth)
{
    // An exact comparison, so even the smallest change of depth marks the glyphs for rebuilding.
    if (depth == Extrusion)
        return;
    Extrusion = depth;
    GlyphsDirty = true;
}

Tqz3DObjectList::Tqz3DObjectList()
{
    LightBase.Ambient = {1, 1, 1, 1};
    // Read as a position this is x 0, y 1, z 10, with w 1. A successful load replaces all these
    // defaults.
    LightBase.Emission = {0, 1, 10, 1};
    LightBase.Specular = {1, 1, 1, 1};
    LightBase.Diffuse = {1, 1, 1, 1};
    FogBase.FogColor = {0.9f, 0.9f, 0.9f, 0.5f};
}

Tqz3DObjectList::~Tqz3DObjectList() = default;

Tqz3DObject* Tqz3DObjectList::GetObject(int index) const
{
    // Has to come first: without objects the upper bound would be -1, below the lower bound, which
    // std::clamp does not allow.
    if (Objects.empty())
        return nullptr;
    // With 3 objects, index -1 gives the first and index 7 the last.
    return Objects[static_cast<std::size_t>(std::clamp(index, 0, Count() - 1))].get();
}


void Tqz3DObjectList::DeleteAllObjects()
{
    // Pointers obtained from GetObject dangle after this. The camera, light and fog tracks stay,
    // and no GL call is made for list numbers the objects held.
    Objects.clear();
}

bool Tqz3DObjectList::LoadFromFile(const QString& fileName)
{
    // Set before parsing because LoadFromBytes passes FileName to ReadObject as the source of
    // embedded pictures.
    FileName = fileName;
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly) || file.size() > MaxSceneFileBytes)
        return false;
    return LoadFromStream(file);
}

bool Tqz3DObjectList::LoadFromStream(QIODevice& stream)
{
    // Taken before readAll moves the position. It makes picture offsets count from the start of
    // the device even when the scene begins further in.
    const qint64 base = stream.pos();
    if (stream.bytesAvailable() > MaxSceneFileBytes)
        return false;
    const QByteArray data = stream.readAll();
    return LoadFromBytes(data, base);
}

bool Tqz3DObjectList::LoadFromBytes(const QByteArray& data, std::int64_t baseOffset)
{
    ByteReader in(data);
    TSceneFileHeader header{};
    if (!ReadHeader(data.constData(), data.size(), header))
        return false;
    // Cannot fail, since ReadHeader has already found that many bytes.
    in.Skip(sizeof header);

    // Everything is read into new parts first; the list changes only when the
    // whole file has been read.
    std::unique_ptr<Bitmap> preview;
    if (header.HasPreview) {
        if (header.PreviewSize < 0 || header.PreviewSize > in.Remaining())
            return false;
        // Rows the stream does not hold are refused before any pixel is made.
        QImage image;
        // fromRawData wraps the bytes without copying them; data outlives the call, so the pointer
        // stays good.
        if (!DecodeBmpBytes(QByteArray::fromRawData(in.Here(), header.PreviewSize), image))
            return false;
        preview = std::make_unique<Bitmap>(Bitmap::FromQImage(image, PixelFormat::pf24bit));
        // Only after decoding, because Here() must still point at the first preview byte until
        // then.
        in.Skip(header.PreviewSize);
    }

    // The bases are stored as camera, fog, light, but the tracks below as camera, light, fog. The
    // camera base is stored in the in-memory layout of 140 bytes, not as a 148-byte key record.
    TTransformState cameraBase{};
    TFogRecord fogBase{};
    TMaterialRecord lightBase{};
    if (!in.Read(cameraBase) || !in.Read(fogBase) || !in.Read(lightBase))
        return false;

    std::unique_ptr<TTransformList> cameraTrack;
    std::unique_ptr<TMaterialList> lightTrack;
    std::unique_ptr<TFogList> fogTrack;
    if (!ReadTrack<TTransformRecord>(in, header.CameraKeyCount, header.CameraLoop != 0, cameraTrack,
                                     TransformOf)
        || !ReadTrack<TMaterialRecord>(in, header.LightKeyCount, header.LightLoop != 0, lightTrack, MaterialOf)
        || !ReadTrack<TFogRecord>(in, header.FogKeyCount, header.FogLoop != 0, fogTrack, FogOf))
        return false;

    // Each object takes at least its 1004-byte record, so this bounds the reserve; the points and
    // keys are checked in ReadObject.
    if (!in.Holds(header.ObjectCount, sizeof(TSceneObjectRecord)))
        return false;
    std::vector<std::unique_ptr<Tqz3DObject>> objects;
    objects.reserve(header.ObjectCount);
    for (int i = 0; i < header.ObjectCount; ++i) {
        auto obj = std::make_unique<Tqz3DObject>();
        if (!ReadObject(in, baseOffset, FileName, *obj))
            return false;
        objects.push_back(std::move(obj));
    }

    // No read is left to fail from here on. The old objects are destroyed, and a track the file
    // lacks becomes null, so no old keys survive.
    Objects = std::move(objects);
    CameraTrack = std::move(cameraTrack);
    LightTrack = std::move(lightTrack);
    FogTrack = std::move(fogTrack);
    LayerCount = header.LayerCount;
    DepthClearLayer = header.DepthClearLayer;
    Unused52 = header.Unused52;
    for (int p = 0; p < 9; ++p)
        PlacementPoints[p] = {header.PlacementPoints[p][0], header.PlacementPoints[p][1],
                              header.PlacementPoints[p][2]};
    PlayLengthMs = header.PlayLengthMs;
    if (preview) {
        Preview = std::move(preview);
        HasPreview = true;
    }
    CameraBase = cameraBase;
    FogBase = FogOf(fogBase);
    // Unlike an object's material, the light base keeps the record's Interpolate, which holds a
    // setting of the light.
    LightBase = MaterialOf(lightBase);
    return true;
}

std::uint32_t ProbeSceneFile(const QString& fileName)
{
    // Reads just the 176 header bytes, however large the scene. A valid scene with a play length
    // of 0 gives the same result as a failure.
    const QByteArray start = ReadFileStart(fileName, sizeof(TSceneFileHeader));
    TSceneFileHeader header{};
    if (!ReadHeader(start.constData(), start.size(), header))
        return 0;
    return header.PlayLengthMs;
}

void GetSceneThumbnail(const QString& fileName, Bitmap& bitmap)
{
    bitmap = Bitmap(128, 128, PixelFormat::pf24bit);
    {
        // The inner block ends the painter before bitmap can be replaced, as a QPainter must not
        // outlive the image it paints on.
        QPainter painter(&bitmap.Image());
        painter.fillRect(0, 0, 128, 128, Qt::white);
        QFont font = painter.font();
        font.setBold(true);
        // 32 points at 96 dots per inch: 3072 / 72 is 42 in whole pixels.
        font.setPixelSize(32 * 96 / 72);
        painter.setFont(font);
        painter.setPen(Qt::black);
        painter.drawText(QRect(16, 16, 112, 112), Qt::AlignLeft | Qt::AlignTop, QStringLiteral("3DS"));
    }
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QByteArray start = file.read(sizeof(TSceneFileHeader));
    TSceneFileHeader header{};
    // The header fields are tested only once ReadHeader has accepted them. The position is then
    // 176, so a file of 1000 bytes allows a preview of at most 824.
    if (!ReadHeader(start.constData(), start.size(), header) || !header.HasPreview || header.PreviewSize <= 0
        || header.PreviewSize > file.size() - file.pos())
        return;
    QImage image;
    // If decoding fails, the drawn picture stays. No scaling to 128 x 128 is asked for here.
    if (DecodeBmpBytes(file.read(header.PreviewSize), image))
        bitmap = Bitmap::FromQImage(image, PixelFormat::pf24bit);
}

int CountTextChars(const QString& text)
{
    int count = 0;
    for (int i = 0; i < text.size(); ++i) {
        // A surrogate pair is stepped over as one character: a letter followed by an emoji stored
        // as a pair has size 3 and counts 2. A lone surrogate counts as one.
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
        ++count;
    }
    return count;
}

