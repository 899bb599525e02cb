// The embellishment page: its list follows the document through add, change,
// delete, paste and scrolling commands, with the dialogs answered by the test.
#include "wizard/WizardPageSprinkles.h"

#include "album/BalloonTip.h"
#include "dialogs/TForm53.h"
#include "enhanced/EnhancedTables.h"
#include "enhanced/SprinkleClipboard.h"
#include "wizard/TForm21.h"
#include "enhanced/WizardSettings.h"
#include "platform/Folders.h"
#include "platform/MessageBox.h"
#include "platform/ModalDialog.h"
#include "sceneforms/TForm74.h"
#include "scenes/SceneCatalogue.h"
#include "scenes/SceneCombination.h"
#include "tests/TestSupport.h"

#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QGuiApplication>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPushButton>
#include <QStyle>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Runs the embellishment page inside a real wizard form over a document of three photos, calls its
// command handlers directly and then compares the list rows with the document's layers. The page's
// dialogs are answered either through function members such as RunSprinkleDialog, which a test
// replaces, or by handlers armed for the next real dialog. ScriptedMessages collects the message
// boxes and supplies queued answers. Both kinds of answer must be in place before the command is
// called, because the command finishes its dialogs before it returns. Layers added straight to the
// document appear in the list only after RefreshRows.
class SprinklePageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        document.SetPhotos({"a", "b", "c"});
        wizard = std::make_unique<TForm21>();
        // The form receives the addresses of the fixture's own document and settings, so a test
        // can change or inspect either directly and the page works on the same objects.
        wizard->SetModel(&document, &settings);
        wizard->show();
        wizard->ShowPage(11);
        page = wizard->SprinklePage;
        // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests can use page
        // without checking it again.
        ASSERT_NE(page, nullptr);
    }

    // The rows of the list as texts.
    QStringList Rows() const
    {
        QStringList rows;
        for (int i = 0; i < page->ListView3->topLevelItemCount(); ++i) {
            const QTreeWidgetItem* item = page->ListView3->topLevelItem(i);
            // Columns in order are caption, show timing, hide timing and memo. An empty memo
            // therefore leaves a trailing "|".
            rows.append(item->text(0) + "|" + item->text(1) + "|" + item->text(2) + "|" + item->text(3));
        }
        return rows;
    }

    // Rows and records in step: row i shows layer i + 1.
    void ExpectInStep() const
    {
        // The count must match before the loop, since topLevelItem gives null beyond the last row.
        // An ASSERT here leaves only this helper; the calling test carries on.
        ASSERT_EQ(page->ListView3->topLevelItemCount(), document.SprinkleCount());
        for (int i = 1; i <= document.SprinkleCount(); ++i)
            EXPECT_EQ(page->ListView3->topLevelItem(i - 1)->text(0), document.Layer(i).Caption) << i;
    }

    // Document and settings stand before the wizard because members are destroyed in reverse
    // order: the form that points to them goes first.
    TEnhancedDocument document;
    TWizardSettings settings;
    std::unique_ptr<TForm21> wizard;
    TWizardPageSprinkles* page = nullptr;
};

} // namespace

// The steps share one document, so each expected count builds on the step before: one layer added,
// three scene layers on top, then deletions down to zero.
TEST_F(SprinklePageTest, AddChangeAndDeleteKeepRowsAndRecordsInStep)
{
    ScriptedMessages messages;
    TSprinkleDialogSetup seen;
    TSprinkleDialogResult answer;
    answer.MediaCaption = QStringLiteral("Photo #2");
    // With three photos, entry 4 reads "When the 2th photo appear" and entry 5, used for hiding
    // further down, "When the 2th photo disappear". The delay is typed in seconds and stored in
    // milliseconds: "-1.5" becomes -1500.
    answer.Cb1 = 4;
    answer.SpinEdit1 = QStringLiteral("-1.5");
    answer.Edit4 = QStringLiteral("first");
    bool accept = true;
    // The lambda holds references, so changing answer or accept later steers the next dialog, and
    // seen keeps the setup the page passed in last.
    page->RunSprinkleDialog = [&](const TSprinkleDialogSetup& setup, TSprinkleDialogResult& result) {
        seen = setup;
        result = answer;
        return accept;
    };
    page->N12Click();
    EXPECT_EQ(seen.Caption, QStringLiteral("Add"));
    EXPECT_EQ(seen.PhotoCount, 3);
    EXPECT_EQ(seen.WindowWidth, settings.SpinEdit1);
    ASSERT_EQ(document.SprinkleCount(), 1);
    EXPECT_EQ(Rows(), QStringList{"Photo #2|When the 2th photo appear|Specify a custom time|first"});
    EXPECT_EQ(document.Sprinkles(1).ShowDelay, -1500);

    // The hook still fills in the result while returning false, so this checks that the page drops
    // the values of a cancelled dialog.
    accept = false;
    page->N12Click();
    EXPECT_EQ(document.SprinkleCount(), 1);

    // A value the record cannot take leaves the list and the document as they were.
    accept = true;
    // ".." is not a number, so the add ends in a message. The field is set back to "10"
    // afterwards, or the change command below would fail on it too.
    answer.SpinEdit2 = QStringLiteral("..");
    page->N12Click();
    EXPECT_EQ(document.SprinkleCount(), 1);
    ASSERT_EQ(messages.Shown.size(), 1);
    answer.SpinEdit2 = QStringLiteral("10");

    // Change without a selection is refused; with one it rewrites the row.
    page->N15Click();
    ASSERT_EQ(messages.Shown.size(), 2);
    EXPECT_EQ(messages.Shown.last().Text, QStringLiteral("Please first select embellishment to set."));
    page->SelectRow(0);
    answer.Edit4 = QStringLiteral("changed");
    answer.Cb2 = 5;
    page->N17Click();
    EXPECT_EQ(seen.Caption, QStringLiteral("Set embellishment"));
    EXPECT_TRUE(seen.Change);
    EXPECT_FALSE(seen.StepByStep);
    // The change dialog opens with the stored layer's values, so the delay kept as -1500 has to
    // come back as the text "-1.5".
    EXPECT_EQ(seen.Values.Edit4, QStringLiteral("first"));
    EXPECT_EQ(seen.Values.SpinEdit1, QStringLiteral("-1.5"));
    ASSERT_EQ(seen.KeyframeTexts.size(), 1);
    EXPECT_TRUE(seen.KeyframeTexts[0].startsWith(QStringLiteral("initial status: Opacity:100,")));
    EXPECT_EQ(Rows(), QStringList{"Photo #2|When the 2th photo appear|When the 2th photo disappear|changed"});

    // Scene layers: deleting one asks, and Yes takes its siblings too.
    for (const char* memo : {"Bubble", "Bubble", "Other"}) {
        // All three layers share one caption and only the memo differs, which makes the two
        // "Bubble" layers siblings and "Other" a stranger.
        TSprinkleEntry e;
        e.Caption = QStringLiteral("Bubble.bmp");
        e.Memo = QString::fromLatin1(memo);
        e.Rcd.FromScene = 1;
        e.Rcd.ShowTime = 4;
        e.Rcd.HideTime = 1;
        ASSERT_TRUE(document.AddLayer(e));
    }
    // AddLayer changed the document behind the page's back; without this refresh there would be no
    // row 1 to select.
    page->RefreshRows();
    page->SelectRow(1);
    // Yes removes layer 2 and its sibling, layer 3. Four layers become two, and "Other" moves up
    // from layer 4 to layer 2.
    messages.Queue(MsgResult::Yes);
    page->N27Click();
    EXPECT_EQ(messages.Shown.last().Text, SameSceneDeleteQuestion());
    ExpectInStep();
    ASSERT_EQ(document.SprinkleCount(), 2);
    EXPECT_EQ(document.Layer(2).Memo, QStringLiteral("Other"));

    page->SelectRow(1);
    messages.Queue(MsgResult::No);
    page->N27Click();
    ExpectInStep();
    EXPECT_EQ(document.SprinkleCount(), 1);

    page->N29Click();
    EXPECT_EQ(document.SprinkleCount(), 0);
    EXPECT_EQ(page->ListView3->topLevelItemCount(), 0);
}

// The frame scene chosen in the custom scene combination (after one photo of
// the plain scene) lands on the embellishment page.
TEST_F(SprinklePageTest, TheWizardLaysTheFrameSceneOnItsPage)
{
    ScriptedMessages messages;
    ScriptedDialogs dialogs;
    // The ASSERT inside the lambda leaves only the lambda, so a wrong dialog is reported here
    // while the test goes on to its own checks.
    dialogs.Queue([](QDialog& d) {
        auto* form = qobject_cast<TForm74*>(&d);
        ASSERT_NE(form, nullptr);
        TSceneItem plain{}, frame{};
        InitSceneOptions(0, plain.Option, ProgramFolder());
        plain.Option.PicCnt = 1;
        frame.SceneIndex = 1;
        InitSceneOptions(1, frame.Option, ProgramFolder());
        // The plain scene uses photo 1 and the frame scene the next two, so the frame must last
        // from the appearance of photo 2 to the disappearance of photo 3.
        frame.Option.PicCnt = 2;
        form->SceneItems = {plain, frame};
        form->UpdateSceneList();
        form->accept();
    });
    wizard->CreateTemplet0();
    EXPECT_EQ(dialogs.Shown, QStringList{QStringLiteral("Custom scene combinations")});
    EXPECT_TRUE(messages.Shown.isEmpty());
    ExpectInStep();
    EXPECT_EQ(Rows().first(), QStringLiteral("Frame008.bmp|When the 2th photo appear|When the 3th photo disappear|Frame"));
    EXPECT_GE(document.SprinkleCount(), 1 + 2 * 3);
}

TEST_F(SprinklePageTest, ThePlainDialogsAreTheDefaultRoad)
{
    // The add command's dialog shows as the step wizard over it.
    bool opened = false;
    // RunSprinkleDialog is left alone here, so the page opens its real dialogs. The handler is
    // armed before the click, and opened proves that it ran.
    OnNextDialog<TForm53>(
        [](TForm53& steps) {
            // value(0) yields null instead of failing when nothing matches; the row check below
            // would then report the missing choice. "Photo #3" is stored as PhotoID 2, counted
            // from zero.
            steps.ListView1->setCurrentItem(steps.ListView1->findItems("Photo #3", Qt::MatchExactly).value(0));
            steps.Cb1->setCurrentIndex(0);
            steps.Edit4->setText(QStringLiteral("by hand"));
            steps.BitBtn12Click();
        },
        true, &opened);
    page->N12Click();
    EXPECT_TRUE(opened);
    ASSERT_EQ(document.SprinkleCount(), 1);
    EXPECT_EQ(Rows().first(), QStringLiteral("Photo #3|When start playing|Specify a custom time|by hand"));
    EXPECT_EQ(document.Sprinkles(1).PhotoID, 2);

    // The classic change dialog offers the layer's own media first and keeps it.
    page->SelectRow(0);
    // The flag is still true from the add dialog and has to be cleared, or the check below would
    // prove nothing.
    opened = false;
    // Only the hide delay is edited, so the caption and memo checked below can survive only if the
    // dialog was filled from the layer.
    OnNextDialog<TForm37>([](TForm37& dialog) { dialog.SpinEdit2->setText(QStringLiteral("-2")); }, true, &opened);
    page->N17Click();
    EXPECT_TRUE(opened);
    EXPECT_EQ(document.Layer(1).Caption, QStringLiteral("Photo #3"));
    EXPECT_EQ(document.Sprinkles(1).HideDelay, -2000);
    EXPECT_EQ(document.Layer(1).Memo, QStringLiteral("by hand"));
}

TEST_F(SprinklePageTest, TheAddCommandRefusesFrom3601Layers)
{
    ScriptedMessages messages;
    TSprinkleEntry filler;
    // The ASSERT also ends the loop: if AddLayer failed without it, the count would never reach
    // 3601.
    while (document.SprinkleCount() < 3601)
        ASSERT_TRUE(document.AddLayer(filler));
    bool opened = false;
    // The assignment both records the call and accepts the dialog, so a page that failed to refuse
    // would be caught by the flag as well as by the count.
    page->RunSprinkleDialog = [&](const TSprinkleDialogSetup&, TSprinkleDialogResult&) { return opened = true; };
    page->N12Click();
    EXPECT_FALSE(opened);
    ASSERT_EQ(messages.Shown.size(), 1);
    EXPECT_EQ(messages.Shown[0].Text, QStringLiteral("Number of excessive embellishment (now 3601)."));
    EXPECT_EQ(messages.Shown[0].Icon, MsgIcon::Warning);
    EXPECT_EQ(document.SprinkleCount(), 3601);
}

TEST_F(SprinklePageTest, CopyAndPasteThroughTheClipboard)
{
    ScriptedMessages messages;
    TSprinkleEntry e;
    e.Caption = QStringLiteral("Photo #3");
    e.ShowTimeText = TimingText(0);
    e.HideTimeText = TimingText(1);
    e.Memo = QStringLiteral("memo");
    e.Rcd = PlainSprinkleRcd(2);
    ASSERT_TRUE(document.AddLayer(e));
    page->RefreshRows();
    page->SelectRow(0);
    page->N5Click();
    page->N6Click();
    ExpectInStep();
    ASSERT_EQ(document.SprinkleCount(), 2);
    // The copy keeps caption and timings but arrives with an empty memo, and the selection moves
    // to the new row.
    EXPECT_EQ(Rows().last(), QStringLiteral("Photo #3|When start playing|Specify a custom time|"));
    EXPECT_EQ(page->SelectedRow(), 1);

    // A foreign block is refused with a message; no block at all says nothing.
    auto* foreign = new QMimeData;
    // The data carries the program's own format name, so the paste has to judge the contents. The
    // clipboard takes ownership of the object in setMimeData, so the test must not delete it.
    foreign->setData(SprinkleClipboardFormat(), QByteArray(4348, 'x'));
    QGuiApplication::clipboard()->setMimeData(foreign);
    page->N6Click();
    EXPECT_EQ(document.SprinkleCount(), 2);
    EXPECT_EQ(messages.Shown.size(), 1);
    QGuiApplication::clipboard()->setText(QStringLiteral("text only"));
    page->N6Click();
    EXPECT_EQ(messages.Shown.size(), 1);
    ExpectInStep();
}

// A block whose caption names a pipe pastes as a layer without waiting for a
// writer that never comes. Should the paste hang anyway, a writer opens the
// pipe after a generous limit so the test ends and fails instead of hanging.
TEST_F(SprinklePageTest, PastingABlockThatNamesAPipeNeverWaits)
{
    ScriptedMessages messages;
    const QString fifo = MakeTestDir(QStringLiteral("pastefifo")) + QStringLiteral("/pipe.png");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    TSprinkleEntry layer;
    layer.Caption = fifo;
    auto* data = new QMimeData;
    data->setData(SprinkleClipboardFormat(), SprinkleClipBytes(layer));
    QGuiApplication::clipboard()->setMimeData(data);

    std::mutex lock;
    std::condition_variable finished;
    bool done = false;
    bool rescued = false;
    // From here to the join there must be no ASSERT: an early return would destroy a thread that
    // is still joinable, which terminates the whole program.
    std::thread watchdog([&] {
        std::unique_lock<std::mutex> hold(lock);
        // The predicate covers a paste that finishes before the thread starts waiting: done is
        // already true, and the missed notification does no harm.
        if (finished.wait_for(hold, std::chrono::seconds(60), [&] { return done; }))
            return;
        rescued = true;
        // Without O_NONBLOCK this open would itself wait for a reader. With it, the open fails at
        // once if nobody reads; otherwise it releases the blocked reader, and the close then gives
        // it end of file.
        const int fd = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0)
            ::close(fd);
    });
    page->N6Click();
    {
        std::lock_guard<std::mutex> hold(lock);
        done = true;
    }
    finished.notify_one();
    // Joining first makes it correct to read rescued without the lock.
    watchdog.join();

    EXPECT_FALSE(rescued);
    ASSERT_EQ(document.SprinkleCount(), 1);
    EXPECT_EQ(document.Layer(1).Caption, fifo);
    EXPECT_EQ(document.Sprinkles(1).Size, 0);
    EXPECT_TRUE(messages.Shown.isEmpty());
    ExpectInStep();
}

TEST_F(SprinklePageTest, ScrollingPictureCommand)
{
    ScriptedMessages messages;
    const QString dir = MakeTestDir(QStringLiteral("scrollpage"));
    const QString wide = dir + QStringLiteral("/wide.png");
    QImage picture(600, 100, QImage::Format_RGB888);
    picture.fill(Qt::yellow);
    ASSERT_TRUE(picture.save(wide, "PNG"));
    QString file = wide;
    // Returns the current value of file, so pointing that variable at a missing path below changes
    // the choice for the second command.
    page->ChoosePictureFile = [&](const QString&) { return file; };
    page->RunScrollDialog = [](int, TScrollDialogResult& values) {
        values.Cb3 = ScrollRightToLeft;
        values.Cb4 = ScrollAtBottom;
        return true;
    };
    int sizeAsked = 0;
    page->RunSizeDialog = [&](int& w, int& h) {
        ++sizeAsked;
        w = 400;
        h = 60;
        return true;
    };
    // The Yes answers the command's one message and leads to the size dialog, which the counter
    // expects exactly once.
    messages.Queue(MsgResult::Yes);
    page->N32Click();
    ASSERT_EQ(messages.Shown.size(), 1);
    EXPECT_EQ(sizeAsked, 1);
    ASSERT_EQ(document.SprinkleCount(), 1);
    EXPECT_EQ(Rows().first().section('|', 3), QStringLiteral("Scrolling display"));
    EXPECT_EQ(UnpackPos(document.Sprinkles(1).State[0]._PosY), (TPackedPos{1100, 847}));

    file = dir + QStringLiteral("/missing.png");
    page->N32Click();
    EXPECT_EQ(messages.Shown.last().Text,
              QStringLiteral("Unable to read the file contents! Please choose the correct format file."));
    EXPECT_EQ(document.SprinkleCount(), 1);
    ExpectInStep();
}

TEST_F(SprinklePageTest, ThePlainDialogHandsBackItsControls)
{
    TSprinkleDialogSetup setup;
    setup.PhotoCount = 3;
    setup.ProgramFolder = MakeTestDir(QStringLiteral("form37"));
    TForm37 dialog(setup);
    const QList<QListWidgetItem*> photo = dialog.ListView1->findItems(QStringLiteral("Photo #2"), Qt::MatchExactly);
    ASSERT_EQ(photo.size(), 1);
    dialog.ListView1->setCurrentItem(photo.first());
    dialog.Cb1->setCurrentIndex(4);
    dialog.SpinEdit1->setText(QStringLiteral("-1.5"));
    dialog.Cb2->setCurrentIndex(1);
    dialog.SpinEdit2->setText(QStringLiteral("-3"));
    dialog.Edit4->setText(QStringLiteral("memo"));
    // The dialog is never run: its controls are set directly and read back, then converted as a
    // confirmed dialog would be.
    const TSprinkleDialogResult result = dialog.Result();
    TSprinkleEditContext context;
    TSprinkleRcd r{};
    QString error;
    ASSERT_TRUE(SprinkleFromDialog(result, context, r, error));
    EXPECT_EQ(r.Ext.Get(), QStringLiteral(".PHO"));
    EXPECT_EQ(r.PhotoID, 1);
    EXPECT_EQ(r.ShowRelative, 1);
    EXPECT_EQ(r.ShowDelay, -1500);
    EXPECT_EQ(r.HideRelative, 1);
    EXPECT_EQ(r.HideDelay, -3000);
    // No control for this was touched, so 1200 is the value that comes without any input.
    EXPECT_EQ(r.ShowEffTM, 1200);

    TForm99 scroll(3, TScrollDialogResult{});
    // Choosing a direction also moves the position list: a vertical scroll selects the right edge,
    // a horizontal one the bottom.
    scroll.Cb3->setCurrentIndex(ScrollTopToBottom);
    EXPECT_EQ(scroll.Cb4->currentIndex(), ScrollAtRight);
    scroll.Cb3->setCurrentIndex(ScrollLeftToRight);
    EXPECT_EQ(scroll.Cb4->currentIndex(), ScrollAtBottom);
}

TEST_F(SprinklePageTest, APressOnThePageHidesTheTipOfTheAddButton)
{
    struct Case {
        const char* What;
        // A function rather than a pointer, so the widget is looked up at the moment of the click.
        std::function<QWidget*()> Target;
        bool Hides;
    };
    const Case cases[] = {
        {"page title", [this] { return wizard->PageTitle(11); }, true},
        {"page body", [this] { return wizard->PageBody(11); }, true},
        {"page", [this] { return wizard->BkPanel11; }, true},
        {"list", [this] { return page->ListView3->viewport(); }, false},  // the list takes the press itself
    };
    for (const Case& c : cases) {
        // The tip comes with the mask page's "&Next".
        wizard->ShowPage(8);
        // Every pass needs the tip to come up anew, as the assertion after the click on "Next"
        // demands.
        ForgetLastBalloonControl();
        wizard->NextButton(8)->click();
        ASSERT_EQ(wizard->CurrentPage(), 11) << c.What;
        ASSERT_FALSE(CurrentBalloonTipText().isEmpty()) << c.What;
        // The point is given explicitly because the default would press the centre of the widget.
        QTest::mouseClick(c.Target(), Qt::LeftButton, Qt::NoModifier, QPoint(2, 2));
        EXPECT_EQ(CurrentBalloonTipText().isEmpty(), c.Hides) << c.What;
    }
    // The last case leaves its tip showing on purpose, so it is taken down here before the next
    // test.
    HideBalloonTip();
}

// Every report list of the wizard (the embellishment list, the playback
// page's lists) shows each column header in full, and keeps at least the
// width it was designed with.
TEST_F(SprinklePageTest, EveryListColumnShowsItsHeaderInFull)
{
    const QList<QTreeWidget*> lists = wizard->findChildren<QTreeWidget*>();
    ASSERT_TRUE(lists.contains(page->ListView3));
    // Guards against a search that finds too little and lets the loop pass without checking the
    // other lists.
    ASSERT_GE(lists.size(), 2) << "the playback page's lists";
    for (QTreeWidget* list : lists) {
        QHeaderView* header = list->header();
        // The style's margin applies on both sides of the text, hence twice.
        const int margins = 2 * header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
        for (int column = 0; column < list->columnCount(); ++column) {
            if (column == list->columnCount() - 1 && header->stretchLastSection())
                continue;   // the last one takes what is left
            const QString text = list->headerItem()->text(column);
            EXPECT_GE(header->sectionSize(column), header->fontMetrics().horizontalAdvance(text) + margins)
                << list->objectName().toStdString() << " \"" << text.toStdString() << "\"";
        }
    }
    // The embellishment list's own widths where the header needs less.
    EXPECT_GE(page->ListView3->columnWidth(0), 280);
    // These are lower bounds, since a wider header font may push a column beyond its designed
    // width.
    EXPECT_GE(page->ListView3->columnWidth(1), 108);
    EXPECT_GE(page->ListView3->columnWidth(3), 118);
}
