// The playback and mask pages: the row editors write the row texts the
// readers rely on, scene locks guard a photo's timing, batch settings and
// batch masks cover their ranges, and a chosen mask reaches the document.
#include "wizard/WizardPagePlayback.h"

#include "album/AppState.h"
#include "album/BalloonTip.h"
#include "album/Settings.h"
#include "dialogs/TForm52.h"
#include "enhanced/EnhancedDocument.h"
#include "wizard/TForm21.h"
#include "wizard/WizardPageSprinkles.h"
#include "wizard/WizardPageVideo.h"
#include "enhanced/WizardSettings.h"
#include "platform/MessageBox.h"
#include "platform/ModalDialog.h"
#include "tests/TestSupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFontMetrics>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QStyle>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <functional>

namespace {

TEST(PlaybackRowTexts, EditorsWriteTheTextsTheReadersRead)
{
    struct Case {
        int Sub;
        QString Before;
        QString Typed;
        QString After;
        int ReadMs;  // what the row's reader makes of it; -1 for not a time
    };
    const Case cases[] = {
        {0, "5 s", "12", "12 s", 12000},
        {0, "5 s", "", "5 s", 5000},            // an emptied spin box changes nothing
        {3, "1.5 s", "3", "3 s", 3000},         // a whole text replaced by "3"
        {3, "1.5 s", "1.5 s", "1.5 s", 1500},   // a loaded text stays
        {3, "1.5 s", "", " s", 1500},           // left at " s": read and shown as "1.5 s"
        {4, "1.5 s", "0.25", "0.25 s", 250},
        {4, "1.5 s", ".", ". s", 1500},         // unreadable: the readers fall back
        {5, "100%", "50", "50%", -1},
        {1, "Random", "Effect 7", "Effect 7", -1},
    };
    for (const Case& c : cases) {
        TPlaybackRow row;
        row.SetSubItem(c.Sub, c.Before);
        WritePlaybackEditor(row, c.Sub, c.Typed);
        EXPECT_EQ(row.SubItem(c.Sub), c.After) << c.Sub << " " << c.Typed.toStdString();
        if (c.ReadMs < 0)
            continue;
        QString text = row.SubItem(c.Sub);
        const int ms = c.Sub == 0 ? PlaybackDurationMs(text) : PlaybackEffectTimeMs(text);
        EXPECT_EQ(ms, c.ReadMs) << c.Typed.toStdString();
    }
    TPlaybackRow blank;
    blank.ShowTM = QStringLiteral(" s");
    EXPECT_EQ(ReadPlaybackRow(blank).ShowTMMs, 1500);
    EXPECT_EQ(blank.ShowTM, QStringLiteral("1.5 s"));
}

TEST(PlaybackBatch, RangesSkipScenePhotos)
{
    struct Case {
        int From, To;
        QList<int> Locked;
        QList<int> Changed;  // row indexes
    };
    const Case cases[] = {
        {1, 4, {}, {0, 1, 2, 3}},
        {3, 2, {}, {}},           // From after To: nothing
        {2, 2, {}, {1}},          // one row
        {1, 4, {1, 2}, {0, 3}},   // scene-fixed timings stay
        {3, 99, {}, {2, 3}},      // beyond the album: stops at the last photo
    };
    for (const Case& c : cases) {
        TEnhancedDocument doc;
        doc.SetPhotos({"a", "b", "c", "d"});
        for (int i : c.Locked)
            doc.SetPhotoLock(i, true);
        TPlaybackBatch batch;
        batch.From = c.From;
        batch.To = c.To;
        batch.Duration = "9";
        batch.ShowEffect = "Effect 3";
        batch.ShowTM = "2";
        batch.Scaling = "0";
        EXPECT_EQ(BatchSetPlayback(doc, batch), c.Changed.size());
        for (int i = 0; i < 4; ++i) {
            const TPlaybackRow& r = doc.LV1[static_cast<std::size_t>(i)];
            const bool changed = c.Changed.contains(i);
            EXPECT_EQ(r.Duration, changed ? "9 s" : "5 s") << c.From << "-" << c.To << " row " << i;
            EXPECT_EQ(r.ShowEffect, changed ? "Effect 3" : "Random");
            EXPECT_EQ(r.ShowTM, changed ? "2 s" : "1.5 s");
            EXPECT_EQ(r.HideTM, "1.5 s");
            EXPECT_EQ(r.Scaling, changed ? "0%" : "100%");
        }
    }
}

TEST(PlaybackBatch, MasksSkipPhotosAScenesUses)
{
    TEnhancedDocument doc;
    doc.SetPhotos({"a", "b", "c"});
    doc.PhotoUsedByScene[1] = 1;
    doc.SetPhotoLock(2, true);  // a timing lock does not guard the mask
    EXPECT_EQ(BatchSetMasks(doc, 1, 3, "Mask02", 2), 2);
    EXPECT_EQ(doc.LV3[0].Mask, "Mask02");
    EXPECT_EQ(doc.LV3[0].MaskImage, 3 + 2);
    EXPECT_EQ(doc.LV3[1].Mask, "No mask");
    EXPECT_EQ(doc.LV3[2].Mask, "Mask02");
    EXPECT_EQ(BatchSetMasks(doc, 3, 1, "Mask01", 1), 0);
}

class PlaybackPageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Two mask pictures in the program's masks folder, and a picture
        // beside the program that is no mask.
        ASSERT_TRUE(QDir(folder.path()).mkpath("Mask"));
        for (const char* name : {"Mask/Mask01.bmp", "Mask/Mask02.bmp", "MaskNot.bmp"}) {
            QImage mask(8, 8, QImage::Format_RGB32);
            mask.fill(Qt::black);
            ASSERT_TRUE(mask.save(folder.filePath(name)));
        }
        document.SetPhotos({"a", "b", "c"});
        wizard = std::make_unique<TForm21>();
        page = wizard->PlaybackPage;
        ASSERT_NE(page, nullptr);
        page->ProgramFolder = folder.path() + "/";
        page->FillMaskChooser();
        wizard->SetModel(&document, &settings);
        wizard->show();
    }

    QWidget* Editor(int column) const
    {
        return page->LV1->itemWidget(page->LV1->currentItem(), column);
    }

    void SelectPlayback(int row) { page->LV1->setCurrentItem(page->LV1->topLevelItem(row)); }

    // A click at the end of an editor, as the user clicks into it: the text a
    // chosen row preselects is selected no more.
    static void ClickInto(QLineEdit* editor)
    {
        editor->setFocus();
        QTest::mouseClick(editor, Qt::LeftButton, {}, QPoint(editor->width() - 2, editor->height() / 2));
        editor->end(false);
        ASSERT_FALSE(editor->hasSelectedText());
    }
    void SelectMask(int row) { page->LV3->setCurrentItem(page->LV3->topLevelItem(row)); }

    QTemporaryDir folder;
    TEnhancedDocument document;
    TWizardSettings settings;
    ScriptedMessages messages;
    std::unique_ptr<TForm21> wizard;
    TWizardPagePlayback* page = nullptr;
};

// Every column of the playback and mask lists is wide enough for its header
// to read in full.
TEST_F(PlaybackPageTest, ColumnHeadersReadInFull)
{
    for (QTreeWidget* list : {page->LV1, page->LV3}) {
        QHeaderView* header = list->header();
        const QFontMetrics metrics(header->font());
        const int margin = header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
        for (int i = 0; i < list->columnCount(); ++i) {
            const QString text = list->headerItem()->text(i);
            EXPECT_GE(header->sectionSize(i), metrics.horizontalAdvance(text) + 2 * margin)
                << list->objectName().toStdString() << " " << text.toStdString();
        }
    }
}

TEST_F(PlaybackPageTest, RowEditorsReachTheDocument)
{
    wizard->ShowPage(7);
    ASSERT_EQ(page->LV1->topLevelItemCount(), 3);
    EXPECT_EQ(page->LV1->topLevelItem(1)->toolTip(0), "Photo #2");
    SelectPlayback(1);
    auto* duration = qobject_cast<QSpinBox*>(Editor(1));
    auto* appear = qobject_cast<QLineEdit*>(Editor(4));
    auto* effect = qobject_cast<QComboBox*>(Editor(2));
    ASSERT_TRUE(duration && appear && effect);
    EXPECT_EQ(duration->value(), 5);
    EXPECT_EQ(appear->text(), "1.5 s");
    EXPECT_EQ(effect->count(), 557);
    EXPECT_EQ(document.LV1[1].Duration, "5 s");  // loading keeps the texts

    duration->setValue(8);
    appear->selectAll();
    QTest::keyClicks(appear, "3x");  // the letter is refused
    effect->setCurrentIndex(4);
    emit effect->activated(4);
    EXPECT_EQ(document.LV1[1].Duration, "8 s");
    EXPECT_EQ(document.LV1[1].ShowTM, "3 s");
    EXPECT_EQ(document.LV1[1].ShowEffect, "Effect 4");
    EXPECT_EQ(page->LV1->topLevelItem(1)->text(4), "3 s");
    EXPECT_EQ(document.LV1[0].Duration, "5 s");
    EXPECT_TRUE(page->Panel14->isHidden());
}

TEST_F(PlaybackPageTest, SceneLockGuardsTheTimingOfItsPhoto)
{
    document.SetPhotoLock(2, true);
    wizard->ShowPage(7);
    SelectPlayback(2);
    EXPECT_FALSE(page->Panel14->isHidden());
    EXPECT_EQ(page->Panel14->text(), "Photos of the scene has been set can not be changed");
    auto* duration = qobject_cast<QSpinBox*>(Editor(1));
    auto* hide = qobject_cast<QLineEdit*>(Editor(5));
    ASSERT_TRUE(duration && hide);
    EXPECT_TRUE(duration->isReadOnly());
    EXPECT_TRUE(hide->isReadOnly());
    EXPECT_FALSE(qobject_cast<QSpinBox*>(Editor(6))->isReadOnly());  // scaling stays free
    hide->setFocus();
    QTest::keyClicks(hide, "9");
    EXPECT_EQ(document.LV1[2].HideTM, "1.5 s");

    // Batch settings pass the locked photo by.
    page->RunBatchDialog = [](TPlaybackBatch& batch, int rows) {
        EXPECT_EQ(rows, 3);
        EXPECT_EQ(batch.Duration, "5");
        batch.Duration = "7";
        return true;
    };
    page->BitBtn70Click();
    EXPECT_EQ(document.LV1[0].Duration, "7 s");
    EXPECT_EQ(document.LV1[1].Duration, "7 s");
    EXPECT_EQ(document.LV1[2].Duration, "5 s");
    EXPECT_EQ(page->LV1->topLevelItem(0)->text(1), "7 s");

    SelectPlayback(0);
    EXPECT_TRUE(page->Panel14->isHidden());
}

TEST_F(PlaybackPageTest, ChosenMaskReachesTheDocument)
{
    wizard->ShowPage(8);
    ASSERT_EQ(page->LV4->count(), 3);
    EXPECT_EQ(page->LV4->item(0)->text(), "No mask");
    EXPECT_EQ(page->LV4->item(2)->text(), "Mask02");
    SelectMask(0);
    EXPECT_FALSE(page->BitBtn35->isHidden());
    page->BitBtn35Click();
    EXPECT_FALSE(page->LV4->isHidden());
    EXPECT_EQ(page->LV4->currentRow(), 0);
    page->LV4Click(2);
    EXPECT_TRUE(page->LV4->isHidden());
    EXPECT_EQ(document.LV3[0].Mask, "Mask02");
    EXPECT_EQ(document.LV3[0].MaskImage, 3 + 2);
    EXPECT_EQ(page->LV3->topLevelItem(0)->text(1), "Mask02");
    // The name chosen is the file the album data writer takes the mask from.
    EXPECT_TRUE(QFileInfo(folder.filePath("Mask/" + document.LV3[0].Mask + ".bmp")).isFile());
    EXPECT_TRUE(messages.Shown.isEmpty());
}

TEST_F(PlaybackPageTest, HiddenMaskOfAScenePhotoAsksFirst)
{
    document.PhotoUsedByScene[1] = 1;
    document.LV3[1].Mask = "Hidden";
    wizard->ShowPage(8);
    SelectMask(1);
    messages.Queue(MsgResult::No);
    page->LV4Click(0);
    ASSERT_EQ(messages.Shown.size(), 1);
    EXPECT_EQ(messages.Shown[0].Icon, MsgIcon::Question);
    EXPECT_EQ(messages.Shown[0].Default, MsgDefault::No) << "Enter keeps the scene's mask";
    EXPECT_EQ(document.LV3[1].Mask, "Hidden");
    messages.Queue(MsgResult::Yes);
    page->LV4Click(0);
    EXPECT_EQ(document.LV3[1].Mask, "No mask");

    // Batch masks through the masks dialog: the selected photo is its
    // range at first; a chosen mask, or "No mask" with nothing chosen, goes
    // to every photo of the range but the one the scene uses.
    struct Case {
        const char* Chosen;  // nullptr: nothing chosen in the dialog
        int From, To;
        QStringList Masks;   // the photos' masks afterwards
        int Image0;          // the image index of photo 1's mask
    };
    const Case cases[] = {
        {"Mask02", 1, 3, {"Mask02", "Hidden", "Mask02"}, 3 + 2},
        {nullptr, 1, 2, {"No mask", "Hidden", "Mask02"}, 3 + 0},
        {"Mask01", 3, 1, {"No mask", "Hidden", "Mask02"}, 3 + 0},  // "to" before "From": nothing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Chosen ? c.Chosen : "nothing");
        document.LV3[1].Mask = "Hidden";
        SelectMask(1);
        ScriptedDialogs dialogs;
        dialogs.Queue([&c](QDialog& d) {
            auto* masks = qobject_cast<TForm52*>(&d);
            ASSERT_NE(masks, nullptr);
            EXPECT_FALSE(masks->SpinEdit1->isHidden());
            EXPECT_EQ(masks->SpinEdit1->maximum(), 3);
            EXPECT_EQ(masks->SpinEdit1->value(), 2);  // the selected photo
            EXPECT_EQ(masks->SpinEdit2->value(), 2);
            ASSERT_EQ(masks->ListView1->count(), 3);  // the chooser's rows
            masks->ListView1->clearSelection();
            if (c.Chosen)
                masks->ListView1->setCurrentItem(masks->ListView1->findItems(c.Chosen, Qt::MatchExactly).value(0));
            masks->SpinEdit1->setValue(c.From);
            masks->SpinEdit2->setValue(c.To);
            masks->BitBtn1->click();
        });
        page->Button16->click();
        ASSERT_EQ(dialogs.Shown.size(), 1);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(document.LV3[i].Mask, c.Masks[i]) << i;
            EXPECT_EQ(page->LV3->topLevelItem(i)->text(1), c.Masks[i]) << i;
        }
        EXPECT_EQ(document.LV3[0].MaskImage, c.Image0);
    }
    // Cancelled, nothing changes.
    ScriptedDialogs dialogs;
    dialogs.Queue([](QDialog& d) {
        qobject_cast<TForm52*>(&d)->ListView1->setCurrentRow(1);
        d.reject();
    });
    page->Button16->click();
    EXPECT_EQ(document.LV3[0].Mask, "No mask");
}

TEST_F(PlaybackPageTest, APressOnTheMaskPageClosesTheChooser)
{
    wizard->ShowPage(8);
    SelectMask(0);
    struct Case {
        const char* What;
        std::function<QWidget*()> Target;
        bool Closes;
    };
    const Case cases[] = {
        {"page title", [this] { return wizard->PageTitle(8); }, true},
        {"page body", [this] { return wizard->PageBody(8); }, true},
        {"page", [this] { return wizard->BkPanel8; }, true},
        {"chooser", [this] { return page->LV4->viewport(); }, false},  // the chooser takes the press itself
    };
    for (const Case& c : cases) {
        page->BitBtn35->click();
        ASSERT_FALSE(page->LV4->isHidden()) << c.What;
        // Below the chooser's rows when it is the chooser.
        QTest::mouseClick(c.Target(), Qt::LeftButton, Qt::NoModifier, QPoint(2, c.Target()->height() - 3));
        EXPECT_EQ(page->LV4->isHidden(), c.Closes) << c.What;
        page->LV4->hide();
    }
    EXPECT_EQ(document.LV3[0].Mask, "No mask");
}

// In video mode the playback page's length line follows every change of a
// photo's times: typed into the row editors, set in batch, or made on other
// pages before the user walks back from the mask page.
TEST_F(PlaybackPageTest, TheLengthLineFollowsThePhotoTimes)
{
    wizard->ApplyMode(TWizardMode::Video);
    wizard->ShowPage(7);
    ASSERT_FALSE(page->StaticText2->isHidden());
    SelectPlayback(0);
    TWizardPageVideo* video = wizard->VideoPage;
    auto lengthLine = [video] {
        return QStringLiteral("Video length: ") + TWizardPageVideo::FormatPlayTime(video->VideoLength().AlbumLengthMs);
    };
    struct Step {
        const char* What;
        std::function<void()> Act;
    };
    const Step steps[] = {
        {"duration typed", [this] { qobject_cast<QSpinBox*>(Editor(1))->setValue(20); }},
        {"appear duration typed",
         [this] {
             auto* appear = qobject_cast<QLineEdit*>(Editor(4));
             appear->setFocus();
             appear->selectAll();
             QTest::keyClicks(appear, "4");
         }},
        {"batch settings",
         [this] {
             page->RunBatchDialog = [](TPlaybackBatch& batch, int) {
                 batch.Duration = "9";
                 return true;
             };
             page->BitBtn70->click();
         }},
        {"back from the mask page",
         [this] {
             wizard->NextButton(7)->click();
             ASSERT_EQ(wizard->CurrentPage(), 8);
             document.LV1[2].Duration = "30 s";  // as a scene builder writes it
             wizard->PreviousButton(8)->click();
             ASSERT_EQ(wizard->CurrentPage(), 7);
         }},
    };
    for (const Step& step : steps) {
        const QString before = lengthLine();
        step.Act();
        EXPECT_NE(lengthLine(), before) << step.What;
        EXPECT_EQ(page->StaticText2->text(), lengthLine()) << step.What;
    }
    EXPECT_EQ(document.LV1[0].ShowTM, "4 s");
    wizard->ApplyMode(TWizardMode::Exe);
}

// A time the user empties in the row editor counts as 1.5 s, and in video
// mode the length refresh writes that into the row and the list, for both
// times; the editor stays empty, so the number typed next is the time, in
// both modes.
TEST_F(PlaybackPageTest, AnEmptiedEffectTimeBecomesOneAndAHalfSecondsUntilANewOneIsTyped)
{
    struct Case {
        const char* What;
        TWizardMode Mode;
        int Column;
        QString TPlaybackRow::*Text;
        int TPlaybackValues::*Ms;
        const char* Emptied;  // the row's text once the editor is empty
    };
    const Case cases[] = {
        {"video, appear time", TWizardMode::Video, 4, &TPlaybackRow::ShowTM, &TPlaybackValues::ShowTMMs, "1.5 s"},
        {"video, disappear time", TWizardMode::Video, 5, &TPlaybackRow::HideTM, &TPlaybackValues::HideTMMs, "1.5 s"},
        {"program, appear time", TWizardMode::Exe, 4, &TPlaybackRow::ShowTM, &TPlaybackValues::ShowTMMs, " s"},
        {"program, disappear time", TWizardMode::Exe, 5, &TPlaybackRow::HideTM, &TPlaybackValues::HideTMMs, " s"},
    };
    // The milliseconds the package and video writers read from the row.
    auto readMs = [this](int TPlaybackValues::*ms) {
        TPlaybackRow row = document.LV1[0];
        return ReadPlaybackRow(row).*ms;
    };
    for (const Case& c : cases) {
        wizard->ApplyMode(c.Mode);
        wizard->ShowPage(7);
        SelectPlayback(1);
        SelectPlayback(0);
        auto* editor = qobject_cast<QLineEdit*>(Editor(c.Column));
        ASSERT_NE(editor, nullptr) << c.What;
        ClickInto(editor);
        QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(editor, Qt::Key_Backspace);
        EXPECT_EQ(editor->text(), "") << c.What;
        EXPECT_EQ(document.LV1[0].*c.Text, c.Emptied) << c.What;
        EXPECT_EQ(page->LV1->topLevelItem(0)->text(c.Column), c.Emptied) << c.What;
        EXPECT_EQ(readMs(c.Ms), 1500) << c.What;
        const int emptiedLength = wizard->VideoPage->VideoLength().AlbumLengthMs;

        QTest::keyClicks(editor, "3");
        EXPECT_EQ(editor->text(), "3") << c.What;
        EXPECT_EQ(document.LV1[0].*c.Text, "3 s") << c.What;
        EXPECT_EQ(page->LV1->topLevelItem(0)->text(c.Column), "3 s") << c.What;
        EXPECT_EQ(readMs(c.Ms), 3000) << c.What;
        EXPECT_EQ(wizard->VideoPage->VideoLength().AlbumLengthMs, emptiedLength + 1500) << c.What;
        if (c.Mode == TWizardMode::Video) {
            EXPECT_EQ(page->StaticText2->text(),
                      QStringLiteral("Video length: ")
                          + TWizardPageVideo::FormatPlayTime(wizard->VideoPage->VideoLength().AlbumLengthMs))
                << c.What;
        }
        document.LV1[0].*c.Text = QStringLiteral("1.5 s");
    }
    wizard->ApplyMode(TWizardMode::Exe);
}

// The effect times take the keys that edit a text as any box does, type
// nothing but digits and the point, and never keep a text that reads as a
// time other than the one the row shows.
TEST_F(PlaybackPageTest, EffectTimesTakeTheEditingKeysAndShowTheTimeTheyCount)
{
    wizard->ApplyMode(TWizardMode::Video);
    wizard->ShowPage(7);
    SelectPlayback(1);
    SelectPlayback(0);
    const int oneAndAHalf = wizard->VideoPage->VideoLength().AlbumLengthMs;
    using Step = std::function<void(QLineEdit*)>;
    auto type = [](const char* text) { return [text](QLineEdit* e) { QTest::keyClicks(e, text); }; };
    auto key = [](Qt::Key k, Qt::KeyboardModifiers m = {}) { return [k, m](QLineEdit* e) { QTest::keyClick(e, k, m); }; };
    struct Case {
        const char* What;
        std::vector<Step> Keys;  // after a click at the end of the box
        const char* Editor;      // once Enter is pressed
        const char* Row;
        int Ms;
    };
    const Case cases[] = {
        {"Ctrl+A, 4", {key(Qt::Key_A, Qt::ControlModifier), type("4")}, "4", "4 s", 4000},
        {"Ctrl+A, 25, Home, Delete", {key(Qt::Key_A, Qt::ControlModifier), type("25"), key(Qt::Key_Home),
                                      key(Qt::Key_Delete)}, "5", "5 s", 5000},
        {"Shift+Home, 0.5", {key(Qt::Key_Home, Qt::ShiftModifier), type("0.5")}, "0.5", "0.5 s", 500},
        {"Left, Left, Backspace, 3", {key(Qt::Key_Left), key(Qt::Key_Left), key(Qt::Key_Backspace), type("3")},
         "1.3 s", "1.3 s", 1300},
        {"letters and spaces are refused", {key(Qt::Key_A, Qt::ControlModifier), type("2a b,s")}, "2", "2 s", 2000},
        {"typed after the unit", {type("4")}, "1.5 s", "1.5 s", 1500},
        {"two points", {key(Qt::Key_A, Qt::ControlModifier), type("1.2.3")}, "1.5 s", "1.5 s", 1500},
        {"emptied", {key(Qt::Key_A, Qt::ControlModifier), key(Qt::Key_Delete)}, "1.5 s", "1.5 s", 1500},
    };
    for (const int column : {4, 5}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.What) + (column == 4 ? ", appear" : ", disappear"));
            TPlaybackRow& row = document.LV1[0];
            (column == 4 ? row.ShowTM : row.HideTM) = QStringLiteral("1.5 s");
            SelectPlayback(1);
            SelectPlayback(0);
            auto* editor = qobject_cast<QLineEdit*>(Editor(column));
            ASSERT_NE(editor, nullptr);
            ClickInto(editor);
            for (const Step& k : c.Keys)
                k(editor);
            QTest::keyClick(editor, Qt::Key_Return);
            EXPECT_EQ(editor->text(), QString::fromLatin1(c.Editor));
            EXPECT_EQ(page->LV1->topLevelItem(0)->text(column), QString::fromLatin1(c.Row));
            TPlaybackRow read = document.LV1[0];
            EXPECT_EQ(column == 4 ? ReadPlaybackRow(read).ShowTMMs : ReadPlaybackRow(read).HideTMMs, c.Ms);
            EXPECT_EQ(wizard->VideoPage->VideoLength().AlbumLengthMs, oneAndAHalf + c.Ms - 1500);
            EXPECT_EQ(page->StaticText2->text(),
                      QStringLiteral("Video length: ")
                          + TWizardPageVideo::FormatPlayTime(wizard->VideoPage->VideoLength().AlbumLengthMs));
        }
    }
    wizard->ApplyMode(TWizardMode::Exe);
}

TEST_F(PlaybackPageTest, SimultaneousHideWarnsOnlyInAnAlbumWithScenes)
{
    wizard->ShowPage(7);
    page->CheckBox30->click();
    EXPECT_TRUE(messages.Shown.isEmpty());
    EXPECT_TRUE(settings.CheckBox30);
    page->CheckBox30->click();
    EXPECT_FALSE(settings.CheckBox30);

    settings.CheckBox30Tag = 1;
    messages.Queue(MsgResult::No);
    page->CheckBox30->click();
    ASSERT_EQ(messages.Shown.size(), 1);
    EXPECT_EQ(messages.Shown[0].Icon, MsgIcon::Warning);
    EXPECT_EQ(messages.Shown[0].Default, MsgDefault::No) << "Enter leaves the option off";
    EXPECT_FALSE(settings.CheckBox30);
    EXPECT_FALSE(page->CheckBox30->isChecked());
}

TEST_F(PlaybackPageTest, WalkingOnClearsThePreviewMarkerAndPointsAtTheAddButton)
{
    WriteRegInt(QString::fromLatin1(AppSection), "BadDrive", 1);
    wizard->ShowPage(7);
    wizard->ShowPage(8);
    EXPECT_EQ(ReadRegInt(QString::fromLatin1(AppSection), "BadDrive", -1), 0);
    ForgetLastBalloonControl();
    wizard->ShowPage(11);
    ASSERT_NE(CurrentBalloonTip(), nullptr);
    HideBalloonTip();
}

}  // namespace
