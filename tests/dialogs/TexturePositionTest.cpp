// The textures dialog (photo slots of a 3D scene) and the custom position
// dialog (three track bars the preview follows).
#include "dialogs/TForm93.h"
#include "dialogs/TForm95.h"

#include "enhanced/EnhancedRecords.h"
#include "platform/ModalDialog.h"

#include <QListWidget>
#include <QPushButton>
#include <QSlider>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace {

// Each name carries its index, so a text found in a row tells which photo the row refers to.
QStringList PhotoNames(int count)
{
    QStringList names;
    for (int i = 0; i < count; ++i)
        names.append(QStringLiteral("photo%1").arg(i));
    return names;
}

TEST(TexturesDialog, PickerOpensOnTheRowsPhotoAndChoosingWritesTheRow)
{
    TForm95 form(PhotoNames(12), {});
    form.resize(580, 200);
    form.show();
    for (int i = 0; i < 3; ++i)
        form.AddSlot(QStringLiteral("Side %1").arg(i), 5 + i * 2);   // photos 5, 7, 9
    EXPECT_EQ(form.ListView1->topLevelItem(1)->text(1), QStringLiteral("photo7"));
    // Selecting a row brings up the button only; the picker waits until the button is pressed.
    form.ListView1->topLevelItem(1)->setSelected(true);
    EXPECT_FALSE(form.Button1->isHidden());
    EXPECT_TRUE(form.ListView2->isHidden());
    form.Button1Click();
    EXPECT_FALSE(form.ListView2->isHidden());
    ASSERT_NE(form.ListView2->currentItem(), nullptr);
    EXPECT_EQ(form.ListView2->currentRow(), 7);
    EXPECT_EQ(form.SlotPhoto(1), 7);   // opening the picker chooses nothing

    form.ListView2->setCurrentRow(3);   // browsing the picker writes the row at once
    EXPECT_EQ(form.SlotPhoto(1), 3);
    EXPECT_EQ(form.ListView1->topLevelItem(1)->text(1), QStringLiteral("photo3"));
    // A click writes the row like browsing does, but also closes the picker.
    form.ListView2Click(form.ListView2->item(11));
    EXPECT_EQ(form.SlotPhoto(1), 11);
    EXPECT_TRUE(form.ListView2->isHidden());
    EXPECT_EQ(form.SlotPhoto(0), 5);
    // A row that does not exist gives -1 instead of a photo index.
    EXPECT_EQ(form.SlotPhoto(9), -1);
}

TEST(TexturesDialog, ScrollingTheRowOutOfViewHidesButtonAndPicker)
{
    TForm95 form(PhotoNames(4), {});
    // At this height forty rows cannot fit, so scrolling to the last one pushes row 0 out of view.
    form.resize(580, 160);
    form.show();
    for (int i = 0; i < 40; ++i)
        form.AddSlot(QStringLiteral("Slot %1").arg(i), i);
    form.ListView1->topLevelItem(0)->setSelected(true);
    form.Button1Click();
    ASSERT_FALSE(form.Button1->isHidden());
    form.ListView1->scrollToItem(form.ListView1->topLevelItem(39));
    // The draw handler is what places or hides the button for the current scroll position. Calling
    // it directly avoids waiting for a repaint.
    form.ListView1CustomDraw();
    EXPECT_TRUE(form.Button1->isHidden());
    EXPECT_TRUE(form.ListView2->isHidden());
    form.ListView1->scrollToItem(form.ListView1->topLevelItem(0));
    form.ListView1CustomDraw();
    // The row stayed selected while out of view, so its button returns without a new click.
    EXPECT_FALSE(form.Button1->isHidden());
}

TEST(TexturesDialog, SceneSlotsTakeTheirPhotosOnOk)
{
    TAddSceneRcd record{};
    record._3DPhotoSetCnt = 2;
    record.PhotoName[0].Set(QStringLiteral("Front"));
    record.PhotoName[1].Set(QStringLiteral("Back"));
    record.PhotoID[0] = 1;
    record.PhotoID[1] = 6;   // taken modulo the three photos
    ScriptedDialogs dialogs;
    dialogs.Queue([](QDialog& dialog) {
        auto& form = dynamic_cast<TForm95&>(dialog);
        ASSERT_EQ(form.ListView1->topLevelItemCount(), 2);
        EXPECT_TRUE(form.ListView1->topLevelItem(0)->isSelected());
        EXPECT_EQ(form.ListView1->topLevelItem(1)->text(1), QStringLiteral("photo0"));
        // No row is selected here first, because the dialog opens with row 0 selected.
        form.Button1Click();
        form.ListView2Click(form.ListView2->item(2));
        form.BitBtn1->click();
    });
    ASSERT_TRUE(RunAddScenePhotoDialog(nullptr, record, PhotoNames(3), {}));
    EXPECT_EQ(record.PhotoID[0], 2);
    // The stored 6 was brought into range as 6 % 3 = 0, and OK writes that 0 back even though the
    // user did not touch the row.
    EXPECT_EQ(record.PhotoID[1], 0);
    EXPECT_EQ(record._3DPhotoSet[0], 1);
    EXPECT_EQ(record._3DPhotoSet[1], 1);
    // Slot 2 lies beyond the count of two, so its flag is not set.
    EXPECT_EQ(record._3DPhotoSet[2], 0);
}

struct RangeCase {
    float Min, Max;
    int Low, High;
};

TEST(CustomPosition, TrackRangesWidenToTheSceneExtent)
{
    // Each bound is the extent times 30,000, but never narrower than 300,000 either way: 20 gives
    // 600,000 and -12.5 gives -375,000, while 4 would give only 120,000 and so keeps the default.
    for (const RangeCase c : {RangeCase{0, 0, -300000, 300000}, {0, 20, -300000, 600000}, {-4, 4, -300000, 300000},
                              {-12.5f, 0, -375000, 300000}, {-30, 11, -900000, 330000}}) {
        const auto [low, high] = PositionTrackRange(c.Min, c.Max);
        EXPECT_EQ(low, c.Low) << c.Min;
        EXPECT_EQ(high, c.High) << c.Max;
    }
}

TEST(CustomPosition, PreviewFollowsTheBarsAndOkStoresTheirPosition)
{
    std::vector<std::array<float, 3>> moves;
    TCustomPosition position;
    position.Pos3DX = 0.25f;
    position.Pos3DY = -1.0f;
    position.Pos3DZ = 0.5f;
    ScriptedDialogs dialogs;
    dialogs.Queue([](QDialog& dialog) {
        auto& form = dynamic_cast<TForm93&>(dialog);
        // The extent of 20 set below reaches the bar as 20 * 30,000.
        EXPECT_EQ(form.TrackBar1->maximum(), 600000);
        // The bars count in thousandths: 0.25 is shown as 250 and -1.0 as -1000, and the 1500 set
        // below is read back as 1.5.
        EXPECT_EQ(form.TrackBar1->value(), 250);
        EXPECT_EQ(form.TrackBar2->value(), -1000);
        form.TrackBar3->setValue(1500);
        form.BitBtn1->click();
    });
    TSceneExtent extent;
    extent.MaxX = 20;
    ASSERT_TRUE(RunCustomPositionDialog(nullptr, extent, position,
                                        [&](float x, float y, float z) { moves.push_back({x, y, z}); }));
    ASSERT_EQ(moves.size(), 1u);   // setting the dialog up moves nothing
    // One moved bar reports all three coordinates, the two untouched ones with their starting
    // values.
    EXPECT_EQ(moves[0], (std::array<float, 3>{0.25f, -1.0f, 1.5f}));
    EXPECT_EQ(position.Pos3DZ, 1.5f);
    // OK stores the position twice, in the Pos3D fields and in the CustomPos fields.
    EXPECT_EQ(position.CustomPosX, 0.25f);
    EXPECT_EQ(position.CustomPosY, -1.0f);

    dialogs.Queue([](QDialog& dialog) {
        dynamic_cast<TForm93&>(dialog).TrackBar1->setValue(9000);
        dialog.reject();
    });
    // The empty callback has to be tolerated while the bar moves, and rejecting drops the 9.0 that
    // 9000 stands for.
    EXPECT_FALSE(RunCustomPositionDialog(nullptr, extent, position, {}));
    EXPECT_EQ(position.Pos3DX, 0.25f);
}

} // namespace
