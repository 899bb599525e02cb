/*
 * Tests the main window's photo list: reordering, batch edits, info tips, sounds, writing photos
 * to files and the camera command. The fixture builds ten photos whose name, width and thumbnail
 * all lead back to one number, so a test can tell whether rows, pictures and fields moved
 * together. Window and tests share the global Photos, PhotoCount and AlbumModified, and the
 * fixture renews them around each test. Answers to dialogs and message boxes are queued first,
 * then the command that asks for them runs.
 */
#include "album/AlbumFile.h"
#include "album/AlbumModel.h"
#include "platform/JpegImage.h"
#include "platform/MessageBox.h"
#include "album/PhotoListDialogs.h"
#include "app/TForm1.h"
#include "media/TqzWaveMix.h"
#include "platform/ModalDialog.h"
#include "tests/TestSupport.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QMap>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>
#include <QUrl>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// The order tables and expected names below are written out for ten photos and have to change
// along with this number.
constexpr int kPhotos = 10;

// Gives each seed from 0 to 9 its own colour. The casts wrap at 256: seed 9 gives 207, 513 - 512 =
// 1 and 101. If encoding fails the result is an empty array.
QByteArray SolidJpeg(int w, int h, int seed)
{
    Bitmap bmp(w, h, PixelFormat::pf24bit);
    for (int y = 0; y < h; ++y) {
        std::uint8_t* row = bmp.ScanLine(y);
        for (int x = 0; x < w; ++x) {
            row[3 * x] = static_cast<std::uint8_t>(seed * 23);
            row[3 * x + 1] = static_cast<std::uint8_t>(seed * 57);
            row[3 * x + 2] = static_cast<std::uint8_t>(200 - seed * 11);
        }
    }
    JpegImage jpeg;
    return jpeg.Encode(bmp, 90) ? jpeg.Bytes() : QByteArray();
}

// Answers the next modal dialog: lets the test look at it and change it, then accepts.
void AnswerNextDialog(std::function<void(QDialog*)> fill)
{
    // Call this before the command that opens the dialog. The function is copied into the answer
    // because it runs only after this call has returned.
    OnNextDialog<QDialog>([fill](QDialog& dialog) { fill(&dialog); }, true);
}

// Holds a window over a fresh ten-photo album; the helpers turn the list and the model into plain
// lists and strings that compare in one line.
class PhotoListTest : public ::testing::Test {
protected:
    void SetUp() override { BuildAlbum(); }
    void TearDown() override
    {
        window.reset();
        NewAlbumModel();
    }

    // Ten photos p0 .. p9, each p<k> of width 40 + k, in the list with thumbnails.
    void BuildAlbum()
    {
        // A test may call this again in mid-run, so the old window and photos go first and
        // numbering starts at p0 again.
        window.reset();
        NewAlbumModel();
        dir = MakeTestDir(QStringLiteral("photolist"));
        window = std::make_unique<TForm1>(QStringList{QStringLiteral("qzalbum")});
        ScriptedMessages quiet;
        for (int i = 0; i < kPhotos; ++i) {
            TPhotoHeader1 photo;
            photo.Name.Set(QStringLiteral("p%1").arg(i));
            photo.Photo = SolidJpeg(40 + i, 30, i);
            photo.Width = 40 + i;
            photo.Height = 30;
            const int index = AppendPhoto(std::move(photo));
            ASSERT_TRUE(window->Addbmplst(index));
        }
        ASSERT_EQ(window->LV2->count(), kPhotos);
        // Keys are stored by photo name and not by row, so after a move the lookup still gives the
        // thumbnail the photo started with.
        for (int i = 0; i < kPhotos; ++i)
            thumbKeys[QStringLiteral("p%1").arg(i)] = window->ImageList2[i].cacheKey();
        // Adding photos is setup, so its mark is wiped and a test sees just its own changes.
        AlbumModified = false;
    }

    void Select(const QList<int>& rows)
    {
        window->LV2->clearSelection();
        for (int row : rows)
            window->LV2->item(row)->setSelected(true);
    }
    // Reads the rows from top to bottom, so expected selections must be written in ascending
    // order.
    QList<int> Selection() const
    {
        QList<int> rows;
        for (int i = 0; i < window->LV2->count(); ++i)
            if (window->LV2->item(i)->isSelected())
                rows << i;
        return rows;
    }
    // Writes photo numbers the way PhotoOrder writes the album: {3, 0} becomes "p3,p0".
    static QString Order(const QList<int>& numbers)
    {
        QStringList names;
        for (int n : numbers)
            names << QStringLiteral("p%1").arg(n);
        return names.join(QLatin1Char(','));
    }
    QString PhotoOrder() const
    {
        QStringList names;
        for (int i = 0; i < PhotoCount; ++i)
            names << Photos[i].Name.Get();
        return names.join(QLatin1Char(','));
    }
    // Rows, captions, thumbnails and the photos' other fields describe the same photo.
    void ExpectListFollowsPhotos(const std::string& label)
    {
        // Stops at unequal counts, since the loop uses PhotoCount to index the rows as well.
        ASSERT_EQ(window->LV2->count(), PhotoCount) << label;
        for (int i = 0; i < PhotoCount; ++i) {
            const QString name = Photos[i].Name.Get();
            EXPECT_EQ(window->LV2->item(i)->text(), name) << label << " row " << i;
            EXPECT_EQ(window->ImageList2[i].cacheKey(), thumbKeys.value(name)) << label << " thumbnail " << i;
            EXPECT_EQ(window->LV2->item(i)->icon().cacheKey(), thumbKeys.value(name)) << label << " icon " << i;
            // The number after the "p" gives the width, 47 for p7, so this helper works only while
            // the photos keep their first names.
            EXPECT_EQ(Photos[i].Width, 40 + name.mid(1).toInt()) << label << " width " << i;
        }
    }

    QString dir;
    std::unique_ptr<TForm1> window;
    QMap<QString, qint64> thumbKeys;
};

// ---------------------------------------------------------------- order

enum class Move { Up, Down, To, Drop };

// One move and its outcome. Photos are named by their starting number, so the expected order reads
// as a list of old rows.
struct OrderCase {
    const char* label;
    QList<int> selected;
    Move move;
    int number;  // count, 1-based position, or target row
    // Starting numbers of the photos from top to bottom after the move.
    QList<int> order;
    // Rows selected after the move, which are the new rows of the moved photos.
    QList<int> selection;
};

TEST_F(PhotoListTest, MovesKeepRowsThumbnailsAndSelectionWithTheirPhotos)
{
    const QList<int> same = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    // Selected rows shift together and keep their gaps; the row nearest the edge limits the shift.
    // Up by 5 from {1, 4} moves by one, to {0, 3}. A drop below brings the last selected row to
    // the target: {2, 4, 5} on 8 shifts by 3, to {5, 7, 8}. A drop above brings the first one
    // there: {4, 6} on 1 shifts by -3, to {1, 3}. A target between the first and last selected
    // rows, or -1, moves nothing.
    const OrderCase cases[] = {
        {"up by the largest number", {3, 5}, Move::Up, 3, {3, 0, 5, 1, 2, 4, 6, 7, 8, 9}, {0, 2}},
        {"up by one, adjacent rows", {2, 3}, Move::Up, 1, {0, 2, 3, 1, 4, 5, 6, 7, 8, 9}, {1, 2}},
        {"up by more than the top allows", {1, 4}, Move::Up, 5, {1, 0, 2, 4, 3, 5, 6, 7, 8, 9}, {0, 3}},
        {"up by zero", {4}, Move::Up, 0, same, {4}},
        {"down by two", {1, 4}, Move::Down, 2, {0, 2, 3, 1, 5, 6, 4, 7, 8, 9}, {3, 6}},
        {"down from the last but one", {8}, Move::Down, 1, {0, 1, 2, 3, 4, 5, 6, 7, 9, 8}, {9}},
        {"down by more than the bottom allows", {7, 8}, Move::Down, 4, {0, 1, 2, 3, 4, 5, 6, 9, 7, 8}, {8, 9}},
        {"to an earlier position", {5}, Move::To, 2, {0, 5, 1, 2, 3, 4, 6, 7, 8, 9}, {1}},
        {"to the last position", {2}, Move::To, 10, {0, 1, 3, 4, 5, 6, 7, 8, 9, 2}, {9}},
        {"to its own position", {4}, Move::To, 5, same, {4}},
        {"drag of three rows below", {2, 4, 5}, Move::Drop, 8, {0, 1, 3, 6, 7, 2, 8, 4, 5, 9}, {5, 7, 8}},
        {"drag of three rows onto a row between them", {2, 4, 5}, Move::Drop, 3, same, {2, 4, 5}},
        {"drag of two rows above", {4, 6}, Move::Drop, 1, {0, 4, 1, 6, 2, 3, 5, 7, 8, 9}, {1, 3}},
        {"drag of one row below", {2}, Move::Drop, 6, {0, 1, 3, 4, 5, 6, 2, 7, 8, 9}, {6}},
        {"drag of one row to the top", {7}, Move::Drop, 0, {7, 0, 1, 2, 3, 4, 5, 6, 8, 9}, {0}},
        {"drag onto the first selected row", {3, 6}, Move::Drop, 3, same, {3, 6}},
        {"drag onto no row", {3}, Move::Drop, -1, same, {3}},
    };
    for (const OrderCase& c : cases) {
        // Each case starts again from p0 to p9 with the modified flag cleared.
        BuildAlbum();
        Select(c.selected);
        switch (c.move) {
        case Move::Up:
            window->MoveSelectedUpBy(c.number);
            break;
        case Move::Down:
            window->MoveSelectedDownBy(c.number);
            break;
        case Move::To:
            // The position counts from 1, so moving to 2 lands in row 1.
            window->MoveCurrentTo(c.number);
            break;
        case Move::Drop:
            window->LV2EndDrag(c.number);
            break;
        }
        EXPECT_EQ(PhotoOrder(), Order(c.order)) << c.label;
        EXPECT_EQ(Selection(), c.selection) << c.label;
        ExpectListFollowsPhotos(c.label);
        // The flag is checked just for cases that change the order, because a move that is stopped
        // at an end may set it as well, as the next test shows.
        if (Order(c.order) != Order(same)) {
            EXPECT_TRUE(AlbumModified) << c.label;
        }
    }
}

// The modified flag alone does not prove that a photo moved: stepping up from row 0 or down from
// row 9 sets it with the order unchanged.
TEST_F(PhotoListTest, ItemUpAndDownStopAtTheEndsButMarkTheAlbumModified)
{
    Select({0});
    window->ItemUp(0);
    EXPECT_EQ(PhotoOrder(), Order({0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    EXPECT_TRUE(AlbumModified);
    // Cleared so that the mark seen below comes from ItemDown.
    AlbumModified = false;
    Select({9});
    window->ItemDown(9);
    EXPECT_EQ(PhotoOrder(), Order({0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    EXPECT_EQ(Selection(), QList<int>{9});
    EXPECT_TRUE(AlbumModified);
}

TEST_F(PhotoListTest, MoveUpDialogOffersAtMostTheFirstSelectedRow)
{
    Select({4, 6, 7});
    // Stays -1 if the dialog never opens, which the check for 4 would then report.
    int offered = -1;
    AnswerNextDialog([&offered](QDialog* dialog) {
        auto* spin = dialog->findChild<QSpinBox*>(QStringLiteral("SpinEdit1"));
        ASSERT_NE(spin, nullptr);
        // Row 4 has four rows above it, so 4 is the largest useful step. Taking it sends rows 4, 6
        // and 7 to 0, 2 and 3.
        offered = spin->maximum();
        spin->setValue(spin->maximum());
    });
    window->N110Click();
    EXPECT_EQ(offered, 4);
    // The first selected photo reaches the top; the others keep their order and gaps.
    EXPECT_EQ(PhotoOrder(), Order({4, 0, 6, 7, 1, 2, 3, 5, 8, 9}));
    EXPECT_EQ(Selection(), (QList<int>{0, 2, 3}));
    ExpectListFollowsPhotos("dialog");
}

TEST_F(PhotoListTest, PositionDialogStartsAtTheCurrentRow)
{
    Select({3});
    // The spin box starts at 1, so -1 can only mean that the dialog did not open.
    int start = -1;
    AnswerNextDialog([&start](QDialog* dialog) {
        auto* spin = dialog->findChild<QSpinBox*>(QStringLiteral("SpinEdit1"));
        ASSERT_NE(spin, nullptr);
        start = spin->value();
        EXPECT_EQ(spin->minimum(), 1);
        EXPECT_EQ(spin->maximum(), kPhotos);
        // Positions in the dialog count from 1: row 3 is offered as 4, and 7 puts the photo in row
        // 6.
        spin->setValue(7);
    });
    window->N114Click();
    EXPECT_EQ(start, 4);
    EXPECT_EQ(PhotoOrder(), Order({0, 1, 2, 4, 5, 6, 3, 7, 8, 9}));
    EXPECT_EQ(Selection(), QList<int>{6});
}

TEST_F(PhotoListTest, OrderMenuNeedsASelectionAndDragsOnlyFromTheList)
{
    window->LV2->clearSelection();
    // The handler runs again after the selection changes and before the items are read, so their
    // states belong to the new selection.
    window->N109Click();
    EXPECT_FALSE(window->N110->isEnabled());
    EXPECT_FALSE(window->N112->isEnabled());
    EXPECT_FALSE(window->N114->isEnabled());
    Select({2});
    window->N109Click();
    EXPECT_TRUE(window->N110->isEnabled());
    EXPECT_TRUE(window->N114->isEnabled());

    EXPECT_TRUE(window->LV2DragOver(window->LV2));
    // A missing source and another widget of the same window are both refused; the list accepts
    // only drags that began in itself.
    EXPECT_FALSE(window->LV2DragOver(nullptr));
    EXPECT_FALSE(window->LV2DragOver(window->Edit1));
}

TEST_F(PhotoListTest, FilesDroppedOnTheListAreAddedByTheWindow)
{
    const QString picture = dir + QStringLiteral("/dropped.jpg");
    ASSERT_TRUE(WriteTestFile(picture, SolidJpeg(64, 48, 3)));
    QMimeData mime;
    // One picture and one folder in the same drop: the picture must be added and the folder passed
    // over without a message.
    mime.setUrls({QUrl::fromLocalFile(picture), QUrl::fromLocalFile(dir)});
    // A list widget receives drag and drop through its viewport, so the events are sent there and
    // not to the list.
    QWidget* viewport = window->LV2->viewport();

    // Qt delivers a drop only where the drag was accepted, so acceptance is checked first. The
    // event keeps a pointer to the mime data, which must outlive it.
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &enter);
    EXPECT_TRUE(enter.isAccepted());

    ScriptedMessages messages;
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &drop);
    EXPECT_EQ(PhotoCount, kPhotos + 1) << "the folder adds nothing";
    EXPECT_EQ(window->LV2->count(), kPhotos + 1);
    // The new photo goes to the end and takes the file name without its extension.
    EXPECT_EQ(Photos[kPhotos].Name.Get(), QStringLiteral("dropped"));
    EXPECT_TRUE(AlbumModified);
    EXPECT_TRUE(messages.Shown.isEmpty());

    QMimeData text;
    text.setText(QStringLiteral("not a file"));
    // Plain text carries no file addresses, so the list turns the drag away.
    QDragEnterEvent other(QPoint(5, 5), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &other);
    EXPECT_FALSE(other.isAccepted());
}

// ---------------------------------------------------------------- batch information

TEST_F(PhotoListTest, BatchDialogStartsFromThePanelAndTheSelection)
{
    // Row 2 is selected, so the range starts at 3, counted from 1, and runs to the last photo.
    Select({2});
    TForm65 form;
    window->SetupBatchForm(form, TForm1::BatchField::Names);
    EXPECT_EQ(form.Edit1->text(), QStringLiteral("p2"));
    // Rb1 stands for the whole album and Rb2 for the range in the two spin boxes; the dialog
    // starts with the whole album.
    EXPECT_TRUE(form.Rb1->isChecked());
    EXPECT_EQ(form.SpinEdit1->value(), 3);
    EXPECT_EQ(form.SpinEdit2->value(), kPhotos);
    EXPECT_EQ(form.SpinEdit2->maximum(), kPhotos);

    // Descriptions use the memo in place of the one-line edit, so a fresh form is needed to see
    // the two swapped.
    TForm65 memoForm;
    window->Memo1->setPlainText(QStringLiteral("by the sea"));
    window->SetupBatchForm(memoForm, TForm1::BatchField::Descriptions);
    // The form is not shown here, so isVisible would be false for both fields; isHidden tells
    // which one was really put away.
    EXPECT_TRUE(memoForm.Edit1->isHidden());
    EXPECT_FALSE(memoForm.Memo1->isHidden());
    EXPECT_EQ(memoForm.Memo1->toPlainText(), QStringLiteral("by the sea"));
    EXPECT_EQ(memoForm.Label1->text(), QStringLiteral("Description:"));
}

TEST_F(PhotoListTest, BatchNamesOverAllPhotosAndOverARange)
{
    Select({1});
    {
        // The form is never run as a dialog: setup fills it, the test makes the user's changes,
        // and apply writes them to the photos.
        TForm65 form;
        window->SetupBatchForm(form, TForm1::BatchField::Names);
        form.Edit1->setText(QStringLiteral("Trip"));
        form.Rb2->setChecked(true);
        form.SpinEdit1->setValue(3);
        form.SpinEdit2->setValue(5);
        window->ApplyBatchForm(form, TForm1::BatchField::Names);
    }
    // The number added to a name is the photo's position in the album, not its place in the range,
    // so the first renamed photo is "Trip 3" and not "Trip 1".
    EXPECT_EQ(PhotoOrder(), QStringLiteral("p0,p1,Trip 3,Trip 4,Trip 5,p5,p6,p7,p8,p9"));
    EXPECT_EQ(window->LV2->item(3)->text(), QStringLiteral("Trip 4"));
    EXPECT_TRUE(AlbumModified);

    {
        TForm65 form;
        window->SetupBatchForm(form, TForm1::BatchField::Names);
        form.Edit1->setText(QStringLiteral("Holiday"));
        // Neither radio button is touched this time, so the default applies and all ten photos are
        // renamed.
        window->ApplyBatchForm(form, TForm1::BatchField::Names);
    }
    for (int i = 0; i < kPhotos; ++i) {
        EXPECT_EQ(Photos[i].Name.Get(), QStringLiteral("Holiday %1").arg(i + 1));
        EXPECT_EQ(window->LV2->item(i)->text(), Photos[i].Name.Get());
    }
    // Row 1 has stayed selected through both rounds, hence the 2.
    EXPECT_EQ(window->Edit1->text(), QStringLiteral("Holiday 2")) << "the panel shows the selected photo again";
}

// Goes through a real click and a real dialog, and expects the same names as the test that calls
// setup and apply directly.
TEST_F(PhotoListTest, PanelButtonsOpenTheBatchDialog)
{
    for (QToolButton* button : {window->SpeedButton3, window->SpeedButton5, window->SpeedButton6,
                                window->SpeedButton7, window->SpeedButton8}) {
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->parentWidget(), window->Panel1) << button->objectName().toStdString();
    }
    EXPECT_EQ(window->SpeedButton3->text(), QStringLiteral("设置声音"));

    Select({0});
    QString caption;
    AnswerNextDialog([&caption](QDialog* dialog) {
        caption = dialog->windowTitle();
        // The answer is handed a plain QDialog, so the fields are found by object name; renaming
        // one in the form would make findChild return null here.
        dialog->findChild<QLineEdit*>(QStringLiteral("Edit1"))->setText(QStringLiteral("Trip"));
        dialog->findChild<QRadioButton*>(QStringLiteral("Rb2"))->setChecked(true);
        dialog->findChild<QSpinBox*>(QStringLiteral("SpinEdit1"))->setValue(3);
        dialog->findChild<QSpinBox*>(QStringLiteral("SpinEdit2"))->setValue(5);
    });
    window->SpeedButton5->click();
    EXPECT_EQ(caption, QStringLiteral("Batch settings"));
    EXPECT_EQ(PhotoOrder(), QStringLiteral("p0,p1,Trip 3,Trip 4,Trip 5,p5,p6,p7,p8,p9"));
    EXPECT_EQ(window->LV2->item(4)->text(), QStringLiteral("Trip 5"));
}

// A range from 6 to 4 is taken as empty. The ends are not swapped, and the album is not marked as
// modified.
TEST_F(PhotoListTest, BatchRangeWithTheFirstAfterTheLastChangesNothing)
{
    TForm65 form;
    window->SetupBatchForm(form, TForm1::BatchField::Photographers);
    form.Edit1->setText(QStringLiteral("Ann"));
    form.Rb2->setChecked(true);
    form.SpinEdit1->setValue(6);
    form.SpinEdit2->setValue(4);
    window->ApplyBatchForm(form, TForm1::BatchField::Photographers);
    for (int i = 0; i < kPhotos; ++i)
        EXPECT_TRUE(Photos[i].Photographer.Get().isEmpty());
    EXPECT_FALSE(AlbumModified);
}

TEST_F(PhotoListTest, BatchTextsAreCutToTheirFields)
{
    const QString longText = QString(300, QLatin1Char('x'));
    // The text ends in the photo's extra display time, a "$" and eight hex digits. It is set
    // before the row is selected, so the panel reads it from the photo.
    Photos[3].Description.Set(QStringLiteral("old$0000000A"));
    Select({3});
    // The same text goes into the edit and the memo, because the field decides which of them is
    // read.
    for (auto field : {TForm1::BatchField::Names, TForm1::BatchField::Photographers,
                       TForm1::BatchField::Descriptions}) {
        TForm65 form;
        window->SetupBatchForm(form, field);
        form.Edit1->setText(longText);
        form.Memo1->setPlainText(longText);
        window->ApplyBatchForm(form, field);
    }
    // The limits are 30 characters for a name, 20 for a photographer and 255 for a description,
    // and the list shows the name already cut.
    EXPECT_EQ(Photos[0].Name.Get(), QString(30, QLatin1Char('x')));
    EXPECT_EQ(window->LV2->item(0)->text(), QString(30, QLatin1Char('x')));
    EXPECT_EQ(Photos[9].Photographer.Get(), QString(20, QLatin1Char('x')));
    EXPECT_EQ(Photos[0].Description.Get(), QString(255, QLatin1Char('x')));
    // A photo's extra display time survives a batch description.
    EXPECT_EQ(Photos[3].Description.Get(), QString(246, QLatin1Char('x')) + QStringLiteral("$0000000A"));
    // Hex A is 10. The panel splits the stored text again, with the time in the spin box and the
    // rest in the memo.
    EXPECT_EQ(window->SpinEdit1->value(), 10);
    EXPECT_EQ(window->Memo1->toPlainText(), QString(246, QLatin1Char('x')));
}

TEST_F(PhotoListTest, BatchShootingTimesReadChineseDateCharacters)
{
    // A known time that is not zero, so a photo that was skipped can be told from one that was
    // overwritten.
    const TDateTime before = DateTimeFromQt(QDateTime(QDate(2001, 2, 3), QTime(4, 5, 6)));
    for (int i = 0; i < kPhotos; ++i)
        Photos[i].ShootTime = before;
    Select({0});

    TForm65 unreadable;
    window->SetupBatchForm(unreadable, TForm1::BatchField::ShootingTimes);
    // Text that cannot be read as a date leaves the old times alone instead of clearing them.
    unreadable.Edit1->setText(QStringLiteral("someday"));
    window->ApplyBatchForm(unreadable, TForm1::BatchField::ShootingTimes);
    for (int i = 0; i < kPhotos; ++i)
        EXPECT_EQ(Photos[i].ShootTime, before);

    TForm65 form;
    window->SetupBatchForm(form, TForm1::BatchField::ShootingTimes);
    EXPECT_EQ(form.Label1->text(), QStringLiteral("Shooting time:"));
    form.Edit1->setText(QStringLiteral("2008年5月1日"));
    form.Rb2->setChecked(true);
    form.SpinEdit1->setValue(1);
    form.SpinEdit2->setValue(2);
    window->ApplyBatchForm(form, TForm1::BatchField::ShootingTimes);
    // Each of the three date characters becomes a slash, even the last one, and the changed text
    // is put back into the form. The slash at the end does not stop it from being read as 1 May
    // 2008 at midnight.
    EXPECT_EQ(form.Edit1->text(), QStringLiteral("2008/5/1/"));
    const TDateTime mayDay = DateTimeFromQt(QDateTime(QDate(2008, 5, 1), QTime(0, 0)));
    EXPECT_EQ(Photos[0].ShootTime, mayDay);
    EXPECT_EQ(Photos[1].ShootTime, mayDay);
    // The range 1 to 2 covers rows 0 and 1, so row 2 is the first that must keep its old time.
    EXPECT_EQ(Photos[2].ShootTime, before);
    // Row 0 is selected and was changed, so the panel must show the new time, written in the
    // locale's short form.
    EXPECT_EQ(window->Edit3->text(), QLocale().toString(DateTimeToQt(mayDay), QLocale::ShortFormat));
    EXPECT_TRUE(AlbumModified);
}

TEST_F(PhotoListTest, ShootingTimeEditWritesThroughToTheSelectedPhoto)
{
    Select({4});
    AlbumModified = false;
    window->Edit3->setText(QStringLiteral("2010-03-04 05:06:07"));
    // QLineEdit sends textEdited for typing but not for setText, so the signal is sent by hand to
    // act as the user.
    emit window->Edit3->textEdited(window->Edit3->text());
    EXPECT_EQ(Photos[4].ShootTime, DateTimeFromQt(QDateTime(QDate(2010, 3, 4), QTime(5, 6, 7))));
    EXPECT_TRUE(AlbumModified);

    window->Edit3->setText(QStringLiteral("2012年12月24日"));
    emit window->Edit3->textEdited(window->Edit3->text());
    // A date without a time counts as midnight.
    EXPECT_EQ(Photos[4].ShootTime, DateTimeFromQt(QDateTime(QDate(2012, 12, 24), QTime(0, 0))));
    // The fixture sets no shooting time, so zero shows that the neighbouring photo was not
    // written.
    EXPECT_EQ(Photos[3].ShootTime, 0.0);
}

TEST_F(PhotoListTest, DisplayTimeExtensionIsWrittenIntoTheDescription)
{
    Select({1});
    window->Memo1->setPlainText(QStringLiteral("harbour"));
    // Cleared after the memo text is set, so the mark below comes from the spin box.
    AlbumModified = false;
    window->SpinEdit1->setValue(10);
    // The 10 seen in the spin box is stored as eight hex digits after a "$", behind the text.
    EXPECT_EQ(Photos[1].Description.Get(), QStringLiteral("harbour$0000000A"));
    EXPECT_TRUE(AlbumModified);
    window->SpinEdit1->setValue(0);
    // Zero takes the whole ending away instead of storing "$00000000".
    EXPECT_EQ(Photos[1].Description.Get(), QStringLiteral("harbour"));
}

// ---------------------------------------------------------------- info tips

TEST_F(PhotoListTest, InfoTipNamesThePositionAndTheSize)
{
    // Only the fields change, not the picture, so the tip must take its size from them and not
    // from the JPEG.
    Photos[0].Width = 1024;
    Photos[0].Height = 768;
    EXPECT_EQ(window->LV2InfoTip(0), QStringLiteral("#1\r\n1024 x 768 pixels"));
    EXPECT_EQ(window->LV2InfoTip(9), QStringLiteral("#10\r\n49 x 30 pixels"));
    EXPECT_TRUE(window->LV2ShowHint);
    // Row kPhotos is one past the end. It is asked for last because it turns the tips off.
    EXPECT_TRUE(window->LV2InfoTip(kPhotos).isEmpty());
    EXPECT_FALSE(window->LV2ShowHint) << "a tip that cannot be built switches the tips off";
}

// ---------------------------------------------------------------- photo sounds

TEST_F(PhotoListTest, SoundIsLoadedFromAFileAndRemovedAgain)
{
    const QString wave = dir + QStringLiteral("/voice.wav");
    // The file holds 64 bytes, and the stored size and the bytes read back from the album are
    // compared with them.
    const QByteArray waveBytes = QByteArray("RIFF") + QByteArray(60, '\x11');
    ASSERT_TRUE(WriteTestFile(wave, waveBytes));
    Select({2});
    // The window is never shown, so isVisibleTo asks whether the button would appear if it were.
    ASSERT_FALSE(window->SpeedButton4->isVisibleTo(window.get()));

    // The handler is run before each look at N36, so the item's state is fresh.
    window->PopupMenu2Popup();
    EXPECT_FALSE(window->N36->isEnabled());
    ASSERT_TRUE(window->LoadPhotoSound(wave));
    EXPECT_TRUE(Photos[2].HasSound);
    EXPECT_EQ(Photos[2].SoundFile, wave);
    // Until the album is saved, the sound is the whole of its own file: offset 0 and the full
    // size.
    EXPECT_EQ(Photos[2].SoundOffset, 0);
    EXPECT_EQ(Photos[2].SoundSize, waveBytes.size());
    EXPECT_TRUE(AlbumModified);
    EXPECT_TRUE(window->SpeedButton4->isVisibleTo(window.get()));
    EXPECT_FALSE(window->Waves->isVisibleTo(window.get()));
    window->PopupMenu2Popup();
    EXPECT_TRUE(window->N36->isEnabled());

    // The sound goes into the album file with the photo.
    ScriptedMessages quiet;
    const QString album = dir + QStringLiteral("/sounds.qzalbum");
    ASSERT_TRUE(window->SaveAlbumTofile(album));
    ASSERT_TRUE(window->LoadAlbumFromfile(album));
    ASSERT_TRUE(Photos[2].HasSound);
    QByteArray stored;
    // File, offset and size are taken from the reloaded photo, so this follows the same path to
    // the sound that the album gives.
    ASSERT_TRUE(LoadWaveFromAlbum(Photos[2].SoundFile, Photos[2].SoundOffset, stored, Photos[2].SoundSize));
    EXPECT_EQ(stored, waveBytes);

    // Loading has replaced the photos, so the row is selected again, and the flag is cleared to
    // see the removal alone.
    Select({2});
    AlbumModified = false;
    window->N36Click();
    EXPECT_FALSE(Photos[2].HasSound);
    EXPECT_TRUE(AlbumModified);
    // SpeedButton4 and Waves take turns: the first shows while the photo has a sound, the second
    // while it has none.
    EXPECT_FALSE(window->SpeedButton4->isVisibleTo(window.get()));
    EXPECT_TRUE(window->Waves->isVisibleTo(window.get()));
    window->PopupMenu2Popup();
    EXPECT_FALSE(window->N36->isEnabled());
}

// The recorder's item sits between loading and removing a sound; a kept
// recording becomes the photo's sound, and every recording is deleted with the
// window, kept or not.
TEST_F(PhotoListTest, RecorderItemGivesTheRecordingToThePhoto)
{
    const QList<QAction*> items = window->PopupMenu2->actions();
    ASSERT_EQ(items.indexOf(window->N32), items.indexOf(window->N30) + 1);
    EXPECT_EQ(items.indexOf(window->N36), items.indexOf(window->N32) + 1);
    EXPECT_EQ(window->N32->text(), QStringLiteral("录制声音..."));

    const QString kept = dir + QStringLiteral("/~tmprwav0.wav");
    const QString dropped = dir + QStringLiteral("/~tmprwav1.wav");
    ASSERT_TRUE(WriteTestFile(kept, QByteArray("RIFF") + QByteArray(54, '\0')));
    ASSERT_TRUE(WriteTestFile(dropped, QByteArray("RIFF") + QByteArray(54, '\0')));
    Select({3});
    // The second argument says whether the recording is kept. With false the photo stays silent,
    // but the file is still remembered.
    window->RecordedFromForm(dropped, false);
    EXPECT_FALSE(Photos[3].HasSound);
    window->RecordedFromForm(kept, true);
    EXPECT_TRUE(Photos[3].HasSound);
    EXPECT_EQ(Photos[3].SoundFile, kept);
    // Both files are listed in the order they came, since the list is what must be deleted later.
    EXPECT_EQ(window->RecordedSoundFiles, (QStringList{dropped, kept}));
    // An empty path means there is no recording, so nothing joins the list even though keep is
    // true.
    window->RecordedFromForm(QString(), true);
    EXPECT_EQ(window->RecordedSoundFiles.size(), 2);

    // The sound tools' commands: hidden items stay hidden.
    ASSERT_NE(window->Tools1, nullptr);
    struct ToolItem {
        const char* name;
        bool visible;
    };
    for (const ToolItem& item : {ToolItem{"N124", true}, {"N82", true}, {"N90", true}, {"N94", true}, {"Wav1", false}, {"MP31", true}, {"MP32", false}, {"MP3toWAV1", true},
                                 {"MP3toWAV2", true}}) {
        // Items are looked up by object name, which finds the hidden ones too; a missing item
        // fails here and is not mistaken for a hidden one.
        auto* action = window->Tools1->findChild<QAction*>(QString::fromLatin1(item.name));
        ASSERT_NE(action, nullptr) << item.name;
        EXPECT_EQ(action->isVisible(), item.visible) << item.name;
    }
}

TEST_F(PhotoListTest, BothSynthesisCommandsOpenTheSoundSynthesisTool)
{
    ASSERT_NE(window->N124, nullptr);
    ASSERT_NE(window->N126, nullptr);
    EXPECT_EQ(window->N124->text(), QStringLiteral("Merging and mixing sound files ..."));
    EXPECT_EQ(window->Tools1->actions().indexOf(window->N124), 0);
    ScriptedDialogs dialogs;
    // A new session has no rows, so -1 tells an answer that never ran from one that counted 0.
    int rows = -1;
    for (QAction* command : {window->N124, window->N126}) {
        dialogs.Queue([&rows](QDialog& dialog) {
            // The cast is not checked at run time and relies on both commands opening a
            // TqzWaveMix; the titles compared below support that.
            auto& tool = static_cast<TqzWaveMix&>(dialog);
            rows = tool.Session.Count();
            tool.reject();
        });
        command->trigger();
    }
    EXPECT_EQ(dialogs.Shown, (QStringList{QStringLiteral("Sound synthesis tool"), QStringLiteral("Sound synthesis tool")}));
    EXPECT_EQ(rows, 0);
    // Two answers were queued, and an empty queue shows that each command used one.
    EXPECT_TRUE(dialogs.Answers.isEmpty());
}

TEST_F(PhotoListTest, SoundNeedsASelectedPhotoAndAFile)
{
    ScriptedMessages messages;
    window->LV2->clearSelection();
    window->SpeedButton3Click();
    ASSERT_EQ(messages.Shown.size(), 1);
    EXPECT_TRUE(messages.Shown[0].Text.startsWith(QStringLiteral("此处设置的“声音描述”")));
    EXPECT_EQ(messages.Shown[0].Icon, MsgIcon::Error);

    const QString wave = dir + QStringLiteral("/a.wav");
    ASSERT_TRUE(WriteTestFile(wave, QByteArray(10, 'w')));
    // The file exists, so the refusal comes from the missing selection. The next call turns this
    // round: a photo is selected but the file is missing.
    EXPECT_FALSE(window->LoadPhotoSound(wave));
    Select({0});
    EXPECT_FALSE(window->LoadPhotoSound(dir + QStringLiteral("/missing.wav")));
    EXPECT_FALSE(Photos[0].HasSound);
    EXPECT_FALSE(AlbumModified);
}

// ---------------------------------------------------------------- output to files

TEST_F(PhotoListTest, PhotosAreWrittenUnchangedAndExistingFilesAskFirst)
{
    const QString out = MakeTestDir(QStringLiteral("out"));
    ASSERT_TRUE(WriteTestFile(out + QStringLiteral("/p1.jpg"), QByteArray("old")));
    ASSERT_TRUE(WriteTestFile(out + QStringLiteral("/p2.jpg"), QByteArray("old")));
    ScriptedMessages messages;
    // The answers are used in photo order. p0 has no file in the way and asks nothing, so the
    // first one goes to p1.
    messages.Queue(MsgResult::No);   // p1 stays
    messages.Queue(MsgResult::Yes);  // p2 is replaced
    window->WritePhotosToFolder(out, false);

    EXPECT_EQ(ReadTestFile(out + QStringLiteral("/p1.jpg")), QByteArray("old"));
    for (int i : {0, 2, 3, 9})
        EXPECT_EQ(ReadTestFile(out + QStringLiteral("/p%1.jpg").arg(i)), Photos[i].Photo) << i;
    // Two questions and the closing message; the other eight photos are written without asking.
    ASSERT_EQ(messages.Shown.size(), 3);
    EXPECT_EQ(messages.Shown[0].Text,
              QStringLiteral("Photo file %1/p1.jpg already exists, do you want to overwrite?").arg(out));
    EXPECT_EQ(messages.Shown[0].Buttons, MsgButtons::YesNo);
    EXPECT_EQ(messages.Shown[2].Text, QStringLiteral("Photos has been output to the specified folder."));
    EXPECT_EQ(messages.Shown[2].Icon, MsgIcon::Information);
    EXPECT_TRUE(window->PB->isHidden());
}

TEST_F(PhotoListTest, SelectedPhotosOnlyAndNamesStayInsideTheFolder)
{
    const QString out = MakeTestDir(QStringLiteral("sel"));
    // A slash in the name would lead out of the folder. It becomes an underscore, so "../up" is
    // written as ".._up.jpg".
    Photos[3].Name.Set(QStringLiteral("../up"));
    Select({3, 5});
    ScriptedMessages messages;
    // The folder is given with a slash at its end here and without one below; both forms must
    // work.
    window->WritePhotosToFolder(out + QLatin1Char('/'), true);
    EXPECT_EQ(ReadTestFile(out + QStringLiteral("/.._up.jpg")), Photos[3].Photo);
    EXPECT_EQ(ReadTestFile(out + QStringLiteral("/p5.jpg")), Photos[5].Photo);
    EXPECT_FALSE(QFileInfo::exists(out + QStringLiteral("/../up.jpg")));
    // The name ".._up.jpg" starts with a dot, which counts as hidden on Unix systems, so hidden
    // files are listed as well.
    EXPECT_EQ(QDir(out).entryList(QDir::Files | QDir::Hidden).size(), 2);

    window->LV2->clearSelection();
    // The first call has left its messages here; they are dropped so that the check sees only the
    // second call.
    messages.Shown.clear();
    window->WritePhotosToFolder(out, true);
    EXPECT_TRUE(messages.Shown.isEmpty()) << "no selection writes nothing and says nothing";
}

TEST_F(PhotoListTest, SavingOnePhotoWithoutASelectionComplains)
{
    ScriptedMessages messages;
    window->LV2->clearSelection();
    window->S4Click();
    ASSERT_EQ(messages.Shown.size(), 1);
    EXPECT_EQ(messages.Shown[0].Text, QStringLiteral("Please select the photos."));
    EXPECT_EQ(messages.Shown[0].Icon, MsgIcon::Error);

    const QString file = MakeTestDir(QStringLiteral("one")) + QStringLiteral("/single.jpg");
    // The command needs a selection, but this method is given the row and writes the photo without
    // one.
    EXPECT_TRUE(window->WritePhotoFile(6, file));
    EXPECT_EQ(ReadTestFile(file), Photos[6].Photo);
}

// ---------------------------------------------------------------- camera

TEST_F(PhotoListTest, CameraPluginIsMissing)
{
    ScriptedMessages messages;
    // No video capture plugin can be loaded here, so the command must end with an error message
    // and leave the album as it was.
    window->ToolButton20Click();
    ASSERT_EQ(messages.Shown.size(), 1);
    EXPECT_EQ(messages.Shown[0].Text, QStringLiteral("调入视频捕获插件失败！"));
    EXPECT_EQ(messages.Shown[0].Icon, MsgIcon::Error);
    EXPECT_EQ(PhotoCount, kPhotos);
    EXPECT_FALSE(AlbumModified);
}

} // namespace
