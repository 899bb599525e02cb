// The Flash wizard's live previews, drawn offscreen and probed.
#include "album/AlbumModel.h"
#include "wizard/WizardPagePreview.h"
#include "flashwizard/TForm43.h"
#include "flashwizard/TForm44.h"
#include "gl/EglOffscreenTarget.h"
#include "gl/qzSlideClass.h"
#include "platform/BmpStream.h"
#include "platform/WizardControls.h"
#include "tests/TestSupport.h"
#include "tests/flash/FlashTestPictures.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QPalette>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Draws the live previews of the wizard pages and of the embellishment dialog into an EGL
// offscreen target and compares the pixels with known colours. The tests make small pictures and
// install OffscreenTarget and a frozen clock before the window is shown, so no preview starts on a
// real screen surface. They then choose a page, box or list item and step the preview by hand with
// Timer1Timer, mostly through ProbePreview, which also reads the frame back. Where the preview is
// not running, a test skips instead of failing.
std::unique_ptr<GlTarget> OffscreenTarget(QWidget* panel)
{
    // The lower limits keep a panel with hardly any size yet drawable: one 10 pixels wide gets a
    // target 64 wide. ProbePreview relies on this too, as its clamp needs a frame of at least 5 by
    // 5 pixels.
    auto target = std::make_unique<EglOffscreenTarget>(std::max(panel->width(), 64), std::max(panel->height(), 48));
    if (!target->IsValid())
        return nullptr;
    return target;
}

// One frame drawn; the pixel at fractions (fx, fy) of the frame.
QColor ProbePreview(TWizardPreview& preview, double fx, double fy)
{
    // Calling the timer's handler directly draws a frame from the settings of this moment, so the
    // pixel read below cannot come from before the last change.
    preview.Timer1Timer();
    Bitmap frame;
    // The invalid colour matters: its channels read as 0, so without the isValid test in Near a
    // failed read would pass for black.
    if (!preview.Target() || !preview.Target()->ReadFrameBGR(frame))
        return QColor();
    // Keeps the probe at least two pixels from every edge. In a frame 64 wide, 0.02 gives 1 and is
    // raised to 2, and 0.98 gives 62 and is lowered to 61.
    const int x = std::clamp(int(fx * frame.Width()), 2, frame.Width() - 3);
    const int y = std::clamp(int(fy * frame.Height()), 2, frame.Height() - 3);
    // The frame has three bytes a pixel with blue first, so red is the third byte.
    const std::uint8_t* p = frame.ScanLine(y) + x * 3;
    return QColor(p[2], p[1], p[0]);
}

// The wizard with its previews drawn offscreen on a frozen clock.
struct PreviewWizard {
    TForm43 form{nullptr, {QStringLiteral("a"), QStringLiteral("b")}};
    PreviewWizard()
    {
        form.Preview->MakeTarget = OffscreenTarget;
        // With time standing still, two probes of one setting look at the same moment of any
        // animation.
        form.Preview->Clock.Freeze(1000);
        form.resize(800, 600);
        form.show();
        // Lets the pending resize and show events arrive, so that the panel has its laid-out size
        // when a target is made from it.
        QApplication::processEvents();
    }
    QColor Probe(double fx, double fy) { return ProbePreview(*form.Preview, fx, fy); }
};

// Each channel is compared by itself. With the default tolerance a wanted red of 200 accepts 176
// to 224; an invalid colour is near nothing.
bool Near(const QColor& c, TColor want, int tolerance = 24)
{
    return c.isValid() && std::abs(c.red() - ColorRed(want)) <= tolerance &&
           std::abs(c.green() - ColorGreen(want)) <= tolerance && std::abs(c.blue() - ColorBlue(want)) <= tolerance;
}

TEST(FlashPreview, TheBackgroundPageShowsItsColourGradientOrPicture)
{
    PreviewWizard w;
    TForm43& f = w.form;
    const QString picture = MakeTestDir(QStringLiteral("flashpreview")) + QStringLiteral("/tile.bmp");
    ASSERT_TRUE(SaveBmpFile(SolidBitmap(40, 40, RgbColor(20, 180, 40)), picture));
    const TColor blue = RgbColor(0, 0, 255), red = RgbColor(255, 0, 0), yellow = RgbColor(255, 255, 0);
    // Both boxes are put off before the page is shown, so the first case sees the plain colour
    // whatever the defaults are.
    f.Ck11->setChecked(false);
    f.Ck12->setChecked(false);
    f.CorBox4->SetSelected(blue);
    f.CorBox5->SetSelected(red);
    f.CorBox6->SetSelected(yellow);
    f.ShowPage(5);
    if (!f.Preview->Running())
        GTEST_SKIP() << "no EGL offscreen context here";

    // Two probes on opposite sides tell a gradient's direction: one running the wrong way would
    // show its middle, with green near 128, at both probes and match neither end.
    struct Case {
        const char* what;
        std::function<void()> set;
        double ax, ay;  // first probe
        TColor a;
        double bx, by;  // second probe
        TColor b;
    };
    // The cases share one form and must run in this order, each starting from the state the one
    // before left. The third changes only the direction, with Ck11 still on from the second. The
    // last clicks Ck12 off and expects plain blue, which holds only if choosing the picture had
    // also switched the gradient off.
    const Case cases[] = {
        {"plain colour", [] {}, 0.1, 0.1, blue, 0.9, 0.9, blue},
        {"left to right", [&] { f.Cb4->setCurrentIndex(0); f.Ck11->click(); }, 0.02, 0.5, red, 0.98, 0.5, yellow},
        {"top to bottom", [&] { f.Cb4->setCurrentIndex(1); f.CorBox4Click(); }, 0.5, 0.02, red, 0.5, 0.98, yellow},
        {"tiled picture", [&] { f.Edit4->setText(picture); f.Ck12->click(); }, 0.1, 0.1, RgbColor(20, 180, 40), 0.9,
         0.9, RgbColor(20, 180, 40)},
        {"both off: the colour again", [&] { f.Ck12->click(); }, 0.5, 0.5, blue, 0.9, 0.1, blue},
    };
    for (const Case& c : cases) {
        c.set();
        const QColor a = w.Probe(c.ax, c.ay), b = w.Probe(c.bx, c.by);
        // The wider tolerance is for the gradients, whose probes lie 2% inside the edge: from red
        // to yellow, green is there about 5 and 250 instead of 0 and 255.
        EXPECT_TRUE(Near(a, c.a, 40)) << c.what << ": " << a.name().toStdString();
        EXPECT_TRUE(Near(b, c.b, 40)) << c.what << ": " << b.name().toStdString();
    }
    // Leaving the page releases the engine.
    f.ShowPage(6);
    EXPECT_EQ(f.Preview->PreviewSlide, nullptr);
}

// Browse on the loading and background pages shows the picture chosen at
// once, with no other click: on page 5 also when the gradient was on.
TEST(FlashPreview, BrowsingShowsTheChosenPictureAtOnce)
{
    PreviewWizard w;
    TForm43& f = w.form;
    const QString dir = MakeTestDir(QStringLiteral("flashpreviewbrowse"));
    const QString before = dir + "/before.bmp", chosen = dir + "/chosen.bmp";
    ASSERT_TRUE(SaveBmpFile(SolidBitmap(40, 40, RgbColor(30, 200, 60)), before));
    ASSERT_TRUE(SaveBmpFile(SolidBitmap(40, 40, RgbColor(200, 40, 200)), chosen));
    // Answers in place of the file dialog, so a click on a browse button returns at once with the
    // chosen file.
    f.ChooseOpenFiles = [&chosen](const QString&, const QString&, bool, const QString&) { return QStringList{chosen}; };
    struct Case {
        int page;
        QLineEdit* edit;
        QPushButton* browse;
    };
    // Page 5 thus starts with the gradient showing, which the chosen picture has to displace.
    f.Ck11->setChecked(true);
    f.Ck12->setChecked(false);
    for (const Case& c : {Case{2, f.Edit2, f.BitBtn6}, Case{5, f.Edit4, f.BitBtn18}}) {
        // The box already names another picture, so the new colour can only come from the browse
        // click.
        c.edit->setText(before);
        f.ShowPage(c.page);
        if (!f.Preview->Running())
            GTEST_SKIP() << "no EGL offscreen context here";
        // Page 5 is left out because its picture is switched off at this point and before.bmp is
        // not expected to show.
        if (c.page == 2) {
            EXPECT_TRUE(Near(w.Probe(0.5, 0.5), RgbColor(30, 200, 60))) << c.page;
        }
        c.browse->click();
        const QColor now = w.Probe(0.5, 0.5);
        EXPECT_TRUE(Near(now, RgbColor(200, 40, 200))) << c.page << ": " << now.name().toStdString();
    }
}

TEST(FlashPreview, TheLoadingAndOpeningPagesShowTheirPictureOnTheirColour)
{
    PreviewWizard w;
    TForm43& f = w.form;
    const QString picture = MakeTestDir(QStringLiteral("flashpreview2")) + QStringLiteral("/anim.bmp");
    ASSERT_TRUE(SaveBmpFile(SolidBitmap(32, 32, RgbColor(30, 200, 60)), picture));
    struct Case {
        int page;
        TColorBox* box;
        QLineEdit* edit;
    };
    const Case cases[] = {{2, f.CorBox2, f.Edit2}, {4, f.CorBox3, f.Edit3}};
    for (const Case& c : cases) {
        c.box->SetSelected(RgbColor(0, 0, 0));
        c.edit->setText(picture);
        f.ShowPage(c.page);
        if (!f.Preview->Running())
            GTEST_SKIP() << "no EGL offscreen context here";
        // The picture at its own size in the middle, the colour around it.
        EXPECT_TRUE(Near(w.Probe(0.5, 0.5), RgbColor(30, 200, 60))) << c.page;
        // Even in the smallest target, 64 by 48, the 32 by 32 picture covers x 16 to 47 and y 8 to
        // 39, while this probe falls at (3, 2), well outside it.
        EXPECT_TRUE(Near(w.Probe(0.05, 0.05), RgbColor(0, 0, 0))) << c.page;
        // The page is not shown again: the new colour must reach the running preview by itself,
        // and the picture must survive the change.
        c.box->SetSelected(RgbColor(255, 255, 255));
        EXPECT_TRUE(Near(w.Probe(0.05, 0.05), RgbColor(255, 255, 255))) << c.page;
        EXPECT_TRUE(Near(w.Probe(0.5, 0.5), RgbColor(30, 200, 60))) << c.page;
    }
}

TEST(FlashPreview, TheEmbellishmentDialogPreviewsTheChosenPicture)
{
    const QString picture = MakeTestDir(QStringLiteral("sprinklepreview")) + QStringLiteral("/star.bmp");
    const TColor magenta = RgbColor(230, 20, 200);
    ASSERT_TRUE(SaveBmpFile(SolidBitmap(32, 32, magenta), picture));
    TForm44 dialog(nullptr, 2);
    dialog.Preview->MakeTarget = OffscreenTarget;
    dialog.Preview->Clock.Freeze(1000);
    dialog.resize(800, 500);
    dialog.show();
    QApplication::processEvents();
    if (!dialog.Preview->Running())
        GTEST_SKIP() << "no EGL offscreen context here";
    // No row is selected here, so the probe also depends on AddPicZoom leaving the new picture as
    // the current item.
    dialog.AddPicZoom(picture);
    dialog.ListView1Click();
    // The colour around the picture is the dialog's button face. It is read from the palette
    // because it differs between styles and platforms.
    const QColor face = dialog.palette().color(QPalette::Button);
    EXPECT_TRUE(Near(ProbePreview(*dialog.Preview, 0.5, 0.5), magenta));
    EXPECT_TRUE(Near(ProbePreview(*dialog.Preview, 0.05, 0.05), RgbColor(face.red(), face.green(), face.blue())));
    // Closing releases the engine.
    dialog.reject();
    EXPECT_EQ(dialog.Preview->PreviewSlide, nullptr);
}

}  // namespace

namespace {

// The embellishment dialog previewing offscreen on a frozen clock, opened on
// the item of album photo 2 as the wizard opens it to change such an item.
void OpenOnAlbumPhoto2(TForm44& dialog)
{
    dialog.Preview->MakeTarget = OffscreenTarget;
    dialog.Preview->Clock.Freeze(1000);
    dialog.resize(800, 500);
    TFlashSprinkleDialogValues values;
    // The number in the caption counts from 1, so this item stands for Photos[1].
    values.ItemCaption = QStringLiteral("相册中的相片 2");
    // Callers show the dialog only after this, so the item has to be previewed on opening, without
    // a click.
    dialog.LoadValues(values);
}

// Gives the first row with exactly this caption. When there is none, the -1 leaves setCurrentRow
// with no current item, and the probe that follows fails.
int ItemRow(const QListWidget* list, const QString& caption)
{
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->text() == caption)
            return i;
    return -1;
}

}  // namespace

// A file loaded through "载入其它图片文件..." is previewed at once, an item
// reached with the arrow keys too, and an album photo item shows its photo
// (written to the dialog's temporary photo file, gone with the dialog).
TEST(FlashPreview, TheEmbellishmentDialogPreviewsLoadedFilesKeyedItemsAndAlbumPhotos)
{
    // The two photos differ in colour, so a preview of the wrong photo is noticed.
    MakeSolidAlbum({RgbColor(220, 30, 30), RgbColor(30, 30, 220)});
    const QString dir = MakeTestDir(QStringLiteral("sprinklepreview2"));
    const QString loaded = dir + "/loaded.bmp", keyed = dir + "/keyed.bmp";
    ASSERT_TRUE(SaveBmpFile(SolidBitmap(32, 32, RgbColor(30, 200, 60)), loaded));
    ASSERT_TRUE(SaveBmpFile(SolidBitmap(32, 32, RgbColor(240, 200, 20)), keyed));
    // Kept outside the block so the path can still be checked once the dialog has been destroyed.
    QString tempPhoto;
    {
        TForm44 dialog(nullptr, 2);
        OpenOnAlbumPhoto2(dialog);
        tempPhoto = dialog.TempPhotoFile;
        dialog.show();
        QApplication::processEvents();
        if (!dialog.Preview->Running())
            GTEST_SKIP() << "no EGL offscreen context here";
        EXPECT_TRUE(Near(ProbePreview(*dialog.Preview, 0.5, 0.5), RgbColor(30, 30, 220))) << "album photo 2";
        EXPECT_EQ(dialog.ItemFile(dialog.ListView1->currentItem()), tempPhoto) << "placeable: the picker gets a file";

        dialog.AddPicZoom(keyed);
        dialog.ChooseFile = [&loaded] { return loaded; };
        // The last row is the entry that loads another file; handling a click on it asks
        // ChooseFile.
        dialog.ListView1->setCurrentRow(dialog.ListView1->count() - 1);
        dialog.ListView1Click();
        EXPECT_EQ(dialog.ListView1->currentItem()->text(), loaded);
        EXPECT_TRUE(Near(ProbePreview(*dialog.Preview, 0.5, 0.5), RgbColor(30, 200, 60))) << "loaded file";

        dialog.ListView1->setFocus();
        // Moves the current row as an arrow key does, and ListView1Click is deliberately not
        // called: the preview must follow the row change alone.
        dialog.ListView1->setCurrentRow(ItemRow(dialog.ListView1, keyed));
        EXPECT_TRUE(Near(ProbePreview(*dialog.Preview, 0.5, 0.5), RgbColor(240, 200, 20))) << "keyed item";
        dialog.reject();
    }
    EXPECT_FALSE(QFileInfo::exists(tempPhoto));
}

// Clicking "载入其它图片文件..." with the mouse and picking a file shows that
// file in the preview at once, in place of the item shown before.
TEST(FlashPreview, AFileLoadedInTheEmbellishmentDialogIsPreviewedAtOnce)
{
    MakeSolidAlbum({RgbColor(220, 30, 30), RgbColor(30, 30, 220)});
    const QString dir = MakeTestDir(QStringLiteral("sprinklebrowse"));
    const QString before = dir + "/before.bmp";
    ASSERT_TRUE(SaveBmpFile(SolidBitmap(32, 32, RgbColor(240, 200, 20)), before));
    ASSERT_TRUE(SaveBmpFile(SolidBitmap(32, 32, RgbColor(30, 200, 60)), dir + "/loaded.bmp"));
    ASSERT_TRUE(WriteTestFile(dir + "/loaded.jpg", JpegBytes(SolidBitmap(32, 32, RgbColor(40, 60, 210)))));
    ASSERT_TRUE(WriteTestGif(dir + "/loaded.gif", 1, 32, 32));
    struct Case {
        QString file;
        TColor shown;
    };
    // One file for each picture format. JPEG does not keep colours exactly, one reason to compare
    // with a tolerance.
    const Case cases[] = {{dir + "/loaded.bmp", RgbColor(30, 200, 60)},
                          {dir + "/loaded.jpg", RgbColor(40, 60, 210)},
                          {dir + "/loaded.gif", FrameColor(0)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        // A new dialog for each file, so none finds a picture loaded by an earlier case in its
        // list.
        TForm44 dialog(nullptr, 2);
        dialog.Preview->MakeTarget = OffscreenTarget;
        dialog.Preview->Clock.Freeze(1000);
        dialog.resize(800, 500);
        dialog.AddPicZoom(before);
        dialog.show();
        QApplication::processEvents();
        if (!dialog.Preview->Running())
            GTEST_SKIP() << "no EGL offscreen context here";
        // Without this starting point, the check after the click would not prove that the preview
        // changed.
        ASSERT_TRUE(Near(ProbePreview(*dialog.Preview, 0.5, 0.5), RgbColor(240, 200, 20))) << "the item shown before";
        int asked = 0;
        dialog.ChooseFile = [&] {
            ++asked;
            return c.file;
        };
        QListWidget* list = dialog.ListView1;
        QListWidgetItem* other = list->item(list->count() - 1);
        // The click needs the row in view: visualItemRect is in viewport coordinates, and the
        // centre of a row scrolled away would lie outside the viewport.
        list->scrollToItem(other);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(other).center());
        // The list may take up the new item after mouseClick has returned, and there may be no
        // current item for a moment.
        ASSERT_TRUE(WaitUntil([&] { return list->currentItem() && list->currentItem()->text() == c.file; }));
        // One mouse click can both change the current row and count as a click on it; together
        // they must ask for a file just once.
        EXPECT_EQ(asked, 1);
        EXPECT_TRUE(Near(ProbePreview(*dialog.Preview, 0.5, 0.5), c.shown)) << "the loaded file";
        dialog.reject();
    }
}

// An animated GIF chosen with the background browse lends the page its own
// background colour; a still picture leaves the user's colour alone.
TEST(FlashPreview, AChosenAnimatedGifBringsItsBackgroundColour)
{
    const QString dir = MakeTestDir(QStringLiteral("flashgifback"));
    const QString animated = dir + "/moving.gif", still = dir + "/still.gif";
    ASSERT_TRUE(WriteTestGif(animated, 3, 16, 16));
    ASSERT_TRUE(WriteTestGif(still, 1, 16, 16));
    // Entry 0 of the test GIF's table is its background colour.
    const TColor c = FrameColor(-1);
    // Rebuilt from its three channels so that the exact comparison below is not upset by other
    // bits in the value.
    const TColor gifBack = RgbColor(std::uint8_t(ColorRed(c)), std::uint8_t(ColorGreen(c)), std::uint8_t(ColorBlue(c)));
    struct Case {
        QString file;
        TColor after;
    };
    for (const Case& k : {Case{animated, gifBack}, Case{still, RgbColor(0, 0, 255)}}) {
        // A new wizard for each file, so the colour the animated one brings cannot carry over to
        // the still one.
        PreviewWizard w;
        TForm43& f = w.form;
        f.CorBox4->SetSelected(RgbColor(0, 0, 255));
        f.ShowPage(5);
        if (!f.Preview->Running())
            GTEST_SKIP() << "no EGL offscreen context here";
        f.ChooseOpenFiles = [&k](const QString&, const QString&, bool, const QString&) { return QStringList{k.file}; };
        f.BitBtn18->click();
        EXPECT_EQ(f.CorBox4->Selected(), k.after) << k.file.toStdString();
    }
}

// An album photo a camera stored sideways is previewed upright when the
// embellishment dialog opens on its item, as the album shows it.
TEST(FlashPreview, TheEmbellishmentDialogPreviewsAPhotoStoredSidewaysUpright)
{
    // EXIF orientations 6 and 8 are the quarter turns in opposite directions, so a turn fixed to
    // one direction fails for the other.
    for (const int orientation : {6, 8}) {
        SCOPED_TRACE(orientation);
        MakeSolidAlbum({RgbColor(30, 60, 90), RgbColor(30, 60, 90)}, 64, 48);
        Photos[1].Photo = MakeQuadrantTestJpeg(120, 160, orientation);
        ASSERT_FALSE(Photos[1].Photo.isEmpty());
        // The album holds the size as stored: the picture is 120 by 160 upright and lies in the
        // file as 160 by 120.
        Photos[1].Width = 160;
        Photos[1].Height = 120;
        TForm44 dialog(nullptr, 2);
        OpenOnAlbumPhoto2(dialog);
        dialog.show();
        QApplication::processEvents();
        if (!dialog.Preview->Running())
            GTEST_SKIP() << "no EGL offscreen context here";
        // Does by hand what ProbePreview does, because the whole frame is needed here and not one
        // pixel.
        dialog.Preview->Timer1Timer();
        Bitmap frame;
        ASSERT_TRUE(dialog.Preview->Target() && dialog.Preview->Target()->ReadFrameBGR(frame));
        const QImage shown = frame.Image();
        // Limits the check to the photo's own rectangle, leaving out the dialog colour around it.
        const QRect photo = ColourfulBox(shown);
        // The height check alone would also pass a photo turned the wrong way and standing on its
        // head; the order of the quadrants rules that out.
        EXPECT_EQ(QuadrantColours(shown, photo).toStdString(), "red, blue, green, yellow");
        EXPECT_GT(photo.height(), photo.width());
        dialog.reject();
    }
}
