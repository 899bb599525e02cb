/*
 * Checks how text entries and masked picture entries become temporary bitmap files, and how the
 * embellishment dialog guesses, lists and keeps its settings. The picture tests fill the open
 * album or a test folder first, then pass an entry string through the code and load the resulting
 * file to look at its size and pixels. Entries that give no new picture are recognised by the
 * returned name alone. The album is shared state, so tests that read it begin by making a new one.
 * The dialog tests need no album of their own and work on file names, a folder and a form built on
 * the spot.
 */
#include "flash/FlashPictures.h"

#include "album/AlbumModel.h"
#include "album/Settings.h"
#include "flashwizard/TForm44.h"
#include "platform/BmpStream.h"
#include "platform/DelphiMath.h"
#include "platform/Folders.h"
#include "tests/TestSupport.h"
#include "tests/flash/FlashTestPictures.h"

#include <QCheckBox>
#include <QDateTime>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QListWidget>

#include <gtest/gtest.h>

namespace {

// Replaces the open album with two green 40 x 30 photos named 名1 and 名2. A failed assertion leaves
// only this helper, and the calling test goes on.
void AlbumOfTwo()
{
    NewAlbumModel();
    for (int i = 0; i < 2; ++i) {
        TPhotoHeader1 p;
        p.Photo = JpegBytes(SolidBitmap(40, 30, RgbColor(20, 200, 20)));
        p.Width = 40;
        p.Height = 30;
        p.Name.Set(QStringLiteral("名%1").arg(i + 1));
        ASSERT_GE(AppendPhoto(std::move(p)), 0);
    }
}

// Counts the pixels whose alpha is above half and whose colour is near c.
int InkOf(const Bitmap& b, TColor c)
{
    int n = 0;
    for (int y = 0; y < b.Height(); ++y)
        for (int x = 0; x < b.Width(); ++x) {
            // Pixels are four bytes in the order blue, green, red, alpha, so the bitmap must be 32
            // bit. For pure red, a red byte of 196 or more still counts, which lets softened
            // letter edges in.
            const std::uint8_t* p = b.ScanLine(y) + x * 4;
            if (p[3] > 128 && std::abs(p[2] - ColorRed(c)) < 60 && std::abs(p[1] - ColorGreen(c)) < 60 &&
                std::abs(p[0] - ColorBlue(c)) < 60)
                ++n;
        }
    return n;
}

TEST(FlashPictures, AutomaticTextsFillPlaceholdersOrAreDropped)
{
    AlbumOfTwo();
    TAutoTextContext context;
    context.AlbumTitle = QStringLiteral("我的相册");
    context.ProgramFolder = ProgramFolder();
    context.DocWidth = 400;
    context.DocHeight = 200;
    struct Case {
        const char* entry;
        bool made;
        TColor ink;
    };
    // Colours are written as decimal numbers with red in the lowest byte: 255 is red, 16711680 is
    // blue. The last two entries name photos 3 and 9 of an album of two, so nothing is left to
    // draw.
    const Case cases[] = {
        {"autotext:<TITLE1> <albumtitle>$size:20#color:255%fontbold", true, RgbColor(255, 0, 0)},
        {"autotext:<memo2><br>second$color:16711680%", true, RgbColor(0, 0, 255)},
        {"autotext:<title3>$", false, 0},
        {"autotext:<pstime9>$size:12#", false, 0},
    };
    for (const Case& c : cases) {
        const QString file = CreateAutoText(QString::fromUtf8(c.entry), context);
        // An entry without a picture answers with the marker MustDeleteName, which is no file to
        // load or remove.
        if (!c.made) {
            EXPECT_EQ(file, MustDeleteName) << c.entry;
            continue;
        }
        ASSERT_NE(file, MustDeleteName) << c.entry;
        Bitmap picture;
        ASSERT_TRUE(LoadBmpFile(file, picture)) << c.entry;
        EXPECT_EQ(picture.Format(), PixelFormat::pf32bit);
        EXPECT_LT(picture.Width(), 400) << "cropped to the text";
        EXPECT_GT(InkOf(picture, c.ink), 20) << c.entry;
        // The new file must be on the list of temporary files; the test then removes it itself.
        EXPECT_TRUE(TempFileList().contains(file));
        QFile::remove(file);
    }
}

TEST(FlashPictures, AutomaticTextsUseTheFlashWordsTrimmedValuesAndTimeForm)
{
    NewAlbumModel();
    TPhotoHeader1 p;
    // The blanks around the name and the photographer made of blanks alone are there for the
    // trimming: the first must lose them, the second must count as not given.
    p.Name.Set(QStringLiteral("  名字  "));
    p.Photographer.Set(QStringLiteral("   "));
    p.ShootTime = DateTimeFromQt(QDateTime(QDate(2008, 5, 7), QTime(9, 3, 5)));
    ASSERT_GE(AppendPhoto(std::move(p)), 0);
    const TGeneratedPictureContext context = OpenAlbumPictureContext(ProgramFolder(), 400, 200);
    struct Case {
        const char* entry;
        const char* text;
    };
    // The brackets make leftover blanks visible. A blank photographer and an unset note turn into
    // fixed words, and the time pads hours, minutes and seconds to two digits but not month and
    // day.
    const Case cases[] = {
        {"autotext:[<title1>]", "[名字]"},
        {"autotext:<psz1>|<memo1>", "未知|没有注释信息"},
        {"autotext:<PSTIME1>", "2008年5月7日 09:03:05"},
    };
    for (const Case& c : cases) {
        QString text;
        ASSERT_TRUE(ExpandAutoText(QString::fromUtf8(c.entry), FlashPictureRules(), context, text)) << c.entry;
        EXPECT_EQ(text, QString::fromUtf8(c.text)) << c.entry;
    }
    QString style;
    // The entry gives a style but neither font nor size, so the record must fall back on 宋体 and
    // -20. The bare style name comes back as a full path below the program folder.
    const TTextLayerRcd info =
        AutoTextRecord(QStringLiteral("autotext:x$style:金色|"), QStringLiteral("x"), FlashPictureRules(), context, style);
    EXPECT_EQ(info.FontName.Get(), QStringLiteral("宋体"));
    EXPECT_EQ(info.Size, -20);
    EXPECT_EQ(style, ProgramFolder() + QStringLiteral("文字特效/金色.style"));
}

TEST(FlashPictures, MaskedPicturesTakeTheirAlphaFromTheMask)
{
    AlbumOfTwo();
    // The closing slash matters, because paths are made by plain joining.
    const QString app = MakeTestDir(QStringLiteral("maskapp")) + "/";
    ASSERT_TRUE(QDir().mkpath(app + "蒙板"));
    // Left half opaque, right half transparent.
    Bitmap mask = Bitmap::Filled(20, 10, PixelFormat::pf8bit, 0);
    // The mask has one byte a pixel and is 20 wide, so setting the first 10 bytes of each row
    // covers its left half.
    for (int y = 0; y < 10; ++y)
        std::memset(mask.ScanLine(y), 255, 10);
    ASSERT_TRUE(WriteTestFile(app + "蒙板/half.bmp", WriteBmpStream(mask)));
    const QString picture = app + "p.jpg";
    ASSERT_TRUE(WriteJpegFile(picture, SolidBitmap(200, 100, RgbColor(250, 250, 250))));
    const QString big = app + "big.bmp";
    ASSERT_TRUE(WriteTestFile(big, WriteBmpStream(SolidBitmap(2048, 512, RgbColor(0, 0, 250)))));

    struct Case {
        QString entry;
        float zoom;
        int width, height;  // 0: left as the file text
        QString unchanged;
    };
    // Zoom 0.5 turns 200 x 100 into 100 x 50, and 2048 x 512 comes down to 1024 x 256 with its
    // proportions kept. The album entry takes photo 2 at its own 40 x 30. With an unknown mask,
    // with q.png, which is not written here, or with no mask asked for, the plain file name comes
    // back.
    const Case cases[] = {
        {picture + "|addmask:half", 1.0f, 200, 100, {}},
        {picture + "|addmask:half", 0.5f, 100, 50, {}},
        {big + "|addmask:half", 1.0f, 1024, 256, {}},
        {QStringLiteral("相册中的相片 2|addmask:half"), 1.0f, 40, 30, {}},
        {picture + "|addmask:none", 1.0f, 0, 0, picture},
        {app + "q.png|addmask:half", 1.0f, 0, 0, app + "q.png"},
        {picture, 1.0f, 0, 0, picture},
    };
    for (const Case& c : cases) {
        // The record goes both ways: CreateMaskBmp reads the zoom from it and writes back the new
        // file's extension, size and zoom.
        TFlashSprinkleRcd rcd{};
        rcd.ZoomX = rcd.ZoomY = c.zoom;
        const QString file = CreateMaskBmp(c.entry, rcd, app);
        if (c.width == 0) {
            EXPECT_EQ(file, c.unchanged) << c.entry;
            continue;
        }
        Bitmap out;
        ASSERT_TRUE(LoadBmpFile(file, out)) << c.entry;
        EXPECT_EQ(out.Width(), c.width) << c.entry;
        EXPECT_EQ(out.Height(), c.height) << c.entry;
        EXPECT_EQ(out.Format(), PixelFormat::pf32bit);
        // Alpha is the fourth byte of a pixel. The middle row is read at its first pixel and its
        // last but one; at width 200 that is byte 198 * 4 + 3 = 795.
        EXPECT_GT(out.ScanLine(out.Height() / 2)[3], 200) << "left half shows";
        EXPECT_LT(out.ScanLine(out.Height() / 2)[(out.Width() - 2) * 4 + 3], 50) << "right half is cut away";
        EXPECT_EQ(rcd.Ext.Get(), QStringLiteral(".bmp"));
        EXPECT_EQ(rcd.Size, QFileInfo(file).size());
        // The scaling is already in the bitmap's pixels, so the zoom must return to 1 or it would
        // be applied twice.
        EXPECT_FLOAT_EQ(rcd.ZoomX, 1.0f);
        QFile::remove(file);
    }
}

TEST(TForm44, FileNamesSuggestBlendStretchAndClickAction)
{
    struct Case {
        const char* path;
        int blend;
        bool stretch;
        int action;
    };
    // The number after m, in either case and at the start or end of the name, gives the blend plus
    // one: m3 is 2, m7 is 6. Frame pictures stretch, even when only the folder says Frame. A play
    // control's number plus 17 is its action, so 5 gives 22 and 10 gives 27.
    const Case cases[] = {
        {"/a/star.gif", 0, false, 0},          {"/a/glow_m3.bmp", 2, false, 0},
        {"/a/M2light.jpg", 1, false, 0},       {"/a/x_m7.bmp", 6, false, 0},
        {"/a/相框01.bmp", 0, true, 0},           {"/a/Frame/blue.jpg", 0, true, 0},
        {"/a/播放控制5.bmp", 0, false, 22},      {"/a/PlayControl10.bmp", 0, false, 27},
    };
    for (const Case& c : cases) {
        const TSprinkleFileDefaults d = SprinkleFileDefaults(QString::fromUtf8(c.path));
        EXPECT_EQ(d.Blend, c.blend) << c.path;
        EXPECT_EQ(d.Stretch, c.stretch) << c.path;
        EXPECT_EQ(d.ClickAction, c.action) << c.path;
    }
}

TEST(TForm44, ListsOnlyPicturesAndOneTriggerPairAPhoto)
{
    const QString dir = MakeTestDir(QStringLiteral("sprinklefolder")) + "/";
    for (const char* name : {"b.gif", "a.bmp", "c.BMPEX", "d.jpeg", "e.png", "f.avi", "g.jpg"})
        ASSERT_TRUE(WriteTestFile(dir + QString::fromLatin1(name), "x"));
    // Names come back in order although b.gif was written first. The capital extension is accepted
    // and kept, while png and avi are left out.
    EXPECT_EQ(SprinkleFolderFiles(dir), (QStringList{"a.bmp", "b.gif", "c.BMPEX", "d.jpeg", "g.jpg"}));

    TForm44 form(nullptr, 3);
    EXPECT_EQ(form.Cb1->count(), 8);
    EXPECT_EQ(form.Cb2->count(), 8);
    EXPECT_EQ(form.Cb2->currentIndex(), 1);
    EXPECT_EQ(form.ListView1->item(0)->text(), QStringLiteral("添加文字点缀..."));
    EXPECT_EQ(form.ListView1->item(form.ListView1->count() - 1)->text(), QStringLiteral("载入其它图片文件..."));
    form.CheckBox1->setChecked(true);
    form.CheckBox10->setChecked(true);
    // setChecked does not send the clicked signal, so the handler is called directly. It must then
    // clear CheckBox1.
    form.CheckBox10Click();
    EXPECT_FALSE(form.CheckBox1->isChecked());
}

TEST(TForm44, ValuesOfAChangedRecordComeBackUnchanged)
{
    TFlashSprinkleDialogValues v;
    v.ItemCaption = QStringLiteral("/x/s.bmp");
    v.PosX = 9;
    v.CustomPosX = 0.25;
    v.CustomPosY = 0.5;
    v.ShowTime = 3;
    v.HideTime = 4;
    v.ShowSeconds = 7;
    v.ShowEff = 2;
    v.ShowEffSeconds = 2.5;
    v.Alpha = 40;
    // -1 has to survive the trip through the form as it is, and not come back as the first choice,
    // 0.
    v.Blend = -1;
    v.LoadedBlend = -1;
    v.ShowExtra = v.LoadedShowExtra = 1;
    v.CurScaleX = 0.5;
    TForm44 form(nullptr, 3);
    form.LoadValues(v);
    // Nothing is edited between loading and reading back, so any difference comes from the form
    // itself. The fractions used, such as 0.25 and 2.5, are exact in binary.
    const TFlashSprinkleDialogValues back = form.Values(v);
    EXPECT_EQ(back.ItemCaption, v.ItemCaption);
    EXPECT_EQ(back.PosX, 9);
    EXPECT_DOUBLE_EQ(back.CustomPosX, 0.25);
    EXPECT_EQ(back.ShowTime, 3);
    EXPECT_EQ(back.HideTime, 4);
    EXPECT_EQ(back.ShowSeconds, 7);
    EXPECT_DOUBLE_EQ(back.ShowEffSeconds, 2.5);
    EXPECT_EQ(back.Alpha, 40);
    EXPECT_EQ(back.Blend, -1);
    EXPECT_EQ(back.LoadedBlend, -1);
    EXPECT_EQ(back.ShowExtra, 1);
    EXPECT_DOUBLE_EQ(back.CurScaleX, 0.5);
}

}  // namespace
