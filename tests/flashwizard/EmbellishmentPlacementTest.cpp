// The Flash wizard's embellishment dialog places its picture through the
// position picker: the placement counts in the picture's own pixels, and the
// picker holds no more of the picture than it can show.
#include "dialogs/TForm22.h"
#include "flashwizard/TForm44.h"
#include "imaging/kdImageVcl.h"
#include "album/kdImageView.h"
#include "platform/ModalDialog.h"
#include "tests/PhotoCompare.h"
#include "tests/TestSupport.h"
#include "tests/platform/PictureFixtures.h"

#include <QPoint>
#include <QPushButton>
#include <QSpinBox>

#include <gtest/gtest.h>

#include <optional>

namespace {

struct PickerSeen {
    QSize Held;          // the layer's bitmap in the picker
    TPickerRect Layer;   // in canvas pixels
};

// "调整位置..." on the dialog's current picture: the picker is shown, moved to
// left when given, and accepted.
PickerSeen Place(TForm44& dialog, std::optional<int> left)
{
    PickerSeen seen;
    ScriptedDialogs dialogs;
    dialogs.Queue([&](QDialog& d) {
        auto* picker = qobject_cast<TForm22*>(&d);
        ASSERT_NE(picker, nullptr);
        ASSERT_GE(picker->kdImg1->LayersCount, 2);
        const Bitmap& layer = *picker->kdImg1->Layers[1].Bitmap;
        seen.Held = QSize(layer.Width(), layer.Height());
        seen.Layer = picker->LayerRect();
        if (left)
            picker->SpinEdit2->setValue(*left);
        picker->accept();
    });
    dialog.BitBtn3->click();
    EXPECT_EQ(dialogs.Shown.size(), 1);
    return seen;
}

} // namespace

// An ordinary picture is held and placed as it always was; one announcing
// 16384 x 16383 pixels in a few hundred bytes is held at most 4,096 pixels a
// side, placed in its own pixels all the same: left alone its placement is
// exactly what it was, moved it lands where it was moved to.
TEST(EmbellishmentPlacement, ThePickerPlacesInOwnPixelsAndHoldsWhatItShows)
{
    const QString dir = MakeTestDir(QStringLiteral("placement"));
    struct Case {
        const char* What;
        QByteArray Bytes;
        QSize Held;
        QPoint Centred;  // the picture at its own size, centred on the 800 x 600 window
    };
    const Case cases[] = {
        {"a 300 x 200 picture", SmoothPhotoJpeg(300, 200), {300, 200}, {250, 200}},
        {"a picture announcing 16384 x 16383", picturefixture::AnnouncingJpeg(16384, 16383), {4096, 4096},
         {-7792, -7892}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        const QString file = dir + QStringLiteral("/%1.jpg").arg(c.Held.width());
        ASSERT_TRUE(WriteTestFile(file, c.Bytes));
        TForm44 dialog(nullptr, 0);
        ASSERT_EQ(dialog.WindowWidth, 800);
        ASSERT_EQ(dialog.WindowHeight, 600);
        dialog.AddPicZoom(file);

        const bool measured = ResetPeakMemory();
        const double before = PeakMemoryMiB();
        const PickerSeen left = Place(dialog, std::nullopt);
        if (measured) {
            EXPECT_LT(PeakMemoryMiB() - before, 300.0);
        }
        EXPECT_EQ(left.Held, c.Held);
        EXPECT_EQ(left.Layer.L, c.Centred.x());
        EXPECT_EQ(left.Layer.T, c.Centred.y());
        // Left alone: the picture's own size, centred.
        EXPECT_DOUBLE_EQ(dialog.CustomPosX, c.Centred.x() / 800.0);
        EXPECT_DOUBLE_EQ(dialog.CustomPosY, c.Centred.y() / 600.0);
        EXPECT_DOUBLE_EQ(dialog.CurScaleX, 1.0);
        EXPECT_DOUBLE_EQ(dialog.CurScaleY, 1.0);

        // Moved to x = 100: there, its size kept.
        const PickerSeen moved = Place(dialog, 100);
        EXPECT_EQ(moved.Layer.L, c.Centred.x());
        EXPECT_DOUBLE_EQ(dialog.CustomPosX, 100 / 800.0);
        EXPECT_DOUBLE_EQ(dialog.CustomPosY, c.Centred.y() / 600.0);
        EXPECT_DOUBLE_EQ(dialog.CurScaleX, 1.0);
        EXPECT_DOUBLE_EQ(dialog.CurScaleY, 1.0);
    }
}
