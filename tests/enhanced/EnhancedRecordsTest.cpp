// The byte layouts of the enhanced album document's records and the value
// tables that code the layer fields.
#include "enhanced/EnhancedRecords.h"
#include "enhanced/EnhancedTables.h"

#include <QByteArray>

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// Copies the record's memory as it lies, padding included, so it suits only plain records without
// pointers. Tests start from zeroed records to make unset bytes predictable.
template <typename T>
QByteArray ToBytes(const T& rcd)
{
    return QByteArray(reinterpret_cast<const char*>(&rcd), sizeof rcd);
}

// The reverse of ToBytes. bytes must hold at least sizeof(T) bytes, because memcpy does not check.
template <typename T>
T FromBytes(const QByteArray& bytes)
{
    T rcd{};
    std::memcpy(&rcd, bytes.constData(), sizeof rcd);
    return rcd;
}

// The length of Expected decides how many bytes are compared from Offset on.
struct ByteCase {
    int Offset;
    QByteArray Expected;
};

// Compares as hex text so that a failure prints readable bytes. A range past the end of the record
// comes back shorter from mid() and so fails as a mismatch.
void ExpectBytes(const QByteArray& bytes, const std::vector<ByteCase>& cases)
{
    for (const ByteCase& c : cases)
        EXPECT_EQ(bytes.mid(c.Offset, c.Expected.size()).toHex(' '), c.Expected.toHex(' ')) << "offset " << c.Offset;
}

// fromHex skips characters that are not hex digits, so the spaces in the literals only group the
// fields.
QByteArray Hex(const char* hex)
{
    return QByteArray::fromHex(hex);
}

} // namespace

// Sets fields spread over the whole record and looks for each at a fixed offset. A member added,
// removed or resized shifts what follows it and shows up here.
TEST(EnhancedRecords, LayerRecordPutsEveryCodedFieldWhereThePlayerReadsIt)
{
    TSprinkleRcd r{};
    r.Size = 0x11223344;
    // Six characters for a field of five: the length byte becomes 5 and the last character is
    // dropped.
    r.Ext.Set(QStringLiteral(".qz3ds"));
    // 250 * 65536 - 100 is 0x00F9FF9C, stored as 9c ff f9 00. The negative low half borrows one
    // from the high half, which reads 249.
    r.PosY = PackPosThousandths(250, -100);
    r.ShowWithZ2 = 1;
    r.HideWithAlpha = 1;
    r.ImgType = ImgTypeQzv;
    r.DstMode = GlOne;
    r.PhotoID = -10;
    r.Url.Set(QStringLiteral("http://x"));
    r.ZoomX = 1.0f;
    r.MaskFile.Set(QStringLiteral("m"));
    r.LoopCnt = 999999;
    r.LayerID = 5;
    r.HideDelay = -3000;
    r.StateCount = 2;
    r.State[1]._Time = 1500;
    r.State[1]._ScaleXByWnd = 0.5f;
    r.State[1]._Tween = 1;
    // A keyframe takes 48 bytes, so keyframe 29 starts at 748 + 28 * 48 = 2092, and its _PosY, 40
    // bytes in, lies at 2132. A wrong keyframe size would be multiplied by 28 here.
    r.State[29]._PosY = -1;
    r.ScaleY = 2.0f;
    r.DyBL = 50;
    r.VideoUrl.Set(QStringLiteral("v.mp4"));
    r.FontColor[7] = RgbColor(0x12, 0x34, 0x56);
    r.TextDepth[0] = 1.0f;
    r._3DPhotoID[0] = 99999999;
    r._3DPhotoSet[15] = 1;
    r.FromScene = 1;
    // The last field: its four bytes at 3704 end the record at 3708. The three bytes after
    // FromScene at 3700 are alignment.
    r.EdgeMargin = 7;

    const QByteArray bytes = ToBytes(r);
    // ASSERT, since the offsets below mean little if the size is wrong.
    ASSERT_EQ(bytes.size(), 3708);
    ExpectBytes(bytes, {
        {0, Hex("44332211")},
        {4, Hex("052e717a3364")},          // ".qz3ds" cut to the field's five bytes
        {24, Hex("9cff f900")},
        {69, Hex("0101")},                 // ShowWithZ2, HideWithAlpha
        {76, Hex("05000000")},
        {96, Hex("01000000")},
        {100, Hex("f6ffffff")},
        {112, Hex("08687474703a2f2f78")},
        {380, Hex("0000803f")},
        {424, Hex("016d")},
        {628, Hex("3f420f00")},
        {672, Hex("05000000")},
        {680, Hex("48f4ffff")},
        {696, Hex("02000000")},
        {748, Hex("dc050000")},            // keyframe 1 _Time
        {776, Hex("0000003f")},            // keyframe 1 _ScaleXByWnd
        {792, Hex("01")},                  // keyframe 1 _Tween
        {2132, Hex("ffffffff")},           // keyframe 29 _PosY
        {2204, Hex("00000040")},
        {2216, Hex("32000000")},
        {2221, Hex("05762e6d7034")},
        {3056, Hex("12345600")},           // FontColor7: red in the low byte
        {3588, Hex("0000803f")},
        {3620, Hex("ffe0f505")},
        {3699, Hex("0101")},               // _3DPhotoSet15, FromScene
        {3704, Hex("07000000")},
    });
    const TSprinkleRcd back = FromBytes<TSprinkleRcd>(bytes);
    // Bytes to record and back to the same bytes. The extension stays cut, since the sixth
    // character was not stored.
    EXPECT_EQ(ToBytes(back), bytes);
    EXPECT_EQ(back.Ext.Get(), QStringLiteral(".qz3d"));
}

TEST(EnhancedRecords, TableRecordsPutTheirFieldsAtTheTabledOffsets)
{
    TPhotoInfoRcd photo{};
    // Four different byte values, so that a swapped byte order would show: the low byte 04 comes
    // first, at offset 4.
    photo.JpegSize = 0x01020304;
    photo.MaskIndex = -1;
    photo.Duration = 5000;
    photo.ShowTM = 1500;
    photo.FillScale = 100;
    const QByteArray photoBytes = ToBytes(photo);
    ASSERT_EQ(photoBytes.size(), 60);
    ExpectBytes(photoBytes, {{0, Hex("0000000004030201ffffffff88130000")},
                             {24, Hex("dc050000")},
                             {40, Hex("64000000")},
                             {44, QByteArray(16, '\0')}});

    TMusicInfoRcd music{};
    music.HasLyrics = 1;
    music.MusicSize = 1000;
    music.LyricsSize = 20;
    music.MusicExt.Set(QStringLiteral(".mp3"));
    music.LyricsExt.Set(QStringLiteral(".qzklok"));
    const QByteArray musicBytes = ToBytes(music);
    ASSERT_EQ(musicBytes.size(), 32);
    // The texts are packed without alignment: the music extension takes bytes 16 to 22 and the
    // lyrics extension starts at 23. A single zero byte then fills the record up to 32.
    EXPECT_EQ(musicBytes.toHex(' '), Hex("01000000 00000000 e8030000 14000000"
                                         "042e6d7033 0000"
                                         "072e717a6b6c6f6b 00").toHex(' '));

    TSceneEventRcd event{};
    event.PhotoIndex = 3;
    event.LastPhoto = 1;
    event.Kind = SceneEventEnd;
    event.SceneFile = 2;
    event.SceneType = 0x0a;
    // Compares the whole record, so its size of 24 bytes and its zero bytes are checked too.
    // LastPhoto is the single byte at offset 9.
    EXPECT_EQ(ToBytes(event).toHex(' '),
              Hex("00000000 03000000 00010000 03000000 02000000 0a000000").toHex(' '));

    TAddSceneRcd scene{};
    scene.FontName[1].Set(QStringLiteral("Arial"));
    scene.FontColor[0] = RgbColor(255, 0, 0);
    scene.Text[7].Set(QStringLiteral("end"));
    scene.TextSet[7] = 1;
    scene.TextName[7].Set(QStringLiteral("t8"));
    scene._3DSetCnt = 8;
    scene.PhotoID[15] = 12;
    scene.PhotoName[15].Set(QStringLiteral("p16"));
    scene._3DPhotoSetCnt = 16;
    const QByteArray sceneBytes = ToBytes(scene);
    ASSERT_EQ(sceneBytes.size(), 1624);
    // The last element of an array is used where possible, as it checks the element size too.
    // Texts take 65 bytes and names 17: the eighth text starts at 568 + 7 * 65 = 1023, and the
    // sixteen photo names end at 1348 + 16 * 17 = 1620, where _3DPhotoSetCnt follows.
    ExpectBytes(sceneBytes, {{65, Hex("05417269616c")},
                             {536, Hex("ff000000")},
                             {568 + 7 * 65, Hex("03656e64")},
                             {1095, Hex("01")},
                             {1128 + 7 * 17, Hex("027438")},
                             {1264, Hex("08000000")},
                             {1328, Hex("0c000000")},
                             {1348 + 15 * 17, Hex("03703136")},
                             {1620, Hex("10000000")}});
    EXPECT_EQ(ToBytes(FromBytes<TAddSceneRcd>(sceneBytes)), sceneBytes);
    EXPECT_EQ(ToBytes(FromBytes<TPhotoInfoRcd>(photoBytes)), photoBytes);
    EXPECT_EQ(ToBytes(FromBytes<TMusicInfoRcd>(musicBytes)), musicBytes);
}

// X * 65536 + Y in thousandths, where either may be negative or above 1000. Unpacking must give
// back the 1 that a negative Y borrowed from X.
TEST(EnhancedTables, CustomPositionsSurvivePackingAlsoOutsideTheWindow)
{
    struct PackCase {
        double X;
        double Y;
        TPackedPos Thousandths;
        std::int32_t Packed;
    };
    // The last case falls on halves: 62.5 becomes 62 and 187.5 becomes 188, so halves go to the
    // even number.
    for (const PackCase& c : {PackCase{0.25, -0.1, {250, -100}, 250 * 65536 - 100},
                              PackCase{0, 0, {0, 0}, 0},
                              PackCase{0.5, 0.5, {500, 500}, 500 * 65536 + 500},
                              PackCase{-0.2, 0.3, {-200, 300}, -200 * 65536 + 300},
                              PackCase{-0.2, -0.3, {-200, -300}, -200 * 65536 - 300},
                              PackCase{1.5, 1.2, {1500, 1200}, 1500 * 65536 + 1200},
                              PackCase{0.0625, 0.1875, {62, 188}, 62 * 65536 + 188}}) {
        const std::int32_t packed = PackPos(c.X, c.Y);
        EXPECT_EQ(packed, c.Packed) << c.X << "," << c.Y;
        EXPECT_EQ(UnpackPos(packed), c.Thousandths) << c.X << "," << c.Y;
    }
}

// Two fixed entries come first, then two for each photo. For a photo counted from 0, appearing is
// 2 + 2 * photo and disappearing is one more.
TEST(EnhancedTables, TimingListNamesStartCustomTimeAndEachPhotosEvents)
{
    struct TimingCase {
        int Index;
        const char* Text;
    };
    for (const TimingCase& c : {TimingCase{0, "When start playing"},
                                {1, "Specify a custom time"},
                                {-1, "Specify a custom time"},
                                {2, "When the 1th photo appear"},
                                {3, "When the 1th photo disappear"},
                                {4, "When the 2th photo appear"},
                                {PhotoDisappearTiming(11), "When the 12th photo disappear"}})
        EXPECT_EQ(TimingText(c.Index), QString::fromLatin1(c.Text)) << c.Index;

    const QStringList list = TimingList(3);
    // 2 + 2 * 3 entries. Without photos, the two fixed ones remain.
    ASSERT_EQ(list.size(), 8);
    EXPECT_EQ(list.indexOf(QStringLiteral("When the 2th photo appear")), PhotoAppearTiming(1));
    EXPECT_EQ(list.last(), QStringLiteral("When the 3th photo disappear"));
    EXPECT_EQ(TimingList(0).size(), 2);
}

// The lists are addressed by position, so inserting or reordering an entry changes what a stored
// number means.
TEST(EnhancedTables, BlendPairsAndActionsFollowTheirLists)
{
    struct BlendCase {
        int Src;
        int Dst;
        int Index;
    };
    // A pair that is not in the list, such as 1/1, gives -1, which must not be used as an index.
    for (const BlendCase& c : {BlendCase{770, 771, 0}, {770, 1, 1}, {768, 769, 2}, {770, 768, 3},
                               {772, 774, 4}, {770, 772, 5}, {770, 775, 6}, {770, 774, 7}, {1, 1, -1}})
        EXPECT_EQ(BlendModeIndex(c.Src, c.Dst), c.Index) << c.Src << "/" << c.Dst;
    EXPECT_EQ(QString::fromUtf8(BlendModes[1].Name), QStringLiteral("相加"));

    // The value of an entry equals its position, so a value can serve directly as an index into
    // the list.
    for (std::size_t i = 0; i < ClickActions.size(); ++i)
        EXPECT_EQ(ClickActions[i].Value, static_cast<int>(i));
    for (std::size_t i = 0; i < LayerEffects.size(); ++i)
        EXPECT_EQ(LayerEffects[i].Value, static_cast<int>(i));
    EXPECT_TRUE(ClickActions[11].UsesUrlV && ClickActions[15].UsesUrlV && ClickActions[19].UsesUrl);
}

// The extension starts at the last dot of the file name, not of the path, so /a/b.d/noext has
// none. It is put in lower case, .jpeg becomes .jpg, and the rest is cut to five characters:
// .bmpex gives .bmpe.
TEST(EnhancedTables, LayerExtensionsAreLowerCaseAndFitTheirField)
{
    struct ExtCase {
        const char* File;
        const char* Ext;
    };
    for (const ExtCase& c : {ExtCase{"/a/b/Photo.JPEG", ".jpg"}, {"/a/b.c/anim.BMPEX", ".bmpe"},
                             {"C:\\x\\cube.qz3ds", ".qz3d"}, {"/a/song.Wav", ".wav"}, {"/a/b.d/noext", ""},
                             {"/a/clip.mp4", ".mp4"}})
        EXPECT_EQ(SprinkleExt(QString::fromLatin1(c.File)), QString::fromLatin1(c.Ext)) << c.File;
}

// A negative show time counts as a delay relative to an event only if the timing names a photo's
// event. A negative hide time does so whatever the show timing is.
TEST(EnhancedTables, NegativeTimeValuesBecomeDelays)
{
    struct DelayCase {
        int ShowTime;
        int ShowValue;
        int HideValue;
        int ShowRelative;
        int ShowEvent;
        int ShowDelay;
        int HideRelative;
        int HideDelay;
    };
    // The first case shows at -1500 on the second photo's appearance: the event is timing index 4
    // and the delay keeps its sign. With a custom time, -200 stays an ordinary value, as there is
    // no event to relate it to.
    for (const DelayCase& c : {DelayCase{PhotoAppearTiming(1), -1500, 0, 1, 4, -1500, 0, 0},
                               {TimingAtStart, 0, -3000, 0, 0, 0, 1, -3000},
                               {TimingCustom, -200, 500, 0, 0, 0, 0, 0},
                               {PhotoDisappearTiming(0), -1, -1, 1, 3, -1, 1, -1}}) {
        TSprinkleRcd r{};
        r.ShowTime = c.ShowTime;
        r.ShowTimeValue = c.ShowValue;
        r.HideTimeValue = c.HideValue;
        // Both flags start at 1, so the cases expecting 0 prove that the call clears them and does
        // not merely leave them alone.
        r.ShowRelative = 1;   // a changed layer that had delays before
        r.HideRelative = 1;
        SetLayerTimingDelays(r);
        EXPECT_EQ(r.ShowRelative, c.ShowRelative) << c.ShowTime << " " << c.ShowValue;
        EXPECT_EQ(r.HideRelative, c.HideRelative) << c.HideValue;
        // Event and delay matter only with the flag set, so the zeros in the other rows are not
        // compared.
        if (c.ShowRelative) {
            EXPECT_EQ(r.ShowEvent, c.ShowEvent);
            EXPECT_EQ(r.ShowDelay, c.ShowDelay);
        }
        if (c.HideRelative) {
            EXPECT_EQ(r.HideDelay, c.HideDelay);
        }
    }
}
