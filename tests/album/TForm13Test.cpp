/*
 * Exercises the form that places a photo on a printed page, using a PDF page of known size so that
 * the expected numbers can be worked out. The fixture sets the page, builds the form with a 400 x
 * 300 photo and reads the page's measures; the tests then work the check boxes, spin edits and
 * mouse handlers and compare the widgets with sums done here. Positions in the spin edits are in
 * page units, and dividing them by PageScale gives preview pixels. After a change of page,
 * PageLayout must run before the preview is read.
 */
#include "platform/Bitmap.h"
#include "platform/DelphiMath.h"
#include "album/TForm13.h"
#include "tests/TestSupport.h"
#include "imaging/kdPrint.h"

#include <QCheckBox>
#include <QLabel>
#include <QPageLayout>
#include <QPageSize>
#include <QPrinter>
#include <QSlider>
#include <QSpinBox>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Rounds where a plain cast would cut off the fraction, so 232.6 becomes 233 and not 232.
int RoundInt(long double v)
{
    return static_cast<int>(DelphiRound(v));
}

// The program's printer as a PDF printer of the given page, without margins,
// so that the page measures are known.
void UsePdfPage(const QPageSize& size, QPageLayout::Orientation orientation)
{
    // The printer is held by reference, so these settings last beyond the call, until they are set
    // again.
    QPrinter& printer = Printer();
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(MakeTestDir(QStringLiteral("pagesetup")) + QStringLiteral("/out.pdf"));
    printer.setPageSize(size);
    printer.setPageOrientation(orientation);
    printer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
}

class PageSetupTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The page comes first: the measures read below must belong to this page and not to one an
        // earlier test left behind.
        UsePdfPage(QPageSize(QPageSize::A4), QPageLayout::Portrait);
        form = std::make_unique<TForm13>();
        form->PagePhoto = Bitmap(400, 300, PixelFormat::pf24bit);
        pw = GetPrintPageWidth();
        ph = GetPrintPageHeight();
        dpi = GetPrinterDPI();
        ASSERT_GT(pw, 0);
        // Holds only for a portrait page, so it also shows that the orientation took effect.
        ASSERT_GT(ph, pw);
        ASSERT_GT(dpi, 0);
    }
    // The centred coordinate for a photo side at the current scale.
    int Centred(int page, int side) const { return page / 2 - RoundInt((long double)side * form->TB1->value() / dpi) / 2; }

    std::unique_ptr<TForm13> form;
    int pw = 0;
    int ph = 0;
    int dpi = 0;
};

struct PaperCase {
    const char* name;
    QPageSize size;
    QPageLayout::Orientation orientation;
    bool fullHeight;  // true: the paper is 329 high, else 497 wide
};

TEST_F(PageSetupTest, PaperPreviewFollowsThePageShape)
{
    // The paper has to fit into 497 x 329. At full height A4 is about 233 wide upright and 465
    // wide on its side, both under 497. The banner would be 877 wide, so its width is the limit
    // and its height becomes 150 * 497 / 400, about 186.
    for (const PaperCase& c : {
             PaperCase{"A4 portrait", QPageSize(QPageSize::A4), QPageLayout::Portrait, true},
             PaperCase{"A4 landscape", QPageSize(QPageSize::A4), QPageLayout::Landscape, true},
             PaperCase{"wide banner", QPageSize(QSizeF(400, 150), QPageSize::Millimeter), QPageLayout::Portrait,
                       false},
         }) {
        UsePdfPage(c.size, c.orientation);
        const int w = GetPrintPageWidth();
        const int h = GetPrintPageHeight();
        form->PageLayout();
        const QRect paper = form->PbColor2->geometry();
        if (c.fullHeight) {
            EXPECT_EQ(paper.height(), 329) << c.name;
            EXPECT_EQ(paper.width(), RoundInt((long double)w * 329 / h)) << c.name;
            EXPECT_LT(paper.width(), 497) << c.name;
        } else {
            EXPECT_EQ(paper.width(), 497) << c.name;
            EXPECT_EQ(paper.height(), RoundInt((long double)h * 497 / w)) << c.name;
        }
        // The paper is centred on the point (256, 172), with half sides cut to whole pixels: a
        // width of 233 gives a left edge of 256 - 116 = 140.
        EXPECT_EQ(paper.left(), 256 - paper.width() / 2) << c.name;
        EXPECT_EQ(paper.top(), 172 - paper.height() / 2) << c.name;
        EXPECT_EQ(form->PBColor1->geometry(), paper.translated(16, 16)) << c.name << ": the shadow";
        EXPECT_DOUBLE_EQ(form->PageScale, static_cast<double>(w) / paper.width()) << c.name;
    }
}

TEST_F(PageSetupTest, RaisingTheScaleEnlargesAndRecentresThePhoto)
{
    form->Ck1->setChecked(true);
    form->Ck2->setChecked(true);
    form->PageLayout();
    // With 1200 dpi and scale 300, for example, the side of 400 covers 400 * 300 / 1200 = 100
    // units, so on a page 9921 wide the position is 4960 - 50 = 4910.
    EXPECT_EQ(form->SpinEdit1->value(), Centred(pw, 400));
    EXPECT_EQ(form->SpinEdit2->value(), Centred(ph, 300));
    const QSize small = form->Image1->size();
    EXPECT_EQ(small.width(), RoundInt(400 / (long double)form->PageScale * 300 / dpi));
    EXPECT_EQ(form->Image1->x(), RoundInt(form->SpinEdit1->value() / (long double)form->PageScale));

    form->SpinEdit3->setValue(600);
    EXPECT_EQ(form->TB1->value(), 600) << "the scale's spin edit moves the track bar";
    const QSize large = form->Image1->size();
    // Both sizes are rounded on their own, so twice the small one can miss the large one by a
    // pixel.
    EXPECT_NEAR(large.width(), 2 * small.width(), 1);
    EXPECT_NEAR(large.height(), 2 * small.height(), 1);
    EXPECT_EQ(form->SpinEdit1->value(), Centred(pw, 400));
    EXPECT_EQ(form->SpinEdit2->value(), Centred(ph, 300));
    EXPECT_LT(form->SpinEdit1->value(), pw / 2 - 400 * 300 / dpi / 2) << "the larger photo starts further left";
}

TEST_F(PageSetupTest, DraggingMovesOnlyTheAxesThatAreNotCentred)
{
    // Set before PageLayout, because a position set from code reaches the preview only with the
    // next layout.
    form->SpinEdit2->setValue(20);
    form->PageLayout();
    form->Ck1->setChecked(true);
    const int centred = form->SpinEdit1->value();
    ASSERT_EQ(centred, Centred(pw, 400));
    const QPoint start = form->Image1->pos();

    form->Image1MouseDown(10, 10);
    form->Image1MouseMove(40, 50);
    EXPECT_FALSE(form->Shape1->isHidden());
    // The pointer went 30 right and 40 down, but Ck1 holds the horizontal axis, so the outline
    // moves down only.
    EXPECT_EQ(form->Shape1->geometry(), form->Image1->geometry().translated(0, 40));
    EXPECT_EQ(form->Image1->pos(), start) << "the photo waits for the button's release";
    form->Image1MouseUp(40, 50);

    EXPECT_TRUE(form->Shape1->isHidden());
    EXPECT_EQ(form->Image1->pos(), start + QPoint(0, 40));
    // Working the position back from a whole preview pixel would lose up to half a pixel times
    // PageScale.
    EXPECT_EQ(form->SpinEdit1->value(), centred) << "the centred axis keeps its exact value";
    EXPECT_EQ(form->SpinEdit2->value(), RoundInt(form->Image1->y() * (long double)form->PageScale));

    form->Image1MouseMove(90, 90);
    EXPECT_TRUE(form->Shape1->isHidden()) << "no drag after the release";
}

TEST_F(PageSetupTest, PositionsSetByTheProgramWaitForTheNextLayout)
{
    form->PageLayout();
    const QPoint before = form->Image1->pos();
    form->SpinEdit1->setValue(500);
    EXPECT_EQ(form->Image1->pos(), before);
    form->PageLayout();
    EXPECT_EQ(form->Image1->x(), RoundInt(500 / (long double)form->PageScale));

    form->Ck2->setChecked(true);
    EXPECT_EQ(form->SpinEdit2->value(), Centred(ph, 300)) << "turning centring on recentres at once";
    EXPECT_EQ(form->Image1->y(), RoundInt(form->SpinEdit2->value() / (long double)form->PageScale));
    form->Ck2->setChecked(false);
    form->SpinEdit2->setValue(7);
    EXPECT_EQ(form->SpinEdit2->value(), 7) << "turning centring off keeps the position free";
}

} // namespace
