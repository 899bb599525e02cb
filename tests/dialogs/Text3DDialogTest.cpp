// The 3D text dialog: rows shown by the opener, depths shown and read back,
// fonts and colours per row, and OK that checks every depth before writing.
#include "dialogs/TForm94.h"

#include "dialogs/TForm95.h"
#include "enhanced/EnhancedDocument.h"
#include "enhanced/EnhancedRecords.h"
#include "wizard/TForm21.h"
#include "wizard/WizardPages.h"
#include "enhanced/WizardSettings.h"
#include "platform/MessageBox.h"
#include "platform/ModalDialog.h"
#include "tests/TestSupport.h"

#include <QLabel>
#include <QMenu>
#include <QLineEdit>
#include <QListWidget>
#include <QTreeWidget>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(Text3DBlock, DepthTextHasAtMostThreeDecimals)
{
    struct Case { float Depth; const char* Text; };
    for (const Case c : {Case{0.5f, "0.5"}, {0.12345f, "0.123"}, {2.0f, "2"}, {0.0f, "0"}, {1.25f, "1.25"},
                         {0.0004f, "0"}, {10.1f, "10.1"}})
        EXPECT_EQ(DepthText(c.Depth), QString::fromLatin1(c.Text)) << c.Depth;
}

TEST(Text3DBlock, RecordRoundTripCutsTextsToSixtyFourCharacters)
{
    T3DTextBlock block;
    block[0] = T3DTextLine{QStringLiteral("Tahoma"), 3, 134, 0x00FF8040, QStringLiteral("你好 3D"), true, 0.75f};
    // Eighty characters are 16 more than a text slot keeps, so the row must come back as the first
    // 64 without disturbing row 0.
    block[7].Text = QString(80, QLatin1Char('x'));
    TAddSceneRcd record{};
    StoreTextBlock(block, record);
    EXPECT_EQ(record.FontStyle[0], 3);
    EXPECT_EQ(record.FontColor[0], 0x00FF8040);
    EXPECT_EQ(record.TextSet[0], 1);
    // Row 1 was never given a set flag, so the flags are stored row by row and not for the block
    // as a whole.
    EXPECT_EQ(record.TextSet[1], 0);
    const T3DTextBlock back = TextBlockOf(record);
    EXPECT_EQ(back[0], block[0]);
    EXPECT_EQ(back[7].Text, QString(64, QLatin1Char('x')));
}

// A scene record with three named text slots.
TAddSceneRcd ThreeLineScene()
{
    // The braces zero the whole record, so flags, colours and styles that are not filled in below
    // start at 0, which the tests rely on.
    TAddSceneRcd record{};
    record._3DSetCnt = 3;
    const char* names[3] = {"Title", "Subtitle with a long name", "Date"};
    // All eight slots get a text, font and depth although only three are named. The five hidden
    // rows thus carry values that a test can follow through the dialog.
    for (int i = 0; i < 8; ++i) {
        if (i < 3)
            record.TextName[i].Set(QString::fromLatin1(names[i]));
        record.Text[i].Set(QStringLiteral("line %1").arg(i));
        record.FontName[i].Set(QStringLiteral("Arial"));
        // This has more decimals than the dialog shows, so a depth that went through an edit field
        // can be told from one left alone.
        record.TextDepth[i] = 0.12345f;
    }
    return record;
}

TEST(Text3DDialog, ShowsTheSceneRowsAndWritesAllEightLines)
{
    TAddSceneRcd record = ThreeLineScene();
    ScriptedDialogs dialogs;
    // The queued function plays the user while RunAddSceneTextDialog is running, so it has to be
    // queued before that call.
    dialogs.Queue([](QDialog& dialog) {
        auto& form = dynamic_cast<TForm94&>(dialog);
        EXPECT_EQ(form.Tag, 2);
        // isHidden reads the widget's own hide flag, so the answer does not depend on whether the
        // dialog around it is on screen.
        for (int r = 0; r < 8; ++r)
            EXPECT_EQ(form.RowPanel[static_cast<size_t>(r)]->isHidden(), r >= 3) << r;
        EXPECT_EQ(form.RowLabel[0]->text(), QStringLiteral("Title:"));
        EXPECT_EQ(form.RowLabel[0]->objectName(), QStringLiteral("Label3"));
        // The sixteenth character is the space after "a", which is why a blank stands before the
        // colon.
        EXPECT_EQ(form.RowLabel[1]->text(), QStringLiteral("Subtitle with a :"));   // the slot name keeps 16
        EXPECT_EQ(form.RowDepth[2]->text(), QStringLiteral("0.123"));
        EXPECT_EQ(form.RowDepth[2]->objectName(), QStringLiteral("Edit6"));
        form.RowText[0]->setText(QStringLiteral("Our trip"));
        form.RowDepth[0]->clear();
        // Typed keys go through the field's input checks, which setText would bypass. The minus is
        // refused and only "1" stays, so the stored depth is 1.
        QTest::keyClicks(form.RowDepth[0], QStringLiteral("-1"));   // no minus sign
        EXPECT_EQ(form.RowDepth[0]->text(), QStringLiteral("1"));
        form.ChooseColor = [](TColor& color) {
            color = 0x0000FF;
            return true;
        };
        // The button call fixes row 1 as the target and opens the menu; C1Click then colours that
        // row. The order matters because C1Click itself is given no row.
        form.Button1Click(1);
        form.PopupMenu1->hide();
        form.C1Click();
        form.BitBtn1->click();
    });
    ASSERT_TRUE(RunAddSceneTextDialog(nullptr, 2, record));
    EXPECT_EQ(record.Text[0].Get(), QStringLiteral("Our trip"));
    EXPECT_EQ(record.TextDepth[0], 1.0f);
    EXPECT_EQ(record.FontColor[1], 0x0000FF);
    EXPECT_EQ(record.FontColor[0], 0);
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(record.TextSet[i], 1) << i;   // hidden rows too, with the values they were shown with
        EXPECT_EQ(record.FontName[i].Get(), QStringLiteral("Arial")) << i;
    }
    // The hidden row's depth went out as text and was read back: 0.12345 became "0.123" and then
    // 0.123f.
    EXPECT_FLOAT_EQ(record.TextDepth[5], 0.123f);
    EXPECT_EQ(record.Text[5].Get(), QStringLiteral("line 5"));
}

TEST(Text3DDialog, ADepthThatIsNoNumberWritesNothing)
{
    ScriptedMessages messages;
    TForm94 form;
    T3DTextBlock block;
    block[0].Text = QStringLiteral("old");
    form.SetBlock(block);
    form.RowText[0]->setText(QStringLiteral("new"));
    // Row 1 is valid and comes before the bad row 4. If OK stored each depth as it parsed it, 0.7
    // would already be in the block when row 4 failed.
    form.RowDepth[1]->setText(QStringLiteral("0.7"));
    // setText is used because it places text in the field without the checks applied to typing.
    form.RowDepth[4]->setText(QStringLiteral("."));
    form.BitBtn1Click();
    ASSERT_EQ(ShownTexts(messages), QStringList{QStringLiteral("'.' is not a valid floating point value")});
    EXPECT_NE(form.result(), QDialog::Accepted);
    EXPECT_EQ(form.Block, block);   // neither texts nor depths nor set flags

    // The refused OK left the edits in the fields, so correcting one depth is enough for the
    // second OK to store the earlier changes as well.
    form.RowDepth[4]->setText(QStringLiteral("3"));
    form.BitBtn1Click();
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(form.Block[0].Text, QStringLiteral("new"));
    EXPECT_EQ(form.Block[1].TextDepth, 0.7f);
    EXPECT_EQ(form.Block[4].TextDepth, 3.0f);
}

TEST(Text3DDialog, FontsFollowTheirRowAndIndexesOutsideChangeNothing)
{
    TForm94 form;
    form.ChooseFont = [](T3DTextLine& font) {
        font.FontName = QStringLiteral("Courier");
        font.FontStyle = 2;
        return true;
    };
    form.Button1Click(6);
    form.PopupMenu1->hide();
    form.F1Click();
    // Rows run from 0 to 7, so 8 and -1 lie just outside at either end and must be ignored. The
    // call with 7 then shows that the last valid row still works.
    form.SetVisible(8, true);
    form.SetLabel(-1, QStringLiteral("x"));
    form.SetVisible(7, true);
    EXPECT_FALSE(form.RowPanel[7]->isHidden());
    form.BitBtn1Click();
    EXPECT_EQ(form.Block[6].FontName, QStringLiteral("Courier"));
    EXPECT_EQ(form.Block[6].FontStyle, 2);
    // The neighbouring row keeps its empty font name, so the choice reached row 6 alone.
    EXPECT_EQ(form.Block[5].FontName, QString());
}

TEST(Text3DDialog, CancelWritesNothing)
{
    TAddSceneRcd record = ThreeLineScene();
    const TAddSceneRcd before = record;
    ScriptedDialogs dialogs;
    dialogs.Queue([](QDialog& dialog) {
        dynamic_cast<TForm94&>(dialog).RowText[0]->setText(QStringLiteral("changed"));
        dialog.reject();
    });
    EXPECT_FALSE(RunAddSceneTextDialog(nullptr, 1, record));
    // Comparing the raw bytes covers every field at once. Even a depth rewritten from 0.12345 to
    // 0.123 would show.
    EXPECT_EQ(std::memcmp(&record, &before, sizeof record), 0);
}

} // namespace

namespace {

TEST(AddSceneDialogs, StartAndEndButtonsEditTheirOwnScene)
{
    TEnhancedDocument document;
    TWizardSettings settings;
    document.SetPhotos({"a", "b", "c"});
    // The start scene has only text slots and the end scene only a photo slot, so a button that
    // opened the wrong scene would show the wrong rows.
    document.PTAddScene = ThreeLineScene();
    document.PWAddScene._3DPhotoSetCnt = 1;
    document.PWAddScene.PhotoName[0].Set(QStringLiteral("Cube"));
    TForm21 wizard;
    wizard.SetModel(&document, &settings);
    ASSERT_NE(wizard.Pages, nullptr);

    ScriptedDialogs dialogs;
    // The functions are used up in the order they were queued, so the text dialog comes first,
    // matching the button clicks below.
    dialogs.Queue([](QDialog& dialog) {
        auto& form = dynamic_cast<TForm94&>(dialog);
        EXPECT_EQ(form.Tag, 1);
        form.RowText[2]->setText(QStringLiteral("2026"));
        form.BitBtn1->click();
    });
    dialogs.Queue([](QDialog& dialog) {
        auto& form = dynamic_cast<TForm95&>(dialog);
        ASSERT_EQ(form.ListView1->topLevelItemCount(), 1);
        EXPECT_EQ(form.ListView1->topLevelItem(0)->text(0), QStringLiteral("Cube"));
        form.Button1Click();
        // The item's position in the picker is the photo index, so item 2 of a, b and c ends up as
        // PhotoID 2.
        form.ListView2Click(form.ListView2->item(2));
        form.BitBtn1->click();
    });
    wizard.Pages->BitBtn81Click();   // enabled once the preview has loaded the scene
    wizard.Pages->BitBtn83Click();
    EXPECT_EQ(dialogs.Shown, (QStringList{QStringLiteral("3D Text"), QStringLiteral("Textures")}));
    EXPECT_EQ(document.PTAddScene.Text[2].Get(), QStringLiteral("2026"));
    // Row 7 is hidden in this scene, yet OK marks it as set like the visible ones.
    EXPECT_EQ(document.PTAddScene.TextSet[7], 1);
    EXPECT_EQ(document.PWAddScene.TextSet[0], 0);   // the end scene's texts are untouched
    EXPECT_EQ(document.PWAddScene.PhotoID[0], 2);
    EXPECT_EQ(document.PWAddScene._3DPhotoSet[0], 1);
    EXPECT_EQ(document.PTAddScene._3DPhotoSet[0], 0);
}

} // namespace
