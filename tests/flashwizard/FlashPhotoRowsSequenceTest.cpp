// The Flash wizard's photo rows through a user's sequences: walks back and
// forth between the pages with Next and Previous, rows selected, their
// display time stepped with the spin box and their effect times typed. After
// every step the rows show what the user set, the editors over the selected
// row show that row, and the movie length adds up the rows.
#include "flashwizard/TForm43.h"

#include "flash/FlashLength.h"
#include "platform/MessageBox.h"
#include "tests/TestSupport.h"
#include "tests/flash/FlashTestPictures.h"
#include "tests/media/UserSequence.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTreeWidget>

#include <array>

#include <gtest/gtest.h>

namespace {

// What the user has set in a row: whole seconds shown, effect times as typed.
struct RowModel {
    int Seconds = 0;
    // Both texts keep their unit, as in "1.5 秒", because Check compares them letter for letter
    // with columns 4 and 5 of the row.
    QString Show, Hide;
};

// "1.5 秒" gives 1500.
int TimeMs(const QString& text)
{
    // A text without a space passes whole, so "2" from an editor and "2 秒" from a row both give
    // 2000. Text that is no number counts as 0. Rounding keeps a product just under a whole
    // millisecond from being cut down by the conversion.
    return int(std::lround(text.section(QLatin1Char(' '), 0, 0).toDouble() * 1000));
}

// One run holds the real form beside a model of its rows. Each editing step works the widgets and
// then makes the same change in the model by hand, so Check can find where the two part.
struct FlashRowsRun {
    static constexpr int Photos = 4;
    TUserSequence& seq;
    ScriptedMessages messages;
    TForm43 form;
    std::vector<RowModel> rows;
    // Index into rows, -1 until a row is picked. Check sets it again from the list whenever the
    // editors are showing.
    int selected = -1;

    // Called while the arguments for form are worked out, so the album is filled before the form's
    // constructor runs. The number of captions must equal Photos.
    static QStringList Captions()
    {
        MakeSolidAlbum(std::vector<TColor>(Photos, RgbColor(30, 60, 90)), 64, 48);
        return {"p1", "p2", "p3", "p4"};
    }

    explicit FlashRowsRun(TUserSequence& sequence) : seq(sequence), form(nullptr, Captions())
    {
        form.resize(900, 640);
        form.show();
        // The model starts from what the form shows at first, so no default time is written down
        // here. Later changes to rows come from the steps alone.
        for (int i = 0; i < form.LV1->topLevelItemCount(); ++i) {
            const QTreeWidgetItem* item = form.LV1->topLevelItem(i);
            rows.push_back({item->text(1).section(QLatin1Char(' '), 0, 0).toInt(), item->text(4), item->text(5)});
        }
    }

    // The buttons that go on from and back from each page.
    std::array<QPushButton*, 10> Next() const
    {
        // Indexed by page number less one: page 7 uses entry 6, BitBtn29. Page 10 has no way on,
        // so its entry is null and the step's condition must keep it from being clicked.
        return {form.BitBtn7, form.BitBtn11, form.BitBtn3, form.BitBtn16, form.BitBtn21,
                form.BitBtn25, form.BitBtn29, form.BitBtn33, form.BitBtn63, nullptr};
    }
    std::array<QPushButton*, 10> Back() const
    {
        // Same indexing as Next, with the null at page 1, which has nothing before it.
        return {nullptr, form.BitBtn10, form.BitBtn2, form.BitBtn15, form.BitBtn20,
                form.BitBtn24, form.BitBtn28, form.BitBtn32, form.BitBtn62, form.BitBtn54};
    }

    bool OnRows() const { return form.CurrentPage() == 7; }
    // isHidden tells only whether the spin box itself was hidden, not whether its page is out of
    // sight, so the page is asked first. The test on selected keeps the steps from indexing rows
    // with -1.
    bool EditorsOpen() const { return OnRows() && selected >= 0 && !form.SpinEdit4->isHidden(); }

    void TypeInto(QLineEdit* edit, const QString& text)
    {
        // Selecting everything first makes the typed keys replace the old time instead of adding
        // to it; Return then ends the entry.
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, text);
        QTest::keyClick(edit, Qt::Key_Return);
    }

    std::vector<TUserStep> Steps()
    {
        // In each entry the first lambda is the condition the second relies on, for instance that
        // a button exists for the page or that selected is a valid row.
        return {
            {"Next", 3, [this] { return form.CurrentPage() < 10; },
             [this] {
                 Next()[std::size_t(form.CurrentPage() - 1)]->click();
                 return QStringLiteral("page %1").arg(form.CurrentPage());
             }},
            {"Previous", 3, [this] { return form.CurrentPage() > 1; },
             [this] {
                 Back()[std::size_t(form.CurrentPage() - 1)]->click();
                 return QStringLiteral("page %1").arg(form.CurrentPage());
             }},
            {"select a row", 3, [this] { return OnRows(); },
             [this] {
                 // The click goes to the viewport because visualItemRect answers in viewport
                 // coordinates; it lands 10 pixels from the left at half the row's height.
                 selected = seq.Pick(Photos);
                 const QRect place = form.LV1->visualItemRect(form.LV1->topLevelItem(selected));
                 QTest::mouseClick(form.LV1->viewport(), Qt::LeftButton, {}, QPoint(10, place.center().y()));
                 return QStringLiteral("row %1").arg(selected + 1);
             }},
            {"spin up", 3, [this] { return EditorsOpen(); },
             [this] {
                 form.SpinEdit4->setFocus();
                 QTest::keyClick(form.SpinEdit4, Qt::Key_Up);
                 // One press of Up is expected to add exactly one second, so the model moves by
                 // one without reading the spin box back.
                 ++rows[std::size_t(selected)].Seconds;
                 return QStringLiteral("row %1 to %2 s").arg(selected + 1).arg(rows[std::size_t(selected)].Seconds);
             }},
            {"spin down", 2, [this] { return EditorsOpen() && rows[std::size_t(selected)].Seconds > 1; },
             [this] {
                 form.SpinEdit4->setFocus();
                 QTest::keyClick(form.SpinEdit4, Qt::Key_Down);
                 --rows[std::size_t(selected)].Seconds;
                 return QStringLiteral("row %1 to %2 s").arg(selected + 1).arg(rows[std::size_t(selected)].Seconds);
             }},
            {"type an effect time", 2, [this] { return EditorsOpen(); },
             [this] {
                 // The times are typed bare. The model gets the unit added, since typing "2.5"
                 // must leave the row reading "2.5 秒".
                 const QString typed = seq.PickOf(std::vector<QString>{"0.5", "2", "2.5", "3"});
                 const bool show = seq.Pick(2) == 0;
                 TypeInto(show ? form.Edit5 : form.Edit6, typed);
                 (show ? rows[std::size_t(selected)].Show : rows[std::size_t(selected)].Hide) = typed + " 秒";
                 return QStringLiteral("row %1 %2 %3").arg(selected + 1).arg(show ? "show" : "hide", typed);
             }},
        };
    }

    // Gives an empty string when form and model agree, otherwise a text describing the first
    // difference found.
    QString Check()
    {
        // Updates still waiting in the event queue must be done before the widgets are read.
        QApplication::processEvents();
        qint64 total = 0;
        for (int i = 0; i < Photos; ++i) {
            const QTreeWidgetItem* item = form.LV1->topLevelItem(i);
            const RowModel& want = rows[std::size_t(i)];
            const QString shown = item->text(1) + " | " + item->text(4) + " | " + item->text(5);
            const QString expected = QString::number(want.Seconds) + " 秒 | " + want.Show + " | " + want.Hide;
            if (shown != expected)
                return QStringLiteral("row %1 reads %2, not %3").arg(i + 1).arg(shown, expected);
            // A row of 3 seconds with effects of "1.5 秒" and "2 秒" adds 3000 + 1500 + 2000 = 6500
            // ms.
            total += want.Seconds * 1000 + TimeMs(want.Show) + TimeMs(want.Hide);
        }
        const QString length = QStringLiteral("视频长度：") + FormatPlayTime(int(total));
        if (OnRows() && !form.StaticText1->text().startsWith(length))
            return QStringLiteral("the movie length reads %1, not %2").arg(form.StaticText1->text(), length);
        // Editors shown over a row show that row.
        if (OnRows() && !form.SpinEdit4->isHidden()) {
            QTreeWidgetItem* current = form.LV1->currentItem();
            // A tree can keep a current item that is no longer selected, so both are needed before
            // the row counts as the one being edited.
            const int row = current && current->isSelected() ? form.LV1->indexOfTopLevelItem(current) : -1;
            if (row < 0)
                return QStringLiteral("the row editors stand over no selected row");
            const RowModel& want = rows[std::size_t(row)];
            // A time being typed shows without its unit.
            if (form.SpinEdit4->value() != want.Seconds || TimeMs(form.Edit5->text()) != TimeMs(want.Show)
                || TimeMs(form.Edit6->text()) != TimeMs(want.Hide))
                return QStringLiteral("the editors over row %1 show %2 | %3 | %4")
                    .arg(row + 1)
                    .arg(form.SpinEdit4->value())
                    .arg(form.Edit5->text(), form.Edit6->text());
            // Takes over the form's own row, so that later spin and typing steps change the model
            // of the row the editors really stand on.
            selected = row;
        }
        return QString();
    }
};

}  // namespace

TEST(FlashPhotoRowsSequence, TheRowEditorsShowTheirRowAfterEveryWalkAndEdit)
{
    RunSequences<FlashRowsRun>(12, 40);
}

// The generate page's status and bar stand at the foot of the page,
// whatever room the window gives the page.
TEST(FlashGeneratePage, TheProgressBarStandsAtTheFootOfThePage)
{
    MakeSolidAlbum({RgbColor(30, 60, 90)}, 64, 48);
    TForm43 form(nullptr, {QStringLiteral("a")});
    // The same form is resized and shown again, so the second round also checks that an existing
    // layout follows the window.
    for (const QSize size : {QSize(800, 600), QSize(1029, 700)}) {
        form.resize(size);
        form.show();
        form.ShowPage(10);
        QApplication::processEvents();
        const QWidget* page = form.Pb1->parentWidget();
        // The bar's lower edge in page coordinates, one past its last pixel row. Taken from the
        // page's height it leaves the room below, which must lie between 0 and 16.
        const int barBottom = form.Pb1->mapTo(page, QPoint(0, form.Pb1->height())).y();
        // Only the page's margin lies under the bar.
        EXPECT_LE(page->height() - barBottom, 16)
            << size.width() << "x" << size.height() << ": bar ends at " << barBottom << " in a page of " << page->height();
        EXPECT_GE(page->height(), barBottom);
        // The status label must start higher than the bar.
        EXPECT_LT(form.Label55->mapTo(page, QPoint(0, 0)).y(), form.Pb1->mapTo(page, QPoint(0, 0)).y());
    }
}
