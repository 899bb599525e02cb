/*
 * Shows the album's embellishments as a list and carries out the commands that add, change, copy,
 * paste and delete them. List rows count from 0 and document layers from 1, so row r stands for
 * layer r + 1, and a change to the document must be followed by the matching change to the list.
 * The three buttons pass Sender::Button, which just opens a menu; the same handlers do the work
 * when called with another sender. Dialogs are run through replaceable hooks that fill a result,
 * which is then applied to the document and shown in the list.
 */
#include "wizard/WizardPageSprinkles.h"

#include "album/ChosenPicture.h"
#include "album/BalloonTip.h"
#include "album/Settings.h"
#include "dialogs/TForm41.h"
#include "dialogs/TForm51.h"
#include "dialogs/TForm76.h"
#include "enhanced/SprinkleClipboard.h"
#include "wizard/TForm21.h"
#include "wizard/WizardPagePlayback.h"
#include "enhanced/WizardSettings.h"
#include "platform/Folders.h"
#include "platform/FormControls.h"
#include "platform/MessageBox.h"
#include "platform/WizardControls.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// The menu owns the action. The object name is separate from the caption, so an accelerator sign
// in the caption does not affect lookups by name.
QAction* MenuItem(QMenu* menu, const QString& name, const QString& caption)
{
    QAction* action = menu->addAction(caption);
    action->setObjectName(name);
    return action;
}

} // namespace

TWizardPageSprinkles::TWizardPageSprinkles(TForm21* wizard, QWidget* body) : QWidget(body), wizard_(wizard)
{
    setObjectName(QStringLiteral("WizardPageSprinkles"));
    ListView3 = MakeNamed<QTreeWidget>(this, QStringLiteral("ListView3"));
    SetColumns(ListView3, {"Embellishment", "Emergence time", "Disappearance time", "Memo"}, {280, 108, 108, 118});
    // The header takes no clicks: rows have to stay in layer order, since the handlers turn a row
    // number into a layer number by adding one.
    ListView3->header()->setSectionsClickable(false);
    ListView3->setRootIsDecorated(false);
    ListView3->setUniformRowHeights(true);
    ListView3->setAllColumnsShowFocus(true);
    // SelectedRow looks at the first selected item alone, so the list must not allow several.
    ListView3->setSelectionMode(QAbstractItemView::SingleSelection);
    ListView3->setSelectionBehavior(QAbstractItemView::SelectRows);
    ListView3->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListView3->setIconSize(QSize(LayerIconSize, LayerIconSize));
    // Without this policy customContextMenuRequested is not emitted and PopupMenu2 does not open.
    ListView3->setContextMenuPolicy(Qt::CustomContextMenu);

    BitBtn58 = MakeButton(this, QStringLiteral("BitBtn58"), QStringLiteral("&Add embellishment..."));
    BitBtn59 = MakeButton(this, QStringLiteral("BitBtn59"), QStringLiteral("Reset embellishment..."));
    BitBtn60 = MakeButton(this, QStringLiteral("BitBtn60"), QStringLiteral("Del embellishment"));
    Label143 = MakeNamed<QLabel>(this, QStringLiteral("Label143"));
    // The link target is a placeholder: a click is reported through linkActivated, which runs
    // N19Click, and no page is opened.
    Label143->setText(QStringLiteral("<a href=\"#\" style=\"color:red\"><b><u>Add particle effects</u></b></a>"));
    Label143->setTextInteractionFlags(Qt::LinksAccessibleByMouse);

    // PopupMenu2 is the list's context menu; PopupMenu4, PopupMenu5 and PopupMenu7 open below
    // BitBtn58, BitBtn59 and BitBtn60.
    PopupMenu2 = MakeNamed<QMenu>(this, QStringLiteral("PopupMenu2"));
    N5 = MenuItem(PopupMenu2, QStringLiteral("N5"), QStringLiteral("Copy"));
    N6 = MenuItem(PopupMenu2, QStringLiteral("N6"), QStringLiteral("Pause"));
    PopupMenu4 = MakeNamed<QMenu>(this, QStringLiteral("PopupMenu4"));
    N12 = MenuItem(PopupMenu4, QStringLiteral("N12"), QStringLiteral("&Add Embellishment..."));
    PopupMenu4->setDefaultAction(N12);
    PopupMenu4->addSeparator();
    N19 = MenuItem(PopupMenu4, QStringLiteral("N19"), QStringLiteral("Add &particle effects..."));
    PopupMenu4->addSeparator();
    N31 = MenuItem(PopupMenu4, QStringLiteral("N31"), QStringLiteral("Add a &scrolling marquee..."));
    N32 = MenuItem(PopupMenu4, QStringLiteral("N32"), QStringLiteral("Add scrolling &image, animation, video..."));
    PopupMenu5 = MakeNamed<QMenu>(this, QStringLiteral("PopupMenu5"));
    N15 = MenuItem(PopupMenu5, QStringLiteral("N15"), QStringLiteral("通过向导设置点缀..."));
    PopupMenu5->setDefaultAction(N15);
    PopupMenu5->addSeparator();
    N17 = MenuItem(PopupMenu5, QStringLiteral("N17"), QStringLiteral("使用旧版模式设置点缀..."));
    PopupMenu7 = MakeNamed<QMenu>(this, QStringLiteral("PopupMenu7"));
    N27 = MenuItem(PopupMenu7, QStringLiteral("N27"), QStringLiteral("Delete selected embellishments"));
    PopupMenu7->addSeparator();
    N29 = MenuItem(PopupMenu7, QStringLiteral("N29"), QStringLiteral("Delete all embellishments"));

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(BitBtn58);
    buttons->addWidget(BitBtn59);
    buttons->addWidget(BitBtn60);
    buttons->addStretch(1);
    buttons->addWidget(Label143);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(ListView3, 1);
    column->addLayout(buttons);
    auto* bodyLayout = new QVBoxLayout(body);
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    bodyLayout->addWidget(this);

    // The lambdas drop the checked flag of clicked and say that the button itself was pressed,
    // which makes the handler open its menu.
    connect(BitBtn58, &QPushButton::clicked, this, [this] { BitBtn58Click(Sender::Button); });
    connect(BitBtn59, &QPushButton::clicked, this, [this] { BitBtn59Click(Sender::Button); });
    connect(BitBtn60, &QPushButton::clicked, this, [this] { BitBtn60Click(Sender::Button); });
    connect(Label143, &QLabel::linkActivated, this, [this] { N19Click(); });
    connect(N5, &QAction::triggered, this, &TWizardPageSprinkles::N5Click);
    connect(N6, &QAction::triggered, this, &TWizardPageSprinkles::N6Click);
    connect(N12, &QAction::triggered, this, &TWizardPageSprinkles::N12Click);
    connect(N19, &QAction::triggered, this, &TWizardPageSprinkles::N19Click);
    connect(N31, &QAction::triggered, this, &TWizardPageSprinkles::N31Click);
    connect(N32, &QAction::triggered, this, &TWizardPageSprinkles::N32Click);
    connect(N15, &QAction::triggered, this, &TWizardPageSprinkles::N15Click);
    connect(N17, &QAction::triggered, this, &TWizardPageSprinkles::N17Click);
    connect(N27, &QAction::triggered, this, &TWizardPageSprinkles::N27Click);
    connect(N29, &QAction::triggered, this, &TWizardPageSprinkles::N29Click);
    connect(ListView3, &QTreeWidget::itemDoubleClicked, this, &TWizardPageSprinkles::ListView3DblClick);
    connect(ListView3, &QTreeWidget::itemClicked, this, [] { HideBalloonTip(); });
    // The wizard may have no such panel, so it is tested here and again in the handlers that use
    // it.
    if (wizard_->BkPanel11)
        OnBackgroundPress(wizard_->BkPanel11, [this] { BkPanel11Click(); });
    // The list reports the point in viewport coordinates, below the header, so it is mapped
    // through the viewport and not through the list itself.
    connect(ListView3, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { PopupMenu2->popup(ListView3->viewport()->mapToGlobal(at)); });

    RunSprinkleDialog = [this](const TSprinkleDialogSetup& setup, TSprinkleDialogResult& result) {
        // The step wizard the dialog opens asks this wizard about the album.
        const TStepWizardHooks saved = StepWizardHooks();
        StepWizardHooks().Owner = [this] { return StepWizardOwner(); };
        StepWizardHooks().SetPhotoTimes = [this](int row, const QString& duration, const QString& effectDuration) {
            SetPhotoTimes(row, duration, effectDuration);
        };
        TForm37 dialog(setup, this);
        const bool ok = dialog.exec() == QDialog::Accepted;
        // Put back before the result is tested, so a cancelled dialog restores the earlier hooks
        // as well. The temporary ones hold this page.
        StepWizardHooks() = saved;
        if (!ok)
            return false;
        // The caller's result is written on acceptance only; a cancel leaves it as it was.
        result = dialog.Result();
        return true;
    };
    RunScrollDialog = [this](int photoCount, TScrollDialogResult& values) {
        return RunScrollDialogForm(this, photoCount, values);
    };
    RunParticleDialog = [this](const TParticleDialogSetup& setup, TParticleDialogResult& result) {
        return RunParticleDialogForm(this, setup.WindowWidth, setup.WindowHeight, setup.TimingList, result);
    };
    RunSizeDialog = [this](int& width, int& height) { return TForm51::AskSize(this, width, height); };
    RunTextDialog = [this] {
        TForm41 dialog(this);
        // An empty string stands for a cancel, and N31Click stops on it.
        return dialog.exec() == QDialog::Accepted ? dialog.Hint : QString();
    };
    ChoosePictureFile = [this](const QString& filter) {
        return ChooseOpenFileDialog(this, filter);
    };
    // Comes after the hooks are set, because visibility depends on them. A hook that is set or
    // cleared later needs another call.
    UpdateCommands();
}

void TWizardPageSprinkles::UpdateCommands()
{
    N31->setVisible(static_cast<bool>(RunTextDialog));
    // Both hooks are needed: one asks for the values, the other is handed to AddParticleEffect to
    // add the layer.
    const bool particles = RunParticleDialog && AddParticleLayer;
    N19->setVisible(particles);
    Label143->setVisible(particles);
}

// Dereferences without a test, so callers check wizard_->Document first.
TEnhancedDocument& TWizardPageSprinkles::Document() const
{
    return *wizard_->Document;
}

// With Rb6 set the window is as large as the primary screen, otherwise, or when there is no
// screen, as large as the two size fields. On a 1920 x 1080 screen with 800 and 600 in the fields,
// Rb6 gives 1920 x 1080.
QSize TWizardPageSprinkles::AlbumWindowSize() const
{
    const TWizardSettings& s = *wizard_->Settings;
    if (s.Rb6) {
        if (const QScreen* screen = QGuiApplication::primaryScreen())
            return screen->size();
    }
    return QSize(s.SpinEdit1, s.SpinEdit2);
}

TSprinkleEditContext TWizardPageSprinkles::EditContext() const
{
    TSprinkleEditContext context;
    context.ProgramFolder = ProgramFolder();
    const QSize window = AlbumWindowSize();
    context.WindowWidth = window.width();
    context.WindowHeight = window.height();
    context.ShowStartAnimation = wizard_->Settings->CK8;
    return context;
}

// Uses the two size fields directly, whatever Rb6 says, so its size can differ from the one in
// EditContext.
TMediaLayerContext TWizardPageSprinkles::MediaContext() const
{
    const TWizardSettings& s = *wizard_->Settings;
    return AlbumMediaLayerContext(s.SpinEdit1, s.SpinEdit2);
}

void TWizardPageSprinkles::SetRow(int row, const TSprinkleEntry& entry)
{
    // A row outside the list gives a null item and is ignored.
    QTreeWidgetItem* item = ListView3->topLevelItem(row);
    if (!item)
        return;
    item->setText(0, entry.Caption);
    item->setText(1, entry.ShowTimeText);
    item->setText(2, entry.HideTimeText);
    item->setText(3, entry.Memo);
    // An entry without a picture sets an empty icon, so a changed row does not keep its old one.
    item->setIcon(0, entry.Icon.isNull() ? QIcon() : QIcon(QPixmap::fromImage(entry.Icon)));
}

// Fits a layer that was just added at the end of the document; anything else would put the rows
// out of step with the layers.
void TWizardPageSprinkles::AppendRow(const TSprinkleEntry& entry)
{
    ListView3->addTopLevelItem(new QTreeWidgetItem);
    SetRow(ListView3->topLevelItemCount() - 1, entry);
}

void TWizardPageSprinkles::RefreshRows()
{
    // The selection is remembered as a row number, not as a layer. After deletions the same number
    // may mean another embellishment, or none if the list became too short.
    const int selected = SelectedRow();
    ListView3->clear();
    if (!wizard_->Document)
        return;
    QList<QTreeWidgetItem*> items;
    items.reserve(Document().SprinkleCount());
    for (int i = 0; i < Document().SprinkleCount(); ++i)
        items.append(new QTreeWidgetItem);
    ListView3->addTopLevelItems(items);
    // Layers run from 1 to the count, so layer 1 fills row 0.
    for (int i = 1; i <= Document().SprinkleCount(); ++i)
        SetRow(i - 1, Document().Layer(i));
    SelectRow(selected);
}

int TWizardPageSprinkles::SelectedRow() const
{
    const QList<QTreeWidgetItem*> selected = ListView3->selectedItems();
    return selected.isEmpty() ? -1 : ListView3->indexOfTopLevelItem(selected.first());
}

// A row of -1 or past the end leaves nothing selected. Otherwise the item also becomes the current
// one, so keyboard movement starts from it.
void TWizardPageSprinkles::SelectRow(int row)
{
    ListView3->clearSelection();
    if (QTreeWidgetItem* item = ListView3->topLevelItem(row)) {
        item->setSelected(true);
        ListView3->setCurrentItem(item);
        ListView3->scrollToItem(item);
    }
}

// Opens the menu at the button's lower left corner and returns at once; the chosen action arrives
// later through its own signal.
void TWizardPageSprinkles::PopupBelow(QMenu* menu, QPushButton* button)
{
    menu->popup(button->mapToGlobal(QPoint(0, button->height())));
}

void TWizardPageSprinkles::BitBtn58Click(Sender sender)
{
    if (!wizard_->Document)
        return;
    HideBalloonTip();
    QString warning;
    // Tested before the menu opens, so a document that takes no more layers refuses at the first
    // press.
    if (!Document().CanAddLayer(SprinkleAddRefuseFrom, &warning)) {
        ShowMessage(wizard_, warning, MsgIcon::Warning);
        return;
    }
    if (sender == Sender::Button) {
        PopupBelow(PopupMenu4, BitBtn58);
        return;
    }
    TSprinkleDialogSetup setup;
    const TSprinkleEditContext context = EditContext();
    setup.WindowWidth = context.WindowWidth;
    setup.WindowHeight = context.WindowHeight;
    setup.ProgramFolder = context.ProgramFolder;
    setup.PhotoCount = Document().PhotoCount();
    SetPhotoList(setup);
    setup.StepByStep = true;
    setup.VideoMode = wizard_->Mode() == TWizardMode::Video;
    TSprinkleDialogResult result;
    const bool ok = RunSprinkleDialog && RunSprinkleDialog(setup, result);
    // Runs after a cancel too, which is why it stands before the test of ok.
    wizard_->UpdateMediaEvent();
    if (!ok)
        return;
    QString error;
    // On success AddLayer has already appended the row; 0 means that nothing was added and error
    // holds the reason.
    if (AddLayer(result, error) == 0)
        ShowMessage(wizard_, error, MsgIcon::Warning);
}

// A missing settings object, document or playback page leaves the matching fields at their
// defaults. Captions come from the document and icons from the playback list, so they pair up by
// index while that list shows the document's rows.
TStepWizardOwner TWizardPageSprinkles::StepWizardOwner() const
{
    TStepWizardOwner owner;
    if (const TWizardSettings* s = wizard_->Settings) {
        owner.PhotoPercent = s->SpinEdit3;
        owner.SoftwareRenderer = s->ScrollBox4Tag != 0;
        owner.BackColor = s->CorBox4;
    }
    if (wizard_->Document)
        for (const TPlaybackRow& row : Document().LV1)
            owner.PhotoCaptions.append(row.Caption);
    // The thumbnails the playback list shows.
    if (const TWizardPagePlayback* playback = wizard_->PlaybackPage)
        for (int i = 0; i < playback->LV1->topLevelItemCount(); ++i)
            owner.PhotoIcons.append(playback->LV1->topLevelItem(i)->icon(0));
    return owner;
}

void TWizardPageSprinkles::SetPhotoTimes(int row, const QString& duration, const QString& effectDuration)
{
    // The row counts from 0 here, unlike layer numbers; one outside the album is ignored.
    if (!wizard_->Document || row < 0 || row >= Document().PhotoCount())
        return;
    // The photo shows as long as the video embellishment that appears with it.
    TPlaybackRow& photo = Document().LV1[static_cast<std::size_t>(row)];
    photo.SetSubItem(0, duration);
    // Sub-item 0 is the duration, and 3 and 4 are the effect times in columns 4 and 5 of the
    // playback list. Both effects get the same time.
    photo.SetSubItem(3, effectDuration);
    photo.SetSubItem(4, effectDuration);
    if (wizard_->PlaybackPage)
        wizard_->PlaybackPage->RefreshRows();
}

void TWizardPageSprinkles::SetPhotoList(TSprinkleDialogSetup& setup) const
{
    setup.AspectRatioChosen = wizard_->AspectRatioChosen;
    // The photo rows take the icons of the wizard's photo list, drawn once.
    if (TWizardPagePlayback* photos = wizard_->PlaybackPage; photos && photos->PhotoThumbnail)
        setup.PhotoThumbnail = photos->PhotoThumbnail;
}

// Returns the new layer's number, or 0 when nothing was added. Without a document errorText is
// left unchanged.
int TWizardPageSprinkles::AddLayer(const TSprinkleDialogResult& result, QString& errorText)
{
    if (!wizard_->Document)
        return 0;
    const int n = AddSprinkle(Document(), result, EditContext(), errorText);
    if (n > 0)
        AppendRow(Document().Layer(n));
    return n;
}

void TWizardPageSprinkles::BitBtn59Click(Sender sender)
{
    if (!wizard_->Document)
        return;
    const int row = SelectedRow();
    // Checked before the menu opens, so a press without a selection gives the message and no menu.
    if (row < 0) {
        ShowMessage(wizard_, QStringLiteral("Please first select embellishment to set."), MsgIcon::Error);
        return;
    }
    if (sender == Sender::Button) {
        PopupBelow(PopupMenu5, BitBtn59);
        return;
    }
    const TSprinkleEditContext context = EditContext();
    TSprinkleDialogSetup setup;
    setup.Caption = QStringLiteral("Set embellishment");
    setup.WindowWidth = context.WindowWidth;
    setup.WindowHeight = context.WindowHeight;
    setup.ProgramFolder = context.ProgramFolder;
    setup.PhotoCount = Document().PhotoCount();
    SetPhotoList(setup);
    setup.StepByStep = sender == Sender::StepByStep;
    setup.VideoMode = wizard_->Mode() == TWizardMode::Video;
    setup.Change = true;
    // The dialog starts from the values and keyframes the layer has now; Change tells it that an
    // existing embellishment is edited.
    setup.Values = DialogFromSprinkle(Document().Layer(row + 1));
    setup.KeyframeTexts = KeyframeListTexts(Document().Sprinkles(row + 1));
    TSprinkleDialogResult result;
    const bool ok = RunSprinkleDialog && RunSprinkleDialog(setup, result);
    wizard_->UpdateMediaEvent();
    if (!ok)
        return;
    QString error;
    // A refusal without a text is passed over silently. The list row is left alone in both cases.
    if (!ChangeSprinkle(Document(), row + 1, result, context, error)) {
        if (!error.isEmpty())
            ShowMessage(wizard_, error, MsgIcon::Warning);
        return;
    }
    // The changed layer keeps its number, so rewriting its one row is enough.
    SetRow(row, Document().Layer(row + 1));
}

void TWizardPageSprinkles::BitBtn60Click(Sender sender)
{
    if (!wizard_->Document)
        return;
    // Deleting is allowed while the page is shown, or while the panel's Tag property is 1. A
    // missing property reads as 0, and without a panel nothing happens.
    const bool pageVisible = wizard_->BkPanel11 && wizard_->BkPanel11->isVisible();
    if (!pageVisible && !(wizard_->BkPanel11 && wizard_->BkPanel11->property("Tag").toInt() == 1))
        return;
    if (sender == Sender::Button) {
        PopupBelow(PopupMenu7, BitBtn60);
        return;
    }
    const int row = SelectedRow();
    if (row < 0) {
        ShowMessage(wizard_, QStringLiteral("Please first select the embellishments you want to delete."),
                    MsgIcon::Error);
        return;
    }
    QString tempFolder;
    GetTempFolder(tempFolder);
    const TSprinkleDeleteResult gone = DeleteSprinkle(Document(), row + 1, tempFolder);
    // The deleted text's picture is a temporary file, so it is handed over to the list of such
    // files.
    if (!gone.TempTextPicture.isEmpty())
        RegisterTempFile(gone.TempTextPicture);
    // takeTopLevelItem gives the item up to the caller, so it has to be deleted here.
    delete ListView3->takeTopLevelItem(row);
    // The same number now means the following row. Of five rows, deleting row 2 selects the former
    // row 3, while deleting row 4 leaves nothing selected.
    SelectRow(row);
    // The question needs a visible page and a user's command: a call by the wizard deletes the one
    // layer without asking.
    if (gone.FromScene && sender != Sender::Wizard && pageVisible
        && ShowMessage(wizard_, SameSceneDeleteQuestion(), MsgIcon::Question, MsgButtons::YesNo) == MsgResult::Yes) {
        QStringList pictures;
        DeleteSameSceneSprinkles(Document(), gone, tempFolder, &pictures);
        for (const QString& picture : pictures)
            RegisterTempFile(picture);
        // Layers anywhere in the list may have gone, so the rows are rebuilt instead of removed
        // one by one.
        RefreshRows();
    }
}

// Clears document and list together without asking, and just while the page is shown: the Tag
// property that BitBtn60Click accepts does not count here.
void TWizardPageSprinkles::N29Click()
{
    if (!wizard_->Document)
        return;
    if (!wizard_->BkPanel11 || !wizard_->BkPanel11->isVisible())
        return;
    Document().ClearLayers();
    ListView3->clear();
}

void TWizardPageSprinkles::BkPanel11Click()
{
    HideBalloonTip();
}

// Does what the default entry of PopupMenu5 does, provided a row is selected.
void TWizardPageSprinkles::ListView3DblClick()
{
    if (SelectedRow() >= 0)
        N15Click();
}

void TWizardPageSprinkles::N5Click()
{
    if (!wizard_->Document)
        return;
    const int row = SelectedRow();
    if (row >= 0)
        CopySprinkleToClipboard(Document(), row + 1);
}

void TWizardPageSprinkles::N6Click()
{
    if (!wizard_->Document)
        return;
    QString error;
    const int n = PasteSprinkleFromClipboard(Document(), MediaContext(), error);
    // Zero means nothing was pasted; a message appears only if a reason was given.
    if (n == 0) {
        if (!error.isEmpty())
            ShowMessage(wizard_, error, MsgIcon::Warning);
        return;
    }
    AppendRow(Document().Layer(n));
    // The new layer n is in row n - 1, and selecting it scrolls it into view.
    SelectRow(n - 1);
}

void TWizardPageSprinkles::AddScroll(const QString& fileName, const TScrollDialogResult& values)
{
    // Starting from zero, a file whose size cannot be read is caught by the test below.
    int width = 0, height = 0;
    GetFileWidthHeight(fileName, width, height);
    if (width <= 0 || height <= 0) {
        ShowMessage(wizard_, UnreadableScrollContentText(), MsgIcon::Error);
        return;
    }
    const TWizardSettings& s = *wizard_->Settings;
    // The conditions are taken in order, so the question appears for large content only. Answering
    // No keeps the file's own size and the layer is still added.
    if (ScrollContentLooksLarge(fileName, width, height, s.SpinEdit1, s.SpinEdit2)
        && ShowMessage(wizard_, QStringLiteral("To add a scrolling content size is larger, Do you want to re-set its size?"),
                       MsgIcon::Question, MsgButtons::YesNo)
               == MsgResult::Yes
        && RunSizeDialog) {
        // The dialog works on copies, so cancelling it leaves width and height unchanged.
        int w = width, h = height;
        if (RunSizeDialog(w, h)) {
            width = w;
            height = h;
        }
    }
    TScrollRequest request;
    request.FileName = fileName;
    int showMs = 0, hideMs = 0, speedMs = 0;
    QString error;
    // Edit2 is the delay for showing and goes with Cb1, Edit3 the delay for hiding and goes with
    // Cb2, and Edit1 is the speed. A text that cannot be read ends the command before the document
    // is touched.
    if (!SecondsTextsToMs({{&values.Edit2, &showMs}, {&values.Edit3, &hideMs}, {&values.Edit1, &speedMs}}, error)) {
        ShowMessage(wizard_, error, MsgIcon::Warning);
        return;
    }
    request.ShowAt = values.Cb1;
    request.ShowDelayMs = showMs;
    request.HideAt = values.Cb2;
    request.HideDelayMs = hideMs;
    request.Mode = values.Cb3;
    request.SpeedMs = speedMs;
    request.Position = values.Cb4;
    request.EdgePx = values.SpinEdit1;
    request.LayerId = values.SpinEdit2;
    request.Width = width;
    request.Height = height;
    request.WindowWidth = s.SpinEdit1;
    request.WindowHeight = s.SpinEdit2;
    const int n = AddScrollLayer(Document(), MediaContext(), request, error);
    if (n == 0) {
        ShowMessage(wizard_, error, MsgIcon::Error);
        return;
    }
    AppendRow(Document().Layer(n));
}

void TWizardPageSprinkles::N31Click()
{
    if (!wizard_->Document)
        return;
    if (!RunTextDialog || !RunScrollDialog)
        return;
    const QString picture = RunTextDialog();
    if (picture.isEmpty())
        return;
    // Registered before the scroll dialog opens, so the picture is on record even if the user
    // cancels there.
    RegisterTempFile(picture);
    int width = 0, height = 0;
    GetFileWidthHeight(picture, width, height);
    TScrollDialogResult values;
    // The suggested speed follows from the width of the text's picture; the user can still change
    // it in the dialog.
    values.Edit1 = QString::number(MarqueeSpeedSeconds(width));
    if (RunScrollDialog(Document().PhotoCount(), values))
        AddScroll(picture, values);
}

void TWizardPageSprinkles::N32Click()
{
    if (!wizard_->Document)
        return;
    if (!ChoosePictureFile || !RunScrollDialog)
        return;
    const QString file = ChoosePictureFile(QStringLiteral(
        "All supported formats (*.bmp *.jpg *.gif *.png *.jpeg *.avi *.mp4 *.mpg *.mov *.flv *.f4v *.wmv *.3gp)"));
    // An empty name means the choice was cancelled. A file that is not accepted ends the command
    // as well.
    if (file.isEmpty() || !AcceptChosenMedia(wizard_, file))
        return;
    TScrollDialogResult values;
    if (RunScrollDialog(Document().PhotoCount(), values))
        AddScroll(file, values);
}

void TWizardPageSprinkles::N19Click()
{
    if (!wizard_->Document)
        return;
    // The link and the menu entry are hidden without these hooks, but the handler can be called
    // directly, so it tests them again.
    if (!RunParticleDialog || !AddParticleLayer)
        return;
    QString warning;
    // Particle effects have their own limit, apart from the one BitBtn58Click uses.
    if (!Document().CanAddLayer(ParticleAddRefuseFrom, &warning)) {
        ShowMessage(wizard_, warning, MsgIcon::Warning);
        return;
    }
    TParticleDialogSetup setup;
    const QSize window = AlbumWindowSize();
    setup.WindowWidth = window.width();
    setup.WindowHeight = window.height();
    setup.TimingList = Document().TimingList();
    TParticleDialogResult result;
    if (!RunParticleDialog(setup, result))
        return;
    TParticleItem item;
    QString error;
    // The item is filled from the dialog's values first; if that fails, AddParticleEffect is not
    // called and error keeps the conversion's message.
    if (!ParticleItemFromDialog(result, item, error)
        || !AddParticleEffect(Document(), item, ProgramFolder(), wizard_->Settings->SpinEdit1,
                              wizard_->Settings->SpinEdit2, AddParticleLayer, error)) {
        ShowMessage(wizard_, error, MsgIcon::Warning);
        return;
    }
    // Rebuilds the whole list instead of appending a row, so the rows match the document wherever
    // the effect was placed.
    RefreshRows();
}

// The balloon is hidden even without a document. The marks are set in the document alone and the
// list is not redrawn.
void TWizardPageSprinkles::BitBtn63Click()
{
    HideBalloonTip();
    if (wizard_->Document)
        MarkVideoLayers(Document());
}
