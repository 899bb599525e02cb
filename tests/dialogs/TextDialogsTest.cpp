/*
 * Checks how text becomes a picture file: first the pieces, namely the layer record built from
 * control values, the cut to a layer's length and the creation of numbered files, then two dialogs
 * that draw text, crop it and save it as a 32-bit bitmap. The dialog cases write "~Text<n>.bmp"
 * into the real temporary folder and expect certain numbers, so their fixture empties it of such
 * files before and after each case. Saved pictures go through one shared check that reads them
 * with both Qt and ffprobe. Handlers are called directly, and message boxes are recorded instead
 * of shown.
 */
#include "album/Settings.h"
#include "album/kdImageView.h"
#include "dialogs/TForm41.h"
#include "dialogs/TForm69.h"
#include "dialogmodels/TextPicture.h"
#include "imaging/kdImageText.h"
#include "platform/MessageBox.h"
#include "platform/WizardControls.h"
#include "tests/TestSupport.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QLineEdit>
#include <QPlainTextEdit>

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

// Callers append a file name directly, so the folder is expected to end with a separator. A
// failure is recorded but does not stop the case.
QString TempFolder()
{
    QString folder;
    EXPECT_TRUE(GetTempFolder(folder));
    return folder;
}

// Removes the "~Text*.bmp" files of the temporary folder (ours, from earlier cases).
void ClearTextFiles()
{
    QDir dir(TempFolder());
    // QDir::System adds entries that are not regular files, such as dangling links, which would
    // otherwise stay behind and keep a number taken.
    for (const QString& name : dir.entryList({QStringLiteral("~Text*.bmp")}, QDir::Files | QDir::System))
        dir.remove(name);
}

// What ffprobe says of a picture's first stream: "pix_fmt=…", "width=…", "height=…".
QStringList Probe(const QString& file)
{
    QByteArray out;
    // If ffprobe is missing or rejects the file, the list stays empty and the caller's comparison
    // fails with a readable difference.
    if (RunProgram(QStringLiteral("ffprobe"),
                   {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-select_streams"),
                    QStringLiteral("v:0"), QStringLiteral("-show_entries"),
                    QStringLiteral("stream=pix_fmt,width,height"), QStringLiteral("-of"),
                    QStringLiteral("default=nw=1"), file},
                   &out) != 0)
        return {};
    QStringList lines = QString::fromUtf8(out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Sorting makes the result independent of the order in which ffprobe prints the fields:
    // height, pix_fmt, width.
    lines.sort();
    return lines;
}

// Checks a saved text picture: 32-bit with alpha to Qt and ffmpeg, its outer
// rows and columns transparent, the ones inside them touching the text.
void ExpectCroppedAlphaPicture(const QString& file)
{
    QImageReader reader(file);
    const QImage image = reader.read();
    ASSERT_FALSE(image.isNull()) << reader.errorString().toStdString();
    EXPECT_TRUE(image.hasAlphaChannel());
    EXPECT_EQ(image.depth(), 32);
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    const int w = argb.width(), h = argb.height();
    // With three columns there is one transparent column on each side and one between them for the
    // text. Anything smaller would make the inner and outer checks overlap.
    ASSERT_GE(w, 3);
    ASSERT_GE(h, 3);
    // Gives the highest alpha in a column: 0 means every pixel in it is transparent, more than 0
    // means at least one is touched by the text.
    const auto columnAlpha = [&argb, h](int x) {
        int most = 0;
        for (int y = 0; y < h; ++y)
            most = std::max(most, qAlpha(argb.pixel(x, y)));
        return most;
    };
    const auto rowAlpha = [&argb, w](int y) {
        int most = 0;
        for (int x = 0; x < w; ++x)
            most = std::max(most, qAlpha(argb.pixel(x, y)));
        return most;
    };
    EXPECT_EQ(columnAlpha(0), 0);
    EXPECT_EQ(columnAlpha(w - 1), 0);
    EXPECT_EQ(rowAlpha(0), 0);
    EXPECT_EQ(rowAlpha(h - 1), 0);
    // Text right inside the border shows that the crop is tight; a wider margin would leave column
    // 1 or column w - 2 empty.
    EXPECT_GT(columnAlpha(1), 0);
    EXPECT_GT(columnAlpha(w - 2), 0);
    EXPECT_GT(rowAlpha(1), 0);
    EXPECT_GT(rowAlpha(h - 2), 0);
    // A second decoder has to see the alpha channel too, as bgra, so the file does not depend on
    // how Qt reads its own bitmaps.
    EXPECT_EQ(Probe(file), (QStringList{QStringLiteral("height=%1").arg(h), QStringLiteral("pix_fmt=bgra"),
                                        QStringLiteral("width=%1").arg(w)}));
}

}  // namespace

TEST(TextPicture, RecordFollowsTheControls)
{
    struct Case {
        const char* sizeText;
        int size;
    };
    // A plain number is taken as it is, while the named size "小四" becomes -16. An empty or
    // unreadable entry falls back to -12 instead of failing.
    for (const Case c : {Case{"16", 16}, {"", -12}, {"小四", -16}, {"abc", -12}}) {
        const TTextLayerRcd info = TextDialogRecord(QStringLiteral("Hi"), QStringLiteral("Sans"), 0x0000FF,
                                                    QString::fromUtf8(c.sizeText), true, false, true, false, -1, 3);
        EXPECT_EQ(info.Size, c.size) << c.sizeText;
        // The last two arguments share one 32-bit field: -1 is cut to 0xFFFF in the low half and 3
        // sits in the high half. Without the cut, the sign bits of -1 would overwrite the 3.
        EXPECT_EQ(static_cast<std::uint32_t>(info.Spacing), 0x0003FFFFu);
        EXPECT_EQ(info.Smooth, 3);
        EXPECT_EQ(info.Bold, 1);
        EXPECT_EQ(info.Underline, 1);
        EXPECT_EQ(TextOfRecord(info), QStringLiteral("Hi"));
    }
    // Texts are cut to 2,000 characters, never inside a surrogate pair.
    EXPECT_EQ(CutLayerText(QString(2500, QLatin1Char('a'))).size(), 2000);
    // The emoji takes two UTF-16 units, at positions 1999 and 2000 counted from 0, so a cut at
    // 2,000 would split it. The pair is kept whole and "bc" dropped, which makes the result 2,001
    // units long, one over the limit.
    const QString pair = QString(1999, QLatin1Char('a')) + QString::fromUtf8("😀") + QStringLiteral("bc");
    EXPECT_EQ(CutLayerText(pair), QString(1999, QLatin1Char('a')) + QString::fromUtf8("😀"));
    EXPECT_EQ(CutLayerText(QStringLiteral("short")), QStringLiteral("short"));
}

TEST(TextPicture, NumberedFilesAreCreatedExclusively)
{
    const QString dir = MakeTestDir(QStringLiteral("numbered"));
    ASSERT_TRUE(WriteTestFile(dir + QStringLiteral("/~Text0.bmp"), "mine"));
    // A link that points elsewhere is a taken name: its target is never created.
    const QString target = dir + QStringLiteral("/target");
    // The target does not exist, so a test that follows the link would report the name as free,
    // and opening it would create the target. Only exclusive creation counts the link itself as
    // taken.
    ASSERT_EQ(::symlink(target.toLocal8Bit().constData(), (dir + QStringLiteral("/~Text1.bmp")).toLocal8Bit().constData()), 0);
    QString name;
    // Number 0 is a file and number 1 a link, so the search from 0 ends at 2.
    ASSERT_TRUE(CreateNumberedFile(dir, QStringLiteral("~Text"), QStringLiteral(".bmp"), 0, 5, name));
    EXPECT_EQ(name, dir + QStringLiteral("/~Text2.bmp"));
    EXPECT_FALSE(QFile::exists(target));
    EXPECT_EQ(ReadTestFile(dir + QStringLiteral("/~Text0.bmp")), QByteArray("mine"));
    QString error;
    // By now 0, 1 and 2 are all taken, the last by the call above, so a search that stops at 2 has
    // to fail and give a reason.
    EXPECT_FALSE(CreateNumberedFile(dir, QStringLiteral("~Text"), QStringLiteral(".bmp"), 0, 2, name, &error));
    EXPECT_FALSE(error.isEmpty());
}

// Leftover files would shift the numbers, so that a case expecting "~Text0.bmp" would get a later
// one.
class TextDialogTest : public ::testing::Test {
protected:
    void SetUp() override { ClearTextFiles(); }
    void TearDown() override { ClearTextFiles(); }
};

TEST_F(TextDialogTest, BlankTextWarnsAndKeepsTheDialogOpen)
{
    ScriptedMessages messages;
    TForm41 form;
    EXPECT_EQ(form.Memo1->toPlainText(), QStringLiteral("Enter text here"));
    // The prompt is real text in the memo, so entering the field has to remove it or it would be
    // saved as the user's text.
    form.Memo1Enter();
    EXPECT_TRUE(form.Memo1->toPlainText().isEmpty());
    form.Memo1->setPlainText(QStringLiteral("   \n  "));
    form.BitBtn1Click();
    EXPECT_EQ(ShownTexts(messages), QStringList{QStringLiteral("Please first enter the text content.")});
    EXPECT_NE(form.result(), QDialog::Accepted);
    // Hint carries the path of the saved picture after a successful OK, so an empty one means that
    // nothing was handed over.
    EXPECT_TRUE(form.Hint.isEmpty());
}

TEST_F(TextDialogTest, TextWithoutVisiblePixelsWarnsAndSavesNothing)
{
    ScriptedMessages messages;
    TForm41 form;
    form.Memo1->setPlainText(QStringLiteral("Hidden"));
    // A text layer that draws nothing the flattening can see.
    ASSERT_GE(form.kdImg1->LayersCount, 2);
    // Layer 1 holds the text. With it hidden, the flattened picture has no visible pixel although
    // the memo is not blank, so this warning comes from the drawn result and not from the typed
    // text.
    form.kdImg1->Layers[1].Visible = false;
    form.BitBtn1Click();
    ASSERT_EQ(messages.Shown.size(), 1);
    EXPECT_EQ(messages.Shown[0].Icon, MsgIcon::Warning);
    EXPECT_NE(form.result(), QDialog::Accepted);
    EXPECT_TRUE(QDir(TempFolder()).entryList({QStringLiteral("~Text*.bmp")}, QDir::Files).isEmpty());
}

TEST_F(TextDialogTest, OkSavesTheCroppedTextAsThirtyTwoBitBmpBesideTakenNames)
{
    ScriptedMessages messages;
    const QString folder = TempFolder();
    // The contents serve as markers: finding "taken" again after OK proves that the file was
    // passed over and not overwritten.
    ASSERT_TRUE(WriteTestFile(folder + QStringLiteral("~Text0.bmp"), "taken"));
    ASSERT_TRUE(WriteTestFile(folder + QStringLiteral("~Text1.bmp"), "taken"));
    TForm41 form;
    form.Memo1->setPlainText(QStringLiteral("W"));
    form.Cb8->setEditText(QStringLiteral("40"));
    form.BitBtn1Click();
    EXPECT_TRUE(messages.Shown.isEmpty());
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(form.Hint, folder + QStringLiteral("~Text2.bmp"));
    EXPECT_EQ(ReadTestFile(folder + QStringLiteral("~Text0.bmp")), QByteArray("taken"));
    ExpectCroppedAlphaPicture(form.Hint);
    // Red text: the most opaque pixel is red.
    const QImage image = QImage(form.Hint).convertToFormat(QImage::Format_ARGB32);
    // Starts fully transparent, so the first pixel with any alpha replaces it. Looking for the
    // most opaque one avoids the soft edges of the letter, and the alpha check below needs at
    // least one fully covered pixel.
    QRgb strongest = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > qAlpha(strongest))
                strongest = image.pixel(x, y);
    EXPECT_EQ(qAlpha(strongest), 255);
    EXPECT_GT(qRed(strongest), 200);
    EXPECT_LT(qBlue(strongest), 60);
}

TEST_F(TextDialogTest, LongTextIsCutToWhatALayerHolds)
{
    ScriptedMessages messages;
    TForm41 form;
    form.Memo1->setPlainText(QString(2600, QLatin1Char('x')));
    form.Cb8->setEditText(QStringLiteral("2"));
    form.BitBtn1Click();
    // The memo is shortened as well as the layer's record, so the dialog shows the same text that
    // the picture holds.
    EXPECT_EQ(form.Memo1->toPlainText().size(), 2000);
    EXPECT_EQ(TextOfRecord(form.kdImg1->Layers[1].TextInfo).size(), 2000);
}

TEST_F(TextDialogTest, TitleDialogRendersAndSavesTheCroppedTitle)
{
    ScriptedMessages messages;
    TForm69 form;
    EXPECT_EQ(form.Edit1->text(), QStringLiteral("Quorvel电子相册"));
    EXPECT_EQ(form.Cb2->currentText(), QStringLiteral("33"));
    EXPECT_EQ(form.Cb3->itemText(0), QStringLiteral("不添加任何文字特效"));
    // The dialog is not run here, so its show handler is called by hand before the title is
    // changed and RefTextEff draws it again.
    form.FormShow();
    form.Edit1->setText(QStringLiteral("Holiday"));
    form.RefTextEff();
    Bitmap picture;
    ASSERT_TRUE(form.TitlePicture(picture));
    EXPECT_EQ(picture.Format(), PixelFormat::pf32bit);
    QString file;
    ASSERT_TRUE(form.SaveTitlePicture(file));
    EXPECT_TRUE(file.endsWith(QStringLiteral("~Text0.bmp")));
    ExpectCroppedAlphaPicture(file);
    form.BitBtn1Click();
    EXPECT_EQ(form.result(), QDialog::Accepted);

    // A blank title shows nothing: a warning, and the dialog stays.
    TForm69 blank;
    blank.FormShow();
    blank.Edit1->setText(QStringLiteral("   "));
    blank.BitBtn1Click();
    // Both dialogs share the message list, so a count of one also shows that the first dialog's OK
    // raised no warning.
    EXPECT_EQ(messages.Shown.size(), 1);
    EXPECT_NE(blank.result(), QDialog::Accepted);
    QString none;
    // Saving refuses an empty picture by itself, without relying on the check behind the OK
    // button.
    EXPECT_FALSE(blank.SaveTitlePicture(none));
}
