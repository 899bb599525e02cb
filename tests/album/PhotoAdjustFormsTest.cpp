/*
 * Drives the photo adjustment form TForm27 by calling its mouse and button handlers directly, then
 * checks the selection in kdImg and the bytes of layer 0 against the untouched photo. The fixture
 * loads a 120 × 90 photo; a test picks a tool, drags, and confirms or cancels. The tilt and
 * brightness dialogs are answered by a callback that OnNextDialog must be given before the click
 * that opens them. The last tests show the form or send it real key events, to cover fitting to
 * the view and the Esc and Enter keys.
 */
#include "album/TForm27.h"
#include "album/TForm28.h"
#include "album/TForm29.h"
#include "album/Settings.h"
#include "album/kdImageView.h"
#include "platform/Bitmap.h"
#include "platform/DelphiMath.h"
#include "tests/TestSupport.h"

#include <QApplication>
#include <QScrollArea>
#include <QTest>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

namespace {

// A photo of four quadrants: red-dominant top left, grey elsewhere.
Bitmap TestPhoto(int w, int h)
{
    Bitmap bmp(w, h, PixelFormat::pf24bit);
    for (int y = 0; y < h; ++y) {
        std::uint8_t* p = bmp.ScanLine(y);
        for (int x = 0; x < w; ++x, p += 3) {
            // The bytes are blue, green, red. Blue and green change with x and y, so a pixel
            // copied from the wrong place shows.
            p[0] = std::uint8_t((x * 3 + y) & 0xFF);
            p[1] = std::uint8_t((x + y * 2) & 0xFF);
            p[2] = std::uint8_t(x < w / 2 && y < h / 2 ? 220 : 90);
        }
    }
    return bmp;
}

bool SameBytes(const Bitmap& a, const Bitmap& b)
{
    if (a.Width() != b.Width() || a.Height() != b.Height() || a.Format() != b.Format())
        return false;
    // Compares only the bytes that hold pixels, so padding at the end of a row cannot make equal
    // pictures differ.
    for (int y = 0; y < a.Height(); ++y)
        if (std::memcmp(a.ScanLine(y), b.ScanLine(y), std::size_t(a.Width() * a.BytesPerPixel())) != 0)
            return false;
    return true;
}

class AdjustmentFormTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        form = std::make_unique<TForm27>();
        original = TestPhoto(120, 90);
        ASSERT_TRUE(form->kdImg->LoadFromBitmap(original));
        // At zoom 1 a mouse position is a pixel of the photo, which the coordinates in the tests
        // count on.
        form->kdImg->ZoomValue = 1.0;
        form->kdImg->ApplyZoom();
    }
    void UseCropTool()
    {
        // setChecked() emits no clicked signal, so the handler is called by hand.
        form->ToolButton1->setChecked(true);
        form->ToolButton1Click();
        ASSERT_EQ(form->ToolBar1Tag, 1);
    }
    void Drag(int x0, int y0, int x1, int y1, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        form->kdImgMouseDown(Qt::LeftButton, mods, x0, y0);
        form->kdImgMouseMove(mods, (x0 + x1) / 2, (y0 + y1) / 2);
        form->kdImgMouseMove(mods, x1, y1);
        form->kdImgMouseUp(Qt::LeftButton, mods, x1, y1);
    }
    QRect SelectedArea() const
    {
        // SelectionBounds() answers relative to the region's Left and Top, maximum first. Both
        // points are selected pixels, which is what QRect's two-point form expects.
        QPoint maxPoint, minPoint;
        form->kdImg->SelectionBounds(0, maxPoint, minPoint);
        return QRect(minPoint + QPoint(form->kdImg->SelRgn.Left, form->kdImg->SelRgn.Top),
                     maxPoint + QPoint(form->kdImg->SelRgn.Left, form->kdImg->SelRgn.Top));
    }
    std::unique_ptr<TForm27> form;
    Bitmap original;
};

TEST_F(AdjustmentFormTest, ControlsCarryTheirCaptions)
{
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Adjustment"));
    EXPECT_EQ(form->ToolButton1->text(), QStringLiteral("Cut"));
    EXPECT_EQ(form->ToolButton3->text(), QStringLiteral("Remove red-eye"));
    EXPECT_EQ(form->BitBtn3->text(), QStringLiteral("&Confirm"));
    EXPECT_EQ(form->kdImg->objectName(), QStringLiteral("kdImg"));
    // The form is not shown here, so isVisible() would be false for any child; isVisibleTo() tells
    // whether the panel would appear with the form.
    EXPECT_FALSE(form->Panel3->isVisibleTo(form.get()));
    EXPECT_FALSE(form->SelTimer->isActive());
    EXPECT_EQ(form->SelTimer->interval(), 200);
}

TEST_F(AdjustmentFormTest, DraggedBoxCropsThePhoto)
{
    UseCropTool();
    Drag(10, 20, 59, 49);
    ASSERT_TRUE(form->kdImg->SelRgn.Active);
    EXPECT_TRUE(form->Panel3->isVisibleTo(form.get()));
    EXPECT_TRUE(form->HandlesShown());
    EXPECT_TRUE(form->SelTimer->isActive());
    EXPECT_EQ(form->kdImg->SelRgn.Points[0], QPoint(10, 20));
    // The second point lies one past the last pixel dragged over, so the box is 60 - 10 = 50 wide
    // and 50 - 20 = 30 high.
    EXPECT_EQ(form->kdImg->SelRgn.Points[1], QPoint(60, 50));
    form->BitBtn3Click();
    EXPECT_FALSE(form->kdImg->SelRgn.Active);
    EXPECT_FALSE(form->Panel3->isVisibleTo(form.get()));
    EXPECT_EQ(form->kdImg->ImageWidth, 50);
    EXPECT_EQ(form->kdImg->ImageHeight, 30);
    Bitmap flat;
    ASSERT_TRUE(form->kdImg->FlattenToBitmap(flat, false));
    ASSERT_EQ(flat.Width(), 50);
    // The crop's top-left pixel is the photo's (10, 20).
    EXPECT_EQ(std::memcmp(flat.ScanLine(0), original.ScanLine(20) + 10 * 3, 3), 0);
    // The crop's last pixel, column 49 of row 29, is the photo's (59, 49). The flattened picture
    // has four bytes a pixel and the photo three, so only the three colour bytes are compared.
    EXPECT_EQ(std::memcmp(flat.ScanLine(29) + 49 * 4, original.ScanLine(49) + 59 * 3, 3), 0);
}

TEST_F(AdjustmentFormTest, ClickWithoutDragSelectsOnePixelAndShiftSquares)
{
    UseCropTool();
    form->kdImgMouseDown(Qt::LeftButton, Qt::NoModifier, 30, 40);
    form->kdImgMouseUp(Qt::LeftButton, Qt::NoModifier, 30, 40);
    ASSERT_TRUE(form->kdImg->SelRgn.Active);
    EXPECT_TRUE(form->Panel3->isVisibleTo(form.get()));
    EXPECT_EQ(SelectedArea(), QRect(QPoint(30, 40), QPoint(30, 40)));

    // With Shift the height follows the horizontal distance.
    Drag(5, 5, 35, 12, Qt::ShiftModifier);
    EXPECT_EQ(form->kdImg->SelRgn.Points[0], QPoint(5, 5));
    // The drag goes 30 across and 7 down; Shift makes it 30 down, so the last pixel is (35, 35)
    // and the corner one past it.
    EXPECT_EQ(form->kdImg->SelRgn.Points[1], QPoint(36, 36));

    // Cancel drops the selection and hides the crop buttons.
    form->BitBtn4Click();
    EXPECT_FALSE(form->kdImg->SelRgn.Active);
    EXPECT_FALSE(form->Panel3->isVisibleTo(form.get()));
}

TEST_F(AdjustmentFormTest, HandlesResizeAndMoveTheBox)
{
    UseCropTool();
    Drag(10, 10, 49, 29);  // 40 × 20 from (10, 10)
    // Bottom-right handle at (50, 30), dragged by 20 across with Shift: the
    // height keeps the 2:1 ratio.
    form->kdImgMouseDown(Qt::LeftButton, Qt::ShiftModifier, 51, 31);
    form->kdImgMouseMove(Qt::ShiftModifier, 71, 31);
    form->kdImgMouseUp(Qt::LeftButton, Qt::ShiftModifier, 71, 31);
    EXPECT_EQ(form->kdImg->SelRgn.Points[0], QPoint(10, 10));
    // 20 more across makes the width 60 and so the height 30, which puts the corner at (10 + 60,
    // 10 + 30). The press was one pixel off the handle and still has to catch it.
    EXPECT_EQ(form->kdImg->SelRgn.Points[1], QPoint(70, 40));
    // A middle handle ignores Shift.
    form->kdImgMouseDown(Qt::LeftButton, Qt::ShiftModifier, 70, 25);
    // No move comes before this release, so the release itself must apply its position. At 2:1 the
    // new width of 70 would put the bottom at 45; it stays at 40.
    form->kdImgMouseUp(Qt::LeftButton, Qt::ShiftModifier, 80, 25);
    EXPECT_EQ(form->kdImg->SelRgn.Points[1], QPoint(80, 40));
    // Inside the box a drag moves it.
    form->kdImgMouseDown(Qt::LeftButton, Qt::NoModifier, 30, 20);
    form->kdImgMouseMove(Qt::NoModifier, 35, 27);
    form->kdImgMouseUp(Qt::LeftButton, Qt::NoModifier, 35, 27);
    // The move of 5 across and 7 down shows in Left and Top, the offset SelectedArea() adds to the
    // bounds.
    EXPECT_EQ(form->kdImg->SelRgn.Left, 5);
    EXPECT_EQ(form->kdImg->SelRgn.Top, 7);
    EXPECT_TRUE(form->kdImg->SelRgn.Active);
}

TEST_F(AdjustmentFormTest, CtrlAddsAFreeMaskWithHandlesFromItsBounds)
{
    UseCropTool();
    Drag(10, 10, 19, 19);
    Drag(40, 30, 49, 39, Qt::ControlModifier);
    ASSERT_TRUE(form->kdImg->SelRgn.Active);
    EXPECT_EQ(form->kdImg->SelRgn.Kind, 4);
    EXPECT_EQ(SelectedArea(), QRect(QPoint(10, 10), QPoint(49, 39)));
    // Handles are relative to the region's Left and Top; 0 is the top-left one and 4 the
    // bottom-right. On a mask the latter stands on the last pixel, on a box one past it.
    const QPoint expected[2] = {QPoint(10, 10) - QPoint(form->kdImg->SelRgn.Left, form->kdImg->SelRgn.Top),
                                QPoint(49, 39) - QPoint(form->kdImg->SelRgn.Left, form->kdImg->SelRgn.Top)};
    EXPECT_EQ(form->Handles()[0], expected[0]);
    EXPECT_EQ(form->Handles()[4], expected[1]);
}

TEST_F(AdjustmentFormTest, DraggingAFreeMaskHandleStretchesItsContent)
{
    UseCropTool();
    Drag(10, 10, 19, 19);
    Drag(40, 30, 49, 39, Qt::ControlModifier);
    ASSERT_EQ(form->kdImg->SelRgn.Kind, 4);
    // The bottom-right handle stands at the mask's last pixel (49, 39): drag
    // it to (89, 69), doubling the 40 × 30 box from (10, 10).
    form->kdImgMouseDown(Qt::LeftButton, Qt::NoModifier, 49, 39);
    // This stop on the way must leave no trace: the result follows from the press and the release
    // alone, 40 across and 30 down.
    form->kdImgMouseMove(Qt::NoModifier, 70, 50);
    form->kdImgMouseUp(Qt::LeftButton, Qt::NoModifier, 89, 69);
    const TSelRgn& sel = form->kdImg->SelRgn;
    ASSERT_TRUE(sel.Active);
    ASSERT_TRUE(sel.Mask);
    EXPECT_EQ(sel.Kind, 4);
    EXPECT_EQ(SelectedArea(), QRect(QPoint(10, 10), QPoint(89, 69)));
    EXPECT_EQ(form->Handles()[0], QPoint(10, 10) - QPoint(sel.Left, sel.Top));
    EXPECT_EQ(form->Handles()[4], QPoint(89, 69) - QPoint(sel.Left, sel.Top));
    // Each square doubled in place; the gaps between them stay unselected.
    const auto selected = [&](int x, int y) {
        // A point outside the mask counts as unselected and is sorted out before ScanLine() is
        // asked for its row. sel refers to the form's live region, so the probes have to run
        // before the crop.
        const int mx = x - sel.Left, my = y - sel.Top;
        return mx >= 0 && my >= 0 && mx < sel.Mask->Width() && my < sel.Mask->Height() &&
               sel.Mask->ScanLine(my)[mx] != 0;
    };
    struct Probe {
        QPoint at;
        bool inside;
    };
    // Distances from (10, 10) double. The first square, 10..19 both ways, becomes 10..29; the
    // second, x 40..49 and y 30..39, becomes x 70..89 and y 50..69.
    const Probe probes[] = {{{12, 12}, true},  {{27, 27}, true},  {{72, 52}, true},  {{87, 67}, true},
                            {{50, 20}, false}, {{20, 60}, false}, {{50, 40}, false}, {{95, 75}, false}};
    for (const Probe& p : probes)
        EXPECT_EQ(selected(p.at.x(), p.at.y()), p.inside) << p.at.x() << ", " << p.at.y();
    // Confirming crops to the stretched box.
    form->BitBtn3Click();
    EXPECT_EQ(form->kdImg->ImageWidth, 80);
    EXPECT_EQ(form->kdImg->ImageHeight, 60);
}

TEST_F(AdjustmentFormTest, AutomaticLevelsClipWhatTheSettingsSay)
{
    // Grey columns 50..149, ten pixels each: the luminance histogram is flat.
    Bitmap ramp(100, 10, PixelFormat::pf24bit);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 100; ++x)
            std::memset(ramp.ScanLine(y) + x * 3, 50 + x, 3);
    // Per mille clipped at each end: Round(1000 × low / 1000) pixels from the
    // bottom, likewise from the top; a missing value clips 10.
    struct Case {
        int low, high;  // -1: no value stored
        int lo, hi;     // the grey values that become 0 and 255
    };
    // A column is 10 of the 1000 pixels, so 10 per mille clips one column. Low 100 clips ten,
    // 50..59, and high 50 clips five, 145..149; low 300 clips thirty, up to 79. The pair 0 and 255
    // in the third case lies outside the ramp and stands for nothing clipped.
    const Case cases[] = {{-1, -1, 50, 149}, {100, 50, 59, 145}, {0, 0, 0, 255}, {300, 10, 79, 149}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "low " << c.low << " high " << c.high);
        // Both options are set or deleted in each round, as a stored value would carry over from
        // the round before.
        for (const auto& [ident, value] : {std::pair{QStringLiteral("AutoLevelsLow"), c.low},
                                           std::pair{QStringLiteral("AutoLevelsHigh"), c.high}})
            ASSERT_TRUE(value < 0 ? DeleteRegValue(QStringLiteral("Option"), ident)
                                  : WriteRegInt(QStringLiteral("Option"), ident, value));
        // The previous round changed the layer, so each one starts from the ramp again.
        ASSERT_TRUE(form->kdImg->LoadFromBitmap(ramp));
        form->N1Click();
        const Bitmap& out = *form->kdImg->Layers[0].Bitmap;
        const auto grey = [&](int value) { return int(out.ScanLine(5)[(value - 50) * out.BytesPerPixel()]); };
        if (c.lo >= 50) {
            EXPECT_EQ(grey(c.lo), 0);
            // The neighbouring grey must survive, which pins the cut to exactly one column.
            EXPECT_GT(grey(c.lo + 1), 0);
        } else {
            EXPECT_EQ(grey(50), 50);  // nothing clipped: the photo stays
        }
        if (c.hi <= 149) {
            EXPECT_EQ(grey(c.hi), 255);
            EXPECT_LT(grey(c.hi - 1), 255);
        } else {
            EXPECT_EQ(grey(149), 149);
        }
    }
    DeleteRegValue(QStringLiteral("Option"), QStringLiteral("AutoLevelsLow"));
    DeleteRegValue(QStringLiteral("Option"), QStringLiteral("AutoLevelsHigh"));
}

TEST_F(AdjustmentFormTest, RedEyeToolPullsRedDown)
{
    form->ToolButton3->setChecked(true);
    form->ToolButton3Click();
    ASSERT_EQ(form->ToolBar1Tag, 2);
    Drag(10, 10, 50, 40);  // inside the red-dominant quadrant
    const std::uint8_t* centre = form->kdImg->Layers[0].Bitmap->ScanLine(25) + 30 * 3;
    const std::uint8_t* before = original.ScanLine(25) + 30 * 3;
    const int g = before[1], b = before[0];
    // At (30, 25), the middle of the drag, blue is 115, green 80 and red 220, so red must drop to
    // 80 + 35 / 2 = 97: halfway between the other two, in whole numbers.
    EXPECT_EQ(centre[2], std::min(g, b) + (std::max(g, b) - std::min(g, b)) / 2);
    EXPECT_EQ(centre[1], before[1]);
    // Outside the ellipse and its margin the photo stays.
    EXPECT_EQ(std::memcmp(form->kdImg->Layers[0].Bitmap->ScanLine(80), original.ScanLine(80), 120 * 3), 0);
}

TEST_F(AdjustmentFormTest, BrightnessAndContrastCancelRestoresTheBytes)
{
    // Cancel after several previews: the layer is the photo again, byte for byte.
    OnNextDialog<TForm29>(
        [](TForm29& dlg) {
            // Tb1 is tied to SpinEdit1 and Tb2 to SpinEdit2; the value set last wins on both
            // controls, so -70 gives way to 90.
            dlg.Tb1->setValue(40);
            dlg.SpinEdit2->setValue(-70);
            dlg.Tb2->setValue(90);
            EXPECT_EQ(dlg.SpinEdit1->value(), 40);
            EXPECT_EQ(dlg.SpinEdit2->value(), 90);
        },
        false);
    form->N3Click();
    EXPECT_TRUE(SameBytes(*form->kdImg->Layers[0].Bitmap, original));

    // OK keeps the last preview: the document's own brightness and contrast
    // with contrast from Tb2 and brightness from Tb1.
    OnNextDialog<TForm29>(
        [](TForm29& dlg) {
            dlg.Tb2->setValue(-30);
            dlg.SpinEdit1->setValue(25);
            EXPECT_EQ(dlg.Tb1->value(), 25);
        },
        true);
    form->N3Click();
    TkdImageVcl expected;
    ASSERT_TRUE(expected.LoadFromBitmap(original));
    // Computed from the untouched photo in one step, so previews that built on one another would
    // show up as a difference.
    ASSERT_TRUE(expected.AdjustBrightnessContrast(0, original, -30, 25));
    EXPECT_TRUE(SameBytes(*form->kdImg->Layers[0].Bitmap, *expected.Layers[0].Bitmap));
    // Rules out that both sides match because neither changed anything.
    EXPECT_FALSE(SameBytes(*form->kdImg->Layers[0].Bitmap, original));
}

TEST_F(AdjustmentFormTest, TiltTurnsTheDocumentOnOkOnly)
{
    OnNextDialog<TForm28>([](TForm28& dlg) { dlg.TB->setValue(30); }, false);
    form->ToolButton2Click();
    EXPECT_EQ(form->kdImg->ImageWidth, 120);

    int previewWidth = 0;
    OnNextDialog<TForm28>(
        [&](TForm28& dlg) {
            EXPECT_EQ(dlg.Source.Width(), 185);   // 120 × 90 fitted into 185 × 161
            // The width is the tighter limit, as 185 / 120 is less than 161 / 90; 90 × 185 / 120 =
            // 138.75 gives 139.
            EXPECT_EQ(dlg.Source.Height(), 139);
            dlg.TB->setValue(90);
            EXPECT_EQ(dlg.Label1->text(), QStringLiteral("Angle: 90"));
            previewWidth = dlg.Image1->pixmap().width();
        },
        true);
    form->ToolButton2Click();
    // A quarter turn swaps the sides: the preview is as wide as its source was high, and the
    // document becomes 90 × 120.
    EXPECT_EQ(previewWidth, 139);
    EXPECT_EQ(form->kdImg->ImageWidth, 90);
    EXPECT_EQ(form->kdImg->ImageHeight, 120);
}

} // namespace

// The shown form fits the photo to its view, and fits it again when resized.
TEST_F(AdjustmentFormTest, ResizingTheFormFitsThePhotoAgain)
{
    // Larger than the form at either size used here, so fitting needs a zoom below 1 both times.
    original = TestPhoto(1200, 900);
    ASSERT_TRUE(form->kdImg->LoadFromBitmap(original));
    form->resize(700, 600);
    form->show();
    // The wait lets events run until the title names the scaling; only then is ZoomValue taken as
    // the fitted one.
    ASSERT_TRUE(WaitUntil([&] { return form->windowTitle().contains(QStringLiteral("View scaling")); }));
    const double small = form->kdImg->ZoomValue;
    EXPECT_LT(small, 1.0);
    form->resize(1100, 950);
    ASSERT_TRUE(WaitUntil([&] { return form->kdImg->ZoomValue > small + 0.05; }))
        << "zoom stayed at " << form->kdImg->ZoomValue;
    const QSize view = form->ScrollBox1->viewport()->size();
    EXPECT_LE(form->kdImg->width(), view.width());
    EXPECT_LE(form->kdImg->height(), view.height());
    // The title gives the zoom in per cent with one decimal: 0.4567 would show as 45.7.
    EXPECT_TRUE(form->windowTitle().contains(QString::number(DelphiRound(form->kdImg->ZoomValue * 1000.0) / 10.0)))
        << form->windowTitle().toStdString();
    form->hide();
}

// Esc with a crop box drops the box and keeps the dialog and its other work;
// without a box, Esc cancels the dialog. Enter with a box crops.
TEST_F(AdjustmentFormTest, EscapeDropsTheCropBoxBeforeItCancels)
{
    UseCropTool();
    Drag(10, 20, 59, 49);
    ASSERT_TRUE(form->Panel3->isVisibleTo(form.get()));
    QTest::keyClick(form.get(), Qt::Key_Escape);
    EXPECT_FALSE(form->kdImg->SelRgn.Active);
    EXPECT_FALSE(form->Panel3->isVisibleTo(form.get()));
    EXPECT_EQ(form->result(), 0);
    EXPECT_EQ(form->kdImg->ImageWidth, 120);

    Drag(10, 20, 59, 49);
    ASSERT_TRUE(form->Panel3->isVisibleTo(form.get()));
    QTest::keyClick(form.get(), Qt::Key_Return);
    EXPECT_EQ(form->kdImg->ImageWidth, 50);
    EXPECT_EQ(form->kdImg->ImageHeight, 30);
    // Enter was spent on the crop and did not also accept the dialog, for which the result would
    // be 1.
    EXPECT_EQ(form->result(), 0);

    QTest::keyClick(form.get(), Qt::Key_Escape);
    EXPECT_EQ(form->result(), int(QDialog::Rejected));
}
