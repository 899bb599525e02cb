// The main window's operations on the photo list besides adding and removing:
// the order of the photos (commands and dragging), names, photographers,
// descriptions and shooting times for many photos at once, the list's info
// tips, photo sounds, writing photos out as JPEG files and the camera plug-in.
#include "app/TForm1.h"

#include "album/AlbumModel.h"
#include "album/BalloonTip.h"
#include "platform/Folders.h"
#include "platform/MessageBox.h"
#include "album/PhotoImport.h"
#include "album/PhotoListDialogs.h"
#include "album/Settings.h"
#include "platform/WizardControls.h"
#include "platform/WriteFailure.h"
#include "platform/OutputName.h"

#include <QAction>
#include <QApplication>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QToolBar>
#include <QToolButton>
#include <QToolTip>

#include <functional>
#include <limits>

namespace {

// Carries out the commands on photos already in the list: ordering, batch editing, sounds, info
// tips and JPEG output. Row i of LV2 and entry i of Photos stand for the same photo, so the code
// moves both together and checks an index against PhotoCount before using it. Ordering commands
// and drags come down to steps of one row; batch commands fill a shared dialog and then write a
// range of photos. BuildPhotoListCommands creates the event filter first and then calls
// BuildPhotoPanelButtons, which installs it on the list.
const QString kNoPhotoForSound = QStringLiteral(
    "此处设置的“声音描述”是指某一张相片的声音描述，并不是整个相册的声音描述。所以您必须先在右边的相片列表中选中一张相片，"
    "再设置它的“声音描述”。\n\n每张相片都可以分别设置它的“声音描述”。");

// Limits in QString characters, applied with left() when a batch is written.
constexpr int kNameChars = 30;
constexpr int kPhotographerChars = 20;

// A photo's name as a file name inside the chosen folder: the name comes from
// the album, so separators (and NUL, which would end the path early) must not
// lead the file elsewhere.
QString PhotoFileName(const QString& name)
{
    // Works on a copy, character by character: a name such as a/b\c becomes a_b_c.jpg. The
    // extension is added last, so it is never altered.
    QString safe = name;
    for (QChar& c : safe)
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.isNull())
            c = QLatin1Char('_');
    return safe + QStringLiteral(".jpg");
}

// True when the default locale reads the text in its short or its long format. ApplyBatchForm uses
// it to decide whether a typed time may stay as it is.
bool IsLocaleDateTime(const QString& text)
{
    const QLocale locale;
    return locale.toDateTime(text, QLocale::ShortFormat).isValid() ||
           locale.toDateTime(text, QLocale::LongFormat).isValid();
}

// Puts a button beside the field of a form row, keeping the row's label.
void AttachButton(QFormLayout* form, QWidget* field, QToolButton* button)
{
    // The row stays -1 when the field is not in this form layout. The button then gets a row of
    // its own at the end instead of being lost.
    int row = -1;
    QFormLayout::ItemRole role = QFormLayout::FieldRole;
    form->getWidgetPosition(field, &row, &role);
    if (row < 0) {
        form->addRow(button);
        return;
    }
    // takeRow removes the row without deleting its widgets and leaves the two layout items to the
    // caller. The label is read from its item before that item is deleted.
    const QFormLayout::TakeRowResult taken = form->takeRow(row);
    QWidget* label = taken.labelItem ? taken.labelItem->widget() : nullptr;
    // Only the layout items go; the widgets are placed again below.
    delete taken.labelItem;
    delete taken.fieldItem;
    auto* box = new QHBoxLayout;
    box->addWidget(field, 1);
    box->addWidget(button, 0, Qt::AlignTop);
    // The row goes back in at its old number, so the rows around it keep their places. A row that
    // had no label is put back without one.
    if (label)
        form->insertRow(row, label, box);
    else
        form->insertRow(row, box);
}

// The list's own events: info tips, reordering by dragging rows, and clicks
// that hide the guided balloon tip.
class PhotoListEvents : public QObject {
public:
    // The window is the QObject parent and deletes the filter with itself, so the plain pointer to
    // the form needs no cleaning up.
    explicit PhotoListEvents(TForm1* form) : QObject(form), form(form) {}

protected:
    // Returning true ends the event here, and false lets the watched widget handle it as well.
    // Presses always return false, since the list still has to select rows and start drags.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Only these events are looked at (none of them comes while the
        // window is being destroyed).
        switch (event->type()) {
        case QEvent::MouseButtonPress:
            if (watched == form->ToolBar1)
                form->ToolBar1Click();
            else if (IsListViewport(watched))
                form->LV2Click();
            return false;
        case QEvent::ToolTip:
            return IsListViewport(watched) && ShowInfoTip(static_cast<QHelpEvent*>(event));
        case QEvent::DragEnter:
        // QDragEnterEvent derives from QDragMoveEvent, so one cast serves both kinds. Both must be
        // answered alike: a drag refused on entering would get no further moves.
        case QEvent::DragMove:
            return IsListViewport(watched) && DragOver(static_cast<QDragMoveEvent*>(event));
        case QEvent::Drop:
            return IsListViewport(watched) && Dropped(static_cast<QDropEvent*>(event));
        default:
            return false;
        }
    }

private:
    // A list widget receives its mouse, tooltip and drag events on the viewport, not on the list
    // itself, so the viewport is what gets compared.
    bool IsListViewport(const QObject* watched) const { return form->LV2 && watched == form->LV2->viewport(); }

    // The position is in viewport coordinates, as itemAt expects. Empty space, or tips switched
    // off by LV2InfoTip, gives an empty text and hides a tip still showing. The event counts as
    // handled in both cases, so the list shows no tip of its own.
    bool ShowInfoTip(QHelpEvent* help)
    {
        QListWidgetItem* item = form->LV2->itemAt(help->pos());
        const QString text = item && form->LV2ShowHint ? form->LV2InfoTip(form->LV2->row(item)) : QString();
        if (text.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), text, form->LV2->viewport());
        return true;
    }

    bool DragOver(QDragMoveEvent* drag)
    {
        if (form->LV2DragOver(drag->source())) {
            // Copy, never move: the view must not delete the dragged rows
            // itself; the photos are reordered on the drop.
            drag->setDropAction(Qt::CopyAction);
            drag->accept();
        } else if (drag->mimeData()->hasUrls()) {
            // Files from the file manager or the disk folders panel are
            // added by the main window.
            drag->acceptProposedAction();
        } else {
            drag->ignore();
        }
        return true;
    }

    // Sorts drops as DragOver sorts moves: rows of this list are reordered, files go on to the
    // main window, and the rest is refused. It returns true in all three cases, so the list's own
    // drop code never runs and inserts no copies.
    bool Dropped(QDropEvent* drop)
    {
        if (form->LV2DragOver(drop->source())) {
            QListWidgetItem* item = form->LV2->itemAt(drop->position().toPoint());
            // A drop on empty space below the rows gives -1, which LV2EndDrag ignores.
            const int row = item ? form->LV2->row(item) : -1;
            drop->setDropAction(Qt::CopyAction);
            drop->accept();
            // The rows are reordered once the drag has finished.
            TForm1* target = form;
            // The lambda copies the window pointer and the row, because the drop event is gone
            // when the queued call runs. With the form as context, the call is discarded if the
            // window is destroyed first.
            QMetaObject::invokeMethod(form, [target, row] { target->LV2EndDrag(row); }, Qt::QueuedConnection);
        } else if (drop->mimeData()->hasUrls()) {
            QCoreApplication::sendEvent(form, drop);
        } else {
            drop->ignore();
        }
        return true;
    }

    TForm1* form;
};

} // namespace

void TForm1::BuildPhotoListCommands()
{
    // Makes a named menu item and connects it in one step. The handler's type is left open with
    // auto so that each caller can pass its own lambda.
    auto command = [this](QMenu* menu, const QString& name, const QString& caption, auto handler) {
        QAction* action = menu->addAction(caption);
        action->setObjectName(name);
        connect(action, &QAction::triggered, this, handler);
        return action;
    };

    // Order menu.
    E1->addSeparator();
    N109 = E1->addMenu(QStringLiteral("Set photos order"));
    N109->setObjectName(QStringLiteral("N109"));
    N110 = command(N109, QStringLiteral("N110"), QStringLiteral("Move up by..."), [this] { N110Click(); });
    QAction* separator = N109->addSeparator();
    separator->setObjectName(QStringLiteral("N111"));
    N112 = command(N109, QStringLiteral("N112"), QStringLiteral("Move down by..."), [this] { N112Click(); });
    N114 = command(N109, QStringLiteral("N114"), QStringLiteral("Move to position..."), [this] { N114Click(); });
    // The move items are enabled or disabled each time the menu is about to open, so they follow
    // the selection without being updated on every change.
    connect(N109, &QMenu::aboutToShow, this, &TForm1::N109Click);

    // Output to files and the camera.
    E1->addSeparator();
    S4 = command(E1, QStringLiteral("S4"), QStringLiteral("保存相片到文件(&S)..."), [this] { S4Click(); });
    QMenu* output = E1->addMenu(QStringLiteral("Output photos to files"));
    output->setObjectName(QStringLiteral("OutputPhotos1"));
    A8 = command(output, QStringLiteral("A8"), QStringLiteral("&All..."), [this] { A8Click(); });
    S3 = command(output, QStringLiteral("S3"), QStringLiteral("&Selected..."), [this] { S3Click(); });
    Camera1 = command(E1, QStringLiteral("Camera1"), QStringLiteral("使用摄像头等设备拍摄相片..."),
                      [this] { ToolButton20Click(); });
    ToolButton20 = new QToolButton(ToolBar1);
    ToolButton20->setObjectName(QStringLiteral("ToolButton20"));
    ToolButton20->setText(QStringLiteral("拍摄相片"));
    ToolButton20->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    // A widget on a tool bar is hidden through the action that addWidget returns; hiding the
    // button itself would not do, as the tool bar controls its visibility.
    ToolBar1->addWidget(ToolButton20)->setVisible(false);
    connect(ToolButton20, &QToolButton::clicked, this, &TForm1::ToolButton20Click);

    // Photo sounds.
    PopupMenu2 = new QMenu(this);
    PopupMenu2->setObjectName(QStringLiteral("PopupMenu2"));
    N30 = command(PopupMenu2, QStringLiteral("N30"), QStringLiteral("从文件中载入声音..."), [this] { N30Click(); });
    N36 = command(PopupMenu2, QStringLiteral("N36"), QStringLiteral("移除声音"), [this] { N36Click(); });
    connect(PopupMenu2, &QMenu::aboutToShow, this, &TForm1::PopupMenu2Popup);

    // Must come before BuildPhotoPanelButtons, which installs this same filter on the list's
    // viewport.
    photoListEvents = new PhotoListEvents(this);
    ToolBar1->installEventFilter(photoListEvents);
    BuildPhotoPanelButtons();
}

// May be called more than once: it does nothing until every panel widget and the sound row exist,
// then builds once and does nothing from then on.
void TForm1::BuildPhotoPanelButtons()
{
    if (photoPanelButtonsBuilt || !Panel1 || !LV2 || !Edit1 || !Edit2 || !Edit3 || !Memo1 || !Waves)
        return;
    auto* form = qobject_cast<QFormLayout*>(Panel1->layout());
    // The sound row is the panel's last; until it is there the panel is not complete.
    QBoxLayout* soundRow = nullptr;
    // Looks for the row whose field is a box layout holding Waves and stops at the first one. If
    // the panel has no form layout, form is null, the loop does not run and the method returns
    // below.
    for (int row = 0; form && row < form->rowCount() && !soundRow; ++row) {
        QLayoutItem* field = form->itemAt(row, QFormLayout::FieldRole);
        auto* box = field ? qobject_cast<QBoxLayout*>(field->layout()) : nullptr;
        if (box && box->indexOf(Waves) >= 0)
            soundRow = box;
    }
    if (!soundRow)
        return;
    // Set only after all the checks have passed; set earlier, it would block a later call made
    // with a complete panel.
    photoPanelButtonsBuilt = true;

    // Batch buttons beside the panel's fields, the set-sound button first in
    // the row of the sound label.
    auto panelButton = [this](const QString& name, const QString& caption, const QString& tip) {
        auto* button = new QToolButton(Panel1);
        button->setObjectName(name);
        button->setText(caption);
        button->setToolTip(tip);
        return button;
    };
    SpeedButton5 = panelButton(QStringLiteral("SpeedButton5"), QStringLiteral("..."),
                               QStringLiteral("Set the names of several photos"));
    SpeedButton6 = panelButton(QStringLiteral("SpeedButton6"), QStringLiteral("..."),
                               QStringLiteral("Set the photographer of several photos"));
    SpeedButton8 = panelButton(QStringLiteral("SpeedButton8"), QStringLiteral("..."),
                               QStringLiteral("Set the shooting time of several photos"));
    SpeedButton7 = panelButton(QStringLiteral("SpeedButton7"), QStringLiteral("..."),
                               QStringLiteral("Set the description of several photos"));
    SpeedButton3 = panelButton(QStringLiteral("SpeedButton3"), QStringLiteral("设置声音"), QString());
    soundRow->insertWidget(0, SpeedButton3);
    AttachButton(form, Edit1, SpeedButton5);
    AttachButton(form, Edit2, SpeedButton6);
    AttachButton(form, Edit3, SpeedButton8);
    AttachButton(form, Memo1, SpeedButton7);
    connect(SpeedButton5, &QToolButton::clicked, this, &TForm1::SpeedButton5Click);
    connect(SpeedButton6, &QToolButton::clicked, this, &TForm1::SpeedButton6Click);
    connect(SpeedButton7, &QToolButton::clicked, this, &TForm1::SpeedButton7Click);
    connect(SpeedButton8, &QToolButton::clicked, this, &TForm1::SpeedButton8Click);
    connect(SpeedButton3, &QToolButton::clicked, this, &TForm1::SpeedButton3Click);
    // textEdited comes from the user's typing and not from setText, so filling the panel from code
    // does not write a time back to the photo.
    connect(Edit3, &QLineEdit::textEdited, this, &TForm1::ShootingTimeEdited);

    // Rows are reordered by dragging them inside the list.
    LV2->setDragEnabled(true);
    LV2->setDragDropMode(QAbstractItemView::DragDrop);
    // Matches the copy action that the event filter sets. With a move action, the view would
    // remove the dragged rows itself after the drop.
    LV2->setDefaultDropAction(Qt::CopyAction);
    LV2->viewport()->installEventFilter(photoListEvents);
}

// Returns the rows in ascending order, so callers can take first() as the topmost and last() as
// the lowest. The smaller of the two counts is used, so each row returned is valid both for LV2
// and for Photos.
QList<int> TForm1::SelectedRows() const
{
    QList<int> rows;
    const int count = qMin(LV2->count(), PhotoCount);
    for (int i = 0; i < count; ++i)
        if (LV2->item(i)->isSelected())
            rows << i;
    return rows;
}

// ---------------------------------------------------------------- order

void TForm1::ItemUp(int index)
{
    // The top row has nowhere to go and is left alone. After the exchange the selection mark is
    // moved by hand, so it stays with the photo and not with the row number.
    if (index > 0 && index < PhotoCount && index < LV2->count()) {
        ExchangeRows(index, index - 1);
        LV2->item(index)->setSelected(false);
        LV2->item(index - 1)->setSelected(true);
    }
    AlbumModified = true;
}

void TForm1::ItemDown(int index)
{
    // The mirror of ItemUp: the last row stays where it is, and the mark follows the photo one row
    // down.
    if (index >= 0 && index + 1 < PhotoCount && index + 1 < LV2->count()) {
        ExchangeRows(index, index + 1);
        LV2->item(index)->setSelected(false);
        LV2->item(index + 1)->setSelected(true);
    }
    AlbumModified = true;
}

void TForm1::N109Click()
{
    const bool selected = SelectedIndex() >= 0;
    N110->setEnabled(selected);
    N112->setEnabled(selected);
    N114->setEnabled(selected);
}

void TForm1::MoveSelectedUpBy(int count)
{
    const QList<int> rows = SelectedRows();
    if (rows.isEmpty())
        return;
    // The first selected photo goes no higher than the top row.
    count = qMin(count, rows.first());
    // Goes from the top down, so each photo moves into rows that the selected photos above it have
    // already left. Rows 2, 3 and 6 moved up by 2 end at 0, 1 and 4; starting from the bottom,
    // neighbours would change places with each other.
    for (int index : rows)
        for (int k = 0; k < count; ++k)
            ItemUp(index - k);
}

void TForm1::MoveSelectedDownBy(int count)
{
    const QList<int> rows = SelectedRows();
    if (rows.isEmpty())
        return;
    // The lowest selected photo limits the step, so the whole group keeps its spacing. With 10
    // photos, rows 5 and 8 and a count of 3, the limit is 10 - 1 - 8 = 1, and the rows end at 6
    // and 9.
    count = qMin(count, PhotoCount - 1 - rows.last());
    // Runs from the lowest row upwards, for the same reason that MoveSelectedUpBy runs downwards.
    for (auto it = rows.crbegin(); it != rows.crend(); ++it)
        for (int k = 0; k < count; ++k)
            ItemDown(*it + k);
}

void TForm1::MoveCurrentTo(int position)
{
    const int current = SelectedIndex();
    if (current < 0)
        return;
    // The position counts from 1 and the row from 0. From row 4, position 2 takes 4 + 1 - 2 = 3
    // steps up to row 1, and position 8 takes 8 - 4 - 1 = 3 steps down to row 7. Position 5 is the
    // photo's own place and takes no steps. The sums count on each button call moving the photo by
    // one row.
    if (position < current + 1) {
        for (int k = 0; k < current + 1 - position; ++k)
            ToolButton7Click();
    } else {
        for (int k = 0; k < position - current - 1; ++k)
            ToolButton8Click();
    }
}

void TForm1::N110Click()
{
    const QList<int> rows = SelectedRows();
    if (rows.isEmpty())
        return;
    TForm66 form(this);
    // The upper limit is the room above the first selected photo, so the dialog cannot offer a
    // move that would be cut short. The starting value 0 moves nothing.
    form.SpinEdit1->setRange(0, rows.first());
    form.SpinEdit1->setValue(0);
    if (form.exec() != QDialog::Accepted)
        return;
    MoveSelectedUpBy(form.SpinEdit1->value());
}

void TForm1::N112Click()
{
    const QList<int> rows = SelectedRows();
    if (rows.isEmpty())
        return;
    TForm66 form(this);
    // The limit is the room below the last selected photo: with 10 photos and row 8 selected last,
    // it is 1.
    form.SpinEdit1->setRange(0, PhotoCount - 1 - rows.last());
    form.SpinEdit1->setValue(0);
    if (form.exec() != QDialog::Accepted)
        return;
    MoveSelectedDownBy(form.SpinEdit1->value());
}

void TForm1::N114Click()
{
    const int current = SelectedIndex();
    if (current < 0)
        return;
    TForm66 form(this);
    // Positions are shown counting from 1, and the field starts at the photo's present place, so
    // accepting it unchanged moves nothing.
    form.SpinEdit1->setRange(1, PhotoCount);
    form.SpinEdit1->setValue(current + 1);
    if (form.exec() != QDialog::Accepted)
        return;
    MoveCurrentTo(form.SpinEdit1->value());
}

// True only for drags that began in this list. A drag from another program has no source widget,
// so source is null and the answer is false.
bool TForm1::LV2DragOver(const QObject* source) const
{
    return source && source == LV2;
}

void TForm1::LV2EndDrag(int targetRow)
{
    const QList<int> rows = SelectedRows();
    // The rows are checked again because this runs from the queue, after the drop itself, and
    // works on the selection as it is by then.
    if (rows.isEmpty() || targetRow < 0 || targetRow >= qMin(LV2->count(), PhotoCount))
        return;
    const int first = rows.first();
    if (targetRow == first)
        return;
    // A single photo is walked to the target one row at a time with the same handlers as
    // MoveCurrentTo, under a wait cursor that is restored before returning.
    if (rows.size() == 1) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        if (targetRow > first) {
            for (int k = 0; k < targetRow - first; ++k)
                ToolButton8Click();
        } else {
            for (int k = 0; k < first - targetRow; ++k)
                ToolButton7Click();
        }
        QApplication::restoreOverrideCursor();
        return;
    }
    // The group keeps its spacing in both directions. Rows 2 and 4 dropped on row 7 move down by 7
    // - 4 = 3, to 5 and 7; rows 4 and 6 dropped on row 1 move up by 3, to 1 and 3.
    if (targetRow > first) {
        // The last selected photo lands on the target row.
        const int count = targetRow - rows.last();
        // A target between the first and the last selected row gives zero or less, and the order
        // then stays as it is.
        if (count > 0)
            MoveSelectedDownBy(count);
    } else {
        // The first selected photo lands on the target row.
        MoveSelectedUpBy(first - targetRow);
    }
}

// ---------------------------------------------------------------- batch information

void TForm1::SetupBatchForm(TForm65& form, BatchField field)
{
    // The dialog starts from what the panel shows for the current photo, so its values can serve
    // as the text for the others.
    switch (field) {
    case BatchField::Names:
        form.Label1->setText(QStringLiteral("Name:"));
        form.Edit1->setText(Edit1->text());
        break;
    case BatchField::Photographers:
        form.Label1->setText(QStringLiteral("Photographer:"));
        form.Edit1->setText(Edit2->text());
        break;
    case BatchField::Descriptions:
        form.Label1->setText(QStringLiteral("Description:"));
        // Descriptions can have several lines, so the dialog's memo takes the place of its
        // single-line field.
        form.Edit1->hide();
        form.Memo1->show();
        form.Memo1->setPlainText(Memo1->toPlainText());
        break;
    case BatchField::ShootingTimes:
        form.Label1->setText(QStringLiteral("Shooting time:"));
        form.Edit1->setText(Edit3->text());
        break;
    }
    // Keeps the range valid at 1 to 1 for an empty album; ApplyBatchForm then finds no photo to
    // change.
    const int count = qMax(1, PhotoCount);
    form.SpinEdit1->setRange(1, count);
    form.SpinEdit2->setRange(1, count);
    const int selected = SelectedIndex();
    if (selected >= 0)
        form.SpinEdit1->setValue(selected + 1);
    form.SpinEdit2->setValue(PhotoCount);
}

void TForm1::ApplyBatchForm(TForm65& form, BatchField field)
{
    QString text = form.Edit1->text();
    // A text the locale can read is left untouched. Otherwise the Chinese year, month and day
    // signs each become a slash, so 5月7日 turns into 5/7/. The result is also put back into the
    // dialog's field.
    if (field == BatchField::ShootingTimes && !IsLocaleDateTime(text)) {
        text.replace(QStringLiteral("年"), QStringLiteral("/"));
        text.replace(QStringLiteral("月"), QStringLiteral("/"));
        text.replace(QStringLiteral("日"), QStringLiteral("/"));
        form.Edit1->setText(text);
    }
    int first = 0;
    int last = PhotoCount - 1;
    // Without Rb1 the range comes from the two spin boxes, which count from 1 and include both
    // ends: 3 and 7 become indexes 2 to 6, five photos.
    if (!form.Rb1->isChecked()) {
        first = form.SpinEdit1->value() - 1;
        last = form.SpinEdit2->value() - 1;
    }
    // Clamped to the photos that exist. A start beyond the end changes nothing and leaves the
    // album unmarked.
    first = qMax(first, 0);
    last = qMin(last, PhotoCount - 1);
    if (first > last)
        return;

    const QString memoText = form.Memo1->toPlainText();
    for (int i = first; i <= last; ++i) {
        TPhotoHeader1& photo = Photos[i];
        switch (field) {
        case BatchField::Names:
            // The photo's own number is appended, so the text Beach gives photo 3 the name Beach
            // 3. The limit applies to text and number together.
            photo.Name.Set((text + QLatin1Char(' ') + QString::number(i + 1)).left(kNameChars));
            if (QListWidgetItem* item = LV2->item(i)) {
                // Keeps the list from signalling a change for a text that was set by code. The
                // blocker lasts only to the end of this block, so signals are on again for the
                // next photo.
                QSignalBlocker block(LV2);
                item->setText(photo.Name.Get());
            }
            break;
        case BatchField::Photographers:
            photo.Photographer.Set(text.left(kPhotographerChars));
            break;
        case BatchField::Descriptions:
            // The photo keeps its own extra display time: it lives at the end
            // of the description, but is no part of the text being set.
            SetPhotoDescription(photo, memoText, DescriptionExtension(photo.Description.Get()), false);
            break;
        case BatchField::ShootingTimes:
            photo.ShootTime = ParseDateTimeLoose(text, photo.ShootTime);
            break;
        }
    }
    AlbumModified = true;

    // The selected photo's fields show its new values.
    FillPhotoPanel(SelectedIndex());
}

namespace {

// The same field goes to both calls, so the value the dialog is set up for is the one written
// back. A cancelled dialog changes nothing.
void RunBatchDialog(TForm1* window, TForm1::BatchField field)
{
    TForm65 form(window);
    window->SetupBatchForm(form, field);
    if (form.exec() == QDialog::Accepted)
        window->ApplyBatchForm(form, field);
}

} // namespace

void TForm1::SpeedButton5Click()
{
    RunBatchDialog(this, BatchField::Names);
}

void TForm1::SpeedButton6Click()
{
    RunBatchDialog(this, BatchField::Photographers);
}

void TForm1::SpeedButton7Click()
{
    RunBatchDialog(this, BatchField::Descriptions);
}

void TForm1::SpeedButton8Click()
{
    RunBatchDialog(this, BatchField::ShootingTimes);
}

void TForm1::ShootingTimeEdited()
{
    const int index = SelectedIndex();
    // fillingPanel keeps a change made while the panel is being filled from being taken for the
    // user's input.
    if (fillingPanel || index < 0 || index >= PhotoCount)
        return;
    // Runs at each edit of the field, so it also meets times that are only half typed; the photo's
    // present time is passed along with the text.
    Photos[index].ShootTime = ParseShootingTimeEdit(Edit3->text(), Photos[index].ShootTime);
    AlbumModified = true;
}

// ---------------------------------------------------------------- info tips

QString TForm1::LV2InfoTip(int row)
{
    // ShowInfoTip tests LV2ShowHint before asking for a text, so a single row out of range
    // switches the tips off for the rows after it as well.
    if (row < 0 || row >= PhotoCount) {
        // The list and the photos disagree: no more tips rather than wrong ones.
        LV2ShowHint = false;
        return QString();
    }
    const TPhotoHeader1& photo = Photos[row];
    // Numbers count from 1, so row 0 is shown as #1.
    return QStringLiteral("#%1\r\n%2 x %3 pixels").arg(row + 1).arg(photo.Width).arg(photo.Height);
}

// ---------------------------------------------------------------- photo sounds

void TForm1::SpeedButton3Click()
{
    if (SelectedIndex() < 0) {
        ShowMessage(this, kNoPhotoForSound, MsgIcon::Error);
        return;
    }
    // Opening the menu raises aboutToShow first, and PopupMenu2Popup then sets the state of the
    // remove item before it is seen.
    PopupMenu2->popup(SpeedButton3->mapToGlobal(QPoint(0, SpeedButton3->height())));
}

void TForm1::PopupMenu2Popup()
{
    const int index = SelectedIndex();
    // The index tests come first, so Photos is never read with -1 when nothing is selected.
    N36->setEnabled(index >= 0 && index < PhotoCount && Photos[index].HasSound);
}

void TForm1::N30Click()
{
    if (SelectedIndex() < 0)
        return;
    const QString fileName =
        ChooseOpenFileDialog(this, QStringLiteral("声音文件 (*.wav)"));
    if (!fileName.isEmpty())
        LoadPhotoSound(fileName);
}

// Records the file's path and size for the selected photo; the sound data itself is not read here.
// False means that nothing was changed.
bool TForm1::LoadPhotoSound(const QString& fileName)
{
    const int index = SelectedIndex();
    if (index < 0 || index >= PhotoCount || !QFileInfo(fileName).isFile())
        return false;
    const std::int64_t size = GetFileSize64(fileName);
    // Sound sizes are stored in 32 bits.
    if (size < 0 || size > std::numeric_limits<std::int32_t>::max())
        return false;
    TPhotoHeader1& photo = Photos[index];
    photo.HasSound = true;
    photo.SoundFile = fileName;
    // Offset 0 with the full file size makes the whole file the photo's sound.
    photo.SoundOffset = 0;
    photo.SoundSize = static_cast<std::int32_t>(size);
    // SpeedButton4 and Waves take turns: the first shows for a photo with a sound, the second for
    // one without. N36Click switches them back.
    SpeedButton4->show();
    Waves->hide();
    AlbumModified = true;
    return true;
}

void TForm1::N36Click()
{
    const int index = SelectedIndex();
    if (index < 0 || index >= PhotoCount || !Photos[index].HasSound)
        return;
    // Clearing the flag is enough to remove the sound. The file name, offset and size keep their
    // old values, so check HasSound before using them.
    Photos[index].HasSound = false;
    SpeedButton4->hide();
    Waves->show();
    AlbumModified = true;
}

// ---------------------------------------------------------------- output to files

bool TForm1::WritePhotoFile(int index, const QString& fileName, QString* errorText)
{
    // An index out of range returns before errorText is touched, so callers should pass in an
    // empty string.
    if (index < 0 || index >= PhotoCount)
        return false;
    // Written beside the target and renamed over it, so a failed write leaves
    // any earlier file whole.
    QString error;
    // The photo's stored data is handed over as it is; no picture is decoded or encoded again
    // here.
    const bool ok = SaveWholeFile(fileName, Photos[index].Photo, error);
    if (errorText)
        *errorText = error;
    return ok;
}

void TForm1::S4Click()
{
    const int index = SelectedIndex();
    if (index < 0 || index >= PhotoCount) {
        ShowMessage(this, QStringLiteral("Please select the photos."), MsgIcon::Error);
        return;
    }
    const QString filter = QStringLiteral("JPEG (*.jpg)");
    // The dialog is offered the photo's name made fit for a file name, and its answer passes
    // through TakeOutputName. An empty result skips the writing without a message.
    const QString file = TakeOutputName(
        this, TWriter::PhotoFile,
        ChooseSaveFileDialog(this, filter, QStringLiteral(".jpg"), PhotoFileName(Photos[index].Name.Get())),
        QStringLiteral(".jpg"), filter);
    QString error;
    if (!file.isEmpty() && !WritePhotoFile(index, file, &error))
        ShowWriteFailure(this, TWriter::PhotoFile, error);
}

void TForm1::WritePhotosToFolder(const QString& folder, bool selectedOnly)
{
    QList<int> rows;
    // Rows are collected before the first write, so the loop does not depend on the selection
    // staying the same.
    if (selectedOnly) {
        rows = SelectedRows();
    } else {
        for (int i = 0; i < PhotoCount; ++i)
            rows << i;
    }
    if (rows.isEmpty() || folder.isEmpty())
        return;
    const QString target = IncludeTrailingSlash(folder);
    // A photo that cannot be written is passed over and named at the end.
    QStringList failed;
    // Progress follows the position in the album, not the number of files written: with rows 2 and
    // 5 selected out of 10, the bar shows 3 and then 6 of 10.
    ShowProgress(0, PhotoCount);
    for (int i : std::as_const(rows)) {
        // Photos that share a name lead to the same file. The existence test runs just before each
        // write, so the second one finds the first one's file and asks before replacing it.
        const QString fileName = target + PhotoFileName(Photos[i].Name.Get());
        if (QFileInfo::exists(fileName) &&
            ShowMessage(this, QStringLiteral("Photo file %1 already exists, do you want to overwrite?").arg(fileName),
                        MsgIcon::Question, MsgButtons::YesNo) != MsgResult::Yes)
            continue;
        if (QString error; !WritePhotoFile(i, fileName, &error))
            failed << error;
        ShowProgress(i + 1, PhotoCount);
        // Lets the progress bar repaint while clicks and keys wait in the queue, so the user
        // cannot change the album in the middle of the loop.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
    HideProgress();
    if (!failed.isEmpty()) {
        ShowWriteFailure(this, TWriter::PhotoFolder, failed.join(QLatin1Char('\n')));
        return;
    }
    ShowMessage(this, QStringLiteral("Photos has been output to the specified folder."), MsgIcon::Information);
}

void TForm1::A8Click()
{
    if (PhotoCount == 0)
        return;
    const QString folder =
        ChooseFolderDialog(this, QStringLiteral("Select the folder to save the photos"));
    // A cancelled folder dialog gives an empty name, and WritePhotosToFolder returns on that
    // without a message.
    WritePhotosToFolder(folder, false);
}

void TForm1::S3Click()
{
    // Checked before the folder is asked for, so the user does not choose one for nothing.
    // WritePhotosToFolder reads the selection again by itself.
    if (PhotoCount == 0 || SelectedRows().isEmpty())
        return;
    const QString folder =
        ChooseFolderDialog(this, QStringLiteral("Select the folder to save the photos"));
    WritePhotosToFolder(folder, true);
}

// ---------------------------------------------------------------- camera and clicks

void TForm1::ToolButton20Click()
{
    HideBalloonTip();
    // The capture plug-in is a Windows library; no such plug-in exists here,
    // so loading it always fails the way a missing one does.
    ShowMessage(this, QStringLiteral("调入视频捕获插件失败！"), MsgIcon::Error);
}

// Called by the event filter when the mouse is pressed on the list, before the list itself handles
// the press.
void TForm1::LV2Click()
{
    HideBalloonTip();
    // A press may begin a drag, whose picture shows the rows on screen: their
    // thumbnails must be there.
    ShowVisibleThumbnails(true);
}

// Reached through the event filter for presses delivered to the tool bar itself; the handlers of
// the tool buttons above hide the tip on their own.
void TForm1::ToolBar1Click()
{
    HideBalloonTip();
}
