/*
 * Checks the scene tables and the option record through their public functions, without drawing
 * anything. Defaults come from InitSceneOptions run on a zeroed record and are compared field by
 * field with a table. Lookups of background and particle pictures run against small files created
 * in a test folder. The last tests turn a record into file bytes, check chosen offsets, parse it
 * back and probe the length limit of a stored path.
 */
#include "enhanced/SceneMaterial.h"
#include "scenes/SceneCatalogue.h"
#include "scenes/SceneCombination.h"

#include "tests/TestSupport.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Creates the parent folders first, because the write needs them. The file holds one byte, enough
// for lookups that ask whether a path exists but not for decoding a picture.
bool Touch(const QString& path)
{
    QDir().mkpath(QFileInfo(path).path());
    return WriteTestFile(path, QByteArray("x"));
}

// The record is zeroed before InitSceneOptions runs, since that function leaves some fields as it
// finds them. The zeros expected for such fields depend on this.
TSceneOption Defaults(int scene, const QString& folder = QString())
{
    TSceneOption o{};
    InitSceneOptions(scene, o, folder);
    return o;
}

} // namespace

TEST(SceneCatalogue, NamesAndDescriptionsByNumber)
{
    struct Row { int Index; const char* Name; const char* Description; };
    // The last two rows sit just outside the range 0 to 37 and expect empty strings.
    for (const Row& r : {Row{0, "Ordinary scenes", "Ordinary scenes"},
                         Row{2, "Frame + water droplets", "Frame, and there is some water droplets dripping from above"},
                         Row{18, "Photos lined lateral movement", "Photos lined lateral movement (can jump, rotate)"},
                         Row{24, "After the photo rotation appears, arranged together",
                             "After the photo rotation appears, arranged together"},
                         Row{37, "Rotate photos 3", "Rotate photos 3"},
                         Row{-1, "", ""},
                         Row{38, "", ""}}) {
        EXPECT_EQ(GetSceneName(r.Index), QString::fromUtf8(r.Name)) << r.Index;
        EXPECT_EQ(GetSceneDescription(r.Index), QString::fromUtf8(r.Description)) << r.Index;
    }
}

TEST(SceneCatalogue, DefaultsOfTheScenes)
{
    // Scene, photos, most photos, B, F, list shown and value, check shown and
    // value, particle row, particles on, preset, 3D layout, reserved byte,
    // zoom-style list, background particle row.
    struct Row {
        // Rows are filled by position and every column is an int, so a swapped or misplaced value
        // still compiles. Keep this order in step with the rows below.
        int Scene, PicCnt, MaxPicCnt, B, F, Set1Visible, Set1Value, Set2Visible, Set2Checked, FrVisible, UseFr,
            FrType, Scene3DID, Reserved, ShowStyleVisible, BkParticleVisible;
    };
    const Row rows[] = {
        {0, 3, 999, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0},
        {5, 3, 999, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0},
        {6, 5, 999, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1},
        {7, 6, 999, 1, 1, 0, 0, 1, 1, 1, 0, 0, 0, 0, 0, 1},
        {12, 8, 999, 1, 1, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1},
        {15, 6, 999, 1, 1, 1, 9, 1, 1, 0, 0, 0, 0, 0, 0, 0},
        {16, 9, 999, 1, 1, 1, 0, 0, 0, 1, 1, 17, 0, 0, 0, 1},
        {17, 9, 999, 1, 1, 1, 0, 0, 0, 1, 1, 14, 0, 0, 0, 1},
        {18, 10, 999, 1, 1, 1, 1, 1, 0, 1, 1, 5, 0, 0, 0, 1},
        {19, 6, 999, 1, 1, 1, 1, 0, 0, 1, 1, 5, 0, 0, 0, 1},
        {21, 4, 999, 1, 1, 0, 0, 0, 0, 1, 1, 9, 1, 1, 0, 1},
        {23, 4, 999, 0, 1, 0, 0, 0, 0, 1, 1, 9, 3, 1, 0, 1},
        {26, 15, 999, 1, 1, 0, 0, 1, 0, 1, 0, 9, 6, 1, 0, 1},
        {28, 10, 999, 1, 1, 0, 0, 0, 0, 1, 1, 19, 8, 1, 0, 1},
        {31, 12, 999, 1, 1, 0, 0, 1, 0, 1, 0, 9, 11, 1, 0, 1},
        {32, 5, 999, 1, 1, 0, 0, 1, 0, 1, 0, 0, 0, 0, 0, 1},
        {34, 11, 11, 0, 0, 1, 0, 1, 0, 1, 0, 0, 0, 0, 0, 1},
        {35, 4, 4, 0, 0, 1, 0, 1, 0, 1, 0, 0, 0, 0, 0, 1},
        {37, 8, 8, 0, 0, 1, 0, 1, 0, 1, 0, 0, 0, 0, 0, 1},
    };
    for (const Row& r : rows) {
        const TSceneOption o = Defaults(r.Scene);
        EXPECT_EQ(o.PicCnt, r.PicCnt) << r.Scene;
        EXPECT_EQ(o.MaxPicCnt, r.MaxPicCnt) << r.Scene;
        EXPECT_EQ(o.MinPicCnt, 1) << r.Scene;
        EXPECT_EQ(o.BkPicVisible, r.B) << r.Scene;
        EXPECT_EQ(o.FrameVisible, r.F) << r.Scene;
        EXPECT_EQ(o.Set1Visible, r.Set1Visible) << r.Scene;
        EXPECT_EQ(o.Set1Value, r.Set1Value) << r.Scene;
        EXPECT_EQ(o.Set2Visible, r.Set2Visible) << r.Scene;
        EXPECT_EQ(o.Set2Checked, r.Set2Checked) << r.Scene;
        EXPECT_EQ(o.FrParticleVisible, r.FrVisible) << r.Scene;
        EXPECT_EQ(o.UseFrParticle, r.UseFr) << r.Scene;
        EXPECT_EQ(o.FrParticleType, r.FrType) << r.Scene;
        EXPECT_EQ(o.Scene3DID, r.Scene3DID) << r.Scene;
        EXPECT_EQ(o.Reserved1640, r.Reserved) << r.Scene;
        EXPECT_EQ(o.ShowStyleVisible, r.ShowStyleVisible) << r.Scene;
        EXPECT_EQ(o.BkParticleVisible, r.BkParticleVisible) << r.Scene;
        // Ties two sources together: the list is shown exactly when the scene has items for it.
        // Scene 15 shows it and has 17 items; scene 6 hides it and must return none.
        EXPECT_EQ(o.Set1Visible != 0, !SceneSet1Items(r.Scene).isEmpty()) << r.Scene;
    }
    const TSceneOption s22 = Defaults(22);
    EXPECT_EQ(s22.BackColor, 0xFF00FFu);
    EXPECT_EQ(s22.BackColor2, 0x00FFFFu);
    EXPECT_EQ(s22.DeskCor2, 0xFFFFFFu);
    EXPECT_EQ(s22.DeskAlpha, 80);
    EXPECT_EQ(s22.RcSpeed, 60);
    EXPECT_EQ(Defaults(21).DeskAlpha, 100);
    EXPECT_EQ(Defaults(23).FrBackHide, 1);
    EXPECT_EQ(Defaults(7).Set2Caption.Get(), QStringLiteral("The first appearance of a picture from far and near"));
    EXPECT_EQ(Defaults(3).Set1Caption.Get(), QStringLiteral("Set 1"));
    EXPECT_EQ(SceneSet1Items(15).size(), 17);
    EXPECT_EQ(SceneSet1Items(17), SceneSet1Items(16));
    EXPECT_EQ(SceneSet1Items(36), (QStringList{"Auto", "4:3", "3:4"}));
}

TEST(SceneCatalogue, FieldsTheDefaultsDoNotNameKeepTheirValues)
{
    // Scene 34 shows the list and scene 6 does not, so Set1Visible dropping to 0 proves the second
    // call ran, while the 2 survives it. Code that reuses a record for another scene therefore
    // carries the old choice along.
    TSceneOption o = Defaults(34);
    o.Set1Value = 2;
    InitSceneOptions(6, o, QString());
    EXPECT_EQ(o.Set1Value, 2);
    EXPECT_EQ(o.Set1Visible, 0);
}

TEST(SceneCatalogue, BackgroundsAreTakenWhenTheyExistInAnyLetterCase)
{
    // The trailing slash matters: the expected paths are this string followed directly by a
    // relative name.
    const QString folder = MakeTestDir(QStringLiteral("scenecatalogue")) + QStringLiteral("/");
    ASSERT_TRUE(Touch(folder + QStringLiteral("background/PIC007.JPG")));
    ASSERT_TRUE(Touch(folder + QStringLiteral("Embellishment/Small bright spot.bmp")));
    const TSceneOption s8 = Defaults(8, folder);
    EXPECT_EQ(s8.UseBkPic, 1);
    // The stored path is the full one, spelled as the file is on disk.
    EXPECT_EQ(s8.BkPic.Get(), folder + QStringLiteral("background/PIC007.JPG"));
    const TSceneOption s9 = Defaults(9, folder);   // its picture is missing
    EXPECT_EQ(s9.UseBkPic, 0);
    EXPECT_EQ(s9.BkPic.Length(), 0);
    EXPECT_EQ(Defaults(16, folder).FrParticleFilename.Get(), folder + QStringLiteral("Embellishment/Small bright spot.bmp"));
}

TEST(SceneMaterial, NamesResolveWithBackslashesAndAnyCase)
{
    const QString folder = MakeTestDir(QStringLiteral("scenematerial"));
    ASSERT_TRUE(Touch(folder + QStringLiteral("/embellishment/Frame012.bmp")));
    struct Row { const char* Relative; const char* Expected; bool Exists; };
    // Parts are matched one by one. In the third row the folder exists and takes its disk
    // spelling, while the absent file keeps the requested one. In the fourth the folder is absent,
    // so the path stays as asked apart from its separator.
    for (const Row& r : {Row{"Embellishment\\frame012.BMP", "/embellishment/Frame012.bmp", true},
                         Row{"embellishment/Frame012.bmp", "/embellishment/Frame012.bmp", true},
                         Row{"EMBELLISHMENT\\Frame013.bmp", "/embellishment/Frame013.bmp", false},
                         Row{"Missing\\Frame012.bmp", "/Missing/Frame012.bmp", false}}) {
        const QString path = ResolveMaterialPath(folder, QString::fromLatin1(r.Relative));
        EXPECT_EQ(path, folder + QString::fromLatin1(r.Expected)) << r.Relative;
        EXPECT_EQ(QFileInfo::exists(path), r.Exists) << r.Relative;
    }
}

// The option record as a scene combination file stores it (after the file's
// 12 bytes and the item's scene number and reserved word).
TEST(SceneOptionRecord, BytesRoundTripWithTheListReferenceZero)
{
    TSceneItem item{};
    item.SceneIndex = 34;
    TSceneOption& o = item.Option;
    o = Defaults(34);
    // A non-zero value here makes the zero checked at offset 776 meaningful: the writer must clear
    // the field rather than copy it.
    o.Set1Items = 0xDEADBEEF;
    o.Set1Value = 2;
    // A negative value checks sign and byte order: -45 is 0xFFFFFFD3, stored low byte first as d3
    // ff ff ff.
    o.RcSpeed = -45;
    ASSERT_TRUE(SetScenePath(o.Frame, QStringLiteral("/a/frame.bmp")));
    const QByteArray file = SceneCombinationBytes({item}, 11);
    ASSERT_EQ(file.size(), 12 + 8 + 1660);
    const QByteArray bytes = file.mid(12 + 8);
    EXPECT_EQ(bytes.mid(0, 4).toHex(), QByteArray("0b000000"));         // PicCnt 11
    // A length byte comes before the text: 0x0c is 12, the length of "/a/frame.bmp", which makes
    // 13 bytes.
    EXPECT_EQ(bytes.mid(262, 13), QByteArray("\x0c/a/frame.bmp", 13));  // Frame
    EXPECT_EQ(bytes.mid(776, 4).toHex(), QByteArray("00000000"));       // list reference
    EXPECT_EQ(bytes.mid(780, 4).toHex(), QByteArray("02000000"));       // Set1Value
    EXPECT_EQ(bytes.mid(1048, 4).toHex(), QByteArray("0b000000"));      // MaxPicCnt
    EXPECT_EQ(bytes.mid(1632, 4).toHex(), QByteArray("d3ffffff"));      // RcSpeed
    std::vector<TSceneItem> back;
    int photosSet = 0;
    ASSERT_TRUE(ParseSceneCombination(file, back, photosSet));
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0].Option.Set1Items, 0u);
    // Writing the parsed items again must give the same bytes, which also covers fields not probed
    // by offset above.
    EXPECT_EQ(SceneCombinationBytes(back, photosSet), file);
    // One byte short is enough for the parser to refuse the file.
    EXPECT_FALSE(ParseSceneCombination(file.left(file.size() - 1), back, photosSet));
}

TEST(SceneOptionRecord, APathLongerThanItsFieldIsRefusedNotCut)
{
    ShortStr<255> field{};
    ASSERT_TRUE(SetScenePath(field, QStringLiteral("/keep.jpg")));
    // The limit counts encoded bytes, not characters. The first path is one byte too long; the
    // second has only 128 characters, but each takes several bytes, which pushes it past 255.
    for (const QString& path : {QString(256, QLatin1Char('a')), QString(128, QChar(0x4E2D))}) {
        EXPECT_FALSE(SetScenePath(field, path));
        // A refused path leaves the earlier value whole, so callers must check the result to know
        // which path the field holds.
        EXPECT_EQ(field.Get(), QStringLiteral("/keep.jpg"));
    }
    // Exactly 255 bytes still fits.
    EXPECT_TRUE(SetScenePath(field, QString(255, QLatin1Char('b'))));
}
