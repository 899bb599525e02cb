/*
 * Lets the user build an ordered list of scenes for an album and shows how the album's photos are
 * shared out among them. SceneItems holds the scene data, while each row of LV1 stores an index
 * into it, so the row order is the scene order and the rows decide which items count. Adding,
 * removing, moving and loading all end in UpdatePhotoCount, which rebuilds PhotosSet and the
 * texts; adding then uses PhotosSet to limit the next scene. ChosenScenes turns the rows back into
 * a plain list, which is what gets saved. The form also blinks a frame around the aspect ratio
 * choice for a few seconds and shows balloon tips, both of which FormClose ends.
 */
#include "sceneforms/TForm74.h"

#include "album/AlbumModel.h"
#include "album/BalloonTip.h"
#include "album/MainServices.h"
#include "enhanced/WizardWindowSize.h"
#include "platform/Folders.h"
#include "platform/FormControls.h"
#include "platform/MessageBox.h"
#include "platform/WriteFailure.h"
#include "platform/ModalDialog.h"
#include "platform/ScreenSize.h"
#include "platform/WizardControls.h"
#include "platform/ListRows.h"
#include "scenes/SceneIcons.h"
#include "sceneforms/TForm75.h"
#include "platform/OutputName.h"

#include <QApplication>
#include <QCheckBox>
#include <QSpinBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

constexpr int RowIconSize = 64;

// One filter serves both the save and the open dialog, so a saved combination is also listed when
// loading.
const QString SceneFileFilter = SceneCombinationFilter + QStringLiteral("|*") + SceneCombinationExt;

// The aspect ratio is ignored so that every icon fills exactly the icon size set on LV1; a 128 x
// 96 picture is squeezed to 64 x 64.
QImage RowIcon(const QImage& icon)
{
    return icon.scaled(RowIconSize, RowIconSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

// The caption is escaped because it is placed inside rich text, where a "<" or "&" would be read
// as markup. The "#" target leads nowhere: it only makes the label emit linkActivated, which
// FormCreate connects to the click handlers.
QLabel* MakeLinkLabel(QWidget* parent, const QString& name, const QString& caption)
{
    auto* label = MakeNamed<QLabel>(parent, name);
    label->setText(QStringLiteral("<a href=\"#\">%1</a>").arg(caption.toHtmlEscaped()));
    label->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
    label->setCursor(Qt::PointingHandCursor);
    return label;
}

} // namespace

TForm74::TForm74(QWidget* owner) : QDialog(owner)
{
    FormCreate();
}

TForm74::~TForm74()
{
    FormClose();
}

int TForm74::AlbumPhotoCount()
{
    return AlbumHeader.PhotoCount;
}

void TForm74::FormCreate()
{
    setObjectName(QStringLiteral("Form74"));
    setWindowTitle(QStringLiteral("Custom scene combinations"));
    setFont(QFont(QStringLiteral("Tahoma"), 9));

    LV1 = MakeNamed<QTreeWidget>(this, QStringLiteral("LV1"));
    LV1->setRootIsDecorated(false);
    LV1->setSelectionBehavior(QAbstractItemView::SelectRows);
    LV1->setSelectionMode(QAbstractItemView::SingleSelection);
    LV1->setIconSize(QSize(RowIconSize, RowIconSize));
    SetColumns(LV1, {QStringLiteral("Scenes"), QStringLiteral("Number of photos"), QStringLiteral("Description")},
               {260, 130, 190});
    // Grid lines. Once items are styled the selection must be styled too, or
    // a selected row paints its text in the highlight's text colour over the
    // plain background, and the text vanishes.
    LV1->setStyleSheet(QStringLiteral("QTreeView::item { border-bottom: 1px solid #d0d0d0; }"
                                      "QTreeView::item:selected { background: palette(highlight);"
                                      " color: palette(highlighted-text); }"));

    // The radio buttons share this panel as their parent, which makes them exclusive to each
    // other. The panel itself moves into Shape1 when it is added to that frame's layout.
    auto* ratio = MakeNamed<QWidget>(this, QStringLiteral("Panel1"));
    RadioButton1 = MakeNamed<QRadioButton>(ratio, QStringLiteral("RadioButton1"));
    RadioButton1->setText(QStringLiteral("4:3"));
    RadioButton2 = MakeNamed<QRadioButton>(ratio, QStringLiteral("RadioButton2"));
    RadioButton2->setText(QStringLiteral("16:9"));
    Shape1 = MakeNamed<QFrame>(this, QStringLiteral("Shape1"));
    SetShape1Visible(true);
    {
        auto* row = new QHBoxLayout(Shape1);
        row->setContentsMargins(6, 3, 6, 3);
        auto* label = MakeNamed<QLabel>(Shape1, QStringLiteral("Label3"));
        label->setText(QStringLiteral("Aspect Ratio:"));
        row->addWidget(label);
        row->addWidget(ratio);
        auto* radios = new QHBoxLayout(ratio);
        radios->setContentsMargins(0, 0, 0, 0);
        radios->addWidget(RadioButton1);
        radios->addWidget(RadioButton2);
    }
    // The choice starts from the shape of the screen, and Button1Click reads it each time it opens
    // the scene dialog.
    const bool wide = IsWideScreenRatio(ScreenSize());
    (wide ? RadioButton2 : RadioButton1)->setChecked(true);

    StaticText1 = MakeNamed<QLabel>(this, QStringLiteral("StaticText1"));
    StaticText1->setWordWrap(true);
    Button1 = MakeButton(this, QStringLiteral("Button1"), QStringLiteral("&Add Scene..."));
    Button2 = MakeButton(this, QStringLiteral("Button2"), QStringLiteral("&Remove"));
    Button3 = MakeButton(this, QStringLiteral("Button3"), QStringLiteral("&Up"));
    Button4 = MakeButton(this, QStringLiteral("Button4"), QStringLiteral("&Down"));
    Label1 = MakeLinkLabel(this, QStringLiteral("Label1"), QStringLiteral("Save setting"));
    Label2 = MakeLinkLabel(this, QStringLiteral("Label2"), QStringLiteral("Load setting"));
    BitBtn1 = MakeButton(this, QStringLiteral("BitBtn1"), QStringLiteral("&Ok"));
    BitBtn2 = MakeButton(this, QStringLiteral("BitBtn2"), QStringLiteral("&Cancel"));
    connect(Button1, &QPushButton::clicked, this, &TForm74::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TForm74::Button2Click);
    connect(Button3, &QPushButton::clicked, this, &TForm74::Button3Click);
    connect(Button4, &QPushButton::clicked, this, &TForm74::Button4Click);
    connect(Label1, &QLabel::linkActivated, this, &TForm74::Label1Click);
    connect(Label2, &QLabel::linkActivated, this, &TForm74::Label2Click);
    // Accept and reject both pass through done(), so either button also runs FormClose.
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);

    auto* side = new QVBoxLayout;
    for (QWidget* w : {static_cast<QWidget*>(Button1), static_cast<QWidget*>(Button2),
                       static_cast<QWidget*>(Button3), static_cast<QWidget*>(Button4)})
        side->addWidget(w);
    side->addStretch(1);
    side->addWidget(Label1);
    side->addWidget(Label2);
    auto* middle = new QHBoxLayout;
    middle->addWidget(LV1, 1);
    middle->addLayout(side);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(Shape1);
    bottom->addStretch(1);
    bottom->addWidget(BitBtn1);
    bottom->addWidget(BitBtn2);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(middle, 1);
    layout->addWidget(StaticText1);
    layout->addLayout(bottom);
    resize(760, 520);
    installEventFilter(this);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(600);
    connect(Timer1, &QTimer::timeout, this, &TForm74::Timer1Timer);
    Timer1->start();
}

// The counts are refreshed before the base class handles the event, so the form appears with
// current texts. A repeated show does no harm, since the totals are rebuilt from the rows.
void TForm74::showEvent(QShowEvent* event)
{
    FormShow();
    QDialog::showEvent(event);
}

// Runs whenever the window becomes active, not just the first time; CanShowTips in ShowInfo
// decides whether a tip really appears.
bool TForm74::event(QEvent* e)
{
    if (e->type() == QEvent::WindowActivate)
        FormActivate();
    return QDialog::event(e);
}

// The form filters its own events, so a mouse press that reaches it dismisses the tip. The event
// is then passed on and handled as usual.
bool TForm74::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == this && e->type() == QEvent::MouseButtonPress)
        FormClick();
    return QDialog::eventFilter(watched, e);
}

void TForm74::done(int result)
{
    FormClose();
    QDialog::done(result);
}

void TForm74::FormShow()
{
    UpdatePhotoCount();
}

void TForm74::FormActivate()
{
    ShowInfo(false);
}

void TForm74::FormClick()
{
    HideBalloonTip();
}

// Reached from done() and again from the destructor, so closed_ lets the work happen once. The
// destructor call covers a form destroyed without being closed; Timer1 is a child of the form and
// still exists at that point.
void TForm74::FormClose()
{
    if (closed_)
        return;
    closed_ = true;
    Timer1->stop();
    HideBalloonTip();
}

// Shape1 must exist before this is called. The hidden state keeps a transparent border of the same
// 2 px, so the contents don't shift while it blinks. The selector names Shape1 because QLabel is a
// QFrame too, and the label inside would otherwise get a border of its own.
void TForm74::SetShape1Visible(bool visible)
{
    Shape1Visible = visible;
    // Only the outline blinks: the choice inside it stays.
    Shape1->setStyleSheet(visible ? QStringLiteral("QFrame#Shape1 { border: 2px solid red; }")
                                  : QStringLiteral("QFrame#Shape1 { border: 2px solid transparent; }"));
}

// Each tick flips the outline. With Shape1Tag counting from 0, the sixth tick stops the timer
// after about 3.6 seconds (6 x 600 ms), and the outline is left showing whatever the last flip
// gave.
void TForm74::Timer1Timer()
{
    SetShape1Visible(!Shape1Visible);
    if (++Shape1Tag >= 6) {
        Timer1->stop();
        SetShape1Visible(true);
    }
}

// Walks the rows rather than SceneItems, so the result follows the order on screen and leaves out
// items whose row was removed. An index outside SceneItems is skipped.
std::vector<TSceneItem> TForm74::ChosenScenes() const
{
    std::vector<TSceneItem> chosen;
    for (int i = 0; i < LV1->topLevelItemCount(); ++i) {
        const int k = LV1->topLevelItem(i)->data(0, RoleStateIndex).toInt();
        if (k >= 0 && k < SceneItemCount())
            chosen.push_back(SceneItems[static_cast<std::size_t>(k)]);
    }
    return chosen;
}

// Each row's range depends on the photos taken by the rows above it, so the whole list is
// recounted from zero. With rows of 3 and 5 photos, the first is given 0 photos before it and the
// second 3, and PhotosSet ends at 8. A row with an invalid index counts as 0 photos.
void TForm74::UpdatePhotoCount()
{
    const int album = AlbumPhotoCount();
    PhotosSet = 0;
    for (int i = 0; i < LV1->topLevelItemCount(); ++i) {
        QTreeWidgetItem* row = LV1->topLevelItem(i);
        const int k = row->data(0, RoleStateIndex).toInt();
        const int n = k >= 0 && k < SceneItemCount() ? SceneItems[static_cast<std::size_t>(k)].Option.PicCnt : 0;
        row->setText(1, ScenePhotoRangeText(n, PhotosSet, album));
        PhotosSet += n;
    }
    StaticText1->setText(ScenePhotoSummaryText(album, PhotosSet));
}

// Appends a row, which LV1 owns, and ties it to SceneItems through stateIndex. The bare photo
// count is provisional: callers run UpdatePhotoCount afterwards, which replaces it with the range
// text.
QTreeWidgetItem* TForm74::AddRow(const QString& caption, int picCnt, const QString& description, int stateIndex,
                                 const QImage& icon)
{
    auto* row = new QTreeWidgetItem(LV1);
    row->setText(0, caption);
    row->setText(1, QString::number(picCnt));
    row->setText(2, description);
    row->setData(0, RoleStateIndex, stateIndex);
    ImageList1.push_back(RowIcon(icon));
    // The picture was just appended, so its index is the new size minus one.
    row->setData(0, RoleImageIndex, static_cast<int>(ImageList1.size()) - 1);
    row->setIcon(0, QIcon(QPixmap::fromImage(ImageList1.back())));
    return row;
}

// Rebuilds the rows so that row i refers to item i again. SceneItems must already hold the new
// scenes, and the caller recounts the photos afterwards.
void TForm74::UpdateSceneList()
{
    LV1->clear();
    for (int i = 0; i < SceneItemCount(); ++i) {
        const TSceneItem& item = SceneItems[static_cast<std::size_t>(i)];
        AddRow(GetSceneName(item.SceneIndex), item.Option.PicCnt, GetSceneDescription(item.SceneIndex), i,
               DrawSceneIcon(item.SceneIndex, ::ProgramFolder()));
    }
}

void TForm74::ShowInfo(bool more)
{
    if (!CanShowTips(QStringLiteral("ShowAboutAddScene"), 30))
        return;
    ShowBalloonTip(Button1, QStringLiteral("Tips"),
                   more ? QStringLiteral("Click on the \"Add Scene\" button to add more scenes.")
                        : QStringLiteral("Click on the \"Add Scene\" button to add the desired scene."));
    FlashControl(Button1, true);
}

void TForm74::Button1Click()
{
    HideBalloonTip();
    const int free = AlbumPhotoCount() - PhotosSet;
    // Besides stopping when no photo is left, this keeps the range 1 to free given to SpinEdit1
    // valid. With 20 photos and 14 set, free is 6 and the new scene can take 1 to 6.
    if (free <= 0) {
        ShowMessage(this,
                    QStringLiteral("All photos have been set up scenes.\r\n\r\nYou can press \"OK\" to complete the "
                                   "definition of the scene,or after you delete unwanted scenes, add new scenes again."),
                    MsgIcon::Warning);
        return;
    }
    bool particlesAllowed = true;
    if (SceneParticleLoad(SceneItems) >= SceneParticleLimit) {
        ShowMessage(this,
                    QStringLiteral("Have an excessive number of particles added to the album, the new scene no longer "
                                   "allows adding particle!"),
                    MsgIcon::Warning);
        particlesAllowed = false;
    }

    {
        TForm75 dialog(QApplication::activeWindow());
        dialog.IsWide = RadioButton2->isChecked();
        dialog.SpinEdit1->setRange(1, free);
        dialog.PhotosLeft = free;
        dialog.CheckBox5->setEnabled(particlesAllowed);
        dialog.PhotosUsed = PhotosSet;
        // The hook runs after the dialog's fields are filled, so it sees them and can still change
        // them before the dialog opens.
        if (OnAddSceneDialog)
            OnAddSceneDialog(dialog);
        if (ExecModal(dialog) == QDialog::Accepted) {
            const int scene = dialog.SelectedRow();
            if (scene >= 0 && scene < SceneCount) {
                TSceneItem item{};
                item.SceneIndex = scene;
                CopySceneOption(dialog.SceneOption, item.Option);
                // The item goes in before its row is made, because the row is given the last
                // index, SceneItemCount() - 1.
                SceneItems.push_back(item);
                const QListWidgetItem* chosen = dialog.LV->item(scene);
                const QImage icon = scene < static_cast<int>(dialog.ImageList1.size())
                    ? dialog.ImageList1[static_cast<std::size_t>(scene)]
                    : DrawSceneIcon(scene, dialog.ProgramFolder);
                QTreeWidgetItem* row = AddRow(chosen ? chosen->text() : GetSceneName(scene), item.Option.PicCnt,
                                              chosen ? chosen->data(Qt::UserRole).toString()
                                                     : GetSceneDescription(scene),
                                              SceneItemCount() - 1, icon);
                LV1->setCurrentItem(row);
                row->setSelected(true);
                LV1->scrollToItem(row);
                UpdatePhotoCount();
            }
        }
        // Checked after a cancel as well. With 20 photos, 13 set leaves 7 and brings the tip,
        // while 14 set leaves 6 and does not.
        if (AlbumPhotoCount() - PhotosSet > 6)
            ShowInfo(true);
    }
}

// Only the rows go; their items stay in SceneItems. Erasing an item would shift those after it and
// break the indices held by other rows: with rows 0, 1 and 2, removing the middle one leaves 0 and
// 2, both still correct.
void TForm74::Button2Click()
{
    if (RemoveSelectedRows(LV1).isEmpty())
        return;
    UpdatePhotoCount();
}

// A step of -1 moves the selected row up and 1 moves it down; nothing happens without a selection
// or when the row can't move. The total stays the same, but the ranges follow the order and need a
// recount.
void TForm74::MoveSelected(int step)
{
    QTreeWidgetItem* row = SelectedListRow(LV1);
    if (!row || !MoveListRow(LV1, row, step))
        return;
    LV1->scrollToItem(row);
    UpdatePhotoCount();
}

void TForm74::Button3Click()
{
    MoveSelected(-1);
}

void TForm74::Button4Click()
{
    MoveSelected(1);
}

// ChooseSaveFile, when set, supplies the name in place of the dialog. An empty name ends the save
// quietly, and a failed write is reported with its error text.
void TForm74::Label1Click()
{
    const QString file = TakeOutputName(
        this, TWriter::SceneCombination,
        ChooseSaveFile ? ChooseSaveFile() : ChooseSaveFileDialog(this, SceneFileFilter, SceneCombinationExt),
        SceneCombinationExt, SceneFileFilter);
    if (file.isEmpty())
        return;
    QString error;
    if (!SaveSceneCombination(file, ChosenScenes(), PhotosSet, error))
        ShowWriteFailure(this, TWriter::SceneCombination, error);
}

void TForm74::Label2Click()
{
    const QString file = ChooseOpenFile ? ChooseOpenFile() : ChooseOpenFileDialog(this, SceneFileFilter);
    if (file.isEmpty())
        return;
    // The file is read into local variables, so a failed load leaves the current list as it was.
    std::vector<TSceneItem> items;
    int photosSet = 0;
    QString error;
    if (!LoadSceneCombination(file, items, photosSet, error)) {
        ShowMessage(this, error, MsgIcon::Error);
        return;
    }
    SceneItems = std::move(items);
    // This value is provisional, as UpdatePhotoCount below sums the rows again.
    PhotosSet = photosSet;
    UpdateSceneList();
    UpdatePhotoCount();
}
