/*
 * Loads and saves the movie wizard's settings as an ini file and compares the resulting
 * TFlashWizardModel with what the file said. Typically a test sets the global album, writes raw
 * lines through SettingsFile, loads them into a model and looks at its rows and embellishment
 * records. The album has to be set before loading, because the loops over photos depend on its
 * photo count. Files named by embellishments matter too, since loading looks for them on disk and
 * can drop entries or make new pictures.
 */
#include "flash/FlashSettingsFile.h"
#include "album/PathMacros.h"

#include "tests/TestSupport.h"
#include "tests/flash/FlashTestPictures.h"
#include "media/GifFrames.h"
#include "album/AlbumModel.h"
#include "platform/Folders.h"
#include "platform/IniFile.h"
#include "platform/BmpStream.h"
#include "platform/MessageBox.h"
#include "album/Settings.h"
#include "platform/TextCodec.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstring>

#include <gtest/gtest.h>

namespace {

// A settings file of the given lines.
QString SettingsFile(const QString& dir, const QStringList& lines, const QByteArray& encoding = "gb18030")
{
    const QString text = QStringLiteral("[RadedoVIV]\r\n") + lines.join(QStringLiteral("\r\n")) + "\r\n";
    // Only "utf8bom" selects UTF-8 with its byte order mark; any other value goes through
    // EncodeLocal. The file name below is fixed, so a second call for the same folder replaces the
    // first file.
    QByteArray bytes = encoding == "utf8bom" ? QByteArray("\xEF\xBB\xBF") + text.toUtf8() : EncodeLocal(text);
    const QString file = dir + "/t.albumtemplet";
    EXPECT_TRUE(WriteTestFile(file, bytes));
    return file;
}

// Gives LV1 and LV3 one row per photo, as loading fills existing rows and does not add any. Each
// row starts with 5 seconds of display and no mask, so a test can tell a loaded value from an
// untouched one.
TFlashWizardModel ModelWithRows(int rows)
{
    TFlashWizardModel m;
    for (int i = 0; i < rows; ++i) {
        m.LV1.push_back({"p", {QStringLiteral("5 秒"), "a", "b", QStringLiteral("1.5 秒"), QStringLiteral("1.5 秒")}});
        m.LV3.push_back({"p", {QStringLiteral("不使用蒙板")}});
    }
    return m;
}

// Sets just the count in the header of a new album and adds no photos. That is enough for tests
// that need the number of photos but not their pictures or names.
void SetAlbumPhotos(int count)
{
    NewAlbumModel();
    AlbumHeader.PhotoCount = count;
}

}  // namespace

TEST(FlashSettingsFile, RoundTrip)
{
    const QString dir = MakeTestDir("settings");
    // The picture must exist, because loading removes an embellishment whose file is not found.
    ASSERT_TRUE(WriteTestFile(dir + "/star.gif", "GIF"));
    SetAlbumPhotos(2);
    TFlashWizardModel m = ModelWithRows(2);
    m.SpinEdit1 = 640;
    m.SpinEdit3 = 75;
    m.Ck7 = false;
    m.CorBox5 = RgbColor(1, 2, 3);
    // The model holds combo box choices as indexes, while the file holds their texts: index 0 of
    // Cb4 is saved as 横向渐变 and index 1 of ComboBox1 as 拉伸. Loading has to turn the texts back into
    // the same indexes.
    m.Cb4 = 0;
    m.ComboBox1 = 1;
    m.Cb10 = QStringLiteral("黑体");
    m.CheckBox19 = true;
    m.ChkLoopPic = false;
    m.OtherControls.insert("Edit1", QStringLiteral("我的相册"));
    m.OtherControls.insert("CheckBox8", "1");
    m.Lv2.push_back({"a.mp3", {"/music/", "/music/a.lrc"}});
    // Only row 1 gets values that differ from ModelWithRows, so finding them in the second model
    // proves that they came from the file.
    m.LV1[1].SetSubItem(0, QStringLiteral("9 秒"));
    m.LV3[1].SetSubItem(0, QStringLiteral("心形"));
    TFlashSprinkleDialogValues v;
    v.ItemCaption = dir + "/star.gif";
    v.ShowTimeText = QStringLiteral("第 1 幅相片出现时");
    // Times are numbered in pairs per photo: photo 1 appears at 2 and disappears at 3, photo 2 at
    // 4 and 5.
    v.ShowTime = 2;
    v.HideTime = 3;
    v.CurScaleX = 0.3;
    v.CurScaleY = 2.5;
    v.Alpha = 50;
    v.Address = QStringLiteral("http://a/b");
    AddFlashSprinkle(m, v);
    v.ItemCaption = QStringLiteral("相册中的相片 2");
    AddFlashSprinkle(m, v);

    const QString file = dir + "/a.albumtemplet";
    QString error;
    ASSERT_TRUE(SaveFlashSettings(m, file, error)) << error;
    // The saved bytes are read as local text, the encoding SettingsFile uses by default, and not
    // as UTF-8.
    const QString text = DecodeLocal(ReadTestFile(file));
    EXPECT_TRUE(text.contains("Sprinkle0ZoomX=0.3\r\n")) << "floats with a point, shortest form";
    EXPECT_TRUE(text.contains("Sprinkle0ZoomY=2.5\r\n"));
    EXPECT_TRUE(text.contains("Sprinkle0Alpha=50\r\n"));
    EXPECT_TRUE(text.contains(QStringLiteral("Cb4=横向渐变\r\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("ComboBox1=拉伸\r\n")));
    EXPECT_TRUE(text.contains("Ck7=0\r\n"));

    TFlashWizardModel back = ModelWithRows(2);
    ASSERT_TRUE(LoadFlashSettings(back, file));
    EXPECT_EQ(back.SpinEdit1, 640);
    EXPECT_EQ(back.SpinEdit3, 75);
    EXPECT_FALSE(back.Ck7);
    EXPECT_EQ(back.CorBox5, RgbColor(1, 2, 3));
    EXPECT_EQ(back.Cb4, 0);
    EXPECT_EQ(back.ComboBox1, 1);
    EXPECT_EQ(back.Cb10, QStringLiteral("黑体"));
    EXPECT_TRUE(back.CheckBox19);
    EXPECT_FALSE(back.ChkLoopPic);
    EXPECT_EQ(back.OtherControls.value("Edit1"), QStringLiteral("我的相册"));
    EXPECT_EQ(back.OtherControls.value("CheckBox8"), "1");
    ASSERT_EQ(back.Lv2.size(), 1u);
    EXPECT_EQ(back.Lv2[0].SubItems, (QStringList{"/music/", "/music/a.lrc"}));
    EXPECT_EQ(back.LV1[1].SubItem(0), QStringLiteral("9 秒"));
    EXPECT_EQ(back.LV3[1].SubItem(0), QStringLiteral("心形"));
    ASSERT_EQ(back.FlashSprinkleCount, 2);
    ASSERT_EQ(back.ListView3.size(), 2u);
    EXPECT_EQ(back.ListView3[0].Caption, dir + "/star.gif");
    EXPECT_EQ(back.ListView3[0].SubItem(0), QStringLiteral("第 1 幅相片出现时"));
    EXPECT_EQ(back.ListView3[1].Caption, QStringLiteral("相册中的相片 2"));
    // The whole record is compared byte for byte, so fields that loading works out again, such as
    // the size and extension of the picture, must also match what AddFlashSprinkle stored.
    EXPECT_EQ(std::memcmp(&back.FlashSprinkles[0], &m.FlashSprinkles[0], sizeof(TFlashSprinkleRcd)), 0);
    EXPECT_EQ(std::memcmp(&back.FlashSprinkles[1], &m.FlashSprinkles[1], sizeof(TFlashSprinkleRcd)), 0);
}

TEST(FlashSettingsFile, ReadsWhatOtherWritersWrite)
{
    const QString dir = MakeTestDir("settings");
    SetAlbumPhotos(0);
    // The same lines must give the same model in either encoding. They also hold number forms that
    // saving does not produce: a decimal comma in 0,5 and a fraction in the whole number 80.0.
    for (const QByteArray& encoding : {QByteArray("gb18030"), QByteArray("utf8bom")}) {
        const QString file = SettingsFile(dir, {QStringLiteral("Cb10=楷体"), "SprinkleCount=1",
                                                QStringLiteral("Sprinkle0Filename=相册中的相片 1"),
                                                "Sprinkle0ZoomX=0,5", "Sprinkle0ZoomY=1.25", "Sprinkle0Alpha=80.0",
                                                "Sprinkle0ShowTime=2"},
                                          encoding);
        TFlashWizardModel m;
        ASSERT_TRUE(LoadFlashSettings(m, file)) << encoding.constData();
        EXPECT_EQ(m.Cb10, QStringLiteral("楷体")) << encoding.constData();
        ASSERT_EQ(m.FlashSprinkleCount, 1);
        EXPECT_FLOAT_EQ(m.FlashSprinkles[0].ZoomX, 0.5f);
        EXPECT_FLOAT_EQ(m.FlashSprinkles[0].ZoomY, 1.25f);
        EXPECT_EQ(m.FlashSprinkles[0].Alpha, 80);
        EXPECT_EQ(m.FlashSprinkles[0].ShowTime, 2);
    }
    // Missing keys: zoom 1, opacity 100; a count beyond all reason is capped.
    const QString file = SettingsFile(dir, {"SprinkleCount=2000000000", "MusicCount=-5", "PhotoCount=99999999"});
    // One row is given and one must remain: the huge PhotoCount adds no rows, and the negative
    // MusicCount reads as an empty list.
    TFlashWizardModel m = ModelWithRows(1);
    ASSERT_TRUE(LoadFlashSettings(m, file));
    EXPECT_EQ(m.FlashSprinkleCount, 0) << "entries without a file are removed";
    EXPECT_TRUE(m.Lv2.empty());
    EXPECT_EQ(m.LV1.size(), 1u);
    EXPECT_FALSE(LoadFlashSettings(m, dir + "/missing.albumtemplet"));
}

TEST(FlashSettingsFile, SavingKeepsKeysItDoesNotWrite)
{
    const QString dir = MakeTestDir("settings");
    SetAlbumPhotos(0);
    const QString file = SettingsFile(dir, {"SprinkleCount=3", QStringLiteral("Sprinkle2Filename=相册中的相片 9"),
                                            "Loop1=0", "FlashTip=kept"});
    // This model holds one embellishment while the file on disk speaks of three. Saving sets the
    // count to 1 but leaves Sprinkle2Filename in place, so the count alone decides which entries
    // are read later.
    TFlashWizardModel m;
    TFlashSprinkleDialogValues v;
    v.ItemCaption = QStringLiteral("相册中的相片 1");
    AddFlashSprinkle(m, v);
    QString error;
    ASSERT_TRUE(SaveFlashSettings(m, file, error)) << error;
    const IniFile ini(file);
    EXPECT_EQ(ini.ReadString(FlashSettingsSection, "Sprinkle2Filename", ""), QStringLiteral("相册中的相片 9"));
    EXPECT_EQ(ini.ReadString(FlashSettingsSection, "FlashTip", ""), "kept");
    EXPECT_EQ(ini.ReadString(FlashSettingsSection, "SprinkleCount", ""), "1");
    TFlashWizardModel back;
    // Loading shows the FlashTip text in a message, which this object takes in place of a real
    // message box.
    ScriptedMessages messages;
    ASSERT_TRUE(LoadFlashSettings(back, file));
    EXPECT_EQ(back.FlashSprinkleCount, 1) << "only the stored count is read";

    // A read-only file is not written, and the caller hears of it.
    const QByteArray before = ReadTestFile(file);
    ASSERT_TRUE(QFile::setPermissions(file, QFileDevice::ReadOwner));
    // The changed value would alter the file if anything were written, so equal bytes below show
    // that the failed save left it whole.
    m.SpinEdit1 = 111;
    EXPECT_FALSE(SaveFlashSettings(m, file, error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(ReadTestFile(file), before);
    // Makes the file writable again, so that it can be replaced later.
    QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

TEST(FlashSettingsFile, HiddenPlaybackOptionsAndLists)
{
    const QString dir = MakeTestDir("settings");
    SetAlbumPhotos(0);
    // The file switches on options that do not go together: after loading, CheckBox14 and
    // CheckBox13 stay on, CheckBox6 and RadioButton2 are off and RadioButton1 is on. Of the music,
    // a.wav is left out for its extension, and b.MP3 passes because case does not count.
    // Photo2Time has no row to go to, and the missing Photo1Time leaves row 1 at 5 seconds.
    const QString file = SettingsFile(
        dir, {"CheckBox6=1", "CheckBox14=1", "RadioButton2=1", "CheckBox13=1", "MusicCount=3", "Music0File=a.wav",
              "Music1File=b.MP3", "Music1Path=<%apppath%>", "Music2File=c.mp3", "PhotoCount=3", "Photo0Time=8 秒",
              "Photo2Time=9 秒", "FlashTip=one<BR>two"});
    TFlashWizardModel m = ModelWithRows(2);
    ScriptedMessages messages;
    ASSERT_TRUE(LoadFlashSettings(m, file));
    EXPECT_EQ(m.OtherControls.value("CheckBox14"), "1");
    EXPECT_EQ(m.OtherControls.value("CheckBox6"), "0");
    EXPECT_EQ(m.OtherControls.value("RadioButton1"), "1");
    EXPECT_EQ(m.OtherControls.value("RadioButton2"), "0");
    EXPECT_EQ(m.OtherControls.value("CheckBox13"), "1");
    ASSERT_EQ(m.Lv2.size(), 2u);
    EXPECT_EQ(m.Lv2[0].Caption, "b.MP3");
    EXPECT_EQ(m.Lv2[0].SubItem(0), ProgramFolder());
    EXPECT_EQ(m.LV1.size(), 2u) << "the rows stay as many as the photos";
    EXPECT_EQ(m.LV1[0].SubItem(0), QStringLiteral("8 秒"));
    EXPECT_EQ(m.LV1[1].SubItem(0), QStringLiteral("5 秒"));
    ASSERT_EQ(messages.Shown.size(), 1);
    EXPECT_EQ(messages.Shown[0].Text, "one\r\ntwo");
    EXPECT_EQ(messages.Shown[0].Icon, MsgIcon::Information);

    // A smaller count leaves the later rows as they were.
    const QString fewer = SettingsFile(dir, {"PhotoCount=1", "Photo0Time=3 秒", "Photo1Time=4 秒"});
    // A fresh model is needed, since the first load has already changed row 0 to 8 seconds.
    m = ModelWithRows(2);
    ASSERT_TRUE(LoadFlashSettings(m, fewer));
    EXPECT_EQ(m.LV1[0].SubItem(0), QStringLiteral("3 秒"));
    EXPECT_EQ(m.LV1[1].SubItem(0), QStringLiteral("5 秒"));
}

TEST(FlashSettingsFile, LoopEmbellishmentsFollowEveryPhoto)
{
    const QString dir = MakeTestDir("settings");
    // One file for each expected copy; the two bytes written here are the Size of 2 checked below.
    for (int i = 1; i <= 4; ++i)
        ASSERT_TRUE(WriteTestFile(dir + QStringLiteral("/p%1.bmp").arg(i), "BM"));
    SetAlbumPhotos(4);
    // A loop entry is a template that is repeated once per photo. Its times 0 and 1 stand for the
    // photo's appearing and disappearing, and [LOOPID] becomes the photo's number from 1. The
    // third copy, j = 2, therefore runs from 6 to 7 and shows p3.bmp.
    const QString file = SettingsFile(dir, {"Loop1=1", "SprinkleLoop1ShowTime=0", "SprinkleLoop1HideTime=1",
                                            "SprinkleLoop1Filename=" + dir + "/p[LOOPID].bmp", "SprinkleLoop1Alpha=40"});
    TFlashWizardModel m;
    ASSERT_TRUE(LoadFlashSettings(m, file));
    ASSERT_EQ(m.FlashSprinkleCount, 4);
    for (int j = 0; j < 4; ++j) {
        EXPECT_EQ(m.FlashSprinkles[j].ShowTime, 2 + 2 * j);
        EXPECT_EQ(m.FlashSprinkles[j].HideTime, 3 + 2 * j);
        EXPECT_EQ(m.FlashSprinkles[j].Alpha, 40);
        EXPECT_EQ(m.FlashSprinkles[j].Size, 2);
        EXPECT_EQ(m.ListView3[j].Caption, dir + QStringLiteral("/p%1.bmp").arg(j + 1));
    }
    // The file gives no texts for the times, so loading makes them from the numbers: 2 and 3
    // become photo 1 appears and photo 1 disappears.
    EXPECT_EQ(m.ListView3[0].SubItems, (QStringList{QStringLiteral("第 1 幅相片出现时"), QStringLiteral("第 1 幅相片消失时")}));
    EXPECT_EQ(m.ListView3[3].SubItem(1), QStringLiteral("第 4 幅相片消失时"));
}

TEST(FlashSettingsFile, RepeatedPhotoPattern)
{
    const QString dir = MakeTestDir("settings");
    SetAlbumPhotos(6);
    // Entries 0 and 1 form the pattern to repeat, and entry 2 lies outside it and is not copied.
    // All three are read first, and the copies are added behind them.
    const QString file = SettingsFile(
        dir, {"Loop=1", "LoopStart=0", "LoopEnd=1", "SprinkleCount=3", QStringLiteral("Sprinkle0Filename=相册中的相片 1"),
              "Sprinkle0ShowTime=2", "Sprinkle0HideTime=3", QStringLiteral("Sprinkle1Filename=相册中的相片 2"),
              "Sprinkle1ShowTime=4", "Sprinkle1HideTime=5", QStringLiteral("Sprinkle2Filename=相册中的相片 3"),
              "Sprinkle2ShowTime=0", "Sprinkle2HideTime=1"});
    TFlashWizardModel m;
    ASSERT_TRUE(LoadFlashSettings(m, file));
    ASSERT_EQ(m.FlashSprinkleCount, 7);
    struct Copy {
        int show, hide;
        const char* caption;
    };
    // Each round moves the pattern on by two photos, which adds 4 to the times. Entry 0 with photo
    // 1 at 2 and 3 becomes photo 3 at 6 and 7, then photo 5 at 10 and 11. The copies end at photo
    // 6, the last in the album, which makes 3 + 4 = 7 entries.
    const Copy copies[] = {{6, 7, "相册中的相片 3"}, {8, 9, "相册中的相片 4"}, {10, 11, "相册中的相片 5"},
                           {12, 13, "相册中的相片 6"}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(m.FlashSprinkles[3 + i].ShowTime, copies[i].show) << i;
        EXPECT_EQ(m.FlashSprinkles[3 + i].HideTime, copies[i].hide) << i;
        EXPECT_EQ(m.ListView3[3 + i].Caption, QString::fromUtf8(copies[i].caption)) << i;
    }
    EXPECT_EQ(m.ListView3[3].SubItem(0), QStringLiteral("第 3 幅相片出现时"));

    // Nothing to copy: the repetition ends at once.
    const QString none = SettingsFile(dir, {"Loop=1", "SprinkleCount=1", QStringLiteral("Sprinkle0Filename=相册中的相片 1"),
                                            "Sprinkle0ShowTime=0", "Sprinkle0HideTime=1"});
    // The same model is loaded again, so a count of 1 also shows that the seven earlier entries
    // are replaced and not added to.
    ASSERT_TRUE(LoadFlashSettings(m, none));
    EXPECT_EQ(m.FlashSprinkleCount, 1);
}

TEST(FlashSettingsFile, RowsWithoutAFileAreRemoved)
{
    const QString dir = MakeTestDir("settings");
    ASSERT_TRUE(WriteTestFile(dir + "/here.gif", "GIF"));
    ASSERT_TRUE(WriteTestFile(dir + "/beside.gif", "GIF89"));
    SetAlbumPhotos(5);
    // Seven entries go in and four stay, in their old order. The two full paths without a file and
    // the <mustdelete> entry go. The album photo stays without a file of its own, and the bare
    // name beside.gif is completed with the folder of the settings file. The long bare name stays
    // as written, although no such file is made here.
    const QString file = SettingsFile(
        dir, {"SprinkleCount=7", "Sprinkle0Filename=" + dir + "/gone.gif", QStringLiteral("Sprinkle1Filename=相册中的相片 3"),
              "Sprinkle2Filename=<mustdelete>", "Sprinkle3Filename=" + dir + "/here.gif",
              QStringLiteral("Sprinkle4Filename=一个很长的名字.gif"), "Sprinkle5Filename=beside.gif",
              "Sprinkle6Filename=C:\\x\\y.gif"});
    TFlashWizardModel m;
    ASSERT_TRUE(LoadFlashSettings(m, file));
    QStringList captions;
    for (const TFlashListRow& r : m.ListView3)
        captions.append(r.Caption);
    EXPECT_EQ(captions, (QStringList{QStringLiteral("相册中的相片 3"), dir + "/here.gif", QStringLiteral("一个很长的名字.gif"),
                                     dir + "/beside.gif"}));
    // The count, the records and the list rows must shrink together, because an index into one is
    // used for the others.
    EXPECT_EQ(m.FlashSprinkleCount, 4);
    EXPECT_EQ(m.FlashSprinkles.size(), 4u);
    // Size is the length of the file found, here the five bytes of GIF89. Index 3 is the former
    // entry 5, moved up by the removals.
    EXPECT_EQ(m.FlashSprinkles[3].Size, 5) << "found beside the settings file";
}

TEST(FlashSettingsFile, PathMacros)
{
    struct Case {
        QString in, out;
    };
    // Each occurrence of a macro is replaced, and the backslashes in the rest of the path stay.
    // The documents folder needs a slash added before the text that follows, while the program
    // folder is joined as it is.
    const Case cases[] = {
        {"<%apppath%>背景图\\a.gif", ProgramFolder() + QStringLiteral("背景图\\a.gif")},
        {"<%docpath%>x<%docpath%>", IncludeTrailingSlash(DocumentsFolder()) + "x" + IncludeTrailingSlash(DocumentsFolder())},
        {"<%APPPATH%>a", "<%APPPATH%>a"},  // only the lower-case spelling is a macro
        {"/plain/path", "/plain/path"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetRealFilePath(c.in), c.out) << c.in;
    // Turning backslashes into slashes is the work of LocalPathText alone; GetRealFilePath leaves
    // them.
    EXPECT_EQ(LocalPathText(QStringLiteral("a\\b/c")), QStringLiteral("a/b/c"));
}

TEST(FlashSettingsFile, AutomaticTextsAndMaskedPicturesAreMadeAsTheyAreRead)
{
    const QString dir = MakeTestDir("settingspictures");
    // Real photos are appended here, not just a count, because the automatic text <title1> refers
    // to a photo of the album. With two photos, <title5> has nothing to refer to.
    NewAlbumModel();
    for (int i = 0; i < 2; ++i) {
        TPhotoHeader1 p;
        p.Photo = JpegBytes(SolidBitmap(40, 30, RgbColor(0, 0, 200)));
        p.Width = 40;
        p.Height = 30;
        p.Name.Set(QStringLiteral("海边"));
        ASSERT_GE(AppendPhoto(std::move(p)), 0);
    }
    // Masks are named in the settings without folder or extension, and are looked up in this
    // folder under the program's own.
    const QString maskFolder = ProgramFolder() + QStringLiteral("蒙板/");
    ASSERT_TRUE(QDir().mkpath(maskFolder));
    ASSERT_TRUE(WriteTestFile(maskFolder + "fwtestmask.bmp",
                              WriteBmpStream(Bitmap::Filled(8, 8, PixelFormat::pf8bit, 128))));
    ASSERT_TRUE(WriteJpegFile(dir + "/p.jpg", SolidBitmap(60, 40, RgbColor(0, 200, 0))));
    const QString file = SettingsFile(
        dir, {"SprinkleCount=5", QStringLiteral("Sprinkle0Filename=autotext:<title1>$color:255%"),
              QStringLiteral("Sprinkle1Filename=autotext:<title5>$"),
              "Sprinkle2Filename=" + dir + "/p.jpg|addmask:fwtestmask",
              "Sprinkle3Filename=" + dir + "/p.jpg|addmask:nosuchmask",
              "Sprinkle4Filename=" + dir + "/animated.gif|addmask:fwtestmask"});
    // An animated GIF keeps its own file, its frames and no mask.
    ASSERT_TRUE(WriteTestGif(dir + "/animated.gif", 2, 40, 30));
    // The file was written before animated.gif existed, which is fine because the pictures are
    // looked for only when the settings are loaded.
    TFlashWizardModel m;
    ASSERT_TRUE(LoadFlashSettings(m, file));
    ASSERT_EQ(m.FlashSprinkleCount, 4) << "the text of a photo the album lacks is dropped";
    // With entry 1 dropped, the later entries move up by one: the masked picture is row 1, the one
    // with an unknown mask row 2 and the GIF row 3.
    ASSERT_EQ(m.ListView3[3].Caption, dir + "/animated.gif");
    TqzGifFrames frames;
    ASSERT_TRUE(frames.LoadFromFile(m.ListView3[3].Caption)) << frames.ErrorText.toStdString();
    ASSERT_EQ(frames.FrameCount, 2);
    Bitmap second;
    ASSERT_TRUE(frames.CopyFrame(1, second));
    const TColor blue = FrameColor(1);
    // A TColor keeps red in its lowest byte, then green, then blue. The pixel taken is the middle
    // of the 40 × 30 frame.
    EXPECT_EQ(second.Image().pixelColor(20, 15), QColor(blue & 0xFF, (blue >> 8) & 0xFF, (blue >> 16) & 0xFF));
    const QString text = m.ListView3[0].Caption;
    Bitmap picture;
    ASSERT_TRUE(LoadBmpFile(text, picture)) << text;
    EXPECT_EQ(picture.Format(), PixelFormat::pf32bit);
    // A picture made during loading must be entered in the list of temporary files.
    EXPECT_TRUE(TempFileList().contains(text));
    const QString masked = m.ListView3[1].Caption;
    ASSERT_TRUE(LoadBmpFile(masked, picture)) << masked;
    EXPECT_EQ(picture.Width(), 60);
    // Reads the alpha byte in the middle of the 60 × 40 picture: 30 pixels of four bytes, then
    // byte 3. The mask is only 8 × 8 and grey 128 throughout, so it has to be stretched over the
    // picture and become its opacity; the margin of 2 allows for rounding.
    EXPECT_NEAR(picture.ScanLine(20)[30 * 4 + 3], 128, 2);
    // The record must describe the bitmap that was made, not the JPEG it came from.
    EXPECT_EQ(m.FlashSprinkles[1].Ext.Get(), QStringLiteral(".bmp"));
    EXPECT_EQ(m.FlashSprinkles[1].Size, QFileInfo(masked).size());
    // With an unknown mask the entry stays, but the addmask part is cut off and the original
    // picture is used.
    EXPECT_EQ(m.ListView3[2].Caption, dir + "/p.jpg");
    // The mask lies in the program's own folder and the made pictures outside the list of test
    // files, so they are removed one by one.
    for (const QString& f : {text, masked, maskFolder + "fwtestmask.bmp"})
        QFile::remove(f);
}
