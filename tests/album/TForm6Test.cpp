/*
 * Exercises the viewer that shows album photos at full size or fitted to its window, stepping
 * along a list widget. A table test covers the sums behind fitting; the fixture then fills the
 * album and a list with the same three photos in the same order, so that a row number means the
 * same photo in both. The tests drive the button and mouse handlers directly and read the results
 * from the window title, the pixmap's size, the list's selection and the scroll bars. Tests that
 * depend on the viewport's size show the form and let events run first.
 */
#include "album/AlbumModel.h"
#include "platform/Bitmap.h"
#include "platform/JpegImage.h"
#include "album/TForm6.h"

#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Returns an empty array if encoding fails. The ramps run from 0 to 255 across and down, and qMax
// keeps the divisor at 1 or more for a picture one pixel wide or high.
QByteArray GradientJpeg(int w, int h)
{
    Bitmap bmp(w, h, PixelFormat::pf24bit);
    for (int y = 0; y < h; ++y) {
        std::uint8_t* row = bmp.ScanLine(y);
        for (int x = 0; x < w; ++x) {
            row[3 * x] = static_cast<std::uint8_t>(x * 255 / qMax(1, w - 1));
            row[3 * x + 1] = static_cast<std::uint8_t>(y * 255 / qMax(1, h - 1));
            row[3 * x + 2] = 128;
        }
    }
    JpegImage jpeg;
    return jpeg.Encode(bmp, 90) ? jpeg.Bytes() : QByteArray();
}

struct FitCase {
    int w, h, cw, ch;
    QSize fitted;
    int percent;
};

TEST(FullSizeViewer, FitsThePhotoIntoTheClientArea)
{
    // In the first case the height decides: 4000 * 700 / 3000 gives 933, and 933 of 4000 is 23
    // percent. The percentage comes from the width alone, so the last case reports 100 although
    // its height shrinks from 3000 to 700.
    for (const FitCase& c : {
             FitCase{4000, 3000, 1000, 700, QSize(933, 700), 23},   // relatively taller: full height
             FitCase{3000, 1000, 1000, 700, QSize(1000, 333), 33},  // relatively wider: full width
             FitCase{800, 600, 800, 600, QSize(800, 600), 100},     // equal ratios take the width
             FitCase{100, 50, 1000, 700, QSize(1000, 500), 1000},   // small photos are enlarged
             FitCase{1, 3000, 1000, 700, QSize(1, 700), 100},       // never thinner than a pixel
         }) {
        const QSize fitted = FitPhotoSize(c.w, c.h, c.cw, c.ch);
        EXPECT_EQ(fitted, c.fitted) << c.w << "x" << c.h;
        EXPECT_EQ(FitPercent(fitted.width(), c.w), c.percent) << c.w << "x" << c.h;
    }
}

class FullSizeViewerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Starts from an empty album, so that the photos get the indexes 0 to 2 that match the
        // list's rows.
        CloseAlbumModel();
        for (int i = 0; i < 3; ++i) {
            TPhotoHeader1 photo;
            photo.Name.Set(QStringLiteral("p%1").arg(i));
            photo.Photo = GradientJpeg(sizes[i].width(), sizes[i].height());
            photo.Width = sizes[i].width();
            photo.Height = sizes[i].height();
            ASSERT_GE(AppendPhoto(std::move(photo)), 0);
            list.addItem(QStringLiteral("p%1").arg(i));
        }
        // In this mode several rows can be selected at once, so a step that forgot to deselect the
        // old row would show up.
        list.setSelectionMode(QAbstractItemView::ExtendedSelection);
        form = std::make_unique<TForm6>();
        form->LV2 = &list;
    }
    void TearDown() override
    {
        // The form goes first, while the album and the list it points to still exist.
        form.reset();
        CloseAlbumModel();
    }
    void Select(int row)
    {
        list.clearSelection();
        list.item(row)->setSelected(true);
        // A failed ASSERT leaves only this helper; the calling test runs on.
        ASSERT_TRUE(form->ShowPhoto(row));
    }
    QSize ImageSize() const { return form->Image1->pixmap().size(); }

    const QSize sizes[3] = {QSize(600, 500), QSize(300, 200), QSize(200, 400)};
    QListWidget list;
    std::unique_ptr<TForm6> form;
};

TEST_F(FullSizeViewerTest, StepsThroughTheListAndStopsAtBothEnds)
{
    Select(0);
    // A marker text: had the click shown a photo again, the title would have been replaced.
    form->setWindowTitle(QStringLiteral("start"));
    form->SpeedButton1Click();
    EXPECT_EQ(form->windowTitle(), QStringLiteral("start")) << "no previous photo before the first";
    EXPECT_TRUE(list.item(0)->isSelected());

    form->SpeedButton2Click();
    EXPECT_FALSE(list.item(0)->isSelected());
    EXPECT_TRUE(list.item(1)->isSelected());
    // The title counts from one, so row 1 of three reads 2/3.
    EXPECT_EQ(form->windowTitle(), QStringLiteral("View original image - p1 [2/3,100%]"));
    EXPECT_EQ(ImageSize(), sizes[1]);

    form->SpeedButton2Click();
    EXPECT_EQ(form->windowTitle(), QStringLiteral("View original image - p2 [3/3,100%]"));
    form->SpeedButton2Click();
    EXPECT_EQ(form->windowTitle(), QStringLiteral("View original image - p2 [3/3,100%]"))
        << "no next photo after the last";
    EXPECT_TRUE(list.item(2)->isSelected());
    EXPECT_EQ(list.selectedItems().size(), 1);

    form->SpeedButton1Click();
    EXPECT_TRUE(list.item(1)->isSelected());
    EXPECT_EQ(ImageSize(), sizes[1]);
}

TEST_F(FullSizeViewerTest, FittedViewStaysFittedWhileSteppingUntilActualSize)
{
    form->resize(400, 300);
    form->show();
    // The viewport has its real size only once the shown window has been laid out, and the fit is
    // computed from that size.
    QApplication::processEvents();
    Select(0);
    // Read before the click, since the fit itself can change which scroll bars are needed and with
    // them the viewport.
    const QSize client = form->Sb->viewport()->size();
    form->SpeedButton4Click();
    QSize fitted = FitPhotoSize(600, 500, client.width(), client.height());
    EXPECT_EQ(ImageSize(), fitted);
    EXPECT_EQ(form->FitTag(), 1);
    EXPECT_EQ(form->windowTitle(),
              QStringLiteral("View original image - [1/3,%1%]").arg(FitPercent(fitted.width(), 600)));

    // Lets the layout settle after the fit; the viewport is then measured anew, as the earlier
    // size may no longer be the one the next photo is fitted to.
    QApplication::processEvents();
    const QSize client2 = form->Sb->viewport()->size();
    form->SpeedButton2Click();
    fitted = FitPhotoSize(300, 200, client2.width(), client2.height());
    EXPECT_EQ(ImageSize(), fitted) << "the next photo is fitted as well";
    EXPECT_EQ(form->windowTitle(),
              QStringLiteral("View original image - [2/3,%1%]").arg(FitPercent(fitted.width(), 300)));

    form->SpeedButton3Click();
    EXPECT_EQ(ImageSize(), sizes[1]);
    EXPECT_EQ(form->FitTag(), 0);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("View original image - [2/3,100%]"));
    form->SpeedButton2Click();
    EXPECT_EQ(ImageSize(), sizes[2]) << "after actual size the next photo is shown at full size";
}

TEST_F(FullSizeViewerTest, DraggingPansALargePhoto)
{
    form->resize(300, 250);
    form->show();
    Select(0);
    QApplication::processEvents();
    QScrollBar* hbar = form->Sb->horizontalScrollBar();
    QScrollBar* vbar = form->Sb->verticalScrollBar();
    // The 600 x 500 photo must overflow the window by enough that the drags below are not stopped
    // at the end of a scroll bar's range.
    ASSERT_GT(hbar->maximum(), 40);
    ASSERT_GT(vbar->maximum(), 40);
    // Starting away from zero leaves room to pan in both directions.
    hbar->setValue(20);
    vbar->setValue(20);

    form->Image1MouseDown(100, 100);
    EXPECT_TRUE(form->Dragging);
    EXPECT_FALSE(form->Shape1->isHidden());
    EXPECT_EQ(form->Shape1->geometry(), form->Image1->geometry());
    // Dragging left and up shows more of the right and lower part.
    form->Image1MouseMove(90, 85);
    // The pointer is 10 left of and 15 above the press, so the bars go from 20 to 30 and 35.
    EXPECT_EQ(hbar->value(), 30);
    EXPECT_EQ(vbar->value(), 35);
    form->Image1MouseMove(95, 85);
    // Now it is only 5 left of the press, so the bar comes back to 20 + 5 = 25.
    EXPECT_EQ(hbar->value(), 25);
    form->Image1MouseUp(95, 85);
    EXPECT_FALSE(form->Dragging);
    EXPECT_TRUE(form->Shape1->isHidden());
    EXPECT_EQ(hbar->value(), 25);
    EXPECT_EQ(vbar->value(), 35);

    form->Image1MouseMove(10, 10);
    EXPECT_EQ(hbar->value(), 25) << "moving without a pressed button pans nothing";
}

} // namespace
