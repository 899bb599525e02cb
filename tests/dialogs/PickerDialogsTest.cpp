/*
 * Checks the arithmetic for placing a picture on a canvas, then the dialogs built around such
 * values. The geometry functions are fed from tables of cases and have no window. The position
 * picker is driven through its mouse handlers in the order down, move, up, and its rectangle,
 * layer bitmap, title and spin boxes must agree afterwards. Dialogs that would open another one,
 * or ask for the screen, get a callback or a size from the test instead.
 */
#include "album/kdImageView.h"
#include "dialogmodels/PickerGeometry.h"
#include "dialogmodels/SmallDialogRules.h"
#include "dialogs/TForm22.h"
#include "dialogs/TForm40.h"
#include "dialogs/TForm51.h"
#include "dialogs/TForm85.h"
#include "tests/TestSupport.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>

#include <gtest/gtest.h>

// Handles count from the top left corner down the left side, along the bottom, up the right side
// and back along the top, so even numbers are corners and odd ones edges. A handle reaches 4
// pixels each way: 96 and 104 still hit the one at 100, 105 misses. The middle of the picture is
// no handle and gives -1.
TEST(PickerGeometry, HandlesAreFoundByTheirSquaresInIndexOrder)
{
    const TPickerRect r{100, 50, 200, 100};
    struct Case {
        int x, y, handle;
    };
    const Case cases[] = {{100, 50, 0}, {96, 46, 0},  {104, 54, 0},  {105, 50, -1}, {100, 100, 1}, {100, 150, 2},
                          {200, 150, 3}, {300, 150, 4}, {300, 100, 5}, {300, 50, 6},  {200, 50, 7},  {200, 100, -1}};
    for (const Case& c : cases)
        EXPECT_EQ(GetPosID(r, c.x, c.y), c.handle) << c.x << "," << c.y;
    // A picture of 4 x 4: its handles overlap and the first index wins.
    EXPECT_EQ(GetPosID(TPickerRect{0, 0, 4, 4}, 2, 2), 0);
    EXPECT_EQ(HandleCursor(0), Qt::SizeFDiagCursor);
    EXPECT_EQ(HandleCursor(5), Qt::SizeHorCursor);
    EXPECT_EQ(HandleCursor(6), Qt::SizeBDiagCursor);
    EXPECT_EQ(HandleCursor(7), Qt::SizeVerCursor);
    // No handle means that the whole picture would be moved, hence the cursor with four arrows.
    EXPECT_EQ(HandleCursor(-1), Qt::SizeAllCursor);
}

TEST(PickerGeometry, HandleDragsResizeKeepTheOppositeEdgesAndTurnOver)
{
    const TPickerRect r{100, 50, 200, 100};  // right 300, bottom 150
    struct Case {
        int handle, x, y;
        bool shift;
        TPickerRect out;
    };
    // The edges opposite the handle stay. Handle 0 pulled to 80,40 keeps right 300 and bottom 150,
    // so the size is 220 x 110. An edge handle ignores the other coordinate, hence the 999. Past
    // the opposite edge, that edge becomes the near one: handle 1 at x 350 gives left 300, width
    // 50. With Shift, a corner takes its height from the width (300 x 100 / 200 = 150) and ignores
    // y; an edge handle ignores Shift.
    const Case cases[] = {
        {0, 80, 40, false, {80, 40, 220, 110}},
        {1, 150, 999, false, {150, 50, 150, 100}},
        {2, 120, 170, false, {120, 50, 180, 120}},
        {3, 999, 170, false, {100, 50, 200, 120}},
        {4, 320, 160, false, {100, 50, 220, 110}},
        {5, 250, 0, false, {100, 50, 150, 100}},
        {6, 310, 30, false, {100, 30, 210, 120}},
        {7, 0, 20, false, {100, 20, 200, 130}},
        // Past the opposite edge: the picture turns over that edge.
        {1, 350, 0, false, {300, 50, 50, 100}},
        {7, 0, 190, false, {100, 150, 200, 40}},
        {4, 60, 10, false, {60, 10, 40, 40}},
        // Never below 2 x 2.
        {4, 100, 50, false, {100, 50, 2, 2}},
        {0, 300, 150, false, {300, 150, 2, 2}},
        // Shift keeps the proportions of a corner: height follows width.
        {4, 400, 0, true, {100, 50, 300, 150}},
        {0, 0, 0, true, {0, 0, 300, 150}},
        {2, 200, 999, true, {200, 50, 100, 50}},
        {6, 200, 999, true, {100, 100, 100, 50}},
        {5, 400, 0, true, {100, 50, 300, 100}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DragHandle(r, c.handle, c.x, c.y, c.shift), c.out)
            << "handle " << c.handle << " to " << c.x << "," << c.y;
    // 200 x 100 at the origin, bottom-right pulled to x = 300 with Shift: the height follows.
    EXPECT_EQ(DragHandle(TPickerRect{0, 0, 200, 100}, 4, 300, 0, true), (TPickerRect{0, 0, 300, 150}));
}

TEST(PickerGeometry, FractionsPlaceAndComeBack)
{
    struct Case {
        double posX, posY, scaleX, scaleY;
        TPickerRect placed;
    };
    // An 800 x 600 canvas and a 200 x 100 picture.
    const Case cases[] = {
        {0, 0, 1, 1, {300, 250, 200, 100}},          // zero positions centre it
        {0.25, 0.5, 0.5, 2, {200, 300, 100, 200}},
        {0.1, 0, 0.001, 0.001, {80, 250, 2, 2}},     // never below 2 x 2
        {-0.1, 0.9, 1.5, 1, {-80, 540, 300, 100}},
    };
    for (const Case& c : cases) {
        // A position is a share of the canvas and a scale a share of the picture: 0.25 x 800 = 200
        // and 0.5 x 200 = 100. A zero centres its own axis by the unscaled picture, which is why
        // the third case has y 250, (600 - 100) / 2, although its height is 2.
        const TPickerRect r = PlacementFromFractions(800, 600, 200, 100, c.posX, c.posY, c.scaleX, c.scaleY);
        EXPECT_EQ(r, c.placed) << c.posX << "," << c.posY;
        double x = 0, y = 0, sx = 0, sy = 0;
        // The way back starts from the placed rectangle, so it does not return the input where
        // that was centred or clamped: a centred x of 0 comes back as 300 / 800 = 0.375, and a
        // scale of 0.001 as 2 / 200 = 0.01.
        FractionsFromPlacement(r, 800, 600, 200, 100, x, y, sx, sy);
        EXPECT_DOUBLE_EQ(x, r.L / 800.0);
        EXPECT_DOUBLE_EQ(y, r.T / 600.0);
        EXPECT_DOUBLE_EQ(sx, r.W / 200.0);
        EXPECT_DOUBLE_EQ(sy, r.H / 100.0);
    }
}

TEST(SizeDialog, LockKeepsTheProportionOfTheBaseSize)
{
    TForm51 form;
    form.SetSize(400, 300);
    EXPECT_EQ(form.SpinEdit1->value(), 400);
    EXPECT_EQ(form.SpinEdit2->value(), 300);
    form.SpinEdit1->setValue(200);
    // Each box drives the other by the base size, here 200 x 300 / 400 = 150.
    EXPECT_EQ(form.SpinEdit2->value(), 150);
    form.SpinEdit2->setValue(100);
    EXPECT_EQ(form.SpinEdit1->value(), 133);   // round(100 × 400 ÷ 300)
    form.CK1->setChecked(false);
    form.SpinEdit1->setValue(999);
    EXPECT_EQ(form.SpinEdit2->value(), 100);
    // The bases stay those the opener set.
    form.CK1->setChecked(true);
    // 150 x 400 / 300 = 200. Had the unlocked 999 x 100 become the new base, the width would be
    // about 1499.
    form.SpinEdit2->setValue(150);
    EXPECT_EQ(form.SpinEdit1->value(), 200);
    // A base of 0 cannot be divided by, so the value comes back unchanged.
    EXPECT_EQ(LockedSide(5, 3, 0), 5);
}

TEST(PositionPicker, DragsAndTypedValuesMoveAndSizeLayerOne)
{
    TForm22 form;
    Bitmap picture = Bitmap::Filled(200, 100, PixelFormat::pf32bit, 255);
    ASSERT_TRUE(form.Prepare(800, 600, picture, QRect(0, 0, 200, 100)));
    EXPECT_EQ(form.LayerRect(), (TPickerRect{0, 0, 200, 100}));
    EXPECT_FALSE(form.kdImg1->Layers[0].Visible);
    // Shift-drag of the bottom-right handle.
    form.kdImg1MouseDown(200, 100);
    form.kdImg1MouseMove(250, 10, true);
    // The release counts as the last move: the width follows x 300 rather than the 250 of the move
    // before, and Shift makes the height 150.
    form.kdImg1MouseUp(300, 0, true);
    EXPECT_EQ(form.LayerRect(), (TPickerRect{0, 0, 300, 150}));
    EXPECT_EQ(form.kdImg1->Layers[1].Bitmap->Width(), 300);
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Pos: X: 0 , Y: 0  Size: 300 X 150"));
    // Dragging the picture itself moves it.
    form.kdImg1MouseDown(100, 70);
    form.kdImg1MouseMove(130, 90, false);
    form.kdImg1MouseUp(130, 90, false);
    EXPECT_EQ(form.LayerRect(), (TPickerRect{30, 20, 300, 150}));
    EXPECT_EQ(form.SpinEdit2->value(), 30);
    // Typed position and the size dialog.
    form.SpinEdit3->setValue(44);
    EXPECT_EQ(form.LayerRect().T, 44);
    // Stands in for the size dialog: it gets the current size, writes the new one through the
    // references and returns true for OK. The top left corner stays where it was.
    form.RunSizeDialog = [](int& w, int& h) {
        EXPECT_EQ(w, 300);
        EXPECT_EQ(h, 150);
        w = 90;
        h = 60;
        return true;
    };
    form.Button1Click();
    EXPECT_EQ(form.LayerRect(), (TPickerRect{30, 44, 90, 60}));
}

TEST(AspectDialog, ScreenRatioPreselectsTheChoice)
{
    struct Case {
        QSize screen;
        bool wide;
    };
    // 1366 x 768 is only close to 16:9 and still counts as wide, while 16:10 (1440 x 900) does
    // not. An empty size must give false instead of a division by zero.
    const Case cases[] = {{{1920, 1080}, true}, {{1280, 1024}, false}, {{1366, 768}, true},
                          {{1280, 720}, true},  {{1024, 768}, false},  {{1440, 900}, false}, {{0, 0}, false}};
    for (const Case& c : cases) {
        EXPECT_EQ(ScreenSuggestsWide(c.screen), c.wide) << c.screen.width() << "x" << c.screen.height();
        if (c.screen.isEmpty())
            continue;
        // The screen size is passed in, so the preselection does not depend on the machine that
        // runs the test.
        TForm85 form(nullptr, c.screen);
        EXPECT_EQ(form.RadioButton2->isChecked(), c.wide);
        EXPECT_EQ(form.RadioButton1->isChecked(), !c.wide);
    }
}

TEST(BatchDialog, DurationsAreRepairedToNumbers)
{
    struct Case {
        const char* in;
        const char* out;
    };
    const Case cases[] = {{"abc", "1.5"}, {"", "1.5"}, {"2.50", "2.5"}, {"3", "3"},     {"3.", "3"},
                          {".5", "0.5"},  {"1.2.3", "1.5"}, {"0.6725", "0.6725"}, {"007", "7"}, {"inf", "1.5"}};
    for (const Case& c : cases)
        EXPECT_EQ(RepairDurationText(QString::fromLatin1(c.in)), QString::fromLatin1(c.out)) << c.in;
    TForm40 form;
    EXPECT_EQ(form.Edit1->text(), QStringLiteral("1.5"));
    form.Edit1->setText(QStringLiteral("abc"));
    form.Edit2->setText(QStringLiteral("2.0"));
    form.BitBtn1Click();
    EXPECT_EQ(form.Edit1->text(), QStringLiteral("1.5"));
    EXPECT_EQ(form.Edit2->text(), QStringLiteral("2"));
    EXPECT_EQ(form.result(), QDialog::Accepted);
    // Typing lets digits and the point through only.
    QString typed = QStringLiteral("1a");
    int pos = 0;
    // Invalid, unlike Intermediate, makes a line edit reject the keystroke, so the letter never
    // appears in the box.
    EXPECT_EQ(form.Edit1->validator()->validate(typed, pos), QValidator::Invalid);
}
