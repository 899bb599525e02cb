// The wizard's small shared routines: the message-pump throttle, text
// replacement, font sizes, bitmap halving, file histories and the picture
// stand-ins.
#include "enhanced/PictureLoader.h"
#include "enhanced/WizardHelpers.h"
#include "wizard/WizardPageHistory.h"

#include "album/Settings.h"
#include "platform/Bitmap.h"
#include "platform/BmpStream.h"
#include "tests/TestSupport.h"
#include "tests/media/MediaTestPictures.h"

#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

TEST(WizardHelpers, HalveBitmapAveragesEachTwoByTwoBlock)
{
    // 5 x 3: the last column and row are dropped.
    Bitmap bitmap(5, 3, PixelFormat::pf24bit);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            for (int c = 0; c < 3; ++c)
                bitmap.ScanLine(y)[3 * x + c] =
                    static_cast<std::uint8_t>(10 * x + 50 * y + c + (x == 1 && y == 1 ? 3 : 0));
    ASSERT_TRUE(HalveBitmap(bitmap));
    ASSERT_EQ(bitmap.Width(), 2);
    ASSERT_EQ(bitmap.Height(), 1);
    // Block (0,0): 0, 10, 50, 63 (+c each) -> 123 >> 2 = 30; block (1,0): 20, 30, 70, 80 -> 200 >> 2 = 50.
    for (int c = 0; c < 3; ++c) {
        EXPECT_EQ(bitmap.ScanLine(0)[c], (123 + 4 * c) >> 2) << c;
        EXPECT_EQ(bitmap.ScanLine(0)[3 + c], (200 + 4 * c) >> 2) << c;
    }

    Bitmap tiny(1, 4, PixelFormat::pf24bit);
    EXPECT_FALSE(HalveBitmap(tiny));
    EXPECT_EQ(tiny.Width(), 1);
    Bitmap alpha(4, 4, PixelFormat::pf32bit);
    EXPECT_FALSE(HalveBitmap(alpha));
    EXPECT_EQ(alpha.Width(), 4);
}

namespace {

// Existing files named by letters, in a fresh folder.
QStringList MakeFiles(const QString& dirName, const QStringList& names)
{
    const QString dir = MakeTestDir(dirName);
    QStringList files;
    for (const QString& n : names) {
        files << dir + "/" + n + ".gif";
        WriteTestFile(files.last(), "GIF89a");
    }
    return files;
}

} // namespace

TEST(WizardHelpers, HistoryPutsTheLatestFirstAndKeepsTen)
{
    const QStringList f = MakeFiles("history", {"A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K"});
    const QString box = "ComboBox22";
    EXPECT_TRUE(LoadFileHistory(box).isEmpty());
    for (const QString& file : {f[2], f[1], f[0]})
        ASSERT_TRUE(AddFileHistory(box, file));
    EXPECT_EQ(LoadFileHistory(box), (QStringList{f[0], f[1], f[2]}));

    struct AddCase {
        QString File;
        bool Changed;
        QStringList After;
    };
    const AddCase cases[] = {
        {f[2], true, {f[2], f[0], f[1]}},           // already there: moves to the front
        {f[3], true, {f[3], f[2], f[0], f[1]}},     // new: the rest move down
        {QString(f[0]).replace(".gif", ".GIF"), false, {f[3], f[2], f[0], f[1]}},  // names no file here
        {"   ", false, {f[3], f[2], f[0], f[1]}},
        {f[0] + ".missing", false, {f[3], f[2], f[0], f[1]}},
    };
    for (const AddCase& c : cases) {
        EXPECT_EQ(AddFileHistory(box, c.File), c.Changed) << c.File.toStdString();
        EXPECT_EQ(LoadFileHistory(box), c.After) << c.File.toStdString();
    }
    EXPECT_EQ(ReadRegInt("History", box + "_Count", -1), 4);

    for (int i = 4; i < 11; ++i)
        ASSERT_TRUE(AddFileHistory(box, f[i]));
    const QStringList ten = LoadFileHistory(box);
    EXPECT_EQ(ten, (QStringList{f[10], f[9], f[8], f[7], f[6], f[5], f[4], f[3], f[2], f[0]}));
    EXPECT_EQ(ReadRegInt("History", box + "_Count", -1), 10);
    // The oldest is gone; adding it again brings it back first and drops the next oldest.
    ASSERT_TRUE(AddFileHistory(box, f[1]));
    EXPECT_EQ(LoadFileHistory(box).first(), f[1]);
    EXPECT_FALSE(LoadFileHistory(box).contains(f[0]));
    EXPECT_EQ(LoadFileHistory(box).size(), 10);
}

TEST(WizardHelpers, HistoryMatchesAnEntryWithoutRegardToCase)
{
    // An entry stored with other letters (by a store written on Windows) is the same file.
    const QStringList f = MakeFiles("historycase", {"a", "b"});
    const QString box = "ComboBox23";
    ASSERT_TRUE(WriteRegInt("History", box + "_Count", 2));
    ASSERT_TRUE(WriteRegString("History", box + "_1", f[1]));
    ASSERT_TRUE(WriteRegString("History", box + "_2", f[0].toUpper()));
    ASSERT_TRUE(AddFileHistory(box, f[0]));
    EXPECT_EQ(LoadFileHistory(box), (QStringList{f[0], f[1]}));

    // A count beyond what we keep, or below 0, reads at most ten entries.
    ASSERT_TRUE(WriteRegInt("History", "ComboBox24_Count", 5000));
    EXPECT_EQ(LoadFileHistory("ComboBox24").size(), 10);
    ASSERT_TRUE(WriteRegInt("History", "ComboBox24_Count", -3));
    EXPECT_TRUE(LoadFileHistory("ComboBox24").isEmpty());
}

TEST(WizardHelpers, PathEditAndHistoryComboMirrorEachOther)
{
    const QStringList f = MakeFiles("mirror", {"one", "two", "three"});
    QLineEdit edit;
    edit.setObjectName("Edit2");
    QComboBox combo;
    combo.setObjectName("ComboBox21");
    for (const QString& file : f)
        ASSERT_TRUE(AddFileHistory("ComboBox21", file));
    edit.setText(f[0]);
    LoadFileEditHistory(&combo);
    int chosen = 0;
    TieFileHistory(&edit, &combo, [&chosen] { ++chosen; });

    EXPECT_TRUE(edit.isReadOnly());
    EXPECT_EQ(combo.currentText(), f[0]);
    EXPECT_EQ(combo.count(), 3);

    // The edit box changes: the combo follows.
    edit.setText(f[1]);
    EXPECT_EQ(combo.currentText(), f[1]);
    EXPECT_EQ(chosen, 0);

    // The user picks entries with the arrow keys: the edit box follows and
    // the page hears of each choice.
    ASSERT_EQ(combo.currentIndex(), 0);
    QTest::keyClick(&combo, Qt::Key_Down);
    QTest::keyClick(&combo, Qt::Key_Down);
    EXPECT_EQ(combo.currentText(), f[0]);
    EXPECT_EQ(edit.text(), f[0]);
    EXPECT_EQ(chosen, 2);
    QTest::keyClick(&combo, Qt::Key_Up);
    QTest::keyClick(&combo, Qt::Key_Up);
    EXPECT_EQ(edit.text(), f[2]);
    EXPECT_EQ(chosen, 4);

    // Typing into the combo changes nothing.
    combo.setFocus();
    QTest::keyClicks(&combo, "typed");
    QTest::keyClick(&combo, Qt::Key_Backspace);
    EXPECT_EQ(combo.currentText(), f[2]);
    EXPECT_EQ(edit.text(), f[2]);

    // Adding the shown file reloads the list with it first and keeps it shown.
    edit.setText(f[0]);
    AddFileEditHistory(&combo);
    EXPECT_EQ(combo.itemText(0), f[0]);
    EXPECT_EQ(combo.count(), 3);
    EXPECT_EQ(combo.currentText(), f[0]);
    EXPECT_EQ(edit.text(), f[0]);
}

TEST(WizardHelpers, PngBecomesARegisteredBmpWithItsAlpha)
{
    const QString dir = MakeTestDir("png");
    QImage image(3, 2, QImage::Format_ARGB32);
    image.fill(qRgba(10, 20, 30, 255));
    image.setPixel(2, 1, qRgba(200, 100, 50, 128));
    ASSERT_TRUE(image.save(dir + "/layer.png"));

    QString bmp;
    ASSERT_TRUE(ConvertPngToBmp(dir + "/layer.png", bmp));
    EXPECT_TRUE(bmp.endsWith(".bmp"));
    EXPECT_TRUE(TempFileList().contains(bmp));
    Bitmap back;
    ASSERT_TRUE(LoadBmpFile(bmp, back));
    ASSERT_EQ(back.Format(), PixelFormat::pf32bit);
    ASSERT_EQ(back.Width(), 3);
    ASSERT_EQ(back.Height(), 2);
    const std::uint8_t* row1 = back.ScanLine(1);
    EXPECT_EQ(row1[8], 50);   // blue
    EXPECT_EQ(row1[9], 100);  // green
    EXPECT_EQ(row1[10], 200); // red
    EXPECT_EQ(row1[11], 128); // alpha
    EXPECT_EQ(back.ScanLine(0)[0], 30);

    // Not a picture: nothing is written and no name is given.
    ASSERT_TRUE(WriteTestFile(dir + "/broken.png", "\x89PNG\r\n\x1a\n broken"));
    QString none = "stale";
    EXPECT_FALSE(ConvertPngToBmp(dir + "/broken.png", none));
    EXPECT_TRUE(none.isEmpty());
    EXPECT_FALSE(ConvertPngToBmp(dir + "/missing.png", none));
}

// Pictures of the kinds the album shows are read; other kinds are taken as
// they come, whatever they hold.
TEST(WizardHelpers, CheckpicfileReadsOnlyPictureKinds)
{
    const QString dir = MakeTestDir("checkpic");
    QImage image(4, 3, QImage::Format_RGB888);
    image.fill(Qt::red);
    ASSERT_TRUE(image.save(dir + "/good.jpg"));
    ASSERT_TRUE(image.save(dir + "/good.JPEG", "JPG"));
    ASSERT_TRUE(image.save(dir + "/good.bmp"));
    ASSERT_TRUE(WriteTestGif(dir + "/good.gif", 4, 4,
                             {GifFrame(0, 0, 4, 4, 1, DISPOSE_DO_NOT, NO_TRANSPARENT_COLOR, 8)}));
    for (const char* name : {"bad.jpg", "bad.jpeg", "bad.bmp", "bad.gif", "photo.PNG", "clip.avi"})
        ASSERT_TRUE(WriteTestFile(dir + "/" + name, "not a picture")) << name;
    struct Case { const char* name; bool ok; };
    for (const Case& c : {Case{"good.jpg", true}, {"good.JPEG", true}, {"good.bmp", true}, {"good.gif", true},
                          {"bad.jpg", false}, {"bad.jpeg", false}, {"bad.bmp", false}, {"bad.gif", false},
                          {"missing.jpg", false}, {"photo.PNG", false}, {"clip.avi", true}}) {
        EXPECT_EQ(Checkpicfile(dir + "/" + c.name), c.ok) << c.name;
    }
}
