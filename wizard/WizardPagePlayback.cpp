/*
 * Runs two wizard pages on the rows of the album document: how long and with which effects each
 * photo plays, and which mask it wears. Row n of both lists is photo n of the document, so a
 * selected row serves directly as an index. Selecting a playback row opens editors in its cells;
 * each edit passes through EditorChange into the document and from there back into the row's
 * texts. Masks are picked in a floating list whose row numbers also identify the icons. Batch
 * dialogs write straight to the document, after which the rows are shown again.
 */
#include "wizard/WizardPagePlayback.h"

#include "album/AlbumModel.h"
#include "album/PhotoImport.h"
#include "dialogmodels/SmallDialogRules.h"
#include "dialogs/TForm40.h"
#include "dialogs/TForm50.h"
#include "dialogs/TForm52.h"
#include "enhanced/EnhancedDocument.h"
#include "wizard/TForm21.h"
#include "enhanced/WizardHelpers.h"
#include "wizard/WizardPageVideo.h"
#include "wizard/WizardPages.h"
#include "enhanced/WizardSettings.h"
#include "platform/FormControls.h"
#include "platform/MessageBox.h"
#include "platform/ModalDialog.h"
#include "platform/WizardControls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QStyledItemDelegate>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Tree columns. Column 0 is the name, so column c shows sub-item c - 1 of a playback row: the
// scaling in column 6 is sub-item 5.
constexpr int DurationColumn = 1;
constexpr int AppearTimeColumn = 4;
constexpr int HideTimeColumn = 5;
constexpr int ScalingColumn = 6;

// Durations go through the same parser as scalings, so "5 s" and "80%" both lose their unit here.
int LeadingInt(const QString& text)
{
    return PlaybackScaling(text);
}

// The three times are fixed for a locked photo. Its effects and its scaling stay editable.
bool LockedColumn(int column)
{
    return column == DurationColumn || column == AppearTimeColumn || column == HideTimeColumn;
}

QTreeWidget* MakeReportList(QWidget* parent, const QString& name, const QStringList& headers,
                            const QList<int>& widths)
{
    auto* list = MakeNamed<QTreeWidget>(parent, name);
    list->setRootIsDecorated(false);
    // One selected row at most, which is why the selection helpers can take the first selected
    // item as the answer.
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setIconSize(QSize(32, 32));
    SetColumns(list, headers, widths);
    return list;
}

// Row row of a photo list, made (32 pixels high, "Photo #" + number as its
// tip) when the list does not have it yet.
QTreeWidgetItem* PhotoRowItem(QTreeWidget* list, int row)
{
    QTreeWidgetItem* item = list->topLevelItem(row);
    if (!item) {
        // A new item is appended, whatever row was asked for. Rows must therefore be made in order
        // from 0: row 3 asked of an empty list would end up at index 0 with the tip "Photo #4".
        item = new QTreeWidgetItem(list);
        item->setToolTip(0, QStringLiteral("Photo #") + QString::number(row + 1));
        item->setSizeHint(0, QSize(0, 32));
    }
    return item;
}

}  // namespace

// Stores an editor's text in sub-item sub, adding the unit the row's texts carry. Other values of
// sub are ignored.
void WritePlaybackEditor(TPlaybackRow& row, int sub, const QString& editorText)
{
    switch (sub) {
    // A spin box can be empty while a number is being retyped; the old duration then stays. "7" is
    // stored as "7 s".
    case 0:
        if (!editorText.isEmpty())
            row.SetSubItem(0, editorText + QStringLiteral(" s"));
        break;
    case 1:
    case 2:
        row.SetSubItem(sub, editorText);
        break;
    // The edits are loaded with the unit in place, so "1.5 s" is kept as it is, while a typed
    // "1.5" becomes "1.5 s". Without the test the unit would double on each load.
    case 3:
    case 4:
        row.SetSubItem(sub, editorText.contains(QStringLiteral(" s")) ? editorText
                                                                      : editorText + QStringLiteral(" s"));
        break;
    // As for the duration, an empty scaling leaves the old one standing.
    case 5:
        if (!editorText.isEmpty())
            row.SetSubItem(5, editorText + QStringLiteral("%"));
        break;
    default:
        break;
    }
}

// Fills photos From to To, counted from 1 with both ends included, and returns how many were
// changed. The range is cut to the photos there are: with 5 photos, 0 to 9 covers indexes 0 to 4.
// A reversed range changes nothing, and locked photos are skipped without being counted.
int BatchSetPlayback(TEnhancedDocument& document, const TPlaybackBatch& batch)
{
    int changed = 0;
    const int last = std::min(batch.To, document.PhotoCount());
    for (int i = std::max(batch.From, 1) - 1; i <= last - 1; ++i) {
        if (document.PhotoLocked(i))
            continue;
        TPlaybackRow& row = document.LV1[static_cast<std::size_t>(i)];
        // The units are added here, so the batch must bring bare numbers.
        row.Duration = batch.Duration + QStringLiteral(" s");
        row.ShowEffect = batch.ShowEffect;
        row.HideEffect = batch.HideEffect;
        row.ShowTM = batch.ShowTM + QStringLiteral(" s");
        row.HideTM = batch.HideTM + QStringLiteral(" s");
        row.Scaling = batch.Scaling + QStringLiteral("%");
        ++changed;
    }
    return changed;
}

// Gives one mask to photos from to to, counted from 1 and cut to the existing ones, and returns
// the number changed. maskRow is the mask's row in LV4.
int BatchSetMasks(TEnhancedDocument& document, int from, int to, const QString& maskName, int maskRow)
{
    int changed = 0;
    const int count = document.PhotoCount();
    for (int n = std::max(from, 1); n <= std::min(to, count); ++n) {
        const auto i = static_cast<std::size_t>(n - 1);
        // The list of scene uses may be shorter than the photo list; a photo beyond its end counts
        // as unused.
        if (i < document.PhotoUsedByScene.size() && document.PhotoUsedByScene[i] != 0)
            continue;
        document.LV3[i].Mask = maskName;
        // Mask icons are numbered after the photos: row 2 of the chooser with 10 photos is stored
        // as 12. ShowMaskRow subtracts the photo count again, so both must agree on this.
        document.LV3[i].MaskImage = maskRow + count;
        ++changed;
    }
    return changed;
}

// The editors of the selected playback row: a spin edit for the duration and
// the scaling, the effect lists, and edits that take digits and a point for
// the effect durations. Each change is written into the row at once.
class TPlaybackDelegate : public QStyledItemDelegate {
public:
    // The page is the parent and so deletes the delegate; a view does not take ownership of the
    // delegate it is given.
    explicit TPlaybackDelegate(TWizardPagePlayback* page) : QStyledItemDelegate(page), page_(page) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const override
    {
        const int column = index.column();
        const bool locked = page_->Doc().PhotoLocked(index.row());
        // Stays null for the name column, which tells the view that the cell has no editor.
        QWidget* editor = nullptr;
        if (column == DurationColumn || column == ScalingColumn) {
            auto* spin = new QSpinBox(parent);
            spin->setObjectName(column == DurationColumn ? QStringLiteral("SpinEdit4") : QStringLiteral("SpinEdit18"));
            // A photo lasts at least 1 second, while a scaling of 0 is allowed.
            spin->setRange(column == DurationColumn ? 1 : 0, 1000);
            spin->setReadOnly(locked && LockedColumn(column));
            // This signal also fires when the value is set by code, so loading a row can run
            // EditorChange as well.
            QObject::connect(spin, &QSpinBox::textChanged, page_,
                             [this, column](const QString& text) { page_->EditorChange(column, text); });
            editor = spin;
        } else if (column == 2 || column == 3) {
            auto* box = new QComboBox(parent);
            box->setObjectName(column == 2 ? QStringLiteral("Cb5") : QStringLiteral("Cb6"));
            box->addItems(PlaybackEffectList());
            // Sent for a choice by the user, not for setCurrentIndex, so loading the box writes
            // nothing back into the row.
            QObject::connect(box, &QComboBox::activated, page_,
                             [this, column, box](int) { page_->EditorChange(column, box->currentText()); });
            editor = box;
        } else if (column == AppearTimeColumn || column == HideTimeColumn) {
            auto* edit = new QLineEdit(parent);
            edit->setObjectName(column == AppearTimeColumn ? QStringLiteral("Edit5") : QStringLiteral("Edit6"));
            edit->setReadOnly(locked);
            // Edit5KeyPress: the digits and the point are the characters typed.
            AcceptTypedCharacters(edit, DecimalNumberCharacter);
            // Sent for typing but not for setText. Code that changes the text itself has to call
            // EditorChange, as EffectTimeFinished does.
            QObject::connect(edit, &QLineEdit::textEdited, page_,
                             [this, column](const QString& text) { page_->EditorChange(column, text); });
            QObject::connect(edit, &QLineEdit::editingFinished, page_,
                             [this, column, edit] { page_->EffectTimeFinished(column, edit); });
            editor = edit;
        }
        return editor;
    }

    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        // Changing a row's text makes the view reload its open editors. While the change comes
        // from one of those editors, a reload would replace what the user is still typing.
        if (page_->writing_)
            return;
        const QString text = index.data().toString();
        if (auto* spin = qobject_cast<QSpinBox*>(editor))
            spin->setValue(LeadingInt(text));
        else if (auto* box = qobject_cast<QComboBox*>(editor))
            box->setCurrentIndex(box->findText(text));
        else if (auto* edit = qobject_cast<QLineEdit*>(editor))
            edit->setText(text);
    }

    // Empty on purpose: EditorChange has already stored the value with its unit, and the default
    // version would put the editor's bare text into the cell.
    void setModelData(QWidget*, QAbstractItemModel*, const QModelIndex&) const override {}

private:
    TWizardPagePlayback* page_;
};

namespace {

// The plain batch playback dialog: the values and the photo range.
bool PlainBatchDialog(QWidget* owner, TPlaybackBatch& batch, int rowCount)
{
    TForm40 dialog(owner);
    dialog.SpinEdit1->setValue(batch.Duration.toInt());
    dialog.SpinEdit2->setValue(batch.Scaling.toInt());
    // The maximums come before the values because a spin box cuts a value to its current range:
    // 150 photos set against a limit of 100 would become 100.
    dialog.SpinEdit3->setMaximum(std::max(rowCount, 1));
    dialog.SpinEdit4->setMaximum(std::max(rowCount, 1));
    dialog.SpinEdit3->setValue(batch.From);
    dialog.SpinEdit4->setValue(batch.To);
    for (QComboBox* box : {dialog.Cb1, dialog.Cb2})
        box->addItems(PlaybackEffectList());
    // An effect that is not in the list gives index -1, which leaves the box without a choice.
    dialog.Cb1->setCurrentIndex(dialog.Cb1->findText(batch.ShowEffect));
    dialog.Cb2->setCurrentIndex(dialog.Cb2->findText(batch.HideEffect));
    dialog.Edit1->setText(batch.ShowTM);
    dialog.Edit2->setText(batch.HideTM);
    // Nothing has been written to the batch yet, so a cancelled dialog leaves it as it was.
    if (ExecModal(dialog) != QDialog::Accepted)
        return false;
    batch.From = dialog.SpinEdit3->value();
    batch.To = dialog.SpinEdit4->value();
    batch.Duration = dialog.SpinEdit1->text();
    batch.ShowEffect = dialog.Cb1->currentText();
    batch.HideEffect = dialog.Cb2->currentText();
    // The typed durations are repaired before they are stored, as BatchSetPlayback appends the
    // unit to whatever it finds.
    batch.ShowTM = RepairDurationText(dialog.Edit1->text());
    batch.HideTM = RepairDurationText(dialog.Edit2->text());
    batch.Scaling = dialog.SpinEdit2->text();
    return true;
}

}  // namespace

// The order matters: the folder is needed to fill the mask chooser, and the chooser and
// PhotoThumbnail must be ready before RefreshRows, which takes its icons from both.
TWizardPagePlayback::TWizardPagePlayback(TForm21* wizard, QWidget* playbackBody, QWidget* maskBody)
    : QWidget(playbackBody), wizard_(wizard)
{
    // This widget shows nothing itself; its controls live in the two page bodies.
    hide();
    ProgramFolder = wizard->Pages ? wizard->Pages->ProgramFolder : QString();
    BuildPlaybackPage(playbackBody);
    BuildMaskPage(maskBody);
    FillMaskChooser();
    RunBatchDialog = [this](TPlaybackBatch& batch, int rowCount) { return PlainBatchDialog(wizard_, batch, rowCount); };
    PhotoThumbnail = [this](int photo) {
        if (photo < 0 || photo >= PhotoCount || photo >= static_cast<int>(Photos.size()))
            return QIcon();
        const QByteArray& bytes = Photos[static_cast<std::size_t>(photo)].Photo;
        // Looked up by the address of the photo's bytes, so showing the rows again does not decode
        // each picture again.
        const auto known = thumbnails_.constFind(bytes.constData());
        if (known != thumbnails_.constEnd())
            return *known;
        QImage thumbnail;
        const QIcon icon = DrawThumbnail(bytes, 32, true, thumbnail) ? QIcon(QPixmap::fromImage(thumbnail)) : QIcon();
        // A photo that could not be drawn is kept too, with an empty icon, so it is not tried
        // again at each refresh.
        thumbnails_.insert(bytes.constData(), icon);
        return icon;
    };
    RefreshRows();
}

// Without a wizard document the page works on an own one, shared by all pages in that state, so
// callers get a usable reference and need no check.
TEnhancedDocument& TWizardPagePlayback::Doc() const
{
    static TEnhancedDocument own;
    return wizard_->Document ? *wizard_->Document : own;
}

void TWizardPagePlayback::BuildPlaybackPage(QWidget* body)
{
    auto* column = new QVBoxLayout(body);
    LV1 = MakeReportList(body, QStringLiteral("LV1"),
                         {QStringLiteral("Name"), QStringLiteral("duration"), QStringLiteral("Appear effect"),
                          QStringLiteral("Hidden effects"), QStringLiteral("Appear duration"),
                          QStringLiteral("Hidden duration"), QStringLiteral("Scaling")},
                         {140, 66, 80, 80, 92, 92, 66});
    LV1->setItemDelegate(new TPlaybackDelegate(this));
    column->addWidget(LV1, 1);
    // Placed inside the viewport, so the item rectangles used by PlaceNotice are already in its
    // coordinates.
    Panel14 = MakeNamed<QLabel>(LV1->viewport(), QStringLiteral("Panel14"));
    Panel14->setText(QStringLiteral("Photos of the scene has been set can not be changed"));
    Panel14->setStyleSheet(QStringLiteral("background: red; color: white;"));
    // Clicks go through the notice to the row beneath it.
    Panel14->setAttribute(Qt::WA_TransparentForMouseEvents);
    Panel14->hide();

    auto* options = new QHBoxLayout;
    RadioButton1 = MakeNamed<QRadioButton>(body, QStringLiteral("RadioButton1"));
    RadioButton1->setText(QStringLiteral("Order of play"));
    RadioButton2 = MakeNamed<QRadioButton>(body, QStringLiteral("RadioButton2"));
    RadioButton2->setText(QStringLiteral("Random play"));
    CheckBox13 = MakeNamed<QCheckBox>(body, QStringLiteral("CheckBox13"));
    CheckBox13->setText(QStringLiteral("When finished playing photos,auto close"));
    CheckBox19 = MakeNamed<QCheckBox>(body, QStringLiteral("CheckBox19"));
    CheckBox19->setText(QStringLiteral("Enlarges small images"));
    CheckBox30 = MakeNamed<QCheckBox>(body, QStringLiteral("CheckBox30"));
    CheckBox30->setText(QStringLiteral("Hide, display simultaneously"));
    CheckBox40 = MakeNamed<QCheckBox>(body, QStringLiteral("CheckBox40"));
    CheckBox40->setText(QStringLiteral("Disable Split effects"));
    BitBtn70 = MakeNamed<QPushButton>(body, QStringLiteral("BitBtn70"));
    BitBtn70->setText(QStringLiteral("&Batch set..."));
    Button15 = MakeNamed<QPushButton>(body, QStringLiteral("Button15"));
    Button15->setText(QStringLiteral("Effects &Previewer"));
    auto* left = new QVBoxLayout;
    for (QWidget* w : std::initializer_list<QWidget*>{RadioButton1, RadioButton2, CheckBox13})
        left->addWidget(w);
    auto* right = new QVBoxLayout;
    for (QWidget* w : std::initializer_list<QWidget*>{CheckBox19, CheckBox30, CheckBox40})
        right->addWidget(w);
    options->addLayout(left);
    options->addLayout(right);
    options->addStretch(1);
    options->addWidget(Button15, 0, Qt::AlignBottom);
    options->addWidget(BitBtn70, 0, Qt::AlignBottom);
    column->addLayout(options);
    StaticText2 = MakeNamed<QLabel>(body, QStringLiteral("StaticText2"));
    StaticText2->setText(QStringLiteral("Video length:"));
    // Being hidden also switches off the length calculation in RefreshVideoLength, until
    // BitBtn32Click shows the line.
    StaticText2->hide();
    column->addWidget(StaticText2);

    connect(LV1, &QTreeWidget::itemSelectionChanged, this, &TWizardPagePlayback::LV1SelectItem);
    // The notice does not scroll with the rows and has to be moved after them.
    connect(LV1->verticalScrollBar(), &QScrollBar::valueChanged, this, &TWizardPagePlayback::PlaceNotice);
    // The binder has written the tick into the settings before this runs.
    connect(CheckBox30, &QCheckBox::clicked, this, &TWizardPagePlayback::CheckBox30Click);
    connect(BitBtn70, &QPushButton::clicked, this, &TWizardPagePlayback::BitBtn70Click);
    connect(Button15, &QPushButton::clicked, this, &TWizardPagePlayback::Button15Click);
    // Done last, when the named controls of this page exist to be bound.
    if (wizard_->Pages)
        wizard_->Pages->Binder.BindAll(body);
}

void TWizardPagePlayback::BuildMaskPage(QWidget* body)
{
    auto* column = new QVBoxLayout(body);
    LV3 = MakeReportList(body, QStringLiteral("LV3"), {QStringLiteral("Name"), QStringLiteral("Mask")}, {360, 200});
    column->addWidget(LV3, 1);
    BitBtn35 = MakeNamed<QPushButton>(LV3->viewport(), QStringLiteral("BitBtn35"));
    BitBtn35->setText(QStringLiteral("Set mask"));
    BitBtn35->hide();
    // Left out of the layout so that BitBtn35Click can float it over the list beside the selected
    // row.
    LV4 = MakeNamed<QListWidget>(body, QStringLiteral("LV4"));
    LV4->setIconSize(QSize(32, 32));
    LV4->setFixedWidth(176);
    LV4->hide();
    Button16 = MakeNamed<QPushButton>(body, QStringLiteral("Button16"));
    Button16->setText(QStringLiteral("&Batch set..."));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(Button16);
    column->addLayout(buttons);

    connect(LV3, &QTreeWidget::itemSelectionChanged, this, &TWizardPagePlayback::LV3SelectItem);
    connect(LV3->verticalScrollBar(), &QScrollBar::valueChanged, this, &TWizardPagePlayback::PlaceMaskButton);
    connect(BitBtn35, &QPushButton::clicked, this, &TWizardPagePlayback::BitBtn35Click);
    // The row number is passed on because it identifies the mask, not just the place in the list.
    connect(LV4, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) { LV4Click(LV4->row(item)); });
    connect(Button16, &QPushButton::clicked, this, &TWizardPagePlayback::Button16Click);
    if (wizard_->BkPanel8)
        OnBackgroundPress(wizard_->BkPanel8, [this] { BkPanel8Click(); });
    // After the wizard has walked back to the playback page.
    if (QPushButton* back = wizard_->PreviousButton(8))
        connect(back, &QPushButton::clicked, this, &TWizardPagePlayback::BitBtn32Click);
}

void TWizardPagePlayback::FillMaskChooser()
{
    LV4->clear();
    QPixmap blank(32, 32);
    blank.fill(Qt::white);
    // "No mask" must be row 0 and the files must follow in their order, since these row numbers
    // are what MaskImage is built from.
    LV4->addItem(new QListWidgetItem(QIcon(blank), QString::fromLatin1(NoMaskText)));
    for (const QFileInfo& file : MaskChooserFiles(ProgramFolder)) {
        const QImage picture(file.filePath());
        // A mask file that cannot be read still gets its entry, with the white icon, so the
        // numbering has no gaps.
        QPixmap icon = picture.isNull() ? blank : QPixmap::fromImage(picture.scaled(32, 32));
        LV4->addItem(new QListWidgetItem(QIcon(icon), file.completeBaseName()));
    }
}

// Rebuilds both lists from the document and selects the same row numbers again, if they still
// exist.
void TWizardPagePlayback::RefreshRows()
{
    const int playbackRow = SelectedPlaybackRow();
    const int maskRow = SelectedMaskRow();
    {
        // Clearing would otherwise report a selection change and run the handlers on half-filled
        // lists.
        const QSignalBlocker block1(LV1);
        const QSignalBlocker block3(LV3);
        LV1->clear();
        LV3->clear();
        // The editors went away with the old items. Forgetting the row keeps LV1SelectItem from
        // closing editors on a new item that has none.
        editorsRow_ = -1;
        TEnhancedDocument& doc = Doc();
        for (int i = 0; i < doc.PhotoCount(); ++i) {
            ShowPlaybackRow(i);
            ShowMaskRow(i);
        }
    }
    // Selecting an item runs LV1SelectItem through its signal. With nothing to select it is called
    // directly, so that the notice and the editor state are reset in both cases.
    if (playbackRow >= 0 && playbackRow < LV1->topLevelItemCount())
        LV1->setCurrentItem(LV1->topLevelItem(playbackRow));
    else
        LV1SelectItem();
    if (maskRow >= 0 && maskRow < LV3->topLevelItemCount())
        LV3->setCurrentItem(LV3->topLevelItem(maskRow));
    else
        LV3SelectItem();
}

void TWizardPagePlayback::ShowPlaybackRow(int row)
{
    const TPlaybackRow& r = Doc().LV1[static_cast<std::size_t>(row)];
    QTreeWidgetItem* item = PhotoRowItem(LV1, row);
    item->setText(0, r.Caption);
    // The callback can be replaced or left empty; without it the row keeps the icon it has.
    if (PhotoThumbnail)
        item->setIcon(0, PhotoThumbnail(row));
    for (int sub = 0; sub < 6; ++sub)
        item->setText(sub + 1, r.SubItem(sub));
}

// Shows a row while its editors are open. The flag makes setEditorData ignore the reload that the
// text changes cause.
void TWizardPagePlayback::ShowPlaybackRowBehindEditors(int row)
{
    writing_ = true;
    ShowPlaybackRow(row);
    writing_ = false;
}

void TWizardPagePlayback::ShowMaskRow(int row)
{
    const TMaskRow& r = Doc().LV3[static_cast<std::size_t>(row)];
    QTreeWidgetItem* item = PhotoRowItem(LV3, row);
    item->setText(0, r.Caption);
    if (PhotoThumbnail)
        item->setIcon(0, PhotoThumbnail(row));
    item->setText(1, r.Mask);
    // Turns the stored number back into a chooser row: 12 with 10 photos is row 2. A number below
    // the photo count or past the last mask shows no icon.
    const int k = r.MaskImage - Doc().PhotoCount();
    item->setIcon(1, k >= 0 && k < LV4->count() ? LV4->item(k)->icon() : QIcon());
}

int TWizardPagePlayback::SelectedPlaybackRow() const
{
    const QList<QTreeWidgetItem*> items = LV1->selectedItems();
    return items.isEmpty() ? -1 : LV1->indexOfTopLevelItem(items.first());
}

int TWizardPagePlayback::SelectedMaskRow() const
{
    const QList<QTreeWidgetItem*> items = LV3->selectedItems();
    return items.isEmpty() ? -1 : LV3->indexOfTopLevelItem(items.first());
}

// Moves the editors from the row in editorsRow_ to the selected one. With no selection it just
// closes the old ones and hides the notice.
void TWizardPagePlayback::LV1SelectItem()
{
    // The remembered row may lie beyond the end of the list by now.
    if (editorsRow_ >= 0 && editorsRow_ < LV1->topLevelItemCount()) {
        QTreeWidgetItem* old = LV1->topLevelItem(editorsRow_);
        for (int c = 1; c <= 6; ++c)
            LV1->closePersistentEditor(old, c);
    }
    editorsRow_ = SelectedPlaybackRow();
    if (editorsRow_ < 0) {
        Panel14->hide();
        return;
    }
    QTreeWidgetItem* item = LV1->topLevelItem(editorsRow_);
    // Opening loads each editor from the row; writing the loaded values back
    // gives the row its normal texts ("5 s" stays "5 s"). The length line is
    // refreshed once, for all of them.
    loadingEditors_ = true;
    for (int c = 1; c <= 6; ++c)
        LV1->openPersistentEditor(item, c);
    // The two effect columns are missing because their texts have no unit to bring into shape.
    for (int c : {DurationColumn, AppearTimeColumn, HideTimeColumn, ScalingColumn}) {
        QWidget* editor = LV1->itemWidget(item, c);
        if (auto* spin = qobject_cast<QSpinBox*>(editor))
            EditorChange(c, spin->text());
        else if (auto* edit = qobject_cast<QLineEdit*>(editor))
            EditorChange(c, edit->text());
    }
    loadingEditors_ = false;
    RefreshVideoLength();
    // Shown before it is placed, because PlaceNotice does nothing for an invisible notice.
    Panel14->setVisible(Doc().PhotoLocked(editorsRow_));
    PlaceNotice();
}

void TWizardPagePlayback::PlaceNotice()
{
    if (editorsRow_ < 0 || !Panel14->isVisible())
        return;
    const QRect rect = LV1->visualItemRect(LV1->topLevelItem(editorsRow_));
    Panel14->adjustSize();
    // Just right of the name column and centred in the row: a notice 16 high in a row 32 high
    // starts 8 below the row's top.
    Panel14->move(LV1->columnWidth(0) + 2, rect.top() + (rect.height() - Panel14->height()) / 2);
    Panel14->raise();
}

// Takes each change an editor makes, stores it in the selected photo's row and shows the result.
// The column is a tree column, so the appear time in column 4 is written as sub-item 3.
void TWizardPagePlayback::EditorChange(int column, const QString& text)
{
    const int row = SelectedPlaybackRow();
    if (row < 0 || row >= Doc().PhotoCount())
        return;
    TPlaybackRow& r = Doc().LV1[static_cast<std::size_t>(row)];
    WritePlaybackEditor(r, column - 1, text);
    ShowPlaybackRowBehindEditors(row);
    // The times count in the video's length; the effects and the scaling do not.
    if (!loadingEditors_ && (column == DurationColumn || column == AppearTimeColumn || column == HideTimeColumn))
        RefreshVideoLength();
}

// Tidies an effect time once typing has ended. The edit also reports this when it merely loses the
// focus, so an unchanged text is left alone.
void TWizardPagePlayback::EffectTimeFinished(int column, QLineEdit* edit)
{
    if (edit->isReadOnly())
        return;
    const QString finished = FinishedEffectTimeText(edit->text());
    if (finished == edit->text())
        return;
    edit->setText(finished);
    // setText does not count as typing, so the tidied text has to be stored explicitly.
    EditorChange(column, finished);
}

void TWizardPagePlayback::RefreshVideoLength()
{
    // isHidden tells whether the line itself was hidden, not whether its page is on screen, so the
    // length is also refreshed while another wizard page is showing.
    if (!StaticText2->isHidden() && wizard_->VideoPage)
        wizard_->VideoPage->RefVideoInfo(false);
}

// Asks for confirmation when the option is being ticked and the settings' tag is 1; unticking
// needs no question.
void TWizardPagePlayback::CheckBox30Click()
{
    TWizardSettings* s = wizard_->Settings;
    if (!s || !CheckBox30->isChecked() || s->CheckBox30Tag != 1)
        return;
    const MsgResult answer = ShowMessage(
        wizard_,
        QStringLiteral("Because the album using the scene, in order to properly display these scenarios, it is best "
                       "not to select this option.\r\n\r\nDo you still want to select this option?"),
        MsgIcon::Warning, MsgButtons::YesNo, MsgDefault::No);
    if (answer == MsgResult::No) {
        // The setting is reset first, because the binder's refresh takes the tick from there.
        // Without a binder the box is cleared directly.
        s->SetChecked(&TWizardSettings::CheckBox30, false);
        if (wizard_->Pages)
            wizard_->Pages->Binder.Refresh();
        else
            CheckBox30->setChecked(false);
    }
}

// Offers the selected row's values as the start for a batch over all photos.
void TWizardPagePlayback::BitBtn70Click()
{
    if (LV1->topLevelItemCount() == 0)
        return;
    // The values need a row to come from, so the first one is selected when none is.
    if (SelectedPlaybackRow() < 0)
        LV1->setCurrentItem(LV1->topLevelItem(0));
    const int row = SelectedPlaybackRow();
    const TPlaybackRow& r = Doc().LV1[static_cast<std::size_t>(row)];
    TPlaybackBatch batch;
    batch.From = 1;
    batch.To = LV1->topLevelItemCount();
    // The dialog works with bare numbers: "5 s" goes in as "5", and BatchSetPlayback adds the unit
    // again.
    batch.Duration = QString::number(LeadingInt(r.Duration));
    batch.ShowEffect = r.ShowEffect;
    batch.HideEffect = r.HideEffect;
    batch.Scaling = QString::number(LeadingInt(r.Scaling));
    if (RunBatchDialog && RunBatchDialog(batch, LV1->topLevelItemCount())) {
        BatchSetPlayback(Doc(), batch);
        // All rows are shown again, not just the range, as the batch may have skipped some of it.
        for (int i = 0; i < LV1->topLevelItemCount(); ++i)
            ShowPlaybackRow(i);
    }
    // The editors show the selected row again, and the length line the new times.
    editorsRow_ = -1;
    LV1SelectItem();
}

void TWizardPagePlayback::BitBtn32Click()
{
    // Only the video mode shows the length line. In the other modes it stays as it was, and a
    // hidden line makes the refresh below do nothing.
    if (wizard_->Mode() == TWizardMode::Video)
        StaticText2->show();
    RefreshVideoLength();
}

void TWizardPagePlayback::LV3SelectItem()
{
    // An open chooser belongs to the row selected before and would otherwise stand beside the
    // wrong photo.
    LV4->hide();
    PlaceMaskButton();
}

// Keeps the button on the selected row, after a selection as well as after scrolling.
void TWizardPagePlayback::PlaceMaskButton()
{
    const int row = SelectedMaskRow();
    if (row < 0) {
        BitBtn35->hide();
        return;
    }
    const QRect rect = LV3->visualItemRect(LV3->topLevelItem(row));
    // The row has been scrolled out of view, so the button goes, and the chooser that hangs below
    // it too.
    if (rect.isEmpty() || rect.bottom() < 0 || rect.top() > LV3->viewport()->height()) {
        BitBtn35->hide();
        LV4->hide();
        return;
    }
    BitBtn35->adjustSize();
    // Against the right edge of the mask column: with columns of 360 and 200 and a button 80 wide,
    // it starts at 480.
    BitBtn35->move(LV3->columnWidth(0) + LV3->columnWidth(1) - BitBtn35->width(),
                   rect.top() + (rect.height() - BitBtn35->height()) / 2);
    BitBtn35->show();
    BitBtn35->raise();
}

// Opens the chooser below the button, or closes it when it is already open.
void TWizardPagePlayback::BitBtn35Click()
{
    if (!LV4->isHidden()) {
        LV4->hide();
        return;
    }
    // The button sits in the list's viewport and the chooser in the page body, so the position
    // must be converted between the two.
    const QPoint below = BitBtn35->mapTo(LV4->parentWidget(), QPoint(0, BitBtn35->height()));
    const QPoint listLeft = LV3->mapTo(LV4->parentWidget(), QPoint(0, 0));
    LV4->setGeometry(listLeft.x() + LV3->columnWidth(0), below.y(), 176, 200);
    LV4->show();
    LV4->raise();
    const int row = SelectedMaskRow();
    if (row < 0)
        return;
    const QString mask = Doc().LV3[static_cast<std::size_t>(row)].Mask;
    for (int k = 0; k < LV4->count(); ++k)
        if (LV4->item(k)->text() == mask) {
            // Marks the photo's present mask. This does not count as a click, so LV4Click does not
            // run and nothing is stored.
            LV4->setCurrentRow(k);
            LV4->scrollToItem(LV4->item(k));
            break;
        }
}

// Gives the selected photo the mask in chooser row k and closes the chooser. Unlike the batch, it
// can change a photo used by a scene.
void TWizardPagePlayback::LV4Click(int k)
{
    const int row = SelectedMaskRow();
    if (row < 0 || k < 0 || k >= LV4->count())
        return;
    TEnhancedDocument& doc = Doc();
    const auto i = static_cast<std::size_t>(row);
    const QString chosen = LV4->item(k)->text();
    const QString hidden = QStringLiteral("Hidden");
    const bool sceneUsed = i < doc.PhotoUsedByScene.size() && doc.PhotoUsedByScene[i] != 0;
    // The question comes up just when such a photo would stop being "Hidden"; choosing "Hidden"
    // again or changing another mask goes through without it.
    if (sceneUsed && doc.LV3[i].Mask == hidden && chosen != hidden) {
        const MsgResult answer = ShowMessage(
            wizard_,
            QStringLiteral("The photos of the mask will be set to \"Hidden\" is needed for a scene, the purpose is to "
                           "hide the photographs normal display mode switch to display the scene, you confirm that "
                           "you want to change the photo mask settings?"),
            MsgIcon::Question, MsgButtons::YesNo, MsgDefault::No);
        if (answer == MsgResult::No) {
            LV4->hide();
            return;
        }
    }
    doc.LV3[i].Mask = chosen;
    // The same numbering as in BatchSetMasks, photo count plus chooser row, so ShowMaskRow finds
    // the icon.
    doc.LV3[i].MaskImage = doc.PhotoCount() + k;
    ShowMaskRow(row);
    LV4->hide();
}

void TWizardPagePlayback::Button16Click()
{
    const int count = Doc().PhotoCount();
    TForm52 dialog(wizard_, ProgramFolder);
    // Sets the dialog's range from the photo count before a selected row narrows it below.
    dialog.ShowRange(count);
    // The selected photo is the range; without one the dialog's own stands.
    const int row = SelectedMaskRow();
    if (row >= 0) {
        // The dialog counts photos from 1, the list from 0.
        dialog.SpinEdit1->setValue(row + 1);
        dialog.SpinEdit2->setValue(row + 1);
    }
    if (ExecModal(dialog) != QDialog::Accepted)
        return;
    // A list can have a current item that is not selected, so both are checked before it is taken
    // as the choice.
    QListWidgetItem* chosen = dialog.ListView1->currentItem();
    if (!chosen || !chosen->isSelected())
        chosen = dialog.ListView1->item(0);  // nothing chosen: "No mask"
    const int from = dialog.SpinEdit1->value();
    const int to = dialog.SpinEdit2->value();
    // The thumbnail is the chooser's row of that mask, wherever the dialog listed it.
    const QList<QListWidgetItem*> same = LV4->findItems(chosen->text(), Qt::MatchExactly);
    // Matched by name, since the two lists may be ordered differently. If the chooser lacks the
    // mask, the dialog's own row number is used.
    const int maskRow = same.isEmpty() ? dialog.ListView1->row(chosen) : LV4->row(same.first());
    BatchSetMasks(Doc(), from, to, chosen->text(), maskRow);
    for (int i = 0; i < LV3->topLevelItemCount(); ++i)
        ShowMaskRow(i);
}

void TWizardPagePlayback::BkPanel8Click()
{
    LV4->hide();
}

// Opens the effects previewer on the wizard's own settings and document. Without a document there
// is nothing to preview.
void TWizardPagePlayback::Button15Click()
{
    if (!wizard_->Document)
        return;
    TForm50 previewer(wizard_);
    previewer.Settings = wizard_->Settings;
    previewer.Document = wizard_->Document;
    // Set only when a replacement was supplied, so the previewer otherwise keeps its own way of
    // making the target.
    if (MakePreviewerTarget)
        previewer.MakeTarget = MakePreviewerTarget;
    // The photos are added in row order, so the selected row below is also the right index in the
    // box; without a selection the first photo is taken.
    for (int row = 0; row < LV1->topLevelItemCount(); ++row) {
        const QTreeWidgetItem* item = LV1->topLevelItem(row);
        previewer.ComboBoxEx1->addItem(item->icon(0), item->text(0));
    }
    const int selected = SelectedPlaybackRow();
    previewer.ComboBoxEx1->setCurrentIndex(selected >= 0 ? selected : 0);
    ExecModal(previewer);
}
