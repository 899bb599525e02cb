/*
 * Checks how the wizard's list of sprinkles turns dialog values into stored records and back. Each
 * test fills a model through AddFlashSprinkle, then reads two parallel places: the records in
 * FlashSprinkles and the visible rows in ListView3, which have to stay in step by index. Edits
 * make a round trip through FlashSprinkleDialogValues and ChangeFlashSprinkle, and removal is also
 * checked against the list of temporary files.
 */
#include "flash/FlashWizardModel.h"

#include "tests/TestSupport.h"
#include "album/Settings.h"
#include "platform/Folders.h"

#include "tests/flash/FlashTestPictures.h"

#include <gtest/gtest.h>

namespace {

// Only the caption and the two time texts are set; the other fields keep their defaults, so a test
// states just the values it is about.
TFlashSprinkleDialogValues ValuesFor(const QString& caption)
{
    TFlashSprinkleDialogValues v;
    v.ItemCaption = caption;
    v.ShowTimeText = QStringLiteral("相册开始播放时");
    v.HideTimeText = QStringLiteral("自定义时间");
    return v;
}

}  // namespace

TEST(FlashSprinkleList, ItemsResolveToTheirMediaFields)
{
    const QString dir = MakeTestDir("sprinkle");
    // The files hold 123 filler bytes and no picture, so the expected fields can come only from
    // the name and the file length.
    for (const char* f : {"a.jpeg", "sprite_64x64_100.bmp", "anim.bmpex", "b.GIF"})
        ASSERT_TRUE(WriteTestFile(dir + "/" + f, QByteArray(123, 'x')));
    struct Case {
        QString caption;
        const char* ext;
        int size, imgType, w, h, tm, photoId;
    };
    // Extensions come out in lower case and shortened: .jpeg becomes .jpg and .bmpex becomes
    // .bmpe. The name sprite_64x64_100.bmp yields width 64, height 64 and time 100. A file that
    // does not exist still gets its extension and type, with size 0. The caption of album photo 3
    // becomes the zero-based PhotoID 2.
    const Case cases[] = {
        {dir + "/a.jpeg", ".jpg", 123, 1, 0, 0, 0, 0},
        {dir + "/sprite_64x64_100.bmp", ".bmp", 123, 0, 64, 64, 100, 0},
        {dir + "/anim.bmpex", ".bmpe", 123, 3, 0, 0, 0, 0},
        {dir + "/b.GIF", ".gif", 123, 2, 0, 0, 0, 0},
        {dir + "/gone.jpg", ".jpg", 0, 1, 0, 0, 0, 0},
        {QStringLiteral("相册中的相片 3"), ".PHO", 0, 0, 0, 0, 0, 2},
    };
    for (const Case& c : cases) {
        // A fresh model for each case, so index 0 is the record just added.
        TFlashWizardModel model;
        AddFlashSprinkle(model, ValuesFor(c.caption));
        ASSERT_EQ(model.FlashSprinkleCount, 1);
        const TFlashSprinkleRcd& r = model.FlashSprinkles[0];
        EXPECT_EQ(r.Ext.Get(), QString::fromLatin1(c.ext)) << c.caption;
        EXPECT_EQ(r.Size, c.size) << c.caption;
        EXPECT_EQ(r.ImgType, c.imgType) << c.caption;
        EXPECT_EQ(r.ImgW, c.w) << c.caption;
        EXPECT_EQ(r.ImgH, c.h) << c.caption;
        EXPECT_EQ(r.ImgTM, c.tm) << c.caption;
        EXPECT_EQ(r.PhotoID, c.photoId) << c.caption;
        EXPECT_EQ(model.ListView3[0].Caption, c.caption);
        // This column shows the HideTimeText that ValuesFor supplied.
        EXPECT_EQ(model.ListView3[0].SubItem(1), QStringLiteral("自定义时间"));
    }
    // A name in the program's embellishment folder is looked up there.
    EXPECT_EQ(FlashSprinkleFile(QStringLiteral("花/a.gif")), ProgramFolder() + QStringLiteral("点缀/花/a.gif"));
    // A full path comes back unchanged, and an album photo has no file of its own, so its result
    // is empty.
    EXPECT_EQ(FlashSprinkleFile(QStringLiteral("C:\\x.gif")), QStringLiteral("C:\\x.gif"));
    EXPECT_TRUE(FlashSprinkleFile(QStringLiteral("相册中的相片 3")).isEmpty());
}

TEST(FlashSprinkleList, CustomPositionsPackIntoOneNumber)
{
    struct Case {
        double x, y;
        std::int32_t packed;
    };
    // Each coordinate is scaled by 1000, x in the upper 16 bits and y added below. A negative y
    // borrows from x: 100 * 65536 - 200 has 99 in its upper half and 65336 in its lower, so
    // unpacking must read the lower half as signed and give the borrow back to reach 0.1 and -0.2.
    for (const Case& c : {Case{0.25, 0.5, 250 * 65536 + 500}, {0, 0, 0}, {1, 1, 1000 * 65536 + 1000},
                          {0.1, -0.2, 100 * 65536 - 200}, {-0.3, 0.4, -300 * 65536 + 400}}) {
        EXPECT_EQ(PackFlashCustomPos(c.x, c.y), c.packed) << c.x << "," << c.y;
        // Starting values that no case expects, so an output left unwritten shows up.
        double x = 9, y = 9;
        UnpackFlashCustomPos(c.packed, x, y);
        EXPECT_DOUBLE_EQ(x, c.x);
        EXPECT_DOUBLE_EQ(y, c.y);
    }
}

TEST(FlashSprinkleList, EditingKeepsWhatTheDialogCannotShow)
{
    const QString dir = MakeTestDir("sprinkle");
    ASSERT_TRUE(WriteTestFile(dir + "/a.gif", "x"));
    TFlashWizardModel model;
    TFlashSprinkleDialogValues add = ValuesFor(dir + "/a.gif");
    // With PosX 9 the position is a custom one, and PosY carries the packed pair, here 250 * 65536
    // + 500.
    add.PosX = 9;
    add.CustomPosX = 0.25;
    add.CustomPosY = 0.5;
    add.ShowEffSeconds = 2.25;
    add.Blend = 1;
    add.ShowExtra = 1;
    add.nCommand = 11;
    add.Address = QStringLiteral("7");
    AddFlashSprinkle(model, add);
    // A reference into the model, so the later checks see what ChangeFlashSprinkle stored, and the
    // assignments below alter the stored record itself.
    TFlashSprinkleRcd& r = model.FlashSprinkles[0];
    EXPECT_EQ(r.PosY, 250 * 65536 + 500);
    EXPECT_EQ(r.ShowEffTM, 2250);
    EXPECT_EQ(r.SrcMode, 770);
    EXPECT_EQ(r.DstMode, 1);
    EXPECT_EQ(r.ShowWithAlpha, 1);
    EXPECT_EQ(r.UrlV, 7);

    // Flags and a blend pair only a settings file or the other wizard can set.
    r.ShowWithXRc = 1;
    r.HideWithZRc = 1;
    r.SrcMode = 772;
    r.DstMode = 774;
    TFlashSprinkleDialogValues edit = FlashSprinkleDialogValues(r, model.ListView3[0]);
    // The pair 772/774 matches no entry of the blend list, so the dialog gets entry 0. Writing
    // that 0 back as a choice would destroy the pair, which is why an unchanged entry has to leave
    // it alone.
    EXPECT_EQ(edit.Blend, 0);
    EXPECT_EQ(edit.ShowExtra, 1);
    EXPECT_EQ(edit.HideExtra, 1);
    EXPECT_DOUBLE_EQ(edit.CustomPosX, 0.25);
    EXPECT_EQ(edit.Address, QStringLiteral("7"));
    ASSERT_TRUE(ChangeFlashSprinkle(model, 0, edit));
    EXPECT_EQ(r.ShowWithXRc, 1) << "an untouched list keeps its flags";
    EXPECT_EQ(r.HideWithZRc, 1);
    EXPECT_EQ(r.SrcMode, 772) << "an untouched list keeps its pair";
    EXPECT_EQ(r.DstMode, 774);

    // Choosing in the lists applies what they say.
    edit.Blend = 2;
    edit.ShowExtra = 0;
    edit.HideExtra = 1;
    // HideExtra is already 1, the value that was loaded. Setting the remembered value to 0 makes
    // the 1 count as a new choice, so HideWithAlpha is set and HideWithZRc cleared.
    edit.LoadedHideExtra = 0;
    ASSERT_TRUE(ChangeFlashSprinkle(model, 0, edit));
    EXPECT_EQ(r.SrcMode, 768);
    EXPECT_EQ(r.DstMode, 769);
    EXPECT_EQ(r.ShowWithAlpha | r.ShowWithXRc, 0);
    EXPECT_EQ(r.HideWithAlpha, 1);
    EXPECT_EQ(r.HideWithZRc, 0);

    // No entry chosen: the pair stays.
    edit = FlashSprinkleDialogValues(r, model.ListView3[0]);
    edit.Blend = -1;
    ASSERT_TRUE(ChangeFlashSprinkle(model, 0, edit));
    EXPECT_EQ(r.SrcMode, 768);
    // The model holds one record, so index 1 is out of range and the change is refused.
    EXPECT_FALSE(ChangeFlashSprinkle(model, 1, edit));
}

TEST(FlashSprinkleList, RemovingKeepsTheOthersInOrder)
{
    TFlashWizardModel model;
    for (int i = 0; i < 3; ++i) {
        TFlashSprinkleDialogValues v = ValuesFor(QStringLiteral("/x/%1.gif").arg(i));
        // Alpha marks each record (10, 11, 12), so the checks can tell whether records moved
        // together with their captions.
        v.Alpha = 10 + i;
        AddFlashSprinkle(model, v);
    }
    // An index equal to the count is the first invalid one.
    EXPECT_FALSE(RemoveFlashSprinkle(model, 3));
    ASSERT_TRUE(RemoveFlashSprinkle(model, 1));
    ASSERT_EQ(model.FlashSprinkleCount, 2);
    EXPECT_EQ(model.ListView3[0].Caption, QStringLiteral("/x/0.gif"));
    EXPECT_EQ(model.ListView3[1].Caption, QStringLiteral("/x/2.gif"));
    EXPECT_EQ(model.FlashSprinkles[0].Alpha, 10);
    EXPECT_EQ(model.FlashSprinkles[1].Alpha, 12);

    // A text picture of ours in the temporary folder is deleted at exit; other files are not.
    QString temp;
    ASSERT_TRUE(GetTempFolder(temp));
    AddFlashSprinkle(model, ValuesFor(temp + QStringLiteral("~Text5.bmp")));
    AddFlashSprinkle(model, ValuesFor(temp + QStringLiteral("mine.bmp")));
    // The two new entries sit at 2 and 3. Taking the higher one first keeps index 2 pointing at
    // the ~Text5.bmp entry.
    ASSERT_TRUE(RemoveFlashSprinkle(model, 3));
    ASSERT_TRUE(RemoveFlashSprinkle(model, 2));
    EXPECT_TRUE(TempFileList().contains(temp + QStringLiteral("~Text5.bmp")));
    EXPECT_FALSE(TempFileList().contains(temp + QStringLiteral("mine.bmp")));
}
