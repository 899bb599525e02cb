// The album template file's writing side: value encodings, the in-memory
// writer and its save, and the key tables the writer and reader share.
#include "templates/TempletFile.h"
#include "templates/TempletKeys.h"

#include "album/Settings.h"
#include "platform/IniFile.h"
#include "platform/TextCodec.h"
#include "tests/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QSet>

#include <gtest/gtest.h>

#include <string>

#include <algorithm>
#include <vector>

namespace {

// Lines of a writer whose key (text before '=') equals key.
QStringList LinesOf(const TqzFastIniWrite& writer, const QString& key)
{
    // The key is compared with case, so "edit2" does not find "Edit2". The value is all text after
    // the first '=': a line "Edit1=a=b" gives "a=b". A key written several times gives one entry
    // per line in writing order, which lets a test use the index as a slot number.
    QStringList found;
    for (const QString& line : writer.Lines())
        if (line.section(QLatin1Char('='), 0, 0) == key)
            found.append(line.section(QLatin1Char('='), 1));
    return found;
}

// Repeated keys stay in the list in writing order, so positions show the order of writing and a
// comparison with a set finds duplicates.
QStringList KeysOf(const TqzFastIniWrite& writer)
{
    QStringList keys;
    // The first line is the "[RadedoVIV]" header; mid(1) drops it so that index 0 is the first
    // key.
    for (const QString& line : writer.Lines().mid(1))
        keys.append(line.section(QLatin1Char('='), 0, 0));
    return keys;
}

TEST(TempletFileTest, FontStylesPackOneBytePerFlag)
{
    struct Case {
        std::uint8_t Style;
        std::int32_t Packed;
    };
    // Bold is the highest byte, then italic, underline and strike-out, each holding 1 when set.
    // Bold with strike-out is 0x01000001 = 16777216 + 1, and all four are 0x01010101 = 16843009.
    const Case cases[] = {
        {0, 0},
        {FontBold, 16777216},
        {FontItalic, 65536},
        {FontUnderline, 256},
        {FontStrikeOut, 1},
        {FontBold | FontStrikeOut, 16777217},
        {FontBold | FontItalic | FontUnderline | FontStrikeOut, 16843009},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PackFontStyle(c.Style), c.Packed) << int(c.Style);
        EXPECT_EQ(UnpackFontStyle(c.Packed), c.Style) << c.Packed;
    }
    // A flag's byte counts only when it is exactly 1.
    struct Unpack {
        std::int32_t Packed;
        std::uint8_t Style;
    };
    // 33554432 is 0x02000000. In 0x02010001 the bold byte is 2 and is dropped, while the italic
    // and strike-out bytes are 1 and count. In -1 all four bytes are 0xFF, so no flag comes out.
    const Unpack odd[] = {
        {33554432, 0},                       // bold byte 2
        {static_cast<std::int32_t>(0xFF000000u), 0},
        {0x02010000 | 1, FontItalic | FontStrikeOut},
        {-1, 0},
    };
    for (const Unpack& c : odd)
        EXPECT_EQ(UnpackFontStyle(c.Packed), c.Style) << c.Packed;
}

TEST(TempletFileTest, FloatsAreTheWidenedSingleIn15Digits)
{
    struct Case {
        float Value;
        const char* Text;
    };
    // The float is widened to double and written with 15 significant digits, without trailing
    // zeros. 0.1f is about 0.10000000149011612 as a double, hence 0.100000001490116; 0.5f is exact
    // and stays "0.5".
    const Case cases[] = {
        {0.5f, "0.5"},
        {0.1f, "0.100000001490116"},
        {0.3f, "0.300000011920929"},
        {1.0f, "1"},
        {0.0f, "0"},
        {-1.3f, "-1.29999995231628"},
        {1920.0f, "1920"},
    };
    for (const Case& c : cases) {
        char buffer[32];
        // The function returns the number of characters; the string is built from that count and
        // does not rely on a terminating zero.
        EXPECT_EQ(std::string(buffer, static_cast<std::size_t>(TempletFloatChars(c.Value, buffer))), c.Text);
    }
}

TEST(TempletFileTest, RelativePathsNeedTheSameFirstCharacter)
{
    struct Case {
        const char* Template;
        const char* Path;
        const char* Expected;
    };
    // The result is relative to the template's folder, not to the template file: from D:\t to
    // D:\Media is one step up, while a file below the folder gets no "..". The separator of the
    // given path is kept. "Photo #3" does not start with '/', so a photo caption passes through
    // unchanged.
    const Case cases[] = {
        {"d:\\t\\a.albumtemplet", "D:\\Media\\a.png", "D:\\Media\\a.png"},   // case differs: stays absolute
        {"D:\\t\\a.albumtemplet", "D:\\Media\\a.png", "..\\Media\\a.png"},
        {"D:\\t\\a.albumtemplet", "D:\\t\\b\\a.png", "b\\a.png"},
        {"D:\\t\\a.albumtemplet", "C:\\t\\a.png", "C:\\t\\a.png"},
        {"/home/u/t/a.albumtemplet", "/home/u/media/x.gif", "../media/x.gif"},
        {"/home/u/t/a.albumtemplet", "x", "x"},                                // too short
        {"/home/u/t/a.albumtemplet", "", ""},
        {"/home/u/t/a.albumtemplet", "Photo #3", "Photo #3"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MakeRelativePath(QString::fromLatin1(c.Template), QString::fromLatin1(c.Path)),
                  QString::fromLatin1(c.Expected))
            << c.Template << " " << c.Path;
}

TEST(TempletFileTest, WriterKeepsValuesOnOneLineAndMakesMediaControlsRelative)
{
    TqzFastIniWrite writer;
    writer.Init(QStringLiteral("/t/x.albumtemplet"));
    // Whether a path is shortened depends on the exact key, not on the value: the same path is cut
    // to "anim/a.gif" under Edit2, relative to the folder of the name given to Init. Edit13 keeps
    // its full path, although its file lies in that folder too.
    writer.WriteString(QString(), QStringLiteral("Edit2"), QStringLiteral("/t/anim/a.gif"));
    writer.WriteString(QString(), QStringLiteral("edit2"), QStringLiteral("/t/anim/a.gif"));   // with case
    writer.WriteString(QString(), QStringLiteral("ComboBox28"), QStringLiteral("/t/end.3ds"));
    writer.WriteString(QString(), QStringLiteral("Edit13"), QStringLiteral("/t/v.mp4"));
    // A line break in a value would start a new line, and the reader would then take
    // SprinkleCount=99 for a key of its own. CR and LF become one space each, so CR LF leaves two
    // spaces and the single LF one.
    writer.WriteString(QString(), QStringLiteral("Edit1"), QStringLiteral("My album\r\nSprinkleCount=99\nx"));
    writer.WriteBool(QString(), QStringLiteral("Ck1"), true);
    writer.WriteInteger(QString(), QStringLiteral("PosX"), -120);
    // Integers are written signed: 0x80000005 is 2147483653 unsigned, and minus 4294967296 that
    // gives -2147483643.
    writer.WriteInteger(QString(), QStringLiteral("CorBox5"), static_cast<std::int32_t>(0x80000005u));
    char digits[32];
    writer.WriteBytes("ZoomX", QByteArrayView(digits, TempletFloatChars(0.1f, digits)));
    const QStringList expected{
        QStringLiteral("[RadedoVIV]"),
        QStringLiteral("Edit2=anim/a.gif"),
        QStringLiteral("edit2=/t/anim/a.gif"),
        QStringLiteral("ComboBox28=end.3ds"),
        QStringLiteral("Edit13=/t/v.mp4"),
        QStringLiteral("Edit1=My album  SprinkleCount=99 x"),
        QStringLiteral("Ck1=1"),
        QStringLiteral("PosX=-120"),
        QStringLiteral("CorBox5=-2147483643"),
        QStringLiteral("ZoomX=0.100000001490116"),
    };
    EXPECT_EQ(writer.Lines(), expected);
}

TEST(TempletFileTest, SaveWritesGb18030WithCrLfAndReadsBack)
{
    const QString dir = MakeTestDir(QStringLiteral("templet-save"));
    const QString file = dir + QStringLiteral("/a.albumtemplet");
    TqzFastIniWrite writer;
    writer.Init(file);
    // The outer spaces show a difference between writing and reading: the file keeps them, while
    // the reader used below drops them.
    writer.WriteString(QString(), QStringLiteral("Edit1"), QStringLiteral("  相册 a=b  "));
    writer.WriteString(QString(), QStringLiteral("Edit5"), QStringLiteral("line1\rline2"));
    writer.WriteInteger(QString(), QStringLiteral("SpinEdit1"), 0x1F);
    bool warned = false;
    writer.Warning = [&warned](const QString&) { warned = true; };
    ASSERT_TRUE(writer.Save()) << writer.ErrorText.toStdString();
    EXPECT_FALSE(warned);
    // A successful Save empties the writer, so its lines have to be looked at before saving.
    EXPECT_TRUE(writer.Lines().isEmpty());

    const QByteArray bytes = ReadTestFile(file);
    // Bytes are compared, not decoded text, which pins the encoding and the CR LF after each line,
    // the last included. SpinEdit1 was given as 0x1F and is written in decimal.
    EXPECT_EQ(bytes, QByteArray("[RadedoVIV]\r\nEdit1=  ") + EncodeLocal(QStringLiteral("相册")) +
                         QByteArray(" a=b  \r\nEdit5=line1 line2\r\nSpinEdit1=31\r\n"));
    // Nothing is left beside the target.
    EXPECT_EQ(QDir(dir).entryList(QDir::Files), QStringList{QStringLiteral("a.albumtemplet")});

    // The platform reader trims a value and splits at the first '=' only.
    IniFile ini(file, IniDuplicates::LastWins, IniWriteMode::Buffered);
    // The lookup by "edit1" finds the key written as "Edit1", since this reader ignores case.
    EXPECT_EQ(ini.ReadString(TempletSection, QStringLiteral("edit1"), QString()), QStringLiteral("相册 a=b"));
    EXPECT_EQ(ini.ReadString(TempletSection, QStringLiteral("Edit5"), QString()), QStringLiteral("line1 line2"));
    EXPECT_FALSE(ini.ValueExists(TempletSection, QStringLiteral("line2")));
}

TEST(TempletFileTest, SaveWarnsOfLittleRoomAndStillWrites)
{
    const QString file = MakeTestDir(QStringLiteral("templet-room")) + QStringLiteral("/b.albumtemplet");
    TqzFastIniWrite writer;
    writer.Init(file);
    writer.WriteInteger(QString(), QStringLiteral("SceneCount"), 0);
    QStringList warnings;
    // Ten bytes are less than the 27 this file takes: 13 for the header line and 14 for
    // "SceneCount=0", CR LF included. Replacing DiskFree gives that state without a full disk.
    writer.DiskFree = [](const QString&) -> std::int64_t { return 10; };
    writer.Warning = [&warnings](const QString& text) { warnings.append(text); };
    // The Warning callback returns nothing and so cannot stop the save; the result is true and the
    // file is complete.
    EXPECT_TRUE(writer.Save());
    ASSERT_EQ(warnings.size(), 1);
    // The folder short of room leads the text; a name with a drive letter
    // gives the letter.
    EXPECT_EQ(warnings[0], QFileInfo(file).absolutePath() + QStringLiteral(": Insufficient disk space, delete unneeded "
                                                                           "files, click \"OK\" to save."));
    EXPECT_EQ(ReadTestFile(file), QByteArray("[RadedoVIV]\r\nSceneCount=0\r\n"));
    // The drive letter is raised to upper case, and unlike the folder form there is no space
    // between the colon and the message.
    EXPECT_EQ(TempletDiskSpaceText(QStringLiteral("d:\\x.albumtemplet")),
              QStringLiteral("D:Insufficient disk space, delete unneeded files, click \"OK\" to save."));
}

TEST(TempletFileTest, SaveIntoAMissingFolderFailsAndWritesNothing)
{
    // The folders "no/such" are not created by the test, and Save is expected not to create them
    // either.
    const QString file = MakeTestDir(QStringLiteral("templet-missing")) + QStringLiteral("/no/such/c.albumtemplet");
    TqzFastIniWrite writer;
    writer.Init(file);
    writer.WriteInteger(QString(), QStringLiteral("MusicCount"), 0);
    EXPECT_FALSE(writer.Save());
    EXPECT_FALSE(writer.ErrorText.isEmpty());
    EXPECT_FALSE(QFile::exists(file));
}

TEST(TempletFileTest, HandMadeNumbersReadByThePlatformReader)
{
    // What the written form of a key meets on reading: decimal or "0x"
    // integers, a Boolean that is any integer but 0, the default otherwise.
    const QString file = MakeTestDir(QStringLiteral("templet-numbers")) + QStringLiteral("/n.albumtemplet");
    ASSERT_TRUE(WriteTestFile(file, "[RadedoVIV]\r\nCk1=2\r\nCk2=abc\r\nSpinEdit1=0x1F\r\nSpinEdit2=-7\r\n"
                                    "PosX=1\r\nposx=5\r\n"));
    IniFile ini(file, IniDuplicates::LastWins, IniWriteMode::Buffered);
    struct Case {
        const char* Key;
        int Default;
        int Expected;
    };
    // Ck1 is read as an integer, so its 2 arrives unchanged. 0x1F is 16 + 15 = 31. For "abc" the
    // caller's default of 1 comes back, not 0.
    const Case cases[] = {
        {"Ck1", 0, 2},        // a Boolean: true
        {"Ck2", 1, 1},        // no number: the default
        {"SpinEdit1", 0, 31},
        {"SpinEdit2", 0, -7},
        {"PosX", 0, 5},       // the last occurrence, keys without case
        {"Missing", 9, 9},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ini.ReadInteger(TempletSection, QString::fromLatin1(c.Key), c.Default), c.Expected) << c.Key;
}

TEST(TempletKeysTest, LayerKeysComeInTableOrderWithSlotsAndKeyframes)
{
    TSprinkleEntry layer;
    layer.Rcd = PlainSprinkleRcd(3);
    layer.Rcd.StateCount = 2;
    layer.Rcd.FontStyle[1] = FontBold | FontStrikeOut;
    layer.Rcd.State[1]._ScaleXByWnd = 0.3f;
    layer.Rcd.State[2]._Time = 777;   // beyond StateCount: not written
    layer.Rcd.EdgeMargin = 6;
    layer.Rcd.ScenePosY = 0.5f;
    layer.Rcd.Ext.Set(QStringLiteral(".png"));
    layer.Caption = QStringLiteral("/t/media/star.png");
    // A null string still gives a line: the key is written with nothing after '='.
    layer.Memo = QString();

    TqzFastIniWrite writer;
    writer.Init(QStringLiteral("/t/x.albumtemplet"));
    // The prefix is joined straight to the key of the table, so "3DPhotoID0" of layer 12 becomes
    // "Sprinkle123DPhotoID0". The digits run together, and a reader has to split them again.
    WriteLayerKeys(writer, QStringLiteral("Sprinkle12"), layer);
    const QStringList keys = KeysOf(writer);

    struct Value {
        const char* Key;
        const char* Text;
    };
    const Value values[] = {
        {"Sprinkle12Ext", ".png"},
        {"Sprinkle12Filename", "media/star.png"},
        {"Sprinkle12LayerID", "3"},
        {"Sprinkle12FontStyle1", "16777217"},
        {"Sprinkle12FontStyle0", "0"},
        {"Sprinkle12StateCount", "2"},
        {"Sprinkle12State1_ScaleXByWnd", "0.300000011920929"},
        {"Sprinkle12EdgeMargin", "6"},
        {"Sprinkle12ScenePosY", "0.5"},
        {"Sprinkle12Memo", ""},
    };
    // Comparing with a list of one value also fails when the key is missing or written twice.
    for (const Value& v : values)
        EXPECT_EQ(LinesOf(writer, QString::fromLatin1(v.Key)), QStringList{QString::fromLatin1(v.Text)}) << v.Key;
    EXPECT_FALSE(keys.contains(QStringLiteral("Sprinkle12State2_Time")));

    // Slots are written slot by slot, in the table's key order.
    const auto at = [&keys](const char* key) { return keys.indexOf(QString::fromLatin1(key)); };
    // FontStyle0 before FontName1 shows that text slot 0 is finished before slot 1 starts;
    // State0_Tween before State1_Time shows the same for keyframes.
    const char* order[] = {"Sprinkle12Size", "Sprinkle12PosZ", "Sprinkle12FontName0", "Sprinkle12Text0",
                           "Sprinkle12FontStyle0", "Sprinkle12FontName1", "Sprinkle12FontStyle7",
                           "Sprinkle123DPhotoID0", "Sprinkle12DyBL", "Sprinkle12State0_Time",
                           "Sprinkle12State0_Tween", "Sprinkle12State1_Time", "Sprinkle12State1_Tween",
                           "Sprinkle12ShowPosX", "Sprinkle12ScenePosY"};
    // indexOf gives -1 for a missing key. Starting at -1 with a strict comparison makes a missing
    // key fail, even the first one.
    int last = -1;
    for (const char* key : order) {
        EXPECT_GT(at(key), last) << key;
        last = at(key);
    }
    EXPECT_EQ(keys.last(), QStringLiteral("Sprinkle12ScenePosY"));
}

TEST(TempletKeysTest, LayerKeysHold158LinesPlusTheAddedFieldsAnd12PerKeyframe)
{
    // 158 lines per layer and 12 per keyframe are what existing templates hold;
    // the 13 keys after the keyframes keep fields those lines leave out.
    for (int keyframes : {0, 1, 30}) {
        TSprinkleEntry layer;
        layer.Rcd = PlainSprinkleRcd(0);
        layer.Rcd.StateCount = keyframes;
        TqzFastIniWrite writer;
        writer.Init(QStringLiteral("/t/x.albumtemplet"));
        WriteLayerKeys(writer, QStringLiteral("Sprinkle0"), layer);
        const QStringList keys = KeysOf(writer);
        // Without keyframes there are 158 + 13 = 171 lines, with one 183 and with thirty 171 + 360
        // = 531. A key added to the layer table changes the sum, so the numbers here have to
        // follow.
        EXPECT_EQ(keys.size(), 158 + 13 + 12 * keyframes) << keyframes;
        // A set drops duplicates, so equal sizes mean that no key occurs twice. The sum alone
        // would miss a doubled key that makes up for a missing one.
        EXPECT_EQ(QSet<QString>(keys.begin(), keys.end()).size(), keys.size()) << "a key written twice";
    }
}

TEST(TempletKeysTest, RepetitionsCarryTheLoopFieldsOfTheLayerTable)
{
    const QStringList expected = QStringLiteral(
        "Size Ext Type ShowCount PosX PosY AutoZoom AutoZoomEx ShowTime ShowTimeValue HideTime HideTimeValue "
        "ShowEff HideEff ShowEffTM HideEffTM ShowWithAlpha ShowWithXRc ShowWithYRc ShowWithZRc HideWithAlpha "
        "HideWithXRc HideWithYRc HideWithZRc ImgType ImgW ImgH ImgTM SrcMode DstMode PhotoID nCommand Url "
        "tmpfileid AutoHide Filename UrlV HideOnMouseOut HideOnMouseClick ZoomX ZoomY Alpha ShowWithZ1 ShowWithZ2 "
        "HideWithZ1 HideWithZ2 XRc YRc ZRc XRcSpeed YRcSpeed ZRcSpeed UseMask MaskSize MaskFile LoopCnt LayerID")
                                     .split(QLatin1Char(' '));
    QStringList loop;
    for (const auto& key : LayerKeys)
        if (key.InLoop)
            loop.append(QString::fromLatin1(key.Pattern));
    // The sets leave the order open. The size check after them finds a key marked twice, which the
    // sets would hide.
    EXPECT_EQ(QSet<QString>(loop.begin(), loop.end()), QSet<QString>(expected.begin(), expected.end()));
    EXPECT_EQ(loop.size(), expected.size());

    // Fixed reader defaults of the layer table.
    struct Default {
        const char* Key;
        double Value;
    };
    // These are the values for a key that is not in the file: a layer without ZoomX gets 1 and one
    // without Alpha gets 100, not the 0 of a cleared record.
    const Default defaults[] = {{"Size", 0},     {"ZoomX", 1},    {"ZoomY", 1},      {"Alpha", 100},
                                {"XRcSpeed", 30}, {"DyBL", 50},    {"StateCount", 0}, {"LayerID", 0}};
    for (const Default& d : defaults) {
        const auto it = std::find_if(LayerKeys.begin(), LayerKeys.end(),
                                     [&d](const auto& key) { return qstrcmp(key.Pattern, d.Key) == 0; });
        // ASSERT ends the test here, because the checks below dereference the iterator.
        ASSERT_NE(it, LayerKeys.end()) << d.Key;
        EXPECT_EQ(it->Default, TTempletDefault::Fixed) << d.Key;
        EXPECT_EQ(it->DefaultNumber, d.Value) << d.Key;
    }
}

TEST(TempletKeysTest, AdditionalScenesRepeatTheirKeysOncePerSlot)
{
    TAddSceneRcd scene{};
    scene.Text[2].Set(QStringLiteral("Hello"));
    scene.FontStyle[2] = FontItalic;
    scene.PhotoID[15] = 9;
    scene._3DSetCnt = 1;
    TqzFastIniWrite writer;
    writer.Init(QStringLiteral("/t/x.albumtemplet"));
    WriteAddSceneKeys(writer, StartAddScenePrefix, scene);

    struct Count {
        const char* Key;
        int Lines;
    };
    // Unlike the layer keys, these carry no slot number: the same key stands on 8 or 16 lines, and
    // its position among them, from 0, is the slot. The two count keys occur once.
    const Count counts[] = {{"PTAddSceneText", 8},    {"PTAddSceneFontStyle", 8}, {"PTAddSceneTextName", 8},
                            {"PTAddScenePhotoID", 16}, {"PTAddScene3DPhotoSet", 16}, {"PTAddScenePhotoName", 16},
                            {"PTAddScene3DSetCnt", 1}, {"PTAddScene3DPhotoSetCnt", 1}};
    for (const Count& c : counts)
        EXPECT_EQ(LinesOf(writer, QString::fromLatin1(c.Key)).size(), c.Lines) << c.Key;
    EXPECT_EQ(LinesOf(writer, QStringLiteral("PTAddSceneText"))[2], QStringLiteral("Hello"));
    // FontItalic packs to 0x00010000 = 65536.
    EXPECT_EQ(LinesOf(writer, QStringLiteral("PTAddSceneFontStyle"))[2], QStringLiteral("65536"));
    EXPECT_EQ(LinesOf(writer, QStringLiteral("PTAddScenePhotoID"))[15], QStringLiteral("9"));
    // Slot by slot: the eight keys of slot 0 come before any key of slot 1.
    const QStringList keys = KeysOf(writer);
    // Nine keys are compared: the eight of slot 0 and then FontName again, which opens slot 1.
    EXPECT_EQ(keys.mid(0, 9), (QStringList{QStringLiteral("PTAddSceneFontName"), QStringLiteral("PTAddSceneFontStyle"),
                                           QStringLiteral("PTAddSceneFontCharSet"), QStringLiteral("PTAddSceneFontColor"),
                                           QStringLiteral("PTAddSceneText"), QStringLiteral("PTAddSceneTextSet"),
                                           QStringLiteral("PTAddSceneTextDepth"), QStringLiteral("PTAddSceneTextName"),
                                           QStringLiteral("PTAddSceneFontName")}));
}

TEST(TempletKeysTest, PhotoTextFontsAreWrittenKindByKind)
{
    TTempletPhotoTexts texts;
    // Index 0 is the kind "Tit" and index 3 the kind "Memo", in the order Tit, Psz, Time, Memo
    // that the frame colour keys show.
    texts.Fonts[0] = {QStringLiteral("Tahoma"), 18, 0x0000FF, true};
    texts.Fonts[3].StrikeOut = true;
    texts.Stroke[1] = 0x00FF00;
    TqzFastIniWrite writer;
    writer.Init(QStringLiteral("/t/x.albumtemplet"));
    WritePhotoTextKeys(writer, texts);
    const QStringList keys = KeysOf(writer);
    ASSERT_GE(keys.size(), 6);
    // The four frame colours come first. The fonts then go field by field: the name for Tit is
    // followed by the name for Psz, not by the other fields of Tit.
    EXPECT_EQ(keys.mid(0, 6), (QStringList{QStringLiteral("PhotoTitFrameColor"), QStringLiteral("PhotoPszFrameColor"),
                                           QStringLiteral("PhotoTimeFrameColor"), QStringLiteral("PhotoMemoFrameColor"),
                                           QStringLiteral("PhotoTitFontName"), QStringLiteral("PhotoPszFontName")}));
    EXPECT_EQ(keys.last(), QStringLiteral("PhotoMemoFontStrikeout"));
    // Stroke[1] belongs to Psz, and 0x00FF00 is 255 * 256 = 65280.
    EXPECT_EQ(LinesOf(writer, QStringLiteral("PhotoPszFrameColor")), QStringList{QStringLiteral("65280")});
    EXPECT_EQ(LinesOf(writer, QStringLiteral("PhotoTitFontBold")), QStringList{QStringLiteral("1")});
    EXPECT_EQ(LinesOf(writer, QStringLiteral("PhotoMemoFontStrikeout")), QStringList{QStringLiteral("1")});
}

}  // namespace
