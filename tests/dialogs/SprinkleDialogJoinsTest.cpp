// The add-embellishment dialog, the particle dialog and the wizard's title
// template opening the real picker, masks, text and title dialogs, answered
// by scripted dialogs: what the user does there comes back into the caller.
#include "album/AppState.h"
#include "dialogs/TForm22.h"
#include "dialogs/TForm37.h"
#include "dialogs/TForm41.h"
#include "dialogs/TForm52.h"
#include "dialogs/TForm69.h"
#include "dialogs/TForm76.h"
#include "enhanced/EnhancedDocument.h"
#include "wizard/TForm21.h"
#include "enhanced/WizardSettings.h"
#include "platform/Bitmap.h"
#include "platform/MessageBox.h"
#include "platform/ModalDialog.h"
#include "tests/TestSupport.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QSpinBox>

#include <gtest/gtest.h>

namespace {

// Gives -1 when no row carries the caption, and setCurrentRow(-1) leaves a list without a current
// row, so a missing file shows up in the checks that follow. If several rows share the caption,
// the first one counts.
int RowOf(QListWidget* list, const QString& caption)
{
    const QList<QListWidgetItem*> found = list->findItems(caption, Qt::MatchExactly);
    return found.isEmpty() ? -1 : list->row(found.first());
}

// Drags in the picker from one canvas point to another (a handle when the
// first point is on one, else the picture).
void Drag(TForm22& picker, QPoint from, QPoint to)
{
    // The three calls stand in for one mouse gesture and must keep this order. What gets dragged
    // depends on the press point alone; the layer then follows the difference between the two
    // points, so a press 5 pixels inside the picture keeps that offset.
    picker.kdImg1MouseDown(from.x(), from.y());
    picker.kdImg1MouseMove(to.x(), to.y(), false);
    picker.kdImg1MouseUp(to.x(), to.y(), false);
}

// Each test gets its own program folder with one embellishment and two masks, and a setup for a
// 640 x 480 window. The expected positions below are fractions of that window.
class DialogJoinsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The trailing slash is needed because the folder and file names are appended to this
        // string directly.
        program = MakeTestDir(QStringLiteral("joins")) + QStringLiteral("/");
        QDir().mkpath(program + QStringLiteral("Embellishment"));
        QDir().mkpath(program + QStringLiteral("Mask"));
        // The 40 x 30 size is what the picker test counts on: centred in 640 x 480 it starts at
        // (640 - 40) / 2 = 300 and (480 - 30) / 2 = 225.
        QImage star(40, 30, QImage::Format_RGB888);
        star.fill(Qt::white);
        // A fatal failure in SetUp makes gtest skip the test body, so no test runs against a
        // folder lacking its pictures.
        ASSERT_TRUE(star.save(program + QStringLiteral("Embellishment/star.bmp"), "BMP"));
        QImage mask(16, 16, QImage::Format_RGB888);
        mask.fill(Qt::gray);
        for (const char* name : {"heart", "round"})
            ASSERT_TRUE(mask.save(program + QStringLiteral("Mask/%1.bmp").arg(QLatin1String(name)), "BMP"));
        setup.ProgramFolder = program;
        setup.StepByStep = false;
        setup.WindowWidth = 640;
        setup.WindowHeight = 480;
    }

    QString program;
    TSprinkleDialogSetup setup;
};

} // namespace

TEST_F(DialogJoinsTest, ThePickerPlacesAndSizesTheEmbellishment)
{
    ScriptedMessages messages;
    ScriptedDialogs dialogs;
    TForm37 dialog(setup);
    dialog.ListView1->setCurrentRow(RowOf(dialog.ListView1, QStringLiteral("star.bmp")));
    ASSERT_EQ(dialog.PictureBmp.Width(), 40);

    // "Custom position": the picture centred at its size with the dialog's
    // opacity; moved by 20, 10, then its bottom-right handle pulled out.
    dialog.Model.PickerOpacity = 70;
    // Declared outside the script because the picker exists only while its modal call runs. An
    // ASSERT inside a script leaves just that script, so the values are compared again once the
    // call has returned.
    QRect opened;
    int openedOpacity = 0;
    // The script must be queued before the button is clicked: BitBtn3Click opens the picker
    // modally and returns only after it has closed.
    dialogs.Queue([&](QDialog& d) {
        auto* picker = qobject_cast<TForm22*>(&d);
        ASSERT_NE(picker, nullptr);
        const TPickerRect r = picker->LayerRect();
        opened = QRect(r.L, r.T, r.W, r.H);
        openedOpacity = picker->SpinEdit1->value();
        // The press at 310, 235 lies inside the 40 x 30 layer at 300, 225, clear of its corners,
        // so the whole layer moves, to 320, 235.
        Drag(*picker, QPoint(310, 235), QPoint(330, 245));
        // After the move the bottom-right corner is at 320 + 40 = 360 and 235 + 30 = 265. Pulling
        // it to 400, 295 makes the layer 80 x 60 while its top-left corner stays put.
        Drag(*picker, QPoint(360, 265), QPoint(400, 295));
        picker->SpinEdit1->setValue(40);
        picker->accept();
    });
    dialog.BitBtn3Click();
    EXPECT_EQ(opened, QRect(300, 225, 40, 30));
    EXPECT_EQ(openedOpacity, 70);
    // The position is the layer's top-left corner as a fraction of the window, whereas the scale
    // is relative to the picture: 80 / 40 and 60 / 30 both give 2.
    EXPECT_DOUBLE_EQ(dialog.Model.CustomPosX, 320.0 / 640);
    EXPECT_DOUBLE_EQ(dialog.Model.CustomPosY, 235.0 / 480);
    EXPECT_FLOAT_EQ(dialog.Model.CurScaleX, 2.0f);
    EXPECT_FLOAT_EQ(dialog.Model.CurScaleY, 2.0f);
    EXPECT_EQ(dialog.Model.PickerOpacity, 40);

    // The appear-from point: opened at the picture's size now, the opacity
    // not taken back.
    dialog.Model.Cb3 = dialog.Cb3->count() - 1;
    dialogs.Queue([&](QDialog& d) {
        auto* picker = qobject_cast<TForm22*>(&d);
        ASSERT_NE(picker, nullptr);
        const TPickerRect r = picker->LayerRect();
        opened = QRect(r.L, r.T, r.W, r.H);
        // Grabbed 5 pixels in from its corner, the layer ends with its top-left at 64, 48, which
        // is 0.1 of both 640 and 480.
        Drag(*picker, QPoint(r.L + 5, r.T + 5), QPoint(69, 53));
        picker->SpinEdit1->setValue(10);
        picker->accept();
    });
    dialog.Cb3Click();
    // The 40 x 30 picture at the scale of 2 accepted in the first picker.
    EXPECT_EQ(opened.size(), QSize(80, 60));
    EXPECT_DOUBLE_EQ(dialog.Model.ShowFromX, 0.1);
    EXPECT_DOUBLE_EQ(dialog.Model.ShowFromY, 0.1);
    EXPECT_EQ(dialog.Model.PickerOpacity, 40);

    // Cancelled: nothing moves.
    dialogs.Queue([](QDialog& d) {
        auto* picker = qobject_cast<TForm22*>(&d);
        ASSERT_NE(picker, nullptr);
        Drag(*picker, QPoint(330, 245), QPoint(10, 10));
        picker->reject();
    });
    dialog.BitBtn3Click();
    EXPECT_DOUBLE_EQ(dialog.Model.CustomPosX, 320.0 / 640);
    EXPECT_FLOAT_EQ(dialog.Model.CurScaleX, 2.0f);
    // The count covers the cancelled picker too, one for each queued script.
    EXPECT_EQ(dialogs.Shown.size(), 3);
    EXPECT_TRUE(messages.Shown.isEmpty());
}

TEST_F(DialogJoinsTest, TheMasksDialogChoosesTheMask)
{
    ScriptedDialogs dialogs;
    TForm37 dialog(setup);
    // One visit to the masks dialog: the mask in the model beforehand, what the user does, whether
    // OK or Cancel ends it, the mask expected afterwards, and the row found selected on opening.
    // An empty preselected means no row was selected, as for a mask whose file does not exist.
    struct Case {
        const char* before;
        std::function<void(TForm52&)> act;
        bool ok;
        const char* after;
        const char* preselected;
    };
    const Case cases[] = {
        {"round", [](TForm52& f) { f.ListView1->setCurrentRow(RowOf(f.ListView1, QStringLiteral("heart"))); }, true,
         "heart", "round"},
        {"heart", [](TForm52& f) { f.ListView1->clearSelection(); }, true, "No mask", "heart"},
        {"heart", [](TForm52& f) { f.ListView1->setCurrentRow(1); }, false, "heart", "heart"},
        {"gone", [](TForm52&) {}, true, "No mask", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.before);
        // The same dialog serves every case, so the mask is set afresh and no case depends on the
        // result of the one before.
        dialog.Model.MaskName = QString::fromLatin1(c.before);
        QString preselected;
        QStringList listed;
        dialogs.Queue([&](QDialog& d) {
            auto* masks = qobject_cast<TForm52*>(&d);
            ASSERT_NE(masks, nullptr);
            for (int i = 0; i < masks->ListView1->count(); ++i)
                listed << masks->ListView1->item(i)->text();
            // A Qt list can have a current item that is not selected, so both are tested. The case
            // that clears the selection relies on the same difference: it gives "No mask" although
            // clearing leaves the current row in place.
            if (const QListWidgetItem* item = masks->ListView1->currentItem(); item && item->isSelected())
                preselected = item->text();
            c.act(*masks);
            c.ok ? masks->accept() : masks->reject();
        });
        dialog.Button1Click();
        // "No mask" first, then the masks in the folder's order.
        ASSERT_FALSE(listed.isEmpty());
        // Taking the fixed first row off leaves just the files, which are sorted before comparing
        // because their order in the folder is not guaranteed.
        EXPECT_EQ(listed.takeFirst(), QStringLiteral("No mask"));
        listed.sort();
        EXPECT_EQ(listed, (QStringList{"heart", "round"}));
        EXPECT_EQ(preselected, QString::fromLatin1(c.preselected));
        EXPECT_EQ(dialog.Model.MaskName, QString::fromLatin1(c.after));
    }
}

TEST_F(DialogJoinsTest, AddTextMakesATextPictureAndListsIt)
{
    ScriptedMessages messages;
    ScriptedDialogs dialogs;
    // MaxVideoSize is global and outlives the test. Starting from 1024 makes both changes visible:
    // 2048 while the text dialog is open, 1024 again after it closes.
    const int savedMax = MaxVideoSize;
    MaxVideoSize = 1024;
    TForm37 dialog(setup);
    int maxWhileOpen = 0;
    dialogs.Queue([&](QDialog& d) {
        auto* text = qobject_cast<TForm41*>(&d);
        ASSERT_NE(text, nullptr);
        // Read inside the script, since the raised limit holds only while the text dialog is open.
        maxWhileOpen = MaxVideoSize;
        text->Memo1->setPlainText(QStringLiteral("Hello"));
        text->BitBtn1Click();
    });
    const int before = dialog.ListView1->count();
    dialog.ListView1->setCurrentRow(0);
    dialog.ListView1Click(true);
    EXPECT_EQ(maxWhileOpen, 2048);
    EXPECT_EQ(MaxVideoSize, 1024);
    ASSERT_EQ(dialog.ListView1->count(), before + 1);
    // The new row is the current one and its text is the full path of the picture, so it can be
    // loaded straight from there.
    const QString picture = dialog.ListView1->currentItem()->text();
    EXPECT_TRUE(QFileInfo(picture).fileName().startsWith(QStringLiteral("~Text")));
    const QImage saved(picture);
    ASSERT_FALSE(saved.isNull());
    EXPECT_TRUE(saved.hasAlphaChannel());
    // Matching widths show that the dialog has also loaded the new picture, not merely listed it.
    EXPECT_EQ(dialog.PictureBmp.Width(), saved.width());

    // Cancelled: nothing is added and the list moves two items down.
    dialogs.Queue([](QDialog& d) { d.reject(); });
    dialog.ListView1->setCurrentRow(0);
    dialog.ListView1Click(true);
    EXPECT_EQ(dialog.ListView1->count(), before + 1);
    EXPECT_EQ(dialog.ListView1->currentRow(), 2);
    EXPECT_TRUE(messages.Shown.isEmpty());
    MaxVideoSize = savedMax;
}

TEST(ParticleSizes, ThePickerSizesTheParticleOnTheWindow)
{
    ScriptedDialogs dialogs;
    TForm76 form(QStringList{"When start playing", "Specify a custom time"});
    // Here the zooms are fractions of the window, not of the 20 x 20 particle: 0.05 of 800 is 40
    // and 0.1 of 600 is 60, centred at 380, 270.
    form.WindowWidth = 800;
    form.WindowHeight = 600;
    form.ParticleBmp = QImage(20, 20, QImage::Format_ARGB32);
    form.ParticleBmp.fill(Qt::white);
    form.StartZoomX = 0.05f;
    form.StartZoomY = 0.1f;
    QRect opened;
    int opacity = 0;
    dialogs.Queue([&](QDialog& d) {
        auto* picker = qobject_cast<TForm22*>(&d);
        ASSERT_NE(picker, nullptr);
        const TPickerRect r = picker->LayerRect();
        opened = QRect(r.L, r.T, r.W, r.H);
        opacity = picker->SpinEdit1->value();
        // The bottom-right handle to 200 x 120.
        Drag(*picker, QPoint(r.L + r.W, r.T + r.H), QPoint(r.L + 200, r.T + 120));
        picker->accept();
    });
    form.Button2Click();
    EXPECT_EQ(opened, QRect(380, 270, 40, 60));
    EXPECT_EQ(opacity, 100);
    EXPECT_FLOAT_EQ(form.StartZoomX, 0.25f);
    EXPECT_FLOAT_EQ(form.StartZoomY, 0.2f);
    // The end size, cancelled, stays.
    form.EndZoomX = 0.5f;
    dialogs.Queue([](QDialog& d) { d.reject(); });
    form.Button3Click();
    EXPECT_FLOAT_EQ(form.EndZoomX, 0.5f);
    EXPECT_FLOAT_EQ(form.StartZoomX, 0.25f);
}

TEST(TitleTemplet, TheTitleBecomesATimedEmbellishment)
{
    ScriptedMessages messages;
    TEnhancedDocument document;
    document.SetPhotos({QStringLiteral("a"), QStringLiteral("b")});
    TWizardSettings settings;
    settings.ResetForMode(TWizardMode::Exe, QString());
    {
        // Cancelled: nothing changes.
        ScriptedDialogs dialogs;
        // This wizard and its scripts end with the block, while the document and settings live on;
        // the second wizard therefore starts from what the cancelled one left.
        TForm21 wizard;
        wizard.SetModel(&document, &settings);
        dialogs.Queue([](QDialog& d) { d.reject(); });
        const QString title = settings.Edit1;
        wizard.CreateTemplet(1);
        EXPECT_EQ(dialogs.Shown, QStringList{QStringLiteral("设置相册标题")});
        EXPECT_EQ(document.SprinkleCount(), 0);
        EXPECT_EQ(settings.Edit1, title);
    }
    ScriptedDialogs dialogs;
    TForm21 wizard;
    wizard.SetModel(&document, &settings);
    dialogs.Queue([](QDialog& d) {
        auto* form = qobject_cast<TForm69*>(&d);
        ASSERT_NE(form, nullptr);
        form->Edit1->setText(QStringLiteral("Summer by the sea"));
        form->SpinEdit1->setValue(7);
        // Called after the title and seconds are filled in and before the dialog is confirmed.
        form->RefTextEff();
        form->BitBtn1Click();
    });
    wizard.CreateTemplet(1);
    EXPECT_TRUE(messages.Shown.isEmpty());
    EXPECT_EQ(settings.Edit1, QStringLiteral("Summer by the sea"));
    ASSERT_EQ(document.SprinkleCount(), 1);
    const TSprinkleEntry& layer = document.Layer(1);
    EXPECT_TRUE(QFileInfo(layer.Caption).fileName().startsWith(QStringLiteral("~Text")));
    // Shown from the start of play until 7 s, at the picture's own size.
    EXPECT_EQ(layer.Rcd.ShowTime, 0);
    EXPECT_EQ(layer.Rcd.ShowTimeValue, 0);
    EXPECT_EQ(layer.Rcd.HideTime, TSprinkleDialogResult::TimingCustomIndex);
    // The 7 entered in SpinEdit1 is in seconds, the stored time in milliseconds.
    EXPECT_EQ(layer.Rcd.HideTimeValue, 7000);
    const QImage picture(layer.Caption);
    ASSERT_FALSE(picture.isNull());
    EXPECT_TRUE(picture.hasAlphaChannel());
    // Size is the length of the picture file in bytes, not its dimensions.
    EXPECT_EQ(layer.Rcd.Size, QFileInfo(layer.Caption).size());
    EXPECT_EQ(layer.Rcd.PosX, 0);
    EXPECT_FLOAT_EQ(layer.Rcd.ZoomX, 1.0f);
    EXPECT_FLOAT_EQ(layer.Rcd.ZoomY, 1.0f);
}
