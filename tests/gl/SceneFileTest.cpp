// The 3D scene file reader: round trips of every table through our writer,
// and damaged files that must be refused without touching the loaded scene.
#include "gl/SceneFile.h"
#include "tests/TestSupport.h"
#include "tools/SceneFileWriter.h"

#include "platform/TextCodec.h"

#include <QImage>

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Writes the spec to a file in a test directory and returns its path. The write is checked with
// EXPECT because gtest's ASSERT macros return void and cannot stand in a function that returns a
// value; the path therefore comes back after a failed write too.
QString WriteScene(const TSceneFileSpec& spec, const QString& name = QStringLiteral("scene.qz3ds"))
{
    const QString path = MakeTestDir(QStringLiteral("scene")) + "/" + name;
    EXPECT_TRUE(WriteTestFile(path, WriteSceneFile(spec)));
    return path;
}

}  // namespace

TEST(SceneFile, EveryTableRoundTrips)
{
    // The numbers expected below are the ones EveryTableSceneSpec puts in. Other tests lean on the
    // same values (a play length of 4321, 5 layers, 2 objects, a 20 x 10 preview), so changing
    // that spec means changing them here and there.
    const TSceneFileSpec spec = EveryTableSceneSpec();
    const QString path = WriteScene(spec);
    Tqz3DObjectList list;
    ASSERT_TRUE(list.LoadFromFile(path));
    EXPECT_EQ(list.FileName, path);
    EXPECT_EQ(list.PlayLengthMs, 4321u);
    EXPECT_EQ(list.LayerCount, 5);
    EXPECT_EQ(list.DepthClearLayer, 2);
    EXPECT_EQ(list.Unused52, 7);
    EXPECT_FLOAT_EQ(list.PlacementPoints[8][2], 8.2f);
    ASSERT_TRUE(list.HasPreview && list.Preview);
    EXPECT_EQ(list.Preview->Width(), 20);
    EXPECT_EQ(list.Preview->Height(), 10);
    // Rows hold three bytes a pixel, so byte 1 of row 5 is the middle channel of its first pixel.
    EXPECT_EQ(list.Preview->ScanLine(5)[1], 200);
    EXPECT_FLOAT_EQ(list.CameraBase.Translate[2], -12);
    EXPECT_EQ(list.CameraBase.EchoCount[3], 9);
    EXPECT_EQ(list.FogBase.FogMode, 2);
    EXPECT_FLOAT_EQ(list.FogBase.FogEnd, 55);
    EXPECT_FLOAT_EQ(list.LightBase.Diffuse[3], 0.2f + 0.12f);
    EXPECT_TRUE(list.LightBase.Interpolate);  // the local-viewer setting

    // The tracks are pointers that stay null when a file has no keys for them, hence ASSERT before
    // they are dereferenced.
    ASSERT_TRUE(list.CameraTrack);
    EXPECT_TRUE(list.CameraTrack->Loop);
    ASSERT_EQ(list.CameraTrack->Count(), 2);
    const TTransformation& cam = list.CameraTrack->Items[0];
    EXPECT_EQ(cam.State.Kind, 3u);
    EXPECT_FLOAT_EQ(cam.State.Rotate[1], 45);
    EXPECT_FLOAT_EQ(cam.State.EchoTotal[2][1], 6);
    EXPECT_EQ(cam.Duration, 500u);
    EXPECT_TRUE(cam.Interpolate);
    EXPECT_FALSE(list.CameraTrack->Items[1].Interpolate);
    ASSERT_TRUE(list.LightTrack);
    EXPECT_FALSE(list.LightTrack->Loop);
    EXPECT_EQ(list.LightTrack->Items[0].Duration, 300u);
    EXPECT_FLOAT_EQ(list.LightTrack->Items[0].Emission[2], 0.54f);
    ASSERT_TRUE(list.FogTrack);
    EXPECT_EQ(list.FogTrack->Count(), 3);
    EXPECT_FLOAT_EQ(list.FogTrack->Items[2].FogColor[0], 0.25f);

    ASSERT_EQ(list.Count(), 2);
    const Tqz3DObject& mesh = *list.GetObject(0);
    EXPECT_EQ(mesh.Name, "photo@4x3");
    EXPECT_EQ(mesh.Layer, 3);
    EXPECT_EQ(mesh.DrawStyle, 1);
    EXPECT_TRUE(mesh.Visible && mesh.Lit && mesh.Textured && mesh.UseFog && mesh.UseDisplayList);
    EXPECT_FALSE(mesh.CullFace);
    EXPECT_EQ(mesh.Group, 12);
    EXPECT_FLOAT_EQ(mesh.Material.Shininess, 30);
    EXPECT_EQ(mesh.Material.Duration, 0u);  // not read for the base material
    EXPECT_EQ(mesh.Texture.TextureId, 77);
    EXPECT_TRUE(mesh.Texture.SphereMapS);
    EXPECT_FALSE(mesh.Texture.SphereMapT);
    EXPECT_FLOAT_EQ(mesh.Texture.TexRect[3], 0.5f);
    EXPECT_EQ(mesh.Texture.SourceFile, "pictures/wood.bmp");
    EXPECT_EQ(mesh.Texture.SourceKind, SourceBmp);
    EXPECT_EQ(mesh.Texture.SourceSize, spec.Objects[0].ImageBytes.size());
    // The list keeps an offset and a size for an embedded picture. Cutting that range out of the
    // file on disk must give back exactly the bytes the spec embedded, which catches an offset
    // that is wrong by even one byte.
    const QByteArray file = ReadTestFile(path);
    EXPECT_EQ(file.mid(mesh.Texture.SourceOffset, mesh.Texture.SourceSize), spec.Objects[0].ImageBytes);
    EXPECT_EQ(mesh.Vertices.Count(), 6);
    EXPECT_EQ(mesh.Normals.Count(), 6);
    EXPECT_EQ(mesh.TexCoords.Count(), 6);
    EXPECT_FLOAT_EQ(mesh.Vertices.Points[2][0], 1);
    // Six separate pointers are followed below, so a missing track has to end the test here
    // instead of crashing it.
    ASSERT_TRUE(mesh.TransformTrack && mesh.MaterialTrack && mesh.TextureTrack && mesh.VertexTrack
                && mesh.NormalTrack && mesh.TexCoordTrack);
    EXPECT_TRUE(mesh.TransformTrack->Loop);
    EXPECT_FLOAT_EQ(mesh.TransformTrack->Items[0].State.Translate[0], 3);
    EXPECT_EQ(mesh.TransformTrack->Items[0].State.EchoCount[0], 4);
    EXPECT_EQ(mesh.MaterialTrack->Count(), 2);
    EXPECT_EQ(mesh.MaterialTrack->Items[1].Duration, 500u);
    EXPECT_FLOAT_EQ(mesh.TextureTrack->Items[0].TexRect[0], 0.25f);
    EXPECT_TRUE(mesh.TextureTrack->Items[0].SourceFile.isEmpty());
    EXPECT_TRUE(mesh.VertexTrack->Loop);
    EXPECT_EQ(mesh.VertexTrack->Count(), 2);
    EXPECT_EQ(mesh.VertexTrack->Items[1].Duration, 600u);
    EXPECT_FLOAT_EQ(mesh.VertexTrack->Items[1].Points[0][2], 5);
    EXPECT_EQ(mesh.NormalTrack->Count(), 2);
    EXPECT_FALSE(mesh.NormalTrack->Loop);
    EXPECT_EQ(mesh.TexCoordTrack->Count(), 1);

    const Tqz3DObject& text = *list.GetObject(1);
    EXPECT_TRUE(text.IsText);
    EXPECT_EQ(text.Layer, -1);
    EXPECT_EQ(text.Text, QStringLiteral("Hi 相册"));
    // The length counts characters, not encoded bytes: H, i, the space and two Chinese characters
    // make 5.
    EXPECT_EQ(text.TextLength, 5);
    EXPECT_FLOAT_EQ(text.Extrusion, 0.3f);
    EXPECT_EQ(text.Font.Name, QStringLiteral("宋体"));
    EXPECT_TRUE(text.Font.Bold && text.Font.Italic);
    EXPECT_FALSE(text.Font.Underline || text.Font.StrikeOut);
    EXPECT_EQ(text.Font.Charset, 134);
    EXPECT_EQ(text.Unused755, 9);
    // The text object was given no transformation keys, so its track is null, not an empty track.
    EXPECT_FALSE(text.TransformTrack);
}

// Loads two scenes into the same list, so that anything left over from the first one shows up
// after the second.
TEST(SceneFile, EmptySceneAndSecondLoad)
{
    Tqz3DObjectList list;
    ASSERT_TRUE(list.LoadFromFile(WriteScene(EveryTableSceneSpec())));

    // A file with no objects, keys or preview replaces objects and tracks,
    // overwrites the bases and leaves the earlier preview.
    TSceneFileSpec empty = NewSceneSpec(100);
    empty.CameraBase.Translate[0] = 4;
    ASSERT_TRUE(list.LoadFromFile(WriteScene(empty)));
    EXPECT_EQ(list.Count(), 0);
    EXPECT_FALSE(list.CameraTrack || list.LightTrack || list.FogTrack);
    EXPECT_FLOAT_EQ(list.CameraBase.Translate[0], 4);
    // This test does not set the 10; it comes with the light base of NewSceneSpec and shows that
    // the base in the second file was read.
    EXPECT_FLOAT_EQ(list.LightBase.Emission[2], 10);
    EXPECT_EQ(list.FogBase.FogMode, 0);
    EXPECT_TRUE(list.Preview);
    EXPECT_EQ(list.PlayLengthMs, 100u);
    // An index is clamped to the nearest object when there are objects, but an empty list has
    // nothing to clamp to and answers null.
    EXPECT_EQ(list.GetObject(0), nullptr);
}

TEST(SceneFile, FieldsWithoutZeroAndSceneFileFlag)
{
    TSceneFileSpec spec = NewSceneSpec();
    TSceneObjectSpec obj = NewObjectSpec();
    // Fills the fixed-size fields to their last byte, leaving no terminating zero. The reader has
    // to stop at the field's size: 129 characters for the text and the font name, 16 for the
    // object name, as checked below.
    std::memset(obj.Record.Text, 'a', sizeof obj.Record.Text);
    std::memset(obj.Record.FontName, 'b', sizeof obj.Record.FontName);
    std::memset(obj.Record.Name, 'c', sizeof obj.Record.Name);
    obj.Record.Textured = 1;
    obj.Record.SourceInScene = 1;
    // The record names another file, but SourceInScene is set. The flag must win, so the loaded
    // SourceFile is the path of the scene itself.
    SetField(obj.Record.SourceFile, sizeof obj.Record.SourceFile, "elsewhere.jpg");
    obj.SourceKind = SourceJpeg;
    spec.Objects = {obj, NewObjectSpec()};  // the second has no points at all
    const QString path = WriteScene(spec);
    Tqz3DObjectList list;
    ASSERT_TRUE(list.LoadFromFile(path));
    EXPECT_EQ(list.GetObject(0)->Text, QString(129, 'a'));
    EXPECT_EQ(list.GetObject(0)->Font.Name, QString(129, 'b'));
    EXPECT_EQ(list.GetObject(0)->Name, QString(16, 'c'));
    EXPECT_EQ(list.GetObject(0)->Texture.SourceFile, path);
    // No image bytes were given, so the size is 0 although the object is marked as textured.
    EXPECT_EQ(list.GetObject(0)->Texture.SourceSize, 0);
    EXPECT_EQ(list.GetObject(1)->Vertices.Count(), 0);
    // Indexes outside the list are clamped: -5 gives the first object, and Count() + 3, which is 5
    // here, gives the last one.
    EXPECT_EQ(list.GetObject(-5), list.GetObject(0));
    EXPECT_EQ(list.GetObject(list.Count() + 3), list.GetObject(1));
}

TEST(SceneFile, DamagedFilesAreRefusedAndTheSceneKept)
{
    std::vector<std::int64_t> ends;
    // The writer also reports the offset at which each section ends, which the cuts below are made
    // from.
    const QByteArray good = WriteSceneFile(EveryTableSceneSpec(), &ends);
    Tqz3DObjectList list;
    ASSERT_TRUE(list.LoadFromBytes(good));
    // Samples the objects, a scene track, an object track and two header values. It reads the list
    // anew at every call, so a refused load that had already replaced one of them is noticed.
    const auto keptIntact = [&] {
        return list.Count() == 2 && list.CameraTrack && list.CameraTrack->Count() == 2
               && list.GetObject(0)->VertexTrack && list.PlayLengthMs == 4321 && list.LayerCount == 5;
    };

    // Cut one byte short of the end of every section, and in the middle of it.
    std::int64_t previous = 0;
    for (std::int64_t end : ends) {
        // With a section running from 100 to 140 the file is cut at 139 and at 120: once with a
        // single byte missing and once in the middle of the data.
        for (std::int64_t cut : {end - 1, (previous + end) / 2}) {
            // An end of 0 would give a cut of -1, and a cut at the full size would be the
            // undamaged file, which loads.
            if (cut < 0 || cut >= good.size())
                continue;
            EXPECT_FALSE(list.LoadFromBytes(good.left(cut))) << "cut at " << cut;
            EXPECT_TRUE(keptIntact()) << "cut at " << cut;
        }
        previous = end;
    }

    // Counts and sizes far past the bytes there are.
    const auto header = [&](auto edit) {
        // Builds the good file, copies its header out, lets the caller change it and copies it
        // back over the first bytes. memcpy is used because the byte array promises no alignment
        // for the struct.
        TSceneFileSpec spec = EveryTableSceneSpec();
        QByteArray bytes = WriteSceneFile(spec);
        TSceneFileHeader h{};
        std::memcpy(&h, bytes.constData(), sizeof h);
        edit(h);
        std::memcpy(bytes.data(), &h, sizeof h);
        return bytes;
    };
    // Offset of the first object record, and a field inside it.
    const std::int64_t object0 = good.indexOf("photo@4x3");
    const auto objectField = [&](std::size_t offset, std::int32_t value) {
        QByteArray bytes = good;
        std::memcpy(bytes.data() + object0 + offset, &value, sizeof value);
        return bytes;
    };
    // indexOf answers -1 when the name is absent. The patching lambdas would then write before the
    // buffer, so this check has to come before the table of bad cases that calls them.
    ASSERT_GT(object0, 0);
    const auto imageSize = [&](std::int32_t value) {
        QByteArray bytes = good;
        // The picture size follows the object record and its three point arrays (vertices,
        // normals, texture coordinates). With six points of 12 bytes in each, that is 3 * 6 * 12 =
        // 216 bytes after the record.
        const std::int64_t at = object0 + sizeof(TSceneObjectRecord) + 3 * 6 * 12;
        std::memcpy(bytes.data() + at, &value, sizeof value);
        return bytes;
    };
    struct BadCase {
        const char* what;
        QByteArray bytes;
    };
    // Every case differs from a good file in one place, so a wrongly accepted file points at one
    // check. The big counts also probe the arithmetic: 0x40000000 keys times a record size
    // divisible by 4 is 0 in 32 bits, which would pass a plain comparison with the bytes left.
    const BadCase bad[] = {
        {"magic", header([](TSceneFileHeader& h) { h.Magic[3] = 'X'; })},
        {"version", header([](TSceneFileHeader& h) { h.Version = 255; })},
        {"object count", header([](TSceneFileHeader& h) { h.ObjectCount = 65535; })},
        {"camera keys", header([](TSceneFileHeader& h) { h.CameraKeyCount = 0x7fffffff; })},
        {"light keys", header([](TSceneFileHeader& h) { h.LightKeyCount = 100000; })},
        {"fog keys", header([](TSceneFileHeader& h) { h.FogKeyCount = 0x40000000; })},
        {"preview size", header([](TSceneFileHeader& h) { h.PreviewSize = 0x7fffffff; })},
        {"negative preview size", header([](TSceneFileHeader& h) { h.PreviewSize = -5; })},
        {"point count", objectField(offsetof(TSceneObjectRecord, PointCount), 0x7fffffff)},
        {"negative point count", objectField(offsetof(TSceneObjectRecord, PointCount), -1)},
        {"transformation keys", objectField(offsetof(TSceneObjectRecord, TransformKeyCount), 50000000)},
        {"material keys", objectField(offsetof(TSceneObjectRecord, MaterialKeyCount), 0x7fffffff)},
        {"texture keys", objectField(offsetof(TSceneObjectRecord, TextureKeyCount), 0x7ffffff0)},
        {"vertex keys", objectField(offsetof(TSceneObjectRecord, VertexKeyCount), 0x7fffffff)},
        {"normal keys", objectField(offsetof(TSceneObjectRecord, NormalKeyCount), 0x30000000)},
        {"texture coordinate keys", objectField(offsetof(TSceneObjectRecord, TexCoordKeyCount), 1000000)},
        {"picture size", imageSize(0x7fffffff)},
        {"negative picture size", imageSize(-100)},
        {"undecodable preview", [&] {
             QByteArray bytes = good;
             // The preview follows the header directly, so this spoils its first byte and leaves
             // its size valid.
             bytes[sizeof(TSceneFileHeader)] = 'X';
             return bytes;
         }()},
        // A preview header claiming 20 x 1,000,000 pixels over the rows of 20 x 10.
        {"preview rows past its bytes", [&] {
             QByteArray bytes = good;
             const std::int32_t tall = 1000000;
             // The height of a BMP lies at byte 22: 14 bytes of file header, then 8 bytes into the
             // info header.
             std::memcpy(bytes.data() + sizeof(TSceneFileHeader) + 22, &tall, sizeof tall);
             return bytes;
         }()},
    };
    // The same list takes every bad file in turn, so it must still hold the good scene after each
    // refusal.
    for (const BadCase& c : bad) {
        EXPECT_FALSE(list.LoadFromBytes(c.bytes)) << c.what;
        EXPECT_TRUE(keptIntact()) << c.what;
    }
    // Keys of no points take no bytes: millions of them make no track.
    {
        TSceneFileSpec spec = NewSceneSpec();
        TSceneObjectSpec empty = NewObjectSpec("empty");
        spec.Objects = {empty};
        QByteArray bytes = WriteSceneFile(spec);
        const std::int64_t at = bytes.indexOf("empty");
        ASSERT_GT(at, 0);
        for (std::size_t field : {offsetof(TSceneObjectRecord, NormalKeyCount),
                                  offsetof(TSceneObjectRecord, TexCoordKeyCount)}) {
            QByteArray many = bytes;
            const std::int32_t count = 0x00400000;
            std::memcpy(many.data() + at + field, &count, sizeof count);
            Tqz3DObjectList emptyList;
            // Both outcomes are accepted: the file may be refused, or it may load without the two
            // tracks. What must not happen is a track of 0x00400000 (4,194,304) empty keys.
            if (emptyList.LoadFromBytes(many)) {
                ASSERT_EQ(emptyList.Count(), 1);
                EXPECT_FALSE(emptyList.GetObject(0)->NormalTrack);
                EXPECT_FALSE(emptyList.GetObject(0)->TexCoordTrack);
            }
        }
    }
    // A lone count past the bytes is all a file needs to be refused; the good
    // file still loads afterwards.
    EXPECT_TRUE(list.LoadFromBytes(good));
}

TEST(SceneFile, ProbeAndThumbnail)
{
    // One spec is changed step by step, so the order counts: the file with the foreign version
    // also lacks its preview, and the spec is made anew before the last variant.
    TSceneFileSpec spec = EveryTableSceneSpec();
    const QString withPreview = WriteScene(spec, "a.qz3ds");
    spec.Preview.clear();
    const QString without = WriteScene(spec, "b.qz3ds");
    spec.Header.Version = 1;
    const QString foreign = WriteScene(spec, "c.qz3ds");
    spec = EveryTableSceneSpec();
    const std::int32_t tall = 1000000;  // a preview whose rows are not in the file
    std::memcpy(spec.Preview.data() + 22, &tall, sizeof tall);
    const QString rowsMissing = WriteScene(spec, "d.qz3ds");

    // The probe answers with the play length, and with 0 for a file that has another version, is
    // missing or is cut short.
    EXPECT_EQ(ProbeSceneFile(withPreview), 4321u);
    EXPECT_EQ(ProbeSceneFile(foreign), 0u);
    EXPECT_EQ(ProbeSceneFile(TestRoot() + "/missing.qz3ds"), 0u);
    const QString shortFile = MakeTestDir("short") + "/s.qz3ds";
    ASSERT_TRUE(WriteTestFile(shortFile, WriteSceneFile(spec).left(100)));
    EXPECT_EQ(ProbeSceneFile(shortFile), 0u);

    Bitmap thumb;
    GetSceneThumbnail(withPreview, thumb);
    EXPECT_EQ(thumb.Width(), 20);
    EXPECT_EQ(thumb.ScanLine(3)[1], 200);
    // The bitmap still holds the 20-pixel preview when the loop starts, so a width of 128 shows
    // that the placeholder replaced it.
    for (const QString& placeholder : {without, foreign, rowsMissing, TestRoot() + "/missing.qz3ds"}) {
        GetSceneThumbnail(placeholder, thumb);
        ASSERT_EQ(thumb.Width(), 128);
        EXPECT_EQ(thumb.ScanLine(120)[0], 255);  // white ground
        // Counts dark pixels in a box of 84 x 48 instead of comparing exact ones, because the
        // shape of the letters depends on how the font is drawn.
        int dark = 0;                             // and the "3DS" lettering
        for (int y = 16; y < 64; ++y)
            for (int x = 16; x < 100; ++x)
                dark += thumb.ScanLine(y)[x * 3] < 100;
        EXPECT_GT(dark, 100) << placeholder.toStdString();
    }
}

TEST(SceneFile, TextHelpers)
{
    EXPECT_EQ(CountTextChars(QStringLiteral("abcd")), 4);
    EXPECT_EQ(CountTextChars(QStringLiteral("相册")), 2);
    // QString stores U+20000 as a surrogate pair, so this string has three UTF-16 units but two
    // characters.
    EXPECT_EQ(CountTextChars(QString::fromUcs4(U"\U00020000x")), 2);
    EXPECT_EQ(CountTextChars(QString()), 0);

    Tqz3DObject obj;
    obj.SetText(QStringLiteral("相册"));
    EXPECT_EQ(obj.TextLength, 2);
    EXPECT_TRUE(obj.GlyphsDirty);
    // Cleared by hand, as nothing is drawn here. The flag then shows whether a setter saw a real
    // change: the same text again and an extrusion of 1, which the object already has, leave it
    // alone, while 2 sets it.
    obj.GlyphsDirty = false;
    obj.SetText(QStringLiteral("相册"));
    EXPECT_FALSE(obj.GlyphsDirty);
    obj.SetTextExtrusion(1.0f);
    EXPECT_FALSE(obj.GlyphsDirty);
    obj.SetTextExtrusion(2.0f);
    EXPECT_TRUE(obj.GlyphsDirty);
}
